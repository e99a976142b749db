#pragma once

#include "gui/scaling/BaseSize.h"

#include <wx/panel.h>

class ScrollBar;
class ScrollPanelWindow;
class wxSizeEvent;

/// A panel that scrolls its content vertically with the program's own scroll bar: callers put
/// their controls on `getContentPanel()` (scrolled in 5-pixel units) and the bar stands to its
/// right. Both are child windows of the panel. GUI thread only.
class KaScrollPanel : public wxPanel {
public:
    KaScrollPanel(wxWindow* parent, wxWindowID id = wxID_ANY, wxWindowID scrollBarId = wxID_ANY,
                  const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxTAB_TRAVERSAL, const wxString& name = "panel");
    ~KaScrollPanel() override;

    ScrollPanelWindow* getContentPanel() const { return content; }
    ScrollBar* getScrollBar() const { return bar; }

    /// Lays the panel out, fits the content's virtual size to its children and repaints.
    void refresh();
    void reset() { refresh(); }
    /// Moves the bar (and so the content) to the position; flags as `ScrollBar::setScrollPosition`.
    void scrollTo(int position, int flags);
    /// Centres the focused window when it lies inside the content and is not visible; with
    /// `includeHeight` its bottom rather than its top is the position.
    void scrollToFocus(bool includeHeight);

    void setScrollBarWidth(const BaseSize<int>& barWidth, const BaseSize<int>& pickerWidth);
    void setScrollBarWidth(int barWidth, int pickerWidth);
    void setKeepRightMargin(bool value);
    void setPickerAlignment(int alignment);
    void setPickerClr(const wxColour& colour);
    void setMswFixActive(bool value);
    void setAlternativeLayout(bool value);
    void setForceNextLayout(bool value);

    /// Sets the colour on the panel, the bar and the content.
    bool SetBackgroundColour(const wxColour& colour) override;

private:
    void onSize(wxSizeEvent& event);

    ScrollBar* bar = nullptr;
    ScrollPanelWindow* content = nullptr;
};
