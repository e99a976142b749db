#include "inputgui/WindowHotkeyTarget.h"

#include "input/HotkeyManager.h"
#include "platform/global_hotkeys.h"

#include <map>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/log.h>
#include <wx/window.h>

wxDEFINE_EVENT(KA_EVT_GLOBAL_HOTKEY, wxCommandEvent);

namespace {

/// The process's one connection to the platform's key grabs, and which window each number
/// belongs to. The grab connection is not the toolkit's own, so its descriptor is watched in the
/// event loop (every loop, nested ones too) while a grab exists: the GUI thread wakes only when a
/// press (or another event of that connection) has arrived, never on a timer.
class GrabDispatcher : public wxEvtHandler, public wxEventLoopSourceHandler {
public:
    static GrabDispatcher& get() {
        static GrabDispatcher* instance = new GrabDispatcher; // outlives every window
        return *instance;
    }
    bool available() const { return grabber != nullptr; }

    bool grab(int number, int modifiers, int keyCode, wxWindow* window) {
        const bool grabbed = grabber && grabber->grab(number, modifiers, keyCode);
        // The grab's round trip may have read events of the connection into its queue, where
        // the descriptor no longer tells of them.
        CallAfter(&GrabDispatcher::dispatch);
        if (!grabbed)
            return false;
        owners[number] = window;
        watch();
        return true;
    }
    bool ungrab(int number) {
        owners.erase(number);
        const bool released = grabber && grabber->ungrab(number);
        CallAfter(&GrabDispatcher::dispatch);
        if (owners.empty())
            unwatch();
        return released;
    }

    void OnReadWaiting() override { dispatch(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {
        // The connection broke: nothing more will arrive, and a watch would wake the loop for
        // ever.
        unwatch();
    }

private:
    GrabDispatcher() : grabber(GlobalHotkeyGrabber::create()) {}

    void watch() {
        if (source || !grabber)
            return;
        source = wxEventLoopBase::AddSourceForFD(grabber->fileDescriptor(), this,
                                                 wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
        if (!source)
            wxLogWarning("The system-wide hotkeys' connection cannot be watched");
    }
    void unwatch() {
        delete source;
        source = nullptr;
    }

    void dispatch() {
        if (!grabber)
            return;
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
    wxEventLoopSource* source = nullptr;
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
