// Job creation and the chunked upload of the service client against the in-process fake.

#include "services/ryn/RynClient.h"

#include "media/MPVPlayer.h"

#include "services/Credentials.h"
#include "services/ryn/RynTask.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include "RynClientFixture.h"
#include "RynTestSupport.h"
#include "common/event_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

class RynClientUploadTest : public rynt::RynClientTest {
protected:
    // A job reads its media's length through a player: no audio device is opened for it here.
    static void SetUpTestSuite() { MPVPlayer::setHeadlessOutput(true); }
    void SetUp() override {
        RynClientTest::SetUp();
        client_->setJobPath(dir_ / "jobs");
        loginFully();
    }

    /// A mono 16-bit WAV of `seconds` made by sox.
    fs::path media(const std::string& name, int seconds = 10) {
        const fs::path path = dir_ / name;
        const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + path.string() + "' synth " +
                                    std::to_string(seconds) + " sine 440";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }
    void setHooks(const std::function<void(kafake::JobHooks&)>& change) {
        kafake::JobHooks hooks;
        hooks.chunkSize = 64 * 1024;
        change(hooks);
        fake_->setJobHooks(hooks);
    }
    void create(const fs::path& path) {
        client_->getUploads().createNewJobs({path.wstring()}, "de_DE", RynJobOptions(), "");
    }
    std::vector<kafake::RecordedRequest> chunkPosts() const {
        std::vector<kafake::RecordedRequest> found;
        for (const auto& r : fake_->requests())
            if (r.method == "POST" && r.route == "jobChunk")
                found.push_back(r);
        return found;
    }
    std::string onlyJobId() const {
        const auto jobs = fake_->jobs();
        return jobs.size() == 1 ? jobs[0].technicalId : std::string();
    }
    bool finished() const {
        const auto jobs = fake_->jobs();
        return jobs.size() == 1 && jobs[0].status == "JOB_UPLOAD_FINISHED";
    }
    /// The job created last has every byte at the fake.
    bool lastFinished() const {
        const auto jobs = fake_->jobs();
        return !jobs.empty() && jobs.back().status == "JOB_UPLOAD_FINISHED";
    }
};

TEST_F(RynClientUploadTest, AFileGoesUpInChunksAndTheFakeConfirmsEveryByte) {
    setHooks([](auto&) {});
    const fs::path path = media("a.b.wav");
    create(path);
    ASSERT_TRUE(log_->waitFor(RynEvent::BULK_CREATED));
    // The finish is taken only when size and CRC-32 of the whole file match the creation.
    ASSERT_TRUE(katest::pumpUntil([&] { return finished(); }, 20000));
    const auto posts = chunkPosts();
    ASSERT_EQ(posts.size(), (fs::file_size(path) + 65535) / 65536);
    const std::string id = onlyJobId();
    const std::string head = "--karecognitionUpload\r\nContent-Disposition: form-data; "
                             "name=\"file\"; filename=\"" +
                             id +
                             ".wav\"\r\nContent-Length: 65536\r\nContent-Type: "
                             "audio/mpeg\r\n\r\n";
    EXPECT_EQ(posts[0].body.substr(0, head.size()), head);
    const std::string tail = "\r\n\r\n--karecognitionUpload--\r\n";
    EXPECT_EQ(posts[0].body.size(), head.size() + 65536 + tail.size());
    EXPECT_EQ(posts[0].body.substr(posts[0].body.size() - tail.size()), tail);
    EXPECT_NE(posts[0].rawQuery.find("checksum="), std::string::npos);
    EXPECT_FALSE(log_->has(RynEvent::UPLOAD_JOB_FAILED));
    const auto jobs = client_->getJobList().getJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->getTechnicalId(), id);
    EXPECT_TRUE(fs::exists(client_->getJobStore().getJobFilePath(*jobs[0])));
}

