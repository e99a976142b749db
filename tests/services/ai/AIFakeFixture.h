#pragma once

// A command fixture with the in-process fake online service as the AI service: one user whose
// terms are valid, the AI servers pointing at the fake, and credentials of the test's own.
#include "FakeService.h"
#include "commands/DocumentTestSupport.h"
#include "common/test_env.h"
#include "services/Credentials.h"
#include "services/KaWebSocketClient.h"
#include "services/ServerConfiguration.h"

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace aitest {

inline const std::string kEmail = "stream@example.test";
inline const std::string kPassword = "Stream-pass-1";

/// A query as the query client sends it.
inline const std::string kRequest = R"({"llmId":4,"conversation":[{"originType":"USER",)"
                                    R"("speaker":"Ann","content":"Hello"}]})";

/// Credentials of the test's own: the fake's application account and a user or none.
class TestCredentials : public CredentialsProvider {
public:
    void setClientCredentials(const Credentials&) override {}
    void setUserCredentials(const Credentials& credentials) override { user = credentials; }
    void clearUserCredentials() override { user.reset(); }
    Credentials getClientCredentials() const override {
        return Credentials(kafake::kApplicationEmail,
                           SecretValue(std::string(kafake::kApplicationPassword)));
    }
    std::optional<Credentials> getUserCredentials() const override { return user; }

    std::optional<Credentials> user;
};

class AIFakeFixture : public cmdtest::DocumentFixture {
protected:
    void SetUp() override {
        DocumentFixture::SetUp();
        kafake::Options options;
        options.workFolder = dir_.path();
        fake_ = std::make_unique<kafake::FakeService>(options);
        kafake::Account account;
        account.email = kEmail;
        account.password = kPassword;
        fake_->addAccount(account);
        auto& servers = AI::getInstance().getServerConfig();
        savedServers_ = servers.getServers();
        servers.clearServers();
        servers.addServer(fake_->url(kafake::kHttp));
        credentials_.user = Credentials(kEmail, SecretValue(kPassword));
    }
    void TearDown() override {
        auto& servers = AI::getInstance().getServerConfig();
        servers.clearServers();
        for (const auto& url : savedServers_)
            servers.addServer(url);
        fake_.reset();
        DocumentFixture::TearDown();
    }

    /// The open step the query client takes: the socket of the query link.
    std::function<void(const std::shared_ptr<KaWebSocketClient>&)> openStep() {
        return [this](const std::shared_ptr<KaWebSocketClient>& client) {
            ++opened_;
            client->open("aiQueryWebSocket");
        };
    }
    /// Connections of the fake that carried requests.
    std::set<std::uint64_t> streamConnections() const {
        std::set<std::uint64_t> out;
        for (const auto& request : fake_->streamRequests())
            out.insert(request.connection);
        return out;
    }
    /// The fake saw that connection end: the client's close frame, or the connection closed
    /// (a fake busy with a scripted delay notices only when it sends again).
    bool clientClosed(std::uint64_t connection) const {
        for (const auto& frame : fake_->frames())
            if (frame.connection == connection && frame.fromClient && frame.opcode == 8)
                return true;
        for (const auto& record : fake_->connections())
            if (record.id == connection && record.closed)
                return true;
        return false;
    }

    katest::TempDir dir_;
    std::unique_ptr<kafake::FakeService> fake_;
    std::vector<std::string> savedServers_;
    TestCredentials credentials_;
    /// Counted on the workers that open the sockets.
    std::atomic<int> opened_{0};
};

} // namespace aitest
