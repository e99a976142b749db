/*
 * Shows one group's memos in a pin and keeps it in step with the group registry: a rename repaints
 * the header, a deletion queues the pin's own removal.
 */
#include "pinboard/GroupCommentPin.h"

#include "data/GroupRegistry.h"
#include "editor/Editor.h"
#include "pgf/KaCanvas.h"
#include "pinboard/CommentPinSupport.h"
#include "pinboard/PinEntityFactory.h"

GroupCommentPin::GroupCommentPin(wxWindow* parent, const std::shared_ptr<Group>& item)
    : Pin(parent, Pinable(item)), group(item) {}

GroupCommentPin* GroupCommentPin::create(wxWindow* parent, const std::shared_ptr<Group>& group) {
    auto* pin = new GroupCommentPin(parent, group);
    pin->init(PinEntityFactory::createGroupCommentPinEntity(group, Theme::ENTITY_ON_COMMENT));
    pin->applyTheme(Theme::COMMENT_PIN);
    // Registered last, so that a notification through this registration finds the canvas and the
    // editor built.
    pin->registrations += GroupRegistry::enregisterObserver(pin, true);
    return pin;
}

GroupCommentPin::~GroupCommentPin() {
    registrations.clear();
}

void GroupCommentPin::createComponents(PaintedSizer* entity) {
    Pin::createComponents(entity);
    CommentPinSupport::setUpEditor(*editor);
}

void GroupCommentPin::buildContent() {
    if (group && editor)
        CommentPinSupport::addMemos(*editor, group.get());
}

void GroupCommentPin::afterUpdateGroup(const std::weak_ptr<Group>& changed,
                                       Group::Property property) {
    // Holds the group alive during the comparison; an expired pointer or another group leaves the
    // header as it is.
    const std::shared_ptr<Group> locked = changed.lock();
    if (locked && group && locked == group && property == Group::NAME && canvas)
        canvas->Refresh();
}

void GroupCommentPin::beforeDeleteGroup(Group* deleted) {
    // The call to close only queues a request, so the pin outlives this notification.
    if (deleted && group && deleted == group.get())
        close();
}
