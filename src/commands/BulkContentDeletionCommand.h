#pragma once

#include "commands/Command.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class Document;

/// Deletes many separate stretches of one document's content as one step, at a cost that grows
/// with the size of the document and not with the number of stretches times that size (the
/// speaker markers that deleting a person leaves without a turn). One position map moves
/// content, paragraph starts, styles, timestamps and every passage in one go, with one document
/// notice that carries the map; what the deletions of the stretches one by one would do besides
/// is done once: passages that lose all their text go (a comment with its memos), passages that
/// come to touch a partner they merge with go through their merging chains, and person ranges
/// that start at a deletion point without a speaker marker are repaired.
///
/// A stretch may be replaced by a short text instead (a blank where two paragraphs are joined):
/// it counts as typed at the stretch's end before the stretch goes, so a passage that ends there
/// takes it when its policy appends typed text (person ranges) and one that starts there begins
/// after it.
///
/// Stretches that are empty, overlap, are out of order or reach outside the content are
/// refused with `std::out_of_range` before any change. Undo restores the state before exactly;
/// redo executes the commands of the first run again, so it brings back the same passage
/// objects (merged and repaired ones included).
class BulkContentDeletionCommand : public Command {
public:
    BulkContentDeletionCommand(const std::shared_ptr<Document>& document,
                               std::vector<Range> ranges);
    /// Stretch i is replaced by replacements[i] (the lists have the same length; an empty text
    /// deletes). The replacements hold no paragraph separator.
    BulkContentDeletionCommand(const std::shared_ptr<Document>& document, std::vector<Range> ranges,
                               std::vector<kastr> replacements);

    std::unique_ptr<Command> doStuff() override;
    /// Cannot follow a change of its own document.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

private:
    std::shared_ptr<Document> document_;
    std::vector<Range> ranges_;
    std::vector<kastr> replacements_; ///< empty: every stretch is deleted
    /// The commands the first run executed (with a stack), for redo.
    std::vector<std::unique_ptr<Command>> nested_;
};
