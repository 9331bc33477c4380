// The pane holds bytes: whatever SetText is given comes back from Text() with only its line
// breaks made CR LF, and a text the pane cannot take is refused without touching the old one.
#include "Exception.h"
#include "LineBreaks.h"
#include "Memo.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One pane for the whole run, so that a refused text has the last input's to keep; but no
    // undo history across inputs: each SetText would add a step, and a long run would grow
    // without bound.
    static TMemo* memo = new TMemo;
    memo->ClearUndo();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string before = memo->Text();
    try {
        memo->SetText(bytes);
    } catch (const Exception&) {
        Check(memo->Text() == before);
        return 0;
    }
    const std::string expected = NormalizeLineBreaks(bytes);
    Check(memo->Text() == expected);
    Check(memo->TextLength() == expected.size());
    return 0;
}
