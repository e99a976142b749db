/*
 * Sends REST requests to one configured service and walks its HAL links. The link methods look up
 * an address in lastResponse, openUrl repeats attempts within a count and a time budget, and
 * sendRequest makes one attempt over a fresh connection set up by openConnection. The outcome
 * lands in lastResponse, and a status of 300 or more leaves openUrl as an HTTPException.
 * lastResponse and currentHalPath together form the position of the walk and have to change
 * together. initSession comes before any request; requestStop may come from another thread, while
 * the request state itself has no lock and belongs to one thread at a time.
 */
#include "services/KaRestClient.h"

#include "osinfo/OsInfo.h"
#include "services/DownloadFile.h"
#include "services/HttpsClient.h"
#include "services/RequestDeadline.h"
#include "services/ServiceConnection.h"
#include "services/TlsClientContext.h"
#include "services/TransportFaultInjector.h"
#include "utils/LogManager.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPBasicCredentials.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>
#include <jansson.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

/// What the exchanges of a client share: the TLS set-up and the proxy to go through.
struct KaRestClient::Transport {
    // Made by initSession for an encrypted address, or by openConnection at the first encrypted
    // connection, and then reused. It is null as long as only plain connections were made.
    Poco::Net::Context::Ptr context;
    std::optional<HttpsProxy> proxy;
    /// Where a successful answer's body goes while `downloadToFile` runs.
    DownloadFile* download = nullptr;
};

namespace {

using Clock = std::chrono::steady_clock;

// Raised in the constructor and lowered in the destructor; atomic because clients may come and go
// on different threads.
std::atomic<int> liveInstances{0};

/// Every living client, for the stop at the program's end.
struct ClientRegistry {
    // Guards the list and the flag together. stopEveryClient calls requestStop while holding it,
    // which locks a client's socketMutex; taking the two in the opposite order elsewhere could
    // deadlock.
    std::mutex mutex;
    std::vector<KaRestClient*> clients;
    bool everyClientStopped = false;
};

ClientRegistry& clientRegistry() {
    // Never destroyed: clients may end after static destruction began.
    static ClientRegistry* registry = new ClientRegistry;
    return *registry;
}

// Poco counts in microseconds, so 250 ms becomes 250000. Zero or negative remaining time is raised
// to 1 ms, because a socket time-out of zero would mean waiting without limit.
Poco::Timespan toTimespan(std::chrono::milliseconds duration) {
    return Poco::Timespan(
        static_cast<Poco::Timespan::TimeDiff>(std::max<long long>(duration.count(), 1)) * 1000);
}

/// Thrown inside an attempt whose answer is longer than its kind allows; it is not read on.
struct AnswerTooLarge {
    // Has no base class, so the handler for Poco::Exception in openUrl, which repeats requests,
    // does not take it.
    std::size_t limit = 0;
};

// Waited between two attempts and counted in before the next one: an attempt that could not start
// within the budget is not waited for.
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(500);
constexpr const char* JSON_TYPE = "application/json";
/// Bodies from this size on go to the socket directly (see sendRequest).
constexpr std::size_t kLargeBody = 64 * 1024;
/// The writes of a large body, and the send buffer asked for while it goes.
constexpr std::size_t kLargeBodyPart = 64 * 1024;
constexpr int kLargeBodySendBuffer = 256 * 1024;
/// The longest a large body's send waits for the line, so that its stall time counts from the
/// last byte that moved.
constexpr std::chrono::milliseconds kSendSlice{250};

void logLine(const std::string& text) {
    LogManager::getInstance().log("KaRestClient: " + text);
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return RestResponse::normalizeHeaderName(a) == RestResponse::normalizeHeaderName(b);
}

/// The answer a request leaves when the service's answer was longer than allowed.
const RestResponse& answerTooLargeResponse() {
    // The status 502 lies above 399, so openUrl throws for it, and it differs from the default
    // connection error's 503, so the service still counts as available.
    static const RestResponse response(
        502, "{\"reason\":\"ANSWER_TOO_LARGE\",\"title\":\"Answer too large\",\"detail\":"
             "\"The service sent a longer answer than kat accepts. Please try again later.\"}");
    return response;
}

/// The answer a request leaves when the service answered with a redirection.
RestResponse redirectRefusedResponse(int status) {
    // Keeps the status the service sent, so a 302 stays a 302 for the caller and also appears in
    // the text.
    return RestResponse(
        status, "{\"reason\":\"REDIRECT_NOT_FOLLOWED\",\"title\":\"Unexpected "
                "redirection\",\"detail\":\"The service sent kat to another address (status " +
                    std::to_string(status) + "). Redirections are not followed.\"}");
}

/// A plain (unencrypted) connection whose address is not this computer's: refused before it
/// is made, and not tried again.
class UnencryptedToElsewhere : public Poco::Net::NetException {
public:
    // clone and rethrow keep the exact type when Poco passes the exception on. As it is a
    // NetException, its handler in openUrl has to stand before the one for Poco::Exception, or the
    // request would be repeated.
    explicit UnencryptedToElsewhere(const std::string& message) : NetException(message) {}
    const char* name() const noexcept override { return "Unencrypted connection refused"; }
    const char* className() const noexcept override { return typeid(*this).name(); }
    Poco::Exception* clone() const override { return new UnencryptedToElsewhere(*this); }
    void rethrow() const override { throw *this; }
};

/// Whether a service address read from settings or links names this computer by its text alone
/// (before any lookup): "localhost" or a loopback number.
bool isLoopbackHost(const std::string& host) {
    if (equalsIgnoringCase(host, "localhost"))
        return true;
    Poco::Net::IPAddress address;
    return Poco::Net::IPAddress::tryParse(host, address) && address.isLoopback();
}

/// "Basic " and the Base64 of user:password, in a buffer the caller wipes.
std::string basicAuthorization(const std::string& user, const SecretValue& password) {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Reserved to the exact length, so that no growth leaves a stray copy of the password in freed
    // memory. The result is reserved as well: "a:b" needs 6 + (3 + 2) / 3 * 4 = 10 characters.
    std::string plain;
    plain.reserve(user.size() + 1 + password.size());
    plain += user;
    plain += ':';
    plain.append(password.view());
    std::string out = "Basic ";
    out.reserve(6 + (plain.size() + 2) / 3 * 4);
    // Three bytes make four characters: "a:b" is 0x613A62, split into the 6-bit values 24, 19, 41
    // and 34, which gives "YTpi". Missing bytes count as zero bits and show as '=': "a:" gives
    // "YTo=".
    for (std::size_t i = 0; i < plain.size(); i += 3) {
        const std::size_t left = plain.size() - i;
        const unsigned n = (static_cast<unsigned char>(plain[i]) << 16) |
                           (left > 1 ? static_cast<unsigned char>(plain[i + 1]) << 8 : 0U) |
                           (left > 2 ? static_cast<unsigned char>(plain[i + 2]) : 0U);
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        out += left > 1 ? ALPHABET[(n >> 6) & 63] : '=';
        out += left > 2 ? ALPHABET[n & 63] : '=';
    }
    SecretValue::wipe(plain);
    return out;
}

// Walks objects and arrays to any depth and replaces the whole value of each member named
// "password", be it a string or an object. Other scalars are left as they are. It changes the tree
// in place, so it must get a parsed copy made for the log.
void maskPasswordMembers(json_t* value) {
    if (json_is_object(value)) {
        const char* key = nullptr;
        json_t* member = nullptr;
        json_object_foreach(value, key, member) {
            if (std::string_view(key) == "password")
                json_object_set_new(value, key, json_string("***"));
            else
                maskPasswordMembers(member);
        }
    } else if (json_is_array(value)) {
        for (std::size_t i = 0; i < json_array_size(value); ++i)
            maskPasswordMembers(json_array_get(value, i));
    }
}

/// The header fields for the log, without the values of the two authorization fields.
std::string describeHeader(const Poco::Net::NameValueCollection& fields) {
    std::string text;
    for (const auto& [name, value] : fields) {
        const bool secret = equalsIgnoringCase(name, "Authorization") ||
                            equalsIgnoringCase(name, "Proxy-Authorization");
        text += name + ": " + (secret ? std::string("(not shown)") : value) + "\n";
    }
    return text;
}

/// The header object is done with: overwrite the credential values it holds (the session adds
/// the proxy's own when it sends through a proxy).
void wipeAuthorizationValues(Poco::Net::HTTPRequest& request) {
    // has() comes first because get() throws for a missing field. The value is overwritten inside
    // the request's own string, since setting a new one could leave the old characters in memory;
    // the field itself stays.
    for (const char* name : {"Authorization", "Proxy-Authorization"}) {
        if (request.has(name))
            SecretValue::wipe(const_cast<std::string&>(request.get(name)));
    }
}

// These methods have the same effect when sent twice. POST and PATCH do not qualify, so openUrl
// gives up on them once the request has gone out.
bool isRepeatable(const std::string& method) {
    return method == Poco::Net::HTTPRequest::HTTP_GET ||
           method == Poco::Net::HTTPRequest::HTTP_PUT ||
           method == Poco::Net::HTTPRequest::HTTP_DELETE;
}

/// The URL of a server: "https" or "http", "://", host, ":", port.
std::string baseUrlOf(const KaRestClient::Endpoint& server) {
    const std::string scheme = server.secure ? "https" : "http";
    const bool ipv6 = server.host.find(':') != std::string::npos;
    return scheme + "://" + (ipv6 ? "[" + server.host + "]" : server.host) + ":" +
           std::to_string(server.port);
}

/// A top-level member of a JSON body, or null; the returned object holds the parsed body.
struct BodyMember {
    // A body that is no JSON object leaves member null, which the json_is_ tests of the getters
    // take as "no such value". The member is borrowed from root, so it has to be read while this
    // object lives; copying is ruled out because two owners would release root twice.
    explicit BodyMember(const std::string& body, const std::string& key)
        : root(json_loadb(body.data(), body.size(), 0, nullptr)) {
        if (json_is_object(root))
            member = json_object_get(root, key.c_str());
    }
    ~BodyMember() { json_decref(root); }
    BodyMember(const BodyMember&) = delete;
    BodyMember& operator=(const BodyMember&) = delete;

