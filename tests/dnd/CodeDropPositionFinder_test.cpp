// The code system's drop position finder on a canvas of code rows without a window: a painted
// panel laid out with the fixed-width measurer over an in-memory project.

#include "DropListTestSupport.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dnd/CodeManagerDropPositionFinder.h"
#include "entityrows/PaintedCode.h"
#include "gui/TextMeasurer.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Pixels a row's label moves right per level. The pointer positions and expected line positions
// below are computed from it.
constexpr int INDENT = 16;

/// Rows of codes in a vertical list that takes move drops between its rows.
class CodeCanvas {
public:
    // The rows appear in the order of the given codes, whatever the tree says, so a test passes
    // them parent first to get the usual picture.
    explicit CodeCanvas(const std::vector<std::shared_ptr<Code>>& codes)
        : list(wxVERTICAL, wxSize(300, -1), static_cast<int>(codes.size())) {
        for (const auto& code : codes) {
            auto* row = new PaintedCode(code, false, Theme::ENTITY_DARK);
            row->setWithLevelIndent(true);
            row->updateLevel();
            // Rows span the list's width, as in the code manager.
            row->getStyles()->setScaledIndent(INDENT).setExpand(true);
            row->setBusinessId(code->getId());
            list.add(row);
            // Keyed by the code's address, so that rect() and labelStart() can go from a code to
            // its row. Both use at(), which throws for a code that was not given to the
            // constructor.
            rows[code.get()] = row;
        }
        // Only moves are accepted here, which is why the same pointer position finds nothing for a
        // copy later on.
        list.acceptDrops(wxDragMove);
    }
    /// The row's rectangle in the scene.
    wxRect rect(const std::shared_ptr<Code>& code) const {
        // A row can have several scopes in the scene; the one with the full scope id covers the
        // whole row.
        for (const PaintedScope& scope : list.panel.getTreeScopes())
            if (scope.getId() == FULL_SCOPE_ID &&
                scope.getReference().getPainted() == rows.at(code.get()))
                return scope.getRect();
        // This marks the test as failed but does not stop it, so an empty rectangle still has to
        // be returned.
        ADD_FAILURE() << "no row";
        return {};
    }
    /// The x where the row's label starts.
    int labelStart(const std::shared_ptr<Code>& code) const {
        // The label comes after the collapse area and one indent per level: a row at level 2 has
        // its label 32 pixels further right than one at level 0.
        const PaintedCode* row = rows.at(code.get());
        return rect(code).x + row->getScalableCollapsibleWidth() +
               static_cast<int>(row->getLevel()) * INDENT;
    }
    // The view starts at the scene's origin, so scene coordinates from rect() can be passed to the
    // finder unchanged. Its width is that of the list, and 2000 pixels of height leave room for
    // the few rows used here.
    std::unique_ptr<CodeManagerDropPositionFinder> finder() {
        return std::make_unique<CodeManagerDropPositionFinder>(list.view(wxRect(0, 0, 300, 2000)));
    }

    katest::DropList list;
    std::map<const Code*, PaintedCode*> rows;
};

class CodeDropPositionFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        // The tree is A with the children A1 and A2, A2 with the child A2a, and then B beside A.
        // Counted from 0, A2 has index 1 in A and B has index 1 in the root.
        root = project->getRootCode();
        a = add(root, u"A");
        a1 = add(a, u"A1");
        a2 = add(a, u"A2");
        a2a = add(a2, u"A2a");
        b = add(root, u"B");
    }
    void TearDown() override {
        // The active project is cleared before the project is removed, so that it never names a
        // removed one.
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    static std::shared_ptr<Code> add(const std::shared_ptr<Code>& parent, const kastr& name) {
        return CodeRegistry::create(parent, name, -1, false);
    }
    static std::any drag(const std::shared_ptr<Code>& code) {
        // std::any gives a value back only under its exact type, so the pointer is turned into one
        // to Memoable before it is wrapped. It is weak so that the drag data does not keep a
        // deleted code alive.
        return std::weak_ptr<Memoable>(std::static_pointer_cast<Memoable>(code));
    }

    // Must stand before the member that installs it: members are built in this order and destroyed
    // in reverse, so the installed pointer is withdrawn while the measurer still exists.
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
    std::shared_ptr<Project> project;
    std::shared_ptr<Code> root, a, a1, a2, a2a, b;
};

