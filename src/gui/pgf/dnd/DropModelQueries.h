#pragma once

#include <cstddef>

#include <memory>

class DataItem;
class Document;

/// Model look-ups of the drop position finders, kept apart from the drop headers (the model's
/// own list-order relation shares a name with the drop relation).
namespace dropmodel {

/// How many persons the document has.
std::size_t personCount(const Document* document);
/// How many members the group of that id in the item's project has; -1 when there is no such
/// group.
int groupMemberCount(const DataItem& item, int groupId);
/// Whether the item is a group.
bool isGroup(const std::shared_ptr<DataItem>& item);

} // namespace dropmodel
