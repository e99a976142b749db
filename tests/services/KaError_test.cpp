/*
 * Checks how service errors are built, named, compared and given UI texts. An error starts from a
 * reason value, from explicit texts, from a server's JSON body or from a client's last answer, and
 * the tests then read it back through its getters and text forms. Expected texts are UTF-16 while
 * server bodies are UTF-8, so the conversion is exercised on the way. The UI text test swaps the
 * global languagePrefs for a table of its own and must put it back, since the other tests share
 * that pointer.
 */
#include "services/KaError.h"
#include "services/KaRestClient.h"

#include "FakeService.h"
#include "common/test_env.h"
#include "prefs/PreferenceManager.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <jansson.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

TEST(KaErrorTest, ReasonTexts) {
    struct Case {
        kastr text;
        KaErrorReason reason;
    };
    // Matching is exact and case-sensitive: "kae04" and the empty text both give UNKNOWN. "KAE04"
    // is value 21, that is 4 + 17.
    for (const Case& test :
         {Case{u"KAE03", KaErrorReason::UNKNOWN}, Case{u"KAE04", static_cast<KaErrorReason>(21)},
          Case{u"kae04", KaErrorReason::UNKNOWN}, Case{u"", KaErrorReason::UNKNOWN},
          Case{u"NONE", KaErrorReason::NONE}, Case{u"KAS01", static_cast<KaErrorReason>(56)},
          Case{u"SERVICE_UNAVAILABLE", static_cast<KaErrorReason>(72)},
          Case{u"ANSWER_TOO_LONG", static_cast<KaErrorReason>(73)},
          Case{u"ANSWER_DEADLINE_PASSED", static_cast<KaErrorReason>(74)},
          Case{u"SERVICE_NOT_CONFIGURED", static_cast<KaErrorReason>(75)},
          // Units are narrowed to their low byte: U+014B reads as "K".
          Case{kastr{char16_t(0x14B), u'A', u'E', u'0', u'5'}, KaErrorReason::KAE05}}) {
        EXPECT_EQ(KaError::stringToReason(test.text), test.reason);
    }
    // Every value maps to its name and back; KAE numbers from 04 on are the value minus 17.
    for (int value = 0; value <= 75; ++value) {
        SCOPED_TRACE(value);
        const kastr name = KaError::reasonToString(static_cast<KaErrorReason>(value));
        // Stops the test here, because an empty name cannot be mapped back to its value.
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(static_cast<int>(KaError::stringToReason(name)), value);
        // 21 stands for KAE04 and 55 for KAE38. Value 35 gives number 18, hence the digits '1' and
        // '8' and the name KAE18.
        if (value >= 21 && value <= 55) {
            const int number = value - 17;
            const kastr expected =
                kastr(u"KAE") + char16_t(u'0' + number / 10) + char16_t(u'0' + number % 10);
            EXPECT_EQ(name, expected);
        }
    }
    // 76 is one past the last named value, so it has no name.
    EXPECT_EQ(KaError::reasonToString(static_cast<KaErrorReason>(76)), u"");
    EXPECT_FALSE(KaError().hasReason(KaErrorReason::NONE)); // no reason text at all
    KaError blank(u"t", u"m", u"");
    // The blank reason text equals the empty name of the unnamed value 76, so hasReason() says
    // yes, while getReason() reports UNKNOWN.
    EXPECT_TRUE(blank.hasReason(static_cast<KaErrorReason>(76)));
    EXPECT_EQ(blank.getReason(), KaErrorReason::UNKNOWN);
}

