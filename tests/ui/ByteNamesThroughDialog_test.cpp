// A file whose name is not UTF-8, loaded as the command line loads it, converted and saved
// through Qt's real save dialog as a user does it: the dialog has listed the folder, Return takes
// the proposed name, "Ja" answers the overwrite question. The text must reach the loaded file
// itself, never a file a lossy reading of its name would give, whether the program runs in the
// file's folder (named bare or by its full path) or in another folder holding such files too. A
// name the user types is taken as typed.

#include "ByteNamedFiles.h"
#include "FileNames.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "RunGuarded.h"
#include "TestFolder.h"
#include "WorkingFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSet>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string Str(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

const std::string DosText = "Gr\x81\xE1"
                            "e aus M\x81nchen\r\n";
const std::string WindowsText = "Gr\xFC\xDF"
                                "e aus M\xFCnchen\r\n";
const std::string Decoy = "falsche Datei\n";

// The files Qt itself reads in the folder the dialog shows, through the dialog's filter: all a
// user can be shown there. Qt 6.8 ends reading a folder at the first name that is no UTF-8, so
// which of the folder's files these are, if any, depends on the order the file system keeps.
QSet<QString> ReadableFiles(QFileDialog* dialog) {
    const auto* files = qobject_cast<const QFileSystemModel*>(dialog->proxyModel()->sourceModel());
    QSet<QString> names;
    for (const QFileInfo& entry :
         QDir(dialog->directory()).entryInfoList(files->nameFilters(), files->filter()))
        if (!entry.isDir()) names << entry.fileName();
    return names;
}

// Waits until the dialog lists the folder's files, as a user sees them before pressing a key.
void WaitUntilListed(QFileDialog* dialog) {
    const QSet<QString> readable = ReadableFiles(dialog);
    const auto listed = [dialog] {
        const QStringList names = ListedFiles(dialog);
        return QSet<QString>(names.cbegin(), names.cend());
    };
    QTRY_VERIFY(listed().contains(readable));
}

// Presses Return where the dialog keeps the keyboard, once the folder is listed.
void PressReturnOnceListed(QFileDialog* dialog) {
    WaitUntilListed(dialog);
    QWidget* keys = dialog->focusWidget();
    QVERIFY(keys != nullptr);
    QTest::keyClick(keys, Qt::Key_Return);
}

