/*
 * Arranges the inherited buttons in one column and sizes them from a width given from outside. The
 * constructor runs the base set-up and then `updatePPI`; later each `updateButtons` call resizes
 * buttons, images and the top spacer together and ends in `updatePPI` too.
 */
#include "mainframe/VerticalToolBar.h"

#include "controls/KaButton.h"
#include "gui/GuiSizes.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double VERTICAL_TOOL_BAR_RECT_FACTOR = 1.28125;

const BaseSize<int>& groupGap() {
    static const BaseSize<int> gap = BaseSize<int>(20).xsmall(12);
    return gap;
}
const BaseSize<int>& buttonGap() {
    static const BaseSize<int> gap = BaseSize<int>(6).xsmall(4);
    return gap;
}
const BaseSize<int>& undoRedoGap() {
    static const BaseSize<int> gap = BaseSize<int>(2).xsmall(1);
    return gap;
}

} // namespace

VerticalToolBar::VerticalToolBar(wxWindow* parent, int id) : ToolBar(parent, id, false) {
    // In this constructor body the object already counts as a `VerticalToolBar`, so a virtual call
    // made inside these base steps lands on the overrides of this class.
    ToolBar::createComponents();
    ToolBar::connectComponents();
    ToolBar::initComponents();
    initialized = true;
    updatePPI();
}

VerticalToolBar::~VerticalToolBar() = default;

void VerticalToolBar::layoutComponents() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    topSpacer = addScalableSpacer(column, ZERO_BASE);
    struct Step {
        KaButton* button;
        const BaseSize<int>* gapAfter;
    };
    const Step steps[] = {
        {mainButton, &groupGap()},   {loadButton, &buttonGap()},   {saveButton, &buttonGap()},
        {exportButton, &groupGap()}, {undoButton, &undoRedoGap()}, {redoButton, &groupGap()},
        {memoButton, &buttonGap()},  {searchButton, &buttonGap()}, {pinButton, nullptr},
    };
    for (const Step& step : steps) {
        column->Add(step.button, 0);
        if (step.gapAfter)
            addScalableSpacer(column, *step.gapAfter);
    }
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(outer, BaseSize<int>(2));
    outer->Add(column, 1);
    addScalableSpacer(outer, BaseSize<int>(2));
    addScalableSpacer(outer, BaseSize<int>(9));
    SetSizer(outer);
}

void VerticalToolBar::updateButtons(const double& square, const double&) {
    const int edge = std::max(1, static_cast<int>(square));
    for (KaButton* button : getSquareButtons())
        applyButtonSize(button, edge, edge, imageHeightFor(square));
    // Undo and redo keep the full edge, and just the image shrinks. With a square of 41 the button
    // edge is 41, while the image height is worked out from 41 / 1.28125 = 32.
    for (KaButton* button : getRectButtons())
        applyButtonSize(button, edge, edge, imageHeightFor(square / VERTICAL_TOOL_BAR_RECT_FACTOR));
    const int headline = HEADLINE_WX_HEIGHT_BASE.get(getElementStyle()).y;
    // Half the height left over, rounded up: a headline of 60 and a square of 41 give 9.5, hence
    // 10. A square taller than the headline gives 0 instead of a negative gap.
    topSpacerBase = std::max(0, static_cast<int>(std::ceil((headline - square) / 2.0)));
    if (topSpacer)
        updateScalableSpacer(topSpacer, BaseSize<int>(topSpacerBase));
    updatePPI();
}