TEST(KaErrorTest, ServerBodiesAndTextForms) {
    const KaRestError login(401, R"({"reason":"KAE05","title":"T","detail":"D"})");
    EXPECT_EQ(login.getReasonStr(), u"KAE05");
    EXPECT_EQ(login.getTitle(), u"T");
    EXPECT_EQ(login.getMessage(), u"D");
    // A reason read from a body is found through its text: getReason() stays NONE here although
    // hasReason(KAE05) holds. Code handling server errors has to ask hasReason().
    EXPECT_EQ(login.getReason(), KaErrorReason::NONE);
    EXPECT_EQ(login.getStatusCode(), 401);
    EXPECT_TRUE(login.hasReason(KaErrorReason::KAE05));
    EXPECT_EQ(login.useToString(), u"D (401 - KAE05)");
    EXPECT_EQ(login.toString(), u"[RestError: D (401 - KAE05)]");

    // A field of the wrong JSON type counts as absent and does not spoil its neighbours: the title
    // is still read.
    const KaRestError numeric(500, R"({"reason":5,"title":"T"})");
    EXPECT_EQ(numeric.getReasonStr(), u"");
    EXPECT_EQ(numeric.getTitle(), u"T");
    const KaRestError notJson(404, "404 - Not Found");
    EXPECT_EQ(notJson.getTitle(), u"");
    EXPECT_EQ(notJson.getMessage(), u"");
    // The status survives a body that is not JSON. The empty message leaves the leading space, the
    // empty reason the one after the dash.
    EXPECT_EQ(notJson.useToString(), u" (404 - )");
    const KaRestError utf8(400, R"({"detail":"Gr\u00fc\u00dfe"})");
    EXPECT_EQ(utf8.getMessage(), u"Grüße");

    EXPECT_EQ(KaError(KaErrorReason::KACE01).toString(), u"[Error:  (KACE01)]");
    EXPECT_EQ(KaError().getFormattedMessage(), u"[]");
    const WebSocketError timeout(KaErrorReason::WS_TIMEOUT, -1);
    EXPECT_EQ(timeout.useToString(), u" (-1 - WS_TIMEOUT)");
    EXPECT_EQ(timeout.toString(), u"[WebSocketError:  (-1 - WS_TIMEOUT)]");
    EXPECT_TRUE(timeout.isWebSocketError());
    EXPECT_FALSE(login.isWebSocketError());
    // Type bits add up along the kinds of error: 3 is common to all three, a REST error adds 16
    // (19) and a WebSocket error adds 32 (35).
    EXPECT_EQ(timeout.getTypeBits(), 35U);
    EXPECT_EQ(login.getTypeBits(), 19U);
    EXPECT_EQ(KaError().getTypeBits(), 3U);
}

TEST(KaErrorTest, MaintenanceAndEquality) {
    struct Case {
        int status;
        const char* reason;
        bool maintenance;
    };
    // Maintenance needs both status 503 and the exact text KAS01; each other row breaks one of the
    // two.
    for (const Case& test : {Case{503, "KAS01", true}, Case{503, "KAS02", false},
                             Case{500, "KAS01", false}, Case{503, "kas01", false}}) {
        SCOPED_TRACE(test.reason);
        const KaRestError error(test.status, std::string(R"({"reason":")") + test.reason +
                                                 R"(","title":"x","detail":"y"})");
        EXPECT_EQ(KaErrorUtil::isMaintenanceError(error), test.maintenance);
    }
    // Equality looks at the kind of error and its reason. Status, title and message do not count,
    // as the next line shows with 401 against 500.
    EXPECT_FALSE(KaError(KaErrorReason::KAE05) == KaRestError(KaErrorReason::KAE05));
    EXPECT_TRUE(KaRestError(401, u"a", u"b", u"KAE05") == KaRestError(500, u"c", u"d", u"KAE05"));
    EXPECT_FALSE(KaRestError(KaErrorReason::KAE05) == KaRestError(KaErrorReason::KAE13));
    EXPECT_TRUE(KaError(KaErrorReason::KAE05) == KaError(KaErrorReason::KAE05));
}

/// Puts a text table of its own in place of the UI texts.
class UiTextScope {
public:
    explicit UiTextScope(std::initializer_list<std::pair<const char*, const char*>> texts)
        : saved_(languagePrefs) {
        table_ =
            std::make_unique<PreferenceManager>(wxString::FromUTF8((dir_ / "t.pref").string()));
        preferenceMap values;
        for (const auto& [key, text] : texts)
            values[wxString::FromUTF8(key)] = wxString::FromUTF8(text);
        table_->SetPreferences(values);
        // The global only borrows the table; table_ keeps ownership for the life of the scope.
        languagePrefs = table_.get();
    }
    // Runs before the members are destroyed, so languagePrefs never points at a table that is
    // gone.
    ~UiTextScope() { languagePrefs = saved_; }
    UiTextScope(const UiTextScope&) = delete;
    UiTextScope& operator=(const UiTextScope&) = delete;

private:
    // Declared before table_ and therefore destroyed after it: the folder outlives the table whose
    // path lies in it.
    katest::TempDir dir_;
    PreferenceManager* saved_;
    std::unique_ptr<PreferenceManager> table_;
};

