#include "services/ai/AIStreamingClient.h"

#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "prefs/PreferenceManager.h"
#include "services/ClientFactory.h"
#include "services/Credentials.h"
#include "services/KaWebSocketClient.h"
#include "services/RestResponse.h"
#include "services/ServerConfiguration.h"
#include "services/ServiceSession.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"

#include <Poco/Net/NetException.h>
#include <wx/event.h>
#include <wx/log.h>

#include <vector>

wxDEFINE_EVENT(AI_STREAM_CLIENT_EVENT, wxThreadEvent);

namespace {

std::shared_ptr<KaError> webSocketError(KaErrorReason reason, const Poco::Exception& e) {
    auto error = std::make_shared<WebSocketError>(reason, e.code());
    error->setMessage(Converter::str2kastr(e.displayText()));
    error->setCurrentException();
    return error;
}

std::shared_ptr<KaError> plainError(const std::string& message) {
    auto error = std::make_shared<KaError>(KaErrorReason::KACE00);
    error->setMessage(Converter::str2kastr(message));
    error->setCurrentException();
    return error;
}

} // namespace

AIStreamingClient::AIStreamingClient(CredentialsProvider* credentials,
                                     std::function<void()> connectivityLost)
    : RegistryActionObserveable<AIStreamingClientEvent, AIStreamingClientEventData>(3),
      eventHandler(std::make_unique<wxEvtHandler>()),
      credentialsProvider(credentials != nullptr ? credentials
                                                 : &AppCredentialsProvider::getInstance()),
      onConnectivityLost(std::move(connectivityLost)) {
    if (!onConnectivityLost)
        onConnectivityLost = [] { ServiceSession::getInstance().reportConnectivityLost(); };
    eventHandler->Bind(AI_STREAM_CLIENT_EVENT, &AIStreamingClient::onEvent, this);
    documentObserver = DocumentRegistry::enregisterObserver(this, true);
    // A login that ends on another thread is seen by the generation check of the next request.
    sessionSubscription =
        ServiceSession::getInstance().subscribe([this, alive = std::weak_ptr<int>(lifeToken)] {
            if (callafter_detail::onGuiThread() && !alive.expired())
                dropAllConnections();
        });
}

AIStreamingClient::~AIStreamingClient() {
    ServiceSession::getInstance().unsubscribe(sessionSubscription);
    lifeToken.reset();
    for (auto& entry : connections)
        invalidateWebSocketClient(entry.second);
    // Events still queued are never emitted: unbinding and deleting the handler drops them.
    eventHandler->Unbind(AI_STREAM_CLIENT_EVENT, &AIStreamingClient::onEvent, this);
    eventHandler->DeletePendingEvents();
    eventHandler.reset();
    documentObserver.reset();
    connections.clear();
}

std::shared_ptr<KaWebSocketClient> AIStreamingClient::createClient() {
    const std::optional<Credentials> user = credentialsProvider->getUserCredentials();
    if (!user)
        return nullptr;
    const std::string locale =
        mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)) : "";
    return ClientFactory::createWebSocketClient(AI::getInstance().getServerConfig(), *user, locale);
}

KaRestError AIStreamingClient::restErrorOf(const std::shared_ptr<KaWebSocketClient>& client) {
    const KaRestError error(client->getResponseStatusCode(), client->getResponseString());
    return error.withRequestContext({RequestContextType::USER_ACTION, client});
}

