/*
 * Shows the bookings of the logged-in account page by page, in a table that one window paints by
 * itself. requestClientData asks the client for currentPage, and applyBookingsPage turns the
 * answer into ready-made text rows, hands them to the table and decides whether the paging bar is
 * needed. When there is no login or no answer, table and bar are emptied and hidden instead. The
 * paging buttons only change currentPage and then start a new request, so that number is the state
 * shared by navigation, login and logout. Pixel sizes flow from the page's scale into the table
 * before rows are set, since its height follows from both.
 */
#include "preferences/BookingsPreferencePanel.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/Validators.h"
#include "gui/DrawingSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollPanelWindow.h"
#include "gui/TextSizeCache.h"
#include "gui/wxDrawingSupport.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/DateUtils.h"
#include "utils/PrefIds.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

const BaseSize<int> ROW_GAP(4);
const BaseSize<int> COLUMN_GAP(16);
constexpr int FALLBACK_PAGE_SIZE = 5;
const BaseSize<int> FIXED_COLUMN_WIDTH(160);
const BaseSize<int> CREATOR_SPACE(2);
/// The narrowest the booking column is laid out.
constexpr int MIN_BOOKING_WIDTH = 20;

} // namespace

/// The bookings table: a header row, then per booking its date, its text above its creator and
/// its amount, each on one line cut with "…" where it does not fit, the date and amount columns
/// of a fixed width. Every line is as high as the larger of its font's line and the row height,
/// its text centred in that height; rows are a gap apart. It paints only the rows the update
/// region touches; the booking's text and creator show as a tool tip over their lines.
class BookingsTable : public wxWindow, public wxDrawingSupport {
public:
    // Pixel sizes, already scaled by the page. lineHeight is a minimum: a font with a taller line
    // makes the lines taller.
    struct Metrics {
        int fixedWidth = 0;
        int columnGap = 0;
        int rowGap = 0;
        int creatorSpace = 0;
        int lineHeight = 0;
    };
    // Texts ready to paint: date and amount are formatted before they get here.
    struct Row {
        wxString date;
        wxString text;
        wxString creator;
        wxString amount;
    };

