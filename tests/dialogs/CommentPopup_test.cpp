/*
 * Drives a comment popup through real windows and checks its size, scrolling, placement and
 * closing. A test creates the popup with makePopup(), adds rows with fill(), then shows it either
 * directly through openPopup() or by a press on the trigger button. Rows point to options held by
 * the fixture, so the popup has to go before the options do. Since window and mouse changes may
 * arrive late, many checks poll with waitFor() instead of reading a value once.
 */
#include "controls/KaButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "dialogs/CommentPopup.h"
#include "gui/DropDownOption.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/ScrollBar.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"

#include "MenuTestSupport.h"

#include <gtest/gtest.h>

#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>
#include <vector>

namespace {

/// A comment popup on a button near the bottom of the shown main window; the rows' options
/// belong to the test, as they belong to the comment selector.
class CommentPopupTest : public menutest::MenuFixture {
protected:
    CommentPopupTest() {
        button = KaButton::createLabelButton(mainFrame, wxID_ANY, "comments", Theme::NO_THEME);
        button->SetSize(400, 400, 80, 30);
    }
    // Runs before the members are destroyed, so the popup and its rows go while the options they
    // point to still exist. The style controller is shared by the whole process and is put back to
    // normal for the next test.
    ~CommentPopupTest() override {
        if (popup) {
            popup->close();
            popup->Destroy();
            katest::processEvents();
        }
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    }
    void makePopup() { popup = new CommentPopup(mainFrame, button); }
    // Appends to the rows already there: fill(10) and then fill(5) give 15 rows, with the labels
    // starting again at 0. The options are held by unique_ptr, so the raw pointers in earlier rows
    // stay valid when the vector grows.
    void fill(int count) {
        PaintedSizer* root = popup->getCanvas()->getSizer();
        for (int i = 0; i < count; ++i) {
            options.push_back(std::make_unique<DropDownOption>(wxString::Format("Comment %d", i)));
            auto* row = new PaintedOption(options.back().get(), Theme::DROPDOWN_OPTION);
            row->getStyles()->setExpand(true);
            root->addPainted(row);
        }
    }
    void openPopup() {
        popup->open();
        ASSERT_TRUE(katest::showAndWait(popup));
        katest::processEvents();
    }
    /// The bottom of the row with the index, in list coordinates.
    int bottomOfRow(std::size_t index) const {
        // wxRect::GetBottom() is the last pixel inside the rectangle. A row at y 0 with height 20
        // gives 19, and adding 1 makes the result comparable with a client height. An index past
        // the last row gives -1.
        std::size_t i = 0;
        for (const PaintedSizerItem& item : *popup->getCanvas()->getSizer())
            if (i++ == index)
                return item.getLayoutResult().getClientBoundaries().GetBottom() + 1;
        return -1;
    }

    /// The right edge of the first row, in list coordinates.
    int rightOfFirstRow() const {
        // Returns in the first pass, so only the first row is read; an empty list gives -1.
        for (const PaintedSizerItem& item : *popup->getCanvas()->getSizer())
            return item.getLayoutResult().getOuterBoundaries().GetRight() + 1;
        return -1;
    }

    KaButton* button;
    // Null while no popup exists. The destructor relies on this, so a test that destroys its popup
    // itself must reset the pointer.
    CommentPopup* popup = nullptr;
    std::vector<std::unique_ptr<DropDownOption>> options;
};

TEST_F(CommentPopupTest, WidthAndVisibleRowsFollowTheElementStyle) {
    ASSERT_TRUE(katest::waitFor([this] { return button->GetSize() == wxSize(80, 30); }));
    struct Case {
        ElementStyle style;
        int width;
        int rows;
        int barWidth;
    };
    for (const Case& c :
         {Case{ElementStyle::normal, 290, 10, 13}, Case{ElementStyle::xsmall, 250, 15, 11}}) {
        SCOPED_TRACE(c.width);
        // The style is set before the popup is created, so each pass builds a new popup under its
        // own style.
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            c.style, ElementStyleSource::PREFERENCE, false);
        makePopup();
        fill(c.rows);
        openPopup();
        KaOptionCanvas* canvas = popup->getCanvas();
        EXPECT_EQ(popup->GetClientSize().x, c.width);
        EXPECT_EQ(canvas->getMaxItems(), c.rows);
        EXPECT_FALSE(popup->getScrollBar()->IsShown()) << "exactly the maximum fits";
        EXPECT_EQ(canvas->GetClientSize().y, bottomOfRow(c.rows - 1));
        EXPECT_EQ(canvas->GetClientSize().x, c.width - 10) << "the frame of 5 on both sides";
        EXPECT_EQ(rightOfFirstRow(), c.width - 10);
        // The height with exactly the maximum number of rows, kept to show that further rows do
        // not make the popup taller.
        const int fittingHeight = popup->GetClientSize().y;
        popup->close();

        // Five rows on top of the maximum, 15 against 10 in the normal style, so the bar has to
        // appear at the next opening.
        fill(5);
        openPopup();
        EXPECT_TRUE(popup->getScrollBar()->IsShown());
        EXPECT_EQ(popup->getScrollBar()->GetSize().x, c.barWidth);
        EXPECT_EQ(popup->GetClientSize().x, c.width) << "the bar takes room from the list";
        EXPECT_EQ(popup->GetClientSize().y, fittingHeight);
        EXPECT_EQ(canvas->GetClientSize().y, bottomOfRow(c.rows - 1));
        EXPECT_EQ(rightOfFirstRow(), canvas->GetClientSize().x)
            << "the rows are laid out for the list's width, without the bar";
        popup->close();
        popup->Destroy();
        popup = nullptr;
        katest::processEvents();
    }
}

