/*
 * Judges each mouse move of a drag afresh: the source id, the data validators and the finder must
 * all agree before a position is stored and canDrop is set. OnDrop only repeats the last verdict,
 * and OnData then raises the finished signal while that position is still stored. The controller
 * must push the source id beforehand, because without one every point is refused.
 */
#include "dnd/DropTarget.h"

#include "dnd/DefaultCanvasDropPositionFinder.h"
#include "dnd/DnDController.h"
#include "gui/ScrollBar.h"

#include <wx/dataobj.h>

DropTarget::DropTarget(KaCanvas* canvas)
    : DropTarget(canvas,
                 canvas ? std::make_unique<DefaultCanvasDropPositionFinder>(canvas) : nullptr) {}

DropTarget::DropTarget(KaCanvas* canvas, std::unique_ptr<DropPositionFinder> finder)
    : wxDropTarget(new wxTextDataObject(wxString())), finder(std::move(finder)), canvas(canvas) {
    DnDController::getInstance()->add(static_cast<DropTarget*>(this));
}

DropTarget::~DropTarget() {
    DnDController::getInstance()->remove(static_cast<DropTarget*>(this));
}

void DropTarget::setActiveDropSource(DropSourceId id) {
    activeDropSource = id;
    if (id == NO_DROP_SOURCE_ID) {
        if (entered && dropIndicator)
            dropIndicator->stopIndicator();
        entered = false;
    }
}

const std::any& DropTarget::getInternalData() const {
    // Asks the controller on each call, so data set on the source during the drag is seen at the
    // next drag-over.
    if (auto source = DnDController::getInstance()->getActiveInternalDropSource())
        return (*source)->getInternalData();
    return internalData;
}

wxDragResult DropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) {
    entered = true;
    notifyDropTargetAction(DropTargetAction::ENTERED);
    return OnDragOver(x, y, suggested);
}

wxDragResult DropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) {
    // Both are reset before the first check, so every early return below leaves an invalid
    // position and makes OnDrop refuse.
    dropPosition = DropPosition();
    canDrop = false;
    if (activeDropSource == NO_DROP_SOURCE_ID)
        return wxDragNone;
    // Raised before the allowed-source check, so the drag image keeps following the mouse over a
    // target that refuses the drag.
    notifyDragElementUpdaterAction(DragElementUpdaterAction::UPDATE);
    if (!allowedDropSources.empty() && !allowedDropSources.contains(activeDropSource))
        return wxDragNone;
    if (autoScrollBar)
        autoScrollBar->enableAutoScrollForDragging();

    if (isInternalDragging()) {
        const std::any& data = getInternalData();
        if (!data.has_value())
            return wxDragNone;
        bool accepted = false;
        // One accepting validator is enough and ends the search; with none registered, internal
        // drags are refused. The signal repeats on each accepted drag-over and comes before the
        // finder runs, so it does not yet mean that a drop is possible.
        for (const auto& validator : internalValidators) {
            if (validator->validateDropData(data)) {
                accepted = true;
                notifyDropTargetAction(DropTargetAction::INTERNAL_DATA_ACCEPTED);
                break;
            }
        }
        if (!accepted)
            return wxDragNone;
    } else {
        // Without an external validator nothing from another program is accepted: its data is
        // not even fetched.
        if (externalValidators.empty() || !GetData())
            return wxDragNone;
        bool accepted = false;
        for (const auto& validator : externalValidators) {
            if (validator->validateDropData(GetDataObject())) {
                accepted = true;
                notifyDropTargetAction(DropTargetAction::EXTERNAL_DATA_ACCEPTED);
                break;
            }
        }
        if (!accepted)
            return wxDragNone;
    }

    std::optional<DropPosition> found;
    if (finder)
        found = finder->findDropPosition(this, x, y, suggested);
    // Hides the mark of the previous point first, so none remains when the finder has no place for
    // this one.
    if (dropIndicator)
        dropIndicator->stopIndicator();
    if (!found)
        return wxDragNone;
    dropPosition = *found;
    if (dropIndicator)
        dropIndicator->updateIndicator(dropPosition, suggested);
    canDrop = true;
    return suggested;
}

void DropTarget::OnLeave() {
    if (dropIndicator)
        dropIndicator->stopIndicator();
    entered = false;
    notifyDropTargetAction(DropTargetAction::LEFT);
}

bool DropTarget::OnDrop(wxCoord, wxCoord) {
    return canDrop;
}

wxDragResult DropTarget::OnData(wxCoord, wxCoord, wxDragResult suggested) {
    // No source id means the controller has already ended the drag, so no finished signal is
    // raised.
    if (!isDragging())
        return wxDragError;
    if (activeDropSource == EXTERNAL_DROP_SOURCE_ID) {
        notifyDropTargetAction(DropTargetAction::EXTERNAL_DROP_FINISHED);
        return suggested;
    }
    notifyDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED);
    return suggested;
}
