/*
 * Applies one style change to a document and returns the inverse that takes it back. A run first
 * builds a bare inverse for its mode, in most modes gives it the range's stylings as they are
 * before the change, and then calls the document's styling operation. When the command itself
 * carries saved stylings, several modes write them back after that operation, which makes undo
 * exact. The order of capture, change and restore therefore matters. Commands also follow changes
 * made outside their history and can join with a neighbour from continuous typing.
 */
#include "commands/StylingCommand.h"

#include "commands/HistoryShift.h"
#include "data/Document.h"

#include <utility>

// Without a document the project is null too, and `doStuff` then changes nothing.
StylingCommand::StylingCommand(const std::shared_ptr<Document>& document, const Range& range,
                               Style style, EditMode mode)
    : document_(document), range_(range), style_(style), mode_(mode) {
    setProject(document ? document->getProject() : nullptr);
}

StylingCommand::StylingCommand(const std::shared_ptr<Document>& document, const Range& range,
                               EditMode mode)
    : StylingCommand(document, range, STYLE_NONE, mode) {}

std::unique_ptr<StylingCommand>
StylingCommand::createInsertCommand(const std::shared_ptr<Document>& document, const Range& range,
                                    Style style) {
    return std::unique_ptr<StylingCommand>(
        new StylingCommand(document, range, style, EditMode::INSERT));
}

std::unique_ptr<StylingCommand>
StylingCommand::createAddCommand(const std::shared_ptr<Document>& document, const Range& range,
                                 Style style) {
    auto command = std::make_unique<StylingCommand>(document, range, style, EditMode::INSERT);
    // The flag is not passed on to inverses: a redo runs as a toggle of no style and gets its
    // result from the saved stylings.
    command->add_ = true;
    return command;
}

std::unique_ptr<StylingCommand>
StylingCommand::createDeleteCommand(const std::shared_ptr<Document>& document, const Range& range,
                                    Style style) {
    return std::unique_ptr<StylingCommand>(
        new StylingCommand(document, range, style, EditMode::DELETE));
}

std::unique_ptr<StylingCommand>
StylingCommand::createExpandCommand(const std::shared_ptr<Document>& document, const Range& range) {
    return std::unique_ptr<StylingCommand>(new StylingCommand(document, range, EditMode::EXPAND));
}

std::unique_ptr<StylingCommand>
StylingCommand::createNarrowCommand(const std::shared_ptr<Document>& document, const Range& range) {
    return std::unique_ptr<StylingCommand>(new StylingCommand(document, range, EditMode::NARROW));
}

std::unique_ptr<StylingCommand>
StylingCommand::createInsertUnstyledCommand(const std::shared_ptr<Document>& document,
                                            const Range& range) {
    return std::unique_ptr<StylingCommand>(
        new StylingCommand(document, range, EditMode::INSERT_UNSTYLED));
}

std::unique_ptr<StylingCommand>
StylingCommand::createReplaceCommand(const std::shared_ptr<Document>& document, const Range& range,
                                     const StyleList& styles) {
    auto command = std::make_unique<StylingCommand>(document, range, EditMode::REPLACE);
    // Clipped first, because the list is later written over the document as it stands and would
    // otherwise restyle text outside the range.
    command->setOldStyles(styles.clippedTo(range), range);
    return command;
}

void StylingCommand::setOldStyles(StyleList styles, const Range& range) {
    oldStyles_ = std::move(styles);
    oldStylesRange_ = range;
    // A separate flag is needed because an empty list has a meaning of its own: the range had no
    // stylings and must become plain again.
    hasOldStyles_ = true;
}

// The inverse made here has no saved stylings yet; `doStuff` adds them, since only at run time is
// the state to be restored known.
std::unique_ptr<Command> StylingCommand::getUndoCommand() const {
    switch (mode_) {
    case EditMode::INSERT:
        // Deleting the flag alone would go too far. If positions 0 to 3 were already italic and
        // italic was added over 0 to 9, the delete clears all ten and the saved stylings then
        // bring back 0 to 3.
        return std::unique_ptr<StylingCommand>(
            new StylingCommand(document_, range_, style_, EditMode::DELETE));
    case EditMode::DELETE:
        // The value 0 is no style flag: the inverse's toggle changes nothing, and its saved
        // stylings put the deleted style back.
        return std::unique_ptr<StylingCommand>(
            new StylingCommand(document_, range_, STYLE_NONE, EditMode::INSERT));
    case EditMode::INSERT_UNSTYLED:
    case EditMode::EXPAND:
        return std::unique_ptr<StylingCommand>(
            new StylingCommand(document_, range_, EditMode::NARROW));
    case EditMode::NARROW:
        return std::unique_ptr<StylingCommand>(
            new StylingCommand(document_, range_, EditMode::EXPAND));
    case EditMode::REPLACE:
        // Its list is the range's stylings as they are now (`giveCurrentStylesTo`).
        return std::unique_ptr<StylingCommand>(
            new StylingCommand(document_, range_, EditMode::REPLACE));
    default:
        return std::make_unique<EmptyCommand>(getProject());
    }
}

