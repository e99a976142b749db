/*
 * Checks the account records for users, verification, security codes, credentials status and
 * cancellations, along with the reason match of KaRestError. The reading tests parse short JSON
 * texts into records and pin the lenient integer rules, the strict flag and text rules, and where
 * an embedded security code is accepted. The last test serializes records and uses jq to compare
 * key order and value types. Tables of cases drive most checks, with a trace showing the input
 * that failed.
 */
#include "services/ryn/CancellationsClient.h"
#include "services/ryn/SecurityCode.h"
#include "services/ryn/UserDto.h"

#include "common/test_env.h"
#include "services/JsonQuery.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>

namespace {

/// A record read from a JSON text (anything jansson takes, or not JSON at all).
template <class Record> Record accountRecordsRead(const std::string& text) {
    // The record starts from its defaults, and the parsed tree is gone before it is returned, so
    // its members must own their data. Text that does not parse reaches deserializeJson as null.
    Record record;
    json_t* parsed = json_loads(text.c_str(), JSON_DECODE_ANY, nullptr);
    record.deserializeJson(parsed);
    json_decref(parsed);
    return record;
}

TEST(AccountRecordsTest, IntegersAreReadLeniently) {
    struct Case {
        const char* value;
        std::int32_t read;
    };
    // Strings are read up to the first character that is no digit, after leading spaces and a
    // sign: " 6x" gives 6 and "-3" gives -3. A value beyond 32 bits such as 99999999999 gives 0
    // instead of being clamped. The JSON real 6.0 is no integer and also gives 0.
    const Case cases[] = {{"6", 6},
                          {"\"6\"", 6},
                          {"\" 6x\"", 6},
                          {"\"6x\"", 6},
                          {"\"x\"", 0},
                          {"6.0", 0},
                          {"\"99999999999\"", 0},
                          {"\"-3\"", -3},
                          {"null", 0},
                          {"true", 0},
                          {"[6]", 0},
                          {"\"\"", 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value);
        // The raw value is spliced into an object, so quotes in the table decide whether a string
        // or a number is read. Three records with different key names must agree on every row.
        EXPECT_EQ(
            accountRecordsRead<Verification>(std::string("{\"codeLength\":") + test.value + "}")
                .codeLength,
            test.read);
        EXPECT_EQ(
            accountRecordsRead<SecurityCode>(std::string("{\"length\":") + test.value + "}").length,
            test.read);
        EXPECT_EQ(accountRecordsRead<PasswordLossResponse>(std::string("{\"passwordCodeLength\":") +
                                                           test.value + "}")
                      .passwordCodeLength,
                  test.read);
    }
}

TEST(AccountRecordsTest, FlagsAndTextsTakeOnlyTheirOwnJsonTypes) {
    // Unlike the integers, flags and texts are not converted: the string "true" leaves a flag
    // false, and null or 7 leaves a text empty.
    const auto user =
        accountRecordsRead<UserDto>("{\"firstName\":\"Ada\",\"lastName\":null,\"locale\":\"en\","
                                    "\"verificationPending\":\"true\"}");
    EXPECT_EQ(user.firstName, "Ada");
    EXPECT_EQ(user.lastName, "");
    EXPECT_EQ(user.locale, "en");
    EXPECT_FALSE(user.verificationPending);
    EXPECT_TRUE(accountRecordsRead<UserDto>("{\"verificationPending\":true}").verificationPending);
    EXPECT_FALSE(accountRecordsRead<SecurityCode>("{\"expired\":\"true\"}").expired);
    EXPECT_FALSE(accountRecordsRead<SecurityCode>("{\"expired\":1}").expired);
    EXPECT_EQ(accountRecordsRead<UserDto>("{\"firstName\":7}").firstName, "");

    // A body that is no JSON object leaves every member empty.
    for (const char* text : {"", "not json", "[1,2]", "\"text\"", "7"}) {
        SCOPED_TRACE(text);
        // The members are filled first, so the checks prove that the read clears them and does not
        // merely leave defaults in place.
        UserDto filled;
        filled.firstName = "x";
        filled.verificationPending = true;
        // The first two texts fail to parse and arrive as null, while the array, the string and
        // the number parse thanks to JSON_DECODE_ANY and arrive as values of the wrong type. Both
        // routes must end the same way.
        json_t* parsed = json_loads(text, JSON_DECODE_ANY, nullptr);
        filled.deserializeJson(parsed);
        json_decref(parsed);
        EXPECT_EQ(filled.firstName, "");
        EXPECT_FALSE(filled.verificationPending);
        EXPECT_EQ(accountRecordsRead<Verification>(text).codeLength, 0);
        EXPECT_FALSE(accountRecordsRead<CancellationDto>(text).hasSecurityCode);
        EXPECT_FALSE(accountRecordsRead<UserCredentialsStatusDto>(text).hasSecurityCode);
    }
}

TEST(AccountRecordsTest, EmbeddedCodeOnlyAsAnObjectInAnObject) {
    struct Case {
        const char* body;
        bool found;
        std::int32_t length;
    };
    // Only the first body has an object inside an object. An array at either level, a plain string
    // or a missing _embedded counts as no code, and length stays 0.
    const Case cases[] = {
        {"{\"_embedded\":{\"securityCode\":{\"expired\":false,\"length\":6,"
         "\"_links\":{\"self\":{\"href\":\"/code\"}}}}}",
         true, 6},
        {"{\"_embedded\":{\"securityCode\":[{\"length\":6}]}}", false, 0},
        {"{\"_embedded\":[{\"securityCode\":{\"length\":6}}]}", false, 0},
        {"{\"_embedded\":{\"securityCode\":\"6\"}}", false, 0},
        {"{\"email\":\"a@b.test\"}", false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        const auto cancellation = accountRecordsRead<CancellationDto>(test.body);
        EXPECT_EQ(cancellation.hasSecurityCode, test.found);
        EXPECT_EQ(cancellation.securityCode.length, test.length);
        // No body carries the code's own text, so it stays empty even where the code object is
        // found.
        EXPECT_EQ(cancellation.securityCode.securityCode, "");
        const auto status = accountRecordsRead<UserCredentialsStatusDto>(test.body);
        EXPECT_EQ(status.hasSecurityCode, test.found);
        EXPECT_EQ(status.securityCode.length, test.length);
        // The link exists only in the body that has a code, so it is checked only there.
        if (test.found) {
            EXPECT_EQ(status.securityCode.getSelf(), "/code");
        }
    }
}

TEST(AccountRecordsTest, ReasonsOfAnswersCompareAsWholeTexts) {
    struct Case {
        const char* reason;
        bool match;
    };
    // The near misses rule out looser comparisons: "KAE20x" a prefix match, "KAE2" a shortened
    // one, "kae20" ignoring case and " KAE20" trimming.
    for (const Case& test : {Case{"KAE20", true}, Case{"KAE20x", false}, Case{"kae20", false},
                             Case{"KAE2", false}, Case{" KAE20", false}}) {
        SCOPED_TRACE(test.reason);
        // The reason is taken from the JSON body given to the error, next to the status 409.
        const KaRestError error(409, std::string("{\"reason\":\"") + test.reason +
                                         "\",\"title\":\"t\",\"detail\":\"d\"}");
        EXPECT_EQ(error.hasReason(KaErrorReason::KAE20), test.match);
    }
}

TEST(AccountRecordsTest, SentRecordsWriteTheirKeysInOrder) {
    katest::TempDir dir;
    UserDto user;
    user.firstName = "Ada";
    user.lastName = "Lovelace";
    user.locale = "en";
    // Set on purpose although the expected user keys leave it out: the flag is read from answers
    // but not sent.
    user.verificationPending = true;
    Verification verification;
    verification.codeLength = 6;
    SecurityCode code;
    code.securityCode = "123456";
    code.length = 6;
    UserCredentialsStatusDto status;
    // Marks a code as present, yet neither this flag nor the code appears among the expected keys
    // of the status.
    status.hasSecurityCode = true;
    status.emailUpdatePending = true;
    struct Case {
        const char* name;
        std::string text;
        const char* keys;
        const char* types;
    };
    // Keys and types are listed in the same order, so the third type belongs to the third key.
    // Members left unset are still written with their type, such as waitingEmail as a string. The
    // cancellation writes no keys, and joining an empty list gives an empty text.
    const Case cases[] = {
        {"user", user.serialize(), "firstName,lastName,locale", "string,string,string"},
        {"locale", LocaleDto("de").serialize(), "locale", "string"},
        {"verification", verification.serialize(),
         "verificationPending,verificationCode,codeLength,verificationCodeExpired",
         "boolean,string,number,boolean"},
        {"code", code.serialize(), "securityCode,expired,length", "string,boolean,number"},
        {"code and mail", SecurityCodeAndMail("a@b.test", "654321").serialize(),
         "email,securityCode", "string,string"},
        {"password loss", PasswordLossResponse().serialize(),
         "passwordUpdatePending,passwordCodeLength", "boolean,number"},
        {"credentials status", status.serialize(),
         "email,keyringKey,emailUpdatePending,waitingEmail,passwordUpdatePending",
         "string,string,boolean,string,boolean"},
        {"cancellation", CancellationDto().serialize(), "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(katest::jqText(dir, test.text, "keys_unsorted | join(\",\")"), test.keys);
        EXPECT_EQ(katest::jqText(dir, test.text, "[.[] | type] | join(\",\")"), test.types);
    }
    // Compared as raw text, so the blank after the colon counts, which the jq checks above cannot
    // see.
    EXPECT_EQ(LocaleDto("de").serialize(), "{\"locale\": \"de\"}");
    EXPECT_EQ(CancellationDto().serialize(), "{}");
}

} // namespace
