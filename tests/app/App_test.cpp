// The application object's exception reports and guarded shutdown, and the main window's shell:
// size table, title, menu bar, application hotkeys, the size kept on close.
#include "app/ApplicationShutdown.h"
#include "app/CrashDialog.h"
#include "app/CrashRecovery.h"
#include "app/ExceptionReport.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"
#include "app/SessionEnd.h"
#include "app/Velstra.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/language_texts.h"
#include "common/other_locale.h"
#include "common/recording_launcher.h"
#include "common/test_env.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "dialogs/KaDialogShells.h"
#include "dialogs/MessageDlg.h"
#include "editor/ActiveEditorCaret.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filedialogs/FileHistory.h"
#include "fixture_recording.h"
#include "fresh_project.h"
#include "gui/GlobalEventFilter.h"
#include "input/HotkeyManager.h"
#include "lifecycle/CrashGuard.h"
#include "managers/TextManager.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/EditorCaret.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/LogManager.h"
#include "utils/PrefIds.h"
#include "utils/SafeThread.h"
#include "utils/Version.h"
#include "xml/XercesLibrary.h"

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// Sets up once what start-up sets up before the main window: preferences, UI texts, a project
/// with its command stack, the hotkey table, this run's log file.
class AppEnvironment : public ::testing::Environment {
public:
    // The exception tests below expect the line "Thread: MainThread" in their reports, so the
    // thread gets its name before anything else runs. The hotkey table and the logs both live
    // under the configuration directory, and the tests read the log file back through logText,
    // which needs the logger opened here.
    void SetUp() override {
        gThreadName = "MainThread";
        Inits::initBasicProject();
        HotkeyManager::getInstance()->init(LogManager::configDirectory());
        LogManager& logs = LogManager::getInstance();
        logs.init(LogManager::configDirectory() + "logs/", 5);
        // The log is opened with this process's id. MainMenuAccelerators starts this same program
        // as a child while the parent still runs, so two processes can go through this set-up side
        // by side.
        logs.initializeLogger(static_cast<int>(::getpid()));
        // A fatal failure in an environment's set-up makes googletest run no test at all, so a
        // broken XML library shows up once here and not as a series of failed project loads.
        ASSERT_TRUE(XercesLibrary::initXerces());
    }
    void TearDown() override { XercesLibrary::terminateXerces(); }
};
// The variable exists for its initializer: registration happens during static initialization,
// before the tests are run. googletest takes ownership of the environment, so it must not be
// deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Reads the whole log file afresh on each call. The file grows over the run, so callers note its
// size before they act and search from that offset; otherwise a report left by an earlier case
// could satisfy the search.
std::string logText() {
    return katest::readFile(LogManager::getInstance().getLogFilePath());
}

// ---------------------------------------------------------------------------------------------
// Exception hooks

/// A timer whose handler throws: the toolkit dispatches it as any event and hands what escapes
/// to the application's hook.
class ThrowingTimer : public wxTimer {
public:
    // The handler is bound on the timer itself, which is its own event handler as long as no other
    // owner is set. The lambda captures this, so the timer has to stay where it is while it can
    // still fire. Inside the lambda the member is written this->thrower because the plain name
    // means the constructor's parameter.
    explicit ThrowingTimer(std::function<void()> thrower) : thrower(std::move(thrower)) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            // Counted before the throw: the line after it does not return normally, so a count
            // placed below would stay at 0 and the test would wait in vain.
            ++fired;
            this->thrower();
        });
    }
    std::function<void()> thrower;
    int fired = 0;
};

// One thrown value and the report it must lead to. The name becomes part of the test's name, and
// thirdLine is the line that follows the heading and the thread line in the log.
struct ExceptionCase {
    const char* name;
    std::function<void()> thrower;
    const char* thirdLine;
};

class ExceptionHookTest : public ::testing::TestWithParam<ExceptionCase> {};

// Lets an exception escape from a timer handler, so that it passes through the toolkit's event
// dispatch to the application's hook. Two things must follow: the report in the log file, and an
// event loop that still delivers events. The second timer checks the latter, since a hook that
// ended the loop would leave its counter at 0.
TEST_P(ExceptionHookTest, ReportIsLoggedAndTheLoopGoesOn) {
    katest::setExceptionInMainLoopHandler(&Velstra::handleExceptionInMainLoop);
    // Both parameters write reports with the same first two lines into one file. With the offset
    // taken here, the search below sees just what this case adds.
    const std::size_t before = logText().size();

    ThrowingTimer timer(GetParam().thrower);
    timer.StartOnce(1);
    ASSERT_TRUE(katest::waitFor([&] { return timer.fired == 1; }));

    // For the runtime_error case this gives the heading, then "Thread: MainThread", then
    // "Unhandled Exception: Type=std::runtime_error Message='x'", each ended by a line break. The
    // last line break matters: it proves that nothing follows the message on its line.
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

// The lambda at the end names the instances after ExceptionCase::name. googletest accepts letters,
// digits and underscores there and wants the names unique, so a new case needs a name of that
// form.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExceptionHookTest,
    ::testing::Values(ExceptionCase{"runtime_error", [] { throw std::runtime_error("x"); },
                                    "Unhandled Exception: Type=std::runtime_error Message='x'"},
                      ExceptionCase{"int", [] { throw 7; }, "Unknown exception type caught"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the wording for a standard exception and for a value that is none. The
// std::invalid_argument must be reported under its own type, not as std::exception or
// std::logic_error, its bases. A thrown std::string has no what(), so it falls to the text for
// unknown types.
TEST(ExceptionReportTest, UnhandledExceptionReportNamesTheDynamicType) {
    // As the toolkit calls the hook: from inside its catch of what escaped.
    const struct {
        std::function<void()> thrower;
        const char* thirdLine;
    } cases[] = {
        {[] { throw std::invalid_argument("y z"); },
         "Unhandled Exception: Type=std::invalid_argument Message='y z'"},
        {[] { throw std::string("text"); }, "Unknown exception type caught"},
    };
    for (const auto& c : cases) {
        const std::size_t before = logText().size();
        try {
            c.thrower();
        } catch (...) {
            // The call takes no argument, so the exception it describes can only be the one being
            // handled. It therefore has to stay inside the catch block; after the block there
            // would be no current exception.
            ExceptionReport::reportUnhandledException();
        }
        const std::string report = "OnUnhandledException - crash imminent\nThread: MainThread\n" +
                                   std::string(c.thirdLine) + "\n";
        EXPECT_NE(logText().find(report, before), std::string::npos) << logText().substr(before);
    }
}

// ---------------------------------------------------------------------------------------------
// Guarded shutdown

class ShutdownTest : public ::testing::Test {
protected:
    // Builds a shutdown as it looks after a complete start: the flags say what was initialized,
    // and the actions are stand-alone lambdas that append their name to ran. The order of names in
    // ran is then the order of the steps. The guard writes an entry into a temporary folder, so
    // the tests can see afterwards whether its lock file was kept or removed.
    void SetUp() override {
        guard.setPath(folder.path());
        guard.write(CrashGuard::KEY_LOG_FILE, "/tmp/log.txt");
        shutdown.preferencesInitialized = true;
        shutdown.hotkeysInitialized = true;
        shutdown.mnemonicsLoaded = true;
        shutdown.xercesInitialized = true;
        shutdown.crashGuardInitialized = true;
        ApplicationShutdown::Actions& a = shutdown.actions;
        a.closeWindows = [this] { ran.push_back("windows"); };
        a.ppi = [this] { ran.push_back("PPI"); };
        a.saveHotkeys = [this] { ran.push_back("hotkeys"); };
        a.saveMnemonics = [this] { ran.push_back("mnemonics"); };
        a.savePreferences = [this] { ran.push_back("preferences"); };
        a.terminateXerces = [this] { ran.push_back("Xerces"); };
        // Unlike the other steps this one does real work: it removes the fixture's lock file and
        // hands on the result of tearDown. AbsentLockFileIsAWarning depends on that result,
        // because the shutdown object reaches this guard through the actions alone.
        a.tearDownCrashGuard = [this] {
            ran.push_back("crash guard");
            return guard.tearDown();
        };
        // Reads the member at the time of the call, so a test can set unsaved after SetUp and
        // before the clean-up.
        a.hasUnsavedChanges = [this] { return unsaved; };
        a.markUnsavedChanges = [this] {
            guard.write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY);
        };
    }

    // Declared first and therefore destroyed last: the folder still exists while the guard and the
    // shutdown object, whose lambdas use it, are destroyed.
    katest::TempDir folder;
    CrashGuard guard{424242};
    ApplicationShutdown shutdown;
    std::vector<std::string> ran;
    bool unsaved = false;
};

// The first argument of cleanupApplication asks for the windows to be closed, the second for
// settings to be saved. With false and true the list starts at "PPI" and holds the three saving
// steps. Xerces comes after the preferences, and the crash guard comes last, so the lock file
// outlives the steps that could fail.
TEST_F(ShutdownTest, NormalExitSavesAndRemovesTheLockFile) {
    shutdown.appState = AppState::RUNNING;
    shutdown.cleanupApplication(false, true);
    EXPECT_EQ(ran, (std::vector<std::string>{"PPI", "hotkeys", "mnemonics", "preferences", "Xerces",
                                             "crash guard"}));
    EXPECT_TRUE(shutdown.succeeded());
    EXPECT_FALSE(std::filesystem::exists(guard.getLockFile()));
    EXPECT_EQ(shutdown.appState, AppState::CLEANED_UP);
    EXPECT_FALSE(shutdown.xercesInitialized);
}

// Two steps fail in different ways. A std::exception adds its text to the log line, an int leaves
// the bare "Cleanup hotkeys failed". The replaced lambdas no longer write to ran, so "hotkeys" and
// "preferences" are absent for that reason, while "crash guard" is absent because the step was
// left out after the failures.
TEST_F(ShutdownTest, FailingStepIsLoggedTheOthersRunAndTheLockFileStays) {
    shutdown.actions.savePreferences = [] { throw std::runtime_error("disk full"); };
    shutdown.actions.saveHotkeys = [] { throw 3; };
    katest::LogCapture log;
    shutdown.appState = AppState::RUNNING;
    shutdown.cleanupApplication(true, true);

    EXPECT_TRUE(log.contains("Cleanup preferences failed: disk full", wxLOG_Error));
    EXPECT_TRUE(log.contains("Cleanup hotkeys failed", wxLOG_Error));
    EXPECT_EQ(ran, (std::vector<std::string>{"windows", "PPI", "mnemonics", "Xerces"}));
    EXPECT_FALSE(shutdown.succeeded());
    // The lock file with its entries is what a later start examines, so after a failed clean-up it
    // must still exist and still name the log file.
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
    EXPECT_EQ(CrashGuard::read(CrashGuard::KEY_LOG_FILE, guard.getLockFile()), "/tmp/log.txt");

    // A second clean-up does nothing.
    ran.clear();
    shutdown.cleanupApplication(true, true);
    shutdown.cleanupApplication(false, false);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
}

// Models a start that ended before hotkeys and mnemonics were loaded. The preferences flag is
// still true, yet "preferences" is not in the list, since the second argument forbids saving.
// Xerces and the crash guard are released all the same, because they were initialized. The state
// keeps its initial value here, which the clean-up accepts.
TEST_F(ShutdownTest, RefusedStartReleasesWithoutSaving) {
    shutdown.hotkeysInitialized = false;
    shutdown.mnemonicsLoaded = false;
    shutdown.cleanupApplication(true, false);
    EXPECT_EQ(ran, (std::vector<std::string>{"windows", "PPI", "Xerces", "crash guard"}));
    EXPECT_FALSE(std::filesystem::exists(guard.getLockFile()));
}

// A clean-up asked for during the window's construction must do nothing at all. The state also
// stays as it was and does not become CLEANED_UP, the state that makes a further clean-up do
// nothing.
TEST_F(ShutdownTest, NothingRunsWhileTheMainWindowIsBeingBuilt) {
    shutdown.appState = AppState::CREATING_MAIN_WINDOW;
    shutdown.cleanupApplication(true, true);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(shutdown.appState, AppState::CREATING_MAIN_WINDOW);
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
}

// With unsaved changes the crash guard step is left out and markUnsavedChanges writes the dirty
// entry into the lock file instead. The file is read back from disk, as a later start would see
// it.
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

// The AI clients end after the windows that use them and before the toolkit goes, also when
// the windows were gone before the steps ran.
TEST_F(ShutdownTest, TheAIClientsEndAfterTheWindowsAndBeforeTheToolkitsLastSteps) {
    // These three actions are not set in SetUp, so the other tests also show that the clean-up
    // copes with their defaults. Here they are added to the fixture's set, which each round
    // copies.
    ApplicationShutdown::Actions& a = shutdown.actions;
    a.rynWorkers = [this] { ran.push_back("ryn workers"); };
    a.aiClients = [this] { ran.push_back("AI clients"); };
    a.flushClipboard = [this] { ran.push_back("clipboard"); };
    for (const bool closeWindows : {true, false}) {
        SCOPED_TRACE(closeWindows ? "windows closed by the steps" : "windows gone before");
        // A clean-up works once per object, so each round needs a new one. Its flags stay at their
        // defaults, which is why no hotkeys, mnemonics, preferences, Xerces or crash guard step
        // appears in the expected list although the actions for them are set.
        ApplicationShutdown fresh;
        fresh.actions = a;
        ran.clear();
        fresh.appState = AppState::RUNNING;
        fresh.cleanupApplication(closeWindows, false);
        // The base list is for windows that are already gone. With closeWindows the name goes in
        // at position 1, giving "ryn workers", "windows", "AI clients", "clipboard", "PPI": the
        // workers stop before the windows close, and the clients end after them.
        std::vector<std::string> expected{"ryn workers", "AI clients", "clipboard", "PPI"};
        if (closeWindows)
            expected.insert(expected.begin() + 1, "windows");
        EXPECT_EQ(ran, expected);
    }
}

// The lock file is removed beforehand, so the crash guard step finds nothing to remove. This is
// logged as a warning and does not count as a failed clean-up, in contrast to a step that throws.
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
    // The stored size comes from the preferences, with -1 where there is none; the display size is
    // what it has to fit. The second line holds the expected result, and isDefault tells whether
    // the stored size was passed over.
    int storedWidth, storedHeight, displayWidth, displayHeight;
    int width, height;
    bool isDefault;
};

// The default is about 68 percent of the display: 1309 of 1920, 932 of 1366 and 737 of 1080. For a
// height of 768 that share would give about 524, but 650 is expected, so the height has a lower
// bound. A stored size counts only as a pair: with 1000 and -1 both values are dropped. A size
// equal to the display's still fits.
TEST(MainFrameSize, StartSizeTable) {
    const SizeCase cases[] = {
        {-1, -1, 1920, 1080, 1309, 737, true},
        {-1, -1, 1366, 768, 932, 650, true},
        {1000, -1, 1920, 1080, 1309, 737, true},
        {2000, 900, 1920, 1080, 1309, 737, true},  // too wide for the display
        {1200, 1100, 1920, 1080, 1309, 737, true}, // too high
        {1200, 800, 1920, 1080, 1200, 800, false},
        {1920, 1080, 1920, 1080, 1920, 1080, false},
        // Stored values that are no sizes (negative, or 0 from a text that is no number).
        {-5, 800, 1920, 1080, 1309, 737, true},
        {1200, -300, 1920, 1080, 1309, 737, true},
        {0, 0, 1920, 1080, 1309, 737, true},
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
    // The table keeps the default-size flag as an int next to the widths, hence the comparison
    // with 0. In the first row 932 is below the threshold 1100, which fits the 1366 of the
    // display, so 1100 results; in the third row the display has just 1000 and the width stays
    // 932.
    for (const auto& c : cases)
        EXPECT_EQ(MainFrame::computeStartWidth(c[0], c[1], c[2] != 0, c[3], c[4]), c[5])
            << c[0] << " on " << c[1];
}

// ---------------------------------------------------------------------------------------------
// Main window: shell

/// A change that counts: executing adds one, its inverse takes one away.
class CountingCommand : public Command {
public:
    // Keeps a reference to the caller's counter, which is a local variable in the tests. The
    // command stack holds these commands after the call, so a test empties it with
    // CommandRegistry::cleanUp before the counter goes out of scope.
    CountingCommand(int& counter, int step) : counter(counter), step(step) {}
    // Returns the command that takes this one back, which is the same class with the opposite
    // step. A step of 10 yields one of -10, and running that yields 10 again, so one method serves
    // execute, undo and redo.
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
    // The history and the project are reset before the window is built, because the window shows
    // both from the start: its title and its list of recent projects. The hotkey handler and the
    // link launcher are installed afterwards and taken back in TearDown.
    void SetUp() override {
        FileHistory::getInstance()->clear();
        // The tests count the project's texts, groups and undo steps from an empty project.
        apptest::startOnNewProject();
        frame = new MainFrame;
        // The handler looks at the member at each key press and not at a captured pointer. A test
        // that closes the window sets frame to null, and from then on keys are reported as not
        // handled.
        katest::eventFilter().setHotkeyHandler(
            [this](wxKeyEvent& event) { return frame && frame->handleApplicationHotkey(event); });
        launcher.answer = false; // no browser: the hotkey still counts as handled
        previousLauncher = LinkLauncher::install(&launcher);
    }
    // Takes back what SetUp installed, the key handler before the window, so that no key can reach
    // a window that is being destroyed. The drag-and-drop hook is static and would outlive the
    // test; CloseKeepsTheWindowSize fills it with a lambda that refers to a local variable.
    void TearDown() override {
        LinkLauncher::install(previousLauncher);
        katest::eventFilter().setHotkeyHandler({});
        if (frame)
            frame->Destroy();
        // Destroy on a top-level window puts the deletion off until the event loop runs. Working
        // off the events here keeps the old window out of the next test.
        katest::processEvents();
        MainFrame::dragAndDropCleanUp = {};
    }

    int filterKey(int keyCode, bool ctrl = false, bool alt = false) {
        return filterKeyWith(keyCode, (ctrl ? wxMOD_CONTROL : 0) | (alt ? wxMOD_ALT : 0));
    }
    // Builds a key-down event by hand and gives it straight to the application's event filter. No
    // window has to be shown or focused for it. The result is Event_Processed when a hotkey took
    // the key and Event_Skip when the key would go on to the focused window.
    int filterKeyWith(int keyCode, int modifiers) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = keyCode;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetEventObject(frame);
        return katest::eventFilter().filterEvent(event);
    }

    // Sends the event the toolkit sends when a menu is opened, without opening one. The entries
    // for the editor get their state at that moment, so the tests call this again after each
    // change of the selection or the clipboard and before they ask enabled.
    void openEditMenu() {
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, frame->getMainMenu()->getEditMenu());
        open.SetEventObject(frame->getMainMenu());
        frame->getMainMenu()->ProcessWindowEvent(open);
    }
    bool enabled(int id) { return frame->getMainMenu()->IsEnabled(id); }

    MainFrame* frame = nullptr;
    katest::RecordingLauncher launcher;
    LinkLauncher* previousLauncher = nullptr;
};