    BookingsTable(wxWindow* parent, const wxColour& background)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel") {
        bindPainting(this);
        SetBackgroundColour(background);
        SetCanFocus(false);
        headers[0] = uiText("PREF_BOOKINGS_HEADER_DATE");
        headers[1] = uiText("PREF_BOOKINGS_HEADER_BOOKING");
        headers[2] = uiText("PREF_BOOKINGS_HEADER_QUOTA");
        Bind(wxEVT_MOTION, &BookingsTable::onMotion, this);
        Bind(wxEVT_LEAVE_WINDOW, &BookingsTable::onLeave, this);
        // The width of the booking column and the left edge of the amounts depend on the window's
        // width, so a resize repaints the whole table and not just the newly exposed strip.
        // Skipping the event leaves the default size handling in place.
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            Refresh();
            event.Skip();
        });
    }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Fonts are measured anew with each change of sizes, because line heights combine both. No
    // repaint is asked for here; applyBookingsPage calls setRows right after, which does that.
    void setMetrics(const Metrics& sizes) {
        metrics = sizes;
        measureFonts();
        InvalidateBestSize();
    }
    void setRows(std::vector<Row> shown) {
        rows = std::move(shown);
        // The remembered cell is an index into the old rows. If it stayed, a pointer resting on
        // the same cell would count as unmoved and get no tip for the new text.
        hovered = {-1, -1};
        UnsetToolTip();
        InvalidateBestSize();
        Refresh();
    }
    const std::vector<Row>& getRows() const { return rows; }

    /// The cell's rectangle (columns as the page's getCellRect) for the given table width.
    wxRect cellRect(int row, int column, int width) const {
        // Cells outside the table give an empty rectangle. cellAt relies on this for points below
        // the last row.
        if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column > 3)
            return {};
        const int top = rowTop(row);
        const int line = valueLine();
        switch (column) {
        case 0:
            return {0, top, metrics.fixedWidth, rowHeight()};
        case 1:
            return {bookingLeft(), top, bookingWidth(width), line};
        case 2:
            // The creator line starts below the text line. With lines of 20 and a creator space of
            // 2, a row at 70 has its creator at 92.
            return {bookingLeft(), top + line + metrics.creatorSpace, bookingWidth(width), line};
        default:
            // In a window narrower than the fixed width the column starts at 0 instead of left of
            // the edge.
            return {std::max(width - metrics.fixedWidth, 0), top, metrics.fixedWidth, rowHeight()};
        }
    }

    void draw() override {
        wxDC* dc = getDc();
        const wxSize size = GetClientSize();
        if (dc == nullptr || size.x <= 0 || size.y <= 0)
            return;
        // The box around the update region limits the work below. If it is empty, the whole client
        // area is painted.
        wxRect area = GetUpdateRegion().GetBox();
        if (area.IsEmpty())
            area = wxRect(size);
        // Without a pen the rectangle gets no outline. The background has to be filled first, as
        // the texts are drawn on top of it.
        dc->SetPen(*wxTRANSPARENT_PEN);
        dc->SetBrush(wxBrush(GetBackgroundColour()));
        dc->DrawRectangle(area);
        dc->SetTextForeground(LABEL_CLR);

        const wxFont& header = *Fonts::getFont(FontName::PREFERENCE_TABLE_HEADER);
        if (area.GetTop() < headerLine()) {
            dc->SetFont(header);
            const int offset = centring(headerFontLine);
            drawCell(*dc, headers[0], wxRect(0, 0, metrics.fixedWidth, headerLine()), offset, 0,
                     true);
            drawCell(*dc, headers[1], wxRect(bookingLeft(), 0, bookingWidth(size.x), headerLine()),
                     offset, 0, true);
            drawCell(*dc, headers[2],
                     wxRect(size.x - metrics.fixedWidth, 0, metrics.fixedWidth, headerLine()),
                     offset, wxALIGN_RIGHT, true);
        }
        if (rows.empty())
            return;
        dc->SetFont(*Fonts::getFont(FontName::PREFERENCE_VALUE));
        const int offset = centring(valueFontLine);
        const int pitch = rowHeight() + metrics.rowGap;
        // The gap above a row counts as part of it here, so no gap is subtracted. With a header of
        // 20 and a pitch of 46, an area starting at 66 gives 46 / 46 = row 1, and row 0 does end
        // at 65. The inner maximum avoids a division by zero while all sizes are 0; the outer one
        // covers areas that start within the header.
        const int first = std::max((area.GetTop() - headerLine()) / std::max(pitch, 1), 0);
        for (int i = first; i < static_cast<int>(rows.size()); ++i) {
            // Rows run downwards, so the first one below the area ends the painting.
            if (rowTop(i) > area.GetBottom())
                break;
            const Row& row = rows[static_cast<std::size_t>(i)];
            drawCell(*dc, row.date, cellRect(i, 0, size.x), offset, 0);
            drawCell(*dc, row.text, cellRect(i, 1, size.x), offset, 0);
            drawCell(*dc, row.creator, cellRect(i, 2, size.x), offset, 0);
            drawCell(*dc, row.amount, cellRect(i, 3, size.x), offset, wxALIGN_RIGHT);
        }
    }

protected:
    // The height counts one gap above each row and none below the last: a header of 20 and 10 rows
    // of 42 with gaps of 4 need 20 + 10 * 46 = 480. The width is the least at which the columns do
    // not overlap; a wider window gives the surplus to the booking column.
    wxSize DoGetBestSize() const override {
        const int height =
            headerLine() + static_cast<int>(rows.size()) * (metrics.rowGap + rowHeight());
        return {2 * metrics.fixedWidth + 2 * metrics.columnGap + MIN_BOOKING_WIDTH, height};
    }

