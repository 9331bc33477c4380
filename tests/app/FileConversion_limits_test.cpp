// The file tool at its edges: a file of exactly the largest size is converted whole, and a file
// another program changes while the tool reads it is left as that program left it.

#include "BatchMessages.h"
#include "FileBytes.h"
#include "FileOutcomes.h"
#include "SaveStandIns.h"
#include "TestFolder.h"
#include "TextMemory.h"

#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// While set, the next buffer a text takes has another program write to this file first: the
// tool's read has begun, its save has not.
std::string& FileToChange() {
    static std::string path;
    return path;
}

void ChangeTheFile() {
    if (!FileToChange().empty()) {
        const int fd = ::open(FileToChange().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            if (::write(fd, "\x81", 1) != 1) std::abort();
            ::close(fd);
        }
        FileToChange().clear();
    }
}

void* AllocateAfterAChange(std::size_t alignment, std::size_t bytes) {
    ChangeTheFile();
    return std::aligned_alloc(alignment, bytes);
}
void* ReallocateAfterAChange(void* memory, std::size_t bytes) {
    ChangeTheFile();
    return std::realloc(memory, bytes);
}

} // namespace

class FileConversionLimitsTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(0777); }
    void cleanup() { TidyTestFolder(); }

    // The maximum, not only a small file: 1 GiB exactly, its letters at both ends, is taken,
    // converted and written back whole; the probe counts the same letters.
    void theLargestFileIsConvertedWhole() {
        const QString path = At("gross.txt");
        const std::string native = Native(path).toStdString();
        PutFile(path, QByteArray());
        QCOMPARE(::truncate(native.c_str(), off_t(LargestFileBytes)), 0);
        const int fd = ::open(native.c_str(), O_WRONLY | O_CLOEXEC);
        QCOMPARE(::pwrite(fd, "\x84\x94", 2, 0), ssize_t(2));
        QCOMPARE(::pwrite(fd, "\x9A", 1, off_t(LargestFileBytes) - 1), ssize_t(1));
        ::close(fd);

        QCOMPARE(Shown(ConvertOnce(path, BatchMode::Probe)), QStringLiteral("geprüft 3/0"));
        QCOMPARE(Shown(ConvertOnce(path, BatchMode::DosToWindows)),
                 QStringLiteral("umgewandelt 3"));
        struct stat st {};
        QCOMPARE(::stat(native.c_str(), &st), 0);
        QCOMPARE(std::size_t(st.st_size), LargestFileBytes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(3), QByteArray("\xE4\xF6\0", 3));
        QVERIFY(file.seek(qint64(LargestFileBytes) / 2));
        QCOMPARE(file.read(4), QByteArray(4, '\0'));
        QVERIFY(file.seek(qint64(LargestFileBytes) - 1));
        QCOMPARE(file.read(2), QByteArray("\xDC"));
    }

    // What another program wrote after the tool began to read would be lost with the save: the
    // file stays as that program left it, and the tool says why.
    void aFileChangedMeanwhileIsLeftAlone() {
        const QString path = At("brief.txt");
        PutFile(path, QByteArray("Gr\x81\xE1"));
        detail::TextMemory& seams = detail::TextMemorySeams();
        const detail::TextMemory before = seams;
        seams.allocateAligned = AllocateAfterAChange;
        seams.reallocate = ReallocateAfterAChange;
        FileToChange() = Native(path).toStdString();
        const FileOutcome outcome = ConvertOnce(path, BatchMode::DosToWindows);
        seams = before;
        QVERIFY(FileToChange().empty());
        QCOMPARE(Shown(outcome),
                 QStringLiteral("Fehler: ") + QString::fromUtf8(Msg::ChangedMeanwhile));
        QCOMPARE(Content(path), QByteArray("Gr\x81\xE1\x81"));
    }
};

QTEST_GUILESS_MAIN(FileConversionLimitsTest)
#include "FileConversion_limits_test.moc"
