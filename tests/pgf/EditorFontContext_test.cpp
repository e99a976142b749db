#include "pgf/EditorFontContext.h"
#include "pgf/PaintedChar.h"
#include "pgf/PaintedWrapSizer.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

wxFont testFont(int points = 10) {
    return wxFont(wxFontInfo(points).FaceName("DejaVu Sans"));
}

class EditorFontContextTest : public ::testing::Test {
protected:
    void SetUp() override { EditorFontContextCache::clear(); }
    void TearDown() override { EditorFontContextCache::clear(); }
};

} // namespace

TEST_F(EditorFontContextTest, SlotsGiveTheirVariantsFromTheLowFourBits) {
    EditorFontContext context(testFont(), 13);
    for (int slot = 0; slot < 256; ++slot) {
        SCOPED_TRACE(slot);
        const wxFont& font = context.getFont(static_cast<std::uint8_t>(slot));
        EXPECT_EQ(font.GetPointSize(), 13);
        EXPECT_EQ(font.GetNumericWeight(), (slot & 1) ? 700 : 400);
        EXPECT_EQ(font.GetStyle(), (slot & 2) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
        EXPECT_EQ(font.GetUnderlined(), (slot & 4) != 0);
        EXPECT_EQ(font.GetStrikethrough(), (slot & 8) != 0);
    }
    EXPECT_EQ(EditorFontContext::styleFromSlot(255), 15);
    EXPECT_EQ(EditorFontContext::styleFromSlot(17), 1);
    EXPECT_TRUE(context.getFont(17) == context.getFont(1));
}

TEST_F(EditorFontContextTest, UnderlineOfTheBaseFontIsClearedInPlainSlots) {
    wxFont base = testFont();
    base.SetUnderlined(true);
    base.SetStrikethrough(true);
    EditorFontContext context(base, 10);
    EXPECT_FALSE(context.getFont(0).GetUnderlined());
    EXPECT_FALSE(context.getFont(0).GetStrikethrough());
}

TEST_F(EditorFontContextTest, ExtentsAreMeasuredOnceInTheSlotsFont) {
    wxBitmap bitmap(100, 100);
    wxMemoryDC dc(bitmap);
    EditorFontContext context(testFont(), 20);
    dc.SetFont(testFont(8));
    const wxSize boldW = context.getCharExtent(&dc, 1, u'W');
    // The first measurement leaves the slot's font selected.
    EXPECT_EQ(dc.GetFont().GetPointSize(), 20);
    EXPECT_EQ(dc.GetFont().GetNumericWeight(), 700);
    wxMemoryDC reference(bitmap);
    reference.SetFont(context.getFont(1));
    EXPECT_EQ(boldW, reference.GetTextExtent("W"));
    EXPECT_GT(boldW.x, 0);
    // Slot 17 shares slot 1's memory: the answer comes without touching the device context.
    dc.SetFont(testFont(8));
    EXPECT_EQ(context.getCharExtent(&dc, 17, u'W'), boldW);
    EXPECT_EQ(dc.GetFont().GetPointSize(), 8);
    // Another character is measured; a narrow one is narrower.
    EXPECT_LT(context.getCharExtent(&dc, 1, u'i').x, boldW.x);
    // A lone surrogate code unit still gets a size.
    EXPECT_GT(context.getCharExtent(&dc, 0, char16_t(0xD800)).x, 0);
}

TEST_F(EditorFontContextTest, CacheSharesOneContextPerFontNameAndSize) {
    const wxFont font = testFont();
    auto a = EditorFontContextCache::get(FontName::EDITOR, font, 12);
    auto b = EditorFontContextCache::get(FontName::EDITOR, font, 12);
    EXPECT_EQ(a, b);
    EXPECT_EQ(EditorFontContextCache::size(), 1u);
    // Another size, and another name with an identical font, get their own contexts.
    auto c = EditorFontContextCache::get(FontName::EDITOR, font, 14);
    auto d = EditorFontContextCache::get(FontName::EDITOR_MONO, font, 12);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_EQ(c->getPointSize(), 14);
    EXPECT_EQ(EditorFontContextCache::size(), 3u);
}

TEST_F(EditorFontContextTest, AReleasedContextLeavesAndIsBuiltAnew) {
    const wxFont font = testFont();
    std::weak_ptr<EditorFontContext> first = EditorFontContextCache::get(font, 11);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(EditorFontContextCache::size(), 1u);
    auto second = EditorFontContextCache::get(font, 11);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getPointSize(), 11);
    EXPECT_EQ(EditorFontContextCache::size(), 1u);
}

TEST_F(EditorFontContextTest, ClearLeavesHeldContextsIntact) {
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    const wxFont font = testFont();
    auto held = EditorFontContextCache::get(font, 10);
    const wxSize x = held->getCharExtent(&dc, 0, u'x');
    EditorFontContextCache::clear();
    EXPECT_EQ(EditorFontContextCache::size(), 0u);
    EXPECT_EQ(held->getCharExtent(&dc, 0, u'x'), x);
    auto fresh = EditorFontContextCache::get(font, 10);
    EXPECT_NE(fresh, held);
}

TEST_F(EditorFontContextTest, SizesBelowOneBecomeOne) {
    const wxFont font = testFont();
    EXPECT_EQ(EditorFontContextCache::get(font, 0)->getPointSize(), 1);
    EXPECT_EQ(EditorFontContextCache::get(font, -5)->getPointSize(), 1);
    EXPECT_EQ(EditorFontContextCache::get(FontName::EDITOR, 0.0)->getPointSize(), 1);
    const int registered = Fonts::getFont(FontName::EDITOR)->GetPointSize();
    EXPECT_EQ(EditorFontContextCache::get(FontName::EDITOR, 2.0)->getPointSize(), 2 * registered);
}

// Painted characters measured with a real font context, flowed by the wrap sizer.
TEST_F(EditorFontContextTest, CharactersMeasureTabsBreaksAndGlyphs) {
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    auto context = EditorFontContextCache::get(testFont(), 12);
    const wxSize space = context->getCharExtent(&dc, 0, u' ');
    ASSERT_GT(space.x, 0);
    const std::u16string text = u"ab\tc\nd";
    PaintedWrapSizer* sizer = PaintedWrapSizer::create(static_cast<int>(text.size()));
    for (char16_t c : text)
        sizer->addPainted(new PaintedChar(context.get(), c, 0));
    sizer->layout(1.0, ElementStyle::normal, &dc, Boundaries(0, 0, 1000, -1),
                  Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
    const auto tab = sizer->getItemRect(2);
    const auto lineBreak = sizer->getItemRect(4);
    const auto afterBreak = sizer->getItemRect(5);
    ASSERT_TRUE(tab && lineBreak && afterBreak);
    EXPECT_EQ(tab->GetSize(), wxSize(4 * space.x, space.y));
    EXPECT_EQ(lineBreak->GetSize(), wxSize(2, space.y));
    EXPECT_EQ(afterBreak->GetPosition(), wxPoint(0, space.y));
    EXPECT_EQ(sizer->getItemRect(0)->GetSize(), context->getCharExtent(&dc, 0, u'a'));
    std::vector<LayoutSupport*> garbage;
    sizer->dispose(garbage);
    if (std::find(garbage.begin(), garbage.end(), sizer) == garbage.end())
        garbage.push_back(sizer);
    for (LayoutSupport* item : garbage)
        delete item;
}
