/*
 * Turns a label into a link by changing its Styles once at construction and keeps the target text
 * beside it; layout and drawing remain those of the label.
 */
#include "pgf/PaintedHyperlink.h"

#include "gui/Fonts.h"
#include "gui/GuiColours.h"

#include <wx/app.h>

PaintedHyperlink::PaintedHyperlink(const wxString& label, const wxString& hyperlink,
                                   const wxString& second)
    : PaintedLabel(label, second), hyperlink(hyperlink) {
    initType(pgfMask(PGFItemType::PAINTED_HYPERLINK, getTypeMask()),
             PGFItemType::PAINTED_HYPERLINK);
    // Has to run after the label's constructor, which sets white text that the link colour
    // replaces here.
    adaptToHyperlink(this);
}

PaintedHyperlink::PaintedHyperlink(const PaintedHyperlink& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedLabel(other), hyperlink(other.hyperlink) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_HYPERLINK);
}

// Changes only the label's Styles, so a plain label keeps its type and gains no link target. A
// null label is ignored.
void PaintedHyperlink::adaptToHyperlink(PaintedLabel* label) {
    if (!label)
        return;
    label->setFont(FontName::HYPERLINK);
    label->setForegroundColour(KAV_LOGO_CLR);
    label->setTextClrHovered(*wxWHITE);
    if (const wxAppConsole* app = wxAppConsole::GetInstance(); app && app->IsGUI())
        label->getStyles()->setCursor(wxCursor(wxCURSOR_HAND));
}
