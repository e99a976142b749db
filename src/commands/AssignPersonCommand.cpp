#include "commands/AssignPersonCommand.h"

#include "commands/BulkContentDeletionCommand.h"
#include "commands/BulkContentInsertionCommand.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/EditorCommand.h"
#include "commands/PassageCommand.h"
#include "commands/TimestampCommand.h"
#include "commands/UndoContexts.h"
#include "data/DocRange.h"
#include "data/DocumentPositionTracker.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRangeQueries.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Selection.h"
#include "data/SpeakerLayout.h"
#include "data/Text.h"
#include "prefs/PreferenceManager.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <algorithm>
#include <functional>

namespace {

using RangePtr = std::shared_ptr<MetaInfoRange>;

constexpr MergeIntent kAlways{1, 1};
constexpr MergeIntent kByPolicy{0, 0};
constexpr MergeIntent kApart{2, 2};
// Text documents carry this document type.
constexpr int kTextType = 1;

kachar charAt(const Document& document, int pos) {
    const kastr& content = document.getContent();
    return pos >= 0 && pos < static_cast<int>(content.size()) ? content[static_cast<size_t>(pos)]
                                                              : kachar(0);
}

bool isMarker(const Document& document, int pos) {
    return charAt(document, pos) == PERSON_CHAR;
}

bool isParAt(const Document& document, int pos) {
    return charAt(document, pos) == PAR_CHAR;
}

bool isStampAt(const Document& document, int pos) {
    return charAt(document, pos) == TS_CHAR;
}

bool isBlankAt(const Document& document, int pos) {
    return charAt(document, pos) == WHITESPACE_CHAR;
}

/// Whether nothing but the lead of its paragraph (timestamps and blanks) stands before the
/// position: where a speaker marker opens its paragraph.
bool atTurnStart(const Document& document, int pos) {
    const int start = SpeakerLayout::leadStart(document, pos);
    return start == 0 || isParAt(document, start - 1);
}

/// Whether the range holds nothing but paragraph separators and lead characters, at least one
/// of these, and ends at a speaker marker: the lead of the next turn's paragraph.
bool onlyTheLeadOfATurn(const Document& document, const MetaInfoRange& range) {
    bool lead = false;
    for (int p = range.getStart(); p < range.getEnd(); ++p) {
        const kachar c = charAt(document, p);
        if (SpeakerLayout::isLeadChar(c))
            lead = true;
        else if (c != PAR_CHAR)
            return false;
    }
    return lead && isMarker(document, range.getEnd());
}

/// The speaker marker reached from the position over lead characters; -1 when none.
int markerBehindLead(const Document& document, int pos) {
    int p = std::max(0, pos);
    while (p < document.getContentLength() && SpeakerLayout::isLeadChar(charAt(document, p)))
        ++p;
    return isMarker(document, p) ? p : -1;
}

std::shared_ptr<Person> personOf(const MetaInfoRange& range) {
    const auto* meta = dynamic_cast<const PersonMetaInfo*>(range.getMetaInfo().get());
    return meta ? meta->getPerson() : nullptr;
}

/// A person range in the exact sense: its meta information is exactly a person meta
/// information.
bool isExactPersonRange(const MetaInfoRange& range) {
    const auto& meta = range.getMetaInfo();
    return meta && meta->matchesExactType(MetaInfoType::PersonMetaInfo);
}

std::vector<RangePtr> personRanges(const Document* document) {
    return PassageRegistry::getMetaInfoRanges(document, isExactPersonRange);
}

/// The person ranges that meet the position (touching counts), in list order: those near it
/// only, so a query at the caret costs the same however long the text behind it is.
std::vector<RangePtr> personRangesAt(const Document* document, int pos) {
    return MetaInfoRangeQueries::getMeeting(document, pos, pos, isExactPersonRange);
}

/// The caret position at the start of a turn: behind its speaker marker.
int behindMarker(const Document& document, int start) {
    Range at(start, 0);
    PersonRegistry::adjustRangeToPersons(&document, at);
    return isMarker(document, at.getEnd()) ? at.getEnd() + 1 : at.getEnd();
}

/// The person ranges that contain the position.
std::vector<RangePtr> rangesContaining(const Document* document, int pos) {
    std::vector<RangePtr> found;
    for (const RangePtr& r : personRangesAt(document, pos))
        if (r->inRange(pos))
            found.push_back(r);
    return found;
}

/// The range widened over the person ranges that contain its start, when it is exactly one
/// speaker marker: a selected marker stands for its whole turn.
Range expandMarkerOnlySelection(const Document& document, Range range) {
    if (range.getLength() != 1 || !isMarker(document, range.getStart()))
        return range;
    std::vector<Range> cover{range};
    for (const RangePtr& r : rangesContaining(&document, range.getStart()))
        cover.push_back(r->getRange());
    return Range::calcCoverage(cover);
}

/// Steps 2 to 5 of an assignment: the range a passage's range stands for.
Range assignmentRange(const Document& document, Range range) {
    if (range.getLength() == 0) {
        const int index = document.getParagraphIndexByCharIndex(range.getStart());
        const Range paragraph = index >= 0 ? document.getParaRange(index) : Range::NULL_RANGE;
        if (index >= 0 && paragraph.getEnd() > range.getStart())
            range.setLimits(range.getStart(), paragraph.getEnd());
    }
    range = expandMarkerOnlySelection(document, range);
    if (range.getStart() > 0 && isMarker(document, range.getStart() - 1))
        range.setLimits(range.getStart() - 1, range.getEnd());
    const int length = document.getContentLength();
    if (range.getEnd() > length)
        range.setLimits(range.getStart(), length);
    while (range.getEnd() < length && isParAt(document, range.getEnd()))
        range.setLimits(range.getStart(), range.getEnd() + 1);
    return range;
}

/// Whether the person already speaks the whole range, so that assigning changes nothing.
bool alreadySpoken(const Document& document, const Range& range,
                   const std::shared_ptr<Person>& person) {
    return PersonRegistry::getPerson(&document, range.getStart()) == person &&
           PersonRegistry::getPersonsInRange(&document, range).size() <= 1;
}

/// The person belongs to the document's person list.
bool personOfDocument(const std::shared_ptr<Person>& person, const Document* document) {
    return person && document && PersonRegistry::hasPerson(document, person.get());
}

bool usable(const std::shared_ptr<Selection>& selection, const Document* document) {
    return selection && selection->getDocument().get() == document && selection->getStart() >= 0 &&
           selection->getLength() >= 0 && selection->getEnd() <= document->getContentLength();
}

/// Where the Enter preferences put timestamps: at the end of the paragraph that is closed, at
/// the start of the new one.
struct EnterStamps {
    bool atEnd = false;
    bool atStart = false;
};

EnterStamps enterStampPreferences() {
    EnterStamps stamps;
    if (!mainPrefs || !mainPrefs->GetPrefBool(PREFID_TIMESTAMP_ON_ENTER))
        return stamps;
    const wxString type = mainPrefs->GetPref(PREFID_TIMESTAMP_ON_ENTER_TYPE);
    const bool both = type == PREFOPT_TIMESTAMP_ON_PARA_START_AND_END;
    stamps.atEnd = both || type == PREFOPT_TIMESTAMP_ON_PARA_END;
    stamps.atStart = both || type == PREFOPT_TIMESTAMP_ON_PARA_START;
    return stamps;
}

void join(Command* command, std::unique_ptr<Command> other) {
    command->executeAndBundleWith(std::move(other));
}

void insertText(Command* command, const std::shared_ptr<Document>& document, int position,
                const kastr& text, const std::vector<int>& paraStarts = {}) {
    join(command, DocumentCommand::createInsertTextCommand(document, position, text, paraStarts));
}

void deleteContent(Command* command, const std::shared_ptr<Document>& document,
                   const Range& range) {
    join(command, DocumentCommand::createDeleteContentCommand(document, range));
}

void chainOnCommand(Command* command, const std::function<void(CommandChain&)>& fill) {
    CommandChain chain(command);
    fill(chain);
    chain.execute();
}

/// `insertPersonMarkerFor`, also telling where the marker went (-1: none inserted).
int insertMarker(Command* command, const RangePtr& personRange, int* markerPos) {
    if (markerPos)
        *markerPos = -1;
    if (!command || !personRange || !isExactPersonRange(*personRange))
        return 0;
    const std::shared_ptr<Document> document = personRange->getDocument();
    const std::shared_ptr<Person> person = personOf(*personRange);
    int d = personRange->getStart();
    if (!document || isMarker(*document, d))
        return 0;
    const bool newParagraph = !atTurnStart(*document, d);
    kastr insertion;
    std::vector<int> paraStarts;
    if (newParagraph) {
        insertion = kastr(PAR_SIGN) + PERSON_STRING;
        paraStarts.push_back(1);
    } else {
        insertion = PERSON_STRING;
    }
    const auto text = std::dynamic_pointer_cast<Text>(document);
    EnterStamps stamps;
    if (newParagraph && text && text->isAutomaticTranscript())
        stamps = enterStampPreferences();

    int inserted = 0;
    if (stamps.atEnd) {
        insertText(command, document, d, WHITESPACE_CHAR_STRING);
        join(command, TimestampCommand::createNewCalculatedTimestampCommand(text, d + 1));
        d += 2;
        inserted += 2;
    }
    insertText(command, document, d, insertion, paraStarts);
    const int length = static_cast<int>(insertion.size());
    inserted += length;
    Range marker(d + length - 1, 1);
    if (stamps.atStart) {
        join(command, TimestampCommand::createNewCalculatedTimestampCommand(text, d + length));
        insertText(command, document, d + length + 1, WHITESPACE_CHAR_STRING);
        marker.setLength(marker.getLength() + 2);
        inserted += 2;
    }
    chainOnCommand(command, [&](CommandChain& chain) {
        PassageCommand::chainInsertPersonRange(chain, person, document, marker, kAlways);
    });
    if (markerPos)
        *markerPos = marker.getStart();
    return inserted;
}

/// The person range that holds the marker at the position now (objects may have been replaced
/// by merges meanwhile).
RangePtr rangeAtMarker(const Document* document, int markerPos) {
    const auto found = rangesContaining(document, markerPos);
    return found.empty() ? nullptr : found.front();
}

/// Whether chainAssignPerson would change anything for these selections.
bool anyAssignmentChanges(const Text& text, const std::vector<std::shared_ptr<Selection>>& list,
                          const std::shared_ptr<Person>& person) {
    for (const auto& selection : list)
        if (!alreadySpoken(text, assignmentRange(text, selection->getRange()), person))
            return true;
    return false;
}

bool chainAssign(CommandChain& chain, const std::shared_ptr<Text>& text,
                 const std::vector<std::shared_ptr<Selection>>& selections, const DocPos& caret,
                 const std::shared_ptr<Person>& person) {
    if (!text || !personOfDocument(person, text.get()))
        return false;
    std::vector<std::shared_ptr<Selection>> filtered;
    for (const auto& selection : PersonAssignmentPlanner::filterSelectionsForText(text, selections))
        if (usable(selection, text.get()))
            filtered.push_back(selection);
    if (filtered.empty() || !anyAssignmentChanges(*text, filtered, person))
        return false;
    const bool useCaret = caret.getDocument() == text;
    const int caretPos = caret.getPos();
    auto list = std::make_shared<std::vector<std::shared_ptr<Selection>>>(std::move(filtered));
    chain.addToBundle([text, person, useCaret, caretPos, list](Command* head) {
        if (useCaret)
            join(head, EditorCommand::createSetCaretCommand(text, caretPos, 9, 9));
        std::vector<int> positions;
        std::vector<bool> empty;
        for (const auto& selection : *list) {
            const Range r = expandMarkerOnlySelection(*text, selection->getRange());
            positions.push_back(r.getStart());
            positions.push_back(r.getEnd());
            empty.push_back(r.getLength() == 0);
        }
        DocumentPositionTracker tracker(text, positions);
        int newCaret = -1;
        for (size_t i = 0; i < list->size(); ++i) {
            const int start = tracker.get(2 * i);
            const int end = tracker.get(2 * i + 1);
            if (start >= end && !empty[i])
                continue;
            const std::shared_ptr<Selection>& selection = (*list)[i];
            selection->setRange(Range(start, std::max(0, end - start)));
            int ignored = 0;
            AssignPersonCommand::executeAssignPerson(head, selection, person, ignored, kAlways);
            const int trackedStart = tracker.get(2 * i);
            if (!empty[i]) {
                newCaret = tracker.get(2 * i + 1);
            } else if (PersonRegistry::getPerson(text.get(), trackedStart) == person) {
                newCaret = trackedStart;
            } else {
                newCaret = trackedStart;
                for (const RangePtr& r : personRanges(text.get())) {
                    if (personOf(*r) != person || r->getStart() < trackedStart)
                        continue;
                    newCaret = behindMarker(*text, r->getStart());
                    break;
                }
            }
        }
        if (useCaret && newCaret >= 0)
            join(head, EditorCommand::createSetCaretCommand(text, newCaret, 9, 9));
    });
    return true;
}

bool chainChange(CommandChain& chain, const std::shared_ptr<Text>& text, const DocPos& position,
                 const std::shared_ptr<Person>& person, MergeIntent intent, int* caretOut) {
    if (!text || position.getDocument() != text || !personOfDocument(person, text.get()))
        return false;
    const int p = position.getPos();
    if (p < 0 || p > text->getContentLength() || PersonRegistry::getPerson(text.get(), p) == person)
        return false;
    chain.addToBundle([text, p, person, intent, caretOut](Command* head) {
        join(head, EditorCommand::createSetCaretCommand(text, p, 0, 9));
        const int index = text->getParagraphIndexByCharIndex(p);
        const Range paragraph = index >= 0 ? text->getParaRange(index) : Range(0, 0);
        const int h = paragraph.getStart();
        const int e = paragraph.getEnd();
        // The position stands right before a marker inside a paragraph.
        const bool atMarkerBefore = isMarker(*text, p + 1) && !isParAt(*text, p);
        auto selection = std::make_shared<Selection>(text, Range(p, std::max(0, e - p)));
        int ignored = 0;
        const int b =
            AssignPersonCommand::executeAssignPerson(head, selection, person, ignored, intent);
        const int q = std::min(p + b, text->getContentLength());
        int target = text->getParagraphIndexByCharIndex(std::max(0, q));
        if (target < 0)
            return;
        // The change joined the position's paragraph to the turn before it (the same speaker's):
        // the caret stays where it stood, now inside that turn, where the user goes on typing,
        // instead of going back to the turn's start.
        const bool joinedToTheTurnBefore = text->getParaStartPosition(target) < h;
        if (!joinedToTheTurnBefore && !atMarkerBefore && !text->isLastPara(target) && h != p)
            ++target;
        const int start = text->getParaStartPosition(target);
        if (start < 0)
            return;
        // Joined, a position on the label stands behind the blank that took the label's place.
        const int joinedAt = std::min(std::max(0, q) + (p == h ? 1 : 0), text->getContentLength());
        const int caret = joinedToTheTurnBefore ? joinedAt : behindMarker(*text, start);
        if (caretOut)
            *caretOut = caret;
        join(head, EditorCommand::createSetCaretCommand(text, caret, 0, 9));
    });
    return true;
}

} // namespace

