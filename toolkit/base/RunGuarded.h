#pragma once

#include <exception>
#include <functional>

// Runs one command so that nothing it throws crosses Qt's event loop: an escaping exception goes
// to the error box of the installed owner (ErrorBox.h), which shows it, and the loop carries on.
// The units below the application object (the form reader's event bindings, the controls) guard
// their commands without knowing it. Memory running out is one such exception: the command is
// undone and the box says so in German.
void RunGuarded(const std::function<void()>& command);

// Shows what escaped a command in the error box, as RunGuarded does, for the places that catch
// it themselves (the application's delivery of every event). Never throws.
void ReportError(const std::exception& error) noexcept;
void ReportUnknownError() noexcept;
