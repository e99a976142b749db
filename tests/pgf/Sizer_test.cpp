/*
 * Checks how sizers place their items, bring a layout up to date, move items, and pass disposal,
 * scope counts and dirty marks through the element tree. The layout tests build a sizer, lay it
 * out in given Boundaries, where -1 leaves an axis unlimited, and compare the boxes stored in its
 * items. The shortcuts, DirtyOnly layouts and moveRangeInPlace, are mostly held against a full
 * layout of the same arrangement. Elements live on the heap: a scene collects them through dispose
 * and deletes them when it goes out of scope.
 */
#include "pgf/Geometry.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Deletes whatever a scene disposes, so that every test leaves nothing behind.
struct SizerScene {
    // One list for all roots a test disposes. A pointer may be in it only once, or it would be
    // deleted twice.
    std::vector<LayoutSupport*> garbage;
    ~SizerScene() {
        for (LayoutSupport* item : garbage)
            delete item;
    }
    // Call this when a root's checks are done: a disposed sizer is empty, so its boxes can no
    // longer be read. The elements themselves live until the scene ends.
    void dispose(LayoutSupport* root) { root->dispose(garbage); }
};

// The size comes from the Styles, so it scales with the density and does not depend on any
// content. The caller owns the element until a sizer takes it.
Painted* fixed(int width, int height) {
    auto* p = new Painted();
    p->getStyles()->setAbsoluteSize(wxSize(width, height));
    return p;
}

// An element whose content prefers a given size (not a fixed size in its Styles).
class SizerBlock : public Painted {
public:
    explicit SizerBlock(wxSize preferred) : preferred(preferred) {}
    SizerBlock* clone() const override { return new SizerBlock(*this); }

protected:
    // Fits the preferred size into the room and the minimum passed in. Unlike an absolute size in
    // the Styles, the result can therefore differ when a sizer lays the element out again to
    // stretch it.
    LayoutResult useLayout(double, ElementStyle, wxDC*, Boundaries& available, Boundaries& minimum,
                           LayoutMode) override {
        return LayoutResult(geometry::calcBoundaries(available, minimum, preferred));
    }

private:
    wxSize preferred;
};

// Carries no size of its own along the axis: with a limit it takes a share of the room left over,
// without one its natural size.
Painted* proportional(int proportion) {
    auto* p = new Painted();
    p->getStyles()->setProportion(proportion);
    return p;
}

// Lays out at density 1 with no device context and no minimum. The default mode, Force, also lays
// out clean elements; pass DirtyOnly to test the shortcuts.
LayoutResult layoutSizer(PaintedSizer& sizer, Boundaries available,
                         LayoutMode mode = LayoutMode::Force) {
    return sizer.layout(1.0, ElementStyle::normal, nullptr, available, Boundaries::NULL_BOUNDARIES,
                        mode);
}

// One box per item in item order, hidden and unplaced items included, so that an index here is
// also the item's index.
std::vector<wxRect> itemBoxes(const PaintedSizer& sizer) {
    std::vector<wxRect> boxes;
    for (const PaintedSizerItem& item : sizer)
        boxes.push_back(item.getLayoutResult().getClientBoundaries());
    return boxes;
}

// The sizer takes the width of its widest item, 80, and not the 200 on offer, and items are
// aligned within that: right gives 80 - 50 = 30, centred gives 15. The height is 20 + 4 + 30 + 4 +
// 10 = 68.
TEST(BoxSizerTest, PositionsAndCrossAlignment) {
    const struct {
        int alignment;
        std::vector<int> x;
    } cases[] = {
        {0, {0, 0, 0}}, {wxALIGN_RIGHT, {30, 0, 20}}, {wxALIGN_CENTRE_HORIZONTAL, {15, 0, 10}}};
    for (const auto& c : cases) {
        SizerScene scene;
        auto* sizer = PaintedBoxSizer::create(3, wxVERTICAL);
        sizer->getStyles()->setScaledSpace(4);
        for (const wxSize& s : {wxSize(50, 20), wxSize(80, 30), wxSize(60, 10)}) {
            Painted* p = fixed(s.x, s.y);
            p->getStyles()->setLayoutAlignment(c.alignment);
            sizer->addPainted(p);
        }
        const LayoutResult result = layoutSizer(*sizer, Boundaries(0, 0, 200, -1));
        EXPECT_EQ(result.getOuterBoundaries().GetSize(), wxSize(80, 68)) << c.alignment;
        const std::vector<wxRect> boxes = itemBoxes(*sizer);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(boxes[i].x, c.x[i]) << c.alignment << " item " << i;
            EXPECT_EQ(boxes[i].y, (std::vector<int>{0, 24, 58})[i]);
        }
        scene.dispose(sizer);
    }
}

