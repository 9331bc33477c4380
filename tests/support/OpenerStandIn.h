#pragma once

// A stand-in for the desktop's opener: an xdg-open put first on PATH for as long as the object
// lives. It notes each call (the number of its arguments, then each argument on a line of its
// own) and ends with the exit code it was made with, as the real xdg-open ends with 3 or 4 when
// no program could open the link. Calls are noted by the stand-in process, a moment after the
// program started it: wait for them with QTRY_COMPARE, and give a call that must not happen time
// with Settled().

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class TOpenerStandIn {
public:
    explicit TOpenerStandIn(int exitCode = 0) : oldPath_(qgetenv("PATH")) {
        QFile script(dir_.filePath("xdg-open"));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' "
                                    "\"$a\"; done; } >>'%1'\n"
                                    "exit %2\n")
                         .arg(CallsPath())
                         .arg(exitCode)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        script.close();
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + oldPath_);
    }
    ~TOpenerStandIn() { qputenv("PATH", oldPath_); }
    TOpenerStandIn(const TOpenerStandIn&) = delete;
    TOpenerStandIn& operator=(const TOpenerStandIn&) = delete;

    // The link of each call so far; a call with other than one argument shows as
    // "<n arguments: ...>".
    QStringList Links() const {
        QFile file(CallsPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        lines.removeLast(); // after the final line break, or a line not yet written whole
        QStringList links;
        while (!lines.isEmpty()) {
            const int count = lines.first().toInt();
            // The stand-in writes a call line by line: one it is still writing is not counted yet.
            if (lines.size() - 1 < count) break;
            lines.removeFirst();
            const QStringList arguments = lines.mid(0, count);
            lines = lines.mid(count);
            links
                << (count == 1
                        ? arguments.first()
                        : QStringLiteral("<%1 arguments: %2>").arg(count).arg(arguments.join(' ')));
        }
        return links;
    }

    // Time for a call that was started, wrongly, to show up.
    static void Settled() { QTest::qWait(300); }

private:
    QString CallsPath() const { return dir_.filePath("calls"); }

    QTemporaryDir dir_;
    QByteArray oldPath_;
};
