#include "UmlautConv.h"

#include <array>
#include <cstdint>

namespace {

using ByteMap = std::array<unsigned char, 256>;

constexpr ByteMap MakeMap(std::string_view from, std::string_view to) {
    ByteMap map{};
    for (int b = 0; b < 256; ++b) map[b] = static_cast<unsigned char>(b);
    for (std::size_t i = 0; i < from.size(); ++i)
        map[static_cast<unsigned char>(from[i])] = static_cast<unsigned char>(to[i]);
    return map;
}

constexpr ByteMap DosToWinMap = MakeMap(DosUmlauts, WinUmlauts);
constexpr ByteMap WinToDosMap = MakeMap(WinUmlauts, DosUmlauts);

std::string Translate(std::string_view text, const ByteMap& map) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace

std::string DosUmlautsToWin(std::string_view text) { return Translate(text, DosToWinMap); }
std::string WinUmlautsToDos(std::string_view text) { return Translate(text, WinToDosMap); }
