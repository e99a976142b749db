#pragma once

#include <boost/shared_ptr.hpp>

#include <deque>
#include <list>
#include <ostream>
#include <string>
#include <utility>

/// The formatting commands of imported rich text (stored as int).
enum CommandEnum : int {
    COMMAND_UNKNOWN = 0,
    COMMAND_BOLD = 1,
    COMMAND_ITALIC = 2,
    COMMAND_UNDERLINE = 3,
    COMMAND_STRIKETHROUGH = 4,
    COMMAND_NO_UNDERLINE = 5,
    COMMAND_PARAGRAPH = 6,
    COMMAND_LINE = 7,
    COMMAND_RESET = 8,
};

/// One formatting command; immutable and shared between the command lists of several runs.
class ControlCommand {
public:
    explicit ControlCommand(CommandEnum command) : command_(command) {}

    CommandEnum getCommandEnum() const { return command_; }
    bool isKnown() const { return command_ != COMMAND_UNKNOWN; }
    bool operator==(const ControlCommand& other) const { return command_ == other.command_; }

    /// Bold, italic, underline and strikethrough: switched off by a zero parameter.
    static bool isToggleCommand(CommandEnum command);
    /// "UNKNOWN", "bold", "italic", "underline", "reset"; "UNDEFINED" for every other value.
    static std::string getCommandName(CommandEnum command);
    std::string getName() const { return getCommandName(command_); }
    /// <cc name="..."/>
    std::string toString() const;

private:
    CommandEnum command_;
};

using ControlCommandPtr = boost::shared_ptr<ControlCommand>;
using CommandList = std::list<ControlCommandPtr>;

namespace ka::rtf {

/// The name of a command value for logs ("bold", "no_underline", ...); nothing outside 0..8.
std::ostream& operator<<(std::ostream& out, CommandEnum command);

/// A run of UTF-8 text with the set of commands in force for all of it (each value at most
/// once). Widths and positions count bytes of the UTF-8 text.
class TextElement {
public:
    /// A first element: empty text, no commands.
    TextElement() = default;
    /// Empty text with a copy of the previous element's commands (none for a null pointer).
    explicit TextElement(const boost::shared_ptr<TextElement>& previous);

    int getWidth() const { return static_cast<int>(text_.size()); }
    void appendText(const std::string& text) { text_ += text; }
    /// Throws std::out_of_range for a position beyond the width.
    void insertText(int pos, const std::string& text);
    std::string getText() const { return text_; }
    /// The text without a copy (for readers walking a large model).
    const std::string& text() const { return text_; }

    /// Adds the command unless an equal one is in force already: the commands are a set, so
    /// that repeated switches cost nothing.
    void addCommand(const ControlCommandPtr& command);
    bool hasCommand(CommandEnum command) const;
    /// Removes every command of the same value.
    void removeCommand(const ControlCommandPtr& command);
    void clearCommands() { commands_.clear(); }
    /// The commands of the list, each value once.
    void setActiveCommands(const CommandList& commands);
    CommandList getActiveCommands() const { return commands_; }
    CommandList::const_iterator getActiveCommandsBegin() const { return commands_.begin(); }
    CommandList::const_iterator getActiveCommandsEnd() const { return commands_.end(); }

    /// Cuts the text at the byte position: this element keeps the bytes before it, the returned
    /// element holds the rest with a copy of the commands. Throws std::out_of_range beyond the
    /// width (this element is unchanged then).
    boost::shared_ptr<TextElement> splitElement(int pos);

    /// <te text="..." commands="bold italic " /> and a line feed (diagnostics only).
    std::string toString() const;

private:
    std::string text_;
    CommandList commands_;
};

using TextElementPtr = boost::shared_ptr<TextElement>;

/// The import document model: the runs of an imported rich text in order, plus the header
/// values that the RTF reader finds. Never empty: the last element is the current one, which
/// all appending and command changes act on. Commands change only on an element without text;
/// a change after text opens a new element, so each element's commands hold for all its text.
class KaDocument {
public:
    struct Info {
        std::string comment;
        std::string speakerList;
        std::string tsFormat;
    };

    KaDocument();
    /// The first element holds the text.
    explicit KaDocument(const std::string& text);
    KaDocument(KaDocument&&) noexcept = default;
    KaDocument& operator=(KaDocument&&) noexcept = default;
    KaDocument(const KaDocument&) = delete;
    KaDocument& operator=(const KaDocument&) = delete;

    void setComment(std::string comment) { info_.comment = std::move(comment); }
    void setSpeakerList(std::string list) { info_.speakerList = std::move(list); }
    void setTsFormat(std::string format) { info_.tsFormat = std::move(format); }
    std::string getComment() const { return info_.comment; }
    std::string getSpeakerList() const { return info_.speakerList; }
    std::string getTsFormat() const { return info_.tsFormat; }

    std::list<TextElementPtr>::const_iterator getElementsBegin() const { return elements_.begin(); }
    std::list<TextElementPtr>::const_iterator getElementsEnd() const { return elements_.end(); }
    std::size_t getElementCount() const { return elements_.size(); }

    /// Appends to the current element.
    void addText(std::string text) { elements_.back()->appendText(text); }
    /// Appends an element with empty text and the current commands and makes it current.
    TextElementPtr addTextElement();
    TextElementPtr addTextElement(const std::string& text);

    /// Whether the current element's commands hold the command.
    bool isInForce(CommandEnum command) const { return elements_.back()->hasCommand(command); }

    void appendCommand(const ControlCommandPtr& command);
    void removeCommand(const ControlCommandPtr& command);
    void resetCommands();

    void startCommand(CommandEnum command);
    void stopCommand(CommandEnum command);
    /// A character-format word with its parameter: a toggle with 0 stops, underline-off stops
    /// underline, everything else starts.
    void evaluateCommand(CommandEnum command, int param);

    /// Group start and end; a restore without a saved list does nothing.
    void saveCommands();
    void restoreCommands();
    /// Drops the most recently saved list without applying it (a group that did not match).
    void discardSavedCommands();
    std::size_t getSavedCommandsDepth() const { return commandStack_.size(); }

    /// The element holding the byte offset and the offset at which it starts; an offset on a
    /// boundary belongs to the earlier element. Throws std::out_of_range ("Position is not in
    /// text range.") below 0 or beyond the total width.
    std::pair<TextElementPtr, int> getElementForOffset(int offset) const;

    std::string toString() const;
    std::ostream& operator<<(std::ostream& out) const;

private:
    void openRunForChange();

    Info info_;
    std::list<TextElementPtr> elements_;
    std::deque<CommandList> commandStack_;
};

} // namespace ka::rtf
