// The drop target's default finder on rows and columns of plain elements, without a window.

#include "DropListTestSupport.h"
#include "dnd/DefaultCanvasDropPositionFinder.h"
#include "pgf/PaintedArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// Three 30 x 20 elements in a box sizer that takes copy drops.
struct Strip {
    // A vertical strip has its elements at y 0 to 19, 20 to 39 and 40 to 59, a horizontal one at x
    // 0 to 29, 30 to 59 and 60 to 89. The points in the tests are chosen from these ranges.
    explicit Strip(wxOrientation orientation) : list(orientation, wxSize(200, 200), 3) {
        for (int i = 0; i < 3; ++i) {
            elements.push_back(new PaintedArea(BaseSize<wxSize>(wxSize(30, 20)), *wxRED));
            elements.back()->setBusinessId(i + 1);
            list.add(elements.back());
        }
        list.acceptDrops(wxDragCopy);
        finder =
            std::make_unique<DefaultCanvasDropPositionFinder>(list.view(wxRect(0, 0, 200, 200)));
    }
    void layout() { list.layout(); }

    katest::DropList list;
    std::vector<PaintedArea*> elements;
    // Declared after the list whose view it was made with, so it is destroyed first.
    std::unique_ptr<DefaultCanvasDropPositionFinder> finder;
};

TEST(DefaultDropPositionFinderTest, TheSideOfTheNearestElementInTheSizersDirection) {
    struct Case {
        wxOrientation orientation;
        wxPoint point;
        int disabled; // index of a disabled element, or -1
        int neighbor; // index, or -1 for none
        RelativePosition relation;
    };
    using R = RelativePosition;
    // In a column, y 21 lies in the upper half of the second element and 38 in its lower half. In
    // a row, x 31 and 50 lie on either side of that element's middle at 45. With the second
    // element disabled, x 40 is about 10 pixels from the first and 20 from the third, so the first
    // is the neighbour.
    const Case cases[] = {
        {wxVERTICAL, wxPoint(10, 21), -1, 1, R::BEFORE},
        {wxVERTICAL, wxPoint(10, 38), -1, 1, R::AFTER},
        {wxVERTICAL, wxPoint(10, 58), -1, 2, R::AFTER},
        {wxHORIZONTAL, wxPoint(31, 10), -1, 1, R::BEFORE},
        {wxHORIZONTAL, wxPoint(50, 10), -1, 1, R::AFTER},
        // A disabled element is passed over: the point lies right of the first.
        {wxHORIZONTAL, wxPoint(40, 10), 1, 0, R::AFTER},
    };
    for (const Case& c : cases) {
        Strip strip(c.orientation);
        if (c.disabled >= 0) {
            strip.elements[c.disabled]->setEnabled(false);
            strip.layout();
        }
        auto found =
            strip.finder->findDropPositionFor(std::any(), c.point.x, c.point.y, wxDragCopy);
        ASSERT_TRUE(found) << c.point.x << "," << c.point.y;
        // None of the elements takes drops itself here, so the area is the sizer around them.
        EXPECT_TRUE(found->getDropArea().getReference().hasSizer());
        EXPECT_EQ(found->getNeighbor().getReference().getPainted(),
                  c.neighbor < 0 ? nullptr : strip.elements[c.neighbor])
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(found->getRelativeToNeighbor(), c.relation) << c.point.x << "," << c.point.y;
        // This finder leaves both the place of the indicator and the target data unset; a caller
        // must not take the position for a real point.
        EXPECT_EQ(found->getIndicatorPos(), wxDefaultPosition);
        EXPECT_FALSE(found->hasTargetData());
        // The sizer takes copies only; other results find no area.
        EXPECT_FALSE(
            strip.finder->findDropPositionFor(std::any(), c.point.x, c.point.y, wxDragMove));
        EXPECT_FALSE(
            strip.finder->findDropPositionFor(std::any(), c.point.x, c.point.y, wxDragLink));
    }
}

TEST(DefaultDropPositionFinderTest, AnElementThatTakesTheDropIsTheAreaWhateverIsDragged) {
    Strip strip(wxVERTICAL);
    PaintedArea* target = strip.elements[1];
    target->getStyles()->setDropCopyAllowed(true);
    // No layout is run before the lookup, so the permission is set on the element's existing scope
    // as well as in its styles.
    target->findScope(FULL_SCOPE_ID)->setDropCopyAllowed(true);
    // The point is in the middle of the second element. The number stands for arbitrary drag data,
    // which does not affect the result.
    auto found = strip.finder->findDropPositionFor(std::any(3), 10, 30, wxDragCopy);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getDropArea().getReference().getPainted(), target);
    // With the element itself as the area, there is no before or after and no neighbour.
    EXPECT_EQ(found->getRelativeToNeighbor(), RelativePosition::NONE);
    EXPECT_TRUE(found->getNeighbor().isEmpty());
    // A disabled element takes nothing.
    target->setEnabled(false);
    // The copy permission is still set, so only the disabling makes the drop fall back to the
    // sizer.
    found = strip.finder->findDropPositionFor(std::any(3), 10, 30, wxDragCopy);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->getDropArea().getReference().hasSizer());
}

} // namespace
