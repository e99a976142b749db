#include "commands/ContentStateCommand.h"

#include "commands/HistoryShift.h"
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

    // The passages behind the last edit all move by the edit's change of length. They move as
    // one block, as typing moves them (one lock, one pair of notices: an edit near the start of
    // a long text moves thousands of codings); the others are set one by one with their own
    // notices. Only when the block is exactly the registry's passages from that position on
    // and each of them just moves; otherwise every passage goes one by one.
    const Range edited = map_->sourceRange();
    const int from = edited.getEnd() + 1;
    const int offset = map_->mapPosition(from, false) - from;
    std::vector<const std::pair<std::shared_ptr<Passage>, Range>*> single;
    single.reserve(state_.passageRanges.size());
    std::size_t moving = 0;
    bool block = offset != 0 && !map_->getEdits().empty();
    for (const auto& entry : state_.passageRanges) {
        const Range& now = entry.first->getRange();
        if (now.getStart() < from) {
            // Kept in front of the moved block.
            block = block && entry.second.getStart() < from + offset;
            single.push_back(&entry);
        } else {
            block = block && entry.second == Range(now.getStart() + offset, now.getLength());
            ++moving;
        }
    }
    block = block && moving > 0 && PassageRegistry::countPassagesFrom(&document, from) == moving;
    if (!block) {
        single.clear();
        for (const auto& entry : state_.passageRanges)
            single.push_back(&entry);
    }

    for (const auto* entry : single)
        PassageRegistry::beforeUpdateNotification(
            PassageEvent(entry->first, EditMode::CHANGE, PassageEvent::RANGE));
    // In the order given, so that each passage lands where its list already has it, equal
    // ranges keeping their order: the map keeps the order of positions. The block moves first
    // when it moves towards the back, last when it moves towards the front, so that it never
    // passes one of the others.
    const auto setSingle = [&single] {
        for (const auto* entry : single)
            entry->first->setRange(entry->second);
    };
    const auto setContent = [&] {
        document.swapContent(previous.content, previous.paraStarts);
        std::swap(document.getStyles(), previous.styles);
        if (text)
            text->getTimestampsRef().swap(previous.timestamps);
        inverse->state_ = std::move(previous);
        if (!block || offset < 0)
            setSingle();
    };
    const auto tell = [&] {
        if (block && offset > 0)
            setSingle();
        if (document.isInfoOnUpdate())
            DocumentRegistry::updateNotification(DocumentChangeEvent(&document, map_));
    };
    if (block) {
        PassageRegistry::movePassages(document_, from, offset, setContent, tell);
    } else {
        setContent();
        tell();
    }
    for (const auto* entry : single)
        PassageRegistry::updateNotification(
            PassageEvent(entry->first, EditMode::CHANGE, PassageEvent::RANGE));
    return inverse;
}

bool ContentStateCommand::followOutsideChange(const HistoryShift& shift, HistoryShift&) {
    return document_.get() != &shift.getDocument();
}
