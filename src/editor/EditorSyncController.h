#pragma once

#include "editor/EditorActionObserveable.h"

#include <wx/weakref.h>

#include <map>
#include <optional>

class Editor;

/// Keeps the one active editor of the process. Every editor registers in its connect step and
/// deregisters in its disconnect step; whether an editor is active the editor decides itself
/// (`Editor::activate`, which raises ACTIVE or INACTIVE): this controller only listens, and when
/// another editor becomes active it deactivates the one stored before. The active editor is a
/// weak window reference, so a destroyed editor reads as none. GUI thread only.
class EditorSyncController {
public:
    static EditorSyncController& getInstance();
    virtual ~EditorSyncController() = default;

    /// Follows the editor's ACTIVE and INACTIVE actions.
    void addEditor(Editor* editor);
    /// Stops following the editor; when it is the active one, none is active afterwards.
    void removeEditor(Editor* editor);
    /// The active editor; empty when there is none or it has been destroyed.
    std::optional<Editor*> getActiveEditor() const;

    virtual SlotResult onEditorActive(EditorActionSlotData data);
    virtual SlotResult onEditorInactive(EditorActionSlotData data);

private:
    EditorSyncController() = default;

    wxWeakRef<Editor> activeEditor;
    /// The connections of each followed editor, erased in `removeEditor` (the editor's
    /// disconnect step), so an editor made later at the same address is connected anew.
    std::map<const Editor*, ScopedConnections> editorConnections;
};
