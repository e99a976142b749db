// The RTF grammar: the only translation unit that instantiates the parser library's templates,
// once, over const char*. Keep every other file free of the parser headers so that this one is
// rebuilt only when the grammar itself changes.
#include "import/rtf/RtfGrammar.h"

#include "import/rtf/KaDocument.h"
#include "import/rtf/RtfKeywords.h"
#include "import/rtf/RtfState.h"

#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/bind/bind_member_function.hpp>
#include <boost/phoenix/bind/bind_member_variable.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/phoenix/stl/container.hpp>
#include <boost/spirit/include/qi.hpp>

#include <utf8.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace ka::rtf::parser {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
using It = const char*;

namespace {

/// Thrown by the actions to end a parse at once as failed (nesting too deep, binary data past
/// the end, step budget used up); caught by RtfGrammar::parse.
struct ParseAbort {};

using ByteTable = std::array<bool, 256>;

template <typename Pred> ByteTable makeTable(Pred pred) {
    ByteTable table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = pred(b);
    return table;
}

// Byte classes by the ISO-8859-1 classification, independent of the process locale.
bool isLetter(int b) {
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0xC0 && b <= 0xD6) ||
           (b >= 0xD8 && b <= 0xF6) || (b >= 0xF8);
}
bool isAlnum(int b) {
    return isLetter(b) || (b >= 0x30 && b <= 0x39) || b == 0xB2 || b == 0xB3 || b == 0xB9;
}
bool isWhite(int b) {
    return (b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0xA0;
}

const ByteTable LETTERS = makeTable(isLetter);
const ByteTable ALNUMS = makeTable(isAlnum);
const ByteTable WHITES = makeTable(isWhite);
const ByteTable TABS = makeTable([](int b) { return b == 0x09; });
// Control bytes that are dropped. 0x80-0x9F are text in the active code page.
const ByteTable DROPPED = makeTable([](int b) { return (b < 0x20 && b != 0x09) || b == 0x7F; });
const ByteTable PLAIN =
    makeTable([](int b) { return b >= 0x20 && b < 0x7F && b != '{' && b != '}' && b != '\\'; });
const ByteTable TS_VALUE =
    makeTable([](int b) { return b != '{' && b != '}' && b != '\\' && b != ' '; });
const ByteTable SPEAKER_VALUE =
    makeTable([](int b) { return b != '{' && b != '}' && b != '\\' && b != ' ' && b != '#'; });

inline unsigned char byteAt(It it) {
    return static_cast<unsigned char>(*it);
}

/// One byte of a class; its attribute is the byte.
struct ByteClass : qi::primitive_parser<ByteClass> {
    template <typename Context, typename Iterator> struct attribute { using type = char; };
    explicit ByteClass(const ByteTable& table) : table(&table) {}

    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&,
               Attribute& attr) const {
        if (first == last || !(*table)[byteAt(first)])
            return false;
        boost::spirit::traits::assign_to(*first, attr);
        ++first;
        return true;
    }
    template <typename Context> boost::spirit::info what(Context&) const {
        return boost::spirit::info("byte-class");
    }
    const ByteTable* table;
};

/// Reads an optional sign and one to ten digits; a value that fits an int is taken, else the
/// value is 1 and nothing is consumed. Then one space is consumed as the delimiter; any other
/// letter or digit makes the parameter fail.
bool readParameter(It& first, It last, int& value) {
    It it = first;
    bool negative = false;
    if (it != last && (*it == '+' || *it == '-')) {
        negative = *it == '-';
        ++it;
    }
    long long number = 0;
    int digits = 0;
    while (it != last && digits < 10 && *it >= '0' && *it <= '9') {
        number = number * 10 + (*it - '0');
        ++it;
        ++digits;
    }
    if (negative)
        number = -number;
    It rest = first;
    value = 1;
    if (digits > 0 && number >= INT32_MIN && number <= INT32_MAX) {
        value = static_cast<int>(number);
        rest = it;
    }
    if (rest != last) {
        if (*rest == ' ')
            ++rest;
        else if (ALNUMS[byteAt(rest)])
            return false;
    }
    first = rest;
    return true;
}

