// The uploads of the service client: job creation for media files, and the chunked upload of
// each job on a worker of its own.

#include "services/ryn/RynUploads.h"

#include "files/FileUtils.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ServiceSession.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynClientServices.h"
#include "services/ryn/RynJob.h"
#include "services/ryn/RynJobList.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynLog.h"
#include "services/ryn/RynLogin.h"
#include "services/ryn/RynPolling.h"
#include "services/ryn/RynTask.h"
#include "services/ryn/RynWorkerLogin.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr const char* kBoundary = "karecognitionUpload";
/// Tries of one chunk in a row (a 408 or an answer lost after sending) before the upload ends.
constexpr int kChunkTries = 3;
/// Tries of a whole upload whose connection was lost, with a pause before each next one that
/// doubles from `kUploadRetryPause`.
constexpr int kUploadAttempts = 3;
constexpr auto kUploadRetryPause = std::chrono::milliseconds(500);
/// Finish requests one upload sends at most.
constexpr int kFinishTries = 10;

/// The part of a chunk's multipart body before the chunk's bytes, byte for byte as the service
/// reads it; multipartTail() follows the bytes.
std::string multipartHead(const std::string& fileName, std::int64_t size) {
    std::string head = "--";
    head += kBoundary;
    head += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName + "\"";
    head += "\r\nContent-Length: " + std::to_string(size);
    head += "\r\nContent-Type: audio/mpeg\r\n\r\n";
    return head;
}

std::string multipartTail() {
    return std::string("\r\n\r\n--") + kBoundary + "--\r\n";
}

KaRestError uploadError(const std::string& message) {
    return KaRestError(-1, u"The upload of a job has failed", Converter::str2kastr(message),
                       u"KACE00");
}

/// Whether the task this thread runs for was cancelled.
bool taskCancelled() {
    const RynTask* task = RynTask::current();
    return task != nullptr && task->isCancelled();
}

using dto::JsonHolder;

std::string creationBody(const RynJob& job, const std::string& wordList) {
    const JsonHolder body(json_object());
    json_object_set_new(body.json, "fileSize",
                        json_integer(static_cast<json_int_t>(job.getFileSize())));
    json_object_set_new(body.json, "duration", json_integer(job.getMediaLengthSeconds()));
    json_object_set_new(body.json, "encryptionKey", json_string(job.getPubKey().c_str()));
    json_object_set_new(body.json, "checksum", json_integer(job.getChkSum()));
    json_object_set_new(body.json, "locale", json_string(job.getLang().c_str()));
    json_object_set_new(body.json, "options", job.getOptions().asJsonObject());
    if (!wordList.empty())
        json_object_set_new(body.json, "wordList", json_string(wordList.c_str()));
    char* text = json_dumps(body.json, JSON_COMPACT | JSON_PRESERVE_ORDER);
    std::string out(text ? text : "");
    free(text);
    return out;
}

} // namespace