    json_t* root;
    json_t* member = nullptr;
};

} // namespace

const RestResponse& KaRestClient::abortedRequestResponse() {
    // openUrl recognises an aborted request by this status, 499, when it words the log entry.
    // Being above 399, it reaches the caller as an HTTPException like any refusal.
    static const RestResponse response(
        499,
        "{\"reason\":\"KACE07\",\"title\":\"Request aborted\",\"detail\":\"Request was aborted "
        "by the client (e.g. logout or shutdown).\"}");
    return response;
}

// Both responses start as a 503 with an empty object, so the getters have something to read before
// the first request. The client is listed and the flag tested under one lock: a concurrent
// stopEveryClient either finds the client in the list or has already set the flag, in which case
// the client starts out stopped.
KaRestClient::KaRestClient(const std::string& userName, const SecretValue& secret,
                           const std::string& versionText)
    : version(versionText), connectionErrorResponse(503, "{}"), lastResponse(503, "{}"),
      user(userName), password(secret), transport(std::make_unique<Transport>()) {
    ++liveInstances;
    ClientRegistry& registry = clientRegistry();
    std::lock_guard lock(registry.mutex);
    registry.clients.push_back(this);
    if (registry.everyClientStopped)
        stopRequested = true;
}

// Leaving the registry comes first: the lock waits for a running stopEveryClient, and after it
// nobody can call requestStop on a client that is half destroyed. The credentials are overwritten
// before their memory is given back.
KaRestClient::~KaRestClient() {
    {
        ClientRegistry& registry = clientRegistry();
        std::lock_guard lock(registry.mutex);
        std::erase(registry.clients, this);
    }
    --liveInstances;
    session.reset();
    wipeCredentials();
    if (transport->proxy)
        SecretValue::wipe(transport->proxy->password);
}

int KaRestClient::getLiveInstanceCountForTests() {
    return liveInstances.load();
}

// Signals only and does not wait for the requests to end. The flag also reaches clients
// constructed later, which then answer each request as aborted.
void KaRestClient::stopEveryClient() {
    ClientRegistry& registry = clientRegistry();
    std::lock_guard lock(registry.mutex);
    registry.everyClientStopped = true;
    for (KaRestClient* client : registry.clients)
        client->requestStop();
}

// Affects clients constructed from now on; those already stopped stay stopped.
void KaRestClient::allowClientsAgainForTests() {
    ClientRegistry& registry = clientRegistry();
    std::lock_guard lock(registry.mutex);
    registry.everyClientStopped = false;
}

KaRestClient::Endpoint KaRestClient::parseEndpoint(const std::string& url) {
    Poco::URI uri;
    try {
        uri = Poco::URI(url);
    } catch (const Poco::Exception&) {
        throw std::invalid_argument("The service address cannot be read: " + url);
    }
    Endpoint endpoint;
    endpoint.scheme = uri.getScheme();
    endpoint.host = uri.getHost();
    endpoint.secure = endpoint.scheme == "https" || endpoint.scheme == "wss";
    if (!endpoint.secure && endpoint.scheme != "http" && endpoint.scheme != "ws")
        throw std::invalid_argument("The service address needs https, wss, http or ws: " + url);
    if (endpoint.host.empty())
        throw std::invalid_argument("The service address names no host: " + url);
    if (uri.getSpecifiedPort() == 0)
        throw std::invalid_argument("The service address names no port: " + url);
    if (!endpoint.secure && !isLoopbackHost(endpoint.host))
        throw std::invalid_argument(
            "Unencrypted service connections are allowed to this computer only: " + url);
    endpoint.port = uri.getSpecifiedPort();
    return endpoint;
}

