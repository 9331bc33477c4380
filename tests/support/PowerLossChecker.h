#pragma once

// Lays out every crash state of a moment and asks the program's own load what it finds there:
// what it names as old or new text must hold that text whole, and the file must hold what the
// way the save ended allows.

#include "PowerLossCrashStates.h"
#include "WholeFile.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace powerloss {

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
