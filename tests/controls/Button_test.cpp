/*
 * Drives buttons with a simulated pointer and keyboard and checks their signals, commands, states,
 * sizes and pixels. A press shows up twice: first the PRESSED signal runs its slots synchronously,
 * then a queued wxEVT_BUTTON reaches the parent panel. PressLog records both sides once watch()
 * has connected it, and tests wait for the command before they compare counts. The styled buttons
 * have a different background for each state, so a colour is enough to tell the state. The group
 * tests reuse all this for tabs that share one selection.
 */
#include "controls/KaButton.h"
#include "controls/KaGroupedButton.h"

#include "ControlsTestSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/ImageResources.h"
#include "pgf/ButtonStyles.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using katest::pixelOf;

// The four colours must stay different from each other, as tests recognise a state by comparing a
// single background pixel with them.
const wxColour NORMAL_BG(10, 20, 30);
const wxColour HOVER_BG(200, 100, 0);
const wxColour SELECTED_BG(0, 150, 0);
const wxColour DISABLED_BG(90, 90, 90);

/// Counts the command events that reach the parent and the PRESSED signals of the buttons it is
/// connected to, and notes how many command events had arrived when each signal ran.
struct PressLog {
    SlotResult onPressed(KaButtonActionSlotData data) {
        ++pressed;
        // A 0 noted here for the first press means that its command had not yet arrived when the
        // slot ran.
        eventsAtSignal.push_back(commands);
        senders.push_back(data.sender);
        if (check)
            check();
        return result;
    }
    int pressed = 0;
    int commands = 0;
    std::vector<int> eventsAtSignal;
    std::vector<KaButtonActionObserveable*> senders;
    // Runs inside the slot, so a test can look at or change button state between the press and its
    // queued command.
    std::function<void()> check;
    // Handed back to the signal; BREAK_HANDLING keeps the slots connected after this one from
    // running.
    SlotResult result = SlotResult::NEXT_SLOT;
};

class ButtonTest : public katest::ControlsFixture {
protected:
    // The fixed 120 by 40 size matters: pixel positions in the tests are relative to a button of
    // this size, such as (0, 20) for the middle of the left edge.
    KaButton* addButton(KaButton* button) {
        button->getStyles()
            ->setBackgroundColor(NORMAL_BG)
            .setBackgroundColorHovered(HOVER_BG)
            .setBackgroundColorSelected(SELECTED_BG)
            .setBackgroundColorDisabled(DISABLED_BG);
        button->SetSize(wxRect(20, 20, 120, 40));
        return button;
    }
    KaButton* makeButton(const wxString& label = "Press") {
        return addButton(KaButton::createLabelButton(panel, wxID_ANY, label, Theme::NO_THEME));
    }
    void watch(KaButton* button, PressLog& log) {
        watched +=
            button->connectKaButtonAction(KaButtonAction::PRESSED, &PressLog::onPressed, &log);
        // The panel keeps this handler and its reference to the log, so a test should see the
        // commands it caused arrive before its log goes out of scope. The handler does not skip
        // the event, so handlers bound earlier on the panel do not get it.
        panel->Bind(wxEVT_BUTTON, [&log, button](wxCommandEvent& event) {
            if (event.GetEventObject() == button)
                ++log.commands;
        });
    }
    /// Clicks in the middle of the button once it has seen the pointer enter.
    void clickOn(KaButton* button) {
        pointAt(centreOf(button));
        // A failed wait leaves this helper but not the calling test, which then fails at its own
        // wait for the command.
        ASSERT_TRUE(katest::waitFor([button] { return button->isMouseOver(); }));
        pressAndRelease(centreOf(button), centreOf(button));
    }

    ScopedConnections watched;
};

