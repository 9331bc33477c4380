#pragma once

// The journal of a save that rewrites a file in place: a complete copy of the old content beside
// the file, made before the first old byte is overwritten and removed once the new content is on
// disk. At every moment the whole old text can be had, from the file or from the backup.
//
// The backup of NAME is ".NAME.zeichwandel-alt" in the same folder, or ".NAME.zeichwandel-alt.2",
// ".3" ... ".999" when that name is taken: a backup left by an earlier, interrupted save is never
// overwritten. Should all of them be taken, planted by someone, the backup gets a random name
// ".NAME.zeichwandel-alt.<16 hexadecimal digits>" that no one can guess. A name too long to take
// the additions is cut, so the backup's name stays within 255 bytes.

#include "FileDescriptor.h"

#include <QString>

#include <string>
#include <sys/stat.h>

class SaveBackup {
public:
    // Copies the old content (the file open for reading as `file`, as `old` describes it) to a
    // new backup beside `target` and makes it durable. The backup gets the file's group and at
    // most its permission bits, so that whoever may read the file may read the backup, and
    // nobody else. Throws "Stream-Write-Fehler" when there is no room for it (disk full, size
    // limit), "Datei <shownPath> kann nicht sicher überschrieben werden ..." when the folder
    // refuses a new file; nothing is left behind then.
    SaveBackup(int file, const struct stat& old, const std::string& target,
               const QString& shownPath);
    // A backup still there stays: it may be the only whole copy of the old text.
    ~SaveBackup() = default;
    SaveBackup(const SaveBackup&) = delete;
    SaveBackup& operator=(const SaveBackup&) = delete;

    // Writes the old content back into the file open for writing as fd, with its old length, and
    // syncs it; false when that fails too.
    bool PutBack(int fd) const;
    // Removes the backup, once the file holds a whole text again.
    void Remove();

    const std::string& path() const { return path_; }

private:
    UniqueFd fd_;
    off_t size_ = 0;
    std::string path_;
    // Where it lies, kept so that removing it once the file is new needs no memory.
    std::string folder_;
};

// Where a folder entry stands among the backups of target, in the order they are made: 1 for
// ".NAME.zeichwandel-alt", N for its ".N", after those the random names; 0 for another name.
int BackupOrder(const std::string& entry, const std::string& target);
