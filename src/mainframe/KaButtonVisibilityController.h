#pragma once

#include "gui/GlobalEventManager.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/string.h>

#include <vector>

class KaButton;
class wxSizer;
class wxWindow;
struct KaButtonActionSlotData;

KA_SIGNAL_HUB(KaButtonVisibilityControllerAction);

/// Swaps two sets of windows: a press of its hide button, or its hotkey while the first window
/// to hide is shown, hides that button and the windows to hide, shows its show button and the
/// windows to show, lays the sizers out again and raises `VISIBILITY_SWITCHED`. The main window
/// collapses and expands its sides with pairs of them wired with opposite roles, so that only
/// one of a pair takes the hotkey. Buttons, windows and sizers are not owned; the key catcher and
/// the button connection end with the controller. GUI thread only.
class KaButtonVisibilityController : public GlobalEventCatcher,
                                     public KaButtonVisibilityControllerActionObserveable {
public:
    KaButtonVisibilityController();
    ~KaButtonVisibilityController() override;
    KaButtonVisibilityController(const KaButtonVisibilityController&) = delete;
    KaButtonVisibilityController& operator=(const KaButtonVisibilityController&) = delete;

    /// Stores the hotkey id and catches key-down events behind the catchers registered earlier.
    void setKeyId(const wxString& id);
    void setButtonToHide(KaButton* button);
    void setButtonToShow(KaButton* button) { buttonToShow = button; }
    /// Appends the window; it and its parent are double-buffered during a switch (unless they
    /// are double-buffered already).
    void addWindowToHide(wxWindow* window);
    void addWindowToShow(wxWindow* window);
    void addWindowToDoubleBuffer(wxWindow* window);
    void addSizer(wxSizer* sizer) { sizers.push_back(sizer); }

    /// Whether the button to hide is shown (the side it hides is expanded).
    bool isActive() const;
    KaButton* getButtonToHide() const { return buttonToHide; }
    KaButton* getButtonToShow() const { return buttonToShow; }
    void hideAndShow();

    SlotResult onButtonPressed(KaButtonActionSlotData data);
    /// The hotkey: consumed (false) when it switched; passed on when nothing to hide is shown.
    bool handleEvent(wxEvent& event) override;

private:
    KaButton* buttonToHide = nullptr;
    KaButton* buttonToShow = nullptr;
    std::vector<wxWindow*> windowsToHide;
    std::vector<wxWindow*> windowsToShow;
    std::vector<wxWindow*> windowsToDoubleBuffer;
    std::vector<wxSizer*> sizers;
    wxString keyId;
    ObserverRegistration keyCatcher;
    ScopedConnections connections;
};
