#pragma once

#include <wx/string.h>

#include <optional>
#include <vector>

/// The buttons of a message box; the values are those of the GUI's message box type.
enum class MessageButtons {
    NONE = 0,      ///< no standard buttons; closing answers wxID_CANCEL
    OK = 1,        ///< OK; closing answers wxID_OK
    OK_CANCEL = 2, ///< OK and Cancel; closing answers wxID_CANCEL
    YES_NO = 3,    ///< Yes (focused) and No; closing answers wxID_NO
};

/// One line of a message below its main text, in the order given.
struct MessageLine {
    enum class Kind {
        LABEL, ///< a text label, wrapped as needed
        VALUE, ///< a single-line value shown prominently and centred (a recognised format, a name)
    };
    Kind kind = Kind::LABEL;
    wxString text;
};

/// A user's own text (a name, a title, a file name or path) placed into a message text: the box
/// shows it exactly as typed, where the rest of the text is read as simple markup (tags removed,
/// entities decoded). The text is wrapped in two private-use marks, which it loses itself.
wxString messageUserText(const wxString& text);

/// A message text as plain text, for a log or standard error: the marks of `messageUserText`
/// removed, nothing else changed.
wxString plainMessageText(const wxString& text);

/// The two marks around a user's text in a message text (private-use characters, which no UI
/// text holds).
inline constexpr wchar_t USER_TEXT_START = 0xE000;
inline constexpr wchar_t USER_TEXT_END = 0xE001;

/// A message or question to the user. Texts are final texts (already looked up in the UI texts).
struct UserMessage {
    /// The first label; empty for none.
    wxString text;
    MessageButtons buttons = MessageButtons::OK;
    std::vector<MessageLine> lines;
    /// Preference key of the "never show again" check box; empty for a box without one. When
    /// the user ticks it, the GUI stores the key as true and the key followed by "_ACTION" as
    /// the pressed button id, and answers later questions with that key without asking.
    wxString hintKey;
    /// With Yes and No: No has the focus when the box opens, so that Return answers No. For
    /// questions whose Yes lets something from outside in.
    bool focusNo = false;
};

/// Questions and messages from the core to the user. The core never opens a window itself; it
/// asks through this interface, which the GUI installs (a modal message box) and tests replace
/// with fakes. Without an installed implementation nothing is shown and every question gets
/// the answer of closing the box. GUI thread only.
class UserMessages {
public:
    virtual ~UserMessages() = default;

    /// Shows the message modally and returns the id of the pressed button (wxID_OK, wxID_CANCEL,
    /// wxID_YES, wxID_NO), or the closing answer of its buttons when it was closed. With a hint
    /// key whose "never show again" flag is set, returns the remembered answer without showing.
    virtual int ask(const UserMessage& message) = 0;

    /// The remembered answer of a hint the user silenced ("never show again"), or nothing when
    /// the hint is not silenced (or the key is empty).
    virtual std::optional<int> getSuppressedAnswer(const wxString& hintKey,
                                                   MessageButtons buttons) = 0;

    /// The answer of closing a box with these buttons (Escape, the window's close button).
    static int closeAnswer(MessageButtons buttons);

    /// The installed implementation, or the default that shows nothing.
    static UserMessages& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static UserMessages* install(UserMessages* impl);
};
