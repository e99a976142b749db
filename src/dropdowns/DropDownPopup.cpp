/*
 * Shows options as painted rows in a popup window and turns clicks, key steps and type-ahead
 * matches into HARD_SELECT and SOFT_SELECT signals. setData builds the rows, beforeOpen sizes them
 * and marks the owner's selection, and setSelectedOption and selectNext move the highlight. Both
 * record the option in the state before they raise a signal, because listeners read it from there.
 * Rows and state point to options owned elsewhere, so the list has to be replaced before those
 * options are deleted.
 */
#include "dropdowns/DropDownPopup.h"

#include "dropdowns/DropDownCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"

#include <wx/sizer.h>

DropDownPopup::DropDownPopup(wxWindow* parent)
    : KaPopupWindow(KaDialogBase::resolveDialogParent(parent), wxID_ANY),
      owner(dynamic_cast<DropDownCtrl*>(parent)), optionHeightBase(ITEM_HEIGHT_BASE) {
    setAutoCloseOnSplitter(true);
    KaDialogBase::setBackgroundColour(DROPDOWN_POPUP_BG_CLR);
    KaDialogBase::setPadding(popupPadding);
    scaledPopupPadding = addScalableSize(popupPadding);
    enableElementStyleAutoUpdate(false);
    updatePPI();
    // The list of a drop-down leaves the keyboard with the control's text field: an activated
    // list window would hold the focus in none of its children, and keys would go nowhere.
    if (owner)
        setShowWithoutActivating(true);
}

DropDownPopup::~DropDownPopup() {
    // The slot is bound to this object, while the canvas, a child window, outlives this
    // destructor's body.
    optionConnections.clear();
}

void DropDownPopup::createComponents() {
    optionPanel = new KaOptionPanel(getContentPanel());
    layoutComponents();
}

void DropDownPopup::layoutComponents() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(optionPanel, 1, wxEXPAND);
    getContentPanel()->SetSizer(sizer);
}

void DropDownPopup::connectComponents() {
    optionConnections += optionPanel->getCanvas()->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &DropDownPopup::onOption, this);
}

void DropDownPopup::styleRow(PaintedOption* row) const {
    // The theme is applied first, so that the values set below it are the ones that last. The
    // height is left to the theme until setOptionHeightBase has been called.
    row->applyThemeOnce();
    Styles* styles = row->getStyles();
    styles->setScaledPaddingLeftRight(optionPaddingBase);
    if (optionHeightSet)
        styles->setScaledStandardHeight(optionHeightBase);
    styles->setExpand(true);
}

void DropDownPopup::setData(DropDownPopupData newData) {
    data = std::move(newData);
    // The selected option may belong to the list just replaced, so the pointer is dropped together
    // with the rows.
    state.selectedOption = nullptr;
    optionPanel->clear();
    PaintedSizer* sizer = optionPanel->getCanvas()->getSizer();
    for (DropDownOption* option : data.options) {
        auto* row = new PaintedOption(option, Theme::DROPDOWN_OPTION);
        styleRow(row);
        sizer->addPainted(row);
    }
    // A list that changes while it is shown is laid out again at once, so that it never shows
    // the rows it had or rows without a place.
    if (IsShown()) {
        if (owner)
            fitTo(owner->GetClientSize().x);
        else if (preferredItemWidth)
            fitTo(*preferredItemWidth);
    }
}

std::vector<PaintedOption*> DropDownPopup::getRows() const {
    // The sizer's own items: rows count before their first layout too.
    std::vector<PaintedOption*> rows;
    const PaintedSizer* sizer = optionPanel->getCanvas()->getSizer();
    if (!sizer)
        return rows;
    for (const PaintedSizerItem& item : *sizer)
        if (auto* row = dynamic_cast<PaintedOption*>(item.getReference().getPainted()))
            rows.push_back(row);
    return rows;
}

