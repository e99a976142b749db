/*
 * Checks an HTTPS GET client against TLS servers and proxies started on the local machine. A test
 * authority issues the certificates, so a test decides through the request's caFile, or through
 * the environment, whether the server is trusted. HttpsClient::get reports failures as an outcome
 * in the response, and the tests compare that with what the server or proxy recorded, above all to
 * show that nothing was sent where it must not go. The last tests need no server: they cover
 * address checks, the proxy setting's syntax and percent-encoding.
 */
#include "services/HttpsClient.h"

#include "common/test_env.h"
#include "common/tls/TlsTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using HttpsClientOutcome = HttpsResponse::Outcome;

namespace {

using katest::EnvironmentOverride;

class HttpsClientTest : public ::testing::Test {
protected:
    katest::TempDir folder;
    katest::TestAuthority authority{folder.path(), "ka-test-authority"};
    katest::TlsTestServer server{authority.issue("loopback", "IP:127.0.0.1,DNS:localhost")};

    std::string url(const std::string& target = "/ka/update/?os=linux&v=2026.2.0") const {
        return "https://127.0.0.1:" + std::to_string(server.port()) + target;
    }
    // Names the test authority as the trusted one and leaves the other settings at their defaults,
    // so a test changes only what it is about.
    HttpsRequest trusted(const std::string& address) const {
        HttpsRequest request;
        request.url = address;
        request.caFile = authority.certificateFile().string();
        return request;
    }
};

TEST_F(HttpsClientTest, TrustedServerAnswersAndSeesTheRequestedTarget) {
    server.setReply({200, "NEW VERSION: abc", 0, false});
    const HttpsResponse response = HttpsClient::get(trusted(url()));
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "NEW VERSION: abc");
    EXPECT_FALSE(response.truncated);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/ka/update/?os=linux&v=2026.2.0");
}

// Connecting by name needs a lookup first, and then the certificate must match "localhost" instead
// of the numeric address.
TEST_F(HttpsClientTest, HostNameIsLookedUpAndVerified) {
    server.setReply({200, "by name", 0, false});
    const HttpsResponse response = HttpsClient::get(
        trusted("https://localhost:" + std::to_string(server.port()) + "/ka/update/"));
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.body, "by name");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].hasHeader("Host"));
}

// The top-level domain "invalid" is reserved and never resolves. A resolver may say so at once or
// take too long, so both outcomes are accepted.
TEST_F(HttpsClientTest, UnknownHostIsNoConnection) {
    const HttpsResponse response =
        HttpsClient::get(trusted("https://no-such-host.invalid/ka/update/"));
    EXPECT_TRUE(response.outcome == HttpsClientOutcome::CONNECTION_FAILED ||
                response.outcome == HttpsClientOutcome::TIMED_OUT)
        << response.error;
}

// The query follows the port directly here. A request target must begin with a slash, so the
// client has to put one before the question mark.
TEST_F(HttpsClientTest, AddressWithoutPathAsksForTheRoot) {
    server.setReply({200, "", 0, false});
    const HttpsResponse response = HttpsClient::get(
        trusted("https://127.0.0.1:" + std::to_string(server.port()) + "?os=linux&v=1"));
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.body, "");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/?os=linux&v=1");
}

TEST_F(HttpsClientTest, SystemAuthoritiesRefuseTheTestAuthority) {
    // OpenSSL takes its default authorities from these two variables if they are set. Both are
    // overridden so that the settings of the machine running the test have no influence.
    EnvironmentOverride file("SSL_CERT_FILE", nullptr);
    EnvironmentOverride dir("SSL_CERT_DIR", nullptr);
    HttpsRequest request;
    request.url = url();
    const HttpsResponse response = HttpsClient::get(request);
    EXPECT_EQ(response.outcome, HttpsClientOutcome::TLS_FAILED) << response.error;
    EXPECT_TRUE(response.body.empty());
    // The certificate is checked before the request is sent, so the server must not have seen even
    // the target.
    EXPECT_TRUE(server.requests().empty()) << "no request goes to an unverified server";
}

