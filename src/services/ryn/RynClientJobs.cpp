// The job side of the service client: its job list and local job store, and the front of the
// download and take-over.

#include "services/ryn/RynClientJobs.h"

#include "services/ryn/RynClient.h"
#include "services/ryn/RynJobList.h"
#include "services/ryn/RynJobStore.h"
#include "services/ryn/RynPolling.h"
#include "services/ryn/RynTakeOver.h"
#include "services/ryn/RynUploads.h"

#include <algorithm>

namespace fs = std::filesystem;

// RynClient derives from this class, so its own members do not exist yet while the parts are
// built. Their constructors may keep the reference but must not use the client. The parts are
// created in the order the header declares them, with jobList first.
RynClientJobs::RynClientJobs(RynClient& client)
    : jobList(std::make_unique<RynJobList>(client)), polling(std::make_unique<RynPolling>(client)),
      takeOvers(std::make_unique<RynTakeOver>(client)),
      uploads(std::make_unique<RynUploads>(client)),
      jobStore(std::make_unique<RynJobStore>(client)), owner(client) {}

// Defined here because unique_ptr needs the complete types, which the header only
// forward-declares. The parts go in reverse order, jobList last, and by then the RynClient part is
// already destroyed.
RynClientJobs::~RynClientJobs() = default;

bool RynClientJobs::isValidTechnicalId(const std::string& id) {
    return RynJobStore::isValidTechnicalId(id);
}

fs::path RynClientJobs::accountJobFolder(const fs::path& jobFolder, std::string_view email) {
    return RynJobStore::accountFolder(jobFolder, email);
}

fs::path RynClientJobs::getJobFilePath(const RynJob& job) const {
    return jobStore->filePath(job);
}

bool RynClientJobs::saveJob(const std::shared_ptr<RynJob>& job) {
    return jobStore->save(job);
}

void RynClientJobs::saveAllJobs() {
    // Held for the whole loop, so the list cannot change while it is walked. The result of save is
    // not read: a false for one job leaves the rest to be saved.
    RynJobList::Locked listed(*jobList);
    for (const auto& job : listed.jobs())
        jobStore->save(job);
}

void RynClientJobs::importJobs() {
    // The files are read without the job list's lock, which the GUI thread takes.
    RynJobStore::Read read = jobStore->readAll();
    // One lock spans the comparison and the adding, so no other thread can list the same job in
    // between.
    RynJobList::Locked listed(*jobList);
    // Those of an earlier login are not this one's.
    listed.unconfirmed() = std::move(read.unconfirmed);
    for (auto& job : read.records) {
        // Fetched anew in each round, because the add below changes the list. A record added
        // earlier in this loop therefore also counts as known.
        const auto& jobs = listed.jobs();
        // Both id and media path must match. Two records that have no id yet are told apart by
        // their paths, and two jobs for the same media file by their ids.
        const bool known = std::any_of(jobs.begin(), jobs.end(), [&](const auto& other) {
            return other->getTechnicalId() == job->getTechnicalId() &&
                   other->getFilePath() == job->getFilePath();
        });
        if (!known)
            listed.add(std::move(job));
    }
}

void RynClientJobs::deleteJobFile(const std::shared_ptr<RynJob>& job) {
    jobStore->remove(job);
}

int RynClientJobs::purgeVanishedJobFiles() {
    return jobStore->purgeVanished();
}

std::vector<fs::path> RynClientJobs::vanishedJobFiles() const {
    return jobStore->vanishedFiles();
}

bool RynClientJobs::deleteVanishedJobFile(const std::string& technicalId) {
    return jobStore->deleteVanished(technicalId);
}

int RynClientJobs::unlockEarlierJobs(const std::string& previousPassword) {
    // The store does its work before the list is locked, as in importJobs. Unlike there, the
    // records are listed without a comparison, so the store must hand over only ones not yet
    // listed.
    std::vector<std::shared_ptr<RynJob>> moved = jobStore->unlockEarlier(previousPassword);
    RynJobList::Locked listed(*jobList);
    const int count = static_cast<int>(moved.size());
    for (auto& job : moved)
        listed.add(std::move(job));
    return count;
}

// A null job is ignored, so the list never receives one from here.
void RynClientJobs::addJob(std::shared_ptr<RynJob> job) {
    if (job)
        jobList->add(std::move(job));
}

std::vector<std::shared_ptr<RynJob>> RynClientJobs::getJobs() const {
    // The vector is a copy and can be walked without the lock, but the jobs in it are the shared
    // records themselves, not snapshots.
    return jobList->copy();
}

void RynClientJobs::addStoppedCreation(std::shared_ptr<RynJob> job) {
    if (job)
        RynJobList::Locked(*jobList).unconfirmed().push_back(std::move(job));
}

bool RynClientJobs::hasStoppedCreations() const {
    // Works on a copy, so the records are questioned without holding the lock. The flag has to be
    // tested because importJobs puts other unconfirmed records into the same list.
    const auto records = jobList->unconfirmedCopy();
    return std::any_of(records.begin(), records.end(),
                       [](const auto& job) { return job->isCreationStopped(); });
}

// Job download and take-over --------------------------------------------------------------

std::string RynClientJobs::downloadJob(const std::shared_ptr<RynJob>& job,
                                       const std::string& linkName) {
    return takeOvers->download(job, linkName);
}

std::string RynClientJobs::downloadJob(const std::shared_ptr<RynJob>& job,
                                       const std::string& linkName,
                                       const std::shared_ptr<KaRestClient>& client) {
    return takeOvers->download(job, linkName, client);
}

bool RynClientJobs::transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job) {
    // Runs on the caller's thread and returns when the take-over has ended; startTakeOver is the
    // way that does not block the window.
    return takeOvers->transfer(job);
}

bool RynClientJobs::transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job,
                                                  const std::shared_ptr<KaRestClient>& client) {
    return takeOvers->transfer(job, client);
}

std::shared_ptr<RynTask> RynClientJobs::startTakeOver(const std::shared_ptr<RynJob>& job,
                                                      std::function<void(bool taken)> onEnd) {
    return takeOvers->start(job, std::move(onEnd));
}

void RynClientJobs::setTakeOverAgainQuestion(TakeOverAgainQuestion question) {
    takeOvers->setAgainQuestion(std::move(question));
}
