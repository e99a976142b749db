/*
 * Runs configureOnlineServices() against a RynClient, a PasswordPolicyService and a credentials
 * provider made anew for each test, plus the process-wide AI instance, and reads back what the
 * step stored in them. A test writes a settings file into its temporary directory, or names an
 * absent one; ServiceSettings::read() turns it into settings and a problem text, and both go to
 * the step together with the command line's values. The last test stands apart: it covers how the
 * path of the settings file is chosen from an environment variable.
 */
#include "services/ryn/OnlineServiceSetup.h"

#include "services/Credentials.h"
#include "services/KaError.h"
#include "services/ServerConfiguration.h"
#include "services/ryn/PasswordPolicyService.h"
#include "services/ryn/RynClient.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kFirst = "http://127.0.0.1:18080";
constexpr const char* kSecond = "http://127.0.0.1:18081";
constexpr const char* kAi = "http://127.0.0.1:18090";
constexpr const char* kPassword = "settings-Secret-7!";

/// The start-up step against fresh targets (the AI service is the process's one, emptied).
class OnlineServiceSetupTest : public ::testing::Test {
protected:
    // Emptied before the test as well as after it, because AI::getInstance() outlives the fixture
    // and another test of the same process may have left servers in it.
    void SetUp() override { AI::getInstance().getServerConfig().clearServers(); }
    void TearDown() override { AI::getInstance().getServerConfig().clearServers(); }

    std::filesystem::path settingsFile(const std::string& text) {
        const auto file = dir_ / "service-settings.json";
        katest::writeFile(file, text);
        return file;
    }
    // Two service URLs but one AI URL: a list stored in the wrong target then differs in length as
    // well as in content.
    std::string goodSettings() const {
        return std::string("{\"serviceUrls\": [\"") + kFirst + "\", \"" + kSecond +
               "\"], \"aiServiceUrls\": [\"" + kAi +
               "\"], \"applicationEmail\": \"app@fake-service.test\", "
               "\"applicationPassword\": \"" +
               kPassword + "\"}";
    }
    /// Runs the step; the log it wrote lands in `log_`.
    bool configure(const std::filesystem::path& file, const OnlineServiceCommandLine& line) {
        // Starts empty and is filled by read(); the copy in `problem_` lets a test check the text
        // after the step has returned.
        std::string problem;
        const auto settings = ServiceSettings::read(file, problem);
        problem_ = problem;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // The tests inspect these same four targets afterwards. The fixture does not create the
        // "jobs" directory, so finding it later shows that the step did.
        const bool done = configureOnlineServices(settings, file, problem, line, dir_ / "jobs",
                                                  {ryn_, policy_, AI::getInstance(), provider_});
        // Standard output comes first and standard error after it, whatever the order of writing.
        // Tests may therefore search this text or count in it, but not rely on the order of lines
        // from both streams.
        log_ = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        return done;
    }
    // Carries the two addresses that goodSettings() writes and no e-mail, so the expected server
    // list is the file's own, in the file's order.
    OnlineServiceCommandLine fromSettings() const { return {kFirst, kSecond, std::nullopt}; }

    katest::TempDir dir_;
    AppCredentialsProvider provider_;
    // Holds a pointer to `provider_`, which must stay declared above it: members are built in this
    // order and destroyed in reverse, so the provider outlives the client.
    RynClient ryn_{&provider_};
    PasswordPolicyService policy_;
    std::string problem_;
    std::string log_;
};

TEST_F(OnlineServiceSetupTest, TheSettingsFileConfiguresEveryService) {
    ASSERT_TRUE(configure(settingsFile(goodSettings()), fromSettings()));
    const std::vector<std::string> both{kFirst, kSecond};
    EXPECT_EQ(ryn_.getServers(), both);
    EXPECT_EQ(policy_.getServerConfig().getServers(), both);
    EXPECT_EQ(AI::getInstance().getServerConfig().getServers(), std::vector<std::string>{kAi});
    const Credentials application = provider_.getClientCredentials();
    EXPECT_EQ(application.getUser(), "app@fake-service.test");
    EXPECT_EQ(application.getPassword().view(), kPassword);
    // The step stores the application's account only; a user's credentials are still absent before
    // a login.
    EXPECT_FALSE(provider_.getUserCredentials().has_value());
    EXPECT_EQ(ryn_.getJobPath(), dir_ / "jobs");
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "jobs").c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: 0700 lets only the owner list,
    // enter or change the job directory.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    // The log names the configured server, but the password from the file must not appear in it.
    EXPECT_NE(log_.find(kFirst), std::string::npos);
    EXPECT_EQ(log_.find(kPassword), std::string::npos);
}

