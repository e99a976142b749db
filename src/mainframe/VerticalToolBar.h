#pragma once

#include "mainframe/ToolBar.h"

/// The tool bar of the collapsed left panel: the same buttons, popups, flags, tooltips and
/// connections as `ToolBar`, in a narrow column. It never sizes itself: `ToolBarSyncController`
/// hands it the main tool bar's icon widths. GUI thread only.
class VerticalToolBar : public ToolBar {
public:
    VerticalToolBar(wxWindow* parent, int id);
    ~VerticalToolBar() override;

    void updateSizes() override {}
    /// Square buttons and undo and redo take the square edge; undo and redo images are smaller
    /// by the rectangular factor; the top spacer centres the main button in a headline.
    void updateButtons(const double& square, const double& rect) override;
    wxSizerItem* getTopSpacer() const { return topSpacer; }
    /// The top spacer's base size (base pixels).
    int getTopSpacerBase() const { return topSpacerBase; }

protected:
    void onBreakpointChange(const BreakpointEvent&) override {}
    void layoutComponents() override;

private:
    wxSizerItem* topSpacer = nullptr;
    int topSpacerBase = 0;
};
