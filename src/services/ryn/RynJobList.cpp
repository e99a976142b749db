/*
 * Keeps the listed job records and turns each one's CHANGED signal into a JOB_STATE_CHANGED event.
 * Additions go through `Locked`, which holds the list's mutex for as long as it lives, so its own
 * methods do not lock. A list method that locks must not be called while a `Locked` lives on the
 * same thread, because the mutex is not recursive. Readers get copies and work on them after the
 * lock is released.
 */
#include "services/ryn/RynJobList.h"

#include "services/ryn/RynClientEvents.h"
#include "services/ryn/RynJob.h"

#include <algorithm>

void RynJobList::Locked::add(std::shared_ptr<RynJob> job) {
    list.connections +=
        job->connectRynJobEvent(RynJobEvent::CHANGED, &RynJobList::onJobChanged, &list);
    list.jobs.push_back(std::move(job));
}

bool RynJobList::Locked::erase(const std::shared_ptr<RynJob>& job) {
    const auto found = std::find(list.jobs.begin(), list.jobs.end(), job);
    if (found == list.jobs.end())
        return false;
    list.jobs.erase(found);
    // The mark goes with the job, or the same job listed again would still count as being deleted.
    std::erase(list.deleting, job);
    return true;
}

bool RynJobList::Locked::markDeleting(const std::shared_ptr<RynJob>& job) {
    if (!contains(job) || isDeleting(job))
        return false;
    list.deleting.push_back(job);
    return true;
}

void RynJobList::Locked::unmarkDeleting(const std::shared_ptr<RynJob>& job) {
    std::erase(list.deleting, job);
}

bool RynJobList::Locked::isDeleting(const std::shared_ptr<RynJob>& job) const {
    return std::find(list.deleting.begin(), list.deleting.end(), job) != list.deleting.end();
}

bool RynJobList::Locked::contains(const std::shared_ptr<RynJob>& job) const {
    return std::find(list.jobs.begin(), list.jobs.end(), job) != list.jobs.end();
}

RynJobList::Jobs RynJobList::getJobs() const {
    std::lock_guard lock(mutex);
    return jobs;
}

RynJobList::Jobs RynJobList::unconfirmedCopy() const {
    std::lock_guard lock(mutex);
    return unconfirmed;
}

void RynJobList::addJob(std::shared_ptr<RynJob> job) {
    if (job)
        Locked(*this).add(std::move(job));
}

void RynJobList::addRead(Jobs records, Jobs unconfirmedRecords) {
    Locked listed(*this);
    listed.unconfirmed() = std::move(unconfirmedRecords);
    for (auto& job : records) {
        // Compares with the growing list, so a job that occurs twice in `records` is listed once.
        const bool known = std::any_of(jobs.begin(), jobs.end(), [&](const auto& other) {
            return other->getTechnicalId() == job->getTechnicalId() &&
                   other->getFilePath() == job->getFilePath();
        });
        if (!known)
            listed.add(std::move(job));
    }
}

void RynJobList::addStoppedCreation(std::shared_ptr<RynJob> job) {
    if (job)
        Locked(*this).unconfirmed().push_back(std::move(job));
}

bool RynJobList::hasStoppedCreations() const {
    const auto records = unconfirmedCopy();
    return std::any_of(records.begin(), records.end(),
                       [](const auto& job) { return job->isCreationStopped(); });
}

SlotResult RynJobList::onJobChanged(RynJobEventSlotData /*data*/) {
    // Takes no list lock: the setter raising CHANGED still holds the job's lock, while `addRead`
    // locks the list first and then reads jobs, so the reverse order could deadlock.
    events.notify(RynEvent::JOB_STATE_CHANGED);
    return SlotResult::NEXT_SLOT;
}

void RynJobList::clear() {
    std::lock_guard lock(mutex);
    // Ended explicitly, since a job held elsewhere outlives the list's pointer and would go on
    // notifying.
    connections.clear();
    jobs.clear();
    deleting.clear();
}