TEST_F(RynClientUploadTest, BadDescriptorsAndTimeoutsEndOrContinueTheUpload) {
    const struct {
        const char* name;
        std::function<void(kafake::JobHooks&)> hooks;
        int chunk408;
        bool completes;
        bool dropFirstAnswer;
        /// The chunk posts before a failure.
        std::size_t posts;
    } rows[] = {
        {"size 0", [](auto& h) { h.badDescriptor = "zeroSize"; }, 0, false, false, 0},
        {"over 4 GiB", [](auto& h) { h.badDescriptor = "over4GiB"; }, 0, false, false, 0},
        {"negative offset", [](auto& h) { h.badDescriptor = "negativeOffset"; }, 0, false, false,
         0},
        {"beyond the end", [](auto& h) { h.badDescriptor = "beyondFile"; }, 0, false, false, 0},
        {"one 408", [](auto& h) { h.timeoutOnChunk = 1; }, 0, true, false, 0},
        {"one 408 without links",
         [](auto& h) {
             h.timeoutOnChunk = 2;
             h.timeoutWithLinks = false;
         },
         0, true, false, 0},
        {"408 on every post", [](auto&) {}, 408, false, false, 4},
        // The service offers the first chunk again after taking it: the upload ends after its
        // bounded tries.
        {"the same offset again and again", [](auto& h) { h.badDescriptor = "sameOffset"; }, 0,
         false, false, 3},
        // The fake takes the first chunk and drops the connection without an answer: the upload
        // asks its upload resource again and goes on from the first missing byte.
        {"connection dropped after a chunk's post", [](auto&) {}, 0, true, true, 0},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& job : client_->getJobList().getJobs())
            client_->getUploads().deleteJob(job);
        fake_->clearFaults();
        fake_->clearRecorder();
        setHooks(row.hooks);
        if (row.chunk408) {
            kafake::FaultRule rule;
            rule.route = "jobChunk";
            rule.fault.status = row.chunk408;
            fake_->addFault(rule);
        }
        if (row.dropFirstAnswer) {
            kafake::FaultRule rule;
            rule.route = "jobChunk";
            rule.nth = 1;
            rule.fault.closeWithoutAnswer = true;
            fake_->addFault(rule);
        }
        log_->seen.clear();
        log_->delivered.clear();
        const fs::path path = media("m" + std::to_string(++n) + ".wav",
                                    row.chunk408 || row.dropFirstAnswer || row.posts ? 30 : 3);
        // The peak resident memory from here on: a descriptor's claimed size must never be
        // allocated (the "over 4 GiB" row claims 5 GiB).
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long residentKb = statusKb("VmRSS");
        create(path);
        if (row.completes) {
            EXPECT_TRUE(katest::pumpUntil([&] { return lastFinished(); }, 20000));
            EXPECT_FALSE(log_->has(RynEvent::UPLOAD_JOB_FAILED));
            if (row.dropFirstAnswer) {
                const auto requests = fake_->requests();
                EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                        [](const auto& r) {
                                            return r.method == "GET" && r.route == "jobUpload";
                                        }),
                          2);
            }
        } else {
            EXPECT_TRUE(log_->waitFor(RynEvent::UPLOAD_JOB_FAILED, 20000));
            EXPECT_EQ(chunkPosts().size(), row.posts);
            EXPECT_LT(statusKb("VmHWM") - residentKb, 256L * 1024);
            // The failure is shown with its cause.
            bool shown = false;
            for (const auto& [event, errors] : log_->delivered)
                shown = shown || (event == RynEvent::UPLOAD_JOB_FAILED && !errors.empty());
            EXPECT_TRUE(shown);
        }
    }
}

