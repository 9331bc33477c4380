// The document against a plain string and a list of its past states: a text taken over as a file
// is, edited at random places far apart (typed runs, commands, text written over in place,
// pastes larger than a block), then undone and redone to any point, with the line starts
// recounted each time.
#include "BlockText.h"
#include "ByteDocument.h"
#include "LineBreaks.h"
#include "UmlautPairs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

std::string Lines(std::mt19937& random, std::size_t count) {
    std::string bytes;
    while (bytes.size() < count)
        bytes +=
            random() % 16 == 0 ? "\r\n" : std::string(1, static_cast<char>('a' + random() % 26));
    bytes.resize(count);
    return bytes;
}

void ExpectDocument(const ByteDocument& document, const std::string& expected, int step) {
    ASSERT_EQ(document.Size(), expected.size()) << "step " << step;
    ASSERT_EQ(document.Text(), expected) << "step " << step;
    std::size_t line = 0;
    ASSERT_EQ(document.LineStart(0), 0u);
    for (std::size_t at = 0; at < expected.size(); ++at) {
        if (expected[at] != '\n') continue;
        ++line;
        ASSERT_EQ(document.LineStart(line), at + 1) << "step " << step << " line " << line;
        ASSERT_EQ(document.LineOf(at), line - 1);
        ASSERT_EQ(document.LineOf(at + 1), line);
    }
    ASSERT_EQ(document.LineCount(), line + 1) << "step " << step;
}

} // namespace

TEST(DocumentRandomEditsTest, UndoAndRedoReturnToEveryStateAfterEditsFarApart) {
    std::mt19937 random(11);
    const std::string loaded = Lines(random, 5 * BlockText::SliceBytes + 77);
    ByteDocument document;
    NormalizedText text = NormalizeLineBreaks(
        GapBuffer<char>(std::span<const char>(loaded.data(), loaded.size()), 0));
    const char* const read = text.bytes.Whole().data();
    document.SetText(std::move(text.bytes), std::move(text.lineStarts));
    // Taken over where it was read, not copied.
    ASSERT_EQ(document.Pieces().size(), 1u);
    EXPECT_EQ(document.Pieces()[0].data(), read);
    // states[i] is the text after i steps; the document stands at step current.
    std::vector<std::string> states{"", loaded};
    std::size_t current = 1;
    std::string reference = loaded;
    const auto place = [&] {
        const std::size_t far = random() % 2000;
        switch (random() % 3) {
        case 0:
            return std::min(far, reference.size());
        case 1:
            return reference.size() - std::min(far, reference.size());
        default:
            return static_cast<std::size_t>(random() % (reference.size() + 1));
        }
    };
    const auto stepDone = [&] {
        states.resize(current + 1);
        states.push_back(reference);
        ++current;
    };
    for (int step = 0; step < 400; ++step) {
        // Now and then back or forward through the history, a few steps at once.
        if (step % 7 == 3) {
            for (std::size_t back = random() % 4; back > 0 && current > 0; --back) {
                document.Undo();
                --current;
            }
            reference = states[current];
            ExpectDocument(document, reference, step);
            continue;
        }
        if (step % 7 == 5) {
            for (std::size_t forward = random() % 4; forward > 0 && current + 1 < states.size();
                 --forward) {
                document.Redo();
                ++current;
            }
            reference = states[current];
            ExpectDocument(document, reference, step);
            continue;
        }
        if (step % 50 == 49) {
            // The whole text written over in place, however it lies in blocks.
            std::string swapped = reference;
            for (char& byte : swapped)
                byte = byte >= 'a' && byte <= 'z'   ? static_cast<char>(byte - 32)
                       : byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32)
                                                    : byte;
            document.Overwrite(0, swapped);
            if (swapped != reference) {
                reference = swapped;
                stepDone();
            }
            ExpectDocument(document, reference, step);
            continue;
        }
        if (step % 25 == 12) {
            // The seven letters strewn over the text at a share of its bytes, both sets of them,
            // in one step; then converted one way or the other, however the text lies in blocks.
            constexpr double Shares[] = {0.008, 0.03, 0.09, 0.25, 1.0};
            const double share = Shares[random() % 5];
            std::string strewn = reference;
            for (char& byte : strewn)
                if (byte != '\r' && byte != '\n' && (random() % 10000) < share * 10000)
                    byte = random() % 4 == 0 ? WinLetters[random() % 7] : DosLetters[random() % 7];
            if (strewn != reference) {
                document.Overwrite(0, strewn);
                reference = strewn;
                stepDone();
            }
            const bool toWindows = random() % 2 == 0;
            document.Translate(toWindows ? DosToWinPairs : WinToDosPairs);
            const std::string converted =
                toWindows ? DosToWindows(reference) : WindowsToDos(reference);
            if (converted != reference) {
                reference = converted;
                stepDone();
            }
            ExpectDocument(document, reference, step);
            continue;
        }
        std::size_t at = place();
        switch (random() % 5) {
        case 0: { // a typed run on one line, one step
            document.EndTyping();
            for (std::size_t i = 1 + random() % 5; i > 0; --i, ++at) {
                const char byte = static_cast<char>('A' + random() % 26);
                document.Insert(at, std::string(1, byte), ByteDocument::Entry::Typed);
                reference.insert(at, 1, byte);
            }
            break;
        }
        case 1: { // Enter or a paste, the paste now and then larger than a block
            const std::string bytes = random() % 4 == 0
                                          ? Lines(random, BlockText::SliceBytes + random() % 9000)
                                          : Lines(random, random() % 60) + "\r\n";
            document.Insert(at, bytes);
            reference.insert(at, bytes);
            break;
        }
        case 2: { // Backspace over a break, or a removed selection that may span blocks
            const std::size_t count = std::min<std::size_t>(
                random() % 3 == 0 ? random() % (2 * BlockText::SliceBytes) : random() % 4,
                reference.size() - at);
            if (count == 0) continue;
            document.Remove(at, count);
            reference.erase(at, count);
            break;
        }
        case 3: { // written over in place as a conversion writes, within one step
            document.BeginStep();
            for (int line = 0; line < 3 && at < reference.size(); ++line) {
                std::string bytes = reference.substr(at, random() % 200);
                for (char& byte : bytes)
                    if (byte >= 'a' && byte <= 'z' && random() % 3 == 0) byte = '\x84';
                document.Overwrite(at, bytes);
                reference.replace(at, bytes.size(), bytes);
                at = std::min(reference.size(), at + bytes.size() + random() % 70000);
            }
            document.EndStep();
            if (reference == states[current]) continue; // nothing changed, no step
            break;
        }
        default: { // a paste over a selection
            const std::size_t count = std::min<std::size_t>(random() % 300, reference.size() - at);
            const std::string bytes = Lines(random, random() % 300);
            if (count == 0 && bytes.empty()) continue;
            document.Replace(at, count, bytes);
            reference.replace(at, count, bytes);
        }
        }
        stepDone();
        if (step % 5 == 0) ExpectDocument(document, reference, step);
    }
    while (current > 0) {
        document.Undo();
        reference = states[--current];
    }
    ExpectDocument(document, "", -1);
    while (document.CanRedo()) {
        document.Redo();
        ++current;
    }
    ExpectDocument(document, states.back(), -2);
}
