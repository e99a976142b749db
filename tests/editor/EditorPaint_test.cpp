#include "editor/Editor.h"

#include "EditorFixture.h"
#include "commands/CommandRegistry.h"
#include "commands/PassageCommand.h"
#include "common/speaker_turns.h"
#include "common/window_pixels.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/PPISupport.h"
#include "gui/ScrollBar.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace {

using katest::countNear;
using katest::drawToImage;

class EditorPaintTest : public katest::EditorFixture {
protected:
    /// Text pixels (near black) in the rectangle.
    static int inkIn(const wxImage& image, const wxRect& rect) {
        return countNear(image, rect, *wxBLACK, 120);
    }
    /// The darkest pixel's sum of red, green and blue in the rectangle: the small light font of
    /// the paragraph numbers is antialiased, so its strokes show their colour only in part.
    static int darkestIn(const wxImage& image, const wxRect& rect) {
        int least = 3 * 255;
        for (int y = std::max(0, rect.y); y <= rect.GetBottom() && y < image.GetHeight(); ++y)
            for (int x = std::max(0, rect.x); x <= rect.GetRight() && x < image.GetWidth(); ++x)
                least = std::min(least,
                                 image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y));
        return least;
    }
    wxRect textArea(Editor* editor) const {
        const auto& margins = editor->getModel().getMargins();
        const wxSize size = editor->GetClientSize();
        return wxRect(margins.left, 0, size.x - margins.left - margins.right, size.y);
    }
};

TEST_F(EditorPaintTest, PlaceholderShowsWithoutTextOnly) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    editor->setPlaceholder("Nothing here yet");
    const wxColour placeholder = EDITOR_PLACEHOLDER_CLR;

    // No block.
    EXPECT_TRUE(editor->shouldShowPlaceholder());
    EXPECT_GT(countNear(drawToImage(editor), textArea(editor), placeholder, 30), 20);

    // One empty block.
    fill(editor, makeText(u"E", u""));
    ASSERT_NE(editor->getModel().getStartBlock(), nullptr);
    EXPECT_TRUE(editor->shouldShowPlaceholder());
    EXPECT_GT(countNear(drawToImage(editor), textArea(editor), placeholder, 30), 20);

    // Text.
    fill(editor, makeText(u"T", u"written"));
    EXPECT_FALSE(editor->shouldShowPlaceholder());
    const wxImage image = drawToImage(editor);
    // Antialiased text edges may come near the placeholder's grey in a few pixels.
    EXPECT_LT(countNear(image, textArea(editor), placeholder, 10), 5);
    EXPECT_GT(inkIn(image, textArea(editor)), 20);

    // Without a placeholder text nothing is shown for an empty editor.
    editor->setPlaceholder("");
    editor->clear();
    EXPECT_FALSE(editor->shouldShowPlaceholder());
    EXPECT_EQ(countNear(drawToImage(editor), textArea(editor), placeholder, 10), 0);
    katest::drawToImage(editor).SaveFile((katest::artifactDir() / "editor-empty.png").string(),
                                         wxBITMAP_TYPE_PNG);
}

TEST_F(EditorPaintTest, OneParagraphNumberPerParagraphKeptAtTheTopWhileItsLastLineShows) {
    Editor* editor = makeEditor(0x430);
    ASSERT_TRUE(show());
    kastr longParagraph;
    for (int i = 0; i < 900; ++i)
        longParagraph += u"word" + kastr(1, char16_t(u'a' + i % 26)) + u" ";
    // The first paragraph holds a line feed: two blocks, one paragraph.
    kastr content = katest::paragraphs({u"first line\nsecond line", longParagraph.c_str()});
    for (int i = 0; i < 40; ++i)
        content += u"\u2029short paragraph";
    auto text = makeText(u"T", content);
    fill(editor, text);
    int blocks = 0;
    for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock())
        ++blocks;
    ASSERT_EQ(blocks, 43);

    drawToImage(editor);
    std::vector<int> numbers;
    for (const auto& n : editor->getParagraphNumbers())
        numbers.push_back(n.number);
    // The long paragraph fills the rest of the window.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1}));
    // Numbers stand left of the text, in the grey colour while the pointer is elsewhere.
    const auto& margins = editor->getModel().getMargins();
    for (const auto& n : editor->getParagraphNumbers())
        EXPECT_LT(n.rect.GetRight(), margins.left + 10);

    // Scroll into the long paragraph: its block begins above the view, its last line shows.
    Block* longBlock = editor->getModel().getStartBlock()->getNextBlock()->getNextBlock();
    const int top = editor->getModel().getBlockTop(longBlock);
    ASSERT_GT(longBlock->getSize().height, 3 * 20);
    editor->getModel().scrollTo(top + 30, 1);
    ASSERT_EQ(editor->getModel().getScrollPosition(), top + 30);
    drawToImage(editor);
    bool atTop = false;
    for (const auto& n : editor->getParagraphNumbers())
        if (n.number == 1) {
            atTop = true;
            // Drawn at y = 0: its hit rectangle reaches above the window by the padding.
            EXPECT_LT(n.rect.GetTop(), 0);
            EXPECT_GT(n.rect.GetBottom(), 0);
            const auto hit = editor->getParagraphNumberOn(wxPoint(n.rect.x + 2, 1));
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->number, 1);
        }
    EXPECT_TRUE(atTop);

    // Scrolled below the paragraph's last line: its number is not drawn.
    editor->getModel().scrollTo(top + longBlock->getSize().height + 2, 1);
    ASSERT_EQ(editor->getModel().getScrollPosition(), top + longBlock->getSize().height + 2);
    drawToImage(editor);
    std::set<int> shown;
    for (const auto& n : editor->getParagraphNumbers())
        shown.insert(n.number);
    EXPECT_FALSE(shown.count(1));
    EXPECT_TRUE(shown.count(2));

    // Without paragraph numbers by style.
    editor->setEditorStyle(0x430 | EDITOR_STYLE_NO_PARAGRAPH_NUMBERS);
    editor->getModel().scrollTo(0, 1);
    drawToImage(editor);
    EXPECT_TRUE(editor->getParagraphNumbers().empty());
}

TEST_F(EditorPaintTest, PaintsDrawPlainTokensFromImagesOfTheirColours) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta\nepsilon"})));
    const wxImage image = drawToImage(editor);
    int blocks = 0;
    for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock(), ++blocks) {
        int images = 0;
        for (const auto& token : b->getStyledText().getTokens())
            images += token->getCache() && token->getCache()->isValid() ? 1 : 0;
        EXPECT_EQ(images, int(b->getStyledText().getTokens().size())) << blocks;
    }
    EXPECT_EQ(blocks, 3);
    // Drawn through the images' masks: black text on the editor's background.
    EXPECT_GT(inkIn(image, textArea(editor)), 20);
    EXPECT_EQ(katest::pixelOf(image, textArea(editor).x + 1, 2),
              editor->determineBackgroundColor());
}

TEST_F(EditorPaintTest, ParagraphNumbersDarkenUnderThePointerAndTheCaretIsALine) {
    Editor* editor = makeEditor(0x430);
    ASSERT_TRUE(show());
    auto text = makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta"}));
    fill(editor, text);
    drawToImage(editor);
    ASSERT_EQ(editor->getParagraphNumbers().size(), 2u);
    const wxRect first = editor->getParagraphNumbers()[0].rect;
    const wxRect second = editor->getParagraphNumbers()[1].rect;

    const auto darkest = &EditorPaintTest::darkestIn;
    wxImage image = drawToImage(editor);
    const int greyFirst = darkest(image, first);
    const int greySecond = darkest(image, second);
    EXPECT_GT(greyFirst, 120); // not black without the pointer
    EXPECT_LT(greyFirst, 3 * 235);
    editor->overridePointer(wxPoint(first.x + first.width / 2, first.y + first.height / 2));
    image = drawToImage(editor);
    EXPECT_LT(darkest(image, first), greyFirst - 100);
    EXPECT_EQ(darkest(image, second), greySecond);

    // The caret: a one-pixel black line while the editor is active and the blink is on.
    editor->overridePointer(wxPoint(-1, -1));
    editor->setCaretPosition(6, text, false);
    image = drawToImage(editor);
    const wxRect caret = editor->getPaintedCaretRect();
    ASSERT_GT(caret.height, 5);
    EXPECT_FALSE(editor->isCaretShown());
    const int before = countNear(image, caret, *wxBLACK, 10);
    editor->activate(true);
    image = drawToImage(editor);
    // One pixel wide: its column is black (the line's end pixel may be left out), the columns
    // beside it are not.
    EXPECT_GE(countNear(image, caret, *wxBLACK, 10), caret.height - 1);
    EXPECT_LT(countNear(image, wxRect(caret.x - 1, caret.y, 1, caret.height), *wxBLACK, 10), 3);
    EXPECT_GT(caret.height, before);
    // The space left of "beta" stays background beside the line.
    EXPECT_EQ(katest::pixelOf(image, caret.x - 2, caret.y + caret.height / 2),
              editor->determineBackgroundColor());
}

