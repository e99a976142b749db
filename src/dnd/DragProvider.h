#pragma once

#include "dialogs/KaDialogBase.h"
#include "dnd/DragImage.h"

#include <wx/frame.h>

class KaCanvas;

/// The drag image: a border-less, translucent (where the platform can) frame floating over the
/// main window, whose canvas shows a copy of the dragged element 5 pixels right of and below
/// the pointer while a drag runs. The element stays owned by the drag-and-drop controller: the
/// window only points to it and lets go of it before it is replaced or destroyed. GUI thread
/// only.
class DragProvider : public wxFrame, public KaDialogBase, public DragImage {
public:
    /// The offset of the window from the pointer.
    static constexpr int POINTER_OFFSET = 5;

    /// Makes the window over the main window (`MAIN_FRAME_ID`), or without a parent when there is
    /// none.
    static DragProvider* create();
    ~DragProvider() override;

    void setDragElement(LayoutSupport* element) override;
    bool start() override;
    void update() override;
    void stop() override;
    void destroy() override;

    KaCanvas* getCanvas() const { return canvas; }

private:
    explicit DragProvider(wxWindow* parent);
    /// Empties the canvas without deleting the element and forgets every scope of it.
    void releaseElement();

    KaCanvas* canvas = nullptr;
};