TEST_F(ButtonTest, ClickGivesOneQueuedCommandAfterOneSynchronousSignal) {
    KaButton* button = makeButton();
    PressLog log;
    watch(button, log);
    show();

    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 1; }));
    // The wait ends at the first command; draining the queue once more lets a surplus second one
    // arrive before the exact count is checked.
    katest::processEvents();
    EXPECT_EQ(log.pressed, 1);
    EXPECT_EQ(log.commands, 1);
    EXPECT_EQ(log.eventsAtSignal, std::vector<int>{0}) << "the signal runs before the event";
    EXPECT_EQ(log.senders.front(), static_cast<KaButtonActionObserveable*>(button));
    EXPECT_EQ(GlobalEventManager::size(), 0) << "the release catcher is gone after the press";

    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 2; }));
    EXPECT_EQ(log.pressed, 2);
}

TEST_F(ButtonTest, PressAndReleaseMustBothBeOnTheButtonUnlessItAcceptsFromOutside) {
    KaButton* button = makeButton();
    PressLog log;
    watch(button, log);
    show();

    pressAndRelease(centreOf(button), awayFrom(button));
    EXPECT_EQ(log.pressed, 0) << "pressed inside, released outside";
    pressAndRelease(awayFrom(button), centreOf(button));
    EXPECT_EQ(log.pressed, 0) << "pressed outside, released inside";
    EXPECT_EQ(GlobalEventManager::size(), 0);

    // With this on, the place where the press began no longer matters, but the release must still
    // be on the button: outside to inside raises the count to 1, inside to outside leaves it
    // there.
    button->setAcceptFromOutside(true);
    pressAndRelease(awayFrom(button), centreOf(button));
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 1; }));
    EXPECT_EQ(log.pressed, 1);
    pressAndRelease(centreOf(button), awayFrom(button));
    katest::processEvents();
    EXPECT_EQ(log.pressed, 1) << "a release outside still does nothing";
}

// A window shown under a pointer at rest, or a button uncovered when the window over it goes
// away, may never be told that the pointer entered it; a click there without moving must press.
TEST_F(ButtonTest, ClickWithoutAPrecedingEnterPresses) {
    KaButton* button = makeButton();
    PressLog log;
    watch(button, log);
    show();
    // Taken while the window is shown; the same screen point is used later when the button is
    // hidden.
    const wxPoint centre = centreOf(button);
    // Hidden first, so that moving the pointer to the button's place cannot make the button see it
    // enter.
    frame->Hide();
    ASSERT_TRUE(katest::waitFor([&] { return !button->IsShownOnScreen(); }));
    pointAt(centre);
    // Presses and releases without any pointer movement, since a move would bring the enter event
    // that this test has to do without. The wait makes sure the release has registered before its
    // events are processed.
    const auto clickInPlace = [&] {
        sim.MouseDown();
        katest::processEvents();
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
    };

    // The order counts: the first case shows the frame, and the second needs it shown to put a
    // window of the same place and size over it.
    const struct {
        const char* name;
        std::function<void()> uncover;
    } cases[] = {
        {"window shown under the resting pointer", [&] { show(); }},
        {"button uncovered by a closing window",
         [&] {
             auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", frame->GetScreenPosition(),
                                       frame->GetSize());
             ASSERT_TRUE(katest::showAndWait(cover));
             cover->Destroy();
             katest::processEvents();
             ASSERT_TRUE(katest::waitFor([&] { return button->IsShownOnScreen(); }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Commands and signals stay in step across the cases, so one number serves both: 0 becomes
        // 1 in the first case and 1 becomes 2 in the second.
        const int before = log.commands;
        c.uncover();
        ASSERT_EQ(wxGetMousePosition(), centre) << "the pointer has not moved";
        // The hover look follows the toolkit's enter and leave reports; as the toolkit may send
        // none here, the button starts as one that never saw the pointer come in.
        button->setMouseOver(false);
        clickInPlace();
        ASSERT_TRUE(katest::waitFor([&] { return log.commands == before + 1; }));
        EXPECT_EQ(log.pressed, before + 1);
        EXPECT_EQ(GlobalEventManager::size(), 0);
    }
}

TEST_F(ButtonTest, DisabledButtonGivesNothingAndDropsItsHoverLook) {
    KaButton* button = makeButton();
    PressLog log;
    watch(button, log);
    show();

    pointAt(centreOf(button));
    ASSERT_TRUE(katest::waitFor([&] { return button->isMouseOver(); }));
    EXPECT_EQ(button->determineBackgroundColor(), HOVER_BG);
    button->Enable(false);
    // The pointer is still over the button here, so it is the disabling that clears the hover
    // state, not a leave event.
    EXPECT_FALSE(button->isMouseOver());
    EXPECT_EQ(button->determineBackgroundColor(), DISABLED_BG);
    EXPECT_EQ(pixelOf(katest::drawToImage(button), 4, 4), DISABLED_BG);

    pressAndRelease(centreOf(button), centreOf(button));
    katest::processEvents();
    EXPECT_EQ(log.pressed, 0);
    EXPECT_EQ(log.commands, 0);

    // Enabled again under the pointer that did not move: hovered, and a click presses it.
    button->Enable(true);
    // The pointer has not moved since the button was disabled, so no new enter can be counted on;
    // the hover has to be worked out from where the pointer is.
    EXPECT_TRUE(button->isMouseOver());
    pressAndRelease(centreOf(button), centreOf(button));
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 1; }));
    EXPECT_EQ(log.pressed, 1);
}

