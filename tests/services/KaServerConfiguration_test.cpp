/*
 * Checks the server-side settings at two levels: the value type that reads them from JSON,
 * compares and writes them, and the manager that fetches them from a fake service running inside
 * the test. The fixture builds the manager over its own servers, credentials and features, and a
 * recorder notes what each signal's slot could see when it ran. The fetches tested here finish
 * before the call returns, so tests look at recorded events, log lines and the fake's request
 * counter straight afterwards. Events pile up in one list, which makes the expected sizes running
 * totals, not counts per fetch.
 */
#include "prefs/FeatureController.h"
#include "services/Credentials.h"
#include "services/KaRestClient.h"
#include "services/KaServerConfiguration.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ServerConfiguration.h"

#include "FakeService.h"
#include "JsonQuery.h"
#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <Poco/Net/NetException.h>
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

/// The configuration a JSON text gives when read over the defaults.
KaServerConfiguration readFrom(const std::string& text) {
    KaServerConfiguration configuration;
    // Text that does not parse gives a null pointer, so "" and "not json" test the null path of
    // deserializeJson. JSON_DECODE_ANY lets a bare scalar such as 7 through as a real value;
    // without it that case would be null as well. json_decref accepts null.
    json_t* parsed = json_loads(text.c_str(), JSON_DECODE_ANY, nullptr);
    configuration.deserializeJson(parsed);
    json_decref(parsed);
    return configuration;
}

// A string is read as optional blanks, a sign and then digits up to the first other character, so
// "7s" gives 7 while "x7" gives nothing. Zero, negative numbers, numbers out of range and other
// JSON types leave the default of 5000 in place.
TEST(KaServerConfigurationTest, EachSettingIsReadLeniently) {
    struct Case {
        const char* value;
        std::int32_t streamTimeout;
    };
    // The large values guard against narrowing before the range is checked. Cut to 32 bits,
    // 99999999999 would become 1215752191 and -2147483649 would become 2147483647, both positive
    // and so accepted as time-outs. 2147483647 itself is the largest value that fits and must be
    // taken.
    const Case cases[] = {
        {"7000", 7000},
        {"\"7000\"", 7000},
        {"\"7s\"", 7},
        {"\" \\t+42\"", 42},
        {"\"x7\"", 5000},
        {"\"\"", 5000},
        {"7000.5", 5000},
        {"true", 5000},
        {"null", 5000},
        {"[7000]", 5000},
        {"{\"v\":7000}", 5000},
        {"0", 5000},
        {"-5", 5000},
        {"\"0\"", 5000},
        {"\"-5\"", 5000},
        {"300", 300},
        {"\"2147483647\"", 2147483647},
        {"\"99999999999\"", 5000},
        {"99999999999", 5000},
        {"\"-2147483649\"", 5000},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value);
        // The case text is pasted in unquoted, so its own quotes decide the JSON type: 7000
        // arrives as an integer, "7000" with quotes as a string.
        const KaServerConfiguration read =
            readFrom(std::string("{\"values\":{\"aibClientStreamTimeout\":") + test.value + "}}");
        EXPECT_EQ(read.streamTimeout, test.streamTimeout);
        // Comparing whole objects also shows that reading one setting moved none of the other
        // nine.
        KaServerConfiguration expected;
        expected.streamTimeout = test.streamTimeout;
        EXPECT_EQ(read, expected);
    }
}

