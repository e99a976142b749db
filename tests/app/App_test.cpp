// The application object's exception reports and guarded shutdown, and the main window's shell:
// size table, title, menu bar, application hotkeys, the size kept on close.
#include "app/ApplicationShutdown.h"
#include "app/ExceptionReport.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"
#include "app/Velstra.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "common/gui_test_app.h"
#include "common/test_env.h"
#include "data/Project.h"
#include "filedialogs/FileHistory.h"
#include "gui/GlobalEventFilter.h"
#include "input/HotkeyManager.h"
#include "lifecycle/CrashGuard.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/LinkLauncher.h"
#include "utils/LogManager.h"
#include "utils/PrefIds.h"
#include "utils/SafeThread.h"
#include "utils/Version.h"

#include <gtest/gtest.h>
#include <wx/timer.h>

#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// Sets up once what start-up sets up before the main window: preferences, UI texts, a project
/// with its command stack, the hotkey table, this run's log file.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gThreadName = "MainThread";
        Inits::initBasicProject();
        HotkeyManager::getInstance()->init(LogManager::configDirectory());
        LogManager& logs = LogManager::getInstance();
        logs.init(LogManager::configDirectory() + "logs/", 5);
        logs.initializeLogger(static_cast<int>(::getpid()));
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

std::string logText() {
    return katest::readFile(LogManager::getInstance().getLogFilePath());
}

// ---------------------------------------------------------------------------------------------
// Exception hooks

/// A timer whose handler throws: the toolkit dispatches it as any event and hands what escapes
/// to the application's hook.
class ThrowingTimer : public wxTimer {
public:
    explicit ThrowingTimer(std::function<void()> thrower) : thrower(std::move(thrower)) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            ++fired;
            this->thrower();
        });
    }
    std::function<void()> thrower;
    int fired = 0;
};

struct ExceptionCase {
    const char* name;
    std::function<void()> thrower;
    const char* thirdLine;
};

class ExceptionHookTest : public ::testing::TestWithParam<ExceptionCase> {};

TEST_P(ExceptionHookTest, ReportIsLoggedAndTheLoopGoesOn) {
    katest::setExceptionInMainLoopHandler(&Velstra::handleExceptionInMainLoop);
    const std::size_t before = logText().size();

    ThrowingTimer timer(GetParam().thrower);
    timer.StartOnce(1);
    ASSERT_TRUE(katest::waitFor([&] { return timer.fired == 1; }));

    const std::string report =
        "OnExceptionInMainLoop\nThread: MainThread\n" + std::string(GetParam().thirdLine) + "\n";
    ASSERT_TRUE(katest::waitFor([&] {
        return logText().find(report, before) != std::string::npos;
    })) << logText().substr(before);

    // The loop goes on: a later event is still dispatched.
    int later = 0;
    wxTimer next;
    next.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++later; });
    next.StartOnce(1);
    EXPECT_TRUE(katest::waitFor([&] { return later == 1; }));
    katest::setExceptionInMainLoopHandler({});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ExceptionHookTest,
    ::testing::Values(ExceptionCase{"runtime_error", [] { throw std::runtime_error("x"); },
                                    "Unhandled Exception: Type=std::runtime_error Message='x'"},
                      ExceptionCase{"int", [] { throw 7; }, "Unknown exception type caught"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Guarded shutdown

class ShutdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard.setPath(folder.path());
        guard.write(CrashGuard::KEY_LOG_FILE, "/tmp/log.txt");
        shutdown.preferencesInitialized = true;
        shutdown.hotkeysInitialized = true;
        shutdown.mnemonicsLoaded = true;
        shutdown.xercesInitialized = true;
        shutdown.crashGuardInitialized = true;
        shutdown.crashHandlerInitialized = true;
        ApplicationShutdown::Actions& a = shutdown.actions;
        a.closeWindows = [this] { ran.push_back("windows"); };
        a.ppi = [this] { ran.push_back("PPI"); };
        a.saveHotkeys = [this] { ran.push_back("hotkeys"); };
        a.saveMnemonics = [this] { ran.push_back("mnemonics"); };
        a.savePreferences = [this] { ran.push_back("preferences"); };
        a.terminateXerces = [this] { ran.push_back("Xerces"); };
        a.tearDownCrashHandler = [this] { ran.push_back("crash handler"); };
        a.tearDownCrashGuard = [this] {
            ran.push_back("crash guard");
            return guard.tearDown();
        };
        a.hasUnsavedChanges = [this] { return unsaved; };
        a.markUnsavedChanges = [this] {
            guard.write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY);
        };
    }

    katest::TempDir folder;
    CrashGuard guard{424242};
    ApplicationShutdown shutdown;
    std::vector<std::string> ran;
    bool unsaved = false;
};