// Each case drags one code over the row of another and checks the parent, index and level it would
// get, as well as where the line is drawn.
TEST_F(CodeDropPositionFinderTest, PlacesByPointerSideIndentAndBranch) {
    CodeCanvas canvas({a, a1, a2, a2a, b});
    auto finder = canvas.finder();
    enum Where { UPPER, LOWER };
    struct Case {
        const char* name;
        std::shared_ptr<Code> dragged;
        std::shared_ptr<Code> over;
        Where where;
        int dxFromLabel; // pointer x relative to the row's label start
        bool found;
        std::shared_ptr<Code> parent;
        int index;
        int level;
        RelativePosition relation;
    };
    const int g = INDENT;
    // With an indent of 16, a pointer 8 pixels left of the label still means a sibling, 9 moves
    // one level out and 17 two levels out. To the right, 48 is still a sibling and 49 in the lower
    // half means first child. The index is the one after the dragged code has left its old place:
    // when A1 is dropped after A2, A holds only A2 at 0, so A1 gets 1.
    const Case cases[] = {
        {"sibling after a nested row", b, a1, LOWER, 0, true, a, 1, 1, RelativePosition::AFTER},
        {"sibling before a nested row", b, a2, UPPER, 0, true, a, 1, 1, RelativePosition::BEFORE},
        {"half an indent left stays a sibling", b, a1, LOWER, -g / 2, true, a, 1, 1,
         RelativePosition::AFTER},
        {"three indents right stays a sibling", b, a1, LOWER, 3 * g, true, a, 1, 1,
         RelativePosition::AFTER},
        {"more than three indents right, lower half: first child", b, a1, LOWER, 3 * g + 1, true,
         a1, 0, 2, RelativePosition::AFTER},
        {"more than three indents right, upper half: sibling", b, a1, UPPER, 3 * g + 1, true, a, 0,
         1, RelativePosition::BEFORE},
        {"one level out lands after the branch", a1, a2a, UPPER, -g / 2 - 1, true, a, 1, 1,
         RelativePosition::AFTER},
        {"out by two levels", a2a, a2a, LOWER, -g - 1, true, root, 1, 0, RelativePosition::AFTER},
        {"never past the top level", a1, a2a, LOWER, -10 * g, true, root, 1, 0,
         RelativePosition::AFTER},
        {"a top-level row never moves a code out", a2a, b, LOWER, -10 * g, true, root, 2, 0,
         RelativePosition::AFTER},
        {"moving down within a parent counts after the removal", a1, a2, LOWER, 0, true, a, 1, 1,
         RelativePosition::AFTER},
        {"right before itself is no move", a1, a2, UPPER, 0, false, nullptr, 0, 0,
         RelativePosition::NONE},
        {"right after itself is no move", a2, a1, LOWER, 0, false, nullptr, 0, 0,
         RelativePosition::NONE},
        {"into its own branch", a, a2, LOWER, 3 * g + 1, false, nullptr, 0, 0,
         RelativePosition::NONE},
        {"next to its own child", a, a1, LOWER, 0, false, nullptr, 0, 0, RelativePosition::NONE},
        {"into itself", a2, a2, LOWER, 3 * g + 1, false, nullptr, 0, 0, RelativePosition::NONE},
    };
    for (const Case& c : cases) {
        const wxRect r = canvas.rect(c.over);
        // Both points lie just inside the row, one pixel below its top edge or one above its last
        // pixel row, so they cannot hit a neighbouring row.
        const int y = c.where == UPPER ? r.y + 1 : r.y + r.height - 2;
        // Ten indents left of a label would be a negative x, outside the view; the clamp keeps the
        // pointer on the row.
        const int x = std::max(canvas.labelStart(c.over) + c.dxFromLabel, 0);
        std::optional<DropPosition> found =
            finder->findDropPositionFor(drag(c.dragged), x, y, wxDragMove);
        // Stops the test on a mismatch, since the lines below read the position. A case that
        // expects nothing ends at the continue.
        ASSERT_EQ(found.has_value(), c.found) << c.name;
        if (!found)
            continue;
        // The pointer form of any_cast gives null for a wrong type instead of throwing, so the
        // failure can name its case.
        const auto* data = std::any_cast<CodeDropTargetData>(&found->targetData);
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->parent, c.parent) << c.name;
        EXPECT_EQ(data->index, c.index) << c.name;
        EXPECT_EQ(data->level, c.level) << c.name;
        EXPECT_EQ(found->getRelativeToNeighbor(), c.relation) << c.name;
        // The neighbour is the row under the pointer even if the code lands further out: A2a
        // dragged two levels out over its own row gets the root as parent but keeps that row as
        // neighbour.
        EXPECT_EQ(found->getNeighbor().getReference().getPainted(), canvas.rows.at(c.over.get()))
            << c.name;
        // The line starts at the indent of the level the code would get.
        const int t = finder->lineThickness();
        EXPECT_EQ(found->getIndicatorPos().x,
                  r.x + canvas.rows.at(c.over.get())->getScalableCollapsibleWidth() +
                      INDENT * c.level)
            << c.name;
        // A line before a row sits its own thickness plus one pixel above it, but not above the
        // scene's top. A line after a row starts on the row's last pixel row, and is moved up at
        // the end of the scene so that it is not cut off.
        EXPECT_EQ(found->getIndicatorPos().y,
                  c.relation == RelativePosition::BEFORE
                      ? std::max(r.y - t - 1, 0)
                      : std::min(r.y + r.height - 1,
                                 canvas.list.panel.determineSpanningRect().GetBottom() - t))
            << c.name;
    }
}

