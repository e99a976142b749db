// The tool bars following the shown view: the selected view id, the "Print view" and the
// "Current view…" entries, with
// real tool bars, a real text manager on a project made with commands and a real view selector
// over test views.
#include "app/ViewSelectorToolBarControllers.h"

#include "../views/ViewTestSupport.h"
#include "analysis/AIDialogFilter.h"
#include "analysis/SingleFilter.h"
#include "analysis/TableData.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "data/AIDialogRegistry.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "filters/SearchFilter.h"
#include "gui/GuiSizes.h"
#include "mainframe/StatusCtrl.h"
#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "pinboard/PinBoard.h"
#include "uihooks/PinRequests.h"
#include "views/SearchViewArea.h"
#include "views/Table.h"
#include "views/TableViewArea.h"

#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace katest;

// Checks that tool bars, the pin board and the status line follow what the main window shows. The
// fixture builds a selector over test views, two real tool bars and a project with one text, "A";
// each test registers these with a controller, changes the view, a selection or a filter, and
// reads the resulting tool bar state or status text. Tests often set an entry wrongly by hand, so
// that only a fresh evaluation can correct it. Several then destroy the partners one by one and go
// on calling the controller, which must cope with what is gone.
class ViewSelectorToolBarTest : public ViewFrameFixture {
public:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        build({TEXT, SELECTION, AI_DIALOG, SUMMARY, TABLE, SEARCH});
        // The manager and both tool bars are children of the frame, so wxWidgets owns them and the
        // fixture keeps only plain pointers.
        textManager = TextManager::create(frame, 347);
        toolBar = new ToolBar(frame, ToolBar::WINDOW_ID, true);
        verticalToolBar = new VerticalToolBar(frame, ToolBar::WINDOW_ID);
        selector->setData(selectorData(area->getViews()));
        // The text is made before initManager(), so the project already has its content when the
        // manager is set up. Tests find the text again by its name "A".
        Command::execute(DocumentCommand::createNewTextCommand(u"A", project));
        textManager->initManager();
        show();
    }
    void TearDown() override {
        // The controllers go before the base fixture is torn down, and the project stops being the
        // active one before it leaves the registry.
        viewController.reset();
        printController.reset();
        ViewFrameFixture::TearDown();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Project> project;
    // A test that destroys one of these windows must not use its pointer afterwards; it goes on
    // with the partners that are left.
    TextManager* textManager = nullptr;
    ToolBar* toolBar = nullptr;
    VerticalToolBar* verticalToolBar = nullptr;
    // Filled only by the tests that need them, so resetting them in TearDown() may meet an empty
    // pointer, which does no harm.
    std::unique_ptr<ViewSelectorToolBarController> viewController;
    std::unique_ptr<ViewSelectorToolBarTextManagerController> printController;
};

TEST_F(ViewSelectorToolBarTest, EveryLivingToolBarGetsTheSelectedView) {
    viewController = std::make_unique<ViewSelectorToolBarController>();
    viewController->addToolBar(toolBar);
    viewController->addToolBar(verticalToolBar);
    viewController->setViewSelector(selector);
    // TEXT comes last on purpose: it is the id that must still be selected after the foreign slot
    // data below.
    for (int id : {SUMMARY, TABLE, TEXT}) {
        selector->setSelectedView(id);
        EXPECT_EQ(toolBar->getSelectedViewId(), id);
        EXPECT_EQ(verticalToolBar->getSelectedViewId(), id);
    }
    // Slot data of another hub changes nothing.
    viewController->onViewSelected(ViewSelectorActionSlotData{nullptr});
    EXPECT_EQ(toolBar->getSelectedViewId(), TEXT);

    // A tool bar destroyed while registered is skipped at the next switch.
    toolBar->Destroy();
    // Lets events still pending from the destruction run before the selector announces the next
    // view.
    processEvents();
    selector->setSelectedView(SEARCH);
    EXPECT_EQ(verticalToolBar->getSelectedViewId(), SEARCH);
    selector->Destroy();
    processEvents();
    // With the selector gone there is no state left to compare: the check is that the call
    // returns.
    viewController->onViewSelected(ViewSelectorActionSlotData{nullptr});
}

