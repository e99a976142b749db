/*
 * Checks how a panel answers spatial queries from its tree of scopes: by point, by rectangle and
 * by distance, with nested panels and a panel offset. Some tests build a real scene and run layout
 * and then fillTree, which puts the scopes into the tree; others load scopes directly with
 * clearAndBulkInsert or insertIntoTree. Where the order of hits is not part of the check, results
 * are compared as counts, sorted ids or sorted rectangles. The tests with scenes delete the
 * elements they get back from dispose.
 */
#include "pgf/Painted.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

// Gives a distinct pointer with no object behind it, good only for storing and comparing. It must
// not be dereferenced, so scopes made with it are sorted by id or rectangle here, not by the
// orders that look at the element. Start n at 1, since 0 would give a null pointer.
Painted* fakePainted(std::uintptr_t n) {
    return reinterpret_cast<Painted*>(n * 16);
}

// Sorts by all four values, so two result lists compare equal whatever order their hits came in.
// Duplicates stay in, so a scope found twice still shows up as a difference.
std::vector<wxRect> rectsOf(const std::vector<PaintedScope>& scopes) {
    std::vector<wxRect> rects;
    for (const PaintedScope& s : scopes)
        rects.push_back(s.getRect());
    std::sort(rects.begin(), rects.end(), [](const wxRect& a, const wxRect& b) {
        return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
    });
    return rects;
}

// A root panel over an absolute sizer: one 5 x 5 element at (10, 10) and a child panel at
// (100, 50) that holds a 10 x 10 element at its origin.
struct Scene {
    // A member rather than a heap object, which is why the destructor takes it out of disposal
    // before collecting the rest.
    PaintedPanel root;
    PaintedPanel* child = new PaintedPanel();
    Painted* square = new Painted();
    Painted* inner = new Painted();
    std::vector<LayoutSupport*> garbage;

    Scene() {
        auto* sizer = PaintedAbsoluteSizer::create(2);
        root.setSizer(sizer);
        // Keeps the root's own full scope out of the hits, so the counts cover the square and the
        // child panel only.
        root.setExposeFullScope(false);
        square->getStyles()->setAbsoluteSize(wxSize(5, 5));
        sizer->addPainted(square, BaseSize<wxPoint>(wxPoint(10, 10)));
        auto* childSizer = PaintedAbsoluteSizer::create(1);
        child->setSizer(childSizer);
        inner->getStyles()->setAbsoluteSize(wxSize(10, 10));
        childSizer->addPainted(inner, BaseSize<wxPoint>(wxPoint(0, 0)));
        // The child is both a child panel of root and an item of its sizer: the sizer places its
        // box at (100, 50), and hits inside it come from the child's own tree.
        root.addChild(child);
        sizer->add(child);
        child->getStyles()->setAbsoluteLeftTop(wxPoint(100, 50));
        root.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
        // Filled after the layout, because the tree takes over the places the layout gave. True
        // takes the child panel along; nothing else in this scene fills its tree.
        root.fillTree(true, LayoutMode::Force);
    }
    ~Scene() {
        root.setDisposable(false);
        root.dispose(garbage);
        for (LayoutSupport* item : garbage)
            delete item;
    }
};

