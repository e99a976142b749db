/*
 * Tests the update check from the server's answer to what the user sees. Static helpers come
 * first: classifying the answer, judging the download token and building addresses. The flow tests
 * then replace the fetch with a canned response, while the server tests extend the same fixture
 * but make real HTTPS requests, mostly to a local server. In both, questions and opened links go
 * to recorders installed in SetUp. The result tells apart nothing new, an offer declined, a page
 * opened and no usable outcome.
 */
#include "lifecycle/UpdateCheck.h"

#include "common/recording_launcher.h"
#include "common/test_env.h"
#include "common/tls/TlsTestServer.h"
#include "common/wx_log_capture.h"
#include "prefs/Inits.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Version.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <wx/defs.h>

using namespace std::chrono_literals;
using Kind = UpdateAnswer::Kind;

namespace {

// Records each question instead of showing it. A YES_NO question gets the answer the test has set,
// No by default; any other gets OK. No suppressed answer is ever reported.
class RecordingMessages : public UserMessages {
public:
    int answer = wxID_NO;
    std::vector<UserMessage> asked;
    int ask(const UserMessage& message) override {
        asked.push_back(message);
        return message.buttons == MessageButtons::YES_NO ? answer : wxID_OK;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
};

TEST(UpdateAnswerTest, ClassifiedByExactPrefix) {
    // The prefix must match exactly from the first byte, including case and the blank after the
    // colon, so a leading blank or byte-order mark gives NO_UPDATE. What follows is kept
    // unchanged, line ends included. Strings with a NUL carry an explicit length because
    // construction from a literal would stop there: "MESSAGE: a\0b" is 9 + 3 = 12 bytes.
    const struct {
        std::string answer;
        Kind kind;
        std::string rest;
    } cases[] = {
        {"MESSAGE: Server maintenance", Kind::MESSAGE, "Server maintenance"},
        {"MESSAGE: ", Kind::MESSAGE, ""},
        {"MESSAGE: two\nlines\r\n", Kind::MESSAGE, "two\nlines\r\n"},
        {"NEW VERSION: tok", Kind::NEW_VERSION, "tok"},
        {"NEW VERSION: tok\r\n", Kind::NEW_VERSION, "tok\r\n"},
        {"message: lower case", Kind::NO_UPDATE, ""},
        {"Message: mixed", Kind::NO_UPDATE, ""},
        {"new version: tok", Kind::NO_UPDATE, ""},
        {"MESSAGE:no blank", Kind::NO_UPDATE, ""},
        {"NEW VERSION:", Kind::NO_UPDATE, ""},
        {" MESSAGE: leading blank", Kind::NO_UPDATE, ""},
        {"", Kind::NO_UPDATE, ""},
        {"OK", Kind::NO_UPDATE, ""},
        {std::string("MESSAGE: a\0b", 12), Kind::MESSAGE, std::string("a\0b", 3)},
        {std::string("\xff\xfeM\0E\0S\0", 8), Kind::NO_UPDATE, ""},
        {"\xef\xbb\xbfMESSAGE: after a byte-order mark", Kind::NO_UPDATE, ""},
    };
    for (const auto& c : cases) {
        const UpdateAnswer answer = UpdateAnswer::classify(c.answer);
        EXPECT_EQ(answer.kind, c.kind) << c.answer;
        EXPECT_EQ(answer.rest, c.rest) << c.answer;
    }
}

TEST(UpdateCheckTest, DownloadTokenCheck) {
    // The limit is 128 characters, and an empty token is refused. Single dots pass but two in a
    // row do not. The token becomes part of an address, where a slash, '?', '&' or '#' would
    // change the meaning.
    const struct {
        std::string token;
        bool usable;
    } cases[] = {
        {"tok", true},
        {"ka-2026.3.0_linux", true},
        {"A", true},
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {"", false},
        {"tok\n", false},
        {"tok\r\n", false},
        {"tok\r\nHost: evil.example", false},
        {"a/b", false},
        {"../etc/passwd", false},
        {"..", false},
        {"a..b", false},
        {"a b", false},
        {"a%2Fb", false},
        {"a?b=c", false},
        {"a&u=b", false},
        {"a#b", false},
        {"t\xc3\xb6k", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateCheck::isUsableToken(c.token), c.usable) << c.token;
        // Both functions are held to the same flag: an address comes back exactly when the token
        // is usable, so a caller cannot build one around the check.
        EXPECT_EQ(UpdateCheck::downloadPageUrl("https://u.example/ka/update/", c.token).has_value(),
                  c.usable)
            << c.token;
    }
    EXPECT_EQ(UpdateCheck::downloadPageUrl("https://u.example/ka/update/", "ka-2026.3_x"),
              "https://u.example/ka/update/?os=linux&u=ka-2026.3_x");
}

TEST(UpdateCheckTest, AddressesAndCheckRequest) {
    // An address without a scheme gets https. The scheme is compared ignoring case and written
    // back in lower case; http and file give no address at all.
    EXPECT_EQ(UpdateCheck::normalizeAddress("127.0.0.1:8443"), "https://127.0.0.1:8443");
    EXPECT_EQ(UpdateCheck::normalizeAddress("https://u.example/ka/update/"),
              "https://u.example/ka/update/");
    EXPECT_EQ(UpdateCheck::normalizeAddress("HTTPS://u.example/"), "https://u.example/");
    EXPECT_EQ(UpdateCheck::normalizeAddress("http://u.example/"), std::nullopt);
    EXPECT_EQ(UpdateCheck::normalizeAddress("file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(UpdateCheck::checkUrl("https://u.example/ka/update/", "2026.2.0"),
              "https://u.example/ka/update/?os=linux&v=2026.2.0");
    // Unescaped, the '&' would end the version and start another parameter.
    EXPECT_EQ(UpdateCheck::checkUrl("https://u.example/", "1.0 beta&x"),
              "https://u.example/?os=linux&v=1.0%20beta%26x");
    // An address that already asks something keeps its query and fragment.
    EXPECT_EQ(UpdateCheck::checkUrl("https://u.example/up?channel=beta#top", "2026.2.0"),
              "https://u.example/up?channel=beta&os=linux&v=2026.2.0#top");
    EXPECT_EQ(UpdateCheck::downloadPageUrl("https://u.example/up?channel=beta", "ka-1"),
              "https://u.example/up?channel=beta&os=linux&u=ka-1");
    EXPECT_EQ(UpdateCheck::checkUrl("https://127.0.0.1:8443", "1"),
              "https://127.0.0.1:8443/?os=linux&v=1");
}

// Lets a test choose the server's and the user's answer, then look at what was requested, asked
// and opened. The lists grow over several runs within one test; nothing resets them in between.
class UpdateCheckFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        // The recorders are members of the fixture, so TearDown has to put the previous objects
        // back before these are destroyed.
        previousMessages = UserMessages::install(&messages);
        previousLauncher = LinkLauncher::install(&launcher);
    }
    void TearDown() override {
        UserMessages::install(previousMessages);
        LinkLauncher::install(previousLauncher);
    }

