// The main window's conversions and its clipboard and undo buttons: only the seven letters
// change, as the line-by-line way would change them, one undo takes a conversion back, and
// copy and paste work on the whole text.

#include "CodepageText.h"
#include "FileBytes.h"
#include "MainWindowFixture.h"
#include "SevenLetters.h"
#include "UmlautConv.h"
#include "WindowClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <random>
#include <string>

using namespace window_clipboard;

namespace {

// What the pane shows, line breaks as '\n'.
QString Shown(const TMemo& memo) {
    return Win1252ToUnicode(memo.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A line of `length` characters with the DOS letters spread over it.
std::string LongDosLine(std::size_t length) {
    std::string line;
    line.reserve(length);
    for (std::size_t i = 0; line.size() < length; ++i)
        line += (i % 10 == 0) ? DosLetters[i / 10 % 7] : static_cast<char>('a' + i % 26);
    return line;
}

} // namespace

class DosToWinConversionTest : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StartApplication(); }

    void init() { OpenWindow(); }

    void cleanup() {
        CloseWindow();
        QGuiApplication::clipboard()->clear();
    }

    void cleanupTestCase() { EndApplication(); }

    void conversionsChangeOnlyTheSevenLetters_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("dosToWin");
        QTest::addColumn<QByteArray>("after");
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
        QTest::newRow("Windows letters stay in DOS to Windows")
            << Bytes(WinLetters) << true << Bytes(WinLetters);

        std::string many, manyAfter;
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
        form_->Memo1->SetText(before.toStdString());
        const int lines = form_->Memo1->Lines()->Count();
        form_->Memo1->SetSelStart(1);
        form_->Memo1->SetSelLength(before.size() > 2 ? 2 : 0);
        form_->Memo1->SetSelStart(
            static_cast<int>(form_->Memo1->TextLength())); // the caret far from the start

        QTest::mouseClick(dosToWin ? form_->AsciiAnsiBtn : form_->AnsiAsciiBtn, Qt::LeftButton);
        QCOMPARE(Bytes(form_->Memo1->Text()), after);
        QCOMPARE(form_->Memo1->Lines()->Count(), lines);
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
        std::mt19937 random(11);
        const char* const breaks[] = {"\r\n", "\n", "\r", "\n\r"};
        for (int round = 0; round < 6; ++round) {
            const std::size_t size = round < 3 ? 300 : 150000;
            std::string text;
            while (text.size() < size)
                text += random() % 40 == 0 ? std::string(breaks[random() % 4])
                                           : std::string(1, static_cast<char>(random() % 256));
            const bool dosToWin = round % 2 == 0;
            TMemo reference;
            reference.SetText(text);
            TStrings& lines = *reference.Lines();
            lines.BeginUpdate();
            for (int i = 0; i < lines.Count(); ++i)
                lines.Put(i,
                          dosToWin ? DosUmlautsToWin(lines.Get(i)) : WinUmlautsToDos(lines.Get(i)));
            lines.EndUpdate();

            form_->Memo1->SetText(text);
            form_->Memo1->ClearUndo();
            const std::string loaded = form_->Memo1->Text();
            QTest::mouseClick(dosToWin ? form_->AsciiAnsiBtn : form_->AnsiAsciiBtn, Qt::LeftButton);
            QVERIFY(form_->Memo1->Text() == reference.Text());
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
        for (int i = 0; i < 50; ++i)
            text += "Stra" + DosLetters + " " + std::to_string(i) + "\r\n";
        form_->Memo1->SetText(text);
        form_->AsciiAnsiBtn->click();
        QCOMPARE(form_->Memo1->Text(), DosToWindows(text));
        form_->Memo1->setFocus();
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), text);
    }

    void copyTakesTheWholeTextWhateverIsSelected() {
        const std::string text = "Erste Zeile\r\nzweite " + WinLetters + "\r\n";
        form_->Memo1->SetText(text);
        form_->Memo1->SetSelStart(3);
        form_->Memo1->SetSelLength(8);
        form_->BitBtn1->click();
        QCOMPARE(ClipboardBytes(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), Win1252ToUnicode(text));
        QCOMPARE(form_->Memo1->SelStart(), 0);
        QCOMPARE(form_->Memo1->SelLength(), 0);
        QCOMPARE(form_->Memo1->Text(), text);
    }

    void pasteReplacesTheWholeTextWhateverIsSelected() {
        form_->Memo1->SetText("alt\r\nalt\r\n");
        form_->Memo1->SetSelStart(5);
        form_->Memo1->SetSelLength(2);
        SetClipboardText(QString::fromUtf8("neu: Grüße\nzweite Zeile"));
        form_->PasteBtn->click();
        QCOMPARE(form_->Memo1->Text(), std::string("neu: Gr\xFC\xDF"
                                                   "e\r\nzweite Zeile"));

        // Undo brings the text back that the paste replaced.
        form_->Memo1->setFocus();
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), std::string("alt\r\nalt\r\n"));
    }

    void pasteWithoutClipboardTextEmptiesThePane() {
        form_->Memo1->SetText("alt\r\n");
        QGuiApplication::clipboard()->clear();
        form_->PasteBtn->click();
        QCOMPARE(form_->Memo1->Text(), std::string());
    }

    void pastedDosTextComesBackAsWindowsText() {
        // Another program offers the DOS bytes as it shows them: in the Windows code page.
        const std::string dos =
            "Gr" + std::string("\x81\xE1") + "e aus M\x81nchen\r\n" + DosLetters + "\r\n";
        const std::string windows = DosToWindows(dos);
        SetClipboardText(Win1252ToUnicode(dos));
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
        QTest::mouseClick(form_->AsciiAnsiBtn, Qt::LeftButton);
        QCOMPARE(form_->Memo1->Text(), "Gr" + WinLetters + "\r\n");
        QCOMPARE(QApplication::focusWidget(), form_->AsciiAnsiBtn);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), dos);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), "Gr" + WinLetters + "\r\n");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), dos);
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
};

QTEST_MAIN(DosToWinConversionTest)
#include "DosToWin_conversion_test.moc"