TEST(PanelTest, PointAndRectangleQueriesAtTheEdges) {
    Scene scene;
    EXPECT_EQ(scene.child->getPosition(), wxPoint(100, 50));
    const struct {
        wxPoint point;
        std::size_t hits;
    } points[] = {{{14, 14}, 1}, {{10, 10}, 1}, {{15, 15}, 0}, {{9, 12}, 0}, {{200, 200}, 0}};
    // Boxes are half open: the square covers 10 to 14 on both axes, so (14, 14) hits and (15, 15)
    // misses.
    for (const auto& c : points) {
        std::vector<PaintedScope> out;
        scene.root.findAtPos(c.point, out);
        EXPECT_EQ(out.size(), c.hits) << c.point.x << "," << c.point.y;
    }
    const struct {
        wxRect rect;
        std::size_t hits;
    } rects[] = {{{15, 10, 5, 5}, 0}, {{14, 10, 5, 5}, 1},   {{0, 0, 10, 10}, 0},
                 {{0, 0, 11, 11}, 1}, {{0, 0, 500, 500}, 4}, {{12, 12, 0, 5}, 0}};
    // Touching is not intersecting: x = 15 starts just behind the square and misses, x = 14 shares
    // one column and hits. A rectangle of width 0 finds nothing even inside the square. The large
    // one finds 4: the square, the child panel's scope in the root's tree, and the child's own
    // full scope and element.
    for (const auto& c : rects) {
        std::vector<PaintedScope> out;
        scene.root.findIntersecting(c.rect, out);
        EXPECT_EQ(out.size(), c.hits) << c.rect.x << "," << c.rect.y << " " << c.rect.width;
    }
    // Reaches from the origin to the far corner of the child panel: 100 + 10 and 50 + 10.
    EXPECT_EQ(scene.root.determineSpanningRect(), wxRect(0, 0, 110, 60));
}

TEST(PanelTest, ChildPanelHitsComeFirstInParentCoordinates) {
    Scene scene;
    std::vector<PaintedScope> out;
    scene.root.findAtPos(wxPoint(105, 55), out);
    // The child's hits (its element and its own full scope from its tree), translated, then
    // the child panel's scope from the parent's tree.
    ASSERT_EQ(out.size(), 3u);
    // The order of the child's two hits is not fixed, so the element is searched among both;
    // out.begin() + 2 then means it was not found.
    const auto inner = std::find_if(out.begin(), out.begin() + 2, [&scene](const PaintedScope& s) {
        return s.getReference().getPainted() == scene.inner;
    });
    ASSERT_NE(inner, out.begin() + 2);
    EXPECT_EQ(inner->getRect(), wxRect(100, 50, 10, 10));
    EXPECT_EQ(out[2].getReference().getPanel(), scene.child);
    EXPECT_EQ(out[2].getRect(), wxRect(100, 50, 10, 10));
    std::sort(out.begin(), out.end(), PaintedScope::compareByHoverOrder);
    EXPECT_TRUE(out[0].getReference().hasPainted());

    // findScope looks in the panel's own tree only and by element and id.
    EXPECT_TRUE(scene.root.findScope(PaintedScope(scene.square, wxRect(), -10)).has_value());
    EXPECT_FALSE(scene.root.findScope(PaintedScope(scene.inner, wxRect(), -10)).has_value());
    EXPECT_FALSE(scene.root.findScope(PaintedScope(scene.square, wxRect(), 4)).has_value());

    // A DirtyOnly fill of clean trees rebuilds nothing.
    scene.root.fillTree(true, LayoutMode::DirtyOnly);
    const auto& perf = scene.root.getLastTreeFillPerf();
    EXPECT_EQ(perf.scopes, 0);
    EXPECT_EQ(perf.collect + perf.treeSpanning + perf.rtreeBuild, 0);
    // The mark climbs to the panel that holds the square and leaves the child panel's tree clean.
    scene.square->markDirty();
    EXPECT_TRUE(scene.root.isTreeDirty());
    EXPECT_FALSE(scene.child->isTreeDirty());
    scene.root.fillTree(true, LayoutMode::DirtyOnly);
    // The root's tree is rebuilt with its two scopes, the square and the child panel. The child's
    // own two are not counted, as its tree was clean.
    EXPECT_EQ(scene.root.getLastTreeFillPerf().scopes, 2);
}

