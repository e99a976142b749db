/*
 * Runs the client factory against a fake service on local ports and checks how it picks a server.
 * The tests list servers in a ServerConfiguration, pass it to the factory with credentials and a
 * language, then look at the client, the order the list was left in and the requests the fake
 * recorded. The recorded requests show which servers were really asked, which the client alone
 * can't tell. While a test runs, mainPrefs points at the fixture's own store, so a proxy set there
 * reaches the factory's probes.
 */
#include "prefs/PreferenceManager.h"
#include "services/ClientFactory.h"
#include "services/Credentials.h"
#include "services/KaRestClient.h"
#include "services/KaWebSocketClient.h"
#include "services/ServerConfiguration.h"
#include "utils/PrefIds.h"

#include "FakeService.h"
#include "FakeWithUser.h"
#include "common/test_env.h"

#include <Poco/Base64Encoder.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace {

constexpr const char* kUserEmail = "factory@fake-service.test";
constexpr const char* kUserPassword = "factory-Pw-1";

/// A fake with its fail-over listener and one user; `mainPrefs` points at preferences of the
/// test's own while it runs.
class ClientFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ = katest::fakeWithUser(dir_.path(), kUserEmail, kUserPassword, true);
        // The old pointer is saved before it is replaced, because prefs_ dies with the fixture and
        // mainPrefs would dangle if TearDown did not put it back.
        previousPrefs_ = mainPrefs;
        mainPrefs = &prefs_;
    }
    void TearDown() override { mainPrefs = previousPrefs_; }

    // By default this is the account that SetUp gave the fake. Another password keeps the user but
    // makes the service answer 401.
    static Credentials user(const std::string& password = kUserPassword) {
        return Credentials(kUserEmail, SecretValue(password));
    }

    // One fake serves all its listeners and keeps one request list, so the listener name is what
    // tells the configured servers apart.
    std::size_t requestsOn(const std::string& listener) const {
        std::size_t count = 0;
        for (const auto& request : fake_->requests())
            count += request.listener == listener ? 1 : 0;
        return count;
    }

    // Declared first because prefs_ builds its path from it and the fake works in it. Members are
    // destroyed in reverse order, so the folder outlives both.
    katest::TempDir dir_;
    std::unique_ptr<kafake::FakeService> fake_;
    PreferenceManager prefs_{wxString::FromUTF8((dir_ / "prefs.pref").string())};
    PreferenceManager* previousPrefs_ = nullptr;
};

TEST_F(ClientFactoryTest, FirstAnsweringServerWinsAndFailedOnesMoveToTheBack) {
    // Here a is a dead server, b the first that can answer and c a good one that must stay
    // untouched.
    const std::string a = fake_->url(kafake::kHttpSecond);
    const std::string b = fake_->url(kafake::kHttp);
    const std::string c = fake_->url(kafake::kHttps);
    fake_->stopListener(kafake::kHttpSecond);
    ServerConfiguration configuration;
    for (const auto& url : {a, b, c})
        configuration.addServer(url);

    const auto client = ClientFactory::createRestClient(configuration, user(), "de");
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->isServiceAvailable());
    EXPECT_EQ(client->getResponseStatusCode(), 200);
    // The list was {a, b, c}. Only a failed, so it moves behind c, and the server that answered is
    // now first.
    EXPECT_EQ(configuration.getServers(), (std::vector<std::string>{b, c, a}));
    // One probe reached B; A refused the connection; C was never tried.
    ASSERT_EQ(requestsOn(kafake::kHttp), 1U);
    EXPECT_EQ(requestsOn(kafake::kHttps), 0U);
    // The counts above leave one recorded request, so the front one is the probe. It carries the
    // language given to the factory.
    const auto probe = fake_->requests().front();
    EXPECT_EQ(probe.route, "root");
    EXPECT_EQ(probe.header("Accept-Language"), "de");
}

/// A local port held by a socket that is bound but never listens: a connection to it is refused,
/// and no other process can take the port while the socket lives (a port given up by a stopped
/// listener may be bound by another test's service at once).
class RefusingPort {
public:
    // Port 0 lets the kernel choose a free port, and getsockname then reads back which one it was.
    // Without listen() the port stays taken but accepts nobody.
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no port to hold");
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    // A copy would share the descriptor, and the first destructor would close it and release the
    // port while the other object still hands out its URL.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Moving each of two failed servers to the back turns {a, b} into {b, a} and then into {a, b}
// again, so a full round of failures leaves the order as it was. Both ports refuse, so the 503 and
// its text are produced on the client's side.
TEST_F(ClientFactoryTest, NoServerAnsweringLeavesTheOldOrderAndAnUnavailableClient) {
    const RefusingPort first;
    const RefusingPort second;
    const std::string a = first.url();
    const std::string b = second.url();
    ServerConfiguration configuration;
    configuration.addServer(a);
    configuration.addServer(b);

    const auto client = ClientFactory::createRestClient(configuration, user(), "en");
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->isServiceAvailable());
    EXPECT_EQ(client->getResponseStatusCode(), 503);
    EXPECT_NE(client->getResponseString().find("KACE01"), std::string::npos);
    EXPECT_EQ(configuration.getServers(), (std::vector<std::string>{a, b}));
}