TEST_F(ButtonTest, TheScreenShowsEachStateWithoutARefreshFromOutside) {
    KaButton* button = makeButton();
    show();
    pointAt(awayFrom(button)); // the normal look needs a pointer elsewhere
    // Looks at what is on the screen instead of drawing the button into an image. Drawing would
    // show the new state even if the button had not asked for a repaint; here a missing repaint
    // makes the wait fail.
    const auto shows = [button](const wxColour& colour) {
        return katest::waitForScreen(
            button, [&](const wxImage& image) { return pixelOf(image, 4, 4) == colour; });
    };
    EXPECT_TRUE(shows(NORMAL_BG));
    button->Enable(false);
    EXPECT_TRUE(shows(DISABLED_BG));
    button->Enable(true);
    EXPECT_TRUE(shows(NORMAL_BG));
    pointAt(centreOf(button));
    EXPECT_TRUE(shows(HOVER_BG));
}

TEST_F(ButtonTest, KeysPressAFocusedButtonOnlyWithoutModifiersAndGoOnToTheParent) {
    KaButton* button = makeButton();
    PressLog log;
    watch(button, log);
    int parentKeys = 0;
    // A key that gets here was passed on by the focused button. Skipping it lets normal key
    // handling continue; an unskipped wxEVT_CHAR_HOOK would end it at the panel.
    panel->Bind(wxEVT_CHAR_HOOK, [&parentKeys](wxKeyEvent& event) {
        ++parentKeys;
        event.Skip();
    });
    show();
    pointAt(centreOf(button)); // without a window manager the focus follows the pointer
    button->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == button; }));

    const struct {
        const char* name;
        int key;
        int modifiers;
        bool presses;
    } cases[] = {
        {"Return", WXK_RETURN, wxMOD_NONE, true},
        {"keypad Enter", WXK_NUMPAD_ENTER, wxMOD_NONE, true},
        {"Space", WXK_SPACE, wxMOD_NONE, true},
        {"Ctrl+Return", WXK_RETURN, wxMOD_CONTROL, false},
        {"Shift+Space", WXK_SPACE, wxMOD_SHIFT, false},
        {"Alt+Return", WXK_RETURN, wxMOD_ALT, false},
        {"a", 'A', wxMOD_NONE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int pressedBefore = log.pressed;
        const int keysBefore = parentKeys;
        sim.Char(c.key, c.modifiers);
        // This also marks the end of the cases that must not press: without it, their unchanged
        // count could be read before the key had arrived at all.
        ASSERT_TRUE(katest::waitFor([&] { return parentKeys > keysBefore; }))
            << "the key reaches the parent";
        katest::processEvents();
        EXPECT_EQ(log.pressed - pressedBefore, c.presses ? 1 : 0);
    }
    // Three of the seven cases press, so three commands are due in total.
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 3; }));
}

