#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kafake {

using Clock = std::chrono::system_clock;

/// Request bodies above this size are answered 413 and never held in memory.
constexpr std::size_t kMaxBodySize = 64u * 1024u * 1024u;

/// One request as read from a connection. `problem` is set (and the other fields may be partial)
/// when the request could not be read as HTTP/1.x.
struct HttpRequest {
    std::string method;
    /// The request target as sent: origin form ("/a?b") or absolute form ("http://host:p/a?b").
    std::string target;
    std::string path;
    /// Everything after the first '?', exactly as sent (the client does not percent-encode).
    std::string rawQuery;
    /// The authority of an absolute-form target ("127.0.0.1:8080"), empty for origin form.
    std::string proxyAuthority;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// The body's length as received (also when it was too large to keep).
    std::size_t bodySize = 0;
    bool bodyTooLarge = false;
    /// The CRC-32 of the body when its plan asked for the checksum only (the body is not kept).
    std::uint32_t bodyCrc32 = 0;
    std::string problem;

    /// The first header of that name (ASCII case-insensitive), or nullopt.
    std::optional<std::string> header(const std::string& name) const;
};

class UpgradedConnection;

/// What to send back. `closeWithoutAnswer` drops the connection instead. With `upgrade` set the
/// listener sends the status line and headers alone (no body, no "Connection: close") and hands
/// the connection to it; it runs on the connection's thread until the session ends.
struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool closeWithoutAnswer = false;
    std::function<void(UpgradedConnection&)> upgrade;
};

/// What a listener reports about its connections and exchanges.
class ListenerObserver {
public:
    virtual ~ListenerObserver() = default;
    virtual void connectionOpened(std::uint64_t connection, const std::string& listener,
                                  bool tls) = 0;
    virtual void connectionClosed(std::uint64_t connection) = 0;
};

/// Context of one exchange handed to the handler.
class Exchange {
public:
    virtual ~Exchange() = default;
    virtual const std::string& listener() const = 0;
    virtual bool tls() const = 0;
    virtual unsigned short port() const = 0;
    virtual std::uint64_t connection() const = 0;
    /// Waits up to `delay`; false when the listener is stopping (the answer should be dropped).
    virtual bool pause(std::chrono::milliseconds delay) = 0;
};

using HttpHandler = std::function<HttpReply(HttpRequest&, Exchange&)>;

/// How a request's body is taken, decided from its head: bodies above `keepAtMost` are read
/// and dropped (`bodyTooLarge`); with `checksumOnly` the body is never kept, only counted and
/// checksummed, whatever its size.
struct BodyPlan {
    std::size_t keepAtMost = kMaxBodySize;
    bool checksumOnly = false;
};
using BodyPlanner = std::function<BodyPlan(const HttpRequest& head)>;

/// The raw byte stream of a connection after its upgrade answer.
class UpgradedConnection {
public:
    virtual ~UpgradedConnection() = default;
    enum class Read { Data, Timeout, Closed, Stopping };
    /// Appends what arrives within `wait` to `out`: Data when something came, Timeout when
    /// nothing did, Closed at the end of the stream, Stopping when the listener stops.
    virtual Read read(std::string& out, std::chrono::milliseconds wait) = 0;
    /// False when the peer is gone.
    virtual bool write(const std::string& bytes) = 0;
    /// Ends the connection at once, without any closing handshake of the protocol above.
    virtual void drop() = 0;
    virtual Exchange& exchange() = 0;
};

/// Where a TLS listener finds its certificate chain and key (PEM files).
struct TlsFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

/// An HTTP/1.x listener on 127.0.0.1: one thread accepts, one thread per connection reads one
/// request, asks the handler and answers with "Connection: close". Plain or TLS. It can be
/// stopped and started again on the same port; stopping wakes paused handlers and closes every
/// open connection, then joins all threads.
class HttpListener {
public:
    /// `port` 0: an ephemeral port, kept for later restarts.
    HttpListener(std::string name, std::optional<TlsFiles> tls, HttpHandler handler,
                 ListenerObserver* observer, unsigned short port = 0, BodyPlanner planner = {});
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    /// Throws when the port cannot be bound.
    void start();
    void stop();
    bool running() const;
    unsigned short port() const;
    const std::string& name() const;
    bool tls() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// ASCII case-insensitive equality, as header names compare.
bool equalsIgnoringCase(const std::string& a, const std::string& b);

/// "HTTP/1.1 200 OK"'s "OK" for the statuses the fake uses ("Unknown" otherwise).
const char* reasonPhrase(int status);

} // namespace kafake