// parseEndpoint throws before anything is changed, so a bad address leaves the earlier set-up in
// place. sendRequest asks of the session only that it exists; its exchange runs over a connection
// of its own.
void KaRestClient::initSession(const std::string& url) {
    endpoint = parseEndpoint(url);
    std::unique_ptr<Poco::Net::HTTPClientSession> made;
    if (endpoint.secure) {
        transport->context = makeClientTlsContext();
        made = std::make_unique<Poco::Net::HTTPSClientSession>(endpoint.host, endpoint.port,
                                                               transport->context);
    } else {
        logLine("Using HTTP " + endpoint.host + " " + std::to_string(endpoint.port));
        made = std::make_unique<Poco::Net::HTTPClientSession>(endpoint.host, endpoint.port);
    }
    made->setKeepAlive(false);
    session = std::move(made);
    // Has to follow the assignment of session, because setSessionTimeout does nothing without one.
    setSessionTimeout(timeout);
}

std::string KaRestClient::sessionBaseUrl() const {
    return baseUrlOf(endpoint);
}

std::string KaRestClient::userAgentValue() const {
    return agent + "/" + version + " (" + OsInfo::getInstance().getFullVersion() + ")";
}

// The returned string contains the credentials in readable form (Base64 is no encryption); whoever
// calls this should wipe it after use.
std::string KaRestClient::authorizationValue() const {
    return basicAuthorization(user, password);
}

void KaRestClient::wipeAuthorization(Poco::Net::HTTPRequest& request) {
    wipeAuthorizationValues(request);
}

KaRestClient* KaRestClient::createClientToCustomServer(const std::string& url,
                                                       const std::string& userName,
                                                       const SecretValue& secret,
                                                       const std::string& versionText) {
    // The unique_ptr frees the client if initSession throws for a bad address. After release() the
    // caller owns the raw pointer and has to delete it.
    auto client = std::make_unique<KaRestClient>(userName, secret, versionText);
    client->initSession(url);
    return client.release();
}

KaRestClient* KaRestClient::createProdClient(const std::string& prodUrl,
                                             const std::string& userName, const SecretValue& secret,
                                             const std::string& versionText) {
    return createClientToCustomServer(prodUrl, userName, secret, versionText);
}

KaRestClient* KaRestClient::createTestClient(const std::string& testUrl,
                                             const std::string& userName, const SecretValue& secret,
                                             const std::string& versionText) {
    return createClientToCustomServer(testUrl, userName, secret, versionText);
}

// Goes out with every later request; a second value for the same name replaces the first.
// sendRequest applies these after Accept and the content fields, which they may replace, but
// before User-Agent and Authorization, which they cannot.
void KaRestClient::addAdditionalHeader(const std::string& name, const std::string& value) {
    additionalHeaders[name] = value;
}

// Plays two parts in openUrl: it is what lastResponse becomes when no server answered, and its
// status is the mark by which the service counts as unavailable.
void KaRestClient::setConnectionErrorResponse(const RestResponse& response) {
    connectionErrorResponse = response;
}

// The old values are overwritten first, since a plain assignment may move to new memory and leave
// them behind. For the same reason the arguments must not refer to the client's own user and
// password.
void KaRestClient::setCredentials(const std::string& userName, const SecretValue& secret) {
    wipeCredentials();
    user = userName;
    password = secret;
}

void KaRestClient::wipeCredentials() {
    SecretValue::wipe(user);
    user.clear();
    user.shrink_to_fit();
    password.clear();
}

void KaRestClient::setTimeoutForTests(std::chrono::milliseconds value) {
    timeout = value;
    setSessionTimeout(timeout);
}

void KaRestClient::setSessionTimeout(std::chrono::milliseconds value) {
    if (session)
        session->setTimeout(
            Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(value.count()) * 1000));
}

// Takes the text by value so that it can wipe its own copy, credentials included.
// "user:pw@proxy:3128" gives the host "proxy" and the port "3128"; an unusable setting gives an
// empty host, which setProxy tests for.
KaRestClient::ProxyConfig KaRestClient::extractProxyString(std::string proxyText) {
    ProxyConfig config;
    std::optional<HttpsProxy> proxy = HttpsProxy::parse(proxyText);
    SecretValue::wipe(proxyText);
    if (!proxy)
        return config;
    config.user = proxy->user;
    config.password = SecretValue::takeFrom(proxy->password);
    config.host = proxy->host;
    config.port = std::to_string(proxy->port);
    return config;
}

void KaRestClient::setProxy(std::string proxyText) {
    ProxyConfig config = extractProxyString(std::move(proxyText));
    // initSession must have run before. Without a session or a usable host the call changes
    // nothing, so a proxy set earlier stays in force.
    if (!session || config.host.empty() || config.port.empty())
        return;
    HttpsProxy proxy;
    proxy.host = config.host;
    // The text was made from an unsigned short in extractProxyString, so the conversion can
    // neither fail nor overflow.
    proxy.port = static_cast<Poco::UInt16>(std::stoi(config.port));
    if (!config.user.empty() && !config.password.empty()) {
        // Every connection of the client, the WebSocket's upgrade's too, goes through the proxy
        // with these credentials.
        proxy.user = config.user;
        proxy.password = std::string(config.password.view());
    }
    transport->proxy = std::move(proxy);
}

std::size_t KaRestClient::answerLimitFor(const std::string& accept) const {
    // A request accepting "application/json" gets the JSON limit, one accepting "application/pdf"
    // the other. The choice follows what was asked for, not what the answer says it is.
    return accept.find("json") != std::string::npos ? jsonAnswerLimit : otherAnswerLimit;
}

void KaRestClient::setAnswerLimits(std::size_t json, std::size_t other) {
    jsonAnswerLimit = json;
    otherAnswerLimit = other;
}

// Records the socket that requestStop may shut down; a negative number stands for none. The mutex
// keeps the number from changing while a stop is using it.
void KaRestClient::watchSocket(int fd) {
    std::lock_guard lock(socketMutex);
    activeSocket = fd;
}

// True means a stop was requested, either before or during the wait; false means the full 500 ms
// went by. The condition is tested before waiting, so an earlier stop costs no time.
bool KaRestClient::pause() {
    std::unique_lock lock(socketMutex);
    return stopWake.wait_for(lock, RETRY_PAUSE, [this] { return stopRequested.load(); });
}