// The widths are the steps between running shares rounded down, so the rounding spreads out and
// the sum is exactly the room. For 100 over seven equal items the running ends are 14, 28, 42, 57,
// 71, 85 and 100, which gives 15 for the fourth and the last.
TEST(BoxSizerTest, ProportionalShares) {
    const struct {
        int room;
        std::vector<int> proportions;
        std::vector<int> widths;
    } cases[] = {
        {10, {1, 1, 1}, {3, 3, 4}},
        {100, {1, 1, 1, 1, 1, 1, 1}, {14, 14, 14, 15, 14, 14, 15}},
        {60, {1, 2}, {20, 40}},
        {2, {1, 1, 1}, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        SizerScene scene;
        auto* sizer = PaintedBoxSizer::create(8, wxHORIZONTAL);
        for (int proportion : c.proportions)
            sizer->addPainted(proportional(proportion));
        const LayoutResult result = layoutSizer(*sizer, Boundaries(0, 0, c.room, 30));
        // No pixel may be lost or added by rounding, even where the room is smaller than the
        // number of items.
        EXPECT_EQ(result.getOuterBoundaries().width, c.room);
        std::vector<int> widths;
        for (const wxRect& box : itemBoxes(*sizer))
            widths.push_back(box.width);
        EXPECT_EQ(widths, c.widths) << c.room;
        scene.dispose(sizer);
    }
}

TEST(BoxSizerTest, GapsDueAndUnlimitedMainAxis) {
    SizerScene scene;
    auto* sizer = PaintedBoxSizer::create(3, wxVERTICAL);
    sizer->getStyles()->setScaledSpace(5);
    sizer->addPainted(fixed(30, 20));
    sizer->addPainted(proportional(1));
    sizer->addPainted(fixed(30, 10));
    // Fixed items and gaps are taken off first: 100 - 20 - 10 - 2 * 5 = 60 for the proportional
    // item. It starts at 20 + 5 = 25, and the last one follows at 25 + 60 + 5 = 90.
    LayoutResult result = layoutSizer(*sizer, Boundaries(0, 0, 40, 100));
    EXPECT_EQ(result.getOuterBoundaries().height, 100);
    std::vector<wxRect> boxes = itemBoxes(*sizer);
    EXPECT_EQ(boxes[1].y, 25);
    EXPECT_EQ(boxes[1].height, 60);
    EXPECT_EQ(boxes[2].y, 90);

    // Unlimited: the proportional item takes its natural height (20) and stacks.
    result = layoutSizer(*sizer, Boundaries(0, 0, 40, -1));
    boxes = itemBoxes(*sizer);
    EXPECT_EQ(boxes[1].y, 25);
    EXPECT_EQ(boxes[1].height, 20);
    EXPECT_EQ(boxes[2].y, 50);
    EXPECT_EQ(result.getOuterBoundaries().height, 60);
    scene.dispose(sizer);
}

TEST(BoxSizerTest, FirstItemThatDoesNotFitIsInvalidAndLaterOnesUntouched) {
    SizerScene scene;
    auto* sizer = PaintedBoxSizer::create(4, wxVERTICAL);
    sizer->getStyles()->setScaledSpace(2);
    for (int i = 0; i < 4; ++i)
        sizer->addPainted(fixed(10, 20));
    auto* hidden = fixed(10, 20);
    hidden->setDisplay(false);
    // Shifts the later items by one index. Being hidden, it takes neither room nor a gap.
    sizer->insertPainted(1, hidden);
    // The visible items take 0 to 20 and 22 to 42. The next would start at 44, where no room is
    // left, so item 3 is the one that fails.
    const LayoutResult result = layoutSizer(*sizer, Boundaries(0, 0, 50, 44));
    const auto& items = sizer->getSizerItems();
    EXPECT_TRUE(items[0].getLayoutResult().isValid());
    EXPECT_TRUE(items[2].getLayoutResult().isValid());
    EXPECT_FALSE(items[3].getLayoutResult().isValid());
    // The failing item still records the place where it would have started.
    EXPECT_EQ(items[3].getLayoutResult().getPosition(), wxPoint(0, 44));
    // Behind the failing item nothing was laid out.
    EXPECT_EQ(items[4].getLayoutResult().getOuterBoundaries(), wxRect(0, 0, -1, -1));
    // The mark has to stay, so that a later layout with more room knows this element is still to
    // be done.
    EXPECT_TRUE(items[4].getElement()->isDirty());
    // The gap before the failing item counts.
    EXPECT_EQ(result.getOuterBoundaries().height, 44);

    std::vector<PaintedScope> scopes;
    sizer->collect(scopes);
    EXPECT_EQ(scopes.size(), 2u) << "invalid and hidden elements are left out of the scene";
    scene.dispose(sizer);
}

TEST(BoxSizerTest, ExpandingItemsAndPositionedLayers) {
    SizerScene scene;
    auto* sizer = PaintedBoxSizer::create(4, wxVERTICAL);
    sizer->getStyles()->setScaledSpace(3);
    sizer->addPainted(fixed(60, 10));
    auto* expanding = new Painted();
    // Only the height is fixed; the width is left to the sizer, which is what lets the item widen.
    expanding->getStyles()->setScaledHeight(10).setExpand(true);
    sizer->addPainted(expanding);
    auto* layer = fixed(5, 5);
    // A position other than 0 takes the item out of the flow: it uses no room and adds no gap. The
    // flow is then 10 + 3 + 10 + 3 = 26 at the last item.
    layer->getStyles()->setPosition(1);
    sizer->addPainted(layer);
    sizer->addPainted(fixed(30, 10));
    // With no limit there is no width to fill, so the sizer can widen the expanding item only once
    // the widest of the others, 60, is known.
    layoutSizer(*sizer, Boundaries(0, 0, -1, -1));
    std::vector<wxRect> boxes = itemBoxes(*sizer);
    EXPECT_EQ(boxes[1], wxRect(0, 13, 60, 10)) << "widened to the widest in-flow element";
    EXPECT_EQ(boxes[2].GetPosition(), boxes[3].GetPosition())
        << "a layer lies where the next starts";
    EXPECT_EQ(boxes[3].y, 26) << "one gap between the in-flow elements";

    layoutSizer(*sizer, Boundaries(0, 0, 100, -1));
    EXPECT_EQ(itemBoxes(*sizer)[1].width, 100) << "limited width: laid out at full width";
    scene.dispose(sizer);
}

TEST(BoxSizerTest, DirtyOnlyRelayoutTouchesOnlyDirtyRows) {
    SizerScene scene;
    auto* sizer = PaintedBoxSizer::create(10, wxVERTICAL);
    std::vector<Painted*> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(fixed(40, 10));
        sizer->addPainted(rows.back());
    }
    layoutSizer(*sizer, Boundaries(0, 0, 100, -1));
    ASSERT_TRUE(sizer->supportsDirtyOnlyFastPath());

    rows[3]->getStyles()->setAbsoluteHeight(25);
    // The DirtyOnly layout below finds the rows to redo by this mark.
    rows[3]->markDirty();
    // The counter is shared by all elements, so it is reset right before the layout being
    // measured.
    LayoutSupport::resetLayoutCallCount();
    const LayoutResult result =
        layoutSizer(*sizer, Boundaries(0, 0, 100, -1), LayoutMode::DirtyOnly);
    EXPECT_EQ(LayoutSupport::getLayoutCallCount(), 2u) << "the sizer and the dirty row";
    EXPECT_EQ(itemBoxes(*sizer)[3].height, 25);
    // Rows behind the changed one are moved without being laid out: 3 * 10 + 25 = 55. The total is
    // 9 * 10 + 25 = 115.
    EXPECT_EQ(itemBoxes(*sizer)[4].y, 55);
    EXPECT_EQ(result.getOuterBoundaries().height, 115);

    // A proportional item makes the sizer fall back to the full layout.
    sizer->addPainted(proportional(1));
    EXPECT_FALSE(sizer->supportsDirtyOnlyFastPath());
    LayoutSupport::resetLayoutCallCount();
    layoutSizer(*sizer, Boundaries(0, 0, 100, -1), LayoutMode::DirtyOnly);
    // The sizer and all eleven rows, although ten of them were clean and the mode is DirtyOnly.
    EXPECT_EQ(LayoutSupport::getLayoutCallCount(), 12u);
    scene.dispose(sizer);

    SizerScene empty;
    auto* none = PaintedBoxSizer::create(0, wxHORIZONTAL);
    // An empty sizer comes out as 0 x 0 even though it was offered 50 x 50.
    EXPECT_EQ(layoutSizer(*none, Boundaries(3, 4, 50, 50)).getOuterBoundaries().GetSize(),
              wxSize(0, 0));
    empty.dispose(none);
}

