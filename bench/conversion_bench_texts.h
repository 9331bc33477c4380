#pragma once

// The conversion benchmark's texts and its reference: German words, plain ASCII and umlauts
// only in memory; texts at any share of letters written to a file a piece at a time; and the
// seven letters' own conversion (SevenLetters.h, not the program's table) to check results by.

#include <array>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// Random German words in DOS bytes, sentences with commas, CR LF every line.
std::string GermanDosText(std::size_t size);
std::string AsciiText(std::size_t size);
std::string UmlautsOnly(std::size_t size);
// The share of DOS umlaut bytes in `text`, in per cent.
double UmlautShare(const std::string& text);

// The reference: the seven letters as written out in SevenLetters.h, byte to byte.
extern const std::array<unsigned char, 256> Letters;

// Writes a text of `size` bytes with DOS letters making up `share` of the bytes (0 to 1) and
// Windows letters `already`, the rest lower-case words and spaces in CR LF lines of 60 to 80
// bytes (no lines at all for a text of letters only), the same every run, to path; returns the
// share of its bytes that are DOS letters, or -1 when it could not be written.
double WriteLetterText(const std::string& path, std::size_t size, double share, double already);

constexpr std::size_t Piece = std::size_t{1} << 20;

// A file read a piece at a time.
class PieceReader {
public:
    explicit PieceReader(const std::string& path) : in_(path, std::ios::binary), piece_(Piece) {}
    // The next count bytes, or fewer at the end.
    std::string_view Next(std::size_t count);

private:
    std::ifstream in_;
    std::vector<char> piece_;
};

// Whether `converted` holds exactly the seven letters' own conversion of `original`.
bool IsLetterConversion(const std::string& original, const std::string& converted);
