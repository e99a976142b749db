#include "osinfo/OsInfo.h"
#include "services/KaRestClient.h"
#include "services/KaWebSocketClient.h"
#include "services/RequestDeadline.h"
#include "services/TransportFaultInjector.h"
#include "utils/LogManager.h"

#include "FakeService.h"
#include "FakeWithUser.h"
#include "common/hostile_server.h"
#include "common/test_env.h"
#include "common/tls/TlsTestServer.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <zlib.h>

namespace {

using KaRestClientClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kKaRestClientUserEmail = "user@fake-service.test";
constexpr const char* kKaRestClientUserPassword = "user-secret-Pw1";

const std::string kKace01Body =
    "{\"reason\":\"KACE01\",\"title\":\"Service unavailable\",\"detail\":\"no connection\"}";

/// A fake service on ephemeral ports with one verified user whose terms are valid.
class RestClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ =
            katest::fakeWithUser(dir_.path(), kKaRestClientUserEmail, kKaRestClientUserPassword);
    }

    std::unique_ptr<KaRestClient> client(const std::string& listener = kafake::kHttp,
                                         const std::string& email = kKaRestClientUserEmail,
                                         const std::string& password = kKaRestClientUserPassword) {
        auto made = std::make_unique<KaRestClient>(email, SecretValue(password), "1.0");
        made->initSession(fake_->url(listener));
        made->setTimeoutForTests(milliseconds(5000));
        return made;
    }

    /// The requests the fake recorded for a route.
    std::vector<kafake::RecordedRequest> requestsOf(const std::string& route) const {
        std::vector<kafake::RecordedRequest> found;
        for (auto& request : fake_->requests())
            if (request.route == route)
                found.push_back(request);
        return found;
    }

    katest::TempDir dir_;
    std::unique_ptr<kafake::FakeService> fake_;
};

struct Thrown {
    int status = 0;
    std::string message;
};

/// The status and message of the HTTP exception a call throws (status 0 when it throws none).
template <typename Call> Thrown thrown(Call&& call) {
    try {
        call();
    } catch (const Poco::Net::HTTPException& e) {
        return {e.code(), e.message()};
    }
    return {};
}

template <typename Call> int thrownStatus(Call&& call) {
    return thrown(call).status;
}

/// Reads this run's log file, started in the test's folder.
class LoggedRestClientTest : public RestClientTest {
protected:
    void SetUp() override {
        RestClientTest::SetUp();
        LogManager::getInstance().init(wxString::FromUTF8((dir_.path() / "log").string()), 5);
        logFile_ =
            LogManager::getInstance().initializeLogger(static_cast<int>(::getpid())).utf8_string();
    }
    std::string log() const { return katest::readFile(logFile_); }
    std::string logFile_;
};

/// How often a text occurs in another.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST_F(LoggedRestClientTest, ClosedPortMakesEveryAttemptThenAnswersTheConnectionError) {
    auto c = client();
    fake_->stopListener(kafake::kHttp);

    // Every failed attempt is logged once; each is followed by the retry pause, so the time taken
    // has a floor. No ceiling: a loaded machine may take any time.
    const std::string attemptLine = "Poco Exception on sendRequest";
    struct Case {
        int maxRetries;
        bool configured;
        std::size_t attempts;
    };
    for (const Case& test :
         {Case{5, false, 5}, Case{5, true, 5}, Case{0, false, 1}, Case{-1, false, 1}}) {
        SCOPED_TRACE(test.maxRetries);
        c->setMaxRetries(test.maxRetries);
        c->setConnectionErrorResponse(test.configured ? RestResponse(503, kKace01Body)
                                                      : RestResponse(503, "{}"));
        const std::size_t before = occurrences(log(), attemptLine);
        const auto start = KaRestClientClock::now();
        const auto [status, message] = thrown([&] { c->resourceGet(hal::rel::root); });
        const auto took = KaRestClientClock::now() - start;
        EXPECT_EQ(status, 503);
        EXPECT_EQ(message, test.configured ? kKace01Body : "{}");
        EXPECT_EQ(c->getResponseString(), test.configured ? kKace01Body : "{}");
        EXPECT_EQ(occurrences(log(), attemptLine) - before, test.attempts);
        EXPECT_GE(took, milliseconds(500) * static_cast<int>(test.attempts));
        EXPECT_FALSE(c->isServiceAvailable());
    }
}

TEST_F(RestClientTest, DroppedRequestIsRepeatedOnlyWhenRepeatingIsHarmless) {
    kafake::FaultRule drop;
    drop.fault.closeWithoutAnswer = true;

    struct Case {
        const char* route;
        int maxRetries;
        std::size_t expected;
    };
    for (const Case& test :
         {Case{"root", 5, 5}, Case{"root", 0, 1}, Case{"root", -1, 1}, Case{"quota", 5, 1}}) {
        SCOPED_TRACE(std::string(test.route) + " " + std::to_string(test.maxRetries));
        fake_->clearFaults();
        fake_->clearRecorder();
        auto c = client();
        c->resourceGet(hal::rel::root);
        c->resourceGet(hal::rel::myuser);
        drop.route = test.route;
        fake_->addFault(drop);
        fake_->clearRecorder();
        c->setMaxRetries(test.maxRetries);
        const int status = thrownStatus([&] {
            if (std::string(test.route) == "root")
                c->navigateToRoot();
            else
                EXPECT_TRUE(c->resourcePost(hal::rel::quota, "{}"));
        });
        EXPECT_EQ(status, 503);
        EXPECT_EQ(requestsOf(test.route).size(), test.expected);
    }
}

TEST_F(RestClientTest, StopFromAnotherThreadEndsTheRequestAtOnce) {
    auto c = client();
    kafake::FaultRule slow;
    slow.route = "root";
    // The fake would answer only after half a minute: a request that ends well before was ended
    // by the stop, however loaded the machine is.
    slow.fault.delay = milliseconds(30000);
    fake_->addFault(slow);

    std::atomic<bool> done{false};
    std::thread stopper([&] {
        // Wait until the fake holds the request.
        while (!done && requestsOf("root").empty())
            std::this_thread::sleep_for(milliseconds(5));
        c->requestStop();
    });
    const auto [status, message] = thrown([&] { c->resourceGet(hal::rel::root); });
    done = true;
    stopper.join();
    // The stopped request's answer, not the fake's, which would come after half a minute.
    EXPECT_EQ(status, 499);
    EXPECT_NE(message.find("\"KACE07\""), std::string::npos);

    const std::size_t recorded = fake_->requests().size();
    EXPECT_EQ(thrownStatus([&] { c->resourceGetUrl("/karecognition/resources"); }), 499);
    EXPECT_EQ(fake_->requests().size(), recorded);
    EXPECT_EQ(c->getResponseString(), KaRestClient::abortedRequestResponse().getBody());
}

TEST_F(RestClientTest, TargetsGoToTheSessionsServerWithEncodedQueries) {
    auto c = client();
    ASSERT_TRUE(c->resourceGet(hal::rel::root));
    ASSERT_TRUE(c->resourceGet(hal::rel::aiQueryStatus, {{"size", "20"}, {"page", "1"}}));
    EXPECT_EQ(fake_->requests().back().rawQuery, "page=1&size=20");
    EXPECT_EQ(fake_->requests().back().header("User-Agent"),
              "ka/1.0 (" + OsInfo::getInstance().getFullVersion() + ")");
    EXPECT_EQ(fake_->requests().back().header("Accept-Language"), "en");

    ASSERT_TRUE(c->resourceGet(hal::rel::root));
    c->resourceGet(hal::rel::aiQueryStatus, {{"q", "a b"}, {"date>", "=2024-03-07"}});
    EXPECT_EQ(fake_->requests().back().rawQuery, "date>==2024-03-07&q=a%20b");

    // Only the path of an href counts; the host it names is never contacted.
    ASSERT_TRUE(c->resourceGetUrl("https://elsewhere.invalid:1/karecognition/resources"));
    EXPECT_EQ(fake_->requests().back().route, "root");
    EXPECT_EQ(fake_->requests().back().listener, kafake::kHttp);

    // A link name the last answer lacks sends nothing.
    const std::size_t recorded = fake_->requests().size();
    EXPECT_FALSE(c->resourceGet(HalRel("nowhere")));
    EXPECT_EQ(fake_->requests().size(), recorded);

    // ":digits" in a path stays in the path.
    auto colon = std::make_unique<KaRestClient>(kKaRestClientUserEmail,
                                                SecretValue(kKaRestClientUserPassword), "1.0");
    colon->initSession(fake_->url(kafake::kHttp) + "/a:9/b");
    EXPECT_EQ(thrownStatus([&] { colon->resourceGetUrl(fake_->url(kafake::kHttp) + "/a:9/b"); }),
              404);
    EXPECT_EQ(fake_->requests().back().path, "/a:9/b");
}

