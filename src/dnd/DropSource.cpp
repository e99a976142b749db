#include "dnd/DropSource.h"

#include "dnd/DnDController.h"
#include "pgf/LayoutSupport.h"

#include <wx/weakref.h>
#include <wx/window.h>

DropSource::DropSource(wxWindow* window, DropSourceId id)
    : DropSourceBase(window, id), prototypeFactory(std::make_unique<PrototypeFactory>()) {}

DropSource::~DropSource() = default;

void DropSource::addPrototypeCreator(std::unique_ptr<LayoutSupport> sample,
                                     std::unique_ptr<PrototypeCreator> creator) {
    prototypeFactory->add(std::move(sample), std::move(creator));
}

LayoutSupport* DropSource::getActiveDragHandle() {
    const auto active = DnDController::getInstance()->getActiveInternalDropSource();
    const auto* source = active ? dynamic_cast<const DropSource*>(*active) : nullptr;
    return source ? source->getDragHandle() : nullptr;
}

int DropSource::flagsFor(StylesDragHandleType styles, ScopeDragHandleType handle) {
    if (handle == ScopeDragHandleType::NO_HANDLE)
        return -1;
    const bool copy = handle == ScopeDragHandleType::COPY_HANDLE;
    const bool move = handle == ScopeDragHandleType::MOVE_HANDLE;
    switch (styles) {
    case StylesDragHandleType::COPY_ONLY:
        return wxDrag_CopyOnly;
    case StylesDragHandleType::ALLOW_MOVE:
        return copy ? wxDrag_CopyOnly : move ? wxDrag_AllowMove : -1;
    case StylesDragHandleType::DEFAULT_MOVE:
        return move ? wxDrag_DefaultMove : -1;
    default:
        return -1;
    }
}

wxDragResult DropSource::dragAndDrop(ScopeDragHandleType handleType) {
    if (!dragHandle)
        return DropSourceBase::dragAndDrop(handleType);
    const int flags = flagsFor(dragHandle->getStyles()->getDragHandleType(), handleType);
    if (flags < 0)
        return wxDragNone;
    return DoDragDrop(flags);
}

void DropSource::repaintWindow() {
    // A window that was never created (or is going) has nothing to repaint.
    wxWindow* window = getWindow();
    if (window && window->GetHandle() && !window->IsBeingDeleted()) {
        window->Refresh(true);
        window->Update();
    }
}

wxDragResult DropSource::DoDragDrop(int flags) {
    // The canvas marks the pressed element itself and unmarks it after the drag: a mark set
    // before stays, or the repaint below could delete an element that the drag's slots
    // disposed while the canvas still holds it.
    const bool markedBefore = dragHandle && dragHandle->isActiveDragElement();
    if (dragHandle) {
        dragHandle->setActiveDragElement(true);
        repaintWindow();
    }
    // A slot of the drop may destroy the window, and the handle with its scene.
    const wxWeakRef<wxWindow> window(getWindow());
    const wxDragResult result = DropSourceBase::DoDragDrop(flags);
    if (!window) {
        dragHandle = nullptr;
        return result;
    }
    if (dragHandle) {
        if (!markedBefore)
            dragHandle->setActiveDragElement(false);
        repaintWindow();
        dragHandle = nullptr;
    }
    return result;
}

void DropSource::useBeforeDragging() {
    if (dragHandle)
        setDragElement(prototypeFactory->createPrototype(dragHandle));
}