private:
    /// The line heights of the header and value fonts (a measuring context, no display needed
    /// beyond the toolkit's).
    void measureFonts() {
        wxMemoryDC dc;
        TextSizeCache& sizes = TextSizeCache::getInstance();
        dc.SetFont(*Fonts::getFont(FontName::PREFERENCE_TABLE_HEADER));
        headerFontLine =
            sizes.getTextExtent(dc, *Fonts::getFont(FontName::PREFERENCE_TABLE_HEADER), "Gg").y;
        dc.SetFont(*Fonts::getFont(FontName::PREFERENCE_VALUE));
        valueFontLine =
            sizes.getTextExtent(dc, *Fonts::getFont(FontName::PREFERENCE_VALUE), "Gg").y;
    }
    // Half of the space a font line leaves in the minimum height, rounded down: 20 and 15 give 2.
    // A font taller than the minimum starts at the top.
    int centring(int fontLine) const {
        return metrics.lineHeight > 0 ? std::max(metrics.lineHeight - fontLine, 0) / 2 : 0;
    }
    int headerLine() const { return std::max(headerFontLine, metrics.lineHeight); }
    int valueLine() const { return std::max(valueFontLine, metrics.lineHeight); }
    int rowHeight() const { return 2 * valueLine() + metrics.creatorSpace; }
    // With a header of 20, gaps of 4 and rows of 42, row 0 starts at 24 and row 1 at 70. draw and
    // cellAt invert this formula by division, so a change here must be made there too.
    int rowTop(int row) const {
        return headerLine() + metrics.rowGap + row * (rowHeight() + metrics.rowGap);
    }
    int bookingLeft() const { return metrics.fixedWidth + metrics.columnGap; }
    // What the two fixed columns and their gaps leave over: a width of 600 with columns of 160 and
    // gaps of 16 leaves 600 - 352 = 248. Below the minimum the column stops shrinking and reaches
    // under the amounts.
    int bookingWidth(int width) const {
        return std::max(width - 2 * (metrics.fixedWidth + metrics.columnGap), MIN_BOOKING_WIDTH);
    }

    /// The text on one line in the rectangle's width, from its top plus the centring offset. The
    /// texts of the rows come from the service and show as they are; only the program's own
    /// header texts may carry emphasis markup.
    static void drawCell(wxDC& dc, const wxString& text, const wxRect& cell, int offset,
                         int alignment, bool markup = false) {
        if (text.empty() || cell.width <= 0)
            return;
        const DrawingSupport::TokenInfo info =
            markup ? DrawingSupport::tokenizeText(dc, text, cell.width, 1)
                   : DrawingSupport::layoutTokens(dc, text, {}, cell.width, 1);
        DrawingSupport::drawText(dc, info, false, wxPoint(cell.x, cell.y + offset),
                                 static_cast<wxAlignment>(alignment), wxNullColour);
    }

    /// The booking row and column under the point, -1 for none; only the text and creator
    /// lines count.
    std::pair<int, int> cellAt(const wxPoint& point) const {
        const int width = GetClientSize().x;
        const int pitch = rowHeight() + metrics.rowGap;
        if (pitch <= 0 || point.y < headerLine())
            return {-1, -1};
        // The quotient can lie past the last row. cellRect then returns an empty rectangle, which
        // contains no point, so the search ends with -1.
        const int row = (point.y - headerLine()) / pitch;
        for (int column : {1, 2})
            if (cellRect(row, column, width).Contains(point))
                return {row, column};
        return {-1, -1};
    }

    void onMotion(wxMouseEvent& event) {
        const std::pair<int, int> at = cellAt(event.GetPosition());
        // The tip is touched only when the pointer enters another cell, not with each movement
        // inside one.
        if (at != hovered) {
            hovered = at;
            if (at.first < 0) {
                UnsetToolTip();
            } else {
                // The index is in range because cellAt only returns rows that cellRect accepted.
                const Row& row = rows[static_cast<std::size_t>(at.first)];
                SetToolTip(at.second == 1 ? row.text : row.creator);
            }
        }
        event.Skip();
    }
    void onLeave(wxMouseEvent& event) {
        // Forgetting the cell makes a return to the same one count as a change, so its tip is set
        // again.
        hovered = {-1, -1};
        UnsetToolTip();
        event.Skip();
    }

    Metrics metrics;
    // Both font heights are 0 until setMetrics has measured them.
    int headerFontLine = 0;
    int valueFontLine = 0;
    wxString headers[3];
    std::vector<Row> rows;
    // Row and column of the cell whose tip is set, with column 1 for the text and 2 for the
    // creator; -1 in both when there is none.
    std::pair<int, int> hovered{-1, -1};
};

