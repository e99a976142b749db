#pragma once

#include "data/RegistryActionObserveable.h"
#include "services/KaError.h"
#include "services/KaRestClient.h"
#include "utils/EnumNames.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class KaWebSocketClient;
class wxEvtHandler;
class wxThreadEvent;
class Project;

/// What a WebSocket client tells its subscribers; `error` only with `WS_ERROR`.
struct KaWSEventData {
    KaWebSocketClient* sender = nullptr;
    std::shared_ptr<KaError> error;
    /// The hub's subscription filter asks for a project; a connection belongs to none.
    std::shared_ptr<Project> getProject() const { return nullptr; }
};

/// One upgraded connection, frame by frame.
class IWebSocket {
public:
    /// The error code of a frame the server masked (RFC 6455 5.1 forbids it).
    static constexpr int MASKED_FRAME_ERROR = 1002;
    /// The frame flags of a final text frame and of a final pong.
    static constexpr int TEXT_FRAME = 0x81;
    static constexpr int PONG_FRAME = 0x8a;

    virtual ~IWebSocket() = default;
    /// One frame with the flags (a final text frame unless told otherwise).
    virtual int sendFrame(const void* data, int length, int flags = TEXT_FRAME) = 0;
    /// One frame into the buffer; its payload byte count, and its flags in `flags`.
    virtual int receiveFrame(void* buffer, int length, int& flags) = 0;
    /// A close frame with status 1000.
    virtual void shutdown() = 0;
    /// A close frame with that status.
    virtual void closeWith(int status) = 0;
    virtual void close() = 0;
};

/// The client of the service's WebSocket end points (the AI assistant's query and dialog
/// sockets). It is a REST client of the service: it GETs the root, then `open`s a socket by its
/// rel name, performing the opening handshake on a connection of its own with its credentials
/// (through the client's proxy when it has one). A receive thread and a send thread serve the
/// connection; what they report reaches the subscribers as `KaWSEvent` signals on the thread that
/// runs the event loop (the GUI thread).
///
/// A socket is opened only to the REST server's own host, and "wss" under an "https" session:
/// the Basic credentials never go anywhere else.
class KaWebSocketClient : public KaRestClient,
                          public RegistryActionObserveable<KaWSEvent, KaWSEventData> {
public:
    /// Messages longer than this (in any number of frames) end the connection as too big.
    static constexpr std::size_t MAX_MESSAGE_SIZE = 1024 * 1024;
    /// Messages received and not yet taken by the event loop, at most: more end the connection
    /// with an error.
    static constexpr std::size_t MAX_WAITING_MESSAGES = 4096;
    static constexpr std::size_t MAX_WAITING_BYTES = 16 * 1024 * 1024;

    KaWebSocketClient(const std::string& user, const SecretValue& password,
                      const std::string& version);
    ~KaWebSocketClient() override;

    /// A client with its session opened to the server base URL.
    static std::unique_ptr<KaWebSocketClient> create(const std::string& url,
                                                     const std::string& user,
                                                     const SecretValue& password,
                                                     const std::string& version);

    /// Opens the socket the last response links under `relName`; nothing when it links none.
    /// The opening, from the host name lookup to the upgrade's answer, has the session's
    /// time-out as its deadline and ends within moments of `requestStop` in any phase.
    /// Throws `Poco::Net::HTTPException` for a refused or injected answer (then the last
    /// response), `Poco::Net::WebSocketException` (code 5) for a wrong accept value,
    /// std::invalid_argument for a link to another host or a scheme below the session's,
    /// `Poco::TimeoutException` when the deadline passed, `Poco::Net::NetException` after a
    /// stop, and the network library's exceptions for other failed connections.
    void open(const std::string& relName);
    /// Connects to the URL of the last `open` by rel name; nothing without one.
    virtual void open();
    /// Queues a text message on the open connection. Never connects (it may be called on the
    /// GUI thread): a connection that has ended throws Poco::Net::ConnectionResetException, and
    /// the caller opens it again on a worker (`reconnect`).
    void send(const std::string& message);
    /// The batch of messages handed over with the last `MSG_RECEIVED`.
    std::list<std::string> getReceivedMsgs() const;
    /// Ends the connection and joins its threads; may be called from a slot. `requestStop`
    /// (any thread) shuts an open connection down at once, without an error; `close` follows on
    /// the owner's thread.
    void close();
    /// Closes and opens again; blocks for the opening (a worker's call).
    void reconnect();

    const std::string& getWebSocketUrl() const { return webSocketUrl; }
    bool isConnected() const { return connected; }

    /// Base64 of SHA-1 over the key and the protocol's GUID.
    static std::string acceptValueFor(const std::string& key);

protected:
    virtual void afterConnection();
    void stopConnection();
    /// Whether the connection ended because this client closed it or was stopped (then it is
    /// marked ended, and no error is raised for it).
    bool endedByThisClient();
    void notify(KaWSEvent event, const KaWSEventData& data);

private:
    void onEvent(wxThreadEvent& event);
    void rcvLoop();
    void sendLoop();
    void raiseError(KaErrorReason reason, int code, const std::string& message);
    /// Throws std::invalid_argument unless `url` is this client's server host and port with a
    /// scheme at least as safe as the session's.
    void checkSameOrigin(const std::string& url) const;

    std::string webSocketUrl;
    std::string resourceName;
    std::unique_ptr<IWebSocket> socket;
    std::unique_ptr<wxEvtHandler> eventHandler;
    std::mutex socketMutex;
    std::mutex queueMutex;
    std::condition_variable queueCondition;
    mutable std::mutex messagesMutex;
    std::deque<std::string> sendQueue;
    std::list<std::string> incomingMessages;
    std::size_t incomingBytes = 0;
    std::list<std::string> receivedMessages;
    std::thread receiveThread;
    std::thread sendThread;
    std::atomic<bool> running{false};
    std::atomic<bool> connected{false};
};