TEST(RestClientEndpoint, OnlyLoopbackHostsMaySkipEncryption) {
    struct Case {
        const char* url;
        bool accepted;
        bool secure;
        unsigned short port;
    };
    for (const Case& test : {
             Case{"https://service.example:8443/karecognition", true, true, 8443},
             Case{"wss://service.example:443/ws", true, true, 443},
             Case{"http://127.0.0.1:8080/", true, false, 8080},
             Case{"http://127.9.8.7:8080", true, false, 8080},
             Case{"ws://localhost:9/x", true, false, 9},
             Case{"http://LocalHost:9/x", true, false, 9},
             Case{"http://[::1]:8080/", true, false, 8080},
             Case{"https://127.0.0.1:7/a:9/b", true, true, 7},
             Case{"http://service.example:8080/", false, false, 0},
             Case{"ws://10.0.0.1:80/", false, false, 0},
             Case{"http://128.0.0.1:80/", false, false, 0},
             Case{"http://localhost.example:80/", false, false, 0},
             Case{"https://service.example/karecognition", false, false, 0},
             Case{"ftp://127.0.0.1:21/", false, false, 0},
             Case{"127.0.0.1:80", false, false, 0},
             Case{"", false, false, 0},
         }) {
        SCOPED_TRACE(test.url);
        if (!test.accepted) {
            EXPECT_THROW(KaRestClient::parseEndpoint(test.url), std::invalid_argument);
            continue;
        }
        const KaRestClient::Endpoint endpoint = KaRestClient::parseEndpoint(test.url);
        EXPECT_EQ(endpoint.secure, test.secure);
        EXPECT_EQ(endpoint.port, test.port);
    }
    KaRestClient c("u", SecretValue(std::string_view("p")), "1");
    EXPECT_THROW(c.initSession("https://127.0.0.1/karecognition"), std::invalid_argument);
}

TEST(RestResponseTest, LinksOfEveryShape) {
    struct Case {
        const char* name;
        std::string body;
        std::map<std::string, std::string> links;
    };
    const std::map<std::string, std::string> roots = {
        {"/", "/karecognition/resources"}, {"accessMgmt", "/karecognition/kaaccessmgmt/root"}};
    auto with = [&](std::map<std::string, std::string> more) {
        auto all = roots;
        for (auto& [k, v] : more)
            all[k] = v;
        return all;
    };
    for (const Case& test : {
             Case{"self and next", R"({"_links":{"self":{"href":"/s"},"next":{"href":"/n"}}})",
                  with({{"self", "/s"}, {"next", "/n"}})},
             Case{"curies first", R"({"_links":{"a":[{"href":"/x"}],"b":{"href":"/b"}}})",
                  with({{"b", "/b"}})},
             Case{"curies",
                  R"({"_links":{"curies":[{"name":"k","href":"/d{rel}"}],"self":{"href":"/s"}}})",
                  with({{"self", "/s"}})},
             Case{"numeric href", R"({"_links":{"self":{"href":5},"next":{"href":"/n"}}})",
                  with({{"next", "/n"}})},
             Case{"no href", R"({"_links":{"self":{},"next":{"href":"/n"}}})",
                  with({{"next", "/n"}})},
             Case{"links not an object", R"({"_links":[1,2]})", roots},
             Case{"root replaced", R"({"_links":{"/":{"href":"/other"}}})",
                  with({{"/", "/other"}})},
             Case{"not JSON", "404 - Not Found", roots},
             Case{"truncated", R"({"_links":{"self":{"href":"/s"})", roots},
             Case{"array", "[1]", roots},
             Case{"empty", "", roots},
         }) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(RestResponse(200, test.body).getLinkMap(), test.links);
    }
}

