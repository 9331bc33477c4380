// The tool's conversion of a file is the window's save underneath: cut off after each of its
// steps, struck by a power loss after each of its system calls, or out of room on the disk, it
// leaves the file whole old or whole new, or the old text whole in a backup that the next run
// refuses to go past; and the outcome says which.

#include "BatchMessages.h"
#include "CutOffSaves.h"
#include "FileBytes.h"
#include "FileNames.h"
#include "FileOutcomes.h"
#include "InChild.h"
#include "Messages.h"
#include "PowerLossMoments.h"
#include "SaveStandIns.h"
#include "TestFolder.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A DOS text of about `size` bytes: the seven letters on every line, CR LF breaks, and bytes that
// differ from block to block, so that a mix of old and new blocks shows.
QByteArray DosText(int size) {
    std::string text;
    for (int line = 0; int(text.size()) < size; ++line)
        text += "Zeile " + std::to_string(line) + ": " + DosLetters + "\r\n";
    return Bytes(text);
}

QByteArray InWindows(const QByteArray& dos) {
    return Bytes(DosToWindows(dos.toStdString()));
}

int LettersIn(const QByteArray& dos) {
    int letters = 0;
    for (const char c : dos)
        letters += DosLetters.find(c) != std::string::npos;
    return letters;
}

// A disk that takes a rewrite a kilobyte at a time, so that a cut between two writes finds the
// file half old, half new.
ssize_t InSmallWrites(int fd, const void* bytes, size_t count, off_t offset) {
    return ::pwrite(fd, bytes, std::min<size_t>(count, 1024), offset);
}

ssize_t NoRoomForPieces(int, const iovec*, int, off_t) {
    errno = ENOSPC;
    return -1;
}

ssize_t NoRoomToOverwrite(int, const void*, size_t, off_t) {
    errno = ENOSPC;
    return -1;
}

} // namespace

class FileConversionSavesTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(0777); }
    void cleanup() { TidyTestFolder(); }

    // The conversion ends after each step of its save in turn; each end leaves what the save
    // promises (CutOffSaves.h). Then the tool is run again on what is there, as its user would
    // after the crash: a file still old is converted, a file already new needs nothing, and a
    // file with leftovers beside it (the backup of a rewrite, the named new file of a rename) is
    // refused with the window's message and not touched, so that nothing is ever damaged.
    void cutOffAfterEveryStep_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("colleague");
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("rename") << false << false << true;
        QTest::newRow("rename, no unnamed files") << false << false << false;
        QTest::newRow("in place, hard link") << true << false << true;
        QTest::newRow("in place, group member converts a colleague's file") << true << true << true;
    }
    void cutOffAfterEveryStep() {
        QFETCH(bool, inPlace);
        QFETCH(bool, colleague);
        QFETCH(bool, unnamedFiles);
        if (colleague && ::geteuid() != 0) QSKIP("a colleague's file needs root to set up");
        const QByteArray old = DosText(3000);
        const QByteArray fresh = InWindows(old);
        const QString converted = QStringLiteral("umgewandelt %1").arg(LettersIn(old));
        const QString folder = At("ordner");
        const QString path = folder + "/text.txt";
        const QStringList names = inPlace && !colleague ? QStringList{"anderer.txt", "text.txt"}
                                                        : QStringList{"text.txt"};
        const auto asSaver = [colleague] {
            return colleague ? cut_off::BecomeUnprivileged(true) : QString();
        };
        QStringList secondRuns;

        const auto afterEnd = [&](int step) {
            const QByteArray before = Content(path);
            const QStringList entries = Entries(folder);
            const QString second = ConvertedInChild(path, BatchMode::DosToWindows, asSaver);
            const QString where = QStringLiteral("step %1: %2").arg(step).arg(second);
            if (second.startsWith(QStringLiteral("Fehler: Das letzte Speichern von %1 wurde "
                                                 "unterbrochen; ")
                                      .arg(path))) {
                QVERIFY2(Content(path) == before, qPrintable(where));
                QVERIFY2(Entries(folder) == entries, qPrintable(where));
                secondRuns << QStringLiteral("refused");
            } else if (before == old) {
                QCOMPARE(second, converted);
                for (const QString& name : names)
                    QVERIFY2(Content(folder + u'/' + name) == fresh, qPrintable(where));
                secondRuns << QStringLiteral("converted");
            } else {
                QVERIFY2(before == fresh, qPrintable(where + ": neither old nor new, no backup"));
                QCOMPARE(second, QStringLiteral("unverändert"));
                QVERIFY2(Content(path) == fresh, qPrintable(where));
                secondRuns << QStringLiteral("needed nothing");
            }
        };
        const int steps = cut_off::CutAfterEveryStep(
            {folder, path, names, old, fresh, inPlace, colleague, unnamedFiles,
             [&] { cut_off::Arrange(folder, old, inPlace && !colleague, colleague); },
             [&] {
                 detail::WholeFileSeams().overwrite = InSmallWrites;
                 const QString outcome = Shown(ConvertOnce(path, BatchMode::DosToWindows));
                 return outcome == converted ? QString() : outcome;
             },
             afterEnd});
        if (QTest::currentTestFailed()) return;
        // The table reached both a state the next run refuses and one it converts.
        QVERIFY(secondRuns.contains("refused"));
        QVERIFY(secondRuns.contains("converted"));
        qInfo("%s: cut off after each of %d steps; second runs: %s", QTest::currentDataTag(),
              steps - 1, qPrintable(secondRuns.join(", ")));
    }

    // A power loss after any system call of the conversion's save leaves the text whole, as
    // PowerLossChecker.h spells out, for the tool's own way of saving.
    void powerLossKeepsTheText_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("rename") << false;
        QTest::newRow("in place, hard link") << true;
    }
    void powerLossKeepsTheText() {
        QFETCH(bool, inPlace);
        const QString folder = At("ordner");
        const QString scratch = At("absturz");
        const QString path = folder + "/text.txt";
        const QByteArray old = DosText(3000);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(scratch));
        PutFile(path, old);
        if (inPlace) QCOMPARE(::link(Native(path), Native(folder + "/anderer.txt")), 0);
        const ChildEnd end = InChild([&] {
            struct stat st {};
            ::stat(Native(path).constData(), &st);
            const powerloss::Scene scene{Native(folder).toStdString(),
                                         Native(scratch).toStdString(),
                                         "text.txt",
                                         old,
                                         InWindows(old),
                                         {st.st_mode, st.st_uid, st.st_gid}};
            powerloss::Recorder recorder(scene.folder);
            recorder.Listen();
            const QString outcome = Shown(ConvertOnce(path, BatchMode::DosToWindows));
            recorder.Finish();
            if (outcome != QStringLiteral("umgewandelt %1").arg(LettersIn(old)))
                return QStringLiteral("the conversion ended with \"%1\"").arg(outcome);
            return powerloss::EveryMomentKeepsTheText(recorder, scene, true);
        });
        QCOMPARE(end.exitCode, 0);
        QVERIFY2(end.report.startsWith("ok: "), qPrintable(end.report));
        qInfo("%s: %s", QTest::currentDataTag(), qPrintable(end.report));
    }

    // A disk that runs full while the new text goes in leaves the file exactly as it was,
    // nothing beside it, and the outcome a failure; where even putting the old text back fails,
    // the outcome says so and names the backup that holds it.
    void noRoomLeft_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("new file of a rename") << "pieces" << false;
        QTest::newRow("rewrite, at the first byte") << "overwrite" << true;
        QTest::newRow("rewrite, halfway") << "halfway" << true;
        QTest::newRow("rewrite, halfway, and putting back fails") << "no way back" << true;
    }
    void noRoomLeft() {
        QFETCH(QString, fault);
        QFETCH(bool, inPlace);
        const QString path = At("text.txt");
        const QByteArray old = DosText(3000);
        PutFile(path, old);
        if (inPlace) QCOMPARE(::link(Native(path), Native(At("anderer.txt"))), 0);
        const QStringList entries = Entries(dir_);

        const QString got = ConvertedInChild(path, BatchMode::DosToWindows, [&] {
            auto& seams = detail::WholeFileSeams();
            if (fault == "pieces") seams.writePieces = NoRoomForPieces;
            if (fault == "overwrite") seams.overwrite = NoRoomToOverwrite;
            if (fault == "halfway" || fault == "no way back") seams.overwrite = FullHalfway;
            if (fault == "no way back") seams.copyRange = cut_off::NoCopyIntoTheFile;
            return QString();
        });

        if (fault == "no way back") {
            const QString backup = At(".text.txt.zeichwandel-alt");
            QCOMPARE(got, QStringLiteral("teilweise: ") +
                              QString::fromStdString(Msg::OldTextKeptIn(path, backup)));
            QCOMPARE(Content(backup), old);
            return;
        }
        QCOMPARE(got, QStringLiteral("Fehler: ") + Msg::WriteFailed);
        QCOMPARE(Content(path), old);
        if (inPlace) QCOMPARE(Content(At("anderer.txt")), old);
        QCOMPARE(Entries(dir_), entries);
    }
};

QTEST_GUILESS_MAIN(FileConversionSavesTest)
#include "FileConversion_saves_test.moc"
