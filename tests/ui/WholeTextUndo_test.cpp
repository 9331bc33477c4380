// The commands that replace the whole text of the pane, run in the real window as a user runs
// them: a paste with no text on the clipboard, "Text laden" through its dialog, a file dropped
// from a file manager and a conversion. Each is taken back by one Ctrl+Z in the pane, apart from
// what the user types after it.

#include "FileBytes.h"
#include "FileDialogDriver.h"
#include "FileDrops.h"
#include "MainWindowFixture.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "TestFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QtTest>

#include <functional>
#include <string>

namespace {

// Return puts "\r\n" into the pane, so this is exactly what Text() gives once the two lines are
// typed. TypeOwnText checks against it, and so does the last step of most tests.
const std::string OwnText = "eigener Text\r\nzweite Zeile";

} // namespace

// QtTest runs init and cleanup around every data row, not just once per test slot. Each row
// therefore gets its own folder, window and typed text, and an undo in one row cannot reach into
// the history of another.
class WholeTextUndoTest : public QObject, MainWindowFixture, TestFolder {
    Q_OBJECT

    // The user's own work, typed into the pane: what one Ctrl+Z must bring back.
    void TypeOwnText() {
        TMemo* memo = form_->Memo1;
        memo->setFocus();
        QTest::keyClicks(memo, "eigener Text");
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "zweite Zeile");
        // A failed QCOMPARE leaves only this helper, but since init calls it, QtTest then skips
        // the test function. The undo checks thus start from exactly OwnText.
        QCOMPARE(memo->Text(), OwnText);
    }

    void UndoInPane() { QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier); }
    void RedoInPane() {
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // A drop on the text arrives at the pane's viewport; the button stands for the rest of the
    // window, outside the pane.
    QWidget* Target(const QString& where) const {
        return where == "pane" ? form_->Memo1->viewport()
                               : static_cast<QWidget*>(form_->AsciiAnsiBtn);
    }

private slots:
    void initTestCase() { StartApplication(); }
    void init() {
        MakeTestFolder();
        OpenWindow();
        TypeOwnText();
    }
    // QtTest calls this after a failed test too. The window is closed before the folder with the
    // files it loaded is tidied away.
    void cleanup() {
        CloseWindow();
        TidyTestFolder();
    }
    void cleanupTestCase() { EndApplication(); }

    void pasteWithoutTextEmptiesThePaneUndoably_data() {
        QTest::addColumn<bool>("picture");
        QTest::newRow("nothing on the clipboard") << false;
        QTest::newRow("only a picture") << true;
    }
    void pasteWithoutTextEmptiesThePaneUndoably() {
        QFETCH(bool, picture);
        // Whatever was on the clipboard before the run would otherwise decide the result; the row
        // without a picture pastes from this cleared state.
        QApplication::clipboard()->clear();
        if (picture) {
            // No delete follows, since the clipboard takes ownership in setMimeData. The data
            // holds an image and no text, so the paste finds a full clipboard without anything to
            // insert.
            auto* data = new QMimeData;
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            data->setImageData(image);
            QApplication::clipboard()->setMimeData(data);
        }
        QTest::mouseClick(form_->PasteBtn, Qt::LeftButton);
        QCOMPARE(form_->Memo1->Text(), std::string());
        UndoInPane();
        QCOMPARE(form_->Memo1->Text(), OwnText);
    }

    void loadingThroughTheDialogIsUndoneAtOnce() {
        const QString path = At("brief.txt");
        PutFile(path, "Neuer\nInhalt\n");
        DialogUser user;
        // The steps are queued before the click, because the click opens the dialog and comes back
        // only after it has closed.
        user.Then(Choose(path));
        QTest::mouseClick(form_->LoadBtn, Qt::LeftButton);
        QCOMPARE(user.Finish(), QString());
        // The file has bare "\n" breaks, two of them; loading turns each into "\r\n", the last one
        // included.
        QCOMPARE(form_->Memo1->Text(), std::string("Neuer\r\nInhalt\r\n"));
        UndoInPane();
        QCOMPARE(form_->Memo1->Text(), OwnText);
    }

    void droppedFileIsLoadedProposedAndUndoneAtOnce_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("on the pane") << "pane";
        QTest::newRow("elsewhere on the window") << "button";
    }
    void droppedFileIsLoadedProposedAndUndoneAtOnce() {
        QFETCH(QString, where);
        const QString path = At("Grüße.txt");
        // The literal is split before the "e" because "e" is a hex digit: in one piece the escape
        // would read on and take it in. The same split is needed in the expected text below.
        PutFile(path, "Gr\x81\xE1"
                      "e\nvon hier\n");
        QMimeData data;
        FileManagerData(data, {QUrl::fromLocalFile(path)});
        DropOn(Target(where), data);
        // Polls instead of comparing at once, so the load may also happen after DropOn has
        // returned.
        QTRY_COMPARE(form_->Memo1->Text(), std::string("Gr\x81\xE1"
                                                       "e\r\nvon hier\r\n"));
        QCOMPARE(form_->OpenDialog1->FileName(), path);
        UndoInPane();
        QCOMPARE(form_->Memo1->Text(), OwnText);
    }

    // The user adds to the converted text, at its end or at the start where the conversion leaves
    // the caret: the first Ctrl+Z takes back the typed word alone, the second the conversion.
    void typingAfterAConversionIsUndoneOnItsOwn_data() {
        QTest::addColumn<Qt::Key>("caretTo");
        QTest::newRow("at the end") << Qt::Key_End;
        QTest::newRow("at the start") << Qt::Key_Home;
    }
    void typingAfterAConversionIsUndoneOnItsOwn() {
        QFETCH(Qt::Key, caretTo);
        TMemo* memo = form_->Memo1;
        // A DOS "ä" as the pane shows it: its byte 0x84 is "„" in Windows-1252.
        QKeyEvent dosUmlaut(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                            QString(QChar(0x201E)));
        // The character is sent as a hand-made key event with its text, as QTest::keyClicks is
        // meant for characters a plain key can produce. It arrives at the end of OwnText, where
        // typing left the caret.
        QApplication::sendEvent(memo, &dosUmlaut);
        const std::string before = OwnText + "\x84";
        const std::string converted = OwnText + "\xE4";
        QCOMPARE(memo->Text(), before);

        QTest::mouseClick(form_->AsciiAnsiBtn, Qt::LeftButton);
        // OwnText is plain ASCII apart from this last byte, so the conversion may change 0x84 to
        // 0xE4 and nothing else.
        QCOMPARE(memo->Text(), converted);
        // The click lands somewhere in the text; Ctrl with the End or Home key then takes the
        // caret to the place this row is about.
        QTest::mouseClick(memo->viewport(), Qt::LeftButton);
        QTest::keyClick(memo, caretTo, Qt::ControlModifier);
        QTest::keyClicks(memo, "neu");
        const std::string typed = caretTo == Qt::Key_Home ? "neu" + converted : converted + "neu";
        QCOMPARE(memo->Text(), typed);

        UndoInPane();
        QCOMPARE(memo->Text(), converted);
        UndoInPane();
        QCOMPARE(memo->Text(), before);
        // The two steps come back in the order they were made: first the conversion, then the word
        // "neu".
        RedoInPane();
        QCOMPARE(memo->Text(), converted);
        RedoInPane();
        QCOMPARE(memo->Text(), typed);
    }

    void refusedDropSaysWhyAndChangesNothing_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("message");
        QTest::newRow("two files on the pane")
            << "pane" << QStringList{"a.txt", "b.txt"}
            << "Es kann nur eine Datei auf einmal geladen werden.";
        QTest::newRow("a web address on the window")
            << "button" << QStringList{"https://example.org/brief.txt"}
            << "Nur lokale Dateien können geladen werden.";
    }
    void refusedDropSaysWhyAndChangesNothing() {
        QFETCH(QString, where);
        QFETCH(QStringList, urls);
        QFETCH(QString, message);
        QList<QUrl> list;
        for (const QString& url : urls) {
            // A colon marks an address that is passed on as it is; names without one become real
            // files in the test folder, so the refusal cannot come from a missing file.
            if (url.contains(u':')) {
                list << QUrl(url);
            } else {
                PutFile(At(url), "Datei\r\n");
                list << QUrl::fromLocalFile(At(url));
            }
        }
        QMimeData data;
        FileManagerData(data, list);
        // Kept to show at the end that a refused drop does not propose its name in the dialog
        // either.
        const QString proposed = form_->OpenDialog1->FileName();
        BoxSeen seen;
        DialogUser user;
        user.Then(Answer("OK", &seen));
        DropOn(Target(where), data);
        // The answering step has to be queued before the drop, and the wait lets the message box
        // appear after DropOn has returned.
        QTRY_VERIFY(user.Done());
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(seen.title, QStringLiteral("Zeichwandel"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.text, message);
        QVERIFY(seen.onlyOk);
        QCOMPARE(form_->Memo1->Text(), OwnText);
        QCOMPARE(form_->OpenDialog1->FileName(), proposed);
    }
};

QTEST_MAIN(WholeTextUndoTest)
#include "WholeTextUndo_test.moc"
