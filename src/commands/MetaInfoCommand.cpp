#include "commands/MetaInfoCommand.h"

#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"

namespace {

using MetaInfoNotifier = BaseNotifier<MetaInfo, MetaInfoAction, MetaInfoActionData>;

bool isListed(const std::shared_ptr<MetaInfo>& metaInfo) {
    return MetaInfoRegistry::getIndex(metaInfo.get()) >= 0;
}

} // namespace

MetaInfoCommand::MetaInfoCommand(const std::shared_ptr<MetaInfo>& metaInfo, EditMode mode)
    : metaInfo_(metaInfo), mode_(mode) {
    if (metaInfo_)
        setProject(metaInfo_->getProject());
}

MetaInfoCommand*
MetaInfoCommand::createInsertMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo) {
    return new MetaInfoCommand(metaInfo, EditMode::INSERT);
}

MetaInfoCommand*
MetaInfoCommand::createDeleteMetaInfoCmd(const std::shared_ptr<MetaInfo>& metaInfo) {
    return new MetaInfoCommand(metaInfo, EditMode::DELETE);
}

MetaInfoCommand*
MetaInfoCommand::createSetAnchorInitialRefCommand(const std::shared_ptr<AnchorMetaInfo>& anchor,
                                                  const kastr& text) {
    auto* command = new MetaInfoCommand(anchor, EditMode::CHANGE);
    command->property_ = PROPERTY_INITIAL_REF;
    command->text_ = text;
    return command;
}

Command* MetaInfoCommand::empty() const {
    return new EmptyCommand(getProject());
}

Command* MetaInfoCommand::doStuff() {
    if (!metaInfo_)
        return empty();
    switch (mode_) {
    case EditMode::INSERT:
        if (isListed(metaInfo_))
            return empty();
        MetaInfoRegistry::insert(metaInfo_, -1, true);
        return createDeleteMetaInfoCmd(metaInfo_);
    case EditMode::DELETE:
        if (!isListed(metaInfo_))
            return empty();
        MetaInfoRegistry::remove(metaInfo_);
        return createInsertMetaInfoCmd(metaInfo_);
    case EditMode::CHANGE:
        if (property_ == PROPERTY_INITIAL_REF)
            return doChangeAnchorInitialRef();
        return empty();
    default:
        return empty();
    }
}

Command* MetaInfoCommand::doChangeAnchorInitialRef() {
    auto anchor = std::dynamic_pointer_cast<AnchorMetaInfo>(metaInfo_);
    if (!anchor)
        return empty();
    const kastr old = anchor->getInitialRefString();
    if (old == text_)
        return empty();
    anchor->setInitialRefString(text_);
    if (isListed(anchor))
        MetaInfoNotifier::doNotifyOnModify(MetaInfoRegistry::actions(), anchor);
    return createSetAnchorInitialRefCommand(anchor, old);
}
