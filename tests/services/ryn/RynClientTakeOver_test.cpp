// The take-over of a finished job against the in-process fake: the result decrypted with the
// job's key and written into a new text with memo and media as one undo step; failures that
// leave project and undo history as they were and hold nothing of the transcript.

#include "services/ryn/RynClient.h"
#include "services/ryn/RynTask.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "files/CryptUtils.h"
#include "prefs/PreferenceManager.h"
#include "services/HalLink.h"
#include "utils/Converter.h"
#include "utils/MainLoopGate.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include "RynClientFixture.h"
#include "common/english_texts.h"
#include "common/event_pump.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The content with U+2029 as "/", U+F475 as "@" and U+F476 as "$", other text as UTF-8.
std::string show(const kastr& content) {
    kastr copy = content;
    for (kachar& c : copy)
        c = c == PAR_CHAR ? u'/' : c == TS_CHAR ? u'@' : c == PERSON_CHAR ? u'$' : c;
    return Converter::kastr2str(copy);
}

const std::vector<std::string> kTranscriptWords = {"Guten", "Morgen", "Frau", "Müller", "Hallo"};

class RynClientTakeOverTest : public rynt::RynClientTest {
protected:
    void SetUp() override {
        RynClientTest::SetUp();
        previousPrefs_ = mainPrefs;
        mainPrefs = &prefs_;
        client_->setJobPath(dir_ / "jobs");
        loginFully();
        project_ = ProjectRegistry::create();
        Project::setActiveProject(project_);
        std::ifstream in(fs::path(KA_TEST_DATA_DIR) / "services" / "transcription_result.json");
        fixture_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(fixture_.empty());
    }
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project_);
        RynClientTest::TearDown();
        mainPrefs = previousPrefs_;
    }

    /// A job of "a.b.wav" with the fixture as its result, polled in the given state.
    std::shared_ptr<RynJob> finishedJob(const char* status = "TRANSCRIPT_PROVIDED") {
        const auto job = createJobAtFake(L"/media/a.b.wav");
        fake_->setJobResult(job->getTechnicalId(), fixture_);
        fake_->setJobStatus(job->getTechnicalId(), status);
        client_->getPolling().updateJobs(client_->getJobList().getJobs());
        return job;
    }
    std::shared_ptr<CommandStack> stack() const {
        return CommandRegistry::findCommandStack(project_).value_or(nullptr);
    }
    std::string saved() const { return KaProjectWriter::printProject(project_); }
    /// What a download of the job's result leaves in the job folder: its file and the
    /// temporary file it fills.
    std::vector<std::string> downloadLeftovers(const RynJob& job) const {
        std::vector<std::string> found;
        std::error_code ec;
        const fs::path folder = client_->getJobStore().getJobFilePath(job).parent_path();
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.ends_with(".result") || name.ends_with(".result.katmp"))
                found.push_back(name);
        }
        return found;
    }
    /// The temporary file a download of the job's result fills.
    fs::path partialResultOf(const RynJob& job) const {
        return client_->getJobStore().getJobFilePath(job).parent_path() /
               (job.getTechnicalId() + ".result.katmp");
    }

    katest::EnglishTexts english_;
    PreferenceManager prefs_{wxString::FromUTF8((dir_ / "prefs.pref").string())};
    PreferenceManager* previousPrefs_ = nullptr;
    std::shared_ptr<Project> project_;
    std::string fixture_;
};

