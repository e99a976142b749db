/*
 * Tags a document range as Paragraph, still counted as Passage and DocRange.
 */
#include "data/Paragraph.h"

Paragraph::Paragraph(const std::shared_ptr<Document>& document, const Range& range)
    : DocRange(document, range) {
    initType(typeBits(PassageType::Passage, PassageType::DocRange), PassageType::Paragraph);
}