// Also fixes the title's form: the project file, or "New project" when there is none, followed by
// " - kat " and the version.
TEST_F(MainFrameTest, IdTitleAndMenus) {
    EXPECT_EQ(frame->GetId(), 100);
    EXPECT_EQ(frame->GetTitle(), wxString("New project - kat ") + VERSION);
    frame->setProjectFile("/home/u/study.kaproject");
    EXPECT_EQ(frame->GetTitle(), wxString("/home/u/study.kaproject - kat ") + VERSION);

    MainMenu* menu = frame->getMainMenu();
    ASSERT_EQ(frame->GetMenuBar(), menu);
    ASSERT_EQ(menu->GetMenuCount(), 2u);
    EXPECT_EQ(menu->GetMenuLabelText(0), "File");
    EXPECT_EQ(menu->GetMenuLabelText(1), "Edit");
    for (int id : {MainMenu::ID_ABOUT, MainMenu::ID_PREFERENCES, MainMenu::ID_NEW_PROJECT,
                   MainMenu::ID_OPEN_PROJECT, MainMenu::ID_SAVE, MainMenu::ID_SAVE_AS,
                   MainMenu::ID_FUSION_PROJECT, MainMenu::ID_IMPORT_TEXTS, MainMenu::ID_NEW_TEXT,
                   MainMenu::ID_LOAD_MEDIA})
        EXPECT_TRUE(enabled(id)) << id;
    // The shortcut behind an entry follows the hotkey table.
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_UNDO), "Undo\tCtrl+Z");
    // The table stores a key as its code after the modifiers: 89 is Y and 90 is Z, so
    // "CTRL+SHIFT+89" must appear in the menu as Ctrl+Shift+Y. The table is shared by the whole
    // process, so the last line of the test sets the key back for the tests that press Ctrl+Z.
    HotkeyManager::getInstance()->setHotkey("UNDO_KEY", "CTRL+SHIFT+89");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_UNDO), "Undo\tCtrl+Shift+Y");
    HotkeyManager::getInstance()->setHotkey("UNDO_KEY", "CTRL+90");
}

// What the main menu hands the toolkit behind the tab of an entry, for German texts: the
// toolkit must read it as the entry's accelerator. Run by the test below in a process of its
// own (KA_MENU_PROBE names the file for the result), where the language step runs for "de" as
// at start-up, with or without the German system locale.
TEST(MainMenuAcceleratorProbe, GermanEntriesKeepTheirShortcuts) {
    // In a normal run the variable is not set and the test is skipped. It must not go on in the
    // parent process, because it switches the language for the whole process and does not switch
    // it back.
    const char* out = std::getenv("KA_MENU_PROBE");
    if (!out)
        GTEST_SKIP() << "run by MainMenuAccelerators.TheToolkitReadsThemWithAndWithoutGerman";
    // The preference is changed first, since the language step reads the choice from there, and
    // the text tables are registered before that step picks one of them. The menu further down is
    // built last, so its labels are German from the beginning.
    mainPrefs->ChangePref(PREFID_LANGUAGE, LANGID_DE);
    registerUiTextTables();
    Inits::setLanguage();
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The result starts with two words that tell the rounds apart: "toolkit" when the toolkit has
    // a locale object and "none" when it has not, then the active language of the program's own
    // texts. The latter must be "de" in both rounds.
    std::string result =
        std::string(wxGetLocale() ? "toolkit" : "none") + " " + LanguageTables::getActiveLanguage();
    {
        MainMenu menu;
        // Five kinds of key whose names could be translated or spelled differently: space, delete,
        // the number pad's Enter, F5 and backspace, given by their codes. One entry is reused for
        // them, as its label follows each change of the hotkey.
        for (const char* keys : {"CTRL+SHIFT+32", "CTRL+127", "370", "344", "8"}) {
            hotkeys->setHotkey("UNDO_KEY", keys);
            const wxString label = menu.GetLabel(MainMenu::ID_UNDO);
            wxAcceleratorEntry entry;
            // The toolkit's own parser reads the text behind the tab. For "CTRL+SHIFT+32" the
            // fragment is the label, " read 6 32": 6 is Ctrl (2) plus Shift (4), 32 the space key.
            // A label it cannot parse puts REFUSED into the result and so fails the comparison in
            // the parent.
            const bool read = entry.FromString(label);
            result += "|" + label.utf8_string() + (read ? " read " : " REFUSED ") +
                      std::to_string(entry.GetFlags()) + " " + std::to_string(entry.GetKeyCode());
        }
    }
    hotkeys->setHotkey("UNDO_KEY", "CTRL+90");
    katest::writeFile(out, result);
}