TEST_F(ButtonTest, ToggleSwitchedOffShowsNoHoverUntilThePointerLeaves) {
    KaButton* button = makeButton();
    button->enableToggleButton(true);
    PressLog log;
    watch(button, log);
    show();

    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 1; }));
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->determineBackgroundColor(), HOVER_BG) << "switched on: hover shows";

    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 2; }));
    EXPECT_FALSE(button->isSelected());
    EXPECT_TRUE(button->isMouseOver());
    // The pointer is inside, yet the hover look is held back. With HOVER_BG the button would look
    // the same as before the click, and the switch to off would not be seen.
    EXPECT_EQ(button->determineBackgroundColor(), NORMAL_BG) << "just switched off";
    EXPECT_EQ(pixelOf(katest::drawToImage(button), 4, 4), NORMAL_BG);

    pointAt(awayFrom(button));
    ASSERT_TRUE(katest::waitFor([&] { return !button->isMouseOver(); }));
    // Leaving ends the suppression, so the next enter gives the hover look again although the
    // button is still off.
    pointAt(centreOf(button));
    ASSERT_TRUE(katest::waitFor([&] { return button->isMouseOver(); }));
    EXPECT_EQ(button->determineBackgroundColor(), HOVER_BG) << "after leaving and entering";
}

TEST_F(ButtonTest, ManualSelectKeepsTheStateButStillReports) {
    KaButton* button = makeButton();
    button->enableToggleButton(true);
    // A press then leaves the selection to the program: the first click keeps the button off, and
    // after setSelected(true) the second keeps it on. Both are still reported, which gives two
    // signals.
    button->setManualSelect(true);
    PressLog log;
    watch(button, log);
    show();

    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 1; }));
    EXPECT_EQ(log.pressed, 1);
    EXPECT_FALSE(button->isSelected());
    button->setSelected(true);
    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 2; }));
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(log.pressed, 2) << "setSelected itself raised nothing";
}

TEST_F(ButtonTest, TheQueuedCommandCarriesTheSelectionThePressLeft) {
    KaButton* button = makeButton();
    button->enableToggleButton(true);
    PressLog log;
    watch(button, log);
    std::vector<int> carried;
    // Bound after the handler in watch(), so it is called first; it must skip the event or the log
    // would count no commands and the waits below would fail.
    panel->Bind(wxEVT_BUTTON, [&carried, button](wxCommandEvent& event) {
        if (event.GetEventObject() == button)
            carried.push_back(event.GetInt());
        event.Skip();
    });
    // The program sets the selection back between the press and the queued command, as a
    // player's state update does.
    log.check = [button] { button->setSelected(!button->isSelected()); };
    show();

    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 1; }));
    clickOn(button);
    ASSERT_TRUE(katest::waitFor([&] { return log.commands == 2; }));
    // Each round goes from off to on by the press and back to off in the slot, before the command
    // is delivered. The value is therefore fixed at the press; reading the selection on delivery
    // would give 0 both times.
    EXPECT_EQ(carried, (std::vector<int>{1, 1})) << "each press switched the off button on";
    EXPECT_FALSE(button->isSelected());
}

