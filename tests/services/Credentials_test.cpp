/*
 * Checks the value type for a user with a password, the provider that shares such pairs between
 * threads, and the server list with its rotation. Credentials are built from a user and a
 * SecretValue, which can be unset or set to an empty text, and the tests keep these two apart. The
 * provider hands out copies, so what a caller holds doesn't change when the provider is cleared or
 * overwritten. JSON output is compared with two independent readers, jq and jansson.
 */
#include "services/Credentials.h"
#include "services/ServerConfiguration.h"
#include "utils/Converter.h"

#include "JsonQuery.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CredentialsTest, OkNeedsUserAndPasswordEmptyNeedsNeither) {
    struct Case {
        const char* name;
        Credentials credentials;
        bool ok;
        bool empty;
    };
    // Usable means a non-empty user and a password that was set, even to an empty text. Empty
    // means no user and no password set. The two are not opposites: a user without a password is
    // neither.
    const Case cases[] = {
        {"default", Credentials(), false, true},
        {"user only", Credentials("a@b.test", SecretValue()), false, false},
        {"password only", Credentials("", SecretValue(std::string_view("pw"))), false, false},
        {"empty password set", Credentials("a@b.test", SecretValue(std::string_view(""))), true,
         false},
        {"empty user, empty password set", Credentials("", SecretValue(std::string_view(""))),
         false, false},
        {"both", Credentials("a@b.test", SecretValue(std::string_view("pw"))), true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.credentials.isOk(), test.ok);
        EXPECT_EQ(test.credentials.isEmpty(), test.empty);
    }
}

