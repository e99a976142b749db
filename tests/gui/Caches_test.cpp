#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/FastLRUCache.h"
#include "gui/TextSizeCache.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <vector>

namespace {

wxColour nthColour(int i) {
    return wxColour(i % 256, (i / 256) % 256, 7);
}

TEST(FastLRUCacheTest, EvictsLeastRecentlyUsedAndReplacesInPlace) {
    FastLRUCache<int, std::string> cache(3);
    cache.add(1, "a");
    cache.add(2, "b");
    cache.add(3, "c");
    ASSERT_NE(cache.lookup(1), nullptr); // 1 becomes the most recent: 2 is now the oldest
    cache.add(4, "d");
    EXPECT_FALSE(cache.contains(2));
    EXPECT_TRUE(cache.contains(1));

    cache.add(3, "C"); // present: replaced, moved to the front, count unchanged
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(*cache.lookup(3), "C");
    cache.add(5, "e"); // order was 3, 4, 1: the oldest, 1, goes
    EXPECT_FALSE(cache.contains(1));
    EXPECT_TRUE(cache.contains(4));
    EXPECT_EQ(cache.lookup(42), nullptr);
}

TEST(CachedPenListTest, KeepsTwoHundredAndEvictsTheOldest) {
    auto& pens = CachedPenList::getInstance();
    // Fill with pens of width 3 that no other test asks for.
    for (int i = 0; i < 201; ++i)
        pens.findOrCreatePen(nthColour(i), 3, wxPENSTYLE_SOLID);
    auto& cache = pens.cache();
    EXPECT_EQ(cache.size(), CachedPenList::CAPACITY);
    EXPECT_FALSE(cache.contains(PenKey{nthColour(0), 3, wxPENSTYLE_SOLID}));
    EXPECT_TRUE(cache.contains(PenKey{nthColour(1), 3, wxPENSTYLE_SOLID}));

    // Asking the first again creates it and evicts the then least recently used (pen 1).
    const wxPen& pen = pens.findOrCreatePen(nthColour(0), 3, wxPENSTYLE_SOLID);
    EXPECT_EQ(pen.GetColour(), nthColour(0));
    EXPECT_EQ(pen.GetWidth(), 3);
    EXPECT_FALSE(cache.contains(PenKey{nthColour(1), 3, wxPENSTYLE_SOLID}));

    // A pen asked again between other requests is not evicted.
    for (int i = 300; i < 600; ++i) {
        pens.findOrCreatePen(nthColour(2), 3, wxPENSTYLE_SOLID);
        pens.findOrCreatePen(nthColour(i), 3, wxPENSTYLE_SOLID);
    }
    EXPECT_TRUE(cache.contains(PenKey{nthColour(2), 3, wxPENSTYLE_SOLID}));
    EXPECT_EQ(cache.size(), CachedPenList::CAPACITY);
}

TEST(CachedBrushListTest, EvictsInOrderAndKeepsRecentlyAsked) {
    auto& brushes = CachedBrushList::getInstance();
    for (int i = 0; i < 200; ++i)
        brushes.findOrCreateBrush(nthColour(1000 + i), wxBRUSHSTYLE_CROSSDIAG_HATCH);
    brushes.findOrCreateBrush(nthColour(1000), wxBRUSHSTYLE_CROSSDIAG_HATCH); // refresh first
    brushes.findOrCreateBrush(nthColour(5000), wxBRUSHSTYLE_CROSSDIAG_HATCH); // evicts second
    auto& cache = brushes.cache();
    EXPECT_TRUE(cache.contains(BrushKey{nthColour(1000), wxBRUSHSTYLE_CROSSDIAG_HATCH}));
    EXPECT_FALSE(cache.contains(BrushKey{nthColour(1001), wxBRUSHSTYLE_CROSSDIAG_HATCH}));
    EXPECT_EQ(brushes.findOrCreateBrush(nthColour(5000), wxBRUSHSTYLE_CROSSDIAG_HATCH).GetStyle(),
              wxBRUSHSTYLE_CROSSDIAG_HATCH);
}

TEST(CachedPenListTest, ColoursDifferingOnlyInAlphaHashAlikeButDiffer) {
    const PenKey opaque{wxColour(10, 20, 30, 255), 1, wxPENSTYLE_SOLID};
    const PenKey translucent{wxColour(10, 20, 30, 128), 1, wxPENSTYLE_SOLID};
    EXPECT_EQ(PenKeyHash()(opaque), PenKeyHash()(translucent));
    EXPECT_FALSE(opaque == translucent);
    const PenKey invalid{wxNullColour, 1, wxPENSTYLE_SOLID};
    EXPECT_FALSE(invalid == opaque);
    EXPECT_TRUE(invalid == invalid);
}

TEST(TextSizeCacheTest, MeasuresOncePerTextFontAndScale) {
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    auto& cache = TextSizeCache::getInstance();
    const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    const wxFont bigger(wxFontInfo(14).FaceName("DejaVu Sans"));

    const unsigned long before = cache.getMeasureCount();
    const wxSize first = cache.getTextExtent(dc, font, "cached label");
    dc.SetFont(bigger); // a hit does not touch (nor look at) the device context's font
    const wxSize second = cache.getTextExtent(dc, font, "cached label");
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache.getMeasureCount(), before + 1);

