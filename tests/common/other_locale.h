#pragma once

// Running a piece of a test under another locale. The locale is made with localedef into a
// private folder and used in a child process, so the test process itself stays in its locale.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace katest {

/// Makes the system locale `name` (for example "de_DE") as `name`.UTF-8 in `folder`; false when
/// localedef fails.
inline bool makeLocale(const std::filesystem::path& folder, const std::string& name) {
    const std::string make = "mkdir -p '" + folder.string() + "' && localedef -i " + name +
                             " -f UTF-8 '" + folder.string() + "/" + name + ".UTF-8'";
    return std::system(make.c_str()) == 0;
}

/// Makes the Turkish locale (tr_TR.UTF-8) in `folder`; false when localedef fails.
inline bool makeTurkishLocale(const std::filesystem::path& folder) {
    return makeLocale(folder, "tr_TR");
}

/// Runs `produce` in a child process whose environment names the locale (LOCPATH, LC_ALL) and
/// returns what it produced, or nothing when the child failed. `produce` switches the process to
/// the locale itself (setlocale, or the toolkit's locale), as the program would.
template <typename Produce>
std::optional<std::string> outputInLocale(const std::filesystem::path& locales, const char* locale,
                                          Produce produce) {
    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        close(channel[0]);
        setenv("LOCPATH", locales.c_str(), 1);
        setenv("LC_ALL", locale, 1);
        const std::string text = produce();
        const bool written =
            write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    std::string received;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return received;
}

} // namespace katest
