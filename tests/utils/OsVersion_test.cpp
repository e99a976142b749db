/*
 * Checks OsVersion::toString: the text ends before the first part that is -1, so {12, -1, 3} gives
 * "12" and a major of -1 gives "", while -2 is printed as it stands.
 */
#include "utils/OsVersion.h"

#include <gtest/gtest.h>

TEST(OsVersionTest, ToString) {
    struct Case {
        int major, minor, patch;
        const char* text;
    };
    const Case cases[] = {
        {-1, -1, -1, ""},  {-1, 5, -1, ""},     {10, -1, -1, "10"},   {10, 0, -1, "10.0"},
        {6, 3, -1, "6.3"}, {6, -2, -1, "6.-2"}, {12, 4, 1, "12.4.1"}, {22, 4, 0, "22.4.0"},
        {12, -1, 3, "12"}, {-1, 2, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ((OsVersion{c.major, c.minor, c.patch}.toString()), c.text)
            << c.major << "," << c.minor << "," << c.patch;
}
