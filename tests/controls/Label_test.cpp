/*
 * Tests three kinds of label: one that measures, wraps, cuts and emphasises its text while
 * drawing, one that wraps by putting line breaks into its text, and one that draws its text
 * upwards. Expected sizes come from the toolkit's own text extents in the label font, so they hold
 * for whatever font is installed. Drawing is checked by counting pixels near a colour in chosen
 * rectangles, in memory or on the display. The last group sends real Tab keys to check that labels
 * are passed over unless made focusable.
 */
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabel.h"
#include "controls/KaVerticalLabel.h"

#include "ControlsTestSupport.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include <functional>
#include <vector>

namespace {

using katest::countNear;
using katest::pixelOf;

const wxString ELLIPSIS(wxUniChar(0x2026));

class ExtendedLabelTest : public katest::ControlsFixture {
protected:
    // The height the toolkit gives one line in the label font. The tests multiply it by the number
    // of lines they expect, so the label's measuring is compared with an outside yardstick.
    int lineHeight() {
        wxMemoryDC dc;
        dc.SetFont(*Fonts::getFont(FontName::LABEL));
        return dc.GetTextExtent("Gg").y;
    }
    // The width on one line, with no wrapping and no reading of tags: an "<em>" in the argument
    // counts as its four characters.
    int textWidth(const wxString& text) {
        wxMemoryDC dc;
        dc.SetFont(*Fonts::getFont(FontName::LABEL));
        return dc.GetTextExtent(text).x;
    }
};

TEST_F(ExtendedLabelTest, SizesOfEmptyMinimumLinesAndCentringHeight) {
    auto* label = new KaExtendedLabel(panel, "");
    label->getStyles()
        ->setScaledPaddingLeft(BaseSize<int>(3))
        .setScaledPaddingRight(BaseSize<int>(4));
    EXPECT_EQ(label->measure(300), wxSize(7, 0)) << "empty: the paddings only";
    // Minimal lines reserve height even without a text, here three lines, while the width stays at
    // the paddings: 3 + 4 = 7.
    label->setMinLines(3);
    EXPECT_EQ(label->measure(300), wxSize(7, 3 * lineHeight()));
    label->setMinLines(-2);
    EXPECT_EQ(label->measure(300).y, 0) << "negative minimal lines count as 0";

    // A centring height: at least it on one line; twice the offset added on several lines.
    label->setHeightBase(BaseSize<int>(lineHeight() + 10));
    // The height base is one line plus 10, which makes the offset 5 on either side. The empty text
    // and one line both get line + 10, two lines get 2 * line + 10 and three get 3 * line + 10.
    EXPECT_EQ(label->measure(300).y, lineHeight() + 10);
    label->setLabel("One line");
    label->setMultiline(true);
    EXPECT_EQ(label->measure(300).y, lineHeight() + 10);
    // The pair "\r\n" must count as one break; taken as two it would give three lines.
    label->setLabel("Two\r\nlines");
    EXPECT_EQ(label->measure(300).y, 2 * lineHeight() + 10);
    // A lone "\r" and a lone "\n" each break the line, so this text has three.
    label->setLabel("Three\rdifferent\nbreaks");
    EXPECT_EQ(label->measure(300).y, 3 * lineHeight() + 10);
}

TEST_F(ExtendedLabelTest, SingleLineIsCutWithEllipsisAndMultiLineStopsAtTheLimit) {
    auto* label = new KaExtendedLabel(panel, "alpha beta gamma delta epsilon");
    const int full = textWidth("alpha beta gamma delta epsilon");
    EXPECT_EQ(label->GetBestSize(), wxSize(full, lineHeight()));
    // Half the width cannot hold the text. Without multiline the label stays one line high and the
    // text is shortened, which may leave it a little narrower than allowed.
    const wxSize cut = label->measure(full / 2);
    EXPECT_LE(cut.x, full / 2);
    EXPECT_EQ(cut.y, lineHeight()) << "one line, cut";

    label->setMultiline(true);
    // Wide enough for three of the five words; the other two are shorter together and fit on the
    // second line.
    const int twoLines = textWidth("alpha beta gamma ");
    EXPECT_EQ(label->measure(twoLines).y, 2 * lineHeight());
    // With one line allowed, the same width that gave two lines gives one.
    label->setMaxLines(1);
    EXPECT_EQ(label->measure(twoLines).y, lineHeight());

    wxString many;
    for (int i = 0; i < 30; ++i)
        many << "line " << i << "\n";
    label->setLabel(many);
    // Raises the limit of 1 set above. The text has 30 numbered lines, so the height shows the
    // limit and not the text.
    label->setMaxLines(20);
    EXPECT_EQ(label->measure(300).y, 20 * lineHeight()) << "the default limit of 20 lines";
}

TEST_F(ExtendedLabelTest, FixedBestSizeSurvivesALongerText) {
    auto* label = new KaExtendedLabel(panel, "A short text");
    label->setMultiline(true);
    // Takes the size the present text needs at a width of 300 and keeps it as the best size from
    // here on.
    label->defineBestSize(300);
    const wxSize fixed = label->GetBestSize();
    EXPECT_EQ(fixed, label->measure(300));
    label->setLabel("A much longer text that would need several lines at three hundred pixels "
                    "and more words to be sure of it");
    // Drops the size the toolkit has cached, so the next call really asks the label again and
    // still has to get the fixed one.
    label->InvalidateBestSize();
    EXPECT_EQ(label->GetBestSize(), fixed);
    // Measuring is not frozen: it reports the greater height of the new text, which proves that
    // the text would have changed the best size.
    EXPECT_GT(label->measure(300).y, fixed.y);
}

TEST_F(ExtendedLabelTest, EmphasisColourByPixelAndTagsAsText) {
    auto* label = new KaExtendedLabel(panel, "MMM <em>MMM</em> MMM");
    label->getStyles()->setBackgroundColor(*wxWHITE);
    label->setTextColor(*wxBLACK);
    // The pixel checks look for AI_WORD_CLR, so this colour has to stay near that one.
    label->getEmphasisStyles()->setForegroundColor(wxColour(0, 128, 192));
    label->SetSize(label->GetBestSize());
    const wxImage image = katest::drawToImage(label);
    // The emphasised word starts after "MMM " and ends where "MMM MMM" ends. These two widths cut
    // the image into three strips: plain, emphasised, plain.
    const int first = textWidth("MMM ");
    const int second = textWidth("MMM MMM");
    const int h = image.GetHeight();
    // The strips are a pixel or two narrower than the words' places, so smoothed edges of a
    // neighbouring word do not count. Each of the first two strips is checked for its own colour
    // and for the absence of the other.
    EXPECT_EQ(countNear(image, wxRect(0, 0, first - 2, h), AI_WORD_CLR), 0);
    EXPECT_GT(countNear(image, wxRect(0, 0, first - 2, h), *wxBLACK), 5);
    EXPECT_GT(countNear(image, wxRect(first + 1, 0, second - first - 2, h), AI_WORD_CLR), 5);
    EXPECT_EQ(countNear(image, wxRect(first + 1, 0, second - first - 2, h), *wxBLACK), 0);
    EXPECT_GT(countNear(image, wxRect(second + 2, 0, image.GetWidth() - second - 2, h), *wxBLACK),
              5);

    // Unmatched or nested tags draw as text: the label is as wide as the text with its tags.
    label->setLabel("a <em>never closed");
    // A width of 5000 is far more than the text needs, so the result is the text's natural width
    // and not a cut one.
    EXPECT_EQ(label->measure(5000).x, textWidth("a <em>never closed"));
    label->setLabel("<em></em>x");
    EXPECT_EQ(label->measure(5000).x, textWidth("x")) << "an empty pair shows nothing";
}

TEST_F(ExtendedLabelTest, TheScreenShowsANewTextWithoutARefreshFromOutside) {
    auto* label = new KaExtendedLabel(panel, "MMM MMM");
    label->getStyles()->setBackgroundColor(*wxWHITE);
    label->setTextColor(*wxBLACK);
    label->SetSize(wxRect(wxPoint(20, 20), label->GetBestSize()));
    show();
    const auto inked = [](const wxImage& image) {
        return countNear(image, wxRect(image.GetSize()), *wxBLACK);
    };
    // The panel behind is (250, 250, 250), so a pure white corner shows that the label itself has
    // painted, and the black pixels show its text.
    EXPECT_TRUE(katest::waitForScreen(label, [&](const wxImage& image) {
        return pixelOf(image, 0, 0) == *wxWHITE && inked(image) > 5;
    }));
    label->setLabel("");
    // The white corner is asked for again: no ink alone would also be true of a label that has
    // stopped painting.
    EXPECT_TRUE(katest::waitForScreen(label, [&](const wxImage& image) {
        return pixelOf(image, 0, 0) == *wxWHITE && inked(image) == 0;
    })) << "the old text is gone from the display";
}

TEST_F(ExtendedLabelTest, MultiLineLabelFollowsItsWidthInASizer) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* label = new KaExtendedLabel(panel, "one two three four five six seven eight nine ten");
    label->setMultiline(true);
    label->setExpandedBySizer(true);
    sizer->Add(label, 0, wxEXPAND);
    panel->SetSizer(sizer);
    show();
    // About three of the ten words fit in this width, so at least three lines are needed. The 2
    // extra pixels leave some play in the measuring.
    frame->SetClientSize(wxSize(textWidth("one two three ") + 2, 300));
    ASSERT_TRUE(katest::waitFor([&] { return label->GetSize().y > 2 * lineHeight(); }));
    // The sizer must give exactly the height the lines take at the final width, neither cutting
    // them nor leaving a gap.
    EXPECT_EQ(label->GetSize().y, label->measure(label->GetClientSize().x).y);
    const int tall = label->GetSize().y;
    // Now all ten words fit on one line. The label has to give up the height it had, not just grow
    // when the window narrows.
    frame->SetClientSize(wxSize(2000, 300));
    ASSERT_TRUE(katest::waitFor([&] { return label->GetSize().y == lineHeight(); }));
    EXPECT_LT(lineHeight(), tall);
}

