/*
 * Pins the marker characters and strings against each other and against fixed code points, then
 * checks them inside built text and as members of mnemonicDelimiters.
 */
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <set>

TEST(MarkersTest, StringsAndCharactersAgree) {
    struct Row {
        const kachar* text;
        kachar c;
    };
    const Row rows[] = {{PAR_SIGN, PAR_CHAR},           {NBSP_STRING, NBSP_CHAR},
                        {NEW_LIGN_SIGN, NEW_LIGN_CHAR}, {WHITESPACE_CHAR_STRING, WHITESPACE_CHAR},
                        {CHAR_TAB, TAB_CHAR},           {TS_STRING, TS_CHAR},
                        {PERSON_STRING, PERSON_CHAR}};
    // The string built from one character must equal the marker text, so a marker string of two
    // units fails as well.
    for (const auto& r : rows)
        EXPECT_EQ(kastr(r.text), kastr(1, r.c));
    EXPECT_EQ(PAR_CHAR, 0x2029);
    EXPECT_EQ(TS_CHAR, 0xF475);
    EXPECT_EQ(PERSON_CHAR, 0xF476);
    EXPECT_EQ(kastr(CODE_PATH_SEP), kastr(u" ") + kachar(0x2014) + u" ");
    EXPECT_EQ(std::wstring(wxNBSP_STRING), std::wstring(1, wchar_t(0xA0)));
    EXPECT_EQ(std::wstring(OMISSION_POINTS), std::wstring(1, wchar_t(OMISSION_CHAR)));
}

TEST(MarkersTest, MarkersWorkWithDocumentText) {
    kastr text = u"a";
    text += TS_STRING;
    text += u"00:01";
    text = text + PAR_SIGN + PERSON_STRING + u"b";
    // The parts add up to 1 + 1 + 5 + 1 + 1 + 1 = 10 units, which puts PAR_SIGN at 7 and
    // PERSON_CHAR at 8.
    EXPECT_EQ(text.size(), 10u);
    EXPECT_EQ(text.find(TS_STRING), 1u);
    EXPECT_EQ(text.find(PAR_SIGN), 7u);
    EXPECT_EQ(text[8], PERSON_CHAR);
}

TEST(MarkersTest, MnemonicDelimitersHoldElevenDistinctCharacters) {
    static_assert(mnemonicDelimiters.contains(TS_CHAR));
    // A std::set drops duplicates, so a size of 11 together with the eleven lookups below shows
    // that the list holds exactly these characters.
    const std::set<kachar> distinct(mnemonicDelimiters.begin(), mnemonicDelimiters.end());
    EXPECT_EQ(distinct.size(), 11u);
    for (kachar c :
         {u' ', u'\t', u'\n', PAR_CHAR, TS_CHAR, PERSON_CHAR, u',', u'.', u';', u'?', u'!'})
        EXPECT_EQ(mnemonicDelimiters.count(c), 1u) << int(c);
    for (kachar c : {u'a', u'-', u':', NBSP_CHAR, u'\r', u'_'})
        EXPECT_FALSE(mnemonicDelimiters.contains(c)) << int(c);
}
