/*
 * Puts a scrolled content window and a separate `ScrollBar` side by side in a panel and passes
 * each setting on to the one it concerns. A size change runs `refresh`, which lays out the
 * children and refits the scrollable area. Scroll requests go to the bar, which has the content as
 * its scroll object.
 */
#include "gui/KaScrollPanel.h"

#include "gui/ScrollBar.h"
#include "gui/ScrollPanelWindow.h"

#include <wx/sizer.h>

namespace {

/// The content scrolls in units of this many pixels.
constexpr int SCROLL_UNIT = 5;

} // namespace

KaScrollPanel::KaScrollPanel(wxWindow* parent, wxWindowID id, wxWindowID scrollBarId,
                             const wxPoint& position, const wxSize& size, long style,
                             const wxString& name)
    : wxPanel(parent, id, position, size, style, name) {
    // Created first because the content window takes the bar in its constructor; the sizer order
    // still puts the bar on the right.
    bar = new ScrollBar(this, scrollBarId);
    bar->SetBackgroundColour(GetBackgroundColour());
    content = new ScrollPanelWindow(this, bar, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxVSCROLL | wxTAB_TRAVERSAL, "panel");
    // A rate of 0 switches horizontal scrolling off.
    content->SetScrollRate(0, SCROLL_UNIT);
    bar->setScrollObject(content, true);
    bar->addAsScrollElement();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(content, 1, wxEXPAND);
    sizer->Add(bar, 0, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_SIZE, &KaScrollPanel::onSize, this);
}

KaScrollPanel::~KaScrollPanel() {
    // The child windows are destroyed later, by the base class, so `bar` is still valid here.
    bar->removeAsScrollElement();
}

void KaScrollPanel::onSize(wxSizeEvent& event) {
    refresh();
    event.Skip();
}

void KaScrollPanel::refresh() {
    // The content must have its new size before `FitInside` works out its virtual size.
    Layout();
    content->FitInside();
    Refresh();
}

void KaScrollPanel::scrollTo(int position, int flags) {
    bar->setScrollPosition(position, flags);
}

void KaScrollPanel::scrollToFocus(bool includeHeight) {
    // The walk starts at the parent, so focus on `content` itself counts as outside and nothing
    // scrolls.
    wxWindow* focus = wxWindow::FindFocus();
    bool inside = false;
    for (wxWindow* w = focus ? focus->GetParent() : nullptr; w; w = w->GetParent())
        if (w == content) {
            inside = true;
            break;
        }
    if (!inside)
        return;
    // Positions are relative to the parent, hence the sum: a field 20 high at y 30 in a group at y
    // 200 gives 250 with its height, 230 without.
    int sum = includeHeight ? focus->GetSize().y : 0;
    for (wxWindow* w = focus; w && w != content; w = w->GetParent())
        sum += w->GetPosition().y;
    scrollTo(sum, ScrollBar::SCROLL_CENTRE | ScrollBar::SCROLL_IF_NOT_VISIBLE);
}

void KaScrollPanel::setScrollBarWidth(const BaseSize<int>& barWidth,
                                      const BaseSize<int>& pickerWidth) {
    bar->setWidth(barWidth, pickerWidth);
}

void KaScrollPanel::setScrollBarWidth(int barWidth, int pickerWidth) {
    bar->setWidth(barWidth, pickerWidth);
}

void KaScrollPanel::setKeepRightMargin(bool value) {
    bar->setReserveSpace(value);
}

void KaScrollPanel::setPickerAlignment(int alignment) {
    bar->setAlignment(alignment);
}

void KaScrollPanel::setPickerClr(const wxColour& colour) {
    bar->setPickerClr(colour);
}

void KaScrollPanel::setMswFixActive(bool value) {
    content->setMswFixActive(value);
}

void KaScrollPanel::setAlternativeLayout(bool value) {
    content->setAlternativeLayout(value);
}

void KaScrollPanel::setForceNextLayout(bool value) {
    content->setForceNextLayout(value);
}

bool KaScrollPanel::SetBackgroundColour(const wxColour& colour) {
    const bool changed = wxPanel::SetBackgroundColour(colour);
    if (bar)
        bar->SetBackgroundColour(colour);
    if (content)
        content->SetBackgroundColour(colour);
    // Reports the panel's own change; the children's results are dropped.
    return changed;
}
