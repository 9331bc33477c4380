#include "UmlautConv.h"

#include "ByteRewrite.h"
#include "ByteTranslate.h"
#include "PairCount.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr ByteSubstitution DosToWin{DosUmlauts, WinUmlauts};
constexpr ByteSubstitution WinToDos{WinUmlauts, DosUmlauts};
constexpr BytePairing DosWinPairs{DosUmlauts, WinUmlauts};
constexpr BytePairing WinDosPairs{WinUmlauts, DosUmlauts};

std::string Convert(std::string_view text, const ByteSubstitution& pairs) {
    // A C++20 string can only grow by filling. Growing it one cache-sized
    // block at a time and translating that block at once means the fill and
    // the translation touch the same lines while they are in cache, so a large
    // text costs one pass over memory, not two.
    constexpr std::size_t Block = 64 * 1024;
    std::string result;
    result.reserve(text.size());
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t length = std::min(Block, text.size() - done);
        result.resize(done + length);
        Translate(pairs, text.data() + done, result.data() + done, length);
        done += length;
    }
    return result;
}

// The rewrite takes at most 4 GiB - 1 at a time.
std::size_t RewriteAll(const ByteSubstitution& pairs, char* bytes, std::size_t size) {
    constexpr std::size_t Piece = std::numeric_limits<std::uint32_t>::max() & ~std::size_t{63};
    std::size_t changed = 0;
    for (std::size_t done = 0; done < size;) {
        const auto length = static_cast<std::uint32_t>(std::min(Piece, size - done));
        changed += RewriteMarked(pairs, bytes + done, length, nullptr, 0);
        done += length;
    }
    return changed;
}

} // namespace

std::string DosUmlautsToWin(std::string_view text) {
    return Convert(text, DosToWin);
}
std::string WinUmlautsToDos(std::string_view text) {
    return Convert(text, WinToDos);
}

std::size_t DosUmlautsToWinMarking(char* bytes, std::uint32_t size, std::uint64_t* marks,
                                   std::size_t bit, std::size_t* marked) {
    return RewriteMarking(DosWinPairs, bytes, size, marks, bit, marked);
}
std::size_t WinUmlautsToDosMarking(char* bytes, std::uint32_t size, std::uint64_t* marks,
                                   std::size_t bit, std::size_t* marked) {
    return RewriteMarking(WinDosPairs, bytes, size, marks, bit, marked);
}
std::size_t DosUmlautsToWinMarked(char* bytes, std::uint32_t size, const std::uint64_t* marks,
                                  std::size_t bit) {
    return RewriteMarked(DosToWin, bytes, size, marks, bit);
}
std::size_t WinUmlautsToDosMarked(char* bytes, std::uint32_t size, const std::uint64_t* marks,
                                  std::size_t bit) {
    return RewriteMarked(WinToDos, bytes, size, marks, bit);
}

std::size_t DosUmlautsToWinInPlace(char* bytes, std::size_t size) {
    return RewriteAll(DosToWin, bytes, size);
}
std::size_t WinUmlautsToDosInPlace(char* bytes, std::size_t size) {
    return RewriteAll(WinToDos, bytes, size);
}

UmlautCounts CountUmlauts(std::string_view text) {
    const PairCounts counts = CountPairBytes(DosWinPairs, text.data(), text.size());
    return {counts.first, counts.second};
}
