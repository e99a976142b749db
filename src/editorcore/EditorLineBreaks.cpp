// The editor model's transcription keys: the paragraph break with the timestamps and the
// speaker change that the Enter preferences add in transcription, the next speaker's choice,
// timestamps at the caret, the line break inside a paragraph, speakers detected on a colon and
// mnemonic expansion.
#include "editorcore/EditorModel.h"

#include "commands/AssignPersonCommand.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/EditorCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "commands/TimestampCommand.h"
#include "commands/UndoContexts.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentUtils.h"
#include "data/Mnemonics.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "data/UserDocumentActions.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "prefs/PreferenceManager.h"
#include "utils/IncomingText.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace {

/// The Enter preferences as they stand when the key is handled.
struct EnterRules {
    // The main switch for timestamps; the two flags below stay false while it is off.
    bool timestamps = false;
    // The timestamp goes in front of the break, closing the paragraph that is left.
    bool timestampAtEnd = false;
    // The timestamp goes behind the break and behind a speaker change made there.
    bool timestampAtStart = false;
    bool person = false;
    // Has an effect only in automatic transcripts, where the view is told to play before a
    // timestamp is inserted.
    bool correction = false;
};

// Without preferences every rule is off, and Enter gives a plain paragraph break.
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
    // A null command is passed over, so callers can hand in what a command factory returns without
    // testing it.
    if (!command)
        return nullptr;
    return anchor ? anchor->executeAndBundleWith(std::move(command))
                  : Command::execute(std::move(command));
}

// Positions outside the content answer false, so callers may ask for the place before the first
// character or behind the last.
bool isSpaceAt(const Document& document, int position) {
    return position >= 0 && position < document.getContentLength() &&
           document.getContent()[static_cast<size_t>(position)] == u' ';
}

/// Deletes the selected text joined to the anchor's group; the caret block after it, null when
/// the caret left the document.
Block* deleteSelectionsJoined(EditorModel& model, Command* anchor,
                              const std::shared_ptr<Document>& document) {
    // The anchor must not be null here. The caret's block is fetched again afterwards, and callers
    // have to go on with the returned one instead of the block they held before the deletion.
    anchor->bundleWith(model.deleteTextInSelections());
    Block* block = model.getBlockWithCaret();
    return block && block->getDocument() == document ? block : nullptr;
}

} // namespace

// Starts a break that is an undo group of its own. The edit scope spans the whole break with its
// timestamps and speaker change.
void EditorModel::insertLineBreak(std::initializer_list<GlobalMode> modes) {
    const LocalEditScope edit(*this);
    insertLineBreak(nullptr, getBlockWithCaret(), modes);
}

