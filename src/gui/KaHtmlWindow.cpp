#include "gui/KaHtmlWindow.h"

#include "gui/GlobalEventManager.h"
#include "uihooks/LinkLauncher.h"

#include <wx/event.h>
#include <wx/html/htmlcell.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cctype>

// The view --------------------------------------------------------------------------------------

KaHtmlContent::KaHtmlContent(wxWindow* parent, ScrollBar* bar, long style)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxHW_SCROLLBAR_NEVER,
                   "htmlWindow"),
      scrollBar(bar) {
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    SetScrollRate(SCROLL_UNIT, SCROLL_UNIT);
    if (scrollBar != nullptr)
        scrollBar->Bind(wxEVT_SCROLLBAR, &KaHtmlContent::onScrollEvent, this, scrollBar->GetId());
    Bind(wxEVT_SIZE, &KaHtmlContent::onSize, this);
}

bool KaHtmlContent::SetPage(const wxString& source) {
    const bool result = wxHtmlWindow::SetPage(source);
    if (scrollBar != nullptr)
        scrollBar->setScrollPosition(0, ScrollBar::SCROLL_PLAIN);
    checkContentSize();
    return result;
}

wxSize KaHtmlContent::getScrollViewSize() {
    return GetClientSize();
}

wxSize KaHtmlContent::getScrollSize() {
    const wxHtmlContainerCell* cell = GetInternalRepresentation();
    return wxSize(GetClientSize().x, cell != nullptr ? cell->GetHeight() : 0);
}

void KaHtmlContent::scroll(int position) {
    Scroll(0, (position + SCROLL_UNIT / 2) / SCROLL_UNIT);
    Refresh();
}

void KaHtmlContent::onSize(wxSizeEvent& event) {
    // The toolkit lays the text out again in its own handler; the height is known after it.
    event.Skip();
    // A call queued on the view is dropped with it when the view goes first.
    CallAfter(&KaHtmlContent::checkContentSize);
}

void KaHtmlContent::onScrollEvent(wxCommandEvent& event) {
    scroll(event.GetInt());
}

void KaHtmlContent::checkContentSize() {
    const wxSize size = getScrollSize();
    if (size == lastContentSize)
        return;
    lastContentSize = size;
    ++contentSizeUpdates;
    SetScrollRate(SCROLL_UNIT, SCROLL_UNIT);
    SetVirtualSize(size);
    if (scrollBar != nullptr) {
        scrollBar->refreshWithAutoscroll();
        scrollBar->Refresh();
    }
    Refresh();
}

wxHtmlOpeningStatus KaHtmlContent::OnOpeningURL(wxHtmlURLType, const wxString&, wxString*) const {
    // The page is shown as it came: nothing it names is fetched, neither from a file nor from
    // the network.
    ++refusedLoads;
    return wxHTML_BLOCK;
}

void KaHtmlContent::OnLinkClicked(const wxHtmlLinkInfo& link) {
    // The converted bytes may live inside the text object: it must outlive the buffer.
    const wxString href = link.GetHref();
    const wxScopedCharBuffer utf8 = href.utf8_str();
    const std::string address(utf8.data(), utf8.length());
    if (!openExternalLink(address) && linkFailure)
        linkFailure(address);
}

bool KaHtmlContent::openExternalLink(const std::string& address) {
    std::string scheme = address.substr(0, address.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (address.find(':') == std::string::npos || (scheme != "https" && scheme != "mailto"))
        return false;
    return LinkLauncher::get().openLink(address);
}

// The panel -------------------------------------------------------------------------------------

KaHtmlWindow::KaHtmlWindow(wxWindow* parent, wxWindowID id, long style, const wxPoint& position,
                           const wxSize& size)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
    bar = new ScrollBar(this, SCROLL_BAR_ID);
    bar->SetBackgroundColour(GetBackgroundColour());
    bar->setLineHeight(KaHtmlContent::SCROLL_UNIT);
    content = new KaHtmlContent(this, bar, style);
    bar->setScrollObject(content, true);
    bar->addAsScrollElement();
    // Before the catchers registered earlier: the view under the pointer takes the wheel even
    // inside an area that scrolls itself.
    GlobalEventManager::deregisterCatcher(bar, wxEVT_MOUSEWHEEL);
    GlobalEventManager::registerCatcher(bar, wxEVT_MOUSEWHEEL, true);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(content, 1, wxEXPAND);
    sizer->Add(bar, 0, wxEXPAND);
    SetSizer(sizer);
}

KaHtmlWindow::~KaHtmlWindow() {
    bar->removeAsScrollElement();
}

bool KaHtmlWindow::SetBackgroundColour(const wxColour& colour) {
    const bool changed = wxPanel::SetBackgroundColour(colour);
    if (bar != nullptr)
        bar->SetBackgroundColour(colour);
    if (content != nullptr)
        content->SetBackgroundColour(colour);
    return changed;
}
