#pragma once

// A power loss at the file seams, after SQLite's crash-test layer and the ALICE study: while a
// save runs, the recorder keeps what is durable apart from what is only written. A file's data
// and attributes become durable at its fsync; a new name, a rename, a link or an unlink becomes
// durable at the folder's fsync. After every system call of the save it notes the moment; a
// crash at that moment may leave any of the states CrashStates lists:
// - the names: the durable ones with any subset of the changes not yet synced applied, in their
//   order (so any of them undone, whatever came after it);
// - each file's bytes: for every 512-byte block of it, what it held at its last sync or after
//   any write since (the kernel may write a block back at any time, and a later write over it
//   may not have reached the disk), any mix of blocks, with any of those lengths (bytes past
//   an end read as 0);
// - each file's owner, group and mode: any of those it had since its last sync.
// All mixes of blocks are listed, which bounds the files a test saves to MaxBlocks blocks and
// the mixes of one file to MaxMixes.

#include "WholeFile.h"
#include "WholeFileSeams.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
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

// Every set of names a crash at the moment may leave. Empty when there are more changes pending
// than the bound.
inline std::vector<Names> NameStates(const Moment& moment) {
    std::vector<Names> states;
    const std::size_t count = moment.pending.size();
    if (count > MaxPendingChanges) return states;
    for (std::uint32_t kept = 0; kept < (1u << count); ++kept) {
        Names names = moment.durableNames;
        for (std::size_t i = 0; i < count; ++i) {
            if (!(kept & (1u << i))) continue;
            for (const auto& [name, ino] : moment.pending[i]) {
                if (ino)
                    names[name] = *ino;
                else
                    names.erase(name);
            }
        }
        if (std::find(states.begin(), states.end(), names) == states.end())
            states.push_back(std::move(names));
    }
    return states;
}

// What a file may hold after a crash, given as the kinds of contents it may show.
struct Kinds {
    bool old = false, fresh = false, other = false;
    std::size_t listed = 0; // the contents spelled out
    bool OnlyOld() const { return old && !fresh && !other; }
    bool OnlyNew() const { return fresh && !old && !other; }
};

// Spells out every content a crash may leave in a file with these versions (see above) and sorts
// them into the old text, the new one, or neither. None when the file has more blocks or mixes
// than the bounds.
inline std::optional<Kinds> ContentKinds(const std::vector<FileState>& versions,
                                         const std::optional<QByteArray>& old,
                                         const QByteArray& fresh) {
    qsizetype longest = 0;
    std::vector<qsizetype> lengths;
    for (const FileState& version : versions) {
        longest = std::max(longest, version.bytes.size());
        if (std::find(lengths.begin(), lengths.end(), version.bytes.size()) == lengths.end())
            lengths.push_back(version.bytes.size());
    }
    const std::size_t blocks = (std::size_t(longest) + Block - 1) / Block;
    if (blocks > MaxBlocks) return std::nullopt;
    // What each block may hold: its distinct values over the versions.
    std::vector<std::vector<QByteArray>> choices(blocks);
    std::size_t mixes = 1;
    for (std::size_t b = 0; b < blocks; ++b) {
        const qsizetype from = qsizetype(b * Block);
        const qsizetype size = std::min<qsizetype>(qsizetype(Block), longest - from);
        for (const FileState& version : versions) {
            QByteArray value = version.bytes.mid(from, size);
            value.resize(size, '\0');
            if (std::find(choices[b].begin(), choices[b].end(), value) == choices[b].end())
                choices[b].push_back(std::move(value));
        }
        mixes *= choices[b].size();
        if (mixes > MaxMixes) return std::nullopt;
    }
    Kinds kinds;
    std::vector<std::size_t> pick(blocks, 0);
    QByteArray mix(longest, '\0');
    for (std::size_t n = 0; n < mixes; ++n) {
        for (std::size_t b = 0, rest = n; b < blocks; ++b) {
            pick[b] = rest % choices[b].size();
            rest /= choices[b].size();
            const QByteArray& value = choices[b][pick[b]];
            mix.replace(qsizetype(b * Block), value.size(), value);
        }
        for (const qsizetype length : lengths) {
            ++kinds.listed;
            const QByteArrayView content(mix.constData(), length);
            if (old && content == QByteArrayView(*old))
                kinds.old = true;
            else if (content == QByteArrayView(fresh))
                kinds.fresh = true;
            else
                kinds.other = true;
        }
        if (kinds.old && kinds.fresh && kinds.other) break;
    }
    return kinds;
}

