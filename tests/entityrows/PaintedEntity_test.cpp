#include "entityrows/PaintedEntity.h"

#include "common/gui_test_app.h"
#include "common/window_pixels.h"
#include "gui/DrawingSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/ImageResources.h"
#include "gui/TextMeasurer.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using katest::pixelOf;

/// A row of a label of the program's own (its emphasis marks are marks), count and bar colour.
class TestRow : public PaintedEntity {
public:
    explicit TestRow(wxString label, bool withClose = false, Theme theme = Theme::ENTITY_DARK)
        : PaintedEntity(withClose, theme), label(std::move(label)) {}
    /// On styles shared by the host (themed by nobody).
    TestRow(Styles* styles, wxString label)
        : PaintedEntity(styles, false), label(std::move(label)) {}
    TestRow(const TestRow& other) = default;
    TestRow* clone() const override { return new TestRow(*this); }
    wxString getLabel() const override { return label; }
    bool labelHoldsEmphasis() const override { return true; }
    std::shared_ptr<Memoable> getMemoableShPtr() const override { return nullptr; }

    wxString label;
    unsigned count = 0;
    wxColour bar = *wxRED;

protected:
    unsigned useProvideItemCount() override { return count; }
    wxColour useProvideColorBarColor() override { return bar; }
};

wxRect scopeRect(const PaintedEntity& row, ScopeId id) {
    const InnerScope* scope = row.findScope(id);
    return scope ? scope->getRect() : wxRect(-1, -1, -1, -1);
}

/// Layout with the fixed-width measurer (7 x 14 per character): no font is created.
class EntityGeometryTest : public ::testing::Test {
protected:
    LayoutResult lay(PaintedEntity& row, Boundaries available,
                     ElementStyle style = ElementStyle::normal) {
        return row.layout(1.0, style, nullptr, available, Boundaries(), LayoutMode::Force);
    }
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
};

TEST_F(EntityGeometryTest, RowWithoutIconsEndsWithTheRightPadding) {
    TestRow row("abcd");
    const LayoutResult result = lay(row, Boundaries());
    const Styles* s = row.getStyles();
    const int padL = s->getScaledPaddingLeft();
    const int padR = s->getScaledPaddingRight();
    EXPECT_EQ(result.getInnerBoundaries().height, 44);
    EXPECT_EQ(result.getInnerBoundaries().width, padL + 28 + padR);
    EXPECT_EQ(scopeRect(row, PaintedEntity::LABEL_SCOPE), wxRect(padL, 15, 28, 14));
    EXPECT_EQ(scopeRect(row, PaintedEntity::BODY_SCOPE), wxRect(0, 0, padL + 28 + padR, 44));

    // In a limited width the label stays as wide as its text, the body ends after padR.
    TestRow limited("abcd");
    lay(limited, Boundaries(0, 0, 300, -1));
    EXPECT_EQ(scopeRect(limited, PaintedEntity::BODY_SCOPE).width, padL + 28 + padR);
}

