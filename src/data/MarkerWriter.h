#pragma once

#include "utils/TextReplacementMap.h"
#include "utils/kastr.h"

#include <wx/string.h>

#include <optional>
#include <string>
#include <vector>

class Document;
class Range;

/// How `MarkerWriter` writes a document's inline markers and separators out as text.
struct MarkerWriterOptions {
    /// What a marker that cannot be written out becomes: a speaker marker without a person, a
    /// timestamp marker without a visible timestamp of the text (or one without a value).
    enum class Unresolved {
        KEEP, ///< the marker character stays (the program's own formats)
        DROP  ///< left out (formats for other programs, where a marker shows as a box)
    };
    /// What a UTF-16 surrogate without its partner becomes.
    enum class LoneSurrogate { KEEP, REPLACE, DROP };

    /// The notation of timestamps (`Timestamp::formatMillis`); empty: the configured format.
    wxString timestampNotation;
    /// Timestamps as the text displays them (its time offset added) rather than as stored.
    bool displayTimes = true;
    /// Speaker markers that have a person written as the name, ":" and a blank; false: every
    /// speaker marker counts as unresolved.
    bool speakerNames = true;
    Unresolved unresolved = Unresolved::KEEP;
    /// What each paragraph separator (U+2029) becomes; nothing: it stays.
    std::optional<kastr> paragraphBreak;
    /// A lone carriage return becomes a line feed and a carriage return before a line feed is
    /// left out, so that every line ends in one line feed.
    bool unifyLineEnds = false;
    /// REPLACE writes U+FFFD.
    LoneSurrogate loneSurrogates = LoneSurrogate::KEEP;
};

/// Writes the content of a document's range as plain text with its markers written out
/// (timestamps in a notation, speakers as their names) in one pass over the range, so that the
/// time grows with the length and the number of markers, not with their product. Every export
/// and copy that hands text to a reader or another program writes markers through here.
///
/// Reads the document, its timestamps and the person registry; runs on the thread that owns the
/// project data (or one the owner waits for). The range is clamped to the content. When a text
/// holds more than one visible timestamp at a position, the first one stands for the marker.
class MarkerWriter {
public:
    /// The written text. With `edits`, also the edits that turn the range's content (positions
    /// relative to the range's start) into the written text, in ascending order, for a
    /// `TextReplacementMap`: a marker written as n > 1 units keeps its own unit and inserts
    /// n - 1 after it; a unit that is left out is replaced by nothing.
    static kastr write(const Document& document, const Range& range,
                       const MarkerWriterOptions& options,
                       std::vector<TextReplacementMap::Edit>* edits = nullptr);
    /// The written text as UTF-8; lone surrogates are always left out.
    static std::string writeUtf8(const Document& document, const Range& range,
                                 MarkerWriterOptions options);
};
