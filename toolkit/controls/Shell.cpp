#include "Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <utility>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// A descriptor that becomes readable when the process ends, or -1. Called through syscall():
// glibc 2.36 declares pidfd_open without C linkage for C++.
int PidFdOpen(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Inside Flatpak or Snap only the desktop portal can reach the programs of the desktop; Qt talks
// to it.
bool InsideSandbox() {
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
}

// Follows one started opener until it ends, without blocking the event loop, and calls `failed`
// when it ended with an error. Lives as a child of the application object.
class OpenerWatch : public QObject {
public:
    OpenerWatch(pid_t pid, OpenFailed failed)
        : QObject(QCoreApplication::instance()), pid_(pid), failed_(std::move(failed)),
          pidfd_(PidFdOpen(pid)) {
        if (pidfd_ >= 0) {
            auto* notifier = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, &OpenerWatch::Look);
        } else {
            // A kernel without pidfd_open (before 5.3, or a sandbox that forbids it): look now and
            // then, often enough that a failure is reported while the user still waits for it.
            constexpr int LookIntervalMs = 200;
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, &OpenerWatch::Look);
            timer->start(LookIntervalMs);
        }
    }
    ~OpenerWatch() override {
        if (pidfd_ >= 0) close(pidfd_);
    }
    OpenerWatch(const OpenerWatch&) = delete;
    OpenerWatch& operator=(const OpenerWatch&) = delete;

private:
    void Look() {
        if (done_) return;
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == 0) return; // still running
        done_ = true;
        deleteLater();
        // waitpid fails only when the process was reaped elsewhere; its outcome is then unknown.
        const bool opened = ended != pid_ || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The handler may show a modal box, which runs the event loop; this watch is done first.
        if (!opened && failed_) std::exchange(failed_, {})();
    }

    pid_t pid_;
    OpenFailed failed_;
    int pidfd_;
    bool done_ = false;
};

// The file actions of one posix_spawn call.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts xdg-open with the link as its only argument; no shell is involved.
int StartOpener(const QString& opener, const QUrl& url, OpenFailed failed) {
    const QByteArray program = QFile::encodeName(opener);
    const QByteArray link = url.toEncoded();
    char* arguments[] = {const_cast<char*>(program.constData()),
                         const_cast<char*>(link.constData()), nullptr};
    SpawnActions actions;
    // The program the opener starts may run long after this one; it inherits none of our files.
    posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), actions.Get(), nullptr, arguments, environ) != 0)
        return SE_ERR_ACCESSDENIED;
    // Without an application there is no event loop to hear the outcome.
    if (QCoreApplication::instance() != nullptr) new OpenerWatch(pid, std::move(failed));
    return SE_OPENED;
}

} // namespace

int ShellExecuteA(QWidget* /*owner*/, const char* verb, const char* file, const char* parameters,
                  const char* /*directory*/, int /*showCommand*/, OpenFailed failed) {
    if (verb == nullptr || std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
    if (!IsEmpty(parameters)) return SE_ERR_NOASSOC;
    if (IsEmpty(file)) return SE_ERR_FNF;

    // Tolerant parsing keeps a well-formed link exactly as written and percent-encodes stray
    // characters such as spaces, so what reaches the opener is always one encoded URL.
    const QUrl url(QString::fromUtf8(file), QUrl::TolerantMode);
    // Without a scheme Qt would take the text for a local file name; that is not a link.
    if (!url.isValid() || url.isRelative()) return SE_ERR_FNF;

    // Qt starts xdg-open detached and counts that as success, whatever xdg-open finds; started
    // here, its exit code tells whether a program took the link.
    const QString opener =
        InsideSandbox() ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) return StartOpener(opener, url, std::move(failed));
    return QDesktopServices::openUrl(url) ? SE_OPENED : SE_ERR_ACCESSDENIED;
}