// The fast path's decision is kept: layouts that change no item's flow (a row grown, a recount)
// walk no items to decide it, and every change that can take an item out of the flow decides
// again, with the layout that follows right.
TEST(BoxSizerTest, FastPathDecisionFollowsFlowChanges) {
    SizerScene scene;
    auto* sizer = PaintedBoxSizer::create(6, wxVERTICAL);
    std::vector<Painted*> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back(fixed(40, 10));
        sizer->addPainted(rows.back());
    }
    layoutSizer(*sizer, Boundaries(0, 0, 100, -1));
    ASSERT_TRUE(sizer->supportsDirtyOnlyFastPath());
    // The starting count of item walks; it must not rise while rows only change their height.
    const std::uint64_t checks = sizer->getFlowCheckCount();
    for (int height : {12, 14, 10}) {
        rows[2]->getStyles()->setAbsoluteHeight(height);
        rows[2]->markDirty();
        layoutSizer(*sizer, Boundaries(0, 0, 100, -1), LayoutMode::DirtyOnly);
        // Two rows of 10 lie above row 2, so row 3 has to start at 20 plus the new height in every
        // round.
        EXPECT_EQ(itemBoxes(*sizer)[3].y, 20 + height);
    }
    rows[4]->getStyles()->setProportion(0); // the same value: nothing moved
    EXPECT_TRUE(sizer->supportsDirtyOnlyFastPath());
    EXPECT_EQ(sizer->getFlowCheckCount(), checks) << "no walk while no item's flow changed";

    // The rows build on one another: each change starts from the scene the one before left behind,
    // so they cannot be reordered or run alone. Hiding row 4, for example, brings the fast path
    // back only because it is then the one proportional row.
    const struct {
        const char* change;
        // Captures rows and the sizer by reference and runs inside the loop, so building the table
        // changes nothing yet.
        std::function<void()> apply;
        bool fastPath;
    } cases[] = {
        {"a proportion set", [&] { rows[4]->getStyles()->setProportion(1); }, false},
        {"that row hidden", [&] { rows[4]->setDisplay(false); }, true},
        {"that row shown", [&] { rows[4]->setDisplay(true); }, false},
        {"the proportion taken back", [&] { rows[4]->getStyles()->setProportion(0); }, true},
        {"a layer position", [&] { rows[1]->getStyles()->setPosition(1); }, false},
        {"the layer removed", [&] { sizer->erase(1); }, true},
        {"a proportional row added", [&] { sizer->addPainted(proportional(2)); }, false},
        {"it removed again", [&] { sizer->pop_back(); }, true},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = sizer->getFlowCheckCount();
        c.apply();
        EXPECT_EQ(sizer->supportsDirtyOnlyFastPath(), c.fastPath) << c.change;
        // Exactly one more walk: the change drops the kept decision, and the single question above
        // makes it anew.
        EXPECT_EQ(sizer->getFlowCheckCount(), before + 1) << c.change;
        // The height is limited to 200 here, so that a proportional row has room to share out.
        layoutSizer(*sizer, Boundaries(0, 0, 100, 200), LayoutMode::DirtyOnly);
        // Copied before the forced layout, which overwrites the boxes in the same sizer.
        const std::vector<wxRect> kept = itemBoxes(*sizer);
        layoutSizer(*sizer, Boundaries(0, 0, 100, 200));
        EXPECT_EQ(itemBoxes(*sizer), kept) << c.change << ": as a full layout places them";
    }
    scene.dispose(sizer);
}

