/*
 * Forwards pin requests through a `UiHook`, whose default drops them.
 */
#include "uihooks/PinRequests.h"

#include "uihooks/UiHook.h"

namespace {

class NoPinBoard final : public PinRequests {
public:
    // Gives the caller no sign that the item was dropped; `isInstalled` is the way to know
    // beforehand.
    void addPinable(const Pinable&, const DocRange&, const kastr&, int) override {}
};

using PinRequestsHook = UiHook<PinRequests, NoPinBoard>;

} // namespace

PinRequests& PinRequests::get() {
    return PinRequestsHook::get();
}

PinRequests* PinRequests::install(PinRequests* impl) {
    return PinRequestsHook::install(impl);
}

bool PinRequests::isInstalled() {
    return PinRequestsHook::isInstalled();
}
