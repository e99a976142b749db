// Job polling and deletion of the service client against the in-process fake service.

#include "services/ryn/RynClient.h"

#include "files/CryptUtils.h"
#include "services/Credentials.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"

#include "RynClientFixture.h"
#include "RynTestSupport.h"
#include "common/event_pump.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using rynt::kUserEmail;

namespace {

class RynClientPollingTest : public rynt::RynClientTest {
protected:
    void SetUp() override {
        RynClientTest::SetUp();
        client_->setJobPath(dir_ / "jobs");
        loginFully();
    }

    std::shared_ptr<RynJob> createdJob() { return createJobAtFake(L"/media/a.wav"); }

    void poll() { client_->getPolling().updateJobs(client_->getJobList().getJobs()); }

    bool listed(const std::shared_ptr<RynJob>& job) const {
        const auto jobs = client_->getJobList().getJobs();
        return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
    }
    bool hasFile(const std::shared_ptr<RynJob>& job) const {
        const fs::path path = client_->getJobStore().getJobFilePath(*job);
        return !path.empty() && fs::exists(path);
    }
    /// Deletes the job at the fake only, as another device of the user would.
    void deleteElsewhere(const std::shared_ptr<RynJob>& job) {
        const auto rest = client_->doLogin(true, RequestContextType::USER_ACTION);
        ASSERT_TRUE(rest);
        client_->getUploads().deleteJobFromKaRec(job, rest);
        EXPECT_EQ(rest->getResponseStatusCode(), 204);
    }
    int countOf(RynEvent event) const {
        katest::pumpPending();
        return static_cast<int>(std::count(log_->seen.begin(), log_->seen.end(), event));
    }
};

TEST_F(RynClientPollingTest, ThePollCarriesTheServicesStatesIntoTheRecords) {
    const auto job = createdJob();
    ASSERT_FALSE(job->getTechnicalId().empty());
    poll();
    EXPECT_FALSE(job->getUri().empty());
    const struct {
        const char* status;
        RynJob::State state;
    } rows[] = {{"JOB_QUEUED", RynJob::State::QUEUED},
                {"JOB_IN_PROGRESS", RynJob::State::IN_PROGRESS},
                {"TRANSCRIPT_PROVIDED", RynJob::State::TRANSCRIPT_PROVIDED}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        const int before = countOf(RynEvent::JOB_STATE_CHANGED);
        fake_->setJobStatus(job->getTechnicalId(), row.status);
        poll();
        EXPECT_EQ(job->getState(), row.state);
        EXPECT_TRUE(
            katest::pumpUntil([&] { return countOf(RynEvent::JOB_STATE_CHANGED) > before; }));
    }
}

TEST_F(RynClientPollingTest, TheTimersPollRunsInTheBackground) {
    const auto job = createdJob();
    fake_->setJobStatus(job->getTechnicalId(), "JOB_IN_PROGRESS");
    client_->getPolling().startBackgroundPoll();
    EXPECT_TRUE(katest::pumpUntil([&] { return job->getState() == RynJob::State::IN_PROGRESS; }));
    EXPECT_TRUE(log_->waitFor(RynEvent::JOB_STATE_CHANGED));
}

TEST_F(RynClientPollingTest, AJobMissingFromTheListStaysUntilItsAddressSaysItIsGone) {
    const auto job = createdJob();
    poll();
    for (const char* hook : {"emptyArray", "dropOne", "noEmbedded"}) {
        SCOPED_TRACE(hook);
        kafake::JobHooks hooks;
        hooks.listHook = hook;
        fake_->setJobHooks(hooks);
        poll();
        EXPECT_TRUE(listed(job));
        EXPECT_TRUE(hasFile(job));
    }
    fake_->setJobHooks({});
    EXPECT_EQ(countOf(RynEvent::JOB_DELETED), 0);

    // The service's own 404 or a 410, on two polls in a row: the record goes, its file (which
    // holds the key) is kept aside.
    for (const bool goneAs410 : {false, true}) {
        SCOPED_TRACE(goneAs410 ? "410" : "404");
        const auto gone = createdJob();
        poll();
        kafake::JobHooks hooks;
        hooks.goneAs410 = goneAs410;
        fake_->setJobHooks(hooks);
        deleteElsewhere(gone);
        const fs::path file = client_->getJobStore().getJobFilePath(*gone);
        poll();
        EXPECT_TRUE(listed(gone));
        EXPECT_TRUE(fs::exists(file));
        poll();
        EXPECT_FALSE(listed(gone));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(
            fs::exists(file.parent_path() / RynJobStore::kVanishedJobsFolder / file.filename()));
        EXPECT_TRUE(listed(job));
        fake_->setJobHooks({});
    }
    EXPECT_EQ(countOf(RynEvent::JOB_DELETED), 2);
    EXPECT_EQ(countOf(RynEvent::JOB_VANISHED), 2);
    const auto kept = client_->getJobStore().vanishedJobFiles();
    ASSERT_EQ(kept.size(), 2U);

    // Kept 30 days from the move, then removed at the next reading of the store; the user may
    // delete one before.
    fs::last_write_time(kept[0], fs::file_time_type::clock::now() -
                                     RynJobStore::kVanishedJobsKeptFor - std::chrono::hours(1));
    EXPECT_EQ(client_->getJobStore().purgeVanishedJobFiles(), 1);
    EXPECT_FALSE(fs::exists(kept[0]));
    EXPECT_TRUE(client_->getJobStore().deleteVanishedJobFile(kept[1].stem().string()));
    EXPECT_TRUE(client_->getJobStore().vanishedJobFiles().empty());
}

// A gateway's 404 page for a job's own address, or a single "gone" between answers that list
// the job, removes nothing: the next poll finds the job.
TEST_F(RynClientPollingTest, OneGoneAnswerOrAGatewaysPageRemovesNothing) {
    const auto job = createdJob();
    poll();
    const fs::path file = client_->getJobStore().getJobFilePath(*job);
    const std::string self = job->getUri();
    ASSERT_FALSE(self.empty());
    kafake::JobHooks hooks;
    hooks.listHook = "emptyArray";
    fake_->setJobHooks(hooks);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        kafake::FaultRule page;
        page.route = "job";
        page.fault.notFoundPage = true;
        fake_->addFault(page);
        poll();
        poll();
        EXPECT_TRUE(listed(job));
        EXPECT_TRUE(fs::exists(file));
        fake_->clearFaults();
    }
    // "Gone" once, then listed again, then "gone" once more: still no two in a row.
    kafake::FaultRule gone;
    gone.route = "job";
    gone.nth = 1;
    gone.fault.status = 410;
    gone.fault.body = R"({"reason":"KAE00","title":"Gone","detail":"The job was deleted."})";
    fake_->addFault(gone);
    poll();
    fake_->setJobHooks({});
    poll();
    fake_->setJobHooks(hooks);
    fake_->addFault(gone);
    poll();
    EXPECT_TRUE(listed(job));
    EXPECT_TRUE(fs::exists(file));
    fake_->clearFaults();
    fake_->setJobHooks({});
    poll();
    EXPECT_TRUE(listed(job));
    EXPECT_EQ(countOf(RynEvent::JOB_DELETED), 0);
}