void RynUploads::createNewJobs(const std::vector<std::wstring>& paths, const std::string& lang,
                               const RynJobOptions& options, const std::string& wordList) {
    const auto client = services.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return;
    std::vector<std::shared_ptr<RynJob>> created;
    bool failed = false;
    bool unwritable = false;
    for (const std::wstring& path : paths) {
        // A logout, the program's end or the task's cancel ends the loop between files.
        if (sessionFlags.stopping.load() || taskCancelled())
            break;
        const std::shared_ptr<RynJob> job = RynJob::create(path, lang, options, [this] {
            return sessionFlags.stopping.load() || taskCancelled();
        });
        if (!job && (sessionFlags.stopping.load() || taskCancelled()))
            break;
        if (!job) {
            failed = true;
            continue;
        }
        job->setWordList(wordList);
        // The key pair is made here: its record is on disk before the service hears of the job,
        // or the job is not created at all.
        if (!jobStore.saveJob(job)) {
            unwritable = true;
            break;
        }
        bool posted = false;
        try {
            if (!createJobOnServer(job, client, wordList, &posted)) {
                jobStore.deleteJobFile(job);
                failed = true;
                continue;
            }
            if (!jobStore.saveJob(job))
                logRynClientLine("The record of job " + job->getTechnicalId() +
                                 " stays under its local name");
        } catch (const Poco::Net::HTTPException&) {
            const KaRestError error = dto::lastError(*client);
            const int status = error.getStatusCode();
            const kastr reason = error.getReasonStr();
            if (status == KaRestClient::abortedRequestResponse().getStatusCode()) {
                // The client's own stop is no answer of the service: a creation that was on
                // its way may have been carried out, and its key stays until the next login
                // finds the job in the service's list.
                if (!posted) {
                    jobStore.deleteJobFile(job);
                } else if (taskCancelled() && !sessionFlags.stopping.load()) {
                    // The user stopped it: a job the service made anyway is listed by the next
                    // poll to be deleted, never uploaded.
                    job->setCreationStopped(true);
                    jobStore.saveJob(job);
                    jobList.addStoppedCreation(job);
                    logRynClientLine(
                        "The creation of a job was cancelled before its answer; a job the "
                        "service made is listed to be deleted");
                } else {
                    logRynClientLine(
                        "The creation of a job was stopped before its answer; the record "
                        "stays unconfirmed");
                }
                break;
            }
            // Refused by the service: no job exists for the record. After a server error, a
            // time-out or a lost answer the job may exist all the same, and its key stays.
            if (status >= 400 && status < 500)
                jobStore.deleteJobFile(job);
            if (status > 499 || status == 401 || status == 403 || status == 404) {
                if (!created.empty())
                    services.notify(RynEvent::BULK_CREATED);
                services.handleError(RynEvent::KAREC_ERROR, error,
                                     RestRequestContext{RequestContextType::USER_ACTION, client});
                return;
            }
            if (paths.size() == 1 && (reason == u"KAE27" || reason == u"KAE37")) {
                services.addError(RynEvent::CREATE_JOB_FAILED, error);
                return;
            }
            failed = true;
            if (status == 402 && reason == u"KAE36")
                break;
            continue;
        }
        jobList.addJob(job);
        created.push_back(job);
    }
    if (!created.empty()) {
        services.notify(RynEvent::BULK_CREATED);
        quotaUsed();
        for (const auto& job : created)
            uploadJob(job);
    }
    if (unwritable)
        services.addError(
            RynEvent::CREATE_JOB_FAILED,
            KaRestError(-1, Converter::wxstr2kastr(uiText("RYN_JOB_RECORD_UNWRITABLE_TITLE")),
                        Converter::wxstr2kastr(uiText("RYN_JOB_RECORD_UNWRITABLE_MESSAGE")),
                        u"KACE00"));
    else if (failed)
        services.addError(RynEvent::CREATE_JOB_FAILED,
                          KaRestError(-1, u"The creation of one or more jobs has failed!",
                                      u"One or more jobs cannot be created", u"KACE03"));
}

void RynUploads::uploadJob(const std::shared_ptr<RynJob>& job) {
    if (!job || sessionFlags.stopping.load() || !sessionFlags.loggedIn.load())
        return;
    if (const auto client = services.doLogin(true, RequestContextType::USER_ACTION))
        uploadJob(job, client);
}

