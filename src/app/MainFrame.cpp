#include "app/MainFrame.h"

#include "app/MainMenu.h"
#include "commands/CommandRegistry.h"
#include "data/Project.h"
#include "filedialogs/FileHistory.h"
#include "gui/KaIconBundle.h"
#include "import/KaProjectLoader.h"
#include "input/HotkeyManager.h"
#include "lifecycle/CrashGuard.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"
#include "utils/Version.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

std::function<void()> MainFrame::dragAndDropCleanUp;

MainFrame::MainFrame()
    : wxFrame(nullptr, MAIN_FRAME_ID, wxString(), wxDefaultPosition, wxDefaultSize) {
    SetIcons(KaIconBundle::getInstance().getIcons());
    mainPanel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(mainPanel, 1, wxEXPAND);
    SetSizer(sizer);
    SetMinSize(FromDIP(wxSize(MIN_WIDTH, MIN_HEIGHT)));
    createMenuBar();
    windowSize = GetSize();
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onQuit, this);
    Bind(wxEVT_SIZE, &MainFrame::onSize, this);
    refreshTitle();
}

MainFrame::~MainFrame() = default;

StartSize MainFrame::computeStartSize(int storedWidth, int storedHeight, int displayWidth,
                                      int displayHeight) {
    if (storedWidth == -1 || storedHeight == -1 || storedWidth > displayWidth ||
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
    return FromDIP(MIN_WIDTH);
}

void MainFrame::refreshTitle() {
    const wxString project = curProjectFile.empty() ? uiText("NEW_PROJECT") : curProjectFile;
    SetTitle(project + " - ka " + VERSION);
}

void MainFrame::setProjectFile(const wxString& path) {
    curProjectFile = path;
    refreshTitle();
}

bool MainFrame::loadProject(const wxString& path) {
    std::string error;
    const std::shared_ptr<Project> project =
        KaProjectLoader::openProject(Converter::wxstr2StdPath(path), &error);
    if (!project) {
        wxLogWarning("Project could not be loaded: %s: %s", path, wxString::FromUTF8(error));
        UserMessage message;
        message.text =
            wxString::Format(uiText("FILE_ERROR"), wxFileName(path).GetFullName().wc_str());
        UserMessages::get().ask(message);
        return false;
    }
    const std::shared_ptr<CrashGuard> guard = CrashGuard::getShPtr();
    guard->write(CrashGuard::KEY_LAST_SAVE, path.utf8_string());
    guard->write(CrashGuard::KEY_LAST_PROJECT, path.utf8_string());
    guard->write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_CLEAN);
    FileHistory::getInstance()->add(path);
    setProjectFile(path);
    return true;
}

void MainFrame::recoverProject(const LockfileData& data) {
    const wxString savePath = Converter::stdPath2wxstr(data.getSavePath());
    wxLogMessage("Recover project: %s", savePath);
    if (!loadProject(savePath))
        return;
    curProjectFile = Converter::stdPath2wxstr(data.getOriginalPath());
    const std::shared_ptr<CrashGuard> guard = CrashGuard::getShPtr();
    guard->write(CrashGuard::KEY_LAST_PROJECT, curProjectFile.utf8_string());
    CommandRegistry::setDirty(Project::getActiveProject(), data.isDirty());
    guard->write(CrashGuard::KEY_DIRTY_STATE,
                 data.isDirty() ? CrashGuard::VALUE_DIRTY : CrashGuard::VALUE_CLEAN);
    refreshTitle();
}

void MainFrame::undo() {
    if (CommandRegistry::getUsedProject() && CommandRegistry::canUndo())
        CommandRegistry::undo();
}

void MainFrame::redo() {
    if (CommandRegistry::getUsedProject() && CommandRegistry::canRedo())
        CommandRegistry::redo();
}

void MainFrame::persistWindowSize() {
    if (!mainPrefs)
        return;
    mainPrefs->ChangePref(PREFID_WINDOW_MAXIMIZED, IsMaximized());
    mainPrefs->ChangePref(PREFID_WINDOW_WIDTH, windowSize.x);
    mainPrefs->ChangePref(PREFID_WINDOW_HEIGHT, windowSize.y);
}

bool MainFrame::handleApplicationHotkey(const wxKeyEvent& event) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys || hotkeys->getKeyId(event).empty())
        return false;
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

wxWindow* MainFrame::getFirstToFocus() const {
    return mainPanel;
}

void MainFrame::createMenuBar() {
    mainMenu = new MainMenu;
    SetMenuBar(mainMenu);
    Bind(wxEVT_MENU, &MainFrame::onMainMenu, this, MainMenu::ID_UNDO);
    Bind(wxEVT_MENU, &MainFrame::onMainMenu, this, MainMenu::ID_REDO);
    Bind(wxEVT_MENU, &MainFrame::onLoadMenu, this, FileHistory::MENU_ID_BASE,
         FileHistory::MENU_ID_BASE + 8);
    Bind(wxEVT_MENU, &MainFrame::onLoadMenu, this, MainMenu::ID_CLEAR_LIST);
}

void MainFrame::onMainMenu(wxCommandEvent& event) {
    switch (event.GetId()) {
    case MainMenu::ID_UNDO:
        undo();
        break;
    case MainMenu::ID_REDO:
        redo();
        break;
    default:
        break;
    }
}

void MainFrame::onLoadMenu(wxCommandEvent& event) {
    if (event.GetId() == MainMenu::ID_CLEAR_LIST) {
        FileHistory::getInstance()->clear();
        return;
    }
    // Opening projects comes with the project loader.
    wxLogMessage("Opening a used project is not available in this build");
}

void MainFrame::onSize(wxSizeEvent& event) {
    if (!IsMaximized() && !IsFullScreen() && !IsIconized())
        windowSize = event.GetSize();
    event.Skip();
}

void MainFrame::prepareForSessionEnd() {
    persistWindowSize();
    if (dragAndDropCleanUp)
        dragAndDropCleanUp();
}

void MainFrame::onQuit(wxCloseEvent& event) {
    prepareForSessionEnd();
    event.Skip();
}
