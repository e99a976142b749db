/*
 * Shows a small bar beside the end of the editor's current passage, with a person chooser and
 * memo, AI and play buttons, each visible only when the passage allows it. The update pass reads
 * the passage handles and the model, shows or hides the controls, lays the bar out when needed and
 * then places it. The AI button opens a popup menu whose items, tips and information rows follow
 * from one availability result per AI action. Changes of the online facts may arrive on any thread
 * and reach the bar only as a queued update. Tab and Escape are handled here, so the focus cycles
 * within the bar or returns to the editor.
 */
#include "editor/SelectionOptionPanel.h"

#include "controls/KaButton.h"
#include "data/DocRange.h"
#include "data/Document.h"
#include "data/Passage.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/UserDocumentActions.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/KaMenuPopup.h"
#include "dropdowns/DropDownPopup.h"
#include "dropdowns/PersonsDropDownCtrl.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/PassageHandles.h"
#include "gui/DropDownOption.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Styles.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedOption.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/sizer.h>

namespace {

/// The business ids of the information rows (never chosen: the rows take no focus).
constexpr int INFO_ROW_ID_BASE = 9400;

/// The trigger's placement: aligned right and at the bottom, opening below the button.
constexpr int AI_MENU_ALIGN = wxALIGN_RIGHT | wxALIGN_BOTTOM;
constexpr int AI_MENU_SIDE = wxBOTTOM;

// Works on the unscaled value, so the result still follows the display scale: a base of 24 less 2
// gives a base of 22.
BaseSize<int> minus(const BaseSize<int>& base, int amount) {
    return BaseSize<int>(base.getStandard() - amount);
}

// Null counts as not shown, so callers can pass a popup pointer unchecked.
bool isShownWindow(const wxWindow* window) {
    return window && window->IsShown();
}

} // namespace

// The components are built after the constructor has finished, and updatePPI follows them because
// createComponents registers further scalable spacers and borders. The editor is the parent window
// and destroys the panel with its other children.
SelectionOptionPanel* SelectionOptionPanel::create(Editor* editor) {
    auto* panel = new SelectionOptionPanel(editor);
    panel->SetBackgroundColour(BUTTON_INNER_CLR);
    panel->SetCursor(wxCursor(wxCURSOR_ARROW));
    panel->createComponents();
    panel->updatePPI();
    return panel;
}

SelectionOptionPanel::SelectionOptionPanel(Editor* editor)
    : wxPanel(editor, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)), editor(editor) {
    initCursorAwareness(this);
    // These three are read through the pointer on each placement in update, which thus works with
    // the value for the current scale.
    buttonSpace = addScalableSize(BUTTON_SPACE_BASE);
    belowGap = addScalableSize(BaseSize<int>(12));
    aboveGap = addScalableSize(BaseSize<int>(9));
}

SelectionOptionPanel::~SelectionOptionPanel() {
    // The facts are disconnected first, so no further update is queued while the panel is being
    // taken apart.
    factsConnection.disconnect();
    Unbind(wxEVT_BUTTON, &SelectionOptionPanel::onCommandEvent, this, ID_LOGIN);
    // The menu is a top-level popup of its own: it goes with the panel.
    if (aiMenu) {
        aiMenu->removeTrigger();
        aiMenu->Destroy();
        aiMenu = nullptr;
    }
}

Editor* SelectionOptionPanel::getEditor() const {
    // While the parent is being destroyed, its Editor part is already gone when it deletes its
    // child windows. The cast then fails and callers get null instead of a pointer to a
    // half-destroyed editor.
    return dynamic_cast<Editor*>(GetParent()) ? editor : nullptr;
}

// --- building ----------------------------------------------------------------------------------

PaintedOption* SelectionOptionPanel::createAiPopupInfo(const wxString& text, int id) {
    // The row works on a raw pointer, so infoOptions must keep the option for as long as the row
    // is in use. Growing the container moves only the owning pointers, not the options. Limit rows
    // start with an empty text and get theirs in updateAiPopupState.
    infoOptions.push_back(std::make_unique<DropDownOption>(wxString(), text));
    auto* row = new PaintedOption(infoOptions.back().get(), Theme::MENU_OPTION);
    row->setBusinessId(id);
    row->setFocusable(false);
    // Rows start hidden; updateAiPopupState shows those that apply.
    row->setDisplay(false);
    row->setForegroundColour(FEEDBACK_FAILED_BORDER_CLR);
    row->setBackgroundColour(FEEDBACK_FAILED_BG_CLR);
    row->getStyles()->setScaledMarginTop(BaseSize<int>(2));
    row->getStyles()->setScaledMarginBottom(BaseSize<int>(6));
    return row;
}

