#include "managers/CodeSearchPattern.h"

#include <boost/regex/icu.hpp>
#include <unicode/uchar.h>

#include <algorithm>
#include <string>

/// An alternative: a plain text (without "*" and "?") is searched as its case-folded code
/// points, anything else through the compiled expression; both fold case alike (Unicode simple
/// folding, no locale).
struct CodeSearchPattern::Compiled {
    std::u32string folded;
    boost::u32regex regex;
    bool literal = false;
};

namespace {

/// The text's code points, each case-folded; an unpaired surrogate stays as it is.
void foldInto(const kastr& text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(
            static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)));
    }
}

/// The alternative as a regular expression: the syntax characters escaped (the backslash
/// first, so the added ones are not doubled), "*" and "?" turned into their classes.
kastr toExpression(const kastr& part) {
    static const kastr special = u".[]{}()+|^$";
    kastr out;
    out.reserve(part.size() * 2);
    for (char16_t c : part) {
        if (c == u'\\')
            out += u"\\\\";
        else if (special.find(c) != kastr::npos) {
            out += u'\\';
            out += c;
        } else if (c == u'*')
            out += u"[[:graph:]]*";
        else if (c == u'?')
            out += u"[[:print:]]";
        else
            out += c;
    }
    return out;
}

} // namespace

CodeSearchPattern::CodeSearchPattern(const kastr& pattern) {
    if (pattern.empty()) {
        matchAll = true;
        return;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = pattern.find(u';', start);
        const kastr part = pattern.substr(start, end == kastr::npos ? kastr::npos : end - start);
        // An empty alternative, or one of "*" only, refuses everything from here on.
        if (part.empty() || part.find_first_not_of(u'*') == kastr::npos)
            break;
        auto compiled = std::make_unique<Compiled>();
        if (part.find_first_of(u"*?") == kastr::npos) {
            compiled->literal = true;
            foldInto(part, compiled->folded);
            parts.push_back(std::move(compiled));
            if (end == kastr::npos)
                break;
            start = end + 1;
            continue;
        }
        const kastr expression = toExpression(part);
        compiled->regex =
            boost::make_u32regex(expression.data(), expression.data() + expression.size(),
                                 boost::regex_constants::perl | boost::regex_constants::icase);
        parts.push_back(std::move(compiled));
        if (end == kastr::npos)
            break;
        start = end + 1;
    }
}

CodeSearchPattern::~CodeSearchPattern() = default;
CodeSearchPattern::CodeSearchPattern(CodeSearchPattern&&) noexcept = default;
CodeSearchPattern& CodeSearchPattern::operator=(CodeSearchPattern&&) noexcept = default;

bool CodeSearchPattern::matches(const kastr& name) const {
    if (matchAll)
        return true;
    thread_local std::u32string foldedName;
    bool nameFolded = false;
    for (const auto& part : parts) {
        if (part->literal) {
            if (!nameFolded) {
                foldInto(name, foldedName);
                nameFolded = true;
            }
            if (foldedName.find(part->folded) != std::u32string::npos)
                return true;
            continue;
        }
        boost::match_results<kastr::const_iterator> found;
        if (boost::u32regex_search(name.cbegin(), name.cend(), found, part->regex) &&
            found.position() != static_cast<std::ptrdiff_t>(name.size()))
            return true;
    }
    return false;
}

bool CodeSearchPattern::matchesSearchString(const kastr& name, const kastr& pattern) {
    return CodeSearchPattern(pattern).matches(name);
}
