#pragma once

#include <string>
#include <string_view>

// The pane shows its bytes as Windows-1252 characters. Both directions are table-driven because
// they run over whole documents of many megabytes.
//
// Every byte has a character: the five bytes the code page leaves unassigned (0x81 0x8D 0x8F 0x90
// 0x9D) stand for the C1 control characters of the same value, so bytes -> text -> bytes is
// lossless for all 256 values. A character the code page cannot hold becomes '?' (one '?' for a
// character outside the Basic Multilingual Plane, which UTF-16 stores as a surrogate pair).
//
// No Qt here: the pane's Qt strings use these through CodepageText.h.
// `out` has room for bytes.size() UTF-16 code units.
void Win1252ToUtf16(std::string_view bytes, char16_t* out);
std::string Utf16ToWin1252(std::u16string_view text);

// One byte's character, for callers that convert in their own loops.
char16_t Win1252ToUnicodeChar(unsigned char byte);
