/*
 * Drives RowCounts through sets, clears, replacements and resets, and checks the sums it keeps
 * against plain vectors recounted from scratch. The tests apply the same edit to the vectors and
 * to the counts, then ExpectSame walks the chunks in order and compares line by line, chunk by
 * chunk and in total. A row count of 0 stands for a line not counted, which adds nothing to the
 * sums. Line sizes reach RowCounts through a callback into the model's byte list, so that list
 * must be current when an edit asks for them.
 */
#include "FailingAllocations.h"
#include "RowCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <vector>

namespace {

// The counts kept as a plain list beside the chunks, with every line's bytes: the sums the chunks
// report must always be those a full recount of the list gives.
struct Model {
    std::vector<std::uint32_t> rows;
    std::vector<std::uint64_t> bytes;
    // The range is half-open: first 2 and end 4 add bytes[2] and bytes[3]. The lambda captures
    // `this`, so in a copied Model it would still read the original's list.
    RowCounts counts{[this](std::size_t first, std::size_t end) {
        std::uint64_t sum = 0;
        for (std::size_t line = first; line < end; ++line)
            sum += bytes[line];
        return sum;
    }};

    void Reset(std::size_t lines, std::mt19937& random) {
        rows.assign(lines, 0);
        bytes.resize(lines);
        for (std::uint64_t& size : bytes)
            size = 2 + random() % 200;
        counts.Reset(lines);
    }

