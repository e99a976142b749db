#include "HttpListener.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kafake {

namespace {

constexpr std::size_t kMaxHeadSize = 64 * 1024;
constexpr std::size_t kReadBlock = 64 * 1024;

std::once_flag sslOnce;

std::atomic<std::uint64_t> nextConnection{1};

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c);
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

/// Reads from one socket through a buffer; false from `fill` at the end of the stream.
class SocketReader {
public:
    explicit SocketReader(Poco::Net::StreamSocket& socket) : socket_(socket) {}

    bool fill() {
        char block[16384];
        const int got = socket_.receiveBytes(block, sizeof block);
        if (got <= 0)
            return false;
        buffer_.append(block, static_cast<std::size_t>(got));
        return true;
    }
    std::string& buffer() { return buffer_; }

    /// Takes up to `count` bytes, appending them to `out` unless it is null and adding them to
    /// `crc` unless it is null; false at the end of the stream before `count` bytes came.
    bool take(std::size_t count, std::string* out, uLong* crc = nullptr) {
        if (out && !crc && count > buffer_.size())
            return takeInto(count, *out);
        while (count > 0) {
            if (buffer_.empty() && !fill())
                return false;
            const std::size_t part = std::min(count, buffer_.size());
            if (out)
                out->append(buffer_, 0, part);
            if (crc)
                *crc = crc32(*crc, reinterpret_cast<const Bytef*>(buffer_.data()),
                             static_cast<uInt>(part));
            buffer_.erase(0, part);
            count -= part;
        }
        return true;
    }

    /// `take` of a kept body larger than the buffered bytes: `out` grows once and the socket
    /// writes straight into it, so a chunk of many megabytes is neither staged nor regrown.
    bool takeInto(std::size_t count, std::string& out) {
        std::size_t at = out.size();
        out.resize(at + count);
        const std::size_t buffered = buffer_.size();
        out.replace(at, buffered, buffer_);
        buffer_.clear();
        at += buffered;
        const std::size_t end = out.size();
        while (at < end) {
            const int want = static_cast<int>(std::min<std::size_t>(end - at, 1u << 20));
            const int got = socket_.receiveBytes(out.data() + at, want);
            if (got <= 0) {
                out.resize(at);
                return false;
            }
            at += static_cast<std::size_t>(got);
        }
        return true;
    }

    /// One line ending in LF (CR stripped); false at the end of the stream or past `limit`.
    bool line(std::string& out, std::size_t limit) {
        for (;;) {
            const auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                out = buffer_.substr(0, end);
                if (!out.empty() && out.back() == '\r')
                    out.pop_back();
                buffer_.erase(0, end + 1);
                return true;
            }
            if (buffer_.size() > limit || !fill())
                return false;
        }
    }

private:
    Poco::Net::StreamSocket& socket_;
    std::string buffer_;
};

/// Splits the head (request line and header lines) into `request`; sets `problem` on a fault.
void parseHead(const std::string& head, HttpRequest& request) {
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < head.size();) {
        auto end = head.find('\n', begin);
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    if (lines.empty() || lines.front().empty()) {
        request.problem = "empty request line";
        return;
    }
    const std::string& first = lines.front();
    // The target runs from the first to the last space: clients send query strings without
    // percent-encoding, spaces included.
    const auto space1 = first.find(' ');
    const auto space2 = first.rfind(' ');
    if (space1 == std::string::npos || space2 == space1) {
        request.problem = "request line is not: method target version";
        return;
    }
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    request.version = first.substr(space2 + 1);
    if (request.method.empty() || !std::all_of(request.method.begin(), request.method.end(),
                                               [](char c) { return isTokenChar(c); })) {
        request.problem = "bad method";
        return;
    }
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        request.problem = "unsupported HTTP version";
        return;
    }
    std::string rest = request.target;
    static const std::string absolute = "http://";
    if (rest.size() > absolute.size() && equalsIgnoringCase(rest.substr(0, 7), absolute)) {
        const auto slash = rest.find('/', absolute.size());
        request.proxyAuthority =
            rest.substr(absolute.size(),
                        slash == std::string::npos ? std::string::npos : slash - absolute.size());
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
        if (request.proxyAuthority.empty()) {
            request.problem = "absolute target without host";
            return;
        }
    } else if (rest.empty() || rest.front() != '/') {
        if (request.method != "CONNECT") {
            request.problem = "request target is neither a path nor an http URL";
            return;
        }
    }
    const auto question = rest.find('?');
    request.path = rest.substr(0, question);
    if (question != std::string::npos)
        request.rawQuery = rest.substr(question + 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty())
            break;
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0 ||
            !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                         [](char c) { return isTokenChar(c); })) {
            request.problem = "malformed header line";
            return;
        }
        request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
}

