#include "managers/CodeSearchPattern.h"

#include <boost/regex/icu.hpp>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// An alternative: a plain text (without "*" and "?") is searched as its case-folded code
/// points; one with wildcards runs as a bit-parallel automaton over the folded name (state i:
/// the first i characters and "?" of the alternative matched; a "*" after state i lets it stay
/// on every visible character); one of more than 63 characters and "?" through the compiled
/// expression. All fold case alike (Unicode simple folding, no locale), and the classes of "*"
/// and "?" are those of the expression's traits.
struct CodeSearchPattern::Compiled {
    std::u32string folded;
    boost::u32regex regex;
    bool literal = false;
    bool automaton = false;
    /// Automaton: the literals (folded) with the states they lead to, the states "?" leads to,
    /// the states a "*" holds, and the accepting state.
    std::vector<std::pair<char32_t, std::uint64_t>> literalSteps;
    std::uint64_t anySteps = 0;
    std::uint64_t starLoops = 0;
    std::uint64_t accept = 0;
    /// The steps and loops of each ASCII character (folded), looked up instead of computed.
    std::array<std::uint64_t, 128> asciiSteps{};
    std::array<std::uint64_t, 128> asciiLoops{};
};

namespace {

constexpr std::uint8_t PRINTABLE = 1;
constexpr std::uint8_t VISIBLE = 2;

/// The classes of "?" ([[:print:]]) and "*" ([[:graph:]]) as the expression's traits define
/// them, so that every way of matching agrees.
struct WildcardClasses {
    boost::icu_regex_traits traits;
    boost::icu_regex_traits::char_class_type print;
    boost::icu_regex_traits::char_class_type graph;
    std::uint8_t ascii[128] = {};
    WildcardClasses() {
        static const UChar32 printName[] = {'p', 'r', 'i', 'n', 't'};
        static const UChar32 graphName[] = {'g', 'r', 'a', 'p', 'h'};
        print = traits.lookup_classname(printName, printName + 5);
        graph = traits.lookup_classname(graphName, graphName + 5);
        for (UChar32 c = 0; c < 128; ++c)
            ascii[c] = compute(c);
    }
    std::uint8_t compute(UChar32 c) const {
        return static_cast<std::uint8_t>((traits.isctype(c, print) ? PRINTABLE : 0) |
                                         (traits.isctype(c, graph) ? VISIBLE : 0));
    }
    std::uint8_t of(char32_t c) const {
        return c < 128 ? ascii[c] : compute(static_cast<UChar32>(c));
    }
};

const WildcardClasses& wildcardClasses() {
    static const WildcardClasses classes;
    return classes;
}

/// The code point at i (a surrogate pair combined; an unpaired surrogate as it is); i moves past
/// it.
char32_t nextCodePoint(const kastr& text, std::size_t& i) {
    char32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

char32_t fold(char32_t c) {
    if (c < 128)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

/// Builds the automaton of an alternative with "*" or "?"; false when it has more steps than
/// the automaton holds.
bool buildAutomaton(const kastr& part, CodeSearchPattern::Compiled& compiled);

/// The text's code points, each case-folded; an unpaired surrogate stays as it is.
void foldInto(const kastr& text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();)
        out.push_back(fold(nextCodePoint(text, i)));
}

/// The name's code points, folded, with the wildcard classes of each.
void foldWithClasses(const kastr& text, std::u32string& out, std::vector<std::uint8_t>& classes) {
    out.clear();
    classes.clear();
    const WildcardClasses& wildcards = wildcardClasses();
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = nextCodePoint(text, i);
        out.push_back(fold(c));
        classes.push_back(wildcards.of(c));
    }
}

bool buildAutomaton(const kastr& part, CodeSearchPattern::Compiled& compiled) {
    int state = 0;
    for (std::size_t i = 0; i < part.size();) {
        const char32_t c = nextCodePoint(part, i);
        if (c == U'*') {
            compiled.starLoops |= std::uint64_t{1} << state;
            continue;
        }
        if (++state > 63)
            return false;
        const std::uint64_t bit = std::uint64_t{1} << state;
        if (c == U'?') {
            compiled.anySteps |= bit;
            continue;
        }
        const char32_t folded = fold(c);
        auto step = std::find_if(compiled.literalSteps.begin(), compiled.literalSteps.end(),
                                 [folded](const auto& entry) { return entry.first == folded; });
        if (step == compiled.literalSteps.end())
            compiled.literalSteps.emplace_back(folded, bit);
        else
            step->second |= bit;
    }
    compiled.accept = std::uint64_t{1} << state;
    compiled.automaton = true;
    const WildcardClasses& wildcards = wildcardClasses();
    for (char32_t c = 0; c < 128; ++c) {
        const std::uint8_t classes = wildcards.of(c);
        std::uint64_t steps = (classes & PRINTABLE) ? compiled.anySteps : 0;
        for (const auto& [literal, bits] : compiled.literalSteps)
            if (literal == fold(c))
                steps |= bits;
        compiled.asciiSteps[c] = steps;
        compiled.asciiLoops[c] = (classes & VISIBLE) ? compiled.starLoops : 0;
    }
    return true;
}

/// Whether the automaton reaches its accepting state on some run of the name (a match never
/// empty: the alternative has a character or "?").
bool runAutomaton(const CodeSearchPattern::Compiled& compiled, const std::u32string& folded,
                  const std::vector<std::uint8_t>& classes) {
    const std::uint8_t* asciiClasses = wildcardClasses().ascii;
    std::uint64_t states = 1;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const char32_t c = folded[i];
        std::uint64_t steps;
        std::uint64_t loops;
        // A character folded into ASCII keeps its own classes (the Kelvin sign folds to "k").
        if (c < 128 && classes[i] == asciiClasses[c]) {
            steps = compiled.asciiSteps[c];
            loops = compiled.asciiLoops[c];
        } else {
            steps = (classes[i] & PRINTABLE) ? compiled.anySteps : 0;
            for (const auto& [literal, bits] : compiled.literalSteps)
                if (literal == c)
                    steps |= bits;
            loops = (classes[i] & VISIBLE) ? compiled.starLoops : 0;
        }
        states = ((states << 1) & steps) | (states & loops);
        if (states & compiled.accept)
            return true;
        states |= 1;
    }
    return false;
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
        if (buildAutomaton(part, *compiled)) {
            parts.push_back(std::move(compiled));
            if (end == kastr::npos)
                break;
            start = end + 1;
            continue;
        }
        compiled = std::make_unique<Compiled>();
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
    thread_local std::vector<std::uint8_t> classes;
    bool nameFolded = false;
    for (const auto& part : parts) {
        if (part->literal || part->automaton) {
            if (!nameFolded) {
                foldWithClasses(name, foldedName, classes);
                nameFolded = true;
            }
            if (part->literal ? foldedName.find(part->folded) != std::u32string::npos
                              : runAutomaton(*part, foldedName, classes))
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