// Job lists that are not JSON, of the wrong member types or refused, and a service out of
// reach: the records, their states and their files stay as they were.
TEST_F(RynClientPollingTest, BadListsAndAnUnreachableServiceChangeNothing) {
    const auto job = createdJob();
    fake_->setJobStatus(job->getTechnicalId(), "JOB_QUEUED");
    poll();
    ASSERT_EQ(job->getState(), RynJob::State::QUEUED);
    fake_->setJobStatus(job->getTechnicalId(), "JOB_IN_PROGRESS");
    // The poll falls back on a job's own address when the list does not name it, so the state
    // may follow the service; the record and its key file must stay.
    const struct {
        const char* name;
        std::function<void(kafake::Fault&)> fault;
    } rows[] = {
        {"not JSON", [](auto& f) { f.notJson = true; }},
        {"wrong member types", [](auto& f) { f.wrongMemberTypes = true; }},
        {"answered 500", [](auto& f) { f.status = 500; }},
        {"offline", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.fault)
            fake_->setJobStatus(job->getTechnicalId(), "JOB_ERROR");
        const RynJob::State before = job->getState();
        if (row.fault) {
            kafake::FaultRule rule;
            rule.route = "jobs";
            row.fault(rule.fault);
            fake_->addFault(rule);
        } else {
            fake_->stopListener(kafake::kHttp);
            fake_->stopListener(kafake::kHttpSecond);
        }
        try {
            poll();
        } catch (const std::exception&) {
            // The poll may give up with the transport's error; the records must stay.
        }
        EXPECT_TRUE(listed(job));
        EXPECT_TRUE(hasFile(job));
        // Out of reach, not even the state moves; otherwise only to what the service says.
        if (!row.fault) {
            EXPECT_EQ(job->getState(), before);
        } else {
            EXPECT_TRUE(job->getState() == before || job->getState() == RynJob::State::IN_PROGRESS);
        }
        fake_->clearFaults();
    }
    fake_->startListener(kafake::kHttp);
    fake_->startListener(kafake::kHttpSecond);
    poll();
    EXPECT_EQ(job->getState(), RynJob::State::ERROR);
}

