/*
 * Checks the list part of the drop-down: which row is highlighted, how keys and clicks move or
 * commit it, how rows are sized, and when the list lets go of its options. Most tests open the
 * list of a real control and compare three views of one action: the highlighted row, the soft and
 * hard signals counted by the recorder, and the control's pending or selected option. Soft signals
 * accompany a moving highlight, a hard one a commit. The recorder is tied to the popup and has to
 * be released while the popup still exists.
 */
#include "DropDownTestSupport.h"

#include "controls/KaTextCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiSizes.h"

#include <memory>
#include <vector>

using namespace ddtest;

namespace {

// Builds a control over a chosen number of options titled Option 0, Option 1 and so on, with a
// recorder on its popup.
class DropDownPopupTest : public DropDownFixture {
protected:
    ~DropDownPopupTest() override {
        // The recorder's destructor disconnects from the popup and its canvas, so it must run
        // before the frame takes them down.
        recorder.reset();
        closeFrame();
    }
    // A negative selectedIndex means no selection; otherwise it must be below count, as the index
    // is not checked.
    void make(int count, int selectedIndex) {
        for (int i = 0; i < count; ++i)
            owned.push_back(std::make_unique<DropDownOption>(wxString::Format("Option %d", i)));
        for (const auto& option : owned)
            list.push_back(option.get());
        // list holds raw pointers, so the selected option can be looked up whether or not owned
        // has already been moved from.
        control = new DropDownCtrl(panel, CONTROL_ID, std::move(owned),
                                   selectedIndex >= 0 ? list[selectedIndex] : nullptr,
                                   BUTTON_HEIGHT_BASE);
        control->createComponents();
        control->connectComponents();
        control->initComponents();
        placeAndShow(control);
        // Comes after the parts are created and connected, because the recorder needs the popup's
        // canvas and its click slot has to run after the popup's own.
        recorder = std::make_unique<PopupRecorder>(control->getPopup());
    }
    DropDownPopup* popup() const { return control->getPopup(); }
    void open() {
        control->showPopup();
        ASSERT_TRUE(katest::waitFor([this] { return popup()->IsShownOnScreen(); }));
    }
    /// Clicks the middle of the option's row with the real pointer.
    void clickRow(DropDownOption* option) { ddtest::clickRow(popup(), option); }

