/*
 * Runs the layout base class through small test subclasses, without a window or a real sizer. An
 * element is set up through its Styles, scopes and flags, then laid out, and the tests read both
 * the returned result and the state left in the element. Elements take ids from one running
 * counter, and containers are found through a registry by id, so the tests also cover state shared
 * between elements. Other tests pin down who owns user data, Styles and disposed elements. The
 * numeric expectations follow from the margins, paddings and scale factors set in each test.
 */
#include "gui/StyleSets.h"
#include "pgf/LayoutSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A minimal element: the default layout, its exposed scopes reported without a reference.
class TestElement : public LayoutSupport {
public:
    TestElement() = default;
    explicit TestElement(Styles* styles) : LayoutSupport(styles) {}
    // The base class copy decides what a clone keeps, and the first test below lists it. A field
    // added here would simply be copied along.
    TestElement(const TestElement& other) = default;
    // The caller owns the new element.
    TestElement* clone() const override { return new TestElement(*this); }
    int getType() const override { return TYPE_PAINTED; }

protected:
    // The rectangles go into the result as the scopes hold them, relative to the content. The box
    // layout then moves them by margin and padding, so they must not be moved here as well.
    void addExposedScopes(LayoutResult& result) override {
        forEachExposedScope([&result](InnerScope* scope) {
            result.addScope(PaintedScope(LayoutReference(), scope->getRect(), scope->getId()));
        });
    }
};

// Stands in for a sizer: registered under its id so that elements find it as their container.
class TestContainer : public TestElement {
public:
    // The registry holds a plain pointer, so the destructor has to take it out again. Otherwise a
    // lookup by this id would lead to a destroyed object.
    TestContainer() { registerSizer(this); }
    ~TestContainer() override { unregisterSizer(this); }
    int getType() const override { return TYPE_SIZER; }
};

// Reports its own deletion through a counter of the test, which shows when and how often an owner
// deletes it.
class CountingUserData : public PaintedUserData {
public:
    explicit CountingUserData(int& deleted) : deleted(deleted) {}
    ~CountingUserData() override { ++deleted; }

private:
    // Refers to a variable of the test, which must be declared before the owner of this data so
    // that it is still there when the data is deleted.
    int& deleted;
};

// Made during static initialisation, before any test makes an element.
const int firstElementId = TestElement().getId();

TEST(LayoutSupportTest, IdentityOfElementsAndClones) {
    // Ids start at 1. This fails if another static object of the same program makes an element
    // earlier, as the order of static initialisation between source files is not fixed.
    EXPECT_EQ(firstElementId, 1);
    TestElement element;
    element.setBusinessId(42);
    element.setSizerId(7);
    int deleted = 0;
    element.setUserData(std::make_unique<CountingUserData>(deleted));
    element.setDisposable(false);
    element.setUsePadding(true);
    element.setMaxExposedScopeCount(4);
    // The second argument says whether the scope is exposed, so 5 is and 6 below is not.
    InnerScope* plain = element.addInnerScope(5, true);
    plain->setRect(wxRect(1, 2, 3, 4));
    // The drag handle and the drop flag are set only to show further down that the copy does not
    // take them over.
    plain->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);
    plain->setDropTarget(true);
    element.addScalableInnerScope(6, BaseSize<wxRect>(wxRect(0, 0, 10, 10)), false);
    element.scale(2.0, ElementStyle::small);
    // The layout creates the full scope with the id -10, which the copy is compared on later.
    element.layout(2.0, ElementStyle::small, nullptr, LayoutMode::Force);
    element.setActiveDragElement(true);

    std::unique_ptr<TestElement> copy(element.clone());
    // Copying draws a new id like any other construction, so no other element may be made between
    // the two.
    EXPECT_EQ(copy->getId(), element.getId() + 1);
    // What ties an element to its surroundings is reset in the copy: business id, sizer, user data
    // and the active drag. Settings such as padding, scale and the exposed scope count are kept.
    EXPECT_EQ(copy->getBusinessId(), -1);
    EXPECT_EQ(copy->getSizerId(), -1);
    EXPECT_EQ(copy->getUserData(), nullptr);
    EXPECT_FALSE(copy->isActiveDragElement());
    // The copy needs its own layout even though the scopes it took over are already defined.
    EXPECT_TRUE(copy->isDirty());
    EXPECT_FALSE(copy->isDisposable());
    EXPECT_TRUE(copy->isUsePadding());
    EXPECT_TRUE(copy->isScopesDefined());
    EXPECT_FALSE(copy->isThemeApplied());
    EXPECT_EQ(copy->getMaxExposedScopeCount(), 4);
    EXPECT_EQ(copy->getScaleFactor(), 2.0);
    ASSERT_NE(copy->findScope(-10), nullptr);
    EXPECT_EQ(copy->findScope(-10)->getRect(), element.findScope(-10)->getRect());
    ASSERT_NE(copy->findExposedScope(5), nullptr);
    EXPECT_EQ(copy->findExposedScope(5)->getRect(), wxRect(1, 2, 3, 4));
    EXPECT_EQ(copy->getDragHandleType(5), ScopeDragHandleType::NO_HANDLE);
    EXPECT_FALSE(copy->findExposedScope(5)->isDropMoveAllowed());
    ASSERT_NE(copy->findScope(6), nullptr);
    EXPECT_EQ(copy->findExposedScope(6), nullptr);
    // The rectangle of 10 x 10 was scaled by 2.0 before copying, and the copy takes the scaled
    // value.
    EXPECT_EQ(copy->findScope(6)->getRect(), wxRect(0, 0, 20, 20));
    // The user data still belongs to the first element alone, so cloning neither shares nor
    // deletes it.
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(copy->matchesType(pgfBits(PGFItemType::LAYOUT_SUPPORT)));
    EXPECT_EQ(copy->getTypeMask(), 3u);
}