struct Parameter : qi::primitive_parser<Parameter> {
    template <typename Context, typename Iterator> struct attribute { using type = int; };
    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&,
               Attribute& attr) const {
        int value = 1;
        if (!readParameter(first, last, value))
            return false;
        boost::spirit::traits::assign_to(value, attr);
        return true;
    }
    template <typename Context> boost::spirit::info what(Context&) const {
        return boost::spirit::info("parameter");
    }
};

/// "bin" with its byte count (after the backslash), then that many bytes of binary data, which
/// are skipped unread. A count beyond the end of the input fails the whole parse.
struct BinaryData : qi::primitive_parser<BinaryData> {
    template <typename Context, typename Iterator> struct attribute {
        using type = boost::spirit::unused_type;
    };
    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&, Attribute&) const {
        It it = first;
        if (last - it < 3 || it[0] != 'b' || it[1] != 'i' || it[2] != 'n')
            return false;
        it += 3;
        if (it != last && LETTERS[byteAt(it)])
            return false;
        int count = 1;
        if (!readParameter(it, last, count))
            return false;
        if (count > 0) {
            if (last - it < count)
                throw ParseAbort{};
            it += count;
        }
        first = it;
        return true;
    }
    template <typename Context> boost::spirit::info what(Context&) const {
        return boost::spirit::info("bin");
    }
};

/// Consumes everything up to the end of the input.
struct Rest : qi::primitive_parser<Rest> {
    template <typename Context, typename Iterator> struct attribute {
        using type = boost::spirit::unused_type;
    };
    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&, Attribute&) const {
        first = last;
        return true;
    }
    template <typename Context> boost::spirit::info what(Context&) const {
        return boost::spirit::info("rest");
    }
};

/// The actions of the grammar: the document, the parser state, the nesting depth and the step
/// budget that bounds backtracking.
struct Actions {
    explicit Actions(KaDocument& document) : doc(document) {}

    // Text from a Unicode escape comes through `add` as well, once the escape is read: a high
    // surrogate gives nothing and waits, and only the escape right after it may pair with it.
    void add(const std::string& text) {
        if (text.empty())
            return;
        endSurrogate();
        doc.addText(text);
    }
    void addRun(const std::string& text) {
        spend(text.size());
        endSurrogate();
        doc.addText(text);
    }
    /// A high surrogate that nothing paired with becomes U+FFFD where it stood.
    void endSurrogate() {
        if (state.dropPendingSurrogate())
            doc.addText("\xEF\xBF\xBD");
    }
    void spend(std::size_t steps) {
        if (steps > budget)
            throw ParseAbort{};
        budget -= steps;
    }
    void nest() {
        if (++depth > RtfGrammar::MAX_NESTING_DEPTH)
            throw ParseAbort{};
        spend(1);
    }
    void unnest() { --depth; }
    void enterGroup() {
        nest();
        endSurrogate();
        state.saveState();
        doc.saveCommands();
    }
    void leaveGroup() {
        unnest();
        endSurrogate();
        state.restoreState();
        doc.restoreCommands();
    }
    void dropGroup() {
        unnest();
        state.discardSavedState();
        doc.discardSavedCommands();
    }
    void controlWord(CommandEnum command, int param, const std::string& word) {
        // A change of the fallback count between the halves of a pair keeps the pair.
        if (word != "uc")
            endSurrogate();
        doc.evaluateCommand(command, param);
        state.evalControl(word, param);
    }
    std::string hex(unsigned byte) { return state.evalHexChar(static_cast<int>(byte)); }
    std::string unicode(int number) { return state.evalUnicodeChar(number); }
    int unicodeCount() const { return state.getUnicodeCount(); }
    void addFonts(const std::vector<Font>& fonts) { state.addFonts(fonts); }
    void setTsFormat(const std::string& value) { doc.setTsFormat(value); }
    void setSpeakerList(const std::string& value) { doc.setSpeakerList(value); }