    std::vector<std::unique_ptr<DropDownOption>> owned;
    std::vector<DropDownOption*> list;
    DropDownCtrl* control = nullptr;
    std::unique_ptr<PopupRecorder> recorder;
};

// The opening highlight only mirrors the selection, so it must not reach the control as a pending
// option.
TEST_F(DropDownPopupTest, OpeningHighlightsTheSelectionWithoutASignal) {
    make(4, 2);
    open();
    EXPECT_EQ(highlighted(popup()), list[2]);
    EXPECT_EQ(popup()->getSelectedOption(), list[2]);
    EXPECT_EQ(recorder->hard + recorder->soft, 0);
    EXPECT_EQ(control->getPendingOption(), nullptr);
    EXPECT_EQ(popup()->getRows().size(), 4u);
}

// With three rows and the last one selected, Down goes from 2 to 0 and Up from 0 back to 2. The
// round is made by direct calls and again by keys, which adds up to four soft signals.
TEST_F(DropDownPopupTest, KeysWrapAroundAtBothEnds) {
    make(3, 2);
    open();
    popup()->selectNext(true);
    EXPECT_EQ(highlighted(popup()), list[0]) << "Down on the last row goes to the first";
    EXPECT_EQ(recorder->soft, 1);
    EXPECT_EQ(control->getPendingOption(), list[0]);
    popup()->selectNext(false);
    EXPECT_EQ(highlighted(popup()), list[2]) << "Up on the first row goes to the last";
    EXPECT_EQ(recorder->soft, 2);
    EXPECT_EQ(recorder->hard, 0);

    // The same with the keys of the control.
    EXPECT_TRUE(press(control, key(WXK_DOWN)));
    EXPECT_EQ(highlighted(popup()), list[0]) << "Down on the last row";
    EXPECT_EQ(control->getPendingOption(), list[0]);
    EXPECT_EQ(control->GetValue(), "Option 0");
    EXPECT_TRUE(press(control, key(WXK_UP)));
    EXPECT_EQ(highlighted(popup()), list[2]) << "Up on the first row";
    EXPECT_EQ(control->getPendingOption(), list[2]);
    EXPECT_EQ(recorder->soft, 4);
    EXPECT_EQ(recorder->hard, 0);
    EXPECT_EQ(texts, 0);
    EXPECT_TRUE(popup()->IsShown());
}

TEST_F(DropDownPopupTest, DownWithoutHighlightTakesTheFirstRowAndAnEmptyListNothing) {
    make(3, -1);
    open();
    EXPECT_EQ(highlighted(popup()), nullptr);
    popup()->selectNext(true);
    EXPECT_EQ(highlighted(popup()), list[0]);
    EXPECT_EQ(recorder->soft, 1);

    // Replaces the rows while the list is open; moving in either direction must then do nothing,
    // not even signal.
    control->setOptions({});
    EXPECT_EQ(popup()->getSelectedOption(), nullptr) << "new rows forget the selection";
    popup()->selectNext(true);
    popup()->selectNext(false);
    EXPECT_EQ(recorder->soft, 1) << "nothing to move to";
    EXPECT_EQ(highlighted(popup()), nullptr);
}

TEST_F(DropDownPopupTest, AClickOnAnotherRowCommitsItOnce) {
    make(5, 1);
    open();
    clickRow(list[3]);
    ASSERT_TRUE(katest::waitFor([this] { return recorder->clicks > 0; }));
    // Handles whatever is still queued, so that a second commit would show up in the counts below.
    katest::processEvents();
    EXPECT_EQ(recorder->hard, 1);
    EXPECT_EQ(recorder->soft, 0);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(control->getSelectedOption(), list[3]);
    EXPECT_EQ(control->GetValue(), "Option 3");
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_TRUE(popup()->isOk());
    EXPECT_EQ(abortsAfterQueue(), 0);
}

TEST_F(DropDownPopupTest, AClickOnTheHighlightedRowRaisesNothing) {
    make(5, 1);
    open();
    // Moved there by the keys: the row is highlighted, but only pending.
    popup()->selectNext(true);
    ASSERT_EQ(control->getPendingOption(), list[2]);
    clickRow(list[2]);
    // The click must have been handled before the zero counts mean anything; checked earlier, they
    // would pass without it.
    ASSERT_TRUE(katest::waitFor([this] { return recorder->clicks > 0; }));
    EXPECT_EQ(recorder->hard, 0);
    EXPECT_TRUE(popup()->IsShown()) << "the list stays open";
    EXPECT_EQ(control->getSelectedOption(), list[1]);
    EXPECT_EQ(texts, 0);
}

// The popup outlives its control for a short time, so it must drop its options and rows at once
// rather than paint destroyed options.
TEST_F(DropDownPopupTest, TheListOfADestroyedControlLetsGoOfItsOptionsBeforeItGoes) {
    make(3, 1);
    open();
    // A weak reference turns null when the window is destroyed, which lets the test watch for the
    // end of the popup.
    const wxWeakRef<wxWindow> list(popup());
    // Kept because popup() goes through control, which is set to null below.
    DropDownPopup* shown = popup();
    recorder.reset();
    control->Destroy(); // the options go with the control, the list only at the next idle
    control = nullptr;
    // Confirms that the popup still exists before shown is followed.
    ASSERT_TRUE(list);
    EXPECT_TRUE(shown->getOptions().empty());
    EXPECT_TRUE(shown->getRows().empty());
    shown->Refresh();
    shown->Update(); // a paint before the list goes shows no option
    EXPECT_TRUE(katest::waitFor([&list] { return !list; }));
}

TEST_F(DropDownPopupTest, RowsFollowPaddingAndHeightOfExistingAndLaterRows) {
    make(2, -1);
    popup()->setOptionHeightBase(BaseSize<int>(31));
    popup()->setOptionPaddingLeftRightBase(BaseSize<int>(5));
    for (PaintedOption* row : popup()->getRows()) {
        EXPECT_EQ(row->getStyles()->getScaledStandardHeight(), 31);
        EXPECT_EQ(row->getStyles()->getScaledPaddingLeft(), 5);
        EXPECT_EQ(row->getStyles()->getScaledPaddingRight(), 5);
    }
    // Rows made after the setters ran must take the same height and padding, so the popup has to
    // remember both values.
    DropDownCtrl::Options later;
    later.push_back(std::make_unique<DropDownOption>("later"));
    control->setOptions(std::move(later));
    ASSERT_EQ(popup()->getRows().size(), 1u);
    EXPECT_EQ(popup()->getRows()[0]->getStyles()->getScaledStandardHeight(), 31);
    EXPECT_EQ(popup()->getRows()[0]->getStyles()->getScaledPaddingLeft(), 5);
}

// No padding is set by the test, so 7 is what the rows get from the control's own set-up.
TEST_F(DropDownPopupTest, TheControlGivesRowsItsPaddingPlusOne) {
    make(1, -1);
    ASSERT_EQ(popup()->getRows().size(), 1u);
    EXPECT_EQ(popup()->getRows()[0]->getStyles()->getScaledPaddingLeft(), 7);
    EXPECT_EQ(popup()->getRows()[0]->getStyles()->getScaledPaddingRight(), 7);
}

TEST_F(DropDownPopupTest, LongListsShowTenRowsAndScrollToTheSelection) {
    make(40, 35);
    open();
    KaOptionCanvas* canvas = popup()->getOptionPanel()->getCanvas();
    EXPECT_TRUE(canvas->hasToScroll());
    EXPECT_EQ(canvas->getMaxItems(), 10);
    EXPECT_EQ(highlighted(popup()), list[35]);
    // The rectangle already allows for the scroll position. With rows of equal height, row 35
    // starts 35 heights down and would lie far below a view of ten rows if the list had not
    // scrolled.
    const wxRect row = rowScreenRect(popup(), list[35]);
    EXPECT_TRUE(canvas->GetScreenRect().Contains(row.GetTopLeft() + wxPoint(1, row.height / 2)))
        << "the selected row is scrolled into view";
}

// All constructors and the typed variant draw from one sequence. Creating another option between
// these declarations would break the expected steps of one.
TEST_F(DropDownPopupTest, OptionIdsIncreaseByOne) {
    DropDownOption first;
    DropDownOption second("title");
    TypedDropDownOption<int> typed("typed", "details", 42);
    DropDownOption fourth("title", "details");
    EXPECT_EQ(second.getId(), first.getId() + 1);
    EXPECT_EQ(typed.getId(), second.getId() + 1);
    EXPECT_EQ(fourth.getId(), typed.getId() + 1);
    EXPECT_EQ(typed.getValue(), 42);
    // The exact value depends on how many options were created before, so only its sign is
    // checked.
    EXPECT_GT(first.getId(), 0);
}

TEST_F(DropDownPopupTest, HighlightingComparesIdsAndIgnoresUnknownOptions) {
    make(3, -1);
    DropDownOption stranger("Option 1");
    popup()->setSelectedOption(&stranger, false, true, true);
    EXPECT_EQ(highlighted(popup()), nullptr) << "an equal title is not the same option";
    popup()->setSelectedOption(nullptr, false, true, true);
    // A false third argument makes this a soft selection, which the recorder counts once.
    popup()->setSelectedOption(list[1], false, false, true);
    EXPECT_EQ(highlighted(popup()), list[1]);
    EXPECT_EQ(recorder->soft, 1);
    // The counts run through the whole test, so this zero also covers the calls with the stranger
    // and with null.
    popup()->setSelectedOption(list[1], false, true, true);
    EXPECT_EQ(recorder->hard, 0) << "the highlighted row raises nothing";
    popup()->reset();
    EXPECT_EQ(popup()->getSelectedOption(), nullptr);
    EXPECT_EQ(highlighted(popup()), list[1]) << "reset leaves the rows alone";
}

// Without a control the test has to create, connect and initialise the popup itself, and show the
// frame, which make() would otherwise do.
TEST_F(DropDownPopupTest, APopupWithoutOwnerUsesItsPreferredWidth) {
    ASSERT_TRUE(katest::showAndWait(frame));
    auto* loose = new DropDownPopup(panel);
    loose->initControllers();
    loose->createComponents();
    loose->connectComponents();
    loose->initComponents();
    loose->setInitialized();
    EXPECT_EQ(loose->getOwner(), nullptr);
    DropDownOption a("a"), b("b");
    loose->setData(DropDownPopupData{{&a, &b}});
    loose->setPreferedItemWith(BaseSize<int>(150));
    loose->open(wxPoint(100, 100));
    ASSERT_TRUE(katest::waitFor([loose] { return loose->IsShownOnScreen(); }));
    EXPECT_EQ(loose->GetClientSize().x, 150);
    loose->cancel();
    // a and b live on the stack and end with the test, so the popup is emptied before they go.
    loose->setData(DropDownPopupData{}); // the options go before the popup
    loose->Destroy();
}

} // namespace
