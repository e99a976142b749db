#pragma once

#include <filesystem>
#include <vector>

/// The program's temporary working folder (WIN_KAV_TMP): zip-based files (DOCX export and
/// import, REFI-QDA archives) are packed and unpacked in it.
///
/// One private folder per process, made with mkdtemp (mode 0700, unpredictable name carrying
/// the process id, "tmp-<pid>-XXXXXX") on first use, never during static initialisation, under
/// "<user cache folder>/ka" ($XDG_CACHE_HOME or
/// ~/.cache: disk-backed, as archives with media can be large), falling back to
/// "$XDG_RUNTIME_DIR/ka" and then to the system temporary folder. Another instance of the
/// program never sees or removes it. At exit the folder is removed with its content; symbolic
/// links inside it are removed, never followed. A child made by fork() gets a folder of its own
/// and leaves its parent's alone.
///
/// All operations are thread-safe.
class TempFolder {
public:
    /// The folder, created on the first call. Throws std::filesystem::filesystem_error when no
    /// folder can be created anywhere; a later call tries again.
    static std::filesystem::path get();

    /// Whether this process has created its folder (and not removed it since).
    static bool isCreated();

    /// Removes the folders that runs which no longer run left behind (a crashed run cannot
    /// remove its own): folders of this user whose name carries a process id ("tmp-<pid>-...")
    /// that is not among `runningIds`; this process's own folder always stays. Returns how
    /// many were removed; what cannot be removed is skipped.
    static int removeFoldersOfEndedRuns(const std::vector<int>& runningIds);

    /// Removes the folder and everything in it, if this process created it; the next get()
    /// creates a new one. Runs automatically at normal exit. Returns false, keeping what could not
    /// be removed, when removal fails.
    static bool remove();
};