void RynUploads::uploadJob(const std::shared_ptr<RynJob>& job,
                           const std::shared_ptr<KaRestClient>& client) {
    // A job whose creation the user cancelled is never uploaded: it is there to be deleted.
    if (!job || !client || job->isCreationStopped() || sessionFlags.stopping.load() ||
        !sessionFlags.loggedIn.load())
        return;
    auto finished = std::make_shared<std::promise<void>>();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex);
        // One upload of a job at a time.
        if (!running.try_emplace(job.get(), client, finished->get_future().share(), cancelled)
                 .second)
            return;
    }
    auto body = [this, job, client, finished, cancelled] {
        // The end of the login stopped the upload while the user stays logged in.
        bool again = false;
        struct Done {
            RynUploads* owner;
            const std::shared_ptr<RynJob>& job;
            std::promise<void>& promise;
            const bool& again;
            ~Done() {
                {
                    std::lock_guard lock(owner->mutex);
                    owner->running.erase(job.get());
                }
                promise.set_value();
                if (!again)
                    return;
                try {
                    owner->restart(job);
                } catch (const std::exception& e) {
                    logRynClientLine(std::string("The upload of a job cannot start again: ") +
                                     e.what());
                }
            }
        } done{this, job, *finished, again};
        const auto stoppedByLoginEnd = [&] {
            again = !cancelled->load() && RynWorkerLogin::ended();
            return again;
        };
        // A lost connection is this upload's failure, not the login's: the upload starts again
        // after a pause that grows, and reports its own failure when the tries are used up.
        // Whether the service is gone for the whole login is decided by the login's own
        // requests.
        for (int attempt = 1;; ++attempt) {
            std::optional<KaRestError> lost;
            try {
                doUpload(job, client);
                return;
            } catch (const Poco::Net::HTTPException&) {
                if (client->getResponseStatusCode() == 401)
                    awaitCredentialChange(*cancelled);
                if (cancelled->load() || stoppedByLoginEnd())
                    return;
                const KaRestError error = dto::lastError(*client);
                if (error.getReasonStr() != u"KACE01") {
                    services.recordLocalError(RynEvent::UPLOAD_JOB_FAILED, error);
                    return;
                }
                lost = error;
            } catch (const Poco::Net::NetException& e) {
                if (cancelled->load() || stoppedByLoginEnd())
                    return;
                lost = uploadError(e.displayText());
            } catch (const std::exception& e) {
                if (!cancelled->load() && !stoppedByLoginEnd())
                    services.recordLocalError(RynEvent::UPLOAD_JOB_FAILED, uploadError(e.what()));
                return;
            }
            if (attempt >= kUploadAttempts || !pauseBeforeRetry(attempt, *cancelled)) {
                if (stoppedByLoginEnd())
                    return;
                if (!cancelled->load() && !sessionFlags.stopping.load())
                    services.recordLocalError(RynEvent::UPLOAD_JOB_FAILED, *lost);
                return;
            }
            logRynClientLine("The upload of job " + job->getTechnicalId() +
                             " lost its connection; it starts again (try " +
                             std::to_string(attempt + 1) + " of " +
                             std::to_string(kUploadAttempts) + ")");
        }
    };
    try {
        services.startWorkerThread("RynClient::uploadJob", body);
    } catch (...) {
        std::lock_guard lock(mutex);
        running.erase(job.get());
        throw;
    }
}

void RynUploads::restart(const std::shared_ptr<RynJob>& job) {
    if (sessionFlags.stopping.load() || !sessionFlags.loggedIn.load())
        return;
    // A creation stopped before its answer may have been carried out: such a record waits for
    // the next login's job list rather than making a second job.
    if (job->getTechnicalId().empty()) {
        logRynClientLine("An upload stopped before its job had an id waits for the next login");
        return;
    }
    logRynClientLine("The upload of job " + job->getTechnicalId() +
                     " was stopped by the end of its login; it starts again");
    services.startWorkerThread(ServiceSession::getInstance().generation(), "RynClient::uploadJob",
                               [this, job] {
                                   const auto listed = jobList.getJobs();
                                   // A job the user deleted meanwhile stays deleted.
                                   if (std::find(listed.begin(), listed.end(), job) != listed.end())
                                       uploadJob(job);
                               });
}

void RynUploads::cancel(const RynJob& job) {
    Running upload;
    {
        std::lock_guard lock(mutex);
        const auto found = running.find(&job);
        if (found == running.end())
            return;
        upload = found->second;
    }
    upload.cancelled->store(true);
    if (const auto client = upload.client.lock())
        client->requestStop();
    upload.done.wait();
}

