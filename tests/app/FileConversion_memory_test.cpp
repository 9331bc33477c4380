// Memory running out while a file is converted: every allocation of the conversion fails in
// turn, and each time the file comes out whole new, or exactly old with a failure that says so,
// never a crash or a half file.

#include "BatchMessages.h"
#include "FailingAllocations.h"
#include "FileBytes.h"
#include "FileOutcomes.h"
#include "InChild.h"
#include "SaveStandIns.h"
#include "TestFolder.h"

#include <QtTest>

#include <unistd.h>

class FileConversionMemoryTest : public QObject, TestFolder {
    Q_OBJECT

private slots:
    void init() { MakeTestFolder(0777); }
    void cleanup() { TidyTestFolder(); }

    void everyAllocationFails_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("rename") << false;
        QTest::newRow("in place") << true;
    }
    void everyAllocationFails() {
        QFETCH(bool, hardLink);
        const QString path = At("text.txt");
        const QByteArray old = Bytes("Gr" + DosLetters + "\r\nM\x81nchen\r\n");
        const QByteArray fresh = Bytes(DosToWindows(old.toStdString()));
        const QString converted = QStringLiteral("umgewandelt 8");
        QStringList failures;
        int stillConverted = 0;
        for (long left = 0;; ++left) {
            QVERIFY2(left < 100000, "the conversion never gets through");
            QFile::remove(At("anderer.txt"));
            PutFile(path, old);
            if (hardLink) QCOMPARE(::link(Native(path), Native(At("anderer.txt"))), 0);
            const QStringList entries = Entries(dir_);
            const ChildEnd end = InChild([&] {
                FailingAllocations::Left = left;
                // What escapes the conversion is reported, not left to run on in the child.
                FileOutcome outcome;
                bool escaped = false;
                try {
                    outcome = ConvertOnce(path, BatchMode::DosToWindows);
                } catch (...) {
                    escaped = true;
                }
                const bool reached = FailingAllocations::Left == -1;
                FailingAllocations::Left = -1;
                if (escaped) return QStringLiteral("an exception escaped the conversion");
                return (reached ? QString() : QStringLiteral("through: ")) + Shown(outcome);
            });
            const QString where = QStringLiteral("allocation %1: %2").arg(left).arg(end.report);
            QVERIFY2(end.exitCode == 0, qPrintable(where));
            const bool through = end.report.startsWith("through: ");
            const QString outcome = end.report.mid(through ? 9 : 0);
            if (outcome == converted) {
                ++stillConverted;
                QVERIFY2(Content(path) == fresh, qPrintable(where));
                if (hardLink) QVERIFY2(Content(At("anderer.txt")) == fresh, qPrintable(where));
            } else {
                QVERIFY2(outcome.startsWith("Fehler: "), qPrintable(where));
                QVERIFY2(Content(path) == old, qPrintable(where));
                if (!failures.contains(outcome)) failures << outcome;
            }
            QVERIFY2(Entries(dir_) == entries, qPrintable(where + ": " + Entries(dir_).join(", ")));
            if (through) {
                QCOMPARE(outcome, converted);
                break;
            }
        }
        // The text's own memory is among what failed, and said as the tool says it.
        QVERIFY2(failures.contains(QStringLiteral("Fehler: ") + Msg::NoMemoryForFile),
                 qPrintable(failures.join(" | ")));
        qInfo("%s: %d of the allocations still converted; failures: %s", QTest::currentDataTag(),
              stillConverted - 1, qPrintable(failures.join(" | ")));
    }
};

QTEST_GUILESS_MAIN(FileConversionMemoryTest)
#include "FileConversion_memory_test.moc"
