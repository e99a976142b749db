/*
 * Finds a known HID foot pedal, polls it from a wx timer and notifies connects, disconnects and
 * button changes. setEnabled starts the timer, whose handler searches until a device opens and
 * then reads at most one report per tick. The handle marks the connected state: search sets it,
 * and a read error clears it so that later ticks search again. The timer interval changes with the
 * phase: searching, polling, or waiting after a loss.
 */
#include "input/FootSwitch.h"

#include "platform/hid_device.h"
#include "utils/PrefIds.h"

#include <wx/log.h>
#include <wx/timer.h>

namespace {

// The index -1 fails the range test in decodeReport, so such a button never matches.
constexpr std::pair<int, int> NO_BUTTON{-1, -1};

// Each pair holds a byte index into the report and the value that byte must have. A minRelease of
// -1 accepts every release number.
FootswitchModel model(const char* name, int vid, int pid, int minRelease, bool readable,
                      std::pair<int, int> left, std::pair<int, int> right,
                      std::pair<int, int> middle, std::pair<int, int> fourth) {
    FootswitchModel m;
    m.vendorId = vid;
    m.productId = pid;
    m.minimumRelease = minRelease;
    m.name = name;
    m.readable = readable;
    m.left = left;
    m.right = right;
    m.middle = middle;
    m.fourth = fourth;
    return m;
}

} // namespace

// Row order matters, as search keeps the first device that opens. For 0x0911/0x1844, release
// 0x0303 or later takes the ACC2310 row, where value 2 means right; an older one falls through to
// LFH2310, where right is 4. A row with a minimum release must therefore stand before the row
// without one.
const std::vector<FootswitchModel>& FootSwitch::modelTable() {
    static const std::vector<FootswitchModel> table = {
        model("VEC - OFFICE", 0x05F3, 0x00FF, -1, true, {0, 1}, {0, 4}, {0, 2}, NO_BUTTON),
        model("VEC - SCIENCEII", 0x05F3, 0x00F7, -1, true, NO_BUTTON, NO_BUTTON, {0, 2}, NO_BUTTON),
        model("OLYMPUS - RS-28", 0x07B4, 0x0218, -1, true, {2, 1}, {2, 4}, {2, 2}, NO_BUTTON),
        model("OLYMPUS - RS-31", 0x07B4, 0x025F, -1, true, {2, 4}, {2, 1}, {2, 2}, {3, 2}),
        model("OLYMPUS - RS-31H", 0x07B4, 0x0294, -1, true, {1, 8}, {1, 4}, {1, 64}, {1, 16}),
        model("PHILIPS - ACC2310", 0x0911, 0x1844, 0x0303, true, {0, 1}, {0, 2}, {0, 4}, NO_BUTTON),
        model("PHILIPS - ACC2330", 0x0911, 0x091A, 0x0303, true, {0, 4}, {0, 1}, {0, 2}, {0, 8}),
        model("PHILIPS - LFH2310", 0x0911, 0x1844, -1, true, {0, 1}, {0, 4}, {0, 2}, NO_BUTTON),
        model("PHILIPS - LFH2330", 0x0911, 0x091A, -1, true, {0, 4}, {0, 1}, {0, 2}, {0, 8}),
        model("PHILIPS - LFH5220", 0x0911, 0x184C, -1, true, {0, 1}, {0, 2}, {0, 4}, NO_BUTTON),
        model("GRUNDIG - GR540", 0x15D8, 0x0024, -1, true, {0, 1}, {0, 2}, {0, 4}, NO_BUTTON),
        model("UNKNOWN", 0x1130, 0x660C, -1, false, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON),
        model("UNKNOWN", 0x0426, 0x3011, -1, false, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON),
        model("UNKNOWN", 0x0C45, 0x7403, -1, false, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON),
        model("UNKNOWN", 0x0C45, 0x7404, -1, false, NO_BUTTON, NO_BUTTON, NO_BUTTON, NO_BUTTON),
        model("CLEWARE - Ka-Footswitch", 0x0D50, 0x0040, -1, true, NO_BUTTON, NO_BUTTON, {0, 129},
              NO_BUTTON),
    };
    return table;
}

FootSwitch::FootSwitch() : FootSwitch(HidBackend::createSystemBackend()) {}

FootSwitch::FootSwitch(std::unique_ptr<HidBackend> hid) : backend(std::move(hid)) {
    wxLogMessage("FootSwitch created");
}