// No caFile is set, so the trust can come only from the environment variable.
TEST_F(HttpsClientTest, SslCertFileMakesTheTestAuthorityTrusted) {
    server.setReply({200, "MESSAGE: hello", 0, false});
    EnvironmentOverride file("SSL_CERT_FILE", authority.certificateFile().c_str());
    HttpsRequest request;
    request.url = url();
    const HttpsResponse response = HttpsClient::get(request);
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.body, "MESSAGE: hello");
}

// This certificate carries the right address and name, so its issuer is the only reason to refuse
// it.
TEST_F(HttpsClientTest, CertificateOfAnotherAuthorityIsRefused) {
    katest::TestAuthority other(folder.path(), "other-authority");
    katest::TlsTestServer stranger(other.issue("stranger", "IP:127.0.0.1,DNS:localhost"));
    stranger.setReply({200, "MESSAGE: should not be read", 0, false});
    const HttpsResponse response =
        HttpsClient::get(trusted("https://127.0.0.1:" + std::to_string(stranger.port()) + "/"));
    EXPECT_EQ(response.outcome, HttpsClientOutcome::TLS_FAILED) << response.error;
    EXPECT_TRUE(stranger.requests().empty());
}

// The counterpart of the test above: the issuer is trusted, but the certificate is for a host
// other than the one asked for.
TEST_F(HttpsClientTest, CertificateForAnotherHostIsRefused) {
    katest::TlsTestServer elsewhere(authority.issue("elsewhere", "DNS:update.example.org"));
    elsewhere.setReply({200, "MESSAGE: should not be read", 0, false});
    const HttpsResponse response =
        HttpsClient::get(trusted("https://127.0.0.1:" + std::to_string(elsewhere.port()) + "/"));
    EXPECT_EQ(response.outcome, HttpsClientOutcome::TLS_FAILED) << response.error;
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(HttpsClientTest, ServerThatNeverAnswersEndsWithTheTimeOut) {
    katest::SilentServer silent;
    HttpsRequest request = trusted("https://127.0.0.1:" + std::to_string(silent.port()) + "/");
    request.timeout = 400ms;
    const auto begin = std::chrono::steady_clock::now();
    const HttpsResponse response = HttpsClient::get(request);
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(response.outcome, HttpsClientOutcome::TIMED_OUT) << response.error;
    // The lower bound is a little under the 400 ms time-out to allow for timer differences. The
    // upper one is wide so that a slow machine doesn't fail the test.
    EXPECT_GE(elapsed, 350ms) << "it waited for the answer";
    EXPECT_LT(elapsed, 30s) << "and not forever";
}

// With a time-out of 60 s and a bound of 30 s, a request that ignored the flag could not pass. The
// flag is tried both set before the call and set during the wait, and before the call also with a
// name that would need a lookup.
TEST_F(HttpsClientTest, ACancelledRequestEndsLongBeforeItsTimeOut) {
    katest::SilentServer silent;
    const std::string port = std::to_string(silent.port());
    struct Case {
        const char* name;
        std::string address;
        bool cancelWhileWaiting;
    };
    const Case cases[] = {
        {"cancelled before, numeric address", "https://127.0.0.1:" + port + "/", false},
        {"cancelled before, host name", "https://localhost:" + port + "/", false},
        {"cancelled while the answer is awaited", "https://127.0.0.1:" + port + "/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts as true in the rows that cancel beforehand. It is shared, so the request
        // and the cancelling thread each keep it alive.
        auto cancelled = std::make_shared<std::atomic<bool>>(!c.cancelWhileWaiting);
        HttpsRequest request = trusted(c.address);
        request.timeout = 60s;
        request.cancelled = cancelled;
        std::thread canceller;
        if (c.cancelWhileWaiting)
            canceller = std::thread([cancelled] {
                // The delay gives the request time to get as far as waiting for the answer.
                std::this_thread::sleep_for(300ms);
                cancelled->store(true);
            });
        const auto begin = std::chrono::steady_clock::now();
        const HttpsResponse response = HttpsClient::get(request);
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        // Only the last row starts a thread. It must be joined before it goes out of scope, as
        // destroying a joinable std::thread ends the program.
        if (canceller.joinable())
            canceller.join();
        EXPECT_EQ(response.outcome, HttpsClientOutcome::CANCELLED) << response.error;
        EXPECT_LT(elapsed, 30s) << "the time-out did not end it";
    }
}

TEST_F(HttpsClientTest, RefusedPortIsNoConnection) {
    const HttpsResponse response = HttpsClient::get(
        trusted("https://127.0.0.1:" + std::to_string(katest::refusedPort()) + "/"));
    EXPECT_EQ(response.outcome, HttpsClientOutcome::CONNECTION_FAILED);
    EXPECT_FALSE(response.error.empty());
}

// The server offers 10 MiB, but the default limit keeps the first 64 KiB, which is 65536 bytes. A
// cut answer still counts as successful, so callers have to look at the truncated flag.
TEST_F(HttpsClientTest, LongAnswerIsCutAtTheLimit) {
    katest::TlsTestServer::Reply reply;
    reply.streamBytes = 10 * 1024 * 1024;
    server.setReply(reply);
    const HttpsResponse response = HttpsClient::get(trusted(url()));
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_TRUE(response.truncated);
    EXPECT_EQ(response.body, std::string(64 * 1024, 'x'));
}

// Tests the limit from both sides: 1000 bytes with a limit of 1000 are whole, while with 999 the
// last byte is dropped and the answer is marked as truncated.
TEST_F(HttpsClientTest, AnswerOfExactlyTheLimitIsWhole) {
    server.setReply({200, std::string(1000, 'y'), 0, false});
    HttpsRequest request = trusted(url());
    request.maxBodyBytes = 1000;
    HttpsResponse response = HttpsClient::get(request);
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_FALSE(response.truncated);
    EXPECT_EQ(response.body.size(), 1000u);

    request.maxBodyBytes = 999;
    response = HttpsClient::get(request);
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_TRUE(response.truncated);
    EXPECT_EQ(response.body, std::string(999, 'y'));
}

// The status is passed on but the page is not, so the text of an error page can't be mistaken for
// a real answer.
TEST_F(HttpsClientTest, ErrorStatusIsNoAnswer) {
    server.setReply({404, "MESSAGE: not found page", 0, false});
    const HttpsResponse response = HttpsClient::get(trusted(url()));
    EXPECT_EQ(response.outcome, HttpsClientOutcome::HTTP_STATUS);
    EXPECT_EQ(response.status, 404);
    EXPECT_TRUE(response.body.empty());
}

// The status is 200 and part of the body arrives, yet the connection ends early. That must count
// as a failed connection, not as a short answer.
TEST_F(HttpsClientTest, AnswerCutShortIsNoAnswer) {
    server.setReply({200, "MESSAGE: half", 0, true});
    const HttpsResponse response = HttpsClient::get(trusted(url()));
    EXPECT_EQ(response.outcome, HttpsClientOutcome::CONNECTION_FAILED);
}

TEST_F(HttpsClientTest, ProxyTunnelCarriesTheCredentialsToTheProxyOnly) {
    katest::ConnectProxy proxy("Basic cHJveHl1c2VyOnBAc3M6dzByZA=="); // proxyuser:p@ss:w0rd
    server.setReply({200, "MESSAGE: through the proxy", 0, false});
    HttpsRequest request = trusted(url());
    // The password itself contains an @ and a colon, so this also needs the setting to be split at
    // the right places.
    request.proxy =
        HttpsProxy::parse("proxyuser:p@ss:w0rd@127.0.0.1:" + std::to_string(proxy.port()));
    // An empty result would mean a request without a proxy, which would go straight to the server.
    ASSERT_TRUE(request.proxy);
    const HttpsResponse response = HttpsClient::get(request);
    ASSERT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.body, "MESSAGE: through the proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // The proxy is asked for a tunnel to host and port only. The path travels inside the encrypted
    // connection, where the server must not find the proxy's credentials.
    EXPECT_EQ(proxy.requests()[0].target, "127.0.0.1:" + std::to_string(server.port()));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(server.requests()[0].hasHeader("Proxy-Authorization"));
}

// The proxy expects other credentials than those sent, so it opens no tunnel. The attempt reaches
// the proxy with its header, the server sees nothing, and the error text must not repeat the
// password.
TEST_F(HttpsClientTest, ProxyThatRefusesIsNoConnectionAndTheErrorHoldsNoPassword) {
    katest::ConnectProxy proxy("Basic c29tZW9uZTplbHNl"); // someone:else
    HttpsRequest request = trusted(url());
    request.proxy = HttpsProxy::parse("proxyuser:s3cr3t@127.0.0.1:" + std::to_string(proxy.port()));
    ASSERT_TRUE(request.proxy);
    const HttpsResponse response = HttpsClient::get(request);
    EXPECT_EQ(response.outcome, HttpsClientOutcome::CONNECTION_FAILED);
    EXPECT_EQ(response.error.find("s3cr3t"), std::string::npos) << response.error;
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_TRUE(proxy.requests()[0].hasHeader("Proxy-Authorization"));
    EXPECT_TRUE(server.requests().empty());
}

// The addresses have another scheme or none, no host, or a user and password before the host. They
// are rejected as addresses, and the error must not quote the password.
TEST(HttpsClient, AddressesOtherThanHttpsAreNotFetched) {
    for (const char* address : {"http://127.0.0.1:1/", "ftp://127.0.0.1/", "https:///path",
                                "https://user:pw@127.0.0.1/", "127.0.0.1:443", "", "https://"}) {
        HttpsRequest request;
        request.url = address;
        const HttpsResponse response = HttpsClient::get(request);
        EXPECT_EQ(response.outcome, HttpsClientOutcome::BAD_ADDRESS) << address;
        EXPECT_EQ(response.error.find("pw"), std::string::npos) << response.error;
    }
}

TEST(HttpsProxy, ParsesThePreferenceForm) {
    struct Case {
        const char* setting;
        bool usable;
        const char* host;
        unsigned short port;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"proxy.example:3128", true, "proxy.example", 3128, "", ""},
        {"http://proxy.example:8080/", true, "proxy.example", 8080, "", ""},
        {"anna:secret@proxy.example:3128", true, "proxy.example", 3128, "anna", "secret"},
        {"anna:p@ss:w@10.0.0.1:80", true, "10.0.0.1", 80, "anna", "p@ss:w"},
        {"anna@proxy.example:3128", true, "proxy.example", 3128, "anna", ""},
        {"", false, "", 0, "", ""},
        {"proxy.example", false, "", 0, "", ""},
        {"proxy.example:", false, "", 0, "", ""},
        {"proxy.example:0", false, "", 0, "", ""},
        {"proxy.example:65536", false, "", 0, "", ""},
        {"proxy.example:80x", false, "", 0, "", ""},
        {":secret@proxy.example:80", false, "", 0, "", ""},
        {"anna:secret@:80", false, "", 0, "", ""},
        {"bad host:80", false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<HttpsProxy> proxy = HttpsProxy::parse(c.setting);
        // Stops at a wrong verdict, as the fields below can be read only if there is a proxy. Rows
        // that are rightly refused have nothing more to compare.
        ASSERT_EQ(proxy.has_value(), c.usable) << c.setting;
        if (!proxy)
            continue;
        EXPECT_EQ(proxy->host, c.host) << c.setting;
        EXPECT_EQ(proxy->port, c.port) << c.setting;
        EXPECT_EQ(proxy->user, c.user) << c.setting;
        EXPECT_EQ(proxy->password, c.password) << c.setting;
    }
}

TEST(HttpsClient, PercentEncodingKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(HttpsClient::percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(HttpsClient::percentEncode("a b/c?d&e=f"), "a%20b%2Fc%3Fd%26e%3Df");
    // The percent sign is encoded as well, otherwise decoding would be ambiguous. Hex digits are
    // in upper case.
    EXPECT_EQ(HttpsClient::percentEncode("\r\n%"), "%0D%0A%25");
    // The length is given because a string built from the bare literal would end at the zero byte
    // and be empty.
    EXPECT_EQ(HttpsClient::percentEncode(std::string("\0\xff", 2)), "%00%FF");
    // Encoding works on bytes, not characters, so one two-byte UTF-8 letter becomes two escapes.
    EXPECT_EQ(HttpsClient::percentEncode("\xc3\xbc"), "%C3%BC");
}

} // namespace
