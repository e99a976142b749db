/*
 * Checks text layout and drawing against a bitmap in memory. A layout splits text into tokens and
 * groups them into lines, each a range of token indices; the ellipsis is no token but a flag on
 * the whole layout, so a line's stored width leaves it out. Drawing then takes the finished layout
 * and returns the size it covers. Expected widths are measured with the fixture's own font instead
 * of being written as numbers, and some tests read pixels back to see what was really drawn.
 */
#include "gui/DrawingSupport.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

namespace {

using Ranges = std::vector<DrawingSupport::EmphasisRange>;
const wxString ELLIPSIS(wxUniChar(0x2026));

/// A memory device context with a pinned font, so that widths do not depend on the system's
/// default font.
class DrawingSupportTest : public ::testing::Test {
protected:
    DrawingSupportTest() : bitmap(400, 200), dc(bitmap) {
        dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
        dc.SetTextForeground(*wxBLACK);
    }
    int width(const wxString& text) { return dc.GetTextExtent(text).x; }

    /// The text of each line, with the ellipsis appended where the drawing would put it.
    std::vector<wxString> lineTexts(const DrawingSupport::TokenInfo& info) {
        std::vector<wxString> out;
        for (size_t k = 0; k < info.lines.size(); ++k) {
            // endToken is exclusive. The ellipsis belongs to the last line only, hence the check
            // of k + 1 against the line count.
            wxString line;
            for (int j = info.lines[k].firstToken; j < info.lines[k].endToken; ++j)
                line += info.tokens[j].text;
            if (info.ellipsized && k + 1 == info.lines.size())
                line += ELLIPSIS;
            out.push_back(line);
        }
        return out;
    }

    // Must stay declared before dc: members are built in this order and destroyed in reverse, so
    // the device context never outlives the bitmap it draws on.
    wxBitmap bitmap;
    wxMemoryDC dc;
};

TEST_F(DrawingSupportTest, ParsesEmphasisMarkup) {
    // Ranges are half-open positions in the plain text, with the tags already gone: "a <em>b</em>
    // c" becomes "a b c" and b is {2, 3}. An empty pair yields no range, adjacent pairs are not
    // merged, and a tag without its partner stays in the text.
    const struct {
        wxString markup;
        wxString plain;
        Ranges ranges;
    } cases[] = {
        {"a <em>b</em> c", "a b c", {{2, 3}}},
        {"a<em></em>b", "ab", {}},
        {"a <em>b c", "a <em>b c", {}},
        {"<em>x</em><em>yz</em>", "xyz", {{0, 1}, {1, 3}}},
        {"plain", "plain", {}},
        {"a </em> b", "a </em> b", {}},
    };
    for (const auto& c : cases) {
        wxString plain;
        Ranges ranges;
        DrawingSupport::parseEmphasis(c.markup, plain, ranges);
        EXPECT_EQ(plain, c.plain) << c.markup;
        EXPECT_EQ(ranges, c.ranges) << c.markup;
    }
    // The token starts at position 10 of the plain text, so the range 11 to 13 covers its
    // characters 1 and 2: "a" is plain, "bc" emphasized, "d" plain.
    const auto runs = DrawingSupport::splitTokenByEmphasis("abcd", 10, {{11, 13}});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], std::make_pair(wxString("a"), false));
    EXPECT_EQ(runs[1], std::make_pair(wxString("bc"), true));
    EXPECT_EQ(runs[2], std::make_pair(wxString("d"), false));
    // An empty token has no runs, even where a range covers its position.
    EXPECT_TRUE(DrawingSupport::splitTokenByEmphasis("", 0, {{0, 5}}).empty());
}

