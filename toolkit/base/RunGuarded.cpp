#include "RunGuarded.h"

#include "ErrorBox.h"
#include "MemoryReserve.h"
#include "Messages.h"

#include <QtGlobal>

#include <stdexcept>

// Shows the error box, or at least logs the error when there is no owner for it or the box itself
// fails: nothing may leave a guarded command.
void ReportError(const std::exception& error) noexcept {
    try {
        if (const ErrorBoxOwner* owner = ErrorBoxOwner::Installed()) {
            ShowErrorBox(error, owner->Title(), owner->MainWindow());
            return;
        }
    } catch (...) {
    }
    qCritical("%s", error.what());
}

void ReportUnknownError() noexcept {
    try {
        ReportError(std::runtime_error(Msg::UnknownError));
    } catch (...) {
        qCritical("%s", Msg::UnknownError);
    }
}

void RunGuarded(const std::function<void()>& command) {
    // A box shown while memory was short may have found no room to take the reserve back.
    memory_reserve::Take();
    try {
        command();
    } catch (const std::exception& error) {
        ReportError(error);
    } catch (...) {
        ReportUnknownError();
    }
}
