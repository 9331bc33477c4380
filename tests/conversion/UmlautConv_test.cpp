#include "UmlautConv.h"

#include <gtest/gtest.h>

TEST(UmlautConv, PairsMapBothWays) {
    EXPECT_EQ(DosUmlautsToWin(DosUmlauts), WinUmlauts);
    EXPECT_EQ(WinUmlautsToDos(WinUmlauts), DosUmlauts);
}
