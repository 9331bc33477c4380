// The file commands of the main window, driven as a user drives them: the real file dialogs and
// message boxes are filled in and answered from a timer while the command waits on them.

#include "CodepageText.h"
#include "FileBytes.h"
#include "FileDialogDriver.h"
#include "LineBreaks.h"
#include "MainWindowFixture.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// What the pane shows, line breaks as '\n'.
QString Shown(const TMemo& memo) {
    return Win1252ToUnicode(memo.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

constexpr uid_t Nobody = 65534;

const QString OverwriteText =
    QStringLiteral("Die angegebene Datei existiert bereits. Soll sie überschrieben werden?");

std::string Str(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Every byte value except CR and LF, in lines of 32 with CR LF breaks.
std::string AllBytesButBreaks() {
    std::string text;
    for (int value = 0; value < 256; ++value) {
        if (value == '\r' || value == '\n') continue;
        text.push_back(char(value));
        if (text.size() % 34 == 32) text += "\r\n";
    }
    return text;
}

// ---- conditions a fault needs while the command runs ----

// Lets this thread's file access run as the unprivileged user "nobody", so that a file without
// read permission stays unreadable also when the tests run as root. Only the file-system
// identity of the calling thread changes (and root's file capabilities with it), so the rest of
// the test process is not affected and the old identity comes back at the end.
class FileAccessAsNobody {
public:
    FileAccessAsNobody() {
        if (::geteuid() != 0) return;
        ::setfsgid(Nobody);
        ::setfsuid(Nobody);
    }
    ~FileAccessAsNobody() {
        if (::geteuid() != 0) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    FileAccessAsNobody(const FileAccessAsNobody&) = delete;
    FileAccessAsNobody& operator=(const FileAccessAsNobody&) = delete;
};

// Lowers the file size limit of the process, with SIGXFSZ ignored so that a write beyond it
// fails instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Holds an exclusive lock on a file through a descriptor of its own, as another program writing
// the file would.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC)) {
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~ExclusiveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

// Ends the test program with a message when a command has not come back after a long while:
// a command that waits on a FIFO would otherwise freeze the test instead of failing it.
class HangGuard {
public:
    explicit HangGuard(const char* what) : what_(what), thread_([this] { Watch(); }) {}
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wake_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
            std::fprintf(stderr, "FAIL: the command froze: %s\n", what_);
            std::_Exit(1);
        }
    }

    const char* what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// ---- the faults of the file commands: how each is brought about, and what it leaves ----

const QByteArray OldContent = "alter Inhalt\r\n";

// What a fault's set-up puts in place for the command and what the checks afterwards need.
struct FaultScene {
    QString path; // the file the user chooses
    QString folder;
    TMemo* pane = nullptr;
    std::string paneText = "im Bereich\r\n";
    QStringList entriesBefore;
    QString skip; // why the fault cannot be brought about here
    bool asksOverwrite = false;
    std::function<void(QFileDialog*)> whileChoosing; // before the name is confirmed
    std::function<void()> onceChosen;                // right after it is confirmed
    std::unique_ptr<ExclusiveLock> lock;
    std::unique_ptr<FileAccessAsNobody> asNobody;
    std::unique_ptr<FileSizeLimit> limit;

    QByteArray Native() const { return QFile::encodeName(path); }
    // The conditions end once the command is back, before anything is checked.
    void EndConditions() {
        limit.reset();
        asNobody.reset();
        lock.reset();
    }
};

using Arrange = std::function<void(FaultScene&)>;
using Check = std::function<void(const FaultScene&)>;

// One row of the fault table: the command, the file chosen (relative to the test's folder),
// the message the error box must show ("@" stands for the file's full path), how the fault is
// brought about and what must hold of the folder and the file afterwards.
struct Fault {
    bool save = false;
    QString name;
    QString message;
    Arrange arrange;
    Check leaves;
};

void Nothing(FaultScene&) {}

void OldFile(FaultScene& scene) {
    PutFile(scene.path, OldContent);
}

void Fifo(FaultScene& scene) {
    QCOMPARE(::mkfifo(scene.Native().constData(), 0644), 0);
}

void LockedByAnother(FaultScene& scene) {
    OldFile(scene);
    scene.lock = std::make_unique<ExclusiveLock>(scene.path);
    QVERIFY(scene.lock->Locked());
}

void Unreadable(FaultScene& scene) {
    OldFile(scene);
    QCOMPARE(::chmod(scene.Native().constData(), 0), 0);
    scene.asNobody = std::make_unique<FileAccessAsNobody>();
    const int probe = ::open(scene.Native().constData(), O_RDONLY);
    if (probe >= 0) {
        ::close(probe);
        scene.skip = QStringLiteral("file permissions cannot be taken away here");
    }
}

// A sparse file, cheap however large it claims to be; with `lineEvery` an LF ends each stretch of
// that many bytes.
void SparseFile(const FaultScene& scene, off_t size, off_t lineEvery = 0) {
    const int fd = ::open(scene.Native().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, size), 0);
    if (lineEvery > 0)
        for (off_t end = lineEvery; end < size; end += lineEvery)
            QCOMPARE(::pwrite(fd, "\n", 1, end - 1), ssize_t(1));
    ::close(fd);
}

void OverCapacity(FaultScene& scene) {
    SparseFile(scene, off_t(scene.pane->MaxBytes()) + 1);
}

// Exactly the capacity in lines of 1 MiB ending in LF: it fits as it is, but not once every LF
// has become CR LF. It is read whole, so it meets a smaller capacity.
void OutgrowsCapacity(FaultScene& scene) {
    scene.pane->SetMaxBytes(std::size_t{64} << 20);
    SparseFile(scene, off_t(scene.pane->MaxBytes()), 1 << 20);
}

// The chosen file is replaced by a folder between the dialog and the writing.
void BecomesFolder(FaultScene& scene) {
    OldFile(scene);
    scene.whileChoosing = [path = scene.path](QFileDialog* dialog) {
        QObject::connect(dialog, &QFileDialog::fileSelected, [path] {
            QFile::remove(path);
            QDir().mkdir(path);
        });
    };
}

// The disk takes only part of a long text; only the command's own writing is limited, not the
// test's setting up.
void HitsSizeLimit(FaultScene& scene) {
    OldFile(scene);
    for (int i = 0; i < 2000; ++i)
        scene.paneText += "eine Zeile, die den Platz bis zur Grenze f\xFCllt\r\n";
    scene.asksOverwrite = true;
    scene.onceChosen = [&scene] { scene.limit = std::make_unique<FileSizeLimit>(4096); };
}

// No half-written or temporary files.
void AddsNoFile(const FaultScene& scene) {
    QCOMPARE(Entries(scene.folder), scene.entriesBefore);
}

void KeepsOldFile(const FaultScene& scene) {
    AddsNoFile(scene);
    QCOMPARE(::chmod(scene.Native().constData(), 0644), 0);
    QCOMPARE(Content(scene.path), OldContent);
}

void StaysFifo(const FaultScene& scene) {
    AddsNoFile(scene);
    struct stat st {};
    QCOMPARE(::stat(scene.Native().constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

void IsFolder(const FaultScene& scene) {
    QVERIFY(QFileInfo(scene.path).isDir());
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class DosToWinFilesTest : public QObject, MainWindowFixture, TestFolder {
    Q_OBJECT

    // Clicks a file command's button; the user plays their steps while it runs. Returns when the
    // command has ended, with every step played and no window left that nobody expected.
    void Click(QAbstractButton* button, DialogUser& user) {
        QTest::mouseClick(button, Qt::LeftButton);
        // The click runs the whole command, dialogs and boxes included, before it returns.
        QCOMPARE(user.Finish(), QString());
    }

    void Load(const QString& path) {
        DialogUser user;
        user.Then(Choose(path));
        Click(form_->LoadBtn, user);
    }

private slots:
    void initTestCase() { StartApplication(); }

    void init() {
        MakeTestFolder(0755); // reachable by the unprivileged user
        OpenWindow();
    }

    void cleanup() {
        CloseWindow();
        TidyTestFolder();
    }

    void cleanupTestCase() { EndApplication(); }

    void cancelChangesNothing_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    void cancelChangesNothing() {
        QFETCH(bool, save);
        PutFile(At("a.txt"), "Datei\r\n");
        Load(At("a.txt"));
        form_->Memo1->SetText("Bereich\r\n");
        DialogUser user;
        user.Then(Cancel([this](QFileDialog* dialog) {
            TypeName(dialog, At("anders.txt"));
            ChooseFilter(dialog, 1);
        }));
        Click(save ? form_->SaveBtn : form_->LoadBtn, user);
        QCOMPARE(form_->Memo1->Text(), "Bereich\r\n");
        QCOMPARE(Content(At("a.txt")), "Datei\r\n");
        QCOMPARE(Entries(dir_), QStringList{"a.txt"});
        QCOMPARE(form_->OpenDialog1->FileName(), At("a.txt"));
        QCOMPARE(form_->OpenDialog1->FilterIndex(), 1);
        QCOMPARE(form_->SaveDialog1->FilterIndex(), 1);
    }

    // A name that names no file ends the load without a word. So does a file that has become a
    // folder by the time the dialog closes (the dialog itself opens a folder rather than
    // returning it).
    void noFileToLoadEndsSilently_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("no such file") << false;
        QTest::newRow("a folder") << true;
    }
    void noFileToLoadEndsSilently() {
        QFETCH(bool, folder);
        const QString path = At("weg.txt");
        if (folder) PutFile(path, "war einmal eine Datei");
        form_->Memo1->SetText("bleibt\r\n");
        DialogUser user;
        user.Then(InFileDialog([path, folder](QFileDialog* dialog) {
            if (folder)
                QObject::connect(dialog, &QFileDialog::fileSelected, [path] {
                    QFile::remove(path);
                    QDir().mkdir(path);
                });
            TypeName(dialog, path);
            Confirm(dialog);
        }));
        Click(form_->LoadBtn, user);
        QCOMPARE(form_->Memo1->Text(), "bleibt\r\n");
        QCOMPARE(QFileInfo(path).isDir(), folder);
        QCOMPARE(form_->OpenDialog1->FileName(), path);
    }

    // Loading makes every line break CR LF and keeps every other byte; saving writes the pane
    // exactly, so the file comes back as the pane showed it.
    void loadThenSaveBack_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("LF breaks") << QByteArray("eins\nzwei\n") << QByteArray("eins\r\nzwei\r\n");
        QTest::newRow("CR breaks") << QByteArray("eins\rzwei\r") << QByteArray("eins\r\nzwei\r\n");
        QTest::newRow("mixed breaks")
            << QByteArray("a\r\nb\nc\rd\r\n") << QByteArray("a\r\nb\r\nc\r\nd\r\n");
        QTest::newRow("LF CR is two breaks")
            << QByteArray("a\n\rb\n\r") << QByteArray("a\r\n\r\nb\r\n\r\n");
        QTest::newRow("CR LF without umlauts stays identical")
            << QByteArray("Zeile 1\r\n\r\nZeile 2\r\n") << QByteArray("Zeile 1\r\n\r\nZeile 2\r\n");
        QTest::newRow("no final break")
            << QByteArray("eins\r\nohne Ende") << QByteArray("eins\r\nohne Ende");
        QTest::newRow("only breaks") << QByteArray("\n\r\n\r") << QByteArray("\r\n\r\n\r\n");
        const std::string all = AllBytesButBreaks();
        QTest::newRow("every byte but CR and LF") << Bytes(all) << Bytes(all);
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }
    void loadThenSaveBack() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        const QString path = At("text.txt");
        PutFile(path, file);
        form_->Memo1->SetText("vorher\r\n");
        Load(path);
        QCOMPARE(Bytes(form_->Memo1->Text()), text);

        DialogUser user;
        QString proposed;
        BoxSeen box;
        user.Then(TakeProposed(&proposed)).Then(Answer("Enter", &box));
        Click(form_->SaveBtn, user);
        QCOMPARE(proposed, path);
        QCOMPARE(box.title, "Warnung");
        QCOMPARE(Content(path), text);
        QCOMPARE(Entries(dir_), QStringList{"text.txt"});
    }

    void firstSaveProposesNoNameAndEmptyPaneWritesNothing() {
        QString proposedName = "<not shown>";
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* dialog) {
            proposedName = NameEdit(dialog)->text();
            TypeName(dialog, At("leer.txt"));
            Confirm(dialog);
        }));
        Click(form_->SaveBtn, user); // a new file: no question
        QCOMPARE(proposedName, QString());
        QVERIFY(QFileInfo(At("leer.txt")).isFile());
        QCOMPARE(Content(At("leer.txt")), QByteArray());
    }

    // The save dialog proposes the file last loaded, not the name it saved under.
    void saveProposesTheFileLastLoaded() {
        PutFile(At("a.txt"), "Inhalt von A\r\n");
        Load(At("a.txt"));
        DialogUser saveAsB;
        saveAsB.Then(Choose(At("b.txt")));
        Click(form_->SaveBtn, saveAsB);
        QCOMPARE(Content(At("b.txt")), "Inhalt von A\r\n");
        QCOMPARE(form_->SaveDialog1->FileName(), At("b.txt"));
        QCOMPARE(form_->OpenDialog1->FileName(), At("a.txt"));

        QString proposedSave, proposedLoad;
        DialogUser again;
        again.Then(Cancel([&](QFileDialog* dialog) {
            proposedSave =
                QDir(dialog->directory().absolutePath()).filePath(NameEdit(dialog)->text());
        }));
        Click(form_->SaveBtn, again);
        QCOMPARE(proposedSave, At("a.txt"));
        DialogUser load;
        load.Then(Cancel([&](QFileDialog* dialog) {
            proposedLoad =
                QDir(dialog->directory().absolutePath()).filePath(NameEdit(dialog)->text());
        }));
        Click(form_->LoadBtn, load);
        QCOMPARE(proposedLoad, At("a.txt"));
    }

    void overwriteQuestion_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Enter") << "Enter" << true;
        QTest::newRow("click Ja") << "click &Ja" << true;
        QTest::newRow("click Nein") << "click &Nein" << false;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void overwriteQuestion() {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        QByteArray old;
        for (int i = 0; i < 200; ++i)
            old += "alte Zeile, viel l\xE4nger als der neue Text\r\n";
        PutFile(At("vorhanden.txt"), old);
        form_->Memo1->SetText("neu\r\n");
        BoxSeen box;
        DialogUser user;
        user.Then(Choose(At("vorhanden.txt"))).Then(Answer(answer, &box));
        Click(form_->SaveBtn, user);
        QCOMPARE(box.title, "Warnung");
        QCOMPARE(box.text, OverwriteText);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, (QStringList{"&Ja", "&Nein"}));
        QCOMPARE(Content(At("vorhanden.txt")), replaced ? QByteArray("neu\r\n") : old);
        QCOMPARE(Entries(dir_), QStringList{"vorhanden.txt"});
        QCOMPARE(form_->Memo1->Text(), "neu\r\n");
    }

    // DOS programs write upper-case names; the window's dialogs list them as text files, and
    // each dialog starts with the filter choice last made in it.
    void dialogsListTextFilesAndKeepTheFilterChoice() {
        for (const char* name : {"README.TXT", "BRIEF.DOK", "notiz.txt", "daten.csv", "LIESMICH"})
            PutFile(At(name), QByteArray(name) + "\r\n");
        QStringList captions, textFiles;
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* dialog) {
            TypeName(dialog, dir_); // a folder: the dialog opens it
            QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
            QTRY_COMPARE(dialog->directory().absolutePath(), dir_);
            captions = FilterCaptions(dialog);
            QTRY_COMPARE(ListedFiles(dialog).size(), 3);
            textFiles = ListedFiles(dialog);
            ChooseFilter(dialog, 1);
            QTRY_COMPARE(ListedFiles(dialog).size(), 5);
            TypeName(dialog, "README.TXT");
            Confirm(dialog);
        }));
        Click(form_->LoadBtn, user);
        QCOMPARE(captions, (QStringList{"Textdateien", "Alle Dateien"}));
        QCOMPARE(textFiles, (QStringList{"BRIEF.DOK", "README.TXT", "notiz.txt"}));
        QCOMPARE(form_->Memo1->Text(), "README.TXT\r\n");

        QString loadStartsOn, saveStartsOn;
        QStringList savesTextFiles;
        DialogUser again;
        again.Then(Cancel(
            [&](QFileDialog* dialog) { loadStartsOn = FilterCombo(dialog)->currentText(); }));
        Click(form_->LoadBtn, again);
        QCOMPARE(loadStartsOn, "Alle Dateien");
        DialogUser save;
        save.Then(Cancel([&](QFileDialog* dialog) {
            saveStartsOn = FilterCombo(dialog)->currentText();
            QTRY_COMPARE(ListedFiles(dialog).size(), 3);
            savesTextFiles = ListedFiles(dialog);
        }));
        Click(form_->SaveBtn, save);
        QCOMPARE(saveStartsOn, "Textdateien");
        QCOMPARE(savesTextFiles, textFiles);
    }

    // A file that holds what the pane already shows changes nothing: the caret stays and the
    // typing can still be undone.
    void loadingTheSameTextLeavesThePaneAlone() {
        form_->Memo1->setFocus();
        QTest::keyClicks(form_->Memo1, "abc");
        QTest::keyClick(form_->Memo1, Qt::Key_Return);
        QTest::keyClicks(form_->Memo1, "def");
        QCOMPARE(form_->Memo1->Text(), "abc\r\ndef");
        form_->Memo1->SetSelStart(2);
        PutFile(At("gleich.txt"), "abc\ndef"); // the same text once its breaks are CR LF
        QSignalSpy changed(form_->Memo1, &TMemo::textChanged);
        Load(At("gleich.txt"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(form_->Memo1->SelStart(), 2);
        QVERIFY(form_->Memo1->IsUndoAvailable());
        form_->Memo1->setFocus();
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), "abc\r\n"); // the word typed last goes
    }

    // The pane's text typed in the middle lies in pieces: each is compared where it lies, so a
    // file that differs only after the first piece, or holds one byte more, is loaded.
    void loadingComparesThePaneInPieces() {
        form_->Memo1->setFocus();
        QTest::keyClicks(form_->Memo1, "abcdef");
        form_->Memo1->SetSelStart(3);
        QTest::keyClick(form_->Memo1, Qt::Key_Return);
        QCOMPARE(form_->Memo1->Text(), "abc\r\ndef");
        QVERIFY(form_->Memo1->TextPieces().size() > 1);
        PutFile(At("gleich.txt"), "abc\ndef");
        QSignalSpy changed(form_->Memo1, &TMemo::textChanged);
        Load(At("gleich.txt"));
        QCOMPARE(changed.count(), 0);
        for (const char* other : {"abc\ndeg", "abc\ndefg", "abc\nde"}) {
            PutFile(At("anders.txt"), other);
            Load(At("anders.txt"));
            QVERIFY(form_->Memo1->Text() == NormalizeLineBreaks(std::string_view(other)));
            form_->Memo1->SetText("abc\r\ndef");
        }
    }

    // A save in place that was cut off left the old content beside the file. Each load of the
    // file says where it lies and loads the file as it is; the backup stays, also through a
    // later save in place, which makes and removes a backup of its own.
    void loadTellsOfAnInterruptedSave() {
        const QString path = At("brief.txt");
        const QString backup = At(".brief.txt.zeichwandel-alt");
        PutFile(path, "neu bis hier, alt ab hier\n");
        PutFile(backup, "ganz alt\n");
        QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(At("zweiter-name.txt"))), 0);
        for (int load = 0; load < 2; ++load) {
            BoxSeen box;
            DialogUser user;
            user.Then(Choose(path)).Then(Answer("OK", &box));
            Click(form_->LoadBtn, user);
            QCOMPARE(box.title, "Zeichwandel");
            QCOMPARE(box.text, QStringLiteral("Das letzte Speichern von %1 wurde unterbrochen; der "
                                              "vorige Inhalt liegt in %2.")
                                   .arg(path, backup));
            QCOMPARE(form_->Memo1->Text(), "neu bis hier, alt ab hier\r\n");
        }

        form_->Memo1->SetText("ganz neu\r\n");
        DialogUser save;
        save.Then(Choose(path)).Then(Answer("Enter"));
        Click(form_->SaveBtn, save);
        QCOMPARE(Content(At("zweiter-name.txt")), "ganz neu\r\n");
        QCOMPARE(Content(backup), "ganz alt\n");
        QCOMPARE(Entries(dir_),
                 (QStringList{".brief.txt.zeichwandel-alt", "brief.txt", "zweiter-name.txt"}));
    }

    // What a cut-off rename save left, its complete new text, is named too; a file under a
    // backup's name that is not ours (here one with a second name) is never called the old
    // text, and the box says so plainly.
    void loadNamesOnlyOurLeftovers() {
        const QString path = At("brief.txt");
        const QString planted = At(".brief.txt.zeichwandel-alt");
        const QString newText = At(".brief.txt.4711.tmp");
        PutFile(path, "alt\n");
        PutFile(newText, "ganz neu\n");
        PutFile(At("fremd.txt"), "fremd\n");
        QCOMPARE(::link(QFile::encodeName(At("fremd.txt")), QFile::encodeName(planted)), 0);
        BoxSeen box;
        DialogUser user;
        user.Then(Choose(path)).Then(Answer("OK", &box));
        Click(form_->LoadBtn, user);
        QCOMPARE(box.text,
                 QStringLiteral("Das letzte Speichern von %1 wurde unterbrochen; der neue Inhalt "
                                "liegt vollständig in %2. Die Datei %3 neben %1 stammt nicht von "
                                "diesem Programm (sie gehört jemand anderem, hat mehrere Namen "
                                "oder ist keine gewöhnliche Datei); sie ist keine Sicherungskopie "
                                "und bleibt beim Speichern unberührt.")
                     .arg(path, newText, planted));
        QCOMPARE(form_->Memo1->Text(), "alt\r\n");

        // A folder filled with planted names shows the first few of them.
        QVERIFY(QFile::remove(newText));
        for (int number = 2; number <= 5; ++number)
            QCOMPARE(::link(QFile::encodeName(At("fremd.txt")),
                            QFile::encodeName(planted + QStringLiteral(".%1").arg(number))),
                     0);
        BoxSeen many;
        DialogUser again;
        again.Then(Choose(path)).Then(Answer("OK", &many));
        Click(form_->LoadBtn, again);
        QCOMPARE(many.text, QStringLiteral("Die Dateien %2, %2.2, %2.3 und 2 weitere neben %1 "
                                           "stammen nicht von diesem Programm (sie gehören jemand "
                                           "anderem, haben mehrere Namen oder sind keine "
                                           "gewöhnlichen Dateien); sie sind keine "
                                           "Sicherungskopien und bleiben beim Speichern "
                                           "unberührt.")
                                .arg(path, planted));
    }

    // The program's main road, from the keyboard: a DOS file is loaded, converted and saved over
    // itself; it then holds the Windows letters, every other byte as before, CR LF breaks.
    void dosFileBecomesWindowsFile() {
        const std::string all = AllBytesButBreaks();
        const std::string words = "Gr\x81\xE1"
                                  "e aus M\x81nchen";
        const QString path = At("DOSTEXT.TXT");
        PutFile(path, Bytes(all + "\n" + words + "\n" + DosLetters));
        const std::string expected = DosToWindows(all + "\r\n" + words + "\r\n" + DosLetters);

        // Offscreen there is no window manager to give the keyboard back to the window once a
        // dialog has closed; the test does what it would.
        const auto backToWindow = [this] {
            form_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form_));
        };
        DialogUser user;
        user.Then(Choose(path));
        QTest::keyClick(form_, Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(user.Done());
        backToWindow();
        // The letters show as what the Windows code page makes of DOS bytes.
        QVERIFY(Shown(*form_->Memo1).endsWith(QString::fromUtf8("M\u0081nchen\n„”\u0081áŽ™š")));

        QTest::keyClick(form_, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(form_->Memo1->Text(), expected);
        QVERIFY(Shown(*form_->Memo1).endsWith(QString::fromUtf8("München\näöüßÄÖÜ")));

        QString proposed;
        BoxSeen box;
        user.Then(TakeProposed(&proposed)).Then(Answer("Enter", &box));
        QTest::keyClick(form_, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(user.Done());
        QCOMPARE(user.Unexpected(), QStringList());
        QCOMPARE(proposed, path);
        QCOMPARE(box.text, OverwriteText);
        QCOMPARE(Str(Content(path)), expected);
    }

    // Each failure shows its message in the error box and leaves the pane and the old file as
    // they were.
    void faultsAreReported_data() {
        QTest::addColumn<Fault>("fault");
        const QString cannotOpen = QStringLiteral("Datei @ kann nicht geöffnet werden");
        const QString cannotCreate = QStringLiteral("Datei @ kann nicht erstellt werden");
        const QString overCapacity = QStringLiteral("Text überschreitet Memo-Kapazität");
        const auto load = [](QString message, Arrange arrange, Check leaves) {
            return Fault{false, "ziel.txt", message, arrange, leaves};
        };
        const auto save = [](QString message, Arrange arrange, Check leaves,
                             QString name = "ziel.txt") {
            return Fault{true, name, message, arrange, leaves};
        };
        QTest::newRow("load an unreadable file") << load(cannotOpen, Unreadable, KeepsOldFile);
        QTest::newRow("load a locked file") << load(cannotOpen, LockedByAnother, KeepsOldFile);
        QTest::newRow("load a FIFO") << load(cannotOpen, Fifo, StaysFifo);
        // Just past the real capacity, refused by its size alone.
        QTest::newRow("load a file over the capacity")
            << load(overCapacity, OverCapacity, AddsNoFile);
        QTest::newRow("load a file that outgrows the capacity with CR LF")
            << load(overCapacity, OutgrowsCapacity, AddsNoFile);
        QTest::newRow("save into a missing folder")
            << save(cannotCreate, Nothing, AddsNoFile, "fehlt/neu.txt");
        QTest::newRow("save onto a FIFO") << save(cannotCreate, Fifo, StaysFifo);
        QTest::newRow("save onto a file that became a folder")
            << save(cannotCreate, BecomesFolder, IsFolder);
        QTest::newRow("save that fails halfway")
            << save(QStringLiteral("Stream-Write-Fehler"), HitsSizeLimit, KeepsOldFile);
    }
    void faultsAreReported() {
        QFETCH(Fault, fault);
        FaultScene scene;
        scene.path = At(fault.name);
        scene.folder = dir_;
        scene.pane = form_->Memo1;
        fault.arrange(scene);
        if (QTest::currentTestFailed()) return;
        if (!scene.skip.isEmpty()) QSKIP(qPrintable(scene.skip));
        scene.entriesBefore = Entries(dir_);
        form_->Memo1->SetText(scene.paneText);

        BoxSeen seenError;
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* dialog) {
            if (scene.whileChoosing) scene.whileChoosing(dialog);
            TypeName(dialog, scene.path);
            Confirm(dialog);
            if (scene.onceChosen) scene.onceChosen();
        }));
        if (scene.asksOverwrite) user.Then(Answer("Enter"));
        user.Then(Answer("OK", &seenError));
        {
            HangGuard guard("file command");
            Click(fault.save ? form_->SaveBtn : form_->LoadBtn, user);
        }
        scene.EndConditions();

        QCOMPARE(seenError.title, "Zeichwandel");
        QCOMPARE(seenError.icon, QMessageBox::Critical);
        QVERIFY(seenError.onlyOk);
        QCOMPARE(seenError.text, QString(fault.message).replace(u'@', scene.path) + u'.');
        QCOMPARE(form_->Memo1->Text(), scene.paneText);
        fault.leaves(scene);
        if (QTest::currentTestFailed()) return;

        // The window goes on working: the next load succeeds.
        PutFile(At("danach.txt"), "danach\n");
        Load(At("danach.txt"));
        QCOMPARE(form_->Memo1->Text(), "danach\r\n");
    }
};

QTEST_MAIN(DosToWinFilesTest)
#include "DosToWinFiles_test.moc"
