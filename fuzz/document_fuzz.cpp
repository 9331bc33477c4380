// The document's blocks, line starts and history against a plain string and its past states:
// a text taken over as a file is, then random insertions, removals, bytes written over and the
// seven letters converted either way, at
// places chosen by the input (its ends, the borders of blocks, anywhere), with sizes from a byte
// to more than a block; random undo and redo to any past state. After each step the size and
// the bytes around the edit must match, and every line start and every byte after the last step.
#include "BlockText.h"
#include "ByteDocument.h"
#include "FuzzInput.h"
#include "LineBreaks.h"
#include "PairRecord.h"
#include "UmlautConv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The seven letters as a DOS and as a Windows program write them, written out here so that the
// reference below does not share the conversion's table.
constexpr std::string_view Dos{"\x84\x94\x81\xE1\x8E\x99\x9A", 7};
constexpr std::string_view Windows{"\xE4\xF6\xFC\xDF\xC4\xD6\xDC", 7};

constexpr PairRewriting DosToWinPairs{DosUmlauts, WinUmlauts, DosUmlautsToWinMarking,
                                      DosUmlautsToWinMarked, WinUmlautsToDosMarked};
constexpr PairRewriting WinToDosPairs{WinUmlauts, DosUmlauts, WinUmlautsToDosMarking,
                                      WinUmlautsToDosMarked, DosUmlautsToWinMarked};

std::string Converted(std::string text, std::string_view from, std::string_view to) {
    for (char& byte : text)
        if (const std::size_t at = from.find(byte); at != std::string_view::npos) byte = to[at];
    return text;
}

// Bytes with a line break now and then and letters of both sets (their share given by the
// seed), from a seed the input gives.
std::string Bytes(std::uint32_t seed, std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    const std::uint32_t letters = seed % 4 == 0 ? 236 : seed % 32;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t roll = state >> 24;
        byte = roll < 10                 ? '\n'
               : roll < 20               ? '\r'
               : roll < 20 + letters     ? Dos[roll % 7]
               : roll < 20 + letters + 3 ? Windows[roll % 7]
                                         : static_cast<char>('a' + roll % 26);
    }
    return bytes;
}

void CheckLines(const ByteDocument& document, const std::string& text) {
    std::size_t line = 0;
    Check(document.LineStart(0) == 0);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n') continue;
        ++line;
        Check(document.LineStart(line) == at + 1);
        Check(document.LineOf(at) == line - 1 && document.LineOf(at + 1) == line);
    }
    Check(document.LineCount() == line + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Slice = BlockText::SliceBytes;
    Input input(data, size);
    // A text of up to a few blocks, taken over without a copy.
    const std::string loaded = Bytes(input.Byte(), input.Byte() % 5 * Slice + input.Word() % 300);
    ByteDocument document;
    NormalizedText text = NormalizeLineBreaks(
        GapBuffer<char>(std::span<const char>(loaded.data(), loaded.size()), 0));
    std::string reference = NormalizeLineBreaks(std::string_view(loaded));
    document.SetText(std::move(text.bytes), std::move(text.lineStarts));
    std::vector<std::string> states{"", reference};
    std::size_t current = reference.empty() ? 0 : 1;
    if (reference.empty()) states.pop_back();
    for (int step = 0; step < 64 && !input.Done(); ++step) {
        const std::uint32_t op = input.Byte();
        std::size_t at = 0;
        switch (input.Byte() % 3) {
        case 0: // near a border of the slices the text was cut into
            at = std::min(reference.size(), input.Byte() % 6 * Slice + input.Byte() % 5);
            at -= std::min<std::size_t>(at, 2);
            break;
        case 1:
            at = input.Byte() % 2 == 0 ? 0 : reference.size();
            break;
        default:
            at = input.Word() * (reference.size() + 1) / 65536;
        }
        const std::size_t count =
            op & 0x80 ? Slice + input.Word() * 2 : static_cast<std::size_t>(input.Byte() % 40);
        switch (op % 6) {
        case 0: {
            // Inserted bytes have CR LF breaks only, as every text the pane holds.
            const std::string bytes = NormalizeLineBreaks(std::string_view(Bytes(op, count)));
            if (bytes.empty()) continue;
            document.Insert(at, bytes);
            reference.insert(at, bytes);
            break;
        }
        case 1: {
            const std::size_t removed = std::min(count, reference.size() - at);
            if (removed == 0) continue;
            document.Remove(at, removed);
            reference.erase(at, removed);
            break;
        }
        case 2: { // written over in place, as a conversion writes
            std::string bytes = reference.substr(at, count);
            for (char& byte : bytes)
                if (byte != '\r' && byte != '\n') byte = static_cast<char>(byte ^ 0x20);
            if (bytes == reference.substr(at, count)) continue; // nothing changes, no step
            document.Overwrite(at, bytes);
            reference.replace(at, bytes.size(), bytes);
            break;
        }
        case 5: { // the seven letters converted, one way or the other
            const bool toWindows = (op & 0x40) != 0;
            std::string converted =
                toWindows ? Converted(reference, Dos, Windows) : Converted(reference, Windows, Dos);
            document.Translate(toWindows ? DosToWinPairs : WinToDosPairs);
            Check(document.Size() == reference.size());
            if (converted == reference) {
                Check(document.Text() == reference);
                continue; // nothing changed, no step
            }
            reference = std::move(converted);
            Check(document.Text() == reference);
            break;
        }
        case 3: {
            for (std::size_t back = input.Byte() % 5; back > 0 && current > 0; --back) {
                document.Undo();
                --current;
            }
            reference = states[current];
            Check(document.Text() == reference);
            continue;
        }
        default: {
            for (std::size_t forward = input.Byte() % 5; forward > 0 && current + 1 < states.size();
                 --forward) {
                document.Redo();
                ++current;
            }
            reference = states[current];
            Check(document.Text() == reference);
            continue;
        }
        }
        states.resize(current + 1);
        states.push_back(reference);
        ++current;
        Check(document.Size() == reference.size());
        const std::size_t from = std::min(at, reference.size()) - std::min<std::size_t>(at, 8);
        Check(document.Bytes(from, 64) == reference.substr(from, 64));
    }
    Check(document.Text() == reference);
    CheckLines(document, reference);
    return 0;
}
