/*
 * Reads a text once from left to right and sorts each percent sign into a kind: literal pair,
 * named token, conversion or stray. The order of the tests decides between them, and a match moves
 * the position past all it took, so no percent sign counts twice.
 */
#include "uitexts/Placeholders.h"

#include <algorithm>

namespace {

bool isTokenChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}
bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

Placeholders Placeholders::of(std::u16string_view text) {
    Placeholders p;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        std::u16string_view rest = text.substr(i);
        if (rest.starts_with(u"%%")) {
            i += 2;
            continue;
        }
        // A named token first: "%dialog%" must not read as "%d".
        std::size_t k = 1;
        while (k < rest.size() && isTokenChar(rest[k]))
            ++k;
        // k includes the leading percent sign, so 4 means a name of three characters. In "%code%"
        // k stops at 5, on the closing sign, and 6 characters are taken.
        if (k >= 4 && k < rest.size() && rest[k] == u'%' && isLetter(rest[1])) {
            p.tokens.emplace_back(rest.substr(0, k + 1));
            i += k + 1;
            continue;
        }
        std::u16string_view conversion;
        for (std::u16string_view candidate : {u"%ls", u"%s", u"%d", u"%i"})
            if (rest.starts_with(candidate)) {
                conversion = candidate;
                break;
            }
        if (!conversion.empty()) {
            p.conversions.emplace_back(conversion);
            i += conversion.size();
            continue;
        }
        ++p.strayPercents;
        if (rest.size() > 1 && isLetter(rest[1]))
            ++p.suspiciousPercents;
        // Only the sign itself is passed, so in "%ab%" the closing sign is tested anew and becomes
        // a second stray.
        ++i;
    }
    std::sort(p.tokens.begin(), p.tokens.end());
    return p;
}