    // Compares every count, each chunk's sums and the whole text's with a recount.
    void ExpectSame(const char* after) const {
        ASSERT_EQ(counts.Lines(), rows.size()) << after;
        RowCounts::Sums total;
        std::size_t next = 0;
        for (std::size_t i = 0; i < counts.ChunkCount(); ++i) {
            const RowCounts::Chunk chunk = counts.ChunkAt(i);
            // A chunk must start where the one before ended and hold at least one line, so no line
            // is skipped or counted twice and an emptied text has no chunks.
            ASSERT_EQ(chunk.first, next) << after;
            ASSERT_GT(chunk.lines, 0u) << after;
            RowCounts::Sums recount;
            for (std::size_t line = chunk.first; line < chunk.first + chunk.lines; ++line) {
                ASSERT_EQ(counts.Rows(line), rows[line]) << after << ", line " << line;
                // Skipped before its bytes are added: rows {0, 3} with bytes {10, 20} must give 1
                // line, 3 rows and 20 bytes.
                if (rows[line] == 0) continue;
                ++recount.lines;
                recount.rows += rows[line];
                recount.bytes += bytes[line];
            }
            EXPECT_EQ(chunk.known.lines, recount.lines) << after;
            EXPECT_EQ(chunk.known.rows, recount.rows) << after;
            EXPECT_EQ(chunk.known.bytes, recount.bytes) << after;
            total.lines += recount.lines;
            total.rows += recount.rows;
            total.bytes += recount.bytes;
            next += chunk.lines;
        }
        ASSERT_EQ(next, rows.size()) << after;
        EXPECT_EQ(counts.Known().rows, total.rows) << after;
        EXPECT_EQ(counts.Known().bytes, total.bytes) << after;
        EXPECT_EQ(counts.Known().lines, total.lines) << after;
    }
};

TEST(RowCounts, SumsMatchAFullRecountAfterRandomEdits) {
    std::mt19937 random(7);
    Model model;
    model.Reset(5000, random);
    for (int step = 0; step < 3000; ++step) {
        const std::size_t lines = model.rows.size();
        // Avoids a modulo by zero once all lines are removed; only the replacement case can still
        // act then.
        const std::size_t line = lines == 0 ? 0 : random() % lines;
        switch (random() % 6) {
        case 0:
        case 1: // counted, recounted or uncounted, as wrapping and edits do
            if (lines == 0) break;
            model.rows[line] = random() % 4 == 0 ? 0 : 1 + random() % 9;
            model.counts.Set(line, model.rows[line]);
            break;
        case 2: { // a range no longer counted
            if (lines == 0) break;
            const std::size_t last =
                std::min(lines - 1, line + (random() % 4 == 0 ? random() % 3000 : random() % 5));
            std::fill(model.rows.begin() + static_cast<std::ptrdiff_t>(line),
                      model.rows.begin() + static_cast<std::ptrdiff_t>(last) + 1, 0);
            model.counts.Clear(line, last);
            break;
        }
        default: { // lines replaced by others: Enter, joined lines, pastes, removed ranges
            // May equal `lines`, which appends at the end and leaves nothing to remove.
            const std::size_t first = lines == 0 ? 0 : random() % (lines + 1);
            const std::size_t removed = std::min<std::size_t>(
                lines - first, random() % 3 == 0 ? random() % 2500 : random() % 3);
            const std::size_t added = random() % 5 == 0 ? random() % 3000 : random() % 3;
            const auto at = static_cast<std::ptrdiff_t>(first);
            model.rows.erase(model.rows.begin() + at,
                             model.rows.begin() + at + static_cast<std::ptrdiff_t>(removed));
            model.bytes.erase(model.bytes.begin() + at,
                              model.bytes.begin() + at + static_cast<std::ptrdiff_t>(removed));
            // New lines start uncounted. Both vectors change before Replace runs, so a callback
            // from there sees the new sizes, no longer the removed ones.
            model.rows.insert(model.rows.begin() + at, added, 0);
            model.bytes.insert(model.bytes.begin() + at, added, 2 + random() % 100);
            model.counts.Replace(first, removed, added);
            break;
        }
        }
        model.ExpectSame("random edits");
        // A failed ASSERT leaves only ExpectSame, so the loop has to stop itself or repeat the
        // mismatch at later steps.
        if (::testing::Test::HasFailure()) return;
    }
    model.ExpectSame("the last edit");
}

TEST(RowCounts, EmptiedAndRefilled) {
    std::mt19937 random(1);
    Model model;
    model.Reset(3000, random);
    model.rows.assign(3000, 2);
    for (std::size_t line = 0; line < 3000; ++line)
        model.counts.Set(line, 2);
    model.ExpectSame("all counted");
    // From 3000 lines with 6000 rows, these two changes leave 2999 counted lines and 6000 - 2 - 2
    // + 7 = 6003 rows.
    model.counts.Set(5, 0);
    model.rows[5] = 0;
    model.counts.Set(6, 7);
    model.rows[6] = 7;
    model.ExpectSame("one uncounted, one recounted");
    model.counts.Replace(0, 3000, 0);
    model.rows.clear();
    model.bytes.clear();
    model.ExpectSame("all removed");
    model.counts.Replace(0, 0, 1);
    model.rows.assign(1, 0);
    model.bytes.assign(1, 5);
    model.counts.Set(0, 3);
    model.rows[0] = 3;
    model.ExpectSame("one line again");
}

// Out of memory, a fresh start keeps the counts as they were, whichever of its allocations (the
// zeroed counts, the chunks) fails.
TEST(RowCounts, AFailedResetKeepsTheCounts) {
    std::mt19937 random(2);
    Model model;
    model.Reset(3000, random);
    for (std::size_t line = 0; line < 3000; line += 3) {
        model.counts.Set(line, 4);
        model.rows[line] = 4;
    }
    for (long allowed = 0; allowed < 2; ++allowed) {
        FailingAllocations::Left = allowed;
        // Called on the counts directly, not through Model::Reset, so the vectors keep the 3000
        // old lines to compare with.
        EXPECT_THROW(model.counts.Reset(500000), std::bad_alloc) << allowed;
        FailingAllocations::Left = -1;
        model.ExpectSame("a failed reset");
    }
    model.Reset(500000, random);
    model.ExpectSame("a reset");
}

} // namespace
