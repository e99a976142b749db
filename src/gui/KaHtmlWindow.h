#pragma once

#include "gui/ScrollBar.h"

#include <wx/html/htmlwin.h>
#include <wx/panel.h>

#include <functional>
#include <string>

class wxCommandEvent;
class wxSizeEvent;

/// The HTML view inside `KaHtmlWindow`: the toolkit's HTML window with its native scroll bars
/// off, scrolled by the program's scroll bar beside it in 16-pixel units. It never loads
/// anything itself: every image, style sheet or frame source is refused, and a click on a link
/// is never followed inside the view but handed to the installed `LinkLauncher`, which opens
/// https and mailto links only. GUI thread only.
class KaHtmlContent : public wxHtmlWindow, public Scrollable {
public:
    /// Pixels per scroll unit.
    static constexpr int SCROLL_UNIT = 16;

    KaHtmlContent(wxWindow* parent, ScrollBar* scrollBar, long style = wxBORDER_NONE);

    /// Shows the text from its top and fits the virtual size to its laid-out height.
    bool SetPage(const wxString& source) override;

    /// The client size.
    wxSize getScrollViewSize() override;
    /// The client width and the height of the laid-out text (0 before any is laid out).
    wxSize getScrollSize() override;
    /// Scrolls to the 16-pixel unit nearest the pixel position.
    void scroll(int position) override;

    /// Called with the address when a clicked link was refused or no handler opened it (the
    /// dialogs show their "no browser" message); by default nothing happens.
    void setLinkFailureHandler(std::function<void(const std::string&)> handler) {
        linkFailure = std::move(handler);
    }
    /// The resources the view refused to load since its creation (for diagnostics and tests).
    unsigned getRefusedLoads() const { return refusedLoads; }
    /// How often a changed content size was taken over as the virtual size (for tests).
    unsigned getContentSizeUpdates() const { return contentSizeUpdates; }
    ScrollBar* getScrollBar() const { return scrollBar; }

    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                     wxString* redirect) const override;
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;

    /// Hands the address to the link launcher when it is an https or mailto link; true when the
    /// launcher took it.
    static bool openExternalLink(const std::string& address);

private:
    void onSize(wxSizeEvent& event);
    void onScrollEvent(wxCommandEvent& event);
    /// Takes a changed content size over as the virtual size and lets the bar follow it.
    void checkContentSize();

    ScrollBar* scrollBar;
    wxSize lastContentSize{-1, -1};
    unsigned contentSizeUpdates = 0;
    std::function<void(const std::string&)> linkFailure;
    mutable unsigned refusedLoads = 0;
};

/// A panel that shows a read-only piece of HTML (terms, news, agreements the online service
/// sends) in a `KaHtmlContent` with the program's own scroll bar to its right; the wheel
/// scrolls it wherever the keyboard focus is. Both are child windows of the panel.
class KaHtmlWindow : public wxPanel {
public:
    /// The window id of the scroll bar.
    static constexpr wxWindowID SCROLL_BAR_ID = 319;

    /// The style goes to the HTML view (a border, say).
    explicit KaHtmlWindow(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxBORDER_NONE,
                          const wxPoint& position = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);
    ~KaHtmlWindow() override;

    bool SetPage(const wxString& source) { return content->SetPage(source); }
    KaHtmlContent* getHtmlWindow() const { return content; }
    ScrollBar* getScrollBar() const { return bar; }
    /// See `KaHtmlContent::setLinkFailureHandler`.
    void setLinkFailureHandler(std::function<void(const std::string&)> handler) {
        content->setLinkFailureHandler(std::move(handler));
    }

    /// Sets the colour on the panel, the scroll bar and the HTML view.
    bool SetBackgroundColour(const wxColour& colour) override;

private:
    ScrollBar* bar = nullptr;
    KaHtmlContent* content = nullptr;
};
