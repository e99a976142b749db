// The end of a login on a worker while the AI assistant streams an answer and the service client
// uploads a job, both against the in-process fake: everything of the login stops and is joined,
// and the upload goes on under the login that follows, never as the ended one's.

#include "services/ai/AIStreamingClient.h"

#include "AIFakeFixture.h"
#include "common/event_pump.h"
#include "files/CryptUtils.h"
#include "services/ServiceSession.h"
#include "services/ryn/RynClient.h"
#include "services/ryn/RynTask.h"
#include "services/ryn/SecurityCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using katest::pumpUntil;

constexpr const char* kNewPassword = "Stream-pass-2-new";
constexpr std::size_t kChunk = 1024;
constexpr std::size_t kMediaSize = 12 * kChunk;

/// Counts the upload failures the user would be shown.
struct FailureCount {
    int failures = 0;
    SlotResult on(RynEventSlotData) {
        ++failures;
        return SlotResult::NEXT_SLOT;
    }
};

class OnlineSessionEndTest : public aitest::AIFakeFixture {
protected:
    void SetUp() override {
        AIFakeFixture::SetUp();
        service_ = std::make_unique<RynClient>(&credentials_);
        service_->addServer(fake_->url(kafake::kHttp));
        connections_ +=
            service_->connectRynEvent(RynEvent::UPLOAD_JOB_FAILED, &FailureCount::on, &failed_);
        streaming_ = std::make_unique<AIStreamingClient>(&credentials_, [] {});
    }
    void TearDown() override {
        streaming_.reset();
        connections_.clear();
        service_.reset();
        AIFakeFixture::TearDown();
    }

    /// A media file of `kMediaSize` bytes, created as a job at the fake and listed.
    std::shared_ptr<RynJob> createJob() {
        const fs::path media = dir_.path() / "interview.wav";
        std::string bytes(kMediaSize, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + 3);
        std::ofstream(media, std::ios::binary) << bytes;
        auto job = std::make_shared<RynJob>();
        job->setFilePath(media.wstring());
        job->setLang("de_DE");
        job->setMediaLengthSeconds(60);
        job->setFileSize(kMediaSize);
        Crc32 crc;
        crc.update(bytes.data(), bytes.size());
        job->setChkSum(crc);
        job->setKeys(CryptUtils::createRynKeyPair());
        const auto rest = service_->doLogin(true, RequestContextType::USER_ACTION);
        EXPECT_TRUE(rest);
        if (!rest || !service_->getUploads().createJobOnServer(job, rest, ""))
            return nullptr;
        service_->getJobList().addJob(job);
        service_->getJobStore().saveJob(job);
        return job;
    }
    bool uploadFinished(const std::string& id) const {
        const auto job = fake_->job(id);
        return job && job->status == "JOB_UPLOAD_FINISHED";
    }
    std::vector<kafake::RecordedRequest> chunkPosts() const {
        std::vector<kafake::RecordedRequest> found;
        for (const auto& request : fake_->requests())
            if (request.method == "POST" && request.route == "jobChunk")
                found.push_back(request);
        return found;
    }
    bool connectionClosed(std::uint64_t id) const {
        for (const auto& record : fake_->connections())
            if (record.id == id)
                return record.closed.has_value();
        return false;
    }

    std::unique_ptr<RynClient> service_;
    std::unique_ptr<AIStreamingClient> streaming_;
    FailureCount failed_;
    ScopedConnections connections_;
};