TEST_F(ViewSelectorToolBarTest, PrintViewOnlyInTheTextViewWithASelectedText) {
    printController = std::make_unique<ViewSelectorToolBarTextManagerController>();
    printController->addToolBar(toolBar);
    printController->addToolBar(verticalToolBar);
    printController->setTextManager(textManager);
    printController->setViewSelector(selector);
    const std::shared_ptr<Text> a = DocumentRegistry::getText(project, u"A");
    ASSERT_TRUE(a);
    selector->setSelectedView(SUMMARY);
    textManager->setDeselectAllowed(true);
    textManager->enableSingleSelection();
    // One step of a scenario: what it does, and whether the entry must be enabled after it.
    struct Case {
        const char* name;
        std::function<void()> step;
        bool enabled;
    };
    // The steps build on each other, so their order matters. The third only leaves the text view
    // and the text stays selected; that is why the fourth enables the entry again without another
    // select(). The last clears the manager while the text view is still shown, so the entry must
    // go off without a view change.
    const std::vector<Case> cases{
        {"text view without a text", [&] { selector->setSelectedView(TEXT); }, false},
        {"text view with a selected text", [&] { textManager->select(a); }, true},
        {"another view with the text", [&] { selector->setSelectedView(TABLE); }, false},
        {"back to the text view", [&] { selector->setSelectedView(TEXT); }, true},
        {"the text manager reset", [&] { textManager->clear(); }, false},
    };
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(toolBar->getState().exportXHTML, c.enabled) << c.name;
        EXPECT_EQ(verticalToolBar->getState().exportXHTML, c.enabled) << c.name;
    }

    // The manager, a tool bar and the selector destroyed first are forgotten.
    textManager->Destroy();
    // From here on only the vertical tool bar may be asked for its state.
    toolBar->Destroy();
    processEvents();
    printController->onTextSelected(TextManagerActionSlotData{nullptr});
    selector->setSelectedView(SUMMARY);
    EXPECT_FALSE(verticalToolBar->getState().exportXHTML);
    selector->Destroy();
    processEvents();
    printController->onViewSelected(ViewSelectorActionSlotData{nullptr});
}