TEST(RestResponseTest, RetryAfterAndHeaders) {
    struct Case {
        const char* name;
        const char* value;
        std::optional<int> seconds;
    };
    for (const Case& test :
         {Case{"Retry-After", "120", 120}, Case{"retry-after", "120", 120},
          Case{"RETRY-AFTER", "120abc", 120}, Case{"Retry-After", " 7", 7},
          Case{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
          Case{"Retry-After", "99999999999", std::nullopt}, Case{"Other", "120", std::nullopt}}) {
        SCOPED_TRACE(std::string(test.name) + ": " + test.value);
        const RestResponse response(503, "{}", {{test.name, test.value}});
        EXPECT_EQ(response.getRetryAfterSeconds(), test.seconds);
    }
    const RestResponse two(200, "{}", {{"X-A", "1"}, {"x-a", "2"}});
    EXPECT_EQ(two.getHeader("X-a"), "2");

    // Copies share the parsed object.
    const RestResponse original(200, R"({"a":1})");
    const RestResponse copy = original;
    EXPECT_EQ(copy.getJsonObject().get(), original.getJsonObject().get());
    EXPECT_NE(copy.getJsonObject(), nullptr);
}

TEST_F(RestClientTest, JsonReadersGiveDefaultsForOtherTypes) {
    auto c = client();
    kafake::FaultRule rule;
    rule.route = "root";
    rule.fault.body = R"({"s":"text","i":1,"r":1.5,"t":true,"big":5000000000})";
    fake_->addFault(rule);
    ASSERT_TRUE(c->resourceGet(hal::rel::root));
    EXPECT_EQ(c->getStringValue("s"), "text");
    EXPECT_EQ(c->getStringValue("i"), "");
    EXPECT_EQ(c->getInt64Value("i"), 1);
    EXPECT_EQ(c->getInt64Value("r"), 0);
    EXPECT_EQ(c->getInt64Value("big"), 5000000000LL);
    EXPECT_FALSE(c->getBoolValue("i"));
    EXPECT_TRUE(c->getBoolValue("t"));
    EXPECT_FALSE(c->getBoolValue("missing"));

    fake_->clearFaults();
    kafake::FaultRule notJson;
    notJson.route = "root";
    notJson.fault.notJson = true;
    fake_->addFault(notJson);
    c->resourceGet(hal::rel::root);
    EXPECT_EQ(c->getStringValue("s"), "");
    EXPECT_EQ(c->getInt64Value("i"), 0);
    EXPECT_FALSE(c->getBoolValue("t"));
    // The root links survive any body.
    EXPECT_EQ(c->getResourceUrl(hal::rel::root), "/karecognition/resources");
}

TEST_F(RestClientTest, HalWalksAndTheSharedCache) {
    // The quota resource answers as a plain HAL resource.
    const auto serveQuota = [&] {
        kafake::FaultRule quota;
        quota.route = "quota";
        quota.fault.status = 200;
        quota.fault.body = "{\"_links\":{\"self\":{\"href\":\"" + fake_->href("quota") + "\"}}}";
        fake_->addFault(quota);
    };
    serveQuota();
    const HalPath agbPath = hal::path::quota();
    auto cache = std::make_shared<HalLinkCache>();
    auto gets = [&] {
        std::size_t count = 0;
        for (auto& request : fake_->requests())
            count += request.method == "GET" ? 1 : 0;
        return count;
    };

    // A walk from the root learns every position reached through cacheable relations.
    {
        auto c = client();
        c->setLinkCache(cache);
        fake_->clearRecorder();
        ASSERT_TRUE(c->resourceGet(agbPath));
        EXPECT_EQ(gets(), 3U);
        EXPECT_EQ(c->getCurrentHalPath().size(), 2U);
        EXPECT_TRUE(cache->resolve({hal::rel::root, hal::rel::myuser}));
        EXPECT_TRUE(cache->resolve(agbPath));
    }
    // A fresh client reaches a cached position with one GET to the cached URL.
    {
        auto c = client();
        c->setLinkCache(cache);
        fake_->clearRecorder();
        ASSERT_TRUE(c->resourceGet(agbPath));
        EXPECT_EQ(gets(), 1U);
        EXPECT_EQ(fake_->requests().back().route, "quota");
        ASSERT_EQ(c->getCurrentHalPath().size(), 2U);
        EXPECT_EQ(c->getCurrentHalPath()[1].name, "quota");
        // Already at agb: its parent is reached from the root, never by stepping back (the
        // cache answers it with one GET).
        fake_->clearRecorder();
        ASSERT_TRUE(c->resourceGet(hal::path::myuser()));
        EXPECT_EQ(gets(), 1U);
    }
    // A cached URL that answers 500 throws and keeps the entry.
    {
        kafake::FaultRule failing;
        failing.route = "quota";
        failing.fault.status = 500;
        fake_->clearFaults();
        fake_->addFault(failing);
        auto c = client();
        c->setLinkCache(cache);
        EXPECT_EQ(thrownStatus([&] { c->resourceGet(agbPath); }), 500);
        EXPECT_TRUE(cache->resolve(agbPath));
        fake_->clearFaults();
        serveQuota();
    }
    // A moved resource: the stale entry and everything below it go, the walk goes on by links.
    {
        const std::string oldHref = fake_->href("quota");
        fake_->moveLink("quota");
        fake_->clearFaults();
        serveQuota();
        auto c = client();
        c->setLinkCache(cache);
        fake_->clearRecorder();
        ASSERT_TRUE(c->resourceGet(agbPath));
        const auto seen = fake_->requests();
        ASSERT_EQ(seen.size(), 4U); // the stale URL, the root, the cached myuser, quota by link
        EXPECT_EQ(seen[0].path, oldHref);
        EXPECT_EQ(seen[0].status, 404);
        EXPECT_EQ(seen[1].route, "root");
        EXPECT_EQ(seen[2].route, "myuser");
        EXPECT_EQ(seen[3].route, "quota");
        EXPECT_EQ(*cache->resolve(agbPath), fake_->href("quota"));
    }
    // A URL request leaves the position empty; the next walk starts at the root.
    {
        auto c = client();
        ASSERT_TRUE(c->resourceGetUrl(fake_->href("validAgb")));
        EXPECT_TRUE(c->getCurrentHalPath().empty());
        fake_->clearRecorder();
        ASSERT_TRUE(c->resourceGet(hal::path::myuser()));
        ASSERT_GE(fake_->requests().size(), 2U);
        EXPECT_EQ(fake_->requests().front().route, "root");
        // A follow path declares the position; without one it is cleared.
        ASSERT_TRUE(c->resourcePut(hal::rel::agb, "{}", hal::path::quota()));
        ASSERT_EQ(c->getCurrentHalPath().size(), 2U);
        EXPECT_EQ(c->getCurrentHalPath()[1].name, "quota");
        const auto point = c->getHalNavigationPoint();
        ASSERT_TRUE(c->resourceGet(hal::rel::root));
        EXPECT_TRUE(c->getCurrentHalPath().empty());
        c->restoreHalNavigationPoint(point);
        EXPECT_EQ(c->getCurrentHalPath().size(), 2U);
        ASSERT_TRUE(c->resourcePut(hal::path::myuser(), hal::rel::agb, "{}"));
        EXPECT_TRUE(c->getCurrentHalPath().empty());
        EXPECT_FALSE(c->resourceGet(HalPath{hal::rel::root, HalRel("nowhere")}));
    }
}

TEST(HalLinkCacheTest, RememberResolveInvalidate) {
    HalLinkCache cache;
    const HalPath myuser = hal::path::myuser();
    const HalPath quota = hal::path::quota();
    const HalPath sibling{hal::rel::root, HalRel("myuserX", true)};
    cache.remember({hal::rel::root}, "/r");
    cache.remember(myuser, "/m");
    cache.remember(quota, "/q");
    cache.remember(sibling, "/x");
    cache.remember({hal::rel::root, hal::rel::self}, "/self");
    cache.remember({hal::rel::root, HalRel("plain")}, "/plain");
    cache.remember({hal::rel::root, hal::rel::jobs}, "");
    cache.remember({}, "/empty");
    EXPECT_EQ(cache.size(), 4U);
    EXPECT_EQ(HalLinkCache::keyOf(myuser), std::string("/\x1Fmyuser"));
    EXPECT_FALSE(cache.resolve({}));

    cache.invalidate(myuser);
    EXPECT_FALSE(cache.resolve(myuser));
    EXPECT_FALSE(cache.resolve(quota));
    EXPECT_EQ(cache.resolve(sibling), "/x");
    EXPECT_EQ(cache.resolve({hal::rel::root}), "/r");
    cache.clear();
    EXPECT_EQ(cache.size(), 0U);
}

TEST_F(RestClientTest, RefusedRequestLeavesNoPositionToResumeFrom) {
    auto c = client();
    ASSERT_TRUE(c->resourceGet(hal::path::myuserCredentials()));
    kafake::FaultRule refuse;
    refuse.route = "credentialsCode";
    refuse.fault.status = 403;
    fake_->addFault(refuse);
    EXPECT_EQ(thrownStatus([&] { c->resourcePost(hal::rel::securityCode, "{}"); }), 403);
    EXPECT_TRUE(c->getCurrentHalPath().empty());
    // The same position again is reached by a new walk, not read from the refusal.
    fake_->clearRecorder();
    ASSERT_TRUE(c->resourceGet(hal::path::myuserCredentials()));
    ASSERT_EQ(fake_->requests().size(), 3U);
    EXPECT_EQ(fake_->requests().back().route, "credentials");
    EXPECT_FALSE(c->getResourceUrl(hal::rel::securityCode).empty());
}

TEST_F(RestClientTest, TlsOnlyWithATrustedCertificateForTheHost) {
    katest::EnvironmentOverride trust("SSL_CERT_FILE", fake_->authorityFile().c_str());
    katest::EnvironmentOverride noDir("SSL_CERT_DIR", dir_.path().c_str());
    auto good = client(kafake::kHttps);
    EXPECT_TRUE(good->resourceGet(hal::rel::root));
    EXPECT_TRUE(fake_->requests().back().tls);

    // "y" waiting on standard input: no handler may read it and accept the certificate.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "y\ny\ny\n", 6), 6);
    const int savedIn = ::dup(0);
    ::dup2(pipeEnds[0], 0);
    for (const char* listener : {kafake::kHttpsWrongHost, kafake::kHttpsUntrusted}) {
        SCOPED_TRACE(listener);
        fake_->clearRecorder();
        auto bad = client(listener);
        bad->setMaxRetries(1);
        EXPECT_EQ(thrownStatus([&] { bad->resourceGet(hal::rel::root); }), 503);
        EXPECT_FALSE(bad->isServiceAvailable());
        EXPECT_TRUE(fake_->requests().empty());
    }
    ::dup2(savedIn, 0);
    ::close(savedIn);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// Bodies below and from the size that goes to the socket directly arrive whole, over HTTP and
// over TLS: the fake's sink answers each body's size and CRC-32.
TEST_F(RestClientTest, PostBodiesOfEverySizeArriveWhole) {
    katest::EnvironmentOverride trust("SSL_CERT_FILE", fake_->authorityFile().c_str());
    for (const std::string& listener : {std::string(kafake::kHttp), std::string(kafake::kHttps)}) {
        auto c = client(listener);
        for (const std::size_t size : {std::size_t{1000}, std::size_t{65535}, std::size_t{65536},
                                       std::size_t{3 * 1024 * 1024 + 17}}) {
            SCOPED_TRACE(listener + " " + std::to_string(size));
            std::string body(size, '\0');
            for (std::size_t i = 0; i < size; ++i)
                body[i] = static_cast<char>((i * 2654435761u) >> 13);
            c->openUrl("POST", body, fake_->url(listener) + fake_->href("uploadSink"),
                       "application/octet-stream", "application/json");
            EXPECT_EQ(c->getInt64Value("size"), static_cast<std::int64_t>(size));
            EXPECT_EQ(c->getInt64Value("crc32"),
                      static_cast<std::int64_t>(crc32(crc32(0L, Z_NULL, 0),
                                                      reinterpret_cast<const Bytef*>(body.data()),
                                                      static_cast<uInt>(size))));
        }
    }
}

/// A relay on 127.0.0.1 in front of a listener of the fake: it passes the client's bytes on at
/// `rate` bytes a second, and after `stallAfter` of them none at all (or, with `stallFor`, none
/// for that time on the first connection, then on at full speed); the answers go back at once.
/// One connection at a time; `window` is its receive buffer's size.
class SlowUploadRelay {
public:
    SlowUploadRelay(unsigned short target, std::size_t rate, std::size_t stallAfter,
                    std::optional<milliseconds> stallFor = std::nullopt, int window = 64 * 1024)
        : target_(target), rate_(rate), stallAfter_(stallAfter), stallFor_(stallFor) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A small window: the relay's own buffer must not take what the line has not carried.
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the relay cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { serve(); });
    }
    ~SlowUploadRelay() {
        stop_.store(true);
        acceptor_.join();
        ::close(listener_);
    }
    SlowUploadRelay(const SlowUploadRelay&) = delete;
    SlowUploadRelay& operator=(const SlowUploadRelay&) = delete;

    unsigned short port() const { return port_; }
    /// The connections the relay has finished with.
    unsigned served() const { return served_.load(); }
    /// When the relay took the last byte from the client before its stall (the epoch before).
    KaRestClientClock::time_point stalledAt() const {
        return KaRestClientClock::time_point(KaRestClientClock::duration(stalledAt_.load()));
    }

private:
    void serve() {
        while (!stop_.load()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(target_);
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                std::thread down([this, client, server] { pass(server, client, false); });
                pass(client, server, true, connections_++ == 0);
                down.join();
            }
            served_.fetch_add(1);
            ::close(server);
            ::close(client);
        }
    }
    /// Copies until the end of `from` or the relay's stop; the way up at the rate.
    void pass(int from, int to, bool up, bool first = false) {
        const auto start = KaRestClientClock::now();
        std::size_t moved = 0;
        bool paced = up && !unpaced_.load();
        std::array<char, 4096> buffer{};
        while (!stop_.load()) {
            if (up && moved >= stallAfter_) {
                if (first && stallFor_) {
                    const auto until = stalledAt() + *stallFor_;
                    while (!stop_.load() && KaRestClientClock::now() < until)
                        std::this_thread::sleep_for(milliseconds(20));
                    // The line is back, at full speed from here.
                    stallAfter_ = std::string::npos;
                    unpaced_.store(true);
                    paced = false;
                    first = false;
                    continue;
                }
                std::this_thread::sleep_for(milliseconds(20));
                continue;
            }
            pollfd waiting{from, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            std::size_t want = buffer.size();
            if (up)
                want = std::min(want, stallAfter_ - moved);
            const ssize_t got = ::recv(from, buffer.data(), want, 0);
            if (got <= 0)
                break;
            if (up && moved + static_cast<std::size_t>(got) >= stallAfter_)
                stalledAt_.store(KaRestClientClock::now().time_since_epoch().count());
            if (::send(to, buffer.data(), static_cast<std::size_t>(got), MSG_NOSIGNAL) != got)
                break;
            moved += static_cast<std::size_t>(got);
            if (paced)
                std::this_thread::sleep_until(start +
                                              std::chrono::microseconds(moved * 1000000 / rate_));
        }
        ::shutdown(to, SHUT_WR);
    }

    unsigned short target_;
    std::size_t rate_;
    std::size_t stallAfter_;
    std::optional<milliseconds> stallFor_;
    std::atomic<KaRestClientClock::rep> stalledAt_{0};
    unsigned connections_ = 0;
    std::atomic<unsigned> served_{0};
    std::atomic<bool> unpaced_{false};
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
};