// A chunk that the service offers again after taking it, as after a lost answer, is read again
// from the same range and posted once more with the same bytes: the client resends only what a
// descriptor asks for, and the service keeps one copy.
TEST_F(RynClientUploadTest, AChunkOfferedAgainIsPostedAgainWithTheSameBytes) {
    int n = 0;
    for (const bool answerLost : {false, true}) {
        SCOPED_TRACE(answerLost ? "its answer lost" : "answered");
        for (const auto& job : client_->getJobList().getJobs())
            client_->getUploads().deleteJob(job);
        fake_->clearFaults();
        fake_->clearRecorder();
        log_->seen.clear();
        setHooks([](auto& h) { h.reofferChunk = 2; });
        if (answerLost) {
            kafake::FaultRule rule;
            rule.route = "jobChunk";
            rule.nth = 2;
            rule.fault.closeWithoutAnswer = true;
            fake_->addFault(rule);
        }
        const fs::path path = media("again" + std::to_string(++n) + ".wav");
        create(path);
        ASSERT_TRUE(katest::pumpUntil([&] { return lastFinished(); }, 20000));
        EXPECT_FALSE(log_->has(RynEvent::UPLOAD_JOB_FAILED));
        const auto posts = chunkPosts();
        ASSERT_EQ(posts.size(), (fs::file_size(path) + 65535) / 65536 + 1);
        EXPECT_EQ(posts[2].rawQuery, posts[1].rawQuery);
        EXPECT_EQ(posts[2].body, posts[1].body);
        EXPECT_NE(posts[1].body, posts[0].body);
        EXPECT_EQ(posts[1].status, answerLost ? 0 : 200);
        // A repeat with other bytes would have been refused (409); every other post was taken.
        for (std::size_t i = 0; i < posts.size(); ++i) {
            if (i != 1) {
                EXPECT_EQ(posts[i].status, 200) << i;
            }
        }
        std::ifstream in(path, std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(fake_->jobs().back().bytes, file);
    }
}

TEST_F(RynClientUploadTest, AnIdThatCannotNameAFileRefusesTheJob) {
    // An empty id stands for a creation answer without "technicalId".
    for (const std::string& id :
         {std::string("../x"), std::string("a\"b"), std::string(65, 'a'), std::string()}) {
        SCOPED_TRACE(id);
        log_->seen.clear();
        setHooks([&](auto& h) {
            if (id.empty())
                h.omitTechnicalId = true;
            else
                h.nextTechnicalId = id;
        });
        fake_->clearRecorder();
        create(media("r.wav", 2));
        EXPECT_TRUE(log_->waitFor(RynEvent::CREATE_JOB_FAILED));
        EXPECT_TRUE(client_->getJobList().getJobs().empty());
        // The job is given back at the address its answer named.
        const auto requests = fake_->requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const auto& r) { return r.method == "DELETE"; }),
                  1);
        EXPECT_TRUE(chunkPosts().empty());
        // The fake's own links cannot address the ids with "/" or a quote; this one it can.
        if (id.size() == 65) {
            const auto atFake = fake_->job(id);
            ASSERT_TRUE(atFake);
            EXPECT_TRUE(atFake->deleted);
        }
    }
    // Nothing was written for the refused jobs: the account folder holds only the store record.
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "jobs"))
        EXPECT_NE(entry.path().extension(), ".rynj") << entry.path();
    EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "x.rynj"));
}

// A media file cut short while its upload runs: the next descriptor lies beyond the file's end,
// so the upload ends with a shown error before reading, and the job's key file stays.
TEST_F(RynClientUploadTest, AFileShortenedDuringTheUploadEndsItWithAnError) {
    setHooks([](auto&) {});
    kafake::FaultRule slow;
    slow.route = "jobChunk";
    slow.nth = 1;
    slow.fault.delay = std::chrono::milliseconds(3000);
    fake_->addFault(slow);
    const fs::path path = media("short.wav", 30);
    create(path);
    ASSERT_TRUE(katest::pumpUntil([&] { return chunkPosts().size() >= 1; }, 20000));
    fs::resize_file(path, 1000);
    EXPECT_TRUE(log_->waitFor(RynEvent::UPLOAD_JOB_FAILED, 20000));
    EXPECT_EQ(chunkPosts().size(), 1u);
    const auto jobs = client_->getJobList().getJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(fs::exists(client_->getJobStore().getJobFilePath(*jobs[0])));
    bool shown = false;
    for (const auto& [event, errors] : log_->delivered)
        shown = shown || (event == RynEvent::UPLOAD_JOB_FAILED && !errors.empty());
    EXPECT_TRUE(shown);
}

