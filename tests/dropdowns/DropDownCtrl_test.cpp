/*
 * Drives a drop-down control through key events, button notifications and direct calls, and checks
 * what it selects, what its text field shows and what it reports to its parent. Most tests call
 * make(), which hands the options to the control, then open the list and compare the selected
 * option, the option pending while the list is open, and the field's text. The counters texts and
 * aborts are fed by the fixture's panel. Abort events go through the queue, so they are read after
 * it has been drained, while text events can be checked at once. A list has to be on the screen
 * before a test goes on to close it.
 */
#include "DropDownTestSupport.h"

#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiSizes.h"

#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

/// A control over five options handed to it; "Bravo" comes before "Berta", and "Berta"
/// before "bert".
class DropDownCtrlTest : public DropDownFixture {
protected:
    // owned holds the options until make() moves them into the control; list keeps raw pointers in
    // the same order, so tests can still refer to them afterwards. The order matters beyond the
    // matching rules, because one test indexes list directly: list[2] is Berta and list[3] is
    // bert.
    DropDownCtrlTest() {
        for (const char* title : {"Alpha", "Bravo", "Berta", "bert", "Echo"})
            owned.push_back(std::make_unique<DropDownOption>(title));
        for (const auto& option : owned)
            list.push_back(option.get());
    }
    // The frame is closed here as well as in the base class because owned and list are destroyed
    // before the base destructor runs. The base's own call then finds a null frame and returns.
    ~DropDownCtrlTest() override { closeFrame(); }
    // Creates, connects and initialises the control's parts in that order before showing it. Call
    // it after the last change to owned, which is left moved from. A null selected starts the
    // control without a selection.
    void make(DropDownOption* selected = nullptr) {
        control =
            new DropDownCtrl(panel, CONTROL_ID, std::move(owned), selected, BUTTON_HEIGHT_BASE);
        control->createComponents();
        control->connectComponents();
        control->initComponents();
        placeAndShow(control);
    }
    // Titles are compared exactly, so Berta and bert stay distinct. An unknown title gives null,
    // which make() would take as no selection. The lookup reads through the pointers in list, so
    // the options must still exist.
    DropDownOption* option(const char* title) const {
        for (DropDownOption* o : list)
            if (o->getTitle() == title)
                return o;
        return nullptr;
    }
    // Needs make() first, since control is null until then.
    DropDownPopup* popup() const { return control->getPopup(); }

    std::vector<std::unique_ptr<DropDownOption>> owned;
    std::vector<DropDownOption*> list;
    DropDownCtrl* control = nullptr;
};

// Runs a table of typed sequences through one control whose selection stays on Alpha. The first
// title in list order that starts with the typed text wins: b gives Bravo, and be skips Bravo for
// Berta, which stands before bert. An e at 500 ms still joins the b, while at 501 ms it starts a
// new buffer and finds Echo.
TEST_F(DropDownCtrlTest, TypeAheadExtendsTheTypedTextWithinHalfASecond) {
    make(option("Alpha"));
    struct Step {
        wxChar character;
        // Milliseconds from the start of the case; base is added when the key is sent.
        long time;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* pending; // nullptr: no pending option
        // The typed characters as entered, case included, even when no title matches them.
        const char* buffer;
    };
    const Case cases[] = {
        {"b alone", {{'b', 0}}, "Bravo", "b"},
        {"b then e within 500 ms", {{'b', 0}, {'e', 400}}, "Berta", "be"},
        {"upper case typed", {{'B', 0}, {'E', 100}}, "Berta", "BE"},
        {"the earlier of Berta and bert", {{'b', 0}, {'e', 10}, {'r', 20}}, "Berta", "ber"},
        {"exactly 500 ms keeps the buffer", {{'b', 0}, {'e', 500}}, "Berta", "be"},
        {"more than 500 ms starts anew", {{'b', 0}, {'e', 501}}, "Echo", "e"},
        {"no match leaves the last match", {{'b', 0}, {'x', 100}}, "Bravo", "bx"},
        {"no match at all changes nothing", {{'z', 0}}, nullptr, "z"},
    };
    // The events carry these made-up time stamps, so real time spent waiting for the list does not
    // count towards the 500 ms.
    long base = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the list left by the case before, which also drops its pending option and puts
        // Alpha back in the field. An abort event queued by this must be handled before
        // abortsBefore is read, or it would be counted against the typing.
        popup()->cancel();
        katest::processEvents();
        const int abortsBefore = aborts;
        for (const Step& step : c.steps)
            EXPECT_TRUE(type(control, step.character, base + step.time)) << "typing is consumed";
        waitOpen(control); // typing opens the list
        EXPECT_EQ(control->getTypedText(), c.buffer);
        if (c.pending) {
            // Ends the test here rather than reading a title through a null pointer below.
            ASSERT_NE(control->getPendingOption(), nullptr);
            EXPECT_EQ(control->getPendingOption()->getTitle(), c.pending);
            EXPECT_EQ(highlighted(popup()), option(c.pending));
            EXPECT_EQ(control->GetValue(), c.pending) << "the field shows the pending title";
        } else {
            EXPECT_EQ(control->getPendingOption(), nullptr);
            EXPECT_EQ(highlighted(popup()), option("Alpha")) << "the opening highlight stays";
            EXPECT_EQ(control->GetValue(), "Alpha");
        }
        EXPECT_EQ(control->getSelectedOption(), option("Alpha")) << "typing commits nothing";
        EXPECT_EQ(texts, 0);
        EXPECT_EQ(abortsAfterQueue(), abortsBefore) << "typing cancels nothing";
        // Far later, so that the next case starts with an empty buffer.
        base += 100000;
    }
}

