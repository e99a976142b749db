// Passage queries across documents: the codings connected to a text, a dialog or a group, the
// items a passage belongs to, and the combination and ordering of sub-passages.
#include "data/PassageRegistry.h"

#include "data/ConnectedCodingGroups.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageOrder.h"
#include "data/Project.h"
#include "data/Text.h"

#include <algorithm>
#include <unordered_map>

namespace {

using CodingList = std::vector<std::shared_ptr<Coding>>;

// A null code means no filter here, whereas the public getCodings over a list of memos returns
// nothing for a null code.
void appendCodings(CodingList& out, const Document* document, const Code* code) {
    const CodingList found =
        code ? PassageRegistry::getCodings(document, code) : PassageRegistry::getCodings(document);
    out.insert(out.end(), found.begin(), found.end());
}

// Goes one level deep: the codings in each memo's own text are added, but the comments inside a
// memo and their memos are not visited.
void appendMemoCodings(CodingList& out, const Memoable& owner, const Code* code) {
    for (const auto& memo : owner.getMemos(Memoable::memosAndImpulses()))
        appendCodings(out, memo.get(), code);
}

// The order of the result is fixed: the text's own codings, then those in the memos of its
// comments, then those in the memos on the text itself. Nothing is sorted or checked for repeats.
void appendTextCodings(CodingList& out, const std::shared_ptr<Text>& text, const Code* code) {
    if (!text)
        return;
    appendCodings(out, text.get(), code);
    for (const auto& comment : PassageRegistry::getComments(text.get()))
        appendMemoCodings(out, *comment, code);
    appendMemoCodings(out, *text, code);
}

// The documents of appendTextCodings, in its order (keep the two alike).
void appendTextDocuments(std::vector<const Document*>& out, const std::shared_ptr<Text>& text) {
    // A null text adds nothing, so callers can pass a dialog's texts or a group's members without
    // testing them first.
    if (!text)
        return;
    out.push_back(text.get());
    for (const auto& comment : PassageRegistry::getComments(text.get()))
        for (const auto& memo : comment->getMemos(Memoable::memosAndImpulses()))
            out.push_back(memo.get());
    for (const auto& memo : text->getMemos(Memoable::memosAndImpulses()))
        out.push_back(memo.get());
}

// Expects a non-null text: each caller passes the result of a cast it has just tested. The text's
// id goes first, then the ids of its groups in the active project.
void appendTextItems(std::vector<int>& out, const std::shared_ptr<Text>& text) {
    out.push_back(text->getId());
    for (const auto& group : GroupRegistry::getGroupsOf(Project::getActiveProject(), text.get()))
        out.push_back(group->getId());
}

// The items of a document that is not a memo: a dialog's own document gives the dialog, a text
// itself and its groups.
void appendDocumentItems(std::vector<int>& out, const std::shared_ptr<Document>& document) {
    // This test must stay ahead of the Text cast and return in both cases: a text that is also a
    // dialog reference gives the dialog's id, never its own id or groups. When the dialog is gone,
    // nothing is added.
    if (const auto* ref = dynamic_cast<const AIDialogReference*>(document.get())) {
        if (auto dialog = ref->getDialog())
            out.push_back(dialog->getId());
        return;
    }
    if (auto text = std::dynamic_pointer_cast<Text>(document))
        appendTextItems(out, text);
}

} // namespace

// Follows the order of the memos given and skips null ones. A memo listed twice contributes its
// codings twice.
CodingList PassageRegistry::getCodings(const std::vector<std::shared_ptr<Memo>>& memos,
                                       const Code* code) {
    CodingList result;
    if (!code)
        return result;
    for (const auto& memo : memos)
        if (memo)
            appendCodings(result, memo.get(), code);
    return result;
}

CodingList PassageRegistry::getAllConnectedCodings(const std::shared_ptr<Text>& text,
                                                   const Code* code) {
    CodingList result;
    appendTextCodings(result, text, code);
    return result;
}

