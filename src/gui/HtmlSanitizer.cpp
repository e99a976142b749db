#include "gui/HtmlSanitizer.h"

#include <wx/html/htmlpars.h>
#include <wx/html/htmltag.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

/// What becomes of a tag of the input.
enum class TagRule {
    Unwrap,      // the tag goes, its content stays
    DropContent, // the tag goes with everything inside it
    Keep,        // kept (without attributes) when it has an end tag, else unwrapped
    KeepOpen,    // kept also without an end tag (the view closes it itself)
    Void,        // kept, never has content
    Link,        // kept with its address when that is https or mailto, else unwrapped
    Cell,        // a table cell: kept with its spans, also without an end tag
};

TagRule ruleFor(const wxString& name) {
    static const std::unordered_map<std::string, TagRule> rules = {
        {"P", TagRule::KeepOpen},
        {"DIV", TagRule::Keep},
        {"BR", TagRule::Void},
        {"EM", TagRule::Keep},
        {"STRONG", TagRule::Keep},
        {"B", TagRule::Keep},
        {"I", TagRule::Keep},
        {"U", TagRule::Keep},
        {"H1", TagRule::Keep},
        {"H2", TagRule::Keep},
        {"H3", TagRule::Keep},
        {"H4", TagRule::Keep},
        {"H5", TagRule::Keep},
        {"H6", TagRule::Keep},
        {"UL", TagRule::Keep},
        {"OL", TagRule::Keep},
        {"LI", TagRule::KeepOpen},
        {"TABLE", TagRule::Keep},
        {"TR", TagRule::KeepOpen},
        {"TD", TagRule::Cell},
        {"TH", TagRule::Cell},
        {"A", TagRule::Link},
        {"SCRIPT", TagRule::DropContent},
        {"STYLE", TagRule::DropContent},
        {"HEAD", TagRule::DropContent},
        {"TITLE", TagRule::DropContent},
        {"IFRAME", TagRule::DropContent},
        {"FRAME", TagRule::DropContent},
        {"FRAMESET", TagRule::DropContent},
        {"OBJECT", TagRule::DropContent},
        {"EMBED", TagRule::DropContent},
        {"APPLET", TagRule::DropContent},
        {"NOSCRIPT", TagRule::DropContent},
        {"TEMPLATE", TagRule::DropContent},
        {"SVG", TagRule::DropContent},
        {"MATH", TagRule::DropContent},
        {"TEXTAREA", TagRule::DropContent},
        {"SELECT", TagRule::DropContent},
    };
    const auto it = rules.find(name.utf8_string());
    return it == rules.end() ? TagRule::Unwrap : it->second;
}

void appendEscaped(wxString& out, const wxString& text) {
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
}

/// An address a link may keep: https or mailto, no control characters or blanks inside.
bool isAllowedHref(const wxString& href) {
    if (href.empty())
        return false;
    for (wxString::const_iterator it = href.begin(); it != href.end(); ++it) {
        const wxUniChar c = *it;
        if (c.GetValue() <= 0x20 || c.GetValue() == 0x7f)
            return false;
    }
    const int colon = href.Find(':');
    if (colon == wxNOT_FOUND)
        return false;
    const wxString scheme = href.Left(colon).Lower();
    return scheme == "https" || scheme == "mailto";
}

bool isSmallNumber(const wxString& value) {
    if (value.empty() || value.length() > 3)
        return false;
    for (wxString::const_iterator it = value.begin(); it != value.end(); ++it) {
        if (*it < '0' || *it > '9')
            return false;
    }
    return true;
}

/// Walks the parsed tree and writes the markup that passes the rules.
class WhitelistParser : public wxHtmlParser {
public:
    wxString out;

    wxObject* GetProduct() override { return nullptr; }

protected:
    void AddText(const wxString& text) override { appendEscaped(out, text); }

    void AddTag(const wxHtmlTag& tag) override {
        const wxString name = tag.GetName().Lower();
        switch (ruleFor(tag.GetName())) {
        case TagRule::DropContent:
            return;
        case TagRule::Void:
            out += "<" + name + ">";
            return;
        case TagRule::Unwrap:
            break;
        case TagRule::Keep:
            if (tag.HasEnding()) {
                out += "<" + name + ">";
                parseContent(tag);
                out += "</" + name + ">";
                return;
            }
            break;
        case TagRule::KeepOpen:
            out += "<" + name + ">";
            if (tag.HasEnding()) {
                parseContent(tag);
                out += "</" + name + ">";
            }
            return;
        case TagRule::Cell: {
            out += "<" + name;
            for (const char* span : {"COLSPAN", "ROWSPAN"}) {
                if (tag.HasParam(span) && isSmallNumber(tag.GetParam(span)))
                    out += " " + wxString(span).Lower() + "=\"" + tag.GetParam(span) + "\"";
            }
            out += ">";
            if (tag.HasEnding()) {
                parseContent(tag);
                out += "</" + name + ">";
            }
            return;
        }
        case TagRule::Link: {
            const wxString href = tag.GetParam("HREF").Strip(wxString::both);
            if (tag.HasEnding() && isAllowedHref(href)) {
                out += "<a href=\"";
                appendEscaped(out, href);
                out += "\">";
                parseContent(tag);
                out += "</a>";
                return;
            }
            break;
        }
        }
        // Unwrapped: the content stays, the tag and its attributes go.
        parseContent(tag);
    }

private:
    void parseContent(const wxHtmlTag& tag) {
        // A tag without an end tag has no content of its own: its end iterator would reach into
        // the text after it.
        if (tag.HasEnding())
            DoParsing(tag.GetBeginIter(), tag.GetEndIter1());
    }
};

