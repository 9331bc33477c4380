#pragma once

// glibc's iconv as an account of the code pages independent of the program's own tables: what
// it makes of a text, or why it could not convert it. Free of Qt, for every test program.

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

struct IconvResult {
    std::string bytes; // the converted text
    std::string error; // empty when the whole text was converted
};

class Iconv {
public:
    Iconv(const char* from, const char* to) : converter_(::iconv_open(to, from)) {}
    ~Iconv() {
        if (Opened()) ::iconv_close(converter_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Opened() const { return converter_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return converter_; }

private:
    iconv_t converter_;
};

inline IconvResult IconvConvert(std::string_view text, const char* from, const char* to) {
    const std::string what = std::string(from) + " to " + to;
    const Iconv converter(from, to);
    if (!converter.Opened())
        return {{}, "iconv cannot convert " + what + ": " + std::strerror(errno)};
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    if (::iconv(converter.Get(), &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1))
        return {{},
                "iconv refused " + what + " at byte " + std::to_string(text.size() - inLeft) +
                    ": " + std::strerror(errno)};
    out.resize(out.size() - outLeft);
    return {out, {}};
}
