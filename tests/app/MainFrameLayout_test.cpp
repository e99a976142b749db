// The main window's composition in a real window: its tree, the pages and slots after the
// working mode and the features, the sides collapsing and expanding after the width and the
// user, the visibility controllers' hotkeys, and the window's end.

#include "app/MainFrame.h"
#include "app/ViewSelectorToolBarControllers.h"

#include "main_frame_fixture.h"

#include "analysis/SingleFilter.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaInvisibleSplitter.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/MessageDlg.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "gui/GlobalEventManager.h"
#include "gui/KaBook.h"
#include "gui/PPISupport.h"
#include "input/FootSwitch.h"
#include "mainframe/KaButtonVisibilityController.h"
#include "mainframe/StatusCtrl.h"
#include "mainframe/Switch.h"
#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"
#include "managers/AIDialogManager.h"
#include "managers/AutomaticFunctionsManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupManager.h"
#include "managers/MnemonicManager.h"
#include "managers/RynAccountManager.h"
#include "managers/RynJobManager.h"
#include "managers/TextManager.h"
#include "mediagui/MediaBar.h"
#include "mediagui/WaveformSlider.h"
#include "pinboard/PinBoard.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "services/ai/AIEventData.h"
#include "services/ai/AIQueryClient.h"
#include "services/ai/AIRequestController.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/Version.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"

#include "TestMedia.h"
#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/test_env.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the VISIBILITY_SWITCHED actions of the controllers it is connected to. Because
// connections is declared after count, it is destroyed first, so the slots are released while the
// counter still exists. A recorder local to a test also goes before TearDown destroys the window
// that owns the controllers.
struct VisibilityRecorder {
    SlotResult onSwitched(KaButtonVisibilityControllerActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    ScopedConnections connections;
};

using katest::saveScreenshot;

/// A shown composed main window in the transcription mode with both modes enabled, AI off, the
/// features past their start-up conditions.
class MainFrameLayoutTest : public ::testing::Test {
protected:
    // The order matters. Preference, features, active project and mode are all in place before the
    // window is built, so its constructor reads a known state. If the ASSERT at the end fails,
    // GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
        FeatureController* features = FeatureController::getInstance();
        features->setCommandLineConditions(false, false, false, false);
        features->setReleaseConditions();
        features->finishStartup();
        // Tests that switch the online service on start from this off state, which gives
        // TRANSCRIPTION_PAGE rather than TRANSCRIPTION_SERVICE_PAGE in the left book.
        features->disableFeature(FeatureId::ONLINE_SERVICE);
        // A project of its own, without AI content, whatever earlier tests left.
        previous = Project::getActiveProject();
        // The fixture keeps its own pointer to this project, so TearDown can remove exactly this
        // one even when a test has loaded another and made it active.
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        MainFrame::updateAIPreferenceCondition();
        // Reads the AI content of the active project, so it has to come after setActiveProject.
        // The new project holds no dialogs, which leaves AI_DIALOG_READ off.
        MainFrame::updateAIReadFeatureConditions();
        modes()->enableStartupModes(false);
        modes()->setMode(TRANSCRIPTION);
        // A top-level wxWidgets window is ended with Destroy(), not delete, so the fixture holds a
        // plain pointer and no smart pointer.
        frame = new MainFrame;
        frame->SetSize(1400, 900);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }
    void TearDown() override {
        // A test that destroys the window itself sets frame to nullptr. Without that, Destroy()
        // would be called here on a window already gone.
        if (frame)
            frame->Destroy();
        // wxWidgets deletes a destroyed top-level window only when the event loop gets to its
        // pending deletions. Running the events here ends the window before the preferences, modes
        // and projects below change, so those changes no longer reach it.
        katest::processEvents();
        mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
        // Enables the mode again in case a test stopped between disabledMode and enabledMode.
        modes()->enabledMode(ANALYSIS);
        modes()->setMode(TRANSCRIPTION);
        // The earlier project becomes active before the test's own one is removed, so the active
        // project is not one that has left the registry. The AI content is evaluated last, against
        // the restored project.
        Project::setActiveProject(previous);
        ProjectRegistry::remove(project);
        MainFrame::updateAIReadFeatureConditions();
    }
    // Static, so that lambdas without a capture, such as the actions in the step table below, can
    // call it.
    static GlobalSwitch* modes() { return GlobalSwitch::getInstance(); }
    LeftManagerPages page() const { return frame->getLeftManagerBook()->getCurrentPage(); }
    // Tells whether the panel is on view now. This can differ from frame->isTextManagerShown(),
    // which keeps the user's choice while a narrow window hides the panel.
    bool textSideOpen() const { return frame->getLeftPanel()->IsShown(); }
    bool codeSideOpen() const { return frame->getRightPanel()->IsShown(); }
    // Changes the outer width at a fixed height of 900 and waits until the window reports it,
    // since the size may be applied later than the call. A failed ASSERT here leaves only this
    // helper; the calling test goes on with its next line.
    void resize(int width) {
        frame->SetSize(width, 900);
        ASSERT_TRUE(katest::waitFor([this, width] { return frame->GetSize().x == width; }));
        katest::processEvents();
    }
    // Moves and presses the simulated pointer at the button's centre, so the button must be
    // visible and uncovered at that moment. The events run before the return, and the caller can
    // check the result at once.
    void click(KaButton* button) {
        katest::clickAt(sim, katest::centreOf(button));
        katest::processEvents();
    }

