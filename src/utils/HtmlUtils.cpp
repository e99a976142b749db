#include "utils/HtmlUtils.h"

#include <wx/regex.h>
#include <wx/string.h>

namespace {

wxString stripImpl(wxString text) {
    // Only these lower-case spellings leave line breaks; other tags (capitals included) are
    // removed below without a trace.
    text.Replace("<p>", "");
    text.Replace("</p>", "\n\n");
    text.Replace("<br>", "\n");
    text.Replace("<br/>", "\n");
    text.Replace("<br />", "\n");
    // A wxRegEx keeps its match state in the object, so each call compiles its own.
    const wxRegEx tag("<[^>]*>", wxRE_EXTENDED);
    if (tag.IsValid())
        tag.ReplaceAll(&text, "");
    text.Trim(true).Trim(false);
    return text;
}

} // namespace

wxString HtmlUtils::stripForLabel(const wxString& html) {
    return stripImpl(html);
}

wxString HtmlUtils::stripForLabel(const std::string& html) {
    return stripImpl(wxString::FromUTF8(html.data(), html.size()));
}
