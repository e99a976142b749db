#pragma once

// The AI clients against the in-process fake: a model list of the test's own, the service
// client's maintenance and connectivity handling and the status monitor recorded instead of
// run, and a terms question whose answer the test chooses.
#include "AIStreamingSupportFixture.h"
#include "data/MetaInfo.h"
#include "services/KaError.h"
#include "services/ai/AIClientSupport.h"
#include "services/ai/LLMManager.h"
#include "uihooks/TermsConfirmation.h"
#include "uihooks/UiHook.h"
#include "utils/Converter.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace aitest {

/// Answers the terms question with `answer` and counts the questions.
class FakeTerms : public TermsConfirmation {
public:
    int confirmAGBFromError(const KaRestError& error, bool isUpdate, bool loginAfterAccept,
                            bool logoutAfterDecline) override {
        ++asked;
        reasons.push_back(error.getReasonStr());
        askedAsUpdate = isUpdate;
        loginOrLogout = loginAfterAccept || logoutAfterDecline;
        return answer;
    }
    int answer = ACCEPTED;
    int asked = 0;
    bool askedAsUpdate = false;
    bool loginOrLogout = true;
    std::vector<kastr> reasons;
};

/// One received client event: its value, the model's id (0 without one) and the error's
/// reason text (empty without one).
struct ClientEvent {
    int event = -1;
    int llm = 0;
    std::string reason;
    bool operator==(const ClientEvent&) const = default;
};

/// Records every event of a client's hub in order.
template <class Event, class Hub> struct ClientEventLog {
    ClientEventLog(Hub& hub, int count) : slots(count) {
        for (int i = 0; i < count; ++i) {
            slots[i] = {i, this};
            connections += hub.connect(static_cast<Event>(i), &Slot::on, &slots[i]);
        }
    }
    struct Slot {
        int event = 0;
        ClientEventLog* log = nullptr;
        SlotResult on(AIEventData data) {
            log->events.push_back(
                {event, data.llm ? data.llm->id : 0,
                 data.error ? Converter::kastr2str(data.error->getReasonStr()) : std::string()});
            log->data.push_back(data);
            return SlotResult::NEXT_SLOT;
        }
    };
    std::vector<int> values() const {
        std::vector<int> out;
        for (const auto& e : events)
            out.push_back(e.event);
        return out;
    }
    std::vector<Slot> slots;
    std::vector<ClientEvent> events;
    std::vector<AIEventData> data;
    /// Last, so that the slots are disconnected before they go.
    ScopedConnections connections;
};

class AIClientFixture : public AIStreamingSupportTest {
protected:
    void SetUp() override {
        AIStreamingSupportTest::SetUp();
        configuration_->updateConfiguration();
        models_ = std::make_unique<LLMManager>(credentials_, &features_);
        maintenance_.clear();
        unavailable_.clear();
        unavailableRetry_.reset();
        connectivityLost_ = 0;
    }
    void TearDown() override {
        models_.reset();
        AIStreamingSupportTest::TearDown();
        // Tables of cases set the fixture up again; the next fake listens elsewhere.
        configServers_.clearServers();
    }
    AIClientServices services() {
        AIClientServices out;
        out.llms = models_.get();
        out.configuration = configuration_.get();
        out.maintenance = [this](const KaRestError& error) {
            maintenance_.push_back(Converter::kastr2str(error.getReasonStr()));
        };
        out.connectivityLost = [this] { ++connectivityLost_; };
        out.unavailable = [this](const KaRestError& error, std::optional<int> retry) {
            unavailable_.push_back(Converter::kastr2str(error.getReasonStr()));
            unavailableRetry_ = retry;
        };
        return out;
    }
    static kafake::Llm model(std::int64_t id, const std::string& name, const std::string& type,
                             std::int64_t slot) {
        kafake::Llm llm;
        llm.id = id;
        llm.name = name;
        llm.type = type;
        llm.slot = slot;
        return llm;
    }
    /// Requests the fake served on a route.
    unsigned served(const std::string& route) const {
        unsigned n = 0;
        for (const auto& request : fake_->requests())
            if (request.route == route)
                ++n;
        return n;
    }
    /// The fake's recorded request texts of a WebSocket route.
    std::vector<std::string> requestTexts(const std::string& route) const {
        std::vector<std::string> out;
        for (const auto& request : fake_->streamRequests())
            if (request.route == route)
                out.push_back(request.text);
        return out;
    }
    /// jq's output for a filter over a JSON text (the test fails when jq does).
    static std::string jq(const std::string& json, const std::string& filter) {
        katest::TempDir folder;
        const auto file = folder / "request.json";
        std::ofstream(file) << json;
        const std::string command = "jq -r '" + filter + "' '" + file.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return "<no jq>";
        std::string output;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        if (pclose(pipe) != 0)
            return "<jq failed>";
        return output;
    }
    static kafake::FaultRule termsRefusal(const std::string& route, unsigned nth) {
        kafake::FaultRule rule;
        rule.route = route;
        rule.nth = nth;
        rule.fault.status = 403;
        rule.fault.body = R"({"reason":"KAE15","title":"Terms","detail":"Accept the new terms"})";
        return rule;
    }

    std::unique_ptr<LLMManager> models_;
    std::vector<std::string> maintenance_;
    std::vector<std::string> unavailable_;
    std::optional<int> unavailableRetry_;
    int connectivityLost_ = 0;
};

} // namespace aitest