// Breaks the paragraph at the caret. The plain break is taken when the current mode is not among
// the given ones, when neither the speaker nor the timestamp rule is on, or when the document is
// no Text. Otherwise the order is end timestamp, break, speaker change, start timestamp. An empty
// mode list therefore always gives the plain break.
void EditorModel::insertLineBreak(Command* givenAnchor, Block* block,
                                  std::initializer_list<GlobalMode> modes) {
    if (!block || !block->getDocument())
        return;
    const std::shared_ptr<Text> text = std::dynamic_pointer_cast<Text>(block->getDocument());
    // Noted before the commit, as the typed text must not change what Enter adds.
    const bool timestamps = isTimestampAvailable(text);
    // Buffered characters go in first: the break must follow them.
    writeBuffer();
    // Writing the buffer can change both the block and the caret, so everything read from the
    // block before is read again.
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
        block = deleteSelectionsJoined(*this, anchor, document);
        if (!block)
            return;
        caret = block->getCaretPos();
    } else {
        // Without a deletion, the caret's place is recorded as the first step of the group, so
        // that undo can return to it.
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
    // Tested before the first timestamp goes in, so a refused break leaves no timestamp without
    // its paragraph.
    if (!constrainUserInsertion(document, Range(caret, 0), kastr(1, PAR_CHAR)).allowed)
        return;
    const bool playOnPos = rules.correction && text->isAutomaticTranscript();

    // Every insertion at the caret leaves the caret behind what it inserted.
    if (timestamps && rules.timestampAtEnd) {
        // Sets the timestamp off from the word before it. At the start of the text, or behind a
        // blank, no further one is added.
        if (caret > 0 && !isSpaceAt(*text, caret - 1))
            join(anchor, DocumentCommand::createWhiteSpaceCommand(text, caret));
        if (playOnPos)
            view.notifyEditorAction(EditorAction::PLAY_ON_POS);
        // The caret is asked for again because the blank may have moved it; the position noted
        // earlier would put the timestamp in front of that blank.
        join(anchor, TimestampCommand::createNewTimestampCommand(text, getCaretPosition().getPos(),
                                                                 Timestamp(state.mediaTime)));
        state.lastTimestamp = Timestamp(state.mediaTime);
    }
    // From the caret's current place, so that the break follows the end timestamp.
    join(anchor, DocumentCommand::createInsertLineBreakCommand(text, getCaretPosition().getPos()));
    block = getBlockWithCaret();
    if (!block)
        return;

    if (rules.person && UserDocumentActions::canAssignPerson(text)) {
        // The position from before the timestamp and the break is passed on purpose: it belongs to
        // the paragraph being left, whose speaker decides who comes next.
        if (auto person = pickNextPersonForLineBreak(text, caret)) {
            join(anchor, ContextCommand::createStartCommand(UNDO_CONTEXT_CHANGE_PERSON,
                                                            text->getProject()));
            // The chain hangs on the same anchor, so one undo takes back the break and the speaker
            // change together. The start and end commands enclose the change as one context.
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
        // The caret now stands behind the break and whatever the speaker change inserted, so the
        // timestamp follows these.
        const int at = getCaretPosition().getPos();
        join(anchor,
             TimestampCommand::createNewTimestampCommand(text, at, Timestamp(state.mediaTime)));
        state.lastTimestamp = Timestamp(state.mediaTime);
        block = getBlockWithCaret();
        // A blank is put behind the timestamp unless one is there. At the block's end it is added
        // without looking at the content, as what stands there is no longer part of this block.
        const int behind = getCaretPosition().getPos();
        if (block &&
            (behind >= block->getStart() + block->getLength() || !isSpaceAt(*text, behind)))
            join(anchor, DocumentCommand::createWhiteSpaceCommand(text, behind));
    }

    // Records the final caret as the last step of the group. A caret at position 0, or one without
    // a document, is not recorded.
    const DocPos after = getCaretPosition();
    if (after.getDocument() && after.getPos() != 0)
        join(anchor, EditorCommand::createSetCaretCommand(document, after.getPos(), 9, 9));
}

// Alternates between the first two speakers of the text. With no active speaker the index is -1
// and n is 1; index 0 gives 2, index 1 gives 1, and index 2 gives 2 again. Null when the text has
// no speakers.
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

// True only while the media provider last used by the player still exists and is this very text.
// The cast is needed because the MediaProvider part of a Text may have another address than the
// Text itself.
bool EditorModel::isTimestampAvailable(const std::shared_ptr<Text>& text) const {
    if (!text)
        return false;
    const std::shared_ptr<MediaProvider> provider = state.lastPlayerMediaProvider.lock();
    return provider && provider.get() == static_cast<const MediaProvider*>(text.get());
}

// Inserts nothing itself: it checks that the caret stands in an editable text, names that text as
// the asking provider and passes the request to the view. The provider has to be set before the
// view is told.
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
    // The text asking; the player's own provider changes only once it has loaded the media.
    setLastEditorMediaProvider(text);
    view.notifyEditorAction(EditorAction::INSERT_TIMESTAMP);
}

void EditorModel::insertTimestamp(long millis) {
    Block* block = getBlockWithCaret();
    if (!block || !block->getDocument())
        return;
    // The executed empty command opens the undo group that the deletion, the blanks and the
    // timestamp join. Should its handle be null, join runs each command as a step of its own.
    insertTimestamp(
        Command::execute(std::make_unique<EmptyCommand>(block->getDocument()->getProject())),
        millis);
}

