// The pane's code page: bytes -> text -> bytes is the identity for every byte string, and text
// -> bytes keeps every character the code page holds and turns each other one into one '?'.
#include "CodepageText.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The byte each character the code page holds comes from, -1 for any other: built from the
// bytes' own characters, so that the way back is checked against the way there.
std::array<int, 65536> BytesOfCharacters() {
    std::array<int, 65536> bytes;
    bytes.fill(-1);
    for (int byte = 0; byte < 256; ++byte)
        bytes[Win1252ToUnicodeChar(static_cast<unsigned char>(byte))] = byte;
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString text = Win1252ToUnicode(bytes);
    Check(text.size() == static_cast<qsizetype>(size));
    for (std::size_t i = 0; i < size; ++i)
        Check(text[static_cast<qsizetype>(i)].unicode() == Win1252ToUnicodeChar(data[i]));
    Check(UnicodeToWin1252(text) == bytes);

    // The same input read as UTF-16 units, as typed or pasted text arrives.
    std::u16string copy(size / 2, u'\0');
    std::memcpy(copy.data(), data, copy.size() * sizeof(char16_t));
    const QStringView units(copy);
    const std::string encoded = UnicodeToWin1252(units);
    static const std::array<int, 65536> byteOf = BytesOfCharacters();
    std::string expected;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < units.size() &&
            QChar::isLowSurrogate(units[i + 1].unicode())) {
            expected += '?';
            ++i;
        } else {
            expected += byteOf[unit] >= 0 ? static_cast<char>(byteOf[unit]) : '?';
        }
    }
    Check(encoded == expected);
    return 0;
}
