// The job download and take-over of the service client: a finished job's result decrypted and
// written into a new text with its memo and media, as one undo step.

#include "services/ryn/RynTakeOver.h"

#include "services/ryn/RynClientServices.h"
#include "services/ryn/RynJob.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynLogin.h"
#include "services/ryn/RynPolling.h"
#include "services/ryn/RynTask.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentUtils.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/Text.h"
#include "files/CryptUtils.h"
#include "import/JsonImporter.h"
#include "import/TextImporter.h"
#include "prefs/PreferenceManager.h"
#include "services/DownloadFile.h"
#include "services/KaRestClient.h"
#include "services/ServiceSession.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynLog.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/DateUtils.h"
#include "utils/IncomingText.h"
#include "utils/MainLoopGate.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <Poco/Net/NetException.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

// Log lines name the job by its technical id only: neither the result nor anything of the
// transcript is ever logged.
void rynClientTakeOverLogLine(const std::string& format, const std::string& id,
                              const std::string& detail = {}) {
    std::string line = format;
    if (const auto at = line.find("%s"); at != std::string::npos)
        line.replace(at, 2, id);
    if (const auto at = line.find("%s"); at != std::string::npos)
        line.replace(at, 2, detail);
    logRynClientLine(line);
}

bool isDownloadable(RynJob::State state) {
    return state == RynJob::State::TRANSCRIPT_PROVIDED ||
           state == RynJob::State::TRANSCRIPT_DELIVERED;
}

/// The most a job's result may bring: its transcript grows with the recording, some KiB a
/// minute, so a recording's minute is given a margin well above that; a job whose length is not
/// known keeps the transport's bound.
std::size_t resultLimitFor(const RynJob& job, std::size_t transportLimit) {
    constexpr std::size_t kBase = 4 * 1024 * 1024;
    constexpr std::size_t kPerMinute = 512 * 1024;
    const auto seconds = job.getMediaLengthSeconds();
    if (seconds <= 0 || transportLimit <= kBase)
        return transportLimit;
    const auto minutes = static_cast<std::size_t>((seconds + 59) / 60);
    if (minutes > (transportLimit - kBase) / kPerMinute)
        return transportLimit;
    return std::min(transportLimit, kBase + minutes * kPerMinute);
}

KaRestError notDownloadable() {
    return KaRestError(-1, u"Job is not downloadable", kastr(), kastr());
}

KaRestError resultNotStorable() {
    return KaRestError(-1, u"Job result cannot be stored",
                       u"The downloaded result could not be written to the job folder.", u"KACE00");
}

/// Where a job's result is downloaded to: beside its job file, in a folder only the user may
/// enter. Empty when the job has no file.
std::filesystem::path resultFileFor(const std::filesystem::path& jobFile) {
    if (jobFile.empty())
        return {};
    std::error_code error;
    if (!std::filesystem::exists(jobFile.parent_path(), error)) {
        std::filesystem::create_directories(jobFile.parent_path(), error);
        std::filesystem::permissions(jobFile.parent_path(), std::filesystem::perms::owner_all,
                                     error);
    }
    std::filesystem::path result = jobFile;
    result.replace_extension(".result");
    return result;
}

kastr fromWide(const std::wstring& text) {
    try {
        return Converter::str2kastr(Converter::wstr2str(text));
    } catch (const std::exception&) {
        return kastr();
    }
}

/// A text of the service or of the record, fit for one memo paragraph.
kastr memoPiece(const kastr& text) {
    kastr piece = cleanIncomingText(text);
    for (kachar& c : piece)
        if (c == PAR_CHAR)
            c = u' ';
    return piece;
}

kastr memoPiece(const std::string& utf8) {
    try {
        return memoPiece(Converter::str2kastr(utf8));
    } catch (const std::exception&) {
        return kastr();
    }
}

