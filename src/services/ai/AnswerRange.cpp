/*
 * Tracks where an answer lies in its document while the answer and other edits change the text.
 * Commands run through this class while an `OwnWrite` guard lives; the document's change events
 * then move three marks, kept in the order start, content start, end. `ownWrites_` decides whether
 * text inserted at a mark belongs to the answer.
 */
#include "services/ai/AnswerRange.h"

#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "utils/TextReplacementMap.h"

#include <algorithm>

namespace {

/// Ready projects, active or not.
Subscription readyProjects() {
    // Each state's enum value is a bit position, so a state of value 2 would contribute 4 to the
    // mask.
    const uint64_t ready = (uint64_t{1} << static_cast<int>(ProjectState::ACTIVE_READY)) |
                           (uint64_t{1} << static_cast<int>(ProjectState::INACTIVE_READY));
    return Subscription(false, true, 0, ready);
}

} // namespace

AnswerRange::AnswerRange(const std::shared_ptr<Document>& document, int position)
    : document_(document), documentAddress_(document.get()), start_(position),
      contentStart_(position), end_(position) {
    registration_ = DocumentRegistry::enregisterObserver(this, readyProjects());
}

AnswerRange::~AnswerRange() = default;

void AnswerRange::run(std::unique_ptr<Command> command) {
    if (!command)
        return;
    // The guard needs a name: an unnamed temporary would end before the command is fired.
    const OwnWrite own(*this);
    Command::fireAndForget(std::move(command));
}

void AnswerRange::runChain(const std::function<void(CommandChain&)>& fill) {
    const std::shared_ptr<Document> document = getDocument();
    if (!document)
        return;
    const OwnWrite own(*this);
    CommandChain chain(document->getProject(), -1);
    fill(chain);
    chain.fire();
}

void AnswerRange::afterUpdateDocument(const DocumentChangeEvent& event) {
    // The address alone could match a new document placed where the old one was, so an expired
    // document is ruled out as well.
    if (event.getDocument() != documentAddress_ || document_.expired() ||
        event.getProperty() != DocumentProperty::CONTENT)
        return;
    if (const auto& map = event.getReplacementMap()) {
        const bool had = end_ > start_;
        start_ = map->mapPosition(start_, false);
        // The `max` calls keep the marks in order after each has been mapped on its own.
        contentStart_ = std::max(start_, map->mapPosition(contentStart_, false));
        end_ = std::max(contentStart_, map->mapPosition(end_, ownWrites_ > 0));
        if (had && end_ == start_ && ownWrites_ == 0)
            deleted_ = true;
        return;
    }
    const int position = event.getRange().getStart();
    const int length = event.getRange().getLength();
    switch (event.getMode()) {
    case EditMode::INSERT:
    case EditMode::INSERT_UNSTYLED:
    case EditMode::APPEND:
        inserted(position, length);
        break;
    case EditMode::DELETE:
        removed(position, length);
        break;
    default:
        break;
    }
}

void AnswerRange::inserted(int position, int length) {
    if (length <= 0)
        return;
    const int start = start_;
    const auto moves = [&](int at, bool isEnd) {
        if (position < at)
            return true;
        if (position != at)
            return false;
        // The answer's own text grows at its end; another edit's text at the start goes before
        // the answer (and moves every mark still at the start with it).
        return ownWrites_ > 0 ? isEnd : at == start;
    };
    // All three decisions are made before a mark changes. With marks 10, 12, 20, another edit's 3
    // characters at 10 give 13, 15, 23; the answer's own 3 at 20 give 10, 12, 23.
    const bool moveStart = moves(start_, false);
    const bool moveContent = moves(contentStart_, false);
    const bool moveEnd = moves(end_, true);
    if (moveStart)
        start_ += length;
    if (moveContent)
        contentStart_ += length;
    if (moveEnd)
        end_ += length;
}

void AnswerRange::removed(int position, int length) {
    if (length <= 0)
        return;
    const bool had = end_ > start_;
    // Marks behind the removed text move back, marks inside it fall to its start. Removing 4
    // characters at 8 turns 10, 12, 20 into 8, 8, 16.
    const auto shift = [&](int& at) {
        if (at >= position + length)
            at -= length;
        else if (at > position)
            at = position;
    };
    shift(start_);
    shift(contentStart_);
    shift(end_);
    // Only another edit that empties a range which had text counts as deletion; the answer may
    // clear its own text.
    if (had && end_ == start_ && ownWrites_ == 0)
        deleted_ = true;
}
