#pragma once

#include "analysis/ManagerData.h"
#include "utils/SignalHub.h"
#include "views/ViewSelector.h"

#include <wx/weakref.h>

class CodeManager;
class TextManager;

/// Gives the text manager the selection behaviour of the shown view (single selection with
/// single clicks in the text view, none in the AI dialog view, several texts where views compare
/// them) and shows the text view when a text is opened in the manager. Owned by the main window,
/// which sets the manager and the selector once. Manager and selector are weak references: one
/// destroyed first is forgotten; the connections end with the controller. GUI thread only.
class TextManagerViewSelectorController {
public:
    TextManagerViewSelectorController() = default;
    TextManagerViewSelectorController(const TextManagerViewSelectorController&) = delete;
    TextManagerViewSelectorController& operator=(const TextManagerViewSelectorController&) = delete;

    /// Stores the manager and connects to its OPEN_TEXT; null lets go of it.
    void setTextManager(TextManager* manager);
    /// Stores the selector and connects to its VIEW_SELECTED; null lets go of it.
    void setViewSelector(ViewSelector* selector);

    /// Applies the row of the selected view; slot data of another hub changes nothing.
    SlotResult onViewChange(ViewSelectorActionSlotData data);
    /// Selects the text view.
    SlotResult onOpenText(TextManagerActionSlotData data);
    /// The text manager's row for that view id; an unknown id changes only the deselect flag.
    void applyView(int viewId);

private:
    wxWeakRef<TextManager> manager;
    wxWeakRef<ViewSelector> selector;
    ScopedConnections managerConnections;
    ScopedConnections selectorConnections;
};

/// Gives the code manager the selection behaviour of the shown view and shows the selection
/// view when a code is opened (nothing while it is shown). The flag that makes the project's
/// memo codes unselectable keeps its value only in the table view (whose tab controller sets
/// it) and is cleared on every other view; the other flags not named by a view's row keep their
/// values, and the new flags are written with one `setMode`. Ownership and lifetime as above.
class CodeManagerViewSelectorController {
public:
    CodeManagerViewSelectorController() = default;
    CodeManagerViewSelectorController(const CodeManagerViewSelectorController&) = delete;
    CodeManagerViewSelectorController& operator=(const CodeManagerViewSelectorController&) = delete;

    void setCodeManager(CodeManager* manager);
    void setViewSelector(ViewSelector* selector);

    SlotResult onViewChange(ViewSelectorActionSlotData data);
    SlotResult onOpenCode(CodeManagerActionSlotData data);
    /// The code manager's mode flags after a switch to that view, from the flags before it.
    static int modeForView(int viewId, int mode);
    void applyView(int viewId);

private:
    wxWeakRef<CodeManager> manager;
    wxWeakRef<ViewSelector> selector;
    ScopedConnections managerConnections;
    ScopedConnections selectorConnections;
};
