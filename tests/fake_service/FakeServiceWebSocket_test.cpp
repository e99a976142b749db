// The fake's WebSocket routes and AI resources as a python3-websockets client and a raw socket
// client see them.
#include "FakeServiceFixture.h"
#include "Json.h"

#include <functional>

namespace {

using namespace fakesvc;

// Has to match the account that SetUp adds.
const std::string kUser = "w@example.test:Socket-pass-1";
const std::string kPython = "/usr/bin/python3";

// Fills only the fields most steps need; closeCode, size, rawPayload and styles keep their
// defaults until a test sets them on the returned step. Without a delay the step follows the one
// before it at once.
kafake::StreamStep step(kafake::StreamStep::Kind kind, std::string text = {},
                        std::chrono::milliseconds delay = {}) {
    kafake::StreamStep made;
    made.kind = kind;
    made.text = std::move(text);
    made.delay = delay;
    return made;
}

/// A text as a JSON string (the requests go into the clients' plans as strings).
std::string json(const std::string& text) {
    // The text is wrapped as a JSON string value and dumped, so its quotes are escaped: {"a":1}
    // becomes "{\"a\":1}", ready to be an array element of a plan.
    kafake::Json value(kafake::jsonText(text));
    return kafake::dumpJson(value.get());
}

// The content is pasted in without escaping, so callers must pass text free of quotes, backslashes
// and control characters.
std::string queryRequest(int llmId, const std::string& content) {
    return R"({"llmId":)" + std::to_string(llmId) +
           R"(,"conversation":[{"originType":"INTERVIEW","speaker":"Anna","content":")" + content +
           R"("}]})";
}

// Runs an external Python client against the in-process fake. client() writes a plan, runs the
// script and points lastBody_ at its result, so the jq() helper that reads HTTP answers reads
// WebSocket results as well.
class FakeServiceWebSocketTest : public FakeServiceControlTest {
protected:
    void SetUp() override {
        // The base class has to be set up first, because the lines below already use fake_.
        FakeServiceControlTest::SetUp();
        kafake::Account account;
        account.email = "w@example.test";
        account.password = "Socket-pass-1";
        fake_->addAccount(account);
    }

    // WebSocket routes share the plain HTTP listener, so only the scheme differs from an ordinary
    // link.
    std::string wsUrl(const std::string& route) const {
        return "ws://127.0.0.1:" + std::to_string(fake_->port(kafake::kHttp)) + fake_->href(route);
    }

    /// Runs ws_client.py; jq then reads its JSON result.
    void client(const std::string& mode, const std::string& route, const std::string& plan,
                const std::string& credentials = kUser) {
        // The counter goes up here and is reused for the output name, so a second call writes
        // plan2.json and client2.json and leaves the first pair in place.
        const auto planFile = dir_ / ("plan" + std::to_string(++plans_) + ".json");
        katest::writeFile(planFile, plan);
        const auto out = dir_ / ("client" + std::to_string(plans_) + ".json");
        // The 60-second limit turns a hanging client into a non-zero exit status. The mode goes
        // into the command unquoted, so it has to be a plain word such as library or raw.
        const auto run =
            runCommand("timeout 60 " + kPython + " " + shellQuote(kScripts + "/ws_client.py") +
                       " " + mode + " " + shellQuote(wsUrl(route)) + " " + shellQuote(credentials) +
                       " " + shellQuote(planFile.string()) + " > " + shellQuote(out.string()));
        // A failed ASSERT leaves only this helper, not the calling test; lastBody_ then still
        // names the earlier result.
        ASSERT_EQ(run.status, 0) << run.output;
        lastBody_ = out.string();
    }

    int plans_ = 0;
};

