/*
 * Checks sizes, scopes, styles and ownership of simple painted items without drawing them. The
 * laidOut() helper runs a forced layout at a given factor and returns the outer size, which the
 * tests compare with the base size times the factor. It passes no device context, so the test that
 * depends on text size installs its own measurer first. Clones and factory results arrive as raw
 * pointers that the tests have to free.
 */
#include "gui/GuiColours.h"
#include "gui/KaImageResource.h"
#include "gui/TextMeasurer.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedHyperlink.h"
#include "pgf/PaintedImage.h"
#include "pgf/PaintedSpacer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

wxSize laidOut(LayoutSupport& element, double factor,
               Boundaries available = Boundaries(0, 0, -1, -1)) {
    return element
        .layout(factor, ElementStyle::normal, nullptr, available, Boundaries::NULL_BOUNDARIES,
                LayoutMode::Force)
        .getOuterBoundaries()
        .GetSize();
}

TEST(PaintedItemsTest, AreaAndSpacersTakeTheirScaledSizes) {
    PaintedArea area(BaseSize<wxSize>(wxSize(30, 12)), wxColour(1, 2, 3));
    EXPECT_EQ(area.getTypeMask(), 15u);
    EXPECT_EQ(area.getStyles()->getBackgroundColor(), wxColour(1, 2, 3));
    EXPECT_EQ(laidOut(area, 1.0), wxSize(30, 12));
    EXPECT_EQ(laidOut(area, 2.0), wxSize(60, 24));
    // The original was last laid out at factor 2. The copy still gives 30 by 12 at factor 1, so it
    // carries the base size and not the scaled one.
    std::unique_ptr<PaintedArea> copy(area.clone());
    EXPECT_EQ(copy->getTypeMask(), 15u);
    EXPECT_EQ(copy->getStyles()->getBackgroundColor(), wxColour(1, 2, 3));
    EXPECT_EQ(laidOut(*copy, 1.0), wxSize(30, 12));

    std::unique_ptr<PaintedSpacer> square(PaintedSpacer::create(BaseSize<int>(10)));
    EXPECT_EQ(square->getTypeMask(), 0x800007u);
    EXPECT_EQ(laidOut(*square, 1.0), wxSize(10, 10));
    EXPECT_EQ(laidOut(*square, 2.0), wxSize(20, 20));
    std::unique_ptr<PaintedSpacer> sized(PaintedSpacer::create(BaseSize<wxSize>(wxSize(4, 6))));
    EXPECT_EQ(laidOut(*sized, 1.0), wxSize(4, 6));
    EXPECT_FALSE(sized->getScopeStorage()) << "a spacer has its full scope only";
}

TEST(PaintedItemsTest, AStretchSpacerTakesTheSpareRoomOfABoxSizer) {
    std::vector<LayoutSupport*> garbage;
    auto* sizer = PaintedBoxSizer::create(3, wxHORIZONTAL);
    auto* left = new PaintedArea(BaseSize<wxSize>(wxSize(20, 10)), *wxRED);
    PaintedSpacer* stretch = PaintedSpacer::createStretchSpacer();
    EXPECT_EQ(stretch->getStyles()->getProportion(), 1);
    auto* right = new PaintedArea(BaseSize<wxSize>(wxSize(30, 10)), *wxRED);
    sizer->addPainted(left);
    sizer->addPainted(stretch);
    sizer->addPainted(right);
    EXPECT_EQ(laidOut(*sizer, 1.0, Boundaries(0, 0, 200, 10)).x, 200);
    // The two areas keep their 20 and 30, and the spacer, the only one given a proportion here,
    // takes the rest: 200 - 20 - 30 = 150.
    EXPECT_EQ(stretch->getFullScopeSize()->x, 150);
    sizer->dispose(garbage);
    for (LayoutSupport* item : garbage)
        delete item;
    // The list may or may not name the sizer itself. If it does, the loop has already deleted it,
    // and a second delete would free it twice.
    if (std::find(garbage.begin(), garbage.end(), sizer) == garbage.end())
        delete sizer;
    std::unique_ptr<PaintedSpacer> three(PaintedSpacer::createStretchSpacer(3));
    EXPECT_EQ(three->getStyles()->getProportion(), 3);
}

