/*
 * Creates a speaker as a memoable project item, renames it with a fresh modification stamp, and
 * labels it by id rather than name.
 */
#include "data/Person.h"

#include "data/Document.h"

Person::Person(const kastr& name, const std::shared_ptr<Document>& document,
               const std::shared_ptr<Project>& project)
    : DataItem(project), name_(name), parent_(document) {
    initType(typeBits(DataItemType::Memoable), DataItemType::Person);
}

void Person::setName(const kastr& name) {
    name_ = name;
    touch();
}

std::string Person::toString() const {
    return "Person " + std::to_string(getId());
}
