#pragma once

#include "commands/CommandEvent.h"
#include "gui/BreakpointAwareness.h"
#include "gui/MainFrameId.h"
#include "gui/PPISupport.h"
#include "pinboard/PinBoard.h"
#include "prefs/PreferenceObserver.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/OpToken.h"
#include "utils/SignalHub.h"

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AIDialog;
class AIDialogManager;
class AutomaticFunctionsManager;
class CodeManager;
class DocxExporterBase;
struct DocxOptions;
struct SrtExportOptions;
class Text;
class TableData;
class SelectiveViewArea;
class SummaryViewArea;
class TextViewArea;
class CodeManagerEditorController;
class TextManagerMediaBarController;
class TextManagerRynClientController;
class FileDropPanel;
class FileDropPanelMainFrameController;
class FootSwitch;
class GroupManager;
class MnemonicManager;
class KaButton;
class KaButtonVisibilityController;
class KaInvisibleSplitter;
class ModeSwitchBinding;
class PageAwareRegistration;
class StatusCtrl;
class Switch;
class TextManager;
class RynAccountManager;
class RynJobManager;
class ToolBar;
class ToolBarSyncController;
class VerticalToolBar;
class ViewPanelArea;
class ViewSelector;
class ViewSelectorViewAreaController;
class TextManagerViewSelectorController;
class CodeManagerViewSelectorController;
class GroupManagerViewSelectorController;
class ViewSelectorToolBarController;
class PinBoardToolBarController;
class ViewSelectorToolBarTextManagerController;
class ViewSelectorSearchFilterStatusCtrlController;
class SearchViewArea;
class AIDialogViewArea;
class AIDialogManagerViewSelectorController;
class wxBoxSizer;
struct FeatureActionSlotData;
struct GlobalSwitchActionSlotData;
struct KaButtonVisibilityControllerActionSlotData;
template <typename Page> class KaBook;
class LockfileData;
class MainMenu;
class MessageDlg;
class PreferenceDlg;
class StartupKeyCatcher;
class Project;
class ProjectMapping;
class wxPanel;
struct ProjectWriteJob;
struct ExportJob;
class ExportSnapshot;
class wxKeyEvent;

KA_SIGNAL_HUB(MainFrameAction);

/// The pages of the left side's book of managers (`LeftManagerPages`), by their role.
inline constexpr LeftManagerPages TRANSCRIPTION_PAGE = LeftManagerPages::MANUAL_TRANSCRIPTION;
inline constexpr LeftManagerPages TRANSCRIPTION_SERVICE_PAGE =
    LeftManagerPages::AUTOMATIC_TRANSRIPTION;
inline constexpr LeftManagerPages ANALYSIS_AI_PAGE = LeftManagerPages::ANALYSIS_WITH_AI;
inline constexpr LeftManagerPages ANALYSIS_PAGE = LeftManagerPages::ANALYSIS_WITHOUT_AI;

/// The size the main window starts with, before the width rules of its placement.
struct StartSize {
    int width = 0;
    int height = 0;
    /// The default size was taken (no stored size, or it does not fit the display).
    bool isDefault = false;
};