    /// Runs the check against a canned fetch result; records the request.
    int run(const std::string& body, const wxString& address = "https://u.example/ka/update/",
            const wxString& proxy = "") {
        HttpsResponse response;
        response.outcome = HttpsResponse::Outcome::OK;
        response.status = 200;
        response.body = body;
        return runWith(response, address, proxy);
    }
    int runWith(const HttpsResponse& response, const wxString& address, const wxString& proxy) {
        UpdateCheck check(address, VERSION, proxy);
        // Takes the place of the network request. It captures by reference, which holds because
        // check does not outlive this call.
        check.setFetch([&](const HttpsRequest& request) {
            requests.push_back(request);
            return response;
        });
        return check.getUpdate();
    }

    RecordingMessages messages;
    katest::RecordingLauncher launcher;
    std::vector<HttpsRequest> requests;
    UserMessages* previousMessages = nullptr;
    LinkLauncher* previousLauncher = nullptr;
};

TEST_F(UpdateCheckFlowTest, RequestIsTheLinuxCheckWithTimeOutAndLimit) {
    EXPECT_EQ(run("nothing"), UpdateCheck::NOTHING_NEW);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, std::string("https://u.example/ka/update/?os=linux&v=") + VERSION);
    EXPECT_EQ(requests[0].timeout, 5000ms);
    // 65536 bytes, the size that HugeAnswerIsCut expects in the log.
    EXPECT_EQ(requests[0].maxBodyBytes, 64u * 1024u);
    EXPECT_FALSE(requests[0].proxy);
    EXPECT_TRUE(requests[0].caFile.empty()) << "the system's authorities";
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(launcher.links.empty());
}

