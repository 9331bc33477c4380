// Line-break normalisation against a reference that follows the rule literally, plus the
// properties a normalised text must have. Both ways in are held against it: the copy of a text
// and the take-over of a text just read, which checks and indexes its lines in one pass or piece
// by piece as a file arrives.
#include "LineBreaks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// CR LF stays one break; a CR not followed by LF and an LF not preceded by CR are breaks of their
// own; every break is written CR LF.
std::string Reference(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            result += "\r\n";
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            result += "\r\n";
        } else {
            result += text[i];
        }
    }
    return result;
}

// Each line's first byte, then the text's length, found byte by byte.
std::vector<std::size_t> ReferenceStarts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    starts.push_back(text.size());
    return starts;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string expected = Reference(text);
    const std::string normalized = NormalizeLineBreaks(text);
    Check(normalized == expected);
    Check(NormalizeLineBreaks(normalized) == normalized);
    // Every CR is followed by LF and every LF preceded by CR.
    for (std::size_t i = 0; i < normalized.size(); ++i) {
        if (normalized[i] == '\r') Check(i + 1 < normalized.size() && normalized[i + 1] == '\n');
        if (normalized[i] == '\n') Check(i > 0 && normalized[i - 1] == '\r');
    }

    // The take-over, from a buffer whose room after the text varies with the input, so that
    // the 64-byte blocks meet the text's end at every offset.
    const std::size_t room = size == 0 ? 0 : data[0] % 80;
    NormalizedText taken =
        NormalizeLineBreaks(GapBuffer<char>(std::span<const char>(text.data(), text.size()), room));
    Check(taken.View() == expected);
    const std::span<const std::size_t> starts = taken.lineStarts.Whole();
    Check(std::vector<std::size_t>(starts.begin(), starts.end()) == ReferenceStarts(expected));

    // The same text in pieces whose lengths follow from its bytes, so that the pieces' edges
    // meet its breaks and its 64-byte blocks anywhere.
    CrLfLineStarts found(size);
    for (std::size_t at = 0, step = 0; at < size; ++step) {
        const std::size_t length = std::min<std::size_t>(
            size - at, 1 + std::size_t(data[step % size]) * (step % 3 == 0 ? 1 : 3));
        found.Add(text.substr(at, length));
        at += length;
    }
    NormalizedText pieced = NormalizeLineBreaks(
        GapBuffer<char>(std::span<const char>(text.data(), text.size()), room), std::move(found));
    Check(pieced.View() == expected);
    const std::span<const std::size_t> piecedStarts = pieced.lineStarts.Whole();
    Check(std::vector<std::size_t>(piecedStarts.begin(), piecedStarts.end()) ==
          ReferenceStarts(expected));
    return 0;
}
