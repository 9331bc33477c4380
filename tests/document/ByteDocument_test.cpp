#include "ByteDocument.h"
#include "RecordingObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Line starts as a plain scan finds them: after every LF, and 0.
std::vector<std::size_t> StartsOf(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

void ExpectIndexMatches(const ByteDocument& document, const std::string& text) {
    ASSERT_EQ(document.Text(), text);
    const std::vector<std::size_t> starts = StartsOf(text);
    ASSERT_EQ(document.LineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(document.LineStart(line), starts[line]) << "line " << line;
        ASSERT_EQ(document.LineOf(starts[line]), line);
    }
}

} // namespace

// Edits anywhere, near each other and far apart, against a std::string: the pending shift of
// the line starts is applied, taken back and settled in every order.
TEST(ByteDocument, LineIndexFollowsEditsAnywhere) {
    std::mt19937 random(7);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "Zeile " + std::to_string(i) + "\r\n";
    ByteDocument document;
    document.SetText(text);
    ExpectIndexMatches(document, text);
    const std::vector<std::string> pieces = {"x", "\r\n", "ab\r\ncd", "\n\n", "\r", "\r\n\r\n"};
    for (int round = 0; round < 600; ++round) {
        const bool near = round % 3 != 0;
        const std::size_t last = round == 0 ? 0 : document.LineStart(document.LineCount() / 2);
        std::size_t at =
            near ? std::min(text.size(), last + random() % 40) : random() % (text.size() + 1);
        if (random() % 2 == 0 && !text.empty()) {
            const std::size_t count =
                std::min<std::size_t>(random() % 12, text.size() - std::min(at, text.size()));
            at = std::min(at, text.size());
            document.Remove(at, count);
            text.erase(at, count);
        } else {
            const std::string& piece = pieces[random() % pieces.size()];
            document.Insert(at, piece);
            text.insert(at, piece);
        }
        if (round % 50 == 0) ExpectIndexMatches(document, text);
        if (round % 70 == 0) {
            ASSERT_EQ(document.View(), text); // in one piece, then edited on
        }
    }
    ExpectIndexMatches(document, text);
    while (document.CanUndo())
        document.Undo();
    ExpectIndexMatches(document, std::string(""));
    document.Redo();
    ExpectIndexMatches(document, std::string(document.Text()));
}

TEST(ByteDocument, LinesEndBeforeTheirBreak) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> lines; // start, end
    } const cases[] = {
        {"", {{0, 0}}},
        {"a", {{0, 1}}},
        {"a\r\n", {{0, 1}, {3, 3}}},
        {"\r\n\r\nb", {{0, 0}, {2, 2}, {4, 5}}},
        {"a\nbc", {{0, 1}, {2, 4}}},
        {"a\rb", {{0, 3}}}, // a lone CR breaks no line
    };
    for (const Case& c : cases) {
        ByteDocument document;
        document.SetText(c.text);
        ASSERT_EQ(document.LineCount(), c.lines.size()) << c.text;
        for (std::size_t line = 0; line < c.lines.size(); ++line) {
            EXPECT_EQ(document.LineStart(line), c.lines[line].first) << c.text;
            EXPECT_EQ(document.LineEnd(line), c.lines[line].second) << c.text;
        }
    }
}

// Typing on one line is one step; a break, a caret that moved, a command or a change of
// direction begins the next.
TEST(ByteDocument, TypingMergesIntoSensibleSteps) {
    using Entry = ByteDocument::Entry;
    ByteDocument document;
    document.Insert(0, "H", Entry::Typed);
    document.Insert(1, "al", Entry::Typed); // an input method's commit, too
    document.Insert(3, "lo", Entry::Typed);
    document.Insert(5, "\r\n", Entry::Typed);
    document.Insert(7, "W", Entry::Typed);
    document.Insert(8, "e", Entry::Typed);
    document.EndTyping(); // the caret went elsewhere and came back
    document.Insert(9, "lt", Entry::Typed);
    document.Insert(0, ">", Entry::Typed); // not where the typing went on
    ASSERT_EQ(document.Text(), ">Hallo\r\nWelt"s);

    const std::vector<std::pair<std::string, std::size_t>> undone = {
        {"Hallo\r\nWelt", 0}, {"Hallo\r\nWe", 9}, {"Hallo\r\n", 7}, {"Hallo", 5}, {"", 0}};
    for (const auto& [text, caret] : undone) {
        EXPECT_EQ(document.Undo(), caret);
        EXPECT_EQ(document.Text(), text);
    }
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(document.Redo(), 5u);
    EXPECT_EQ(document.Text(), "Hallo"s);

    // Backspace after Backspace and Delete after Delete merge; a break removed stands alone.
    document.SetText("abc\r\ndef");
    document.ClearHistory();
    document.Remove(7, 1, Entry::Typed);
    document.Remove(6, 1, Entry::Typed);
    document.Remove(3, 2, Entry::Typed);
    document.Remove(2, 1, Entry::Typed);
    document.Remove(0, 1, Entry::Typed);
    document.Remove(0, 1, Entry::Typed);
    ASSERT_EQ(document.Text(), "d"s);
    EXPECT_EQ(document.Undo(), 2u);
    EXPECT_EQ(document.Text(), "abd"s);
    document.Undo();
    EXPECT_EQ(document.Text(), "abcd"s);
    document.Undo();
    EXPECT_EQ(document.Text(), "abc\r\nd"s);
    document.Undo();
    EXPECT_EQ(document.Text(), "abc\r\ndef"s);
    EXPECT_FALSE(document.CanUndo());

    // A new edit after an undo drops what could have been redone.
    document.Undo();
    document.Redo();
    document.Undo();
    document.Insert(0, "x");
    EXPECT_FALSE(document.CanRedo());
}

