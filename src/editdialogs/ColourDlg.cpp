/*
 * Shows a borderless grid of colour cells and closes with the one that is pressed. Each palette
 * entry becomes a cell whose background colour is also its value: marking the current colour and
 * reading the chosen one both go through it. Cell, gap and padding sizes are pointers to scaled
 * values, from which updateSizes derives the window's size. A caller opens the dialog and, unless
 * it was cancelled, reads the selected colour.
 */
#include "editdialogs/ColourDlg.h"

#include "controls/KaButton.h"
#include "gui/GuiConverter.h"
#include "gui/Styles.h"
#include "utils/CoreColour.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

const BaseSize<int> GAP_BASE(3);

} // namespace

// The selection begins as opaque white and stays so until a cell is pressed if the given colour is
// invalid or matches no cell.
ColourDlg::ColourDlg(wxTopLevelWindow* parent, const wxPoint& anchor, const wxColour& colour)
    : wxDialog(parent, DIALOG_ID, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
               "dialog"),
      KaDialogBase(this), selectedClr(255, 255, 255, 255) {
    scaledPadding = addScalableSize(padding);
    scaledCellSize = addScalableSize(cellSize);
    scaledGap = addScalableSize(GAP_BASE);
    setModal(true);
    setAutoCloseOnMove(true);
    setAutoCloseOnClick(true, false);
    setAutoCloseOnParentMoveOrResize(true);
    setCloseOnEscape(true);
    Bind(wxEVT_ERASE_BACKGROUND, &ColourDlg::onErase, this);
    createComponents();
    if (colour.IsOk())
        setSelectedClr(colour);
    updatePPI();
    wxPoint position = anchor;
    // Centres the window horizontally on the anchor: a width of 200 and an anchor at x 500 give a
    // left edge at 400. The size therefore has to be settled before.
    position.x -= GetSize().x / 2;
    setPosition(position, true);
    Hide();
}

ColourDlg::~ColourDlg() {
    // The cells are child windows that the content panel destroys; only the pointers to them are
    // dropped here.
    paletteButtons.clear();
}

void ColourDlg::createComponents() {
    gridSizer = new wxGridSizer(COLUMNS, 0, 0);
    // A window without extent takes the focus on showing when no cell matches the current colour;
    // setSelectedClr puts the matching cell in its place.
    focusSink = new wxWindow(getContentPanel(), wxID_ANY, wxPoint(0, 0), wxSize(0, 0));
    setFocusWindowAfterShow(focusSink);
    for (const CoreColour& entry : CODE_CLRS) {
        KaButton* cell = KaButton::createColorButton(getContentPanel(), wxID_ANY, Theme::NO_THEME);
        const wxColour background = getContentPanel()->GetBackgroundColour();
        cell->getStyles()
            ->setBackgroundColor(GuiConverter::toWxColour(entry))
            .setBorderColorFocused(background)
            .setBorderColorHovered(background)
            .setScaledWidth(cellSize)
            .setScaledHeight(cellSize);
        // Only the cell of the current colour takes the focus; without one no cell is marked.
        cell->setNoFocus(true);
        cell->updatePPI();
        cell->InvalidateBestSize();
        gridSizer->Add(cell, 0, 0, 0);
        paletteButtons.push_back(cell);
    }
    // A cell posts its press to the content panel; one binding there handles each click once.
    getContentPanel()->Bind(wxEVT_BUTTON, &ColourDlg::onClrSelect, this);
    getContentPanel()->SetSizer(gridSizer);
    setPadding(padding);
}

int ColourDlg::calcWidth() const {
    // Gaps stand only between cells. With 4 columns, cells of 20, gaps of 3 and a padding of 10
    // this would be 9 + 80 + 20 = 109.
    return (COLUMNS - 1) * *scaledGap + COLUMNS * *scaledCellSize + 2 * *scaledPadding;
}

int ColourDlg::calcHeight() const {
    // Integer division counts full rows only, so the palette's size has to be a multiple of
    // COLUMNS.
    const int rows = static_cast<int>(CODE_CLRS.size()) / COLUMNS;
    return 2 * *scaledPadding + rows * *scaledCellSize + (rows - 1) * *scaledGap;
}

void ColourDlg::updateSizes() {
    if (gridSizer) {
        gridSizer->SetVGap(*scaledGap);
        gridSizer->SetHGap(*scaledGap);
    }
    // The cells follow the popup's density, not their own.
    const wxSize cell(*scaledCellSize, *scaledCellSize);
    for (KaButton* button : paletteButtons) {
        // The sizer goes by the minimum size, so a new size alone would not last through the next
        // layout.
        button->SetMinSize(cell);
        button->SetSize(cell);
    }
    const wxPoint position = GetPosition();
    SetClientSize(calcWidth(), calcHeight());
    Move(position);
    Layout();
}

void ColourDlg::setSelectedClr(const wxColour& colour) {
    for (KaButton* cell : paletteButtons) {
        if (cell->getStyles()->getBackgroundColor() == colour) {
            // The cells are created refusing the focus, so this one has to accept it before
            // SetFocus.
            cell->setNoFocus(false);
            setFocusWindowAfterShow(cell);
            cell->SetFocus();
            selectedClr = colour;
            return;
        }
    }
}

KaButton* ColourDlg::getFocusedButton() const {
    wxWindow* focus = wxWindow::FindFocus();
    for (KaButton* cell : paletteButtons)
        if (cell == focus)
            return cell;
    return nullptr;
}

void ColourDlg::onClrSelect(wxCommandEvent& event) {
    // An event from anything but a cell leaves the selection alone, yet the dialog still closes
    // with OK.
    if (auto* cell = dynamic_cast<KaButton*>(event.GetEventObject()))
        selectedClr = cell->getStyles()->getBackgroundColor();
    ok();
}

// Handling the event without skipping it suppresses the default erasing of the background.
void ColourDlg::onErase(wxEraseEvent&) {}
