// Saving a whole file: the bytes as given, in pieces and in order, the permissions kept or the
// umask followed, links followed to their target, and a file with a second name rewritten in
// place.

#include "FileBytes.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileFixture.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

using namespace wholefile_fixture;

namespace {

// Stands for a system call interrupted by a signal, or one given more than 2 GiB: it writes no
// more than 5 bytes of what it was given, which often ends inside a piece.
ssize_t FewBytes(int fd, const iovec* pieces, int count, off_t offset) {
    std::vector<iovec> few;
    std::size_t room = 5;
    for (int i = 0; i < count && room > 0; ++i) {
        few.push_back({pieces[i].iov_base, std::min(pieces[i].iov_len, room)});
        room -= few.back().iov_len;
    }
    return ::pwritev(fd, few.data(), int(few.size()), offset);
}

} // namespace

class WholeFileWriteTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    // Each test's folder is open to an unprivileged child.
    void init() { MakeTestFolder(0777); }

    void cleanup() { TidyTestFolder(); }

    void roundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        const QString name = QStringLiteral("text.txt");
        QTest::newRow("every byte value, new file")
            << name << QByteArray() << QByteArray::fromStdString(AllByteValues());
        QTest::newRow("replaces a longer file")
            << name << QByteArray(5000, 'x') << QByteArray("kurz\r\n");
        QTest::newRow("empty text gives 0 bytes") << name << QByteArray("alt\r\n") << QByteArray();
        QTest::newRow("no final line break added") << name << QByteArray() << QByteArray("a\r\nb");
        QTest::newRow("longest file name")
            << QString(255, u'n') << QByteArray("alt") << QByteArray("neu");
    }

    void roundTrip() {
        QFETCH(QString, name);
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, text);
        const QString path = At(name);
        if (!old.isEmpty()) PutFile(path, old);
        WriteFileBytes(path, text.toStdString());
        QCOMPARE(Content(path), text);
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(path, 1 << 20)), text);
        QCOMPARE(Entries(dir_), QStringList{name});
    }

    // A text handed over in pieces, empty ones among them, reaches the file as one, in order: as
    // a new file, replacing a file, and rewritten in place, where the part past the old end may
    // go first and start inside a piece. More pieces than one system call takes go out in
    // several calls without losing or repeating any.
    void piecesAreWrittenInOrder_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<int>("pieceCount");
        QTest::newRow("new file") << "new" << QByteArray() << 6;
        QTest::newRow("replaced") << "replace" << QByteArray("alt") << 6;
        QTest::newRow("in place, shrinks") << "in place" << QByteArray(100, 'x') << 6;
        QTest::newRow("in place, grows") << "in place" << QByteArray("1234567") << 6;
        QTest::newRow("in place, grows without fallocate")
            << "no fallocate" << QByteArray("1234567") << 6;
        QTest::newRow("new file, pieces for several calls") << "new" << QByteArray() << 2500;
        QTest::newRow("replaced, pieces for several calls")
            << "replace" << QByteArray("alt") << 2500;
        QTest::newRow("replaced, calls that write a few bytes each")
            << "short writes" << QByteArray("alt") << 2500;
    }

    void piecesAreWrittenInOrder() {
        QFETCH(QString, way);
        QFETCH(QByteArray, old);
        QFETCH(int, pieceCount);
        const QString path = At("text.txt");
        const bool inPlace = way == "in place" || way == "no fallocate";
        if (way != "new") PutFile(path, old);
        if (inPlace)
            QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(At("anderer.txt"))), 0);
        std::vector<std::string_view> pieces{"", "Zei", "le 1\r\n", "", "Zeile 2", "\r\n"};
        QByteArray expected("Zeile 1\r\nZeile 2\r\n");
        std::string many;
        if (pieceCount > 6) {
            // Numbered lines cut at changing places, every seventh piece empty.
            for (int line = 0; many.size() < std::size_t(pieceCount) * 4; ++line)
                many += "Zeile " + std::to_string(line) + "\r\n";
            pieces.clear();
            for (std::size_t at = 0, i = 0; i < std::size_t(pieceCount); ++i) {
                const std::size_t length = i + 1 == std::size_t(pieceCount) ? many.size() - at
                                           : i % 7 == 0                     ? 0
                                                                            : 1 + i % 6;
                pieces.push_back(std::string_view(many).substr(at, length));
                at += length;
            }
            expected = QByteArray::fromStdString(many);
        }
        QCOMPARE(OutcomeInChild([&] {
                     if (way == "no fallocate") detail::WholeFileSeams().reserveSpace = NoFallocate;
                     if (way == "short writes") detail::WholeFileSeams().writePieces = FewBytes;
                     WriteFileBytes(path, pieces);
                 }),
                 QString());
        QCOMPARE(Content(path), expected);
        const QStringList names =
            inPlace ? QStringList{"anderer.txt", "text.txt"} : QStringList{"text.txt"};
        QCOMPARE(Entries(dir_), names);
    }

    void writeKeepsPermissions_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("everyone writes") << 0666;
    }

    void writeKeepsPermissions() {
        QFETCH(int, mode);
        PutFile(At("text.txt"), "alt", mode_t(mode));
        WriteFileBytes(At("text.txt"), "neu");
        QCOMPARE(Content(At("text.txt")), QByteArray("neu"));
        QCOMPARE(int(ModeOf(At("text.txt"))), mode);
    }

    void newFileFollowsUmask() {
        const mode_t previous = ::umask(027);
        WriteFileBytes(At("neu.txt"), "neu");
        ::umask(previous);
        QCOMPARE(int(ModeOf(At("neu.txt"))), 0640);
    }

    void writeFollowsLinks_data() {
        QTest::addColumn<QString>("linkTarget"); // what the link "link.txt" points to
        QTest::addColumn<QString>("target");     // the regular file that must get the bytes
        QTest::newRow("relative link") << "ziel/text.txt"
                                       << "ziel/text.txt";
        QTest::newRow("absolute link") << "@/ziel/text.txt"
                                       << "ziel/text.txt";
        QTest::newRow("link to a link") << "kette.txt"
                                        << "ziel/text.txt";
        QTest::newRow("dangling link creates its target") << "ziel/neu.txt"
                                                          << "ziel/neu.txt";
    }

    void writeFollowsLinks() {
        QFETCH(QString, linkTarget);
        QFETCH(QString, target);
        linkTarget.replace(u'@', dir_);
        QVERIFY(QDir(dir_).mkdir("ziel"));
        PutFile(At("ziel/text.txt"), "alt", 0640);
        QVERIFY(QFile::link("ziel/text.txt", At("kette.txt")));
        QVERIFY(QFile::link(linkTarget, At("link.txt")));

        WriteFileBytes(At("link.txt"), "neu");

        QCOMPARE(QFileInfo(At("link.txt")).symLinkTarget(),
                 QFileInfo(linkTarget.startsWith(u'/') ? linkTarget : At(linkTarget))
                     .absoluteFilePath());
        QVERIFY(QFileInfo(At("link.txt")).isSymLink());
        QCOMPARE(Content(At(target)), QByteArray("neu"));
        if (target.endsWith("text.txt")) QCOMPARE(int(ModeOf(At(target))), 0640);
        QCOMPARE(Entries(dir_), (QStringList{"kette.txt", "link.txt", "ziel"}));
    }

    // A file with a second name is rewritten in place (same inode, both names show the text),
    // with the right length whether the text grows or shrinks, also where the file system cannot
    // reserve space ahead; the backup it needed meanwhile is gone again.
    void writeInPlace_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fallocate");
        QTest::newRow("grows") << QByteArray("kurz") << QByteArray(10000, 'l') << true;
        QTest::newRow("grows without fallocate")
            << QByteArray("kurz") << QByteArray(10000, 'l') << false;
        QTest::newRow("shrinks") << QByteArray(10000, 'l') << QByteArray("kurz") << true;
        QTest::newRow("emptied") << QByteArray("alt") << QByteArray() << true;
    }

    void writeInPlace() {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, text);
        QFETCH(bool, fallocate);
        PutFile(At("text.txt"), old, 0666);
        QCOMPARE(::link(QFile::encodeName(At("text.txt")), QFile::encodeName(At("anderer.txt"))),
                 0);
        const ino_t inode = InodeOf(At("text.txt"));

        QCOMPARE(OutcomeInChild(
                     [&] {
                         if (!fallocate) detail::WholeFileSeams().reserveSpace = NoFallocate;
                         WriteFileBytes(At("text.txt"), text.toStdString());
                     },
                     Unprivileged),
                 QString());
        QCOMPARE(Content(At("text.txt")), text);
        QCOMPARE(Content(At("anderer.txt")), text);
        QCOMPARE(InodeOf(At("text.txt")), inode);
        QCOMPARE(int(ModeOf(At("text.txt"))), 0666);
        QCOMPARE(Entries(dir_), (QStringList{"anderer.txt", "text.txt"}));
    }
};

QTEST_GUILESS_MAIN(WholeFileWriteTest)
#include "WholeFile_write_test.moc"
