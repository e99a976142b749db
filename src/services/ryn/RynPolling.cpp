// The job poll of the service client: the job list of the service copied into the records.

#include "services/ryn/RynPolling.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"
#include "services/ryn/RynClient.h"
#include "services/ryn/RynLog.h"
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

/// Stores false into the poll's flag on every way out of its worker's body.
struct PollFlagReset {
    std::atomic<bool>& flag;
    ~PollFlagReset() { flag.store(false); }
};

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
    if (owner.sessionFlags.stopping.load() || !owner.sessionFlags.loggedIn.load() ||
        owner.sessionFlags.logoutRequested.load())
        return;
    bool expected = false;
    if (!running.compare_exchange_strong(expected, true))
        return;
    // The login check is the worker's first request: the timer thread only starts the worker,
    // so that a service that holds the check never holds the ticks after it.
    auto body = [this] {
        const PollFlagReset clearFlag{running};
        const std::shared_ptr<KaRestClient> client =
            owner.doLogin(true, RequestContextType::BACKGROUND);
        if (!client || owner.sessionFlags.stopping.load())
            return;
        try {
            if (owner.hasStoppedCreations())
                owner.adoptUnconfirmedJobs(client);
            poll(owner.getJobs(), client);
        } catch (const Poco::Net::HTTPException&) {
            owner.handleError(RynEvent::KAREC_ERROR, dto::lastError(*client),
                              RestRequestContext{RequestContextType::BACKGROUND, client});
        } catch (const std::exception& e) {
            owner.recordLocalError(
                RynEvent::KAREC_ERROR,
                localError("The job list could not be read", std::string(e.what())));
        }
    };
    try {
        owner.startWorkerThread("RynClient::updateJobs", body);
    } catch (...) {
        running.store(false);
        throw;
    }
}

void RynPolling::poll(const std::vector<std::shared_ptr<RynJob>>& polled) {
    if (owner.sessionFlags.stopping.load() || !owner.sessionFlags.loggedIn.load() ||
        owner.sessionFlags.logoutRequested.load())
        return;
    if (const auto client = owner.doLogin(true, RequestContextType::USER_ACTION))
        poll(polled, client);
}

void RynPolling::poll(const std::vector<std::shared_ptr<RynJob>>& polled,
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
        if (uri.empty() || owner.sessionFlags.stopping.load())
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
    owner.dropVanishedJobs(gone);
}

void RynPolling::clear() {
    std::lock_guard lock(goneMutex);
    goneAnswers.clear();
}