TEST_F(ExtendedLabelTest, WrappedCentredLabelInARowGetsTheHeightOfItsLines) {
    // As on the text view's information pages: a title and the label below it take their
    // widths from the rows they stretch in, and their heights for those widths while the
    // page's layout runs; the title's height comes first, and its layout of the page ends
    // before the outer one has placed the label.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(40);
    auto* title = new KaExtendedLabel(panel, "one two three four five six");
    title->setMultiline(true);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->AddSpacer(30);
    // Proportion 1 makes the title stretch across its row, so its width is known only once the row
    // is laid out, and its height follows from that.
    titleRow->Add(title, 1);
    titleRow->AddSpacer(30);
    sizer->Add(titleRow, 0, wxEXPAND);
    auto* label = new KaExtendedLabel(panel, "one two three four five six seven eight nine ten");
    label->setMultiline(true);
    label->getStyles()
        ->setScaledStandardHeight(BaseSize<int>(44))
        .setContentAlignment(wxALIGN_CENTER_HORIZONTAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(30);
    row->Add(label, 1);
    row->AddSpacer(30);
    sizer->Add(row, 0, wxEXPAND);
    // A window of fixed size below the label, so the label is not the last item and its height
    // also decides where something else goes.
    sizer->Add(new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(100, 200)), 0);
    panel->SetSizer(sizer);
    // The 60 pixels are the two spacers of 30 in a row, which leaves room for about four words:
    // the label's ten words need at least three lines.
    frame->SetClientSize(wxSize(textWidth("one two three four ") + 60, 500));
    show();
    // Compares the height the label has with the height its lines need at the width it has now.
    // The lower bound of 20 keeps a label without a real width from passing.
    const auto settled = [&] {
        const int width = label->GetClientSize().x;
        return width > 20 && label->GetSize().y == label->measure(width).y;
    };
    EXPECT_TRUE(katest::waitFor(settled)) << label->GetSize().y << " high, its lines take "
                                          << label->measure(label->GetClientSize().x).y;
    EXPECT_GT(label->GetSize().y, 2 * lineHeight());
}

