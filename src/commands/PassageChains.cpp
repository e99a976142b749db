// The merging chains of codings, comments and meta-information ranges (members of
// PassageCommand).

#include "commands/PassageCommand.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/MemoOwnershipCommand.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/Project.h"

#include <algorithm>

namespace {

// A null document gives a null project, so callers need no test of their own before asking.
std::shared_ptr<Project> passageChainsProjectOf(const std::shared_ptr<Document>& document) {
    return document ? document->getProject() : nullptr;
}

// Upcasts a list of codings, comments or ranges through the iterator constructor. The pointers are
// copied but the passages are shared, so the steps act on the same objects that the search found.
template <class T>
std::vector<std::shared_ptr<Passage>> passageChainsAsPassages(const std::vector<T>& list) {
    return {list.begin(), list.end()};
}

// The requested range is put in beside those of the candidates, so the merged passage accounts for
// the new extent as well as for what it absorbs.
template <class T> Range coverageOf(const Range& range, const std::vector<T>& candidates) {
    std::vector<Range> ranges{range};
    for (const auto& c : candidates)
        ranges.push_back(c->getRange());
    return Range::calcCoverage(ranges);
}

/// The absorbing steps: the changed passage (when it exists already) and every candidate leave
/// the registry, then the fresh passage goes in with the candidates as the passages it
/// replaces.
void addAbsorbingSteps(CommandChain& chain, const std::shared_ptr<Passage>& existing,
                       const std::vector<std::shared_ptr<Passage>>& candidates,
                       const std::shared_ptr<Passage>& fresh) {
    // The existing passage is null when a new one is being created, as nothing of it has to leave
    // the registry then. Each step is a lambda that makes its command when called, and it captures
    // its pointers by value so that the passages outlive this function.
    if (existing)
        chain.add([existing] { return PassageCommand::createDeletePassageOnlyCommand(existing); });
    for (const auto& candidate : candidates)
        chain.add(
            [candidate] { return PassageCommand::createDeletePassageOnlyCommand(candidate); });
    // The insertion is added after all the removals, and it holds its own copy of the candidate
    // list because the caller's list is a temporary.
    chain.add([fresh, candidates] {
        return PassageCommand::createInsertPassageOnlyCommand(fresh, candidates);
    });
}

// Runs a whole chain in one call: the callable adds the steps and returns the passage they will
// produce, then the chain executes. The result is fixed before any step runs, so a callable that
// refuses its input adds no steps and its null is passed on.
template <class Fill> auto executeChain(const std::shared_ptr<Project>& project, Fill&& fill) {
    CommandChain chain(project, -1);
    auto result = fill(chain);
    chain.execute();
    return result;
}

} // namespace

// --- codings ------------------------------------------------------------------------------------

void PassageCommand::chainNewCoding(CommandChain& chain, const std::shared_ptr<Document>& document,
                                    const Range& range, const std::shared_ptr<Code>& code,
                                    std::shared_ptr<Coding>& result) {
    // A coding lies inside its document's content: one reaching beyond it would stand for text
    // that is not there.
    if (!document || range.getStart() < 0 || range.getLength() < 0 ||
        range.getEnd() > document->getContentLength()) {
        // A refusal clears the result and adds no step, so the rest of the chain is unaffected.
        // With a content length of 100, a range ending at 100 is accepted and one ending at 101 is
        // refused.
        result = nullptr;
        return;
    }
    // The search for merge candidates needs a passage to compare with, so the subject is made
    // first. It is inserted only if nothing has to be merged; otherwise it is dropped in favor of
    // a coding with the joint range.
    std::shared_ptr<Coding> subject = PassageRegistry::create(document, range, code);
    const auto candidates = PassageRegistry::findMergeCandidates(*subject, range, code.get());
    if (candidates.empty()) {
        chain.add([subject] { return createInsertPassageOnlyCommand(subject, {}); });
        result = subject;
        return;
    }
    // Created after the subject, so the fresh coding is the registry's recent one.
    result = PassageRegistry::create(document, coverageOf(range, candidates), code);
    // The subject never got an insert step, so there is no existing passage to delete and null is
    // passed.
    addAbsorbingSteps(chain, nullptr, passageChainsAsPassages(candidates), result);
}

std::shared_ptr<Coding> PassageCommand::executeNewCoding(const std::shared_ptr<Document>& document,
                                                         const Range& range,
                                                         const std::shared_ptr<Code>& code) {
    // The project is taken from the document, so without one there is nothing to run the chain on.
    if (!document)
        return nullptr;
    // Capturing by reference works here because executeChain calls the lambda before it returns;
    // the steps that are added inside hold their own copies.
    return executeChain(passageChainsProjectOf(document), [&](CommandChain& chain) {
        std::shared_ptr<Coding> result;
        chainNewCoding(chain, document, range, code, result);
        return result;
    });
}

