#include "utils/kastr.h"

#include "common/test_env.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(KastrTest, CountsUtf16CodeUnits) {
    // One character outside the basic plane is a surrogate pair: two positions.
    const kastr emoji = u"a\U0001F600b";
    EXPECT_EQ(emoji.size(), 4u);
    EXPECT_EQ(emoji[1], 0xD83D);
    EXPECT_EQ(emoji[2], 0xDE00);
}

TEST(TestEnvTest, HomeIsPrivateToTheProcess) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::filesystem::path(home), katest::processHome());
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
}
