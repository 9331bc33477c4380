#include "CodepageText.h"
#include "Exception.h"
#include "FailingAllocations.h"
#include "LineBreaks.h"
#include "Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMetaProperty>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Every byte but CR and LF, in lines that start and end with the awkward ones: NUL first, the
// no-break space last (Qt's plain-text views turn it into a space), an empty line, and no final
// break.
std::string AllBytes() {
    std::string text = "\0"s;
    for (int byte = 1; byte < 128; ++byte)
        if (byte != '\r' && byte != '\n') text += static_cast<char>(byte);
    text += "\r\n\r\n";
    for (int byte = 128; byte < 256; ++byte)
        text += static_cast<char>(byte);
    text += "\r\n\x1A\xA0\xA0";
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string ClipboardBytes() {
    const QByteArray bytes = QApplication::clipboard()->mimeData()->data(TMemo::BytesMimeType);
    return bytes.toStdString();
}

void SetClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

void SetClipboardBytes(const std::string& bytes, const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(TMemo::BytesMimeType, QByteArray::fromStdString(bytes));
    QApplication::clipboard()->setMimeData(data);
}

// Typing characters QTest's key tables do not know, one key press each.
void Type(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

// What the pane shows, line breaks as '\n'.
QString Shown(const TMemo& memo) {
    // As the pane offers it to a screen reader, which reads its characters from the view.
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(const_cast<TMemo*>(&memo))->textInterface();
    return text->text(0, text->characterCount())
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The caret as a position among the characters shown, where a line break is one.
int ShownPosition(const TMemo& memo) {
    const std::string before = memo.Text().substr(0, static_cast<std::size_t>(memo.SelStart()));
    return memo.SelStart() - static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

// Drags `data` onto the pane and drops it there, as a drag from another program arrives. True
// when the pane took the drop.
bool DropOn(TMemo& memo, const QMimeData& data,
            Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// A text of `lines` lines "z" with CR LF breaks, with or without a final break.
std::string LinesOfZ(std::size_t lines, bool finalBreak) {
    std::string text;
    text.reserve(lines * 3);
    for (std::size_t i = 0; i < lines; ++i)
        text += "z\r\n";
    if (!finalBreak && !text.empty()) text.resize(text.size() - 2);
    return text;
}

// A text of exactly `bytes` bytes in lines of `line` bytes with their break, the last one
// shorter.
std::string BytesInLines(std::size_t bytes, std::size_t line) {
    std::string text;
    text.reserve(bytes);
    while (bytes - text.size() > line) {
        text.append(line - 2, 'x');
        text += "\r\n";
    }
    text.append(bytes - text.size(), 'y');
    return text;
}

} // namespace

class MemoTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QApplication::clipboard()->clear(); }

    void everyByteSurvivesTextLinesAndTheClipboard() {
        const std::string bytes = AllBytes();
        TMemo memo;
        memo.SetText(bytes);
        QCOMPARE(memo.Text(), bytes);
        QCOMPARE(memo.TextLength(), bytes.size());
        QCOMPARE(Shown(memo), Win1252ToUnicode(bytes).replace("\r\n", "\n"));

        const std::vector<std::string> lines = SplitLines(bytes);
        QCOMPARE(memo.Lines()->Count(), static_cast<int>(lines.size()));
        for (int i = 0; i < memo.Lines()->Count(); ++i) {
            QCOMPARE(memo.Lines()->Get(i), lines[i]);
            memo.Lines()->Put(i, lines[i] + "\xA0");
        }
        std::string extended;
        for (const std::string& line : lines)
            extended += line + "\xA0\r\n";
        extended.resize(extended.size() - 2);
        QCOMPARE(memo.Text(), extended);

        // Our own commands, then the shortcuts and context-menu slots Qt wires up itself.
        memo.SetText(bytes);
        memo.SelectAll();
        memo.CopyToClipboard();
        QCOMPARE(ClipboardBytes(), bytes);
        QCOMPARE(QApplication::clipboard()->text(), Win1252ToUnicode(bytes));
        memo.Clear();
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), bytes);

        QApplication::clipboard()->clear();
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(memo.Text(), ""s);
        QCOMPARE(ClipboardBytes(), bytes);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo.Text(), bytes + bytes);
        memo.selectAll();
        memo.copy();
        memo.clear();
        memo.paste();
        QCOMPARE(memo.Text(), bytes + bytes);
    }

    // A drop from another program carries Unicode text only.
    void foreignTextIsTakenThroughTheCodePage() {
        TMemo memo;
        SetClipboardText(QStringLiteral("\u00A0\u20AC\u00E4") + QChar(0) + QChar(0x81));
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "\xA0\x80\xE4\0\x81"s);

        auto* drop = new QMimeData;
        drop->setText(QStringLiteral("x\ny"));
        memo.SetSelStart(0);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, drop, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &enter);
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, drop, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.viewport(), &dropEvent);
        QCOMPARE(memo.Text(), "x\r\ny\xA0\x80\xE4\0\x81"s);
        delete drop;
    }

    void unmappableInputBecomesQuestionMarks() {
        TMemo memo;
        SetClipboardText(QStringLiteral("Gr\u00FC\u00DFe \u2192 \u65E5\u672C \U0001F600\u2028."));
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "Gr\xFC\xDF"
                              "e ? ?? ??."s);
        QCOMPARE(Shown(memo), QStringLiteral("Gr\u00FC\u00DFe ? ?? ??."));

        memo.Clear();
        Type(memo, QStringLiteral("\u00E4\u2192\u20AC"));
        QInputMethodEvent compose;
        compose.setCommitString(QStringLiteral("\u0153\u0101"));
        QApplication::sendEvent(&memo, &compose);
        QCOMPARE(memo.Text(), "\xE4?\x80\x9C?"s);
        QCOMPARE(Shown(memo), QStringLiteral("\u00E4?\u20AC\u0153?"));
    }

    void everyLineBreakBecomesCrLf() {
        TMemo memo;
        memo.SetText("a\nb\rc\r\nd\n\re\r");
        QCOMPARE(memo.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"s);

        memo.Clear();
        SetClipboardText("1\n2\r3\r\n");
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "1\r\n2\r\n3\r\n"s);
        QCOMPARE(ClipboardBytes(), ""s); // plain text only on the clipboard
        SetClipboardBytes("4\n5", "ignored");
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "1\r\n2\r\n3\r\n4\r\n5"s);

        memo.Clear();
        QTest::keyClick(&memo, Qt::Key_X);
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier); // no soft line separator
        QTest::keyClick(&memo, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(&memo, Qt::Key_Y);
        QCOMPARE(memo.Text(), "x\r\n\r\n\r\ny"s);
        QCOMPARE(memo.Lines()->Count(), 4);
    }

    void countGetAndIndexRules_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("one line") << QByteArray("a") << QStringList{"a"};
        QTest::newRow("final break") << QByteArray("a\r\n") << QStringList{"a"};
        QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("two breaks") << QByteArray("\r\n\r\n") << QStringList{"", ""};
        QTest::newRow("no final break") << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("only spaces") << QByteArray(" \r\n ") << QStringList{" ", " "};
    }

    void countGetAndIndexRules() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        TMemo memo;
        memo.SetText(text.toStdString());
        TStrings& list = *memo.Lines();
        QCOMPARE(list.Count(), lines.size());
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(QString::fromStdString(list.Get(i)), lines[i]);
        QVERIFY_THROWS_EXCEPTION(Exception, list.Get(list.Count()));
        QVERIFY_THROWS_EXCEPTION(Exception, list.Get(-1));
        QVERIFY_THROWS_EXCEPTION(Exception, list.Put(list.Count(), "x"));
        QCOMPARE(memo.Text(), text.toStdString());
    }

    void putReplacesOneLineAndKeepsEveryBreak() {
        TMemo memo;
        memo.SetText("one\r\ntwo\r\nthree\r\n");
        TStrings& lines = *memo.Lines();
        lines.Put(1, "2");
        lines.Put(0, "");
        lines.Put(2, "drei und mehr");
        QCOMPARE(memo.Text(), "\r\n2\r\ndrei und mehr\r\n"s);

        memo.SetText("a\r\nb");
        lines.Put(1, "B");
        QCOMPARE(memo.Text(), "a\r\nB"s); // no break added after the last line
        lines.Put(0, "x\ny");             // a break inside a line makes a line of its own
        QCOMPARE(memo.Text(), "x\r\ny\r\nB"s);
        QCOMPARE(lines.Count(), 3);
        memo.Clear();
        QCOMPARE(lines.Count(), 0);

        // A line far beyond what the pane shows at once is read and written whole.
        const std::size_t longest = std::size_t{1} << 20;
        const std::string longLine(longest, '\x84');
        memo.SetText("start\r\n" + longLine + "\r\nend");
        QCOMPARE(lines.Get(1), longLine);
        lines.Put(1, std::string(longest, '\xE4'));
        QCOMPARE(memo.Text(), "start\r\n" + std::string(longest, '\xE4') + "\r\nend");
    }

    // What a conversion does: every line through a function inside one update. Changed lines
    // lie close together, far apart, at the start and at the end.
    void updateEqualsLineByLineAndIsOneUndoStep() {
        std::string original;
        for (int i = 0; i < 2000; ++i)
            original += "Zeile " + std::to_string(i) + (i % 7 == 0 ? " \x84" : "") + "\r\n";
        original += "\x84 ohne Umbruch";
        const auto convert = [](std::string line) {
            std::replace(line.begin(), line.end(), '\x84', '\xE4');
            return line;
        };
        std::string expected;
        for (const std::string& line : SplitLines(original))
            expected += convert(line) + "\r\n";
        expected.resize(expected.size() - 2);

        TMemo memo;
        memo.SetText(original);
        memo.ClearUndo();     // the history starts with the loaded text
        memo.SetSelStart(20); // where the user's caret stands
        TStrings& lines = *memo.Lines();
        lines.BeginUpdate();
        lines.BeginUpdate(); // nesting: only the outer pair counts
        const int count = lines.Count();
        for (int i = 0; i < count; ++i) {
            lines.Put(i, convert(lines.Get(i)));
            QCOMPARE(lines.Get(i), convert(SplitLines(original)[i])); // reads see the write
        }
        lines.EndUpdate();
        QCOMPARE(memo.Text(), expected); // every view sees the writes before the update ends
        lines.Put(1, "mitten im Update");
        QCOMPARE(memo.Text().substr(0, 29), "Zeile 0 \xE4\r\nmitten im Update\r\n"s);
        lines.Put(1, "Zeile 1"); // back to what the pane held before the update
        lines.EndUpdate();
        QCOMPARE(memo.Text(), expected);
        QCOMPARE(memo.SelStart(), 20);

        memo.undo();
        QCOMPARE(memo.Text(), original);
        QVERIFY(!memo.IsUndoAvailable());
        memo.redo();
        QCOMPARE(memo.Text(), expected);

        // The second conversion finds nothing to change and leaves no undo step behind.
        memo.SetText(expected);
        memo.ClearUndo();
        lines.BeginUpdate();
        for (int i = 0; i < lines.Count(); ++i)
            lines.Put(i, convert(lines.Get(i)));
        lines.EndUpdate();
        QVERIFY(!memo.IsUndoAvailable());

        // A Put that adds a break still belongs to the one step.
        lines.BeginUpdate();
        lines.Put(0, "A");
        lines.Put(1, "B\r\nC");
        lines.Put(3, "D");
        lines.EndUpdate();
        QCOMPARE(lines.Get(3), "D"s);
        memo.undo();
        QCOMPARE(memo.Text(), expected);
    }

    void selectionCountsBreaksAsTwoBytes() {
        TMemo memo;
        memo.SetText("ab\r\ncd\r\n");
        memo.SetSelStart(4);
        QCOMPARE(ShownPosition(memo), 3); // before 'c'
        memo.SetSelLength(2);
        QCOMPARE(Win1252ToUnicode(memo.SelectedBytes()), QStringLiteral("cd"));
        QCOMPARE(memo.SelStart(), 4);
        QCOMPARE(memo.SelLength(), 2);
        memo.SetSelLength(100);
        QCOMPARE(memo.SelLength(), 4);
        memo.SetSelStart(3); // between CR and LF: the end of the line
        QCOMPARE(memo.SelStart(), 2);
        memo.SetSelStart(1000);
        QCOMPARE(memo.SelStart(), 8);
        memo.SelectAll();
        QCOMPARE(memo.SelStart(), 0);
        QCOMPARE(memo.SelLength(), 8);
    }

    void caretAtStartScrollsBackToTheTop() {
        TMemo memo;
        memo.SetScrollBars(TMemo::ssBoth);
        memo.SetWordWrap(false);
        memo.resize(200, 100);
        std::string text;
        for (int i = 0; i < 500; ++i)
            text += std::string(300, 'w') + "\r\n";
        memo.SetText(text);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.SetSelStart(static_cast<int>(memo.TextLength()));
        memo.SetSelStart(memo.SelStart() - 2);
        QVERIFY(memo.verticalScrollBar()->value() > 0);
        QVERIFY(memo.horizontalScrollBar()->value() > 0);
        memo.SetSelStart(0);
        memo.SetSelLength(0);
        QCOMPARE(memo.verticalScrollBar()->value(), 0);
        QCOMPARE(memo.horizontalScrollBar()->value(), 0);
        QCOMPARE(ShownPosition(memo), 0);
        QVERIFY(!memo.HasSelection());
        memo.close();
    }

    void copyOffersUnicodeAndExactBytes() {
        TMemo memo;
        memo.SetText("\x84\xA0x\r\n\x81y");
        memo.SetSelStart(1);
        memo.SetSelLength(4);
        memo.CopyToClipboard();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat("text/plain"));
        QCOMPARE(data->text(), QStringLiteral("\u00A0x\r\n"));
        QCOMPARE(ClipboardBytes(), "\xA0x\r\n"s);

        memo.SelectAll();
        memo.CopyToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\u201E\u00A0x\r\n\u0081y"));
        QCOMPARE(ClipboardBytes(), "\x84\xA0x\r\n\x81y"s);

        memo.SetSelStart(0); // nothing selected: the clipboard keeps what it has
        memo.CopyToClipboard();
        QCOMPARE(ClipboardBytes(), "\x84\xA0x\r\n\x81y"s);
    }

    void pasteReplacesTheSelectionAndPrefersExactBytes() {
        TMemo memo;
        memo.SetText("Anfang Mitte Ende");
        memo.SetSelStart(7);
        memo.SetSelLength(5);
        SetClipboardBytes("\x94\x81", QStringLiteral("\u201D\u0081"));
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "Anfang \x94\x81 Ende"s);
        QCOMPARE(memo.SelStart(), 9);
        QCOMPARE(memo.SelLength(), 0);

        QApplication::clipboard()->clear(); // an empty clipboard changes nothing
        memo.PasteFromClipboard();
        QCOMPARE(memo.Text(), "Anfang \x94\x81 Ende"s);
        memo.undo(); // a paste is an ordinary edit
        QCOMPARE(memo.Text(), "Anfang Mitte Ende"s);
    }

    void textBeyondCapacityIsRefusedAndThePaneKept() {
        QVERIFY(TMemo::Capacity >= std::size_t{1} << 30);
        const std::size_t capacity = std::size_t{1} << 16; // its boundary without a gigabyte
        TMemo memo;
        memo.SetMaxBytes(capacity);
        memo.SetText("bleibt\r\n");
        memo.ClearUndo(); // the history starts with this text
        const auto refused = [&](const auto& command) {
            try {
                command();
            } catch (const Exception& error) {
                return QString::fromUtf8(error.what()) ==
                       QStringLiteral("Text \u00FCberschreitet Memo-Kapazit\u00E4t");
            }
            return false;
        };
        QVERIFY(refused([&] { memo.SetText(std::string(capacity + 1, 'x')); }));
        // Within the capacity until its lone LF grows into CR LF.
        QVERIFY(refused([&] { memo.SetText(std::string(capacity - 1, 'x') + "\n"); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        memo.SetSelStart(0);
        memo.SetSelLength(1); // "b" is replaced, "leibt" and the break stay
        SetClipboardBytes(std::string(capacity - 6, 'x'), "");
        QVERIFY(refused([&] { memo.PasteFromClipboard(); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
        QVERIFY(refused([&] { memo.Lines()->Put(0, std::string(capacity - 1, 'x')); }));
        QVERIFY(refused([&] { memo.Lines()->Put(0, "a\n" + std::string(capacity - 4, 'x')); }));
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        // Exactly at the limit is still taken.
        SetClipboardBytes(std::string(capacity - 7, 'x'), "");
        memo.PasteFromClipboard();
        QCOMPARE(memo.TextLength(), capacity);
        memo.undo();
        QCOMPARE(memo.Text(), "bleibt\r\n"s);

        // Ctrl+V runs inside Qt's event handling: the refusal is reported, nothing escapes.
        SetClipboardBytes(std::string(capacity, 'x'), "");
        QTest::ignoreMessage(QtCriticalMsg, "Text \u00FCberschreitet Memo-Kapazit\u00E4t");
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
        QVERIFY(!memo.IsUndoAvailable());
    }

    // Lines cost no more than their bytes: more lines than a million, and lines longer than a
    // mebibyte, are taken, read, written and typed into.
    void linesHaveNoLimitBelowTheCapacity() {
        const std::size_t many = (std::size_t{1} << 20) + 1;
        const std::size_t longest = (std::size_t{1} << 21) + 1;
        TMemo memo;
        memo.SetText(LinesOfZ(many, false));
        QCOMPARE(memo.Lines()->Count(), static_cast<int>(many));
        QCOMPARE(memo.Lines()->Get(static_cast<int>(many) - 1), "z"s);
        memo.Lines()->Put(static_cast<int>(many) - 1, std::string(longest, '\x84'));
        QCOMPARE(memo.Lines()->Get(static_cast<int>(many) - 1).size(), longest);
        memo.SetSelStart(static_cast<int>(memo.TextLength()));
        QTest::keyClick(&memo, Qt::Key_X);
        QCOMPARE(memo.TextLength(), (many - 1) * 3 + longest + 1);
        memo.undo();
        memo.undo();
        QCOMPARE(memo.Text(), LinesOfZ(many, false));
    }

    // A file manager drags a URL list and the names as text beside it: the pane never takes the
    // names as text, it hands the one local file on or says why it cannot.
    void droppedFileNamesAreHandedOnNeverInserted_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("file");    // handed on, relative to the test folder
        QTest::addColumn<QString>("refusal"); // else the message

        const QString several = QStringLiteral("Es kann nur eine Datei auf einmal geladen werden");
        const QString notLocal = QStringLiteral("Nur lokale Dateien k\u00F6nnen geladen werden");
        const QString folder =
            QStringLiteral("Ein Ordner kann nicht geladen werden, nur eine Datei");
        // The name needs percent-decoding into its UTF-8 path.
        QTest::newRow("one file") << QStringList{"file://@/Gr%C3%BC%C3%9Fe%20an%20alle.txt"}
                                  << "Grüße an alle.txt" << QString();
        QTest::newRow("named host")
            << QStringList{"file://localhost@/brief.txt"} << "brief.txt" << QString();
        QTest::newRow("two files")
            << QStringList{"file://@/brief.txt", "file://@/Gr%C3%BC%C3%9Fe%20an%20alle.txt"}
            << QString() << several;
        QTest::newRow("web address")
            << QStringList{"https://example.org/brief.txt"} << QString() << notLocal;
        // Read as a path here, it would be a different file: /server.example/...
        QTest::newRow("other machine")
            << QStringList{"file://server.example@/brief.txt"} << QString() << notLocal;
        QTest::newRow("folder") << QStringList{"file://@/"} << QString() << folder;
    }

    void droppedFileNamesAreHandedOnNeverInserted() {
        QFETCH(QStringList, urls);
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QList<QUrl> list;
        QStringList names;
        for (QString url : urls) {
            list << QUrl(url.replace(u'@', folder.path()));
            names << url;
        }
        QMimeData data;
        data.setUrls(list);
        data.setText(names.join(u'\n')); // as file managers add it

        TMemo memo;
        memo.SetText("bleibt\r\n");
        QSignalSpy dropped(&memo, &TMemo::FileDropped);
        if (!refusal.isEmpty()) QTest::ignoreMessage(QtCriticalMsg, refusal.toUtf8().constData());
        QVERIFY(DropOn(memo, data));
        // The drop ends first; the window hears of the file afterwards.
        QCOMPARE(dropped.count(), 0);
        QCoreApplication::processEvents();
        if (refusal.isEmpty()) {
            QCOMPARE(dropped.count(), 1);
            QCOMPARE(dropped.at(0).at(0).toString(), QDir(folder.path()).filePath(file));
        } else {
            QCOMPARE(dropped.count(), 0);
        }
        QCOMPARE(memo.Text(), "bleibt\r\n"s);
    }

    // Loading only reads the file; accepting a move would make the source delete it.
    void fileDragsAreTakenOnlyAsCopies() {
        TMemo memo;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QDir::tempPath() + "/brief.txt")});
        QSignalSpy dropped(&memo, &TMemo::FileDropped);
        QVERIFY(!DropOn(memo, data, Qt::MoveAction));
        QVERIFY(DropOn(memo, data, Qt::MoveAction | Qt::CopyAction));
        QCoreApplication::processEvents();
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(memo.Text(), ""s);
    }

    void wholeTextReplacementsAreOneUndoStepEach() {
        TMemo memo;
        Type(memo, "getippt");
        memo.SetText("neu\nText\n");
        QCOMPARE(ShownPosition(memo), 0);
        memo.undo();
        QCOMPARE(memo.Text(), "getippt"s);
        memo.redo();
        QCOMPARE(memo.Text(), "neu\r\nText\r\n"s);
        memo.Clear();
        QCOMPARE(memo.Text(), ""s);
        memo.undo();
        QCOMPARE(memo.Text(), "neu\r\nText\r\n"s);

        // Emptying an empty pane leaves no step behind that would undo nothing.
        memo.Clear();
        memo.ClearUndo();
        memo.Clear();
        QVERIFY(!memo.IsUndoAvailable());

        // Inside an update, the replacement drops the lines written so far and is a step of its
        // own; the update goes on on the new text.
        memo.SetText("a\r\nb");
        TStrings& lines = *memo.Lines();
        lines.BeginUpdate();
        lines.Put(0, "verworfen");
        memo.SetText("c\r\nd");
        lines.Put(1, "D");
        lines.EndUpdate();
        QCOMPARE(memo.Text(), "c\r\nD"s);
        memo.undo();
        QCOMPARE(memo.Text(), "c\r\nd"s);
        memo.undo();
        QCOMPARE(memo.Text(), "a\r\nb"s);
    }

    // A text read from a file is taken over with the index built while its breaks were
    // checked: the pane holds the same bytes and lines as after SetText, the load is one undo
    // step, and typing into it afterwards keeps the index right.
    void takenOverTextIsLikeSetText_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("CR LF, taken as it is") << QByteArray("Stra\x94"
                                                             "e\r\n\0\x1A\r\n",
                                                             12)
                                                          .repeated(40) +
                                                      "Ende";
        QTest::newRow("LF and CR, normalised") << QByteArray("a\nb\rc\r\n\n").repeated(40);
        QTest::newRow("one break") << QByteArray("\r\n");
    }

    void takenOverTextIsLikeSetText() {
        QFETCH(QByteArray, file);
        const std::string bytes = file.toStdString();
        TMemo expected;
        expected.SetText(bytes);
        TMemo memo;
        Type(memo, "vorher");
        memo.SetText(NormalizeLineBreaks(
            GapBuffer<char>(std::span<const char>(bytes.data(), bytes.size()), 0)));
        QCOMPARE(memo.Text(), expected.Text());
        QCOMPARE(memo.Lines()->Count(), expected.Lines()->Count());
        for (int line = 0; line < memo.Lines()->Count(); ++line)
            QCOMPARE(memo.Lines()->Get(line), expected.Lines()->Get(line));
        QCOMPARE(memo.SelStart(), 0);

        memo.undo();
        QCOMPARE(memo.Text(), "vorher"s);
        memo.redo();
        QCOMPARE(memo.Text(), expected.Text());

        // Into the middle and at the end, with a new line each time.
        for (TMemo* pane : {&memo, &expected}) {
            pane->SetSelStart(static_cast<int>(pane->TextLength() / 2));
            Type(*pane, "x");
            QTest::keyClick(pane, Qt::Key_Return);
            Type(*pane, "y");
            pane->SetSelStart(static_cast<int>(pane->TextLength()));
            QTest::keyClick(pane, Qt::Key_Return);
            Type(*pane, "z");
        }
        QCOMPARE(memo.Text(), expected.Text());
        QCOMPARE(memo.Lines()->Count(), expected.Lines()->Count());
        for (int line = 0; line < memo.Lines()->Count(); ++line)
            QCOMPARE(memo.Lines()->Get(line), expected.Lines()->Get(line));
    }

    void takenOverTextBeyondCapacityIsRefused() {
        TMemo memo;
        memo.SetMaxBytes(16);
        memo.SetText("bleibt");
        memo.ClearUndo();
        const auto taken = [](const std::string& bytes) {
            return NormalizeLineBreaks(
                GapBuffer<char>(std::span<const char>(bytes.data(), bytes.size()), 0));
        };
        // 16 bytes until the lone LF grows into CR LF.
        QVERIFY_THROWS_EXCEPTION(Exception, memo.SetText(taken(std::string(15, 'x') + "\n")));
        QCOMPARE(memo.Text(), "bleibt"s);
        QVERIFY(!memo.IsUndoAvailable());
        memo.SetText(taken(std::string(14, 'x') + "\r\n"));
        QCOMPARE(memo.TextLength(), std::size_t{16});
        // An empty file into an empty pane leaves no step behind.
        TMemo empty;
        empty.SetText(taken(""));
        QVERIFY(!empty.IsUndoAvailable());
    }

    // A file too large for the memory left, found while the old text is kept for undo, leaves
    // the pane as it was: its text, and a history that typing and undo go on with.
    void loadOutOfMemoryLeavesThePane() {
        TMemo memo;
        const std::string old(16 << 20, 'a');
        memo.SetText(old);
        Type(memo, "b");
        const std::string file = "neu\r\n";
        NormalizedText loaded = NormalizeLineBreaks(
            GapBuffer<char>(std::span<const char>(file.data(), file.size()), 0));
        FailingAllocations::FromSize = 8 << 20;
        bool failed = false;
        try {
            memo.SetText(std::move(loaded));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        FailingAllocations::FromSize = 0;
        QVERIFY(failed);
        QCOMPARE(memo.TextLength(), old.size() + 1);
        memo.SetSelStart(0);
        Type(memo, "c");
        QCOMPARE(memo.Text().substr(0, 3), "cba"s);
        memo.undo();
        QCOMPARE(memo.Text().substr(0, 3), "baa"s);
        memo.undo();
        QCOMPARE(memo.Text(), old);
    }

    // Typing right after a command that writes the pane is a step of its own: the first Ctrl+Z
    // takes back the typing alone, the second the command, and redo brings both back in turn.
    // Characters typed one after another still go as one step. The caret stands where the
    // command left it, or at the end of the last text it wrote, where Qt would join the typing
    // to it.
    void typingAfterACommandIsAStepOfItsOwn_data() {
        QTest::addColumn<std::function<void(TMemo&)>>("command");
        QTest::addColumn<std::string>("after");
        const auto convert = [](TMemo& memo, int caret) {
            TStrings& lines = *memo.Lines();
            lines.BeginUpdate();
            lines.Put(0, "Zeile \xE4");
            lines.Put(1, "\xF6");
            lines.EndUpdate();
            if (caret >= 0) memo.SetSelStart(caret);
        };
        QTest::newRow("conversion, caret left at the end")
            << std::function<void(TMemo&)>([=](TMemo& memo) { convert(memo, -1); })
            << "Zeile \xE4\r\n\xF6"s;
        QTest::newRow("conversion, caret at the start")
            << std::function<void(TMemo&)>([=](TMemo& memo) { convert(memo, 0); })
            << "Zeile \xE4\r\n\xF6"s;
        QTest::newRow("conversion with a written break")
            << std::function<void(TMemo&)>([](TMemo& memo) {
                   TStrings& lines = *memo.Lines();
                   lines.BeginUpdate();
                   lines.Put(1, "x\r\ny");
                   lines.EndUpdate();
                   memo.SetSelStart(static_cast<int>(memo.TextLength()));
               })
            << "Zeile \x84\r\nx\r\ny"s;
        QTest::newRow("line written outside an update")
            << std::function<void(TMemo&)>([](TMemo& memo) {
                   memo.Lines()->Put(1, "neu");
                   memo.SetSelStart(static_cast<int>(memo.TextLength()));
               })
            << "Zeile \x84\r\nneu"s;
        QTest::newRow("SetText") << std::function<void(TMemo&)>([](TMemo& memo) {
            memo.SetText("neuer Text");
        }) << "neuer Text"s;
        QTest::newRow("SetText, caret at the end") << std::function<void(TMemo&)>([](TMemo& memo) {
            memo.SetText("neuer Text");
            memo.SetSelStart(10);
        }) << "neuer Text"s;
        QTest::newRow("Clear") << std::function<void(TMemo&)>([](TMemo& memo) { memo.Clear(); })
                               << ""s;
        QTest::newRow("paste over everything") << std::function<void(TMemo&)>([](TMemo& memo) {
            SetClipboardText("eingef\u00FCgt");
            memo.SelectAll();
            QVERIFY(memo.PasteFromClipboard());
        }) << "eingef\xFCgt"s;
        QTest::newRow("paste at the end with Ctrl+V")
            << std::function<void(TMemo&)>([](TMemo& memo) {
                   SetClipboardText("+dazu");
                   memo.SetSelStart(static_cast<int>(memo.TextLength()));
                   QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
               })
            << "Zeile \x84\r\n\x94+dazu"s;
    }
    void typingAfterACommandIsAStepOfItsOwn() {
        QFETCH(std::function<void(TMemo&)>, command);
        QFETCH(std::string, after);
        const std::string before = "Zeile \x84\r\n\x94";
        TMemo memo;
        memo.SetText(before);
        memo.SetSelStart(static_cast<int>(before.size()));
        command(memo);
        QCOMPARE(memo.Text(), after);
        QTest::keyClicks(&memo, "ab");
        const std::string typed = memo.Text();
        QCOMPARE(typed.size(), after.size() + 2);

        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.Text(), after);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo.Text(), before);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(memo.Text(), after);
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(memo.Text(), typed);
    }

    // The capacity at its exact boundary, through every way text enters the pane: the whole
    // text set, pasted or typed at the caret ("\r\n" is Enter), or written as the last line. A
    // command that fits is one undo step, a refused one leaves the pane and its history as they
    // were.
    void limitsHoldAtTheirExactBoundary() {
        struct Step {
            const char* name;
            const char* command;
            std::function<std::string()> argument;
            bool fits;
        };
        struct Pane {
            std::function<std::string()> text;
            bool caretAtEnd;
            std::vector<Step> steps;
        };
        const std::size_t bytes = 4096;
        const std::size_t line = 64;
        const auto text = [](std::string value) { return [value] { return value; }; };
        const auto filled = [=](std::size_t count) {
            return [=] { return BytesInLines(count, line); };
        };
        const auto run = [](std::size_t count, char c) {
            return [=] { return std::string(count, c); };
        };
        // The last line of filled(count), a byte longer.
        const auto longerLastLine = [=](std::size_t count) {
            return [=] {
                const std::string filledText = BytesInLines(count, line);
                return std::string(filledText.size() - filledText.rfind('\n'), 'y');
            };
        };
        const std::vector<Pane> panes = {
            {text("bleibt"),
             false,
             {
                 {"set Capacity bytes", "SetText", filled(bytes), true},
                 {"set a byte more", "SetText", filled(bytes + 1), false},
                 {"set one line of Capacity bytes", "SetText", run(bytes, 'x'), true},
                 {"Put a line that fills the pane", "Put", run(bytes, 'x'), true},
                 {"Put a line a byte longer", "Put", run(bytes + 1, 'x'), false},
             }},
            {text(""), true, {{"paste Capacity bytes", "paste", filled(bytes), true}}},
            {filled(bytes - 1),
             false,
             {
                 {"paste the last byte", "paste", text("x"), true},
                 {"type the last byte", "type", text("x"), true},
                 {"Enter needs two bytes", "type", text("\r\n"), false},
                 {"Put the last byte", "Put", longerLastLine(bytes - 1), true},
             }},
            {filled(bytes - 2),
             true,
             {
                 {"Enter as the last two bytes", "type", text("\r\n"), true},
                 {"paste a break as the last two bytes", "paste", text("\r\n"), true},
             }},
            {filled(bytes),
             false,
             {
                 {"paste a byte more", "paste", text("x"), false},
                 {"type a byte more", "type", text("x"), false},
                 {"Put a byte more", "Put", longerLastLine(bytes), false},
             }},
        };

        for (const Pane& pane : panes) {
            const std::string before = pane.text();
            TMemo memo;
            memo.SetMaxBytes(bytes);
            memo.SetText(before);
            memo.ClearUndo();
            for (const Step& step : pane.steps) {
                const std::string argument = step.argument();
                const std::string command = step.command;
                memo.SetSelStart(pane.caretAtEnd ? static_cast<int>(memo.TextLength()) : 0);
                std::size_t expected = before.size() + argument.size();
                bool threw = false;
                try {
                    if (command == "SetText") {
                        expected = argument.size();
                        memo.SetText(argument);
                    } else if (command == "paste") {
                        SetClipboardBytes(argument, "");
                        memo.PasteFromClipboard();
                    } else if (command == "type") {
                        QTest::keyClick(&memo, argument == "\r\n" ? Qt::Key_Return : Qt::Key_X);
                    } else {
                        const int last = memo.Lines()->Count() - 1;
                        expected -= memo.Lines()->Get(last).size();
                        memo.Lines()->Put(last, argument);
                    }
                } catch (const Exception& error) {
                    threw = true;
                    QVERIFY2(QString::fromUtf8(error.what()) ==
                                 QStringLiteral("Text \u00FCberschreitet Memo-Kapazit\u00E4t"),
                             step.name);
                }
                if (step.fits) {
                    QVERIFY2(!threw, step.name);
                    QVERIFY2(memo.TextLength() == expected, step.name);
                    memo.undo();
                } else {
                    QVERIFY2(threw || command == "type", step.name); // a refused key only beeps
                }
                QVERIFY2(memo.TextLength() == before.size() && memo.Text() == before, step.name);
                QVERIFY2(!memo.IsUndoAvailable(), step.name);
            }
        }
    }

    // The form reader sets these by name, enum values by their identifiers.
    void propertiesAsTheFormReaderWritesThem() {
        TMemo memo;
        QVERIFY(memo.property("WordWrap").toBool());
        QVERIFY(memo.ByteView::WordWrap());
        QVERIFY(memo.property("WantReturns").toBool());

        const QMetaProperty scrollBars =
            memo.metaObject()->property(memo.metaObject()->indexOfProperty("ScrollBars"));
        const QMetaEnum styles = scrollBars.enumerator();
        QVERIFY(scrollBars.write(&memo, styles.keyToValue("ssBoth")));
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(scrollBars.write(&memo, styles.keyToValue("ssVertical")));
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.ScrollBars(), TMemo::ssVertical);

        QVERIFY(memo.setProperty("WordWrap", false));
        QVERIFY(!memo.ByteView::WordWrap());
    }

    void tabMovesFocusAndEnterFollowsWantReturns() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* memo = new TMemo;
        auto* button = new QPushButton("OK");
        layout->addWidget(memo);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QCOMPARE(memo->Text(), ""s);

        memo->setFocus();
        memo->SetWantReturns(false);
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->Text(), ""s);
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(memo->Text(), "\r\n"s);
        window.close();
    }
};

QTEST_MAIN(MemoTest)
#include "Memo_test.moc"
