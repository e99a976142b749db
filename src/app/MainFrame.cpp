#include "app/MainFrame.h"

#include "app/StartupKeyCatcher.h"

#include "app/ExportJob.h"
#include "app/FileDropPanelMainFrameController.h"
#include "app/MainMenu.h"
#include "app/ProjectWriteJob.h"
#include "app/ViewSelectorToolBarControllers.h"
#include "commands/CommandRegistry.h"
#include "controllers/CodeManagerEditorController.h"
#include "controllers/TextManagerMediaBarController.h"
#include "controllers/TextManagerRynClientController.h"
#include "controls/KaButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "controls/KaTextCtrl.h"
#include "data/Project.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "filedialogs/FileHistory.h"
#include "filedialogs/Files.h"
#include "gui/KaBook.h"
#include "gui/KaIconBundle.h"
#include "import/KaProjectLoader.h"
#include "input/FootSwitch.h"
#include "input/HotkeyManager.h"
#include "lifecycle/CrashGuard.h"
#include "mainframe/FileDropPanel.h"
#include "mainframe/KaButtonVisibilityController.h"
#include "mainframe/ModeSwitchBinding.h"
#include "mainframe/ToolBar.h"
#include "mainframe/ToolBarSyncController.h"
#include "mainframe/VerticalToolBar.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "managers/account/RynAccountCoordinator.h"
#include "platform/window_showing.h"
#include "preferences/PreferenceDlg.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"
#include "utils/Version.h"
#include "views/ManagerViewSelectorControllers.h"
#include "views/ViewSelectorViewAreaController.h"

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

std::function<void()> MainFrame::dragAndDropCleanUp;

/// Every close the window manager asks for is logged with what decides its fate. The toolkit's
/// own handler drops a close without a word while the window is disabled or while it counts a
/// modal dialog as open; a close that came to nothing could not be told apart from one that
/// never came. Where no modal dialog shows and the window takes input, the close goes to the
/// window here, as the toolkit would pass it on, so that a stale count of the toolkit's can
/// never keep the program from ending; the main-window lock still swallows it while a dialog
/// holds the window.
bool MainFrame::takeWindowManagerClose() {
    wxString modal;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
            modal = dialog->GetTitle().empty() ? dialog->GetName() : dialog->GetTitle();
    wxLogMessage("Window manager: close of the main window asked (window %s, modal dialog: %s)",
                 IsEnabled() ? "enabled" : "disabled", modal.empty() ? wxString("none") : modal);
    if (!IsEnabled() || !modal.empty())
        return false;
    Close();
    return true;
}

