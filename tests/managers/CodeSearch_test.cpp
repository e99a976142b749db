// The code search's matching: the rule's edge cases as one table, Unicode case folding, hostile
// patterns that must compile, and 200 random names and patterns cross-checked against Python's
// re module (python3 computes the expected answers in the test run).

#include "common/test_env.h"
#include "managers/CodeManager.h"
#include "managers/CodeSearchPattern.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

bool matches(const std::string& name, const std::string& pattern) {
    return CodeManager::matchesSearchString(Converter::str2kastr(name),
                                            Converter::str2kastr(pattern));
}

TEST(CodeSearch, MatchingFollowsTheSmallPatternLanguage) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"anything", "", true},
        {"Lab results", "ab", true},
        {"ABBA", "ab", true},
        {"xyz", "ab", false},
        {"abc", "a*c", true},
        {"a-c", "a*c", true},
        {"ac", "a*c", true},
        {"a c", "a*c", false},
        {"abc", "a?c", true},
        {"a c", "a?c", true},
        {"ac", "a?c", false},
        // A later "*" cannot run over a space that "?" can take after an earlier one.
        {"ab c", "a*?*c", true},
        {"a  c", "a*?*c", false},
        {"a b c", "a*b*c", false},
        {"xa-bc", "a*b?", true},
        {"has x", "x;y", true},
        {"has y", "x;y", true},
        {"has z", "x;y", false},
        {"has x", "x;", true},
        {"has y", "x;", false},
        {"has x", ";x", false},
        {"has x", "x;;y", true},
        {"has y", "x;;y", false},
        {"anything", "**", false},
        {"anything", "*", false},
        {"Version 1.5", "1.5", true},
        {"105", "1.5", false},
        {"(a)", "(a)", true},
        {"a+b", "a+b", true},
        {"aab", "a+b", false},
        {"back\\slash", "k\\s", true},
        {"backslash", "k\\s", false},
        {"[x]{2}|^$", "[x]{2}|^$", true},
        {"\xC3\x84pfel", "\xC3\xA4pf", true}, // ä finds Ä
        {"\xC3\xA4pfel", "\xC3\x84PF", true}, // and Ä finds ä
        {"\xE2\x84\xAA"
         "1",
         "k?", true},                        // the Kelvin sign folds to "k"
        {"x\xF0\x9F\x98\x80y", "x?y", true}, // a surrogate pair is one character
        {"x\xF0\x9F\x98\x80\xF0\x9F\x98\x80y", "x?y", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(CodeSearch, EveryPatternCompiles) {
    const std::string hostile[] = {"\\",      "(",  ")",           "[",   "]",   "{",  "}",  "+",
                                   "|",       "^",  "$",           ".",   "*;",  ";*", "?*", "\\*",
                                   "(?<x>a)", "a{", "[[:graph:]]", "\\Q", "\\E", ";;;"};
    for (const std::string& pattern : hostile)
        EXPECT_NO_THROW(matches("some name (with) [all] {sorts} of $ymbols ^ | + . \\", pattern))
            << pattern;
    EXPECT_NO_THROW(matches("x", std::string(10000, 'a')));
    EXPECT_NO_THROW(matches(std::string(10000, 'a'), "a*a?a"));
    EXPECT_TRUE(matches(std::string(10000, 'a'), "aaa"));
    // The longest alternative the automaton holds (63 characters and "?"), and longer ones,
    // which keep their meaning through the expression.
    std::string longest(62, 'a');
    longest += '?';
    EXPECT_TRUE(matches(std::string(63, 'a'), longest));
    EXPECT_FALSE(matches(std::string(62, 'a'), longest));
    const std::string seventy(70, 'a');
    std::string anyAfter = seventy;
    anyAfter += '?';
    EXPECT_TRUE(matches(std::string(80, 'a'), anyAfter));
    EXPECT_FALSE(matches(seventy, anyAfter));
    std::string name = "x";
    name.append(seventy).append("-y");
    std::string starred = "X";
    starred.append(seventy).append("*y");
    EXPECT_TRUE(matches(name, starred));
}

TEST(CodeSearch, RandomNamesAndPatternsAgreeWithPython) {
    std::mt19937 random(20261219);
    const std::vector<std::string> nameChars = {"a", "b", "c",  "A", "B",        " ",       "-",
                                                ".", "(", "\\", "1", "\xC3\xA4", "\xC3\x84"};
    const std::vector<std::string> patternChars = {"a", "b", "A", "c",  " ", "*",       "?",
                                                   ";", ".", "(", "\\", "1", "\xC3\xA4"};
    auto pick = [&random](const std::vector<std::string>& from, int maxLength) {
        std::string out;
        const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
        for (int i = 0; i < length; ++i)
            out += from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        return out;
    };
    struct Pair {
        std::string name;
        std::string pattern;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < 200; ++i)
        pairs.push_back({pick(nameChars, 8), pick(patternChars, 4)});

    const std::filesystem::path dir = katest::processHome();
    const std::filesystem::path input = dir / "code_search_pairs.txt";
    const std::filesystem::path script = dir / "code_search_check.py";
    {
        std::ofstream out(input, std::ios::binary);
        for (const Pair& p : pairs)
            out << p.name << '\t' << p.pattern << '\n';
    }
    {
        // The rule written in Python: "*" is a run of visible characters, "?" one printable
        // character, every other character literal; an empty or all-"*" part ends the test.
        std::ofstream out(script, std::ios::binary);
        out << "import re, sys\n"
               "GRAPH = '[^\\\\s\\\\x00-\\\\x1f\\\\x7f]'\n"
               "PRINT = '[^\\\\x00-\\\\x1f\\\\x7f\\\\t\\\\n\\\\r\\\\x0b\\\\x0c]'\n"
               "def match(name, pattern):\n"
               "    if pattern == '':\n"
               "        return True\n"
               "    for part in pattern.split(';'):\n"
               "        if part == '' or set(part) == {'*'}:\n"
               "            return False\n"
               "        rx = ''.join(GRAPH + '*' if c == '*' else PRINT if c == '?' "
               "else re.escape(c) for c in part)\n"
               "        m = re.search(rx, name, re.IGNORECASE)\n"
               "        if m and m.start() != len(name):\n"
               "            return True\n"
               "    return False\n"
               "for line in open(sys.argv[1], encoding='utf-8'):\n"
               "    name, pattern = line.rstrip('\\n').split('\\t')\n"
               "    print(1 if match(name, pattern) else 0)\n";
    }
    const std::string command =
        "python3 " + katest::shellQuote(script.string()) + " " + katest::shellQuote(input.string());
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<int> expected;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe))
        if (c == '0' || c == '1')
            expected.push_back(c - '0');
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(expected.size(), pairs.size());
    int matched = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(matches(pairs[i].name, pairs[i].pattern), expected[i] == 1)
            << "'" << pairs[i].name << "' ~ '" << pairs[i].pattern << "'";
        matched += expected[i];
    }
    EXPECT_GT(matched, 10) << "the cases must not all be refusals";
    std::filesystem::remove(input);
    std::filesystem::remove(script);
}

} // namespace