TEST_F(UpdateCheckFlowTest, MessageIsShownWithOkOnly) {
    katest::WxLogCapture log;
    EXPECT_EQ(run("MESSAGE: Maintenance on <b>Sunday</b>\nThanks"), UpdateCheck::NOTHING_NEW);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text, "Maintenance on <b>Sunday</b>\nThanks");
    EXPECT_EQ(messages.asked[0].buttons, MessageButtons::OK);
    EXPECT_TRUE(messages.asked[0].hintKey.empty());
    EXPECT_TRUE(launcher.links.empty());
    EXPECT_TRUE(log.contains("NO ERROR WHILE UPDATE-CHECK"));
}

TEST_F(UpdateCheckFlowTest, MessageInOtherEncodingOrWithNulIsShownReadable) {
    // Of the 14 bytes, \xff is not valid UTF-8 and becomes U+FFFD, and the NUL is dropped, which
    // leaves "a", the replacement character and "bc". The literals are split because b is a hex
    // digit and would join the escape before it.
    EXPECT_EQ(run(std::string("MESSAGE: a\xff"
                              "b\0c",
                              14)),
              UpdateCheck::NOTHING_NEW);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text, wxString::FromUTF8("a\xef\xbf\xbd"
                                                         "bc"));
}

TEST_F(UpdateCheckFlowTest, NoUpdateAnswersAskNothing) {
    // An answer that announces nothing still counts as an answer and gives NOTHING_NEW, whereas a
    // failed request gives NO_ANSWER.
    for (const char* body : {"", "message: lower case", "NEW VERSION:", "<html>error</html>"}) {
        EXPECT_EQ(run(body), UpdateCheck::NOTHING_NEW) << body;
    }
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(launcher.links.empty());
}

TEST_F(UpdateCheckFlowTest, NewVersionDeclinedOpensNothing) {
    katest::WxLogCapture log;
    messages.answer = wxID_NO;
    EXPECT_EQ(run("NEW VERSION: tok"), UpdateCheck::DECLINED);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].buttons, MessageButtons::YES_NO);
    // The first check ties the question to its text key; the second pins the English wording, so
    // it holds only while English is the active language.
    EXPECT_EQ(messages.asked[0].text, uiText("LOAD_UPDATE"));
    EXPECT_EQ(messages.asked[0].text,
              "An update is available. Would you like to open the download page?");
    EXPECT_TRUE(launcher.links.empty());
    EXPECT_TRUE(log.contains("NEW VERSION AVAILABLE"));
}

TEST_F(UpdateCheckFlowTest, NewVersionAcceptedOpensTheDownloadPage) {
    messages.answer = wxID_YES;
    // The address has no scheme or path, so both links below show it completed. The request sends
    // the running version as v, the page gets the offered token as u.
    EXPECT_EQ(run("NEW VERSION: ka-2026.3.0", "127.0.0.1:8443"), UpdateCheck::PAGE_OPENED);
    ASSERT_EQ(launcher.links.size(), 1u);
    EXPECT_EQ(launcher.links[0], "https://127.0.0.1:8443/?os=linux&u=ka-2026.3.0");
    EXPECT_EQ(requests[0].url, std::string("https://127.0.0.1:8443/?os=linux&v=") + VERSION);
}

TEST_F(UpdateCheckFlowTest, PageThatCannotOpenIsNoUpdate) {
    messages.answer = wxID_YES;
    // The user agrees but the launcher reports failure. The link is recorded all the same, and the
    // result is NO_ANSWER, not PAGE_OPENED.
    launcher.answer = false;
    EXPECT_EQ(run("NEW VERSION: tok"), UpdateCheck::NO_ANSWER);
    EXPECT_EQ(launcher.links.size(), 1u);
}