// Puts a timestamp at the caret, with a blank on either side where one is needed, and leaves the
// caret behind it.
void EditorModel::insertTimestamp(Command* anchor, long millis) {
    Block* block = getBlockWithCaret();
    if (!block || !std::dynamic_pointer_cast<Text>(block->getDocument()))
        return;
    writeBuffer();
    block = getBlockWithCaret();
    if (!block)
        return;
    if (hasSelections() && anchor) {
        // The timestamp replaces the selected text, in the same undo step.
        anchor->bundleWith(deleteTextInSelections());
        block = getBlockWithCaret();
        if (!block)
            return;
    }
    const auto text = std::dynamic_pointer_cast<Text>(block->getDocument());
    if (!text || !text->allowsUserTextEditing())
        return;
    const int caret = block->getCaretPos();
    if (caret < 0 || caret > text->getContentLength())
        return;
    // The timestamp may go to another place than the caret, so all that follows counts from this
    // position.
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
    // The blank goes in first and the timestamp then at the same position, which pushes the blank
    // behind it. With position 2 in "abcd", the blank lands at 2 and moves to 3 when the timestamp
    // takes 2.
    if (!isSpaceAt(*text, position) && !endsParagraph) {
        join(anchor, DocumentCommand::createWhiteSpaceCommand(text, position));
        spaceAfter = true;
    } else {
        // A blank that was already there counts as well, so the caret skips it instead of stopping
        // in front of it.
        spaceAfter = isSpaceAt(*text, position);
    }
    const Timestamp timestamp(millis);
    join(anchor, TimestampCommand::createNewTimestampCommand(text, position, timestamp));
    state.lastTimestamp = timestamp;
    // The timestamp is the one character at position. This has to happen before the leading blank
    // below, which shifts it by one.
    applyToggleStyle(anchor, text, Range(position, 1));
    // Continuing with "abcd" and position 2, this gives 2 + 1 + 1 = 4, and the leading blank makes
    // it 5, which is just before the c.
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

// Inserts a line feed, which leaves the paragraph whole: no paragraph start is passed with the
// text. The buffer is not written here, so a caller with pending characters has to write it first.
void EditorModel::insertNewLine(Command* givenAnchor, Block* block) {
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return;
    const std::shared_ptr<Document> document = block->getDocument();
    EmptyCommand ownAnchor(document->getProject());
    Command* anchor = givenAnchor ? givenAnchor : &ownAnchor;
    if (hasSelections() && !(block = deleteSelectionsJoined(*this, anchor, document)))
        return;
    const int caret = block->getCaretPos();
    if (caret < 0 || caret > document->getContentLength())
        return;
    const kastr lineFeed(1, u'\n');
    // Asked after the deletion, so the policy counts the document without the replaced text.
    if (!constrainUserInsertion(document, Range(caret, 0), lineFeed).allowed)
        return;
    join(anchor, DocumentCommand::createInsertTextCommand(document, caret, lineFeed, {}));
}

namespace {

bool isLeadingFiller(kachar c) {
    return c == TS_CHAR || c == PERSON_CHAR || c == u' ' || c == u'\t' || c == NBSP_CHAR;
}

int personDetectionWords() {
    constexpr int DEFAULT_WORDS = 3;
    return mainPrefs && mainPrefs->keyExists(PREFID_PERSON_DETECTION_WORDS)
               ? mainPrefs->GetPrefInt(PREFID_PERSON_DETECTION_WORDS)
               : DEFAULT_WORDS;
}

// Detection is on unless the preference exists and turns it off.
bool personDetectionOn() {
    return !mainPrefs || !mainPrefs->keyExists(PREFID_PERSON_DETECTION_ON_COLON) ||
           mainPrefs->GetPrefBool(PREFID_PERSON_DETECTION_ON_COLON);
}

/// The start of the first speaker range that begins behind the position; the content's end
/// when none does.
int nextSpeakerRangeStart(const std::shared_ptr<Text>& text, int position) {
    // The first match is returned, which is the nearest only if the ranges come in text order. A
    // range that starts at the position itself does not count, so a turn is never ended by its own
    // start.
    for (const auto& [person, range] : PersonRegistry::getPersonTextRanges(text.get()))
        if (range.getStart() > position)
            return range.getStart();
    return text->getContentLength();
}

} // namespace

// Tells whether the typed character is the blank that a freshly made label already shows.
// Document, caret and content length must all be as noted after the detection, so an edit that
// changes the length or a moved caret ends the match.
bool EditorModel::takeBlankAfterDetectedLabel(char32_t typed) {
    // The note is cleared on every call, whatever was typed, so only the first character after a
    // detection can match.
    const DetectedLabel detected = std::exchange(detectedLabel, DetectedLabel{});
    const std::shared_ptr<Document> document = detected.document.lock();
    // Characters still in the buffer are not in the content yet, so the length alone would not
    // reveal them.
    if (typed != U' ' || !document || !typingBuffer.empty())
        return false;
    const Block* block = getBlockWithCaret();
    return block && block->getDocument() == document && block->getCaretPos() == detected.caret &&
           document->getContentLength() == detected.length;
}

// Turns the text between the paragraph's leading markers and the caret into a speaker label. True
// means that this was done. Most refusals leave the text as it is, apart from the buffer being
// written.
bool EditorModel::detectPersonOnColon() {
    if (!personDetectionOn())
        return false;
    Block* block = getBlockWithCaret();
    if (!block)
        return false;
    const auto text = std::dynamic_pointer_cast<Text>(block->getDocument());
    if (!text || !UserDocumentActions::canAssignPerson(text))
        return false;
    // The name may still be in the typing buffer, and it is read from the content below.
    writeBuffer();
    block = getBlockWithCaret();
    if (!block || block->getDocument() != text)
        return false;
    // The blank the user types next is the one the new label already shows.
    const auto rememberLabel = [this, &text] {
        if (const Block* at = getBlockWithCaret(); at && at->getDocument() == text)
            detectedLabel = {text, at->getCaretPos(), text->getContentLength()};
    };
    const int caret = block->getCaretPos();
    if (caret <= 0 || caret > text->getContentLength())
        return false;
    // The paragraph's leading markers (a speaker change or a timestamp that Enter put there)
    // and blanks stay: the name starts behind them.
    const kastr& content = text->getContent();
    // The first speaker marker among the leading characters is kept, as it decides below whether
    // the paragraph already opens a turn.
    int start = text->getParaStartForPosition(caret);
    int leadingMarker = -1;
    while (start < caret && isLeadingFiller(content[static_cast<size_t>(start)])) {
        if (leadingMarker < 0 && content[static_cast<size_t>(start)] == PERSON_CHAR)
            leadingMarker = start;
        ++start;
    }
    // Nothing but markers and blanks before the caret gives no name.
    if (start >= caret)
        return false;
    const Range candidate(start, caret - start);
    const kastr name = text->getSubcontent(candidate);
    // Too many words mean an ordinary sentence before a colon. With a limit of 3, "Second female
    // voice" can be a name, while a fourth word rules it out. A line feed or a marker inside rules
    // it out as well.
    if (text->getWordCountInRange(candidate) > personDetectionWords() ||
        name.find_first_of(kastr{u'\n', TS_CHAR, PERSON_CHAR, PAR_CHAR}) != kastr::npos)
        return false;

    const std::shared_ptr<Project> project = text->getProject();
    // A speaker known under this name is used again; a new one is made only when there is none.
    std::shared_ptr<Person> person = EditorModel::findPersonOfText(text, name);
    Command* created = nullptr;
    if (!person) {
        created = Command::execute(PersonCommand::createNewPersonCommand(name, text));
        // Executing gives back a command, not the speaker, so the most recent one is fetched. Its
        // name is compared to be sure it is the one just made, before any text is removed.
        person = PersonRegistry::getRecent(project);
        if (!created || !person || person->getName() != name)
            return false;
    }
    Command* remove =
        Command::execute(DocumentCommand::createDeleteContentCommand(text, candidate));
    if (!remove)
        return false;
    // The creation ran before the deletion and is joined to it now, so a single undo takes back
    // both.
    if (created)
        remove->bundleWith(created);
    if (leadingMarker >= 0) {
        // The paragraph already opens a turn: its marker stays and the turn becomes the named
        // speaker's.
        if (PersonRegistry::getPerson(text.get(), leadingMarker) != person) {
            // With the marker at 40 and the next speaker range at 90, the speaker gets 40..90, a
            // length of 50. When the turn is already this speaker's, removing the typed name is
            // enough.
            const int end = nextSpeakerRangeStart(text, leadingMarker);
            CommandChain chain(remove);
            PassageCommand::chainInsertPersonRange(
                chain, person, text, Range(leadingMarker, end - leadingMarker), MergeIntent{2, 2});
            chain.execute();
        }
        rememberLabel();
        notifyTyping();
        return true;
    }
    // The paragraph has no marker yet, so one is put where the name began, in the same undo group
    // as the deletion.
    Command* insert = remove->executeAndBundleWith(
        DocumentCommand::createInsertTextCommand(text, start, kastr(1, PERSON_CHAR), {}));
    if (!insert)
        return false;
    // Looked up after the marker went in: if the speaker's range already covers it, the range is
    // only divided there, as assigning the same speaker again would not start a new turn.
    if (PersonRegistry::getPerson(text.get(), start) == person) {
        // The same speaker again: a new turn of it begins here.
        AssignPersonCommand::splitPersonRangeAt(insert, text, start);
    } else {
        const int end = nextSpeakerRangeStart(text, start);
        CommandChain chain(insert);
        PassageCommand::chainInsertPersonRange(chain, person, text, Range(start, end - start),
                                               MergeIntent{2, 2});
        chain.execute();
    }
    rememberLabel();
    notifyTyping();
    return true;
}

// --- mnemonics ---------------------------------------------------------------------------------

namespace {

enum class Placeholder { ENTER, NEWLINE, PARA, TIME };

/// The earliest placeholder at or after `from`; at one place the earlier of the list wins.
std::optional<std::pair<size_t, Placeholder>> findPlaceholder(const kastr& text, size_t from) {
    static const std::pair<std::u16string_view, Placeholder> PLACEHOLDERS[] = {
        {Mnemonic::ENTER, Placeholder::ENTER},
        {Mnemonic::NEWLINE, Placeholder::NEWLINE},
        {Mnemonic::PARA, Placeholder::PARA},
        {Mnemonic::TIME, Placeholder::TIME},
    };
    std::optional<std::pair<size_t, Placeholder>> best;
    for (const auto& [marker, kind] : PLACEHOLDERS) {
        const size_t at = text.find(marker, from);
        if (at != kastr::npos && (!best || at < best->first))
            best = std::make_pair(at, kind);
    }
    return best;
}

// Each kind needs its case here. With a length of 0, the loop in insertMnemonic would find the
// same placeholder again and never move on.
size_t placeholderLength(Placeholder kind) {
    switch (kind) {
    case Placeholder::ENTER:
        return std::u16string_view(Mnemonic::ENTER).size();
    case Placeholder::NEWLINE:
        return std::u16string_view(Mnemonic::NEWLINE).size();
    case Placeholder::PARA:
        return std::u16string_view(Mnemonic::PARA).size();
    case Placeholder::TIME:
        return std::u16string_view(Mnemonic::TIME).size();
    }
    return 0;
}

/// The mnemonic's text without its comment (and the blank before the comment).
kastr cutComment(kastr text) {
    const size_t comment = text.find(Mnemonic::COMMENT);
    if (comment == kastr::npos)
        return text;
    // Only one blank goes with the comment: for "abc", a blank and a comment at 4, the cut is at
    // 3. Further blanks before it stay.
    const size_t cut = comment > 0 && text[comment - 1] == u' ' ? comment - 1 : comment;
    text.resize(cut);
    return text;
}

} // namespace

// Replaces the abbreviation before the caret by its mnemonic's text, in transcription mode only.
// Text pieces and placeholders are handled from left to right, each at the caret the previous one
// left, and all join one undo group.
void EditorModel::insertMnemonic(Block* block) {
    const GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing() ||
        !globalSwitch || globalSwitch->getMode() != TRANSCRIPTION)
        return;
    writeBuffer();
    block = getBlockWithCaret();
    if (!block || !block->getDocument() || !block->getDocument()->allowsUserTextEditing())
        return;
    const std::shared_ptr<Document> document = block->getDocument();
    const int caret = block->getCaretPos();
    if (caret <= 0 || caret > document->getContentLength())
        return;
    // The last character is not tested, so that an abbreviation may end in a full stop.
    const kastr delimiters(mnemonicDelimiters.begin(), mnemonicDelimiters.end());
    // Asked for the character before the caret, since the caret itself may already stand on a
    // delimiter or at the end of the content.
    const Range bounded = document->getRangeBoundedByCharClass(caret - 1, delimiters);
    if (bounded == Range::NULL_RANGE || bounded.getStart() >= caret)
        return;
    // The bounded range can reach past the caret, and only the part before it is the abbreviation:
    // for 10..16 and a caret at 14, that is 10..14.
    const Range abbreviation(bounded.getStart(), caret - bounded.getStart());
    const kastr found = Mnemonics::getInstance().getText(document->getSubcontent(abbreviation));
    if (found.empty())
        return;
    // A mnemonic's text comes from the user or an imported preset: no marker character of it
    // may reach the document as a marker without its data.
    const kastr expansion = cleanIncomingText(cutComment(found), IncomingControls::Drop);
    const StyleList& styles = document->getStyles();
    // The style bits in which the characters before and at the caret differ: 5 and 4 give 1, equal
    // styles give 0. They have to be read before the deletion shifts the positions.
    const int carryOver = styles.getStyle(caret - 1) ^ styles.getStyle(caret);

    Command* anchor = Command::execute(EditorCommand::createSetCaretCommand(document, caret, 9, 9));
    if (!anchor)
        return;
    // Speaker markers that the deletion leaves without use are removed in the same group, before
    // the expansion is inserted.
    if (Command* remove = anchor->executeAndBundleWith(
            DocumentCommand::createDeleteContentCommand(document, abbreviation))) {
        CommandChain chain(remove);
        PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, document);
        chain.execute();
    }
    bool firstPiece = true;
    const auto insertPiece = [&](const kastr& piece) {
        // The caret is read anew for each piece, as breaks and timestamps in between move it. If
        // it has left the document, the piece is dropped.
        block = getBlockWithCaret();
        if (piece.empty() || !block || block->getDocument() != document)
            return;
        const int at = block->getCaretPos();
        // A paragraph sign of the text starts a paragraph, as everywhere in a document.
        join(anchor, DocumentCommand::createInsertTextCommand(
                         document, at, piece, DocumentUtils::getParaStartsFromParaSeps(piece)));
        // Only the first piece that is not empty takes over the style difference; an empty one
        // returns above and leaves the flag set.
        if (firstPiece && carryOver != 0)
            applyStyleAsToggle(anchor, document, Range(at, static_cast<int>(piece.size())),
                               carryOver);
        firstPiece = false;
    };
    size_t from = 0;
    while (from < expansion.size()) {
        const auto placeholder = findPlaceholder(expansion, from);
        if (!placeholder) {
            insertPiece(expansion.substr(from));
            break;
        }
        // The text up to the placeholder, which is empty when the placeholder comes first or
        // directly follows another.
        insertPiece(expansion.substr(from, placeholder->first - from));
        block = getBlockWithCaret();
        if (!block)
            return;
        switch (placeholder->second) {
        case Placeholder::ENTER:
            // Follows the Enter preferences, since the mode was checked to be transcription; the
            // empty list further down asks for a break without timestamps or speaker.
            insertLineBreak(anchor, block, {TRANSCRIPTION, ANALYSIS});
            break;
        case Placeholder::PARA:
            insertLineBreak(anchor, block, {});
            break;
        case Placeholder::NEWLINE:
            insertNewLine(anchor, block);
            break;
        case Placeholder::TIME: {
            const auto text = std::dynamic_pointer_cast<Text>(block->getDocument());
            const int at = block->getCaretPos();
            // Without the player's media for this text there is no time to insert, and the
            // placeholder simply disappears from the expansion.
            if (text && at >= 0 && at <= text->getContentLength() && isTimestampAvailable(text)) {
                join(anchor, TimestampCommand::createNewTimestampCommand(
                                 text, at, Timestamp(state.mediaTime)));
                state.lastTimestamp = Timestamp(state.mediaTime);
            }
            break;
        }
        }
        // Without a caret there is no place for the rest, so the expansion ends here and keeps
        // what has been inserted.
        if (!getBlockWithCaret())
            return;
        // Continues behind the placeholder, so its own characters never reach the document.
        from = placeholder->first + placeholderLength(placeholder->second);
    }
}
