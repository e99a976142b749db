#include "data/Media.h"

#include "files/FileUtils.h"
#include "utils/Converter.h"

bool Media::isOk() const {
    if (mediaPath_.empty())
        return false;
    try {
        return FileUtils::isReadableFile(std::filesystem::path(Converter::kastr2str(mediaPath_)),
                                         false);
    } catch (const std::exception&) {
        // A path that is not valid UTF-16 names no file.
        return false;
    }
}
