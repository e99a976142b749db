#pragma once

#include "utils/Component.h"

#include <wx/panel.h>
#include <wx/string.h>

/// The data record of every view: the text of its tab, empty until the view has created its
/// components.
struct ViewAreaData {
    wxString title;

    bool operator==(const ViewAreaData&) const = default;
};

/// The state record of every view. `enabled`: the view may be selected and its tab is shown
/// (written by the view selector); `active`: the view is the one now active (written by the
/// switching of views).
struct ViewAreaState {
    bool enabled = true;
    bool active = false;
};

/// The base of every view of the analysis side: a panel with a title (the label of its tab), an
/// enabled and an active flag, two focus targets and two hooks that each view fills in.
///
/// A view is made by its static `create` (parent), which constructs it and runs
/// `initControllers`, `createComponents`, `connectComponents` and `initComponents`, then sets
/// the ready flag. The focus windows are set by the view itself and are not owned (they are its
/// own child windows): `defaultFocusWindow` takes the focus on activation when nothing else
/// decides it, `forcedFocusWindow`, when set, takes it on every activation before any
/// remembered window. GUI thread only.
template <class Data, class State>
class ViewArea : public wxPanel, public DataTransmitter<Data, State> {
public:
    ViewArea(wxWindow* parent, int id)
        : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "panel") {}

    /// Empties what the view shows, so that nothing of the previous project stays.
    virtual void reset() = 0;

    /// The activation step of one view: `doSetActive` with the flag, then a size event posted
    /// through the event queue (it arrives after this call has returned), then the flag stored.
    void setActive(bool active) {
        doSetActive(active);
        PostSizeEvent();
        this->state.active = active;
    }
    bool isActive() const { return this->state.active; }

    /// Written by the view selector only.
    void setViewEnabled(bool enabled) { this->state.enabled = enabled; }
    bool isViewEnabled() const { return this->state.enabled; }

    wxWindow* getDefaultFocusWindow() const { return defaultFocusWindow; }
    void setDefaultFocusWindow(wxWindow* window) { defaultFocusWindow = window; }
    wxWindow* getForcedFocusWindow() const { return forcedFocusWindow; }
    void setForcedFocusWindow(wxWindow* window) { forcedFocusWindow = window; }

protected:
    /// Enables or disables the view's own working parts; on activation it may also move the
    /// focus into the view.
    virtual void doSetActive(bool active) = 0;

    wxWindow* defaultFocusWindow = nullptr;
    wxWindow* forcedFocusWindow = nullptr;
};

/// The view as every other part of the program sees it.
using View = ViewArea<ViewAreaData, ViewAreaState>;

extern template class ViewArea<ViewAreaData, ViewAreaState>;