MainFrame::MainFrame(bool compose)
    : wxFrame(nullptr, MAIN_FRAME_ID, wxString(), wxDefaultPosition, wxDefaultSize),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()) {
    // Mapped at its first showing, before a dialog that start-up opens right after it (the
    // crash dialog) is mapped above it.
    platform::showWithoutWaitingForTheFrame(*this);
    platform::watchCloseRequests(*this, [this] { return takeWindowManagerClose(); });
    SetIcons(KaIconBundle::getInstance().getIcons());
    scaledCollapseThreshold = addScalableSize(BaseSize<int>(COLLAPSE_THRESHOLD));
    scaledGroupManagerMinSize = addScalableSize(BaseSize<wxSize>(wxSize(-1, 150)));
    scaledMinWidth = addScalableSize(BaseSize<int>(MIN_WIDTH));
    // The right splitter's least height of the abbreviations.
    scaledMnemonicsMinHeight = addScalableSize(BaseSize<int>(100));
    mainPanel = new wxPanel(this, MAIN_PANEL_ID, wxDefaultPosition, wxDefaultSize,
                            wxCLIP_CHILDREN | wxWANTS_CHARS, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(mainPanel, 1, wxEXPAND);
    SetSizer(sizer);
    createMenuBar();
    bindExportCommands();
    windowSize = GetClientSize();
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onQuit, this);
    Bind(wxEVT_SIZE, &MainFrame::onSize, this);
    windowSizeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { keepSettledWindowSize(); });
    fileDropController = std::make_unique<FileDropPanelMainFrameController>();
    fileDropController->setMainFrame(this);
    fileDropPanel = new FileDropPanel(this, FileDropPanel::WINDOW_ID);
    SetDropTarget(fileDropPanel); // the window owns it from here
    fileDropController->setFileDropPanel(fileDropPanel);
    autosaveTimer.SetOwner(this, AUTOSAVE_TIMER_ID);
    Bind(wxEVT_TIMER, &MainFrame::onAutosave, this, AUTOSAVE_TIMER_ID);
    saveProgressTimer.SetOwner(this, SAVE_PROGRESS_TIMER_ID);
    Bind(wxEVT_TIMER, &MainFrame::onSaveProgressTimer, this, SAVE_PROGRESS_TIMER_ID);
    // Test seam of the program's own tests: an autosave interval in milliseconds.
    long testInterval = 0;
    wxString testValue;
    if (wxGetEnv("KA_TEST_AUTOSAVE_MS", &testValue) && testValue.ToLong(&testInterval) &&
        testInterval > 0 && testInterval < 60000)
        autosaveIntervalMs = static_cast<int>(testInterval);
    long killed = 0;
    if (wxGetEnv("KA_TEST_KILL_AUTOSAVE", &testValue) && testValue.ToLong(&killed) && killed > 0 &&
        killed < 1000)
        testKilledAutosave = static_cast<int>(killed);
    if (compose) {
        initControllers();
        createComponents();
        connectComponents();
        initComponents();
        composed = true;
    } else {
        updatePPI();
    }
    ready = true;
    startAutosaveTimer();
    refreshTitle();
    // Until the first text's editor shows, the keys typed go to the catcher, which hands them
    // to the editor then; no button or list of the window takes them meanwhile.
    if (composed) {
        StartupKeyCatcher::Hooks hooks;
        hooks.editor = [this]() -> wxWindow* { return firstToFocus; };
        hooks.showsStartText = [this] { return showsStartText(); };
        hooks.dialogOpen = [] {
            if (!KaDialogBase::getOpenDialogs().empty())
                return true;
            for (const wxWindow* window : wxTopLevelWindows)
                if (window->IsShown() && wxDynamicCast(window, wxDialog))
                    return true;
            return false;
        };
        startupKeys = new StartupKeyCatcher(mainPanel, std::move(hooks));
        startupKeys->SetFocus();
    }
    registerAsPreferenceObserver();
    RynAccountCoordinator::getInstance()->initialize(this);
}

MainFrame::~MainFrame() {
    // The window's own subscriptions end first: nothing reaches it while it goes.
    ready = false;
    // The account flows end with the window they use as their main window (another shell's
    // end leaves them alone).
    if (RynAccountCoordinator::getInstance()->getMainWindow() == this)
        RynAccountCoordinator::getInstance()->shutdown();
    // The preference dialog goes after the account flows that may show themselves over it.
    delete preferenceDlg;
    preferenceDlg = nullptr;
    Unbind(wxEVT_SIZE, &MainFrame::onSize, this);
    connections.clear();
    registrations.clear();
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    autosaveTimer.Stop();
    saveProgressTimer.Stop();
    opToken.cancelPending();
    abandonExport();
    // No write is cut off by the window's end, and no worker outlives the snapshot it reads.
    quietResults = true;
    waitForProjectWrites(false);
    // The drop target goes with the window's base; the controller lets go of it first.
    fileDropController->setFileDropPanel(nullptr);
    if (composed)
        releaseComposition();
}

StartSize MainFrame::computeStartSize(int storedWidth, int storedHeight, int displayWidth,
                                      int displayHeight) {
    // Nothing stored (-1), or a stored value that is no size (negative, or 0 from a text that is
    // no number), or one that does not fit the display: the default size.
    if (storedWidth <= 0 || storedHeight <= 0 || storedWidth > displayWidth ||
        storedHeight > displayHeight) {
        StartSize size;
        size.width = static_cast<int>(std::lround(displayWidth / 100.0 * 68.2));
        size.height = std::max(650, static_cast<int>(std::lround(displayHeight / 100.0 * 68.2)));
        size.isDefault = true;
        return size;
    }
    return {storedWidth, storedHeight, false};
}

int MainFrame::computeStartWidth(int width, int displayWidth, bool isDefaultSize,
                                 int collapseThreshold, int minWidth) {
    if (isDefaultSize && collapseThreshold > width && collapseThreshold < displayWidth)
        return collapseThreshold;
    return std::max(width, minWidth);
}

int MainFrame::getScaledMinWidth() const {
    return scaledMinWidth ? *scaledMinWidth : MIN_WIDTH;
}

int MainFrame::getScaledCollapseThreshold() const {
    return scaledCollapseThreshold ? *scaledCollapseThreshold : COLLAPSE_THRESHOLD;
}

