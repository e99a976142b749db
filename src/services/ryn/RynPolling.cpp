// The job poll of the service client: the job list of the service copied into the records.

#include "services/ryn/RynPolling.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynClientServices.h"
#include "services/ryn/RynJob.h"
#include "services/ryn/RynJobList.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynLog.h"
#include "services/ryn/RynLogin.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace {

using dto::JsonHolder;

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

/// Whether a refused request for a job's own address says, in the service's own words, that
/// the job is gone: a 410, or a 404 carrying the service's JSON error. A 404 of anything else
/// (a gateway's page) says nothing about the job.
bool saysGone(int status, const std::string& body) {
    if (status == 410)
        return true;
    if (status != 404)
        return false;
    const JsonHolder parsed(json_loadb(body.data(), body.size(), 0, nullptr));
    return json_is_object(parsed.json) && dto::stringMember(parsed.json, "reason") != nullptr;
}

/// The error shown for a failure that has no answer of the service behind it.
KaRestError localError(const std::string& title, const std::string& message) {
    return KaRestError(-1, Converter::str2kastr(title), Converter::str2kastr(message), u"KACE00");
}

} // namespace

void RynPolling::copyJobObject(RynJob& job, const json_t* object) {
    if (const std::string wrong = wronglyTypedMembers(object); !wrong.empty())
        logRynClientLine("Job " + job.getTechnicalId() +
                         ": members of another type left out: " + wrong);
    if (const char* status = dto::stringMember(object, "status"))
        job.setStateByKaRecJobState(status);
    if (const char* text = dto::stringMember(object, "statusText"))
        job.setStateText(wide(text));
    if (const char* message = dto::stringMember(object, "statusMessage"))
        job.setStateMessage(wide(message));
    if (const char* finished = dto::stringMember(object, "finishedAround"))
        job.setIsoFinishedAroundDateTime(finished);
    if (const char* language = dto::stringMember(object, "language"))
        job.setLocalizedLanguage(wide(language));
    if (const json_t* deletable = json_object_get(object, "deletable"); json_is_boolean(deletable))
        job.setDeletable(json_is_true(deletable));
    if (const json_t* quality = json_object_get(object, "quality"); json_is_object(quality))
        job.setQuality(RynJob::Quality(quality));
    const json_t* links = json_object_get(object, "_links");
    const json_t* self = json_is_object(links) ? json_object_get(links, "self") : nullptr;
    if (const char* href = json_is_object(self) ? dto::stringMember(self, "href") : nullptr)
        job.setUri(href);
}

void RynPolling::startBackgroundPoll() {
    if (sessionFlags.stopping.load() || !sessionFlags.loggedIn.load() ||
        sessionFlags.logoutRequested.load())
        return;
    bool expected = false;
    if (!running.compare_exchange_strong(expected, true))
        return;
    // The login check is the worker's first request: the timer thread only starts the worker,
    // so that a service that holds the check never holds the ticks after it.
    auto body = [this] {
        const RynFlagReset clearFlag{running};
        const std::shared_ptr<KaRestClient> client =
            services.doLogin(true, RequestContextType::BACKGROUND);
        if (!client || sessionFlags.stopping.load())
            return;
        try {
            if (jobList.hasStoppedCreations())
                adoptUnconfirmed(client);
            updateJobs(jobList.getJobs(), client);
        } catch (const Poco::Net::HTTPException&) {
            services.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                                 RestRequestContext{RequestContextType::BACKGROUND, client});
        } catch (const std::exception& e) {
            services.recordLocalError(
                RynEvent::KAREC_ERROR,
                localError("The job list could not be read", std::string(e.what())));
        }
    };
    try {
        services.startWorkerThread("RynClient::updateJobs", body);
    } catch (...) {
        running.store(false);
        throw;
    }
}

void RynPolling::updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled) {
    if (sessionFlags.stopping.load() || !sessionFlags.loggedIn.load() ||
        sessionFlags.logoutRequested.load())
        return;
    if (const auto client = services.doLogin(true, RequestContextType::USER_ACTION))
        updateJobs(polled, client);
}