TEST_F(RynClientTakeOverTest, AFinishedJobBecomesATextWithMemoAndMediaInOneUndoStep) {
    const struct {
        const char* choice;
        std::size_t memoParagraphs; // 0: an empty memo
        std::vector<std::string> memoParts;
    } rows[] = {
        {PREFOPT_RYN_TEXT_COMMENT_NONE, 0, {}},
        {PREFOPT_RYN_TEXT_COMMENT_SHORT, 1, {"a.b.wav, 1m, "}},
        {PREFOPT_RYN_TEXT_COMMENT_LONG,
         3,
         {"Automatically transcribed", "File name: a.b.wav", "Duration: ", "Quality: "}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.choice);
        prefs_.Add(PREFID_RYN_TEXT_COMMENT, row.choice, false);
        const auto job = finishedJob();
        ASSERT_EQ(job->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
        const fs::path file = client_->getJobStore().getJobFilePath(*job);
        fs::remove(file);
        katest::pumpPending();
        log_->seen.clear();
        const std::string before = saved();
        const std::size_t undo = stack()->getUndoCount();

        ASSERT_TRUE(client_->getTakeOver().transferJobToDocumentRegistry(job));
        EXPECT_EQ(job->getState(), RynJob::State::TRANSCRIPT_DELIVERED);
        EXPECT_TRUE(fs::exists(file));
        EXPECT_FALSE(log_->has(RynEvent::JOB_PICKED_UP)); // delivered by the event loop
        EXPECT_TRUE(log_->waitFor(RynEvent::JOB_PICKED_UP));
        EXPECT_TRUE(log_->has(RynEvent::JOB_STATE_CHANGED));

        const auto text = DocumentRegistry::getRecentText();
        ASSERT_TRUE(text);
        EXPECT_EQ(Converter::kastr2str(text->getTitle()), "a.b");
        EXPECT_EQ(show(text->getContent()), "$Guten Morgen, Frau Müller. @/$Hallo! @/");
        EXPECT_EQ(text->getMediaFile(), u"/media/a.b.wav");
        const auto persons = PersonRegistry::getPersons(text.get());
        ASSERT_EQ(persons.size(), 2u);
        EXPECT_EQ(persons[0]->getName(), u"Person 1");
        const auto memos = text->getMemos(Memoable::memosAndImpulses());
        ASSERT_EQ(memos.size(), 1u);
        const std::string memo = Converter::kastr2str(memos[0]->getContent());
        if (row.memoParagraphs == 0) {
            EXPECT_EQ(memo, "");
        } else {
            EXPECT_EQ(memos[0]->getParaStarts().size(), row.memoParagraphs) << memo;
        }
        for (const std::string& part : row.memoParts)
            EXPECT_NE(memo.find(part), std::string::npos) << part << " in " << memo;
        if (row.choice == std::string(PREFOPT_RYN_TEXT_COMMENT_SHORT)) {
            // The job has no quality grade: no separator is left over for it.
            EXPECT_FALSE(memo.ends_with(",") || memo.ends_with(", ")) << memo;
            EXPECT_EQ(memo.find(", ,"), std::string::npos) << memo;
        }
        const std::string after = saved();

        stack()->undo();
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(stack()->getUndoCount(), undo); // one step took everything back
        stack()->redo();
        EXPECT_EQ(saved(), after);
        stack()->undo();
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(CommandRegistry::getContext(project_), -1);
    }
}

// Every failure leaves project and undo history as they were, records an error and puts no word
// of the transcript into the errors or the log.
TEST_F(RynClientTakeOverTest, FailuresChangeNothingAndHoldNoTranscript) {
    const auto withHook = [](bool kafake::JobHooks::*hook) {
        return [hook](kafake::FakeService& fake) {
            kafake::JobHooks hooks;
            hooks.*hook = true;
            fake.setJobHooks(hooks);
        };
    };
    const struct {
        const char* name;
        const char* status;
        std::function<void(kafake::FakeService&)> arrange;
        std::u16string reason;
        std::u16string title;
    } rows[] = {
        {"in progress", "JOB_IN_PROGRESS", nullptr, u"", u"Job is not downloadable"},
        {"corrupted result", "TRANSCRIPT_PROVIDED", withHook(&kafake::JobHooks::corruptResult),
         u"KACE08", u""},
        {"result that is not JSON", "TRANSCRIPT_PROVIDED",
         withHook(&kafake::JobHooks::resultNotJson), u"KACE08", u""},
        // The service's error reaches the user as the service sent it.
        {"download answered 500", "TRANSCRIPT_PROVIDED",
         [](kafake::FakeService& fake) {
             kafake::FaultRule refused;
             refused.route = "jobResult";
             refused.fault.status = 500;
             refused.fault.body = R"({"reason":"KAE99","title":"Internal trouble","detail":"x"})";
             fake.addFault(refused);
         },
         u"KAE99", u"Internal trouble"},
        // A result far beyond what a minute's recording gives is not read on: the download
        // stops at the job's bound, well below the transport's.
        {"result beyond the recording's bound", "TRANSCRIPT_PROVIDED",
         [](kafake::FakeService& fake) {
             for (const auto& job : fake.jobs())
                 fake.setJobResult(job.technicalId,
                                   R"({"padding":")" + std::string(6 * 1024 * 1024, 'x') + "\"}");
         },
         u"ANSWER_TOO_LARGE", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto job = finishedJob(row.status);
        if (row.arrange)
            row.arrange(*fake_);
        client_->clearErrors(RynEvent::KAREC_ERROR);
        const std::string before = saved();
        const std::size_t undo = stack()->getUndoCount();
        const std::size_t requests = fake_->requests().size();

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool taken = client_->getTakeOver().transferJobToDocumentRegistry(job);
        const std::string output =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

        EXPECT_FALSE(taken);
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(stack()->getUndoCount(), undo);
        EXPECT_FALSE(stack()->canRedo());
        EXPECT_TRUE(DocumentRegistry::getAllTexts(project_).empty());
        EXPECT_EQ(job->getState() == RynJob::State::TRANSCRIPT_DELIVERED, false);
        if (std::string(row.status) == "JOB_IN_PROGRESS") {
            EXPECT_EQ(fake_->requests().size(), requests);
        }
        const auto errors = client_->getErrors(RynEvent::KAREC_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        if (!row.reason.empty()) {
            EXPECT_EQ(errors[0].getReasonStr(), row.reason);
        }
        if (!row.title.empty()) {
            EXPECT_EQ(errors[0].getTitle(), row.title);
        }
        // The log of the take-over is there, and holds nothing of the transcript.
        EXPECT_NE(output.find("Take over of job " + job->getTechnicalId()), std::string::npos)
            << output;
        for (const std::string& word : kTranscriptWords) {
            EXPECT_EQ(output.find(word), std::string::npos) << word << " in " << output;
            const std::string texts = Converter::kastr2str(errors[0].getTitle()) + " " +
                                      Converter::kastr2str(errors[0].getMessage());
            EXPECT_EQ(texts.find(word), std::string::npos) << word << " in " << texts;
        }
        // Nothing of the download stays in the job folder.
        EXPECT_TRUE(downloadLeftovers(*job).empty());
        fake_->setJobHooks({});
        fake_->clearFaults();
        client_->getUploads().deleteJob(job);
    }
}

// The result streams into a file in the job folder and comes back from it byte for byte; the
// file goes once it is read. A result that cannot be written there is reported and leaves
// nothing behind.
TEST_F(RynClientTakeOverTest, TheResultComesWholeThroughAFileInTheJobFolder) {
    const auto job = finishedJob();
    client_->clearErrors(RynEvent::KAREC_ERROR);
    EXPECT_TRUE(client_->getTakeOver().downloadJob(job, "json") == fixture_)
        << "not the result as it was";
    EXPECT_TRUE(client_->getErrors(RynEvent::KAREC_ERROR).empty());
    EXPECT_TRUE(downloadLeftovers(*job).empty());

    // Something that is no file stands where the download would write.
    const fs::path blocked = partialResultOf(*job);
    fs::create_directories(blocked / "inside");
    EXPECT_TRUE(client_->getTakeOver().downloadJob(job, "json").empty());
    const auto errors = client_->getErrors(RynEvent::KAREC_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    // The local failure of the program's own (the log says which), not the service's.
    EXPECT_EQ(errors[0].getReasonStr(), u"KACE00");
    EXPECT_TRUE(fs::exists(blocked / "inside"));
    fs::remove_all(blocked);
    EXPECT_TRUE(downloadLeftovers(*job).empty());
}

// A take-over that fails after the download (here: no project to take it into) records a short
// error naming the job, never its transcript, and leaves the job as it was.
TEST_F(RynClientTakeOverTest, AFailedTakeOverNamesTheJobOnly) {
    const auto job = finishedJob();
    client_->clearErrors(RynEvent::KAREC_ERROR);
    Project::setActiveProject(nullptr);
    EXPECT_FALSE(client_->getTakeOver().transferJobToDocumentRegistry(job));
    Project::setActiveProject(project_);
    EXPECT_EQ(job->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
    EXPECT_TRUE(DocumentRegistry::getAllTexts(project_).empty());
    const auto errors = client_->getErrors(RynEvent::KAREC_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getTitle(), u"Cant transfer JSON from Job into Registry");
    EXPECT_EQ(Converter::kastr2str(errors[0].getMessage()),
              "The transcript of job " + job->getTechnicalId() + " could not be taken over.");
}

// A record whose creation was never confirmed (a creation the service refused, say) is matched
// with the service's jobs at the next login. The same account may have sent the same recording
// from another computer, with that computer's key: the record adopts a job only when it can be no
// other's, and a job it adopted whose result its key cannot open was sent from elsewhere: nothing
// is taken over and the record is unconfirmed again, never to adopt that job again.
TEST_F(RynClientTakeOverTest, AnUnconfirmedRecordAdoptsOnlyAJobThatCanBeItsOwn) {
    const fs::path account = RynJobStore::accountJobFolder(dir_ / "jobs", rynt::kUserEmail);
    enum class Outcome { NotAdopted, SentElsewhere, TakenOver };
    const struct {
        const char* name;
        /// Jobs of the same recording the other computer sent; whether this computer's own
        /// creation was carried out.
        int elsewhere;
        bool own;
        bool listKey;
        Outcome outcome;
    } rows[] = {
        {"the other computer's job, the list with checksum and key", 1, false, true,
         Outcome::NotAdopted},
        {"the other computer's job, the list with size and length only", 1, false, false,
         Outcome::SentElsewhere},
        {"two jobs of the other computer that both match", 2, false, false, Outcome::NotAdopted},
        {"this computer's job beside the other's, the list with the key", 1, true, true,
         Outcome::TakenOver},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A recording of its own per row, so that no row's jobs match another's record.
        const std::uint64_t size = 2000 + static_cast<std::uint64_t>(++n);
        Crc32 crc;
        crc.update("media", 5);
        const auto post = [&](const std::string& pubKey) {
            json_t* body = json_object();
            json_object_set_new(body, "fileSize", json_integer(static_cast<json_int_t>(size)));
            json_object_set_new(body, "duration", json_integer(60));
            json_object_set_new(body, "encryptionKey", json_string(pubKey.c_str()));
            json_object_set_new(body, "checksum", json_integer(crc.checksum()));
            json_object_set_new(body, "locale", json_string("de_DE"));
            json_object_set_new(body, "options", RynJobOptions().asJsonObject());
            char* text = json_dumps(body, JSON_COMPACT);
            json_decref(body);
            const std::string sent(text);
            free(text);
            const auto rest = client();
            EXPECT_TRUE(rest->resourcePost(hal::path::myuser(), hal::rel::jobs, sent));
            const std::string id = rest->getStringValue("technicalId");
            fake_->setJobResult(id, fixture_);
            fake_->setJobStatus(id, "TRANSCRIPT_PROVIDED");
            return id;
        };
        // The record a refused creation leaves: its key, under its local name.
        auto record = std::make_shared<RynJob>();
        record->setFilePath(L"/media/a.b.wav");
        record->setLang("de_DE");
        record->setMediaLengthSeconds(60);
        record->setFileSize(size);
        record->setChkSum(crc);
        record->setKeys(CryptUtils::createRynKeyPair());
        record->setLocalId("00000000000000a" + std::to_string(n));
        ASSERT_TRUE(client_->getJobStore().saveJob(record));
        const std::string localFile = "local-" + record->getLocalId() + ".rynj";
        ASSERT_TRUE(fs::exists(account / localFile));
        std::vector<std::string> theirs;
        for (int i = 0; i < row.elsewhere; ++i)
            theirs.push_back(post(CryptUtils::createRynKeyPair().pubKey));
        const std::string own = row.own ? post(record->getPubKey()) : std::string();
        kafake::JobHooks hooks;
        hooks.listChecksum = row.listKey;
        hooks.listKey = row.listKey;
        fake_->setJobHooks(hooks);

        const auto listedAs = [&](const std::string& id) -> std::shared_ptr<RynJob> {
            for (const auto& job : client_->getJobList().getJobs())
                if (job->getTechnicalId() == id)
                    return job;
            return nullptr;
        };
        const auto relogin = [&] {
            client_->logout();
            log_->seen.clear();
            loginFully();
            client_->getPolling().updateJobs(client_->getJobList().getJobs());
        };
        relogin();
        if (row.outcome != Outcome::SentElsewhere) {
            for (const std::string& id : theirs)
                EXPECT_FALSE(listedAs(id)) << id;
        }
        switch (row.outcome) {
        case Outcome::NotAdopted:
            EXPECT_TRUE(fs::exists(account / localFile));
            break;
        case Outcome::SentElsewhere: {
            const auto adopted = listedAs(theirs[0]);
            ASSERT_TRUE(adopted);
            client_->clearErrors(RynEvent::KAREC_ERROR);
            const std::string before = saved();
            EXPECT_FALSE(client_->getTakeOver().transferJobToDocumentRegistry(adopted));
            EXPECT_EQ(saved(), before);
            EXPECT_TRUE(DocumentRegistry::getAllTexts(project_).empty());
            const auto errors = client_->getErrors(RynEvent::KAREC_ERROR);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].getTitle(), u"Job sent from elsewhere");
            EXPECT_FALSE(listedAs(theirs[0]));
            EXPECT_TRUE(fs::exists(account / localFile));
            EXPECT_FALSE(fs::exists(account / (theirs[0] + ".rynj")));
            // The other computer's job is as it was, and this record passes it by from now on.
            const auto atFake = fake_->job(theirs[0]);
            ASSERT_TRUE(atFake);
            EXPECT_FALSE(atFake->deleted);
            EXPECT_EQ(atFake->status, "TRANSCRIPT_PROVIDED");
            relogin();
            EXPECT_FALSE(listedAs(theirs[0]));
            EXPECT_TRUE(fs::exists(account / localFile));
            break;
        }
        case Outcome::TakenOver: {
            const auto adopted = listedAs(own);
            ASSERT_TRUE(adopted);
            EXPECT_FALSE(fs::exists(account / localFile));
            EXPECT_TRUE(client_->getTakeOver().transferJobToDocumentRegistry(adopted));
            EXPECT_EQ(DocumentRegistry::getAllTexts(project_).size(), 1u);
            break;
        }
        }
        fake_->setJobHooks({});
    }
}

} // namespace

namespace {

// Every take-over of a job makes another new text, also of a job delivered before and after a
// logout and a new login (the delivered state comes back from the stored record); the job keeps
// the final name of the text it went to last, not the title it asked for. A question, when one
// is set, is asked with that name and decides; a take-over started while one of the same job
// still runs is refused.
TEST_F(RynClientTakeOverTest, EveryTakeOverOfAJobMakesAnotherText) {
    const auto job = finishedJob();
    const std::string id = job->getTechnicalId();
    const auto textCount = [&] { return DocumentRegistry::getAllTexts(project_).size(); };
    const auto lastName = [&] {
        const auto texts = DocumentRegistry::getAllTexts(project_);
        return texts.empty() ? std::string() : Converter::kastr2str(texts.back()->getName());
    };
    const auto refusedAs = [&](const kastr& title) {
        for (const auto& [event, errors] : log_->delivered)
            for (const auto& error : errors)
                if (error.getTitle() == title)
                    return true;
        return false;
    };
    const std::size_t before = textCount();
    log_->delivered.clear();

    ASSERT_TRUE(client_->getTakeOver().transferJobToDocumentRegistry(job));
    EXPECT_EQ(textCount(), before + 1);
    EXPECT_EQ(job->getDeliveredTo(), "a.b");
    EXPECT_EQ(job->getState(), RynJob::State::TRANSCRIPT_DELIVERED);
    ASSERT_TRUE(client_->getTakeOver().transferJobToDocumentRegistry(job));
    EXPECT_EQ(textCount(), before + 2);
    const std::string second = lastName();
    EXPECT_NE(second, "a.b");
    EXPECT_EQ(job->getDeliveredTo(), second);

    client_->logout();
    loginFully();
    const auto jobs = client_->getJobList().getJobs();
    const auto found = std::find_if(jobs.begin(), jobs.end(),
                                    [&](const auto& j) { return j->getTechnicalId() == id; });
    ASSERT_NE(found, jobs.end());
    const auto again = *found;
    ASSERT_NE(again, job); // read from the stored record
    client_->getPolling().updateJobs(
        client_->getJobList().getJobs()); // the service still says "provided"
    EXPECT_EQ(again->getState(), RynJob::State::TRANSCRIPT_DELIVERED);
    EXPECT_EQ(again->getDeliveredTo(), second);
    ASSERT_TRUE(client_->getTakeOver().transferJobToDocumentRegistry(again));
    EXPECT_EQ(textCount(), before + 3);
    const std::string third = lastName();
    EXPECT_EQ(again->getDeliveredTo(), third);

    // The question: "no" takes nothing over and reports nothing; during it a second take-over
    // of the job (a nested event loop's) is refused; "yes" takes it over again.
    std::vector<std::string> asked;
    bool answer = false;
    bool nestedResult = true;
    client_->getTakeOver().setTakeOverAgainQuestion([&](const std::string& title) {
        asked.push_back(title);
        nestedResult = client_->getTakeOver().transferJobToDocumentRegistry(again);
        return answer;
    });
    EXPECT_FALSE(client_->getTakeOver().transferJobToDocumentRegistry(again));
    EXPECT_EQ(asked, std::vector<std::string>{third});
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(textCount(), before + 3);
    answer = true;
    EXPECT_TRUE(client_->getTakeOver().transferJobToDocumentRegistry(again));
    EXPECT_EQ(asked.size(), 2U);
    EXPECT_EQ(textCount(), before + 4);
    katest::pumpPending();
    EXPECT_TRUE(refusedAs(u"Job is being taken over"));
    EXPECT_FALSE(refusedAs(u"Job was taken over before"));
    client_->getTakeOver().setTakeOverAgainQuestion(nullptr);
}

} // namespace

namespace {

/// Far longer than any wait below: a take-over that ends did not wait for the service.
constexpr std::chrono::milliseconds kHeldResult(25000);
constexpr int kEndWithinMs = 10000;

class RynClientTakeOverTaskTest : public RynClientTakeOverTest {
protected:
    void holdResult() {
        kafake::FaultRule rule;
        rule.route = "jobResult";
        rule.fault.delay = kHeldResult;
        fake_->addFault(rule);
    }
    bool resultAsked() const {
        const auto requests = fake_->requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& r) { return r.route == "jobResult"; });
    }
    std::size_t textCount() const { return DocumentRegistry::getAllTexts(project_).size(); }
    bool reported(const std::u16string& title) const {
        for (const auto& [event, errors] : log_->delivered)
            for (const auto& error : errors)
                if (error.getTitle() == title)
                    return true;
        return false;
    }
};

