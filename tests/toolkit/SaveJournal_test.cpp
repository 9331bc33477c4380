// What a save leaves when it is cut off: a child process saves and ends itself after each step
// of the save in turn, as a crash or kill -9 would end it, and the file, its backup and the
// folder are looked at afterwards. Also the saves in place that fail halfway, and the backups
// that interrupted saves leave for the next load to report.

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

struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(Native(path).constData(), &st);
    return st;
}

// In a child: the unprivileged "nobody", as a member of the colleague's group where asked.
QString BecomeUnprivileged(bool inTeam) {
    if (::geteuid() != 0) return {};
    return inTeam ? BecomeNobody({Team}) : BecomeNobody();
}

// The backups the next load reports to the user who saved: only that user, or the file's owner,
// made a backup that counts as one.
QStringList BackupsSeenBySaver(const QString& path, bool asNobody, bool inTeam) {
    if (!asNobody) return InterruptedSaveLeftovers(path).oldTexts;
    const ChildEnd end = InChild([&] {
        if (const QString why = BecomeUnprivileged(inTeam); !why.isEmpty()) return why;
        return InterruptedSaveLeftovers(path).oldTexts.join(u'\n');
    });
    return end.report.isEmpty() ? QStringList() : end.report.split(u'\n');
}

// The step after which the child ends itself; counted by the seam.
int& StepToEndAt() {
    static int step = 0;
    return step;
}
void EndAtStep() {
    static int done = 0;
    if (++done == StepToEndAt()) ::_exit(EndedWithinSave);
}

// Whether the file system under folder makes files without a name (O_TMPFILE); only there can a
// save promise to leave no temporary file behind.
bool UnnamedFilesWork(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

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

// The way back from the backup fails too: copies into a file with two names (the test's file)
// are refused, copies into the backup go through.
ssize_t NoCopyIntoTheFile(int from, off_t* fromOffset, int to, off_t* toOffset, size_t count,
                          unsigned flags) {
    struct stat st {};
    if (::fstat(to, &st) == 0 && st.st_nlink > 1) {
        errno = EIO;
        return -1;
    }
    return ::copy_file_range(from, fromOffset, to, toOffset, count, flags);
}

} // namespace

class SaveJournalTest : public QObject, TestFolder {
    Q_OBJECT

    // Puts the scene of one save: text.txt with `old`, a second name anderer.txt for the saves
    // in place, the colleague's file and folder for a group member's save.
    void Arrange(const QString& folder, const QByteArray& old, bool hardLink, bool colleague) {
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        PutFile(folder + "/text.txt", old, colleague ? 0660 : 0644);
        if (hardLink)
            QCOMPARE(::link(Native(folder + "/text.txt"), Native(folder + "/anderer.txt")), 0);
        if (colleague) {
            QCOMPARE(::chown(Native(folder + "/text.txt"), Colleague, Team), 0);
            QCOMPARE(::chown(Native(folder), Colleague, Team), 0);
            QCOMPARE(::chmod(Native(folder), 0770), 0);
        }
    }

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
        QStringList sortedNames = names;
        sortedNames.sort();

        int step = 1;
        int midWrite = 0;   // ends that found the file neither old nor new
        int namedTemps = 0; // ends that found a complete, named temporary file
        bool unnamed = false;
        for (;; ++step) {
            QVERIFY2(step < 200, "the save never completes");
            Arrange(folder, old, inPlace, colleague);
            if (name != "text.txt")
                QCOMPARE(::rename(Native(folder + "/text.txt"), Native(path)), 0);
            if (QTest::currentTestFailed()) return;
            unnamed = unnamedFiles && UnnamedFilesWork(folder);
            const ChildEnd end = InChild([&] {
                if (colleague)
                    if (const QString why = BecomeUnprivileged(true); !why.isEmpty()) return why;
                StepToEndAt() = step;
                detail::WholeFileSeams().stepDone = EndAtStep;
                if (!unnamedFiles) detail::WholeFileSeams().openUnnamed = NoUnnamedFiles;
                return Outcome([&] { WriteFileBytes(path, pieces); });
            });
            if (end.exitCode == 0) {
                QCOMPARE(end.report, QString());
                break;
            }
            QVERIFY2(end.exitCode == EndedWithinSave, qPrintable(end.report));

            const QByteArray content = Content(path);
            const QStringList backups = BackupsSeenBySaver(path, colleague, true);
            QStringList leftOver = Entries(folder);
            for (const QString& known : names)
                leftOver.removeOne(known);
            for (const QString& backup : backups) {
                leftOver.removeOne(QFileInfo(backup).fileName());
                QVERIFY2(Content(backup) == old, qPrintable(QString("step %1").arg(step)));
                const struct stat st = StatOf(backup);
                const struct stat file = StatOf(path);
                QCOMPARE(st.st_gid, file.st_gid);
                QCOMPARE(st.st_mode & ~(file.st_mode & 0666), mode_t(S_IFREG));
                // The colleague who owns the file reads its backup through the group.
                if (colleague) QCOMPARE(st.st_mode & 0777, mode_t(0660));
            }
            if (content != old && content != newText) {
                ++midWrite;
                QVERIFY2(inPlace && backups.size() == 1,
                         qPrintable(QString("step %1: damaged file without backup").arg(step)));
            }
            QVERIFY(backups.size() <= 1);
            if (!leftOver.isEmpty()) {
                QVERIFY2(!unnamed || (leftOver.size() == 1 &&
                                      Content(folder + u'/' + leftOver.front()) == newText),
                         qPrintable(QString("step %1 left %2").arg(step).arg(leftOver.join(", "))));
                ++namedTemps;
            }
        }
        // The last child saved to the end: the new text, and nothing beside it.
        QCOMPARE(Content(path), newText);
        if (inPlace) QCOMPARE(Content(folder + "/anderer.txt"), newText);
        QCOMPARE(Entries(folder), sortedNames);
        QCOMPARE(InterruptedSaveLeftovers(path).oldTexts, QStringList());
        // The table reached the overwriting itself, and named a temporary file only just
        // before its rename.
        QCOMPARE(midWrite > 0, inPlace);
        if (unnamed) QCOMPARE(namedTemps, inPlace ? 0 : 1);
        qInfo("%s: cut off after each of %d steps", QTest::currentDataTag(), step - 1);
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
            if (failure == "no way back") detail::WholeFileSeams().copyRange = NoCopyIntoTheFile;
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
