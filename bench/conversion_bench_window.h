#pragma once

// The conversion benchmark's child: one run of the window's conversion in a process of its own.

#include <string>

// One run in the program's window, in a process of its own: the DOS text at `dos` loaded,
// "DOS => Windows" clicked and the pane repainted, memory taken at rest, then one copy of the
// pane's text into a ready buffer, the conversion's undo and its redo (each with the repaint).
// After each the pane must hold what it should: `tr`'s output, or the text as loaded.
int WindowChild(const std::string& dos, const std::string& converted);