TEST_F(EditorPaintTest, TheRealPointerDarkensANumberUntilItLeavesTheWindow) {
    // The pointer the paint reads comes from the window's motion and leave events: a number
    // left dark after the pointer went away, or never darkened under it, shows a stale pointer.
    Editor* editor = makeEditor(0x430);
    ASSERT_TRUE(show());
    auto text = makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta"}));
    fill(editor, text);
    drawToImage(editor);
    ASSERT_EQ(editor->getParagraphNumbers().size(), 2u);
    const wxRect first = editor->getParagraphNumbers()[0].rect;
    auto darkest = [&](const wxRect& rect) { return darkestIn(drawToImage(editor), rect); };
    wxUIActionSimulator sim;
    const wxPoint outside = frame->GetScreenRect().GetBottomRight() + wxPoint(60, 60);
    sim.MouseMove(outside);
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == outside; }));
    katest::processEvents();
    const int light = darkest(first);

    struct Step {
        const char* name;
        wxPoint screen;
        bool dark;
    };
    const std::vector<Step> steps = {
        {"over the first number", editor->ClientToScreen(first.GetPosition() + first.GetSize() / 2),
         true},
        {"out of the window", outside, false},
        {"back over it", editor->ClientToScreen(first.GetPosition() + first.GetSize() / 2), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        sim.MouseMove(step.screen);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == step.screen; }));
        EXPECT_TRUE(katest::waitFor([&] { return (darkest(first) < light - 100) == step.dark; }));
    }
    sim.MouseMove(outside);
    katest::waitFor([&] { return wxGetMousePosition() == outside; });
}

TEST_F(EditorPaintTest, TheScrollBarAndTheViewFollowEachOther) {
    Editor* editor = makeEditor(0x430);
    ASSERT_TRUE(show());
    ScrollBar* bar = editor->getScrollBar();
    fill(editor, makeText(u"T", u"short"));
    // The bar keeps its room; it scrolls only while the text is higher than the window.
    frame->GetSizer()->Detach(editor);
    editor->SetSize(wxSize(600, 40));
    ASSERT_TRUE(katest::waitFor([&] { return editor->GetClientSize().y == 40; }));
    EXPECT_TRUE(bar->isActive());
    editor->SetSize(wxSize(600, 500));
    ASSERT_TRUE(katest::waitFor([&] { return editor->GetClientSize().y == 500; }));
    EXPECT_FALSE(bar->isActive());
    EXPECT_TRUE(bar->IsShown());
    kastr content;
    for (int i = 0; i < 200; ++i)
        content += u"paragraph of some words\u2029";
    fill(editor, makeText(u"L", content));
    ASSERT_GT(editor->getModel().getContentSize().height, 3 * editor->GetClientSize().y);
    EXPECT_TRUE(bar->isActive());

    // The bar scrolls the view (through its scroll event).
    bar->setScrollPosition(300, ScrollBar::SCROLL_PLAIN);
    EXPECT_TRUE(katest::waitFor([&] { return editor->getModel().getScrollPosition() == 300; }));
    EXPECT_EQ(editor->getModel().getViewRect().y, 300);
    // The view's own scrolling moves the bar.
    editor->getModel().scrollTo(120, 1);
    EXPECT_EQ(bar->getScrollPosition(), 120);
    // Clamped to the content's end.
    bar->setScrollPosition(1000000, ScrollBar::SCROLL_PLAIN);
    const int end = editor->getModel().getContentSize().height - editor->GetClientSize().y;
    EXPECT_TRUE(katest::waitFor([&] { return editor->getModel().getScrollPosition() == end; }));
    // Painted from the block at the view's top: the paragraphs near the end.
    drawToImage(editor);
    ASSERT_FALSE(editor->getParagraphNumbers().empty());
    EXPECT_GT(editor->getParagraphNumbers().front().number, 150);
}

TEST_F(EditorPaintTest, TheTextFieldZoomAndTheBackgroundColour) {
    Editor* editor = makeEditor();
    editor->resetZoomToKaTextCtrl();
    const double expected = std::clamp(double(Fonts::getFont(FontName::TEXT)->GetPointSize()) /
                                           Fonts::getFont(FontName::EDITOR)->GetPointSize(),
                                       1.0, 2.5);
    EXPECT_NEAR(editor->getZoom(), expected, 1e-9);
    editor->SetBackgroundColour(wxColour(10, 20, 30));
    EXPECT_EQ(editor->getScrollBar()->GetBackgroundColour(), wxColour(10, 20, 30));
}

TEST_F(EditorPaintTest, ARoundedBackgroundLeavesItsCornersAndAScrollBarOfAnotherColour) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", u"short"));
    const wxColour background = editor->determineBackgroundColor();
    const wxColour cleared(200, 0, 200); // what the image holds where nothing paints
    const wxSize size = editor->GetClientSize();
    ScrollBar* bar = editor->getScrollBar();
    ASSERT_TRUE(bar->IsShown()) << "the editor keeps the bar's space";
    const int barLeft = size.x - bar->GetSize().x;
    ASSERT_GT(barLeft, size.x / 2);
    const auto draw = [&] { return drawToImage(editor, wxDefaultSize, cleared); };
    // The edges are antialiased: a pixel counts as painted when it comes near the colour.
    const auto near = [](const wxImage& image, const wxPoint& at, const wxColour& colour) {
        return countNear(image, wxRect(at, wxSize(1, 1)), colour, 40) == 1;
    };

    // Without a radius the whole window is filled, the bar's strip too.
    wxImage image = draw();
    for (const wxPoint at : {wxPoint(0, 0), wxPoint(size.x - 1, 0), wxPoint(size.x - 1, size.y - 1),
                             wxPoint(0, size.y - 1)})
        EXPECT_TRUE(near(image, at, background)) << at.x << "," << at.y;

    editor->getStyles()->setScaledBorderRadius(BaseSize<int>(12));
    ASSERT_GE(editor->getStyles()->getScaledBorderRadius(), 12);
    struct Case {
        const char* name;
        wxColour barColour;
        int right; // the rounded rectangle's right edge
    };
    for (const Case& c : {Case{"bar in the editor's colour", background, size.x},
                          Case{"bar of its own colour", wxColour(30, 90, 30), barLeft}}) {
        SCOPED_TRACE(c.name);
        bar->SetBackgroundColour(c.barColour);
        image = draw();
        // The corners stay unpainted; the edges' middles and the inside are the background.
        for (const wxPoint at : {wxPoint(0, 0), wxPoint(c.right - 1, 0),
                                 wxPoint(c.right - 1, size.y - 1), wxPoint(0, size.y - 1)})
            EXPECT_TRUE(near(image, at, cleared)) << at.x << "," << at.y;
        for (const wxPoint at : {wxPoint(c.right / 2, 0), wxPoint(c.right - 1, size.y / 2),
                                 wxPoint(c.right / 2, size.y - 1), wxPoint(0, size.y / 2),
                                 wxPoint(c.right / 2, size.y / 2)})
            EXPECT_TRUE(near(image, at, background)) << at.x << "," << at.y;
        // Right of the rectangle the bar paints itself.
        if (c.right < size.x) {
            EXPECT_TRUE(near(image, wxPoint((c.right + size.x) / 2, size.y / 2), cleared));
        }
    }
    // The text is still drawn over it.
    EXPECT_GT(inkIn(image, textArea(editor)), 20);
}

