#include "IconvReference.h"
#include "SevenLetters.h"
#include "UmlautConv.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace {

using Conversion = std::function<std::string(std::string_view)>;

struct Direction {
    const char* name;
    Conversion convert;
    Conversion back;
    std::string_view sources;
    std::string_view targets;
};

const Direction Directions[] = {
    {"DosUmlautsToWin", DosUmlautsToWin, WinUmlautsToDos, DosUmlauts, WinUmlauts},
    {"WinUmlautsToDos", WinUmlautsToDos, DosUmlautsToWin, WinUmlauts, DosUmlauts},
};

std::string AllByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// ä ö ü ß Ä Ö Ü, each as glibc's iconv writes it in code pages 850 and 437 and in Windows-1252:
// the table must hold exactly those bytes, in the letters' order. The tests' own copy of the
// letters, used by the window tests, is checked against the same account.
TEST(UmlautConv, TableMatchesTheSystemCodePages) {
    const std::string_view letters[] = {"ä", "ö", "ü", "ß", "Ä", "Ö", "Ü"};
    ASSERT_EQ(std::size(letters), DosUmlauts.size());
    ASSERT_EQ(std::size(letters), WinUmlauts.size());
    for (std::size_t i = 0; i < std::size(letters); ++i) {
        for (const char* dosPage : {"CP850", "CP437"}) {
            const IconvResult dos = IconvConvert(letters[i], "UTF-8", dosPage);
            ASSERT_EQ(dos.error, "");
            EXPECT_EQ(dos.bytes, DosUmlauts.substr(i, 1)) << letters[i] << " in " << dosPage;
            EXPECT_EQ(dos.bytes, DosLetters.substr(i, 1)) << letters[i] << " in " << dosPage;
        }
        const IconvResult win = IconvConvert(letters[i], "UTF-8", "WINDOWS-1252");
        ASSERT_EQ(win.error, "");
        EXPECT_EQ(win.bytes, WinUmlauts.substr(i, 1)) << letters[i];
        EXPECT_EQ(win.bytes, WinLetters.substr(i, 1)) << letters[i];
    }
    for (char dos : DosUmlauts)
        EXPECT_EQ(WinUmlauts.find(dos), std::string_view::npos);
}

TEST(UmlautConv, EachPairMapsToItsPartner) {
    for (const Direction& d : Directions) {
        EXPECT_EQ(d.convert(d.sources), d.targets) << d.name;
        for (std::size_t i = 0; i < d.sources.size(); ++i)
            EXPECT_EQ(d.convert(d.sources.substr(i, 1)), d.targets.substr(i, 1))
                << d.name << " pair " << i;
    }
}

// Every byte value once, NUL included: the table bytes change, nothing else
// does, the length stays and the argument is left alone.
TEST(UmlautConv, ChangesExactlyTheTableBytes) {
    const std::string all = AllByteValues();
    for (const Direction& d : Directions) {
        const std::string argument = all;
        const std::string result = d.convert(argument);
        EXPECT_EQ(argument, all) << d.name << " changed its argument";
        ASSERT_EQ(result.size(), all.size()) << d.name;
        for (int b = 0; b < 256; ++b) {
            const auto at = d.sources.find(static_cast<char>(b));
            const char expected =
                at == std::string_view::npos ? static_cast<char>(b) : d.targets[at];
            EXPECT_EQ(result[b], expected) << d.name << " byte " << b;
        }
    }
}

TEST(UmlautConv, EmptyTextStaysEmpty) {
    for (const Direction& d : Directions)
        EXPECT_EQ(d.convert(""), "") << d.name;
}

TEST(UmlautConv, ConvertingTwiceEqualsConvertingOnce) {
    const std::string all = AllByteValues();
    for (const Direction& d : Directions)
        EXPECT_EQ(d.convert(d.convert(all)), d.convert(all));
}

// There and back gives the text again exactly when it held none of the bytes
// the first step writes; conversion is per byte, so single bytes decide it.
TEST(UmlautConv, RoundTripRestoresTextWithoutTargetBytes) {
    for (const Direction& d : Directions)
        for (int b = 0; b < 256; ++b) {
            const std::string text(1, static_cast<char>(b));
            const bool holdsTarget = d.targets.find(text[0]) != std::string_view::npos;
            EXPECT_EQ(d.back(d.convert(text)) == text, !holdsTarget) << d.name << " byte " << b;
        }
}

// The routines are code-page blind, and other accented letters keep their
// byte values: "Café Müller" from DOS keeps DOS é (0x82), Windows „ (0x84) and
// ™ (0x99) become ä and Ö.
TEST(UmlautConv, ConvertsTextAsBytes) {
    EXPECT_EQ(DosUmlautsToWin("Caf\x82 M\x81ller, Gr\xE1\x65"), "Caf\x82 M\xFCller, Gr\xDF\x65");
    EXPECT_EQ(DosUmlautsToWin("\x84Zitat\x94 Marke\x99"), "\xE4Zitat\xF6 Marke\xD6");
    EXPECT_EQ(WinUmlautsToDos("Caf\xE9 \xC4rger \xE0 la carte"), "Caf\xE9 \x8Erger \xE0 la carte");
}

// Long texts are converted in pieces; every occurrence must change, also at
// the seams between pieces and in a short last piece.
TEST(UmlautConv, ConvertsEveryOccurrenceInLongText) {
    std::string dos, win;
    for (std::size_t i = 0; dos.size() < 300'001; ++i) {
        const std::size_t letter = i % DosUmlauts.size();
        const std::string filler((i * 37) % 50, 'x');
        dos += filler + DosUmlauts[letter] + "\x82\r\n";
        win += filler + WinUmlauts[letter] + "\x82\r\n";
    }
    EXPECT_EQ(DosUmlautsToWin(dos), win);
    EXPECT_EQ(WinUmlautsToDos(win), dos);
    EXPECT_EQ(DosUmlautsToWin(std::string(20, '\x84')), std::string(20, '\xE4'));
}

} // namespace
