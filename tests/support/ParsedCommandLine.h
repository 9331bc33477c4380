#pragma once

// A command line as the program is started with it: its name, then the words given.

#include "CommandLine.h"

#include <QStringList>

#include <string>
#include <vector>

inline CommandLine ParseWords(const QStringList& words) {
    std::vector<std::string> storage{"zeichwandel"};
    for (const QString& word : words)
        storage.push_back(word.toStdString());
    std::vector<const char*> argv;
    for (const std::string& argument : storage)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return CommandLine::Parse(static_cast<int>(storage.size()), argv.data());
}
