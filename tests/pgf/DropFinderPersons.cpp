// Person registry calls of the list finder tests, in a file of their own: the registry's
// header names a list-order relation that the drop headers name as well.

#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"

#include <memory>

namespace droptest {

void addPerson(const std::shared_ptr<Person>& person, const std::shared_ptr<Document>& document) {
    PersonRegistry::insert(person, document, -1, false);
}

void removePersons(const std::shared_ptr<Project>& project) {
    PersonRegistry::removeAll(project);
}

} // namespace droptest
