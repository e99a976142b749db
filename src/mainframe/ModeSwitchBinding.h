#pragma once

#include "mainframe/Switch.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

class GlobalSwitch;
class wxWindowDestroyEvent;

/// Binds the working-mode switch widget to the working mode: a click on the left side selects
/// transcription, on the right side analysis, on the knob toggles; the switch always shows the
/// current mode (also after a click asking for a mode that is not enabled). The binding ends
/// when either the binding or the switch is destroyed. GUI thread only.
class ModeSwitchBinding {
public:
    ModeSwitchBinding(GlobalSwitch& modes, Switch* widget);
    ~ModeSwitchBinding();
    ModeSwitchBinding(const ModeSwitchBinding&) = delete;
    ModeSwitchBinding& operator=(const ModeSwitchBinding&) = delete;

    bool isBound() const { return static_cast<bool>(widget); }

private:
    SlotResult onLeft(SwitchActionSlotData data);
    SlotResult onMiddle(SwitchActionSlotData data);
    SlotResult onRight(SwitchActionSlotData data);
    void onSwitchDestroyed(wxWindowDestroyEvent& event);
    void showCurrentMode();
    void unbind();

    GlobalSwitch& modes;
    wxWeakRef<Switch> widget;
    ScopedConnections connections;
};
