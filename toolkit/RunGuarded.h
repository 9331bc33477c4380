#pragma once

#include <functional>

// Runs one command so that nothing it throws crosses Qt's event loop: an escaping exception goes
// to Application->HandleException, which shows it, and the loop carries on. Declared apart from
// the application object so that units below it (the form reader's event bindings) can guard
// their commands without knowing it.
void RunGuarded(const std::function<void()>& command);
