#pragma once

#include <memory>
#include <vector>

class Code;
class Memo;
class Memoable;
class Passage;
class SummaryFilterData;
class Text;

/// Gathers what the summary shows for the one item of a summary filter record (a text, an AI
/// dialog, a code or a group, chosen in that order of precedence): the codings and the memos to
/// be shown whole, by the record's three toggles. Documents covered whole by one passage keep
/// only that passage, and invisible passages go, except those inside the memo of a comment.
///
/// Holds no state; reads only the registries. Nothing is sorted here: the lists are in the
/// order gathered. An item that no longer exists gives empty content. GUI thread only (it reads
/// the registries the GUI changes).
class SummaryContentCollector {
public:
    struct Content {
        /// What is shown: codings, and ranges over whole memos.
        std::vector<std::shared_ptr<Passage>> passages;
        /// The memos shown whole (each also stands in `passages` after `collect`).
        std::vector<std::shared_ptr<Memo>> memos;
    };

    Content collect(const SummaryFilterData& data) const;

    /// The item the record's precedence chooses; null when there is none or it no longer
    /// exists: expired, or a code already taken from its parent's children while its deletion
    /// runs (the filter still holds it until the deletion's notice).
    static std::shared_ptr<Memoable> chosenItem(const SummaryFilterData& data);

    /// Appends the codings of the text, then those in its own memos, then those in the memos
    /// of each of its comments.
    void addCodingsForText(std::vector<std::shared_ptr<Passage>>& list,
                           const std::shared_ptr<Text>& text) const;
    /// Appends the plain memos of the text's comments that cover at least one character.
    void addCommentsForText(std::vector<std::shared_ptr<Memo>>& list,
                            const std::shared_ptr<Text>& text) const;
    /// Appends the memos of the comments that belong to the code: for the memo pseudo-code the
    /// plain memos of every comment, for the AI memo pseudo-code every memo of every AI comment,
    /// for any other code the plain memos of the comments over each of its codings (a comment
    /// over several codings once per coding).
    void addCommentsForCode(std::vector<std::shared_ptr<Memo>>& list,
                            const std::shared_ptr<Code>& code) const;
    /// Appends to the passages a range over each whole memo of the memo list.
    void addMemosAsDocRanges(Content& content) const;
    /// Removes the invisible passages, except those in memos owned by a comment.
    void removeInvisiblePassages(Content& content) const;
    /// For each document with a passage covering it whole, keeps only the first such passage of
    /// it; the order of the remaining passages stays.
    void reduceWholeDocuments(Content& content) const;
};
