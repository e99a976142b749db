/*
 * Runs one decoding thread per requested file and hands the results back to the GUI thread. A
 * request is answered from the cache, from a job already running, or by starting a new job.
 * Workers know their job only by its id and post events; the handlers look the id up and ignore
 * events whose job is gone. Because the job map and the cache are touched only by the GUI thread,
 * they need no lock.
 */
#include "media/WaveformGenerator.h"

#include "media/LoudnessReducer.h"
#include "media/WaveformDecoder.h"
#include "utils/Converter.h"
#include "utils/SafeThread.h"

#include <wx/log.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// From a job's worker to the generator: progress (integer: percent) and the result (payload).
wxDEFINE_EVENT(WF_JOB_PROGRESS, wxThreadEvent);
wxDEFINE_EVENT(WF_JOB_FINISHED, wxThreadEvent);

// Travels in the event as a shared pointer, so the values can be moved into the cache.
struct JobResult {
    WaveformDecoder::Result decoded;
    long long millis = 0;
};

} // namespace

// Lets cleanupIfCreated leave the generator alone when nobody used it, instead of constructing it
// just to clean it up.
std::atomic<bool> WaveformGenerator::created_{false};

// The worker shares the cancel flag but never holds a pointer to the job. The thread must be
// joined before a job is destroyed, since destroying a joinable std::thread terminates the
// program.
struct WaveformGenerator::Job {
    std::uint64_t id = 0;
    kastr mediaPath;
    int progress = 0;
    WFJobState state = RUNNING;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
};

WaveformGenerator& WaveformGenerator::getInstance() {
    static WaveformGenerator instance;
    return instance;
}

void WaveformGenerator::cleanupIfCreated() {
    if (created_)
        getInstance().cleanup();
}

WaveformGenerator::WaveformGenerator() {
    created_ = true;
    Bind(WF_JOB_PROGRESS, &WaveformGenerator::onJobProgressChanged, this);
    Bind(WF_JOB_FINISHED, &WaveformGenerator::onJobFinished, this);
}

WaveformGenerator::~WaveformGenerator() {
    cleanup();
}

// The size is read on each request. If a file grows from 1000 to 1500 bytes, the next request
// misses the cache and starts a job. An unreadable size stays empty, which is a key of its own.
WaveformGenerator::Key WaveformGenerator::keyOf(const kastr& mediaPath) {
    Key key{mediaPath, std::nullopt};
    try {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(Converter::kastr2StdPath(mediaPath), ec);
        if (!ec)
            key.size = size;
    } catch (const std::exception&) {
        // A path that is not valid UTF-16 names no file; its job fails.
    }
    return key;
}

WaveformData WaveformGenerator::getWaveformData(const kastr& mediaPath, WFJobState& state) {
    if (mediaPath.empty())
        return {};
    const Key key = keyOf(mediaPath);
    if (auto cached = waveformCache_.find(key); cached != waveformCache_.end())
        return cached->second;
    // FAILED is seen here only while the failure signal is being raised, because the job is
    // removed right after it.
    if (auto job = jobs_.find(key); job != jobs_.end())
        state = job->second->state;
    else
        startGenJob(mediaPath, key);
    return {};
}

int WaveformGenerator::getWaveformGenerationProgress(const kastr& mediaPath) const {
    // Compares the path alone, so asking for progress does not touch the disk.
    for (const auto& [key, job] : jobs_)
        if (job->mediaPath == mediaPath)
            return job->progress;
    return 0;
}

