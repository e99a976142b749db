/*
 * Carries out operations on whole documents as undoable commands and replaces tabs by blanks. A
 * factory builds a command through a private constructor and sets its project; when the command
 * runs, `doStuff` picks the handler from the mode, the property, the document kind and whether a
 * range is set. A handler either returns the inverse, filled from the old state before that state
 * is lost, or runs nested commands that record their own inverses and returns an empty command.
 * Commands that create, register and delete one document share a list of meta-information ranges
 * through a pointer, which carries those ranges from an undo to the redo.
 */
#include "commands/DocumentCommand.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/PassageCommand.h"
#include "data/Comment.h"
#include "data/DataItem.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"

#include <algorithm>

const kastr DocumentCommand::MEMO_SEPARATOR = u"====";

namespace {

// A null owner and an owner that is not a `DataItem` both end in null, because the cast yields
// null for either. Callers then skip `setProject`.
std::shared_ptr<Project> documentCommandProjectOf(const std::shared_ptr<Memoable>& owner) {
    const auto* item = dynamic_cast<const DataItem*>(owner.get());
    return item ? item->getProject() : nullptr;
}

// Null for a null document and for one that is not a memo. An AI impulse passes, since `AIImpuls`
// converts to `Memo`, so code that needs impulses alone has to cast again, as `doMerge` does.
std::shared_ptr<Memo> asMemo(const std::shared_ptr<Document>& document) {
    return std::dynamic_pointer_cast<Memo>(document);
}

} // namespace

// --- constructors ------------------------------------------------------------------------
// Every constructor starts the command with a fresh restorable ranges list; the factories set
// the project.

DocumentCommand::DocumentCommand(EditMode mode) : mode_(mode) {}

// The property stored here is what `doStuff` later switches on, so the value and its property have
// to be set as a pair.
DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document, const kastr& value,
                                 DocumentProperty property)
    : DocumentCommand(EditMode::CHANGE) {
    document_ = document;
    details().property = property;
    if (property == DocumentProperty::TITLE)
        details().title = value;
    else if (property == DocumentProperty::MEDIA)
        details().mediaFile = value;
}

DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document, int32_t value,
                                 DocumentProperty property)
    : DocumentCommand(EditMode::CHANGE) {
    document_ = document;
    details().property = property;
    if (property == DocumentProperty::TIME_OFFSET)
        details().timeOffset = value;
}

// No document exists yet: `document_` stays null until the first run creates the text, so the
// content waits in `text_` and `paraStarts_`.
DocumentCommand::DocumentCommand(const kastr& title, const kastr& text,
                                 const std::vector<int>& paraStarts)
    : DocumentCommand(EditMode::NEW) {
    details().documentKind = DocumentKind::TEXT;
    details().title = title;
    text_ = text;
    paraStarts_ = paraStarts;
}

DocumentCommand::DocumentCommand(const kastr& title, const kastr& text,
                                 const std::vector<int>& paraStarts,
                                 const std::shared_ptr<Memo>& sourceMemo)
    : DocumentCommand(title, text, paraStarts) {
    details().sourceMemo = sourceMemo;
}

// Serves AI impulses as well: the kind starts as MEMO, and `createNewImpulsCommand` overwrites it
// before the command runs.
DocumentCommand::DocumentCommand(const std::shared_ptr<Memoable>& owner, const kastr& text,
                                 const std::vector<int>& paraStarts)
    : DocumentCommand(EditMode::NEW) {
    details().documentKind = DocumentKind::MEMO;
    details().owner = owner;
    text_ = text;
    paraStarts_ = paraStarts;
}

// The range alone tells the two deletions apart, so passing `Range::NULL_RANGE` here gives the
// same command as the constructor without a range.
DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document, const Range& range)
    : DocumentCommand(EditMode::DELETE) {
    document_ = document;
    range_ = range;
}

// `range_` keeps its default `Range::NULL_RANGE`, which is what sends the command to
// `doRemoveDocument`.
DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document)
    : DocumentCommand(EditMode::DELETE) {
    document_ = document;
}

DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document, int position,
                                 const kastr& text, const std::vector<int>& paraStarts, bool plain)
    : DocumentCommand(EditMode::INSERT) {
    document_ = document;
    // Covers the text as it will lie in the document after the insertion: "abc" at position 5
    // gives start 5 and length 3. A range that is set also makes `doStuff` choose
    // `doInsertContent` over `doInsertDocument`.
    range_ = Range(position, static_cast<int>(text.size()));
    position_ = position;
    text_ = text;
    paraStarts_ = paraStarts;
    plain_ = plain;
}

// The integer is an index in the project's document list, not a text position. `range_` is left
// unset on purpose of the dispatch: INSERT without a range means the whole document.
DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document, int documentIndex)
    : DocumentCommand(EditMode::INSERT) {
    document_ = document;
    details().documentIndex = documentIndex;
}

DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document, const Range& range,
                                 ReplaceMode replaceMode)
    : DocumentCommand(EditMode::REPLACE) {
    document_ = document;
    range_ = range;
    details().replaceMode = replaceMode;
    adjustDependents_ = false;
}

DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document, const Range& range,
                                 ReplaceMode replaceMode, const kastr& format)
    : DocumentCommand(document, range, replaceMode) {
    details().timestampFormat = format;
}

DocumentCommand::DocumentCommand(const std::shared_ptr<Document>& document,
                                 const std::shared_ptr<Document>& other)
    : DocumentCommand(EditMode::MOVE) {
    document_ = document;
    details().otherDocument = other;
    adjustDependents_ = false;
}

// The first memo sits in `document_` and the second in `otherDocument`. Either may be null;
// `doMerge` gives up when neither is usable.
DocumentCommand::DocumentCommand(const std::shared_ptr<Memoable>& owner,
                                 const std::shared_ptr<Memo>& first,
                                 const std::shared_ptr<Memo>& second)
    : DocumentCommand(EditMode::MERGE) {
    details().owner = owner;
    document_ = first;
    details().otherDocument = second;
    details().documentKind = DocumentKind::MEMO;
}

// --- lifecycle factories -------------------------------------------------------------------

std::unique_ptr<DocumentCommand>
DocumentCommand::createNewTextCommand(const kastr& title, const std::shared_ptr<Project>& project) {
    // The single paragraph start 0 gives the empty text its first paragraph.
    auto command = std::unique_ptr<DocumentCommand>(new DocumentCommand(title, kastr(), {0}));
    command->setProject(project);
    return command;
}

std::unique_ptr<DocumentCommand> DocumentCommand::createNewTextCommand(
    const kastr& title, const kastr& text, const std::vector<int>& paraStarts,
    const std::shared_ptr<Memo>& sourceMemo, const std::shared_ptr<Project>& project) {
    auto command =
        std::unique_ptr<DocumentCommand>(new DocumentCommand(title, text, paraStarts, sourceMemo));
    command->setProject(project);
    return command;
}

