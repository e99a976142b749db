/*
 * Lets a click on a code in the code manager code what is selected in an editor, and opens the
 * new-code dialog with the selected text as its name. Selection events make an editor the waiting
 * one, which stores that text and puts the code manager into its code-on-click mode; `onClickCode`
 * then works on the active editor's selections or, without any, on the passage at its drag
 * handles. When the selections go, waiting ends and so does the mode. Separately, the memo and pin
 * editors get priority: while one is active and the mouse is over the code manager, the other
 * editors are disabled.
 */
#include "controllers/CodeManagerEditorController.h"

#include "commands/CommandChain.h"
#include "commands/PassageCommand.h"
#include "commands/PassageHandlerCommand.h"
#include "controllers/CaretDialogPoint.h"
#include "controllers/LiveEditorFollowing.h"
#include "controllers/SelectionCoding.h"
#include "controls/KaButton.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/Document.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editor/LiveEditors.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/PassageHandles.h"
#include "input/HotkeyManager.h"
#include "managers/CodeManager.h"
#include "prefs/GlobalSwitch.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/event.h>
#include <wx/utils.h>

#include <vector>

namespace {

bool allowsCoding(const Editor& editor) {
    return (editor.getEditorStyle() & EDITOR_STYLE_ALLOW_CODING) != 0;
}

// Compares by address, so it recognises exactly the project's own two memo codes, not others that
// look the same. A code without a project is never one.
bool isMemoCode(const Code& code) {
    const std::shared_ptr<Project> project = code.getProject();
    return project &&
           (&code == project->getMemoCode().get() || &code == project->getAIMemoCode().get());
}

/// The passage on the editor's drag handles; null when none or gone.
std::shared_ptr<Passage> handledPassage(const Editor& editor) {
    const std::shared_ptr<PassageHandles>& handles = editor.getModel().getPassageHandler();
    return handles ? handles->getPassage() : nullptr;
}

// Tests the lock for coding on this range of the document, identified by the document's id.
bool isCodingLocked(const Document& document, const Range& range) {
    return DataLockRegistry::getInstance().testLock(CodingRangeLock(document.getId(), range));
}

// Reads the keyboard at the moment of the call, not the state stored in a mouse event. A held key
// means "add": the selections stay for another code, and a handled coding gets a second one
// instead of being recoded.
bool modifierHeld() {
    return wxGetKeyState(WXK_CONTROL) || wxGetKeyState(WXK_SHIFT);
}

// Decided by window id alone: every editor that carries neither of the two ids counts as
// permanent.
bool isPermanent(const Editor& editor) {
    return editor.GetId() != CodeManagerEditorController::MEMO_EDITOR_ID &&
           editor.GetId() != CodeManagerEditorController::PIN_EDITOR_ID;
}

} // namespace

CodeManagerEditorController::CodeManagerEditorController() {
    followLiveEditors(*this, liveEditorConnections);
    keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
}

CodeManagerEditorController::~CodeManagerEditorController() {
    // Keys and editor events are cut off first, so that none arrives while the rest is taken down.
    keyCatcher = ObserverRegistration();
    liveEditorConnections.clear();
    editorConnections.clear();
    // Detaching goes through the normal setter, which ends code-on-click mode, removes the name
    // source and unbinds the button. The name source holds a plain `this`, so it must not stay
    // behind in the code manager.
    setCodeManager(nullptr);
}

