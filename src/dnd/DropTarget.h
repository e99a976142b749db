#pragma once

#include "dnd/DragElementUpdater.h"
#include "dnd/DropInterfaces.h"
#include "dnd/DropPosition.h"
#include "dnd/DropSourceBase.h"
#include "gui/ScrollBar.h"
#include "utils/SignalHub.h"

#include <wx/dnd.h>
#include <wx/weakref.h>

#include <any>
#include <memory>
#include <set>
#include <vector>

class KaCanvas;

KA_SIGNAL_HUB(DropTargetAction);

/// The toolkit drop target of one canvas window. It decides whether the running drag may drop
/// here (by the drag's source id and by validators of its data), asks its finder where the
/// drop would land, shows that place through its indicator, and raises DropTargetAction
/// signals through which the owner of the canvas carries out the drop; it never changes the
/// model itself. It accepts only drags that offer Unicode text (every drop source of the
/// program does). Registered with the drag-and-drop controller for its whole life.
///
/// Owns its finder and indicator; the canvas window that it is installed on owns the target.
/// GUI thread only; all callbacks run inside the toolkit's drag loop.
class DropTarget : public wxDropTarget,
                   public DragElementUpdater,
                   public DropTargetActionObserveable {
public:
    /// With the default (geometry only) finder of the canvas; without a canvas no drop
    /// position is ever found until a finder is set.
    explicit DropTarget(KaCanvas* canvas);
    DropTarget(KaCanvas* canvas, std::unique_ptr<DropPositionFinder> finder);
    ~DropTarget() override;
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    /// An empty set admits every id.
    void addAllowedDropSource(DropSourceId id) { allowedDropSources.insert(id); }
    /// An indicator set before is deleted.
    void setDropIndicator(std::unique_ptr<DropIndicator> indicator) {
        dropIndicator = std::move(indicator);
    }
    DropIndicator* getDropIndicator() const { return dropIndicator.get(); }
    /// A finder set before is deleted.
    void setFinder(std::unique_ptr<DropPositionFinder> value) { finder = std::move(value); }
    DropPositionFinder* getFinder() const { return finder.get(); }
    void addInternalValidator(std::shared_ptr<IInternalDropDataValidator> validator) {
        internalValidators.push_back(std::move(validator));
    }
    void addExternalValidator(std::shared_ptr<IExternalDropDataValidator> validator) {
        externalValidators.push_back(std::move(validator));
    }
    void setAutoScrollBar(ScrollBar* bar) { autoScrollBar = bar; }
    ScrollBar* getAutoScrollBar() const { return autoScrollBar.get(); }
    KaCanvas* getCanvas() const { return canvas; }

    /// Called by the controller only. Pushing -1000 also hides the indicator of an entered
    /// target (the toolkit does not call OnLeave after a drop).
    void setActiveDropSource(DropSourceId id);
    DropSourceId getActiveDropSource() const { return activeDropSource; }
    bool isInternalDragging() const {
        return activeDropSource != EXTERNAL_DROP_SOURCE_ID && activeDropSource != NO_DROP_SOURCE_ID;
    }
    bool isExternalDragging() const { return activeDropSource == EXTERNAL_DROP_SOURCE_ID; }
    bool isDragging() const { return isInternalDragging() || isExternalDragging(); }
    bool isEntered() const { return entered; }
    bool getCanDrop() const { return canDrop; }

    /// The internal data of the controller's active internal drop source, else the target's
    /// own, which stays empty.
    const std::any& getInternalData() const;
    const DropPosition& getDropPosition() const { return dropPosition; }

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

private:
    std::unique_ptr<DropPositionFinder> finder;
    KaCanvas* canvas;
    std::set<DropSourceId> allowedDropSources;
    /// Not owned: a bar destroyed meanwhile is forgotten.
    wxWeakRef<ScrollBar> autoScrollBar;
    DropSourceId activeDropSource = NO_DROP_SOURCE_ID;
    std::unique_ptr<DropIndicator> dropIndicator;
    std::vector<std::shared_ptr<IInternalDropDataValidator>> internalValidators;
    std::vector<std::shared_ptr<IExternalDropDataValidator>> externalValidators;
    DropPosition dropPosition;
    bool canDrop = false;
    std::any internalData;
    bool entered = false;
};