void FootSwitch::replayFrom(const std::string& fifoPath) {
    // An open device belongs to the old backend, so it is closed and its loss notified before that
    // backend is replaced. A timer that is running keeps ticking and searches the new backend.
    if (handle) {
        handle.reset();
        backend->exit();
        notifyFootSwitchAction(FootSwitchAction::FS_DISCONNECT);
    }
    backend = HidBackend::createReplayBackend(fifoPath);
    wxLogMessage("FootSwitch reads the test replay from %s", wxString::FromUTF8(fifoPath));
}

FootSwitch::~FootSwitch() {
    wxLogMessage("FootSwitch destroyed");
    // Tears down in the same order as disabling does, but sends no FS_DISCONNECT.
    if (timer) {
        timer->Stop();
        Unbind(wxEVT_TIMER, &FootSwitch::onFootSwitchTest, this, timer->GetId());
        timer.reset();
    }
    if (handle) {
        handle.reset();
        backend->exit();
    }
}

void FootSwitch::setEnabled(bool flag) {
    // Repeating the current state does nothing, so a running search or poll is not restarted.
    if (flag == enabled)
        return;
    enabled = flag;
    if (enabled) {
        if (!timer) {
            timer = std::make_unique<wxTimer>(this);
            // The timer sends its events to its owner, this handler.
            Bind(wxEVT_TIMER, &FootSwitch::onFootSwitchTest, this, timer->GetId());
        }
        // The first search comes one interval later, not within this call.
        timer->Start(SEARCH_INTERVAL_MS, wxTIMER_CONTINUOUS);
        wxLogMessage("FootSwitch support enabled");
        return;
    }
    if (timer) {
        if (timer->IsRunning())
            timer->Stop();
        // Unbind has to repeat the arguments given to Bind, including the timer's id, so it comes
        // before the timer is destroyed.
        Unbind(wxEVT_TIMER, &FootSwitch::onFootSwitchTest, this, timer->GetId());
        timer.reset();
    }
    if (handle) {
        // The device is released before its backend shuts down, and both before the notification,
        // so receivers already read button 0.
        handle.reset();
        backend->exit();
        notifyFootSwitchAction(FootSwitchAction::FS_DISCONNECT);
    }
    wxLogMessage("FootSwitch support disabled");
}

int FootSwitch::getCurrentButton() const {
    return handle ? handle->currentButton : 0;
}

int FootSwitch::getPreviousButton() const {
    return handle ? handle->previousButton : 0;
}

int FootSwitch::getTimerInterval() const {
    return timer && timer->IsRunning() ? timer->GetInterval() : 0;
}

wxString FootSwitch::FSButtonToKey(FSButton button) {
    switch (button) {
    case LEFT:
        return PREFID_FS_LEFT_BUTTON;
    case RIGHT:
        return PREFID_FS_RIGHT_BUTTON;
    case MIDDLE:
        return PREFID_FS_MID_BUTTON;
    case FOURTH:
        return PREFID_FS_FOURTH_BUTTON;
    default:
        return wxString();
    }
}

// Compares whole byte values, not bits. On the RS-31 a report whose byte 2 is 4 gives LEFT, and
// one that matches no pair gives 0. If several pairs match, the last in the order left, middle,
// right, fourth wins.
int FootSwitch::decodeReport(const FootswitchModel& m, const unsigned char* report, int length) {
    int value = 0;
    const std::pair<std::pair<int, int>, int> tests[] = {
        {m.left, LEFT}, {m.middle, MIDDLE}, {m.right, RIGHT}, {m.fourth, FOURTH}};
    for (const auto& [test, button] : tests) {
        int index = test.first;
        // Bytes at or beyond length were not delivered by the device, so they must not be
        // compared.
        if (index >= 0 && index <= 255 && index < length && report[index] == test.second)
            value = button;
    }
    return value;
}

// Start on a running timer replaces its interval. The timer is null once support has been
// disabled, and then nothing is restarted.
void FootSwitch::restartTimer(int intervalMs) {
    if (timer)
        timer->Start(intervalMs, wxTIMER_CONTINUOUS);
}

void FootSwitch::closeDevice() {
    handle.reset();
}

