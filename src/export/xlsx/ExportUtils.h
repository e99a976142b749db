#pragma once

#include "utils/kastr.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Coding;
class Document;
class Passage;
class Range;

/// Plain UTF-8 text of passages for the exports: the quoted text with speakers and timestamps
/// written out, followed by the passage's reference in parentheses. Reads the project's
/// registries and documents, so it runs on the thread that owns the project data (or one the
/// owner waits for). Never throws for odd content: characters without a UTF-8 form (unpaired
/// surrogates) are left out.
class ExportUtils {
public:
    /// The passage's text (paragraph separators as two line feeds), a line feed, its reference
    /// in parentheses and a line feed. Empty for a passage without document.
    static std::string extractTextContent(const std::shared_ptr<Passage>& passage);
    /// The texts of the passages, two line feeds between them, trimmed of white space at both
    /// ends; empty pointers leave no trace.
    static std::string combinePassages(const std::vector<std::shared_ptr<Passage>>& passages);
    static std::string combineCodings(const std::vector<std::shared_ptr<Coding>>& codings);

    /// The document's content in the range with every speaker marker that has a person written
    /// as the name, a colon and a blank, every visible timestamp of a text as its displayed
    /// time, and every paragraph separator as `paragraphBreak`. Markers without a person or
    /// timestamp stay as they are, or are left out when `keepUnresolvedMarkers` is false (a
    /// memo has no timestamps of its own, and a lone marker would show as a box).
    static std::string writtenOutContent(const Document& document, const Range& range,
                                         std::string_view paragraphBreak,
                                         bool keepUnresolvedMarkers = true);

    /// UTF-8 of UTF-16 text, unpaired surrogates left out.
    static std::string toUtf8(const kastr& text);
};
