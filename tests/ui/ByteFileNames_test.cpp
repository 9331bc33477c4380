// File names that are not UTF-8 (a DOS-era name with 0x8E or 0xFF, a name with a line break),
// given on the command line or dropped from a file manager, in the real window: the file of
// exactly that name is loaded and saved, no other file is read, written or made, and the error
// box shows the name with its bytes escaped.

#include "ByteNamedFiles.h"
#include "FileDrops.h"
#include "FileNames.h"
#include "MainWindowFixture.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "RunGuarded.h"
#include "TestFolder.h"
#include "WorkingFolder.h"

#include <QMimeData>
#include <QtTest>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

std::string Str(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

const std::string Right = "richtige Datei\n";
const std::string Decoy = "falsche Datei\n";

} // namespace

class ByteFileNamesTest : public QObject, MainWindowFixture, TestFolder {
    Q_OBJECT

    std::string Folder() const { return dir_.toStdString(); }

    // Each name, and the file a lossy reading of it would open instead: 0x8E left out, 0xFF
    // read as U+FFFD, a name cut at its line break; a UTF-8 name beside its Latin-1 twin.
    static void Names() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("decoy");
        QTest::addColumn<QString>("shown"); // in a message
        QTest::newRow("0x8E") << QByteArray("BRIEF\x8E.TXT") << QByteArray("BRIEF.TXT")
                              << QStringLiteral("BRIEF\\x8E.TXT");
        QTest::newRow("0xFF") << QByteArray("a\xFF.txt") << QByteArray("a\xEF\xBF\xBD.txt")
                              << QStringLiteral("a\\xFF.txt");
        // Without an extension the save keeps the name of the existing file, adding no ".txt".
        QTest::newRow("0x8E, no extension")
            << QByteArray("LIES\x8E") << QByteArray("LIES") << QStringLiteral("LIES\\x8E");
        QTest::newRow("line break") << QByteArray("zwei\nZeilen.txt") << QByteArray("zwei")
                                    << QStringLiteral("zwei\\x0AZeilen.txt");
        QTest::newRow("UTF-8 umlauts") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                     "e.txt")
                                       << QByteArray("Gr\xFC\xDF"
                                                     "e.txt")
                                       << QStringLiteral("Grüße.txt");
    }

    // Loads a name as the program does with the one on its command line: relative to the
    // working folder, the error box shown by the guard.
    void LoadAsGiven(const std::string& name) {
        const WorkingFolder working(dir_.toLocal8Bit().toStdString());
        const QString path = FileNameFromBytes(name);
        RunGuarded([&] { form_->LoadFile(path); });
    }