// A memo without an owner that belongs to a project stays on the active project.
std::unique_ptr<DocumentCommand>
DocumentCommand::createNewMemoCommand(const std::shared_ptr<Memoable>& owner, const kastr& text,
                                      const std::vector<int>& paraStarts) {
    auto command = std::unique_ptr<DocumentCommand>(new DocumentCommand(owner, text, paraStarts));
    command->details().memoIndex = -1;
    if (auto project = documentCommandProjectOf(owner))
        command->setProject(project);
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createNewMemoCommand(const std::shared_ptr<Memoable>& owner, int memoIndex) {
    // Goes through the overload with content so that the project is chosen in one place, then
    // replaces the -1 set there by the wanted index.
    auto command = createNewMemoCommand(owner, kastr(), {0});
    command->details().memoIndex = memoIndex;
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createNewImpulsCommand(const std::shared_ptr<Memoable>& owner, const kastr& text,
                                        const std::vector<int>& paraStarts) {
    auto command = createNewMemoCommand(owner, text, paraStarts);
    // Changing the kind is enough, because owner, content and project are set alike for memos and
    // impulses and the kind is not read until the command runs.
    command->details().documentKind = DocumentKind::IMPULS;
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createNewImpulsCommand(const std::shared_ptr<Memoable>& owner) {
    return createNewImpulsCommand(owner, kastr(), {0});
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createRegisterDocumentCommand(const std::shared_ptr<Document>& document,
                                               const std::shared_ptr<Project>& project) {
    auto command = std::unique_ptr<DocumentCommand>(new DocumentCommand(document, -1));
    if (auto memo = asMemo(document)) {
        // The memo refers to its owner weakly, so the owner has to be locked and may be gone. Its
        // present index is remembered so that `doInsertDocument` puts the memo back there; without
        // an owner the index stays -1.
        if (auto owner = memo->getOwner().lock())
            command->details().memoIndex = owner->indexOfMemo(memo.get());
    }
    command->setProject(project);
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createInsertDocumentCommand(const std::shared_ptr<Document>& document,
                                             int documentIndex,
                                             const std::shared_ptr<Project>& project) {
    auto command = std::unique_ptr<DocumentCommand>(new DocumentCommand(document, documentIndex));
    command->setProject(project);
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createDeleteDocumentCommand(const std::shared_ptr<Document>& document) {
    auto command = std::unique_ptr<DocumentCommand>(new DocumentCommand(document));
    // For a null document the project is left as it was, and the command later ends in the null
    // check of `doRemoveDocument`.
    if (document)
        command->setProject(document->getProject());
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createMoveCommand(const std::shared_ptr<Document>& document,
                                   const std::shared_ptr<Document>& other) {
    auto command = std::unique_ptr<DocumentCommand>(new DocumentCommand(document, other));
    if (document)
        command->setProject(document->getProject());
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createSetTitleCommand(const std::shared_ptr<Document>& text, const kastr& title) {
    auto command =
        std::unique_ptr<DocumentCommand>(new DocumentCommand(text, title, DocumentProperty::TITLE));
    if (text)
        command->setProject(text->getProject());
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createSetMediaCommand(const std::shared_ptr<Document>& text,
                                       const kastr& mediaFile) {
    auto command = std::unique_ptr<DocumentCommand>(
        new DocumentCommand(text, mediaFile, DocumentProperty::MEDIA));
    if (text)
        command->setProject(text->getProject());
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createSetTimeOffsetCommand(const std::shared_ptr<Document>& text,
                                            int32_t timeOffset) {
    auto command = std::unique_ptr<DocumentCommand>(
        new DocumentCommand(text, timeOffset, DocumentProperty::TIME_OFFSET));
    if (text)
        command->setProject(text->getProject());
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createMergeMemoCommand(const std::shared_ptr<Memoable>& owner,
                                        const std::shared_ptr<Memo>& first,
                                        const std::shared_ptr<Memo>& second) {
    auto command = std::unique_ptr<DocumentCommand>(new DocumentCommand(owner, first, second));
    if (auto project = documentCommandProjectOf(owner))
        command->setProject(project);
    return command;
}

std::unique_ptr<DocumentCommand>
DocumentCommand::createMergeImpulsCommand(const std::shared_ptr<Memoable>& owner,
                                          const std::shared_ptr<Memo>& first,
                                          const std::shared_ptr<Memo>& second) {
    auto command = createMergeMemoCommand(owner, first, second);
    // The project and both memos are set as for a memo merge; the kind decides in `doStuff`
    // whether the inputs must be AI impulses.
    command->details().documentKind = DocumentKind::IMPULS;
    return command;
}

// --- dispatch ------------------------------------------------------------------------------

std::unique_ptr<Command> DocumentCommand::empty() const {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> DocumentCommand::doStuff() {
    // INSERT and DELETE each have two forms, and an unset range selects the one for the whole
    // document. REPLACE does not use this flag: it hands the null range on, where it stands for
    // the whole content.
    const bool wholeDocument = range_ == Range::NULL_RANGE;
    switch (mode_) {
    case EditMode::NEW:
        if (details().documentKind != DocumentKind::NONE)
            return doCreate();
        return empty();
    case EditMode::RESTORE:
        return registerCreated();
    case EditMode::CHANGE:
        switch (details().property) {
        case DocumentProperty::TITLE:
            return doChangeTitle();
        case DocumentProperty::MEDIA:
            return doChangeMedia();
        case DocumentProperty::TIME_OFFSET:
            return doChangeTimeOffset();
        default:
            return empty();
        }
    case EditMode::INSERT:
        return wholeDocument ? doInsertDocument() : doInsertContent();
    case EditMode::DELETE:
        return wholeDocument ? doRemoveDocument() : doRemoveContent();
    case EditMode::REPLACE: {
        auto text = std::dynamic_pointer_cast<Text>(document_);
        // A null document or one that is not a text gives a null `text`, so the command ends here
        // without a change.
        if (details().replaceMode != REPLACE_TIMESTAMPS || !text)
            return empty();
        doFindAndReplaceTimeStamps(text, range_, details().timestampFormat);
        return empty();
    }
    case EditMode::MOVE:
        return doMove();
    case EditMode::MERGE:
        if (details().documentKind == DocumentKind::MEMO)
            return doMergeMemo();
        if (details().documentKind == DocumentKind::IMPULS)
            return doMergeImpuls();
        return empty();
    default:
        return empty();
    }
}

// --- creating and registering --------------------------------------------------------------

std::unique_ptr<Command> DocumentCommand::doCreate() {
    // The creators leave their result in `document_` and return null, which is dropped here.
    // `registerCreated` reads `document_`, so it has to come after them, and it supplies the
    // command's real result.
    switch (details().documentKind) {
    case DocumentKind::TEXT:
        doCreateText();
        break;
    case DocumentKind::MEMO:
        doCreateMemo();
        break;
    case DocumentKind::IMPULS:
    case DocumentKind::NONE:
        doCreateImpuls();
        break;
    }
    return registerCreated();
}

std::unique_ptr<Command> DocumentCommand::doCreateText() {
    if (details().sourceMemo)
        document_ = DocumentRegistry::createText(details().title, text_, paraStarts_,
                                                 details().sourceMemo, getProject());
    else
        document_ = DocumentRegistry::createText(details().title, text_, paraStarts_, getProject());
    return nullptr;
}

std::unique_ptr<Command> DocumentCommand::doCreateMemo() {
    document_ = DocumentRegistry::createMemo(details().owner, text_, paraStarts_);
    return nullptr;
}

std::unique_ptr<Command> DocumentCommand::doCreateImpuls() {
    document_ = DocumentRegistry::createImpuls(details().owner, text_, paraStarts_);
    return nullptr;
}

// The undo of a creation is the deletion that the nested registration records; redo comes back
// here in RESTORE mode and registers the same object with the same owner and memo index.
std::unique_ptr<Command> DocumentCommand::registerCreated() {
    auto registration = createRegisterDocumentCommand(document_, getProject());
    // Shares the list by pointer instead of copying it. The registration passes the same pointer
    // to its inverse, the deletion; when that runs as an undo it writes the ranges into the list,
    // and the next redo hands them from here to `doInsertDocument`. A copy at any of these steps
    // would lose them.
    registration->details().restorableRanges = details().restorableRanges;
    if (asMemo(document_)) {
        // On a redo the memo may have no owner any more, because the undo detached it, so the
        // owner given at creation is handed over explicitly. The index replaces the one that
        // `createRegisterDocumentCommand` worked out from the memo's present place.
        registration->details().previousOwner = details().owner;
        registration->details().memoIndex = details().memoIndex;
    }
    Command::execute(std::move(registration));
    // From now on `doStuff` skips `doCreate`. Staying in NEW would make a redo build a second
    // document, while later steps in the history still refer to the first.
    mode_ = EditMode::RESTORE;
    return empty();
}

std::unique_ptr<Command> DocumentCommand::doInsertDocument() const {
    if (auto memo = asMemo(document_)) {
        // `previousOwner` comes first because a deleted memo has been detached and can no longer
        // name its owner. It is set by a deletion or a creation; a plain registration falls back
        // on the memo's current owner. With neither, the memo is listed in the project without
        // being attached.
        std::shared_ptr<Memoable> owner =
            details().previousOwner ? details().previousOwner : memo->getOwner().lock();
        if (owner)
            MemoOwnershipCommand::moveMemo(memo, owner, details().memoIndex);
    }
    // The factory takes the project from the document. `setProject` then overrides it with this
    // command's project, so that the undo runs in the project in which the insertion ran.
    auto inverse = createDeleteDocumentCommand(document_);
    inverse->details().restorableRanges = details().restorableRanges;
    inverse->setProject(getProject());
    DocumentRegistry::insert(document_, details().documentIndex, getProject(), true);
    restoreAIImpulseMetaInfoRanges();
    return inverse;
}

DocumentCommand::RestorableRanges DocumentCommand::collectAIImpulseMetaInfoRangesToRestore() const {
    RestorableRanges ranges;
    // Compares the exact type, so for other documents the result is empty. The filter is just as
    // strict: of the document's passages, ranges with one of the two AI kinds of meta-information
    // are kept, and a range without meta-information is skipped.
    if (!document_ || !document_->matchesExactType(DataItemType::AIImpuls))
        return ranges;
    return PassageRegistry::getMetaInfoRanges(document_.get(), [](const MetaInfoRange& range) {
        const auto& info = range.getMetaInfo();
        return info && (info->matchesExactType(MetaInfoType::AIMetaInfo) ||
                        info->matchesExactType(MetaInfoType::AIStatusMetaInfo));
    });
}

void DocumentCommand::restoreAIImpulseMetaInfoRanges() const {
    // Runs after each insertion of a document and does nothing while the list is empty. Null
    // entries and ranges that are still registered are skipped, so a range is not registered
    // twice.
    for (const auto& range : *details().restorableRanges) {
        if (range && !PassageRegistry::isPassageRegisteredAndRelevant(range.get()))
            PassageRegistry::insert(range, true);
    }
}

// --- deleting ------------------------------------------------------------------------------

std::unique_ptr<Command> DocumentCommand::doRemoveDocument() {
    // The order of the steps below matters. The AI ranges are saved while they are still
    // registered, then memos are deleted or the memo is detached, then the passages go, and the
    // document itself is removed last, after the inverse has read its index.
    if (!document_)
        return empty();
    // While a creation is undone the inverses of the nested deletions below are dropped, so
    // the ranges the AI assistant added outside undo are kept here for the redo.
    if (CommandRegistry::isUndoing(getProject()))
        *details().restorableRanges = collectAIImpulseMetaInfoRangesToRestore();

    if (auto text = asText()) {
        // Each deletion takes the first memo, so each records index 0 and undo, running the
        // inverses in reverse order, rebuilds the list in its former order.
        for (const auto& memo : text->getMemos(Memoable::memosAndImpulses()))
            Command::execute(createDeleteDocumentCommand(memo));
    } else if (auto memo = asMemo(document_)) {
        if (auto owner = memo->getOwner().lock()) {
            // Owner and index have to be read before `moveMemo` detaches the memo, since they
            // could not be found afterwards. The inverse takes both over, and `doInsertDocument`
            // uses them to attach the memo at its old place.
            details().previousOwner = owner;
            details().memoIndex = owner->indexOfMemo(memo.get());
            MemoOwnershipCommand::moveMemo(memo, nullptr, -1);
        }
    }

    deletePassages();

    // `getIndex` has to run while the document is still listed, so the inverse is complete before
    // `remove`. For a text, `previousOwner` stays null and `memoIndex` stays -1, and
    // `doInsertDocument` ignores them.
    auto inverse = createInsertDocumentCommand(
        document_, DocumentRegistry::getIndex(document_.get()), getProject());
    inverse->details().previousOwner = details().previousOwner;
    inverse->details().memoIndex = details().memoIndex;
    inverse->details().restorableRanges = details().restorableRanges;
    DocumentRegistry::remove(document_);
    return inverse;
}

// Comments go with their memos; codings and meta-information ranges one by one, each nested
// so that undo brings them back as the same objects.
void DocumentCommand::deletePassages() {
    for (const auto& passage : PassageRegistry::getPassages(document_.get())) {
        if (auto comment = std::dynamic_pointer_cast<Comment>(passage))
            PassageCommand::executeDeleteComment(comment);
        else
            Command::execute(PassageCommand::createDeletePassageCommand(passage));
    }
}

// --- moving and changing -------------------------------------------------------------------

// A document dropped on itself stays where it is (the registry would take it to the end).
std::unique_ptr<Command> DocumentCommand::doMove() {
    if (document_ && document_ == details().otherDocument)
        return empty();
    // Read before the move, because the old neighbour marks the place to return to. In the list A,
    // B, C, D, moving A before D records B and gives B, C, A, D; the inverse moves A before B and
    // restores the list. For the last document the successor is null, which sends it back to the
    // end.
    const std::shared_ptr<Document> successor = DocumentRegistry::getSuccessor(document_.get());
    DocumentRegistry::moveBefore(document_, details().otherDocument);
    auto inverse = createMoveCommand(document_, successor);
    inverse->setProject(getProject());
    return inverse;
}

std::unique_ptr<Command> DocumentCommand::doChangeTitle() {
    auto text = asText();
    if (!text)
        return empty();
    // The old title goes into the inverse before `setTitle` overwrites it. The inverse is itself a
    // title command, so running it yields a command that leads forward again. The notification
    // comes last, so that listeners who read the title find the new one.
    auto inverse = createSetTitleCommand(document_, text->getTitle());
    inverse->setProject(getProject());
    text->setTitle(details().title);
    DocumentRegistry::updateNotification(DocumentChangeEvent(
        document_.get(), Range::NULL_RANGE, EditMode::CHANGE, DocumentProperty::TITLE));
    return inverse;
}

std::unique_ptr<Command> DocumentCommand::doChangeMedia() {
    auto text = asText();
    if (!text)
        return empty();
    // Keeps the order of `doChangeTitle`: save the old value, set the new one, notify. A document
    // that is not a text has been turned away above, so undo gets an empty command for it.
    auto inverse = createSetMediaCommand(document_, text->getMediaFile());
    inverse->setProject(getProject());
    text->setMediaFile(details().mediaFile);
    DocumentRegistry::updateNotification(DocumentChangeEvent(
        document_.get(), Range::NULL_RANGE, EditMode::CHANGE, DocumentProperty::MEDIA));
    return inverse;
}

std::unique_ptr<Command> DocumentCommand::doChangeTimeOffset() {
    auto text = asText();
    if (!text)
        return empty();
    // Changing the offset from 0 to 500 gives an inverse that carries 0, and running that one
    // gives an inverse that carries 500.
    auto inverse = createSetTimeOffsetCommand(document_, text->getTimeOffset());
    inverse->setProject(getProject());
    text->setTimeOffset(details().timeOffset);
    DocumentRegistry::updateNotification(DocumentChangeEvent(
        document_.get(), Range::NULL_RANGE, EditMode::CHANGE, DocumentProperty::TIME_OFFSET));
    return inverse;
}

// --- merging -------------------------------------------------------------------------------

std::unique_ptr<Command> DocumentCommand::doMergeMemo() {
    return doMerge(false);
}

std::unique_ptr<Command> DocumentCommand::doMergeImpuls() {
    return doMerge(true);
}

// The merged memo is new: undo deletes it through the deletion its creation recorded, and the
// two given memos are left to the caller. Redo registers the same memo object again.
std::unique_ptr<Command> DocumentCommand::doMerge(bool impulses) {
    std::shared_ptr<Memo> first = asMemo(document_);
    std::shared_ptr<Memo> second = asMemo(details().otherDocument);
    if (impulses) {
        // A memo that is not an AI impulse becomes null here and counts as absent, so the merge
        // goes on with the other one alone. When both drop out, nothing is created.
        first = std::dynamic_pointer_cast<AIImpuls>(first);
        second = std::dynamic_pointer_cast<AIImpuls>(second);
    }
    if (!first && !second)
        return empty();

    // Both paths below use this command: the first run executes it as it is, a redo turns it into
    // a restoration. In either case the memo goes to the end of the owner's list (-1).
    auto creation = impulses ? createNewImpulsCommand(details().owner)
                             : createNewMemoCommand(details().owner, -1);
    if (details().mergedMemo) {
        // A redo: the memo made by the first run comes back with its content and the passages
        // copied into it, so that later steps that refer to them stay valid.
        creation->document_ = details().mergedMemo;
        // RESTORE makes `doStuff` go straight to `registerCreated`, which works on the `document_`
        // set above. In NEW mode the command would create another memo and overwrite it.
        creation->mode_ = EditMode::RESTORE;
        Command::execute(std::move(creation));
        // Each passage comes back through a nested command, so the next undo can take it out
        // again. One that is still registered is skipped, as it would otherwise be inserted twice.
        for (const auto& passage : details().mergedPassages) {
            if (!PassageRegistry::isPassageRegisteredAndRelevant(passage.get()))
                Command::execute(PassageCommand::createInsertPassageOnlyCommand(passage, {}));
        }
        return empty();
    }
    Command::execute(std::move(creation));
    // `execute` has taken over the creation command, so the new memo is fetched from the registry
    // as the most recent document. This has to follow the creation directly: another document
    // created in between would be returned instead.
    std::shared_ptr<Memo> target = asMemo(DocumentRegistry::getRecent());
    if (impulses)
        target = std::dynamic_pointer_cast<AIImpuls>(target);
    if (!target)
        return empty();

    if (first)
        target->appendDocument(*first);
    if (second) {
        // The separator needs content on both sides. With "a" and "b" the target receives "a",
        // then "====", then the empty text, then "b"; with an empty or absent first memo the
        // separator is left out, but the empty text is still appended before "b".
        if (first && !first->isEmpty() && !second->isEmpty())
            target->appendParagraph(MEMO_SEPARATOR);
        target->appendParagraph(kastr());
        target->appendDocument(*second);
    }
    // A set `mergedMemo` is what marks a later run as a redo. The passages are collected after
    // both appends, so that the list includes those copied along with the content.
    details().mergedMemo = target;
    details().mergedPassages = PassageRegistry::getPassages(target.get());
    return empty();
}

int DocumentCommand::convertTabsInSpaces(const std::shared_ptr<Document>& document, int lineWidth,
                                         int tabWidth) {
    // Both widths are used as divisors below, so zero has to be refused before the loop.
    if (!document || lineWidth < 1 || tabWidth < 1)
        return 0;
    int replaced = 0;
    int column = 0;
    // The content changes with every replacement: positions are read from it each time.
    for (int position = 0; position < document->getContentLength(); ++position) {
        const char16_t c = document->getContent()[static_cast<std::size_t>(position)];
        // A paragraph separator (U+2029) or a newline starts the count again, so tab stops are
        // measured from the start of the paragraph.
        if (c == u'\u2029' || c == u'\n') {
            column = 0;
            continue;
        }
        if (c != u'\t') {
            // The remainder keeps `column` below `lineWidth`: with a width of 10, a character in
            // column 9 is followed by column 0.
            column = (column + 1) % lineWidth;
            continue;
        }
        // Blanks up to the next tab stop, cut off at the line's end. With tabs of 4 and lines of
        // 10, a tab in column 5 needs 4 - 1 = 3 blanks and leads to column 8; a tab there would
        // need 4, but only 10 - 8 = 2 fit, and the column returns to 0.
        int blanks = tabWidth - column % tabWidth;
        blanks = std::max(1, std::min(blanks, lineWidth - column));
        Command* removal =
            Command::execute(createDeleteContentCommand(document, Range(position, 1)));
        // The tab is gone by now, so the blanks go in at the same position. The empty list means
        // that they start no paragraph.
        std::unique_ptr<DocumentCommand> insertion = createInsertTextCommand(
            document, position, kastr(static_cast<std::size_t>(blanks), u' '), {});
        // Bundling with the removal makes one undo step bring the tab back. When `execute` returns
        // no command to bundle with, the insertion runs on its own.
        if (removal)
            removal->executeAndBundleWith(std::move(insertion));
        else
            Command::execute(std::move(insertion));
        ++replaced;
        // Moves to the last blank inserted, and the loop's increment then steps behind it: 3
        // blanks at position 5 give 7, then 8. A single blank leaves the position unchanged, since
        // it took the tab's place.
        position += blanks - 1;
        column = (column + blanks) % lineWidth;
    }
    return replaced;
}