/// A logout while the chunks go up slowly: the job is saved as it stands at the service.
class RynClientResumeTest : public RynClientUploadTest {
protected:
    fs::path startAndLogOut(const std::string& name = "long.wav") {
        setHooks([](auto&) {});
        kafake::FaultRule slow;
        slow.route = "jobChunk";
        slow.fault.delay = std::chrono::milliseconds(150);
        fake_->addFault(slow);
        const fs::path path = media(name, 30);
        const std::size_t before = chunkPosts().size();
        create(path);
        EXPECT_TRUE(katest::pumpUntil([&] { return chunkPosts().size() >= before + 2; }, 20000));
        client_->logout();
        fake_->clearFaults();
        EXPECT_FALSE(finished());
        return path;
    }
};

TEST_F(RynClientResumeTest, ALoginContinuesAnUploadAtTheFirstMissingByte) {
    startAndLogOut();
    const std::size_t before = chunkPosts().size();
    fake_->clearRecorder();
    loginFully();
    ASSERT_TRUE(katest::pumpUntil([&] { return finished(); }, 20000));
    // Only what was missing went up: the whole file is more chunks than the rest.
    EXPECT_LT(chunkPosts().size() + before - 1, std::size_t{9});
    EXPECT_FALSE(log_->has(RynEvent::UPLOAD_JOB_FAILED));
    EXPECT_FALSE(log_->has(RynEvent::MEDIA_VANISHED));
}

TEST_F(RynClientResumeTest, AMovedMediaFileDeletesItsJobsOnceAtTheNextLogin) {
    const fs::path path = startAndLogOut();
    fs::rename(path, dir_ / "moved.wav");
    const std::string id = onlyJobId();
    // A deletion that fails keeps the job for the next login.
    kafake::FaultRule refused;
    refused.route = "job";
    refused.fault.status = 500;
    refused.fault.body = "{}";
    fake_->addFault(refused);
    log_->seen.clear();
    loginFully();
    EXPECT_EQ(client_->getJobList().getJobs().size(), 1u);
    EXPECT_FALSE(log_->has(RynEvent::MEDIA_VANISHED));
    client_->logout();
    fake_->clearFaults();
    log_->seen.clear();
    loginFully();
    EXPECT_TRUE(client_->getJobList().getJobs().empty());
    katest::pumpPending();
    EXPECT_EQ(std::count(log_->seen.begin(), log_->seen.end(), RynEvent::MEDIA_VANISHED), 1);
    const auto atFake = fake_->job(id);
    ASSERT_TRUE(atFake);
    EXPECT_TRUE(atFake->deleted);
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "jobs"))
        EXPECT_NE(entry.path().extension(), ".rynj") << entry.path();
}