// A clean row whose layout was cleared gets its size back in the fast path.
TEST(BoxSizerTest, FastPathLaysOutRowsWithoutSize) {
    SizerScene scene;
    auto* sizer = PaintedBoxSizer::create(3, wxVERTICAL);
    for (int i = 0; i < 3; ++i)
        sizer->addPainted(fixed(40, 10 + i));
    layoutSizer(*sizer, Boundaries(0, 0, 100, -1));
    // Drops the stored boxes but leaves the rows clean, so the fast path cannot go by dirty marks
    // alone: a row without a size has to be laid out too.
    sizer->clearLayout(false);
    const LayoutResult result =
        layoutSizer(*sizer, Boundaries(0, 0, 100, -1), LayoutMode::DirtyOnly);
    EXPECT_EQ(itemBoxes(*sizer),
              (std::vector<wxRect>{{0, 0, 40, 10}, {0, 10, 40, 11}, {0, 21, 40, 12}}));
    EXPECT_EQ(result.getOuterBoundaries().height, 33);
    scene.dispose(sizer);
}

TEST(OtherSizersTest, ExpandableAndAbsolute) {
    SizerScene scene;
    auto* overlay = PaintedExpandableSizer::create(2);
    overlay->addPainted(fixed(40, 10));
    auto* stretched = new SizerBlock(wxSize(20, 30));
    stretched->getStyles()->setExpand(true);
    overlay->addPainted(stretched);
    // Overlaid items share one origin and the size is the largest on either axis: 40 from the
    // fixed element and 30 from the block. The block is then stretched to that full size.
    EXPECT_EQ(layoutSizer(*overlay, Boundaries(0, 0, -1, -1)).getOuterBoundaries().GetSize(),
              wxSize(40, 30));
    EXPECT_EQ(itemBoxes(*overlay)[1], wxRect(0, 0, 40, 30));
    EXPECT_EQ(itemBoxes(*overlay)[0].GetPosition(), wxPoint(0, 0));
    scene.dispose(overlay);

    auto* absolute = PaintedAbsoluteSizer::create(2);
    auto* a = fixed(20, 20);
    absolute->addPainted(a, BaseSize<wxPoint>(wxPoint(10, 5)));
    absolute->addPainted(fixed(5, 5), BaseSize<wxPoint>(wxPoint(0, 40)));
    // The size reaches to the farthest edges: 10 + 20 = 30 across and 40 + 5 = 45 down.
    EXPECT_EQ(layoutSizer(*absolute, Boundaries(0, 0, -1, -1)).getOuterBoundaries().GetSize(),
              wxSize(30, 45));
    EXPECT_EQ(itemBoxes(*absolute)[0], wxRect(10, 5, 20, 20));
    // The position follows the density.
    absolute->layout(2.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    EXPECT_EQ(itemBoxes(*absolute)[0].GetPosition(), wxPoint(20, 10));
    scene.dispose(absolute);

    auto* nothing = PaintedAbsoluteSizer::create(1);
    auto* hidden = fixed(5, 5);
    hidden->setDisplay(false);
    nothing->addPainted(hidden);
    // With no visible item the size is left undetermined, -1 on both axes, in contrast to the 0 x
    // 0 of an empty box sizer.
    EXPECT_EQ(layoutSizer(*nothing, Boundaries(0, 0, -1, -1)).getInnerBoundaries().GetSize(),
              wxSize(-1, -1));
    scene.dispose(nothing);
}

// Layers on one place: a column of three items, a fixed item and an expanding one.
struct Layers {
    // The layers in order are the column, a fixed element and an expanding block. There is no
    // destructor: whoever builds the struct disposes overlay, which takes the rest along.
    PaintedExpandableSizer* overlay = PaintedExpandableSizer::create(3);
    PaintedBoxSizer* column = PaintedBoxSizer::create(3, wxVERTICAL);
    // Kept as a member so that a test can grow this one item deep inside the column.
    Painted* middle = fixed(30, 12);
    Layers() {
        column->addPainted(fixed(20, 10));
        column->addPainted(middle);
        column->addPainted(fixed(25, 8));
        overlay->addSizer(column);
        overlay->addPainted(fixed(40, 10));
        auto* stretched = new SizerBlock(wxSize(20, 30));
        stretched->getStyles()->setExpand(true);
        overlay->addPainted(stretched);
    }
};

// A DirtyOnly layout given what the last one was given lays out again only the layers that
// changed and the expanding ones, and comes out as a full layout of the same scene does.
TEST(OtherSizersTest, ExpandableDirtyOnlyKeepsTheCleanLayers) {
    const struct {
        const char* what;
        bool grow;
        Boundaries room;
        LayoutMode mode;
        // Layout calls expected in all. A forced layout makes 8: the overlay, the column and its
        // three items, the fixed layer, and the expanding one twice. For another room it is 5,
        // since the column's three clean items are only moved.
        std::uint64_t layouts;
    } cases[] = {
        // The sizer and the expanding item twice (measured, then stretched).
        {"nothing changed", false, Boundaries(0, 0, -1, -1), LayoutMode::DirtyOnly, 3},
        // Also the column and its changed item; the fixed layer is kept.
        {"an item of the column grew", true, Boundaries(0, 0, -1, -1), LayoutMode::DirtyOnly, 5},
        // Another room: every layer again (the column moves its clean items only).
        {"another room", false, Boundaries(2, 3, 300, -1), LayoutMode::DirtyOnly, 5},
        {"a forced layout", false, Boundaries(0, 0, -1, -1), LayoutMode::Force, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SizerScene scene;
        // Two equal scenes: kept has an earlier layout to reuse, fresh is laid out once in its
        // final state and serves as the measure.
        Layers kept;
        Layers fresh;
        layoutSizer(*kept.overlay, Boundaries(0, 0, -1, -1));
        if (c.grow) {
            // Both scenes get the same change, otherwise the comparison below would mean nothing.
            for (Painted* p : {kept.middle, fresh.middle}) {
                p->getStyles()->setAbsoluteSize(wxSize(70, 22));
                p->markDirty();
            }
        }
        LayoutSupport::resetLayoutCallCount();
        const LayoutResult result = layoutSizer(*kept.overlay, c.room, c.mode);
        // Read before the fresh scene is laid out, because those calls go into the same counter.
        EXPECT_EQ(LayoutSupport::getLayoutCallCount(), c.layouts);
        const LayoutResult expected = layoutSizer(*fresh.overlay, c.room);
        EXPECT_EQ(result.getOuterBoundaries(), expected.getOuterBoundaries());
        EXPECT_EQ(itemBoxes(*kept.overlay), itemBoxes(*fresh.overlay));
        EXPECT_EQ(itemBoxes(*kept.column), itemBoxes(*fresh.column));
        scene.dispose(kept.overlay);
        scene.dispose(fresh.overlay);
    }
}

TEST(SizerEditingTest, MoveRange) {
    const struct {
        // The dest is an index in the order before the move, and the range goes in front of the
        // item there: {0, 2, 4} puts 0 and 1 before item 4. The item count itself, 5, means the
        // end. Refused are an empty range, one that runs past the end, a dest past the end, and a
        // dest inside or just behind the range, which would change nothing.
        std::size_t first, count, dest;
        bool moved;
        std::vector<int> order;
    } cases[] = {
        {0, 2, 4, true, {2, 3, 0, 1, 4}},  {3, 2, 0, true, {3, 4, 0, 1, 2}},
        {1, 1, 5, true, {0, 2, 3, 4, 1}},  {0, 0, 3, false, {0, 1, 2, 3, 4}},
        {1, 2, 2, false, {0, 1, 2, 3, 4}}, {1, 2, 3, false, {0, 1, 2, 3, 4}},
        {5, 1, 0, false, {0, 1, 2, 3, 4}}, {3, 3, 0, false, {0, 1, 2, 3, 4}},
        {0, 1, 6, false, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SizerScene scene;
        auto* sizer = PaintedBoxSizer::create(5, wxVERTICAL);
        for (int i = 0; i < 5; ++i) {
            Painted* p = fixed(1, 1);
            p->setBusinessId(i);
            sizer->addPainted(p);
        }
        // Cleared so that a mark seen below can only come from moveRange; a refused move must
        // leave the sizer clean.
        sizer->clearDirty();
        EXPECT_EQ(sizer->moveRange(c.first, c.count, c.dest), c.moved);
        EXPECT_EQ(sizer->isDirty(), c.moved);
        std::vector<int> order;
        for (const PaintedSizerItem& item : *sizer)
            order.push_back(item.getElement()->getBusinessId());
        EXPECT_EQ(order, c.order) << c.first << "+" << c.count << "->" << c.dest;
        scene.dispose(sizer);
    }
}

// Six items of different sizes with a gap, right-aligned and expanding ones among them, a
// nested sizer and, where asked, a layer (lying on the next item, or not), a hidden or a
// proportional item at an index.
struct MoveScene {
    wxOrientation orientation = wxVERTICAL;
    // This and the next two are item indexes; -1 means that the scene has no such item.
    int layerAt = -1;
    int hiddenAt = -1;
    int proportionalAt = -1;
    int layerMode = 1;

    // Builds a new sizer on every call and changes nothing here, so two calls give two equal
    // scenes. The caller disposes the result.
    PaintedBoxSizer* make() const {
        auto* sizer = PaintedBoxSizer::create(8, orientation);
        sizer->getStyles()->setScaledSpace(4);
        const wxSize sizes[] = {wxSize(50, 20), wxSize(80, 30), wxSize(60, 10),
                                wxSize(30, 40), wxSize(20, 15), wxSize(70, 25)};
        for (int i = 0; i < 6; ++i) {
            LayoutSupport* element = nullptr;
            // Asked first, so a proportional item also replaces the nested sizer at 2 or the
            // expanding item at 4 when its index says so.
            if (i == proportionalAt) {
                element = proportional(1);
            } else if (i == 2) {
                // The nested sizer runs across the outer one, so a move has to carry along items
                // that lie side by side along the other axis.
                auto* nested = PaintedBoxSizer::create(2, orientation == wxVERTICAL ? wxHORIZONTAL
                                                                                    : wxVERTICAL);
                nested->getStyles()->setScaledSpace(2);
                nested->addPainted(fixed(sizes[i].x, sizes[i].y));
                nested->addPainted(fixed(12, 7));
                element = nested;
            } else if (i == 4) {
                // Fixed at 15 along the sizer's own axis and free to expand across it.
                auto* expanding = new Painted();
                (orientation == wxVERTICAL ? expanding->getStyles()->setScaledHeight(15)
                                           : expanding->getStyles()->setScaledWidth(15))
                    .setExpand(true);
                element = expanding;
            } else {
                Painted* p = fixed(sizes[i].x, sizes[i].y);
                // Flags for both axes are set, so the same item is aligned across the sizer in
                // either orientation.
                if (i == 1)
                    p->getStyles()->setLayoutAlignment(wxALIGN_RIGHT | wxALIGN_BOTTOM);
                if (i == 3)
                    p->getStyles()->setLayoutAlignment(wxALIGN_CENTRE_HORIZONTAL |
                                                       wxALIGN_CENTRE_VERTICAL);
                element = p;
            }
            if (i == layerAt)
                element->getStyles()->setPosition(layerMode);
            if (i == hiddenAt)
                element->setDisplay(false);
            // The original index, by which the order is read back after a move.
            element->setBusinessId(i);
            sizer->add(element);
        }
        return sizer;
    }
};

std::vector<int> orderOf(const PaintedSizer& sizer) {
    std::vector<int> order;
    for (const PaintedSizerItem& item : sizer)
        order.push_back(item.getElement()->getBusinessId());
    return order;
}

// Every scope of the scene where the canvas would put it, keyed by the element's id.
std::vector<std::pair<int, wxRect>> placedScopes(const PaintedSizer& sizer) {
    std::vector<PaintedScope> scopes;
    sizer.collect(scopes);
    std::vector<std::pair<int, wxRect>> placed;
    for (const PaintedScope& scope : scopes) {
        const auto* painted = scope.getReference().getPainted();
        // Scopes that belong to no painted element go under -1 instead of being dropped.
        placed.emplace_back(painted ? painted->getBusinessId() : -1, scope.getRect());
    }
    // Sorted so that the comparison depends on where the scopes lie and not on the order in which
    // they were collected.
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.x, a.second.y) <
               std::tie(b.first, b.second.x, b.second.y);
    });
    return placed;
}

