// The main window's file dialogs and questions, driven as a user drives them: the real file
// dialogs and message boxes are filled in and answered from a timer while the command waits on
// them. Cancelled and empty choices, the names proposed, the overwrite question and the filters.

#include "FileBytes.h"
#include "FileCommandsFixture.h"
#include "FileDialogDriver.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QtTest>

// Each test lines up its steps in a DialogUser first and then passes it to Click, because the
// command does not return until its dialogs are closed. The folder and the window are set up again
// for every test and data row, which is why the folder's entries can be compared as a complete
// list.
class DosToWinFilesDialogsTest : public QObject, FileCommandsFixture {
    Q_OBJECT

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
        // The pane now differs from the file, so either mistake would show: a load would bring
        // back "Datei", and a save would write "Bereich" into a.txt.
        form_->Memo1->SetText("Bereich\r\n");
        DialogUser user;
        // A name and a filter are chosen before cancelling, so that a choice kept by mistake would
        // turn up in the checks below.
        user.Then(Cancel([this](QFileDialog* dialog) {
            TypeName(dialog, At("anders.txt"));
            ChooseFilter(dialog, 1);
        }));
        Click(save ? form_->SaveBtn : form_->LoadBtn, user);
        QCOMPARE(form_->Memo1->Text(), "Bereich\r\n");
        QCOMPARE(Content(At("a.txt")), "Datei\r\n");
        QCOMPARE(Entries(dir_), QStringList{"a.txt"});
        QCOMPARE(form_->OpenDialog1->FileName(), At("a.txt"));
        // FilterIndex counts from 1 and ChooseFilter from 0. The abandoned choice of 1 meant the
        // second filter, so an index of 1 here means that the first one still holds.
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
        // The folder row begins with a real file, because the dialog would open a folder instead
        // of accepting it.
        if (folder) PutFile(path, "war einmal eine Datei");
        form_->Memo1->SetText("bleibt\r\n");
        DialogUser user;
        user.Then(InFileDialog([path, folder](QFileDialog* dialog) {
            // fileSelected is emitted as the dialog accepts the name, before the waiting command
            // goes on. The file is thus swapped for a folder after the dialog's own check and
            // before the load.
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
        // The dialog keeps the accepted name even though nothing was loaded from it.
        QCOMPARE(form_->OpenDialog1->FileName(), path);
    }

    void firstSaveProposesNoNameAndEmptyPaneWritesNothing() {
        // The placeholder proves that the step ran. Starting from an empty string, the comparison
        // with QString() would pass even if no dialog had appeared.
        QString proposedName = "<not shown>";
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* dialog) {
            proposedName = NameEdit(dialog)->text();
            TypeName(dialog, At("leer.txt"));
            Confirm(dialog);
        }));
        Click(form_->SaveBtn, user); // a new file: no question
        QCOMPARE(proposedName, QString());
        // Existence is checked separately, so that the empty content below is known to be that of
        // a file really created.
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
        // The two dialogs remember their names separately: after this save one holds b.txt and the
        // other still a.txt. The next save has to propose the latter.
        QCOMPARE(form_->SaveDialog1->FileName(), At("b.txt"));
        QCOMPARE(form_->OpenDialog1->FileName(), At("a.txt"));

        QString proposedSave, proposedLoad;
        DialogUser again;
        again.Then(Cancel([&](QFileDialog* dialog) {
            // Folder and name are joined so that the full path can be compared. If the field
            // already holds an absolute path, QDir::filePath returns it unchanged.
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

    // Enter stands for the default button, "Ja". Escape and closing the box both have to count as
    // "Nein".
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
        // The old content is far longer than the five bytes of "neu\r\n", so a save that wrote
        // over the start without truncating would leave a tail and fail the comparison.
        QByteArray old;
        for (int i = 0; i < 200; ++i)
            old += "alte Zeile, viel l\xE4nger als der neue Text\r\n";
        PutFile(At("vorhanden.txt"), old);
        form_->Memo1->SetText("neu\r\n");
        BoxSeen box;
        DialogUser user;
        // The steps run in this order: the file dialog has to be accepted before the question can
        // appear.
        user.Then(Choose(At("vorhanden.txt"))).Then(Answer(answer, &box));
        Click(form_->SaveBtn, user);
        QCOMPARE(box.title, "Warnung");
        QCOMPARE(box.text, OverwriteText);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, (QStringList{"&Ja", "&Nein"}));
        QCOMPARE(Content(At("vorhanden.txt")), replaced ? QByteArray("neu\r\n") : old);
        // Neither answer may leave a second file behind, such as a temporary or backup copy.
        QCOMPARE(Entries(dir_), QStringList{"vorhanden.txt"});
        QCOMPARE(form_->Memo1->Text(), "neu\r\n");
    }

    // DOS programs write upper-case names; the window's dialogs list them as text files, and
    // each dialog starts with the filter choice last made in it.
    void dialogsListTextFilesAndKeepTheFilterChoice() {
        // Three of the five names count as text files, whatever the case of their extension.
        // daten.csv and LIESMICH, which has no extension, appear only under "Alle Dateien". Each
        // file contains its own name, so the pane shows which one was loaded.
        for (const char* name : {"README.TXT", "BRIEF.DOK", "notiz.txt", "daten.csv", "LIESMICH"})
            PutFile(At(name), QByteArray(name) + "\r\n");
        QStringList captions, textFiles;
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* dialog) {
            TypeName(dialog, dir_); // a folder: the dialog opens it
            QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
            QTRY_COMPARE(dialog->directory().absolutePath(), dir_);
            captions = FilterCaptions(dialog);
            // The dialog fills its list in the background, so the expected number is awaited
            // before the names are read: 3 with the first filter, then 5 with the second.
            QTRY_COMPARE(ListedFiles(dialog).size(), 3);
            textFiles = ListedFiles(dialog);
            ChooseFilter(dialog, 1);
            QTRY_COMPARE(ListedFiles(dialog).size(), 5);
            // A bare name is enough here because the dialog has already moved to the test folder.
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
        // The choice made in the load dialog does not carry over: the save dialog still starts
        // with its first filter and so lists the same three files.
        QCOMPARE(saveStartsOn, "Textdateien");
        QCOMPARE(savesTextFiles, textFiles);
    }
};

QTEST_MAIN(DosToWinFilesDialogsTest)
#include "DosToWinFiles_dialogs_test.moc"