TEST_F(DrawingSupportTest, ThreeParagraphsInTwoLinesEndWithEllipsis) {
    const auto info = DrawingSupport::layoutTokens(dc, "one\ntwo\nthree", {}, 300, 2);
    EXPECT_TRUE(info.isOk());
    EXPECT_TRUE(info.ellipsized);
    EXPECT_EQ(lineTexts(info), (std::vector<wxString>{"one", "two" + ELLIPSIS}));
    EXPECT_GT(info.lineHeight, 0);

    const auto all = DrawingSupport::layoutTokens(dc, "one\ntwo\nthree", {}, 300, 3);
    EXPECT_FALSE(all.ellipsized);
    EXPECT_EQ(all.lineCount, 3);
    EXPECT_TRUE(all.isMultiLine());

    // Empty text is a valid layout with no lines and no height, unlike a default-constructed
    // TokenInfo, which is not ok.
    const auto empty = DrawingSupport::layoutTokens(dc, "", {}, 300, 3);
    EXPECT_TRUE(empty.isOk());
    EXPECT_EQ(empty.lineCount, 0);
    EXPECT_EQ(empty.lineHeight, 0);
    EXPECT_FALSE(DrawingSupport::TokenInfo().isOk());
}

TEST_F(DrawingSupportTest, WrapsWordsAndCutsTheLastAllowedLine) {
    // Exactly the first two words with their trailing blank, so "gamma" has to start the second
    // line and "delta" no longer fits the two allowed.
    const int W = width("alpha beta ");
    const auto info = DrawingSupport::layoutTokens(dc, "alpha beta gamma delta", {}, W, 2);
    const auto lines = lineTexts(info);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "alpha beta ");
    EXPECT_TRUE(info.ellipsized);
    EXPECT_TRUE(lines[1].StartsWith("gamma")) << lines[1];
    EXPECT_TRUE(lines[1].EndsWith(ELLIPSIS));
    EXPECT_LE(info.lines[0].width, W);
    // The ellipsis has to be added by hand here, since the stored width covers the tokens alone.
    EXPECT_LE(info.lines[1].width + DrawingSupport::ellipsisWidth(dc), W);
}

TEST_F(DrawingSupportTest, BreaksAnOverWideWordAtTheLastCharacterThatFits) {
    const wxString word = "abcdefghijklmnopqrstuvwxyz";
    const int W = width("abcdefghij");
    const auto info = DrawingSupport::layoutTokens(dc, word, {}, W, 5);
    const auto lines = lineTexts(info);
    ASSERT_GE(lines.size(), 3u);
    wxString joined;
    for (const auto& line : lines) {
        EXPECT_LE(width(line), W) << line;
        joined += line;
    }
    // Nothing is lost or added at the breaks. An ellipsis would show up here too, so this also
    // proves that five lines were enough.
    EXPECT_EQ(joined, word);
    // The first line takes every character that fits: one more would not.
    EXPECT_GT(width(word.Left(lines[0].length() + 1)), W);

    const auto cut = DrawingSupport::layoutTokens(dc, word, {}, W, 1);
    const auto cutLines = lineTexts(cut);
    ASSERT_EQ(cutLines.size(), 1u);
    EXPECT_TRUE(cut.ellipsized);
    EXPECT_TRUE(cutLines[0].StartsWith("abc"));
    EXPECT_TRUE(cutLines[0].EndsWith(ELLIPSIS));
    // One pixel of slack: the text and its ellipsis are measured here as one string, which need
    // not equal the sum of two separate measurements.
    EXPECT_LE(width(cutLines[0]), W + 1);
}

TEST_F(DrawingSupportTest, FullLastLinePutsBackPartOfTheRemovedToken) {
    // Both words fill the line completely, and "cc" makes an ellipsis necessary for which no room
    // is left.
    const int W = width("aaaa bbbbbbbb");
    const auto info = DrawingSupport::layoutTokens(dc, "aaaa bbbbbbbb cc", {}, W, 1);
    const auto lines = lineTexts(info);
    ASSERT_EQ(lines.size(), 1u);
    // "bbbbbbbb" was removed for the ellipsis and as much of it as fits came back.
    EXPECT_TRUE(lines[0].StartsWith("aaaa b")) << lines[0];
    EXPECT_TRUE(lines[0].EndsWith("b" + ELLIPSIS)) << lines[0];
    EXPECT_LE(info.lines[0].width + DrawingSupport::ellipsisWidth(dc), W);
}

