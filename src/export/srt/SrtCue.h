#pragma once

#include "utils/kastr.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class Text;

/// The options of the subtitle export. The first four come from the preferences; the minimum
/// duration is fixed.
struct SrtExportOptions {
    /// Each cue text starts with the speaker's name, ":" and a blank.
    bool withPersonLabels = true;
    /// A paragraph is cut into several cues where a cue would exceed the limits below.
    bool splitLongParagraphs = true;
    /// The most UTF-16 code units of a cue's text, the speaker label not counted.
    int32_t maxCueChars = 80;
    /// The longest span of a cue.
    int32_t maxCueDurationMillis = 6000;
    /// The duration of a word with no later time to end at, and the shortest cue.
    int32_t minCueDurationMillis = 300;
    /// The length of a text's recording in milliseconds, asked only for a text that has words
    /// and no timestamps: its words then get times spread over the recording by their place in
    /// the text. Unset, or no answer: the length is unknown, and such a text has no subtitles
    /// to give (`SrtWithoutTimesError`).
    std::function<std::optional<int32_t>(const Text&)> mediaLength;
};

/// Raised for a text that has words but neither timestamps nor a recording of known length:
/// every cue would start at 0.
class SrtWithoutTimesError : public std::runtime_error {
public:
    explicit SrtWithoutTimesError(kastr title)
        : std::runtime_error("the text has no timestamps and no recording of known length"),
          title_(std::move(title)) {}
    const kastr& title() const { return title_; }

private:
    kastr title_;
};

/// One subtitle: its running number (from 1), its display times and its text.
struct SrtCue {
    int32_t index = 0;
    int32_t startMillis = 0;
    int32_t endMillis = 0;
    kastr text;
    bool operator==(const SrtCue&) const = default;
};