void CodeManagerEditorController::setCodeManager(CodeManager* manager) {
    // The manager being left would otherwise stay in code-on-click mode, since `updateMode` at the
    // end only reaches the new one.
    if (codeManager && waitingEditor)
        codeManager->setMode(static_cast<CodeManagerMode>(
            codeManager->getMode() & ~static_cast<int>(CodeManagerMode::CODE_ON_CLICK)));
    managerConnections.clear();
    unbindHeadButton();
    // Setting the same manager again needs no clearing, as its source is replaced just below.
    if (CodeManager* previous = codeManager.get(); previous && previous != manager)
        previous->setInvivoNameSource({});
    codeManager = manager;
    if (manager) {
        // The manager asks for the name when it needs it and so gets the latest selection, not the
        // one from the time of this call.
        manager->setInvivoNameSource([this] { return getInvivoName(); });
        using C = CodeManagerEditorController;
        managerConnections +=
            manager->connectCodeManagerAction(CodeManagerAction::CLICK_CODE, &C::onClickCode, this);
        managerConnections +=
            manager->connectCodeManagerAction(CodeManagerAction::NEW_CODE, &C::onNewCode, this);
        if (KaCanvas* canvas = manager->getCanvas()) {
            managerConnections += canvas->connectKaCanvasAction(
                KaCanvasAction::MOUSE_MOVED_ON_CANVAS, &C::onMouseMovedOnCodeManagerCanvas, this);
            managerConnections += canvas->connectKaCanvasAction(
                KaCanvasAction::MOUSE_LEFT_CANVAS, &C::onMouseLeftCodeManagerCanvas, this);
        }
        if (KaButton* button = manager->getHeadButton()) {
            headButton = button;
            button->Bind(wxEVT_ENTER_WINDOW, &C::onMouseEnteredNewCodeButton, this);
            button->Bind(wxEVT_LEAVE_WINDOW, &C::onMouseLeftNewCodeButton, this);
        }
    }
    // An editor may already be waiting when the manager arrives; this passes the mode on to it.
    updateMode();
}

void CodeManagerEditorController::unbindHeadButton() {
    // The reference is weak because the button may be destroyed before the controller. Unbinding
    // needs the same function and handler as the binding; left out, setting the same manager again
    // would run each handler twice.
    if (wxWindow* button = headButton.get()) {
        using C = CodeManagerEditorController;
        button->Unbind(wxEVT_ENTER_WINDOW, &C::onMouseEnteredNewCodeButton, this);
        button->Unbind(wxEVT_LEAVE_WINDOW, &C::onMouseLeftNewCodeButton, this);
    }
    headButton = nullptr;
}

void CodeManagerEditorController::addEditor(Editor* editor) {
    // An editor already known is skipped, as a second set of connections would call every slot
    // twice per event.
    if (!editor || editorConnections.count(editor))
        return;
    // The map is keyed by the editor's address, so `removeEditor` has to erase the entry: a later
    // editor at the same address would otherwise be taken for a known one and not be connected.
    ScopedConnections& connections = editorConnections[editor];
    connections += editor->connectEditorAction(
        EditorAction::SELECTIONS_CREATED, &CodeManagerEditorController::onSelectionsCreated, this);
    // Selecting a coding shares the slot of new selections, because a passage on the drag handles
    // can be coded by a click as well.
    connections += editor->connectEditorAction(
        EditorAction::CODING_SELECTED, &CodeManagerEditorController::onSelectionsCreated, this);
    connections += editor->connectEditorAction(
        EditorAction::SELECTIONS_CLEARED, &CodeManagerEditorController::onSelectionsCleared, this);
    connections += editor->connectEditorAction(
        EditorAction::INACTIVE, &CodeManagerEditorController::onEditorInactive, this);
    connections +=
        editor->connectEditorAction(EditorAction::ACTIVE_SELECTION_SWITCHED,
                                    &CodeManagerEditorController::onActiveSelectionSwitched, this);
}

void CodeManagerEditorController::removeEditor(Editor* editor) {
    editorConnections.erase(editor);
    // A removed editor must not go on waiting, or the code manager would stay in code-on-click
    // mode for it.
    if (editor && waitingEditor.get() == editor)
        setWaitingEditor(nullptr);
}

std::optional<Editor*> CodeManagerEditorController::getWaitingEditor() const {
    // Empty also when the waiting editor has been destroyed, so a value that is present is never
    // null.
    if (!waitingEditor)
        return std::nullopt;
    return waitingEditor.get();
}

Editor* CodeManagerEditorController::editorOf(const EditorActionSlotData& data) {
    // Null when the sender is no editor; the slots have to expect that.
    return dynamic_cast<Editor*>(data.sender);
}

