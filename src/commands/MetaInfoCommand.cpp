/*
 * Inserts meta infos into the registry, removes them and changes an anchor's initial reference
 * string, each with its inverse. Where there is nothing to do, `doStuff` returns an
 * `EmptyCommand`, so undo cannot reverse something that never happened. `chainNewAnchor` adds five
 * steps to a chain: find or create the anchor, make and attach its source range, then make and
 * attach its destination range. The steps pass their results on through a shared `ChainState` and
 * the caller's anchor pointer. `executeNewAnchor` runs such a chain at once.
 */
#include "commands/MetaInfoCommand.h"

#include "commands/CommandChain.h"
#include "commands/PassageCommand.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"

namespace {

using MetaInfoNotifier = BaseNotifier<MetaInfo, MetaInfoAction, MetaInfoActionData>;

bool isListed(const std::shared_ptr<MetaInfo>& metaInfo) {
    return MetaInfoRegistry::getIndex(metaInfo.get()) >= 0;
}

} // namespace

MetaInfoCommand::MetaInfoCommand(const std::shared_ptr<MetaInfo>& metaInfo, EditMode mode)
    : metaInfo_(metaInfo), mode_(mode) {
    // Without a meta info no project is set here, and `doStuff` gives an `EmptyCommand`.
    if (metaInfo_)
        setProject(metaInfo_->getProject());
}

std::unique_ptr<MetaInfoCommand>
MetaInfoCommand::createInsertMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo) {
    return std::unique_ptr<MetaInfoCommand>(new MetaInfoCommand(metaInfo, EditMode::INSERT));
}

std::unique_ptr<MetaInfoCommand>
MetaInfoCommand::createDeleteMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo) {
    return std::unique_ptr<MetaInfoCommand>(new MetaInfoCommand(metaInfo, EditMode::DELETE));
}

std::unique_ptr<MetaInfoCommand>
MetaInfoCommand::createSetAnchorInitialRefCommand(const std::shared_ptr<AnchorMetaInfo>& anchor,
                                                  const kastr& text) {
    auto command = std::make_unique<MetaInfoCommand>(anchor, EditMode::CHANGE);
    command->property_ = PROPERTY_INITIAL_REF;
    command->text_ = text;
    return command;
}