void RynPolling::updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled,
                            const std::shared_ptr<KaRestClient>& client) {
    HalPath path = hal::path::myuser();
    path.push_back(hal::rel::jobs);
    if (!client->resourceGet(path))
        return;
    json_error_t parseError;
    const JsonHolder body(json_loads(client->getResponseString().c_str(), 0, &parseError));
    if (!json_is_object(body.json)) {
        logRynClientLine("No valid JSON in the job list");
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
            json_is_object(object) ? dto::stringMember(object, "technicalId") : nullptr;
        if (id == nullptr) {
            // Such an entry names no record; a record it may stand for is asked at its own
            // address below, like a job the list leaves out.
            logRynClientLine("Entry " + std::to_string(i) +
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
        std::lock_guard lock(goneMutex);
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
        if (uri.empty() || sessionFlags.stopping.load())
            continue;
        const std::string id = job->getTechnicalId();
        try {
            client->resourceGetUrl(uri);
            {
                std::lock_guard lock(goneMutex);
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
                    logRynClientLine("Job " + id +
                                     ": its address answered 404 without the service's "
                                     "error; the job stays");
                    continue;
                }
                throw;
            }
            std::lock_guard lock(goneMutex);
            if (++goneAnswers[id] >= 2)
                gone.push_back(job);
            else
                logRynClientLine("Job " + id +
                                 ": the service says it is gone; asked again next poll");
        }
    }
    if (gone.empty())
        return;
    {
        std::lock_guard lock(goneMutex);
        for (const auto& job : gone)
            goneAnswers.erase(job->getTechnicalId());
    }
    dropVanished(gone);
}

void RynPolling::adoptUnconfirmed(const std::shared_ptr<KaRestClient>& client) {
    std::vector<std::shared_ptr<RynJob>> records;
    std::vector<std::string> known;
    {
        RynJobList::Locked listed(jobList);
        records = listed.unconfirmed();
        for (const auto& job : listed.jobs())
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
    // A job of the list can be a record's only when what the list tells of it is the record's:
    // size and length must be there and equal; the checksum and the public key, where the list
    // carries them, too. A job the record was found not to be is passed by.
    const auto canBe = [](const RynJob& record, const json_t* object) {
        const json_t* size = json_object_get(object, "fileSize");
        const json_t* duration = json_object_get(object, "duration");
        if (!json_is_integer(size) || !json_is_integer(duration) ||
            static_cast<std::uint64_t>(json_integer_value(size)) != record.getFileSize() ||
            json_integer_value(duration) != record.getMediaLengthSeconds())
            return false;
        if (const json_t* sum = json_object_get(object, "checksum");
            sum != nullptr &&
            (!json_is_integer(sum) || json_integer_value(sum) != record.getChkSum()))
            return false;
        if (const json_t* key = json_object_get(object, "encryptionKey");
            key != nullptr &&
            (!json_is_string(key) || record.getPubKey() != json_string_value(key)))
            return false;
        const std::vector<std::string> notJobs = record.getNotJobs();
        return std::find(notJobs.begin(), notJobs.end(),
                         dto::stringMember(object, "technicalId")) == notJobs.end();
    };
    // The jobs of the list the client has no record of.
    std::vector<const json_t*> strangers;
    for (std::size_t i = 0; i < json_array_size(list); ++i) {
        const json_t* object = json_array_get(list, i);
        const char* id =
            json_is_object(object) ? dto::stringMember(object, "technicalId") : nullptr;
        if (id != nullptr && RynJobStore::isValidTechnicalId(id) &&
            std::find(known.begin(), known.end(), id) == known.end())
            strangers.push_back(object);
    }
    // A record is adopted only when exactly one job can be it and no other record can be that
    // job: a wrong match would make the result unreadable with the record's key.
    std::vector<std::pair<std::shared_ptr<RynJob>, const json_t*>> adopted;
    for (const auto& record : records) {
        std::vector<const json_t*> matches;
        for (const json_t* object : strangers)
            if (canBe(*record, object))
                matches.push_back(object);
        const bool shared = matches.size() == 1 &&
                            std::any_of(records.begin(), records.end(), [&](const auto& other) {
                                return other != record && canBe(*other, matches[0]);
                            });
        if (matches.size() != 1 || shared) {
            logRynClientLine("An unconfirmed job record matches " + std::to_string(matches.size()) +
                             (shared ? " job, which another record matches too," : " jobs") +
                             " of the service's list; it stays as it is");
            continue;
        }
        adopted.emplace_back(record, matches[0]);
    }
    bool listedAny = false;
    for (const auto& [record, object] : adopted) {
        record->setTechnicalId(dto::stringMember(object, "technicalId"));
        record->setAdopted(true);
        copyJobObject(*record, object);
        if (!jobStore.saveJob(record)) {
            record->setTechnicalId({});
            record->setAdopted(false);
            continue;
        }
        logRynClientLine("An unconfirmed job record is job " + record->getTechnicalId() +
                         " of the service");
        {
            RynJobList::Locked listed(jobList);
            std::erase(listed.unconfirmed(), record);
            listed.add(record);
        }
        listedAny = true;
    }
    // The job panel makes rows for the jobs that joined the list.
    if (listedAny)
        services.notify(RynEvent::BULK_CREATED);
}

void RynPolling::returnToUnconfirmed(const std::shared_ptr<RynJob>& job) {
    const std::string id = job->getTechnicalId();
    {
        RynJobList::Locked listed(jobList);
        if (!listed.erase(job))
            return;
    }
    // The record's file under the job's id goes; the record, with its key, is saved under its
    // local name again and waits, unconfirmed, for its own job.
    jobStore.deleteJobFile(job);
    job->addNotJob(id);
    job->setAdopted(false);
    job->setTechnicalId({});
    job->setUri({});
    job->setState(RynJob::State::CREATED);
    if (!jobStore.saveJob(job))
        logRynClientLine("A record returned to unconfirmed could not be saved");
    logRynClientLine("Job " + id + " was sent from elsewhere; its record is unconfirmed again");
    RynJobList::Locked(jobList).unconfirmed().push_back(job);
    services.notify(RynEvent::JOB_DELETED);
}

std::string RynPolling::jobUri(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return {};
    if (job->getUri().empty())
        updateJobs(std::vector<std::shared_ptr<RynJob>>{job});
    return job->getUri();
}

void RynPolling::dropVanished(const std::vector<std::shared_ptr<RynJob>>& gone) {
    RynJobList::Locked listed(jobList);
    for (const auto& job : gone) {
        // A job whose deletion is under way is the deletion's to take off the list: its record
        // goes, rather than into the vanished records.
        if (listed.isDeleting(job))
            continue;
        services.notify(RynEvent::JOB_VANISHED);
        if (!listed.contains(job))
            continue;
        jobStore.keepVanished(job);
        services.notify(RynEvent::JOB_DELETED);
        listed.erase(job);
    }
}

void RynPolling::clear() {
    std::lock_guard lock(goneMutex);
    goneAnswers.clear();
}