    std::shared_ptr<Project> previous;
    std::shared_ptr<Project> project;
    MainFrame* frame = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(MainFrameLayoutTest, AfterConstructionTheTreeStandsAsLaidOut) {
    EXPECT_EQ(page(), TRANSCRIPTION_PAGE);
    EXPECT_FALSE(frame->getShowTextManagerButton()->IsShown());
    EXPECT_FALSE(frame->getShowCodeManagerButton()->IsShown());
    EXPECT_FALSE(frame->getVerticalToolBar()->IsShown());
    EXPECT_FALSE(frame->getCodeManagerStrip()->IsShown());
    EXPECT_EQ(frame->getCodeManagerStrip()->GetMinSize().x, MainFrame::CODE_MANAGER_STRIP_WIDTH);
    EXPECT_EQ(frame->GetTitle(), uiText("NEW_PROJECT") + " - kat " + VERSION);

    EXPECT_EQ(frame->GetId(), MAIN_FRAME_ID);
    EXPECT_EQ(frame->getMainPanel()->GetId(), MainFrame::MAIN_PANEL_ID);
    EXPECT_EQ(frame->getLeftPanel()->GetId(), MainFrame::LEFT_PANEL_ID);
    EXPECT_EQ(frame->getRightPanel()->GetId(), MainFrame::RIGHT_PANEL_ID);
    // The horizontal and the vertical tool bar carry the same window id, so a search by id alone
    // does not tell them apart. The parent checked next does.
    EXPECT_EQ(frame->getToolBar()->GetId(), ToolBar::WINDOW_ID);
    EXPECT_EQ(frame->getToolBar()->GetParent(), frame->getLeftPanel());
    EXPECT_EQ(frame->getVerticalToolBar()->GetId(), ToolBar::WINDOW_ID);
    EXPECT_EQ(frame->getViewSelector()->GetId(), 277);
    EXPECT_EQ(frame->getViewPanelArea()->GetId(), ViewPanelArea::WINDOW_ID);
    EXPECT_EQ(frame->getTextManager()->GetId(), MainFrame::TEXT_MANAGER_ID);
    EXPECT_EQ(frame->getGroupManager()->GetId(), MainFrame::GROUP_MANAGER_ID);
    EXPECT_EQ(frame->getAIDialogManager()->GetId(), MainFrame::AI_DIALOG_MANAGER_ID);

    // The main row, left to right, with the centre taking the room.
    struct Item {
        wxWindow* window;
        int proportion;
    };
    // Expected children of the main sizer in order. Only the centre has proportion 1, so width
    // gained or lost by the window goes to the views while the sides keep theirs.
    const std::vector<Item> row = {
        {frame->getShowTextManagerButton(), 0},
        {frame->getVerticalToolBar(), 0},
        {frame->getLeftPanel(), 0},
        {frame->getCenterPanel(), 1},
        {frame->getRightPanel(), 0},
        {frame->getCodeManagerStrip(), 0},
        {frame->getShowCodeManagerButton(), 0},
    };
    wxSizer* mainSizer = frame->getMainPanel()->GetSizer();
    // Fatal on purpose of the loop below: with fewer items, GetItem(i) would yield no item to read
    // from.
    ASSERT_EQ(mainSizer->GetItemCount(), row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        wxSizerItem* item = mainSizer->GetItem(i);
        EXPECT_EQ(item->GetWindow(), row[i].window) << i;
        EXPECT_EQ(item->GetProportion(), row[i].proportion) << i;
        EXPECT_TRUE(item->GetFlag() & wxEXPAND) << i;
    }
    // The centre: the selector above the views.
    wxSizer* centre = frame->getCenterPanel()->GetSizer();
    // A plain literal 0 would be ambiguous here, as it also converts to the null pointers that
    // other GetItem overloads take. The std::size_t picks the overload by index.
    EXPECT_EQ(centre->GetItem(std::size_t{0})->GetWindow(), frame->getViewSelector());
    EXPECT_EQ(centre->GetItem(std::size_t{1})->GetWindow(), frame->getViewPanelArea());
    EXPECT_EQ(centre->GetItem(std::size_t{1})->GetProportion(), 1);
    // The switch heads the right side; the status line spans the window's foot, below the
    // main panel, and takes no width of its own.
    EXPECT_EQ(frame->getModeSwitch()->GetParent()->GetParent(), frame->getRightPanel());
    wxSizer* frameSizer = frame->GetSizer();
    ASSERT_EQ(frameSizer->GetItemCount(), 2u);
    EXPECT_EQ(frameSizer->GetItem(std::size_t{0})->GetWindow(), frame->getMainPanel());
    EXPECT_EQ(frameSizer->GetItem(std::size_t{0})->GetProportion(), 1);
    EXPECT_EQ(frameSizer->GetItem(std::size_t{1})->GetWindow(), frame->getStatusCtrl());
    EXPECT_EQ(frameSizer->GetItem(std::size_t{1})->GetProportion(), 0);
    EXPECT_TRUE(frameSizer->GetItem(std::size_t{1})->GetFlag() & wxEXPAND);
    // A best width of 0 means the status line adds nothing to the width the sizer asks for, so a
    // long text cannot widen the window. Its actual width comes from wxEXPAND alone, as the next
    // check shows.
    EXPECT_EQ(frame->getStatusCtrl()->GetBestSize().x, 0);
    EXPECT_EQ(frame->getStatusCtrl()->GetSize().x, frame->GetClientSize().x);
}

TEST_F(MainFrameLayoutTest, TheWindowsPinBoardLivesAndDiesWithItAndTheRequestFollows) {
    PinBoard* first = frame->getPinBoard();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetParent(), frame);
    EXPECT_FALSE(first->IsShown()) << "hidden until used";
    // Asking without a parent gives the window's existing board and not a second one.
    EXPECT_EQ(PinBoard::getInstance(nullptr), first);
    EXPECT_TRUE(PinRequests::isInstalled());
    ASSERT_TRUE(frame->getPinBoardToolBarController());
    EXPECT_EQ(frame->getPinBoardToolBarController()->getPinBoard(), first);
    Command::execute(DocumentCommand::createNewTextCommand(u"Pinned", project));
    const auto text = DocumentRegistry::getAllTexts(project).back();
    PinRequests::get().addPinable(Pinable(text), DocRange(), kastr(), 0);
    // The pin reaches the board through the installed request, not through a direct call on the
    // board, so the test waits for the result.
    ASSERT_TRUE(katest::waitFor([&] { return first->isOnBoard(Pinable(text)); }));
    EXPECT_TRUE(frame->getToolBar()->isPinButSelected()) << "the board opened, the button follows";

