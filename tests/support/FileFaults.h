#pragma once

// The faults of the main window's file commands: the conditions a fault needs while the command
// runs (file access as "nobody", a lower file size limit, a lock held by another program, a
// guard against a command that freezes), how each fault is brought about and what it leaves.

#include "FileBytes.h"
#include "Memo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace file_faults {

constexpr uid_t Nobody = 65534;

// Lets this thread's file access run as the unprivileged user "nobody", so that a file without
// read permission stays unreadable also when the tests run as root. Only the file-system
// identity of the calling thread changes (and root's file capabilities with it), so the rest of
// the test process is not affected and the old identity comes back at the end.
class FileAccessAsNobody {
public:
    FileAccessAsNobody() {
        if (::geteuid() != 0) return;
        ::setfsgid(Nobody);
        ::setfsuid(Nobody);
    }
    ~FileAccessAsNobody() {
        if (::geteuid() != 0) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    FileAccessAsNobody(const FileAccessAsNobody&) = delete;
    FileAccessAsNobody& operator=(const FileAccessAsNobody&) = delete;
};

// Lowers the file size limit of the process, with SIGXFSZ ignored so that a write beyond it
// fails instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Holds an exclusive lock on a file through a descriptor of its own, as another program writing
// the file would.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC)) {
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~ExclusiveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

// Ends the test program with a message when a command has not come back after a long while:
// a command that waits on a FIFO would otherwise freeze the test instead of failing it.
class HangGuard {
public:
    explicit HangGuard(const char* what) : what_(what), thread_([this] { Watch(); }) {}
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wake_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
            std::fprintf(stderr, "FAIL: the command froze: %s\n", what_);
            std::_Exit(1);
        }
    }

    const char* what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// ---- the faults of the file commands: how each is brought about, and what it leaves ----

inline const QByteArray OldContent = "alter Inhalt\r\n";

// What a fault's set-up puts in place for the command and what the checks afterwards need.
struct FaultScene {
    QString path; // the file the user chooses
    QString folder;
    TMemo* pane = nullptr;
    std::string paneText = "im Bereich\r\n";
    QStringList entriesBefore;
    QString skip; // why the fault cannot be brought about here
    bool asksOverwrite = false;
    std::function<void(QFileDialog*)> whileChoosing; // before the name is confirmed
    std::function<void()> onceChosen;                // right after it is confirmed
    std::unique_ptr<ExclusiveLock> lock;
    std::unique_ptr<FileAccessAsNobody> asNobody;
    std::unique_ptr<FileSizeLimit> limit;

    QByteArray Native() const { return QFile::encodeName(path); }
    // The conditions end once the command is back, before anything is checked.
    void EndConditions() {
        limit.reset();
        asNobody.reset();
        lock.reset();
    }
};

using Arrange = std::function<void(FaultScene&)>;
using Check = std::function<void(const FaultScene&)>;

// One row of the fault table: the command, the file chosen (relative to the test's folder),
// the message the error box must show ("@" stands for the file's full path), how the fault is
// brought about and what must hold of the folder and the file afterwards.
struct Fault {
    bool save = false;
    QString name;
    QString message;
    Arrange arrange;
    Check leaves;
};

inline void Nothing(FaultScene&) {}

inline void OldFile(FaultScene& scene) {
    PutFile(scene.path, OldContent);
}

inline void Fifo(FaultScene& scene) {
    QCOMPARE(::mkfifo(scene.Native().constData(), 0644), 0);
}

inline void LockedByAnother(FaultScene& scene) {
    OldFile(scene);
    scene.lock = std::make_unique<ExclusiveLock>(scene.path);
    QVERIFY(scene.lock->Locked());
}

inline void Unreadable(FaultScene& scene) {
    OldFile(scene);
    QCOMPARE(::chmod(scene.Native().constData(), 0), 0);
    scene.asNobody = std::make_unique<FileAccessAsNobody>();
    const int probe = ::open(scene.Native().constData(), O_RDONLY);
    if (probe >= 0) {
        ::close(probe);
        scene.skip = QStringLiteral("file permissions cannot be taken away here");
    }
}

// A sparse file, cheap however large it claims to be; with `lineEvery` an LF ends each stretch of
// that many bytes.
inline void SparseFile(const FaultScene& scene, off_t size, off_t lineEvery = 0) {
    const int fd = ::open(scene.Native().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, size), 0);
    if (lineEvery > 0)
        for (off_t end = lineEvery; end < size; end += lineEvery)
            QCOMPARE(::pwrite(fd, "\n", 1, end - 1), ssize_t(1));
    ::close(fd);
}

inline void OverCapacity(FaultScene& scene) {
    SparseFile(scene, off_t(scene.pane->MaxBytes()) + 1);
}

// Exactly the capacity in lines of 1 MiB ending in LF: it fits as it is, but not once every LF
// has become CR LF. It is read whole, so it meets a smaller capacity.
inline void OutgrowsCapacity(FaultScene& scene) {
    scene.pane->SetMaxBytes(std::size_t{64} << 20);
    SparseFile(scene, off_t(scene.pane->MaxBytes()), 1 << 20);
}

// The chosen file is replaced by a folder between the dialog and the writing.
inline void BecomesFolder(FaultScene& scene) {
    OldFile(scene);
    scene.whileChoosing = [path = scene.path](QFileDialog* dialog) {
        QObject::connect(dialog, &QFileDialog::fileSelected, [path] {
            QFile::remove(path);
            QDir().mkdir(path);
        });
    };
}

// The disk takes only part of a long text; only the command's own writing is limited, not the
// test's setting up.
inline void HitsSizeLimit(FaultScene& scene) {
    OldFile(scene);
    for (int i = 0; i < 2000; ++i)
        scene.paneText += "eine Zeile, die den Platz bis zur Grenze f\xFCllt\r\n";
    scene.asksOverwrite = true;
    scene.onceChosen = [&scene] { scene.limit = std::make_unique<FileSizeLimit>(4096); };
}

// No half-written or temporary files.
inline void AddsNoFile(const FaultScene& scene) {
    QCOMPARE(Entries(scene.folder), scene.entriesBefore);
}

inline void KeepsOldFile(const FaultScene& scene) {
    AddsNoFile(scene);
    QCOMPARE(::chmod(scene.Native().constData(), 0644), 0);
    QCOMPARE(Content(scene.path), OldContent);
}

inline void StaysFifo(const FaultScene& scene) {
    AddsNoFile(scene);
    struct stat st {};
    QCOMPARE(::stat(scene.Native().constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

inline void IsFolder(const FaultScene& scene) {
    QVERIFY(QFileInfo(scene.path).isDir());
}

} // namespace file_faults

Q_DECLARE_METATYPE(file_faults::Fault)
