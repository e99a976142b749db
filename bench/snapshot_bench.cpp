// The snapshot taken on the GUI thread before every save and autosave: a project of 200 texts
// of about 50,000 UTF-16 units each with 50,000 codings. Target: under 150 ms. Reports the
// heap the snapshot holds on top of the project (counter extra_MB) and the source size.
//
// Also the snapshot that saves and exports call, with its removal, against the plain snapshot
// with its removal (target: at most 1.1 times), and the operation token's hand-over from a
// worker's release to the next operation's start against an empty call-after round trip from a
// worker (target: at most 2 times, and under 1 ms).
#include "ProjectGenerator.h"
#include "commands/CommandRegistry.h"
#include "commands/ProjectSnapshotCommand.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/OpToken.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

double heapMB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

ProjectGeneratorOptions largeProjectOptions() {
    ProjectGeneratorOptions options;
    options.texts = 200;
    options.words = 8900;
    options.codes = 300;
    options.codings = 50000;
    return options;
}

void BM_SnapshotOfLargeProject(benchmark::State& state) {
    const ProjectGeneratorOptions options = largeProjectOptions();
    const double base = heapMB();
    const auto project = generateProject(options);
    const double projectMB = heapMB() - base;
    long units = 0;
    for (const auto& text : DocumentRegistry::getAllTexts(project))
        units += text->getContentLength();

    double extra = 0;
    for (auto _ : state) {
        const double before = heapMB();
        auto command = ProjectSnapshotCommand::takeSnapshot(project);
        state.PauseTiming();
        extra = heapMB() - before;
        ProjectRegistry::remove(command->getSnapShotProject());
        command.reset();
        state.ResumeTiming();
    }
    state.counters["units_per_text"] = static_cast<double>(units) / options.texts;
    state.counters["project_MB"] = projectMB;
    state.counters["extra_MB"] = extra;
    ProjectRegistry::remove(project);
}

BENCHMARK(BM_SnapshotOfLargeProject)->Unit(benchmark::kMillisecond)->Iterations(5);

// The generated project of the cases below, made once and kept as the active project.
const std::shared_ptr<Project>& sharedProject() {
    static const std::shared_ptr<Project> project = [] {
        auto made = generateProject(largeProjectOptions());
        Project::setActiveProject(made);
        return made;
    }();
    return project;
}

void BM_TakeSnapshotAndRemove(benchmark::State& state) {
    const auto& project = sharedProject();
    for (auto _ : state) {
        auto command = ProjectSnapshotCommand::takeSnapshot(project);
        ProjectRegistry::remove(command->getSnapShotProject());
    }
}

void BM_SnapshotForExportAndRemove(benchmark::State& state) {
    sharedProject();
    for (auto _ : state) {
        auto snapshot = createProjectSnapshotForExport();
        ProjectRegistry::remove(snapshot.first);
    }
}

BENCHMARK(BM_TakeSnapshotAndRemove)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnapshotForExportAndRemove)->Unit(benchmark::kMillisecond)->Iterations(5);

// The console application whose pending events stand in for the GUI thread's event loop.
void startEventQueue() {
    static wxInitializer toolkit;
    static const bool started = [] {
        gThreadName = "MainThread";
        CallAfterDispatcher::start(*wxTheApp);
        return true;
    }();
    (void)started;
}

void pumpUntil(const std::atomic<bool>& done) {
    while (!done.load())
        wxTheApp->ProcessPendingEvents();
}

using Clock = std::chrono::steady_clock;

// A worker that runs one job at a time for the GUI thread.
class Worker {
public:
    Worker() : thread_(SafeThread::create("Bench::worker", &Worker::loop, this)) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
        }
        cv_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stop_ || job_; });
                if (stop_)
                    return;
                job.swap(job_);
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::function<void()> job_;
    bool stop_ = false;
    std::thread thread_;
};

struct Sink : wxEvtHandler {};

void BM_CallAfterRoundTripFromWorker(benchmark::State& state) {
    startEventQueue();
    Sink sink;
    const CallAfterTarget<Sink> target(&sink);
    Worker worker;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        Clock::time_point sent;
        Clock::time_point arrived;
        worker.post([&] {
            sent = Clock::now();
            SafeCallAfter(target, [&](Sink&) {
                arrived = Clock::now();
                done = true;
            });
        });
        pumpUntil(done);
        state.SetIterationTime(std::chrono::duration<double>(arrived - sent).count());
    }
}

void BM_OpTokenHandOverFromWorker(benchmark::State& state) {
    startEventQueue();
    OpToken token;
    Worker worker;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        Clock::time_point released;
        Clock::time_point started;
        token.startOrDeferWithLease([&](OpToken::Lease lease) {
            auto shared = std::make_shared<OpToken::Lease>(std::move(lease));
            worker.post([&released, shared] {
                released = Clock::now();
                shared->release();
            });
        });
        token.startOrDeferWithLease([&](OpToken::Lease) {
            started = Clock::now();
            done = true;
        });
        pumpUntil(done);
        state.SetIterationTime(std::chrono::duration<double>(started - released).count());
    }
}

BENCHMARK(BM_CallAfterRoundTripFromWorker)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpTokenHandOverFromWorker)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
