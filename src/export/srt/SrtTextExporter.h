#pragma once

#include "export/docx/TextExporter.h"
#include "export/srt/SrtCue.h"

#include <string>

/// Writes a text as a SubRip subtitle file (".srt"): UTF-8 with a byte order mark, CR LF line
/// ends, the cues of `SrtCueBuilder`. As a text exporter it also serves the archive of all texts.
class SrtTextExporter : public TextExporter {
public:
    explicit SrtTextExporter(const SrtExportOptions& options = SrtExportOptions())
        : options_(options) {}

    void setWithPersonLabels(bool on) { options_.withPersonLabels = on; }
    void setSplitLongParagraphs(bool on) { options_.splitLongParagraphs = on; }
    void setMaxCueChars(int chars) { options_.maxCueChars = chars; }
    void setMaxCueDurationMillis(long millis);
    const SrtExportOptions& getOptions() const { return options_; }

    /// ".srt".
    std::string getDefaultExtension() override { return ".srt"; }

    /// The whole file content: the byte order mark, then per cue its number, its times, its text
    /// and an empty line, every line ending in CR LF. Only the mark for a text without words.
    std::string buildSrtSource(const std::shared_ptr<Text>& text) const;

    /// Writes the content atomically. Raises std::runtime_error when the file cannot be
    /// written; an existing target then stays unchanged.
    void doExport(const std::shared_ptr<Text>& text, const std::filesystem::path& target) override;
    /// The file's bytes for an archive, built in memory (the content's line ends are CR LF
    /// already, so they are the bytes `doExport` writes).
    std::string exportToBytes(const std::shared_ptr<Text>& text) override {
        return buildSrtSource(text);
    }

private:
    SrtExportOptions options_;
};
