// The built-in presets read as the list reads preset files: their sizes and order, the sorted
// and distinct typing errors, and an empty abbreviation that never expands; each preset and an
// exported list as jq reads them. No window needed.

#include "data/Mnemonics.h"
#include "managers/presets/MnemonicPresets.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A failed import is recorded as a non-fatal failure and the list is returned as the import left
// it. The tests that index into the result therefore assert its size first.
std::vector<Mnemonic> read(std::string_view json) {
    std::vector<Mnemonic> list;
    EXPECT_TRUE(Mnemonics::importJsonPresetFromString(std::string(json), list));
    return list;
}

// Takes its argument by value, so the caller's string keeps its case. Letters are changed one
// UTF-16 unit at a time, and what towlower does beyond ASCII depends on the locale of the process.
kastr lower(kastr text) {
    for (char16_t& c : text)
        c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

TEST(MnemonicPresets, SizesAndOrder) {
    const std::vector<Mnemonic> torvane = read(MnemonicPresets::torvaneIsmor());
    // Must be an ASSERT: the loop and the fixed indexes 0 and 8 below would read past the end of a
    // shorter list or of the nine abbreviations.
    ASSERT_EQ(torvane.size(), 9u);
    const char16_t* abbreviations[] = {u"u", u"uu", u"i", u"b", u"v", u"q", u"w", u"p", u"a"};
    for (size_t i = 0; i < torvane.size(); ++i)
        EXPECT_EQ(torvane[i].getAbbreviation(), abbreviations[i]);
    EXPECT_EQ(torvane[0].getText(), u"(unv.) <-- unverst\u00e4ndlich");
    EXPECT_EQ(torvane[8].getText(), u"\u00e4hm <-- Z\u00f6gerungslaut");

    const std::vector<Mnemonic> jefferson = read(MnemonicPresets::jefferson());
    ASSERT_EQ(jefferson.size(), 12u);
    // Eleven symbols for twelve entries, because the last entry, k12, names the source and is
    // checked after the loop.
    const char16_t* symbols[] = {u"(.)",    u"[",      u"< >", u"( )", u"(( ))", u"\u2191",
                                 u"\u2193", u"\u2192", u"(h)", u"=",   u"::"};
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(jefferson[i].getAbbreviation(),
                  u"k" + Converter::str2kastr(std::to_string(i + 1)));
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        // For i = 1 the abbreviation must be k2 and the text must begin with "[ <-- ".
        EXPECT_EQ(jefferson[i].getText().rfind(kastr(symbols[i]) + u" <-- ", 0), 0u) << i;
    }
    EXPECT_EQ(jefferson[11].getAbbreviation(), u"k12");
    EXPECT_EQ(jefferson[11].getText().rfind(u"Source: ", 0), 0u);
}

// The list of a first start follows the chosen language: the German rules for German only.
TEST(MnemonicPresets, FirstStartListByLanguage) {
    EXPECT_EQ(MnemonicPresets::firstStartPreset("de"), MnemonicPresets::torvaneIsmor());
    for (const char* language : {"en", "fr", "es", "tr", "pt", "NONE", ""})
        EXPECT_TRUE(MnemonicPresets::firstStartPreset(language).empty()) << language;
}

TEST(MnemonicPresets, AutocorrectionIsSortedDistinctAndEndsEmpty) {
    const std::vector<Mnemonic> list = read(MnemonicPresets::autocorrectionDe());
    // The 389 entries are 4 symbols at 0 to 3, 384 typing errors at 4 to 387 and the empty entry
    // at 388. The bounds of both loops below depend on this layout, so adding an entry means
    // changing them too.
    ASSERT_EQ(list.size(), 389u);
    const std::pair<kastr, kastr> symbols[] = {
        {u"(c)", u"\u00a9"}, {u"(e)", u"\u20ac"}, {u"(r)", u"\u00ae"}, {u"(tm)", u"\u2122"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].getAbbreviation(), symbols[i].first);
        EXPECT_EQ(list[i].getText(), symbols[i].second);
    }
    std::set<kastr> seen;
    for (size_t i = 4; i < 388; ++i) {
        const Mnemonic& m = list[i];
        EXPECT_FALSE(m.getAbbreviation().empty()) << i;
        EXPECT_FALSE(m.getText().empty()) << i;
        EXPECT_NE(m.getAbbreviation(), m.getText()) << i;
        // insert reports false in `second` for a key that is already there. Since the keys are
        // lowered, two typing errors that differ only in case count as duplicates.
        EXPECT_TRUE(seen.insert(lower(m.getAbbreviation())).second) << i;
        // Entry 4 is the first typing error and its neighbour is the symbol "(tm)", which is not
        // part of the sorted range. The comparison therefore starts with the pair 4 and 5.
        if (i > 4) {
            EXPECT_LT(lower(list[i - 1].getAbbreviation()), lower(m.getAbbreviation())) << i;
        }
    }
    // Compares with exact case and needs both halves in the same entry, so "Argumnet" has to be
    // stored with its capital letter.
    const auto has = [&list](const kastr& typo, const kastr& word) {
        return std::any_of(list.begin(), list.end(), [&](const Mnemonic& m) {
            return m.getAbbreviation() == typo && m.getText() == word;
        });
    };
    EXPECT_TRUE(has(u"abeiten", u"arbeiten"));
    EXPECT_TRUE(has(u"adnere", u"andere"));
    EXPECT_TRUE(has(u"Argumnet", u"Argument"));
    EXPECT_TRUE(has(u"\u00fcbetrreiben", u"\u00fcbertreiben"));
    EXPECT_TRUE(list.back().getAbbreviation().empty());
    EXPECT_TRUE(list.back().getText().empty());
}

