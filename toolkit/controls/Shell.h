#pragma once

#include <functional>

class QWidget;

// Show mode asking the opened program for a maximized window.
constexpr int SW_SHOWMAXIMIZED = 3;

// Results up to HighestShellError mean failure, as callers of the classic shell call expect;
// any value above it means success.
constexpr int HighestShellError = 32;
constexpr int SE_ERR_FNF = 2;          // no link given, or it is not an absolute URL
constexpr int SE_ERR_ACCESSDENIED = 5; // the opener could not be started, or refused the link
constexpr int SE_ERR_NOASSOC = 31;     // verb or arguments this shell cannot carry out
constexpr int SE_OPENED = 42;          // what this shell returns when the opener started

// Called when an opener that did start reports afterwards that it could not open the link.
using OpenFailed = std::function<void()>;

// Hands `file`, a URL in UTF-8, to the program the desktop has registered for its scheme: on Linux
// through xdg-open (the first on PATH), inside Flatpak or Snap through the desktop portal, and
// without xdg-open through whatever Qt finds. Only the verb "open" is supported. The URL goes to
// the opener as one argument and never through a shell command line, so its characters cannot
// turn into commands or further arguments.
//
// The result says what is known at once: a refused call, an opener that could not be started.
// Whether xdg-open then finds a program for the link is known only when it ends, which can take a
// while, so the call does not wait: when xdg-open ends with an error (3: no program for the link,
// 4: the program failed), `failed` is called from the event loop. The opener is never stopped,
// not even when this program ends, because the program it started may still be running.
//
// `owner` and `directory` have no meaning for a URL opener and are ignored. `showCommand` cannot
// be honoured: under X11 and Wayland the opened program's window manager decides how it shows
// its window, so SW_SHOWMAXIMIZED is a wish that is not passed on. Launching programs with
// `parameters` is not supported; a non-empty parameter string is refused rather than dropped.
int ShellExecuteA(QWidget* owner, const char* verb, const char* file, const char* parameters,
                  const char* directory, int showCommand, OpenFailed failed = {});
