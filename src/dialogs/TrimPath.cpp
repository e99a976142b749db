#include "dialogs/TrimPath.h"

#include <wx/filename.h>

namespace {

constexpr std::size_t MAX_UNTRIMMED = 80;
constexpr std::size_t MAX_DIRECTORY = 50;
constexpr std::size_t MAX_NAME = 30;
const wxString ELLIPSIS = wxString::FromUTF8("\xE2\x80\xA6");

/// The first max - 1 characters and an ellipsis when the text has more than max characters.
wxString cut(const wxString& text, std::size_t max) {
    if (text.length() <= max)
        return text;
    return text.Left(max - 1) + ELLIPSIS;
}

} // namespace

wxString trimPath(const wxString& path) {
    if (path.length() <= MAX_UNTRIMMED)
        return path;
    const wxFileName name(path);
    const wxString directory = name.GetPath(wxPATH_GET_VOLUME, wxPATH_NATIVE);
    const wxString file = wxString(wxFileName::GetPathSeparator()) + name.GetFullName();
    return cut(directory, MAX_DIRECTORY) + cut(file, MAX_NAME);
}
