#include "services/HttpsClient.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPBasicCredentials.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include "services/TlsClientContext.h"
#include "utils/SafeThread.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Poco::Timespan toTimespan(Clock::duration duration) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    // A zero time-out would mean "wait forever" to the socket layer.
    return Poco::Timespan(std::max<Poco::Timespan::TimeDiff>(micros, 1000));
}

HttpsResponse failure(HttpsResponse::Outcome outcome, std::string error) {
    HttpsResponse response;
    response.outcome = outcome;
    response.error = std::move(error);
    return response;
}

/// How often a wait looks at the caller's cancellation.
constexpr auto CANCEL_CHECK = std::chrono::milliseconds(20);

bool isCancelled(const HttpsRequest& request) {
    return request.cancelled && request.cancelled->load();
}

/// Thrown when the caller cancelled the exchange.
struct Cancelled {};

/// Ends a blocking exchange when its time is up or the caller cancels it, whatever phase it is
/// in: a thread that then shuts the watched socket down, so that every read or write on it
/// returns at once. The guard stops watching before the socket can be closed and its number
/// reused.
class Deadline {
public:
    Deadline(Clock::time_point deadline, std::shared_ptr<const std::atomic<bool>> cancelled)
        : deadline_(deadline), cancelled_(std::move(cancelled)) {}

    class Guard {
    public:
        explicit Guard(Deadline& deadline) : deadline_(deadline) {}
        ~Guard() { deadline_.stop(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        void watch(int fd) { deadline_.start(fd); }
        bool expired() const { return deadline_.expired(); }

    private:
        Deadline& deadline_;
    };

    bool expired() const { return fired_.load(); }
    bool cancelled() const { return cancelledFired_.load(); }

private:
    void start(int fd) {
        thread_ = SafeThread::create("HttpsDeadline", [this, fd] {
            std::unique_lock lock(mutex_);
            while (!stopped_) {
                const Clock::time_point now = Clock::now();
                const bool cancel = cancelled_ && cancelled_->load();
                if (now >= deadline_ || cancel) {
                    (cancel ? cancelledFired_ : fired_) = true;
                    ::shutdown(fd, SHUT_RDWR);
                    return;
                }
                const Clock::time_point wake =
                    cancelled_ ? std::min(deadline_, now + CANCEL_CHECK) : deadline_;
                wake_.wait_until(lock, wake, [this] { return stopped_; });
            }
        });
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    Clock::time_point deadline_;
    std::shared_ptr<const std::atomic<bool>> cancelled_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> fired_{false};
    std::atomic<bool> cancelledFired_{false};
    std::thread thread_;
};

/// One host name lookup, shared by the caller and the resolver. A failed lookup hands over a
/// copy of its exception, owned by the lookup, and the caller throws a copy of its own: the
/// thrown object is never shared with the resolver's thread.
struct Lookup {
    std::string host;
    Poco::UInt16 port = 0;
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Poco::Net::SocketAddress> address;
    std::unique_ptr<Poco::Exception> error;
    bool finished = false;
};

/// The system's resolver has no time-out of its own, so lookups run on one long-lived thread
/// ("HostLookup", started with the first lookup, ending with the process), one after the other;
/// a caller whose time runs out stops waiting and the resolver finishes and drops the lookup.
class Resolver {
public:
    static Resolver& instance() {
        // Never destroyed: its thread may be inside a lookup when the process ends.
        static Resolver* resolver = new Resolver;
        return *resolver;
    }

    void submit(std::shared_ptr<Lookup> lookup) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(lookup));
        }
        wake_.notify_one();
    }

private:
    Resolver() { SafeThread::create("HostLookup", &Resolver::run, this).detach(); }