    frame->Destroy();
    frame = nullptr;
    // The board is a child of the window and goes when the deferred deletion runs, so its end has
    // to be waited for.
    ASSERT_TRUE(katest::waitFor([] { return PinBoard::findInstance() == nullptr; }));
    EXPECT_FALSE(PinRequests::isInstalled()) << "the default again, which pins nothing";
    PinRequests::get().addPinable(Pinable(text), DocRange(), kastr(), 0);
    katest::processEvents();

    frame = new MainFrame;
    ASSERT_TRUE(katest::showAndWait(frame));
    PinBoard* second = frame->getPinBoard();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetParent(), frame);
    // The text still lives in the project, so the same pin request can now be made to the new
    // window's board. This shows that the new window has installed its own request handler in
    // place of the default.
    PinRequests::get().addPinable(Pinable(text), DocRange(), kastr(), 0);
    EXPECT_TRUE(katest::waitFor([&] { return second->isOnBoard(Pinable(text)); }));
}

TEST_F(MainFrameLayoutTest, NoComponentIsMissing) {
    frame->Destroy();
    frame = nullptr;
    katest::processEvents();
    // The capture has to exist before the window is constructed, because messages logged during
    // construction are what it looks for.
    katest::LogCapture log;
    frame = new MainFrame;
    EXPECT_TRUE(frame->getMissingComponents().empty());
    EXPECT_FALSE(log.contains("Not in this build yet"));
    EXPECT_FALSE(log.contains("preferences dialog"));
    // The online panels are the real ones, in their slots of the left book.
    ASSERT_TRUE(frame->getJobManager());
    ASSERT_TRUE(frame->getAccountManager());
    // The three parents are, from the inside out, the slot holding the panel, the page of the
    // book, and the book itself.
    EXPECT_EQ(frame->getJobManager()->GetParent()->GetParent()->GetParent(),
              frame->getLeftManagerBook());
    EXPECT_EQ(frame->getAccountManager()->GetParent()->GetParent()->GetParent(),
              frame->getLeftManagerBook());
    EXPECT_EQ(frame->getCodeManager()->GetParent(), frame->getRightPanel()) << "in its slot";
    // The text shortcuts and the automatic functions share the right column's lower slot.
    ASSERT_TRUE(frame->getMnemonicManager());
    ASSERT_TRUE(frame->getAutomaticManager());
    EXPECT_EQ(frame->getMnemonicManager()->GetParent(), frame->getMnemonicAutomaticPanel());
    EXPECT_EQ(frame->getAutomaticManager()->GetParent(), frame->getMnemonicAutomaticPanel());
}

TEST_F(MainFrameLayoutTest, ModesAndFeaturesChooseThePagesAndPanels) {
    FeatureController* features = FeatureController::getInstance();
    KaBook<LeftManagerPages>* book = frame->getLeftManagerBook();
    // True when the account panel's slot is visible and lies on page p. The panel moves between
    // pages, so its current parents are compared with the page. The enum value of a page doubles
    // as its index in the book.
    auto accountSlotShown = [&](LeftManagerPages p) {
        return frame->getAccountManager()->GetParent()->IsShown() &&
               frame->getAccountManager()->GetParent()->GetParent() ==
                   book->GetPage(static_cast<int>(p));
    };

    struct Step {
        const char* what;
        std::function<void()> action;
        LeftManagerPages page;
        bool analysisPanels;
    };
    // The steps build on each other: each starts from the state the one before left, so their
    // order is part of the test. The first does nothing and checks the state from SetUp.
    const std::vector<Step> steps = {
        {"transcription, service off", [] {}, TRANSCRIPTION_PAGE, false},
        {"service on", [&] { features->enableFeature(FeatureId::ONLINE_SERVICE); },
         TRANSCRIPTION_SERVICE_PAGE, false},
        {"service off", [&] { features->disableFeature(FeatureId::ONLINE_SERVICE); },
         TRANSCRIPTION_PAGE, false},
        {"analysis without AI", [] { modes()->setMode(ANALYSIS); }, ANALYSIS_PAGE, true},
        {"AI allowed: dialog creation enables the dialogs through the content condition",
         [] { mainPrefs->ChangePref(PREFID_AI_ENABLED, true); }, ANALYSIS_AI_PAGE, true},
        {"back to transcription", [] { modes()->setMode(TRANSCRIPTION); }, TRANSCRIPTION_PAGE,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        katest::processEvents();
        EXPECT_EQ(page(), step.page);
        EXPECT_EQ(frame->getCodeManager()->IsShown(), step.analysisPanels);
        // The code manager and the panel with shortcuts and automatic functions exclude each
        // other. In analysis the former shows and the right splitter is off; in transcription the
        // latter shows and the splitter works.
        EXPECT_EQ(frame->getMnemonicAutomaticPanel()->IsShown(), !step.analysisPanels);
        EXPECT_EQ(frame->getRightSplitter()->isEnabled(), !step.analysisPanels);
        if (step.page == TRANSCRIPTION_SERVICE_PAGE) {
            EXPECT_TRUE(accountSlotShown(TRANSCRIPTION_SERVICE_PAGE));
        }
    }
    // The last step went back to transcription with the AI preference still on. Both features stay
    // enabled, so they depend on the preference and the content and not on the working mode.
    EXPECT_TRUE(features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE));
    EXPECT_TRUE(features->isFeatureEnabled(FeatureId::AI_DIALOG_READ));

    // On the AI page the dialog slot and its line show, and its splitter reacts there only.
    modes()->setMode(ANALYSIS);
    EXPECT_EQ(page(), ANALYSIS_AI_PAGE);
    EXPECT_TRUE(frame->getGroupDialogRepresentation()->IsShown());
    EXPECT_TRUE(frame->getGroupDialogSplitter()->isEnabled());
    // The same account panel was on TRANSCRIPTION_SERVICE_PAGE earlier in this test and has been
    // moved here, although the online service is off now.
    EXPECT_TRUE(accountSlotShown(ANALYSIS_AI_PAGE)) << "AI creation needs the account";

    // AI off again: without AI content in the project the page falls back.
    mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
    EXPECT_FALSE(features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE));
    EXPECT_EQ(page(), ANALYSIS_PAGE);
    EXPECT_FALSE(frame->getGroupDialogSplitter()->isEnabled());

    // The mode switch shows only while the analysis mode is enabled.
    EXPECT_TRUE(frame->getModeSwitch()->IsShown());
    modes()->disabledMode(ANALYSIS);
    EXPECT_FALSE(frame->getModeSwitch()->IsShown());
    modes()->enabledMode(ANALYSIS);
    EXPECT_TRUE(frame->getModeSwitch()->IsShown());
}