TEST(MnemonicPresets, AnEmptyAbbreviationNeverExpands) {
    Mnemonics& mnemonics = Mnemonics::getInstance();
    // The singleton's list is shared with other tests in the process, so it is kept here and put
    // back at the end.
    const std::vector<Mnemonic> before = mnemonics.getMnemonics();
    std::vector<Mnemonic> list = read(MnemonicPresets::autocorrectionDe());
    // The preset already ends with an empty abbreviation. With one in front as well, a lookup
    // meets an empty entry from whichever end it searches, and this one has a text that would show
    // in the result.
    list.insert(list.begin(), Mnemonic(kastr(), u"first empty"));
    mnemonics.setMnemonics(list);
    EXPECT_EQ(mnemonics.getText(kastr()), kastr());
    // Shows that the list set above is really in use; without it, the empty answer before could
    // also come from an empty list.
    EXPECT_EQ(mnemonics.getText(kastr(u"adnere")), u"andere");
    mnemonics.setMnemonics(before);
}

/// jq's exit status for the file: 0 when it is an array of objects that all have a text.
int jqChecks(const std::filesystem::path& file) {
    // With -e, jq's exit status follows the result, so a filter that yields false gives 1 instead
    // of 0. The key "text" has to exist but may hold an empty string, as in the last
    // autocorrection entry.
    const std::string command =
        "jq -e 'type==\"array\" and all(.[]; type==\"object\" and has(\"text\"))' '" +
        file.string() + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code itself. A shell that did not exit
    // normally gives -1, which cannot be taken for jq's 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MnemonicPresets, PresetsAndAnExportedListAreArraysOfTextsForJq) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("presets-jq-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto write = [&folder](const std::string& name, std::string_view content) {
        const std::filesystem::path path = folder / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before jq opens it.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    // Without jq the shell would return a non-zero status too, and the two checks that expect a
    // failure would pass for the wrong reason.
    ASSERT_EQ(std::system("jq --version > /dev/null 2>&1"), 0) << "jq is missing";
    // The check itself: an element without a text and an object instead of an array fail it.
    EXPECT_NE(jqChecks(write("no-text.json", R"([{"text": "a"}, {"mnemonic": "b"}])")), 0);
    EXPECT_NE(jqChecks(write("object.json", R"({"text": "a"})")), 0);
    EXPECT_EQ(jqChecks(write("torvane.json", MnemonicPresets::torvaneIsmor())), 0);
    EXPECT_EQ(jqChecks(write("jefferson.json", MnemonicPresets::jefferson())), 0);
    EXPECT_EQ(jqChecks(write("autocorrection.json", MnemonicPresets::autocorrectionDe())), 0);

    Mnemonics& mnemonics = Mnemonics::getInstance();
    const std::vector<Mnemonic> before = mnemonics.getMnemonics();
    // The list goes through the import and then the export, so what jq reads below is the
    // program's own output and not the built-in text.
    mnemonics.setMnemonics(read(MnemonicPresets::autocorrectionDe()));
    const std::filesystem::path exported = folder / "exported.kaSubstitutions";
    ASSERT_TRUE(mnemonics.exportPreset(exported));
    EXPECT_EQ(jqChecks(exported), 0);
    mnemonics.setMnemonics(before);
    std::filesystem::remove_all(folder);
}

} // namespace
