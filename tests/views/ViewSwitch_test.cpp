// Switching views through a selector, a panel area and the view-switching controller over test
// views: activation, focus memory, the view hotkeys, and the controller's lifetime. The focus
// cases also run on a display with a window manager (views.window_manager).
#include "views/ViewSelectorViewAreaController.h"

#include "ViewTestSupport.h"
#include "common/pointer_input.h"
#include "common/test_env.h"
#include "gui/GlobalEventManager.h"
#include "input/HotkeyManager.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace katest;

/// Four test views (text, summary, table, search) under a selector and a panel area, with the
/// controller connected before the first record, as the main window does it.
class ViewSwitchTest : public ViewFrameFixture {
public: // the case tables reach the fixture
    void SetUp() override {
        hotkeys.init(Converter::stdPath2wxstr(dir.path()) + "/");
        build({TEXT, SUMMARY, TABLE, SEARCH});
        controller = connectSwitching(selector, area, &hotkeys);
        showTabs(selector, area, {TEXT, SUMMARY, TABLE}, {SEARCH});
    }
    void TearDown() override {
        controller.reset();
        ViewFrameFixture::TearDown();
    }
    /// Waits until the focus is on the window, then reports where it is.
    static wxWindow* focusAfterSwitch(wxWindow* expected) {
        waitFor([expected] { return wxWindow::FindFocus() == expected; });
        return wxWindow::FindFocus();
    }

    TempDir dir;
    HotkeyManager hotkeys;
    std::unique_ptr<ViewSelectorViewAreaController> controller;
};