TEST_F(MainFrameLayoutTest, SidesCollapseAfterTheWidthAndTheUser) {
    // The widths below are chosen around this value: 1100 and 1000 lie under it, 1300 and 1500
    // over it. At another pixel density the threshold would differ and the steps would not fit, so
    // the test stops here.
    ASSERT_EQ(frame->getScaledCollapseThreshold(), 1200);
    ASSERT_TRUE(textSideOpen() && codeSideOpen());
    resize(1100);
    EXPECT_FALSE(textSideOpen()) << "below the threshold the text side gives way";
    EXPECT_TRUE(frame->getVerticalToolBar()->IsShown());
    EXPECT_TRUE(codeSideOpen());
    EXPECT_TRUE(frame->isTextManagerShown()) << "the user's choice is still open";
    resize(1300);
    EXPECT_TRUE(textSideOpen()) << "widening brings it back";
    EXPECT_FALSE(frame->getVerticalToolBar()->IsShown());

    // The user closes the text side: widening leaves it closed.
    click(frame->getHideTextManagerButton());
    EXPECT_FALSE(textSideOpen());
    EXPECT_FALSE(frame->isTextManagerShown());
    // Goes below the threshold and back above it. The text side was closed by a click, so crossing
    // the threshold upwards does not reopen it, unlike the collapse by width alone just before.
    resize(1100);
    resize(1500);
    EXPECT_FALSE(textSideOpen());

    // On a narrow window, opening one side closes the other.
    resize(1100);
    // At 1100 the two sides do not fit together. The text side was closed and the code side open,
    // so this click swaps them, and the click on the code button below swaps them back.
    click(frame->getShowTextManagerButton());
    EXPECT_TRUE(textSideOpen());
    EXPECT_FALSE(codeSideOpen()) << "the code side made room";
    click(frame->getShowCodeManagerButton());
    EXPECT_TRUE(codeSideOpen());
    EXPECT_FALSE(textSideOpen()) << "the text side made room";

    // The code side never changes by size.
    click(frame->getHideCodeManagerButton());
    // Both sides are closed from here on. Neither the wide 1500 nor the narrow 1000 brings the
    // code side back; only its button does.
    EXPECT_FALSE(codeSideOpen());
    resize(1500);
    EXPECT_FALSE(codeSideOpen());
    resize(1000);
    EXPECT_FALSE(codeSideOpen());

    EXPECT_EQ(frame->GetMinSize().y, MainFrame::MIN_HEIGHT);
    // The stored size is the client size, without the window manager's frame, and it may be
    // recorded after the resize returns, hence the wait.
    EXPECT_TRUE(katest::waitFor([this] {
        return frame->getWindowSize() == frame->GetClientSize();
    })) << "the last plain size is kept";
}

