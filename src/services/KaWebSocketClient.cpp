#include "services/KaWebSocketClient.h"

#include "files/CryptUtils.h"
#include "files/SecretValue.h"
#include "services/ServiceConnection.h"
#include "services/TransportFaultInjector.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <Poco/Buffer.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Net/WebSocket.h>
#include <Poco/Net/WebSocketImpl.h>
#include <Poco/URI.h>

#include <cryptopp/sha.h>

#include <wx/event.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

wxDEFINE_EVENT(KA_WS_EVENT, wxThreadEvent);

/// Wraps a socket implementation in a StreamSocket (the base's constructor for that is not
/// public), so that a WebSocket can be made from it.
class StreamSocketAccess : public Poco::Net::StreamSocket {
public:
    explicit StreamSocketAccess(Poco::Net::SocketImpl* impl) : Poco::Net::StreamSocket(impl) {}
};

/// The frames of one upgraded connection. Frames go out through POCO's WebSocket (which masks
/// them); frames come in through a reader of this client's own, because a frame must be read
/// whole once it has begun: POCO cannot resume a frame whose reading timed out in its middle.
/// The reader waits up to `IDLE_WAIT` for a frame to begin (a `Poco::TimeoutException` when
/// none did, for the receive loop to look at its stop flag), then reads the whole frame under
/// the frame deadline; a frame that stalls or ends in its middle is a connection error, and so
/// is a masked frame, which a server must never send.
///
/// Over TLS one connection state serves both directions and the TLS library allows one thread
/// at a time on it: the receive thread reads a frame, and the threads that send (frames, pongs,
/// the close frame) write, each holding `tls_`. The wait for a frame to begin holds nothing.
class PocoWebSocketAdapter : public IWebSocket {
public:
    static constexpr auto IDLE_WAIT = std::chrono::seconds(1);

    PocoWebSocketAdapter(std::unique_ptr<Poco::Net::WebSocket> socket, Poco::Net::StreamSocket raw,
                         std::string buffered, std::chrono::milliseconds frameTimeout)
        : socket_(std::move(socket)), raw_(std::move(raw)), buffered_(std::move(buffered)),
          frameTimeout_(frameTimeout) {}

