// What the next load names beside a file after a save was cut off: only what this program made
// (a regular file with one name, owned by the user or by the file's owner) counts as the old or
// the new text; what someone planted under those names is called foreign and never blocks a save.

#include "FileBytes.h"
#include "InChild.h"
#include "Outcome.h"
#include "SaveStandIns.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another user than the colleague (SaveStandIns.h); no account needs to exist for it.
constexpr uid_t Stranger = 47111;

// Ends the save as a crash would, once half of the new text is written over the old.
ssize_t EndHalfway(int fd, const void* bytes, size_t count, off_t offset) {
    if (::pwrite(fd, bytes, count / 2, offset) >= 0) ::_exit(EndedWithinSave);
    return -1;
}

const QString* WatchedFile = nullptr;
const std::string* SavedText = nullptr;
// Ends the save as a crash would at the first step after which the next load reports its new
// text beside the file, and reports that file's name and whether it then holds the whole text.
void EndOnceTheNewTextIsNamed() {
    const QStringList newTexts = InterruptedSaveLeftovers(*WatchedFile).newTexts;
    if (newTexts.isEmpty()) return;
    const bool whole = Content(newTexts.front()) == Bytes(*SavedText);
    const QByteArray seen =
        QFileInfo(newTexts.front()).fileName().toUtf8() + (whole ? " whole" : " incomplete");
    if (::write(STDERR_FILENO, seen.constData(), size_t(seen.size())) < 0) ::_exit(5);
    ::_exit(EndedWithinSave);
}

} // namespace

class SaveLeftoversTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(0777); }
    void cleanup() { TidyTestFolder(); }

    // A file under a backup's or a new text's name is named as such only when it is ours; a
    // file with a second name, a link, a folder and a file of another owner are foreign. As an
    // ordinary user no file of another owner can be made, so those rows need root.
    void onlyOurLeftoversAreNamed_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("ours");
        QTest::newRow("ours") << "ours" << true;
        QTest::newRow("the file's owner's") << "file owner" << true;
        QTest::newRow("another owner's") << "stranger" << false;
        QTest::newRow("with a second name") << "two names" << false;
        QTest::newRow("symbolic link to a file of ours") << "link" << false;
        QTest::newRow("folder") << "folder" << false;
    }
    void onlyOurLeftoversAreNamed() {
        QFETCH(QString, planted);
        QFETCH(bool, ours);
        if ((planted == "file owner" || planted == "stranger") && ::geteuid() != 0)
            QSKIP("files of another owner need root to make");
        const QString path = At("brief.txt");
        PutFile(path, "halb neu");
        PutFile(At("kopie.txt"), "alt");
        // In the order the load lists foreign files: by name.
        const QStringList names{At(".brief.txt.4711.tmp"), At(".brief.txt.zeichwandel-alt")};
        for (const QString& name : names) {
            if (planted == "link") {
                QVERIFY(QFile::link(At("kopie.txt"), name));
            } else if (planted == "folder") {
                QVERIFY(QDir().mkdir(name));
            } else if (planted == "two names") {
                QCOMPARE(::link(Native(At("kopie.txt")), Native(name)), 0);
            } else {
                PutFile(name, "alt");
                const uid_t owner = planted == "stranger" ? Stranger : Colleague;
                if (planted != "ours") QCOMPARE(::chown(Native(name), owner, owner), 0);
            }
        }
        if (planted == "file owner") QCOMPARE(::chown(Native(path), Colleague, Colleague), 0);

        const SaveLeftovers left = InterruptedSaveLeftovers(path);
        QCOMPARE(InterruptedSaveLeftovers(path).oldTexts,
                 ours ? QStringList{names[1]} : QStringList());
        QCOMPARE(left.oldTexts, ours ? QStringList{names[1]} : QStringList());
        QCOMPARE(left.newTexts, ours ? QStringList{names[0]} : QStringList());
        QCOMPARE(left.foreign, ours ? QStringList() : names);
    }

    // Every numbered backup name planted (and, without unnamed files, every numbered working
    // name too) blocks nothing: the save in place goes on under a random name, which the next
    // load names when the save is cut off, and the planted files stay as they were.
    void plantedNamesNeverBlockASave_data() {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("unnamed files") << true;
        QTest::newRow("no unnamed files") << false;
    }
    void plantedNamesNeverBlockASave() {
        QFETCH(bool, unnamedFiles);
        const QString path = At("brief.txt");
        const QByteArray old(3000, 'a');
        PutFile(path, old);
        QCOMPARE(::link(Native(path), Native(At("zweiter-name.txt"))), 0);
        // Planted by another user; as an ordinary user, files with a second name stand for them.
        PutFile(At("gepflanzt"), "fremd");
        QStringList planted;
        for (int number = 1; number <= 999; ++number) {
            const QString suffix = number == 1 ? QString() : QStringLiteral(".%1").arg(number);
            planted << At(".brief.txt.zeichwandel-alt" + suffix);
            if (!unnamedFiles)
                planted << At(".brief.txt.zeichwandel-alt.tmp" +
                              (number == 1 ? QString() : QString::number(number)));
        }
        for (const QString& name : planted) {
            if (::geteuid() == 0) {
                PutFile(name, "fremd");
                QCOMPARE(::chown(Native(name), Stranger, Stranger), 0);
            } else {
                QCOMPARE(::link(Native(At("gepflanzt")), Native(name)), 0);
            }
        }
        const auto withoutUnnamed = [&] {
            if (!unnamedFiles) detail::WholeFileSeams().openUnnamed = NoUnnamedFiles;
        };

        const ChildEnd cut = InChild([&] {
            withoutUnnamed();
            detail::WholeFileSeams().overwrite = EndHalfway;
            return Outcome([&] { WriteFileBytes(path, std::string(3000, 'n')); });
        });
        QCOMPARE(cut.exitCode, EndedWithinSave);
        const SaveLeftovers left = InterruptedSaveLeftovers(path);
        QCOMPARE(left.oldTexts.size(), 1);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\.brief\\.txt\\.zeichwandel-alt\\.[0-9a-f]{16}$"))
                .match(QFileInfo(left.oldTexts.front()).fileName())
                .hasMatch(),
            qPrintable(left.oldTexts.front()));
        QCOMPARE(Content(left.oldTexts.front()), old);
        // The working names are not backups': the load passes over them.
        QCOMPARE(left.foreign.size(), 999);
        QVERIFY(QFile::remove(left.oldTexts.front()));

        const ChildEnd save = InChild([&] {
            withoutUnnamed();
            return Outcome([&] { WriteFileBytes(path, "ganz neu"); });
        });
        QCOMPARE(save.report, QString());
        QCOMPARE(Content(At("zweiter-name.txt")), "ganz neu");
        QCOMPARE(Entries(dir_).size(), planted.size() + 3);
        for (const QString& name : planted)
            QCOMPARE(Content(name), "fremd");
    }

    // A rename save cut off between naming its complete new file and the rename leaves that
    // file beside the old one, and the next load names it; an incomplete one is never named,
    // also where the file system has no unnamed files and the new file has a name throughout.
    void cutOffRenameSaveNamesItsNewText_data() {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("unnamed files") << true;
        QTest::newRow("no unnamed files") << false;
    }
    void cutOffRenameSaveNamesItsNewText() {
        QFETCH(bool, unnamedFiles);
        const QString path = At("brief.txt");
        PutFile(path, "alt");
        const std::string text(100000, 'n');
        int errorPipe[2];
        QCOMPARE(::pipe(errorPipe), 0);
        const ChildEnd end = InChild([&] {
            ::dup2(errorPipe[1], STDERR_FILENO);
            if (!unnamedFiles) detail::WholeFileSeams().openUnnamed = NoUnnamedFiles;
            WatchedFile = &path;
            SavedText = &text;
            detail::WholeFileSeams().stepDone = EndOnceTheNewTextIsNamed;
            return Outcome([&] { WriteFileBytes(path, text); });
        });
        ::close(errorPipe[1]);
        QByteArray seen;
        char buffer[512];
        for (ssize_t got; (got = ::read(errorPipe[0], buffer, sizeof buffer)) > 0;)
            seen.append(buffer, got);
        ::close(errorPipe[0]);
        QCOMPARE(end.exitCode, EndedWithinSave);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.brief\\.txt\\.[0-9]+\\.tmp whole$"))
                     .match(QString::fromUtf8(seen))
                     .hasMatch(),
                 seen.constData());
        const QString name = QString::fromUtf8(seen.left(seen.indexOf(' ')));
        QCOMPARE(Content(path), "alt");
        const SaveLeftovers left = InterruptedSaveLeftovers(path);
        QCOMPARE(left.newTexts, QStringList{At(name)});
        QCOMPARE(left.oldTexts, QStringList());
        QVERIFY(Content(At(name)) == Bytes(text));
    }
};

QTEST_GUILESS_MAIN(SaveLeftoversTest)
#include "SaveLeftovers_test.moc"
