#pragma once

#include "dialogs/KaDialogBase.h"
#include "gui/scaling/BaseSize.h"
#include "uihooks/UserMessages.h"

#include <wx/dialog.h>
#include <wx/sizer.h>

#include <optional>
#include <vector>

class KaButton;
class KaCheckBox;
class KaError;
class KaExtendedLabel;
class wxKeyEvent;
class wxTopLevelWindow;
enum class FontName;

/// The message box and question dialog of the whole program: a modal, border-less dialog with
/// one or more wrapped text labels, optional controls (a hyperlink, a check box, a caller's
/// control) and a row of buttons; `open` returns the id of the button that closed it (or the
/// Escape action). With a hint key the box offers "Do not show again"; once ticked, the box is
/// not shown any more and the remembered answer (stored under the key + "_ACTION") is given.
///
/// Label texts are cleaned of markup (see MessageRules): mail anchors show their address,
/// lower-case "<em>" marks emphasis, other tags are removed. Hyperlinks open through the
/// installed `LinkLauncher`, which refuses every link but https and mailto. GUI thread only.
class MessageDlg : public wxDialog, public KaDialogBase {
public:
    /// 0: no standard buttons; 1: OK; 2: OK, Cancel; 3: Yes, No.
    enum Type : int { NONE = 0, OK = 1, OK_CANCEL = 2, YES_NO = 3 };

    /// The close codes of the standard buttons: the toolkit's ids.
    static constexpr int ID_OK = wxID_OK;
    static constexpr int ID_CANCEL = wxID_CANCEL;
    static constexpr int ID_YES = wxID_YES;
    static constexpr int ID_NO = wxID_NO;
    static constexpr int ID_SAVE = wxID_SAVE;
    static constexpr int ID_EXIT = wxID_EXIT;

    /// A box over the parent; without parent it floats over the main window (when there is one)
    /// without being owned by it. An empty text adds no first label.
    MessageDlg(wxTopLevelWindow* parent, const wxString& text, Type type);
    ~MessageDlg() override;

    /// Adds text below what was added so far: without bullet one row per line (blank lines
    /// dropped), the spacing above the first row and 10 above each further one; with bullet one
    /// label behind a bullet, 3 above it.
    void addLabel(const wxString& text, FontName font, const BaseSize<int>& spacing, bool bullet);
    void addLabel(const wxString& text, const BaseSize<int>& spacing, bool bullet);
    /// A link in the dialog font, opened through the link launcher.
    wxWindow* addHyperlink(const wxString& label, const wxString& address);
    /// Adds a control (made with `getControlPanel()` as parent) below the text, with the spacing
    /// above it.
    void addControl(wxWindow* control, const BaseSize<int>& spacing, const wxSizerFlags& flags);
    /// The body index where the next label or control goes (before the spacer and the buttons).
    int getInsertIndex() const;
    wxPanel* getControlPanel() const { return getContentPanel(); }
    wxBoxSizer* getBodySizer() const { return bodySizer; }

    /// A button labelled with the UI text of the key; its click closes the box with the id.
    KaButton* addButton(int id, const wxString& textKey);
    KaButton* addOkButton();
    KaButton* addCancelButton();
    KaButton* addYesButton();
    KaButton* addNoButton();
    KaButton* addSaveButton();
    KaButton* addExitButton();
    /// A stretchable space in the button row, pushing later buttons to the right.
    void addButtonSpace();
    /// The button of the row with the id, or null.
    wxWindow* findButton(int id) const;
    void setFocusButtonAfterShow(int id);
    /// The smallest wrap width (only the width counts), scaled with the density.
    void setMinSize(const BaseSize<wxSize>& size);

    /// Shows the box modally and returns its close code. With a silenced hint nothing is shown
    /// and the remembered answer (else the current close action) is returned; with any other
    /// hint key the box offers "Do not show again" and, when it is ticked, remembers the key and
    /// the close code in the user preferences.
    int open(const wxString& hintKey = wxString());

    void initType(Type type);
    Type getType() const { return type; }
    static int defaultCloseAction(Type type);
    /// The main window (toolkit id 100) when it is a top-level window, else null.
    static wxTopLevelWindow* getMainFrame();

    const std::vector<KaExtendedLabel*>& getTextLabels() const { return textLabels; }
    const std::vector<KaButton*>& getButtons() const { return buttons; }
    /// The "Do not show again" box of the running `open` with a hint key, else null.
    KaCheckBox* getNeverShowAgainBox() const { return neverShowAgain; }
    /// The wrap width chosen by the last layout.
    int getWrapWidth() const { return wrapWidth; }

    // One-call boxes (each built, opened and destroyed within the call).
    static void notify(wxTopLevelWindow* parent, const wxString& text,
                       const wxString& hintKey = wxString());
    static void notify(const wxString& text, const wxString& hintKey = wxString());
    /// True only when Yes closed the box.
    static bool askIfYes(wxTopLevelWindow* parent, const wxString& text);
    static bool askIfYes(const wxString& text);
    /// With a silenced hint the remembered answer counts and no box is built.
    static bool askIfYes(wxTopLevelWindow* parent, const wxString& text, const wxString& hintKey);
    static void notifyWithLink(wxTopLevelWindow* parent, const wxString& text, const wxString& link,
                               const wxString& hintKey = wxString());
    /// The title (in the message font) and the message (in the text font) of an online-service
    /// error, each only when not empty, with an OK button; never suppressible.
    static void notifyKaError(wxTopLevelWindow* parent, const KaError& error);
    /// The same over the main window (none when there is no main window).
    static void notifyKaError(const KaError& error);

    // Hints (user preferences).
    /// Whether the hint is silenced: the key is not empty and its preference reads as 1.
    static bool hasToAbort(const wxString& hintKey);
    /// The remembered answer of the hint when one is stored, else the fallback, else the
    /// type's default close action.
    static int getSavedOrDefaultAction(const wxString& hintKey, Type type,
                                       std::optional<int> fallback);
    /// Nothing when the hint is not silenced, else the remembered or default answer.
    static std::optional<int> getSuppressedAnswer(const wxString& hintKey, Type type);

protected:
    void beforeOpen() override;
    /// Chooses one wrap width for all text labels (MessageRules::wrapWidth) and fits the box.
    void relayout() override;

private:
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onButton(wxCommandEvent& event);
    KaExtendedLabel* createTextLabel(const wxString& text, FontName font);

    Type type;
    wxPanel* buttonPanel = nullptr;
    wxString bulletText;
    wxBoxSizer* bodySizer = nullptr;
    wxBoxSizer* buttonSizer = nullptr;
    wxObject* lastKeyDownSource = nullptr;
    std::vector<KaExtendedLabel*> textLabels;
    std::vector<KaButton*> buttons;
    KaCheckBox* neverShowAgain = nullptr;
    int* minWidth = nullptr;
    int wrapWidth = 0;
};

/// The message box as the core's `UserMessages`: the application installs it, so that the
/// questions of the core show a `MessageDlg`. A question asked from another thread than the
/// GUI thread shows nothing: it is logged and answered with the close answer of its buttons
/// (and asserts in debug builds).
class MessageDlgUserMessages final : public UserMessages {
public:
    int ask(const UserMessage& message) override;
    std::optional<int> getSuppressedAnswer(const wxString& hintKey,
                                           MessageButtons buttons) override;
};
