#pragma once

#include "utils/kastr.h"

#include <optional>

/// Turns document content into the plain text sent to the AI assistant, and cleans up its
/// answers. Works on its own copy of the text; every step changes that copy and returns the
/// transformer, so steps chain: ContentTransformer(text).toAIQuery(1).result().
///
/// White space is the Unicode White_Space class without the no-break spaces (as ICU's
/// u_isWhitespace decides it), independent of the process locale.
class ContentTransformer {
public:
    explicit ContentTransformer(kastr text) : text(std::move(text)) {}

    ContentTransformer& trimTrailingWhitespace();
    ContentTransformer& trimLeadingWhitespace();
    ContentTransformer& trim();
    /// Removes the white space directly before each line feed; a last line without a line feed
    /// keeps its trailing white space.
    ContentTransformer& trimWhitespaceBeforeNewlines();
    /// CR LF and then every remaining CR become LF.
    ContentTransformer& normalizeLineEndings();
    /// Every paragraph separator becomes two line feeds.
    ContentTransformer& convertParagraphsToNewlines();
    /// Runs of paragraph separators become one.
    ContentTransformer& collapseConsecutiveParagraphs();
    /// Runs of three or more line feeds become two.
    ContentTransformer& collapseMultipleNewlines();
    /// Puts "[n] " before each paragraph, counting from startNumber. A paragraph starts the
    /// text and follows each paragraph separator and each pair of line feeds; a single line feed
    /// does not start one. Afterwards getLastParagraphNumber is the number the next paragraph
    /// would get.
    ContentTransformer& addParagraphNumbers(int startNumber);

    ContentTransformer& toAIQuery(int startNumber);
    ContentTransformer& toAIContribution();
    ContentTransformer& prepareForTransmission();

    kastr result() const { return text; }
    std::optional<int> getLastParagraphNumber() const { return lastParagraphNumber; }

    static bool isWhitespace(kachar c);

private:
    kastr text;
    std::optional<int> lastParagraphNumber;
};
