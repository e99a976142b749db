#pragma once

#include "export/srt/SrtCue.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <cstdint>
#include <memory>
#include <vector>

class Person;
class Text;

/// Computes the subtitles of a text: every word gets a display time span from the text's
/// timestamps, the words are grouped by paragraph and speaker, and each group becomes one cue
/// or, with splitting on, as many cues as the character and duration limits need. Holds only
/// its options; every operation is free of state, so one builder may serve any number of texts.
class SrtCueBuilder {
public:
    /// One word of a text.
    struct WordData {
        int32_t startMillis = 0;
        int32_t endMillis = 0;
        Range range;
        kastr text;
        /// The speaker; empty when none is marked or the speaker no longer belongs to the text.
        std::shared_ptr<Person> person;
        /// The paragraph of the word's first character.
        int32_t paragraphIndex = 0;
    };

    explicit SrtCueBuilder(const SrtExportOptions& options) : options_(options) {}

    /// The cues of the text in order, numbered from 1; none for a null text or one without words.
    std::vector<SrtCue> build(const std::shared_ptr<Text>& text) const;
    /// The cues of words in content order: a new cue starts at each new paragraph and each
    /// change of speaker; numbers run from 1 without gaps.
    std::vector<SrtCue> buildCues(std::vector<WordData> words) const;

    /// The words of the text in content order with their display times: a word ends at the
    /// earlier of the next later word time and the next later timestamp, or lasts the minimum
    /// duration when there is neither. A word's text takes the parentheses that enclose it
    /// ("(laughs)"). In a text without timestamps the words get times spread over the
    /// recording's length (`SrtExportOptions::mediaLength`) by their place in the text, the last
    /// one lasting to the recording's end; raises `SrtWithoutTimesError` when that length is
    /// unknown.
    std::vector<WordData> buildWords(const std::shared_ptr<Text>& text) const;
    /// Whether adding the next word to the current words breaks the character or the duration
    /// limit (both strict); never for empty current words.
    bool wouldExceedCueLimits(const std::vector<WordData>& current, const WordData& next) const;
    /// The cues of one run of words of one paragraph and speaker, numbered from nextIndex,
    /// which advances by the number of cues.
    std::vector<SrtCue> buildSegmentCues(const std::vector<WordData>& words,
                                         int32_t& nextIndex) const;
    /// One cue of the words (at least one): from the first word's start to the last word's end,
    /// lasting at least the minimum duration.
    SrtCue buildCue(const std::vector<WordData>& words, int32_t index) const;

    /// The words' texts separated by one blank, none before a word that starts with one of
    /// "!,.:;?"; empty words are skipped.
    static kastr joinWords(const std::vector<WordData>& words);
    /// The text with the person's name, ":" and a blank before it, when enabled and a person
    /// is given.
    static kastr withPersonLabel(const kastr& text, const std::shared_ptr<Person>& person,
                                 bool enabled);
    /// "HH:MM:SS,mmm"; the hours are not wrapped at 24 and may take more digits; a negative
    /// value is written as 0.
    static kastr formatTimestamp(int32_t millis);
    /// Both point to the same person, or both are empty.
    static bool isSameSpeaker(const std::shared_ptr<Person>& a, const std::shared_ptr<Person>& b);

private:
    /// wouldExceedCueLimits with the current words already joined.
    bool wouldExceed(const kastr& currentJoined, int32_t currentStart, const WordData& next) const;

    SrtExportOptions options_;
};
