/*
 * Carries file names between the system's bytes and QString without loss, makes them absolute and
 * spells them out for messages. A byte that belongs to no valid UTF-8 sequence travels as a lone
 * low surrogate, 0xDC00 plus the byte; FileNameFromBytes puts it in, FileNameBytes takes it out
 * and ShownFileName writes it as hex. The round trip rests on the strict decoder: it rejects
 * encoded surrogates, so no decoded character can be mistaken for such a byte.
 */
#include "FileNames.h"

#include <QDir>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr char16_t EscapeBase = 0xDC00; // U+DC80..U+DCFF stand for the bytes 0x80..0xFF
constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `bytes` and its code point; 0 when the
// first byte starts none. Overlong forms, UTF-16 surrogates and values past U+10FFFF are invalid.
std::size_t ValidSequence(std::string_view bytes, char32_t& code) {
    const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // overlong below U+0800
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;  // overlong below U+10000
        if (lead == 0xF4) high = 0x8F; // past U+10FFFF
    } else {
        // Left over are continuation bytes (0x80 to 0xBF), 0xC0 and 0xC1, which could only begin
        // overlong forms, and 0xF5 upwards, which would lie past U+10FFFF.
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end of the name is rejected before
    // its missing bytes are read.
    if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(at(i))) return 0;
        // Each further byte adds six bits: 0xC3 0xA4 leaves 3 from the lead, and (3 << 6) | 0x24
        // is 0xE4, "ä".
        code = (code << 6) | (at(i) & 0x3F);
    }
    return length;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool StandsForByte(char16_t unit) {
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

QString Hex(unsigned value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString FileNameFromBytes(std::string_view bytes) {
    QString name;
    name.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        char32_t code = 0;
        std::size_t length = ValidSequence(bytes, code);
        if (length == 0) {
            // Only the first byte is set aside and decoding resumes at the next one: 0xC3 0x41
            // gives U+DCC3 and then "A". Bytes below 0x80 are always valid, so the result stays
            // within U+DC80..U+DCFF.
            code = EscapeBase + static_cast<unsigned char>(bytes.front());
            length = 1;
        }
        if (code >= 0x10000) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        bytes.remove_prefix(length);
    }
    return name;
}

std::string FileNameBytes(const QString& name) {
    std::string bytes;
    bytes.reserve(std::size_t(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        // Pairs are tested before single units because the second half of a real pair can look
        // like a kept byte: U+1F480 is 0xD83D 0xDC80, and its 0xDC80 must not become the byte
        // 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name.at(++i).unicode()));
        } else if (StandsForByte(unit)) {
            bytes += char(unit - EscapeBase);
        } else {
            AppendUtf8(bytes, QChar::isSurrogate(unit) ? Replacement : char32_t(unit));
        }
    }
    return bytes;
}

QString AbsoluteFileName(const QString& name) {
    // An empty name is not joined to the working folder, which would turn it into the name of that
    // folder.
    if (name.isEmpty() || name.startsWith(u'/')) return QDir::cleanPath(name);
    // Qt's own working folder and absolute paths pass through a lossy conversion.
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    // Without a readable working folder, for instance after it was deleted, the name is cleaned
    // but stays relative.
    if (!folder) return QDir::cleanPath(name);
    return QDir::cleanPath(FileNameFromBytes(folder.get()) + u'/' + name);
}

QString ShownFileName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        // A whole pair is a character and is shown as such; tested first for the same reason as in
        // FileNameBytes.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            shown += name.at(i);
            shown += name.at(++i);
        } else if (StandsForByte(unit)) {
            shown += QStringLiteral("\\x") + Hex(unit - EscapeBase, 2);
        } else if (unit < 0x20 || unit == 0x7F) {
            shown += QStringLiteral("\\x") + Hex(unit, 2);
        } else if ((unit >= 0x80 && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 ||
                   QChar::isSurrogate(unit)) {
            // Kept bytes were handled above, so the surrogates arriving here are lone ones that
            // stand for no byte.
            shown += QStringLiteral("\\u") + Hex(unit, 4);
        } else if (unit == u'\\') {
            // Otherwise a name containing the four characters \x8E would look the same as one
            // holding the byte 0x8E.
            shown += QStringLiteral("\\\\");
        } else {
            shown += name.at(i);
        }
    }
    return shown;
}
