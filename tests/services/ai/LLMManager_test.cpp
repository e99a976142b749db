#include "services/ai/LLMManager.h"

#include "AIFakeFixture.h"
#include "common/event_pump.h"
#include "data/MetaInfo.h"
#include "prefs/FeatureController.h"
#include "services/KaWebSocketClient.h"
#include "services/ServiceSession.h"
#include "services/ai/AIStreamingClient.h"

#include <Poco/Base64Encoder.h>
#include <Poco/Net/NetException.h>
#include <gtest/gtest.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LLMFormatTest, ReadsModelObjects) {
    struct Case {
        const char* json;
        std::string temperature;
        std::optional<std::string> category;
        LLMCategory parsedCategory;
        LlmSuspensionStatus suspension;
        std::string raw;
        LLMType type;
    };
    const std::vector<Case> cases = {
        {R"({"temperature":0.7,"category":null,"type":"DIALOG"})", "0.70", std::nullopt,
         LLMCategory::UNKNOWN, LlmSuspensionStatus::NONE, "", LLMType::DIALOG},
        {R"({"temperature":1,"category":"ONE_LLM_SERENDIPITY","type":"IMPULSE"})", "0.00",
         "ONE_LLM_SERENDIPITY", LLMCategory::ONE_LLM_SERENDIPITY, LlmSuspensionStatus::NONE, "",
         LLMType::IMPULSE},
        {R"({"category":"one_llm_serendipity","suspensionStatus":"TOO_SLOW"})", "0.00",
         "one_llm_serendipity", LLMCategory::UNKNOWN, LlmSuspensionStatus::TOO_SLOW, "TOO_SLOW",
         LLMType::UNKNOWN},
        {R"({"suspensionStatus":"","type":"IMPULSE_SHORT"})", "0.00", std::nullopt,
         LLMCategory::UNKNOWN, LlmSuspensionStatus::NONE, "", LLMType::IMPULSE_SHORT},
        {R"({"suspensionStatus":"GONE_FISHING","type":"dialog"})", "0.00", std::nullopt,
         LLMCategory::UNKNOWN, LlmSuspensionStatus::UNKNOWN, "GONE_FISHING", LLMType::UNKNOWN},
        {R"({"suspensionStatus":null,"category":5})", "0.00", std::nullopt, LLMCategory::UNKNOWN,
         LlmSuspensionStatus::NONE, "", LLMType::UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto llm = LLMFormat::createFromJson(c.json);
        ASSERT_TRUE(llm);
        EXPECT_EQ(llm->temperature, c.temperature);
        EXPECT_EQ(llm->category, c.category);
        EXPECT_EQ(LLMFormat::getCategory(*llm), c.parsedCategory);
        EXPECT_EQ(LLMFormat::getSuspensionStatus(*llm), c.suspension);
        EXPECT_EQ(llm->suspensionStatusRaw, c.raw);
        EXPECT_EQ(LLMFormat::isSuspended(*llm), c.suspension != LlmSuspensionStatus::NONE);
        EXPECT_EQ(LLMFormat::getType(*llm), c.type);
    }
    // Wrong JSON types leave fields empty or zero; text that is no JSON gives no model.
    const auto odd = LLMFormat::createFromJson(
        R"({"id":"7","name":null,"model":3,"slot":2.5,"systemPrompt":["x"]})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->id, 0);
    EXPECT_EQ(odd->name, "");
    EXPECT_EQ(odd->model, "");
    EXPECT_EQ(odd->slot, 0);
    EXPECT_EQ(odd->systemPrompt, "");
    EXPECT_FALSE(LLMFormat::createFromJson("{not json"));
}

TEST(LLMFormatTest, TheLogFormNamesTheModelButNotItsPrompt) {
    const auto llm = LLMFormat::createFromJson(
        R"({"id":4,"name":"Sage","model":"s-1","apiVersion":"v2","type":"DIALOG",)"
        R"("category":"ONE_LLM_SERENDIPITY","slot":3,"temperature":0.25,"status":"ACTIVE",)"
        R"("systemPrompt":"SECRET PROMPT","suspensionStatus":"TOO_SLOW"})");
    ASSERT_TRUE(llm);
    EXPECT_EQ(LLMFormat::toString(*llm),
              "LLM[id=4, name='Sage', model='s-1', apiVersion='v2', type='DIALOG', "
              "category='ONE_LLM_SERENDIPITY', slot=3, temperature=0.25, status='ACTIVE', "
              "suspensionStatus='TOO_SLOW', suspensionStatusRaw='TOO_SLOW', suspended=true]");
}

kafake::Llm fakeModel(std::int64_t id, const std::string& type, std::int64_t slot) {
    kafake::Llm llm;
    llm.id = id;
    llm.name = "Model " + std::to_string(id);
    llm.type = type;
    llm.slot = slot;
    return llm;
}

class LLMManagerTest : public aitest::AIFakeFixture {
protected:
    void SetUp() override {
        AIFakeFixture::SetUp();
        makeManager();
        fake_->setLlms(
            {fakeModel(1, "DIALOG", 1), fakeModel(2, "IMPULSE", 2), fakeModel(3, "DIALOG", 3)});
    }
    void TearDown() override {
        manager.reset();
        AIFakeFixture::TearDown();
    }
    void makeManager(const CredentialsProvider* provider = nullptr) {
        manager =
            std::make_unique<LLMManager>(provider != nullptr ? *provider : credentials_, &features);
        changedConnection =
            manager->connect(LLMEvent::LLMS_CHANGED, &LLMManagerTest::onChanged, this);
    }
    SlotResult onChanged(LLMEventData) {
        ++changes;
        return SlotResult::NEXT_SLOT;
    }
    std::vector<kafake::RecordedRequest> llmRequests() const {
        std::vector<kafake::RecordedRequest> out;
        for (const auto& request : fake_->requests())
            if (request.route == "llms")
                out.push_back(request);
        return out;
    }
    static std::vector<int> ids(const std::vector<std::shared_ptr<LLM>>& list) {
        std::vector<int> out;
        for (const auto& llm : list)
            out.push_back(llm->id);
        return out;
    }

    FeatureController features;
    std::unique_ptr<LLMManager> manager;
    ScopedHubConnection changedConnection;
    int changes = 0;
};

TEST_F(LLMManagerTest, AReloadAsksForTheActiveModelsByTheUsersCredentials) {
    manager->updateLLMs();
    EXPECT_EQ(ids(manager->getLLMs()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(changes, 1);
    const auto requests = llmRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].rawQuery.find("sortField=slot"), std::string::npos);
    EXPECT_NE(requests[0].rawQuery.find("status=ACTIVE"), std::string::npos);
    std::ostringstream basic;
    Poco::Base64Encoder encoder(basic);
    encoder << aitest::kEmail << ":" << aitest::kPassword;
    encoder.close();
    EXPECT_EQ(requests[0].header("Authorization"), "Basic " + basic.str());

    EXPECT_EQ(ids(manager->getLLMs(LLMType::DIALOG)), (std::vector<int>{1, 3}));
    EXPECT_EQ(ids(manager->getLLMs(LLMType::IMPULSE)), (std::vector<int>{2}));
    EXPECT_TRUE(manager->getLLMs(LLMType::UNKNOWN).empty());
    EXPECT_TRUE(manager->getLLMs(LLMType::DIALOG, LLMCategory::ONE_LLM_SERENDIPITY).empty());
    EXPECT_EQ(ids(manager->getLLMs("IMPULSE", std::nullopt)), (std::vector<int>{2}));
    EXPECT_EQ(ids(manager->getLLMs("", std::nullopt)), (std::vector<int>{1, 2, 3}));
}

TEST_F(LLMManagerTest, OnlyARealChangeOfTheListIsSignalled) {
    manager->updateLLMs();
    ASSERT_EQ(changes, 1);
    auto list = manager->getLLMs();
    std::reverse(list.begin(), list.end());
    manager->updateLLMsFromList(list); // another order
    EXPECT_EQ(changes, 1);
    fake_->setLlms({fakeModel(1, "DIALOG", 1), fakeModel(2, "IMPULSE", 2),
                    fakeModel(3, "DIALOG", 9)}); // one slot changed
    manager->updateLLMs();
    EXPECT_EQ(changes, 2);
    fake_->setLlms({fakeModel(1, "DIALOG", 1), fakeModel(2, "IMPULSE", 2),
                    fakeModel(3, "DIALOG", 9), fakeModel(4, "DIALOG", 10)}); // one more
    manager->updateLLMs();
    EXPECT_EQ(changes, 3);
}

// The lookup never waits for the service: an id the list lacks starts one background reload
// per lookup, and a model that came with it is found by the next lookup.
TEST_F(LLMManagerTest, AnUnknownIdStartsABackgroundReloadPerLookup) {
    manager->updateLLMs();
    ASSERT_EQ(llmRequests().size(), 1u);
    EXPECT_EQ(manager->findLLM(2)->name, "Model 2");
    katest::pumpPending();
    EXPECT_EQ(llmRequests().size(), 1u);
    kafake::Llm added;
    added.id = 99;
    added.name = "Model 99";
    added.type = "IMPULSE";
    added.slot = 9;
    auto listed = fake_->llms();
    listed.push_back(added);
    fake_->setLlms(listed);
    EXPECT_FALSE(manager->findLLM(99));
    EXPECT_EQ(llmRequests().size(), 1u); // nothing asked on this thread
    ASSERT_TRUE(katest::pumpUntil(
        [&] { return llmRequests().size() == 2u && !manager->isReloadRunning(); }, 10000));
    ASSERT_TRUE(manager->findLLM(99));
    EXPECT_EQ(manager->findLLM(99)->name, "Model 99");
    EXPECT_FALSE(manager->findLLM(100));
    ASSERT_TRUE(katest::pumpUntil(
        [&] { return llmRequests().size() == 3u && !manager->isReloadRunning(); }, 10000));
}

TEST_F(LLMManagerTest, TwoBackgroundReloadsBeforeTheLoopRunsAreOne) {
    manager->updateLLMsSilentAsync();
    manager->updateLLMsSilentAsync();
    EXPECT_TRUE(llmRequests().empty());
    ASSERT_TRUE(katest::pumpUntil([&] { return !manager->getLLMs().empty(); }));
    katest::pumpPending();
    EXPECT_EQ(llmRequests().size(), 1u);
    manager->updateLLMsSilentAsync(); // the flag was cleared: a new one runs
    ASSERT_TRUE(katest::pumpUntil([&] { return llmRequests().size() == 2u; }));
}

TEST_F(LLMManagerTest, WithoutAUserTheReloadFailsAndTheListStays) {
    manager->updateLLMs();
    credentials_.user.reset();
    try {
        manager->updateLLMs();
        ADD_FAILURE() << "no exception";
    } catch (const Poco::Net::HTTPException& e) {
        EXPECT_EQ(e.message(), "Updating LLMs failed, creating client failed, credentials missing");
        EXPECT_EQ(e.code(), 401);
    }
    EXPECT_FALSE(manager->updateLLMsSilent());
    EXPECT_EQ(manager->getLLMs().size(), 3u);
    EXPECT_EQ(llmRequests().size(), 1u); // the service was never asked without a user
}

TEST_F(LLMManagerTest, AReloadTheServiceRefusesOrCannotAnswerKeepsTheList) {
    manager->updateLLMs();
    ASSERT_EQ(changes, 1);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int code; // 0: any
    };
    const Case cases[] = {
        {"wrong password",
         [&] { credentials_.user = Credentials(aitest::kEmail, SecretValue("wrong")); }, 401},
        {"no service answering", [&] { fake_->stopListener(kafake::kHttp); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        fake_->setLlms({fakeModel(7, "DIALOG", 1)});
        try {
            manager->updateLLMs();
            ADD_FAILURE() << "no exception";
        } catch (const Poco::Net::HTTPException& e) {
            if (c.code != 0) {
                EXPECT_EQ(e.code(), c.code);
            }
        }
        EXPECT_FALSE(manager->updateLLMsSilent());
        EXPECT_EQ(ids(manager->getLLMs()), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(LLMManagerTest, TheFiveMinuteTimerReloadsTheList) {
    const wxTimer& timer = manager->getUpdateTimer();
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetInterval(), 5 * 60 * 1000);
    EXPECT_FALSE(timer.IsOneShot());
    EXPECT_TRUE(manager->getLLMs().empty()); // nothing loaded before the first reload
    // What the timer delivers when it expires, without waiting five minutes.
    // Its reload runs on a worker: the tick returns before the list has come.
    wxTimerEvent tick(const_cast<wxTimer&>(timer));
    timer.GetOwner()->ProcessEvent(tick);
    EXPECT_TRUE(manager->isReloadRunning());
    ASSERT_TRUE(katest::pumpUntil([&] { return !manager->isReloadRunning(); }));
    EXPECT_EQ(llmRequests().size(), 1u);
    EXPECT_EQ(ids(manager->getLLMs()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(changes, 1);
    // A tick while the service refuses keeps the list.
    fake_->setLlms({fakeModel(7, "DIALOG", 1)});
    credentials_.user = Credentials(aitest::kEmail, SecretValue("wrong"));
    timer.GetOwner()->ProcessEvent(tick);
    ASSERT_TRUE(katest::pumpUntil([&] { return !manager->isReloadRunning(); }));
    EXPECT_EQ(ids(manager->getLLMs()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(changes, 1);
    // Without a user no reload starts.
    credentials_.user.reset();
    timer.GetOwner()->ProcessEvent(tick);
    EXPECT_FALSE(manager->isReloadRunning());
    EXPECT_EQ(manager->getLLMs().size(), 3u);
}

TEST_F(LLMManagerTest, SwitchingAnAICreatingFeatureReloadsTheList) {
    struct Step {
        FeatureId feature;
        bool reloads;
    };
    // Each step flips one feature; a reload follows when an AI-creating feature changed and one
    // of them is on afterwards.
    const Step steps[] = {
        {FeatureId::AI_IMPULSE_READ, false},   {FeatureId::FOOT_SWITCH, false},
        {FeatureId::AI_DIALOG_CREATE, true},   {FeatureId::AI_IMPULSE_CREATE, true},
        {FeatureId::AI_DIALOG_CREATE, true},   // off; impulses still on
        {FeatureId::AI_IMPULSE_CREATE, false}, // off; none left on
    };
    std::size_t expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.feature));
        const bool before = features.isFeatureEnabled(step.feature);
        features.toggleTestOverride(step.feature);
        ASSERT_NE(features.isFeatureEnabled(step.feature), before);
        expected += step.reloads ? 1 : 0;
        EXPECT_EQ(manager->isReloadRunning(), step.reloads);
        EXPECT_TRUE(katest::pumpUntil([&] { return !manager->isReloadRunning(); }));
        EXPECT_EQ(llmRequests().size(), expected);
    }
    EXPECT_EQ(ids(manager->getLLMs()), (std::vector<int>{1, 2, 3}));
}

TEST_F(LLMManagerTest, ListAnswersSkipElementsThatAreNoModels) {
    const auto list =
        LLMManager::parseJsonResponse(R"({"_embedded":{"llms":[{"id":1},5,"text",{"id":2}]}})");
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2}));
    EXPECT_TRUE(LLMManager::parseJsonResponse(R"({"_embedded":{}})").empty());
    EXPECT_TRUE(LLMManager::parseJsonResponse(R"({"_embedded":{"llms":{}}})").empty());
    EXPECT_THROW(LLMManager::parseJsonResponse("<html>"), Poco::Net::MessageException);
}

// A background reload the service holds ends at once at the end of the login (its worker
// joined when its stopped request returns, long before the service would answer) and at the
// manager's destruction (joined then); what it was reading never comes into the list. The end
// of the login also takes the list read for it (one signal); the destruction changes nothing.
TEST_F(LLMManagerTest, AHeldBackgroundReloadEndsWithTheLoginOrTheManager) {
    const struct {
        const char* name;
        std::function<void()> end;
        int changes;
    } rows[] = {
        {"the login ended", [] { ServiceSession::getInstance().end(); }, 1},
        {"the manager destroyed", [this] { manager.reset(); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_->clearFaults();
        fake_->setLlms(
            {fakeModel(1, "DIALOG", 1), fakeModel(2, "IMPULSE", 2), fakeModel(3, "DIALOG", 3)});
        if (!manager)
            makeManager();
        manager->updateLLMs();
        fake_->clearRecorder();
        changes = 0;
        fake_->setLlms({fakeModel(7, "DIALOG", 1)});
        kafake::FaultRule held;
        held.route = "llms";
        held.fault.delay = std::chrono::milliseconds(25000);
        fake_->addFault(held);

        manager->startBackgroundReload();
        ASSERT_TRUE(manager->isReloadRunning());
        ASSERT_TRUE(katest::pumpUntil([&] { return llmRequests().size() == 1u; }, 10000));
        // Only one reload at a time.
        manager->startBackgroundReload();
        row.end();
        EXPECT_EQ(llmRequests().size(), 1u);
        if (manager) {
            EXPECT_TRUE(katest::pumpUntil([&] { return !manager->isReloadRunning(); }, 10000));
            katest::pumpPending();
            EXPECT_TRUE(manager->getLLMs().empty());
        }
        EXPECT_EQ(changes, row.changes);
    }
}

std::string basicOf(const std::string& email, const std::string& password) {
    std::ostringstream basic;
    Poco::Base64Encoder encoder(basic);
    encoder << email << ":" << password;
    encoder.close();
    return "Basic " + basic.str();
}

// One account's model list is never served to the next login: A logs in and its list is loaded,
// A's login ends (on the GUI thread, on another thread, or while a reload of A's is held by the
// service), B logs in while the fake lists other models; B sees only what was read with its own
// credentials, and the list is empty between the two logins.
TEST_F(LLMManagerTest, OneAccountsModelsAreNeverServedToTheNextLogin) {
    const std::string otherEmail = "second@example.test";
    const std::string otherPassword = "Second-pass-2";
    kafake::Account other;
    other.email = otherEmail;
    other.password = otherPassword;
    fake_->addAccount(other);
    const std::vector<kafake::Llm> firstModels = {fakeModel(1, "DIALOG", 1),
                                                  fakeModel(2, "IMPULSE", 2)};
    const std::vector<kafake::Llm> secondModels = {fakeModel(5, "IMPULSE", 1)};

    const struct {
        const char* name;
        bool heldReload; // a background reload of A's is under way when the login ends
        bool endOffGuiThread;
    } rows[] = {
        {"logout on the GUI thread", false, false},
        {"logout on another thread", false, true},
        {"logout during a held reload", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_->clearFaults();
        fake_->clearRecorder();
        fake_->setLlms(firstModels);
        credentials_.user = Credentials(aitest::kEmail, SecretValue(aitest::kPassword));
        ServiceSession::getInstance().end(); // A's login starts
        changes = 0;
        manager->updateLLMs();
        ASSERT_EQ(ids(manager->getLLMs()), (std::vector<int>{1, 2}));
        ASSERT_EQ(changes, 1);

        if (row.heldReload) {
            kafake::FaultRule held;
            held.route = "llms";
            held.fault.delay = std::chrono::milliseconds(25000);
            fake_->addFault(held);
            manager->startBackgroundReload();
            ASSERT_TRUE(katest::pumpUntil([&] { return llmRequests().size() == 2u; }, 10000));
        }
        // The logout: the login ends, the user's credentials go.
        credentials_.user.reset();
        if (row.endOffGuiThread) {
            std::thread([] { ServiceSession::getInstance().end(); }).join();
            // Nothing has run on the GUI thread yet: the list is already none of A's.
            EXPECT_TRUE(manager->getLLMs().empty());
            EXPECT_TRUE(manager->getLLMs(LLMType::DIALOG).empty());
            EXPECT_TRUE(manager->getLLMs("", std::nullopt).empty());
            EXPECT_FALSE(manager->findLLM(1)); // no user: nothing asked, nothing found
        } else {
            ServiceSession::getInstance().end();
            EXPECT_EQ(changes, 2); // the list that went is signalled
        }
        EXPECT_TRUE(manager->getLLMs().empty());
        if (row.heldReload) {
            EXPECT_TRUE(katest::pumpUntil([&] { return !manager->isReloadRunning(); }, 10000));
        }

        // B logs in; the fake now lists B's models.
        fake_->clearFaults();
        fake_->setLlms(secondModels);
        credentials_.user = Credentials(otherEmail, SecretValue(otherPassword));
        ServiceSession::getInstance().end();
        katest::pumpPending();
        EXPECT_TRUE(manager->getLLMs().empty());
        EXPECT_FALSE(manager->findLLM(1)); // a reload with B's credentials starts
        ASSERT_TRUE(katest::pumpUntil(
            [&] { return !manager->getLLMs().empty() && !manager->isReloadRunning(); }, 10000));
        EXPECT_EQ(ids(manager->getLLMs()), (std::vector<int>{5}));
        EXPECT_EQ(ids(manager->getLLMs(LLMType::IMPULSE)), (std::vector<int>{5}));
        const auto requests = llmRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().header("Authorization"), basicOf(otherEmail, otherPassword));
        EXPECT_FALSE(manager->isReloadRunning());
    }
}

// A list whose login ends while it is read (here: just after the manager took the user's
// credentials for the request) is not taken, on the caller's thread as on the worker: the list
// stays empty and the next login reads its own.
TEST_F(LLMManagerTest, AListReadAcrossTheEndOfItsLoginIsDropped) {
    struct EndingCredentials : aitest::TestCredentials {
        std::optional<Credentials> getUserCredentials() const override {
            if (endOnNextRead) {
                endOnNextRead = false;
                ServiceSession::getInstance().end();
            }
            return TestCredentials::getUserCredentials();
        }
        mutable bool endOnNextRead = false;
    };
    EndingCredentials ending;
    ending.user = credentials_.user;
    makeManager(&ending);

    const struct {
        const char* name;
        std::function<void()> read;
    } rows[] = {
        {"on the caller's thread", [this] { manager->updateLLMs(); }},
        {"on the worker", [this] { manager->startBackgroundReload(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_->clearRecorder();
        changes = 0;
        ending.endOnNextRead = true;
        row.read();
        EXPECT_TRUE(katest::pumpUntil([&] { return !manager->isReloadRunning(); }, 10000));
        katest::pumpPending();
        EXPECT_EQ(llmRequests().size(), 1u); // the service was asked and answered
        EXPECT_TRUE(manager->getLLMs().empty());
        EXPECT_EQ(changes, 0);
        manager->updateLLMsIfNecessary();
        EXPECT_EQ(ids(manager->getLLMs()), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(changes, 1);
        ServiceSession::getInstance().end(); // the next row's login
        EXPECT_TRUE(manager->getLLMs().empty());
    }
}

} // namespace

namespace {

/// What a streaming client's subscribers saw.
struct LLMManagerStreamEvents {
    SlotResult onMessage(AIStreamingClientEventData data) {
        messages.push_back(data.message);
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onError(AIStreamingClientEventData) {
        ++errors;
        return SlotResult::NEXT_SLOT;
    }
    std::vector<std::string> messages;
    int errors = 0;
};

// A login that ends on a worker (a credential change confirmed there) ends what was opened
// under it on that thread: the socket of the answer under way and the held reload of the model
// list stop at once, their entries and workers go on the GUI thread, no error is shown for them,
// and the next request goes over a connection of its own.
TEST_F(LLMManagerTest, ALoginEndedOnAWorkerStopsTheAnswerUnderWayAndTheReload) {
    AIStreamingClient streaming(&credentials_, [] {});
    LLMManagerStreamEvents seen;
    ScopedConnections held;
    held += streaming.connect(AIStreamingClientEvent::RAW_MESSAGE_RECEIVED,
                              &LLMManagerStreamEvents::onMessage, &seen);
    held += streaming.connect(AIStreamingClientEvent::ERROR_RESPONSE,
                              &LLMManagerStreamEvents::onError, &seen);
    const auto openStep = [](const std::shared_ptr<KaWebSocketClient>& client) {
        client->open("aiQueryWebSocket");
    };

    // An answer that stops after its first part, the rest held by the service.
    kafake::StreamStep begin;
    begin.text = R"({"responseCode":"BEGIN_OF_STREAM","llmId":{llmId}})";
    kafake::StreamStep part;
    part.kind = kafake::StreamStep::Kind::Chunks;
    part.text = "The first part.";
    kafake::StreamStep rest;
    rest.text = R"({"responseCode":"END_OF_STREAM"})";
    rest.delay = std::chrono::milliseconds(30000);
    fake_->addStreamScript("aiQueryWebSocket", {begin, part, rest});
    auto text = listedText(u"T", u"Question");
    streaming.send(text, aitest::kRequest, openStep);
    ASSERT_TRUE(katest::pumpUntil([&] { return seen.messages.size() >= 2; }));
    const std::shared_ptr<KaWebSocketClient> socket = streaming.connectionOf(text);
    ASSERT_TRUE(socket);
    ASSERT_EQ(fake_->streamRequests().size(), 1u);
    const std::uint64_t first = fake_->streamRequests().front().connection;

    // A reload of the models whose answer the service holds.
    kafake::FaultRule holdList;
    holdList.route = "llms";
    holdList.fault.delay = std::chrono::milliseconds(25000);
    fake_->addFault(holdList);
    manager->startBackgroundReload();
    ASSERT_TRUE(katest::pumpUntil([&] { return llmRequests().size() == 1u; }));
    const std::uint64_t listConnection = llmRequests().front().connection;
    const auto listClosed = [&] {
        for (const auto& record : fake_->connections())
            if (record.id == listConnection)
                return record.closed.has_value();
        return false;
    };
    ASSERT_GE(ServiceSession::getInstance().enlistedCount(), 2u);

    std::thread([] { ServiceSession::getInstance().end(); }).join();
    EXPECT_EQ(ServiceSession::getInstance().enlistedCount(), 0u);
    // Stopped by the ending thread, before the GUI thread ran anything: nothing queued for it
    // runs while this waits. (Without the stop the socket stays open and the test's time-out
    // ends the wait.)
    while (socket->isConnected() || !listClosed())
        std::this_thread::yield();
    EXPECT_TRUE(streaming.connectionOf(text));

    // Then tidied up on the GUI thread: the connection closed and its threads joined, the
    // reload's worker joined, the list of the ended login gone.
    EXPECT_TRUE(katest::pumpUntil([&] {
        return listClosed() && !streaming.connectionOf(text) && !manager->isReloadRunning();
    }));
    EXPECT_FALSE(streaming.hasEntry(text));
    EXPECT_EQ(streaming.openingWorkers(), 0u);
    EXPECT_TRUE(manager->getLLMs().empty());
    katest::pumpPending();
    EXPECT_EQ(seen.errors, 0);
    EXPECT_EQ(seen.messages.size(), 2u);

    // The next request opens a connection of its own.
    fake_->clearFaults();
    streaming.send(text, aitest::kRequest, openStep);
    ASSERT_TRUE(katest::pumpUntil([&] { return fake_->streamRequests().size() == 2u; }));
    EXPECT_NE(fake_->streamRequests().back().connection, first);
    EXPECT_TRUE(katest::pumpUntil([&] { return seen.messages.size() >= 5; }));
}

} // namespace
