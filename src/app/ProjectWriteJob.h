#pragma once

#include "utils/OpToken.h"
#include "utils/WorkProgress.h"

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

class Project;

/// One write of a snapshot on a worker. The window owns it until the result is handled: the
/// worker reads only `snapshot`, `filePath` and writes only `ok` and `progress` (installed as
/// its thread's progress; the GUI thread shows it).
struct ProjectWriteJob {
    std::thread thread;
    std::shared_ptr<Project> snapshot;
    wxString path;
    std::filesystem::path filePath;
    std::atomic<bool> ok{false};
    WorkProgress progress;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    /// The save's hold on the operation token; released on the GUI thread after the result.
    OpToken::Lease lease;

    /// Waits for the worker and removes the snapshot. GUI thread.
    void finish();
};
