// The editor model's typing: the write buffer and its commit, toggle styles, the input policy
// with its published limit state, deleting characters and words.
#include "editorcore/EditorModel.h"

#include "commands/AssignPersonCommand.h"
#include "commands/Command.h"
#include "commands/CommandBundle.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/EditorCommand.h"
#include "commands/PersonCommand.h"
#include "commands/StylingCommand.h"
#include "commands/UndoContexts.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/Document.h"
#include "data/DocumentPositionTracker.h"
#include "data/DocumentUtils.h"
#include "data/Selection.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "utils/Markers.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <chrono>

namespace {

/// The caret block when its document may be edited by the user; null otherwise.
Block* editableCaretBlock(const EditorModel& model) {
    Block* block = model.getBlockWithCaret();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return nullptr;
    return block;
}

/// Whether an AI answer streaming into the document holds the range (an empty range: the
/// position strictly inside it): the user's edits go around it, never into it.
bool isContentLocked(const Document& document, const Range& range) {
    return DataLockRegistry::getInstance().testLock(ContentRangeLock(document.getId(), range));
}

// Counted in text positions after the place where the style was toggled; see
// resetToggleStyleIfCaretLeft().
constexpr int TOGGLE_FORGET_DISTANCE = 10;

// A blank or a punctuation mark: where a typed word ends. Letters and digits of every script
// (anything above ASCII counts as a letter) continue a word.
bool endsWord(kachar c) {
    // Above ASCII, the no-break space, the block 0x2000 to 0x206F and the ideographic space end a
    // word. Surrogate halves count as letters, so the word rule does not cut a pair in two.
    if (c >= 0x80)
        return c == 0x00A0 || (c >= 0x2000 && c <= 0x206F) || c == 0x3000;
    // Apostrophes and underscores end a word as well: "don't" is cut into "don'" and "t".
    return !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
}

// The limit itself already counts as a pause: 999 ms after the last commit still continues the
// step, 1000 ms does not.
constexpr std::chrono::milliseconds TYPING_STEP_PAUSE{1000};

// Where the piece of a commit that starts at `begin` ends: after a paragraph separator, or where
// a word starts after the blanks and punctuation that ended the word before it.
std::size_t typedPieceEnd(const kastr& text, std::size_t begin) {
    // "one, two" gives 5 from begin 0: the comma is followed by a blank, and the blank by a
    // letter. Starting at begin + 1 makes a piece hold at least one code unit, which keeps the
    // caller's loop moving.
    for (std::size_t i = begin + 1; i < text.size(); ++i)
        if (text[i - 1] == PAR_CHAR || (endsWord(text[i - 1]) && !endsWord(text[i])))
            return i;
    return text.size();
}

} // namespace

bool EditorModel::continuesTypingStep(const std::shared_ptr<Document>& document, int position,
                                      const kastr& text, std::uint64_t currentStep,
                                      std::chrono::steady_clock::time_point now) const {
    // The step id catches a command that ran in between, even if the caret came back to the same
    // place. An expired document locks to null and so does not match either.
    if (!typingStep.groupId || typingStep.document.lock() != document ||
        typingStep.end != position || typingStep.stepId != currentStep || text.empty())
        return false;
    // Enter (a paragraph separator typed) ends the step after it, whatever comes.
    if (typingStep.endedParagraph)
        return false;
    // A pause ends the step wherever it falls.
    if (now - typingStep.at >= TYPING_STEP_PAUSE)
        return false;
    // A word with the blanks and punctuation after it is one step: the next word opens a new
    // one. (Blanks typed after a pause hold no word yet: the word after them joins them.)
    return !(typingStep.holdsWord && typingStep.endedWord && !endsWord(text.front()));
}

// --- buffer and commit -------------------------------------------------------------------------

void EditorModel::appendToBuffer(const kastr& text) {
    // Tested before the text is appended: the first text in an empty buffer starts the timer, and
    // what follows waits for the same tick.
    if (typingBuffer.empty() && !text.empty())
        view.startWriteBufferTimer();
    typingBuffer += text;
}

