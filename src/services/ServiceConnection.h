#pragma once

#include "services/RequestDeadline.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <functional>
#include <optional>

/// One connection of a REST client to its server, opened by `KaRestClient::openConnection` and
/// watched from the socket's creation to the end of the exchange on it: when the deadline
/// passes or the client's stop flag is set, the socket is shut down, so that whatever call is
/// blocked on it (connect, the proxy's tunnel, the TLS handshake, send, receive) returns at once.
/// The exchange is an HTTP session on the connected socket (TLS already attached when the
/// server is "https" or "wss"); the socket is closed when the connection ends, unless it was
/// detached from the exchange.
///
/// Used by the thread that opened it; the deadline's own thread only shuts the socket down.
class ServiceConnection {
public:
    /// `stop` may be null; `watchClient` is told the socket to shut down on a stop (and -1 when
    /// the connection stops being watched).
    ServiceConnection(RequestDeadline::Clock::time_point deadline,
                      std::shared_ptr<const std::atomic<bool>> stop,
                      std::function<void(int)> watchClient)
        : watchdog_(deadline, std::move(stop)), watchClient_(std::move(watchClient)) {}
    ~ServiceConnection() { stopWatching(); }
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    const RequestDeadline& deadline() const { return watchdog_; }
    /// See `RequestDeadline::postpone`.
    void postponeDeadline(RequestDeadline::Clock::time_point later) { watchdog_.postpone(later); }
    /// The HTTP session on the connected socket; only once the connection is open.
    Poco::Net::HTTPClientSession& exchange() { return *exchange_; }
    bool isOpen() const { return exchange_.has_value(); }
    /// Ends the watch: neither the deadline nor a stop touches the socket from now on (for a
    /// socket that lives on after the exchange, such as an upgraded WebSocket). Check
    /// `deadline().over()` afterwards: the watch may have shut the socket down just before.
    void stopWatching() {
        guard_.reset();
        if (watchClient_) {
            watchClient_(-1);
            watchClient_ = nullptr;
        }
    }

private:
    friend class KaRestClient;

    RequestDeadline watchdog_;
    // The sockets and the exchange end after the watch has let go of their descriptor (the
    // exchange closes the socket when it ends).
    Poco::Net::StreamSocket plain_;
    std::optional<Poco::Net::SecureStreamSocket> secure_;
    std::optional<Poco::Net::HTTPClientSession> exchange_;
    std::optional<RequestDeadline::Guard> guard_;
    std::function<void(int)> watchClient_;
};
