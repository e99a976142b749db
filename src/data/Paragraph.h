#pragma once

#include "data/DocRange.h"

/// One paragraph of a document: from its start to the next paragraph's start (its separator
/// included), the last one to the end of the content.
class Paragraph : public DocRange {
public:
    Paragraph(const std::shared_ptr<Document>& document, const Range& range);
};
