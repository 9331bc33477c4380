#pragma once

#include <QString>

#include <string>
#include <string_view>

// File names as the system knows them: bytes, mostly but not always UTF-8. A name from an old
// DOS disk or archive may hold bytes such as 0x8E or 0xFF that no UTF-8 reading can give back,
// and a lossy conversion would open a different file, or none. The program carries a name as a
// QString and turns it back into the very bytes it came from whenever it asks the system.

// The name as text: valid UTF-8 decoded as usual, each byte of an invalid sequence kept as the
// lone surrogate U+DC80 + byte (U+DC8E for 0x8E), which no decoded character can be.
QString FileNameFromBytes(std::string_view bytes);

// The bytes of a name made by FileNameFromBytes, exactly as they came; any other text as UTF-8.
// A lone surrogate that stands for no byte (it never comes from a name) becomes U+FFFD.
std::string FileNameBytes(const QString& name);

// The name as an absolute path, lexically cleaned ("." and ".." taken out); a relative name is
// taken from the working folder, whose bytes are kept too.
QString AbsoluteFileName(const QString& name);

// The name as a message shows it: each byte that is no character as \x and two hex digits
// (\x8E), a control character such as a line break the same way (\x0A), a line separator or
// a C1 control as \u and four (\u0085), and a backslash doubled, so that nothing is hidden and
// the name reads back unambiguously.
QString ShownFileName(const QString& name);