// The take-over's download runs on a worker: the call returns at once, a take-over of the same
// job meanwhile is refused, and a cancel or a logout while the service holds the result ends
// it without a text, without an error shown and, for the cancel, with the login kept.
TEST_F(RynClientTakeOverTaskTest, TheDownloadRunsOnAWorkerThatACancelOrALogoutEnds) {
    const struct {
        const char* name;
        bool held;
        std::function<void(RynClient&, RynTask&)> interrupt;
        bool taken;
        bool loggedInAfter;
    } rows[] = {
        {"served", false, nullptr, true, true},
        {"cancelled while held", true, [](RynClient&, RynTask& task) { task.cancel(); }, false,
         true},
        {"logged out while held", true, [](RynClient& client, RynTask&) { client.logout(); }, false,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto job = finishedJob();
        ASSERT_EQ(job->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
        if (row.held)
            holdResult();
        katest::pumpPending();
        fake_->clearRecorder();
        client_->clearErrors(RynEvent::KAREC_ERROR);
        log_->seen.clear();
        log_->delivered.clear();
        const std::string before = saved();
        const std::size_t texts = textCount();

        std::optional<bool> ended;
        const auto task =
            client_->getTakeOver().startTakeOver(job, [&ended](bool taken) { ended = taken; });
        ASSERT_TRUE(task);
        if (row.held) {
            ASSERT_TRUE(katest::pumpUntil([&] { return resultAsked(); }, kEndWithinMs));
            // The download goes into the job folder.
            EXPECT_TRUE(fs::exists(partialResultOf(*job)));
            EXPECT_FALSE(task->hasEnded());
            EXPECT_FALSE(ended.has_value());
            // A second take-over of the job while its download runs is refused.
            EXPECT_EQ(client_->getTakeOver().startTakeOver(job), nullptr);
            EXPECT_TRUE(katest::pumpUntil([&] { return reported(u"Job is being taken over"); },
                                          kEndWithinMs));
            client_->clearErrors(RynEvent::KAREC_ERROR);
            log_->delivered.clear();
            row.interrupt(*client_, *task);
        }
        ASSERT_TRUE(katest::pumpUntil([&] { return ended.has_value(); }, kEndWithinMs));
        EXPECT_TRUE(task->hasEnded());
        EXPECT_EQ(*ended, row.taken);
        katest::pumpPending();
        EXPECT_EQ(client_->isLoggedIn(), row.loggedInAfter);
        if (row.taken) {
            EXPECT_EQ(textCount(), texts + 1);
            EXPECT_EQ(job->getState(), RynJob::State::TRANSCRIPT_DELIVERED);
            EXPECT_TRUE(log_->waitFor(RynEvent::JOB_PICKED_UP));
            const auto text = DocumentRegistry::getRecentText();
            ASSERT_TRUE(text);
            EXPECT_EQ(show(text->getContent()), "$Guten Morgen, Frau Müller. @/$Hallo! @/");
        } else {
            EXPECT_EQ(saved(), before);
            EXPECT_EQ(textCount(), texts);
            EXPECT_EQ(job->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
            EXPECT_FALSE(log_->has(RynEvent::JOB_PICKED_UP));
            // The stopped download is no failure the user is shown.
            EXPECT_TRUE(client_->getErrors(RynEvent::KAREC_ERROR).empty());
            EXPECT_FALSE(reported(u"Cant transfer JSON from Job into Registry"));
        }
        // A stopped download leaves no file, a finished one none once it was read.
        EXPECT_TRUE(downloadLeftovers(*job).empty());
        fake_->clearFaults();
        // The same job can be taken over again once its take-over has ended.
        if (!row.taken && client_->isLoggedIn()) {
            std::optional<bool> again;
            ASSERT_TRUE(
                client_->getTakeOver().startTakeOver(job, [&again](bool taken) { again = taken; }));
            ASSERT_TRUE(katest::pumpUntil([&] { return again.has_value(); }, kEndWithinMs));
            EXPECT_TRUE(*again);
            EXPECT_EQ(textCount(), texts + 1);
        }
    }
}

// A download that ends while a nested wait runs (a modal dialog, a drag) makes its text only
// after that wait: no document operation starts inside it.
TEST_F(RynClientTakeOverTaskTest, TheTextIsMadeOnlyOnceANestedWaitHasEnded) {
    const auto job = finishedJob();
    const std::size_t texts = textCount();
    std::optional<bool> ended;
    std::shared_ptr<RynTask> task;
    {
        MainLoopGate::NestedWait modal;
        task = client_->getTakeOver().startTakeOver(job, [&ended](bool taken) { ended = taken; });
        ASSERT_TRUE(task);
        ASSERT_TRUE(katest::pumpUntil([&] { return task->isFinished(); }, kEndWithinMs));
        katest::pumpPending();
        EXPECT_FALSE(ended.has_value());
        EXPECT_EQ(textCount(), texts);
        EXPECT_GE(MainLoopGate::waitingCount(), 1U);
    }
    ASSERT_TRUE(katest::pumpUntil([&] { return ended.has_value(); }, kEndWithinMs));
    EXPECT_TRUE(*ended);
    EXPECT_EQ(textCount(), texts + 1);
    EXPECT_EQ(job->getState(), RynJob::State::TRANSCRIPT_DELIVERED);
}

// A job that is not ready starts nothing: no worker, no request, the refusal recorded.
// A take-over belongs to the project it was started for: another project opened, or that one
// closed, while the download runs cancels it; no project gets a text, nothing is reported and
// the job stays ready for another take-over.
TEST_F(RynClientTakeOverTaskTest, AnotherProjectOpenedDuringTheDownloadCancelsTheTakeOver) {
    const std::shared_ptr<Project> other = ProjectRegistry::create();
    const struct {
        const char* name;
        std::shared_ptr<Project> activeMeanwhile;
    } rows[] = {
        {"another project opened", other},
        {"the project closed", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto job = finishedJob();
        kafake::FaultRule rule;
        rule.route = "jobResult";
        rule.nth = 1;
        rule.fault.delay = std::chrono::milliseconds(3000);
        fake_->addFault(rule);
        katest::pumpPending();
        fake_->clearRecorder();
        client_->clearErrors(RynEvent::KAREC_ERROR);
        log_->delivered.clear();
        const std::size_t texts = textCount();

        std::optional<bool> ended;
        const auto task =
            client_->getTakeOver().startTakeOver(job, [&ended](bool taken) { ended = taken; });
        ASSERT_TRUE(task);
        ASSERT_TRUE(katest::pumpUntil([&] { return resultAsked(); }, kEndWithinMs));
        Project::setActiveProject(row.activeMeanwhile);
        ASSERT_TRUE(katest::pumpUntil([&] { return ended.has_value(); }, kEndWithinMs));
        EXPECT_FALSE(*ended);
        katest::pumpPending();
        EXPECT_EQ(textCount(), texts);
        EXPECT_TRUE(DocumentRegistry::getAllTexts(other).empty());
        EXPECT_EQ(job->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
        EXPECT_TRUE(log_->delivered.empty());
        EXPECT_TRUE(client_->isLoggedIn());
        Project::setActiveProject(project_);
        client_->getUploads().deleteJob(job);
    }
    ProjectRegistry::remove(other);
}

TEST_F(RynClientTakeOverTaskTest, AJobNotReadyStartsNothing) {
    const auto job = finishedJob("JOB_IN_PROGRESS");
    client_->clearErrors(RynEvent::KAREC_ERROR);
    fake_->clearRecorder();
    EXPECT_EQ(client_->getTakeOver().startTakeOver(job), nullptr);
    EXPECT_TRUE(fake_->requests().empty());
    const auto errors = client_->getErrors(RynEvent::KAREC_ERROR);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].getTitle(), u"Job is not downloadable");
}

} // namespace