// Starts this test program twice as a child, once with a folder that holds a generated de_DE
// locale and once with an empty folder. The expected entries are the same in both rounds; just the
// first word differs. So a toolkit without its German locale must still understand the German
// menu's shortcuts.
TEST(MainMenuAccelerators, TheToolkitReadsThemWithAndWithoutGerman) {
    katest::TempDir dir;
    const std::filesystem::path present = dir / "present", absent = dir / "absent";
    ASSERT_TRUE(katest::makeLocale(present, "de_DE"));
    std::filesystem::create_directories(absent);
    // The link leads to the running executable, so the child is the same build, whatever the
    // working directory.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string entries =
        "|R\u00fcckg\u00e4ngig\tCtrl+Shift+Space read " +
        std::to_string(wxACCEL_CTRL | wxACCEL_SHIFT) + " " + std::to_string(WXK_SPACE) +
        "|R\u00fcckg\u00e4ngig\tCtrl+Del read " + std::to_string(wxACCEL_CTRL) + " " +
        std::to_string(WXK_DELETE) + "|R\u00fcckg\u00e4ngig\tNum Enter read 0 " +
        std::to_string(WXK_NUMPAD_ENTER) + "|R\u00fcckg\u00e4ngig\tF5 read 0 " +
        std::to_string(WXK_F5) + "|R\u00fcckg\u00e4ngig\tBackspace read 0 " +
        std::to_string(WXK_BACK);
    struct Case {
        const char* what;
        std::filesystem::path locales;
        const char* toolkit;
    };
    for (const Case& c : {Case{"with the German system locale", present, "toolkit"},
                          Case{"without it", absent, "none"}}) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "probe";
        // Without this, a child that wrote nothing could leave the first round's file behind. That
        // would then be compared in the second round and hide the real cause.
        std::filesystem::remove(file);
        // LOCPATH tells the C library where to look for locales, and LC_ALL asks for the German
        // one in both rounds; whether it is found depends on the folder alone. The filter limits
        // the child to the probe, so it does not start further children.
        const auto run = katest::runCommand(
            "LOCPATH=" + katest::shellQuote(c.locales.string()) +
            " LC_ALL=de_DE.UTF-8 KA_MENU_PROBE=" + katest::shellQuote(file.string()) + " " +
            katest::shellQuote(self.string()) + " --gtest_filter=MainMenuAcceleratorProbe.* 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(katest::readFile(file), std::string(c.toolkit) + " de" + entries);
    }
}

TEST_F(MainFrameTest, CopyShortcutsFollowCopyTypeAndClearedHotkeysKeepTheText) {
    MainMenu* menu = frame->getMainMenu();
    // The labels below are for the preference switched on, where plain Ctrl+C copies with the
    // source. The test switches it off and on again, so it leaves the shared preferences as it
    // found them.
    ASSERT_TRUE(mainPrefs->GetPrefBool(PREFID_COPY_TYPE));
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_COPY), "Copy\tCtrl+Shift+C");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_COPY_WITH_REFERENCE),
              "Copy with source reference\tCtrl+C");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_COPY_REFERENCE), "Copy reference only\tAlt+C");
    // Switched off, the two copy shortcuts change places at once.
    mainPrefs->ChangePref(PREFID_COPY_TYPE, false);
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_COPY), "Copy\tCtrl+C");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_COPY_WITH_REFERENCE),
              "Copy with source reference\tCtrl+Shift+C");
    mainPrefs->ChangePref(PREFID_COPY_TYPE, true);
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_COPY), "Copy\tCtrl+Shift+C");

    // A hotkey the user clears leaves the entry's text as it was, shortcut included.
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // An empty string removes the hotkey. The label keeps "Ctrl+S" even so, and the next
    // assignment, with 87 for W, replaces it. The last assignment, with 83 for S, restores the
    // shared table.
    hotkeys->setHotkey("SAVE_KEY", "");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_SAVE), "Save project\tCtrl+S");
    hotkeys->setHotkey("SAVE_KEY", "CTRL+SHIFT+87");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_SAVE), "Save project\tCtrl+Shift+W");
    hotkeys->setHotkey("SAVE_KEY", "CTRL+83");
    EXPECT_EQ(menu->GetLabel(MainMenu::ID_SAVE), "Save project\tCtrl+S");
}

// SetUp emptied the history, so the entry with the submenu starts disabled. Adding one file
// enables it at once, without the menu being opened, and the file's entry gets the first id of the
// history's range. Clearing goes through the menu event and must disable the entry again.
TEST_F(MainFrameTest, UsedProjectsFollowTheFileHistory) {
    MainMenu* menu = frame->getMainMenu();
    EXPECT_FALSE(menu->getRecentProjectsEntry()->IsEnabled());
    FileHistory::getInstance()->add("/home/u/a.kaproject");
    EXPECT_TRUE(menu->getRecentProjectsEntry()->IsEnabled());
    EXPECT_NE(menu->getRecentProjectsMenu()->FindItem(FileHistory::MENU_ID_BASE), nullptr);

    // Choosing an entry is tested with the opening of projects.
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
    // The stack holds one command, so this second undo finds nothing. It must leave the counter at
    // 0; a step taken twice would make it -1.
    frame->undo(); // nothing left: no change
    EXPECT_EQ(counter, 0);
    // The commands on the stack refer to the local counter above. They have to go before the
    // function returns, which is why the tests with counting commands end this way.
    CommandRegistry::cleanUp();
}

TEST_F(MainFrameTest, UndoAndRedoEntriesFollowEachChangeOfTheStack) {
    // Their shortcuts reach the menu while no control has the keyboard focus (once a message
    // box over the window has closed, say), and the toolkit passes over the shortcuts of
    // disabled entries: the entries follow the stack as it changes, the menu never opened.
    int counter = 0;
    // The rows form one sequence on one stack and cannot be reordered. The commands add 1 and 10,
    // so the counter shows which of them ran: 1, 11, then back to 1 and 0, and forward to 1 and
    // 11. Clearing the history leaves the counter at 11 but turns both entries off.
    const struct {
        const char* step;
        std::function<void()> act;
        int counter;
        bool undo;
        bool redo;
    } rows[] = {
        {"nothing done yet", [] {}, 0, false, false},
        {"a command", [&] { Command::execute(std::make_unique<CountingCommand>(counter, 1)); }, 1,
         true, false},
        {"a second command",
         [&] { Command::execute(std::make_unique<CountingCommand>(counter, 10)); }, 11, true,
         false},
        {"undone by the entry",
         [&] {
             wxCommandEvent undo(wxEVT_MENU, MainMenu::ID_UNDO);
             frame->ProcessWindowEvent(undo);
         },
         1, true, true},
        {"undone again", [&] { frame->undo(); }, 0, false, true},
        {"redone by the entry",
         [&] {
             wxCommandEvent redo(wxEVT_MENU, MainMenu::ID_REDO);
             frame->ProcessWindowEvent(redo);
         },
         1, true, true},
        {"redone again", [&] { frame->redo(); }, 11, true, false},
        {"the history cleared", [] { CommandRegistry::cleanUp(); }, 11, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        row.act();
        EXPECT_EQ(counter, row.counter);
        EXPECT_EQ(enabled(MainMenu::ID_UNDO), row.undo);
        EXPECT_EQ(enabled(MainMenu::ID_REDO), row.redo);
    }
}

// Typed characters wait in a buffer before they become a command. An undo in that short time must
// first turn the buffer into a step of its own and take back that step, not the older one beneath
// it. The redo in each round proves that the typed text did reach the stack.
TEST_F(MainFrameTest, UndoRightAfterTypingUndoesTheTypedCharactersFirst) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    ASSERT_TRUE(project);
    auto text = DocumentRegistry::createText(u"T", u"start", {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    auto* editor = new Editor(frame, wxID_ANY);
    editor->SetSize(600, 300);
    ASSERT_TRUE(katest::showAndWait(frame));
    editor->setData({DocRange(text, Range(0, 0))});
    editor->renderAll(false, kastr());
    editor->activate(true);
    // Puts an older step on the stack, so a wrong undo becomes visible: it would leave "start" or
    // "start two" where "start one" is expected.
    Command::execute(DocumentCommand::createInsertTextCommand(text, 5, u" one", {}));

    // Typed, then undone at once (well within the 50 ms tick): by the hotkey and by the menu.
    const std::vector<std::pair<const char*, std::function<void()>>> undos{
        {"Ctrl+Z", [&] { filterKey('Z', true); }}, {"menu", [&] {
                                                        wxCommandEvent undo(wxEVT_MENU,
                                                                            MainMenu::ID_UNDO);
                                                        frame->ProcessWindowEvent(undo);
                                                    }}};
    for (const auto& [name, undo] : undos) {
        SCOPED_TRACE(name);
        // Position -1 goes with the text whose end is meant: the typed " two" lands behind "start
        // one". It is set again in each round, since undo and redo change the text.
        editor->setCaretPosition(-1, text, false);
        ASSERT_TRUE(editor->typeText(u" two"));
        // A precondition of the case. If the characters were already in the text, the undo would
        // meet an ordinary command and the case would prove nothing about the buffer.
        ASSERT_EQ(text->getContent(), u"start one") << "still in the buffer";
        undo();
        EXPECT_EQ(text->getContent(), u"start one") << "the typed step, nothing before it";
        frame->redo();
        EXPECT_EQ(text->getContent(), u"start one two");
        frame->undo();
    }
    EXPECT_EQ(text->getContent(), u"start one");
    // Takes back the inserted " one". It works just because each round ended with an undo and left
    // the older step on top of the stack.
    frame->undo();
    EXPECT_EQ(text->getContent(), u"start");
    editor->Destroy();
    katest::processEvents();
    CommandRegistry::cleanUp();
}

/// An editor in the frame showing the whole text, active and with the focus; null when the
/// frame or the focus never came.
Editor* showFocusedEditor(wxWindow* frame, const std::shared_ptr<Text>& text) {
    auto* editor = new Editor(frame, wxID_ANY);
    editor->SetSize(600, 300);
    // The window has to be on screen before the editor can get the focus. The focus itself also
    // arrives through the event loop, so it is awaited further down and not taken for granted
    // after SetFocus. Both failures return null, which callers check with an ASSERT.
    if (!katest::showAndWait(frame))
        return nullptr;
    // The empty range at 0 stands for the text as a whole here: in the test below, select all on
    // an editor filled this way gives Range(0, 10) for the ten characters of "alpha beta".
    editor->setData({DocRange(text, Range(0, 0))});
    editor->renderAll(false, kastr());
    editor->activate(true);
    editor->SetFocus();
    if (!katest::waitFor([editor] { return wxWindow::FindFocus() == editor; }))
        return nullptr;
    return editor;
}

TEST_F(MainFrameTest, SelectAllSelectsTheActiveEditorsContent) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    ASSERT_TRUE(project);
    auto text = DocumentRegistry::createText(u"T", u"alpha beta", {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    ActiveEditorCaret caretHook; // as the application installs it
    // The scoped hook is declared after the object it installs, so it is taken back before that
    // object is destroyed. The same order is needed in the other tests that install hooks.
    ScopedUiHook<EditorCaret> hook(caretHook);
    Editor* editor = showFocusedEditor(frame, text);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->hasSelections());
    openEditMenu();
    EXPECT_TRUE(enabled(MainMenu::ID_SELECT_ALL));
    wxCommandEvent selectAll(wxEVT_MENU, MainMenu::ID_SELECT_ALL);
    frame->ProcessWindowEvent(selectAll);
    ASSERT_TRUE(editor->hasSelections());
    ASSERT_EQ(editor->getModel().getSelections().size(), 1u);
    EXPECT_EQ(editor->getModel().getSelections().front()->getRange(), Range(0, 10));
    editor->getModel().clearSelections();
    EXPECT_FALSE(editor->hasSelections());
    editor->Destroy();
    katest::processEvents();
    CommandRegistry::cleanUp();
}

TEST_F(MainFrameTest, TheEditMenusCopiesAndCutActOnTheActiveEditorsSelections) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    ASSERT_TRUE(project);
    auto text = DocumentRegistry::createText(u"T", u"alpha beta", {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    ActiveEditorCaret caretHook;
    ScopedUiHook<EditorCaret> hook(caretHook);
    Editor* editor = showFocusedEditor(frame, text);
    ASSERT_NE(editor, nullptr);
    // Returns an empty string when the clipboard cannot be opened or holds no text, so a failed
    // copy shows up as a wrong value in the comparison. The clipboard is closed again each time,
    // as the copy commands need to open it themselves.
    const auto clipboardText = [] {
        wxString out;
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data))
                out = data.GetText();
            wxTheClipboard->Close();
        }
        return out;
    };
    const auto run = [this](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    };
    openEditMenu();
    EXPECT_FALSE(enabled(MainMenu::ID_COPY)) << "no selection";
    editor->getModel().addSelection(text, Range(0, 5));
    openEditMenu();
    for (int id : {MainMenu::ID_COPY, MainMenu::ID_COPY_WITH_REFERENCE, MainMenu::ID_COPY_REFERENCE,
                   MainMenu::ID_CUT})
        EXPECT_TRUE(enabled(id)) << id;

    // Counts the messages and answers them as if their box had been closed. No answer is
    // suppressed, so a hint that is due does reach ask and is counted.
    struct Hints : UserMessages {
        int asked = 0;
        int ask(const UserMessage& message) override {
            ++asked;
            return closeAnswer(message.buttons);
        }
        std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
            return std::nullopt;
        }
    } messages;
    ScopedUiHook<UserMessages> messagesHook(messages);
    run(MainMenu::ID_COPY);
    EXPECT_EQ(clipboardText(), "alpha");
    run(MainMenu::ID_COPY_REFERENCE);
    EXPECT_TRUE(clipboardText().StartsWith("(T")) << clipboardText();
    EXPECT_EQ(messages.asked, 0);
    // The plain copy and the copy of the reference ran before without a message. This command puts
    // both the words and the reference "(T..." on the clipboard and shows one hint.
    run(MainMenu::ID_COPY_WITH_REFERENCE);
    EXPECT_TRUE(clipboardText().Contains("alpha") && clipboardText().Contains("(T"))
        << clipboardText();
    EXPECT_EQ(messages.asked, 1) << "the copy hint";
    // Cut comes last because it changes the text: "alpha beta" loses its first five characters,
    // the clipboard holds them without a reference, and the selection is gone with the words it
    // covered.
    run(MainMenu::ID_CUT);
    EXPECT_EQ(clipboardText(), "alpha");
    EXPECT_EQ(text->getContent(), u" beta");
    EXPECT_FALSE(editor->hasSelections());
    editor->Destroy();
    katest::processEvents();
    CommandRegistry::cleanUp();
}

