// The umlaut conversion with the partners of ä and ö swapped, in place of UmlautConv.cpp: built
// into a second conversion_bench only, which must see the wrong results and end with 1. It
// defines what the benchmark and the window call, so that the linker takes nothing from
// UmlautConv.cpp.
#include "ByteRewrite.h"
#include "ByteTranslate.h"
#include "UmlautConv.h"

#include <string>

namespace {

constexpr std::string_view Swapped{"\xF6\xE4\xFC\xDF\xC4\xD6\xDC", 7};
constexpr ByteSubstitution DosToWin{DosUmlauts, Swapped};
constexpr ByteSubstitution WinToDos{Swapped, DosUmlauts};
constexpr BytePairing DosWinPairs{DosUmlauts, Swapped};
constexpr BytePairing WinDosPairs{Swapped, DosUmlauts};

std::string Convert(std::string_view text, const ByteSubstitution& pairs) {
    std::string result(text.size(), '\0');
    Translate(pairs, text.data(), result.data(), text.size());
    return result;
}

} // namespace

std::string DosUmlautsToWin(std::string_view text) {
    return Convert(text, DosToWin);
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
