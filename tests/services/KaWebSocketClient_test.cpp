// The WebSocket client against two peers on 127.0.0.1: the fake online service and a
// python3-websockets server.
#include "services/KaWebSocketClient.h"

#include "FakeService.h"
#include "FakeWithUser.h"
#include "common/event_pump.h"
#include "common/hostile_server.h"
#include "common/test_env.h"
#include "common/thread_count.h"
#include "common/tls/TlsTestServer.h"
#include "services/TransportFaultInjector.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/WebSocket.h>

#include <gtest/gtest.h>
#include <wx/event.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using katest::pumpUntil;

const std::string kEmail = "ws@example.test";
const std::string kPassword = "Socket-pass-1";

/// What a client's subscriber saw, on the event loop's thread.
struct Recorder {
    SlotResult onReceived(KaWSEventData data) {
        batches.push_back(data.sender->getReceivedMsgs());
        if (onMessage)
            onMessage(*data.sender);
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onSent(KaWSEventData) {
        ++sent;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onError(KaWSEventData data) {
        auto* error = dynamic_cast<WebSocketError*>(data.error.get());
        codes.push_back(error ? error->getErrorCode() : -2);
        messages.push_back(Converter::kastr2str(data.error->getMessage()));
        return SlotResult::NEXT_SLOT;
    }
    std::size_t received() const {
        std::size_t count = 0;
        for (const auto& batch : batches)
            count += batch.size();
        return count;
    }

    std::vector<std::list<std::string>> batches;
    int sent = 0;
    std::vector<int> codes;
    std::vector<std::string> messages;
    std::function<void(KaWebSocketClient&)> onMessage;
};

/// The python peer, started on an ephemeral port and ended by its pid.
class PythonPeer {
public:
    explicit PythonPeer(const std::filesystem::path& folder) : log_(folder / "peer.log") {
        const auto portFile = folder / "peer.port";
        std::vector<std::string> args = {"/usr/bin/python3", KA_SERVICES_TEST_DIR + "/ws_peer.py",
                                         portFile.string(), log_.string(),
                                         kEmail + ":" + kPassword};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Its output goes to its log, never into the test runner's pipe.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string output = (folder / "peer.out").string();
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ && !std::filesystem::exists(portFile) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::filesystem::exists(portFile))
            port_ = katest::readFile(portFile);
    }
    ~PythonPeer() {
        if (pid_) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + port_; }
    bool ready() const { return !port_.empty(); }
    std::string log() const {
        return std::filesystem::exists(log_) ? katest::readFile(log_) : std::string();
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = 0;
    std::string port_;
};

class WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { fake_ = katest::fakeWithUser(dir_.path(), kEmail, kPassword); }

    /// A client at a server's root, subscribed by `recorder`.
    std::unique_ptr<KaWebSocketClient> clientAt(const std::string& base, Recorder& recorder,
                                                const std::string& password = kPassword) {
        auto client = KaWebSocketClient::create(base, kEmail, SecretValue(password), "1.0");
        client->setMaxRetries(1);
        client->setTimeoutForTests(std::chrono::milliseconds(5000));
        EXPECT_TRUE(client->resourceGetUrl(base + "/karecognition/resources"));
        clientConnections +=
            client->connect(KaWSEvent::MSG_RECEIVED, &Recorder::onReceived, &recorder);
        clientConnections += client->connect(KaWSEvent::MSG_SENDED, &Recorder::onSent, &recorder);
        clientConnections += client->connect(KaWSEvent::WS_ERROR, &Recorder::onError, &recorder);
        return client;
    }

    /// Runs `body` once against the fake and once against the python peer, each time with a
    /// fresh client at that peer's root.
    void eachPeer(
        const std::function<void(bool fake, PythonPeer&, KaWebSocketClient&, Recorder&)>& body) {
        PythonPeer python(dir_.path());
        ASSERT_TRUE(python.ready());
        for (const bool fake : {true, false}) {
            SCOPED_TRACE(fake ? "fake" : "python");
            Recorder recorder;
            auto client = clientAt(fake ? fake_->url(kafake::kHttp) : python.url(), recorder);
            body(fake, python, *client, recorder);
        }
    }

    katest::TempDir dir_;
    std::unique_ptr<kafake::FakeService> fake_;
    ScopedConnections clientConnections;
};

const std::string kQuery =
    R"({"llmId":1,"conversation":[{"originType":"USER","speaker":"A","content":"Hallo?"}]})";

kafake::StreamStep step(kafake::StreamStep::Kind kind, std::string text = {}) {
    kafake::StreamStep made;
    made.kind = kind;
    made.text = std::move(text);
    return made;
}

TEST(WebSocketAcceptTest, TheExampleKeyOfTheProtocol) {
    EXPECT_EQ(KaWebSocketClient::acceptValueFor("dGhlIHNhbXBsZSBub25jZQ=="),
              "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// Each case runs against every peer that can produce it: the fake by a script on its query
// route, the python peer by a route of its own.
TEST_F(WebSocketClientTest, ClosesFramesAndErrorsAsOneTable) {
    using Kind = kafake::StreamStep::Kind;
    PythonPeer python(dir_.path());
    ASSERT_TRUE(python.ready());
    kafake::StreamStep policy = step(Kind::Close, "policy");
    policy.closeCode = 1008;
    kafake::StreamStep oneByte = step(Kind::Close);
    oneByte.rawPayload = "A";
    kafake::StreamStep code4000 = step(Kind::Close);
    code4000.closeCode = 4000;
    kafake::StreamStep small = step(Kind::Fragments, std::string(3000, 'x'));
    small.size = 3;
    kafake::StreamStep big = step(Kind::Fragments, std::string(2 * 1024 * 1024, 'x'));
    big.size = 4;
    struct Case {
        const char* what;
        kafake::StreamScript script;
        std::string pythonRoute;
        /// What the subscriber must have seen once the connection settled.
        std::function<bool(const Recorder&)> settled;
        std::vector<int> codes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"close 1008 with its reason",
         {policy},
         "close/1008/policy",
         [](const Recorder& r) { return !r.codes.empty(); },
         {1008},
         "policy - WebSocket closed by error: 1008 (WS_POLICY_VIOLATION)"},
        {"a one-byte close payload",
         {oneByte},
         "",
         [](const Recorder& r) { return !r.codes.empty(); },
         {1005},
         "WebSocket closed by error: 1005 (WS_RESERVED_NO_STATUS_CODE)"},
        {"close 4000",
         {code4000},
         "close/4000",
         [](const Recorder& r) { return !r.codes.empty(); },
         {4000},
         "WebSocket closed by error: 4000"},
        {"a TCP close without close frame",
         {step(Kind::Drop)},
         "drop",
         [](const Recorder& r) { return !r.codes.empty(); },
         {1005},
         "WebSocket closed by error: 1005 (WS_RESERVED_NO_STATUS_CODE)"},
        {"a 3,000-byte message in fragments",
         {small},
         "fragments/3000",
         [](const Recorder& r) { return r.received() == 1; },
         {},
         ""},
        {"2 MiB in fragments",
         {big},
         "fragments/2097152",
         [](const Recorder& r) { return !r.codes.empty(); },
         {10},
         ""},
        {"a frame after the close",
         {},
         "after-close",
         [](const Recorder& r) { return !r.codes.empty(); },
         {1008},
         "gone - WebSocket closed by error: 1008 (WS_POLICY_VIOLATION)"},
    };
    for (const Case& c : cases) {
        for (const bool fake : {true, false}) {
            if ((!fake && c.pythonRoute.empty()) || (fake && c.script.empty()))
                continue;
            SCOPED_TRACE(std::string(c.what) + (fake ? " (fake)" : " (python)"));
            Recorder recorder;
            auto client = clientAt(fake ? fake_->url(kafake::kHttp) : python.url(), recorder);
            if (fake)
                fake_->addConnectScript("aiQueryWebSocket", c.script);
            // (The peer may close before open returns: only the events count.)
            ASSERT_NO_THROW(client->open(fake ? "aiQueryWebSocket" : c.pythonRoute));
            EXPECT_TRUE(pumpUntil([&] { return c.settled(recorder); }));
            // Nothing more arrives afterwards.
            pumpUntil([] { return false; }, 100);
            EXPECT_EQ(recorder.codes, c.codes);
            if (!c.message.empty() && !recorder.messages.empty()) {
                EXPECT_EQ(recorder.messages.front(), c.message);
            }
            if (!c.codes.empty()) {
                EXPECT_TRUE(recorder.batches.empty()); // nothing after the failure either
            }
            if (c.codes.empty()) {
                ASSERT_EQ(recorder.batches.size(), 1u);
                EXPECT_EQ(recorder.batches[0].front(), std::string(3000, 'x'));
            }
            client->close();
        }
    }
}

TEST_F(WebSocketClientTest, RoundTripsAndANormalCloseThatAReconnectRepairs) {
    eachPeer([&](bool fake, PythonPeer& python, KaWebSocketClient& client, Recorder& recorder) {
        kafake::StreamScript closing = kafake::defaultStreamScript();
        kafake::StreamStep normal = step(kafake::StreamStep::Kind::Close);
        normal.closeCode = 1000;
        closing.push_back(normal);
        if (fake)
            fake_->addStreamScript("aiQueryWebSocket", closing);
        client.open(fake ? "aiQueryWebSocket" : "echo-then-close");
        client.send(kQuery);
        ASSERT_TRUE(pumpUntil([&] { return recorder.sent == 1 && recorder.received() >= 1; }));
        ASSERT_TRUE(pumpUntil([&] { return !client.isConnected(); }));
        pumpUntil([] { return false; }, 100);
        EXPECT_TRUE(recorder.codes.empty()) << recorder.messages.front();
        if (!fake) {
            EXPECT_EQ(recorder.batches.front().front(), kQuery);
        }
        // A send does not connect again (it may run on the GUI thread); the worker's reconnect
        // does, and the next send goes through.
        const std::size_t before = recorder.received();
        EXPECT_THROW(client.send(kQuery), Poco::Net::ConnectionResetException);
        client.reconnect();
        client.send(kQuery);
        EXPECT_TRUE(pumpUntil([&] { return recorder.received() > before; }));
        client.close();
    });
}

// A connection the service ends right after its upgrade: a send on the GUI thread opens no
// socket, even while the service would hold the next upgrade, so that the GUI thread's events go
// on; the send fails at once and no second upgrade is asked for.
TEST_F(WebSocketClientTest, ASendOnAnEndedConnectionOpensNoSocket) {
    Recorder recorder;
    auto client = clientAt(fake_->url(kafake::kHttp), recorder);
    fake_->addConnectScript("aiQueryWebSocket", {step(kafake::StreamStep::Kind::Drop)});
    ASSERT_NO_THROW(client->open("aiQueryWebSocket"));
    ASSERT_TRUE(pumpUntil([&] { return !client->isConnected(); }));
    const auto upgrades = [&] {
        std::size_t n = 0;
        for (const auto& request : fake_->requests())
            n += request.route == "aiQueryWebSocket";
        return n;
    };
    const std::size_t before = upgrades();
    kafake::FaultRule held;
    held.route = "aiQueryWebSocket";
    held.nth = 1;
    held.fault.delay = std::chrono::milliseconds(20000);
    fake_->addFault(held);
    // Events queued before the send run right after it.
    wxEvtHandler handler;
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        handler.CallAfter([&ran] { ++ran; });
    // A send that connected would wait for the held upgrade and count it.
    EXPECT_THROW(client->send(kQuery), Poco::Net::ConnectionResetException);
    EXPECT_TRUE(pumpUntil([&] { return ran == 3; }));
    EXPECT_EQ(upgrades(), before);
    client->close();
}

TEST_F(WebSocketClientTest, RefusedUpgradesLeaveTheirAnswerAndNoThread) {
    PythonPeer python(dir_.path());
    ASSERT_TRUE(python.ready());
    const int threads = katest::threadCount();
    {
        // 401 from both peers: the answer is the last response.
        Recorder recorder;
        auto client = clientAt(fake_->url(kafake::kHttp), recorder);
        client->setCredentials(kEmail, SecretValue(std::string("wrong")));
        try {
            client->open("aiQueryWebSocket");
            ADD_FAILURE() << "opened";
        } catch (const Poco::Net::HTTPException& e) {
            EXPECT_EQ(e.code(), 401);
        }
        EXPECT_EQ(client->getLastResponse().getStatusCode(), 401);
        EXPECT_NE(client->getLastResponse().getBody().find("KAE05"), std::string::npos);
        EXPECT_FALSE(client->isConnected());
    }
    {
        Recorder recorder;
        auto client = clientAt(python.url(), recorder);
        client->setCredentials(kEmail, SecretValue(std::string("wrong")));
        EXPECT_THROW(client->open("echo"), Poco::Net::HTTPException);
        EXPECT_EQ(client->getLastResponse().getStatusCode(), 401);
    }
    {
        // 403 with the terms' reason, readable from the last response.
        auto account = *fake_->account(kEmail);
        Recorder recorder;
        auto client = clientAt(fake_->url(kafake::kHttp), recorder);
        account.terms = kafake::Terms::Outdated;
        fake_->addAccount(account);
        EXPECT_THROW(client->open("aiQueryWebSocket"), Poco::Net::HTTPException);
        EXPECT_EQ(client->getLastResponse().getStatusCode(), 403);
        EXPECT_NE(client->getLastResponse().getBody().find("\"KAE15\""), std::string::npos);
        account.terms = kafake::Terms::Valid;
        fake_->addAccount(account);
    }
    {
        // A wrong accept value: code 5, no thread started.
        kafake::FaultRule rule;
        rule.route = "aiQueryWebSocket";
        rule.fault.wrongWebSocketAccept = true;
        fake_->addFault(rule);
        Recorder recorder;
        auto client = clientAt(fake_->url(kafake::kHttp), recorder);
        try {
            client->open("aiQueryWebSocket");
            ADD_FAILURE() << "opened";
        } catch (const Poco::Net::WebSocketException& e) {
            EXPECT_EQ(e.code(), 5);
            EXPECT_EQ(e.message(), "Invalid Sec-WebSocket-Accept header");
        }
        EXPECT_FALSE(client->isConnected());
        fake_->clearFaults();
    }
    EXPECT_TRUE(katest::threadsBackTo(threads)) << katest::threadNames();
}

TEST_F(WebSocketClientTest, APingIsAnsweredAndNeverDelivered) {
    eachPeer([&](bool fake, PythonPeer& python, KaWebSocketClient& client, Recorder& recorder) {
        if (fake)
            fake_->addConnectScript("aiQueryWebSocket",
                                    {step(kafake::StreamStep::Kind::Ping, "are you there")});
        client.open(fake ? "aiQueryWebSocket" : "ping");
        const auto pongSeen = [&] {
            if (!fake)
                return python.log().find("pong") != std::string::npos;
            for (const auto& frame : fake_->frames())
                if (frame.fromClient && frame.opcode == 10 && frame.payload == "are you there")
                    return true;
            return false;
        };
        EXPECT_TRUE(pumpUntil(pongSeen));
        pumpUntil([] { return false; }, 100);
        EXPECT_TRUE(recorder.batches.empty());
        EXPECT_TRUE(recorder.codes.empty());
        client.close();
    });
}

// A control frame carries at most 125 bytes and is never fragmented: a ping of 125 is answered,
// a longer one or one without FIN is a protocol error that closes the connection with 1002,
// unanswered and never delivered, with one close frame on the connection and an error that says
// what was wrong.
TEST_F(WebSocketClientTest, APingOverAHundredAndTwentyFiveBytesEndsTheConnection) {
    const struct {
        std::size_t size;
        bool fin;
        bool answered;
        const char* told;
    } rows[] = {
        {125, true, true, ""},
        {126, true, false, "control frame of 126 bytes"},
        {1000000, true, false, "control frame of 1000000 bytes"},
        {4, false, false, "control frame without FIN"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + (row.fin ? "" : " without FIN"));
        Recorder recorder;
        auto client = clientAt(fake_->url(kafake::kHttp), recorder);
        fake_->clearRecorder();
        const std::string payload(row.size, 'p');
        fake_->addConnectScript("aiQueryWebSocket",
                                {step(row.fin ? kafake::StreamStep::Kind::Ping
                                              : kafake::StreamStep::Kind::UnfinishedPing,
                                      payload)});
        client->open("aiQueryWebSocket");
        const auto fromClient = [&](int opcode) -> std::optional<std::string> {
            for (const auto& frame : fake_->frames())
                if (frame.fromClient && frame.opcode == opcode)
                    return frame.payload;
            return std::nullopt;
        };
        if (row.answered) {
            EXPECT_TRUE(pumpUntil([&] { return fromClient(10) == payload; }));
            EXPECT_TRUE(client->isConnected());
            EXPECT_TRUE(recorder.codes.empty());
        } else {
            ASSERT_TRUE(pumpUntil([&] { return fromClient(8).has_value(); }));
            const std::string close = *fromClient(8);
            ASSERT_GE(close.size(), 2U);
            EXPECT_EQ((static_cast<unsigned char>(close[0]) << 8) |
                          static_cast<unsigned char>(close[1]),
                      1002);
            EXPECT_TRUE(pumpUntil([&] { return !recorder.codes.empty(); }));
            EXPECT_EQ(recorder.codes, std::vector<int>{1002});
            ASSERT_EQ(recorder.messages.size(), 1U);
            EXPECT_NE(recorder.messages[0].find(row.told), std::string::npos)
                << recorder.messages[0];
            EXPECT_FALSE(fromClient(10).has_value());
            EXPECT_FALSE(client->isConnected());
        }
        EXPECT_TRUE(recorder.batches.empty());
        client->close();
        if (!row.answered) {
            // The client's own close after the 1002 sends no second close frame: the fake has
            // seen the connection end after the one close frame.
            ASSERT_TRUE(pumpUntil([&] {
                for (const auto& connection : fake_->connections())
                    if (connection.closed)
                        return true;
                return false;
            }));
            int closes = 0;
            for (const auto& frame : fake_->frames())
                closes += frame.fromClient && frame.opcode == 8 ? 1 : 0;
            EXPECT_EQ(closes, 1);
        }
    }
}

TEST_F(WebSocketClientTest, FramesBeforeTheLoopRunsComeAsOneBatch) {
    eachPeer([&](bool fake, PythonPeer& python, KaWebSocketClient& client, Recorder& recorder) {
        if (fake)
            fake_->addConnectScript("aiQueryWebSocket",
                                    {step(kafake::StreamStep::Kind::Send, "message 1"),
                                     step(kafake::StreamStep::Kind::Send, "message 2"),
                                     step(kafake::StreamStep::Kind::Send, "message 3")});
        client.open(fake ? "aiQueryWebSocket" : "three");
        // Deliberately no event loop while the three arrive (half a second is ample on
        // loopback): their three notices are all queued before the first is handled.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        katest::pumpPending();
        ASSERT_EQ(recorder.batches.size(), 3u);
        EXPECT_EQ(recorder.batches[0],
                  (std::list<std::string>{"message 1", "message 2", "message 3"}));
        EXPECT_TRUE(recorder.batches[1].empty());
        EXPECT_TRUE(recorder.batches[2].empty());
        client.close();
    });
}

TEST_F(WebSocketClientTest, SocketsOpenOnlyOnTheServicesHostAndScheme) {
    Poco::Net::ServerSocket elsewhere(Poco::Net::SocketAddress("127.0.0.2", 0));
    const std::string port = std::to_string(elsewhere.address().port());
    struct Case {
        const char* what;
        std::string base;
        std::string link;
    };
    const std::vector<Case> cases = {
        {"another loopback host", fake_->url(kafake::kHttp), "ws://127.0.0.2:" + port + "/x"},
        {"another port of the service's host", fake_->url(kafake::kHttp),
         "ws://127.0.0.1:" + std::to_string(fake_->port(kafake::kHttps)) +
             "/karecognition/ai/ws/query"},
        {"ws under an https session", fake_->url(kafake::kHttps),
         "ws://127.0.0.1:" + std::to_string(fake_->port(kafake::kHttp)) +
             "/karecognition/ai/ws/query"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = KaWebSocketClient::create(c.base, kEmail, SecretValue(kPassword), "1.0");
        client->restoreHalNavigationPoint(
            {RestResponse(200, R"({"_links":{"self":{"href":"/"},"socket":{"href":")" + c.link +
                                   R"("}}})"),
             {}});
        fake_->clearRecorder();
        EXPECT_THROW(client->open("socket"), std::invalid_argument);
        EXPECT_FALSE(client->isConnected());
        EXPECT_TRUE(fake_->requests().empty());
    }
    EXPECT_FALSE(elsewhere.poll(Poco::Timespan(0, 100000), Poco::Net::Socket::SELECT_READ));
}