// A move within a layout laid out without a limit along the axis places the items as a fresh
// layout in the new order does, nested items and cross alignment included, and leaves the
// sizer clean.
TEST(SizerEditingTest, MoveRangeInPlaceGivesTheLayoutOfAFreshOne) {
    const struct {
        wxOrientation orientation;
        std::size_t first, count, dest;
        int layerAt;
        int layerMode;
    } cases[] = {
        {wxVERTICAL, 0, 1, 3, -1, 1},   {wxVERTICAL, 4, 1, 0, -1, 1},
        {wxVERTICAL, 1, 2, 6, -1, 1},   {wxVERTICAL, 5, 1, 1, 0, 1},
        {wxVERTICAL, 0, 1, 3, 1, 1},    {wxVERTICAL, 3, 1, 1, 3, 1},
        {wxVERTICAL, 3, 2, 0, 3, 2},    {wxVERTICAL, 0, 2, 6, 1, 2},
        {wxHORIZONTAL, 0, 1, 3, -1, 1}, {wxHORIZONTAL, 3, 3, 0, -1, 1},
        {wxHORIZONTAL, 2, 1, 5, -1, 1}, {wxHORIZONTAL, 1, 1, 4, 5, 1},
        {wxHORIZONTAL, 1, 1, 4, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.orientation == wxVERTICAL ? "vertical " : "across ")
                                        << c.first << "+" << c.count << "->" << c.dest << " layer "
                                        << c.layerAt << " of mode " << c.layerMode);
        SizerScene scene;
        MoveScene made;
        made.orientation = c.orientation;
        made.layerAt = c.layerAt;
        made.layerMode = c.layerMode;
        PaintedBoxSizer* moved = made.make();
        PaintedBoxSizer* fresh = made.make();
        // The axis of the sizer is unlimited, as the move in place requires, and the other is
        // limited. The origin (3, 5) differs from zero, so a move that forgets the sizer's offset
        // shows up.
        const Boundaries room =
            c.orientation == wxVERTICAL ? Boundaries(3, 5, 120, -1) : Boundaries(3, 5, -1, 90);
        // The move works from the boxes of this layout, so it has to come first.
        layoutSizer(*moved, room);
        // Take item 0 moved before item 3 in a column. Counted from the sizer's start, items 1 and
        // 2 move up by its height and gap, 20 + 4 = 24, and item 0 lands at 30 + 4 + 10 + 4 = 48.
        // Item 3 stays at 72.
        ASSERT_TRUE(moved->moveRangeInPlace(c.first, c.count, c.dest));
        EXPECT_FALSE(moved->isDirty());
        // The comparison scene takes the ordinary way: reorder, which marks it dirty, then a full
        // layout.
        ASSERT_TRUE(fresh->moveRange(c.first, c.count, c.dest));
        layoutSizer(*fresh, room);
        EXPECT_EQ(orderOf(*moved), orderOf(*fresh));
        EXPECT_EQ(itemBoxes(*moved), itemBoxes(*fresh));
        EXPECT_EQ(placedScopes(*moved), placedScopes(*fresh));
        scene.dispose(moved);
        scene.dispose(fresh);
    }
}

