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
#include "services/ai/AIServiceTasks.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"

#include <Poco/Net/NetException.h>
#include <wx/event.h>
#include <wx/log.h>

#include <atomic>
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
      tasks(std::make_unique<aiclient::TaskRunner>()),
      credentialsProvider(credentials != nullptr ? credentials
                                                 : &AppCredentialsProvider::getInstance()),
      onConnectivityLost(std::move(connectivityLost)) {
    if (!onConnectivityLost)
        onConnectivityLost = [] { ServiceSession::getInstance().reportConnectivityLost(); };
    eventHandler->Bind(AI_STREAM_CLIENT_EVENT, &AIStreamingClient::onEvent, this);
    documentObserver = DocumentRegistry::enregisterObserver(this, true);
    // The connections were shut down by the session's stops already; their entries go on the
    // GUI thread, at once or posted there (the generation check of the next request sees the
    // end meanwhile).
    sessionSubscription =
        ServiceSession::getInstance().subscribe([this, alive = std::weak_ptr<int>(lifeToken)] {
            if (!callafter_detail::onGuiThread()) {
                // The destruction takes the subscription back before the handler goes, and
                // that waits for a listener running here.
                const std::uint64_t ended = ServiceSession::getInstance().generation();
                eventHandler->CallAfter([this, alive, ended] {
                    if (!alive.expired())
                        dropConnectionsBefore(ended);
                });
                return;
            }
            if (!alive.expired())
                dropAllConnections();
        });
}

AIStreamingClient::~AIStreamingClient() {
    ServiceSession::getInstance().unsubscribe(sessionSubscription);
    lifeToken.reset();
    for (auto& entry : connections)
        invalidateWebSocketClient(entry.second);
    // Openings under way are stopped and joined; what they opened is closed.
    tasks.reset();
    // Events still queued are never emitted: unbinding and deleting the handler drops them.
    eventHandler->Unbind(AI_STREAM_CLIENT_EVENT, &AIStreamingClient::onEvent, this);
    eventHandler->DeletePendingEvents();
    eventHandler.reset();
    documentObserver.reset();
    connections.clear();
}

KaRestError AIStreamingClient::restErrorOf(const std::shared_ptr<KaWebSocketClient>& client) {
    const KaRestError error(client->getResponseStatusCode(), client->getResponseString());
    return error.withRequestContext({RequestContextType::USER_ACTION, client});
}

/// What an opening's worker brought: the open connection, or the refusal, or the error to
/// report.
struct AIStreamingClient::OpenResult {
    std::shared_ptr<KaWebSocketClient> client;
    std::optional<KaRestError> refusal;
    std::shared_ptr<KaError> error;
    bool connectivityLost = false;
};

std::shared_ptr<AIStreamingClient::OpenResult>
AIStreamingClient::openOnWorker(RequestStop& stop, const Credentials& credentials,
                                const std::string& locale, const OpenStep& openStep,
                                std::shared_ptr<KaWebSocketClient> stopped) {
    auto result = std::make_shared<OpenResult>();
    std::shared_ptr<KaWebSocketClient> client = std::move(stopped);
    const bool reconnecting = client != nullptr;
    try {
        if (reconnecting) {
            stop.watch(client);
            client->reconnect();
            result->client = client;
            return result;
        }
        client = ClientFactory::createClient<KaWebSocketClient>(
            AI::getInstance().getServerConfig(), credentials, locale,
            [&stop](const std::shared_ptr<KaRestClient>& made) { stop.watch(made); });
        if (!client) {
            result->error = std::make_shared<KaError>(u"", u"AI needs login", u"KACE00");
            return result;
        }
        if (!client->isServiceAvailable()) {
            auto error = std::make_shared<KaRestError>(restErrorOf(client));
            result->connectivityLost = error->hasReason(KaErrorReason::KACE01);
            result->error = error;
            return result;
        }
        if (openStep)
            openStep(client);
        result->client = client;
        return result;
    } catch (const Poco::Net::HTTPException& e) {
        if (!client) {
            result->error = plainError(e.displayText());
            return result;
        }
        KaRestError error = restErrorOf(client);
        error.setCurrentException();
        client->close();
        if (error.getReasonStr() == u"KAE15") {
            // The caller asks the user to accept the terms; nothing is reported.
            result->refusal = error;
            return result;
        }
        result->connectivityLost = error.hasReason(KaErrorReason::KACE01);
        result->error = std::make_shared<KaRestError>(error);
    } catch (const Poco::Net::NetException& e) {
        if (client)
            client->close();
        result->error = webSocketError(KaErrorReason::WS_CONNECT_FAILED, e);
    } catch (const Poco::TimeoutException& e) {
        // The opening's deadline passed: the connection failed as any other that never came.
        if (client)
            client->close();
        result->error = webSocketError(KaErrorReason::WS_CONNECT_FAILED, e);
    } catch (const Poco::Exception& e) {
        if (client)
            client->close();
        result->error = plainError(e.displayText());
    } catch (const std::exception& e) {
        if (client)
            client->close();
        result->error = plainError(e.what());
    }
    return result;
}

