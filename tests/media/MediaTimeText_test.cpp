/*
 * Checks timeToString against a table: 3725000 ms is 1 h, 2 min and 5 s, a started second is cut
 * off, and hours may pass two digits.
 */
#include "media/MediaTimeText.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaTimeText, Table) {
    const struct {
        long millis;
        const char* text;
    } cases[] = {
        {3725000, "01:02:05"},    {59999, "00:00:59"},  {0, "00:00:00"},
        {360000000, "100:00:00"}, {-61000, "00:-1:-1"}, // remainders keep the dividend's sign
        {-999, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeToString(c.millis), c.text) << c.millis;
}

} // namespace
