#pragma once

#include "dialogs/KaDialogBase.h"
#include "dnd/DragImage.h"

#include <wx/frame.h>
#include <wx/timer.h>

class KaCanvas;

/// The drag image: a border-less, translucent (where the platform can) frame floating over the
/// main window, whose canvas shows a copy of the dragged element 5 pixels right of and below
/// the pointer while a drag runs. While it shows it follows the pointer on its own, checking
/// every `FOLLOW_INTERVAL_MS`: the toolkit reports a drag's moves to the drop source only where
/// it draws a drag icon of its own, and to a drop target only over that target, so neither
/// report alone keeps the image at the pointer. The element stays owned by the drag-and-drop
/// controller: the window only points to it and lets go of it before it is replaced or
/// destroyed. GUI thread only.
class DragProvider : public wxFrame, public KaDialogBase, public DragImage {
public:
    /// The offset of the window from the pointer.
    static constexpr int POINTER_OFFSET = 5;
    /// How often the shown window looks where the pointer is.
    static constexpr int FOLLOW_INTERVAL_MS = 15;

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
    void onFollowTimer(wxTimerEvent& event);

    KaCanvas* canvas = nullptr;
    wxTimer followTimer;
    wxPoint lastPointer = wxDefaultPosition;
};
