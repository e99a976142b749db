#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "data/StyleList.h"
#include "utils/Range.h"

#include <memory>

class Document;

/// Changes the character styles of a document undoably. Explicit styling toggles, adds or
/// deletes one style flag over a range; the content commands keep the styles in step with
/// inserted text (expand, or insert-unstyled for plain text) and removed text (narrow).
///
/// Each run captures the stylings of its range before it changes them and hands them to its
/// inverse, so undo restores exactly the previous stylings of the range, not merely the reverse
/// operation. The document operations send their own change events; the command sends none.
class StylingCommand : public Command {
public:
    StylingCommand(const std::shared_ptr<Document>& document, const Range& range, Style style,
                   EditMode mode);
    StylingCommand(const std::shared_ptr<Document>& document, const Range& range, EditMode mode);

    /// Toggles the style over the range (the document's toggle rule).
    static std::unique_ptr<StylingCommand>
    createInsertCommand(const std::shared_ptr<Document>& document, const Range& range, Style style);
    /// Adds the style over the range without toggling (copying styles when merging projects).
    static std::unique_ptr<StylingCommand>
    createAddCommand(const std::shared_ptr<Document>& document, const Range& range, Style style);
    static std::unique_ptr<StylingCommand>
    createDeleteCommand(const std::shared_ptr<Document>& document, const Range& range, Style style);
    /// After text was inserted at the range: styles around it widen over it.
    static std::unique_ptr<StylingCommand>
    createExpandCommand(const std::shared_ptr<Document>& document, const Range& range);
    /// After text was removed at the range: the range's stylings go, later ones move back.
    static std::unique_ptr<StylingCommand>
    createNarrowCommand(const std::shared_ptr<Document>& document, const Range& range);
    /// After text was inserted at the range: later styles move, the new text stays plain.
    static std::unique_ptr<StylingCommand>
    createInsertUnstyledCommand(const std::shared_ptr<Document>& document, const Range& range);

    /// Within the range the stylings become exactly those of the list (document positions;
    /// what lies outside the range is ignored): many ranges restyled in one step, with one
    /// normalisation per flag instead of one per range. Undo puts the range's previous
    /// stylings back.
    static std::unique_ptr<StylingCommand>
    createReplaceCommand(const std::shared_ptr<Document>& document, const Range& range,
                         const StyleList& styles);

    /// The stylings (in document positions) that the command puts back after its change, and
    /// the range they were taken from. Set on inverses by the command that created them.
    void setOldStyles(StyleList styles, const Range& range);

    /// A new inverse for the current mode (an `EmptyCommand` for a mode without one).
    std::unique_ptr<Command> getUndoCommand() const;
    std::unique_ptr<Command> doStuff() override;
    /// Moves its range and the stylings it puts back.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

    EditMode getMode() const { return mode_; }
    const Range& getRange() const { return range_; }
    Style getStyle() const { return style_; }

    /// Typing joined into one undo step: both narrow the same document's styles (the inverses
    /// of text insertions) and `next`'s range starts where this one's ends.
    bool canAbsorb(const StylingCommand& next) const;
    /// This command's range then covers both.
    void absorb(const StylingCommand& next);

private:
    void giveCurrentStylesTo(Command* inverse) const;

    std::shared_ptr<Document> document_;
    Range range_;
    Style style_ = STYLE_NONE;
    EditMode mode_;
    StyleList oldStyles_;
    bool hasOldStyles_ = false;
    bool add_ = false;
    Range oldStylesRange_;
};