void DropDownPopup::setSelectedOption(DropDownOption* option, bool, bool hard, bool notify) {
    if (!option)
        return;
    for (PaintedOption* row : getRows()) {
        // Ids are compared, not pointers, so an equal option from another list finds its row too.
        // A row that is already highlighted is passed over: asking for its id again, with no
        // second row of that id, ends the loop without a signal.
        if (row->isSelected() || !row->getOption() || row->getOption()->getId() != option->getId())
            continue;
        // Every row, laid out yet or not (the option panel's own walk sees laid-out rows only).
        for (PaintedOption* other : getRows())
            other->setSelected(other == row);
        optionPanel->getCanvas()->refresh();
        optionPanel->scrollToSelected();
        // Taken from the row, so the state points into the popup's own list even when the caller
        // passed another object with the same id.
        state.selectedOption = row->getOption();
        // A slot may rebuild the rows: nothing of the walk is used after the signal.
        if (notify)
            notifyDropDownPopupAction(hard ? DropDownPopupAction::HARD_SELECT
                                           : DropDownPopupAction::SOFT_SELECT);
        return;
    }
}

void DropDownPopup::selectNext(bool down) {
    // The panel moves the highlight itself and returns the new row; the cast gives null when there
    // is none, and then the state stays as it was.
    auto* row = dynamic_cast<PaintedOption*>(optionPanel->selectNext(down));
    if (!row)
        return;
    state.selectedOption = row->getOption();
    notifyDropDownPopupAction(DropDownPopupAction::SOFT_SELECT);
}

SlotResult DropDownPopup::onOption(KaCanvasActionSlotData) {
    const PaintedScope& scope = optionPanel->getCanvas()->getLeftClickScope();
    // A click that did not land on an option row fails the cast and selects nothing.
    if (auto* row = dynamic_cast<PaintedOption*>(scope.getReference().getPainted()))
        setSelectedOption(row->getOption(), false, true, true);
    return SlotResult::NEXT_SLOT;
}

void DropDownPopup::fitTo(int width) {
    // The padding is taken off both sides: an owner 200 wide with a padding of 1 leaves 198 for
    // the rows. The window is fitted afterwards, since its size depends on the new layout.
    optionPanel->getCanvas()->reLayout(width - 2 * *scaledPopupPadding);
    Fit();
}

void DropDownPopup::beforeOpen() {
    if (owner) {
        // The limit on visible rows is set before the list is fitted, so that the fit can take it
        // into account.
        optionPanel->setScalableMaxItems(BaseSize<int>(owner->getShownOptions()));
        fitTo(owner->GetClientSize().x);
        // Raised without notification: opening the list must neither commit the owner's option
        // again nor make it pending.
        setSelectedOption(owner->getSelectedOption(), false, true, false);
    } else if (preferredItemWidth) {
        fitTo(*preferredItemWidth);
    }
}

void DropDownPopup::onCharHook(wxKeyEvent& event) {
    if (owner) {
        // The base class's key handling is left out here, so that closing and committing by key
        // are decided in one place, the owner.
        event.Skip();
        return;
    }
    KaDialogBase::onCharHook(event);
}

void DropDownPopup::setOptionHeightBase(const BaseSize<int>& base) {
    optionHeightBase = base;
    // Remembered so that rows built by a later setData get this height as well, not only those
    // present now.
    optionHeightSet = true;
    for (PaintedOption* row : getRows()) {
        row->applyThemeOnce();
        row->getStyles()->setScaledStandardHeight(optionHeightBase);
    }
}

void DropDownPopup::setOptionPaddingLeftRightBase(const BaseSize<int>& base) {
    optionPaddingBase = base;
    for (PaintedOption* row : getRows())
        row->getStyles()->setScaledPaddingLeftRight(optionPaddingBase);
}

void DropDownPopup::setPreferedItemWith(const BaseSize<int>& base) {
    // The first call registers the value for scaling, later calls change it in place. Until then
    // the null pointer means that no preferred width applies.
    if (!preferredItemWidth)
        preferredItemWidth = addScalableSize(base);
    else
        updateScalableSize(preferredItemWidth, base);
}
