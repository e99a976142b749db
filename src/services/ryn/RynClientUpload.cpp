// The job creation requests of RynClient and the login's job steps; the uploads are
// RynUploads'.

#include "services/ryn/RynClientJobs.h"

#include "services/ryn/RynClient.h"

#include "files/FileUtils.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynJobList.h"
#include "services/ryn/RynLog.h"
#include "services/ryn/RynTask.h"
#include "services/ryn/RynUploads.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/SafeThread.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using dto::JsonHolder;

// Members are added with calls that hand their new values over to the object, so the one holder
// owns the whole tree. The public key goes in as the record holds it, while the saved record
// carries it in base64. An empty word list is left out altogether, which is why the response check
// looks for an echo only when one was sent.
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
    // The dumped text is allocated by jansson and belongs to the caller, hence the copy and the
    // free; a failed dump gives an empty body.
    char* text = json_dumps(body.json, JSON_COMPACT | JSON_PRESERVE_ORDER);
    std::string out(text ? text : "");
    free(text);
    return out;
}

} // namespace

// Failure is told in two ways: false for a missing job or client and for an id that cannot be
// used, an HTTPException when the job list's link is missing or the request fails. On success the
// record carries the service's id, but saving it is left to the caller.
bool RynClientJobs::createJobOnServer(const std::shared_ptr<RynJob>& job,
                                      const std::shared_ptr<KaRestClient>& client,
                                      const std::string& wordList, bool* posted) {
    // Cleared before anything can return or throw, so a failure ahead of the post reads as
    // "nothing was sent".
    if (posted != nullptr)
        *posted = false;
    if (!job || !client)
        return false;
    const std::string body = creationBody(*job, wordList);
    // The user's resource is read first because the post below goes to its link to the jobs. A
    // missing link ends the call here, with nothing posted.
    if (!client->resourceGet(hal::path::myuser()) || client->getResourceUrl(hal::rel::jobs).empty())
        throw Poco::Net::HTTPException("no link to the job list", 404);
    // Writes the answer in its destructor, so the caller learns whether a job may exist at the
    // service even when the post throws.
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
        // The inner block ends right after the post, so the note is taken before this client sends
        // anything else, such as the DELETE further down.
        const NotePosted note{posted, *client};
        created = client->resourcePost(hal::rel::jobs, body);
    }
    if (!created)
        throw Poco::Net::HTTPException("no link to the job list", 404);
    std::string reason;
    // A failed check is only logged. What decides is the id below: a response with a usable id but
    // a differing word list still counts as a created job.
    if (!isCreateJobResponseValid(job, client, wordList, reason))
        onCreateJobResponseValidationFailed(reason);
    const std::string id = client->getStringValue("technicalId");
    if (isValidTechnicalId(id)) {
        job->setTechnicalId(id);
        return true;
    }
    // An id that cannot name a file: the job is given back, so that no minutes stay reserved.
    logRynClientLine("A created job has no usable id and is deleted again");
    // The address comes from the response to the post, since the record has none yet. Without a
    // self link no deletion is tried.
    const std::string self = client->getResourceUrl(hal::rel::self);
    if (!self.empty()) {
        try {
            client->openUrl("DELETE", {}, self, "application/json", "application/json");
        } catch (const Poco::Net::HTTPException&) {
            // The exception ends here: the caller gets the same false whether or not the deletion
            // worked.
            logRynClientLine("The refused job could not be deleted");
        }
    }
    return false;
}