TEST(ByteDocument, StepsGroupEditsAndEmptyStepsLeaveNoTrace) {
    ByteDocument document;
    document.SetText("eins\r\nzwei");
    document.ClearHistory();
    document.BeginStep();
    document.BeginStep();
    document.Insert(0, "0\r\n");
    document.EndStep();
    document.Remove(document.Size() - 4, 4);
    document.EndStep();
    EXPECT_EQ(document.Text(), "0\r\neins\r\n"s);
    document.Undo();
    EXPECT_EQ(document.Text(), "eins\r\nzwei"s);
    EXPECT_FALSE(document.CanUndo());

    document.BeginStep();
    document.Overwrite(0, "eins");
    document.EndStep();
    document.SetText("eins\r\nzwei"); // the same text again is still a replacement
    document.Undo();
    document.ClearHistory();
    document.Remove(0, 0);
    document.Insert(3, "");
    ByteDocument empty;
    empty.SetText("");
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(empty.CanUndo());
}

// A conversion rewrites bytes in place across many lines; one undo brings every one back, one
// redo repeats it, and the lines stay where they were.
TEST(ByteDocument, OverwriteKeepsOnlyWhatChanged) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "Gr\x81\xE1 " + std::to_string(i) + "\r\n";
    std::string converted = text;
    for (char& c : converted)
        c = c == '\x81' ? '\xFC' : c == '\xE1' ? '\xDF' : c;

    ByteDocument document;
    document.SetText(text);
    document.ClearHistory();
    std::vector<ByteDocument::Change> changes;
    RecordingObserver recorder;
    recorder.changed = [&](const ByteDocument::Change& change) { changes.push_back(change); };
    const auto subscription = document.Subscribe(recorder);
    document.BeginStep();
    for (std::size_t line = 0; line + 1 < document.LineCount(); ++line) {
        const std::size_t start = document.LineStart(line);
        const std::size_t length = document.LineEnd(line) - start;
        document.Overwrite(start, converted.substr(start, length));
    }
    document.EndStep();
    ExpectIndexMatches(document, converted);
    ASSERT_EQ(changes.size(), 1000u);
    EXPECT_EQ(changes[1].position, text.find('\x81', 10));
    EXPECT_EQ(changes[1].removed, 2u);
    EXPECT_EQ(changes[1].inserted, 2u);

    document.Undo();
    EXPECT_EQ(document.Text(), text);
    EXPECT_FALSE(document.CanUndo());
    document.Redo();
    EXPECT_EQ(document.Text(), converted);

    // The same byte changed twice in one step comes back as it first was.
    document.BeginStep();
    document.Overwrite(0, "a");
    document.Overwrite(0, "b");
    document.EndStep();
    document.Undo();
    EXPECT_EQ(document.Text(), converted);
}

// A text given away with its line starts is taken over: the same bytes and index as a text
// copied in, one undo step, and edits afterwards keep the index right.
TEST(ByteDocument, TextTakenOverWithItsLineStarts) {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "Zeile " + std::to_string(i) + "\r\n";
    GapBuffer<std::size_t> starts;
    for (const std::size_t start : StartsOf(text))
        starts.PushBack(start);
    starts.PushBack(text.size());
    ByteDocument document;
    document.Insert(0, "vorher");
    document.SetText(GapBuffer<char>(std::span<const char>(text.data(), text.size()), 0),
                     std::move(starts));
    ExpectIndexMatches(document, text);
    const std::string loaded = text;
    document.Insert(text.size() / 2, "a\r\nb");
    text.insert(text.size() / 2, "a\r\nb");
    document.Remove(3, 20);
    text.erase(3, 20);
    document.Insert(text.size(), "\r\nEnde");
    text += "\r\nEnde";
    ExpectIndexMatches(document, text);
    for (int step = 0; step < 3; ++step)
        document.Undo();
    ExpectIndexMatches(document, loaded);
    document.Undo();
    EXPECT_EQ(document.Text(), "vorher");
}