    /// A raw byte 0x80-0xFF at first: a whole UTF-8 sequence when the document declared no code
    /// page and the bytes form one, else the byte decoded like a hex escape of it.
    std::string rawText(It& first, It last) {
        if (!state.hasDeclaredCodepage()) {
            const std::size_t n = utf8SequenceLength(first, last);
            if (n > 0) {
                std::string bytes(first, first + n);
                first += n;
                return bytes;
            }
        }
        const unsigned char b = byteAt(first);
        ++first;
        return state.evalHexChar(b);
    }

    /// The length of the UTF-8 sequence at first (utfcpp's checks: no overlong form, no
    /// surrogate, nothing beyond U+10FFFF); 0 when the bytes form none.
    static std::size_t utf8SequenceLength(It first, It last) {
        const unsigned char lead = byteAt(first);
        const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (n == 0 || static_cast<std::size_t>(last - first) < n)
            return 0;
        const It end = first + static_cast<std::ptrdiff_t>(n);
        return utf8::is_valid(first, end) ? n : 0;
    }

    KaDocument& doc;
    RtfState state;
    int depth = 0;
    std::size_t budget = 0;
};

/// Raw text bytes 0x80-0xFF (see Actions::rawText).
struct RawText : qi::primitive_parser<RawText> {
    template <typename Context, typename Iterator> struct attribute { using type = std::string; };
    explicit RawText(Actions& actions) : actions(&actions) {}
    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&,
               Attribute& attr) const {
        if (first == last || byteAt(first) < 0x80)
            return false;
        boost::spirit::traits::assign_to(actions->rawText(first, last), attr);
        return true;
    }
    template <typename Context> boost::spirit::info what(Context&) const {
        return boost::spirit::info("raw-text");
    }
    Actions* actions;
};

/// A run of printable ASCII text bytes other than braces and backslashes: the common case of
/// running text, read in one step.
struct PlainRun : qi::primitive_parser<PlainRun> {
    template <typename Context, typename Iterator> struct attribute { using type = std::string; };
    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper&,
               Attribute& attr) const {
        It it = first;
        while (it != last && PLAIN[byteAt(it)])
            ++it;
        if (it == first)
            return false;
        boost::spirit::traits::assign_to(std::string(first, it), attr);
        first = it;
        return true;
    }
    template <typename Context> boost::spirit::info what(Context&) const {
        return boost::spirit::info("plain-run");
    }
};

/// A parser object as an expression of the parser library, so that it takes actions and
/// operators like the library's own parsers.
template <typename Parser> typename boost::proto::terminal<Parser>::type asTerminal(Parser parser) {
    return {parser};
}