class WrappingLabelTest : public katest::ControlsFixture {};

TEST_F(WrappingLabelTest, WrapAndUnwrapAreIdempotent) {
    const wxString text = "The quick brown fox jumps over the lazy dog near the river bank";
    auto* label = new KaLabel(panel, text);
    // The text is much wider than 120 pixels, so line breaks are put into the label's own text,
    // which is why it no longer equals the original.
    label->rewrap(120);
    const wxString wrapped = label->GetLabel();
    const wxSize wrappedSize = label->GetSize();
    EXPECT_NE(wrapped, text);
    EXPECT_LE(wrappedSize.x, 120);
    // Each call must start from the unwrapped text; starting from the wrapped one would add breaks
    // to the earlier ones.
    label->rewrap(120);
    label->rewrap(120);
    EXPECT_EQ(label->GetLabel(), wrapped) << "no line breaks pile up";
    EXPECT_EQ(label->GetSize(), wrappedSize);
    label->unwrap();
    EXPECT_EQ(label->GetLabel(), text);
    // A second call finds nothing to undo and must leave breaks and spaces as they are.
    label->unwrap();
    EXPECT_EQ(label->GetLabel(), text);
    EXPECT_EQ(label->getUnwrappedText(), text);

    // A text shorter than the width: exactly as wide as the text.
    label->setLabel("short", 400);
    wxMemoryDC dc;
    dc.SetFont(label->GetFont());
    EXPECT_EQ(label->GetSize().x, label->GetBestSize().x);
    EXPECT_LT(label->GetSize().x, 400);
    EXPECT_FALSE(label->AcceptsFocusFromKeyboard());

    // The same text twice does not resize; another text does.
    const wxSize shortSize = label->GetSize();
    // The minimal size serves as a marker. A resize would overwrite it, as the last check of this
    // test shows, so finding (1, 1) after setting the same text proves that nothing was resized.
    label->SetMinSize(wxSize(1, 1));
    label->setLabel("short");
    EXPECT_EQ(label->GetMinSize(), wxSize(1, 1));
    EXPECT_EQ(label->GetSize(), shortSize);
    label->setLabel("a longer text");
    EXPECT_GT(label->GetSize().x, shortSize.x);
    // The minimal size left by the longer text must not hold the label wide.
    label->setLabel("short");
    EXPECT_EQ(label->GetSize(), shortSize) << "shrinks back to the shorter text";
    EXPECT_EQ(label->GetMinSize(), label->GetSize());
}

