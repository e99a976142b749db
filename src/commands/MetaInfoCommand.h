#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "utils/kastr.h"

#include <memory>

class AnchorMetaInfo;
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

    static MetaInfoCommand* createInsertMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo);
    static MetaInfoCommand* createDeleteMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo);
    static MetaInfoCommand*
    createSetAnchorInitialRefCommand(const std::shared_ptr<AnchorMetaInfo>& anchor,
                                     const kastr& text);

    Command* doStuff() override;

    const std::shared_ptr<MetaInfo>& getMetaInfo() const { return metaInfo_; }
    EditMode getMode() const { return mode_; }

private:
    Command* empty() const;
    /// Stores the new text; MODIFIED is signalled only for a listed anchor, nothing at all when
    /// the text is already the anchor's.
    Command* doChangeAnchorInitialRef();

    std::shared_ptr<MetaInfo> metaInfo_;
    EditMode mode_;
    int property_ = 0;
    kastr text_;
};
