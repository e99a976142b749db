/*
 * Checks the cards on the text view's two information pages: their ids, order and colours, the
 * event a click sends, and how they wrap, scroll, cut long texts and paint their corners. The
 * cards come from the view itself, except in the label test, which builds its own on a page.
 * Clicks are observed at the view, where the fixture logs button events that travel up from the
 * cards. Layout tests resize the frame and wait until the new size has taken effect before they
 * measure.
 */
#include "views/TextViewInfoPanel.h"

#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "pgf/WrapSizer.h"

#include "TextViewTestSupport.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using katest::TextViewFixture;
using TextViewInfoPanelPage = TextViewAreaPages;

namespace {

/// The button events that reach the view: their ids and event objects.
struct ClickLog {
    // Both lists grow together: entry i of ids and entry i of objects describe the same event.
    std::vector<int> ids;
    std::vector<const wxObject*> objects;
};

} // namespace

class TextViewInfoPanelTest : public TextViewFixture {
public:
    void SetUp() override {
        TextViewFixture::SetUp();
        // One handler per id, bound on the view. Command events climb from a child window to its
        // parents, so a card's event arrives here without the card being known. The handler does
        // not call Skip(), so the event ends here.
        for (int id : {226, 231, 280, 373, 999})
            view->Bind(
                wxEVT_BUTTON,
                [this](wxCommandEvent& event) {
                    log.ids.push_back(event.GetId());
                    log.objects.push_back(event.GetEventObject());
                },
                id);
    }
    // Returns the view's own list by reference, in the order of the page.
    const std::vector<TextViewInfoPanel*>& cards(TextViewInfoPanelPage page) const {
        return view->getInfoPanels(page);
    }
    wxUIActionSimulator sim;
    ClickLog log;
};

TEST_F(TextViewInfoPanelTest, EachPageHasItsCardsInOrder) {
    struct Case {
        TextViewInfoPanelPage page;
        std::vector<int> ids;
        wxColour colour;
    };
    // Card 226 stands on both pages, so the colour must follow the page and not the button id.
    const Case cases[] = {
        {TextViewInfoPanelPage::TRANSCRIPTION_INFO,
         {226, 231, 280},
         TEXT_VIEW_TRANSCRIPTION_INFO_PANEL_BG},
        {TextViewInfoPanelPage::ANALYSIS_INFO, {226, 373}, TEXT_VIEW_ANALYSIS_INFO_PANEL_BG},
    };
    for (const Case& c : cases) {
        std::vector<int> ids;
        for (TextViewInfoPanel* card : cards(c.page)) {
            ids.push_back(card->getButtonId());
            EXPECT_EQ(card->GetParent(), view->getPage(c.page));
            EXPECT_EQ(card->getCardColour(), c.colour);
            // The window id and the id sent on a click are two different things. Looking a card up
            // by its button id would not find it.
            EXPECT_NE(card->GetId(), card->getButtonId());
            // The switch-to-transcription card has no plus icon.
            EXPECT_EQ(card->getPlusIcon() == nullptr, card->getButtonId() == 373);
        }
        // Comparing whole lists catches a missing, an additional and a misplaced card alike.
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(cards(TextViewInfoPanelPage::TRANSCRIPTION_INFO)[0]->getTitleLabel()->getLabelText(),
              "Open text");
    EXPECT_EQ(cards(TextViewInfoPanelPage::ANALYSIS_INFO)[1]->getHintLabel()->getLabelText(),
              "top right");
}

// A click on any part of a card posts one event with the card's id, after the click returned.
TEST_F(TextViewInfoPanelTest, AClickAnywhereOnACardPostsItsIdLater) {
    ASSERT_EQ(page(), TextViewInfoPanelPage::TRANSCRIPTION_INFO);
    // Index 1 is the card with id 231, as the order test establishes.
    TextViewInfoPanel* card = cards(TextViewInfoPanelPage::TRANSCRIPTION_INFO)[1];
    struct Part {
        const char* name;
        std::function<wxPoint()> where;
    };
    // The points are functions so that each is computed right before its click, from the layout at
    // that moment.
    const Part parts[] = {
        {"empty area",
         [&] { return card->GetScreenPosition() + wxPoint(card->GetSize().x / 2, 8); }},
        {"body", [&] { return katest::centreOf(card->getBodyLabel()); }},
        {"hint", [&] { return katest::centreOf(card->getHintLabel()); }},
        {"plus icon", [&] { return katest::centreOf(card->getPlusIcon()); }},
    };
    // A left-up handled at once: its event waits for the event loop.
    wxMouseEvent up(wxEVT_LEFT_UP);
    // Runs the label's handler directly, without the event loop. The log must still be empty when
    // the call returns, which shows that the card queues its event and does not send it from
    // inside the mouse handler.
    card->getBodyLabel()->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(log.ids.empty());
    katest::processEvents();
    EXPECT_EQ(log.ids, std::vector<int>{231});
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        // Starts each part with an empty log, so that one click has to account for exactly one
        // entry.
        log = ClickLog();
        katest::clickAt(sim, part.where());
        ASSERT_TRUE(katest::waitFor([&] { return !log.ids.empty(); }));
        // The wait ends at the first event. Running the queue once more lets a second event from
        // the same click show up in the comparison.
        katest::processEvents();
        EXPECT_EQ(log.ids, std::vector<int>{231});
        EXPECT_EQ(log.objects, std::vector<const wxObject*>{card});
    }
}

