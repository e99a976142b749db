#pragma once

#include "data/GroupRegistryObserver.h"
#include "pinboard/Pin.h"
#include "utils/ObserverRegistration.h"

#include <memory>

/// The pin of a group's comments: the group's entity row in the header, its memos and AI
/// impulses in the editor, read once when the pin is built. Refreshes the header when the
/// group's name changes (member changes do nothing) and asks to be removed when the group is
/// deleted in the active project. A notification whose group is gone is ignored. GUI thread
/// only.
class GroupCommentPin : public Pin, public GroupRegistryObserver {
public:
    static GroupCommentPin* create(wxWindow* parent, const std::shared_ptr<Group>& group);
    ~GroupCommentPin() override;

    void createComponents(PaintedSizer* entity) override;
    void buildContent() override;

    void afterUpdateGroup(const std::weak_ptr<Group>& changed, Group::Property property) override;
    void beforeDeleteGroup(Group* deleted) override;

private:
    GroupCommentPin(wxWindow* parent, const std::shared_ptr<Group>& group);

    std::shared_ptr<Group> group;
    ObserverRegistrations registrations;
};
