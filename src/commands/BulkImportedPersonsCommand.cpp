/*
 * Prepares a converted version of an imported text ahead of time and exchanges it with the current
 * one when the command runs. create() checks the text and computes content, paragraph starts,
 * styles, persons and turn ranges without changing the text. A forward run registers persons and
 * meta information through nested commands, exchanges the state and inserts the ranges; its
 * inverse removes the ranges and exchanges the state back. Both commands hold the same State
 * object, so forward and undo runs have to alternate.
 */
#include "commands/BulkImportedPersonsCommand.h"

#include "commands/HistoryShift.h"
#include "commands/MetaInfoCommand.h"
#include "commands/PersonCommand.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <algorithm>
#include <map>

namespace {

// Derived from PERSON_STRING so that the lengths in the position map agree with what create()
// appends to the new content.
constexpr int markerLength = static_cast<int>(std::char_traits<kachar>::length(PERSON_STRING));

// Compares with the immediate predecessor only: for the names A, A, B, A the second entry
// continues a turn, while the last A opens a new one.
bool continuesSpeaker(const std::vector<PersonRegistry::PersonDesignator>& designators, size_t i) {
    return i > 0 && designators[i].name == designators[i - 1].name;
}

} // namespace

// Must decide marker or nothing by the same test as the content loop in create(), or the map and
// the new text drift apart. The names A, A, B give the new lengths markerLength, 0, markerLength.
std::vector<TextReplacementMap::Edit> BulkImportedPersonsCommand::plannedEdits(
    const std::vector<PersonRegistry::PersonDesignator>& designators) {
    std::vector<TextReplacementMap::Edit> edits;
    edits.reserve(designators.size());
    for (size_t i = 0; i < designators.size(); ++i)
        edits.push_back(
            {designators[i].range, continuesSpeaker(designators, i) ? 0 : markerLength});
    return edits;
}