TEST_F(DrawingSupportTest, RightAlignmentShiftsTheEllipsizedLine) {
    const int W = 200;
    const auto info = DrawingSupport::layoutTokens(dc, "one\ntwo\nthree", {}, W, 2);
    const wxSize drawn =
        DrawingSupport::drawText(dc, info, true, wxPoint(0, 0), wxALIGN_RIGHT, wxNullColour);
    EXPECT_EQ(drawn.x, W); // every right-aligned line ends at W, the ellipsis included
    EXPECT_EQ(drawn.y, 2 * info.lineHeight);
    const wxSize left =
        DrawingSupport::drawText(dc, info, true, wxPoint(0, 0), wxALIGN_LEFT, wxNullColour);
    // Left-aligned, the returned width is that of the line with the ellipsis, not the full W as
    // above.
    EXPECT_EQ(left.x, info.lines[1].width + DrawingSupport::ellipsisWidth(dc));
}

TEST_F(DrawingSupportTest, WrappedLineDropsItsLeadingBlank) {
    // Tokens "bbbb ", " ", "bbbb": the lone blank starts the second line.
    const int W = width("bbbb ");
    const auto info = DrawingSupport::layoutTokens(dc, "bbbb  bbbb", {}, W, 3);
    ASSERT_EQ(info.lines.size(), 2u);
    // The layout keeps the blank as a token of the second line; it is the drawing that skips it.
    EXPECT_EQ(info.tokens[info.lines[1].firstToken].text, " ");

    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DrawingSupport::drawText(dc, info, false, wxPoint(0, 0), wxALIGN_LEFT, wxNullColour);
    // A bitmap should not be read while it is selected into a device context. It is selected again
    // right after, because dc is used further down.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    dc.SelectObject(bitmap);
    // Scans column by column from the left. Black text on white makes a red value below 128 count
    // as ink; -1 means that the band is empty.
    const auto leftmostInk = [&image](int top, int bottom) {
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int y = top; y < bottom; ++y)
                if (image.GetRed(x, y) < 128)
                    return x;
        return -1;
    };
    const int first = leftmostInk(0, info.lineHeight);
    const int second = leftmostInk(info.lineHeight, 2 * info.lineHeight);
    // Without this, two empty bands would both give -1 and pass the comparison below. Both lines
    // start with the same letter, so equal columns mean equal starting points.
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first); // drawn without the blank

    // The first line keeps a leading blank.
    const auto leading = DrawingSupport::layoutTokens(dc, " x", {}, 300, 1);
    EXPECT_EQ(lineTexts(leading)[0], " x");
    EXPECT_EQ(
        DrawingSupport::drawText(dc, leading, true, wxPoint(0, 0), wxALIGN_LEFT, wxNullColour).x,
        leading.lines[0].width);
}

TEST_F(DrawingSupportTest, EmphasisUsesTheAccentColourAndUnclosedTagIsText) {
    DrawingSupportContext context;
    context.dc = &dc;
    DrawingSupport support;
    support.setDrawingContext(&context);

    const auto info = DrawingSupport::tokenizeText(dc, "a <em>bold</em> word", 300, 2);
    bool emphasized = false;
    for (const auto& token : info.tokens)
        emphasized |= token.emphasized && token.text == "bold";
    EXPECT_TRUE(emphasized);
    DrawingSupport::drawText(dc, info, false, wxPoint(0, 0), wxALIGN_LEFT, *wxRED);
    EXPECT_EQ(dc.GetTextForeground(), *wxBLACK); // restored after drawing

    const wxSize unclosed =
        DrawingSupport::drawText(dc, false, "a <em>never closed", wxPoint(0, 40), 300, 2);
    // The unclosed tag is drawn as ordinary characters, which makes the result wider than the
    // words alone.
    EXPECT_GT(unclosed.x, width("a never closed"));

    // Width 0: the plain text with its tags, unwrapped.
    const wxSize plain = DrawingSupport::drawText(dc, true, "x <em>y</em>", wxPoint(0, 0), 0, 1);
    EXPECT_EQ(plain.x, width("x <em>y</em>"));
}