// The login's resume asks the service without the job list's lock: while the service holds the
// resume's request, the GUI thread reads the list at once, and a logout or the program's end
// stops the request rather than waiting for it.
TEST_F(RynClientResumeTest, AHeldResumeNeverHoldsTheJobListOrTheEnd) {
    enum class Stop { Logout, ProgramEnd };
    const struct {
        const char* name;
        bool mediaGone;
        Stop stop;
    } rows[] = {
        {"resumed upload, logout", false, Stop::Logout},
        {"resumed upload, program end", false, Stop::ProgramEnd},
        {"vanished media, logout", true, Stop::Logout},
        {"vanished media, program end", true, Stop::ProgramEnd},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = startAndLogOut("held-" + std::to_string(++n) + ".wav");
        if (row.mediaGone)
            fs::remove(path);
        // The resumed upload's login asks for the user; a vanished file's job is deleted. Both
        // come after the login's job list.
        kafake::FaultRule held;
        held.route = row.mediaGone ? "job" : "myuser";
        held.nth = 1;
        held.fault.delay = std::chrono::milliseconds(30000);
        fake_->addFaultAfter("jobs", held);
        const std::size_t recorded = fake_->requests().size();
        // On the login's worker, as the program logs in.
        ASSERT_TRUE(
            client_->startLogin(Credentials(rynt::kUserEmail, SecretValue(rynt::kUserPassword))));
        // The held route's requests since the login: a second one would be the retry that
        // follows the held attempt's own time-out (20 s), so while there is one, nothing has
        // waited for that attempt to end.
        const auto heldRequests = [&] {
            const auto requests = fake_->requests();
            const auto matches = [&](const auto& r) {
                return r.route == held.route && r.method == (row.mediaGone ? "DELETE" : "GET");
            };
            const auto first = std::find_if(
                requests.begin() + static_cast<std::ptrdiff_t>(recorded), requests.end(),
                [&](const auto& r) { return r.faulted && matches(r); });
            return std::count_if(first, requests.end(), matches);
        };
        ASSERT_TRUE(katest::pumpUntil([&] { return heldRequests() > 0; }));
        for (int i = 0; i < 20; ++i) {
            EXPECT_FALSE(client_->getJobList().getJobs().empty());
            katest::pumpPending();
        }
        EXPECT_EQ(heldRequests(), 1) << "a read of the list waited for the held request";
        if (row.stop == Stop::Logout) {
            client_->logout();
        } else {
            log_.reset();
            client_.reset();
        }
        EXPECT_EQ(heldRequests(), 1) << "the stop waited for the held request";
        fake_->clearFaults();
        if (row.stop == Stop::ProgramEnd) {
            client_ = std::make_unique<RynClient>(&provider_);
            client_->addServer(fake_->url(kafake::kHttp));
            client_->setJobPath(dir_ / "jobs");
            log_ = std::make_unique<rynt::EventLog>(*client_);
        }
        // The job the stop left stays: the next login resumes or deletes it.
        log_->seen.clear();
        loginFully();
        if (row.mediaGone) {
            ASSERT_TRUE(log_->waitFor(RynEvent::MEDIA_VANISHED));
        } else {
            ASSERT_TRUE(katest::pumpUntil([&] { return lastFinished(); }, 30000));
        }
    }
}

TEST_F(RynClientResumeTest, DeletingAJobDuringItsUploadStopsTheUploadFirst) {
    setHooks([](auto&) {});
    kafake::FaultRule slow;
    slow.route = "jobChunk";
    slow.fault.delay = std::chrono::milliseconds(200);
    fake_->addFault(slow);
    create(media("long.wav", 30));
    ASSERT_TRUE(katest::pumpUntil([&] { return chunkPosts().size() >= 1; }, 20000));
    const auto jobs = client_->getJobList().getJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const fs::path file = client_->getJobStore().getJobFilePath(*jobs[0]);
    client_->getUploads().deleteJob(jobs[0]);
    EXPECT_TRUE(client_->getJobList().getJobs().empty());
    // No chunk is posted after the DELETE, and the job file stays gone.
    std::uint64_t deletion = 0;
    for (const auto& r : fake_->requests())
        if (r.method == "DELETE")
            deletion = r.sequence;
    ASSERT_NE(deletion, 0u);
    katest::pumpUntil([] { return false; }, 500);
    for (const auto& r : chunkPosts())
        EXPECT_LT(r.sequence, deletion);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(log_->has(RynEvent::UPLOAD_JOB_FAILED));
    const auto atFake = fake_->job(onlyJobId());
    ASSERT_TRUE(atFake);
    EXPECT_TRUE(atFake->deleted);
}

TEST_F(RynClientUploadTest, TheDefaultOptionsAreReadAndWrittenAtTheService) {
    EXPECT_EQ(client_->getUploads().getUserJobOptions(), RynJobOptions());
    const RynJobOptions chosen("#MM:ss#", RynJobOptions::TsPosition::BEGIN_OF_PARAGRAPH,
                               RynJobOptions::PauseType::DOTS_PER_SECOND, 2500);
    client_->getUploads().setUserJobOptions(chosen);
    EXPECT_EQ(fake_->account(rynt::kUserEmail)->defaultOptions.tsPlacement, "BEGIN_OF_PARAGRAPH");
    EXPECT_EQ(client_->getUploads().getUserJobOptions(), chosen);
}

