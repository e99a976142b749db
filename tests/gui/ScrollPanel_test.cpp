// The scroll panel: the content window driven by the program's scroll bar, its focus scrolling,
// and the filter that skips layouts which would change nothing.

#include "gui/KaScrollPanel.h"
#include "gui/ScrollBar.h"
#include "gui/ScrollPanelWindow.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <vector>

namespace {

/// Stands for a drop-down list inside the content.
class MarkedPanel : public wxPanel, public DropDownMarker {
public:
    explicit MarkedPanel(wxWindow* parent) : wxPanel(parent) {}
};

/// A frame with a scroll panel whose view is 100 pixels high over content of 1000: child panels
/// placed by absolute positions on the content window.
class ScrollPanelTest : public ::testing::Test {
protected:
    ScrollPanelTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "scroll panel", wxPoint(40, 40), wxSize(300, 200));
        panel = new KaScrollPanel(frame, wxID_ANY, wxID_ANY, wxPoint(0, 0), wxSize(224, 100));
        content = panel->getContentPanel();
        bar = panel->getScrollBar();
        bar->setUseSynchronousScrollEvents(true);
        content->SetVirtualSize(200, 1000);
    }
    ~ScrollPanelTest() override {
        frame->Destroy();
        katest::processEvents();
    }
    void show() {
        ASSERT_TRUE(katest::showAndWait(frame));
        panel->SetSize(224, 100);
        katest::processEvents();
        content->SetVirtualSize(200, 1000);
        ASSERT_EQ(content->GetClientSize().y, 100);
    }
    /// A child at the content position (y counted from the content's top).
    wxWindow* child(int y, int height) {
        auto* made = new wxWindow(content, wxID_ANY);
        place(made, y, height);
        return made;
    }
    void place(wxWindow* window, int y, int height) {
        const int top = window->GetParent() == content ? y - viewStart() * 5 : y;
        window->SetSize(0, top, 50, height);
    }
    int viewStart() { return content->GetViewStart().y; }

    wxFrame* frame = nullptr;
    KaScrollPanel* panel = nullptr;
    ScrollPanelWindow* content = nullptr;
    ScrollBar* bar = nullptr;
};

TEST_F(ScrollPanelTest, BarPositionsSnapToWholeUnitsAndThePickerFollowsEveryScroll) {
    show();
    // The bar at 12 (or 13) scrolls to unit 2, and the picker shows 10.
    for (int position : {12, 13}) {
        content->Scroll(0, 0);
        bar->setScrollPosition(position, ScrollBar::SCROLL_PLAIN);
        katest::processEvents();
        EXPECT_EQ(viewStart(), 2) << position;
        EXPECT_EQ(bar->getScrollPosition(), 10) << position;
    }
    // A scroll by the toolkit moves the picker along, and tells its observers.
    struct Counter {
        SlotResult onScrolled(ScrollPanelWindowActionSlotData) {
            ++count;
            return SlotResult::NEXT_SLOT;
        }
        int count = 0;
    } counter;
    auto connection = content->connectScrollPanelWindowAction(ScrollPanelWindowAction::SCROLLED,
                                                              &Counter::onScrolled, &counter);
    content->Scroll(0, 7);
    EXPECT_EQ(bar->getScrollPosition(), 35);
    EXPECT_EQ(counter.count, 1);
    // And one by the keys (the toolkit's key handling of a scrolled window).
    wxKeyEvent down(wxEVT_CHAR);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(content);
    content->GetEventHandler()->ProcessEvent(down);
    katest::processEvents();
    EXPECT_EQ(viewStart(), 8);
    EXPECT_EQ(bar->getScrollPosition(), 40);
    connection.disconnect();
}

