#include "LineBreaks.h"

#include <cstring>

std::string NormalizeLineBreaks(std::string_view text) {
    // Each lone CR or LF grows by one byte; count them first so the result is allocated once.
    std::size_t lone = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            else
                ++lone;
        } else if (text[i] == '\n') {
            ++lone;
        }
    }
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