void MainFrame::refreshTitle() {
    const wxString project = curProjectFile.empty() ? uiText("NEW_PROJECT") : curProjectFile;
    // Every change of the project's file comes past here: the dialogs start in its folder.
    Files::setProjectFolder(curProjectFile.empty() ? wxString()
                                                   : wxFileName(curProjectFile).GetPath());
    // The name the program is started by and the README uses.
    SetTitle(project + " - kat " + VERSION);
}

void MainFrame::setProjectFile(const wxString& path) {
    curProjectFile = path;
    refreshTitle();
}

void MainFrame::commitActiveEditorBuffer() {
    if (Editor* editor = EditorSyncController::getInstance().getActiveEditor().value_or(nullptr))
        editor->writeBuffer();
}

void MainFrame::undo() {
    commitActiveEditorBuffer();
    if (CommandRegistry::getUsedProject() && CommandRegistry::canUndo())
        CommandRegistry::undo();
}

void MainFrame::redo() {
    commitActiveEditorBuffer();
    if (CommandRegistry::getUsedProject() && CommandRegistry::canRedo())
        CommandRegistry::redo();
}

void MainFrame::showUpdateSuccessDlg() {
    if (!mainPrefs || mainPrefs->GetPref(PREFID_LAST_VERSION) == VERSION)
        return;
    mainPrefs->ChangePref(PREFID_LAST_VERSION, VERSION);
    UserMessage message;
    message.text = wxString::Format(uiText("UPDATE_SUCCESS"), wxString(VERSION));
    UserMessages::get().ask(message);
}

void MainFrame::persistWindowSize() {
    if (!mainPrefs)
        return;
    if (windowSizeTimer.IsRunning())
        keepSettledWindowSize();
    mainPrefs->ChangePref(PREFID_WINDOW_MAXIMIZED, IsMaximized());
    mainPrefs->ChangePref(PREFID_WINDOW_WIDTH, windowSize.x);
    mainPrefs->ChangePref(PREFID_WINDOW_HEIGHT, windowSize.y);
}

namespace {

/// The main window's own hotkeys, in the order the event filter tests them.
const char* const MAIN_WINDOW_HOTKEYS[] = {
    KEYID_UNDO, KEYID_UNDO2,   KEYID_REDO,     KEYID_REDO2,     KEYID_REDO3,
    KEYID_SAVE, KEYID_SAVE_AS, KEYID_NEW_TEXT, KEYID_NEW_GROUP, KEYID_LOAD};

} // namespace

bool MainFrame::handleApplicationHotkey(wxKeyEvent& event) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys || hotkeys->getKeyId(event).empty())
        return false;
    for (const char* id : MAIN_WINDOW_HOTKEYS) {
        if (hotkeys->isHotkeyEvent(event, id)) {
            // The window's handler skips a key it does not act on (the new-group key outside
            // the analysis mode): that key goes on to the focused window.
            event.Skip(false);
            onKeyDown(event);
            const bool handled = !event.GetSkipped();
            event.Skip(false);
            return handled;
        }
    }
    if (hotkeys->isHotkeyEvent(event, KEYID_FULLSCREEN)) {
        // The place and size of before are put back on leaving: without a window manager that
        // restores them, the window would keep the display's size.
        if (!IsFullScreen()) {
            rectBeforeFullScreen = GetRect();
            ShowFullScreen(true, wxFULLSCREEN_ALL);
        } else {
            ShowFullScreen(false, wxFULLSCREEN_ALL);
            if (!IsMaximized() && !rectBeforeFullScreen.IsEmpty())
                SetSize(rectBeforeFullScreen);
        }
        return true;
    }
    if (hotkeys->isHotkeyEvent(event, KEYID_HELP)) {
        // Counts as handled also when the link is empty or no browser takes it.
        LinkLauncher::get().openLink(uiText("MANUAL_LINK").utf8_string());
        return true;
    }
    return false;
}

