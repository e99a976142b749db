#pragma once

#include "dialogs/KaMenuPopup.h"
#include "filedialogs/FileHistory.h"

#include <vector>

class wxCommandEvent;

/// A menu whose block of rows lists the recently used project files of the file history,
/// shortened for display, and keeps that block current whenever the history changes (also
/// while the menu is closed). Choosing a file row closes the menu and posts one button command
/// with the menu's command id and the full path as its string; the optional "Clear list" row
/// empties the history. The owner's own entries stay before (or after) the block. GUI thread
/// only.
class KaLastFilesMenuPopup : public KaMenuPopup {
public:
    static constexpr int FILE_ROW_ID = 253;
    static constexpr int CLEAR_ROW_ID = 254;
    static constexpr int CLEAR_SEPARATOR_ID = 255;
    static constexpr int BLOCK_SEPARATOR_ID = 256;

    /// Makes the menu and connects it to the history; it holds no file rows yet: the caller
    /// adds its own entries and then calls `updatePaths`. Without a history the program's
    /// history is used.
    static KaLastFilesMenuPopup* create(wxTopLevelWindow* parent, wxEvtHandler* commandHandler,
                                        int commandId, const wxString& keyPrefix, bool withClearRow,
                                        FileHistory* history = nullptr);
    KaLastFilesMenuPopup(wxTopLevelWindow* parent, wxEvtHandler* commandHandler, int commandId,
                         const wxString& keyPrefix, bool withClearRow,
                         FileHistory* history = nullptr);
    ~KaLastFilesMenuPopup() override;

    /// Where the next rebuild puts the block: before the owner's entries or after them.
    void setFilesAtFirst(bool value) { filesFirst = value; }
    /// Reads the history's paths and builds the block again (nothing of it for an empty list).
    void updatePaths();
    /// Empties the history; its change signal then removes the block.
    void clear();

    const std::vector<wxString>& getPaths() const { return paths; }
    const wxString& getKeyPrefix() const { return keyPrefix; }
    int getCommandId() const { return commandId; }
    bool hasClearRow() const { return withClearRow; }

protected:
    /// File rows post the full path with the command id; the clear row empties the history;
    /// other rows behave as in every menu.
    void executeMenuItem(Painted* painted) override;
    SlotResult onCanvasClick(KaCanvasActionSlotData data) override;

private:
    void connectHistory();
    void clearFileMenuItems();
    void updatePathsInMenu();
    PaintedOption* makeFileRow(const wxString& path);
    void chooseFile(Painted* painted);
    SlotResult onFileHistoryChanged(FileHistoryActionSlotData data);
    void onClear(wxCommandEvent& event);

    FileHistory* history;
    wxString keyPrefix;
    std::vector<wxString> paths;
    int commandId;
    bool withClearRow;
    bool filesFirst = true;
    ScopedConnections historyConnections;
};
