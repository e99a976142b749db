/*
 * Carries out one edit on a document's passages, in the form its mode selects, and hands back the
 * command that reverses it. The factories fill in the operands a mode needs; doStuff builds the
 * inverse from the current state, then dispatches to the matching step, which works through
 * PassageRegistry or changes the passage between a pair of its notices. Larger edits run further
 * commands inside themselves, and widening or narrowing keeps those to run them again. Commands
 * waiting in the history can also be joined to a neighbour or have their stored positions adapted
 * when content changes outside them.
 */
#include "commands/PassageCommand.h"

#include "commands/CommandRegistry.h"
#include "commands/HistoryShift.h"
#include "commands/MetaInfoCommand.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/Passage.h"
#include "data/PassageEvent.h"
#include "data/Project.h"
#include "data/Text.h"

#include <algorithm>

namespace {

// Both overloads accept null and then yield a null project, so a factory can build its command
// even for a missing operand; the run methods test for it later.
std::shared_ptr<Project> passageCommandProjectOf(const std::shared_ptr<Document>& document) {
    return document ? document->getProject() : nullptr;
}

std::shared_ptr<Project> passageCommandProjectOf(const std::shared_ptr<Passage>& passage) {
    return passage ? passageCommandProjectOf(passage->getDocument()) : nullptr;
}

// Upcasts a list of a concrete passage type element by element, because vectors of different
// shared_ptr types do not convert into each other. The new vector refers to the same passage
// objects.
template <class T> std::vector<std::shared_ptr<Passage>> asPassages(const std::vector<T>& list) {
    return {list.begin(), list.end()};
}

} // namespace

PassageCommand::PassageCommand(EditMode mode, const std::shared_ptr<Project>& project)
    : mode_(mode) {
    setProject(project);
}