std::unique_ptr<Command> MetaInfoCommand::empty() const {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> MetaInfoCommand::doStuff() {
    if (!metaInfo_)
        return empty();
    switch (mode_) {
    case EditMode::INSERT:
        // Inserting a listed meta info must not return a delete command, or undo would remove an
        // entry this command did not add. `chainNewAnchor` relies on this when it finds an
        // existing anchor.
        if (isListed(metaInfo_))
            return empty();
        MetaInfoRegistry::insert(metaInfo_, index_, true);
        return createDeleteMetaInfoCmd(metaInfo_);
    case EditMode::DELETE: {
        if (!isListed(metaInfo_))
            return empty();
        // Undo puts it back at its place in the list, which the saved file keeps.
        const int index = MetaInfoRegistry::getIndex(metaInfo_.get());
        // The index has to be read before this call, because an unlisted meta info has a negative
        // one.
        MetaInfoRegistry::remove(metaInfo_);
        auto inverse = createInsertMetaInfoCmd(metaInfo_);
        inverse->index_ = index;
        return inverse;
    }
    case EditMode::CHANGE:
        if (property_ == PROPERTY_INITIAL_REF)
            return doChangeAnchorInitialRef();
        return empty();
    default:
        return empty();
    }
}

std::unique_ptr<Command> MetaInfoCommand::doChangeAnchorInitialRef() {
    auto anchor = std::dynamic_pointer_cast<AnchorMetaInfo>(metaInfo_);
    if (!anchor)
        return empty();
    // Kept beyond the change below, because the inverse is built from it.
    const kastr old = anchor->getInitialRefString();
    if (old == text_)
        return empty();
    anchor->setInitialRefString(text_);
    // An anchor outside the registry is changed as well, but without a notice.
    if (isListed(anchor))
        MetaInfoNotifier::doNotifyOnModify(MetaInfoRegistry::actions(), anchor);
    return createSetAnchorInitialRefCommand(anchor, old);
}

namespace {

// What the five steps of one `chainNewAnchor` call share.
struct ChainState {
    std::shared_ptr<MetaInfoRange> srcMetaInfoRange;
    std::shared_ptr<MetaInfoRange> dstMetaInfoRange;
    std::shared_ptr<Document> srcDocument;
    Range srcRange = Range::NULL_RANGE;
    std::shared_ptr<Document> dstDocument;
    Range dstRange = Range::NULL_RANGE;
};

constexpr MergeIntent BOTH_BY_POLICY{0, 0};

} // namespace

// Only adds the steps; nothing is looked up or created until the chain runs. The providers are
// called within the steps, so they may return what earlier steps of the same chain produced.
void MetaInfoCommand::chainNewAnchor(CommandChain& chain, DocumentProvider srcDocument,
                                     RangeProvider srcRange, DocumentProvider dstDocument,
                                     RangeProvider dstRange,
                                     std::shared_ptr<AnchorMetaInfo>& anchor) {
    auto state = std::make_shared<ChainState>();
    // The steps write and read the caller's variable through this pointer, so `anchor` must stay
    // alive until the chain has run.
    std::shared_ptr<AnchorMetaInfo>* out = &anchor;

    chain.add([state, out, srcDocument, srcRange]() -> std::unique_ptr<Command> {
        state->srcDocument = srcDocument();
        state->srcRange = srcRange();
        if (!state->srcDocument)
            return nullptr;
        const auto project = state->srcDocument->getProject();
        std::shared_ptr<AnchorMetaInfo> found;
        // The first anchor of the project that already starts from this source range is reused; a
        // new one is created only when none matches.
        for (const auto& info : MetaInfoRegistry::registeredItems(project)) {
            auto candidate = std::dynamic_pointer_cast<AnchorMetaInfo>(info);
            if (candidate && candidate->isFromSrc(state->srcDocument.get(), state->srcRange)) {
                found = candidate;
                break;
            }
        }
        if (!found)
            found = MetaInfoRegistry::createAnchor(
                state->srcDocument->getReferenceString(state->srcRange), project);
        *out = found;
        // For an anchor already in the registry this command does nothing when it runs.
        return createInsertMetaInfoCmd(found);
    });
    // Deferred because the range is made for an anchor that exists only after the first step. An
    // anchor that already has this source gets no second range; `srcMetaInfoRange` then stays
    // empty and the next step leaves the anchor as it is.
    chain.addDeferred([state, out](CommandChain& sub) {
        const auto& a = *out;
        if (!a || !state->srcDocument || a->isFromSrc(state->srcDocument.get(), state->srcRange))
            return;
        PassageCommand::chainNewMetaInfoRange(sub, a, state->srcDocument, state->srcRange,
                                              state->srcMetaInfoRange, BOTH_BY_POLICY);
    });
    chain.add([state, out]() -> std::unique_ptr<Command> {
        if (*out && state->srcMetaInfoRange)
            (*out)->setSrcMetaInfoRange(state->srcMetaInfoRange);
        return nullptr;
    });
    // The destination is asked for only now, after the steps for the source range. Without a
    // destination document the anchor keeps just its source.
    chain.addDeferred([state, out, dstDocument, dstRange](CommandChain& sub) {
        state->dstDocument = dstDocument();
        state->dstRange = dstRange();
        const auto& a = *out;
        if (!a || !state->dstDocument || a->isFromDst(state->dstDocument.get(), state->dstRange))
            return;
        PassageCommand::chainNewMetaInfoRange(sub, a, state->dstDocument, state->dstRange,
                                              state->dstMetaInfoRange, BOTH_BY_POLICY);
    });
    chain.add([state, out]() -> std::unique_ptr<Command> {
        if (*out && state->dstMetaInfoRange)
            (*out)->setDstMetaInfoRange(state->dstMetaInfoRange);
        return nullptr;
    });
}

std::shared_ptr<AnchorMetaInfo> MetaInfoCommand::executeNewAnchor(
    const std::shared_ptr<Document>& srcDocument, const Range& srcRange,
    const std::shared_ptr<Document>& dstDocument, const Range& dstRange) {
    // Tested first because the chain takes its project from the source document.
    if (!srcDocument)
        return nullptr;
    // Declared before `chain`, whose steps hold a pointer to it, so it is destroyed after them.
    std::shared_ptr<AnchorMetaInfo> anchor;
    CommandChain chain(srcDocument->getProject(), -1);
    chainNewAnchor(
        chain, [srcDocument] { return srcDocument; }, [srcRange] { return srcRange; },
        [dstDocument] { return dstDocument; }, [dstRange] { return dstRange; }, anchor);
    chain.execute();
    return anchor;
}