TEST(LayoutSupportTest, HiddenElementLaysOutToAnEmptyResult) {
    TestElement element;
    // The return value says whether anything changed, and a new element is already displayed.
    EXPECT_FALSE(element.setDisplay(true));
    EXPECT_TRUE(element.setDisplay(false));
    // The counter is shared by the elements, so it is set back right before the one call that is
    // to be counted.
    LayoutSupport::resetLayoutCallCount();
    const LayoutResult result =
        element.layout(1.0, ElementStyle::normal, nullptr, Boundaries(5, 5, 100, 100),
                       Boundaries(5, 5, 10, 10), LayoutMode::Force);
    EXPECT_EQ(LayoutSupport::getLayoutCallCount(), 1u);
    EXPECT_TRUE(result.isValid());
    EXPECT_TRUE(result.isEmpty());
    // The available position (5, 5) is not taken over, because a hidden element has no place in
    // the layout.
    EXPECT_EQ(result.getPosition(), wxPoint(0, 0));
    EXPECT_FALSE(element.isScopesDefined());
    EXPECT_TRUE(element.isDirty());

    // Cleared first, so that the dirty flag seen below can only come from showing the element
    // again.
    element.clearDirty();
    EXPECT_TRUE(element.setDisplay(true));
    EXPECT_TRUE(element.isDirty());
}