// Faults of the members are gathered, so one log line can name several: with "a" sent, "b" echoed
// and no id, the reason is "technicalId missing. wordList mismatch (request='a', response='b'). ".
// A missing argument or a body that is no JSON object ends the check at once.
bool RynClientJobs::isCreateJobResponseValid(const std::shared_ptr<RynJob>& job,
                                             const std::shared_ptr<KaRestClient>& client,
                                             const std::string& wordList,
                                             std::string& reason) const {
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

void RynClientJobs::onCreateJobResponseValidationFailed(const std::string& reason) {
    logRynClientLine("Create job response validation failed: " + reason);
}

void RynClientJobs::createNewJobs(const std::vector<std::wstring>& paths, const std::string& lang,
                                  const RynJobOptions& options, const std::string& wordList) {
    uploads->createNewJobs(paths, lang, options, wordList);
}

void RynClientJobs::uploadJob(const std::shared_ptr<RynJob>& job) {
    uploads->upload(job);
}

void RynClientJobs::uploadJob(const std::shared_ptr<RynJob>& job,
                              const std::shared_ptr<KaRestClient>& client) {
    uploads->upload(job, client);
}

void RynClientJobs::doUpload(const std::shared_ptr<RynJob>& job,
                             const std::shared_ptr<KaRestClient>& client) {
    uploads->doUpload(job, client);
}

void RynClientJobs::cancelUpload(const RynJob& job) {
    uploads->cancel(job);
}

// The login's job steps, in an order that matters: read the saved records, match the unconfirmed
// ones, poll, then split the jobs still in upload by whether their media file can be read.
// Readable ones go on uploading; the others are deleted at the service and here.
void RynClientJobs::resumeJobs(const std::shared_ptr<KaRestClient>& client) {
    const std::size_t before = getJobs().size();
    importJobs();
    // The job panel may have built its rows for LOGGED_IN before the saved records were read
    // (the read takes no lock the GUI thread waits for): the list's change is told.
    if (getJobs().size() != before)
        owner.notify(RynEvent::BULK_CREATED);
    try {
        adoptUnconfirmedJobs(client);
    } catch (const Poco::Net::HTTPException&) {
        // The records stay on disk for the next login.
        logRynClientLine("The job list for the unconfirmed job records could not be read");
    }
    // Taken after the adoption, so that jobs which have just joined the list are polled too.
    const std::vector<std::shared_ptr<RynJob>> listed = getJobs();
    if (listed.empty())
        return;
    try {
        updateJobs(listed, client);
    } catch (const Poco::Net::HTTPException&) {
        owner.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                          RestRequestContext{RequestContextType::BACKGROUND, client});
        // Without the poll's states nothing is resumed or deleted.
        return;
    }
    // The jobs to resume are taken under the job list's lock, and the service is asked without
    // it: the GUI thread and the timer thread read the list while the service answers.
    // The media files are looked at without it too.
    std::vector<std::shared_ptr<RynJob>> resumed;
    std::vector<std::shared_ptr<RynJob>> vanished;
    // The list is asked for anew instead of reusing the polled one, because states and membership
    // may have changed during the poll.
    for (const auto& job : getJobs()) {
        // A job whose creation the user cancelled stays to be deleted, its upload never started.
        if (job->getState() != RynJob::State::IN_UPLOAD || job->isCreationStopped())
            continue;
        const std::filesystem::path media(Converter::wstr2str(job->getFilePath()));
        (FileUtils::isReadableFile(media, false) ? resumed : vanished).push_back(job);
    }
    {
        // A job the user deletes meanwhile is the user's deletion's.
        RynJobList::Locked locked(*jobList);
        // What remains are the jobs marked by this call. Each mark has to end below, either with
        // the job's erasure or by being taken back.
        std::erase_if(vanished, [&](const auto& job) { return !locked.markDeleting(job); });
    }
    for (const auto& job : resumed)
        uploadJob(job);
    if (vanished.empty())
        return;
    for (std::size_t i = 0; i < vanished.size(); ++i) {
        // A refused deletion has already taken back its own mark and recorded the error.
        if (!deleteAtService(vanished[i], RequestContextType::USER_ACTION, client)) {
            // The rest stay for the next login, as the refused one does.
            RynJobList::Locked locked(*jobList);
            // With three vanished jobs and the second refused, i is 1: the first is already gone,
            // the second is unmarked, and only the third is left to unmark here.
            for (std::size_t j = i + 1; j < vanished.size(); ++j)
                locked.unmarkDeleting(vanished[j]);
            return;
        }
        // The local file goes only after the service's deletion succeeded, so a refused job keeps
        // its record and key.
        deleteJobFile(vanished[i]);
        RynJobList::Locked(*jobList).erase(vanished[i]);
    }
    owner.notify(RynEvent::JOB_DELETED);
    // One error covers all the jobs deleted above, however many there were.
    owner.addError(
        RynEvent::MEDIA_VANISHED,
        KaRestError(-1, u"Upload not possible",
                    u"Resuming the upload of one or more media files is not possible because "
                    u"they are no longer accessible. They may have been renamed, moved, or "
                    u"deleted. The quota will be automatically restored within 24 hours at "
                    u"the latest.",
                    u"KACE06"));
}

// Default options come back whenever the real ones cannot be had: no login, no link, a status
// other than 200, a failed request or a body that is no JSON object. The caller cannot tell these
// from defaults the service sent.
RynJobOptions RynClientJobs::getUserJobOptions() {
    const auto client = owner.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return {};
    try {
        // The second request follows a link of the resource the first one read, so it is made only
        // when the first succeeded.
        if (!client->resourceGet(hal::path::myuser()) ||
            !client->resourceGet(hal::rel::defaultOpts) || client->getResponseStatusCode() != 200)
            return {};
    } catch (const Poco::Net::HTTPException&) {
        owner.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                          RestRequestContext{RequestContextType::USER_ACTION, client});
        return {};
    }
    json_error_t parseError;
    const JsonHolder body(json_loads(client->getResponseString().c_str(), 0, &parseError));
    if (!json_is_object(body.json)) {
        logRynClientLine("No valid JSON in the default job options");
        return {};
    }
    // The options copy their texts out of the JSON, so they outlive the holder.
    return RynJobOptions(body.json);
}

// Nothing is returned: a refused login ends the call, and a failed request is reported through the
// error event.
void RynClientJobs::setUserJobOptions(const RynJobOptions& options) {
    const auto client = owner.doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return;
    // The holder takes over the new object that asJsonObject hands out.
    const JsonHolder object(options.asJsonObject());
    char* text = json_dumps(object.json, JSON_COMPACT | JSON_PRESERVE_ORDER);
    const std::string body(text ? text : "");
    free(text);
    try {
        client->resourcePut(hal::path::myuser(), hal::rel::defaultOpts, body);
    } catch (const Poco::Net::HTTPException&) {
        owner.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                          RestRequestContext{RequestContextType::USER_ACTION, client});
    }
}
