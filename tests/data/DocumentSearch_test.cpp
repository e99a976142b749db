#include "data/Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::shared_ptr<Document> docWith(const kastr& content) {
    auto doc = std::make_shared<Document>();
    doc->setContent(content, Document::computeParaStarts(content));
    return doc;
}

std::string describe(const std::vector<Range>& ranges) {
    std::string s;
    for (const Range& r : ranges)
        s += "(" + std::to_string(r.getStart()) + "," + std::to_string(r.getLength()) + ")";
    return s;
}

} // namespace

TEST(DocumentFind, TermsWildcardsCaseAndWholeWords) {
    // Positions: "Hallo" 0, "hallo" 12, the timestamp marker 17, "ha?lo" 20, "(a)" 26, the
    // paragraph separator 31, "allo" 32, "a.b" 37, "axb" 41.
    const kastr text = u"Hallo Welt. hallo\uF475x ha?lo (a) h\u2029allo a.b axb";
    auto doc = docWith(text);
    struct Case {
        const char* name;
        const char16_t* term;
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {"plain search ignores case", u"hallo", SEARCH_DEFAULT, "(0,5)(12,5)"},
        {"case-sensitive", u"hallo", SEARCH_CASE_SENSITIVE, "(12,5)"},
        {"? is one character, never a marker or separator", u"h?llo", SEARCH_DEFAULT,
         "(0,5)(12,5)"},
        {"a literal ? in the text is matched by ?", u"ha?lo", SEARCH_CASE_SENSITIVE,
         "(12,5)(20,5)"},
        {"* is the shortest run", u"h*o", SEARCH_DEFAULT, "(0,5)(12,5)(20,5)"},
        {"a trailing * is the rest of the word, up to a marker", u"hal*", SEARCH_DEFAULT,
         "(0,5)(12,5)"},
        {"terms made only of * and empty terms are skipped", u"*;;**", SEARCH_DEFAULT, ""},
        {"a part of a word", u"all", SEARCH_DEFAULT, "(1,3)(13,3)(32,3)"},
        {"whole words only", u"all", SEARCH_WHOLE_WORD, ""},
        {"whole word hits", u"hallo", SEARCH_WHOLE_WORD | SEARCH_CASE_SENSITIVE, "(12,5)"},
        {"regular-expression characters are literal", u"a.b", SEARCH_DEFAULT, "(37,3)"},
        {"parentheses are literal", u"(a)", SEARCH_DEFAULT, "(26,3)"},
        {"as a regular expression the dot matches any character", u"a.b", SEARCH_REGEX,
         "(37,3)(41,3)"},
        {"overlapping hits of several terms: the earlier, longer one is kept", u"all;Hallo",
         SEARCH_DEFAULT, "(0,5)(12,5)(32,3)"},
        {"a hit that starts inside the previous kept hit is dropped", u"Hallo W;lo We",
         SEARCH_DEFAULT, "(0,7)"},
    };
    for (const Case& c : cases) {
        const FindResult hits = doc->find(c.term, c.mode);
        EXPECT_EQ(describe(hits), c.expected) << c.name;
        EXPECT_TRUE(hits.isValid()) << c.name;
    }
}

// The wildcards over a text with accented words, a timestamp marker inside a word, a tab and a
// paragraph separator: a trailing "*" runs to the end of the word (white space, a marker or the
// separator ends it, punctuation does not); a "*" inside a term stays the shortest run, which
// crosses white space; "?" is one character other than a marker or the separator.
TEST(DocumentFind, TheWildcardsAndWhereTheirRunsEnd) {
    // Positions: "café" 3, "über" 13, "Schule." 18, the separator 25, "Cafés" 26,
    // "und" 32, "caf" 36 before the timestamp marker 39, "cafe" 42 before a tab, "ab" 52,
    // "axyb" 55, "a" 60 before the separator 61, "(caf)" 64.
    auto doc = docWith(u"Im caf\u00E9 it's \u00FCber Schule.\u2029Caf\u00E9s und caf\uF475x "
                       u"cafe\tnext ab axyb a\u2029b (caf)");
    struct Case {
        const char* name;
        const char16_t* term;
        const char* expected;
    };
    const Case cases[] = {
        {"a stem: each word it begins, to the word's end", u"caf*",
         "(3,4)(26,5)(36,3)(42,4)(65,4)"},
        {"a trailing * after an accented letter", u"\u00FCber*", "(13,4)"},
        {"a trailing * takes punctuation of the word", u"sch*", "(18,7)"},
        {"a * inside a term is the shortest run, across white space", u"a*b",
         "(4,11)(43,11)(55,4)"},
        {"? is one character", u"c?f", "(3,3)(26,3)(36,3)(42,3)(65,3)"},
        {"? after a stem never stands for the marker", u"caf?", "(3,4)(26,4)(42,4)(65,4)"},
        {"alternatives with trailing stars", u"ca*;sch*", "(3,4)(18,7)(26,5)(36,3)(42,4)(65,4)"},
        {"a stem beside a plain word", u"caf*;und", "(3,4)(26,5)(32,3)(36,3)(42,4)(65,4)"},
        {"a trailing * after one letter", u"x*", "(40,1)(49,2)(56,3)"},
    };
    for (const Case& c : cases) {
        const FindResult hits = doc->find(c.term, SEARCH_DEFAULT);
        EXPECT_EQ(describe(hits), c.expected) << c.name;
        EXPECT_TRUE(hits.isValid()) << c.name;
    }
    // "?" alone: every character but the markers and the separator.
    EXPECT_EQ(describe(docWith(u"a\uF475b\u2029\uF476c ")->find(u"?", SEARCH_DEFAULT)),
              "(0,1)(2,1)(5,1)(6,1)");
}

