#pragma once

#include "data/ProjectRegistryObserver.h"
#include "dialogs/KaDialogBase.h"
#include "utils/ObserverRegistration.h"

#include <wx/frame.h>

class wxSizer;
class wxTopLevelWindow;
class wxWindow;

/// The shell of the edit dialogs that the side-panel managers open for one entity: a border-less
/// frame floating on the main window that is moved by dragging, closes on Escape, when its
/// window hierarchy is hidden and when its parent moves or resizes, and closes itself when the
/// project it edits is about to be cleared. Cancelling it empties the subclass's fields
/// (`clear`), so a reused edit dialog never shows stale input. GUI thread only.
class KaManagerDialog : public wxFrame, public KaDialogBase, public ProjectRegistryObserver {
public:
    /// The id and the smallest width of `createCloseButton`'s button.
    static constexpr int CLOSE_BUTTON_ID = 5001;

    KaManagerDialog(wxTopLevelWindow* parent, int id);
    ~KaManagerDialog() override;

    /// The distance from the dialog's top edge to the point the opening manager lines up with
    /// the middle of its own panel.
    virtual int getDefaultPositionOffset() const = 0;
    /// Resets the subclass's fields and controls to their empty state.
    virtual void clear() = 0;

    /// Closes the dialog with its close action.
    void beforeClearRegistries(Project* project) override;

    /// The standard close button on the content panel (id 5001, "OK", at least 70 scalable
    /// pixels wide); the subclass places it and handles its click.
    wxWindow* createCloseButton();

    /// The screen position at which a manager opens the dialog: its top edge at the manager
    /// panel's middle minus the offset, its left edge at the given x.
    static wxPoint defaultPosition(const wxRect& managerScreenRect, int x, int offset);

protected:
    void beforeCancel() override;
    /// Ends the column of the content panel with the bottom row (a stretching spacer, then the
    /// close button), sets it on the content panel and pads the content by the dialog padding.
    void finishLayout(wxSizer* column, wxWindow* closeButton);

private:
    ObserverRegistration projectRegistration;
};
