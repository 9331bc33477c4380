#include "LineBreaks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// One bit for each of 64 bytes that equals wanted.
std::uint64_t Mask64(const char* bytes, char wanted) {
#ifdef __SSE2__
    const __m128i pattern = _mm_set1_epi8(wanted);
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const auto bits =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pattern)) & 0xFFFF);
        mask |= std::uint64_t{bits} << (16 * part);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= std::uint64_t{bytes[i] == wanted} << i;
    return mask;
#endif
}

// Adds the start of every line after the first to starts, as long as every break is CR LF; false
// at the first CR or LF that is not half of a pair. 64 bytes at a time: in a text of CR LF pairs
// only, the bytes after a CR are exactly the LFs.
bool IndexCrLfLines(std::string_view text, GapBuffer<std::size_t>& starts) {
    const char* const begin = text.data();
    const std::size_t size = text.size();
    std::uint64_t carry = 0; // whether the byte before the block is a CR
    std::size_t at = 0;
    // Written straight into the index's room, which always holds a block's worth.
    std::span<std::size_t> room = starts.Room();
    std::size_t used = 0;
    for (; at + 64 <= size; at += 64) {
        const std::uint64_t lf = Mask64(begin + at, '\n');
        const std::uint64_t cr = Mask64(begin + at, '\r');
        if (((cr << 1) | carry) != lf) {
            starts.Fill(used);
            return false;
        }
        carry = cr >> 63;
        if (room.size() - used < 64) {
            starts.Fill(used);
            starts.Reserve(std::max<std::size_t>(64, starts.size()));
            room = starts.Room();
            used = 0;
        }
        std::size_t* out = room.data() + used;
        for (std::uint64_t bits = lf; bits != 0; bits &= bits - 1)
            *out++ = at + static_cast<std::size_t>(std::countr_zero(bits)) + 1;
        used = static_cast<std::size_t>(out - room.data());
    }
    starts.Fill(used);
    for (; at < size; ++at) {
        const bool afterCr = carry != 0;
        carry = begin[at] == '\r';
        if ((begin[at] == '\n') != afterCr) return false;
        if (afterCr) starts.PushBack(at + 1);
    }
    return carry == 0;
}

// The starts of a text's lines, found in one pass; false when a break is not CR LF.
bool IndexLines(std::string_view text, GapBuffer<std::size_t>& starts) {
    // A guess from short lines; the index grows past it when lines are shorter still.
    starts = GapBuffer<std::size_t>::WithRoom(text.size() / 32 + 2);
    starts.PushBack(0);
    if (!IndexCrLfLines(text, starts)) return false;
    starts.PushBack(text.size());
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

NormalizedText NormalizeLineBreaks(GapBuffer<char>&& text) {
    NormalizedText result;
    const std::span<const char> whole = text.Whole();
    const std::string_view read(whole.data(), whole.size());
    if (IndexLines(read, result.lineStarts)) {
        result.bytes = std::move(text);
        return result;
    }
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
