#pragma once

#include "analysis/ManagerData.h"
#include "utils/SignalHub.h"
#include "views/ViewSelector.h"

#include <wx/weakref.h>

class AIDialogManager;
class CodeManager;
class GroupManager;
class TextManager;

/// The part every manager controller shares: it follows the view selector's VIEW_SELECTED and
/// applies the row of the newly selected view to its manager. The selector is a weak
/// reference, so one destroyed first is forgotten; the connection ends with the controller.
class ManagerViewSelectorController {
public:
    ManagerViewSelectorController() = default;
    ManagerViewSelectorController(const ManagerViewSelectorController&) = delete;
    ManagerViewSelectorController& operator=(const ManagerViewSelectorController&) = delete;
    virtual ~ManagerViewSelectorController() = default;

    /// Stores the selector and connects to its VIEW_SELECTED; null lets go of it.
    void setViewSelector(ViewSelector* selector);
    /// Applies the row of the selected view; slot data of another hub changes nothing.
    SlotResult onViewChange(ViewSelectorActionSlotData data);
    /// The manager's row for that view id; nothing while the manager is gone.
    virtual void applyView(int viewId) = 0;

protected:
    /// Selects the view unless it is shown already (which would raise nothing anyway) or the
    /// selector is gone.
    void showView(int viewId);
    /// The selector; null while it is gone.
    ViewSelector* getViewSelector() const { return selector.get(); }

private:
    wxWeakRef<ViewSelector> selector;
    ScopedConnections selectorConnections;
};

/// Gives the text manager the selection behaviour of the shown view (single selection with
/// single clicks in the text view, none in the AI dialog view, several texts where views compare
/// them) and shows the text view when a text is opened in the manager. Owned by the main window,
/// which sets the manager and the selector once. Manager and selector are weak references: one
/// destroyed first is forgotten; the connections end with the controller. GUI thread only.
class TextManagerViewSelectorController : public ManagerViewSelectorController {
public:
    /// Stores the manager and connects to its OPEN_TEXT; null lets go of it.
    void setTextManager(TextManager* manager);

    /// Selects the text view.
    SlotResult onOpenText(TextManagerActionSlotData data);
    /// The text manager's row for that view id; an unknown id changes only the deselect flag.
    void applyView(int viewId) override;

private:
    wxWeakRef<TextManager> manager;
    ScopedConnections managerConnections;
};

/// Gives the code manager the selection behaviour of the shown view and shows the selection
/// view on its side A when a code is opened (nothing while it is shown). The flag that makes the
/// project's memo codes unselectable keeps its value only in the table view (whose tab controller
/// sets it) and is cleared on every other view; the other flags not named by a view's row keep
/// their values, and the new flags are written with one `setMode`. Ownership and lifetime as above.
class CodeManagerViewSelectorController : public ManagerViewSelectorController {
public:
    void setCodeManager(CodeManager* manager);

    SlotResult onOpenCode(CodeManagerActionSlotData data);
    /// The code manager's mode flags after a switch to that view, from the flags before it.
    static int modeForView(int viewId, int mode);
    void applyView(int viewId) override;

private:
    wxWeakRef<CodeManager> manager;
    ScopedConnections managerConnections;
};

/// Gives the group manager the selection behaviour of the shown view: several groups where
/// views compare texts, one in the summary view, none in the text and AI dialog views; an
/// unknown view leaves the modes as they are. Opening a group selects no view. Ownership and
/// lifetime as above.
class GroupManagerViewSelectorController : public ManagerViewSelectorController {
public:
    /// Stores the manager and connects to its OPEN_GROUP; null lets go of it.
    void setGroupManager(GroupManager* manager);

    /// Opening a group selects no view.
    SlotResult onOpenGroup(GroupManagerActionSlotData data);
    void applyView(int viewId) override;

private:
    wxWeakRef<GroupManager> manager;
    ScopedConnections managerConnections;
};

/// Gives the AI dialog manager the selection behaviour of the shown view (single selection with
/// single clicks in the AI dialog view, none in the text view, several dialogs where views
/// compare texts) and shows the AI dialog view when a dialog is opened. Ownership and lifetime
/// as above.
class AIDialogManagerViewSelectorController : public ManagerViewSelectorController {
public:
    /// Stores the manager and connects to its OPEN_AIDIALOG; null lets go of it.
    void setDialogManager(AIDialogManager* manager);

    /// Selects the AI dialog view.
    SlotResult onOpenDialog(AIDialogManagerActionSlotData data);
    /// The AI dialog manager's row for that view id; an unknown id changes only the deselect
    /// flag.
    void applyView(int viewId) override;

private:
    wxWeakRef<AIDialogManager> manager;
    ScopedConnections managerConnections;
};
