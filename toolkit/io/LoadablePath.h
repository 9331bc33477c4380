#pragma once

#include <QString>

// What a path chosen for loading names, decided the same way for the open dialog, the command
// line and a drop. A special file (a FIFO, a device) counts as a file: the reader refuses it
// with a message, which tells the user more than a command that does nothing.
enum class PathTarget { Nothing, Folder, File };

PathTarget WhatPathNames(const QString& path);

// Whether loading `path` reads a file (or refuses it with a message) rather than ending
// silently: there is something of that name, and it is no folder.
bool NamesLoadableFile(const QString& path);
