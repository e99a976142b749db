/*
 * Drives a check box built from a text label and a box button, with pointer and key input, and
 * reads the result from its state, its events and its pixels. The fixture puts the box on the
 * shared panel and counts the check and button events that climb from it to the panel. Tests that
 * click or compare the display show the frame first. They wait for the expected state and then
 * drain the event queue, so that an event too many would still be counted.
 */
#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// A check box on the panel with counters of what reaches the panel.
class CheckBoxTest : public katest::ControlsFixture {
protected:
    // The panel is the parent and so owns the box; no test deletes it. No sizer manages it, so its
    // size is set by hand, and Layout puts the label and the button where the clicks will aim.
    KaCheckBox* make(const wxString& text) {
        auto* box = new KaCheckBox(panel, wxID_ANY, text);
        box->SetSize(wxRect(wxPoint(20, 20), box->GetBestSize()));
        box->Layout();
        // Command events propagate from a window to its parents, which is why binding on the panel
        // is enough. The id comparison keeps check events of other controls out of the count.
        panel->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent& event) {
            if (event.GetId() == box->GetId())
                ++checkEvents;
        });
        // Not filtered by id: the count stands for whatever button event gets past the check box,
        // and the click test expects none.
        panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++buttonEvents; });
        return box;
    }
    /// Presses and releases the left button in the middle of the window.
    void click(wxWindow* window) { pressAndRelease(centreOf(window), centreOf(window)); }

    int checkEvents = 0;
    int buttonEvents = 0;
};

TEST_F(CheckBoxTest, ClicksOnTextOrBoxFlipOnceAndSendOneEvent) {
    KaCheckBox* box = make("Do not show this again");
    int boxPressed = 0;
    struct Counter {
        int* count;
        SlotResult onPressed(KaButtonActionSlotData) {
            ++*count;
            return SlotResult::NEXT_SLOT;
        }
    } counter{&boxPressed};
    // Declared after the counter it points to, so it is destroyed before the counter when the test
    // ends.
    const ScopedHubConnection connection = box->getBox()->connectKaButtonAction(
        KaButtonAction::PRESSED, &Counter::onPressed, &counter);
    show();
    EXPECT_FALSE(box->isChecked());

    click(box->getTextLabel());
    // The wait ends at the first event. Draining the queue afterwards gives a second one the
    // chance to arrive, so the exact count below also rules out a double flip.
    ASSERT_TRUE(katest::waitFor([&] { return checkEvents == 1; }));
    katest::processEvents();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(checkEvents, 1);
    EXPECT_EQ(boxPressed, 0) << "the text does not press the box";

    // The button must have noticed the pointer before the press comes; the display having moved
    // the pointer does not yet mean that the hover state has changed.
    pointAt(centreOf(box->getBox()));
    ASSERT_TRUE(katest::waitFor([box] { return box->getBox()->isMouseOver(); }));
    click(box->getBox());
    ASSERT_TRUE(katest::waitFor([&] { return checkEvents == 2; }));
    katest::processEvents();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(checkEvents, 2);
    EXPECT_EQ(boxPressed, 1);
    EXPECT_EQ(buttonEvents, 0) << "the box's button event stops at the check box";

    // Setting the state by code flips the box but leaves the count at 2, so a caller can set it
    // without setting off its own handler.
    box->setChecked(true);
    katest::processEvents();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(checkEvents, 2) << "setChecked sends nothing";
}

TEST_F(CheckBoxTest, DisabledCheckBoxSendsNothing) {
    KaCheckBox* box = make("Agree");
    show();
    box->Enable(false);
    // Both targets are tried, since the text and the box take their clicks on separate paths.
    click(box->getTextLabel());
    click(box->getBox());
    katest::processEvents();
    EXPECT_EQ(checkEvents, 0);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(CheckBoxTest, EmptyTextShowsTheBoxAlone) {
    KaCheckBox* empty = make("");
    KaCheckBox* texted = make("Agree");
    EXPECT_FALSE(empty->getTextLabel()->IsShown());
    // With the label hidden, neither its width nor a gap is left over: the control is as wide as
    // its 18 pixel box. With a text, more than 6 pixels are added to that.
    EXPECT_EQ(empty->GetBestSize().x, empty->getBox()->GetBestSize().x);
    EXPECT_EQ(empty->getBox()->GetBestSize(), wxSize(18, 18));
    EXPECT_GT(texted->GetBestSize().x, texted->getBox()->GetBestSize().x + 6);
    EXPECT_EQ(empty->getFocusObject(), empty->getBox());
}

TEST_F(CheckBoxTest, BackgroundAndDarkImagesFollow) {
    KaCheckBox* box = make("Agree");
    EXPECT_EQ(box->GetBackgroundColour(), wxColour(250, 250, 250)) << "the parent's colour";
    box->SetBackgroundColour(wxColour(71, 71, 71));
    // A colour set on the check box has to reach both parts, as each paints its own background.
    EXPECT_EQ(box->getBox()->getStyles()->getBackgroundColor(), wxColour(71, 71, 71));
    EXPECT_EQ(box->getTextLabel()->GetBackgroundColour(), wxColour(71, 71, 71));
    box->adaptToDarkBackground();
    EXPECT_EQ(box->getTextLabel()->determineTextColor(), *wxWHITE);
    // The corner pixel is drawn by the box button itself, so it proves that the passed-on colour
    // is used for painting and not just stored.
    const wxImage image = katest::drawToImage(box->getBox());
    EXPECT_EQ(katest::pixelOf(image, 0, 0), wxColour(71, 71, 71));
}

TEST_F(CheckBoxTest, TheScreenShowsTheTickWithoutARefreshFromOutside) {
    KaCheckBox* box = make("Agree");
    show();
    wxImage unticked;
    // The image is stored before the check on every poll, so when the wait succeeds it holds the
    // very picture that passed. That picture is the reference for both later comparisons.
    ASSERT_TRUE(katest::waitForScreen(box->getBox(), [&](const wxImage& image) {
        unticked = image;
        const wxRect all(image.GetSize());
        // Fewer near-background pixels than the area has means that something was drawn over the
        // plain background.
        return katest::countNear(image, all, wxColour(250, 250, 250), 10) < all.width * all.height;
    })) << "the empty box is drawn";
    // The sizes are compared first because std::equal reads as many bytes from the reference as
    // the new image has, three for each pixel.
    const auto differs = [&](const wxImage& image) {
        return image.GetSize() == unticked.GetSize() &&
               !std::equal(image.GetData(),
                           image.GetData() + image.GetWidth() * image.GetHeight() * 3,
                           unticked.GetData());
    };
    box->setChecked(true);
    EXPECT_TRUE(katest::waitForScreen(box->getBox(), differs)) << "the tick shows";
    box->setChecked(false);
    // Unticking must bring back the reference picture byte for byte, not just some other picture.
    EXPECT_TRUE(katest::waitForScreen(box->getBox(), [&](const wxImage& image) {
        return !differs(image);
    })) << "the tick goes again";
}

TEST_F(CheckBoxTest, SpaceOnTheFocusedBoxFlipsItOnce) {
    KaCheckBox* box = make("Agree");
    show();
    pointAt(centreOf(box->getBox())); // without a window manager the focus follows the pointer
    box->getFocusObject()->SetFocus();
    // The simulator sends keys to the window with the focus, so the space must wait until the box
    // has it.
    ASSERT_TRUE(katest::waitFor([box] { return wxWindow::FindFocus() == box->getBox(); }));
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(katest::waitFor([this] { return checkEvents == 1; }));
    katest::processEvents();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(checkEvents, 1);
}

} // namespace
