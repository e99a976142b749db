/*
 * Ties a passage to a shared code, orders such passages by range and code id, and exchanges the
 * code between a notice before and one after the change.
 */
#include "data/Coding.h"

#include "data/Code.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"

Coding::Coding(const std::shared_ptr<Document>& document, const Range& range,
               const std::shared_ptr<Code>& code)
    : Passage(document, range), code_(code) {
    initType(typeBits(PassageType::Passage), PassageType::Coding);
}

std::shared_ptr<Passage> Coding::clone() const {
    return std::make_shared<Coding>(*this);
}

bool Coding::isLessThen(const Passage& other) const {
    if (getRange() != other.getRange())
        return getRange() < other.getRange();
    auto otherCoding = dynamic_cast<const Coding*>(&other);
    if (!otherCoding)
        return false;
    // A coding without code counts as id 0. At the same range, code 7 comes before code 9, and a
    // passage of another kind is not ordered against a coding here.
    const int a = code_ ? code_->getId() : 0;
    const int b = otherCoding->code_ ? otherCoding->code_->getId() : 0;
    return a < b;
}

std::string Coding::toString() const {
    return "Coding " + std::to_string(getId()) + " (" + std::to_string(getStart()) + ", " +
           std::to_string(getLength()) + ") code " + std::to_string(code_ ? code_->getId() : 0);
}

void Coding::setCode(const std::shared_ptr<Code>& code) {
    if (code == code_)
        return;
    // Empty for a coding not held in a shared pointer: then nobody can observe it.
    auto self = std::dynamic_pointer_cast<Passage>(weak_from_this().lock());
    PassageEvent event(self, EditMode::CHANGE, PassageEvent::CODE);
    PassageRegistry::beforeUpdateNotification(event);
    code_ = code;
    // The code id is part of the sort order, so the coding must be placed anew after the
    // assignment and before observers hear of the change.
    PassageRegistry::passageCodeChanged(*this);
    PassageRegistry::updateNotification(event);
}