// Calls the static matcher on hand-made lists, so no control is built and owned keeps its options.
// BERT finds Berta although bert is the closer title, since the first title with that beginning
// wins. An empty text finds nothing rather than the first option.
TEST_F(DropDownCtrlTest, MatchingIgnoresCaseAndDetailsAndEmptyLists) {
    DropDownOption withDetails("Zulu", "beta details");
    // withDetails stands first, so a search that included the details would return it for beta.
    const std::vector<DropDownOption*> options{&withDetails, list[2], list[3]};
    EXPECT_EQ(DropDownCtrl::findMatchingOption(options, "BERT"), list[2]);
    EXPECT_EQ(DropDownCtrl::findMatchingOption(options, "bert"), list[2]);
    EXPECT_EQ(DropDownCtrl::findMatchingOption(options, "beta"), nullptr) << "details not searched";
    EXPECT_EQ(DropDownCtrl::findMatchingOption(options, ""), nullptr);
    EXPECT_EQ(DropDownCtrl::findMatchingOption({}, "a"), nullptr);
    DropDownOption emphasis("*bold* title");
    EXPECT_EQ(DropDownCtrl::findMatchingOption({&emphasis}, "*b"), &emphasis)
        << "marks are plain characters of the title";
}

// The em tags are left out when a title is compared, shown and measured. The a finds Alpha, which
// stands before the added option; the i follows 100 ms later and makes ai, which only AI Impulse
// starts with.
TEST_F(DropDownCtrlTest, TitlesWithEmphasisMarksShowAndMatchAsTheRowsShowThem) {
    owned.push_back(std::make_unique<DropDownOption>("<em>AI</em> Impulse"));
    list.push_back(owned.back().get());
    DropDownOption* impulse = list.back();
    make(option("Echo"));
    type(control, 'a', 1000);
    waitOpen(control);
    EXPECT_EQ(control->getPendingOption(), option("Alpha"));
    type(control, 'i', 1100);
    EXPECT_EQ(control->getPendingOption(), impulse) << "typed as the row reads";
    EXPECT_EQ(control->GetValue(), "AI Impulse") << "the field shows no marks";

    press(control, key(WXK_RETURN));
    EXPECT_EQ(control->getSelectedOption(), impulse);
    // Comparing the whole vector also proves that exactly one text event came.
    EXPECT_EQ(textStrings, std::vector<wxString>{"AI Impulse"});
    // Puts a text in the field that belongs to no option; revertSelection() has to bring back the
    // selected title.
    control->getTextCtrl()->changeValue("typed over");
    control->revertSelection();
    EXPECT_EQ(control->GetValue(), "AI Impulse");
    EXPECT_EQ(control->getWidestOptionTextWidth(),
              control->getTextCtrl()->textCtrl->GetTextExtent("AI Impulse").x)
        << "the longest title as shown";
}

