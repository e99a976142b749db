/*
 * Checks how a wrapping sizer places elements in rows, reports its size, lays out again after a
 * change and is cloned, and how a character element classifies itself and marks itself dirty.
 * Blocks of fixed natural size take the place of real content, so positions are sums of widths and
 * row heights. A sizer test adds elements, lays out at some width and reads the item rectangles by
 * index. Sizers are torn down through dispose, which collects what has to be deleted in a list.
 */
#include "pgf/Geometry.h"
#include "pgf/PaintedChar.h"
#include "pgf/PaintedWrapSizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Deletes whatever the sizer disposes, so that every test leaves nothing behind.
struct PaintedWrapSizerScene {
    std::vector<LayoutSupport*> garbage;
    ~PaintedWrapSizerScene() {
        for (LayoutSupport* item : garbage)
            delete item;
    }
};

// An element with a fixed natural size that counts its layouts.
class PaintedWrapSizerBlock : public Painted {
public:
    explicit PaintedWrapSizerBlock(wxSize preferred) : preferred(preferred) {}
    // The copy constructor takes over the size and also the layout count reached so far.
    PaintedWrapSizerBlock* clone() const override { return new PaintedWrapSizerBlock(*this); }
    int layouts = 0;

protected:
    LayoutResult useLayout(double, ElementStyle, wxDC*, Boundaries& available, Boundaries& minimum,
                           LayoutMode) override {
        // Counts the layouts that reach the element; a sizer that reuses a stored size does not
        // come through here.
        ++layouts;
        return LayoutResult(geometry::calcBoundaries(available, minimum, preferred));
    }

private:
    wxSize preferred;
};

// A line break character of a given size (the real one measures with its font context).
class SizedBreak : public PaintedChar {
public:
    // The newline is what makes this a forced break; the size is free for a test to choose.
    explicit SizedBreak(wxSize size) : PaintedChar(nullptr, u'\n', 0), size(size) {}
    SizedBreak* clone() const override { return new SizedBreak(*this); }

protected:
    LayoutResult useLayout(double, ElementStyle, wxDC*, Boundaries& available, Boundaries& minimum,
                           LayoutMode) override {
        return LayoutResult(geometry::calcBoundaries(available, minimum, size));
    }

private:
    wxSize size;
};

class PaintedWrapSizerTest : public ::testing::Test {
protected:
    ~PaintedWrapSizerTest() override {
        // A disposable sizer hands itself over with its elements.
        sizer->dispose(scene.garbage);
        if (std::find(scene.garbage.begin(), scene.garbage.end(), sizer) == scene.garbage.end())
            delete sizer;
    }
    PaintedWrapSizerBlock* add(int w, int h) {
        auto* b = new PaintedWrapSizerBlock(wxSize(w, h));
        sizer->addPainted(b);
        return b;
    }
    LayoutResult layout(int width, LayoutMode mode = LayoutMode::Force,
                        Boundaries minimum = Boundaries::NULL_BOUNDARIES) {
        return sizer->layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, width, -1),
                             minimum, mode);
    }
    wxRect rect(std::size_t index) {
        const auto r = sizer->getItemRect(index);
        // A missing rectangle fails the test here but yields an empty one, so the remaining checks
        // still run.
        EXPECT_TRUE(r.has_value());
        return r.value_or(wxRect());
    }
    static wxSize size(const LayoutResult& r) { return r.getOuterBoundaries().GetSize(); }

    PaintedWrapSizerScene scene;
    PaintedWrapSizer* sizer = PaintedWrapSizer::create(10);
};

} // namespace

TEST_F(PaintedWrapSizerTest, ItemsWrapAtTheRightEdge) {
    for (int i = 0; i < 4; ++i)
        add(30, 10);
    // Three items end at 90 and a fourth would end at 120, past the limit of 100, so it starts a
    // new row. The reported width is that of the longest row, not the 100 available.
    const LayoutResult r = layout(100);
    EXPECT_EQ(rect(0), wxRect(0, 0, 30, 10));
    EXPECT_EQ(rect(1), wxRect(30, 0, 30, 10));
    EXPECT_EQ(rect(2), wxRect(60, 0, 30, 10));
    EXPECT_EQ(rect(3), wxRect(0, 10, 30, 10));
    EXPECT_EQ(size(r), wxSize(90, 20));
}

TEST_F(PaintedWrapSizerTest, AWideFirstItemStaysAndOverflows) {
    add(120, 10);
    add(20, 8);
    // An item too wide for any row stays in the first one instead of leaving an empty row above
    // it. It keeps its 120 pixels though the sizer reports 100.
    const LayoutResult r = layout(100);
    EXPECT_EQ(rect(0), wxRect(0, 0, 120, 10));
    EXPECT_EQ(rect(1), wxRect(0, 10, 20, 8));
    // The width is never more than the available width.
    EXPECT_EQ(size(r), wxSize(100, 18));
}

TEST_F(PaintedWrapSizerTest, AForcedBreakClosesItsRow) {
    add(20, 10);
    add(20, 10);
    sizer->addPainted(new SizedBreak(wxSize(5, 12)));
    add(20, 10);
    // With unlimited width the break is the only reason to wrap. It still takes room at the end of
    // its row, 20 + 20 + 5 = 45, and its height of 12 sets that of the row, so the next one starts
    // at 12.
    const LayoutResult r = layout(-1);
    EXPECT_EQ(rect(2), wxRect(40, 0, 5, 12));
    EXPECT_EQ(rect(3), wxRect(0, 12, 20, 10));
    EXPECT_EQ(size(r), wxSize(45, 22));
    EXPECT_TRUE(PaintedWrapSizer::isForceBreak(sizer->getSizerItems()[2].getElement()));
    EXPECT_FALSE(PaintedWrapSizer::isForceBreak(sizer->getSizerItems()[0].getElement()));
    EXPECT_FALSE(PaintedWrapSizer::isForceBreak(nullptr));
}