void MainFrame::onKeyDown(wxKeyEvent& event) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys) {
        event.Skip();
        return;
    }
    if (hotkeys->isHotkeyEvent(event, KEYID_UNDO) || hotkeys->isHotkeyEvent(event, KEYID_UNDO2)) {
        undo();
    } else if (hotkeys->isHotkeyEvent(event, KEYID_REDO) ||
               hotkeys->isHotkeyEvent(event, KEYID_REDO2) ||
               hotkeys->isHotkeyEvent(event, KEYID_REDO3)) {
        redo();
    } else if (hotkeys->isHotkeyEvent(event, KEYID_SAVE)) {
        requestSave(false);
    } else if (hotkeys->isHotkeyEvent(event, KEYID_SAVE_AS)) {
        requestSave(true);
    } else if (hotkeys->isHotkeyEvent(event, KEYID_LOAD)) {
        open();
    } else if (hotkeys->isHotkeyEvent(event, KEYID_NEW_TEXT)) {
        if (textManager)
            textManager->newText(true, true, wxString());
    } else if (GlobalSwitch::getInstance()->getMode() == ANALYSIS &&
               hotkeys->isHotkeyEvent(event, KEYID_NEW_GROUP)) {
        if (groupManager)
            groupManager->newGroup();
    } else {
        event.Skip();
    }
}

wxWindow* MainFrame::getFirstToFocus() const {
    // The text view's editor; without the text view the tool bar's first button (a panel with
    // children hands the focus on and never holds it itself).
    if (firstToFocus)
        return firstToFocus;
    // Of the two tool bars the one shown (the left side may be collapsed).
    for (ToolBar* bar : {static_cast<ToolBar*>(toolBar), static_cast<ToolBar*>(verticalToolBar)})
        if (bar && bar->IsShown() && bar->GetParent()->IsShown() && bar->getMainButton())
            return bar->getMainButton();
    return mainPanel;
}

bool MainFrame::showsStartText() const {
    const auto* editor = dynamic_cast<Editor*>(firstToFocus);
    const Block* block = editor ? editor->getModel().getStartBlock() : nullptr;
    if (!block || !block->getDocument())
        return false;
    const std::shared_ptr<Document> shown = block->getDocument();
    return std::any_of(startTexts.begin(), startTexts.end(),
                       [&shown](const std::weak_ptr<Text>& text) { return text.lock() == shown; });
}

void MainFrame::focusFirst() {
    if (startupKeys && startupKeys->isActive()) {
        wxWindow* focus = wxWindow::FindFocus();
        if (!focus || wxGetTopLevelParent(focus) != this)
            startupKeys->SetFocus();
        startupKeys->check();
        return;
    }
    if (wxWindow* first = getFirstToFocus(); first && first->IsShownOnScreen())
        first->SetFocus();
}

void MainFrame::createMenuBar() {
    mainMenu = new MainMenu;
    SetMenuBar(mainMenu);
    Bind(wxEVT_MENU, &MainFrame::onLoadMenu, this, FileHistory::MENU_ID_BASE,
         FileHistory::MENU_ID_BASE + 8);
    Bind(wxEVT_MENU, &MainFrame::onLoadMenu, this, MainMenu::ID_CLEAR_LIST);
    Bind(wxEVT_BUTTON, &MainFrame::onLoadMenu, this, ID_LOAD_RECENT_PROJECT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(false); }, wxID_EXIT);
    for (int id : {MainMenu::ID_UNDO, MainMenu::ID_REDO, MainMenu::ID_COPY,
                   MainMenu::ID_COPY_WITH_REFERENCE, MainMenu::ID_COPY_REFERENCE, MainMenu::ID_CUT,
                   MainMenu::ID_PASTE, MainMenu::ID_SELECT_ALL})
        Bind(wxEVT_MENU, &MainFrame::onMainMenu, this, id);
    // The same ids come as button commands from the tool bar's popups.
    for (const auto& type : {wxEVT_MENU, wxEVT_BUTTON}) {
        Bind(type, &MainFrame::onSaveCommand, this, MainMenu::ID_SAVE);
        Bind(type, &MainFrame::onSaveCommand, this, MainMenu::ID_SAVE_AS);
        Bind(
            type, [this](wxCommandEvent&) { requestNewProject(); }, MainMenu::ID_NEW_PROJECT);
        Bind(
            type, [this](wxCommandEvent&) { open(); }, MainMenu::ID_OPEN_PROJECT);
        Bind(
            type, [this](wxCommandEvent&) { Close(false); }, ID_EXIT_BUTTON);
        Bind(type, &MainFrame::fusionProject, this, MainMenu::ID_FUSION_PROJECT);
        for (int id : {MainMenu::ID_PREFERENCES, MainMenu::ID_ABOUT, ToolBar::PREFERENCES_ID})
            Bind(type, &MainFrame::onMainMenu, this, id);
        for (int id : {MainMenu::ID_NEW_TEXT, MainMenu::ID_LOAD_MEDIA, MainMenu::ID_IMPORT_TEXTS})
            Bind(type, &MainFrame::onTextMenu, this, id);
    }
}

