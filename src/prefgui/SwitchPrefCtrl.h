#pragma once

#include "gui/Themeable.h"
#include "prefgui/PrefCtrl.h"
#include "prefs/PreferenceObserver.h"
#include "utils/SignalHub.h"

class PaintedSwitch;
class wxMouseEvent;
class wxPGFComponent;
struct KaCanvasActionSlotData;

/// A yes/no preference as a painted "On"/"Off" switch in the right half. A click on the switch
/// or the label writes the opposite of the shown state; the switch shows the stored value (only
/// "1" is on) whenever the store notifies. Without a label only the switch shows. GUI thread
/// only.
class SwitchPrefCtrl : public PrefCtrl, public PreferenceObserver {
public:
    SwitchPrefCtrl(wxWindow* parent, int id, const wxString& label, PreferenceManager* prefs,
                   const wxString& key, Theme theme);
    ~SwitchPrefCtrl() override;

    void updateSwitch();
    void toggle();
    wxWindow* getFocusObject() override;
    /// Rescales the switch's window; the gap keeps the scale of construction.
    void updateSizes() override;
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    PaintedSwitch* getPaintedSwitch() const { return paintedSwitch; }

private:
    void connectComponents();
    void disconnectComponents();
    SlotResult onSwitch(KaCanvasActionSlotData data);
    void onClick(wxMouseEvent& event);

    PaintedSwitch* paintedSwitch = nullptr;
    wxPGFComponent* focusObject = nullptr;
    ScopedConnections connections;
};
