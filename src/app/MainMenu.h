#pragma once

#include "commands/CommandStack.h"
#include "prefs/PreferenceObserver.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/menu.h>

struct FileHistoryActionSlotData;

/// The main window's menu bar: File and Edit. Entry texts come from the UI texts at
/// construction; the shortcut shown behind an entry follows the user's hotkeys and is rewritten
/// whenever one of them (or "COPY_TYPE") changes. "Used projects" is the recent projects menu
/// kept by the file history; its entry is enabled while the history holds a file. Undo and Redo
/// follow the command stack of the project in use as it changes (their shortcuts reach the
/// menu while no control has the keyboard focus, and the toolkit ignores those of disabled
/// entries) and again each time the Edit menu opens; the editor entries stay disabled while no
/// editor is active. Entries whose commands the program does not have yet are disabled. GUI
/// thread only.
class MainMenu : public wxMenuBar, public PreferenceObserver, public CommandStackObserver {
public:
    // Command ids of the entries (toolkit standard ids where the toolkit has one).
    static constexpr int ID_ABOUT = wxID_ABOUT;             // 5014
    static constexpr int ID_PREFERENCES = wxID_PREFERENCES; // 5022
    static constexpr int ID_NEW_PROJECT = 282;
    static constexpr int ID_OPEN_PROJECT = 307;
    static constexpr int ID_FUSION_PROJECT = 213;
    static constexpr int ID_SAVE = 308;
    static constexpr int ID_SAVE_AS = 309;
    static constexpr int ID_IMPORT_TEXTS = 226;
    static constexpr int ID_NEW_TEXT = 283;
    static constexpr int ID_LOAD_MEDIA = 231;
    static constexpr int ID_CLEAR_LIST = 254;
    static constexpr int ID_UNDO = wxID_UNDO; // 5007
    static constexpr int ID_REDO = wxID_REDO; // 5008
    static constexpr int ID_CUT = 157;
    static constexpr int ID_COPY = 151;
    static constexpr int ID_COPY_WITH_REFERENCE = 153;
    static constexpr int ID_COPY_REFERENCE = 152;
    static constexpr int ID_PASTE = 288;
    static constexpr int ID_SELECT_ALL = 318;

    MainMenu();
    ~MainMenu() override;

    wxMenu* getFileMenu() const { return fileMenu; }
    wxMenu* getEditMenu() const { return editMenu; }
    wxMenu* getRecentProjectsMenu() const { return recentProjectsMenu; }
    wxMenuItem* getRecentProjectsEntry() const { return recentProjectsEntry; }

    /// Sets the Edit entries afresh (each time the Edit menu opens): Undo and Redo follow the
    /// command stack of the project in use; Paste is on while an editor is active and the system
    /// clipboard holds text; Select all while an editor is active; Cut and the three copy
    /// entries while the active editor has a selection.
    void updateEditMenu();
    /// Whether the system clipboard can be opened and holds text.
    static bool clipboardHoldsText();
    /// Rewrites the shortcut part of every entry that shows a hotkey.
    void updateMenuItemHotkeys() const;
    /// Sets the entry's text to `text`, a tab and the hotkey's display text (with "Cmd",
    /// "Umschalt" and "Entf" shown as "Ctrl", "Shift" and "Del"); an unassigned hotkey or a
    /// missing entry leaves the text unchanged.
    void updateMenuItemHotkey(const wxMenu* menu, int id, const wxString& text,
                              const wxString& hotkeyId) const;

    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    void onCommandStackEvent(CommandStackEvent* event) override;

private:
    void createAndAppendFileMenu();
    void createAndAppendEditMenu();
    void connectComponents();
    SlotResult onFileHistoryChanged(FileHistoryActionSlotData data);
    void onMenuOpen(wxMenuEvent& event);
    /// Undo and Redo enabled by what the command stack in use can do.
    void updateUndoRedo();

    wxMenu* fileMenu = nullptr;
    wxMenu* editMenu = nullptr;
    wxMenu* recentProjectsMenu = nullptr;
    wxMenuItem* recentProjectsEntry = nullptr;
    ScopedConnections connections;
    ObserverRegistrations registrations;
};