// Follows one menu entry through its cases: disabled on an empty clipboard, foreign text at the
// caret, own text over a selection, and a text field with the focus. The undo after each paste
// into the editor restores "alpha beta", so the positions in the next case hold.
TEST_F(MainFrameTest, TheEditMenusPasteGoesIntoTheActiveEditor) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    ASSERT_TRUE(project);
    auto text = DocumentRegistry::createText(u"T", u"alpha beta", {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    ActiveEditorCaret caretHook;
    ScopedUiHook<EditorCaret> hook(caretHook);
    Editor* editor = showFocusedEditor(frame, text);
    ASSERT_NE(editor, nullptr);
    // The clipboard takes ownership of the object passed to SetData, which is why callers hand in
    // a new one each time and do not delete it. Null stands for an empty clipboard.
    const auto setClipboard = [](wxDataObject* data) {
        ASSERT_TRUE(wxTheClipboard->Open());
        if (data) {
            wxTheClipboard->SetData(data);
        } else {
            // Taken first, then dropped: a clear drops only what the toolkit's clipboard holds,
            // not the text an earlier text field's own copy left on the display.
            wxTheClipboard->SetData(new wxTextDataObject(wxString()));
            wxTheClipboard->Clear();
        }
        wxTheClipboard->Close();
    };
    const auto run = [this](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    };
    setClipboard(nullptr);
    openEditMenu();
    EXPECT_FALSE(enabled(MainMenu::ID_PASTE)) << "an empty clipboard";

    // Another program's text, without a selection: in at the caret, its line break a
    // paragraph, one undo step.
    setClipboard(new wxTextDataObject("one\r\ntwo "));
    openEditMenu();
    EXPECT_TRUE(enabled(MainMenu::ID_PASTE));
    // Position 6 lies before "beta". The pasted "one" fills 6 to 8, the paragraph separator that
    // replaces the two characters CR LF sits at 9, and so the second paragraph starts at 10.
    editor->setCaretPosition(6, text, false);
    run(MainMenu::ID_PASTE);
    EXPECT_EQ(text->getContent(), u"alpha one\u2029two beta");
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 10}));
    CommandRegistry::undo(project);
    EXPECT_EQ(text->getContent(), u"alpha beta");

    // The program's own content copied by the menu replaces the selection.
    editor->getModel().addSelection(text, Range(0, 5));
    run(MainMenu::ID_COPY);
    editor->getModel().clearSelections();
    // Range(6, 4) covers "beta". Pasting the copied "alpha" there gives "alpha alpha", and no
    // selection is left.
    editor->getModel().addSelection(text, Range(6, 4));
    openEditMenu();
    EXPECT_TRUE(enabled(MainMenu::ID_PASTE));
    run(MainMenu::ID_PASTE);
    EXPECT_EQ(text->getContent(), u"alpha alpha");
    EXPECT_FALSE(editor->hasSelections());
    CommandRegistry::undo(project);
    EXPECT_EQ(text->getContent(), u"alpha beta");

    // With the focus in a text field the field pastes; the active editor stays as it was.
    auto* field = new wxTextCtrl(frame, wxID_ANY, "x", wxPoint(10, 320), wxSize(200, 30));
    // From here the same menu entry has another target. The focus must have arrived before the
    // command is sent, because the focus decides who pastes; otherwise "pasted" could land in the
    // editor.
    field->SetFocus();
    ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field; }));
    setClipboard(new wxTextDataObject("pasted"));
    field->SetInsertionPointEnd();
    run(MainMenu::ID_PASTE);
    // The field gets the text with some delay, so its value is polled. The check of the editor's
    // text after it would mean little before the paste has arrived.
    EXPECT_TRUE(katest::waitFor([field] { return field->GetValue() == "xpasted"; }))
        << field->GetValue();
    EXPECT_EQ(text->getContent(), u"alpha beta");
    field->Destroy();
    editor->Destroy();
    katest::processEvents();
    CommandRegistry::cleanUp();
}

// Alt+Return switches to full screen and back. The filter must report the key as processed both
// times, or it would also reach the focused control. Size and position change through the window
// manager, so both are awaited, and the complete rectangle must return, not just the size.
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

// The recording launcher answers false, as if no browser had opened, and the key still counts as
// processed. After the keys that pass on, the number of links is still 1, so they did not open the
// manual again.
TEST_F(MainFrameTest, HelpOpensTheManualOnceAndOtherKeysPassOn) {
    EXPECT_EQ(filterKey(WXK_F1), GlobalEventFilter::Event_Processed);
    ASSERT_EQ(launcher.links.size(), 1u);
    EXPECT_EQ(launcher.links[0], "https://ka.example/en/manual");

    // Keys of no hotkey, and of hotkeys that are not the application's, pass on.
    EXPECT_EQ(filterKey('Q'), GlobalEventFilter::Event_Skip);
    EXPECT_EQ(filterKey('C', true), GlobalEventFilter::Event_Skip); // copy: the editor's
    EXPECT_EQ(launcher.links.size(), 1u);
    EXPECT_FALSE(frame->IsFullScreen());
}

struct MainHotkeyCase {
    const char* name;
    int keyCode;
    int modifiers;
    /// The counter after the key, starting from 1 with one step undone (redo possible).
    int counterAfter;
    /// The log line of an action this build does not have; empty for none.
    const char* logged;
};

// Presses the main window's keys and checks their effect on a prepared stack. The counter starts
// each round at 1 with one step undone: undo leads to 0, redo to 2, and a key that has nothing to
// do with the stack leaves 1. What the two creating keys made is checked after the loop.
TEST_F(MainFrameTest, MainWindowHotkeysRunTheirActionAndStop) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(ANALYSIS);
    modes->enabledMode(TRANSCRIPTION);
    modes->setMode(ANALYSIS);
    // Taken before the loop, so that the check afterwards counts the texts the keys made and does
    // not depend on what the new project holds.
    const std::size_t textsBefore =
        DocumentRegistry::getAllTexts(Project::getActiveProject()).size();
    const MainHotkeyCase cases[] = {
        {"undo", 'Z', wxMOD_CONTROL, 0, ""},
        {"undo 2", WXK_BACK, wxMOD_ALT, 0, ""},
        {"redo", 'Y', wxMOD_CONTROL, 2, ""},
        {"redo 2", 'Z', wxMOD_CONTROL | wxMOD_SHIFT, 2, ""},
        {"redo 3", WXK_BACK, wxMOD_SHIFT | wxMOD_ALT, 2, ""},
        // The save keys are tested with the saves (they open the save dialog).
        // The open key is tested with the opening of projects (it opens the open dialog).
        {"new text", 'T', wxMOD_CONTROL, 1, ""},
        {"new group", 'G', wxMOD_CONTROL, 1, ""},
    };
    for (const MainHotkeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two steps done, the second undone: both undo and redo have something to do.
        int counter = 0;
        Command::execute(std::make_unique<CountingCommand>(counter, 1));
        Command::execute(std::make_unique<CountingCommand>(counter, 1));
        CommandRegistry::undo();
        ASSERT_EQ(counter, 1);
        // Starts to record after the stack is prepared, so the entries come from the key press
        // alone. For the rows without an expected line the log must stay empty.
        katest::LogCapture log;
        EXPECT_EQ(filterKeyWith(c.keyCode, c.modifiers), GlobalEventFilter::Event_Processed);
        EXPECT_EQ(counter, c.counterAfter);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            EXPECT_TRUE(log.entries().empty());
        }
        CommandRegistry::cleanUp();
    }
    // The new-text key made one text through the text manager and selected it.
    const std::vector<std::shared_ptr<Text>> texts =
        DocumentRegistry::getAllTexts(Project::getActiveProject());
    ASSERT_EQ(texts.size(), textsBefore + 1);
    EXPECT_TRUE(texts.back()->getName().starts_with(u"New text"));
    // The text manager hands out weak pointers. The lock turns the entry into a shared pointer
    // that can be compared with the newest text.
    const auto selected = frame->getTextManager()->getSelections();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front().lock(), texts.back());
    // The new-group key made an empty group through the group manager.
    const std::vector<std::shared_ptr<Group>> groups =
        GroupRegistry::getAllGroups(Project::getActiveProject());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.front()->getName(), u"New group");
    // Nothing to undo: the key still stops here.
    EXPECT_EQ(filterKeyWith('Z', wxMOD_CONTROL), GlobalEventFilter::Event_Processed);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(launcher.links.empty());

    // Outside the analysis mode the new-group key goes on to the focused window.
    modes->setMode(TRANSCRIPTION);
    katest::LogCapture log;
    EXPECT_EQ(filterKeyWith('G', wxMOD_CONTROL), GlobalEventFilter::Event_Skip);
    EXPECT_FALSE(log.contains("New groups"));
}