TEST_F(ShutdownTest, NormalExitSavesAndRemovesTheLockFile) {
    shutdown.appState = AppState::RUNNING;
    shutdown.cleanupApplication(false, true);
    EXPECT_EQ(ran, (std::vector<std::string>{"PPI", "hotkeys", "mnemonics", "preferences", "Xerces",
                                             "crash handler", "crash guard"}));
    EXPECT_TRUE(shutdown.succeeded());
    EXPECT_FALSE(std::filesystem::exists(guard.getLockFile()));
    EXPECT_EQ(shutdown.appState, AppState::CLEANED_UP);
    EXPECT_FALSE(shutdown.xercesInitialized);
}

TEST_F(ShutdownTest, FailingStepIsLoggedTheOthersRunAndTheLockFileStays) {
    shutdown.actions.savePreferences = [] { throw std::runtime_error("disk full"); };
    shutdown.actions.saveHotkeys = [] { throw 3; };
    katest::LogCapture log;
    shutdown.appState = AppState::RUNNING;
    shutdown.cleanupApplication(true, true);

    EXPECT_TRUE(log.contains("Cleanup preferences failed: disk full", wxLOG_Error));
    EXPECT_TRUE(log.contains("Cleanup hotkeys failed", wxLOG_Error));
    EXPECT_EQ(ran,
              (std::vector<std::string>{"windows", "PPI", "mnemonics", "Xerces", "crash handler"}));
    EXPECT_FALSE(shutdown.succeeded());
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
    EXPECT_EQ(CrashGuard::read(CrashGuard::KEY_LOG_FILE, guard.getLockFile()), "/tmp/log.txt");

    // A second clean-up does nothing.
    ran.clear();
    shutdown.cleanupApplication(true, true);
    shutdown.cleanupApplication(false, false);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
}

TEST_F(ShutdownTest, RefusedStartReleasesWithoutSaving) {
    shutdown.hotkeysInitialized = false;
    shutdown.mnemonicsLoaded = false;
    shutdown.cleanupApplication(true, false);
    EXPECT_EQ(ran, (std::vector<std::string>{"windows", "PPI", "Xerces", "crash handler",
                                             "crash guard"}));
    EXPECT_FALSE(std::filesystem::exists(guard.getLockFile()));
}

TEST_F(ShutdownTest, NothingRunsWhileTheMainWindowIsBeingBuilt) {
    shutdown.appState = AppState::CREATING_MAIN_WINDOW;
    shutdown.cleanupApplication(true, true);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(shutdown.appState, AppState::CREATING_MAIN_WINDOW);
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
}

TEST_F(ShutdownTest, SessionEndWithUnsavedChangesKeepsTheLockFileMarkedDirty) {
    unsaved = true;
    shutdown.appState = AppState::RUNNING;
    shutdown.cleanupApplication(true, true);
    EXPECT_TRUE(shutdown.keptLockForUnsavedChanges());
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "crash guard"), 0);
    ASSERT_TRUE(std::filesystem::exists(guard.getLockFile()));
    EXPECT_EQ(CrashGuard::read(CrashGuard::KEY_DIRTY_STATE, guard.getLockFile()),
              CrashGuard::VALUE_DIRTY);
}

TEST_F(ShutdownTest, AbsentLockFileIsAWarning) {
    guard.tearDown();
    katest::LogCapture log;
    shutdown.cleanupApplication(false, false);
    EXPECT_TRUE(log.contains("Crash guard lock was already absent", wxLOG_Warning));
    EXPECT_TRUE(shutdown.succeeded());
}

// ---------------------------------------------------------------------------------------------
// Main window: size table

struct SizeCase {
    int storedWidth, storedHeight, displayWidth, displayHeight;
    int width, height;
    bool isDefault;
};

TEST(MainFrameSize, StartSizeTable) {
    const SizeCase cases[] = {
        {-1, -1, 1920, 1080, 1309, 737, true},
        {-1, -1, 1366, 768, 932, 650, true},
        {1000, -1, 1920, 1080, 1309, 737, true},
        {2000, 900, 1920, 1080, 1309, 737, true},  // too wide for the display
        {1200, 1100, 1920, 1080, 1309, 737, true}, // too high
        {1200, 800, 1920, 1080, 1200, 800, false},
        {1920, 1080, 1920, 1080, 1920, 1080, false},
    };
    for (const SizeCase& c : cases) {
        const StartSize size = MainFrame::computeStartSize(c.storedWidth, c.storedHeight,
                                                           c.displayWidth, c.displayHeight);
        EXPECT_EQ(size.width, c.width) << c.storedWidth << "x" << c.storedHeight;
        EXPECT_EQ(size.height, c.height) << c.storedWidth << "x" << c.storedHeight;
        EXPECT_EQ(size.isDefault, c.isDefault) << c.storedWidth << "x" << c.storedHeight;
    }
}

