#pragma once

#include "utils/ContentTransformer.h"
#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>
#include <string>
#include <vector>

class Document;

/// A border of a style run: where a run of one style flag begins (start) or ends.
struct PositionStyleEvent {
    PositionStyleEvent(int position, int style, bool start)
        : position(position), style(style), start(start) {}

    int position;
    int style; ///< one flag of `StyleList::styleTypes`
    bool start;

    bool operator==(const PositionStyleEvent&) const = default;
};

/// By position; at an equal position an end before a start; then by style value.
bool compare_pos_start_style(const PositionStyleEvent& a, const PositionStyleEvent& b);

/// Static helpers around the content convention: U+2029 ends a paragraph, "\n" breaks a line,
/// and the paragraph starts are 0 followed by the position after each separator.
class DocumentUtils {
public:
    /// Every index of U+2029 in the text plus shift, ascending.
    static std::vector<int> getShiftedParagraphSeparators(const kastr& text, int shift);
    static std::vector<int> getParagraphSeparators(const kastr& text);
    static std::vector<int> getParagraphSeparators(const Document& document);
    /// The positions right after each separator (the start 0 is not part of it).
    static std::vector<int> getParaStartsFromParaSeps(const kastr& text);
    /// Whether the document's paragraph starts are one more than its separators and each
    /// separator + 1 is the next start (the first start is not compared).
    static bool validateParagraphs(const Document& document);
    /// Every index of "\n", ascending.
    static std::vector<int> getNewlines(const Document& document);
    /// The document as UTF-8 plain text (`MarkerWriter`): every paragraph separator and line
    /// break as "\n", timestamps in the configured notation (with display times, the text's
    /// offset applied), speakers as "Name: "; markers without value and lone surrogates are
    /// left out.
    static std::string extractPlainText(const std::shared_ptr<Document>& document,
                                        bool displayTimes);
    /// The style runs inside the range as begin and end events, sorted by
    /// `compare_pos_start_style`.
    static std::vector<PositionStyleEvent> buildStyleEventList(const Document& document,
                                                               const Range& range);
    /// A transformer over a copy of the text.
    static ContentTransformer transform(const kastr& text);
    /// "\r\n", then "\r" become "\n"; then "\n\n" becomes U+2029. Returns the paragraph starts
    /// after the separators of the changed text.
    static std::vector<int> convertDoubleNewlineToParaStart(kastr& text);
    /// "\r\n", "\r" and "\n" each become U+2029. Returns the starts after the separators.
    static std::vector<int> convertNewlineToParaStart(kastr& text);
};