// --- assignment ------------------------------------------------------------------------------

void AssignPersonCommand::executeAssignPerson(
    const std::shared_ptr<Text>& text, const std::vector<std::shared_ptr<Selection>>& selections,
    const DocPos& caret, const std::shared_ptr<Person>& person) {
    if (!text)
        return;
    CommandChain chain(text->getProject(), UNDO_CONTEXT_ASSIGN_PERSON);
    if (chainAssign(chain, text, selections, caret, person))
        chain.execute();
}

void AssignPersonCommand::chainAssignPerson(
    CommandChain& chain, const std::shared_ptr<Text>& text,
    const std::vector<std::shared_ptr<Selection>>& selections, const DocPos& caret,
    const std::shared_ptr<Person>& person) {
    chainAssign(chain, text, selections, caret, person);
}

int AssignPersonCommand::executeAssignPerson(Command* command,
                                             const std::shared_ptr<Passage>& passage,
                                             const std::shared_ptr<Person>& person, int& end,
                                             MergeIntent intent) {
    const std::shared_ptr<Document> document = passage ? passage->getDocument() : nullptr;
    const auto text = std::dynamic_pointer_cast<Text>(document);
    if (!command || !text || text->getDocType() != kTextType ||
        !personOfDocument(person, text.get())) {
        end = -1;
        return 0;
    }
    const Range range = assignmentRange(*text, passage->getRange());
    if (alreadySpoken(*text, range, person)) {
        end = range.getEnd();
        return 0;
    }
    chainOnCommand(command, [&](CommandChain& chain) {
        PassageCommand::chainInsertPersonRange(chain, person, text, range, intent);
    });

    RangePtr assigned;
    for (const RangePtr& r : personRangesAt(text.get(), range.getStart()))
        if (r->inRange(range.getStart()) ||
            (r->getLength() == 0 && r->getStart() == range.getStart())) {
            assigned = r;
            break;
        }
    if (!assigned)
        return 0;
    int marker = -1;
    insertMarker(command, assigned, &marker);
    if (marker < 0)
        marker = assigned->getStart(); // the marker was there already
    else
        assigned = rangeAtMarker(text.get(), marker);
    if (!assigned)
        return 0;

    int balance = 0;
    // The range after the assigned one: the one holding its end, or else the position after
    // it (a one-character range right at the end would otherwise keep no marker).
    std::vector<RangePtr> following = rangesContaining(text.get(), assigned->getEnd());
    if (following.empty())
        following = rangesContaining(text.get(), assigned->getEnd() + 1);
    if (!following.empty() && onlyTheLeadOfATurn(*text, *following.front())) {
        // What is left of the range after the assigned one is the timestamps (and blanks) that
        // open the next turn's paragraph: no one speaks there, so no marker goes in.
        join(command, PassageCommand::createDeletePassageOnlyCommand(following.front()));
        following.clear();
    }
    if (!following.empty()) {
        RangePtr next = following.front();
        int nextMarker = -1;
        insertMarker(command, next, &nextMarker);
        if (nextMarker >= 0)
            next = rangeAtMarker(text.get(), nextMarker);
        if (next)
            balance += deletePersonMarkersInRange(
                command, text, Range(next->getStart() + 1, std::max(0, next->getLength() - 1)));
        assigned = rangeAtMarker(text.get(), marker);
        if (!assigned)
            return balance;
    }
    balance += deletePersonMarkersInRange(
        command, text, Range(assigned->getStart() + 1, std::max(0, assigned->getLength() - 1)));
    return balance;
}

