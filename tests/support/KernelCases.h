#pragma once

// What the tests of the byte kernels share: the kernel named in failure messages, the byte
// tables every kernel is checked with, and a test suite run once for each kernel, skipped where
// the processor lacks it.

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
// replaces an already replaced byte turns it back), and the largest table.
inline constexpr Pairs KernelTables[] = {
    {"DosToWin", DosUmlauts, WinUmlauts},
    {"WinToDos", WinUmlauts, DosUmlauts},
    {"Swap", "\x80\x81", "\x81\x80"},
    {"Full", "\x80\x90\xA0\xB0\xC0\xD0\xE0\xFF", std::string_view("AB\x90\x80\x01\x00\xFE\xE0", 8)},
};

// A suite whose tests run once for each kernel, skipped where the processor lacks it.
class EachKernel : public testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (!KernelAvailable(GetParam())) GTEST_SKIP() << "processor lacks this kernel";
    }
};

// Names each run of an EachKernel suite by its kernel:
//   INSTANTIATE_TEST_SUITE_P(AllKernels, Suite, testing::ValuesIn(AllKernels), KernelTestName);
inline std::string KernelTestName(const testing::TestParamInfo<Kernel>& info) {
    return KernelName(info.param);
}
