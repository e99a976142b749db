#include "services/KaWebSocketClient.h"

#include "files/CryptUtils.h"
#include "files/SecretValue.h"
#include "services/TransportFaultInjector.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Net/WebSocket.h>
#include <Poco/Net/WebSocketImpl.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <cryptopp/sha.h>

#include <wx/event.h>

#include <sys/socket.h>

#include <vector>

namespace {

wxDEFINE_EVENT(KA_WS_EVENT, wxThreadEvent);

/// Wraps a socket implementation in a StreamSocket (the base's constructor for that is not
/// public), so that a WebSocket can be made from it.
class StreamSocketAccess : public Poco::Net::StreamSocket {
public:
    explicit StreamSocketAccess(Poco::Net::SocketImpl* impl) : Poco::Net::StreamSocket(impl) {}
};

/// The frames of one POCO WebSocket (masking, framing and close frames are POCO's).
class PocoWebSocketAdapter : public IWebSocket {
public:
    explicit PocoWebSocketAdapter(std::unique_ptr<Poco::Net::WebSocket> socket)
        : socket_(std::move(socket)) {}

    int sendFrame(const void* data, int length, int flags) override {
        return socket_->sendFrame(data, length, flags);
    }
    int receiveFrame(void* buffer, int length, int& flags) override {
        return socket_->receiveFrame(buffer, length, flags);
    }
    void shutdown() override {
        // After the close frame nothing more is read: a receive under way returns at once
        // instead of at its time-out (the socket itself stays open until `close`).
        struct StopReading {
            int fd;
            ~StopReading() { ::shutdown(fd, SHUT_RD); }
        } stopReading{socket_->impl()->sockfd()};
        socket_->shutdown(Poco::Net::WebSocket::WS_NORMAL_CLOSE);
    }
    void close() override { socket_->close(); }

private:
    std::unique_ptr<Poco::Net::WebSocket> socket_;
};

const char* closeStatusName(int status) {
    switch (status) {
    case 1000:
        return "WS_NORMAL_CLOSE";
    case 1001:
        return "WS_ENDPOINT_GOING_AWAY";
    case 1002:
        return "WS_PROTOCOL_ERROR";
    case 1003:
        return "WS_PAYLOAD_NOT_ACCEPTABLE";
    case 1004:
        return "WS_RESERVED";
    case 1005:
        return "WS_RESERVED_NO_STATUS_CODE";
    case 1006:
        return "WS_RESERVED_ABNORMAL_CLOSE";
    case 1007:
        return "WS_MALFORMED_PAYLOAD";
    case 1008:
        return "WS_POLICY_VIOLATION";
    case 1009:
        return "WS_PAYLOAD_TOO_BIG";
    case 1010:
        return "WS_EXTENSION_REQUIRED";
    case 1011:
        return "WS_UNEXPECTED_CONDITION";
    case 1015:
        return "WS_RESERVED_TLS_FAILURE";
    default:
        return nullptr;
    }
}

std::string closeMessage(int status, const std::string& reason) {
    std::string text = reason.empty() ? std::string() : reason + " - ";
    text += "WebSocket closed by error: " + std::to_string(status);
    if (const char* name = closeStatusName(status))
        text += std::string(" (") + name + ")";
    return text;
}

bool equalsAscii(const std::string& a, const std::string& b) {
    return ascii::equalsIgnoringCase(a, b);
}

constexpr int kOpcodeMask = 0x0f;
constexpr int kFinFlag = 0x80;
constexpr int kContinuation = 0x0;
constexpr int kText = 0x1;
constexpr int kBinary = 0x2;
constexpr int kClose = 0x8;
constexpr int kPing = 0x9;
constexpr int kPong = 0xa;

} // namespace

KaWebSocketClient::KaWebSocketClient(const std::string& user, const SecretValue& password,
                                     const std::string& version)
    : KaRestClient(user, password, version), RegistryActionObserveable<KaWSEvent, KaWSEventData>(3),
      eventHandler(std::make_unique<wxEvtHandler>()) {
    eventHandler->Bind(KA_WS_EVENT, &KaWebSocketClient::onEvent, this);
}