TEST_F(EntityGeometryTest, IconCellsAndOrder) {
    struct Case {
        ElementStyle style;
        int icons;
        int expectedWidth;
    };
    // Cell 44 (xsmall 32), image 18 (14), space 8: one icon fills one cell exactly.
    const Case cases[] = {
        {ElementStyle::normal, 1, 44},
        {ElementStyle::xsmall, 1, 32},
        {ElementStyle::normal, 2, 13 + 18 + 8 + 18 + 13},
        {ElementStyle::xsmall, 2, 9 + 14 + 8 + 14 + 9},
    };
    for (const Case& c : cases) {
        TestRow row("label", true);
        if (c.icons == 2)
            row.addIcon(5020, ImageResources::CLOSE_WHITE, ImageResources::CLOSE_DARK, "");
        lay(row, Boundaries(0, 0, 400, -1), c.style);
        EXPECT_EQ(row.iconsWidth(), c.expectedWidth) << c.icons;
        int total = 0;
        for (const auto& icon : row.getIcons())
            total += scopeRect(row, icon.scopeId).width;
        EXPECT_EQ(total, c.expectedWidth) << c.icons;
        // The icons follow the label directly: no right padding in between.
        const wxRect label = scopeRect(row, PaintedEntity::LABEL_SCOPE);
        EXPECT_EQ(scopeRect(row, row.getIcons().front().scopeId).x, label.x + label.width);
        const wxRect body = scopeRect(row, PaintedEntity::BODY_SCOPE);
        EXPECT_EQ(body.GetRight(), scopeRect(row, row.getIcons().back().scopeId).GetRight());
    }

    // A new icon goes before the close icon; the close icon re-added is last again.
    TestRow row("label", true);
    row.addIcon(5020, nullptr, nullptr, "");
    row.addIcon(5021, nullptr, nullptr, "");
    ASSERT_EQ(row.getIcons().size(), 3u);
    EXPECT_EQ(row.getIcons()[0].scopeId, 5020);
    EXPECT_EQ(row.getIcons()[1].scopeId, 5021);
    EXPECT_EQ(row.getIcons()[2].scopeId, PaintedEntity::CLOSE_SCOPE);
    row.setWithClose(false);
    row.addIcon(5022, nullptr, nullptr, "");
    row.setWithClose(true);
    EXPECT_EQ(row.getIcons().back().scopeId, PaintedEntity::CLOSE_SCOPE);
    EXPECT_EQ(row.getIcons().size(), 4u);
    row.addIcon(5020, ImageResources::CLOSE_WHITE, nullptr, "x");
    EXPECT_EQ(row.getIcons()[0].whiteImage, nullptr) << "an existing id is kept unchanged";
    row.removeIcon(4711);
    EXPECT_EQ(row.getIcons().size(), 4u);
    EXPECT_EQ(row.getMaxExposedScopeCount(), 8);

    // An icon added after the first layout gets its scope at once.
    TestRow laidOut("label", true);
    lay(laidOut, Boundaries(0, 0, 400, -1));
    laidOut.addIcon(5020, ImageResources::CLOSE_WHITE, ImageResources::CLOSE_DARK, "");
    EXPECT_TRUE(laidOut.isExposedScope(5020));
    EXPECT_EQ(laidOut.getIcons()[0].currentImage, ImageResources::CLOSE_WHITE)
        << "the dark theme picks the white image";
    laidOut.removeIcon(5020);
    EXPECT_EQ(laidOut.findScope(5020), nullptr);
}

TEST_F(EntityGeometryTest, IndentArrowAndColourBar) {
    TestRow row("abc");
    row.getStyles()->setScaledIndent(16);
    row.setWithLevelIndent(true);
    row.setWithCollapsible(true);
    row.setWithColorBar(true);
    row.setExposeColorBarScope(true);
    row.setLevel(3);
    lay(row, Boundaries(0, 0, 400, -1));
    const int padL = row.getStyles()->getScaledPaddingLeft();
    EXPECT_EQ(row.getIndent(), 48);
    EXPECT_EQ(scopeRect(row, PaintedEntity::INDENT_SCOPE), wxRect(0, 0, 48, 44));
    EXPECT_EQ(scopeRect(row, PaintedEntity::COLLAPSE_SCOPE), wxRect(48, 0, 20, 44));
    const wxRect bar = scopeRect(row, PaintedEntity::COLOR_BAR_SCOPE);
    EXPECT_EQ(bar, wxRect(68, 0, 8 + std::max(padL, 1) - 1, 44));
    EXPECT_EQ(scopeRect(row, PaintedEntity::BODY_SCOPE).x, bar.GetRight() + 1);
    EXPECT_EQ(scopeRect(row, PaintedEntity::LABEL_SCOPE).x,
              bar.GetRight() + 1 + (padL > 0 ? 1 : 0));
    EXPECT_TRUE(row.isExposedScope(PaintedEntity::COLOR_BAR_SCOPE));

    // Level 0: no indentation, but the last applied value is kept.
    row.setLevel(0);
    lay(row, Boundaries(0, 0, 400, -1));
    EXPECT_EQ(row.getIndent(), 48);
    EXPECT_EQ(scopeRect(row, PaintedEntity::INDENT_SCOPE).width, 0);
    EXPECT_EQ(scopeRect(row, PaintedEntity::COLLAPSE_SCOPE).x, 0);
    EXPECT_TRUE(row.isCollapsed()) << "a new row is collapsed";
    EXPECT_TRUE(row.setCollapsed(false));
    EXPECT_FALSE(row.setCollapsed(false));
}

