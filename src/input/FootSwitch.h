#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

class HidBackend;
class HidDevice;
class wxTimer;
class wxTimerEvent;

KA_SIGNAL_HUB(FootSwitchAction);

/// One known pedal model: which USB ids and releases it covers, and which report byte holds
/// which value for each button.
struct FootswitchModel {
    int vendorId = 0;
    int productId = 0;
    int minimumRelease = -1; ///< lowest accepted device release; -1 accepts every release
    std::string name = "UNKNOWN";
    bool readable = false; ///< false: opened and announced, never read
    /// Button tests in the order left, right, middle, fourth: (byte index, byte value); index -1
    /// when the model has no such button.
    std::pair<int, int> left{-1, -1};
    std::pair<int, int> right{-1, -1};
    std::pair<int, int> middle{-1, -1};
    std::pair<int, int> fourth{-1, -1};
};

/// The USB foot pedal: finds a pedal of a known model, polls it on the GUI thread with a timer
/// and raises FS_CONNECT, FS_DISCONNECT and FS_BUTTON. What a button does is up to the
/// subscribers (they read getCurrentButton / getPreviousButton).
///
/// Timer: a search every 5000 ms while no pedal is open (every 1000 ms after one was lost), a
/// non-blocking read every 40 ms while one is connected. A device that cannot be opened is
/// logged once per device path, not at every search. GUI thread only.
class FootSwitch : public wxEvtHandler, public FootSwitchActionObserveable {
public:
    enum FSButton { NONE = 0, LEFT = 1, RIGHT = 2, MIDDLE = 4, FOURTH = 8 };

    static constexpr int SEARCH_INTERVAL_MS = 5000;
    static constexpr int LOST_INTERVAL_MS = 1000;
    static constexpr int POLL_INTERVAL_MS = 40;

    struct FootswitchHandle {
        std::unique_ptr<HidDevice> device;
        FootswitchModel model;
        int previousButton = 0;
        int currentButton = 0;
    };

    /// Uses the system's HID devices.
    FootSwitch();
    /// Uses the given HID access (tests pass a fake).
    explicit FootSwitch(std::unique_ptr<HidBackend> backend);
    ~FootSwitch() override;

    /// Test-only (the "testPedalFifo" command-line option): the pedal's reports come from the
    /// virtual-HID records written to the FIFO at `fifoPath` instead of the system's devices. An
    /// open pedal is closed first (FS_DISCONNECT).
    void replayFrom(const std::string& fifoPath);

    /// Starts (first search one interval later) or stops pedal support; stopping closes an open
    /// pedal and notifies FS_DISCONNECT.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }
    /// While on, every poll without a new report repeats FS_BUTTON (a held button repeats).
    void enableContinuousEvents(bool on) { continuousEvents = on; }
    /// The open pedal, or null.
    FootswitchHandle* getHandle() const { return handle.get(); }
    int getCurrentButton() const;
    int getPreviousButton() const;
    /// The interval of the running timer in ms; 0 when no timer runs.
    int getTimerInterval() const;

    /// The preference key of a button's function; "" for anything but the four buttons.
    static wxString FSButtonToKey(FSButton button);
    /// The 16 known models in search order.
    static const std::vector<FootswitchModel>& modelTable();
    /// The one button a report of `length` bytes stands for (tests in the order left, middle,
    /// right, fourth; the last match wins; byte equality, so a combined byte decodes as 0).
    static int decodeReport(const FootswitchModel& model, const unsigned char* report, int length);

    /// The timer handler: searches while no pedal is open, otherwise reads one report.
    void onFootSwitchTest(wxTimerEvent& event);

private:
    bool search();
    void restartTimer(int intervalMs);
    void closeDevice();

    std::unique_ptr<HidBackend> backend;
    std::unique_ptr<wxTimer> timer;
    std::unique_ptr<FootswitchHandle> handle;
    bool enabled = false;
    bool continuousEvents = false;
    std::set<std::string> reportedOpenFailures;
    std::set<std::string> reportedEnumerationErrors;
};
