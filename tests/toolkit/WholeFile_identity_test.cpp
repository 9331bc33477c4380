// What a save keeps of the file it replaces: owner, group, mode, extended attributes, ACL and
// other names, and a temporary file nobody else may read before it has its final permissions.

#include "FileBytes.h"
#include "InChild.h"
#include "Outcome.h"
#include "TestFolder.h"
#include "WholeFile.h"
#include "WholeFileFixture.h"
#include "WholeFileSeams.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace wholefile_fixture;

namespace {

// What a save must keep of a file, for one comparison: owner, group, mode, link count and every
// extended attribute by name and value (an ACL shows as system.posix_acl_access).
QString IdentityOf(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return QStringLiteral("missing");
    QString identity = QStringLiteral("owner %1, group %2, mode %3, links %4")
                           .arg(st.st_uid)
                           .arg(st.st_gid)
                           .arg(st.st_mode & 07777, 4, 8, QChar(u'0'))
                           .arg(st.st_nlink);
    QByteArray names(64 * 1024, '\0');
    const ssize_t length = ::listxattr(native.constData(), names.data(), size_t(names.size()));
    QStringList attributes;
    for (const QByteArray& name : names.left(qMax<ssize_t>(length, 0)).split('\0')) {
        if (name.isEmpty()) continue;
        QByteArray value(64 * 1024, '\0');
        const ssize_t size =
            ::getxattr(native.constData(), name.constData(), value.data(), size_t(value.size()));
        attributes << QString::fromLatin1(name + '=' + value.left(qMax<ssize_t>(size, 0)).toHex());
    }
    attributes.sort();
    return identity + u'\n' + attributes.join(u'\n');
}

} // namespace

class WholeFileIdentityTest : public QObject, TestFolder, SharedFileUsers {
    Q_OBJECT

private slots:
    // Each test's folder is open to an unprivileged child.
    void init() { MakeTestFolder(0777); }

    void cleanup() { TidyTestFolder(); }