// One spoilt job object in an otherwise sound list: the other jobs follow the service; the
// spoilt one keeps its record and key file, its members of the wrong type change nothing, and the
// log says what was left out.
TEST_F(RynClientPollingTest, ABadJobObjectInTheListSpoilsOnlyItself) {
    const auto spoilt = createdJob();
    const auto others = std::vector{createdJob(), createdJob()};
    poll();
    ASSERT_FALSE(spoilt->getUri().empty());
    const struct {
        const char* hook;
        /// The entry has no usable id: the record is asked at its own address and follows it.
        bool askedAtItsAddress;
        const char* logged;
    } rows[] = {
        {"wrongTypes", true, "Entry 0 of the job list left out"},
        {"onlyLinks", true, "Entry 0 of the job list left out"},
        {"notObject", true, "Entry 0 of the job list left out"},
        {"wrongTypesButId", false, ": members of another type left out: status, statusText"},
    };
    const char* statuses[] = {"JOB_QUEUED", "JOB_IN_PROGRESS"};
    const RynJob::State states[] = {RynJob::State::QUEUED, RynJob::State::IN_PROGRESS};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hook);
        const int next = ++n % 2;
        for (const auto& job : others)
            fake_->setJobStatus(job->getTechnicalId(), statuses[next]);
        fake_->setJobStatus(spoilt->getTechnicalId(), statuses[next]);
        const RynJob::State before = spoilt->getState();
        const bool deletable = spoilt->isDeletable();
        ASSERT_NE(before, states[next]);
        kafake::JobHooks hooks;
        hooks.listBadJob = row.hook;
        fake_->setJobHooks(hooks);
        testing::internal::CaptureStderr();
        poll();
        const std::string output = testing::internal::GetCapturedStderr();
        for (const auto& job : others)
            EXPECT_EQ(job->getState(), states[next]);
        EXPECT_TRUE(listed(spoilt));
        EXPECT_TRUE(hasFile(spoilt));
        EXPECT_EQ(spoilt->getState(), row.askedAtItsAddress ? states[next] : before);
        EXPECT_EQ(spoilt->isDeletable(), deletable);
        EXPECT_NE(output.find(row.logged), std::string::npos) << output;
    }
    fake_->setJobHooks({});
    EXPECT_EQ(client_->getJobList().getJobs().size(), 3u);
    EXPECT_EQ(countOf(RynEvent::JOB_DELETED), 0);
    EXPECT_EQ(countOf(RynEvent::JOB_VANISHED), 0);
    poll();
    EXPECT_EQ(spoilt->getState(), states[n % 2]);
}

TEST_F(RynClientPollingTest, ARecordWithoutIdIsNeverRemovedByThePoll) {
    auto job = std::make_shared<RynJob>();
    job->setFilePath(L"/media/b.wav");
    client_->getJobList().addJob(job);
    poll();
    EXPECT_TRUE(listed(job));
}

TEST_F(RynClientPollingTest, DeletingAJobRemovesItAtTheServiceAndLocally) {
    const auto job = createdJob();
    const auto kept = createdJob();
    const fs::path file = client_->getJobStore().getJobFilePath(*job);
    ASSERT_TRUE(fs::exists(file));
    client_->getUploads().deleteJob(job);
    EXPECT_FALSE(listed(job));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log_->waitFor(RynEvent::JOB_DELETED));
    const auto atFake = fake_->job(job->getTechnicalId());
    ASSERT_TRUE(atFake);
    EXPECT_TRUE(atFake->deleted);
    EXPECT_TRUE(listed(kept));
    EXPECT_TRUE(hasFile(kept));
}

