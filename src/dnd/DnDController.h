#pragma once

#include "dnd/DecorableCollection.h"
#include "dnd/DragElementUpdater.h"
#include "dnd/DropSourceBase.h"
#include "utils/SignalHub.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

class DragImage;
class DropTarget;
class LayoutSupport;
struct DropTargetActionSlotData;

KA_SIGNAL_HUB(DnDAction);

/// The single registry of every drop source, drop target and drag-element updater of the
/// program. It knows whether a drag runs and of which kind (an internal drag with the id of its
/// source, a drag from another program, or none), pushes that id to every drop target, and
/// shows the drag image.
///
/// States: idle (id -1000); internal drag (the source's id) between the source's
/// INTERNAL_DRAGGING_STARTED and INTERNAL_DRAGGING_STOPPED; external drag (-10) from a target's
/// ENTERED while idle until its LEFT or EXTERNAL_DROP_FINISHED. Subscribers of the controller's
/// INTERNAL_DRAGGING_STARTED still see the previous state, those of INTERNAL_DRAGGING_STOPPED
/// the final one.
///
/// Ownership: the controller owns none of the registered objects (they unregister themselves
/// when they die). It owns the drag image element of the last drag from DRAG_ELEMENT_PROVIDED
/// on, and deletes it when the next drag replaces it or at `cleanUp`. GUI thread only.
class DnDController : public DecorableCollection<DropTarget*>,
                      public DecorableCollection<DropSourceBase*>,
                      public DecorableCollection<DragElementUpdater*>,
                      public DnDActionObserveable {
public:
    /// Makes the drag image window; installed by the layer that owns the dialogs.
    using DragImageFactory = std::function<DragImage*()>;

    /// The single instance, made on first use and never destroyed.
    static DnDController* getInstance();

    /// The drag image window of the controller: made at once when the controller exists and
    /// has none yet (and was not cleaned up), otherwise when the controller is made.
    static void setDragImageFactory(DragImageFactory factory);

    /// What the application runs when it quits: forgets the drag image factory and cleans up
    /// the controller if it was ever made (it is not made for this).
    static void cleanUpIfCreated();

    ~DnDController() override;

    void add(DropTarget* const& target) override;
    void remove(DropTarget* const& target) override;
    void add(DropSourceBase* const& source) override;
    void remove(DropSourceBase* const& source) override;
    void add(DragElementUpdater* const& updater) override;
    void remove(DragElementUpdater* const& updater) override;

    const std::vector<DropTarget*>& getDropTargets() const {
        return DecorableCollection<DropTarget*>::items();
    }
    const std::vector<DropSourceBase*>& getDropSources() const {
        return DecorableCollection<DropSourceBase*>::items();
    }
    const std::vector<DragElementUpdater*>& getDragElementUpdaters() const {
        return DecorableCollection<DragElementUpdater*>::items();
    }

    std::optional<DropSourceBase*> getActiveInternalDropSource() const;
    /// The drag image window, or null when there is none (or it was destroyed meanwhile).
    DragImage* getDragProvider() const {
        return dragProviderLife.expired() ? nullptr : dragProvider;
    }
    DropSourceId getActiveDropSourceId() const { return activeDropSourceId; }
    bool isInternalDragging() const { return internalDragging; }
    bool isExternalDragging() const { return externalDragging; }
    /// The drag image element the controller holds (the last drag's), or null.
    LayoutSupport* getDragImageElement() const { return dragImageElement.get(); }

    /// Destroys the drag window and deletes the last drag image; called once when the
    /// application quits. Every later use of the drag window is skipped.
    void cleanUp();
    /// Forgets an earlier cleanUp, so that the next drag image factory makes a window again.
    /// For tests, which live through several application ends in one process.
    void reopenAfterCleanUp() { cleanedUp = false; }

    /// Stores the id and passes it to every registered drop target, in registration order.
    void updateActiveDropSourceIdAndNotifyDropTargets(DropSourceId id);

    SlotResult onDragElementProvided(DropSourceActionSlotData data);
    SlotResult onInternalDraggingStarted(DropSourceActionSlotData data);
    SlotResult onInternalDraggingStopped(DropSourceActionSlotData data);
    SlotResult onDragElementUpdate(DragElementUpdaterActionSlotData data);
    SlotResult onDropTargetEntered(DropTargetActionSlotData data);
    SlotResult onDropTargetLeft(DropTargetActionSlotData data);
    SlotResult onExternalDraggingStopped(DropTargetActionSlotData data);

private:
    DnDController();

    bool internalDragging = false;
    bool externalDragging = false;
    /// Installs the image made by the factory (null forgets the current one).
    void setDragProvider(DragImage* image);

    /// Not owned: the window may die with its parent before the controller; used only while
    /// its life is not over.
    DragImage* dragProvider = nullptr;
    std::weak_ptr<const void> dragProviderLife;
    bool cleanedUp = false;
    DropSourceBase* activeInternalDropSource = nullptr;
    DropSourceId activeDropSourceId = NO_DROP_SOURCE_ID;
    std::unique_ptr<LayoutSupport> dragImageElement;
    /// The connections to each registered target, source and updater. A member erases its entry
    /// when it removes itself, before it goes, so one made later at its address is connected
    /// anew.
    std::map<const DropTarget*, ScopedConnections> targetConnections;
    std::map<const DropSourceBase*, ScopedConnections> sourceConnections;
    std::map<const DragElementUpdater*, ScopedConnections> updaterConnections;
};
