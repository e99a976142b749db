/*
 * Drives FootSwitch through its timer handler with a scripted HID layer, so searching, connecting,
 * reading and unplugging run without hardware or waiting. A test changes FakeHidState, which the
 * fake backend and the devices it opens share, then calls the handler once per simulated tick;
 * Recorder collects the signals that come back. The pedal has to be enabled before the first tick,
 * and a tick either searches for a device or polls the one found. The decoding tests call the
 * static functions directly, and the last test replaces the fake with the system backend fed from
 * a FIFO.
 */
#include "input/FootSwitch.h"

#include "common/wx_log_capture.h"
#include "platform/hid_device.h"
#include "utils/PrefIds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/timer.h>

namespace {

/// What the fake HID layer holds: plugged devices, their pending reports, and what was done.
struct FakeHidState {
    // openable and unplugged are separate: a device with openable false is still enumerated but
    // refuses to open, while an unplugged one disappears from enumeration and fails its reads.
    struct Device {
        HidDeviceInfo info;
        bool openable = true;
        std::deque<std::vector<unsigned char>> reports; // an empty vector reads as a failure
        bool unplugged = false;
    };
    // Enumeration follows this order. Adding a device may move the others, so a reference returned
    // by plug holds only until the next plug.
    std::vector<Device> devices;
    int initResult = 0;
    // Set by a failed open and left in place afterwards.
    std::string lastError;
    int inits = 0, exits = 0, opens = 0, nonBlocking = 0;
    std::vector<std::vector<unsigned char>> writes;
    // Returned by each write; a test sets -1 to make writes fail.
    int writeResult = 1;