void WaveformGenerator::startGenJob(const kastr& mediaPath, const Key& key) {
    if (jobs_.count(key))
        return;
    auto job = std::make_unique<Job>();
    job->id = nextJobId_++;
    job->mediaPath = mediaPath;
    std::optional<fs::path> path;
    // A path that cannot be converted still gets a job, so its failure reaches the caller through
    // the same event and signal as a decoding error.
    try {
        path = Converter::kastr2StdPath(mediaPath);
    } catch (const std::exception&) {
        path.reset();
    }
    const std::uint64_t id = job->id;
    std::shared_ptr<std::atomic<bool>> cancel = job->cancel;
    wxEvtHandler* self = this;
    // Everything is captured by value except the handler, which outlives the thread because
    // cleanup joins it. QueueEvent may be called from any thread and takes ownership of the event.
    job->thread = SafeThread::create("WaveformGenerator::job", [self, id, cancel, path] {
        const auto start = std::chrono::steady_clock::now();
        auto result = std::make_shared<JobResult>();
        if (!path) {
            result->decoded.error = "The path is not valid text";
        } else {
            result->decoded = WaveformDecoder::decode(*path, *cancel, [&](int percent) {
                auto* event = new wxThreadEvent(WF_JOB_PROGRESS);
                event->SetExtraLong(static_cast<long>(id));
                event->SetInt(percent);
                self->QueueEvent(event);
            });
        }
        result->millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
        if (*cancel)
            return;
        auto* event = new wxThreadEvent(WF_JOB_FINISHED);
        event->SetExtraLong(static_cast<long>(id));
        event->SetPayload(result);
        self->QueueEvent(event);
    });
    // Adding the job after its thread has started is fine: its events are handled on this same GUI
    // thread, which gets to them only after this method returns.
    jobs_.emplace(key, std::move(job));
}

// Ids are not reused, so a late event of a removed job cannot hit a newer job for the same file.
WaveformGenerator::Job* WaveformGenerator::findJob(std::uint64_t id, Key* key) {
    for (auto& [k, job] : jobs_)
        if (job->id == id) {
            if (key)
                *key = k;
            return job.get();
        }
    return nullptr;
}

void WaveformGenerator::removeJob(std::uint64_t id) {
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
        if (it->second->id == id) {
            if (it->second->thread.joinable())
                it->second->thread.join();
            jobs_.erase(it);
            return;
        }
}

void WaveformGenerator::onJobProgressChanged(wxThreadEvent& event) {
    Job* job = findJob(static_cast<std::uint64_t>(event.GetExtraLong()));
    if (!job || event.GetInt() <= job->progress)
        return;
    job->progress = event.GetInt();
    notifyWaveformGeneratorEvent(WaveformGeneratorEvent::PROCEEDING_PROGRESS);
}

void WaveformGenerator::onJobFinished(wxThreadEvent& event) {
    const auto id = static_cast<std::uint64_t>(event.GetExtraLong());
    // A copy, because the map entry that owns the key is erased before this method ends.
    Key key;
    Job* job = findJob(id, &key);
    if (!job)
        return;
    const auto result = event.GetPayload<std::shared_ptr<JobResult>>();
    // The worker has posted its last event: this join returns at once.
    if (job->thread.joinable())
        job->thread.join();
    std::string path;
    try {
        path = Converter::kastr2str(job->mediaPath);
    } catch (const std::exception&) {
        path = "(a path that is not valid text)";
    }
    if (!result || !result->decoded.ok) {
        wxLogError("PCM creation failed: %s (%s)",
                   result ? result->decoded.error : std::string("no result"), path);
        // The state is set before the signal and the job removed after it; a request made after
        // that starts a new job.
        job->state = FAILED;
        // A slot asking for the data now learns of the failure and starts nothing.
        notifyWaveformGeneratorEvent(WaveformGeneratorEvent::FAILED_TO_GENERATE_DATA);
        removeJob(id);
        return;
    }
    wxLogMessage("PCM data made in %lld ms", result->millis);
    // The data is cached before the signal, so a listener that asks at once gets it. It holds the
    // samples only: receivers call normalizeTo and scale on their own copy.
    waveformCache_.emplace(
        key, WaveformData(std::move(result->decoded.values), LoudnessReducer::VALUES_PER_SECOND));
    removeJob(id);
    notifyWaveformGeneratorEvent(WaveformGeneratorEvent::NEW_WAVEFORM_DATA_AVAILABLE);
}

void WaveformGenerator::cleanup() {
    // All flags are set before the first join, so the workers wind down side by side and the wait
    // is about that of the slowest.
    for (auto& [key, job] : jobs_)
        *job->cancel = true;
    for (auto& [key, job] : jobs_)
        if (job->thread.joinable())
            job->thread.join();
    jobs_.clear();
    // Events the workers queued before they ended stay pending; their jobs are gone, so their
    // handlers drop them. (Deleting them here would leave this long-lived handler registered
    // with the application without events, which the toolkit does not expect.)
}