Editor* CodeManagerEditorController::activeEditor() {
    const std::optional<Editor*> active = EditorSyncController::getInstance().getActiveEditor();
    return active ? *active : nullptr;
}

void CodeManagerEditorController::setWaitingEditor(Editor* editor) {
    waitingEditor = editor;
    // The stored name ends with the waiting. When one editor follows another it is kept here, and
    // `takeInvivoName` replaces it right after.
    if (!editor)
        invivoName.clear();
    updateMode();
}

// Reads the active selection of the active editor, which is not necessarily the editor that sent
// the event. Without an active editor or selection the stored name is left as it is.
void CodeManagerEditorController::takeInvivoName() {
    Editor* active = activeEditor();
    if (!active)
        return;
    const std::shared_ptr<Selection> selection = active->getModel().getActiveSelection();
    if (selection && selection->getDocument())
        invivoName = Converter::kastr2wxstr(
            selection->getDocument()->getPlainContent(selection->getRange()));
}

void CodeManagerEditorController::updateMode() {
    if (!codeManager)
        return;
    // Only the code-on-click bit is rewritten; the manager's other mode bits are carried over
    // unchanged.
    int mode = codeManager->getMode() & ~static_cast<int>(CodeManagerMode::CODE_ON_CLICK);
    if (waitingEditor)
        mode |= static_cast<int>(CodeManagerMode::CODE_ON_CLICK);
    codeManager->setMode(static_cast<CodeManagerMode>(mode));
}

SlotResult CodeManagerEditorController::onSelectionsCreated(EditorActionSlotData data) {
    Editor* editor = editorOf(data);
    if (!editor)
        return SlotResult::NEXT_SLOT;
    // Nothing to code here: the style forbids coding, or there is neither a selection nor a
    // passage on the handles.
    if (!allowsCoding(*editor) || (!editor->hasSelections() && !handledPassage(*editor))) {
        // Only this editor's own waiting selection goes.
        if (waitingEditor.get() == editor)
            setWaitingEditor(nullptr);
        return SlotResult::NEXT_SLOT;
    }
    setWaitingEditor(editor);
    takeInvivoName();
    return SlotResult::NEXT_SLOT;
}