struct Grammar : qi::grammar<It> {
    explicit Grammar(Actions& a) : Grammar::base_type(root) {
        using qi::_1;
        using qi::_a;
        using qi::_b;
        using qi::_c;
        using qi::_val;
        using qi::eps;
        using qi::lit;

        const auto letter = asTerminal(ByteClass(LETTERS));
        const auto white = asTerminal(ByteClass(WHITES));
        const auto tab = asTerminal(ByteClass(TABS));
        const auto dropped = asTerminal(ByteClass(DROPPED));
        const auto plainByte = asTerminal(ByteClass(PLAIN));
        const auto tsByte = asTerminal(ByteClass(TS_VALUE));
        const auto speakerByte = asTerminal(ByteClass(SPEAKER_VALUE));
        const auto parameter = asTerminal(Parameter());
        const auto binaryData = asTerminal(BinaryData());
        const auto rest = asTerminal(Rest());
        const auto plainRun = asTerminal(PlainRun());
        const auto raw = asTerminal(RawText(a));
        const qi::uint_parser<unsigned, 16, 2, 2> hex2;
        Actions* act = &a;

        root = lit('{') >> +contentUnit >> lit('}') >> rest;

        contentUnit = plainRun[phx::bind(&Actions::addRun, act, _1)] |
                      text[phx::bind(&Actions::add, act, _1)] | control | ignoredGroup | group;
        collectedUnit =
            plainRun[phx::bind(&Actions::spend, act, 1u)] | text | control | ignoredGroup | group;
        ignoredContent = plainRun[phx::bind(&Actions::spend, act, 1u)] | text | control |
                         ignoredGroup | collectingGroup;

        text = character[_val = _1];
        character =
            (lit('\\') >> (specialChar | controlSymbol | unicodeChar | hexChar))[_val = _1] |
            tab[_val = _1] | dropped | raw[_val = _1] | plainByte[_val = _1];
        specialChar = specChars[_val = _1] >> !letter >> qi::omit[parameter];
        controlSymbol = csymbols[_val = _1];
        unicodeChar = lit('u') >> !letter >>
                      parameter[_val = phx::bind(&Actions::unicode, act, _1)] >> unicodeSkip;
        // The fallback of a Unicode escape: as many text units as the skip count says, white
        // space not counted; a brace, a control word (another Unicode escape too) or the end of
        // the input ends it early, so a skip count larger than what follows ends at the group's
        // end, and escapes written without their fallback all read.
        unicodeSkip = eps[_a = phx::bind(&Actions::unicodeCount, act)] >>
                      *(eps(_a > 0) >> *white >> (skippedUnit[_a -= 1] | eps[_a = 0]));
        // One skipped unit: a character, a control word that stands for one or a hex escape,
        // passed over as a whole without being read as text or nesting anything.
        skippedUnit = (lit('\\') >> (specialChar | controlSymbol | (lit('\'') >> hex2))) | tab |
                      dropped | raw | plainByte;
        hexChar = lit('\'') >> hex2[_val = phx::bind(&Actions::hex, act, _1)];
        lineBreak = lit("\r\n") | lit('\n') | lit('\r');

        control =
            lit('\\') >> eps[phx::bind(&Actions::spend, act, 1u)] >>
            (binaryData | fontTable[phx::bind(&Actions::addFonts, act, _1)] | info | controlWord);
        controlWord = controlName[(_a = phx::bind(&getCE, _1), _c = _1)] >> parameter[_b = _1] >>
                      eps[phx::bind(&Actions::controlWord, act, _a, _b, _c)];
        controlName = +letter;

        group = lit('{') >> eps[phx::bind(&Actions::enterGroup, act)] >>
                ((*contentUnit >> lit('}'))[phx::bind(&Actions::leaveGroup, act)] |
                 (eps[phx::bind(&Actions::dropGroup, act)] >> eps(false)));
        collectingGroup = lit('{') >> eps[phx::bind(&Actions::enterGroup, act)] >>
                          ((*collectedUnit >> lit('}'))[phx::bind(&Actions::leaveGroup, act)] |
                           (eps[phx::bind(&Actions::dropGroup, act)] >> eps(false)));
        ignoredGroup = lit('{') >> lit('\\') >> (lit('*') | (ignDests >> !letter)) >>
                       eps[phx::bind(&Actions::enterGroup, act)] >>
                       ((*ignoredContent >> lit('}'))[phx::bind(&Actions::leaveGroup, act)] |
                        (eps[phx::bind(&Actions::dropGroup, act)] >> eps(false)));

        // Header: the font table. Line breaks and spaces between entries, and line breaks
        // right after the word, belong to the table.
        fontTable = lit("fonttbl") >> eps[phx::bind(&Actions::nest, act)] >>
                    ((fontEntries[_val = _1] >> eps[phx::bind(&Actions::unnest, act)]) |
                     (eps[phx::bind(&Actions::unnest, act)] >> eps(false)));
        fontEntries = -lit(' ') >> *lineBreak >>
                      +(fontEntry[phx::push_back(_val, _1)] >> *(lineBreak | lit(' ')));
        fontEntry = (lit('{') >> eps[phx::bind(&Actions::enterGroup, act)] >>
                     ((font[_val = _1] >> lit('}'))[phx::bind(&Actions::leaveGroup, act)] |
                      (eps[phx::bind(&Actions::dropGroup, act)] >> eps(false)))) |
                    font[_val = _1];
        font =
            -themeFont >> lit("\\f") >> parameter[phx::bind(&Font::number, _val) = _1] >>
            +(!lit(';') >> ((lit("\\fcharset") >> parameter[phx::bind(&Font::charset, _val) = _1]) |
                            (lit("\\cpg") >> parameter[phx::bind(&Font::codepage, _val) = _1]) |
                            text | control | ignoredGroup | collectingGroup)) >>
            lit(';');
        themeFont = lit("\\fbiminor") | lit("\\fdbminor") | lit("\\fhiminor") | lit("\\flominor") |
                    lit("\\fbimajor") | lit("\\fdbmajor") | lit("\\fhimajor") | lit("\\flomajor");

        // Header: the information group with the document comment. Line breaks between its
        // items belong to it.
        info = lit("info") >> eps[phx::bind(&Actions::nest, act)] >>
               ((infoBody >> eps[phx::bind(&Actions::unnest, act)]) |
                (eps[phx::bind(&Actions::unnest, act)] >> eps(false)));
        infoBody = -lit(' ') >> *lineBreak >> +(infoItem >> *lineBreak);
        infoItem = (lit('{') >> eps[phx::bind(&Actions::enterGroup, act)] >>
                    ((docComment >> lit('}'))[phx::bind(&Actions::leaveGroup, act)] |
                     (eps[phx::bind(&Actions::dropGroup, act)] >> eps(false)))) |
                   docComment | control | ignoredGroup | collectingGroup;
        docComment = lit("\\doccomm") >>
                     *(-lit(' ') >> (tsFormat[phx::bind(&Actions::setTsFormat, act, _1)] |
                                     speakerList[phx::bind(&Actions::setSpeakerList, act, _1)]) >>
                       *lineBreak);
        tsFormat = lit("TS:") >> *tsByte;
        speakerList = lit("#SPEAKER_LIST_START#") >> *speakerByte >> lit("#SPEAKER_LIST_END#");
    }

