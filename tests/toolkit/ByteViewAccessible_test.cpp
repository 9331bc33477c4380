/*
 * Asks a ByteView for its text, caret, selection, edits and geometry through Qt's accessibility
 * interfaces, as a screen reader would. Two ways of counting meet here: the document counts bytes,
 * with CR LF as two, while accessible offsets count characters, with a break as one "\n". The
 * tests put bytes into the document, work with offsets on the accessible side and compare both
 * sides. In each test the document is declared before the view built on it, so that it is
 * destroyed after it.
 */
#include "ByteView.h"
#include "CodepageText.h"

#include <QAccessible>
#include <QTest>

#include <string>
#include <vector>

using namespace std::string_literals;

class ByteViewAccessibleTest : public QObject {
    Q_OBJECT

    static QAccessibleTextInterface* TextOf(ByteView& view) {
        // Qt keeps the interface in its own cache and owns it, so callers must not delete it. The
        // result is null if the view has no accessible interface or that one offers no text.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        return accessible != nullptr ? accessible->textInterface() : nullptr;
    }

private slots:
    void textCaretAndSelection() {
        ByteDocument document;
        ByteView view(document);
        // The literal is split because a hex escape takes in every hex digit that follows: "\xDFe"
        // would be read as one character.
        view.Document().SetText("Gr\xFC\xDF"
                                "e aus\r\nM\xFCnchen");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().editable);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text != nullptr);
        // 9 characters, the break and 7 more make 17, while the document holds 18 bytes.
        QCOMPARE(text->characterCount(), 17); // the break is one "\n"
        QCOMPARE(text->text(0, 17), QStringLiteral("Grüße aus\nMünchen"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Grüße aus\nMünchen"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Text"));
        // Offsets outside the text are cut to its ends: -5 becomes 0 and 100 becomes 17.
        QCOMPARE(text->text(-5, 100), text->text(0, 17));

        text->setCursorPosition(10); // "M", after the break
        // Offset 10 is byte 11, since the break before it takes two bytes.
        QCOMPARE(view.Caret(), 11u);
        QCOMPARE(text->cursorPosition(), 10);
        QCOMPARE(text->selectionCount(), 0);
        // The end is exclusive: 6 to 9 covers the three letters at 6, 7 and 8.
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
        text->setCursorPosition(9); // the "\n": before the CR
        // No break lies before this offset, so both counts agree. Byte 10 would put the caret
        // between CR and LF.
        QCOMPARE(view.Caret(), 9u);
    }

    void textAtAnOffset_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The boundaries travel through the table as plain ints and are cast back to Qt's type in
        // the test.
        const int word = QAccessible::WordBoundary;
        const int line = QAccessible::LineBoundary;
        const int character = QAccessible::CharBoundary;
        // The offsets refer to "eins zwei\ndrei", where "zwei" starts at 5, the break is 9 and
        // "drei" starts at 10. A space between words is a piece of its own, but the break is
        // passed over: after "zwei" comes "drei", not "\n".
        QTest::newRow("word") << 7 << word << "zwei"
                              << " "
                              << "drei";
        QTest::newRow("last word") << 11 << word << "drei"
                                   << "zwei"
                                   << "";
        QTest::newRow("first word") << 1 << word << "eins"
                                    << ""
                                    << " ";
        // A line includes its break. The first line has nothing before it and the last has neither
        // a break nor anything after it, so those results are empty.
        QTest::newRow("line") << 7 << line << "eins zwei\n"
                              << ""
                              << "drei";
        QTest::newRow("last line") << 11 << line << "drei"
                                   << "eins zwei\n"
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
        ByteDocument document;
        ByteView view(document);
        view.Document().SetText("eins zwei\r\ndrei");
        QAccessibleTextInterface* text = TextOf(view);
        const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(offset, type, &start, &end), at);
        // Reading the reported range again must give the same string, so the offsets and the text
        // cannot drift apart.
        QCOMPARE(text->text(start, end), at);
        QCOMPARE(text->textBeforeOffset(offset, type, &start, &end), before);
        QCOMPARE(text->textAfterOffset(offset, type, &start, &end), after);
    }

    // A screen reader's edits are edits like any other: one undo step each, line breaks made
    // CR LF, characters the code page lacks made '?'.
    void editsThroughTheEditableInterface() {
        ByteDocument document;
        ByteView view(document);
        view.Document().SetText("eins drei");
        // Leaves only the three edits below for undo to take back.
        view.Document().ClearHistory();
        QAccessibleEditableTextInterface* edit =
            QAccessible::queryAccessibleInterface(&view)->editableTextInterface();
        QVERIFY(edit != nullptr);
        // Offset 5 is just before "drei"; the "\n" passed in is stored as CR LF.
        edit->insertText(5, QStringLiteral("zwei\n"));
        QCOMPARE(view.Document().Text(), "eins zwei\r\ndrei"s);
        edit->deleteText(0, 5);
        QCOMPARE(view.Document().Text(), "zwei\r\ndrei"s);
        // Offsets 5 to 9 are "drei", which is bytes 6 to 10 because of the break. The arrow is not
        // in the code page and becomes '?'.
        edit->replaceText(5, 9, QStringLiteral("\u2192 vier"));
        QCOMPARE(view.Document().Text(), "zwei\r\n? vier"s);
        // The first undo takes back the whole replacement, removal and insertion together, and the
        // second the deletion. The third, below, takes back the insertion.
        view.undo();
        view.undo();
        QCOMPARE(view.Document().Text(), "eins zwei\r\ndrei"s);
        view.undo();
        QCOMPARE(view.Document().Text(), "eins drei"s);
    }

    // Every offset against a plain reference: the text with each CR LF made "\n", for texts
    // with a break at every place, two breaks in a row among them.
    void offsetsCountTheTextAsShown() {
        const std::string base = "ab\xFC d";
        // Goes through each pair of places with first <= second in the 5 bytes, 21 texts in all.
        // Equal places give two breaks in a row.
        for (std::size_t first = 0; first <= base.size(); ++first) {
            for (std::size_t second = first; second <= base.size(); ++second) {
                std::string bytes = base;
                // The later break goes in first; the other order would shift the second place by
                // two bytes.
                bytes.insert(second, "\r\n");
                bytes.insert(first, "\r\n");
                ByteDocument document;
                ByteView view(document);
                view.Document().SetText(bytes);
                // Latin-1 will do as the reference because the one byte above ASCII here, 0xFC, is
                // the same character in Windows-1252.
                QString reference = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
                reference.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                QAccessibleTextInterface* text = TextOf(view);
                // Percent encoding makes the breaks and the umlaut readable in a failure message.
                const QByteArray where = QByteArray::fromStdString(bytes).toPercentEncoding();
                QCOMPARE(text->characterCount(), reference.size());
                for (int from = 0; from <= reference.size(); ++from) {
                    for (int to = from; to <= reference.size(); ++to)
                        QVERIFY2(text->text(from, to) == reference.mid(from, to - from),
                                 where.constData());
                    // Goes from offset to byte position and back, so an error in either direction
                    // shows, including at the end of the text.
                    text->setCursorPosition(from);
                    QVERIFY2(text->cursorPosition() == from, where.constData());
                    text->setSelection(0, 0, from);
                    int start = -1;
                    int end = -1;
                    text->selection(0, &start, &end);
                    // With from at 0 the selection is empty, so its ends are not checked.
                    QVERIFY2(from == 0 || (start == 0 && end == from), where.constData());
                }
                // An edit at an offset lands where the reference says.
                QAccessibleEditableTextInterface* edit =
                    QAccessible::queryAccessibleInterface(&view)->editableTextInterface();
                // The reference has 7 characters, so this inserts at 6, before the last one. If
                // that is a break, the X must land before the CR, not between CR and LF. The edit
                // comes last because it changes the text that the loops above compare.
                edit->insertText(int(reference.size()) - 1, QStringLiteral("X"));
                reference.insert(reference.size() - 1, u'X');
                QCOMPARE(text->text(0, text->characterCount()), reference);
            }
        }
    }

    // With wrap on, a line is a screen row, a paragraph the line between breaks, words and
    // sentences as Qt's boundary rules find them.
    void boundariesOfAWrappedParagraph() {
        ByteDocument document;
        ByteView view(document);
        // Narrow enough to wrap the paragraph. Where the rows break depends on the font, so the
        // test asks RowStarts for them instead of naming offsets.
        view.resize(160, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString paragraph =
            QStringLiteral("Erster Satz hier. Noch ein Satz, der lang genug ist zum Umbruch.");
        view.Document().SetText(UnicodeToWin1252(paragraph) + "\r\nEnde");
        const std::vector<std::size_t> rows = view.RowStarts(0);
        // The second row needs a row on either side for the questions about before and after.
        QVERIFY(rows.size() >= 3);
        QAccessibleTextInterface* text = TextOf(view);
        int start = -1;
        int end = -1;
        // The paragraph is pure ASCII and comes first in the text, so its byte positions serve as
        // accessible offsets unchanged.
        const int inSecondRow = int(rows[1]) + 1;
        QCOMPARE(text->textAtOffset(inSecondRow, QAccessible::LineBoundary, &start, &end),
                 paragraph.mid(int(rows[1]), int(rows[2] - rows[1])));
        QCOMPARE(start, int(rows[1]));
        text->textAfterOffset(inSecondRow, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, int(rows[2]));
        text->textBeforeOffset(inSecondRow, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, int(rows[1]));
        // The last row ends with the break.
        const int lastRow = int(rows.back());
        // Only the paragraph's last row includes the "\n"; the rows before it end where the next
        // one starts.
        QCOMPARE(text->textAtOffset(lastRow, QAccessible::LineBoundary, &start, &end),
                 paragraph.mid(lastRow) + u'\n');
        QCOMPARE(text->textAtOffset(inSecondRow, QAccessible::ParagraphBoundary, &start, &end),
                 paragraph + u'\n');
        // A sentence takes its trailing space along, so the next one starts directly at "Noch".
        QCOMPARE(text->textAtOffset(3, QAccessible::SentenceBoundary, &start, &end),
                 QStringLiteral("Erster Satz hier. "));
        // The second sentence stops before the break, unlike the line and the paragraph, which
        // include it.
        QCOMPARE(text->textAtOffset(int(paragraph.indexOf(u"Noch")) + 1,
                                    QAccessible::SentenceBoundary, &start, &end),
                 paragraph.mid(paragraph.indexOf(u"Noch")));
        // "Erster " takes offsets 0 to 6, so 8 is the second letter of "Satz".
        QCOMPARE(text->textAtOffset(8, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("Satz"));
        QCOMPARE(text->textAfterOffset(8, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral(" "));
        // The break is at paragraph.size() and "Ende" starts one further on, so this offset is its
        // second letter. The last line has no break to include.
        QCOMPARE(
            text->textAtOffset(int(paragraph.size()) + 2, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("Ende"));
    }

    void characterRectsFollowTheText() {
        ByteDocument document;
        ByteView view(document);
        view.resize(300, 100);
        // The view is shown and exposed first, so that the rectangles come from a real layout.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.Document().SetText("ab\r\ncd");
        QAccessibleTextInterface* text = TextOf(view);
        const QRect a = text->characterRect(0);
        const QRect b = text->characterRect(1);
        const QRect c = text->characterRect(3); // "c", after the break
        QVERIFY(b.left() > a.left());
        QCOMPARE(b.top(), a.top());
        QVERIFY(c.top() > a.top());
        // The rectangles are fed straight back, so characterRect and offsetAtPoint must use the
        // same coordinates. The middle of "b" must give "b" itself, not the place after it.
        QCOMPARE(text->offsetAtPoint(b.center()), 1);
        // One pixel inside the corner, so the point is clearly in "c" and not on the edge of its
        // rectangle.
        QCOMPARE(text->offsetAtPoint(c.topLeft() + QPoint(1, 1)), 3);
    }
};

QTEST_MAIN(ByteViewAccessibleTest)
#include "ByteViewAccessible_test.moc"
