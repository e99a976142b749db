/*
 * Implements the HID interfaces on top of hidapi. The backend lists devices and opens them by the
 * path from that list; each opened device wraps one hidapi handle and closes it when destroyed.
 * Failures outside an open device are fetched from hidapi as wide text and converted for
 * lastError.
 */
#include "platform/hid_device.h"

#include <hidapi/hidapi.h>

#include <cwchar>

namespace {

// Converts character by character, so one bad character costs a "?" and not the whole text. A null
// text gives an empty string.
std::string narrow(const wchar_t* text) {
    if (!text)
        return std::string();
    std::string out;
    std::mbstate_t state{};
    const wchar_t* src = text;
    char buffer[8];
    for (; *src; ++src) {
        // The process locale is C.UTF-8 or similar; anything unconvertible becomes "?".
        std::size_t n = std::wcrtomb(buffer, *src, &state);
        if (n == static_cast<std::size_t>(-1)) {
            out += '?';
            // After a failed conversion the shift state is unspecified, so it starts afresh for
            // the next character.
            state = std::mbstate_t{};
        } else {
            out.append(buffer, n);
        }
    }
    return out;
}

class HidapiDevice : public HidDevice {
public:
    // Takes ownership of the handle, which must not be null; open checks that before it constructs
    // the device.
    explicit HidapiDevice(hid_device* device) : device_(device) {}
    ~HidapiDevice() override { hid_close(device_); }
    int write(const unsigned char* data, std::size_t length) override {
        return hid_write(device_, data, length);
    }
    // hidapi's return values already follow the interface: the length, 0 for no report in
    // non-blocking mode, negative on failure.
    int read(unsigned char* buffer, std::size_t length) override {
        return hid_read(device_, buffer, length);
    }
    bool setNonBlocking(bool nonBlocking) override {
        return hid_set_nonblocking(device_, nonBlocking ? 1 : 0) == 0;
    }

private:
    hid_device* device_;
};

class HidapiBackend : public HidBackend {
public:
    int init() override { return hid_init(); }
    void exit() override { hid_exit(); }
    std::vector<HidDeviceInfo> enumerate(int vendorId, int productId) override {
        std::vector<HidDeviceInfo> found;
        hid_device_info* list = hid_enumerate(static_cast<unsigned short>(vendorId),
                                              static_cast<unsigned short>(productId));
        // The entries belong to hidapi's list, so paths are copied into strings before the list is
        // freed.
        for (hid_device_info* d = list; d; d = d->next)
            found.push_back(HidDeviceInfo{d->path ? d->path : "", d->vendor_id, d->product_id,
                                          d->release_number});
        hid_free_enumeration(list);
        return found;
    }
    std::string lastError() override {
        std::string text = narrow(hid_error(nullptr));
        // hidapi words the absence of an error as "Success", while callers expect an empty text
        // then.
        return text == "Success" ? std::string() : text;
    }
    std::unique_ptr<HidDevice> open(const std::string& path) override {
        hid_device* device = hid_open_path(path.c_str());
        if (!device)
            return nullptr;
        return std::make_unique<HidapiDevice>(device);
    }
};

} // namespace

std::unique_ptr<HidBackend> HidBackend::createSystemBackend() {
    return std::make_unique<HidapiBackend>();
}