// A text rewrapped at the width it shows in stays whole; one pixel less breaks it. The wrap
// measures a little wider than the toolkit draws: it used to break the text at its own width,
// which a size event hands the label every time it is laid out.
TEST_F(WrappingLabelTest, ATextRewrappedAtItsOwnWidthStaysWhole) {
    const wxString text = "From paragraph 12";
    auto* label = new KaLabel(panel, text);
    // 1000 pixels are more than the text needs, so this gives its natural size. The size follows
    // the text and not the width passed in, which the assertion below makes sure of.
    label->rewrap(1000);
    const wxSize whole = label->GetSize();
    ASSERT_LT(whole.x, 1000);
    // The boundary from both sides: at exactly its own width the text stays on one line, and at
    // one pixel less it gains a break and height.
    label->rewrap(whole.x);
    EXPECT_EQ(label->GetLabel(), text);
    EXPECT_EQ(label->GetSize(), whole);
    label->rewrap(whole.x - 1);
    EXPECT_NE(label->GetLabel(), text);
    EXPECT_GT(label->GetSize().y, whole.y);
}

TEST_F(WrappingLabelTest, SingleLineTakesTheWidthExactly) {
    auto* label =
        new KaLabel(panel, "/a/very/long/path/to/some/folder/deep/below/the/home/folder", true);
    // The path is wider than 200 pixels. In single line mode it is shown shortened, at the full
    // width allowed and with no line break put in.
    label->setMaxWidth(200);
    EXPECT_EQ(label->GetSize().x, 200);
    const int oneLine = label->GetBestSize().y;
    EXPECT_EQ(label->GetSize().y, oneLine);
    EXPECT_EQ(label->GetLabel().Find('\n'), wxNOT_FOUND);
}

class VerticalLabelTest : public katest::ControlsFixture {};

TEST_F(VerticalLabelTest, BestWidthFollowsTheElementStyle) {
    auto* label = new KaVerticalLabel(panel, "Rows");
    wxMemoryDC dc;
    dc.SetFont(*Fonts::getFont(FontName::LABEL));
    // The text runs upwards, so its length becomes the label's height, while the width of 44 comes
    // from the element style.
    EXPECT_EQ(label->GetBestSize(), wxSize(44, dc.GetTextExtent("Rows").x));

    // The controller is one shared instance, so the style set here also holds for later tests in
    // the same process. It is set back to normal below, and the EXPECT checks in between do not
    // leave the test early.
    auto& controller = ElementStyleAwarenessController::getInstance();
    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    // The label takes over the new style here; the cached best size must then be dropped, or the
    // old width of 44 would be returned.
    label->updatePPI();
    label->InvalidateBestSize();
    EXPECT_EQ(label->GetBestSize().x, 32);
    controller.changeElementStyle(ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    label->updatePPI();
    label->InvalidateBestSize();
    EXPECT_EQ(label->GetBestSize().x, 44);

    label->setLabel("");
    label->InvalidateBestSize();
    EXPECT_EQ(label->GetBestSize().y, 0);
}

TEST_F(VerticalLabelTest, TextRunsUpFromTheBottomAndIsCutAtTheTop) {
    auto* label = new KaVerticalLabel(panel, "Short");
    label->SetBackgroundColour(*wxWHITE);
    label->setTextColor(*wxBLACK);
    label->SetSize(wxSize(44, 200));
    // Paints into a bitmap of the window's size, so no shown window is needed. The context is gone
    // before the bitmap is converted, as it must be.
    const auto render = [label] {
        wxBitmap bitmap(44, 200, 24);
        {
            wxMemoryDC dc(bitmap);
            label->paint(dc);
        }
        return bitmap.ConvertToImage();
    };
    wxImage image = render();
    // Row 0 is the top. The short text has ink in the lowest 50 rows and none in the upper 100, so
    // it starts at the bottom.
    EXPECT_GT(countNear(image, wxRect(0, 150, 44, 50), *wxBLACK), 5) << "starts at the bottom";
    EXPECT_EQ(countNear(image, wxRect(0, 0, 44, 100), *wxBLACK), 0);
    EXPECT_EQ(pixelOf(image, 2, 2), *wxWHITE);

    label->setLabel("A caption much longer than the two hundred pixels of this window");
    image = render();
    // The long text has ink in the top 10 rows as well as the bottom 10: it fills the height and
    // is cut at the upper edge, with its beginning still at the bottom.
    EXPECT_GT(countNear(image, wxRect(0, 0, 44, 10), *wxBLACK), 0) << "runs past the top";
    EXPECT_GT(countNear(image, wxRect(0, 190, 44, 10), *wxBLACK), 0);
}

} // namespace