// The refusals are made with the raw client, which reports the status, headers and body of an
// answer that is not an upgrade.
TEST_F(FakeServiceWebSocketTest, UpgradesAndTheirRefusals) {
    // Basic auth and a round trip with the default script.
    client("library", "aiQueryWebSocket", "[" + json(queryRequest(3, "Hallo")) + "]");
    EXPECT_EQ(jq(".handshake"), "ok");
    // The default script sends three messages, and the first repeats the request's llmId, here 3.
    EXPECT_EQ(jq(".answers[0] | map(.data) | join(\"|\")"),
              R"({"responseCode":"BEGIN_OF_STREAM","llmId":3}|This is the fake service's )"
              R"(answer.|{"responseCode":"END_OF_STREAM"})");

    // One upgrade attempt. arrange changes the fake just before it, headers is a JSON object for
    // the client's plan in which null stands for a header left out, and reason is compared only
    // when the status is not 101.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string route;
        std::string credentials;
        std::string headers;
        int status;
        std::string reason;
    };
    // The two AI query maintenance cases belong together: the same setting closes the query route
    // with 503 and leaves the dialog route open with 101. A missing version header and an
    // unsupported version get different statuses, 400 and 426.
    const std::vector<Case> cases = {
        {"wrong password", [] {}, "aiQueryWebSocket", "w@example.test:wrong", "{}", 401, "KAE05"},
        {"terms outdated",
         [&] {
             // Works on a copy, which takes effect only when it is added again under the same
             // address.
             auto account = *fake_->account("w@example.test");
             account.terms = kafake::Terms::Outdated;
             fake_->addAccount(account);
         },
         "aiDialogWebSocket", kUser, "{}", 403, "KAE15"},
        {"global maintenance, query",
         [&] {
             // The last value, 5, is the number of seconds that must come back in Retry-After.
             fake_->setMaintenance({true, false, false, 5});
         },
         "aiQueryWebSocket", kUser, "{}", 503, "KAS01"},
        {"global maintenance, dialog",
         [&] {
             fake_->setMaintenance({true, false, false, 5});
         },
         "aiDialogWebSocket", kUser, "{}", 503, "KAS01"},
        {"AI query maintenance, query",
         [&] {
             fake_->setMaintenance({false, true, false, 5});
         },
         "aiQueryWebSocket", kUser, "{}", 503, "KAS01"},
        {"AI query maintenance, dialog",
         [&] {
             fake_->setMaintenance({false, true, false, 5});
         },
         "aiDialogWebSocket", kUser, "{}", 101, ""},
        {"no version header", [] {}, "aiQueryWebSocket", kUser, R"({"Sec-WebSocket-Version":null})",
         400, "KAE00"},
        {"another version", [] {}, "aiQueryWebSocket", kUser, R"({"Sec-WebSocket-Version":"8"})",
         426, "KAE00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What a case arranges stays in the fake, so maintenance and terms are put back before
        // every case. Otherwise the outdated terms of the second case would still be in place for
        // the later ones.
        fake_->setMaintenance({});
        auto account = *fake_->account("w@example.test");
        account.terms = kafake::Terms::Valid;
        fake_->addAccount(account);
        c.arrange();
        // The plan sets the read time to zero, as only the answer to the upgrade matters here.
        client("raw", c.route, R"({"readSeconds":0,"headers":)" + c.headers + "}", c.credentials);
        EXPECT_EQ(jq(".status"), std::to_string(c.status));
        if (c.status != 101) {
            // The client stores the body as a string, so it has to be parsed before its reason can
            // be read.
            EXPECT_EQ(jq(".body | fromjson | .reason"), c.reason);
        }
        if (c.status == 503) {
            EXPECT_EQ(jq(".headers[\"Retry-After\"]"), "5");
        }
    }
    fake_->setMaintenance({});

    // A 101 whose accept value does not match the key: the python client refuses it.
    kafake::FaultRule rule;
    // The fault changes only the accept value, so the refusal comes from the client's own
    // handshake check and not from the server.
    rule.route = "aiQueryWebSocket";
    rule.fault.wrongWebSocketAccept = true;
    fake_->addFault(rule);
    client("library", "aiQueryWebSocket", "[" + json(queryRequest(3, "Hallo")) + "]");
    EXPECT_NE(jq(".handshake"), "ok");
    // The error has to name the header; a handshake that failed for another reason would pass the
    // line above.
    EXPECT_NE(jq(".handshake").find("Sec-WebSocket-Accept"), std::string::npos) << jq(".");
}