TEST_F(TextViewInfoPanelTest, CardsWrapIntoCentredRows) {
    wxPanel* infoPage = view->getPage(TextViewInfoPanelPage::TRANSCRIPTION_INFO);
    const std::vector<TextViewInfoPanel*>& row = cards(TextViewInfoPanelPage::TRANSCRIPTION_INFO);
    // The wide frame has to fit the three cards in one row, the narrow one has to break them into
    // at least two.
    for (int width : {1400, 560}) {
        SCOPED_TRACE(width);
        frame->SetClientSize(width, 760);
        // The display applies the size later; the page follows the frame's layout.
        ASSERT_TRUE(katest::waitFor([&] {
            frame->Layout();
            // The page may be up to 39 pixels narrower than the frame: at 560 it must be 521 to
            // 560 wide. The lower bound keeps the wait from ending on a page that is still too
            // small.
            return infoPage->GetClientSize().x <= width && infoPage->GetClientSize().x > width - 40;
        }));
        katest::processEvents();
        // Cards of one row share their y, so the number of different values is the number of rows.
        std::set<int> tops;
        for (TextViewInfoPanel* card : row)
            tops.insert(card->GetPosition().y);
        // Each row is centred on the page between the view's paddings.
        std::map<int, std::pair<int, int>> extents;
        for (TextViewInfoPanel* card : row) {
            const wxRect r = card->GetRect();
            // Maps a row's y to its leftmost and rightmost pixel. The first card of a row creates
            // the entry; emplace leaves an existing one alone, and the later cards then widen it.
            // Cards at 100 to 299 and 320 to 519 give the pair 100 and 519.
            auto [it, added] = extents.emplace(r.y, std::make_pair(r.x, r.GetRight()));
            if (!added) {
                it->second.first = std::min(it->second.first, r.x);
                it->second.second = std::max(it->second.second, r.GetRight());
            }
        }
        const int pageWidth = infoPage->GetClientSize().x;
        for (const auto& [top, extent] : extents) {
            const int left = extent.first;
            // GetRight() is the last pixel inside the card, hence the extra 1. On a page 620 wide,
            // a row from 100 to 519 leaves 100 on the left and 620 - 1 - 519 = 100 on the right.
            const int right = pageWidth - 1 - extent.second;
            EXPECT_NEAR(left, right, 40) << "row at " << top;
        }
        if (width == 1400)
            EXPECT_EQ(tops.size(), 1u);
        else
            EXPECT_GE(tops.size(), 2u);
    }
}

