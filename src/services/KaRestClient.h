#pragma once

#include "files/SecretValue.h"
#include "services/HalLink.h"
#include "services/RestResponse.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Poco::Net {
class HTTPClientSession;
class HTTPRequest;
} // namespace Poco::Net

class ServiceConnection;

/// The one HTTP(S) channel to the online service. A client owns one session to one server
/// (scheme, host, port), sends JSON requests with Basic authentication, retries transport
/// failures and keeps the last answer with its HAL links. Failures reach the caller as
/// `Poco::Net::HTTPException` (the answer's body as message, its status as code); the details
/// stay in `getLastResponse`.
///
/// One thread at a time uses a client; only `requestStop` may come from another thread.
/// Diagnostics go to the log, never to standard output; neither the password nor an
/// Authorization value is ever logged.
class KaRestClient {
public:
    using Query = std::map<std::string, std::string>;

    /// The parts of a proxy preference text.
    struct ProxyConfig {
        std::string user;
        SecretValue password;
        std::string host;
        std::string port;
    };

    /// The scheme, host and port of a service URL.
    struct Endpoint {
        std::string scheme;
        std::string host;
        std::uint16_t port = 0;
        bool secure = false;
    };

    /// Status 499 with reason KACE07: what every request yields after `requestStop`.
    static const RestResponse& abortedRequestResponse();

    KaRestClient(const std::string& user, const SecretValue& password, const std::string& version);
    virtual ~KaRestClient();
    KaRestClient(const KaRestClient&) = delete;
    KaRestClient& operator=(const KaRestClient&) = delete;

    /// Reads a service URL: "https" or "wss" with any host, "http" or "ws" only with a host whose
    /// text names this computer (127.0.0.0/8, ::1, localhost); the port must be given. Throws
    /// std::invalid_argument with a clear text otherwise. Nothing is resolved or connected: each
    /// plain connection checks the address it goes to once more (see `openConnection`), and a
    /// request refused there is not repeated.
    static Endpoint parseEndpoint(const std::string& url);

    /// Opens the session to the server of `url` (see `parseEndpoint`), replacing any previous
    /// one.
    void initSession(const std::string& url);
    static KaRestClient* createClientToCustomServer(const std::string& url, const std::string& user,
                                                    const SecretValue& password,
                                                    const std::string& version);
    /// The production and test endpoints come from settings, never from compiled-in hosts.
    static KaRestClient* createProdClient(const std::string& prodUrl, const std::string& user,
                                          const SecretValue& password, const std::string& version);
    static KaRestClient* createTestClient(const std::string& testUrl, const std::string& user,
                                          const SecretValue& password, const std::string& version);

    void setAgent(const std::string& value) { agent = value; }
    void setLocale(const std::string& value) { locale = value; }
    /// Logs each request header (Authorization values left out) and body (password values
    /// masked).
    void setPrintRequest(bool on) { printRequest = on; }
    /// Logs each answer's header and body.
    void setPrintResponses(bool on) { printResponses = on; }
    /// Total attempts of one request; 0 or less still makes one.
    void setMaxRetries(int value) { maxRetries = value; }
    /// The time all attempts of one request may take together (30 s unless set): no attempt
    /// runs past it and none starts when its pause would reach it.
    void setRetryBudget(std::chrono::milliseconds value) { retryBudget = value; }
    /// The longest answers read: JSON answers (4 MiB unless set) and answers of any other kind,
    /// such as a transcript download (256 MiB unless set). A longer answer is not read on; the
    /// request fails with status 502 and reason ANSWER_TOO_LARGE and is not repeated.
    void setAnswerLimits(std::size_t json, std::size_t other);
    std::size_t getJsonAnswerLimit() const { return jsonAnswerLimit; }
    std::size_t getOtherAnswerLimit() const { return otherAnswerLimit; }
    void addAdditionalHeader(const std::string& name, const std::string& value);
    void setLinkCache(std::shared_ptr<HalLinkCache> cache) { linkCache = std::move(cache); }
    void setConnectionErrorResponse(const RestResponse& response);
    void setCredentials(const std::string& user, const SecretValue& password);
    void wipeCredentials();
    /// Tests only: the time one attempt may take, from the host name lookup to the end of the
    /// answer, in place of 20 s.
    void setTimeoutForTests(std::chrono::milliseconds timeout);
    /// Tests only: how long a large request body (an upload chunk) may move no byte before the
    /// request ends, in place of 20 s. While its bytes move, such a body has no deadline of its
    /// own; the answer then has the whole time of one attempt.
    void setProgressStallForTests(std::chrono::milliseconds stall) { progressStall = stall; }
    /// Tests only: each send of a large body's part goes through `send`, given the part, the
    /// longest the send may wait for the line and the socket's own send. Like the socket's, it
    /// returns the bytes taken, or throws Poco::TimeoutException when none were taken in time.
    using BodySend = std::function<int(const char*, int, std::chrono::milliseconds,
                                       const std::function<int(const char*, int)>&)>;
    void setBodySendForTests(BodySend send) { bodySend = std::move(send); }