// The order matters: connectEvents uses the buttons that buildUi creates.
BookingsPreferencePanel* BookingsPreferencePanel::create(wxWindow* parent, RynClient* client) {
    auto* page = new BookingsPreferencePanel(parent, client);
    page->buildUi();
    page->connectEvents();
    return page;
}

BookingsPreferencePanel::BookingsPreferencePanel(wxWindow* parent, RynClient* client)
    : ServerBackedPreferencePanel(parent, client) {}

// Nothing is deleted by hand, as table, bar and buttons are child windows that their parents
// destroy.
BookingsPreferencePanel::~BookingsPreferencePanel() = default;

std::string BookingsPreferencePanel::formatBookingDate(const std::string& date) {
    // The pattern has 19 characters: 10 for the day, the "T" at index 10 and 8 for the time. The
    // length is tested before the index is read, and anything shorter is shown as it came.
    if (date.empty())
        return date;
    // Only the service's own pattern counts; a blank for the "T" is not it.
    if (date.size() < 19 || date[10] != 'T')
        return date;
    const std::optional<boost::posix_time::ptime> time = DateUtils::toDateTime(date);
    if (!time)
        return date;
    const boost::gregorian::date day = time->date();
    const boost::posix_time::time_duration clock = time->time_of_day();
    char text[64];
    // Seconds are dropped and short numbers padded, so 9 hours and 5 minutes read "09:05".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", static_cast<int>(day.day()),
                  static_cast<int>(day.month()), static_cast<int>(day.year()),
                  static_cast<int>(clock.hours()), static_cast<int>(clock.minutes()));
    return text;
}

std::string BookingsPreferencePanel::formatAmount(std::int64_t minutes) {
    // The sign is taken off before dividing. For -45 the hours would come out as 0 and the minutes
    // as -45, giving "0h -45m"; for -90 the absolute value 90 splits into 1 and 30 and reads "- 1h
    // 30m".
    const std::int64_t absolute = minutes < 0 ? -minutes : minutes;
    return std::string(minutes < 0 ? "- " : "+ ") + std::to_string(absolute / 60) + "h " +
           std::to_string(absolute % 60) + "m";
}

// Read again for each request, so a changed preference counts from the next fetch on. Without a
// preference manager the value is 0, which leads to the fallback.
int BookingsPreferencePanel::effectivePageSize() {
    const int size = mainPrefs != nullptr ? mainPrefs->GetPrefInt(PREFID_BOOKING_PAGE_SIZE) : 0;
    return size < 1 ? FALLBACK_PAGE_SIZE : size;
}

int BookingsPreferencePanel::scaled(const BaseSize<int>& base) const {
    // Rounds to the nearest pixel, halves away from zero: a size of 2 at a factor of 1.25 is 2.5
    // and becomes 3.
    return static_cast<int>(std::lround(base.get(getElementStyle()) * getScaleFactor()));
}