KaWebSocketClient::~KaWebSocketClient() {
    // Events still queued for this client are dropped with the unbinding.
    eventHandler->Unbind(KA_WS_EVENT, &KaWebSocketClient::onEvent, this);
    close();
}

std::unique_ptr<KaWebSocketClient> KaWebSocketClient::create(const std::string& url,
                                                             const std::string& user,
                                                             const SecretValue& password,
                                                             const std::string& version) {
    auto client = std::make_unique<KaWebSocketClient>(user, password, version);
    client->initSession(url);
    return client;
}

std::string KaWebSocketClient::acceptValueFor(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string digest(CryptoPP::SHA1::DIGESTSIZE, '\0');
    CryptoPP::SHA1().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                                     reinterpret_cast<const CryptoPP::byte*>(text.data()),
                                     text.size());
    return CryptUtils::encodeBase64(digest);
}

void KaWebSocketClient::checkSameOrigin(const std::string& url) const {
    // The loopback rule for plain "ws" and the URL's form come from the REST client's check.
    const Endpoint target = parseEndpoint(url);
    const Endpoint& own = sessionEndpoint();
    if (target.scheme != "ws" && target.scheme != "wss")
        throw std::invalid_argument("Not a WebSocket address: " + url);
    if (!equalsAscii(target.host, own.host))
        throw std::invalid_argument("The WebSocket address is not on the service's host: " + url);
    if (own.secure && !target.secure)
        throw std::invalid_argument("The WebSocket address is not encrypted although the "
                                    "service's is: " +
                                    url);
}

void KaWebSocketClient::open(const std::string& relName) {
    if (auto injected = TransportFaultInjector::getInstance()->maybeInjectWebSocket(relName)) {
        setLastResponse(*injected);
        resourceName = relName;
        throw Poco::Net::HTTPException(injected->getBody(), injected->getStatusCode());
    }
    const std::string url = getResourceUrl(relName);
    if (url.empty())
        return;
    checkSameOrigin(url);
    webSocketUrl = url;
    resourceName = relName;
    open();
}

void KaWebSocketClient::open() {
    if (webSocketUrl.empty())
        return;
    if (auto injected = TransportFaultInjector::getInstance()->maybeInjectWebSocket(resourceName)) {
        setLastResponse(*injected);
        throw Poco::Net::HTTPException(injected->getBody(), injected->getStatusCode());
    }
    const Poco::URI uri(webSocketUrl);
    std::string target = uri.getPathEtc();
    if (target.empty())
        target = "/";

    // The handshake takes the session over; the REST operations get a fresh one to the same
    // server afterwards, whatever the handshake's outcome.
    const std::string restUrl = sessionBaseUrl();
    struct RestoreSession {
        KaWebSocketClient& client;
        const std::string& url;
        ~RestoreSession() {
            try {
                client.initSession(url);
            } catch (...) {
            }
        }
    } restore{*this, restUrl};

    initSession(webSocketUrl);
    Poco::Net::HTTPClientSession* session = httpSession();
    session->setKeepAlive(true);

    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.setHost(session->getHost(), session->getPort());
    request.set("User-Agent", userAgentValue());
    request.set("Accept-Language", localeValue());
    for (const auto& [name, value] : additionalHeaderFields())
        request.set(name, value);
    request.set("Host", uri.getHost() + ":" + std::to_string(uri.getPort()));
    std::string authorization = authorizationValue();
    request.set("Authorization", authorization);
    SecretValue::wipe(authorization);
    const std::string key = CryptUtils::encodeBase64(CryptUtils::randomBytes(16));
    request.set("Sec-WebSocket-Version", "13");
    request.set("Sec-WebSocket-Key", key);
    request.set("Connection", "Upgrade");
    request.set("Upgrade", "websocket");

    try {
        session->sendRequest(request);
    } catch (...) {
        wipeAuthorization(request);
        throw;
    }
    wipeAuthorization(request);
    Poco::Net::HTTPResponse response;
    std::istream& in = session->receiveResponse(response);

    if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_SWITCHING_PROTOCOLS) {
        const std::string accept = response.get("Sec-WebSocket-Accept", "");
        if (accept != acceptValueFor(key))
            throw Poco::Net::WebSocketException("Invalid Sec-WebSocket-Accept header",
                                                Poco::Net::WebSocket::WS_ERR_HANDSHAKE_ACCEPT);
        Poco::Net::StreamSocket raw = session->detachSocket();
        auto* impl = new Poco::Net::WebSocketImpl(
            static_cast<Poco::Net::StreamSocketImpl*>(raw.impl()), *session, true);
        auto webSocket = std::make_unique<Poco::Net::WebSocket>(StreamSocketAccess(impl));
        webSocket->setReceiveTimeout(Poco::Timespan(1, 0));
        webSocket->setMaxPayloadSize(static_cast<int>(MAX_MESSAGE_SIZE));
        socket = std::make_unique<PocoWebSocketAdapter>(std::move(webSocket));
        afterConnection();
        return;
    }
    std::string body;
    Poco::StreamCopier::copyToString(in, body, 8192);
    RestResponse::Headers headers;
    for (const auto& [name, value] : response)
        headers[name] = value;
    setLastResponse(RestResponse(static_cast<int>(response.getStatus()), body, headers));
    throw Poco::Net::HTTPException(body, static_cast<int>(response.getStatus()));
}