// How a save ended, and so what every crash state must show.
enum class Phase {
    During,       // the save is running
    AfterSuccess, // it returned: the new text is durable, nothing is left beside it
    AfterFailure, // it threw: the old text is durable, nothing is left beside it
};

// The scene a save works on.
struct Scene {
    std::string folder;            // the save's folder
    std::string scratch;           // an empty folder where crash states are laid out for the loader
    std::string target;            // the file's name in folder
    std::optional<QByteArray> old; // none for a new file
    QByteArray fresh;
    Attributes attributes; // what the file is, before and after
};

class Checker {
public:
    explicit Checker(const Scene& scene) : scene_(scene) {}

    // Every crash state of the moment; "" when all of them keep the text, else what went wrong.
    QString Check(const Moment& moment, Phase phase) {
        const std::vector<Names> states = NameStates(moment);
        if (states.empty()) return QStringLiteral("more name changes pending than the bound");
        for (const Names& names : states) {
            ++nameStates_;
            // The owners and modes a crash may leave, for the files that had more than one.
            std::vector<ino_t> inodes;
            for (const auto& [name, ino] : names)
                if (std::find(inodes.begin(), inodes.end(), ino) == inodes.end())
                    inodes.push_back(ino);
            std::vector<std::vector<Attributes>> choices;
            std::size_t mixes = 1;
            for (const ino_t ino : inodes) {
                std::vector<Attributes> seen;
                for (const FileState& version : moment.versions.at(ino))
                    if (std::find(seen.begin(), seen.end(), version.attributes) == seen.end())
                        seen.push_back(version.attributes);
                mixes *= seen.size();
                choices.push_back(std::move(seen));
            }
            if (mixes > MaxMixes) return QStringLiteral("more owners and modes than the bound");
            for (std::size_t n = 0; n < mixes; ++n) {
                std::map<ino_t, Attributes> attributes;
                for (std::size_t i = 0, rest = n; i < inodes.size(); ++i) {
                    attributes[inodes[i]] = choices[i][rest % choices[i].size()];
                    rest /= choices[i].size();
                }
                const QString why = CheckState(moment, names, attributes, phase);
                if (!why.isEmpty()) return why + QStringLiteral(" (names: %1)").arg(Show(names));
            }
        }
        return {};
    }

    int nameStates() const { return nameStates_; }
    // The contents of files spelled out, each distinct file once.
    std::size_t contentStates() const { return contentStates_; }

private:
    QString Show(const Names& names) const {
        QStringList shown;
        for (const auto& [name, ino] : names)
            shown << QStringLiteral("%1=#%2").arg(QString::fromStdString(name)).arg(ino);
        return shown.join(QStringLiteral(", "));
    }

    std::optional<Kinds> KindsOf(const Moment& moment, ino_t ino) {
        std::vector<QByteArray> key;
        for (const FileState& version : moment.versions.at(ino))
            key.push_back(version.bytes);
        if (const auto known = kinds_.find(key); known != kinds_.end()) return known->second;
        const std::optional<Kinds> kinds =
            ContentKinds(moment.versions.at(ino), scene_.old, scene_.fresh);
        if (kinds) contentStates_ += kinds->listed;
        kinds_[key] = kinds;
        return kinds;
    }

