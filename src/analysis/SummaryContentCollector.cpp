/*
 * Turns a summary filter record into passages and memos to show. One item is chosen first, its
 * run-time type decides which registries and memos are read, and the toggles decide what is
 * appended. The gathering helpers only append, so duplicates and null entries may stand in the
 * lists for a while. Three closing passes then work on the whole result: memos become ranges,
 * documents covered whole shrink to one passage, and invisible passages are dropped.
 */
#include "analysis/SummaryContentCollector.h"

#include "analysis/SummaryFilterData.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Built on the first call and kept for the rest of the program, so returning a reference is valid.
// The exact match on Memo leaves AI impulses out, unlike memosAndImpulses().
const TypeFilter<DataItemType>& exactMemos() {
    static const auto filter = TypeFilter<DataItemType>::exact(DataItemType::Memo);
    return filter;
}

// A template because a vector of pointers to a derived passage type is no vector of Passage
// pointers; the range insert converts element by element.
template <class P>
void appendAll(std::vector<std::shared_ptr<Passage>>& to,
               const std::vector<std::shared_ptr<P>>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

void appendMemos(std::vector<std::shared_ptr<Memo>>& to,
                 const std::vector<std::shared_ptr<Memo>>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

/// Every coding inside each memo of the owner (AI impulses included), memo by memo.
void addCodingsInMemos(std::vector<std::shared_ptr<Passage>>& list, const Memoable& owner) {
    for (const std::shared_ptr<Memo>& memo : owner.getMemos(Memoable::memosAndImpulses()))
        appendAll(list, PassageRegistry::getCodings(memo.get()));
}

// For a document of 120 characters, a passage from 0 with length 120 covers it, one with length
// 119 does not. An empty document counts as covered by any passage that starts at 0.
bool coversDocument(const Passage& passage) {
    const std::shared_ptr<Document>& document = passage.getDocument();
    return document && passage.getStart() == 0 &&
           passage.getLength() >= document->getContentLength();
}

/// The first entry of the list, null when the list is empty or that entry is gone.
template <class T> std::shared_ptr<T> firstOf(const std::vector<std::weak_ptr<T>>& list) {
    return list.empty() ? nullptr : list.front().lock();
}

} // namespace

SummaryContentCollector::Content
SummaryContentCollector::collect(const SummaryFilterData& data) const {
    Content content;
    // The item by precedence; only the first entry of its list counts. When that entry no
    // longer exists (between a deletion and the filter's notice of it), nothing is shown
    // rather than the item after it.
    const std::shared_ptr<Memoable> item = chosenItem(data);
    // A null item fails each of these casts, so no branch runs and the closing passes work on
    // empty lists.
    if (const auto text = std::dynamic_pointer_cast<Text>(item)) {
        if (data.includeCodings)
            addCodingsForText(content.passages, text);
        if (data.includeMemos)
            addCommentsForText(content.memos, text);
    } else if (const auto dialog = std::dynamic_pointer_cast<AIDialog>(item)) {
        // Either text may be null; the helpers called below return at once in that case.
        const std::shared_ptr<Text> original = dialog->getOriginal();
        const std::shared_ptr<Text> dialogText = dialog->getDialogText();
        if (data.includeCodings) {
            addCodingsForText(content.passages, original);
            addCodingsForText(content.passages, dialogText);
            addCodingsInMemos(content.passages, *dialog);
        }
        if (data.includeMemos) {
            addCommentsForText(content.memos, original);
            addCommentsForText(content.memos, dialogText);
        }
    } else if (const auto code = std::dynamic_pointer_cast<Code>(item)) {
        if (data.includeCodings)
            appendAll(content.passages, PassageRegistry::getCodings(code.get()));
        if (data.includeMemos)
            addCommentsForCode(content.memos, code);
        // Adds the memos attached to the descendants themselves, not those of comments on their
        // codings. This depends on includeComments alone, so it also happens while includeMemos is
        // off.
        if (data.includeComments && code->hasChildren())
            for (const std::shared_ptr<Code>& descendant : code->getDescendants())
                appendMemos(content.memos, descendant->getMemos(exactMemos()));
    } else if (const auto group = std::dynamic_pointer_cast<Group>(item)) {
        for (const std::shared_ptr<Text>& text : group->getTextContent()) {
            if (data.includeCodings)
                addCodingsForText(content.passages, text);
            if (data.includeMemos)
                addCommentsForText(content.memos, text);
        }
        const std::vector<std::weak_ptr<Groupable>> members = group->getMember();
        // Members are held weakly: an expired one, or one that is not a Memoable, casts to null
        // and is skipped.
        if (data.includeComments)
            for (const std::weak_ptr<Groupable>& weak : members)
                if (auto memoable = std::dynamic_pointer_cast<Memoable>(weak.lock()))
                    appendMemos(content.memos, memoable->getMemos(exactMemos()));
        if (data.includeCodings)
            for (const std::weak_ptr<Groupable>& weak : members)
                if (auto member = std::dynamic_pointer_cast<AIDialog>(weak.lock()))
                    addCodingsInMemos(content.passages, *member);
    }

    // The order matters. The memo ranges must exist before the reduction, because they are what
    // makes a memo count as covered. With a memo of 50 characters and a coding at 10 to 20 inside
    // it, the added range 0 to 50 replaces the coding, so the memo's text is not shown twice.
    addMemosAsDocRanges(content);
    reduceWholeDocuments(content);
    removeInvisiblePassages(content);
    return content;
}

std::shared_ptr<Memoable> SummaryContentCollector::chosenItem(const SummaryFilterData& data) {
    if (!data.textsEmpty())
        return firstOf(data.getTexts());
    if (!data.aidialogsEmpty())
        return firstOf(data.getAIDialogs());
    // Codes are considered only when the record has no groups, so a record with both gives its
    // first group. Each branch returns even when its first entry has expired, which keeps a later
    // kind from taking over.
    if (data.groupsEmpty() && !data.codesEmpty()) {
        const auto codes = data.getCodes(false);
        std::shared_ptr<Code> code = firstOf(codes);
        if (!codes.empty() && !codes.front().lock())
            return nullptr;
        if (code) {
            // A code without a parent skips this test and is returned as it is.
            const std::shared_ptr<Code> parent = code->getParent();
            const auto children =
                parent ? parent->getChildren() : std::vector<std::shared_ptr<Code>>{};
            if (parent && std::find(children.begin(), children.end(), code) == children.end())
                return nullptr;
        }
        return code;
    }
    if (!data.groupsEmpty())
        return firstOf(data.getGroups());
    return nullptr;
}

void SummaryContentCollector::addCodingsForText(std::vector<std::shared_ptr<Passage>>& list,
                                                const std::shared_ptr<Text>& text) const {
    if (!text)
        return;
    appendAll(list, PassageRegistry::getCodings(text.get()));
    addCodingsInMemos(list, *text);
    for (const std::shared_ptr<Comment>& comment : PassageRegistry::getComments(text.get()))
        addCodingsInMemos(list, *comment);
}

// The registry is asked for every comment of the text; those of length 0 mark no characters and
// are left out here.
void SummaryContentCollector::addCommentsForText(std::vector<std::shared_ptr<Memo>>& list,
                                                 const std::shared_ptr<Text>& text) const {
    if (!text)
        return;
    for (const std::shared_ptr<Comment>& comment : PassageRegistry::getComments(text.get()))
        if (comment->getLength() > 0)
            appendMemos(list, comment->getMemos(exactMemos()));
}

// The cases exclude each other through the early returns. The two pseudo-codes are recognised by
// identity with the project's own objects and read comments across the project instead of going
// through codings. A code without a project falls through to the last loop.
void SummaryContentCollector::addCommentsForCode(std::vector<std::shared_ptr<Memo>>& list,
                                                 const std::shared_ptr<Code>& code) const {
    if (!code)
        return;
    const std::shared_ptr<Project> project = code->getProject();
    if (project && code == project->getMemoCode()) {
        for (const std::shared_ptr<Comment>& comment : PassageRegistry::getComments(project))
            if (comment->getLength() > 0)
                appendMemos(list, comment->getMemos(exactMemos()));
        return;
    }
    if (project && code == project->getAIMemoCode()) {
        const auto aiComments = TypeFilter<PassageType>::exact(PassageType::AIComment);
        for (const std::shared_ptr<Comment>& comment :
             PassageRegistry::getComments(project, aiComments))
            if (comment->getLength() > 0)
                appendMemos(list, comment->getMemos(Memoable::memosAndImpulses()));
        return;
    }
    // If one comment lies over two codings of this code, its memos are appended twice. They stay
    // double in the memo list, while reduceWholeDocuments later leaves a single covering passage
    // for each memo.
    for (const std::shared_ptr<Coding>& coding : PassageRegistry::getCodings(code.get()))
        for (const std::shared_ptr<Comment>& comment :
             PassageRegistry::getComments(coding->getDocument().get(), coding->getRange()))
            if (comment->getLength() > 0)
                appendMemos(list, comment->getMemos(exactMemos()));
}

void SummaryContentCollector::addMemosAsDocRanges(Content& content) const {
    // The ranges go behind the codings already gathered. As the reduction keeps the first covering
    // passage, a coding that spans a whole memo wins over the range added here.
    for (const std::shared_ptr<Memo>& memo : content.memos)
        if (memo)
            content.passages.push_back(
                std::make_shared<DocRange>(memo, Range(0, memo->getContentLength())));
}

void SummaryContentCollector::reduceWholeDocuments(Content& content) const {
    // Covered documents are collected in a pass of their own, because the covering passage may
    // stand behind partial ones that have to go. The raw pointers serve only as keys.
    std::unordered_set<const Document*> covered;
    for (const std::shared_ptr<Passage>& passage : content.passages)
        if (passage && coversDocument(*passage))
            covered.insert(passage->getDocument().get());
    if (covered.empty())
        return;
    std::unordered_set<const Document*> kept;
    std::vector<std::shared_ptr<Passage>> result;
    result.reserve(content.passages.size());
    for (std::shared_ptr<Passage>& passage : content.passages) {
        const Document* document = passage ? passage->getDocument().get() : nullptr;
        // Null passages and those without a document pass through unchanged;
        // removeInvisiblePassages drops the null ones.
        if (!document || !covered.count(document))
            result.push_back(std::move(passage));
        else if (coversDocument(*passage) && kept.insert(document).second)
            result.push_back(std::move(passage));
    }
    content.passages = std::move(result);
}

void SummaryContentCollector::removeInvisiblePassages(Content& content) const {
    // When the memo's owner has expired, lock() gives null, the cast fails, and the passage is
    // treated like any other invisible one.
    const auto inCommentMemo = [](const Passage& passage) {
        const auto* memo = dynamic_cast<const Memo*>(passage.getDocument().get());
        return memo && dynamic_cast<const Comment*>(memo->getOwner().lock().get());
    };
    std::erase_if(content.passages, [&](const std::shared_ptr<Passage>& passage) {
        // The null test must stay first, as the rest dereferences the passage.
        return !passage || (passage->isInvisible() && !inCommentMemo(*passage));
    });
}
