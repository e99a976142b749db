#include "common/test_paths.h"
#include "uitexts/TextKeyScanner.h"
#include "uitexts/UiTexts.h"

#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace {

// Every text key the program's code names has an English text. A key missing from the English
// table shows as an empty text in every language, so this check fails with the place of use.
TEST(TextKeyCompleteness, EveryKeyTheCodeUsesHasAnEnglishText) {
    const std::filesystem::path src = KA_SOURCE_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
    // The tables themselves are no use of their keys.
    TextKeyScanner::Result r = TextKeyScanner::scanTree(src, {src / "uitexts"});

    std::set<std::string> english;
    for (const UiTextEntry& e : uiTextTableEn())
        english.insert(Converter::kastr2str(kastr(e.key)));

    for (const TextKeyScanner::Use& use : r.uses)
        EXPECT_TRUE(english.count(use.key)) << use.file << ":" << use.line << ": text key \""
                                            << use.key << "\" has no English text";
    for (const TextKeyScanner::Use& use : r.unresolved)
        ADD_FAILURE() << use.file << ":" << use.line << ": the value of \"" << use.key
                      << "\", passed as a text key, was not found in the sources";

    // For information: keys of the English table that no code names (yet).
    std::size_t unused = 0;
    std::string list;
    std::size_t lineLength = 0;
    for (const std::string& key : english) {
        if (r.mentioned.count(key))
            continue;
        ++unused;
        if (lineLength > 0 && lineLength + key.size() > 99) {
            list += "\n";
            lineLength = 0;
        }
        list += (lineLength ? " " : "") + key;
        lineLength += key.size() + 1;
    }
    std::cout << "[text keys] " << r.uses.size() << " uses checked, " << r.composed.size()
              << " composed, " << unused << " of " << english.size()
              << " English keys not named in the code:\n"
              << list << "\n";
}

} // namespace
