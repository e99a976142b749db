/*
 * Paints a line of text turned upright and reports the size it needs. Both constructors pass
 * through init, which registers text and width as scalable values and keeps pointers to them;
 * measuring and painting read through those pointers. DoGetBestSize and paint use the same font,
 * so the reported height matches the drawn length.
 */
#include "controls/KaVerticalLabel.h"

#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

KaVerticalLabel::KaVerticalLabel(wxWindow* parent, const wxString& text)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)), font(FontName::LABEL), textColour(LABEL_CLR) {
    init(BaseSize<wxString>(text));
    wxWindow::SetLabel(text);
}

KaVerticalLabel::KaVerticalLabel(wxWindow* parent, const BaseSize<wxString>& text)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)), font(FontName::LABEL), textColour(LABEL_CLR) {
    init(text);
}

void KaVerticalLabel::init(const BaseSize<wxString>& text) {
    label = addScalableSize(text);
    width = addScalableSize(ITEM_HEIGHT_BASE);
    // The buffered paint context in onPaint requires this style, and paint fills the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (GetParent())
        SetBackgroundColour(GetParent()->GetBackgroundColour());
    // Also no Tab stop in the toolkit's own Tab order, used until the window has built its
    // Tab order from AcceptsFocus.
    SetCanFocus(false);
    updatePPI();
    Bind(wxEVT_PAINT, &KaVerticalLabel::onPaint, this);
}

void KaVerticalLabel::setLabel(const wxString& text) {
    updateScalableSize(label, BaseSize<wxString>(text));
    wxWindow::SetLabel(text);
}

void KaVerticalLabel::setLabel(const BaseSize<wxString>& text) {
    updateScalableSize(label, text);
}

void KaVerticalLabel::setFont(const FontName& name) {
    font = name;
    if (Fonts::getInstance().getFontBase(name).getBaseSize().isStyled())
        enableElementStyleAutoUpdate(false);
}

void KaVerticalLabel::updateSizes() {
    if (label)
        wxWindow::SetLabel(*label);
}

// Measures the text unrotated and swaps the axes: a text 120 wide and 16 high asks for a height of
// 120. The local struct releases the silent context on every way out, also when the memory context
// did the measuring.
wxSize KaVerticalLabel::DoGetBestSize() const {
    auto* self = const_cast<KaVerticalLabel*>(this);
    struct Release {
        KaVerticalLabel* window;
        ~Release() { window->deleteSilentDC(); }
    } release{self};
    wxSize text;
    wxDC* dc = getSilentDc();
    if (dc && dc->IsOk()) {
        dc->SetFont(*Fonts::getFont(font));
        text = dc->GetTextExtent(*label);
    } else {
        wxMemoryDC memory;
        memory.SetFont(*Fonts::getFont(font));
        text = memory.GetTextExtent(*label);
    }
    return wxSize(*width, text.x);
}

void KaVerticalLabel::paint(wxDC& dc) {
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    GuiUtils::drawBorderedRectangle(dc, wxRect(GetClientAreaOrigin(), size), GetBackgroundColour(),
                                    0, wxNullColour, 1);
    dc.SetTextForeground(textColour);
    dc.SetFont(*Fonts::getFont(font));
    const wxSize text = dc.GetTextExtent(*label);
    // The rotation turns around the text's start point, so the text begins at the bottom edge and
    // runs up, and its height becomes its horizontal extent. In a window 44 wide, a text 16 high
    // starts at x = 14.
    dc.DrawRotatedText(*label, (size.x - text.y) / 2, size.y, 90.0);
}

void KaVerticalLabel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    paint(dc);
}
