/*
 * Turns the cues SrtCueBuilder makes from a text into one string in memory, which goes to disk
 * through FileUtils or out as bytes for an archive. Both ways share buildSrtSource, so a change
 * there changes both outputs.
 */
#include "export/srt/SrtTextExporter.h"

#include "export/srt/SrtCueBuilder.h"
#include "files/FileUtils.h"
#include "utils/Converter.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

void SrtTextExporter::setMaxCueDurationMillis(long millis) {
    // long has 64 bits on some platforms: a plain cast of 3000000000 would wrap to a negative
    // duration, while the clamp gives 2147483647.
    options_.maxCueDurationMillis = static_cast<int32_t>(std::clamp<long>(
        millis, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string SrtTextExporter::buildSrtSource(const std::shared_ptr<Text>& text) const {
    std::string source = "\xEF\xBB\xBF";
    // Copies unit by unit, which is right for ASCII alone; the cue text goes through the Converter
    // instead.
    const auto toUtf8 = [](const kastr& ascii) { return std::string(ascii.begin(), ascii.end()); };
    for (const auto& cue : SrtCueBuilder(options_).build(text)) {
        source += std::to_string(cue.index);
        source += "\r\n";
        source += toUtf8(SrtCueBuilder::formatTimestamp(cue.startMillis));
        source += " --> ";
        source += toUtf8(SrtCueBuilder::formatTimestamp(cue.endMillis));
        source += "\r\n";
        source += Converter::kastr2str(cue.text);
        source += "\r\n\r\n";
    }
    return source;
}

void SrtTextExporter::doExport(const std::shared_ptr<Text>& text,
                               const std::filesystem::path& target) {
    if (!FileUtils::writeTextFile(buildSrtSource(text), target))
        throw std::runtime_error("Could not write the subtitle file " + target.string());
}
