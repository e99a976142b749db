#pragma once

#include "services/ai/DefaultStreamMessageHandler.h"

#include <map>
#include <memory>

class AIDialogSequence;

/// The handler of AI dialogs: every answer is a contribution of its own paragraph, opened by a
/// speaker marker whose person is named after the answering model (the model the client chose,
/// or the one the service names at the begin of an unprepared answer) and closed by a paragraph
/// break. Hands the answer's range to the document's dialog sequence. The dialog text's answers
/// stay outside the undo history, as every other write of the dialog does (its prompts and
/// messages): no editor shows the dialog text for typing.
class AIDialogStreamMessageHandler : public DefaultStreamMessageHandler {
public:
    using DefaultStreamMessageHandler::DefaultStreamMessageHandler;

    /// Registers (or replaces) the sequence whose answer streams into the document.
    void addDialogSequence(const std::shared_ptr<Document>& document,
                           const std::shared_ptr<AIDialogSequence>& sequence);
    void removeDialogSequence(const std::shared_ptr<Document>& document);

    void prepareResponse(const std::shared_ptr<Document>& document,
                         const std::shared_ptr<LLM>& llm) override;
    void handleBeginOfStream(const std::shared_ptr<Document>& document,
                             const AIMessageParser::StreamControlMessage& message) override;
    void handleEndOfStream(const std::shared_ptr<Document>& document) override;

    /// The model's name; "Unknown" without a model.
    static kastr resolveLLMName(const std::shared_ptr<LLM>& llm) { return nameOf(llm); }
    /// The name of the message's model; "Unknown" (and a logged error for an id the model list
    /// does not know) otherwise. An id the answer's state has looked up already is not looked up
    /// again.
    kastr resolveLLMName(const AIMessageParser::StreamControlMessage& message,
                         const MessageState& state) const;
    /// A paragraph break at the end unless the document is empty or ends with one.
    static void ensureContributionStartsOnNewParagraph(const std::shared_ptr<Document>& document);
    /// Appends the speaker marker of the text's person of that name (created when the text has
    /// none) at the answer's end, bold and shaded; nothing for a document that is not a text.
    void ensureLLMPersonAndPrefix(MessageState& state, const kastr& name) const;

private:
    AIDialogSequence* sequenceOf(const std::shared_ptr<Document>& document) const;

    std::map<std::shared_ptr<Document>, std::shared_ptr<AIDialogSequence>> dialogSequences;
};