// Checks with real key presses what the filter tests check with made-up events: a key the
// application uses does not arrive in the focused field, and the others do.
TEST_F(MainFrameTest, TypedHotkeysStopOrReachTheFocusedField) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(ANALYSIS);
    modes->enabledMode(TRANSCRIPTION);
    modes->setMode(TRANSCRIPTION);
    auto* field = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 10), wxSize(200, 30));
    std::vector<int> reached;
    // Records keys pressed with Ctrl, but not the press of Ctrl itself, which also arrives as a
    // key-down event. Skip passes the event on, so the field still handles it as usual.
    field->Bind(wxEVT_KEY_DOWN, [&reached](wxKeyEvent& e) {
        if (e.ControlDown() && e.GetKeyCode() != WXK_CONTROL)
            reached.push_back(e.GetKeyCode());
        e.Skip();
    });
    ASSERT_TRUE(katest::showAndWait(frame));
    wxUIActionSimulator sim;
    const wxRect r = field->GetScreenRect();
    const wxPoint centre = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    sim.MouseMove(centre);
    // The simulator works on the real pointer and keyboard, so the pointer's position and the
    // focus are both awaited before a key is sent.
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    field->SetFocus();
    ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field; }));

    int counter = 0;
    Command::execute(std::make_unique<CountingCommand>(counter, 1));
    // The order of the three keys carries the test. J is sent last and reaches the field, so once
    // it is there the two before it have been dealt with. The record G, J then proves that Z was
    // stopped and not just late, and the counter at 0 shows that it became the project's undo.
    sim.Char('Z', wxMOD_CONTROL); // undo: the project's, not the field's
    sim.Char('G', wxMOD_CONTROL); // new group outside the analysis mode: the field's
    sim.Char('J', wxMOD_CONTROL); // no hotkey: the field's, and the sign all came through
    ASSERT_TRUE(katest::waitFor([&reached] { return !reached.empty() && reached.back() == 'J'; }));
    EXPECT_EQ(reached, (std::vector<int>{'G', 'J'}));
    EXPECT_EQ(counter, 0);
    CommandRegistry::cleanUp();
}

/// Records every message asked; answers as closing the box would.
class RecordingMessages : public UserMessages {
public:
    // Keeps a copy of the message, so that a test can look at its text, lines and buttons after
    // the call that showed it has returned.
    int ask(const UserMessage& message) override {
        asked.push_back(message);
        return closeAnswer(message.buttons);
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    std::vector<UserMessage> asked;
};

/// An active editor without a caret: what the Edit menu asks of it.
class ActiveEditor : public EditorCaret {
public:
    bool hasActiveEditor() const override { return true; }
    std::optional<CaretLocation> getCaret() const override { return std::nullopt; }
    void setCaretPosition(int, const std::shared_ptr<Document>&, bool) override {}
    void setCaretPositionAndScroll(int, const std::shared_ptr<Document>&, int) override {}
};

struct OpenCase {
    const char* name;
    std::vector<std::string> files; ///< "@" stands for the fixture project
    bool refused;                   ///< the selection message is shown
    const char* logged;             ///< the not-available line; empty for none
};

// A selection may be one project, or several files of one kind, texts or media; a mixture or an
// unknown kind is refused with one message. The cases that must not load a project come first and
// leave the project file empty. The single project at the end is loaded for real.
TEST_F(MainFrameTest, OpenLoadsOneProjectAndRefusesMixedSelections) {
    katest::TempDir folder;
    const std::string project = (folder.path() / "study.kaproject").string();
    apptest::copyWithRecording("v3-rich.kaproject", project);
    // The application's shared crash guard is pointed at the temporary folder, so its lock file
    // can be read below for the project it recorded. The test removes the file again at its end,
    // while the folder still exists.
    CrashGuard::getInstance().setPath(folder.path() / "locks");
    // The kind follows from the file name's ending, and capitals make no difference: a.docx and
    // b.RTF pass as two texts, and their absence is noticed later, at the import. That is why this
    // case expects a log line and no refusal.
    const OpenCase cases[] = {
        {"two projects", {"@", "/d/b.kaproject"}, true, ""},
        {"project and text", {"@", "/d/a.txt"}, true, ""},
        {"text and media", {"/d/a.docx", "/d/b.mp3"}, true, ""},
        {"unknown kind", {"/d/a.xyz"}, true, ""},
        {"texts that are missing", {"/d/a.docx", "/d/b.RTF"}, false, "No text could be imported"},
        // Two new texts; the first is shown and its recording loaded.
        {"media",
         {apptest::fixtureMedia().sineMp3().string(), apptest::fixtureMedia().sineWav().string()},
         false,
         ""},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        katest::LogCapture log;
        wxArrayString files;
        for (const std::string& file : c.files)
            files.Add(file == "@" ? project : file);
        frame->open(files);
        EXPECT_EQ(frame->getProjectFile(), "");
        if (c.refused) {
            ASSERT_EQ(messages.asked.size(), 1u);
            EXPECT_EQ(messages.asked[0].text, "kat cannot open this selection. Choose either:");
            ASSERT_EQ(messages.asked[0].lines.size(), 3u);
            EXPECT_EQ(messages.asked[0].lines[0].text, "exactly one project");
            EXPECT_EQ(messages.asked[0].lines[2].text, "several media files");
        } else {
            // Opening may ask or tell other things in these cases, so just the refusal is ruled
            // out here.
            for (const UserMessage& message : messages.asked)
                EXPECT_NE(message.text, "kat cannot open this selection. Choose either:");
        }
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }

    RecordingMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    // Kept to show that a load fills the existing project object and does not replace it, so
    // shared pointers to the project taken earlier still mean the active one.
    const std::shared_ptr<Project> before = Project::getActiveProject();
    // The media files made new texts: they are dropped unasked for the project.
    CommandRegistry::setDirty(before, false);
    wxArrayString one;
    one.Add(wxString::FromUTF8(project));
    frame->open(one);
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_EQ(Project::getActiveProject(), before); // loaded into the project in use
    EXPECT_FALSE(DocumentRegistry::getAllTexts(before).empty());
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8(project) + " - kat " + VERSION);
    EXPECT_EQ(
        CrashGuard::read(CrashGuard::KEY_LAST_PROJECT, CrashGuard::getInstance().getLockFile()),
        project);
    EXPECT_EQ(FileHistory::getInstance()->getFiles().front(), wxString::FromUTF8(project));
    CrashGuard::getInstance().tearDown();
}

// Runs the edit commands with the focus in three places: the program's own field, a plain toolkit
// field and a control that is no text field. One counting command waits on the project's stack,
// and its counter tells whether an undo went to the project or stayed in the field.
TEST_F(MainFrameTest, EditCommandsActOnTheFocusedField) {
    auto* owned = new KaTextCtrl(frame, wxID_ANY, "alpha");
    owned->SetSize(wxRect(10, 10, 200, 30));
    auto* bare = new wxTextCtrl(frame, wxID_ANY, "beta", wxPoint(10, 60), wxSize(200, 30));
    ASSERT_TRUE(katest::showAndWait(frame));
    // The program's control wraps a toolkit text field as a child window. The focus and the
    // selection belong to that child, so the test looks it up.
    wxTextCtrl* inner = nullptr;
    for (wxWindow* child : owned->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            inner = text;
    ASSERT_NE(inner, nullptr);
    int counter = 0;
    Command::execute(std::make_unique<CountingCommand>(counter, 1));

    // The program's field: select all, then copy puts its text on the clipboard.
    inner->SetFocus();
    ASSERT_TRUE(katest::waitFor([inner] { return wxWindow::FindFocus() == inner; }));
    // Starts without a selection, so that the selected "alpha" afterwards can come from the
    // command alone.
    inner->SetSelection(0, 0);
    frame->runEditCommand(MainMenu::ID_SELECT_ALL);
    EXPECT_EQ(inner->GetStringSelection(), "alpha");
    // In a field the copy with reference gives the bare text, as a field's content has no source
    // to name.
    frame->runEditCommand(MainMenu::ID_COPY_WITH_REFERENCE);
    wxString copied;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            copied = data.GetText();
        wxTheClipboard->Close();
    }
    EXPECT_EQ(copied, "alpha");
    // Undo in a field is the field's: the project keeps its step.
    frame->runEditCommand(MainMenu::ID_UNDO);
    EXPECT_EQ(counter, 1);

    // A bare field: paste is its own; select all and undo do nothing, the project's undo
    // included.
    bare->SetFocus();
    ASSERT_TRUE(katest::waitFor([bare] { return wxWindow::FindFocus() == bare; }));
    bare->SetInsertionPointEnd();
    frame->runEditCommand(MainMenu::ID_PASTE);
    // The clipboard still holds "alpha" from the copy above. With the insertion point at the end
    // of "beta" the paste gives "betaalpha", which the later checks use to show that nothing else
    // changed the field.
    EXPECT_TRUE(katest::waitFor([bare] { return bare->GetValue() == "betaalpha"; }))
        << bare->GetValue();
    bare->SetSelection(0, 0);
    frame->runEditCommand(MainMenu::ID_SELECT_ALL);
    EXPECT_EQ(bare->GetStringSelection(), "");
    frame->runEditCommand(MainMenu::ID_UNDO);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(bare->GetValue(), "betaalpha");

    // Without a field in focus undo is the project's; the editor's commands find no editor.
    frame->getFirstToFocus()->SetFocus();
    ASSERT_TRUE(
        katest::waitFor([this] { return wxWindow::FindFocus() == frame->getFirstToFocus(); }));
    for (int id :
         {MainMenu::ID_CUT, MainMenu::ID_COPY, MainMenu::ID_PASTE, MainMenu::ID_SELECT_ALL})
        frame->runEditCommand(id);
    EXPECT_EQ(bare->GetValue(), "betaalpha");
    // With no field in focus the menu's undo reaches the project's stack after all, and the
    // counter falls from 1 to 0. This also shows that the step was still there after the undos in
    // the two fields.
    wxCommandEvent undo(wxEVT_MENU, MainMenu::ID_UNDO);
    frame->ProcessWindowEvent(undo);
    EXPECT_EQ(counter, 0);
    CommandRegistry::cleanUp();
}

// Separates the two conditions for the entries: whether an editor is active and what the clipboard
// holds. First there is text but no editor, then an editor with text, with an image and with
// nothing. Paste needs both an editor and text; select all needs just the editor.
TEST_F(MainFrameTest, EditorEntriesFollowTheActiveEditorAndTheClipboard) {
    auto setClipboard = [](wxDataObject* data) {
        ASSERT_TRUE(wxTheClipboard->Open());
        if (data)
            wxTheClipboard->SetData(data);
        else
            wxTheClipboard->Clear();
        wxTheClipboard->Close();
    };
    const int editorEntries[] = {MainMenu::ID_CUT,
                                 MainMenu::ID_COPY,
                                 MainMenu::ID_COPY_WITH_REFERENCE,
                                 MainMenu::ID_COPY_REFERENCE,
                                 MainMenu::ID_PASTE,
                                 MainMenu::ID_SELECT_ALL};
    // No active editor: every editor entry off, text on the clipboard or not.
    setClipboard(new wxTextDataObject("text"));
    openEditMenu();
    for (int id : editorEntries)
        EXPECT_FALSE(enabled(id)) << id;

    ActiveEditor editor;
    ScopedUiHook<EditorCaret> hook(editor);
    struct Case {
        const char* name;
        // A function and not a ready object, because the clipboard takes ownership of what it is
        // given. The object is created when its round begins.
        std::function<wxDataObject*()> content;
    };
    const Case cases[] = {
        {"text", [] { return new wxTextDataObject("text"); }},
        {"image", [] { return new wxBitmapDataObject(wxBitmap(4, 4)); }},
        {"nothing", [] { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClipboard(c.content());
        openEditMenu();
        // Select all is the active editor's, paste too while the clipboard holds text; copy
        // and cut need a selection, which this editor has not.
        const bool text = std::string(c.name) == "text";
        for (int id : editorEntries)
            EXPECT_EQ(enabled(id),
                      id == MainMenu::ID_SELECT_ALL || (id == MainMenu::ID_PASTE && text))
                << id;
    }
}

TEST_F(MainFrameTest, CloseKeepsTheWindowSize) {
    int dndCleanUps = 0;
    MainFrame::dragAndDropCleanUp = [&] { ++dndCleanUps; };
    ASSERT_TRUE(katest::showAndWait(frame));
    // The client size is what is kept: a window manager adds its frame to the outer one.
    frame->SetClientSize(1010, 720);
    // The size is stored when the window closes, so the new size must have taken effect first; the
    // change goes through the window manager and arrives with a delay.
    ASSERT_TRUE(katest::waitFor([&] { return frame->GetClientSize() == wxSize(1010, 720); }));
    katest::processEvents();
    // The closing window destroys itself. The pointer is set to null right after, so that TearDown
    // does not destroy the window a second time and the hotkey handler no longer calls it.
    frame->Close(true);
    frame = nullptr;
    katest::processEvents();
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_WINDOW_WIDTH), 1010);
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_WINDOW_HEIGHT), 720);
    EXPECT_FALSE(mainPrefs->GetPrefBool(PREFID_WINDOW_MAXIMIZED));
    EXPECT_EQ(dndCleanUps, 1);
}

