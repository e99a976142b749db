#pragma once

#include "editor/EditorActionObserveable.h"
#include "input/FootSwitch.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <map>

class Editor;

/// The pedal's timestamp button: a button whose function is "FS_FUNCTION_INSERT_TIMESTAMP"
/// asks the editor that was active last for a timestamp at its caret (its INSERT_TIMESTAMP,
/// which the editor's playback controller answers). The editor stays the one active last when
/// it turns inactive and is forgotten when it leaves the list of live editors.
///
/// Process-wide, created on first use and never destroyed; follows the list of live editors
/// itself. The pedal and the editor are weak references and every connection is owned. GUI
/// thread only.
class FootSwitchEditorController {
public:
    static FootSwitchEditorController& getInstance();
    FootSwitchEditorController(const FootSwitchEditorController&) = delete;
    FootSwitchEditorController& operator=(const FootSwitchEditorController&) = delete;

    /// Follows the pedal's FS_BUTTON (null: none).
    void setFootSwitch(FootSwitch* footSwitch);
    /// Follows the editor's ACTIVE; nothing when followed already.
    void addEditor(Editor* editor);
    /// Stops following it; forgets it when it was the one active last.
    void removeEditor(Editor* editor);
    /// The editor active last; null when none or destroyed.
    Editor* getLastActiveEditor() const { return lastActive.get(); }

    SlotResult onEditorActive(EditorActionSlotData data);
    SlotResult onFootSwitchButton(FootSwitchActionSlotData data);

private:
    FootSwitchEditorController();
    ~FootSwitchEditorController() = default;

    wxWeakRef<FootSwitch> footSwitch;
    wxWeakRef<Editor> lastActive;
    ScopedConnections pedalConnections;
    ScopedConnections liveEditorConnections;
    std::map<Editor*, ScopedConnections> editorConnections;
};
