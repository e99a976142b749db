#pragma once

#include "gui/KaBook.h"
#include "gui/PPISupport.h"
#include "utils/EnumNames.h"
#include "utils/SafeCallAfter.h"
#include "utils/SignalHub.h"
#include "views/ViewArea.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class AIDialog;
class AIDialogClient;
class AIDialogFilter;
class AIDialogFilterEditorController;
class CommentArea;
class Editor;
class EditorActionPauseController;
class FilterCommentSelectorController;
class KaButton;
class KaExtendedLabel;
class KaInvisibleSplitter;
class MediaPlayer;
class PlaybackEditorController;
class SearchBar;
class SearchBarEditorController;
class wxBoxSizer;
class wxCommandEvent;
class wxPanel;
class wxSizer;
class wxSizerItem;
struct AIDialogViewExportData;
struct AIEventData;
struct EditorActionSlotData;
struct EditorInputLimitState;
struct FeatureActionSlotData;

/// The view in which the user reads and continues an AI dialog (window id 356, tab "AI
/// dialog"): the dialog's source text at the top, the chat below it and the prompt with its
/// status bar at the bottom; without a dialog an information page, one for users logged in to
/// the online service and one for users who are not. Below the pages sit the comment pane and
/// the search bar (hidden until the user searches).
///
/// The view's dialog filter decides what is shown; its filter controller loads the dialog into
/// the three editors and calls the view back to choose the pages. The source text and the chat
/// are shared by the two dialog pages (one for dialogs that may be written, one for dialogs
/// that may only be read): switching between them moves the same editors.
///
/// The prompt is sent through the AI dialog client, whose workers talk to the service; the view
/// only follows the client's events. The prompt's word limit comes from the service's settings
/// and is checked by the prompt editor's input policy; the status line under the prompt shows
/// the count, a refused insertion or the service's maintenance.
///
/// The login state, the service's status and its settings are read from `OnlineServiceFacts`,
/// whose changes may be reported on any thread: the view then only queues its update to the GUI
/// thread, where the pages change only when the login state differs from the one applied last
/// and the input policy only when the limit differs from the one in force. Every connection and
/// registration of the view ends in its destructor, before its windows go. GUI thread only
/// otherwise.
class AIDialogViewArea : public View, public PPISupport {
public:
    static constexpr int WINDOW_ID = 356;
    static constexpr int CHAT_EDITOR_ID = 374;
    static constexpr int CANCEL_BUTTON_ID = 375;
    static constexpr int PROMPT_EDITOR_ID = 376;
    static constexpr int SEND_BUTTON_ID = 378;
    static constexpr int PROMPT_LOGIN_BUTTON_ID = 379;
    static constexpr int INFO_LOGIN_BUTTON_ID = 380;
    /// The prompt editor's style flags.
    static constexpr int PROMPT_EDITOR_STYLE = 36;

    /// Constructs the view under the parent and runs its four steps.
    static AIDialogViewArea* create(wxWindow* parent);
    /// The AI dialog client that views made from now on send through (null: the process-wide
    /// one). It must outlive them. Tests give their own.
    static void setDialogClient(AIDialogClient* client);
    /// Runs inside `sendPrompt` after the busy cursor was set (tests throw from it).
    static std::function<void()> sendPromptHook;
    ~AIDialogViewArea() override;

    /// Empties the filter, the editors and the player (a project was created or loaded).
    void reset() override;

    void initControllers() override;
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override;

    // --- pages ----------------------------------------------------------------------------------

    /// The prompt book: the prompt while logged in, else the login request.
    void updatePromptAccess();
    /// Without a dialog: the information page for the login state; with one, nothing.
    void updateInfoAccess();
    /// With a dialog: the writable page with feature 3, else the read-only page with feature 4,
    /// else no change; without one the information page. A page change while the focus was in
    /// the view gives the focus back afterwards, through the event loop.
    void updateDialogAccess();
    /// The login text and button of the logged-out information page, shown only with feature 3.
    void updateInfoLoginCreateAccess();

    // --- focus ----------------------------------------------------------------------------------

    /// Logged in, feature 3 on, a dialog selected, the writable page and the prompt page shown.
    bool isPromptFocusAllowed() const;
    /// The chat on the read-only page, the shown login button on the logged-out information
    /// page, else the view itself.
    wxWindow* getFallbackFocusTarget() const;
    /// The prompt as both focus windows when it may be focused; else the fallback as the
    /// default one and no forced one (a prompt holding the focus of the active view gives it to
    /// the fallback).
    void updateFocusTargets();
    void focusPromptIfAllowed();
    void restoreFocusAfterDialogPageChange();
    bool isFocusWithinView() const;

