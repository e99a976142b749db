/*
 * Hosts one painted switch in a canvas and translates clicks on its scopes into switch actions.
 * The canvas reports a left click, `onClick` looks up which scope was hit, updates the selection
 * for a side and notifies the observers. Texts, tooltips and styles are handed straight to the
 * painted switch.
 */
#include "mainframe/Switch.h"

#include "gui/InnerScope.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedSwitch.h"

Switch::Switch(wxWindow* parent, int id) : KaCanvas(parent, id, wxTAB_TRAVERSAL, wxString(), true) {
    setVirtualToClientSize(true);
    setInnerLayoutWins(true);
    auto* sizer = new PaintedBoxSizer(1, wxHORIZONTAL);
    setSizer(sizer);
    paintedSwitch = new PaintedSwitch();
    sizer->addPainted(paintedSwitch);
    connections += connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &Switch::onClick, this);
}

Switch::~Switch() = default;

void Switch::setLeft(const wxString& text, const wxString& toolTip) {
    paintedSwitch->setLeftText(text);
    paintedSwitch->setLeftToolTip(toolTip);
}

void Switch::setRight(const wxString& text, const wxString& toolTip) {
    paintedSwitch->setRightText(text);
    paintedSwitch->setRightToolTip(toolTip);
}

Styles* Switch::getStyles() const {
    return paintedSwitch->getStyles();
}

Styles* Switch::getLeftStyles() const {
    return paintedSwitch->getLeftStyles();
}

Styles* Switch::getRightStyles() const {
    return paintedSwitch->getRightStyles();
}

bool Switch::SetBackgroundColour(const wxColour& colour) {
    const bool changed = KaCanvas::SetBackgroundColour(colour);
    // The pointer is null until the constructor has made the painted switch; a colour set earlier
    // reaches the canvas alone.
    if (paintedSwitch)
        paintedSwitch->setParentColour(colour);
    return changed;
}

SlotResult Switch::onClick(KaCanvasActionSlotData) {
    const PaintedScope& scope = getLeftClickScope();
    // A click beside the switch hits no painted element and ends here.
    if (scope.isEmpty() || !scope.getReference().getPainted())
        return SlotResult::NEXT_SLOT;
    switch (scope.getId()) {
    case PaintedSwitch::LEFT_SCOPE:
        // The selection changes before the notification, so an observer has the last word:
        // `ModeSwitchBinding` puts the switch back when the mode did not follow.
        paintedSwitch->setSelection(PaintedSwitch::Selection::LEFT);
        Refresh();
        notifySwitchAction(SwitchAction::LEFT);
        break;
    case PaintedSwitch::RIGHT_SCOPE:
        paintedSwitch->setSelection(PaintedSwitch::Selection::RIGHT);
        Refresh();
        notifySwitchAction(SwitchAction::RIGHT);
        break;
    // The hit lies on the switch but on neither side. The selection stays, and the observer
    // decides what the click means.
    case FULL_SCOPE_ID:
        Refresh();
        notifySwitchAction(SwitchAction::MIDDLE);
        break;
    default:
        break;
    }
    return SlotResult::NEXT_SLOT;
}