// The message depends on the version in the preferences: an older one leads to the message and is
// replaced by the present version. The second call then finds the two equal and stays silent.
TEST_F(MainFrameTest, UpdateSuccessIsToldOnceAndStoresTheVersion) {
    RecordingMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    mainPrefs->ChangePref(PREFID_LAST_VERSION, "2020.1.0");
    frame->showUpdateSuccessDlg();
    EXPECT_EQ(mainPrefs->GetPref(PREFID_LAST_VERSION), VERSION);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].text,
              wxString("Update to version ") + VERSION + " was successful.");
    EXPECT_EQ(messages.asked[0].buttons, MessageButtons::OK);

    frame->showUpdateSuccessDlg();
    EXPECT_EQ(messages.asked.size(), 1u) << "the same version again tells nothing";
}

// ---------------------------------------------------------------------------------------------
// Crash recovery at start-up

constexpr int SELF = 424242;

/// Plants the lock file a run with the pid left behind (this user, this host), with the entries
/// given, written the given number of seconds ago.
std::filesystem::path plantOrphan(const std::filesystem::path& folder, int pid,
                                  const CrashGuard::Entries& entries, int ageSeconds = 60) {
    // Writes the file through the crash guard itself, so it has the form a real run leaves. The
    // file remains after this guard object is gone, which makes it an orphan for the guard under
    // test.
    CrashGuard orphan(pid);
    orphan.setPath(folder);
    for (const auto& [key, value] : entries)
        orphan.write(key, value);
    const std::filesystem::path file = orphan.getLockFile();
    // Set after the entries, as each write renews the file's time. The age matters where several
    // orphans compete, since the newest is the one offered.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(ageSeconds));
    return file;
}

class CrashRecoveryTest : public ::testing::Test {
protected:
    // Replaces what the recovery would do to the outside world by lambdas that record their calls
    // and give the answers held in the members. A test changes a member, such as instances or
    // answer, before it calls evaluate.
    void SetUp() override {
        guard.setPath(folder.path());
        hooks.findInstances = [this] { return instances; };
        // Notes what the user was shown and whether reopening was offered, then counts the orphans
        // in the folder while the question is open. This pins down the order of asking and
        // deleting, which the final state of the folder would not show.
        hooks.askUser = [this](const LockfileData& record, bool canReopen) {
            asked.push_back(record);
            offeredReopen = canReopen;
            // The dialog is open: nothing is deleted yet.
            orphansWhileAsking = countOrphans();
            return answer;
        };
        hooks.sessionEnded = [this] { return sessionEnded; };
        hooks.sendCrashReport = [this](const std::filesystem::path& logFile) {
            reports.push_back(logFile);
            return mailWorks;
        };
        hooks.recoverProject = [this](const LockfileData& record) {
            recovered.push_back(record);
            orphansWhileRecovering = countOrphans();
        };
    }

    // Counts with this process as the sole running one. A directory with a lock file's name is not
    // an orphan, as the garbage test shows: its 7.lock stays and the count is still 0.
    int countOrphans() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            count += CrashGuard::isOrphanedLockFile(entry, {SELF}) ? 1 : 0;
        return count;
    }

    // By default the version at the start equals the present one, which means that no update took
    // place between the two runs. Just the update test passes another version.
    void evaluate(bool tryProjectRecovery = true, const wxString& versionAtStart = VERSION) {
        CrashRecovery::evaluate(guard, hooks, tryProjectRecovery, versionAtStart, VERSION);
    }

    katest::TempDir folder;
    CrashGuard guard{SELF};
    CrashRecovery::Hooks hooks;
    std::vector<int> instances{SELF};
    // The first value is the wish to reopen, the second the refusal of the report. So the default
    // reopens the project and sends the report.
    CrashAnswer answer{true, false};
    bool sessionEnded = false;
    bool mailWorks = true;
    std::vector<LockfileData> asked;
    std::optional<bool> offeredReopen;
    std::vector<std::filesystem::path> reports;
    std::vector<LockfileData> recovered;
    // The value -1 means that the callback did not run, so a count of 0 taken during the call can
    // be told from no call.
    int orphansWhileAsking = -1;
    int orphansWhileRecovering = -1;
};

const CrashGuard::Entries CRASHED_RUN = {
    {CrashGuard::KEY_LAST_SAVE, "/data/autosave/study_1.kaproject"},
    {CrashGuard::KEY_LAST_PROJECT, "/data/study.kaproject"},
    {CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY},
    {CrashGuard::KEY_LOG_FILE, "/data/logs/log_crashed.txt"}};

// Two instances run, and the folder holds just the lock file of this one. Both ids are logged in
// the order given, each followed by a space, and the file of the running instance survives.
TEST_F(CrashRecoveryTest, NoOrphanLogsTheInstancesAndAsksNothing) {
    instances = {SELF, 17};
    katest::LogCapture log;
    evaluate();
    EXPECT_TRUE(log.contains("Evaluate CrashGuard (tryProjectRecovery: 1)"));
    EXPECT_TRUE(log.contains("Running kat instances found: 424242 17 "));
    EXPECT_FALSE(log.contains("Orphaned lock file found"));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(recovered.empty());
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
}

// Follows a complete recovery through its order: the orphan is still there while the user is asked
// (count 1) and already gone when the project is reopened (count 0). The paths and the dirty state
// must therefore be read from the file before it is deleted.
TEST_F(CrashRecoveryTest, ReopenSendsTheReportAndDeletesTheOrphansBeforeReopening) {
    const auto orphan = plantOrphan(folder.path(), 999001, CRASHED_RUN);
    katest::LogCapture log;
    evaluate();
    EXPECT_TRUE(log.contains("Orphaned lock file found"));
    EXPECT_TRUE(log.contains("Project recovery will be tried"));
    EXPECT_TRUE(log.contains("Crash report mail opened"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(offeredReopen, true);
    EXPECT_EQ(orphansWhileAsking, 1);
    EXPECT_EQ(reports, (std::vector<std::filesystem::path>{"/data/logs/log_crashed.txt"}));
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].getSavePath(), "/data/autosave/study_1.kaproject");
    EXPECT_EQ(recovered[0].getOriginalPath(), "/data/study.kaproject");
    EXPECT_TRUE(recovered[0].isDirty());
    // A project whose loading crashes the program is not offered again at the next start.
    EXPECT_EQ(orphansWhileRecovering, 0);
    EXPECT_FALSE(std::filesystem::exists(orphan));
    EXPECT_TRUE(std::filesystem::exists(guard.getLockFile()));
}

// One answer under given conditions and its outcome. The field offered is what the dialog was told
// about reopening; reports and recovered count the calls of the two hooks. A report is counted
// when it is tried, even if the mail then fails.
struct AnswerCase {
    const char* name;
    CrashAnswer answer;
    bool tryProjectRecovery;
    bool withSavePath;
    bool mailWorks;
    bool offered;
    int reports;
    int recovered;
    const char* logged;
};

class CrashAnswerTest : public CrashRecoveryTest,
                        public ::testing::WithParamInterface<AnswerCase> {};

// Reopening is offered when recovery is wanted and the record names a saved file. A project is
// reopened when it was offered and also chosen: in the case without a save path the answer asks
// for it, and still nothing is recovered. The mail is independent of this, and its failure does
// not stop the recovery. The orphan is gone in each case.
TEST_P(CrashAnswerTest, AnswerDecidesMailAndReopening) {
    const AnswerCase& c = GetParam();
    CrashGuard::Entries entries = CRASHED_RUN;
    if (!c.withSavePath)
        entries.erase(CrashGuard::KEY_LAST_SAVE);
    const auto orphan = plantOrphan(folder.path(), 999001, entries);
    answer = c.answer;
    mailWorks = c.mailWorks;
    katest::LogCapture log;
    evaluate(c.tryProjectRecovery);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(offeredReopen, c.offered);
    EXPECT_EQ(static_cast<int>(reports.size()), c.reports);
    EXPECT_EQ(static_cast<int>(recovered.size()), c.recovered);
    EXPECT_TRUE(log.contains(c.logged)) << c.logged;
    EXPECT_FALSE(std::filesystem::exists(orphan));
}

INSTANTIATE_TEST_SUITE_P(Answers, CrashAnswerTest,
                         ::testing::Values(AnswerCase{"DontReopen",
                                                      {false, false},
                                                      true,
                                                      true,
                                                      true,
                                                      true,
                                                      1,
                                                      0,
                                                      "Project recovery declined"},
                                           AnswerCase{"ReopenWithoutReport",
                                                      {true, true},
                                                      true,
                                                      true,
                                                      true,
                                                      true,
                                                      0,
                                                      1,
                                                      "Project recovery will be tried"},
                                           AnswerCase{
                                               "FilesOnTheCommandLine",
                                               {true, false},
                                               false,
                                               true,
                                               true,
                                               false,
                                               1,
                                               0,
                                               "Evaluate CrashGuard (tryProjectRecovery: 0)"},
                                           AnswerCase{"RecordWithoutSavePath",
                                                      {true, false},
                                                      true,
                                                      false,
                                                      true,
                                                      false,
                                                      1,
                                                      0,
                                                      "Project recovery will be tried"},
                                           AnswerCase{"MailFailsRecoveryFollows",
                                                      {true, false},
                                                      true,
                                                      true,
                                                      false,
                                                      true,
                                                      1,
                                                      1,
                                                      "Failed to open crash report mail"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first round names a project file, the second has an empty entry as after a finished load.
// Both rounds use the same process id, which works because evaluate deletes the orphan before the
// next is planted. Reopening is offered in both.
TEST_F(CrashRecoveryTest, ARunThatEndedWhileOpeningAFileNamesIt) {
    for (const char* loading : {"/data/deep codes.kaproject", ""}) {
        SCOPED_TRACE(loading);
        asked.clear();
        CrashGuard::Entries entries = CRASHED_RUN;
        entries[CrashGuard::KEY_LOADING] = loading;
        plantOrphan(folder.path(), 999001, entries);
        katest::LogCapture log;
        evaluate();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].getLoadingPath(), loading);
        // With the empty path the text searched for is the bare beginning of the sentence. Its
        // absence in that round proves that no such line was logged at all, whatever file it might
        // name.
        EXPECT_EQ(
            log.contains(std::string("The crashed run ended while it was opening ") + loading),
            *loading != 0);
        EXPECT_EQ(offeredReopen, true);
    }
}

// Two kinds of difference count as an update: another version and no stored version at all. With
// the empty one the log line ends in "at start )". The orphan is deleted without a question, so it
// does not come up at the following start either.
TEST_F(CrashRecoveryTest, AfterAnUpdateNothingIsAskedAndTheOrphanGoes) {
    for (const wxString& before : {wxString("2025.9.1"), wxString()}) {
        const auto orphan = plantOrphan(folder.path(), 999001, CRASHED_RUN);
        katest::LogCapture log;
        evaluate(true, before);
        EXPECT_TRUE(log.contains("Orphaned lock file found, but version mismatch (actual version " +
                                 std::string(VERSION) + " != prefVersion at start " +
                                 before.utf8_string() + ")"));
        EXPECT_FALSE(log.contains("Project recovery will be tried"));
        EXPECT_FALSE(std::filesystem::exists(orphan));
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(recovered.empty());
}

// The files are 3600 and 60 seconds old, and the older one carries another save path, so the
// recovered path tells which was chosen. The user is asked about one project, yet both orphans are
// deleted.
TEST_F(CrashRecoveryTest, NewerOfTwoOrphansIsOfferedAndBothGo) {
    CrashGuard::Entries older = CRASHED_RUN;
    older[CrashGuard::KEY_LAST_SAVE] = "/data/older.kaproject";
    const auto first = plantOrphan(folder.path(), 999001, older, 3600);
    const auto second = plantOrphan(folder.path(), 999002, CRASHED_RUN, 60);
    // Another running instance's file is neither offered nor deleted.
    instances = {SELF, 31337};
    CrashGuard running(31337);
    // Setting the path is enough for the guard to create its lock file, as the check at the end
    // finds it without an entry having been written. The id 31337 is among the instances, and that
    // alone keeps the file from being an orphan.
    running.setPath(folder.path());
    evaluate();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].getSavePath(), "/data/autosave/study_1.kaproject");
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(running.getLockFile()));
}