    /// The filter's first dialog, when it still exists.
    std::shared_ptr<AIDialog> getSelectedDialog() const;
    bool hasPromptContent() const;

    // --- prompt and sending ---------------------------------------------------------------------

    /// A new word-limit policy for the prompt from the service's settings (600 until they
    /// arrive; 0 or less: no limit).
    void updatePromptInputPolicy();
    /// "n of m words".
    wxString formatPromptWordLimit(const EditorInputLimitState& state) const;
    /// The status line: hidden while logged out or writing is not allowed; else the
    /// maintenance, the refused insertion, or the word count while a limit applies.
    void updatePromptStatusInfo();
    wxColour getPromptLimitOkBackgroundColor() const;
    wxColour getPromptLimitOkBorderColor() const;
    /// Send shown while allowed and idle, enabled with content, without maintenance and within
    /// the limit; cancel shown and enabled while allowed and busy; then the status line. Lays
    /// out only when a button's visibility changed.
    void updateButtons();
    /// Logged in, content, no maintenance, within the limit and the dialog not busy.
    bool canSend() const;
    /// Sends the prompt's text to the selected dialog when `canSend`, the user is logged in and
    /// writing is allowed (checked here, whatever led to the send), and the text is not empty
    /// once trimmed (else the prompt stays); the prompt is emptied in one undo step that the
    /// client undoes when no model answered. Shows the busy cursor while it runs.
    void sendPrompt();
    bool isAIDialogMaintenance() const;
    /// The record the view's export writes.
    AIDialogViewExportData getExportData() const;
    /// How often a button's visibility change laid the status bar out.
    int getButtonLayoutCount() const { return buttonLayouts; }
    /// How often `updateButtons` ran, and on which thread it ran last.
    int getButtonUpdateCount() const { return buttonUpdates; }
    std::thread::id getLastButtonUpdateThread() const { return lastButtonUpdateThread; }
    bool isPromptInputBlocked() const { return promptInputBlocked; }

    // --- parts, for the composition and tests ---------------------------------------------------

    AIDialogFilter* getDialogFilter() const { return dialogFilter.get(); }
    KaBook<AIDialogViewAreaPages>* getViewBook() const { return viewBook; }
    KaBook<AIDialogPromptPages>* getPromptBook() const { return promptBook; }
    Editor* getInitTextEditor() const { return initTextEditor; }
    Editor* getChatEditor() const { return chatEditor; }
    Editor* getPromptEditor() const { return promptEditor; }
    KaButton* getSendButton() const { return sendButton; }
    KaButton* getCancelButton() const { return cancelButton; }
    KaButton* getPromptLoginButton() const { return promptLoginButton; }
    KaButton* getInfoLoginButton() const { return infoLoginButton; }
    KaExtendedLabel* getPromptStatusLabel() const { return promptStatusLabel; }
    wxPanel* getPromptStatusPanel() const { return promptStatusPanel; }
    wxPanel* getPromptAreaPanel() const { return promptAreaPanel; }
    wxPanel* getCommentPanel() const { return commentPanel; }
    wxPanel* getInitTextPanel() const { return initTextPanel; }
    wxPanel* getChatPanel() const { return chatPanel; }
    wxPanel* getPage(AIDialogViewAreaPages page) const;
    MediaPlayer* getMediaPlayer() const { return mediaPlayer; }
    CommentArea* getCommentArea() const { return commentArea; }
    SearchBar* getSearchBar() const { return searchBar; }
    KaInvisibleSplitter* getDialogSplitter() const { return dialogSplitter.get(); }
    KaInvisibleSplitter* getDialogReadOnlySplitter() const { return dialogReadOnlySplitter.get(); }
    KaInvisibleSplitter* getPromptSplitter() const { return promptSplitter.get(); }
    KaInvisibleSplitter* getCommentSplitter() const { return commentSplitter.get(); }
    AIDialogFilterEditorController* getFilterEditorController() const {
        return filterEditorController.get();
    }

protected:
    /// Enables or disables the four splitters, the three editors and the filter; on activation
    /// also the player and the prompt's focus, when allowed.
    void doSetActive(bool active) override;

private:
    explicit AIDialogViewArea(wxWindow* parent);

    void createDialogPages();
    void createInfoPage();
    void createInfoLoginRequiredPage();
    /// One centred, wrapped text row appended to the page sizer.
    wxBoxSizer* addInfoLabel(wxWindow* parent, wxBoxSizer* pageSizer, const wxString& key);
    /// Ends every connection and registration of the view; safe to run twice.
    void disconnectComponents();
    void setupSplitter(KaInvisibleSplitter& splitter, wxWindow* top, wxWindow* bottom,
                       wxSizer* sizer);
    /// The page-aware search bar: active on the information pages of the active, enabled view.
    void updateSearchBarForPage();

