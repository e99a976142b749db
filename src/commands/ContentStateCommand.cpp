#include "commands/ContentStateCommand.h"

#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Passage.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "utils/TextReplacementMap.h"

#include <utility>

ContentStateCommand::ContentStateCommand(const std::shared_ptr<Document>& document,
                                         ContentState state,
                                         std::shared_ptr<const TextReplacementMap> map)
    : document_(document), state_(std::move(state)), map_(std::move(map)) {
    setProject(document->getProject());
}

std::unique_ptr<Command> ContentStateCommand::doStuff() {
    Document& document = *document_;
    auto* text = dynamic_cast<Text*>(&document);
    // The state to set stays with this command for a redo, so it is copied once; the copy then
    // trades places with the document's state, which becomes the inverse's. Everything that
    // may fail to allocate happens before the document changes.
    ContentState previous;
    previous.content = state_.content;
    previous.paraStarts = state_.paraStarts;
    previous.styles = state_.styles;
    if (text)
        previous.timestamps = state_.timestamps;
    // The inverse moves the passages back the other way: in the opposite order.
    previous.passageRanges.reserve(state_.passageRanges.size());
    for (auto it = state_.passageRanges.rbegin(); it != state_.passageRanges.rend(); ++it)
        previous.passageRanges.emplace_back(it->first, it->first->getRange());
    auto inverse = std::make_unique<ContentStateCommand>(
        document_, ContentState(), std::make_shared<const TextReplacementMap>(map_->inverse()));

    for (const auto& [passage, range] : state_.passageRanges)
        PassageRegistry::beforeUpdateNotification(
            PassageEvent(passage, EditMode::CHANGE, PassageEvent::RANGE));
    document.swapContent(previous.content, previous.paraStarts);
    std::swap(document.getStyles(), previous.styles);
    if (text)
        text->getTimestampsRef().swap(previous.timestamps);
    inverse->state_ = std::move(previous);
    // In the order given, so that each passage lands where its list already has it, equal
    // ranges keeping their order: the map keeps the order of positions.
    for (const auto& [passage, range] : state_.passageRanges)
        passage->setRange(range);
    if (document.isInfoOnUpdate())
        DocumentRegistry::updateNotification(DocumentChangeEvent(&document, map_));
    for (const auto& [passage, range] : state_.passageRanges)
        PassageRegistry::updateNotification(
            PassageEvent(passage, EditMode::CHANGE, PassageEvent::RANGE));
    return inverse;
}