// Without rows the keys are still consumed and typing still fills the buffer, but nothing can
// become pending. Enter therefore ends the open list as a cancel, with one abort event and no text
// event.
TEST_F(DropDownCtrlTest, AnEmptyListOpensAndOffersNothing) {
    owned.clear();
    // Cleared together with owned, or list would keep pointers to destroyed options.
    list.clear();
    make();
    EXPECT_TRUE(press(control, key(WXK_DOWN)));
    waitOpen(control);
    EXPECT_EQ(control->getPendingOption(), nullptr);
    EXPECT_TRUE(type(control, 'a', 1000));
    EXPECT_EQ(control->getTypedText(), "a");
    EXPECT_EQ(control->getPendingOption(), nullptr);
    EXPECT_EQ(highlighted(popup()), nullptr);
    EXPECT_EQ(control->getWidestOptionTextWidth(), 0);

    EXPECT_TRUE(press(control, key(WXK_RETURN))) << "nothing to commit: the list is cancelled";
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_TRUE(popup()->isCancelled());
    EXPECT_EQ(abortsAfterQueue(), 1);
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(control->GetValue(), "");
    control->clear();
    EXPECT_EQ(control->getSelectedOption(), nullptr);
}

// What Enter does depends on the list: when closed it opens it and changes nothing else, when open
// it commits or cancels.
TEST_F(DropDownCtrlTest, EnterWithTheListClosedOnlyOpensIt) {
    make(option("Bravo"));
    EXPECT_TRUE(press(control, key(WXK_RETURN)));
    waitOpen(control);
    EXPECT_EQ(highlighted(popup()), option("Bravo")) << "the list opens on the selection";
    EXPECT_EQ(control->getPendingOption(), nullptr);
    EXPECT_EQ(control->getSelectedOption(), option("Bravo"));
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(abortsAfterQueue(), 0);
}

// A pending option that equals the selected one counts as no change. Down goes from Bravo to Berta
// and Up returns to Bravo, so Enter cancels instead of reporting the same selection again.
TEST_F(DropDownCtrlTest, EnterOnTheSelectedOptionCancelsWithoutText) {
    make(option("Bravo"));
    press(control, key(WXK_RETURN));
    waitOpen(control);
    press(control, key(WXK_DOWN));
    EXPECT_EQ(control->getPendingOption(), option("Berta"));
    press(control, key(WXK_UP));
    ASSERT_EQ(control->getPendingOption(), option("Bravo")) << "back on the selected option";

    EXPECT_TRUE(press(control, key(WXK_RETURN)));
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_TRUE(popup()->isCancelled());
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(abortsAfterQueue(), 1);
    EXPECT_EQ(control->getSelectedOption(), option("Bravo"));
    EXPECT_EQ(control->getPendingOption(), nullptr);
}

// One Down on the closed list both opens it and moves a row on from the selection, from Bravo to
// Berta. The text event of the commit is handled before press() returns, so texts needs no wait.
TEST_F(DropDownCtrlTest, EnterOnAnotherPendingOptionCommitsIt) {
    make(option("Bravo"));
    press(control, key(WXK_DOWN));
    waitOpen(control); // Down opens the list
    EXPECT_EQ(control->getPendingOption(), option("Berta"));
    EXPECT_EQ(texts, 0) << "a pending option is not reported";

    press(control, key(WXK_RETURN));
    EXPECT_EQ(texts, 1);
    // Stops the test before an empty vector is indexed.
    ASSERT_EQ(textObjects.size(), 1u);
    // The event names the control as its source, not the inner field that received the key.
    EXPECT_EQ(textObjects[0], control);
    EXPECT_EQ(control->getSelectedOption(), option("Berta"));
    EXPECT_EQ(control->GetValue(), "Berta");
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_TRUE(popup()->isOk());
    EXPECT_EQ(abortsAfterQueue(), 0);
}

TEST_F(DropDownCtrlTest, EscapeWithTheListOpenRevertsAndAbortsTwice) {
    make(option("Alpha"));
    type(control, 'e', 1000);
    waitOpen(control);
    ASSERT_EQ(control->GetValue(), "Echo");
    EXPECT_TRUE(press(control, key(WXK_ESCAPE)));
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_EQ(control->GetValue(), "Alpha");
    EXPECT_EQ(control->getPendingOption(), nullptr);
    // Once from the key and once from the popup's cancelled signal.
    EXPECT_EQ(abortsAfterQueue(), 2);
    EXPECT_EQ(texts, 0);

    // Passing the key on queues no further abort event, so the count stays at 2.
    EXPECT_FALSE(press(control, key(WXK_ESCAPE))) << "with the list closed Escape passes on";
    EXPECT_EQ(abortsAfterQueue(), 2);
}

