#include "dialogs/MessageRules.h"

#include "uihooks/UserMessages.h"
#include "utils/Converter.h"

#include <wx/defs.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace MessageRules {

namespace {

constexpr double ASPECT_RATIO = 2.5;
const wxString EM_START_MARKER = "___KA_EM_START___";
const wxString EM_END_MARKER = "___KA_EM_END___";

} // namespace

wxString sanitizeLabelText(const wxString& text) {
    // A user's text stands between its two marks; it is taken out before the markup rules run,
    // a numbered stand-in of the marks and digits holding its place, and put back unchanged.
    std::vector<wxString> userTexts;
    wxString marked;
    marked.reserve(text.length());
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == USER_TEXT_END)
            continue;
        if (c != USER_TEXT_START) {
            marked += c;
            continue;
        }
        std::size_t end = text.find(wxUniChar(USER_TEXT_END), i + 1);
        if (end == wxString::npos)
            end = text.length();
        marked << wxUniChar(USER_TEXT_START) << userTexts.size() << wxUniChar(USER_TEXT_END);
        userTexts.push_back(text.Mid(i + 1, end - i - 1));
        i = end;
    }
    wxString out = Converter::removeMailLink(marked);
    out.Replace("<em>", EM_START_MARKER, true);
    out.Replace("</em>", EM_END_MARKER, true);
    out = Converter::removeSimpleHtml(out);
    out.Replace(EM_START_MARKER, "<em>", true);
    out.Replace(EM_END_MARKER, "</em>", true);
    if (userTexts.empty())
        return out;
    wxString result;
    result.reserve(out.length());
    for (std::size_t i = 0; i < out.length(); ++i) {
        const wxUniChar c = out[i];
        const std::size_t end =
            c == USER_TEXT_START ? out.find(wxUniChar(USER_TEXT_END), i + 1) : wxString::npos;
        unsigned long index = 0;
        if (end == wxString::npos || !out.Mid(i + 1, end - i - 1).ToULong(&index) ||
            index >= userTexts.size()) {
            if (c != USER_TEXT_START && c != USER_TEXT_END)
                result += c;
            continue;
        }
        // The label reads its emphasis tags even here: a word joiner after the bracket breaks
        // them, invisibly, so a name holding one shows it as typed.
        wxString shown = userTexts[index];
        shown.Replace("<em>", wxString::FromUTF8("<\xE2\x81\xA0"
                                                 "em>"));
        shown.Replace("</em>", wxString::FromUTF8("<\xE2\x81\xA0/em>"));
        result += shown;
        i = end;
    }
    return result;
}

std::vector<wxString> splitRows(const wxString& text) {
    std::vector<wxString> rows;
    std::size_t start = 0;
    const std::size_t length = text.length();
    while (start <= length) {
        std::size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = length;
        if (rows.size() + 1 == MAX_ROWS) {
            // The last row takes everything that is left, blank lines trimmed at its ends.
            wxString rest = text.Mid(start);
            rest.Trim(true).Trim(false);
            if (!rest.empty())
                rows.push_back(rest);
            break;
        }
        std::size_t pieceEnd = end;
        if (pieceEnd > start && text[pieceEnd - 1] == '\r')
            --pieceEnd;
        if (pieceEnd > start)
            rows.push_back(text.Mid(start, pieceEnd - start));
        start = end + 1;
    }
    return rows;
}

int wrapWidth(int maxWidth, int sumHeight, int buttonRowWidth, int minWidth) {
    const std::int64_t area =
        std::int64_t(std::max(maxWidth, 0)) * std::int64_t(std::max(sumHeight, 0));
    const double side = std::trunc(std::sqrt(double(area) / ASPECT_RATIO));
    const double wide = std::trunc(side * ASPECT_RATIO);
    int width = wide > double(INT32_MAX) ? INT32_MAX : int(wide);
    width = std::max(width, buttonRowWidth);
    if (minWidth > 0)
        width = std::max(width, minWidth);
    return width;
}

int defaultCloseAction(int type) {
    switch (type) {
    case 1:
        return wxID_OK;
    case 3:
        return wxID_NO;
    default:
        return wxID_CANCEL;
    }
}

} // namespace MessageRules