std::unique_ptr<BulkImportedPersonsCommand>
BulkImportedPersonsCommand::create(const std::shared_ptr<Text>& text,
                                   const std::vector<PersonRegistry::PersonDesignator>& designators,
                                   TurnEnd turnEnd) {
    // State carries neither timestamps nor passages, so nothing here would move them along with
    // the text; a text that has any is refused.
    if (!text || designators.empty() || !text->getTimestampsRef().empty() ||
        !PassageRegistry::getPassages(text.get()).empty())
        return nullptr;
    const kastr& content = text->getContent();
    if (std::any_of(content.begin(), content.end(),
                    [](kachar c) { return c == PERSON_CHAR || c == TS_CHAR; }))
        return nullptr;
    const int length = text->getContentLength();
    int previousEnd = 0;
    for (const PersonRegistry::PersonDesignator& d : designators) {
        const Range& r = d.range;
        // Out of order, overlapping or outside the content: the list is not one this command
        // can apply, so the caller's general path handles the text.
        if (r.getStart() < previousEnd || r.getLength() < 0 || r.getEnd() > length)
            return nullptr;
        // Paragraph starts are mapped one for one further down, so a label may not swallow the
        // separator that one of them depends on.
        const kastr label = text->getSubcontent(r);
        if (label.find(PAR_CHAR) != kastr::npos || label.find(NEW_LIGN_CHAR) != kastr::npos)
            return nullptr;
        previousEnd = r.getEnd();
    }

    std::vector<TextReplacementMap::Edit> edits = plannedEdits(designators);
    auto map = std::make_shared<const TextReplacementMap>(std::move(edits), true);

    // New content in one pass, recording where each designator's marker (or its continuation)
    // lands.
    State state;
    state.content.reserve(content.size() + designators.size());
    std::vector<int> markerPositions;
    markerPositions.reserve(designators.size());
    // Where each turn ends in the new content: with the paragraph sign before the next label's
    // paragraph, so that a written timestamp opening the next turn is no part of it (a range
    // starts at its marker; what stands before a marker belongs to its paragraph).
    std::vector<int> turnEnds(designators.size(), 0);
    // Start of the old content not yet copied; it jumps over each label once its marker is
    // written.
    int from = 0;
    for (size_t i = 0; i < designators.size(); ++i) {
        const Range& r = designators[i].range;
        state.content.append(content, static_cast<size_t>(from),
                             static_cast<size_t>(r.getStart() - from));
        // Taken before the marker is appended, so it is the index of the marker itself, or of the
        // place where a continued label stood.
        markerPositions.push_back(static_cast<int>(state.content.size()));
        if (!continuesSpeaker(designators, i))
            state.content += PERSON_STRING;
        from = r.getEnd();
        // Still in old coordinates. In "Ann:x¶00:01 Bob:y" the next label starts at 12 and the
        // loop steps back to 6, right behind the sign; BeforeParagraphSign makes it 5. Without a
        // sign in between, the end falls back to the end of the turn's own label.
        int end = i + 1 < designators.size() ? designators[i + 1].range.getStart() : length;
        if (i + 1 < designators.size()) {
            while (end > from && content[static_cast<size_t>(end - 1)] != PAR_CHAR)
                --end;
            if (turnEnd == TurnEnd::BeforeParagraphSign && end > from)
                --end;
        }
        // The new content now ends where old position `from` lands, and no edit lies between
        // `from` and `end`, so the plain distance carries over.
        turnEnds[i] = static_cast<int>(state.content.size()) + (end - from);
    }
    state.content.append(content, static_cast<size_t>(from), kastr::npos);

    // The false side leaves a paragraph that opens with a label starting at the marker, not behind
    // it.
    for (int start : text->getParaStarts())
        state.paraStarts.push_back(map->mapPosition(start, false));

    state.styles = text->getStyles();
    state.styles.remapRanges([&map](const Range& r) {
        Range mapped;
        const int start = map->mapPosition(r.getStart(), true);
        mapped.setStart(start);
        mapped.setLength(std::max(0, map->mapPosition(r.getEnd(), true) - start));
        return mapped;
    });

    auto command = std::make_unique<BulkImportedPersonsCommand>(text, std::move(state), map);

    // emplace keeps the first entry, so among registered persons of equal name the first one gets
    // the ranges.
    std::map<kastr, std::shared_ptr<Person>> byName;
    for (const std::shared_ptr<Person>& person : PersonRegistry::getPersons(text.get()))
        byName.emplace(person->getName(), person);
    for (const PersonRegistry::PersonDesignator& d : designators) {
        if (byName.count(d.name))
            continue;
        auto person = std::make_shared<Person>(d.name, text, text->getProject());
        command->newPersons_.push_back(person);
        byName.emplace(d.name, person);
    }

    for (size_t i = 0; i < designators.size(); ++i) {
        const int start = markerPositions[i];
        const int end = turnEnds[i];
        // With a one-unit marker, "Ann:x¶Ann:y" first gives the range 0 to 3; the second label
        // sits at 3 without a marker and lengthens that range to 4.
        if (continuesSpeaker(designators, i) && !command->personRanges_.empty()) {
            // The same speaker goes on: one turn over both, the paragraphs between included.
            Range& turn = command->personRanges_.back().second;
            turn.setLimits(turn.getStart(), std::max(turn.getEnd(), end));
        } else {
            command->personRanges_.emplace_back(byName[designators[i].name],
                                                Range(start, end - start));
        }
    }
    return command;
}

BulkImportedPersonsCommand::BulkImportedPersonsCommand(
    const std::shared_ptr<Text>& text, State&& state, std::shared_ptr<const TextReplacementMap> map)
    : text_(text), state_(std::make_shared<State>(std::move(state))), map_(std::move(map)) {
    setProject(text ? text->getProject() : nullptr);
}

std::unique_ptr<Command> BulkImportedPersonsCommand::doStuff() {
    if (!text_)
        return std::make_unique<EmptyCommand>(getProject());
    return undoForm_ ? doUndoForm() : doForward();
}