TEST(DocumentFind, AnInvalidPatternGivesNoHitsAndSaysSo) {
    auto doc = docWith(u"one (two) three");
    FindResult bad = doc->find(u"(", SEARCH_REGEX);
    EXPECT_TRUE(bad.empty());
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(bad.getInvalidTerm(), u"(");
    EXPECT_FALSE(bad.getError().empty());
    // The valid alternatives still give their hits.
    FindResult mixed = doc->find(u"[;three", SEARCH_REGEX);
    EXPECT_EQ(describe(mixed), "(10,5)");
    EXPECT_FALSE(mixed.isValid());
    EXPECT_EQ(mixed.getInvalidTerm(), u"[");
    // Without the regular-expression bit the same characters are plain text.
    FindResult literal = doc->find(u"(", SEARCH_DEFAULT);
    EXPECT_EQ(describe(literal), "(4,1)");
    EXPECT_TRUE(literal.isValid());
}

TEST(DocumentFind, RangesSurrogatesAndWordBoundariesAtTheRangeStart) {
    // A pair outside the basic plane counts two; a lone surrogate does not stop the search.
    auto doc = docWith(u"\U0001F600x \xD800x word");
    EXPECT_EQ(describe(doc->find(u"x", SEARCH_DEFAULT)), "(2,1)(5,1)");
    EXPECT_EQ(describe(doc->find(u"word", Range(6, 5), SEARCH_DEFAULT)), "(7,4)");
    EXPECT_EQ(describe(doc->find(u"word", Range(0, 9), SEARCH_DEFAULT)), "");
    // A range that starts inside a word: the word boundary looks at the character before.
    auto words = docWith(u"abcd cd");
    EXPECT_EQ(describe(words->find(u"cd", Range(2, 5), SEARCH_WHOLE_WORD)), "(5,2)");
}

TEST(DocumentWords, WordHelpers) {
    //                 0123456789012345678
    auto doc = docWith(u"one (two)  three\u2029\uF476four");
    EXPECT_EQ(doc->getWordRange(1), Range(0, 3));
    EXPECT_EQ(doc->getWordRange(3), Range(0, 3)); // the caret at a word's end
    EXPECT_EQ(doc->getWordRange(10), Range::NULL_RANGE);
    EXPECT_EQ(doc->getWordRange(5), Range(5, 3));
    EXPECT_EQ(doc->getWordBefore(10), Range(5, 3));
    EXPECT_EQ(doc->getWordAfter(8), Range(11, 5));
    EXPECT_EQ(doc->getWordstartOnLeft(13), Range(11, 5).getStart());
    EXPECT_EQ(doc->getWordstartOnLeft(0), 0);
    EXPECT_EQ(doc->getNextWordBegin(1), 5);
    EXPECT_EQ(doc->getNextWordBegin(18), doc->getContentLength());
    EXPECT_EQ(doc->getWordCountInRange(Range(0, doc->getContentLength())), 4);
    EXPECT_EQ(doc->getWordCountInRange(Range(1, 5)), 2);
    EXPECT_EQ(doc->findFirstInRange(u"()", 2, 10), 2);
    EXPECT_EQ(doc->findFirstInRange(u"#", 0, 10), -1);
    EXPECT_EQ(doc->getRangeBoundedByCharClass(6, u"()"), Range(5, 3));
    EXPECT_EQ(doc->getRangeBoundedByCharClass(99, u"()"), Range::NULL_RANGE);
    EXPECT_EQ(doc->getRangeByWords(Range(6, 1), 1), Range(0, 16));
    EXPECT_EQ(doc->getRangeByWords(Range(12, 1), 0), Range(11, 5));
    EXPECT_EQ(doc->getRangeByParagraphBounding(Range(12, 1)), Range(0, 17));
    EXPECT_EQ(doc->getRangeByParagraphBounding(Range(18, 1)), Range(17, 5));
}

TEST(DocumentFind, ARangeDeepInALongTextFindsAsTheWholeText) {
    // A range far behind the start, with its previous character and a look-behind before it.
    kastr text;
    for (int i = 0; i < 2000; ++i)
        text += u"alpha beta ";
    auto doc = docWith(text);
    const Range range(11 * 1500 + 3, 40);
    const struct {
        const char16_t* term;
        int mode;
    } cases[] = {{u"beta", SEARCH_DEFAULT},
                 {u"ta al", SEARCH_DEFAULT},
                 {u"pha", SEARCH_WHOLE_WORD},
                 {u"(?<=alpha )beta", SEARCH_REGEX},
                 {u"\\bal", SEARCH_REGEX}};
    for (const auto& c : cases) {
        std::vector<Range> expected;
        for (const Range& hit : doc->find(c.term, c.mode))
            if (hit.getStart() >= range.getStart() && hit.getEnd() <= range.getEnd())
                expected.push_back(hit);
        const FindResult found = doc->find(c.term, range, c.mode);
        EXPECT_EQ(describe(found), describe(expected)) << c.mode;
        EXPECT_TRUE(found.isValid());
    }
}
