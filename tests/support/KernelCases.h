#pragma once

// What the tests of the conversion kernels share: the substitutions they run, the plain per-byte
// result they compare against, and a test run once for each kernel.

#include "ByteTranslate.h"
#include "UmlautConv.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

// Names the kernel in failure messages of the parameterised tests.
inline void PrintTo(Kernel kernel, std::ostream* out) {
    *out << KernelName(kernel);
}

struct Pairs {
    const char* name;
    std::string_view from;
    std::string_view to;
};

// Both directions of the umlauts, a swap whose targets are each other's sources (a kernel that
// replaces an already replaced byte turns it back), the largest table, and a pair that maps a
// byte to itself: that byte stays, and a rewrite must not report it as changed.
inline const Pairs Substitutions[] = {
    {"DosToWin", DosUmlauts, WinUmlauts},
    {"WinToDos", WinUmlauts, DosUmlauts},
    {"Swap", "\x80\x81", "\x81\x80"},
    {"Full", "\x80\x90\xA0\xB0\xC0\xD0\xE0\xFF", std::string_view("AB\x90\x80\x01\x00\xFE\xE0", 8)},
    {"Itself", "\x80\x84", "\x80\x94"},
};

// What any kernel must make of text: each byte looked up in the pair strings themselves,
// independently of the tables under test.
inline std::string Substituted(const Pairs& pairs, std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (auto at = pairs.from.find(c); at != std::string_view::npos) c = pairs.to[at];
    return out;
}

// A test run once for each kernel (instantiated over AllKernels, named by KernelTestName),
// skipped on a processor that lacks the kernel.
class EachKernel : public testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (!KernelAvailable(GetParam())) GTEST_SKIP() << "processor lacks this kernel";
    }
};

inline std::string KernelTestName(const testing::TestParamInfo<Kernel>& info) {
    return KernelName(info.param);
}
