#include "gui/KaHtmlWindow.h"

#include "uihooks/LinkLauncher.h"

#include <algorithm>
#include <cctype>

KaHtmlWindow::KaHtmlWindow(wxWindow* parent, wxWindowID id, long border)
    : wxHtmlWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | border) {}

wxHtmlOpeningStatus KaHtmlWindow::OnOpeningURL(wxHtmlURLType, const wxString&, wxString*) const {
    // The page is shown as it came: nothing it names is fetched, neither from a file nor from
    // the network.
    ++refusedLoads;
    return wxHTML_BLOCK;
}

void KaHtmlWindow::OnLinkClicked(const wxHtmlLinkInfo& link) {
    // The converted bytes may live inside the text object: it must outlive the buffer.
    const wxString href = link.GetHref();
    const wxScopedCharBuffer utf8 = href.utf8_str();
    const std::string address(utf8.data(), utf8.length());
    if (!openExternalLink(address) && linkFailure)
        linkFailure(address);
}

bool KaHtmlWindow::openExternalLink(const std::string& address) {
    std::string scheme = address.substr(0, address.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (address.find(':') == std::string::npos || (scheme != "https" && scheme != "mailto"))
        return false;
    return LinkLauncher::get().openLink(address);
}
