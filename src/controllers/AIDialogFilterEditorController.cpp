/*
 * Refills the chat, source and prompt editors each time the connected filter reports a change.
 * `onFilterChange` empties the chat and source, looks up the filter's first dialog, loads its
 * documents, lays them out and finally calls the view back. The filter keeps only weak references,
 * so a dialog can be held and yet be gone, and the code treats that apart from a filter without
 * dialogs. The editors are weak references as well and are checked for null before use, so each of
 * them may be missing.
 */
#include "controllers/AIDialogFilterEditorController.h"

#include "analysis/FilterBase.h"
#include "analysis/FilterData.h"
#include "data/AIDialog.h"
#include "data/Document.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/QuotePolicies.h"
#include "gui/CursorManager.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/DocMessageUtil.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

namespace {

/// The chat editor's and the source editor's style flags.
constexpr int CHAT_EDITOR_STYLE = 0x728;
constexpr int INIT_TEXT_EDITOR_STYLE = 0x72C;

/// Restores the default cursor however the refill ends.
class BusyCursor {
public:
    // The token names the holder of the busy state, and the destructor resets with the same one.
    // Copying is ruled out because a second object would reset it again.
    explicit BusyCursor(const void* token) : token(token) {
        CursorManager::getInstance().busy(nullptr, token);
    }
    ~BusyCursor() { CursorManager::getInstance().reset(token); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    const void* token;
};

} // namespace

AIDialogFilterEditorController::AIDialogFilterEditorController() = default;

AIDialogFilterEditorController::~AIDialogFilterEditorController() = default;

// The old connection goes first, so the previous filter no longer reaches this controller. Nothing
// is refilled here: the editors keep their content until the new filter reports a change. The
// pointer is kept as it is, so the filter has to stay alive until another one or null is set.
void AIDialogFilterEditorController::setFilter(FilterBase<FilterData, FilterState>* newFilter) {
    filterConnections.clear();
    filter = newFilter;
    if (!newFilter)
        return;
    filterConnections += newFilter->connectFilterAction(
        FilterAction::FILTER_CHANGED, &AIDialogFilterEditorController::onFilterChange, this);
}

// Also true for a dialog that has since been deleted, since the weak reference is not locked here;
// `currentDialog` returns null in that case.
bool AIDialogFilterEditorController::filterHoldsDialog() const {
    return filter && !filter->getData().getAIDialogs().empty();
}

std::shared_ptr<AIDialog> AIDialogFilterEditorController::currentDialog() const {
    if (!filter)
        return nullptr;
    const std::vector<std::weak_ptr<AIDialog>> dialogs = filter->getData().getAIDialogs();
    return dialogs.empty() ? nullptr : dialogs.front().lock();
}

bool AIDialogFilterEditorController::hasPromptContent() const {
    Editor* prompt = promptEditor.get();
    if (!prompt)
        return false;
    Block* first = prompt->getModel().getStartBlock();
    if (!first || first->hasNoDocument())
        return false;
    const std::shared_ptr<Document> document = first->getDocument();
    return document && !document->isEmpty();
}

// The slot data is not used; the state is read from the filter itself. The busy cursor lasts until
// return, through the callback and the change of focus.
SlotResult AIDialogFilterEditorController::onFilterChange(FilterActionSlotData) {
    BusyCursor cursor(this);
    Editor* chat = chatEditor.get();
    Editor* source = initTextEditor.get();
    Editor* prompt = promptEditor.get();
    // Chat and source are emptied before the dialog is looked up, so they show nothing when there
    // is none. The prompt is left out here, because it must keep its content when the dialog turns
    // out to be deleted.
    if (chat) {
        chat->clear();
        chat->setEditorStyle(CHAT_EDITOR_STYLE);
        chat->setQuotePolicy(std::make_shared<AIDialogChatQuotePolicy>());
    }
    if (source) {
        source->clear();
        source->setEditorStyle(INIT_TEXT_EDITOR_STYLE);
    }
    if (filterHoldsDialog()) {
        const std::shared_ptr<AIDialog> dialog = currentDialog();
        // A deleted dialog: the chat and source stay empty, the prompt keeps what it shows.
        if (!dialog)
            return SlotResult::NEXT_SLOT;
        const std::shared_ptr<Document> chatText = dialog->getDialogText();
        // Only the messages the status code marked go, with the breaks placed with them (nothing
        // is written after them here), and never while an answer streams in: the running
        // sequence still owns its status line.
        if (chatText && !(client ? *client : AIDialogClient::getInstance()).isDialogBusy(dialog))
            DocMessageUtil::getInstance().removeTemporaryMessage(chatText, true);
        // Added only after the status messages are out of the document, so the editor loads the
        // text without them.
        if (chat && chatText)
            chat->addText(chatText);
        if (source && dialog->getOriginal())
            source->addText(dialog->getOriginal());
        const kastr progress = Converter::wxstr2kastr(uiText("LOADING_AIDIALOG"));
        if (source) {
            source->getModel().updateShowMemos();
            source->renderAll(true, progress);
        }
        if (chat)
            chat->renderAll(true, progress);
        // Cleared only now that a living dialog is certain. The layout also runs when the dialog
        // has no prompt document, so that the emptied editor is drawn.
        if (prompt) {
            prompt->clear();
            const std::shared_ptr<Document> promptText = dialog->getUserPrompt();
            if (promptText) {
                prompt->addText(promptText);
                prompt->getModel().initCaretPosition();
            }
            prompt->renderAll(true, kastr());
            // Without a prompt document there is no project to take over, so the editor gets the
            // temporary one, as it does when the filter holds no dialog.
            prompt->setCustomProject(promptText ? promptText->getProject()
                                                : Project::getTempProject());
        }
    } else if (prompt) {
        prompt->clear();
        prompt->setCustomProject(Project::getTempProject());
    }
    if (updateCallback)
        updateCallback();
    // The callback may have changed the pages; the prompt takes the focus only for a dialog.
    prompt = promptEditor.get();
    // Asks the filter again instead of relying on the answer from above, since the callback may
    // have changed it too.
    if (prompt && filterHoldsDialog())
        prompt->SetFocus();
    return SlotResult::NEXT_SLOT;
}

void AIDialogFilterEditorController::reset() {
    for (Editor* editor : {chatEditor.get(), initTextEditor.get(), promptEditor.get()})
        if (editor)
            editor->clear();
    Editor* prompt = promptEditor.get();
    if (prompt) {
        // Null without a filter, without a dialog and for a deleted one. In all three cases the
        // prompt stays empty, whereas `onFilterChange` leaves it as it is for a deleted dialog.
        if (const std::shared_ptr<AIDialog> dialog = currentDialog()) {
            if (const std::shared_ptr<Document> promptText = dialog->getUserPrompt()) {
                prompt->addText(promptText);
                prompt->getModel().initCaretPosition();
            }
        }
    }
    if (updateCallback)
        updateCallback();
}
