#pragma once

#include <filesystem>
#include <optional>

/// What the user is told after a project file was opened.
enum class ProjectFormatHint {
    NONE,  ///< a current file: nothing to say
    OLDER, ///< written by an older version: "OLD_FORMAT_HINT", then ask to save under a new name
    NEWER, ///< written by a newer version: "NEW_FORMAT_HINT"; saving may lose content
};

/// The hint for an opened project file, from its name and the format version it carried
/// ("ka:projectVersion"; empty when the file had none). Files with the extension ".ka" or
/// ".kav3" (compared exactly) are older whatever they hold; a file without a format version is
/// older too, whatever its name (the formats that carried none all predate version 3); a
/// version above 3 is newer, 3 is current, anything lower is older.
ProjectFormatHint projectFormatHint(const std::filesystem::path& file,
                                    std::optional<int> fileVersion);

/// The text key of the hint's message; null for `NONE`.
const char* projectFormatHintKey(ProjectFormatHint hint);