kastr ui(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

/// The memo of a taken-over text by the user's choice; empty for none.
kastr memoText(const RynJob& job) {
    const wxString choice = mainPrefs && mainPrefs->keyExists(PREFID_RYN_TEXT_COMMENT)
                                ? mainPrefs->GetPref(PREFID_RYN_TEXT_COMMENT)
                                : wxString();
    const bool shortMemo = choice == PREFOPT_RYN_TEXT_COMMENT_SHORT;
    if (!shortMemo && choice != PREFOPT_RYN_TEXT_COMMENT_LONG)
        return kastr();
    const kastr fileName =
        memoPiece(fromWide(std::filesystem::path(job.getFilePath()).filename().wstring()));
    const kastr duration = Converter::wxstr2kastr(DateUtils::minutesToHourAndMinutes(
        DateUtils::secondsToMinutesStarted(job.getMediaLengthSeconds())));
    const kastr language = memoPiece(fromWide(job.getLocalizedLanguage()));
    const RynJob::Quality quality = job.getQuality();
    if (shortMemo) {
        // The pieces the job has, between separators: a job without a grade (or a language)
        // leaves no separator at the end or twice in a row.
        kastr memo;
        for (const kastr& piece : {fileName, duration, language, memoPiece(quality.gradeHeading)}) {
            if (piece.empty())
                continue;
            if (!memo.empty())
                memo += u", ";
            memo += piece;
        }
        return memo;
    }
    return ui("RYN_AUTOMATIC_TRANSCRIBED") + PAR_SIGN + ui("RYN_FILE_NAME") + u": " + fileName +
           u", " + ui("RYN_DURATION") + u": " + duration + u", " + ui("RYN_CHOSEN_LANGUAGE") +
           u": " + language + PAR_SIGN + ui("RYN_QUALITY") + u": " + memoPiece(quality.detail);
}

JsonImporter::Options importOptions(const RynJobOptions& options) {
    JsonImporter::Options out;
    out.placement = static_cast<int>(options.getTsPlacement());
    out.pauseType = static_cast<int>(options.getPauseType());
    out.pauseThreshold = options.getPauseTreshhold();
    return out;
}

} // namespace

std::string RynTakeOver::downloadJob(const std::shared_ptr<RynJob>& job,
                                     const std::string& linkName) {
    if (!job)
        return {};
    // Checked before the login, so that a job that is not ready sends no request.
    if (!isDownloadable(job->getState())) {
        rynClientTakeOverLogLine("Download of job %s failed", job->getTechnicalId());
        services.handleError(RynEvent::KAREC_ERROR, notDownloadable(),
                             RequestContextType::USER_ACTION);
        return {};
    }
    const auto client = services.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return {};
    return downloadJob(job, linkName, client);
}