// Commits the waiting text at the caret. Methods that read or change the caret or the content call
// it first, so that they work on what the user has typed; with an empty buffer it does nothing.
void EditorModel::writeBuffer() {
    if (typingBuffer.empty())
        return;
    const LocalEditScope edit(*this);
    // The buffer is emptied before any command runs, so a nested call finds nothing and the text
    // cannot go in twice. It also means that a commit refused by a check below drops its text.
    kastr text = std::move(typingBuffer);
    typingBuffer.clear();
    Block* block = editableCaretBlock(*this);
    if (!block || block->getCaretPos() < 0)
        return;
    const std::shared_ptr<Document> document = block->getDocument();
    const int caret = block->getCaretPos();
    if (caret > document->getContentLength())
        return;
    // Never executed: it only carries the undo group of the commit.
    EmptyCommand anchor(document->getProject());
    // Without a stack the text is still inserted, but no typing step is remembered and no commit
    // joins another.
    const std::shared_ptr<CommandStack> stack =
        CommandRegistry::findCommandStack(document->getProject()).value_or(nullptr);
    // One moment serves the whole commit, so no pause can appear between its pieces.
    const auto now = typingClock ? typingClock() : std::chrono::steady_clock::now();
    const EditorInputConstraint constraint =
        constrainUserInsertion(document, getBufferedReplacementRange(block), text);
    if (!constraint.allowed || constraint.text.empty())
        return;
    // The policy may hand back other text than was typed; from here on its answer is what gets
    // inserted.
    text = constraint.text;
    int insertAt = caret;
    // Remembered now, because deleteTextInSelections() clears the selections.
    const bool replacesSelection = hasSelections();
    if (replacesSelection) {
        // The typed text replaces the selected text, in the same undo step.
        anchor.bundleWith(deleteTextInSelections());
        // The deletion has run commands and moved the caret, so block and position are read again.
        // A caret that is now elsewhere ends the commit with the deletion done and nothing
        // inserted.
        block = editableCaretBlock(*this);
        if (!block || block->getDocument() != document)
            return;
        insertAt = block->getCaretPos();
    }
    // The timer commits what came since its last tick, which at a typist's speed may hold a
    // word's end and the next word's start: the commit is inserted in pieces that each end at a
    // word's end, so that the step rules see every word as if it had come on its own.
    int position = AssignPersonCommand::pastePosition(document, insertAt);
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = typedPieceEnd(text, begin);
        // Later pieces get an anchor of their own, since they may open a new undo step; the first
        // keeps the one that already carries the deletion's group.
        EmptyCommand pieceAnchor(document->getProject());
        position =
            insertTypedPiece(begin == 0 ? anchor : pieceAnchor, document, stack, position,
                             text.substr(begin, end - begin), begin == 0 && replacesSelection, now);
        // The end of a piece lies beyond its begin, so the loop finishes.
        begin = end;
    }
}

// Inserts one piece with the commands that belong to it and returns the position right behind the
// piece, where the next one goes. The text must not be empty: its last character is read at the
// end.
int EditorModel::insertTypedPiece(Command& anchor, const std::shared_ptr<Document>& document,
                                  const std::shared_ptr<CommandStack>& stack, int position,
                                  const kastr& text, bool replacesSelection,
                                  std::chrono::steady_clock::time_point now) {
    const int length = static_cast<int>(text.size());
    // Typing on where the last commit ended joins its undo step: a word typed over several
    // ticks is undone at once.
    const bool joins =
        !replacesSelection && stack &&
        continuesTypingStep(document, position, text, stack->getCurrentStepId(), now);
    // Done before anything is bundled, so that the insertion, a line break and the styles below
    // all take the group of the step being continued.
    if (joins)
        anchor.setGroupId(typingStep.groupId);
    auto insert = DocumentCommand::createInsertTextCommand(
        document, position, text, DocumentUtils::getParaStartsFromParaSeps(text));
    // Bundling comes first because execute() takes over ownership and leaves the local pointer
    // empty.
    anchor.bundleWith(insert.get());
    Command::execute(std::move(insert));
    // The break goes in behind the typed text, so the position returned to the caller does not
    // count it.
    if (auto lineBreak = AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(
            document, position + length)) {
        anchor.bundleWith(lineBreak.get());
        Command::execute(std::move(lineBreak));
    }
    // Styles follow the insertion, as their range exists only once the text is in the document.
    applyToggleStyle(&anchor, document, Range(position, length));
    // A commit that only typed on is kept as part of the step's first insertion, so that the
    // history grows by the typed text and not by a step per commit.
    if (joins)
        stack->joinTypedInsertion();
    // Must be worked out before the old step is reset. A step holding "one" still holds a word
    // after ", " joins it; a lone blank holds none, so the word typed next may join it.
    const bool holdsWord =
        (joins && typingStep.holdsWord) ||
        std::any_of(text.begin(), text.end(), [](kachar c) { return !endsWord(c); });
    typingStep = {};
    // The step stays empty here, and its missing group id makes the next commit start afresh.
    if (!stack || anchor.getGroupId() <= 0)
        return position + length;
    typingStep.groupId = anchor.getGroupId();
    typingStep.document = document;
    typingStep.end = position + length;
    // Read after all commands of this piece have run, so that it names the step they left behind;
    // a value taken earlier would keep the next commit from joining.
    typingStep.stepId = stack->getCurrentStepId();
    typingStep.at = now;
    typingStep.endedWord = endsWord(text.back());
    typingStep.holdsWord = holdsWord;
    // Enter is looked for anywhere in the piece, as a piece may consist of several characters.
    typingStep.endedParagraph = text.find(PAR_CHAR) != kastr::npos;
    return position + length;
}

