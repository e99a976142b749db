#pragma once

#include "data/DataItemType.h"
#include "data/Subscription.h"
#include "data/TypedObject.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/Range.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class AIDialog;
class Code;
class DataItem;
class Group;
class Memo;
class Text;
class Coding;
class Comment;
class Document;
class MetaInfo;
class MetaInfoRange;
class Passage;
class PassageEvent;
class PassageRegistryObserver;
class Project;

/// Which merge partners a meta-information range accepts, for candidates starting before the
/// range (first) and at or after it (second): 0 asks the candidate's merge policy, 1 accepts,
/// any other value refuses.
struct MergeIntent {
    int first = 0;
    int second = 0;
};

/// The registered passages of every document: per document one list each of codings,
/// comments and meta-information ranges, every list kept sorted by `compare_pos_code` (start,
/// length, then code id), so registry order and passage order are the same and position
/// queries need not scan the whole list. Process-wide; mutations on the GUI thread, getters
/// (copies) on any thread.
class PassageRegistry {
public:
    using PassagePtr = std::shared_ptr<Passage>;

    /// New passages, not registered; each becomes the recent passage of its kind.
    static std::shared_ptr<Coding> create(const std::shared_ptr<Document>& document,
                                          const Range& range, const std::shared_ptr<Code>& code);
    static std::shared_ptr<Comment> create(const std::shared_ptr<Document>& document,
                                           const Range& range);
    static std::shared_ptr<Comment> createAIComment(const std::shared_ptr<Document>& document,
                                                    const Range& range);
    static std::shared_ptr<MetaInfoRange>
    createMetaInfoRange(const std::shared_ptr<Document>& document, const Range& range,
                        const std::shared_ptr<MetaInfo>& metaInfo);

    /// Lists the passage with its document's passages of its kind (a listed passage is left
    /// alone), makes it the recent one of its kind and, with notify (and the project and the
    /// document allowing it), sends `afterInsertPassage`.
    static void insert(const std::shared_ptr<Coding>& coding, bool notify = true);
    static void insert(const std::shared_ptr<Comment>& comment, bool notify = true);
    static void insert(const std::shared_ptr<MetaInfoRange>& range, bool notify = true);
    static void insert(const PassagePtr& passage, bool notify = true);
    /// Lists every coding without notice, under one lock; the last becomes the recent coding.
    static void bulkInsert(const std::vector<std::shared_ptr<Coding>>& codings);
    /// Lists every range without notice, under one lock; the last becomes the recent one.
    static void bulkInsert(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges);
    /// `beforeDeletePassage`, removal, `afterDeletePassage`; nothing for an unlisted passage.
    static void remove(const PassagePtr& passage);
    /// Removes the listed ones among the passages as `remove` does, in one pass over each list:
    /// every `beforeDeletePassage` (in the given order), the removal, then every
    /// `afterDeletePassage`. Unlisted and repeated passages are passed over.
    static void bulkRemove(const std::vector<PassagePtr>& passages);
    static void bulkRemove(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges);
    /// Removes every passage of the document (with notices).
    static void removeAll(const Document* document);
    /// Removes the passages of every document of the project, registered or not (memos, the
    /// prompt texts of AI meta information), with notices; used when the project goes.
    static void removeAll(const std::shared_ptr<Project>& project);

    static bool isPassageRegisteredAndRelevant(const Passage* passage);
    static PassagePtr getPassage(const Passage* passage);

    static std::shared_ptr<Coding> getRecentCoding();
    static std::shared_ptr<Comment> getRecentComment();
    static std::shared_ptr<MetaInfoRange> getRecentMetaInfoRange();

    /// All passages of the document (codings, comments, meta-information ranges), sorted.
    static std::vector<PassagePtr> getPassages(const Document* document);
    /// Those intersecting the range that pass the filter, sorted.
    static std::vector<PassagePtr> getPassages(const Document* document, const Range& range,
                                               const TypeFilter<PassageType>& filter = {});
    static std::vector<PassagePtr> getPassages(const std::shared_ptr<Project>& project,
                                               const TypeFilter<PassageType>& filter = {});

    static std::vector<std::shared_ptr<Coding>> getCodings(const Document* document);
    /// The codings intersecting the range.
    static std::vector<std::shared_ptr<Coding>> getCodings(const Document* document,
                                                           const Range& range);
    /// The codings of the document whose code has the code's id.
    static std::vector<std::shared_ptr<Coding>> getCodings(const Document* document,
                                                           const Code* code);
    /// The codings of the code (the same object) over all documents.
    static std::vector<std::shared_ptr<Coding>> getCodings(const Code* code);
    /// The codings inside the memos whose code has the code's id, memo by memo, each memo's
    /// in passage order.
    static std::vector<std::shared_ptr<Coding>>
    getCodings(const std::vector<std::shared_ptr<Memo>>& memos, const Code* code);
    static int getCodingCount(const Code* code);
    /// The sum of `getCodingCount` over all descendants of the code.
    static int getChildCodingCount(const Code* code);
    /// The number of listed codings of every code (the code object) over all documents, read
    /// in one pass: for callers that count many codes at once.
    static std::unordered_map<const Code*, int> getCodingCounts();
    /// Changes whenever a passage is listed or unlisted or a listed coding changes its code:
    /// counts kept with the version it had are current while it stays the same.
    static std::uint64_t getListedVersion();

