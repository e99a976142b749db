/*
 * Checks how key codes become key names and how Ctrl, Shift and Alt are put in front of them, with
 * and without the modifier prefix being handed back.
 */
#include "input/KeyUtils.h"

#include <gtest/gtest.h>

TEST(KeyUtils, NamesOfKeyCodes) {
    // Codes without a name give an empty text: 363 is F24, so 364 has none, and neither do zero or
    // negative codes.
    struct Case {
        int code;
        const wchar_t* name;
    } cases[] = {
        {340, L"F1"},      {363, L"F24"},     {364, L""},
        {324, L"NUM 0"},   {333, L"NUM 9"},   {370, L"NUM ENTER"},
        {13, L"ENTER"},    {315, L"\u2191"},  {377, L"NUM \u2191"},
        {322, L""},        {313, L""},        {27, L""},
        {0, L""},          {-5, L""},         {126, L"~"},
        {128, L""},        {32, L"SPACE"},    {127, L"DEL"},
        {8, L"BACKSPACE"}, {9, L"TAB"},       {65, L"A"},
        {97, L"a"},        {43, L"+"},        {335, L"+"},
        {392, L"NUM /"},   {369, L"NUM TAB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyUtils::keyCodeToString(c.code), wxString(c.name)) << c.code;
    EXPECT_EQ(KeyUtils::keyStringTable().size(), 57u);
}

TEST(KeyUtils, ModifierPrefixIsAlwaysCtrlShiftAlt) {
    wxString prefix;
    EXPECT_EQ(KeyUtils::keyCodeToString(83, true, true, false, prefix), "CTRL+SHIFT+S");
    EXPECT_EQ(prefix, "CTRL+SHIFT+");
    EXPECT_EQ(KeyUtils::keyCodeToString(83, true, true, true, prefix), "CTRL+SHIFT+ALT+S");
    EXPECT_EQ(prefix, "CTRL+SHIFT+ALT+");
    // Code 322 has no name, so the result is the bare prefix, while code 43 adds its own plus sign
    // and gives CTRL++.
    EXPECT_EQ(KeyUtils::keyCodeToString(322, true, false, false, prefix), "CTRL+");
    EXPECT_EQ(prefix, "CTRL+");
    EXPECT_EQ(KeyUtils::keyCodeToString(43, true, false, false, prefix), "CTRL++");
    EXPECT_EQ(KeyUtils::keyCodeToString(65, false, false, false, prefix), "A");
    EXPECT_EQ(prefix, "");
}
