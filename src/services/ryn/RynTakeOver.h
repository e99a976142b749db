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
/// The program calls it on `RynClient::getTakeOver`; its calls are for the GUI thread. Goes with
/// its client.
class RynTakeOver {
public:
    /// Asked with the name of the text a job went to last; true takes it over again. None is set
    /// by default: the job panel's "take over again" needs no question.
    using AgainQuestion = std::function<bool(const std::string& textTitle)>;

    RynTakeOver(RynClientServices& client, const RynSessionFlags& sessionFlags,
                RynJobStore& jobStore, RynPolling& polling)
        : services(client), sessionFlags(sessionFlags), jobStore(jobStore), polling(polling) {}
    RynTakeOver(const RynTakeOver&) = delete;
    RynTakeOver& operator=(const RynTakeOver&) = delete;

    /// The decrypted body of the job resource's link, or empty: the job is not ready (no
    /// request is sent), the download failed or the bytes do not decrypt with the job's key
    /// (KACE08); the error is recorded under KAREC_ERROR.
    std::string downloadJob(const std::shared_ptr<RynJob>& job, const std::string& linkName);
    std::string downloadJob(const std::shared_ptr<RynJob>& job, const std::string& linkName,
                            const std::shared_ptr<KaRestClient>& client);
    /// Takes a finished job's result over into a new text of the active project, titled after
    /// the media file's stem, with the transcript, a memo by the user's choice and the media
    /// file, all one undo step. Then the job counts as delivered, its file is written anew and
    /// JOB_PICKED_UP follows. On failure the project and its undo history stay as they were and
    /// the error (naming the job, never its transcript) is recorded under KAREC_ERROR.
    /// A job taken over before is taken over again, into another new text (when a question is
    /// set with `setTakeOverAgainQuestion`, it decides first); a take-over of a job whose
    /// take-over still runs is refused. The job keeps the final name of the text it went to
    /// last.
    bool transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job);
    bool transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job,
                                       const std::shared_ptr<KaRestClient>& client);
    /// The same take-over with its download on a worker of the client, so that the window
    /// stays responsive: the refusals and the question about a job taken over before come first
    /// on the caller's thread; the result is then fetched as a task (`RynClient::startTask`: a
    /// logout, the program's end or the task's `cancel` stop its requests, the request's
    /// deadline bounds them), and the text is made from it on the GUI thread at the top of the
    /// main loop, never inside a nested wait. A cancelled take-over, or one whose login ended
    /// meanwhile, changes nothing and reports nothing. `onEnd` (GUI thread) hears of every
    /// take-over started, with whether the text was made; it does not run when the client goes
    /// first. Null, with the refusal recorded as by `transferJobToDocumentRegistry`, when
    /// nothing was started.
    std::shared_ptr<RynTask> startTakeOver(const std::shared_ptr<RynJob>& job,
                                           std::function<void(bool taken)> onEnd = {});
    void setTakeOverAgainQuestion(AgainQuestion question);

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
