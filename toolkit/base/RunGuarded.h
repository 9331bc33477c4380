#pragma once

#include <functional>

// Runs one command so that nothing it throws crosses Qt's event loop: an escaping exception goes
// to the error box of the installed owner (ErrorBox.h), which shows it, and the loop carries on.
// The units below the application object (the form reader's event bindings, the controls) guard
// their commands without knowing it.
void RunGuarded(const std::function<void()>& command);