AIStreamingClient::DocumentWebSocketInfo&
AIStreamingClient::findOrCreateWebSocketClient(const std::shared_ptr<Document>& document,
                                               const OpenStep& openStep) {
    const std::uint64_t session = ServiceSession::getInstance().generation();
    DocumentWebSocketInfo& info = connections[document];
    info.lastError.reset();
    if (info.client && info.sessionGeneration != session)
        // Opened under a login that has ended: its credentials are not the current user's.
        invalidateWebSocketClient(info);
    if (info.client)
        return info;

    std::shared_ptr<KaWebSocketClient> client;
    try {
        client = createClient();
        if (!client) {
            reportError(document, std::make_shared<KaError>(u"", u"AI needs login", u"KACE00"));
            return info;
        }
        if (!client->isServiceAvailable()) {
            auto error = std::make_shared<KaRestError>(restErrorOf(client));
            if (error->hasReason(KaErrorReason::KACE01))
                onConnectivityLost();
            reportError(document, error);
            return info;
        }
        if (openStep)
            openStep(client);
        connectWSClient(client, true);
        info.client = client;
        info.sessionGeneration = session;
        return info;
    } catch (const Poco::Net::HTTPException& e) {
        if (!client) {
            reportError(document, plainError(e.displayText()));
            return info;
        }
        KaRestError error = restErrorOf(client);
        error.setCurrentException();
        client->close();
        if (error.getReasonStr() == u"KAE15") {
            // The caller asks the user to accept the terms; nothing is reported.
            info.lastError = error;
            return info;
        }
        if (error.hasReason(KaErrorReason::KACE01))
            onConnectivityLost();
        reportError(document, std::make_shared<KaRestError>(error));
    } catch (const Poco::Net::NetException& e) {
        if (client)
            client->close();
        reportError(document, webSocketError(KaErrorReason::WS_CONNECT_FAILED, e));
    } catch (const Poco::Exception& e) {
        if (client)
            client->close();
        reportError(document, plainError(e.displayText()));
    } catch (const std::exception& e) {
        if (client)
            client->close();
        reportError(document, plainError(e.what()));
    }
    return info;
}

void AIStreamingClient::send(const std::shared_ptr<Document>& document, const std::string& request,
                             const OpenStep& openStep) {
    DocumentWebSocketInfo& info = findOrCreateWebSocketClient(document, openStep);
    if (!info.client)
        return;
    std::shared_ptr<KaError> error;
    info.answerBytes = 0;
    info.answerMessages = 0;
    try {
        info.client->send(request);
        return;
    } catch (const Poco::Net::HostNotFoundException& e) {
        error = webSocketError(KaErrorReason::WS_HOST_NOT_FOUND, e);
    } catch (const Poco::Net::NetException& e) {
        error = webSocketError(KaErrorReason::WS_CONNECT_FAILED, e);
    } catch (const Poco::Exception& e) {
        error = plainError(e.displayText());
    } catch (const std::exception& e) {
        error = plainError(e.what());
    }
    invalidateWebSocketClient(info);
    reportError(document, error);
}

bool AIStreamingClient::invalidateWebSocketClient(const std::shared_ptr<Document>& document) {
    const auto found = connections.find(document);
    if (found == connections.end())
        return false;
    invalidateWebSocketClient(found->second);
    return true;
}

void AIStreamingClient::invalidateWebSocketClient(DocumentWebSocketInfo& info) {
    if (!info.client)
        return;
    const std::shared_ptr<KaWebSocketClient> client = std::move(info.client);
    info.client.reset();
    connectWSClient(client, false);
    client->close();
}

bool AIStreamingClient::removeDocument(const std::shared_ptr<Document>& document) {
    const auto found = connections.find(document);
    if (found == connections.end())
        return false;
    invalidateWebSocketClient(found->second);
    connections.erase(found);
    return true;
}

bool AIStreamingClient::hasEntry(const std::shared_ptr<Document>& document) const {
    return connections.count(document) > 0;
}

std::shared_ptr<KaWebSocketClient>
AIStreamingClient::connectionOf(const std::shared_ptr<Document>& document) const {
    const auto found = connections.find(document);
    return found == connections.end() ? nullptr : found->second.client;
}

void AIStreamingClient::dropAllConnections() {
    for (auto& entry : connections)
        invalidateWebSocketClient(entry.second);
    connections.clear();
}

void AIStreamingClient::beforeDeleteDocument(Document* document) {
    if (auto shared = DocumentRegistry::getDocument(document))
        removeDocument(shared);
}