// Any HTTP answer shows that the server is there, even a refusal. Such a server must not be
// treated as failed: the client is available, keeps the refusing status, and the first server
// stays in front.
TEST_F(ClientFactoryTest, RefusingProbesStillCountAsAnswers) {
    struct Case {
        const char* name;
        std::string password;
        bool notFoundFault;
        int status;
    };
    for (const Case& test :
         {Case{"401", "wrong-password", false, 401}, Case{"404", kUserPassword, true, 404}}) {
        SCOPED_TRACE(test.name);
        // Both rounds use the same fake, so faults are cleared first to keep a round independent
        // of the one before.
        fake_->clearFaults();
        if (test.notFoundFault) {
            kafake::FaultRule rule;
            rule.route = "root";
            rule.fault.status = 404;
            fake_->addFault(rule);
        }
        ServerConfiguration configuration;
        configuration.addServer(fake_->url(kafake::kHttp));
        configuration.addServer(fake_->url(kafake::kHttpSecond));
        const auto client =
            ClientFactory::createRestClient(configuration, user(test.password), "en");
        ASSERT_TRUE(client);
        EXPECT_TRUE(client->isServiceAvailable());
        EXPECT_EQ(client->getResponseStatusCode(), test.status);
        EXPECT_EQ(configuration.getServers().front(), fake_->url(kafake::kHttp));
    }
}

TEST_F(ClientFactoryTest, NoClientWithoutUsableCredentialsOrServers) {
    struct Case {
        const char* name;
        Credentials credentials;
        bool servers;
    };
    // Each row lacks one thing the factory needs. The last has good credentials and only the
    // server list is empty.
    const Case cases[] = {
        {"no user", Credentials("", SecretValue(std::string_view("pw"))), true},
        {"no password", Credentials(kUserEmail, SecretValue()), true},
        {"empty", Credentials(), true},
        {"no servers", user(), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ServerConfiguration configuration;
        if (test.servers) {
            // Two different servers are needed here, as a list of one would look the same after a
            // rotation.
            configuration.addServer(fake_->url(kafake::kHttpSecond));
            configuration.addServer(fake_->url(kafake::kHttp));
        }
        const auto before = configuration.getServers();
        EXPECT_FALSE(ClientFactory::createRestClient(configuration, test.credentials, "en"));
        EXPECT_FALSE(ClientFactory::createWebSocketClient(configuration, test.credentials, "en"));
        EXPECT_EQ(configuration.getServers(), before);
    }
    // The refusal comes before any network traffic, for both kinds of client and all rows.
    EXPECT_TRUE(fake_->requests().empty());
}

// A URL without a port is an error for the caller, not a failed server to skip. The exception
// leaves the factory although the second server would answer, and that server is never asked.
TEST_F(ClientFactoryTest, ServerUrlWithoutPortEndsTheCall) {
    ServerConfiguration configuration;
    configuration.addServer("http://127.0.0.1");
    configuration.addServer(fake_->url(kafake::kHttp));
    EXPECT_THROW(ClientFactory::createRestClient(configuration, user(), "en"),
                 std::invalid_argument);
    EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(ClientFactoryTest, WebSocketClientIsProbedLikeARestClient) {
    ServerConfiguration configuration;
    fake_->stopListener(kafake::kHttpSecond);
    configuration.addServer(fake_->url(kafake::kHttpSecond));
    configuration.addServer(fake_->url(kafake::kHttp));
    const auto client = ClientFactory::createWebSocketClient(configuration, user(), "tr");
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->isServiceAvailable());
    // The address of the WebSocket resource is looked up by its link relation, so a non-empty
    // result shows that the client has the service's links after the probe.
    EXPECT_FALSE(client->getResourceUrl(hal::rel::aiQueryWebSocket).empty());
    EXPECT_EQ(configuration.getServers().front(), fake_->url(kafake::kHttp));
}

TEST_F(ClientFactoryTest, EveryProbeGoesThroughTheProxyWithItsCredentials) {
    // The fake's plain HTTP listener plays the proxy, so requests meant for either server arrive
    // there.
    prefs_.Add(PREFID_PROXY,
               wxString::FromUTF8("u:p@127.0.0.1:" + std::to_string(fake_->port(kafake::kHttp))),
               false);
    // Global maintenance makes the probes fail, so the factory goes on to the second server and
    // both probes can be examined.
    kafake::Maintenance maintenance;
    maintenance.global = true;
    fake_->setMaintenance(maintenance);
    ServerConfiguration configuration;
    configuration.addServer(fake_->url(kafake::kHttpSecond));
    configuration.addServer(fake_->url(kafake::kHttp));

    const auto client = ClientFactory::createRestClient(configuration, user(), "en");
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->isServiceAvailable());
    const auto requests = fake_->requests();
    ASSERT_EQ(requests.size(), 2U);
    std::ostringstream expected;
    Poco::Base64Encoder encoder(expected);
    encoder << "u:p";
    // Closing writes out an unfinished group, so the text is read only afterwards. The three bytes
    // of "u:p" fill one group exactly and give "dTpw".
    encoder.close();
    for (const auto& request : requests) {
        EXPECT_EQ(request.listener, kafake::kHttp);
        // A request to a proxy names the full URL instead of just the path. Searching backwards
        // from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(request.target.rfind("http://127.0.0.1:", 0), 0U) << request.target;
        EXPECT_EQ(request.header("Proxy-Authorization"), "Basic " + expected.str());
    }
    // The second listener's port in the first request shows that the probes follow the list order.
    EXPECT_NE(requests[0].target.find(std::to_string(fake_->port(kafake::kHttpSecond))),
              std::string::npos);
}

} // namespace