// Original text first, then the dialog text, then the dialog's own memos. The documentsOf overload
// for dialogs walks the same sequence, so a change here belongs there too.
CodingList PassageRegistry::getAllConnectedCodings(const std::shared_ptr<AIDialog>& dialog,
                                                   const Code* code) {
    CodingList result;
    if (!dialog)
        return result;
    appendTextCodings(result, dialog->getOriginal(), code);
    appendTextCodings(result, dialog->getDialogText(), code);
    appendMemoCodings(result, *dialog, code);
    return result;
}

CodingList PassageRegistry::getAllConnectedCodings(const std::shared_ptr<Group>& group,
                                                   const Code* code) {
    CodingList result;
    for (const auto& text : GroupRegistry::getTextMembers(group))
        appendTextCodings(result, text, code);
    return result;
}

// Returns the ids of the items a passage hangs on. A passage directly in a text or dialog document
// is resolved from that document; one inside a memo is resolved through whatever the memo is
// attached to.
std::vector<int> PassageRegistry::getConnectedLeftItems(const Passage* passage) {
    std::vector<int> result;
    if (!passage || !passage->getDocument())
        return result;
    const auto& document = passage->getDocument();
    const auto* memo = dynamic_cast<const Memo*>(document.get());
    if (!memo) {
        appendDocumentItems(result, document);
        return result;
    }
    // The memo holds its owner weakly. If the owner no longer exists, lock() gives null, each cast
    // below fails and the result stays empty.
    const auto owner = memo->getOwner().lock();
    if (auto comment = std::dynamic_pointer_cast<Comment>(owner)) {
        // Only the comment's own document: a memo on a memo's comment is not followed further.
        if (!dynamic_cast<const Memo*>(comment->getDocument().get()))
            appendDocumentItems(result, comment->getDocument());
    } else if (auto text = std::dynamic_pointer_cast<Text>(owner)) {
        // A dialog's text must go through appendDocumentItems to yield the dialog's id;
        // appendTextItems would list the text and its groups instead.
        if (dynamic_cast<const AIDialogReference*>(text.get()))
            appendDocumentItems(result, text);
        else
            appendTextItems(result, text);
    } else if (auto group = std::dynamic_pointer_cast<Group>(owner)) {
        result.push_back(group->getId());
    } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(owner)) {
        result.push_back(dialog->getId());
    }
    return result;
}

namespace {

// The second list's ranges of one document, indexed for the cut and containment queries, so
// that combining two long lists stays N log N.
struct RangeIndex {
    std::vector<int> bounds;    // every start and end, sorted, without repeats
    std::vector<Range> byStart; // sorted by start
    std::vector<int> maxEnd;    // maxEnd[i]: the largest end among byStart[0..i]

    // Only collects. finish() has to run after the last add and before any search, because
    // covers() and the cutting of ranges both use binary search on sorted vectors.
    void add(const Range& r) {
        byStart.push_back(r);
        bounds.push_back(r.getStart());
        bounds.push_back(r.getEnd());
    }
    void finish() {
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        std::sort(byStart.begin(), byStart.end(),
                  [](const Range& a, const Range& b) { return a.getStart() < b.getStart(); });
        maxEnd.resize(byStart.size());
        // A running maximum, needed because a long early range can outlast later ones: ranges
        // 0-50, 10-20 and 30-40 give 50, 50, 50.
        for (size_t i = 0; i < byStart.size(); ++i)
            maxEnd[i] = std::max(i ? maxEnd[i - 1] : byStart[i].getEnd(), byStart[i].getEnd());
    }
    // Whether some range starts at or before the piece and ends at or after it.
    bool covers(const Range& piece) const {
        // The iterator lands behind the last range that starts at or before the piece, so the
        // entry of maxEnd just before it tells how far those ranges reach. With ranges 0-5 and
        // 3-12, the piece 4-10 has both before it, the maximum is 12, and it is covered. If no
        // range starts early enough, the first test stops the lookup at index -1.
        const auto it =
            std::upper_bound(byStart.begin(), byStart.end(), piece.getStart(),
                             [](int start, const Range& r) { return start < r.getStart(); });
        return it != byStart.begin() && maxEnd[it - byStart.begin() - 1] >= piece.getEnd();
    }
};

} // namespace

