/*
 * Builds imported rich text as a list of runs, each carrying the formatting commands in force for
 * all of its text. Text and command changes go to the last run; a change after text first opens a
 * new run that starts with a copy of the previous run's commands. Group handling pushes a copy of
 * the current command list and later either applies or drops it, so saves must be matched by
 * restores or discards in reverse order.
 */
#include "import/rtf/KaDocument.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <stdexcept>

bool ControlCommand::isToggleCommand(CommandEnum command) {
    // Relies on the enum order: bold to strikethrough are 1 to 4, so a value inserted between them
    // would become a toggle too.
    return command >= COMMAND_BOLD && command <= COMMAND_STRIKETHROUGH;
}

std::string ControlCommand::getCommandName(CommandEnum command) {
    switch (command) {
    case COMMAND_UNKNOWN:
        return "UNKNOWN";
    case COMMAND_BOLD:
        return "bold";
    case COMMAND_ITALIC:
        return "italic";
    case COMMAND_UNDERLINE:
        return "underline";
    case COMMAND_RESET:
        return "reset";
    default:
        return "UNDEFINED";
    }
}

std::string ControlCommand::toString() const {
    return "<cc name=\"" + getName() + "\"/>";
}

namespace ka::rtf {

std::ostream& operator<<(std::ostream& out, CommandEnum command) {
    // Indexed by the command value, so the entries must stay in enum order and end with the one
    // for COMMAND_RESET.
    static const char* const names[] = {"unknown",   "bold",          "italic",
                                        "underline", "strikethrough", "no_underline",
                                        "paragraph", "line",          "reset"};
    if (command >= 0 && command <= COMMAND_RESET)
        out << names[command];
    return out;
}

TextElement::TextElement(const boost::shared_ptr<TextElement>& previous) {
    if (previous)
        commands_ = previous->commands_;
}

void TextElement::insertText(int pos, const std::string& text) {
    if (pos < 0)
        throw std::out_of_range("TextElement::insertText");
    // A position equal to the width appends; the string itself throws for anything larger.
    text_.insert(static_cast<std::size_t>(pos), text);
}

void TextElement::addCommand(const ControlCommandPtr& command) {
    if (command && !hasCommand(command->getCommandEnum()))
        commands_.push_back(command);
}

bool TextElement::hasCommand(CommandEnum command) const {
    return std::any_of(commands_.begin(), commands_.end(), [command](const ControlCommandPtr& c) {
        return c->getCommandEnum() == command;
    });
}

void TextElement::setActiveCommands(const CommandList& commands) {
    commands_.clear();
    for (const auto& command : commands)
        addCommand(command);
}

void TextElement::removeCommand(const ControlCommandPtr& command) {
    // Compares values, not pointers, so a freshly made command removes the shared one in the list.
    // The argument must not be null.
    commands_.remove_if([&](const ControlCommandPtr& c) { return *c == *command; });
}

boost::shared_ptr<TextElement> TextElement::splitElement(int pos) {
    if (pos < 0)
        throw std::out_of_range("TextElement::splitElement");
    auto rest = boost::make_shared<TextElement>();
    // Copying the tail before shortening keeps this text whole if the position is rejected.
    // Splitting "abcdef" at 2 leaves "ab" here and "cdef" in the rest; at 6 the rest is empty.
    rest->text_ = text_.substr(static_cast<std::size_t>(pos)); // throws beyond the width
    rest->commands_ = commands_;
    text_.resize(static_cast<std::size_t>(pos));
    return rest;
}

std::string TextElement::toString() const {
    std::string out = "<te text=\"" + text_ + "\" commands=\"";
    for (const auto& command : commands_)
        out += command->getName() + " ";
    out += "\" />\n";
    return out;
}

KaDocument::KaDocument() {
    elements_.push_back(boost::make_shared<TextElement>());
}

KaDocument::KaDocument(const std::string& text) : KaDocument() {
    elements_.back()->appendText(text);
}

TextElementPtr KaDocument::addTextElement() {
    auto element = boost::make_shared<TextElement>(elements_.back());
    elements_.push_back(element);
    return element;
}

TextElementPtr KaDocument::addTextElement(const std::string& text) {
    auto element = addTextElement();
    element->appendText(text);
    return element;
}

void KaDocument::openRunForChange() {
    // Successive changes without text between them share one empty run, so bold followed by italic
    // opens at most one.
    if (elements_.back()->getWidth() != 0)
        addTextElement();
}

void KaDocument::appendCommand(const ControlCommandPtr& command) {
    openRunForChange();
    elements_.back()->addCommand(command);
}

void KaDocument::removeCommand(const ControlCommandPtr& command) {
    openRunForChange();
    elements_.back()->removeCommand(command);
}

void KaDocument::resetCommands() {
    openRunForChange();
    elements_.back()->clearCommands();
}

void KaDocument::startCommand(CommandEnum command) {
    if (command == COMMAND_UNKNOWN)
        return;
    if (command == COMMAND_RESET)
        resetCommands();
    // Reached for a reset too, which leaves the reset command as the only one in the list.
    appendCommand(boost::make_shared<ControlCommand>(command));
}

void KaDocument::stopCommand(CommandEnum command) {
    if (command == COMMAND_UNKNOWN)
        return;
    removeCommand(boost::make_shared<ControlCommand>(command));
}

void KaDocument::evaluateCommand(CommandEnum command, int param) {
    // Tested first because this value lies outside the toggle range; its parameter is ignored.
    // Bold with 0 stops bold, bold with 1 starts it.
    if (command == COMMAND_NO_UNDERLINE)
        stopCommand(COMMAND_UNDERLINE);
    else if (ControlCommand::isToggleCommand(command) && param == 0)
        stopCommand(command);
    else
        startCommand(command);
}

void KaDocument::saveCommands() {
    commandStack_.push_back(elements_.back()->getActiveCommands());
}

void KaDocument::restoreCommands() {
    if (commandStack_.empty())
        return;
    openRunForChange();
    // Must follow openRunForChange, or text already in the run would change its formatting.
    elements_.back()->setActiveCommands(commandStack_.back());
    commandStack_.pop_back();
}

void KaDocument::discardSavedCommands() {
    // Runs added since the save keep their text and commands; only the stack entry goes.
    if (!commandStack_.empty())
        commandStack_.pop_back();
}

std::pair<TextElementPtr, int> KaDocument::getElementForOffset(int offset) const {
    if (offset >= 0) {
        long start = 0;
        for (const auto& element : elements_) {
            const long end = start + element->getWidth();
            // With widths 3 and 4, offset 3 gives the first run with start 0, and offset 4 the
            // second with start 3.
            if (end >= offset)
                return {element, static_cast<int>(start)};
            start = end;
        }
    }
    throw std::out_of_range("Position is not in text range.");
}

std::string KaDocument::toString() const {
    std::string out;
    for (const auto& element : elements_)
        out += element->toString();
    return out;
}

std::ostream& KaDocument::operator<<(std::ostream& out) const {
    // As a member it takes the document as left operand: document << stream.
    return out << toString();
}

} // namespace ka::rtf