bool AIStreamingClient::open(const std::shared_ptr<Document>& document, const OpenStep& openStep,
                             OpenDone done) {
    const std::uint64_t session = ServiceSession::getInstance().generation();
    DocumentWebSocketInfo& info = connections[document];
    if (info.opening != 0)
        return false;
    info.lastError.reset();
    if (info.client && info.sessionGeneration != session)
        // Opened under a login that has ended: its credentials are not the current user's.
        invalidateWebSocketClient(info);
    std::shared_ptr<KaWebSocketClient> stopped;
    if (info.client && info.client->isConnected()) {
        if (done)
            done(OpenOutcome::OPENED);
        return true;
    }
    if (info.client) {
        // Stopped by the service (a close with an error): the same client connects again, on
        // the worker; its signals come back with it.
        ServiceSession::getInstance().withdraw(info.sessionStop);
        info.sessionStop = 0;
        stopped = std::move(info.client);
        info.client.reset();
        connectWSClient(stopped, false);
    }
    const std::optional<Credentials> user = credentialsProvider->getUserCredentials();
    if (!user) {
        if (stopped)
            stopped->close();
        reportError(document, std::make_shared<KaError>(u"", u"AI needs login", u"KACE00"));
        info.waiting.clear();
        if (done)
            done(OpenOutcome::FAILED);
        return true;
    }
    const std::string locale =
        mainPrefs != nullptr ? Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)) : "";
    info.openDone = std::move(done);
    // The task's number is known only once it has started: the outcome finds its entry by it.
    auto number = std::make_shared<std::atomic<std::uint64_t>>(0);
    info.opening =
        tasks->start("AIStreamingClient::open",
                     [this, credentials = *user, locale, openStep, stopped = std::move(stopped),
                      session, number](RequestStop& stop) mutable -> aiclient::TaskOutcome {
                         auto result =
                             openOnWorker(stop, credentials, locale, openStep, std::move(stopped));
                         aiclient::TaskOutcome outcome;
                         outcome.apply = [this, session, number, result] {
                             finishOpening(number->load(), session, result, true);
                         };
                         outcome.drop = [this, session, number, result] {
                             finishOpening(number->load(), session, result, false);
                         };
                         return outcome;
                     });
    number->store(info.opening);
    return true;
}

void AIStreamingClient::finishOpening(std::uint64_t task, std::uint64_t session,
                                      const std::shared_ptr<OpenResult>& result, bool applied) {
    std::shared_ptr<Document> document;
    DocumentWebSocketInfo* info = nullptr;
    for (auto& [owner, entry] : connections)
        if (task != 0 && entry.opening == task) {
            document = owner;
            info = &entry;
            break;
        }
    if (info == nullptr || !applied) {
        // Cancelled, its document gone, or its login ended: nothing of it stays open.
        if (result->client)
            result->client->close();
        if (info == nullptr)
            return;
    }
    OpenDone done = std::move(info->openDone);
    info->openDone = nullptr;
    info->opening = 0;
    std::vector<std::string> waiting = std::move(info->waiting);
    info->waiting.clear();
    OpenOutcome outcome = OpenOutcome::DROPPED;
    if (applied) {
        if (result->connectivityLost)
            onConnectivityLost();
        if (result->client) {
            connectWSClient(result->client, true);
            info->client = result->client;
            info->sessionGeneration = session;
            // The end of the login shuts the connection down on whichever thread ends it; the
            // entry goes on the GUI thread afterwards.
            info->sessionStop = ServiceSession::getInstance().enlist(
                session, [weak = std::weak_ptr<KaWebSocketClient>(result->client)] {
                    if (const auto open = weak.lock())
                        open->requestStop();
                });
            outcome = OpenOutcome::OPENED;
        } else if (result->refusal) {
            info->lastError = result->refusal;
            outcome = OpenOutcome::TERMS_REFUSED;
        } else {
            reportError(document, result->error ? result->error : plainError("AI"));
            outcome = OpenOutcome::FAILED;
        }
    }
    if (outcome == OpenOutcome::OPENED)
        for (const std::string& request : waiting) {
            // A connection ended at once is being opened again: the rest wait for it.
            if (info->opening != 0) {
                info->waiting.push_back(request);
                continue;
            }
            if (!info->client)
                break;
            sendNow(document, *info, request);
        }
    if (done)
        done(outcome);
}

