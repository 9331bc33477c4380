#include "ErrorBox.h"

#include "MemoryReserve.h"
#include "Messages.h"

#include <QApplication>
#include <QMessageBox>

#include <new>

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

QString ErrorMessage(const std::exception& error) {
    // The library's own words ("std::bad_alloc") tell a user nothing.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return QString::fromUtf8(Msg::OutOfMemory);
    return QString::fromUtf8(error.what());
}

void PrepareErrorBox() {
    memory_reserve::Take();
    // The first look for the error picture reads the desktop's icon theme, which takes memory
    // that may be missing when the first error is that memory ran out; later looks find it kept.
    QMessageBox ahead;
    ahead.setIcon(QMessageBox::Critical);
}

void ShowErrorBox(const std::exception& error, const QString& title, QWidget* parent) {
    // The command that failed may have left no memory; the box lives on the reserve.
    const MemoryReserveReleased room;
    QMessageBox box(QMessageBox::Critical, title, ErrorBoxText(ErrorMessage(error)),
                    QMessageBox::Ok, parent);
    // Messages name files, and a file name may hold anything, "<i>" included: shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QWidget* DialogParent() {
    if (installed != nullptr && installed->MainWindow() != nullptr) return installed->MainWindow();
    return QApplication::activeWindow();
}
