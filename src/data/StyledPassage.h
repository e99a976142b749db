#pragma once

#include "data/DocRange.h"

#include <memory>
#include <vector>

/// A run of text of one non-zero style (the or'ed style flags in force).
class StyledPassage : public DocRange {
public:
    StyledPassage(const std::shared_ptr<Document>& document, const Range& range, int style);

    int getStyle() const { return style_; }

    /// The style runs of the document in order: maximal stretches of one non-zero style, each
    /// cut short before a paragraph separator at its end; empty runs are left out.
    static std::vector<std::shared_ptr<StyledPassage>>
    createStyledPassages(const std::shared_ptr<Document>& document);

private:
    int style_;
};
