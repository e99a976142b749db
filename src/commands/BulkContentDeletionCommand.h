#pragma once

#include "commands/Command.h"
#include "utils/Range.h"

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
/// Stretches that are empty, overlap, are out of order or reach outside the content are
/// refused with `std::out_of_range` before any change. Undo restores the state before exactly;
/// redo runs the deletion again on the data as it then is.
class BulkContentDeletionCommand : public Command {
public:
    BulkContentDeletionCommand(const std::shared_ptr<Document>& document,
                               std::vector<Range> ranges);

    std::unique_ptr<Command> doStuff() override;

private:
    std::shared_ptr<Document> document_;
    std::vector<Range> ranges_;
};