void BookingsPreferencePanel::buildUi() {
    addCategory(wxID_ANY, "PREF_BOOKINGS_TITLE", wxNullColour);

    wxBoxSizer* column = addPanel(wxID_ANY, true);
    wxWindow* row = column->GetContainingWindow();
    table = new BookingsTable(row, getPageBackground());
    // Needs the table to exist, and gives it sizes before it is first laid out.
    updateTableMetrics();
    column->Add(table, 1, wxEXPAND);

    // The bar is a child of the sticky footer and not of the scrolled content, so it does not
    // scroll away with the rows.
    wxWindow* footer = getStickyFooterParent();
    paginationBar = new wxPanel(footer, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE);
    paginationBar->SetBackgroundColour(getPageBackground());
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    prevButton =
        KaButton::createLabelButton(paginationBar, wxWindow::NewControlId(),
                                    uiText("PREF_BOOKINGS_BUTTON_PREV"), Theme::SERVICE_ACTION);
    line->Add(prevButton, 0, wxALIGN_CENTER_VERTICAL);
    // This spacer and the one after the indicator share the free width equally, which keeps the
    // page text between the two buttons.
    line->AddStretchSpacer(1);
    pageIndicator = new KaExtendedLabel(paginationBar, wxString());
    pageIndicator->setFont(FontName::PREFERENCE_VALUE);
    line->Add(pageIndicator, 0, wxALIGN_CENTER_VERTICAL);
    line->AddStretchSpacer(1);
    nextButton =
        KaButton::createLabelButton(paginationBar, wxWindow::NewControlId(),
                                    uiText("PREF_BOOKINGS_BUTTON_NEXT"), Theme::SERVICE_ACTION);
    line->Add(nextButton, 0, wxALIGN_CENTER_VERTICAL);
    paginationBar->SetSizer(line);
    getStickyFooterSizer()->Add(paginationBar, 0, wxEXPAND);
    addScalableSpacer(getStickyFooterSizer(), PREFERENCE_PANEL_VERTICAL_SPACE_BASE);
    // Nothing is shown until a page of bookings has arrived.
    table->Hide();
    paginationBar->Hide();
    showStickyFooter(false);
    updatePPI();
}

void BookingsPreferencePanel::connectEvents() {
    connections += prevButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                     &BookingsPreferencePanel::onPrevButton, this);
    connections += nextButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                     &BookingsPreferencePanel::onNextButton, this);
    connections +=
        client().connectRynEvent(RynEvent::LOGGED_IN, &BookingsPreferencePanel::onLoggedIn, this);
    connections +=
        client().connectRynEvent(RynEvent::LOGGED_OUT, &BookingsPreferencePanel::onLoggedOut, this);
}

// False means that no page was fetched and the view is already hidden. A fetched page is applied
// right here, which is why applyClientData has nothing left to do.
bool BookingsPreferencePanel::requestClientData() {
    if (!client().isLoggedIn()) {
        // A later login must not start on a page number reached in an earlier session.
        currentPage = 1;
        hideTableAndPagination();
        return false;
    }
    BookingsQuery query;
    query.page = currentPage;
    query.pageSize = effectivePageSize();
    // Pages are cut from the sorted list, so each request has to use the same order; otherwise
    // bookings could repeat or go missing between pages.
    query.sortField = "bookingDate";
    query.sortOrder = "DESC";
    const std::optional<BookingsPageDto> page = client().getAccountOperations().getBookings(query);
    // currentPage stays as it is after a failure, so the next request asks for the same page
    // again.
    if (!page) {
        hideTableAndPagination();
        return false;
    }
    applyBookingsPage(*page);
    return true;
}

void BookingsPreferencePanel::clearClientView() {
    currentPage = 1;
    hideTableAndPagination();
}

void BookingsPreferencePanel::applyBookingsPage(const BookingsPageDto& page) {
    {
        // Holds back painting while rows, bar and footer change. The inner block ends the lock
        // before refresh is called.
        wxWindowUpdateLocker freeze(this);
        const PageInfoDto& info = page.pageInfo;
        std::vector<BookingsTable::Row> shown;
        // An account without bookings gets no rows, yet the table is shown with its header alone.
        if (info.totalSize >= 1) {
            shown.reserve(page.bookings.size());
            for (const BookingDto& booking : page.bookings)
                shown.push_back({wxString::FromUTF8(formatBookingDate(booking.bookingDate)),
                                 wxString::FromUTF8(booking.text),
                                 wxString::FromUTF8(booking.createdBy),
                                 wxString::FromUTF8(formatAmount(booking.amount))});
        }
        // Sizes and fonts as the page's scale is now.
        updateTableMetrics();
        // Has to come before the layout below, which takes the table's height from the number of
        // rows.
        table->setRows(std::move(shown));
        table->Show();
        // The bar appears only for more than one page: 12 bookings reported as 3 pages show it, 4
        // on a single page do not.
        const bool paged = info.totalSize >= 1 && info.maxPageNumber > 1;
        if (info.totalSize >= 1)
            updatePagination(info.pageNumber, info.maxPageNumber, info.hasNext);
        paginationBar->Show(paged);
        // A turn within the pages keeps the footer; showing it lays the page out again.
        if (isStickyFooterShown() != paged)
            showStickyFooter(paged);
        // Comes last, when the rows and the visibility of the footer are settled.
        layOutTable();
    }
    refresh();
}