void AssignPersonCommand::executeAssignPerson(const std::shared_ptr<Text>& text,
                                              const std::shared_ptr<Passage>& passage,
                                              const std::shared_ptr<Person>& person) {
    if (!text || !passage || passage->getDocument() != text ||
        !personOfDocument(person, text.get()))
        return;
    if (alreadySpoken(*text, assignmentRange(*text, passage->getRange()), person))
        return;
    std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        project = text->getProject();
    Command* head = Command::execute(std::make_unique<EmptyCommand>(project));
    if (!head)
        return;
    int end = 0;
    executeAssignPerson(head, passage, person, end, kAlways);
}

// --- person change at a position -------------------------------------------------------------

void AssignPersonCommand::chainPersonChange(CommandChain& chain, const std::shared_ptr<Text>& text,
                                            const DocPos& position,
                                            const std::shared_ptr<Person>& person,
                                            MergeIntent intent, int* caretOut) {
    chainChange(chain, text, position, person, intent, caretOut);
}

int AssignPersonCommand::executePersonChange(const std::shared_ptr<Text>& text,
                                             const DocPos& position,
                                             const std::shared_ptr<Person>& person,
                                             MergeIntent intent) {
    if (!text)
        return -1;
    int caret = -1;
    CommandChain chain(text->getProject(), UNDO_CONTEXT_CHANGE_PERSON);
    if (chainChange(chain, text, position, person, intent, &caret))
        chain.execute();
    return caret;
}

