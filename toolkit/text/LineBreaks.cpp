#include "LineBreaks.h"

#include "CrLfLineStarts.h"

#include <algorithm>
#include <cstring>

// Every CR and every LF that is not one half of a CR LF pair. The pairs are found by jumping
// from LF to LF, the CRs counted in one vectorised sweep: both run at memory speed.
std::size_t CountLoneBreaks(std::string_view text) {
    std::size_t lineFeeds = 0;
    std::size_t pairs = 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin;;) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (found == nullptr) break;
        const char* lf = static_cast<const char*>(found);
        ++lineFeeds;
        if (lf != begin && lf[-1] == '\r') ++pairs;
        at = lf + 1;
    }
    const auto carriageReturns = static_cast<std::size_t>(std::count(begin, end, '\r'));
    return carriageReturns + lineFeeds - 2 * pairs;
}

namespace {

// Writes text with every break made CR LF to out, which holds room for text.size() + lone bytes.
void NormalizeInto(std::string_view text, char* out) {
    const char* in = text.data();
    const char* const end = in + text.size();
    while (in != end) {
        // Copy the run up to the next break in one go; breaks are rare next to other bytes.
        const char* run = in;
        while (run != end && *run != '\r' && *run != '\n')
            ++run;
        std::memcpy(out, in, static_cast<std::size_t>(run - in));
        out += run - in;
        in = run;
        if (in == end) break;
        if (*in == '\r' && in + 1 != end && in[1] == '\n')
            in += 2;
        else
            ++in;
        *out++ = '\r';
        *out++ = '\n';
    }
}

// The starts of a text's lines, found in one pass; false when a break is not CR LF.
bool IndexLines(std::string_view text, GapBuffer<std::size_t>& starts) {
    CrLfLineStarts finder(text.size());
    if (!finder.Add(text) || !finder.AllCrLf()) return false;
    starts = finder.Take();
    return true;
}

} // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    // Each lone CR or LF grows by one byte; count them first so the result is allocated once.
    const std::size_t lone = CountLoneBreaks(text);
    if (lone == 0) return std::string(text);
    std::string result(text.size() + lone, '\0');
    NormalizeInto(text, result.data());
    return result;
}

namespace {

// A text read with at least one lone break, normalised into new memory and indexed there.
NormalizedText Normalized(GapBuffer<char>&& text) {
    NormalizedText result;
    const std::span<const char> whole = text.Whole();
    const std::string_view read(whole.data(), whole.size());
    const std::size_t size = read.size() + CountLoneBreaks(read);
    GapBuffer<char> normalized = GapBuffer<char>::WithRoom(size);
    NormalizeInto(read, normalized.Room().data());
    normalized.Fill(size);
    text = GapBuffer<char>(); // the text read goes before the index is built
    const std::span<const char> done = normalized.Whole();
    IndexLines(std::string_view(done.data(), done.size()), result.lineStarts);
    result.bytes = std::move(normalized);
    return result;
}

} // namespace

NormalizedText NormalizeLineBreaks(GapBuffer<char>&& text) {
    NormalizedText result;
    const std::span<const char> whole = text.Whole();
    if (IndexLines(std::string_view(whole.data(), whole.size()), result.lineStarts)) {
        result.bytes = std::move(text);
        return result;
    }
    return Normalized(std::move(text));
}

NormalizedText NormalizeLineBreaks(GapBuffer<char>&& text, CrLfLineStarts&& found) {
    if (found.AllCrLf()) {
        GapBuffer<std::size_t> starts = found.Take();
        return NormalizedText{std::move(text), std::move(starts)};
    }
    {
        // What was found goes before the copy is made.
        const CrLfLineStarts dropped = std::move(found);
    }
    return Normalized(std::move(text));
}