PaintedOption* SelectionOptionPanel::createAiMaintenanceInfo(int id) {
    return createAiPopupInfo(uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"), id);
}

void SelectionOptionPanel::createComponents() {
    memoButton = KaButton::createLabelButton(this, ID_MEMO, uiText("MEMO_MODE_LABEL"),
                                             Theme::SELECTION_OPTION);

    playButton = KaButton::createImageButton(this, ID_PLAY, ImageResources::PLAY_DARK,
                                             BaseSize<wxSize>(wxSize(12, 12)));
    playButton->applyTheme(Theme::SELECTION_OPTION);
    playButton->getStyles()->setScaledMarginLeft(BaseSize<int>(0));
    playButton->getStyles()->setScaledMarginRight(BaseSize<int>(0));
    playButton->getStyles()->setScaledWidth(minus(BUTTON_HEIGHT_BASE, 2));
    playButton->setToggleImg(ImageResources::STOP_BUTTON_DARK);
    playButton->enableToggleButton(true);
    // The editor alone decides when the button shows as pressed (while its passage plays).
    playButton->setManualSelect(true);

    aiButton = KaButton::createLabelButton(this, ID_AI, uiText("AI"), Theme::SELECTION_OPTION);
    aiButton->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);

    aiMenu = new KaMenuPopup(KaDialogBase::resolveDialogParent(this), this);
    aiMenu->getStyles()->setScaledWidth(BaseSize<int>(320));
    impulseItem = aiMenu->addMenuItem(uiText("AI_IMPULS_OPTION"), ID_AI_IMPULSE, wxString());
    impulseItem->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    impulseItem->getOption()->setDetails(uiText("AI_IMPULS_DETAILS"));
    // A row's id is the base plus its enum value, so the row with value 2 gets 9402. The update of
    // the menu computes the same sum to find the row again, and infoRows is indexed by the same
    // value.
    const auto info = [this](InfoRow row) { return INFO_ROW_ID_BASE + static_cast<int>(row); };
    infoRows[static_cast<int>(InfoRow::IMPULSE_MAINTENANCE)] =
        createAiMaintenanceInfo(info(InfoRow::IMPULSE_MAINTENANCE));
    infoRows[static_cast<int>(InfoRow::IMPULSE_LIMIT)] =
        createAiPopupInfo(wxString(), info(InfoRow::IMPULSE_LIMIT));
    // The information rows go in directly behind the item they explain; the dialog item and its
    // rows follow in the same pattern.
    aiMenu->addLayoutSupport(getInfoRow(InfoRow::IMPULSE_MAINTENANCE));
    aiMenu->addLayoutSupport(getInfoRow(InfoRow::IMPULSE_LIMIT));
    dialogItem = aiMenu->addMenuItem(uiText("AI_DIALOG_EMPHASIZED"), ID_AI_DIALOG, wxString());
    dialogItem->getOption()->setDetails(uiText("AI_DIALOG_DETAILS"));
    infoRows[static_cast<int>(InfoRow::DIALOG_MAINTENANCE)] =
        createAiMaintenanceInfo(info(InfoRow::DIALOG_MAINTENANCE));
    infoRows[static_cast<int>(InfoRow::DIALOG_LIMIT)] =
        createAiPopupInfo(wxString(), info(InfoRow::DIALOG_LIMIT));
    aiMenu->addLayoutSupport(getInfoRow(InfoRow::DIALOG_MAINTENANCE));
    aiMenu->addLayoutSupport(getInfoRow(InfoRow::DIALOG_LIMIT));
    PaintedOption* loginRow =
        createAiPopupInfo(uiText("AI_MENU_LOGIN_REQUIRED"), info(InfoRow::LOGIN_REQUIRED));
    // The login row tells, it does not warn: the menu's own colours.
    loginRow->setForegroundColour(wxNullColour);
    loginRow->setBackgroundColour(wxNullColour);
    loginRow->getStyles()->setScaledMarginTop(BaseSize<int>(4));
    loginRow->getStyles()->setScaledMarginBottom(BaseSize<int>(0));
    infoRows[static_cast<int>(InfoRow::LOGIN_REQUIRED)] = loginRow;
    aiMenu->addLayoutSupport(loginRow);
    loginButton =
        new PaintedButton(LOGIN_EVENT_SCOPE, uiText("RYN_LOGIN"), wxString(), Theme::PILL);
    loginButton->setBusinessId(ID_LOGIN);
    loginButton->setDisplay(false);
    loginButton->getStyles()->setScaledMarginBottom(
        BaseSize<int>(SWITCH_BASED_BUTTON_HEIGHT.getStandard() / 2));
    aiMenu->addLayoutSupport(loginButton);
    aiMenu->setTrigger(aiButton, true, AI_MENU_ALIGN, AI_MENU_SIDE);
    dialogItem->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);

    Bind(wxEVT_BUTTON, &SelectionOptionPanel::onCommandEvent, this, ID_LOGIN);

    // The facts may change on any thread: only a queued update reaches the panel.
    selfTarget = CallAfterTarget<SelectionOptionPanel>(this);
    // The slot captures copies of the target and of the shared flag, not the panel itself, because
    // it may run on another thread. The shared pointer keeps the flag alive for a slot or queued
    // call that outlasts the panel.
    factsConnection = OnlineServiceFacts::connectChanged(
        [target = selfTarget, pending = factsUpdatePending] { queueFactsUpdate(target, pending); });

    // Needs the items, all information rows and the login button in place, since it sets the state
    // of each of them.
    updateAiPopupState();

    personsDropDown = PersonsDropDownCtrl::create(this, ID_PERSONS, minus(BUTTON_HEIGHT_BASE, 2));
    personsDropDown->setAutoFitTextWidth(true);

    for (wxWindow* window :
         std::initializer_list<wxWindow*>{this, personsDropDown, memoButton, aiButton, playButton})
        window->Bind(wxEVT_CHAR_HOOK, &SelectionOptionPanel::onCharHook, this);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(personsDropDown, 0, wxALIGN_CENTER_VERTICAL);
    KaButton* const buttons[] = {memoButton, aiButton, playButton};
    // Separator i stands directly before button i, with a spacer on both sides.
    // determineSeparatorVisibility returns its three values in this same order, so a new or moved
    // button needs both places changed.
    for (int i = 0; i < 3; ++i) {
        spacers[i][0] = addScalableSpacer(sizer, BaseSize<int>(2));
        separators[i] = KaButton::createColorButton(this, wxID_ANY, Theme::SELECTION_SEPARATOR);
        separators[i]->setNoFocus(true);
        wxSizerItem* item = sizer->Add(separators[i], 0, wxEXPAND | wxTOP | wxBOTTOM);
        addScalableBorderItem(item, BaseSize<int>(4));
        spacers[i][1] = addScalableSpacer(sizer, BaseSize<int>(2));
        sizer->Add(buttons[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    SetSizer(sizer);
}

// --- updating ----------------------------------------------------------------------------------

void SelectionOptionPanel::queueFactsUpdate(const CallAfterTarget<SelectionOptionPanel>& target,
                                            const std::shared_ptr<std::atomic<bool>>& pending) {
    // A burst of changes queues one update: the waiting one reads the newest facts anyway.
    if (pending->exchange(true))
        return;
    // The flag is cleared before the facts are read. A change arriving during the update then
    // queues another one; clearing it afterwards could swallow that change and leave the bar
    // showing old facts.
    SafeCallAfter(target, [pending](SelectionOptionPanel& panel) {
        pending->store(false);
        // Login, service states and limits may all have changed: the full update, which also
        // refreshes the AI menu, is cheap with the caches.
        panel.update();
        // update refreshes the menu only when it finds a passage to show and an AI action on
        // offer, so this call covers the remaining cases, such as a login while the bar is hidden.
        panel.updateAiPopupState();
    });
}

std::array<bool, 3> SelectionOptionPanel::determineSeparatorVisibility(bool persons, bool memo,
                                                                       bool ai, bool play) {
    // A separator shows when the control to its left is visible and so is at least one further
    // right, which gives one separator fewer than visible controls. With only persons and play the
    // result is true, false, false: the first separator divides the two, as everything between
    // them is hidden.
    return {persons && (memo || ai || play), memo && (ai || play), ai && play};
}

bool SelectionOptionPanel::hasPassageToShow(const EditorModel& model) {
    const PassageHandles& handles = *model.getPassageHandler();
    const std::shared_ptr<Passage> passage = handles.getPassage();
    // Besides a visible passage of at least one character, both end rectangles must be known,
    // because update places the bar by the end caret.
    return passage && handles.getRange().getLength() >= 1 && !passage->isInvisible() &&
           handles.getEndCaretRect() != NULL_RECT && handles.getEndRect() != NULL_RECT;
}

void SelectionOptionPanel::update() {
    Editor* owner = getEditor();
    if (!owner)
        return;
    if (!hasPassageToShow(owner->getModel())) {
        Hide();
        return;
    }
    const PassageHandles& handles = *owner->getModel().getPassageHandler();
    const std::shared_ptr<Passage> passage = handles.getPassage();
    const Range range = handles.getRange();
    const std::shared_ptr<Document>& document = passage->getDocument();
    const EditorModel& model = owner->getModel();

    // Only a change of what is shown lays the bar out again: update runs on every paint of the
    // editor, and a layout each time would keep the toolkit resizing the bar.
    bool changed = false;
    const bool memo = model.canCreateMemo();
    // Show returns true only when the visibility really changes. The |= evaluates its right side
    // every time, whereas a short-circuiting || would skip the later Show calls after the first
    // change.
    changed |= memoButton->Show(memo);

    const DocRange docRange(document, range);
    // Each action has its own cache, kept across calls and shared with the parameterless
    // updateAiPopupState, as this runs on every paint.
    const AISelectionAvailability impulse =
        AISelectionActions::evaluate(model, docRange, AISelectionAction::IMPULSE, &impulseCache);
    const AISelectionAvailability dialog =
        AISelectionActions::evaluate(model, docRange, AISelectionAction::DIALOG, &dialogCache);
    const bool ai = impulse.offered || dialog.offered;
    changed |= aiButton->Show(ai);
    // The results just computed are handed on, so the menu and the button are based on the same
    // evaluation.
    if (ai)
        updateAiPopupState(impulse, dialog);

    const bool persons = UserDocumentActions::canAssignPerson(document);
    changed |= personsDropDown->Show(persons);
    // While the list is open it is left untouched, so a repaint of the editor cannot exchange the
    // entries or the selection under the user.
    if (persons && !isShownWindow(personsDropDown->getPopup())) {
        personsDropDown->setDocument(document);
        // The person at the start of the range is preselected, so a selection running from one
        // person's text into another's shows the first. Options are matched by their title, not by
        // identity.
        if (const auto person = PersonRegistry::getPerson(document.get(), range.getStart())) {
            const wxString name = Converter::kastr2wxstr(person->getName());
            for (DropDownOption* option : personsDropDown->getPersonOptions())
                if (option->getTitle() == name)
                    personsDropDown->setSelection(option, false);
        }
    }

    // Playback needs both the editor's style flag and the document's consent.
    const bool play =
        (model.getEditorStyle() & EDITOR_STYLE_ALLOW_PLAYBACK) != 0 && document->allowsPlayback();
    changed |= playButton->Show(play);

    const std::array<bool, 3> shownSeparators =
        determineSeparatorVisibility(persons, memo, ai, play);
    for (int i = 0; i < 3; ++i) {
        changed |= separators[i]->Show(shownSeparators[i]);
        // The spacers go with their separator; left visible, they would add up to empty gaps
        // between the remaining controls.
        for (wxSizerItem* spacer : spacers[i])
            if (spacer)
                spacer->Show(shownSeparators[i]);
    }
    // The size comparison catches what the visibility flags miss, for example a longer person name
    // widening the drop-down while the same controls stay visible.
    const wxSize best = GetSizer()->GetMinSize();
    if (changed || best != GetSize()) {
        Layout();
        Fit();
    }

    const bool visible = memo || ai || persons || play;
    if (visible) {
        // The placement uses the size after the layout above. The bar goes right of the end caret;
        // if it would pass the client's right edge it goes below, and if that passes the bottom
        // edge, above. Take a caret at 500,100 of height 20, spaces of 4, 12 and 9, and a bar of
        // 200 by 30 in a client 600 wide: 704 exceeds 600, so x is 300 and y is 136. In a client
        // 150 high, 166 is too low and y becomes 57.
        const CoreRect& end = handles.getEndCaretRect();
        const wxSize size = GetSize();
        const wxSize client = owner->GetClientSize();
        const int s = *buttonSpace;
        int x = end.x + s;
        int y = end.y;
        if (x + size.x > client.x) {
            x = end.x - size.x;
            y = end.y + end.height + s + *belowGap;
            if (y + size.y > client.y)
                y = end.y - size.y - (s + *aboveGap);
        }
        // Moving only on a real change spares the window needless move and repaint work on each
        // paint of the editor.
        if (GetPosition() != wxPoint(x, y))
            Move(x, y);
    }
    // Comes after the move, so a bar that was hidden appears at its new place at once.
    Show(visible);
}

void SelectionOptionPanel::updateAiPopupState() {
    Editor* owner = getEditor();
    if (!owner)
        return;
    const PassageHandles& handles = *owner->getModel().getPassageHandler();
    const std::shared_ptr<Passage> passage = handles.getPassage();
    // Without a passage the actions are evaluated for an empty range on no document, so the menu
    // still gets a defined state, including the login row.
    const DocRange range = passage ? DocRange(passage->getDocument(), handles.getRange())
                                   : DocRange(nullptr, Range(0, 0));
    const EditorModel& model = owner->getModel();
    updateAiPopupState(
        AISelectionActions::evaluate(model, range, AISelectionAction::IMPULSE, &impulseCache),
        AISelectionActions::evaluate(model, range, AISelectionAction::DIALOG, &dialogCache));
}

wxString SelectionOptionPanel::formatAiImpulseLimitExceededText(int limit) {
    wxString text = uiText("AI_IMPULS_SELECTION_WORD_LIMIT_EXCEEDED");
    // The placeholder is replaced as plain text instead of using the translated text as a format
    // string, so other percent signs in it stay as they are. A limit of 300 puts "300" where "%d"
    // stood.
    text.Replace("%d", wxString::Format("%d", limit));
    return text;
}

wxString SelectionOptionPanel::formatAiDialogLimitExceededText(int limit) {
    // Both actions share one text; only the limit differs.
    return formatAiImpulseLimitExceededText(limit);
}

void SelectionOptionPanel::updateAiPopupState(const AISelectionAvailability& i,
                                              const AISelectionAvailability& d) {
    // The login state is taken from the impulse result and applied to both actions.
    const bool loggedIn = i.loggedIn;
    // Maintenance is reported only to a logged-in user; otherwise the request to log in takes
    // precedence in the tips and rows.
    const bool impulseMaintenance = loggedIn && i.serviceUnavailable;
    const bool dialogMaintenance = loggedIn && d.serviceUnavailable;
    // A limit counts only when nothing more basic blocks the action, so the maintenance and limit
    // rows of one action never show together.
    const bool impulseLimit = loggedIn && i.offered && !i.serviceUnavailable &&
                              !i.overlapsAIComment && i.limitState.hasLimit &&
                              i.limitState.exceeded;
    const bool dialogLimit = loggedIn && d.offered && !d.serviceUnavailable &&
                             d.limitState.hasLimit && d.limitState.exceeded;
    const wxString loginRequired = uiText("AI_MENU_LOGIN_REQUIRED");
    const wxString maintenance = uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE");

    aiMenu->showItem(ID_AI_IMPULSE, i.offered);
    bool impulseEnabled = false;
    wxString impulseTip;
    // The cases are checked in order: an overlap with an AI comment disables the item, an exceeded
    // limit disables it and names the limit, and otherwise isRunnable decides. For example, a
    // logged-in user whose selection exceeds a limit of 300 on an available service sees the item
    // disabled, with the 300 in both its tip and the limit row.
    if (i.overlapsAIComment) {
        // Beside an AI comment the disabled item explains nothing of its own: no language has a
        // text for that case.
        impulseTip = !loggedIn ? loginRequired : impulseMaintenance ? maintenance : wxString();
    } else if (impulseLimit) {
        impulseTip = formatAiImpulseLimitExceededText(i.limitState.limit);
    } else {
        impulseEnabled = i.isRunnable();
        impulseTip = !loggedIn ? loginRequired : impulseMaintenance ? maintenance : wxString();
    }
    aiMenu->enableItem(ID_AI_IMPULSE, impulseEnabled);
    aiMenu->setToolTip(ID_AI_IMPULSE, impulseTip);

    aiMenu->showItem(ID_AI_DIALOG, d.offered);
    aiMenu->enableItem(ID_AI_DIALOG, d.isRunnable());
    // Only the first matching reason becomes the tip: login, then maintenance, then limit. An
    // empty tip replaces one left from an earlier state.
    aiMenu->setToolTip(ID_AI_DIALOG, !loggedIn           ? loginRequired
                                     : dialogMaintenance ? maintenance
                                     : dialogLimit
                                         ? formatAiDialogLimitExceededText(d.limitState.limit)
                                         : wxString());

    const auto showRow = [this](InfoRow row, bool show) {
        aiMenu->showItem(INFO_ROW_ID_BASE + static_cast<int>(row), show);
    };
    showRow(InfoRow::IMPULSE_MAINTENANCE, i.offered && impulseMaintenance);
    // The text is set before the row may be shown and on every call, since the limit can differ
    // from the previous one.
    getInfoRow(InfoRow::IMPULSE_LIMIT)
        ->getOption()
        ->setDetails(formatAiImpulseLimitExceededText(i.limitState.limit));
    showRow(InfoRow::IMPULSE_LIMIT, impulseLimit);
    showRow(InfoRow::DIALOG_MAINTENANCE, d.offered && dialogMaintenance);
    getInfoRow(InfoRow::DIALOG_LIMIT)
        ->getOption()
        ->setDetails(formatAiDialogLimitExceededText(d.limitState.limit));
    showRow(InfoRow::DIALOG_LIMIT, dialogLimit);
    showRow(InfoRow::LOGIN_REQUIRED, !loggedIn);
    // Until a login flow exists the login row alone tells that a login is required: a button
    // that starts nothing would mislead.
    aiMenu->showItem(ID_LOGIN, !loggedIn && OnlineServiceFacts::get()->canRequestLogin());
}

// --- focus and keys ------------------------------------------------------------------------------

std::vector<wxWindow*> SelectionOptionPanel::getFocusableControls() const {
    // The order matches the bar from left to right, which makes it the Tab order as well. A hidden
    // bar has no focusable controls, so both focus methods built on this list then return false.
    std::vector<wxWindow*> controls;
    if (!IsShown())
        return controls;
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{personsDropDown, memoButton, aiButton, playButton})
        if (window && window->IsShown() && window->IsEnabled() && window->AcceptsFocus())
            controls.push_back(window);
    return controls;
}

bool SelectionOptionPanel::focusControl(wxWindow* window) {
    if (!window)
        return false;
    // True means that the focus was requested; whether the window took it is not checked.
    window->SetFocus();
    return true;
}

bool SelectionOptionPanel::focusFirstVisibleControl() {
    const std::vector<wxWindow*> controls = getFocusableControls();
    return !controls.empty() && focusControl(controls.front());
}

bool SelectionOptionPanel::focusNextControl(bool forward) {
    const std::vector<wxWindow*> controls = getFocusableControls();
    if (controls.empty())
        return false;
    // The focus may sit in an inner window of a control, such as a part of the drop-down, so the
    // search climbs from the focused window through its parents until it meets a listed control.
    const wxWindow* focused = wxWindow::FindFocus();
    int found = -1;
    for (int i = 0; i < static_cast<int>(controls.size()) && found < 0; ++i)
        for (const wxWindow* w = focused; w; w = w->GetParent())
            if (w == controls[i]) {
                found = i;
                break;
            }
    const int count = static_cast<int>(controls.size());
    int next = 0;
    // With the focus outside the listed controls, forward starts at the first and backward at the
    // last. Otherwise the step wraps: among three controls, backward from index 0 gives (0 + 3 -
    // 1) % 3 = 2. Adding count keeps the value from going negative.
    if (found < 0)
        next = forward ? 0 : count - 1;
    else
        next = forward ? (found + 1) % count : (found + count - 1) % count;
    return focusControl(controls[next]);
}

void SelectionOptionPanel::onCharHook(wxKeyEvent& event) {
    // An open popup needs Tab and Escape for itself, so every key passes on until it closes.
    if (isShownWindow(personsDropDown->getPopup()) || aiMenu->isOpen()) {
        event.Skip();
        return;
    }
    const int code = event.GetKeyCode();
    if (code == WXK_TAB || code == WXK_NUMPAD_TAB) {
        // Tab is consumed when a control was found to focus and passes on when there is none.
        if (!focusNextControl(!event.ShiftDown()))
            event.Skip();
        return;
    }
    if (code == WXK_ESCAPE) {
        // Escape gives the focus back to the editor and leaves the bar visible; the key is
        // consumed even when there is no editor to focus.
        if (Editor* owner = getEditor())
            owner->SetFocus();
        return;
    }
    event.Skip();
}

void SelectionOptionPanel::onCommandEvent(wxCommandEvent& event) {
    // Only the menu's login button is served here; any other command continues to its own handler.
    if (event.GetId() != ID_LOGIN) {
        event.Skip();
        return;
    }
    OnlineServiceFacts::get()->requestLogin();
}
