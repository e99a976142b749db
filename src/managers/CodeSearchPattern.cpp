#include "managers/CodeSearchPattern.h"

#include <boost/regex/icu.hpp>

struct CodeSearchPattern::Compiled {
    boost::u32regex regex;
};

namespace {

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
        const kastr expression = toExpression(part);
        auto compiled = std::make_unique<Compiled>();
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
    for (const auto& part : parts) {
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
