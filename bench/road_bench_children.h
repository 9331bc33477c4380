#pragma once

// The road benchmark's children, each run in a process of its own: the program's road in its
// own window, and the same road through a plain QPlainTextEdit as the yardstick.

#include <string>

// The program's road in the program's window: the file loaded as "Text laden" loads it once its
// dialog named the file, "DOS => Windows", "Text speichern" over the same file answered "&Ja".
// With `replaceTarget` and `newTarget`, the save's references are timed beside it, and the save
// repeated with them in rounds (see SaveBesideReferences).
int RoadChild(const std::string& path, const std::string& replaceTarget,
              const std::string& newTarget);

// The same road through a plain QPlainTextEdit, the simplest sane way: the bytes as
// Windows-1252 characters, every changed line replaced through a QTextCursor in one edit block,
// the plain text written back with CR LF and fsync.
int PlainChild(const std::string& path, int width, int height);
