// The editor model's line breaks: the paragraph break with the timestamps and the speaker
// change that the Enter preferences add in transcription, the next speaker's choice and
// timestamps at the caret.
#include "editorcore/EditorModel.h"

#include "commands/AssignPersonCommand.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/EditorCommand.h"
#include "commands/TimestampCommand.h"
#include "commands/UndoContexts.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "data/UserDocumentActions.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "prefs/PreferenceManager.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <algorithm>

namespace {

/// The Enter preferences as they stand when the key is handled.
struct EnterRules {
    bool timestamps = false;
    bool timestampAtEnd = false;
    bool timestampAtStart = false;
    bool person = false;
    bool correction = false;
};

EnterRules readEnterRules() {
    EnterRules rules;
    if (!mainPrefs)
        return rules;
    rules.timestamps = mainPrefs->GetPrefBool(PREFID_TIMESTAMP_ON_ENTER);
    if (rules.timestamps) {
        const wxString type = mainPrefs->GetPref(PREFID_TIMESTAMP_ON_ENTER_TYPE);
        const bool both = type == PREFOPT_TIMESTAMP_ON_PARA_START_AND_END;
        rules.timestampAtEnd = both || type == PREFOPT_TIMESTAMP_ON_PARA_END;
        rules.timestampAtStart = both || type == PREFOPT_TIMESTAMP_ON_PARA_START;
    }
    rules.person = mainPrefs->GetPrefBool(PREFID_PERSON_ON_ENTER);
    rules.correction = mainPrefs->GetPrefBool(PREFID_CORRECTION_MODE);
    return rules;
}

/// Executes the command and joins it to the anchor's undo group; without an anchor it runs as a
/// step of its own. Returns the handle (null without a stack).
Command* join(Command* anchor, std::unique_ptr<Command> command) {
    if (!command)
        return nullptr;
    return anchor ? anchor->executeAndBundleWith(std::move(command))
                  : Command::execute(std::move(command));
}

bool isSpaceAt(const Document& document, int position) {
    return position >= 0 && position < document.getContentLength() &&
           document.getContent()[static_cast<size_t>(position)] == u' ';
}

} // namespace

void EditorModel::insertLineBreak(std::initializer_list<GlobalMode> modes) {
    insertLineBreak(nullptr, getBlockWithCaret(), modes);
}

void EditorModel::insertLineBreak(Command* givenAnchor, Block* block,
                                  std::initializer_list<GlobalMode> modes) {
    if (!block || !block->getDocument())
        return;
    const std::shared_ptr<Text> text = std::dynamic_pointer_cast<Text>(block->getDocument());
    // Noted before the commit, as the typed text must not change what Enter adds.
    const bool timestamps = isTimestampAvailable(text);
    // Buffered characters go in first: the break must follow them.
    writeBuffer();
    block = getBlockWithCaret();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return;
    const std::shared_ptr<Document> document = block->getDocument();
    int caret = block->getCaretPos();
    if (caret < 0 || caret > document->getContentLength())
        return;
    // Never executed: it only carries the undo group when the caller gives none.
    EmptyCommand ownAnchor(document->getProject());
    Command* anchor = givenAnchor ? givenAnchor : &ownAnchor;
    if (hasSelections()) {
        // The break replaces the selected text, in the same undo step; the deletion puts the
        // caret back on undo.
        anchor->bundleWith(deleteTextInSelections());
        block = getBlockWithCaret();
        if (!block || block->getDocument() != document)
            return;
        caret = block->getCaretPos();
    } else {
        join(anchor, EditorCommand::createSetCaretCommand(document, caret, 9, 9));
    }

    const EnterRules rules = readEnterRules();
    const GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
    const GlobalMode mode = globalSwitch ? globalSwitch->getMode() : NO_MODE;
    const bool inModes = std::find(modes.begin(), modes.end(), mode) != modes.end();
    if (!inModes || !(rules.person || rules.timestamps) || !text) {
        if (constrainUserInsertion(document, Range(caret, 0), kastr(1, PAR_CHAR)).allowed)
            join(anchor, DocumentCommand::createInsertLineBreakCommand(document, caret));
        return;
    }
    if (!constrainUserInsertion(document, Range(caret, 0), kastr(1, PAR_CHAR)).allowed)
        return;
    const bool playOnPos = rules.correction && text->isAutomaticTranscript();

    // Every insertion at the caret leaves the caret behind what it inserted.
    if (timestamps && rules.timestampAtEnd) {
        if (caret > 0 && !isSpaceAt(*text, caret - 1))
            join(anchor, DocumentCommand::createWhiteSpaceCommand(text, caret));
        if (playOnPos)
            view.notifyEditorAction(EditorAction::PLAY_ON_POS);
        join(anchor, TimestampCommand::createNewTimestampCommand(text, getCaretPosition().getPos(),
                                                                 Timestamp(state.mediaTime)));
        state.lastTimestamp = Timestamp(state.mediaTime);
    }
    join(anchor, DocumentCommand::createInsertLineBreakCommand(text, getCaretPosition().getPos()));
    block = getBlockWithCaret();
    if (!block)
        return;

    if (rules.person && UserDocumentActions::canAssignPerson(text)) {
        if (auto person = pickNextPersonForLineBreak(text, caret)) {
            join(anchor, ContextCommand::createStartCommand(UNDO_CONTEXT_CHANGE_PERSON,
                                                            text->getProject()));
            CommandChain chain(anchor);
            AssignPersonCommand::chainPersonChange(chain, text, getCaretPosition(), person,
                                                   MergeIntent{1, 2}, nullptr);
            chain.execute();
            join(anchor,
                 ContextCommand::createEndCommand(UNDO_CONTEXT_CHANGE_PERSON, text->getProject()));
        }
    }

    if (timestamps && rules.timestampAtStart) {
        if (playOnPos)
            view.notifyEditorAction(EditorAction::PLAY_ON_POS);
        const int at = getCaretPosition().getPos();
        join(anchor,
             TimestampCommand::createNewTimestampCommand(text, at, Timestamp(state.mediaTime)));
        state.lastTimestamp = Timestamp(state.mediaTime);
        block = getBlockWithCaret();
        const int behind = getCaretPosition().getPos();
        if (block &&
            (behind >= block->getStart() + block->getLength() || !isSpaceAt(*text, behind)))
            join(anchor, DocumentCommand::createWhiteSpaceCommand(text, behind));
    }

    const DocPos after = getCaretPosition();
    if (after.getDocument() && after.getPos() != 0)
        join(anchor, EditorCommand::createSetCaretCommand(document, after.getPos(), 9, 9));
}

