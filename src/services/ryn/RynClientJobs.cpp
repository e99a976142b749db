// The job list and the local job store as the service client's front hands them out.

#include "services/ryn/RynClient.h"

#include "services/ryn/RynJobList.h"
#include "services/ryn/RynJobStore.h"

#include <algorithm>

namespace fs = std::filesystem;

bool RynClient::isValidTechnicalId(const std::string& id) {
    return RynJobStore::isValidTechnicalId(id);
}

fs::path RynClient::accountJobFolder(const fs::path& jobFolder, std::string_view email) {
    return RynJobStore::accountFolder(jobFolder, email);
}

fs::path RynClient::getJobFilePath(const RynJob& job) const {
    return jobStore->filePath(job);
}

bool RynClient::saveJob(const std::shared_ptr<RynJob>& job) {
    return jobStore->save(job);
}

void RynClient::saveAllJobs() {
    RynJobList::Locked listed(*jobList);
    for (const auto& job : listed.jobs())
        jobStore->save(job);
}

void RynClient::importJobs() {
    RynJobList::Locked listed(*jobList);
    // Those of an earlier login are not this one's.
    listed.unconfirmed().clear();
    RynJobStore::Read read = jobStore->readAll();
    listed.unconfirmed() = std::move(read.unconfirmed);
    for (auto& job : read.records) {
        const auto& jobs = listed.jobs();
        const bool known = std::any_of(jobs.begin(), jobs.end(), [&](const auto& other) {
            return other->getTechnicalId() == job->getTechnicalId() &&
                   other->getFilePath() == job->getFilePath();
        });
        if (!known)
            listed.add(std::move(job));
    }
}

void RynClient::deleteJobFile(const std::shared_ptr<RynJob>& job) {
    jobStore->remove(job);
}

int RynClient::purgeVanishedJobFiles() {
    return jobStore->purgeVanished();
}

std::vector<fs::path> RynClient::vanishedJobFiles() const {
    return jobStore->vanishedFiles();
}

bool RynClient::deleteVanishedJobFile(const std::string& technicalId) {
    return jobStore->deleteVanished(technicalId);
}

int RynClient::unlockEarlierJobs(const std::string& previousPassword) {
    RynJobList::Locked listed(*jobList);
    std::vector<std::shared_ptr<RynJob>> moved = jobStore->unlockEarlier(previousPassword);
    const int count = static_cast<int>(moved.size());
    for (auto& job : moved)
        listed.add(std::move(job));
    return count;
}

void RynClient::addJob(std::shared_ptr<RynJob> job) {
    if (job)
        jobList->add(std::move(job));
}

std::vector<std::shared_ptr<RynJob>> RynClient::getJobs() const {
    return jobList->copy();
}
