#pragma once

#include "dialogs/KaDialogBase.h"

#include <wx/colour.h>
#include <wx/dialog.h>

#include <vector>

class KaButton;
class wxEraseEvent;
class wxGridSizer;

/// The modal picker of the 24 code colours, 8 cells in 3 rows in palette order, opened centred
/// below the anchor and kept inside its display. A click on a cell closes it with OK and that
/// colour; Escape, a click outside, the pointer leaving it by more than the auto-close margin
/// and a move or resize of the parent cancel. It changes no project data; its caller builds it
/// for one choice, opens it, reads `getSelectedClr` after OK and destroys it. GUI thread only.
class ColourDlg : public wxDialog, public KaDialogBase {
public:
    static constexpr int DIALOG_ID = 132;
    static constexpr int COLUMNS = 8;

    /// Built hidden and positioned; the cell of the colour (when in the palette) takes the focus.
    ColourDlg(wxTopLevelWindow* parent, const wxPoint& anchor, const wxColour& colour);
    ~ColourDlg() override;

    /// White at first, the current colour once found in the palette, the clicked one after OK.
    wxColour getSelectedClr() const { return selectedClr; }
    /// Selects and focuses the first cell of the colour; nothing when no cell has it.
    void setSelectedClr(const wxColour& colour);

    const std::vector<KaButton*>& getPaletteButtons() const { return paletteButtons; }
    /// The palette cell that has the keyboard focus, or null.
    KaButton* getFocusedButton() const;

    /// Sizes the window from the scaled cells, gaps and padding (its position stays).
    void updateSizes() override;
    int calcWidth() const;
    int calcHeight() const;

private:
    void createComponents();
    void onClrSelect(wxCommandEvent& event);
    void onErase(wxEraseEvent& event);

    BaseSize<int> cellSize{32};
    BaseSize<int> padding{5};
    int* scaledPadding = nullptr;
    int* scaledCellSize = nullptr;
    int* scaledGap = nullptr;
    wxColour selectedClr;
    wxGridSizer* gridSizer = nullptr;
    /// Holds the keyboard focus (Escape) while no cell has the current colour.
    wxWindow* focusSink = nullptr;
    std::vector<KaButton*> paletteButtons;
};
