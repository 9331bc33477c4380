// What a save leaves when it is cut off: a child process saves and ends itself after each step
// of the save in turn, as a crash or kill -9 would end it, and the file, its backup and the
// folder are looked at afterwards. Also the saves in place that fail halfway, and the backups
// that interrupted saves leave for the next load to report.

#include "CutOffSaves.h"
#include "FileBytes.h"
#include "InChild.h"
#include "Outcome.h"
#include "SaveStandIns.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using cut_off::BackupsSeenBySaver;
using cut_off::BecomeUnprivileged;
using cut_off::StatOf;

std::vector<std::string_view> InPieces(const std::string& text, int count) {
    std::vector<std::string_view> pieces;
    const std::size_t size = text.size() / std::size_t(count);
    for (int i = 0; i < count; ++i) {
        const std::size_t from = std::size_t(i) * size;
        pieces.push_back(
            std::string_view(text).substr(from, i + 1 == count ? std::string::npos : size));
    }
    return pieces;
}

} // namespace

class SaveJournalTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(0777); }
    void cleanup() { TidyTestFolder(); }

    // After every step of the save the child ends, one step further each time, until a child
    // saves to the end. At each end the file holds the whole old or the whole new text, or the
    // save was in the middle of overwriting it and a backup with the whole old text lies beside
    // it, which the next load finds. Where the file system has unnamed files, no temporary file
    // is left, but for the one step between naming the complete new file and renaming it; on one
    // without them a half-made backup never passes for a whole one.
    void everyStepCutOff_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("colleague");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<bool>("unnamedFiles");
        const QString name = QStringLiteral("text.txt");
        QTest::newRow("rename") << false << false << name << 3000 << 3000 << true;
        QTest::newRow("in place, same length") << true << false << name << 3000 << 3000 << true;
        QTest::newRow("in place, grows") << true << false << name << 3000 << 6000 << true;
        QTest::newRow("in place, shrinks") << true << false << name << 3000 << 1500 << true;
        QTest::newRow("in place, longest name")
            << true << false << QString(255, u'n') << 3000 << 3000 << true;
        QTest::newRow("in place, group member saves a colleague's file")
            << true << true << name << 3000 << 4500 << true;
        QTest::newRow("rename, no unnamed files")
            << false << false << name << 3000 << 3000 << false;
        QTest::newRow("in place, no unnamed files")
            << true << false << name << 3000 << 6000 << false;
    }
    void everyStepCutOff() {
        QFETCH(bool, inPlace);
        QFETCH(bool, colleague);
        QFETCH(QString, name);
        QFETCH(int, oldSize);
        QFETCH(int, newSize);
        QFETCH(bool, unnamedFiles);
        if (colleague && ::geteuid() != 0) QSKIP("a colleague's file needs root to set up");
        const QByteArray old(oldSize, 'a');
        const std::string text(std::size_t(newSize), 'n');
        const QByteArray newText = Bytes(text);
        const auto pieces = InPieces(text, 3);
        const QString folder = At("ordner");
        const QString path = folder + u'/' + name;
        const QStringList names = inPlace ? QStringList{"anderer.txt", name} : QStringList{name};

        const int steps = cut_off::CutAfterEveryStep(
            {folder,
             path,
             names,
             old,
             newText,
             inPlace,
             colleague,
             unnamedFiles,
             [&] {
                 cut_off::Arrange(folder, old, inPlace, colleague);
                 if (name != "text.txt")
                     QCOMPARE(::rename(Native(folder + "/text.txt"), Native(path)), 0);
             },
             [&] { return Outcome([&] { WriteFileBytes(path, pieces); }); },
             {}});
        if (QTest::currentTestFailed()) return;
        qInfo("%s: cut off after each of %d steps", QTest::currentDataTag(), steps - 1);
    }

    // A save in place that cannot be finished leaves the file byte for byte as it was, with no
    // backup beside it; where no backup can be made the file is not touched at all. Only when
    // even putting the old content back fails does the backup stay, and the message names it.
    void failedRewriteLeavesTheOldFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("newSize");
        QTest::newRow("old file already above the size limit") << "limit" << 8192 << 100;
        QTest::newRow("text above the size limit") << "limit" << 100 << 8192;
        QTest::newRow("disk full halfway through the overwrite") << "cow" << 3000 << 3000;
        QTest::newRow("disk full halfway, text grows") << "cow" << 3000 << 9000;
        QTest::newRow("folder refuses new files") << "folder" << 3000 << 3000;
        QTest::newRow("file not readable") << "unreadable" << 3000 << 3000;
        QTest::newRow("putting back fails too") << "no way back" << 3000 << 3000;
    }
    void failedRewriteLeavesTheOldFile() {
        QFETCH(QString, failure);
        QFETCH(int, oldSize);
        QFETCH(int, newSize);
        QByteArray old;
        for (int i = 0; i < oldSize; ++i)
            old += char(i % 251);
        const std::string text(std::size_t(newSize), 'n');
        const QString path = At("text.txt");
        // Writable but not readable, for its owner and for everyone else alike, so that the
        // case holds both for an ordinary user and for root, who saves as nobody.
        PutFile(path, old, failure == "unreadable" ? 0222 : 0666);
        QCOMPARE(::link(Native(path), Native(At("anderer.txt"))), 0);
        // A backup an earlier, interrupted save left: never touched, the new one takes ".2".
        const QString earlier = At(".text.txt.zeichwandel-alt");
        if (failure == "no way back") PutFile(earlier, "fremd");
        if (failure == "folder") QCOMPARE(::chmod(Native(dir_), 0555), 0);
        const QStringList before = Entries(dir_);

        const ChildEnd end = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            if (failure == "limit") {
                const rlimit limit{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (failure == "cow" || failure == "no way back")
                detail::WholeFileSeams().overwrite = FullHalfway;
            if (failure == "no way back")
                detail::WholeFileSeams().copyRange = cut_off::NoCopyIntoTheFile;
            if (const QString why = BecomeUnprivileged(false); !why.isEmpty()) return why;
            return Outcome([&] { WriteFileBytes(path, text); });
        });
        QCOMPARE(end.exitCode, 0);
        // The owner reads the file again to compare it; the mode is not what is looked at.
        if (failure == "unreadable") QCOMPARE(::chmod(Native(path), 0666), 0);

        if (failure == "no way back") {
            const QString kept = At(".text.txt.zeichwandel-alt.2");
            QCOMPARE(end.report,
                     QStringLiteral("Stream-Write-Fehler: Datei %1 ist nur teilweise geschrieben, "
                                    "ihr voriger Inhalt liegt in %2")
                         .arg(path, kept));
            QCOMPARE(Content(kept), old);
            QCOMPARE(Content(earlier), QByteArray("fremd"));
            QCOMPARE(BackupsSeenBySaver(path, ::geteuid() == 0, false),
                     (QStringList{earlier, kept}));
            return;
        }
        const bool noBackup = failure == "folder" || failure == "unreadable";
        QCOMPARE(end.report,
                 noBackup ? QStringLiteral("Datei %1 kann nicht sicher überschrieben werden: neben "
                                           "ihr kann keine Sicherungskopie angelegt werden")
                                .arg(path)
                          : WriteFailed);
        QCOMPARE(Content(path), old);
        QCOMPARE(StatOf(path).st_size, off_t(oldSize));
        QCOMPARE(Entries(dir_), before);
    }

    // The backups beside a file are found by their names: the file's own, in the order they
    // were made, behind a link where the file really lies, and nothing else.
    void backupsAreFoundByName() {
        QVERIFY(QDir(dir_).mkdir("echt"));
        PutFile(At("echt/brief.txt"), "halb neu");
        for (const char* name :
             {".brief.txt.zeichwandel-alt", ".brief.txt.zeichwandel-alt.2",
              ".brief.txt.zeichwandel-alt.10", ".brief.txt.zeichwandel-alt.02",
              ".brief.txt.zeichwandel-alt.x", ".brief.txt.zeichwandel-alt.", ".brief.txt",
              ".anderer.txt.zeichwandel-alt", "brief.txt.zeichwandel-alt"})
            PutFile(At("echt/") + name, "alt");
        QVERIFY(QDir(At("echt")).mkdir(".brief.txt.zeichwandel-alt.3"));
        QVERIFY(QFile::link("echt/brief.txt", At("verweis.txt")));
        const QStringList expected{At("echt/.brief.txt.zeichwandel-alt"),
                                   At("echt/.brief.txt.zeichwandel-alt.2"),
                                   At("echt/.brief.txt.zeichwandel-alt.10")};
        QCOMPARE(InterruptedSaveLeftovers(At("echt/brief.txt")).oldTexts, expected);
        QCOMPARE(InterruptedSaveLeftovers(At("verweis.txt")).oldTexts, expected);
        QCOMPARE(InterruptedSaveLeftovers(At("fehlt.txt")).oldTexts, QStringList());
    }
};

QTEST_GUILESS_MAIN(SaveJournalTest)
#include "SaveJournal_test.moc"
