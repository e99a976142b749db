#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "data/PassageRegistry.h"
#include "utils/Range.h"

#include <memory>
#include <utility>
#include <vector>

class Code;
class CommandChain;
class Coding;
class Comment;
class Document;
class Memo;
class MetaInfo;
class MetaInfoRange;
class Passage;
class Person;

/// The one command through which codings, comments and meta-information ranges enter, leave
/// and change in the passage registry, and through which a document's passages follow a
/// content edit. The command holds its passage, document and code shared, so a passage deleted
/// by a command stays alive while the undo history refers to it and comes back as the same
/// object with the same id.
///
/// Three layers:
///  - factories (`create...`) return one command in one mode; the caller executes it;
///  - chain functions (`chain...`) add the steps of a merging operation to a `CommandChain`;
///    the passage handed back through the out parameter is the one that will be registered
///    once the chain has run (the chain's commands are created only when it runs);
///  - execute functions build their own chain (no undo context) and run it as one undo step.
///
/// A new or changed passage absorbs every registered passage of its kind that overlaps or
/// touches it (same code object; same comment kind; equal meta information accepted by the
/// merge intent): the partners and the changed passage leave the registry and one fresh
/// passage covering them all is inserted. A merge never enlarges a registered passage in place.
///
/// A null passage or document is refused silently: no step, a null result.
///
/// GUI thread only; nothing here tests range locks.
class PassageCommand : public Command {
public:
    using MemosAt = std::pair<int, std::vector<std::shared_ptr<Memo>>>;

    // --- factories --------------------------------------------------------------------------

    /// Registers a coding or meta-information range. Registered passages of the same kind that
    /// it overlaps or touches are absorbed: they are deleted (nested, undoable) and the
    /// passage's range grows to cover them.
    static std::unique_ptr<PassageCommand>
    createInsertPassageCommand(const std::shared_ptr<Passage>& passage);
    /// Registers the passage as it is, without looking for partners; `merged` are the
    /// passages it replaces (handed to the before-insert notice).
    static std::unique_ptr<PassageCommand>
    createInsertPassageOnlyCommand(const std::shared_ptr<Passage>& passage,
                                   const std::vector<std::shared_ptr<Passage>>& merged);
    /// Unregisters the passage. When it is the destination of an anchor, the anchor's initial
    /// reference is first set to the title of the passage's text (empty for other documents).
    static std::unique_ptr<PassageCommand>
    createDeletePassageCommand(const std::shared_ptr<Passage>& passage);
    static std::unique_ptr<PassageCommand>
    createDeletePassageOnlyCommand(const std::shared_ptr<Passage>& passage);
    static std::unique_ptr<PassageCommand>
    createSetRangeOnlyCommand(const std::shared_ptr<Passage>& passage, const Range& range);
    static std::unique_ptr<PassageCommand>
    createSetCodeOnlyCommand(const std::shared_ptr<Coding>& coding,
                             const std::shared_ptr<Code>& code);
    /// The document's passages follow an insertion of content at `range`.
    static std::unique_ptr<PassageCommand>
    createExpandCommand(const std::shared_ptr<Document>& document, const Range& range);
    /// The document's passages follow a deletion of the content `range`.
    static std::unique_ptr<PassageCommand>
    createNarrowCommand(const std::shared_ptr<Document>& document, const Range& range);
    /// Shifts the passage's start by `offset`; the length stays.
    static std::unique_ptr<PassageCommand>
    createMoveCommand(const std::shared_ptr<Passage>& passage, int offset);
    /// Shifts every registered passage of the document whose start is at or after `from` by
    /// `offset`, in one command with one notice pair per passage (codings, then comments, then
    /// meta-information ranges, each in passage order): what the
    /// content edits use for the passages behind the edit. The command and its inverse record
    /// only the position, so the undo history does not grow with the number of passages; the
    /// inverse moves back exactly the passages moved, because nothing else can start at or
    /// after `from + offset` once every later change has been undone.
    static std::unique_ptr<PassageCommand>
    createMoveCommand(const std::shared_ptr<Document>& document, int from, int offset);

    /// The passages the given one may merge with at its own range (comments: comment
    /// candidates; codings: coding candidates; meta-information ranges: by merge policy on
    /// both sides); empty for anything else.
    static std::vector<std::shared_ptr<Passage>>
    findMergeCandidatesFor(const std::shared_ptr<Passage>& passage);

    // --- codings ----------------------------------------------------------------------------

    static void chainNewCoding(CommandChain& chain, const std::shared_ptr<Document>& document,
                               const Range& range, const std::shared_ptr<Code>& code,
                               std::shared_ptr<Coding>& result);
    static std::shared_ptr<Coding> executeNewCoding(const std::shared_ptr<Document>& document,
                                                    const Range& range,
                                                    const std::shared_ptr<Code>& code);
    static void chainModifyCoding(CommandChain& chain, const std::shared_ptr<Coding>& coding,
                                  const Range& range, std::shared_ptr<Coding>& result);
    static std::shared_ptr<Coding> executeModifyCoding(const std::shared_ptr<Coding>& coding,
                                                       const Range& range);
    static void chainSetCode(CommandChain& chain, const std::shared_ptr<Coding>& coding,
                             const std::shared_ptr<Code>& code, std::shared_ptr<Coding>& result);
    static std::shared_ptr<Coding> executeSetCode(const std::shared_ptr<Coding>& coding,
                                                  const std::shared_ptr<Code>& code);