// The question is asked once, and the end of the session is looked at after it. The answer held
// ready would reopen and report, but it is dropped, and the orphan stays for the next start to ask
// about.
TEST_F(CrashRecoveryTest, SessionEndDuringTheDialogKeepsTheOrphans) {
    const auto orphan = plantOrphan(folder.path(), 999001, CRASHED_RUN);
    sessionEnded = true;
    evaluate();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(recovered.empty());
    EXPECT_TRUE(std::filesystem::exists(orphan));
}

// Without the list of instances an abandoned lock file cannot be told from one that a running
// program holds. So nothing is asked or deleted, and a warning is logged.
TEST_F(CrashRecoveryTest, WithoutInstancesNothingIsDone) {
    const auto orphan = plantOrphan(folder.path(), 999001, CRASHED_RUN);
    instances.clear();
    katest::LogCapture log;
    evaluate();
    EXPECT_TRUE(
        log.contains("Failed to get pid. CrashGuard project recovery skipped.", wxLOG_Warning));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(std::filesystem::exists(orphan));
}

// Fills the folder with files a crash guard would not write and one valid record. The ages make
// the valid record the newest: 7200 and 3600 seconds for the other two, while 999004.lock has just
// been written. Its path must be kept after the second "=", and the CR at each line's end must not
// become part of the values.
TEST_F(CrashRecoveryTest, GarbageInTheLockFolderGivesANormalStart) {
    // A name without a process id counts as an orphan of process 0.
    katest::writeFile(folder / "abc.lock", "LAST_SAVE=/x\n");
    std::filesystem::last_write_time(folder / "abc.lock",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::seconds(7200));
    // The null character is added as a string of length 1, because a literal converted to a string
    // would end at it.
    katest::writeFile(folder / "999003.lock", std::string(1, '\0') + "\xff\xfe=\r\n==\n");
    // A directory with a matching name must be neither read nor deleted, nor may it stop the
    // evaluation.
    std::filesystem::create_directory(folder / "7.lock");
    // CR LF lines and "=" in a value: read as the crash guard reads them.
    katest::writeFile(folder / "999004.lock",
                      "LAST_SAVE=/data/a=b.kaproject\r\nDIRTY_STATE=DIRTY\r\n");
    std::filesystem::last_write_time(folder / "999003.lock",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::seconds(3600));
    evaluate();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].getSavePath(), "/data/a=b.kaproject");
    EXPECT_TRUE(recovered[0].isDirty());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "7.lock"));
    EXPECT_EQ(countOrphans(), 0);
}

// The crash dialog

TEST(CrashDialogTest, TextsCheckBoxAndButtons) {
    // Runs the dialog in its two forms. When the project can be reopened there are two buttons,
    // and closing the box means not to reopen. When it cannot, the first button reads "OK", the
    // second does not exist, and closing gives the same answer as the button.
    for (const bool canReopen : {true, false}) {
        CrashDialog dialog(nullptr, canReopen);
        EXPECT_EQ(dialog.GetTitle(), "");
        // The apology in one row, then the message in its rows.
        const std::vector<KaExtendedLabel*>& rows = dialog.getTextLabels();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0]->getLabelText(), "kat crashed last time. We're really sorry about that.");
        wxString message;
        for (std::size_t i = 1; i < rows.size(); ++i)
            message += rows[i]->getLabelText() + "\n";
        // No promise that the backup opens; the backups are where the menu names them.
        EXPECT_EQ(message.Find("will open"), wxNOT_FOUND);
        // The expected word is taken from the text table, so the message has to name the entry as
        // the menu does, even if the menu's wording changes.
        EXPECT_NE(message.Find(uiText("PREFERENCES")), wxNOT_FOUND);
        EXPECT_EQ(message.Find("Settings"), wxNOT_FOUND);
        EXPECT_NE(message.Find("crash report"), wxNOT_FOUND);
        EXPECT_EQ(dialog.getReportCheckBox()->getTextLabel()->getLabelText(),
                  "Don't send a crash report");
        EXPECT_FALSE(dialog.isReportDeclined());
        EXPECT_EQ(dialog.getReopenButton()->GetId(), wxID_OK);
        if (canReopen) {
            EXPECT_EQ(dialog.getReopenButton()->getLabelText(), "Reopen");
            ASSERT_NE(dialog.getDontReopenButton(), nullptr);
            EXPECT_EQ(dialog.getDontReopenButton()->getLabelText(), "Don't reopen");
            EXPECT_EQ(dialog.getDontReopenButton()->GetId(), wxID_CANCEL);
            EXPECT_EQ(dialog.getCloseAction(), wxID_CANCEL);
        } else {
            EXPECT_EQ(dialog.getReopenButton()->getLabelText(), "OK");
            EXPECT_EQ(dialog.getDontReopenButton(), nullptr);
            EXPECT_EQ(dialog.getCloseAction(), wxID_OK);
        }
    }
}

// Every compiled language: the crash box and a question the box wraps, saved to the artifact
// folder for a look at the translation, no wider than 1,200 pixels at factor 1 and with every
// button's label whole.
TEST(CrashDialogTest, TheBoxesOfEveryLanguageFitTheirTexts) {
    for (const UiTextLanguage& language : uiTextLanguages()) {
        SCOPED_TRACE(language.id);
        katest::LanguageTexts texts(language.id);
        const auto look = [&](MessageDlg& box, const std::string& name) {
            katest::DialogWatchdog watchdog;
            // The call to open below blocks in the box's own loop. The checks are therefore queued
            // beforehand and run inside that loop, once the box is on the screen; they end by
            // closing the box, which lets open return.
            wxTheApp->CallAfter([&] {
                EXPECT_TRUE(katest::waitFor([&] { return box.IsShownOnScreen(); }));
                const wxImage shown = katest::screenImage(&box);
                EXPECT_TRUE(
                    shown.SaveFile((katest::artifactDir() /
                                    ("language-" + std::string(language.id) + "-" + name + ".png"))
                                       .string(),
                                   wxBITMAP_TYPE_PNG));
                EXPECT_LE(box.GetSize().x, 1200);
                EXPECT_FALSE(box.getButtons().empty());
                // A button narrower than its best size would cut its label. This is the check most
                // likely to fail for a language with long words.
                for (const KaButton* button : box.getButtons())
                    EXPECT_GE(button->GetSize().x, button->GetBestSize().x)
                        << button->getLabelText();
                // The box wraps its text within its own width.
                for (const KaExtendedLabel* label : box.getTextLabels())
                    EXPECT_TRUE(box.GetScreenRect().Contains(label->GetScreenRect()));
                box.close(wxID_CANCEL);
            });
            box.open();
        };
        CrashDialog crash(nullptr, true);
        look(crash, "crash");
        CrashDialog crashDuringLoad(nullptr, true, "/data/interviews/deep codes.kaproject");
        look(crashDuringLoad, "crash-during-load");
        MessageDlg question(nullptr, uiText("SET_COLOUR_TO_CHILDS"), MessageDlg::YES_NO);
        look(question, "question");
        // English breaks the question into lines, German leaves it one paragraph: either way
        // it is shown on more than one line.
        int shownHeight = 0;
        // The question may come as several labels or as one that wraps, so the heights are added
        // up. More than two character heights cannot come from a single line of text.
        for (const KaExtendedLabel* label : question.getTextLabels())
            shownHeight += label->GetSize().y;
        EXPECT_GT(shownHeight, 2 * question.GetCharHeight()) << "the question wraps";
    }
}

TEST(CrashDialogTest, ButtonsAndEscapeAnswerAndTheCheckBoxIsRead) {
    struct Case {
        const char* action; // "reopen", "dontReopen", "escape"
        bool tick;
        int answer;
    };
    // Each case combines one way to answer with a state of the check box. The tick must be
    // readable after open has returned, also when the answer was not to reopen.
    for (const Case& c : {Case{"reopen", false, wxID_OK}, Case{"dontReopen", true, wxID_CANCEL},
                          Case{"escape", false, wxID_CANCEL}}) {
        SCOPED_TRACE(c.action);
        katest::DialogWatchdog watchdog;
        CrashDialog dialog(nullptr, true);
        wxUIActionSimulator sim;
        wxTheApp->CallAfter([&] {
            if (c.tick)
                dialog.getReportCheckBox()->setChecked(true);
            if (std::string(c.action) == "escape") {
                // Escape is sent as a real key and goes to the window with the focus, so the test
                // waits until Reopen has it. The two button cases send the click event directly
                // and do not depend on the focus.
                EXPECT_TRUE(katest::waitFor(
                    [&] { return wxWindow::FindFocus() == dialog.getReopenButton(); }));
                sim.Char(WXK_ESCAPE);
                return;
            }
            wxWindow* button = std::string(c.action) == "dontReopen" ? dialog.getDontReopenButton()
                                                                     : dialog.getReopenButton();
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
        });
        EXPECT_EQ(dialog.open(), c.answer);
        EXPECT_EQ(dialog.isReportDeclined(), c.tick);
    }
}

TEST(CrashDialogTest, KeysMoveThroughTheCheckBoxAndButtons) {
    katest::DialogWatchdog watchdog;
    CrashDialog dialog(nullptr, true);
    wxUIActionSimulator sim;
    // The check box is made of several windows; this is the one that receives the keyboard focus.
    wxWindow* tick = dialog.getReportCheckBox()->getFocusObject();
    wxWindow* reopen = dialog.getReopenButton();
    bool driven = false;
    // Sends one key and reports whether the focus then reached the expected window. The result
    // lets the steps below build on one another.
    const auto press = [&sim](int key, int modifiers, wxWindow* expected) {
        sim.Char(key, modifiers);
        return katest::waitFor([expected] { return wxWindow::FindFocus() == expected; });
    };
    wxTheApp->CallAfter([&] {
        // Real key presses: Tab from Reopen goes round to the check box, Space ticks it,
        // Shift+Tab goes back and Return answers with the focused button.
        const bool ready = katest::waitFor([&] { return wxWindow::FindFocus() == reopen; });
        EXPECT_TRUE(ready) << "Reopen has the focus after showing";
        // Each step is joined to the one before it, so after a failure no further key is sent to a
        // window that may be the wrong one.
        const bool reached = ready && press(WXK_TAB, wxMOD_NONE, tick);
        EXPECT_TRUE(reached) << "Tab reaches the check box";
        if (reached) {
            sim.Char(WXK_SPACE);
            EXPECT_TRUE(katest::waitFor([&] { return dialog.isReportDeclined(); }))
                << "Space ticks the check box";
        }
        const bool back = reached && press(WXK_TAB, wxMOD_SHIFT, reopen);
        EXPECT_TRUE(back) << "Shift+Tab goes back to Reopen";
        if (!back) {
            // Ends the dialog's loop with a code that matches no expected answer. The test then
            // fails at once and does not hang in open.
            dialog.close(-1);
            return;
        }
        // Set just before the final Return, so the check after open can tell an answer given by
        // the keys from another ending of the dialog.
        driven = true;
        sim.Char(WXK_RETURN);
    });
    EXPECT_EQ(dialog.open(), wxID_OK);
    EXPECT_TRUE(driven);
    EXPECT_TRUE(dialog.isReportDeclined());
}

