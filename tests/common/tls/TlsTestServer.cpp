#include "common/tls/TlsTestServer.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureServerSocket.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace katest {

namespace {

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test TLS set-up: ") + what);
}

// Builds the extension from OpenSSL's configuration text. The context names issuer and subject
// because "hash" is computed from the subject's public key and "keyid" is taken from the issuer,
// so both must already be in place. X509_add_ext stores a copy, hence the free afterwards.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Leaves issuer name, extensions and signature to the caller, who also owns the result. The
// signature has to come last, since it covers all the other fields.
X509* newCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
    X509* certificate = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Validity starts an hour in the past, so a slightly slow clock still accepts the certificate,
    // and ends seven days (604800 seconds) ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return certificate;
}

// Writes one object: the certificate if it is not null, otherwise the key, unencrypted. The file
// is closed before the result is checked, so a failed write does not leak the handle.
void writePem(const std::filesystem::path& file, X509* certificate, EVP_PKEY* key) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    require(out != nullptr, "open PEM file");
    const bool ok =
        certificate ? PEM_write_X509(out, certificate) == 1
                    : PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(out);
    require(ok, "write PEM");
}

std::once_flag sslOnce;
void initialiseSsl() {
    std::call_once(sslOnce, [] { Poco::Net::initializeSSL(); });
}