    void run() {
        for (;;) {
            std::shared_ptr<Lookup> lookup;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                lookup = std::move(queue_.front());
                queue_.pop_front();
            }
            std::optional<Poco::Net::SocketAddress> address;
            std::unique_ptr<Poco::Exception> error;
            try {
                address.emplace(lookup->host, lookup->port);
            } catch (const Poco::Exception& e) {
                error.reset(e.clone());
            } catch (const std::exception& e) {
                error = std::make_unique<Poco::Exception>(e.what());
            } catch (...) {
                error = std::make_unique<Poco::Exception>("host name lookup failed");
            }
            std::lock_guard lock(lookup->mutex);
            lookup->address = address;
            lookup->error = std::move(error);
            lookup->finished = true;
            lookup->done.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Lookup>> queue_;
};

/// The address of a host name, looked up by the resolver within the time left. Numeric
/// addresses need no lookup. Throws as the lookup does, Poco::TimeoutException when the time
/// ran out and Cancelled when the caller cancelled.
Poco::Net::SocketAddress resolve(const std::string& host, Poco::UInt16 port,
                                 Clock::time_point deadline, const HttpsRequest& request) {
    Poco::Net::IPAddress numeric;
    if (Poco::Net::IPAddress::tryParse(host, numeric))
        return Poco::Net::SocketAddress(numeric, port);
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    lookup->port = port;
    Resolver::instance().submit(lookup);
    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished) {
        if (isCancelled(request))
            throw Cancelled{};
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            throw Poco::TimeoutException("host name lookup");
        lookup->done.wait_until(lock, request.cancelled ? std::min(deadline, now + CANCEL_CHECK)
                                                        : deadline);
    }
    if (lookup->error)
        lookup->error->rethrow();
    return *lookup->address;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::optional<HttpsProxy> HttpsProxy::parse(std::string_view setting) {
    constexpr std::string_view scheme = "http://";
    if (setting.starts_with(scheme))
        setting.remove_prefix(scheme.size());
    while (!setting.empty() && setting.back() == '/')
        setting.remove_suffix(1);
    if (setting.empty())
        return std::nullopt;

    HttpsProxy proxy;
    std::string_view hostPort = setting;
    // The password may itself hold an at sign: the host part follows the last one.
    const std::size_t at = setting.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view credentials = setting.substr(0, at);
        hostPort = setting.substr(at + 1);
        const std::size_t colon = credentials.find(':');
        proxy.user = std::string(credentials.substr(0, colon));
        if (colon != std::string_view::npos)
            proxy.password = std::string(credentials.substr(colon + 1));
        if (proxy.user.empty())
            return std::nullopt;
    }
    const std::size_t colon = hostPort.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    proxy.host = std::string(hostPort.substr(0, colon));
    const std::string_view portText = hostPort.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 ||
        port > 65535 || proxy.host.find_first_of(" \t\r\n/@") != std::string::npos)
        return std::nullopt;
    proxy.port = static_cast<unsigned short>(port);
    return proxy;
}

std::string HttpsClient::percentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

