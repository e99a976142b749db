/*
 * Pins the exact numbers HashCode produces. It starts at 17, and each added value turns the hash
 * into hash * 31 + value in wrapping 32-bit arithmetic, while strings go in one character at a
 * time. The expected numbers are written out, so a change to the seed, the factor or the
 * signedness of characters fails here.
 */
#include "utils/HashCode.h"

#include <wx/string.h>

#include <gtest/gtest.h>

#include <string>

TEST(HashCodeTest, MixesValuesAsTheyAreDefined) {
    EXPECT_EQ(HashCode().getHashCode(), 17);
    // 17 * 31 + 97 = 624, then 624 * 31 + 98 = 19442, then 19442 * 31 + 99 = 602801.
    EXPECT_EQ(HashCode().add(std::string("abc")).getHashCode(), 602801);
    EXPECT_EQ(HashCode().add("abc").getHashCode(), 602801);
    EXPECT_EQ(HashCode().add(1).getHashCode(), 528);
    EXPECT_EQ(HashCode().add(true).getHashCode(), 528);
    EXPECT_EQ(HashCode().add(false).getHashCode(), 527);
    EXPECT_EQ(HashCode().add('a').getHashCode(), 17 * 31 + 97);
    // The byte 0xE9 counts as signed, -23, so 527 - 23 = 504.
    EXPECT_EQ(HashCode().add(static_cast<char>(0xE9)).getHashCode(), 504);
    EXPECT_EQ(HashCode().add(std::string("\xE9")).getHashCode(), 504);
    EXPECT_EQ(HashCode().add(3L).add(4).getHashCode(), (17 * 31 + 3) * 31 + 4);
    // long contributes its low 32 bits.
    EXPECT_EQ(HashCode().add(0x100000005L).getHashCode(), HashCode().add(5).getHashCode());
}

TEST(HashCodeTest, WrapsInThirtyTwoBits) {
    HashCode h;
    // Unsigned arithmetic wraps by definition, where signed overflow would be undefined.
    uint32_t expected = 17;
    for (int i = 0; i < 50; ++i) {
        h.add(2147483647);
        expected = expected * 31u + 2147483647u;
    }
    EXPECT_EQ(h.getHashCode(), static_cast<int32_t>(expected));
}

TEST(HashCodeTest, WideStringsUseAFixedEightBitEncoding) {
    struct Case {
        const wchar_t* text;
        int expected;
    };
    const Case cases[] = {
        {L"abc", 602801},
        {L"\u00E9", 504},                            // é is 0xE9
        {L"\u20AC", 17 * 31 - 128},                  // the euro sign is 0x80
        {L"\u0153", 17 * 31 - 100},                  // œ is 0x9C
        {L"\u4E2D", 17 * 31 + '?'},                  // no byte for it
        {L"\u0081", 17 * 31 + '?'},                  // a C1 control has none either
        {L"\U0001F600", (17 * 31 + '?') * 31 + '?'}, // two UTF-16 code units
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashCode().add(wxString(c.text)).getHashCode(), c.expected) << c.expected;
}