// With several selections the name follows the one that is active, while waiting and mode stay as
// they are.
SlotResult CodeManagerEditorController::onActiveSelectionSwitched(EditorActionSlotData) {
    takeInvivoName();
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManagerEditorController::onSelectionsCleared(EditorActionSlotData data) {
    // Clearing the selections in one editor must not end the waiting of another. A sender that is
    // no editor gives null, which cannot equal the waiting editor checked just before.
    if (waitingEditor && editorOf(data) == waitingEditor.get())
        setWaitingEditor(nullptr);
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManagerEditorController::onEditorInactive(EditorActionSlotData data) {
    return onSelectionsCleared(data);
}

// The click is taken, and later slots skipped, only when there is a selection or handled passage
// to work on; in every other case it is passed on.
SlotResult CodeManagerEditorController::onClickCode(CodeManagerActionSlotData) {
    if (!codeManager || !codeManager->isInMode(CodeManagerMode::CODE_ON_CLICK))
        return SlotResult::NEXT_SLOT;
    const std::optional<Editor*> active = EditorSyncController::getInstance().getActiveEditor();
    if (!active || !allowsCoding(**active))
        return SlotResult::NEXT_SLOT;
    Editor* editor = *active;
    // Memo codes are refused before anything is changed, so such a click does not become the last
    // coding code either.
    const std::optional<std::shared_ptr<Code>> code = codeManager->getLastClickedCode();
    if (!code || isMemoCode(**code))
        return SlotResult::NEXT_SLOT;
    // The coding hotkey of every editor codes with this code from now on.
    EditorModel::setLastCodingCode(*code);
    const EditorModel::SelectionList& held = editor->getModel().getSelections();
    // Selections come first; the passage on the handles is coded only when there are none.
    if (held.empty()) {
        const std::shared_ptr<PassageHandles>& handles = editor->getModel().getPassageHandler();
        const std::shared_ptr<Passage> passage = handles ? handles->getPassage() : nullptr;
        if (!passage)
            return SlotResult::NEXT_SLOT;
        codeHandledPassage(*editor, handles, passage, *code);
        editor->closeCodeAssignmentPopup();
        return SlotResult::BREAK_HANDLING;
    }
    // `held` refers to the model's own list, so the passages are copied: they have to survive
    // changes to that list while coding, and the hint below reads them too.
    const std::vector<std::shared_ptr<Passage>> selections(held.begin(), held.end());
    // A refused click (a range locked for coding, nothing to code) keeps the selections.
    const bool coded = SelectionCoding::codeSelections(selections, *code) > 0;
    if (coded)
        showHiddenCodingHint(*editor, selections);
    editor->SetFocus();
    // Holding Ctrl or Shift keeps the selections, so that several codes can be clicked one after
    // another for the same text.
    if (coded && !modifierHeld())
        editor->getModel().clearSelections();
    return SlotResult::BREAK_HANDLING;
}

// What happens depends on the passage. With a coding of code A on 10 to 25, a click on B turns it
// into B; with Ctrl or Shift held, A stays, B is added on 10 to 25 and the handles move to it. A
// comment keeps its place and gets a coding on its range. Other passages are left alone.
void CodeManagerEditorController::codeHandledPassage(Editor& editor,
                                                     const std::shared_ptr<PassageHandles>& handles,
                                                     const std::shared_ptr<Passage>& passage,
                                                     const std::shared_ptr<Code>& code) const {
    // A passage without a document or with an empty range has nothing that could be coded.
    const std::shared_ptr<Document> document = passage->getDocument();
    if (!document || passage->getRange().getLength() <= 0)
        return;
    const Range range = passage->getRange();
    // Ranges an AI answer streams into are not coded, whichever way the click would code them.
    if (isCodingLocked(*document, range))
        return;
    if (passage->matchesExactType(PassageType::Coding)) {
        const auto coding = std::static_pointer_cast<Coding>(passage);
        // The range already has this code: recoding would change nothing and a second coding would
        // be a duplicate.
        if (coding->getCode() == code)
            return;
        if (!modifierHeld()) {
            // Returns without the hint, since replacing a code does not raise the number of
            // codings on the range.
            PassageCommand::executeSetCode(coding, code);
            return;
        }
        // A second coding of the range beside the first; the handles move to it, and one undo
        // takes back both.
        Command* head =
            Command::execute(PassageHandlerCommand::createSetPassageCommand(handles, passage));
        // The handles were set to the passage they already hold, which gives the bundle its first
        // command. If that did not run, there is nothing to attach the coding to.
        if (!head)
            return;
        // The chain writes its result while it runs: it lives until it has run.
        std::shared_ptr<Coding> added;
        CommandChain chain(head);
        PassageCommand::chainNewCoding(chain, document, range, code, added);
        chain.execute();
        // This command can be built only after the chain has run: before that the registry's most
        // recent coding is not yet the new one.
        head->executeAndBundleWith(PassageHandlerCommand::createSetPassageCommand(
            handles, PassageRegistry::getRecentCoding()));
    } else if (passage->matchesType(static_cast<uint64_t>(PassageType::Comment))) {
        // The handles stay on the comment, so a plain command is enough and no bundle is needed.
        PassageCommand::executeNewCoding(document, range, code);
    } else {
        return;
    }
    showHiddenCodingHint(editor, {passage});
}

// Called after coding, so the count includes the new coding. In an editor that draws at most 3
// underlines, 3 codings on a range give no hint and the fourth does. The first range over the
// limit ends the loop, so one click shows at most one box, however many ranges it coded.
void CodeManagerEditorController::showHiddenCodingHint(
    Editor& editor, const std::vector<std::shared_ptr<Passage>>& ranges) const {
    const int shown = editor.getModel().getMaxUnderlines();
    for (const std::shared_ptr<Passage>& range : ranges) {
        if (!range || !range->getDocument())
            continue;
        if (int(PassageRegistry::getCodings(range->getDocument().get(), range->getRange())
                    .size()) <= shown)
            continue;
        UserMessages& messages = UserMessages::get();
        // If the user has suppressed the hint, further ranges need no look either, since they
        // would lead to the same box.
        if (messages.getSuppressedAnswer(PREFID_CODING_NOT_VISIBLE_HINT, MessageButtons::OK))
            return;
        UserMessage hint;
        hint.text = uiText("CODING_NOT_VISIBLE_HINT");
        hint.hintKey = PREFID_CODING_NOT_VISIBLE_HINT;
        messages.ask(hint);
        return;
    }
}

SlotResult CodeManagerEditorController::onNewCode(CodeManagerActionSlotData) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!codeManager || !project)
        return SlotResult::NEXT_SLOT;
    Editor* active = activeEditor();
    // The name may be empty when nothing is selected. The last argument tells whether the active
    // editor accepts codings; unlike the hotkey's call, this one passes no dialog position.
    codeManager->newCode(project->getRootCode(), invivoName, active && allowsCoding(*active));
    return SlotResult::NEXT_SLOT;
}

