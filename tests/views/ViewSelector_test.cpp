// The view selector: its edge cases over data, selection, enabling and tab clicks, stepping,
// and how the tab row is drawn and traversed.
#include "views/ViewSelector.h"

#include "ViewTestSupport.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "controls/KaGroupedButton.h"
#include "gui/GuiColours.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace katest;

// In the order of the tab row, with SEARCH as the trailing tab. Passed to build() to make the
// views and to setEnabledViews() to enable all six.
const std::vector<int> ALL{TEXT, SELECTION, AI_DIALOG, SUMMARY, TABLE, SEARCH};

/// Ends the test program with a message when the guarded scope has not ended in time: a call
/// that loops for ever fails the run instead of hanging it.
class HangGuard {
public:
    // `thread` is declared last, so the mutex, the condition variable and `done` are ready when
    // watch() starts. `what` is kept as a pointer and must outlive the guard, as a string literal
    // does.
    explicit HangGuard(const char* what) : what(what), thread([this] { watch(); }) {}
    ~HangGuard() {
        {
            // `done` is set under the mutex, so the watcher cannot miss it between testing it and
            // going to sleep. The inner block frees the mutex before the notify, so the woken
            // thread can take it at once.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_one();
        // Joining is required: destroying a joinable std::thread ends the program.
        thread.join();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex);
        // With the predicate, a `done` set before the wait began and a spurious wake-up are both
        // handled. The result is false when 20 seconds have passed and `done` is still false.
        if (!wake.wait_for(lock, std::chrono::seconds(20), [this] { return done; })) {
            std::fprintf(stderr, "hang: %s did not return\n", what);
            // Ends the process without running destructors or exit handlers, as the main thread is
            // still inside the guarded call.
            std::_Exit(1);
        }
    }
    const char* what;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};

class ViewSelectorTest : public ViewFrameFixture {
public: // the case tables reach the fixture
    /// A new frame with the six views and the main window's record (AI dialog tab included).
    void fresh(bool withAIDialog = true, wxSize size = wxSize(900, 500)) {
        if (frame) {
            frame->Destroy();
            processEvents();
        }
        // Reset before the record is set: setData() then selects the text view, which counts as 1.
        // Tests that count from zero reset it again after fresh().
        selectedCount = 0;
        build(ALL, size);
        selector->setData(selectorData(area->getViews(), withAIDialog));
    }
    /// Ids of the tabs that are shown, in row order.
    std::vector<int> shownTabs() const {
        std::vector<int> ids;
        for (KaGroupedButton* tab : selector->getTabs())
            if (tab->IsShown())
                ids.push_back(tab->GetId());
        return ids;
    }
    /// Ids of the tabs drawn selected.
    std::vector<int> selectedTabs() const {
        std::vector<int> ids;
        for (KaGroupedButton* tab : selector->getTabs())
            if (tab->isSelected())
                ids.push_back(tab->GetId());
        return ids;
    }
    std::vector<int> shownViews() const {
        std::vector<int> ids;
        for (const auto& [id, each] : area->getViews())
            if (each->IsShown())
                ids.push_back(id);
        return ids;
    }
};

TEST_F(ViewSelectorTest, FirstDataMakesTheTabsAndSelectsTheTextView) {
    build(ALL);
    EXPECT_EQ(selector->GetId(), 277);
    EXPECT_EQ(selector->GetBackgroundColour(), VIEW_SELECTOR_BG_CLR);
    EXPECT_TRUE(selector->isInitialized());
    // -1 stands for no selected view, the state before the first record.
    EXPECT_EQ(selector->getSelectedViewId(), -1);
    EXPECT_TRUE(selector->getTabs().empty());
    ASSERT_NE(selector->getSizer(), nullptr);

    selector->setData(selectorData(area->getViews()));
    std::vector<int> ids;
    std::vector<wxString> labels;
    for (KaGroupedButton* tab : selector->getTabs()) {
        ids.push_back(tab->GetId());
        labels.push_back(tab->getLabelText());
        EXPECT_EQ(tab->GetParent(), selector);
    }
    EXPECT_EQ(ids, (std::vector<int>{TEXT, SELECTION, AI_DIALOG, SUMMARY, TABLE, SEARCH}));
    EXPECT_EQ(labels, (std::vector<wxString>{"Text", "Selection", "<em>AI</em> dialog", "Summary",
                                             "Table", "Search"}));
    EXPECT_EQ(selector->getSelectedViewId(), TEXT);
    EXPECT_EQ(selector->getSelectedView(), view(TEXT));
    EXPECT_EQ(selectedTabs(), std::vector<int>{TEXT});
    EXPECT_EQ(shownViews(), std::vector<int>{TEXT}) << "the selector marks the views";
    EXPECT_EQ(selectedCount, 1);
    EXPECT_EQ(selector->getTab(SEARCH), selector->getTabs().back());
    EXPECT_EQ(selector->getTab(999), nullptr);
    // The trailing tab stands behind a stretching spacer.
    const auto& items = selector->getSizer()->GetChildren();
    // Five main tabs at 0 to 4, the spacer at 5 and the search tab at 6. The spacer takes the free
    // width and so pushes the search tab to the right end.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_TRUE(items[5]->IsSpacer());
    EXPECT_EQ(items[5]->GetProportion(), 1);

    // Selecting the text view again by id changes nothing.
    selector->setSelectedView(TEXT);
    EXPECT_EQ(selectedCount, 1);
}

