#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KaRestClient;
class RynClientServices;
class RynJob;
class RynJobStore;
class RynPolling;
class RynSessionFlags;
class RynTask;

/// The take-over of finished jobs for the service client: the download and decryption of a
/// job's result, the new text of the active project made from it as one undo step, the marks
/// of the take-overs that run and the question before a job is taken over again. It works on the
/// client's job store and asks the job poll for a job's address or to give an adopted record
/// back; requests, tasks, events and errors go through the client (`RynClientServices`).
/// `RynClient::downloadJob`, `transferJobToDocumentRegistry` and `startTakeOver` come here, with
/// the contracts the client states. Goes with its client.
class RynTakeOver {
public:
    /// Asked with the name of the text a job went to last; true takes it over again.
    using AgainQuestion = std::function<bool(const std::string& textTitle)>;

    RynTakeOver(RynClientServices& client, const RynSessionFlags& sessionFlags,
                RynJobStore& jobStore, RynPolling& polling)
        : services(client), sessionFlags(sessionFlags), jobStore(jobStore), polling(polling) {}
    RynTakeOver(const RynTakeOver&) = delete;
    RynTakeOver& operator=(const RynTakeOver&) = delete;

    std::string download(const std::shared_ptr<RynJob>& job, const std::string& linkName);
    std::string download(const std::shared_ptr<RynJob>& job, const std::string& linkName,
                         const std::shared_ptr<KaRestClient>& client);
    bool transfer(const std::shared_ptr<RynJob>& job);
    bool transfer(const std::shared_ptr<RynJob>& job, const std::shared_ptr<KaRestClient>& client);
    std::shared_ptr<RynTask> start(const std::shared_ptr<RynJob>& job,
                                   std::function<void(bool taken)> onEnd);
    void setAgainQuestion(AgainQuestion question);

private:
    /// Marks the job's take-over as running and asks about one taken over before; null when
    /// the take-over is refused (recorded). The mark goes with the last copy of the handle.
    std::shared_ptr<void> begin(const std::shared_ptr<RynJob>& job);
    /// The take-over's second half with the downloaded result: checked, made into the text
    /// as one undo step, the job marked delivered. GUI thread.
    bool complete(const std::shared_ptr<RynJob>& job, const std::string& json);

    RynClientServices& services;
    const RynSessionFlags& sessionFlags;
    RynJobStore& jobStore;
    RynPolling& polling;
    /// The jobs whose take-over runs, and the question before a second one.
    std::mutex mutex;
    std::vector<std::string> runningIds;
    AgainQuestion againQuestion;
    /// Gone with this object: a mark or an end posted for later finds it expired.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
};
