#pragma once

#include "ByteDocument.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <string_view>

// The document as a screen reader counts it: as shown, each line break (a CR LF, as every
// break in the pane is) one "\n". Offsets go to bytes and back through the line index, so no
// call copies more of the text than it asks for.
namespace shown_text {

// Characters before the byte at position: the bytes less one for each break before it.
inline std::size_t OffsetOf(const ByteDocument& document, std::size_t position) {
    position = std::min(position, document.Size());
    return position - document.LineOf(position);
}

inline std::size_t Length(const ByteDocument& document) {
    return document.Size() - (document.LineCount() - 1);
}

// The byte position of the character at offset; the "\n" of a break is its CR.
std::size_t PositionOf(const ByteDocument& document, std::size_t offset);

// The characters from..to, breaks as "\n".
QString Text(const ByteDocument& document, std::size_t from, std::size_t to);

// The bytes as shown: each CR LF one "\n".
QString FromBytes(std::string_view bytes);

} // namespace shown_text
