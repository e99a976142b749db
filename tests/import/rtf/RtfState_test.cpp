#include "import/rtf/RtfState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ka::rtf::parser::Font;
using ka::rtf::parser::RtfState;

TEST(RtfStateTest, CharsetTable) {
    EXPECT_EQ(RtfState::charsetCodepageMap.size(), 21u);
    EXPECT_EQ(RtfState::getCpForCharset(0), 1252);
    EXPECT_EQ(RtfState::getCpForCharset(128), 932);
    EXPECT_EQ(RtfState::getCpForCharset(255), 850);
    EXPECT_EQ(RtfState::getCpForCharset(2), 0);
    EXPECT_EQ(RtfState::getCpForCharset(1), 0);
}

TEST(RtfStateTest, FontsAndCodePages) {
    RtfState state;
    EXPECT_EQ(state.getCodepage(), 1252);
    state.activateFont(7); // not in the table: code page 0, and the later entry is ignored
    EXPECT_EQ(state.getCodepage(), 0);
    state.addFonts({Font{0, 0, 0}, Font{1, 1251, 0}, Font{7, 0, 204}, Font{2, 0, 128}});
    state.activateFont(7);
    EXPECT_EQ(state.getCodepage(), 0);
    state.activateFont(1);
    EXPECT_EQ(state.getCodepage(), 1251);
    state.activateFont(0);
    EXPECT_EQ(state.getCodepage(), 1252);
    state.evalControl("f", 2);
    EXPECT_EQ(state.getCodepage(), 932);
}

TEST(RtfStateTest, LeadByteSurvivesGroupsAndIsPairedByTheNextEscape) {
    RtfState state;
    state.addFonts({Font{1, 0, 128}});
    state.saveState();
    state.evalControl("f", 1);
    EXPECT_EQ(state.evalHexChar(0x82), "");
    state.saveState();
    state.restoreState();
    EXPECT_EQ(state.evalHexChar(0xA0), "\u3042");
    EXPECT_EQ(state.evalHexChar(0x41), "A");
    state.restoreState();
    EXPECT_EQ(state.getCodepage(), 1252);
}

TEST(RtfStateTest, GroupScopedValues) {
    RtfState state;
    state.saveState();
    state.evalControl("uc", 2);
    EXPECT_EQ(state.evalUnicodeChar(55357), ""); // pending high surrogate
    state.restoreState();
    EXPECT_EQ(state.getUnicodeCount(), 1);
    // The pending half was discarded by the group end.
    EXPECT_EQ(state.evalUnicodeChar(65), "A");
    state.restoreState(); // nothing saved: no change
    EXPECT_EQ(state.getUnicodeCount(), 1);
    state.evalControl("uc", -3);
    EXPECT_EQ(state.getUnicodeCount(), -3);
}

TEST(RtfStateTest, UnicodeEscapes) {
    RtfState state;
    EXPECT_EQ(state.evalUnicodeChar(-3913), "\uF0B7");
    // Outside -32768..65535 a value is no UTF-16 unit: it is refused, not wrapped.
    EXPECT_EQ(state.evalUnicodeChar(65 + 65536), "\uFFFD");
    EXPECT_EQ(state.evalUnicodeChar(-32769), "\uFFFD");
    EXPECT_EQ(state.evalUnicodeChar(65535), "\uFFFF");
    EXPECT_EQ(state.evalUnicodeChar(55357), "");
    EXPECT_EQ(state.evalUnicodeChar(56832), "\U0001F600");
    EXPECT_EQ(state.evalUnicodeChar(0), std::string(1, '\0'));
}

// \u escapes come one UTF-16 unit at a time: a high half waits for its low half; a lone half
// of either kind becomes one U+FFFD and the unit after it is read on its own.
TEST(RtfStateTest, LoneSurrogateEscapesBecomeReplacementCharacters) {
    struct Case {
        const char* what;
        std::vector<int> escapes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"pair written negative", {-10179, -8704}, {"", "\U0001F600"}},
        {"high before a letter", {0xD83D, 65}, {"", "\uFFFDA"}},
        {"two highs then a low", {0xD83D, 0xD83D, 0xDE01}, {"", "\uFFFD", "\U0001F601"}},
        {"lone low", {0xDE00, 66}, {"\uFFFD", "B"}},
        {"low before high", {0xDE00, 0xD83D, 0xDE00}, {"\uFFFD", "", "\U0001F600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtfState state;
        std::vector<std::string> out;
        for (int escape : c.escapes)
            out.push_back(state.evalUnicodeChar(escape));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(RtfStateTest, UnmappableAndUnknownCodePages) {
    RtfState state;
    state.addFonts({Font{3, 99999, 0}});
    state.activateFont(3);
    EXPECT_EQ(state.evalHexChar(0x80), "\u20AC"); // no converter: windows-1252
    state.addFonts({Font{4, 1251, 0}});
    state.activateFont(4);
    EXPECT_EQ(state.evalHexChar(0x00), "");
    EXPECT_EQ(state.evalHexChar(0xC0), "\u0410");
}