TEST(LayoutSupportTest, LayoutDriverPlacesBoxAndScopes) {
    TestElement element;
    // The width of 60 includes the paddings but not the margins: the content gets 60 - 2 * 4 = 52
    // and the outer box takes 60 + 2 * 5 = 70. No height is set, so the default of 20 applies.
    element.getStyles()
        ->setScaledWidth(BaseSize<int>(60))
        .setScaledMarginLeftRight(5)
        .setScaledPaddingLeftRight(4);
    element.setUsePadding(true);
    InnerScope* icon = element.addScalableInnerScope(9, BaseSize<wxRect>(wxRect(2, 2, 8, 8)), true);
    const LayoutResult result =
        element.layout(1.0, ElementStyle::normal, nullptr, Boundaries(3, 7, 100, -1),
                       Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
    EXPECT_EQ(result.getPosition(), wxPoint(3, 7));
    // The inner x is the left margin plus the left padding, 5 + 4 = 9, relative to the outer box.
    EXPECT_EQ(result.getInnerBoundaries(), wxRect(9, 0, 52, 20));
    EXPECT_EQ(result.getOuterBoundaries(), wxRect(0, 0, 70, 20));
    EXPECT_EQ(result.getClientBoundaries(), wxRect(3, 7, 70, 20));
    ASSERT_EQ(result.getScopeCount(), 2);
    // The full scope comes first in the result, then the added scopes.
    EXPECT_EQ(result.getScopes()[0].getId(), -10);
    EXPECT_EQ(result.getScopes()[0].getRect(), wxRect(9, 0, 52, 20));
    EXPECT_EQ(result.getScopes()[1].getId(), 9);
    // The scope at x 2 is moved by the inner x of 9 to 11.
    EXPECT_EQ(result.getScopes()[1].getRect(), wxRect(11, 2, 8, 8));
    // Only the result is moved. The scope held by the element stays relative to its content, so
    // repeated layouts do not add up offsets.
    EXPECT_EQ(element.findScope(-10)->getRect(), wxRect(0, 0, 52, 20));
    EXPECT_EQ(element.getFullScopeSize(), wxSize(52, 20));
    EXPECT_FALSE(element.isDirty());

    // Scalable inner scopes follow every scale.
    element.layout(2.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    // Each scaling starts from the base rectangle and not from the last result, so going back to
    // 1.0 below gives 2, 2, 8, 8 exactly.
    EXPECT_EQ(icon->getRect(), wxRect(4, 4, 16, 16));
    element.scale(1.0, ElementStyle::xsmall);
    EXPECT_EQ(icon->getRect(), wxRect(2, 2, 8, 8));

    // Without a size in the Styles an element is 20 x 20.
    TestElement plain;
    EXPECT_EQ(
        plain.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force).getOuterBoundaries(),
        wxRect(0, 0, 20, 20));
}

// Covers the two halves of the box layout: the first overload narrows the room before the content
// is laid out, the second adds the boxes to a finished result.
TEST(LayoutSupportTest, BoxModel) {
    struct Case {
        const char* name;
        Boundaries available;
        bool width;
        bool usePadding;
        wxRect expectedAvailable;
        wxRect expectedMinimum;
    };
    // In a room of 100 the margins leave 90, so the width of 60 fits: 52 for the content after
    // padding, and a minimum of 60. In a room of 50 only 40 are left, so the width is dropped, the
    // content gets 40 - 8 = 32 and no minimum is set. An unlimited room stays -1 unless a width is
    // set. Without padding the full 60 goes to the content.
    const Case cases[] = {
        {"width applied", Boundaries(0, 0, 100, -1), true, true, {0, 0, 52, -1}, {0, 0, 60, -1}},
        {"too narrow for the width",
         Boundaries(0, 0, 50, -1),
         true,
         true,
         {0, 0, 32, -1},
         {0, 0, -1, -1}},
        {"unlimited without width",
         Boundaries(0, 0, -1, -1),
         false,
         true,
         {0, 0, -1, -1},
         {0, 0, -1, -1}},
        {"unlimited with width",
         Boundaries(0, 0, -1, -1),
         true,
         true,
         {0, 0, 52, -1},
         {0, 0, 60, -1}},
        {"width without padding",
         Boundaries(0, 0, 100, -1),
         true,
         false,
         {0, 0, 60, -1},
         {0, 0, 60, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestElement element;
        element.getStyles()->setScaledMarginLeftRight(5).setScaledPaddingLeftRight(4);
        if (c.width)
            element.getStyles()->setScaledWidth(60);
        element.setUsePadding(c.usePadding);
        // A copy, because applyBoxLayout changes both arguments in place and the table is
        // constant.
        Boundaries available = c.available;
        Boundaries minimum;
        element.applyBoxLayout(available, minimum);
        EXPECT_EQ(available, c.expectedAvailable);
        EXPECT_EQ(minimum, c.expectedMinimum);
    }

    // A result whose content is not fully specified keeps its boxes but its scopes move.
    TestElement element;
    element.getStyles()->setScaledMarginLeft(5).setScaledPaddingLeft(4);
    element.setUsePadding(true);
    // The width of -1 makes the content incomplete, although its height is known.
    LayoutResult result(Boundaries(0, 0, -1, 10));
    result.addScope(PaintedScope(LayoutReference(), wxRect(1, 1, 2, 2), 3));
    element.applyBoxLayout(result);
    EXPECT_EQ(result.getInnerBoundaries(), wxRect(0, 0, -1, 10));
    EXPECT_EQ(result.getOuterBoundaries(), wxRect(0, 0, -1, -1));
    // The scope moves by margin and padding, 1 + 5 + 4 = 10, even though no outer size can be
    // worked out.
    EXPECT_EQ(result.getScopes()[0].getRect(), wxRect(10, 1, 2, 2));
}

// Builds a chain in which the element names the inner container by id and that one names the
// outer. A change of the count in the element has to travel up through both. The containers are
// declared first and so outlive the element.
TEST(LayoutSupportTest, ExposedScopeCountsClamp) {
    TestContainer outer;
    TestContainer inner;
    inner.setSizerId(outer.getId());
    TestElement element;
    element.setSizerId(inner.getId());
    ASSERT_EQ(element.getContainingSizerSupport(), &inner);

    // The own count is limited to 0 to 255, and the containers receive the limited value and not
    // the 1000.
    element.setMaxExposedScopeCount(1000);
    EXPECT_EQ(element.getMaxExposedScopeCount(), 255);
    EXPECT_EQ(element.getRecursiveMaxExposedScopeCount(), 255u);
    EXPECT_EQ(inner.getRecursiveMaxExposedScopeCount(), 255u);
    EXPECT_EQ(outer.getRecursiveMaxExposedScopeCount(), 255u);

    element.setMaxExposedScopeCount(-3);
    EXPECT_EQ(element.getMaxExposedScopeCount(), 0);
    EXPECT_EQ(element.getRecursiveMaxExposedScopeCount(), 0u);
    // The recursive count stops at both ends of its unsigned 32 bit range, since wrapping below 0
    // would give a huge count.
    element.addRecursiveMaxExposedScopeCountDelta(-5);
    EXPECT_EQ(element.getRecursiveMaxExposedScopeCount(), 0u);
    element.addRecursiveMaxExposedScopeCountDelta(INT64_MAX);
    EXPECT_EQ(element.getRecursiveMaxExposedScopeCount(), UINT32_MAX);

    element.setExposeFullScope(true);
    // Exposing the full scope needs room for at least one scope, so 0 is raised to 1, while the 3
    // set below is left alone.
    EXPECT_EQ(element.getMaxExposedScopeCount(), 1);
    element.setMaxExposedScopeCount(3);
    element.setExposeFullScope(true);
    EXPECT_EQ(element.getMaxExposedScopeCount(), 3);

    // A sizer that is gone is no longer found.
    int goneId = 0;
    {
        TestContainer gone;
        goneId = gone.getId();
    }
    element.setSizerId(goneId);
    EXPECT_EQ(element.getContainingSizerSupport(), nullptr);
    // With a container id that leads nowhere the change must still go through without one.
    element.setMaxExposedScopeCount(10);
}

TEST(LayoutSupportTest, ScopeLookups) {
    TestElement element;
    // The layout comes first because it creates the full scope, which is concealed and removed
    // further down.
    element.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    InnerScope* first = element.addInnerScope(5, true);
    first->setDropTarget(true);
    first->setDragHandleType(ScopeDragHandleType::COPY_HANDLE);
    // A second scope with the same id is allowed, and lookups by id return the one added first.
    element.addInnerScope(5, false);
    element.addInnerScope(6, false);

    EXPECT_EQ(element.findScope(5), first);
    EXPECT_EQ(element.getDragHandleType(5), ScopeDragHandleType::COPY_HANDLE);
    EXPECT_FALSE(element.isDropCopyAllowed(5)) << "the Styles must allow drops too";
    element.getStyles()->setDropCopyAllowed(true);
    EXPECT_TRUE(element.isDropCopyAllowed(5));
    EXPECT_FALSE(element.isDropMoveAllowed(5));
    EXPECT_TRUE(element.isEnabled(5));
    EXPECT_FALSE(element.isEnabled(6)) << "not exposed";
    element.exposeInnerScope(6);
    EXPECT_TRUE(element.isExposedScope(6));
    element.conceilInnerScope(6);
    EXPECT_FALSE(element.isExposedScope(6));
    EXPECT_NE(element.findScope(6), nullptr);

    // The full scope concealed is still found but not exposed.
    element.conceilInnerScope(-10);
    EXPECT_NE(element.findScope(-10), nullptr);
    EXPECT_EQ(element.findExposedScope(-10), nullptr);
    std::vector<ScopeId> visited;
    element.forEachExposedScope([&visited](InnerScope* s) { visited.push_back(s->getId()); });
    EXPECT_EQ(visited, std::vector<ScopeId>{5});

    // Unknown ids give nothing and change nothing.
    EXPECT_EQ(element.findScope(77), nullptr);
    EXPECT_EQ(element.findExposedScope(77), nullptr);
    EXPECT_FALSE(element.isExposedScope(77));
    EXPECT_EQ(element.getDragHandleType(77), ScopeDragHandleType::NO_HANDLE);
    EXPECT_FALSE(element.isDropCopyAllowed(77));
    EXPECT_FALSE(element.isEnabled(77));
    element.exposeInnerScope(77);
    element.conceilInnerScope(77);
    element.removeInnerScope(77);
    // The plain list holds 5, 5 and 6. The full scope is not counted in it, and the unknown id has
    // added nothing.
    EXPECT_EQ(element.getScopeStorage()->plain.size(), 3u);
    EXPECT_EQ(element.getScopeStorage()->exposed.size(), 1u);

    // Removing a scope also drops it from the exposed list.
    element.exposeInnerScope(first);
    // Removes only the first scope with this id, so the second 5 and the 6 remain.
    element.removeInnerScope(5);
    EXPECT_EQ(element.getScopeStorage()->exposed.size(), 0u);
    EXPECT_EQ(element.getScopeStorage()->plain.size(), 2u);
    element.removeInnerScope(-10);
    EXPECT_EQ(element.findScope(-10), nullptr);
    // Without a full scope there is no size to report, which differs from a size of zero.
    EXPECT_FALSE(element.getFullScopeSize().has_value());

    element.setEnabled(false);
    EXPECT_FALSE(element.isEnabled(6));
    EXPECT_FALSE(element.setEnabled(false)) << "no change and the default hook says no";
    EXPECT_TRUE(element.setEnabled(true));
}

TEST(LayoutSupportTest, UserDataHasOneOwner) {
    int deleted = 0;
    {
        TestElement element;
        element.setUserData(std::make_unique<CountingUserData>(deleted));
        EXPECT_EQ(deleted, 0);
        // The old data is deleted at the moment it is replaced, and the new one when the element
        // goes at the end of the block.
        element.setUserData(std::make_unique<CountingUserData>(deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

// An element may recolour Styles of its own, but changes through one viewer of shared Styles would
// show up in the others.
TEST(LayoutSupportTest, ThemesReachOwnStylesOnly) {
    auto* own = new EntityStyles(Theme::NO_THEME);
    TestElement element(own);
    element.setTheme(Theme::ENTITY_DARK);
    element.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    EXPECT_TRUE(element.isThemeApplied());
    EXPECT_EQ(own->getBackgroundColor(), wxColour(71, 71, 71));
    element.setHighlighted(true);
    // Highlighting picks another colour of the same theme, and ending it has to bring the first
    // one back.
    EXPECT_EQ(own->getBackgroundColor(), wxColour(36, 36, 36));
    element.setHighlighted(false);
    EXPECT_EQ(own->getBackgroundColor(), wxColour(71, 71, 71));

    EntityStyles shared(Theme::NO_THEME);
    // Marked as shared before an element gets the Styles, so neither the theme nor the highlight
    // may write to them.
    shared.setShared(true);
    TestElement viewer(&shared);
    viewer.applyTheme(Theme::ENTITY_DARK);
    viewer.setHighlighted(true);
    // A colour that was never set is not valid, so this shows that the theme wrote nothing.
    EXPECT_FALSE(shared.getBackgroundColor().IsOk());
    EXPECT_FALSE(shared.isHighlighted());
}

TEST(LayoutSupportTest, DisposalHandsOutDisposableElementsOnly) {
    std::vector<LayoutSupport*> garbage;
    // Made with new because whoever collects the garbage deletes it. The other element lives on
    // the stack and must never end up in that list.
    auto* disposable = new TestElement();
    TestElement kept;
    kept.setDisposable(false);
    disposable->dispose(garbage);
    kept.dispose(garbage);
    ASSERT_EQ(garbage.size(), 1u);
    EXPECT_EQ(garbage[0], disposable);
    for (LayoutSupport* item : garbage)
        delete item;
}

} // namespace
