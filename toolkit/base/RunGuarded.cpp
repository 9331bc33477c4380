#include "RunGuarded.h"

#include "ErrorBox.h"
#include "Messages.h"

#include <QtGlobal>

#include <stdexcept>

namespace {

// Shows the error box, or at least logs the error when there is no owner for it or the box itself
// fails: nothing may leave a guarded command.
void Report(const std::exception& error) noexcept {
    try {
        if (const ErrorBoxOwner* owner = ErrorBoxOwner::Installed()) {
            ShowErrorBox(error, owner->Title(), owner->MainWindow());
            return;
        }
    } catch (...) {
    }
    qCritical("%s", error.what());
}

} // namespace

void RunGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        Report(error);
    } catch (...) {
        Report(std::runtime_error(Msg::UnknownError));
    }
}
