/*
 * Runs an AIStreamingSupport over a real AIStreamingClient against the fake service and records
 * what its hooks are told. A test calls start(), which puts the settings into the fake, has the
 * configuration read them and then builds the support; send() prepares the handler and passes the
 * request to the client. Answers come back on the event loop, so tests pump it and then look at
 * the counters and reports. Since the support points at the client and the configuration, it is
 * built last and destroyed first.
 */
#pragma once

// A streaming support against the in-process fake online service, its time-outs read from the
// fake's AI settings, its hooks recording what they saw.
#include "AIFakeFixture.h"
#include "common/english_texts.h"
#include "common/event_pump.h"
#include "prefs/FeatureController.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/AIStreamingSupport.h"
#include "services/ai/DefaultStreamMessageHandler.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace aitest {

/// A support whose hooks record what they saw, and what the handler and the client held then.
class RecordingSupport : public AIStreamingSupport {
public:
    RecordingSupport(AIStreamingClient& client, KaServerConfigurationManager& configuration,
                     std::unique_ptr<DefaultStreamMessageHandler> handler)
        : AIStreamingSupport(std::move(handler), &client, &configuration) {}
    ~RecordingSupport() override = default;

    // A snapshot taken inside the error hook. The two flags tell whether the request had been
    // cleaned up before the hook ran, which could not be told afterwards.
    struct Report {
        std::shared_ptr<Document> document;
        std::shared_ptr<KaError> error;
        bool handlerStateLeft = false;
        bool connectionLeft = false;
    };

    const DefaultStreamMessageHandler& handler() {
        // The cast holds because the constructor accepts no other kind of handler.
        return static_cast<DefaultStreamMessageHandler&>(getHandler());
    }
    using AIStreamingSupport::postTimeout;

    std::vector<Report> reports;
    std::vector<std::shared_ptr<Document>> cancelled;
    int begun = 0;
    int ended = 0;

protected:
    void doRequestCancelled(const std::shared_ptr<Document>& document) override {
        cancelled.push_back(document);
    }
    void doOnBeginResponse(const AIEventData&) override { ++begun; }
    void doOnEndResponse(const AIEventData&) override { ++ended; }
    void onStreamingError(const AIEventData& data) override {
        reports.push_back({data.document, data.error, handler().stateOf(data.document) != nullptr,
                           getStreamingClient().connectionOf(data.document) != nullptr});
    }
};

class AIStreamingSupportTest : public aitest::AIFakeFixture {
protected:
    void SetUp() override {
        AIFakeFixture::SetUp();
        // The fake's address has to be in the list before updateConfiguration() can fetch anything
        // from it.
        configServers_.addServer(fake_->url(kafake::kHttp));
        configuration_ =
            std::make_unique<KaServerConfigurationManager>(configServers_, credentials_, features_);
        client_ = std::make_unique<AIStreamingClient>(&credentials_, [] {});
    }
    void TearDown() override {
        support_.reset();
        client_.reset();
        configuration_.reset();
        AIFakeFixture::TearDown();
    }

    /// The fake's AI settings as the support shall read them, then the support.
    void start(const std::vector<std::pair<std::string, std::string>>& settings,
               std::unique_ptr<DefaultStreamMessageHandler> handler =
                   std::make_unique<DefaultStreamMessageHandler>()) {
        // Values first, then the update, then the support: a value set after the update would not
        // be in the configuration the support starts with.
        for (const auto& [key, value] : settings)
            fake_->setConfigValue(key, value);
        configuration_->updateConfiguration();
        support_ =
            std::make_unique<RecordingSupport>(*client_, *configuration_, std::move(handler));
    }
    void send(const std::shared_ptr<Document>& document,
              const std::shared_ptr<LLM>& llm = nullptr) {
        // The handler is prepared before the send, so it knows the document when the first message
        // arrives.
        support_->getHandler().prepareResponse(document, llm);
        client_->send(document, kRequest, openStep());
    }
    /// Waits until the watch has made `n` more checks (each about a second apart).
    bool waitChecks(std::uint64_t n) {
        // Counts from now: at 7 checks, waitChecks(2) returns once the count is 9. It gives false
        // if that takes longer than 5 seconds.
        const std::uint64_t target = support_->getCheckCount() + n;
        return katest::pumpUntil([&] { return support_->getCheckCount() >= target; }, 5000);
    }
    static kafake::StreamStep send(const std::string& text, int delayMs = 0) {
        kafake::StreamStep step;
        // The step's kind stays at its default; delayMs is the pause that belongs to this step,
        // not a time since the start of the script.
        step.text = text;
        step.delay = std::chrono::milliseconds(delayMs);
        return step;
    }

    katest::EnglishTexts texts_;
    ServerConfiguration configServers_;
    FeatureController features_;
    std::unique_ptr<KaServerConfigurationManager> configuration_;
    std::unique_ptr<AIStreamingClient> client_;
    std::unique_ptr<RecordingSupport> support_;
};

inline const std::string kBegin = R"({"responseCode":"BEGIN_OF_STREAM","llmId":4})";
inline const std::string kEnd = R"({"responseCode":"END_OF_STREAM"})";
inline const std::string kThinking = R"({"responseCode":"THINKING"})";

} // namespace aitest