TEST(KaErrorTest, UiTextsReplaceOnlyWhenNotEmpty) {
    UiTextScope texts({{"RYN_KACE01_TITLE", "Service unavailable"},
                       {"RYN_KACE01_MESSAGE", "Unable to connect."},
                       {"RYN_KAE05_TITLE", "Typo?"},
                       {"RYN_KAE05_MESSAGE", ""}});
    struct Case {
        const char* body;
        kastr title;
        kastr message;
    };
    // Keys are prefix, reason and _TITLE or _MESSAGE. For KAE05 the title becomes "Typo?", but the
    // empty message text leaves "D". KAE99 has no entries and keeps both server texts, and KACE01
    // gets both although its body has neither.
    for (const Case& test :
         {Case{R"({"reason":"KAE05","title":"T","detail":"D"})", u"Typo?", u"D"},
          Case{R"({"reason":"KAE99","title":"T","detail":"D"})", u"T", u"D"},
          Case{R"({"reason":"KACE01"})", u"Service unavailable", u"Unable to connect."}}) {
        SCOPED_TRACE(test.body);
        KaRestError error(400, test.body);
        KaErrorUtil::i18n(error, "RYN_");
        EXPECT_EQ(error.getTitle(), test.title);
        EXPECT_EQ(error.getMessage(), test.message);
    }
    // Built from the same table, so it must be created while the scope is alive.
    const RestResponse connection = KaErrorUtil::createConnectionErrorResponse();
    EXPECT_EQ(connection.getStatusCode(), 503);
    const KaRestError read(connection.getStatusCode(), connection.getBody());
    EXPECT_TRUE(read.hasReason(KaErrorReason::KACE01));
    EXPECT_EQ(read.getTitle(), u"Service unavailable");
    EXPECT_EQ(read.getMessage(), u"Unable to connect.");
    // Pins the start of the body to the byte, including field order and the space after each
    // colon.
    EXPECT_EQ(connection.getBody().find("{\"reason\": \"KACE01\", \"title\":"), 0U)
        << connection.getBody();
}

TEST(KaErrorTest, ErrorFromTheClientsLastAnswer) {
    katest::TempDir dir;
    kafake::Options options;
    options.workFolder = dir.path();
    kafake::FakeService fake(options);
    auto client = std::make_shared<KaRestClient>("nobody@fake-service.test",
                                                 SecretValue(std::string_view("wrong")), "1.0");
    client->initSession(fake.url(kafake::kHttp));
    // The refused login throws, yet the client keeps the answer, from which createFromDTO() then
    // builds the error.
    EXPECT_THROW(client->resourceGet(hal::rel::root), Poco::Exception);
    KaRestError error = KaRestError::createFromDTO(client);
    EXPECT_EQ(error.getStatusCode(), 401);
    EXPECT_TRUE(error.hasReason(KaErrorReason::KAE05));
    EXPECT_EQ(error.getResponseBody(), client->getResponseString());
    EXPECT_TRUE(error.getSelf().has_value());
    // Returns a new error with the context attached; the original stays without one, as the last
    // check confirms.
    const KaRestError withContext = error.withRequestContext({RequestContextType::LOGIN, client});
    ASSERT_TRUE(withContext.getRequestContext().has_value());
    EXPECT_EQ(withContext.getRequestContext()->client, client);
    EXPECT_FALSE(error.getRequestContext().has_value());
}

TEST(DTOMapperTest, LinksOfTheAnswer) {
    struct Case {
        const char* body;
        std::map<std::string, std::string> links;
    };
    // Only relations holding an object with a text href are kept; an array or a numeric href drops
    // that relation alone. Unlike RestResponse::getLinkMap(), no root links are added, so the
    // other rows give an empty map.
    for (const Case& test : {
             Case{R"({"_links":{"self":{"href":"/s"},"more":[{"href":"/m"}]}})", {{"self", "/s"}}},
             Case{R"({"_links":{"self":{"href":5},"next":{"href":"/n"}}})", {{"next", "/n"}}},
             Case{R"({"_links":{}})", {}},
             Case{R"({"_links":"x"})", {}},
             Case{R"([1])", {}},
         }) {
        SCOPED_TRACE(test.body);
        json_t* value = json_loads(test.body, 0, nullptr);
        EXPECT_EQ(DTOMapper<KaRestError>::readLinks(value), test.links);
        // json_loads() hands over a reference that must be released here; readLinks() leaves it
        // with the caller.
        json_decref(value);
    }
}

} // namespace