// Maximising and full screen are the window manager's: the test app.window_manager runs this
// on a display of its own with openbox.
TEST_F(MainFrameLayoutTest, MaximisedAndFullScreenLeaveTheStoredSize) {
    if (!std::getenv("KA_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs a window manager (the test app.window_manager runs it)";
    // One way of covering the screen, with a switch for it and a query whether it has taken
    // effect. The query is polled, because the window manager answers some time after the request.
    struct State {
        const char* name;
        std::function<void(bool)> set;
        std::function<bool()> isOn;
    };
    const State states[] = {
        {"maximised", [this](bool on) { frame->Maximize(on); },
         [this] { return frame->IsMaximized(); }},
        {"full screen", [this](bool on) { frame->ShowFullScreen(on); },
         [this] { return frame->IsFullScreen(); }},
    };
    // The window manager tells the window its frame's extents some time after mapping it, and
    // the window's outer size grows by them then. A first round trip through the maximised
    // state passes that point: the manager has sent the extents before the state it set.
    frame->Maximize(true);
    ASSERT_TRUE(katest::waitFor([this] { return frame->IsMaximized(); }));
    frame->Maximize(false);
    ASSERT_TRUE(katest::waitFor([this] { return !frame->IsMaximized(); }));
    katest::processEvents();
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        // The size the window manager gave the plain window is the one kept.
        ASSERT_TRUE(
            katest::waitFor([this] { return frame->GetClientSize() == frame->getWindowSize(); }));
        // Copied before the switch, so that it can be compared with what the window reports while
        // it is maximised or in full screen.
        const wxSize stored = frame->getWindowSize();
        state.set(true);
        ASSERT_TRUE(katest::waitFor(
            [this, &state, stored] { return state.isOn() && frame->GetSize() != stored; }));
        katest::processEvents();
        // The window has a new size now, but the stored one must still be that of the plain
        // window. Otherwise leaving this state would have no plain size to go back to.
        EXPECT_EQ(frame->getWindowSize(), stored);
        state.set(false);
        // Waits for the state to end before the next round, which then waits in turn until client
        // size and stored size agree again.
        ASSERT_TRUE(katest::waitFor([&state] { return !state.isOn(); }));
        katest::processEvents();
    }
}

TEST_F(MainFrameLayoutTest, FeaturesSwitchedWhileAModalBoxRunsReachTheWindow) {
    FeatureController* features = FeatureController::getInstance();
    // Starts as the page without the service, so the check for TRANSCRIPTION_SERVICE_PAGE after
    // the box can pass only if the callback ran and the window followed the feature.
    LeftManagerPages inside = TRANSCRIPTION_PAGE;
    bool pedalInside = false;
    katest::DialogWatchdog watchdog;
    // Registered before notify, which blocks in its own event loop until the box closes. The
    // results go into locals and are checked afterwards; the references stay valid because notify
    // returns before they leave scope.
    katest::whenMessageBoxShown([&](MessageDlg* box) {
        features->enableFeature(FeatureId::ONLINE_SERVICE);
        katest::processEvents();
        inside = page();
        features->disableFeature(FeatureId::FOOT_SWITCH);
        pedalInside = frame->getFootSwitch()->isEnabled();
        // Without this the modal loop would not end and notify below would not return.
        box->close(MessageDlg::ID_OK);
    });
    MessageDlg::notify(frame, "Modal");
    EXPECT_EQ(inside, TRANSCRIPTION_SERVICE_PAGE);
    EXPECT_FALSE(pedalInside);
    EXPECT_EQ(page(), TRANSCRIPTION_SERVICE_PAGE);
    // Turns both features back. No box is open now, and the window follows in the same way.
    features->disableFeature(FeatureId::ONLINE_SERVICE);
    features->enableFeature(FeatureId::FOOT_SWITCH);
    EXPECT_EQ(page(), TRANSCRIPTION_PAGE);
    EXPECT_TRUE(frame->getFootSwitch()->isEnabled());
}

TEST_F(MainFrameLayoutTest, TheSmallestSizeHoldsAtEveryDensityAndAgainstATinyWindow) {
    EXPECT_EQ(frame->GetMinSize(), wxSize(MainFrame::MIN_WIDTH, MainFrame::MIN_HEIGHT));
    frame->SetSize(1, 1);
    katest::processEvents();
    EXPECT_GE(frame->GetSize().x, MainFrame::MIN_WIDTH) << "a 1 x 1 request keeps the minimum";
    EXPECT_GE(frame->GetSize().y, MainFrame::MIN_HEIGHT);

    frame->Destroy();
    katest::processEvents();
    // Gives every window the density 2.0 while the new frame is built. The source is cleared right
    // after construction, so the checks below also show that the frame keeps the values it worked
    // out then.
    PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
    frame = new MainFrame;
    PPISupport::setDensitySource({});
    EXPECT_EQ(frame->getScaledCollapseThreshold(), 2 * MainFrame::COLLAPSE_THRESHOLD);
    EXPECT_EQ(frame->GetMinSize(), wxSize(2 * MainFrame::MIN_WIDTH, MainFrame::MIN_HEIGHT))
        << "the height is not scaled";
}

TEST_F(MainFrameLayoutTest, TheFootPedalFollowsItsFeature) {
    FeatureController* features = FeatureController::getInstance();
    EXPECT_EQ(frame->getFootSwitch()->isEnabled(),
              features->isFeatureEnabled(FeatureId::FOOT_SWITCH))
        << "a window made after start-up reads the feature";
    // The pedal is checked directly after each switch without running events, so it follows the
    // feature within the call.
    features->disableFeature(FeatureId::FOOT_SWITCH);
    EXPECT_FALSE(frame->getFootSwitch()->isEnabled());
    features->enableFeature(FeatureId::FOOT_SWITCH);
    EXPECT_TRUE(frame->getFootSwitch()->isEnabled());
}

// Counts ICON_WIDTH_CHANGED actions of the tool bar, with the same order of members as
// VisibilityRecorder, so the connections end before the counter does.
struct IconWidthRecorder {
    SlotResult onWidth(ToolBarActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    ScopedConnections connections;
};

TEST_F(MainFrameLayoutTest, TheSpaceSavingPreferenceLaysTheToolBarOutAgain) {
    IconWidthRecorder recorder;
    recorder.connections += frame->getToolBar()->connectToolBarAction(
        ToolBarAction::ICON_WIDTH_CHANGED, &IconWidthRecorder::onWidth, &recorder);
    mainPrefs->ChangePref(PREFID_SPACE_SAVING_MODE, true);
    // Exactly one action per change of the preference. A tool bar subscribed twice, or laid out
    // twice, would show up as a higher count.
    EXPECT_EQ(recorder.count, 1);
    mainPrefs->ChangePref(PREFID_SPACE_SAVING_MODE, false);
    EXPECT_EQ(recorder.count, 2);
    // Without the window the preference reaches no tool bar of it.
    recorder.connections.clear();
    frame->Destroy();
    frame = nullptr;
    katest::processEvents();
    mainPrefs->ChangePref(PREFID_SPACE_SAVING_MODE, true);
    mainPrefs->ChangePref(PREFID_SPACE_SAVING_MODE, false);
}

TEST_F(MainFrameLayoutTest, ABreakpointChangeSizesBothSides) {
    for (double ratioBase : {1200.0, 1999.0, 2560.0}) {
        frame->notify(BreakpointEvent(true, 1, ratioBase, false, 0, 0, false));
        // Both sides get the fixed share 444/1999 of the base width, rounded to the nearest pixel:
        // 1200 gives 266.5 and so 267, 1999 gives exactly 444, and 2560 gives 568.6 and so 569.
        const int expected = static_cast<int>(std::lround(ratioBase * 444.0 / 1999.0));
        EXPECT_EQ(frame->getLeftPanel()->GetMinSize().x, expected) << ratioBase;
        EXPECT_EQ(frame->getRightPanel()->GetMinSize().x, expected) << ratioBase;
    }
    // A change of the vertical breakpoint alone leaves them.
    frame->notify(BreakpointEvent(false, 1, 3000, true, 1, 900, false));
    EXPECT_EQ(frame->getLeftPanel()->GetMinSize().x,
              static_cast<int>(std::lround(2560.0 * 444.0 / 1999.0)));
}

TEST_F(MainFrameLayoutTest, TheHotkeysSwitchTheSidesLikeTheEdgeButtons) {
    VisibilityRecorder recorder;
    // Both controllers report to the same recorder, so its count is the sum over hiding and
    // showing.
    for (KaButtonVisibilityController* controller :
         {frame->getHideTextManagerController(), frame->getShowTextManagerController()})
        recorder.connections += controller->connectKaButtonVisibilityControllerAction(
            KaButtonVisibilityControllerAction::VISIBILITY_SWITCHED,
            &VisibilityRecorder::onSwitched, &recorder);
    // Builds the key event by hand and gives it straight to the global handlers, so no window
    // needs the keyboard focus. The result is false when a handler has consumed the key and true
    // when none has.
    auto pressTextKey = [] {
        // "CTRL+44": Ctrl and the comma key.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = 44;
        key.m_controlDown = true;
        return GlobalEventManager::handleEvent(key);
    };
    // Set before the first switch, so that the check further down can tell whether switching
    // restores the earlier state of the panel or simply turns double buffering off.
    frame->getMainPanel()->SetDoubleBuffered(true);
    EXPECT_FALSE(pressTextKey()) << "consumed";
    EXPECT_FALSE(textSideOpen());
    EXPECT_TRUE(frame->getShowTextManagerButton()->IsShown());
    EXPECT_EQ(recorder.count, 1);
    // The same key works in both directions. The controller for hiding took it while the side was
    // open, and the one for showing takes it now.
    EXPECT_FALSE(pressTextKey()) << "the partner takes it";
    EXPECT_TRUE(textSideOpen());
    EXPECT_EQ(recorder.count, 2);
    EXPECT_FALSE(frame->getShowTextManagerButton()->IsShown());
    EXPECT_TRUE(frame->getMainPanel()->IsDoubleBuffered())
        << "a window double-buffered before stays so";

    // The button raises the same action once, although the switch hides it.
    click(frame->getHideTextManagerButton());
    // Three after two key presses and one click, so key and button raise the action equally and a
    // click is not counted twice.
    EXPECT_EQ(recorder.count, 3);
    EXPECT_FALSE(textSideOpen());
    click(frame->getShowTextManagerButton());
    EXPECT_EQ(recorder.count, 4);
}

TEST_F(MainFrameLayoutTest, TheAIPreferenceIsTheConditionOfBothCreatingFeatures) {
    FeatureController* features = FeatureController::getInstance();
    for (FeatureId id : {FeatureId::AI_IMPULSE_CREATE, FeatureId::AI_DIALOG_CREATE}) {
        SCOPED_TRACE(static_cast<int>(id));
        // Checks that, with the AI preference left out of account, nothing else holds the feature
        // back. Only then does the loop below measure the preference alone.
        ASSERT_TRUE(features->getFeature(id).evaluateConditions(FeatureCondition::AI_PREFERENCE))
            << "the other conditions hold";
        // The preference is off after SetUp, so each value in this list is a real change. Going
        // through on and off twice shows that the condition follows repeatedly, not just the first
        // time.
        for (bool allowed : {true, false, true, false}) {
            mainPrefs->ChangePref(PREFID_AI_ENABLED, allowed);
            EXPECT_EQ(features->isFeatureEnabled(id), allowed) << allowed;
        }
    }
}

TEST_F(MainFrameLayoutTest, AMergeReevaluatesTheAIContentWhenItEnds) {
    FeatureController* features = FeatureController::getInstance();
    modes()->setMode(ANALYSIS);
    ASSERT_FALSE(features->isFeatureEnabled(FeatureId::AI_DIALOG_READ));
    // Start and end command carry the same number and project. Between them the AI content is not
    // evaluated, so a dialog added meanwhile has no effect on the features yet.
    Command::execute(ContextCommand::createStartCommand(13, project));
    // Put into the registry directly. The project thus gains AI content while the AI preference is
    // off, which makes AI_DIALOG_READ the only one of the two dialog features to switch on.
    AIDialogRegistry::create(u"merged dialog", project);
    EXPECT_FALSE(features->isFeatureEnabled(FeatureId::AI_DIALOG_READ))
        << "nothing while the merge runs";
    Command::execute(ContextCommand::createEndCommand(13, project));
    EXPECT_TRUE(features->isFeatureEnabled(FeatureId::AI_DIALOG_READ))
        << "the merged dialog keeps the dialogs readable";
    EXPECT_EQ(page(), ANALYSIS_AI_PAGE);

    // AI turned off keeps the page: the project holds dialogs.
    mainPrefs->ChangePref(PREFID_AI_ENABLED, true);
    mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
    EXPECT_FALSE(features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE));
    EXPECT_EQ(page(), ANALYSIS_AI_PAGE);
}

TEST_F(MainFrameLayoutTest, TheFixedWidthModeTurnsTabsIntoBlanksAsUndoableSteps) {
    mainPrefs->ChangePref(PREFID_TEXT_IN_FIXED_WIDTH, false);
    // Two paragraphs: the separator stands at offset 3, so the second begins at offset 4, which
    // gives the starts {0, 4}.
    Command::execute(DocumentCommand::createNewTextCommand(u"tabs", u"a\tb\u2029\tc\td", {0, 4},
                                                           nullptr, project));
    const std::vector<std::shared_ptr<Text>> texts = DocumentRegistry::getAllTexts(project);
    ASSERT_EQ(texts.size(), 1u);
    const kastr saved = texts.front()->getContent();
    ASSERT_EQ(saved, u"a\tb\u2029\tc\td");

    mainPrefs->ChangePref(PREFID_TEXT_IN_FIXED_WIDTH, true);
    // Tab stops lie every four columns and are counted afresh in each paragraph. The tab after "a"
    // stands in column 1 and becomes 3 blanks, the one opening the second paragraph in column 0
    // becomes 4, and the one after "c" in column 5 becomes 3 again, up to column 8.
    EXPECT_EQ(texts.front()->getContent(), u"a   b\u2029    c   d");
    for (int i = 0; i < 3; ++i)
        CommandRegistry::undo();
    EXPECT_EQ(texts.front()->getContent(), saved) << "three steps, one per tab";

    // The text holds its tabs again after the undo steps, so this would show any conversion made
    // on turning the mode off.
    mainPrefs->ChangePref(PREFID_TEXT_IN_FIXED_WIDTH, false);
    EXPECT_EQ(texts.front()->getContent(), saved) << "turned off changes nothing";
}

TEST_F(MainFrameLayoutTest, AfterTheWindowIsGoneNothingReachesIt) {
    frame->Destroy();
    frame = nullptr;
    katest::processEvents();
    // Each of these would call the window's handlers if a subscription had stayed.
    modes()->setMode(ANALYSIS);
    modes()->setMode(TRANSCRIPTION);
    FeatureController::getInstance()->enableFeature(FeatureId::ONLINE_SERVICE);
    FeatureController::getInstance()->disableFeature(FeatureId::ONLINE_SERVICE);
    mainPrefs->ChangePref(PREFID_AI_ENABLED, true);
    mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
    // Hides the fixture's member of the same name. It is the same project, since SetUp made that
    // one active and this test loads no other.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    Command::execute(CodeCommand::createNewCodeCommand(u"after", project->getRootCode()));
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 44;
    key.m_controlDown = true;
    // True means unhandled. The same key gives false while a window exists, because its visibility
    // controllers consume it.
    EXPECT_TRUE(GlobalEventManager::handleEvent(key)) << "no catcher of the window is left";
}

TEST_F(MainFrameLayoutTest, ScreenshotsOfTheComposedWindow) {
    modes()->setMode(ANALYSIS);
    frame->SetSize(1600, 1000);
    ASSERT_TRUE(katest::waitFor([this] { return frame->GetSize() == wxSize(1600, 1000); }));
    // The end of start-up sizes the sides and the tool bar from the first breakpoint.
    frame->finishStartup();
    EXPECT_FALSE(frame->isDuringStartup());
    EXPECT_GT(frame->getToolBar()->getSquareIconWidth(), 0.0);
    EXPECT_GT(frame->getLeftPanel()->GetMinSize().x, 0);
    katest::processEvents();
    saveScreenshot(frame, "mainframe-1600x1000");
    modes()->setMode(TRANSCRIPTION);
    frame->SetSize(1024, 768);
    // Both dimensions are awaited, as the picture is to show the final layout. The width of 1024
    // lies below the collapse threshold of 1200, so the text side is expected to be closed.
    ASSERT_TRUE(katest::waitFor([this] { return frame->GetSize() == wxSize(1024, 768); }));
    katest::processEvents();
    EXPECT_FALSE(textSideOpen());
    saveScreenshot(frame, "mainframe-1024x768");
}

// The path of a project named on the command line: its first text opens in the text view, and
// in the transcription mode the bar below it has the text's media loaded with its waveform.
TEST_F(MainFrameLayoutTest, AnOpenedProjectShowsItsFirstTextInTheTextView) {
    katest::TestMedia media(katest::processHome() / "media");
    std::string xml = katest::readFile(katest::checkoutPath("tests/data/xml/v3-rich.kaproject"));
    const std::string uri = "/media/interview.mp3";
    // Points the project at a generated sound file, because the path in the test data does not
    // lead to a real one here. The text must occur in the data: if find fails, replace throws
    // std::out_of_range. Only the first occurrence is changed.
    xml.replace(xml.find(uri), uri.size(), media.sineMp3().string());
    const std::filesystem::path file = katest::processHome() / "opened.kaproject";
    katest::writeFile(file, xml);

    ASSERT_TRUE(frame->loadProject(Converter::stdPath2wxstr(file)));
    // The area hands out its views by a general type. The cast gives nullptr if the view under
    // this id is another one, which the next line catches before it is used.
    auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isActive());
    // The first text is chosen once the event loop runs again.
    ASSERT_TRUE(
        katest::waitFor([view] { return !view->getSingleFilter()->getData().textsEmpty(); }));
    const std::vector<std::weak_ptr<Text>> shown = view->getSingleFilter()->getData().getTexts();
    ASSERT_EQ(shown.size(), 1u);
    // The filter refers to its texts weakly, so the text has to be locked and checked before use.
    const std::shared_ptr<Text> text = shown.front().lock();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getName(), u"Interview");
    EXPECT_EQ(view->getBook()->getCurrentPage(), TextViewAreaPages::TRANSCRIPTION_TEXT);
    // An editor without a document has no start block, so this is checked before the block is
    // asked for its document.
    ASSERT_NE(view->getEditor()->getModel().getStartBlock(), nullptr);
    EXPECT_EQ(view->getEditor()->getModel().getStartBlock()->getDocument(), text);
    EXPECT_EQ(frame->getTextManager()->getSelections().size(), 1u);
    MediaBar* bar = view->getMediaBar();
    // The media is loaded in the background. The length label is read only after this, as it has
    // nothing to show before.
    ASSERT_TRUE(katest::waitFor([bar] { return bar->getData().mediaLoaded; }));
    EXPECT_TRUE(bar->IsShownOnScreen());
    // Accepts lengths from 00:00:00 to 00:00:09, so the exact length of the generated file does
    // not matter.
    EXPECT_TRUE(bar->getLengthLabel()->getLabelText().Contains("00:00:0"))
        << bar->getLengthLabel()->getLabelText();
    // The waveform has a wait of its own: its data can still be empty when the media already
    // counts as loaded.
    ASSERT_TRUE(katest::waitFor([bar] { return !bar->getWaveform()->getData().empty(); }));
    saveScreenshot(frame, "mainframe-opened-project");
}