TEST_F(CommentPopupTest, MovingTheBarScrollsTheList) {
    makePopup();
    // 30 rows are well over the 10 that fit in the normal style, so there is a bar to move.
    fill(30);
    openPopup();
    ScrollBar* bar = popup->getScrollBar();
    ASSERT_TRUE(bar->IsShown());
    KaOptionCanvas* canvas = popup->getCanvas();
    EXPECT_EQ(canvas->getScrollPos().y, 0);
    bar->setScrollPosition(57, ScrollBar::SCROLL_PLAIN);
    EXPECT_TRUE(katest::waitFor([canvas] { return canvas->getScrollPos().y == 57; }));

    // Cleared and refilled with few rows: no bar at the next opening.
    popup->close();
    // Empties the list but leaves the test's options alone. Canvas and bar stay the same objects,
    // which is why the pointers taken above are still used after the refill.
    popup->clear();
    EXPECT_TRUE(canvas->getSizer()->size() == 0);
    fill(3);
    openPopup();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(canvas->GetClientSize().y, bottomOfRow(2));
}

TEST_F(CommentPopupTest, TheTriggerOpensItAboveRightAlignedAndClosesIt) {
    ASSERT_TRUE(katest::waitFor([this] { return button->GetSize() == wxSize(80, 30); }));
    makePopup();
    fill(4);
    const wxRect r = button->GetScreenRect();
    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    ASSERT_TRUE(katest::showAndWait(popup));
    const wxSize size = popup->GetSize();
    // For a button at x 400 with width 80 and a popup 290 wide, x is 400 + 80 - 1 - 290 = 189. In
    // y the popup's last pixel lies just above the button's first.
    const wxPoint expected(r.x + r.width - 1 - size.x, r.y - size.y);
    EXPECT_TRUE(katest::waitFor([&] { return popup->GetScreenPosition() == expected; }))
        << "at (" << popup->GetScreenPosition().x << ", " << popup->GetScreenPosition().y
        << "), expected (" << expected.x << ", " << expected.y << ")";
    EXPECT_LT(popup->GetScreenRect().GetBottom(), r.y) << "above the button";

    // The same action toggles: this press hides the popup, checked at once without waiting, and
    // the next one has to bring it back to the same place.
    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    EXPECT_FALSE(popup->IsShown());
    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    ASSERT_TRUE(katest::showAndWait(popup));
    EXPECT_TRUE(katest::waitFor([&] { return popup->GetScreenPosition() == expected; }));
}

TEST_F(CommentPopupTest, DraggingASplitterAcrossItClosesIt) {
    // A second window at (700, 100) whose two halves meet at y = 500 (no window manager: the
    // client area starts at the window's position).
    auto* frame =
        new wxFrame(mainFrame, wxID_ANY, "split", wxPoint(700, 100), wxDefaultSize, wxBORDER_NONE);
    frame->SetClientSize(300, 600);
    auto* top = new wxPanel(frame, wxID_ANY);
    auto* bottom = new wxPanel(frame, wxID_ANY);
    // The top half keeps its 400 pixels because it is added with proportion 0, while the bottom
    // half takes the remaining 200. The boundary is therefore at 100 + 400 = 500, and the last
    // pixel of the top half is 499.
    top->SetMinSize(wxSize(-1, 400));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND);
    sizer->Add(bottom, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    KaInvisibleSplitter splitter(wxHORIZONTAL);
    splitter.addTop(top);
    splitter.addBottom(bottom);
    splitter.addSizer(sizer);
    ASSERT_TRUE(katest::showAndWait(frame));
    ASSERT_TRUE(katest::waitFor([top] { return top->GetScreenRect().GetBottom() == 499; }));

    makePopup();
    fill(4);
    button->notifyKaButtonAction(KaButtonAction::PRESSED);
    ASSERT_TRUE(katest::showAndWait(popup));
    const wxRect shown = popup->GetScreenRect();
    // Keeps the starting point of the drag, at y 497, below the popup; otherwise the popup could
    // not be seen to survive the start of the drag.
    ASSERT_LT(shown.GetBottom(), 490) << "the popup lies above the boundary";

    // Three pixels above the boundary at 500, and inside the second window, which spans x 700 to
    // 999.
    const wxPoint start(850, 497);
    sim.MouseMove(start);
    // The button may go down only after the pointer has arrived and the splitter has noticed it,
    // as the drag has to start from there.
    ASSERT_TRUE(
        katest::waitFor([&] { return wxGetMousePosition() == start && splitter.isInside(); }));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([&] { return splitter.isDragging(); }));
    EXPECT_TRUE(popup->IsShown()) << "the drag has not reached the popup's rows";
    // Straight up to the middle of the popup's height, with x unchanged, so the drag enters the
    // popup's vertical range.
    const wxPoint across(850, shown.y + shown.height / 2);
    sim.MouseMove(across);
    EXPECT_TRUE(katest::waitFor([this] { return !popup->IsShown(); }));
    EXPECT_TRUE(popup->isCancelled());
    sim.MouseUp();
    // The release has to arrive before the test ends, or the next test would start with the left
    // button still down.
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    // Destroyed while the splitter, a local that was given these panels, still exists. wxWidgets
    // deletes a frame with a delay, so the events are processed once more afterwards.
    frame->Destroy();
    katest::processEvents();
}

} // namespace
