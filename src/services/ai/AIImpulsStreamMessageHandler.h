#pragma once

#include "services/ai/DefaultStreamMessageHandler.h"

/// The handler of AI queries that write impulses: every answer starts with the model's name, a
/// colon and a space, bold and shaded, directly at the end of the document.
class AIImpulsStreamMessageHandler : public DefaultStreamMessageHandler {
public:
    using DefaultStreamMessageHandler::DefaultStreamMessageHandler;

    void prepareResponse(const std::shared_ptr<Document>& document,
                         const std::shared_ptr<LLM>& llm) override;

    /// The model's name; "Unknown" without a model.
    static kastr resolveLLMName(const std::shared_ptr<LLM>& llm) { return nameOf(llm); }
};
