#include "ByteDocument.h"
#include "RecordingObserver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Swaps 'a' and 'b' where they lie and reports each change as the document expects it.
std::size_t SwapAB(char* bytes, std::uint32_t size, std::uint32_t* offsets, char* before) {
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < size; ++i) {
        if (bytes[i] != 'a' && bytes[i] != 'b') continue;
        offsets[count] = i;
        before[count++] = bytes[i];
        bytes[i] = bytes[i] == 'a' ? 'b' : 'a';
    }
    return count;
}

std::string Swapped(std::string text) {
    for (char& byte : text)
        if (byte == 'a' || byte == 'b') byte = byte == 'a' ? 'b' : 'a';
    return text;
}

// A rewrite in place over texts large enough for the record's room to be judged from their
// start: changes spread evenly, changes only at the start (the room judged far too large), and
// changes only past it (far too small), each with a gap inside the text. The text, one step that
// undo and redo replay byte for byte, one change for the range, and a record of only the
// changed bytes.
TEST(ByteDocumentRewrite, LargeTextsWhateverWhereTheChangesLie) {
    constexpr std::size_t Size = 9u << 20;
    struct Case {
        const char* what;
        std::size_t from; // changes only between from and to
        std::size_t to;
    };
    for (const Case& test : {Case{"even", 0, Size}, Case{"only at the start", 0, 1u << 20},
                             Case{"only past the start", 6u << 20, Size}}) {
        std::mt19937 random(static_cast<unsigned>(test.from + test.to));
        std::string text(Size, 'x');
        std::size_t changes = 0;
        for (std::size_t i = test.from; i < test.to; ++i) {
            const unsigned roll = random() % 100;
            text[i] = roll < 3 ? "ab"[roll % 2] : roll < 10 ? '\n' : 'x';
            changes += roll < 3;
        }
        ByteDocument document;
        document.SetText(text);
        document.Insert(Size / 3, "a");
        // One character by count: GCC 12 takes insert(at, "a") at -O2 for an overlapping copy.
        text.insert(Size / 3, 1, 'a');
        ++changes;
        document.ClearHistory();
        std::vector<ByteDocument::Change> seen;
        RecordingObserver recorder;
        recorder.changed = [&](const ByteDocument::Change& change) { seen.push_back(change); };
        const auto subscription = document.Subscribe(recorder);

        document.Translate(SwapAB);
        const std::string expected = Swapped(text);
        ASSERT_EQ(document.Text(), expected) << test.what;
        ASSERT_EQ(seen.size(), 1u) << test.what;
        const std::size_t first = text.find_first_of("ab");
        EXPECT_EQ(seen[0].position, first) << test.what;
        EXPECT_EQ(seen[0].removed, text.find_last_of("ab") + 1 - first) << test.what;
        EXPECT_GE(document.HistoryBytes(), 3 * changes) << test.what;
        EXPECT_LE(document.HistoryBytes(), 4 * changes) << test.what;

        document.Undo();
        ASSERT_EQ(document.Text(), text) << test.what;
        document.Redo();
        ASSERT_EQ(document.Text(), expected) << test.what;
    }
}

} // namespace
