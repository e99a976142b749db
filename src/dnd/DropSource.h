#pragma once

#include "dnd/DropSourceBase.h"
#include "dnd/PrototypeFactory.h"
#include "gui/Styles.h"

#include <memory>

/// The drop source of a drag that starts on a painted element (the drag handle): it maps the
/// element's StylesDragHandleType and the pressed scope's ScopeDragHandleType to the toolkit's
/// drag flags, marks the element as the active drag element while the drag runs, and makes the
/// drag image with its prototype factory.
///
/// | Styles type    | copy handle       | move handle          |
/// |----------------|-------------------|----------------------|
/// | NO_DRAG        | none              | none                 |
/// | COPY_ONLY      | wxDrag_CopyOnly   | wxDrag_CopyOnly      |
/// | ALLOW_MOVE     | wxDrag_CopyOnly   | wxDrag_AllowMove     |
/// | DEFAULT_MOVE   | none              | wxDrag_DefaultMove   |
///
/// "none" answers wxDragNone without hooks or signals; so does NO_HANDLE.
class DropSource : public DropSourceBase {
public:
    DropSource(wxWindow* window, DropSourceId id);
    ~DropSource() override;

    wxDragResult DoDragDrop(int flags = wxDrag_CopyOnly) override;
    wxDragResult dragAndDrop(ScopeDragHandleType handleType) override;

    /// The element the drag starts from (not owned); cleared after the drag.
    void setDragHandle(LayoutSupport* element) { dragHandle = element; }
    LayoutSupport* getDragHandle() const { return dragHandle; }
    /// The handle of the internal drag under way when its source is a DropSource with one;
    /// null otherwise (no drag, a drag of another source kind, or one without a handle).
    static LayoutSupport* getActiveDragHandle();
    void addPrototypeCreator(std::unique_ptr<LayoutSupport> sample,
                             std::unique_ptr<PrototypeCreator> creator);
    PrototypeFactory& getPrototypeFactory() { return *prototypeFactory; }

    /// The drag flags for an element's styles and a pressed handle; -1 when no drag starts.
    static int flagsFor(StylesDragHandleType styles, ScopeDragHandleType handle);

protected:
    /// The drag image: a prototype of the handle element.
    void useBeforeDragging() override;
    void useAfterDragging() override {}

private:
    void repaintWindow();

    std::unique_ptr<PrototypeFactory> prototypeFactory;
    LayoutSupport* dragHandle = nullptr;
};