void AssignPersonCommand::executePersonChange(Command* command, const std::shared_ptr<Text>& text,
                                              const DocPos& position,
                                              const std::shared_ptr<Person>& person) {
    if (!text)
        return;
    if (command) {
        CommandChain chain(command);
        if (chainChange(chain, text, position, person, kAlways, nullptr))
            chain.execute();
        return;
    }
    CommandChain chain(text->getProject(), UNDO_CONTEXT_CHANGE_PERSON);
    if (chainChange(chain, text, position, person, kAlways, nullptr))
        chain.execute();
}

void AssignPersonCommand::executePersonChange(const std::shared_ptr<Text>& text,
                                              const DocPos& position,
                                              const std::shared_ptr<Person>& person) {
    executePersonChange(nullptr, text, position, person);
}

// --- building blocks ---------------------------------------------------------------------------

void AssignPersonCommand::splitPersonRangeAt(Command* command, const std::shared_ptr<Text>& text,
                                             int position) {
    if (!command || !text)
        return;
    RangePtr found;
    for (const RangePtr& r : personRangesAt(text.get(), position))
        if (r->getStart() < position && position < r->getEnd()) {
            found = r;
            break;
        }
    if (!found)
        return;
    const int oldEnd = found->getEnd();
    const std::shared_ptr<MetaInfo> meta = found->getMetaInfo();
    chainOnCommand(command, [&](CommandChain& chain) {
        RangePtr out;
        PassageCommand::chainModifyMetaInfoRange(
            chain, found, Range(found->getStart(), position - found->getStart()), out, kByPolicy);
    });
    // Kept apart from the first part: by their policy two touching ranges of one person would
    // merge again at once.
    chainOnCommand(command, [&](CommandChain& chain) {
        RangePtr out;
        PassageCommand::chainNewMetaInfoRange(chain, meta, text, Range(position, oldEnd - position),
                                              out, kApart);
    });
}

