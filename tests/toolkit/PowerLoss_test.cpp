// What a save leaves when the power goes: the save runs with the power-loss recorder at its file
// seams (PowerLossRecorder.h), and every state the disk may be left in after any of its system
// calls is laid out and loaded again (PowerLossChecker.h). Also the size limit, which a power loss
// cannot show: a text over it must be refused before the file is touched.

#include "FileBytes.h"
#include "InChild.h"
#include "Outcome.h"
#include "PowerLossChecker.h"
#include "PowerLossMoments.h"
#include "PowerLossRecorder.h"
#include "SaveStandIns.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes that differ in every block from the other text's, so that a mix of blocks shows.
QByteArray Text(int size, char first) {
    QByteArray text;
    for (int i = 0; i < size; ++i)
        text += char(first + i % 23);
    return text;
}

// Counts what reaches the file under the size limit.
int& CallsMade() {
    static int calls = 0;
    return calls;
}

} // namespace

class PowerLossTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(0777); }
    void cleanup() { TidyTestFolder(); }

    // After every system call of the save, every state the model lets a power loss leave keeps
    // the text: the file holds the whole old or the whole new text (with the file's owner, group
    // and mode), or the old text lies whole in a backup that the next load names; whatever the
    // load names as the old or the new text is that, whole. Once the save has returned, every
    // state shows its result alone: the new text after success, the old one after a failure,
    // and nothing beside the file that the next load would report.
    void everyCrashStateKeepsTheText_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<bool>("unnamedFiles");
        QTest::addColumn<bool>("colleague");
        QTest::addColumn<bool>("diskFullHalfway");
        // Texts of up to ten 512-byte blocks: the model lists every mix of their blocks.
        QTest::newRow("rename") << "rename" << 3000 << 3600 << true << false << false;
        QTest::newRow("rename, no unnamed files")
            << "rename" << 3000 << 3600 << false << false << false;
        QTest::newRow("in place, same length")
            << "in place" << 3000 << 3000 << true << false << false;
        QTest::newRow("in place, grows") << "in place" << 2000 << 4900 << true << false << false;
        QTest::newRow("in place, shrinks") << "in place" << 3000 << 1500 << true << false << false;
        QTest::newRow("in place, no unnamed files")
            << "in place" << 3000 << 3600 << false << false << false;
        QTest::newRow("in place, group member saves a colleague's file")
            << "in place" << 3000 << 3600 << true << true << false;
        QTest::newRow("in place, disk full halfway")
            << "in place" << 3000 << 3000 << true << false << true;
        QTest::newRow("new file") << "new file" << 0 << 3000 << true << false << false;
    }
    void everyCrashStateKeepsTheText() {
        QFETCH(QString, way);
        QFETCH(int, oldSize);
        QFETCH(int, newSize);
        QFETCH(bool, unnamedFiles);
        QFETCH(bool, colleague);
        QFETCH(bool, diskFullHalfway);
        if (colleague && ::geteuid() != 0) QSKIP("a colleague's file needs root to set up");
        const QString folder = At("ordner");
        const QString scratch = At("absturz");
        const QString path = folder + "/text.txt";
        const QByteArray old = Text(oldSize, 'a');
        const QByteArray fresh = Text(newSize, 'A');
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(scratch));
        QCOMPARE(::chmod(Native(scratch), 0777), 0);
        if (way != "new file") PutFile(path, old, colleague ? 0660 : 0644);
        // A second name makes the save write in place.
        if (way == "in place") QCOMPARE(::link(Native(path), Native(folder + "/anderer.txt")), 0);
        if (colleague) {
            QCOMPARE(::chown(Native(path), Colleague, Team), 0);
            QCOMPARE(::chown(Native(folder), Colleague, Team), 0);
            QCOMPARE(::chmod(Native(folder), 0770), 0);
        }

        const ChildEnd end = InChild([&]() -> QString {
            // The group member saves, and is the one whose next load reports the backup.
            if (colleague)
                if (const QString why = BecomeNobody({Team}); !why.isEmpty()) return why;
            ::umask(022);
            if (!unnamedFiles) detail::WholeFileSeams().openUnnamed = NoUnnamedFiles;
            if (diskFullHalfway) detail::WholeFileSeams().overwrite = FullHalfway;
            powerloss::Scene scene{Native(folder).toStdString(),
                                   Native(scratch).toStdString(),
                                   "text.txt",
                                   std::nullopt,
                                   fresh,
                                   {S_IFREG | 0644, ::geteuid(), ::getegid()}};
            if (way != "new file") {
                struct stat st {};
                ::stat(Native(path).constData(), &st);
                scene.old = old;
                scene.attributes = {st.st_mode, st.st_uid, st.st_gid};
            }

            powerloss::Recorder recorder(scene.folder);
            recorder.Listen();
            // In three pieces, as a text edited in places is kept: written by several calls.
            const std::string text = fresh.toStdString();
            const std::size_t third = text.size() / 3;
            const std::string_view pieces[] = {std::string_view(text).substr(0, third),
                                               std::string_view(text).substr(third, third),
                                               std::string_view(text).substr(2 * third)};
            const QString outcome = Outcome([&] { WriteFileBytes(path, pieces); });
            recorder.Finish();
            if (outcome != (diskFullHalfway ? WriteFailed : QString()))
                return QStringLiteral("the save ended with \"%1\"").arg(outcome);

            return powerloss::EveryMomentKeepsTheText(recorder, scene, !diskFullHalfway);
        });
        QCOMPARE(end.exitCode, 0);
        QVERIFY2(end.report.startsWith("ok: "), qPrintable(end.report));
        qInfo("%s: %s", QTest::currentDataTag(), qPrintable(end.report));
    }

    // A text over the file size limit (ulimit -f) is refused before the file is touched: no byte
    // of it is written and no backup is made, so the old text needs no way back.
    void textOverTheSizeLimitTouchesNothing() {
        const QString path = At("text.txt");
        const QByteArray old = Text(100, 'a');
        PutFile(path, old);
        QCOMPARE(::link(Native(path), Native(At("anderer.txt"))), 0);
        const ChildEnd end = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            auto& seams = detail::WholeFileSeams();
            seams.overwrite = [](int fd, const void* bytes, size_t count, off_t offset) {
                ++CallsMade();
                return ::pwrite(fd, bytes, count, offset);
            };
            seams.reserveSpace = [](int fd, off_t offset, off_t length) {
                ++CallsMade();
                return ::fallocate(fd, 0, offset, length);
            };
            seams.copyRange = [](int from, off_t* fromOffset, int to, off_t* toOffset, size_t count,
                                 unsigned flags) {
                ++CallsMade();
                return ::copy_file_range(from, fromOffset, to, toOffset, count, flags);
            };
            const QString outcome = Outcome([&] { WriteFileBytes(path, std::string(8192, 'n')); });
            return QStringLiteral("%1, %2 calls").arg(outcome).arg(CallsMade());
        });
        QCOMPARE(end.report, WriteFailed + ", 0 calls");
        QCOMPARE(Content(path), old);
        QCOMPARE(Entries(dir_), (QStringList{"anderer.txt", "text.txt"}));
    }
};

QTEST_GUILESS_MAIN(PowerLossTest)
#include "PowerLoss_test.moc"
