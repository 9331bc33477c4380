#pragma once

// What the pane tests share: the clipboard as bytes and as text, typing what QTest's key tables
// do not know, and the pane as a screen reader and the caret see it.

#include "Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace memo_fixture {

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string ClipboardBytes() {
    const QByteArray bytes = QApplication::clipboard()->mimeData()->data(TMemo::BytesMimeType);
    return bytes.toStdString();
}

inline void SetClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

inline void SetClipboardBytes(const std::string& bytes, const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(TMemo::BytesMimeType, QByteArray::fromStdString(bytes));
    QApplication::clipboard()->setMimeData(data);
}

// Typing characters QTest's key tables do not know, one key press each.
inline void Type(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

// What the pane shows, line breaks as '\n'.
inline QString Shown(const TMemo& memo) {
    // As the pane offers it to a screen reader, which reads its characters from the view.
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(const_cast<TMemo*>(&memo))->textInterface();
    return text->text(0, text->characterCount())
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The caret as a position among the characters shown, where a line break is one.
inline int ShownPosition(const TMemo& memo) {
    const std::string before = memo.Text().substr(0, static_cast<std::size_t>(memo.SelStart()));
    return memo.SelStart() - static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

} // namespace memo_fixture
