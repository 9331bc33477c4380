#include "ByteView.h"

#include <QAccessible>
#include <QTest>

#include <string>

using namespace std::string_literals;

class ByteViewAccessibleTest : public QObject {
    Q_OBJECT

    static QAccessibleTextInterface* TextOf(ByteView& view) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        return accessible != nullptr ? accessible->textInterface() : nullptr;
    }

private slots:
    void textCaretAndSelection() {
        ByteView view;
        view.Document().SetText("Gr\xFC\xDF"
                                "e aus\r\nM\xFCnchen");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().editable);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), 18);
        QCOMPARE(text->text(0, 18), QStringLiteral("Grüße aus\r\nMünchen"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Grüße aus\r\nMünchen"));
        QCOMPARE(text->text(-5, 100), text->text(0, 18));

        text->setCursorPosition(11);
        QCOMPARE(view.Caret(), 11u);
        QCOMPARE(text->cursorPosition(), 11);
        QCOMPARE(text->selectionCount(), 0);
        text->setSelection(0, 6, 9);
        QCOMPARE(view.SelectedBytes(), "aus"s);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 6);
        QCOMPARE(end, 9);
        QCOMPARE(text->selectionCount(), 1);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        text->setCursorPosition(10); // between CR and LF: the end of the line
        QCOMPARE(text->cursorPosition(), 9);
    }

    void textAtAnOffset_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const int word = QAccessible::WordBoundary;
        const int line = QAccessible::LineBoundary;
        const int character = QAccessible::CharBoundary;
        QTest::newRow("word") << 7 << word << "zwei"
                              << " "
                              << "drei";
        QTest::newRow("last word") << 12 << word << "drei"
                                   << "zwei"
                                   << "";
        QTest::newRow("first word") << 1 << word << "eins"
                                    << ""
                                    << " ";
        QTest::newRow("line") << 7 << line << "eins zwei\r\n"
                              << ""
                              << "drei";
        QTest::newRow("last line") << 12 << line << "drei"
                                   << "eins zwei\r\n"
                                   << "";
        QTest::newRow("character") << 2 << character << "n"
                                   << "i"
                                   << "s";
    }

    void textAtAnOffset() {
        QFETCH(int, offset);
        QFETCH(int, boundary);
        QFETCH(QString, at);
        QFETCH(QString, before);
        QFETCH(QString, after);
        ByteView view;
        view.Document().SetText("eins zwei\r\ndrei");
        QAccessibleTextInterface* text = TextOf(view);
        const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(offset, type, &start, &end), at);
        QCOMPARE(text->text(start, end), at);
        QCOMPARE(text->textBeforeOffset(offset, type, &start, &end), before);
        QCOMPARE(text->textAfterOffset(offset, type, &start, &end), after);
    }

    // A screen reader's edits are edits like any other: one undo step each, line breaks made
    // CR LF, characters the code page lacks made '?'.
    void editsThroughTheEditableInterface() {
        ByteView view;
        view.Document().SetText("eins drei");
        view.Document().ClearHistory();
        QAccessibleEditableTextInterface* edit =
            QAccessible::queryAccessibleInterface(&view)->editableTextInterface();
        QVERIFY(edit != nullptr);
        edit->insertText(5, QStringLiteral("zwei\n"));
        QCOMPARE(view.Document().Text(), "eins zwei\r\ndrei"s);
        edit->deleteText(0, 5);
        QCOMPARE(view.Document().Text(), "zwei\r\ndrei"s);
        edit->replaceText(6, 10, QStringLiteral("\u2192 vier"));
        QCOMPARE(view.Document().Text(), "zwei\r\n? vier"s);
        view.undo();
        view.undo();
        QCOMPARE(view.Document().Text(), "eins zwei\r\ndrei"s);
        view.undo();
        QCOMPARE(view.Document().Text(), "eins drei"s);
    }

    void characterRectsFollowTheText() {
        ByteView view;
        view.resize(300, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.Document().SetText("ab\r\ncd");
        QAccessibleTextInterface* text = TextOf(view);
        const QRect a = text->characterRect(0);
        const QRect b = text->characterRect(1);
        const QRect c = text->characterRect(4);
        QVERIFY(b.left() > a.left());
        QCOMPARE(b.top(), a.top());
        QVERIFY(c.top() > a.top());
        QCOMPARE(text->offsetAtPoint(b.center()), 1);
        QCOMPARE(text->offsetAtPoint(c.topLeft() + QPoint(1, 1)), 4);
    }
};

QTEST_MAIN(ByteViewAccessibleTest)
#include "ByteViewAccessible_test.moc"
