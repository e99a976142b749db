// The bookings page: the paged table with its formats, the pagination bar in the sticky footer,
// the page size preference, and the log-out and log-in.
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/ScrollPanelWindow.h"
#include "preferences/BookingsPreferencePanel.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include "PagesTestSupport.h"
#include "common/window_pixels.h"

#include <wx/dcmemory.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace pagetest;

// Builds bookings numbered from 1, oldest first: index 0 is 2024-01-01 10:00. The day runs 1 to
// 28, valid in every month, and the month moves on every 28 entries. From index 336 the months
// start again at January, so index order is date order up to there. Even indexes get 60 + i
// minutes, odd ones -(i + 1): index 12 is "Booking 13" with 72, index 13 is "Booking 14" with -14.
std::vector<kafake::Booking> someBookings(int count) {
    std::vector<kafake::Booking> bookings;
    for (int i = 0; i < count; ++i) {
        kafake::Booking booking;
        booking.type = "CHARGE";
        char date[48];
        std::snprintf(date, sizeof date, "2024-%02d-%02dT10:%02d:00", 1 + (i / 28) % 12, 1 + i % 28,
                      i % 60);
        booking.bookingDate = date;
        booking.text = "Booking " + std::to_string(i + 1);
        booking.createdBy = "Erika Muster";
        booking.amount = (i % 2 == 0) ? 60 + i : -(i + 1);
        bookings.push_back(booking);
    }
    return bookings;
}

