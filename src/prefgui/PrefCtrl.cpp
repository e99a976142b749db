/*
 * Builds the panel the preference controls share and keeps it laid out, scaled and painted. The
 * constructor puts the label into the first cell of a two-column grid; a subclass adds its widget
 * as the second cell and connects it to the preference itself. Scale changes reach the grid
 * through updateSizes, size changes through onSize.
 */
#include "prefgui/PrefCtrl.h"

#include "controls/KaExtendedLabel.h"
#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

PrefCtrl::PrefCtrl(wxWindow* parent, int id, const wxString& labelText, PreferenceManager* store,
                   const wxString& prefKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      PPISupport(wxWeakRef<wxWindow>(this)), prefs(store), key(prefKey), labelColour(LABEL_CLR) {
    gap = addScalableSize(PREFERENCE_PANEL_HORIZONTAL_GAP_BASE);
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    // wxAutoBufferedPaintDC needs this style. With it wxWidgets erases nothing beforehand, so
    // onPaint has to fill the whole panel.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    label = new KaExtendedLabel(this, labelText);
    label->setTextColor(labelColour);
    label->setFont(FontName::PREFERENCE_LABEL);
    label->setMultiline(true);
    grid = new wxGridSizer(1, 2, 0, 0);
    grid->Add(label, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    SetSizer(grid);
    Bind(wxEVT_PAINT, &PrefCtrl::onPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) { onSize(event); });
    // Comes last because updateSizes skips the gap while there is no grid. A virtual call from
    // here still ends in PrefCtrl's version, so a subclass with sizes of its own must apply them
    // in its constructor.
    updatePPI();
}

PrefCtrl::~PrefCtrl() = default;

void PrefCtrl::setLabelClr(const wxColour& colour) {
    labelColour = colour;
    label->setTextColor(colour);
    label->Refresh();
}

// Replaces the stored label colour too, so getLabelClr returns the greyed colour while the
// preference is off.
void PrefCtrl::showPrefEnabled(wxWindow* widget, bool enabled) {
    widget->Enable(enabled);
    setLabelClr(enabled ? LABEL_CLR : LABEL_CLR_DISABLED);
    Refresh();
}

void PrefCtrl::setLabelFont(FontName font) {
    label->setFont(font);
}

int PrefCtrl::getGap() const {
    return grid ? grid->GetHGap() : 0;
}

void PrefCtrl::updateSizes() {
    if (grid && gap)
        grid->SetHGap(*gap);
}

void PrefCtrl::onSize(wxSizeEvent& event) {
    Layout();
    Refresh(true);
    event.Skip();
}

void PrefCtrl::onPaint(wxPaintEvent& event) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour background = GetBackgroundColour();
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(background, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(background, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(wxPoint(0, 0), GetSize());
    event.Skip();
}
