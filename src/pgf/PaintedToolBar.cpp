/*
 * Keeps a background area and a row of buttons in one sizer tree and passes state changes of the
 * bar on to both. There is no separate button list: forEachButton walks the button sizer whenever
 * visibility, selection, business id or user data is to be applied. Such a walk reaches the
 * buttons present at that moment; a button added later gets its visibility from added, and its
 * enabled state too when propagation is on.
 */
#include "pgf/PaintedToolBar.h"

#include "gui/GuiSizes.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedImage.h"

PaintedToolBar::PaintedToolBar(PaintedPanel* parent, Styles* backgroundStyles,
                               Styles* buttonSizerStyles)
    : PaintedPanel(parent), background(new PaintedArea(backgroundStyles)),
      imageSize(MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE), sizer(new PaintedExpandableSizer(2)),
      buttonSizer(new PaintedBoxSizer(buttonSizerStyles, 10, wxHORIZONTAL)) {
    initType(pgfMask(PGFItemType::PAINTED_TOOL_BAR, getTypeMask()), PGFItemType::PAINTED_TOOL_BAR);
    background->getStyles()->setExpand(true);
    sizer->addPainted(background);
    sizer->addSizer(buttonSizer);
    setSizer(sizer);
    // useEnabled reads both the background and the button sizer, so this stays behind their setup.
    setEnabled(false);
}

template <typename Visit> void PaintedToolBar::forEachButton(Visit visit) const {
    for (const PaintedSizerItem& item : *buttonSizer)
        if (auto* painted = dynamic_cast<Painted*>(item.getElement()))
            visit(*painted);
}

// A button added while the bar is disabled starts hidden and appears with the next
// useEnabled(true).
void PaintedToolBar::added(LayoutSupport* button) {
    if (auto* painted = dynamic_cast<Painted*>(button))
        painted->setVisible(isEnabled());
    // This goes over the whole row, not just the new button. With propagation on and the bar
    // enabled, a button switched off through enableToolBarButton is switched on again here.
    updateEnabledPropagation();
}

PaintedImage* PaintedToolBar::addToolBarButton(ScopeId scopeId, KaImageResource* image,
                                               const wxString& toolTip, Styles* styles) {
    auto* button = new PaintedImage(styles, image, imageSize, toolTip, scopeId);
    button->setExposeFullScope(false);
    buttonSizer->addPainted(button);
    added(button);
    return button;
}

PaintedButton* PaintedToolBar::addToolBarButton(ScopeId scopeId, const wxString& label,
                                                const wxString& toolTip, Theme theme) {
    auto* button = new PaintedButton(scopeId, label, toolTip, theme);
    button->getStyles()->setZIndex(1);
    buttonSizer->addPainted(button);
    added(button);
    return button;
}

void PaintedToolBar::enableToolBarButton(ScopeId scopeId, bool enable) {
    forEachButton([&](Painted& button) {
        // A cast across to another interface: row elements that provide no event scope yield null
        // and are skipped.
        const auto* provider = dynamic_cast<const EventScopeProvider*>(&button);
        if (provider && provider->getEventScopeId() == scopeId)
            button.setEnabled(enable);
    });
}

void PaintedToolBar::setPropagateEnabled(bool value) {
    propagateEnabled = value;
    updateEnabledPropagation();
}

void PaintedToolBar::updateEnabledPropagation() {
    // Turning propagation off leaves the buttons in the enabled state they last had.
    if (!propagateEnabled)
        return;
    const bool enabled = isEnabled();
    forEachButton([&](Painted& button) { button.setEnabled(enabled); });
}

void PaintedToolBar::setUserData(std::unique_ptr<PaintedUserData> data) {
    // Shared by all: the buttons and the bar hold it, and the last of them deletes it.
    std::shared_ptr<PaintedUserData> shared(std::move(data));
    forEachButton([&](Painted& button) { button.shareUserData(shared); });
    // The move has to follow the loop: the lambda refers to the same pointer, and after a move the
    // buttons would receive an empty one.
    shareUserData(std::move(shared));
}

bool PaintedToolBar::setSelected(bool value) {
    bool changed = background->setSelected(value);
    // The call stands left of the ||, so it runs for each button. With the operands swapped, the
    // first change would keep the remaining buttons from being updated.
    forEachButton([&](Painted& button) { changed = button.setSelected(value) || changed; });
    return changed;
}

void PaintedToolBar::useSetBusinessId(int businessId) {
    forEachButton([&](Painted& button) { button.setBusinessId(businessId); });
}

// The result covers visibility changes only. The propagation at the end asks isEnabled() instead
// of using the argument, and what it changes is not reported.
bool PaintedToolBar::useEnabled(bool enabled) {
    bool changed = background->setVisible(enabled);
    forEachButton([&](Painted& button) { changed = button.setVisible(enabled) || changed; });
    updateEnabledPropagation();
    return changed;
}