TEST(MainFrameSize, StartWidthRules) {
    // width, display width, default size, collapse threshold, smallest width -> start width
    const int cases[][6] = {
        {932, 1366, 1, 1100, 800, 1100}, // default size narrower than the threshold: threshold
        {932, 1366, 0, 1100, 800, 932},  // a stored size keeps its width
        {932, 1000, 1, 1100, 800, 932},  // the threshold would not fit the display
        {700, 1000, 0, 1100, 800, 800},  // never narrower than the smallest width
        {1309, 1920, 1, 1100, 800, 1309},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFrame::computeStartWidth(c[0], c[1], c[2] != 0, c[3], c[4]), c[5])
            << c[0] << " on " << c[1];
}

// ---------------------------------------------------------------------------------------------
// Main window: shell

class RecordingLauncher : public LinkLauncher {
public:
    bool openLink(const std::string& link) override {
        links.push_back(link);
        return false; // no browser: the hotkey still counts as handled
    }
    std::vector<std::string> links;
};

/// A change that counts: executing adds one, its inverse takes one away.
class CountingCommand : public Command {
public:
    CountingCommand(int& counter, int step) : counter(counter), step(step) {}
    std::unique_ptr<Command> doStuff() override {
        counter += step;
        return std::make_unique<CountingCommand>(counter, -step);
    }

private:
    int& counter;
    int step;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileHistory::getInstance()->clear();
        frame = new MainFrame;
        katest::eventFilter().setHotkeyHandler(
            [this](wxKeyEvent& event) { return frame && frame->handleApplicationHotkey(event); });
        previousLauncher = LinkLauncher::install(&launcher);
    }
    void TearDown() override {
        LinkLauncher::install(previousLauncher);
        katest::eventFilter().setHotkeyHandler({});
        if (frame)
            frame->Destroy();
        katest::processEvents();
        MainFrame::dragAndDropCleanUp = {};
    }

    int filterKey(int keyCode, bool ctrl = false, bool alt = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = keyCode;
        event.SetControlDown(ctrl);
        event.SetAltDown(alt);
        event.SetEventObject(frame);
        return katest::eventFilter().filterEvent(event);
    }

    void openEditMenu() {
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, frame->getMainMenu()->getEditMenu());
        open.SetEventObject(frame->getMainMenu());
        frame->getMainMenu()->ProcessWindowEvent(open);
    }
    bool enabled(int id) { return frame->getMainMenu()->IsEnabled(id); }

    MainFrame* frame = nullptr;
    RecordingLauncher launcher;
    LinkLauncher* previousLauncher = nullptr;
};

TEST_F(MainFrameTest, IdTitleAndMenus) {
    EXPECT_EQ(frame->GetId(), 100);
    EXPECT_EQ(frame->GetTitle(), wxString("New project - ka ") + VERSION);
    frame->setProjectFile("/home/u/study.kaproject");
    EXPECT_EQ(frame->GetTitle(), wxString("/home/u/study.kaproject - ka ") + VERSION);

    MainMenu* menu = frame->getMainMenu();
    ASSERT_EQ(frame->GetMenuBar(), menu);
    ASSERT_EQ(menu->GetMenuCount(), 2u);
    EXPECT_EQ(menu->GetMenuLabelText(0), "File");
    EXPECT_EQ(menu->GetMenuLabelText(1), "Edit");
    // Commands that come with the main window's operations are not offered yet.
    for (int id : {MainMenu::ID_OPEN_PROJECT, MainMenu::ID_SAVE, MainMenu::ID_NEW_PROJECT,
                   MainMenu::ID_IMPORT_TEXTS})
        EXPECT_FALSE(enabled(id)) << id;
    // The shortcut behind an entry follows the hotkey table.
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_UNDO), "Undo\tCtrl+Z");
    HotkeyManager::getInstance()->setHotkey("UNDO_KEY", "CTRL+SHIFT+89");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_UNDO), "Undo\tCtrl+Shift+Y");
    HotkeyManager::getInstance()->setHotkey("UNDO_KEY", "CTRL+90");
}

