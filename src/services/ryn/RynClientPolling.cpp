// The job polling and deletion of RynClient: the job list of the service copied into the records.

#include "services/ryn/RynClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace {

using dto::JsonHolder;

void rynClientPollingLogLine(const std::string& text) {
    LogManager::getInstance().log("RynClient: " + text);
}

const char* rynClientPollingStringMember(const json_t* object, const char* key) {
    const json_t* value = json_object_get(object, key);
    return json_is_string(value) ? json_string_value(value) : nullptr;
}

/// A text of the service; bytes that are not UTF-8 give an empty text.
std::wstring wide(const char* utf8) {
    try {
        return Converter::str2wstr(utf8);
    } catch (const std::exception&) {
        return {};
    }
}

/// The members of a job object that are there but not of the type a job object gives them.
std::string wronglyTypedMembers(const json_t* object) {
    enum class Kind { Text, Flag, Object };
    static const struct {
        const char* name;
        Kind kind;
    } kMembers[] = {
        {"technicalId", Kind::Text},   {"status", Kind::Text},         {"statusText", Kind::Text},
        {"statusMessage", Kind::Text}, {"finishedAround", Kind::Text}, {"language", Kind::Text},
        {"deletable", Kind::Flag},     {"quality", Kind::Object},      {"_links", Kind::Object},
    };
    std::string names;
    for (const auto& member : kMembers) {
        const json_t* value = json_object_get(object, member.name);
        if (!value)
            continue;
        const bool fits = member.kind == Kind::Text   ? json_is_string(value)
                          : member.kind == Kind::Flag ? json_is_boolean(value)
                                                      : json_is_object(value);
        if (!fits)
            names += (names.empty() ? "" : ", ") + std::string(member.name);
    }
    return names;
}

/// Copies the members of one job object of the list into the record; members of another type
/// than expected are left out (and named in the log), so the record keeps its values for them.
void copyJobObject(RynJob& job, const json_t* object) {
    if (const std::string wrong = wronglyTypedMembers(object); !wrong.empty())
        rynClientPollingLogLine("Job " + job.getTechnicalId() +
                                ": members of another type left out: " + wrong);
    if (const char* status = rynClientPollingStringMember(object, "status"))
        job.setStateByKaRecJobState(status);
    if (const char* text = rynClientPollingStringMember(object, "statusText"))
        job.setStateText(wide(text));
    if (const char* message = rynClientPollingStringMember(object, "statusMessage"))
        job.setStateMessage(wide(message));
    if (const char* finished = rynClientPollingStringMember(object, "finishedAround"))
        job.setIsoFinishedAroundDateTime(finished);
    if (const char* language = rynClientPollingStringMember(object, "language"))
        job.setLocalizedLanguage(wide(language));
    if (const json_t* deletable = json_object_get(object, "deletable"); json_is_boolean(deletable))
        job.setDeletable(json_is_true(deletable));
    if (const json_t* quality = json_object_get(object, "quality"); json_is_object(quality))
        job.setQuality(RynJob::Quality(quality));
    const json_t* links = json_object_get(object, "_links");
    const json_t* self = json_is_object(links) ? json_object_get(links, "self") : nullptr;
    if (const char* href =
            json_is_object(self) ? rynClientPollingStringMember(self, "href") : nullptr)
        job.setUri(href);
}

/// Whether a refused request for a job's own address says, in the service's own words, that
/// the job is gone: a 410, or a 404 carrying the service's JSON error. A 404 of anything else
/// (a gateway's page) says nothing about the job.
bool saysGone(int status, const std::string& body) {
    if (status == 410)
        return true;
    if (status != 404)
        return false;
    const JsonHolder parsed(json_loadb(body.data(), body.size(), 0, nullptr));
    return json_is_object(parsed.json) &&
           rynClientPollingStringMember(parsed.json, "reason") != nullptr;
}

/// The error shown for a failure that has no answer of the service behind it.
KaRestError localError(const std::string& title, const std::string& message) {
    return KaRestError(-1, Converter::str2kastr(title), Converter::str2kastr(message), u"KACE00");
}

} // namespace

SlotResult RynClient::onJobChanged(RynJobEventSlotData /*data*/) {
    notify(RynEvent::JOB_STATE_CHANGED);
    return SlotResult::NEXT_SLOT;
}