TEST_F(ViewSelectorToolBarTest, CurrentViewOnlyWhereTheShownViewHasSomethingToExport) {
    // This controller comes from getInstance() and is not owned by the test, unlike the
    // controllers held in unique pointers. What a test registers here can therefore still be
    // registered when the test's own objects end.
    ToolBarExportViewController& controller = ToolBarExportViewController::getInstance();
    controller.addToolBar(toolBar);
    controller.addToolBar(verticalToolBar);
    controller.setViewSelector(selector);
    GroupManager* groups = GroupManager::create(frame, 349);
    controller.setGroupManager(groups);
    auto textFilter = std::make_unique<SingleFilter>();
    auto dialogFilter = std::make_unique<AIDialogFilter>();
    // The controller gets plain pointers while the test keeps ownership, which lets it delete each
    // filter further down and evaluate without it.
    controller.setTextViewFilter(textFilter.get());
    controller.setAIDialogViewFilter(dialogFilter.get());
    const std::shared_ptr<Text> a = DocumentRegistry::getText(project, u"A");
    AIDialogCommand::executeNewAIDialog(u"D", project, -1);
    // Fetches the dialog just made, so it has to follow the command directly.
    const std::shared_ptr<AIDialog> d = AIDialogRegistry::getRecent(project);
    ASSERT_TRUE(a && d);

    struct Case {
        const char* name;
        std::function<void()> step;
        bool enabled;
    };
    // Each step starts from the state the one before it left. Steps two and three change only the
    // filter, so the entry has to follow a filter as well as a view: text view with {a} gives
    // true, the same view after clear() gives false. The table view gives false here because no
    // table has been registered.
    const std::vector<Case> cases{
        {"text view without a text", [&] { selector->setSelectedView(TEXT); }, false},
        {"a text comes into its filter", [&] { textFilter->setTextFilterData({a}); }, true},
        {"the text leaves it", [&] { textFilter->clear(); }, false},
        {"the search view always", [&] { selector->setSelectedView(SEARCH); }, true},
        {"the AI dialog view without a dialog", [&] { selector->setSelectedView(AI_DIALOG); },
         false},
        {"a dialog comes into its filter", [&] { dialogFilter->setAIDialogFilterData({d}); }, true},
        {"a view whose filter is not registered", [&] { selector->setSelectedView(TABLE); }, false},
        {"back to the text view, filled again",
         [&] {
             // The filter is filled while the table view is still shown, so the entry is judged by
             // the text filter only once the view is switched.
             textFilter->setTextFilterData({a});
             selector->setSelectedView(TEXT);
         },
         true},
    };
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(toolBar->getState().exportView, c.enabled) << c.name;
        EXPECT_EQ(verticalToolBar->getState().exportView, c.enabled) << c.name;
    }

    // A view of an unknown id never has anything to export.
    ViewSelectorData withUnknown = selectorData(area->getViews());
    // The selector needs the view under its id in `views` and the same id in `tabIds`.
    withUnknown.views[4711] = TestView::create(area, 4711, I18N_VIEW_TEXT, &log);
    withUnknown.tabIds.push_back(4711);
    selector->setData(withUnknown);
    // The search view first turns the entry on, so the false expected next comes from the switch
    // to the unknown id and is not left over.
    selector->setSelectedView(SEARCH);
    ASSERT_TRUE(toolBar->getState().exportView);
    selector->setSelectedView(4711);
    EXPECT_FALSE(toolBar->getState().exportView);
    EXPECT_FALSE(verticalToolBar->getState().exportView);
    selector->setSelectedView(TEXT);

    // Selecting a group and a filter change evaluate again: a wrong entry is put right.
    toolBar->setExportView(false);
    // The text view is shown and its filter holds "A", so the right value is true. It was just
    // forced to false, and only an evaluation caused by this announcement can restore it.
    groups->notifyGroupManagerAction(GroupManagerAction::SELECT_GROUP);
    EXPECT_TRUE(toolBar->getState().exportView);
    Command::execute(DocumentCommand::createNewTextCommand(u"B", project));
    toolBar->setExportView(false);
    // Replacing "A" by "B" leaves the filter filled, so the entry must become true although the
    // answer itself has not changed.
    textFilter->setTextFilterData({DocumentRegistry::getText(project, u"B")});
    EXPECT_TRUE(toolBar->getState().exportView);
    // Slot data of another hub changes nothing.
    toolBar->setExportView(false);
    // The filter still holds "B", so an evaluation would turn the entry on. That it stays false
    // shows that slot data without a hub is ignored.
    controller.onViewSelected(ViewSelectorActionSlotData{nullptr});
    controller.onGroupSelected(GroupManagerActionSlotData{nullptr});
    EXPECT_FALSE(toolBar->getState().exportView);

    // A filter, the group manager, a tool bar and the selector destroyed first are forgotten.
    textFilter.reset();
    controller.evaluate();
    // The vertical tool bar is asked because the horizontal one was just set to false by hand;
    // here the entry was still true from the last evaluation.
    EXPECT_FALSE(verticalToolBar->getState().exportView);
    dialogFilter.reset();
    groups->Destroy();
    toolBar->Destroy();
    processEvents();
    selector->setSelectedView(SEARCH);
    // The search view needs no filter to be exportable, so the remaining tool bar gets true even
    // with both filters and the group manager gone.
    EXPECT_TRUE(verticalToolBar->getState().exportView);
    selector->Destroy();
    processEvents();
    controller.evaluate();
    // Without a selector there is no shown view, and the entry falls back to false.
    EXPECT_FALSE(verticalToolBar->getState().exportView);
}

