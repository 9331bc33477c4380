#pragma once

// The accessibility benchmark's children, each run in a fresh process of its own: the window's
// load and conversion of a large text in one of three ways, and the small texts' check.

#include <string>
#include <vector>

enum class Way { Quiet, Listener, Bridge };

// The window's load and conversion of `path`; the pane's text must then be what `expected`
// holds. With the listener, what it heard of each step is checked.
int WayChild(Way way, const std::string& path, const std::string& expected);

// A small text's load and conversion with the listener: a few lines told change by change, and
// a text of some hundred KiB told as one update with the whole text handed over. Each step's
// events, applied to the copy of the text before it, must give the pane's text after it.
int SmallChild(const std::vector<std::string>& paths);