TEST_F(DrawingSupportTest, ContextAndTransform) {
    DrawingSupport support;
    EXPECT_FALSE(support.resetTransformMatrix());
    EXPECT_EQ(support.getDpiScale(), 1.0);
    support.enableRetinaTranslation(); // no context: nothing happens
    DrawingSupportContext context;
    context.dc = &dc;
    context.dpiScale = 2.0;
    support.setDrawingContext(&context);
    EXPECT_TRUE(support.hasDpiScale());
    support.disableRetinaTranslation();
    // Read from the test's own context: the support object changes the struct it was pointed to,
    // not a copy.
    EXPECT_EQ(context.retinaTranslation, 0.0);
    EXPECT_TRUE(support.resetTransformMatrix());

    // Coordinates are cut towards zero: -1.7 gives -1, where rounding down would give -2, and 2.9
    // gives 2.
    EXPECT_EQ(toWxPoint(wxPoint2DDouble(-1.7, 2.9)), wxPoint(-1, 2));
    wxAffineMatrix2D m;
    m.Translate(10, 5);
    EXPECT_EQ(transformPoint(m, wxPoint(1, 1)), wxPoint(11, 6));
    EXPECT_EQ(invertSize(wxSize(3, 7)), wxSize(7, 3));
    // Only width and height are swapped; the position stays.
    EXPECT_EQ(invertSize(wxRect(1, 2, 3, 7)), wxRect(1, 2, 7, 3));
}

TEST_F(DrawingSupportTest, RoundedRectangleWithBorderWidth) {
    DrawingSupportContext context;
    context.dc = &dc;
    DrawingSupport support;
    support.setDrawingContext(&context);
    const auto at = [this](int x, int y) {
        wxColour c;
        dc.GetPixel(x, y, &c);
        return c;
    };
    const wxColour fill(0, 0, 200);
    const wxColour border(200, 0, 0);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Width 0: only the fill, no outline even with a border colour; the corners stay clear.
    support.drawRoundedRectangle(wxRect(10, 10, 100, 40), fill, border, 8, 0);
    // The second point lies on the top edge, where an outline would show if one were drawn. The
    // third is the corner itself, which the radius of 8 leaves out.
    EXPECT_EQ(at(60, 30), fill);
    EXPECT_EQ(at(60, 10), fill);
    EXPECT_EQ(at(10, 10), *wxWHITE);
    // Width 3: an outline of the border colour along the sides, the fill inside.
    support.drawRoundedRectangle(wxRect(10, 60, 100, 40), fill, border, 8, 3);
    // The points are the middle of the top edge, the middle of the left edge and the centre, all
    // away from the rounded corners.
    EXPECT_EQ(at(60, 60), border);
    EXPECT_EQ(at(10, 80), border);
    EXPECT_EQ(at(60, 80), fill);
    // The operation with square sides is unchanged: the flagged side has square corners.
    support.drawRoundedRectangle(wxRect(10, 110, 100, 40), fill, 8, wxLEFT);
    // The left corner is filled up to its outermost pixel, while the right one, at x = 10 + 100 -
    // 1 = 109, is still rounded.
    EXPECT_EQ(at(10, 110), fill);
    EXPECT_EQ(at(109, 110), *wxWHITE);
    // Nothing for an empty rectangle.
    support.drawRoundedRectangle(wxRect(150, 10, 0, 40), fill, border, 8, 3);
    EXPECT_EQ(at(150, 30), *wxWHITE);
}

} // namespace