bool AIStreamingClient::isOpening(const std::shared_ptr<Document>& document) const {
    const auto found = connections.find(document);
    return found != connections.end() && found->second.opening != 0;
}

bool AIStreamingClient::cancelOpening(const std::shared_ptr<Document>& document) {
    const auto found = connections.find(document);
    if (found == connections.end() || found->second.opening == 0)
        return false;
    cancelOpening(found->second);
    return true;
}

void AIStreamingClient::cancelOpening(DocumentWebSocketInfo& info) {
    if (info.opening == 0)
        return;
    if (tasks)
        tasks->cancel(info.opening);
    info.opening = 0;
    info.openDone = nullptr;
    info.waiting.clear();
}

std::size_t AIStreamingClient::openingWorkers() const {
    return tasks ? tasks->running() : 0;
}

const AIStreamingClient::DocumentWebSocketInfo*
AIStreamingClient::entryOf(const std::shared_ptr<Document>& document) const {
    const auto found = connections.find(document);
    return found == connections.end() ? nullptr : &found->second;
}

void AIStreamingClient::send(const std::shared_ptr<Document>& document, const std::string& request,
                             const OpenStep& openStep) {
    DocumentWebSocketInfo& info = connections[document];
    if (info.opening != 0) {
        info.waiting.push_back(request);
        return;
    }
    if (info.client && info.client->isConnected() &&
        info.sessionGeneration == ServiceSession::getInstance().generation()) {
        sendNow(document, info, request);
        return;
    }
    info.waiting.push_back(request);
    open(document, openStep, {});
}

void AIStreamingClient::sendNow(const std::shared_ptr<Document>& document,
                                DocumentWebSocketInfo& info, const std::string& request) {
    std::shared_ptr<KaError> error;
    if (info.opening != 0) {
        info.waiting.push_back(request);
        return;
    }
    if (!info.client->isConnected() && !info.reopenedForWaiting) {
        // The service ended the connection just after it was opened: the request waits for
        // the connection to be opened again, on the opening's worker (never here, on the GUI
        // thread).
        info.reopenedForWaiting = true;
        info.waiting.push_back(request);
        open(document, {}, {});
        return;
    }
    info.answerBytes = 0;
    info.answerMessages = 0;
    try {
        info.client->send(request);
        info.reopenedForWaiting = false;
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
    cancelOpening(info);
    // Taken back before the connection goes: no stop of the session holds it afterwards.
    ServiceSession::getInstance().withdraw(info.sessionStop);
    info.sessionStop = 0;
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

void AIStreamingClient::dropConnectionsBefore(std::uint64_t generation) {
    // A request made since the login's end has opened or is opening its own connection: that
    // one stays. An opening of the ended login ends by its runner.
    for (auto it = connections.begin(); it != connections.end();) {
        DocumentWebSocketInfo& info = it->second;
        if (info.opening != 0 || !info.client || info.sessionGeneration >= generation) {
            ++it;
            continue;
        }
        invalidateWebSocketClient(info);
        it = connections.erase(it);
    }
}

void AIStreamingClient::dropAllConnections() {
    // Openings under way end too; their callers hear of it after the table is empty.
    std::vector<OpenDone> dropped;
    for (auto& entry : connections) {
        if (entry.second.opening != 0 && entry.second.openDone)
            dropped.push_back(std::move(entry.second.openDone));
        invalidateWebSocketClient(entry.second);
    }
    connections.clear();
    for (const OpenDone& done : dropped)
        done(OpenOutcome::DROPPED);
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
