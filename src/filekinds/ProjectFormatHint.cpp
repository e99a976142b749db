/*
 * Chooses the hint for an opened project file from its extension and format version, and maps that
 * hint to a text key.
 */
#include "filekinds/ProjectFormatHint.h"

namespace {
constexpr int CURRENT_FORMAT_VERSION = 3;
}

ProjectFormatHint projectFormatHint(const std::filesystem::path& file,
                                    std::optional<int> fileVersion) {
    const std::filesystem::path ext = file.extension();
    // A missing version must be caught here, because the comparisons below dereference
    // `fileVersion`. The extension wins over the number: "study.ka" with version 3 is still OLDER.
    if (ext == ".ka" || ext == ".kav3" || !fileVersion)
        return ProjectFormatHint::OLDER;
    if (*fileVersion > CURRENT_FORMAT_VERSION)
        return ProjectFormatHint::NEWER;
    if (*fileVersion == CURRENT_FORMAT_VERSION)
        return ProjectFormatHint::NONE;
    return ProjectFormatHint::OLDER;
}

const char* projectFormatHintKey(ProjectFormatHint hint) {
    switch (hint) {
    case ProjectFormatHint::OLDER:
        return "OLD_FORMAT_HINT";
    case ProjectFormatHint::NEWER:
        return "NEW_FORMAT_HINT";
    case ProjectFormatHint::NONE:
        break;
    }
    return nullptr;
}
