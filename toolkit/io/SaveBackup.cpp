#include "SaveBackup.h"

#include "Exception.h"
#include "Messages.h"
#include "SaveSteps.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char* BackupSuffix = ".zeichwandel-alt";
// Names ".2" up to this are tried, ones a person reads and sorts; more backups than that of one
// file only a hostile folder has, so further names are random, and no one can plant them all.
constexpr int NumberedNames = 999;
constexpr int RandomNames = 100;
constexpr int NameAttempts = NumberedNames + RandomNames;
// The random part of a name: 16 hexadecimal digits.
constexpr std::size_t RandomDigits = 16;
// How much of the file's name the backup's name keeps: 255 bytes less the dot before it, the
// suffix and the longest ending (".tmp" and a random part, while it is made).
constexpr std::size_t NameBytesKept = 255 - 1 - 16 - 4 - RandomDigits;
static_assert(std::char_traits<char>::length(".zeichwandel-alt") == 16);

// ".NAME.zeichwandel-alt", cut as needed: what every backup name of target begins with.
std::string BackupStem(const std::string& target) {
    return '.' + detail::NameOf(target).substr(0, NameBytesKept) + BackupSuffix;
}

std::string RandomPart() {
    char digits[RandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
    return digits;
}

bool IsRandomPart(std::string_view part) {
    return part.size() == RandomDigits && std::all_of(part.begin(), part.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The backup name to try at attempt 1, 2 ...: the stem, "stem.2" ... "stem.999", then random.
std::string BackupName(const std::string& target, int attempt) {
    const std::string name = detail::DirectoryOf(target) + '/' + BackupStem(target);
    if (attempt == 1) return name;
    return name + '.' + (attempt <= NumberedNames ? std::to_string(attempt) : RandomPart());
}

// No room, no more inodes, a size limit: what "Stream-Write-Fehler" stands for.
bool OutOfRoom(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The file's group and at most its permission bits: its owner too, where a group member saves,
// reads the backup through the group. Where the group cannot be given, the group bits go, as
// our own group may not read the file.
void TakeOwnerAndMode(int fd, const struct stat& old) {
    mode_t mode = old.st_mode & 0666;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, uid_t(-1), old.st_gid) == 0)
        detail::StepDone();
    else
        mode &= 0600;
    if (::fchmod(fd, mode) == 0) detail::StepDone();
}

// Where the file system has no unnamed files, the backup is made under a name no backup has and
// takes its own name only once it is whole: ".NAME.zeichwandel-alt.tmp", ".tmp2" ..., then
// random ones.
std::string UnfinishedName(const std::string& target, int attempt) {
    const std::string name = detail::DirectoryOf(target) + '/' + BackupStem(target) + ".tmp";
    if (attempt == 1) return name;
    return name + (attempt <= NumberedNames ? std::to_string(attempt) : RandomPart());
}

} // namespace

SaveBackup::SaveBackup(int file, const struct stat& old, const std::string& target,
                       const QString& shownPath)
    : size_(old.st_size) {
    std::string unfinished; // the fallback's working name, removed on every way out
    const auto refuse = [&](int error) {
        if (!unfinished.empty()) ::unlink(unfinished.c_str());
        if (OutOfRoom(error)) throw Exception(Msg::WriteFailed);
        throw Exception(Msg::BackupNotCreatable(shownPath));
    };
    // The backup gets its name only once it is whole, so that a backup that is there always
    // holds the complete old text; where the file system allows, it has no name at all before.
    folder_ = detail::DirectoryOf(target);
    const std::string& folder = folder_;
    fd_.Reset(detail::OpenUnnamedIn(folder));
    if (!fd_) {
        if (!detail::UnnamedFilesUnsupported(errno)) refuse(errno);
        for (int attempt = 1; attempt <= NameAttempts && !fd_; ++attempt) {
            std::string name = UnfinishedName(target, attempt);
            fd_.Reset(
                ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd_) {
                // Moved, not copied: a copy may fail for want of memory, leaving the file made.
                unfinished = std::move(name);
                detail::StepDone();
            } else if (errno != EEXIST) {
                refuse(errno);
            }
        }
        if (!fd_) refuse(EEXIST);
    }
    TakeOwnerAndMode(fd_.get(), old);
    // A copy that fails for another reason than room is a failed write all the same.
    if (!detail::CopyBytes(file, fd_.get(), size_) || !detail::SyncFile(fd_.get())) refuse(ENOSPC);
    // Never over a name that is taken: that may be the only copy an earlier save left.
    for (int attempt = 1; attempt <= NameAttempts && path_.empty(); ++attempt) {
        std::string name = BackupName(target, attempt);
        const bool named = unfinished.empty() ? detail::GiveName(fd_.get(), name)
                                              : ::link(unfinished.c_str(), name.c_str()) == 0;
        if (named)
            path_ = std::move(name);
        else if (errno != EEXIST)
            refuse(errno);
    }
    if (path_.empty()) refuse(EEXIST);
    if (!unfinished.empty()) {
        detail::StepDone();
        ::unlink(unfinished.c_str());
        detail::StepDone();
    }
    detail::SyncFolder(folder);
}

bool SaveBackup::PutBack(int fd) const {
    if (!detail::CopyBytes(fd_.get(), fd, size_) || ::ftruncate(fd, size_) != 0) return false;
    detail::StepDone();
    return detail::SyncFile(fd);
}

void SaveBackup::Remove() {
    if (::unlink(path_.c_str()) == 0) detail::StepDone();
    detail::SyncFolder(folder_);
}

int BackupOrder(const std::string& entry, const std::string& target) {
    const std::string stem = BackupStem(target);
    if (entry == stem) return 1;
    if (entry.size() <= stem.size() + 1 || entry.compare(0, stem.size(), stem) != 0 ||
        entry[stem.size()] != '.')
        return 0;
    const std::string_view part = std::string_view(entry).substr(stem.size() + 1);
    if (IsRandomPart(part)) return NumberedNames + 1;
    if (part.size() > 3 || part.front() == '0' ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int number = std::stoi(std::string(part));
    return number >= 2 ? number : 0;
}