HttpsResponse HttpsClient::get(const HttpsRequest& request) {
    using Outcome = HttpsResponse::Outcome;
    const Clock::time_point deadline = Clock::now() + request.timeout;

    Poco::URI uri;
    try {
        uri = Poco::URI(request.url);
    } catch (const Poco::Exception&) {
        return failure(Outcome::BAD_ADDRESS, "the address cannot be read");
    }
    if (uri.getScheme() != "https" || uri.getHost().empty() || !uri.getUserInfo().empty())
        return failure(Outcome::BAD_ADDRESS, "not an https address with a host");
    std::string target = uri.getPathAndQuery();
    if (target.empty() || target.front() != '/')
        target.insert(target.begin(), '/');
    const std::string hostPort = uri.getHost() + ":" + std::to_string(uri.getPort());

    Deadline watchdog(deadline, request.cancelled);
    try {
        const Poco::Net::Context::Ptr context = makeClientTlsContext(request.caFile);

        // The sockets are made here and released only after the deadline's guard has let go of
        // them (members of a scope die in reverse order).
        Poco::Net::StreamSocket plain;
        std::optional<Poco::Net::SecureStreamSocket> secure;
        std::optional<Poco::Net::HTTPClientSession> session;
        Deadline::Guard guard(watchdog);

        const Poco::Timespan wait = toTimespan(request.timeout);
        const Poco::Net::SocketAddress server =
            request.proxy ? resolve(request.proxy->host, request.proxy->port, deadline, request)
                          : resolve(uri.getHost(), uri.getPort(), deadline, request);
        plain.connect(server, toTimespan(deadline - Clock::now()));
        plain.setReceiveTimeout(wait);
        plain.setSendTimeout(wait);
        plain.setNoDelay(true);
        guard.watch(plain.impl()->sockfd());

        if (request.proxy) {
            // A tunnel through the proxy; its credentials go to the proxy only.
            Poco::Net::HTTPClientSession tunnel(plain);
            Poco::Net::HTTPRequest connect(Poco::Net::HTTPRequest::HTTP_CONNECT, hostPort,
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            connect.set("Host", hostPort);
            if (!request.proxy->user.empty())
                Poco::Net::HTTPBasicCredentials(request.proxy->user, request.proxy->password)
                    .proxyAuthenticate(connect);
            tunnel.sendRequest(connect);
            Poco::Net::HTTPResponse tunnelAnswer;
            tunnel.receiveResponse(tunnelAnswer);
            plain = tunnel.detachSocket();
            if (tunnelAnswer.getStatus() != Poco::Net::HTTPResponse::HTTP_OK)
                return failure(Outcome::CONNECTION_FAILED,
                               "the proxy refused the connection (status " +
                                   std::to_string(static_cast<int>(tunnelAnswer.getStatus())) +
                                   ")");
        }

        secure.emplace(Poco::Net::SecureStreamSocket::attach(plain, uri.getHost(), context));
        session.emplace(*secure);
        session->setKeepAlive(false);
        session->setTimeout(wait, wait, wait);

        Poco::Net::HTTPRequest get(Poco::Net::HTTPRequest::HTTP_GET, target,
                                   Poco::Net::HTTPMessage::HTTP_1_1);
        get.setHost(uri.getHost(), uri.getPort());
        session->sendRequest(get);
        Poco::Net::HTTPResponse answer;
        std::istream& in = session->receiveResponse(answer);
        // Failures of the socket under the stream come out as exceptions, not as a bad state.
        in.exceptions(std::ios::badbit);

        HttpsResponse response;
        response.status = static_cast<int>(answer.getStatus());
        if (response.status < 200 || response.status > 299) {
            response.outcome = Outcome::HTTP_STATUS;
            response.error = "status " + std::to_string(response.status);
            return response;
        }

        std::array<char, 8192> buffer{};
        while (true) {
            // One byte more than the limit shows whether the answer goes on.
            const std::size_t wanted =
                std::min(buffer.size(), request.maxBodyBytes + 1 - response.body.size());
            in.read(buffer.data(), static_cast<std::streamsize>(wanted));
            const auto got = static_cast<std::size_t>(in.gcount());
            response.body.append(buffer.data(), got);
            if (response.body.size() > request.maxBodyBytes) {
                response.body.resize(request.maxBodyBytes);
                response.truncated = true;
                break;
            }
            if (got == 0 || in.eof())
                break;
        }
        if (guard.expired())
            return failure(Outcome::TIMED_OUT, "the answer did not arrive in time");
        if (watchdog.cancelled())
            return failure(Outcome::CANCELLED, "cancelled");
        if (!response.truncated && answer.hasContentLength() &&
            static_cast<std::size_t>(answer.getContentLength64()) != response.body.size())
            return failure(Outcome::CONNECTION_FAILED, "the answer was cut short");
        response.outcome = Outcome::OK;
        return response;
    } catch (const Cancelled&) {
        return failure(Outcome::CANCELLED, "cancelled");
    } catch (const Poco::TimeoutException&) {
        if (watchdog.cancelled())
            return failure(Outcome::CANCELLED, "cancelled");
        return failure(Outcome::TIMED_OUT, "no answer within the time-out");
    } catch (const Poco::Net::SSLException& e) {
        if (watchdog.cancelled())
            return failure(Outcome::CANCELLED, "cancelled");
        if (watchdog.expired())
            return failure(Outcome::TIMED_OUT, "no answer within the time-out");
        return failure(Outcome::TLS_FAILED, e.displayText());
    } catch (const Poco::Exception& e) {
        if (watchdog.cancelled())
            return failure(Outcome::CANCELLED, "cancelled");
        if (watchdog.expired())
            return failure(Outcome::TIMED_OUT, "no answer within the time-out");
        return failure(Outcome::CONNECTION_FAILED, e.displayText());
    } catch (const std::exception& e) {
        if (watchdog.cancelled())
            return failure(Outcome::CANCELLED, "cancelled");
        if (watchdog.expired())
            return failure(Outcome::TIMED_OUT, "no answer within the time-out");
        return failure(Outcome::CONNECTION_FAILED, e.what());
    }
}