void PassageCommand::chainModifyCoding(CommandChain& chain, const std::shared_ptr<Coding>& coding,
                                       const Range& range, std::shared_ptr<Coding>& result) {
    if (!coding) {
        result = nullptr;
        return;
    }
    // The search uses the requested range, not the one the coding has now, together with the code
    // it already carries.
    const auto candidates =
        PassageRegistry::findMergeCandidates(*coding, range, coding->getCode().get());
    if (candidates.empty()) {
        // Without candidates the coding object itself stays and just gets a new range, so the
        // result is the pointer that was passed in.
        chain.add([coding, range] { return createSetRangeOnlyCommand(coding, range); });
        result = coding;
        return;
    }
    // With candidates a new object replaces both the changed coding and the absorbed ones. Callers
    // must go on with the result, since the coding they passed in leaves the registry when the
    // chain runs.
    result = PassageRegistry::create(coding->getDocument(), coverageOf(range, candidates),
                                     coding->getCode());
    // The merged coding takes over the creation time of the coding being changed, whatever the
    // times of the absorbed ones are.
    result->setCreationTime(coding->getCreationTime());
    addAbsorbingSteps(chain, coding, passageChainsAsPassages(candidates), result);
}

std::shared_ptr<Coding> PassageCommand::executeModifyCoding(const std::shared_ptr<Coding>& coding,
                                                            const Range& range) {
    if (!coding)
        return nullptr;
    return executeChain(passageChainsProjectOf(coding->getDocument()), [&](CommandChain& chain) {
        std::shared_ptr<Coding> result;
        chainModifyCoding(chain, coding, range, result);
        return result;
    });
}

void PassageCommand::chainSetCode(CommandChain& chain, const std::shared_ptr<Coding>& coding,
                                  const std::shared_ptr<Code>& code,
                                  std::shared_ptr<Coding>& result) {
    if (!coding) {
        result = nullptr;
        return;
    }
    // The range stays as it is, while the search is made with the new code: recoding can bring the
    // coding together with others that did not concern it under its old code.
    const Range range = coding->getRange();
    const auto candidates = PassageRegistry::findMergeCandidates(*coding, range, code.get());
    if (candidates.empty()) {
        chain.add([coding, code] { return createSetCodeOnlyCommand(coding, code); });
        result = coding;
        return;
    }
    // The replacement is created with the new code directly, so the merging path needs no separate
    // step to set it.
    result = PassageRegistry::create(coding->getDocument(), coverageOf(range, candidates), code);
    result->setCreationTime(coding->getCreationTime());
    addAbsorbingSteps(chain, coding, passageChainsAsPassages(candidates), result);
}

std::shared_ptr<Coding> PassageCommand::executeSetCode(const std::shared_ptr<Coding>& coding,
                                                       const std::shared_ptr<Code>& code) {
    if (!coding)
        return nullptr;
    // The returned coding is either the one passed in, recoded, or a different object that
    // absorbed it.
    return executeChain(passageChainsProjectOf(coding->getDocument()), [&](CommandChain& chain) {
        std::shared_ptr<Coding> result;
        chainSetCode(chain, coding, code, result);
        return result;
    });
}

// --- meta-information ranges --------------------------------------------------------------------

void PassageCommand::chainNewMetaInfoRange(CommandChain& chain,
                                           const std::shared_ptr<MetaInfo>& info,
                                           const std::shared_ptr<Document>& document,
                                           const Range& range,
                                           std::shared_ptr<MetaInfoRange>& result,
                                           MergeIntent intent) {
    if (!document) {
        result = nullptr;
        return;
    }
    std::shared_ptr<MetaInfoRange> subject =
        PassageRegistry::createMetaInfoRange(document, range, info);
    // In place of a code, the search for these ranges takes the caller's merge intent; the meta
    // information is known to it only through the subject.
    const auto candidates = PassageRegistry::findMergeCandidates(*subject, range, intent);
    if (candidates.empty()) {
        chain.add([subject] { return createInsertPassageOnlyCommand(subject, {}); });
        result = subject;
        return;
    }
    result = PassageRegistry::createMetaInfoRange(document, coverageOf(range, candidates), info);
    addAbsorbingSteps(chain, nullptr, passageChainsAsPassages(candidates), result);
}