    static std::vector<std::shared_ptr<Comment>>
    getComments(const Document* document, const TypeFilter<PassageType>& filter = {});
    static std::vector<std::shared_ptr<Comment>> getComments(const Document* document,
                                                             const Range& range);
    static std::vector<std::shared_ptr<Comment>>
    getComments(const std::shared_ptr<Project>& project,
                const TypeFilter<PassageType>& filter = {});
    static int getCommentCount(const std::shared_ptr<Project>& project,
                               const TypeFilter<PassageType>& filter = {});

    using MetaInfoRangePredicate = std::function<bool(const MetaInfoRange&)>;
    static std::vector<std::shared_ptr<MetaInfoRange>>
    getMetaInfoRanges(const Document* document, const MetaInfoRangePredicate& predicate = {});
    /// Those intersecting the range that pass the predicate, in the same order.
    static std::vector<std::shared_ptr<MetaInfoRange>>
    getMetaInfoRanges(const Document* document, const Range& range,
                      const MetaInfoRangePredicate& predicate = {});
    /// Keeps the ranges whose meta information is a person meta information.
    static bool isPersonRange(const MetaInfoRange& range);

    /// The codings of the document whose code is the code object (default: the coding's),
    /// whose end >= r.start and start <= r.end (default: the coding's range), without the
    /// coding itself; sorted.
    static std::vector<std::shared_ptr<Coding>> findMergeCandidates(const Coding& coding);
    static std::vector<std::shared_ptr<Coding>> findMergeCandidates(const Coding& coding,
                                                                    const Range& r);
    static std::vector<std::shared_ptr<Coding>>
    findMergeCandidates(const Coding& coding, const Range& r, const Code* code);
    /// The other comments of the document of the same exact kind that are mergeable with a
    /// search range that starts as r (default: the comment's range) and grows to cover every
    /// accepted comment; sorted.
    static std::vector<std::shared_ptr<Comment>> findMergeCandidates(const Comment& comment);
    static std::vector<std::shared_ptr<Comment>> findMergeCandidates(const Comment& comment,
                                                                     const Range& r);
    /// The other meta-information ranges of the document mergeable with r (default: its own
    /// range) whose meta information is of the same kind and equal, accepted by the intent.
    static std::vector<std::shared_ptr<MetaInfoRange>>
    findMergeCandidates(const MetaInfoRange& range);
    static std::vector<std::shared_ptr<MetaInfoRange>>
    findMergeCandidates(const MetaInfoRange& range, const Range& r, MergeIntent intent);

    // --- connected items ------------------------------------------------------------------------

    /// The codings of the text, then those inside the memos of each of its comments (comment by
    /// comment, in passage order), then those inside the text's own memos. With a code only the
    /// codings whose code has its id. Empty for a null text.
    static std::vector<std::shared_ptr<Coding>>
    getAllConnectedCodings(const std::shared_ptr<Text>& text, const Code* code = nullptr);
    /// The same for the dialog's original, then for its dialog text, then the codings inside
    /// the dialog's own memos.
    static std::vector<std::shared_ptr<Coding>>
    getAllConnectedCodings(const std::shared_ptr<AIDialog>& dialog, const Code* code = nullptr);
    /// The lists of the group's member texts, one after another.
    static std::vector<std::shared_ptr<Coding>>
    getAllConnectedCodings(const std::shared_ptr<Group>& group, const Code* code = nullptr);
    /// The ids of the items the passage's document belongs to: a text and the groups of the
    /// active project holding it; the AI dialog of one of its documents; for a memo, by its
    /// owner: the text of a comment (with that text's groups, or the dialog for a dialog's
    /// document), a text with its groups, a group, an AI dialog. Empty otherwise (a memo of a
    /// code, a person or none, a null passage).
    static std::vector<int> getConnectedLeftItems(const Passage* passage);

    // --- sub-passages --------------------------------------------------------------------------

    /// A piece of a passage: a range of the passage's document and the passage it came from.
    using SubPassage = std::pair<Range, PassagePtr>;

