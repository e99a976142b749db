#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace katest {

/// A certificate authority made for one test (EC P-256 key, self-signed), and the server
/// certificates it issues, written as PEM files into a folder.
class TestAuthority {
public:
    TestAuthority(const std::filesystem::path& folder, const std::string& name);
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    /// The authority's certificate (PEM), to be trusted by a client.
    const std::filesystem::path& certificateFile() const { return certificateFile_; }

    struct Issued {
        std::filesystem::path certificate;
        std::filesystem::path key;
    };
    /// A server certificate for the subject alternative names (OpenSSL's form, for example
    /// "IP:127.0.0.1,DNS:localhost"), written as `stem`.crt and `stem`.key.
    Issued issue(const std::string& stem, const std::string& subjectAltNames) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
    std::filesystem::path folder_;
    std::filesystem::path certificateFile_;
};

/// What an HTTPS test server saw of one request.
struct SeenRequest {
    std::string target;
    /// "Name: value" lines in arrival order.
    std::vector<std::string> headers;
    bool hasHeader(const std::string& name) const;
};

/// An HTTPS server on 127.0.0.1 with its own threads, answering every GET with the reply set.
class TlsTestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        /// When not 0: instead of `body`, this many bytes of 'x' sent chunked, until the client
        /// goes away.
        std::size_t streamBytes = 0;
        /// Announce a longer body than is sent, then close (an answer cut short).
        bool announceMore = false;
    };

    explicit TlsTestServer(const TestAuthority::Issued& certificate);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    unsigned short port() const;
    void setReply(const Reply& reply);
    std::vector<SeenRequest> requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

/// A listening socket on 127.0.0.1 that never accepts: connections complete in the kernel's
/// backlog and then hear nothing.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    unsigned short port() const { return port_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

/// A port on 127.0.0.1 that refuses connections (bound once, then released).
unsigned short refusedPort();

/// An HTTP CONNECT proxy on 127.0.0.1 with one thread: records each CONNECT request and, when
/// its credentials are as required, relays bytes both ways to the target.
class ConnectProxy {
public:
    /// `requiredAuthorization`: the exact "Proxy-Authorization" value wanted ("" for none);
    /// a request without it gets 407.
    explicit ConnectProxy(std::string requiredAuthorization);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    unsigned short port() const;
    std::vector<SeenRequest> requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace katest
