#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/ai/AIEventData.h"
#include "services/ai/messaging/AIMessageParser.h"
#include "utils/EnumNames.h"

#include <memory>
#include <string>

class Document;
struct LLM;

/// Turns the messages of streamed AI answers into changes of the documents that receive them
/// and reports each answer's progress on its event hub (`AIEventData`: the document, the
/// answering model when known, and the error only with `AFTER_ERROR_HANDLING`). Owned by a
/// streaming support, which hands it every received message. GUI thread only.
class StreamMessageHandler {
public:
    using EventHub = RegistryActionObserveable<StreamMessageHandlerEvent, AIEventData>;

    StreamMessageHandler();
    virtual ~StreamMessageHandler();
    StreamMessageHandler(const StreamMessageHandler&) = delete;
    StreamMessageHandler& operator=(const StreamMessageHandler&) = delete;

    /// Called by a client just before it sends a request whose answer streams into the
    /// document; the model may be empty.
    virtual void prepareResponse(const std::shared_ptr<Document>& /*document*/,
                                 const std::shared_ptr<LLM>& /*llm*/) {}
    /// One received message (UTF-8) of the document's answer.
    virtual void handleRawMessage(const std::shared_ptr<Document>& document,
                                  const std::string& message) = 0;
    /// Drops the document's answer in progress and its locks; raises nothing.
    virtual void forceCleanup(const std::shared_ptr<Document>& document) = 0;
    virtual void handleBeginOfStream(const std::shared_ptr<Document>& document,
                                     const AIMessageParser::StreamControlMessage& message) = 0;

    EventHub& getEventHub() { return eventHub; }

protected:
    void raise(StreamMessageHandlerEvent event, const std::shared_ptr<Document>& document,
               const std::shared_ptr<LLM>& llm, const std::shared_ptr<KaError>& error = nullptr);

private:
    EventHub eventHub;
};
