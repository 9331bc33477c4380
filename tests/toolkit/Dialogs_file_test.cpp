// The file dialogs as the form sets them up: their properties, what cancel leaves, the name and
// folder they propose, the filters and the choice among them, typed names and the options.

#include "Dialogs.h"
#include "DialogsFixture.h"
#include "FileDialogDriver.h"
#include "ModalDriver.h"

#include <QDir>
#include <QFileDialog>
#include <QtTest>

using namespace dialogs_fixture;

// Drives open and save dialogs through scripted user steps and compares what they show with what
// they hand back. Apart from the plain property test, a test configures a dialog, queues a step on
// DialogUser and then calls Execute. The step has to be queued first, because it is what answers
// the dialog while Execute is still running. What a step sees goes into locals that are compared
// after Execute, and Finish must then return an empty string. The tests share the files made once
// at the start, so none may add or remove any.
class DialogsFileTest : public QObject, DialogFolders {
    Q_OBJECT

private slots:
    void initTestCase() { MakeNamedFiles(); }

    // What the form resource writes arrives through the properties, set options included.
    void propertiesFromResource() {
        TOpenDialog dialog;
        Configure(dialog);
        QCOMPARE(dialog.Options(), TFileDialog::TOpenOptions(TFileDialog::ofHideReadOnly |
                                                             TFileDialog::ofEnableSizing));
        // Assigning replaces the whole set: the two options from Configure are gone afterwards,
        // not joined by the new one.
        QVERIFY(dialog.setProperty("Options", int(TFileDialog::ofFileMustExist)));
        QCOMPARE(dialog.Options(), TFileDialog::TOpenOptions(TFileDialog::ofFileMustExist));
        // FilterIndex counts from 1, so an untouched dialog stands on the first filter.
        QCOMPARE(dialog.FilterIndex(), 1);
        QVERIFY(dialog.FileName().isEmpty());
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }

    void cancelChangesNothing() {
        QFETCH(bool, save);
        TOpenDialog open;
        TSaveDialog saveDialog;
        // The two dialogs are sibling types, so one operand is cast to the shared base; the
        // conditional then yields a reference to the chosen object, not a copy.
        TFileDialog& dialog = save ? static_cast<TFileDialog&>(saveDialog) : open;
        Configure(dialog);
        dialog.SetFileName(At("brief.txt"));
        DialogUser user;
        user.Then(Cancel([](QFileDialog* shown) {
            // Both the filter and the name are changed before cancelling, so that a dialog which
            // stored either one would fail the comparisons below.
            ChooseFilter(shown, 1);
            TypeName(shown, "anders.txt");
        }));
        QVERIFY(!dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(dialog.FileName(), At("brief.txt"));
        QCOMPARE(dialog.FilterIndex(), 1);
    }

    // The dialog opens in the folder of the proposed file with its name filled in, also when
    // the name's extension differs from the first filter pattern.
    void proposesFileName_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("name");
        QTest::newRow("open") << false << "brief.txt";
        QTest::newRow("save") << true << "brief.txt";
        // Matches the first filter through *.dok, not through its leading pattern *.txt; the name
        // must not be turned into BRIEF.txt.
        QTest::newRow("save, other text extension") << true << "BRIEF.DOK";
        QTest::newRow("save, no extension") << true << "LIESMICH";
    }

