/*
 * Builds the benchmark's sample texts and judges conversions of them against one byte table. The
 * texts in memory grow by whole words, lines or letter runs and are then cut to the size asked
 * for, while the text for a file comes from LetterText in pieces of at most Piece bytes, so its
 * size does not show in memory use. Fixed seeds keep runs comparable. IsLetterConversion reads the
 * original and the converted file in step, maps the first through Letters and compares.
 */
#include "conversion_bench_texts.h"

#include "SevenLetters.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

namespace {

// UTF-8 words as written here, turned into DOS bytes below.
constexpr const char* GermanWords[] = {
    "der",       "die",        "und",       "in",          "den",      "von",      "zu",
    "das",       "mit",        "sich",      "des",         "auf",      "ist",      "im",
    "dem",       "nicht",      "ein",       "eine",        "als",      "auch",     "es",
    "an",        "werden",     "aus",       "er",          "hat",      "sie",      "nach",
    "wird",      "bei",        "einer",     "um",          "am",       "sind",     "noch",
    "wie",       "so",         "zum",       "war",         "haben",    "nur",      "oder",
    "aber",      "vor",        "zur",       "bis",         "mehr",     "durch",    "man",
    "schon",     "wenn",       "Jahr",      "Stadt",       "Zeit",     "Arbeit",   "Wasser",
    "Regierung", "Geschichte", "zwischen",  "Mittwoch",    "Haus",     "Kind",     "Frau",
    "Mann",      "Tag",        "Welt",      "Leben",       "Hand",     "Land",     "Weg",
    "Recht",     "Schule",     "Wort",      "Frage",       "Seite",    "immer",    "wieder",
    "heute",     "gegen",      "unter",     "Menschen",    "sagen",    "machen",   "geben",
    "kommen",    "sollen",     "wollen",    "gehen",       "wissen",   "sehen",    "lassen",
    "stehen",    "finden",     "bleiben",   "liegen",      "heißen",   "denken",   "nehmen",
    "tun",       "dürfen",     "glauben",   "halten",      "nennen",   "zeigen",   "führen",
    "sprechen",  "bringen",    "leben",     "fahren",      "meinen",   "fragen",   "kennen",
    "gelten",    "stellen",    "spielen",   "arbeiten",    "brauchen", "folgen",   "lernen",
    "bestehen",  "verstehen",  "setzen",    "bekommen",    "beginnen", "erzählen", "versuchen",
    "schreiben", "laufen",     "erklären",  "entsprechen", "sitzen",   "ziehen",   "scheinen",
    "fallen",    "gehören",    "entstehen", "erhalten",    "treffen",  "suchen",   "legen",
    "vor",       "allem",      "für",       "über",        "können",   "Straße",   "müssen",
    "Größe",     "Tür",        "Äpfel",     "Öl",          "Übung",    "schön",    "Mädchen",
    "Brücke",    "hören",      "Länder",    "Bücher",      "Fuß",      "Gemüse",   "natürlich",
    "während",   "Köln",       "München",   "Düsseldorf",  "Grüße",    "Frühling", "Hände",
    "gemütlich", "heißt",      "daß",       "würde",
};

// Tries the seven letters at each position and copies a single byte where none fits, so other
// multi-byte characters pass through unchanged. "Tür", four bytes of UTF-8, becomes the three
// bytes T, 0x81, r.
std::string ToDos(std::string_view utf8) {
    static constexpr std::array<std::pair<std::string_view, char>, 7> Letters{{
        {"ä", '\x84'},
        {"ö", '\x94'},
        {"ü", '\x81'},
        {"ß", '\xE1'},
        {"Ä", '\x8E'},
        {"Ö", '\x99'},
        {"Ü", '\x9A'},
    }};
    std::string dos;
    for (std::size_t i = 0; i < utf8.size();) {
        bool replaced = false;
        for (const auto& [letter, byte] : Letters)
            if (utf8.substr(i, letter.size()) == letter) {
                dos += byte;
                i += letter.size();
                replaced = true;
                break;
            }
        if (!replaced) dos += utf8[i++];
    }
    return dos;
}

// Text with DOS letters making up `share` of the bytes (0 to 1) and Windows letters `already`,
// the rest lower-case words and spaces in CR LF lines of 60 to 80 bytes (no lines at all for a
// text of letters only), made a piece at a time, the same every run.
class LetterText {
public:
    // The shares become whole parts per million, 0.008 giving 8000, so that Fill can compare them
    // with an integer roll.
    LetterText(double share, double already)
        : perMillion_(static_cast<std::uint64_t>(share * 1e6)),
          alreadyPerMillion_(static_cast<std::uint64_t>(already * 1e6)) {}

