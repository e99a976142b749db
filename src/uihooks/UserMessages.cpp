#include "uihooks/UserMessages.h"

#include "uihooks/UiHook.h"

#include <wx/defs.h>
#include <wx/log.h>

namespace {

// Without a user interface a question cannot be put: it is logged and answered as if the box
// had been closed, which is the cautious answer of every box type.
class NoUser final : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        wxLogMessage("Message not shown (no user interface): %s", message.text);
        return closeAnswer(message.buttons);
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
};

using Hook = UiHook<UserMessages, NoUser>;

} // namespace

int UserMessages::closeAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OK:
        return wxID_OK;
    case MessageButtons::YES_NO:
        return wxID_NO;
    case MessageButtons::NONE:
    case MessageButtons::OK_CANCEL:
        break;
    }
    return wxID_CANCEL;
}

UserMessages& UserMessages::get() {
    return Hook::get();
}
UserMessages* UserMessages::install(UserMessages* impl) {
    return Hook::install(impl);
}