TEST_F(OnlineServiceSetupTest, TheCommandLineServerReplacesTheConfiguredOnes) {
    ASSERT_TRUE(configure(settingsFile(goodSettings()),
                          {"127.0.0.1:18555", "", std::string("other@fake-service.test")}));
    const std::vector<std::string> only{"http://127.0.0.1:18555"};
    EXPECT_EQ(ryn_.getServers(), only);
    EXPECT_EQ(policy_.getServerConfig().getServers(), only);
    EXPECT_EQ(AI::getInstance().getServerConfig().getServers(), only);
    EXPECT_EQ(provider_.getClientCredentials().getUser(), "other@fake-service.test");
    EXPECT_EQ(provider_.getClientCredentials().getPassword().view(), kPassword);
}

TEST_F(OnlineServiceSetupTest, WithoutUsableSettingsNothingIsConfigured) {
    struct Case {
        const char* name;
        // No text means that no file is written and the case uses the path of an absent one.
        std::optional<std::string> text;
        const char* problem;
    };
    // A password that is a number counts as none. The last text lacks both e-mail and password and
    // expects the account to be named, so that check comes first.
    const Case cases[] = {
        {"missing", std::nullopt, "no settings file"},
        {"not JSON", std::string("serviceUrls = x"), "not a JSON object"},
        {"an array", std::string("[1]"), "not a JSON object"},
        {"no URL",
         std::string("{\"serviceUrls\": [], \"applicationEmail\": \"a@b\", "
                     "\"applicationPassword\": \"p\"}"),
         "no service URL"},
        {"no password",
         std::string("{\"serviceUrls\": [\"http://127.0.0.1:1\"], \"applicationEmail\": "
                     "\"a@b\", \"applicationPassword\": 5}"),
         "no application password"},
        {"no e-mail", std::string("{\"serviceUrls\": [\"http://127.0.0.1:1\"]}"),
         "no application account"},
    };
    // The cases share one set of targets without a reset between them; this works because each
    // case must leave them empty.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto file = test.text ? settingsFile(*test.text) : dir_ / "absent.json";
        EXPECT_FALSE(configure(file, {"", "", std::nullopt}));
        EXPECT_NE(problem_.find(test.problem), std::string::npos) << problem_;
        EXPECT_TRUE(ryn_.getServers().empty());
        EXPECT_TRUE(policy_.getServerConfig().getServers().empty());
        EXPECT_TRUE(AI::getInstance().getServerConfig().getServers().empty());
        EXPECT_FALSE(provider_.getClientCredentials().isOk());
        // Counts the matches by searching on from one past the last hit. With a single match at 0
        // the next search starts at 1, finds nothing and leaves the count at 1.
        std::size_t lines = 0;
        for (auto at = log_.find("Online services"); at != std::string::npos;
             at = log_.find("Online services", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1U) << log_;
        EXPECT_NE(log_.find(file.string()), std::string::npos);
    }
    // Logging in without a service contacts nothing and says why.
    ryn_.login(Credentials("user@fake-service.test", SecretValue(std::string_view("pw"))));
    const auto failed = ryn_.getErrors(RynEvent::LOGIN_FAILED);
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_EQ(failed[0].getTitle(), u"Online service not configured");
    // The reason is its own, so the shown texts are not those of an unknown error.
    EXPECT_TRUE(failed[0].hasReason(KaErrorReason::SERVICE_NOT_CONFIGURED));
    // i18n() changes the error in place, so it gets a copy and `failed` keeps the recorded one.
    KaRestError shown = failed[0];
    KaErrorUtil::i18n(shown, "RYN_");
    EXPECT_EQ(shown.getTitle(), u"Online service not configured");
    EXPECT_NE(shown.getMessage().find(u"no online service"), kastr::npos);
    KaRestError unknown(-1, u"", u"", u"KACE00");
    KaErrorUtil::i18n(unknown, "RYN_");
    EXPECT_NE(shown.getMessage(), unknown.getMessage());
}

TEST_F(OnlineServiceSetupTest, TheEnvironmentNamesTheFile) {
    // The value is copied into a string at once, because setenv() may invalidate the pointer that
    // getenv() returned.
    const char* old = std::getenv("KA_SERVICE_SETTINGS");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("KA_SERVICE_SETTINGS", "/tmp/named.json", 1);
    EXPECT_EQ(ServiceSettings::location("/etc/ka/service.json"), "/tmp/named.json");
    // A variable that is set but empty counts as not set: the default path is used.
    setenv("KA_SERVICE_SETTINGS", "", 1);
    EXPECT_EQ(ServiceSettings::location("/etc/ka/service.json"), "/etc/ka/service.json");
    // Puts back either state, a former value or no variable at all, so that later tests in this
    // process see the environment they started with.
    if (saved)
        setenv("KA_SERVICE_SETTINGS", saved->c_str(), 1);
    else
        unsetenv("KA_SERVICE_SETTINGS");
}

} // namespace