    const wxSize large = cache.getTextExtent(dc, bigger, "cached label");
    EXPECT_GT(large.x, first.x);
    cache.getTextExtent(dc, font, 2.0, 1.0, "cached label");
    EXPECT_EQ(cache.getMeasureCount(), before + 3);

    dc.SetFont(font);
    EXPECT_EQ(cache.getTextExtent(dc, font, 1.0, 1.0, 3u).x, dc.GetTextExtent("g99").x);
    EXPECT_EQ(cache.getTextExtent(dc, font, 1.0, 1.0, 1u).x, dc.GetTextExtent("g").x);
}

// Texts that differ only in characters outside ASCII, beyond the basic plane, in a combining
// mark, an embedded null or trailing blanks are measured each on its own, as the device
// context measures them; a sample of n characters is not the text of the same characters.
TEST(TextSizeCacheTest, TextsThatDifferAreKeptApart) {
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    auto& cache = TextSizeCache::getInstance();
    const wxFont font(wxFontInfo(11).FaceName("DejaVu Sans"));
    dc.SetFont(font);
    struct Case {
        const char* name;
        wxString first;
        wxString second;
    };
    const Case cases[] = {
        {"umlaut",
         wxString::FromUTF8("Ma\xC3\x9F"
                            "e W"),
         wxString::FromUTF8("Ma\xC3\xA4"
                            "e W")},
        {"accented", wxString::FromUTF8("caf\xC3\xA9 noir"), "cafe noir"},
        {"dash",
         wxString::FromUTF8("a\xE2\x80\x94"
                            "b"),
         wxString::FromUTF8("a\xE2\x80\x93"
                            "b")},
        {"astral", wxString::FromUTF8("x\xF0\x9F\x98\x80y"),
         wxString::FromUTF8("x\xF0\x9F\x98\x81y")},
        {"combining", wxString::FromUTF8("e\xCC\x81tude"), wxString::FromUTF8("e\xCC\x80tude")},
        {"null", wxString("ab\0cd", 5), wxString("ab\0ce", 5)},
        {"blank", "wide label", "wide label  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.first, c.second);
        const unsigned long before = cache.getMeasureCount();
        EXPECT_EQ(cache.getTextExtent(dc, font, c.first), dc.GetTextExtent(c.first));
        EXPECT_EQ(cache.getTextExtent(dc, font, c.second), dc.GetTextExtent(c.second));
        EXPECT_EQ(cache.getMeasureCount(), before + 2);
        // Both stay cached under their own keys.
        EXPECT_EQ(cache.getTextExtent(dc, font, c.first), dc.GetTextExtent(c.first));
        EXPECT_EQ(cache.getTextExtent(dc, font, c.second), dc.GetTextExtent(c.second));
        EXPECT_EQ(cache.getMeasureCount(), before + 2);
    }

    const unsigned long before = cache.getMeasureCount();
    cache.getTextExtent(dc, font, 1.0, 1.0, "g9999");
    cache.getTextExtent(dc, font, 1.0, 1.0, 5u);
    EXPECT_EQ(cache.getMeasureCount(), before + 2);
}

// A font changed after it was measured is measured again as what it is now: in place (the
// only holder of its data), through a copy, or as another font of the same attributes.
TEST(TextSizeCacheTest, AFontChangedAfterMeasuringIsMeasuredAsItIsNow) {
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    auto& cache = TextSizeCache::getInstance();
    const wxString text = "font that changes";
    wxFont font(wxFontInfo(9).FaceName("DejaVu Sans"));
    const wxSize small = cache.getTextExtent(dc, font, text);
    // Nothing else holds the font's data now: the change is made in that data.
    dc.SetFont(wxFont(wxFontInfo(7).FaceName("DejaVu Sans")));
    font.SetPointSize(18);
    dc.SetFont(font);
    const wxSize enlarged = cache.getTextExtent(dc, font, text);
    EXPECT_GT(enlarged.x, small.x);
    EXPECT_EQ(enlarged, dc.GetTextExtent(text));

    wxFont copy = font;
    copy.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(copy);
    EXPECT_EQ(cache.getTextExtent(dc, copy, text), dc.GetTextExtent(text));
    EXPECT_EQ(cache.getTextExtent(dc, font, text), enlarged);

    const wxFont twin(wxFontInfo(9).FaceName("DejaVu Sans"));
    EXPECT_EQ(cache.getTextExtent(dc, twin, text), small);
}

TEST(TextSizeCacheTest, PartialExtentsAreTheDeviceContextsMeasuredOncePerTextAndFont) {
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    auto& cache = TextSizeCache::getInstance();
    const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    const wxFont bigger(wxFontInfo(14).FaceName("DejaVu Sans"));
    const wxString word = wxString::FromUTF8("Unterbrechungsfrei \xC3\xA4\xE2\x80\x94 wrapped");

    dc.SetFont(font);
    wxArrayInt direct;
    dc.GetPartialTextExtents(word, direct);
    const unsigned long before = cache.getMeasureCount();
    const wxArrayInt first = cache.getPartialExtents(dc, word);
    const wxArrayInt second = cache.getPartialExtents(dc, word);
    EXPECT_EQ(cache.getMeasureCount(), before + 1);
    ASSERT_EQ(first.size(), word.length());
    EXPECT_EQ(std::vector<int>(first.begin(), first.end()),
              std::vector<int>(direct.begin(), direct.end()));
    EXPECT_EQ(std::vector<int>(second.begin(), second.end()),
              std::vector<int>(direct.begin(), direct.end()));

    // Another font or text is measured on its own; the empty text is no measurement.
    dc.SetFont(bigger);
    const wxArrayInt large = cache.getPartialExtents(dc, word);
    ASSERT_EQ(large.size(), word.length());
    EXPECT_GT(large.Last(), first.Last());
    const wxArrayInt part = cache.getPartialExtents(dc, word.Left(5));
    ASSERT_EQ(part.size(), 5u);
    EXPECT_TRUE(cache.getPartialExtents(dc, wxString()).empty());
    EXPECT_EQ(cache.getMeasureCount(), before + 3);
}

TEST(TextSizeCacheTest, TheResolutionScaleIsTheDeviceContextsPixelsPerInch) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC memory(bitmap);
    EXPECT_DOUBLE_EQ(TextSizeCache::resolutionScaleOf(memory), memory.GetPPI().x / 96.0);

    // Windows one after another, moved, and gone and made again: each time the value the
    // display gives for the window.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "ppi", wxPoint(30, 30), wxSize(200, 100));
        auto* child = new wxWindow(frame, wxID_ANY, wxPoint(5, 5), wxSize(50, 50));
        ASSERT_TRUE(katest::showAndWait(frame));
        for (wxWindow* window : {static_cast<wxWindow*>(frame), child, child}) {
            wxClientDC dc(window);
            const double expected = dc.GetPPI().x / 96.0;
            EXPECT_GT(expected, 0.0);
            EXPECT_DOUBLE_EQ(TextSizeCache::resolutionScaleOf(dc), expected);
            EXPECT_DOUBLE_EQ(TextSizeCache::resolutionScaleOf(memory), memory.GetPPI().x / 96.0)
                << "a context without a window between them";
        }
        frame->Move(300, 200);
        ASSERT_TRUE(katest::waitFor([frame] { return frame->GetPosition() == wxPoint(300, 200); }));
        wxClientDC moved(child);
        EXPECT_DOUBLE_EQ(TextSizeCache::resolutionScaleOf(moved), moved.GetPPI().x / 96.0);
        frame->Destroy();
        katest::processEvents();
    }
}

} // namespace