// With the name of the file that was being opened, the dialog starts on the other button. Return,
// pressed without much thought, must then not load the same file again, so the expected answer is
// the cancel code. The same key reopens the project in the test above, where no file is named.
TEST(CrashDialogTest, AfterACrashDuringALoadTheFileIsNamedAndReturnDoesNotReopen) {
    const wxString file = "/data/deep codes.kaproject";
    katest::DialogWatchdog watchdog;
    CrashDialog dialog(nullptr, true, file);
    wxString shown;
    for (const KaExtendedLabel* row : dialog.getTextLabels())
        shown += row->getLabelText() + "\n";
    EXPECT_NE(shown.Find("kat ended while it was opening the project \"" + file + "\"."),
              wxNOT_FOUND)
        << shown;
    wxUIActionSimulator sim;
    bool pressed = false;
    wxTheApp->CallAfter([&] {
        const bool focused =
            katest::waitFor([&] { return wxWindow::FindFocus() == dialog.getDontReopenButton(); });
        EXPECT_TRUE(focused) << "Don't reopen has the focus after showing";
        if (!focused) {
            dialog.close(-1);
            return;
        }
        pressed = true;
        sim.Char(WXK_RETURN);
    });
    EXPECT_EQ(dialog.open(), wxID_CANCEL);
    EXPECT_TRUE(pressed);
}

// The main window reopens a crashed run's project

class RecoverProjectTest : public MainFrameTest {
protected:
    // Builds the window first, then points the shared crash guard at a folder of its own and
    // copies a project there to serve as the saved file of the crashed run. The data folder is
    // separate, so that the lock folder holds lock files alone.
    void SetUp() override {
        MainFrameTest::SetUp();
        CrashGuard::getInstance().setPath(lockFolder.path());
        saved = dataFolder / "study_autosave.kaproject";
        apptest::copyWithRecording("v3-rich.kaproject", saved);
        // Recovery runs at start-up, with nothing unsaved to ask about; a case before this one in
        // the same process may have left its recovered project dirty.
        if (const std::shared_ptr<Project> active = Project::getActiveProject())
            CommandRegistry::setDirty(active, false);
    }
    void TearDown() override {
        CrashGuard::getInstance().tearDown();
        MainFrameTest::TearDown();
    }
    // Reads the entry from the file on disk and not from the guard object, so the tests check what
    // a later start would find.
    std::string lockEntry(const char* key) {
        return CrashGuard::read(key, CrashGuard::getInstance().getLockFile());
    }

    katest::TempDir lockFolder;
    katest::TempDir dataFolder;
    std::filesystem::path saved;
};

TEST_F(RecoverProjectTest, RecordedProjectPathAndDirtyStateAreTakenOver) {
    for (const bool dirty : {true, false}) {
        const std::string original = (dataFolder / "study.kaproject").string();
        // Recovery runs at start-up, with nothing unsaved to ask about.
        CommandRegistry::setDirty(Project::getActiveProject(), false);
        katest::LogCapture log;
        // The record names the saved file to read, the project's own path, a log file and the
        // dirty state; the last value stays empty, as no load was going on.
        frame->recoverProject(LockfileData(saved.string(), original, "/x/log.txt", dirty, ""));
        EXPECT_TRUE(log.contains("Recover project: " + saved.string()));
        const std::shared_ptr<Project> project = Project::getActiveProject();
        ASSERT_TRUE(project);
        EXPECT_FALSE(DocumentRegistry::getAllTexts(project).empty());
        EXPECT_EQ(project->isDirty(), dirty);
        // The window takes over the project's own path although the content came from the saved
        // file. The lock file records both, so a further crash could be recovered in the same way,
        // while the file history lists the file that was read.
        EXPECT_EQ(frame->getProjectFile(), wxString::FromUTF8(original));
        EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8(original) + " - kat " + VERSION);
        EXPECT_EQ(lockEntry(CrashGuard::KEY_LAST_SAVE), saved.string());
        EXPECT_EQ(lockEntry(CrashGuard::KEY_LAST_PROJECT), original);
        EXPECT_EQ(lockEntry(CrashGuard::KEY_DIRTY_STATE),
                  dirty ? CrashGuard::VALUE_DIRTY : CrashGuard::VALUE_CLEAN);
        const std::vector<wxString> used = FileHistory::getInstance()->getFiles();
        ASSERT_FALSE(used.empty());
        EXPECT_EQ(used.front(), wxString::FromUTF8(saved.string()));
    }
}

TEST_F(RecoverProjectTest, ALoadIsRecordedUntilItsProjectIsShown) {
    const std::filesystem::path corrupt = dataFolder / "broken.kaproject";
    katest::writeFile(corrupt, "<?xml version=\"1.0\"?><ka:project");
    // One file loads and the other is cut off in the middle of its XML. In both cases the entry is
    // still set when loadProject returns and is emptied once the queued work has run, so a failed
    // load does not look like a crash at the next start.
    for (const std::filesystem::path& file : {saved, corrupt}) {
        SCOPED_TRACE(file.string());
        RecordingMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        CommandRegistry::setDirty(Project::getActiveProject(), false);
        frame->loadProject(wxString::FromUTF8(file.string()));
        // The record stays until the work the load queued (the first text's display) has run.
        EXPECT_EQ(lockEntry(CrashGuard::KEY_LOADING), file.string());
        EXPECT_TRUE(katest::waitFor([&] { return lockEntry(CrashGuard::KEY_LOADING).empty(); }));
    }
}

// With an empty original path the project stays without a file, and the saved copy's path does not
// take its place in the title. The dirty state is kept, since the content has not been saved under
// a name of the user's.
TEST_F(RecoverProjectTest, NeverSavedProjectKeepsNoPath) {
    frame->recoverProject(LockfileData(saved.string(), "", "", true, ""));
    EXPECT_EQ(frame->getProjectFile(), "");
    EXPECT_EQ(frame->GetTitle(), wxString("New project - kat ") + VERSION);
    EXPECT_EQ(lockEntry(CrashGuard::KEY_LAST_PROJECT), "");
    EXPECT_EQ(lockEntry(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
    EXPECT_TRUE(Project::getActiveProject()->isDirty());
}

TEST_F(RecoverProjectTest, UnreadableSaveAppliesNothing) {
    const std::filesystem::path corrupt = dataFolder / "broken.kaproject";
    katest::writeFile(corrupt, "<?xml version=\"1.0\"?><ka:project");
    // One file exists but is no complete XML, the other does not exist. Both must end alike:
    // neither the original path nor the dirty state from the record is applied, and the history
    // gets no entry for a file that could not be read.
    for (const std::filesystem::path& file : {corrupt, dataFolder / "missing.kaproject"}) {
        katest::LogCapture log;
        frame->recoverProject(LockfileData(file.string(), "/data/study.kaproject", "", true, ""));
        EXPECT_TRUE(log.contains("Project could not be loaded: " + file.string(), wxLOG_Warning));
        // The failed load leaves an empty new project, clean, without a file.
        ASSERT_TRUE(Project::getActiveProject());
        EXPECT_TRUE(DocumentRegistry::getAllTexts(Project::getActiveProject()).empty());
        EXPECT_FALSE(Project::getActiveProject()->isDirty());
        EXPECT_EQ(frame->getProjectFile(), "");
        EXPECT_EQ(frame->GetTitle(), wxString("New project - kat ") + VERSION);
        EXPECT_EQ(lockEntry(CrashGuard::KEY_LAST_PROJECT), "");
        EXPECT_EQ(lockEntry(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_CLEAN);
        EXPECT_TRUE(FileHistory::getInstance()->getFiles().empty());
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Session end: every opening that runs a loop of its own returns

class SessionEndTest : public ::testing::Test {
protected:
    // The watch is started before the tests open a dialog. The session end has to close a plain
    // wxFileDialog as well, which is no KaDialogBase and so is not in that class's list of open
    // dialogs.
    SessionEndTest() {
        SessionEnd::watchModalDialogs();
        mainFrame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(500, 400));
        mainFrame->Show();
    }
    ~SessionEndTest() override {
        mainFrame->Destroy();
        katest::processEvents();
    }

    /// Runs `open` (which blocks in a loop of its own) and, once `opened` holds, ends the
    /// session's dialogs; a toolkit dialog left open is ended after 30 s as a failure.
    void endWhileOpen(const std::function<bool()>& opened, const std::function<void()>& open,
                      wxDialog* toolkitDialog = nullptr) {
        bool ended = false;
        wxTimer fallback;
        // Keeps a failing case from blocking the run. EndModal may be called just for a dialog in
        // its modal loop, hence the check of IsModal. The code -99 is none of the expected
        // answers, so the comparison after the call fails too.
        fallback.Bind(wxEVT_TIMER, [&toolkitDialog](wxTimerEvent&) {
            ADD_FAILURE() << "an opening did not end";
            if (toolkitDialog && toolkitDialog->IsModal())
                toolkitDialog->EndModal(-99);
            for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
                dialog->close(-99);
        });
        fallback.StartOnce(30000);
        // Queued before open is called, because open does not return until its loop ends; the
        // lambda runs inside that loop. If opened does not come true, the ASSERT leaves just the
        // lambda, ended stays false and the check at the end reports it.
        mainFrame->CallAfter([&] {
            ASSERT_TRUE(katest::waitFor(opened));
            SessionEnd::endOpenDialogs();
            ended = true;
        });
        open();
        EXPECT_TRUE(ended);
    }

    wxFrame* mainFrame;
};

TEST_F(SessionEndTest, EndsTheMessageBoxThePseudoModalFrameAndTheFileDialog) {
    MessageDlgUserMessages messages;
    UserMessage question;
    question.text = "Go on?";
    question.buttons = MessageButtons::YES_NO;
    int answer = 0;
    // The list of open dialogs tells when the box is there. For a box with yes and no, being
    // closed counts as no, so that is the expected answer.
    endWhileOpen([] { return KaDialogBase::getOpenDialogs().size() == 1; },
                 [&] { answer = messages.ask(question); });
    EXPECT_EQ(answer, wxID_NO) << "a message box gives its close answer";

    auto* frame = new KaFrame(mainFrame, wxID_ANY, "pseudo-modal");
    // This makes the frame's open block in a loop until the frame is closed, like a dialog, so the
    // session end has to find and close it as well.
    frame->setModal(true);
    int code = 0;
    endWhileOpen([frame] { return frame->IsShown(); }, [&] { code = frame->open(); });
    EXPECT_EQ(code, KaDialogBase::CANCEL_CODE);
    frame->Destroy();

    wxFileDialog files(mainFrame, "Open", "", "", "*.*", wxFD_OPEN);
    // The toolkit's dialog is passed as the third argument, so that the fallback timer can end it
    // if the session end does not.
    endWhileOpen([&files] { return files.IsModal() && files.IsShown(); },
                 [&] { code = files.ShowModal(); }, &files);
    EXPECT_EQ(code, wxID_CANCEL);
    katest::processEvents();
}

// Two loops run one inside the other: the frame's, and within it the message box's. One call must
// end both, the inner first, because the frame's open cannot return while the box is still waiting
// in a handler of its loop.
TEST_F(SessionEndTest, EndsNestedOpenings) {
    auto* frame = new KaFrame(mainFrame, wxID_ANY, "outer");
    frame->setModal(true);
    MessageDlgUserMessages messages;
    UserMessage inner;
    inner.text = "Inner";
    inner.buttons = MessageButtons::OK_CANCEL;
    int innerAnswer = 0;
    int outerCode = 0;
    katest::DialogWatchdog watchdog;
    // The frame's loop opens the box, whose loop ends the session's dialogs.
    frame->CallAfter([&] {
        // Queued before the box is opened, so it runs in the box's loop, the innermost one. At
        // that point two dialogs are open, which the wait confirms before it ends them.
        frame->CallAfter([] {
            ASSERT_TRUE(katest::waitFor([] { return KaDialogBase::getOpenDialogs().size() == 2; }));
            SessionEnd::endOpenDialogs();
        });
        innerAnswer = messages.ask(inner);
    });
    outerCode = frame->open();
    // If the watchdog had closed the dialogs, the codes below could still look right. This check
    // makes sure that the session end did it.
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(innerAnswer, wxID_CANCEL);
    EXPECT_EQ(outerCode, KaDialogBase::CANCEL_CODE);
    frame->Destroy();
    katest::processEvents();
}