TEST_F(MainFrameTest, UsedProjectsFollowTheFileHistory) {
    MainMenu* menu = frame->getMainMenu();
    EXPECT_FALSE(menu->getRecentProjectsEntry()->IsEnabled());
    FileHistory::getInstance()->add("/home/u/a.kaproject");
    EXPECT_TRUE(menu->getRecentProjectsEntry()->IsEnabled());
    EXPECT_NE(menu->getRecentProjectsMenu()->FindItem(FileHistory::MENU_ID_BASE), nullptr);

    wxCommandEvent clear(wxEVT_MENU, MainMenu::ID_CLEAR_LIST);
    frame->ProcessWindowEvent(clear);
    EXPECT_TRUE(FileHistory::getInstance()->getFiles().empty());
    EXPECT_FALSE(menu->getRecentProjectsEntry()->IsEnabled());
}

TEST_F(MainFrameTest, UndoAndRedoFollowTheCommandStack) {
    openEditMenu();
    EXPECT_FALSE(enabled(MainMenu::ID_UNDO));
    EXPECT_FALSE(enabled(MainMenu::ID_REDO));
    EXPECT_FALSE(enabled(MainMenu::ID_PASTE)); // no active editor
    EXPECT_FALSE(enabled(MainMenu::ID_SELECT_ALL));

    int counter = 0;
    Command::execute(std::make_unique<CountingCommand>(counter, 1));
    ASSERT_EQ(counter, 1);
    openEditMenu();
    EXPECT_TRUE(enabled(MainMenu::ID_UNDO));
    EXPECT_FALSE(enabled(MainMenu::ID_REDO));

    wxCommandEvent undo(wxEVT_MENU, MainMenu::ID_UNDO);
    frame->ProcessWindowEvent(undo);
    EXPECT_EQ(counter, 0);
    openEditMenu();
    EXPECT_FALSE(enabled(MainMenu::ID_UNDO));
    EXPECT_TRUE(enabled(MainMenu::ID_REDO));

    frame->redo();
    EXPECT_EQ(counter, 1);
    frame->undo();
    frame->undo(); // nothing left: no change
    EXPECT_EQ(counter, 0);
    CommandRegistry::cleanUp();
}

TEST_F(MainFrameTest, FullScreenTwiceRestores) {
    ASSERT_TRUE(katest::showAndWait(frame));
    const wxRect before = frame->GetRect();
    EXPECT_EQ(filterKey(WXK_RETURN, false, true), GlobalEventFilter::Event_Processed);
    EXPECT_TRUE(frame->IsFullScreen());
    // The display's size arrives from the X server before the second press, as for a user.
    EXPECT_TRUE(katest::waitFor([&] { return frame->GetSize() != before.GetSize(); }));
    EXPECT_EQ(filterKey(WXK_RETURN, false, true), GlobalEventFilter::Event_Processed);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(katest::waitFor([&] { return frame->GetRect() == before; }))
        << frame->GetRect().width << "x" << frame->GetRect().height;
}

TEST_F(MainFrameTest, HelpOpensTheManualOnceAndOtherKeysPassOn) {
    EXPECT_EQ(filterKey(WXK_F1), GlobalEventFilter::Event_Processed);
    ASSERT_EQ(launcher.links.size(), 1u);
    EXPECT_EQ(launcher.links[0], "https://ka.example/en/manual");

    // The main window's own hotkeys pass on until it has their actions; keys of no hotkey too.
    EXPECT_EQ(filterKey('Z', true), GlobalEventFilter::Event_Skip);
    EXPECT_EQ(filterKey('Q'), GlobalEventFilter::Event_Skip);
    EXPECT_EQ(launcher.links.size(), 1u);
    EXPECT_FALSE(frame->IsFullScreen());
}

TEST_F(MainFrameTest, CloseKeepsTheWindowSize) {
    int dndCleanUps = 0;
    MainFrame::dragAndDropCleanUp = [&] { ++dndCleanUps; };
    ASSERT_TRUE(katest::showAndWait(frame));
    frame->SetSize(1010, 720);
    ASSERT_TRUE(katest::waitFor([&] { return frame->GetSize() == wxSize(1010, 720); }));
    katest::processEvents();
    frame->Close(true);
    frame = nullptr;
    katest::processEvents();
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_WINDOW_WIDTH), 1010);
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_WINDOW_HEIGHT), 720);
    EXPECT_FALSE(mainPrefs->GetPrefBool(PREFID_WINDOW_MAXIMIZED));
    EXPECT_EQ(dndCleanUps, 1);
}

} // namespace
