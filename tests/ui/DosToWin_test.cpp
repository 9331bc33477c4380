/*
 * Drives the main window of a DOS/Windows umlaut converter with clicks, keys and clipboard
 * contents, then compares the bytes left in the text pane or on the clipboard. A fresh window is
 * opened for each test row and closed again, so tests share only the application and a clipboard
 * that is emptied in between. Expected texts come from DosLetters, WinLetters and DosToWindows,
 * not from the window. Tests that open a dialog create a DialogUser before the command, because a
 * modal dialog would otherwise hold up the test. Effects that arrive later through the event loop
 * are awaited with QTRY_COMPARE.
 */
#include "CodepageText.h"
#include "FileBytes.h"
#include "MainWindowFixture.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "RunGuarded.h"
#include "SevenLetters.h"
#include "UmlautConv.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

// What the pane shows, line breaks as '\n'.
QString Shown(const TMemo& memo) {
    // The bytes are read in the Windows code page whatever they hold, so unconverted DOS letters
    // come out as other characters here.
    return Win1252ToUnicode(memo.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A line of `length` characters with the DOS letters spread over it.
std::string LongDosLine(std::size_t length) {
    std::string line;
    line.reserve(length);
    // One character is added per round, so i is also its position. Every tenth position takes the
    // next DOS letter: 0 gives DosLetters[0], 10 gives DosLetters[1], and 70 starts again at
    // DosLetters[0]. Position 1 gives 'b'.
    for (std::size_t i = 0; line.size() < length; ++i)
        line += (i % 10 == 0) ? DosLetters[i / 10 % 7] : static_cast<char>('a' + i % 26);
    return line;
}

// The cursor shape the program shows over its windows right now: Qt's override cursor if one is
// set, else none (each widget's own cursor).
int OverrideShape() {
    // The -1 for "none" lies outside Qt's cursor shapes, which start at 0 with the arrow, so the
    // two cannot be confused.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : -1;
}

} // namespace

// QObject has to stay the first base, as moc demands. Qt Test runs the private slots as tests in
// the order they are declared; a slot whose name ends in _data fills the table for the test of the
// same name, which then runs once per row.
class DosToWinTest : public QObject, MainWindowFixture {
    Q_OBJECT

    void SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    // Reads the pane's own clipboard format, not the Unicode text, so a test can check the exact
    // bytes. The size is passed along to keep NUL bytes; without that format on the clipboard the
    // result is empty.
    std::string ClipboardBytes() const {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QByteArray bytes = data->data(TMemo::BytesMimeType);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

private slots:
    void initTestCase() { StartApplication(); }

    // Runs before each row of a table too, not just once per test function, so a row cannot see
    // text or selection left by the one before.
    void init() { OpenWindow(); }

    // Qt Test calls this after a failed test as well, so the next one still starts without an old
    // window or clipboard text.
    void cleanup() {
        CloseWindow();
        QGuiApplication::clipboard()->clear();
    }

    void cleanupTestCase() { EndApplication(); }

    void windowOpensMaximizedWithTheFocusOnLoad() {
        QCOMPARE(form_->windowTitle(), QString("Zeichwandel"));
        QVERIFY(form_->isMaximized());
        QCOMPARE(form_->Memo1->Text(), std::string());
        QCOMPARE(QApplication::focusWidget(), form_->LoadBtn);
        // The pane spans the maximized client area, the buttons stay where they were designed.
        QCOMPARE(form_->Memo1->geometry(), QRect(0, 0, form_->width(), 289));
        QVERIFY(form_->width() > 608);
        QCOMPARE(form_->ExitBtn->geometry(), QRect(260, 392, 105, 25));

        const Qt::WindowFlags flags = form_->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // The two hints form one mask, so either of them being set fails the test.
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // The window system may resize the window only later, hence the wait for the size. The
        // plain comparisons after it rely on that wait having succeeded. Only the pane's width
        // follows the window: its height is 289 in both states.
        form_->SetWindowState(TForm::wsNormal);
        QTRY_COMPARE(form_->size(), QSize(608, 428));
        QCOMPARE(form_->pos(), QPoint(100, 42));
        QCOMPARE(form_->Memo1->geometry(), QRect(0, 0, 608, 289));
    }

    void controlsStandWhereDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("fontHeight");
        QTest::newRow("AsciiAnsiBtn")
            << "AsciiAnsiBtn" << QRect(66, 309, 137, 25) << "&DOS => Windows" << 16;
        QTest::newRow("AnsiAsciiBtn")
            << "AnsiAsciiBtn" << QRect(405, 309, 137, 25) << "&Windows => DOS" << 16;
        QTest::newRow("PasteBtn") << "PasteBtn" << QRect(80, 352, 217, 25)
                                  << "&Aus Zwischenablage einfügen" << 13;
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(324, 352, 201, 25)
                                 << "In &Zwischenablage kopieren" << 13;
        QTest::newRow("LoadBtn") << "LoadBtn" << QRect(52, 392, 105, 25) << "Text &laden" << 13;
        QTest::newRow("ExitBtn") << "ExitBtn" << QRect(260, 392, 105, 25) << "&Beenden" << 13;
        QTest::newRow("SaveBtn") << "SaveBtn" << QRect(457, 392, 121, 25) << "Text &speichern"
                                 << 13;
    }

    void controlsStandWhereDesigned() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QFETCH(int, fontHeight);
        // Looked up by name so that one test body serves all seven rows.
        auto* button = form_->Component<TButton>(name);
        QCOMPARE(button->geometry(), place);
        QCOMPARE(button->Caption(), caption);
        QCOMPARE(button->font().pixelSize(), fontHeight);
        QCOMPARE(QFontInfo(button->font()).family(), QString("Liberation Sans"));
        // Caption, picture and margins fit into the designed width and height.
        QVERIFY2(button->sizeHint().width() <= place.width(),
                 qPrintable(QString::number(button->sizeHint().width())));
        // The height may exceed the design by two pixels, so a button 25 high passes with a hint
        // of up to 27. The width above has no such allowance.
        QVERIFY2(button->sizeHint().height() <= place.height() + 2,
                 qPrintable(QString::number(button->sizeHint().height())));
        // The cast gives null for a plain TButton, so only the buttons that are TBitBtn must carry
        // a picture.
        if (auto* picture = qobject_cast<TBitBtn*>(button)) QVERIFY(!picture->icon().isNull());
        QCOMPARE(form_->Memo1->font().pixelSize(), 11);
    }

    void tabWalksTheDesignedOrder() {
        QStringList walk;
        // Eight controls take part; the ninth round shows that the walk comes back to its start.
        // The name is noted before Tab is pressed, so the list begins with the control that has
        // the focus when the window opens.
        for (int i = 0; i < 9; ++i) {
            walk << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(walk, QStringList({"LoadBtn", "SaveBtn", "ExitBtn", "Memo1", "AsciiAnsiBtn",
                                    "AnsiAsciiBtn", "BitBtn1", "PasteBtn", "LoadBtn"}));
    }

    // Alt+B is absent because it closes the window; exitClosesTheWindow covers it.
    void mnemonicsPressTheirButtons_data() {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("button");
        QTest::newRow("Alt+D") << 'D' << "AsciiAnsiBtn";
        QTest::newRow("Alt+W") << 'W' << "AnsiAsciiBtn";
        QTest::newRow("Alt+A") << 'A' << "PasteBtn";
        QTest::newRow("Alt+Z") << 'Z' << "BitBtn1";
        QTest::newRow("Alt+L") << 'L' << "LoadBtn";
        QTest::newRow("Alt+S") << 'S' << "SaveBtn";
    }

    void mnemonicsPressTheirButtons() {
        QFETCH(char, letter);
        QFETCH(QString, button);
        DialogUser
            closer; // cancels the dialog a file command opens, so the key cannot block the test
        QSignalSpy clicked(form_->Component<TButton>(button), &QAbstractButton::clicked);
        form_->Memo1->setFocus();
        // The Qt codes for letters run in alphabetical order, so 'D' gives Qt::Key_A + 3, which is
        // Qt::Key_D. The key goes to the pane, not to the button, to show that the mnemonic works
        // from where the user types.
        QTest::keyClick(form_->Memo1, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
        // A mnemonic clicks after a short visible press.
        QTRY_COMPARE(clicked.count(), 1);
        // This holds for the Alt+A row too: the clipboard is empty, so the paste brings nothing
        // in.
        QCOMPARE(form_->Memo1->Text(), std::string()); // the letter did not reach the pane
    }

    void enterAndSpacePressTheFocusedButton() {
        DialogUser closer; // cancels the open dialogs
        QSignalSpy loadClicked(form_->LoadBtn, &QAbstractButton::clicked);
        // Relies on the load button having the focus when the window opens. The counts are
        // compared without waiting, since keyClick delivers press and release before it returns.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(loadClicked.count(), 1);
        QTest::keyClick(form_->LoadBtn, Qt::Key_Space);
        QCOMPARE(loadClicked.count(), 2);

        form_->Memo1->SetText("Gr" + DosLetters);
        form_->AsciiAnsiBtn->setFocus();
        QTest::keyClick(form_->AsciiAnsiBtn, Qt::Key_Space);
        QCOMPARE(form_->Memo1->Text(), "Gr" + WinLetters);
        form_->AnsiAsciiBtn->setFocus();
        // Qt::Key_Enter is the key on the number pad; Qt::Key_Return above is the main one. Both
        // must press the button.
        QTest::keyClick(form_->AnsiAsciiBtn, Qt::Key_Enter);
        QCOMPARE(form_->Memo1->Text(), "Gr" + DosLetters);
    }

    void exitClosesTheWindow_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("Alt+B") << true;
    }

    void exitClosesTheWindow() {
        QFETCH(bool, byKey);
        // The pane holds text and no DialogUser stands by: the window has to close without asking
        // anything.
        form_->Memo1->SetText("ungespeichert\r\n");
        QSignalSpy closed(form_, &TForm::Closed);
        if (byKey)
            QTest::keyClick(form_, Qt::Key_B, Qt::AltModifier);
        else
            QTest::mouseClick(form_->ExitBtn, Qt::LeftButton);
        QTRY_COMPARE(closed.count(), 1);
        // The form is still read after closing, so closing must hide it and not delete it at once.
        QVERIFY(!form_->isVisible());
    }

    void conversionsChangeOnlyTheSevenLetters_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("dosToWin");
        QTest::addColumn<QByteArray>("after");
        // The length is given because the text holds a NUL, at which a plain literal would end. Of
        // these eight bytes only the last, 0xE1, may change, to 0xDF.
        const std::string others = std::string("A\0z\x1A\x7F\x80\xFF\xE1", 8);
        QTest::newRow("empty pane") << QByteArray() << true << QByteArray();
        QTest::newRow("DOS letters")
            << Bytes("M" + DosLetters + "nchen") << true << Bytes("M" + WinLetters + "nchen");
        QTest::newRow("Windows letters") << Bytes(WinLetters + "\r\n" + WinLetters) << false
                                         << Bytes(DosLetters + "\r\n" + DosLetters);
        QTest::newRow("final break stays")
            << Bytes("a\x84\r\nb\x94\r\n") << true << Bytes("a\xE4\r\nb\xF6\r\n");
        QTest::newRow("empty lines")
            << Bytes("\r\n\r\n\x81\r\n\r\n") << true << Bytes("\r\n\r\n\xFC\r\n\r\n");
        // Every other byte is left alone, NUL and Ctrl-Z included; 0xE1 is a DOS letter.
        QTest::newRow("other bytes")
            << Bytes(others) << true << Bytes(std::string("A\0z\x1A\x7F\x80\xFF\xDF", 8));
        // No Windows letter shares its code with a DOS letter, so converted text passes through
        // unchanged. The second press in the test depends on this.
        QTest::newRow("Windows letters stay in DOS to Windows")
            << Bytes(WinLetters) << true << Bytes(WinLetters);

        std::string many, manyAfter;
        // Gives 3002 lines in all: 3000 short ones, one of 200000 characters and a last one
        // without a break at its end. The expected text is built line by line alongside.
        for (int i = 0; i < 3000; ++i) {
            const std::string line = "Zeile " + std::to_string(i) + " " + DosLetters;
            many += line + "\r\n";
            manyAfter += DosToWindows(line) + "\r\n";
        }
        const std::string longLine = LongDosLine(200000);
        many += longLine + "\r\nEnde \x84";
        manyAfter += DosToWindows(longLine) + "\r\nEnde \xE4";
        QTest::newRow("many lines and a very long one") << Bytes(many) << true << Bytes(manyAfter);
    }

    void conversionsChangeOnlyTheSevenLetters() {
        QFETCH(QByteArray, before);
        QFETCH(bool, dosToWin);
        QFETCH(QByteArray, after);
        // toStdString takes the full length of the array, so the row with a NUL byte reaches the
        // pane whole.
        form_->Memo1->SetText(before.toStdString());
        const int lines = form_->Memo1->Lines()->Count();
        form_->Memo1->SetSelStart(1);
        // Two characters from position 1 need at least three bytes; shorter texts get no
        // selection, so the range stays inside the text.
        form_->Memo1->SetSelLength(before.size() > 2 ? 2 : 0);
        form_->Memo1->SetSelStart(
            static_cast<int>(form_->Memo1->TextLength())); // the caret far from the start

        QTest::mouseClick(dosToWin ? form_->AsciiAnsiBtn : form_->AnsiAsciiBtn, Qt::LeftButton);
        QCOMPARE(Bytes(form_->Memo1->Text()), after);
        // The conversion replaces letters one for one and must not add or drop a line, not even an
        // empty one at the end.
        QCOMPARE(form_->Memo1->Lines()->Count(), lines);
        // A conversion puts the caret at the start. The caret was moved to the end before, so in a
        // row with text this cannot pass by accident.
        QCOMPARE(form_->Memo1->SelStart(), 0);
        QCOMPARE(form_->Memo1->SelLength(), 0);

        // A second press finds nothing left to convert.
        QTest::mouseClick(dosToWin ? form_->AsciiAnsiBtn : form_->AnsiAsciiBtn, Qt::LeftButton);
        QCOMPARE(Bytes(form_->Memo1->Text()), after);
    }

    // The window converts the whole text in one pass where its bytes lie. Reading each line,
    // converting it and writing it back must give the same bytes: random texts of every byte
    // value with breaks of every kind, both ways, short and longer than a block of the pass.
    // One undo takes the conversion back byte for byte, and redo brings it again.
    void conversionMatchesTheLineByLineWay() {
        // The fixed seed gives the same texts in every run, so a failure can be repeated.
        std::mt19937 random(11);
        const char* const breaks[] = {"\r\n", "\n", "\r", "\n\r"};
        for (int round = 0; round < 6; ++round) {
            // Rounds 0 to 2 use short texts, 3 to 5 long ones. Even rounds convert from DOS to
            // Windows and odd ones back, so both lengths see both directions.
            const std::size_t size = round < 3 ? 300 : 150000;
            std::string text;
            while (text.size() < size)
                text += random() % 40 == 0 ? std::string(breaks[random() % 4])
                                           : std::string(1, static_cast<char>(random() % 256));
            const bool dosToWin = round % 2 == 0;
            // A second pane takes the same text by the same SetText, so whatever loading does to
            // odd breaks happens to both, and only the conversions can differ.
            TMemo reference;
            reference.SetText(text);
            TStrings& lines = *reference.Lines();
            lines.BeginUpdate();
            // The index stays valid while lines are replaced, because converting a line changes no
            // break and so leaves the count as it is.
            for (int i = 0; i < lines.Count(); ++i)
                lines.Put(i,
                          dosToWin ? DosUmlautsToWin(lines.Get(i)) : WinUmlautsToDos(lines.Get(i)));
            lines.EndUpdate();

            form_->Memo1->SetText(text);
            // Drops the steps left by loading. The conversion is then the only step, which is why
            // no undo may remain after taking one back.
            form_->Memo1->ClearUndo();
            // Undo is compared with what the pane returns after loading, not with the raw text, so
            // the test does not depend on how SetText keeps lone or reversed breaks.
            const std::string loaded = form_->Memo1->Text();
            QTest::mouseClick(dosToWin ? form_->AsciiAnsiBtn : form_->AnsiAsciiBtn, Qt::LeftButton);
            QVERIFY(form_->Memo1->Text() == reference.Text());
            // Makes sure something was converted; otherwise the comparisons with undo and redo
            // would prove nothing.
            QVERIFY(form_->Memo1->Text() != loaded);
            form_->Memo1->undo();
            QVERIFY(form_->Memo1->Text() == loaded);
            QVERIFY(!form_->Memo1->IsUndoAvailable());
            form_->Memo1->redo();
            QVERIFY(form_->Memo1->Text() == reference.Text());
        }
    }

    void oneUndoTakesBackAConversion() {
        std::string text;
        // All 50 lines change, so an undo that went line by line would leave 49 of them converted.
        for (int i = 0; i < 50; ++i)
            text += "Stra" + DosLetters + " " + std::to_string(i) + "\r\n";
        form_->Memo1->SetText(text);
        form_->AsciiAnsiBtn->click();
        QCOMPARE(form_->Memo1->Text(), DosToWindows(text));
        form_->Memo1->setFocus();
        // The first undo must end at the DOS text and not go on to the empty pane from before
        // SetText.
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), text);
    }

    void copyTakesTheWholeTextWhateverIsSelected() {
        const std::string text = "Erste Zeile\r\nzweite " + WinLetters + "\r\n";
        form_->Memo1->SetText(text);
        // Selects "te Zeile" in the first line. A copy of just the selection would fail the next
        // two comparisons.
        form_->Memo1->SetSelStart(3);
        form_->Memo1->SetSelLength(8);
        form_->BitBtn1->click();
        QCOMPARE(ClipboardBytes(), text);
        // The copy offers two forms: the pane's bytes in its own format and Unicode text for other
        // programs. Both must hold the whole text.
        QCOMPARE(QGuiApplication::clipboard()->text(), Win1252ToUnicode(text));
        QCOMPARE(form_->Memo1->SelStart(), 0);
        QCOMPARE(form_->Memo1->SelLength(), 0);
        QCOMPARE(form_->Memo1->Text(), text);
    }

    void pasteReplacesTheWholeTextWhateverIsSelected() {
        form_->Memo1->SetText("alt\r\nalt\r\n");
        form_->Memo1->SetSelStart(5);
        form_->Memo1->SetSelLength(2);
        // The clipboard text has a bare '\n', while the pane is expected to hold "\r\n"
        // afterwards.
        SetClipboardText(QString::fromUtf8("neu: Grüße\nzweite Zeile"));
        form_->PasteBtn->click();
        // The literal is split after \xDF because a hex escape takes in all hex digits that
        // follow, and the 'e' would become part of it.
        QCOMPARE(form_->Memo1->Text(), std::string("neu: Gr\xFC\xDF"
                                                   "e\r\nzweite Zeile"));

        // Undo brings the text back that the paste replaced.
        form_->Memo1->setFocus();
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), std::string("alt\r\nalt\r\n"));
    }

    void pasteWithoutClipboardTextEmptiesThePane() {
        form_->Memo1->SetText("alt\r\n");
        // Set here explicitly so the test does not lean on cleanup(). An empty clipboard counts as
        // empty text: the old text goes instead of staying.
        QGuiApplication::clipboard()->clear();
        form_->PasteBtn->click();
        QCOMPARE(form_->Memo1->Text(), std::string());
    }

    void pastedDosTextComesBackAsWindowsText() {
        // Another program offers the DOS bytes as it shows them: in the Windows code page.
        const std::string dos =
            "Gr" + std::string("\x81\xE1") + "e aus M\x81nchen\r\n" + DosLetters + "\r\n";
        const std::string windows = DosToWindows(dos);
        // Windows-1252 assigns no character to 0x81, yet the DOS text is full of it. The byte has
        // to survive the way to Unicode and back, or the comparison after the paste fails.
        SetClipboardText(Win1252ToUnicode(dos));
        // Alt+A pastes, Alt+D converts and Alt+Z copies. Mnemonics click with a delay, so each
        // result is awaited before the next key; otherwise a command could work on the text of an
        // earlier step.
        QTest::keyClick(form_, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(form_->Memo1->Text(), dos);
        QTest::keyClick(form_, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(form_->Memo1->Text(), windows);
        QVERIFY(Shown(*form_->Memo1).startsWith(QString::fromUtf8("Grüße aus München")));
        QTest::keyClick(form_, Qt::Key_Z, Qt::AltModifier);
        QTRY_COMPARE(ClipboardBytes(), windows);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromUtf8("Grüße aus München\r\näöüßÄÖÜ\r\n"));
    }

    void undoAndRedoReachThePaneFromAButton() {
        const std::string dos = "Gr" + DosLetters + "\r\n";
        form_->Memo1->SetText(dos);
        // A real mouse click, because the test needs the focus to move to the button; click()
        // would leave it where it is.
        QTest::mouseClick(form_->AsciiAnsiBtn, Qt::LeftButton);
        QCOMPARE(form_->Memo1->Text(), "Gr" + WinLetters + "\r\n");
        QCOMPARE(QApplication::focusWidget(), form_->AsciiAnsiBtn);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), dos);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), "Gr" + WinLetters + "\r\n");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), dos);
        // Ctrl+Shift+Z must redo just as Ctrl+Y does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form_->Memo1->Text(), "Gr" + WinLetters + "\r\n");
        // The focus stays where it was.
        QCOMPARE(QApplication::focusWidget(), form_->AsciiAnsiBtn);
    }

    void undoInsideThePaneActsOnce() {
        // Two undo steps, one conversion each way. One Ctrl+Z in the pane takes back only the
        // second; were the key handled by the pane and by the window, both would go.
        const std::string before = DosLetters + WinLetters;
        // Mixed letters keep the three states apart: DOS+Windows at first, then Windows+Windows,
        // then DOS+DOS. With DOS letters alone the last state would equal the first, and a double
        // undo would go unnoticed.
        form_->Memo1->SetText(before);
        form_->AsciiAnsiBtn->click();
        form_->AnsiAsciiBtn->click();
        QCOMPARE(form_->Memo1->Text(), DosLetters + DosLetters);
        form_->Memo1->setFocus();
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), WinLetters + WinLetters);
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), before);
        QTest::keyClick(form_->Memo1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), WinLetters + WinLetters);
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form_->Memo1->Text(), DosLetters + DosLetters);
    }

    void errorBoxShowsAFileNameAsItIs() {
        // A name that reads as markup must not be taken for it, and a failed load leaves no wait
        // cursor behind, neither over the box nor after it.
        QTemporaryDir dir;
        const QString fifo = dir.filePath("<b>fett &amp; <i>brief.txt");
        // A named pipe that its owner may read: the load must be refused for the kind of file it
        // is, not for missing rights. Opening a pipe for reading can also wait for a writer, which
        // would show as a hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        BoxSeen seen;
        // Both start with a value other than the expected Qt::PlainText, so a box or label that
        // was not found fails the test.
        Qt::TextFormat format = Qt::AutoText, labelFormat = Qt::AutoText;
        // Starts at 0, the arrow, and not at -1, so the check fails if the box was not visited.
        int cursorOverBox = 0;
        DialogUser user;
        // Set up before the load, as the box holds up LoadFile until it is answered. The step only
        // notes values: a failing QCOMPARE inside it would return from the lambda alone, leaving
        // the box open with OK not pressed.
        user.Then(InBox([&](QMessageBox* box) {
            seen = Look(box);
            format = box->textFormat();
            // The box has other labels, such as the one for its icon; the one showing the message
            // is recognized by its text.
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == box->text()) labelFormat = label->textFormat();
            cursorOverBox = OverrideShape();
            Press(box, "OK");
        }));
        RunGuarded([&] { form_->LoadFile(fifo); });
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(seen.text, "Datei " + fifo + " kann nicht geöffnet werden.");
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(labelFormat, Qt::PlainText);
        QCOMPARE(cursorOverBox, -1);
        QCOMPARE(OverrideShape(), -1);
        QCOMPARE(form_->Memo1->Text(), std::string());
    }

    void longCommandsShowTheWaitCursor_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("load") << "load";
        QTest::newRow("DOS => Windows") << "AsciiAnsiBtn";
        QTest::newRow("Windows => DOS") << "AnsiAsciiBtn";
        QTest::newRow("paste") << "PasteBtn";
        QTest::newRow("copy") << "BitBtn1";
    }

    void longCommandsShowTheWaitCursor() {
        QFETCH(QString, command);
        QTemporaryDir dir;
        const QString file = dir.filePath("brief.txt");
        PutFile(file, Bytes("neu " + WinLetters));
        // Holds letters of both kinds, so either conversion changes the text and the pane sends
        // its signal.
        form_->Memo1->SetText("alt " + DosLetters + " " + WinLetters);
        // Done before the signals are connected, like SetText above, so the preparation itself is
        // not noted.
        SetClipboardText("aus der Ablage");
        // Noted at the moment the command changes the text or the clipboard.
        QList<int> shapes;
        const auto note = [&] { shapes << OverrideShape(); };
        connect(form_->Memo1, &TMemo::textChanged, this, note);
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, note);
        // Loading goes straight to LoadFile, which leaves out the file dialog of the button; the
        // other rows name the button to click.
        if (command == "load")
            RunGuarded([&] { form_->LoadFile(file); });
        else
            form_->Component<TButton>(command)->click();
        // Must come before the checks. The lambda refers to the local list, and a failing check
        // returns early; cleanup() then clears the clipboard, and its signal would write to a list
        // that is gone.
        disconnect(form_->Memo1, nullptr, this, nullptr);
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        // Without this the loop below would pass for a command that changed nothing.
        QVERIFY(!shapes.isEmpty());
        for (int shape : shapes)
            QCOMPARE(shape, int(Qt::WaitCursor));
        // The cursor must be taken back once the command is done, or it would stay over the whole
        // program.
        QCOMPARE(OverrideShape(), -1);
    }
};

// Supplies main() with the application object and runs the slots. The moc output has to be
// included after the class, because a class with Q_OBJECT defined in a .cpp is visible to no other
// source.
QTEST_MAIN(DosToWinTest)
#include "DosToWin_test.moc"
