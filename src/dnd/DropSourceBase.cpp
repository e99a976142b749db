#include "dnd/DropSourceBase.h"

#include "dnd/DnDController.h"
#include "utils/MainLoopGate.h"

#include <wx/evtloop.h>
#include <wx/log.h>

#include <algorithm>

namespace {

DragLoop& toolkitDragLoop() {
    static DragLoop loop;
    return loop;
}

DragLoop* installedDragLoop = nullptr;

} // namespace

bool DragLoop::canRun() const {
    return wxEventLoopBase::GetActive() != nullptr;
}

wxDragResult DragLoop::run(DropSourceBase& source, int flags) {
    MainLoopGate::NestedWait drag;
    return source.runToolkitDragLoop(flags);
}

wxDragResult DropSourceBase::runToolkitDragLoop(int flags) {
    // The toolkit's GTK drop source names each of the data's formats in a trace message as it
    // starts and never frees the names it asks for; they are asked for only while the
    // toolkit's own trace messages are on. So they are off for the drag (its own loop
    // included), and the previous level comes back after it.
    struct ToolkitTraceOff {
        const wxLogLevel previous = wxLog::GetComponentLevel("wx");
        ToolkitTraceOff() {
            wxLog::SetComponentLevel("wx", std::min(previous, wxLogLevel(wxLOG_Debug)));
        }
        ~ToolkitTraceOff() { wxLog::SetComponentLevel("wx", previous); }
    } traceOff;
    return wxDropSource::DoDragDrop(flags);
}

void DropSourceBase::setDragLoop(DragLoop* loop) {
    installedDragLoop = loop;
}

DragLoop& DropSourceBase::getDragLoop() {
    return installedDragLoop ? *installedDragLoop : toolkitDragLoop();
}

// The toolkit's GTK drop source reads the widget of its window when it is made, so it gets the
// window the drag starts on. Null cursors: the platform's standard drag cursors.
DropSourceBase::DropSourceBase(wxWindow* window, DropSourceId id)
    : wxDropSource(window), window(window), id(id) {
    setMillisToWait(20);
    DnDController* controller = DnDController::getInstance();
    controller->add(static_cast<DropSourceBase*>(this));
    controller->add(static_cast<DragElementUpdater*>(this));
}

DropSourceBase::~DropSourceBase() {
    DnDController* controller = DnDController::getInstance();
    controller->remove(static_cast<DragElementUpdater*>(this));
    controller->remove(static_cast<DropSourceBase*>(this));
}

wxDragResult DropSourceBase::DoDragDrop(int flags) {
    DragLoop& loop = getDragLoop();
    if (!loop.canRun()) {
        wxLogError("Drag & Drop aborted. Event loop necessary for Drag & Drop");
        return wxDragError;
    }
    useBeforeDragging();
    if (dragElement)
        notifyDropSourceAction(DropSourceAction::DRAG_ELEMENT_PROVIDED);
    notifyDropSourceAction(DropSourceAction::INTERNAL_DRAGGING_STARTED);
    const wxDragResult result = loop.run(*this, flags);
    dragElement = nullptr;
    notifyDropSourceAction(DropSourceAction::INTERNAL_DRAGGING_STOPPED);
    useAfterDragging();
    return result;
}

bool DropSourceBase::GiveFeedback(wxDragResult) {
    notifyDragElementUpdaterAction(DragElementUpdaterAction::UPDATE);
    return false;
}

wxDragResult DropSourceBase::dragAndDrop(ScopeDragHandleType handleType) {
    switch (handleType) {
    case ScopeDragHandleType::COPY_HANDLE:
        return DoDragDrop(wxDrag_CopyOnly);
    case ScopeDragHandleType::MOVE_HANDLE:
        return DoDragDrop(wxDrag_DefaultMove);
    default:
        return wxDragNone;
    }
}