// The whole text written over with its copy through a byte map, where the bytes lie on either
// side of the gap: the same bytes as mapping a copy, one step that undo takes back byte for byte
// and that keeps only the changed bytes, one change for the range they span.
TEST(ByteDocument, OverwriteOfTheWholeTextWhereverTheGapIs) {
    // Every byte value, breaks of every kind among them; some bytes map to others.
    const auto map = [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value % 37 == 5 ? static_cast<char>(value ^ 0x40) : byte;
    };
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t gap; // where an edit left the gap
    };
    for (const Case& test :
         {Case{"short", 100, 100}, Case{"blocks, gap at the end", 200'000, 200'000},
          Case{"blocks, gap inside one", 200'000, 70'001}, Case{"gap at the start", 70'000, 0}}) {
        std::mt19937 random(static_cast<unsigned>(test.size + test.gap));
        std::string text(test.size, '\0');
        for (char& byte : text)
            byte = static_cast<char>(random() % 3 == 0 ? "\r\n"[random() % 2] : random() % 256);
        ByteDocument document;
        document.SetText(text);
        document.Insert(test.gap, "g");
        document.Remove(test.gap, 1);
        document.ClearHistory();
        std::vector<ByteDocument::Change> changes;
        RecordingObserver recorder;
        recorder.changed = [&](const ByteDocument::Change& change) { changes.push_back(change); };
        const auto subscription = document.Subscribe(recorder);

        std::string expected = text;
        std::size_t changed = 0;
        std::size_t first = text.size();
        std::size_t end = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (map(expected[i]) == expected[i]) continue;
            expected[i] = map(expected[i]);
            ++changed;
            first = std::min(first, i);
            end = i + 1;
        }
        document.Overwrite(0, expected);
        ASSERT_EQ(document.Text(), expected) << test.what;
        ExpectIndexMatches(document, expected);
        ASSERT_EQ(changes.size(), 1u) << test.what;
        EXPECT_EQ(changes[0].position, first);
        EXPECT_EQ(changes[0].removed, end - first);
        EXPECT_EQ(changes[0].inserted, end - first);
        // Position, old and new value of each changed byte, the position a short distance.
        EXPECT_GE(document.HistoryBytes(), 3 * changed) << test.what;
        EXPECT_LE(document.HistoryBytes(), 4 * changed) << test.what;

        document.Undo();
        ASSERT_EQ(document.Text(), text) << test.what;
        ExpectIndexMatches(document, text);
        EXPECT_FALSE(document.CanUndo()) << test.what;
        document.Redo();
        ASSERT_EQ(document.Text(), expected) << test.what;
        EXPECT_EQ(changes.size(), 3u) << test.what;

        // Bytes that map to themselves: nothing to show, nothing to undo.
        document.ClearHistory();
        document.Overwrite(0, expected);
        EXPECT_EQ(changes.size(), 3u) << test.what;
        EXPECT_FALSE(document.CanUndo()) << test.what;
    }
}

// Whoever shows the text learns each removal while its bytes are still there, undo and redo
// included, and each one exactly once.
TEST(ByteDocument, RemovalsAreToldBeforeTheBytesGo) {
    ByteDocument document;
    document.SetText("eins zwei\r\ndrei");
    std::vector<std::string> told;
    RecordingObserver recorder;
    const auto subscription = document.Subscribe(recorder);
    recorder.aboutToRemove = [&](std::size_t position, std::size_t count) {
        told.push_back(document.Bytes(position, count));
    };
    const struct {
        const char* what;
        void (*edit)(ByteDocument&);
        std::vector<std::string> removed;
    } cases[] = {
        {"remove", [](ByteDocument& d) { d.Remove(4, 5); }, {" zwei"}},
        {"replace", [](ByteDocument& d) { d.Replace(0, 4, "vier"); }, {"eins"}},
        {"undo of an insertion",
         [](ByteDocument& d) {
             d.Insert(11, "neu\r\n");
             d.Undo();
         },
         {"neu\r\n"}},
        {"redo of a replacement",
         [](ByteDocument& d) {
             d.Replace(5, 6, "x");
             d.Undo();
             d.Redo();
         },
         {"zwei\r\n", "x", "zwei\r\n"}},
        {"the whole text", [](ByteDocument& d) { d.SetText("neu"); }, {"eins zwei\r\ndrei"}},
    };
    for (const auto& test : cases) {
        document.SetText("eins zwei\r\ndrei");
        told.clear();
        test.edit(document);
        EXPECT_EQ(told, test.removed) << test.what;
    }
}
