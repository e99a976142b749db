/*
 * Keeps a switch widget and the global mode in step. A click runs one of the three slots, which
 * toggles the mode where needed and then shows the mode actually in force; in the other direction,
 * the display callback set in the constructor repaints the switch. The destructor and the widget's
 * destroy event both end in `unbind`, which takes out the callback that captures this object.
 */
#include "mainframe/ModeSwitchBinding.h"

#include "pgf/PaintedSwitch.h"
#include "prefs/GlobalSwitch.h"

namespace {

void showMode(Switch* widget, GlobalMode mode) {
    widget->getPaintedSwitch()->setSelection(
        mode == TRANSCRIPTION ? PaintedSwitch::Selection::LEFT : PaintedSwitch::Selection::RIGHT);
    widget->Refresh();
}

} // namespace

ModeSwitchBinding::ModeSwitchBinding(GlobalSwitch& m, Switch* w) : modes(m), widget(w) {
    if (!w)
        return;
    connections += w->connectSwitchAction(SwitchAction::LEFT, &ModeSwitchBinding::onLeft, this);
    connections += w->connectSwitchAction(SwitchAction::MIDDLE, &ModeSwitchBinding::onMiddle, this);
    connections += w->connectSwitchAction(SwitchAction::RIGHT, &ModeSwitchBinding::onRight, this);
    w->Bind(wxEVT_DESTROY, &ModeSwitchBinding::onSwitchDestroyed, this);
    modes.setModeDisplay([this](GlobalMode mode) {
        if (widget)
            showMode(widget.get(), mode);
    });
}

ModeSwitchBinding::~ModeSwitchBinding() {
    if (widget)
        widget->Unbind(wxEVT_DESTROY, &ModeSwitchBinding::onSwitchDestroyed, this);
    unbind();
}

void ModeSwitchBinding::unbind() {
    // A second call stops here, so a destructor that runs after the switch has gone does not
    // remove a display set by another binding since.
    if (!connections.size() && !widget)
        return;
    modes.setModeDisplay({});
    connections.clear();
    widget = nullptr;
}

void ModeSwitchBinding::onSwitchDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events propagate up from child windows, so one that comes from another window must
    // not end the binding.
    if (event.GetEventObject() == widget.get())
        unbind();
}

void ModeSwitchBinding::showCurrentMode() {
    if (widget && modes.getMode() != NO_MODE)
        showMode(widget.get(), modes.getMode());
}

// The sides select their mode through toggling, which leaves the start-up phase to the start-up.
SlotResult ModeSwitchBinding::onLeft(SwitchActionSlotData) {
    if (modes.getMode() != TRANSCRIPTION)
        modes.toggleMode();
    // The click has already moved the switch to the left; reading the mode again moves it back
    // when the toggle did not lead to transcription.
    showCurrentMode();
    return SlotResult::NEXT_SLOT;
}

SlotResult ModeSwitchBinding::onRight(SwitchActionSlotData) {
    if (modes.getMode() == NO_MODE)
        modes.toggleMode(); // to transcription, from where the next toggle reaches analysis
    if (modes.getMode() == TRANSCRIPTION)
        modes.toggleMode();
    showCurrentMode();
    return SlotResult::NEXT_SLOT;
}

SlotResult ModeSwitchBinding::onMiddle(SwitchActionSlotData) {
    modes.toggleMode();
    showCurrentMode();
    return SlotResult::NEXT_SLOT;
}