    // Lays the names out in the scratch folder, as the crash left them (owners only as root),
    // and asks the program's own load what it reports there.
    std::optional<SaveLeftovers> Reported(const Names& names,
                                          const std::map<ino_t, Attributes>& attributes) {
        const QString scratch = QFile::decodeName(QByteArray::fromStdString(scene_.scratch));
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(scene_.scratch.c_str()),
                                                      ::closedir);
        if (!dir) return std::nullopt;
        std::vector<std::string> old;
        while (const dirent* entry = ::readdir(dir.get()))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                old.push_back(entry->d_name);
        for (const std::string& name : old)
            if (::unlinkat(::dirfd(dir.get()), name.c_str(), 0) != 0) return std::nullopt;
        std::map<ino_t, std::string> laidOut;
        for (const auto& [name, ino] : names) {
            const std::string path = scene_.scratch + '/' + name;
            if (laidOut.count(ino)) {
                if (::link(laidOut.at(ino).c_str(), path.c_str()) != 0) return std::nullopt;
                continue;
            }
            const Attributes& a = attributes.at(ino);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return std::nullopt;
            const bool made = (::geteuid() != 0 || ::fchown(fd, a.uid, a.gid) == 0) &&
                              ::fchmod(fd, a.mode & 07777) == 0;
            ::close(fd);
            if (!made) return std::nullopt;
            laidOut[ino] = path;
        }
        return InterruptedSaveLeftovers(
            scratch + u'/' + QFile::decodeName(QByteArray::fromStdString(scene_.target)));
    }

    QString CheckState(const Moment& moment, const Names& names,
                       const std::map<ino_t, Attributes>& attributes, Phase phase) {
        const std::optional<SaveLeftovers> reported = Reported(names, attributes);
        if (!reported) return QStringLiteral("cannot lay out a crash state");
        const auto inodeOf = [&](const QString& path) -> std::optional<ino_t> {
            const std::string name = QFile::encodeName(path).toStdString();
            const auto found = names.find(name.substr(name.rfind('/') + 1));
            if (found == names.end()) return std::nullopt;
            return found->second;
        };
        // What the load names as the old or the new text must be that, whole.
        for (const QString& backup : reported->oldTexts) {
            const auto ino = inodeOf(backup);
            const auto kinds = ino ? KindsOf(moment, *ino) : std::nullopt;
            if (!kinds) return QStringLiteral("cannot tell what backup %1 holds").arg(backup);
            if (!kinds->OnlyOld())
                return QStringLiteral("the load names %1 as the old text, which it may not hold")
                    .arg(backup);
        }
        for (const QString& leftover : reported->newTexts) {
            const auto ino = inodeOf(leftover);
            const auto kinds = ino ? KindsOf(moment, *ino) : std::nullopt;
            if (!kinds) return QStringLiteral("cannot tell what %1 holds").arg(leftover);
            if (!kinds->OnlyNew())
                return QStringLiteral("the load names %1 as the new text, which it may not hold")
                    .arg(leftover);
        }
        // Our own file may show as foreign only while it has two names for one system call
        // (a backup or new file given its name where the file system has no unnamed files):
        // never taken for a copy, and the file is still the old one then.
        if (!reported->foreign.isEmpty() && phase != Phase::During)
            return QStringLiteral("the load calls our own files foreign: %1")
                .arg(reported->foreign.join(QStringLiteral(", ")));

        const auto target = names.find(scene_.target);
        if (target == names.end()) {
            if (!scene_.old && phase == Phase::During) return {};
            return QStringLiteral("the file is gone");
        }
        const auto kinds = KindsOf(moment, target->second);
        if (!kinds) return QStringLiteral("the file has more blocks than the bound");
        const Attributes& a = attributes.at(target->second);
        if (kinds->fresh && (a.uid != scene_.attributes.uid || a.gid != scene_.attributes.gid ||
                             (a.mode & 07777) != (scene_.attributes.mode & 07777)))
            return QStringLiteral("the new text may stand in a file with owner %1, group %2, "
                                  "mode %3")
                .arg(a.uid)
                .arg(a.gid)
                .arg(a.mode & 07777, 4, 8, QChar(u'0'));
        const bool leftOver = !reported->oldTexts.isEmpty() || !reported->newTexts.isEmpty();
        switch (phase) {
        case Phase::During:
            if (!scene_.old) return {};
            if (kinds->other && reported->oldTexts.isEmpty())
                return QStringLiteral("the file may hold neither text, and no backup is named");
            return {};
        case Phase::AfterSuccess:
            if (!kinds->OnlyNew()) return QStringLiteral("the saved text may not be in the file");
            if (leftOver) return QStringLiteral("a save that succeeded may be reported as cut off");
            return {};
        case Phase::AfterFailure:
            if (!kinds->OnlyOld())
                return QStringLiteral("the failed save may have changed the file");
            if (leftOver)
                return QStringLiteral("a failed save may leave something beside the file");
            return {};
        }
        return {};
    }

    Scene scene_;
    std::map<std::vector<QByteArray>, std::optional<Kinds>> kinds_;
    int nameStates_ = 0;
    std::size_t contentStates_ = 0;
};

} // namespace powerloss