// A large body (an upload chunk) on a slow line takes longer than one attempt's time and still
// arrives whole while its bytes keep moving; a line that stops moving them ends the request once
// the stall time has passed. (Rate, attempt time and stall time are scaled down from 150 KB/s,
// 20 s and 20 s.)
TEST_F(RestClientTest, ALargeBodyEndsOnlyWhenItsBytesStopMoving) {
    const std::size_t size = 4 * 1024 * 1024;
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 2654435761u) >> 13);
    const milliseconds attempt(2000);
    const milliseconds stall(1000);
    const struct {
        const char* name;
        std::size_t stallAfter;
        bool arrives;
    } rows[] = {
        {"moving", std::string::npos, true},
        {"stopped after 1 MiB", 1024 * 1024, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SlowUploadRelay relay(fake_->port(kafake::kHttp), 1024 * 1024, row.stallAfter);
        const std::string server = "http://127.0.0.1:" + std::to_string(relay.port());
        auto c = std::make_unique<KaRestClient>(kKaRestClientUserEmail,
                                                SecretValue(kKaRestClientUserPassword), "1.0");
        c->initSession(server);
        c->setTimeoutForTests(attempt);
        c->setProgressStallForTests(stall);
        c->setMaxRetries(1);
        c->setRetryBudget(milliseconds(120000));
        const auto start = KaRestClientClock::now();
        const auto post = [&] {
            c->openUrl("POST", body, server + fake_->href("uploadSink"), "application/octet-stream",
                       "application/json");
        };
        if (row.arrives) {
            ASSERT_NO_THROW(post());
            EXPECT_EQ(c->getInt64Value("size"), static_cast<std::int64_t>(size));
            EXPECT_EQ(c->getInt64Value("crc32"),
                      static_cast<std::int64_t>(crc32(crc32(0L, Z_NULL, 0),
                                                      reinterpret_cast<const Bytef*>(body.data()),
                                                      static_cast<uInt>(size))));
            // The line cannot carry the body within one attempt's time.
            EXPECT_GT(KaRestClientClock::now() - start, attempt);
        } else {
            EXPECT_EQ(thrownStatus(post), 503);
            EXPECT_LT(KaRestClientClock::now() - start, milliseconds(60000));
        }
    }
}

