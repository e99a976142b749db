/*
 * Constructs document ranges and zero-length positions as thin layers over Passage and gives
 * ranges an order for sorting.
 */
#include "data/DocRange.h"

#include "data/Document.h"
#include "data/DocumentRegistry.h"

DocRange::DocRange() : DocRange(DocumentRegistry::getNullDocument(), Range(0, 0)) {}

DocRange::DocRange(const std::shared_ptr<Document>& document, const Range& range)
    : Passage(document, range) {
    initType(typeBits(PassageType::Passage), PassageType::DocRange);
}

std::shared_ptr<Passage> DocRange::clone() const {
    return std::make_shared<DocRange>(*this);
}

std::string DocRange::toString() const {
    return "DocRange (" + std::to_string(getStart()) + ", " + std::to_string(getLength()) + ")";
}

bool DocRange::compare(const DocRange& a, const DocRange& b) {
    const Document* da = a.getDocument().get();
    const Document* db = b.getDocument().get();
    // The order between documents follows their addresses, so it is arbitrary; std::less gives a
    // total order even for unrelated objects, which a plain < does not promise.
    if (da != db)
        return std::less<const Document*>()(da, db);
    return a.getRange() < b.getRange();
}

const DocPos DocPos::NULL_POS{DocPos::NoDocument{}};

DocPos::DocPos(const std::shared_ptr<Document>& document, int pos)
    : DocRange(document, Range(pos, 0)) {}

// The empty pointer sets NULL_POS apart from a default DocPos, which points to the registry's null
// document.
DocPos::DocPos(NoDocument) : DocRange(nullptr, Range(0, 0)) {}