std::unique_ptr<PassageCommand> PassageCommand::onPassage(EditMode mode,
                                                          const std::shared_ptr<Passage>& passage) {
    // The constructor is private, so std::make_unique cannot reach it; the pointer is wrapped by
    // hand here and in the document factories.
    auto command =
        std::unique_ptr<PassageCommand>(new PassageCommand(mode, passageCommandProjectOf(passage)));
    command->passage_ = passage;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createInsertPassageCommand(const std::shared_ptr<Passage>& passage) {
    return onPassage(EditMode::INSERT, passage);
}

std::unique_ptr<PassageCommand> PassageCommand::createInsertPassageOnlyCommand(
    const std::shared_ptr<Passage>& passage, const std::vector<std::shared_ptr<Passage>>& merged) {
    auto command = onPassage(EditMode::INSERT, passage);
    command->only_ = true;
    command->mergedPassages_ = merged;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createDeletePassageCommand(const std::shared_ptr<Passage>& passage) {
    return onPassage(EditMode::DELETE, passage);
}

std::unique_ptr<PassageCommand>
PassageCommand::createDeletePassageOnlyCommand(const std::shared_ptr<Passage>& passage) {
    auto command = onPassage(EditMode::DELETE, passage);
    command->only_ = true;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createSetRangeOnlyCommand(const std::shared_ptr<Passage>& passage,
                                          const Range& range) {
    auto command = onPassage(EditMode::CHANGE, passage);
    command->range_ = range;
    command->only_ = true;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createSetCodeOnlyCommand(const std::shared_ptr<Coding>& coding,
                                         const std::shared_ptr<Code>& code) {
    auto command = onPassage(EditMode::CHANGE, coding);
    command->code_ = code;
    command->only_ = true;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createExpandCommand(const std::shared_ptr<Document>& document, const Range& range) {
    auto command = std::unique_ptr<PassageCommand>(
        new PassageCommand(EditMode::EXPAND, passageCommandProjectOf(document)));
    // The document forms set document_ and leave passage_ null. Later steps rely on that to tell a
    // shift of many passages from a move of one.
    command->document_ = document;
    command->range_ = range;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createNarrowCommand(const std::shared_ptr<Document>& document, const Range& range) {
    auto command = std::unique_ptr<PassageCommand>(
        new PassageCommand(EditMode::NARROW, passageCommandProjectOf(document)));
    command->document_ = document;
    command->range_ = range;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createMoveCommand(const std::shared_ptr<Passage>& passage, int offset) {
    auto command = onPassage(EditMode::MOVE, passage);
    // The offset is relative to wherever the passage stands when the command runs, so no position
    // has to be stored.
    command->offset_ = offset;
    return command;
}

std::unique_ptr<PassageCommand>
PassageCommand::createMoveCommand(const std::shared_ptr<Document>& document, int from, int offset) {
    auto command = std::unique_ptr<PassageCommand>(
        new PassageCommand(EditMode::MOVE, passageCommandProjectOf(document)));
    command->document_ = document;
    // Just the start counts as the threshold for the shift; the length is zero because no stretch
    // of content is meant.
    command->range_ = Range(from, 0);
    command->offset_ = offset;
    return command;
}

std::vector<std::shared_ptr<Passage>>
PassageCommand::findMergeCandidatesFor(const std::shared_ptr<Passage>& passage) {
    if (!passage)
        return {};
    // The registry's search is overloaded on the concrete type, so the passage has to be cast
    // before the call; a kind without an overload here ends with the empty list.
    if (auto comment = std::dynamic_pointer_cast<Comment>(passage))
        return asPassages(PassageRegistry::findMergeCandidates(*comment));
    if (auto coding = std::dynamic_pointer_cast<Coding>(passage))
        return asPassages(PassageRegistry::findMergeCandidates(*coding));
    if (auto range = std::dynamic_pointer_cast<MetaInfoRange>(passage))
        return asPassages(PassageRegistry::findMergeCandidates(*range));
    return {};
}

std::unique_ptr<Command> PassageCommand::doStuff() {
    // Must come before the switch: the inverse reads the passage's present range or code, which
    // the change overwrites.
    std::unique_ptr<Command> inverse = getUndoCommand();
    switch (mode_) {
    case EditMode::CHANGE:
        doChangePassage();
        break;
    case EditMode::INSERT:
        doInsertPassage();
        break;
    case EditMode::DELETE:
        doRemovePassage();
        break;
    case EditMode::EXPAND:
    case EditMode::NARROW:
        // The list is also empty when an earlier run recorded nothing; the registry pass then
        // simply runs again.
        if (!nested_.empty()) {
            // A redo: the passages are as the first run found them, and the same commands
            // bring back the same objects (a merge run afresh would make a new passage, which
            // the later commands of the undo step do not know).
            replay(nested_);
        } else {
            // Has to exist before the registry call, since it collects the commands that call
            // runs; take() then moves them into this command for the next run.
            NestedCapture capture;
            if (mode_ == EditMode::EXPAND)
                PassageRegistry::expandPassages(range_, document_);
            else
                PassageRegistry::narrowPassages(range_, document_);
            nested_ = capture.take();
        }
        break;
    case EditMode::MOVE:
        doMovePassage();
        break;
    default:
        break;
    }
    return inverse;
}

// Reads live state, so it gives a correct inverse only before the command has run. Expanding and
// narrowing get an empty command here: the range alone does not tell which passages were merged or
// removed.
std::unique_ptr<Command> PassageCommand::getUndoCommand() {
    switch (mode_) {
    case EditMode::CHANGE:
        // A code marks the recoding form of a change; without one the command is about the range.
        if (code_) {
            auto coding = std::dynamic_pointer_cast<Coding>(passage_);
            return createSetCodeOnlyCommand(coding, coding ? coding->getCode() : nullptr);
        }
        return createSetRangeOnlyCommand(passage_, passage_ ? passage_->getRange() : range_);
    case EditMode::INSERT: {
        auto inverse = onPassage(EditMode::DELETE, passage_);
        inverse->only_ = only_;
        return inverse;
    }
    case EditMode::DELETE: {
        // Undo puts the passage back as it was: partners it overlaps or touches were there
        // beside it before the deletion and stay apart.
        auto inverse = onPassage(EditMode::INSERT, passage_);
        inverse->only_ = true;
        return inverse;
    }
    case EditMode::MOVE:
        if (!passage_) {
            // The threshold moves along with the passages. A shift from 10 by 3 puts the first of
            // them at 13 or later, so its inverse starts at 13 with offset -3; starting at 10
            // again could catch passages that were never moved.
            auto inverse = createMoveCommand(document_, range_.getStart() + offset_, -offset_);
            // The widened passages go along, and the negated offset turns their widening into
            // narrowing, or the other way round.
            inverse->widened_ = widened_;
            return inverse;
        }
        return createMoveCommand(passage_, -offset_);
    default:
        return std::make_unique<EmptyCommand>(getProject());
    }
}

// Both must be backward shifts of one document, with next undoing text that begins where this
// one's text ends. Inserting 3 characters at 10 and then 2 at 13 gives inverses from 13 by -3 and
// from 15 by -2; 15 - 2 = 13 matches this command's start, so they join.
bool PassageCommand::canAbsorb(const PassageCommand& next) const {
    return mode_ == EditMode::MOVE && next.mode_ == EditMode::MOVE && !passage_ && !next.passage_ &&
           document_ && next.document_ == document_ && offset_ < 0 && next.offset_ < 0 &&
           next.range_.getStart() + next.offset_ == range_.getStart();
}

// Continuing that example, the result starts at 15 with offset -5. Call it only after canAbsorb
// has agreed, as nothing is checked again here.
void PassageCommand::absorb(const PassageCommand& next) {
    range_ = Range(next.range_.getStart(), 0);
    offset_ += next.offset_;
}

void PassageCommand::doInsertPassage() {
    PassageRegistry::beforeInsertNotification(passage_, mergedPassages_);
    if (!passage_)
        return;
    auto coding = std::dynamic_pointer_cast<Coding>(passage_);
    auto metaRange = std::dynamic_pointer_cast<MetaInfoRange>(passage_);
    // A comment falls through to plain registration even when only_ is false; its merging is not
    // done here.
    if (!only_ && (coding || metaRange)) {
        // Partners are absorbed rather than only deleted: the text they cover stays coded (or
        // keeps its meta information). The range change and the deletions are nested commands,
        // so undo gives back the passage's range and every partner.
        const std::vector<std::shared_ptr<Passage>> candidates =
            coding ? asPassages(PassageRegistry::findMergeCandidates(*coding))
                   : asPassages(PassageRegistry::findMergeCandidates(*metaRange));
        // The passage's own range goes in first, so the coverage cannot end up smaller than it.
        // With the passage at 10 to 15 and a partner at 14 to 20, the coverage is 10 to 20.
        std::vector<Range> ranges{passage_->getRange()};
        for (const auto& candidate : candidates) {
            if (candidate == passage_)
                continue;
            // The range is noted before the deletion runs, while the partner is still registered
            // and unchanged.
            ranges.push_back(candidate->getRange());
            Command::execute(createDeletePassageCommand(candidate));
        }
        const Range coverage = Range::calcCoverage(ranges);
        if (coverage != passage_->getRange())
            Command::execute(createSetRangeOnlyCommand(passage_, coverage));
    }
    // Comes last, so the registry receives the passage with its final range and after the partners
    // have left.
    PassageRegistry::insert(passage_, true);
}

void PassageCommand::doRemovePassage() {
    if (!passage_)
        return;
    if (auto metaRange = std::dynamic_pointer_cast<MetaInfoRange>(passage_)) {
        auto anchor = std::dynamic_pointer_cast<AnchorMetaInfo>(metaRange->getMetaInfo());
        // While a step is undone, every change of that step comes back through its own inverse;
        // a reference written here would have no inverse and outlive a later redo.
        if (anchor && anchor->getDstMetaInfoRange() == metaRange &&
            !CommandRegistry::isUndoing(getProject())) {
            // The title is read and stored while the passage is still registered; a document that
            // is not a text gives an empty reference.
            const auto text = std::dynamic_pointer_cast<Text>(passage_->getDocument());
            const kastr reference = text ? text->getTitle() : kastr();
            Command::execute(MetaInfoCommand::createSetAnchorInitialRefCommand(anchor, reference));
        }
    }
    PassageRegistry::remove(passage_);
}

void PassageCommand::doChangePassage() {
    if (!passage_)
        return;
    if (code_) {
        auto coding = std::dynamic_pointer_cast<Coding>(passage_);
        if (!coding)
            return;
        // The coding sends the notices and keeps its list in order.
        coding->setCode(code_);
        return;
    }
    // The notices bracket both setters, so listeners are told before the old range is gone and
    // again once the new one is complete. Between the setters the passage has the new start with
    // the old length: going from start 20, length 5 to start 5, length 10, it briefly has start 5,
    // length 5.
    PassageRegistry::beforeUpdateNotification(
        PassageEvent(passage_, EditMode::CHANGE, PassageEvent::RANGE));
    passage_->setStart(range_.getStart());
    passage_->setLength(range_.getLength());
    PassageRegistry::updateNotification(
        PassageEvent(passage_, EditMode::CHANGE, PassageEvent::RANGE));
}

void PassageCommand::doMovePassage() {
    const auto move = [this](const std::shared_ptr<Passage>& passage) {
        PassageRegistry::beforeUpdateNotification(
            PassageEvent(passage, EditMode::MOVE, PassageEvent::RANGE));
        // The length is untouched, so the end moves by the same amount.
        passage->setStart(passage->getStart() + offset_);
        PassageRegistry::updateNotification(
            PassageEvent(passage, EditMode::MOVE, PassageEvent::RANGE));
    };
    if (passage_) {
        move(passage_);
        return;
    }
    if (!document_)
        return;
    // The widened passages change as their own range commands would: narrowed (newest first)
    // before the passages behind move back, widened after they moved forward.
    const auto resize = [this](const std::shared_ptr<Passage>& passage) {
        PassageRegistry::beforeUpdateNotification(
            PassageEvent(passage, EditMode::CHANGE, PassageEvent::RANGE));
        // Here the offset acts on the length: an insertion of 3 inside a passage of length 8 makes
        // it 11, and the inverse with -3 brings it back to 8.
        passage->setLength(passage->getLength() + offset_);
        PassageRegistry::updateNotification(
            PassageEvent(passage, EditMode::CHANGE, PassageEvent::RANGE));
    };
    if (offset_ < 0)
        for (auto it = widened_.rbegin(); it != widened_.rend(); ++it)
            resize(*it);
    PassageRegistry::movePassages(document_, range_.getStart(), offset_);
    if (offset_ > 0)
        for (const auto& passage : widened_)
            resize(passage);
}

// Adapts this waiting command to a content change made outside the history. A false result means a
// stored range could not be mapped, and the caller must not go on using the command as if it had
// followed.
bool PassageCommand::followOutsideChange(const HistoryShift& shift, HistoryShift& after) {
    // A command without document and passage, or with a passage that has no document, yields null
    // here and so counts as belonging elsewhere; its nested commands are still asked.
    const Document* document = document_  ? document_.get()
                               : passage_ ? passage_->getDocument().get()
                                          : nullptr;
    if (document != &shift.getDocument())
        return followAll(nested_, shift, after);
    // Several waiting commands may share one passage object, so firstVisit lets it be mapped once
    // per change; a second mapping would shift it twice. A registered passage is skipped because
    // it already moves with the content.
    if (mode_ == EditMode::INSERT && passage_ && !PassageRegistry::getPassage(passage_.get()) &&
        shift.firstVisit(passage_.get())) {
        // Out of the registry, the passage kept its range while the content changed: it follows
        // here, for the command that registers it next.
        Range range = passage_->getRange();
        if (!shift.mapRange(range))
            return false;
        passage_->setStart(range.getStart());
        passage_->setLength(range.getLength());
    }
    if (mode_ == EditMode::MOVE && !passage_ && offset_ < 0) {
        // The shift back behind a text insertion: its position is the end of the inserted
        // text, and whatever stands behind that text moves back with the passages there, also
        // what the change wrote right behind it.
        Range inserted(range_.getStart() + offset_, -offset_);
        if (!shift.mapRange(inserted))
            return false;
        range_ = Range(inserted.getEnd(), 0);
        return followAll(nested_, shift, after);
    }
    switch (mode_) {
    case EditMode::CHANGE:
        // The passage's extent, given back as it was.
        if (!code_ && range_ != Range::NULL_RANGE)
            shift.mapExtent(range_);
        break;
    case EditMode::EXPAND:
    case EditMode::NARROW:
    case EditMode::MOVE:
        // A move of a single passage keeps NULL_RANGE, as it works by offset alone, and has
        // nothing to map.
        if (range_ != Range::NULL_RANGE && !shift.mapRange(range_))
            return false;
        break;
    default:
        break;
    }
    // The recorded commands hold ranges of their own and must follow too, or a redo would replay
    // them at the old positions.
    return followAll(nested_, shift, after);
}