bool isNameChar(wxUniChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isBlockName(const wxString& name) {
    return name == "p" || name == "div" || name == "ul" || name == "ol" || name == "table" ||
           (name.length() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
}

/// What a scan of the markup found before it is parsed.
struct MarkupShape {
    /// An upper bound of how deep the parser would nest the markup.
    int depth = 0;
    /// Where the markup may be cut into pieces parsed one by one: before a tag at the top
    /// level (a block where there is one), at most one cut per `CUT_EVERY` tags.
    std::vector<wxString::const_iterator> cuts;
};

/// The toolkit's parser takes time quadratic in the number of siblings of one element, so long
/// pages are parsed in pieces of a bounded number of top-level tags.
constexpr int CUT_EVERY = 400;

/// Scans the tags: a stack of open names, an end tag closing its nearest opening (and the
/// unclosed ones above it); a tag whose name has no end tag left after it can nest nothing and
/// is not stacked. Stops counting the depth beyond `limit`.
MarkupShape shapeOf(const wxString& html, int limit) {
    struct Tag {
        wxString name;
        bool closing;
        wxString::const_iterator start;
    };
    std::vector<Tag> tags;
    const wxString::const_iterator end = html.end();
    wxString::const_iterator it = html.begin();
    while (it != end) {
        if (*it != '<') {
            ++it;
            continue;
        }
        const wxString::const_iterator start = it;
        ++it;
        if (it == end)
            break;
        if (*it == '!') {
            wxString::const_iterator comment = start;
            if (wxHtmlParser::SkipCommentTag(comment, end))
                it = comment;
            continue;
        }
        const bool closing = *it == '/';
        if (closing)
            ++it;
        wxString name;
        while (it != end && isNameChar(*it)) {
            name += wxUniChar(static_cast<wxUniChar::value_type>(wxTolower(*it)));
            ++it;
        }
        if (name.empty())
            continue;
        wxUniChar previous = 0;
        while (it != end && *it != '>') {
            previous = *it;
            ++it;
        }
        if (!closing && previous == '/')
            continue;
        tags.push_back({name, closing, start});
    }

    std::unordered_map<wxString, int, wxStringHash, wxStringEqual> closersLeft;
    for (const Tag& tag : tags) {
        if (tag.closing)
            ++closersLeft[tag.name];
    }
    MarkupShape shape;
    std::vector<wxString> stack;
    std::unordered_map<wxString, int, wxStringHash, wxStringEqual> open;
    int sinceCut = 0;
    for (const Tag& tag : tags) {
        ++sinceCut;
        if (tag.closing) {
            --closersLeft[tag.name];
            if (open[tag.name] == 0)
                continue;
            while (!stack.empty()) {
                const wxString top = stack.back();
                stack.pop_back();
                --open[top];
                if (top == tag.name)
                    break;
            }
            continue;
        }
        // Inline runs are cut too when they go on for long: a line break is a small price.
        if (stack.empty() && sinceCut > CUT_EVERY &&
            (isBlockName(tag.name) || sinceCut > 4 * CUT_EVERY)) {
            shape.cuts.push_back(tag.start);
            sinceCut = 0;
        }
        if (closersLeft[tag.name] <= open[tag.name])
            continue;
        stack.push_back(tag.name);
        ++open[tag.name];
        shape.depth = std::max(shape.depth, static_cast<int>(stack.size()));
        if (shape.depth > limit)
            return shape;
    }
    return shape;
}

wxString parseWhitelisted(const wxString& html) {
    WhitelistParser parser;
    parser.Parse(html);
    return parser.out;
}

/// The text of the markup without any tag or comment, escaped: for markup too deep to parse.
wxString plainTextOf(const wxString& html) {
    wxString out;
    const wxString::const_iterator end = html.end();
    wxString::const_iterator it = html.begin();
    while (it != end) {
        if (*it == '<') {
            while (it != end && *it != '>')
                ++it;
            if (it != end)
                ++it;
            continue;
        }
        const wxUniChar c = *it;
        // Entities of the source stay as they are; the view decodes them.
        if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
        ++it;
    }
    return out;
}

} // namespace

wxString HtmlSanitizer::sanitizeMarkup(const wxString& html) {
    const MarkupShape shape = shapeOf(html, MAX_NESTING);
    if (shape.depth > MAX_NESTING)
        return plainTextOf(html);
    if (shape.cuts.empty())
        return parseWhitelisted(html);
    // Each piece in a block of its own, so that the view's parser meets few siblings as well.
    wxString out;
    wxString::const_iterator from = html.begin();
    for (const wxString::const_iterator& cut : shape.cuts) {
        out += "<div>" + parseWhitelisted(wxString(from, cut)) + "</div>";
        from = cut;
    }
    out += "<div>" + parseWhitelisted(wxString(from, html.end())) + "</div>";
    return out;
}

std::string HtmlSanitizer::sanitize(std::string_view html) {
    return sanitizeMarkup(decodeUtf8Lossy(html)).utf8_string();
}

std::string HtmlSanitizer::escapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

wxString HtmlSanitizer::decodeUtf8Lossy(std::string_view bytes) {
    std::u32string points;
    points.reserve(bytes.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (b < 0x80) {
            points += static_cast<char32_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2;
            cp = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            cp = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            cp = b & 0x07;
            minimum = 0x10000;
        }
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            points += U'\uFFFD';
            ++i;
            continue;
        }
        points += cp;
        i += length;
    }
    wxString out;
    out.reserve(points.size());
    for (char32_t c : points)
        out += wxUniChar(static_cast<wxUniChar::value_type>(c));
    return out;
}
