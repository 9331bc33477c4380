#pragma once

#include "ByteTranslate.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Two disjoint sets of bytes paired one to one, as a code page's letters are with another's:
// forward turns each byte of the first set into its partner, backward turns it back. Since no
// byte is in both sets, a byte's old value follows from its new one, and a rewrite needs to
// record only which bytes it changed. Throws std::invalid_argument (a compile error when
// evaluated as a constant) for pairs that overlap, pair a byte with itself or break the rules of
// ByteSubstitution either way.
struct BytePairing {
    ByteSubstitution forward;
    ByteSubstitution backward;

    constexpr BytePairing(std::string_view from, std::string_view to)
        : forward(from, to), backward(to, from) {
        if (from.find_first_of(to) != std::string_view::npos)
            throw std::invalid_argument("BytePairing: a byte in both sets");
    }
};

// Marks are bits in 64-bit words, bit i of the stream being bit i % 64 of word i / 64. A stream
// of count bits from bit on needs MarkWords(bit + count) words: a word past the last is
// read and written without meaning.
constexpr std::size_t MarkWords(std::size_t bits) {
    return bits / 64 + 2;
}

// Rewrites every byte of the pairing's first set in bytes[0, size) into its partner. Of each
// byte that is in the second set afterwards, in order, one bit goes to marks, from bit on: set
// where the byte was rewritten, clear where it was there already. Returns how many bytes changed;
// *marked tells how many bits were written. A byte that stays is not written, so memory with
// nothing to change stays clean. Throws std::invalid_argument for a kernel this processor lacks.
std::size_t RewriteMarking(Kernel kernel, const BytePairing& pairing, char* bytes,
                           std::uint32_t size, std::uint64_t* marks, std::size_t bit,
                           std::size_t* marked);
// Rewrites the bytes of pairs' sources in bytes[0, size) whose mark is set: of each of them, in
// order, the next bit of marks from bit on tells; without marks (nullptr), every one of them.
// Returns how many sources it met, the bits it read. As RewriteMarking, only changed bytes are
// written.
std::size_t RewriteMarked(Kernel kernel, const ByteSubstitution& pairs, char* bytes,
                          std::uint32_t size, const std::uint64_t* marks, std::size_t bit);

// The same with the fastest kernel for this processor, chosen once.
std::size_t RewriteMarking(const BytePairing& pairing, char* bytes, std::uint32_t size,
                           std::uint64_t* marks, std::size_t bit, std::size_t* marked);
std::size_t RewriteMarked(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                          const std::uint64_t* marks, std::size_t bit);
