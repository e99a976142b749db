#pragma once

#include <filesystem>
#include <string>

namespace katest {

struct CommandResult {
    int status;
    /// Standard output and standard error together.
    std::string output;
};

/// Runs a shell command and collects its output.
CommandResult runCommand(const std::string& command);

/// Runs the Python package reader (docx_check.py) under Debian's own Python, which has
/// python-docx and fontTools, with a mode: "package", "paragraphs" or
/// "archive".
CommandResult docxCheck(const std::string& mode, const std::filesystem::path& file);

/// The path quoted for the shell.
std::string shellQuote(const std::string& text);

} // namespace katest