// The table view's row: its active table with a cell; its tab switches and filter changes
// evaluate; the view destroyed first leaves nothing to call.
TEST_F(ViewSelectorToolBarTest, TheTableViewsRowAndAViewDestroyedFirst) {
    ToolBarExportViewController& controller = ToolBarExportViewController::getInstance();
    controller.addToolBar(toolBar);
    controller.setViewSelector(selector);
    auto textFilter = std::make_unique<SingleFilter>();
    controller.setTextViewFilter(textFilter.get());
    auto* tables = TableViewArea::create(area);
    Table* frequencies = tables->getTable(TableViewArea::FREQUENCIES_TAB);
    Table* intersections = tables->getTable(TableViewArea::INTERSECTIONS_TAB);
    controller.setTCTableViewFilter(frequencies);
    controller.setCCTableViewFilter(intersections);
    controller.setSelector(tables->getSelector());
    ViewSelectorData data = selectorData(area->getViews());
    View* standIn = data.views[TABLE];
    data.views[TABLE] = tables;
    selector->setData(data);
    selector->setSelectedView(TABLE);

    const std::shared_ptr<Text> a = DocumentRegistry::getText(project, u"A");
    Command::execute(CodeCommand::createNewCodeCommand(u"C", project->getRootCode()));
    // getRecent() gives the code made last, so each code is fetched before the next one is
    // created.
    const std::shared_ptr<Code> c = CodeRegistry::getRecent();
    // The paragraph starts are computed from the very string that is inserted; the two arguments
    // have to match.
    Command::execute(DocumentCommand::createInsertPlainTextCommand(
        a, 0, u"some words", Document::computeParaStarts(u"some words")));
    Command::execute(CodeCommand::createNewCodeCommand(u"D", project->getRootCode()));
    const std::shared_ptr<Code> d = CodeRegistry::getRecent();
    // Overlapping codings: one cell in each table.
    PassageCommand::executeNewCoding(a, Range(0, 4), c);
    PassageCommand::executeNewCoding(a, Range(2, 4), d);
    // Text `a` with code `c` gives the frequency table its cell. The intersections table compares
    // codes with each other, so it gets `c` and `d`, whose codings share characters 2 and 3.
    TableFilterData withCell;
    withCell.setTexts(std::vector<std::shared_ptr<Text>>{a});
    withCell.setCodes(std::vector<std::shared_ptr<Code>>{c});
    TableFilterData codesOnly;
    codesOnly.setCodes(std::vector<std::shared_ptr<Code>>{c, d});

    struct Case {
        const char* name;
        std::function<void()> step;
        bool enabled;
    };
    // The entry depends on the active tab's table and not on any filled one: after the second step
    // the frequencies have a cell, yet switching to the empty intersections gives false. Coming
    // back to the table view gives true, since the intersections tab is still active and still
    // filled.
    const std::vector<Case> cases{
        {"an empty frequency table", [] {}, false},
        {"a cell comes into it", [&] { frequencies->setData(withCell); }, true},
        {"the intersections tab, empty",
         [&] { tables->getSelector()->setSelection(TableViewArea::INTERSECTIONS_TAB); }, false},
        {"two codes come into it", [&] { intersections->setData(codesOnly); }, true},
        {"another view", [&] { selector->setSelectedView(SEARCH); }, true},
        {"the text view without a text", [&] { selector->setSelectedView(TEXT); }, false},
        {"back to the table view", [&] { selector->setSelectedView(TABLE); }, true},
        {"the frequencies emptied, then shown",
         [&] {
             // The frequencies are emptied while the other tab is shown, so the result false
             // belongs to the tab switch that follows.
             frequencies->clear();
             tables->getSelector()->setSelection(TableViewArea::FREQUENCIES_TAB);
         },
         false},
    };
    for (const Case& step : cases) {
        step.step();
        EXPECT_EQ(toolBar->getState().exportView, step.enabled) << step.name;
    }
    // Each switch and each filter change evaluates: a wrong entry is put right.
    toolBar->setExportView(true);
    tables->getSelector()->setSelection(TableViewArea::INTERSECTIONS_TAB);
    EXPECT_TRUE(toolBar->getState().exportView);
    toolBar->setExportView(false);
    // The table is filled, emptied and filled again; the last change decides, so the entry must
    // end as true.
    intersections->setData(codesOnly);
    intersections->clear();
    intersections->setData(codesOnly);
    EXPECT_TRUE(toolBar->getState().exportView);
    // Slot data of another selector changes nothing.
    toolBar->setExportView(false);
    // The intersections still have a cell, so any evaluation would give true; the entry staying at
    // false shows that none took place.
    controller.onTableSelector(SelectorActionSlotData{nullptr});
    EXPECT_FALSE(toolBar->getState().exportView);

    // The view destroyed first: the selector forgets it, and nothing calls into its tables.
    data.views[TABLE] = standIn;
    selector->setData(data);
    tables->Destroy();
    processEvents();
    textFilter->setTextFilterData({a});
    selector->setSelectedView(TEXT);
    // The text filter works on as before, although the tables registered with the same controller
    // are gone.
    EXPECT_TRUE(toolBar->getState().exportView);
    selector->setSelectedView(TABLE);
    EXPECT_FALSE(toolBar->getState().exportView);
    controller.evaluate();
    EXPECT_FALSE(toolBar->getState().exportView);
    EXPECT_EQ(assertCount(), 0);
}

} // namespace

