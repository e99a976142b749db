#pragma once

#include "dialogs/KaDialogShells.h"

class KaButton;
class KaOptionCanvas;
class ScrollBar;
class wxCommandEvent;

/// The small dark popup that lists comments for choosing: a painted list with its own
/// vertical bar, of a fixed scalable width, opened above its trigger button with right edges
/// aligned (the button toggles it), and closed when a splitter is dragged across it. The popup only
/// provides the frame, the list and the bar; its owner fills the list's root sizer, handles the
/// list's signals and asks for a new layout after changing the rows. GUI thread only.
class CommentPopup : public KaPopupWindow {
public:
    /// The trigger is not owned.
    CommentPopup(wxTopLevelWindow* parent, KaButton* trigger);
    ~CommentPopup() override;

    KaOptionCanvas* getCanvas() const { return canvas; }
    ScrollBar* getScrollBar() const { return scrollBar; }
    /// Empties the list.
    void clear();
    /// Lays the rows out for the popup's width and sizes the popup to them, keeping its place.
    void relayout() override;

protected:
    /// Every opening lays the rows out again.
    void beforeOpen() override;

private:
    void createComponents();
    void layoutComponents();
    void connectEventHandlersWithComponents();
    void onVScrollEvent(wxCommandEvent& event);

    KaOptionCanvas* canvas = nullptr;
    ScrollBar* scrollBar = nullptr;
    int* padding = nullptr;
};