/// The main window (window id `MAIN_FRAME_ID`): icons, the title, the size and placement of
/// start-up, the size kept in the preferences on close, the menu bar, undo and redo of the project
/// in use, full screen and the online manual from the application hotkeys, saving; and its
/// composition: the left side (tool bar, the book of managers), the centre (view selector and
/// views), the right side (status line, mode switch, the mnemonic, automatic-function and code
/// managers), the edge buttons that collapse and expand the sides, and the reactions to the working
/// mode, the features and the window's width. Components that this build does not have yet stand as
/// empty panels named after them.
///
/// Every subscription the window makes (working mode, features, the four visibility
/// controllers, the command registry, the preferences) ends with it. GUI thread only.
class MainFrame : public wxFrame,
                  public MainFrameActionObserveable,
                  public PreferenceObserver,
                  public CommandObserver,
                  public PPISupport,
                  public BreakpointAwareness {
public:
    /// The autosave timer's id.
    static constexpr int AUTOSAVE_TIMER_ID = 123;
    static constexpr int SAVE_PROGRESS_TIMER_ID = 127;
    /// The height of the status line along the window's foot (density 1, and in the
    /// extra-small style).
    static constexpr int STATUS_LINE_HEIGHT = 26;
    static constexpr int STATUS_LINE_HEIGHT_XSMALL = 22;
    /// The autosave interval when "AUTOSAVE_TIME" is not a positive whole number (minutes).
    static constexpr int DEFAULT_AUTOSAVE_MINUTES = 5;
    /// The smallest width the window may take (unscaled pixels).
    static constexpr int MIN_WIDTH = 960;
    /// The smallest height (not scaled).
    static constexpr int MIN_HEIGHT = 650;
    /// How long a plain size must hold before it is kept as the window's size.
    static constexpr int WINDOW_SIZE_SETTLE_MS = 300;
    /// Below this width (base pixels) the text side gives way to the code side.
    static constexpr int COLLAPSE_THRESHOLD = 1200;
    static constexpr int MAIN_PANEL_ID = 101;
    static constexpr int LEFT_PANEL_ID = 228;
    static constexpr int RIGHT_PANEL_ID = 317;
    static constexpr int TEXT_MANAGER_ID = 347;
    static constexpr int GROUP_MANAGER_ID = 223;
    static constexpr int AI_DIALOG_MANAGER_ID = 105;
    /// The strip that stands for the collapsed code side (unscaled pixels).
    static constexpr int CODE_MANAGER_STRIP_WIDTH = 7;

    /// Builds the window (not shown) with its menu bar, the drop target for files (opened as
    /// `open` opens them) and the title of a new project; with `compose` also its panels and
    /// their controllers (without: the shell alone, the yardstick of the start-up benchmark).
    explicit MainFrame(bool compose = true);
    ~MainFrame() override;

    /// The start-up size: the stored one, or when none is stored (-1), a stored value is no
    /// size (0 or negative) or it does not fit the display, 68.2 % of the display's width and
    /// height (rounded), the height at least 650.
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
    /// The collapse threshold scaled to the window's display density.
    int getScaledCollapseThreshold() const;

    // Composition (MainFrameLayout.cpp).

    /// Shown only while a mode is selected that needs it: the pages, slots, splitters and
    /// views after the working mode and the features.
    void updateLeftManagerBook();
    void updateFeatureDependentManagerSlots();
    /// Collapses the text side below the collapse threshold when both sides are open, and
    /// brings it back above when only the width had closed it.
    void collapseManagersIfNeeded(int width);
    /// The end of start-up: one forced breakpoint evaluation and a refresh.
    void finishStartup();
    bool isDuringStartup() const { return duringStartup; }
    bool hasAnyAccountFeature() const;
    /// Condition 6 (the user allows AI) of features 1 and 3 from "AI_ENABLED".
    static void updateAIPreferenceCondition();
    /// Condition 4 of features 2 and 4: creation on, or the project holds such content.
    static void updateAIReadFeatureConditions();
    static bool hasShortImpulses();
    static bool hasAIDlgs();
    /// Lays the main panel out and repaints it, frozen meanwhile.
    void refreshMainPanel();
    /// Gives the view selector the views that exist (the AI dialog view only with feature 3 or
    /// 4) and remembers the text view's first focus window.
    void initViews();

    SlotResult onGlobalModeSwitched(GlobalSwitchActionSlotData data);
    SlotResult onGlobalModeEnabled(GlobalSwitchActionSlotData data);
    SlotResult onFeature(FeatureActionSlotData data);
    SlotResult onManagerVisibilityChanged(KaButtonVisibilityControllerActionSlotData data);
    void onCommandEvent(CommandEvent* event) override;
    void updateSizes() override;
    void onPPIChanged(wxDPIChangedEvent& event) override;

    bool isComposed() const { return composed; }
    bool isTextManagerShown() const { return textManagerShown; }
    bool isCodeManagerShown() const { return codeManagerShown; }
    wxSize getWindowSize() const { return windowSize; }
    ToolBar* getToolBar() const { return toolBar; }
    VerticalToolBar* getVerticalToolBar() const { return verticalToolBar; }
    KaBook<LeftManagerPages>* getLeftManagerBook() const { return leftManagerBook; }
    wxPanel* getMainPanel() const { return mainPanel; }
    wxPanel* getLeftPanel() const { return leftPanel; }
    wxPanel* getCenterPanel() const { return centerPanel; }
    wxPanel* getRightPanel() const { return rightPanel; }
    wxPanel* getCodeManagerStrip() const { return codeManagerStrip; }
    wxPanel* getMnemonicAutomaticPanel() const { return mnemonicAutomaticPanel; }
    wxWindow* getGroupDialogRepresentation() const { return groupDialogRepresentation; }
    KaInvisibleSplitter* getRightSplitter() const { return rightSplitter.get(); }
    KaInvisibleSplitter* getGroupDialogSplitter() const { return groupDialogSplitter; }
    KaButton* getShowTextManagerButton() const { return showTextManagerButton; }
    KaButton* getHideTextManagerButton() const { return hideTextManagerButton; }
    KaButton* getShowCodeManagerButton() const { return showCodeManagerButton; }
    KaButton* getHideCodeManagerButton() const { return hideCodeManagerButton; }
    KaButtonVisibilityController* getHideTextManagerController() const {
        return hideTextManagerController.get();
    }
    KaButtonVisibilityController* getShowTextManagerController() const {
        return showTextManagerController.get();
    }
    KaButtonVisibilityController* getHideCodeManagerController() const {
        return hideCodeManagerController.get();
    }
    KaButtonVisibilityController* getShowCodeManagerController() const {
        return showCodeManagerController.get();
    }
    ViewSelector* getViewSelector() const { return viewSelector; }
    ViewPanelArea* getViewPanelArea() const { return viewPanelArea; }
    StatusCtrl* getStatusCtrl() const { return statusCtrl; }
    Switch* getModeSwitch() const { return modeSwitch; }
    TextManager* getTextManager() const { return textManager; }
    /// The preference dialog, made hidden with the window and destroyed with it.
    PreferenceDlg* getPreferenceDlg() const { return preferenceDlg; }
    GroupManager* getGroupManager() const { return groupManager; }
    AIDialogManager* getAIDialogManager() const { return aiDialogManager; }
    MnemonicManager* getMnemonicManager() const { return mnemonicsManager; }
    AutomaticFunctionsManager* getAutomaticManager() const { return automaticManager; }
    RynJobManager* getJobManager() const { return rynJobManager; }
    RynAccountManager* getAccountManager() const { return kaAccountManager; }
    CodeManager* getCodeManager() const { return codeManager; }
    FootSwitch* getFootSwitch() const { return footswitch.get(); }
    /// Start-up: the playback hotkeys and media keys on the active player, with this window
    /// receiving the system-wide hotkeys (the first main window of the process only).
    void initHotkeyPlayerController();
    /// The names of the components that stand as empty panels, in the order they were made.
    const std::vector<wxString>& getMissingComponents() const { return missingComponents; }
    PinBoard* getPinBoard() const { return pinBoard.get(); }
    PinBoardToolBarController* getPinBoardToolBarController() const {
        return pinBoardToolBarController.get();
    }

    /// The title: the project file's path (or the text of a new project), " - ", "kat " and the
    /// program version.
    void refreshTitle();
    FileDropPanel* getFileDropPanel() const { return fileDropPanel; }
    void setProjectFile(const wxString& path);
    const wxString& getProjectFile() const { return curProjectFile; }

    // Opening (MainFrameOpen.cpp). Loading a project or a REFI-QDA file replaces the open
    // project: each runs as an operation of the token, after the question about unsaved
    // changes; a file that cannot be read leaves an empty new project.

    /// The open command and the load key: the open dialog, then `open(files)`.
    void open();
    /// Opens what the user chose, dropped or named on the command line, by the kind of the
    /// files: one project is loaded, one REFI-QDA file converted into a new project that is to
    /// be saved, documents are imported as texts (each in one undo step). A selection of mixed
    /// kinds, or of several projects or exchange files, is refused with the message naming what
    /// can be opened. Media files need the text list and are logged as not available.
    void open(const wxArrayString& files);
    /// Imports the documents as texts of the open project; when the import succeeded and the
    /// text view is shown, the text manager selects the text the importer names to show.
    void importTexts(const wxArrayString& files);
    /// The text commands of the menu bar and of the text view's info cards: 283 a new empty
    /// text, 231 a new text for a chosen media file (nothing when the chooser is cancelled),
    /// 226 the import of chosen documents (nothing unless the dialog ended with OK). Each new
    /// text is selected and its edit dialog opened.
    void onTextMenu(wxCommandEvent& event);
    void showInvalidFileSelectionMessage();
    /// Loads the project file as the open project (at once, or after the running operation):
    /// status texts, the undo history emptied, title, crash guard (LAST_SAVE, LAST_PROJECT,
    /// CLEAN), the format hint (an older file is to be saved under a new name) and the used
    /// projects; the init notification in every case. True when the load ran at once and the
    /// file was read.
    bool loadProject(const wxString& path);
    /// Converts a REFI-QDA file (`extension` lower case with its dot) into a new project and
    /// asks to save it under the proposal `refiSavePathProposal` gives.
    void loadRefiFile(const std::string& extension, const wxString& path);
    /// "FILE_ERROR" naming the file (the name without its folders).
    void showFileErrorDlg(const wxString& fileName);
    /// "IMPORT_FINISHED_WITH_WARNINGS" followed by each warning on a line of its own.
    void showImportWithWarningsDlg(const std::vector<std::string>& warnings);
    /// The save proposal of a converted REFI-QDA file: ".qdc" and ".qdpx" (exact case) become
    /// "_qdc" and "_qdpx", and ".kaproject" is appended.
    static wxString refiSavePathProposal(const wxString& path);
    /// The product site's page on REFI-QDA that the conversion hint links to.
    static wxString refiInformationLink();
    /// The preference that silences the conversion hint.
    static const char* const REFI_HINT_KEY;
    /// The button command of the tool bar's recent projects; the event's string is the path.
    static constexpr int ID_LOAD_RECENT_PROJECT = 312;
    /// The tool bar main menu's exit entry; it closes the window as the toolkit's exit id does.
    static constexpr int ID_EXIT_BUTTON = 176;
    /// Reopens the project state a crashed run wrote last (the record's save path) through the
    /// load operation and, once it was read, makes the record's project file the project's file
    /// again, dirty or clean after the record; the crash guard records both. Nothing of the
    /// record applies when the file cannot be read.
    void recoverProject(const LockfileData& data);
    // Merging (MainFrameMerge.cpp); not an operation of the token.

    /// The merge command (213): the explanation, the file dialog, then `mergeProject`.
    void fusionProject(wxCommandEvent& event);
    /// Merges the project or REFI-QDA file into the open project after asking for the
    /// identifier and, when texts of the same name differ, showing the differences: an autosave
    /// of the state before, then the merge as one undo step (context 13); the project is dirty.
    /// The source is read into a project of its own that is removed on every path. A file that
    /// cannot be read gives "FILE_ERROR" and the error status; a merge that fails midway leaves
    /// the project as it was. True when the merge ran.
    bool mergeProject(const wxString& path);
    /// Whether closing may go on as far as AI requests are concerned: without an AI creation
    /// feature or a running AI request at once, else only when the user answers OK to
    /// "AI_ACTIVE_REQUESTS_CLOSE_QUESTION" (Cancel has the focus).
    bool confirmCloseWithPendingAIRequests();
    /// Makes the AI request tracking and the query errors' controller while an AI creation
    /// feature is on (once made, they stay).
    void ensureAIControllers();

    /// Undo and redo of the used project; both first commit what was typed into the active
    /// editor, so that the typed characters are one step of their own and never lost.
    void undo();
    void redo();
    /// Commits the typing buffer of the active editor (nothing without one): run before undo,
    /// redo and every project snapshot (save, autosave, export).
    static void commitActiveEditorBuffer();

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

    // Saving (MainFrameSave.cpp). Every save writes a snapshot of the project, taken on the GUI
    // thread; the worker of an asynchronous save or of an autosave only prints and writes it, and
    // the snapshot is removed on the GUI thread when the result is handled. Workers are kept and
    // joined, never detached: the window's destruction and the session end wait for them.

    /// The save command (`saveAs` false: under a new name only when the project has no file)
    /// and the save-as command, as operations of the operation token: while another operation
    /// holds it the request waits and decides at its start whether a name must be asked for.
    void requestSave(bool saveAs);
    /// The asynchronous save: asks for a path when `saveAs`, takes the snapshot, clears the dirty
    /// mark and hands snapshot and lease to a worker. The token stays busy until the result has
    /// been handled on the GUI thread. Returns at once.
    void saveProjectAsync(bool saveAs, OpToken::Lease lease);
    /// The copy of the active project that saves, autosaves and the project-wide exports write
    /// from, with the mapping from the open project's objects to their copies; the caller
    /// removes the snapshot project on the GUI thread when done. GUI thread.
    static std::pair<std::shared_ptr<Project>, std::shared_ptr<ProjectMapping>>
    createProjectSnapshotForExport();
    /// The blocking save, for steps that wait for it; false when the dialog was cancelled or the
    /// file could not be written.
    bool saveProject(bool saveAs);
    /// With `saveAs` shows the save dialog proposing the name of `path`; false when cancelled,
    /// else `path` is the chosen path. Without `saveAs` true and `path` unchanged.
    bool onPreSaveProject(bool saveAs, wxString& path);
    /// Writes the project; false on every failure (never throws). Any thread.
    static bool onDoSaveProject(const std::filesystem::path& filePath,
                                const std::shared_ptr<Project>& project);
    /// Writes the project file atomically (temporary file beside it, synced, renamed): the old
    /// file stays whole on every failure. Any thread.
    static bool writeKaProjectFile(const std::shared_ptr<Project>& project,
                                   const std::filesystem::path& filePath);
    /// The result of a save: on success the path becomes the project's file (title, used
    /// projects, PROJECT_PATH_CHANGED, the crash guard); on failure the "could not be saved" box,
    /// the dirty mark set again and the error status.
    void onAfterSaveProject(bool ok, const wxString& path, const std::filesystem::path& filePath);
    /// True from the start of an asynchronous save until its result has been handled.
    bool isSaveInProgress() const { return saveInProgress; }
    /// The box that asks to wait for a running save before the window closes; null unless
    /// shown.
    MessageDlg* getCloseWaitDialog() const { return closeWaitDialog; }

    /// Writes an autosave copy when `force` or the project is dirty, on a worker; never changes
    /// the dirty mark, the project's file, the title or the used projects. A timer autosave while
    /// one is writing is skipped; a forced one waits for it first.
    void autosave(bool force);
    void onAutosave(wxTimerEvent& event);
    /// The next autosave file: "AUTOSAVE_DIR", the project file's name without folder and
    /// extension, "_" and the local time "%Y-%m-%d_%H%M", without ":", "." and ",", blanks as
    /// "_", with the project extension. A file of that name that this run did not write for the
    /// project in use is never replaced: the name gets "_2", "_3", ...
    wxString buildFullAutosavePath() const;
    /// The file name part of the autosave file (no folder, no counter, no extension).
    static wxString buildAutosaveBaseName(const wxString& projectFile, const wxDateTime& time);
    /// The autosave interval in minutes that "AUTOSAVE_TIME" gives.
    static int autosaveMinutes(const wxString& preferenceValue);
    /// (Re)starts the autosave timer with the interval of "AUTOSAVE_TIME".
    void startAutosaveTimer();
    const wxTimer& getAutosaveTimer() const { return autosaveTimer; }
    /// True while an autosave's worker writes or its result waits to be handled.
    bool isAutosaveRunning() const;
    /// The running save's progress in percent; -1 when no save is running.
    int saveProgress() const;
    bool isSaveProgressShown() const { return saveProgressTimer.IsRunning(); }

    /// Waits for the running save and autosave and handles their results without boxes. With
    /// `forceAutosave` and unsaved changes, then writes an autosave and waits for it too, so the
    /// crash guard names a copy of this moment (the session ends with the project dirty).
    void waitForProjectWrites(bool forceAutosave);

    /// Test seams: the clock of the autosave names and an interval in milliseconds that replaces
    /// the preference's (0: the preference).
    void setAutosaveClock(std::function<wxDateTime()> clock) { autosaveClock = std::move(clock); }
    void setAutosaveIntervalMs(int ms);

    /// Records the project's file in the used projects (when it has one) and raises
    /// PROJECT_PATH_CHANGED.
    void addLastProjectPath();

    /// True when the open project may be replaced: it is clean, the user discarded its changes,
    /// or saved them; false when the user cancelled, or the save was cancelled or failed.
    bool saveIfDirty();
    /// Leaves the window with an empty project without a file; asks nothing.
    void newProject();
    /// Settles the pending events (discarded or processed now), then empties the registries of
    /// the active and of the temporary project.
    void clearRegistries(bool discardPendingEvents);
    /// The new-project command as an operation of the token: the question about unsaved
    /// changes, then the new project and its init notification.
    void requestNewProject();

    OpToken& getOpToken() { return opToken; }

    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    MainMenu* getMainMenu() const { return mainMenu; }
    /// The window that gets the keyboard focus when start-up has finished.
    wxWindow* getFirstToFocus() const;
    /// The end of start-up: the first text's editor takes the keyboard focus when it is shown,
    /// with the keys typed ahead of it; else the start-up's key catcher keeps the focus until
    /// the editor shows (or the user puts the focus elsewhere).
    void focusFirst();
    /// Gives the automatic functions the height their rows need, taken from the abbreviations
    /// above them, until the user moves the splitter between the two.
    void fitAutomaticFunctions();
    /// The catcher of the keys typed before the first text's editor shows; null in a window
    /// built without its components.
    StartupKeyCatcher* getStartupKeyCatcher() const { return startupKeys; }
    /// Opens the files named on the command line as the start's own: the first text of a
    /// project opened so takes the keys typed while the program started.
    void openAtStart(const wxArrayString& files);

    /// Clean-up of the drag and drop window, run when the window closes; empty while the
    /// program has no drag and drop window.
    static std::function<void()> dragAndDropCleanUp;

    // Exports (MainFrameExport.cpp). Each asks for its target, builds the exporter here, runs it
    // on a worker beside the window once the operation token is free, and reports the outcome
    // from the main loop's top; a failure or a stop leaves an existing target as it was. The
    // project-wide exports work on a snapshot, removed afterwards.

    /// The last clicked text of the text manager, or the tool bar's export menu entries.
    void runExportCommand(int id);
    void exportText(const std::shared_ptr<Text>& text);
    void exportTextAsSrt(const std::shared_ptr<Text>& text);
    /// Every text in one ZIP archive, as DOCX or as subtitles.
    void exportAllTexts();
    void exportAllTextsAsSrt();
    /// What follows the dialog's answer: the archive of all texts written to the target.
    void exportAllTextsTo(bool subtitles, const std::filesystem::path& target);
    /// The print view page of the first text of the text manager's selection that still exists
    /// in the project, written to the path (a file only the user may read) on the GUI thread;
    /// false when nothing was written (no such text, or the write failed).
    bool exportXhtml(const std::shared_ptr<Project>& project, const std::filesystem::path& path);
    /// The print view (the tool bar's entry 187): the page in a new file of the private folder,
    /// opened by the desktop's handler; the file stays until the program ends. Nothing happens
    /// without a selected text; a failed write or a refusing handler shows "Export failed".
    void showPrintView();
    /// The print view's steps after the file's name: the page written to `page`, then handed to
    /// the launcher as a file inside `folder`.
    void openPrintView(const std::filesystem::path& page, const std::filesystem::path& folder);
    /// "Current view…": the shown view's export, after the active editor's typing is committed.
    /// A view whose export does not exist yet exports nothing.
    void exportView();
    /// Both sides of the selection view, whatever page it shows.
    void exportSelectionView(SelectiveViewArea& view);
    /// The text view's text with the memo areas it shows; nothing without a text.
    void exportTextView(TextViewArea& view);
    /// The search view's search and the hits its editor shows, read after the dialog.
    void exportSearchView(SearchViewArea& view);
    /// The AI dialog view's DOCX: nothing while it shows no dialog.
    void exportAIDialogView(AIDialogViewArea& view);
    /// The summary as its view shows it, with the toggles, the item and its memos; nothing
    /// while the summary filter holds no item.
    void exportSummaryView(SummaryViewArea& view);
    /// The workbook: with `currentView` the shown table, else all codes in all texts.
    void exportTable(bool currentView);
    /// The table view's active table's data; null without a table view or an active table.
    TableData* shownTableData() const;
    /// The shown table's workbook written to the target now, on the GUI thread, and reported.
    void exportShownTable(const std::filesystem::path& target);
    /// The documentation of one AI dialog of the open project, from its copy in a snapshot.
    void exportAIDialog(const std::shared_ptr<AIDialog>& dialog);
    /// The project reports, each of the snapshot's project (held until the export ended).
    void exportAIDocumentation(const std::shared_ptr<ExportSnapshot>& snapshot);
    void exportCodesAndQuotes(const std::shared_ptr<ExportSnapshot>& snapshot);
    void exportGroupComments(const std::shared_ptr<ExportSnapshot>& snapshot);
    void exportCaseSummaries(const std::shared_ptr<ExportSnapshot>& snapshot);
    /// The REFI-QDA export: the kind chosen in the dialog decides between the project archive
    /// and the codebook; the hint of the kind first, then the outcome.
    void exportQdpx(wxCommandEvent& event);
    /// What follows the dialog's answer: the hint, the export of a snapshot, the outcome.
    void exportQdpxTo(bool codebook, const std::filesystem::path& target);
    /// A failure gives the error status and the box with the error names below
    /// "SAVE_FILE_ERROR"; else "EXPORT_FINISHED", then the warnings one per line (the text
    /// starting with a line break) or, with only the flag, "EXPORT_FINISHED_WITH_WARNING".
    /// `refused`: the errors are the reasons the export refused (no write failed), and the box
    /// gives them alone, without the guess of a write-protected place.
    void showExportResult(bool failed, bool withWarnings, std::set<std::string> errors,
                          std::set<std::string> warnings, bool refused = false);
    /// A view's export, run here on the GUI thread because the exporter reads the view's
    /// editor blocks: the test hook, `run`, a failure logged with the view's name, the outcome.
    void runViewExport(const char* view, const std::filesystem::path& target,
                       const DocxExporterBase& exporter, const std::function<void()>& run);
    /// The proposed file name: the project file's stem, " - " and the name, without characters
    /// that name folders or are not allowed in file names, and short enough for a file system.
    wxString exportFileNameProposal(const wxString& name) const;
    /// The subtitle options from the user's preferences (the cue duration in seconds there).
    static SrtExportOptions srtExportOptions();
    /// Both write through the private folder and replace the target only when complete; false
    /// with the reason in `error` on failure. `writeQdpxFile` runs on any thread.
    static bool writeQdpxFile(const std::shared_ptr<Project>& project,
                              const std::filesystem::path& target, const DocxOptions& options,
                              std::string* error);
    static bool writeQdcFile(const std::shared_ptr<Project>& project,
                             const std::filesystem::path& target, std::string* error);
    /// True from the start of an export's worker until its outcome was handled.
    bool isExportRunning() const;
    /// The running export's progress in percent, -1 without one.
    int exportProgress() const;
    /// Asks the running export to stop: it ends at its next step, the target left as it was,
    /// and the status line tells that it was cancelled. Nothing without one.
    void cancelExport();
    /// Stops the running export and waits for its worker, without telling its outcome (the
    /// window's end). GUI thread.
    void abandonExport();

    /// Test seam: runs on the export's worker before the exporter, given the target; what it
    /// raises fails the export as an exporter's failure would.
    static std::function<void(const std::filesystem::path&)> exportWorkerHook;

protected:
    void onBreakpointChange(const BreakpointEvent& event) override;

private:
    void bindExportCommands();
    void onExportCommand(wxCommandEvent& event);
    /// The save dialog of a DOCX report and its run on the snapshot; nothing when cancelled.
    void
    exportReport(const wxString& title, const wxString& name,
                 const std::shared_ptr<ExportSnapshot>& snapshot,
                 const std::function<std::shared_ptr<DocxExporterBase>()>& makeExporter,
                 const std::function<void(DocxExporterBase&, const std::filesystem::path&)>& run);
    /// Runs `work` on a worker once the operation token is free (the token waits for a running
    /// load, save or export), with the status line's progress and cancel; `finish` gets whether
    /// the work ended without raising, on the GUI thread from the main loop's top, unless the
    /// export was stopped. `snapshot` lives until then.
    void startExport(const std::filesystem::path& target, std::function<void()> work,
                     std::function<void(bool ok)> finish,
                     std::shared_ptr<ExportSnapshot> snapshot = {});
    void launchExport(std::shared_ptr<ExportJob> job);
    void onExportWorkerDone();
    void onExportTimer(wxTimerEvent& event);
    void onExportCharHook(wxKeyEvent& event);

    void initControllers();
    void createComponents();
    void connectComponents();
    void initComponents();
    void createLeftPanel();
    void createRightPanel();
    wxPanel* createGlobalSwitchPanel();
    wxPanel* createSplitterRepresentation(wxWindow* parent, long flags);
    wxPanel* createPlainPanel(wxWindow* parent, int id, const wxColour& background);
    /// An empty panel named after a component this build does not have; logged once.
    wxPanel* createMissingComponent(wxWindow* parent, int id, const wxString& name);
    /// A splitter of the left book between two slots of the page, reacting only while the page
    /// is shown.
    KaInvisibleSplitter* createPageSplitter(LeftManagerPages page, wxWindow* top, wxWindow* bottom,
                                            wxSizer* sizer, const BaseSize<int>& bottomDefault);
    void registerAsPreferenceObserver();
    /// Lets go of what process-wide controllers hold of the composition.
    void releaseComposition();
    void convertTabsOfAllDocuments();
    void createMenuBar();
    void onQuit(wxCloseEvent& event);
    /// The window manager asks the window to close: see the definition.
    bool takeWindowManagerClose();
    /// The load operation's body; true when the file was read and the window names it.
    bool runProjectLoad(const wxString& path);
    void runRefiLoad(const std::string& extension, const wxString& path);
    /// The format hint after a read: a newer file is named, an older one is saved under a new
    /// name (or dropped when that is cancelled); a current or newer one joins the used
    /// projects.
    void handleFormatHint(const wxString& path, std::optional<int> fileVersion);
    /// What every load ends with: the project ready and its init notification.
    void finishLoad();
    void onMainMenu(wxCommandEvent& event);
    /// Opens the preference dialog beside the text side panel at the page shown last (the info
    /// page with `infoPage`).
    void openPreferences(bool infoPage);
    void onLoadMenu(wxCommandEvent& event);
    void onSize(wxSizeEvent& event);
    /// Keeps `pendingWindowSize` as the window's size while the window is still plain and shows
    /// that size.
    void keepSettledWindowSize();
    /// Neither maximised nor full screen nor iconised.
    bool isPlainWindow() const;
    void onSaveCommand(wxCommandEvent& event);
    void startProjectWrite(std::unique_ptr<ProjectWriteJob>& slot,
                           std::unique_ptr<ProjectWriteJob> job);
    void onSaveWorkerDone();
    void onSaveProgressTimer(wxTimerEvent& event);
    void onAutosaveWorkerDone();
    void finishAutosave(std::unique_ptr<ProjectWriteJob> job);
    /// Creates the autosave folder (0700) when it is missing; false when that fails.
    bool ensureAutosaveFolder() const;

    wxString curProjectFile;
    wxPanel* mainPanel = nullptr;
    bool composed = false;
    bool ready = false;
    bool duringStartup = true;
    bool mergeContextOpen = false;
    bool textManagerShown = true;
    bool codeManagerShown = true;
    int* scaledCollapseThreshold = nullptr;
    wxSize* scaledGroupManagerMinSize = nullptr;
    int* scaledMinWidth = nullptr;
    int* scaledMnemonicsMinHeight = nullptr;
    wxPanel* leftPanel = nullptr;
    wxPanel* centerPanel = nullptr;
    wxPanel* rightPanel = nullptr;
    wxPanel* mnemonicAutomaticPanel = nullptr;
    wxPanel* codeManagerStrip = nullptr;
    wxBoxSizer* mainSizer = nullptr;
    KaBook<LeftManagerPages>* leftManagerBook = nullptr;
    ToolBar* toolBar = nullptr;
    VerticalToolBar* verticalToolBar = nullptr;
    ViewSelector* viewSelector = nullptr;
    ViewPanelArea* viewPanelArea = nullptr;
    StatusCtrl* statusCtrl = nullptr;
    Switch* modeSwitch = nullptr;
    KaButton* showTextManagerButton = nullptr;
    KaButton* hideTextManagerButton = nullptr;
    KaButton* showCodeManagerButton = nullptr;
    KaButton* hideCodeManagerButton = nullptr;
    TextManager* textManager = nullptr;
    PreferenceDlg* preferenceDlg = nullptr;
    GroupManager* groupManager = nullptr;
    AIDialogManager* aiDialogManager = nullptr;
    RynJobManager* rynJobManager = nullptr;
    RynAccountManager* kaAccountManager = nullptr;
    MnemonicManager* mnemonicsManager = nullptr;
    AutomaticFunctionsManager* automaticManager = nullptr;
    CodeManager* codeManager = nullptr;
    wxWindow* groupDialogRepresentation = nullptr;
    wxWindow* firstToFocus = nullptr;
    StartupKeyCatcher* startupKeys = nullptr;
    /// While the start opens its own project (the command line's, the crash recovery's).
    bool openingForStart = false;
    /// The texts of the project the start opened, as it was opened.
    std::vector<std::weak_ptr<Text>> startTexts;
    /// Whether the text view's editor shows one of `startTexts`.
    bool showsStartText() const;
    std::vector<wxString> missingComponents;
    /// The program's pin board: this window's child, or that of an earlier window still there
    /// (one board per process); a weak reference, as such a board dies with that window.
    wxWeakRef<PinBoard> pinBoard;
    /// Owned controllers and splitters; they go before the windows they work on.
    std::unique_ptr<KaButtonVisibilityController> hideTextManagerController;
    std::unique_ptr<KaButtonVisibilityController> showTextManagerController;
    std::unique_ptr<KaButtonVisibilityController> hideCodeManagerController;
    std::unique_ptr<KaButtonVisibilityController> showCodeManagerController;
    std::unique_ptr<ViewSelectorViewAreaController> viewSelectorViewAreaController;
    std::unique_ptr<ViewSelectorToolBarController> viewSelectorToolBarController;
    std::unique_ptr<ViewSelectorToolBarTextManagerController>
        viewSelectorToolBarTextManagerController;
    std::unique_ptr<ViewSelectorSearchFilterStatusCtrlController>
        viewSelectorSearchFilterStatusCtrlController;
    std::unique_ptr<TextManagerViewSelectorController> textManagerViewSelectorController;
    std::unique_ptr<CodeManagerViewSelectorController> codeManagerViewSelectorController;
    std::unique_ptr<GroupManagerViewSelectorController> groupManagerViewSelectorController;
    std::unique_ptr<AIDialogManagerViewSelectorController> aiDialogManagerViewSelectorController;
    std::unique_ptr<ToolBarSyncController> toolBarSyncController;
    std::unique_ptr<PinBoardToolBarController> pinBoardToolBarController;
    std::unique_ptr<CodeManagerEditorController> codeManagerEditorController;
    std::unique_ptr<TextManagerMediaBarController> textManagerMediaBarController;
    std::unique_ptr<TextManagerRynClientController> textManagerRynClientController;
    std::unique_ptr<ModeSwitchBinding> modeSwitchBinding;
    std::unique_ptr<FootSwitch> footswitch;
    std::unique_ptr<KaInvisibleSplitter> rightSplitter;
    std::vector<std::unique_ptr<KaInvisibleSplitter>> leftSplitters;
    KaInvisibleSplitter* groupDialogSplitter = nullptr;
    std::vector<PageAwareRegistration> pageAwareRegistrations;
    ScopedConnections connections;
    ObserverRegistrations registrations;
    MainMenu* mainMenu = nullptr;
    /// The last client size while neither maximised nor full screen: what is stored and given
    /// back at the next start. The client's, since a window manager adds its frame's extents
    /// to the outer size only some time after the window is mapped.
    wxSize windowSize;
    /// A plain size not kept yet: a window manager may give the window its maximised size a
    /// moment before it tells that the window is maximised, so a plain size is kept only once it
    /// has held for a moment (or when the window closes) with the window still plain.
    wxSize pendingWindowSize;
    wxTimer windowSizeTimer;
    wxRect rectBeforeFullScreen;
    /// Files dropped on the window are opened; the window owns the drop target.
    FileDropPanel* fileDropPanel = nullptr;
    std::unique_ptr<FileDropPanelMainFrameController> fileDropController;

    /// Load, save and new project run one at a time. Destroyed before the write jobs (declared
    /// after them), so no waiting operation starts while they are finished.
    std::unique_ptr<ProjectWriteJob> saveJob;
    std::unique_ptr<ProjectWriteJob> autosaveJob;
    std::unique_ptr<ExportJob> exportJob;
    OpToken opToken;
    std::optional<wxString> savePathProposal;
    bool saveInProgress = false;
    /// A close was asked for while a save wrote: a successful save closes the window.
    bool closeAfterSave = false;
    MessageDlg* closeWaitDialog = nullptr;
    /// True while the waiting box's modal loop runs (also after the box was told to close).
    bool closeWaitRunning = false;
    /// A save's result that came while the waiting box's loop ran.
    struct ParkedSaveResult {
        bool ok = false;
        wxString path;
        std::filesystem::path filePath;
    };
    std::optional<ParkedSaveResult> parkedSaveResult;
    /// While the session ends or the window goes: results are handled without boxes.
    bool quietResults = false;
    wxTimer autosaveTimer;
    /// Shows the running save's progress in the status line.
    wxTimer saveProgressTimer;
    int autosaveIntervalMs = 0;
    /// Test seam of the program's own tests: the autosave (counted from 1) whose write ends the
    /// process before its temporary file is flushed; 0 for none.
    int testKilledAutosave = 0;
    int autosavesStarted = 0;
    std::function<wxDateTime()> autosaveClock;
    /// The autosave files this run wrote for the project in use; emptied when it is replaced.
    std::set<wxString> autosavesWritten;
};
