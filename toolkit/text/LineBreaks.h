#pragma once

#include "CrLfLineStarts.h"
#include "GapBuffer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// How many CRs and LFs of a byte text are not one half of a CR LF pair.
std::size_t CountLoneBreaks(std::string_view text);

// Makes every line break of a byte text a CR LF pair: CR LF stays, a lone CR and a lone LF each
// become CR LF (so LF CR is two breaks). Every other byte is kept.
std::string NormalizeLineBreaks(std::string_view text);

// The same for a text that is given away (a file just read): when all its breaks are CR LF
// already, it is returned as it is, without a copy.
template <typename Text>
requires std::same_as<Text, std::string> std::string NormalizeLineBreaks(Text&& text) {
    if (CountLoneBreaks(text) == 0) return std::move(text);
    return NormalizeLineBreaks(std::string_view(text));
}

// A whole text with every line break CR LF, and the start of every line in it: each line's first
// byte, then the text's length (so a text ending in a break has an empty last line).
struct NormalizedText {
    GapBuffer<char> bytes;
    GapBuffer<std::size_t> lineStarts;

    std::string_view View() {
        const std::span<const char> whole = bytes.Whole();
        return {whole.data(), whole.size()};
    }
};

// Makes a text just read ready for a document. A text whose breaks are all CR LF already (as
// every file this program saves) is taken over as it is and indexed in the same single pass
// that checks it; any other is normalised into new memory and indexed there.
NormalizedText NormalizeLineBreaks(GapBuffer<char>&& text);
// The same for a text whose lines were searched while it was read (found saw all of it): where
// every break is CR LF, the text and the starts found are taken over as they are.
NormalizedText NormalizeLineBreaks(GapBuffer<char>&& text, CrLfLineStarts&& found);