void KaRestClient::requestStop() {
    // The flag is set before the socket is shut down, so the thread whose call then fails finds it
    // set and reports an abort, not a lost connection. Taking the mutex afterwards closes the gap
    // in which pause() has tested the flag but is not waiting yet; the wake-up would otherwise be
    // lost.
    stopRequested = true;
    std::lock_guard lock(socketMutex);
    // Shutting the socket down makes a send or receive blocked in the requesting thread fail at
    // once; the socket itself is closed by that thread.
    if (activeSocket >= 0)
        ::shutdown(activeSocket, SHUT_RDWR);
    stopWake.notify_all();
}

std::unique_ptr<ServiceConnection> KaRestClient::makeConnection(Clock::time_point deadline) {
    // The shared pointer has an empty owner and merely points at this client's flag, and the
    // callback holds this; the connection must therefore not outlive the client.
    return std::make_unique<ServiceConnection>(
        deadline, std::shared_ptr<const std::atomic<bool>>(std::shared_ptr<void>(), &stopRequested),
        [this](int fd) { watchSocket(fd); });
}

void KaRestClient::openConnection(ServiceConnection& connection, const Endpoint& server,
                                  Poco::Net::HTTPRequest& request) {
    // All steps draw on the one deadline of the connection: each asks for the time remaining, so a
    // slow lookup leaves less for connecting and for the handshake. With a proxy, its name is the
    // one looked up for connecting.
    const RequestDeadline& watchdog = connection.watchdog_;
    const std::optional<HttpsProxy>& proxy = transport->proxy;
    const Poco::Net::SocketAddress address =
        proxy ? resolveWithin(proxy->host, proxy->port, watchdog)
              : resolveWithin(server.host, server.port, watchdog);
    if (!server.secure) {
        // The request and its credentials travel readable: the address connected to (the
        // server's, or the proxy's that takes the request) must be this computer's, whatever
        // the name says, and through a proxy the server's address as well.
        const auto requireLoopback = [](const Poco::Net::SocketAddress& to) {
            if (!to.host().isLoopback())
                throw UnencryptedToElsewhere(
                    "Unencrypted connections go to this computer only, not to " +
                    to.host().toString());
        };
        requireLoopback(address);
        if (proxy)
            requireLoopback(resolveWithin(server.host, server.port, watchdog));
    }

    Poco::Net::StreamSocket& plain = connection.plain_;
    // Created with the address family so that a descriptor exists before connect() blocks; only
    // then can the deadline and a stop end the connecting phase.
    plain = Poco::Net::StreamSocket(address.family());
    connection.guard_.emplace(connection.watchdog_);
    connection.guard_->watch(plain.impl()->sockfd());
    watchSocket(plain.impl()->sockfd());
    // A stop that came before the socket was registered found nothing to shut down, but it had set
    // the flag by then. One that comes later shuts the socket down, so neither is missed.
    if (stopRequested)
        throw RequestStopped{};

    plain.connect(address, toTimespan(watchdog.remaining()));
    plain.setNoDelay(true);
    const std::string base = baseUrlOf(server);
    // Cutting the scheme off the base address gives the CONNECT target, such as "example.org:443",
    // with IPv6 brackets kept. The tunnel session works on the same socket that TLS will use
    // afterwards.
    if (proxy && server.secure) {
        // A tunnel through the proxy; its credentials go to the proxy only.
        const std::string hostPort = base.substr(std::string("https://").size());
        Poco::Net::HTTPClientSession tunnel(plain);
        tunnel.setTimeout(toTimespan(watchdog.remaining()));
        Poco::Net::HTTPRequest connect(Poco::Net::HTTPRequest::HTTP_CONNECT, hostPort,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        connect.set("Host", hostPort);
        if (!proxy->user.empty() && !proxy->password.empty())
            Poco::Net::HTTPBasicCredentials(proxy->user, proxy->password)
                .proxyAuthenticate(connect);
        tunnel.sendRequest(connect);
        // The header has been passed on by now, so the proxy's credentials are no longer needed in
        // it.
        wipeAuthorizationValues(connect);
        Poco::Net::HTTPResponse tunnelAnswer;
        tunnel.receiveResponse(tunnelAnswer);
        // Takes the connection back out of the tunnel session, whose end would close it. This
        // comes before the status test, so plain holds the socket on both ways out.
        plain = tunnel.detachSocket();
        if (tunnelAnswer.getStatus() != Poco::Net::HTTPResponse::HTTP_OK)
            throw Poco::Net::NetException(
                "The proxy refused the connection (status " +
                std::to_string(static_cast<int>(tunnelAnswer.getStatus())) + ")");
    } else if (proxy) {
        // Plain HTTP through the proxy: the target in absolute form, the proxy's credentials
        // beside the service's.
        request.setURI(base + request.getURI());
        // These credentials land in the service request itself; the wipe at the end of sendRequest
        // covers Proxy-Authorization for that reason.
        if (!proxy->user.empty() && !proxy->password.empty())
            Poco::Net::HTTPBasicCredentials(proxy->user, proxy->password)
                .proxyAuthenticate(request);
    }
    if (server.secure) {
        // Needed when the client was set up for a plain address but this server is an encrypted
        // one.
        if (!transport->context)
            transport->context = makeClientTlsContext();
        // The host given here is the server's, even through a proxy: it is the name the
        // certificate has to match. Attaching to the connected socket keeps the tunnel in use.
        connection.secure_.emplace(
            Poco::Net::SecureStreamSocket::attach(plain, server.host, transport->context));
        connection.exchange_.emplace(*connection.secure_);
    } else {
        connection.exchange_.emplace(plain);
    }
    connection.exchange_->setTimeout(toTimespan(watchdog.remaining()));
}

RestResponse KaRestClient::sendRequest(const std::string& method, const std::string& body,
                                       const std::string& url, const std::string& contentType,
                                       const std::string& accept) {
    // Set to true further down, once the whole body was handed over. openUrl reads it after a
    // failure to tell whether the server may already have acted on the request.
    lastAttemptSent = false;
    if (!session)
        throw Poco::IllegalStateException("no session");
    std::string target;
    try {
        target = Poco::URI(url).getPathEtc();
    } catch (const Poco::SyntaxException&) {
        throw std::invalid_argument("The request address cannot be read: " + url);
    }
    if (target.empty())
        target = "/";

    Poco::Net::HTTPRequest request(method, target, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setHost(endpoint.host, endpoint.port);
    request.set("Accept", accept);
    request.set("Accept-Language", locale);
    request.setContentType(contentType);
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    request.setKeepAlive(false);
    for (const auto& [name, value] : additionalHeaders)
        request.set(name, value);
    request.set("User-Agent", userAgentValue());
    // The request keeps its own copy of the value, so the local one is overwritten at once.
    std::string authorization = basicAuthorization(user, password);
    request.set("Authorization", authorization);
    SecretValue::wipe(authorization);
    // Covers every way out, exceptions from connecting or sending included. On the normal way the
    // value is wiped earlier, right after sending.
    struct WipeOnExit {
        Poco::Net::HTTPRequest& request;
        ~WipeOnExit() { wipeAuthorizationValues(request); }
    } wipeOnExit{request};

    // One deadline for every phase of the exchange, from the host name lookup to the last byte
    // of the answer (a large body moves it on while its bytes move, see below); a stop ends any
    // of them.
    const auto now = Clock::now();
    // The nearer of two limits applies: with a time-out of 30 s and 12 s left of the retry budget,
    // this attempt gets 12 s. Outside openUrl no budget is set and the time-out alone counts.
    std::unique_ptr<ServiceConnection> connection =
        makeConnection(std::min(now + timeout, attemptsEnd.value_or(now + timeout)));
    openConnection(*connection, endpoint, request);
    const RequestDeadline& watchdog = connection->deadline();
    Poco::Net::HTTPClientSession& exchange = connection->exchange();
    exchange.setKeepAlive(false);

    // Set before the first byte goes out, so a send that breaks off halfway counts as written too.
    // openUrl resets it once per call, not per attempt.
    lastRequestWritten = true;
    std::ostream& out = exchange.sendRequest(request);
    if (body.size() < kLargeBody) {
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        out.flush();
    } else {
        // The request's stream hands the socket 4 KiB at a time (over TLS a record each); after
        // the header, a large body such as an upload chunk goes in larger writes. Such a body
        // may take longer than one attempt's time on a slow line: it ends only when no byte
        // has moved for the stall time. The small send buffer keeps what the system holds
        // back for the line short, so that the answer's time is not spent sending.
        out.flush();
        Poco::Net::StreamSocket& socket = exchange.socket();
        try {
            socket.setSendBufferSize(kLargeBodySendBuffer);
        } catch (const Poco::Exception&) {
            // The system's own size serves as well.
        }
        // The stall counts from the last byte that moved, whatever the split into sends: a send
        // waits at most a slice, so that one that moved some bytes and then stopped does not
        // start the stall time anew. A send that moved nothing within its slice is given the
        // same bytes again, as a TLS write that has to wait must be.
        const auto slice = std::min<std::chrono::milliseconds>(progressStall, kSendSlice);
        socket.setSendTimeout(toTimespan(slice));
        auto lastMoved = Clock::now();
        connection->postponeDeadline(lastMoved + progressStall);
        // Advances by what was really sent: 150 KiB go as 65536, 65536 and 22528 bytes, but if the
        // second send moves just 10000, the next one starts at 75536.
        for (std::size_t at = 0; at < body.size();) {
            const auto part =
                static_cast<int>(std::min<std::size_t>(body.size() - at, kLargeBodyPart));
            // -1 stands for "nothing moved in this slice" and leads to another try; 0 would mean
            // that the connection takes no more, which ends the attempt.
            int sent = -1;
            try {
                sent = bodySend ? bodySend(body.data() + at, part, slice,
                                           [&socket](const char* bytes, int length) {
                                               return socket.sendBytes(bytes, length);
                                           })
                                : socket.sendBytes(body.data() + at, part);
            } catch (const Poco::TimeoutException&) {
                // Nothing moved within the slice.
            } catch (const Poco::IOException& e) {
                // So does the socket's time-out say it, as the system's "would block".
                if (e.code() != EAGAIN && e.code() != EWOULDBLOCK)
                    throw;
            }
            if (stopRequested || watchdog.stopped())
                throw RequestStopped{};
            if (sent == 0)
                throw Poco::Net::NetException("The connection took no more of the request");
            const auto now = Clock::now();
            // Each send that moved something pushes the deadline on, so the upload may outlast
            // both the time-out and the retry budget while the line keeps moving.
            if (sent > 0) {
                at += static_cast<std::size_t>(sent);
                lastMoved = now;
                connection->postponeDeadline(lastMoved + progressStall);
            } else if (now - lastMoved >= progressStall) {
                throw Poco::TimeoutException("No byte of the request moved within the stall time");
            }
        }
        // Sending used up an unknown amount of time, so the answer gets a full time-out of its own
        // from here.
        connection->postponeDeadline(Clock::now() + timeout);
        socket.setReceiveTimeout(toTimespan(timeout));
    }
    lastAttemptSent = true;
    wipeAuthorizationValues(request);
    if (stopRequested)
        throw RequestStopped{};

    // Logged after the wipe, and describeHeader leaves out the authorization values anyway;
    // passwords in the body are masked.
    if (printRequest) {
        logLine("Request Header\n==============\n" + request.getMethod() + " " + request.getURI() +
                "\n" + describeHeader(request) + "requestBody: " + maskPasswords(body));
    }

    Poco::Net::HTTPResponse response;
    std::istream& in = exchange.receiveResponse(response);
    // Failures of the socket under the stream come out as exceptions, not as a bad state.
    in.exceptions(std::ios::badbit);
    // A download's body goes to its file; a refusal's, the service's JSON error, is kept.
    DownloadFile* const download = transport->download;
    const int status = static_cast<int>(response.getStatus());
    // Only a 2xx body goes to the file. A refusal stays in text, so that openUrl can pass it on in
    // its exception, and is held to the smaller of the two limits, as it is meant to be a short
    // JSON error.
    const bool toFile = download != nullptr && status >= 200 && status <= 299;
    const std::size_t limit = download != nullptr && !toFile
                                  ? std::min(jsonAnswerLimit, answerLimitFor(accept))
                                  : answerLimitFor(accept);
    // A declared length above the limit ends the attempt before any of the body is read. An answer
    // without a length is caught by the count in the loop below.
    if (response.hasContentLength() && response.getContentLength64() >= 0 &&
        static_cast<std::uint64_t>(response.getContentLength64()) > limit)
        throw AnswerTooLarge{limit};
    // Every attempt starts the file anew, since an earlier one may have broken off after writing
    // part of its body.
    if (toFile)
        download->restart();
    std::string text;
    std::size_t received = 0;
    std::array<char, 16384> buffer{};
    while (true) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // Tested before the block is stored, so no more than the limit is ever kept: with a limit
        // of 20000, a first block of 16384 is stored and a second of 5000 throws.
        if (received + got > limit)
            throw AnswerTooLarge{limit};
        if (toFile)
            download->write(buffer.data(), got);
        else
            text.append(buffer.data(), got);
        received += got;
        if (got == 0 || in.eof())
            break;
    }
    // A stop or the deadline shuts the socket down, which can look like a normal end of the body.
    // These two tests come before the length comparison so that the true cause is reported.
    if (watchdog.stopped())
        throw RequestStopped{};
    if (watchdog.expired())
        throw Poco::TimeoutException("The answer did not arrive in time");
    if (response.hasContentLength() &&
        static_cast<std::uint64_t>(response.getContentLength64()) != received)
        throw Poco::Net::NetException("The answer was cut short");

    if (printResponses) {
        logLine(
            "Response Header\n===============\n" + describeHeader(response) +
            "Status Code: " + std::to_string(status) + "\nresponseString: " +
            (toFile ? "(" + std::to_string(received) + " bytes to a file)" : maskPasswords(text)));
    }
    RestResponse::Headers headers;
    // A field that occurs more than once keeps its last value.
    for (const auto& [name, value] : response)
        headers[name] = value;
    return RestResponse(status, text, headers);
}

void KaRestClient::openUrl(const std::string& method, const std::string& body,
                           const std::string& url, const std::string& contentType,
                           const std::string& accept) {
    lastRequestWritten = false;
    // An injected response replaces the whole exchange: nothing is sent, and the caller sees the
    // same exception as for a real refusal.
    if (std::optional<RestResponse> injected =
            TransportFaultInjector::getInstance()->maybeInjectUrl(method, url)) {
        lastResponse = *injected;
        serviceAvailable = false;
        // A refusal stands for no HAL position: the next walk starts again from the root.
        currentHalPath.clear();
        throw Poco::Net::HTTPException(lastResponse.getBody(), lastResponse.getStatusCode());
    }
    // Attempts end with the count or with the time budget, whichever comes first.
    const Clock::time_point started = Clock::now();
    // sendRequest reads this end time to shorten its own deadline. ClearBudget resets it on every
    // way out, so that it does not cut short a later exchange made without openUrl.
    attemptsEnd = started + retryBudget;
    struct ClearBudget {
        std::optional<Clock::time_point>& end;
        ~ClearBudget() { end.reset(); }
    } clearBudget{attemptsEnd};
    // Counts attempts in total, not repetitions: 1 means a single try, as testSession uses it. The
    // loop tests at its end, so even 0 makes one attempt.
    int attemptsLeft = maxRetries;
    do {
        if (stopRequested) {
            lastResponse = abortedRequestResponse();
            break;
        }
        // Set ahead of each attempt: the handlers that leave the loop without a response of their
        // own thereby leave the connection error as the result.
        lastResponse = connectionErrorResponse;
        try {
            RestResponse answer = sendRequest(method, body, url, contentType, accept);
            lastResponse = answer;
            serviceAvailable = true;
            break;
        } catch (const AnswerTooLarge& tooLarge) {
            // The same request would bring the same answer: no repetition.
            logLine("The answer to " + url + " was longer than " + std::to_string(tooLarge.limit) +
                    " bytes; it was not read");
            lastResponse = answerTooLargeResponse();
            serviceAvailable = true;
            break;
        } catch (const RequestStopped&) {
            lastResponse = abortedRequestResponse();
            break;
        } catch (const UnencryptedToElsewhere& e) {
            // Nothing was sent; the next lookup would most likely give the same address.
            logLine(e.message() + ": " + url);
            serviceAvailable = false;
            break;
        } catch (const Poco::Exception& e) {
            logLine("Poco Exception on sendRequest - retries " + std::to_string(attemptsLeft) +
                    "\n" + e.name() + "\t" + e.message());
            if (stopRequested) {
                lastResponse = abortedRequestResponse();
                break;
            }
            // A request that reached the server is repeated only when repeating it is harmless:
            // a job, voucher or agreement must never be created twice.
            if (lastAttemptSent && !isRepeatable(method))
                break;
            --attemptsLeft;
            // With a budget of 10 s, a failure at 9.6 s ends here, because 9.6 + 0.5 reaches the
            // limit. lastResponse is then still the connection error.
            if (attemptsLeft > 0 && Clock::now() + RETRY_PAUSE >= *attemptsEnd) {
                logLine("No time left for another attempt: " + url);
                break;
            }
            if (pause()) {
                lastResponse = abortedRequestResponse();
                break;
            }
        }
    } while (attemptsLeft > 0);

    // Past the loop there is always a response, real or made up, and its status decides: below 300
    // the call returns normally, anything else throws with the body as the message.
    const int status = lastResponse.getStatusCode();
    if (status >= 300 && status <= 399) {
        // Redirections are never followed: the credentials must not travel to another address.
        logLine("Redirection refused (" + std::to_string(status) + "): " + url);
        lastResponse = redirectRefusedResponse(status);
        currentHalPath.clear();
        throw Poco::Net::HTTPException(lastResponse.getBody(), status);
    }
    if (status > 399) {
        if (status == abortedRequestResponse().getStatusCode())
            logLine("Request aborted (stop requested): " + url);
        else
            logLine("ERROR on HTTP-Request: " + std::to_string(status) + "\n" + url +
                    (printResponses ? "\n" + lastResponse.getBody() : std::string()));
        // Compared by status alone, so with the default connection error a 503 sent by the service
        // itself also marks it as unavailable.
        if (status == connectionErrorResponse.getStatusCode())
            serviceAvailable = false;
        // The last answer is the refusal, which stands for no HAL position: a walk along the path
        // of the position before must navigate again, not read the refusal's links.
        currentHalPath.clear();
        throw Poco::Net::HTTPException(lastResponse.getBody(), status);
    }
}

void KaRestClient::downloadToFile(const std::string& url, const std::string& accept,
                                  const std::filesystem::path& file) {
    // openUrl throws for any failure, so commit() is reached only after a complete 2xx answer.
    // Detach clears the pointer to this local object in that case too; left in place, it would
    // make the next request write to a file that is gone. The position is cleared because the body
    // went to the file and lastResponse holds no links.
    DownloadFile download(file);
    transport->download = &download;
    struct Detach {
        Transport& transport;
        ~Detach() { transport.download = nullptr; }
    } detach{*transport};
    openUrl(Poco::Net::HTTPRequest::HTTP_GET, {}, url, JSON_TYPE, accept);
    currentHalPath.clear();
    transport->download = nullptr;
    download.commit();
}

std::string KaRestClient::appendQuery(const std::string& url, const Query& query) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    // Encodes byte by byte: "a b&c" becomes "a%20b%26c", and a UTF-8 "é" becomes "%C3%A9". '%' and
    // '+' are encoded as well, so that the server does not take them for an escape or a blank.
    const auto encode = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte <= 0x20 || byte >= 0x7F || c == '#' || c == '&' || c == '%' || c == '+') {
                out += '%';
                out += HEX[byte >> 4];
                out += HEX[byte & 15];
            } else {
                out += c;
            }
        }
        return out;
    };
    std::string result = url;
    // The first pair is joined with '?', so url must come without a query of its own. With no
    // pairs it is returned unchanged.
    bool first = true;
    for (const auto& [name, value] : query) {
        result += first ? '?' : '&';
        first = false;
        result += encode(name) + "=" + encode(value);
    }
    return result;
}

