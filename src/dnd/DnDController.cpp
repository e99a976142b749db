/*
 * Tracks the drag in progress and tells the registered drop targets which source is active.
 * Registration connects the signals of targets, sources and updaters to the slots below. An
 * internal drag is bracketed by its source's started and stopped signals, while an external one is
 * inferred from a target being entered, left or dropped on. While `internalDragging` is set,
 * entering and leaving targets changes nothing. The controller also owns the dragged element shown
 * by the drag image.
 */
#include "dnd/DnDController.h"

#include "dnd/DragImage.h"
#include "dnd/DropTarget.h"
#include "gui/ScrollBar.h"
#include "pgf/LayoutSupport.h"

namespace {

// Local to the function so that it is built on first use, whatever the order of static
// initialisation. An empty factory means no drag image.
DnDController::DragImageFactory& dragImageFactory() {
    static DnDController::DragImageFactory factory;
    return factory;
}

// Lets the static functions reach a controller that already exists without creating one, as
// `getInstance` would.
DnDController* existingInstance = nullptr;

} // namespace

DnDController* DnDController::getInstance() {
    // Made once, thread-safe; reachable through the static pointer for its whole life.
    static DnDController* instance = [] {
        auto* made = new DnDController();
        existingInstance = made;
        return made;
    }();
    return instance;
}

void DnDController::setDragImageFactory(DragImageFactory factory) {
    // Stored first, for a controller made later. An existing one gets an image at once, unless it
    // already has one or has been cleaned up.
    dragImageFactory() = std::move(factory);
    DnDController* controller = existingInstance;
    if (controller && !controller->getDragProvider() && !controller->cleanedUp &&
        dragImageFactory())
        controller->setDragProvider(dragImageFactory()());
}

void DnDController::cleanUpIfCreated() {
    // Cleared before the clean-up, so a controller created afterwards starts without a drag image.
    dragImageFactory() = nullptr;
    if (existingInstance)
        existingInstance->cleanUp();
}

DnDController::DnDController() {
    if (dragImageFactory())
        setDragProvider(dragImageFactory()());
}

void DnDController::setDragProvider(DragImage* image) {
    dragProvider = image;
    // The weak pointer goes with the raw one and does not extend the image's life.
    dragProviderLife = image ? image->watch() : std::weak_ptr<const void>();
}

DnDController::~DnDController() = default;

void DnDController::add(DropTarget* const& target) {
    DecorableCollection<DropTarget*>::add(target);
    ScopedConnections& connections = targetConnections[target];
    // Adding the same target again lists it twice but replaces its connections, so each signal
    // still reaches its slot once.
    connections.clear();
    connections += target->connectDropTargetAction(DropTargetAction::ENTERED,
                                                   &DnDController::onDropTargetEntered, this);
    connections += target->connectDropTargetAction(DropTargetAction::LEFT,
                                                   &DnDController::onDropTargetLeft, this);
    connections += target->connectDropTargetAction(DropTargetAction::EXTERNAL_DROP_FINISHED,
                                                   &DnDController::onExternalDraggingStopped, this);
}

// Drops every entry of the target together with its connections, so even a target added twice
// needs one call.
void DnDController::remove(DropTarget* const& target) {
    DecorableCollection<DropTarget*>::remove(target);
    targetConnections.erase(target);
}

void DnDController::add(DropSourceBase* const& source) {
    DecorableCollection<DropSourceBase*>::add(source);
    ScopedConnections& connections = sourceConnections[source];
    connections.clear();
    connections += source->connectDropSourceAction(DropSourceAction::INTERNAL_DRAGGING_STARTED,
                                                   &DnDController::onInternalDraggingStarted, this);
    connections += source->connectDropSourceAction(DropSourceAction::INTERNAL_DRAGGING_STOPPED,
                                                   &DnDController::onInternalDraggingStopped, this);
    connections += source->connectDropSourceAction(DropSourceAction::DRAG_ELEMENT_PROVIDED,
                                                   &DnDController::onDragElementProvided, this);
}

void DnDController::remove(DropSourceBase* const& source) {
    DecorableCollection<DropSourceBase*>::remove(source);
    sourceConnections.erase(source);
    // A source that dies during its own drag (it never should) leaves no dangling pointer.
    if (activeInternalDropSource == source)
        activeInternalDropSource = nullptr;
}

void DnDController::add(DragElementUpdater* const& updater) {
    DecorableCollection<DragElementUpdater*>::add(updater);
    ScopedConnections& connections = updaterConnections[updater];
    connections.clear();
    connections += updater->connectDragElementUpdaterAction(
        DragElementUpdaterAction::UPDATE, &DnDController::onDragElementUpdate, this);
}

void DnDController::remove(DragElementUpdater* const& updater) {
    DecorableCollection<DragElementUpdater*>::remove(updater);
    updaterConnections.erase(updater);
}

