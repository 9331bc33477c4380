#include "Application.h"
#include "Dialogs.h"
#include "FileDialogDriver.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"

#include <QDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// Captions and pattern lists alternate, so this makes two choices. FilterIndex counts them from 1
// while ChooseFilter counts from 0: ChooseFilter(shown, 1) picks "Alle Dateien", which FilterIndex
// reports as 2.
const QString Filter = QStringLiteral("Textdateien|*.txt; *.doc; *.me; *.dok|Alle Dateien|*.*");

// Sets the values by property name, with the options as text. The names are looked up at run time:
// a misspelt one would not fail to compile but only add a dynamic property to the object.
void Configure(TFileDialog& dialog) {
    dialog.setProperty("Filter", Filter);
    dialog.setProperty("Options", "ofHideReadOnly|ofEnableSizing");
    dialog.setProperty("DefaultExt", "*.txt");
}

// Column numbers of the dialog's detail view.
enum { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };

// Finds the view by the object name it has inside Qt's own widget dialog. A native dialog has no
// such child, so the tests using this depend on the widget dialog being shown.
QTreeView* DetailView(QFileDialog* dialog) {
    return dialog->findChild<QTreeView*>("treeView");
}

// The row of `name` in the detail view, or an invalid index while the folder is still read.
QModelIndex RowOf(QTreeView* view, const QString& name) {
    // The shown folder is the view's root index, not the top of the model, so its entries are the
    // rows below that index.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex item = view->model()->index(row, NameColumn, root);
        if (item.data().toString() == name) return item;
    }
    return {};
}

// A name not listed yet gives the same empty text as an empty cell. Waiting for some text
// therefore also waits for the row, but an empty result proves nothing until another cell of that
// row has been seen filled.
QString Cell(QTreeView* view, const QString& name, int column) {
    const QModelIndex row = RowOf(view, name);
    return row.isValid() ? row.siblingAtColumn(column).data().toString() : QString();
}

// The files (not folders) of the detail view, in the order it shows them.
QStringList FilesInViewOrder(QTreeView* view) {
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex item = view->model()->index(row, NameColumn, root);
        // The displayed name does not tell a file from a folder, so the full path is asked for and
        // looked up on disk.
        if (!QFileInfo(item.data(QFileSystemModel::FilePathRole).toString()).isDir())
            names << item.data().toString();
    }
    return names;
}

// Whether the section of `column` shows its header text and `text` in a cell uncut, with the
// margins the style draws on either side.
bool FitsColumn(QTreeView* view, int column, const QString& text) {
    QHeaderView* header = view->header();
    const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
    // The margin counts twice, once for each side: a title 50 pixels wide with a margin of 4 needs
    // a section of at least 58, and 57 would cut it.
    const int headerMargin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin =
        view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Title and cell share one section, and each is measured in the font of the widget that draws
    // it, since header and view may differ.
    const int section = header->sectionSize(column);
    return header->fontMetrics().horizontalAdvance(title) + 2 * headerMargin <= section &&
           view->fontMetrics().horizontalAdvance(text) + 2 * cellMargin <= section;
}

