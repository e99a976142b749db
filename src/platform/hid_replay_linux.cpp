/*
 * Plays a HID device from kernel-style event records that arrive through a FIFO. pump collects
 * bytes, cuts them into whole records and lets apply update the one ReplayState, which the backend
 * owns and its devices refer to. Enumerating and reading pump first; opening and writing go by the
 * state the last pump left. A device works only as long as the creation it was opened under is the
 * current one.
 */
#include "platform/hid_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>

namespace {

// The layout of the kernel's `struct uhid_event` (linux/uhid.h, packed): a 32-bit type, then
// the largest member of its union, `struct uhid_create2_req`.
constexpr std::size_t EVENT_SIZE = 4 + 128 + 64 + 64 + 2 + 2 + 4 * 4 + 4096;
constexpr std::uint32_t UHID_DESTROY = 1;
constexpr std::uint32_t UHID_CREATE2 = 11;
constexpr std::uint32_t UHID_INPUT2 = 12;
// Offsets inside the record.
constexpr std::size_t CREATE2_VENDOR = 4 + 128 + 64 + 64 + 2 + 2;
// An input record holds its type in bytes 0 to 3, the report's length in bytes 4 and 5, and the
// report itself from byte 6.
constexpr std::size_t INPUT2_SIZE = 4;
constexpr std::size_t INPUT2_DATA = 6;
constexpr std::size_t DATA_MAX = 4096;

std::uint32_t u32At(const std::string& record, std::size_t at) {
    std::uint32_t value = 0;
    // Copying avoids a misaligned access, as the offset need not suit the type.
    std::memcpy(&value, record.data() + at, sizeof value); // host order, as the kernel's
    return value;
}

std::uint16_t u16At(const std::string& record, std::size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, record.data() + at, sizeof value);
    return value;
}

// What the FIFO has told so far: the one device and its reports not read yet.
struct ReplayState {
    std::string fifoPath;
    int fd = -1;
    // A read may end in the middle of a record. After 5000 bytes one record of 4376 is applied and
    // 624 bytes wait here for the rest.
    std::string pending; // bytes of a record not complete yet
    bool present = false;
    int generation = 0; // counts the devices created, so a device outlives no replug
    int vendorId = 0;
    int productId = 0;
    int version = 0;
    std::deque<std::string> reports;

    ~ReplayState() {
        if (fd >= 0)
            ::close(fd);
    }

    // Reads what the FIFO holds now and applies its complete records.
    void pump() {
        if (fd < 0)
            return;
        char buffer[EVENT_SIZE];
        // Reads until the FIFO has nothing left; the descriptor is non-blocking, so this ends
        // without waiting for a writer.
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                pending.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // no writer (0) or nothing more now (EAGAIN)
        }
        while (pending.size() >= EVENT_SIZE) {
            apply(pending.substr(0, EVENT_SIZE));
            pending.erase(0, EVENT_SIZE);
        }
    }

    void apply(const std::string& record) {
        switch (u32At(record, 0)) {
        case UHID_CREATE2:
            present = true;
            // A second create without a destroy also counts as a new device: handles opened before
            // stop working, and reports of the former device are dropped.
            ++generation;
            reports.clear();
            // Vendor, product and version are consecutive 32-bit fields, at offsets 264, 268 and
            // 272.
            vendorId = static_cast<int>(u32At(record, CREATE2_VENDOR));
            productId = static_cast<int>(u32At(record, CREATE2_VENDOR + 4));
            version = static_cast<int>(u32At(record, CREATE2_VENDOR + 8));
            break;
        case UHID_INPUT2:
            // Reports that arrive while no device exists are dropped. The length comes from the
            // record and can reach 65535, so it is capped at the data field's 4096 bytes.
            if (present) {
                const std::size_t size =
                    std::min<std::size_t>(u16At(record, INPUT2_SIZE), DATA_MAX);
                reports.push_back(record.substr(INPUT2_DATA, size));
            }
            break;
        case UHID_DESTROY:
            present = false;
            // Unread reports go with the device, so the next read fails at once instead of serving
            // leftovers.
            reports.clear();
            break;
        default:
            break;
        }
    }
};

class ReplayDevice : public HidDevice {
public:
    // Keeps a reference to the backend's state, so the backend must outlive the device. The
    // generation is noted here for alive to compare.
    explicit ReplayDevice(ReplayState& state) : state_(state), generation_(state.generation) {}
    // The bytes go nowhere; the full length is reported as written while the device is present.
    int write(const unsigned char*, std::size_t length) override {
        return alive() ? static_cast<int>(length) : -1;
    }
    int read(unsigned char* buffer, std::size_t length) override {
        // Pumping comes before the check, so an unplug that is already in the FIFO is noticed by
        // this very read.
        state_.pump();
        if (!alive())
            return -1;
        if (state_.reports.empty())
            return 0;
        const std::string report = state_.reports.front();
        state_.reports.pop_front();
        // One call consumes one report. With a shorter buffer the rest is lost: 64 bytes read into
        // 8 return 8, and the next call starts with the next report.
        const std::size_t n = std::min(length, report.size());
        std::memcpy(buffer, report.data(), n);
        return static_cast<int>(n);
    }
    // Nothing to switch, since read never waits.
    bool setNonBlocking(bool) override { return true; }

private:
    // Presence alone is not enough: after a destroy and a new create, present is true again but
    // the generation has moved on.
    bool alive() const { return state_.present && state_.generation == generation_; }
    ReplayState& state_;
    int generation_;
};

class ReplayBackend : public HidBackend {
public:
    explicit ReplayBackend(std::string fifoPath) { state_.fifoPath = std::move(fifoPath); }
    // Repeated calls keep the descriptor already open and so any bytes waiting in it. With
    // O_NONBLOCK the open succeeds even before a writer exists.
    int init() override {
        if (state_.fd < 0)
            state_.fd = ::open(state_.fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (state_.fd < 0) {
            error_ = "cannot open " + state_.fifoPath + ": " + std::strerror(errno);
            return -1;
        }
        error_.clear();
        return 0;
    }
    // The FIFO stays open: records written between searches must not be lost.
    void exit() override {}
    std::vector<HidDeviceInfo> enumerate(int vendorId, int productId) override {
        state_.pump();
        if (!state_.present || state_.vendorId != vendorId || state_.productId != productId)
            return {};
        return {HidDeviceInfo{"replay:" + state_.fifoPath, vendorId, productId, state_.version}};
    }
    std::string lastError() override { return error_; }
    // The device must have been seen by an earlier enumerate or read, as nothing is pumped here.
    std::unique_ptr<HidDevice> open(const std::string& path) override {
        if (!state_.present || path != "replay:" + state_.fifoPath)
            return nullptr;
        return std::make_unique<ReplayDevice>(state_);
    }

private:
    ReplayState state_;
    std::string error_;
};

} // namespace

std::unique_ptr<HidBackend> HidBackend::createReplayBackend(const std::string& fifoPath) {
    return std::make_unique<ReplayBackend>(fifoPath);
}
