#pragma once

#include <memory>
#include <optional>
#include <vector>

class Document;
class Passage;

/// The passages of one document that an edit of its content moves together: every registered
/// passage starting at or after `getFrom()` (before the move) moves by `getOffset()`, its length
/// unchanged. The registry sends one before the move and the same object after it, so that
/// observers of typing pay per edit, not per passage behind the caret. GUI thread only.
class PassageMove {
public:
    PassageMove(std::shared_ptr<Document> document, int from, int offset)
        : document_(std::move(document)), from_(from), offset_(offset) {}

    const std::shared_ptr<Document>& getDocument() const { return document_; }
    int getFrom() const { return from_; }
    int getOffset() const { return offset_; }

    /// The moved passages: codings, then comments, then meta-information ranges, each in
    /// passage order. Collected on the first call (for observers that need them one by one);
    /// asked before the move they are those starting at or after `getFrom()`, after it those
    /// the move took.
    const std::vector<std::shared_ptr<Passage>>& getPassages() const;

private:
    friend class PassageBulkEdits; // records what the move took

    std::shared_ptr<Document> document_;
    int from_;
    int offset_;
    /// Set by the registry while it moves the passages, in the order of `getPassages`.
    std::vector<const Passage*> moved_;
    bool done_ = false;
    mutable std::optional<std::vector<std::shared_ptr<Passage>>> passages_;
};