int AssignPersonCommand::insertPersonMarkerFor(Command* command,
                                               const std::shared_ptr<MetaInfoRange>& personRange) {
    return insertMarker(command, personRange, nullptr);
}

int AssignPersonCommand::deletePersonMarkersInRange(Command* command,
                                                    const std::shared_ptr<Text>& text,
                                                    Range range) {
    if (!command || !text)
        return 0;
    std::vector<Range> markers;
    PersonRegistry::findPersonsRanges(text.get(), range, markers);
    if (markers.empty())
        return 0;
    // The stretches as the removal from the last marker to the first finds them. Each one reads
    // the text only up to its own end, so while every stretch ends before the next begins, the
    // earlier removals do not change what the later ones see, and all of them go in one bulk
    // step (one pass over the content and the passages instead of one per marker).
    std::vector<Range> stretches;
    std::vector<kastr> replacements;
    int balance = 0;
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const int m = it->getStart();
        if (m != range.getStart() && isParAt(*text, m - 1)) {
            Range stretch(m - 1, 2);
            while (stretch.getStart() - 1 > range.getStart() &&
                   isParAt(*text, stretch.getStart() - 1))
                stretch.setLimits(stretch.getStart() - 1, stretch.getEnd());
            const int w = handleTimestampsAroundDelete(command, text, stretch, range);
            balance += w + 1 - stretch.getLength();
            stretches.push_back(stretch);
            replacements.emplace_back(WHITESPACE_CHAR_STRING);
        } else {
            stretches.emplace_back(m, 1);
            replacements.emplace_back();
            balance -= 1;
        }
    }
    std::reverse(stretches.begin(), stretches.end());
    std::reverse(replacements.begin(), replacements.end());
    bool apart = true;
    for (size_t i = 0; i + 1 < stretches.size(); ++i)
        apart = apart && stretches[i].getEnd() < stretches[i + 1].getStart();
    if (apart) {
        join(command, std::make_unique<BulkContentDeletionCommand>(text, std::move(stretches),
                                                                   std::move(replacements)));
        return balance;
    }
    // Stretches that meet: one at a time, each on the text the later ones left.
    balance = 0;
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const int m = it->getStart();
        if (m != range.getStart() && isParAt(*text, m - 1)) {
            Range stretch(m - 1, 2);
            while (stretch.getStart() - 1 > range.getStart() &&
                   isParAt(*text, stretch.getStart() - 1))
                stretch.setLimits(stretch.getStart() - 1, stretch.getEnd());
            const int w = handleTimestampsAroundDelete(command, text, stretch, range);
            insertText(command, text, stretch.getEnd(), WHITESPACE_CHAR_STRING);
            deleteContent(command, text, stretch);
            balance += w + 1 - stretch.getLength();
        } else {
            deleteContent(command, text, Range(m, 1));
            balance -= 1;
        }
    }
    return balance;
}

