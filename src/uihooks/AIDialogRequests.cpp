/*
 * Routes the request for a new AI dialog through a `UiHook`, which supplies either the installed
 * implementation or the default below.
 */
#include "uihooks/AIDialogRequests.h"

#include "uihooks/UiHook.h"

namespace {

// Answers false, the same result a caller gets when no dialog was made.
class NoDialogManager final : public AIDialogRequests {
public:
    bool newDialogOnPassage(const kastr&, const std::shared_ptr<Text>&, const Range&) override {
        return false;
    }
};

using AIDialogRequestsHook = UiHook<AIDialogRequests, NoDialogManager>;

} // namespace

AIDialogRequests& AIDialogRequests::get() {
    return AIDialogRequestsHook::get();
}

AIDialogRequests* AIDialogRequests::install(AIDialogRequests* impl) {
    return AIDialogRequestsHook::install(impl);
}

bool AIDialogRequests::isInstalled() {
    return AIDialogRequestsHook::isInstalled();
}