TEST_F(WebSocketClientTest, APeerThatNeverAnswersTheUpgradeTimesOut) {
    // Accepts the connection and stays silent.
    Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int threads = katest::threadCount();
    const std::string base = "http://127.0.0.1:" + std::to_string(silent.address().port());
    auto client = KaWebSocketClient::create(base, kEmail, SecretValue(kPassword), "1.0");
    client->setTimeoutForTests(std::chrono::milliseconds(300));
    client->setMaxRetries(1);
    client->restoreHalNavigationPoint(
        {RestResponse(200, R"({"_links":{"self":{"href":"/"},"socket":{"href":"ws://127.0.0.1:)" +
                               std::to_string(silent.address().port()) + R"(/x"}}})"),
         {}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client->open("socket"), Poco::TimeoutException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(client->isConnected());
    // The REST side has its session back afterwards: a request reaches the (silent) server and
    // ends at its deadline.
    EXPECT_EQ(
        [&] {
            try {
                client->resourceGetUrl(base + "/karecognition/resources");
            } catch (const Poco::Net::HTTPException& e) {
                return e.code();
            }
            return 0;
        }(),
        503);
    client.reset();
    EXPECT_TRUE(katest::threadsBackTo(threads)) << katest::threadNames();
}

TEST_F(WebSocketClientTest, TheInjectorRefusesBeforeAnyTraffic) {
    Recorder recorder;
    auto client = clientAt(fake_->url(kafake::kHttp), recorder);
    fake_->clearRecorder();
    auto* injector = TransportFaultInjector::getInstance();
    ASSERT_TRUE(injector->toggleAIDialogMaintenance());
    try {
        client->open("aiDialogWebSocket");
        ADD_FAILURE() << "opened";
    } catch (const Poco::Net::HTTPException& e) {
        EXPECT_EQ(e.code(), 503);
    }
    injector->toggleAIDialogMaintenance();
    EXPECT_EQ(client->getLastResponse().getStatusCode(), 503);
    EXPECT_TRUE(fake_->requests().empty());
    // A rel name the root does not link opens nothing.
    EXPECT_NO_THROW(client->open("noSuchSocket"));
    EXPECT_FALSE(client->isConnected());
}