// Fixture for the tests against the fake service. The usual order is withBookings, then the page
// size preference, then showLoggedIn, so that the first load already finds both. After that the
// tests read the page through cell, barShown and toolTipOver, and the sent requests through
// lastPageSize.
class BookingsPageTest : public PagesFixture {
protected:
    // The base runs first because the page is built from host and client.
    void SetUp() override {
        PagesFixture::SetUp();
        page = host->add(BookingsPreferencePanel::create(host, client.get()));
    }
    // Replaces the whole list of the account and does not append, so an empty vector leaves the
    // account without bookings.
    void withBookings(std::vector<kafake::Booking> bookings) {
        editAccount(kEmail, [&](kafake::Account& account) { account.bookings = bookings; });
    }
    void showLoggedIn() {
        login();
        host->show(page);
    }
    /// The page size the last bookings request asked for ("" when none was sent).
    std::string lastPageSize() const {
        // In a query such as "page=1&pageSize=5" the key is found at 7 and the value starts at 16,
        // since "pageSize=" has 9 characters. When no '&' follows, find gives npos, the count
        // becomes huge and substr stops at the end of the string.
        const auto sent = requestsOn("bookings");
        if (sent.empty())
            return {};
        const std::string& query = sent.back().rawQuery;
        const std::size_t at = query.find("pageSize=");
        if (at == std::string::npos)
            return {};
        return query.substr(at + 9, query.find('&', at) - at - 9);
    }
    // Needs both the bar and the footer around it, so it is false as soon as either of them is
    // hidden.
    bool barShown() const {
        return page->getPaginationBar()->IsShown() && page->isStickyFooterShown();
    }
    wxString cell(int row, int column) const {
        return page->getCellText(row, column).value_or("<none>");
    }
    /// The tool tip the table shows once the mouse moved to the middle of the cell.
    wxString toolTipOver(int row, int column) const {
        // The motion event goes straight to the table's handler, so the real pointer does not
        // matter and the tool tip can be read as soon as ProcessEvent returns. A table without a
        // tool tip gives the empty string, the same as an empty tip.
        wxWindow* table = page->getTablePanel();
        wxMouseEvent motion(wxEVT_MOTION);
        const wxRect rect = page->getCellRect(row, column);
        motion.SetPosition(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
        motion.SetEventObject(table);
        table->GetEventHandler()->ProcessEvent(motion);
        return table->GetToolTip() != nullptr ? table->GetToolTip()->GetTip() : wxString();
    }

    // Null until SetUp has run; the fixture itself never deletes it.
    BookingsPreferencePanel* page = nullptr;
};

TEST(BookingFormats, DatesAndAmounts) {
    // Only a full date and time joined by 'T' is rewritten, and its seconds are cut, not rounded:
    // 00:05:59 shows as 00:05. Everything else, such as a month 13 or a space in place of the 'T',
    // comes back unchanged.
    const struct {
        const char* sent;
        const char* shown;
    } dates[] = {
        {"2024-05-01T14:30:00", "01.05.2024 14:30"},
        {"2023-12-31T00:05:59", "31.12.2023 00:05"},
        {"", ""},
        {"yesterday", "yesterday"},
        {"2024-05-01 14:30:00", "2024-05-01 14:30:00"},
        {"2024-13-01T14:30:00", "2024-13-01T14:30:00"},
        {"01.05.2024", "01.05.2024"},
    };
    for (const auto& date : dates)
        EXPECT_EQ(BookingsPreferencePanel::formatBookingDate(date.sent), date.shown) << date.sent;
    // The sign stands apart from the hours, because -45 minutes has 0 hours and would otherwise
    // lose its minus. Zero counts as plus. The last case has a magnitude that does not fit a
    // signed 32-bit integer: 2147483648 is 35791394 * 60 + 8.
    const struct {
        std::int64_t minutes;
        const char* shown;
    } amounts[] = {{90, "+ 1h 30m"},   {-45, "- 0h 45m"}, {0, "+ 0h 0m"},
                   {-600, "- 10h 0m"}, {59, "+ 0h 59m"},  {-2147483648LL, "- 35791394h 8m"}};
    for (const auto& amount : amounts)
        EXPECT_EQ(BookingsPreferencePanel::formatAmount(amount.minutes), amount.shown)
            << amount.minutes;
}

TEST_F(BookingsPageTest, NoBookingsShowTheHeaderRowAlone) {
    withBookings({});
    showLoggedIn();
    // An empty list is not a failure: the table stays visible, unlike after a failed request, and
    // the row count leaves out the header.
    EXPECT_TRUE(page->getTablePanel()->IsShown());
    EXPECT_EQ(page->getRowCount(), 0);
    EXPECT_FALSE(barShown());
}

TEST_F(BookingsPageTest, OnePageHasNoPaginationBar) {
    // No page size is set here, so the test relies on the default holding at least three rows.
    withBookings(someBookings(3));
    showLoggedIn();
    EXPECT_EQ(page->getRowCount(), 3);
    EXPECT_FALSE(barShown());
}

TEST_F(BookingsPageTest, PreviousAndNextFollowThePage) {
    // 23 bookings in tens give pages of 10, 10 and 3, which start with bookings 23, 13 and 3.
    withBookings(someBookings(23));
    mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, 10);
    showLoggedIn();
    ASSERT_EQ(page->getRowCount(), 10);
    ASSERT_TRUE(barShown());
    EXPECT_EQ(page->getPageIndicator()->getLabelText(), "Page 1 of 3");
    EXPECT_FALSE(page->getPrevButton()->IsEnabled());
    EXPECT_TRUE(page->getNextButton()->IsEnabled());
    // Newest first.
    EXPECT_EQ(cell(0, 1), "Booking 23");

    press(page->getNextButton());
    // The page number and the label are waited for separately, so nothing depends on which of them
    // changes first. Both are ASSERTs, since the checks below would otherwise look at the old
    // page.
    ASSERT_TRUE(katest::waitFor([this] { return page->getCurrentPage() == 2; }));
    ASSERT_TRUE(katest::waitFor(
        [this] { return page->getPageIndicator()->getLabelText() == "Page 2 of 3"; }));
    EXPECT_TRUE(page->getPrevButton()->IsEnabled());
    EXPECT_TRUE(page->getNextButton()->IsEnabled());
    EXPECT_EQ(cell(0, 1), "Booking 13");