TEST(PanelTest, NearestScopes) {
    PaintedPanel panel;
    panel.clearAndBulkInsert({PaintedScope(fakePainted(1), wxRect(0, 0, 10, 10), 1),
                              PaintedScope(fakePainted(2), wxRect(20, 0, 10, 10), 2),
                              PaintedScope(fakePainted(3), wxRect(40, 0, 10, 30), 3)});
    std::vector<PaintedScope> out;
    // Seen from x = 100, the box that ends at 50 is nearest, then the one that ends at 30. With a
    // limit of 2 the first box drops out. The ids are sorted because the order is not checked
    // here.
    panel.findNearestAtPos(wxPoint(100, 5), out, 2);
    std::vector<ScopeId> ids;
    for (const PaintedScope& s : out)
        ids.push_back(s.getId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<ScopeId>{2, 3}));
    out.clear();
    // Measured to the centres (45, 15) and (25, 5); this variant is expected to return the nearest
    // first.
    panel.findNearestAtPosByCenter(wxPoint(100, 5), out, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].getId(), 3);
    EXPECT_EQ(panel.findNearestAtPos(wxPoint(-50, 0)).getId(), 1);

    // A panel without content answers with nothing: an empty scope from the single query, an
    // untouched list from the others, and false from a removal.
    PaintedPanel empty;
    EXPECT_TRUE(empty.findNearestAtPos(wxPoint(0, 0)).isEmpty());
    out.clear();
    empty.findAtPos(wxPoint(0, 0), out);
    empty.findIntersecting(wxRect(0, 0, 100, 100), out);
    empty.findNearestAtPos(wxPoint(0, 0), out, 3);
    EXPECT_TRUE(out.empty());
    empty.fillTree(true, LayoutMode::Force);
    EXPECT_TRUE(empty.isTreeEmpty());
    EXPECT_FALSE(empty.removeFromTree(PaintedScope(fakePainted(1), wxRect(0, 0, 1, 1), 1)));

    panel.insertIntoTree(PaintedScope(fakePainted(4), wxRect(0, 0, 1, 1), 4));
    EXPECT_EQ(panel.getTreeSize(), 4u);
    // Removal is given a new, equal scope, so the entry is found by its values and not by the
    // identity of the object inserted.
    EXPECT_TRUE(panel.removeFromTree(PaintedScope(fakePainted(4), wxRect(0, 0, 1, 1), 4)));
    EXPECT_EQ(panel.getTreeSize(), 3u);
}

TEST(PanelTest, QueriesAgreeWithABruteForceScan) {
    // The fixed seed makes a failing point or rectangle come up again on the next run.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pos(0, 999);
    std::uniform_int_distribution<int> size(1, 60);
    std::vector<PaintedScope> scopes;
    for (int i = 0; i < 1000; ++i)
        scopes.emplace_back(fakePainted(i + 1),
                            wxRect(pos(random), pos(random), size(random), size(random)),
                            static_cast<ScopeId>(i));
    PaintedPanel panel;
    // Queries come in the parent's coordinates while scopes are stored relative to the panel. The
    // scan therefore subtracts (7, -3) from the query and adds it to the scopes it expects.
    panel.setPosition(wxPoint(7, -3));
    panel.clearAndBulkInsert(scopes);
    for (int i = 0; i < 200; ++i) {
        const wxPoint p(pos(random), pos(random));
        std::vector<PaintedScope> expected;
        // Taken by value, since addOffset changes the scope and the stored list has to stay
        // relative for the next round.
        for (PaintedScope s : scopes) {
            const wxRect& r = s.getRect();
            // Half open like the tree: a scope (0, 0, 10, 10) is hit for p.x from 7 to 16 and p.y
            // from -3 to 6.
            if (p.x - 7 >= r.x && p.x - 7 < r.x + r.width && p.y + 3 >= r.y &&
                p.y + 3 < r.y + r.height) {
                s.addOffset(wxPoint(7, -3));
                expected.push_back(s);
            }
        }
        std::vector<PaintedScope> found;
        panel.findAtPos(p, found);
        EXPECT_EQ(rectsOf(found), rectsOf(expected)) << p.x << "," << p.y;

        const wxRect q(pos(random), pos(random), size(random) * 2, size(random) * 2);
        expected.clear();
        for (PaintedScope s : scopes) {
            if (s.getRect().Intersects(wxRect(q.x - 7, q.y + 3, q.width, q.height))) {
                s.addOffset(wxPoint(7, -3));
                expected.push_back(s);
            }
        }
        found.clear();
        panel.findIntersecting(q, found);
        EXPECT_EQ(rectsOf(found), rectsOf(expected)) << q.x << "," << q.y;
    }
}

