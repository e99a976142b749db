/*
 * Gives a test process a private home folder with environment variables pointing into it, along
 * with helpers for files, shell commands, variables and the display. The first call of
 * processHome() makes the folder and changes the environment, so it has to come before any code
 * that reads those variables. Temporary folders lie below that home and go with their objects, or
 * at the latest with the home itself. Environment changes act on the whole process, not on one
 * thread.
 */
#include "common/test_env.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <wx/log.h>

namespace fs = std::filesystem;

namespace katest {

namespace {

fs::path makeProcessHome() {
    std::string tmpl = (fs::temp_directory_path() / "kat-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so the path can be built
    // from `tmpl` only after this call.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create the test's home folder");
    fs::path home(tmpl);
    fs::create_directories(home / "config");
    fs::create_directories(home / "cache");
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    ::setenv("TMPDIR", home.c_str(), 1);
    // Never the user's session bus (and so never the user's keyring): a test that needs a bus
    // runs on a private one (tests/common/run-with-keyring.sh marks that).
    if (::getenv("KA_TEST_PRIVATE_BUS") == nullptr)
        ::setenv("DBUS_SESSION_BUS_ADDRESS",
                 ("unix:path=" + (home / "runtime" / "no-bus").string()).c_str(), 1);
    return home;
}

struct HomeHolder {
    fs::path path = makeProcessHome();
    // Runs during static destruction at normal exit; the error_code overload keeps a failed
    // removal from throwing there. A forked child has to leave with _exit, or it would delete its
    // parent's folder.
    ~HomeHolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

const fs::path& processHome() {
    static HomeHolder holder;
    return holder.path;
}

TempDir::TempDir() {
    // The counter gives tmp0, tmp1 and so on, and being atomic it keeps names distinct when
    // several threads make folders.
    static std::atomic<int> counter{0};
    path_ = processHome() / ("tmp" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& file, const std::string& bytes) {
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

CommandResult runCommand(const std::string& command) {
    CommandResult result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    // The output has been read to its end before this wait, so a command that writes a lot cannot
    // block on a full pipe. An exit code of 3 gives 3, death by a signal gives -1.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

EnvironmentOverride::EnvironmentOverride(std::string name, const char* value)
    : name_(std::move(name)) {
    // Copied, because setenv may invalidate the pointer from getenv. A variable set to an empty
    // text still counts as present and comes back empty, not unset.
    if (const char* old = std::getenv(name_.c_str()))
        previous_ = old;
    if (value)
        ::setenv(name_.c_str(), value, 1);
    else
        ::unsetenv(name_.c_str());
}

EnvironmentOverride::~EnvironmentOverride() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the text, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool takePoolDisplay() {
    // ctest describes the resources of group 0 as "id:<id>,slots:<n>" in
    // CTEST_RESOURCE_GROUP_0_<TYPE>, the type in upper case.
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
    if (!count || !given)
        return false;
    const std::string_view text(given);
    constexpr std::string_view idKey = "id:";
    if (!text.starts_with(idKey))
        return false;
    // For "id:12,slots:1" the comma is at 5, so 5 - 3 = 2 characters give "12" and DISPLAY becomes
    // ":12". Without a comma the length is huge and substr stops at the end of the text.
    const std::string_view id = text.substr(idKey.size(), text.find(',') - idKey.size());
    if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    ::setenv("DISPLAY", (":" + std::string(id)).c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}

void settleToolkitLog() {
    struct Silent : wxLog {
        void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
    };
    // Lives on the stack, so the previous target has to be active again before this function
    // returns.
    Silent silent;
    wxLog* previous = wxLog::SetActiveTarget(&silent);
    wxLogError("The test process starts.");
    wxLog::SetActiveTarget(previous);
}

} // namespace katest