// `address` is zeroed, so its port is 0 and the kernel chooses one; getsockname then reads it back
// in network byte order. The caller owns the descriptor. Once listen() succeeds, clients can
// connect even before anybody calls accept.
int listenOnLoopback(unsigned short& port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(fd >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    require(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    require(::listen(fd, backlog) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

bool SeenRequest::hasHeader(const std::string& name) const {
    // The colon belongs to the prefix so that "Accept" does not match "Accept-Encoding: gzip".
    // Case is ignored, as HTTP header names require.
    const std::string prefix = name + ":";
    for (const std::string& header : headers)
        if (header.size() >= prefix.size() &&
            strncasecmp(header.c_str(), prefix.c_str(), prefix.size()) == 0)
            return true;
    return false;
}

// Both free functions accept null, so an authority whose constructor throws half-way is still
// released correctly.
struct TestAuthority::Keys {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~Keys() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TestAuthority::TestAuthority(const std::filesystem::path& folder, const std::string& name)
    : keys_(std::make_unique<Keys>()), folder_(folder), certificateFile_(folder / (name + ".pem")) {
    keys_->key = EVP_EC_gen("P-256");
    require(keys_->key != nullptr, "authority key");
    X509* certificate = newCertificate(keys_->key, name, 1);
    keys_->certificate = certificate;
    // Self-signed: the issuer is its own subject, and its own key signs below.
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    // issue() depends on this identifier: its "keyid" extension copies it from the authority's
    // certificate.
    addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    require(X509_sign(certificate, keys_->key, EVP_sha256()) > 0, "sign authority");
    writePem(certificateFile_, certificate, nullptr);
}

TestAuthority::~TestAuthority() = default;

TestAuthority::Issued TestAuthority::issue(const std::string& stem,
                                           const std::string& subjectAltNames) const {
    // Shared by all authorities of the process, and atomic, so each issued certificate gets its
    // own serial: 100, 101 and so on, clear of the authority's 1.
    static std::atomic<long> serial{100};
    EVP_PKEY* key = EVP_EC_gen("P-256");
    require(key != nullptr, "server key");
    X509* certificate = newCertificate(key, stem, serial++);
    // Must equal the authority's subject name, by which a client finds the issuer when it builds
    // the chain.
    X509_set_issuer_name(certificate, X509_get_subject_name(keys_->certificate));
    addExtension(certificate, keys_->certificate, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate, keys_->certificate, NID_ext_key_usage, "serverAuth");
    addExtension(certificate, keys_->certificate, NID_subject_alt_name, subjectAltNames.c_str());
    addExtension(certificate, keys_->certificate, NID_authority_key_identifier, "keyid");
    require(X509_sign(certificate, keys_->key, EVP_sha256()) > 0, "sign server");
    Issued issued{folder_ / (stem + ".crt"), folder_ / (stem + ".key")};
    writePem(issued.certificate, certificate, nullptr);
    writePem(issued.key, nullptr, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return issued;
}

// ---------------------------------------------------------------------------------------------

struct TlsTestServer::Impl {
    // Guards `reply` and `seen`, which handler threads and the test thread share. `port` is
    // written before the server starts and needs no lock.
    mutable std::mutex mutex;
    Reply reply;
    std::vector<SeenRequest> seen;
    std::unique_ptr<Poco::Net::HTTPServer> server;
    unsigned short port = 0;
};

namespace {

class ReplyHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit ReplyHandler(TlsTestServer::Impl& server) : server_(server) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        SeenRequest seen;
        seen.target = request.getURI();
        for (const auto& [name, value] : request)
            seen.headers.push_back(name + ": " + value);
        TlsTestServer::Reply reply;
        {
            // One lock covers recording the request and copying the reply. It is released before
            // any network write, so a slow client cannot block setReply() or requests(), and a
            // request is already listed when its answer arrives.
            std::lock_guard lock(server_.mutex);
            server_.seen.push_back(seen);
            reply = server_.reply;
        }
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
        response.setKeepAlive(false);
        if (reply.streamBytes > 0) {
            response.setChunkedTransferEncoding(true);
            std::ostream& out = response.send();
            const std::string block(16384, 'x');
            // Sends whole blocks, so the total is rounded up: for 20000 bytes it writes two
            // blocks, 32768 bytes. A stream that fails because the client left ends the loop
            // early.
            for (std::size_t sent = 0; sent < reply.streamBytes && out; sent += block.size())
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            return;
        }
        // With `announceMore`, a body of "hello" is announced as 105 bytes while 5 are sent; as
        // keep-alive is off, the client sees the connection close too soon.
        response.setContentLength64(
            static_cast<Poco::Int64>(reply.body.size() + (reply.announceMore ? 100 : 0)));
        response.send() << reply.body;
    }

private:
    TlsTestServer::Impl& server_;
};

class ReplyFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit ReplyFactory(TlsTestServer::Impl& server) : server_(server) {}
    Poco::Net::HTTPRequestHandler*
    createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        // The HTTP server deletes the handler once the request is done.
        return new ReplyHandler(server_);
    }

private:
    TlsTestServer::Impl& server_;
};

} // namespace

TlsTestServer::TlsTestServer(const TestAuthority::Issued& certificate)
    : impl_(std::make_unique<Impl>()) {
    initialiseSsl();
    Poco::Net::Context::Ptr context = new Poco::Net::Context(
        Poco::Net::Context::TLS_SERVER_USE, certificate.key.string(),
        certificate.certificate.string(), "", Poco::Net::Context::VERIFY_NONE);
    // The socket is already listening here, so its port is known before the server starts.
    Poco::Net::SecureServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), 16, context);
    impl_->port = socket.address().port();
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(4);
    params->setKeepAlive(false);
    impl_->server =
        std::make_unique<Poco::Net::HTTPServer>(new ReplyFactory(*impl_), socket, params);
    impl_->server->start();
}

TlsTestServer::~TlsTestServer() {
    // Aborts running requests, such as a long stream, while the Impl their handlers refer to still
    // exists.
    impl_->server->stopAll(true);
}

unsigned short TlsTestServer::port() const {
    return impl_->port;
}

void TlsTestServer::setReply(const Reply& reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->reply = reply;
}

std::vector<SeenRequest> TlsTestServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

// ---------------------------------------------------------------------------------------------

SilentServer::SilentServer() {
    fd_ = listenOnLoopback(port_, 16);
}

SilentServer::~SilentServer() {
    ::close(fd_);
}

unsigned short refusedPort() {
    unsigned short port = 0;
    ::close(listenOnLoopback(port, 1));
    return port;
}

// ---------------------------------------------------------------------------------------------

struct ConnectProxy::Impl {
    // Set before the thread starts and only read afterwards, like `listenFd` and `port`, so these
    // need no lock.
    std::string requiredAuthorization;
    int listenFd = -1;
    unsigned short port = 0;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<SeenRequest> seen;
    std::thread thread;

    void run();
    void serve(int client);
};

