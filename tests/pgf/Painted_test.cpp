/*
 * Exercises a single painted element: which state colour and opacity it resolves, when it offers a
 * tooltip, how padding changes a rectangle, and where a cell turned by -90 degrees is hit. The
 * style tests set Styles and state directly on a local Painted and ask for the resolved value. The
 * rotation test builds a panel, a sizer and a heap cell and goes through layout, fillTree and
 * point queries in that order, since the queries answer from the filled tree. That scene is then
 * taken apart through dispose.
 */
#include "pgf/Painted.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The table expects this order, strongest first: disabled-and-selected, disabled, dragging,
// hovered, selected, focused, plain. A state without a colour of its own falls through to the next
// one. With set 18 (16 + 2) and an element hovered, selected and focused, hovered has no colour,
// so selected wins over focused.
TEST(PaintedTest, StateColourPrecedence) {
    const wxColour plain(1, 1, 1), disabledSel(2, 2, 2), disabled(3, 3, 3), dragging(4, 4, 4),
        hovered(5, 5, 5), selected(6, 6, 6), focused(7, 7, 7), unset;
    enum State { DISABLED = 1, SELECTED = 2, DRAGGING = 4, HOVERED = 8, FOCUSED = 16 };
    // Which colours the Styles set (by the same bits, plus 32 for disabled-and-selected).
    const struct {
        int set;
        int state;
        wxColour expected;
    } cases[] = {
        {63, DISABLED | SELECTED | DRAGGING | HOVERED | FOCUSED, disabledSel},
        {31, DISABLED | SELECTED, disabled},
        {1, DISABLED | SELECTED, disabled},
        {0, DISABLED | SELECTED, plain},
        {62, DISABLED, plain},
        {30, DRAGGING | HOVERED | SELECTED | FOCUSED, dragging},
        {26, HOVERED | SELECTED | FOCUSED, hovered},
        {18, HOVERED | SELECTED | FOCUSED, selected},
        {16, HOVERED | SELECTED | FOCUSED, focused},
        {63, 0, plain},
    };
    for (const auto& c : cases) {
        // A new element for every row, so that no colour or state leaks from the row before.
        Painted p;
        Styles& s = *p.getStyles();
        s.setBackgroundColor(plain);
        if (c.set & 32)
            s.setBackgroundColorDisabledAndSelected(disabledSel);
        if (c.set & DISABLED)
            s.setBackgroundColorDisabled(disabled);
        if (c.set & DRAGGING)
            s.setBackgroundColorDragging(dragging);
        if (c.set & HOVERED)
            s.setBackgroundColorHovered(hovered);
        if (c.set & SELECTED)
            s.setBackgroundColorSelected(selected);
        if (c.set & FOCUSED)
            s.setBackgroundColorFocused(focused);
        p.setEnabled(!(c.state & DISABLED));
        p.setSelected(c.state & SELECTED);
        p.setActiveDragElement(c.state & DRAGGING);
        // Hover is kept as the id of the hovered scope, not as a flag, so the query below has to
        // name the same id, -10, to count as hovered.
        if (c.state & HOVERED)
            p.setHovered(-10);
        p.setFocused(c.state & FOCUSED);
        EXPECT_EQ(p.determineBackgroundColor(-10), c.expected) << c.set << "/" << c.state;
        // Hovering another scope does not count.
        EXPECT_EQ(p.determineBackgroundColor(5) == hovered, false);
    }

    Painted p;
    p.getStyles()->setForegroundColor(plain).setForegroundColorSelected(selected);
    p.setSelected(true);
    EXPECT_EQ(p.determineForegroundColor(-10), selected);
    // The element is still selected, yet plain is expected: this overload goes by the flags passed
    // in, not by the element's own state.
    EXPECT_EQ(p.determineForegroundColor(p.getStyles(), -10, true, true, true, false), plain);
    p.getStyles()->setOpacityFocused(0).setOpacity(60).setOpacitySelected(90);
    p.setSelected(false);
    p.setFocused(true);
    EXPECT_EQ(p.determineOpacity(-10), 60) << "a focused opacity of 0 is not used";
    p.setEnabled(false);
    // The element is still focused here, but disabled ranks higher, so 30 wins.
    p.getStyles()->setOpacityDisabled(30);
    EXPECT_EQ(p.determineOpacity(-10), 30);
    p.getStyles()->setBorderColor(plain).setBorderColorFocused(focused);
    EXPECT_EQ(p.determineBorderColor(-10), focused);
}

