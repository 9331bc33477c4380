#pragma once

#include "Codepage.h"

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The pane's bytes as the Qt text it shows, copies to the clipboard and offers screen readers,
// and back: the code page's conversions over Qt's strings.
inline QString Win1252ToUnicode(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    Win1252ToUtf16(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

inline std::string UnicodeToWin1252(QStringView text) {
    return Utf16ToWin1252(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())));
}