TEST(PaintedItemsTest, ImageScopesAndSize) {
    // Without an event scope only the full scope.
    PaintedImage plain(nullptr, BaseSize<wxSize>(wxSize(16, 16)), "tip", EMPTY_SCOPE_ID);
    EXPECT_EQ(plain.getTypeMask(), 0x20007u);
    EXPECT_EQ(plain.getMaxExposedScopeCount(), 2);
    EXPECT_EQ(plain.getToolTip(), "tip");
    EXPECT_EQ(laidOut(plain, 1.0), wxSize(16, 16));
    // An image built with EMPTY_SCOPE_ID gets no event scope even after a layout, so callers have
    // to expect a null pointer.
    EXPECT_EQ(plain.getEventScope(), nullptr);
    EXPECT_EQ(laidOut(plain, 2.0), wxSize(32, 32));

    // Styles asking for more than the image: their size.
    PaintedImage button(nullptr, BaseSize<wxSize>(wxSize(16, 16)), "", 5003);
    button.getStyles()->setScaledSize(BaseSize<wxSize>(wxSize(24, 20)));
    button.setExposeFullScope(false);
    EXPECT_EQ(laidOut(button, 1.0), wxSize(24, 20));
    ASSERT_NE(button.getEventScope(), nullptr);
    // The id given to the constructor becomes the id of the event scope, which spans the whole 24
    // by 20 and not just the image.
    EXPECT_EQ(button.getEventScope()->getId(), 5003);
    EXPECT_EQ(button.getEventScope()->getRect().GetSize(), wxSize(24, 20));
    EXPECT_TRUE(button.isExposedScope(5003));
    EXPECT_EQ(button.getEventScopeId(), 5003);
}

TEST(PaintedItemsTest, AnOwnedImageIsDeletedOnceAndForgotten) {
    // Under the address sanitizer a second delete or a use after the delete fails this test.
    auto* owned = new KaImageResource("<svg/>");
    {
        PaintedImage image(owned, BaseSize<wxSize>(wxSize(8, 8)), "", EMPTY_SCOPE_ID);
        image.setResourceOwnerShip(true);
        // Deleting also clears the pointer, which makes the second call harmless. The ownership
        // flag stays set, so the images passed to setImage() afterwards belong to the element as
        // well.
        image.deleteImageResource();
        EXPECT_EQ(image.getImage(), nullptr);
        image.deleteImageResource();
        EXPECT_TRUE(image.isResourceOwner());

        image.setImage(new KaImageResource("<svg/>"));
        image.setImage(new KaImageResource("<svg/>")); // the first is deleted here
        EXPECT_NE(image.getImage(), nullptr);
    } // and the second here

    KaImageResource shared("<svg/>");
    KaImageResource other("<svg/>");
    {
        PaintedImage image(&shared, BaseSize<wxSize>(wxSize(8, 8)), "", EMPTY_SCOPE_ID);
        image.deleteImageResource();
        EXPECT_EQ(image.getImage(), &shared) << "a resource not owned is kept";
        image.setImage(&other);
        EXPECT_EQ(image.getImage(), &other);
    }
    // Reading the count touches the resource after the element is gone, which is the real check.
    // It is 0 because no bitmap was ever asked for.
    EXPECT_EQ(shared.getCacheCount(), 0u) << "still alive after the element";
}

TEST(PaintedItemsTest, HyperlinkLooksLikeALink) {
    PaintedHyperlink link("Terms", "https://example.org/terms", "second");
    EXPECT_EQ(link.getTypeMask(), 0x180007u);
    EXPECT_EQ(link.getHyperlink(), "https://example.org/terms");
    EXPECT_EQ(link.getSecondText(), "second");
    EXPECT_EQ(link.getStyles()->getFont(), FontName::HYPERLINK);
    EXPECT_EQ(link.getStyles()->getForegroundColor(), wxColour(150, 192, 232));
    EXPECT_EQ(link.getStyles()->getForegroundColorHovered(), *wxWHITE);
    EXPECT_EQ(link.determineForegroundColor(FULL_SCOPE_ID), wxColour(150, 192, 232));
    link.setHovered(FULL_SCOPE_ID);
    EXPECT_EQ(link.determineForegroundColor(FULL_SCOPE_ID), *wxWHITE) << "white while hovered";

    // This measurer gives each character 7 by 14 pixels, so the five letters of "Terms" make 35 by
    // 14 whatever fonts are installed. It is declared before the guard that installs it and so
    // outlives it.
    FixedWidthTextMeasurer measurer;
    ScopedTextMeasurer installed(&measurer);
    laidOut(link, 1.0, Boundaries(0, 0, 300, -1));
    std::unique_ptr<PaintedHyperlink> copy(link.clone());
    EXPECT_EQ(copy->getTypeMask(), 0x180007u);
    EXPECT_EQ(copy->getHyperlink(), link.getHyperlink());
    // The copy is never laid out itself, so its text size must have been cloned along with the
    // text.
    EXPECT_EQ(copy->getTextSize(), link.getTextSize());
    EXPECT_EQ(copy->getTextSize(), wxSize(5 * 7, 14));

    PaintedLabel label("plain", "");
    PaintedHyperlink::adaptToHyperlink(&label);
    EXPECT_EQ(label.getStyles()->getFont(), FontName::HYPERLINK);
    // A null label is accepted; the call only has to return.
    PaintedHyperlink::adaptToHyperlink(nullptr);
}

} // namespace
