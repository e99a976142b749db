#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class Text;
struct json_t;

/// Writes the result of an automatic transcription (a JSON document of recognised words and
/// punctuation with times, confidences and speaker labels) at the end of a text: one paragraph
/// per speaker turn, opened by the speaker marker of a person made for the speaker label, words
/// separated by blanks, punctuation attached to the piece before it, visible timestamps at
/// paragraph starts and ends by the placement, pause marks between words by the pause type, and
/// the media time of every word as invisible timestamps at its start and end.
///
/// The result comes from outside: it is read within a size limit and one token object at a time
/// (never as a tree of the whole document), members of the wrong kind are
/// read as absent, times that are not finite or lie outside 0 to 2^31-1 ms count as missing, and
/// a missing time gives no timestamp and no pause test. Marker characters and paragraph
/// separators inside a token become nothing and a blank, so the text keeps its invariants.
///
/// Static operations; GUI thread only (the leading-blank flag is shared state).
class JsonImporter {
public:
    /// The importer's view of a job's transcript options.
    struct Options {
        enum Placement {
            BEGIN_OF_PARAGRAPH = 0,
            END_OF_PARAGRAPH = 1,
            BEGIN_AND_END_OF_PARAGRAPH = 2,
            NOWHERE = 3
        };
        enum Pause { FIX = 0, DOTS_PER_SECOND = 1, NUMBER_PER_SECOND = 2, NONE = 3 };
        int placement = NOWHERE;
        int pauseType = NONE;
        /// Milliseconds; a gap must be longer than this for a pause mark.
        long pauseThreshold = 3000;
    };

    /// One token object of the result. Times in milliseconds, -1 when missing.
    struct Token {
        std::string content;
        std::string speaker;
        int startTime = -1;
        int endTime = -1;
        /// 0 no kind, 1 word, 2 punctuation.
        int type = 0;
    };

    /// The largest result accepted, in bytes (a three-hour result is about 5 MB).
    static constexpr std::size_t kMaxResultBytes = 64u * 1024 * 1024;
    /// The most dots a pause mark of `DOTS_PER_SECOND` holds, whatever the gap.
    static constexpr long kMaxPauseDots = 100;

    /// Why the bytes cannot be imported (too large, not JSON, not an object), or nothing when
    /// they can. `importToText` writes nothing for bytes this refuses.
    static std::optional<std::string> checkResult(const std::string& json);

    /// Writes the result at the end of the text. Persons are made through commands, so that
    /// they belong to the caller's undo step; the text itself is written directly. Bytes that
    /// `checkResult` refuses are logged and change nothing; a result without a token of a kind
    /// writes nothing. Never throws for any input (only when the model itself fails).
    static void importToText(const std::string& json, const std::shared_ptr<Text>& text,
                             const Options& options);

    /// The token of one token object of "results" (no kind for anything but an object).
    static Token tokenOf(const json_t* object);

    /// While true, the next piece is written without a leading blank.
    static bool nextTokenWithoutLeadingWhitespace;
};
