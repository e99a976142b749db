// The base of every view: its state after `create` and the order of the activation step.
#include "views/ViewArea.h"

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

using katest::TestView;

class ViewAreaTest : public ::testing::Test {
protected:
    ViewAreaTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(40, 40), wxSize(400, 300));
    }
    // Destroy() deletes the frame later, when events are processed. This runs in the destructor
    // body, so the frame and its views are gone before `texts` is destroyed.
    ~ViewAreaTest() override {
        frame->Destroy();
        katest::processEvents();
    }
    katest::EnglishTexts texts;
    wxFrame* frame;
};

TEST_F(ViewAreaTest, AfterCreateEnabledInactiveTitledAndReady) {
    for (const auto& kind : katest::sixViews()) {
        SCOPED_TRACE(kind.labelKey);
        // The six views share the frame as parent, which deletes them with itself, so none is
        // destroyed here.
        TestView* view = TestView::create(frame, kind.id, kind.labelKey, nullptr);
        EXPECT_TRUE(view->isViewEnabled());
        EXPECT_FALSE(view->isActive());
        EXPECT_TRUE(view->ready());
        EXPECT_EQ(view->GetId(), kind.id);
        EXPECT_EQ(view->GetParent(), frame);
        EXPECT_TRUE(view->HasFlag(wxWANTS_CHARS));
        EXPECT_EQ(view->GetName(), "panel");
        EXPECT_FALSE(view->getData().title.empty());
        EXPECT_EQ(view->getData().title, uiText(kind.labelKey));
        EXPECT_EQ(view->getForcedFocusWindow(), nullptr);
        EXPECT_EQ(view->getDefaultFocusWindow(), view->field);
    }
    // The English labels, the AI dialog's with its emphasis markup.
    EXPECT_EQ(uiText(I18N_VIEW_TEXT), "Text");
    EXPECT_EQ(uiText(I18N_VIEW_AI_DIALOG), "<em>AI</em> dialog");
}

TEST_F(ViewAreaTest, SetActiveRunsTheHookBeforeStoringAndPostsOneSizeEvent) {
    TestView* view = TestView::create(frame, katest::TEXT, I18N_VIEW_TEXT, nullptr);
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::processEvents();
    // Showing the frame causes size events of its own, so the count is taken after they are
    // processed.
    const int before = view->sizeEvents;

    view->setActive(true);
    EXPECT_EQ(view->sizeEvents, before) << "the size event is queued, not sent at once";
    ASSERT_EQ(view->hookCalls, std::vector<bool>{true});
    // The hook notes the active state at that moment, which is still the old value: false on
    // activation and, further down, true on deactivation.
    EXPECT_EQ(view->activeSeenByHook, std::vector<bool>{false}) << "the hook runs first";
    EXPECT_TRUE(view->isActive());
    ASSERT_TRUE(katest::waitFor([&] { return view->sizeEvents == before + 1; }));
    // One more pass lets a second queued event arrive; it would raise the count to before + 2.
    katest::processEvents();
    EXPECT_EQ(view->sizeEvents, before + 1) << "exactly one";

    view->setActive(false);
    EXPECT_EQ(view->hookCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(view->activeSeenByHook, (std::vector<bool>{false, true}));
    EXPECT_FALSE(view->isActive());
    ASSERT_TRUE(katest::waitFor([&] { return view->sizeEvents == before + 2; }));
}

} // namespace