    SlotResult onFeature(FeatureActionSlotData data);
    /// GUI thread, queued by every change of the online facts: the steps of a login change
    /// when the state differs from the one applied, a new input policy when the limit differs
    /// from the one in force, then the buttons (the service's status may have changed).
    void applyFactsChange();
    void onPromptLoginButton(wxCommandEvent& event);
    void onInfoLoginButton(wxCommandEvent& event);
    void onSendButton(wxCommandEvent& event);
    void onCancelButton(wxCommandEvent& event);
    SlotResult onPromptTyping(EditorActionSlotData data);
    SlotResult onPromptEnter(EditorActionSlotData data);
    SlotResult onPromptInputLimitChanged(EditorActionSlotData data);
    SlotResult onPromptInputBlocked(EditorActionSlotData data);
    SlotResult onRequestSent(AIEventData data);
    SlotResult onRequestCancelled(AIEventData data);
    SlotResult onRequestAborted(AIEventData data);
    SlotResult onRequestFinished(AIEventData data);
    /// The client's three ends of a sequence: the buttons, then the prompt's focus.
    SlotResult onSequenceEnded();
    AIDialogClient& dialogClient() const;
    bool isSelectedDialogBusy() const;
    /// The prompt's limit state; a neutral one without the editor.
    EditorInputLimitState promptLimitState() const;
    bool limitExceeded() const;

    KaBook<AIDialogViewAreaPages>* viewBook = nullptr;
    wxPanel* dialogPage = nullptr;
    wxPanel* dialogReadOnlyPage = nullptr;
    wxPanel* infoPage = nullptr;
    wxPanel* infoLoginRequiredPage = nullptr;
    KaButton* sendButton = nullptr;
    KaButton* cancelButton = nullptr;
    KaButton* promptLoginButton = nullptr;
    KaButton* infoLoginButton = nullptr;
    KaExtendedLabel* promptStatusLabel = nullptr;
    wxPanel* promptStatusPanel = nullptr;
    wxSizer* infoLoginLabelSizer = nullptr;
    wxSizer* infoLoginButtonSizer = nullptr;
    wxSizerItem* infoLoginSpacer = nullptr;
    MediaPlayer* mediaPlayer = nullptr;
    std::unique_ptr<AIDialogFilter> dialogFilter;
    std::unique_ptr<AIDialogFilterEditorController> filterEditorController;
    std::unique_ptr<FilterCommentSelectorController> commentSelectorController;
    std::unique_ptr<EditorActionPauseController> pauseController;
    std::unique_ptr<PlaybackEditorController> playbackController;
    Editor* initTextEditor = nullptr;
    Editor* chatEditor = nullptr;
    Editor* promptEditor = nullptr;
    CommentArea* commentArea = nullptr;
    SearchBar* searchBar = nullptr;
    std::unique_ptr<KaInvisibleSplitter> dialogSplitter;
    std::unique_ptr<KaInvisibleSplitter> dialogReadOnlySplitter;
    std::unique_ptr<KaInvisibleSplitter> promptSplitter;
    std::unique_ptr<KaInvisibleSplitter> commentSplitter;
    std::unique_ptr<SearchBarEditorController> searchBarController;
    KaBook<AIDialogPromptPages>* promptBook = nullptr;
    wxPanel* promptInputPage = nullptr;
    wxPanel* promptLoginRequiredPage = nullptr;
    wxPanel* promptAreaPanel = nullptr;
    wxPanel* commentPanel = nullptr;
    wxPanel* initTextPanel = nullptr;
    wxPanel* chatPanel = nullptr;

    std::vector<PageAwareRegistration> pageAware;
    ScopedConnections connections;
    ScopedHubConnection factsConnection;
    /// The login state the pages show; empty until the first queued update ran.
    std::optional<bool> appliedLogin;
    /// The word limit of the prompt's policy in force; empty before the first.
    std::optional<int> appliedPromptLimit;
    AIDialogClient* client = nullptr;
    /// The prompt editor refused the last insertion at the word limit.
    bool promptInputBlocked = false;
    /// Held by the send button's click while its send runs (only try-locked, GUI thread).
    std::mutex sendMutex;
    int buttonLayouts = 0;
    int buttonUpdates = 0;
    std::thread::id lastButtonUpdateThread;
    bool destroying = false;
};
