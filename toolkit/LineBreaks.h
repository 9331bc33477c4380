#pragma once

#include <string>
#include <string_view>

// Makes every line break of a byte text a CR LF pair: CR LF stays, a lone CR and a lone LF each
// become CR LF (so LF CR is two breaks). Every other byte is kept.
std::string NormalizeLineBreaks(std::string_view text);