TEST_F(WebSocketClientTest, CloseFromASlotAndDestructionWithEventsQueued) {
    const int threads = katest::threadCount();
    {
        Recorder recorder;
        auto client = clientAt(fake_->url(kafake::kHttp), recorder);
        recorder.onMessage = [](KaWebSocketClient& sender) { sender.close(); };
        client->open("aiQueryWebSocket");
        client->send(kQuery);
        ASSERT_TRUE(pumpUntil([&] { return !recorder.batches.empty(); }));
        EXPECT_FALSE(client->isConnected());
    }
    EXPECT_TRUE(katest::threadsBackTo(threads)) << katest::threadNames();
    {
        Recorder recorder;
        {
            auto client = clientAt(fake_->url(kafake::kHttp), recorder);
            fake_->addConnectScript("aiQueryWebSocket",
                                    {step(kafake::StreamStep::Kind::Send, "queued")});
            client->open("aiQueryWebSocket");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (fake_->frames().empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        katest::pumpPending();
        EXPECT_TRUE(recorder.batches.empty());
    }
    EXPECT_TRUE(katest::threadsBackTo(threads)) << katest::threadNames();
}

} // namespace

namespace {

// A frame that pauses in its middle longer than the wait for a frame to begin is still read
// whole, and the frame after it too; a masked frame from the server is a protocol error that
// the client answers with the close status 1002.
TEST_F(WebSocketClientTest, SplitFramesArriveWholeAndMaskedOnesCloseTheConnection) {
    PythonPeer python(dir_.path());
    ASSERT_TRUE(python.ready());
    {
        Recorder recorder;
        auto client = clientAt(python.url(), recorder);
        client->open("split");
        ASSERT_TRUE(
            pumpUntil([&] { return recorder.received() >= 2 || !recorder.codes.empty(); }, 15000));
        std::vector<std::string> messages;
        for (const auto& batch : recorder.batches)
            messages.insert(messages.end(), batch.begin(), batch.end());
        EXPECT_EQ(messages, (std::vector<std::string>{"first-part", "second"}));
        EXPECT_TRUE(recorder.codes.empty()) << recorder.messages.front();
        client->close();
    }
    {
        Recorder recorder;
        auto client = clientAt(python.url(), recorder);
        client->open("masked");
        ASSERT_TRUE(pumpUntil([&] { return !recorder.codes.empty(); }, 15000));
        EXPECT_EQ(recorder.codes.front(), IWebSocket::MASKED_FRAME_ERROR);
        EXPECT_TRUE(recorder.batches.empty());
        EXPECT_FALSE(client->isConnected());
        // The close frame went out before the connection ends; the peer reads it then.
        client->close();
        EXPECT_TRUE(
            pumpUntil([&] { return python.log().find("close 1002") != std::string::npos; }, 15000))
            << python.log();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The opening against a server that never lets it complete: the stop and the deadline end it
// in every phase, long before the socket layer's own time-outs would.

namespace {

using katest::HostileServer;
using Behaviour = HostileServer::Behaviour;
using std::chrono::milliseconds;

struct OpeningPhase {
    const char* name;
    Behaviour behaviour;
    /// The link's scheme; the client's session is "https" for "wss" and "http" for "ws".
    const char* scheme;
    /// Whether the server sees the phase begin: it accepts the connection.
    bool accepted;
};

const OpeningPhase kOpeningPhases[] = {
    // A full queue of the listening socket: the connection attempt hangs.
    {"connect, plain", Behaviour::NeverAccept, "ws", false},
    {"connect, before TLS", Behaviour::NeverAccept, "wss", false},
    // Accepted, and the TLS ClientHello never answered.
    {"TLS handshake", Behaviour::SilentAfterAccept, "wss", true},
    // Accepted, the upgrade request read by nobody and never answered.
    {"upgrade answer", Behaviour::SilentAfterAccept, "ws", true},
};

/// A client of the misbehaving server whose root links "socket" to it.
std::unique_ptr<KaWebSocketClient> clientOf(const HostileServer& server, const OpeningPhase& phase,
                                            milliseconds timeout) {
    const bool secure = std::string(phase.scheme) == "wss";
    auto client = KaWebSocketClient::create(server.url(secure ? "https" : "http"), kEmail,
                                            SecretValue(kPassword), "1.0");
    client->setMaxRetries(1);
    client->setTimeoutForTests(timeout);
    client->restoreHalNavigationPoint(
        {RestResponse(200, R"({"_links":{"self":{"href":"/"},"socket":{"href":")" +
                               std::string(phase.scheme) +
                               "://127.0.0.1:" + std::to_string(server.port()) + R"(/x"}}})"),
         {}});
    return client;
}

/// How an opening ended, as the caller of `open` sees it.
enum class Outcome { Running, Opened, Stopped, TimedOut, OtherNetError, Other };

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Running:
        return "still running";
    case Outcome::Opened:
        return "opened";
    case Outcome::Stopped:
        return "stopped";
    case Outcome::TimedOut:
        return "timed out";
    case Outcome::OtherNetError:
        return "another network error";
    case Outcome::Other:
        return "another failure";
    }
    return "?";
}