// The table keeps plain pixels and does not follow the page's scale by itself, so this must run
// again before rows are shown at a new scale.
void BookingsPreferencePanel::updateTableMetrics() {
    BookingsTable::Metrics metrics;
    metrics.fixedWidth = scaled(FIXED_COLUMN_WIDTH);
    metrics.columnGap = scaled(COLUMN_GAP);
    metrics.rowGap = scaled(ROW_GAP);
    metrics.creatorSpace = scaled(CREATOR_SPACE);
    metrics.lineHeight = scaled(PREFERENCE_PANEL_HEIGHT_BASE);
    table->setMetrics(metrics);
}

void BookingsPreferencePanel::layOutTable() {
    // The table's windows stay the same from page to page, so the content column would not
    // see a change of its own: its virtual size is fitted to the table and it is laid out.
    ScrollPanelWindow* content = getContentPanel();
    content->FitInside();
    content->setForceNextLayout(true);
    content->Layout();
    table->GetParent()->Layout();
}

wxWindow* BookingsPreferencePanel::getTablePanel() const {
    return table;
}

// After hideTableAndPagination the count is 0 and getCellText finds no cell.
int BookingsPreferencePanel::getRowCount() const {
    return static_cast<int>(table->getRows().size());
}

std::optional<wxString> BookingsPreferencePanel::getCellText(int row, int column) const {
    const std::vector<BookingsTable::Row>& rows = table->getRows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return std::nullopt;
    const BookingsTable::Row& shown = rows[static_cast<std::size_t>(row)];
    // The column numbers must match those in cellRect, so that text and rectangle of a cell belong
    // together.
    switch (column) {
    case 0:
        return shown.date;
    case 1:
        return shown.text;
    case 2:
        return shown.creator;
    case 3:
        return shown.amount;
    default:
        return std::nullopt;
    }
}

wxRect BookingsPreferencePanel::getCellRect(int row, int column) const {
    // Computed for the table's present width, so the result is outdated after a resize.
    return table->cellRect(row, column, table->GetClientSize().x);
}

void BookingsPreferencePanel::hideTableAndPagination() {
    // The texts of the account shown go with the rows.
    table->setRows({});
    table->Hide();
    paginationBar->Hide();
    showStickyFooter(false);
    refresh();
}

void BookingsPreferencePanel::updatePagination(int pageNumber, int maxPageNumber, bool hasNext) {
    // The translated text must hold two whole-number placeholders, the page first and the number
    // of pages second.
    pageIndicator->setLabel(
        wxString::Format(uiText("PREF_BOOKINGS_PAGE_INDICATOR"), pageNumber, maxPageNumber));
    prevButton->Enable(pageNumber > 1);
    nextButton->Enable(hasNext);
    // The new label can be wider or narrower than the last, so the bar places its parts again.
    paginationBar->Layout();
}

SlotResult BookingsPreferencePanel::onPrevButton(KaButtonActionSlotData) {
    // Keeps the page number from falling below 1, whatever state the button is in.
    if (currentPage > 1) {
        --currentPage;
        requestAndApplyFreshClientData();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult BookingsPreferencePanel::onNextButton(KaButtonActionSlotData) {
    // No upper limit is tested here; the button is enabled only while the service reports a
    // further page. The number changes before the request, which reads it.
    ++currentPage;
    requestAndApplyFreshClientData();
    return SlotResult::NEXT_SLOT;
}

SlotResult BookingsPreferencePanel::onLoggedIn(RynEventSlotData) {
    // The reset comes before the invalidation, so that data fetched because of it starts at the
    // first page.
    currentPage = 1;
    invalidateClientData(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult BookingsPreferencePanel::onLoggedOut(RynEventSlotData) {
    clearClientData();
    return SlotResult::NEXT_SLOT;
}
