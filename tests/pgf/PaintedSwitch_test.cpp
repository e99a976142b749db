/*
 * Checks a two-part switch: which half is chosen as the selected state changes, the geometry of
 * the halves and their texts, their tool tips and the ownership of their styles. Selected state
 * and chosen half are separate values, linked by a setting that names the half standing for
 * selected. Geometry is read from scopes after a layout, with text measured at 7 by 14 pixels a
 * character.
 */
#include "gui/TextMeasurer.h"
#include "pgf/PaintedSwitch.h"

#include <gtest/gtest.h>

namespace {

using Selection = PaintedSwitch::Selection;

class PaintedSwitchTest : public ::testing::Test {
protected:
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};

    // The width is open in both limits, and -1 leaves out a height limit as well.
    static wxSize layout(PaintedSwitch& s, int minHeight, int maxHeight = -1) {
        return s
            .layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, -1, maxHeight),
                    Boundaries(0, 0, -1, minHeight), LayoutMode::Force)
            .getOuterBoundaries()
            .GetSize();
    }
    static wxRect rect(const PaintedSwitch& s, ScopeId id) { return s.findScope(id)->getRect(); }
};

TEST_F(PaintedSwitchTest, ANewSwitchSelectsTheRightHalf) {
    PaintedSwitch plain;
    EXPECT_EQ(plain.getTypeMask(), 0x1000007u);
    EXPECT_EQ(plain.getMaxExposedScopeCount(), 3);
    EXPECT_EQ(plain.getSelection(), Selection::RIGHT);
    EXPECT_EQ(plain.getSelectedSelection(), Selection::LEFT);
    PaintedSwitch themed(Theme::SWITCH);
    EXPECT_EQ(themed.getSelection(), Selection::RIGHT);
    EXPECT_EQ(themed.getTheme(), Theme::SWITCH);
}

TEST_F(PaintedSwitchTest, SelectedStateMapsToAHalfOnlyOnAChange) {
    PaintedSwitch s;
    EXPECT_TRUE(s.setSelected(true));
    EXPECT_EQ(s.getSelection(), Selection::LEFT);
    // Sets the half directly and leaves the selected state on, so the next setSelected(true) is no
    // change and does not move the half back to the left.
    s.setSelection(Selection::RIGHT);
    EXPECT_FALSE(s.setSelected(true)) << "already selected";
    EXPECT_EQ(s.getSelection(), Selection::RIGHT) << "no change, no new half";
    EXPECT_TRUE(s.setSelected(false));
    EXPECT_EQ(s.getSelection(), Selection::RIGHT);

    // From here on the right half stands for selected, and clearing the state picks the opposite
    // one.
    s.setSelectedSelection(Selection::RIGHT);
    s.setSelected(true);
    EXPECT_EQ(s.getSelection(), Selection::RIGHT);
    s.setSelected(false);
    EXPECT_EQ(s.getSelection(), Selection::LEFT);
}

TEST_F(PaintedSwitchTest, RadiiAndScopes) {
    struct Case {
        int height;
        int radius;
    };
    // The odd height shows the truncation: 31 / 2 = 15, so both cases are 14 + 21 + 60 = 95 wide.
    // A half is its text plus two radii, inset by the space of 2 on each side, which makes the
    // left one 14 + 30 - 4 = 40 wide.
    for (const Case c : {Case{30, 15}, Case{31, 15}}) {
        SCOPED_TRACE(c.height);
        PaintedSwitch s;
        s.getStyles()->setScaledSpace(BaseSize<int>(2));
        s.setLeftText("On");   // 14 x 14
        s.setRightText("Off"); // 21 x 14
        EXPECT_EQ(layout(s, c.height), wxSize(14 + 21 + 4 * c.radius, c.height));
        EXPECT_EQ(s.getRadius(), c.radius);
        EXPECT_EQ(s.getInnerRadius(), c.radius - 2);
        EXPECT_EQ(rect(s, PaintedSwitch::LEFT_SCOPE),
                  wxRect(2, 2, 14 + 2 * c.radius - 4, c.height - 4));
        EXPECT_EQ(rect(s, PaintedSwitch::RIGHT_SCOPE),
                  wxRect(14 + 2 * c.radius + 2, 2, 21 + 2 * c.radius - 4, c.height - 4));
        // Gives (26 - 14) / 2 = 6 and (27 - 14) / 2 = 6, so the odd pixel ends up below the text.
        const int dy = (c.height - 4 - 14) / 2;
        EXPECT_EQ(rect(s, PaintedSwitch::LEFT_TEXT_SCOPE),
                  wxRect(2 + c.radius - 2, 2 + dy, 14, 14));
        EXPECT_EQ(rect(s, PaintedSwitch::RIGHT_TEXT_SCOPE),
                  wxRect(14 + 2 * c.radius + 2 + c.radius - 2, 2 + dy, 21, 14));
    }
}

TEST_F(PaintedSwitchTest, HeightsAndEmptyLabels) {
    PaintedSwitch s;
    EXPECT_EQ(layout(s, -1), wxSize(4 * 22, 44)) << "the item height without a minimum";
    // The maximum of 20 beats the minimum of 30. That gives a radius of 10 and, without texts, a
    // width of four radii.
    EXPECT_EQ(layout(s, 30, 20), wxSize(4 * 10, 20)) << "capped by the available height";
    EXPECT_EQ(rect(s, PaintedSwitch::LEFT_SCOPE).width, 20) << "empty labels, no space";
}

TEST_F(PaintedSwitchTest, HalfToolTipsOnlyWhileEnabled) {
    PaintedSwitch s;
    s.setLeftToolTip("left");
    s.setToolTip("general");
    s.setDisabledToolTip("disabled");
    layout(s, 30);
    EXPECT_EQ(s.provideToolTip(PaintedSwitch::LEFT_SCOPE, wxPoint(1, 1)),
              std::optional<wxString>("left"));
    // No right tip was set, yet the general one does not step in while the switch is enabled.
    EXPECT_EQ(s.provideToolTip(PaintedSwitch::RIGHT_SCOPE, wxPoint(1, 1)),
              std::optional<wxString>(""))
        << "an empty half tool tip still answers";
    s.setEnabled(false);
    EXPECT_EQ(s.provideToolTip(PaintedSwitch::LEFT_SCOPE, wxPoint(1, 1)),
              std::optional<wxString>("disabled"));
    EXPECT_EQ(s.provideToolTip(PaintedSwitch::RIGHT_SCOPE, wxPoint(1, 1)),
              std::optional<wxString>("disabled"));
}

TEST_F(PaintedSwitchTest, HalvesScaleAndThemeWithTheSwitchUnlessShared) {
    auto* left = new Styles();
    left->setScaledSpace(BaseSize<int>(3));
    auto* right = new Styles();
    // Sharing decides ownership, not scaling: the space of both halves goes from 3 to 6, but the
    // shared styles stay with the test, which deletes them after the switch is gone. The left
    // styles pass to the switch, so they are read while it still exists.
    right->setShared(true);
    right->setScaledSpace(BaseSize<int>(3));
    {
        PaintedSwitch s(new Styles(), left, right);
        s.scale(2.0, ElementStyle::normal);
        EXPECT_EQ(s.getLeftStyles()->getScaledSpace(), 6);
    }
    EXPECT_EQ(right->getScaledSpace(), 6) << "shared halves outlive the switch";
    delete right;
}

} // namespace
