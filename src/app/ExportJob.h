#pragma once

#include "utils/OpToken.h"
#include "utils/WorkProgress.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

class Project;
class ProjectMapping;
class wxTimer;

/// A snapshot of the open project for one export, removed from the registry when the last
/// holder lets go (on the GUI thread: the export's outcome and the window's end run there).
class ExportSnapshot {
public:
    /// Takes the snapshot now (the active editor's typing committed first). GUI thread.
    ExportSnapshot();
    ~ExportSnapshot();
    ExportSnapshot(const ExportSnapshot&) = delete;
    ExportSnapshot& operator=(const ExportSnapshot&) = delete;

    const std::shared_ptr<Project>& project() const { return pair_.first; }
    const std::shared_ptr<ProjectMapping>& mapping() const { return pair_.second; }
    /// Removes the snapshot now; later calls do nothing.
    void release();

private:
    std::pair<std::shared_ptr<Project>, std::shared_ptr<ProjectMapping>> pair_;
};

/// One export running on a worker beside the window. The window owns it from the start of the
/// worker until the outcome is handled: the worker runs `work` with `progress` installed and
/// writes only `failure`; everything else is the GUI thread's.
struct ExportJob {
    std::filesystem::path target;
    /// The worker's part; raises on failure.
    std::function<void()> work;
    /// The GUI thread's part once the worker has ended and the export was not stopped: true when
    /// the work ended without raising.
    std::function<void(bool ok)> finish;
    /// What the worker reads and must outlive it (the snapshot).
    std::shared_ptr<ExportSnapshot> snapshot;

    WorkProgress progress;
    std::thread thread;
    std::exception_ptr failure;
    /// The export's hold on the operation token: a load, a save or a second export waits for it.
    OpToken::Lease lease;
    /// The status line's refresh while the worker runs.
    std::unique_ptr<wxTimer> timer;

    ~ExportJob();
};
