/*
 * Covers drop-down options from data to navigation: ids and typed values, the rows that lay out an
 * option's title, image and details, and the step from one selected option to the next. The row
 * tests build a themed row with fixed measures, lay it out and then read back the rectangles of
 * its scopes. The navigation test needs no rows or layout; it works on plain painted elements
 * through callbacks.
 */
#include "gui/DropDownOption.h"
#include "gui/KaImageResource.h"
#include "gui/TextMeasurer.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedOption.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(DropDownOptionTest, IdsCountUpAndTypedOptionsKeepTheirValue) {
    // Ids are compared with the first one, because options made earlier in the same run may have
    // advanced the count. The differences 1, 2 and 3 rely on this order of construction with no
    // other option in between.
    DropDownOption first;
    DropDownOption second("title");
    TypedDropDownOption<int> third("t", "d", 42);
    TypedDropDownOption<wxString> fourth("t", "", "value");
    EXPECT_EQ(second.getId(), first.getId() + 1);
    EXPECT_EQ(third.getId(), first.getId() + 2);
    EXPECT_EQ(fourth.getId(), first.getId() + 3);
    EXPECT_GE(first.getId(), 1);
    EXPECT_EQ(first.getTitle(), "");
    EXPECT_EQ(second.getTitle(), "title");
    EXPECT_EQ(second.getDetails(), "");
    EXPECT_EQ(third.getDetails(), "d");
    EXPECT_EQ(third.getValue(), 42);
    EXPECT_EQ(fourth.getValue(), "value");
}

// Every character 7 pixels wide, every line 14 high; rows 30 high with paddings 8, space 4
// and indent 10.
class PaintedOptionTest : public ::testing::Test {
protected:
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};

    // The theme goes on before the explicit measures, so the numbers set here are the ones the
    // layout uses. The row gets a pointer to the option; the tests declare the option first, so it
    // outlives the row.
    std::unique_ptr<PaintedOption> make(DropDownOption& option) {
        auto row = std::make_unique<PaintedOption>(&option, Theme::DROPDOWN_OPTION);
        row->applyThemeOnce();
        row->getStyles()
            ->setScaledStandardHeight(BaseSize<int>(30))
            .setScaledPaddingLeftRight(BaseSize<int>(8))
            .setScaledSpace(BaseSize<int>(4))
            .setScaledIndent(BaseSize<int>(10));
        return row;
    }
    static wxSize layout(PaintedOption& row, int width) {
        return row
            .layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, width, -1),
                    Boundaries::NULL_BOUNDARIES, LayoutMode::Force)
            .getOuterBoundaries()
            .GetSize();
    }
};

TEST_F(PaintedOptionTest, TitleRows) {
    DropDownOption option("<em>Ti</em>tle"); // five characters, 35 pixels
    auto row = make(option);
    EXPECT_EQ(row->getTypeMask(), 0x87u);
    EXPECT_EQ(row->getStyles()->getZIndex(), 1);
    EXPECT_EQ(row->getTheme(), Theme::DROPDOWN_OPTION);

    // v = (30 - 14) / 2 = 8 = lead = trail; one pixel more than the text.
    EXPECT_EQ(layout(*row, -1), wxSize(8 + 36 + 8, 30));
    EXPECT_EQ(row->getTitleScope()->getRect(), wxRect(8, 8, 36, 14));
    EXPECT_FALSE(row->isTitleCut());
    EXPECT_EQ(row->provideToolTip(FULL_SCOPE_ID, wxPoint(1, 1)), std::nullopt)
        << "a title that fits has no tool tip of its own";

    // The same row with less room: 40 - 8 - 8 leaves 24 of the 36 pixels wanted, so the title
    // counts as cut and is offered as the tool tip.
    EXPECT_EQ(layout(*row, 40), wxSize(40, 30));
    EXPECT_EQ(row->getTitleScope()->getRect().width, 40 - 8 - 8);
    EXPECT_TRUE(row->isTitleCut());
    EXPECT_EQ(row->provideToolTip(FULL_SCOPE_ID, wxPoint(1, 1)), std::optional<wxString>("Title"))
        << "the whole title without emphasis marks";
}

TEST_F(PaintedOptionTest, EmptyTitleWithoutDetailsIsTwiceTheHalfGapHigh) {
    DropDownOption option;
    auto row = make(option);
    EXPECT_EQ(layout(*row, 200), wxSize(8, 16));
    EXPECT_FALSE(row->isTitleCut());
    EXPECT_EQ(row->provideToolTip(FULL_SCOPE_ID, wxPoint(1, 1)), std::nullopt);
}

