#include "uihooks/PinRequests.h"

#include "uihooks/UiHook.h"

namespace {

class NoPinBoard final : public PinRequests {
public:
    void addPinable(const Pinable&, const DocRange&, const kastr&, int) override {}
};

using Hook = UiHook<PinRequests, NoPinBoard>;

} // namespace

PinRequests& PinRequests::get() {
    return Hook::get();
}

PinRequests* PinRequests::install(PinRequests* impl) {
    return Hook::install(impl);
}

bool PinRequests::isInstalled() {
    return Hook::isInstalled();
}
