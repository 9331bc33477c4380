#include "LineBreaks.h"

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

std::string NormalizeLineBreaks(std::string_view text) {
    // Each lone CR or LF grows by one byte; count them first so the result is allocated once.
    const std::size_t lone = CountLoneBreaks(text);
    if (lone == 0) return std::string(text);

    std::string result(text.size() + lone, '\0');
    char* out = result.data();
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
    return result;
}