namespace {

/// The program's labels are no Tab stops, also in a window just made, before the toolkit has
/// built its Tab order (as when keys arrive while a new dialog is still being laid out).
class LabelFocusTest : public katest::ControlsFixture {
protected:
    /// A new panel of the shown window with a button, the label made by `make` and a second
    /// button below each other, the focus put on the first button; then Tab at once.
    wxWindow* tabFromBefore(const std::function<wxWindow*(wxWindow*)>& make) {
        // Windows made one after the other follow each other in the Tab order, so the label is
        // created between the buttons to be the next candidate.
        auto* area = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(300, 300));
        before = new wxButton(area, wxID_ANY, "Before", wxPoint(10, 10));
        label = make(area);
        label->SetSize(wxRect(10, 60, 80, 40));
        after = new wxButton(area, wxID_ANY, "After", wxPoint(10, 120));
        before->SetFocus();
        // No events are processed between making the windows and this key, since that would give
        // the toolkit time to settle its order first.
        sim.Char(WXK_TAB);
        return area;
    }

    // These point into the area made last. Destroying the area deletes them too, so they may be
    // used only until then; the next call sets them anew.
    wxWindow* before = nullptr;
    wxWindow* label = nullptr;
    wxWindow* after = nullptr;
};

TEST_F(LabelFocusTest, NoLabelIsATabStopAlsoBeforeTheTabOrderIsBuilt) {
    struct Case {
        const char* name;
        std::function<wxWindow*(wxWindow*)> make;
    };
    // Functions instead of finished labels, because every case needs its label created inside a
    // new area, between the two buttons.
    const std::vector<Case> cases = {
        {"extended label", [](wxWindow* parent) { return new KaExtendedLabel(parent, "Text"); }},
        {"wrapping label", [](wxWindow* parent) { return new KaLabel(parent, "Text"); }},
        {"vertical label", [](wxWindow* parent) { return new KaVerticalLabel(parent, "Text"); }},
        {"extended label made focusable and then not",
         [](wxWindow* parent) {
             auto* label = new KaExtendedLabel(parent, "Text");
             // Turning focus on and off again must leave the label as it was at the start.
             label->setFocusable(true);
             label->setFocusable(false);
             return label;
         }},
    };
    show();
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, as all cases run through the same lines.
        SCOPED_TRACE(c.name);
        wxWindow* area = tabFromBefore(c.make);
        EXPECT_FALSE(label->AcceptsFocus());
        EXPECT_FALSE(label->AcceptsFocusFromKeyboard());
        EXPECT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == after; }))
            << "Tab goes from the button above the label to the one below it";
        // The next area is created at the same place, so this one and its windows have to go
        // first.
        area->Destroy();
        katest::processEvents();
    }

    // An extended label made focusable is a Tab stop.
    wxWindow* area = tabFromBefore([](wxWindow* parent) {
        auto* label = new KaExtendedLabel(parent, "Text");
        label->setFocusable(true);
        return label;
    });
    // The counterpart: the same steps with a focusable label stop at the label, which shows that
    // the Tab key does reach it in this setup.
    EXPECT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == label; }));
    area->Destroy();
}

} // namespace