// The icon cells, images and spaces and the collapse arrow follow the scale and style the row
// is laid out in, one after another on the same row, on a fresh row and on a copy.
TEST_F(EntityGeometryTest, IconAndArrowWidthsFollowTheScale) {
    struct Case {
        double factor;
        ElementStyle style;
        int oneIcon;
        int twoIcons;
        int arrow;
    };
    const Case cases[] = {
        {1.0, ElementStyle::normal, 44, 13 + 18 + 8 + 18 + 13, 20},
        {2.0, ElementStyle::normal, 88, 26 + 36 + 16 + 36 + 26, 40},
        {2.0, ElementStyle::xsmall, 64, 18 + 28 + 16 + 28 + 18, 36},
        {1.0, ElementStyle::xsmall, 32, 9 + 14 + 8 + 14 + 9, 18},
        {1.0, ElementStyle::normal, 44, 13 + 18 + 8 + 18 + 13, 20},
    };
    const auto make = [](int icons) {
        auto row = std::make_unique<TestRow>("label", true);
        if (icons == 2)
            row->addIcon(5020, ImageResources::CLOSE_WHITE, ImageResources::CLOSE_DARK, "");
        row->setWithCollapsible(true);
        row->setLevel(1);
        return row;
    };
    const auto layAt = [](PaintedEntity& row, const Case& c) {
        row.layout(c.factor, c.style, nullptr, Boundaries(0, 0, 800, -1), Boundaries(),
                   LayoutMode::Force);
    };
    std::unique_ptr<TestRow> kept[] = {make(1), make(2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " " << static_cast<int>(c.style));
        for (int icons : {1, 2}) {
            const int expected = icons == 1 ? c.oneIcon : c.twoIcons;
            std::unique_ptr<TestRow> fresh = make(icons);
            TestRow& same = *kept[icons - 1];
            layAt(same, c);
            std::unique_ptr<TestRow> copy(same.clone());
            copy->setWithCollapsible(true);
            copy->setLevel(1);
            for (TestRow* row : {fresh.get(), &same, copy.get()}) {
                if (row != &same)
                    layAt(*row, c);
                EXPECT_EQ(row->iconsWidth(), expected) << icons;
                EXPECT_EQ(row->getScalableCollapsibleWidth(), c.arrow) << icons;
                EXPECT_EQ(scopeRect(*row, PaintedEntity::COLLAPSE_SCOPE).width, c.arrow) << icons;
                int total = 0;
                for (const auto& icon : row->getIcons())
                    total += scopeRect(*row, icon.scopeId).width;
                EXPECT_EQ(total, expected) << icons;
            }
        }
    }
}

// Laid out in a device context, a label takes the width, height and line count that its words
// measure to in the row's font within the room left and the line limit, whichever of these
// was laid out before: the same label in other widths, limits and fonts, marked and plain.
TEST(EntityLabelLayout, EachLabelWidthLimitAndFontLaysOutAsItsWordsMeasure) {
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    struct Case {
        wxString label;
        int width;
        unsigned maxLines;
        FontName font;
    };
    const wxString words = "several words that wrap over some lines";
    const wxString marked = "several <em>words</em> that wrap over some lines";
    const Case cases[] = {
        {words, 600, 1, FontName::ENTITY},  {words, 150, 1, FontName::ENTITY},
        {words, 150, 3, FontName::ENTITY},  {words, 90, 3, FontName::ENTITY},
        {words, 150, 3, FontName::LARGE},   {words, 600, 1, FontName::LARGE},
        {marked, 150, 3, FontName::ENTITY}, {marked, 600, 1, FontName::ENTITY},
        {words, 150, 3, FontName::ENTITY},  {words, 600, 1, FontName::ENTITY},
        {marked, 150, 3, FontName::LARGE},  {"several", 150, 3, FontName::ENTITY},
    };
    // Plain styles, one a font: the entity theme would set its own font.
    std::map<FontName, std::unique_ptr<Styles>> styles;
    for (FontName font : {FontName::ENTITY, FontName::LARGE}) {
        styles[font] = std::make_unique<Styles>();
        styles[font]->setShared(true).setFont(font);
    }
    std::vector<wxSize> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " " << c.width << " " << c.maxLines << " "
                                        << static_cast<int>(c.font));
        TestRow row(styles.at(c.font).get(), c.label);
        row.setMaxLines(c.maxLines);
        row.layout(1.0, ElementStyle::normal, &dc, Boundaries(0, 0, c.width, -1), Boundaries(),
                   LayoutMode::Force);
        const wxRect label = scopeRect(row, PaintedEntity::LABEL_SCOPE);
        const int room = c.width - label.x - row.getStyles()->getScaledPaddingRight();

        // The same label laid out directly in the same font and room.
        dc.SetFont(*Fonts::getFont(c.font));
        const DrawingSupport::TokenInfo info =
            DrawingSupport::tokenizeText(dc, c.label, room, static_cast<int>(c.maxLines));
        const wxSize expected =
            DrawingSupport::drawText(dc, info, true, wxPoint(0, 0), wxALIGN_LEFT, wxNullColour);
        EXPECT_EQ(label.width, std::min(expected.x, room));
        EXPECT_EQ(label.height, expected.y);
        EXPECT_EQ(row.getLines(), std::max(1, static_cast<int>(info.lines.size())));
        seen.push_back(label.GetSize());
    }
    // The cases do differ: wrapping, the line limit and the font each change the label.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[2], seen[4]);
    EXPECT_NE(seen[0], seen[5]);
    EXPECT_NE(seen[2], seen[3]);
}

