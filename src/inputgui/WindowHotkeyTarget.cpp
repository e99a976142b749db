#include "inputgui/WindowHotkeyTarget.h"

#include "input/HotkeyManager.h"
#include "platform/global_hotkeys.h"

#include <map>

#include <wx/timer.h>
#include <wx/window.h>

wxDEFINE_EVENT(KA_EVT_GLOBAL_HOTKEY, wxCommandEvent);

namespace {

/// The process's one connection to the platform's key grabs, and which window each number
/// belongs to. Presses are collected by a short timer on the GUI thread: the grab connection is
/// not the toolkit's own, so its events do not arrive through the toolkit's loop.
class GrabDispatcher : public wxEvtHandler {
public:
    static GrabDispatcher& get() {
        static GrabDispatcher* instance = new GrabDispatcher; // outlives every window
        return *instance;
    }
    bool available() const { return grabber != nullptr; }

    bool grab(int number, int modifiers, int keyCode, wxWindow* window) {
        if (!grabber || !grabber->grab(number, modifiers, keyCode))
            return false;
        owners[number] = window;
        if (!timer.IsRunning())
            timer.Start(20);
        return true;
    }
    bool ungrab(int number) {
        owners.erase(number);
        if (owners.empty())
            timer.Stop();
        return grabber && grabber->ungrab(number);
    }

private:
    GrabDispatcher() : grabber(GlobalHotkeyGrabber::create()), timer(this) {
        Bind(wxEVT_TIMER, &GrabDispatcher::onTimer, this);
    }
    void onTimer(wxTimerEvent&) {
        for (int number : grabber->takePressed()) {
            auto it = owners.find(number);
            if (it == owners.end() || !it->second)
                continue;
            auto* event = new wxCommandEvent(KA_EVT_GLOBAL_HOTKEY, it->second->GetId());
            event->SetInt(number);
            event->SetEventObject(it->second.get());
            wxQueueEvent(it->second.get(), event);
        }
    }

    std::unique_ptr<GlobalHotkeyGrabber> grabber;
    wxTimer timer;
    std::map<int, wxWeakRef<wxWindow>> owners;
};

} // namespace

std::shared_ptr<WindowHotkeyTarget> WindowHotkeyTarget::create(wxWindow* window) {
    HotkeyManager::getInstance()->setGlobalHotkeysSupported(isAvailable());
    return std::shared_ptr<WindowHotkeyTarget>(new WindowHotkeyTarget(window));
}

bool WindowHotkeyTarget::isAvailable() {
    return GrabDispatcher::get().available();
}

WindowHotkeyTarget::WindowHotkeyTarget(wxWindow* w) : window(w) {}

WindowHotkeyTarget::~WindowHotkeyTarget() {
    for (int number : numbers)
        GrabDispatcher::get().ungrab(number);
}

bool WindowHotkeyTarget::RegisterHotKey(int number, int modifiers, int keyCode) {
    if (!window || !GrabDispatcher::get().grab(number, modifiers, keyCode, window.get()))
        return false;
    numbers.insert(number);
    return true;
}

bool WindowHotkeyTarget::UnregisterHotKey(int number) {
    if (!numbers.erase(number))
        return false;
    return GrabDispatcher::get().ungrab(number);
}