/// `open("socket")` on a thread of its own, so that the test waits for its end with a cap.
class OpeningThread {
public:
    explicit OpeningThread(KaWebSocketClient& client)
        : thread_([this, &client] {
              Outcome outcome = Outcome::Other;
              try {
                  client.open("socket");
                  outcome = Outcome::Opened;
              } catch (const Poco::TimeoutException&) {
                  outcome = Outcome::TimedOut;
              } catch (const Poco::Net::NetException& e) {
                  message_ = e.displayText();
                  outcome = e.message() == "The opening was stopped" ? Outcome::Stopped
                                                                     : Outcome::OtherNetError;
              } catch (const std::exception& e) {
                  message_ = e.what();
              }
              std::lock_guard lock(mutex_);
              outcome_ = outcome;
              ended_.notify_all();
          }) {}
    ~OpeningThread() { thread_.join(); }
    OpeningThread(const OpeningThread&) = delete;
    OpeningThread& operator=(const OpeningThread&) = delete;

    /// The outcome once the opening ended, waiting at most `cap`; Running when it had not.
    Outcome waitForEnd(milliseconds cap) {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, cap, [this] { return outcome_ != Outcome::Running; });
        return outcome_;
    }
    /// The failure's text, once ended.
    std::string message() {
        std::lock_guard lock(mutex_);
        return message_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    Outcome outcome_ = Outcome::Running;
    std::string message_;
    std::thread thread_;
};