std::string KaRestClient::maskPasswords(const std::string& body) {
    if (body.empty())
        return body;
    // Accepts bare values besides objects and arrays. Text that is not JSON cannot be searched for
    // passwords, so only its size is reported, as in "(12 bytes, not JSON)".
    json_t* root = json_loadb(body.data(), body.size(), JSON_DECODE_ANY, nullptr);
    if (root == nullptr)
        return "(" + std::to_string(body.size()) + " bytes, not JSON)";
    maskPasswordMembers(root);
    char* dumped = json_dumps(root, JSON_COMPACT | JSON_ENCODE_ANY);
    std::string text = dumped != nullptr ? dumped : "";
    std::free(dumped);
    json_decref(root);
    return text;
}

bool KaRestClient::openResource(const std::string& linkName, const std::string& method,
                                const Query& query, const std::string& body) {
    if (std::optional<RestResponse> injected =
            TransportFaultInjector::getInstance()->maybeInjectRest(method, linkName)) {
        lastResponse = *injected;
        throw Poco::Net::HTTPException(lastResponse.getBody(), lastResponse.getStatusCode());
    }
    // Looks the link up in the response of the current position. False means that the link is not
    // there and nothing was sent; a failed request throws instead, so callers have both cases to
    // handle.
    const std::string url = lastResponse.getResourceUrl(linkName);
    if (url.empty())
        return false;
    openUrl(method, body, appendQuery(url, query), JSON_TYPE, JSON_TYPE);
    return true;
}

