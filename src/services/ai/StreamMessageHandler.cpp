/*
 * Packs the document, the model and the error of one progress report into an AIEventData and
 * notifies the event hub with it; an error left out by the caller arrives as null.
 */
#include "services/ai/StreamMessageHandler.h"

#include "services/KaError.h"

namespace {

constexpr size_t eventCount = 7;

} // namespace

StreamMessageHandler::StreamMessageHandler() : eventHub(eventCount) {}

StreamMessageHandler::~StreamMessageHandler() = default;

void StreamMessageHandler::raise(StreamMessageHandlerEvent event,
                                 const std::shared_ptr<Document>& document,
                                 const std::shared_ptr<LLM>& llm,
                                 const std::shared_ptr<KaError>& error) {
    AIEventData data;
    data.document = document;
    data.llm = llm;
    data.error = error;
    eventHub.notify(event, data);
}
