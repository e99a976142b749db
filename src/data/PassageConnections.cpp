// Passage queries across documents: the codings connected to a text, a dialog or a group, the
// items a passage belongs to, and the combination and ordering of sub-passages.
#include "data/PassageRegistry.h"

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

namespace {

using CodingList = std::vector<std::shared_ptr<Coding>>;

void appendCodings(CodingList& out, const Document* document, const Code* code) {
    const CodingList found =
        code ? PassageRegistry::getCodings(document, code) : PassageRegistry::getCodings(document);
    out.insert(out.end(), found.begin(), found.end());
}

void appendMemoCodings(CodingList& out, const Memoable& owner, const Code* code) {
    for (const auto& memo : owner.getMemos())
        appendCodings(out, memo.get(), code);
}

void appendTextCodings(CodingList& out, const std::shared_ptr<Text>& text, const Code* code) {
    if (!text)
        return;
    appendCodings(out, text.get(), code);
    for (const auto& comment : PassageRegistry::getComments(text.get()))
        appendMemoCodings(out, *comment, code);
    appendMemoCodings(out, *text, code);
}

void appendTextItems(std::vector<int>& out, const std::shared_ptr<Text>& text) {
    out.push_back(text->getId());
    for (const auto& group : GroupRegistry::getGroupsOf(Project::getActiveProject(), text.get()))
        out.push_back(group->getId());
}

// The items of a document that is not a memo: a dialog's own document gives the dialog, a text
// itself and its groups.
void appendDocumentItems(std::vector<int>& out, const std::shared_ptr<Document>& document) {
    if (const auto* ref = dynamic_cast<const AIDialogReference*>(document.get())) {
        if (auto dialog = ref->getDialog())
            out.push_back(dialog->getId());
        return;
    }
    if (auto text = std::dynamic_pointer_cast<Text>(document))
        appendTextItems(out, text);
}

} // namespace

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
    const auto owner = memo->getOwner().lock();
    if (auto comment = std::dynamic_pointer_cast<Comment>(owner)) {
        // Only the comment's own document: a memo on a memo's comment is not followed further.
        if (!dynamic_cast<const Memo*>(comment->getDocument().get()))
            appendDocumentItems(result, comment->getDocument());
    } else if (auto text = std::dynamic_pointer_cast<Text>(owner)) {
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
    for (const auto& [range, passage] : first) {
        const Document* document = passage ? passage->getDocument().get() : nullptr;
        std::vector<Range> others;
        for (const auto& [r, p] : second)
            if (p && p->getDocument().get() == document)
                others.push_back(r);

        // Cut the range at every boundary of the other ranges that lies strictly inside it.
        std::vector<int> cuts{range.getStart(), range.getEnd()};
        for (const Range& r : others)
            for (int b : {r.getStart(), r.getEnd()})
                if (b > range.getStart() && b < range.getEnd())
                    cuts.push_back(b);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        if (cuts.size() == 1) // an empty range is one piece of its own
            cuts.push_back(cuts.front());

        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const Range piece(cuts[i], cuts[i + 1] - cuts[i]);
            const bool inside = std::any_of(others.begin(), others.end(), [&](const Range& r) {
                return r.getStart() <= piece.getStart() && piece.getEnd() <= r.getEnd();
            });
            if (inside == keepInside)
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
    std::stable_sort(result.begin(), result.end(), order);
    return result;
}
