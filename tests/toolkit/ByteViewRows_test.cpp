#include "ByteView.h"
#include "ShownByteView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// What the view shows of wrapped and unwrapped text: the rows on screen, scrolling by rows,
// and the scroll bars while the rows are counted, across edits, undo, a conversion and resizing.
class ByteViewRowsTest : public QObject {
    Q_OBJECT

private slots:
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
        std::string swapped = shown.view.Document().Text();
        for (char& byte : swapped)
            byte = byte == ' ' ? 'x' : byte == 'x' ? ' ' : byte;
        shown.view.Document().Overwrite(0, swapped);
        QVERIFY(shown.view.Counting());
        expectFreshRows("translated");
        QVERIFY(bar.maximum() != before);
        shown.view.Document().Undo();
        expectFreshRows("undone");
        QCOMPARE(bar.maximum(), before);
    }

    // The same for a text that is one overlong line: the translation leaves the line to the idle
    // count, which is still at work once the pane has shown it; the rows shown and, once
    // counted, the range are those of a fresh wrap, also after undo and redo.
    void aTranslationOfOneOverlongLineIsLeftToTheCount() {
        ShownView shown(20, 5);
        std::string text;
        while (text.size() < 300000)
            text += "wort xwortlangxwort ";
        shown.Set(text, text.size() / 2, text.size() / 2);
        std::string swapped = text;
        for (char& byte : swapped)
            byte = byte == ' ' ? 'x' : byte == 'x' ? ' ' : byte;
        QTRY_VERIFY(!shown.view.Counting());
        const int lineHeight = shown.view.CaretRect().height();
        QScrollBar& bar = *shown.view.verticalScrollBar();
        const int before = bar.maximum();
        for (const char* step : {"translated", "undone", "redone"}) {
            if (step[0] == 't')
                shown.view.Document().Overwrite(0, swapped);
            else if (step[0] == 'u')
                shown.view.Document().Undo();
            else
                shown.view.Document().Redo();
            shown.view.viewport()->repaint();
            QVERIFY2(shown.view.Counting(), step);
            const std::vector<std::size_t> fresh = shown.FreshRowStarts();
            const auto top =
                std::find(fresh.begin(), fresh.end(), shown.view.PositionAt(QPoint(6, 6)));
            QVERIFY2(top != fresh.end() && fresh.end() - top >= 5, step);
            for (int row = 1; row < 5; ++row)
                QVERIFY2(shown.view.PositionAt(QPoint(6, 6 + row * lineHeight)) == top[row], step);
            QTRY_VERIFY2(!shown.view.Counting(), step);
            QVERIFY2(bar.maximum() == static_cast<int>(fresh.size()) - 5, step);
        }
        QVERIFY(bar.maximum() != before);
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
};

QTEST_MAIN(ByteViewRowsTest)
#include "ByteViewRows_test.moc"