std::string RynTakeOver::downloadJob(const std::shared_ptr<RynJob>& job,
                                     const std::string& linkName,
                                     const std::shared_ptr<KaRestClient>& client) {
    if (!job || !client)
        return {};
    const std::string id = job->getTechnicalId();
    if (!isDownloadable(job->getState())) {
        rynClientTakeOverLogLine("Download of job %s failed", id);
        services.handleError(RynEvent::KAREC_ERROR, notDownloadable(),
                             RequestContextType::USER_ACTION);
        return {};
    }
    const std::string uri = polling.jobUri(job);
    // The result streams into a file under its bound, never whole into memory on its way.
    const std::filesystem::path resultFile = resultFileFor(jobStore.getJobFilePath(*job));
    const std::size_t resultLimit = resultLimitFor(*job, client->getOtherAnswerLimit());
    try {
        if (uri.empty())
            throw std::runtime_error("the job has no address");
        client->openUrl("GET", {}, uri, "application/json", "application/json");
        const std::string url = client->getResourceUrl(linkName);
        if (url.empty())
            throw std::runtime_error("the job offers no link " + linkName);
        if (resultFile.empty())
            throw std::filesystem::filesystem_error(
                "no job folder", std::make_error_code(std::errc::no_such_file_or_directory));
        const std::size_t transportLimit = client->getOtherAnswerLimit();
        client->setAnswerLimits(client->getJsonAnswerLimit(), resultLimit);
        struct RestoreLimit {
            KaRestClient& client;
            std::size_t limit;
            ~RestoreLimit() { client.setAnswerLimits(client.getJsonAnswerLimit(), limit); }
        } restore{*client, transportLimit};
        client->downloadToFile(url, "application/octet-stream", resultFile);
    } catch (const Poco::Net::HTTPException& e) {
        services.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                             RestRequestContext{RequestContextType::USER_ACTION, client});
        rynClientTakeOverLogLine("Download of job %s failed: %s", id, e.displayText());
        return {};
    } catch (const std::filesystem::filesystem_error& e) {
        rynClientTakeOverLogLine("Download of job %s failed: %s", id, e.what());
        services.handleError(RynEvent::KAREC_ERROR, resultNotStorable(),
                             RequestContextType::USER_ACTION);
        return {};
    } catch (const std::runtime_error& e) {
        // A job resource without the result's link: the service does not offer it (yet).
        rynClientTakeOverLogLine("Download of job %s failed: %s", id, e.what());
        services.handleError(RynEvent::KAREC_ERROR, notDownloadable(),
                             RequestContextType::USER_ACTION);
        return {};
    }
    rynClientTakeOverLogLine("Download of job %s finished", id);
    // The result is decrypted whole (its authentication covers all of it): the bound above keeps
    // the result and its plain text, in memory together, within reason.
    const std::optional<std::string> downloaded = DownloadFile::takeWhole(resultFile, resultLimit);
    if (!downloaded) {
        rynClientTakeOverLogLine("Download of job %s failed: %s", id,
                                 "the downloaded result cannot be read");
        services.handleError(RynEvent::KAREC_ERROR, resultNotStorable(),
                             RequestContextType::USER_ACTION);
        return {};
    }
    try {
        std::string plain = CryptUtils::decryptWithPrivKey(*downloaded, job->getPrivKey());
        rynClientTakeOverLogLine("Decryption of job %s finished", id);
        return plain;
    } catch (const std::runtime_error& e) {
        rynClientTakeOverLogLine("Decryption of job %s failed: %s", id, e.what());
        std::error_code ignored;
        std::filesystem::remove(resultFile, ignored);
        if (job->isAdopted()) {
            // The record took this job from the service's list, and its key does not open the
            // result: the job was sent from elsewhere, with another record's key. Nothing is
            // taken over, and the record waits for its own job again.
            services.handleError(RynEvent::KAREC_ERROR,
                                 KaRestError(-1, ui("RYN_JOB_SENT_ELSEWHERE_TITLE"),
                                             ui("RYN_JOB_SENT_ELSEWHERE_MESSAGE"), kastr()),
                                 RequestContextType::USER_ACTION);
            polling.returnToUnconfirmed(job);
            return {};
        }
        services.handleError(RynEvent::KAREC_ERROR, KaRestError(KaErrorReason::KACE08),
                             RequestContextType::USER_ACTION);
        return {};
    }
}

bool RynTakeOver::transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return false;
    if (!isDownloadable(job->getState())) {
        rynClientTakeOverLogLine("Take over of job %s started", job->getTechnicalId());
        downloadJob(job, "json"); // reports the job as not downloadable, without a request
        return false;
    }
    const auto client = services.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return false;
    return transferJobToDocumentRegistry(job, client);
}

void RynTakeOver::setTakeOverAgainQuestion(AgainQuestion question) {
    std::lock_guard lock(mutex);
    againQuestion = std::move(question);
}

std::shared_ptr<void> RynTakeOver::begin(const std::shared_ptr<RynJob>& job) {
    const std::string id = job->getTechnicalId();
    // One take-over of a job at a time: a second one started meanwhile (from a nested event
    // loop, say, while the question below is open, or while the first one's download runs) is
    // refused.
    {
        std::lock_guard lock(mutex);
        if (std::find(runningIds.begin(), runningIds.end(), id) != runningIds.end()) {
            rynClientTakeOverLogLine("Take over of job %s refused: it runs already", id);
            wxString message = uiText("RYN_TAKE_OVER_RUNNING_MESSAGE");
            message.Replace("%s", wxString::FromUTF8(id));
            services.addError(RynEvent::KAREC_ERROR,
                              KaRestError(-1, u"Job is being taken over",
                                          Converter::wxstr2kastr(message), kastr()));
            return nullptr;
        }
        runningIds.push_back(id);
    }
    // The mark may go after the client (a task's end that never ran): then it touches nothing.
    // (The pointer only makes the handle count as set; the deleter never touches it.)
    std::shared_ptr<void> running(
        static_cast<void*>(this), [this, id, alive = std::weak_ptr<int>(lifeToken)](void*) {
            if (alive.expired())
                return;
            std::lock_guard lock(mutex);
            const auto at = std::find(runningIds.begin(), runningIds.end(), id);
            if (at != runningIds.end())
                runningIds.erase(at);
        });
    if (const std::string before = job->getDeliveredTo();
        !before.empty() || job->getState() == RynJob::State::TRANSCRIPT_DELIVERED) {
        AgainQuestion question;
        {
            std::lock_guard lock(mutex);
            question = againQuestion;
        }
        // Each take-over makes another new text; a question, when one is set, decides first.
        if (question && !question(before)) {
            rynClientTakeOverLogLine("Take over of job %s not repeated: the user declined", id);
            return nullptr;
        }
        rynClientTakeOverLogLine("Job %s is taken over again", id);
    }
    return running;
}