// root empties the path, self stays where it is, and any other link goes one step deeper: from
// [a], following b gives [a, b]. Runs after success only, since a failed request throws before
// reaching it.
void KaRestClient::updateCurrentHalPathAfterSuccessfulResourceRequest(const HalRel& rel) {
    if (rel.name == hal::rel::root.name)
        currentHalPath.clear();
    else if (rel.name != hal::rel::self.name)
        currentHalPath.push_back(rel);
}

void KaRestClient::learnCurrentPathIntoCache() {
    if (!linkCache)
        return;
    const std::string self = lastResponse.getResourceUrl(hal::rel::self);
    if (self.empty())
        return;
    // currentHalPath is kept without the leading root, the cache's keys have it: [a, b] is stored
    // as [root, a, b] with the self link of the response just received.
    HalPath path{hal::rel::root};
    path.insert(path.end(), currentHalPath.begin(), currentHalPath.end());
    linkCache->remember(path, self);
}

bool KaRestClient::sendByLink(const HalRel& link, const std::string& method, const Query& query,
                              const std::string& body) {
    if (!openResource(link.name, method, query, body))
        return false;
    updateCurrentHalPathAfterSuccessfulResourceRequest(link);
    return true;
}

bool KaRestClient::resourceGetUrl(const std::string& url) {
    openUrl(Poco::Net::HTTPRequest::HTTP_GET, {}, url, JSON_TYPE, JSON_TYPE);
    // A bare address says nothing about a place in the link tree. The empty path now does not
    // prove that lastResponse is the root, which is why the walk in resourceGet also looks for its
    // first link.
    currentHalPath.clear();
    return true;
}

