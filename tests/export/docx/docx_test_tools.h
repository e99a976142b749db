#pragma once

#include "../ooxml_validate.h"
#include "common/test_env.h"

#include <filesystem>
#include <string>

namespace katest {

/// Runs the Python package reader (docx_check.py) under Debian's own Python, which has
/// python-docx and fontTools, with a mode: "package", "paragraphs" or
/// "archive".
CommandResult docxCheck(const std::string& mode, const std::filesystem::path& file);

} // namespace katest
