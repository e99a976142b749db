#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <functional>
#include <memory>

class AnchorMetaInfo;
class CommandChain;
class Document;
class MetaInfo;

/// Registers a meta information in its project's meta-information list, unregisters it, or
/// changes the initial reference text of an anchor, as one undoable step. The command's
/// project is the meta information's.
///
/// Nothing is ever reported: a missing meta information, a CHANGE of something that is not an
/// anchor, an INSERT of a listed and a DELETE of an unlisted meta information change nothing
/// and return an `EmptyCommand`, so that undo never unregisters what was listed before nor
/// registers what was not. GUI thread only.
class MetaInfoCommand : public Command {
public:
    /// Property of a CHANGE: the anchor's initial reference.
    static constexpr int PROPERTY_INITIAL_REF = 1;

    MetaInfoCommand(const std::shared_ptr<MetaInfo>& metaInfo, EditMode mode);

    static std::unique_ptr<MetaInfoCommand>
    createInsertMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo);
    static std::unique_ptr<MetaInfoCommand>
    createDeleteMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo);
    static std::unique_ptr<MetaInfoCommand>
    createSetAnchorInitialRefCommand(const std::shared_ptr<AnchorMetaInfo>& anchor,
                                     const kastr& text);

    using DocumentProvider = std::function<std::shared_ptr<Document>()>;
    using RangeProvider = std::function<Range()>;

    /// Adds the steps that link the source range of one document with the destination range of
    /// another through an anchor: the first listed anchor whose source range lies exactly
    /// there is reused, else a new one is made with the source's reference line (as it reads
    /// when the chain runs) and registered; then a meta-information range carrying the anchor
    /// is made at each end that does not carry it yet, and the anchor is pointed at them.
    /// The providers are called when the chain runs; `anchor` is written by the first step
    /// and must stay valid until the chain has run. Undo removes the ranges and unregisters a
    /// new anchor; the anchor's references to its ranges are not undone.
    static void chainNewAnchor(CommandChain& chain, DocumentProvider srcDocument,
                               RangeProvider srcRange, DocumentProvider dstDocument,
                               RangeProvider dstRange, std::shared_ptr<AnchorMetaInfo>& anchor);
    /// `chainNewAnchor` as one undo step on the source document's project; null without a
    /// source document.
    static std::shared_ptr<AnchorMetaInfo>
    executeNewAnchor(const std::shared_ptr<Document>& srcDocument, const Range& srcRange,
                     const std::shared_ptr<Document>& dstDocument, const Range& dstRange);

    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }

    const std::shared_ptr<MetaInfo>& getMetaInfo() const { return metaInfo_; }
    EditMode getMode() const { return mode_; }

private:
    std::unique_ptr<Command> empty() const;
    /// Stores the new text; MODIFIED is signalled only for a listed anchor, nothing at all when
    /// the text is already the anchor's.
    std::unique_ptr<Command> doChangeAnchorInitialRef();

    std::shared_ptr<MetaInfo> metaInfo_;
    EditMode mode_;
    int property_ = 0;
    /// Where an INSERT puts the meta information in the list (-1: at the end).
    int index_ = -1;
    kastr text_;
};