// A creation answer that echoes another word list is reported in the log and the job goes on,
// as the creation's answer check has it.
TEST_F(RynClientUploadTest, AnotherWordListInTheCreationAnswerIsReported) {
    setHooks([](auto& h) { h.otherWordList = "gamma"; });
    const fs::path path = media("words.wav", 2);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    client_->getUploads().createNewJobs({path.wstring()}, "de_DE", RynJobOptions(), "alpha beta");
    const bool created = log_->waitFor(RynEvent::BULK_CREATED);
    const std::string output =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    ASSERT_TRUE(created);
    EXPECT_NE(output.find("wordList mismatch (request='alpha beta'"), std::string::npos) << output;
    EXPECT_TRUE(katest::pumpUntil([&] { return finished(); }, 20000));
    ASSERT_EQ(client_->getJobList().getJobs().size(), 1u);
}

} // namespace

namespace {

// After the first chunk every connection to the upload's resources ends without an answer: the
// upload starts again after a pause, fails when its tries are used up and reports its own
// failure; the login stays as it was.
TEST_F(RynClientUploadTest, ALostConnectionFailsAndRetriesTheUploadNotTheLogin) {
    setHooks([](auto&) {});
    fake_->clearRecorder();
    log_->seen.clear();
    create(media("lost.wav", 30));
    ASSERT_TRUE(katest::pumpUntil([&] { return !chunkPosts().empty(); }, 20000));
    for (const char* route : {"jobChunk", "jobUpload"}) {
        kafake::FaultRule drop;
        drop.route = route;
        drop.fault.closeWithoutAnswer = true;
        fake_->addFault(drop);
    }

    ASSERT_TRUE(log_->waitFor(RynEvent::UPLOAD_JOB_FAILED, 60000));
    const auto requests = fake_->requests();
    const auto uploadReads = std::count_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.method == "GET" && r.route == "jobUpload" && r.faulted;
    });
    // The two tries after the first each read the upload resource (five attempts each, all cut).
    EXPECT_GE(uploadReads, 10);
    EXPECT_TRUE(client_->isLoggedIn());
    katest::pumpPending();
    EXPECT_FALSE(log_->has(RynEvent::LOGGED_OUT));
    EXPECT_FALSE(lastFinished());
}

} // namespace