// Tab restores the field and reports one abort even with the list closed, yet press() returns
// false because the key must go on to move the focus. Overwriting the field with changeValue()
// raises no text event either.
TEST_F(DropDownCtrlTest, TabWithTheListClosedRevertsAndPassesOn) {
    make(option("Alpha"));
    control->getTextCtrl()->changeValue("pasted");
    EXPECT_FALSE(press(control, key(WXK_TAB))) << "Tab moves the focus on";
    EXPECT_EQ(control->GetValue(), "Alpha");
    EXPECT_EQ(abortsAfterQueue(), 1);
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_EQ(texts, 0);
}

// Ctrl+V carries the character v, so the modifier has to keep it out of the typed text. Home
// carries no character at all.
TEST_F(DropDownCtrlTest, ModifiedAndNonCharacterKeysPassOn) {
    make(option("Alpha"));
    EXPECT_FALSE(press(control, key('V', 'v', 10, true))) << "Ctrl+V reaches the field";
    EXPECT_FALSE(press(control, key(WXK_HOME)));
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_EQ(control->getTypedText(), "");
    EXPECT_EQ(control->getSelectedOption(), option("Alpha"));
}

// The second argument of setSelection() asks for a text event, but a null option raises none even
// when it is true.
TEST_F(DropDownCtrlTest, SelectionWithoutOptionEmptiesTheFieldSilently) {
    make(option("Alpha"));
    control->setSelection(nullptr, true);
    EXPECT_EQ(control->GetValue(), "");
    EXPECT_EQ(control->getSelectedOption(), nullptr);
    EXPECT_EQ(texts, 0);

    control->setSelection(option("Echo"), true);
    EXPECT_EQ(texts, 1) << "processed before setSelection returns";
    EXPECT_EQ(control->GetValue(), "Echo");

    // A new list forgets the selection, without an event; the replaced options live until
    // the running events have returned.
    DropDownCtrl::Options next;
    next.push_back(std::make_unique<DropDownOption>("Foxtrot"));
    // Taken before the move, while next still holds the option.
    DropDownOption* foxtrot = next.back().get();
    control->setOptions(std::move(next));
    EXPECT_EQ(control->getSelectedOption(), nullptr);
    EXPECT_EQ(control->GetValue(), "");
    EXPECT_EQ(control->getOptions(), std::vector<DropDownOption*>{foxtrot});
    // Reads through a pointer to a replaced option, which works because no events have been
    // processed since. After processEvents() below, the pointers in list must no longer be
    // followed, so the rest uses foxtrot.
    EXPECT_EQ(option("Echo")->getTitle(), "Echo");
    control->setSelection(foxtrot, false);
    katest::processEvents();
    EXPECT_EQ(control->getSelectedOption(), foxtrot);
    control->clear();
    EXPECT_EQ(control->getSelectedOption(), nullptr);
    EXPECT_TRUE(control->getOptions().empty());
    EXPECT_TRUE(popup()->getRows().empty());
    // Still the one event from choosing Echo: replacing the list, selecting with false and
    // clearing add none.
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(abortsAfterQueue(), 0);
}

// The height also sets widths: the button is as wide as the control is high, and the best width is
// that of the text field plus the button.
TEST_F(DropDownCtrlTest, SizesFollowTheHeightTemplate) {
    make();
    const int height = BUTTON_HEIGHT_BASE.getStandard();
    EXPECT_EQ(control->GetBestSize().y, height);
    EXPECT_EQ(control->getButton()->GetSize().x, height) << "the button is square";
    const wxSize best = control->GetBestSize();
    EXPECT_EQ(best.x, control->getTextCtrl()->GetBestSize().x + height);

    const int widest = control->getWidestOptionTextWidth();
    EXPECT_GT(widest, 0);
    // A label 40 pixels wide at a height of 30 would need 40 + 24 + 30 = 94 pixels.
    EXPECT_EQ(control->getWidthToFitLabel("Bravo"),
              control->getTextCtrl()->textCtrl->GetTextExtent("Bravo").x + 24 + height);
    control->setAutoFitTextWidth(true);
    // This minimum belongs to the inner field alone, so the button's width is not part of it: a
    // widest title of 60 gives 68.
    EXPECT_EQ(control->getTextCtrl()->textCtrl->GetMinSize().x, widest + 8);

    control->setHeightBase(BaseSize<int>(height + 10));
    EXPECT_EQ(control->GetBestSize().y, height + 10);
    EXPECT_EQ(control->getButton()->GetMinSize().x, height + 10);
}