void RynClient::updateJobs() {
    if (stopping.load() || !loggedIn.load() || logoutRequested.load())
        return;
    bool expected = false;
    if (!jobsPolling.compare_exchange_strong(expected, true))
        return;
    // The login check is the worker's first request: the timer thread only starts the worker,
    // so that a service that holds the check never holds the ticks after it.
    auto body = [this] {
        const FlagReset clearFlag{jobsPolling};
        const std::shared_ptr<KaRestClient> client = doLogin(true, RequestContextType::BACKGROUND);
        if (!client || stopping.load())
            return;
        try {
            updateJobs(getJobs(), client);
        } catch (const Poco::Net::HTTPException&) {
            handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                        RestRequestContext{RequestContextType::BACKGROUND, client});
        } catch (const std::exception& e) {
            recordLocalError(RynEvent::KAREC_ERROR,
                             localError("The job list could not be read", std::string(e.what())));
        }
    };
    try {
        startWorkerThread("RynClient::updateJobs", body);
    } catch (...) {
        jobsPolling.store(false);
        throw;
    }
}

void RynClient::updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled) {
    if (stopping.load() || !loggedIn.load() || logoutRequested.load())
        return;
    if (const auto client = doLogin(true, RequestContextType::USER_ACTION))
        updateJobs(polled, client);
}

void RynClient::updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled,
                           const std::shared_ptr<KaRestClient>& client) {
    HalPath path = hal::path::myuser();
    path.push_back(hal::rel::jobs);
    if (!client->resourceGet(path))
        return;
    json_error_t parseError;
    const JsonHolder body(json_loads(client->getResponseString().c_str(), 0, &parseError));
    if (!json_is_object(body.json)) {
        rynClientPollingLogLine("No valid JSON in the job list");
        return;
    }
    const json_t* embedded = json_object_get(body.json, "_embedded");
    if (!json_is_object(embedded))
        return;
    const json_t* list = json_object_get(embedded, "jobs");
    std::vector<std::shared_ptr<RynJob>> pending;
    for (const auto& job : polled)
        if (job && !job->getTechnicalId().empty())
            pending.push_back(job);
    for (std::size_t i = 0; json_is_array(list) && i < json_array_size(list); ++i) {
        const json_t* object = json_array_get(list, i);
        const char* id =
            json_is_object(object) ? rynClientPollingStringMember(object, "technicalId") : nullptr;
        if (id == nullptr) {
            // Such an entry names no record; a record it may stand for is asked at its own
            // address below, like a job the list leaves out.
            rynClientPollingLogLine(
                "Entry " + std::to_string(i) +
                " of the job list left out: not a job object with a technical id");
            continue;
        }
        const auto named = [&](const auto& job) { return job->getTechnicalId() == id; };
        for (const auto& job : pending)
            if (named(job))
                copyJobObject(*job, object);
        pending.erase(std::remove_if(pending.begin(), pending.end(), named), pending.end());
    }
    // Every job the list names is there.
    {
        std::lock_guard lock(jobsMutex);
        for (const auto& job : polled)
            if (job && std::find(pending.begin(), pending.end(), job) == pending.end())
                goneAnswers.erase(job->getTechnicalId());
    }
    // A job the list leaves out may only be missing from this one answer: it goes only when its
    // own address says, in the service's words, that it is gone, and says so again on the next
    // poll.
    std::vector<std::shared_ptr<RynJob>> gone;
    for (const auto& job : pending) {
        const std::string uri = job->getUri();
        if (uri.empty() || stopping.load())
            continue;
        const std::string id = job->getTechnicalId();
        try {
            client->resourceGetUrl(uri);
            {
                std::lock_guard lock(jobsMutex);
                goneAnswers.erase(id);
            }
            if (json_t* answer = json_loads(client->getResponseString().c_str(), 0, &parseError)) {
                const JsonHolder holder(answer);
                if (json_is_object(answer))
                    copyJobObject(*job, answer);
            }
        } catch (const Poco::Net::HTTPException&) {
            const int status = client->getResponseStatusCode();
            if (!saysGone(status, client->getResponseString())) {
                if (status == 404) {
                    rynClientPollingLogLine("Job " + id +
                                            ": its address answered 404 without the service's "
                                            "error; the job stays");
                    continue;
                }
                throw;
            }
            std::lock_guard lock(jobsMutex);
            if (++goneAnswers[id] >= 2)
                gone.push_back(job);
            else
                rynClientPollingLogLine("Job " + id +
                                        ": the service says it is gone; asked again next poll");
        }
    }
    if (gone.empty())
        return;
    std::lock_guard lock(jobsMutex);
    for (const auto& job : gone) {
        goneAnswers.erase(job->getTechnicalId());
        notify(RynEvent::JOB_VANISHED);
        const auto found = std::find(jobs.begin(), jobs.end(), job);
        if (found == jobs.end())
            continue;
        keepVanishedJobFile(job);
        notify(RynEvent::JOB_DELETED);
        jobs.erase(found);
    }
}

