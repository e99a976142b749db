// The position mapping of exchange-file texts: only the places where the counts diverge are
// kept, and every position maps as a dense table of the four readings would map it.
#include "import/RefiSourceText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

/// Raw index of every counted position under a reading, built the plain way.
std::vector<int> denseStarts(const kastr& raw, const RefiReading& reading) {
    std::vector<int> starts;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        starts.push_back(static_cast<int>(i));
        if (i + 1 < raw.size()) {
            const bool surrogate = raw[i] >= 0xD800 && raw[i] <= 0xDBFF && raw[i + 1] >= 0xDC00 &&
                                   raw[i + 1] <= 0xDFFF;
            if ((reading.codePoints && surrogate) ||
                (reading.crlfAsOne && raw[i] == u'\r' && raw[i + 1] == u'\n'))
                ++i;
        }
    }
    starts.push_back(static_cast<int>(raw.size()));
    return starts;
}

TEST(RefiSourceTextTest, MapsLikeADenseTableUnderEveryReading) {
    std::mt19937 random(68);
    const std::u16string pieces[] = {
        u"a",          u"b ",     u"\r\n",   u"\r",    u"\n",
        u"\U0001F600", u"\u00e4", u"\xD800", u"\xDC00"}; // lone halves count as units
    for (int round = 0; round < 20; ++round) {
        kastr raw;
        while (raw.size() < 2000)
            raw += pieces[random() % std::size(pieces)];
        const RefiSourceText text(raw);
        for (const RefiReading& reading : RefiReading::all()) {
            const auto dense = denseStarts(raw, reading);
            for (std::size_t p = 0; p < dense.size(); ++p)
                ASSERT_EQ(std::optional<int>(dense[p]),
                          text.rawIndex(static_cast<long long>(p), reading))
                    << "position " << p;
            EXPECT_EQ(std::nullopt, text.rawIndex(static_cast<long long>(dense.size()), reading));
            EXPECT_EQ(std::nullopt, text.rawIndex(-1, reading));
        }
    }
}

TEST(RefiSourceTextTest, ContentFoldsLineEndsAndPositionsFollow) {
    RefiSourceText text(u"\uFEFFab\r\ncd\re\nf");
    EXPECT_EQ(10, text.rawSize()) << "the byte order mark is not counted";
    EXPECT_EQ(0, text.contentIndex(0));
    EXPECT_EQ(2, text.contentIndex(2));  // the CR: the paragraph sign
    EXPECT_EQ(3, text.contentIndex(3));  // between CR and LF: after the sign
    EXPECT_EQ(3, text.contentIndex(4));  // "c"
    EXPECT_EQ(9, text.contentIndex(10)); // the end
    EXPECT_EQ(u"ab\u2029cd\u2029e\u2029f", text.takeContent());
    EXPECT_TRUE(text.raw().empty());
    // The mapping stays once the text is handed over.
    EXPECT_EQ(std::optional<int>(4), text.rawIndex(3, {false, true}));
    EXPECT_EQ(7, text.contentIndex(8));
}

TEST(RefiSourceTextTest, PositionMemoryGrowsWithThePairsNotTheText) {
    const kastr plain(600000, u'x');
    EXPECT_EQ(0u, RefiSourceText(plain).positionBytes());
    kastr paired = plain;
    for (std::size_t i = 0; i < 1000; ++i)
        paired.replace(i * 500, 2, i % 2 ? u"\r\n" : u"\U0001F600");
    const RefiSourceText text(paired);
    // Each pair one index, with no room to spare: an import holds these for every source.
    EXPECT_LE(text.positionBytes(), 1000 * sizeof(int));
    // The combined reading searches both lists as they are, building nothing.
    EXPECT_EQ(std::optional<int>(600000), text.rawIndex(599000, {true, true}));
    EXPECT_EQ(std::optional<int>(250000), text.rawIndex(249500, {true, true}));
    EXPECT_LE(text.positionBytes(), 1000 * sizeof(int));
}

} // namespace
