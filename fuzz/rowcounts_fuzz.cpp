// The row counts of the lines in chunks against a plain list of counts: random resets, counts,
// clears and replaced line ranges, after each of which every count and every sum must be what a
// recount of the list gives.
#include "FuzzInput.h"
#include "RowCounts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    std::vector<std::uint32_t> rows;
    std::vector<std::uint64_t> bytes;
    std::uint64_t nextBytes = 3;
    RowCounts counts([&](std::size_t first, std::size_t end) {
        Check(first <= end && end <= bytes.size());
        std::uint64_t sum = 0;
        for (std::size_t line = first; line < end; ++line)
            sum += bytes[line];
        return sum;
    });
    // Lines of new text get sizes of their own, so that a sum over the wrong lines shows.
    const auto newBytes = [&] { return nextBytes = nextBytes * 7 % 1009 + 2; };
    const auto reset = [&](std::size_t lines) {
        rows.assign(lines, 0);
        bytes.resize(lines);
        for (std::uint64_t& line : bytes)
            line = newBytes();
        counts.Reset(lines);
    };
    reset(1 + input.Word() % 5000);
    for (int operation = 0; operation < 200 && !input.Done(); ++operation) {
        const std::size_t lines = rows.size();
        const std::size_t line = lines == 0 ? 0 : input.Word() * 61u % lines;
        switch (input.Byte() % 6) {
        case 0:
            reset(input.Word() % 5000);
            break;
        case 1:
        case 2: // counting is the common step
            if (lines == 0) break;
            rows[line] = input.Byte() % 4 == 0 ? 0 : input.Word() + 1;
            counts.Set(line, rows[line]);
            break;
        case 3: {
            if (lines == 0) break;
            const std::size_t last = line + input.Word() % 3000;
            std::fill(rows.begin() + static_cast<std::ptrdiff_t>(line),
                      rows.begin() + static_cast<std::ptrdiff_t>(std::min(last + 1, lines)), 0);
            counts.Clear(line, last);
            break;
        }
        default: {
            // An edit: the lines it touched give way to new ones, as many or not. The text
            // always keeps a line, as a document does.
            const std::size_t first = lines == 0 ? 0 : input.Word() % (lines + 1);
            const std::size_t removed = std::min<std::size_t>(input.Word() % 2500, lines - first);
            std::size_t added = input.Byte() % 4 == 0 ? input.Word() % 3000 : input.Byte() % 3;
            if (lines - removed + added == 0) added = 1;
            const auto at = static_cast<std::ptrdiff_t>(first);
            rows.erase(rows.begin() + at, rows.begin() + at + static_cast<std::ptrdiff_t>(removed));
            bytes.erase(bytes.begin() + at,
                        bytes.begin() + at + static_cast<std::ptrdiff_t>(removed));
            rows.insert(rows.begin() + at, added, 0);
            std::vector<std::uint64_t> fresh(added);
            for (std::uint64_t& line : fresh)
                line = newBytes();
            bytes.insert(bytes.begin() + at, fresh.begin(), fresh.end());
            counts.Replace(first, removed, added);
            break;
        }
        }
        // Every count, each chunk's sums and the whole text's, against a recount.
        Check(counts.Lines() == rows.size());
        RowCounts::Sums total;
        std::size_t next = 0;
        for (std::size_t i = 0; i < counts.ChunkCount(); ++i) {
            const RowCounts::Chunk chunk = counts.ChunkAt(i);
            Check(chunk.first == next && chunk.lines > 0);
            RowCounts::Sums recount;
            for (std::size_t at = chunk.first; at < chunk.first + chunk.lines; ++at) {
                Check(at < rows.size() && counts.Rows(at) == rows[at]);
                if (rows[at] == 0) continue;
                ++recount.lines;
                recount.rows += rows[at];
                recount.bytes += bytes[at];
            }
            Check(chunk.known.lines == recount.lines && chunk.known.rows == recount.rows &&
                  chunk.known.bytes == recount.bytes);
            total.lines += recount.lines;
            total.rows += recount.rows;
            total.bytes += recount.bytes;
            next += chunk.lines;
        }
        Check(next == rows.size());
        const RowCounts::Sums known = counts.Known();
        Check(known.lines == total.lines && known.rows == total.rows && known.bytes == total.bytes);
        // Lookups out of order, as a scroll bar jumping about asks them.
        if (!rows.empty()) {
            const std::size_t probe = input.Word() % rows.size();
            Check(counts.Rows(probe) == rows[probe]);
        }
    }
    return 0;
}