namespace {

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns writing to a
        // closed peer into an error instead of a SIGPIPE that would end the test program.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

/// Reads up to the blank line that ends a request head; false when the peer went away first.
bool readHead(int fd, std::string& head) {
    char c = 0;
    // Reads byte by byte so that nothing after the blank line is consumed; those bytes belong to
    // the tunnel. A head that reaches 16384 bytes without a blank line counts as a failure.
    while (head.size() < 16384 && head.find("\r\n\r\n") == std::string::npos) {
        if (::recv(fd, &c, 1, 0) != 1)
            return false;
        head += c;
    }
    return head.find("\r\n\r\n") != std::string::npos;
}

} // namespace

// Handles one client from head to end of tunnel on the proxy's only thread; further clients wait
// in the backlog meanwhile. run() closes `client`, so early returns need not.
void ConnectProxy::Impl::serve(int client) {
    std::string head;
    if (!readHead(client, head))
        return;
    SeenRequest request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    std::string authorization;
    for (std::size_t begin = lineEnd + 2; begin < head.size();) {
        const std::size_t end = head.find("\r\n", begin);
        if (end == begin || end == std::string::npos)
            break;
        const std::string line = head.substr(begin, end - begin);
        request.headers.push_back(line);
        const std::string name = "Proxy-Authorization: ";
        // The value is kept verbatim for an exact comparison. Without this header it stays empty,
        // which matches a required "".
        if (strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
            authorization = line.substr(name.size());
        begin = end + 2;
    }
    // "CONNECT host:port HTTP/1.1"
    const std::size_t first = requestLine.find(' ');
    // For "CONNECT localhost:8443 HTTP/1.1" the spaces are at 7 and 22, so the target is the 14
    // characters from 8.
    const std::size_t second = requestLine.find(' ', first + 1);
    request.target = requestLine.substr(first + 1, second - first - 1);
    {
        // Recorded before the credentials are checked, so refused requests show up in requests()
        // too.
        std::lock_guard lock(mutex);
        seen.push_back(request);
    }
    if (requestLine.rfind("CONNECT ", 0) != 0 || authorization != requiredAuthorization) {
        const std::string refusal = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Content-Length: 0\r\nConnection: close\r\n\r\n";
        sendAll(client, refusal.data(), refusal.size());
        return;
    }
    const std::size_t colon = request.target.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port =
        htons(static_cast<unsigned short>(std::stoi(request.target.substr(colon + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(upstream);
        const std::string failure = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
        sendAll(client, failure.data(), failure.size());
        return;
    }
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    sendAll(client, established.data(), established.size());
    char buffer[16384];
    while (!stop) {
        pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        // The 100 ms limit lets an idle tunnel notice `stop`; a timeout leaves both `revents` at 0
        // and the loop goes round again.
        if (::poll(fds, 2, 100) < 0)
            break;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            // `1 - i` is the opposite side. End of data or an error on either side ends the whole
            // tunnel.
            done = got <= 0 || !sendAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(got));
        }
        if (done)
            break;
    }
    ::close(upstream);
}

void ConnectProxy::Impl::run() {
    while (!stop) {
        pollfd listening{listenFd, POLLIN, 0};
        if (::poll(&listening, 1, 100) <= 0)
            continue;
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        serve(client);
        ::close(client);
    }
}

ConnectProxy::ConnectProxy(std::string requiredAuthorization) : impl_(std::make_unique<Impl>()) {
    impl_->requiredAuthorization = std::move(requiredAuthorization);
    impl_->listenFd = listenOnLoopback(impl_->port, 16);
    // Started last, because the thread reads the fields set above. The socket already listens, so
    // clients may connect before the thread first polls.
    impl_->thread = std::thread([this] { impl_->run(); });
}

ConnectProxy::~ConnectProxy() {
    // Stop, join, then close: the descriptor stays open until the thread has finished using it.
    // Both loops check the flag at least every 100 ms while idle.
    impl_->stop = true;
    impl_->thread.join();
    ::close(impl_->listenFd);
}

unsigned short ConnectProxy::port() const {
    return impl_->port;
}

std::vector<SeenRequest> ConnectProxy::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

} // namespace katest