void EditorModel::notifyTyping() {
    view.notifyEditorAction(EditorAction::EDITOR_TYPING);
    refreshInputLimitState();
}

bool EditorModel::isCaretOnPersonMarker(const Block* block) const {
    if (!block || !block->hasCaret() || !block->getDocument())
        return false;
    return block->getDocument()->isPersonCharAt(block->getCaretPos());
}

// --- toggle styles -----------------------------------------------------------------------------

void EditorModel::setToggleStyle(const std::shared_ptr<Document>& document, int position,
                                 int style) {
    // A toggle at another place starts from no style, while toggles at the same place add up.
    if (toggleStylePosition.getDocument() != DocPos::NULL_POS.getDocument() &&
        (toggleStylePosition.getPos() != position || toggleStylePosition.getDocument() != document))
        toggleStyle = 0;
    // Toggling flips bits: from 0, toggling 1 and then 2 gives 3, and toggling 1 again leaves 2.
    toggleStyle ^= style;
    toggleStylePosition = DocPos(document, position);
}

void EditorModel::resetToggleStyle() {
    toggleStyle = 0;
    toggleStylePosition = DocPos::NULL_POS;
}

void EditorModel::setToggleStyleFromCaret() {
    // The waiting text must go in under the old toggle style, and the caret read below has to
    // stand behind it.
    writeBuffer();
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return;
    const int caret = block->getCaretPos();
    // No character precedes position 0, so there is no style to take over.
    if (caret <= 0) {
        resetToggleStyle();
        return;
    }
    // The character before the caret decides, so that typing on continues its look.
    toggleStyle = block->getDocument()->getStyles().getStyle(caret - 1);
    toggleStylePosition = DocPos(block->getDocument(), caret);
}

void EditorModel::applyToggleStyle(Command* anchor, const std::shared_ptr<Document>& document,
                                   const Range& range) {
    // Only text starting exactly at the toggle position is styled here. The later pieces of a
    // commit start further on and pass through untouched.
    if (toggleStyle == 0 || toggleStylePosition.getDocument() != document ||
        range.getStart() != toggleStylePosition.getPos())
        return;
    applyStyleAsToggle(anchor, document, range, toggleStyle);
}

void EditorModel::applyStyleAsToggle(Command* anchor, const std::shared_ptr<Document>& document,
                                     const Range& range, int style) const {
    // A combined style becomes one command per bit: 3 gives two commands. A null anchor is allowed
    // and leaves them unbundled.
    for (const int bit : StyleList::styleTypes) {
        if (!(style & bit))
            continue;
        auto command =
            StylingCommand::createInsertCommand(document, range, static_cast<Style>(bit));
        if (anchor)
            anchor->bundleWith(command.get());
        Command::execute(std::move(command));
    }
}

