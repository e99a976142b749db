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

#include "services/RequestDeadline.h"
#include "services/TlsClientContext.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using HttpsClientClock = std::chrono::steady_clock;

Poco::Timespan httpsClientToTimespan(HttpsClientClock::duration duration) {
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
    const HttpsClientClock::time_point deadline = HttpsClientClock::now() + request.timeout;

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

    RequestDeadline watchdog(deadline, request.cancelled);
    try {
        const Poco::Net::Context::Ptr context = makeClientTlsContext(request.caFile);
        const Poco::Net::SocketAddress server =
            request.proxy ? resolveWithin(request.proxy->host, request.proxy->port, watchdog)
                          : resolveWithin(uri.getHost(), uri.getPort(), watchdog);

        // The sockets are made here and released only after the deadline's guard has let go of
        // them (members of a scope die in reverse order). The socket is watched from before its
        // connection, so that a stop also ends a connection attempt that hangs.
        Poco::Net::StreamSocket plain(server.family());
        std::optional<Poco::Net::SecureStreamSocket> secure;
        std::optional<Poco::Net::HTTPClientSession> session;
        RequestDeadline::Guard guard(watchdog);
        guard.watch(plain.impl()->sockfd());

        const Poco::Timespan wait = httpsClientToTimespan(request.timeout);
        plain.connect(server, httpsClientToTimespan(deadline - HttpsClientClock::now()));
        plain.setReceiveTimeout(wait);
        plain.setSendTimeout(wait);
        plain.setNoDelay(true);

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
        if (watchdog.expired())
            return failure(Outcome::TIMED_OUT, "the answer did not arrive in time");
        if (watchdog.stopped())
            return failure(Outcome::CANCELLED, "cancelled");
        if (!response.truncated && answer.hasContentLength() &&
            static_cast<std::size_t>(answer.getContentLength64()) != response.body.size())
            return failure(Outcome::CONNECTION_FAILED, "the answer was cut short");
        response.outcome = Outcome::OK;
        return response;
    } catch (const RequestStopped&) {
        return failure(Outcome::CANCELLED, "cancelled");
    } catch (const Poco::TimeoutException&) {
        if (watchdog.stopped())
            return failure(Outcome::CANCELLED, "cancelled");
        return failure(Outcome::TIMED_OUT, "no answer within the time-out");
    } catch (const Poco::Net::SSLException& e) {
        if (watchdog.stopped())
            return failure(Outcome::CANCELLED, "cancelled");
        if (watchdog.expired())
            return failure(Outcome::TIMED_OUT, "no answer within the time-out");
        return failure(Outcome::TLS_FAILED, e.displayText());
    } catch (const Poco::Exception& e) {
        if (watchdog.stopped())
            return failure(Outcome::CANCELLED, "cancelled");
        if (watchdog.expired())
            return failure(Outcome::TIMED_OUT, "no answer within the time-out");
        return failure(Outcome::CONNECTION_FAILED, e.displayText());
    } catch (const std::exception& e) {
        if (watchdog.stopped())
            return failure(Outcome::CANCELLED, "cancelled");
        if (watchdog.expired())
            return failure(Outcome::TIMED_OUT, "no answer within the time-out");
        return failure(Outcome::CONNECTION_FAILED, e.what());
    }
}
