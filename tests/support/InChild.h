#pragma once

// Runs a test's body in a forked child, so that seams, limits and a lowered identity stay with
// the child, and returns what the body reported. A child that blocks (in an open() of a FIFO, a
// read of an endless device) is ended and reported instead of hanging the test.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ChildEnd {
    int exitCode = -1; // -1: ended by a signal
    QString report;
    bool blocked = false; // ended by the hang bound
};

// Only a hang takes this long, even on a busy machine.
inline constexpr int ChildHangBoundMs = 120000;

inline ChildEnd InChild(const std::function<QString()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {-1, QStringLiteral("pipe failed")};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {-1, QStringLiteral("fork failed")};
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        const QByteArray message = body().toUtf8();
        const bool sent = ::write(pipeFds[1], message.constData(), size_t(message.size())) ==
                          ssize_t(message.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipeFds[1]);
    // The pipe's end comes when the child ends: that is the event waited for.
    QByteArray message;
    bool ended = false;
    const QDeadlineTimer hang(ChildHangBoundMs);
    while (!ended) {
        pollfd watched{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(hang.remainingTime()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0)
            message.append(buffer, got);
        else
            ended = true;
    }
    ::close(pipeFds[0]);
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) return {-1, QStringLiteral("blocked"), true};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(message)};
}

// In a child run as root: the user given, in the given supplementary groups. "" when the child
// is that user now, else the call that failed and why.
inline QString BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    const auto failed = [](const char* call) {
        return QStringLiteral("cannot switch user: %1 failed: %2")
            .arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::setgroups(groups.size(), groups.data()) != 0) return failed("setgroups");
    if (::setgid(gid) != 0) return failed("setgid");
    if (::setuid(uid) != 0) return failed("setuid");
    return {};
}

inline constexpr uid_t Nobody = 65534;

// In a child run as root: the unprivileged "nobody", in the given supplementary groups.
inline QString BecomeNobody(const std::vector<gid_t>& groups = {}) {
    return BecomeUser(Nobody, Nobody, groups);
}
