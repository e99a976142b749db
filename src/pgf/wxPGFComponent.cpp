/*
 * Wraps one painted element in a canvas by putting it into a horizontal box sizer, the root of the
 * canvas. The element may be null: the sizer then stays empty, getStyles returns null and a theme
 * change does nothing to it.
 */
#include "pgf/wxPGFComponent.h"

#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"

wxPGFComponent::wxPGFComponent(wxWindow* parent, wxWindowID id, Painted* element)
    : KaCanvas(parent, id, wxTAB_TRAVERSAL, wxString(), true), element(element) {
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    setVirtualToClientSize(true);
    setInnerLayoutWins(true);
    PaintedBoxSizer* sizer = PaintedBoxSizer::create(1, wxHORIZONTAL);
    setSizer(sizer);
    if (element)
        sizer->addPainted(element);
}

wxPGFComponent* wxPGFComponent::create(wxWindow* parent, wxWindowID id, Painted* element) {
    return new wxPGFComponent(parent, id, element);
}

Styles* wxPGFComponent::getStyles() const {
    return element ? element->getStyles() : nullptr;
}

void wxPGFComponent::useApplyTheme(Theme theme) {
    if (element)
        element->applyTheme(theme);
}