/// Reads a chunked body; false when it is malformed or ends early.
bool readChunked(SocketReader& reader, HttpRequest& request, const BodyPlan& plan) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        std::string line;
        if (!reader.line(line, 4096))
            return false;
        const std::string size = line.substr(0, line.find(';'));
        if (trimmed(size).empty() || trimmed(size).size() > 15 ||
            trimmed(size).find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        const std::size_t count = std::stoull(trimmed(size), nullptr, 16);
        if (count == 0)
            break;
        const bool keep = !plan.checksumOnly && !request.bodyTooLarge &&
                          request.bodySize + count <= plan.keepAtMost;
        if (!keep && !plan.checksumOnly) {
            request.bodyTooLarge = true;
            request.body.clear();
            request.body.shrink_to_fit();
        }
        if (!reader.take(count, keep ? &request.body : nullptr, plan.checksumOnly ? &crc : nullptr))
            return false;
        request.bodyCrc32 = static_cast<std::uint32_t>(crc);
        request.bodySize += count;
        if (!reader.line(line, 2) || !line.empty())
            return false;
    }
    // Trailer lines up to the blank line.
    for (std::string line;;) {
        if (!reader.line(line, kMaxHeadSize))
            return false;
        if (line.empty())
            return true;
    }
}

void sendAll(Poco::Net::StreamSocket& socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = socket.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string serialise(const HttpReply& reply) {
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    if (reply.upgrade) {
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        return out + "\r\n";
    }
    bool hasLength = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || equalsIgnoringCase(name, "Content-Length");
    }
    if (!hasLength)
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    return out;
}

} // namespace

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> HttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return std::nullopt;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

struct HttpListener::Impl {
    std::string name;
    std::optional<TlsFiles> tlsFiles;
    Poco::Net::Context::Ptr context;
    HttpHandler handler;
    BodyPlanner planner;
    ListenerObserver* observer = nullptr;
    unsigned short port = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool running = false;
    std::unique_ptr<Poco::Net::ServerSocket> server;
    std::thread acceptThread;

    struct Connection {
        std::thread thread;
        /// Owned here until the thread is joined, so the socket is always released after the
        /// thread that used it ended.
        Poco::Net::StreamSocket socket;
        int fd = -1;
        bool done = false;
    };
    std::list<Connection> connections;

    void acceptLoop();
    void serve(Connection* connection, std::uint64_t id);
    void exchange(Poco::Net::StreamSocket& socket, std::uint64_t id);
    void reapLocked();
};

namespace {

class ListenerExchange : public Exchange {
public:
    ListenerExchange(HttpListener::Impl& listener, std::uint64_t id, int fd)
        : listener_(listener), id_(id), fd_(fd) {}
    const std::string& listener() const override { return listener_.name; }
    bool tls() const override { return listener_.tlsFiles.has_value(); }
    unsigned short port() const override { return listener_.port; }
    std::uint64_t connection() const override { return id_; }
    bool pause(std::chrono::milliseconds delay) override {
        // In slices, so that a client that gave up and closed its end is noticed: the answer is
        // dropped and the connection ends, as a real server's would once it writes.
        const auto until = std::chrono::steady_clock::now() + delay;
        std::unique_lock lock(listener_.mutex);
        for (;;) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::milliseconds(0))
                return true;
            const auto slice =
                std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50));
            if (listener_.wake.wait_for(lock, slice, [this] { return listener_.stopping; }))
                return false;
            if (peerClosed())
                return false;
        }
    }

private:
    bool peerClosed() const {
        if (fd_ < 0)
            return false;
        char byte = 0;
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    HttpListener::Impl& listener_;
    std::uint64_t id_;
    int fd_;
};

class ListenerUpgrade : public UpgradedConnection {
public:
    ListenerUpgrade(HttpListener::Impl& listener, Poco::Net::StreamSocket& socket,
                    Exchange& exchange, std::string early)
        : listener_(listener), socket_(socket), exchange_(exchange), early_(std::move(early)) {}

