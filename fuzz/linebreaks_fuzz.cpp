// Line-break normalisation against a reference that follows the rule literally, plus the
// properties a normalised text must have.
#include "LineBreaks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string normalized = NormalizeLineBreaks(text);
    Check(normalized == Reference(text));
    Check(NormalizeLineBreaks(normalized) == normalized);
    // Every CR is followed by LF and every LF preceded by CR.
    for (std::size_t i = 0; i < normalized.size(); ++i) {
        if (normalized[i] == '\r') Check(i + 1 < normalized.size() && normalized[i + 1] == '\n');
        if (normalized[i] == '\n') Check(i > 0 && normalized[i - 1] == '\r');
    }
    return 0;
}
