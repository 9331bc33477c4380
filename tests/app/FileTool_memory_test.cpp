// The built file tool holds one file's text at a time: it reads a file whole, converts it, saves
// it and frees it before the next. Under an address-space limit that its own needs for one large
// file fit with half a file to spare, it converts several such files in one call; had it kept a
// second text, the limit would refuse that text's memory.

#include "FileBytes.h"
#include "ProgramRun.h"
#include "SevenLetters.h"
#include "TestFolder.h"

#include <QTest>

#if defined(__SANITIZE_ADDRESS__)
#define ZW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZW_SANITIZED 1
#endif
#endif

namespace {

constexpr rlim_t MiB = rlim_t{1} << 20;
constexpr std::size_t FileBytes = 64 << 20;

// A DOS text of FileBytes with letters on every line.
QByteArray LargeDosText() {
    const QByteArray line = "Gr\x81\xE1"
                            "e aus M\x81nchen, \x8E"
                            "rger im B\x81ro\r\n";
    QByteArray text;
    text.reserve(qsizetype(FileBytes));
    while (std::size_t(text.size()) + std::size_t(line.size()) <= FileBytes)
        text += line;
    text += QByteArray(qsizetype(FileBytes) - text.size(), 'x');
    return text;
}

} // namespace

class FileToolMemoryTest : public QObject, public TestFolder {
    Q_OBJECT

    QByteArray text_, converted_;

    // Whether the program converts `names` (each holding text_) under the limit, every one.
    bool ConvertsUnder(rlim_t limit, const QStringList& names) {
        std::vector<std::string> words{"--dos-nach-windows"};
        for (const QString& name : names) {
            PutFile(At(name), text_);
            words.push_back(name.toStdString());
        }
        ProgramStart start = InFolder(QFile::encodeName(dir_).toStdString(), words);
        start.addressSpace = limit;
        const ProgramEnd end = RunProgram(start);
        if (end.exitCode != 0) return false;
        for (const QString& name : names)
            if (Content(At(name)) != converted_) return false;
        return true;
    }

private slots:
    void initTestCase() {
#ifdef ZW_SANITIZED
        QSKIP("AddressSanitizer reserves terabytes of address space; no limit can show memory");
#endif
        text_ = LargeDosText();
        converted_ = Bytes(DosToWindows(text_.toStdString()));
    }
    void init() {
        MakeTestFolder();
    }
    void cleanup() {
        TidyTestFolder();
    }

    void holdsOneFilesTextAtATime() {
        // The program's own needs with one such file, to a MiB: the smallest limit it converts
        // one file under, found by halving between a limit the file alone fills and one far
        // above anything it needs.
        rlim_t fails = FileBytes, converts = 4096 * MiB;
        QVERIFY2(ConvertsUnder(converts, {"eine.txt"}), "fails without a real limit");
        QVERIFY(!ConvertsUnder(fails, {"eine.txt"}));
        while (converts - fails > MiB) {
            const rlim_t middle = fails + (converts - fails) / 2;
            (ConvertsUnder(middle, {"eine.txt"}) ? converts : fails) = middle;
        }
        qInfo("one file of %zu MiB converts under an address-space limit of %llu MiB",
              FileBytes >> 20, static_cast<unsigned long long>(converts / MiB));
        QVERIFY(QFile::remove(At("eine.txt")));
        // Half a file more than that: room for one text, never for two.
        QVERIFY2(ConvertsUnder(converts + FileBytes / 2, {"a.txt", "b.txt", "c.txt", "d.txt"}),
                 "four files under the limit one file and half another fit");
    }
};

QTEST_APPLESS_MAIN(FileToolMemoryTest)
#include "FileTool_memory_test.moc"