    Read read(std::string& out, std::chrono::milliseconds wait) override {
        if (!early_.empty()) {
            out += early_;
            early_.clear();
            return Read::Data;
        }
        {
            std::lock_guard lock(listener_.mutex);
            if (listener_.stopping)
                return Read::Stopping;
        }
        try {
            socket_.setReceiveTimeout(Poco::Timespan(
                std::chrono::duration_cast<std::chrono::microseconds>(wait).count()));
            char block[16384];
            const int got = socket_.receiveBytes(block, sizeof block);
            if (got <= 0)
                return Read::Closed;
            out.append(block, static_cast<std::size_t>(got));
            return Read::Data;
        } catch (const Poco::TimeoutException&) {
            return Read::Timeout;
        } catch (const Poco::Exception&) {
            return Read::Closed;
        }
    }
    bool write(const std::string& bytes) override {
        try {
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                const int n =
                    socket_.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
                if (n <= 0)
                    return false;
                sent += static_cast<std::size_t>(n);
            }
            return true;
        } catch (const Poco::Exception&) {
            return false;
        }
    }
    void drop() override { ::shutdown(socket_.impl()->sockfd(), SHUT_RDWR); }
    Exchange& exchange() override { return exchange_; }

private:
    HttpListener::Impl& listener_;
    Poco::Net::StreamSocket& socket_;
    Exchange& exchange_;
    std::string early_;
};

} // namespace

void HttpListener::Impl::reapLocked() {
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->done) {
            it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpListener::Impl::acceptLoop() {
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            reapLocked();
        }
        try {
            if (!server->poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ))
                continue;
            const std::uint64_t id = nextConnection++;
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            connections.emplace_back();
            Connection* connection = &connections.back();
            try {
                connection->socket = server->acceptConnection();
            } catch (const Poco::Exception&) {
                connections.pop_back();
                continue;
            }
            connection->fd = connection->socket.impl()->sockfd();
            if (observer)
                observer->connectionOpened(id, name, tlsFiles.has_value());
            connection->thread = std::thread([this, connection, id] { serve(connection, id); });
        } catch (const Poco::Exception&) {
            // A connection that failed while being accepted: nothing to serve.
        }
    }
}

void HttpListener::Impl::serve(Connection* connection, std::uint64_t id) {
    Poco::Net::StreamSocket& socket = connection->socket;
    try {
        exchange(socket, id);
    } catch (const Poco::Exception&) {
        // The peer went away, a TLS handshake failed or reading timed out: the connection ends.
    } catch (const std::exception&) {
    }
    {
        std::lock_guard lock(mutex);
        connection->fd = -1;
    }
    try {
        socket.close();
    } catch (const Poco::Exception&) {
    }
    if (observer)
        observer->connectionClosed(id);
    std::lock_guard lock(mutex);
    connection->done = true;
}