    Device& plug(int vid, int pid, int release, const std::string& path) {
        Device device;
        device.info = HidDeviceInfo{path, vid, pid, release};
        devices.push_back(device);
        return devices.back();
    }
    // Returns the first device with this path, unplugged or not, and null if there is none.
    // Devices in one state need distinct paths.
    Device* find(const std::string& path) {
        for (Device& d : devices)
            if (d.info.path == path)
                return &d;
        return nullptr;
    }
};

// Keeps the path and looks the device up on each read instead of holding a pointer, which would
// dangle once the devices vector grows.
class FakeDevice : public HidDevice {
public:
    FakeDevice(std::shared_ptr<FakeHidState> state, std::string path)
        : state_(std::move(state)), path_(std::move(path)) {}
    // Records the bytes before returning the result, so failed writes are listed too.
    int write(const unsigned char* data, std::size_t length) override {
        state_->writes.emplace_back(data, data + length);
        return state_->writeResult;
    }
    // Follows the hidapi convention: -1 for failure, 0 for no report waiting, otherwise the number
    // of bytes copied. Each call takes at most one report.
    int read(unsigned char* buffer, std::size_t length) override {
        FakeHidState::Device* d = state_->find(path_);
        // Checked before the queue, so reports still waiting are lost to the reader once the
        // device is unplugged.
        if (!d || d->unplugged)
            return -1;
        if (d->reports.empty())
            return 0;
        std::vector<unsigned char> report = d->reports.front();
        d->reports.pop_front();
        // The empty entry has already been taken off the queue, so it causes a single failure and
        // the next read goes on with what follows.
        if (report.empty())
            return -1;
        // A report longer than the buffer is cut, and its rest is dropped with it.
        std::size_t n = std::min(length, report.size());
        std::copy(report.begin(), report.begin() + n, buffer);
        return static_cast<int>(n);
    }
    bool setNonBlocking(bool) override {
        ++state_->nonBlocking;
        return true;
    }

private:
    std::shared_ptr<FakeHidState> state_;
    std::string path_;
};

class FakeBackend : public HidBackend {
public:
    explicit FakeBackend(std::shared_ptr<FakeHidState> state) : state_(std::move(state)) {}
    // Counts failed attempts as well.
    int init() override {
        ++state_->inits;
        return state_->initResult;
    }
    void exit() override { ++state_->exits; }
    // Leaves out unplugged devices but keeps those that cannot be opened, so that the failing open
    // can be reached.
    std::vector<HidDeviceInfo> enumerate(int vid, int pid) override {
        std::vector<HidDeviceInfo> found;
        for (const auto& d : state_->devices)
            if (!d.unplugged && d.info.vendorId == vid && d.info.productId == pid)
                found.push_back(d.info);
        return found;
    }
    std::string lastError() override { return state_->lastError; }
    std::unique_ptr<HidDevice> open(const std::string& path) override {
        // Counted before the checks, so refused opens are included.
        ++state_->opens;
        FakeHidState::Device* d = state_->find(path);
        if (!d || !d->openable) {
            state_->lastError = "Failed to open " + path + ": Permission denied";
            return nullptr;
        }
        return std::make_unique<FakeDevice>(state_, path);
    }

private:
    std::shared_ptr<FakeHidState> state_;
};

// Subscribes to the three actions on construction and keeps what arrives. It holds a reference to
// the pedal, which must outlive it.
class Recorder {
public:
    explicit Recorder(FootSwitch& fs) : fs_(fs) {
        connections +=
            fs.connectFootSwitchAction(FootSwitchAction::FS_CONNECT, &Recorder::onConnect, this);
        connections += fs.connectFootSwitchAction(FootSwitchAction::FS_DISCONNECT,
                                                  &Recorder::onDisconnect, this);
        connections +=
            fs.connectFootSwitchAction(FootSwitchAction::FS_BUTTON, &Recorder::onButton, this);
    }
    SlotResult onConnect(FootSwitchActionSlotData) {
        ++connects;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onDisconnect(FootSwitchActionSlotData) {
        ++disconnects;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onButton(FootSwitchActionSlotData) {
        // Both values are read while the signal is being delivered, so a pair shows the change
        // itself: pressing left from rest gives (1, 0), releasing it (0, 1).
        buttons.emplace_back(fs_.getCurrentButton(), fs_.getPreviousButton());
        return SlotResult::NEXT_SLOT;
    }
    int connects = 0, disconnects = 0;
    std::vector<std::pair<int, int>> buttons; // (current, previous)
    ScopedConnections connections;

private:
    FootSwitch& fs_;
};

class FootSwitchTest : public ::testing::Test {
protected:
    // The order of these members matters: the pedal's backend takes a share of hid, and recorder
    // connects to a pedal that must already exist. Destruction runs in reverse, so recorder goes
    // before pedal.
    std::shared_ptr<FakeHidState> hid = std::make_shared<FakeHidState>();
    FootSwitch pedal{std::make_unique<FakeBackend>(hid)};
    Recorder recorder{pedal};
    wxTimer source;
    wxTimerEvent tick{source};

    // Each call stands for one timer tick. The handler is called directly, so the interval the
    // pedal has chosen is checked as a value and not waited for.
    void poll(int times = 1) {
        for (int i = 0; i < times; ++i)
            pedal.onFootSwitchTest(tick);
    }
    // Gives an empty name while no pedal is connected, so a comparison fails cleanly instead of
    // dereferencing null.
    std::string modelName() const {
        return pedal.getHandle() ? pedal.getHandle()->model.name : std::string();
    }
};

TEST(FootSwitchDecoding, ReportsDecodeToOneButton) {
    const auto& table = FootSwitch::modelTable();
    // The test picks models by their index, so inserting or reordering table rows means adjusting
    // the indices below.
    ASSERT_EQ(table.size(), 16u);
    const FootswitchModel& vec = table[0];
    // Its buttons sit in bytes 2 and 3: a 4 in byte 2 is left and a 1 is right, the reverse of the
    // RS-28 used further down.
    const FootswitchModel& rs31 = table[3];
    const FootswitchModel& rs31h = table[4];
    struct Case {
        const FootswitchModel* model;
        std::vector<unsigned char> report;
        int expected;
    } cases[] = {
        {&vec, {1}, FootSwitch::LEFT},
        {&vec, {4}, FootSwitch::RIGHT},
        {&vec, {2}, FootSwitch::MIDDLE},
        {&vec, {5}, FootSwitch::NONE}, // left and right together: a combined byte
        {&vec, {0}, FootSwitch::NONE},
        {&rs31, {0, 0, 4, 2}, FootSwitch::FOURTH}, // left and fourth: fourth wins
        {&rs31, {0, 0, 1, 0}, FootSwitch::RIGHT},
        {&rs31, {0, 0}, FootSwitch::NONE}, // too short for byte 2
        {&rs31h, {0, 64}, FootSwitch::MIDDLE},
        {&rs31h, {0, 72}, FootSwitch::NONE},          // 8 + 64
        {&table[11], {1, 2, 4, 8}, FootSwitch::NONE}, // a model without button tests
    };
    for (const Case& c : cases)
        EXPECT_EQ(FootSwitch::decodeReport(*c.model, c.report.data(), int(c.report.size())),
                  c.expected)
            << c.model->name << " " << c.report.size();
    // A full 256-byte report, a length that would wrap to 0 in an unsigned char.
    std::vector<unsigned char> big(256, 0);
    big[0] = 2;
    EXPECT_EQ(FootSwitch::decodeReport(vec, big.data(), 256), FootSwitch::MIDDLE);
    // The buffer still holds the middle button's 2; the length of 0 alone makes the result NONE.
    EXPECT_EQ(FootSwitch::decodeReport(vec, big.data(), 0), FootSwitch::NONE);
}

TEST(FootSwitchDecoding, ButtonKeys) {
    EXPECT_EQ(FootSwitch::FSButtonToKey(FootSwitch::LEFT), PREFID_FS_LEFT_BUTTON);
    EXPECT_EQ(FootSwitch::FSButtonToKey(FootSwitch::RIGHT), PREFID_FS_RIGHT_BUTTON);
    EXPECT_EQ(FootSwitch::FSButtonToKey(FootSwitch::MIDDLE), PREFID_FS_MID_BUTTON);
    EXPECT_EQ(FootSwitch::FSButtonToKey(FootSwitch::FOURTH), PREFID_FS_FOURTH_BUTTON);
    // A value that matches no button has no preference key and gives an empty string, as NONE
    // does.
    EXPECT_EQ(FootSwitch::FSButtonToKey(FootSwitch::FSButton(3)), "");
    EXPECT_EQ(FootSwitch::FSButtonToKey(FootSwitch::NONE), "");
}

// Walks through the four intervals: 0 while disabled, 5000 ms for the first search, 40 ms while
// connected and 1000 ms after a pedal was lost.
TEST_F(FootSwitchTest, TimerIntervalsFollowTheState) {
    EXPECT_EQ(pedal.getTimerInterval(), 0);
    katest::WxLogCapture log;
    pedal.setEnabled(true);
    // Enabling twice must not restart anything; the log line below appears once.
    pedal.setEnabled(true);
    EXPECT_EQ(log.count("FootSwitch support enabled"), 1);
    EXPECT_EQ(pedal.getTimerInterval(), FootSwitch::SEARCH_INTERVAL_MS);
    EXPECT_EQ(hid->inits, 0); // the first search waits one interval

    poll(); // nothing plugged: keeps searching every 5 s
    EXPECT_EQ(pedal.getTimerInterval(), 5000);
    EXPECT_EQ(recorder.connects, 0);

    auto& dev = hid->plug(0x05F3, 0x00FF, 0x0100, "/dev/hidraw3");
    poll();
    EXPECT_EQ(recorder.connects, 1);
    EXPECT_EQ(modelName(), "VEC - OFFICE");
    EXPECT_EQ(pedal.getTimerInterval(), 40);
    EXPECT_EQ(hid->nonBlocking, 1);
    EXPECT_TRUE(log.contains("Foot pedal detected: VEC - OFFICE"));

    dev.unplugged = true;
    // This tick's read fails and reports the disconnect; the next tick is already a search, which
    // finds nothing.
    poll();
    poll();
    EXPECT_EQ(recorder.disconnects, 1); // once, though the search goes on
    EXPECT_EQ(pedal.getHandle(), nullptr);
    EXPECT_EQ(pedal.getTimerInterval(), 1000);

    dev.unplugged = false; // plugged in again: found at the next 1 s search
    poll();
    EXPECT_EQ(recorder.connects, 2);
    EXPECT_EQ(pedal.getTimerInterval(), 40);

    // Disabling with a pedal connected reports the disconnect and shuts the HID layer down; the
    // repeated call further down changes neither count.
    pedal.setEnabled(false);
    EXPECT_EQ(recorder.disconnects, 2);
    EXPECT_EQ(hid->exits, 1);
    EXPECT_EQ(pedal.getTimerInterval(), 0);
    pedal.setEnabled(false);
    EXPECT_EQ(recorder.disconnects, 2);

    // Disabling while searching sends nothing and does not shut the HID layer down.
    pedal.setEnabled(true);
    // No tick came between enabling and disabling, so the search had not begun.
    pedal.setEnabled(false);
    EXPECT_EQ(recorder.disconnects, 2);
    EXPECT_EQ(hid->exits, 1);
}

// A report that repeats the current button is swallowed: the three reports 1, 1, 0 give two
// notifications, the press and the release.
TEST_F(FootSwitchTest, PressAndReleaseNotifyOnceEach) {
    auto& dev = hid->plug(0x05F3, 0x00FF, 0, "p");
    pedal.setEnabled(true);
    poll();
    ASSERT_EQ(recorder.connects, 1);
    dev.reports = {{1}, {1}, {0}};
    poll(4); // the fourth poll finds no report
    ASSERT_EQ(recorder.buttons.size(), 2u);
    EXPECT_EQ(recorder.buttons[0], std::make_pair(1, 0));
    EXPECT_EQ(recorder.buttons[1], std::make_pair(0, 1));
}

// A pedal reports changes, so a held button leaves the queue empty. The first three ticks give one
// notification; with continuous events each of the next three adds one, which makes four.
TEST_F(FootSwitchTest, HeldButtonRepeatsOnlyWithContinuousEvents) {
    auto& dev = hid->plug(0x05F3, 0x00FF, 0, "p");
    pedal.setEnabled(true);
    poll();
    dev.reports = {{1}};
    poll(3);
    EXPECT_EQ(recorder.buttons.size(), 1u);
    pedal.enableContinuousEvents(true);
    poll(3);
    ASSERT_EQ(recorder.buttons.size(), 4u);
    for (const auto& b : recorder.buttons)
        EXPECT_EQ(b.first, FootSwitch::LEFT);
}

// Both models share vendor and product id, and the release number decides between them, with the
// boundary between 0x0302 and 0x0303. The choice matters for decoding: byte 4 is the middle button
// on one and the right button on the other.
TEST_F(FootSwitchTest, ReleaseNumberTellsTwoModelsApart) {
    struct Case {
        int release;
        const char* model;
        int buttonOfByte4;
    } cases[] = {{0x0303, "PHILIPS - ACC2310", FootSwitch::MIDDLE},
                 {0x0400, "PHILIPS - ACC2310", FootSwitch::MIDDLE},
                 {0x0302, "PHILIPS - LFH2310", FootSwitch::RIGHT}};
    for (const Case& c : cases) {
        // A fresh state and pedal per case, so no connection or button carries over from the
        // previous one.
        auto state = std::make_shared<FakeHidState>();
        auto& dev = state->plug(0x0911, 0x1844, c.release, "philips");
        FootSwitch fs{std::make_unique<FakeBackend>(state)};
        fs.setEnabled(true);
        wxTimer source;
        wxTimerEvent e(source);
        fs.onFootSwitchTest(e);
        ASSERT_NE(fs.getHandle(), nullptr);
        EXPECT_EQ(fs.getHandle()->model.name, c.model);
        dev.reports = {{4}};
        fs.onFootSwitchTest(e);
        EXPECT_EQ(fs.getCurrentButton(), c.buttonOfByte4) << c.release;
    }
}

// The unknown device is plugged in first, yet the Grundig is chosen: the order of the model table
// decides, not the order of enumeration.
TEST_F(FootSwitchTest, FirstModelOfTheTableWinsAndUnreadableModelsAreNeverRead) {
    hid->plug(0x0C45, 0x7403, 0, "unknown").reports = {{1}, {2}};
    hid->plug(0x15D8, 0x0024, 0, "grundig");
    pedal.setEnabled(true);
    poll();
    EXPECT_EQ(modelName(), "GRUNDIG - GR540");

    auto state = std::make_shared<FakeHidState>();
    // The empty report at the end would read as a failure and disconnect the pedal, so the zero
    // disconnects below also show that the queue was left alone.
    state->plug(0x0C45, 0x7403, 0, "unknown").reports = {{1}, {2}, {}};
    FootSwitch fs{std::make_unique<FakeBackend>(state)};
    Recorder r{fs};
    fs.setEnabled(true);
    wxTimer source;
    wxTimerEvent e(source);
    for (int i = 0; i < 5; ++i)
        fs.onFootSwitchTest(e);
    EXPECT_EQ(r.connects, 1);
    EXPECT_EQ(fs.getHandle()->model.name, "UNKNOWN");
    EXPECT_TRUE(r.buttons.empty());
    EXPECT_EQ(state->devices[0].reports.size(), 3u); // never read
    EXPECT_EQ(r.disconnects, 0);
}

TEST_F(FootSwitchTest, ReportsOfAnyLengthAndUnknownIds) {
    hid->plug(0x1234, 0x5678, 0, "not-a-pedal").reports = {{1}};
    pedal.setEnabled(true);
    poll();
    EXPECT_EQ(pedal.getHandle(), nullptr);
    // Ids outside the model table are not enumerated as a pedal, so no open is attempted.
    EXPECT_EQ(hid->opens, 0);

    auto& dev = hid->plug(0x07B4, 0x0218, 0, "rs28"); // byte 2 holds the buttons
    poll();
    ASSERT_EQ(modelName(), "OLYMPUS - RS-28");
    std::vector<unsigned char> big(256, 0);
    big[2] = 1;
    // Traced tick by tick: {1} lacks byte 2 and decodes to NONE, which is already the state, so
    // nothing is sent; then right, then left from the 256-byte report. {9} is too short again, but
    // now NONE is a change and releases left, which makes three notifications.
    dev.reports = {{1}, {0, 0, 4}, big, {9}};
    poll(); // one byte: too short, none
    EXPECT_TRUE(recorder.buttons.empty());
    poll();
    ASSERT_EQ(recorder.buttons.size(), 1u);
    EXPECT_EQ(pedal.getCurrentButton(), FootSwitch::RIGHT);
    poll();
    EXPECT_EQ(pedal.getCurrentButton(), FootSwitch::LEFT);
    poll();
    EXPECT_EQ(pedal.getCurrentButton(), FootSwitch::NONE);
    poll(); // no report
    EXPECT_EQ(recorder.buttons.size(), 3u);
}

// The tick that finds the pedal also reads it, so the two ticks make two writes of the reset byte.
// Only the second fails, because writeResult is changed in between, and the failure is logged
// without stopping the read.
TEST_F(FootSwitchTest, ClewarePedalIsResetBeforeEachRead) {
    auto& dev = hid->plug(0x0D50, 0x0040, 0, "cleware");
    pedal.setEnabled(true);
    poll();
    dev.reports = {{129}};
    hid->writeResult = -1;
    katest::WxLogCapture log;
    poll();
    ASSERT_EQ(hid->writes.size(), 2u);
    EXPECT_EQ(hid->writes[0], std::vector<unsigned char>{0x03});
    EXPECT_EQ(log.count("Failed to reset old Cleware footswitch"), 1);
    EXPECT_EQ(pedal.getCurrentButton(), FootSwitch::MIDDLE); // read anyway
}

// Each search tries to open the device again, four times in four ticks, while the messages for its
// path appear once. As no pedal was ever connected, the interval stays at that of the first
// search.
TEST_F(FootSwitchTest, UnopenablePedalIsLoggedOncePerDevice) {
    hid->plug(0x05F3, 0x00FF, 0, "/dev/hidraw7").openable = false;
    pedal.setEnabled(true);
    katest::WxLogCapture log;
    poll(4);
    EXPECT_EQ(hid->opens, 4);
    EXPECT_EQ(log.count("hid_open_path failed for /dev/hidraw7"), 1);
    EXPECT_EQ(log.count("HID error for /dev/hidraw7"), 1);
    EXPECT_EQ(recorder.connects, 0);
    EXPECT_EQ(pedal.getTimerInterval(), 5000);
}

// A failed init leaves the pedal enabled and searching; the next tick initialises again and
// connects.
TEST_F(FootSwitchTest, FailedInitIsRetried) {
    hid->initResult = -1;
    hid->plug(0x05F3, 0x00FF, 0, "p");
    pedal.setEnabled(true);
    katest::WxLogCapture log;
    poll();
    EXPECT_TRUE(log.contains("HID init failed"));
    EXPECT_EQ(recorder.connects, 0);
    hid->initResult = 0;
    poll();
    EXPECT_EQ(recorder.connects, 1);
}

} // namespace

namespace {

/// A record of the kernel's virtual HID device (struct uhid_event, 4376 bytes).
std::string uhidRecord(std::uint32_t type, const std::string& body) {
    // Zero-filled, so fields a test does not set read as 0. The type takes the first 4 bytes,
    // which leaves 4372 for the body.
    std::string record(4376, '\0');
    std::memcpy(record.data(), &type, 4);
    std::memcpy(record.data() + 4, body.data(), body.size());
    return record;
}

std::string create2(std::uint32_t vendor, std::uint32_t product) {
    // The sum follows the fields of the kernel's create request: three text fields, two 16-bit
    // values, then four 32-bit ones. Vendor therefore starts at 128 + 64 + 64 + 2 + 2 = 260 and
    // product at 264.
    std::string body(128 + 64 + 64 + 2 + 2 + 16, '\0');
    std::memcpy(body.data() + 260, &vendor, 4);
    std::memcpy(body.data() + 264, &product, 4);
    return uhidRecord(11, body);
}

std::string input2(unsigned char report) {
    const std::uint16_t size = 1;
    // Two bytes of length followed by the single report byte.
    std::string body(3, '\0');
    std::memcpy(body.data(), &size, 2);
    body[2] = static_cast<char>(report);
    return uhidRecord(12, body);
}

} // namespace

// The replay backend reads the records a test writes to the FIFO, also in pieces: the pedal is
// found by its ids, its reports decode as a real pedal's, and DESTROY unplugs it.
TEST(FootSwitchReplay, RecordsFromTheFifoDriveThePedal) {
    const std::string fifo = std::string(std::getenv("HOME")) + "/pedal.fifo";
    ::unlink(fifo.c_str());
    // mkfifo fails if the path exists, so a FIFO left by an earlier run has to be unlinked first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // On Linux, opening a FIFO for reading and writing does not wait for a peer, whereas
    // write-only would block until a reader came. It also keeps a write end open, so the reader
    // sees an empty FIFO between records and not its end.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // A failed ASSERT inside the lambda leaves only the lambda; the test itself runs on.
    auto write = [&](const std::string& bytes) {
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    FootSwitch pedal{HidBackend::createSystemBackend()};
    // Set before enabling, so that the first search already uses the FIFO.
    pedal.replayFrom(fifo);
    Recorder recorder{pedal};
    wxTimer source;
    wxTimerEvent tick{source};
    pedal.setEnabled(true);

    pedal.onFootSwitchTest(tick);
    EXPECT_EQ(recorder.connects, 0) << "no device before CREATE2";
    const std::string created = create2(0x05F3, 0x00FF);
    // The ids lie at offsets 264 and 268 of the record, well inside these 1000 bytes, so the check
    // below shows that the backend waits for all 4376 bytes.
    write(created.substr(0, 1000));
    pedal.onFootSwitchTest(tick);
    EXPECT_EQ(recorder.connects, 0) << "half a record is no device yet";
    write(created.substr(1000));
    // Written before the tick, so the device and its first report are both waiting when the search
    // runs.
    write(input2(2));
    pedal.onFootSwitchTest(tick); // finds it and reads its first report
    ASSERT_EQ(recorder.connects, 1);
    ASSERT_NE(pedal.getHandle(), nullptr);
    EXPECT_EQ(pedal.getHandle()->model.name, "VEC - OFFICE");
    ASSERT_EQ(recorder.buttons.size(), 1u);
    EXPECT_EQ(recorder.buttons[0], std::make_pair(int(FootSwitch::MIDDLE), 0));
    write(input2(0));
    pedal.onFootSwitchTest(tick);
    ASSERT_EQ(recorder.buttons.size(), 2u);
    EXPECT_EQ(recorder.buttons[1], std::make_pair(0, int(FootSwitch::MIDDLE)));

    // Type 1 is the kernel's DESTROY event, which needs no body.
    write(uhidRecord(1, ""));
    pedal.onFootSwitchTest(tick);
    EXPECT_EQ(recorder.disconnects, 1) << "DESTROY unplugs the pedal";
    EXPECT_EQ(pedal.getHandle(), nullptr);
    ::close(writer);
}