TEST_F(UpdateCheckFlowTest, UnusableTokenIsRefusedWithoutAsking) {
    messages.answer = wxID_YES;
    // The last answer has the full prefix and an empty token, so it is refused with a log entry;
    // without the blank it would count as no update.
    for (const char* body : {"NEW VERSION: tok\r\nHost: evil.example", "NEW VERSION: tok\n",
                             "NEW VERSION: ../../bin/sh", "NEW VERSION: a/b", "NEW VERSION: "}) {
        // A new capture for each answer, so that an entry from an earlier round cannot satisfy the
        // check.
        katest::WxLogCapture log;
        EXPECT_EQ(run(body), UpdateCheck::NO_ANSWER) << body;
        EXPECT_TRUE(log.contains("download token of the answer is refused")) << body;
    }
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(launcher.links.empty());
}

TEST_F(UpdateCheckFlowTest, FailedRequestIsNoAnswerAndSilent) {
    for (const auto outcome :
         {HttpsResponse::Outcome::CONNECTION_FAILED, HttpsResponse::Outcome::TIMED_OUT,
          HttpsResponse::Outcome::TLS_FAILED, HttpsResponse::Outcome::HTTP_STATUS}) {
        HttpsResponse response;
        response.outcome = outcome;
        // This body would show a message if the failed outcome were ignored.
        response.body = "MESSAGE: must not be shown";
        katest::WxLogCapture log;
        EXPECT_EQ(runWith(response, "https://u.example/", ""), UpdateCheck::NO_ANSWER);
        EXPECT_FALSE(log.contains("NO ERROR WHILE UPDATE-CHECK"));
    }
    EXPECT_TRUE(messages.asked.empty());
}

TEST_F(UpdateCheckFlowTest, ProxyPreferenceGoesToTheRequestAndNeverToTheLog) {
    // One capture spans both runs, so the final loop covers the accepted and the refused proxy
    // setting.
    katest::WxLogCapture log;
    EXPECT_EQ(run("", "https://u.example/", "anna:s3cret@proxy.example:3128"),
              UpdateCheck::NOTHING_NEW);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].proxy);
    EXPECT_EQ(requests[0].proxy->host, "proxy.example");
    EXPECT_EQ(requests[0].proxy->port, 3128);
    EXPECT_EQ(requests[0].proxy->user, "anna");
    EXPECT_EQ(requests[0].proxy->password, "s3cret");

    // Cleared so that the empty list below speaks for the second run alone. Its setting has no
    // port, which ends the check before any request.
    requests.clear();
    EXPECT_EQ(run("", "https://u.example/", "anna:s3cret@proxy.example"), UpdateCheck::NO_ANSWER);
    EXPECT_TRUE(requests.empty()) << "no direct connection behind the user's back";
    EXPECT_TRUE(log.contains("proxy setting"));
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.text.find("s3cret"), std::string::npos) << entry.text;
}

TEST_F(UpdateCheckFlowTest, PlainHttpAddressIsNotAsked) {
    // The canned answer offers a new version, so the empty lists show that the address was refused
    // before the fetch.
    EXPECT_EQ(run("NEW VERSION: tok", "http://u.example/"), UpdateCheck::NO_ANSWER);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(messages.asked.empty());
}

/// The check against a real local HTTPS server whose certificate comes from a test authority
/// that SSL_CERT_FILE makes trusted, as the program's own tests do.
class UpdateCheckServerTest : public UpdateCheckFlowTest {
protected:
    // Without setFetch the check makes its real request; the missing scheme is filled in as https.
    int check(unsigned short port, const wxString& proxy = "") {
        return UpdateCheck("127.0.0.1:" + std::to_string(port), VERSION, proxy).getUpdate();
    }
    /// The check against an address without an answer: -1 within about the time-out, silently.
    void expectNoAnswerInTime(const wxString& address, std::chrono::milliseconds atLeast) {
        // steady_clock is not moved by changes to the system time. The lower bound proves that the
        // check waited, the upper one that it did not hang.
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(UpdateCheck(address, VERSION, "").getUpdate(), UpdateCheck::NO_ANSWER);
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        EXPECT_GE(elapsed, atLeast);
        EXPECT_LT(elapsed, 10s) << "the 5-second time-out ends the check";
        EXPECT_TRUE(messages.asked.empty());
        EXPECT_TRUE(launcher.links.empty());
    }