void MainFrame::onMainMenu(wxCommandEvent& event) {
    switch (event.GetId()) {
    case MainMenu::ID_PREFERENCES:
    case ToolBar::PREFERENCES_ID:
        openPreferences(false);
        return;
    case MainMenu::ID_ABOUT:
        openPreferences(true);
        return;
    default:
        runEditCommand(event.GetId());
    }
}

void MainFrame::openPreferences(bool infoPage) {
    if (preferenceDlg == nullptr)
        return;
    // The top-left corners meet: the dialog covers the side panel, not the text.
    preferenceDlg->alignTo(textManager, 0x80, 0);
    preferenceDlg->open();
    if (infoPage) {
        preferenceDlg->setActivePage(PreferencePage::INFO);
        preferenceDlg->Layout();
        preferenceDlg->Refresh(true);
    }
}

void MainFrame::runEditCommand(int id) {
    // A text field with the keyboard focus is meant: its own clipboard commands, and select
    // all, undo and redo of the program's text field around it (a bare field has no history
    // of its own here, and the project's is not meant).
    if (auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus())) {
        auto* owner = dynamic_cast<KaTextCtrl*>(field->GetParent());
        switch (id) {
        case MainMenu::ID_COPY:
        case MainMenu::ID_COPY_WITH_REFERENCE:
        case MainMenu::ID_COPY_REFERENCE:
            field->Copy();
            break;
        case MainMenu::ID_CUT:
            field->Cut();
            break;
        case MainMenu::ID_PASTE:
            field->Paste();
            break;
        case MainMenu::ID_SELECT_ALL:
            if (owner)
                owner->selectAll();
            break;
        case MainMenu::ID_UNDO:
            if (owner)
                owner->undo();
            break;
        case MainMenu::ID_REDO:
            if (owner)
                owner->redo();
            break;
        default:
            break;
        }
        return;
    }
    switch (id) {
    case MainMenu::ID_UNDO:
        undo();
        break;
    case MainMenu::ID_REDO:
        redo();
        break;
    case MainMenu::ID_SELECT_ALL:
        if (Editor* editor =
                EditorSyncController::getInstance().getActiveEditor().value_or(nullptr))
            editor->selectAll();
        break;
    case MainMenu::ID_COPY:
    case MainMenu::ID_COPY_WITH_REFERENCE:
    case MainMenu::ID_COPY_REFERENCE:
    case MainMenu::ID_CUT: {
        Editor* editor = EditorSyncController::getInstance().getActiveEditor().value_or(nullptr);
        if (!editor || !editor->hasSelections())
            break;
        if (id == MainMenu::ID_COPY)
            editor->copyWithoutReference();
        else if (id == MainMenu::ID_COPY_REFERENCE)
            editor->copyOnlyReference();
        else if (id == MainMenu::ID_CUT)
            editor->cut();
        else {
            Editor::showCopyHint();
            editor->copyWithReference();
        }
        break;
    }
    case MainMenu::ID_PASTE:
        if (Editor* editor =
                EditorSyncController::getInstance().getActiveEditor().value_or(nullptr))
            editor->paste();
        break;
    default:
        break;
    }
}

bool MainFrame::isPlainWindow() const {
    return !IsMaximized() && !IsFullScreen() && !IsIconized();
}

void MainFrame::keepSettledWindowSize() {
    windowSizeTimer.Stop();
    if (isPlainWindow() && GetClientSize() == pendingWindowSize)
        windowSize = pendingWindowSize;
}

void MainFrame::onSize(wxSizeEvent& event) {
    event.Skip();
    if (isPlainWindow()) {
        pendingWindowSize = GetClientSize();
        windowSizeTimer.StartOnce(WINDOW_SIZE_SETTLE_MS);
    }
    if (!ready)
        return;
    notifyMainFrameAction(MainFrameAction::SIZE_CHANGED);
    if (!composed)
        return;
    collapseManagersIfNeeded(event.GetSize().x);
    for (KaButton* button : {showTextManagerButton, hideTextManagerButton, showCodeManagerButton,
                             hideCodeManagerButton})
        button->Refresh();
}

void MainFrame::prepareForSessionEnd() {
    autosaveTimer.Stop();
    opToken.cancelPending();
    // A running save or autosave ends before the registries go; unsaved changes get an
    // autosave of this moment, which the crash guard names for the next start's recovery.
    waitForProjectWrites(true);
    persistWindowSize();
    if (dragAndDropCleanUp)
        dragAndDropCleanUp();
}