TEST_F(ButtonTest, BreakHandlingStopsTheLaterSlots) {
    KaButton* button = makeButton();
    PressLog first, second, third;
    ScopedConnections connections;
    // Slots run in the order of connection, so the second log can stop the third but not the
    // first.
    for (PressLog* log : {&first, &second, &third})
        connections +=
            button->connectKaButtonAction(KaButtonAction::PRESSED, &PressLog::onPressed, log);
    int commands = 0;
    panel->Bind(wxEVT_BUTTON, [&commands](wxCommandEvent&) { ++commands; });
    second.result = SlotResult::BREAK_HANDLING;
    show();

    clickOn(button);
    // The command arrives although a slot broke the handling: the break ends the round of slots,
    // not the press.
    ASSERT_TRUE(katest::waitFor([&] { return commands == 1; }));
    EXPECT_EQ(first.pressed, 1);
    EXPECT_EQ(second.pressed, 1);
    EXPECT_EQ(third.pressed, 0);
    // Notifying by hand runs the slots again, so it has to come after the counts are checked. The
    // result of the slot that broke off is passed back to the caller.
    EXPECT_EQ(button->notifyKaButtonAction(KaButtonAction::PRESSED), SlotResult::BREAK_HANDLING);
}

// Adds a row of tabs that know each other, so that selecting one by a press deselects the one
// selected before.
class GroupTest : public ButtonTest {
protected:
    void makeGroup(int count) {
        for (int i = 0; i < count; ++i) {
            auto* tab =
                KaGroupedButton::createLabelButton(panel, 100 + i, wxString::Format("Tab %d", i));
            addButton(tab);
            // addButton() gives the same rectangle to each button, so the tabs are spread out
            // afterwards. Steps of 130 for a width of 120 leave gaps of 10: tab 0 starts at 20,
            // tab 1 at 150 and tab 2 at 280, and a click meets one tab.
            tab->SetSize(wxRect(20 + 130 * i, 20, 120, 40));
            tabs.push_back(tab);
        }
        // Needs its own loop: the list is complete only after the first one, and a tab given it
        // earlier would miss those made later.
        for (KaGroupedButton* tab : tabs)
            tab->setButtonGroup(tabs);
    }
    int selectedCount() const {
        int n = 0;
        for (const KaGroupedButton* tab : tabs)
            n += tab->isSelected() ? 1 : 0;
        return n;
    }
    // Plain pointers without ownership; the tabs are children of the panel, which deletes them.
    std::vector<KaGroupedButton*> tabs;
};

TEST_F(GroupTest, PressingTheSelectedTabRaisesNothingAndSlotsSeeOneSelectedTab) {
    makeGroup(3);
    tabs[0]->setSelected(true);
    PressLog log0, log2;
    watch(tabs[0], log0);
    watch(tabs[2], log2);
    std::vector<int> seen;
    // Counts while the slot runs. One selected tab means that tab 0 was already deselected before
    // the signal; 2 would mean that slots see the group halfway through the change.
    log2.check = [&] { seen.push_back(selectedCount()); };
    show();

    clickOn(tabs[0]);
    // No command is expected, so there is nothing to wait for; the queue is drained to give a
    // wrong one the chance to show.
    katest::processEvents();
    EXPECT_EQ(log0.pressed, 0);
    EXPECT_EQ(log0.commands, 0);
    EXPECT_TRUE(tabs[0]->isSelected());

    clickOn(tabs[2]);
    ASSERT_TRUE(katest::waitFor([&] { return log2.commands == 1; }));
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_TRUE(tabs[2]->isSelected());
    EXPECT_FALSE(tabs[0]->isSelected());

    // Deselected by code, the group has no selected tab; the next press selects the pressed one.
    tabs[2]->setSelected(false);
    EXPECT_EQ(selectedCount(), 0);
    clickOn(tabs[2]);
    ASSERT_TRUE(katest::waitFor([&] { return log2.commands == 2; }));
    EXPECT_EQ(selectedCount(), 1);
    EXPECT_TRUE(tabs[2]->isSelected());
}

