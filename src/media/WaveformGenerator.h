#pragma once

#include "media/WaveformData.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <wx/event.h>

KA_SIGNAL_HUB(WaveformGeneratorEvent);

/// Computes the waveform of media files, one job per file, and keeps the results for the life
/// of the process.
///
/// GUI thread only. Each job decodes its file on a worker thread of its own (WaveformDecoder);
/// the worker never touches the generator: its progress (each whole percent) and its result
/// arrive as events on this handler, and the signals PROCEEDING_PROGRESS,
/// NEW_WAVEFORM_DATA_AVAILABLE and FAILED_TO_GENERATE_DATA are raised here. Jobs and the cache
/// are keyed by the media path together with the file's size, so a changed file is computed
/// anew. A failed job caches nothing and is announced once; the next request starts anew.
class WaveformGenerator : public WaveformGeneratorEventObserveable, public wxEvtHandler {
public:
    /// What a caller learns about a running job: 1 failed, 2 running.
    enum WFJobState : int { FAILED = 1, RUNNING = 2 };

    static WaveformGenerator& getInstance();
    /// `cleanup` when the generator was ever created (a step of the application's shutdown).
    static void cleanupIfCreated();

    /// The cached data of the file, or empty: then a job is started when none runs for the file,
    /// and `state` gets the running job's state (it is left alone otherwise). An empty path gives
    /// empty data and starts nothing.
    WaveformData getWaveformData(const kastr& mediaPath, WFJobState& state);
    /// The progress in percent of the first job of the file, 0 when there is none.
    int getWaveformGenerationProgress(const kastr& mediaPath) const;
    /// Ends every job (each worker notices within 100 ms) and waits for their threads; results
    /// still pending are dropped unseen. The cache stays.
    void cleanup();

    /// Number of running jobs (diagnostics and tests).
    std::size_t jobCount() const { return jobs_.size(); }

    ~WaveformGenerator() override;

private:
    struct Key {
        kastr path;
        std::optional<std::uintmax_t> size;
        auto operator<=>(const Key&) const = default;
    };
    struct Job;

    WaveformGenerator();
    static Key keyOf(const kastr& mediaPath);
    void startGenJob(const kastr& mediaPath, const Key& key);
    void onJobProgressChanged(wxThreadEvent& event);
    void onJobFinished(wxThreadEvent& event);
    Job* findJob(std::uint64_t id, Key* key = nullptr);
    void removeJob(std::uint64_t id);

    std::map<Key, std::unique_ptr<Job>> jobs_;
    std::map<Key, WaveformData> waveformCache_;
    std::uint64_t nextJobId_ = 1;
    static std::atomic<bool> created_;
};