bool RynTakeOver::transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job,
                                                const std::shared_ptr<KaRestClient>& client) {
    if (!job)
        return false;
    const std::string id = job->getTechnicalId();
    const std::shared_ptr<void> running = begin(job);
    if (!running)
        return false;
    rynClientTakeOverLogLine("Take over of job %s started", id);
    const std::string json = downloadJob(job, "json", client);
    if (json.empty()) {
        rynClientTakeOverLogLine(
            job->getTechnicalId().empty()
                ? "Take over of job %s aborted: the job was sent from elsewhere"
                : "Take over of job %s aborted because download returned no text",
            id);
        return false;
    }
    return complete(job, json);
}

std::shared_ptr<RynTask> RynTakeOver::startTakeOver(const std::shared_ptr<RynJob>& job,
                                                    std::function<void(bool taken)> onEnd) {
    if (!job)
        return nullptr;
    const std::string id = job->getTechnicalId();
    if (!isDownloadable(job->getState())) {
        rynClientTakeOverLogLine("Take over of job %s started", id);
        downloadJob(job, "json"); // reports the job as not downloadable, without a request
        return nullptr;
    }
    std::shared_ptr<void> running = begin(job);
    if (!running)
        return nullptr;
    rynClientTakeOverLogLine("Take over of job %s started", id);
    // What the worker fetched; read on the GUI thread after the body has returned.
    auto json = std::make_shared<std::string>();
    auto self = std::make_shared<std::weak_ptr<RynTask>>();
    const std::uint64_t session = ServiceSession::getInstance().generation();
    const std::weak_ptr<int> alive = lifeToken;
    // The take-over belongs to the project it was started for: another project opened, or this
    // one closed, meanwhile cancels it, and the job stays ready for another take-over.
    const std::weak_ptr<Project> startedFor = Project::getActiveProject();
    auto finish = [this, job, json, self, session, alive, running, startedFor, startedId = id,
                   onEnd = std::move(onEnd)]() mutable {
        if (alive.expired())
            return;
        const std::shared_ptr<RynTask> task = self->lock();
        const std::shared_ptr<Project> project = startedFor.lock();
        const bool sameProject = project && project == Project::getActiveProject();
        const bool current = task && !task->isCancelled() && !sessionFlags.stopping.load() &&
                             sessionFlags.loggedIn.load() &&
                             ServiceSession::getInstance().generation() == session && sameProject;
        bool taken = false;
        if (!sameProject)
            rynClientTakeOverLogLine(
                "Take over of job %s cancelled: its project is no longer the open one",
                job->getTechnicalId());
        else if (!current)
            rynClientTakeOverLogLine("Take over of job %s cancelled", job->getTechnicalId());
        else if (json->empty() && job->getTechnicalId().empty())
            rynClientTakeOverLogLine("Take over of job %s aborted: the job was sent from elsewhere",
                                     startedId);
        else if (json->empty())
            rynClientTakeOverLogLine(
                "Take over of job %s aborted because download returned no text",
                job->getTechnicalId());
        else
            taken = complete(job, *json);
        // The download's errors follow; a cancelled task drops them.
        if (task) {
            if (!current)
                task->cancel();
            task->release();
        }
        running.reset();
        if (onEnd)
            onEnd(taken);
    };
    const std::shared_ptr<RynTask> task = services.startTask(
        "RynClient::takeOver",
        [this, job, json](RynTask& fetch) {
            const auto client = services.doLogin(true, RequestContextType::USER_ACTION);
            if (!client || fetch.isCancelled())
                return;
            *json = downloadJob(job, "json", client);
        },
        [finish = std::move(finish)]() mutable {
            // The text is made from the top of the main loop: a modal dialog or a drag open
            // when the download ends holds it back until they are over.
            if (MainLoopGate::isOpen())
                finish();
            else
                MainLoopGate::runAtTop(std::move(finish));
        },
        true);
    if (!task)
        return nullptr;
    *self = task;
    return task;
}

