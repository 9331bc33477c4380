// The umlaut conversion and every byte kernel, translating or rewriting in place, against a plain
// per-byte reference: for the fixed DOS/Windows pairs, and for substitutions made from the input
// itself, at every alignment.
#include "ByteRewrite.h"
#include "ByteTranslate.h"
#include "PairCount.h"
#include "UmlautConv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The meaning of a substitution, written without the tables the kernels use.
std::string Reference(std::string_view text, std::string_view from, std::string_view to) {
    std::string result(text);
    for (char& byte : result) {
        const std::size_t pair = from.find(byte);
        if (pair != std::string_view::npos) byte = to[pair];
    }
    return result;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// Rewriting where the bytes lie gives the same bytes and marks, of each byte of the second set
// after it, exactly whether it changed; the marks take it back, and a rewrite without them makes
// it again.
void CheckRewrite(Kernel kernel, const BytePairing& pairing, std::string_view text,
                  const std::string& expected, std::size_t shift) {
    std::string bytes(shift, '\0');
    bytes += text;
    char* const start = bytes.data() + shift;
    const auto size = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint64_t> marks(MarkWords(shift + text.size()));
    std::size_t marked = 0;
    const std::size_t count =
        RewriteMarking(kernel, pairing, start, size, marks.data(), shift, &marked);
    Check(std::string_view(bytes).substr(shift) == expected);
    std::size_t bit = shift;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pairing.backward(static_cast<unsigned char>(expected[i])) ==
            static_cast<unsigned char>(expected[i]))
            continue; // not in the second set
        const bool mark = ((marks[bit / 64] >> (bit % 64)) & 1) != 0;
        Check(mark == (text[i] != expected[i]));
        changed += mark;
        ++bit;
    }
    Check(bit - shift == marked && changed == count);
    Check(RewriteMarked(kernel, pairing.backward, start, size, marks.data(), shift) == marked);
    Check(std::string_view(bytes).substr(shift) == text);
    RewriteMarked(kernel, pairing.forward, start, size, nullptr, 0);
    Check(std::string_view(bytes).substr(shift) == expected);
}

// Each set's bytes counted, as a rewrite either way would change them.
void CheckCounts(Kernel kernel, const BytePairing& pairing, std::string_view text) {
    PairCounts expected;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        expected.first += pairing.forward(byte) != byte;
        expected.second += pairing.backward(byte) != byte;
    }
    Check(CountPairBytes(kernel, pairing, text.data(), text.size()) == expected);
}

void CheckKernels(const ByteSubstitution& pairs, const BytePairing* pairing, std::string_view text,
                  const std::string& expected) {
    // The vector kernels take different paths for the head, the body and the tail of a buffer;
    // shifting the start moves every boundary.
    std::string out(text.size() + 64, '\0');
    for (Kernel kernel : AllKernels) {
        if (!KernelAvailable(kernel)) continue;
        for (std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
            Translate(kernel, pairs, text.data(), out.data() + shift, text.size());
            Check(std::string_view(out.data() + shift, text.size()) == expected);
            if (pairing != nullptr) CheckRewrite(kernel, *pairing, text, expected, shift);
        }
        if (pairing != nullptr) CheckCounts(kernel, *pairing, text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string toWin = DosUmlautsToWin(text);
    Check(toWin == Reference(text, DosUmlauts, WinUmlauts));
    Check(WinUmlautsToDos(text) == Reference(text, WinUmlauts, DosUmlauts));
    // A text without Windows umlauts comes back unchanged.
    if (text.find_first_of(WinUmlauts) == std::string_view::npos)
        Check(WinUmlautsToDos(toWin) == text);
    const BytePairing umlauts(DosUmlauts, WinUmlauts);
    CheckKernels(umlauts.forward, &umlauts, text, toWin);
    std::string inPlace(text);
    Check(DosUmlautsToWinInPlace(inPlace.data(), inPlace.size()) == CountUmlauts(text).dos);
    Check(inPlace == toWin);

    // The first byte gives the number of pairs, the next bytes the pairs; the rest is the text.
    if (size == 0) return 0;
    const std::size_t count = data[0] % (ByteSubstitution::MaxPairs + 1);
    if (size < 1 + 2 * count) return 0;
    const std::string_view from = text.substr(1, count);
    const std::string_view to = text.substr(1 + count, count);
    const std::string_view rest = text.substr(1 + 2 * count);
    try {
        const ByteSubstitution pairs(from, to);
        std::optional<BytePairing> pairing;
        try {
            pairing.emplace(from, to);
        } catch (const std::invalid_argument&) {
            // Sets that overlap, or a target below 0x80, are no pairing: translated only.
        }
        CheckKernels(pairs, pairing ? &*pairing : nullptr, rest, Reference(rest, from, to));
    } catch (const std::invalid_argument&) {
        // Pairs that break the rules (a source below 0x80 or given twice) are refused.
    }
    return 0;
}