namespace {

using namespace katest;

/// The search view's partners in the main window: a real search view in the area in place of
/// its stand-in, a real status line.
TEST_F(ViewSelectorToolBarTest, PinBoardButtonsOpenAndCloseTheBoardAndFollowIt) {
    PinBoard* board = PinBoard::getInstance(frame);
    ASSERT_TRUE(board);
    EXPECT_TRUE(PinRequests::isInstalled());
    auto controller = std::make_unique<PinBoardToolBarController>();
    controller->setPinBoard(board);
    controller->addToolBar(toolBar);
    controller->addToolBar(verticalToolBar);
    // Hands a button event straight to the target's handler, with the button as its source. No
    // pointer is moved, and the handlers have run when the call returns.
    const auto press = [](wxWindow* target, int id, wxWindow* source) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(source);
        target->GetEventHandler()->ProcessEvent(event);
        processEvents();
    };
    const auto pressPin = [&](ToolBar* bar) { press(bar, ToolBar::PIN_ID, bar->getPinButton()); };
    const auto buttons = [&] {
        // Reads both pin buttons at once, so one comparison with both(true) or both(false) covers
        // the two tool bars.
        return std::make_pair(toolBar->isPinButSelected(), verticalToolBar->isPinButSelected());
    };
    const auto both = [](bool on) { return std::make_pair(on, on); };

    pressPin(toolBar);
    ASSERT_TRUE(waitFor([&] { return board->IsShown(); })) << "a selected button opens it";
    EXPECT_EQ(buttons(), both(true)) << "both tool bars follow";
    pressPin(verticalToolBar);
    ASSERT_TRUE(waitFor([&] { return !board->IsShown(); })) << "a deselected one closes it";
    EXPECT_EQ(buttons(), both(false));

    // Opened and closed by other ways: the buttons follow.
    board->open();
    ASSERT_TRUE(waitFor([&] { return board->IsShown(); }));
    EXPECT_EQ(buttons(), both(true));
    // The event goes to the close button's parent, with the button itself as its source.
    press(board->getCloseButton()->GetParent(), PinBoard::CLOSE_BUTTON_ID, board->getCloseButton());
    ASSERT_TRUE(waitFor([&] { return !board->IsShown(); })) << "its own close button";
    EXPECT_EQ(buttons(), both(false));

    // A selected button pressed while the board is hidden leaves the board hidden.
    toolBar->setPinButSelected(true);
    pressPin(toolBar);
    processEvents();
    EXPECT_FALSE(board->IsShown());
    EXPECT_FALSE(toolBar->isPinButSelected());
    // The controller goes while the board and the tool bars it was registered with still exist.
    controller.reset();
}

class SearchViewToolBarTest : public ViewSelectorToolBarTest {
public:
    void SetUp() override {
        ViewSelectorToolBarTest::SetUp();
        searchView = SearchViewArea::create(area);
        ViewSelectorData data = selectorData(area->getViews());
        data.views[SEARCH] = searchView;
        selector->setData(data);
        status = new StatusCtrl(frame, wxID_ANY, 0, BaseSize<int>(24));
        Command::execute(DocumentCommand::createInsertPlainTextCommand(
            DocumentRegistry::getText(project, u"A"), 0, u"one hit and another hit",
            Document::computeParaStarts(u"one hit and another hit")));
    }
    void TearDown() override {
        // The status controller goes first. The export controller is not released here, so it is
        // told to drop its search filter before the base class tears the windows down.
        statusController.reset();
        ToolBarExportViewController::getInstance().setSearchViewFilter(nullptr);
        ViewSelectorToolBarTest::TearDown();
    }
    // Puts the term into the view's own input field and starts the search; callers read the result
    // right after it returns.
    void search(const wxString& term) {
        searchView->getFilter()->getInputCtrl()->textCtrl->SetValue(term);
        searchView->getFilter()->startSearch();
    }

    // Tests that destroy one of these windows set its pointer to null as well.
    SearchViewArea* searchView = nullptr;
    StatusCtrl* status = nullptr;
    std::unique_ptr<ViewSelectorSearchFilterStatusCtrlController> statusController;
};

