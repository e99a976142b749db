// The editor model's speakers: where the speaker drop-down at the caret shows, the speaker its
// choice assigns, and the labels that follow a renamed person.
#include "editorcore/EditorModel.h"

#include "commands/AssignPersonCommand.h"
#include "commands/CommandChain.h"
#include "commands/UndoContexts.h"
#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "data/UserDocumentActions.h"
#include "editorcore/Block.h"
#include "editorcore/StyledText.h"

#include <algorithm>

// --- the drop-down at the caret ----------------------------------------------------------------

EditorModel::PersonDropDownDecision
EditorModel::decidePersonDropDown(bool listOpen, PersonDropDownTarget& target) {
    // The target is cleared before the first check, so HIDE and KEEP hand back an empty target;
    // its fields are filled just before SHOW is returned.
    target = PersonDropDownTarget{};
    if (hasSelections() || !caretMovedByUser)
        return PersonDropDownDecision::HIDE;
    const DocPos caret = getCaretPosition();
    if (caret == DocPos::NULL_POS || !UserDocumentActions::canAssignPerson(caret.getDocument()))
        return PersonDropDownDecision::HIDE;
    // An open list is kept without asking whether the caret still stands on a label. The checks
    // above come first, so a selection or a document that takes no speaker closes it all the same.
    if (listOpen)
        return PersonDropDownDecision::KEEP;
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return PersonDropDownDecision::HIDE;
    int tokenStart = 0;
    // The lookup works with positions relative to the block and also reports where the token
    // starts, again counted from the block's start.
    const std::shared_ptr<StyledToken> token =
        block->getStyledText().getTokenOnCaret(block->getRelativeCaretPos(), tokenStart);
    if (!token || !token->hasPerson())
        return PersonDropDownDecision::HIDE;
    target.block = block;
    target.document = block->getDocument();
    target.caretRect = block->getCaretRect();
    // The token's start is turned back into a document position here; adding it to the caret's
    // position instead would miss the label.
    target.labelCaretRect = block->getCaretRectOn(block->getStart() + tokenStart);
    target.labelSize = {token->getWidth(), token->getHeight()};
    target.person = PersonRegistry::getPerson(target.document.get(), caret.getPos());
    return PersonDropDownDecision::SHOW;
}

CorePoint EditorModel::placePersonDropDown(const PersonDropDownTarget& target,
                                           CorePoint caretInWindow, CoreSize dropDown,
                                           int realWidth, int clientHeight, int gap) {
    const CoreRect& c = target.caretRect;
    const CoreRect& m = target.labelCaretRect;
    // Both rectangles come from the same block, so their difference leads from the caret's window
    // position to the label. With the caret at x 120 in the block and 300 in the window, a label
    // at 20 lands at 200.
    int x = m.x - c.x + caretInWindow.x;
    const int lineTop = m.y - c.y + caretInWindow.y;
    int y = lineTop + m.height + gap;
    // Too wide on the right, the list moves left: x 200 and width 100 in a window of 280 give 180.
    // The lower bound comes afterwards, so a list wider than the window starts at 0.
    if (x + dropDown.width > realWidth)
        x = realWidth - dropDown.width;
    x = std::max(0, x);
    // Without room below, the list goes above the line: line top 400, label height 18 and gap 2
    // give y 420; at height 150 in 500 pixels that is too low, so y becomes 248.
    if (y + dropDown.height > clientHeight)
        y = lineTop - dropDown.height - gap;
    return {x, y};
}

// --- assigning the chosen speaker --------------------------------------------------------------

std::shared_ptr<Person> EditorModel::findPersonOfText(const std::shared_ptr<Text>& text,
                                                      const kastr& name) {
    if (!text)
        return nullptr;
    // The name alone does not decide: a person of the same name locked to another text of the
    // project is passed over. The first match wins.
    for (const auto& person : PersonRegistry::getProjectPersons(text->getProject()))
        if (person && person->getLockedParent() == text && person->getName() == name)
            return person;
    return nullptr;
}

bool EditorModel::assignPersonByName(const kastr& name) {
    // Waiting text is committed first, because the commit moves the caret and can replace the
    // selection that are both read below.
    writeBuffer();
    if (const std::shared_ptr<Selection> active = state.activeSelection) {
        const std::shared_ptr<Document>& document = active->getDocument();
        if (!UserDocumentActions::canAssignPerson(document))
            return false;
        const auto text = std::dynamic_pointer_cast<Text>(document);
        // A document that is not a Text gives a null pointer here, for which the lookup finds
        // nobody, so the text is not dereferenced further down.
        const std::shared_ptr<Person> person = findPersonOfText(text, name);
        if (!person)
            return false;
        AssignPersonCommand::executeAssignPerson(text, {active}, getCaretPosition(), person);
        return true;
    }
    const DocPos caret = getCaretPosition();
    if (caret == DocPos::NULL_POS || !UserDocumentActions::canAssignPerson(caret.getDocument()))
        return false;
    const auto text = std::dynamic_pointer_cast<Text>(caret.getDocument());
    const std::shared_ptr<Person> person = findPersonOfText(text, name);
    if (!person)
        return false;
    CommandChain chain(text->getProject(), UNDO_CONTEXT_CHANGE_PERSON);
    AssignPersonCommand::chainPersonChange(chain, text, caret, person, MergeIntent{1, 1}, nullptr);
    chain.execute();
    return true;
}

// --- renamed persons ---------------------------------------------------------------------------

void EditorModel::onPersonChanged(const Person* person) {
    if (!person)
        return;
    // Holds the speaker of the run being walked, for comparing addresses. For speakers A, A, B, A
    // and a change of A, the first and the fourth block are marked.
    const Person* recent = nullptr;
    bool marked = false;
    for (Block* b = startBlock; b; b = b->getNextBlock()) {
        if (!b->getDocument())
            continue;
        const std::shared_ptr<Person> speaker =
            PersonRegistry::getPerson(b->getDocument().get(), b->getStart());
        // Only the first block of a run in one speaker range holds that range's label.
        if (!speaker || speaker.get() == recent)
            continue;
        recent = speaker.get();
        if (recent == person) {
            b->setDirty();
            marked = true;
        }
    }
    // Rendering waits until the walk is over, so it runs once however many blocks were marked, and
    // not at all when the person labels none.
    if (marked)
        renderAll(true, kastr());
}

void EditorModel::connectPersonChanges() {
    // A repeated call keeps the existing connection; a second one would run the slot twice for one
    // change.
    if (personConnections.size() > 0)
        return;
    personConnections += PersonRegistry::actions().connect(PersonAction::MODIFIED,
                                                           &EditorModel::onPersonModified, this);
}

SlotResult EditorModel::onPersonModified(PersonActionData data) {
    onPersonChanged(data.person.get());
    return SlotResult::NEXT_SLOT;
}

void EditorModel::disconnectPersonChanges() {
    personConnections.clear();
}