int AssignPersonCommand::handleTimestampsAroundDelete(Command* /*command*/,
                                                      const std::shared_ptr<Text>& text,
                                                      Range& stretch, Range /*bounds*/) {
    if (!text)
        return 0;
    const int length = text->getContentLength();
    int w = 0;
    const auto widenEnd = [&] {
        stretch.setLimits(stretch.getStart(), stretch.getEnd() + 1);
        --w;
    };
    const auto widenStart = [&] {
        stretch.setLimits(stretch.getStart() - 1, stretch.getEnd());
        --w;
    };
    if (stretch.getEnd() < length && isStampAt(*text, stretch.getEnd())) {
        widenEnd();
        if (stretch.getEnd() < length && isBlankAt(*text, stretch.getEnd()))
            widenEnd();
    }
    if (stretch.getStart() > 0 && isStampAt(*text, stretch.getStart() - 1)) {
        widenStart();
        if (stretch.getStart() > 0 && isBlankAt(*text, stretch.getStart() - 1))
            widenStart();
    } else if (stretch.getStart() > 1 && isBlankAt(*text, stretch.getStart() - 1) &&
               isStampAt(*text, stretch.getStart() - 2)) {
        widenStart();
        widenStart();
        if (stretch.getStart() > 0 && isBlankAt(*text, stretch.getStart() - 1))
            widenStart();
    }
    return w;
}

// --- pasted content and edits next to markers --------------------------------------------------

namespace {

/// What placing a pasted speaker marker at the position needs: nothing when a marker stands
/// there or just before it (`marker` is then that marker's position), otherwise a marker at a
/// paragraph start or a paragraph break and a marker, to insert at the position (`marker` is
/// then the marker's offset in the insertion).
struct PastedMarkerPlacement {
    kastr insertion;
    std::vector<int> paraStarts;
    int marker = 0;
};

/// With `afterMarker`, a marker goes in before the position within the lead before it, so the
/// position opens a paragraph only right after a separator.
PastedMarkerPlacement planPastedMarker(const Text& text, int p, bool afterMarker = false) {
    PastedMarkerPlacement plan;
    if (isMarker(text, p)) {
        plan.marker = p;
    } else if (p >= 1 && isMarker(text, p - 1)) {
        plan.marker = p - 1;
    } else if (afterMarker ? p < 1 || isParAt(text, p - 1) : atTurnStart(text, p)) {
        plan.insertion = PERSON_STRING;
    } else {
        plan.insertion = kastr(PAR_SIGN) + PERSON_STRING;
        plan.paraStarts.push_back(1);
        plan.marker = 1;
    }
    return plan;
}

} // namespace

