/*
 * Checks the lazily compiled patterns on UTF-16 text: how WORD_REGEX splits text into words, what
 * the two pause patterns accept, and that get() hands the same object to threads racing for its
 * first use.
 */
#include "utils/Patterns.h"

#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Collects the matches from left to right, each search starting where the last match ended. The
// loop moves on because the pattern ends in `+` and so takes at least one character; an empty
// match would repeat forever.
std::vector<kastr> words(const kastr& text) {
    std::vector<kastr> found;
    kamatch m;
    auto begin = text.cbegin();
    while (boost::u32regex_search(begin, text.cend(), m, WORD_REGEX.get())) {
        found.emplace_back(m[0].first, m[0].second);
        begin = m[0].second;
    }
    return found;
}

} // namespace

TEST(PatternsTest, WordPatternIsBuiltFromTheMarkers) {
    const kastr expected = kastr(u"[^\\s\\(\\)") + TS_STRING + PERSON_STRING + PAR_SIGN + u"]+";
    EXPECT_EQ(kastr(WORD_REGEX_STRING), expected);
}

TEST(PatternsTest, WordsAreSplitAtBlanksParenthesesAndMarkers) {
    EXPECT_EQ(words(u"ab (cd) ef"), (std::vector<kastr>{u"ab", u"cd", u"ef"}));
    EXPECT_EQ(words(kastr(u"a") + TS_STRING + u"b"), (std::vector<kastr>{u"a", u"b"}));
    EXPECT_EQ(words(kastr(u"a") + PAR_SIGN + u"b"), (std::vector<kastr>{u"a", u"b"}));
    EXPECT_EQ(words(kastr(u"a") + PERSON_STRING + u"b"), (std::vector<kastr>{u"a", u"b"}));
    // Neither the no-break space nor the ideographic space is listed in the pattern: they split
    // words because `\s` covers Unicode blanks here.
    EXPECT_EQ(words(u"x\u00A0y\u3000z"), (std::vector<kastr>{u"x", u"y", u"z"}));
    EXPECT_TRUE(words(u" ( ) ").empty());
}

TEST(PatternsTest, MatchPositionsCountUtf16Units) {
    // The emoji is a surrogate pair: the second word starts at position 4, not 3.
    const kastr text = u"a\U0001F600 bc";
    kamatch m;
    auto begin = text.cbegin();
    ASSERT_TRUE(boost::u32regex_search(begin, text.cend(), m, WORD_REGEX.get()));
    // "a" takes one unit and the emoji two, which makes 3; the blank is unit 3, so "bc" begins at
    // 4.
    EXPECT_EQ(m.length(0), 3);
    begin = m[0].second;
    ASSERT_TRUE(boost::u32regex_search(begin, text.cend(), m, WORD_REGEX.get()));
    EXPECT_EQ(m[0].first - text.cbegin(), 4);
}

TEST(PatternsTest, PauseNotations) {
    struct Row {
        const LazyU32Regex& re;
        kastr text;
        bool matches;
        kastr group;
    };
    // `group` is the first capture: "(12s)" gives "12", with the unit left outside.
    const Row rows[] = {
        {BREAK1_REGEX, u"(...)", true, u"..."}, {BREAK1_REGEX, u"(.)", true, u"."},
        {BREAK1_REGEX, u"()", false, u""},      {BREAK1_REGEX, u"(. .)", false, u""},
        {BREAK2_REGEX, u"(12)", true, u"12"},   {BREAK2_REGEX, u"(12s)", true, u"12"},
        {BREAK2_REGEX, u"(12 s)", false, u""},  {BREAK2_REGEX, u"()", false, u""},
        {BREAK2_REGEX, u"(s)", false, u""},
    };
    for (const auto& r : rows) {
        kamatch m;
        // u32regex_match has to cover the whole text, unlike the search further down.
        const bool found = boost::u32regex_match(r.text.cbegin(), r.text.cend(), m, r.re.get());
        EXPECT_EQ(found, r.matches) << std::string(r.text.begin(), r.text.end());
        if (found) {
            EXPECT_EQ(kastr(m[1].first, m[1].second), r.group);
        }
    }
    // Found inside running text too.
    kamatch m;
    const kastr text = u"so (3s) then (..) on";
    ASSERT_TRUE(boost::u32regex_search(text.cbegin(), text.cend(), m, BREAK2_REGEX.get()));
    EXPECT_EQ(m[0].first - text.cbegin(), 3);
}

TEST(PatternsTest, FirstUseFromManyThreadsCompilesOnce) {
    std::vector<const boost::u32regex*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that is already at full size, so no lock is
    // needed; the joins come before the reading.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &BREAK1_REGEX.get(); });
    for (auto& t : threads)
        t.join();
    for (const auto* p : seen)
        EXPECT_EQ(p, seen.front());
}