// A line that stops inside a part of the body, after some of the part's bytes moved, ends the
// attempt once no byte has moved for the stall time counted from the last byte, however the body
// is split into sends; once the line moves again the next attempt carries the body whole. (The
// client's own stall time, 20 s, and a stall of 25 s.)
TEST_F(RestClientTest, AStallInsideAPartEndsTheAttemptAfterTheStallTimeFromTheLastByte) {
    const std::size_t size = 2 * 1024 * 1024;
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 2654435761u) >> 13);
    // A fast line that stops inside the fifth part of 64 KiB: the sockets' buffers on both ends
    // take what follows at once, and then the client's bytes stop where the relay's do.
    SlowUploadRelay relay(fake_->port(kafake::kHttp), 16 * 1024 * 1024, 4 * 65536 + 1000,
                          milliseconds(25000));
    const std::string server = "http://127.0.0.1:" + std::to_string(relay.port());
    auto c = std::make_unique<KaRestClient>(kKaRestClientUserEmail,
                                            SecretValue(kKaRestClientUserPassword), "1.0");
    c->initSession(server);
    c->setMaxRetries(1);
    c->setRetryBudget(milliseconds(180000));
    const auto post = [&] {
        c->openUrl("POST", body, server + fake_->href("uploadSink"), "application/octet-stream",
                   "application/json");
    };
    EXPECT_EQ(thrownStatus(post), 503);
    const auto ended = KaRestClientClock::now();
    ASSERT_NE(relay.stalledAt().time_since_epoch().count(), 0);
    // Never before the stall time; and within a second stall time, which the old rule (the send's
    // time-out moving the deadline on) reached. A busy machine only makes the end come later.
    EXPECT_GE(ended - relay.stalledAt(), milliseconds(20000));
    EXPECT_LT(ended - relay.stalledAt(), milliseconds(40000));
    // The upload goes on with the next attempt once the line moves again.
    const auto waitUntil = KaRestClientClock::now() + milliseconds(30000);
    while (relay.served() == 0 && KaRestClientClock::now() < waitUntil)
        std::this_thread::sleep_for(milliseconds(20));
    ASSERT_EQ(relay.served(), 1u);
    ASSERT_NO_THROW(post());
    EXPECT_EQ(c->getInt64Value("size"), static_cast<std::int64_t>(size));
}

// A send that takes some bytes of a part at once and then waits for the line until its
// time-out, as a socket's send does when the line stops inside a part: the stall counts from
// those bytes, not from the send's return, so the attempt ends once the stall time has passed
// since they moved (a rule that counted from the return would end it a whole stall time later);
// once the line moves again the next attempt carries the body whole. (Stall time scaled to 4 s.)
TEST_F(RestClientTest, ASendThatReturnsAtItsTimeOutCountsTheStallFromItsBytes) {
    const std::size_t size = 1024 * 1024;
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 2654435761u) >> 13);
    const milliseconds stall(4000);
    const std::string server = fake_->url(kafake::kHttp);
    auto c = std::make_unique<KaRestClient>(kKaRestClientUserEmail,
                                            SecretValue(kKaRestClientUserPassword), "1.0");
    c->initSession(server);
    c->setProgressStallForTests(stall);
    c->setMaxRetries(1);
    c->setRetryBudget(milliseconds(60000));
    // The line stops after 256 KiB: the next send takes half of its part, then waits out its
    // time-out for the line to come back, as a socket's send does; so does every send after it.
    std::mutex lineMutex;
    std::condition_variable lineChanged;
    bool stops = true;
    const auto waitForTheLine = [&](milliseconds wait) {
        std::unique_lock lock(lineMutex);
        return lineChanged.wait_for(lock, wait, [&] { return !stops; });
    };
    std::size_t passed = 0;
    std::optional<KaRestClientClock::time_point> lastByte;
    c->setBodySendForTests([&](const char* bytes, int length, milliseconds wait,
                               const std::function<int(const char*, int)>& send) -> int {
        {
            std::lock_guard lock(lineMutex);
            if (!stops || passed < 256 * 1024) {
                const int taken = send(bytes, length);
                passed += static_cast<std::size_t>(taken);
                return taken;
            }
        }
        if (!lastByte) {
            const int taken = send(bytes, length / 2);
            lastByte = KaRestClientClock::now();
            waitForTheLine(wait);
            return taken;
        }
        if (!waitForTheLine(wait))
            throw Poco::TimeoutException("no byte moved");
        return send(bytes, length);
    });
    const auto post = [&] {
        c->openUrl("POST", body, server + fake_->href("uploadSink"), "application/octet-stream",
                   "application/json");
    };
    EXPECT_EQ(thrownStatus(post), 503);
    const auto ended = KaRestClientClock::now();
    ASSERT_TRUE(lastByte);
    // Never before the stall time; well before a second one. A busy machine only makes the end
    // come later.
    EXPECT_GE(ended - *lastByte, stall);
    EXPECT_LT(ended - *lastByte, stall + stall / 2);
    {
        std::lock_guard lock(lineMutex);
        stops = false;
    }
    lineChanged.notify_all();
    ASSERT_NO_THROW(post());
    EXPECT_EQ(c->getInt64Value("size"), static_cast<std::int64_t>(size));
    EXPECT_EQ(c->getInt64Value("crc32"),
              static_cast<std::int64_t>(crc32(crc32(0L, Z_NULL, 0),
                                              reinterpret_cast<const Bytef*>(body.data()),
                                              static_cast<uInt>(size))));
}

TEST(RestClientProxy, OneParserForEveryProxyText) {
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        const char* user;
        const char* password;
    };
    for (const Case& test : {
             Case{"proxy.example:3128", "proxy.example", "3128", "", ""},
             Case{"u:p@proxy.example:3128", "proxy.example", "3128", "u", "p"},
             Case{"http://u:p@proxy.example:3128", "proxy.example", "3128", "u", "p"},
             Case{"u:p:q@x@proxy.example:8", "proxy.example", "8", "u", "p:q@x"},
             Case{"u@proxy.example:3128", "proxy.example", "3128", "u", ""},
             Case{"h", "", "", "", ""},
             Case{":1", "", "", "", ""},
             Case{"u@", "", "", "", ""},
             Case{"h:99999", "", "", "", ""},
             Case{"h:1/x", "", "", "", ""},
             Case{"", "", "", "", ""},
         }) {
        SCOPED_TRACE(test.text);
        const KaRestClient::ProxyConfig config = KaRestClient::extractProxyString(test.text);
        EXPECT_EQ(config.host, test.host);
        EXPECT_EQ(config.port, test.port);
        EXPECT_EQ(config.user, test.user);
        EXPECT_EQ(config.password.view(), test.password);
    }
}

TEST_F(LoggedRestClientTest, ProxyCredentialsReachTheProxyOnly) {
    auto c = client();
    c->setProxy("pu:proxy-secret-1@127.0.0.1:" + std::to_string(fake_->port(kafake::kHttp)));
    c->setPrintRequest(true);
    ASSERT_TRUE(c->resourceGet(hal::rel::root));
    const auto seen = fake_->requests().back();
    EXPECT_EQ(seen.target.rfind("http://", 0), 0U) << seen.target;
    EXPECT_TRUE(seen.header("Proxy-Authorization").has_value());

    katest::EnvironmentOverride trust("SSL_CERT_FILE", fake_->authorityFile().c_str());
    katest::ConnectProxy tunnel("Basic cHU6cHJveHktc2VjcmV0LTI="); // pu:proxy-secret-2
    auto secure = client(kafake::kHttps);
    secure->setProxy("pu:proxy-secret-2@127.0.0.1:" + std::to_string(tunnel.port()));
    secure->setPrintRequest(true);
    ASSERT_TRUE(secure->resourceGet(hal::rel::root));
    ASSERT_FALSE(tunnel.requests().empty());
    EXPECT_TRUE(tunnel.requests().front().hasHeader("Proxy-Authorization"));

    const std::string text = log();
    EXPECT_NE(text.find("Request Header"), std::string::npos);
    for (const char* secret :
         {"proxy-secret-1", "proxy-secret-2", "cHU6cHJveHktc2VjcmV0LTI", kKaRestClientUserPassword})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    for (const auto& request : fake_->requests()) {
        if (auto value = request.header("Proxy-Authorization")) {
            EXPECT_EQ(text.find(value->substr(6)), std::string::npos);
        }
    }
}