    press(page->getNextButton());
    ASSERT_TRUE(katest::waitFor(
        [this] { return page->getPageIndicator()->getLabelText() == "Page 3 of 3"; }));
    EXPECT_EQ(page->getRowCount(), 3);
    EXPECT_TRUE(page->getPrevButton()->IsEnabled());
    EXPECT_FALSE(page->getNextButton()->IsEnabled());

    // One step back from the last page must lead to page 2, not to the first page.
    press(page->getPrevButton());
    ASSERT_TRUE(katest::waitFor(
        [this] { return page->getPageIndicator()->getLabelText() == "Page 2 of 3"; }));
    EXPECT_EQ(page->getCurrentPage(), 2);
}

TEST_F(BookingsPageTest, PageSizesThatAreNoneGivePagesOfFive) {
    withBookings(someBookings(12));
    login();
    // Zero, a negative number and a text that is no number all have to end up as 5. With 12
    // bookings there is more than one page of five, so the row count shows that the limit was
    // applied.
    for (const char* value : {"0", "-3", "abc"}) {
        SCOPED_TRACE(value);
        mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, value);
        // Cleared in each round, so that lastPageSize cannot find a request from the round before.
        fake->clearRecorder();
        host->show(page);
        page->reloadData();
        EXPECT_EQ(lastPageSize(), "5");
        EXPECT_EQ(page->getRowCount(), 5);
        // Hidden again so that the next round's show is a fresh activation and not a call on the
        // page already showing.
        host->hideCurrent();
    }
}

TEST_F(BookingsPageTest, RowsShowTheFormatsAndALongTextOnOneLineWithItsTooltip) {
    std::vector<kafake::Booking> bookings = someBookings(3);
    bookings[0].bookingDate = "2024-05-01T14:30:00";
    bookings[0].amount = 90;
    // A date without a time does not match the format and is shown as sent, but it still sorts
    // between the two others.
    bookings[1].bookingDate = "2024-04-30";
    bookings[1].amount = -45;
    bookings[2].bookingDate = "2024-04-01T08:00:00";
    // 400 letters without a space offer no place to wrap, so the text is far wider than its
    // column.
    bookings[2].text = std::string(400, 'w') + " the end of a long booking text";
    withBookings(bookings);
    showLoggedIn();
    ASSERT_EQ(page->getRowCount(), 3);
    // DESC by date: 1 May, 30 April, 1 April.
    EXPECT_EQ(cell(0, 0), "01.05.2024 14:30");
    EXPECT_EQ(cell(0, 3), "+ 1h 30m");
    EXPECT_EQ(cell(1, 0), "2024-04-30");
    EXPECT_EQ(cell(1, 3), "- 0h 45m");
    // getCellText and the tool tip both have to give the whole text, even though the column has no
    // room to draw it.
    const wxString longText = wxString::FromUTF8(bookings[2].text);
    EXPECT_EQ(cell(2, 1), longText);
    EXPECT_EQ(toolTipOver(2, 1), longText);
    EXPECT_EQ(toolTipOver(2, 2), "Erika Muster");
    // A short text has its tool tip too, not just one that was cut.
    EXPECT_EQ(toolTipOver(0, 1), wxString::FromUTF8(bookings[0].text));
    // The table has a single tool tip, and the call before this one set it to a text. An empty
    // result therefore also shows that the old tip was taken away.
    EXPECT_EQ(toolTipOver(1, 0), "") << "the date has no tool tip";
    const wxRect text = page->getCellRect(2, 1);
    const wxRect creator = page->getCellRect(2, 2);
    // A wrapped text would make its cell higher than that of the short creator.
    EXPECT_EQ(text.height, creator.height) << "one line like its creator";
    EXPECT_EQ(page->getCellRect(2, 0).height, page->getCellRect(0, 0).height)
        << "as high as a row of a short text";
    EXPECT_LE(text.GetRight(), page->getCellRect(2, 3).GetLeft()) << "within its column";
    // The amount column still ends inside the table's visible width, so the long text has not
    // pushed it out.
    EXPECT_LE(page->getCellRect(2, 3).GetRight(), page->getTablePanel()->GetClientSize().x);
    EXPECT_EQ(cell(2, 2), "Erika Muster");
}

