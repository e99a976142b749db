#pragma once

#include <wx/html/htmlwin.h>

#include <functional>
#include <string>

/// A read-only HTML view for texts the online service sends (terms, news). It never loads
/// anything itself: every image, style sheet or frame source is refused, and a click on a link
/// is never followed inside the view but handed to the installed `LinkLauncher`, which opens
/// https and mailto links only. GUI thread only.
class KaHtmlWindow : public wxHtmlWindow {
public:
    explicit KaHtmlWindow(wxWindow* parent, wxWindowID id = wxID_ANY, long border = wxBORDER_NONE);

    /// Called with the address when a clicked link was refused or no handler opened it (the
    /// dialogs show their "no browser" message); by default nothing happens.
    void setLinkFailureHandler(std::function<void(const std::string&)> handler) {
        linkFailure = std::move(handler);
    }
    /// The resources the view refused to load since its creation (for diagnostics and tests).
    unsigned getRefusedLoads() const { return refusedLoads; }

    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                     wxString* redirect) const override;
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;

    /// Hands the address to the link launcher when it is an https or mailto link; true when the
    /// launcher took it.
    static bool openExternalLink(const std::string& address);

private:
    std::function<void(const std::string&)> linkFailure;
    mutable unsigned refusedLoads = 0;
};