namespace {

/// The job files directly in the account's folder.
std::vector<std::string> accountFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".rynj")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The record with the job's key is on disk before the creation request: a creation the service
// refuses takes it away again, one whose outcome is unknown (a server error) leaves it under its
// local name, and a created job has it under its id only.
TEST_F(RynClientUploadTest, TheRecordWithTheKeyIsWrittenBeforeTheCreation) {
    const fs::path account = RynJobStore::accountJobFolder(dir_ / "jobs", rynt::kUserEmail);
    const struct {
        const char* name;
        int refuseStatus;
        const char* refuseReason;
        bool localRecordStays;
    } rows[] = {
        {"refused for lack of minutes", 402, "KAE36", false},
        {"a server error", 503, "KAE00", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setHooks([&](auto& h) {
            h.refuseStatus = row.refuseStatus;
            h.refuseReason = row.refuseReason;
        });
        create(media("refused.wav", 2));
        EXPECT_TRUE(client_->getJobList().getJobs().empty());
        const auto names = accountFiles(account);
        if (row.localRecordStays) {
            ASSERT_EQ(names.size(), 1U);
            EXPECT_EQ(names[0].rfind("local-", 0), 0U) << names[0];
            fs::remove(account / names[0]);
        } else {
            EXPECT_TRUE(names.empty());
        }
    }
    setHooks([](auto&) {});
    create(media("made.wav", 2));
    ASSERT_EQ(client_->getJobList().getJobs().size(), 1U);
    const auto job = client_->getJobList().getJobs().front();
    EXPECT_FALSE(job->getLocalId().empty());
    EXPECT_EQ(accountFiles(account), std::vector<std::string>{job->getTechnicalId() + ".rynj"});
    EXPECT_TRUE(katest::pumpUntil([&] { return lastFinished(); }));
}

// The account's job folder replaced by a file: no job is created at the service, no chunk is
// sent, and the user is told why.
TEST_F(RynClientUploadTest, AJobFolderThatCannotBeWrittenCreatesNoJob) {
    const fs::path account = RynJobStore::accountJobFolder(dir_ / "jobs", rynt::kUserEmail);
    fs::remove_all(account);
    std::ofstream(account) << "not a folder";
    const fs::path path = media("blocked.wav", 2);
    log_->delivered.clear();
    fake_->clearRecorder();
    client_->getUploads().createNewJobs({path.wstring(), path.wstring()}, "de_DE", RynJobOptions(),
                                        "");
    EXPECT_TRUE(log_->waitFor(RynEvent::CREATE_JOB_FAILED));
    EXPECT_TRUE(fake_->jobs().empty());
    const auto requests = fake_->requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.method == "POST"; }),
              0);
    EXPECT_TRUE(client_->getJobList().getJobs().empty());
    bool told = false;
    for (const auto& [event, errors] : log_->delivered)
        if (event == RynEvent::CREATE_JOB_FAILED)
            for (const auto& error : errors)
                told = told || error.getTitle() == Converter::wxstr2kastr(
                                                       uiText("RYN_JOB_RECORD_UNWRITABLE_TITLE"));
    EXPECT_TRUE(told);
}

// A stop while the service's answer to a creation is on its way is no refusal: the job exists at
// the service, so the record with its key stays under its local name, and the next login finds
// the job in the service's list and lists it under its id. (The user's cancel of the creation
// is another matter: see the next test.)
TEST_F(RynClientUploadTest, AStopBeforeTheCreationAnswerKeepsTheRecordForTheNextLogin) {
    const fs::path account = RynJobStore::accountJobFolder(dir_ / "jobs", rynt::kUserEmail);
    enum class HeldStop { Logout, ProgramEnd };
    const struct {
        const char* name;
        HeldStop stop;
        int seconds;
    } rows[] = {
        {"logout", HeldStop::Logout, 2},
        {"program end", HeldStop::ProgramEnd, 4},
    };
    std::size_t atFake = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setHooks([](auto&) {});
        const fs::path path =
            media(std::string("held-") + std::to_string(row.seconds) + ".wav", row.seconds);
        const std::vector<std::string> before = accountFiles(account);
        kafake::FaultRule held;
        held.route = "jobs";
        held.nth = 1;
        held.fault.delay = std::chrono::milliseconds(30000);
        fake_->addFault(held);
        RynClient* owner = client_.get();
        const std::shared_ptr<RynTask> task = client_->startTask(
            "job creation",
            [owner, path](RynTask&) {
                owner->getUploads().createNewJobs({path.wstring()}, "de_DE", RynJobOptions(), "");
            },
            {}, false);
        ASSERT_TRUE(task);
        // The service made the job; its answer is held.
        ASSERT_TRUE(katest::pumpUntil([&] { return fake_->jobs().size() == atFake + 1; }));
        const std::string id = fake_->jobs().back().technicalId;
        ++atFake;
        switch (row.stop) {
        case HeldStop::Logout:
            client_->logout();
            break;
        case HeldStop::ProgramEnd:
            log_.reset();
            client_.reset();
            client_ = std::make_unique<RynClient>(&provider_);
            client_->addServer(fake_->url(kafake::kHttp));
            client_->setJobPath(dir_ / "jobs");
            log_ = std::make_unique<rynt::EventLog>(*client_);
            break;
        }
        ASSERT_TRUE(task->hasEnded());
        std::vector<std::string> kept;
        for (const std::string& name : accountFiles(account))
            if (std::find(before.begin(), before.end(), name) == before.end())
                kept.push_back(name);
        ASSERT_EQ(kept.size(), 1U);
        EXPECT_EQ(kept[0].rfind("local-", 0), 0U) << kept[0];

        loginFully();
        ASSERT_TRUE(katest::pumpUntil([&] {
            const auto jobs = client_->getJobList().getJobs();
            return std::any_of(jobs.begin(), jobs.end(),
                               [&](const auto& job) { return job->getTechnicalId() == id; });
        }));
        const auto names = accountFiles(account);
        EXPECT_NE(std::find(names.begin(), names.end(), id + ".rynj"), names.end());
        EXPECT_EQ(std::find(names.begin(), names.end(), kept[0]), names.end());
        // The adopted job's upload goes on where it stood.
        EXPECT_TRUE(katest::pumpUntil([&] {
            for (const auto& job : fake_->jobs())
                if (job.technicalId == id)
                    return job.status == "JOB_UPLOAD_FINISHED";
            return false;
        }));
    }
}