TEST(CredentialsTest, SerializedFormReadsBackAndMatchesTheJsonLibrarysLayout) {
    katest::TempDir dir;
    struct Case {
        std::string user;
        std::string password;
        bool set;
    };
    // The rows cover UTF-8 sequences of two to four bytes, characters that JSON must escape, and a
    // password that was never set, which is written as an empty string.
    const Case cases[] = {
        {"jürgen@example.test", "Pässwörd-ß-\xE2\x82\xAC-\xF0\x9F\x94\x91", true},
        {"a@b.test", "quote\" back\\slash\nline\ttab\x01 /slash", true},
        {"a@b.test", "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.password);
        const Credentials credentials(test.user,
                                      test.set ? SecretValue(test.password) : SecretValue());
        std::string text = credentials.serialize();
        EXPECT_EQ(katest::jqText(dir, text, ".email"), test.user);
        EXPECT_EQ(katest::jqText(dir, text, ".password"), test.password);
        // keys_unsorted lists the keys in the order of the text, so this also fixes the order and
        // rules out extra keys.
        EXPECT_EQ(katest::jqText(dir, text, "keys_unsorted | join(\",\")"), "email,password");

        json_t* object = json_object();
        // json_object_set_new takes over the new string, so releasing the object below releases
        // both values too.
        json_object_set_new(object, "email", json_string(test.user.c_str()));
        json_object_set_new(object, "password", json_string(test.password.c_str()));
        EXPECT_EQ(text, Converter::json2str(object));
        json_decref(object);
        // The text holds the password in plain form. Wiping also leaves the string empty.
        SecretValue::wipe(text);
        EXPECT_TRUE(text.empty());
    }
}

TEST(CredentialsTest, CopiesKeepUserPasswordAndLinks) {
    Credentials original("a@b.test", SecretValue(std::string_view("pw")));
    original.setLinkMap({{"self", "/x"}});
    const Credentials copy(original);
    // The original is wiped before the copy is read, so a copy that merely shared its storage
    // would be noticed.
    original.wipe();
    EXPECT_EQ(copy.getUser(), "a@b.test");
    EXPECT_EQ(copy.getPassword().view(), "pw");
    EXPECT_EQ(copy.getSelf(), "/x");
    EXPECT_TRUE(original.isEmpty());
}

TEST(CredentialsProviderTest, HoldsWhatItIsGivenAndCopiesOut) {
    AppCredentialsProvider provider;
    EXPECT_FALSE(provider.getClientCredentials().isOk());
    EXPECT_FALSE(provider.getUserCredentials().has_value());

    provider.setClientCredentials(Credentials("app@b.test", SecretValue(std::string_view("c1"))));
    provider.setUserCredentials(Credentials("u@b.test", SecretValue(std::string_view("u1"))));
    // A second user replaces the first, and the client pair set earlier stays as it is.
    provider.setUserCredentials(Credentials("u2@b.test", SecretValue(std::string_view("u2"))));
    EXPECT_EQ(provider.getClientCredentials().getUser(), "app@b.test");
    EXPECT_EQ(provider.getClientCredentials().getPassword().view(), "c1");

    // Taken before the clearing to show that a caller's copy outlives the provider's own pair.
    const std::optional<Credentials> before = provider.getUserCredentials();
    ASSERT_TRUE(before.has_value());
    provider.clearUserCredentials();
    EXPECT_FALSE(provider.getUserCredentials().has_value());
    EXPECT_EQ(before->getUser(), "u2@b.test");
    EXPECT_EQ(before->getPassword().view(), "u2");
    // Clearing when nothing is held is allowed, and it doesn't touch the client credentials.
    provider.clearUserCredentials();
    EXPECT_FALSE(provider.getUserCredentials().has_value());
    EXPECT_TRUE(provider.getClientCredentials().isOk());
}

// User and password are derived from the same id, so a pair mixed from two writes can be
// recognised. The threads only count mismatches, and the main thread judges the total after
// joining.
TEST(CredentialsProviderTest, EightThreadsSetAndReadWholePairs) {
    AppCredentialsProvider provider;
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&provider, &torn, t] {
            for (int i = 0; i < 300; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                // Adding the thread number shifts the cycle, so at the same step neighbouring
                // threads do different things. With i = 0, thread 0 sets the user, thread 1 sets
                // the client, thread 2 clears and thread 3 only reads.
                switch ((t + i) % 4) {
                case 0:
                    provider.setUserCredentials(
                        Credentials("user" + id, SecretValue("password" + id)));
                    break;
                case 1:
                    provider.setClientCredentials(
                        Credentials("client" + id, SecretValue("password" + id)));
                    break;
                case 2:
                    provider.clearUserCredentials();
                    break;
                default:
                    break;
                }
                // Every pair read must be one that was set together.
                if (const auto user = provider.getUserCredentials()) {
                    // Cutting the four letters of "user" leaves the id: "user3-17" gives "3-17",
                    // which must belong to "password3-17".
                    if ("password" + std::string(user->getUser()).substr(4) !=
                        user->getPassword().view())
                        ++torn;
                }
                const Credentials client = provider.getClientCredentials();
                // The provider starts without client credentials, so isOk() is asked first. On an
                // empty name substr(6) would throw.
                if (client.isOk() && "password" + std::string(client.getUser()).substr(6) !=
                                         client.getPassword().view())
                    ++torn;
            }
        });
    }
    // The threads use provider and torn by reference, so they must end before the count is read
    // and before both go out of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(ServerConfigurationTest, PrimaryServerMovesToTheBack) {
    struct Case {
        std::vector<std::string> servers;
        std::vector<std::string> after;
    };
    // Only the first entry moves, and the others keep their order. One server or none must pass
    // through unchanged.
    const Case cases[] = {
        {{"A", "B", "C"}, {"B", "C", "A"}},
        {{"A", "B"}, {"B", "A"}},
        {{"A"}, {"A"}},
        {{}, {}},
    };
    for (const Case& test : cases) {
        ServerConfiguration configuration;
        for (const auto& server : test.servers)
            configuration.addServer(server);
        configuration.movePrimaryServerToBack();
        EXPECT_EQ(configuration.getServers(), test.after);
        configuration.clearServers();
        EXPECT_TRUE(configuration.getServers().empty());
    }
}

} // namespace