// The deletion asks the service without the job list's lock: while its answer is held the list
// reads at once, and polls that find the job gone leave its record to the deletion, which removes
// it, rather than keeping it aside as vanished.
TEST_F(RynClientPollingTest, PollsDuringAHeldDeletionLeaveTheRecordToTheDeletion) {
    const auto job = createdJob();
    poll();
    const fs::path file = client_->getJobStore().getJobFilePath(*job);
    kafake::FaultRule held;
    held.route = "job";
    held.nth = 1;
    held.fault.delay = std::chrono::milliseconds(3000);
    fake_->addFault(held);
    std::atomic<bool> deleted{false};
    std::thread deletion([&] {
        client_->getUploads().deleteJob(job);
        deleted = true;
    });
    // The fake carried the deletion out before it holds the answer.
    ASSERT_TRUE(katest::pumpUntil([&] {
        const auto atFake = fake_->job(job->getTechnicalId());
        return atFake && atFake->deleted;
    }));
    // The read returns while the deletion still waits for its answer: it never waits on it.
    EXPECT_TRUE(listed(job));
    EXPECT_FALSE(deleted) << "the list's read waited for the deletion's answer";
    poll();
    poll();
    deletion.join();
    EXPECT_FALSE(listed(job));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(client_->getJobStore().vanishedJobFiles().empty());
    EXPECT_EQ(countOf(RynEvent::JOB_DELETED), 1);
}

TEST_F(RynClientPollingTest, AFailedDeletionKeepsTheJobAndItsFile) {
    const auto job = createdJob();
    poll();
    kafake::FaultRule refused;
    refused.route = "job";
    refused.fault.status = 500;
    fake_->addFault(refused);
    client_->getUploads().deleteJob(job);
    EXPECT_TRUE(listed(job));
    EXPECT_TRUE(hasFile(job));
    EXPECT_TRUE(log_->waitFor(RynEvent::KAREC_ERROR));
    EXPECT_EQ(countOf(RynEvent::JOB_DELETED), 0);
    const auto atFake = fake_->job(job->getTechnicalId());
    ASSERT_TRUE(atFake);
    EXPECT_FALSE(atFake->deleted);
}

TEST_F(RynClientPollingTest, APollThatRunsLongIsNotOverlapped) {
    const auto job = createdJob();
    fake_->clearRecorder();
    kafake::FaultRule slow;
    slow.route = "jobs";
    slow.fault.delay = std::chrono::milliseconds(400);
    fake_->addFault(slow);
    fake_->setJobStatus(job->getTechnicalId(), "JOB_QUEUED");
    client_->getPolling().startBackgroundPoll();
    client_->getPolling().startBackgroundPoll();
    EXPECT_TRUE(katest::pumpUntil([&] { return job->getState() == RynJob::State::QUEUED; }));
    // The flag drops when the worker ends; a later tick polls again.
    EXPECT_TRUE(katest::pumpUntil([&] {
        client_->getPolling().startBackgroundPoll();
        const auto requests = fake_->requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& r) {
                   return r.method == "GET" && r.route == "jobs";
               }) >= 2;
    }));
    // The second list request came only after the first one's slow answer.
    std::vector<kafake::Clock::time_point> times;
    for (const auto& r : fake_->requests())
        if (r.method == "GET" && r.route == "jobs")
            times.push_back(r.time);
    ASSERT_GE(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(400));
    EXPECT_EQ(countOf(RynEvent::KAREC_ERROR), 0);
}

TEST_F(RynClientPollingTest, TheLoginImportsTheSavedJobsAndFollowsTheirChanges) {
    const auto job = createdJob();
    const std::string id = job->getTechnicalId();
    // Past its upload: the login neither resumes nor (for its missing media) deletes it.
    fake_->setJobStatus(id, "JOB_QUEUED");
    client_->logout();
    EXPECT_TRUE(client_->getJobList().getJobs().empty());
    loginFully();
    const auto jobs = client_->getJobList().getJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->getTechnicalId(), id);
    const int before = countOf(RynEvent::JOB_STATE_CHANGED);
    // The login's own poll already brought the state.
    EXPECT_EQ(jobs[0]->getState(), RynJob::State::QUEUED);
    fake_->setJobStatus(id, "JOB_IN_PROGRESS");
    poll();
    EXPECT_EQ(jobs[0]->getState(), RynJob::State::IN_PROGRESS);
    EXPECT_TRUE(katest::pumpUntil([&] { return countOf(RynEvent::JOB_STATE_CHANGED) > before; }));
}

} // namespace

