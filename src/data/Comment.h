#pragma once

#include "data/Memoable.h"
#include "data/Passage.h"

/// A comment: a passage that owns memos. Its memos are the comment's text.
class Comment : public Passage, public Memoable {
public:
    Comment(const std::shared_ptr<Document>& document, const Range& range);

    // A comment is tagged both as a passage kind and as a data item kind.
    using TypedObject<PassageType>::matchesExactType;
    using TypedObject<DataItemType>::matchesExactType;

    std::shared_ptr<Passage> clone() const override;
    std::string toString() const override;
    /// The commented stretch of the document.
    kastr getName() const override;

    /// Display order of comments: the one that ends first comes first; at equal ends the one
    /// created later (in whole seconds) first; within the same second a plain comment before
    /// an AI comment.
    static bool displayBefore(const Comment& a, const Comment& b);
    /// The one-line description "- ", the opening quote sign, the commented text (as plain
    /// content; for a range of more than 60 characters its first and last words joined by
    /// " ... "), the closing quote sign and " -". Empty when the document is the null document
    /// or has no content.
    kastr getShortInfo() const;
    /// Whether the document is one of this comment's memos.
    bool isMemoOfComment(const Document* document) const { return hasMemo(document); }

protected:
    Comment(const std::shared_ptr<Document>& document, const Range& range, bool ai);
};

/// A comment of the AI assistant (its memos are AI impulses and the user's memos on them).
class AIComment : public Comment {
public:
    AIComment(const std::shared_ptr<Document>& document, const Range& range);
    std::shared_ptr<Passage> clone() const override;
};
