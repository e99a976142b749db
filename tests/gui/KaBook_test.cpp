/*
 * Drives a KaBook with two pages that share one text control, and a VisibilitySwitcher with two
 * panels. The shared control has a slot on each page, and selecting a page moves it into that
 * page's slot, so its parent tells which page is current. Page-aware callbacks are told on
 * registration and on each change that concerns their page, and live as long as their
 * PageAwareRegistration or the book, whichever ends first. Because windows are destroyed and
 * focused through the event loop, the tests process events or wait before they check such effects.
 */
#include "gui/KaBook.h"
#include "gui/VisibilitySwitcher.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace {

// NEVER is not added to the book, which makes it the key for testing requests about an unknown
// page.
enum class TestPage { FIRST = 1, SECOND = 2, NEVER = 3 };

class KaBookTest : public ::testing::Test {
protected:
    // The pages must be in the book before slots are requested for them. The control starts as a
    // child of the frame and ends up in the slot of the first page, as that page is the current
    // one.
    KaBookTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "book", wxPoint(50, 50), wxSize(400, 300));
        book = new KaBook<TestPage>(frame, wxID_ANY);
        for (TestPage page : {TestPage::FIRST, TestPage::SECOND}) {
            auto* panel = new wxPanel(book);
            panel->SetSizer(new wxBoxSizer(wxVERTICAL));
            pages.push_back(panel);
            EXPECT_TRUE(book->addPage(panel, page));
        }
        shared = new wxTextCtrl(frame, wxID_ANY, "shared");
        for (int i = 0; i < 2; ++i) {
            slots.push_back(book->requestSlot(i == 0 ? TestPage::FIRST : TestPage::SECOND, shared));
            // The slot is a panel of the page, and the caller places it in the page's sizer.
            pages[i]->GetSizer()->Add(slots.back(), 1, wxEXPAND);
        }
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(book, 1, wxEXPAND);
        frame->SetSizer(sizer);
    }
    ~KaBookTest() override {
        // Destroy on a top-level window only queues the deletion; processing events carries it out
        // before the next test starts.
        frame->Destroy();
        katest::processEvents();
    }

    wxFrame* frame;
    KaBook<TestPage>* book;
    std::vector<wxPanel*> pages;
    std::vector<wxPanel*> slots;
    wxTextCtrl* shared;
};

TEST_F(KaBookTest, SharedComponentFollowsTheSelectedPage) {
    EXPECT_EQ(book->getCurrentPage(), TestPage::FIRST);
    EXPECT_EQ(shared->GetParent(), slots[0]);
    EXPECT_EQ(slots[1]->GetParent(), pages[1]);

    ASSERT_TRUE(book->setSelection(TestPage::SECOND));
    EXPECT_EQ(book->getCurrentPage(), TestPage::SECOND);
    EXPECT_EQ(shared->GetParent(), slots[1]);
    // The sizer is checked as well as the parent: an item left in the old slot's sizer would still
    // lay out a control that now lives elsewhere.
    EXPECT_EQ(slots[0]->GetSizer()->GetItem(shared), nullptr);
    EXPECT_NE(slots[1]->GetSizer()->GetItem(shared), nullptr);
    // GetSelection is the zero-based position, while the enum value of this page is 2.
    EXPECT_EQ(book->GetSelection(), 1);

    ASSERT_TRUE(book->setSelection(TestPage::FIRST));
    EXPECT_EQ(shared->GetParent(), slots[0]);
    EXPECT_EQ(slots[1]->GetSizer()->GetItem(shared), nullptr);

    EXPECT_FALSE(book->setSelection(TestPage::NEVER));
    EXPECT_EQ(book->getCurrentPage(), TestPage::FIRST);

    // A slot is found by page and component together. The two calls below fail on one half each:
    // an unknown page, then a window that has no slot.
    EXPECT_TRUE(book->setSlotVisible(TestPage::SECOND, shared, false));
    EXPECT_FALSE(slots[1]->IsShown());
    EXPECT_FALSE(book->setSlotVisible(TestPage::NEVER, shared, false));
    EXPECT_FALSE(book->setSlotVisible(TestPage::FIRST, frame, false));
}

TEST_F(KaBookTest, PageAwareCallbacksAndFocus) {
    std::vector<bool> told;
    const PageAwareRegistration registration = book->registerPageAware(
        TestPage::FIRST, this, [&told](bool current) { told.push_back(current); });
    // Registering calls back at once with the present state, so a component needs no separate
    // query for its start value.
    EXPECT_EQ(told, std::vector<bool>{true});
    book->setSelection(TestPage::SECOND);
    EXPECT_EQ(told.back(), false);

    ASSERT_TRUE(katest::showAndWait(frame));
    // Without a window manager the keyboard follows the pointer: park it over the frame.
    wxUIActionSimulator sim;
    const wxPoint parked = shared->GetScreenRect().GetPosition() + wxPoint(10, 10);
    sim.MouseMove(parked);
    // Simulated pointer moves arrive asynchronously; setting the focus before the pointer has
    // arrived could let it be taken away again.
    ASSERT_TRUE(katest::waitFor([parked] { return wxGetMouseState().GetPosition() == parked; }));
    shared->SetFocus();
    ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == shared; }));
    // The control has the focus while it is moved to the other slot. Both conditions are awaited
    // together below, because focus on a control still in the old slot would prove nothing.
    book->setSelection(TestPage::FIRST);
    EXPECT_EQ(told.back(), true);
    EXPECT_TRUE(katest::waitFor([this] {
        return wxWindow::FindFocus() == shared && shared->GetParent() == slots[0];
    })) << "the focus comes back to the shared component";
}