    // Column, line length and generator state outlive the call, so a line, even its CR LF, may run
    // across two pieces, and the text does not depend on where it is cut.
    void Fill(char* out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // With a line length of 70, columns 0 to 69 take text, 70 the CR and 71 the LF. The
            // line end takes no roll, so letters make up slightly less of the text than the share
            // asked for.
            if (perMillion_ + alreadyPerMillion_ < 1'000'000 && column_ >= lineLength_) {
                out[i] = column_ == lineLength_ ? '\r' : '\n';
                if (++column_ > lineLength_ + 1) {
                    column_ = 0;
                    lineLength_ = 60 + Below(21);
                }
                continue;
            }
            ++column_;
            // One roll falls into bands laid end to end. With both shares at 0.48, rolls below
            // 480000 give DOS letters, those below 960000 Windows letters and the rest spaces,
            // which leaves no room for a to z.
            const std::uint64_t roll = Below(1'000'000);
            const std::uint64_t letters = perMillion_ + alreadyPerMillion_;
            out[i] = roll < perMillion_          ? DosLetters[Below(DosLetters.size())]
                     : roll < letters            ? WinLetters[Below(WinLetters.size())]
                     : roll < letters + 150'000u ? ' '
                                                 : static_cast<char>('a' + Below(26));
        }
    }

private:
    std::uint64_t Below(std::uint64_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // Scales the upper 32 bits to the range 0 to bound - 1: an upper half of 0x80000000 with
        // bound 21 gives 10. The bound must not exceed 2^32, or the product may overflow.
        return ((state_ >> 32) * bound) >> 32;
    }

    std::uint64_t perMillion_;
    std::uint64_t alreadyPerMillion_;
    // Must not start at zero, since shifts and XORs would then yield zero for ever.
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
    std::uint64_t column_ = 0;
    std::uint64_t lineLength_ = 70;
};

} // namespace

// Random German words in DOS bytes, sentences with commas, CR LF every line.
std::string GermanDosText(std::size_t size) {
    std::vector<std::string> words;
    for (const char* word : GermanWords)
        words.push_back(ToDos(word));
    // With the seed fixed, a given standard library draws the same words every run; another
    // library's distributions may draw others.
    std::mt19937 random(1989);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text;
    // The spare room takes the last word, its separator and a line feed, which may go past size,
    // so the text need not reallocate while it grows.
    text.reserve(size + 100);
    std::size_t lineStart = 0;
    while (text.size() < size) {
        text += words[pick(random)];
        const int roll = percent(random);
        text += roll < 8 ? ". " : roll < 14 ? ", " : " ";
        // Every separator ends in a space, and the CR takes the place of that space, so no line
        // ends in a blank.
        if (text.size() - lineStart > 70) {
            text.back() = '\r';
            text += '\n';
            lineStart = text.size();
        }
    }
    // The cut may fall inside a word or between CR and LF.
    text.resize(size);
    return text;
}

std::string AsciiText(std::size_t size) {
    const std::string_view line = "The quick brown fox jumps over the lazy dog, 0123456789.\r\n";
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

std::string UmlautsOnly(std::size_t size) {
    std::string text;
    text.reserve(size);
    // Whole runs of the seven letters are appended and the surplus cut: a size of 10 grows to 14
    // and shrinks back.
    while (text.size() < size)
        text += DosLetters;
    text.resize(size);
    return text;
}

double UmlautShare(const std::string& text) {
    const auto count = std::count_if(
        text.begin(), text.end(), [](char c) { return DosLetters.find(c) != std::string::npos; });
    // The text must hold at least one byte, as an empty one gives 0/0, which is NaN.
    return 100.0 * static_cast<double>(count) / static_cast<double>(text.size());
}

std::array<unsigned char, 256> LetterTable() {
    std::array<unsigned char, 256> map{};
    for (int b = 0; b < 256; ++b)
        map[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    // Overrides the identity mapping, pairing the letters by position, so both lists must keep the
    // same order and length. The cast matters where char is signed: 0x84 would otherwise be a
    // negative index.
    for (std::size_t i = 0; i < DosLetters.size(); ++i)
        map[static_cast<unsigned char>(DosLetters[i])] = static_cast<unsigned char>(WinLetters[i]);
    return map;
}
// Not constexpr, so initialisers in other source files that run before main must not count on it
// being filled.
const std::array<unsigned char, 256> Letters = LetterTable();

double WriteLetterText(const std::string& path, std::size_t size, double share, double already) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    LetterText text(share, already);
    std::vector<char> piece(Piece);
    std::size_t letters = 0;
    for (std::size_t done = 0; done < size; done += piece.size()) {
        // The last piece may be partly stale: only its first count bytes are new, and only these
        // are counted and written.
        const std::size_t count = std::min(Piece, size - done);
        text.Fill(piece.data(), count);
        letters += static_cast<std::size_t>(
            std::count_if(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count),
                          [](char c) { return DosLetters.find(c) != std::string::npos; }));
        out.write(piece.data(), static_cast<std::streamsize>(count));
    }
    // Closing flushes what is still buffered, so a full disk may show only here; hence the stream
    // is tested afterwards. An earlier failure, a failed open included, is still set by then.
    out.close();
    return out ? static_cast<double>(letters) / static_cast<double>(size) : -1;
}

// The view points into piece_ and holds only until the next call overwrites it. Requests above
// Piece bytes are cut to Piece, and an empty view means that nothing more could be read.
std::string_view PieceReader::Next(std::size_t count) {
    in_.read(piece_.data(), static_cast<std::streamsize>(std::min(count, Piece)));
    return {piece_.data(), static_cast<std::size_t>(in_.gcount())};
}

bool IsLetterConversion(const std::string& original, const std::string& converted) {
    PieceReader from(original), to(converted);
    for (;;) {
        const std::string_view before = from.Next(Piece);
        std::string expected(before);
        for (char& c : expected)
            c = static_cast<char>(Letters[static_cast<unsigned char>(c)]);
        const std::string_view after = to.Next(Piece);
        // Views of different length are unequal too, so a converted file that is too short or too
        // long fails here, and both files must run out in the same round to pass.
        if (after != expected) return false;
        if (before.empty()) return true;
    }
}
