#pragma once

// Shared pieces of the view framework's tests: a test view that records what is done to it, the
// six views' ids and label keys, and a frame with a view selector above a view panel area.

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "views/ViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"
#include "views/ViewSelectorViewAreaController.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

namespace katest {

constexpr int TEXT = TEXT_VIEW_ID;
constexpr int SELECTION = SELECTION_VIEW_ID;
constexpr int AI_DIALOG = AI_DIALOG_VIEW_ID;
constexpr int SUMMARY = SUMMARY_VIEW_ID;
constexpr int TABLE = TABLE_VIEW_ID;
constexpr int SEARCH = SEARCH_VIEW_ID;

/// What happened to the test views, in order ("reset 371", "doSetActive 371 on", ...).
struct ViewLog {
    std::vector<std::string> calls;
};

/// A view with a text field (its default focus window) and a second field; records its hooks
/// and the state it saw when `doSetActive` ran, and counts its size events.
class TestView : public View {
public:
    /// Without fields the view has no focus windows and no child that takes the focus.
    static TestView* create(wxWindow* parent, int id, const char* labelKey, ViewLog* log,
                            bool withFields = true) {
        auto* view = new TestView(parent, id, labelKey, log, withFields);
        view->initControllers();
        view->createComponents();
        view->connectComponents();
        view->initComponents();
        view->initialized = true;
        return view;
    }

    void reset() override { note("reset"); }
    void initControllers() override {}
    void createComponents() override {
        data.title = uiText(labelKey);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            ++sizeEvents;
            event.Skip();
        });
        if (!withFields)
            return;
        field = new wxTextCtrl(this, wxID_ANY, "field");
        other = new wxTextCtrl(this, wxID_ANY, "other");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(field, 0, wxEXPAND);
        sizer->Add(other, 0, wxEXPAND);
        SetSizer(sizer);
    }
    void connectComponents() override {}
    void initComponents() override { setDefaultFocusWindow(field); }

    bool ready() const { return initialized; }

    wxTextCtrl* field = nullptr;
    wxTextCtrl* other = nullptr;
    int sizeEvents = 0;
    /// The active flag as `doSetActive` saw it, one entry per call.
    std::vector<bool> activeSeenByHook;
    std::vector<bool> hookCalls;

protected:
    void doSetActive(bool active) override {
        activeSeenByHook.push_back(isActive());
        hookCalls.push_back(active);
        note(active ? "activate" : "deactivate");
    }

private:
    TestView(wxWindow* parent, int id, const char* labelKey, ViewLog* log, bool withFields)
        : View(parent, id), labelKey(labelKey), log(log), withFields(withFields) {}
    void note(const char* what) {
        if (log)
            log->calls.push_back(std::string(what) + " " + std::to_string(GetId()));
    }

    const char* labelKey;
    ViewLog* log;
    bool withFields;
};

/// The six views with their label keys, in ascending id order.
struct ViewKind {
    int id;
    const char* labelKey;
};
inline const std::vector<ViewKind>& sixViews() {
    static const std::vector<ViewKind> kinds{
        {AI_DIALOG, I18N_VIEW_AI_DIALOG}, {SEARCH, I18N_VIEW_SEARCH},
        {SELECTION, I18N_VIEW_SELECTION}, {SUMMARY, I18N_VIEW_SUMMARY},
        {TABLE, I18N_VIEW_TABLE},         {TEXT, I18N_VIEW_TEXT},
    };
    return kinds;
}

/// Factories of test views for the given ids (of `sixViews`).
inline std::vector<ViewFactory> testFactories(const std::vector<int>& ids, ViewLog* log) {
    std::vector<ViewFactory> factories;
    for (int id : ids)
        for (const ViewKind& kind : sixViews())
            if (kind.id == id)
                factories.push_back({id, [id, key = kind.labelKey, log](wxWindow* parent) {
                                         return static_cast<View*>(
                                             TestView::create(parent, id, key, log));
                                     }});
    return factories;
}

