#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace katest {

/// A server on 127.0.0.1 that misbehaves in one chosen way, for tests that a client's time,
/// memory and stop stay bounded whatever the server does. Every connection is served on a thread
/// of its own; the destructor ends them all.
class HostileServer {
public:
    enum class Behaviour {
        /// Never accepts: the listening queue is kept full, so a connection attempt hangs.
        NeverAccept,
        /// Accepts and then neither reads nor sends (also stalls a TLS handshake).
        SilentAfterAccept,
        /// Reads the request, then sends the answer's head one byte per `dripPause`.
        DripHead,
        /// Sends the head at once, then a 1,000-byte body one byte per `dripPause`.
        DripBody,
        /// A body of `hugeSize` bytes announced by its length, sent as fast as it is taken.
        HugeWithLength,
        /// A body without a length that goes on until the connection ends.
        HugeWithoutLength,
        /// A chunked body that never ends.
        EndlessChunked,
        /// A 302 to another address.
        Redirect,
    };

    explicit HostileServer(Behaviour behaviour) : behaviour_(behaviour) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listenFd_, behaviour == Behaviour::NeverAccept ? 0 : 16);
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (behaviour == Behaviour::NeverAccept) {
            // Connections that fill the queue, never taken: the next attempt's handshake is
            // dropped by the system and the attempt waits.
            for (int i = 0; i < 4; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                fillers_.push_back(fd);
            }
            return;
        }
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~HostileServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (const int fd : open_)
                ::shutdown(fd, SHUT_RDWR);
        }
        wake_.notify_all();
        if (acceptor_.joinable())
            acceptor_.join();
        for (std::thread& thread : served_)
            thread.join();
        for (const int fd : fillers_)
            ::close(fd);
        ::close(listenFd_);
    }
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    int port() const { return port_; }
    std::string url(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }
    /// Connections accepted so far.
    int accepted() const { return accepted_.load(); }
    /// Requests whose head was read so far.
    int requestsRead() const { return requestsRead_.load(); }
    /// Bytes of answer bodies sent so far.
    std::size_t bodyBytesSent() const { return bodyBytesSent_.load(); }

    std::chrono::milliseconds dripPause{100};
    std::size_t hugeSize = 256u * 1024u * 1024u;
    /// Huge bodies hold `patternByte` of each offset in place of "x"s.
    bool patterned = false;

    /// The byte at `offset` of a patterned body: every value, in an order no shift repeats.
    static char patternByte(std::size_t offset) {
        return static_cast<char>((offset * 131 + offset / 65521) & 0xFF);
    }

private:
    void acceptLoop() {
        for (;;) {
            pollfd p{listenFd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, 20);
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
            }
            if (ready <= 0)
                continue;
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++accepted_;
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            served_.emplace_back([this, fd] {
                serve(fd);
                std::lock_guard closing(mutex_);
                std::erase(open_, fd);
                ::close(fd);
            });
        }
    }

    /// Waits `pause`; false when the server stops.
    bool wait(std::chrono::milliseconds pause) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, pause, [this] { return stopping_; });
    }

    bool sendAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    bool readHead(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        ++requestsRead_;
        return true;
    }

    /// Sends `size` bytes of body in large writes; false when the peer is gone.
    bool sendBody(int fd, std::size_t size) {
        std::string block(64 * 1024, 'x');
        for (std::size_t sent = 0; sent < size;) {
            const std::size_t part = std::min(block.size(), size - sent);
            if (patterned)
                for (std::size_t i = 0; i < part; ++i)
                    block[i] = patternByte(sent + i);
            if (!sendAll(fd, block.data(), part))
                return false;
            sent += part;
            bodyBytesSent_ += part;
        }
        return true;
    }

    void serve(int fd) {
        using B = Behaviour;
        if (behaviour_ == B::SilentAfterAccept) {
            wait(std::chrono::hours(1));
            return;
        }
        if (!readHead(fd))
            return;
        switch (behaviour_) {
        case B::DripHead: {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
            for (const char c : head)
                if (!sendAll(fd, &c, 1) || !wait(dripPause))
                    return;
            break;
        }
        case B::DripBody: {
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
            if (!sendAll(fd, head.data(), head.size()))
                return;
            for (int i = 0; i < 1000; ++i) {
                if (!sendAll(fd, " ", 1) || !wait(dripPause))
                    return;
                ++bodyBytesSent_;
            }
            break;
        }
        case B::HugeWithLength: {
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(hugeSize) + "\r\n\r\n";
            if (sendAll(fd, head.data(), head.size()))
                sendBody(fd, hugeSize);
            break;
        }
        case B::HugeWithoutLength: {
            const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
            if (sendAll(fd, head.data(), head.size()))
                sendBody(fd, hugeSize);
            break;
        }
        case B::EndlessChunked: {
            const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            if (!sendAll(fd, head.data(), head.size()))
                return;
            const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
            while (sendAll(fd, chunk.data(), chunk.size())) {
                bodyBytesSent_ += 0x10000;
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
            }
            break;
        }
        case B::Redirect: {
            const std::string answer = "HTTP/1.1 302 Found\r\nLocation: "
                                       "http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n";
            sendAll(fd, answer.data(), answer.size());
            break;
        }
        default:
            break;
        }
        // The peer ends the exchange.
        wait(std::chrono::hours(1));
    }

    Behaviour behaviour_;
    int listenFd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<int> open_;
    std::vector<std::thread> served_;
    std::atomic<int> accepted_{0};
    std::atomic<int> requestsRead_{0};
    std::atomic<std::size_t> bodyBytesSent_{0};
};

} // namespace katest