TEST_F(EditorPaintTest, AHighlightedPinEditorPaintsAndGivesItsBarTheHighlightColour) {
    auto* editor = new Editor(frame, wxID_ANY, Theme::COMMENT_PIN);
    frame->GetSizer()->Add(editor, 1, wxEXPAND);
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", u"pinned"));
    const wxColour normal = COMMENT_AREA_BG_CLR;
    const wxColour highlighted = PINBOARD_SELECTION_CLR;
    ASSERT_NE(normal, highlighted);
    const wxPoint inside(editor->GetClientSize().x / 2, editor->GetClientSize().y - 3);
    EXPECT_EQ(editor->determineBackgroundColor(), normal);
    EXPECT_EQ(katest::pixelOf(drawToImage(editor), inside), normal);
    editor->setHighlighted(true);
    EXPECT_EQ(editor->determineBackgroundColor(), highlighted);
    EXPECT_EQ(editor->getScrollBar()->GetBackgroundColour(), highlighted);
    EXPECT_EQ(katest::pixelOf(drawToImage(editor), inside), highlighted);
    editor->setHighlighted(false);
    EXPECT_EQ(editor->determineBackgroundColor(), normal);
    EXPECT_EQ(editor->getScrollBar()->GetBackgroundColour(), normal);
    EXPECT_EQ(katest::pixelOf(drawToImage(editor), inside), normal);
}

TEST_F(EditorPaintTest, NoBlockIsDrawnWhileDirty) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta"})));
    ASSERT_GT(inkIn(drawToImage(editor), textArea(editor)), 20);
    editor->getModel().getStartBlock()->setDirty();
    ASSERT_TRUE(editor->isDirty());
    const wxImage image = drawToImage(editor);
    EXPECT_EQ(inkIn(image, wxRect(editor->GetClientSize())), 0);
    EXPECT_TRUE(editor->getParagraphNumbers().empty());
    EXPECT_EQ(katest::pixelOf(image, 100, 100), editor->determineBackgroundColor());
}

TEST_F(EditorPaintTest, AWidthChangeReRendersAllAndAHeightChangeNothing) {
    Editor* editor = makeEditor();
    frame->GetSizer()->Detach(editor);
    editor->SetSize(wxSize(600, 300));
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta"})));
    katest::processEvents();
    const int renders = editor->getRenderCount();
    editor->SetSize(wxSize(600, 420));
    ASSERT_TRUE(katest::waitFor([&] { return editor->GetClientSize().y == 420; }));
    katest::processEvents();
    EXPECT_EQ(editor->getRenderCount(), renders);
    editor->SetSize(wxSize(500, 420));
    ASSERT_TRUE(katest::waitFor([&] { return editor->getRenderCount() == renders + 1; }));
    EXPECT_EQ(editor->getModel().getViewRect().width,
              500 - editor->getModel().getMargins().left - editor->getModel().getMargins().right);
}

TEST_F(EditorPaintTest, MemoPaddingsAndTheHandleSizeOfTheCreatorScaleWithTheDensity) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta"})));
    const EditorModel& model = editor->getModel();
    const auto expectSizes = [&](double factor) {
        EXPECT_EQ(model.getBlockSizes().memoHorizontalPadding, std::lround(4 * factor));
        EXPECT_EQ(model.getBlockSizes().memoBottomPadding, std::lround(21 * factor));
        EXPECT_EQ(model.getPassageHandler()->getHandleSize(), std::lround(11 * factor));
    };
    const double factor = editor->getScaleFactor();
    int renders = editor->getRenderCount();
    editor->setHorizontalMemoPaddingBase(BaseSize<int>(4));
    EXPECT_EQ(editor->getRenderCount(), ++renders) << "the blocks are laid out again";
    editor->setVerticalMemoPaddingBase(BaseSize<int>(21));
    EXPECT_EQ(editor->getRenderCount(), ++renders);
    editor->setPassageHandlerRectBase(BaseSize<int>(11));
    expectSizes(factor);

    PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
    wxDPIChangedEvent event(wxSize(96, 96), wxSize(192, 192));
    event.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(event);
    PPISupport::setDensitySource({});
    ASSERT_DOUBLE_EQ(editor->getScaleFactor(), 2.0);
    expectSizes(2.0);
}

TEST_F(EditorPaintTest, ADensityFactorOfTwoDoublesTheSizesAndLaysOutOnce) {
    Editor* editor = makeEditor();
    ASSERT_TRUE(show());
    fill(editor, makeText(u"T", katest::paragraphs({u"alpha beta gamma", u"delta"})));
    const int gap = editor->getParagraphNumberGap();
    const int mark = editor->getUnderlineMarkHeight();
    const int left = editor->getModel().getMargins().left;
    const int renders = editor->getRenderCount();

    PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
    wxDPIChangedEvent event(wxSize(96, 96), wxSize(192, 192));
    event.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(event);
    PPISupport::setDensitySource({});

    EXPECT_EQ(editor->getParagraphNumberGap(), 2 * gap);
    EXPECT_EQ(editor->getUnderlineMarkHeight(), 2 * mark);
    EXPECT_EQ(editor->getModel().getMargins().left, 2 * left);
    EXPECT_EQ(editor->getModel().getStartBlock()->getMarkHeight(), 2 * mark);
    EXPECT_EQ(editor->getRenderCount(), renders + 1);
    EXPECT_GT(inkIn(drawToImage(editor), textArea(editor)), 20);
}

} // namespace

// A coding's change and cleared selections ask for a repaint of their lines only, and a paint
// clipped to what was asked leaves the same picture as a whole paint of the new state.
class EditorPartialRepaintTest : public EditorPaintTest {
protected:
    /// Paints the editor into the bitmap, limited to the area (empty: all of it).
    static void paintInto(Editor* editor, wxBitmap& bitmap, const wxRect& area) {
        wxMemoryDC dc(bitmap);
        if (!area.IsEmpty())
            dc.SetClippingRegion(area);
        DrawingSupportContext context;
        context.dc = &dc;
        editor->setDrawingContext(&context);
        editor->draw();
        editor->setDrawingContext(nullptr);
    }
    /// Moves the picture's rows from `top` down by `shift` as the editor moves its own.
    static void moveRows(wxBitmap& bitmap, int top, int shift) {
        const wxSize size = bitmap.GetSize();
        wxBitmap moved(size.x, size.y, 24);
        {
            wxMemoryDC from(bitmap);
            wxMemoryDC to(moved);
            to.Blit(0, 0, size.x, size.y, &from, 0, 0);
            const int cut = std::max({0, -top, -(top + shift)});
            const int rows = size.y - std::max(top + cut, top + cut + shift);
            if (rows > 0)
                to.Blit(0, top + cut + shift, size.x, rows, &from, 0, top + cut);
        }
        bitmap = moved;
    }
    static int differingPixels(const wxImage& a, const wxImage& b) {
        int differing = 0;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                    a.GetBlue(x, y) != b.GetBlue(x, y))
                    ++differing;
        return differing;
    }
};

