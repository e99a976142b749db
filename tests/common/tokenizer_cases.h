#pragma once

#include "utils/kastr.h"

#include <vector>

/// Texts and the tokens they are cut into, shared by the core tokenizer's tests and those of
/// the toolkit-string adapter of the drawing helpers.
struct TokenizerCase {
    kastr text;
    std::vector<kastr> expected;
};

inline std::vector<TokenizerCase> tokenizerCases() {
    const kastr ts = u"\uF475";
    const kastr person = u"\uF476";
    const kastr emoji = u"\U0001F600"; // two UTF-16 units
    return {
        {u"abc def", {u"abc ", u"def"}},
        {u"a, b", {u"a,", u" ", u"b"}},
        {u"a.,b", {u"a.,", u"b"}},
        {u"ab" + ts + u"cd", {u"ab", ts, u"cd"}},
        {u" x", {u" ", u"x"}},
        {u"  ", {u" ", u" "}},
        {u"abc\tdef", {u"abc\t", u"def"}},
        {ts + person, {ts, person}},
        {u"ab" + ts, {u"ab", ts}},
        {u"wo" + emoji + u"rd next", {u"wo" + emoji + u"rd ", u"next"}},
        {u"end.", {u"end."}},
        {u"end -", {u"end -"}},
        {u"x", {u"x"}},
        {u"", {}},
    };
}
