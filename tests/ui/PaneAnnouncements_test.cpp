// What a screen reader hears of each change in the pane, run in the real window: every event
// is applied to a reader's copy of the text, which must then be the pane's text as shown, and
// where the pane knew the bytes that went, the reader hears them.

#include "CodepageText.h"
#include "FileBytes.h"
#include "MainWindowFixture.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Heard {
    QAccessible::Event type;
    int position;
    QString removed;
    QString inserted;
};

std::vector<Heard>& Events() {
    static std::vector<Heard> events;
    return events;
}

QObject*& Listened() {
    static QObject* object = nullptr;
    return object;
}

void Record(QAccessibleEvent* event) {
    if (event->object() != Listened()) return;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        Events().push_back(
            {event->type(), inserted->changePosition(), {}, inserted->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        Events().push_back({event->type(), removed->changePosition(), removed->textRemoved(), {}});
        break;
    }
    case QAccessible::TextUpdated: {
        auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        Events().push_back({event->type(), updated->changePosition(), updated->textRemoved(),
                            updated->textInserted()});
        break;
    }
    case QAccessible::TextCaretMoved:
        Events().push_back({event->type(),
                            static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(),
                            {},
                            {}});
        break;
    default:
        break;
    }
}

// A removal whose bytes were gone before the pane could keep them is heard by its length only.
bool Placeholder(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isNull(); });
}

} // namespace

class PaneAnnouncementsTest : public QObject, MainWindowFixture, TestFolder {
    Q_OBJECT

    QAccessibleTextInterface* Text() const {
        return QAccessible::queryAccessibleInterface(form_->Memo1)->textInterface();
    }
    QString Shown() const { return Text()->text(0, Text()->characterCount()); }

    // Applies what was heard to copy; the removed texts heard in full, joined.
    static QString Apply(QString& copy, const std::vector<Heard>& events, int& textEvents,
                         int& caret) {
        QString removedHeard;
        textEvents = 0;
        caret = -1;
        for (const Heard& heard : events) {
            if (heard.type == QAccessible::TextCaretMoved) {
                caret = heard.position;
                continue;
            }
            ++textEvents;
            if (!heard.removed.isEmpty()) {
                if (!Placeholder(heard.removed)) {
                    removedHeard += heard.removed;
                    if (copy.mid(heard.position, heard.removed.size()) != heard.removed)
                        return QStringLiteral("<removed text differs>");
                }
                copy.remove(heard.position, heard.removed.size());
            }
            copy.insert(heard.position, heard.inserted);
        }
        return removedHeard;
    }

private slots:
    void initTestCase() {
        StartApplication();
        QAccessible::installUpdateHandler(&Record);
    }
    void init() {
        MakeTestFolder();
        OpenWindow();
        Listened() = form_->Memo1;
    }
    void cleanup() {
        Listened() = nullptr;
        CloseWindow();
        TidyTestFolder();
    }
    void cleanupTestCase() {
        QAccessible::installUpdateHandler(nullptr);
        EndApplication();
    }