// A view too low for the cards scrolls up and down to the last one; a view that holds them all
// does not scroll.
TEST_F(TextViewInfoPanelTest, APageTooLowForItsCardsScrollsToTheLastOne) {
    // The cast also proves that the page is a scrolled panel; the scroll calls below need that
    // type.
    auto* infoPage = dynamic_cast<wxScrolled<wxPanel>*>(
        view->getPage(TextViewInfoPanelPage::TRANSCRIPTION_INFO));
    ASSERT_NE(infoPage, nullptr);
    TextViewInfoPanel* last = cards(TextViewInfoPanelPage::TRANSCRIPTION_INFO).back();
    struct Case {
        wxSize client;
        bool scrolls;
    };
    for (const Case& c : {Case{{560, 600}, true}, Case{{1400, 1000}, false}}) {
        SCOPED_TRACE(testing::Message() << c.client.x << "x" << c.client.y);
        frame->SetClientSize(c.client);
        ASSERT_TRUE(katest::waitFor([&] {
            frame->Layout();
            return frame->GetClientSize() == c.client;
        }));
        katest::processEvents();
        // Child positions shift with scrolling, so the page must be at its top before the card's
        // bottom edge is measured.
        infoPage->Scroll(0, 0);
        const int pageHeight = infoPage->GetClientSize().y;
        SCOPED_TRACE(testing::Message() << "page height " << pageHeight);
        const int lastBottom = last->GetRect().GetBottom(); // from the page's top
        // GetBottom() is the card's last pixel row. On a page 600 high, 599 is still visible and
        // 600 is not, hence >= and not >.
        EXPECT_EQ(lastBottom >= pageHeight, c.scrolls);
        // The scrolled height reaches below the last card, also when the page scrolls.
        EXPECT_GT(infoPage->GetVirtualSize().y, lastBottom);
        // Scrolled to its end the page shows the last card whole.
        int unitX = 0;
        int unitY = 0;
        infoPage->GetScrollPixelsPerUnit(&unitX, &unitY);
        // The unit is a divisor below, and a page without vertical scrolling would report 0.
        ASSERT_GT(unitY, 0);
        // Scroll() counts in units and not in pixels. A virtual height of 900 with a unit of 10
        // asks for position 91, beyond the end, and wxWidgets stops at the last valid one.
        infoPage->Scroll(0, infoPage->GetVirtualSize().y / unitY + 1);
        katest::processEvents();
        // Read again because the card's position is now relative to the scrolled page.
        const wxRect shown = last->GetRect();
        EXPECT_GE(shown.y, 0);
        EXPECT_LT(shown.GetBottom(), pageHeight);
        int firstShown = 0;
        // unitX merely receives the unused horizontal start here. The vertical start is in scroll
        // units, and anything above 0 means the page moved.
        infoPage->GetViewStart(&unitX, &firstShown);
        EXPECT_EQ(firstShown > 0, c.scrolls);
    }
}

