#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

/// One HID device found by an enumeration.
struct HidDeviceInfo {
    std::string path; ///< opaque path to open it by
    int vendorId = 0;
    int productId = 0;
    int releaseNumber = 0; ///< the USB device release (bcdDevice)
};

/// An open HID device. Closed when destroyed.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    /// Writes an output report; the number of bytes written, negative on failure.
    virtual int write(const unsigned char* data, std::size_t length) = 0;
    /// Reads the next input report into the buffer; the report's length, 0 when there is none
    /// yet (non-blocking), negative on failure (e.g. the device was unplugged).
    virtual int read(unsigned char* buffer, std::size_t length) = 0;
    /// False on failure.
    virtual bool setNonBlocking(bool nonBlocking) = 0;
};

/// Access to the system's HID devices (hidapi on the hidraw backend on Linux). Users other than
/// root need a udev rule to open devices (see data/udev/). Not thread-safe: one thread uses it.
class HidBackend {
public:
    virtual ~HidBackend() = default;
    /// Negative on failure. May be called again after `exit`.
    virtual int init() = 0;
    virtual void exit() = 0;
    /// The devices with this vendor and product id, in the system's order.
    virtual std::vector<HidDeviceInfo> enumerate(int vendorId, int productId) = 0;
    /// The text of the last failure that was not bound to an open device (UTF-8); empty when
    /// there is none.
    virtual std::string lastError() = 0;
    /// Null when the device cannot be opened (lastError tells why).
    virtual std::unique_ptr<HidDevice> open(const std::string& path) = 0;

    /// The system's backend.
    static std::unique_ptr<HidBackend> createSystemBackend();
    /// A backend for tests on machines without the kernel's virtual HID device: it reads the
    /// very event records a test would write to /dev/uhid (the kernel's `struct uhid_event`,
    /// 4376 bytes each: UHID_CREATE2 makes its one device, UHID_INPUT2 delivers a report,
    /// UHID_DESTROY unplugs it) from the FIFO at `fifoPath`, without blocking. init fails when
    /// the FIFO cannot be opened; other record types are skipped.
    static std::unique_ptr<HidBackend> createReplayBackend(const std::string& fifoPath);
};
