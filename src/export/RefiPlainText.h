#pragma once

#include "utils/TextReplacementMap.h"

#include <memory>
#include <string>

class Document;

/// The plain text of a document as a REFI-QDA source (the ".txt" entry of an archive) together
/// with the map from content positions to positions in that text, built in one pass so that
/// the two always agree.
///
/// The text is the content with: each visible timestamp marker of a text written as its
/// notation in the configured timestamp format; each speaker marker that has a person written
/// as the person's name and ": "; each paragraph separator, line feed, lone carriage return
/// and carriage return + line feed written as one line feed; a lone surrogate written as
/// U+FFFD. Every other unit (invisible timestamp markers and speaker markers without a person
/// included) stays as it is, one for one.
class RefiPlainText {
public:
    explicit RefiPlainText(const Document& document);

    /// The exported text (UTF-16).
    const std::u16string& text() const { return text_; }
    /// The exported text as UTF-8 without byte-order mark.
    std::string utf8() const;

    /// The REFI-QDA position ("startPosition", "endPosition") of a content position. The marker
    /// character at m maps to the first character of its expansion, m + 1 to the character after
    /// it. The standard counts positions in the exported text; this program counts UTF-16 code
    /// units, as the exports of other programs do, and this is the one place that decides the
    /// unit (see `countsCodePoints`).
    int exportPosition(int contentPosition) const;

    /// False: positions count UTF-16 code units. Set to true to count code points instead.
    static constexpr bool countsCodePoints = false;

private:
    std::u16string text_;
    TextReplacementMap map_;
};