TEST_F(EntityGeometryTest, LineLimitFollowsTheHeight) {
    // 40 characters of 7 pixels in a label area of about 100 pixels need several lines.
    const wxString label(wxUniChar('x'), 40);
    struct Case {
        int height;
        unsigned maxLines;
        int lines;
    };
    // One line of 14 leaves a vertical padding of 15 on each side.
    const Case cases[] = {
        {-1, 3, 3},      {30 + 28, 3, 2}, {30 + 42, 3, 3},
        {30 + 42, 2, 2}, {20, 3, 1}, // lower than one line plus padding: still one line
        {0, 3, 1},
    };
    for (const Case& c : cases) {
        TestRow row(label);
        row.setMaxLines(c.maxLines);
        const LayoutResult result = lay(row, Boundaries(0, 0, 120, c.height));
        EXPECT_EQ(row.getLines(), c.lines) << c.height;
        EXPECT_EQ(result.getInnerBoundaries().height, c.lines * 14 + 30) << c.height;
    }
    // An empty label keeps the row height.
    TestRow empty("");
    EXPECT_EQ(lay(empty, Boundaries()).getInnerBoundaries().height, 44);
    EXPECT_EQ(lay(empty, Boundaries(0, 0, 100, -1)).getInnerBoundaries().height, 44);
    // A width too small for anything lays out without negative sizes.
    TestRow narrow("abc", true);
    lay(narrow, Boundaries(0, 0, 3, -1));
    EXPECT_GE(scopeRect(narrow, PaintedEntity::LABEL_SCOPE).width, 0);
}

TEST_F(EntityGeometryTest, LabelIsMeasuredWithoutItsEmphasisMarks) {
    struct Case {
        const char* label;
        int plainLength; // characters left once the marks are taken out
    };
    const Case cases[] = {
        {"abcd", 4},      {"<em>AI</em> code", 7}, {"a < b", 5}, // a "<" that starts no mark stays
        {"x</em>y", 2},                                          // a closing mark alone goes too
        {"<em>open", 4},  // so does an opening mark never closed
        {"<em></em>", 0}, // nothing left: the row keeps its height
    };
    for (const Case& c : cases) {
        for (const int width : {-1, 300}) {
            TestRow row(c.label);
            const LayoutResult result = lay(row, Boundaries(0, 0, width, -1));
            const wxRect label = scopeRect(row, PaintedEntity::LABEL_SCOPE);
            EXPECT_EQ(label.width, 7 * c.plainLength) << c.label << " in " << width;
            EXPECT_EQ(result.getInnerBoundaries().height, 44) << c.label << " in " << width;
        }
    }
}

