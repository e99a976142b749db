// The editor model's styling and coding of its selections: character styles toggled on every
// selection as one undo step, codings of one code over every selection, the code used last for
// coding (shared by all editors) and the coding hint when underlines cannot show a coding.
#include "editorcore/EditorModel.h"

#include "commands/CommandBundle.h"
#include "commands/CommandChain.h"
#include "commands/PassageCommand.h"
#include "commands/StylingCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/Document.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "data/StyleList.h"
#include "editorcore/EditorView.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

namespace {

// The static is created on the first call and owns the code it holds, so a stored code stays alive
// until it is replaced or reset.
std::shared_ptr<Code>& lastCodingCodeStore() {
    static std::shared_ptr<Code> code;
    return code;
}

/// Shows the coding hint unless the user silenced it.
void showCodingNotVisibleHint() {
    UserMessages& messages = UserMessages::get();
    const wxString hintKey(PREFID_CODING_NOT_VISIBLE_HINT);
    if (messages.getSuppressedAnswer(hintKey, MessageButtons::OK))
        return;
    UserMessage hint;
    hint.text = uiText("CODING_NOT_VISIBLE_HINT");
    hint.buttons = MessageButtons::OK;
    hint.hintKey = hintKey;
    messages.ask(hint);
}

} // namespace

void EditorModel::styleSelections(int style) {
    correctCurrentSelection();
    CommandBundle bundle(getUsedProject());
    // A selection that may not be edited or is locked is skipped by itself; the others are still
    // styled.
    for (const std::shared_ptr<Selection>& selection : selections) {
        const std::shared_ptr<Document>& document = selection->getDocument();
        if (!document || !document->allowsUserTextEditing())
            continue;
        const Range range = selection->getRange();
        if (DataLockRegistry::getInstance().testLock(StyleRangeLock(document->getId(), range)))
            continue;
        // STYLE_NONE clears formatting: it adds one delete command per known style type, whether
        // or not the range carries that style.
        if (style != STYLE_NONE) {
            bundle.addCommand(
                StylingCommand::createInsertCommand(document, range, static_cast<Style>(style)));
            continue;
        }
        for (const int each : StyleList::styleTypes)
            bundle.addCommand(
                StylingCommand::createDeleteCommand(document, range, static_cast<Style>(each)));
    }
    // Executed also when empty: the key press is one undo step whatever qualified.
    bundle.executeCommands();
    repaintAll();
}

void EditorModel::codeSelections(const std::shared_ptr<Code>& code) {
    if (!code)
        return;
    // The same selection objects: trimming below changes the editor's own selections.
    const SelectionList targets = selections;
    // Two or more selections get the undo context for multiple codings, a single one gets none.
    // The count is taken before any selection is skipped below.
    const int context = targets.size() >= 2 ? UNDO_CONTEXT_CODE_MULTI_SELECTION : UNDO_CONTEXT_NONE;
    CommandChain chain(code->getProject(), context);
    for (const std::shared_ptr<Selection>& selection : targets) {
        // Trimming comes before the range is read, so the lock test, the coding and the later
        // underline check all use the trimmed range. One that ends up empty is skipped.
        selection->trim();
        const std::shared_ptr<Document> document = selection->getDocument();
        if (!document)
            continue;
        const Range range = selection->getRange();
        if (DataLockRegistry::getInstance().testLock(CodingRangeLock(document->getId(), range)))
            continue;
        if (range.getLength() <= 0)
            continue;
        // The step runs inside chain.execute(), after this loop has ended, so it captures its
        // document, range and code by value.
        chain.addDeferred([document, range, code](CommandChain& sub) {
            std::shared_ptr<Coding> made;
            PassageCommand::chainNewCoding(sub, document, range, code, made);
        });
    }
    chain.execute();
    // Clearing empties the editor's list, while the local list still owns the selections for the
    // check that follows.
    if (!view.isSelectionModifierDown())
        clearSelections();
    const int visible = getMaxUnderlines();
    for (const std::shared_ptr<Selection>& selection : targets) {
        const std::shared_ptr<Document>& document = selection->getDocument();
        if (!document || selection->getLength() <= 0)
            continue;
        const auto codings = PassageRegistry::getCodings(document.get(), selection->getRange());
        // With room for 3 underlines, a fourth coding in one selection's range brings up the hint.
        // The loop then stops, so the hint comes at most once per call.
        if (static_cast<int>(codings.size()) > visible) {
            showCodingNotVisibleHint();
            break;
        }
    }
}

// A null pointer is accepted and empties the store, after which codeSelectionsWithLastCode()
// returns false.
void EditorModel::setLastCodingCode(const std::shared_ptr<Code>& code) {
    lastCodingCodeStore() = code;
}

std::shared_ptr<Code> EditorModel::getLastCodingCode() {
    return lastCodingCodeStore();
}

bool EditorModel::codeSelectionsWithLastCode() {
    // The local copy keeps the code alive during the whole coding, even if the shared store
    // changes meanwhile.
    const std::shared_ptr<Code> code = lastCodingCodeStore();
    if (selections.empty() || !code || !(editorStyle & EDITOR_STYLE_ALLOW_CODING))
        return false;
    codeSelections(code);
    // True means that the request was taken up, not that a coding was made: locked and empty
    // selections are still skipped.
    return true;
}

void EditorModel::setSelectedCodes(std::vector<std::weak_ptr<Code>> codes) {
    // The pointers are weak, so this list does not keep a deleted code alive.
    state.selectedCodes = std::move(codes);
}

void EditorModel::beforeDeleteCode(Code* code) {
    // The store owns its code, so it has to let go when that code is deleted; otherwise any editor
    // could go on coding with it. Another stored code is left alone.
    if (code && lastCodingCodeStore().get() == code)
        lastCodingCodeStore().reset();
}