/// The rightmost column of the rectangle with a pixel clearly off the background, -1 for none.
int inkRight(const wxImage& image, const wxRect& rect, const wxColour& background) {
    // Goes from right to left and stops at the first column with ink. Both loops are cut to the
    // image, because a cell may reach beyond the captured area and those pixels cannot be read.
    for (int x = std::min(rect.GetRight(), image.GetWidth() - 1); x >= rect.x; --x)
        for (int y = rect.y; y <= rect.GetBottom() && y < image.GetHeight(); ++y) {
            const wxColour c = katest::pixelOf(image, x, y);
            // The differences of the three channels are added up, and faint edge pixels are
            // ignored. On a white background a grey of 200 differs by 165 and counts, while a grey
            // of 220 differs by 105 and does not.
            if (std::abs(c.Red() - background.Red()) + std::abs(c.Green() - background.Green()) +
                    std::abs(c.Blue() - background.Blue()) >
                120)
                return x;
        }
    return -1;
}

TEST_F(BookingsPageTest, TextsOfTheServiceShowAsTheyCameMarkupIncluded) {
    // The texts mix tags and an entity with a plain one for comparison. If the table took them as
    // markup, the drawn lines would be much shorter than the typed ones.
    const char* const texts[] = {"<em>Note</em> for you", "<b>bold</b> and <i>x</i>", "a &amp; b",
                                 "plain"};
    const char* const creators[] = {"<em>Erika</em>", "Erika &amp; Max", "<b>Max</b>", "Max"};
    std::vector<kafake::Booking> bookings = someBookings(4);
    for (std::size_t i = 0; i < bookings.size(); ++i) {
        // Dates descending, so the rows keep this order.
        char date[48];
        // Days 20, 19, 18 and 17 make row i show texts[i] and creators[i].
        std::snprintf(date, sizeof date, "2024-05-%02dT10:00:00", 20 - static_cast<int>(i));
        bookings[i].bookingDate = date;
        bookings[i].text = texts[i];
        bookings[i].createdBy = creators[i];
    }
    withBookings(bookings);
    showLoggedIn();
    ASSERT_EQ(page->getRowCount(), 4);

    // Each line is as wide as its text typed out in the value font: tags and entities included.
    wxMemoryDC measuring;
    measuring.SetFont(*Fonts::getFont(FontName::PREFERENCE_VALUE));
    wxWindow* table = page->getTablePanel();
    const wxColour background = table->GetBackgroundColour();
    // Eight entries, the text and the creator of each row, each with the cell in which its ink is
    // looked for. Reading the optional without a check relies on the four rows asserted above.
    std::vector<std::pair<wxString, wxRect>> lines;
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(cell(row, 1), wxString::FromUTF8(texts[row]));
        for (int column : {1, 2})
            lines.emplace_back(*page->getCellText(row, column), page->getCellRect(row, column));
    }
    // A precondition of the measurement: a text cut to its column would be drawn narrower for a
    // reason that has nothing to do with markup.
    for (const auto& [text, rect] : lines)
        ASSERT_LT(measuring.GetTextExtent(text).x, rect.width) << text << " fits uncut";
    // Lives outside the lambda so that the widths of the last image are still there for the
    // messages at the end.
    std::vector<int> drawn(lines.size(), -1);
    const bool shown = katest::waitForScreen(table, [&](const wxImage& image) {
        bool all = true;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int right = inkRight(image, lines[i].second, background);
            // The right edge is inclusive, hence the + 1: a cell at x 100 with its last ink at 149
            // has 50 pixels. The width counts from the cell's left edge, so it presumes that the
            // text starts there.
            drawn[i] = right < 0 ? -1 : right - lines[i].second.x + 1;
            const int width = measuring.GetTextExtent(lines[i].first).x;
            // The ink may end a few pixels before the measured width, since a glyph need not fill
            // its advance, and go at most one beyond it. A swallowed tag would take away far more
            // than 4 pixels.
            all = all && drawn[i] >= width - 4 && drawn[i] <= width + 1;
        }
        return all;
    });
    EXPECT_TRUE(shown);
    // Checks each line on its own, so that a failure names the text that came out wrong.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NEAR(drawn[i], measuring.GetTextExtent(lines[i].first).x, 4) << lines[i].first;
}

