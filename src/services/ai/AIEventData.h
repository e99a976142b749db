#pragma once

#include "data/RegistryBase.h"

#include <memory>
#include <string>

class AIStreamingClient;
class Document;
class KaError;
class KaRestError;
class Project;
class WebSocketError;
struct LLM;

/// The data of the AI assistant's signals and thread events: the document whose request the
/// event concerns, the error (empty when the event reports none; an object of the concrete
/// error class) and the answering model (empty when none is named). Copies share the three
/// objects.
struct AIEventData {
    AIEventData() = default;
    /// `error` becomes a copy of the given error; `llm` stays empty.
    AIEventData(const std::shared_ptr<Document>& document, const KaRestError& error);

    /// The document's project (a hub's subscription filter asks for it).
    std::shared_ptr<Project> getProject() const;

    std::shared_ptr<Document> document;
    std::shared_ptr<KaError> error;
    std::shared_ptr<LLM> llm;
};

/// An event of a streaming client: the AI event data and, for a received message, its raw
/// text (empty in the other events). The sender reference stays empty.
struct AIStreamingClientEventData : BaseActionData<AIStreamingClient>, AIEventData {
    AIStreamingClientEventData() = default;
    /// Each makes `error` a copy of the given error in its own class.
    AIStreamingClientEventData(const std::shared_ptr<Document>& document, const KaRestError& error);
    AIStreamingClientEventData(const std::shared_ptr<Document>& document,
                               const WebSocketError& error);
    AIStreamingClientEventData(const std::shared_ptr<Document>& document, const KaError& error);
    virtual ~AIStreamingClientEventData() = default;
    AIStreamingClientEventData(const AIStreamingClientEventData&) = default;
    AIStreamingClientEventData& operator=(const AIStreamingClientEventData&) = default;

    /// The document's project (the hub's subscription filter asks for it).
    std::shared_ptr<Project> getProject() const;

    std::string message;
};