void EditorModel::resetToggleStyleIfCaretLeft() {
    if (toggleStyle == 0)
        return;
    const DocPos caret = getCaretPosition();
    // With no caret there is nothing to compare, so the toggle style is kept.
    if (caret.getDocument() == DocPos::NULL_POS.getDocument())
        return;
    const int toggle = toggleStylePosition.getPos();
    // Toggled at 20, the style survives a caret from 20 to 30; 19, 31 or another document resets
    // it.
    if (caret.getDocument() != toggleStylePosition.getDocument() || caret.getPos() < toggle ||
        caret.getPos() > toggle + TOGGLE_FORGET_DISTANCE)
        resetToggleStyle();
}

// --- input policy ------------------------------------------------------------------------------

void EditorModel::setInputPolicy(std::shared_ptr<EditorInputPolicy> policy) {
    inputPolicy = std::move(policy);
    // The new state is stored without a notice; later states are compared with it. A null policy
    // gives the default state.
    inputLimitState = getInputLimitState();
}

EditorInputLimitState EditorModel::getInputLimitState() const {
    if (!inputPolicy || !startBlock)
        return {};
    // Waiting text is counted as if it were already inserted, so the published state keeps up with
    // the typing instead of the timer.
    if (!typingBuffer.empty())
        if (Block* block = editableCaretBlock(*this))
            return inputPolicy
                ->constrainInsertion(block->getDocument().get(), getBufferedReplacementRange(block),
                                     typingBuffer)
                .state;
    return inputPolicy->evaluate(startBlock->getDocument().get());
}

void EditorModel::refreshInputLimitState() {
    if (inputPolicy)
        notifyInputLimitState(getInputLimitState());
}

void EditorModel::notifyInputLimitState(const EditorInputLimitState& state) {
    // The old state is copied because the new one is stored before the notices go out: a listener
    // that asks then gets the current state.
    const EditorInputLimitState before = inputLimitState;
    const bool changed = state.words != before.words || state.limit != before.limit ||
                         state.hasLimit != before.hasLimit || state.reached != before.reached ||
                         state.exceeded != before.exceeded;
    inputLimitState = state;
    if (changed)
        view.notifyEditorAction(EditorAction::INPUT_LIMIT_CHANGED);
    // These two notices mark crossings: a state that stays reached sends neither again, even if
    // its word count changes.
    if (!before.reached && state.reached)
        view.notifyEditorAction(EditorAction::INPUT_LIMIT_REACHED);
    else if (before.reached && !state.reached)
        view.notifyEditorAction(EditorAction::INPUT_LIMIT_LEFT);
}

// The gate for text entered by the user: the lock is asked first, then the policy. The caller has
// to use the text of the answer, not its own.
EditorInputConstraint EditorModel::constrainUserInsertion(const std::shared_ptr<Document>& document,
                                                          const Range& range, const kastr& text) {
    // A locked range refuses the text without the INPUT_BLOCKED notice, and the policy is not
    // asked.
    if (document && isContentLocked(*document, range))
        return {text, false, false, {}};
    if (!inputPolicy)
        return {text, true, false, {}};
    EditorInputConstraint answer = inputPolicy->constrainInsertion(document.get(), range, text);
    if (answer.blocked) {
        view.notifyEditorAction(EditorAction::INPUT_BLOCKED);
        // The text was not accepted, so the state published here is that of the present content,
        // without the refused insertion.
        notifyInputLimitState(inputPolicy->evaluate(document.get()));
    }
    return answer;
}

EditorInputConstraint EditorModel::constrainUserBufferInsertion(const kastr& text) {
    Block* block = editableCaretBlock(*this);
    if (!block)
        return {text, true, false, {}};
    // The new text is judged together with what is waiting: with "ab" in the buffer, "c" is
    // checked as "abc". The answer's text therefore covers the buffer too and must not simply be
    // appended to it.
    return constrainUserInsertion(block->getDocument(), getBufferedReplacementRange(block),
                                  typingBuffer + text);
}

Range EditorModel::getBufferedReplacementRange(const Block* block) const {
    if (!block || !block->hasCaret())
        return Range(0, 0);
    // The first selection in the caret's document is what typing will replace; selections in other
    // documents do not count. With none, the result is an empty range at the caret.
    for (const auto& selection : selections)
        if (selection->getDocument() == block->getDocument())
            return selection->getRange();
    return Range(block->getCaretPos(), 0);
}

