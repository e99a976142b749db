// The grouped-button selector on its own: buttons and spacers, selection, presses, a rebuild.
#include "views/Selector.h"

#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "controls/KaGroupedButton.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using ButtonSelector = Selector<KaGroupedButton, SelectorElement>;

// Each test gets its own frame with one selector, and `selected` counts the SELECTED
// notifications. The selector is given raw element pointers, so the elements live in the fixture
// and outlast the frame.
class SelectorTest : public ::testing::Test {
protected:
    SelectorTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "selector", wxPoint(40, 40), wxSize(600, 200));
        selector = new ButtonSelector(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(selector, 0, wxEXPAND);
        frame->SetSizer(sizer);
        selectedConnection = selector->connectSelectorAction(SelectorAction::SELECTED,
                                                             &SelectorTest::onSelected, this);
    }
    // Destroy() on a top-level window only queues the deletion. Running the events here completes
    // it while the elements and the connection still exist, since members are destroyed after this
    // body.
    ~SelectorTest() override {
        frame->Destroy();
        katest::processEvents();
    }
    SlotResult onSelected(SelectorActionSlotData data) {
        EXPECT_EQ(data.sender, selector);
        ++selected;
        return SlotResult::NEXT_SLOT;
    }
    static SelectorData<SelectorElement> dataOf(std::vector<SelectorElement*> elements) {
        SelectorData<SelectorElement> data;
        data.elements = std::move(elements);
        return data;
    }
    // Ids come in row order, so comparing the list checks the order of the buttons as well as
    // their presence.
    std::vector<int> buttonIds() const {
        std::vector<int> ids;
        for (KaGroupedButton* button : selector->getButtons())
            ids.push_back(button->GetId());
        return ids;
    }
    // Returning a list rather than one id makes a comparison fail when two buttons are drawn
    // selected at once.
    std::vector<int> selectedIds() const {
        std::vector<int> ids;
        for (KaGroupedButton* button : selector->getButtons())
            if (button->isSelected())
                ids.push_back(button->GetId());
        return ids;
    }

    // In the row the ids read 361, 363, 362, so a selector that sorted its buttons by id would
    // fail the comparisons.
    SelectorElement sideA{361, "A"};
    SelectorElement sideB{363, "B"};
    SelectorElement comparison{362, "Comparison A/B"};
    wxFrame* frame;
    ButtonSelector* selector;
    ScopedHubConnection selectedConnection;
    int selected = 0;
    wxUIActionSimulator sim;
};

TEST_F(SelectorTest, ThreeElementsGiveThreeButtonsWithTwoSpacers) {
    EXPECT_TRUE(selector->isInitialized());
    EXPECT_EQ(selector->getSelection(), nullptr);
    selector->setSelection(361);
    EXPECT_EQ(selected, 0) << "no buttons: nothing";

    selector->setData(dataOf({&sideA, &sideB, &comparison}));
    EXPECT_EQ(buttonIds(), (std::vector<int>{361, 363, 362}));
    EXPECT_EQ(selector->getIds(), (std::vector<int>{361, 363, 362}));
    EXPECT_EQ(selector->getButtons()[2]->getLabelText(), "Comparison A/B");
    EXPECT_EQ(selector->getSelection(), &sideA);
    EXPECT_EQ(selectedIds(), std::vector<int>{361});
    // Filling the selector picks the first element and notifies once; the later counts in this
    // test build on this 1.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(selector->countScalableSpacers(), 2u);
    const auto& items = selector->getButtonSizer()->GetChildren();
    // Three buttons with a spacer between neighbours make 3 + 2 = 5 items. The check must stop the
    // test on failure because the loop maps item i to button i / 2, so item 4 is button 2.
    ASSERT_EQ(items.size(), 5u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 1) {
            ASSERT_TRUE(items[i]->IsSpacer());
            // The minimal size is the scaled base; layouts may give the spacer less room.
            EXPECT_EQ(items[i]->GetMinSize(),
                      wxSize(static_cast<int>(16 * selector->determineScale()), 0));
        } else {
            EXPECT_EQ(items[i]->GetWindow(), selector->getButtons()[i / 2]);
            EXPECT_TRUE(items[i]->GetFlag() & wxALIGN_BOTTOM);
        }
    }

    // The same pointers again change nothing.
    const std::vector<KaGroupedButton*> before = selector->getButtons();
    // dataOf builds a new vector each time, so "unchanged" has to be decided by the element
    // pointers in it. The button objects must be the same ones, not equal replacements.
    selector->setData(dataOf({&sideA, &sideB, &comparison}));
    EXPECT_EQ(selector->getButtons(), before);
    EXPECT_EQ(selected, 1);

    // Selection by element and by id; the selected one or an unknown id change nothing.
    selector->setSelection(&comparison);
    EXPECT_EQ(selectedIds(), std::vector<int>{362});
    // 362 is already selected and 999 belongs to no element, so the count of 2 comes from the call
    // with &comparison alone.
    selector->setSelection(362);
    selector->setSelection(999);
    EXPECT_EQ(selected, 2);
    selector->setSelection(363);
    EXPECT_EQ(selector->getSelection(), &sideB);
    EXPECT_EQ(selected, 3);

    // An element of another owner is stored, and no button is drawn selected.
    SelectorElement foreign{500, "foreign"};
    // The id 500 matches no button, yet the change still notifies, taking the count from 3 to 4.
    selector->setSelection(&foreign);
    EXPECT_EQ(selector->getSelection(), &foreign);
    EXPECT_TRUE(selectedIds().empty());
    EXPECT_EQ(selected, 4);
}