TEST_F(PaintedWrapSizerTest, UnlimitedWidthKeepsOneRow) {
    for (int i = 0; i < 50; ++i)
        add(30, 10);
    const LayoutResult r = layout(-1);
    EXPECT_EQ(rect(49), wxRect(49 * 30, 0, 30, 10));
    EXPECT_EQ(size(r), wxSize(1500, 10));
}

TEST_F(PaintedWrapSizerTest, MinimumSizeCountsButTheWidthIsCapped) {
    add(30, 10);
    // The natural size is 30 by 10, so the minimum decides both directions. With 150 available the
    // minimum width of 200 gives way, while the height stays 50.
    EXPECT_EQ(size(layout(-1, LayoutMode::Force, Boundaries(0, 0, 200, 50))), wxSize(200, 50));
    EXPECT_EQ(size(layout(150, LayoutMode::Force, Boundaries(0, 0, 200, 50))), wxSize(150, 50));
}

TEST_F(PaintedWrapSizerTest, ItemRectOutOfRangeOrHiddenIsNothing) {
    add(30, 10);
    PaintedWrapSizerBlock* hidden = add(30, 10);
    hidden->setDisplay(false);
    layout(100);
    // Index 1 exists but is not displayed, and 2 is the first index past the end; both give no
    // rectangle rather than an empty one.
    EXPECT_FALSE(sizer->getItemRect(1).has_value());
    EXPECT_FALSE(sizer->getItemRect(2).has_value());
    EXPECT_FALSE(sizer->getItemRect(100).has_value());
    EXPECT_TRUE(sizer->getItemRect(0).has_value());
}

TEST_F(PaintedWrapSizerTest, DirtyOnlyLaysOutOnlyTheChangedItemAndMovesTheRest) {
    std::vector<PaintedWrapSizerBlock*> blocks;
    for (int i = 0; i < 6; ++i)
        blocks.push_back(add(30, 10));
    layout(100);
    // Drops the counts of the first, full layout, so that the check below sees the second one
    // alone.
    for (PaintedWrapSizerBlock* b : blocks)
        b->layouts = 0;
    blocks[1]->markDirty();
    // At 70 pixels two blocks fit a row (60) and three do not (90). The unmarked blocks move with
    // the sizes known from the first layout, so their count stays 0.
    layout(70, LayoutMode::DirtyOnly);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blocks[i]->layouts, i == 1 ? 1 : 0) << i;
    // Two to a row now.
    EXPECT_EQ(rect(2), wxRect(0, 10, 30, 10));
    EXPECT_EQ(rect(5), wxRect(30, 20, 30, 10));
}

TEST_F(PaintedWrapSizerTest, ACloneIsAWrapSizerWithClonedItems) {
    add(30, 10);
    add(30, 10);
    PaintedSizer* copy = sizer->clone();
    EXPECT_NE(dynamic_cast<PaintedWrapSizer*>(copy), nullptr);
    EXPECT_EQ(copy->size(), 2u);
    EXPECT_NE(copy->getSizerItems()[0].getElement(), sizer->getSizerItems()[0].getElement());
    // The copy has elements of its own and so needs its own list, with the same guard against
    // double deletion as the fixture.
    PaintedWrapSizerScene copyScene;
    copy->dispose(copyScene.garbage);
    if (std::find(copyScene.garbage.begin(), copyScene.garbage.end(), copy) ==
        copyScene.garbage.end())
        delete copy;
}

TEST(PaintedCharTest, TypesSettersAndDirtyMarks) {
    PaintedChar c(nullptr, u'a', 17);
    EXPECT_EQ(c.getStyleSlot(), 1);
    EXPECT_EQ(c.getCharType(), PaintedCharType::NORMAL);
    EXPECT_EQ(PaintedChar::determineType(u'\r'), PaintedCharType::LINE_BREAK);
    EXPECT_EQ(PaintedChar::determineType(u'\t'), PaintedCharType::TAB);
    EXPECT_EQ(PaintedChar::determineType(u' '), PaintedCharType::SPACE);
    c.clearDirty();
    // Slot 17 is kept as 1, as checked above, so setting 17 again changes nothing and leaves no
    // dirty mark.
    c.setStyleSlot(17);
    EXPECT_FALSE(c.isDirty());
    // The display text starts out empty, so this is no change either; the mark appears once the
    // text really differs.
    c.setDisplayText("");
    EXPECT_FALSE(c.isDirty());
    c.setDisplayText(wxString(wxUniChar(0xB6)));
    EXPECT_TRUE(c.isDirty());
    c.clearDirty();
    c.setDisplayText(wxString(wxUniChar(0xB6)));
    EXPECT_FALSE(c.isDirty());
    std::unique_ptr<PaintedChar> copy(c.clone());
    // Changing the source after cloning shows that the copy keeps a text of its own.
    c.setDisplayText("");
    EXPECT_TRUE(c.isDirty());
    EXPECT_TRUE(c.getDisplayText().empty());
    EXPECT_EQ(copy->getDisplayText(), wxString(wxUniChar(0xB6)));
    // A tab permits a line break without forcing one, whereas the newline set below forces it.
    c.setCharacter(u'\t');
    EXPECT_TRUE(c.isBreakable());
    EXPECT_FALSE(c.isForceBreak());
    c.setCharacter(u'\n');
    EXPECT_TRUE(c.isForceBreak());
}