void RynUploads::awaitCredentialChange(const std::atomic<bool>& cancelled) const {
    // The change ends the login (then the upload starts again with the new credentials) or
    // fails within its request's deadline.
    while (sessionFlags.credentialsChanging.load() && !cancelled.load() &&
           !sessionFlags.stopping.load() && !RynWorkerLogin::ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool RynUploads::pauseBeforeRetry(int attempt, const std::atomic<bool>& cancelled) const {
    const auto until = std::chrono::steady_clock::now() + kUploadRetryPause * (1 << (attempt - 1));
    while (std::chrono::steady_clock::now() < until) {
        if (cancelled.load() || sessionFlags.stopping.load() || !sessionFlags.loggedIn.load() ||
            RynWorkerLogin::ended())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !cancelled.load() && !sessionFlags.stopping.load() && sessionFlags.loggedIn.load();
}

void RynUploads::doUpload(const std::shared_ptr<RynJob>& job,
                          const std::shared_ptr<KaRestClient>& client) {
    if (!job->getTechnicalId().empty()) {
        polling.updateJobs(std::vector<std::shared_ptr<RynJob>>{job});
        const std::string uri = job->getUri();
        if (uri.empty())
            throw std::runtime_error("The service does not list the job any more");
        client->openUrl("GET", {}, uri, "application/json", "application/json");
    } else if (!createJobOnServer(job, client, {})) {
        throw std::runtime_error("The service gave the job no usable id");
    }
    const std::string uploadUrl = client->getResourceUrl(HalRel("upload"));
    if (uploadUrl.empty())
        throw std::runtime_error("The job offers no upload");
    client->openUrl("GET", {}, uploadUrl, "application/json", "application/json");
    job->setState(RynJob::State::IN_UPLOAD);

    const std::filesystem::path media(Converter::wstr2str(job->getFilePath()));
    std::filesystem::path extension = media.extension();
    const std::string fileName = job->getTechnicalId() + extension.string();
    // One body buffer for the whole upload: each chunk is read straight into it, between the
    // multipart head and tail.
    std::string body;
    const std::string tail = multipartTail();
    int triesInRow = 0;
    std::int64_t lastOffset = -1;
    int sameOffset = 0;
    std::string descriptorUrl = client->getResourceUrl(HalRel("nextChunk"));
    while (!descriptorUrl.empty() && !sessionFlags.stopping.load()) {
        client->openUrl("GET", {}, descriptorUrl, "application/json", "application/json");
        const std::int64_t offset = client->getInt64Value("offset");
        const std::int64_t size = client->getInt64Value("size");
        const std::string target = client->getResourceUrl(hal::rel::self);
        std::error_code ec;
        const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(media, ec));
        if (offset < 0 || size <= 0 || size > kMaxChunkSize || ec || offset > fileSize ||
            size > fileSize - offset || target.empty())
            throw std::runtime_error("Invalid chunk descriptor from server: offset=" +
                                     std::to_string(offset) + " size=" + std::to_string(size));
        sameOffset = offset == lastOffset ? sameOffset + 1 : 0;
        if (sameOffset >= kChunkTries)
            throw std::runtime_error("The service asks for the chunk at offset " +
                                     std::to_string(offset) + " again and again");
        std::ifstream in(media, std::ios::binary);
        if (!in.seekg(offset))
            throw std::runtime_error("Cannot seek to offset " + std::to_string(offset));
        const std::string head = multipartHead(fileName, size);
        const auto bytes = static_cast<std::size_t>(size);
        body.resize(head.size() + bytes + tail.size());
        head.copy(body.data(), head.size());
        char* const chunk = body.data() + head.size();
        tail.copy(chunk + bytes, tail.size());
        in.read(chunk, size);
        if (in.gcount() != size)
            throw std::runtime_error("Short read at offset " + std::to_string(offset) +
                                     ": expected " + std::to_string(size) + " bytes, got " +
                                     std::to_string(in.gcount()));
        in.close();
        Crc32 crc;
        crc.update(chunk, bytes);
        try {
            client->openUrl("POST", body, target + "?checksum=" + std::to_string(crc.checksum()),
                            std::string("multipart/form-data; boundary=") + kBoundary,
                            "application/json");
        } catch (const Poco::Net::HTTPException&) {
            const int status = client->getResponseStatusCode();
            const bool lost = !client->isServiceAvailable();
            // A timeout or an answer lost after sending: the upload asks again what is missing
            // (the chunk may have been taken) and goes on from there.
            if ((status != 408 && !lost) || ++triesInRow > kChunkTries ||
                sessionFlags.stopping.load())
                throw;
            client->openUrl("GET", {}, uploadUrl, "application/json", "application/json");
            descriptorUrl = client->getResourceUrl(HalRel("nextChunk"));
            continue;
        }
        triesInRow = 0;
        lastOffset = offset;
        const int percent = client->getIntegerValue("progressPercent");
        if (percent >= 0)
            job->setProgressPercent(static_cast<std::uint32_t>(percent));
        descriptorUrl = client->getResourceUrl(HalRel("nextChunk"));
    }
    for (int n = 0; n < kFinishTries && !sessionFlags.stopping.load() &&
                    !client->getResourceUrl(HalRel("finish")).empty();
         ++n)
        client->resourcePost(HalRel("finish"));
}

bool RynUploads::createJobOnServer(const std::shared_ptr<RynJob>& job,
                                   const std::shared_ptr<KaRestClient>& client,
                                   const std::string& wordList, bool* posted) {
    if (posted != nullptr)
        *posted = false;
    if (!job || !client)
        return false;
    const std::string body = creationBody(*job, wordList);
    if (!client->resourceGet(hal::path::myuser()) || client->getResourceUrl(hal::rel::jobs).empty())
        throw Poco::Net::HTTPException("no link to the job list", 404);
    struct NotePosted {
        bool* posted;
        const KaRestClient& client;
        ~NotePosted() {
            if (posted != nullptr)
                *posted = client.mayHaveReachedService();
        }
    };
    bool created = false;
    {
        const NotePosted note{posted, *client};
        created = client->resourcePost(hal::rel::jobs, body);
    }
    if (!created)
        throw Poco::Net::HTTPException("no link to the job list", 404);
    std::string reason;
    if (!isCreateResponseValid(job, client, wordList, reason))
        logRynClientLine("Create job response validation failed: " + reason);
    const std::string id = client->getStringValue("technicalId");
    if (RynJobStore::isValidTechnicalId(id)) {
        job->setTechnicalId(id);
        return true;
    }
    // An id that cannot name a file: the job is given back, so that no minutes stay reserved.
    logRynClientLine("A created job has no usable id and is deleted again");
    const std::string self = client->getResourceUrl(hal::rel::self);
    if (!self.empty()) {
        try {
            client->openUrl("DELETE", {}, self, "application/json", "application/json");
        } catch (const Poco::Net::HTTPException&) {
            logRynClientLine("The refused job could not be deleted");
        }
    }
    return false;
}

bool RynUploads::isCreateResponseValid(const std::shared_ptr<RynJob>& job,
                                       const std::shared_ptr<KaRestClient>& client,
                                       const std::string& wordList, std::string& reason) {
    reason.clear();
    if (!job || !client) {
        reason = "Missing job or rest client.";
        return false;
    }
    json_error_t parseError;
    const JsonHolder body(json_loads(client->getResponseString().c_str(), 0, &parseError));
    if (!json_is_object(body.json)) {
        reason = "Create job response is not valid JSON.";
        return false;
    }
    const json_t* id = json_object_get(body.json, "technicalId");
    if (!id)
        reason += "technicalId missing. ";
    else if (!json_is_string(id) || json_string_length(id) == 0)
        reason += "technicalId is empty. ";
    if (!wordList.empty()) {
        const json_t* echoed = json_object_get(body.json, "wordList");
        if (!echoed)
            reason += "wordList missing in response. ";
        else if (!json_is_string(echoed) || wordList != json_string_value(echoed))
            reason += "wordList mismatch (request='" + wordList + "', response='" +
                      (json_is_string(echoed) ? json_string_value(echoed) : "<invalid>") + "'). ";
    }
    return reason.empty();
}

void RynUploads::resume(const std::shared_ptr<KaRestClient>& client) {
    const std::size_t before = jobList.getJobs().size();
    // The files are read without the job list's lock, which the GUI thread takes.
    RynJobStore::Read read = jobStore.readAll();
    jobList.addRead(std::move(read.records), std::move(read.unconfirmed));
    // The job panel may have built its rows for LOGGED_IN before the saved records were read
    // (the read takes no lock the GUI thread waits for): the list's change is told.
    if (jobList.getJobs().size() != before)
        services.notify(RynEvent::BULK_CREATED);
    try {
        polling.adoptUnconfirmed(client);
    } catch (const Poco::Net::HTTPException&) {
        // The records stay on disk for the next login.
        logRynClientLine("The job list for the unconfirmed job records could not be read");
    }
    const std::vector<std::shared_ptr<RynJob>> listed = jobList.getJobs();
    if (listed.empty())
        return;
    try {
        polling.updateJobs(listed, client);
    } catch (const Poco::Net::HTTPException&) {
        services.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                             RestRequestContext{RequestContextType::BACKGROUND, client});
        return;
    }
    // The jobs to resume are taken under the job list's lock, and the service is asked without
    // it: the GUI thread and the timer thread read the list while the service answers.
    // The media files are looked at without it too.
    std::vector<std::shared_ptr<RynJob>> resumed;
    std::vector<std::shared_ptr<RynJob>> vanished;
    for (const auto& job : jobList.getJobs()) {
        // A job whose creation the user cancelled stays to be deleted, its upload never started.
        if (job->getState() != RynJob::State::IN_UPLOAD || job->isCreationStopped())
            continue;
        const std::filesystem::path media(Converter::wstr2str(job->getFilePath()));
        (FileUtils::isReadableFile(media, false) ? resumed : vanished).push_back(job);
    }
    {
        // A job the user deletes meanwhile is the user's deletion's.
        RynJobList::Locked locked(jobList);
        std::erase_if(vanished, [&](const auto& job) { return !locked.markDeleting(job); });
    }
    for (const auto& job : resumed)
        uploadJob(job);
    if (vanished.empty())
        return;
    for (std::size_t i = 0; i < vanished.size(); ++i) {
        if (!deleteAtService(vanished[i], RequestContextType::USER_ACTION, client)) {
            // The rest stay for the next login, as the refused one does.
            RynJobList::Locked locked(jobList);
            for (std::size_t j = i + 1; j < vanished.size(); ++j)
                locked.unmarkDeleting(vanished[j]);
            return;
        }
        jobStore.deleteJobFile(vanished[i]);
        RynJobList::Locked(jobList).erase(vanished[i]);
    }
    services.notify(RynEvent::JOB_DELETED);
    services.addError(
        RynEvent::MEDIA_VANISHED,
        KaRestError(-1, u"Upload not possible",
                    u"Resuming the upload of one or more media files is not possible because "
                    u"they are no longer accessible. They may have been renamed, moved, or "
                    u"deleted. The quota will be automatically restored within 24 hours at "
                    u"the latest.",
                    u"KACE06"));
}

void RynUploads::deleteJobFromKaRec(const std::shared_ptr<RynJob>& job,
                                    const std::shared_ptr<KaRestClient>& client) {
    if (!job || job->getTechnicalId().empty())
        return;
    const std::string uri = job->getUri();
    if (uri.empty())
        return;
    client->openUrl("DELETE", {}, uri, "application/json", "application/json");
}

void RynUploads::deleteJob(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return;
    // A running upload ends first, so that no chunk follows the deletion.
    cancel(*job);
    // The address first: finding it may poll, which takes the job list's lock itself. A job
    // that the service does not list has none, and only its local record goes.
    if (!job->getTechnicalId().empty())
        polling.jobUri(job);
    {
        RynJobList::Locked listed(jobList);
        if (!listed.contains(job))
            return;
        if (job->getTechnicalId().empty()) {
            services.notify(RynEvent::JOB_DELETED);
            listed.erase(job);
            return;
        }
        // One deletion of a job at a time; the mark keeps a poll's vanish step off the record.
        if (!listed.markDeleting(job))
            return;
    }
    // The service's requests go without the job list's lock: the list stays readable (the job
    // panel paints from it) while the service answers.
    if (!deleteAtService(job, RequestContextType::USER_ACTION))
        return;
    jobStore.deleteJobFile(job);
    RynJobList::Locked(jobList).erase(job);
    services.notify(RynEvent::JOB_DELETED);
}

bool RynUploads::deleteAtService(const std::shared_ptr<RynJob>& job, RequestContextType type,
                                 const std::shared_ptr<KaRestClient>& given) {
    const auto client = given ? given : services.doLogin(true, type);
    bool deleted = false;
    if (client) {
        try {
            deleteJobFromKaRec(job, client);
            deleted = true;
        } catch (const Poco::Net::HTTPException&) {
            const int status = client->getResponseStatusCode();
            // A job the service no longer knows is deleted all the same.
            deleted = status == 404 || status == 410;
            if (!deleted)
                services.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                                     RestRequestContext{type, client});
        }
    }
    if (!deleted)
        RynJobList::Locked(jobList).unmarkDeleting(job);
    return deleted;
}

RynJobOptions RynUploads::getUserJobOptions() {
    const auto client = services.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return {};
    try {
        if (!client->resourceGet(hal::path::myuser()) ||
            !client->resourceGet(hal::rel::defaultOpts) || client->getResponseStatusCode() != 200)
            return {};
    } catch (const Poco::Net::HTTPException&) {
        services.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                             RestRequestContext{RequestContextType::USER_ACTION, client});
        return {};
    }
    json_error_t parseError;
    const JsonHolder body(json_loads(client->getResponseString().c_str(), 0, &parseError));
    if (!json_is_object(body.json)) {
        logRynClientLine("No valid JSON in the default job options");
        return {};
    }
    return RynJobOptions(body.json);
}

void RynUploads::setUserJobOptions(const RynJobOptions& options) {
    const auto client = services.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return;
    const JsonHolder object(options.asJsonObject());
    char* text = json_dumps(object.json, JSON_COMPACT | JSON_PRESERVE_ORDER);
    const std::string body(text ? text : "");
    free(text);
    try {
        client->resourcePut(hal::path::myuser(), hal::rel::defaultOpts, body);
    } catch (const Poco::Net::HTTPException&) {
        services.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                             RestRequestContext{RequestContextType::USER_ACTION, client});
    }
}
