#pragma once

#include "common/test_env.h"
#include "common/test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The schema checker of word-processing packages, for the tests of every executable that writes
// DOCX packages (the including target defines KA_SOURCE_ROOT).
namespace katest {

/// The checker beside the checkout ("../shared/tools/ooxml-validate" from the source root, or
/// the file that the environment variable KA_OOXML_VALIDATE names, for a work tree that does
/// not sit beside the shared folder); empty where it is absent.
inline std::filesystem::path ooxmlValidator() {
    const char* named = std::getenv("KA_OOXML_VALIDATE");
    const auto checker =
        named && *named
            ? std::filesystem::path(named)
            : (std::filesystem::path(KA_SOURCE_ROOT) / ".." / "shared" / "tools" / "ooxml-validate")
                  .lexically_normal();
    std::error_code error;
    return std::filesystem::is_regular_file(checker, error) ? checker : std::filesystem::path();
}

/// Runs the checker on a package: status 0 when every WordprocessingML part validates, the
/// checker's errors in the output otherwise. Call only when `ooxmlValidator` found it.
inline CommandResult ooxmlValidate(const std::filesystem::path& file) {
    return runCommand("/usr/bin/python3 " + shellQuote(ooxmlValidator().string()) + " " +
                      shellQuote(file.string()));
}

} // namespace katest

/// Skips the test, with the reason, where the checker is absent.
#define KA_SKIP_WITHOUT_OOXML_VALIDATOR()                                                          \
    if (katest::ooxmlValidator().empty())                                                          \
    GTEST_SKIP() << "the schema checker ../shared/tools/ooxml-validate is absent"
