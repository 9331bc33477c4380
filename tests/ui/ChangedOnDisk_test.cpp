// A file another program changes after the window loaded it: appended to, rewritten at the same
// size, only touched, replaced by a new file of the same size and time, or removed. Saving over
// it through the real save dialog asks first, says why, and Enter answers "Nein", which leaves
// the other program's file and the pane as they are; "Ja" saves, and what was saved is then the
// state the next save compares with. Another name gets only the usual question.

#include "ByteNamedFiles.h"
#include "FileNames.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "RunGuarded.h"
#include "TestFolder.h"

#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string DosText = "Gr\x81\xE1"
                            "e aus M\x81nchen\r\n";
const std::string WindowsText = "Gr\xFC\xDF"
                                "e aus M\xFCnchen\r\n";

const QString OverwriteText =
    QStringLiteral("Die angegebene Datei existiert bereits. Soll sie überschrieben werden?");

QString ChangedText(const QString& path) {
    return QStringLiteral("Die Datei %1 wurde seit dem Laden oder letzten Speichern verändert, "
                          "wohl von einem anderen Programm. Soll sie trotzdem überschrieben "
                          "werden? Ihr jetziger Inhalt geht dann verloren.")
        .arg(path);
}

QString GoneText(const QString& path) {
    return QStringLiteral("Die Datei %1 wurde seit dem Laden oder letzten Speichern gelöscht oder "
                          "umbenannt. Soll sie neu angelegt werden?")
        .arg(path);
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) qFatal("cannot stat %s", path.c_str());
    return st;
}