// The raw client lists single frames with opcode, fin bit and mask, which a library would hide.
// Opcode 1 is text, 0 a continuation, 8 a close and 10 a pong.
TEST_F(FakeServiceWebSocketTest, FramesAsTheClientReceivesThem) {
    using Kind = kafake::StreamStep::Kind;
    // A case with an empty script queues nothing and shows how the fake itself reacts to what the
    // client sends.
    struct Case {
        const char* what;
        kafake::StreamScript script;
        std::string send;
        /// jq over the client's result, printing true.
        std::string check;
    };
    kafake::StreamStep policy = step(Kind::Close, "policy");
    policy.closeCode = 1008;
    kafake::StreamStep oneByte = step(Kind::Close);
    // A valid close payload is empty or at least two bytes long, so a single byte can only be sent
    // through rawPayload, which bypasses the code and the reason.
    oneByte.rawPayload = "A";
    kafake::StreamStep fragments = step(Kind::Fragments, "abcdefghij");
    // The size is the number of frames, not their length: the ten letters arrive in exactly three
    // frames, and only the last has the fin bit set.
    fragments.size = 3;
    kafake::StreamStep oversize = step(Kind::Oversize);
    // One byte more than the 1024 that the stream test below takes as the client's limit.
    oversize.size = 1025;
    const std::vector<Case> cases = {
        {"close 1008 with its reason",
         {policy},
         "[]",
         ".frames[0] | .opcode == 8 and .payload == \"\\u0003\\u00f0policy\""},
        {"a one-byte close payload",
         {oneByte},
         "[]",
         ".frames[0] | .opcode == 8 and .payload == \"A\""},
        {"a message in continuation frames",
         {fragments},
         "[]",
         "[.frames[:3][] | [.opcode, .fin]] == [[1, false], [0, false], [0, true]] and "
         "([.frames[:3][].payload] | join(\"\")) == \"abcdefghij\""},
        {"an oversize frame",
         {oversize},
         "[]",
         ".frames[0] | .opcode == 1 and (.payload | length) == 1025"},
        {"a TCP close without close frame",
         {step(Kind::Drop)},
         "[]",
         ".frames == [{\"end\": \"tcp\"}]"},
        {"server frames are never masked",
         {step(Kind::Send, "hi")},
         "[]",
         ".frames[0] | .masked == false and .payload == \"hi\""},
        {"an unmasked client frame ends the connection with 1002",
         {},
         R"([{"text":"{}","unmasked":true}])",
         "[.frames[] | select(.opcode == 8)][0].payload | startswith(\"\\u0003\\u00ea\")"},
        {"a request of the wrong shape gets 1008",
         {},
         R"([{"text":"{\"llmId\":\"x\"}"}])",
         "[.frames[] | select(.opcode == 8)][0].payload == \"\\u0003\\u00f0\\\"llmId\\\" must be "
         "an integer\""},
        {"a 300 KB client frame is read whole",
         {},
         R"([{"size":300000}])",
         "[.frames[] | select(.opcode == 8)][0].payload | startswith(\"\\u0003\\u00f0\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing per case also means that the recorder holds only the last case after the loop.
        // The checks below rely on that, so the 300 KB case has to stay last.
        fake_->clearRecorder();
        if (!c.script.empty())
            fake_->addConnectScript("aiQueryWebSocket", c.script);
        // Two seconds of reading leave time for the fake's frames and for the end of the
        // connection.
        client("raw", "aiQueryWebSocket", R"({"readSeconds":2,"send":)" + c.send + "}");
        EXPECT_EQ(jq("(" + c.check + ") | tostring"), "true") << jq(".frames");
    }
    // The recorder kept the 300 KB frame whole and the refused request with its problem.
    const auto frames = fake_->frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.front().fromClient);
    // The plan gave only a size, and the client filled the frame with that many x characters.
    EXPECT_EQ(frames.front().payload, std::string(300000, 'x'));
    const auto requests = fake_->streamRequests();
    ASSERT_FALSE(requests.empty());
    // The refused text is not JSON at all, so its problem differs from that of the case with a
    // wrong llmId.
    EXPECT_EQ(requests.back().problem, "the request is not a JSON object");

    // A ping with a payload comes back as a pong the recorder holds.
    fake_->clearRecorder();
    // The library client answers pings by itself, and a pong has to carry the payload of its ping,
    // so the text shows which ping was answered.
    fake_->addConnectScript("aiQueryWebSocket", {step(Kind::Ping, "are you there")});
    client("library", "aiQueryWebSocket", "[" + json(queryRequest(1, "x")) + "]");
    EXPECT_EQ(jq(".handshake"), "ok");
    bool pong = false;
    // The recorder also holds the request and the fake's own frames, so the pong is searched for
    // and not expected at a fixed place.
    for (const auto& frame : fake_->frames())
        pong = pong || (frame.fromClient && frame.opcode == 10 && frame.payload == "are you there");
    EXPECT_TRUE(pong);

    // The python library reassembles the continuation frames into one message.
    fake_->addConnectScript("aiQueryWebSocket", {fragments});
    // The plan has null where a request would stand, since the connect script sends its message
    // unasked.
    client("library", "aiQueryWebSocket", "[null]");
    EXPECT_EQ(jq(".answers[0][0].data"), "abcdefghij");
}

