/*
 * Answers questions about the data model for drop handling, with a null document, project or item
 * giving a plain result instead of a failure.
 */
#include "gui/pgf/dnd/DropModelQueries.h"

#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"

namespace dropmodel {

std::size_t personCount(const Document* document) {
    return document ? PersonRegistry::getPersons(document).size() : 0;
}

int groupMemberCount(const DataItem& item, int groupId) {
    const std::shared_ptr<Project> project = item.getProject();
    const std::shared_ptr<Group> group =
        project ? GroupRegistry::getGroup(project, groupId) : nullptr;
    // An existing group without members gives 0, which keeps -1 distinct.
    return group ? static_cast<int>(group->getMember().size()) : -1;
}

bool isGroup(const std::shared_ptr<DataItem>& item) {
    return std::dynamic_pointer_cast<Group>(item) != nullptr;
}

} // namespace dropmodel