// What counts is the depth of the lowest code in the dragged branch after the drop. At the same
// pointer position a leaf reaches depth 8 as a child; A1 with one child reaches 9 as a child but 8
// as a sibling; A, with two levels below it, reaches 9 even as a sibling.
TEST_F(CodeDropPositionFinderTest, TheMaximalDepthDecidesBetweenChildSiblingAndNothing) {
    // A chain c1 > ... > c7 (c7 at depth 7 of 8).
    std::vector<std::shared_ptr<Code>> chain;
    std::shared_ptr<Code> parent = b;
    // B is at depth 1, so the six codes added here take the depths 2 to 7.
    for (int i = 2; i <= 7; ++i) {
        parent = add(parent, u"deep");
        chain.push_back(parent);
    }
    const std::shared_ptr<Code> deepest = chain.back();
    // The three outcomes below depend on exactly one free level under the deepest code, so both
    // numbers are checked first.
    ASSERT_EQ(deepest->getDepth(), 7);
    ASSERT_EQ(project->getMaxCodeDepth(), 8);
    CodeCanvas canvas({deepest});
    auto finder = canvas.finder();
    const wxRect r = canvas.rect(deepest);
    // One pixel more than three indents right of the label, together with the lower half of the
    // row, asks for a first child. Only the depth can then turn the result into something else.
    const int x = canvas.labelStart(deepest) + 3 * INDENT + 1;
    const int y = r.y + r.height - 2;

    // A leaf still fits below the deepest code.
    auto leaf = add(root, u"leaf");
    auto asChild = finder->findDropPositionFor(drag(leaf), x, y, wxDragMove);
    ASSERT_TRUE(asChild);
    EXPECT_EQ(std::any_cast<CodeDropTargetData>(asChild->targetData).parent, deepest);

    // A code with one child would end at depth 9 as a child: it becomes the next sibling.
    add(a1, u"A1x");
    auto asSibling = finder->findDropPositionFor(drag(a1), x, y, wxDragMove);
    ASSERT_TRUE(asSibling);
    EXPECT_EQ(std::any_cast<CodeDropTargetData>(asSibling->targetData).parent,
              deepest->getParent());

    // A code with two levels below it fits nowhere there.
    EXPECT_FALSE(finder->findDropPositionFor(drag(a), x, y, wxDragMove));
}

TEST_F(CodeDropPositionFinderTest, BadDragDataAndOtherDragResultsFindNothing) {
    CodeCanvas canvas({a, a1, a2, a2a, b});
    auto finder = canvas.finder();
    const wxRect r = canvas.rect(a1);
    const int x = canvas.labelStart(a1);
    const int y = r.y + r.height - 2;
    // The same point with good data does find a place, so the refusals that follow come from the
    // data or the drag result and not from the position.
    ASSERT_TRUE(finder->findDropPositionFor(drag(b), x, y, wxDragMove));
    EXPECT_FALSE(finder->findDropPositionFor(std::any(), x, y, wxDragMove));
    EXPECT_FALSE(finder->findDropPositionFor(std::any(5), x, y, wxDragMove));
    // The right type, but a pointer that never held a code.
    EXPECT_FALSE(finder->findDropPositionFor(std::weak_ptr<Memoable>(), x, y, wxDragMove));
    // The sizer takes move drops only.
    EXPECT_FALSE(finder->findDropPositionFor(drag(b), x, y, wxDragCopy));
    for (const wxDragResult result : {wxDragNone, wxDragCancel, wxDragError, wxDragLink})
        EXPECT_FALSE(finder->findDropPositionFor(drag(b), x, y, result));
    // A code deleted while dragged is refused.
    auto gone = add(root, u"gone");
    // Wrapped while the code still exists; after the reset below it would be an empty pointer like
    // the one above.
    std::any data = drag(gone);
    CodeRegistry::remove(gone);
    // The test's own pointer has to go too, or the weak pointer in the drag data could still be
    // locked.
    gone.reset();
    EXPECT_FALSE(finder->findDropPositionFor(data, x, y, wxDragMove));
}

} // namespace