std::shared_ptr<MetaInfoRange>
PassageCommand::executeNewMetaInfoRange(const std::shared_ptr<MetaInfo>& info,
                                        const std::shared_ptr<Document>& document,
                                        const Range& range) {
    if (!document)
        return nullptr;
    return executeChain(passageChainsProjectOf(document), [&](CommandChain& chain) {
        std::shared_ptr<MetaInfoRange> result;
        // The execute variants pass this fixed intent; a caller that needs another one uses
        // fireNewMetaInfoRange or adds to a chain itself.
        chainNewMetaInfoRange(chain, info, document, range, result, MergeIntent{0, 0});
        return result;
    });
}

std::shared_ptr<MetaInfoRange>
PassageCommand::fireNewMetaInfoRange(const std::shared_ptr<MetaInfo>& info,
                                     const std::shared_ptr<Document>& document, const Range& range,
                                     MergeIntent intent) {
    if (!document)
        return nullptr;
    // The chain is built by hand because it ends in fire, while executeChain ends in execute. The
    // result is settled while the steps are being added, so it does not depend on what fire
    // returns.
    CommandChain chain(passageChainsProjectOf(document), -1);
    std::shared_ptr<MetaInfoRange> result;
    chainNewMetaInfoRange(chain, info, document, range, result, intent);
    chain.fire();
    return result;
}

void PassageCommand::chainModifyMetaInfoRange(CommandChain& chain,
                                              const std::shared_ptr<MetaInfoRange>& metaInfoRange,
                                              const Range& range,
                                              std::shared_ptr<MetaInfoRange>& result,
                                              MergeIntent intent) {
    if (!metaInfoRange) {
        result = nullptr;
        return;
    }
    // Works like chainModifyCoding: either the range is changed in place, or a new object takes
    // the place of this one and its candidates.
    const auto candidates = PassageRegistry::findMergeCandidates(*metaInfoRange, range, intent);
    if (candidates.empty()) {
        chain.add(
            [metaInfoRange, range] { return createSetRangeOnlyCommand(metaInfoRange, range); });
        result = metaInfoRange;
        return;
    }
    // Document and meta information are copied from the changed range, so a merge alters just the
    // extent.
    result = PassageRegistry::createMetaInfoRange(
        metaInfoRange->getDocument(), coverageOf(range, candidates), metaInfoRange->getMetaInfo());
    result->setCreationTime(metaInfoRange->getCreationTime());
    addAbsorbingSteps(chain, metaInfoRange, passageChainsAsPassages(candidates), result);
}

std::shared_ptr<MetaInfoRange>
PassageCommand::executeModifyMetaInfoRange(const std::shared_ptr<MetaInfoRange>& metaInfoRange,
                                           const Range& range) {
    if (!metaInfoRange)
        return nullptr;
    return executeChain(
        passageChainsProjectOf(metaInfoRange->getDocument()), [&](CommandChain& chain) {
            std::shared_ptr<MetaInfoRange> result;
            chainModifyMetaInfoRange(chain, metaInfoRange, range, result, MergeIntent{0, 0});
            return result;
        });
}

void PassageCommand::executeModifyPassage(const std::shared_ptr<Passage>& passage,
                                          const Range& range) {
    // Picks the modifying chain by the dynamic type of the passage. A null pointer fails all three
    // casts and nothing happens, as does a passage of another type. The merged passage is not
    // handed back, so after this call the pointer passed in may refer to a passage that has been
    // replaced.
    if (auto comment = std::dynamic_pointer_cast<Comment>(passage))
        executeModifyComment(comment, range);
    else if (auto coding = std::dynamic_pointer_cast<Coding>(passage))
        executeModifyCoding(coding, range);
    else if (auto metaRange = std::dynamic_pointer_cast<MetaInfoRange>(passage))
        executeModifyMetaInfoRange(metaRange, range);
}

void PassageCommand::executeDeletePassage(const std::shared_ptr<Passage>& passage) {
    // Comments need a chain of their own because their memos are deleted along with them.
    // Everything else, a null pointer included, goes to the single delete command.
    if (auto comment = std::dynamic_pointer_cast<Comment>(passage))
        executeDeleteComment(comment);
    else
        Command::execute(createDeletePassageCommand(passage));
}

// --- comments -----------------------------------------------------------------------------------

void PassageCommand::chainNewComment(CommandChain& chain, const std::shared_ptr<Document>& document,
                                     const Range& range, std::shared_ptr<Comment>& result) {
    // A new comment is always given a new memo, so a document that does not allow memos cannot
    // take a comment either.
    if (!document || !document->allowsMemoCreation()) {
        result = nullptr;
        return;
    }
    chainNewCommentImpl(chain, document, range, result, false);
}

