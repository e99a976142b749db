#include "utils/kastr.h"

#include "common/test_env.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>

// Positions count UTF-16 code units on every platform (never wchar_t, which is UTF-32 on
// Linux). How a character outside the basic plane becomes two units is checked with the
// conversions (Converter_test).
static_assert(std::is_same_v<kachar, char16_t>);
static_assert(std::is_same_v<kastr, std::basic_string<kachar>>);

TEST(TestEnvTest, HomeIsPrivateToTheProcess) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::filesystem::path(home), katest::processHome());
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
}