    // The order matters, since members are built as declared and later ones use earlier ones: the
    // authority needs the folder, the server needs a certificate from the authority, and
    // SSL_CERT_FILE needs the authority's file. Destruction runs in reverse, so the folder goes
    // last.
    katest::TempDir folder;
    katest::TestAuthority authority{folder.path(), "update-test-authority"};
    // The certificate names the IP address that the checks connect to, as host verification
    // requires.
    katest::TlsTestServer server{authority.issue("update", "IP:127.0.0.1")};
    katest::EnvironmentOverride trusted{"SSL_CERT_FILE", authority.certificateFile().c_str()};
};

TEST_F(UpdateCheckServerTest, MessageFromTheServerIsShown) {
    server.setReply({200, "MESSAGE: Hello from the server", 0, false});
    EXPECT_EQ(check(server.port()), UpdateCheck::NOTHING_NEW);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text, "Hello from the server");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, std::string("/?os=linux&v=") + VERSION);
}

TEST_F(UpdateCheckServerTest, NewVersionAcceptedOpensThePageOfTheToken) {
    server.setReply({200, "NEW VERSION: tok", 0, false});
    messages.answer = wxID_YES;
    EXPECT_EQ(check(server.port()), UpdateCheck::PAGE_OPENED);
    ASSERT_EQ(launcher.links.size(), 1u);
    EXPECT_EQ(launcher.links[0],
              "https://127.0.0.1:" + std::to_string(server.port()) + "/?os=linux&u=tok");
    EXPECT_EQ(server.requests().size(), 1u) << "nothing is downloaded";
}

TEST_F(UpdateCheckServerTest, HugeAnswerIsCut) {
    katest::TlsTestServer::Reply reply;
    // 10 MiB, 160 times the limit. Cutting the body does not turn the check into a failed request:
    // the result is still NOTHING_NEW.
    reply.streamBytes = 10 * 1024 * 1024;
    server.setReply(reply);
    katest::WxLogCapture log;
    EXPECT_EQ(check(server.port()), UpdateCheck::NOTHING_NEW);
    EXPECT_TRUE(log.contains("cut at 65536 bytes"));
}

TEST_F(UpdateCheckServerTest, CertificateOfAnotherAuthorityIsNoAnswer) {
    katest::TestAuthority other(folder.path(), "other-authority");
    // The certificate fits the address; only its issuer is absent from SSL_CERT_FILE, so trust
    // alone decides the result.
    katest::TlsTestServer stranger(other.issue("stranger", "IP:127.0.0.1"));
    stranger.setReply({200, "MESSAGE: must not be shown", 0, false});
    EXPECT_EQ(check(stranger.port()), UpdateCheck::NO_ANSWER);
    EXPECT_TRUE(messages.asked.empty());
}

TEST_F(UpdateCheckServerTest, RefusedPortIsNoAnswer) {
    // A refusal can come at once, hence no lower bound.
    expectNoAnswerInTime("127.0.0.1:" + std::to_string(katest::refusedPort()), 0ms);
}

TEST_F(UpdateCheckServerTest, NoServerOfTheNameIsNoAnswer) {
    // A name that no resolver knows: the lookup fails, or the time-out ends it.
    expectNoAnswerInTime("https://no-such-update-server.invalid/ka/update/", 0ms);
}

TEST_F(UpdateCheckServerTest, ServerThatNeverAnswersIsNoAnswerAfterFiveSeconds) {
    katest::SilentServer silent;
    // The lower bound leaves 100 ms of slack below the 5000 ms time-out.
    expectNoAnswerInTime("127.0.0.1:" + std::to_string(silent.port()), 4900ms);
}

TEST_F(UpdateCheckServerTest, AnswersWithoutAnUpdateAskNothing) {
    // In the fifth entry a NUL before the colon breaks the prefix: 7 + 1 + 12 = 20 bytes. The
    // UTF-16 text has a mark of 2 bytes and 10 characters of 2 bytes each, 22 in all.
    const std::string answers[] = {
        "message: lower case",
        "Message: Mixed case",
        "new version: tok",
        "",
        std::string("MESSAGE\0: with a NUL", 20),
        // "MESSAGE: x" in UTF-16 with its byte-order mark.
        std::string("\xff\xfeM\0E\0S\0S\0A\0G\0E\0:\0 \0x\0", 22),
        "\xef\xbb\xbfMESSAGE: after a byte-order mark",
        "<html><body>Maintenance</body></html>",
    };
    for (const std::string& answer : answers) {
        server.setReply({200, answer, 0, false});
        EXPECT_EQ(check(server.port()), UpdateCheck::NOTHING_NEW) << answer;
    }
    // One request per answer shows that the check reached the server each time.
    EXPECT_EQ(server.requests().size(), std::size(answers));
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(launcher.links.empty());
}