    // --- meta-information ranges ------------------------------------------------------------

    static void chainNewMetaInfoRange(CommandChain& chain, const std::shared_ptr<MetaInfo>& info,
                                      const std::shared_ptr<Document>& document, const Range& range,
                                      std::shared_ptr<MetaInfoRange>& result, MergeIntent intent);
    /// Merges by policy on both sides.
    static std::shared_ptr<MetaInfoRange>
    executeNewMetaInfoRange(const std::shared_ptr<MetaInfo>& info,
                            const std::shared_ptr<Document>& document, const Range& range);
    /// As the execute form, outside undo (the project counts as changed): for readers,
    /// importers and answers that arrive from outside.
    static std::shared_ptr<MetaInfoRange>
    fireNewMetaInfoRange(const std::shared_ptr<MetaInfo>& info,
                         const std::shared_ptr<Document>& document, const Range& range,
                         MergeIntent intent);
    static void chainModifyMetaInfoRange(CommandChain& chain,
                                         const std::shared_ptr<MetaInfoRange>& metaInfoRange,
                                         const Range& range, std::shared_ptr<MetaInfoRange>& result,
                                         MergeIntent intent);
    /// Merges by policy on both sides.
    static std::shared_ptr<MetaInfoRange>
    executeModifyMetaInfoRange(const std::shared_ptr<MetaInfoRange>& metaInfoRange,
                               const Range& range);

    /// Gives a coding, comment or meta-information range the range through the merging modify
    /// chain of its kind (its own undo step, nested in a running edit); other passages stay.
    static void executeModifyPassage(const std::shared_ptr<Passage>& passage, const Range& range);
    /// Deletes a passage: a comment with its memos, anything else on its own.
    static void executeDeletePassage(const std::shared_ptr<Passage>& passage);

    // --- comments ---------------------------------------------------------------------------

    /// Adds nothing and sets `result` to null when the document does not allow memos.
    static void chainNewComment(CommandChain& chain, const std::shared_ptr<Document>& document,
                                const Range& range, std::shared_ptr<Comment>& result);
    /// Null (and no undo step) when the document does not allow memos.
    static std::shared_ptr<Comment> executeNewComment(const std::shared_ptr<Document>& document,
                                                      const Range& range);
    static void chainNewAIComment(CommandChain& chain, const std::shared_ptr<Document>& document,
                                  const Range& range, std::shared_ptr<Comment>& result);
    static std::shared_ptr<Comment> executeNewAIComment(const std::shared_ptr<Document>& document,
                                                        const Range& range);
    /// A new comment gets one fresh memo (an AI impulse for an AI comment) first in its list,
    /// followed by the memos of the comments it absorbs in the text order of those comments.
    static void chainNewCommentImpl(CommandChain& chain, const std::shared_ptr<Document>& document,
                                    const Range& range, std::shared_ptr<Comment>& result, bool ai);
    static void chainModifyComment(CommandChain& chain, const std::shared_ptr<Comment>& comment,
                                   const Range& range, std::shared_ptr<Comment>& result);
    static std::shared_ptr<Comment> executeModifyComment(const std::shared_ptr<Comment>& comment,
                                                         const Range& range);
    /// Deletes every memo of the comment (as document deletions), then the comment.
    static void chainDeleteComment(CommandChain& chain, const std::shared_ptr<Comment>& comment);
    static void executeDeleteComment(const std::shared_ptr<Comment>& comment);
    /// Moves the memos to the end of the comment's list, the groups ordered by their position
    /// (stable), each group's memos in their own order.
    static void chainMoveMemosInTextOrder(CommandChain& chain, std::vector<MemosAt> memos,
                                          const std::shared_ptr<Comment>& comment);

    // --- person ranges (PersonRangeChains.cpp) ----------------------------------------------
    // A person range is a meta-information range of a person's meta information: the text the
    // person speaks. It starts at a speaker marker (U+F476) at a paragraph start.

    /// One planned operation on person ranges.
    struct PersonRangeOp {
        int kind = 0;                                 ///< DELETE_RANGE, MODIFY_RANGE or NEW_RANGE
        std::shared_ptr<MetaInfoRange> metaInfoRange; ///< the range to delete or modify
        std::shared_ptr<MetaInfo> metaInfo; ///< a new range cut from an existing one: its info
        std::shared_ptr<Person> person;     ///< the new range of the marked person
        std::shared_ptr<Document> document; ///< the document of a new range
        Range range;                        ///< the new range of a modified or new range
    };
    static constexpr int DELETE_RANGE = 0;
    static constexpr int MODIFY_RANGE = 1;
    static constexpr int NEW_RANGE = 2;