// Gives an empty optional instead of one holding null, so callers need a single test.
std::optional<DropSourceBase*> DnDController::getActiveInternalDropSource() const {
    if (!activeInternalDropSource)
        return std::nullopt;
    return activeInternalDropSource;
}

// The flag keeps a later `setDragImageFactory` from supplying a new image. The element is freed
// last, after the image that shows it has been destroyed.
void DnDController::cleanUp() {
    cleanedUp = true;
    if (DragImage* image = getDragProvider())
        image->destroy();
    setDragProvider(nullptr);
    dragImageElement.reset();
}

// The id is stored before the targets hear of it, so one that asks the controller in response gets
// the new value.
void DnDController::updateActiveDropSourceIdAndNotifyDropTargets(DropSourceId id) {
    activeDropSourceId = id;
    // A target may unregister while it is told (its owner reacts): walk a copy.
    const std::vector<DropTarget*> targets = getDropTargets();
    for (DropTarget* target : targets) {
        // Skips a target that an earlier one caused to be removed; its pointer may no longer be
        // valid. The base is named because the controller inherits `contains` from several
        // collections.
        if (DecorableCollection<DropTarget*>::contains(target))
            target->setActiveDropSource(id);
    }
}

SlotResult DnDController::onDragElementProvided(DropSourceActionSlotData data) {
    auto* source = dynamic_cast<DropSourceBase*>(data.sender);
    if (!source)
        return SlotResult::NEXT_SLOT;
    LayoutSupport* element = source->getDragElement();
    // The same element again must stop here: resetting the owning pointer to the object it already
    // holds would delete it.
    if (!element || element == dragImageElement.get())
        return SlotResult::NEXT_SLOT;
    // The window lets go of the previous image before it is deleted.
    DragImage* image = getDragProvider();
    if (image)
        image->setDragElement(element);
    // Ownership passes to the controller even when there is no image to show the element.
    dragImageElement.reset(element);
    if (image)
        image->start();
    return SlotResult::NEXT_SLOT;
}

SlotResult DnDController::onInternalDraggingStarted(DropSourceActionSlotData data) {
    auto* source = dynamic_cast<DropSourceBase*>(data.sender);
    if (!source)
        return SlotResult::NEXT_SLOT;
    // Listeners are told before any state changes; the targets then learn the source's id, and
    // `internalDragging` is set last.
    notifyDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED);
    activeInternalDropSource = source;
    updateActiveDropSourceIdAndNotifyDropTargets(source->getId());
    internalDragging = true;
    return SlotResult::NEXT_SLOT;
}

SlotResult DnDController::onInternalDraggingStopped(DropSourceActionSlotData) {
    if (DragImage* image = getDragProvider())
        image->stop();
    // Goes through all targets, not just the one under the pointer, since the drag may have
    // started scrolling in others on its way.
    for (DropTarget* target : getDropTargets()) {
        if (ScrollBar* bar = target->getAutoScrollBar())
            bar->disableAutoScrollForDragging();
    }
    // Cleared before the targets are told, so `getActiveInternalDropSource` is already empty when
    // they react. The stopped notice comes last, when the whole state is reset.
    activeInternalDropSource = nullptr;
    updateActiveDropSourceIdAndNotifyDropTargets(NO_DROP_SOURCE_ID);
    internalDragging = false;
    notifyDnDAction(DnDAction::INTERNAL_DRAGGING_STOPPED);
    return SlotResult::NEXT_SLOT;
}

SlotResult DnDController::onDragElementUpdate(DragElementUpdaterActionSlotData) {
    if (DragImage* image = getDragProvider())
        image->update();
    return SlotResult::NEXT_SLOT;
}

SlotResult DnDController::onDropTargetEntered(DropTargetActionSlotData) {
    // A drag from outside has no source here to announce it, so entering a target marks its start.
    // During an internal drag the source's own id has to stay in force.
    if (!internalDragging) {
        externalDragging = true;
        updateActiveDropSourceIdAndNotifyDropTargets(EXTERNAL_DROP_SOURCE_ID);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult DnDController::onDropTargetLeft(DropTargetActionSlotData) {
    // Leaving counts as the end of an external drag, because it may not come back; entering a
    // target again starts it anew.
    if (!internalDragging) {
        externalDragging = false;
        updateActiveDropSourceIdAndNotifyDropTargets(NO_DROP_SOURCE_ID);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult DnDController::onExternalDraggingStopped(DropTargetActionSlotData) {
    // Without an external drag under way there is nothing to reset, and the targets are spared a
    // second notice.
    if (externalDragging) {
        externalDragging = false;
        updateActiveDropSourceIdAndNotifyDropTargets(NO_DROP_SOURCE_ID);
    }
    return SlotResult::NEXT_SLOT;
}