TEST_F(UpdateCheckServerTest, MessageWithNulAndInvalidBytesIsShownReadable) {
    // The 19 bytes include \xe9, which is not valid UTF-8 here and becomes U+FFFD, and a NUL,
    // which vanishes while the blank after it stays.
    server.setReply({200, std::string("MESSAGE: caf\xe9\0 open", 19), 0, false});
    EXPECT_EQ(check(server.port()), UpdateCheck::NOTHING_NEW);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text, wxString::FromUTF8("caf\xef\xbf\xbd open"));
}

TEST_F(UpdateCheckServerTest, NewVersionDeclinedOpensNothing) {
    server.setReply({200, "NEW VERSION: tok", 0, false});
    messages.answer = wxID_NO;
    EXPECT_EQ(check(server.port()), UpdateCheck::DECLINED);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].buttons, MessageButtons::YES_NO);
    EXPECT_EQ(messages.asked[0].text,
              "An update is available. Would you like to open the download page?");
    EXPECT_TRUE(launcher.links.empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdateCheckServerTest, BadTokensAreRefusedWithoutAsking) {
    messages.answer = wxID_YES;
    // A line end after an otherwise good token is enough for refusal: the token is not trimmed
    // first.
    const char* answers[] = {
        "NEW VERSION: tok\r\nHost: evil.example",
        "NEW VERSION: tok\n",
        "NEW VERSION: tok\r",
        "NEW VERSION: a/b",
        "NEW VERSION: ../../etc/passwd",
        "NEW VERSION: a..b",
        "NEW VERSION: tok?u=x",
        "NEW VERSION: ",
    };
    for (const char* answer : answers) {
        server.setReply({200, answer, 0, false});
        katest::WxLogCapture log;
        EXPECT_EQ(check(server.port()), UpdateCheck::NO_ANSWER) << answer;
        EXPECT_TRUE(log.contains("download token of the answer is refused")) << answer;
    }
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(launcher.links.empty());
}

TEST_F(UpdateCheckServerTest, ProxyOfThePreferenceCarriesTheCheck) {
    server.setReply({200, "MESSAGE: through the proxy", 0, false});
    {
        katest::ConnectProxy proxy("Basic YW5uYTpzM2NyZXQ="); // anna:s3cret
        katest::WxLogCapture log;
        EXPECT_EQ(check(server.port(), "anna:s3cret@127.0.0.1:" + std::to_string(proxy.port())),
                  UpdateCheck::NOTHING_NEW);
        ASSERT_EQ(proxy.requests().size(), 1u);
        // CONNECT gives the proxy only the host and port of the destination; the check itself
        // travels inside the TLS connection to the server.
        EXPECT_EQ(proxy.requests()[0].target, "127.0.0.1:" + std::to_string(server.port()));
        for (const auto& entry : log.entries())
            EXPECT_EQ(entry.text.find("s3cret"), std::string::npos) << entry.text;
    }
    {
        katest::ConnectProxy proxy("");
        EXPECT_EQ(check(server.port(), "127.0.0.1:" + std::to_string(proxy.port())),
                  UpdateCheck::NOTHING_NEW);
        ASSERT_EQ(proxy.requests().size(), 1u);
        EXPECT_FALSE(proxy.requests()[0].hasHeader("Proxy-Authorization"))
            << "a proxy without user and password gets no credentials";
    }
    // Both blocks use the same server, so its two requests and the two messages below are the sum
    // of both runs.
    ASSERT_EQ(server.requests().size(), 2u);
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.hasHeader("Proxy-Authorization")) << "credentials go to the proxy";
    EXPECT_EQ(messages.asked.size(), 2u);
}

} // namespace