    /// What marking the range as the person's does to the person ranges of the document: with
    /// extend, the range first reaches up to the next person range (or the end) unless its end
    /// lies inside one; other persons' ranges it meets are deleted, trimmed or split (last
    /// first); the marked range comes last.
    static std::vector<PersonRangeOp>
    planInsertPersonRange(const std::shared_ptr<Person>& person,
                          const std::shared_ptr<Document>& document, const Range& range,
                          bool extend);
    /// The steps of one planned operation. A modification merges by policy; a new range with the
    /// given intent.
    static void chainPersonRangeOp(CommandChain& chain, const PersonRangeOp& op,
                                   std::shared_ptr<MetaInfoRange>& result, MergeIntent intent);
    /// Plans (extending the range) and adds one deferred step per operation, so each operation
    /// is built after the earlier ones have run.
    static void chainInsertPersonRange(CommandChain& chain, const std::shared_ptr<Person>& person,
                                       const std::shared_ptr<Document>& document,
                                       const Range& range, MergeIntent intent);
    /// One undo step; nothing for a null person or one whose document is gone.
    static void executeInsertPersonRange(const std::shared_ptr<Person>& person,
                                         const std::shared_ptr<Document>& document,
                                         const Range& range, MergeIntent intent);
    /// Deletes the range; the person ranges that end where it starts take over its text.
    static void chainDeletePersonRangeSteps(CommandChain& chain,
                                            const std::shared_ptr<MetaInfoRange>& range);
    static void chainDeletePersonRange(CommandChain& chain,
                                       const std::shared_ptr<MetaInfoRange>& range);
    /// The same steps in the undo group of the command.
    static void bundleDeletePersonRange(Command* command,
                                        const std::shared_ptr<MetaInfoRange>& range);
    static void executeDeletePersonRange(const std::shared_ptr<MetaInfoRange>& range);
    /// Repairs after the range's content was removed: a person range starting inside it that
    /// no longer starts at a speaker marker at a paragraph start gives its text away; when a
    /// later paragraph of its text starts with a speaker marker, the person gets a range again
    /// from that marker to the old end.
    static void chainAdjustPersonRanges(CommandChain& chain,
                                        const std::shared_ptr<Document>& document,
                                        const Range& range);
    /// One undo step (nested in the removal that calls it).
    static void executeAdjustPersonRanges(const std::shared_ptr<Document>& document,
                                          const Range& range);

    // --- the command ------------------------------------------------------------------------

    std::unique_ptr<Command> doStuff() override;
    /// Moves the range it keeps (a shift's position, a range to set, the stretch passages follow)
    /// and those of the commands it runs again on redo; passages themselves move with the
    /// content.
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;
    /// The inverse, built from the state before the change.
    std::unique_ptr<Command> getUndoCommand();

    EditMode getMode() const { return mode_; }
    const std::shared_ptr<Passage>& getPassage() const { return passage_; }
    const Range& getRange() const { return range_; }
    int getOffset() const { return offset_; }
    bool isOnly() const { return only_; }
    /// Whether the command sets a passage's range and nothing else (no partners, no code).
    bool setsRangeOnly() const { return mode_ == EditMode::CHANGE && only_ && passage_ && !code_; }

    /// Typing joined into one undo step: both move back the passages behind a text insertion
    /// of the same document (the shifts that undo insertions), and `next` undoes an insertion
    /// right behind the one this command undoes.
    bool canAbsorb(const PassageCommand& next) const;
    /// This command then moves back by both insertions, from behind the second.
    void absorb(const PassageCommand& next);
    /// Makes the passage one that such a shift narrows back by its offset before it moves the
    /// passages behind (the passages the insertions widened): what the passage's own range
    /// inverse did, without an undo entry per passage.
    void addWidened(const std::shared_ptr<Passage>& passage) { widened_.push_back(passage); }
    const std::vector<std::shared_ptr<Passage>>& getWidened() const { return widened_; }

private:
    PassageCommand(EditMode mode, const std::shared_ptr<Project>& project);
    static std::unique_ptr<PassageCommand> onPassage(EditMode mode,
                                                     const std::shared_ptr<Passage>& passage);

    void doInsertPassage();
    void doRemovePassage();
    void doChangePassage();
    void doMovePassage();

    std::shared_ptr<Document> document_;
    std::shared_ptr<Passage> passage_;
    std::shared_ptr<Code> code_;
    Range range_ = Range::NULL_RANGE;
    int offset_ = 0;
    EditMode mode_ = EditMode::NEW;
    bool only_ = false;
    std::vector<std::shared_ptr<Passage>> mergedPassages_;
    // What the first run of a widening or narrowing did (merges of passages that came to
    // touch, removals of emptied ones), run again by its redo.
    std::vector<std::unique_ptr<Command>> nested_;
    // A shift's passages that change their length instead of their start.
    std::vector<std::shared_ptr<Passage>> widened_;
};