// An answer still streaming in is not lost by a close without a word: with AI creation on and a
// query running, closing asks first, Cancel keeping the window; without a running request or
// with AI creation off it asks nothing.
TEST_F(MainFrameLayoutTest, ClosingWhileAnAIAnswerStreamsInAsksFirst) {
    mainPrefs->ChangePref(PREFID_AI_ENABLED, true);
    katest::processEvents();
    ASSERT_TRUE(FeatureController::getInstance()->isAnyAICreateFeatureEnabled());
    ASSERT_TRUE(AIRequestController::exists()) << "made once an AI creation feature is on";
    {
        apptest::BoxAnswerer answerer(MessageDlg::ID_CANCEL);
        // True means the window may close. The answerer would have chosen Cancel, so a question
        // shown by mistake would turn up both here and in its list of texts.
        EXPECT_TRUE(frame->confirmCloseWithPendingAIRequests());
        answerer.Stop();
        EXPECT_TRUE(answerer.texts.empty()) << "nothing runs: no question";
    }
    // A query as the query client reports its start.
    AIEventData started;
    started.document = DocumentRegistry::createText(u"impulse", u"", {0}, project);
    AIQueryClient::getInstance().getEventHub().notify(KaAIQueryClientEvent::REQUEST_STARTED,
                                                      started);
    ASSERT_TRUE(AIRequestController::getInstance().hasActiveRequests());
    // The same running request is asked about twice. Cancel must return false and leave it
    // running, or the second round with OK would find nothing to ask about.
    for (const int answer : {MessageDlg::ID_CANCEL, MessageDlg::ID_OK}) {
        SCOPED_TRACE(answer);
        apptest::BoxAnswerer answerer(answer);
        EXPECT_EQ(frame->confirmCloseWithPendingAIRequests(), answer == MessageDlg::ID_OK);
        // Stopped before its texts are read, so that the list is complete and no longer changes.
        answerer.Stop();
        ASSERT_EQ(answerer.texts.size(), 1u);
        EXPECT_NE(answerer.texts.front().find("AI"), std::string::npos) << answerer.texts.front();
    }
    // Becomes null by itself when the window is deleted, so the check below can ask whether the
    // window still exists without touching a dangling pointer.
    const wxWeakRef<MainFrame> window(frame);
    {
        apptest::BoxAnswerer answerer(MessageDlg::ID_CANCEL);
        // Close(false) lets the close handler refuse, which Cancel relies on. With true the window
        // would be closed regardless of the answer.
        frame->Close(false);
        answerer.Stop();
        ASSERT_EQ(answerer.texts.size(), 1u) << "the close asks";
        // A window that had accepted the close would be deleted only while events run, so checking
        // straight after Close would prove nothing.
        katest::processEvents();
        EXPECT_TRUE(window) << "Cancel keeps the window";
    }
    // The request is still active here, so the silence below comes from the switched-off feature
    // and not from a lack of requests.
    mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
    katest::processEvents();
    {
        apptest::BoxAnswerer answerer(MessageDlg::ID_CANCEL);
        EXPECT_TRUE(frame->confirmCloseWithPendingAIRequests());
        answerer.Stop();
        EXPECT_TRUE(answerer.texts.empty()) << "AI creation off: no question";
    }
    // Ends the request by hand, as no real query stands behind it. The controller is reached
    // through a global instance and would otherwise carry the active request beyond this test.
    AIQueryClient::getInstance().getEventHub().notify(KaAIQueryClientEvent::REQUEST_FINISHED,
                                                      started);
    EXPECT_FALSE(AIRequestController::getInstance().hasActiveRequests());
}

