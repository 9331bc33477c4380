#pragma once

// What saves cut off by a crash leave beside a file: the backups of saves in place (see
// SaveBackup.h) and the complete new file of a rename save that was named but not yet renamed.
// Only what this program made may be named to the user as the old or new text: a regular file
// with one name, owned by the user or by the file's owner. Anything else under those names was
// put there by someone else (a shared folder such as /tmp) and is never taken for a copy.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace detail {

// The name a rename save gives its complete new file just before the rename:
// ".NAME.<number>.tmp" in the target's folder.
std::string NewTextName(const std::string& target, std::uint32_t number);
// Where the file system has no unnamed files, the new file is written under ".NAME.<number>.part"
// until it is complete; the next load passes over that name, as the file may be incomplete.
std::string UnfinishedNewTextName(const std::string& target, std::uint32_t number);

// True for a leftover this program may have made for the file whose owner is fileOwner.
bool MadeByUs(const struct stat& leftover, uid_t fileOwner);

struct Leftovers {
    std::vector<std::string> oldTexts; // backups of saves in place, in the order they were made
    std::vector<std::string> newTexts; // complete new files of rename saves
    std::vector<std::string> foreign;  // other files under those names: not ours, never copies
};
// Full names beside target (its real place, behind any link).
Leftovers LeftoversBeside(const std::string& target);
// Whether a folder's entry could be a leftover of some file there: what reading it keeps.
bool MayBeLeftover(std::string_view entry);
// The entries of folder that could be leftovers, and of such entries those of target.
std::vector<std::string> LeftoverCandidates(const std::string& folder);
Leftovers LeftoversAmong(const std::vector<std::string>& candidates, const std::string& target);

} // namespace detail
