#pragma once

#include "commands/Command.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class Document;

/// Inserts short texts at many positions of one document's content as one step, at a cost that
/// grows with the size of the document and not with the number of insertions times that size
/// (the speaker markers and paragraph breaks that a pasted transcript needs). The result is the
/// one the styled insertions one by one, from the last position to the first, give: content,
/// paragraph starts (those of the document moved, each insertion's own added), styles (a style
/// range reaching the position takes the text), timestamps (those at or behind a position move)
/// and passages (those starting at or behind a position move, those running over it take the
/// text, a person range ending there too), with one document notice carrying the map.
///
/// Taking text never brings two passages into contact that were apart, so passages merge only
/// when a passage that takes text already touches or overlaps a partner (a coding of the same
/// code, a comment of the same kind, a range of equal meta information). Then the insertions
/// run one by one, nested in this command, through the merging chains as single insertions do.
///
/// Positions must ascend strictly and lie in the content, and no text may be empty; otherwise
/// `std::out_of_range` before any change. Undo restores the state before exactly; redo
/// executes the commands of the first run again.
class BulkContentInsertionCommand : public Command {
public:
    struct Insertion {
        int position = 0;
        kastr text;
        std::vector<int> paraStarts; ///< relative to the inserted text, as a single insertion
    };

    BulkContentInsertionCommand(const std::shared_ptr<Document>& document,
                                std::vector<Insertion> insertions);

    std::unique_ptr<Command> doStuff() override;
    /// Cannot follow a change of its own document.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

    /// Whether the last run inserted one by one (a passage taking text had a partner).
    bool insertedOneByOne() const { return oneByOne_; }

private:
    void insertAtOnce();
    void insertOneByOne();

    std::shared_ptr<Document> document_;
    std::vector<Insertion> insertions_;
    bool oneByOne_ = false;
    /// The commands the first run executed (with a stack), for redo.
    std::vector<std::unique_ptr<Command>> nested_;
};
