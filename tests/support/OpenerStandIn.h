#pragma once

// A stand-in for the desktop's opener: for as long as the object lives, PATH starts with a
// folder of its own that holds the shared stand-in script as xdg-open (or, for the cases where
// the desktop cannot open anything, no xdg-open at all or one that cannot be started). The
// script notes each call (the number of its arguments, then each argument on a line of its own)
// and ends with the exit code the object was made with, as the real xdg-open ends with 3 or 4
// when no program could open the link. Calls are noted by the stand-in process, a moment after
// the program started it: wait for them with QTRY_COMPARE, and before checking that a call (or
// a report of its outcome) did not happen, wait with Settled() until every opener started has
// ended and the program has heard so.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class OpenerStandIn {
public:
    enum Kind {
        Recording,   // the stand-in script
        Missing,     // no xdg-open anywhere on PATH
        Unstartable, // an xdg-open whose interpreter does not exist
    };

    explicit OpenerStandIn(int exitCode = 0) : OpenerStandIn(Recording, exitCode) {}
    explicit OpenerStandIn(Kind kind, int exitCode = 0) : oldPath_(qgetenv("PATH")) {
        QVERIFY(dir_.isValid());
        const QString opener = dir_.filePath("xdg-open");
        if (kind == Recording) {
            QVERIFY(
                QFile::copy(QStringLiteral(ZW_TEST_SUPPORT_DIR "/xdg-open-stand-in.sh"), opener));
            if (exitCode != 0) {
                QFile code(dir_.filePath("exit-code"));
                QVERIFY(code.open(QIODevice::WriteOnly));
                code.write(QByteArray::number(exitCode) + '\n');
            }
        } else if (kind == Unstartable) {
            QFile script(opener);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/nonexistent/sh\n");
        }
        if (kind != Missing)
            QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray folder = QFile::encodeName(dir_.path());
        qputenv("PATH", kind == Missing ? folder : folder + ':' + oldPath_);
        watchesBefore_ = Watches();
    }
    ~OpenerStandIn() { qputenv("PATH", oldPath_); }
    OpenerStandIn(const OpenerStandIn&) = delete;
    OpenerStandIn& operator=(const OpenerStandIn&) = delete;

    // The link of each call so far; a call with other than one argument shows as
    // "<n arguments: ...>".
    QStringList Links() const {
        QFile file(dir_.filePath("calls"));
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

    // Waits until no opener started from here still runs, so that each has noted its call, and
    // until the program has stopped watching them, so that every outcome has been reported. The
    // program starts an opener before the call returns, so none can come after this.
    void Settled() const {
        QTRY_VERIFY_WITH_TIMEOUT(!OpenerRunning() && Watches() <= watchesBefore_, 120000);
    }

private:
    // Whether a process runs the stand-in of this folder.
    bool OpenerRunning() const {
        const QByteArray opener = QFile::encodeName(dir_.filePath("xdg-open"));
        for (const QString& process : QDir("/proc").entryList(QDir::Dirs)) {
            if (process.isEmpty() || !process.front().isDigit()) continue;
            QFile cmdline("/proc/" + process + "/cmdline");
            if (!cmdline.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& argument : cmdline.readAll().split('\0'))
                if (argument == opener) return true;
        }
        return false;
    }

    // The program watches each opener it started with a plain object under the application
    // object, which goes once the opener's end has been heard.
    static int Watches() {
        int watches = 0;
        if (const QCoreApplication* application = QCoreApplication::instance())
            for (const QObject* child : application->children())
                if (child->metaObject() == &QObject::staticMetaObject) ++watches;
        return watches;
    }

    int watchesBefore_ = 0;
    QTemporaryDir dir_;
    QByteArray oldPath_;
};