TEST_F(KaBookTest, AnEndedRegistrationIsNoLongerCalled) {
    std::vector<std::string> told;
    PageAwareRegistration first = book->registerPageAware(
        TestPage::FIRST, this, [&told](bool current) { told.push_back(current ? "1+" : "1-"); });
    // Declared before it is assigned so that the callback can capture it by reference and reset
    // it. The immediate call during registration passes false, so the reset cannot run before the
    // assignment.
    PageAwareRegistration once;
    once = book->registerPageAware(TestPage::SECOND, this, [&](bool current) {
        told.push_back(current ? "once+" : "once-");
        if (current)
            once.reset(); // ends itself while the book calls it
    });
    PageAwareRegistration last = book->registerPageAware(
        TestPage::SECOND, this, [&told](bool current) { told.push_back(current ? "3+" : "3-"); });
    EXPECT_EQ(book->getPageAwareCount(), 3u);
    told.clear();

    book->setSelection(TestPage::SECOND);
    // Callbacks run in the order of registration. The third is still called although the second
    // removed itself during the same round, so ending one must not disturb the walk over the rest.
    EXPECT_EQ(told, (std::vector<std::string>{"1-", "once+", "3+"}));
    EXPECT_FALSE(once.isActive());
    EXPECT_EQ(book->getPageAwareCount(), 2u);

    // A moved registration keeps the callback; the moved-from one ends nothing.
    PageAwareRegistration moved = std::move(first);
    EXPECT_FALSE(first.isActive());
    first.reset();
    told.clear();
    book->setSelection(TestPage::FIRST);
    EXPECT_EQ(told, (std::vector<std::string>{"1+", "3-"}));

    moved.reset();
    // Assigning an empty registration ends the one held before, just as reset does.
    last = PageAwareRegistration();
    told.clear();
    book->setSelection(TestPage::SECOND);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(book->getPageAwareCount(), 0u);
}

TEST_F(KaBookTest, RegistrationsMayOutliveTheBookAndEndWhileItsChildrenGo) {
    /// A page's child that holds its own registration, as a page panel would.
    class AwarePanel : public wxPanel {
    public:
        // Registers itself in its constructor and ends the registration when it is destroyed,
        // which here happens in the middle of the book's own destruction.
        AwarePanel(wxWindow* parent, KaBook<TestPage>* book)
            : wxPanel(parent),
              registration(book->registerPageAware(TestPage::FIRST, this, [](bool) {})) {}
        PageAwareRegistration registration;
    };
    new AwarePanel(pages[0], book);
    int calls = 0;
    PageAwareRegistration outliving =
        book->registerPageAware(TestPage::SECOND, this, [&calls](bool) { ++calls; });
    // The one call is the immediate one made on registering; the book's end must not add another.
    EXPECT_EQ(calls, 1);
    // The pages, the slots and the shared control are destroyed along with the book, so the
    // fixture's pointers to them must not be used after this. The frame stays for the fixture's
    // destructor, as a deleted window removes itself from its parent.
    delete book; // the panel's registration ends while the book's children are destroyed
    EXPECT_FALSE(outliving.isActive());
    outliving.reset();
    EXPECT_EQ(calls, 1);
}

TEST(KaBookNoPageTest, NoCurrentPage) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "empty");
    auto* book = new KaBook<TestPage>(frame, wxID_ANY);
    try {
        book->getCurrentPage();
        // Reached only if nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No current page available");
    }
    frame->Destroy();
    katest::processEvents();
}

TEST(VisibilitySwitcherTest, ShowsOneIdAndCountsIdsAcrossSwitchers) {
    const int first = VisibilitySwitcher::createId();
    const int second = VisibilitySwitcher::createId();
    // Only the step between ids is compared, since the counter is shared and its start depends on
    // what ran before.
    EXPECT_EQ(second, first + 1);
    EXPECT_GE(first, 1);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "switch");
    auto* a = new wxPanel(frame);
    auto* b = new wxPanel(frame);
    VisibilitySwitcher switcher;
    switcher.addWindow(first, a);
    switcher.addWindow(second, b);
    EXPECT_TRUE(switcher.showOnly(second));
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(b->IsShown());
    // Shown behind the switcher's back, so that a repeated showOnly which still touched the
    // windows would hide it again and be noticed.
    a->Show(true);
    EXPECT_FALSE(switcher.showOnly(second)) << "the shown id touches nothing";
    EXPECT_TRUE(a->IsShown());
    EXPECT_TRUE(switcher.showOnly(first));
    EXPECT_FALSE(b->IsShown());
    EXPECT_TRUE(switcher.hide());
    EXPECT_FALSE(a->IsShown());
    EXPECT_FALSE(switcher.hide()) << "no window changed and no sizer registered";
    // A registered window destroyed meanwhile is skipped.
    EXPECT_TRUE(switcher.show(true));
    delete b;
    // The id is still registered although its window is gone. The call returns true because the
    // other panel gets hidden.
    EXPECT_TRUE(switcher.showOnly(second));
    EXPECT_FALSE(a->IsShown());
    EXPECT_FALSE(switcher.show(false)) << "the hidden window did not change, the other is gone";
    frame->Destroy();
    katest::processEvents();
}

} // namespace