    /// Reads a proxy preference ("host:port", "user:password@host:port", "http://" in front
    /// allowed). All parts empty when the text is not such a proxy. The text is wiped.
    static ProxyConfig extractProxyString(std::string proxyText);
    /// Sends through that proxy (credentials only when user and password are both given);
    /// nothing changes for a text that is not a proxy. The text is wiped.
    void setProxy(std::string proxyText);

    /// One exchange on a connection of its own, no retries, ended by its deadline (the time-out,
    /// within the request's time budget) or by `requestStop` in whatever phase it is. Throws the
    /// HTTP library's exceptions.
    virtual RestResponse sendRequest(const std::string& method, const std::string& body,
                                     const std::string& url, const std::string& contentType,
                                     const std::string& accept);
    /// The single sender: retries, stop, fault injection; throws `Poco::Net::HTTPException` for
    /// an answer above 299 (a redirection is never followed: its answer gets the reason
    /// REDIRECT_NOT_FOLLOWED) or when no answer came.
    void openUrl(const std::string& method, const std::string& body, const std::string& url,
                 const std::string& contentType, const std::string& accept);
    /// GETs `url` like `openUrl` (its retries, stop, time budget and exceptions) and writes a
    /// successful answer's body to `file` as it comes in rather than keeping it: each attempt
    /// fills a temporary file beside `file` (see `DownloadFile`), which takes `file`'s place once
    /// the whole answer has arrived. The limit of answers that are not JSON counts the bytes as
    /// they come (an answer above it fails with status 502, reason ANSWER_TOO_LARGE); a refusal's
    /// body is kept as the last answer under the JSON limit. On any failure `file` stays as it
    /// was and no temporary file is left; a failure of the file throws
    /// std::filesystem::filesystem_error. The last answer then holds the status and headers of
    /// the download, with an empty body.
    void downloadToFile(const std::string& url, const std::string& accept,
                        const std::filesystem::path& file);
    /// False (nothing sent) when the last answer has no such link.
    bool openResource(const std::string& linkName, const std::string& method, const Query& query,
                      const std::string& body);

    bool resourceGetUrl(const std::string& url);
    bool resourcePostUrl(const std::string& url, const std::string& body);
    bool resourcePutUrl(const std::string& url, const std::string& body);
    bool resourceGet(const HalRel& link);
    bool resourceGet(const HalRel& link, const Query& query);
    bool resourcePost(const HalRel& link, const std::string& body = {});
    bool resourcePut(const HalRel& link, const std::string& body = {});
    bool resourcePatch(const HalRel& link, const std::string& body);
    bool resourceDelete(const HalRel& link);
    /// Sends to the link and declares the position the answer stands for (cleared without one).
    bool resourcePost(const HalRel& rel, const std::string& body,
                      const std::optional<HalPath>& followPath);
    bool resourcePut(const HalRel& rel, const std::string& body,
                     const std::optional<HalPath>& followPath);
    bool resourcePatch(const HalRel& rel, const std::string& body,
                       const std::optional<HalPath>& followPath);
    /// Walks the path from the root (or from the longest cached prefix).
    bool resourceGet(const HalPath& path);
    bool resourceGet(const HalPath& path, const Query& query);
    bool resourcePost(const HalPath& path, const HalRel& rel, const std::string& body,
                      const std::optional<HalPath>& followPath = std::nullopt);
    bool resourcePut(const HalPath& path, const HalRel& rel, const std::string& body,
                     const std::optional<HalPath>& followPath = std::nullopt);
    bool resourcePatch(const HalPath& path, const HalRel& rel, const std::string& body,
                       const std::optional<HalPath>& followPath = std::nullopt);
    bool navigateToRoot();

    struct HalNavigationPoint {
        RestResponse response;
        HalPath path;
    };
    HalNavigationPoint getHalNavigationPoint() const { return {lastResponse, currentHalPath}; }
    void restoreHalNavigationPoint(const HalNavigationPoint& point);

    const RestResponse& getLastResponse() const { return lastResponse; }
    const std::string& getResponseString() const { return lastResponse.getBody(); }
    int getResponseStatusCode() const { return lastResponse.getStatusCode(); }
    /// Whether the last `openUrl` began to send its request on a connection to the service: a
    /// request that failed after this (a stop, a time-out, a lost answer) may have been carried
    /// out all the same.
    bool mayHaveReachedService() const { return lastRequestWritten; }
    std::string getResourceUrl(const std::string& linkName) const;
    std::string getResourceUrl(const HalRel& rel) const;
    std::string getStringValue(const std::string& key) const;
    std::int64_t getInt64Value(const std::string& key) const;
    int getIntegerValue(const std::string& key) const;
    bool getBoolValue(const std::string& key) const;
    const HalPath& getCurrentHalPath() const { return currentHalPath; }

