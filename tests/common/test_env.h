#pragma once

// The path macros of the test targets (KA_TEST_DATA_DIR, KA_PROJTOOL, ...).
#include "common/test_paths.h"

#include <filesystem>
#include <optional>
#include <string>

namespace katest {

/// The private folder this test process runs in; HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
/// XDG_RUNTIME_DIR point below it. Removed when the process ends.
const std::filesystem::path& processHome();

/// When ctest gave this process a display of the test script's pool (the resource "display",
/// see scripts/test.sh), points DISPLAY at it and returns true; otherwise leaves DISPLAY as it
/// is and returns false. A display's id is its number.
bool takePoolDisplay();

/// Logs one record into a silent target, on the main thread, before any test starts a thread:
/// the toolkit's log makes its locks on first use behind guards the thread checker cannot see
/// inside the uninstrumented library, so a first record logged by a worker and the main thread
/// at once looked like a race. Call it once the toolkit is initialised.
void settleToolkitLog();

/// A fresh empty folder below processHome(), removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Sets an environment variable (a null value unsets it) for the life of the object; then
/// what was there before comes back.
class EnvironmentOverride {
public:
    EnvironmentOverride(std::string name, const char* value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

/// Reads a whole file as bytes; empty when it does not exist.
std::string readFile(const std::filesystem::path& file);
/// Writes bytes to a file, creating parent folders.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

struct CommandResult {
    int status;
    /// Standard output and standard error together.
    std::string output;
};

/// Runs a shell command and collects its output; status -1 when it could not run or did not
/// exit normally.
CommandResult runCommand(const std::string& command);
/// The text quoted for the shell.
std::string shellQuote(const std::string& text);

} // namespace katest