// Writes a file of `size` bytes last changed at `changed` (local time).
void MakeFile(const QString& path, qint64 size, const QDateTime& changed) {
    // Resizing gives the file its length without writing any content. The time is set last,
    // because a change of size would set it to now, and while the file is still open, as
    // setFileTime requires. A failed check here leaves only this helper: the failure is recorded,
    // but the caller goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString At(const QString& name) const { return tmp_.filePath(name); }

    // Files of known sizes and dates for the detail view: by name, by size and by date they
    // come in three different orders.
    QTemporaryDir details_;

private slots:
    // Five of the seven files match the text patterns, in mixed case; daten.csv and LIESMICH do
    // not. filterListsFiles names all seven, so a file added here has to be added there too.
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        for (const char* name : {"README.TXT", "brief.txt", "BRIEF.DOK", "Notiz.Me", "bericht.doc",
                                 "daten.csv", "LIESMICH"}) {
            QFile file(At(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(tmp_.path()).mkdir("ordner"));

        QVERIFY(details_.isValid());
        // By name the order is alt, brief, kurz; by size kurz, brief, alt; by date alt, kurz,
        // brief. sortAndPickInDetailView needs the three orders to differ, and germanSizesAndDates
        // expects exactly these sizes and times.
        MakeFile(details_.filePath("alt.txt"), 2'000'000, QDateTime({1999, 2, 1}, {8, 5}));
        MakeFile(details_.filePath("brief.txt"), 7270, QDateTime({2026, 12, 24}, {13, 7}));
        MakeFile(details_.filePath("kurz.txt"), 10, QDateTime({2005, 6, 30}, {23, 59}));
        QVERIFY(QDir(details_.path()).mkdir("ordner"));
    }

    // What the form resource writes arrives through the properties, set options included.
    void propertiesFromResource() {
        TOpenDialog dialog;
        Configure(dialog);
        QCOMPARE(dialog.Options(), TFileDialog::TOpenOptions(TFileDialog::ofHideReadOnly |
                                                             TFileDialog::ofEnableSizing));
        // Setting the options again replaces the whole set instead of adding to it, so the two
        // from Configure are gone. A number is accepted here as well as the names.
        QVERIFY(dialog.setProperty("Options", int(TFileDialog::ofFileMustExist)));
        QCOMPARE(dialog.Options(), TFileDialog::TOpenOptions(TFileDialog::ofFileMustExist));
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
        // The cast gives both branches a common type, so the result is a reference to one of the
        // two objects and nothing is copied.
        TFileDialog& dialog = save ? static_cast<TFileDialog&>(saveDialog) : open;
        Configure(dialog);
        dialog.SetFileName(At("brief.txt"));
        DialogUser user;
        // The step changes both the filter and the name before it cancels, so a dialog that took
        // over choices before being confirmed would fail the checks below.
        user.Then(Cancel([](QFileDialog* shown) {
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
        QTest::newRow("save, other text extension") << true << "BRIEF.DOK";
        // A proposed name without an extension comes back as it was, whereas a typed "neu" becomes
        // "neu.txt" in typedNames.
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
        // Confirms without touching anything, so the name that comes back is the one the dialog
        // proposed.
        user.Then(InFileDialog([&](QFileDialog* shown) {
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
            // The expected lists put capitals before small letters, so "README.TXT" stands ahead
            // of "bericht.doc".
            const QStringList expectedText{"BRIEF.DOK", "Notiz.Me", "README.TXT", "bericht.doc",
                                           "brief.txt"};
            // The folder is read in the background, so the list has to be waited for. A comparison
            // that fails here leaves only the lambda; textFiles then stays empty.
            QTRY_COMPARE(ListedFiles(shown), expectedText);
            textFiles = ListedFiles(shown);
            ChooseFilter(shown, 1);
            // Waits for all seven names before copying them, as the list may still hold the five
            // of the previous filter.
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
        // LIESMICH matches no text pattern, so this file goes with the switch to "Alle Dateien" in
        // the first step.
        open.SetFileName(At("LIESMICH"));

        DialogUser user;
        user.Then(InFileDialog([](QFileDialog* shown) {
            ChooseFilter(shown, 1);
            Confirm(shown);
        }));
        QVERIFY(open.Execute());
        QCOMPARE(open.FilterIndex(), 2);

        QString openStartsOn, saveStartsOn;
        // The same object is opened a second time, and it has to start with the filter confirmed
        // before. The save dialog has had no confirmed choice and still starts with its first
        // filter.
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
        // There is no file "brief" in the folder, but there is a "brief.txt", so the extension is
        // added.
        QTest::newRow("open, name of brief.txt") << false << "brief"
                                                 << "brief.txt";
        QTest::newRow("open, existing name without dot") << false << "LIESMICH"
                                                         << "LIESMICH";
        // Neither "fehlt" nor "fehlt.txt" exists, so the name stays as typed. Execute still
        // returns true, because Configure does not set ofFileMustExist: a caller has to expect
        // names of missing files.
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
        dialog.SetFileName(At("brief.txt"));
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* shown) {
            // The text filter does not list LIESMICH, so this row first switches to the one that
            // does.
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
        // Each flag starts with the opposite of what is expected, so the test fails if the step
        // never runs.
        bool sizeGrip = false, asksOverwrite = true, nativeDialog = true;
        DialogUser user;
        user.Then(Cancel([&](QFileDialog* shown) {
            sizeGrip = shown->isSizeGripEnabled();
            // The save dialog does not ask before an existing file is overwritten; a caller who
            // wants that question has to put it to the user itself.
            asksOverwrite = !shown->testOption(QFileDialog::DontConfirmOverwrite);
            nativeDialog = !shown->testOption(QFileDialog::DontUseNativeDialog);
        }));
        QVERIFY(!dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QVERIFY(sizeGrip);
        QVERIFY(!asksOverwrite);
        QVERIFY(!nativeDialog);
    }

    // Sizes and dates are written the program's (German) way whatever the system's locale, and
    // the size, type and date columns show their German headers and entries uncut. Run here
    // in the test's own locale and again below in others.
    void germanSizesAndDates() {
        TApplication application;
        application.Initialize();
        TOpenDialog dialog;
        Configure(dialog);
        dialog.SetFileName(details_.filePath("brief.txt"));
        struct Expected {
            QString name, size, date;
        };
        // The units are powers of 1024, shown with two decimals and a comma: 7270 / 1024 = 7.0996
        // gives "7,10 KiB", and 2000000 / 1048576 = 1.907 gives "1,91 MiB". Below 1024 the plain
        // count of bytes is shown. Years have two digits.
        const QList<Expected> expected{{"alt.txt", "1,91 MiB", "01.02.99 08:05"},
                                       {"brief.txt", "7,10 KiB", "24.12.26 13:07"},
                                       {"kurz.txt", "10 Bytes", "30.06.05 23:59"}};
        // Starts with a text no cell shows, since the expected result is an empty one: a step that
        // ended early would otherwise pass.
        QString folderSize = "unread";
        DialogUser user;
        user.Then(Cancel([&](QFileDialog* shown) {
            QTreeView* view = DetailView(shown);
            QVERIFY(view->isVisible());
            for (const Expected& file : expected) {
                // The size is waited for because the row may not be there yet; once it is, the
                // date can be compared at once.
                QTRY_COMPARE(Cell(view, file.name, SizeColumn), file.size);
                QCOMPARE(Cell(view, file.name, DateColumn), file.date);
            }
            // A folder's size cell is empty, just like the cell of a row not read yet. Seeing its
            // type filled first proves that the row exists before the size is read below.
            QTRY_VERIFY(!Cell(view, "ordner", TypeColumn).isEmpty());
            // No column hides behind the horizontal scroll bar.
            QTRY_VERIFY(view->header()->length() <= view->viewport()->width());
            folderSize = Cell(view, "ordner", SizeColumn);
            for (const char* name : {"ordner", "brief.txt", "alt.txt"})
                for (int column : {SizeColumn, TypeColumn, DateColumn}) {
                    const QString text = Cell(view, name, column);
                    // The check is repeated for a while, as the column widths may still be
                    // adjusting to entries that have just arrived.
                    QTRY_VERIFY2(FitsColumn(view, column, text),
                                 qPrintable(QStringLiteral("column %1 cuts \"%2\" (%3 pixels)")
                                                .arg(column)
                                                .arg(text)
                                                .arg(view->header()->sectionSize(column))));
                }
        }));
        QVERIFY(!dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(folderSize, "");
        // The default locale belongs to the whole process, so it is set back to the system's for
        // the tests that run after this one.
        QLocale::setDefault(QLocale::system());
    }

    void germanWhateverTheLocale_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::newRow("LANG=C") << "LANG"
                                << "C";
        QTest::newRow("LANG=en_US.UTF-8") << "LANG"
                                          << "en_US.UTF-8";
        QTest::newRow("LC_ALL=fr_FR.UTF-8") << "LC_ALL"
                                            << "fr_FR.UTF-8";
    }
    // Qt takes the system's locale from the environment once, at start, so each locale needs a
    // process of its own: this test program again, running only germanSizesAndDates.
    void germanWhateverTheLocale() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks the single LC_ variables, and those outrank LANG. Left in place, an
        // inherited one could hide the value this row sets.
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LANG"})
            environment.remove(name);
        environment.insert(variable, value);
        QProcess child;
        child.setProcessEnvironment(environment);
        // Joins the child's two output channels, so that readAll below puts everything it printed
        // into the failure message.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child gets the same platform plugin as this process. Without the test's name it
        // would run every test, this one included, and start children of its own.
        child.start(QCoreApplication::applicationFilePath(),
                    {"-platform", QGuiApplication::platformName(), "germanSizesAndDates"});
        // This is also false if the child could not be started. The limit of two minutes replaces
        // Qt's default of 30 seconds.
        QVERIFY(child.waitForFinished(120'000));
        // A Qt test program returns the number of failed tests, so 0 means passed. The exit status
        // is checked as well, because the code means nothing after a crash.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    // Sorting by size or date and picking a file in the detail view still work on the
    // re-written columns.
    void sortAndPickInDetailView() {
        TOpenDialog dialog;
        Configure(dialog);
        // Opens with kurz.txt proposed, so that brief.txt in the name field later can only come
        // from the click.
        dialog.SetFileName(details_.filePath("kurz.txt"));
        DialogUser user;
        user.Then(InFileDialog([&](QFileDialog* shown) {
            QTreeView* view = DetailView(shown);
            QTRY_COMPARE(FilesInViewOrder(view), (QStringList{"alt.txt", "brief.txt", "kurz.txt"}));
            QHeaderView* header = view->header();
            // Clicks the middle of a section, away from the edges where a drag would resize it: a
            // section that starts at 200 and is 80 wide is hit at 240. The position is relative to
            // the viewport, which is the widget that takes the mouse events.
            const auto clickHeader = [header](int column) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(column) +
                                             header->sectionSize(column) / 2,
                                         header->height() / 2));
            };
            // The order has to follow the byte counts 10, 7270 and 2000000. Sorted by the texts
            // shown, "1,91 MiB" would come before "10 Bytes" and "7,10 KiB", which puts alt.txt
            // first.
            clickHeader(SizeColumn);
            QTRY_COMPARE(FilesInViewOrder(view), (QStringList{"kurz.txt", "brief.txt", "alt.txt"}));
            // Here too the texts would mislead: "24.12.26" sorts before "30.06.05", though 2005 is
            // the earlier year.
            clickHeader(DateColumn);
            QTRY_COMPARE(FilesInViewOrder(view), (QStringList{"alt.txt", "kurz.txt", "brief.txt"}));

            // The row is looked up again after the sorting, since its place has changed with each
            // click on a header.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(RowOf(view, "brief.txt")).center());
            QTRY_COMPARE(NameEdit(shown)->text(), "brief.txt");
            Confirm(shown);
        }));
        QVERIFY(dialog.Execute());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(dialog.FileName(), details_.filePath("brief.txt"));
    }

    void askLooksRight() {
        BoxSeen seen;
        QString defaultText, escapeText;
        QPoint offCentre(-1, -1);
        DialogUser user;
        user.Then(InBox([&](QMessageBox* box) {
            seen = Look(box);
            // A box without such a button gives an empty text, so the comparison below fails
            // instead of the test crashing on a null pointer.
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            escapeText = box->escapeButton() ? box->escapeButton()->text() : QString();
            // The frame geometry includes the title bar, and the available geometry leaves out
            // panels and docks, so this is the distance as seen on the screen.
            offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
            // The key comes last, because it closes the box and nothing could be read from it
            // afterwards.
            Press(box, "Escape");
        }));
        QVERIFY(!AskYesNoWarning("Warnung", "Soll sie überschrieben werden?"));
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, "Warnung");
        QCOMPARE(seen.text, "Soll sie überschrieben werden?");
        // The ampersands mark the letters that answer with Alt; askAnswers presses Alt+J and Alt+N
        // and also finds the buttons by these full texts.
        QCOMPARE(seen.buttons, (QStringList{"&Ja", "&Nein"}));
        QCOMPARE(defaultText, "&Ja");
        QCOMPARE(escapeText, "&Nein");
        // The length is the sum of both distances, so 2 leaves room for one pixel of rounding in
        // each direction.
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(
                     QStringLiteral("off centre by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
    }

    // With an application object both dialogs and the box sit on its main window; the box is
    // still centred on the screen, not over a main window off in a corner.
    void belongToMainWindow() {
        TApplication application;
        QWidget* main = nullptr;
        // CreateForm fills in the pointer it is given; the checks below expect this form as the
        // parent of dialog and box.
        application.CreateForm(main);
        main->setGeometry(0, 0, 200, 150);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));

        TOpenDialog open;
        QWidget* dialogParent = nullptr;
        DialogUser user;
        user.Then(Cancel([&](QFileDialog* shown) { dialogParent = shown->parentWidget(); }));
        QVERIFY(!open.Execute());
        QCOMPARE(dialogParent, main);

        QWidget* boxParent = nullptr;
        QPoint offCentre(-1, -1);
        user.Then(InBox([&](QMessageBox* box) {
            boxParent = box->parentWidget();
            offCentre = box->frameGeometry().center() - box->screen()->availableGeometry().center();
            Press(box, "Escape");
        }));
        QVERIFY(!AskYesNoWarning("Warnung", "Text"));
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(boxParent, main);
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(
                     QStringLiteral("off centre by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
    }

    // After OK, the command the dialog asked for may take a while: the dialog is gone and the
    // main window under it painted anew before Execute returns, not once the command is done.
    void answeredDialogLeavesTheScreenFirst_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("open") << "open";
        QTest::newRow("save") << "save";
        QTest::newRow("question answered Ja") << "ask";
    }
    void answeredDialogLeavesTheScreenFirst() {
        QFETCH(QString, dialog);
        TApplication application;
        QWidget* main = nullptr;
        application.CreateForm(main);
        main->setGeometry(0, 0, 300, 200);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Paints of the main window once the dialog has been up and is gone again, while the
        // command still has it. Paints left over from showing the window come before the dialog
        // exists, or while it is up, and are not counted.
        struct CleanPaints : QObject {
            int count = 0;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    bool dialogMade = false, dialogUp = false;
                    for (QWidget* window : QApplication::topLevelWidgets())
                        if (qobject_cast<QDialog*>(window) != nullptr) {
                            dialogMade = true;
                            dialogUp = dialogUp || window->isVisible();
                        }
                    if (dialogMade && !dialogUp) ++count;
                }
                return QObject::eventFilter(watched, event);
            }
        } paints;
        main->installEventFilter(&paints);

        DialogUser user;
        bool answered = false;
        if (dialog == "ask") {
            user.Then(Answer("Enter"));
            answered = AskYesNoWarning("Warnung", "Überschreiben?");
        } else {
            TOpenDialog open;
            TSaveDialog save;
            TFileDialog& chosen = dialog == "open" ? static_cast<TFileDialog&>(open) : save;
            Configure(chosen);
            chosen.SetFileName(At("brief.txt"));
            user.Then(InFileDialog([](QFileDialog* shown) { Confirm(shown); }));
            answered = chosen.Execute();
        }
        const int paintedBeforeReturn = paints.count;
        QCOMPARE(user.Finish(), QString());
        QVERIFY(answered);
        QVERIFY(paintedBeforeReturn >= 1);
        main->removeEventFilter(&paints);
    }

    // The answer is a key or key combination, "click" followed by a button's text with its
    // ampersand, or "close" for the window's close box. Escape and the close box both count as no.
    void askAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter takes the default") << "Enter" << true;
        QTest::newRow("click Ja") << "click &Ja" << true;
        QTest::newRow("Alt+J") << "Alt+J" << true;
        QTest::newRow("J key") << "J" << true;
        QTest::newRow("click Nein") << "click &Nein" << false;
        QTest::newRow("Alt+N") << "Alt+N" << false;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void askAnswers() {
        QFETCH(QString, answer);
        QFETCH(bool, yes);
        DialogUser user;
        user.Then(Answer(answer));
        QCOMPARE(AskYesNoWarning("Warnung", "Überschreiben?"), yes);
        // Also tells a box that stayed open after the answer.
        QCOMPARE(user.Finish(), QString());
    }
};

QTEST_MAIN(DialogsTest)
#include "Dialogs_test.moc"
