/*
 * Finds what interrupted saves left beside a file and sorts it into backups of the old text,
 * complete new texts and foreign files. A path is first resolved to its real place, then its
 * folder's entries pass a cheap filter that needs no target, and the survivors are matched against
 * the one target's names and checked with lstat. The single query reads the folder on each call,
 * while LeftoverFinder keeps the filtered entries per folder and repeats just the matching.
 */
#include "SaveLeftovers.h"

#include "FileNames.h"
#include "SaveBackup.h"
#include "SaveSteps.h"
#include "WholeFile.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

// Part of the name only, so that the longest allowed name (255 bytes) still leaves room for the
// dot, the number and the ending around it.
constexpr std::size_t NameBytesKept = 100;

std::string NewTextPrefix(const std::string& target) {
    return '.' + detail::NameOf(target).substr(0, NameBytesKept) + '.';
}

// Must accept what NewTextName builds: for "a.txt", ".a.txt.17.tmp" leaves "17" between prefix and
// ending. The size test turns away an entry with no digits there and keeps the subtraction below
// from wrapping.
bool IsNewTextName(const std::string& entry, const std::string& target) {
    const std::string prefix = NewTextPrefix(target);
    constexpr std::string_view ending = ".tmp";
    if (entry.size() <= prefix.size() + ending.size() || entry.compare(0, prefix.size(), prefix) ||
        entry.compare(entry.size() - ending.size(), ending.size(), ending))
        return false;
    const std::string digits =
        entry.substr(prefix.size(), entry.size() - prefix.size() - ending.size());
    // Ten digits hold the largest 32-bit number, 4294967295.
    return digits.size() <= 10 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

namespace detail {

std::string NewTextName(const std::string& target, std::uint32_t number) {
    return DirectoryOf(target) + '/' + NewTextPrefix(target) + std::to_string(number) + ".tmp";
}

std::string UnfinishedNewTextName(const std::string& target, std::uint32_t number) {
    return DirectoryOf(target) + '/' + NewTextPrefix(target) + std::to_string(number) + ".part";
}

bool MadeByUs(const struct stat& leftover, uid_t fileOwner) {
    // A second name would let its maker change the copy later; another owner made it himself.
    return S_ISREG(leftover.st_mode) && leftover.st_nlink == 1 &&
           (leftover.st_uid == ::geteuid() || leftover.st_uid == fileOwner);
}

// Has to let through every name that BackupOrder or IsNewTextName accepts, or that leftover is
// never found. The backup suffix may stand anywhere, as a number or random part can follow it.
bool MayBeLeftover(std::string_view entry) {
    return entry.starts_with('.') &&
           (entry.find(".zeichwandel-alt") != std::string_view::npos || entry.ends_with(".tmp"));
}

std::vector<std::string> LeftoverCandidates(const std::string& folder) {
    std::vector<std::string> candidates;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return candidates;
    // The name is copied at once, since the next readdir may overwrite the entry.
    while (const dirent* entry = ::readdir(dir.get()))
        if (MayBeLeftover(entry->d_name)) candidates.emplace_back(entry->d_name);
    return candidates;
}

Leftovers LeftoversBeside(const std::string& target) {
    return LeftoversAmong(LeftoverCandidates(DirectoryOf(target)), target);
}

Leftovers LeftoversAmong(const std::vector<std::string>& candidates, const std::string& target) {
    const std::string folder = DirectoryOf(target);
    struct stat file;
    // Without the file only our own leftovers count.
    const uid_t fileOwner = ::stat(target.c_str(), &file) == 0 ? file.st_uid : ::geteuid();
    std::vector<std::pair<int, std::string>> backups;
    Leftovers found;
    for (const std::string& entry : candidates) {
        const int order = BackupOrder(entry, target);
        if (order == 0 && !IsNewTextName(entry, target)) continue;
        std::string path = folder + '/' + entry;
        struct stat st;
        // lstat judges the entry itself, so a symbolic link counts as foreign whatever it points
        // to. An entry that has vanished since the folder was read is skipped.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (!MadeByUs(st, fileOwner))
            found.foreign.push_back(std::move(path));
        else if (order > 0)
            backups.emplace_back(order, std::move(path));
        else
            found.newTexts.push_back(std::move(path));
    }
    // Sorting by number puts ".2" before ".10", which sorting by name would reverse. Random names
    // share one order and fall back to their paths.
    std::sort(backups.begin(), backups.end());
    for (auto& [order, path] : backups)
        found.oldTexts.push_back(std::move(path));
    std::sort(found.newTexts.begin(), found.newTexts.end());
    std::sort(found.foreign.begin(), found.foreign.end());
    return found;
}

} // namespace detail

namespace {

// The file's real place: leftovers lie beside the file itself, behind every link to it.
std::string RealPlaceOf(const QString& path) {
    const std::string native = FileNameBytes(path);
    // Where realpath fails, as for a file that is gone, the path is used as given, so its
    // leftovers can still be found.
    char* resolved = native.empty() ? nullptr : ::realpath(native.c_str(), nullptr);
    const std::string real = resolved ? std::string(resolved) : native;
    std::free(resolved);
    return real;
}

QStringList Shown(const std::vector<std::string>& paths) {
    QStringList names;
    for (const std::string& path : paths)
        names << FileNameFromBytes(path);
    return names;
}

SaveLeftovers Listed(const detail::Leftovers& found) {
    return {Shown(found.oldTexts), Shown(found.newTexts), Shown(found.foreign)};
}

} // namespace

SaveLeftovers InterruptedSaveLeftovers(const QString& path) {
    const std::string real = RealPlaceOf(path);
    // An empty path would otherwise search the working directory, as DirectoryOf turns it into
    // ".".
    if (real.empty()) return {};
    return Listed(detail::LeftoversBeside(real));
}

SaveLeftovers LeftoverFinder::Beside(const QString& path) {
    const std::string real = RealPlaceOf(path);
    if (real.empty()) return {};
    const std::string folder = detail::DirectoryOf(real);
    auto known = candidates_.find(folder);
    // A folder that could not be opened is remembered as empty too.
    if (known == candidates_.end())
        known = candidates_.emplace(folder, detail::LeftoverCandidates(folder)).first;
    return Listed(detail::LeftoversAmong(known->second, real));
}
