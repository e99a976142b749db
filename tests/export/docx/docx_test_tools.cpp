/*
 * Runs the DOCX check script through the shell; `mode` goes in unquoted, so it must be a plain
 * word.
 */
#include "docx_test_tools.h"

#include "common/test_paths.h"

namespace katest {

CommandResult docxCheck(const std::string& mode, const std::filesystem::path& file) {
    return runCommand("/usr/bin/python3 " + shellQuote(KA_DOCX_CHECK) + " " + mode + " " +
                      shellQuote(file.string()));
}

} // namespace katest