// Checks one scripted answer twice: what the client received, and from the recorder's clock, when
// each message left.
TEST_F(FakeServiceWebSocketTest, ScriptedStreamsInOrderAndOnTime) {
    using Kind = kafake::StreamStep::Kind;
    using std::chrono::milliseconds;
    // The text has 3001 characters but 3002 bytes, because ü takes two in UTF-8. At 1024 bytes a
    // message that makes three pieces.
    kafake::StreamStep chunks = step(
        Kind::Chunks, std::string(1500, 'a') + "ü" + std::string(1500, 'b'), milliseconds(100));
    // Styled pieces travel inside JSON, so every message also carries its wrapper and the styles.
    // The 2009 characters therefore do not fit into two messages of 1024 bytes and need three. The
    // quotes show that the text is escaped in each piece.
    kafake::StreamStep styled = step(Kind::Chunks, "\"quoted\" " + std::string(2000, 'c'));
    styled.styles = {"BOLD", "HEADING_2"};
    // The script serves one request. {llmId} is a placeholder filled from that request, which is
    // why the client reads 7 below.
    fake_->addStreamScript(
        "aiQueryWebSocket",
        {step(Kind::Send, R"({"responseCode":"THINKING"})"),
         step(Kind::Send, R"({"responseCode":"BEGIN_OF_STREAM","llmId":{llmId}})",
              milliseconds(200)),
         chunks, styled,
         step(Kind::Send, R"({"responseCode":"END_OF_STREAM"})", milliseconds(200))});
    client("library", "aiQueryWebSocket",
           "[" + json(queryRequest(7, "first")) + "," + json(queryRequest(7, "second")) + "]");
    ASSERT_EQ(jq(".handshake"), "ok");
    // Reduces each message to a word: its responseCode, styled for other JSON objects, or plain
    // for bare text.
    EXPECT_EQ(jq(".answers[0] | map(.data | if startswith(\"{\\\"responseCode\") then "
                 "fromjson.responseCode elif startswith(\"{\") then \"styled\" else \"plain\" "
                 "end) | join(\",\")"),
              "THINKING,BEGIN_OF_STREAM,plain,plain,plain,styled,styled,styled,END_OF_STREAM");
    EXPECT_EQ(jq(".answers[0][1].data | fromjson.llmId | tostring"), "7");
    // Every message fits the client's frame limit; the pieces give the texts back whole.
    EXPECT_EQ(jq("[.answers[0][].data | utf8bytelength] | max <= 1024"), "true");
    // jq counts characters and not bytes, so 3001 also shows that ü came through in one piece.
    EXPECT_EQ(jq("[.answers[0][2:5][].data] | join(\"\") | length"), "3001");
    EXPECT_EQ(jq("[.answers[0][5:8][].data | fromjson | .text] | join(\"\") | startswith(\"\\\""
                 "quoted\\\" ccc\")"),
              "true");
    EXPECT_EQ(jq(".answers[0][5].data | fromjson.styles | join(\",\")"), "BOLD,HEADING_2");
    // The second request on the same connection gets the default answer.
    EXPECT_EQ(jq(".answers[1] | length"), "3");

    // Each message left the fake within 100 ms of its scripted moment after the request.
    const auto requests = fake_->streamRequests();
    // Asserted because the loop below reads requests[1].
    ASSERT_EQ(requests.size(), 2u);
    std::vector<long> sent;
    // Takes the fake's text frames up to the arrival of the second request, which leaves out the
    // default answer to it. Times count from the arrival of the first request.
    for (const auto& frame : fake_->frames())
        if (!frame.fromClient && frame.opcode == 1 && frame.time < requests[1].time)
            sent.push_back(static_cast<long>(
                std::chrono::duration_cast<milliseconds>(frame.time - requests[0].time).count()));
    ASSERT_EQ(sent.size(), 9u);
    // The sums of the scripted delays: 0, then 200, then 100 more for the three plain pieces,
    // which leave together. The styled pieces add no delay and stay at 300, and the end follows
    // 200 later at 500.
    const long scripted[] = {0, 200, 300, 300, 300, 300, 300, 300, 500};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // A message may never leave early, and the next line allows it less than 100 ms of
        // lateness.
        EXPECT_GE(sent[i], scripted[i]) << i;
        EXPECT_LT(sent[i], scripted[i] + 100) << i;
    }

    // A dialog request on the dialog route; the recorder holds all three, read with jq.
    client("library", "aiDialogWebSocket",
           "[" +
               json(R"({"dialogId":"dlg-1","llmId":2,"conversation":[{"originType":"USER",)"
                    R"("content":"Und?"},{"originType":"LLM","content":"Ja."}]})") +
               "]");
    EXPECT_EQ(jq(".answers[0][-1].data"), R"({"responseCode":"END_OF_STREAM"})");
    // The recorder was not cleared in this test, so it lists both query requests before the dialog
    // one. An accepted request has an empty problem, hence nothing after the last colon of each
    // entry.
    EXPECT_EQ(control("GET", "/control/stream-requests",
                      "map(\"\\(.route):\\(.request.llmId):\\(.request.conversation[0].content):"
                      "\\(.problem)\") | join(\",\")"),
              "aiQueryWebSocket:7:first:,aiQueryWebSocket:7:second:,aiDialogWebSocket:2:Und?:");
    // The two answers on the query connection already make twelve frames, nine and three, before
    // the dialog adds its own.
    EXPECT_EQ(control("GET", "/control/frames", "[.[] | select(.fromClient | not)] | length > 10"),
              "true");
}