TEST_F(ButtonTest, ContentSizesAndBestSize) {
    KaButton* plain = makeButton("Word word");
    KaButton* marked = makeButton("<em>Word</em> word");
    wxMemoryDC dc;
    // The emphasis tags must not count as text, or the marked label would measure wider than the
    // plain one.
    EXPECT_EQ(plain->getLabelSize(dc), marked->getLabelSize(dc));
    EXPECT_GT(plain->getLabelSize(dc).x, 0);

    plain->getStyles()
        ->setScaledPaddingLeftRight(BaseSize<int>(7))
        .setScaledPaddingTopBottom(BaseSize<int>(3));
    // wxWidgets caches the best size, so after a change of style it has to be invalidated or the
    // old value would be returned.
    plain->InvalidateBestSize();
    const wxSize label = plain->getLabelSize(dc);
    // Padding applies on both sides: 7 left and right add 14 to the width, 3 above and below add 6
    // to the height.
    EXPECT_EQ(plain->GetBestSize(), wxSize(label.x + 14, label.y + 6));
    plain->getStyles()->setScaledHeight(BaseSize<int>(60));
    plain->InvalidateBestSize();
    EXPECT_EQ(plain->GetBestSize().y, 60) << "the style's height raises the best height";

    // An image that cannot be rendered leaves a button of the label's size only.
    KaImageResource broken("<not an svg");
    auto* both = KaButton::createImageLabelButton(panel, wxID_ANY, "Word word", Theme::NO_THEME,
                                                  &broken, BaseSize<wxSize>(wxSize(18, 18)));
    EXPECT_EQ(both->getImageSize(), wxSize(0, 0));
    // With the image at 0 by 0, no gap between image and label may remain either, so the content
    // measures exactly as the label alone.
    EXPECT_EQ(both->getContentSize(dc), std::optional<wxSize>(label));

    auto* image = KaButton::createImageButton(panel, wxID_ANY, ImageResources::CHECKBOX_DARK,
                                              BaseSize<wxSize>(wxSize(18, 18)));
    EXPECT_EQ(image->getImageSize(), wxSize(18, 18));
    auto* colour = KaButton::createColorButton(panel, wxID_ANY, Theme::NO_THEME);
    // A colour button has neither label nor image. That is reported as no content at all, not as a
    // content of size zero, while its best size still comes out as 0 by 0.
    EXPECT_EQ(colour->getContentSize(dc), std::nullopt);
    EXPECT_EQ(colour->GetBestSize(), wxSize(0, 0));
}

