// The editor model's copy: the selections prepared as a copy takes them (text selections cut
// after comments whose memos are selected too, with those memos between the pieces, then in
// the order of the editor's blocks) and handed to the program clipboard.
#include "editorcore/EditorModel.h"

#include "clipboard/KaClipboard.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "data/SelectionUtils.h"
#include "editorcore/Block.h"
#include "utils/Timestamp.h"

#include <wx/log.h>

#include <algorithm>

namespace {

// The memo a selection lies in, or null when it has no document or lies in another kind of
// document. The pointer does not own the memo; it lives as long as the selection's document does.
const Memo* editorCopyMemoOf(const Selection& selection) {
    const std::shared_ptr<Document>& document = selection.getDocument();
    return document && document->getDocType() == 2 ? dynamic_cast<const Memo*>(document.get())
                                                   : nullptr;
}

/// The selections of the list that lie in memos of the comment, in list order.
EditorModel::SelectionList selectionsOfMemo(const Comment& comment,
                                            const EditorModel::SelectionList& list) {
    // Memos are matched by address, so a selection counts only when its document is the very
    // object the comment holds.
    const std::vector<std::shared_ptr<Memo>> memos = comment.getMemos(Memoable::memosAndImpulses());
    EditorModel::SelectionList out;
    for (const std::shared_ptr<Selection>& selection : list) {
        const Memo* memo = editorCopyMemoOf(*selection);
        if (memo && std::any_of(memos.begin(), memos.end(),
                                [memo](const auto& m) { return m.get() == memo; }))
            out.push_back(selection);
    }
    return out;
}

bool anyContainsEndOfMemoPassage(const EditorModel::SelectionList& list,
                                 const std::shared_ptr<Selection>& memoSelection) {
    return std::any_of(list.begin(), list.end(), [&](const std::shared_ptr<Selection>& s) {
        return SelectionUtils::containsEndOfMemoPassage(s, memoSelection);
    });
}

} // namespace

// Turns the selections into pieces. A text selection 0..20 with a comment that ends at 8, whose
// memo is selected too, gives the text 0..8, the memo's selections and the text 8..20. Selections
// that are null or have no document are dropped, as are empty text selections.
EditorModel::SelectionList EditorModel::splitSelectionsByMemos(const SelectionList& list) {
    SelectionList out;
    for (const std::shared_ptr<Selection>& selection : list) {
        if (!selection || !selection->getDocument())
            continue;
        if (editorCopyMemoOf(*selection)) {
            // A memo whose comment ends inside a selected text follows that text's piece.
            if (!anyContainsEndOfMemoPassage(list, selection))
                out.push_back(selection);
            // The memo is either in the output by now or is added by the text branch below, at its
            // comment's end. Adding it in both places would copy it twice.
            continue;
        }
        if (selection->getLength() <= 0)
            continue;
        const std::shared_ptr<Document>& document = selection->getDocument();
        const Range range = selection->getRange();
        int cursor = range.getStart();
        for (const std::shared_ptr<Comment>& comment :
             PassageRegistry::getComments(document.get(), range)) {
            // The comment's last character decides, so an end on the selection's border counts as
            // inside. For the range 10..20, a comment ending at 10 is passed over (last is 9) and
            // one ending at 20 is taken (last is 19).
            const int last = comment->getEnd() - 1;
            if (last < range.getStart() || last >= range.getEnd())
                continue;
            const SelectionList memos = selectionsOfMemo(*comment, list);
            if (memos.empty())
                continue;
            // A comment that ends at or before the cursor adds no text, only its memos. Two
            // comments ending at the same place thus share one piece, and no text is repeated.
            if (comment->getEnd() > cursor) {
                out.push_back(std::make_shared<Selection>(
                    document, Range(cursor, comment->getEnd() - cursor)));
                cursor = comment->getEnd();
            }
            out.insert(out.end(), memos.begin(), memos.end());
        }
        // The rest behind the last cut, or the whole selection when nothing was cut. There is no
        // rest when a comment ended exactly at the selection's end.
        if (cursor < range.getEnd())
            out.push_back(
                std::make_shared<Selection>(document, Range(cursor, range.getEnd() - cursor)));
    }
    return out;
}

// Each selection goes to the first block it overlaps, so one that spans several blocks appears
// once. Selections that overlap no block, among them empty and null ones, are left out of the
// result.
EditorModel::SelectionList EditorModel::sortSelectionsInBlockOrder(const SelectionList& list,
                                                                   Block* first) {
    SelectionList rest = list;
    SelectionList out;
    for (Block* b = first; b && !rest.empty(); b = b->getNextBlock()) {
        SelectionList taken;
        const auto kept = std::stable_partition(rest.begin(), rest.end(), [b](const auto& s) {
            // Touching ranges do not overlap.
            const bool inBlock =
                s && s->getDocument() == b->getDocument() &&
                std::max(s->getStart(), b->getStart()) < std::min(s->getEnd(), b->getEnd());
            return !inBlock;
        });
        taken.assign(kept, rest.end());
        rest.erase(kept, rest.end());
        // Within a block the earlier start comes first, and at the same start the shorter
        // selection.
        std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) {
            return a->getStart() != b->getStart() ? a->getStart() < b->getStart()
                                                  : a->getLength() < b->getLength();
        });
        out.insert(out.end(), taken.begin(), taken.end());
    }
    return out;
}

bool EditorModel::copySelectionsToClipboard(KaClipboard& clipboard, SelectionCopyType type) {
    // Splitting comes first because the sort has to place the pieces, not the selections they were
    // cut from.
    const SelectionList prepared =
        sortSelectionsInBlockOrder(splitSelectionsByMemos(selections), startBlock);
    const std::vector<std::shared_ptr<Selection>> copied(prepared.begin(), prepared.end());
    if (clipboard.copy(copied, Timestamp::getConfiguredFormat(), type, u"\r\n"))
        return true;
    wxLogMessage("CANT SET DATA TO CLIPBOARD");
    return false;
}
