/*
 * Checks how Tokenizer cuts a wxString, draining it through one helper into a vector. The first
 * test compares the exact tokens of short texts, the second joins the tokens of a mixed text and
 * expects that text back, so no character may be lost or changed.
 */
#include "gui/Tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const wxString TS(wxUniChar(0xF475));
const wxString PERSON(wxUniChar(0xF476));

std::vector<wxString> tokens(const wxString& text) {
    std::vector<wxString> out;
    Tokenizer tokenizer(text);
    while (tokenizer.hasMoreTokens())
        out.push_back(tokenizer.getNextToken());
    return out;
}

TEST(TokenizerTest, CutsTextIntoWordSizedTokens) {
    // Blanks are not merged: "abc def" keeps its space with the word before, but two spaces alone
    // give two tokens.
    const struct {
        wxString text;
        std::vector<wxString> expected;
    } cases[] = {
        {"abc def", {"abc ", "def"}},
        {"a, b", {"a,", " ", "b"}},
        {"a.,b", {"a.,", "b"}},
        {"ab" + TS + "cd", {"ab", TS, "cd"}},
        {" x", {" ", "x"}},
        {"  ", {" ", " "}},
        {"abc\tdef", {"abc\t", "def"}},
        {TS + PERSON, {TS, PERSON}},
        {"ab" + TS, {"ab", TS}},
        {"x", {"x"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tokens(c.text), c.expected) << "text: " << c.text.utf8_string();
    }
}

TEST(TokenizerTest, TokensJoinBackToTheText) {
    const wxString text = "Das ist - ein/Test: " + TS + "12" + PERSON + " Ende.\n\n";
    wxString joined;
    for (const wxString& t : tokens(text))
        joined += t;
    EXPECT_EQ(joined, text);
}

} // namespace
