// The view panel area: creation and stacking order, showing one view, resetting all.
#include "views/ViewPanelArea.h"

#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "views/TextViewArea.h"

#include "ViewTestSupport.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

using namespace katest;

/// A vertical box sizer that counts its layouts (the panel area lays out through its sizer).
class CountingSizer : public wxBoxSizer {
public:
    CountingSizer() : wxBoxSizer(wxVERTICAL) {}
    void RepositionChildren(const wxSize& minSize) override {
        ++layouts;
        wxBoxSizer::RepositionChildren(minSize);
    }
    int layouts = 0;
};

class ViewPanelAreaTest : public ViewFrameFixture {};

TEST_F(ViewPanelAreaTest, CreatesInCreationOrderStacksInSizerOrderAllHidden) {
    // The factories are given in ascending id order; the area runs them in its own order.
    std::vector<int> created;
    std::vector<ViewFactory> factories =
        testFactories({AI_DIALOG, SEARCH, SELECTION, SUMMARY, TABLE, TEXT}, &log);
    for (ViewFactory& factory : factories)
        factory.create = [&created, inner = factory.create, id = factory.id](wxWindow* parent) {
            created.push_back(id);
            return inner(parent);
        };
    frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(40, 40), wxSize(600, 400));
    area = ViewPanelArea::create(frame, std::move(factories));

    EXPECT_EQ(created, (std::vector<int>{TEXT, SELECTION, AI_DIALOG, SUMMARY, SEARCH, TABLE}));
    EXPECT_EQ(area->GetId(), ViewPanelArea::WINDOW_ID);
    EXPECT_FALSE(area->isInitialized()) << "initComponents is not run, the flag stays false";
    std::vector<int> stacked;
    for (wxSizerItem* item : area->GetSizer()->GetChildren()) {
        EXPECT_EQ(item->GetProportion(), 1);
        EXPECT_TRUE(item->GetFlag() & wxEXPAND);
        stacked.push_back(item->GetWindow()->GetId());
    }
    EXPECT_EQ(stacked, (std::vector<int>{TEXT, AI_DIALOG, SELECTION, SUMMARY, SEARCH, TABLE}));
    ASSERT_EQ(area->getViews().size(), 6u);
    for (const auto& [id, view] : area->getViews()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(view->GetId(), id);
        EXPECT_EQ(view->GetParent(), area);
        EXPECT_FALSE(view->IsShown());
        EXPECT_TRUE(view->isViewEnabled());
        EXPECT_FALSE(view->isActive());
    }
    EXPECT_EQ(area->getShownView(), nullptr);
    EXPECT_EQ(area->getView(999), nullptr);
}

TEST_F(ViewPanelAreaTest, TheProgramsListHoldsOnlyLandedViews) {
    // The views that have landed: the text view so far. Its media bar reads the preferences.
    TempDir config;
    Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/");
    frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(40, 40), wxSize(600, 400));
    area = ViewPanelArea::create(frame);
    EXPECT_EQ(area->getViews().size(), ViewPanelArea::programViews().size());
    ASSERT_NE(dynamic_cast<TextViewArea*>(area->getView(TEXT)), nullptr);
    area->setShownView(TEXT);
    area->reset();
    EXPECT_EQ(area->getShownView(), area->getView(TEXT));
    frame->Destroy();
    frame = nullptr;
    processEvents();
    delete mainPrefs;
    mainPrefs = nullptr;
}

TEST_F(ViewPanelAreaTest, ShowingViews) {
    build({AI_DIALOG, SEARCH, SELECTION, SUMMARY, TABLE, TEXT});
    auto* counting = new CountingSizer;
    // Move the views into a counting sizer in the same order, so that layouts can be seen.
    std::vector<wxWindow*> order;
    for (wxSizerItem* item : area->GetSizer()->GetChildren())
        order.push_back(item->GetWindow());
    area->GetSizer()->Clear(false);
    for (wxWindow* window : order)
        counting->Add(window, 1, wxEXPAND);
    area->SetSizer(counting, true);
    show();

    // The first call hides nothing.
    area->setShownView(TABLE);
    EXPECT_EQ(area->getShownView(), view(TABLE));
    for (const auto& [id, each] : area->getViews())
        EXPECT_EQ(each->IsShown(), id == TABLE) << id;

    // The shown view's id again: hidden and shown again, laid out.
    int hides = 0;
    view(TABLE)->Bind(wxEVT_SHOW, [&hides](wxShowEvent& event) {
        hides += event.IsShown() ? 0 : 1;
        event.Skip();
    });
    int layouts = counting->layouts;
    area->setShownView(TABLE);
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(view(TABLE)->IsShown());
    EXPECT_GT(counting->layouts, layouts);

    // Another view: the old one hidden.
    area->setShownView(view(TEXT));
    EXPECT_FALSE(view(TABLE)->IsShown());
    EXPECT_TRUE(view(TEXT)->IsShown());
    EXPECT_EQ(area->getShownView(), view(TEXT));

    // An unknown id or none: nothing changes, nothing is laid out.
    layouts = counting->layouts;
    area->setShownView(999);
    area->setShownView(static_cast<View*>(nullptr));
    EXPECT_EQ(counting->layouts, layouts);
    EXPECT_EQ(area->getShownView(), view(TEXT));
    EXPECT_TRUE(view(TEXT)->IsShown());
}

TEST_F(ViewPanelAreaTest, ResetCallsEveryViewOnceInAscendingIdOrder) {
    build({TEXT, TABLE, SEARCH, SELECTION, SUMMARY, AI_DIALOG});
    area->setShownView(SEARCH);
    log.calls.clear();
    area->reset();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"reset 356", "reset 358", "reset 360",
                                                   "reset 366", "reset 368", "reset 371"}));
    EXPECT_EQ(area->getShownView(), view(SEARCH)) << "what is shown stays";
}

TEST_F(ViewPanelAreaTest, AViewDestroyedFirstIsForgotten) {
    build({TEXT, TABLE});
    area->setShownView(TABLE);
    view(TABLE)->Destroy();
    EXPECT_EQ(area->getView(TABLE), nullptr);
    EXPECT_EQ(area->getShownView(), nullptr);
    log.calls.clear();
    area->reset();
    EXPECT_EQ(log.calls, std::vector<std::string>{"reset 371"});
    area->setShownView(TEXT);
    EXPECT_TRUE(view(TEXT)->IsShown());
}

} // namespace