bool KaRestClient::resourcePostUrl(const std::string& url, const std::string& body) {
    openUrl(Poco::Net::HTTPRequest::HTTP_POST, body, url, JSON_TYPE, JSON_TYPE);
    currentHalPath.clear();
    return true;
}

bool KaRestClient::resourcePutUrl(const std::string& url, const std::string& body) {
    openUrl(Poco::Net::HTTPRequest::HTTP_PUT, body, url, JSON_TYPE, JSON_TYPE);
    currentHalPath.clear();
    return true;
}

bool KaRestClient::resourceGet(const HalRel& link) {
    if (!sendByLink(link, Poco::Net::HTTPRequest::HTTP_GET, {}, {}))
        return false;
    learnCurrentPathIntoCache();
    return true;
}

bool KaRestClient::resourceGet(const HalRel& link, const Query& query) {
    // A position reached with query parameters is never cached.
    return sendByLink(HalRel(link.name, false), Poco::Net::HTTPRequest::HTTP_GET, query, {});
}

// The answer becomes the new position below the link, as after a GET, but its address is not put
// into the cache.
bool KaRestClient::resourcePost(const HalRel& link, const std::string& body) {
    return sendByLink(link, Poco::Net::HTTPRequest::HTTP_POST, {}, body);
}

bool KaRestClient::resourcePut(const HalRel& link, const std::string& body) {
    return sendByLink(link, Poco::Net::HTTPRequest::HTTP_PUT, {}, body);
}

bool KaRestClient::resourcePatch(const HalRel& link, const std::string& body) {
    return sendByLink(link, Poco::Net::HTTPRequest::HTTP_PATCH, {}, body);
}

bool KaRestClient::resourceDelete(const HalRel& link) {
    if (!openResource(link.name, Poco::Net::HTTPRequest::HTTP_DELETE, {}, {}))
        return false;
    // The answer to a deletion is no place to go on from, so the next walk starts without a
    // position.
    currentHalPath.clear();
    return true;
}

namespace {
HalPath withoutLeadingRoot(const HalPath& path) {
    if (!path.empty() && path.front().name == hal::rel::root.name)
        return HalPath(path.begin() + 1, path.end());
    return path;
}
} // namespace

bool KaRestClient::sendWithFollowPath(const std::string& method, const HalRel& rel,
                                      const std::string& body,
                                      const std::optional<HalPath>& followPath) {
    if (!openResource(rel.name, method, {}, body))
        return false;
    // followPath is the caller's word for which resource the answer shows; it is not checked
    // against the answer. Without it the position is unknown and the path is cleared.
    currentHalPath = followPath ? withoutLeadingRoot(*followPath) : HalPath{};
    return true;
}

bool KaRestClient::resourcePost(const HalRel& rel, const std::string& body,
                                const std::optional<HalPath>& followPath) {
    return sendWithFollowPath(Poco::Net::HTTPRequest::HTTP_POST, rel, body, followPath);
}

bool KaRestClient::resourcePut(const HalRel& rel, const std::string& body,
                               const std::optional<HalPath>& followPath) {
    return sendWithFollowPath(Poco::Net::HTTPRequest::HTTP_PUT, rel, body, followPath);
}

bool KaRestClient::resourcePatch(const HalRel& rel, const std::string& body,
                                 const std::optional<HalPath>& followPath) {
    return sendWithFollowPath(Poco::Net::HTTPRequest::HTTP_PATCH, rel, body, followPath);
}

bool KaRestClient::resourcePost(const HalPath& path, const HalRel& rel, const std::string& body,
                                const std::optional<HalPath>& followPath) {
    // Walks to path first, so that rel is looked up in that resource's links. A missing link on
    // the way gives false and nothing is posted.
    return resourceGet(path) && resourcePost(rel, body, followPath);
}