void RynClient::adoptUnconfirmedJobs(const std::shared_ptr<KaRestClient>& client) {
    std::vector<std::shared_ptr<RynJob>> records;
    std::vector<std::string> known;
    {
        std::lock_guard lock(jobsMutex);
        records = unconfirmedJobs;
        for (const auto& job : jobs)
            known.push_back(job->getTechnicalId());
    }
    if (records.empty())
        return;
    HalPath path = hal::path::myuser();
    path.push_back(hal::rel::jobs);
    if (!client->resourceGet(path))
        return;
    const JsonHolder body(json_loads(client->getResponseString().c_str(), 0, nullptr));
    const json_t* embedded =
        json_is_object(body.json) ? json_object_get(body.json, "_embedded") : nullptr;
    const json_t* list = json_is_object(embedded) ? json_object_get(embedded, "jobs") : nullptr;
    if (!json_is_array(list))
        return;
    const auto sameMedia = [](const RynJob& record, const json_t* object) {
        const json_t* size = json_object_get(object, "fileSize");
        const json_t* duration = json_object_get(object, "duration");
        return json_is_integer(size) && json_is_integer(duration) &&
               static_cast<std::uint64_t>(json_integer_value(size)) == record.getFileSize() &&
               json_integer_value(duration) == record.getMediaLengthSeconds();
    };
    // The jobs of the list the client has no record of.
    std::vector<const json_t*> strangers;
    for (std::size_t i = 0; i < json_array_size(list); ++i) {
        const json_t* object = json_array_get(list, i);
        const char* id =
            json_is_object(object) ? rynClientPollingStringMember(object, "technicalId") : nullptr;
        if (id != nullptr && RynClient::isValidTechnicalId(id) &&
            std::find(known.begin(), known.end(), id) == known.end())
            strangers.push_back(object);
    }
    for (const auto& record : records) {
        // A match that could be another record's job is left alone: a wrong key would make the
        // result unreadable.
        const auto twins = std::count_if(records.begin(), records.end(), [&](const auto& other) {
            return other->getFileSize() == record->getFileSize() &&
                   other->getMediaLengthSeconds() == record->getMediaLengthSeconds();
        });
        std::vector<const json_t*> matches;
        for (const json_t* object : strangers)
            if (sameMedia(*record, object))
                matches.push_back(object);
        if (twins != 1 || matches.size() != 1) {
            rynClientPollingLogLine("An unconfirmed job record matches " +
                                    std::to_string(matches.size()) +
                                    " jobs of the service's list; it stays as it is");
            continue;
        }
        record->setTechnicalId(rynClientPollingStringMember(matches[0], "technicalId"));
        copyJobObject(*record, matches[0]);
        if (!saveJob(record)) {
            record->setTechnicalId({});
            continue;
        }
        rynClientPollingLogLine("An unconfirmed job record is job " + record->getTechnicalId() +
                                " of the service");
        std::erase(strangers, matches[0]);
        {
            std::lock_guard lock(jobsMutex);
            std::erase(unconfirmedJobs, record);
        }
        addJob(record);
    }
}

std::string RynClient::getJobUri(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return {};
    if (job->getUri().empty())
        updateJobs(std::vector<std::shared_ptr<RynJob>>{job});
    return job->getUri();
}

void RynClient::deleteJobFromKaRec(const std::shared_ptr<RynJob>& job,
                                   const std::shared_ptr<KaRestClient>& client) {
    if (!job || job->getTechnicalId().empty())
        return;
    const std::string uri = job->getUri();
    if (uri.empty())
        return;
    client->openUrl("DELETE", {}, uri, "application/json", "application/json");
}

void RynClient::deleteJob(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return;
    // A running upload ends first, so that no chunk follows the deletion.
    cancelUpload(*job);
    // The address first: finding it may poll, which takes the job list's lock itself. A job
    // that the service does not list has none, and only its local record goes.
    if (!job->getTechnicalId().empty())
        getJobUri(job);
    {
        std::lock_guard lock(jobsMutex);
        const auto found = std::find(jobs.begin(), jobs.end(), job);
        if (found == jobs.end())
            return;
        if (job->getTechnicalId().empty()) {
            notify(RynEvent::JOB_DELETED);
            jobs.erase(found);
            return;
        }
    }
    // The service's request goes without the job list's lock: the list stays readable (the job
    // panel paints from it) while the service answers.
    const auto client = doLogin(true, RequestContextType::USER_ACTION);
    if (!client)
        return;
    try {
        deleteJobFromKaRec(job, client);
    } catch (const Poco::Net::HTTPException&) {
        const int status = client->getResponseStatusCode();
        // A job the service no longer knows is deleted all the same.
        if (status != 404 && status != 410) {
            handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                        RestRequestContext{RequestContextType::USER_ACTION, client});
            return;
        }
    }
    deleteJobFile(job);
    std::lock_guard lock(jobsMutex);
    const auto found = std::find(jobs.begin(), jobs.end(), job);
    if (found != jobs.end())
        jobs.erase(found);
    notify(RynEvent::JOB_DELETED);
}