// "Current view…" in the search view: enabled; SEARCH_FINISHED and RESET_SEARCH each evaluate
// the entry once, setting and clearing the search flag; the view destroyed first leaves
// nothing to call.
TEST_F(SearchViewToolBarTest, CurrentViewFollowsTheSearches) {
    ToolBarExportViewController& controller = ToolBarExportViewController::getInstance();
    controller.addToolBar(toolBar);
    controller.setViewSelector(selector);
    controller.setSearchViewFilter(searchView->getFilter());
    selector->setSelectedView(SEARCH);
    EXPECT_TRUE(toolBar->getState().exportView);

    // The term is entered before the count is taken, so whatever the input field announces is not
    // counted as part of the search.
    searchView->getFilter()->getInputCtrl()->textCtrl->SetValue("hit");
    int before = controller.getEvaluationCount();
    searchView->getFilter()->startSearch();
    EXPECT_EQ(searchView->getFilter()->getResultCount(), 2);
    EXPECT_EQ(controller.getEvaluationCount(), before + 1) << "SEARCH_FINISHED evaluates once";
    EXPECT_TRUE(controller.isSearchFinished());
    EXPECT_TRUE(toolBar->getState().exportView);
    before = controller.getEvaluationCount();
    searchView->getFilter()->resetSearch();
    EXPECT_EQ(controller.getEvaluationCount(), before + 1) << "RESET_SEARCH evaluates once";
    EXPECT_FALSE(controller.isSearchFinished());
    EXPECT_TRUE(toolBar->getState().exportView) << "the search view can always be exported";

    // The view goes first: the entry is evaluated without reaching it.
    selector->setSelectedView(TEXT);
    ViewSelectorData data = selectorData(area->getViews());
    selector->setData(data);
    searchView->Destroy();
    searchView = nullptr;
    processEvents();
    before = controller.getEvaluationCount();
    controller.evaluate();
    // The count still rises by exactly one: the evaluation is carried out and not skipped because
    // the search view is gone.
    EXPECT_EQ(controller.getEvaluationCount(), before + 1);
}

// The search view's count in the status line: shown after a search until replaced, cleared on
// a reset and on another view, shown again on coming back; partners destroyed first, or the
// controller, are never called.
TEST_F(SearchViewToolBarTest, TheStatusLineShowsTheResultCount) {
    statusController = std::make_unique<ViewSelectorSearchFilterStatusCtrlController>();
    statusController->setStatusCtrl(status);
    statusController->setSearchFilter(searchView->getFilter());
    statusController->setViewSelector(selector);
    selector->setSelectedView(SEARCH);
    EXPECT_TRUE(status->getText().empty()) << "no search yet";

    search("hit");
    EXPECT_EQ(status->getText(), "2 results");
    EXPECT_FALSE(status->isTimerRunning()) << "until replaced";
    selector->setSelectedView(TEXT);
    EXPECT_TRUE(status->getText().empty());
    selector->setSelectedView(SEARCH);
    // No new search was started in between, so the count shown again must come from the finished
    // one.
    EXPECT_EQ(status->getText(), "2 results");

    searchView->getFilter()->resetSearch();
    EXPECT_TRUE(status->getText().empty());
    EXPECT_TRUE(waitFor([this] { return !status->isTimerRunning(); })) << "the 5 ms run out";

    // The partners go first: nothing of them is reached (the selector gets its stand-in back,
    // as it holds its views plainly).
    selector->setData(selectorData(area->getViews()));
    searchView->Destroy();
    searchView = nullptr;
    status->Destroy();
    status = nullptr;
    processEvents();
    // Neither the status line nor the filter exists any more; this call and the two switches after
    // it pass by returning.
    statusController->showStatus();
    selector->setSelectedView(TEXT);
    selector->setSelectedView(SEARCH);
    // And the controller first: the filter's announcements go on without it.
    auto* other = SearchViewArea::create(area);
    // The controller follows a second search view and is then deleted before it, so the search and
    // the reset below are announced without a listener that no longer exists.
    statusController->setSearchFilter(other->getFilter());
    statusController.reset();
    other->getFilter()->getInputCtrl()->textCtrl->SetValue("hit");
    other->getFilter()->startSearch();
    other->getFilter()->resetSearch();
    // After a reset the count is -1, which keeps "no search" apart from a search with 0 results.
    EXPECT_EQ(other->getFilter()->getResultCount(), -1);
    other->Destroy();
    processEvents();
}

} // namespace
