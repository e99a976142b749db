#pragma once

// A pedal behind a fake HID backend: one "VEC - OFFICE" pedal (left byte 1, middle 2, right 4)
// whose reports the test queues; each `poll` runs one timer step of the foot switch.

#include "input/FootSwitch.h"
#include "platform/hid_device.h"

#include <wx/timer.h>

#include <deque>
#include <memory>
#include <vector>

namespace katest {

struct FakePedalState {
    bool plugged = true;
    /// The product id the pedal enumerates with ("VEC - OFFICE"; 0x00F7 is "VEC - SCIENCEII").
    int productId = 0x00FF;
    /// The vendor id (0x07B4 with product 0x025F is the four-button "OLYMPUS - RS-31").
    int vendorId = 0x05F3;
    std::deque<std::vector<unsigned char>> reports;
};

class FakePedalDevice : public HidDevice {
public:
    explicit FakePedalDevice(std::shared_ptr<FakePedalState> state) : state(std::move(state)) {}
    int write(const unsigned char*, std::size_t length) override { return int(length); }
    int read(unsigned char* buffer, std::size_t length) override {
        if (!state->plugged)
            return -1;
        if (state->reports.empty())
            return 0;
        std::vector<unsigned char> report = state->reports.front();
        state->reports.pop_front();
        const std::size_t n = std::min(length, report.size());
        std::copy(report.begin(), report.begin() + long(n), buffer);
        return int(n);
    }
    bool setNonBlocking(bool) override { return true; }

private:
    std::shared_ptr<FakePedalState> state;
};

class FakePedalBackend : public HidBackend {
public:
    explicit FakePedalBackend(std::shared_ptr<FakePedalState> state) : state(std::move(state)) {}
    int init() override { return 0; }
    void exit() override {}
    std::vector<HidDeviceInfo> enumerate(int vid, int pid) override {
        if (state->plugged && vid == state->vendorId && pid == state->productId)
            return {HidDeviceInfo{"/dev/hidraw-fake", vid, pid, 0x0100}};
        return {};
    }
    std::string lastError() override { return {}; }
    std::unique_ptr<HidDevice> open(const std::string&) override {
        return std::make_unique<FakePedalDevice>(state);
    }

private:
    std::shared_ptr<FakePedalState> state;
};

/// The pedal, enabled and connected after the first poll.
class FakePedal {
public:
    static constexpr unsigned char LEFT = 1, MIDDLE = 2, RIGHT = 4, NONE = 0;

    FakePedal() : pedal(std::make_unique<FakePedalBackend>(state)) { pedal.setEnabled(true); }
    /// One timer step: the search, or the next report (none queued: a held button repeats
    /// while continuous events are on).
    void poll() { pedal.onFootSwitchTest(tick); }
    void press(unsigned char byte) {
        state->reports.push_back({byte});
        poll();
    }

    std::shared_ptr<FakePedalState> state = std::make_shared<FakePedalState>();
    FootSwitch pedal;
    wxTimer source;
    wxTimerEvent tick{source};
};

} // namespace katest