    // A successful save keeps everything about the file: owner, group, mode, extended
    // attributes (an ACL among them) and its other names. A new file beside it is used only where
    // it can carry all of that; otherwise the file itself is rewritten.
    void writeKeepsWhatTheFileIs_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("own file") << "own" << false;
        QTest::newRow("another user's file, saved by root") << "other owner" << false;
        QTest::newRow("set-ID bits") << "set-id" << false;
        QTest::newRow("extended attributes") << "attributes" << false;
        QTest::newRow("ACL") << "acl" << false;
        QTest::newRow("attributes and ACL, saved by the owner") << "owner saves" << false;
        QTest::newRow("hard link") << "hard link" << true;
        QTest::newRow("group member saves the owner's shared file") << "member saves" << true;
    }

    void writeKeepsWhatTheFileIs() {
        QFETCH(QString, situation);
        QFETCH(bool, inPlace);
        const UserAccounts* accounts = nullptr;
        if (situation == "owner saves" || situation == "member saves") {
            accounts = Accounts();
            if (!accounts) QSKIP(qPrintable(accounts_->Missing()));
        }
        if ((situation == "other owner" || situation == "set-id") && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const bool acl = situation == "acl" || situation == "owner saves";
        if (acl && QStandardPaths::findExecutable("setfacl").isEmpty())
            QSKIP("setfacl is not installed (package acl)");

        // The owner's folder, shared with the group where a member saves.
        QString folder = dir_;
        if (accounts) {
            folder = At("geteilt");
            QVERIFY(QDir(dir_).mkdir("geteilt"));
            SetOwner(folder, accounts->owner.uid, accounts->team);
            SetMode(folder, situation == "member saves" ? 02770 : 0755);
        }
        const QString path = folder + "/text.txt";
        PutFile(path, "alter Inhalt\r\n", 0640);
        if (situation == "other owner") SetOwner(path, Nobody, Nobody);
        if (situation == "set-id") {
            SetOwner(path, Nobody, Nobody);
            SetMode(path, 06750);
        }
        if (accounts) {
            SetOwner(path, accounts->owner.uid, accounts->team);
            SetMode(path, 0660);
        }
        if (situation == "attributes" || situation == "owner saves") {
            const QByteArray native = QFile::encodeName(path);
            QCOMPARE(::setxattr(native, "user.zeichwandel.herkunft", "DOS", 3, 0), 0);
            QCOMPARE(::setxattr(native, "user.zeichwandel.bytes", "\0\xff\r\n", 4, 0), 0);
            QCOMPARE(::setxattr(native, "user.zeichwandel.leer", "", 0, 0), 0);
        }
        if (acl) QCOMPARE(QProcess::execute("setfacl", {"-m", "u:nobody:r,g:nogroup:rw", path}), 0);
        if (situation == "hard link")
            QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(folder + "/anderer.txt")),
                     0);
        const QString identity = IdentityOf(path);
        const ino_t inode = InodeOf(path);
        const QStringList entries = Entries(folder);

        const RunAs as = situation == "owner saves"    ? AsUser(accounts->owner)
                         : situation == "member saves" ? AsUser(accounts->member)
                                                       : Self;
        QCOMPARE(OutcomeInChild([&] { WriteFileBytes(path, "neuer Inhalt\r\n"); }, as), QString());

        QCOMPARE(Content(path), QByteArray("neuer Inhalt\r\n"));
        QCOMPARE(IdentityOf(path), identity);
        QCOMPARE(InodeOf(path) == inode, inPlace);
        QCOMPARE(Entries(folder), entries);
        if (situation == "hard link")
            QCOMPARE(Content(folder + "/anderer.txt"), QByteArray("neuer Inhalt\r\n"));
        if (situation == "member saves") {
            // The owner still reads and writes the file.
            QCOMPARE(OutcomeInChild(
                         [&] {
                             if (ReadFileBytes(path, 1024) != "neuer Inhalt\r\n")
                                 throw std::runtime_error("other text");
                             WriteFileBytes(path, "vom Besitzer\r\n");
                         },
                         AsUser(accounts->owner)),
                     QString());
            QCOMPARE(Content(path), QByteArray("vom Besitzer\r\n"));
            QCOMPARE(IdentityOf(path), identity);
        }
    }

    // Nobody else may read the new text before the file has its final permissions: the
    // temporary file is private from its creation on, whatever the umask, and opens up only as
    // far as the old file was open.
    void temporaryFileStaysPrivate_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("seen");
        QTest::newRow("private file") << 0600 << "created 0600 closed, before rename 0600 closed";
        QTest::newRow("readable file") << 0644 << "created 0600 closed, before rename 0644 open";
    }

    void temporaryFileStaysPrivate() {
        QFETCH(int, mode);
        QFETCH(QString, seen);
        if (::geteuid() != 0) QSKIP("trying the file as another user needs root");
        PutFile(At("text.txt"), "alt", mode_t(mode));

        const QString watched = ReportInChild([&] {
            ::umask(0);
            detail::WholeFileSeams().tempFileReached = [](detail::TempFileStage stage,
                                                          const char* tempPath) {
                struct stat st {};
                ::stat(tempPath, &st);
                // Could another user open it now?
                const ChildEnd reader = InChild([&] {
                    return Become(Unprivileged).isEmpty() && ::open(tempPath, O_RDONLY) >= 0
                               ? QStringLiteral("open")
                               : QStringLiteral("closed");
                });
                TempFileSeen() << QStringLiteral("%1 %2 %3")
                                      .arg(stage == detail::TempFileStage::Created
                                               ? "created"
                                               : "before rename")
                                      .arg(st.st_mode & 07777, 4, 8, QChar(u'0'))
                                      .arg(reader.report);
            };
            const QString outcome = Outcome([&] { WriteFileBytes(At("text.txt"), "neu"); });
            return outcome.isEmpty() ? TempFileSeen().join(", ") : outcome;
        });
        QCOMPARE(watched, seen);
        QCOMPARE(Content(At("text.txt")), QByteArray("neu"));
        QCOMPARE(int(ModeOf(At("text.txt"))), mode);
    }
};

QTEST_GUILESS_MAIN(WholeFileIdentityTest)
#include "WholeFile_identity_test.moc"