TEST_F(EntityGeometryTest, CountToolTipsAndClone) {
    TestRow row("<em>AI</em> code", true);
    row.count = 1234;
    row.updateItemCount();
    EXPECT_EQ(row.getItemCount(), 0u) << "without the count shown nothing is asked";
    row.setWithCount(true);
    row.updateItemCount();
    EXPECT_EQ(row.getItemCount(), 1234u);
    EXPECT_EQ(row.getCountText(), "1234");
    lay(row, Boundaries(0, 0, 300, -1));
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::BODY_SCOPE, wxPoint()), "<em>AI</em> code");
    EXPECT_EQ(*row.provideToolTip(PaintedEntity::CLOSE_SCOPE, wxPoint()),
              uiText("REMOVE_FROM_FILTER"));
    EXPECT_FALSE(row.provideToolTip(PaintedEntity::LABEL_SCOPE, wxPoint()).has_value());
    // The label is measured without its emphasis marks.
    EXPECT_EQ(scopeRect(row, PaintedEntity::LABEL_SCOPE).width, 7 * 7);

    row.setWithColorBar(true);
    row.setLevel(2);
    std::unique_ptr<TestRow> copy(row.clone());
    EXPECT_TRUE(copy->isWithCount());
    EXPECT_EQ(copy->getItemCount(), 0u);
    EXPECT_EQ(copy->getLevel(), 0u);
    EXPECT_TRUE(copy->isWithClose());
    EXPECT_TRUE(copy->isWithColorBar());
    lay(*copy, Boundaries(0, 0, 300, -1));
    EXPECT_EQ(scopeRect(*copy, PaintedEntity::LABEL_SCOPE).width, 7 * 7);
}

/// Rows in a real canvas: hit-testing, click signals and pixels.
class EntityCanvasTest : public ::testing::Test {
protected:
    EntityCanvasTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "rows", wxPoint(40, 40), wxSize(400, 300));
        canvas = new KaCanvas(frame, wxID_ANY, wxTAB_TRAVERSAL, wxString(), true);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(canvas, 1, wxEXPAND);
        frame->SetSizer(sizer);
        connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                     &EntityCanvasTest::onClick, this);
    }
    ~EntityCanvasTest() override {
        connections.clear();
        frame->Destroy();
        katest::processEvents();
    }
    SlotResult onClick(KaCanvasActionSlotData) {
        clicks.push_back(canvas->getLeftClickScope());
        return SlotResult::NEXT_SLOT;
    }
    wxRect sceneRect(Painted* row, ScopeId id) {
        auto found = canvas->getPaintedPanel()->findScope(PaintedScope(row, wxRect(), id));
        EXPECT_TRUE(found.has_value()) << id;
        return found ? found->getRect() : wxRect();
    }
    void clickCentre(Painted* row, ScopeId id) {
        const wxRect r = sceneRect(row, id);
        const wxPoint screen =
            canvas->virtualToScreenPos(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
        katest::processEvents();
        const std::size_t before = clicks.size();
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([&] { return clicks.size() > before; }));
    }
    wxImage render() { return katest::drawToImage(canvas); }

    wxFrame* frame;
    KaCanvas* canvas;
    ScopedConnections connections;
    std::vector<PaintedScope> clicks;
    wxUIActionSimulator sim;
};

TEST_F(EntityCanvasTest, ClicksReachTheScopesAndColoursArePainted) {
    PaintedBoxSizer* list = PaintedBoxSizer::create(2, wxVERTICAL);
    auto* first = new TestRow("first row", true);
    first->setWithColorBar(true);
    first->setExposeColorBarScope(true);
    first->bar = wxColour(10, 200, 30);
    auto* second = new TestRow("second row");
    second->setWithCollapsible(true);
    second->setCollapsible(true);
    second->setWithColorBar(true);
    second->bar = wxColour(220, 120, 0);
    for (TestRow* row : {first, second}) {
        row->getStyles()->setExpand(true);
        list->addPainted(row);
    }
    canvas->setSizer(list);
    canvas->setVirtualToClientWidth(true);
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::processEvents();
    canvas->layout(true, LayoutMode::Force);

    const ScopeId targets[] = {PaintedEntity::CLOSE_SCOPE, PaintedEntity::BODY_SCOPE,
                               PaintedEntity::COLOR_BAR_SCOPE};
    for (ScopeId id : targets) {
        clickCentre(first, id);
        ASSERT_FALSE(clicks.empty());
        EXPECT_EQ(clicks.back(), PaintedScope(first, wxRect(), id));
    }
    clickCentre(second, PaintedEntity::COLLAPSE_SCOPE);
    EXPECT_EQ(clicks.back(), PaintedScope(second, wxRect(), PaintedEntity::COLLAPSE_SCOPE));
    EXPECT_FALSE(second->isExposedScope(PaintedEntity::COLOR_BAR_SCOPE));

    const wxImage image = render();
    const wxRect body = sceneRect(first, PaintedEntity::BODY_SCOPE);
    // The dark theme's background right of the label, before the icons.
    EXPECT_EQ(pixelOf(image, wxPoint(body.x + 2, body.y + 2)), wxColour(71, 71, 71));
    const wxRect bar = sceneRect(first, PaintedEntity::COLOR_BAR_SCOPE);
    EXPECT_EQ(pixelOf(image, wxPoint(bar.x + 1, bar.y + bar.height / 2)), first->bar);
    const wxRect secondBar = sceneRect(second, PaintedEntity::BODY_SCOPE);
    // The unexposed bar is painted with the body, just left of it.
    const wxRect arrow = sceneRect(second, PaintedEntity::COLLAPSE_SCOPE);
    EXPECT_EQ(pixelOf(image, wxPoint(arrow.GetRight() + 2, secondBar.y + secondBar.height / 2)),
              second->bar);
}

