/*
 * Finds the passages that a coding, comment or meta-information range could be merged with,
 * without merging anything. The short overloads fill in the passage's own range, code or a default
 * intent and pass on to the full ones. Codings and meta-information ranges are tested once against
 * a fixed range, on a window copied from the document's list; comments are tested repeatedly
 * against a range that grows.
 */
#include "data/PassageMergeCandidates.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageEvent.h"
#include "data/Project.h"

using namespace passage_registry;

std::vector<std::shared_ptr<Coding>>
PassageMergeCandidates::findMergeCandidates(const Coding& coding) {
    return findMergeCandidates(coding, coding.getRange(), coding.getCode().get());
}

std::vector<std::shared_ptr<Coding>>
PassageMergeCandidates::findMergeCandidates(const Coding& coding, const Range& r) {
    return findMergeCandidates(coding, r, coding.getCode().get());
}

// Range and code are separate from the coding, so a caller can ask about values the coding does
// not have yet. The coding itself supplies the document and the id to leave out.
std::vector<std::shared_ptr<Coding>>
PassageMergeCandidates::findMergeCandidates(const Coding& coding, const Range& r,
                                            const Code* code) {
    std::vector<std::shared_ptr<Coding>> result;
    const auto window = readEntry(s_, coding.getDocument().get(), [&](const Entry* e) {
        std::vector<PassagePtr> found;
        if (e)
            e->lists[CODINGS].window(r.getStart(), r.getEnd(),
                                     [&](const PassagePtr& p) { found.push_back(p); });
        return found;
    });
    for (const auto& p : window) {
        auto c = std::static_pointer_cast<Coding>(p);
        // Touching counts: for 10-20, a coding 20-30 qualifies and 21-30 does not. Codes are
        // compared as objects, so a null code matches codings without one.
        if (c->getId() != coding.getId() && c->getCode().get() == code &&
            c->getEnd() >= r.getStart() && c->getStart() <= r.getEnd())
            result.push_back(c);
    }
    return result;
}

std::vector<std::shared_ptr<Comment>>
PassageMergeCandidates::findMergeCandidates(const Comment& comment) {
    return findMergeCandidates(comment, comment.getRange());
}

std::vector<std::shared_ptr<Comment>>
PassageMergeCandidates::findMergeCandidates(const Comment& comment, const Range& r) {
    const auto all = PassageRegistry::getComments(comment.getDocument().get());
    // Flags by index let the result come out in the order of the list, whichever pass accepted a
    // comment.
    std::vector<bool> accepted(all.size(), false);
    Range search = r;
    // Accepting a comment grows the search range, which may bring in comments met earlier in
    // the order (only with overlapping comments of loaded data): repeat until nothing changes.
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t i = 0; i < all.size(); ++i) {
            const auto& c = all[i];
            if (accepted[i] || c->getId() == comment.getId())
                continue;
            if (c->mergeable(comment, search)) {
                accepted[i] = true;
                // Growing at once lets later comments in the same pass be tested against the
                // larger range.
                search.merge(c->getRange());
                grown = true;
            }
        }
    }
    std::vector<std::shared_ptr<Comment>> result;
    for (size_t i = 0; i < all.size(); ++i)
        if (accepted[i])
            result.push_back(all[i]);
    return result;
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageMergeCandidates::findMergeCandidates(const MetaInfoRange& range) {
    return findMergeCandidates(range, range.getRange(), MergeIntent{});
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageMergeCandidates::findMergeCandidates(const MetaInfoRange& range, const Range& r,
                                            MergeIntent intent) {
    std::vector<std::shared_ptr<MetaInfoRange>> result;
    const auto& info = range.getMetaInfo();
    // Only ranges that overlap or touch r can qualify: the window around r holds them all
    // (a scan of every range made deleting many person ranges quadratic).
    const auto window = readEntry(s_, range.getDocument().get(), [&](const Entry* e) {
        std::vector<PassagePtr> found;
        if (e)
            e->lists[METAS].window(r.getStart(), r.getEnd(),
                                   [&](const PassagePtr& p) { found.push_back(p); });
        return found;
    });
    for (const auto& p : window) {
        auto c = std::static_pointer_cast<MetaInfoRange>(p);
        if (c->getId() == range.getId() || !c->mergeable(range, r))
            continue;
        const auto& other = c->getMetaInfo();
        // Both sides need meta information, and the exact types are compared first, so equals only
        // sees its own type.
        if (!info || !other || info->getExactType() != other->getExactType() ||
            !info->equals(*other))
            continue;
        // For 10-20, a candidate 4-10 takes intent.first and 20-26 takes intent.second; a start at
        // exactly 10 also takes second. The value 0 leaves the decision to mergePolicyMet, 1
        // accepts, and anything else refuses.
        const int side = c->getStart() < r.getStart() ? intent.first : intent.second;
        const bool ok = side == 0 ? c->mergePolicyMet(range, r) : side == 1;
        if (ok)
            result.push_back(c);
    }
    return result;
}
