#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// A rewrite between two disjoint sets of bytes paired one to one, such as one code page's
// letters and another's, as the document is given it. Marks are bits in 64-bit words (bit i of
// a stream is bit i % 64 of word i / 64); a stream of n bits has n / 64 + 2 words, the word past
// the last read and written without meaning.
struct PairRewriting {
    // The two sets, paired by position.
    std::string_view from;
    std::string_view to;
    // Rewrites each byte of from in bytes[0, size) into its partner. Of each byte of to there
    // afterwards, in order, one bit goes to marks from bit on: set where it was rewritten. Returns
    // how many were; *marked tells how many bits it wrote.
    std::size_t (*mark)(char* bytes, std::uint32_t size, std::uint64_t* marks, std::size_t bit,
                        std::size_t* marked);
    // Rewrites each byte of from whose mark is set into its partner (each of them without
    // marks), and back: each byte of to whose mark is set. Both return the bits they read.
    std::size_t (*forward)(char* bytes, std::uint32_t size, const std::uint64_t* marks,
                           std::size_t bit);
    std::size_t (*backward)(char* bytes, std::uint32_t size, const std::uint64_t* marks,
                            std::size_t bit);
};

// What undoing such a rewrite needs: since the sets are disjoint, each changed byte's old value
// follows from its new one, so only which bytes changed is kept. The text is seen in segments of
// SegmentBytes; in a segment that held no byte of `to` before, every one it holds after was
// rewritten, and it costs nothing. Any other segment keeps one mark per byte of `to` it holds
// after (a set one where it was rewritten): at most an eighth of a byte per byte of the text.
// Undo rewrites the marked bytes back, and redo rewrites every byte of `from` again, which is
// exact as the history replays its steps in order: the text is as this rewrite found or left it.
class PairRecord {
public:
    static constexpr std::size_t SegmentBytes = std::size_t{64} << 10;

    PairRecord() = default;
    explicit PairRecord(const PairRewriting& rewriting) : rewriting_(rewriting) {}

    const PairRewriting& Rewriting() const { return rewriting_; }
    // The marks of a segment with bytes of `to` that were there before, bits of them; whole or,
    // out of memory, not at all. Segments are added in rising order.
    void AddMixed(std::size_t segment, const std::uint64_t* marks, std::size_t bits);
    // The marks of a segment, or nullptr where every byte of `to` in it was rewritten.
    const std::uint64_t* MarksOf(std::size_t segment) const;
    // The first and the last byte rewritten.
    void SetSpan(std::size_t first, std::size_t last) {
        first_ = first;
        last_ = last;
    }
    std::size_t First() const { return first_; }
    std::size_t Last() const { return last_; }
    std::size_t Bytes() const;

private:
    struct Mixed {
        std::size_t segment;
        std::size_t words;
        std::unique_ptr<std::uint64_t[]> marks;
    };

    PairRewriting rewriting_{};
    // Each with memory of its own, allocated at its size: touched once, never copied to grow.
    std::vector<Mixed> mixed_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

// Whether each byte value is one of set.
std::array<bool, 256> ByteSet(std::string_view set);
