// The main window as designed: how it opens, where its controls stand, the tab order, the
// mnemonics and keys that press buttons, Exit, the error box, and the wait cursor.

#include "FileBytes.h"
#include "MainWindowFixture.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "RunGuarded.h"
#include "SevenLetters.h"
#include "WindowClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>
#include <sys/stat.h>

using namespace window_clipboard;

namespace {

// The cursor shape the program shows over its windows right now: Qt's override cursor if one is
// set, else none (each widget's own cursor).
int OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    // Shape values in Qt start at 0, the arrow, so -1 cannot be mistaken for a real cursor.
    return cursor ? cursor->shape() : -1;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each row of its data table, so
// form_ is a new window every time and no text or focus carries over from one row to the next.
class DosToWinWindowTest : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StartApplication(); }

    void init() { OpenWindow(); }

    // Runs after a failed test too. The clipboard belongs to the application and outlives the
    // window, so what one test copied would otherwise be there for the next one to paste.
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
        // 608 is the designed width checked further down. Without this line the pane's width would
        // also match in a window that had never grown.
        QVERIFY(form_->width() > 608);
        QCOMPARE(form_->ExitBtn->geometry(), QRect(260, 392, 105, 25));

        // The hint flags decide which buttons the title bar asks for: close is wanted, and the
        // second check fails if either minimize or maximize is set.
        const Qt::WindowFlags flags = form_->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // Leaving the maximized state may take a turn of the event loop, so the size is waited for
        // and the position and pane are compared after it. The pane follows the width down to 608
        // but keeps its height of 289.
        form_->SetWindowState(TForm::wsNormal);
        QTRY_COMPARE(form_->size(), QSize(608, 428));
        QCOMPARE(form_->pos(), QPoint(100, 42));
        QCOMPARE(form_->Memo1->geometry(), QRect(0, 0, 608, 289));
    }

    // The & in a caption marks the mnemonic, so these captions and the letters pressed in
    // mnemonicsPressTheirButtons() and exitClosesTheWindow() have to change together. Font heights
    // are in pixels.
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
        auto* button = form_->Component<TButton>(name);
        QCOMPARE(button->geometry(), place);
        QCOMPARE(button->Caption(), caption);
        QCOMPARE(button->font().pixelSize(), fontHeight);
        // font() holds what was asked for, QFontInfo what the system really found. With a
        // substitute font the letters have other widths, and the size checks below would measure
        // the wrong thing.
        QCOMPARE(QFontInfo(button->font()).family(), QString("Liberation Sans"));
        // Caption, picture and margins fit into the designed width and height.
        QVERIFY2(button->sizeHint().width() <= place.width(),
                 qPrintable(QString::number(button->sizeHint().width())));
        // Two pixels of excess are allowed here: a button designed 25 high may ask for up to 27.
        // The width has no such allowance.
        QVERIFY2(button->sizeHint().height() <= place.height() + 2,
                 qPrintable(QString::number(button->sizeHint().height())));
        // The cast gives null for a button of another class, which has no picture to check.
        if (auto* picture = qobject_cast<TBitBtn*>(button)) QVERIFY(!picture->icon().isNull());
        QCOMPARE(form_->Memo1->font().pixelSize(), 11);
    }

    // The name is noted before Tab is pressed, so the walk begins at the control focused on
    // opening. Eight controls take part; the ninth entry is LoadBtn again and shows that the
    // circle closes. Passing Memo1 also shows that the pane gives Tab away instead of typing it.
    void tabWalksTheDesignedOrder() {
        QStringList walk;
        for (int i = 0; i < 9; ++i) {
            walk << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(walk, QStringList({"LoadBtn", "SaveBtn", "ExitBtn", "Memo1", "AsciiAnsiBtn",
                                    "AnsiAsciiBtn", "BitBtn1", "PasteBtn", "LoadBtn"}));
    }

    // Alt+B is left to exitClosesTheWindow(), since it closes the window.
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
        // With the focus in the pane, a letter not taken as a mnemonic would have the chance to be
        // typed there, which the last check looks for.
        form_->Memo1->setFocus();
        // Letter keys are numbered in alphabetical order: 'D' - 'A' is 3, and Key_A + 3 is Key_D.
        QTest::keyClick(form_->Memo1, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
        // A mnemonic clicks after a short visible press.
        QTRY_COMPARE(clicked.count(), 1);
        QCOMPARE(form_->Memo1->Text(), std::string()); // the letter did not reach the pane
    }

    void enterAndSpacePressTheFocusedButton() {
        DialogUser closer; // cancels the open dialogs
        QSignalSpy loadClicked(form_->LoadBtn, &QAbstractButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // These keys click within keyClick() itself, unlike a mnemonic, so the count is compared
        // without waiting.
        QCOMPARE(loadClicked.count(), 1);
        QTest::keyClick(form_->LoadBtn, Qt::Key_Space);
        QCOMPARE(loadClicked.count(), 2);

        // The bytes go to the Windows letters by Space and back by Enter, so each key has to press
        // its own button. Key_Enter is the one on the number pad, Key_Return above is the main
        // one.
        form_->Memo1->SetText("Gr" + DosLetters);
        form_->AsciiAnsiBtn->setFocus();
        QTest::keyClick(form_->AsciiAnsiBtn, Qt::Key_Space);
        QCOMPARE(form_->Memo1->Text(), "Gr" + WinLetters);
        form_->AnsiAsciiBtn->setFocus();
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
        // Text that was never saved must not hold the window up: no DialogUser stands ready here
        // to answer a question.
        form_->Memo1->SetText("ungespeichert\r\n");
        QSignalSpy closed(form_, &TForm::Closed);
        if (byKey)
            QTest::keyClick(form_, Qt::Key_B, Qt::AltModifier);
        else
            QTest::mouseClick(form_->ExitBtn, Qt::LeftButton);
        // Alt+B clicks after a delay, so the signal is waited for. The window object outlives its
        // closing and can still be asked whether it is visible.
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!form_->isVisible());
    }

    void errorBoxShowsAFileNameAsItIs() {
        // A name that reads as markup must not be taken for it, and a failed load leaves no wait
        // cursor behind, neither over the box nor after it.
        QTemporaryDir dir;
        // Read as markup, the tags would vanish and &amp; would shrink to &. Closing tags are left
        // out because their slash would separate folders.
        const QString fifo = dir.filePath("<b>fett &amp; <i>brief.txt");
        // A named pipe exists and its owner may read it, but it is no ordinary file; the load has
        // to report it, not wait for a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        BoxSeen seen;
        // The starting values differ from the expected ones, so a box that never came or a label
        // that was not found fails the comparisons below.
        Qt::TextFormat format = Qt::AutoText, labelFormat = Qt::AutoText;
        int cursorOverBox = 0;
        DialogUser user;
        // Queued before the load, because the box opens inside LoadFile's guarded call and holds
        // it until OK is pressed.
        user.Then(InBox([&](QMessageBox* box) {
            seen = Look(box);
            format = box->textFormat();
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
        // This row calls LoadFile() directly; the others are object names of buttons to click.
        // LoadBtn would open a file dialog first.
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
        // With letters in both encodings, either conversion finds something to change and so sets
        // off textChanged.
        form_->Memo1->SetText("alt " + DosLetters + " " + WinLetters);
        // Filled before note is connected, so this change is not taken for one made by the
        // command.
        SetClipboardText("aus der Ablage");
        // Noted at the moment the command changes the text or the clipboard.
        QList<int> shapes;
        const auto note = [&] { shapes << OverrideShape(); };
        connect(form_->Memo1, &TMemo::textChanged, this, note);
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, note);
        if (command == "load")
            RunGuarded([&] { form_->LoadFile(file); });
        else
            form_->Component<TButton>(command)->click();
        // The lambda refers to shapes, a local, while its context object, the test, lives on. Left
        // connected, it would write to a dead list when cleanup() clears the clipboard.
        disconnect(form_->Memo1, nullptr, this, nullptr);
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        // With no change noted, the loop below would pass without checking anything.
        QVERIFY(!shapes.isEmpty());
        for (int shape : shapes)
            QCOMPARE(shape, int(Qt::WaitCursor));
        QCOMPARE(OverrideShape(), -1);
    }
};

QTEST_MAIN(DosToWinWindowTest)
#include "DosToWin_window_test.moc"