// An exchange is its own reverse: the first call brings in the converted text and keeps the old
// one, the next call restores it.
void BulkImportedPersonsCommand::install() {
    text_->swapContent(state_->content, state_->paraStarts);
    std::swap(text_->getStyles(), state_->styles);
}

std::unique_ptr<Command> BulkImportedPersonsCommand::doForward() {
    // The empty State is only a placeholder, replaced at once by the shared state_. The inverse
    // map leads from the converted text back to the old one.
    auto inverse = std::make_unique<BulkImportedPersonsCommand>(
        text_, State{}, std::make_shared<const TextReplacementMap>(map_->inverse()));
    inverse->state_ = state_;
    inverse->undoForm_ = true;

    for (const std::shared_ptr<Person>& person : newPersons_)
        Command::execute(PersonCommand::createInsertPersonCommand(person, text_, -1));

    // Filled by the first run only. A repeated run finds the ranges present and reuses them
    // together with newMetaInfos_.
    if (createdRanges_.empty()) {
        // A person without meta information gets one; it is registered by a nested command,
        // so that undo takes it out again and redo puts the same object back.
        std::map<const Person*, std::shared_ptr<PersonMetaInfo>> metaInfos;
        for (const std::shared_ptr<MetaInfo>& info :
             MetaInfoRegistry::registeredItems(getProject()))
            if (auto personInfo = std::dynamic_pointer_cast<PersonMetaInfo>(info))
                metaInfos.emplace(personInfo->getPerson().get(), personInfo);
        for (auto it = personRanges_.rbegin(); it != personRanges_.rend(); ++it) {
            // A reference into the map: a meta information made for one turn is found again for
            // the person's other turns, so each person gets at most one.
            std::shared_ptr<PersonMetaInfo>& metaInfo = metaInfos[it->first.get()];
            if (!metaInfo) {
                metaInfo = std::make_shared<PersonMetaInfo>(it->first, getProject());
                newMetaInfos_.push_back(metaInfo);
            }
            createdRanges_.push_back(
                PassageRegistry::createMetaInfoRange(text_, it->second, metaInfo));
        }
    }
    for (const std::shared_ptr<PersonMetaInfo>& metaInfo : newMetaInfos_)
        Command::execute(MetaInfoCommand::createInsertMetaInfoCmd(metaInfo));
    // Has to follow the creation above; copied earlier, the list would be empty after a first run
    // and undo would remove no range.
    inverse->createdRanges_ = createdRanges_;

    // The ranges hold positions in the converted text, so the content changes before they enter
    // the registry. The closing notices come last, when text, registry and document observers are
    // up to date.
    install();
    for (const std::shared_ptr<MetaInfoRange>& range : createdRanges_)
        PassageRegistry::beforeInsertNotification(range, {});
    PassageRegistry::bulkInsert(createdRanges_);
    DocumentRegistry::updateNotification(DocumentChangeEvent(text_.get(), map_));
    for (const std::shared_ptr<MetaInfoRange>& range : createdRanges_)
        PassageRegistry::afterInsertNotification(range);
    return inverse;
}

// Ranges leave before the old content returns, since their positions fit only the converted text.
// The empty result means a redo does not come from here but from running the forward command
// again, which kept its ranges.
std::unique_ptr<Command> BulkImportedPersonsCommand::doUndoForm() {
    // All ranges in one pass over the registry's list; observers hear of them last created
    // first, as when they were removed one by one.
    PassageRegistry::bulkRemove(std::vector<std::shared_ptr<MetaInfoRange>>(createdRanges_.rbegin(),
                                                                            createdRanges_.rend()));
    install();
    DocumentRegistry::updateNotification(DocumentChangeEvent(text_.get(), map_));
    return std::make_unique<EmptyCommand>(getProject());
}

// The kept state is a whole text, so exchanging it after another edit of the same document would
// wipe that edit out. Changes of other documents don't matter.
bool BulkImportedPersonsCommand::followOutsideChange(const HistoryShift& shift, HistoryShift&) {
    return text_.get() != &shift.getDocument();
}
