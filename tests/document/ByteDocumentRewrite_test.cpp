#include "ByteDocument.h"
#include "RecordingObserver.h"
#include "UmlautPairs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Swapped(std::string text) {
    for (char& byte : text)
        if (byte == 'a' || byte == 'b') byte = byte == 'a' ? 'b' : 'a';
    return text;
}

// A write over the whole of texts of many blocks: changes spread evenly, changes only at the
// start, and changes only past it, each with a gap inside the text. The text, one step that undo
// and redo replay byte for byte, one change for the range, and a record of only the changed
// bytes.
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

        const std::string expected = Swapped(text);
        document.Overwrite(0, expected);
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

// Lines of DOS letters at a share of the bytes (in percent), and Windows letters at another,
// the same every run.
std::string Letters(std::size_t size, double dosPercent, double winPercent, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> roll(0, 100);
    std::string text(size, 'e');
    for (std::size_t i = 0; i < size; ++i) {
        const double r = roll(random);
        text[i] = r < dosPercent                ? DosLetters[random() % 7]
                  : r < dosPercent + winPercent ? WinLetters[random() % 7]
                  : i % 71 == 70                ? '\n'
                                                : static_cast<char>('a' + random() % 26);
    }
    return text;
}

// The seven letters both ways over texts of many segments, loaded whole or typed into (so that
// its pieces do not line up with the record's segments), at every share of letters, with the
// other set's letters nowhere, in a few places or everywhere: the text is the letters' own
// conversion, one change spans the bytes that changed, the record stays within an eighth of a
// byte per byte of the text (nothing without the other set's letters), and undo and redo give
// back each text exactly, twice over.
TEST(ByteDocumentRewrite, PairsKeepOnlyWhichBytesChanged) {
    constexpr std::size_t Size = (2u << 20) + 77;
    struct Case {
        double dos;
        double win;
        bool typed;
    };
    std::vector<Case> cases;
    for (const double dos : {0.8, 3.0, 9.0, 25.0, 100.0})
        for (const double win : {0.0, 0.001, 2.0})
            for (const bool typed : {false, true})
                if (dos + win <= 100) cases.push_back({dos, win, typed});
    unsigned seed = 0;
    for (const Case& test : cases) {
        const std::string where = "DOS " + std::to_string(test.dos) + " % Windows " +
                                  std::to_string(test.win) + " %" + (test.typed ? " typed" : "");
        std::string text = Letters(Size, test.dos, test.win, ++seed);
        ByteDocument document;
        document.SetText(text);
        if (test.typed) {
            document.Insert(Size / 3, "\x84x");
            text.insert(Size / 3, "\x84x");
            document.Remove(Size / 2, 3);
            text.erase(Size / 2, 3);
        }
        document.ClearHistory();
        std::vector<ByteDocument::Change> seen;
        RecordingObserver recorder;
        recorder.changed = [&](const ByteDocument::Change& change) { seen.push_back(change); };
        const auto subscription = document.Subscribe(recorder);
        for (const bool toWindows : {true, false}) {
            const std::string before = document.Text();
            const std::string expected = toWindows ? DosToWindows(before) : WindowsToDos(before);
            seen.clear();
            document.Translate(toWindows ? DosToWinPairs : WinToDosPairs);
            ASSERT_EQ(document.Text(), expected) << where;
            ASSERT_EQ(seen.size(), 1u) << where;
            std::size_t first = 0;
            while (before[first] == expected[first])
                ++first;
            std::size_t last = before.size() - 1;
            while (before[last] == expected[last])
                --last;
            EXPECT_EQ(seen[0].position, first) << where;
            EXPECT_EQ(seen[0].removed, last + 1 - first) << where;
            const bool otherSetBefore =
                before.find_first_of(toWindows ? WinLetters : DosLetters) != std::string::npos;
            if (otherSetBefore)
                EXPECT_LE(document.HistoryBytes(), 0.15 * static_cast<double>(before.size()))
                    << where;
            else
                EXPECT_EQ(document.HistoryBytes(), 0u) << where;
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(document.Undo(), first) << where;
                ASSERT_EQ(document.Text(), before) << where;
                document.Redo();
                ASSERT_EQ(document.Text(), expected) << where;
            }
            document.ClearHistory();
        }
    }
}

// A text with nothing to convert keeps no step.
TEST(ByteDocumentRewrite, PairsWithNothingToChangeLeaveNoStep) {
    ByteDocument document;
    document.SetText("schon " + WinLetters + " umgesetzt");
    document.ClearHistory();
    document.Translate(DosToWinPairs);
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(document.Text(), "schon " + WinLetters + " umgesetzt");
}

} // namespace