TEST_F(TextViewInfoPanelTest, LongTextsAreCutAndShortOnesReserveTheirLines) {
    wxPanel* page = view->getPage(TextViewInfoPanelPage::TRANSCRIPTION_INFO);
    wxString veryLong;
    // Thirty times 20 characters make 600, far more than the label limits leave room for at the
    // width measured.
    for (int i = 0; i < 30; ++i)
        veryLong += "many words in a row ";
    auto* cut = new TextViewInfoPanel(page, 226, veryLong, veryLong, "hint",
                                      TEXT_VIEW_TRANSCRIPTION_INFO_PANEL_BG);
    auto* shortCard =
        new TextViewInfoPanel(page, 231, "T", "B", "hint", TEXT_VIEW_TRANSCRIPTION_INFO_PANEL_BG);
    constexpr int width = 180;
    struct Case {
        const char* name;
        std::function<KaExtendedLabel*(TextViewInfoPanel*)> label;
        int lines;
    };
    const Case cases[] = {
        {"title", [](TextViewInfoPanel* card) { return card->getTitleLabel(); }, 2},
        {"body", [](TextViewInfoPanel* card) { return card->getBodyLabel(); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaExtendedLabel* longLabel = c.label(cut);
        KaExtendedLabel* shortLabel = c.label(shortCard);
        // Short and long take the same room.
        EXPECT_EQ(longLabel->measure(width).y, shortLabel->measure(width).y);
        // That room is the number of lines: the same text without a limit measures more, and a
        // label of one line a line.
        auto* free = new KaExtendedLabel(page, veryLong);
        // The reference labels take font 31 for the title and 10 for the body, because heights can
        // be compared only within the same font.
        free->setFont(static_cast<FontName>(c.lines == 2 ? 31 : 10));
        free->setMultiline(true);
        free->setMaxLines(20);
        auto* single = new KaExtendedLabel(page, "x");
        single->setFont(static_cast<FontName>(c.lines == 2 ? 31 : 10));
        EXPECT_GT(free->measure(width).y, longLabel->measure(width).y);
        // Allows 2 pixels per line for rounding and spacing: with single lines of 18, a title may
        // measure 32 to 40.
        EXPECT_NEAR(longLabel->measure(width).y, c.lines * single->measure(width).y, c.lines * 2);
        // The reference labels are children of the live page, so they are removed in each pass and
        // do not pile up there.
        free->Destroy();
        single->Destroy();
    }
    cut->Destroy();
    shortCard->Destroy();
}

TEST_F(TextViewInfoPanelTest, ACardsCornersShowThePageColour) {
    TextViewInfoPanel* card = cards(TextViewInfoPanelPage::TRANSCRIPTION_INFO)[0];
    const wxImage image = katest::grabWindow(card);
    const wxColour pageColour =
        view->getPage(TextViewInfoPanelPage::TRANSCRIPTION_INFO)->GetBackgroundColour();
    const wxColour cardColour = card->getCardColour();
    // The corners are taken from the image's own size, and its last valid pixel is w - 1, h - 1.
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    for (const wxPoint& corner :
         {wxPoint(0, 0), wxPoint(w - 1, 0), wxPoint(0, h - 1), wxPoint(w - 1, h - 1)}) {
        SCOPED_TRACE(testing::Message() << corner.x << "," << corner.y);
        EXPECT_EQ(katest::pixelOf(image, corner), pageColour);
    }
    // Four pixels in from the middle of the top and left edges the card's colour must already
    // show, so the page colour is confined to the corners and does not form a margin along those
    // edges.
    EXPECT_EQ(katest::pixelOf(image, w / 2, 4), cardColour);
    EXPECT_EQ(katest::pixelOf(image, 4, h / 2), cardColour);
}

TEST_F(TextViewInfoPanelTest, ScreenshotsOfBothInformationPages) {
    katest::saveArtifact(katest::grabWindow(view), "text-view-transcription-info.png");
    katest::useMode(ANALYSIS);
    frame->Layout();
    katest::processEvents();
    // Makes sure the mode change has turned the page; otherwise the picture would show the
    // transcription cards.
    ASSERT_EQ(page(), TextViewInfoPanelPage::ANALYSIS_INFO);
    // Kept in a variable because it is both saved and counted. More than 2 * 150 * 150 = 45,000
    // pixels must lie near the card colour, the area of two squares of 150 by 150.
    const wxImage analysis = katest::grabWindow(view);
    katest::saveArtifact(analysis, "text-view-analysis-info.png");
    // The analysis cards' colour shows on the page.
    EXPECT_GT(katest::countNear(analysis, wxRect(analysis.GetSize()),
                                TEXT_VIEW_ANALYSIS_INFO_PANEL_BG, 3),
              2 * 150 * 150);
}
