#pragma once

#include "prefs/PreferenceObserver.h"
#include "utils/SignalHub.h"

#include <map>
#include <vector>

class Editor;
class PreferenceManager;

/// Applies the editor preferences to the editors registered for them: at registration and on
/// every later change of the key. Each key is observed once at the user preference store; a
/// key stays in the table once registered. An editor that leaves the live-editor list (it is
/// being destroyed) loses all its registrations, so a destroyed editor is never called even
/// when its owner forgot to deregister it. Without a store nothing is applied. GUI thread only.
class PreferenceEditorController : public PreferenceObserver {
public:
    static PreferenceEditorController& getInstance();
    ~PreferenceEditorController() override;

    /// The user preference store read and written from now on (null: none). The keys already
    /// in the table are observed at the new store.
    void setPreferences(PreferenceManager* prefs);
    PreferenceManager* getPreferences() const { return preferences; }

    /// Appends the editor to the key's list (a repeated registration is kept twice) and applies
    /// the key's current value to it at once.
    void registerFor(Editor* editor, const wxString& key);
    /// Removes the first entry of the editor from the key's list; nothing when absent.
    void deregisterFor(Editor* editor, const wxString& key);
    /// Removes every entry of the editor from every list.
    void deregisterAll(Editor* editor);
    bool isRegisteredFor(const Editor* editor, const wxString& key) const;
    /// The entries of the editor in the key's list.
    int countRegistrations(const Editor* editor, const wxString& key) const;
    /// The next change of the global zoom preference is applied with consolidation.
    void requestGlobalZoomConsolidation() { zoomConsolidationRequested = true; }

    /// Applies one key to one editor (the value read from the store now).
    void updateEditor(Editor* editor, const wxString& key, bool consolidate);
    /// Gives the editor the monospace font exactly when a mono preference it follows is on.
    void setMonoOnEditor(Editor* editor);

    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    /// The lowest and highest global zoom percent; values outside are corrected and stored.
    static constexpr int MIN_ZOOM_PERCENT = 80;
    static constexpr int MAX_ZOOM_PERCENT = 180;
    /// The characters per line of the fixed-width mode.
    static constexpr int FIXED_WIDTH_CHARS = 62;

private:
    PreferenceEditorController();

    PreferenceManager* preferences = nullptr;
    std::map<wxString, std::vector<Editor*>> registrations;
    bool zoomConsolidationRequested = false;
    ScopedHubConnection removedConnection;
};