    virtual bool isServiceAvailable() const { return serviceAvailable; }
    /// One probe of the root with a single attempt: true unless no answer came (or the answer
    /// had the connection-error status).
    bool testSession();
    /// Stops the client for good; any thread. A request under way ends with 499 within 20 ms,
    /// whatever phase it is in.
    void requestStop();

    static int getLiveInstanceCountForTests();

    /// The program's end: stops every client there is and every client made from now on, as
    /// `requestStop` does; any thread. Requests under way end within 20 ms.
    static void stopEveryClient();
    /// Tests only: clients made from now on work again (the stopped ones stay stopped).
    static void allowClientsAgainForTests();

    /// Appends the query, names and values percent-encoded where a request line needs it.
    static std::string appendQuery(const std::string& url, const Query& query);
    /// A JSON text with the value of every "password" member replaced by "***".
    static std::string maskPasswords(const std::string& body);

protected:
    /// The socket a stop shuts down (-1: none).
    void watchSocket(int fd);
    // For clients that speak another protocol on this client's server and identity.
    /// A connection that this client's stop and `deadline` end, not yet open.
    std::unique_ptr<ServiceConnection>
    makeConnection(std::chrono::steady_clock::time_point deadline);
    /// Opens `connection` to `server` (the session's server; a caller that names another one
    /// makes sure that the credentials it sends there belong there): the host name lookup, the
    /// connection, the proxy's tunnel and the TLS handshake, all within the connection's deadline
    /// and ended by a stop in whichever phase they are. Plain HTTP goes to an address of this
    /// computer only, decided on the address actually connected to (through a proxy: the
    /// proxy's, and the server's as well), whatever the host's name says; a refusal is a
    /// Poco::Net::NetException, before anything is connected. Through a proxy a TLS connection is
    /// tunnelled (its credentials go to the proxy only); for plain HTTP `request` is given its
    /// target in absolute form and the proxy's credentials. Throws RequestStopped for a stop seen
    /// before the connection began, the network library's exceptions otherwise (the connection's
    /// deadline tells whether it passed).
    void openConnection(ServiceConnection& connection, const Endpoint& server,
                        Poco::Net::HTTPRequest& request);
    /// The server of the session `initSession` opened last.
    const Endpoint& sessionEndpoint() const { return endpoint; }
    /// The URL of that server: scheme "://" host ":" port.
    std::string sessionBaseUrl() const;
    std::string userAgentValue() const;
    const std::string& localeValue() const { return locale; }
    const std::map<std::string, std::string>& additionalHeaderFields() const {
        return additionalHeaders;
    }
    /// The Basic Authorization value of the credentials; the caller wipes its copy.
    std::string authorizationValue() const;
    /// Overwrites the credential values a request object holds once it was sent.
    static void wipeAuthorization(Poco::Net::HTTPRequest& request);
    void setLastResponse(const RestResponse& response) { lastResponse = response; }
    std::chrono::milliseconds sessionTimeout() const { return timeout; }
    bool isStopRequested() const { return stopRequested.load(); }

private:
    void updateCurrentHalPathAfterSuccessfulResourceRequest(const HalRel& rel);
    void learnCurrentPathIntoCache();
    bool sendByLink(const HalRel& link, const std::string& method, const Query& query,
                    const std::string& body);
    bool sendWithFollowPath(const std::string& method, const HalRel& rel, const std::string& body,
                            const std::optional<HalPath>& followPath);
    void setSessionTimeout(std::chrono::milliseconds timeout);
    bool pause();
    std::size_t answerLimitFor(const std::string& accept) const;

    struct Transport;

    bool serviceAvailable = false;
    std::string agent = "ka";
    std::map<std::string, std::string> additionalHeaders;
    std::string locale = "en";
    std::string version;
    bool printRequest = false;
    bool printResponses = false;
    int maxRetries = 5;
    RestResponse connectionErrorResponse;
    RestResponse lastResponse;
    HalPath currentHalPath;
    std::string user;
    SecretValue password;
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    Endpoint endpoint;
    std::shared_ptr<HalLinkCache> linkCache;
    std::atomic<bool> stopRequested{false};
    std::chrono::milliseconds timeout{20000};
    std::chrono::milliseconds retryBudget{30000};
    std::chrono::milliseconds progressStall{20000};
    BodySend bodySend;
    // When the attempts of the request under way must have ended.
    std::optional<std::chrono::steady_clock::time_point> attemptsEnd;
    std::size_t jsonAnswerLimit = 4 * 1024 * 1024;
    std::size_t otherAnswerLimit = 256 * 1024 * 1024;
    std::unique_ptr<Transport> transport;

    // The socket of the exchange under way, shut down by `requestStop` from another thread.
    std::mutex socketMutex;
    int activeSocket = -1;
    std::condition_variable stopWake;
    // Whether the last attempt's request left the client completely.
    bool lastAttemptSent = false;
    // Whether an attempt of the last `openUrl` began to write its request.
    bool lastRequestWritten = false;
};