TEST_F(LoggedRestClientTest, PrintedExchangesHoldNoSecretAndNothingGoesToStandardOutput) {
    auto c = client();
    c->setPrintRequest(true);
    c->setPrintResponses(true);
    ASSERT_TRUE(c->resourceGet(hal::rel::root));
    ASSERT_TRUE(c->resourceGet(hal::rel::myuser));
    ::testing::internal::CaptureStdout();
    // The fake may refuse the body; what counts is what was logged on the way.
    const int status = thrownStatus([&] {
        c->resourcePut(
            hal::rel::self,
            R"({"firstName":"Erika","password":"body-secret-9","nested":{"password":"n-secret"}})");
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_EQ(fake_->requests().back().method, "PUT") << status;

    const auto authorization = fake_->requests().back().header("Authorization");
    ASSERT_TRUE(authorization.has_value());
    const std::string text = log();
    EXPECT_NE(text.find("\"password\":\"***\""), std::string::npos) << text;
    for (const std::string& secret :
         {std::string("body-secret-9"), std::string("n-secret"),
          std::string(kKaRestClientUserPassword), authorization->substr(6)})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

/// Flips the process-wide switches for one test and back.
class InjectorScope {
public:
    InjectorScope(bool global, bool query, bool dialog)
        : global_(global), query_(query), dialog_(dialog) {
        flip();
    }
    ~InjectorScope() { flip(); }
    InjectorScope(const InjectorScope&) = delete;
    InjectorScope& operator=(const InjectorScope&) = delete;

private:
    void flip() {
        auto* injector = TransportFaultInjector::getInstance();
        if (global_)
            injector->toggleGlobalMaintenance();
        if (query_)
            injector->toggleAIQueryMaintenance();
        if (dialog_)
            injector->toggleAIDialogMaintenance();
    }
    bool global_, query_, dialog_;
};

TEST_F(RestClientTest, InjectedMaintenanceAnswersWithoutSending) {
    struct Case {
        bool global, query, dialog;
        const char* rel;
        const char* title; // nullptr: the request goes to the network
    };
    for (const Case& test : {Case{true, false, false, "myuser", "Global maintenance"},
                             Case{false, true, false, "aiqueryStatus", "AI Query maintenance"},
                             Case{false, true, false, "myuser", nullptr},
                             Case{false, true, false, "aidialogStatus", nullptr},
                             Case{false, false, true, "aidialogStatus", "AI Dialog maintenance"},
                             Case{false, false, true, "dialogs", "AI Dialog maintenance"},
                             Case{true, false, true, "aidialogStatus", "Global maintenance"}}) {
        SCOPED_TRACE(std::string(test.rel) + (test.global ? " global" : "") +
                     (test.query ? " query" : "") + (test.dialog ? " dialog" : ""));
        auto c = client();
        ASSERT_TRUE(c->resourceGet(hal::rel::root));
        fake_->clearRecorder();
        InjectorScope scope(test.global, test.query, test.dialog);
        const int status = thrownStatus([&] { c->resourceGet(HalRel(test.rel)); });
        if (!test.title) {
            EXPECT_NE(status, 503);
            EXPECT_FALSE(fake_->requests().empty());
            continue;
        }
        EXPECT_EQ(status, 503);
        EXPECT_TRUE(fake_->requests().empty());
        EXPECT_EQ(c->getLastResponse().getRetryAfterSeconds(), 10);
        EXPECT_EQ(c->getStringValue("reason"), "KAS01");
        EXPECT_EQ(c->getStringValue("title"), test.title);
        EXPECT_EQ(c->getLastResponse().getBody().find("{\"reason\":\"KAS01\",\"title\":"), 0U);
        // Requests by URL hear only the global switch.
        fake_->clearRecorder();
        const int byUrl = thrownStatus([&] { c->resourceGetUrl("/karecognition/resources"); });
        EXPECT_EQ(byUrl, test.global ? 503 : 0);
        EXPECT_EQ(fake_->requests().empty(), test.global);
    }
    EXPECT_EQ(TransportFaultInjector::maintenanceResponse(ServiceId::GLOBAL).getBody(),
              "{\"reason\":\"KAS01\",\"title\":\"Global maintenance\",\"detail\":\"Injected global "
              "maintenance mode for UI and transport testing.\",\"_links\":{\"self\":{\"href\":\"/"
              "karecognition/resources/status\"}}}");
}

} // namespace

namespace {

TEST_F(LoggedRestClientTest, ProbeCountsAnyAnswerButTheConnectionError) {
    struct Case {
        const char* name;
        std::optional<int> status; // the fake's answer to the root; none: the listener is down
        bool available;
    };
    for (const Case& test :
         {Case{"200", std::nullopt, true}, Case{"404", 404, true}, Case{"401", 401, true},
          Case{"503", 503, false}, Case{"down", 0, false}}) {
        SCOPED_TRACE(test.name);
        fake_->clearFaults();
        fake_->startListener(kafake::kHttp);
        auto c = client();
        c->setMaxRetries(3);
        if (test.status && *test.status == 0) {
            fake_->stopListener(kafake::kHttp);
        } else if (test.status) {
            kafake::FaultRule rule;
            rule.route = "root";
            rule.fault.status = *test.status;
            fake_->addFault(rule);
        }
        fake_->clearRecorder();
        const std::size_t failedBefore = occurrences(log(), "Poco Exception on sendRequest");
        EXPECT_EQ(c->testSession(), test.available);
        EXPECT_EQ(c->isServiceAvailable(), test.available);
        // One attempt only, whatever the client's own setting: one request at the fake, or one
        // failed connection in the log.
        if (test.status && *test.status == 0)
            EXPECT_EQ(occurrences(log(), "Poco Exception on sendRequest") - failedBefore, 1u);
        else
            EXPECT_EQ(requestsOf("root").size(), 1u);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Bounds of one request against a server that misbehaves: time, memory and the stop.

namespace {

using katest::HostileServer;
using KaRestClientBehaviour = HostileServer::Behaviour;

/// A client of the misbehaving server with one attempt and the service's connection error.
std::unique_ptr<KaRestClient> hostileClient(const HostileServer& server, const char* scheme,
                                            milliseconds timeout) {
    auto made = std::make_unique<KaRestClient>(kKaRestClientUserEmail,
                                               SecretValue(kKaRestClientUserPassword), "1.0");
    made->initSession(server.url(scheme));
    made->setMaxRetries(1);
    made->setConnectionErrorResponse(RestResponse(503, kKace01Body));
    made->setTimeoutForTests(timeout);
    return made;
}

/// Waits until `reached` holds, up to `limit`.
template <typename Condition> bool kaRestClientWaitUntil(Condition&& reached, milliseconds limit) {
    const auto end = KaRestClientClock::now() + limit;
    while (!reached()) {
        if (KaRestClientClock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

/// The process's peak resident size in KiB since the last `resetPeakResidentSize`.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void resetPeakResidentSize() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct RequestPhase {
    const char* name;
    KaRestClientBehaviour behaviour;
    const char* scheme;
    /// When the request is known to be in that phase, as the server sees it.
    int (HostileServer::*progress)() const;
};

const RequestPhase kPhases[] = {
    // The connection attempt: nothing to see at the server, which never takes it.
    {"connect", KaRestClientBehaviour::NeverAccept, "http", nullptr},
    {"tls handshake", KaRestClientBehaviour::SilentAfterAccept, "https", &HostileServer::accepted},
    {"answer head, silent", KaRestClientBehaviour::SilentAfterAccept, "http",
     &HostileServer::accepted},
    {"answer head, one byte at a time", KaRestClientBehaviour::DripHead, "http",
     &HostileServer::requestsRead},
    {"answer body, one byte at a time", KaRestClientBehaviour::DripBody, "http",
     &HostileServer::requestsRead},
};

} // namespace

TEST(RestTransportBoundsTest, EveryPhaseEndsAtItsDeadline) {
    constexpr milliseconds timeout(600);
    for (const RequestPhase& phase : kPhases) {
        SCOPED_TRACE(phase.name);
        HostileServer server(phase.behaviour);
        auto c = hostileClient(server, phase.scheme, timeout);
        const auto start = KaRestClientClock::now();
        const auto [status, message] = thrown([&] { c->resourceGetUrl("/karecognition"); });
        const auto took = KaRestClientClock::now() - start;
        EXPECT_EQ(status, 503);
        EXPECT_EQ(message, kKace01Body);
        // The phase really stalled: nothing ended it before its deadline. The server never
        // ends it at all, so its end, the connection error, is the deadline's.
        EXPECT_GE(took, timeout - milliseconds(50));
        EXPECT_FALSE(c->isServiceAvailable());
    }
}

TEST(RestTransportBoundsTest, StopFromAnotherThreadEndsEveryPhase) {
    for (const RequestPhase& phase : kPhases) {
        SCOPED_TRACE(phase.name);
        HostileServer server(phase.behaviour);
        auto c = hostileClient(server, phase.scheme, milliseconds(30000));
        std::atomic<bool> returned{false};
        std::thread stopper([&] {
            if (phase.progress)
                kaRestClientWaitUntil([&] { return returned || (server.*phase.progress)() > 0; },
                                      milliseconds(10000));
            else // the attempt cannot be seen; it hangs from its start
                kaRestClientWaitUntil([&] { return returned.load(); }, milliseconds(200));
            c->requestStop();
        });
        const auto [status, message] = thrown([&] { c->resourceGetUrl("/karecognition"); });
        returned = true;
        stopper.join();
        EXPECT_EQ(status, 499);
        // The stopped request's own answer, not the deadline's connection error.
        EXPECT_NE(message.find("\"KACE07\""), std::string::npos);
    }
}

TEST(RestTransportBoundsTest, HugeAnswersEndAtTheLimitWithBoundedMemory) {
    for (const KaRestClientBehaviour behaviour :
         {KaRestClientBehaviour::HugeWithLength, KaRestClientBehaviour::HugeWithoutLength,
          KaRestClientBehaviour::EndlessChunked}) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        HostileServer server(behaviour);
        auto c = hostileClient(server, "http", milliseconds(20000));
        resetPeakResidentSize();
        const long before = peakResidentKiB();
        const auto [status, message] = thrown([&] { c->resourceGetUrl("/karecognition"); });
        const long peak = peakResidentKiB();
        EXPECT_EQ(status, 502);
        EXPECT_NE(message.find("\"ANSWER_TOO_LARGE\""), std::string::npos);
        EXPECT_EQ(c->getResponseString(), message);
        EXPECT_LT(peak - before, 100 * 1024) << "peak KiB above the start";
        // Not repeated: the same request would bring the same answer.
        EXPECT_EQ(server.requestsRead(), 1);
        // The answer is not read on after the limit.
        EXPECT_LT(server.bodyBytesSent(), std::size_t{64} * 1024 * 1024);
    }

    // Longer limits for answers that are not JSON, such as a transcript.
    HostileServer server(KaRestClientBehaviour::HugeWithLength);
    server.hugeSize = 6 * 1024 * 1024;
    auto c = hostileClient(server, "http", milliseconds(20000));
    c->openUrl("GET", {}, server.url() + "/result", "application/json", "application/octet-stream");
    EXPECT_EQ(c->getResponseString().size(), server.hugeSize);
    EXPECT_EQ(thrownStatus([&] { c->resourceGetUrl("/again"); }), 502);
}

TEST(RestTransportBoundsTest, AttemptsStayWithinTheTimeBudget) {
    HostileServer server(KaRestClientBehaviour::SilentAfterAccept);
    auto c = hostileClient(server, "http", milliseconds(400));
    c->setMaxRetries(5);
    c->setRetryBudget(milliseconds(1000));
    EXPECT_EQ(thrownStatus([&] { c->resourceGetUrl("/karecognition"); }), 503);
    // Five attempts of 400 ms do not fit into the second: the budget ends the repetitions
    // after the first or the second attempt, as the server counts them.
    EXPECT_GE(server.accepted(), 1);
    EXPECT_LE(server.accepted(), 2);
}

TEST(RestTransportBoundsTest, RedirectionIsAnErrorOfItsOwnAndNotFollowed) {
    HostileServer server(KaRestClientBehaviour::Redirect);
    auto c = hostileClient(server, "http", milliseconds(5000));
    c->setMaxRetries(3);
    const auto [status, message] = thrown([&] { c->resourceGetUrl("/karecognition"); });
    EXPECT_EQ(status, 302);
    EXPECT_NE(message.find("\"REDIRECT_NOT_FOLLOWED\""), std::string::npos);
    EXPECT_EQ(c->getResponseStatusCode(), 302);
    EXPECT_EQ(server.requestsRead(), 1);
    EXPECT_TRUE(c->isServiceAvailable());
}

// ---------------------------------------------------------------------------------------------
// Plain HTTP and WebSocket connections carry the credentials readable: they go to an address of
// this computer only, decided on the address actually connected to.

namespace {

/// Host names found where a row says, in place of the system's resolver, while it lives; the
/// names asked are noted.
class NamedAddresses {
public:
    explicit NamedAddresses(std::map<std::string, std::string> addresses) {
        setHostLookupForTests([state = state_, addresses = std::move(addresses)](
                                  const std::string& host, unsigned short port) {
            {
                std::lock_guard lock(state->mutex);
                state->asked.push_back(host);
            }
            const auto at = addresses.find(host);
            if (at == addresses.end())
                throw Poco::Net::HostNotFoundException(host);
            return Poco::Net::SocketAddress(at->second, port);
        });
    }
    ~NamedAddresses() { setHostLookupForTests(nullptr); }
    NamedAddresses(const NamedAddresses&) = delete;
    NamedAddresses& operator=(const NamedAddresses&) = delete;

    std::vector<std::string> asked() const {
        std::lock_guard lock(state_->mutex);
        return state_->asked;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> asked;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class PlainConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogManager::getInstance().init(wxString::FromUTF8((dir_.path() / "log").string()), 5);
        logFile_ =
            LogManager::getInstance().initializeLogger(static_cast<int>(::getpid())).utf8_string();
    }
    std::string log() const { return katest::readFile(logFile_); }

    katest::TempDir dir_;
    std::string logFile_;
};

/// Whether a connection waits at the listener; takes and closes every one that does.
bool connectionsTaken(Poco::Net::ServerSocket& listener) {
    bool any = false;
    while (listener.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ)) {
        listener.acceptConnection().close();
        any = true;
    }
    return any;
}

} // namespace

TEST_F(PlainConnectionTest, OnlyToAnAddressOfThisComputerForRestAndWebSocket) {
    enum class Outcome {
        BadAddress, ///< refused when the address is read, before any lookup
        Refused,    ///< refused before connecting: the address found is elsewhere
        Connected,  ///< reaches the listener (which never answers)
    };
    struct Case {
        const char* what;
        const char* host; // as the service address writes it
        std::map<std::string, std::string> names;
        const char* listenOn; // the server's address, or the proxy's when there is one
        const char* proxy;    // the proxy's host, at the listener's port
        Outcome outcome;
    };
    const Case cases[] = {
        {"numeric loopback", "127.0.0.1", {}, "127.0.0.1", nullptr, Outcome::Connected},
        {"another loopback number", "127.0.0.2", {}, "127.0.0.2", nullptr, Outcome::Connected},
        {"IPv6 loopback", "[::1]", {}, "::1", nullptr, Outcome::Connected},
        {"localhost found on this computer",
         "localhost",
         {{"localhost", "127.0.0.1"}},
         "127.0.0.1",
         nullptr,
         Outcome::Connected},
        // The name alone proves nothing: a changed hosts file or name server sends it away.
        {"localhost found elsewhere",
         "localhost",
         {{"localhost", "10.0.0.1"}},
         "127.0.0.1",
         nullptr,
         Outcome::Refused},
        {"a remote number", "10.0.0.1", {}, "127.0.0.1", nullptr, Outcome::BadAddress},
        // Another name is refused by its text, whatever it is found at today.
        {"another name found on this computer",
         "service.test",
         {{"service.test", "127.0.0.1"}},
         "127.0.0.1",
         nullptr,
         Outcome::BadAddress},
        // The proxy is what the readable request goes to.
        {"through a proxy elsewhere",
         "127.0.0.1",
         {{"proxy.test", "10.0.0.1"}},
         "127.0.0.1",
         "proxy.test",
         Outcome::Refused},
        {"through a proxy on this computer",
         "localhost",
         {{"localhost", "127.0.0.1"}, {"proxy.test", "127.0.0.1"}},
         "127.0.0.1",
         "proxy.test",
         Outcome::Connected},
    };
    const std::string refusal = "Unencrypted connections go to this computer only, not to 10.0.0.1";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const NamedAddresses names(row.names);
        std::optional<Poco::Net::ServerSocket> listener;
        try {
            listener.emplace(Poco::Net::SocketAddress(row.listenOn, 0));
        } catch (const Poco::Exception& e) {
            // A system without IPv6: the row still shows that the rule lets the address pass.
            std::cout << "No listener at " << row.listenOn << ": " << e.displayText() << "\n";
        }
        const std::string port = std::to_string(listener ? listener->address().port() : 9);
        const std::string base = std::string("http://") + row.host + ":" + port;
        const std::string socketUrl = std::string("ws://") + row.host + ":" + port + "/socket";
        const auto configure = [&](KaRestClient& client) {
            client.setTimeoutForTests(milliseconds(300));
            // Room for repetitions that a refusal must not make.
            client.setMaxRetries(row.outcome == Outcome::Refused ? 3 : 1);
            if (row.proxy)
                client.setProxy(std::string(row.proxy) + ":" + port);
        };

        KaRestClient rest(kKaRestClientUserEmail, SecretValue(kKaRestClientUserPassword), "1.0");
        if (row.outcome == Outcome::BadAddress) {
            EXPECT_THROW(rest.initSession(base), std::invalid_argument);
            EXPECT_THROW(KaWebSocketClient::create(base, kKaRestClientUserEmail,
                                                   SecretValue(kKaRestClientUserPassword), "1.0"),
                         std::invalid_argument);
            EXPECT_TRUE(names.asked().empty());
            continue;
        }
        rest.initSession(base);
        configure(rest);
        const std::size_t refusalsBefore = occurrences(log(), refusal);
        EXPECT_EQ(thrownStatus([&] { rest.resourceGetUrl(base + "/karecognition"); }), 503);
        const std::size_t refused = occurrences(log(), refusal) - refusalsBefore;
        const std::vector<std::string> askedByRest = names.asked();

        auto ws = KaWebSocketClient::create(base, kKaRestClientUserEmail,
                                            SecretValue(kKaRestClientUserPassword), "1.0");
        configure(*ws);
        ws->restoreHalNavigationPoint(
            {RestResponse(200, R"({"_links":{"self":{"href":"/"},"socket":{"href":")" + socketUrl +
                                   R"("}}})"),
             {}});
        const bool restReached = listener && connectionsTaken(*listener);
        std::string wsFailure;
        bool wsTimedOut = false;
        try {
            ws->open("socket");
            ADD_FAILURE() << "opened";
        } catch (const Poco::TimeoutException&) {
            wsTimedOut = true;
        } catch (const Poco::Net::NetException& e) {
            wsFailure = e.message();
        }
        EXPECT_FALSE(ws->isConnected());
        const bool wsReached = listener && connectionsTaken(*listener);

        if (row.outcome == Outcome::Refused) {
            // Nothing connected, asked once (the refusal is not repeated), said why.
            EXPECT_FALSE(restReached);
            EXPECT_FALSE(wsReached);
            EXPECT_EQ(refused, 1u);
            EXPECT_EQ(askedByRest.size(), row.names.size());
            EXPECT_EQ(wsFailure.find("Unencrypted connections go to this computer only"), 0u)
                << wsFailure;
        } else {
            EXPECT_EQ(refused, 0u);
            EXPECT_TRUE(wsTimedOut) << wsFailure;
            if (listener) {
                EXPECT_TRUE(restReached);
                EXPECT_TRUE(wsReached);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Downloads into a file: the body streams to a temporary file under the limit, which takes the
// target's place only once the whole answer is there.

namespace {

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string patternOf(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = HostileServer::patternByte(i);
    return text;
}

} // namespace

TEST(RestTransportBoundsTest, DownloadsStreamToTheirFileWhichOnlyAWholeAnswerReplaces) {
    constexpr std::size_t kLimit = 8 * 1024 * 1024;
    struct Case {
        const char* what;
        KaRestClientBehaviour behaviour;
        std::size_t size;
        bool stop;  // stopped once some of the body has come
        int status; // 0: the download succeeds
        const char* reason;
    };
    const Case cases[] = {
        // Not a multiple of any buffer; every byte value at many offsets.
        {"a whole answer", KaRestClientBehaviour::HugeWithLength, 3 * 1024 * 1024 + 17, false, 0,
         nullptr},
        {"announced over the limit", KaRestClientBehaviour::HugeWithLength, 64 * 1024 * 1024, false,
         502, "ANSWER_TOO_LARGE"},
        {"over the limit as it comes", KaRestClientBehaviour::HugeWithoutLength, 64 * 1024 * 1024,
         false, 502, "ANSWER_TOO_LARGE"},
        {"stopped on its way", KaRestClientBehaviour::DripBody, 0, true, 499, "KACE07"},
        {"refused", KaRestClientBehaviour::Redirect, 0, false, 302, "REDIRECT_NOT_FOLLOWED"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        katest::TempDir dir;
        const std::filesystem::path target = dir / "job.result";
        const std::filesystem::path temporary = dir / "job.result.katmp";
        // What a download before left: a failed download keeps it.
        { std::ofstream(target, std::ios::binary) << "before"; }
        HostileServer server(row.behaviour);
        server.hugeSize = row.size;
        server.patterned = true;
        server.dripPause = milliseconds(20);
        auto c = hostileClient(server, "http", milliseconds(20000));
        c->setAnswerLimits(4096, kLimit);

        std::atomic<bool> returned{false};
        bool partialSeen = false;
        std::thread stopper([&] {
            if (!row.stop)
                return;
            // Some of the body is on its way into the temporary file.
            kaRestClientWaitUntil([&] { return returned || server.bodyBytesSent() >= 5; },
                                  milliseconds(10000));
            partialSeen = std::filesystem::exists(temporary);
            c->requestStop();
        });
        const auto [status, message] = thrown([&] {
            c->downloadToFile(server.url() + "/result", "application/octet-stream", target);
        });
        returned = true;
        stopper.join();

        EXPECT_EQ(status, row.status);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        if (row.status == 0) {
            const std::string got = fileText(target);
            EXPECT_EQ(got.size(), row.size);
            EXPECT_TRUE(got == patternOf(row.size)) << "the file differs from the answer";
            EXPECT_EQ(c->getResponseStatusCode(), 200);
            EXPECT_TRUE(c->getResponseString().empty());
            EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            continue;
        }
        EXPECT_NE(message.find(std::string("\"") + row.reason + "\""), std::string::npos)
            << message;
        EXPECT_EQ(fileText(target), "before");
        if (row.stop) {
            EXPECT_TRUE(partialSeen);
        }
        // Not read on past the limit.
        EXPECT_LT(server.bodyBytesSent(), std::size_t{32} * 1024 * 1024);
    }
}

TEST(RestTransportBoundsTest, ADownloadHoldsNoAnswerInMemory) {
    constexpr std::size_t kSize = 48 * 1024 * 1024;
    katest::TempDir dir;
    HostileServer server(KaRestClientBehaviour::HugeWithLength);
    server.hugeSize = kSize;
    auto c = hostileClient(server, "http", milliseconds(20000));
    c->setAnswerLimits(4096, 64 * 1024 * 1024);
    resetPeakResidentSize();
    const long before = peakResidentKiB();
    c->downloadToFile(server.url() + "/result", "application/octet-stream", dir / "big");
    const long peak = peakResidentKiB();
    EXPECT_EQ(std::filesystem::file_size(dir / "big"), kSize);
    // Well below the answer's size: it went to the file as it came.
    EXPECT_LT(peak - before, 16 * 1024) << "peak KiB above the start";
}
