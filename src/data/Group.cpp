#include "data/Group.h"

#include "data/AIDialog.h"
#include "data/ModelLog.h"
#include "data/Text.h"
#include "utils/HashCode.h"

Group::Group(const kastr& name, const std::shared_ptr<Project>& project)
    : DataItem(project), name_(name) {
    initType(typeBits(DataItemType::Memoable), DataItemType::Group);
}

int Group::indexOf(const Groupable* member) const {
    if (!member)
        return -1;
    for (size_t i = 0; i < members_.size(); ++i) {
        auto m = members_[i].lock();
        if (m.get() == member)
            return static_cast<int>(i);
    }
    return -1;
}

bool Group::add(const std::weak_ptr<Groupable>& member) {
    auto m = member.lock();
    if (!m || indexOf(m.get()) >= 0)
        return false;
    members_.push_back(member);
    return true;
}

bool Group::insert(const std::weak_ptr<Groupable>& member, int index) {
    auto m = member.lock();
    if (!m || indexOf(m.get()) >= 0)
        return false;
    if (index < 0 || index >= static_cast<int>(members_.size()))
        members_.push_back(member);
    else
        members_.insert(members_.begin() + index, member);
    return true;
}

bool Group::remove(const std::weak_ptr<Groupable>& member) {
    return remove(member.lock().get());
}

bool Group::remove(const Groupable* member) {
    const int i = indexOf(member);
    if (i < 0)
        return false;
    members_.erase(members_.begin() + i);
    return true;
}

std::weak_ptr<Groupable> Group::getSuccessor(const Groupable* member) const {
    const int i = indexOf(member);
    if (i < 0 || i + 1 >= static_cast<int>(members_.size()))
        return {};
    return members_[i + 1];
}

bool Group::contains(const Groupable* member) const {
    return indexOf(member) >= 0;
}

void Group::moveMember(const Groupable* member, const Groupable* other, RelativePosition position) {
    if (position != RelativePosition::BEFORE && position != RelativePosition::AFTER) {
        logModelWarning("Group::moveMember: Invalid RelativePosition");
        return;
    }
    const int from = indexOf(member);
    if (from < 0) {
        logModelWarning(position == RelativePosition::BEFORE
                            ? "Group::moveBefore: GroupMember not in group"
                            : "Group::moveMemberAfter: GroupMember not in group");
        return;
    }
    std::weak_ptr<Groupable> moved = members_[from];
    members_.erase(members_.begin() + from);
    const int target = indexOf(other);
    if (position == RelativePosition::BEFORE) {
        if (target < 0)
            members_.push_back(moved);
        else
            members_.insert(members_.begin() + target, moved);
    } else {
        if (!other)
            members_.insert(members_.begin(), moved);
        else if (target < 0)
            members_.push_back(moved);
        else
            members_.insert(members_.begin() + target + 1, moved);
    }
}

std::shared_ptr<Text> Group::getTextByName(const kastr& name) const {
    for (const auto& w : members_) {
        auto text = std::dynamic_pointer_cast<Text>(w.lock());
        if (text && text->getTitle() == name)
            return text;
    }
    return nullptr;
}

int Group::hashCode() const {
    HashCode h;
    h.add(getId());
    return h.getHashCode();
}

std::string Group::toString() const {
    return "Group " + std::to_string(getId());
}

std::vector<std::shared_ptr<Text>> Group::getTextContent() const {
    std::vector<std::shared_ptr<Text>> texts;
    for (const auto& w : members_) {
        auto member = w.lock();
        if (auto text = std::dynamic_pointer_cast<Text>(member)) {
            texts.push_back(text);
        } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(member)) {
            if (dialog->getOriginal())
                texts.push_back(dialog->getOriginal());
            if (dialog->getDialogText())
                texts.push_back(dialog->getDialogText());
        }
    }
    return texts;
}
