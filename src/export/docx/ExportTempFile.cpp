/*
 * Composes a path in the temporary folder and deletes whatever file stands there on destruction.
 */
#include "export/docx/ExportTempFile.h"

#include "utils/TempFolder.h"

#include <Poco/TemporaryFile.h>

#include <system_error>

ExportTempFile::ExportTempFile(const std::string& extension)
    : path_(Poco::TemporaryFile::tempName(TempFolder::get().string()) + extension) {}

ExportTempFile::~ExportTempFile() {
    // With an error code the removal does not throw, so a missing file cannot raise from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}
