#include "data/Selection.h"

Selection::Selection(const std::shared_ptr<Document>& document, const Range& range)
    : Passage(document, range) {
    initType(typeBits(PassageType::Passage), PassageType::Selection);
}

std::shared_ptr<Passage> Selection::clone() const {
    return std::make_shared<Selection>(*this);
}

std::string Selection::toString() const {
    return "Selection (" + std::to_string(getStart()) + ", " + std::to_string(getLength()) + ")";
}
