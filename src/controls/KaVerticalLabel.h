#pragma once

#include "gui/PPISupport.h"

#include <wx/window.h>

class wxDC;
class wxPaintEvent;
enum class FontName;

/// One line of text rotated by 90 degrees, read from bottom to top and centred across the
/// window's width; its best width is the item height (44, 32 under the xsmall element style)
/// and its best height the text's length. A text longer than the window is cut at the top.
/// The text may differ per element style. Never takes the keyboard focus. GUI thread only.
class KaVerticalLabel : public wxWindow, public PPISupport {
public:
    KaVerticalLabel(wxWindow* parent, const wxString& text);
    /// Per element style; the window label follows at the next scaling pass.
    KaVerticalLabel(wxWindow* parent, const BaseSize<wxString>& text);

    void setLabel(const wxString& text);
    void setLabel(const BaseSize<wxString>& text);
    const wxString& getLabelText() const { return *label; }
    void setFont(const FontName& font);
    void setTextColor(const wxColour& colour) { textColour = colour; }
    void updateSizes() override;
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    /// Draws the background and the rotated text on the device context.
    void paint(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override;

private:
    void init(const BaseSize<wxString>& text);
    void onPaint(wxPaintEvent& event);

    wxString* label = nullptr;
    int* width = nullptr;
    FontName font;
    wxColour textColour;
};