// Deletes the text of all selections that may be edited and returns the last executed command,
// with which a caller can bundle what follows; null if no command ran. The selections are gone
// afterwards.
Command* EditorModel::deleteTextInSelections() {
    correctCurrentSelection();
    // Sorting works on a copy, so the editor's own list keeps its order.
    SelectionList sorted = selections;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->isLessThen(*b); });
    const std::shared_ptr<Project> project = getUsedProject();
    Command* last = nullptr;
    std::shared_ptr<Document> caretDocument;
    std::unique_ptr<DocumentPositionTracker> tracker;
    if (Block* block = getBlockWithCaret(); block && block->getDocument()) {
        // The deletions are framed by caret commands: this one holds the old position, and the one
        // near the end holds the new position.
        caretDocument = block->getDocument();
        last = Command::execute(
            EditorCommand::createSetCaretCommand(caretDocument, block->getCaretPos(), 9, 9));
        // The tracker must exist before the first deletion, since it carries the caret position
        // through the changes to the document.
        tracker = std::make_unique<DocumentPositionTracker>(caretDocument,
                                                            std::vector<int>{block->getCaretPos()});
    }
    // Links the commands into a chain: each one executed is bundled with the one before and
    // becomes the new end. A command that yields null leaves the chain as it was.
    const auto then = [&last](std::unique_ptr<Command> command) {
        Command* executed = Command::execute(std::move(command));
        if (executed && last)
            executed->bundleWith(last);
        if (executed)
            last = executed;
        return executed;
    };
    if (project)
        then(ContextCommand::createStartCommand(UNDO_CONTEXT_DELETE_SELECTIONS, project));
    // Later positions first, so that the earlier ranges stay where they are.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        const std::shared_ptr<Document>& document = (*it)->getDocument();
        // Read-only documents, empty selections and ranges held by a streaming answer are passed
        // over one at a time; the rest is still deleted.
        if (!document || !document->allowsUserTextEditing() || (*it)->getLength() <= 0 ||
            isContentLocked(*document, (*it)->getRange()))
            continue;
        Command* remove =
            then(DocumentCommand::createDeleteContentCommand(document, (*it)->getRange()));
        if (!remove)
            continue;
        // The chain hangs on the deletion just made, so markers that it made unnecessary are
        // removed as part of the same undo step.
        CommandChain chain(remove);
        PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, document);
        chain.execute();
    }
    // Read after the last deletion and before the tracker is released; -1 stands for an editor
    // that had no caret.
    const int caret = tracker ? tracker->get(0) : -1;
    tracker.reset();
    // Closes the context opened above under the same condition, so start and end stay paired.
    if (project)
        then(ContextCommand::createEndCommand(UNDO_CONTEXT_DELETE_SELECTIONS, project));
    if (caretDocument) {
        then(EditorCommand::createSetCaretCommand(caretDocument, caret, 9, 9));
        // The command places the caret of the active editor only; this one may be another.
        if (caret >= 0)
            setCaretPosition(caret, caretDocument.get(), false);
    }
    // The ranges describe text that is gone, so they are dropped before repainting.
    clearSelections();
    resetPlayRange();
    repaintAll();
    return last;
}

// --- deleting ----------------------------------------------------------------------------------

int EditorModel::stepLeft(const Document* document, int position) {
    const kastr& content = document->getContent();
    // A surrogate pair is crossed in one step: with a letter and then a pair, 3 leads to 1 and 1
    // to 0. The bounds are tested before the content is indexed.
    if (position >= 2 && position <= static_cast<int>(content.size()) &&
        Utf16::isLowSurrogate(content[position - 1]) &&
        Utf16::isHighSurrogate(content[position - 2]))
        return position - 2;
    return position - 1;
}

int EditorModel::stepRight(const Document* document, int position) {
    const kastr& content = document->getContent();
    // The counterpart: in the same content 0 leads to 1 and 1 to 3. The result is not limited to
    // the content, so callers check for the end first.
    if (position >= 0 && position + 1 < static_cast<int>(content.size()) &&
        Utf16::isHighSurrogate(content[position]) && Utf16::isLowSurrogate(content[position + 1]))
        return position + 2;
    return position + 1;
}