TEST_F(EditorPartialRepaintTest, CodingChangesAndClearedSelectionsRepaintTheirLinesOnly) {
    Editor* editor = makeEditor(0x434);
    ASSERT_TRUE(show());
    kastr content;
    for (int i = 0; i < 30; ++i)
        content += kastr(i ? u"\u2029" : u"") +
                   u"paragraph with words enough to wrap across the width of the editor once it "
                   u"is narrow, and some more words behind them all, then a few more again";
    auto text = makeText(u"T", content);
    auto code = std::make_shared<Code>(u"Red", project);
    code->setColour(CoreColour(220, 20, 20));
    CodeRegistry::insert(code);
    auto other = std::make_shared<Code>(u"Blue", project);
    other->setColour(CoreColour(20, 20, 220));
    CodeRegistry::insert(other);
    fill(editor, text);
    const wxSize size = editor->GetClientSize();
    // Inside the third paragraph, shown near the window's top.
    const int start = text->getParaStartPosition(2) + 10;
    const Range range(start, 12);
    std::shared_ptr<Coding> coding;

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a new coding", [&] { coding = PassageCommand::executeNewCoding(text, range, code); }},
        {"its code changed", [&] { PassageCommand::executeSetCode(coding, other); }},
        {"the coding undone", [&] { CommandRegistry::undo(project); }},
        {"selections cleared",
         [&] {
             EditorModel& model = editor->getModel();
             model.clearSelections();
             model.addSelection(text, range);
             model.addSelection(text, Range(text->getParaStartPosition(4) + 3, 20));
             model.selectCurrentSelection();
             wxBitmap scratch(size.x, size.y, 24);
             paintInto(editor, scratch, wxRect());
             model.clearSelections();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each whole paint on a cleared picture (the rounded corners blend with what lies
        // below them); the partial paint goes over the picture before the change.
        wxImage before = drawToImage(editor, size);
        EXPECT_TRUE(editor->getRequestedRepaint().IsEmpty());
        wxBitmap bitmap(before);
        c.change();
        const wxRect asked = editor->getRequestedRepaint();
        ASSERT_FALSE(asked.IsEmpty());
        EXPECT_EQ(asked.width, size.x);
        EXPECT_LT(asked.height, size.y / 2);
        // The changed lines lie in the box.
        int top = 0;
        Block* block = editor->getModel().getBlockAt(editor->getModel().getScrollPosition(), top);
        while (block && block->getEnd() < start) {
            top += block->getSize().height;
            block = block->getNextBlock();
        }
        ASSERT_NE(block, nullptr);
        const CoreRect caret = block->getCaretRectOn(start);
        const int lineY = top - editor->getModel().getScrollPosition() + caret.y;
        EXPECT_TRUE(asked.Contains(wxPoint(size.x / 2, lineY + caret.height / 2)));
        paintInto(editor, bitmap, asked);
        const wxImage partial = bitmap.ConvertToImage();
        EXPECT_EQ(differingPixels(partial, drawToImage(editor, size)), 0);
    }
}

namespace {

/// One key press as the toolkit delivers it: key down, then, unless taken, the character.
void pressKey(Editor* editor, int code, wxChar unicode = WXK_NONE) {
    const auto make = [&](wxEventType type) {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.m_uniChar = unicode;
        event.SetEventObject(editor);
        return event;
    };
    wxKeyEvent down = make(wxEVT_KEY_DOWN);
    down.Skip(false);
    editor->onKeyDown(down);
    if (down.GetSkipped()) {
        wxKeyEvent character = make(wxEVT_CHAR);
        editor->onChar(character);
    }
    wxKeyEvent up = make(wxEVT_KEY_UP);
    editor->onKeyUp(up);
}

kastr wrappingParagraphs(int count) {
    kastr content;
    for (int i = 0; i < count; ++i)
        content += kastr(i ? u"\u2029" : u"") +
                   u"a paragraph with words enough to wrap across the width of the editor, and "
                   u"some more words behind them all, then a few more again to end it";
    return content;
}

} // namespace

// Typing, deleting, breaking lines, moving the caret and coding, each repainting only what it
// asked for over the picture the earlier repaints left: after every one of 200 random edits the
// picture equals a whole paint of the editor, with the token images kept between the paints.
TEST_F(EditorPartialRepaintTest, TwoHundredRandomEditsPaintAsAWholePaint) {
    Editor* editor = makeEditor(0x434);
    ASSERT_TRUE(show());
    auto text = makeText(u"T", wrappingParagraphs(30));
    auto code = std::make_shared<Code>(u"Red", project);
    code->setColour(CoreColour(220, 20, 20));
    CodeRegistry::insert(code);
    for (int i = 0; i < 12; ++i)
        PassageCommand::executeNewCoding(text, Range(text->getParaStartPosition(i) + 5 + i, 30),
                                         code);
    fill(editor, text);
    editor->activate(true);
    editor->setCaretPosition(text->getParaStartPosition(2) + 20, text, false);
    const wxSize size = editor->GetClientSize();
    wxBitmap screen(drawToImage(editor, size));
    ASSERT_TRUE(editor->getRequestedRepaint().IsEmpty());

    std::mt19937 random(163);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    // Somewhere in the first paragraphs, which the window shows.
    const auto shownPosition = [&] {
        const int paragraph = pick(0, 5);
        return text->getParaStartPosition(paragraph) + pick(1, 60);
    };
    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Edit> edits = {
        {"a letter typed",
         [&] {
             editor->typeText(kastr(1, char16_t(u'a' + pick(0, 25))));
             editor->writeBuffer();
         }},
        {"a word typed",
         [&] {
             editor->typeText(u"word ");
             editor->writeBuffer();
         }},
        {"Backspace", [&] { pressKey(editor, WXK_BACK); }},
        {"Delete", [&] { pressKey(editor, WXK_DELETE); }},
        {"Return", [&] { pressKey(editor, WXK_RETURN, WXK_RETURN); }},
        {"the caret moved", [&] { editor->setCaretPosition(shownPosition(), text, true); }},
        {"a coding at the caret",
         [&] {
             const int at = editor->getCaretLocation()->position;
             PassageCommand::executeNewCoding(text, Range(std::max(0, at - 4), 8), code);
         }},
        {"an undo", [&] { CommandRegistry::undo(project); }},
    };
    int partial = 0;
    for (int i = 0; i < 200; ++i) {
        // Typing and deleting most of the time, as a transcriber does.
        const int roll = pick(0, 19);
        const Edit& edit = edits[roll < 6    ? 0
                                 : roll < 8  ? 1
                                 : roll < 11 ? 2
                                 : roll < 12 ? 3
                                 : roll < 14 ? 4
                                 : roll < 17 ? 5
                                 : roll < 19 ? 6
                                             : 7];
        SCOPED_TRACE(testing::Message() << "edit " << i << ": " << edit.name);
        edit.run();
        // The rows the editor moved in its picture move here too, before the parts are drawn.
        for (const auto& [top, shift] : editor->getRequestedMoves())
            moveRows(screen, top, shift);
        const wxRect asked = editor->getRequestedRepaint();
        if (!asked.IsEmpty()) {
            // The part to paint starts from the cleared background, as the whole paint does
            // (the rounded corners blend with what lies below them).
            {
                wxMemoryDC dc(screen);
                dc.SetBrush(*wxBLACK_BRUSH);
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.DrawRectangle(asked);
            }
            paintInto(editor, screen, asked);
        }
        partial += !asked.IsEmpty() && asked.height < size.y ? 1 : 0;
        ASSERT_EQ(differingPixels(screen.ConvertToImage(), drawToImage(editor, size)), 0);
    }
    // Most edits repainted a part of the window only.
    EXPECT_GT(partial, 100);
    EXPECT_NE(text->getContent(), wrappingParagraphs(30));
}

// A scroll moves the window's last picture and draws only what it uncovered, the paragraph
// number held at the view's top (in an editor that shows numbers) and what lies under the
// pointer: after each of 120 random scrolls through the bar and through the view, some with a
// coding changed in the same frame, the display shows what a whole paint of the editor shows,
// with paragraph numbers and without.
TEST_F(EditorPartialRepaintTest, ScrolledPicturesShowWhatAWholePaintShows) {
    ASSERT_TRUE(show());
    auto text = makeText(u"T", wrappingParagraphs(80));
    auto code = std::make_shared<Code>(u"Red", project);
    code->setColour(CoreColour(220, 20, 20));
    CodeRegistry::insert(code);
    // Without paragraph numbers nothing is held at the view's top.
    const std::vector<std::pair<const char*, int>> styles = {{"paragraph numbers", 0x430},
                                                             {"no paragraph numbers", 0x434}};
    for (const auto& [name, style] : styles) {
        SCOPED_TRACE(name);
        Editor* editor = makeEditor(style);
        frame->Layout();
        fill(editor, text);
        const wxSize size = editor->GetClientSize();
        EditorModel& model = editor->getModel();
        ScrollBar* bar = editor->getScrollBar();
        ASSERT_GT(model.getContentSize().height, 4 * size.y);
        // Over the paragraph numbers' column halfway down: the number there darkens.
        const int numberX = model.getMargins().left - editor->getParagraphNumberGap() - 4;
        editor->overridePointer(wxPoint(numberX, size.y / 2));
        const auto showsWholePaint = [&] {
            // The bar paints itself over the window's right edge.
            const wxRect compared(0, 0, size.x - (bar->IsShown() ? bar->GetSize().x : 0), size.y);
            const wxImage whole = drawToImage(editor, size).GetSubImage(compared);
            return katest::waitForScreen(editor, [&](const wxImage& shown) {
                return shown.GetSize() == size &&
                       differingPixels(shown.GetSubImage(compared), whole) == 0;
            });
        };
        ASSERT_TRUE(showsWholePaint());

        std::mt19937 random(1163);
        const auto pick = [&](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(random);
        };
        const int line = std::max(1, model.getScrollLineHeight());
        int scrolled = 0;
        for (int i = 0; i < 120; ++i) {
            SCOPED_TRACE(testing::Message() << "scroll " << i);
            // Mostly a few lines down, as the wheel goes; now and then up, or a screen and more.
            const int roll = pick(0, 9);
            const int lines = roll < 6 ? pick(1, 6) : roll < 9 ? -pick(1, 6) : pick(-60, 60);
            const int before = model.getScrollPosition();
            if (pick(0, 3) == 0) {
                // A coding in the view changes its lines within the frame of the scroll.
                int top = 0;
                const Block* shown = model.getBlockAt(before + size.y / 3, top);
                ASSERT_NE(shown, nullptr);
                PassageCommand::executeNewCoding(text, Range(shown->getStart() + pick(0, 40), 25),
                                                 code);
            }
            if (pick(0, 1))
                bar->setScrollPosition(before + lines * line,
                                       ScrollBar::SCROLL_PLAIN | ScrollBar::SCROLL_WITH_AREA);
            else
                model.scrollTo(before + lines * line, 1);
            scrolled += model.getScrollPosition() != before ? 1 : 0;
            ASSERT_TRUE(showsWholePaint());
        }
        EXPECT_GT(scrolled, 90);
        frame->GetSizer()->Detach(editor);
        editor->Destroy();
    }
}

namespace {

/// The transcription mode with timestamps at each paragraph's start and end and a speaker on
/// Enter, in preferences of the test's own; the preferences and mode before come back after.
class TranscriptionSettings {
public:
    explicit TranscriptionSettings(const char* file)
        : prefs(wxString(std::getenv("HOME")) + "/" + file), previousPrefs(mainPrefs) {
        mainPrefs = &prefs;
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        previousMode = modes->getMode();
        modes->enabledMode(TRANSCRIPTION);
        modes->setMode(TRANSCRIPTION);
        prefs.ChangePref(PREFID_TIMESTAMP_ON_ENTER, true);
        prefs.ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, PREFOPT_TIMESTAMP_ON_PARA_START_AND_END);
        prefs.ChangePref(PREFID_PERSON_ON_ENTER, true);
    }
    ~TranscriptionSettings() {
        mainPrefs = previousPrefs;
        if (previousMode != NO_MODE)
            GlobalSwitch::getInstance()->setMode(previousMode);
    }
    TranscriptionSettings(const TranscriptionSettings&) = delete;
    TranscriptionSettings& operator=(const TranscriptionSettings&) = delete;

private:
    PreferenceManager prefs;
    PreferenceManager* previousPrefs;
    GlobalMode previousMode = NO_MODE;
};

} // namespace

// Return with its timestamps and a speaker change, Delete joining two paragraphs, typing and
// undo move the lines below the edited block as painted and draw that block and the paragraph
// numbers' column anew; Return on the window's last line scrolls as well. After each of 100
// random edits through the window's own paints, the display shows what a whole paint shows.
TEST_F(EditorPartialRepaintTest, LinesMovedBelowAnEditShowWhatAWholePaintShows) {
    const TranscriptionSettings transcribing("moved-lines-prefs.txt");

    Editor* editor = makeEditor(0x430);
    ASSERT_TRUE(show());
    constexpr int PARAGRAPHS = 40;
    kastr content;
    for (int i = 0; i < PARAGRAPHS; ++i)
        content += kastr(i ? u"\u2029" : u"") + PERSON_STRING +
                   u"a speaker's words enough to wrap across the editor's width, then a few more";
    auto text = makeText(u"T", content);
    std::vector<int> turns;
    for (int i = 0; i < PARAGRAPHS; ++i)
        turns.push_back(i % 2);
    katest::addSpeakerTurns(text, project, {u"Anna", u"Ben"}, turns);
    auto code = std::make_shared<Code>(u"Red", project);
    code->setColour(CoreColour(220, 20, 20));
    CodeRegistry::insert(code);
    for (int i = 0; i < PARAGRAPHS; i += 3)
        PassageCommand::executeNewCoding(text, Range(text->getParaStartPosition(i) + 8, 30), code);
    fill(editor, text);
    EditorModel& model = editor->getModel();
    model.setLastPlayerMediaProvider(text);
    model.setMediaTime(754000);
    editor->activate(true);
    editor->setCaretPosition(text->getParaStartPosition(2) + 20, text, false);
    const wxSize size = editor->GetClientSize();
    ScrollBar* bar = editor->getScrollBar();
    ASSERT_GT(model.getContentSize().height, 2 * size.y);
    // Over the paragraph numbers' column low in the window: the number there darkens.
    const int numberX = model.getMargins().left - editor->getParagraphNumberGap() - 4;
    editor->overridePointer(wxPoint(numberX, size.y * 3 / 4));
    const auto showsWholePaint = [&] {
        const wxRect compared(0, 0, size.x - (bar->IsShown() ? bar->GetSize().x : 0), size.y);
        const wxImage whole = drawToImage(editor, size).GetSubImage(compared);
        return katest::waitForScreen(editor, [&](const wxImage& shown) {
            return shown.GetSize() == size &&
                   differingPixels(shown.GetSubImage(compared), whole) == 0;
        });
    };
    ASSERT_TRUE(showsWholePaint());

    std::mt19937 random(2163);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    // A block the window shows, found by its height in the window.
    const auto blockAt = [&](int y) {
        int top = 0;
        return model.getBlockAt(model.getScrollPosition() + y, top);
    };
    const auto caretTo = [&](int position) { editor->setCaretPosition(position, text, true); };
    // Each edit's caret is placed and painted first, as the user sees it before the key.
    struct Edit {
        const char* name;
        std::function<void()> place;
        std::function<void()> run;
    };
    const auto returnKey = [&] { pressKey(editor, WXK_RETURN, WXK_RETURN); };
    const std::vector<Edit> edits = {
        {"Return in a shown paragraph",
         [&] {
             const Block* block = blockAt(pick(0, size.y / 2));
             caretTo(block->getStart() + pick(3, std::max(3, block->getLength() - 1)));
         },
         returnKey},
        {"Return on the last shown line", [&] { caretTo(blockAt(size.y - 4)->getEnd()); },
         returnKey},
        {"Delete at a paragraph's end",
         [&] { caretTo(blockAt(pick(size.y / 4, size.y / 2))->getEnd()); },
         [&] { pressKey(editor, WXK_DELETE); }},
        {"a word typed",
         {},
         [&] {
             editor->typeText(u"word ");
             editor->writeBuffer();
         }},
        {"an undo", {}, [&] { CommandRegistry::undo(project); }},
    };
    int moved = 0;
    for (int i = 0; i < 100; ++i) {
        const Edit& edit = edits[static_cast<std::size_t>(pick(0, 4))];
        SCOPED_TRACE(testing::Message() << "edit " << i << ": " << edit.name);
        ASSERT_NE(blockAt(0), nullptr);
        if (edit.place) {
            edit.place();
            ASSERT_TRUE(showsWholePaint());
        }
        edit.run();
        moved += editor->getRequestedMoves().empty() ? 0 : 1;
        ASSERT_TRUE(showsWholePaint());
    }
    // Most height changes moved the rows below them.
    EXPECT_GT(moved, 30);
}

// The caret in an empty paragraph reaches below its short block into the rows of the next one:
// an edit there that moves the rows below carries nothing of it along. After each edit, made
// through the editor's keys with the caret shown, the display shows what a whole paint shows,
// the caret included.
TEST_F(EditorPartialRepaintTest, EditsAtACaretInAnEmptyParagraphLeaveNoCaretBehind) {
    Editor* editor = makeEditor(0x430);
    ASSERT_TRUE(show());
    const wxSize size = editor->GetClientSize();
    ScrollBar* bar = editor->getScrollBar();
    const auto showsWholePaint = [&] {
        const wxRect compared(0, 0, size.x - (bar->IsShown() ? bar->GetSize().x : 0), size.y);
        const wxImage whole = drawToImage(editor, size).GetSubImage(compared);
        return katest::waitForScreen(editor, [&](const wxImage& shown) {
            return shown.GetSize() == size &&
                   differingPixels(shown.GetSubImage(compared), whole) == 0;
        });
    };
    struct Case {
        const char* name;
        int paragraph;
        std::function<void()> edit;
    };
    const auto returnKey = [&] { pressKey(editor, WXK_RETURN, WXK_RETURN); };
    const std::vector<Case> cases = {
        {"Return in an empty paragraph", 1, returnKey},
        {"Return twice in an empty paragraph", 1,
         [&] {
             returnKey();
             returnKey();
         }},
        {"Return in the second of two empty paragraphs", 2, returnKey},
        {"a letter typed into an empty paragraph", 1,
         [&] {
             pressKey(editor, 'x', 'x');
             editor->writeBuffer();
         }},
        {"Delete in an empty paragraph", 1, [&] { pressKey(editor, WXK_DELETE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = makeText(u"T", katest::paragraphs({u"first words", u"", u"", u"fourth words",
                                                       u"fifth words", u"sixth words"}));
        fill(editor, text);
        editor->activate(true);
        editor->setCaretPosition(text->getParaStartPosition(c.paragraph), text, true);
        ASSERT_TRUE(editor->isCaretVisible());
        ASSERT_TRUE(showsWholePaint()) << "before the edit";
        EditorModel& model = editor->getModel();
        const Block* holder = Block::getBlockWithCaret(model.getStartBlock());
        ASSERT_NE(holder, nullptr);
        const int holderBottom =
            model.getBlockTop(holder) - model.getScrollPosition() + holder->getSize().height;
        ASSERT_GT(editor->getPaintedCaretRect().GetBottom() + 1, holderBottom)
            << "the caret reaches below its block";
        c.edit();
        ASSERT_TRUE(showsWholePaint());
    }
}

// The hover look under a resting pointer follows what moves under it: with the pointer on a
// timestamp, a speaker, plain words or the gap between paragraphs, after each of 120 random
// scrolls, Returns and typed words through the window's own paints, the display shows what a
// whole paint shows (the timestamp or speaker now under the pointer drawn hovered, the one
// moved away drawn plain).
TEST_F(EditorPartialRepaintTest, TheHoverUnderARestingPointerFollowsTheTextMovingUnderIt) {
    const TranscriptionSettings transcribing("hover-follow-prefs.txt");

    Editor* editor = makeEditor(0x434);
    ASSERT_TRUE(show());
    constexpr int PARAGRAPHS = 60;
    kastr content;
    for (int i = 0; i < PARAGRAPHS; ++i)
        content += kastr(i ? u"\u2029" : u"") + PERSON_STRING +
                   u"a speaker's words enough to wrap across the editor's width, then more of them";
    auto text = makeText(u"T", content);
    std::vector<int> turns;
    for (int i = 0; i < PARAGRAPHS; ++i)
        turns.push_back(i % 2);
    katest::addSpeakerTurns(text, project, {u"Anna", u"Ben"}, turns);
    // Timestamps inside the lines, from the back so the positions stay where they were counted.
    for (int i = PARAGRAPHS - 1; i >= 0; --i) {
        const int start = text->getParaStartPosition(i);
        text->insertTimestamp(start + 40, 1000L * (3 * i + 2));
        text->insertTimestamp(start + 12, 1000L * (3 * i + 1));
    }
    fill(editor, text);
    EditorModel& model = editor->getModel();
    model.setLastPlayerMediaProvider(text);
    model.setMediaTime(75000);
    editor->activate(true);
    editor->setCaretPosition(text->getParaStartPosition(2) + 20, text, false);
    const wxSize size = editor->GetClientSize();
    ScrollBar* bar = editor->getScrollBar();
    ASSERT_GT(model.getContentSize().height, 3 * size.y);
    const auto showsWholePaint = [&] {
        const wxRect compared(0, 0, size.x - (bar->IsShown() ? bar->GetSize().x : 0), size.y);
        const wxImage whole = drawToImage(editor, size).GetSubImage(compared);
        return katest::waitForScreen(editor, [&](const wxImage& shown) {
            return shown.GetSize() == size &&
                   differingPixels(shown.GetSubImage(compared), whole) == 0;
        });
    };

    std::mt19937 random(3163);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const EditorModel::Margins& margins = model.getMargins();
    const int textRight = margins.left + model.getViewRect().width;
    // A window point in the text column; on a timestamp when asked and one is found.
    const auto pointInText = [&](bool onTimestamp) {
        wxPoint point(pick(margins.left, textRight - 1), pick(4, size.y - 4));
        for (int tries = 0; onTimestamp && tries < 4000; ++tries) {
            CorePoint origin;
            const CorePoint content{point.x, point.y + model.getScrollPosition()};
            if (Block* block = model.getBlockOnPoint(content, &origin);
                block &&
                block->getTimestampOn({content.x - origin.x, content.y - origin.y}).getMillis() >=
                    0)
                break;
            point = wxPoint(pick(margins.left, textRight - 1), pick(4, size.y - 4));
        }
        return point;
    };
    const auto blockAt = [&](int y) {
        int top = 0;
        return model.getBlockAt(model.getScrollPosition() + y, top);
    };
    int hoveredTimestamps = 0;
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        if (i % 3 == 0) {
            const bool onTimestamp = pick(0, 1) == 0;
            const wxPoint point = pointInText(onTimestamp);
            editor->overridePointer(point);
            ASSERT_TRUE(showsWholePaint());
            // The pointer rests where a timestamp lies: the whole paint draws it hovered.
            CorePoint origin;
            const CorePoint at{point.x, point.y + model.getScrollPosition()};
            if (Block* block = model.getBlockOnPoint(at, &origin);
                block && block->getTimestampOn({at.x - origin.x, at.y - origin.y}).getMillis() >= 0)
                ++hoveredTimestamps;
        }
        const int roll = pick(0, 9);
        const int line = std::max(1, model.getScrollLineHeight());
        if (roll < 5) {
            // Mostly a line or a few down, as the wheel goes; now and then up.
            const int lines = roll < 4 ? pick(1, 3) : -pick(1, 3);
            model.scrollTo(model.getScrollPosition() + lines * line, 1);
        } else if (roll < 8) {
            const Block* block = blockAt(pick(0, size.y / 2));
            ASSERT_NE(block, nullptr);
            editor->setCaretPosition(
                block->getStart() + pick(3, std::max(3, block->getLength() - 1)), text, true);
            ASSERT_TRUE(showsWholePaint());
            pressKey(editor, WXK_RETURN, WXK_RETURN);
        } else {
            editor->typeText(u"word ");
            editor->writeBuffer();
        }
        ASSERT_TRUE(showsWholePaint());
    }
    EXPECT_GT(hoveredTimestamps, 10);
}

// A zoom, a font and a fixed width given to an editor that has painted (its token images made)
// paint what a fresh editor given them before its text paints.
TEST_F(EditorPartialRepaintTest, ZoomFontAndFixedWidthPaintAsAFreshEditor) {
    auto text = makeText(u"T", wrappingParagraphs(12));
    wxFont larger = *Fonts::getFont(FontName::EDITOR);
    larger.SetPointSize(larger.GetPointSize() + 4);
    struct Case {
        const char* name;
        std::function<void(Editor*)> apply;
    };
    const std::vector<Case> cases = {
        {"zoom", [](Editor* e) { e->setZoom(1.6); }},
        {"font size", [&](Editor* e) { e->setFont(larger); }},
        {"fixed-width font", [](Editor* e) { e->setFont(*Fonts::getFont(FontName::EDITOR_MONO)); }},
        {"fixed width", [](Editor* e) { e->setFixedWidth(40); }},
    };
    ASSERT_TRUE(show());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor* used = makeEditor(0x434);
        frame->Layout();
        fill(used, text);
        const wxSize size = used->GetClientSize();
        const wxImage before = drawToImage(used, size);
        drawToImage(used, size);
        c.apply(used);
        const wxImage changed = drawToImage(used, size);
        EXPECT_GT(differingPixels(before, changed), 0);
        frame->GetSizer()->Detach(used);
        used->Destroy();

        Editor* fresh = makeEditor(0x434);
        frame->Layout();
        ASSERT_EQ(fresh->GetClientSize(), size);
        c.apply(fresh);
        fill(fresh, text);
        EXPECT_EQ(differingPixels(changed, drawToImage(fresh, size)), 0);
        frame->GetSizer()->Detach(fresh);
        fresh->Destroy();
    }
}

namespace {

/// Runs the editor's idle work on the lines around its view to its end.
void keptLinesPrepared(Editor* editor) {
    for (int step = 0; step < 1000 && editor->keepLinesAroundView(); ++step) {
    }
}

/// The blocks below the view, within a quarter of the window, that keep painted tokens.
int keptBlocksBelowView(Editor* editor) {
    EditorModel& model = editor->getModel();
    const int bottom = model.getScrollPosition() + editor->GetClientSize().y;
    int top = 0;
    int kept = 0;
    for (Block* b = model.getBlockAt(bottom, top);
         b && top < bottom + editor->GetClientSize().y / 4;
         top += b->getSize().height, b = b->getNextBlock())
        kept += top >= bottom && b->hasPaintedText() ? 1 : 0;
    return kept;
}

} // namespace

// With the lines kept between paints in use (the idle work gives the blocks around the view
// their images), 200 random edits, Returns with timestamps and a speaker change, and wheel
// steps through the window's own paints each leave on the display what a whole paint from
// scratch shows (every kept image dropped first), and the images kept stay within twice those
// of the visible blocks.
TEST_F(EditorPartialRepaintTest, KeptLinesPaintEditsReturnsAndWheelStepsAsAPaintFromScratch) {
    const TranscriptionSettings transcribing("kept-lines-prefs.txt");
    Editor* editor = makeEditor(0x434);
    ASSERT_TRUE(show());
    constexpr int PARAGRAPHS = 90;
    kastr content;
    for (int i = 0; i < PARAGRAPHS; ++i)
        content += kastr(i ? u"\u2029" : u"") + PERSON_STRING +
                   u"a speaker's words enough to wrap across the width of the editor, and some "
                   u"more words behind them all, then a few more again to end the turn";
    auto text = makeText(u"T", content);
    std::vector<int> turns;
    for (int i = 0; i < PARAGRAPHS; ++i)
        turns.push_back(i % 2);
    katest::addSpeakerTurns(text, project, {u"Anna", u"Ben"}, turns);
    auto code = std::make_shared<Code>(u"Red", project);
    code->setColour(CoreColour(220, 20, 20));
    CodeRegistry::insert(code);
    for (int i = 0; i < PARAGRAPHS; i += 4)
        PassageCommand::executeNewCoding(text, Range(text->getParaStartPosition(i) + 9, 30), code);
    fill(editor, text);
    EditorModel& model = editor->getModel();
    model.setLastPlayerMediaProvider(text);
    model.setMediaTime(754000);
    editor->activate(true);
    editor->setCaretPosition(text->getParaStartPosition(1) + 20, text, false);
    const wxSize size = editor->GetClientSize();
    ScrollBar* bar = editor->getScrollBar();
    ASSERT_GT(model.getContentSize().height, 4 * size.y);
    editor->overridePointer(wxPoint(size.x / 2, size.y / 2));
    constexpr unsigned SEED = 203;
    SCOPED_TRACE(testing::Message() << "seed " << SEED);
    const auto showsPaintFromScratch = [&] {
        // The window's own paint first, with what it kept; then the whole paint without.
        if (!katest::waitFor([&] { return editor->getRequestedRepaint().IsEmpty(); }))
            return false;
        const wxRect compared(0, 0, size.x - (bar->IsShown() ? bar->GetSize().x : 0), size.y);
        editor->dropKeptLines();
        const wxImage whole = drawToImage(editor, size).GetSubImage(compared);
        const bool same = katest::waitForScreen(editor, [&](const wxImage& shown) {
            return shown.GetSize() == size &&
                   differingPixels(shown.GetSubImage(compared), whole) == 0;
        });
        keptLinesPrepared(editor);
        return same;
    };
    ASSERT_TRUE(showsPaintFromScratch());

    std::mt19937 random(SEED);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const auto blockAt = [&](int y) {
        int top = 0;
        return model.getBlockAt(model.getScrollPosition() + y, top);
    };
    const int line = std::max(1, model.getScrollLineHeight());
    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    int keptShown = 0;
    const std::vector<Edit> edits = {
        {"a letter typed",
         [&] {
             editor->typeText(kastr(1, char16_t(u'a' + pick(0, 25))));
             editor->writeBuffer();
         }},
        {"Backspace", [&] { pressKey(editor, WXK_BACK); }},
        {"Return", [&] { pressKey(editor, WXK_RETURN, WXK_RETURN); }},
        {"a wheel step down",
         [&] {
             keptShown += keptBlocksBelowView(editor) > 0 ? 1 : 0;
             bar->setScrollPosition(model.getScrollPosition() + 3 * line,
                                    ScrollBar::SCROLL_PLAIN | ScrollBar::SCROLL_WITH_AREA);
         }},
        {"a wheel step up",
         [&] {
             bar->setScrollPosition(model.getScrollPosition() - 3 * line,
                                    ScrollBar::SCROLL_PLAIN | ScrollBar::SCROLL_WITH_AREA);
         }},
        {"the caret moved into the view",
         [&] {
             const Block* block = blockAt(pick(0, size.y - 20));
             ASSERT_NE(block, nullptr);
             // Behind the speaker's marker: the caret on it opens the speaker drop-down, a
             // window of its own over the editor.
             editor->setCaretPosition(block->getStart() + pick(3, std::max(3, block->getLength())),
                                      text, true);
         }},
    };
    for (int i = 0; i < 200; ++i) {
        const int roll = pick(0, 19);
        const Edit& edit = edits[roll < 5    ? 0
                                 : roll < 7  ? 1
                                 : roll < 10 ? 2
                                 : roll < 15 ? 3
                                 : roll < 17 ? 4
                                             : 5];
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << edit.name);
        edit.run();
        ASSERT_TRUE(showsPaintFromScratch());
        EXPECT_LE(editor->getKeptImageBytes(), 2 * editor->getVisibleImageBytes());
    }
    // The wheel steps uncovered blocks that kept their images from the idle work.
    EXPECT_GT(keptShown, 20);
    EXPECT_GT(editor->getVisibleImageBytes(), 0u);
}

// Wheel steps down a long text, the idle work between them: before every step the block the
// step uncovers below the view has its images (the blocks the view left behind make room for
// it), and the images kept stay within twice those of the visible blocks.
TEST_F(EditorPartialRepaintTest, KeptLinesFollowTheViewDownWithinTheirAllowance) {
    auto text = makeText(u"T", wrappingParagraphs(150));
    Editor* editor = makeEditor(0x434);
    ASSERT_TRUE(show());
    fill(editor, text);
    EditorModel& model = editor->getModel();
    const wxSize size = editor->GetClientSize();
    const int line = std::max(1, model.getScrollLineHeight());
    ASSERT_GT(model.getContentSize().height, 6 * size.y);
    int steps = 0;
    while (model.getScrollPosition() + size.y + size.y / 2 < model.getContentSize().height) {
        SCOPED_TRACE(testing::Message() << "step " << steps << " at " << model.getScrollPosition());
        drawToImage(editor, size);
        keptLinesPrepared(editor);
        const int bottom = model.getScrollPosition() + size.y;
        int top = 0;
        Block* below = model.getBlockAt(bottom, top);
        if (below && top < bottom)
            below = below->getNextBlock();
        ASSERT_NE(below, nullptr);
        EXPECT_TRUE(below->hasPaintedText());
        EXPECT_LE(editor->getKeptImageBytes(), 2 * editor->getVisibleImageBytes());
        model.scrollTo(model.getScrollPosition() + 3 * line, 1);
        ++steps;
    }
    EXPECT_GT(steps, 40);
}

// Zoom, font size, a fixed-width font, fixed width and the window's width drop what the lines
// kept: with the kept lines prepared around a scrolled view, after the change a whole paint and
// a wheel step onto the lines kept before show what a fresh editor with the change shows there.
TEST_F(EditorPartialRepaintTest, KeptLinesGoWithZoomFontFixedWidthAndWindowWidth) {
    auto text = makeText(u"T", wrappingParagraphs(60));
    wxFont larger = *Fonts::getFont(FontName::EDITOR);
    larger.SetPointSize(larger.GetPointSize() + 4);
    const wxSize frameSize = frame->GetClientSize();
    struct Case {
        const char* name;
        std::function<void(Editor*)> apply;
    };
    const std::vector<Case> cases = {
        {"zoom", [](Editor* e) { e->setZoom(1.6); }},
        {"font size", [&](Editor* e) { e->setFont(larger); }},
        {"fixed-width font", [](Editor* e) { e->setFont(*Fonts::getFont(FontName::EDITOR_MONO)); }},
        {"fixed width", [](Editor* e) { e->setFixedWidth(40); }},
        {"window width",
         [&](Editor*) {
             frame->SetClientSize(frameSize.x - 170, frameSize.y);
             frame->Layout();
         }},
    };
    ASSERT_TRUE(show());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->SetClientSize(frameSize);
        Editor* used = makeEditor(0x434);
        frame->Layout();
        ASSERT_TRUE(katest::waitFor([&] { return used->GetClientSize().x > 0; }));
        fill(used, text);
        EditorModel& model = used->getModel();
        model.scrollTo(model.getContentSize().height / 3, 1);
        const wxSize before = used->GetClientSize();
        drawToImage(used, before);
        keptLinesPrepared(used);
        ASSERT_GT(keptBlocksBelowView(used), 0);
        const int scrolled = model.getScrollPosition();
        c.apply(used);
        const bool resized = frame->GetClientSize() != frameSize;
        ASSERT_TRUE(katest::waitFor([&] { return (used->GetClientSize() != before) == resized; }));
        const wxSize size = used->GetClientSize();
        model.scrollTo(scrolled, 1);
        const wxImage changed = drawToImage(used, size);
        // A wheel step onto the rows the kept lines held before the change.
        model.scrollTo(model.getScrollPosition() + size.y / 5, 1);
        const int stepped = model.getScrollPosition();
        const wxImage steppedImage = drawToImage(used, size);
        frame->GetSizer()->Detach(used);
        used->Destroy();

        Editor* fresh = makeEditor(0x434);
        c.apply(fresh);
        frame->Layout();
        ASSERT_TRUE(katest::waitFor([&] { return fresh->GetClientSize() == size; }));
        fill(fresh, text);
        fresh->getModel().scrollTo(scrolled, 1);
        EXPECT_EQ(differingPixels(changed, drawToImage(fresh, size)), 0);
        fresh->getModel().scrollTo(stepped, 1);
        EXPECT_EQ(differingPixels(steppedImage, drawToImage(fresh, size)), 0);
        frame->GetSizer()->Detach(fresh);
        fresh->Destroy();
    }
    frame->SetClientSize(frameSize);
}

