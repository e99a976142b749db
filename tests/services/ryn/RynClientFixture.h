#pragma once

#include "files/CryptUtils.h"
#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/RynClient.h"
#include "services/status/StatusManager.h"

#include "RynTestSupport.h"
#include "common/event_pump.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rynt {

/// Records every event of a client in delivery order; on LOGGED_OUT it takes the logout
/// context, as the account coordinator does.
class EventLog {
public:
    explicit EventLog(RynClient& client) : client_(client) {
        const auto count = enumNameCount(enumNamesOf(RynEvent{}));
        for (int i = 0; i < count; ++i)
            listeners_.push_back(std::make_unique<Listener>(Listener{this, RynEvent(i)}));
        for (auto& listener : listeners_)
            connections_ += client.connectRynEvent(listener->value, &Listener::on, listener.get());
    }

    bool has(RynEvent value) const {
        return std::find(seen.begin(), seen.end(), value) != seen.end();
    }
    bool waitFor(RynEvent value, int timeoutMs = 10000) const {
        return katest::pumpUntil([&] { return has(value); }, timeoutMs);
    }

    std::vector<RynEvent> seen;
    /// The errors each error event delivered, read while it was handled.
    std::vector<std::pair<RynEvent, std::vector<KaRestError>>> delivered;
    std::optional<LogoutContext> logoutContext;

private:
    struct Listener {
        EventLog* log;
        RynEvent value;
        SlotResult on(RynEventSlotData) {
            log->seen.push_back(value);
            log->delivered.emplace_back(value, log->client_.getErrors(value));
            if (value == RynEvent::LOGGED_OUT)
                log->logoutContext = log->client_.consumeLogoutContext();
            return SlotResult::NEXT_SLOT;
        }
    };

    RynClient& client_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    ScopedConnections connections_;
};

/// Routes of the status monitor's own checks, which run beside a login.
inline bool isStatusCheck(const kafake::RecordedRequest& request) {
    return request.route == "aiqueryStatus" || request.route == "aidialogStatus";
}

/// A job of a made-up media file created at the fake as the client's creation does it, listed
/// and saved by the logged-in client.
inline std::shared_ptr<RynJob> createJobAtFake(RynClient& client, const std::wstring& mediaPath) {
    auto job = std::make_shared<RynJob>();
    job->setFilePath(mediaPath);
    job->setLang("de_DE");
    job->setMediaLengthSeconds(60);
    job->setFileSize(1000);
    Crc32 crc;
    crc.update("media", 5);
    job->setChkSum(crc);
    job->setKeys(CryptUtils::createRynKeyPair());
    json_t* body = json_object();
    json_object_set_new(body, "fileSize", json_integer(1000));
    json_object_set_new(body, "duration", json_integer(60));
    json_object_set_new(body, "encryptionKey", json_string(job->getPubKey().c_str()));
    json_object_set_new(body, "checksum", json_integer(job->getChkSum()));
    json_object_set_new(body, "locale", json_string("de_DE"));
    json_object_set_new(body, "options", job->getOptions().asJsonObject());
    char* text = json_dumps(body, JSON_COMPACT);
    json_decref(body);
    const std::string sent(text);
    free(text);
    const auto rest = client.doLogin(true, RequestContextType::USER_ACTION);
    EXPECT_TRUE(rest);
    if (!rest)
        return job;
    EXPECT_TRUE(rest->resourcePost(hal::path::myuser(), hal::rel::jobs, sent));
    job->setTechnicalId(rest->getStringValue("technicalId"));
    EXPECT_FALSE(job->getTechnicalId().empty());
    client.getJobList().addJob(job);
    client.getJobStore().saveJob(job);
    return job;
}

class RynClientTest : public rynt::FakeServiceTest {
protected:
    void SetUp() override {
        kafake::Options options;
        options.workFolder = dir_.path();
        options.secondHttp = true;
        fake_ = std::make_unique<kafake::FakeService>(options);
        kafake::Account user;
        user.email = kUserEmail;
        user.password = kUserPassword;
        user.messages = {{"m1", "Welcome", "Hello", "2024-05-01T14:30:00"},
                         {"m2", "Notice", "Maintenance on Friday", "2024-05-02T09:00:00"},
                         {"m3", "Tip", "Try the pedal", "2024-05-03T10:00:00"}};
        fake_->addAccount(user);
        client_ = std::make_unique<RynClient>(&provider_);
        client_->addServer(fake_->url(kafake::kHttp));
        log_ = std::make_unique<EventLog>(*client_);
    }
    void TearDown() override {
        log_.reset();
        client_.reset();
        StatusManager::getInstance().reportGlobalAvailable();
    }

    void login(const std::string& password = kUserPassword) {
        client_->login(Credentials(kUserEmail, SecretValue(password)));
    }
    /// Logs in and waits for the whole login: the model list and the first reads of quota,
    /// address and agreements.
    void loginFully() {
        login();
        for (RynEvent refreshed : {RynEvent::LANGUAGE_MODELS_CHANGED, RynEvent::QUOTA_CHANGED,
                                   RynEvent::USER_ADDRESS_CHANGED, RynEvent::USER_AVVS_CHANGED})
            ASSERT_TRUE(log_->waitFor(refreshed)) << enumName(refreshed);
    }
    /// The requests in the order the fake served them, without the status monitor's checks
    /// (which run on connections of their own).
    std::vector<std::string> serviceRequests() const {
        const auto requests = fake_->requests();
        std::set<std::uint64_t> checks;
        for (const auto& request : requests)
            if (isStatusCheck(request))
                checks.insert(request.connection);
        std::vector<std::string> out;
        for (const auto& request : requests)
            if (checks.count(request.connection) == 0)
                out.push_back(request.method + " " + request.route);
        return out;
    }

    std::shared_ptr<RynJob> createJobAtFake(const std::wstring& mediaPath) {
        return rynt::createJobAtFake(*client_, mediaPath);
    }

    AppCredentialsProvider provider_;
    std::unique_ptr<RynClient> client_;
    std::unique_ptr<EventLog> log_;
};

} // namespace rynt
