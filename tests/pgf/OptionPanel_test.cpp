/*
 * Shows an option panel in a real frame and checks its height limit, selection, focus and
 * scrolling. The fixture fills the sizer of the canvas with rows, sets the limit and lays the
 * canvas out, and only then are row positions meaningful. Expected heights are read from the rows
 * themselves and not written as pixels, so they hold for different fonts. The frame owns the
 * windows, while the option data stays with the fixture and has to outlive the rows that point to
 * it.
 */
#include "common/gui_test_app.h"
#include "gui/DropDownOption.h"
#include "gui/ScrollBar.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <vector>

namespace {

// A panel of option rows in a frame; the options' data belong to the test, as to any host.
class OptionPanelTest : public ::testing::Test {
protected:
    OptionPanelTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "options", wxPoint(40, 40), wxSize(320, 400));
        panel = new KaOptionPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
    }
    ~OptionPanelTest() override {
        // Destroying a frame is put off until events are handled, so they are processed here. The
        // option data is a member and goes only after this body, when the rows no longer need it.
        frame->Destroy();
        katest::processEvents();
    }
    // Returns plain pointers for comparing. The sizer holds the rows, so they must not be used
    // after the panel is cleared.
    std::vector<PaintedOption*> fill(int count, int maxItems) {
        std::vector<PaintedOption*> rows;
        auto* root = panel->getCanvas()->getSizer();
        for (int i = 0; i < count; ++i) {
            data.push_back(std::make_unique<DropDownOption>(wxString::Format("Option %d", i)));
            rows.push_back(new PaintedOption(data.back().get(), Theme::DROPDOWN_OPTION));
            root->addPainted(rows.back());
        }
        // Set after the rows are added and before the layout, so the layout sees both the rows and
        // the limit. A value of -1 means no limit.
        panel->setScalableMaxItems(BaseSize<int>(maxItems));
        panel->getCanvas()->reLayout(300);
        return rows;
    }
    // Gives the first y below a row. GetBottom names the last pixel inside the rectangle, hence
    // the + 1. An index beyond the last row gives -1.
    int bottomOf(std::size_t index) {
        std::size_t i = 0;
        for (const PaintedSizerItem& item : *panel->getCanvas()->getSizer())
            if (i++ == index)
                return item.getLayoutResult().getClientBoundaries().GetBottom() + 1;
        return -1;
    }

    wxFrame* frame;
    KaOptionPanel* panel;
    std::vector<std::unique_ptr<DropDownOption>> data;
};

TEST_F(OptionPanelTest, AtMostMaxItemsRowsHighWithTheBarShown) {
    ASSERT_TRUE(katest::showAndWait(frame));
    fill(8, 5);
    KaOptionCanvas* canvas = panel->getCanvas();
    EXPECT_TRUE(canvas->hasToScroll());
    // Rules out the -1 of a missing row, which would make the comparison below meaningless.
    EXPECT_GT(bottomOf(4), 0);
    EXPECT_EQ(canvas->GetBestSize().y, bottomOf(4)) << "the room of the first five options";
    EXPECT_TRUE(panel->getScrollBar()->IsShown());
}

TEST_F(OptionPanelTest, AllRowsAndNoBarWhenTheyFit) {
    ASSERT_TRUE(katest::showAndWait(frame));
    // Exactly as many rows as the limit allows, the border case in which nothing may scroll yet.
    fill(5, 5);
    EXPECT_FALSE(panel->getCanvas()->hasToScroll());
    EXPECT_EQ(panel->getCanvas()->GetBestSize().y, bottomOf(4));
    EXPECT_FALSE(panel->getScrollBar()->IsShown());

    // Without a limit nothing ever scrolls.
    panel->setScalableMaxItems(BaseSize<int>(-1));
    EXPECT_FALSE(panel->getCanvas()->hasToScroll());
}

TEST_F(OptionPanelTest, SelectionAndFocusWrapAroundAndSkipFilteredOptions) {
    ASSERT_TRUE(katest::showAndWait(frame));
    const std::vector<PaintedOption*> rows = fill(3, -1);
    EXPECT_EQ(panel->getOptions().size(), 3u);
    EXPECT_EQ(panel->selectNext(true), rows[0]) << "a panel without filter takes every option";
    // Going back from the first row wraps around to the last, and the row selected before loses
    // its selection.
    EXPECT_EQ(panel->selectNext(false), rows[2]);
    EXPECT_EQ(panel->getSelectedPainted(), rows[2]);
    EXPECT_FALSE(rows[0]->isSelected());

    // The filter refers to the local list of rows, so it may only be used while this test runs.
    panel->setFocusableFilter([&](Painted* p) { return p != rows[1]; });
    panel->focus(rows[0]);
    // Starting at row 0, the rejected row 1 is skipped and row 2 is taken.
    EXPECT_EQ(panel->focusNext(true), rows[2]);
    EXPECT_EQ(panel->getFocusedPainted(), rows[2]);
    panel->setFocusableFilter(nullptr);
    EXPECT_EQ(panel->focusNext(false), rows[1]) << "an empty filter restores the default";

    panel->setSelectableFilter([](Painted*) { return false; });
    // With no row accepted the search has to end after one round instead of circling on.
    EXPECT_EQ(panel->selectNext(true), nullptr);
    EXPECT_EQ(panel->getSelectedPainted(), rows[2]) << "the selection stays";

    panel->focus(rows[0]);
    rows[1]->setFocusable(false);
    // Focusing a row that refuses it does not leave the focus on row 0 but takes it away.
    panel->focus(rows[1]);
    EXPECT_EQ(panel->getFocusedPainted(), nullptr) << "an element that is not focusable";

    // A cleared panel holds no option any more, so nothing is selected or focused.
    panel->select(rows[0]);
    panel->clear();
    EXPECT_EQ(panel->getSelectedPainted(), nullptr);
    EXPECT_EQ(panel->getFocusedPainted(), nullptr);
    EXPECT_TRUE(panel->getOptions().empty());
}

TEST_F(OptionPanelTest, ScrollingToTheSelectionLeavesAVisibleOptionAlone) {
    ASSERT_TRUE(katest::showAndWait(frame));
    const std::vector<PaintedOption*> rows = fill(30, 5);
    panel->getCanvas()->reLayout(300);
    // Pending events are handled before the bar and the client size are read.
    katest::processEvents();
    ScrollBar* bar = panel->getScrollBar();
    ASSERT_TRUE(bar->IsShown());
    ASSERT_LT(panel->getCanvas()->GetClientSize().y, bottomOf(29)) << "the list must scroll";

    // Row 1 lies within the five visible rows, row 25 of 30 far below them.
    panel->select(rows[1]);
    panel->scrollToSelected();
    EXPECT_EQ(bar->getScrollPosition(), 0) << "a visible option leaves the list alone";

    panel->select(rows[25]);
    panel->scrollToSelected();
    const int moved = bar->getScrollPosition();
    EXPECT_GT(moved, 0) << "an option out of view is brought in";
    // A second call must find the row already in view and not move the list again.
    panel->scrollToSelected();
    EXPECT_EQ(bar->getScrollPosition(), moved) << "and then stays where it is";
}

} // namespace
