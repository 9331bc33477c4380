// Memory running out for real: with the address space limited to what the program holds
// (setrlimit RLIMIT_AS, as `prlimit --as` does from outside), a guarded command that finds no
// memory still gets its German error box, shown on the reserve, which is taken back afterwards;
// a file dialog without room for itself does not open. The sanitizers reserve address space of
// their own and abort where memory runs out, so there these tests are skipped.
#include "Application.h"
#include "Dialogs.h"
#include "MemoryReserve.h"
#include "ModalDriver.h"
#include "RunGuarded.h"

#include <QtTest>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZW_SANITIZED 1
#endif
#endif

namespace {

const QString OutOfMemoryText = QStringLiteral(
    "Nicht genug Arbeitsspeicher: der Befehl wurde abgebrochen, der Text ist unverändert.");

// The address space the process holds now, from /proc/self/status.
rlim_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmSize:") {
            rlim_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

// No address space beyond what is held, while it lives: not a page more can be mapped. The
// limit is what the process held when it was measured; the program's own threads (Qt's, the
// test's watchdog) map and give back memory meanwhile, so what they gave back since is taken up
// too, by mappings that cost nothing but their addresses.
class NoRoomLeft {
public:
    NoRoomLeft() {
        getrlimit(RLIMIT_AS, &before_);
        rlimit limit = before_;
        limit.rlim_cur = AddressSpaceInUse();
        if (setrlimit(RLIMIT_AS, &limit) != 0) return;
        const auto page = std::size_t(sysconf(_SC_PAGESIZE));
        for (std::size_t bytes = std::size_t{1} << 30; bytes >= page && count_ < fill_.size();
             bytes /= 2) {
            void* memory =
                mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (memory != MAP_FAILED) fill_[count_++] = {memory, bytes};
        }
    }
    ~NoRoomLeft() {
        for (std::size_t i = 0; i < count_; ++i)
            munmap(fill_[i].first, fill_[i].second);
        setrlimit(RLIMIT_AS, &before_);
    }
    NoRoomLeft(const NoRoomLeft&) = delete;
    NoRoomLeft& operator=(const NoRoomLeft&) = delete;

private:
    rlimit before_{};
    // Fixed in size: a vector would need memory there is none of.
    std::array<std::pair<void*, std::size_t>, 32> fill_{};
    std::size_t count_ = 0;
};

} // namespace

class MemoryReserveTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
#ifdef ZW_SANITIZED
        QSKIP("the sanitizers reserve address space of their own and abort where it runs out");
#endif
    }

    void theErrorBoxComesUpWithNoRoomLeft() {
        TApplication application;
        application.SetTitle("Zeichwandel");
        QVERIFY(memory_reserve::Held());
        BoxSeen seen;
        bool reserveGivenBack = false;
        DialogUser user;
        user.Then(InBox([&](QMessageBox* box) {
            seen = Look(box);
            reserveGivenBack = !memory_reserve::Held();
            Press(box, "OK");
        }));
        bool ran = false;
        {
            const NoRoomLeft limit;
            QVERIFY(!memory_reserve::Available(1 << 20));
            RunGuarded([&] {
                ran = true;
                std::vector<char> more(std::size_t{256} << 20);
                more.back() = 1;
            });
        }
        QVERIFY(ran);
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(seen.title, QStringLiteral("Zeichwandel"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.text, OutOfMemoryText);
        QVERIFY(seen.onlyOk);
        QVERIFY(reserveGivenBack);
    }

    void theReserveIsTakenAgainByTheNextCommand() {
        memory_reserve::Release();
        {
            // A box shown with no room left cannot take the reserve back at once.
            const NoRoomLeft limit;
            memory_reserve::Take();
            QVERIFY(!memory_reserve::Held());
        }
        RunGuarded([] {});
        QVERIFY(memory_reserve::Held());
    }

    void aFileDialogWithoutRoomDoesNotOpen() {
        TApplication application;
        TOpenDialog dialog;
        dialog.SetFileName(QStringLiteral("/tmp/brief.txt"));
        DialogUser user; // would cancel a dialog that opened, and note it
        bool outOfMemory = false;
        {
            const NoRoomLeft limit;
            try {
                dialog.Execute();
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
        QVERIFY(outOfMemory);
        QCOMPARE(user.Finish(), QString());
        QCOMPARE(dialog.FileName(), QStringLiteral("/tmp/brief.txt"));
    }
};

QTEST_MAIN(MemoryReserveTest)
#include "MemoryReserve_test.moc"