std::shared_ptr<Comment>
PassageCommand::executeNewComment(const std::shared_ptr<Document>& document, const Range& range) {
    // The condition is repeated here because this method calls the shared implementation directly;
    // refusing early also avoids executing an empty chain.
    if (!document || !document->allowsMemoCreation())
        return nullptr;
    return executeChain(passageChainsProjectOf(document), [&](CommandChain& chain) {
        std::shared_ptr<Comment> result;
        chainNewCommentImpl(chain, document, range, result, false);
        return result;
    });
}

void PassageCommand::chainNewAIComment(CommandChain& chain,
                                       const std::shared_ptr<Document>& document,
                                       const Range& range, std::shared_ptr<Comment>& result) {
    // The allowsMemoCreation test belongs to the ordinary comments and is not made on this path. A
    // null document is handled by the implementation.
    chainNewCommentImpl(chain, document, range, result, true);
}

std::shared_ptr<Comment>
PassageCommand::executeNewAIComment(const std::shared_ptr<Document>& document, const Range& range) {
    if (!document)
        return nullptr;
    return executeChain(passageChainsProjectOf(document), [&](CommandChain& chain) {
        std::shared_ptr<Comment> result;
        chainNewCommentImpl(chain, document, range, result, true);
        return result;
    });
}

void PassageCommand::chainNewCommentImpl(CommandChain& chain,
                                         const std::shared_ptr<Document>& document,
                                         const Range& range, std::shared_ptr<Comment>& result,
                                         bool ai) {
    // Shared by ordinary and AI comments; the flag selects the kind of comment and the kind of
    // memo. The steps run in this order: give the new memo to the comment, move over the memos of
    // the absorbed comments, register the new memo, delete the absorbed comments, insert the new
    // one.
    if (!document) {
        result = nullptr;
        return;
    }
    std::shared_ptr<Comment> subject = ai ? PassageRegistry::createAIComment(document, range)
                                          : PassageRegistry::create(document, range);
    auto candidates = PassageRegistry::findMergeCandidates(*subject, range);
    // The order matters because the front candidate supplies the creation time below. The sort is
    // stable, so candidates that compare equal keep the order in which they were found.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const std::shared_ptr<Comment>& a, const std::shared_ptr<Comment>& b) {
                         return PassageRegistry::compare_pos_code(a, b);
                     });
    if (candidates.empty()) {
        result = subject;
    } else {
        const Range coverage = coverageOf(range, candidates);
        result = ai ? PassageRegistry::createAIComment(document, coverage)
                    : PassageRegistry::create(document, coverage);
        // The merged comment is as old as the first comment it absorbs. Without candidates the
        // creation time is left as the registry made it.
        result->setCreationTime(candidates.front()->getCreationTime());
    }

    // The memo starts without an owner, as the weak pointer is empty; the first step of the chain
    // attaches it to the comment.
    const std::shared_ptr<Memo> memo =
        ai ? std::shared_ptr<Memo>(DocumentRegistry::createImpuls(std::weak_ptr<Memoable>()))
           : DocumentRegistry::createMemo(std::weak_ptr<Memoable>());
    // The result parameter refers to a variable of the caller, which may have changed or be gone
    // when the steps run. The steps therefore capture these local pointers instead.
    const std::shared_ptr<Comment> comment = result;
    const std::shared_ptr<Memoable> owner = comment;
    chain.add(
        [memo, owner] { return MemoOwnershipCommand::createMoveMemoCommand(memo, owner, -1); });
    // The memo lists are read now, while the chain is being built, so memos that a comment gains
    // before the chain runs are not moved.
    std::vector<MemosAt> memos;
    for (const auto& candidate : candidates)
        memos.emplace_back(candidate->getStart(),
                           candidate->getMemos(Memoable::memosAndImpulses()));
    chainMoveMemosInTextOrder(chain, std::move(memos), comment);
    const std::shared_ptr<Project> project = passageChainsProjectOf(document);
    // Registration comes after the move steps, so the memo already has its owner when it is
    // registered.
    chain.add(
        [memo, project] { return DocumentCommand::createRegisterDocumentCommand(memo, project); });
    // The absorbed comments are deleted after their memos have been moved, so the delete steps
    // meet comments whose memos already belong to the new one.
    for (const auto& candidate : candidates)
        chain.add([candidate] { return createDeletePassageOnlyCommand(candidate); });
    const auto merged = passageChainsAsPassages(candidates);
    // One insert step serves both cases: when nothing was merged, the list of replaced passages is
    // just empty.
    chain.add([comment, merged] { return createInsertPassageOnlyCommand(comment, merged); });
}

