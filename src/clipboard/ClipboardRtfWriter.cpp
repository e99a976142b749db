#include "clipboard/ClipboardRtfWriter.h"

#include "utils/Markers.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

namespace {

// Each word ends in a space, which RTF takes as the end of the control word and does not show.
// Without it, following letters or digits would be read as part of the word.
struct StyleWords {
    int style;
    const char* on;
    const char* off;
};

constexpr StyleWords styleWords[] = {
    {STYLE_BOLD, "\\b ", "\\b0 "},           {STYLE_ITALIC, "\\i ", "\\i0 "},
    {STYLE_UNDERLINE, "\\ul ", "\\ulnone "}, {STYLE_STRIKETHROUGH, "\\strike ", "\\strike0 "},
    {STYLE_EMPHASIS, "\\cf1 ", "\\cf0 "},
};

// Gives null for a style without RTF words; `appendBody` then leaves that style out.
const StyleWords* wordsOf(int style) {
    for (const StyleWords& words : styleWords)
        if (words.style == style)
            return &words;
    return nullptr;
}

struct Toggle {
    const StyleWords* words;
    bool on;
};

/// At least the size of the escaped text: growing a string of megabytes step by step copies it
/// again and again. Without branches, so that the loop stays cheap beside the writing itself.
std::size_t escapedSize(const kachar* first, const kachar* last) {
    std::size_t size = 0;
    for (const kachar* p = first; p != last; ++p) {
        const unsigned c = *p;
        size += 1 + 8 * (c >= 0x80) + 5 * (c < 0x20) + (c == u'\\') + (c == u'{') + (c == u'}');
    }
    return size;
}

/// Printable ASCII that RTF takes as it is.
bool isPlain(kachar c) {
    return c >= 0x20 && c < 0x80 && c != u'\\' && c != u'{' && c != u'}';
}

void writeEscaped(std::string& out, const kachar* first, const kachar* last) {
    for (const kachar* p = first; p != last; ++p) {
        // A run of characters written as they are goes in at once.
        const kachar* run = p;
        while (p != last && isPlain(*p))
            ++p;
        if (p != run) {
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(p - run));
            std::transform(run, p, out.begin() + static_cast<std::ptrdiff_t>(at),
                           [](kachar c) { return static_cast<char>(c); });
            // At the end of the text there is no character left to read, and the loop's `++p`
            // would step past `last` and miss its end condition.
            if (p == last)
                break;
        }
        const kachar c = *p;
        switch (c) {
        case u'\t':
            out += "\\tab ";
            continue;
        case u'\n':
            // The line feed ends the control word and is not text itself. As CR is dropped further
            // down, a CR LF pair gives one `\line`, not two.
            out += "\\line\n";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'{':
            out += "\\{";
            continue;
        case u'}':
            out += "\\}";
            continue;
        case u'\u2029':
            out += "\\par\n";
            continue;
        case TS_CHAR:
        case PERSON_CHAR:
            // A marker not written out as text would show as a box in another program.
            continue;
        default:
            break;
        }
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // RTF reads the number of \u as a signed 16-bit value.
        const int value = c < 0x8000 ? static_cast<int>(c) : static_cast<int>(c) - 0x10000;
        char digits[8];
        // The longest value, "-32768", takes 6 of the 8 chars. `to_chars` writes no terminating
        // zero, so the end comes from `result.ptr`.
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        out += "\\u";
        out.append(digits, result.ptr);
        out += '?';
    }
}

} // namespace

void ClipboardRtfWriter::appendEscaped(std::string& out, const kachar* first, const kachar* last) {
    out.reserve(out.size() + escapedSize(first, last));
    writeEscaped(out, first, last);
}

std::string ClipboardRtfWriter::escape(const kastr& text) {
    std::string out;
    appendEscaped(out, text.data(), text.data() + text.size());
    return out;
}

// "abcd" with bold from 1 to 3 gets toggles at 1 and 3 and becomes "a\b bc\b0 d". Stops are cut to
// `n` at most and toggles at `n` are still written, so each style opened here is closed here and
// the next body starts plain.
void ClipboardRtfWriter::appendBody(std::string& out, std::u16string_view text,
                                    const StyleList& styles) {
    const int n = static_cast<int>(text.size());
    std::map<int, std::vector<Toggle>> toggles;
    for (int style : StyleList::styleTypes) {
        const StyleWords* words = wordsOf(style);
        if (!words)
            continue;
        for (const Range& range : styles.getStyleRanges(style)) {
            if (range.getLength() <= 0)
                continue;
            // 64-bit end: a range near the top of the int range must not wrap around.
            const long long end = static_cast<long long>(range.getStart()) + range.getLength();
            const int start = std::clamp(range.getStart(), 0, n);
            const int stop = static_cast<int>(std::clamp<long long>(end, 0, n));
            if (start >= stop)
                continue;
            toggles[start].push_back({words, true});
            toggles[stop].push_back({words, false});
        }
    }
    out.reserve(out.size() + escapedSize(text.data(), text.data() + n) + toggles.size() * 20);
    int cursor = 0;
    for (const auto& [position, list] : toggles) {
        if (cursor < position) {
            writeEscaped(out, text.data() + cursor, text.data() + position);
            cursor = position;
        }
        // Two passes, because the list holds toggles in the order the ranges were read. For bold
        // ranges 0 to 2 and 2 to 4, an off word written after the on word at 2 would end the
        // second range at once.
        for (const Toggle& toggle : list)
            if (!toggle.on)
                out += toggle.words->off;
        for (const Toggle& toggle : list)
            if (toggle.on)
                out += toggle.words->on;
    }
    if (cursor < n)
        writeEscaped(out, text.data() + cursor, text.data() + n);
}

std::string ClipboardRtfWriter::buildBody(const kastr& text, StyleList styles) {
    std::string out;
    appendBody(out, text, styles);
    return out;
}

const std::string& ClipboardRtfWriter::documentStart() {
    // The empty first colour entry is the default that `\cf0` returns to. `\fs24` counts half
    // points, and the space after it keeps a digit at the start of the body from being read as
    // part of the size.
    static const std::string start = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n"
                                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n"
                                     "{\\colortbl ;\\red0\\green128\\blue192;}\n"
                                     "\\f0\\fs24 ";
    return start;
}

const std::string& ClipboardRtfWriter::documentEnd() {
    // Closes the group opened by the first brace of `documentStart()`. Braces in the text are
    // escaped, so they cannot close it earlier.
    static const std::string end = "\n}";
    return end;
}

std::string ClipboardRtfWriter::wrapDocument(const std::string& body) {
    std::string out;
    out.reserve(documentStart().size() + body.size() + documentEnd().size());
    out += documentStart();
    out += body;
    out += documentEnd();
    return out;
}