/// Columns of a picture holding ink, i.e. pixels well away from the background.
struct InkSpan {
    int first = -1;
    int last = -1;
};

bool isInk(const wxImage& image, int x, int y, const wxColour& background) {
    return std::abs(image.GetRed(x, y) - background.Red()) +
               std::abs(image.GetGreen(x, y) - background.Green()) +
               std::abs(image.GetBlue(x, y) - background.Blue()) >
           90;
}

InkSpan inkColumns(const wxImage& image, const wxRect& area, const wxColour& background) {
    InkSpan span;
    for (int x = area.x; x < area.GetRight() + 1; ++x)
        for (int y = area.y; y < area.GetBottom() + 1; ++y)
            if (isInk(image, x, y, background)) {
                if (span.first < 0)
                    span.first = x;
                span.last = x;
                break;
            }
    return span;
}

/// The same text drawn alone at x = 0 in the same font and colours: where its ink sits
/// relative to the drawing position.
InkSpan referenceInk(const wxString& text, FontName font, const wxColour& colour,
                     const wxColour& background) {
    wxBitmap bitmap(200, 60);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        dc.SetFont(*Fonts::getFont(font));
        dc.SetTextForeground(colour);
        dc.DrawText(text, 0, 10);
    }
    const wxImage image = bitmap.ConvertToImage();
    return inkColumns(image, wxRect(0, 0, 200, 60), background);
}

int textWidth(const wxString& text, FontName font) {
    wxBitmap bitmap(8, 8);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*Fonts::getFont(font));
    return dc.GetTextExtent(text).x;
}