TEST(PaintedTest, ToolTips) {
    Painted p;
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.isSelected());
    EXPECT_FALSE(p.hasWindow());
    EXPECT_EQ(p.getFlags(), 12);
    EXPECT_TRUE(p.getToolTip().empty());
    p.setDisabledToolTip("");
    EXPECT_FALSE(p.hasToolTips());
    p.setToolTip("Add a code");
    EXPECT_TRUE(p.hasToolTips());
    p.setToolTip("");
    EXPECT_FALSE(p.hasToolTips());

    // The tooltip queries go by exposed scopes (id 44 below gets no answer), so the element is
    // laid out before they start.
    p.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    const struct {
        const char* tip;
        const char* disabledTip;
        bool enabled;
        bool visible;
        const char* expected;
    } cases[] = {
        {"Tip", "Off", true, true, "Tip"}, {"Tip", "Off", false, true, "Off"},
        {"Tip", "", false, true, nullptr}, {"Tip", "Off", true, false, nullptr},
        {"", "", true, true, nullptr},
    };
    // A disabled element does not fall back to the normal tip: "Tip" with an empty disabled tip
    // gives nothing. A hidden element gives nothing even when enabled.
    for (const auto& c : cases) {
        p.setToolTip(c.tip);
        p.setDisabledToolTip(c.disabledTip);
        p.setEnabled(c.enabled);
        p.setVisible(c.visible);
        const auto tip = p.provideToolTip(-10, wxPoint(1, 1));
        if (c.expected) {
            ASSERT_TRUE(tip.has_value()) << c.tip << c.enabled << c.visible;
            EXPECT_EQ(*tip, c.expected);
        } else {
            EXPECT_FALSE(tip.has_value()) << c.tip << c.enabled << c.visible;
        }
    }
    EXPECT_FALSE(p.provideToolTip(44, wxPoint(0, 0)).has_value()) << "not exposed";
    EXPECT_FALSE(p.provideCursor(-10, wxPoint(0, 0)).has_value());

    // The last row left both tips empty, which the first copy relies on. The caller owns a clone;
    // the reset below deletes the first one.
    std::unique_ptr<Painted> copy(p.clone());
    EXPECT_FALSE(copy->hasToolTips());
    p.setToolTip("Kept");
    copy.reset(p.clone());
    EXPECT_EQ(copy->getToolTip(), "Kept");
    EXPECT_TRUE(copy->isVisible()) << "copies start visible";
}

// A -90 degree header cell: its content is 100 x 20 unrotated, with an icon at its right end.
class RotatedCell : public Painted {
public:
    RotatedCell() {
        getStyles()->setAbsoluteSize(wxSize(100, 20)).setRotate(-90.0);
        addInnerScope(5, true)->setRect(wxRect(80, 4, 16, 12));
    }
    wxPoint lastCursorPoint{-1, -1};

protected:
    // Records the point as the hook receives it and offers no cursor, so that the test can read
    // which frame the point is in.
    std::optional<wxCursor> useProvideCursor(const InnerScope&, const wxPoint& point) override {
        lastCursorPoint = point;
        return std::nullopt;
    }
};

TEST(PaintedTest, RotatedRowIsHitWhereItIsDrawn) {
    PaintedPanel panel;
    // Without the panel's own full scope the hit counts cover the cell alone: its full scope and
    // the icon's.
    panel.setExposeFullScope(false);
    auto* sizer = PaintedAbsoluteSizer::create(1);
    panel.setSizer(sizer);
    auto* cell = new RotatedCell();
    sizer->addPainted(cell);
    const LayoutResult result = panel.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    EXPECT_EQ(result.getOuterBoundaries().GetSize(), wxSize(20, 100));
    panel.fillTree(false, LayoutMode::Force);

    // The icon's scope turns with the cell: (y, W - x - w, h, w).
    std::vector<PaintedScope> out;
    // With W = 100 the icon at (80, 4, 16, 12) turns to (4, 100 - 80 - 16, 12, 16) = (4, 4, 12,
    // 16), which contains (10, 10).
    panel.findAtPos(wxPoint(10, 10), out);
    ASSERT_EQ(out.size(), 2u);
    std::sort(out.begin(), out.end(), PaintedScope::compareByHoverOrder);
    EXPECT_EQ(out[0].getId(), 5);
    EXPECT_EQ(out[0].getRect(), wxRect(4, 4, 12, 16));
    out.clear();
    panel.findAtPos(wxPoint(10, 90), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].getId(), -10);

    // Points reach the hooks in the cell's unrotated frame.
    cell->provideCursor(-10, wxPoint(3, 7));
    // The way back for a point: x = 100 - 1 - 7 = 92 and y = 3.
    EXPECT_EQ(cell->lastCursorPoint, wxPoint(92, 3));

    std::vector<LayoutSupport*> garbage;
    // The panel lives on the stack, so it must not end up in the list that is deleted below.
    panel.setDisposable(false);
    panel.dispose(garbage);
    for (LayoutSupport* item : garbage)
        delete item;
}

TEST(PaintedTest, PaddingRectangles) {
    Painted p;
    p.getStyles()->setScaledPaddingLeft(3).setScaledPaddingRight(4).setScaledPaddingTop(1);
    // A width of 0 stays 0 although x still moves left by 3; the height grows by the top padding
    // only, 5 + 1 = 6.
    EXPECT_EQ(p.fromPaddingRect(wxRect(10, 10, 0, 5)), wxRect(7, 9, 0, 6));
    // A width above 0 takes both sides: 3 + 20 + 4 = 27.
    EXPECT_EQ(p.fromPaddingRect(wxRect(10, 10, 20, 5)), wxRect(7, 9, 27, 6));
    EXPECT_EQ(p.toPaddingRect(wxRect(7, 9, 27, 6)), wxRect(10, 10, 20, 5));
    InnerScope a(1), b(2);
    a.setRect(wxRect(10, 20, 5, 5));
    b.setRect(wxRect(4, 5, 50, 50));
    EXPECT_EQ(Painted::toScopePos(a, b).getRect(), wxRect(6, 15, 5, 5));
}

} // namespace