TEST_F(FakeServiceWebSocketTest, ScriptsThroughTheControlEndpoint) {
    // Steps given as json are sent as they stand, even with an llmId of 99 for a request that
    // asked for 1, or a numeric responseCode. This lets a test send answers that a well-behaved
    // service would not.
    ASSERT_EQ(control("POST", "/control/stream-scripts", ".ok",
                      R"({"route":"aiQueryWebSocket","steps":[)"
                      R"({"json":{"responseCode":"BEGIN_OF_STREAM","llmId":99}},)"
                      R"({"kind":"send","text":"{}"},{"json":{"responseCode":5}},)"
                      R"({"json":{"text":null}},)"
                      R"({"json":{"responseCode":"API_ERROR","errorCode":"RATE_LIMIT_EXCEEDED",)"
                      R"("errorMessage":"slow down","retryAfterSeconds":30}},)"
                      R"({"json":{"responseCode":"END_OF_STREAM"}},)"
                      R"({"kind":"close","code":4000,"text":"bye"}]})"),
              "true");
    client("library", "aiQueryWebSocket", "[" + json(queryRequest(1, "x")) + "]");
    // The client's answer ends with the API_ERROR message, so the scripted END_OF_STREAM and the
    // close with 4000 are not part of it.
    EXPECT_EQ(jq(".answers[0] | map(.data) | join(\"|\")"),
              R"({"responseCode":"BEGIN_OF_STREAM","llmId":99}|{}|{"responseCode":5}|)"
              R"({"text":null}|{"responseCode":"API_ERROR","errorCode":"RATE_LIMIT_EXCEEDED",)"
              R"("errorMessage":"slow down","retryAfterSeconds":30})");
    // An unknown kind is refused when the script is posted, and the error names the field, so a
    // misspelt script does not surface later as a strange stream.
    EXPECT_NE(control("POST", "/control/stream-scripts", ".error",
                      R"({"route":"aiQueryWebSocket","steps":[{"kind":"shout"}]})")
                  .find("\"kind\""),
              std::string::npos);
    EXPECT_EQ(lastControlStatus_, 400);
}

