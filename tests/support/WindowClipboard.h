#pragma once

// The clipboard as the main window's tests set and read it: text as another program offers it,
// and the exact bytes the pane put there beside its text.

#include "Memo.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <string>

namespace window_clipboard {

inline void SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

inline std::string ClipboardBytes() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QByteArray bytes = data->data(TMemo::BytesMimeType);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace window_clipboard