    void proposesFileName() {
        QFETCH(bool, save);
        QFETCH(QString, name);
        TOpenDialog open;
        TSaveDialog saveDialog;
        TFileDialog& dialog = save ? static_cast<TFileDialog&>(saveDialog) : open;
        Configure(dialog);
        dialog.SetFileName(At(name));
        QString shownFolder, shownName;
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* shown) {
            // Read before confirming, so these are the dialog's proposals and not its result.
            shownFolder = shown->directory().absolutePath();
            shownName = NameEdit(shown)->text();
            Confirm(shown);
        }));
        QVERIFY(dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(shownFolder, QDir(tmp_.path()).absolutePath());
        QCOMPARE(shownName, name);
        QCOMPARE(dialog.FileName(), At(name));
    }

    // Filter choices show their captions; text files are found whatever the case of their
    // names, and "Alle Dateien" lists every file, also names without a dot.
    void filterListsFiles() {
        TOpenDialog dialog;
        Configure(dialog);
        dialog.SetFileName(At("brief.txt"));
        QStringList captions, textFiles, allFiles;
        DialogUser user;
        user.Then(Cancel([&](QFileDialog* shown) {
            captions = FilterCaptions(shown);
            const QStringList expectedText{"BRIEF.DOK", "Notiz.Me", "README.TXT", "bericht.doc",
                                           "brief.txt"};
            // The folder is read in the background, so the list is polled until it matches. On a
            // failure the macro leaves only this lambda, and textFiles stays empty.
            QTRY_COMPARE(ListedFiles(shown), expectedText);
            textFiles = ListedFiles(shown);
            ChooseFilter(shown, 1);
            // Right after the switch the list may still hold the five text files; waiting for
            // seven keeps the old list from being copied. LIESMICH and daten.csv are the two that
            // join.
            QTRY_COMPARE(ListedFiles(shown).size(), 7);
            allFiles = ListedFiles(shown);
        }));
        QVERIFY(!dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(captions, (QStringList{"Textdateien", "Alle Dateien"}));
        QVERIFY(!textFiles.isEmpty());
        QCOMPARE(allFiles, (QStringList{"BRIEF.DOK", "LIESMICH", "Notiz.Me", "README.TXT",
                                        "bericht.doc", "brief.txt", "daten.csv"}));
    }

    // Each dialog starts with the filter choice last confirmed in it, independent of the other.
    void remembersFilterChoice() {
        TOpenDialog open;
        TSaveDialog save;
        Configure(open);
        Configure(save);
        open.SetFileName(At("LIESMICH"));

        DialogUser user;
        user.Then(InFileDialog([](QFileDialog* shown) {
            ChooseFilter(shown, 1);
            Confirm(shown);
        }));
        QVERIFY(open.Execute());
        // The combo box counts from 0 and FilterIndex from 1, so entry 1 comes back as 2.
        QCOMPARE(open.FilterIndex(), 2);

        QString openStartsOn, saveStartsOn;
        // The same DialogUser serves all three dialogs, with each step queued just before the
        // Execute it answers; the single Finish at the end covers them all.
        user.Then(
            Cancel([&](QFileDialog* shown) { openStartsOn = FilterCombo(shown)->currentText(); }));
        QVERIFY(!open.Execute());
        user.Then(
            Cancel([&](QFileDialog* shown) { saveStartsOn = FilterCombo(shown)->currentText(); }));
        QVERIFY(!save.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(openStartsOn, "Alle Dateien");
        QCOMPARE(saveStartsOn, "Textdateien");
    }

    // Save: a typed name without any extension gets ".txt". Open: a typed name is taken as it
    // is, unless it names no file while the same name with ".txt" does.
    void typedNames_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("save, no extension") << true << "neu"
                                            << "neu.txt";
        QTest::newRow("save, own extension") << true << "neu.dok"
                                             << "neu.dok";
        QTest::newRow("save, two extensions") << true << "archiv.tar.gz"
                                              << "archiv.tar.gz";
        // The folder has no file "brief" but does have "brief.txt", so the extension is added.
        QTest::newRow("open, name of brief.txt") << false << "brief"
                                                 << "brief.txt";
        QTest::newRow("open, existing name without dot") << false << "LIESMICH"
                                                         << "LIESMICH";
        // Configure does not set ofFileMustExist, so Execute still succeeds and returns the name
        // unchanged, without ".txt".
        QTest::newRow("open, no such file") << false << "fehlt"
                                            << "fehlt";
    }

    void typedNames() {
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        TOpenDialog open;
        TSaveDialog saveDialog;
        TFileDialog& dialog = save ? static_cast<TFileDialog&>(saveDialog) : open;
        Configure(dialog);
        // The proposed file also sets the folder, which is why the bare typed names are expected
        // back as paths in that folder.
        dialog.SetFileName(At("brief.txt"));
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* shown) {
            // The text filter does not list LIESMICH, so the step first switches to "Alle
            // Dateien".
            if (typed == "LIESMICH") ChooseFilter(shown, 1);
            TypeName(shown, typed);
            Confirm(shown);
        }));
        QVERIFY(dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(dialog.FileName(), At(chosen));
    }

    void dialogOptions() {
        TSaveDialog dialog;
        Configure(dialog);
        // Each flag starts as the opposite of what is expected, so a step that never ran cannot
        // pass the checks.
        bool sizeGrip = false, asksOverwrite = true, nativeDialog = true;
        DialogUser user;
        user.Then(Cancel([&](QFileDialog* shown) {
            // The grip corresponds to ofEnableSizing, which Configure sets.
            sizeGrip = shown->isSizeGripEnabled();
            asksOverwrite = !shown->testOption(QFileDialog::DontConfirmOverwrite);
            // The steps work on the dialog's own Qt widgets, such as the name field and filter
            // box, which a native dialog would not offer.
            nativeDialog = !shown->testOption(QFileDialog::DontUseNativeDialog);
        }));
        QVERIFY(!dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QVERIFY(sizeGrip);
        QVERIFY(!asksOverwrite);
        QVERIFY(!nativeDialog);
    }
};

// Supplies a main() with the QApplication that widgets need. The .moc include has to follow the
// class, because a Q_OBJECT class declared in a .cpp file gets its meta-object code that way.
QTEST_MAIN(DialogsFileTest)
#include "Dialogs_file_test.moc"