TEST(PanelTest, OrdersAndSpanning) {
    Painted low;
    Painted high;
    high.getStyles()->setZIndex(1);
    const PaintedScope a(&low, wxRect(), 3);
    const PaintedScope b(&high, wxRect(), 3);
    const PaintedScope c(&low, wxRect(), 5);
    // Hovering prefers the higher z index, while drawing puts it later, so it ends up on top.
    // Within one element the larger scope id comes first.
    EXPECT_TRUE(PaintedScope::compareByHoverOrder(b, a));
    EXPECT_TRUE(PaintedScope::compareByDrawingOrder(a, b));
    EXPECT_TRUE(PaintedScope::compareByHoverOrder(c, a));
    EXPECT_TRUE(PaintedScope::compareByClickOrder(c, a));
    PaintedPanel panel;
    const PaintedScope p(&panel, wxRect(), -10);
    // Elements come before panels and panels before an empty scope. The reversed call has to be
    // false, as std::sort needs a strict order.
    EXPECT_TRUE(PaintedScope::compareByHoverOrder(a, p));
    EXPECT_TRUE(PaintedScope::compareByHoverOrder(p, PaintedScope()));
    EXPECT_FALSE(PaintedScope::compareByHoverOrder(PaintedScope(), p));
    EXPECT_FALSE(PaintedScope().isEnabled());

    // A scope without position is left out of the tree and the spanning rectangle.
    PaintedPanel scene;
    scene.setExposeFullScope(false);
    auto* sizer = PaintedAbsoluteSizer::create(2);
    scene.setSizer(sizer);
    auto* off = new Painted();
    off->getStyles()->setAbsoluteSize(wxSize(10, 10));
    off->setExposeFullScope(false);
    // The only scope this element exposes has x = -1, which is enough to count as having no
    // position.
    off->addInnerScope(7, true)->setRect(wxRect(-1, 0, 10, 10));
    sizer->addPainted(off, BaseSize<wxPoint>(wxPoint(0, 0)));
    scene.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    scene.fillTree(false, LayoutMode::Force);
    EXPECT_TRUE(scene.isTreeEmpty());
    EXPECT_EQ(scene.getRelativeSpanningRect(), wxRect(0, 0, 0, 0));
    auto* placed = new Painted();
    placed->getStyles()->setAbsoluteSize(wxSize(10, 10));
    sizer->addPainted(placed, BaseSize<wxPoint>(wxPoint(5, 5)));
    scene.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    // DirtyOnly is enough here: the added element and the new layout must have left the tree
    // marked, otherwise the size would stay 0.
    scene.fillTree(false, LayoutMode::DirtyOnly);
    EXPECT_EQ(scene.getTreeSize(), 1u);
    // The spanning rectangle starts at the origin, not at the element: 5 + 10 = 15 each way.
    EXPECT_EQ(scene.getRelativeSpanningRect(), wxRect(0, 0, 15, 15));
    std::vector<LayoutSupport*> garbage;
    scene.setDisposable(false);
    scene.clearAndDispose(garbage);
    EXPECT_TRUE(scene.isTreeEmpty());
    // The sizer and its two elements; the panel is on the stack and was taken out of disposal.
    EXPECT_EQ(garbage.size(), 3u);
    for (LayoutSupport* item : garbage)
        delete item;
}

} // namespace