// Types `name` into the name field, character by character as a keyboard layout gives them
// (QTest's own typing knows ASCII only), and presses Return.
std::function<void(QFileDialog*)> TypeAndReturn(const QString& name) {
    return [name](QFileDialog* dialog) {
        WaitUntilListed(dialog);
        QLineEdit* edit = NameEdit(dialog);
        Focus(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : name)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(edit->text(), name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// Where the program is started, and how the file is named on its command line.
enum class Start { InFolderByName, InFolderByPath, ElsewhereByPath };

} // namespace

Q_DECLARE_METATYPE(Start)

class ByteNamesThroughDialogTest : public QObject, MainWindowFixture, TestFolder {
    Q_OBJECT

    std::string Folder() const { return dir_.toStdString(); }

    // Each name and the files a lossy reading of it names: U+FFFD for each byte that is no
    // UTF-8, the byte left out, and for the Latin-1 name its letters written as UTF-8.
    static void Names() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QList<QByteArray>>("decoys");
        QTest::addColumn<Start>("start");
        const QList<QByteArray> ff{"brief\xEF\xBF\xBD.txt", "brief.txt"};
        const QList<QByteArray> latin1{"Gr\xEF\xBF\xBD\xEF\xBF\xBD"
                                       "e.txt",
                                       "Gr\xC3\xBC\xC3\x9F"
                                       "e.txt",
                                       "Gre.txt"};
        for (const auto& [start, where] :
             {std::pair{Start::InFolderByName, "in its folder by name"},
              std::pair{Start::InFolderByPath, "in its folder by path"},
              std::pair{Start::ElsewhereByPath, "elsewhere by path"}}) {
            QTest::addRow("0xFF, %s", where) << QByteArray("brief\xFF.txt") << ff << start;
            QTest::addRow("0x8E, %s", where) << QByteArray("brief\x8E.txt") << ff << start;
            QTest::addRow("Latin-1, %s", where) << QByteArray("Gr\xFC\xDF"
                                                              "e.txt")
                                                << latin1 << start;
        }
    }

    std::string Elsewhere() const { return Folder() + "/anderswo"; }

    // Puts the file and its decoys into the test's folder, the decoys also into the folder the
    // program may be started in instead, and loads the file as the command line gives it. Keeps
    // the working folder the program was started in until the test ends.
    void StartWith(const std::string& name, const QList<QByteArray>& decoys, Start start) {
        PutNamedFile(Folder() + '/' + name, DosText);
        QCOMPARE(::mkdir(Elsewhere().c_str(), 0755), 0);
        for (const QByteArray& decoy : decoys) {
            PutNamedFile(Folder() + '/' + Str(decoy), Decoy);
            PutNamedFile(Elsewhere() + '/' + Str(decoy), Decoy);
        }
        working_ = std::make_unique<WorkingFolder>(start == Start::ElsewhereByPath ? Elsewhere()
                                                                                   : Folder());
        const QString given =
            FileNameFromBytes(start == Start::InFolderByName ? name : Folder() + '/' + name);
        RunGuarded([&] { form_->LoadFile(given); });
        QCOMPARE(form_->Memo1->Text(), DosText);
    }

    void ExpectDecoysKept(const QList<QByteArray>& decoys) {
        for (const std::string& folder : {Folder(), Elsewhere()})
            for (const QByteArray& decoy : decoys)
                QVERIFY2(NamedFileContent(folder + '/' + Str(decoy)) == Decoy,
                         (folder + '/' + Printable(Str(decoy))).c_str());
    }

    // Alt+D, then Alt+S; each mnemonic clicks its button after a short visible press.
    void ConvertAndSave(DialogUser& user) {
        QTest::keyClick(form_, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(form_->Memo1->Text(), WindowsText);
        QTest::keyClick(form_, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(user.Done());
        QCOMPARE(user.Finish(), QString());
    }

    std::unique_ptr<WorkingFolder> working_;

private slots:
    void initTestCase() { StartApplication(); }
    void init() {
        MakeTestFolder();
        OpenWindow();
    }
    void cleanup() {
        CloseWindow();
        working_.reset();
        for (const std::string& name : FolderListing(Folder()))
            EmptyFolder(Folder() + '/' + name); // the folders in it, before it
        EmptyFolder(Folder());
        TidyTestFolder();
    }
    void cleanupTestCase() { EndApplication(); }

    // Alt+D, Alt+S, Return, "Ja": the loaded file holds the converted text.
    void proposedNameSavesTheLoadedFile_data() { Names(); }
    void proposedNameSavesTheLoadedFile() {
        QFETCH(QByteArray, name);
        QFETCH(QList<QByteArray>, decoys);
        QFETCH(Start, start);
        StartWith(Str(name), decoys, start);
        const std::vector<std::string> before = FolderListing(Folder());

        BoxSeen question;
        DialogUser user;
        user.Then(InFileDialog(PressReturnOnceListed)).Then(Answer("Enter", &question));
        ConvertAndSave(user);
        QCOMPARE(question.text, QStringLiteral("Die angegebene Datei existiert bereits. Soll sie "
                                               "überschrieben werden?"));

        QCOMPARE(NamedFileContent(Folder() + '/' + Str(name)), WindowsText);
        ExpectDecoysKept(decoys);
        QCOMPARE(FolderListing(Folder()), before);
    }

    // Qt cannot open a folder whose own name is no UTF-8 and stays on the folder a file dialog
    // showed last: the proposed name is saved there, as the dialog shows it, with its own bytes.
    void folderQtCannotOpenSavesWhereShown() {
        const std::string folder = Folder() + "/Ordner\xFF";
        QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
        QCOMPARE(::mkdir(Elsewhere().c_str(), 0755), 0);
        PutNamedFile(folder + "/brief\xFF.txt", DosText);
        PutNamedFile(Elsewhere() + "/daneben.txt", Decoy); // something for the dialog to list
        QFileDialog().setDirectory(FileNameFromBytes(Elsewhere())); // the folder shown last
        RunGuarded([&] { form_->LoadFile(FileNameFromBytes(folder + "/brief\xFF.txt")); });
        QCOMPARE(form_->Memo1->Text(), DosText);

        QString shown;
        DialogUser user;
        user.Then(InFileDialog([this, &shown](QFileDialog* dialog) {
            shown = dialog->directory().absolutePath();
            // Written nowhere else, should the dialog show another folder.
            if (shown == FileNameFromBytes(Elsewhere())) PressReturnOnceListed(dialog);
        }));
        ConvertAndSave(user);
        QCOMPARE(shown, FileNameFromBytes(Elsewhere()));
        QCOMPARE(NamedFileContent(Elsewhere() + "/brief\xFF.txt"), WindowsText);
        QCOMPARE(NamedFileContent(folder + "/brief\xFF.txt"), DosText);
        QCOMPARE(FolderListing(Elsewhere()),
                 (std::vector<std::string>{"brief\xFF.txt", "daneben.txt"}));
    }

    // The user types the name a lossy reading shows: the text goes where the name says.
    void typedNameIsTakenAsTyped() {
        const QList<QByteArray> decoys{"brief\xEF\xBF\xBD.txt"};
        StartWith("brief\xFF.txt", decoys, Start::InFolderByName);

        DialogUser user;
        user.Then(InFileDialog(TypeAndReturn(QStringLiteral("brief\uFFFD.txt"))))
            .Then(Answer("Enter"));
        ConvertAndSave(user);

        QCOMPARE(NamedFileContent(Folder() + "/brief\xEF\xBF\xBD.txt"), WindowsText);
        QCOMPARE(NamedFileContent(Folder() + "/brief\xFF.txt"), DosText);
    }
};

QTEST_MAIN(ByteNamesThroughDialogTest)
#include "ByteNamesThroughDialog_test.moc"