wxPoint CodeManagerEditorController::newCodeDialogPoint(const Editor& editor) {
    return dialogPointBelowCaret(editor);
}

bool CodeManagerEditorController::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return true;
    // Any key press enables the editors again, even if the mouse still rests on the code manager,
    // so the keyboard does not meet a disabled editor. This has to come before the hotkey test,
    // which returns early for ordinary keys.
    enablePermanentEditors(true);
    const HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys || !hotkeys->isHotkeyEvent(static_cast<const wxKeyEvent&>(event), KEYID_NEW_CODE))
        return true;
    // The hotkey is the code manager's in the analysis mode and nobody's in the other.
    Editor* active = activeEditor();
    // The hotkey is used up even if one of these conditions fails: false is returned either way,
    // so the key does not reach the editor as input.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (GlobalSwitch::getInstance()->getMode() != ANALYSIS || !active || !allowsCoding(*active) ||
        !codeManager || !project)
        return false;
    codeManager->newCode(project->getRootCode(), invivoName, newCodeDialogPoint(*active), true);
    return false;
}

// Disabling and enabling work as a pair through `disabledEditors`, which holds weak references
// because an editor may be closed in between.
void CodeManagerEditorController::enablePermanentEditors(bool enable) {
    if (enable) {
        // Only the editors disabled here: an empty editor stays disabled as it was made.
        for (const wxWeakRef<Editor>& editor : disabledEditors)
            if (editor)
                editor->Enable(true);
        // Emptied so that repeated enabling, as on every key press, has nothing left to do.
        disabledEditors.clear();
        return;
    }
    // Mouse moves call this again and again; editors already disabled fail the `IsEnabled` test
    // and so are not listed twice.
    for (Editor* editor : LiveEditors::getInstance().editors())
        if (editor && isPermanent(*editor) && editor->IsEnabled()) {
            editor->Enable(false);
            disabledEditors.emplace_back(editor);
        }
}

SlotResult CodeManagerEditorController::onMouseMovedOnCodeManagerCanvas(KaCanvasActionSlotData) {
    // Applies only while a memo or pin editor is active. With a permanent editor active, disabling
    // would hit the very editor that is to be coded.
    if (Editor* active = activeEditor(); active && !isPermanent(*active))
        enablePermanentEditors(false);
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManagerEditorController::onMouseLeftCodeManagerCanvas(KaCanvasActionSlotData) {
    enablePermanentEditors(true);
    return SlotResult::NEXT_SLOT;
}

void CodeManagerEditorController::onMouseEnteredNewCodeButton(wxMouseEvent& event) {
    if (Editor* active = activeEditor(); active && !isPermanent(*active))
        enablePermanentEditors(false);
    // Skipping lets the button's own handling of the event run as well; without it this handler
    // would swallow the mouse entering.
    event.Skip();
}

void CodeManagerEditorController::onMouseLeftNewCodeButton(wxMouseEvent& event) {
    // Needs no check of the active editor: it may have changed since the mouse entered, and only
    // editors disabled here are touched.
    enablePermanentEditors(true);
    event.Skip();
}