void EditorModel::deleteCharacter(bool forward, bool timestampAtEnd, bool timestampAtStart) {
    const LocalEditScope edit(*this);
    // Comes before the block and caret are read, as the commit can change both.
    writeBuffer();
    Block* block = editableCaretBlock(*this);
    if (!block)
        return;
    const std::shared_ptr<Document> document = block->getDocument();
    const int caret = block->getCaretPos();
    const int length = document->getContentLength();
    Range range;
    if (forward) {
        // Besides the end of the document, the end of a group's last block stops the deletion, so
        // that it does not reach the text behind the group.
        if (caret >= length || (block->isLastDocBlockOfGroup() && caret >= block->getEnd()))
            return;
        range = Range(caret, stepRight(document.get(), caret) - caret);
    } else {
        // A block without a leader counts as its own. Deleting backwards stops at the leader's
        // start, which keeps the group from running into the text before it.
        const Block* leader = block->getGroupLeader() ? block->getGroupLeader() : block;
        if (caret <= 0 || caret > length ||
            (leader->getDocument() == document && caret <= leader->getStart()))
            return;
        const int from = stepLeft(document.get(), caret);
        range = Range(from, caret - from);
    }
    // The range may change here, so the lock test has to come after it to cover what will really
    // be deleted.
    if (auto text = std::dynamic_pointer_cast<Text>(document))
        range = AssignPersonCommand::extendDeletionForEnterReturn(text, range, timestampAtEnd,
                                                                  timestampAtStart);
    if (isContentLocked(*document, range))
        return;
    Command* remove = nullptr;
    if (forward) {
        Command* caretCommand = Command::execute(
            EditorCommand::createSetCaretCommand(document, range.getStart(), 9, 9));
        remove = Command::execute(DocumentCommand::createDeleteContentCommand(document, range));
        if (remove)
            remove->bundleWith(caretCommand);
    } else {
        // Backwards the caret moves, so two caret commands surround the deletion: the old position
        // before it, the start of the deleted range after it.
        Command* caretCommand =
            Command::execute(EditorCommand::createSetCaretCommand(document, caret, 9, 9));
        remove = Command::execute(DocumentCommand::createDeleteContentCommand(document, range));
        if (caretCommand)
            caretCommand->bundleWith(remove);
        if (remove)
            remove->executeAndBundleWith(
                EditorCommand::createSetCaretCommand(document, range.getStart(), 9, 9));
    }
    if (!remove)
        return;
    // Runs after either direction, in the undo step of the deletion, since the text just removed
    // may have left person markers without a use.
    CommandChain chain(remove);
    PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, document);
    chain.execute();
}

void EditorModel::deleteWord(bool forward) {
    writeBuffer();
    Block* block = editableCaretBlock(*this);
    if (!block)
        return;
    const std::shared_ptr<Document> document = block->getDocument();
    const int caret = block->getCaretPos();
    const int length = document->getContentLength();
    // A caret at 1 deletes the word before it too: one character precedes it.
    if (forward ? caret >= length : caret < 1 || caret > length)
        return;
    // The probe is the character next to the caret in the direction of deletion, and the range
    // starts with just that character.
    Range range(caret, 1);
    int probe = caret;
    if (!forward) {
        range = Range(caret - 1, 1);
        probe = caret - 1;
    }
    // Where the probe is invisible there is no word to take, so the next word in the direction of
    // deletion is used and what lies between goes with it.
    const Range word = !document->isInvisiblePosition(probe) ? document->getWordRange(probe)
                       : forward                             ? document->getWordAfter(probe)
                                                             : document->getWordBefore(probe);
    if (word == Range::NULL_RANGE || word.getLength() <= 0)
        return;
    // The range grows to the word's far end, so text behind the caret stays. In "one two", forward
    // from 5 deletes 5 to 7 and backward from 3 deletes 0 to 3.
    range.extend(forward ? word.getEnd() : word.getStart());
    if (isContentLocked(*document, range))
        return;
    CommandBundle bundle(document->getProject());
    bundle.addCommand(EditorCommand::createSetCaretCommand(document, probe, 9, 9));
    bundle.addCommand(DocumentCommand::createDeleteContentCommand(document, range));
    // The bundle's head is null when nothing was executed; otherwise the marker cleanup is chained
    // to it and shares its undo step.
    Command* head = bundle.executeCommands();
    if (!head)
        return;
    CommandChain chain(head);
    PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, document);
    chain.execute();
}
