// The failures of the main window's file commands, driven as a user drives them: each shows its
// message in the error box and leaves the pane and the old file as they were.

#include "FileBytes.h"
#include "FileCommandsFixture.h"
#include "FileDialogDriver.h"
#include "FileFaults.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QtTest>

using namespace file_faults;

class DosToWinFilesFaultsTest : public QObject, FileCommandsFixture {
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

QTEST_MAIN(DosToWinFilesFaultsTest)
#include "DosToWinFiles_faults_test.moc"
