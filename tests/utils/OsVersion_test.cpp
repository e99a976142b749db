#include "utils/OsVersion.h"

#include <gtest/gtest.h>

TEST(OsVersionTest, ToString) {
    struct Case {
        int major, minor;
        const char* text;
    };
    const Case cases[] = {
        {-1, -1, ""}, {-1, 5, ""}, {10, -1, "10"}, {10, 0, "10.0"}, {6, 3, "6.3"}, {6, -2, "6.-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((OsVersion{c.major, c.minor}.toString()), c.text) << c.major << "," << c.minor;
}
