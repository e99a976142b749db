#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Poco::Net {
class SocketAddress;
} // namespace Poco::Net

/// Ends one blocking exchange when its time is up or its caller stops it, whatever phase it is
/// in (connect, TLS handshake, send, receive): a thread ("HttpsDeadline") that then shuts the
/// watched socket down, so that every call on it returns at once. Watch the socket as soon as
/// it has a descriptor, before it connects; the guard stops watching before the socket can be
/// closed and its number reused, so declare the guard after the sockets it watches.
class RequestDeadline {
public:
    using Clock = std::chrono::steady_clock;

    /// How often the watching thread looks at the stop flag.
    static constexpr std::chrono::milliseconds STOP_CHECK{20};

    /// `stop` may be null (only the deadline counts).
    RequestDeadline(Clock::time_point deadline, std::shared_ptr<const std::atomic<bool>> stop);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

    class Guard {
    public:
        explicit Guard(RequestDeadline& deadline) : deadline_(deadline) {}
        ~Guard() { deadline_.unwatch(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        /// Starts watching `fd`; once per guard.
        void watch(int fd) { deadline_.watch(fd); }

    private:
        RequestDeadline& deadline_;
    };

    Clock::time_point deadline() const { return deadline_; }
    /// Moves the deadline to `later` when that is later (never earlier): the watched exchange
    /// made progress. The thread that owns the deadline only.
    void postpone(Clock::time_point later);
    /// The time left, never below 1 ms (a zero time-out means "forever" to the socket layer).
    std::chrono::milliseconds remaining() const;
    /// The deadline passed and the socket was shut down for it.
    bool expired() const { return expired_.load(); }
    /// The stop flag was seen (and the socket shut down for it, when one was watched).
    bool stopped() const;
    /// Whether the deadline passed or the stop flag is set right now, socket or not.
    bool over() const;

private:
    void watch(int fd);
    void unwatch();

    Clock::time_point deadline_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool unwatched_ = false;
    std::atomic<bool> expired_{false};
    std::atomic<bool> stopSeen_{false};
    std::thread thread_;
};

/// Thrown by `resolveWithin` when the stop flag was set.
struct RequestStopped {};

/// The address of `host`, looked up within the time the deadline leaves; numeric addresses need
/// no lookup. Throws as the lookup does, Poco::TimeoutException when the time ran out and
/// RequestStopped when the stop flag was set (seen within `RequestDeadline::STOP_CHECK`). A
/// lookup still waiting for a thread when its caller gives up is dropped, never run.
Poco::Net::SocketAddress resolveWithin(const std::string& host, unsigned short port,
                                       const RequestDeadline& deadline);

/// At most this many host name lookups run at once, each on a thread of its own ("HostLookup",
/// made when a lookup finds none free, then kept): a lookup that hangs (a name server that never
/// answers) holds its own thread only. The threads are never ended, not even at the program's
/// end, where one may be inside the system's resolver.
constexpr int HOST_LOOKUP_THREADS = 4;

/// How a host name becomes an address.
using HostLookupFunction =
    std::function<Poco::Net::SocketAddress(const std::string& host, unsigned short port)>;

/// Tests only: lookups taken from now on run `lookup` in place of the system's resolver (an
/// empty function puts the system's back). A lookup under way goes on with the one it took.
void setHostLookupForTests(HostLookupFunction lookup);