bool RynTakeOver::complete(const std::shared_ptr<RynJob>& job, const std::string& json) {
    const std::string id = job->getTechnicalId();
    rynClientTakeOverLogLine("Download of job %s successful", id);
    // A result that is no JSON object would give an empty text reported as a success: refused
    // before anything of the project changes.
    if (const auto why = JsonImporter::checkResult(json)) {
        rynClientTakeOverLogLine("Take over of job %s aborted: %s", id, *why);
        services.handleError(RynEvent::KAREC_ERROR, KaRestError(KaErrorReason::KACE08),
                             RequestContextType::USER_ACTION);
        return false;
    }

    const std::shared_ptr<Project> project = Project::getActiveProject();
    const kastr title = fromWide(std::filesystem::path(job->getFilePath()).stem().wstring());
    const kastr memo = memoText(*job);
    const kastr media = fromWide(job->getFilePath());
    // The name the new text ends with (another text may hold the title already).
    kastr madeName = title;
    try {
        if (!project)
            throw std::runtime_error("no active project");
        TextImporter::runAsOneUndoStep(project, [&](Command* start) {
            const auto execute = [start](std::unique_ptr<Command> command) {
                Command* handle = Command::execute(std::move(command));
                if (start)
                    start->bundleWith(handle);
            };
            execute(DocumentCommand::createNewTextCommand(title, project));
            const auto text = std::dynamic_pointer_cast<Text>(DocumentRegistry::getRecent());
            if (!text)
                throw std::logic_error("the new document is not a text");
            madeName = text->getName();
            rynClientTakeOverLogLine("Try to import json of job %s", id);
            JsonImporter::importToText(json, text, importOptions(job->getOptions()));
            rynClientTakeOverLogLine("Import of text of job %s finished", id);
            execute(DocumentCommand::createNewMemoCommand(text, -1));
            text->setInfoOnUpdate(false);
            struct InfoOn {
                Text& text;
                ~InfoOn() { text.setInfoOnUpdate(true); }
            } infoOn{*text};
            if (!memo.empty()) {
                const auto memos = text->getMemos(Memoable::memosAndImpulses());
                if (memos.empty())
                    throw std::logic_error("the new text has no memo");
                execute(DocumentCommand::createInsertTextCommand(
                    memos.front(), memos.front()->getContentLength(), memo,
                    DocumentUtils::getParaStartsFromParaSeps(memo)));
                rynClientTakeOverLogLine("Comment to text of job %s added", id);
            }
            if (!media.empty()) {
                execute(DocumentCommand::createSetMediaCommand(text, media));
                rynClientTakeOverLogLine("Media to text of job %s set", id);
            }
        });
    } catch (const std::exception& e) {
        // Everything the take-over did is taken back; the error names the job, never its text.
        rynClientTakeOverLogLine("Take over of job %s failed: %s", id, e.what());
        wxString message = uiText("RYN_TAKE_OVER_FAILED_MESSAGE");
        message.Replace("%s", wxString::FromUTF8(id));
        services.handleError(RynEvent::KAREC_ERROR,
                             KaRestError(-1, u"Cant transfer JSON from Job into Registry",
                                         Converter::wxstr2kastr(message), kastr()),
                             RequestContextType::USER_ACTION);
        return false;
    }
    rynClientTakeOverLogLine("Take over of job %s finished", id);
    try {
        job->setDelivered(Converter::kastr2str(madeName));
    } catch (const std::exception&) {
        job->setDelivered(id);
    }
    if (!jobStore.saveJob(job))
        rynClientTakeOverLogLine("The delivered state of job %s could not be written", id);
    services.notify(RynEvent::JOB_PICKED_UP);
    return true;
}
