#include "docx_test_tools.h"

#include <cstdio>
#include <sys/wait.h>

namespace katest {

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult runCommand(const std::string& command) {
    CommandResult result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandResult docxCheck(const std::string& mode, const std::filesystem::path& file) {
    return runCommand("/usr/bin/python3 " + shellQuote(KA_DOCX_CHECK) + " " + mode + " " +
                      shellQuote(file.string()));
}

} // namespace katest
