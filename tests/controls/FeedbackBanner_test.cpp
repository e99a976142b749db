/*
 * Checks a feedback banner that shows a success or failure message and hides again by a call or by
 * its close button. The fixture places the banner at the top of the panel's sizer and counts the
 * visibility callbacks. Colours are read from the banner painted into a bitmap. Tests that depend
 * on positions wait for the layout, because a new message changes the label's height and with it
 * the place of the button.
 */
#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"

#include "ControlsTestSupport.h"
#include "gui/GuiColours.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

namespace {

class FeedbackBannerTest : public katest::ControlsFixture {
protected:
    FeedbackBannerTest() {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        banner = FeedbackBanner::create(panel);
        // Proportion 0 with wxEXPAND gives the banner the panel's full width but just its own
        // height; the stretch spacer below takes the rest.
        sizer->Add(banner, 0, wxEXPAND);
        sizer->AddStretchSpacer();
        panel->SetSizer(sizer);
        banner->setOnVisibilityChanged([this] { ++changes; });
    }
    // Paints at the banner's current client size, so the banner must be laid out before this is
    // called.
    wxImage paint() {
        const wxSize size = banner->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            // The inner block ends the device context's life before the conversion; a bitmap still
            // selected into a context must not be read.
            wxMemoryDC dc(bitmap);
            banner->paint(dc);
        }
        return bitmap.ConvertToImage();
    }

    FeedbackBanner* banner;
    int changes = 0;
};

TEST_F(FeedbackBannerTest, VisibilityCallbacksAreCounted) {
    show();
    EXPECT_FALSE(banner->IsShown());
    // The count runs 0 for this call, 1 and 2 for the two messages and 3 for the real hiding.
    banner->hideFeedback();
    EXPECT_EQ(changes, 0) << "hiding a hidden banner tells nobody";
    banner->showFeedback("Saved", FeedbackBanner::SUCCESS);
    EXPECT_TRUE(banner->IsShown());
    EXPECT_EQ(changes, 1);
    banner->showFeedback("Saved again", FeedbackBanner::SUCCESS);
    EXPECT_EQ(changes, 2) << "showing a visible banner notifies again";
    EXPECT_EQ(banner->getLabel()->getLabelText(), "Saved again");
    banner->hideFeedback();
    EXPECT_FALSE(banner->IsShown());
    EXPECT_EQ(changes, 3);
}

TEST_F(FeedbackBannerTest, SuccessAndFailureColoursByPixel) {
    show();
    banner->showFeedback("Saved", FeedbackBanner::SUCCESS);
    // Until the layout has run, the banner may be too low for the sampled points to lie where they
    // are meant to.
    ASSERT_TRUE(katest::waitFor([this] { return banner->GetSize().y > 20; }));
    wxImage image = paint();
    // Column 0 lies on the left border, while (4, 4) is already inside it.
    EXPECT_EQ(katest::pixelOf(image, 0, 5), FEEDBACK_SUCCESS_BORDER_CLR);
    EXPECT_EQ(katest::pixelOf(image, 4, 4), FEEDBACK_SUCCESS_BG_CLR);

    banner->showFeedback("Could not save", FeedbackBanner::FAILED);
    image = paint();
    EXPECT_EQ(katest::pixelOf(image, 0, 5), FEEDBACK_FAILED_BORDER_CLR);
    // The right and bottom edges are sampled as well, so a border drawn on the left alone would
    // fail.
    EXPECT_EQ(katest::pixelOf(image, image.GetWidth() - 1, 5), FEEDBACK_FAILED_BORDER_CLR);
    EXPECT_EQ(katest::pixelOf(image, 4, image.GetHeight() - 1), FEEDBACK_FAILED_BORDER_CLR);
    EXPECT_EQ(katest::pixelOf(image, 4, 4), FEEDBACK_FAILED_BG_CLR);
    // Label and close button change together with the banner.
    EXPECT_EQ(banner->getLabel()->determineBackgroundColor(), FEEDBACK_FAILED_BG_CLR);
    KaButton* close = banner->getCloseButton();
    EXPECT_EQ(close->getStyles()->getBackgroundColor(), FEEDBACK_FAILED_BG_CLR);
    // The hovered colour has to change too, or the button would stand out from the banner under
    // the pointer.
    EXPECT_EQ(close->getStyles()->getBackgroundColorHovered(), FEEDBACK_FAILED_BG_CLR);
    EXPECT_EQ(katest::pixelOf(katest::drawToImage(close), 1, 1), FEEDBACK_FAILED_BG_CLR);

    // The close button stays vertically centred beside a long wrapped message.
    wxString longText;
    for (int i = 0; i < 40; ++i)
        longText << "word" << i << " ";
    banner->showFeedback(longText, FeedbackBanner::FAILED);
    // A height above 40 shows that the message has wrapped, so the rectangles read next belong to
    // the new layout.
    ASSERT_TRUE(katest::waitFor([this] { return banner->getLabel()->GetSize().y > 40; }));
    const wxRect labelRect = banner->getLabel()->GetRect();
    const wxRect closeRect = close->GetRect();
    // Both centres come from integer halves, which can differ by one pixel for odd heights.
    EXPECT_NEAR(closeRect.y + closeRect.height / 2, labelRect.y + labelRect.height / 2, 1);
}

TEST_F(FeedbackBannerTest, CloseButtonHidesTheBanner) {
    show();
    banner->showFeedback("Saved", FeedbackBanner::SUCCESS);
    // The label takes its wrapped height first, which moves the button: wait for the layout.
    KaExtendedLabel* label = banner->getLabel();
    ASSERT_TRUE(katest::waitFor([this, label] {
        // A width above 20 rules out a label not laid out yet, and a height equal to the measured
        // one shows that wrapping has settled.
        return banner->getCloseButton()->IsShownOnScreen() && label->GetClientSize().x > 20 &&
               label->GetSize().y == label->measure(label->GetClientSize().x).y;
    }));
    katest::processEvents();
    const wxPoint centre = centreOf(banner->getCloseButton());
    pointAt(centre);
    ASSERT_TRUE(katest::waitFor([this] { return banner->getCloseButton()->isMouseOver(); }));
    pressAndRelease(centre, centre);
    ASSERT_TRUE(katest::waitFor([this] { return !banner->IsShown(); }));
    // One change for showing and one for hiding: the click on the button hides the banner once.
    EXPECT_EQ(changes, 2);
}

} // namespace
