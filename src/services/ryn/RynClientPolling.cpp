// The job records of RynClient that follow the service's job list: the poll's front, unconfirmed
// records matched with the list, and deletion.

#include "services/ryn/RynClientJobs.h"

#include "services/ryn/RynClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynJobList.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynLog.h"
#include "services/ryn/RynPolling.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace {

using dto::JsonHolder;

} // namespace

SlotResult RynClientJobs::onJobChanged(RynJobEventSlotData /*data*/) {
    owner.notify(RynEvent::JOB_STATE_CHANGED);
    return SlotResult::NEXT_SLOT;
}

void RynClientJobs::updateJobs() {
    polling->startBackgroundPoll();
}

void RynClientJobs::updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled) {
    polling->poll(polled);
}

void RynClientJobs::updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled,
                               const std::shared_ptr<KaRestClient>& client) {
    polling->poll(polled, client);
}

void RynClientJobs::dropVanishedJobs(const std::vector<std::shared_ptr<RynJob>>& gone) {
    RynJobList::Locked listed(*jobList);
    for (const auto& job : gone) {
        // A job whose deletion is under way is the deletion's to take off the list: its record
        // goes, rather than into the vanished records.
        if (listed.isDeleting(job))
            continue;
        owner.notify(RynEvent::JOB_VANISHED);
        if (!listed.contains(job))
            continue;
        jobStore->keepVanished(job);
        owner.notify(RynEvent::JOB_DELETED);
        listed.erase(job);
    }
}

void RynClientJobs::adoptUnconfirmedJobs(const std::shared_ptr<KaRestClient>& client) {
    std::vector<std::shared_ptr<RynJob>> records;
    std::vector<std::string> known;
    {
        RynJobList::Locked listed(*jobList);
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
        if (id != nullptr && RynClientJobs::isValidTechnicalId(id) &&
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
        RynPolling::copyJobObject(*record, object);
        if (!saveJob(record)) {
            record->setTechnicalId({});
            record->setAdopted(false);
            continue;
        }
        logRynClientLine("An unconfirmed job record is job " + record->getTechnicalId() +
                         " of the service");
        {
            RynJobList::Locked listed(*jobList);
            std::erase(listed.unconfirmed(), record);
            listed.add(record);
        }
        listedAny = true;
    }
    // The job panel makes rows for the jobs that joined the list.
    if (listedAny)
        owner.notify(RynEvent::BULK_CREATED);
}

void RynClientJobs::returnToUnconfirmed(const std::shared_ptr<RynJob>& job) {
    const std::string id = job->getTechnicalId();
    {
        RynJobList::Locked listed(*jobList);
        if (!listed.erase(job))
            return;
    }
    // The record's file under the job's id goes; the record, with its key, is saved under its
    // local name again and waits, unconfirmed, for its own job.
    deleteJobFile(job);
    job->addNotJob(id);
    job->setAdopted(false);
    job->setTechnicalId({});
    job->setUri({});
    job->setState(RynJob::State::CREATED);
    if (!saveJob(job))
        logRynClientLine("A record returned to unconfirmed could not be saved");
    logRynClientLine("Job " + id + " was sent from elsewhere; its record is unconfirmed again");
    RynJobList::Locked(*jobList).unconfirmed().push_back(job);
    owner.notify(RynEvent::JOB_DELETED);
}

std::string RynClientJobs::getJobUri(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return {};
    if (job->getUri().empty())
        updateJobs(std::vector<std::shared_ptr<RynJob>>{job});
    return job->getUri();
}

void RynClientJobs::deleteJobFromKaRec(const std::shared_ptr<RynJob>& job,
                                       const std::shared_ptr<KaRestClient>& client) {
    if (!job || job->getTechnicalId().empty())
        return;
    const std::string uri = job->getUri();
    if (uri.empty())
        return;
    client->openUrl("DELETE", {}, uri, "application/json", "application/json");
}

void RynClientJobs::deleteJob(const std::shared_ptr<RynJob>& job) {
    if (!job)
        return;
    // A running upload ends first, so that no chunk follows the deletion.
    cancelUpload(*job);
    // The address first: finding it may poll, which takes the job list's lock itself. A job
    // that the service does not list has none, and only its local record goes.
    if (!job->getTechnicalId().empty())
        getJobUri(job);
    {
        RynJobList::Locked listed(*jobList);
        if (!listed.contains(job))
            return;
        if (job->getTechnicalId().empty()) {
            owner.notify(RynEvent::JOB_DELETED);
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
    deleteJobFile(job);
    RynJobList::Locked(*jobList).erase(job);
    owner.notify(RynEvent::JOB_DELETED);
}

bool RynClientJobs::deleteAtService(const std::shared_ptr<RynJob>& job, RequestContextType type,
                                    const std::shared_ptr<KaRestClient>& given) {
    const auto client = given ? given : owner.doLogin(true, type);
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
                owner.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                                  RestRequestContext{type, client});
        }
    }
    if (!deleted)
        RynJobList::Locked(*jobList).unmarkDeleting(job);
    return deleted;
}