TEST_F(ViewSwitchTest, TheOldViewIsDeactivatedTheNewOneActivatedAndShown) {
    EXPECT_EQ(controller->getShownView(), view(TEXT)) << "the first record activates";
    EXPECT_TRUE(view(TEXT)->isActive());
    EXPECT_EQ(area->getShownView(), view(TEXT));
    EXPECT_EQ(log.calls, std::vector<std::string>{"activate 371"});

    log.calls.clear();
    selector->setSelectedView(TABLE);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"deactivate 371", "activate 368"}));
    EXPECT_FALSE(view(TEXT)->isActive());
    EXPECT_TRUE(view(TABLE)->isActive());
    EXPECT_EQ(area->getShownView(), view(TABLE));
    EXPECT_FALSE(view(TEXT)->IsShown());
    EXPECT_TRUE(view(TABLE)->IsShown());
    for (int id : {SUMMARY, SEARCH})
        EXPECT_FALSE(view(id)->isActive() || view(id)->IsShown()) << id;

    // Selecting the shown view again changes nothing.
    log.calls.clear();
    selector->setSelectedView(TABLE);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(ViewSwitchTest, FocusOrder) {
    takeKeyboard();
    struct Case {
        const char* name;
        int id;
        std::function<void(ViewSwitchTest&, TestView&)> prepare;
        std::function<wxWindow*(TestView&)> expected;
    };
    // Each case leaves a view with the focus on its second field, does something while another
    // view is shown, and comes back.
    const std::vector<Case> cases{
        {"the forced window wins over the remembered one", SUMMARY,
         [](ViewSwitchTest&, TestView& v) { v.setForcedFocusWindow(v.field); },
         [](TestView& v) { return v.field; }},
        {"the remembered window", TABLE, [](ViewSwitchTest&, TestView&) {},
         [](TestView& v) { return v.other; }},
        {"a remembered window destroyed meanwhile gives the default one", SEARCH,
         [](ViewSwitchTest&, TestView& v) {
             v.other->Destroy();
             v.other = nullptr;
         },
         [](TestView& v) { return v.field; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestView& v = *view(c.id);
        selector->setSelectedView(c.id);
        EXPECT_EQ(focusAfterSwitch(v.field), v.field) << "the default window";
        focus(v.other);
        selector->setSelectedView(TEXT);
        EXPECT_EQ(focusAfterSwitch(view(TEXT)->field), view(TEXT)->field);
        EXPECT_EQ(controller->getRememberedFocus(&v), v.other);
        c.prepare(*this, v);
        selector->setSelectedView(c.id);
        wxWindow* expected = c.expected(v);
        EXPECT_EQ(focusAfterSwitch(expected), expected);
        selector->setSelectedView(TEXT);
    }
}

TEST_F(ViewSwitchTest, AViewWithoutFocusWindowsTakesTheFocusItself) {
    // A view of its own, entered under the summary's id in a second set-up.
    frame->Destroy();
    processEvents();
    frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(40, 40), wxSize(700, 400));
    selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
    area = ViewPanelArea::create(
        frame, {{TEXT,
                 [this](wxWindow* p) {
                     return static_cast<View*>(TestView::create(p, TEXT, I18N_VIEW_TEXT, &log));
                 }},
                {SUMMARY, [this](wxWindow* p) {
                     return static_cast<View*>(
                         TestView::create(p, SUMMARY, I18N_VIEW_SUMMARY, &log, false));
                 }}});
    stackSelectorAboveArea(frame, selector, area);
    controller = connectSwitching(selector, area, &hotkeys);
    showTabs(selector, area, {TEXT, SUMMARY});
    takeKeyboard();
    ASSERT_EQ(view(SUMMARY)->getDefaultFocusWindow(), nullptr);
    selector->setSelectedView(SUMMARY);
    EXPECT_EQ(focusAfterSwitch(view(SUMMARY)), view(SUMMARY));
}

TEST_F(ViewSwitchTest, TheForcedFieldOfASearchLikeViewHasTheFocusAgain) {
    takeKeyboard();
    TestView& search = *view(SEARCH);
    search.setForcedFocusWindow(search.field);
    selector->setSelectedView(SEARCH);
    EXPECT_EQ(focusAfterSwitch(search.field), search.field);
    focus(search.other);
    selector->setSelectedView(TABLE);
    EXPECT_EQ(focusAfterSwitch(view(TABLE)->field), view(TABLE)->field);
    selector->setSelectedView(SEARCH);
    EXPECT_EQ(focusAfterSwitch(search.field), search.field);
    EXPECT_EQ(controller->getRememberedFocus(&search), search.other) << "remembered, overridden";
}

TEST_F(ViewSwitchTest, TheEightHotkeys) {
    takeKeyboard();
    focus(view(TEXT)->field);
    struct Case {
        const char* name;
        int before;
        std::vector<int> enabled;
        int key;
        int modifiers;
        int after;
    };
    const std::vector<int> all{TEXT, SUMMARY, TABLE, SEARCH};
    const std::vector<Case> cases{
        {"KEY_VIEW_SUMMARY", TEXT, all, WXK_F4, wxMOD_CONTROL, SUMMARY},
        {"KEY_VIEW_DISTRIBUTION", TEXT, all, WXK_F5, wxMOD_CONTROL, TABLE},
        {"KEY_VIEW_SEARCH", TEXT, all, WXK_F6, wxMOD_CONTROL, SEARCH},
        {"KEY_VIEW_TEXT", SEARCH, all, WXK_F1, wxMOD_CONTROL, TEXT},
        {"KEY_VIEW_SELECTION: no such view here, nothing", TEXT, all, WXK_F2, wxMOD_CONTROL, TEXT},
        {"KEY_VIEW_AI_DIALOG: no such view here, nothing", TEXT, all, WXK_F3, wxMOD_CONTROL, TEXT},
        {"KEY_VIEW_FORWARD", TEXT, all, WXK_TAB, wxMOD_CONTROL, SUMMARY},
        {"KEY_VIEW_FORWARD wraps", SEARCH, all, WXK_TAB, wxMOD_CONTROL, TEXT},
        {"KEY_VIEW_BACKWARD wraps", TEXT, all, WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, SEARCH},
        {"KEY_VIEW_BACKWARD", SEARCH, all, WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, TABLE},
        {"disabled views are skipped", TEXT, {TEXT, SEARCH}, WXK_TAB, wxMOD_CONTROL, SEARCH},
        {"a disabled view's hotkey does nothing",
         TEXT,
         {TEXT, SEARCH},
         WXK_F5,
         wxMOD_CONTROL,
         TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selector->setEnabledViews(all);
        selector->setSelectedView(c.before);
        selector->setEnabledViews(c.enabled);
        ASSERT_EQ(selector->getSelectedViewId(), c.before);
        // Each view's default field takes the focus; it must see none of the hotkeys.
        wxTextCtrl* field = view(c.before)->field;
        ASSERT_EQ(focusAfterSwitch(field), field);
        field->ChangeValue("");
        sim.Char(c.key, c.modifiers);
        // A marker key that no hotkey takes shows when the keys have been dispatched.
        wxTextCtrl* now = view(c.after)->field;
        ASSERT_EQ(focusAfterSwitch(now), now);
        sim.Char('m');
        ASSERT_TRUE(waitFor([now] { return now->GetValue().EndsWith("m"); }));
        EXPECT_EQ(selector->getSelectedViewId(), c.after);
        EXPECT_EQ(now->GetValue(), "m") << "the hotkey did not reach the field, the marker did";
    }
}

TEST_F(ViewSwitchTest, HotkeysWithoutViewsOrDataChangeNothing) {
    // The controller answers keys through the global catchers; called directly here with the
    // events the toolkit would deliver.
    auto key = [](int code, int modifiers) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        return event;
    };
    ViewSwitchTest::TearDown();
    frame = nullptr;
    build({TEXT, TABLE});
    log.calls.clear();
    controller = connectSwitching(selector, area, &hotkeys);
    // Before the first record: consumed, nothing happens.
    const std::vector<std::pair<int, int>> keys{
        {WXK_F1, wxMOD_CONTROL}, {WXK_TAB, wxMOD_CONTROL}, {WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT}};
    for (auto [code, modifiers] : keys) {
        wxKeyEvent event = key(code, modifiers);
        EXPECT_FALSE(controller->handleEvent(event));
    }
    EXPECT_EQ(selector->getSelectedViewId(), -1);
    EXPECT_TRUE(log.calls.empty());
    // No view enabled.
    view(TEXT)->setViewEnabled(false);
    view(TABLE)->setViewEnabled(false);
    ViewSelectorData data;
    data.views = area->getViews();
    data.tabIds = {TEXT, TABLE};
    selector->setData(data);
    for (auto [code, modifiers] : keys) {
        wxKeyEvent event = key(code, modifiers);
        EXPECT_FALSE(controller->handleEvent(event));
    }
    EXPECT_EQ(selector->getSelectedViewId(), -1);
    EXPECT_TRUE(log.calls.empty());
    // Other keys and other event types pass on.
    wxKeyEvent plain = key('a', 0);
    EXPECT_TRUE(controller->handleEvent(plain));
    wxKeyEvent up = key(WXK_F1, wxMOD_CONTROL);
    up.SetEventType(wxEVT_KEY_UP);
    EXPECT_TRUE(controller->handleEvent(up));
}

TEST_F(ViewSwitchTest, SlotDataOfAnotherHubChangesNothing) {
    ViewSelectorActionObserveable other;
    log.calls.clear();
    EXPECT_EQ(controller->onViewSelected({&other}), SlotResult::NEXT_SLOT);
    EXPECT_EQ(controller->onViewSelected({nullptr}), SlotResult::NEXT_SLOT);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(controller->getShownView(), view(TEXT));
}

TEST_F(ViewSwitchTest, AShownViewDestroyedIsForgotten) {
    selector->setSelectedView(TABLE);
    ASSERT_EQ(controller->getShownView(), view(TABLE));
    view(TABLE)->Destroy();
    EXPECT_EQ(controller->getShownView(), nullptr);
    // The main window would give the selector a record without it.
    ViewSelectorData data;
    data.views = area->getViews();
    data.tabIds = {TEXT, SUMMARY};
    data.trailingTabIds = {SEARCH};
    log.calls.clear();
    selector->setData(data);
    EXPECT_EQ(log.calls, std::vector<std::string>{"activate 371"}) << "nothing to deactivate";
    EXPECT_EQ(controller->getShownView(), view(TEXT));
    EXPECT_EQ(area->getShownView(), view(TEXT));
}

TEST_F(ViewSwitchTest, AfterTheControllerIsDestroyedNothingOfItIsCalled) {
    takeKeyboard();
    const std::size_t catchers = GlobalEventManager::size();
    EXPECT_EQ(selector->slotCount(ViewSelectorAction::VIEW_SELECTED), 2u) << "fixture, controller";
    controller.reset();
    EXPECT_EQ(selector->slotCount(ViewSelectorAction::VIEW_SELECTED), 1u);
    EXPECT_EQ(static_cast<std::size_t>(GlobalEventManager::size()), catchers - 1);
    log.calls.clear();
    selector->setSelectedView(TABLE);
    EXPECT_TRUE(log.calls.empty()) << "nobody activates";
    // The view hotkeys now reach the focused field like any key.
    wxTextCtrl* field = view(TEXT)->field;
    focus(field);
    field->ChangeValue("");
    sim.Char(WXK_F1, wxMOD_CONTROL);
    sim.Char('m');
    ASSERT_TRUE(waitFor([field] { return field->GetValue().EndsWith("m"); }));
    EXPECT_EQ(selector->getSelectedViewId(), TABLE);
    EXPECT_TRUE(log.calls.empty());
}

} // namespace
