/*
 * Shows an exception as a modal box and holds the one process-wide owner pointer that gives
 * dialogs their parent window.
 */
#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Not owned: it must be replaced or cleared before its object dies, or DialogParent follows a
// dangling pointer.
ErrorBoxOwner* installed = nullptr;

} // namespace

void ErrorBoxOwner::Install(ErrorBoxOwner* owner) {
    installed = owner;
}

ErrorBoxOwner* ErrorBoxOwner::Installed() {
    return installed;
}

QString ErrorBoxText(const QString& message) {
    // Compared by character code: ")" (0x29) sorts before "." (0x2E), so "Maximum (3)" stays
    // unchanged.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(const std::exception& error, const QString& title, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, title, ErrorBoxText(QString::fromUtf8(error.what())),
                    QMessageBox::Ok, parent);
    // Messages name files, and a file name may hold anything, "<i>" included: shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QWidget* DialogParent() {
    if (installed != nullptr && installed->MainWindow() != nullptr) return installed->MainWindow();
    return QApplication::activeWindow();
}
