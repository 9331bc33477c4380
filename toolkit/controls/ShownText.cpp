#include "ShownText.h"

#include "CodepageText.h"

namespace shown_text {

std::size_t PositionOf(const ByteDocument& document, std::size_t offset) {
    offset = std::min(offset, Length(document));
    // The last line whose first character is not beyond offset: line starts less the breaks
    // before them never decrease, since every line holds at least its break.
    std::size_t low = 0;
    std::size_t high = document.LineCount() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (document.LineStart(middle) - middle <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return std::min(offset + low, document.LineEnd(low));
}

QString FromBytes(std::string_view bytes) {
    QString text = Win1252ToUnicode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString Text(const ByteDocument& document, std::size_t from, std::size_t to) {
    const std::size_t start = PositionOf(document, from);
    const std::size_t end = PositionOf(document, std::max(from, to));
    return FromBytes(document.Bytes(start, end - start));
}

} // namespace shown_text
