#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// A proxy that HTTPS requests are tunnelled through (HTTP CONNECT), with optional basic
/// credentials. The password is handed on to the proxy only; it is never logged and never part
/// of an error text.
struct HttpsProxy {
    std::string host;
    unsigned short port = 0;
    std::string user;
    std::string password;

    /// Parses the proxy preference "[user[:password]@]host:port" (an "http://" in front is
    /// allowed). Nothing for an empty setting and for one without a usable host and port.
    static std::optional<HttpsProxy> parse(std::string_view setting);
};

/// One GET request. Only "https://" addresses are fetched.
struct HttpsRequest {
    std::string url;
    /// Direct connection when unset.
    std::optional<HttpsProxy> proxy;
    /// The whole exchange (connection, handshake, request, answer) ends after this time.
    std::chrono::milliseconds timeout{5000};
    /// Longer answers are cut here (`HttpsResponse::truncated`); the rest is not read.
    std::size_t maxBodyBytes = 64 * 1024;
    /// A file of trusted authorities (PEM) in place of the system's; empty: the system's
    /// authorities as OpenSSL finds them (SSL_CERT_FILE and SSL_CERT_DIR are honoured).
    std::string caFile;
    /// When set, the caller may cancel the exchange from any thread by setting it true: the
    /// request then ends within about 20 ms (`CANCELLED`) in every phase: host name lookup,
    /// connection, handshake, request and answer.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

struct HttpsResponse {
    enum class Outcome {
        OK,                ///< a 2xx answer was read
        BAD_ADDRESS,       ///< not an "https://" address with a host
        CONNECTION_FAILED, ///< no connection (refused, unreachable, proxy refused, cut short)
        TIMED_OUT,         ///< the time-out ran out
        TLS_FAILED,        ///< handshake failed or the certificate was not accepted
        HTTP_STATUS,       ///< the server answered with a status other than 2xx
        CANCELLED,         ///< the caller cancelled it
    };
    Outcome outcome = Outcome::CONNECTION_FAILED;
    int status = 0;
    std::string body;
    /// The answer was longer than the limit; `body` holds its beginning.
    bool truncated = false;
    /// Why it failed, for the log (no credentials in it).
    std::string error;

    bool ok() const { return outcome == Outcome::OK; }
};

/// A small blocking HTTPS client: certificates are verified against the trusted authorities
/// and the host name, TLS 1.2 at least, no redirects followed. Callable from any thread; each
/// call uses its own connection and a named thread ("HttpsDeadline") that ends it at its
/// deadline; host names are looked up on one long-lived thread ("HostLookup").
class HttpsClient {
public:
    static HttpsResponse get(const HttpsRequest& request);

    /// Percent-encodes every byte outside the unreserved characters A-Z a-z 0-9 - . _ ~.
    static std::string percentEncode(std::string_view text);
};
