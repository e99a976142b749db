#pragma once

#include "dnd/DragElementUpdater.h"
#include "gui/GlobalEventManager.h"
#include "gui/InnerScope.h"
#include "utils/SignalHub.h"

#include <wx/dnd.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <any>

class LayoutSupport;
class DropSourceBase;

/// The kind of a drag's source: -1000 no drag, -10 a drag from another program; the owners of
/// drop sources use positive numbers. Ids are only compared for equality.
using DropSourceId = int;
constexpr DropSourceId NO_DROP_SOURCE_ID = -1000;
constexpr DropSourceId EXTERNAL_DROP_SOURCE_ID = -10;

KA_SIGNAL_HUB(DropSourceAction);

/// Runs the toolkit's modal drag loop for a drop source. The program uses the toolkit's own
/// loop; tests install a scripted loop that records what would be dragged and drives the drop
/// targets' callbacks with chosen points instead.
class DragLoop {
public:
    virtual ~DragLoop() = default;
    /// Whether a drag can run now: the toolkit needs a running event loop.
    virtual bool canRun() const;
    /// Runs the drag with the toolkit's flags and returns its result.
    virtual wxDragResult run(DropSourceBase& source, int flags);
};

/// A drag that starts on a canvas: the toolkit's drop source with the canvas it starts on, the
/// kind of source and the internal data that only the program's own drop targets read. One
/// lives for exactly one drag (the canvas deletes it right after) and is registered with the
/// drag-and-drop controller for that time, as drop source and as drag-element updater.
///
/// `DoDragDrop` raises DRAG_ELEMENT_PROVIDED (when a drag image was made), then
/// INTERNAL_DRAGGING_STARTED, runs the drag loop and raises INTERNAL_DRAGGING_STOPPED. GUI
/// thread only.
class DropSourceBase : public wxDropSource,
                       public EventFlowLimiter,
                       public DragElementUpdater,
                       public DropSourceActionObserveable {
public:
    DropSourceBase(wxWindow* window, DropSourceId id);
    ~DropSourceBase() override;
    DropSourceBase(const DropSourceBase&) = delete;
    DropSourceBase& operator=(const DropSourceBase&) = delete;

    /// Runs the drag and returns its result; wxDragError (logged, nothing raised) when no event
    /// loop runs.
    wxDragResult DoDragDrop(int flags = wxDrag_CopyOnly) override;
    /// Raises UPDATE (the drag image follows the mouse) and keeps the toolkit's cursors.
    bool GiveFeedback(wxDragResult effect) override;

    /// Without styles: a copy handle copies, a move handle moves by default, anything else
    /// starts nothing (wxDragNone).
    virtual wxDragResult dragAndDrop(ScopeDragHandleType handleType);

    /// The element shown as drag image during the drag. The drag-and-drop controller takes it
    /// over when the drag starts (DRAG_ELEMENT_PROVIDED) and deletes it when the next drag
    /// replaces it or at its clean-up; the source only points to it.
    LayoutSupport* getDragElement() const { return dragElement; }
    void setDragElement(LayoutSupport* element) { dragElement = element; }
    /// The window the drag starts on; null once it is destroyed.
    wxWindow* getWindow() const { return window.get(); }
    DropSourceId getId() const { return id; }
    const std::any& getInternalData() const { return internalData; }
    /// Stores a copy; an empty value empties the data.
    void setInternalData(const std::any& data) { internalData = data; }

    /// The toolkit's own drag loop (what the default DragLoop runs).
    wxDragResult runToolkitDragLoop(int flags);

    /// Replaces the drag loop of every drop source (not owned); null restores the toolkit's.
    static void setDragLoop(DragLoop* loop);
    static DragLoop& getDragLoop();

protected:
    /// Runs after the event-loop check, before anything is raised.
    virtual void useBeforeDragging() {}
    /// Runs after INTERNAL_DRAGGING_STOPPED.
    virtual void useAfterDragging() {}

private:
    LayoutSupport* dragElement = nullptr;
    std::any internalData;
    wxWeakRef<wxWindow> window;
    DropSourceId id;
};