// OR simply appends the second list to the first. AND keeps the pieces of the first list that lie
// inside a range of the second in the same document, and any other operator keeps the pieces
// outside. For 0-10 against 3-6 the pieces are 0-3, 3-6 and 6-10: AND returns 3-6, the others
// return 0-3 and 6-10. The pieces keep the passage of the first list, and neighbouring pieces are
// not joined again.
std::vector<PassageRegistry::SubPassage>
PassageRegistry::combineSubPassages(const std::vector<SubPassage>& first,
                                    const std::vector<SubPassage>& second, CodeFilterOperator op) {
    std::vector<SubPassage> result;
    if (op == CodeFilterOperator::OR) {
        result = first;
        result.insert(result.end(), second.begin(), second.end());
        return result;
    }
    const bool keepInside = op == CodeFilterOperator::AND;
    std::unordered_map<const Document*, RangeIndex> indexes;
    // An entry without a passage has no document to be compared in, so it cannot cover or cut
    // anything.
    for (const auto& [r, p] : second)
        if (p)
            indexes[p->getDocument().get()].add(r);
    for (auto& [document, index] : indexes)
        index.finish();
    // Stands for a document without ranges in the second list: it makes no cuts and covers
    // nothing, so AND drops the range and the other operators keep it whole.
    const RangeIndex none;

    for (const auto& [range, passage] : first) {
        const auto found = indexes.find(passage ? passage->getDocument().get() : nullptr);
        const RangeIndex& others = found == indexes.end() ? none : found->second;

        // Cut the range at every boundary of the other ranges that lies strictly inside it.
        std::vector<int> cuts{range.getStart()};
        // With bounds 0, 4 and 10, the range 0-10 is cut at 4 only. An empty range must skip this
        // step: if a bound lies exactly at its position, upper_bound ends up behind lower_bound
        // and the pair is no valid iterator range.
        if (range.getLength() > 0)
            cuts.insert(
                cuts.end(),
                std::upper_bound(others.bounds.begin(), others.bounds.end(), range.getStart()),
                std::lower_bound(others.bounds.begin(), others.bounds.end(), range.getEnd()));
        cuts.push_back(range.getEnd()); // an empty range is one empty piece

        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const Range piece(cuts[i], cuts[i + 1] - cuts[i]);
            // Since the cuts include every bound inside the range, no piece straddles the edge of
            // another range: a piece is covered entirely or not at all, and one test is enough.
            if (others.covers(piece) == keepInside)
                result.emplace_back(piece, passage);
        }
    }
    return result;
}

std::vector<PassageRegistry::SubPassage>
PassageRegistry::orderSubPassages(const std::vector<SubPassage>& pairs,
                                  const std::vector<std::shared_ptr<DataItem>>& displayOrder) {
    std::vector<std::shared_ptr<DataItem>> reversed(displayOrder.rbegin(), displayOrder.rend());
    const SubPassageOrder order(reversed);
    std::vector<SubPassage> result = pairs;
    // Sorts a copy, and stably: pairs that the order treats as equal keep the sequence in which
    // they came in.
    std::stable_sort(result.begin(), result.end(), order);
    return result;
}

// --- the same documents for counting by code (keep them alike with the joins above) -----------

std::vector<const Document*> ConnectedCodingGroups::documentsOf(const std::shared_ptr<Text>& text) {
    // The pointers do not own the documents, so the caller must not use them beyond the documents'
    // lifetime.
    std::vector<const Document*> result;
    appendTextDocuments(result, text);
    return result;
}

std::vector<const Document*>
ConnectedCodingGroups::documentsOf(const std::shared_ptr<AIDialog>& dialog) {
    std::vector<const Document*> result;
    if (!dialog)
        return result;
    appendTextDocuments(result, dialog->getOriginal());
    appendTextDocuments(result, dialog->getDialogText());
    for (const auto& memo : dialog->getMemos(Memoable::memosAndImpulses()))
        result.push_back(memo.get());
    return result;
}

std::vector<const Document*>
ConnectedCodingGroups::documentsOf(const std::shared_ptr<Group>& group) {
    std::vector<const Document*> result;
    for (const auto& text : GroupRegistry::getTextMembers(group))
        appendTextDocuments(result, text);
    return result;
}
