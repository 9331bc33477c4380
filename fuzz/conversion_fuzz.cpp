// The umlaut conversion and every byte kernel, translating or rewriting in place, against a plain
// per-byte reference: for the fixed DOS/Windows pairs, and for substitutions made from the input
// itself, at every alignment.
#include "ByteRewrite.h"
#include "ByteTranslate.h"
#include "UmlautConv.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// Rewriting where the bytes lie gives the same bytes and reports exactly those that differ, in
// order, with their old values.
void CheckRewrite(Kernel kernel, const ByteSubstitution& pairs, std::string_view text,
                  const std::string& expected, std::size_t shift) {
    std::string bytes(shift, '\0');
    bytes += text;
    std::vector<std::uint32_t> offsets(RewriteRoom(text.size()));
    std::vector<char> before(RewriteRoom(text.size()));
    const std::size_t count =
        Rewrite(kernel, pairs, bytes.data() + shift, static_cast<std::uint32_t>(text.size()),
                offsets.data(), before.data());
    Check(std::string_view(bytes).substr(shift) == expected);
    std::size_t j = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == expected[i]) continue;
        Check(j < count && offsets[j] == i && before[j] == text[i]);
        ++j;
    }
    Check(j == count);
}

void CheckKernels(const ByteSubstitution& pairs, std::string_view text,
                  const std::string& expected) {
    // The vector kernels take different paths for the head, the body and the tail of a buffer;
    // shifting the start moves every boundary.
    std::string out(text.size() + 64, '\0');
    for (Kernel kernel : AllKernels) {
        if (!KernelAvailable(kernel)) continue;
        for (std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
            Translate(kernel, pairs, text.data(), out.data() + shift, text.size());
            Check(std::string_view(out.data() + shift, text.size()) == expected);
            CheckRewrite(kernel, pairs, text, expected, shift);
        }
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
    CheckKernels(ByteSubstitution(DosUmlauts, WinUmlauts), text, toWin);

    // The first byte gives the number of pairs, the next bytes the pairs; the rest is the text.
    if (size == 0) return 0;
    const std::size_t count = data[0] % (ByteSubstitution::MaxPairs + 1);
    if (size < 1 + 2 * count) return 0;
    const std::string_view from = text.substr(1, count);
    const std::string_view to = text.substr(1 + count, count);
    const std::string_view rest = text.substr(1 + 2 * count);
    try {
        const ByteSubstitution pairs(from, to);
        CheckKernels(pairs, rest, Reference(rest, from, to));
    } catch (const std::invalid_argument&) {
        // Pairs that break the rules (a source below 0x80 or given twice) are refused.
    }
    return 0;
}