TEST_F(BookingsPageTest, AfterLogOutHiddenAndTheNextLogInRequestsPageOne) {
    // 12 bookings in fives make three pages, so Next has somewhere to go and the log-out happens
    // on page 2.
    withBookings(someBookings(12));
    mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, 5);
    showLoggedIn();
    press(page->getNextButton());
    ASSERT_TRUE(katest::waitFor([this] { return page->getCurrentPage() == 2; }));
    logout();
    EXPECT_FALSE(page->getTablePanel()->IsShown());
    EXPECT_FALSE(barShown());
    EXPECT_EQ(page->getCurrentPage(), 1);
    // Only requests of the second login may count. The page is not shown again after it, so it has
    // to load by itself.
    fake->clearRecorder();
    login();
    katest::processEvents();
    const auto sent = requestsOn("bookings");
    ASSERT_FALSE(sent.empty());
    // "pageSize=" cannot match by accident, because its "page" is followed by an 'S' and not by
    // '='.
    EXPECT_NE(sent.back().rawQuery.find("page=1"), std::string::npos) << sent.back().rawQuery;
    EXPECT_TRUE(page->getTablePanel()->IsShown());
    EXPECT_EQ(page->getPageIndicator()->getLabelText(), "Page 1 of 3");
}

TEST_F(BookingsPageTest, AFailedRequestHidesTheTable) {
    withBookings(someBookings(3));
    showLoggedIn();
    ASSERT_TRUE(page->getTablePanel()->IsShown());
    // Added after the first load, so that there is a filled table for the failure to hide.
    kafake::FaultRule rule;
    rule.route = "bookings";
    rule.fault.status = 500;
    fake->addFault(rule);
    // The client's general error handling tells the user.
    EXPECT_TRUE(run({box("service failed")}, [this] { page->reloadData(); }));
    EXPECT_FALSE(page->getTablePanel()->IsShown());
    // The failed load is not taken for a finished one: the data still counts as dirty.
    EXPECT_TRUE(page->isClientDataDirty());
}

TEST_F(BookingsPageTest, WrongTypesAndUnparsableDatesDoNotBreakThePage) {
    std::vector<kafake::Booking> bookings = someBookings(2);
    // The test does not fix where an unparsable date sorts, so the text may stand in either row.
    bookings[0].bookingDate = "not a date";
    withBookings(bookings);
    showLoggedIn();
    EXPECT_TRUE(cell(0, 0) == "not a date" || cell(1, 0) == "not a date")
        << cell(0, 0) << " / " << cell(1, 0);
    // The second answer has members of the wrong types; the reload and the events it leaves behind
    // must get through without a crash.
    kafake::FaultRule rule;
    rule.route = "bookings";
    rule.fault.wrongMemberTypes = true;
    fake->addFault(rule);
    page->reloadData();
    katest::processEvents();
    // Whatever the client made of the answer, no booking of the old page stays.
    EXPECT_LE(page->getRowCount(), 2);
}