/// One edge case: the selected view before, what is done, and what must hold after.
struct EdgeCase {
    const char* name;
    int selectedBefore;
    // Runs after `selectedBefore` is selected and the counter is zero, so `raised` counts what
    // this step alone causes.
    std::function<void(ViewSelectorTest&)> act;
    int selectedAfter;
    int raised;
    std::vector<int> tabsShown;
    // False means the buttons are not compared, not that they must differ.
    bool sameButtons = false;
};

TEST_F(ViewSelectorTest, EdgeCasesOfDataSelectionEnablingAndClicks) {
    const std::vector<int> allTabs{TEXT, SELECTION, AI_DIALOG, SUMMARY, TABLE, SEARCH};
    const std::vector<int> withoutAI{TEXT, SELECTION, SUMMARY, TABLE, SEARCH};
    // A simulated pointer click needs the tab on the display, so the frame is shown first.
    auto click = [](ViewSelectorTest& t, int id) {
        t.show();
        clickAt(t.sim, centreOf(t.selector->getTab(id)));
        processEvents();
    };
    const std::vector<EdgeCase> cases{
        {"an equal record keeps the very same buttons and raises nothing", TABLE,
         [](ViewSelectorTest& t) { t.selector->setData(selectorData(t.area->getViews())); }, TABLE,
         0, allTabs, true},
        {"table selected, a record without the AI dialog view keeps the table tab", TABLE,
         [](ViewSelectorTest& t) { t.selector->setData(selectorData(t.area->getViews(), false)); },
         TABLE, 0, withoutAI},
        {"AI dialog selected, a record without it selects the text view once", AI_DIALOG,
         [](ViewSelectorTest& t) { t.selector->setData(selectorData(t.area->getViews(), false)); },
         TEXT, 1, withoutAI},
        {"only the text view enabled while the table is selected",
         TABLE,
         [](ViewSelectorTest& t) { t.selector->setEnabledViews({TEXT}); },
         TEXT,
         1,
         {TEXT}},
        {"all six enabled again show the tabs and keep the text view", TABLE,
         [](ViewSelectorTest& t) {
             // Enabling the text view alone moves the selection from the table to it and raises 1,
             // as in the case before. The reset leaves the second call to be counted, which raises
             // 0 because the text view is still enabled.
             t.selector->setEnabledViews({TEXT});
             t.selectedCount = 0;
             t.selector->setEnabledViews(ALL);
         },
         TEXT, 0, allTabs},
        {"a click on the selected tab raises nothing", TABLE,
         [&](ViewSelectorTest& t) { click(t, TABLE); }, TABLE, 0, allTabs},
        {"a click on another tab selects it once", TABLE,
         [&](ViewSelectorTest& t) {
             click(t, SUMMARY);
             // The click may take effect after processEvents(), so its selection is awaited. A
             // failed ASSERT leaves the lambda, not the test.
             ASSERT_TRUE(waitFor([&t] { return t.selectedCount == 1; }));
         },
         SUMMARY, 1, allTabs},
        {"an id without a view changes nothing", TABLE,
         [](ViewSelectorTest& t) { t.selector->setSelectedView(999); }, TABLE, 0, allTabs},
        {"no view changes nothing", TABLE,
         [](ViewSelectorTest& t) { t.selector->setSelectedView(static_cast<View*>(nullptr)); },
         TABLE, 0, allTabs},
        {"a disabled view changes nothing", TABLE,
         [](ViewSelectorTest& t) {
             // Disabled on the view itself and not through setEnabledViews(), so the tab stays
             // shown and all six are expected. Both overloads, by id and by pointer, must refuse
             // the view.
             t.view(SUMMARY)->setViewEnabled(false);
             t.selector->setSelectedView(SUMMARY);
             t.selector->setSelectedView(t.view(SUMMARY));
         },
         TABLE, 0, allTabs},
        {"no tabs change nothing",
         TABLE,
         [](ViewSelectorTest& t) {
             // clear() removes the tabs but keeps the selected id, so TABLE is still expected with
             // no tab in the row.
             t.selector->clear();
             t.selector->setSelectedView(TEXT);
             t.selector->setNextSelectedView(true);
         },
         TABLE,
         0,
         {}},
        {"a record with no tabs at all",
         TABLE,
         [](ViewSelectorTest& t) {
             // The views are known here but no tab ids are given, so selecting the text view by an
             // id that has a view still changes nothing.
             ViewSelectorData none;
             none.views = t.area->getViews();
             t.selector->setData(none);
             t.selector->setSelectedView(TEXT);
         },
         TABLE,
         0,
         {}},
        {"ids without a view get no tab", TABLE,
         [](ViewSelectorTest& t) {
             ViewSelectorData data = selectorData(t.area->getViews());
             // 999 goes between the first two ids of the main row and 998 behind the trailing
             // search tab. Neither has a view, so the row must come out as the usual six.
             data.tabIds.insert(data.tabIds.begin() + 1, 999);
             data.trailingTabIds.push_back(998);
             t.selector->setData(data);
         },
         TABLE, 0, allTabs},
        {"an empty record after a full one",
         TABLE,
         [](ViewSelectorTest& t) {
             // Neither views nor tabs are left, so selectFirstEnabledView() finds nothing to
             // choose and the selected id stays as it was.
             t.selector->setData(ViewSelectorData{});
             t.selector->setEnabledViews({});
             t.selector->selectFirstEnabledView();
         },
         TABLE,
         0,
         {}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        selector->setSelectedView(c.selectedBefore);
        ASSERT_EQ(selector->getSelectedViewId(), c.selectedBefore);
        const std::vector<KaGroupedButton*> before = selector->getTabs();
        selectedCount = 0;
        c.act(*this);
        EXPECT_EQ(selector->getSelectedViewId(), c.selectedAfter);
        EXPECT_EQ(selectedCount, c.raised);
        EXPECT_EQ(shownTabs(), c.tabsShown);
        if (c.sameButtons) {
            EXPECT_EQ(selector->getTabs(), before);
        }
        // With an empty row no tab can be drawn as selected, so the check is left out although the
        // selected id may still be set.
        if (!selector->getTabs().empty() && selector->getTab(c.selectedAfter)) {
            EXPECT_EQ(selectedTabs(), std::vector<int>{c.selectedAfter}) << "one tab drawn";
        }
        EXPECT_EQ(assertCount(), 0);
    }
}

TEST_F(ViewSelectorTest, ARebuildKeepsTheSelectionMarkedOnTheNewTabs) {
    fresh();
    selector->setSelectedView(TABLE);
    // A weak reference turns null when its window is destroyed, which a raw pointer cannot show.
    std::vector<wxWeakRef<KaGroupedButton>> old;
    for (KaGroupedButton* tab : selector->getTabs())
        old.emplace_back(tab);
    selector->setData(selectorData(area->getViews(), false));
    for (const auto& tab : old)
        EXPECT_FALSE(tab) << "the old buttons are destroyed";
    EXPECT_EQ(selectedTabs(), std::vector<int>{TABLE});
    // Five tabs are left without the AI dialog. The spacer is a sizer item but no window, hence 5
    // children and 6 items.
    EXPECT_EQ(selector->GetChildren().size(), 5u);
    EXPECT_EQ(selector->getSizer()->GetChildren().size(), 6u);
}

/// One stepping case: the selected view before (-1: none), the enabled views, the direction,
/// and the view selected after.
struct StepCase {
    const char* name;
    int selectedBefore;
    std::vector<int> enabled;
    bool forward;
    int selectedAfter;
    int raised;
};

TEST_F(ViewSelectorTest, Stepping) {
    // Steps follow the row TEXT, SELECTION, AI_DIALOG, SUMMARY, TABLE, SEARCH and wrap at both
    // ends. Backward from TEXT with TEXT and SUMMARY enabled, the walk passes SEARCH and TABLE,
    // both disabled, and stops at SUMMARY.
    const std::vector<StepCase> cases{
        {"forward from the table tab to the trailing search tab", TABLE, ALL, true, SEARCH, 1},
        {"forward from the search tab wraps to the text tab", SEARCH, ALL, true, TEXT, 1},
        {"backward from the text tab wraps to the search tab", TEXT, ALL, false, SEARCH, 1},
        {"backward from the search tab to the table tab", SEARCH, ALL, false, TABLE, 1},
        {"forward within the main row", TEXT, ALL, true, SELECTION, 1},
        {"disabled views are skipped forward", TEXT, {TEXT, SUMMARY, SEARCH}, true, SUMMARY, 1},
        {"disabled views are skipped backward", TEXT, {TEXT, SUMMARY}, false, SUMMARY, 1},
        {"one enabled view: nothing", TEXT, {TEXT}, true, TEXT, 0},
        {"one enabled view backward: nothing", TEXT, {TEXT}, false, TEXT, 0},
        {"no tab selected, forward: the first enabled tab",
         -1,
         {SELECTION, TABLE},
         true,
         SELECTION,
         1},
        {"no tab selected, backward: the last enabled tab",
         -1,
         {SELECTION, TABLE},
         false,
         TABLE,
         1},
        {"no tab selected, nothing enabled: one pass, nothing", -1, {}, true, -1, 0},
        {"no tab selected, nothing enabled backward: one pass, nothing", -1, {}, false, -1, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (frame) {
            frame->Destroy();
            processEvents();
        }
        build(ALL);
        // With every view disabled the first record selects nothing.
        if (c.selectedBefore == -1)
            for (const auto& [id, each] : area->getViews())
                each->setViewEnabled(false);
        selector->setData(selectorData(area->getViews()));
        if (c.selectedBefore != -1)
            selector->setSelectedView(c.selectedBefore);
        // Applied after the selection: the view chosen before is in the enabled list of its case
        // and stays selected. With none selected, enabling views must not select one, which the
        // assertion below checks.
        selector->setEnabledViews(c.enabled);
        if (c.selectedBefore != -1)
            ASSERT_EQ(selector->getSelectedViewId(), c.selectedBefore);
        else
            ASSERT_TRUE(selectedTabs().empty());
        selectedCount = 0;
        {
            // The block ends the guard right after the call. A walk that found no enabled tab and
            // kept going round would be stopped after 20 seconds.
            HangGuard guard("setNextSelectedView");
            selector->setNextSelectedView(c.forward);
        }
        EXPECT_EQ(selector->getSelectedViewId(), c.selectedAfter);
        EXPECT_EQ(selectedCount, c.raised);
    }
}

TEST_F(ViewSelectorTest, SteppingForwardVisitsEveryEnabledTabOnceAPass) {
    fresh();
    selector->setEnabledViews({TEXT, AI_DIALOG, TABLE, SEARCH});
    std::vector<int> visited;
    // Bounded: twice the number of tabs, so that a walk that stops moving fails here.
    for (int i = 0; i < 12 && visited.size() < 8; ++i) {
        selector->setNextSelectedView(true);
        visited.push_back(selector->getSelectedViewId());
    }
    // Eight steps are two passes over the four enabled tabs. TEXT comes last in a pass because the
    // walk starts from it, and SELECTION and SUMMARY are skipped.
    EXPECT_EQ(visited,
              (std::vector<int>{AI_DIALOG, TABLE, SEARCH, TEXT, AI_DIALOG, TABLE, SEARCH, TEXT}));
}

TEST_F(ViewSelectorTest, TheAIDialogTabEmphasisesAIInItsColour) {
    fresh();
    show();
    KaGroupedButton* ai = selector->getTab(AI_DIALOG);
    // This is the summary tab, not the text tab: it is not selected and its label has no markup,
    // so it serves as the comparison without the AI colour.
    KaGroupedButton* text = selector->getTab(SUMMARY);
    ASSERT_TRUE(ai && text);
    EXPECT_EQ(ai->getEmphasisStyles()->getForegroundColor(), AI_WORD_CLR);
    const wxColour label = ai->determineTextColor();
    ASSERT_GT(std::abs(label.Red() - AI_WORD_CLR.Red()) +
                  std::abs(label.Green() - AI_WORD_CLR.Green()) +
                  std::abs(label.Blue() - AI_WORD_CLR.Blue()),
              100)
        << "the colours must differ for the check to mean anything";
    const wxImage image = drawToImage(ai);
    const wxRect all(0, 0, image.GetWidth(), image.GetHeight());
    // Columns with pixels of each colour.
    int aiLast = -1, labelFirst = image.GetWidth(), aiPixels = 0, labelPixels = 0;
    // Scans columns one pixel wide from left to right: `aiLast` ends as the rightmost column with
    // the AI colour, `labelFirst` as the leftmost with the label colour.
    for (int x = 0; x < image.GetWidth(); ++x) {
        const int inAI = countNear(image, wxRect(x, 0, 1, image.GetHeight()), AI_WORD_CLR, 30);
        const int inLabel = countNear(image, wxRect(x, 0, 1, image.GetHeight()), label, 30);
        aiPixels += inAI;
        labelPixels += inLabel;
        if (inAI)
            aiLast = x;
        if (inLabel && x < labelFirst)
            labelFirst = x;
    }
    // The order check needs these counts beside it: with nothing drawn `aiLast` would be -1 and
    // `labelFirst` the image width, and the order would hold.
    EXPECT_GT(aiPixels, 10) << "\"AI\" is drawn in the AI colour";
    EXPECT_GT(labelPixels, 10) << "\" dialog\" is drawn in the label colour";
    EXPECT_LT(aiLast, labelFirst) << "the AI colour only left of the rest";
    // Another tab shows no AI colour.
    EXPECT_EQ(countNear(drawToImage(text), all, AI_WORD_CLR, 30), 0);
}

TEST_F(ViewSelectorTest, TheSearchTabStaysAtTheRightEnd) {
    // Two widths show that the tab's place follows the window and is not a fixed position.
    for (int width : {700, 1300}) {
        SCOPED_TRACE(width);
        fresh(true, wxSize(width, 400));
        show();
        selector->Layout();
        KaGroupedButton* search = selector->getTab(SEARCH);
        ASSERT_TRUE(waitFor([&] { return selector->GetClientSize().x > 0; }));
        // GetRight() is the last pixel inside the rectangle: a client width of 700 makes it 699.
        EXPECT_EQ(search->GetRect().GetRight(), selector->GetClientSize().x - 1);
        EXPECT_LT(selector->getTab(TABLE)->GetRect().GetRight(), search->GetRect().GetLeft());
    }
}

TEST_F(ViewSelectorTest, OnlyTheSearchTabTakesTheFocus) {
    fresh();
    show();
    for (KaGroupedButton* tab : selector->getTabs())
        EXPECT_EQ(tab->AcceptsFocus(), tab->GetId() == SEARCH) << tab->GetId();
    // Tab through the frame: the focus passes the search tab and the shown view's fields, never
    // a tab of the main row.
    focusOn(view(TEXT)->field);
    std::vector<wxWindow*> visited;
    for (int i = 0; i < 6; ++i) {
        wxWindow* before = wxWindow::FindFocus();
        sim.Char(WXK_TAB);
        // The focus changes after the event loop has handled the key, so the change is awaited; a
        // Tab press that moves nothing fails here.
        ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() != before; }));
        visited.push_back(wxWindow::FindFocus());
    }
    EXPECT_NE(std::count(visited.begin(), visited.end(), selector->getTab(SEARCH)), 0);
    for (KaGroupedButton* tab : selector->getTabs())
        if (tab->GetId() != SEARCH) {
            EXPECT_EQ(std::count(visited.begin(), visited.end(), tab), 0) << tab->GetId();
        }
}

TEST_F(ViewSelectorTest, ScreenshotOfTheTabRow) {
    if (frame)
        frame->Destroy();
    build({TEXT, AI_DIALOG, TABLE, SEARCH}, wxSize(760, 200));
    ViewSelectorData data;
    data.views = area->getViews();
    data.tabIds = {TEXT, AI_DIALOG, TABLE};
    data.trailingTabIds = {SEARCH};
    selector->setData(data);
    show();
    // Refresh() marks the row for repainting and Update() paints it at once, so the screen holds
    // the current row before it is copied.
    selector->Refresh();
    selector->Update();
    processEvents();
    // Hides the fixture's `area` from here on. Screen coordinates are needed because the pixels
    // are read from the screen DC.
    const wxRect area = selector->GetScreenRect();
    wxBitmap bitmap(area.width, area.height, 24);
    {
        // The block ends the memory DC and so releases the bitmap, which must not be selected in a
        // DC when it is converted.
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    const auto file = artifactDir() / "views-tab-row.png";
    // No pixels are compared: the check fails when the picture cannot be saved.
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG));
}

} // namespace
