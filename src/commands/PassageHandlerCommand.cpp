/*
 * Attaches the editor's drag handles to a passage as a step of the undo history. A run builds the
 * inverse first, then looks the stored passage up in the registry: a coding or comment found there
 * goes to the handler, otherwise a substitute covering the same start is searched. The passage is
 * held strongly and the handler weakly, so the handler has to be locked anew on each run.
 */
#include "commands/PassageHandlerCommand.h"

#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/PassageHandler.h"
#include "data/PassageRegistry.h"

PassageHandlerCommand::PassageHandlerCommand(Action action, std::weak_ptr<PassageHandler> handler,
                                             const std::shared_ptr<Passage>& passage)
    : action_(action), handler_(std::move(handler)), passage_(passage) {
    // Without a passage or document nothing is set here, and the project the base class provides
    // stays in force.
    if (passage_ && passage_->getDocument())
        setProject(passage_->getDocument()->getProject());
}

std::unique_ptr<PassageHandlerCommand>
PassageHandlerCommand::createSetPassageCommand(std::weak_ptr<PassageHandler> handler,
                                               const std::shared_ptr<Passage>& passage) {
    return std::make_unique<PassageHandlerCommand>(SET_PASSAGE, std::move(handler), passage);
}

std::shared_ptr<Passage>
PassageHandlerCommand::findAlternativePassage(const std::shared_ptr<Passage>& passage) {
    if (!passage || !passage->getDocument())
        return nullptr;
    const Document* document = passage->getDocument().get();
    // One position long, so a candidate has to cover the very start: for a passage starting at 40
    // the lookup uses Range(40, 1), and a coding beginning at 41 is not considered.
    const Range start(passage->getStart(), 1);
    if (const auto* coding = dynamic_cast<const Coding*>(passage.get())) {
        for (const auto& candidate : PassageRegistry::getPassages(document, start)) {
            const auto* other = dynamic_cast<const Coding*>(candidate.get());
            if (other && other->getCode() == coding->getCode())
                return candidate;
        }
        return nullptr;
    }
    if (dynamic_cast<const Comment*>(passage.get())) {
        const auto comments = PassageRegistry::getComments(document, start);
        return comments.empty() ? nullptr : comments.front();
    }
    return nullptr;
}

std::unique_ptr<Command> PassageHandlerCommand::getUndoCommand() {
    if (action_ == SET_PASSAGE) {
        auto inverse = createSetPassageCommand(handler_, passage_);
        // The constructor can take a project only from the passage's document; setting it again
        // keeps the inverse in this command's project when there is no document.
        inverse->setProject(getProject());
        return inverse;
    }
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> PassageHandlerCommand::doStuff() {
    // Built ahead of the checks so that the early return also hands back an inverse.
    std::unique_ptr<Command> inverse = getUndoCommand();
    const std::shared_ptr<PassageHandler> handler = handler_.lock();
    if (action_ != SET_PASSAGE || !handler || !passage_)
        return inverse;
    // The handles rest on codings and comments only.
    const auto registered = PassageRegistry::getPassage(passage_.get());
    // When neither branch yields a passage, the handler is not called and keeps what it had.
    if (registered && (dynamic_cast<const Coding*>(registered.get()) ||
                       dynamic_cast<const Comment*>(registered.get())))
        handler->setPassage(registered);
    else if (const auto alternative = findAlternativePassage(passage_))
        handler->setPassage(alternative);
    return inverse;
}