TEST_F(ButtonTest, PixelsOfRoundedBordersAndEmphasis) {
    KaButton* button = makeButton("<em>WWWW</em> MMMM");
    button->getStyles()->setBorderColor(wxColour(255, 0, 0)).setBorderDirection(wxALL);
    button->getStyles()->setForegroundColor(wxColour(255, 255, 255));
    button->getEmphasisStyles()->setForegroundColor(wxColour(0, 0, 255));
    // Left and top alignment with a padding of 4 fixes where the text begins, so the areas
    // searched for colours below can be computed.
    button->getStyles()->setContentAlignment(wxALIGN_LEFT | wxALIGN_TOP);
    button->getStyles()->setScaledPaddingLeftRight(BaseSize<int>(4));
    wxImage image = katest::drawToImage(button);
    EXPECT_EQ(pixelOf(image, 0, 20), wxColour(255, 0, 0)) << "square corners: a border";
    EXPECT_EQ(pixelOf(image, 100, 35), NORMAL_BG);
    // The emphasised first word is drawn in the emphasis colour, the second in the text colour.
    wxMemoryDC dc;
    dc.SetFont(*Fonts::getFont(FontName::BUTTON));
    // Measured in the button font to find where the first word ends; the areas would miss the
    // words if the label were drawn in another font.
    const int wordWidth = dc.GetTextExtent("WWWW").x;
    EXPECT_GT(katest::countNear(image, wxRect(4, 0, wordWidth, 40), wxColour(0, 0, 255)), 10);
    EXPECT_EQ(katest::countNear(image, wxRect(4, 0, wordWidth, 40), *wxWHITE), 0);
    // Starts one pixel after the first word and ends at x = 115 whatever the word's width, as 4 +
    // w + 1 + 110 - w = 115. That stays inside the 120 pixels and clear of the right border.
    const wxRect rest(4 + wordWidth + 1, 0, 110 - wordWidth, 40);
    EXPECT_GT(katest::countNear(image, rest, *wxWHITE), 10);
    EXPECT_EQ(katest::countNear(image, rest, wxColour(0, 0, 255)), 0);

    button->getStyles()->setScaledBorderRadius(BaseSize<int>(8));
    image = katest::drawToImage(button);
    EXPECT_NE(pixelOf(image, 0, 20), wxColour(255, 0, 0)) << "rounded: no border line";
    EXPECT_EQ(pixelOf(image, 0, 0), wxColour(250, 250, 250)) << "the parent shows at corners";
    EXPECT_EQ(pixelOf(image, 60, 30), NORMAL_BG);

    // A zero-sized window draws nothing.
    button->SetSize(wxSize(0, 0));
    // The image size is passed in because the window has none to offer; a black pixel means that
    // nothing was painted on it.
    const wxImage none = katest::drawToImage(button, wxSize(4, 4));
    EXPECT_EQ(pixelOf(none, 1, 1), wxColour(0, 0, 0));
}

TEST_F(ButtonTest, ToggleImagesOpacitiesAndTexts) {
    KaImageResource off(ImageResources::CHECKBOX_DARK->getSvg());
    KaImageResource on(ImageResources::CHECKBOX_CHECKED_DARK->getSvg());
    // A separate object with the same SVG as the first, so the two can be recognised as the same
    // image only by content, not by address.
    KaImageResource sameAsOff(ImageResources::CHECKBOX_DARK->getSvg());
    auto* button =
        KaButton::createImageButton(panel, wxID_ANY, &off, BaseSize<wxSize>(wxSize(18, 18)));
    button->enableToggleButton(true);
    button->getStyles()->setDefaultImageResourceOpacities(); // normal 60, selected 90
    // The state needs one visible sign. If the two images differ, the image is the sign and the
    // opacity stays at 60; if they are the same or there is no second one, a selected button goes
    // from 60 to 90 instead.
    const struct {
        const char* name;
        KaImageResource* toggle;
        bool selected;
        KaImageResource* shown;
        int opacity;
    } cases[] = {
        {"off, two images", &on, false, &off, 60},
        {"on, two images: the image shows the state", &on, true, &on, 60},
        {"on, the same image twice: the opacity shows it", &sameAsOff, true, &sameAsOff, 90},
        {"on, no toggle image", nullptr, true, &off, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        button->setToggleImg(c.toggle);
        button->setSelected(c.selected);
        EXPECT_EQ(button->determineImageResource(), c.shown);
        EXPECT_EQ(button->determineImageOpacity(), c.opacity);
    }

    // Tool tips and window labels per state; an empty text leaves the current one.
    button->SetToolTip("before");
    button->setToggleToolTips("", "");
    EXPECT_EQ(button->GetToolTipText(), "before");
    // The last case of the table left the button selected, so the second text of the pair applies
    // at once, without a change of state.
    button->setToggleToolTips("Show", "Hide");
    EXPECT_EQ(button->GetToolTipText(), "Hide");
    button->setToggleAccessibilityTexts("shown", "hidden");
    EXPECT_EQ(button->GetLabel(), "hidden");
    // One change of state switches both the tool tip and the window label to the first text of
    // their pairs.
    button->setSelected(false);
    EXPECT_EQ(button->GetToolTipText(), "Show");
    EXPECT_EQ(button->GetLabel(), "shown");
}

} // namespace