TEST_F(ScrollPanelTest, AFocusedChildScrollsJustIntoViewAndOnlyWhenItCan) {
    show();
    struct Case {
        const char* what;
        int start;  // view start in units before
        int y;      // the child's content position
        int height; // its height
        int expectedStart;
    } const cases[] = {
        // Below the view: its bottom comes to the view's bottom (rounded up to a unit).
        {"below", 0, 150, 20, 14},
        // Above: its top comes to the view's top.
        {"above", 40, 100, 20, 20},
        {"already visible", 10, 60, 20, 10},
        {"higher than the view", 0, 300, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        content->Scroll(0, c.start);
        wxWindow* target = child(c.y, c.height);
        EXPECT_FALSE(content->ShouldScrollToChildOnFocus(target));
        EXPECT_EQ(viewStart(), c.expectedStart);
        EXPECT_EQ(bar->getScrollPosition(), c.expectedStart * 5);
        target->Destroy();
    }
    // A child whose parent fits into the view brings the whole parent into view (at 150..170,
    // as above), not only itself (at 160..165, which would give 13).
    content->Scroll(0, 0);
    wxWindow* parent = child(150, 20);
    auto* inner = new wxWindow(parent, wxID_ANY, wxPoint(0, 10), wxSize(10, 5));
    EXPECT_FALSE(content->ShouldScrollToChildOnFocus(inner));
    EXPECT_EQ(viewStart(), 14);

    // Inside a drop-down list the focus never scrolls the panel.
    content->Scroll(0, 0);
    auto* list = new MarkedPanel(content);
    place(list, 400, 40);
    auto* option = new wxWindow(list, wxID_ANY, wxPoint(0, 0), wxSize(20, 10));
    EXPECT_FALSE(content->ShouldScrollToChildOnFocus(option));
    EXPECT_EQ(viewStart(), 0);
    // A panel directly on the content that did not take the focus itself does not either.
    auto* plain = new wxPanel(content);
    place(plain, 500, 20);
    EXPECT_FALSE(content->ShouldScrollToChildOnFocus(plain));
    EXPECT_EQ(viewStart(), 0);
}

TEST_F(ScrollPanelTest, DescendantsAreListedDepthFirstOverShownWindowsOnly) {
    auto* a = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "a");
    auto* a1 = new wxPanel(a, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "a1");
    auto* a2 = new wxPanel(a, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "a2");
    new wxPanel(a2, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "a2x");
    auto* b = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "b");
    new wxPanel(b, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "b1");
    auto* c = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "c");
    a1->Hide();
    b->Hide();
    std::vector<wxString> names;
    for (const wxWindow* window : ScrollPanelWindow::getDescendantAddresses(content))
        names.push_back(window->GetName());
    EXPECT_EQ(names, (std::vector<wxString>{"a", "a2", "a2x", "c"}));
    (void)c;
}

TEST_F(ScrollPanelTest, LayoutsThatWouldChangeNothingAreSkipped) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::vector<wxPanel*> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(new wxPanel(content, wxID_ANY, wxDefaultPosition, wxSize(50, 30)));
        sizer->Add(rows.back(), 0, wxEXPAND);
    }
    content->SetSizer(sizer);
    show();
    panel->refresh();
    content->Layout();
    const int settled = content->getLayoutCount();
    content->Layout();
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), settled) << "nothing changed";

    rows[2]->Hide();
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), settled + 1) << "a child was hidden";
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), settled + 1);

    // A drag with a button held inside lets the next layout through, and the one after.
    wxMouseEvent drag(wxEVT_MOTION);
    drag.SetLeftDown(true);
    drag.SetPosition(wxPoint(5, 5));
    drag.SetEventObject(content);
    content->handleEvent(drag);
    content->Layout();
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), settled + 3) << "a press inside";
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), settled + 3);
    // The same drag outside the window changes nothing.
    drag.SetPosition(wxPoint(-50, -50));
    content->handleEvent(drag);
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), settled + 3);

    // A new width: the next layout and the one after it run. (The window's own layouts on size
    // events are off, so that only the requests made here count.)
    content->SetAutoLayout(false);
    content->SetSize(150, 100);
    katest::processEvents();
    const int beforeWidth = content->getLayoutCount();
    content->Layout();
    content->Layout();
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), beforeWidth + 2);

    // Without the filter every request runs.
    content->setAlternativeLayout(false);
    content->Layout();
    content->Layout();
    EXPECT_EQ(content->getLayoutCount(), beforeWidth + 4);
}

} // namespace