    qi::rule<It> root, contentUnit, collectedUnit, ignoredContent, skippedUnit, lineBreak, control,
        group, collectingGroup, ignoredGroup, themeFont, info, infoBody, infoItem, docComment;
    qi::rule<It, std::string()> text, character, specialChar, controlSymbol, unicodeChar, hexChar,
        controlName, tsFormat, speakerList;
    qi::rule<It, qi::locals<int>> unicodeSkip;
    qi::rule<It, qi::locals<CommandEnum, int, std::string>> controlWord;
    qi::rule<It, std::vector<Font>()> fontTable, fontEntries;
    qi::rule<It, Font()> fontEntry, font;
};

} // namespace

struct RtfGrammar::Impl {
    explicit Impl(KaDocument& document) : actions(document), grammar(actions) {}
    Actions actions;
    Grammar grammar;
};

RtfGrammar::RtfGrammar(KaDocument& document) : impl_(std::make_unique<Impl>(document)) {}
RtfGrammar::~RtfGrammar() = default;

bool RtfGrammar::parse(const char* first, const char* last) {
    if (!first || first >= last)
        return false;
    // Backtracking over header alternatives re-reads input; the budget bounds the total work
    // to a fixed multiple of the input size however the input is built.
    impl_->actions.budget = static_cast<std::size_t>(last - first) * 64 + 1'000'000;
    impl_->actions.depth = 0;
    try {
        It it = first;
        const bool parsed = qi::parse(it, last, impl_->grammar) && it == last;
        if (parsed)
            impl_->actions.endSurrogate();
        return parsed;
    } catch (const ParseAbort&) {
        return false;
    }
}

bool parseRtf(const char* first, const char* last, KaDocument& document) {
    RtfGrammar grammar(document);
    return grammar.parse(first, last);
}

bool parseRtf(const std::string& rtf, KaDocument& document) {
    return parseRtf(rtf.data(), rtf.data() + rtf.size(), document);
}

} // namespace ka::rtf::parser
