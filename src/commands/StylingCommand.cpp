#include "commands/StylingCommand.h"

#include "data/Document.h"

#include <utility>

StylingCommand::StylingCommand(const std::shared_ptr<Document>& document, const Range& range,
                               Style style, EditMode mode)
    : document_(document), range_(range), style_(style), mode_(mode) {
    setProject(document ? document->getProject() : nullptr);
}

StylingCommand::StylingCommand(const std::shared_ptr<Document>& document, const Range& range,
                               EditMode mode)
    : StylingCommand(document, range, STYLE_NONE, mode) {}

StylingCommand* StylingCommand::createInsertCommand(const std::shared_ptr<Document>& document,
                                                    const Range& range, Style style) {
    return new StylingCommand(document, range, style, EditMode::INSERT);
}

StylingCommand* StylingCommand::createAddCommand(const std::shared_ptr<Document>& document,
                                                 const Range& range, Style style) {
    auto* command = new StylingCommand(document, range, style, EditMode::INSERT);
    command->add_ = true;
    return command;
}

StylingCommand* StylingCommand::createDeleteCommand(const std::shared_ptr<Document>& document,
                                                    const Range& range, Style style) {
    return new StylingCommand(document, range, style, EditMode::DELETE);
}

StylingCommand* StylingCommand::createExpandCommand(const std::shared_ptr<Document>& document,
                                                    const Range& range) {
    return new StylingCommand(document, range, EditMode::EXPAND);
}

StylingCommand* StylingCommand::createNarrowCommand(const std::shared_ptr<Document>& document,
                                                    const Range& range) {
    return new StylingCommand(document, range, EditMode::NARROW);
}

StylingCommand*
StylingCommand::createInsertUnstyledCommand(const std::shared_ptr<Document>& document,
                                            const Range& range) {
    return new StylingCommand(document, range, EditMode::INSERT_UNSTYLED);
}

void StylingCommand::setOldStyles(StyleList styles, const Range& range) {
    oldStyles_ = std::move(styles);
    oldStylesRange_ = range;
    hasOldStyles_ = true;
}

Command* StylingCommand::getUndoCommand() const {
    switch (mode_) {
    case EditMode::INSERT:
        return new StylingCommand(document_, range_, style_, EditMode::DELETE);
    case EditMode::DELETE:
        // The value 0 is no style flag: the inverse's toggle changes nothing, and its saved
        // stylings put the deleted style back.
        return new StylingCommand(document_, range_, STYLE_NONE, EditMode::INSERT);
    case EditMode::INSERT_UNSTYLED:
    case EditMode::EXPAND:
        return new StylingCommand(document_, range_, EditMode::NARROW);
    case EditMode::NARROW:
        return new StylingCommand(document_, range_, EditMode::EXPAND);
    default:
        return new EmptyCommand(getProject());
    }
}

void StylingCommand::giveCurrentStylesTo(Command* inverse) const {
    if (auto* styling = dynamic_cast<StylingCommand*>(inverse))
        styling->setOldStyles(document_->getStylingsInRange(range_), range_);
}

Command* StylingCommand::doStuff() {
    Command* inverse = getUndoCommand();
    if (!document_)
        return inverse;
    Document& document = *document_;
    switch (mode_) {
    case EditMode::INSERT:
        giveCurrentStylesTo(inverse);
        if (add_)
            document.addStyling(range_, style_);
        else
            document.insertStyling(range_, style_);
        if (hasOldStyles_)
            document.overrideStylings(StyleList(oldStyles_));
        break;
    case EditMode::DELETE:
        giveCurrentStylesTo(inverse);
        document.removeStyling(range_, style_);
        if (hasOldStyles_)
            document.overrideStylings(StyleList(oldStyles_));
        break;
    case EditMode::INSERT_UNSTYLED:
        giveCurrentStylesTo(inverse);
        document.insertUnstyled(range_);
        break;
    case EditMode::EXPAND:
        document.expandStyling(range_);
        if (hasOldStyles_) {
            document.removeStylings(oldStylesRange_);
            document.overrideStylings(StyleList(oldStyles_));
        }
        break;
    case EditMode::NARROW:
        giveCurrentStylesTo(inverse);
        document.narrowStyling(range_);
        break;
    default:
        break;
    }
    return inverse;
}