void KaWebSocketClient::afterConnection() {
    connected = true;
    running = true;
    receiveThread = SafeThread::create("KaWebSocketClient::rcvLoop", [this] { rcvLoop(); });
    sendThread = SafeThread::create("KaWebSocketClient::sendLoop", [this] { sendLoop(); });
}

void KaWebSocketClient::send(const std::string& message) {
    if (!connected)
        reconnect();
    {
        std::lock_guard lock(queueMutex);
        sendQueue.push_back(message);
    }
    queueCondition.notify_one();
}

std::list<std::string> KaWebSocketClient::getReceivedMsgs() const {
    std::lock_guard lock(messagesMutex);
    return receivedMessages;
}

void KaWebSocketClient::close() {
    running = false;
    if (socket) {
        connected = false;
        try {
            std::lock_guard lock(socketMutex);
            socket->shutdown();
        } catch (...) {
            // A connection already gone takes no close frame.
        }
    }
    { std::lock_guard lock(queueMutex); }
    queueCondition.notify_all();
    if (receiveThread.joinable())
        receiveThread.join();
    if (sendThread.joinable())
        sendThread.join();
    // The socket is released only once no thread uses it any more.
    if (socket) {
        try {
            socket->close();
        } catch (...) {
        }
    }
    socket.reset();
}

void KaWebSocketClient::stopConnection() {
    connected = false;
    running = false;
    { std::lock_guard lock(queueMutex); }
    queueCondition.notify_all();
}

void KaWebSocketClient::reconnect() {
    close();
    open();
}

void KaWebSocketClient::raiseError(KaErrorReason reason, int code, const std::string& message) {
    auto error = std::make_shared<WebSocketError>(reason, code);
    error->setMessage(Converter::str2kastr(message));
    if (std::current_exception())
        error->setCurrentException();
    KaWSEventData data;
    data.error = error;
    notify(KaWSEvent::WS_ERROR, data);
}