// Covers each level at which the body can be wrong: unparsable text, a root that is no object, a
// missing "values", and "values" of another type. An empty "values" object is valid and sets
// nothing.
TEST(KaServerConfigurationTest, BodiesWithoutAValuesObjectChangeNothing) {
    for (const char* text : {"", "not json", "[]", "7", "{}", "{\"values\":[1,2]}",
                             "{\"values\":\"7000\"}", "{\"values\":{}}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readFrom(text), KaServerConfiguration());
    }
    KaServerConfiguration untouched;
    untouched.deserializeJson(nullptr);
    EXPECT_EQ(untouched, KaServerConfiguration());
}

TEST(KaServerConfigurationTest, LinksAreLeftOutOfTheComparison) {
    KaServerConfiguration a;
    KaServerConfiguration b;
    a.setLinkMap({{"self", "/a"}});
    b.setLinkMap({{"self", "/b"}, {"other", "/c"}});
    EXPECT_EQ(a, b);
    // One word above the default of 600: shows that the comparison does look at the settings, so
    // the equality above comes from ignoring the links.
    b.impulseMaxSourceWords = 601;
    EXPECT_NE(a, b);
}

TEST(KaServerConfigurationTest, DefaultsAreWrittenAsStringsInTheirOrder) {
    katest::TempDir dir;
    const std::string text = KaServerConfiguration().serialize();
    // Captures the folder and the text by reference, so both must outlive every call of it.
    const auto jq = [&](const std::string& filter) { return katest::jqText(dir, text, filter); };
    EXPECT_EQ(jq(".values.aibClientInitResponseTimeout | type"), "string");
    EXPECT_EQ(jq(".values.aibClientInitResponseTimeout"), "20000");
    // "unique" folds the ten types into one, so a single setting written as a number would give
    // "number,string" here.
    EXPECT_EQ(jq(".values | [.[] | type] | unique | join(\",\")"), "string");
    // keys_unsorted keeps the order of writing; plain "keys" would sort the names and hide a
    // changed order.
    EXPECT_EQ(jq(".values | keys_unsorted | join(\",\")"),
              "aibClientInitResponseTimeout,aibClientStreamTimeout,aibClientThinkTimeout,"
              "aibClientWsIdleTimeout,aibDialogMaxSourceWords,aibDialogMaxThreadWords,"
              "aibDialogMaxUserPromptWords,aibImpulseMaxInputWords,aibImpulseMaxUserPromptWords,"
              "aibImpulseMaxSourceWords");
    EXPECT_EQ(jq(".values | [.[]] | join(\",\")"),
              "20000,5000,60000,300000,600,50000,600,600,600,600");
    // The links are not written out: "values" is the only key at the top.
    EXPECT_EQ(jq("keys | join(\",\")"), "values");
}

// The manager's log line is compared with this text too, so a changed default or a renamed or
// reordered field affects both tests.
constexpr const char* kDefaultsText =
    "KaServerConfiguration[initResponseTimeout=20000, streamTimeout=5000, thinkTimeout=60000, "
    "wsIdleTimeout=300000, dialogMaxSourceWords=600, dialogMaxThreadWords=50000, "
    "dialogMaxUserPromptWords=600, impulseMaxInputWords=600, impulseMaxUserPromptWords=600, "
    "impulseMaxSourceWords=600]";

TEST(KaServerConfigurationTest, TextNamesTheTenValuesInOrder) {
    EXPECT_EQ(KaServerConfiguration().toString(), kDefaultsText);
}

/// What the manager signalled, with what a slot could see at that moment.
struct ConfigRecorder {
    struct Seen {
        KaServerConfigEvent event;
        std::int32_t streamTimeout;
        bool changedLineLogged;
    };
    // Neither pointer is owned, and both are dereferenced on each signal, so they must be set
    // before the first fetch.
    KaServerConfigurationManager* manager = nullptr;
    katest::WxLogCapture* log = nullptr;
    std::vector<Seen> seen;

    SlotResult onReceived(KaServerConfigEventData) {
        return record(KaServerConfigEvent::CONFIG_RECEIVED);
    }
    SlotResult onChanged(KaServerConfigEventData) {
        return record(KaServerConfigEvent::CONFIG_CHANGED);
    }
    // Asks the manager from inside the slot, which makes the order of its steps visible: the
    // time-out tells whether the new settings were already stored, the flag whether the line was
    // logged before the signal. The flag looks at the whole capture, so it stays true until the
    // log is cleared.
    SlotResult record(KaServerConfigEvent event) {
        seen.push_back({event, manager->getConfiguration().streamTimeout,
                        log->contains("Server configuration changed")});
        return SlotResult::NEXT_SLOT;
    }
};

/// A fake whose application account the manager fetches with, over its own server list and
/// features.
class ServerConfigurationManagerTest : public ::testing::Test {
protected:
    // The fake has to run before its address can be added as a server. The slots are connected
    // before any fetch, so that the recorder misses no event.
    void SetUp() override {
        kafake::Options options;
        options.workFolder = dir_.path();
        fake_ = std::make_unique<kafake::FakeService>(options);
        servers_.addServer(fake_->url(kafake::kHttp));
        credentials_.setClientCredentials(Credentials(
            kafake::kApplicationEmail, SecretValue(std::string(kafake::kApplicationPassword))));
        manager_ =
            std::make_unique<KaServerConfigurationManager>(servers_, credentials_, features_);
        recorder_.manager = manager_.get();
        recorder_.log = &log_;
        recorderConnections_ += manager_->connect(KaServerConfigEvent::CONFIG_RECEIVED,
                                                  &ConfigRecorder::onReceived, &recorder_);
        recorderConnections_ += manager_->connect(KaServerConfigEvent::CONFIG_CHANGED,
                                                  &ConfigRecorder::onChanged, &recorder_);
    }

    // Earlier faults are removed first, so a second call replaces the answer instead of adding a
    // rival rule for the same route.
    void answerConfigWith(const std::string& body) {
        fake_->clearFaults();
        kafake::FaultRule rule;
        rule.route = "config";
        rule.fault.body = body;
        fake_->addFault(rule);
    }

    unsigned configRequests() const {
        // A route that was not requested yet has no entry, which counts as 0.
        const auto counters = fake_->counters();
        const auto found = counters.find("config");
        return found == counters.end() ? 0 : found->second;
    }

    // Members are destroyed from the last to the first: the manager goes before the features,
    // credentials, servers and recorder it works with, and the fake before the folder it works in.
    // Keep this order when adding members.
    katest::TempDir dir_;
    std::unique_ptr<kafake::FakeService> fake_;
    katest::WxLogCapture log_;
    ServerConfiguration servers_;
    AppCredentialsProvider credentials_;
    FeatureController features_;
    ConfigRecorder recorder_;
    ScopedConnections recorderConnections_;
    std::unique_ptr<KaServerConfigurationManager> manager_;
};

TEST_F(ServerConfigurationManagerTest, FetchesReceiveAndChangeInTheirOrder) {
    // Construction starts the timer but sends no request, so the events below come from the
    // explicit calls alone.
    EXPECT_TRUE(manager_->isRefreshTimerRunning());
    EXPECT_EQ(configRequests(), 0U);

    // The fake's own values are the defaults: received, not changed.
    manager_->updateConfiguration();
    ASSERT_EQ(recorder_.seen.size(), 1U);
    EXPECT_EQ(recorder_.seen[0].event, KaServerConfigEvent::CONFIG_RECEIVED);
    EXPECT_TRUE(manager_->isConfigurationReceived());
    EXPECT_EQ(log_.count(std::string("Server configuration received: ") + kDefaultsText), 1);

    // The same values again: received only, nothing logged.
    log_.clear();
    manager_->updateConfiguration();
    ASSERT_EQ(recorder_.seen.size(), 2U);
    EXPECT_EQ(recorder_.seen[1].event, KaServerConfigEvent::CONFIG_RECEIVED);
    EXPECT_TRUE(log_.entries().empty());

    // One value changed: the "changed" line, then CONFIG_CHANGED; a slot of CONFIG_RECEIVED still
    // sees the previous value.
    fake_->setConfigValue("aibClientStreamTimeout", std::string("300"));
    manager_->updateConfiguration();
    // One fetch added two entries, 2 + 2 = 4, because a changed value signals both events.
    ASSERT_EQ(recorder_.seen.size(), 4U);
    EXPECT_EQ(recorder_.seen[2].event, KaServerConfigEvent::CONFIG_RECEIVED);
    EXPECT_EQ(recorder_.seen[2].streamTimeout, 5000);
    EXPECT_FALSE(recorder_.seen[2].changedLineLogged);
    EXPECT_EQ(recorder_.seen[3].event, KaServerConfigEvent::CONFIG_CHANGED);
    EXPECT_EQ(recorder_.seen[3].streamTimeout, 300);
    EXPECT_TRUE(recorder_.seen[3].changedLineLogged);
    EXPECT_EQ(log_.count("Server configuration changed: KaServerConfiguration[initResponseTimeout="
                         "20000, streamTimeout=300,"),
              1);
    // The links are kept with the settings, although they take no part in the comparison.
    EXPECT_FALSE(manager_->getConfiguration().getLinkMap().empty());

    // Only the links differ: no change.
    fake_->moveLink("config");
    // Adds one CONFIG_RECEIVED, 4 + 1 = 5; a CONFIG_CHANGED would have made it 6.
    manager_->updateConfiguration();
    EXPECT_EQ(recorder_.seen.size(), 5U);

    // Settings were already received, so nothing is fetched; a fetch would have added a sixth
    // event.
    manager_->updateConfigurationIfNecessary();
    EXPECT_EQ(recorder_.seen.size(), 5U);
}

// The first answer is logged and marked as received even though it changes no value. An empty
// object is accepted here, whereas an array under "values" makes the fetch fail.
TEST_F(ServerConfigurationManagerTest, FirstAnswerWithAnEmptyValuesObjectKeepsTheDefaults) {
    answerConfigWith("{\"values\":{},\"_links\":{\"self\":{\"href\":\"/x\"}}}");
    manager_->updateConfigurationIfNecessary();
    ASSERT_EQ(recorder_.seen.size(), 1U);
    EXPECT_EQ(recorder_.seen[0].event, KaServerConfigEvent::CONFIG_RECEIVED);
    EXPECT_EQ(manager_->getConfiguration(), KaServerConfiguration());
    EXPECT_TRUE(log_.contains("Server configuration received"));
    EXPECT_TRUE(manager_->isConfigurationReceived());
}

TEST_F(ServerConfigurationManagerTest, SettingsFromTheServiceAsTheyAreRead) {
    struct Case {
        const char* name;
        std::function<void(kafake::FakeService&)> serve;
        std::int32_t streamTimeout;
    };
    // The value is captured by copy because the returned function runs later, after this call's
    // parameter is gone.
    const auto value = [](kafake::ConfigValue v) {
        return [v](kafake::FakeService& fake) { fake.setConfigValue("aibClientStreamTimeout", v); };
    };
    const auto body = [this](const char* text) {
        return [this, text](kafake::FakeService&) { answerConfigWith(text); };
    };
    const Case cases[] = {
        {"string", value(std::string("7000")), 7000},
        {"string with a unit", value(std::string("7s")), 7},
        {"integer", value(std::int64_t{450}), 450},
        {"no digits", value(std::string("fast")), 5000},
        {"zero", value(std::int64_t{0}), 5000},
        {"negative", value(std::int64_t{-5}), 5000},
        {"real", body("{\"values\":{\"aibClientStreamTimeout\":7000.5}}"), 5000},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Reset comes before serving, as it would otherwise wipe the case's own answer. The new
        // manager holds only defaults, so 5000 means that the value was refused and not left over
        // from the previous case.
        fake_->reset();
        KaServerConfigurationManager manager(servers_, credentials_, features_);
        test.serve(*fake_);
        manager.updateConfiguration();
        EXPECT_EQ(manager.getConfiguration().streamTimeout, test.streamTimeout);
        EXPECT_EQ(manager.getConfiguration().thinkTimeout, 60000);
        EXPECT_TRUE(manager.isConfigurationReceived());
    }
}

TEST_F(ServerConfigurationManagerTest, FailedFetchesChangeAndSignalNothing) {
    manager_->updateConfiguration();
    // From here the service offers a value that differs, so a fetch that wrongly got through would
    // show up as events and a changed time-out.
    fake_->setConfigValue("aibClientStreamTimeout", std::string("300"));
    recorder_.seen.clear();

    struct Thrown {
        std::string type;
        std::string message;
        int code = 0;
    };
    // Turns the outcome into data: the type tells an HTTP failure from an unusable answer, and
    // "none" means nothing was thrown. An exception of any other type escapes and fails the test.
    const auto thrownBy = [this] {
        try {
            manager_->updateConfiguration();
        } catch (const Poco::Net::HTTPException& e) {
            return Thrown{"http", e.message(), e.code()};
        } catch (const Poco::Net::MessageException& e) {
            return Thrown{"message", e.message(), e.code()};
        }
        return Thrown{"none", "", 0};
    };
    const std::string missing = "Updating configuration failed, missing values payload";
    const std::string noClient = "Updating configuration failed, creating client failed";

    answerConfigWith("{\"values\":[1,2]}");
    const Thrown array = thrownBy();
    EXPECT_EQ(array.type, "message");
    EXPECT_EQ(array.message, missing);
    EXPECT_EQ(array.code, 0);

    fake_->clearFaults();
    kafake::FaultRule notJson;
    notJson.route = "config";
    notJson.fault.notJson = true;
    fake_->addFault(notJson);
    EXPECT_EQ(thrownBy().message, missing);
    // The silent variant meets the same failure but reports it as false instead of throwing.
    EXPECT_FALSE(manager_->updateConfigurationSilent());
    fake_->clearFaults();

    kafake::Maintenance maintenance;
    maintenance.global = true;
    fake_->setMaintenance(maintenance);
    // The service's HTTP error reaches the caller with its own status and text, not wrapped in the
    // "missing values" message.
    const Thrown down = thrownBy();
    EXPECT_EQ(down.type, "http");
    EXPECT_EQ(down.code, 503);
    EXPECT_NE(down.message.find("KAS01"), std::string::npos);
    fake_->setMaintenance({});

    // Without a server no client can be created, and the manager reports that as 401 itself. The
    // server is put back afterwards, so that the next failure is due to the empty credentials
    // alone.
    servers_.clearServers();
    const Thrown noServers = thrownBy();
    EXPECT_EQ(noServers.message, noClient);
    EXPECT_EQ(noServers.code, 401);
    servers_.addServer(fake_->url(kafake::kHttp));

    credentials_.setClientCredentials(Credentials());
    const Thrown noCredentials = thrownBy();
    EXPECT_EQ(noCredentials.message, noClient);
    EXPECT_EQ(noCredentials.code, 401);

    // Covers all six failed fetches since the list was cleared, the silent one included.
    EXPECT_TRUE(recorder_.seen.empty());
    EXPECT_EQ(manager_->getConfiguration(), KaServerConfiguration());
}

// The fetch happens within the switch itself, so the counter is exact after each call: 1, 2, 3,
// then no more.
TEST_F(ServerConfigurationManagerTest, OnlyAnAICreatingFeatureSwitchFetches) {
    features_.enableFeature(FeatureId::FOOT_SWITCH);
    features_.enableFeature(FeatureId::AI_IMPULSE_READ);
    EXPECT_EQ(configRequests(), 0U);

    features_.enableFeature(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_EQ(configRequests(), 1U);
    EXPECT_TRUE(manager_->isConfigurationReceived());

    features_.enableFeature(FeatureId::AI_DIALOG_CREATE);
    EXPECT_EQ(configRequests(), 2U);
    // Switching off also fetches here, because AI_IMPULSE_CREATE is still on.
    features_.disableFeature(FeatureId::AI_DIALOG_CREATE);
    EXPECT_EQ(configRequests(), 3U);
    // No AI-creating feature left: switching it off fetches nothing.
    features_.disableFeature(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_EQ(configRequests(), 3U);
    features_.disableFeature(FeatureId::FOOT_SWITCH);
    EXPECT_EQ(configRequests(), 3U);
}

/// Reads of the settings on other threads (the AI rules read the word limits there).
class ServerConfigurationReadTest : public ServerConfigurationManagerTest {};

TEST_F(ServerConfigurationReadTest, ReadersOnAnotherThreadSeeWholeSettingsWhileTheyAreReplaced) {
    // Two sets of settings that differ in two values: a reader must see either set whole (or
    // the defaults before the first fetch), never one value of each.
    const std::pair<std::int64_t, std::int64_t> sets[] = {{300, 1300}, {400, 1400}};
    std::atomic<bool> stop{false};
    std::atomic<unsigned> reads{0};
    std::atomic<unsigned> torn{0};
    // The thread uses this function's locals by reference and must be joined before they go. A
    // fatal assertion before the join would return early and destroy a running thread, which ends
    // the process; hence only EXPECT is used up to there.
    std::thread reader([&] {
        while (!stop.load()) {
            const KaServerConfiguration seen = manager_->getConfiguration();
            // A mix such as 300 with 1400 matches no set and counts as torn.
            const bool whole =
                (seen.impulseMaxSourceWords == 600 && seen.dialogMaxSourceWords == 600) ||
                std::any_of(std::begin(sets), std::end(sets), [&](const auto& set) {
                    return seen.impulseMaxSourceWords == set.first &&
                           seen.dialogMaxSourceWords == set.second;
                });
            if (!whole)
                ++torn;
            ++reads;
        }
    });
    const auto readsReach = [&reads](unsigned count) {
        // The limit turns a stalled reader into a failed expectation instead of a test that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reads.load() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return reads.load() >= count;
    };
    EXPECT_TRUE(readsReach(1)) << "the reader never ran";
    for (int round = 0; round < 20; ++round) {
        const auto& set = sets[round % 2];
        // Both values are set before the fetch, so the service never sends a mix; a torn pair
        // could only come from the manager's replacement.
        fake_->setConfigValue("aibImpulseMaxSourceWords", set.first);
        fake_->setConfigValue("aibDialogMaxSourceWords", set.second);
        manager_->updateConfiguration();
        EXPECT_EQ(manager_->getConfiguration().impulseMaxSourceWords, set.first);
    }
    // Asks for 100 further reads, so the reader has also run after the last replacement.
    EXPECT_TRUE(readsReach(reads.load() + 100));
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0U);
    EXPECT_TRUE(manager_->isConfigurationReceived());
    // The sets alternate, so each of the 20 rounds changes the settings and gives two events: 20 *
    // 2 = 40.
    EXPECT_EQ(recorder_.seen.size(), 40U);
}

} // namespace