/// The record the main window makes: main row 371, 360, (356), 366, 368; trailing 358.
inline ViewSelectorData selectorData(const std::map<int, View*>& views, bool withAIDialog = true) {
    ViewSelectorData data;
    std::map<int, View*> kept = views;
    if (!withAIDialog)
        kept.erase(AI_DIALOG);
    data.views = kept;
    for (int id : {TEXT, SELECTION, AI_DIALOG, SUMMARY, TABLE})
        if (id != AI_DIALOG || withAIDialog)
            data.tabIds.push_back(id);
    data.trailingTabIds = {SEARCH};
    return data;
}

/// The frame's sizer: the selector above the panel area, which takes the rest.
inline void stackSelectorAboveArea(wxFrame* frame, ViewSelector* selector, ViewPanelArea* area) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(selector, 0, wxEXPAND);
    sizer->Add(area, 1, wxEXPAND);
    frame->SetSizer(sizer);
}

/// The view-switching controller over the selector and the area, connected before the first
/// record, as the main window does it.
inline std::unique_ptr<ViewSelectorViewAreaController>
connectSwitching(ViewSelector* selector, ViewPanelArea* area, const HotkeyManager* hotkeys) {
    auto controller = std::make_unique<ViewSelectorViewAreaController>(hotkeys);
    controller->setViewPanelArea(area);
    controller->setViewSelector(selector);
    return controller;
}

/// Gives the selector the area's views with the tabs of the main row and the trailing ones.
inline void showTabs(ViewSelector* selector, ViewPanelArea* area, std::vector<int> tabIds,
                     std::vector<int> trailingTabIds = {}) {
    ViewSelectorData data;
    data.views = area->getViews();
    data.tabIds = std::move(tabIds);
    data.trailingTabIds = std::move(trailingTabIds);
    selector->setData(data);
}

/// A frame with a view selector (id 277) above a view panel area (id 357) of test views,
/// shown at (40, 40); the English texts are installed.
class ViewFrameFixture : public ::testing::Test {
public: // the case tables reach the fixture
    void build(const std::vector<int>& ids, wxSize size = wxSize(900, 500)) {
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(40, 40), size);
        selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
        area = ViewPanelArea::create(frame, testFactories(ids, &log));
        stackSelectorAboveArea(frame, selector, area);
        selectorConnection = selector->connectViewSelectorAction(
            ViewSelectorAction::VIEW_SELECTED, &ViewFrameFixture::onSelected, this);
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        processEvents();
    }
    SlotResult onSelected(ViewSelectorActionSlotData) {
        ++selectedCount;
        return SlotResult::NEXT_SLOT;
    }
    TestView* view(int id) const { return static_cast<TestView*>(area->getView(id)); }
    void show() { ASSERT_TRUE(showAndWait(frame)); }
    /// Shows the frame and gives it the keyboard: activated by the window manager where one
    /// runs, else the pointer rests on it (without one the keyboard follows the pointer).
    void takeKeyboard() {
        show();
        if (std::getenv("KA_WINDOW_MANAGER")) {
            frame->Raise();
            ASSERT_TRUE(waitFor([this] { return frame->IsActive(); }));
        } else {
            sim.MouseMove(centreOf(area));
            ASSERT_TRUE(waitFor([this] { return wxGetMousePosition() == centreOf(area); }));
        }
    }
    void focus(wxWindow* window) {
        window->SetFocus();
        ASSERT_TRUE(waitFor([window] { return wxWindow::FindFocus() == window; }));
    }
    /// Shows the frame, gives it the keyboard and puts the focus on the window.
    void focusOn(wxWindow* window) {
        takeKeyboard();
        focus(window);
    }

    EnglishTexts texts;
    ViewLog log;
    wxFrame* frame = nullptr;
    ViewSelector* selector = nullptr;
    ScopedHubConnection selectorConnection;
    ViewPanelArea* area = nullptr;
    int selectedCount = 0;
    wxUIActionSimulator sim;
};

} // namespace katest