void HttpListener::Impl::exchange(Poco::Net::StreamSocket& socket, std::uint64_t id) {
    socket.setReceiveTimeout(Poco::Timespan(10, 0));
    socket.setSendTimeout(Poco::Timespan(10, 0));
    SocketReader reader(socket);
    HttpRequest request;
    ListenerExchange context(*this, id, socket.impl()->sockfd());

    // The head: up to the first empty line.
    std::size_t headEnd = std::string::npos;
    std::size_t separator = 0;
    for (;;) {
        std::string& buffer = reader.buffer();
        const auto crlf = buffer.find("\r\n\r\n");
        const auto lf = buffer.find("\n\n");
        if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
            headEnd = crlf;
            separator = 4;
        } else if (lf != std::string::npos) {
            headEnd = lf;
            separator = 2;
        }
        if (headEnd != std::string::npos)
            break;
        if (buffer.size() > kMaxHeadSize) {
            request.problem = "request head too long";
            break;
        }
        if (!reader.fill()) {
            if (buffer.empty())
                return; // Opened and closed without a request.
            request.problem = "connection ended inside the request head";
            break;
        }
    }
    if (request.problem.empty()) {
        const std::string head = reader.buffer().substr(0, headEnd);
        reader.buffer().erase(0, headEnd + separator);
        parseHead(head, request);
    }
    const BodyPlan plan = request.problem.empty() && planner ? planner(request) : BodyPlan{};
    if (request.problem.empty()) {
        const auto encoding = request.header("Transfer-Encoding");
        const auto length = request.header("Content-Length");
        if (encoding && equalsIgnoringCase(*encoding, "chunked")) {
            if (const auto expect = request.header("Expect");
                expect && equalsIgnoringCase(*expect, "100-continue"))
                sendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n");
            if (!readChunked(reader, request, plan))
                request.problem = "malformed chunked body";
        } else if (encoding) {
            request.problem = "unsupported transfer encoding";
        } else if (length) {
            if (length->empty() || length->size() > 18 ||
                length->find_first_not_of("0123456789") != std::string::npos) {
                request.problem = "bad Content-Length";
            } else {
                const std::size_t size = std::stoull(*length);
                request.bodySize = size;
                request.bodyTooLarge = !plan.checksumOnly && size > plan.keepAtMost;
                const auto expect = request.header("Expect");
                const bool expects = expect && equalsIgnoringCase(*expect, "100-continue");
                if (request.bodyTooLarge && expects) {
                    // Refused before the body is sent.
                } else {
                    if (expects)
                        sendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n");
                    uLong crc = crc32(0L, Z_NULL, 0);
                    const bool keep = !request.bodyTooLarge && !plan.checksumOnly;
                    if (!reader.take(size, keep ? &request.body : nullptr,
                                     plan.checksumOnly ? &crc : nullptr))
                        request.problem = "connection ended inside the body";
                    request.bodyCrc32 = static_cast<std::uint32_t>(crc);
                }
            }
        }
    }
    // Requests that could not be read are still handed over: the handler records and answers
    // them (the peer may be listening).
    HttpReply reply = handler(request, context);
    if (reply.closeWithoutAnswer) {
        ::shutdown(socket.impl()->sockfd(), SHUT_RDWR);
        return;
    }
    sendAll(socket, serialise(reply));
    if (reply.upgrade) {
        // As WebSocket ends of services usually are: a small frame goes out at once instead of
        // waiting behind the one before it until the client acknowledges that (which a client
        // that only listens may delay by 40 ms).
        try {
            socket.setNoDelay(true);
        } catch (const Poco::Exception&) {
        }
        ListenerUpgrade upgraded(*this, socket, context, reader.buffer());
        reply.upgrade(upgraded);
        return;
    }
    try {
        socket.shutdownSend();
    } catch (const Poco::Exception&) {
    }
}

HttpListener::HttpListener(std::string name, std::optional<TlsFiles> tls, HttpHandler handler,
                           ListenerObserver* observer, unsigned short port, BodyPlanner planner)
    : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(name);
    impl_->tlsFiles = std::move(tls);
    impl_->handler = std::move(handler);
    impl_->planner = std::move(planner);
    impl_->observer = observer;
    impl_->port = port;
    if (impl_->tlsFiles) {
        std::call_once(sslOnce, [] { Poco::Net::initializeSSL(); });
        impl_->context = new Poco::Net::Context(
            Poco::Net::Context::TLS_SERVER_USE, impl_->tlsFiles->key.string(),
            impl_->tlsFiles->certificate.string(), "", Poco::Net::Context::VERIFY_NONE);
    }
}

HttpListener::~HttpListener() {
    stop();
}

void HttpListener::start() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->running)
        return;
    std::unique_ptr<Poco::Net::ServerSocket> server;
    if (impl_->context)
        server = std::make_unique<Poco::Net::SecureServerSocket>(impl_->context);
    else
        server = std::make_unique<Poco::Net::ServerSocket>();
    // Address reuse lets a stopped listener come back on its port; port reuse stays off, so no
    // other socket can share it.
    server->bind(Poco::Net::SocketAddress("127.0.0.1", impl_->port), true, false);
    server->listen(64);
    impl_->port = server->address().port();
    impl_->server = std::move(server);
    impl_->stopping = false;
    impl_->running = true;
    impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
}

void HttpListener::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->running)
            return;
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->acceptThread.join();
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& connection : impl_->connections)
            if (connection.fd >= 0)
                ::shutdown(connection.fd, SHUT_RDWR);
    }
    // Connection threads finish on their own now; join them outside the lock they take.
    std::list<Impl::Connection> finished;
    {
        std::lock_guard lock(impl_->mutex);
        finished.splice(finished.end(), impl_->connections);
    }
    for (auto& connection : finished)
        connection.thread.join();
    std::lock_guard lock(impl_->mutex);
    impl_->server->close();
    impl_->server.reset();
    impl_->running = false;
}

bool HttpListener::running() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

unsigned short HttpListener::port() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->port;
}

const std::string& HttpListener::name() const {
    return impl_->name;
}

bool HttpListener::tls() const {
    return impl_->tlsFiles.has_value();
}

} // namespace kafake