void KaWebSocketClient::rcvLoop() {
    // One message may come in several frames; ping payloads are answered, never delivered.
    std::vector<char> buffer(MAX_MESSAGE_SIZE);
    std::string message;
    while (running) {
        int flags = 0;
        int count = 0;
        try {
            count = socket->receiveFrame(
                buffer.data(), static_cast<int>(MAX_MESSAGE_SIZE - message.size()), flags);
        } catch (const Poco::TimeoutException&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        } catch (const Poco::Net::WebSocketException& e) {
            if (!running)
                return; // closed by this client
            stopConnection();
            if (e.code() == Poco::Net::WebSocket::WS_ERR_PAYLOAD_TOO_BIG)
                LogManager::getInstance().log(
                    "ERROR: WS Payload was too big, maybe buffer for receiveFrame not big enough");
            raiseError(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION, e.code(), e.displayText());
            return;
        } catch (const Poco::Net::NetException& e) {
            if (!running)
                return; // closed by this client
            stopConnection();
            raiseError(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION, e.code(), e.displayText());
            return;
        } catch (const std::exception& e) {
            if (!running)
                return;
            stopConnection();
            raiseError(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION, -1, e.what());
            return;
        }
        const int opcode = flags & kOpcodeMask;
        const std::string payload(buffer.data(), static_cast<std::size_t>(std::max(count, 0)));
        if (opcode == kClose) {
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(payload[i]); };
            const int status = payload.size() < 2 ? 1005 : (byte(0) << 8) | byte(1);
            const std::string reason = payload.size() > 2 ? payload.substr(2) : std::string();
            stopConnection();
            if (status != 1000)
                raiseError(KaErrorReason::WS_CLOSED_BY_ERROR, status, closeMessage(status, reason));
            return;
        }
        if (count == 0 && flags == 0) {
            if (!running)
                return;
            // The peer ended the connection without a close frame.
            stopConnection();
            raiseError(KaErrorReason::WS_CLOSED_BY_ERROR, 1005, closeMessage(1005, ""));
            return;
        }
        if (opcode == kPing) {
            try {
                std::lock_guard lock(socketMutex);
                socket->sendFrame(payload.data(), static_cast<int>(payload.size()),
                                  IWebSocket::PONG_FRAME);
            } catch (const Poco::Exception& e) {
                stopConnection();
                raiseError(KaErrorReason::WS_SEND_FAILED_BY_EXCEPTION, e.code(), e.displayText());
                return;
            }
            continue;
        }
        if (opcode == kPong)
            continue;
        if (opcode != kText && opcode != kBinary && opcode != kContinuation)
            continue;
        message += payload;
        if (!(flags & kFinFlag))
            continue;
        if (!message.empty()) {
            {
                std::lock_guard lock(messagesMutex);
                incomingMessages.push_back(std::move(message));
            }
            notify(KaWSEvent::MSG_RECEIVED, {});
        }
        message.clear();
    }
}

void KaWebSocketClient::sendLoop() {
    while (running) {
        std::string message;
        {
            std::unique_lock lock(queueMutex);
            queueCondition.wait(lock, [this] { return !sendQueue.empty() || !running; });
            if (!running)
                return;
            message = sendQueue.front();
            sendQueue.pop_front();
        }
        try {
            {
                std::lock_guard lock(socketMutex);
                socket->sendFrame(message.data(), static_cast<int>(message.size()));
            }
            notify(KaWSEvent::MSG_SENDED, {});
        } catch (const Poco::Net::NetException& e) {
            stopConnection();
            raiseError(KaErrorReason::WS_SEND_FAILED_BY_EXCEPTION, e.code(), e.displayText());
        } catch (const std::exception& e) {
            stopConnection();
            raiseError(KaErrorReason::WS_SEND_FAILED_BY_EXCEPTION, -1, e.what());
        }
    }
}

void KaWebSocketClient::notify(KaWSEvent event, const KaWSEventData& data) {
    if (!eventHandler)
        return;
    auto* queued = new wxThreadEvent(KA_WS_EVENT);
    queued->SetInt(static_cast<int>(event));
    queued->SetPayload(data);
    wxQueueEvent(eventHandler.get(), queued);
}

void KaWebSocketClient::onEvent(wxThreadEvent& event) {
    const auto which = static_cast<KaWSEvent>(event.GetInt());
    if (which == KaWSEvent::MSG_RECEIVED) {
        std::lock_guard lock(messagesMutex);
        // Every message received up to now is one batch; the previous batch is dropped.
        receivedMessages.swap(incomingMessages);
        incomingMessages.clear();
    }
    KaWSEventData data = event.GetPayload<KaWSEventData>();
    data.sender = this;
    RegistryActionObserveable<KaWSEvent, KaWSEventData>::notify(which, data);
}
