/*
 * Answers two questions for copying selections: whether a memo's selection goes along with the end
 * of its comment, and which source references to write as text.
 */
#include "data/SelectionUtils.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/Memo.h"
#include "data/Selection.h"

// The memo leads to its comment through a weak owner reference; once that owner is gone the lock
// yields null and the answer is false. A comment from 5 to 9 is tested at position 8. Comments
// without length are refused first, as their end minus one would lie before them.
bool SelectionUtils::containsEndOfMemoPassage(const std::shared_ptr<Selection>& earlier,
                                              const std::shared_ptr<Selection>& memoSelection) {
    if (!earlier || !memoSelection || !earlier->getDocument())
        return false;
    const auto memo = std::dynamic_pointer_cast<Memo>(memoSelection->getDocument());
    if (!memo)
        return false;
    const auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
    if (!comment || comment->getDocument() != earlier->getDocument() || comment->getLength() <= 0)
        return false;
    return earlier->inRange(comment->getEnd() - 1);
}

kastr SelectionUtils::createClipboardData(const std::vector<std::shared_ptr<Selection>>& selections,
                                          SelectionCopyType type) {
    kastr data;
    if (type != SelectionCopyType::ONLY_REFERENCE)
        return data;
    for (const auto& selection : selections) {
        if (!selection || !selection->getDocument())
            continue;
        const kastr reference = selection->getDocument()->getReferenceString(selection->getRange());
        if (reference.empty())
            continue;
        // The separator depends on the output so far, not on the loop index, so skipped selections
        // leave no blank line: references A, empty and B give "(A)" and "(B)" on two lines.
        if (!data.empty())
            data += u"\r\n";
        data += u"(" + reference + u")";
    }
    return data;
}