private slots:
    void initTestCase() { StartApplication(); }
    void init() {
        MakeTestFolder();
        OpenWindow();
    }
    void cleanup() {
        CloseWindow();
        EmptyFolder(Folder());
        TidyTestFolder();
    }
    void cleanupTestCase() { EndApplication(); }

    void commandLineNameLoadsAndSavesThatFile_data() { Names(); }
    void commandLineNameLoadsAndSavesThatFile() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, decoy);
        const std::string path = Folder() + '/' + Str(name);
        PutNamedFile(path, Right);
        PutNamedFile(Folder() + '/' + Str(decoy), Decoy);
        const std::vector<std::string> before = FolderListing(Folder());

        DialogUser none; // no box may come up
        LoadAsGiven(Str(name));
        QCOMPARE(none.Finish(), QString());
        QCOMPARE(form_->Memo1->Text(), "richtige Datei\r\n"s);
        QCOMPARE(FileNameBytes(form_->OpenDialog1->FileName()), path);

        // Saved back under the name the dialog proposes: the same file, after the question.
        form_->Memo1->SetText("neu\r\n");
        QString proposed;
        BoxSeen question;
        DialogUser user;
        user.Then(TakeProposed(&proposed)).Then(Answer("Enter", &question));
        QTest::mouseClick(form_->SaveBtn, Qt::LeftButton);
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(question.title, QStringLiteral("Warnung"));
        QCOMPARE(FileNameBytes(proposed), path);
        QCOMPARE(NamedFileContent(path), "neu\r\n"s);
        QCOMPARE(NamedFileContent(Folder() + '/' + Str(decoy)), Decoy);
        QCOMPARE(FolderListing(Folder()), before);
    }

    // A FIFO of that name is refused on loading and on saving; both boxes name it readably.
    void messagesShowTheNameEscaped_data() { Names(); }
    void messagesShowTheNameEscaped() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, decoy);
        QFETCH(QString, shown);
        const std::string path = Folder() + '/' + Str(name);
        QCOMPARE(::mkfifo(path.c_str(), 0644), 0);
        PutNamedFile(Folder() + '/' + Str(decoy), Decoy);
        const std::vector<std::string> before = FolderListing(Folder());
        form_->Memo1->SetText("bleibt\r\n");

        BoxSeen onLoad, onSave;
        DialogUser loading;
        loading.Then(Answer("OK", &onLoad));
        LoadAsGiven(Str(name));
        QCOMPARE(loading.Finish(), QString());
        // The name as given, relative to the working folder.
        QCOMPARE(onLoad.text, "Datei " + shown + " kann nicht geöffnet werden.");

        DialogUser saving;
        saving.Then(TakeProposed()).Then(Answer("OK", &onSave));
        QTest::mouseClick(form_->SaveBtn, Qt::LeftButton);
        QCOMPARE(saving.Finish(), QString());
        // The name the dialog proposed, the whole path.
        QCOMPARE(onSave.text, "Datei " + dir_ + '/' + shown + " kann nicht erstellt werden.");

        QCOMPARE(form_->Memo1->Text(), "bleibt\r\n"s);
        QCOMPARE(NamedFileContent(Folder() + '/' + Str(decoy)), Decoy);
        QCOMPARE(FolderListing(Folder()), before);
    }

    // A file manager sends the name's bytes percent-encoded, whatever they are.
    void droppedNameLoadsThatFile_data() {
        QTest::addColumn<QString>("url"); // after the folder's URL
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("decoy");
        QTest::addColumn<QString>("refusal"); // the error box, where there is one
        QTest::newRow("0x8E") << "BRIEF%8E.TXT" << QByteArray("BRIEF\x8E.TXT")
                              << QByteArray("BRIEF.TXT") << QString();
        QTest::newRow("0xFF") << "a%FF.txt" << QByteArray("a\xFF.txt")
                              << QByteArray("a\xEF\xBF\xBD.txt") << QString();
        QTest::newRow("line break") << "zwei%0AZeilen.txt" << QByteArray("zwei\nZeilen.txt")
                                    << QByteArray("zwei") << QString();
        QTest::newRow("Latin-1 umlauts") << "Gr%FC%DFe.txt"
                                         << QByteArray("Gr\xFC\xDF"
                                                       "e.txt")
                                         << QByteArray("Gr\xEF\xBF\xBD\xEF\xBF\xBD"
                                                       "e.txt")
                                         << QString();
        QTest::newRow("UTF-8 umlauts") << "Gr%C3%BC%C3%9Fe.txt"
                                       << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                     "e.txt")
                                       << QByteArray("Gr\xFC\xDF"
                                                     "e.txt")
                                       << QString();
        // Characters a URL gives meanings of its own, escaped as file managers send them.
        QTest::newRow("percent, hash and question mark")
            << "100%25%20%231%3F.txt" << QByteArray("100% #1?.txt") << QByteArray("100")
            << QString();
        // No file can have it; read up to the NUL the name would be another file's.
        QTest::newRow("NUL names nothing")
            << "zwei%00Zeilen.txt" << QByteArray() << QByteArray("zwei")
            << QStringLiteral("Nur lokale Dateien können geladen werden.");
    }
    void droppedNameLoadsThatFile() {
        QFETCH(QString, url);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, decoy);
        QFETCH(QString, refusal);
        const std::string path = Folder() + '/' + Str(name);
        if (!name.isEmpty()) PutNamedFile(path, Right);
        PutNamedFile(Folder() + '/' + Str(decoy), Decoy);
        const std::vector<std::string> before = FolderListing(Folder());
        form_->Memo1->SetText("bleibt\r\n");
        const QString proposed = form_->OpenDialog1->FileName();

        QMimeData data;
        FileManagerData(data, {QUrl(QUrl::fromLocalFile(dir_).toString() + '/' + url)});
        BoxSeen box;
        DialogUser user;
        if (!refusal.isEmpty()) user.Then(Answer("OK", &box));
        DropOn(form_->Memo1->viewport(), data);
        // The load runs once the drop has ended.
        const bool loads = refusal.isEmpty();
        QTRY_VERIFY(user.Done() && (form_->Memo1->Text() != "bleibt\r\n") == loads);
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(box.text, refusal);
        if (!loads) {
            QCOMPARE(form_->Memo1->Text(), "bleibt\r\n"s);
            QCOMPARE(form_->OpenDialog1->FileName(), proposed);
        } else {
            QCOMPARE(form_->Memo1->Text(), "richtige Datei\r\n"s);
            QCOMPARE(FileNameBytes(form_->OpenDialog1->FileName()), path);
        }
        QCOMPARE(NamedFileContent(Folder() + '/' + Str(decoy)), Decoy);
        QCOMPARE(FolderListing(Folder()), before);
    }
};

QTEST_MAIN(ByteFileNamesTest)
#include "ByteFileNames_test.moc"