    int sendFrame(const void* data, int length, int flags) override {
        std::lock_guard lock(tls_);
        return socket_->sendFrame(data, length, flags);
    }
    int receiveFrame(void* buffer, int length, int& flags) override {
        std::unique_lock lock(tls_);
        if (buffered_.empty() && raw_.available() <= 0) {
            // Nothing decrypted is waiting: the socket's own bytes begin the next frame.
            lock.unlock();
            pollfd ready{raw_.impl()->sockfd(), POLLIN, 0};
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(IDLE_WAIT);
            if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
                throw Poco::TimeoutException("No frame began");
            lock.lock();
        }
        const auto deadline = std::chrono::steady_clock::now() + frameTimeout_;
        unsigned char head[2];
        if (!read(head, 1, deadline, true)) {
            flags = 0;
            return 0; // the peer ended the connection between frames
        }
        read(head + 1, 1, deadline, false);
        flags = head[0];
        std::uint64_t size = head[1] & 0x7f;
        if (size >= 126) {
            unsigned char extended[8];
            const std::size_t bytes = size == 126 ? 2 : 8;
            read(extended, bytes, deadline, false);
            size = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                size = (size << 8) | extended[i];
        }
        if ((head[1] & 0x80) != 0)
            throw Poco::Net::WebSocketException("The server sent a masked frame",
                                                MASKED_FRAME_ERROR);
        if (size > static_cast<std::uint64_t>(std::max(length, 0)))
            throw Poco::Net::WebSocketException("Payload too big",
                                                Poco::Net::WebSocket::WS_ERR_PAYLOAD_TOO_BIG);
        read(buffer, static_cast<std::size_t>(size), deadline, false);
        return static_cast<int>(size);
    }
    void shutdown() override { closeWith(Poco::Net::WebSocket::WS_NORMAL_CLOSE); }
    void closeWith(int status) override {
        // After the close frame nothing more is read: a receive under way returns at once
        // instead of at its time-out (the socket itself stays open until `close`).
        struct StopReading {
            int fd;
            ~StopReading() { ::shutdown(fd, SHUT_RD); }
        } stopReading{socket_->impl()->sockfd()};
        std::unique_lock lock(tls_, std::try_to_lock);
        if (!lock.owns_lock()) {
            // A frame is being read, perhaps one that stalls in its middle: its reading ends
            // first, then the close frame goes out.
            ::shutdown(stopReading.fd, SHUT_RD);
            lock.lock();
        }
        // One close frame per connection: the client's own close after a protocol error's
        // 1002 sends no second one.
        if (closeSent_)
            return;
        closeSent_ = true;
        socket_->shutdown(static_cast<Poco::UInt16>(status));
    }
    void close() override {
        std::lock_guard lock(tls_);
        socket_->close();
    }

private:
    /// Reads exactly `size` bytes by the deadline. False only when `atStart` and the connection
    /// ended before the first byte; throws for a stall or an end inside the frame.
    bool read(void* into, std::size_t size, std::chrono::steady_clock::time_point deadline,
              bool atStart) {
        auto* out = static_cast<char*>(into);
        std::size_t got = std::min(size, buffered_.size());
        std::copy_n(buffered_.data(), got, out);
        buffered_.erase(0, got);
        while (got < size) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                throw Poco::Net::WebSocketException("A frame stopped in its middle",
                                                    Poco::Net::WebSocket::WS_ERR_INCOMPLETE_FRAME);
            raw_.setReceiveTimeout(Poco::Timespan(std::max<long long>(left.count(), 1000)));
            int n = 0;
            try {
                n = raw_.receiveBytes(out + got, static_cast<int>(size - got));
            } catch (const Poco::TimeoutException&) {
                throw Poco::Net::WebSocketException("A frame stopped in its middle",
                                                    Poco::Net::WebSocket::WS_ERR_INCOMPLETE_FRAME);
            }
            if (n <= 0) {
                if (atStart && got == 0)
                    return false;
                throw Poco::Net::WebSocketException("The connection ended inside a frame",
                                                    Poco::Net::WebSocket::WS_ERR_INCOMPLETE_FRAME);
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::mutex tls_;
    std::unique_ptr<Poco::Net::WebSocket> socket_;
    Poco::Net::StreamSocket raw_;
    std::string buffered_;
    std::chrono::milliseconds frameTimeout_;
    /// A close frame went out on the connection (held under `tls_`).
    bool closeSent_ = false;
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
/// Close, ping and pong have this bit of the opcode set.
constexpr int kControlBit = 0x8;
constexpr int kMaxControlPayload = 125;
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
    if (!equalsAscii(target.host, own.host) || target.port != own.port)
        throw std::invalid_argument(
            "The WebSocket address is not on the service's host and port: " + url);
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
    const Endpoint server = parseEndpoint(webSocketUrl);

    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.set("User-Agent", userAgentValue());
    request.set("Accept-Language", localeValue());
    for (const auto& [name, value] : additionalHeaderFields())
        request.set(name, value);
    request.set("Host", uri.getHost() + ":" + std::to_string(uri.getPort()));
    std::string authorization = authorizationValue();
    request.set("Authorization", authorization);
    SecretValue::wipe(authorization);
    struct WipeOnExit {
        Poco::Net::HTTPRequest& request;
        ~WipeOnExit() { KaWebSocketClient::wipeAuthorization(request); }
    } wipeOnExit{request};
    const std::string key = CryptUtils::encodeBase64(CryptUtils::randomBytes(16));
    request.set("Sec-WebSocket-Version", "13");
    request.set("Sec-WebSocket-Key", key);
    request.set("Connection", "Upgrade");
    request.set("Upgrade", "websocket");

    if (isStopRequested())
        throw Poco::Net::NetException("The opening was stopped");
    // The opening runs on a connection of its own, apart from the REST requests: one deadline
    // (the session's time-out) for the lookup, the connection, the proxy's tunnel, the TLS
    // handshake, the request and its answer, and a stop that ends any of them.
    std::unique_ptr<ServiceConnection> connection =
        makeConnection(std::chrono::steady_clock::now() + sessionTimeout());
    const auto stoppedOrLate = [&] {
        if (isStopRequested() || connection->deadline().stopped())
            return std::make_exception_ptr(Poco::Net::NetException("The opening was stopped"));
        if (connection->deadline().over())
            return std::make_exception_ptr(
                Poco::TimeoutException("The opening did not complete in time"));
        return std::exception_ptr();
    };
    // Whether the watch shut the socket down (or the client was stopped).
    const auto wasShutDown = [&] {
        return connection->deadline().expired() || connection->deadline().stopped();
    };
    Poco::Net::HTTPResponse response;
    std::string body;
    try {
        openConnection(*connection, server, request);
        Poco::Net::HTTPClientSession& exchange = connection->exchange();
        // Without keep-alive the session would ask the server to close the connection.
        exchange.setKeepAlive(true);
        exchange.sendRequest(request);
        wipeAuthorization(request);
        std::istream& in = exchange.receiveResponse(response);

        if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_SWITCHING_PROTOCOLS) {
            const std::string accept = response.get("Sec-WebSocket-Accept", "");
            if (accept != acceptValueFor(key))
                throw Poco::Net::WebSocketException("Invalid Sec-WebSocket-Accept header",
                                                    Poco::Net::WebSocket::WS_ERR_HANDSHAKE_ACCEPT);
            // The socket lives on after the opening: its deadline lets go of it first.
            connection->stopWatching();
            if (wasShutDown())
                std::rethrow_exception(stoppedOrLate());
            // Frames that came with the upgrade's answer are read before the socket's own bytes.
            Poco::Buffer<char> early(0);
            exchange.drainBuffer(early);
            std::string buffered(early.begin(), early.size());
            Poco::Net::StreamSocket raw = exchange.detachSocket();
            raw.setSendTimeout(Poco::Timespan(
                static_cast<Poco::Timespan::TimeDiff>(sessionTimeout().count()) * 1000));
            raw.setReceiveTimeout(Poco::Timespan(
                static_cast<Poco::Timespan::TimeDiff>(sessionTimeout().count()) * 1000));
            auto* impl = new Poco::Net::WebSocketImpl(
                static_cast<Poco::Net::StreamSocketImpl*>(raw.impl()), exchange, true);
            auto webSocket = std::make_unique<Poco::Net::WebSocket>(StreamSocketAccess(impl));
            webSocket->setMaxPayloadSize(static_cast<int>(MAX_MESSAGE_SIZE));
            socket = std::make_unique<PocoWebSocketAdapter>(std::move(webSocket), raw,
                                                            std::move(buffered), sessionTimeout());
            // From here on a stop from any thread shuts the open connection down; `close`
            // lets go of the socket before it is closed.
            watchSocket(raw.impl()->sockfd());
            if (isStopRequested())
                ::shutdown(raw.impl()->sockfd(), SHUT_RDWR);
            afterConnection();
            return;
        }
        // A refusal's body is read up to a limit: it is shown, never trusted for its size.
        constexpr std::size_t kRefusalLimit = 64 * 1024;
        std::array<char, 8192> chunk{};
        while (body.size() < kRefusalLimit && in.good()) {
            in.read(chunk.data(), static_cast<std::streamsize>(
                                      std::min(chunk.size(), kRefusalLimit - body.size())));
            body.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        }
        connection->stopWatching();
    } catch (const RequestStopped&) {
        throw Poco::Net::NetException("The opening was stopped");
    } catch (const Poco::Exception&) {
        // A socket shut down by the stop or the deadline fails in whatever way its phase
        // fails: the reason is the stop's or the deadline's.
        if (std::exception_ptr late = stoppedOrLate())
            std::rethrow_exception(late);
        throw;
    }
    // A refusal cut short by the stop or the deadline is not the service's whole answer.
    if (wasShutDown())
        std::rethrow_exception(stoppedOrLate());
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
        throw Poco::Net::ConnectionResetException("The WebSocket connection has ended");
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
    watchSocket(-1);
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

bool KaWebSocketClient::endedByThisClient() {
    if (running && !isStopRequested())
        return false;
    // Closed or stopped here: the end is no failure of the connection.
    stopConnection();
    return true;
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
            if (endedByThisClient())
                return;
            stopConnection();
            if (e.code() == IWebSocket::MASKED_FRAME_ERROR) {
                try {
                    std::lock_guard lock(socketMutex);
                    socket->closeWith(Poco::Net::WebSocket::WS_PROTOCOL_ERROR);
                } catch (...) {
                    // A connection already gone takes no close frame.
                }
            }
            if (e.code() == Poco::Net::WebSocket::WS_ERR_PAYLOAD_TOO_BIG)
                LogManager::getInstance().log(
                    "ERROR: WS Payload was too big, maybe buffer for receiveFrame not big enough");
            raiseError(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION, e.code(), e.displayText());
            return;
        } catch (const Poco::Net::NetException& e) {
            if (endedByThisClient())
                return;
            stopConnection();
            raiseError(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION, e.code(), e.displayText());
            return;
        } catch (const std::exception& e) {
            if (endedByThisClient())
                return;
            stopConnection();
            raiseError(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION, -1, e.what());
            return;
        }
        const int opcode = flags & kOpcodeMask;
        if ((opcode & kControlBit) != 0 &&
            (count > kMaxControlPayload || (flags & kFinFlag) == 0)) {
            // A control frame carries at most 125 bytes and is never fragmented (RFC 6455,
            // 5.5): anything else is a protocol error, which ends the connection with 1002.
            stopConnection();
            try {
                std::lock_guard lock(socketMutex);
                socket->closeWith(Poco::Net::WebSocket::WS_PROTOCOL_ERROR);
            } catch (...) {
                // A connection already gone takes no close frame.
            }
            raiseError(KaErrorReason::WS_CLOSED_BY_ERROR, Poco::Net::WebSocket::WS_PROTOCOL_ERROR,
                       closeMessage(Poco::Net::WebSocket::WS_PROTOCOL_ERROR,
                                    count > kMaxControlPayload
                                        ? "control frame of " + std::to_string(count) + " bytes"
                                        : std::string("control frame without FIN")));
            return;
        }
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
            if (endedByThisClient())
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
            bool overflow = false;
            {
                std::lock_guard lock(messagesMutex);
                // While the event loop is busy the messages wait here; a peer that sends faster
                // than they are taken ends its connection rather than the memory.
                overflow = incomingMessages.size() >= MAX_WAITING_MESSAGES ||
                           incomingBytes + message.size() > MAX_WAITING_BYTES;
                if (!overflow) {
                    incomingBytes += message.size();
                    incomingMessages.push_back(std::move(message));
                }
            }
            if (overflow) {
                stopConnection();
                raiseError(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION, -1,
                           "Too many messages are waiting to be taken");
                return;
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
        incomingBytes = 0;
    }
    KaWSEventData data = event.GetPayload<KaWSEventData>();
    data.sender = this;
    RegistryActionObserveable<KaWSEvent, KaWSEventData>::notify(which, data);
}
