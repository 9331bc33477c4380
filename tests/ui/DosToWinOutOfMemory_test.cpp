// The window's commands when memory runs out: converting, pasting, loading (through the open
// dialog), undo and redo, run as a user runs them while every allocation from a size on fails
// (the document's own tests fail one allocation after the other; here the whole window runs).
// Each ends either done or undone: done, the text is the command's; undone, the error box says
// in German that memory ran out and nothing changed, and the text is as it was.
#include "FailingAllocations.h"
#include "FileBytes.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "TestFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include <string>
#include <string_view>
#include <utility>

namespace {

const QString OutOfMemoryText = QStringLiteral(
    "Nicht genug Arbeitsspeicher: der Befehl wurde abgebrochen, der Text ist unverändert.");

// Lines of DOS umlauts, 2 MiB: a conversion changes a third of the bytes.
std::string Repeated(const std::string& line, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += line;
    return text;
}

const std::string Dos = Repeated("Gr\x81\xe1"
                                 "e aus M\x81nchen \x84\x94\x81\xe1\x8e\x99\x9a\r\n",
                                 std::size_t{2} << 20);
const std::string Windows = Repeated("Gr\xfc\xdf"
                                     "e aus M\xfcnchen \xe4\xf6\xfc\xdf\xc4\xd6\xdc\r\n",
                                     std::size_t{2} << 20);
const std::string Pasted = Repeated("Zeile aus der Zwischenablage\r\n", std::size_t{2} << 20);
const std::string Loaded = Repeated("Geladene Zeile\r\n", std::size_t{2} << 20);

// Every allocation of at least `bytes` fails while it lives.
class LargeAllocationsFail {
public:
    explicit LargeAllocationsFail(std::size_t bytes) { FailingAllocations::FromSize = bytes; }
    ~LargeAllocationsFail() { FailingAllocations::FromSize = 0; }
    LargeAllocationsFail(const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;
};

} // namespace

class DosToWinOutOfMemoryTest : public QObject, MainWindowFixture, TestFolder {
    Q_OBJECT

    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void Key(Qt::Key key) { QTest::keyClick(form_, key, Qt::ControlModifier); }

private slots:
    void initTestCase() { StartApplication(); }
    void init() {
        MakeTestFolder();
        OpenWindow();
        form_->Memo1->SetText(Dos);
        form_->Memo1->ClearUndo();
    }
    void cleanup() {
        CloseWindow();
        TidyTestFolder();
    }
    void cleanupTestCase() { EndApplication(); }

    void endsDoneOrUndone_data() {
        QTest::addColumn<QString>("command");
        // 0: nothing fails.
        QTest::addColumn<int>("failingFromKib");
        // Whether the command must fail; otherwise it may go either way, as long as it is whole.
        QTest::addColumn<bool>("mustFail");
        // Each command's text is 2 MiB: from 1 MiB on, each needs an allocation that fails. A
        // conversion of a text without the other set's letters keeps no more than a few KiB for
        // its undo step, so only small allocations failing must stop it.
        for (const char* command : {"convert", "paste", "load", "undo", "redo"}) {
            const bool large = std::string_view(command) != "convert";
            QTest::addRow("%s, nothing fails", command) << QString(command) << 0 << false;
            QTest::addRow("%s, from 1 MiB", command) << QString(command) << 1024 << large;
            QTest::addRow("%s, from 64 KiB", command) << QString(command) << 64 << large;
            QTest::addRow("%s, from 4 KiB", command) << QString(command) << 4 << true;
        }
    }

    void endsDoneOrUndone() {
        QFETCH(QString, command);
        QFETCH(int, failingFromKib);
        QFETCH(bool, mustFail);
        std::string before = Dos;
        std::string effect;
        DialogUser user;
        QList<BoxSeen> boxes;
        const auto noteBox = [&boxes] {
            return InBox([&boxes](QMessageBox* box) {
                boxes << Look(box);
                Press(box, "OK");
            });
        };
        const auto offerPaste = [] {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/plain;charset=windows-1252"),
                          QByteArray::fromStdString(Pasted));
            QApplication::clipboard()->setMimeData(data);
        };
        if (command == "convert") {
            effect = Windows;
        } else if (command == "paste") {
            offerPaste();
            effect = Pasted;
        } else if (command == "load") {
            PutFile(At("brief.txt"), QByteArray::fromStdString(Loaded));
            user.Then(Choose(At("brief.txt")));
            effect = Loaded;
        } else {
            // A paste taken back or done again moves a whole text out of the pane and keeps it.
            offerPaste();
            Click(form_->PasteBtn);
            before = Pasted;
            effect = Dos;
            if (command == "redo") {
                Key(Qt::Key_Z);
                std::swap(before, effect);
            }
        }
        QCOMPARE(form_->Memo1->Text(), before);
        user.Then(noteBox());

        {
            const LargeAllocationsFail failing(std::size_t(failingFromKib) * 1024);
            if (command == "convert")
                Click(form_->AsciiAnsiBtn);
            else if (command == "paste")
                Click(form_->PasteBtn);
            else if (command == "load")
                Click(form_->LoadBtn);
            else
                Key(command == "undo" ? Qt::Key_Z : Qt::Key_Y);
            // The box comes up while the command is undone, with memory still short.
            QTRY_VERIFY(user.StepsLeft() <= 1 && !QApplication::activeModalWidget());
        }
        user.Finish(); // the box step is left unplayed where the command went through

        const std::string text = form_->Memo1->Text();
        if (boxes.isEmpty()) {
            QVERIFY2(!mustFail, "the command went through with every large allocation failing");
            QVERIFY2(text == effect, "done, but the text is not the command's");
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].title, QStringLiteral("Zeichwandel"));
            QCOMPARE(boxes[0].icon, QMessageBox::Critical);
            QCOMPARE(boxes[0].text, OutOfMemoryText);
            QVERIFY2(text == before, "undone, but the text changed");
        }
        // The window goes on: the command works once memory is there again.
        if (!boxes.isEmpty() && command == "convert") {
            Click(form_->AsciiAnsiBtn);
            QVERIFY(form_->Memo1->Text() == Windows);
        }
    }
};

QTEST_MAIN(DosToWinOutOfMemoryTest)
#include "DosToWinOutOfMemory_test.moc"
