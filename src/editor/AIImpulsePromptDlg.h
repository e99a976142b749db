#pragma once

#include "dialogs/KaDialogBase.h"
#include "utils/Range.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <memory>

class Document;
class Editor;
class KaButton;
class KaExtendedLabel;
class KaInvisibleSplitter;
class Project;
class Text;
class TextPassageCopy;
class wxCommandEvent;
class wxKeyEvent;
class wxPanel;
class wxSizerItem;
struct EditorActionSlotData;

/// The modal dialog in which the user words an AI impulse for a passage: the passage read-only
/// above (a copy with its speakers), a one-document prompt editor below with a caption, the
/// word-limit counter and Cancel and Submit. It changes nothing in the open project; the caller
/// opens it, reads `getPrompt` and `getSourceText` and destroys it, and creates the impulse only
/// after close code 5100. The prompt lives in a temporary project of its own, which leaves the
/// project registry with the dialog (also when building it stopped halfway). The word limit is
/// read once, when the dialog is built. GUI thread only.
class AIImpulsePromptDlg : public wxDialog, public KaDialogBase {
public:
    static constexpr int SEND_ID = 5100;
    static constexpr int CANCEL_ID = 5101;

    /// Built completely and hidden; the caller owns it and ends it with `Destroy()`.
    static AIImpulsePromptDlg*
    create(wxTopLevelWindow* parent, const std::shared_ptr<Document>& document, const Range& range);
    ~AIImpulsePromptDlg() override;

    /// The prompt text's content (empty without one).
    wxString getPrompt() const;
    /// The copied passage; null when the copy is empty.
    std::shared_ptr<Text> getSourceText() const;
    /// Whether the prompt holds anything, typed text not yet written included (blanks count).
    bool hasPromptContent() const;
    /// Content, and not above the word limit.
    bool canSend() const;
    /// Commits the typing, then closes with OK when sending is allowed; false leaves it open.
    bool send();

    Editor* getSourceEditor() const { return sourceEditor; }
    Editor* getPromptEditor() const { return promptEditor; }
    KaButton* getSendButton() const { return sendButton; }
    KaButton* getCancelButton() const { return cancelButton; }
    KaExtendedLabel* getStatusLabel() const { return statusLabel; }
    KaExtendedLabel* getDescriptionLabel() const { return descriptionLabel; }
    KaInvisibleSplitter* getSplitter() const { return splitter; }
    const std::shared_ptr<Project>& getTemporaryProject() const { return project; }
    bool isPromptInputBlocked() const { return promptInputBlocked; }

    void updateSizes() override;

protected:
    /// Return or keypad Enter without any modifier sends (and is consumed either way).
    void onCharHook(wxKeyEvent& event) override;
    void beforeClose() override;
    void beforeOpen() override;

private:
    AIImpulsePromptDlg(wxTopLevelWindow* parent, const std::shared_ptr<Document>& document,
                       const Range& range);
    void createComponents();
    void layoutComponents();
    /// The source copy and the prompt text into the laid-out editors, then the status line and
    /// the Send button's state.
    void fillEditors();
    void connectComponents();
    void disconnectComponents();
    void updatePromptInputPolicy();
    void updatePromptStatusInfo();
    void updateSendState();
    /// Undoes the constructor's registrations: the temporary projects leave the registry.
    void releaseProjects();

    void onSendButton(wxCommandEvent& event);
    void onCancelButton(wxCommandEvent& event);
    SlotResult onPromptTyping(EditorActionSlotData data);
    SlotResult onPromptEnter(EditorActionSlotData data);
    SlotResult onPromptInputLimitChanged(EditorActionSlotData data);
    SlotResult onPromptInputBlocked(EditorActionSlotData data);

    std::shared_ptr<Project> project;
    std::unique_ptr<TextPassageCopy> sourceCopy;
    std::shared_ptr<Text> promptText;
    bool promptInputBlocked = false;
    bool ignorable = false;
    KaExtendedLabel* descriptionLabel = nullptr;
    Editor* sourceEditor = nullptr;
    Editor* promptEditor = nullptr;
    /// The prompt editor's signals, ended in the disconnect step.
    ScopedConnections promptConnections;
    KaButton* sendButton = nullptr;
    KaButton* cancelButton = nullptr;
    KaExtendedLabel* statusLabel = nullptr;
    wxPanel* sourcePanel = nullptr;
    wxPanel* promptArea = nullptr;
    wxPanel* promptEditorPanel = nullptr;
    wxPanel* buttonBar = nullptr;
    KaInvisibleSplitter* splitter = nullptr;
    wxSize* clientSize = nullptr;
    wxSize* minClientSize = nullptr;
    int* buttonBarHeight = nullptr;
    int* rightPadding = nullptr;
    wxSizerItem* rightSpacer = nullptr;
};
