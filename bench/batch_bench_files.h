#pragma once

// The files the file tool benchmark converts, laid out afresh for every run, and the checks of
// what a run left of them: their bytes against the seven pairs applied by a table of this
// benchmark's own, what stayed of each file (inode, mode, the text under its other names), the
// files with nothing to change untouched, nothing left behind beside them.

#include "FigureTable.h"

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The seven letters' byte pairs as a 256-entry table, DOS to Windows, every other byte itself.
std::array<char, 256> DosToWindowsTable();

// The bytes the conversion must make of `text`.
std::string ConvertedByTable(std::string_view text);

// Small German DOS texts of a few KiB, cut at line ends from one long text, so that no two are
// alike. Every tenth holds no umlaut at all (nothing to change); every fiftieth has a second
// name, a hard link in another folder.
struct SmallFile {
    std::string name;
    std::string text;
    bool linked = false;
};
std::vector<SmallFile> MakeSmallFiles(std::size_t count);

inline constexpr mode_t FileMode = 0640;

// One run's fresh copies of the files in a folder of their own (`folder`/files), with what each
// was before the run.
struct LaidOut {
    std::string filesFolder;
    std::string linksFolder;
    std::vector<std::string> paths;
    std::vector<struct stat> before;
};
// False when a copy could not be written whole.
bool LayOut(const std::string& folder, const std::vector<SmallFile>& files, LaidOut& laid);

// What a run kept of the files; counts out of how many there were.
struct Kept {
    std::size_t sameInode = 0;
    std::size_t files = 0;
    std::size_t untouched = 0; // files with nothing to change whose mtime and ctime stayed
    std::size_t toLeave = 0;
    std::size_t linksShared = 0; // files whose other name shows the new text too
    std::size_t links = 0;
    std::size_t modeKept = 0;
};

// Checks the run called `what`: every file must hold its converted bytes and nothing may be
// left beside them, whoever converted; the program (`ours`) must besides keep every file's mode
// and other names and not touch a file with nothing to change. Each miss is a fault.
Kept CheckSmallFiles(const LaidOut& laid, const std::vector<SmallFile>& files, bool ours,
                     const std::string& what, Faults& faults);

// Faults when `folder` holds other than `expected` names: a temporary file or backup left
// behind, or a file lost.
void CheckNothingLeft(const std::string& folder, std::size_t expected, const std::string& what,
                      Faults& faults);

// A file of `copies` times `text`, synced.
bool WriteRepeated(const std::string& path, std::string_view text, std::size_t copies);

// Whether `result` holds exactly the converted bytes of `original`, read piece by piece.
bool HoldsConvertedCopyOf(const std::string& result, const std::string& original);

// The file's identity before a run and whether a run kept it.
bool SameInode(const struct stat& before, const std::string& path);
