/*
 * Checks that a colour survives the trip to "#RRGGBB" and back, that malformed text yields no
 * colour, and that an unset colour is distinct from black. The last test ties fixed positions of
 * the code palette to their colours.
 */
#include "utils/CoreColour.h"

#include <gtest/gtest.h>

TEST(CoreColourTest, HexRoundTrip) {
    struct Row {
        CoreColour colour;
        const char* hex;
    };
    const Row rows[] = {{{4, 75, 155}, "#044B9B"},
                        {{255, 0, 128}, "#FF0080"},
                        {{0, 10, 11}, "#000A0B"},
                        {{0, 0, 0}, "#000000"},
                        {{255, 255, 255}, "#FFFFFF"}};
    for (const auto& r : rows) {
        EXPECT_EQ(r.colour.toHex(), r.hex);
        EXPECT_EQ(r.colour.toHexDigits(), std::string(r.hex + 1));
        const auto parsed = CoreColour::fromHex(r.hex);
        ASSERT_TRUE(parsed) << r.hex;
        EXPECT_EQ(*parsed, r.colour);
    }
    // Every channel value survives the round trip.
    for (int v = 0; v < 256; ++v) {
        // The channels run in different directions and speeds, so swapped channels are noticed: v
        // = 10 gives (10, 245, 5).
        const CoreColour c(std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v / 2));
        EXPECT_EQ(CoreColour::fromHex(c.toHex()), c);
    }
    EXPECT_EQ(CoreColour::fromHex("#044b9b"), CoreColour(4, 75, 155));
}

TEST(CoreColourTest, BadTextGivesNoColour) {
    // Several rows have the right length and fail only on a character, such as "#0x4B9B" and
    // "#-44B9B", which a lenient number parser could accept. The last one has two non-ASCII bytes
    // in place of two digits.
    for (const char* bad : {"", "#", "044B9B", "#044B9", "#044B9B0", " #044B9B", "#044B9B ",
                            "#04 B9B", "#04G B9B", "#0x4B9B", "#-44B9B", "red",
                            "#\xC3\xA4"
                            "4B9B"})
        EXPECT_FALSE(CoreColour::fromHex(bad)) << '"' << bad << '"';
}

TEST(CoreColourTest, UnsetColour) {
    const CoreColour none;
    EXPECT_FALSE(none.isSet());
    EXPECT_EQ(none.toHex(), "");
    // Zero is also what black's channels amount to, so isSet() is needed to tell the two apart.
    EXPECT_EQ(none.toInt(), 0u);
    EXPECT_EQ(none, CoreColour());
    EXPECT_NE(none, CoreColour(0, 0, 0));
    EXPECT_TRUE(CoreColour(0, 0, 0).isSet());
    EXPECT_EQ(CoreColour(255, 0, 128).toInt(), 0xFF0080u);
}

TEST(CoreColourTest, CodePalette) {
    EXPECT_EQ(CODE_DEFAULT_CLR, CODE_CLRS[17]);
    EXPECT_EQ(CODE_DEFAULT_CLR, CoreColour(4, 75, 155));
    EXPECT_EQ(CODE_CLRS[13], CoreColour(239, 124, 0));
    for (const auto& c : CODE_CLRS)
        EXPECT_TRUE(c.isSet());
    EXPECT_EQ(NULL_CODE_CLR.toHex(), "#BEBEBE");
}
