#pragma once

#include "ByteRewrite.h"
#include "ByteTranslate.h"

#include <cstddef>

// How many bytes of each of a pairing's two sets a text holds: what a rewrite either way would
// change, found without changing anything, so a text's code page can be guessed before it is
// converted.
struct PairCounts {
    std::size_t first = 0;  // bytes of the pairing's first set, which the forward rewrite changes
    std::size_t second = 0; // bytes of its second set, which the backward rewrite changes

    friend bool operator==(const PairCounts&, const PairCounts&) = default;
};

// Counts bytes[0, size). Throws std::invalid_argument for a kernel this processor lacks.
PairCounts CountPairBytes(Kernel kernel, const BytePairing& pairing, const char* bytes,
                          std::size_t size);
// The same with the fastest kernel for this processor.
PairCounts CountPairBytes(const BytePairing& pairing, const char* bytes, std::size_t size);
