/*
 * Converts text between wxString, std::wstring, kastr, filesystem paths and UTF-8. UTF-8 in a
 * std::string is the hub: most pairs of wide types are joined by going through it, and wxstr2kastr
 * takes a direct route for speed. Input is validated first, and then the unchecked utfcpp routines
 * do the copying, so the check must stay ahead of the copy. The path conversions run inside
 * guardedPath, which turns exceptions into a warning and an empty result; stdPath2str alone lets
 * them out.
 */
#include "utils/Converter.h"

#include "utils/Utf16.h"

#include <wx/log.h>
#include <wx/regex.h>

#include <jansson.h>
#include <utf8.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <memory>

// The code below treats one wchar_t as one whole code point. With 16-bit units it would meet
// surrogate halves and reject every character above U+FFFF.
static_assert(sizeof(wchar_t) == 4, "wxString and std::wstring are taken to hold UTF-32");

namespace {

// utfcpp reports some malformed input (a sequence cut off at the end, an encoded surrogate) with
// other exception types; validating first keeps the contract to one type: invalid_utf8.
void requireUtf8(const std::string& text) {
    // The search stops at the first malformed sequence and gives the end for valid or empty text.
    // The byte found there travels in the exception.
    auto bad = utf8::find_invalid(text.begin(), text.end());
    if (bad != text.end())
        throw utf8::invalid_utf8(*bad);
}

template <typename Out> Out utf8ToUtf32(const std::string& text) {
    requireUtf8(text);
    Out out;
    // The byte count is an upper bound, since a code point takes one to four bytes.
    out.reserve(text.size());
    utf8::unchecked::utf8to32(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

// The longest 32-bit value, "-2147483648", has 11 characters, so the 16-byte buffer cannot
// overflow and the error code needs no check. The range constructor widens each ASCII character
// and needs no terminator.
template <typename String> String intToText(int value) {
    std::array<char, 16> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return String(buf.data(), res.ptr);
}

void logPathError(const char* what, const std::exception* e) {
    if (e)
        wxLogWarning("Error %s: %s", what, e->what());
    else
        wxLogWarning("Unknown error %s", what);
}

// The return type is spelled out because the final `return {}` gives nothing to deduce it from. A
// failure yields a value-initialised result: an empty path or string.
template <typename Fn> auto guardedPath(const char* what, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const std::exception& e) {
        logPathError(what, &e);
    } catch (...) {
        logPathError(what, nullptr);
    }
    return {};
}

bool isEscaped(uint32_t c) {
    switch (c) {
    case '\\':
    case '^':
    case '$':
    case '.':
    case '|':
    case '?':
    case '*':
    case '+':
    case '(':
    case ')':
    case '[':
    case '{':
    case ']':
    case '}':
    case ' ':
        return true;
    default:
        return false;
    }
}

template <typename String> String escapeText(const String& text) {
    String out;
    out.reserve(text.size() + text.size() / 4);
    for (auto c : text) {
        if (isEscaped(static_cast<uint32_t>(c)))
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace

// One bad character discards the whole text. As an empty input also gives an empty result, a
// caller that must tell the two apart compares with the input, as wxstr2StdPath does.
std::string Converter::wxstr2str(const wxString& text) {
    std::string out;
    out.reserve(text.length());
    for (auto it = text.begin(); it != text.end(); ++it) {
        const auto cp = static_cast<uint32_t>(static_cast<wxChar>(*it));
        if (!Utf16::isScalarValue(cp))
            return {};
        utf8::unchecked::append(cp, std::back_inserter(out));
    }
    return out;
}

wxString Converter::str2wxstr(const std::string& text) {
    if (!utf8::is_valid(text.begin(), text.end()))
        return {};
    std::wstring wide;
    wide.reserve(text.size());
    utf8::unchecked::utf8to32(text.begin(), text.end(), std::back_inserter(wide));
    return wxString(wide);
}

std::string Converter::kastr2str(const kastr& text) {
    std::string out;
    // This is a lower bound: "é" is one unit but two bytes, so the string may still grow.
    out.reserve(text.size());
    // The checked variant is used here because nothing has validated the surrogates beforehand.
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

kastr Converter::str2kastr(const std::string& text) {
    requireUtf8(text);
    kastr out;
    // UTF-16 never needs more units than UTF-8 has bytes (four bytes become two units), so one
    // allocation is enough.
    out.reserve(text.size());
    utf8::unchecked::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

wxString Converter::kastr2wxstr(const kastr& text) {
    return str2wxstr(kastr2str(text));
}

kastr Converter::wxstr2kastr(const wxString& text) {
    // What `str2kastr(wxstr2str(text))` gives, in one pass (a pasted megabyte comes this way):
    // the units are counted first, so that the text is written into its place.
    std::size_t units = 0;
    for (auto it = text.begin(); it != text.end(); ++it) {
        const auto cp = static_cast<uint32_t>(static_cast<wxChar>(*it));
        if (!Utf16::isScalarValue(cp))
            return {};
        units += cp < 0x10000 ? 1 : 2;
    }
    // The second loop writes through a bare pointer, so its one-or-two-unit rule must match the
    // counting loop exactly.
    kastr out(units, u'\0');
    kachar* at = out.data();
    for (auto it = text.begin(); it != text.end(); ++it) {
        const auto cp = static_cast<uint32_t>(static_cast<wxChar>(*it));
        // U+1F600 minus 0x10000 is 0xF600; its upper bits (0x3D) give 0xD83D and its low ten bits
        // (0x200) give 0xDE00.
        if (cp < 0x10000) {
            *at++ = static_cast<kachar>(cp);
        } else {
            *at++ = static_cast<kachar>(0xD800 + ((cp - 0x10000) >> 10));
            *at++ = static_cast<kachar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Unlike wxstr2str, this reports a bad value by throwing.
std::string Converter::wstr2str(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const auto cp = static_cast<uint32_t>(c);
        if (!Utf16::isScalarValue(cp))
            throw utf8::invalid_code_point(cp);
        utf8::unchecked::append(cp, std::back_inserter(out));
    }
    return out;
}

std::wstring Converter::str2wstr(const std::string& text) {
    return utf8ToUtf32<std::wstring>(text);
}

std::wstring Converter::wxstr2wstr(const wxString& text) {
    return str2wstr(wxstr2str(text));
}

wxString Converter::wstr2wxstr(const std::wstring& text) {
    return str2wxstr(wstr2str(text));
}

std::wstring Converter::int2wstr(int value) {
    return intToText<std::wstring>(value);
}

kastr Converter::int2kastr(int value) {
    return intToText<kastr>(value);
}

std::string Converter::json2str(const json_t* json) {
    if (!json)
        return {};
    // json_dumps hands over a malloc'ed buffer; the owner with std::free releases it even if
    // copying into the std::string throws.
    std::unique_ptr<char, decltype(&std::free)> text(json_dumps(json, 0), &std::free);
    return text ? std::string(text.get()) : std::string();
}

std::filesystem::path Converter::wxstr2StdPath(const wxString& text) {
    return guardedPath("creating std::filesystem::path from wxString", [&] {
        std::string bytes = wxstr2str(text);
        // An empty result from non-empty text means that encoding failed. Throwing here makes
        // guardedPath log it instead of returning an empty path silently.
        if (bytes.empty() && !text.empty())
            throw std::invalid_argument("text cannot be encoded as UTF-8");
        return std::filesystem::path(std::move(bytes));
    });
}

std::filesystem::path Converter::kastr2StdPath(const kastr& text) {
    return guardedPath("creating std::filesystem::path from kastr",
                       [&] { return std::filesystem::path(kastr2str(text)); });
}

std::filesystem::path Converter::str2StdPath(const std::string& text) {
    return guardedPath("creating std::filesystem::path from string", [&] {
        requireUtf8(text);
        return std::filesystem::path(text);
    });
}

wxString Converter::stdPath2wxstr(const std::filesystem::path& path) {
    return guardedPath("converting std::filesystem::path to wxString", [&] {
        // str2wxstr would swallow bad bytes without a trace; this check makes them reach the log.
        requireUtf8(path.native());
        return str2wxstr(path.native());
    });
}

kastr Converter::stdPath2kastr(const std::filesystem::path& path) {
    return guardedPath("converting std::filesystem::path to kastr",
                       [&] { return str2kastr(path.native()); });
}

std::string Converter::stdPath2str(const std::filesystem::path& path) {
    requireUtf8(path.native());
    return path.native();
}

// Tags go before entities are decoded, so "&lt;b&gt;" ends as the visible text "<b>" and is not
// taken for a tag.
wxString Converter::removeSimpleHtml(const wxString& text) {
    wxString out = text;
    wxRegEx tag("<[^>]+>");
    if (tag.IsValid())
        tag.ReplaceAll(&out, wxString());
    static const std::array<std::pair<const char*, const char*>, 6> entities{{
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&apos;", "'"},
        {"&#39;", "'"},
    }};
    for (const auto& [from, to] : entities)
        out.Replace(from, to, true);
    return out;
}

wxString Converter::removeMailLink(const wxString& text) {
    // The link text must be free of "<", so an anchor with nested tags stays unchanged. Group 1 is
    // the address that replaces the anchor.
    static const wxString pattern = "<a[[:space:]]+href=\"mailto:([^\"]+)\"[^>]*>[^<]+</a>";
    wxString out = text;
    wxRegEx anchor(pattern, wxRE_EXTENDED | wxRE_ICASE);
    if (anchor.IsValid() && anchor.Matches(out))
        anchor.ReplaceAll(&out, "\\1");
    return out;
}

wxString Converter::nonBreakingToNormalHyphen(const wxString& text) {
    wxString out = text;
    out.Replace(wxUniChar(0x2011), wxUniChar('-'), true);
    return out;
}

kastr Converter::escape2wstr(const kastr& text) {
    return escapeText(text);
}

std::wstring Converter::escape2wstr(const std::wstring& text) {
    return escapeText(text);
}