namespace {

// The update tick logs in again and reads the job list; a logout while the service holds one of
// its requests ends promptly: the requests are stopped before the tick and the workers are
// waited for.
TEST_F(RynClientPollingTest, LogoutDuringAStalledTickIsPrompt) {
    client_->logout();
    client_->setUpdatePeriodForTests(std::chrono::milliseconds(50));
    log_->seen.clear();
    loginFully();
    createdJob();
    fake_->clearRecorder();
    kafake::FaultRule stall;
    stall.route = "myuser";
    stall.fault.delay = std::chrono::milliseconds(25000);
    fake_->addFault(stall);
    ASSERT_TRUE(katest::pumpUntil([this] { return !requestsOf("myuser").empty(); }, 10000));

    log_->seen.clear();
    const auto start = std::chrono::steady_clock::now();
    client_->logout();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(client_->isLoggedIn());
    EXPECT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
}

// The tick only starts workers: while the service holds the login check of one tick's poll,
// the ticks after it go on (each reads the quota, a job being unfinished), and a logout then
// closes the held request instead of waiting for its answer.
TEST_F(RynClientPollingTest, AHeldLoginCheckOfAPollHoldsNoLaterTick) {
    client_->logout();
    client_->setUpdatePeriodForTests(std::chrono::milliseconds(50));
    loginFully();
    createdJob();
    fake_->clearRecorder();
    kafake::FaultRule hold;
    hold.route = "myuser";
    hold.nth = 1;
    hold.fault.delay = std::chrono::milliseconds(30000);
    fake_->addFault(hold);
    ASSERT_TRUE(katest::pumpUntil([this] { return !requestsOf("myuser").empty(); }));
    const kafake::RecordedRequest held = requestsOf("myuser").front();
    const auto heldConnection = [&] {
        for (const auto& connection : fake_->connections())
            if (connection.id == held.connection)
                return connection;
        return kafake::ConnectionRecord{};
    };

    // Two quota reads after the held request came: two later ticks ran.
    std::vector<kafake::RecordedRequest> later;
    ASSERT_TRUE(katest::pumpUntil(
        [&] {
            later.clear();
            for (const auto& request : requestsOf("quota"))
                if (request.sequence > held.sequence)
                    later.push_back(request);
            return later.size() >= 2;
        },
        60000));
    const auto whileHeld = heldConnection();
    ASSERT_EQ(whileHeld.id, held.connection);
    EXPECT_TRUE(!whileHeld.closed || *whileHeld.closed > later[1].time)
        << "the second later tick came only after the held request ended";

    client_->logout();
    EXPECT_EQ(client_->keptWorkerCountForTests(), 0U);
    EXPECT_TRUE(fake_->waitUntilConnectionsClosed(std::chrono::milliseconds(10000)));
    const auto afterLogout = heldConnection();
    ASSERT_TRUE(afterLogout.closed.has_value());
    // Closed by the logout's stop, not by the service's late answer.
    EXPECT_LT(*afterLogout.closed, held.time + hold.fault.delay);
    EXPECT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
}

} // namespace

namespace {

/// Kilobytes of a line of /proc/self/status ("VmSize").
long pollingStatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// Each tick's worker is joined as it ends: with the job list read a thousand times at a short
// period, the client keeps a few worker handles at most and the address space stays flat.
TEST_F(RynClientPollingTest, TickWorkersAreReapedAsTheyEnd) {
    client_->logout();
    client_->setUpdatePeriodForTests(std::chrono::milliseconds(2));
    loginFully();
    createdJob();
    const auto jobListReads = [this] {
        const auto counters = fake_->counters();
        const auto found = counters.find("jobs");
        return found == counters.end() ? 0U : found->second;
    };
    const unsigned first = jobListReads();
    const long before = pollingStatusKb("VmSize");
    ASSERT_GT(before, 0);
    std::size_t mostKept = 0;
    ASSERT_TRUE(katest::pumpUntil(
        [&] {
            mostKept = std::max(mostKept, client_->keptWorkerCountForTests());
            return jobListReads() >= first + 1000;
        },
        240000));
    mostKept = std::max(mostKept, client_->keptWorkerCountForTests());
    const long grown = pollingStatusKb("VmSize") - before;
    EXPECT_LE(mostKept, 8U);
    EXPECT_LT(grown, 50 * 1024) << grown << " KiB";
    client_->logout();
    EXPECT_EQ(client_->keptWorkerCountForTests(), 0U);
}

} // namespace
