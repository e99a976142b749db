// Person registry calls of the list finder tests, in a file of their own: the registry's
// header names a list-order relation that the drop headers name as well.

#include "data/Document.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"

#include <memory>
#include <vector>

namespace droptest {

void addPerson(const std::shared_ptr<Person>& person, const std::shared_ptr<Document>& document) {
    PersonRegistry::insert(person, document, -1, false);
}

void removePersons(const std::shared_ptr<Project>& project) {
    PersonRegistry::removeAll(project);
}

} // namespace droptest

#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Groupable.h"
#include "data/Text.h"

namespace droptest {

std::shared_ptr<Group> makeGroup(const kastr& name, const std::shared_ptr<Project>& project,
                                 const std::vector<std::shared_ptr<Text>>& members) {
    auto group = GroupRegistry::create(name, project, -1, false);
    for (const auto& member : members)
        group->add(std::weak_ptr<Groupable>(std::static_pointer_cast<Groupable>(member)));
    return group;
}

int groupId(const std::shared_ptr<Group>& group) {
    return group->getId();
}

std::weak_ptr<Memoable> groupDrag(const std::shared_ptr<Group>& group) {
    return std::static_pointer_cast<Memoable>(group);
}

} // namespace droptest