bool KaRestClient::resourcePut(const HalPath& path, const HalRel& rel, const std::string& body,
                               const std::optional<HalPath>& followPath) {
    return resourceGet(path) && resourcePut(rel, body, followPath);
}

bool KaRestClient::resourcePatch(const HalPath& path, const HalRel& rel, const std::string& body,
                                 const std::optional<HalPath>& followPath) {
    return resourceGet(path) && resourcePatch(rel, body, followPath);
}

bool KaRestClient::navigateToRoot() {
    if (!openResource(hal::rel::root.name, Poco::Net::HTTPRequest::HTTP_GET, {}, {}))
        return false;
    currentHalPath.clear();
    return true;
}

bool KaRestClient::resourceGet(const HalPath& path) {
    // s skips an optional leading root: for [root, a, b, c], n is 4 and s is 1. An empty path and
    // [root] alone both mean the root itself.
    const std::size_t n = path.size();
    const std::size_t s = !path.empty() && path.front().name == hal::rel::root.name ? 1 : 0;
    if (n == 0 || n <= s)
        return navigateToRoot();

    std::size_t resumeAt = s;
    bool positioned = false;
    if (linkCache) {
        // Tries the longest cached prefix first: [root, a, b, c], then [root, a, b], then [root,
        // a]. A hit at k = 3 is fetched directly, sets the position to [a, b] and leaves only c
        // for the loop at the end.
        for (std::size_t k = n; k > s; --k) {
            HalPath prefix{hal::rel::root};
            prefix.insert(prefix.end(), path.begin() + static_cast<std::ptrdiff_t>(s),
                          path.begin() + static_cast<std::ptrdiff_t>(k));
            const std::optional<std::string> url = linkCache->resolve(prefix);
            if (!url)
                continue;
            try {
                openUrl(Poco::Net::HTTPRequest::HTTP_GET, {}, *url, JSON_TYPE, JSON_TYPE);
            } catch (const Poco::Net::HTTPException&) {
                // A 404 means the cached address is out of date: it is dropped, the root is
                // fetched to replace the refusal in lastResponse, and the next shorter prefix gets
                // its turn. Any other failure would hit the walk too, so it goes to the caller.
                if (lastResponse.getStatusCode() != 404)
                    throw;
                linkCache->invalidate(prefix);
                if (!navigateToRoot())
                    return false;
                continue;
            }
            currentHalPath.assign(path.begin() + static_cast<std::ptrdiff_t>(s),
                                  path.begin() + static_cast<std::ptrdiff_t>(k));
            learnCurrentPathIntoCache();
            if (k == n)
                return true;
            resumeAt = k;
            positioned = true;
            break;
        }
    }
    if (!positioned) {
        // Without a cache hit the walk goes on from the current position if that is a prefix of
        // the path: at [a, b], only c is fetched; at [x], it starts over from the root. If the
        // position already equals the path, nothing is sent and lastResponse stays as it is.
        const std::size_t c = currentHalPath.size();
        bool matches = c <= n - s;
        for (std::size_t i = 0; matches && i < c; ++i)
            matches = currentHalPath[i].name == path[s + i].name;
        if (c > 0 && !matches) {
            if (!navigateToRoot())
                return false;
            resumeAt = s;
        } else {
            resumeAt = s + c;
        }
        // An empty position may also follow a request by bare address or a refusal; the root is
        // then fetched if the first link is not at hand.
        if (currentHalPath.empty() && lastResponse.getResourceUrl(path[s].name).empty() &&
            !navigateToRoot())
            return false;
    }
    bool result = true;
    for (std::size_t i = resumeAt; i < n; ++i) {
        result = resourceGet(path[i]);
        if (!result)
            return false;
    }
    return result;
}

bool KaRestClient::resourceGet(const HalPath& path, const Query& query) {
    if (path.empty())
        return false;
    // The query belongs to the last step alone: [root, a, b] walks to [root, a] without it and
    // then requests b with it.
    if (path.size() >= 2) {
        if (!resourceGet(HalPath(path.begin(), path.end() - 1)))
            return false;
    } else if (currentHalPath.empty() && lastResponse.getResourceUrl(path.back().name).empty() &&
               !navigateToRoot()) {
        return false;
    }
    return resourceGet(path.back(), query);
}

// Response and path have to be restored together, because the next walk reads its links from the
// one and its place from the other. Nothing is sent.
void KaRestClient::restoreHalNavigationPoint(const HalNavigationPoint& point) {
    lastResponse = point.response;
    currentHalPath = point.path;
}

std::string KaRestClient::getResourceUrl(const std::string& linkName) const {
    return lastResponse.getResourceUrl(linkName);
}

std::string KaRestClient::getResourceUrl(const HalRel& rel) const {
    return lastResponse.getResourceUrl(rel);
}

std::string KaRestClient::getStringValue(const std::string& key) const {
    // Parses the last body anew for each call and looks at top-level members only. A missing
    // member and one of another type both give the empty string.
    const BodyMember found(lastResponse.getBody(), key);
    return json_is_string(found.member)
               ? std::string(json_string_value(found.member), json_string_length(found.member))
               : std::string();
}

std::int64_t KaRestClient::getInt64Value(const std::string& key) const {
    const BodyMember found(lastResponse.getBody(), key);
    // A missing or non-integer member gives 0, which cannot be told from a real 0.
    return json_is_integer(found.member) ? json_integer_value(found.member) : 0;
}

int KaRestClient::getIntegerValue(const std::string& key) const {
    return static_cast<int>(getInt64Value(key));
}

bool KaRestClient::getBoolValue(const std::string& key) const {
    const BodyMember found(lastResponse.getBody(), key);
    // Only the JSON literal true counts; a missing member, 1 or "true" gives false.
    return json_is_true(found.member);
}

bool KaRestClient::testSession() {
    const int rememberedRetries = maxRetries;
    const std::chrono::milliseconds rememberedTimeout = timeout;
    // One attempt of at most 10 s, so that the check answers quickly; a shorter configured
    // time-out is kept. The earlier values are put back below.
    maxRetries = 1;
    timeout = std::min(timeout, std::chrono::milliseconds(10000));
    setSessionTimeout(timeout);
    serviceAvailable = true;
    try {
        resourceGet(hal::rel::root);
    } catch (const Poco::Net::HTTPException&) {
        // The question is whether a server answers, not whether it agrees: a refusal with 401
        // still gives true, while the status of the connection error gives false.
        if (lastResponse.getStatusCode() == connectionErrorResponse.getStatusCode())
            serviceAvailable = false;
    }
    maxRetries = rememberedRetries;
    timeout = rememberedTimeout;
    setSessionTimeout(rememberedTimeout);
    return serviceAvailable;
}