// IsThisEnabled() reports a window's own flag. IsEnabled() on the text field would be false merely
// because its parent is disabled, and would not show that the call was passed on.
TEST_F(DropDownCtrlTest, DisablingReachesTheTextField) {
    make();
    control->Enable(false);
    EXPECT_FALSE(control->getTextCtrl()->IsThisEnabled());
    EXPECT_FALSE(control->IsEnabled());
    control->Enable(true);
    EXPECT_TRUE(control->getTextCtrl()->IsThisEnabled());
}

// Down leaves Bravo pending, so hiding the control must also return the field to Alpha, besides
// closing the list.
TEST_F(DropDownCtrlTest, HidingCancelsAnOpenList) {
    make(option("Alpha"));
    press(control, key(WXK_DOWN));
    waitOpen(control);
    control->Hide();
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_FALSE(control->IsShown());
    EXPECT_EQ(control->GetValue(), "Alpha");
    EXPECT_EQ(abortsAfterQueue(), 1);
}

TEST_F(DropDownCtrlTest, TheButtonOpensAndClosesTheListBelowTheControl) {
    make(option("Echo"));
    control->getButton()->notifyKaButtonAction(KaButtonAction::PRESSED);
    ASSERT_TRUE(katest::waitFor([&] { return popup()->IsShownOnScreen(); }));
    EXPECT_TRUE(control->getButton()->isSelected()) << "the toggle shows the open list";
    const wxRect button = control->getButton()->GetScreenRect();
    // Hides the fixture's list within this test; option() still reads the member.
    const wxRect list = popup()->GetScreenRect();
    // GetRight() and GetBottom() name the last pixel inside a rectangle. A button at y 20 with
    // height 30 has its bottom at 49, so the list starts on the button's last pixel row.
    EXPECT_EQ(list.GetRight(), button.GetRight() - 1);
    EXPECT_EQ(list.y, button.GetBottom());
    EXPECT_EQ(list.width, control->GetClientSize().x) << "as wide as the control";
    EXPECT_EQ(highlighted(popup()), option("Echo"));

    control->getButton()->notifyKaButtonAction(KaButtonAction::PRESSED);
    EXPECT_FALSE(popup()->IsShown());
    EXPECT_FALSE(control->getButton()->isSelected());
    EXPECT_EQ(abortsAfterQueue(), 1) << "closing by the button cancels";
}

// Sends keys through the window system instead of handing events to the control, which covers the
// way from the focused inner field to the control's key handling. Delivery is asynchronous, hence
// the waits.
TEST_F(DropDownCtrlTest, RealKeysInTheFieldReachTheControl) {
    make(option("Alpha"));
    control->getTextCtrl()->setFocus(false);
    wxTextCtrl* inner = control->getTextCtrl()->textCtrl;
    // Without a window manager the keyboard follows the pointer: park it on the field.
    wxUIActionSimulator sim;
    // Five pixels in from the top left corner is enough to put the pointer over the field.
    const wxPoint centre = inner->GetScreenRect().GetPosition() + wxPoint(5, 5);
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    ASSERT_TRUE(katest::waitFor([inner] { return wxWindow::FindFocus() == inner; }));

    sim.Char(WXK_DOWN);
    ASSERT_TRUE(katest::waitFor([this] { return control->getPendingOption() != nullptr; }));
    waitOpen(control);
    EXPECT_EQ(control->getPendingOption(), option("Bravo"));
    EXPECT_EQ(wxWindow::FindFocus(), inner) << "the open list leaves the keyboard to the field";
    sim.Char(WXK_RETURN);
    // The text event marks the commit as done; without this wait the checks below could run before
    // the key arrives.
    ASSERT_TRUE(katest::waitFor([this] { return texts == 1; }));
    EXPECT_EQ(control->getSelectedOption(), option("Bravo"));
    EXPECT_EQ(control->GetValue(), "Bravo") << "the key never reached the field itself";
    EXPECT_FALSE(popup()->IsShown());
}

} // namespace
