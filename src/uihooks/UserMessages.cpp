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
        wxLogMessage("Message not shown (no user interface): %s", plainMessageText(message.text));
        return closeAnswer(message.buttons);
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
};

using UserMessagesHook = UiHook<UserMessages, NoUser>;

} // namespace

wxString messageUserText(const wxString& text) {
    wxString out;
    out.reserve(text.length() + 2);
    out += wxUniChar(USER_TEXT_START);
    for (const wxUniChar c : text)
        if (c != USER_TEXT_START && c != USER_TEXT_END)
            out += c;
    out += wxUniChar(USER_TEXT_END);
    return out;
}

wxString plainMessageText(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text)
        if (c != USER_TEXT_START && c != USER_TEXT_END)
            out += c;
    return out;
}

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
    return UserMessagesHook::get();
}
UserMessages* UserMessages::install(UserMessages* impl) {
    return UserMessagesHook::install(impl);
}