void AIStreamingClient::connectWSClient(const std::shared_ptr<KaWebSocketClient>& client, bool on) {
    if (!on) {
        clientConnections.erase(client.get());
        return;
    }
    ScopedConnections& connections = clientConnections[client.get()];
    connections.clear();
    connections += client->connect(KaWSEvent::MSG_RECEIVED, &AIStreamingClient::onWSReceive, this);
    connections += client->connect(KaWSEvent::MSG_SENDED, &AIStreamingClient::onWSSended, this);
    connections += client->connect(KaWSEvent::WS_ERROR, &AIStreamingClient::onWSError, this);
}

SlotResult AIStreamingClient::onWSReceive(KaWSEventData data) {
    bool known = false;
    for (auto& [document, info] : connections) {
        if (!info.client || info.client.get() != data.sender)
            continue;
        known = true;
        for (const std::string& text : data.sender->getReceivedMsgs()) {
            info.answerBytes += text.size();
            ++info.answerMessages;
            if (info.answerBytes > answerLimits.bytes ||
                info.answerMessages > answerLimits.messages) {
                // The rest of such an answer is not read: the connection goes, the answer ends
                // with an error that the request's tracking shows.
                invalidateWebSocketClient(info);
                auto error = std::make_shared<WebSocketError>(KaErrorReason::ANSWER_TOO_LONG, -1);
                error->setMessage(Converter::wxstr2kastr(uiText("AI_ANSWER_TOO_LONG")));
                reportError(document, error);
                break;
            }
            AIStreamingClientEventData event;
            event.document = document;
            event.message = text;
            notify(AIStreamingClientEvent::RAW_MESSAGE_RECEIVED, event);
        }
    }
    if (!known)
        wxLogError("Received message from unknown WSClient!");
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingClient::onWSSended(KaWSEventData data) {
    // Slots may change the table: collect the documents first.
    std::vector<std::shared_ptr<Document>> documents;
    for (const auto& [document, info] : connections)
        if (info.client && info.client.get() == data.sender)
            documents.push_back(document);
    if (documents.empty())
        wxLogError("Received message from unknown WSClient!");
    for (const auto& document : documents) {
        AIStreamingClientEventData event;
        event.document = document;
        RegistryActionObserveable<AIStreamingClientEvent, AIStreamingClientEventData>::notify(
            AIStreamingClientEvent::MESSAGE_SENT, event);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult AIStreamingClient::onWSError(KaWSEventData data) {
    if (!data.error || !data.error->isWebSocketError())
        return SlotResult::NEXT_SLOT;
    const KaErrorReason reason = data.error->getReason();
    const bool drop = reason == KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION ||
                      reason == KaErrorReason::WS_SEND_FAILED_BY_EXCEPTION;
    for (auto& [document, info] : connections) {
        if (!info.client || info.client.get() != data.sender)
            continue;
        if (drop)
            invalidateWebSocketClient(info);
        // A copy as the base class: it keeps the type tags, not the code or the delay.
        reportError(document, std::make_shared<KaError>(*data.error));
    }
    return SlotResult::NEXT_SLOT;
}

void AIStreamingClient::reportError(const std::shared_ptr<Document>& document,
                                    const std::shared_ptr<KaError>& error) {
    AIStreamingClientEventData event;
    event.document = document;
    event.error = error;
    notify(AIStreamingClientEvent::ERROR_RESPONSE, event);
}

void AIStreamingClient::notify(AIStreamingClientEvent event,
                               const AIStreamingClientEventData& data) {
    if (!eventHandler)
        return;
    auto* queued = new wxThreadEvent(AI_STREAM_CLIENT_EVENT);
    queued->SetInt(static_cast<int>(event));
    queued->SetPayload(data);
    wxQueueEvent(eventHandler.get(), queued);
}

void AIStreamingClient::onEvent(wxThreadEvent& event) {
    const auto which = static_cast<AIStreamingClientEvent>(event.GetInt());
    const AIStreamingClientEventData data = event.GetPayload<AIStreamingClientEventData>();
    // Pieces that were on their way when the document's entry went (the document was deleted)
    // must not reach a dead document.
    if (which == AIStreamingClientEvent::RAW_MESSAGE_RECEIVED && data.document &&
        !hasEntry(data.document))
        return;
    RegistryActionObserveable<AIStreamingClientEvent, AIStreamingClientEventData>::notify(which,
                                                                                          data);
}