// Commands with saved stylings are refused, since their lists cover only their own ranges and
// `absorb` joins nothing but lengths.
bool StylingCommand::canAbsorb(const StylingCommand& next) const {
    return mode_ == EditMode::NARROW && next.mode_ == EditMode::NARROW && document_ &&
           next.document_ == document_ && !hasOldStyles_ && !next.hasOldStyles_ &&
           next.range_.getStart() == range_.getEnd();
}

void StylingCommand::absorb(const StylingCommand& next) {
    // Two typed characters give ranges with start 5 and start 6, each of length 1; the result
    // starts at 5 with length 2. The start stays, as `next` follows directly.
    range_.setLength(range_.getLength() + next.range_.getLength());
}

void StylingCommand::giveCurrentStylesTo(Command* inverse) const {
    // The inverse may be an `EmptyCommand`, which has no place for stylings. Call this before the
    // document is changed, or undo would restore the new state.
    if (auto* styling = dynamic_cast<StylingCommand*>(inverse))
        styling->setOldStyles(document_->getStylingsInRange(range_), range_);
}

std::unique_ptr<Command> StylingCommand::doStuff() {
    std::unique_ptr<Command> inverse = getUndoCommand();
    if (!document_)
        return inverse;
    Document& document = *document_;
    switch (mode_) {
    case EditMode::INSERT:
        giveCurrentStylesTo(inverse.get());
        if (add_)
            document.addStyling(range_, style_);
        else
            document.insertStyling(range_, style_);
        // A copy is handed over, so the command keeps its own list.
        if (hasOldStyles_)
            document.overrideStylings(StyleList(oldStyles_));
        break;
    case EditMode::DELETE:
        giveCurrentStylesTo(inverse.get());
        document.removeStyling(range_, style_);
        if (hasOldStyles_)
            document.overrideStylings(StyleList(oldStyles_));
        break;
    case EditMode::INSERT_UNSTYLED:
        giveCurrentStylesTo(inverse.get());
        document.insertUnstyled(range_);
        break;
    case EditMode::EXPAND:
        // Nothing is saved for the inverse here: narrowing simply takes the range out again. That
        // also leaves the inverse free of saved stylings, as `canAbsorb` demands.
        document.expandStyling(range_);
        if (hasOldStyles_) {
            // Expanding may have spread surrounding styles over text that was plain. If bold text
            // had plain characters at 3 to 5, expanding makes them bold; clearing the range and
            // writing back the empty list makes them plain again.
            document.removeStylings(oldStylesRange_);
            document.overrideStylings(StyleList(oldStyles_));
        }
        break;
    case EditMode::NARROW:
        // The capture must come first, since narrowing discards the stylings of the removed range.
        giveCurrentStylesTo(inverse.get());
        document.narrowStyling(range_);
        break;
    case EditMode::REPLACE:
        giveCurrentStylesTo(inverse.get());
        // The range is cleared first so that only the list's stylings remain in it; with an empty
        // list it ends up plain.
        document.removeStylings(range_);
        if (hasOldStyles_)
            document.overrideStylings(StyleList(oldStyles_));
        break;
    default:
        break;
    }
    return inverse;
}

bool StylingCommand::followOutsideChange(const HistoryShift& shift, HistoryShift&) {
    // A change in another document does not move these positions, so the command stays valid as it
    // is.
    if (document_.get() != &shift.getDocument())
        return true;
    if (!shift.mapRange(range_))
        return false;
    if (!hasOldStyles_)
        return true;
    // The saved range and the stylings are in document positions as well and must move along with
    // the command's own range; false reports that one of them could not be mapped.
    return shift.mapRange(oldStylesRange_) && shift.mapStyles(oldStyles_);
}
