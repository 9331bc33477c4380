// What the main window's load and save make of a file, driven as a user drives them: line
// breaks and bytes through a load and a save back, a load of what the pane already holds, the
// leftovers of a cut-off save, and the program's main road from a DOS file to a Windows file.

#include "CodepageText.h"
#include "FileBytes.h"
#include "FileCommandsFixture.h"
#include "LineBreaks.h"
#include "MessageBoxSeen.h"
#include "ModalDriver.h"
#include "SevenLetters.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// What the pane shows, line breaks as '\n'.
QString Shown(const TMemo& memo) {
    return Win1252ToUnicode(memo.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string Str(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Every byte value except CR and LF, in lines of 32 with CR LF breaks.
std::string AllBytesButBreaks() {
    std::string text;
    for (int value = 0; value < 256; ++value) {
        if (value == '\r' || value == '\n') continue;
        text.push_back(char(value));
        if (text.size() % 34 == 32) text += "\r\n";
    }
    return text;
}

} // namespace

class DosToWinFilesLoadTest : public QObject, FileCommandsFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StartApplication(); }

    void init() {
        MakeTestFolder(0755); // reachable by the unprivileged user
        OpenWindow();
    }

    void cleanup() {
        CloseWindow();
        TidyTestFolder();
    }

    void cleanupTestCase() { EndApplication(); }

    // Loading makes every line break CR LF and keeps every other byte; saving writes the pane
    // exactly, so the file comes back as the pane showed it.
    void loadThenSaveBack_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("LF breaks") << QByteArray("eins\nzwei\n") << QByteArray("eins\r\nzwei\r\n");
        QTest::newRow("CR breaks") << QByteArray("eins\rzwei\r") << QByteArray("eins\r\nzwei\r\n");
        QTest::newRow("mixed breaks")
            << QByteArray("a\r\nb\nc\rd\r\n") << QByteArray("a\r\nb\r\nc\r\nd\r\n");
        QTest::newRow("LF CR is two breaks")
            << QByteArray("a\n\rb\n\r") << QByteArray("a\r\n\r\nb\r\n\r\n");
        QTest::newRow("CR LF without umlauts stays identical")
            << QByteArray("Zeile 1\r\n\r\nZeile 2\r\n") << QByteArray("Zeile 1\r\n\r\nZeile 2\r\n");
        QTest::newRow("no final break")
            << QByteArray("eins\r\nohne Ende") << QByteArray("eins\r\nohne Ende");
        QTest::newRow("only breaks") << QByteArray("\n\r\n\r") << QByteArray("\r\n\r\n\r\n");
        const std::string all = AllBytesButBreaks();
        QTest::newRow("every byte but CR and LF") << Bytes(all) << Bytes(all);
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }

    void loadThenSaveBack() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        const QString path = At("text.txt");
        PutFile(path, file);
        form_->Memo1->SetText("vorher\r\n");
        Load(path);
        QCOMPARE(Bytes(form_->Memo1->Text()), text);

        DialogUser user;
        QString proposed;
        BoxSeen box;
        user.Then(TakeProposed(&proposed)).Then(Answer("Enter", &box));
        Click(form_->SaveBtn, user);
        QCOMPARE(proposed, path);
        QCOMPARE(box.title, "Warnung");
        QCOMPARE(Content(path), text);
        QCOMPARE(Entries(dir_), QStringList{"text.txt"});
    }

    // A file that holds what the pane already shows changes nothing: the caret stays and the
    // typing can still be undone.
    void loadingTheSameTextLeavesThePaneAlone() {
        form_->Memo1->setFocus();
        QTest::keyClicks(form_->Memo1, "abc");
        QTest::keyClick(form_->Memo1, Qt::Key_Return);
        QTest::keyClicks(form_->Memo1, "def");
        QCOMPARE(form_->Memo1->Text(), "abc\r\ndef");
        form_->Memo1->SetSelStart(2);
        PutFile(At("gleich.txt"), "abc\ndef"); // the same text once its breaks are CR LF
        QSignalSpy changed(form_->Memo1, &TMemo::textChanged);
        Load(At("gleich.txt"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(form_->Memo1->SelStart(), 2);
        QVERIFY(form_->Memo1->IsUndoAvailable());
        form_->Memo1->setFocus();
        QTest::keyClick(form_->Memo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->Memo1->Text(), "abc\r\n"); // the word typed last goes
    }

    // The pane's text typed in the middle lies in pieces: each is compared where it lies, so a
    // file that differs only after the first piece, or holds one byte more, is loaded.
    void loadingComparesThePaneInPieces() {
        form_->Memo1->setFocus();
        QTest::keyClicks(form_->Memo1, "abcdef");
        form_->Memo1->SetSelStart(3);
        QTest::keyClick(form_->Memo1, Qt::Key_Return);
        QCOMPARE(form_->Memo1->Text(), "abc\r\ndef");
        QVERIFY(form_->Memo1->TextPieces().size() > 1);
        PutFile(At("gleich.txt"), "abc\ndef");
        QSignalSpy changed(form_->Memo1, &TMemo::textChanged);
        Load(At("gleich.txt"));
        QCOMPARE(changed.count(), 0);
        for (const char* other : {"abc\ndeg", "abc\ndefg", "abc\nde"}) {
            PutFile(At("anders.txt"), other);
            Load(At("anders.txt"));
            QVERIFY(form_->Memo1->Text() == NormalizeLineBreaks(std::string_view(other)));
            form_->Memo1->SetText("abc\r\ndef");
        }
    }

    // A save in place that was cut off left the old content beside the file. Each load of the
    // file says where it lies and loads the file as it is; the backup stays, also through a
    // later save in place, which makes and removes a backup of its own.
    void loadTellsOfAnInterruptedSave() {
        const QString path = At("brief.txt");
        const QString backup = At(".brief.txt.zeichwandel-alt");
        PutFile(path, "neu bis hier, alt ab hier\n");
        PutFile(backup, "ganz alt\n");
        QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(At("zweiter-name.txt"))), 0);
        for (int load = 0; load < 2; ++load) {
            BoxSeen box;
            DialogUser user;
            user.Then(Choose(path)).Then(Answer("OK", &box));
            Click(form_->LoadBtn, user);
            QCOMPARE(box.title, "Zeichwandel");
            QCOMPARE(box.text, QStringLiteral("Das letzte Speichern von %1 wurde unterbrochen; der "
                                              "vorige Inhalt liegt in %2.")
                                   .arg(path, backup));
            QCOMPARE(form_->Memo1->Text(), "neu bis hier, alt ab hier\r\n");
        }

        form_->Memo1->SetText("ganz neu\r\n");
        DialogUser save;
        save.Then(Choose(path)).Then(Answer("Enter"));
        Click(form_->SaveBtn, save);
        QCOMPARE(Content(At("zweiter-name.txt")), "ganz neu\r\n");
        QCOMPARE(Content(backup), "ganz alt\n");
        QCOMPARE(Entries(dir_),
                 (QStringList{".brief.txt.zeichwandel-alt", "brief.txt", "zweiter-name.txt"}));
    }

    // What a cut-off rename save left, its complete new text, is named too; a file under a
    // backup's name that is not ours (here one with a second name) is never called the old
    // text, and the box says so plainly.
    void loadNamesOnlyOurLeftovers() {
        const QString path = At("brief.txt");
        const QString planted = At(".brief.txt.zeichwandel-alt");
        const QString newText = At(".brief.txt.4711.tmp");
        PutFile(path, "alt\n");
        PutFile(newText, "ganz neu\n");
        PutFile(At("fremd.txt"), "fremd\n");
        QCOMPARE(::link(QFile::encodeName(At("fremd.txt")), QFile::encodeName(planted)), 0);
        BoxSeen box;
        DialogUser user;
        user.Then(Choose(path)).Then(Answer("OK", &box));
        Click(form_->LoadBtn, user);
        QCOMPARE(box.text,
                 QStringLiteral("Das letzte Speichern von %1 wurde unterbrochen; der neue Inhalt "
                                "liegt vollständig in %2. Die Datei %3 neben %1 stammt nicht von "
                                "diesem Programm (sie gehört jemand anderem, hat mehrere Namen "
                                "oder ist keine gewöhnliche Datei); sie ist keine Sicherungskopie "
                                "und bleibt beim Speichern unberührt.")
                     .arg(path, newText, planted));
        QCOMPARE(form_->Memo1->Text(), "alt\r\n");

        // A folder filled with planted names shows the first few of them.
        QVERIFY(QFile::remove(newText));
        for (int number = 2; number <= 5; ++number)
            QCOMPARE(::link(QFile::encodeName(At("fremd.txt")),
                            QFile::encodeName(planted + QStringLiteral(".%1").arg(number))),
                     0);
        BoxSeen many;
        DialogUser again;
        again.Then(Choose(path)).Then(Answer("OK", &many));
        Click(form_->LoadBtn, again);
        QCOMPARE(many.text, QStringLiteral("Die Dateien %2, %2.2, %2.3 und 2 weitere neben %1 "
                                           "stammen nicht von diesem Programm (sie gehören jemand "
                                           "anderem, haben mehrere Namen oder sind keine "
                                           "gewöhnlichen Dateien); sie sind keine "
                                           "Sicherungskopien und bleiben beim Speichern "
                                           "unberührt.")
                                .arg(path, planted));
    }

    // The program's main road, from the keyboard: a DOS file is loaded, converted and saved over
    // itself; it then holds the Windows letters, every other byte as before, CR LF breaks.
    void dosFileBecomesWindowsFile() {
        const std::string all = AllBytesButBreaks();
        const std::string words = "Gr\x81\xE1"
                                  "e aus M\x81nchen";
        const QString path = At("DOSTEXT.TXT");
        PutFile(path, Bytes(all + "\n" + words + "\n" + DosLetters));
        const std::string expected = DosToWindows(all + "\r\n" + words + "\r\n" + DosLetters);

        // Offscreen there is no window manager to give the keyboard back to the window once a
        // dialog has closed; the test does what it would.
        const auto backToWindow = [this] {
            form_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form_));
        };
        DialogUser user;
        user.Then(Choose(path));
        QTest::keyClick(form_, Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(user.Done());
        backToWindow();
        // The letters show as what the Windows code page makes of DOS bytes.
        QVERIFY(Shown(*form_->Memo1).endsWith(QString::fromUtf8("M\u0081nchen\n„”\u0081áŽ™š")));

        QTest::keyClick(form_, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(form_->Memo1->Text(), expected);
        QVERIFY(Shown(*form_->Memo1).endsWith(QString::fromUtf8("München\näöüßÄÖÜ")));

        QString proposed;
        BoxSeen box;
        user.Then(TakeProposed(&proposed)).Then(Answer("Enter", &box));
        QTest::keyClick(form_, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(user.Done());
        QCOMPARE(user.Unexpected(), QStringList());
        QCOMPARE(proposed, path);
        QCOMPARE(box.text, OverwriteText);
        QCOMPARE(Str(Content(path)), expected);
    }
};

QTEST_MAIN(DosToWinFilesLoadTest)
#include "DosToWinFiles_load_test.moc"