/// Waits until `reached` holds, up to `cap`.
template <typename Condition> bool waitUntil(Condition&& reached, milliseconds cap) {
    const auto end = std::chrono::steady_clock::now() + cap;
    while (!reached()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

} // namespace

TEST(WebSocketOpeningBoundsTest, AStopFromAnotherThreadEndsTheOpeningInEveryPhase) {
    // The opening's own deadline is far away: only the stop can end it within the wait.
    constexpr milliseconds hold(60000);
    constexpr milliseconds cap(15000);
    const int threads = katest::threadCount();
    for (const OpeningPhase& phase : kOpeningPhases) {
        SCOPED_TRACE(phase.name);
        HostileServer server(phase.behaviour);
        auto client = clientOf(server, phase, hold);
        Outcome outcome = Outcome::Running;
        {
            OpeningThread opening(*client);
            // The phase has begun once the server took the connection (an attempt at a full
            // queue cannot be seen: it hangs from its start); the stop comes 0.3 s into it.
            if (phase.accepted) {
                EXPECT_TRUE(waitUntil([&] { return server.accepted() > 0; }, cap));
            }
            if (opening.waitForEnd(milliseconds(300)) == Outcome::Running)
                client->requestStop();
            outcome = opening.waitForEnd(cap);
            if (outcome == Outcome::Running)
                ADD_FAILURE() << "the stop did not end the opening; joined at its deadline";
        }
        EXPECT_EQ(outcome, Outcome::Stopped) << outcomeName(outcome);
        EXPECT_FALSE(client->isConnected());
        EXPECT_EQ(server.accepted(), phase.accepted ? 1 : 0);
    }
    EXPECT_TRUE(katest::threadsBackTo(threads)) << katest::threadNames();
}

TEST(WebSocketOpeningBoundsTest, TheDeadlinePassingInEveryPhaseFailsTheOpening) {
    constexpr milliseconds timeout(700);
    const int threads = katest::threadCount();
    for (const OpeningPhase& phase : kOpeningPhases) {
        SCOPED_TRACE(phase.name);
        HostileServer server(phase.behaviour);
        auto client = clientOf(server, phase, timeout);
        Outcome outcome = Outcome::Running;
        std::string message;
        {
            OpeningThread opening(*client);
            outcome = opening.waitForEnd(milliseconds(20000));
            message = opening.message();
        }
        EXPECT_EQ(outcome, Outcome::TimedOut) << outcomeName(outcome) << ": " << message;
        EXPECT_FALSE(client->isConnected());
        // The connection reached the phase that stalled, and no further.
        EXPECT_EQ(server.accepted(), phase.accepted ? 1 : 0);
        EXPECT_EQ(server.requestsRead(), 0);
        // The REST requests are not stopped by the opening's end: the next one starts and
        // meets the same server's silence as its own connection error.
        const auto before = server.accepted();
        EXPECT_EQ(
            [&] {
                try {
                    client->resourceGetUrl(
                        server.url(std::string(phase.scheme) == "wss" ? "https" : "http") +
                        "/karecognition/resources");
                } catch (const Poco::Net::HTTPException& e) {
                    return e.code();
                }
                return 0;
            }(),
            503);
        EXPECT_EQ(server.accepted(), before + (phase.accepted ? 1 : 0));
    }
    EXPECT_TRUE(katest::threadsBackTo(threads)) << katest::threadNames();
}

// The upgrade goes through the client's proxy as its REST requests do: through a tunnel, with
// the proxy's credentials for the proxy only and the service's for the service. Over the TLS
// connection frames then go both ways at once (under ThreadSanitizer: the receive thread's
// reads and the other threads' writes never share the TLS state at the same time).
TEST_F(WebSocketClientTest, OverTlsTheUpgradeGoesThroughTheProxysTunnelAndFramesGoBothWays) {
    katest::EnvironmentOverride trust("SSL_CERT_FILE", fake_->authorityFile().c_str());
    katest::ConnectProxy tunnel("Basic cHU6cHJveHktc2VjcmV0LTM="); // pu:proxy-secret-3
    Recorder recorder;
    const std::string base = fake_->url(kafake::kHttps);
    auto client = KaWebSocketClient::create(base, kEmail, SecretValue(kPassword), "1.0");
    client->setMaxRetries(1);
    client->setTimeoutForTests(milliseconds(5000));
    client->setProxy("pu:proxy-secret-3@127.0.0.1:" + std::to_string(tunnel.port()));
    clientConnections += client->connect(KaWSEvent::MSG_RECEIVED, &Recorder::onReceived, &recorder);
    clientConnections += client->connect(KaWSEvent::MSG_SENDED, &Recorder::onSent, &recorder);
    clientConnections += client->connect(KaWSEvent::WS_ERROR, &Recorder::onError, &recorder);
    ASSERT_TRUE(client->resourceGetUrl(base + "/karecognition/resources"));
    fake_->addConnectScript("aiQueryWebSocket",
                            {step(kafake::StreamStep::Kind::Send, "tunnelled")});
    fake_->clearRecorder();
    client->open("aiQueryWebSocket");
    EXPECT_TRUE(client->isConnected());
    ASSERT_TRUE(pumpUntil([&] { return recorder.received() > 0 || !recorder.codes.empty(); }));
    ASSERT_EQ(recorder.received(), 1u);
    EXPECT_EQ(recorder.batches.front().front(), "tunnelled");
    client->send(kQuery);
    ASSERT_TRUE(pumpUntil([&] {
        return (recorder.sent == 1 && recorder.received() >= 2) || !recorder.codes.empty();
    }));
    EXPECT_TRUE(recorder.codes.empty()) << recorder.messages.front();
    ASSERT_EQ(fake_->streamRequests().size(), 1u);
    EXPECT_EQ(fake_->streamRequests().front().text, kQuery);
    client->close();

    const auto tunnels = tunnel.requests();
    ASSERT_EQ(tunnels.size(), 2u); // the root's request, then the upgrade
    const std::string hostPort = "127.0.0.1:" + std::to_string(fake_->port(kafake::kHttps));
    for (const auto& connect : tunnels) {
        EXPECT_EQ(connect.target, hostPort);
        EXPECT_TRUE(connect.hasHeader("Proxy-Authorization"));
        EXPECT_FALSE(connect.hasHeader("Authorization"));
    }
    const auto seen = fake_->requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().route, "aiQueryWebSocket");
    EXPECT_TRUE(seen.front().header("Authorization").has_value());
    EXPECT_FALSE(seen.front().header("Proxy-Authorization").has_value());
}