TEST_F(OnlineSessionEndTest, ALoginEndedOnAWorkerStopsAndJoinsItsWorkAndTheUploadGoesOn) {
    const struct {
        const char* name;
        bool credentialChange;
    } rows[] = {
        {"a credential change confirmed on a worker", true},
        {"the login's session ended on a worker", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_->reset();
        kafake::Account account;
        account.email = aitest::kEmail;
        account.password = aitest::kPassword;
        fake_->addAccount(account);
        failed_.failures = 0;
        service_->setJobPath(dir_.path() / "jobs" / (row.credentialChange ? "change" : "end"));
        service_->login(Credentials(aitest::kEmail, SecretValue(aitest::kPassword)));
        ASSERT_TRUE(service_->isLoggedIn());
        if (row.credentialChange) {
            ASSERT_TRUE(service_->getAccountOperations().requestUserCredentialsUpdate(
                Credentials(std::string_view(), SecretValue(std::string_view(kNewPassword)))));
            ASSERT_TRUE(service_->getAccountOperations().hasPendingCredentials());
        }

        // An AI answer that has begun and waits for its next part.
        kafake::StreamStep begin;
        begin.text = R"({"responseCode":"BEGIN_OF_STREAM","llmId":4})";
        kafake::StreamStep rest;
        rest.delay = std::chrono::milliseconds(20000);
        rest.text = R"({"responseCode":"END_OF_STREAM"})";
        fake_->addStreamScript("aiQueryWebSocket", {begin, rest});
        auto text = listedText(u"T", u"Question");
        streaming_->send(text, aitest::kRequest, openStep());
        // A job whose chunks are answered slowly.
        kafake::JobHooks hooks;
        hooks.chunkSize = kChunk;
        fake_->setJobHooks(hooks);
        kafake::FaultRule slow;
        slow.route = "jobChunk";
        slow.fault.delay = std::chrono::milliseconds(150);
        fake_->addFault(slow);
        const auto job = createJob();
        ASSERT_TRUE(job);
        service_->getUploads().uploadJob(job);
        ASSERT_TRUE(pumpUntil([&] {
            const auto frames = fake_->frames();
            const bool streaming = std::any_of(frames.begin(), frames.end(), [](const auto& f) {
                return !f.fromClient && f.payload.find("BEGIN_OF_STREAM") != std::string::npos;
            });
            return streaming && !chunkPosts().empty();
        }));
        const std::uint64_t stream = fake_->streamRequests().front().connection;

        // The end, on a worker of the login itself, as the account page confirms a change.
        bool joined = false;
        bool confirmed = false;
        bool taskEnded = false;
        SecurityCode code;
        code.securityCode = fake_->lastCode(aitest::kEmail, "credentialChange");
        code.length = 6;
        ASSERT_TRUE(service_->startTask(
            "session end",
            [&](RynTask&) {
                if (row.credentialChange)
                    confirmed = service_->getAccountOperations().confirmUserCredentialsUpdate(code);
                else
                    joined = ServiceSession::getInstance().end();
            },
            [&] { taskEnded = true; }, false));
        ASSERT_TRUE(pumpUntil([&] { return taskEnded; }));
        if (row.credentialChange)
            EXPECT_TRUE(confirmed);
        else
            EXPECT_TRUE(joined);
        // What the ended login used before its end.
        std::set<std::uint64_t> before;
        std::uint64_t lastBefore = 0;
        for (const auto& request : fake_->requests()) {
            before.insert(request.connection);
            lastBefore = std::max(lastBefore, request.sequence);
        }

        // The AI connection closed with the login; the upload went on to its last byte.
        EXPECT_TRUE(pumpUntil([&] { return clientClosed(stream); }));
        EXPECT_TRUE(pumpUntil([&] { return uploadFinished(job->getTechnicalId()); }, 30000));
        // Every connection the ended login used is closed; the rest of the upload went on
        // connections of its own.
        for (const std::uint64_t connection : before)
            EXPECT_TRUE(pumpUntil([&] { return connectionClosed(connection); }))
                << "connection " << connection;
        std::size_t postsAfter = 0;
        for (const auto& post : chunkPosts())
            if (post.sequence > lastBefore) {
                ++postsAfter;
                EXPECT_EQ(before.count(post.connection), 0u) << "request " << post.sequence;
            }
        EXPECT_GT(postsAfter, 0u);
        // Nothing went with the old credentials after the end. (Before it, between the service's
        // answer to the change and the end, a request of the old login may be refused: that is
        // no failure of the upload.)
        for (const auto& request : fake_->requests())
            if (request.sequence > lastBefore) {
                EXPECT_NE(request.status, 401) << request.route << " " << request.sequence;
            }
        katest::pumpPending();
        EXPECT_EQ(failed_.failures, 0);
        const auto listed = service_->getJobList().getJobs();
        EXPECT_NE(std::find(listed.begin(), listed.end(), job), listed.end());
        if (row.credentialChange) {
            EXPECT_EQ(fake_->account(aitest::kEmail)->password, kNewPassword);
        }
        service_->logout();
        EXPECT_EQ(ServiceSession::getInstance().workerCount(), 0u);
    }
}

} // namespace