// Walks the model table and takes the first device that opens. The result is true only if a handle
// still exists after the connect notification, so the caller may use it without another test.
bool FootSwitch::search() {
    if (backend->init() < 0) {
        wxLogError("HID init failed");
        return false;
    }
    auto found = std::make_unique<FootswitchHandle>();
    for (const FootswitchModel& row : modelTable()) {
        if (found->device)
            break;
        std::vector<HidDeviceInfo> devices = backend->enumerate(row.vendorId, row.productId);
        if (devices.empty()) {
            std::string error = backend->lastError();
            // An empty list usually just means that no such pedal is attached; only an error text
            // containing "Failed" is logged.
            if (error.find("Failed") != std::string::npos) {
                // Reported once per model and text: the search repeats every few seconds.
                std::string key = std::to_string(row.vendorId) + ":" +
                                  std::to_string(row.productId) + ":" + error;
                // For VID 0x05F3 and PID 0x00FF the key starts with "1523:255:". The insert
                // reports true only for a new key.
                if (reportedEnumerationErrors.insert(key).second)
                    wxLogError("System error while listing HID devices (VID=0x%04x PID=0x%04x): %s",
                               row.vendorId, row.productId, wxString::FromUTF8(error));
            }
            continue;
        }
        for (const HidDeviceInfo& info : devices) {
            if (row.minimumRelease >= 0 && info.releaseNumber < row.minimumRelease)
                continue;
            std::unique_ptr<HidDevice> device = backend->open(info.path);
            if (device) {
                found->device = std::move(device);
                found->model = row;
                // Forgetting the path lets a later failure to open this device be logged again.
                reportedOpenFailures.erase(info.path);
                break;
            }
            // Once per device path: a pedal without access rights would otherwise be logged at
            // every search, for ever.
            if (reportedOpenFailures.insert(info.path).second) {
                wxLogWarning("hid_open_path failed for %s", wxString::FromUTF8(info.path));
                std::string error = backend->lastError();
                if (!error.empty())
                    wxLogError("HID error for %s: %s", wxString::FromUTF8(info.path),
                               wxString::FromUTF8(error));
            }
        }
    }
    if (!found->device)
        return false;
    handle = std::move(found);
    // The handle is set first so that receivers can already query it. A receiver could also
    // disable support, which clears the handle, hence the tests that follow.
    notifyFootSwitchAction(FootSwitchAction::FS_CONNECT);
    restartTimer(POLL_INTERVAL_MS);
    // In blocking mode a read with no report waiting would hold up the event loop that runs the
    // timer handler.
    if (handle)
        handle->device->setNonBlocking(true);
    if (handle)
        wxLogMessage("Foot pedal detected: %s", wxString::FromUTF8(handle->model.name));
    return handle != nullptr;
}

void FootSwitch::onFootSwitchTest(wxTimerEvent&) {
    if (!enabled)
        return;
    // After a successful search the same tick goes on to the first read.
    if (!handle && !search())
        return;
    // Such a model is announced as connected, but its reports are never read.
    if (!handle->model.readable)
        return;
    // This vendor's device gets a write before every read. A failed write is only logged; the read
    // below decides whether the device is lost.
    if (handle->model.vendorId == 0x0D50) {
        const unsigned char reset[1] = {0x03};
        if (handle->device->write(reset, 1) < 0)
            wxLogWarning("Failed to reset old Cleware footswitch");
    }
    unsigned char buffer[256] = {};
    int n = handle->device->read(buffer, sizeof buffer);
    // The handle is dropped before the notification, so receivers see no pressed button. The next
    // tick, after LOST_INTERVAL_MS, searches again.
    if (n < 0) {
        closeDevice();
        notifyFootSwitchAction(FootSwitchAction::FS_DISCONNECT);
        restartTimer(LOST_INTERVAL_MS);
        return;
    }
    // No new report means the button state is unchanged. With continuousEvents set, that state is
    // notified again on each such tick.
    if (n == 0) {
        if (continuousEvents)
            notifyFootSwitchAction(FootSwitchAction::FS_BUTTON);
        return;
    }
    int decoded = decodeReport(handle->model, buffer, n);
    // Repeated reports of the same button are not notified. When LEFT is released, previousButton
    // becomes LEFT and currentButton 0, so a receiver can tell which button was let go.
    if (decoded != handle->currentButton) {
        handle->previousButton = handle->currentButton;
        handle->currentButton = decoded;
        notifyFootSwitchAction(FootSwitchAction::FS_BUTTON);
    }
}
