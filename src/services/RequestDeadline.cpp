#include "services/RequestDeadline.h"

#include "utils/SafeThread.h"

#include <Poco/Exception.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/SocketAddress.h>

#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <system_error>

RequestDeadline::RequestDeadline(Clock::time_point deadline,
                                 std::shared_ptr<const std::atomic<bool>> stop)
    : deadline_(deadline), stop_(std::move(stop)) {}

RequestDeadline::~RequestDeadline() {
    unwatch();
}

std::chrono::milliseconds RequestDeadline::remaining() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

void RequestDeadline::postpone(Clock::time_point later) {
    {
        std::lock_guard lock(mutex_);
        if (later <= deadline_)
            return;
        deadline_ = later;
    }
    wake_.notify_all();
}

bool RequestDeadline::stopped() const {
    return stopSeen_.load() || (stop_ && stop_->load());
}

bool RequestDeadline::over() const {
    return expired_.load() || stopped() || Clock::now() >= deadline_;
}

void RequestDeadline::watch(int fd) {
    thread_ = SafeThread::create("HttpsDeadline", [this, fd] {
        std::unique_lock lock(mutex_);
        while (!unwatched_) {
            const Clock::time_point now = Clock::now();
            const bool stop = stop_ && stop_->load();
            if (now >= deadline_ || stop) {
                (stop ? stopSeen_ : expired_) = true;
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
            const Clock::time_point wake =
                stop_ ? std::min(deadline_, now + STOP_CHECK) : deadline_;
            wake_.wait_until(lock, wake, [this] { return unwatched_; });
        }
    });
}

void RequestDeadline::unwatch() {
    {
        std::lock_guard lock(mutex_);
        unwatched_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

namespace {

/// One host name lookup, shared by the caller and the resolver. A failed lookup hands over a
/// copy of its exception, owned by the lookup, and the caller throws a copy of its own: the
/// thrown object is never shared with the resolver's threads.
struct Lookup {
    std::string host;
    Poco::UInt16 port = 0;
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Poco::Net::SocketAddress> address;
    std::unique_ptr<Poco::Exception> error;
    bool finished = false;
};

Poco::Net::SocketAddress systemLookup(const std::string& host, unsigned short port) {
    return Poco::Net::SocketAddress(host, port);
}

/// The system's resolver has no time-out of its own, so lookups run on a few threads of their
/// own, in the order they came; a caller whose time runs out, or who is stopped, stops waiting
/// and takes back its lookup if no thread has begun it yet. One that has begun is finished and
/// dropped.
class Resolver {
public:
    static Resolver& instance() {
        // Never destroyed: its threads may be inside a lookup when the process ends.
        static Resolver* resolver = new Resolver;
        return *resolver;
    }

    void submit(std::shared_ptr<Lookup> lookup) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(lookup));
            // A thread counts as free from its start until it takes a lookup.
            if (queue_.size() > free_ && threads_ < HOST_LOOKUP_THREADS) {
                try {
                    SafeThread::create("HostLookup", &Resolver::run, this).detach();
                    ++threads_;
                    ++free_;
                } catch (const std::system_error&) {
                    // The threads there are take it; without any, its caller's deadline ends
                    // the wait.
                }
            }
        }
        wake_.notify_one();
    }

    /// Takes a lookup out of the queue before any thread has begun it.
    void withdraw(const std::shared_ptr<Lookup>& lookup) {
        std::lock_guard lock(mutex_);
        const auto at = std::find(queue_.begin(), queue_.end(), lookup);
        if (at != queue_.end())
            queue_.erase(at);
    }

    void setLookup(HostLookupFunction lookup) {
        std::lock_guard lock(mutex_);
        lookup_ = std::move(lookup);
    }

private:
    Resolver() = default;

    void run() {
        for (;;) {
            std::shared_ptr<Lookup> lookup;
            HostLookupFunction resolve;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                lookup = std::move(queue_.front());
                queue_.pop_front();
                --free_;
                resolve = lookup_ ? lookup_ : HostLookupFunction(&systemLookup);
            }
            std::optional<Poco::Net::SocketAddress> address;
            std::unique_ptr<Poco::Exception> error;
            try {
                address.emplace(resolve(lookup->host, lookup->port));
            } catch (const Poco::Exception& e) {
                error.reset(e.clone());
            } catch (const std::exception& e) {
                error = std::make_unique<Poco::Exception>(e.what());
            } catch (...) {
                error = std::make_unique<Poco::Exception>("host name lookup failed");
            }
            {
                std::lock_guard lock(lookup->mutex);
                lookup->address = address;
                lookup->error = std::move(error);
                lookup->finished = true;
                lookup->done.notify_all();
            }
            lookup.reset();
            std::lock_guard lock(mutex_);
            ++free_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Lookup>> queue_;
    int threads_ = 0;
    // Threads not inside a lookup.
    std::size_t free_ = 0;
    HostLookupFunction lookup_;
};

} // namespace

Poco::Net::SocketAddress resolveWithin(const std::string& host, unsigned short port,
                                       const RequestDeadline& deadline) {
    Poco::Net::IPAddress numeric;
    if (Poco::Net::IPAddress::tryParse(host, numeric))
        return Poco::Net::SocketAddress(numeric, port);
    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    lookup->port = port;
    Resolver& resolver = Resolver::instance();
    resolver.submit(lookup);
    {
        std::unique_lock lock(lookup->mutex);
        while (!lookup->finished) {
            const auto now = RequestDeadline::Clock::now();
            if (deadline.stopped() || now >= deadline.deadline())
                break;
            lookup->done.wait_until(
                lock, std::min(deadline.deadline(), now + RequestDeadline::STOP_CHECK));
        }
        if (lookup->finished) {
            if (lookup->error)
                lookup->error->rethrow();
            return *lookup->address;
        }
    }
    // Nobody waits for it any more.
    resolver.withdraw(lookup);
    if (deadline.stopped())
        throw RequestStopped{};
    throw Poco::TimeoutException("host name lookup");
}

void setHostLookupForTests(HostLookupFunction lookup) {
    Resolver::instance().setLookup(std::move(lookup));
}
