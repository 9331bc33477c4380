#pragma once

// A power loss at the file seams, after SQLite's crash-test layer and the ALICE study: while a
// save runs, the recorder keeps what is durable apart from what is only written. A file's data
// and attributes become durable at its fsync; a new name, a rename, a link or an unlink becomes
// durable at the folder's fsync. After every system call of the save it notes the moment; a
// crash at that moment may leave any of the states PowerLossCrashStates.h spells out:
// - the names: the durable ones with any subset of the changes not yet synced applied, in their
//   order (so any of them undone, whatever came after it);
// - each file's bytes: for every 512-byte block of it, what it held at its last sync or after
//   any write since (the kernel may write a block back at any time, and a later write over it
//   may not have reached the disk), any mix of blocks, with any of those lengths (bytes past
//   an end read as 0);
// - each file's owner, group and mode: any of those it had since its last sync.
// All mixes of blocks are listed, which bounds the files a test saves to MaxBlocks blocks and
// the mixes of one file to MaxMixes.

#include "WholeFileSeams.h"

#include <QByteArray>

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace powerloss {

constexpr std::size_t Block = 512;
constexpr std::size_t MaxBlocks = 10;
constexpr std::size_t MaxMixes = 1 << 18;
// More changes of names between two folder syncs than a save makes.
constexpr std::size_t MaxPendingChanges = 12;

struct Attributes {
    mode_t mode = S_IFREG | 0600;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Attributes&) const = default;
};

struct FileState {
    QByteArray bytes;
    Attributes attributes;
    bool operator==(const FileState&) const = default;
};

using Names = std::map<std::string, ino_t>; // name in the save's folder -> inode
// One change of names by one system call: each name touched, with its inode after, or none.
using NameChange = std::map<std::string, std::optional<ino_t>>;

// What a crash at one moment may leave, before it is spelled out.
struct Moment {
    Names durableNames;
    std::vector<NameChange> pending; // since the last folder sync, in order
    // Each file as it was at its last sync, then after each change since, the last as it is.
    std::map<ino_t, std::vector<FileState>> versions;
    bool operator==(const Moment&) const = default;
};

class Recorder {
public:
    // Starts recording the folder, whose files as they are now count as durable.
    explicit Recorder(const std::string& folder) : folder_(folder) {
        struct stat st {};
        ::stat(folder.c_str(), &st);
        folderDev_ = st.st_dev;
        folderIno_ = st.st_ino;
        names_ = Scan();
        durableNames_ = names_;
        for (const auto& [name, ino] : names_)
            versions_[ino] = {ReadNamed(name)};
        active_ = this;
        Note();
    }
    ~Recorder() { active_ = nullptr; }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The seams a save reports through.
    void Listen() {
        detail::WholeFileSeams().stepDone = [] {
            ++active_->calls_;
            active_->Note();
        };
        detail::WholeFileSeams().sync = [](int fd) {
            const int result = ::fsync(fd);
            if (result == 0) active_->Synced(fd);
            return result;
        };
    }
    // The moment after the save returned.
    void Finish() { Note(); }

    // The moments that differ, from before the save to after it; the steps made in between.
    const std::vector<Moment>& moments() const { return moments_; }
    int calls() const { return calls_; }

private:
    Names Scan() const {
        Names names;
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
        if (!dir) return names;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                names[name] = st.st_ino;
        }
        return names;
    }

    static FileState ReadFd(int fd) {
        FileState state;
        struct stat st {};
        ::fstat(fd, &st);
        state.attributes = {st.st_mode, st.st_uid, st.st_gid};
        state.bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < state.bytes.size()) {
            const ssize_t n = ::pread(fd, state.bytes.data() + got,
                                      std::size_t(state.bytes.size() - got), off_t(got));
            if (n <= 0) break;
            got += n;
        }
        state.bytes.resize(got);
        return state;
    }

    FileState ReadNamed(const std::string& name) const {
        const int fd = ::open((folder_ + '/' + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return {QByteArray("<unreadable>"), {}};
        FileState state = ReadFd(fd);
        ::close(fd);
        return state;
    }

    // Takes in what the last system call changed: names, and the bytes of every named file.
    void Observe() {
        const Names now = Scan();
        if (now != names_) {
            NameChange change;
            for (const auto& [name, ino] : names_)
                if (!now.count(name)) change[name] = std::nullopt;
            for (const auto& [name, ino] : now)
                if (!names_.count(name) || names_.at(name) != ino) change[name] = ino;
            pending_.push_back(std::move(change));
            names_ = now;
        }
        for (const auto& [name, ino] : names_)
            Written(ino, ReadNamed(name));
    }

    void Written(ino_t ino, FileState state) {
        std::vector<FileState>& versions = versions_[ino];
        // A file that has not reached its fsync: none of its bytes are durable, its owner and
        // mode are those it was created with, as first seen.
        if (versions.empty()) versions.push_back({QByteArray(), state.attributes});
        if (!(versions.back() == state)) versions.push_back(std::move(state));
    }

    void Synced(int fd) {
        Observe();
        struct stat st {};
        if (::fstat(fd, &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != folderDev_ || st.st_ino != folderIno_) return;
            durableNames_ = names_;
            pending_.clear();
            return;
        }
        // The save may hold the file open for writing only.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const int reader = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
        if (reader < 0) return;
        versions_[st.st_ino] = {ReadFd(reader)};
        ::close(reader);
    }

    void Note() {
        Observe();
        Moment moment;
        moment.durableNames = durableNames_;
        moment.pending = pending_;
        // Only the files some crash state may name.
        std::set<ino_t> named;
        for (const auto& [name, ino] : durableNames_)
            named.insert(ino);
        for (const NameChange& change : pending_)
            for (const auto& [name, ino] : change)
                if (ino) named.insert(*ino);
        for (const ino_t ino : named)
            moment.versions[ino] = versions_.at(ino);
        if (moments_.empty() || !(moments_.back() == moment)) moments_.push_back(moment);
    }

    static inline Recorder* active_ = nullptr;
    std::string folder_;
    dev_t folderDev_ = 0;
    ino_t folderIno_ = 0;
    Names names_, durableNames_;
    std::vector<NameChange> pending_;
    std::map<ino_t, std::vector<FileState>> versions_;
    std::vector<Moment> moments_;
    int calls_ = 0;
};

} // namespace powerloss