TEST_F(PaintedOptionTest, ImageAndDetails) {
    DropDownOption option("Title", "ab ab ab ab ab ab ab ab ab ab ab ab");
    KaImageResource icon("<svg/>");
    auto row = make(option);
    row->setImage(&icon, BaseSize<wxSize>(wxSize(16, 16)));
    // The image is centred in the standard height, (30 - 16) / 2 = 7, and moves the title right by
    // its own width and the space of 4.
    const wxSize size = layout(*row, 200);
    EXPECT_EQ(row->getImageScope()->getRect(), wxRect(8, 7, 16, 16));
    EXPECT_EQ(row->getTitleScope()->getRect(), wxRect(8 + 16 + 4, 8, 36, 14));
    // Below the title (8 + 14 + 8 / 2), from the left padding plus the indent, under the image,
    // as wide as the title and at most five lines.
    const wxRect details = row->getDetailsScope()->getRect();
    EXPECT_EQ(details.GetTopLeft(), wxPoint(8 + 10, 26));
    // At most two of the twelve words fit a line of 36 pixels, so the text needs six lines or more
    // and is held to five. The row grows to 26 + 70 + 8 = 104.
    EXPECT_LE(details.width, 36);
    EXPECT_EQ(details.height, PaintedOption::MAX_DETAIL_LINES * 14);
    EXPECT_EQ(size.y, 26 + 5 * 14 + 8);
}

// Three options; which of them is current and which the filter lets through.
TEST(OptionNavigationTest, WrapsAroundAndSkipsFilteredOptions) {
    struct Case {
        const char* what;
        int current; // -1: none
        bool forward;
        std::vector<bool> passes;
        int target; // -1: none
    };
    const Case cases[] = {
        {"last, forward: the first", 2, true, {true, true, true}, 0},
        {"first, backward: the last", 0, false, {true, true, true}, 2},
        {"none, forward: the first", -1, true, {true, true, true}, 0},
        {"none, backward: the last", -1, false, {true, true, true}, 2},
        {"middle, forward", 1, true, {true, true, true}, 2},
        {"middle, backward", 1, false, {true, true, true}, 0},
        {"the second rejected", 0, true, {true, false, true}, 2},
        {"the second rejected, backward", 2, false, {true, false, true}, 0},
        {"only the current passes", 1, true, {false, true, false}, 1},
        {"nothing passes", 1, true, {false, false, false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the elements alive while options holds plain pointers to them in the same order,
        // so an index means the same element in both.
        std::vector<std::unique_ptr<Painted>> owned;
        std::vector<Painted*> options;
        for (int i = 0; i < 3; ++i) {
            owned.push_back(std::make_unique<Painted>());
            options.push_back(owned.back().get());
        }
        if (c.current >= 0)
            options[c.current]->setSelected(true);
        // Turns the element back into its index to look up the flag, which requires p to be one of
        // the three.
        const auto passes = [&](Painted* p) {
            return c.passes[std::find(options.begin(), options.end(), p) - options.begin()];
        };
        // Moves the selection through the last callback and returns the element reached. The
        // search wraps round and may end where it began: if element 1 is current and nothing else
        // passes, it is its own target.
        Painted* target = KaOptionPanel::navigateNext(
            options, c.forward, passes, [](Painted* p) { return p->isSelected(); },
            [](Painted* p, bool on) { p->setSelected(on); });
        if (c.target < 0) {
            EXPECT_EQ(target, nullptr);
            // Indexes with c.current, so a case without a target must name a current option.
            EXPECT_TRUE(options[c.current]->isSelected()) << "the selection stays";
            continue;
        }
        EXPECT_EQ(target, options[c.target]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(options[i]->isSelected(), i == c.target) << i;
    }
}

} // namespace

namespace {

TEST_F(PaintedOptionTest, NarrowDetailsLeaveTheRowAsWideAsItsTitle) {
    DropDownOption option("A long title", "ab"); // 84 and 14 pixels
    auto row = make(option);
    // The title wants 12 * 7 + 1 = 85 pixels. The details start at 18 and end at 32, well inside
    // that, so they add nothing to the width of 101.
    const wxSize size = layout(*row, -1);
    EXPECT_EQ(row->getTitleScope()->getRect(), wxRect(8, 8, 85, 14));
    EXPECT_EQ(row->getDetailsScope()->getRect().width, 14);
    EXPECT_EQ(size.x, 8 + 85 + 8);
}

} // namespace