void PassageCommand::chainModifyComment(CommandChain& chain,
                                        const std::shared_ptr<Comment>& comment, const Range& range,
                                        std::shared_ptr<Comment>& result) {
    if (!comment) {
        result = nullptr;
        return;
    }
    const auto candidates = PassageRegistry::findMergeCandidates(*comment, range);
    if (candidates.empty()) {
        // Only the range changes here, and the memos stay where they are because the comment
        // object remains.
        chain.add([comment, range] { return createSetRangeOnlyCommand(comment, range); });
        result = comment;
        return;
    }
    const Range coverage = coverageOf(range, candidates);
    // The replacement keeps the kind of the changed comment, whatever kinds it absorbs.
    const bool ai = std::dynamic_pointer_cast<AIComment>(comment) != nullptr;
    const std::shared_ptr<Comment> fresh =
        ai ? PassageRegistry::createAIComment(comment->getDocument(), coverage)
           : PassageRegistry::create(comment->getDocument(), coverage);
    // The earliest by range (start, then length) gives its creation time; the changed comment
    // wins ties.
    std::shared_ptr<Comment> earliest = comment;
    // The comparison uses the current range of the comment, not the requested one. If a comment
    // starting at 30 is stretched to start at 10 and absorbs one starting at 15, the absorbed
    // comment counts as the earliest, because 15 is before 30.
    for (const auto& candidate : candidates)
        if (candidate->getRange() < earliest->getRange())
            earliest = candidate;
    fresh->setCreationTime(earliest->getCreationTime());

    std::vector<MemosAt> memos;
    // The changed comment is listed first, under its current start. As the later sort is stable,
    // its memos precede those of a candidate with the same start.
    memos.emplace_back(comment->getStart(), comment->getMemos(Memoable::memosAndImpulses()));
    for (const auto& candidate : candidates)
        memos.emplace_back(candidate->getStart(),
                           candidate->getMemos(Memoable::memosAndImpulses()));
    // The memos must change owner before the absorbing steps delete the comments that held them.
    chainMoveMemosInTextOrder(chain, std::move(memos), fresh);
    addAbsorbingSteps(chain, comment, passageChainsAsPassages(candidates), fresh);
    result = fresh;
}

std::shared_ptr<Comment>
PassageCommand::executeModifyComment(const std::shared_ptr<Comment>& comment, const Range& range) {
    if (!comment)
        return nullptr;
    return executeChain(passageChainsProjectOf(comment->getDocument()), [&](CommandChain& chain) {
        std::shared_ptr<Comment> result;
        chainModifyComment(chain, comment, range, result);
        return result;
    });
}

void PassageCommand::chainDeleteComment(CommandChain& chain,
                                        const std::shared_ptr<Comment>& comment) {
    if (!comment)
        return;
    // The memos are deleted one by one before the comment itself, each as a separate step. The
    // list is read while the chain is built, so the deletions cannot disturb this loop.
    for (const auto& memo : comment->getMemos(Memoable::memosAndImpulses()))
        chain.add([memo] { return DocumentCommand::createDeleteDocumentCommand(memo); });
    chain.add([comment] { return createDeletePassageOnlyCommand(comment); });
}

void PassageCommand::executeDeleteComment(const std::shared_ptr<Comment>& comment) {
    if (!comment)
        return;
    // There is no passage to return, and executeChain needs a callable with a result, so the chain
    // is set up directly.
    CommandChain chain(passageChainsProjectOf(comment->getDocument()), -1);
    chainDeleteComment(chain, comment);
    chain.execute();
}

void PassageCommand::chainMoveMemosInTextOrder(CommandChain& chain, std::vector<MemosAt> memos,
                                               const std::shared_ptr<Comment>& comment) {
    // Sorts by start position alone and keeps the given order for equal starts. The entries (12:
    // c), (5: a, b), (5: d) become a, b, d, c. The list is taken by value, so the caller's order
    // is not touched.
    std::stable_sort(memos.begin(), memos.end(),
                     [](const MemosAt& a, const MemosAt& b) { return a.first < b.first; });
    const std::shared_ptr<Memoable> owner = comment;
    // Adds one move step for each memo, in sorted order; an empty list adds none. The order of the
    // steps decides the order in which the memos reach their new owner.
    for (const auto& [position, list] : memos)
        for (const auto& memo : list)
            chain.add([memo, owner] {
                return MemoOwnershipCommand::createMoveMemoCommand(memo, owner, -1);
            });
}