// The user cancels a creation while the service's answer is on its way, and the service has made
// the job all the same: the next poll lists it, in the upload state without progress, to be
// deleted; it is never uploaded, neither now nor at a later login, and its deletion reaches the
// service.
TEST_F(RynClientUploadTest, ACancelledCreationTheServiceMadeIsListedToBeDeletedNeverUploaded) {
    setHooks([](auto&) {});
    const fs::path path = media("cancelled.wav", 3);
    kafake::FaultRule held;
    held.route = "jobs";
    held.nth = 1;
    held.fault.delay = std::chrono::milliseconds(30000);
    fake_->addFault(held);
    RynClient* owner = client_.get();
    const std::shared_ptr<RynTask> task = client_->startTask(
        "job creation",
        [owner, path](RynTask&) {
            owner->getUploads().createNewJobs({path.wstring()}, "de_DE", RynJobOptions(), "");
        },
        {}, false);
    ASSERT_TRUE(task);
    ASSERT_TRUE(katest::pumpUntil([&] { return fake_->jobs().size() == 1; }));
    const std::string id = fake_->jobs()[0].technicalId;
    task->cancel();
    ASSERT_TRUE(katest::pumpUntil([&] { return task->hasEnded(); }));
    fake_->clearFaults();
    const auto listedJob = [&]() -> std::shared_ptr<RynJob> {
        for (const auto& job : client_->getJobList().getJobs())
            if (job->getTechnicalId() == id)
                return job;
        return nullptr;
    };
    EXPECT_FALSE(listedJob());

    // The timer's poll.
    log_->seen.clear();
    client_->getPolling().startBackgroundPoll();
    ASSERT_TRUE(katest::pumpUntil([&] { return listedJob() != nullptr; }));
    const auto job = listedJob();
    EXPECT_TRUE(job->isCreationStopped());
    EXPECT_EQ(job->getState(), RynJob::State::IN_UPLOAD);
    EXPECT_EQ(job->getProgressPercent(), 0u);
    // The job panel makes its row.
    EXPECT_TRUE(log_->waitFor(RynEvent::BULK_CREATED));

    // A later login lists it again from its record, and does not resume it either.
    client_->logout();
    loginFully();
    const auto again = listedJob();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isCreationStopped());
    client_->getPolling().updateJobs(client_->getJobList().getJobs());
    client_->getUploads().deleteJob(again);
    EXPECT_FALSE(listedJob());
    const auto atFake = fake_->job(id);
    ASSERT_TRUE(atFake);
    EXPECT_TRUE(atFake->deleted);
    for (const auto& r : fake_->requests())
        EXPECT_TRUE(r.route != "jobUpload" && r.route != "jobNextChunk" && r.route != "jobChunk" &&
                    r.route != "jobFinish")
            << r.method << " " << r.path;
    EXPECT_FALSE(log_->has(RynEvent::UPLOAD_JOB_FAILED));
}

} // namespace