    void everyChangeIsHeard_data() {
        QTest::addColumn<QString>("change");
        // The bytes the reader hears go, where the pane knew them before they went.
        QTest::addColumn<QByteArray>("removed");
        const QByteArray all = "eins zwei\r\ndrei\r\n\xDC"
                               "ber";
        QTest::newRow("type") << "type" << QByteArray();
        QTest::newRow("Backspace over a break") << "backspace" << QByteArray("\r\n");
        QTest::newRow("Delete") << "delete" << QByteArray("e");
        QTest::newRow("cut") << "cut" << QByteArray("zwei\r\ndrei");
        QTest::newRow("type over a selection") << "type over" << QByteArray("eins");
        QTest::newRow("paste over a selection") << "paste over" << QByteArray("zwei");
        QTest::newRow("paste over all") << "paste all" << all;
        QTest::newRow("load") << "load" << all;
        QTest::newRow("clear") << "clear" << all;
        QTest::newRow("drop") << "drop" << QByteArray();
        // A conversion is told as one replacement, from its first changed byte to its last.
        QTest::newRow("DOS => Windows")
            << "to windows" << QByteArray::fromStdString(DosLetters + "\r\ndrei\r\n\x9A");
        QTest::newRow("Windows => DOS") << "to dos" << QByteArray("\xDC");
        // The document has the bytes no more when it tells the view; they are heard all the same.
        QTest::newRow("undo") << "undo" << QByteArray("xy");
        QTest::newRow("redo") << "redo" << QByteArray("drei");
    }
    void everyChangeIsHeard() {
        QFETCH(QString, change);
        QFETCH(QByteArray, removed);
        TMemo& memo = *form_->Memo1;
        const bool dos = change == "to windows";
        memo.SetText(dos ? "eins Gr" + DosLetters + "\r\ndrei\r\n\x9A" + "ber"
                         : std::string("eins zwei\r\ndrei\r\n\xDC"
                                       "ber"));
        memo.ClearUndo();
        memo.setFocus();
        if (change == "undo") {
            memo.SetSelection(memo.TextLength(), memo.TextLength());
            QTest::keyClicks(&memo, "xy");
        } else if (change == "redo") {
            memo.SetSelection(11, 15);
            QTest::keyClicks(&memo, "X");
            QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        }
        const QString before = Shown();
        Events().clear();
        if (change == "type") {
            memo.SetSelection(11, 11);
            Events().clear();
            QTest::keyClicks(&memo, "xy");
        } else if (change == "backspace") {
            memo.SetSelection(11, 11);
            Events().clear();
            QTest::keyClick(&memo, Qt::Key_Backspace);
        } else if (change == "delete") {
            memo.SetSelection(0, 0);
            Events().clear();
            QTest::keyClick(&memo, Qt::Key_Delete);
        } else if (change == "cut") {
            memo.SetSelection(5, 15);
            Events().clear();
            QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
        } else if (change == "type over") {
            memo.SetSelection(0, 4);
            Events().clear();
            QTest::keyClicks(&memo, "X");
        } else if (change == "paste over" || change == "paste all") {
            QApplication::clipboard()->setText(QStringLiteral("neu\nZeile"));
            memo.SetSelection(5, 9);
            Events().clear();
            if (change == "paste over")
                QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
            else
                form_->PasteBtn->click();
        } else if (change == "load") {
            PutFile(At("neu.txt"), "geladen\nvon hier\n");
            form_->LoadFile(At("neu.txt"));
        } else if (change == "clear") {
            memo.clear();
        } else if (change == "drop") {
            QMimeData data;
            data.setText(QStringLiteral("Ab\nC"));
            const QPoint at(2, 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(memo.viewport(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(memo.viewport(), &drop);
        } else if (change == "to windows") {
            form_->AsciiAnsiBtn->click();
        } else if (change == "to dos") {
            form_->AnsiAsciiBtn->click();
        } else if (change == "undo") {
            QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        } else if (change == "redo") {
            QTest::keyClick(&memo, Qt::Key_Y, Qt::ControlModifier);
        }
        QVERIFY2(Shown() != before, "the change changed nothing");
        QString copy = before;
        int textEvents = 0;
        int caret = -1;
        const QString heard = Apply(copy, Events(), textEvents, caret);
        QVERIFY(textEvents > 0);
        QCOMPARE(copy, Shown());
        if (!removed.isEmpty())
            QCOMPARE(heard, Win1252ToUnicode(removed.toStdString()).replace("\r\n", "\n"));
        // The caret the reader last heard of is where it stands.
        if (caret >= 0) QCOMPARE(caret, Text()->cursorPosition());
        QVERIFY(caret >= 0 || Text()->cursorPosition() == 0 || change.startsWith("to "));
    }

    // A conversion of thousands of lines is heard as one update of the whole text, not as
    // one event per line.
    void largeChangeIsOneUpdateOfTheWholeText() {
        TMemo& memo = *form_->Memo1;
        std::string text;
        for (int line = 0; line < 30000; ++line)
            text += "Gr" + DosLetters + "\r\n";
        memo.SetText(text);
        const QString before = Shown();
        Events().clear();
        form_->AsciiAnsiBtn->click();
        QString copy = before;
        int textEvents = 0;
        int caret = -1;
        Apply(copy, Events(), textEvents, caret);
        QCOMPARE(textEvents, 1);
        QCOMPARE(Events().front().position, 0);
        QCOMPARE(copy, Shown());
        // Its undo too.
        Events().clear();
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        Apply(copy, Events(), textEvents, caret);
        QCOMPARE(textEvents, 1);
        QCOMPARE(copy, before);
        QCOMPARE(Shown(), before);
    }

    // A text too long to hand over is announced as changed without its text; the bus carries
    // no change without text, so the caret is told as well, and a screen reader reads anew
    // from there.
    void hugeChangeIsFollowedByTheCaret() {
        TMemo& memo = *form_->Memo1;
        std::string text;
        while (text.size() < (std::size_t{1} << 21))
            text += "Gr" + DosLetters + " und noch ein paar Worte\r\n";
        for (const char* step : {"load", "convert", "undo"}) {
            Events().clear();
            if (step == std::string("load"))
                memo.SetText(text);
            else if (step == std::string("convert"))
                form_->AsciiAnsiBtn->click();
            else
                QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
            const auto update = std::find_if(Events().begin(), Events().end(), [](const Heard& h) {
                return h.type == QAccessible::TextUpdated;
            });
            QVERIFY2(update != Events().end(), step);
            QVERIFY2(update->inserted.isEmpty() && update->removed.isEmpty(), step);
            const auto isCaret = [](const Heard& h) {
                return h.type == QAccessible::TextCaretMoved;
            };
            QVERIFY2(std::find_if(update, Events().end(), isCaret) != Events().end(), step);
            // The last caret the reader heard of is where it stands.
            const auto last = std::find_if(Events().rbegin(), Events().rend(), isCaret);
            QCOMPARE(last->position, Text()->cursorPosition());
        }
    }
};

QTEST_MAIN(PaneAnnouncementsTest)
#include "PaneAnnouncements_test.moc"
