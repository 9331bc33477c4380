#include "SaveBackup.h"

#include "Exception.h"
#include "Messages.h"
#include "SaveSteps.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char* BackupSuffix = ".zeichwandel-alt";
// Names ".2" up to this are tried; more backups than that of one file only a hostile folder has.
constexpr int NumberedNames = 999;
// How much of the file's name the backup's name keeps: 255 bytes less the dot before it, the
// suffix and the longest ending (".999", or ".tmp999" while it is made).
constexpr std::size_t NameBytesKept = 255 - 1 - 16 - 7;
static_assert(std::char_traits<char>::length(".zeichwandel-alt") == 16);

// ".NAME.zeichwandel-alt", cut as needed: what every backup name of target begins with.
std::string BackupStem(const std::string& target) {
    return '.' + detail::NameOf(target).substr(0, NameBytesKept) + BackupSuffix;
}

std::string BackupName(const std::string& target, int number) {
    const std::string name = detail::DirectoryOf(target) + '/' + BackupStem(target);
    return number == 1 ? name : name + '.' + std::to_string(number);
}

// Which backup of the stem a folder entry is: 1 for the stem itself, N for "stem.N", 0 for
// another name.
int BackupNumber(const std::string& entry, const std::string& stem) {
    if (entry == stem) return 1;
    if (entry.size() <= stem.size() + 1 || entry.compare(0, stem.size(), stem) != 0 ||
        entry[stem.size()] != '.' || entry[stem.size() + 1] == '0')
        return 0;
    const std::string digits = entry.substr(stem.size() + 1);
    if (digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int number = std::stoi(digits);
    return number >= 2 ? number : 0;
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
// takes its own name only once it is whole: ".NAME.zeichwandel-alt.tmp", ".tmp2" ...
std::string UnfinishedName(const std::string& target, int number) {
    const std::string name = detail::DirectoryOf(target) + '/' + BackupStem(target) + ".tmp";
    return number == 1 ? name : name + std::to_string(number);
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
    const std::string folder = detail::DirectoryOf(target);
    fd_.Reset(detail::OpenUnnamedIn(folder));
    if (!fd_) {
        if (!detail::UnnamedFilesUnsupported(errno)) refuse(errno);
        for (int number = 1; number <= NumberedNames && !fd_; ++number) {
            const std::string name = UnfinishedName(target, number);
            fd_.Reset(
                ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd_) {
                unfinished = name;
                detail::StepDone();
            } else if (errno != EEXIST) {
                refuse(errno);
            }
        }
        if (!fd_) refuse(EEXIST);
    }
    TakeOwnerAndMode(fd_.get(), old);
    // A copy that fails for another reason than room is a failed write all the same.
    if (!detail::CopyBytes(file, fd_.get(), size_) || ::fsync(fd_.get()) != 0) refuse(ENOSPC);
    detail::StepDone();
    // Never over a name that is taken: that may be the only copy an earlier save left.
    for (int number = 1; number <= NumberedNames && path_.empty(); ++number) {
        const std::string name = BackupName(target, number);
        const bool named = unfinished.empty() ? detail::GiveName(fd_.get(), name)
                                              : ::link(unfinished.c_str(), name.c_str()) == 0;
        if (named)
            path_ = name;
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
    if (::fsync(fd) != 0) return false;
    detail::StepDone();
    return true;
}

void SaveBackup::Remove() {
    if (::unlink(path_.c_str()) == 0) detail::StepDone();
    detail::SyncFolder(detail::DirectoryOf(path_));
}

std::vector<std::string> SaveBackupsBeside(const std::string& target) {
    const std::string folder = detail::DirectoryOf(target);
    const std::string stem = BackupStem(target);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return {};
    std::vector<std::pair<int, std::string>> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const int number = BackupNumber(entry->d_name, stem);
        struct stat st;
        if (number > 0 &&
            ::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            found.emplace_back(number, folder + '/' + entry->d_name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> backups;
    for (auto& [number, path] : found)
        backups.push_back(std::move(path));
    return backups;
}
