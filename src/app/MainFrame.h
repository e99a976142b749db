#pragma once

#include <wx/arrstr.h>
#include <wx/frame.h>

#include <functional>
#include <memory>

class FileDropPanel;
class FileDropPanelMainFrameController;
class LockfileData;
class MainMenu;
class wxPanel;

/// The size the main window starts with, before the width rules of its placement.
struct StartSize {
    int width = 0;
    int height = 0;
    /// The default size was taken (no stored size, or it does not fit the display).
    bool isDefault = false;
};

/// The main window (window id 100). So far its shell: icons, the title, the size and
/// placement of start-up, the size kept in the preferences on close, the menu bar, undo and redo
/// of the project in use, full screen and the online manual from the application hotkeys. Its
/// columns, panels and operations come later; their menu entries are disabled until then.
class MainFrame : public wxFrame {
public:
    static constexpr int MAIN_FRAME_ID = 100;
    /// The smallest width the window may take (unscaled pixels).
    static constexpr int MIN_WIDTH = 800;
    static constexpr int MIN_HEIGHT = 500;

    /// Builds the window (not shown) with its menu bar, the drop target for files (opened as
    /// `open` opens them) and the title of a new project.
    MainFrame();
    ~MainFrame() override;

    /// The start-up size: the stored one, or when none is stored (-1) or it does not fit the
    /// display, 68.2 % of the display's width and height (rounded), the height at least 650.
    static StartSize computeStartSize(int storedWidth, int storedHeight, int displayWidth,
                                      int displayHeight);
    /// The start width: the collapse threshold when the default size was taken and the
    /// threshold lies between that width and the display's; else the larger of the width and
    /// the smallest width. (The window's smallest width stands in for the threshold until the
    /// side columns exist.)
    static int computeStartWidth(int width, int displayWidth, bool isDefaultSize,
                                 int collapseThreshold, int minWidth);
    /// The smallest width scaled to the window's display density.
    int getScaledMinWidth() const;

    /// The title: the project file's path (or the text of a new project), " - ", "ka " and the
    /// program version.
    void refreshTitle();
    FileDropPanel* getFileDropPanel() const { return fileDropPanel; }
    void setProjectFile(const wxString& path);
    const wxString& getProjectFile() const { return curProjectFile; }

    /// Opens a project file as the project in use: read whole or not at all. On success the
    /// crash guard records it (LAST_SAVE, LAST_PROJECT, DIRTY_STATE clean), it joins the used
    /// projects and names the title. A file that cannot be read is logged with the reader's
    /// message and shown as damaged; the window keeps its project and title.
    bool loadProject(const wxString& path);
    /// Opens what the user named (on the command line): one project file is loaded as the
    /// project in use. A selection of mixed kinds, or of several projects, is refused with the
    /// message naming what can be opened. Exchange files, texts to import and media files are
    /// logged as not available in this build.
    void open(const wxArrayString& files);
    void showInvalidFileSelectionMessage();
    /// Reopens the project state a crashed run wrote last (the record's save path) and makes the
    /// record's project file the project's file again, dirty or clean after the record; the
    /// crash guard records both. Nothing of the record applies when the file cannot be read.
    void recoverProject(const LockfileData& data);

    void undo();
    void redo();

    /// The Edit menu's commands (undo, redo, cut, the three copies, paste, select all). With the
    /// keyboard focus in a text field they act on that field (select all, undo and redo only on
    /// the program's own text fields); otherwise undo and redo act on the project in use and the
    /// others on the active transcript editor, of which this build has none.
    void runEditCommand(int id);

    /// On the first start of another version: stores the running version as the last one and
    /// tells the user that the update succeeded ("UPDATE_SUCCESS"). Nothing when they agree.
    void showUpdateSuccessDlg();

    /// Stores whether the window is maximised and its last size while neither maximised nor
    /// full screen.
    void persistWindowSize();

    /// The application hotkeys of the event filter, for a key-down anywhere in the program. A
    /// key of the main window's ten hotkeys (undo, redo, save, save as, open, new text, new
    /// group) goes to `onKeyDown`; full screen toggles, help opens the online manual through the
    /// link launcher. Returns whether the key counts as handled: false for keys of no hotkey,
    /// of other hotkeys, and for a key `onKeyDown` passed on (they reach the focused window).
    bool handleApplicationHotkey(wxKeyEvent& event);
    /// Runs the first of the main window's hotkeys the key event matches, in this order: undo,
    /// redo, save, save as, open, new text, and in the analysis mode new group. A matched key is
    /// not passed on (undo with nothing to undo included); any other key, the new-group key
    /// outside the analysis mode included, is skipped on to the focused window. Saving,
    /// opening, new texts and new groups are logged as not available in this build.
    void onKeyDown(wxKeyEvent& event);

    /// What the window's close does before it goes, for an end without a close (the session
    /// ends): the size is stored and the drag and drop window cleaned up.
    void prepareForSessionEnd();

    MainMenu* getMainMenu() const { return mainMenu; }
    /// The window that gets the keyboard focus when start-up has finished.
    wxWindow* getFirstToFocus() const;

    /// Clean-up of the drag and drop window, run when the window closes; empty while the
    /// program has no drag and drop window.
    static std::function<void()> dragAndDropCleanUp;

private:
    void createMenuBar();
    void onQuit(wxCloseEvent& event);
    void onMainMenu(wxCommandEvent& event);
    void onLoadMenu(wxCommandEvent& event);
    void onSize(wxSizeEvent& event);

    wxString curProjectFile;
    wxPanel* mainPanel = nullptr;
    MainMenu* mainMenu = nullptr;
    /// The last size while neither maximised nor full screen.
    wxSize windowSize;
    wxRect rectBeforeFullScreen;
    /// Files dropped on the window are opened; the window owns the drop target.
    FileDropPanel* fileDropPanel = nullptr;
    std::unique_ptr<FileDropPanelMainFrameController> fileDropController;
};