int placePastedPersonMarker(Command* command, const std::shared_ptr<Text>& text, int position,
                            int& inserted) {
    inserted = 0;
    if (!text)
        return position;
    const PastedMarkerPlacement plan = planPastedMarker(*text, position);
    if (plan.insertion.empty())
        return plan.marker;
    if (command)
        insertText(command, text, position, plan.insertion, plan.paraStarts);
    inserted = static_cast<int>(plan.insertion.size());
    return position + plan.marker;
}

void AssignPersonCommand::chainPastedPersons(CommandChain& chain, const std::shared_ptr<Text>& text,
                                             Range pasted,
                                             std::vector<PastedPersonMarker> markers) {
    markers.erase(std::remove_if(markers.begin(), markers.end(),
                                 [&pasted](const PastedPersonMarker& m) {
                                     return !m.person || m.position < pasted.getStart() ||
                                            m.position >= pasted.getEnd();
                                 }),
                  markers.end());
    std::stable_sort(markers.begin(), markers.end(),
                     [](const PastedPersonMarker& a, const PastedPersonMarker& b) {
                         return a.position < b.position;
                     });
    markers.erase(std::unique(markers.begin(), markers.end(),
                              [](const PastedPersonMarker& a, const PastedPersonMarker& b) {
                                  return a.position == b.position;
                              }),
                  markers.end());
    if (!text || markers.empty())
        return;
    chain.addToBundle([text, pasted, markers](Command* h) {
        const int e = pasted.getEnd();
        if (e > text->getContentLength())
            return;
        int i = e;
        while (i < text->getContentLength() && isParAt(*text, i))
            ++i;
        std::shared_ptr<Person> follower;
        if (i < text->getContentLength() && markerBehindLead(*text, i) < 0)
            follower = PersonRegistry::getPerson(text.get(), i);
        // Every marker (and the follower's marker or the break before the text after the
        // paste) goes in with one insertion. Each is planned on the text as it stands: the
        // insertions one by one, from the last, would see the same characters around each
        // position, since all of them lie behind it.
        std::vector<BulkContentInsertionCommand::Insertion> insertions;
        // placed[j]: the marker's position before anything is inserted, or its offset in the
        // insertion at its position; added below.
        std::vector<int> placed(markers.size(), 0);
        std::vector<bool> placedInserted(markers.size(), false);
        for (size_t j = 0; j < markers.size(); ++j) {
            PastedMarkerPlacement plan = planPastedMarker(*text, markers[j].position);
            placed[j] = plan.marker;
            if (plan.insertion.empty())
                continue;
            placedInserted[j] = true;
            insertions.push_back(
                {markers[j].position, std::move(plan.insertion), std::move(plan.paraStarts)});
        }
        int c = 0;
        // The insertion that places c (the follower's marker or the break), -1 for none.
        int followerInsertion = -1;
        if (follower) {
            // A pasted turn of nothing but blanks and timestamps still precedes the follower.
            const bool afterMarker = markers.back().position >= SpeakerLayout::leadStart(*text, i);
            PastedMarkerPlacement plan = planPastedMarker(*text, i, afterMarker);
            c = plan.marker;
            if (!plan.insertion.empty()) {
                followerInsertion = static_cast<int>(insertions.size());
                insertions.push_back({i, std::move(plan.insertion), std::move(plan.paraStarts)});
            }
        } else {
            c = text->getContentLength();
            for (const RangePtr& r : personRanges(text.get()))
                if (r->getStart() >= e) {
                    c = std::min(c, r->getStart());
                }
            // A turn behind timestamps and blanks that follow the paste takes them along
            // into its own paragraph.
            if (c > e && c < text->getContentLength() && isMarker(*text, c) &&
                SpeakerLayout::leadStart(*text, c) <= e)
                c = e;
            if (c == e && c > 0 && c < text->getContentLength() && !isParAt(*text, c - 1)) {
                followerInsertion = static_cast<int>(insertions.size());
                insertions.push_back({c, kastr(PAR_SIGN), {1}});
                c = 1; // the turn after the paste starts behind the break
            }
        }
        // Where each position is after the insertion: behind everything inserted before it.
        std::vector<int> shiftBefore(insertions.size() + 1, 0);
        for (size_t k = 0; k < insertions.size(); ++k)
            shiftBefore[k + 1] = shiftBefore[k] + static_cast<int>(insertions[k].text.size());
        const auto after = [&insertions, &shiftBefore](int position) {
            const auto it = std::upper_bound(
                insertions.begin(), insertions.end(), position,
                [](int p, const BulkContentInsertionCommand::Insertion& insertion) {
                    return p < insertion.position;
                });
            return position + shiftBefore[static_cast<size_t>(it - insertions.begin())];
        };
        size_t k = 0;
        for (size_t j = 0; j < markers.size(); ++j) {
            if (placedInserted[j]) {
                placed[j] += markers[j].position + shiftBefore[k];
                ++k;
            } else {
                placed[j] = after(placed[j]);
            }
        }
        if (followerInsertion >= 0) {
            const auto f = static_cast<size_t>(followerInsertion);
            c += insertions[f].position + shiftBefore[f];
        } else {
            c = after(c);
        }
        if (!insertions.empty())
            join(h, std::make_unique<BulkContentInsertionCommand>(text, std::move(insertions)));
        if (follower)
            AssignPersonCommand::splitPersonRangeAt(h, text, c);
        for (size_t j = markers.size(); j-- > 0;)
            AssignPersonCommand::splitPersonRangeAt(h, text, placed[j]);
        for (size_t j = markers.size(); j-- > 0;) {
            const int from = placed[j];
            const int to = j + 1 < markers.size() ? placed[j + 1] : c;
            if (to <= from)
                continue;
            for (const PassageCommand::PersonRangeOp& op : PassageCommand::planInsertPersonRange(
                     markers[j].person, text, Range(from, to - from), false)) {
                CommandChain sub(h);
                RangePtr out;
                PassageCommand::chainPersonRangeOp(sub, op, out, kByPolicy);
                sub.execute();
            }
        }
    });
}

