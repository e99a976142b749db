#pragma once

#include "editor/EditorActionObserveable.h"
#include "editor/EditorMemoToolBar.h"
#include "gui/GlobalEventManager.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <map>
#include <vector>

class Editor;

/// One show-memos switch over the memo buttons of the registered tool bars and the memo display
/// of the registered editors: a button toggle or the hotkey "SHOW_HIDE_MEMOS_KEY" switches them
/// all, and an editor that becomes active hands its own state to the buttons. A key event is
/// acted on once, whichever editor or catcher sees it again (its time stamp is remembered). An
/// editor that leaves the live-editor list is forgotten. GUI thread only.
class ToolBarEditorController : public GlobalEventCatcher {
public:
    static ToolBarEditorController& getInstance();
    ~ToolBarEditorController() override;

    /// Sets the button to the switch and follows its toggles.
    void addToolBar(EditorMemoToolBar* toolBar);
    void removeToolBar(EditorMemoToolBar* toolBar);
    /// Gives the editor the switch's state and follows its activation.
    void addEditor(Editor* editor);
    /// Removes every entry of the editor.
    void removeEditor(Editor* editor);
    bool isRegistered(const Editor* editor) const;

    /// Stores the state; every button that differs and every editor take it.
    void updateMemosInComponents(bool show);
    bool isShowMemos() const { return showMemos; }
    /// The switch's hotkey on key-down inverts the state and consumes the event, once per event.
    bool handleEvent(wxEvent& event) override;

    /// The instance when it exists, else null (a tool bar going at the end of the process).
    static ToolBarEditorController* existing();

private:
    ToolBarEditorController();
    SlotResult onEditorActive(EditorActionSlotData data);

    bool showMemos = true;
    std::vector<EditorMemoToolBar*> toolBars;
    std::vector<Editor*> editors;
    long lastKeyTimestamp = -1;
    std::map<EditorMemoToolBar*, ScopedHubConnection> toolBarConnections;
    std::map<Editor*, ScopedHubConnection> editorConnections;
    ScopedHubConnection removedConnection;
    ObserverRegistration keyCatcher;
};