// Where the last layout cannot tell the new places, nothing moves and nothing is marked: the
// caller moves the items with moveRange and lays them out.
TEST(SizerEditingTest, MoveRangeInPlaceRefusesWhatALayoutMustRedo) {
    enum class Before { LAID_OUT, NEVER_LAID_OUT, ITEM_DIRTY, LIMITED };
    const struct {
        const char* what;
        // Filled by position, as orientation, layerAt, hiddenAt, proportionalAt: {wxVERTICAL, -1,
        // 2} hides item 2, and {wxVERTICAL, -1, -1, 1} makes item 1 proportional. Keep the order
        // of those fields.
        MoveScene made;
        Before before;
        std::size_t first, count, dest;
    } cases[] = {
        {"the dest within the range", {}, Before::LAID_OUT, 1, 2, 2},
        {"the dest just behind it", {}, Before::LAID_OUT, 1, 2, 3},
        {"an empty range", {}, Before::LAID_OUT, 1, 0, 4},
        {"out of range", {}, Before::LAID_OUT, 5, 2, 0},
        {"a dest past the end", {}, Before::LAID_OUT, 0, 1, 7},
        {"never laid out", {}, Before::NEVER_LAID_OUT, 0, 1, 3},
        {"a dirty item on the way", {}, Before::ITEM_DIRTY, 0, 1, 3},
        {"a limit along the axis", {}, Before::LIMITED, 0, 1, 3},
        {"a layer that would end the sizer without its gap",
         {wxVERTICAL, 5},
         Before::LAID_OUT,
         4,
         1,
         6},
        {"a hidden item on the way", {wxVERTICAL, -1, 2}, Before::LAID_OUT, 3, 1, 0},
        {"a proportional item on the way", {wxVERTICAL, -1, -1, 1}, Before::LAID_OUT, 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SizerScene scene;
        PaintedBoxSizer* sizer = c.made.make();
        // Only the height tells LIMITED apart: 400 would hold all the items, yet a limit along the
        // axis is reason enough to refuse.
        if (c.before != Before::NEVER_LAID_OUT)
            layoutSizer(*sizer, c.before == Before::LIMITED ? Boundaries(0, 0, 120, 400)
                                                            : Boundaries(0, 0, 120, -1));
        if (c.before == Before::ITEM_DIRTY) {
            // The mark climbs to the sizer, which is then cleared alone. That leaves a dirty item
            // under a clean sizer, so the refusal has to come from looking at the items on the
            // way.
            sizer->getSizerItems()[1].getElement()->markDirty();
            sizer->clearDirty();
        }
        // Remembered rather than assumed, since the state before the call differs between the
        // rows. A refusal must leave it as it was.
        const bool dirtyBefore = sizer->isDirty();
        const std::vector<wxRect> boxes = itemBoxes(*sizer);
        EXPECT_FALSE(sizer->moveRangeInPlace(c.first, c.count, c.dest));
        EXPECT_EQ(orderOf(*sizer), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(itemBoxes(*sizer), boxes);
        EXPECT_EQ(sizer->isDirty(), dirtyBefore);
        scene.dispose(sizer);
    }
    // A plain sizer never places items itself.
    SizerScene scene;
    // The range and the dest are valid and the sizer is clean, so the refusal is due to the kind
    // of sizer alone.
    auto* plain = new PaintedSizer(2);
    plain->addPainted(fixed(5, 5));
    plain->addPainted(fixed(5, 5));
    plain->clearDirty();
    EXPECT_FALSE(plain->moveRangeInPlace(0, 1, 2));
    EXPECT_FALSE(plain->isDirty());
    scene.dispose(plain);
}

TEST(SizerEditingTest, DisposalHandsOutEachDisposableElementOnce) {
    auto* root = PaintedBoxSizer::create(4, wxVERTICAL);
    auto* nested = PaintedBoxSizer::create(2, wxHORIZONTAL);
    auto* kept = fixed(5, 5);
    kept->setDisposable(false);
    auto* a = fixed(5, 5);
    auto* erased = fixed(5, 5);
    auto* b = fixed(5, 5);
    root->addPainted(a);
    root->addPainted(erased);
    root->addSizer(nested);
    root->addPainted(kept);
    nested->addPainted(b);
    EXPECT_EQ(nested->getParent(), root);
    EXPECT_EQ(b->getContainingSizer(), nested);

    EXPECT_TRUE(root->remove(erased));
    // A second removal finds nothing and says so instead of failing.
    EXPECT_FALSE(root->remove(erased));
    EXPECT_EQ(erased->getSizerId(), -1);
    std::vector<LayoutSupport*> garbage;
    // Takes the root itself out of the list, so the test can go on using it and has to delete it
    // at the end.
    root->setDisposable(false);
    root->dispose(garbage);
    std::sort(garbage.begin(), garbage.end());
    // The removed element is in the list too: remove leaves it to the next dispose, so a caller
    // must not delete it as well. The element kept out of disposal is missing, and the nested
    // sizer comes along with its content.
    std::vector<LayoutSupport*> expected{a, erased, nested, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(garbage, expected);
    EXPECT_TRUE(root->isEmpty());
    EXPECT_EQ(root->getRecursiveMaxExposedScopeCount(), 0u);
    // Until the garbage goes, a disposed sizer is still found through an element it held (an
    // element a drag keeps alive): it holds nothing, so removing that element again does nothing.
    EXPECT_EQ(b->getContainingSizer(), nested);
    EXPECT_TRUE(nested->isEmpty());
    EXPECT_TRUE(nested->getChildSizers().empty());
    EXPECT_FALSE(nested->remove(b));

    // Read now, because the sizer cannot be asked for its id once it is deleted.
    const int nestedId = nested->getId();
    EXPECT_EQ(PaintedSizer::findById(nestedId), nested);
    for (LayoutSupport* item : garbage)
        delete item;
    // Deleting a sizer also takes it out of the lookup by id, so a stale id gives null and not a
    // dangling pointer.
    EXPECT_EQ(PaintedSizer::findById(nestedId), nullptr);

    // The refilled sizer works again; the kept element was never handed out.
    root->addPainted(kept);
    EXPECT_EQ(root->size(), 1u);
    // Unlike remove, this only lets go of the items and leaves their sizer ids, so kept is deleted
    // by hand below.
    root->clear();
    EXPECT_EQ(kept->getSizerId(), root->getId()) << "clear does not touch sizer ids";
    delete kept;
    delete root;
}

TEST(SizerEditingTest, DirtyMarksAndCountsClimb) {
    // Declared before the panel, so the panel is destroyed first and the sizers in the garbage
    // list after it.
    SizerScene scene;
    PaintedPanel panel;
    auto* root = PaintedBoxSizer::create(2, wxVERTICAL);
    auto* nested = PaintedBoxSizer::create(2, wxVERTICAL);
    auto* row = fixed(10, 10);
    panel.setSizer(root);
    root->addSizer(nested);
    nested->addPainted(row);
    EXPECT_EQ(nested->getOwnerPanel(), &panel);
    EXPECT_EQ(root->getRecursiveMaxExposedScopeCount(), 1u);

    // Counts are capped at 255, and the capped value climbs through both sizers.
    row->setMaxExposedScopeCount(1000);
    EXPECT_EQ(row->getRecursiveMaxExposedScopeCount(), 255u);
    EXPECT_EQ(nested->getRecursiveMaxExposedScopeCount(), 255u);
    EXPECT_EQ(root->getRecursiveMaxExposedScopeCount(), 255u);

    // Both steps are needed for a clean start: the layout clears the elements' marks and the fill
    // clears the tree's.
    panel.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    panel.fillTree(true, LayoutMode::Force);
    EXPECT_FALSE(panel.isDirty());
    EXPECT_FALSE(panel.isTreeDirty());
    row->markDirty();
    EXPECT_TRUE(nested->isDirty());
    EXPECT_TRUE(root->isDirty());
    EXPECT_TRUE(panel.isDirty());
    EXPECT_TRUE(panel.isTreeDirty());
    // Only the panel is cleared, while the row keeps its mark. Marking the row again therefore
    // ends at the row, and the panel does not hear of it.
    panel.clearDirty();
    row->markDirty();
    EXPECT_FALSE(panel.isDirty()) << "a second mark stops at the first dirty element";

    // Clears the root above a nested sizer that is still dirty, so the mark made by emptying the
    // nested sizer goes no further up. The scope count is expected to drop to 0 in the root all
    // the same.
    root->clearDirty();
    nested->clear();
    EXPECT_FALSE(root->isDirty()) << "nested was dirty already";
    const auto before = root->getRecursiveMaxExposedScopeCount();
    EXPECT_EQ(before, 0u);
    // The cleared sizer no longer holds the row, and the list below names only the two sizers, so
    // the test deletes it here.
    delete row;
    // Detached before the sizers are deleted, so that the panel is not left pointing to one of
    // them.
    panel.setSizer(nullptr);
    scene.garbage = {root, nested};
}

TEST(SizerEditingTest, AddRefusesUnknownKinds) {
    class Odd : public LayoutSupport {
    public:
        Odd* clone() const override { return new Odd(*this); }
        // A kind the sizers do not know, which is what makes them turn the element away.
        int getType() const override { return 7; }

    protected:
        void addExposedScopes(LayoutResult&) override {}
    };
    SizerScene scene;
    auto* sizer = PaintedBoxSizer::create(1, wxVERTICAL);
    // Lives on the stack: had the sizer accepted it, disposal would hand it out to be deleted.
    Odd odd;
    sizer->add(&odd);
    EXPECT_TRUE(sizer->isEmpty());
    // A refused insert returns the unchanged number of items: 0 here and 1 once an item has been
    // added.
    EXPECT_EQ(sizer->insert(0, &odd), 0u);
    sizer->add(fixed(1, 1));
    EXPECT_EQ(sizer->insert(0, &odd), 1u);
    sizer->pop_back();
    // The sizer is already empty at this point; one more pop_back has to do nothing.
    sizer->pop_back();
    EXPECT_TRUE(sizer->isEmpty());
    scene.dispose(sizer);
}

} // namespace