TEST_F(BookingsPageTest, APageOfTwoThousandBookingsStaysResponsive) {
    // A minute apart, so that the order newest first is the order made backwards.
    std::vector<kafake::Booking> bookings = someBookings(2000);
    // The dates of someBookings start over after 336 entries and would not give this order. Here
    // index 1999 is 33 hours and 19 minutes after the start, so it falls on 2 March at 09:19.
    for (std::size_t i = 0; i < bookings.size(); ++i) {
        char date[48];
        std::snprintf(date, sizeof date, "2024-03-%02zuT%02zu:%02zu:00", 1 + i / 60 / 24,
                      i / 60 % 24, i % 60);
        bookings[i].bookingDate = date;
    }
    withBookings(bookings);
    mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, 2000);
    showLoggedIn();
    ASSERT_EQ(page->getRowCount(), 2000);
    // Newest first down to the oldest, each with its own texts.
    EXPECT_EQ(cell(0, 1), "Booking 2000");
    // Row r shows booking 2000 - r, so row 999 is 1001.
    EXPECT_EQ(cell(999, 1), "Booking 1001");
    EXPECT_EQ(cell(1999, 1), "Booking 1");
    EXPECT_EQ(cell(1999, 0), "01.03.2024 00:00");
    EXPECT_EQ(cell(0, 0), "02.03.2024 09:19");
    // The last row is index 0 with 60 minutes, the one above it index 1 with -2.
    EXPECT_EQ(cell(1999, 3), "+ 1h 0m");
    EXPECT_EQ(cell(1998, 3), "- 0h 2m");
    // One past the last row gives no cell.
    EXPECT_EQ(cell(2000, 1), "<none>");
    EXPECT_FALSE(barShown()) << "one page";
    // The table is as high as its rows, and the content scrolls to the last of them.
    const wxRect last = page->getCellRect(1999, 0);
    EXPECT_GE(page->getTablePanel()->GetSize().y, last.GetBottom());
    EXPECT_GE(page->getContentPanel()->GetVirtualSize().y, last.GetBottom());
    EXPECT_EQ(toolTipOver(1999, 2), "Erika Muster");
    // The event loop still answers: a posted call runs.
    bool ran = false;
    wxTheApp->CallAfter([&ran] { ran = true; });
    EXPECT_TRUE(katest::waitFor([&ran] { return ran; }, std::chrono::seconds(5)));
    // A position far beyond the content; nothing is checked afterwards, the call and its events
    // just have to finish.
    page->scrollTo(1000000, 0);
    katest::processEvents();
}

// Fourteen bookings in pages of six: the first page, newest first, with its dates, texts,
// creators and signed amounts, and the bar that leads to the two further pages.
TEST_F(BookingsPageTest, ScreenshotWithFixtureData) {
    // Pages of 6, 6 and 2.
    withBookings(someBookings(14));
    mainPrefs->ChangePref(PREFID_BOOKING_PAGE_SIZE, 6);
    showLoggedIn();
    ASSERT_EQ(page->getRowCount(), 6);
    // Follows from someBookings: booking 14 is index 13, so day 14, minute 13 and -14 minutes;
    // booking 13 is index 12 with 72 minutes, or 1h 12m.
    const struct {
        const char* date;
        const char* text;
        const char* amount;
    } rows[] = {
        {"14.01.2024 10:13", "Booking 14", "- 0h 14m"},
        {"13.01.2024 10:12", "Booking 13", "+ 1h 12m"},
        {"12.01.2024 10:11", "Booking 12", "- 0h 12m"},
        {"11.01.2024 10:10", "Booking 11", "+ 1h 10m"},
        {"10.01.2024 10:09", "Booking 10", "- 0h 10m"},
        {"09.01.2024 10:08", "Booking 9", "+ 1h 8m"},
    };
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, 0), rows[row].date);
        EXPECT_EQ(cell(row, 1), rows[row].text);
        EXPECT_EQ(cell(row, 2), "Erika Muster");
        EXPECT_EQ(cell(row, 3), rows[row].amount);
    }
    // Row 6 does not exist although eight more bookings do, because the table holds the current
    // page alone.
    EXPECT_EQ(cell(6, 0), "<none>");
    EXPECT_TRUE(barShown());
    EXPECT_EQ(page->getPageIndicator()->getLabelText(), "Page 1 of 3");
    EXPECT_FALSE(page->getPrevButton()->IsEnabled());
    EXPECT_TRUE(page->getNextButton()->IsEnabled());
    screenshot(host, "preferences-bookings");
}

} // namespace
