#pragma once

// Runs a test's body in a forked child, so that seams, limits and a lowered identity stay with
// the child, and returns what the body reported.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ChildEnd {
    int exitCode = -1; // -1: ended by a signal
    QString report;
};

inline ChildEnd InChild(const std::function<QString()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {-1, QStringLiteral("pipe failed")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const QByteArray message = body().toUtf8();
        const bool sent = ::write(pipeFds[1], message.constData(), size_t(message.size())) ==
                          ssize_t(message.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipeFds[1]);
    QByteArray message;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(message)};
}

// In a child run as root: the unprivileged "nobody", in the given supplementary groups.
inline QString BecomeNobody(const std::vector<gid_t>& groups = {}) {
    constexpr uid_t Nobody = 65534;
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(Nobody) != 0 ||
        ::setuid(Nobody) != 0)
        return QStringLiteral("cannot become nobody: errno %1").arg(errno);
    return {};
}
