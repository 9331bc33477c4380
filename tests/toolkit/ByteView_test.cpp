#include "ByteView.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextCharFormat>

#include <algorithm>
#include <functional>
#include <string>

using namespace std::string_literals;

namespace {

// A view on screen with a fixed-width font, wide enough for `columns` characters a row.
struct ShownView {
    explicit ShownView(int columns = 40, int rows = 10) {
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QFontMetricsF metrics(view.font());
        advance = metrics.horizontalAdvance(QLatin1Char('x'));
        const int width = static_cast<int>((columns + 0.5) * advance) + 8;
        const int height = static_cast<int>(rows * std::ceil(metrics.height())) + 6;
        view.resize(width + 2 * view.frameWidth(), height + 2 * view.frameWidth());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }
    void Set(const std::string& text, std::size_t anchor, std::size_t caret) {
        view.Document().SetText(text);
        view.Document().ClearHistory();
        view.SetSelection(anchor, caret);
    }
    // The middle of the caret's place before the byte at position.
    QPoint PointOf(std::size_t position) {
        const std::size_t anchor = view.Anchor();
        const std::size_t caret = view.Caret();
        view.SetSelection(position, position);
        const QPoint point = view.CaretRect().center();
        view.SetSelection(anchor, caret);
        return point;
    }
    // The start of every screen row of the text, each line wrapped afresh.
    std::vector<std::size_t> FreshRowStarts() const {
        std::vector<std::size_t> fresh;
        for (std::size_t line = 0; line < view.Document().LineCount(); ++line) {
            const std::vector<std::size_t> rows = view.RowStarts(line);
            fresh.insert(fresh.end(), rows.begin(), rows.end());
        }
        return fresh;
    }
    ByteDocument document;
    ByteView view{document};
    qreal advance = 1;
};

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace

class ByteViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->clear(); }

    void editingKeys_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("newAnchor");
        QTest::addColumn<int>("newCaret");
        const QByteArray lines("ab\r\ncd");
        const QByteArray words("eins zwei, drei");
        const QByteArray columns("abc\r\nd\r\nefg");
        QTest::newRow("Right steps over a break")
            << lines << 2 << 2 << QStringList{"Right"} << lines << 4 << 4;
        QTest::newRow("Left steps over a break")
            << lines << 4 << 4 << QStringList{"Left"} << lines << 2 << 2;
        QTest::newRow("Right at the end stays")
            << lines << 6 << 6 << QStringList{"Right"} << lines << 6 << 6;
        QTest::newRow("Left ends a selection at its start")
            << lines << 0 << 2 << QStringList{"Left"} << lines << 0 << 0;
        QTest::newRow("Ctrl+Right by words")
            << words << 0 << 0 << QStringList{"Ctrl+Right", "Ctrl+Right"} << words << 9 << 9;
        QTest::newRow("Ctrl+Left by words")
            << words << 15 << 15 << QStringList{"Ctrl+Left", "Ctrl+Left"} << words << 9 << 9;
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
        QTest::newRow("Ctrl+Backspace a word") << words << 9 << 9 << QStringList{"Ctrl+Backspace"}
                                               << QByteArray("eins , drei") << 5 << 5;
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
        QTest::newRow("Ctrl+Z takes typing back in one step")
            << lines << 6 << 6 << QStringList{"E", "F", "Ctrl+Z"} << lines << 6 << 6;
        QTest::newRow("Ctrl+Y brings it again")
            << lines << 6 << 6 << QStringList{"E", "Ctrl+Z", "Ctrl+Y"} << QByteArray("ab\r\ncde")
            << 7 << 7;
        QTest::newRow("Ctrl+Shift+Z brings it again")
            << lines << 6 << 6 << QStringList{"E", "Ctrl+Z", "Ctrl+Shift+Z"}
            << QByteArray("ab\r\ncde") << 7 << 7;
        QTest::newRow("a break ends the typing step")
            << QByteArray() << 0 << 0 << QStringList{"A", "Return", "B", "Ctrl+Z"}
            << QByteArray("a\r\n") << 3 << 3;
    }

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

    void pageKeysMoveAPageAndShowTheCaret() {
        ShownView shown(20, 10);
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "Zeile " + std::to_string(i) + "\r\n";
        shown.Set(text, 0, 0);
        QTest::keyClick(&shown.view, Qt::Key_PageDown);
        const std::size_t line = shown.view.Document().LineOf(shown.view.Caret());
        QVERIFY(line >= 8 && line <= 10);
        QVERIFY(shown.view.TopLine() > 0);
        QTest::keyClick(&shown.view, Qt::Key_End, Qt::ControlModifier);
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
        const std::string text = "Gr\xFC\xDF"
                                 "e, \x84Wilhelm\x93 \x80 100 iiiWWW\tx";
        shown.Set(text, 0, 0);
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
        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, shown.PointOf(19));
        QCOMPARE(shown.view.Anchor(), 7u);
        QCOMPARE(shown.view.Caret(), 19u);

        QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(6));
        QCOMPARE(shown.view.SelectedBytes(), "zwei"s);
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(6));
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(6));
        QCOMPARE(shown.view.SelectedBytes(), "eins zwei drei\r\n"s); // the third click: the line

        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, shown.PointOf(0)); // ends it
        SendMouse(port, QEvent::MouseButtonPress, shown.PointOf(1), Qt::LeftButton);
        SendMouse(port, QEvent::MouseMove, shown.PointOf(18), Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, shown.PointOf(18), Qt::NoButton);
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
        SendMouse(port, QEvent::MouseMove, QPoint(10, port->height() + 20), Qt::LeftButton);
        QTRY_VERIFY(shown.view.TopLine() >= 3);
        // The scrolling goes by a timer of the view's own, a few times a second; released, the
        // timer is gone and nothing is left to scroll further.
        const auto scrollTimers = [&] {
            int timers = 0;
            for (const QAbstractEventDispatcher::TimerInfo& timer :
                 QAbstractEventDispatcher::instance()->registeredTimers(&shown.view))
                if (timer.interval > 0 && timer.interval < 500) ++timers;
            return timers;
        };
        QCOMPARE(scrollTimers(), 1);
        SendMouse(port, QEvent::MouseButtonRelease, QPoint(10, port->height() + 20), Qt::NoButton);
        QCOMPARE(scrollTimers(), 0);
        QCOMPARE(shown.view.Anchor(), 2u);
        QVERIFY(shown.view.Caret() > 14);
    }

    void wrapsAtSpacesAndInsideOverlongWords_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("fits") << QByteArray("kurz") << QList<int>{0};
        QTest::newRow("at a space") << QByteArray("aaaa bbbb cccc") << QList<int>{0, 10};
        QTest::newRow("word wider than the pane") << QByteArray(25, 'x') << QList<int>{0, 10, 20};
        QTest::newRow("short word, then a long one")
            << QByteArray("ab cdefghijklmnop") << QList<int>{0, 3, 13};
        QTest::newRow("spaces hang over the edge")
            << QByteArray("aaaaaaaaaa     b") << QList<int>{0, 15};
        QTest::newRow("exactly full") << QByteArray("aaaaaaaaaa") << QList<int>{0};
    }

    void wrapsAtSpacesAndInsideOverlongWords() {
        QFETCH(QByteArray, line);
        QFETCH(QList<int>, rows);
        ShownView shown(10);
        shown.Set("erste\r\n" + line.toStdString() + "\r\nletzte", 0, 0);
        QList<int> starts;
        for (const std::size_t start : shown.view.RowStarts(1))
            starts.push_back(static_cast<int>(start) - 7);
        QCOMPARE(starts, rows);
        shown.view.SetWordWrap(false);
        QCOMPARE(shown.view.RowStarts(1).size(), 1u);
    }

    void withoutWrapTheHorizontalBarFollowsTheCaret() {
        ShownView shown(10, 5);
        shown.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        shown.view.SetWordWrap(false);
        shown.Set(std::string(200, 'w') + "\r\nkurz", 0, 0);
        QTest::keyClick(&shown.view, Qt::Key_End);
        QVERIFY(shown.view.horizontalScrollBar()->value() > 0);
        QVERIFY(shown.view.viewport()->rect().contains(shown.view.CaretRect()));
        QTest::keyClick(&shown.view, Qt::Key_Home);
        QCOMPARE(shown.view.horizontalScrollBar()->value(), 0);
    }

    void wheelScrollsByRows() {
        ShownView shown(20, 5);
        std::string text;
        for (int i = 0; i < 50; ++i)
            text += "Zeile\r\n";
        shown.Set(text, 0, 0);
        QWheelEvent down(QPointF(5, 5), shown.view.mapToGlobal(QPointF(5, 5)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.view.viewport(), &down);
        QCOMPARE(shown.view.TopLine(), static_cast<std::size_t>(QApplication::wheelScrollLines()));
        QWheelEvent touchpad(QPointF(5, 5), shown.view.mapToGlobal(QPointF(5, 5)), QPoint(0, 1000),
                             QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(shown.view.viewport(), &touchpad);
        QCOMPARE(shown.view.TopLine(), 0u);
        QCOMPARE(shown.view.Caret(), 0u); // scrolling leaves the caret
    }

    // With wrap on, the vertical bar counts screen rows: a line taller than the pane scrolls
    // row by row, and the bar ends where the last row reaches the bottom.
    void aLongWrappedLineScrollsByRows() {
        ShownView shown(20, 5);
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += "wort ";
        shown.Set(text, 0, 0);
        const std::vector<std::size_t> rows = shown.view.RowStarts(0);
        QCOMPARE(rows.size(), 15u);
        QScrollBar& bar = *shown.view.verticalScrollBar();
        const QPoint topLeft(6, 6);
        const int lineHeight = shown.view.CaretRect().height();
        QWheelEvent down(QPointF(5, 5), shown.view.mapToGlobal(QPointF(5, 5)),
                         QPoint(0, -lineHeight), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, false);
        QApplication::sendEvent(shown.view.viewport(), &down);
        QCOMPARE(bar.value(), 1);
        QCOMPARE(shown.view.PositionAt(topLeft), rows[1]);
        QCOMPARE(bar.maximum(), 15 - 5);
        for (int i = 0; i < 20; ++i)
            QApplication::sendEvent(shown.view.viewport(), &down);
        QCOMPARE(bar.value(), bar.maximum());
        QCOMPARE(shown.view.PositionAt(topLeft), rows[10]);
        bar.setValue(3);
        QCOMPARE(shown.view.PositionAt(topLeft), rows[3]);
        bar.setValue(0);
        QTest::keyClick(&shown.view, Qt::Key_PageDown);
        QCOMPARE(bar.value(), 5);
        QCOMPARE(shown.view.PositionAt(topLeft), rows[5]);
    }

    // Paragraphs of one line each are counted at once by estimate and exactly once idle wrapping
    // has gone over them; the row at the top keeps its place meanwhile.
    void manyParagraphsCountTheirRowsExactly() {
        ShownView shown(20, 5);
        std::string text;
        for (int i = 0; i < 5000; ++i) {
            for (int word = 0; word < 3 + i % 17; ++word)
                text += i % 5 == 0 ? "langeswortohneende" : "ein wort ";
            text += "\r\n";
        }
        shown.Set(text, 0, 0);
        QScrollBar& bar = *shown.view.verticalScrollBar();
        bar.setValue(bar.maximum() / 2);
        const QPoint topLeft(6, 6);
        const std::size_t top = shown.view.PositionAt(topLeft);
        QVERIFY(top > 0);
        int exact = 0;
        for (std::size_t line = 0; line < shown.view.Document().LineCount(); ++line)
            exact += static_cast<int>(shown.view.RowStarts(line).size());
        QTRY_VERIFY(!shown.view.Counting());
        QCOMPARE(bar.maximum(), exact - 5);
        QCOMPARE(shown.view.PositionAt(topLeft), top);
        bar.setValue(bar.maximum());
        QCOMPARE(shown.view.PositionAt(QPoint(6, shown.view.CaretRect().height() * 4 + 6)),
                 shown.view.Document().LineStart(shown.view.Document().LineCount() - 1));
    }

    // A line of thousands of rows is rewrapped after an edit only as far as it is shown, the
    // rest in idle time; the rows shown and counted are always those of a fresh wrap.
    void anOverlongLineIsRewrappedAsFarAsShown() {
        ShownView shown(20, 5);
        shown.Set("anfang\r\n" + std::string(200000, 'w') + "\r\nende", 0, 0);
        QTRY_VERIFY(!shown.view.Counting());
        QScrollBar& bar = *shown.view.verticalScrollBar();
        const int lineHeight = shown.view.CaretRect().height();
        struct Step {
            const char* what;
            Qt::Key key;
            const char* text;
        };
        const Step steps[] = {
            {"a letter", Qt::Key_X, "x"},
            {"a space", Qt::Key_Space, " "},
            {"backspace", Qt::Key_Backspace, ""},
            {"a break", Qt::Key_Return, "\r"},
            {"joined again", Qt::Key_Backspace, ""},
        };
        // Rows far into the line, not wrapped yet, are wrapped up to the caret to show it.
        shown.Set("anfang\r\n" + std::string(200000, 'w') + "\r\nende", 100008, 100008);
        QCOMPARE(shown.view.PositionAt(shown.view.CaretRect().center()), 100008u);
        for (const Step& step : steps) {
            QTest::sendKeyEvent(QTest::Click, &shown.view, step.key, QString::fromLatin1(step.text),
                                Qt::NoModifier);
            const std::vector<std::size_t> fresh = shown.FreshRowStarts();
            const auto top =
                std::find(fresh.begin(), fresh.end(), shown.view.PositionAt(QPoint(6, 6)));
            QVERIFY2(top != fresh.end() && fresh.end() - top >= 5, step.what);
            for (int row = 1; row < 5; ++row)
                QVERIFY2(shown.view.PositionAt(QPoint(6, 6 + row * lineHeight)) == top[row],
                         step.what);
            QTRY_VERIFY(!shown.view.Counting());
            QVERIFY2(bar.maximum() == static_cast<int>(fresh.size()) - 5, step.what);
        }
    }

    // A translation of the whole text in one pass (a conversion) is one change across all its
    // lines: what is shown and, once counted afresh, the scroll range are those of a fresh wrap,
    // also after undo. Letters that become spaces, and back, move every word break.
    void aTranslationAcrossLinesRewrapsLikeAFreshWrap() {
        ShownView shown(20, 5);
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += i % 3 == 0 ? "elfbuchstabxelfbuchstabxelfbuchstab\r\n" : "kurz\r\n";
        shown.Set(text, text.size() / 2, text.size() / 2);
        QTRY_VERIFY(!shown.view.Counting());
        const int lineHeight = shown.view.CaretRect().height();
        QScrollBar& bar = *shown.view.verticalScrollBar();
        const auto expectFreshRows = [&](const char* what) {
            const std::vector<std::size_t> fresh = shown.FreshRowStarts();
            const auto top =
                std::find(fresh.begin(), fresh.end(), shown.view.PositionAt(QPoint(6, 6)));
            QVERIFY2(top != fresh.end() && fresh.end() - top >= 5, what);
            for (int row = 1; row < 5; ++row)
                QVERIFY2(shown.view.PositionAt(QPoint(6, 6 + row * lineHeight)) == top[row], what);
            QTRY_VERIFY2(!shown.view.Counting(), what);
            QVERIFY2(bar.maximum() == static_cast<int>(fresh.size()) - 5, what);
        };
        const int before = bar.maximum();
        shown.view.Document().Translate([](const char* in, char* out, std::size_t size) {
            for (std::size_t i = 0; i < size; ++i)
                out[i] = in[i] == ' ' ? 'x' : in[i] == 'x' ? ' ' : in[i];
        });
        QVERIFY(shown.view.Counting());
        expectFreshRows("translated");
        QVERIFY(bar.maximum() != before);
        shown.view.Document().Undo();
        expectFreshRows("undone");
        QCOMPARE(bar.maximum(), before);
    }

    // While two overlong lines are still being wrapped in idle time, edits before, in and
    // after them, undo and redo, a narrower pane and scrolling up from deep inside one must
    // show the rows of a fresh wrap, and the count must end exact.
    void idleWrappingKeepsUpWithEditsUndoAndResize() {
        ShownView shown(20, 5);
        std::string overlong;
        for (int i = 0; overlong.size() < 300000; ++i)
            overlong += i % 7 == 0 ? "ohneleerzeichenbisweitueberdierandkante " : "wort ";
        const std::string text =
            "anfang\r\n" + overlong + "\r\nmitte\r\n" + std::string(200000, 'w') + "\r\nende";
        const std::size_t second = text.find("mitte") + 7;
        shown.Set(text, 150000, 150000);
        QVERIFY(shown.view.Counting());
        const int lineHeight = shown.view.CaretRect().height();
        std::size_t freshRows = 0;
        const auto expectFreshRows = [&](const char* what) {
            const std::vector<std::size_t> fresh = shown.FreshRowStarts();
            const auto top =
                std::find(fresh.begin(), fresh.end(), shown.view.PositionAt(QPoint(6, 6)));
            QVERIFY2(top != fresh.end(), what);
            for (int row = 1; row < 5 && top + row < fresh.end(); ++row)
                QVERIFY2(shown.view.PositionAt(QPoint(6, 6 + row * lineHeight)) == top[row], what);
            freshRows = fresh.size();
        };
        const auto key = [&](Qt::Key k, const char* typed = "",
                             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::sendKeyEvent(QTest::Click, &shown.view, k, QString::fromLatin1(typed),
                                modifiers);
        };
        struct Step {
            const char* what;
            std::function<void()> act;
        };
        const Step steps[] = {
            {"typed deep in the line", [&] { key(Qt::Key_X, "x"); }},
            {"a break deep in the line", [&] { key(Qt::Key_Return, "\r"); }},
            {"undo", [&] { key(Qt::Key_Z, "", Qt::ControlModifier); }},
            {"redo", [&] { key(Qt::Key_Y, "", Qt::ControlModifier); }},
            {"a break before both",
             [&] {
                 shown.view.SetSelection(2, 2);
                 key(Qt::Key_Return, "\r");
             }},
            {"deep into the second",
             [&] { shown.view.SetSelection(second + 120002, second + 120002); }},
            {"typed there", [&] { key(Qt::Key_Space, " "); }},
            {"a narrower pane",
             [&] {
                 shown.view.resize(shown.view.width() - 3 * static_cast<int>(shown.advance),
                                   shown.view.height());
             }},
            {"scrolled up into what is wrapped only partly",
             [&] {
                 for (int i = 0; i < 4; ++i)
                     key(Qt::Key_PageUp);
                 for (int i = 0; i < 7; ++i)
                     key(Qt::Key_Up);
             }},
            {"undo all",
             [&] {
                 while (shown.view.Document().CanUndo())
                     key(Qt::Key_Z, "", Qt::ControlModifier);
             }},
        };
        for (const Step& step : steps) {
            // A slice or two of idle wrapping between the steps.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            step.act();
            expectFreshRows(step.what);
            if (QTest::currentTestFailed()) return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shown.view.Counting(), 20000);
        expectFreshRows("counted");
        QCOMPARE(shown.view.verticalScrollBar()->maximum(), static_cast<int>(freshRows) - 5);
        QCOMPARE(shown.view.PositionAt(shown.view.CaretRect().center()), shown.view.Caret());
    }

    void contextMenuOffersTheGermanEntries() {
        ShownView shown;
        shown.Set("Hallo Welt", 0, 5);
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
        QCOMPARE(enabled, (QList<bool>{false, false, true, true, false, true, true}));
        // Redo shows the key the window's users know ("Strg+Y" in German).
        QCOMPARE(menu->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));

        menu->actions().at(6)->trigger(); // Löschen
        QCOMPARE(shown.view.Document().Text(), " Welt"s);
        menu.reset(shown.view.CreateStandardContextMenu());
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
        QInputMethodEvent compose(QStringLiteral("\u00B4"), {});
        QApplication::sendEvent(&shown.view, &compose);
        QCOMPARE(shown.view.Document().Text(), "a"s);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u00E9\u0101"));
        QApplication::sendEvent(&shown.view, &commit);
        QCOMPARE(shown.view.Document().Text(), "a\xE9?"s);
        QCOMPARE(shown.view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
        QTest::keyClick(&shown.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown.view.Document().Text(), ""s);
    }

    // A composition shows in place: at the caret, underlined, the rest of the row moved along
    // and still painted, the caret (and the input method's cursor rectangle) at the
    // composition's cursor; the document holds it only once committed, as one undo step.
    void inputMethodComposesInPlace() {
        ShownView shown;
        shown.Set("ab XYZ", 3, 3);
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
                if (ink >= to - from - 3) return true;
            }
            return false;
        };
        const QRect before = shown.view.CaretRect();
        const QImage plain = shown.view.viewport()->grab().toImage();
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        const QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::TextFormat, 0, 2, underline},
            {QInputMethodEvent::Cursor, 1, 1, {}},
        };
        QInputMethodEvent compose(QStringLiteral("éè"), attributes);
        QApplication::sendEvent(&shown.view, &compose);
        QCOMPARE(shown.view.Document().Text(), "ab XYZ"s);
        const QRect cursor = shown.view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(std::abs(cursor.x() - shown.view.viewport()->pos().x() - before.x() -
                         qRound(shown.advance)) <= 1);
        QCOMPARE(cursor.y() - shown.view.viewport()->pos().y(), before.y());
        const QImage composing = shown.view.viewport()->grab().toImage();
        // "XYZ" is still there, two characters further on.
        QVERIFY(std::abs(rightmostInk(composing) - rightmostInk(plain) - 2 * shown.advance) <= 2);
        const int from = before.x() + 1;
        const int to = before.x() + static_cast<int>(2 * shown.advance) - 1;
        QVERIFY(!underlined(plain, from, to, before.center().y()));
        QVERIFY(underlined(composing, from, to, before.center().y()));

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("éè"));
        QApplication::sendEvent(&shown.view, &commit);
        QCOMPARE(shown.view.Document().Text(), "ab \xE9\xE8XYZ"s);
        QCOMPARE(rightmostInk(shown.view.viewport()->grab().toImage()), rightmostInk(composing));
        QTest::keyClick(&shown.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown.view.Document().Text(), "ab XYZ"s);
    }

    // The caret inverts what lies under it, so it shows over a selection at either end.
    void caretShowsOverASelection() {
        ShownView shown;
        for (const auto& [anchor, caret] : {std::pair{5, 0}, std::pair{0, 5}}) {
            shown.Set("Hallo Welt", std::size_t(anchor), std::size_t(caret));
            const QRect place = shown.view.CaretRect();
            const QPoint at(place.x(), place.y() + 1);
            const QColor with = shown.view.viewport()->grab().toImage().pixelColor(at);
            shown.view.clearFocus();
            const QColor without = shown.view.viewport()->grab().toImage().pixelColor(at);
            shown.view.setFocus();
            QCOMPARE(with,
                     QColor(255 - without.red(), 255 - without.green(), 255 - without.blue()));
        }
    }
};

QTEST_MAIN(ByteViewTest)
#include "ByteView_test.moc"