std::shared_ptr<Person> EditorModel::pickNextPersonForLineBreak(const std::shared_ptr<Text>& text,
                                                                int position) {
    if (!text || !PersonRegistry::hasPersons(text.get()))
        return nullptr;
    const std::shared_ptr<Person> active =
        PersonRegistry::getActivePersonAtCaret(text.get(), position);
    const int index = active ? PersonRegistry::getPersonPosition(active.get()) : -1;
    const int n = ((index + 1) % 2) + 1;
    return PersonRegistry::getNthPerson(text.get(), n);
}

bool EditorModel::isTimestampAvailable(const std::shared_ptr<Text>& text) const {
    if (!text)
        return false;
    const std::shared_ptr<MediaProvider> provider = state.lastPlayerMediaProvider.lock();
    return provider && provider.get() == static_cast<const MediaProvider*>(text.get());
}

void EditorModel::insertCurrentTimestamp() {
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return;
    const int caret = block->getCaretPos();
    if (caret < 0 || caret > block->getDocument()->getContentLength())
        return;
    auto text = std::dynamic_pointer_cast<Text>(block->getDocument());
    if (!text)
        return;
    setLastPlayerMediaProvider(text);
    view.notifyEditorAction(EditorAction::INSERT_TIMESTAMP);
}

void EditorModel::insertTimestamp(long millis) {
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return;
    insertTimestamp(
        Command::execute(std::make_unique<EmptyCommand>(block->getDocument()->getProject())),
        millis);
}

void EditorModel::insertTimestamp(Command* anchor, long millis) {
    Block* block = getBlockWithCaret();
    if (!block || !std::dynamic_pointer_cast<Text>(block->getDocument()))
        return;
    writeBuffer();
    block = getBlockWithCaret();
    if (!block)
        return;
    const auto text = std::dynamic_pointer_cast<Text>(block->getDocument());
    if (!text || !text->allowsUserTextEditing())
        return;
    const int caret = block->getCaretPos();
    if (caret < 0 || caret > text->getContentLength())
        return;
    int position = AssignPersonCommand::pastePosition(text, caret);
    if (position == 0 && text->getContentLength() > 0 && text->getContent()[0] == PERSON_CHAR) {
        // The timestamp gets a paragraph of its own before the first speaker.
        join(anchor, DocumentCommand::createInsertLineBreakCommand(text, 0));
    }
    const DocPos noted = getCaretPosition();
    // A timestamp that ends its paragraph gets no space behind it.
    const bool endsParagraph = position >= text->getContentLength() ||
                               text->getContent()[static_cast<size_t>(position)] == PAR_CHAR ||
                               position == block->getStart() + block->getLength();
    bool spaceAfter = false;
    if (!isSpaceAt(*text, position) && !endsParagraph) {
        join(anchor, DocumentCommand::createWhiteSpaceCommand(text, position));
        spaceAfter = true;
    } else {
        spaceAfter = isSpaceAt(*text, position);
    }
    const Timestamp timestamp(millis);
    join(anchor, TimestampCommand::createNewTimestampCommand(text, position, timestamp));
    state.lastTimestamp = timestamp;
    applyToggleStyle(anchor, text, Range(position, 1));
    int caretAfter = position + 1 + (spaceAfter ? 1 : 0);
    if (position > 0 && !isSpaceAt(*text, position - 1)) {
        join(anchor, DocumentCommand::createWhiteSpaceCommand(text, position));
        ++caretAfter;
    }
    if (noted.getDocument() && noted.getDocument() != DocumentRegistry::getNullDocument()) {
        // The command places the caret of the active editor on redo; this editor's caret goes
        // there now.
        join(anchor, EditorCommand::createSetCaretCommand(text, caretAfter, 9, 9));
        setCaretPosition(caretAfter, text.get(), false);
    }
}
