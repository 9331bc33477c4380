#pragma once

#include "GapBuffer.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// Whole-file byte I/O for the text pane. Both calls open and close the file within the call, on
// every path, and throw Exception with a German message the error box shows as it is.

// True when path names a regular file (or a symbolic link to one); a folder of that name, a
// device or a FIFO does not count.
bool FileExists(const QString& path);

// Reads every byte of the regular file at path. Other programs may read the file meanwhile but
// a writer holding an exclusive lock keeps us out, so the text is never half old, half new.
// Never blocks and never disturbs a special file: a FIFO or device is recognised and refused
// without being opened.
// Throws "Datei <path> kann nicht geöffnet werden" when the file cannot be opened or read (not a
// regular file, no permission, locked), "Text überschreitet Memo-Kapazität" when it holds more
// than capacity bytes (found without reading past capacity + 1 bytes).
std::string ReadFileBytes(const QString& path, std::size_t capacity);
// The same, read straight into a buffer a document can take over, without a copy; what is left
// of the buffer's memory stays untouched.
GapBuffer<char> ReadFileBuffer(const QString& path, std::size_t capacity);

// Replaces the content of the file at path with exactly bytes, without ever leaving a damaged
// file. Symbolic links are followed by the kernel under its rules for the saving user; the link
// stays and its target gets the text. An existing file keeps its owner, group, mode, extended
// attributes (ACLs among them) and hard links: where a new file beside it can carry all of that,
// the text goes to a private temporary file in the same folder that is then renamed over the
// target; otherwise the file is rewritten in place, and only once it holds room for the whole
// new text. Either way a failed save leaves the old file as it was.
// Throws "Datei <path> kann nicht erstellt werden" when the file cannot be created or may not
// be replaced (no write bit, also for root; under another program's exclusive lock; not a
// regular file, which is then never opened), "Stream-Write-Fehler" when not all bytes could be
// written (disk full, file size limit).
void WriteFileBytes(const QString& path, std::string_view bytes);
