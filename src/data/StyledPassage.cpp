/*
 * Splits a document into runs of constant style by sampling the style once at each border of the
 * style ranges, since it stays the same between two borders. The borders go into a sorted set, and
 * a sweep over it merges neighbouring stretches of equal style. Each finished run of non-zero
 * style becomes a passage holding the document, its range and the flags.
 */
#include "data/StyledPassage.h"

#include "data/Document.h"
#include "utils/Markers.h"

#include <algorithm>
#include <set>

StyledPassage::StyledPassage(const std::shared_ptr<Document>& document, const Range& range,
                             int style)
    : DocRange(document, range), style_(style) {
    initType(typeBits(PassageType::Passage, PassageType::DocRange), PassageType::StyledPassage);
}

std::vector<std::shared_ptr<StyledPassage>>
StyledPassage::createStyledPassages(const std::shared_ptr<Document>& document) {
    std::vector<std::shared_ptr<StyledPassage>> result;
    if (!document)
        return result;
    const StyleList& styles = document->getStyles();
    const int size = document->getContentLength();
    // The style can change only at the borders of style ranges.
    std::set<int> borders{0, size};
    for (int flag : StyleList::styleTypes)
        for (const Range& r : styles.getStyleRanges(flag)) {
            // Clamped so that a style range reaching past the content adds no border outside 0 to
            // size.
            borders.insert(std::clamp(r.getStart(), 0, size));
            borders.insert(std::clamp(r.getEnd(), 0, size));
        }
    int runStart = 0;
    int runStyle = 0;
    auto flush = [&](int end) {
        // A run 0 to 6 with the separator at 5 ends at 5. A run holding just a separator shrinks
        // to nothing and is dropped by the next check.
        int e = end;
        if (runStyle != 0 && e > runStart && document->getContent()[e - 1] == PAR_CHAR)
            --e;
        if (runStyle != 0 && e > runStart)
            result.push_back(
                std::make_shared<StyledPassage>(document, Range(runStart, e - runStart), runStyle));
    };
    for (auto it = borders.begin(); it != borders.end() && *it < size; ++it) {
        const int style = styles.getStyle(*it);
        if (style != runStyle) {
            flush(*it);
            runStart = *it;
            runStyle = style;
        }
    }
    // The loop ends before size, so the last run is still open here.
    flush(size);
    return result;
}