void SetModified(const std::string& path, const timespec& when) {
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// What another program does to the file; the path is the file's.
using OtherProgram = std::function<void(const std::string&)>;

void Append(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const std::string more = "von anderswo\r\n";
    QCOMPARE(::write(fd, more.data(), more.size()), ssize_t(more.size()));
    ::close(fd);
}

// The same number of bytes, other ones, a second later.
void RewriteSameSize(const std::string& path) {
    const timespec before = StatOf(path).st_mtim;
    PutNamedFile(path, std::string(DosText.size(), 'x'));
    SetModified(path, {before.tv_sec + 1, before.tv_nsec});
}

// Nothing but the time, one nanosecond on.
void TouchOneNanosecondLater(const std::string& path) {
    timespec when = StatOf(path).st_mtim;
    if (++when.tv_nsec == 1'000'000'000) when = {when.tv_sec + 1, 0};
    SetModified(path, when);
}

// A new file renamed over the name, as editors save: same size, same time, another inode.
void ReplaceKeepingSizeAndTime(const std::string& path) {
    const struct stat before = StatOf(path);
    const std::string fresh = path + ".neu";
    PutNamedFile(fresh, std::string(DosText.size(), 'y'));
    SetModified(fresh, before.st_mtim);
    QCOMPARE(::rename(fresh.c_str(), path.c_str()), 0);
    const struct stat after = StatOf(path);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
}

void Remove(const std::string& path) {
    QCOMPARE(::unlink(path.c_str()), 0);
}

// Takes the proposed name with Return once the dialog lists the folder, as a user does.
DialogStep ReturnInDialog() {
    return InFileDialog([](QFileDialog* dialog) {
        QTRY_VERIFY(!ListedFiles(dialog).isEmpty());
        QWidget* keys = dialog->focusWidget();
        QVERIFY(keys != nullptr);
        QTest::keyClick(keys, Qt::Key_Return);
    });
}

// Answers the question with `how` (see Press), noting what it showed and its default button.
DialogStep AnswerNoting(const QString& how, BoxSeen* seen, QString* defaultButton) {
    return InBox([=](QMessageBox* box) {
        *seen = Look(box);
        *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        Press(box, how);
    });
}

} // namespace

Q_DECLARE_METATYPE(OtherProgram)

class ChangedOnDiskTest : public QObject, MainWindowFixture, TestFolder {
    Q_OBJECT

    std::string File() const { return At("BRIEF.TXT").toStdString(); }

    void Load(const std::string& path) {
        RunGuarded([&] { form_->LoadFile(FileNameFromBytes(path)); });
        QCOMPARE(form_->Memo1->Text(), DosText);
    }

    // Alt+S with the dialog steps given; the command has ended when it returns. Offscreen no
    // window manager gives the keyboard back to the window once a dialog has closed; the test
    // does what it would.
    void Save(DialogUser& user) {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_));
        QTest::keyClick(form_, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(user.Done());
        QCOMPARE(user.Finish(), QString());
    }

private slots:
    void initTestCase() { StartApplication(); }
    void init() {
        MakeTestFolder();
        OpenWindow();
    }
    void cleanup() {
        CloseWindow();
        EmptyFolder(dir_.toStdString());
        TidyTestFolder();
    }
    void cleanupTestCase() { EndApplication(); }

    void saveOverAChangedFileAsksFirst_data() {
        QTest::addColumn<OtherProgram>("other");
        QTest::addColumn<bool>("removed");
        QTest::newRow("appended") << OtherProgram(Append) << false;
        QTest::newRow("rewritten at the same size") << OtherProgram(RewriteSameSize) << false;
        QTest::newRow("touched a nanosecond later")
            << OtherProgram(TouchOneNanosecondLater) << false;
        QTest::newRow("replaced, same size and time")
            << OtherProgram(ReplaceKeepingSizeAndTime) << false;
        QTest::newRow("removed") << OtherProgram(Remove) << true;
    }
    void saveOverAChangedFileAsksFirst() {
        QFETCH(OtherProgram, other);
        QFETCH(bool, removed);
        PutNamedFile(File(), DosText);
        // The dialog lists something even when the file is gone.
        PutNamedFile(At("NEBEN.TXT").toStdString(), "daneben\r\n");
        Load(File());
        QTest::keyClick(form_, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(form_->Memo1->Text(), WindowsText);
        other(File());
        const std::string theirs = NamedFileContent(File());

        // Return in the dialog, Return on the question: the other program's file stays.
        BoxSeen question;
        QString defaultButton;
        DialogUser user;
        user.Then(ReturnInDialog()).Then(AnswerNoting("Enter", &question, &defaultButton));
        Save(user);
        QCOMPARE(question.title, QStringLiteral("Warnung"));
        QCOMPARE(question.text, removed ? GoneText(At("BRIEF.TXT")) : ChangedText(At("BRIEF.TXT")));
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.buttons, QStringList({"&Ja", "&Nein"}));
        QCOMPARE(defaultButton, QStringLiteral("&Nein"));
        QCOMPARE(NamedFileContent(File()), theirs);
        QCOMPARE(form_->Memo1->Text(), WindowsText);

        // "Ja" saves.
        DialogUser again;
        again.Then(ReturnInDialog()).Then(AnswerNoting("Alt+J", &question, &defaultButton));
        Save(again);
        QCOMPARE(question.text, removed ? GoneText(At("BRIEF.TXT")) : ChangedText(At("BRIEF.TXT")));
        QCOMPARE(NamedFileContent(File()), WindowsText);

        // What was saved is the file as the pane knows it: only the usual question, "Ja" first.
        DialogUser third;
        third.Then(ReturnInDialog()).Then(AnswerNoting("Enter", &question, &defaultButton));
        Save(third);
        QCOMPARE(question.text, OverwriteText);
        QCOMPARE(defaultButton, QStringLiteral("&Ja"));
        QCOMPARE(NamedFileContent(File()), WindowsText);
    }

    // Saving under another name is no save over the loaded file; the loaded file is still
    // compared with when the save comes back to it. Loading it again takes it as it is now.
    void otherNamesAndReloadsAskOnlyTheUsual() {
        PutNamedFile(File(), DosText);
        const std::string other = At("ANDERS.TXT").toStdString();
        PutNamedFile(other, "anders\r\n");
        Load(File());
        Append(File());
        const std::string theirs = NamedFileContent(File());

        BoxSeen question;
        QString defaultButton;
        DialogUser elsewhere;
        elsewhere.Then(Choose(At("ANDERS.TXT")))
            .Then(AnswerNoting("Enter", &question, &defaultButton));
        Save(elsewhere);
        QCOMPARE(question.text, OverwriteText);
        QCOMPARE(NamedFileContent(other), DosText);
        QCOMPARE(NamedFileContent(File()), theirs);

        DialogUser back;
        back.Then(ReturnInDialog()).Then(AnswerNoting("Escape", &question, &defaultButton));
        Save(back);
        QCOMPARE(question.text, ChangedText(At("BRIEF.TXT")));
        QCOMPARE(NamedFileContent(File()), theirs);

        RunGuarded([&] { form_->LoadFile(FileNameFromBytes(File())); });
        QCOMPARE(form_->Memo1->Text(), theirs);
        DialogUser reloaded;
        reloaded.Then(ReturnInDialog()).Then(AnswerNoting("Enter", &question, &defaultButton));
        Save(reloaded);
        QCOMPARE(question.text, OverwriteText);
        QCOMPARE(NamedFileContent(File()), theirs);
    }
};

QTEST_MAIN(ChangedOnDiskTest)
#include "ChangedOnDisk_test.moc"
