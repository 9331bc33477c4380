/*
 * Drives a shown ByteView with key, mouse and input method events and compares the document's
 * bytes, the anchor and the caret with literal offsets. Offsets count bytes of the document, so a
 * CR LF break takes two and an umlaut one. The key cases come from a table and share one test
 * body; the other tests build their own text and, where drawing matters, read pixels back from a
 * grab of the viewport. Most tests work through a ShownView, whose Set gives the text, then the
 * anchor, then the caret, and must come before the events.
 */
#include "ByteView.h"
#include "ShownByteView.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>

#include <algorithm>
#include <functional>
#include <string>

using namespace std::string_literals;

namespace {

// Sends one mouse event straight to the target and returns once it has been handled. It lets a
// test state which buttons are held during a move, which a drag depends on.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The button is the one whose change caused the event, so a move has none, while the buttons
    // argument says what is held afterwards: the left one during a drag, none on release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace

class ByteViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The clipboard outlives a
    // ShownView, so without clearing it a row could paste what an earlier one copied, and the
    // context menu would find something to paste.
    void init() { QApplication::clipboard()->clear(); }

    // Each row gives a text, where the selection starts out, the keys to press in order, and the
    // text and selection expected after the last of them. Anchor and caret are equal where nothing
    // is selected.
    void editingKeys_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("newAnchor");
        QTest::addColumn<int>("newCaret");
        // Offsets: a 0, b 1, CR 2, LF 3, c 4, d 5, end 6. The caret stands at 2 or at 4 but not at
        // 3, inside the break.
        const QByteArray lines("ab\r\ncd");
        // Offsets: "eins" starts at 0, "zwei" at 5, the comma is 9, "drei" starts at 11 and the
        // end is 15.
        const QByteArray words("eins zwei, drei");
        // Offsets: the lines start at 0, 5 and 8 and end at 3, 6 and 11. The middle line is
        // shorter than its neighbours, which is what puts the kept column to the test.
        const QByteArray columns("abc\r\nd\r\nefg");
        QTest::newRow("Right steps over a break")
            << lines << 2 << 2 << QStringList{"Right"} << lines << 4 << 4;
        QTest::newRow("Left steps over a break")
            << lines << 4 << 4 << QStringList{"Left"} << lines << 2 << 2;
        QTest::newRow("Right at the end stays")
            << lines << 6 << 6 << QStringList{"Right"} << lines << 6 << 6;
        // With a selection, Left goes to the selection's start at 0 and not one character back
        // from the caret, which would be 1.
        QTest::newRow("Left ends a selection at its start")
            << lines << 0 << 2 << QStringList{"Left"} << lines << 0 << 0;
        // The first press goes past the space to "zwei" at 5, the second stops at the comma, 9:
        // punctuation is a stop of its own.
        QTest::newRow("Ctrl+Right by words")
            << words << 0 << 0 << QStringList{"Ctrl+Right", "Ctrl+Right"} << words << 9 << 9;
        // The same stops in the other direction: from 15 to "drei" at 11, then over the space to
        // the comma at 9.
        QTest::newRow("Ctrl+Left by words")
            << words << 15 << 15 << QStringList{"Ctrl+Left", "Ctrl+Left"} << words << 9 << 9;
        // The line's end is a stop before the next line's start: 0 to 2, then 2 to 4.
        QTest::newRow("Ctrl+Right stops at a line end")
            << lines << 0 << 0 << QStringList{"Ctrl+Right", "Ctrl+Right"} << lines << 4 << 4;
        QTest::newRow("Home and End of a line")
            << lines << 5 << 5 << QStringList{"Home"} << lines << 4 << 4;
        QTest::newRow("End of a line") << lines << 0 << 0 << QStringList{"End"} << lines << 2 << 2;
        QTest::newRow("Ctrl+End and Ctrl+Home")
            << lines << 1 << 1 << QStringList{"Ctrl+End"} << lines << 6 << 6;
        QTest::newRow("Ctrl+Home")
            << lines << 5 << 5 << QStringList{"Ctrl+Home"} << lines << 0 << 0;
        QTest::newRow("Shift selects over a break")
            << lines << 1 << 1 << QStringList{"Shift+Right", "Shift+Right"} << lines << 1 << 4;
        QTest::newRow("Shift+Ctrl+End")
            << lines << 1 << 1 << QStringList{"Shift+Ctrl+End"} << lines << 1 << 6;
        // Column 2 does not exist in "d", so the first Down lands on that line's end, 6. The
        // second must still aim for column 2 and reach 8 + 2 = 10; a column taken anew from the
        // caret at 6 would give 9.
        QTest::newRow("Down keeps the column")
            << columns << 2 << 2 << QStringList{"Down", "Down"} << columns << 10 << 10;
        QTest::newRow("Up keeps the column")
            << columns << 10 << 10 << QStringList{"Up"} << columns << 6 << 6;
        QTest::newRow("Down on the last line goes to its end")
            << columns << 8 << 8 << QStringList{"Down"} << columns << 11 << 11;
        QTest::newRow("Backspace joins lines")
            << lines << 4 << 4 << QStringList{"Backspace"} << QByteArray("abcd") << 2 << 2;
        QTest::newRow("Delete joins lines")
            << lines << 2 << 2 << QStringList{"Delete"} << QByteArray("abcd") << 2 << 2;
        QTest::newRow("Backspace at the start")
            << lines << 0 << 0 << QStringList{"Backspace"} << lines << 0 << 0;
        QTest::newRow("Delete at the end")
            << lines << 6 << 6 << QStringList{"Delete"} << lines << 6 << 6;
        // Removes what Ctrl+Left would pass over, bytes 5 to 9, and leaves the space and the
        // comma.
        QTest::newRow("Ctrl+Backspace a word") << words << 9 << 9 << QStringList{"Ctrl+Backspace"}
                                               << QByteArray("eins , drei") << 5 << 5;
        // Removes as far as Ctrl+Right would go, 0 to 5, so the space after the word goes with it.
        QTest::newRow("Ctrl+Delete a word")
            << words << 0 << 0 << QStringList{"Ctrl+Del"} << QByteArray("zwei, drei") << 0 << 0;
        QTest::newRow("Backspace takes the selection")
            << lines << 1 << 5 << QStringList{"Backspace"} << QByteArray("ad") << 1 << 1;
        QTest::newRow("Enter breaks with CR LF")
            << QByteArray("ab") << 1 << 1 << QStringList{"Return"} << QByteArray("a\r\nb") << 3
            << 3;
        QTest::newRow("typing replaces the selection")
            << lines << 0 << 6 << QStringList{"X", "Y"} << QByteArray("xy") << 2 << 2;
        QTest::newRow("Ctrl+A selects all")
            << lines << 2 << 2 << QStringList{"Ctrl+A"} << lines << 0 << 6;
        // Both letters go with a single undo, so typing in a row is one step.
        QTest::newRow("Ctrl+Z takes typing back in one step")
            << lines << 6 << 6 << QStringList{"E", "F", "Ctrl+Z"} << lines << 6 << 6;
        QTest::newRow("Ctrl+Y brings it again")
            << lines << 6 << 6 << QStringList{"E", "Ctrl+Z", "Ctrl+Y"} << QByteArray("ab\r\ncde")
            << 7 << 7;
        QTest::newRow("Ctrl+Shift+Z brings it again")
            << lines << 6 << 6 << QStringList{"E", "Ctrl+Z", "Ctrl+Shift+Z"}
            << QByteArray("ab\r\ncde") << 7 << 7;
        // The undo takes back just the "b". Had the break not ended the step, the "a" and the
        // break would go as well.
        QTest::newRow("a break ends the typing step")
            << QByteArray() << 0 << 0 << QStringList{"A", "Return", "B", "Ctrl+Z"}
            << QByteArray("a\r\n") << 3 << 3;
        QTest::newRow("Shift+Ctrl+Left extends by words")
            << words << 15 << 15 << QStringList{"Shift+Ctrl+Left"} << words << 15 << 11;
        QTest::newRow("Shift+Home selects to the row's start")
            << lines << 5 << 5 << QStringList{"Shift+Home"} << lines << 5 << 4;
        // End goes to 3, and Down, aiming for column 3, stops at the end of the short line, 6.
        // These keys carry the keypad modifier, which must not keep them from being recognised.
        QTest::newRow("the keypad's keys move as the others")
            << columns << 0 << 0 << QStringList{"Num+End", "Num+Down"} << columns << 6 << 6;
        QTest::newRow("Shift+Del cuts and Shift+Ins pastes")
            << lines << 0 << 2 << QStringList{"Shift+Del", "Shift+Ins"} << lines << 2 << 2;
        // Ctrl+End drops the selection first, so the paste adds "ab" at 6 instead of replacing
        // what was copied, and the caret ends at 8.
        QTest::newRow("Ctrl+Ins copies")
            << lines << 0 << 2 << QStringList{"Ctrl+Ins", "Ctrl+End", "Shift+Ins"}
            << QByteArray("ab\r\ncdab") << 8 << 8;
        QTest::newRow("Ctrl+Up scrolls and leaves the caret")
            << columns << 10 << 10 << QStringList{"Ctrl+Up"} << columns << 10 << 10;
        QTest::newRow("Ctrl+Enter breaks the line too")
            << QByteArray("ab") << 1 << 1 << QStringList{"Ctrl+Return"} << QByteArray("a\r\nb") << 3
            << 3;
        QTest::newRow("Alt with a letter types nothing")
            << lines << 6 << 6 << QStringList{"Alt+X"} << lines << 6 << 6;
    }

    // Runs one row on a pane of its own, so no undo history or selection carries over from the row
    // before. The anchor is compared as well as the caret, since a selection left standing would
    // not show in the text.
    void editingKeys() {
        QFETCH(QByteArray, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, after);
        QFETCH(int, newAnchor);
        QFETCH(int, newCaret);
        ShownView shown;
        shown.Set(text.toStdString(), anchor, caret);
        for (const QString& key : keys)
            QTest::keySequence(&shown.view, QKeySequence(key));
        QCOMPARE(QByteArray::fromStdString(shown.view.Document().Text()), after);
        QCOMPARE(static_cast<int>(shown.view.Anchor()), newAnchor);
        QCOMPARE(static_cast<int>(shown.view.Caret()), newCaret);
    }

    // The pane's edit keys win over the window's shortcuts; Alt with a letter goes on to the
    // window's mnemonics.
    void windowKeysAndThePanesKeys() {
        // Declared before the window, the document is destroyed after it, and so after the pane
        // that the window deletes as its child.
        ByteDocument document;
        QWidget window;
        auto* view = new ByteView(document, &window);
        auto* button = new QPushButton(QStringLiteral("&Laden"), &window);
        // There is no layout, so both children would start at the window's origin; the button is
        // moved clear of the pane.
        button->move(0, 100);
        QAction undoInWindow(&window);
        undoInWindow.setShortcut(QKeySequence::Undo);
        window.addAction(&undoInWindow);
        QSignalSpy windowUndid(&undoInWindow, &QAction::triggered);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // Qt offers a key to the focused widget as a shortcut override before it fires a window's
        // shortcut. The empty text shows that the pane undid the letter, and the count of 0 that
        // the window's action did not run as well.
        QTest::keyClick(view, Qt::Key_A);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->Document().Text(), ""s);
        QCOMPARE(windowUndid.count(), 0);

        QTest::keyClick(view, Qt::Key_L, Qt::AltModifier);
        // The mnemonic animates the press, so the click follows the key a moment later.
        QVERIFY(clicked.wait(2000));
        QCOMPARE(view->Document().Text(), ""s);
    }

    void pageKeysMoveAPageAndShowTheCaret() {
        ShownView shown(20, 10);
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "Zeile " + std::to_string(i) + "\r\n";
        shown.Set(text, 0, 0);
        QTest::keyClick(&shown.view, Qt::Key_PageDown);
        const std::size_t line = shown.view.Document().LineOf(shown.view.Caret());
        // A range, since a page of ten rows may keep a row or two of the previous one in view.
        QVERIFY(line >= 8 && line <= 10);
        QVERIFY(shown.view.TopLine() > 0);
        QTest::keyClick(&shown.view, Qt::Key_End, Qt::ControlModifier);
        // The text ends with a break, so its end is the start of an empty last line, which must be
        // scrolled into view.
        QCOMPARE(shown.view.Caret(), text.size());
        QVERIFY(shown.view.viewport()->rect().contains(shown.view.CaretRect()));
        QTest::keyClick(&shown.view, Qt::Key_PageUp);
        QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(shown.view.TopLine(), 0u);
    }

    // Every place between two characters is hit where the caret is drawn: the glyphs stand where
    // the width table puts them.
    void clicksLandWhereTheCaretIsDrawn() {
        ShownView shown(60);
        // The literal is split after \xDF because a hex escape takes in all hex digits that
        // follow, and the "e" is one. The text mixes narrow and wide letters, bytes above 0x7F and
        // a tab, where glyph widths and the table are likeliest to differ.
        const std::string text = "Gr\xFC\xDF"
                                 "e, \x84Wilhelm\x93 \x80 100 iiiWWW\tx";
        shown.Set(text, 0, 0);
        // The end of the text counts as a place too, hence the loop up to and including size().
        for (std::size_t position = 0; position <= text.size(); ++position) {
            const QPoint at = shown.PointOf(position);
            QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(shown.view.Caret(), position);
        }
    }

    void mouseGestures() {
        ShownView shown(40);
        const std::string text = "eins zwei drei\r\nvier f\xFCnf";
        shown.Set(text, 0, 0);
        QWidget* port = shown.view.viewport();

        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(7));
        QCOMPARE(shown.view.Caret(), 7u);
        // Shift moves the caret alone; the anchor stays at 7 from the click before, although the
        // new place is on the next line.
        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, shown.PointOf(19));
        QCOMPARE(shown.view.Anchor(), 7u);
        QCOMPARE(shown.view.Caret(), 19u);

        QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(6));
        QCOMPARE(shown.view.SelectedBytes(), "zwei"s);
        // A press at the same place right after a double click counts as the third click, so this
        // pair depends on following the line above directly.
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(6));
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(6));
        QCOMPARE(shown.view.SelectedBytes(), "eins zwei drei\r\n"s); // the third click: the line

        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(0)); // ends it
        SendMouse(port, QEvent::MouseButtonPress, shown.PointOf(1), Qt::LeftButton);
        SendMouse(port, QEvent::MouseMove, shown.PointOf(18), Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, shown.PointOf(18), Qt::NoButton);
        // From 1 up to but not including 18: the second line starts at 16, so its first two
        // letters belong to the selection.
        QCOMPARE(shown.view.SelectedBytes(), "ins zwei drei\r\nvi"s);
    }

    void dragBeyondTheEdgeScrolls() {
        ShownView shown(20, 5);
        std::string text;
        for (int i = 0; i < 50; ++i)
            text += "Zeile\r\n";
        shown.Set(text, 0, 0);
        QWidget* port = shown.view.viewport();
        SendMouse(port, QEvent::MouseButtonPress, shown.PointOf(2), Qt::LeftButton);
        // The pointer moves once, to 20 pixels below the viewport, and then rests. Any scrolling
        // after that has to come from the timer, which runs while QTRY_VERIFY processes events.
        SendMouse(port, QEvent::MouseMove, QPoint(10, port->height() + 20), Qt::LeftButton);
        QTRY_VERIFY(shown.view.TopLine() >= 3);
        // The scrolling goes by a timer of the view's own, a few times a second; released, the
        // timer is gone and nothing is left to scroll further.
        const auto scrollTimers = [&] {
            int timers = 0;
            // Lists the timers registered for the view itself. Intervals of 0 and of 500 ms or
            // more are left out, so that a zero timer for idle work or a slow one is not taken for
            // the scroll timer.
            for (const QAbstractEventDispatcher::TimerInfo& timer :
                 QAbstractEventDispatcher::instance()->registeredTimers(&shown.view))
                if (timer.interval > 0 && timer.interval < 500) ++timers;
            return timers;
        };
        QCOMPARE(scrollTimers(), 1);
        SendMouse(port, QEvent::MouseButtonRelease, QPoint(10, port->height() + 20), Qt::NoButton);
        QCOMPARE(scrollTimers(), 0);
        QCOMPARE(shown.view.Anchor(), 2u);
        // A line is 7 bytes, so offset 14 starts the third: the caret must have followed the
        // scrolling beyond the place it was pressed in.
        QVERIFY(shown.view.Caret() > 14);
    }

    void contextMenuOffersTheGermanEntries() {
        ShownView shown;
        shown.Set("Hallo Welt", 0, 5);
        // The caller owns the menu, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(shown.view.CreateStandardContextMenu());
        QStringList texts;
        QList<bool> enabled;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            texts << action->text();
            enabled << action->isEnabled();
            QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->text()));
        }
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("&Rückgängig"), "Wieder&herstellen", "&Ausschneiden",
                              "&Kopieren", QStringLiteral("Einf&ügen"), QStringLiteral("&Löschen"),
                              QStringLiteral("Alles aus&wählen")}));
        // Nothing to undo or redo after Set, and nothing to paste since init() cleared the
        // clipboard. The selection from 0 to 5 is what enables cut, copy and delete.
        QCOMPARE(enabled, (QList<bool>{false, false, true, true, false, true, true}));
        // Redo shows the key the window's users know ("Strg+Y" in German).
        QCOMPARE(menu->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));

        // This index counts separators, which the lists above skip: delete is entry 5 there but
        // action 6 here, one separator standing before it.
        menu->actions().at(6)->trigger(); // Löschen
        QCOMPARE(shown.view.Document().Text(), " Welt"s);
        menu.reset(shown.view.CreateStandardContextMenu());
        // Checked before triggering, because triggering a disabled action does nothing.
        QVERIFY(menu->actions().at(0)->isEnabled());
        menu->actions().at(0)->trigger(); // Rückgängig
        QCOMPARE(shown.view.Document().Text(), "Hallo Welt"s);
    }

    // Committed text is typed text: it merges with the keys around it and becomes '?' where the
    // code page has no character; what is still being composed changes nothing.
    void inputMethodTextIsTyped() {
        ShownView shown;
        shown.Set("", 0, 0);
        QTest::keyClick(&shown.view, Qt::Key_A);
        // Carries composing text and no commit string, so the document must still hold just the
        // "a" afterwards.
        QInputMethodEvent compose(QStringLiteral("\u00B4"), {});
        QApplication::sendEvent(&shown.view, &compose);
        QCOMPARE(shown.view.Document().Text(), "a"s);
        QInputMethodEvent commit;
        // The code page has the first character, as byte E9, but not the second, which becomes
        // '?'. With the "a" before them the cursor position is 3.
        commit.setCommitString(QStringLiteral("\u00E9\u0101"));
        QApplication::sendEvent(&shown.view, &commit);
        QCOMPARE(shown.view.Document().Text(), "a\xE9?"s);
        QCOMPARE(shown.view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
        // One undo empties the text, which shows that the key and the committed text form one
        // step.
        QTest::keyClick(&shown.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown.view.Document().Text(), ""s);
    }

    // A composition shows in place: at the caret, underlined, the rest of the row moved along
    // and still painted, the caret (and the input method's cursor rectangle) at the
    // composition's cursor; the document holds it only once committed, as one undo step.
    void inputMethodComposesInPlace() {
        ShownView shown;
        shown.Set("ab XYZ", 3, 3);
        // The x of the rightmost dark pixel, or -1 if there is none. It tells how far the row
        // reaches without knowing the font's shapes.
        const auto rightmostInk = [&](const QImage& image) {
            int right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128) right = std::max(right, x);
            return right;
        };
        const auto underlined = [&](const QImage& image, int from, int to, int top) {
            // A row of ink below the letters, but for the caret that crosses it.
            for (int y = top; y < image.height(); ++y) {
                int ink = 0;
                for (int x = from; x < to; ++x)
                    ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
                // Three pixels may be missing, as the caret inverts those it crosses. With an
                // advance of 8, say, 14 columns are looked at and 11 must be dark.
                if (ink >= to - from - 3) return true;
            }
            return false;
        };
        const QRect before = shown.view.CaretRect();
        const QImage plain = shown.view.viewport()->grab().toImage();
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        // The format covers both composed characters, and the cursor stands after the first; its
        // length of 1 makes it visible.
        const QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::TextFormat, 0, 2, underline},
            {QInputMethodEvent::Cursor, 1, 1, {}},
        };
        QInputMethodEvent compose(QStringLiteral("éè"), attributes);
        QApplication::sendEvent(&shown.view, &compose);
        QCOMPARE(shown.view.Document().Text(), "ab XYZ"s);
        const QRect cursor = shown.view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The input method gets the rectangle in the widget's coordinates, while CaretRect() is in
        // the viewport's, so the viewport's position is taken off. The cursor must then be one
        // character right of the old caret, give or take a pixel of rounding.
        QVERIFY(std::abs(cursor.x() - shown.view.viewport()->pos().x() - before.x() -
                         qRound(shown.advance)) <= 1);
        QCOMPARE(cursor.y() - shown.view.viewport()->pos().y(), before.y());
        const QImage composing = shown.view.viewport()->grab().toImage();
        // "XYZ" is still there, two characters further on.
        QVERIFY(std::abs(rightmostInk(composing) - rightmostInk(plain) - 2 * shown.advance) <= 2);
        // The span of the two composed characters, drawn in by a pixel at both ends so that the
        // edges do not count.
        const int from = before.x() + 1;
        const int to = before.x() + static_cast<int>(2 * shown.advance) - 1;
        // The plain image is checked first, to show that letters alone do not pass for an
        // underline.
        QVERIFY(!underlined(plain, from, to, before.center().y()));
        QVERIFY(underlined(composing, from, to, before.center().y()));

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("éè"));
        QApplication::sendEvent(&shown.view, &commit);
        QCOMPARE(shown.view.Document().Text(), "ab \xE9\xE8XYZ"s);
        // The rest of the row must stay where the composition had pushed it, without a jump on
        // commit.
        QCOMPARE(rightmostInk(shown.view.viewport()->grab().toImage()), rightmostInk(composing));
        QTest::keyClick(&shown.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown.view.Document().Text(), "ab XYZ"s);
    }

    // The caret inverts what lies under it, so it shows over a selection at either end.
    void caretShowsOverASelection() {
        ShownView shown;
        // The same five letters selected backwards and forwards, so the caret is at the
        // selection's start in one round and at its end in the other.
        for (const auto& [anchor, caret] : {std::pair{5, 0}, std::pair{0, 5}}) {
            shown.Set("Hallo Welt", std::size_t(anchor), std::size_t(caret));
            const QRect place = shown.view.CaretRect();
            // One pixel below the caret's top, in its leftmost column. Without focus the caret is
            // not drawn, so the second grab gives the colour beneath it; white, 255, must have
            // shown as 0.
            const QPoint at(place.x(), place.y() + 1);
            const QColor with = shown.view.viewport()->grab().toImage().pixelColor(at);
            shown.view.clearFocus();
            const QColor without = shown.view.viewport()->grab().toImage().pixelColor(at);
            // Gives the focus back for the next round, whose first grab needs the caret drawn.
            shown.view.setFocus();
            QCOMPARE(with,
                     QColor(255 - without.red(), 255 - without.green(), 255 - without.blue()));
        }
    }
};

// Supplies a main() that creates the QApplication the widgets and the clipboard need.
QTEST_MAIN(ByteViewTest)
#include "ByteView_test.moc"
