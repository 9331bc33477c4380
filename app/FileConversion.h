#pragma once

#include "FileOutcome.h"

#include <QString>

class LeftoverFinder;

// Converts the file at path where it lies, the seven letters in mode's direction and no other
// byte, and writes it back with the window's own safe save, which keeps the file's identity
// (owner, group, mode, attributes, other names) and survives being cut off. A file with nothing
// to change is not written. A file that cannot be converted whole (missing, a folder, a special
// file, unreadable, over 1 GiB or the file size limit, left over from an interrupted save,
// changed meanwhile, no room, no memory) is left as it was. Holds the file's text only while it
// works on it. With BatchMode::Probe it only counts.
// leftovers: where the tool looks for what interrupted saves left, shared by all its files.
FileOutcome ConvertFileInPlace(const QString& path, BatchMode mode, LeftoverFinder& leftovers);
