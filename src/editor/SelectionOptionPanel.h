#pragma once

#include "editorcore/AISelection.h"
#include "gui/CursorManager.h"
#include "gui/PPISupport.h"
#include "utils/SafeCallAfter.h"
#include "utils/SignalHub.h"

#include <wx/panel.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class DropDownOption;
class Editor;
class EditorModel;
class KaButton;
class KaMenuPopup;
class PaintedButton;
class PaintedOption;
class PersonsDropDownCtrl;
class wxKeyEvent;
class wxSizerItem;

/// The small bar an editor shows beside the end of its active selection: from left to right
/// the document's speakers, a memo button, an AI button opening a menu of the two AI actions
/// (with the reasons an action cannot run: login required, service in maintenance, selection
/// too long) and a play button, with thin separators between the shown ones.
///
/// A child of its editor, hidden until an `update` finds a laid-out, visible selection. The
/// panel handles only keyboard navigation and the login button; the buttons, the speakers and
/// the two AI items send ordinary command events that travel up to the editor. It follows the
/// online service's facts: a change reported on any thread reaches it by call-after on the GUI
/// thread and is dropped when the panel is gone. GUI thread only.
class SelectionOptionPanel : public wxPanel, public PPISupport, public CursorAwareness {
public:
    static constexpr int ID_MEMO = 246;
    static constexpr int ID_PLAY = 302;
    static constexpr int ID_AI = 114;
    static constexpr int ID_PERSONS = 296;
    static constexpr int ID_AI_IMPULSE = 155;
    static constexpr int ID_AI_DIALOG = 111;
    static constexpr int ID_LOGIN = 337;
    static constexpr int LOGIN_EVENT_SCOPE = 5007;

    /// The information rows of the AI menu.
    enum class InfoRow {
        IMPULSE_MAINTENANCE,
        IMPULSE_LIMIT,
        DIALOG_MAINTENANCE,
        DIALOG_LIMIT,
        LOGIN_REQUIRED,
    };

    /// A new panel for the editor (its parent), hidden by its owner right away.
    static SelectionOptionPanel* create(Editor* editor);
    ~SelectionOptionPanel() override;

    /// Shows, hides, fills and places the panel for the editor's handled passage.
    void update();
    /// Whether the model handles a passage the panel stands beside (a visible one of at least
    /// one unit, whose end is laid out); without one `update` hides the panel.
    static bool hasPassageToShow(const EditorModel& model);
    /// Evaluates both AI actions for the handled passage and sets the AI menu from them.
    void updateAiPopupState();
    void updateAiPopupState(const AISelectionAvailability& impulse,
                            const AISelectionAvailability& dialog);
    static wxString formatAiImpulseLimitExceededText(int limit);
    static wxString formatAiDialogLimitExceededText(int limit);
    /// Separators 1 (persons | memo), 2 (memo | AI) and 3 (AI | play) from what is shown.
    static std::array<bool, 3> determineSeparatorVisibility(bool persons, bool memo, bool ai,
                                                            bool play);

    /// The shown, enabled, focus-taking controls among speakers, memo, AI and play (in that
    /// order); empty while the panel is hidden.
    std::vector<wxWindow*> getFocusableControls() const;
    bool focusControl(wxWindow* window);
    bool focusFirstVisibleControl();
    /// Moves the focus to the next (backward: previous) control, wrapping; false when none.
    bool focusNextControl(bool forward);

    KaButton* getMemoButton() const { return memoButton; }
    KaButton* getPlayButton() const { return playButton; }
    KaButton* getAiButton() const { return aiButton; }
    KaButton* getSeparator(int index) const { return separators.at(index); }
    PersonsDropDownCtrl* getPersonsDropDown() const { return personsDropDown; }
    KaMenuPopup* getAiMenu() const { return aiMenu; }
    PaintedOption* getImpulseItem() const { return impulseItem; }
    PaintedOption* getDialogItem() const { return dialogItem; }
    PaintedOption* getInfoRow(InfoRow row) const { return infoRows.at(static_cast<int>(row)); }
    PaintedButton* getLoginButton() const { return loginButton; }

    void onCharHook(wxKeyEvent& event);

private:
    explicit SelectionOptionPanel(Editor* editor);
    void createComponents();
    PaintedOption* createAiPopupInfo(const wxString& text, int id);
    PaintedOption* createAiMaintenanceInfo(int id);
    void onCommandEvent(wxCommandEvent& event);
    /// Any thread: queues one `update` for the GUI thread while none waits.
    static void queueFactsUpdate(const CallAfterTarget<SelectionOptionPanel>& target,
                                 const std::shared_ptr<std::atomic<bool>>& pending);
    Editor* getEditor() const;

    Editor* editor;
    KaButton* memoButton = nullptr;
    KaButton* playButton = nullptr;
    KaButton* aiButton = nullptr;
    std::array<KaButton*, 3> separators{};
    /// The spacers on both sides of each separator.
    std::array<std::array<wxSizerItem*, 2>, 3> spacers{};
    KaMenuPopup* aiMenu = nullptr;
    PersonsDropDownCtrl* personsDropDown = nullptr;
    PaintedOption* impulseItem = nullptr;
    PaintedOption* dialogItem = nullptr;
    std::array<PaintedOption*, 5> infoRows{};
    PaintedButton* loginButton = nullptr;
    /// The options behind the information rows (the menu owns the rows, not their options).
    std::vector<std::unique_ptr<DropDownOption>> infoOptions;
    int* buttonSpace = nullptr;
    int* belowGap = nullptr;
    int* aboveGap = nullptr;

    /// Each evaluation of an unchanged selection on every paint costs one comparison.
    AIImpulseSelectionCache impulseCache;
    AIDialogSelectionCache dialogCache;

    CallAfterTarget<SelectionOptionPanel> selfTarget;
    std::shared_ptr<std::atomic<bool>> factsUpdatePending = std::make_shared<std::atomic<bool>>();
    ScopedHubConnection factsConnection;
};