int AssignPersonCommand::pastePosition(const std::shared_ptr<Document>& document, int position) {
    if (position <= 0 || !document || position >= document->getContentLength())
        return position;
    // Anywhere in a paragraph's lead before its turn's marker: the previous paragraph's end.
    const int start = SpeakerLayout::leadStart(*document, position);
    if (start > 0 && isParAt(*document, start - 1) && markerBehindLead(*document, position) >= 0)
        return start - 1;
    return position;
}

std::unique_ptr<Command> AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(
    const std::shared_ptr<Document>& document, int position) {
    // The break goes before the timestamps and blanks that lead to the marker, which stay
    // with their turn.
    if (position > 0 && document && position < document->getContentLength() &&
        markerBehindLead(*document, position) >= 0 && !atTurnStart(*document, position))
        return DocumentCommand::createInsertLineBreakCommand(document, position);
    return nullptr;
}

Range AssignPersonCommand::extendDeletionForEnterReturn(const std::shared_ptr<Text>& text,
                                                        Range deletion, bool endSwitch,
                                                        bool startSwitch) {
    if (!text || deletion.getLength() != 1 || deletion.getStart() < 0 ||
        deletion.getEnd() > text->getContentLength())
        return deletion;
    const int length = text->getContentLength();
    const int d = deletion.getStart();
    const auto lookAt = [&](int q) {
        if (q < length && isStampAt(*text, q)) {
            const int end = q + 1 < length && isBlankAt(*text, q + 1) ? q + 2 : q + 1;
            deletion.setLimits(deletion.getStart(), end);
        }
        return deletion;
    };
    if (isParAt(*text, d)) {
        const int m = isMarker(*text, d + 1) ? d + 1 : -1;
        if (endSwitch && d > 0 && isStampAt(*text, d - 1)) {
            const int start = d - 1 > 0 && isBlankAt(*text, d - 2) ? d - 2 : d - 1;
            deletion.setLimits(start, deletion.getEnd());
        }
        if (deletion.getStart() == 0 || isParAt(*text, deletion.getStart() - 1))
            return deletion;
        if (m >= 0) {
            deletion.setLimits(deletion.getStart(), m + 1);
            return startSwitch ? lookAt(m + 1) : deletion;
        }
        return startSwitch ? lookAt(d + 1) : deletion;
    }
    if (isMarker(*text, d) && (d == 0 || isParAt(*text, d - 1)))
        return startSwitch ? lookAt(d + 1) : deletion;
    return deletion;
}

// --- planner -----------------------------------------------------------------------------------

std::vector<std::shared_ptr<Selection>> PersonAssignmentPlanner::filterSelectionsForText(
    const std::shared_ptr<Document>& document,
    const std::vector<std::shared_ptr<Selection>>& selections) {
    std::vector<std::shared_ptr<Selection>> kept;
    for (const auto& selection : selections)
        if (selection && document && selection->getDocument() == document)
            kept.push_back(selection);
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return PassageRegistry::compare_shared_doc_pos_code(a, b);
    });
    return kept;
}