TEST_F(SelectorTest, PressingTheSelectedButtonRaisesNothingAnotherOnce) {
    selector->setData(dataOf({&sideA, &sideB, &comparison}));
    ASSERT_TRUE(katest::showAndWait(frame));
    // setData has already raised one notification; clearing it leaves only those caused by
    // presses.
    selected = 0;
    katest::clickAt(sim, katest::centreOf(selector->getButtons()[0]));
    katest::processEvents();
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(selector->getSelection(), &sideA);

    katest::clickAt(sim, katest::centreOf(selector->getButtons()[2]));
    ASSERT_TRUE(katest::waitFor([&] { return selected == 1; }));
    // waitFor returns at the first notification. Another round of events lets a second one for the
    // same press show up in the count.
    katest::processEvents();
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(selector->getSelection(), &comparison);
    EXPECT_EQ(selectedIds(), std::vector<int>{362});
}

TEST_F(SelectorTest, ASecondRecordWithOtherElementsRebuildsTheRow) {
    selector->setData(dataOf({&sideA, &sideB, &comparison}));
    selector->setSelection(&comparison);
    selected = 0;
    SelectorElement texts{370, "Texts/codes"};
    SelectorElement codes{369, "Codes/codes"};
    // `comparison` is both the old selection and the first new element, so the pointer stays the
    // same, yet the rebuild still notifies once.
    selector->setData(dataOf({&comparison, &texts, &codes}));
    EXPECT_EQ(buttonIds(), (std::vector<int>{362, 370, 369}));
    EXPECT_EQ(selector->GetChildren().size(), 3u) << "the old buttons are destroyed";
    EXPECT_EQ(selector->countScalableSpacers(), 2u) << "the old spacers are gone";
    EXPECT_EQ(selector->getButtonSizer()->GetChildren().size(), 5u);
    EXPECT_EQ(selector->getSelection(), &comparison) << "the first new element";
    EXPECT_EQ(selectedIds(), std::vector<int>{362});
    EXPECT_EQ(selected, 1);

    // A press on a new button reaches the selector; the old ids are no longer bound.
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::clickAt(sim, katest::centreOf(selector->getButtons()[2]));
    ASSERT_TRUE(katest::waitFor([&] { return selected == 2; }));
    EXPECT_EQ(selector->getSelection(), &codes);
    // No button with id 361 is left to press, so the event is made by hand. ProcessEvent handles
    // it before returning, and the selection can be checked at once.
    wxCommandEvent stale(wxEVT_BUTTON, 361);
    selector->GetEventHandler()->ProcessEvent(stale);
    EXPECT_EQ(selector->getSelection(), &codes);

    // An empty record leaves no buttons and no selection.
    selector->setData(dataOf({}));
    EXPECT_TRUE(selector->getButtons().empty());
    EXPECT_EQ(selector->countScalableSpacers(), 0u);
    EXPECT_EQ(selector->getSelection(), nullptr);
    // The 2 stands for the rebuild and the press on `codes`; dropping the selection raises no
    // SELECTED.
    EXPECT_EQ(selected, 2);
}

} // namespace
