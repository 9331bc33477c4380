#include "Codepage.h"

#include <array>
#include <cstdint>

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves unassigned keep the C1
// control character of their own value so that no byte is lost.
constexpr std::array<char16_t, 32> CodePage80To9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::array<char16_t, 256> MakeByteToUnicode() {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = byte >= 0x80 && byte < 0xA0 ? CodePage80To9F[byte - 0x80] : char16_t(byte);
    return table;
}

// A table over all UTF-16 code units: a lookup per character is all the reverse direction costs.
struct UnicodeToByteTable {
    std::array<unsigned char, 0x10000> byte{};
};

constexpr UnicodeToByteTable MakeUnicodeToByte() {
    UnicodeToByteTable table{};
    for (auto& entry : table.byte)
        entry = '?';
    const auto forward = MakeByteToUnicode();
    for (int byte = 0; byte < 256; ++byte)
        table.byte[forward[byte]] = static_cast<unsigned char>(byte);
    return table;
}

constexpr auto ByteToUnicode = MakeByteToUnicode();
constinit const UnicodeToByteTable UnicodeToByte = MakeUnicodeToByte();

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

} // namespace

char16_t Win1252ToUnicodeChar(unsigned char byte) {
    return ByteToUnicode[byte];
}

void Win1252ToUtf16(std::string_view bytes, char16_t* out) {
    for (const char byte : bytes)
        *out++ = ByteToUnicode[static_cast<unsigned char>(byte)];
}

std::string Utf16ToWin1252(std::u16string_view text) {
    std::string bytes(text.size(), '\0');
    const char16_t* in = text.data();
    const char16_t* const end = in + text.size();
    char* out = bytes.data();
    while (in != end) {
        const char16_t unit = *in++;
        // A character beyond the 16-bit range is one character, so it becomes one '?'.
        if (IsHighSurrogate(unit) && in != end && IsLowSurrogate(*in)) ++in;
        *out++ = static_cast<char>(UnicodeToByte.byte[unit]);
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}