// A coding from outside may begin or end between the halves of a character outside the basic
// plane, and the summary and selection views show a coding's passage from its borders: the
// character is drawn whole, exactly as where the border lies at the character's start or end.
// Both editors are read from the display (one glyph or a box where the font has none, against
// two broken halves).
TEST_F(EditorPaintTest, ACharacterCutByABorderIsDrawnWhole) {
    wxUIActionSimulator sim;
    const wxPoint away = frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40);
    sim.MouseMove(away);
    Editor* cut = makeEditor(0x434);
    Editor* whole = makeEditor(0x434);
    // The focus rests on neither editor, so that no caret shows in one of them only.
    auto* elsewhere = new wxButton(frame, wxID_ANY, "x");
    frame->GetSizer()->Add(elsewhere);
    ASSERT_TRUE(show());
    elsewhere->SetFocus();
    ASSERT_TRUE(katest::waitFor([elsewhere] { return elsewhere->HasFocus(); }));
    ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
    auto code = std::make_shared<Code>(u"Red", project);
    code->setColour(CoreColour(220, 20, 20));
    CodeRegistry::insert(code);
    // a0 b1 pair2-3 c4 d5 blank6 e7 f8 blank9 PAR10, then the line twice with a pair at 13-14
    const kastr E = u"\U0001F600";
    const kastr line = u"ab" + E + u"cd ef ";
    const kastr content = line + PAR_SIGN + line + line;
    struct Case {
        const char* name;
        Range shownCut, codedCut, shownWhole, codedWhole;
    };
    const Range all(0, 0);
    const Range none = Range::NULL_RANGE;
    const std::vector<Case> cases{
        {"a coding that starts inside", all, Range(3, 4), all, Range(2, 5)},
        {"a coding that ends inside", all, Range(0, 3), all, Range(0, 4)},
        {"a coding over the second half only", all, Range(3, 1), all, Range(2, 2)},
        {"a passage shown from inside", Range(3, 6), none, Range(2, 7), none},
        {"a passage shown up to inside", Range(0, 3), none, Range(0, 4), none},
        {"a passage of the next paragraph", Range(14, 12), Range(14, 4), Range(13, 13),
         Range(13, 5)},
    };
    const auto showIn = [&](Editor* editor, const Range& shown, const Range& coded) {
        auto text = makeText(u"T", content);
        if (coded != none) {
            ASSERT_TRUE(PassageCommand::executeNewCoding(text, coded, code));
        }
        editor->setData({DocRange(text, shown)});
        editor->renderAll(false, kastr());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showIn(cut, c.shownCut, c.codedCut);
        showIn(whole, c.shownWhole, c.codedWhole);
        for (Editor* editor : {cut, whole})
            ASSERT_TRUE(katest::waitFor([editor] {
                const EditorModel& model = editor->getModel();
                return !model.isDirty() && !model.isRenderPending() &&
                       !model.hasEstimatedBlocks() && !editor->isCaretBlinking();
            }));
        // The two editors differ in height by a row at most: the rows both have are compared.
        const wxSize size(std::min(cut->GetClientSize().x, whole->GetClientSize().x),
                          std::min(cut->GetClientSize().y, whole->GetClientSize().y));
        const auto shownOf = [&size](Editor* editor) {
            return katest::screenImage(wxRect(editor->ClientToScreen(wxPoint(0, 0)), size));
        };
        wxImage cutImage;
        wxImage wholeImage;
        int differing = -1;
        const bool equal = katest::waitFor([&] {
            cutImage = shownOf(cut);
            wholeImage = shownOf(whole);
            differing = katest::differingPixelCount(cutImage, wholeImage);
            // Both show text: a picture before the first paint is not an answer.
            return differing == 0 && inkIn(cutImage, textArea(cut)) > 0;
        });
        if (!equal) {
            const std::string name = std::string("surrogate-") + c.name;
            cutImage.SaveFile((katest::artifactDir() / (name + "-cut.png")).string(),
                              wxBITMAP_TYPE_PNG);
            wholeImage.SaveFile((katest::artifactDir() / (name + "-whole.png")).string(),
                                wxBITMAP_TYPE_PNG);
        }
        EXPECT_TRUE(equal) << differing << " pixels differ";
    }
}
