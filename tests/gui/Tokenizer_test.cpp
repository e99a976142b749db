/*
 * Runs GuiTokenizer over the shared tokenizerCases(), converted from kastr to wxString, and over
 * one mixed text whose tokens must join back to it. Both tests drain the tokenizer through the
 * same helper.
 */
#include "gui/Tokenizer.h"

#include "common/tokenizer_cases.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const wxString TS(wxUniChar(0xF475));
const wxString PERSON(wxUniChar(0xF476));

std::vector<wxString> tokens(const wxString& text) {
    std::vector<wxString> out;
    GuiTokenizer tokenizer(text);
    while (tokenizer.hasMoreTokens())
        out.push_back(tokenizer.getNextToken());
    return out;
}

TEST(TokenizerTest, CutsTextIntoWordSizedTokens) {
    for (const auto& c : tokenizerCases()) {
        std::vector<wxString> expected;
        for (const kastr& t : c.expected)
            expected.push_back(Converter::kastr2wxstr(t));
        EXPECT_EQ(tokens(Converter::kastr2wxstr(c.text)), expected)
            << "text: " << Converter::kastr2str(c.text);
    }
}

TEST(TokenizerTest, TokensJoinBackToTheText) {
    // The character near the end lies above U+FFFF and takes two units where wxString holds
    // UTF-16.
    const wxString text = "Das ist - ein/Test: " + TS + "12" + PERSON + " Ende.\n\n" +
                          wxString(wxUniChar(0x1F600)) + "x";
    wxString joined;
    for (const wxString& t : tokens(text))
        joined += t;
    EXPECT_EQ(joined, text);
}

} // namespace