    /// Each passage with its own range, in list order (null passages are skipped).
    template <class P>
    static std::vector<SubPassage> asSubPassage(const std::vector<std::shared_ptr<P>>& passages) {
        std::vector<SubPassage> result;
        result.reserve(passages.size());
        for (const auto& p : passages)
            if (p)
                result.emplace_back(p->getRange(), p);
        return result;
    }
    /// OR: the first list followed by the second. AND: the pieces of each first-list range,
    /// cut at the boundaries of the second list's ranges of the same document, that lie inside
    /// one of those ranges (nothing when the second list is empty). NAND: the pieces that lie
    /// inside none of them (the first list unchanged when the second is empty). Pieces keep
    /// the first list's passage and its order.
    static std::vector<SubPassage> combineSubPassages(const std::vector<SubPassage>& first,
                                                      const std::vector<SubPassage>& second,
                                                      CodeFilterOperator op);
    /// The pairs sorted (stably) by a `SubPassageOrder` built over the reversed display order,
    /// so that the items appended last by `PassageOrder::createDisplayOrder` rank first.
    static std::vector<SubPassage>
    orderSubPassages(const std::vector<SubPassage>& pairs,
                     const std::vector<std::shared_ptr<DataItem>>& displayOrder);

    /// The first passage's `isLessThen` applied to the second.
    static bool compare_pos_code(const PassagePtr& a, const PassagePtr& b);
    /// By document id first, then `compare_pos_code`.
    static bool compare_shared_doc_pos_code(const PassagePtr& a, const PassagePtr& b);

    static void beforeInsertNotification(const PassagePtr& passage,
                                         const std::vector<PassagePtr>& replaced);
    static void afterInsertNotification(const PassagePtr& passage);
    static void beforeUpdateNotification(const PassageEvent& event);
    static void updateNotification(const PassageEvent& event);

    /// Registers the observer (true: active projects only); it stays registered while the
    /// returned registration lives (keep it as a member) or until `deregisterObserver`.
    [[nodiscard]] static ObserverRegistration enregisterObserver(PassageRegistryObserver* observer,
                                                                 bool activeOnly);
    [[nodiscard]] static ObserverRegistration enregisterObserver(PassageRegistryObserver* observer,
                                                                 const Subscription& subscription);
    static void deregisterObserver(PassageRegistryObserver* observer);

    // The following three execute passage commands and are defined with them (ka_commands);
    // only code that links the commands may call them.

    /// The document's passages follow an insertion of content at r (nested commands): those
    /// whose append policy accepts r grow through the merging modify chains, those starting at
    /// or after r.start move by r's length, the rest stay. Later passages are handled first,
    /// so a growing passage never meets a partner that has yet to move.
    static void expandPassages(const Range& r, const std::shared_ptr<Document>& document);
    /// The document's passages follow the deletion of the content d (nested commands): a
    /// passage loses what it shared with d and moves back by what lay before it; one that the
    /// deletion shrank below length 1 is deleted (a comment with its memos), an empty passage
    /// that d did not shrink only moves. Changed passages merge with partners they now touch.
    static void narrowPassages(const Range& d, const std::shared_ptr<Document>& document);
    /// Repairs loaded data (outside undo): in every document of the project, comments of one
    /// kind and codings of one code that overlap or touch are merged into the first of them,
    /// which takes the covering range and, for comments, the memos of the others in text
    /// order after its own.
    /// Returns how many passages were merged into others (0 when nothing changed; then no
    /// passage is touched or stamped).
    static int fixPassages(const std::shared_ptr<Project>& project);

    /// Moves every registered passage of the document whose start is at or after `from` by
    /// `offset` (the passages behind a content edit): one write lock and one clock reading for
    /// the whole shift, and no sorting when the shift keeps the lists in order. Observers get
    /// one `beforeMovePassages` before the shift and one `afterMovePassages` after it, with the
    /// same `PassageMove` (whose passages come codings first, then comments, then
    /// meta-information ranges, each in passage order). Returns the number of passages moved.
    static std::size_t movePassages(const std::shared_ptr<Document>& document, int from,
                                    int offset);
    /// The same move inside a bulk edit of the content that changes more than these passages:
    /// `beforeShift` runs after the observers' `beforeMovePassages` and before the shift,
    /// `afterShift` after the shift and before their `afterMovePassages`. Both run also when
    /// the offset is 0 (nothing moves then, and nobody hears of a move).
    static std::size_t movePassages(const std::shared_ptr<Document>& document, int from, int offset,
                                    const std::function<void()>& beforeShift,
                                    const std::function<void()>& afterShift);
    /// The number of registered passages of the document starting at or after from.
    static std::size_t countPassagesFrom(const Document* document, int from);

    /// Called by a passage whose range was `before`: the passage takes its place in its list
    /// (usually it stays where it is).
    static void passageRangeChanged(const Passage& passage, const Range& before);
    /// Called by a listed coding that took another code: it takes its place among the codings
    /// of its range, and the counts and lists by code are computed again.
    static void passageCodeChanged(const Passage& passage);
};