// Covers the plain HTTP resources that go with the streams: the filtered model list, and dialogs
// with their numbering under injected statuses.
TEST_F(FakeServiceWebSocketTest, LanguageModelsAndDialogs) {
    kafake::Llm first;
    first.id = 11;
    first.slot = 2;
    first.suspensionStatus = "TOO_SLOW";
    kafake::Llm second;
    second.id = 12;
    second.slot = 1;
    second.type = "IMPULSE_SHORT";
    second.category = "ONE_LLM_SERENDIPITY";
    // Slot 0 would put this model first in the sorted list, so it shows up at once if the status
    // filter does not work.
    kafake::Llm retired;
    retired.id = 13;
    retired.slot = 0;
    retired.status = "INACTIVE";
    fake_->setLlms({first, second, retired});
    const std::string llms = absolute(fake_->href("llms"));
    // The list needs both sortField=slot and status=ACTIVE. The three queries lack both, lack the
    // status, and name another sort field.
    for (const char* query : {"", "?sortField=slot", "?status=ACTIVE&sortField=name"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(get(llms + query, kUser).status, 400);
        EXPECT_EQ(jq(".reason"), "KAE00");
    }
    ASSERT_EQ(get(llms + "?sortField=slot&status=ACTIVE", kUser).status, 200);
    // Model 12 comes first although it was added second, because slot 1 sorts before slot 2.
    // Values that were not set are printed as null.
    EXPECT_EQ(jq("._embedded.llms | map(\"\\(.id):\\(.slot):\\(.category):\\(.suspensionStatus)\") "
                 "| join(\",\")"),
              "12:1:ONE_LLM_SERENDIPITY:null,11:2:null:TOO_SLOW");
    // jq's keys come sorted. suspensionStatus is listed even though this model has none, so the
    // key is sent with a null value and not left out.
    EXPECT_EQ(jq("._embedded.llms[0] | keys | join(\",\")"),
              "apiVersion,category,connectTimeoutSeconds,id,model,name,slot,status,"
              "suspensionStatus,systemPrompt,temperature,type");
    // The test never sets a temperature, so this is the default of kafake::Llm.
    EXPECT_EQ(jq("._embedded.llms[0].temperature | tostring"), "0.7");

    const std::string dialogs = absolute(fake_->href("dialogs"));
    EXPECT_EQ(send("POST", dialogs, kUser).status, 201);
    EXPECT_EQ(jq(".id"), "dlg-1");
    EXPECT_EQ(send("POST", dialogs, kUser).status, 201);
    EXPECT_EQ(jq(".id"), "dlg-2");
    kafake::FaultRule fail;
    fail.route = "dialogs";
    // Counting starts when the rule is added: two dialogs were already made, and the rule still
    // hits the very next request.
    fail.nth = 1;
    fail.fault.status = 500;
    fake_->addFault(fail);
    EXPECT_EQ(send("POST", dialogs, kUser).status, 500);
    kafake::FaultRule ok;
    ok.route = "dialogs";
    ok.nth = 1;
    // This rule replaces the usual 201, yet the request is still carried out and returns a dialog.
    ok.fault.status = 200;
    fake_->addFault(ok);
    EXPECT_EQ(send("POST", dialogs, kUser).status, 200);
    // The number follows directly on dlg-2, so the request answered with 500 created no dialog and
    // used up no id.
    EXPECT_EQ(jq(".id"), "dlg-3");
}

} // namespace