// The composed window keeps the media of a text and the AI dialogs made from it equal, with the
// AI features on or off: projects carry their dialogs either way.
TEST_F(MainFrameLayoutTest, TheMediaOfAnAIDialogFollowsItsSourceText) {
    ASSERT_FALSE(FeatureController::getInstance()->isAnyAICreateFeatureEnabled());
    const auto text = DocumentRegistry::createText(u"Interview", u"Hello world", {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    // The dialog is made from the first five characters of the text, "Hello". It gets a document
    // of its own, which getOriginal() returns and whose media is compared below.
    AIDialogCommand::executeNewAIDialog(u"About hello", project, text, Range(0, 5), -1);
    const auto dialog = AIDialogRegistry::registeredItems(project).back();
    auto command = DocumentCommand::createSetMediaCommand(text, u"/media/interview.mp3");
    command->setProject(project);
    // The command names only the source text. That the dialog's document changes too is the work
    // of the composed window, which this test does not call directly.
    Command::execute(std::move(command));
    EXPECT_EQ(dialog->getOriginal()->getMediaFile(), u"/media/interview.mp3");
    // One undo step is enough to empty the dialog's media again, so its change is taken back
    // together with that of the source text and needs no step of its own.
    CommandRegistry::undo(project);
    EXPECT_EQ(dialog->getOriginal()->getMediaFile(), u"");
}

} // namespace