bool near(const wxColour& a, const wxColour& b, int tolerance) {
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

TEST_F(EntityCanvasTest, CountBoxRightAlignedTagAndEmphasisArePainted) {
    const wxColour background(71, 71, 71);
    const wxColour magenta(255, 0, 255);
    PaintedBoxSizer* list = PaintedBoxSizer::create(4, wxVERTICAL);
    auto* counted = new TestRow("n");
    counted->setWithCount(true);
    counted->count = 999;
    counted->updateItemCount();
    auto* tagged = new TestRow("t");
    tagged->setTag("HH");
    tagged->setTagAlignment(wxALIGN_RIGHT);
    auto* emphasised = new TestRow("<em>HH</em> ll");
    emphasised->getEmphasisStyles()->setForegroundColor(magenta);
    // Rows whose emphasis nobody styles, made before and after the styled one.
    auto* unstyled = new TestRow("<em>HH</em> ll");
    auto* unstyledBefore = counted;
    unstyledBefore->label = "<em>nn</em>";
    for (TestRow* row : {counted, tagged, emphasised, unstyled}) {
        row->getStyles()->setExpand(true);
        list->addPainted(row);
    }
    canvas->setSizer(list);
    canvas->setVirtualToClientWidth(true);
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::processEvents();
    canvas->layout(true, LayoutMode::Force);
    const wxImage image = render();

    // The label scope in scene coordinates: the body is drawn at its scene rectangle.
    const auto labelRect = [this](TestRow* row) {
        const wxRect body = sceneRect(row, PaintedEntity::BODY_SCOPE);
        const InnerScope label = Painted::toScopePos(*row->findScope(PaintedEntity::LABEL_SCOPE),
                                                     *row->findScope(PaintedEntity::BODY_SCOPE));
        return wxRect(body.GetPosition() + label.getRect().GetPosition(),
                      label.getRect().GetSize());
    };
    const auto rightHalf = [](const wxRect& r) {
        return wxRect(r.x + r.width / 2, r.y, r.width - r.width / 2, r.height);
    };

    // The count: in the box of the "g99" sample, that box ending 1 pixel before the label's
    // right edge, in the quotation-source colour.
    {
        const wxRect label = labelRect(counted);
        const FontName font = counted->getStyles()->getFont();
        const int boxLeft = label.x + label.width - 1 - textWidth("g99", font);
        const InkSpan drawn = inkColumns(image, rightHalf(label), background);
        const InkSpan alone = referenceInk("999", font, QUOTE_SRC_CLR, background);
        ASSERT_GE(drawn.first, 0);
        EXPECT_EQ(drawn.first, boxLeft + alone.first);
        EXPECT_EQ(drawn.last, boxLeft + alone.last);
        bool countColour = false;
        for (int x = drawn.first; x <= drawn.last; ++x)
            for (int y = label.y; y < label.GetBottom() + 1; ++y)
                countColour = countColour || near(pixelOf(image, wxPoint(x, y)), QUOTE_SRC_CLR, 6);
        EXPECT_TRUE(countColour);
    }

    // The right-aligned tag: its text box ends 1 pixel before the label's right edge.
    {
        const wxRect label = labelRect(tagged);
        const InkSpan drawn = inkColumns(image, rightHalf(label), background);
        ASSERT_GE(drawn.first, 0);
        // The tag's colour as painted (its fully covered pixels), for the reference drawing.
        wxColour tagColour;
        int strongest = -1;
        for (int x = drawn.first; x <= drawn.last; ++x)
            for (int y = label.y; y < label.GetBottom() + 1; ++y) {
                const wxColour c = pixelOf(image, wxPoint(x, y));
                const int distance =
                    std::abs(c.Red() - 71) + std::abs(c.Green() - 71) + std::abs(c.Blue() - 71);
                if (distance > strongest) {
                    strongest = distance;
                    tagColour = c;
                }
            }
        const InkSpan alone = referenceInk("HH", FontName::SMALL_ALT, tagColour, background);
        const int tagLeft = label.x + label.width - 1 - textWidth("HH", FontName::SMALL_ALT);
        EXPECT_EQ(drawn.first, tagLeft + alone.first);
        EXPECT_EQ(drawn.last, tagLeft + alone.last);
        EXPECT_LT(drawn.last, label.x + label.width - 1);
    }

    // Emphasis: the marked word in the emphasis colour, the rest in the label colour.
    {
        const wxRect label = labelRect(emphasised);
        const FontName font = emphasised->getStyles()->getFont();
        const int split = label.x + textWidth("HH", font);
        int emphasisPixels = 0;
        int emphasisBeyond = 0;
        bool exact = false;
        for (int x = label.x; x < label.GetRight() + 1; ++x)
            for (int y = label.y; y < label.GetBottom() + 1; ++y) {
                const wxColour c = pixelOf(image, wxPoint(x, y));
                if (c.Red() - c.Green() > 100 && c.Blue() - c.Green() > 100) {
                    ++(x < split ? emphasisPixels : emphasisBeyond);
                    exact = exact || near(c, magenta, 10);
                }
            }
        EXPECT_GT(emphasisPixels, 0);
        EXPECT_TRUE(exact) << "fully covered pixels carry the emphasis colour";
        EXPECT_EQ(emphasisBeyond, 0) << "the plain words keep the label colour";
        const InkSpan plain = inkColumns(
            image, wxRect(split + 1, label.y, label.GetRight() - split, label.height), background);
        EXPECT_GE(plain.first, 0) << "the plain words are drawn";
    }

    // The styling is the styled row's own: the others draw their emphasis in the label colour.
    for (TestRow* row : {unstyled, unstyledBefore}) {
        SCOPED_TRACE(row->label.ToStdString());
        EXPECT_NE(row->getEmphasisStyles(), emphasised->getEmphasisStyles());
        const wxRect label = labelRect(row);
        int emphasisPixels = 0;
        for (int x = label.x; x < label.GetRight() + 1; ++x)
            for (int y = label.y; y < label.GetBottom() + 1; ++y) {
                const wxColour c = pixelOf(image, wxPoint(x, y));
                if (c.Red() - c.Green() > 100 && c.Blue() - c.Green() > 100)
                    ++emphasisPixels;
            }
        EXPECT_EQ(emphasisPixels, 0);
        EXPECT_GE(inkColumns(image, label, background).first, 0) << "the label is drawn";
    }
}

} // namespace
