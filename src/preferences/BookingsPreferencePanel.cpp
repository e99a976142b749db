#include "preferences/BookingsPreferencePanel.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/Validators.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/DateUtils.h"
#include "utils/PrefIds.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

constexpr int TABLE_COLUMNS = 3;
constexpr int HEADER_CELLS = 3;
constexpr int FALLBACK_PAGE_SIZE = 5;
const BaseSize<int> FIXED_COLUMN_WIDTH(160);
const BaseSize<int> CREATOR_SPACE(2);

} // namespace

BookingsPreferencePanel* BookingsPreferencePanel::create(wxWindow* parent, RynClient* client) {
    auto* page = new BookingsPreferencePanel(parent, client);
    page->buildUi();
    page->connectEvents();
    return page;
}

BookingsPreferencePanel::BookingsPreferencePanel(wxWindow* parent, RynClient* client)
    : ServerBackedPreferencePanel(parent, client) {}

BookingsPreferencePanel::~BookingsPreferencePanel() = default;

std::string BookingsPreferencePanel::formatBookingDate(const std::string& date) {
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
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", static_cast<int>(day.day()),
                  static_cast<int>(day.month()), static_cast<int>(day.year()),
                  static_cast<int>(clock.hours()), static_cast<int>(clock.minutes()));
    return text;
}

std::string BookingsPreferencePanel::formatAmount(std::int64_t minutes) {
    const std::int64_t absolute = minutes < 0 ? -minutes : minutes;
    return std::string(minutes < 0 ? "- " : "+ ") + std::to_string(absolute / 60) + "h " +
           std::to_string(absolute % 60) + "m";
}

int BookingsPreferencePanel::effectivePageSize() {
    const int size = mainPrefs != nullptr ? mainPrefs->GetPrefInt(PREFID_BOOKING_PAGE_SIZE) : 0;
    return size < 1 ? FALLBACK_PAGE_SIZE : size;
}

int BookingsPreferencePanel::fixedColumnWidth() const {
    return static_cast<int>(
        std::lround(FIXED_COLUMN_WIDTH.get(getElementStyle()) * getScaleFactor()));
}

KaExtendedLabel* BookingsPreferencePanel::addHeaderCell(const wxString& key, bool fixedWidth,
                                                        int alignment) {
    auto* cell = new KaExtendedLabel(tablePanel, uiText(key));
    cell->setFont(FontName::PREFERENCE_TABLE_HEADER);
    cell->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    cell->getStyles()->setContentAlignment(alignment);
    if (fixedWidth) {
        cell->setExpandedBySizer(true);
        cell->SetMinSize(wxSize(fixedColumnWidth(), -1));
    }
    table->Add(cell, 0, wxEXPAND);
    return cell;
}

void BookingsPreferencePanel::buildUi() {
    addCategory(wxID_ANY, "PREF_BOOKINGS_TITLE", wxNullColour);

    wxBoxSizer* column = addPanel(wxID_ANY, true);
    wxWindow* row = column->GetContainingWindow();
    tablePanel = new NoKeyPanel(row, wxID_ANY);
    tablePanel->SetBackgroundColour(getPageBackground());
    table = new wxFlexGridSizer(TABLE_COLUMNS, 4, 16);
    table->AddGrowableCol(1, 1);
    addHeaderCell("PREF_BOOKINGS_HEADER_DATE", true, wxALIGN_CENTER_VERTICAL);
    addHeaderCell("PREF_BOOKINGS_HEADER_BOOKING", false, wxALIGN_CENTER_VERTICAL);
    addHeaderCell("PREF_BOOKINGS_HEADER_QUOTA", true, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    tablePanel->SetSizer(table);
    column->Add(tablePanel, 1, wxEXPAND);

    wxWindow* footer = getStickyFooterParent();
    paginationBar = new wxPanel(footer, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE);
    paginationBar->SetBackgroundColour(getPageBackground());
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    prevButton =
        KaButton::createLabelButton(paginationBar, wxWindow::NewControlId(),
                                    uiText("PREF_BOOKINGS_BUTTON_PREV"), Theme::SERVICE_ACTION);
    line->Add(prevButton, 0, wxALIGN_CENTER_VERTICAL);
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
    tablePanel->Hide();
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

bool BookingsPreferencePanel::requestClientData() {
    if (!client().isLoggedIn()) {
        currentPage = 1;
        hideTableAndPagination();
        return false;
    }
    BookingsQuery query;
    query.page = currentPage;
    query.pageSize = effectivePageSize();
    query.sortField = "bookingDate";
    query.sortOrder = "DESC";
    const std::optional<BookingsPageDto> page = client().getBookings(query);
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
        wxWindowUpdateLocker freeze(this);
        clearDataRows();
        const PageInfoDto& info = page.pageInfo;
        if (info.totalSize < 1) {
            tablePanel->Show();
            paginationBar->Hide();
            showStickyFooter(false);
        } else {
            for (const BookingDto& booking : page.bookings)
                appendRow(booking);
            tablePanel->Show();
            updatePagination(info.pageNumber, info.maxPageNumber, info.hasNext);
            const bool paged = info.maxPageNumber > 1;
            paginationBar->Show(paged);
            showStickyFooter(paged);
        }
        tablePanel->Layout();
    }
    refresh();
}

void BookingsPreferencePanel::appendRow(const BookingDto& booking) {
    const int fixedWidth = fixedColumnWidth();
    auto* date =
        new KaExtendedLabel(tablePanel, wxString::FromUTF8(formatBookingDate(booking.bookingDate)));
    date->setFont(FontName::PREFERENCE_VALUE);
    date->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    date->getStyles()->setContentAlignment(wxALIGN_CENTER_VERTICAL);
    date->SetMinSize(wxSize(fixedWidth, -1));
    table->Add(date, 0, wxEXPAND);

    auto* cell = new wxPanel(tablePanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    cell->SetBackgroundColour(getPageBackground());
    auto* lines = new wxBoxSizer(wxVERTICAL);
    const auto addLine = [cell, lines](const std::string& utf8) {
        const wxString text = wxString::FromUTF8(utf8);
        auto* label = new KaExtendedLabel(cell, text);
        label->setFont(FontName::PREFERENCE_VALUE);
        label->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
        label->setMultiline(false);
        label->setMaxLines(1);
        label->setExpandedBySizer(true);
        label->SetToolTip(text);
        lines->Add(label, 0, wxEXPAND);
    };
    addLine(booking.text);
    addScalableSpacer(lines, CREATOR_SPACE);
    addLine(booking.createdBy);
    cell->SetSizer(lines);
    table->Add(cell, 0, wxEXPAND);

    auto* amount =
        new KaExtendedLabel(tablePanel, wxString::FromUTF8(formatAmount(booking.amount)));
    amount->setFont(FontName::PREFERENCE_VALUE);
    amount->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    amount->setExpandedBySizer(true);
    amount->getStyles()->setContentAlignment(wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    amount->SetMinSize(wxSize(fixedWidth, -1));
    table->Add(amount, 0, wxEXPAND);
}

int BookingsPreferencePanel::getRowCount() const {
    return static_cast<int>(table->GetItemCount() - HEADER_CELLS) / TABLE_COLUMNS;
}

KaExtendedLabel* BookingsPreferencePanel::getCell(int row, int column) const {
    if (row < 0 || row >= getRowCount() || column < 0 || column > 3)
        return nullptr;
    const std::size_t base = HEADER_CELLS + static_cast<std::size_t>(row) * TABLE_COLUMNS;
    if (column == 0 || column == 3)
        return dynamic_cast<KaExtendedLabel*>(
            table->GetItem(base + (column == 0 ? 0 : 2))->GetWindow());
    wxWindow* cell = table->GetItem(base + 1)->GetWindow();
    const wxWindowList& lines = cell->GetChildren();
    if (static_cast<int>(lines.size()) <= column - 1)
        return nullptr;
    auto it = lines.begin();
    std::advance(it, column - 1);
    return dynamic_cast<KaExtendedLabel*>(*it);
}

void BookingsPreferencePanel::clearDataRows() {
    while (table->GetItemCount() > HEADER_CELLS) {
        wxSizerItem* item = table->GetItem(HEADER_CELLS);
        wxWindow* window = item->GetWindow();
        table->Detach(HEADER_CELLS);
        if (window != nullptr)
            window->Destroy();
    }
}

void BookingsPreferencePanel::hideTableAndPagination() {
    clearDataRows();
    tablePanel->Hide();
    paginationBar->Hide();
    showStickyFooter(false);
    refresh();
}

void BookingsPreferencePanel::updatePagination(int pageNumber, int maxPageNumber, bool hasNext) {
    pageIndicator->setLabel(
        wxString::Format(uiText("PREF_BOOKINGS_PAGE_INDICATOR"), pageNumber, maxPageNumber));
    prevButton->Enable(pageNumber > 1);
    nextButton->Enable(hasNext);
    paginationBar->Layout();
}

SlotResult BookingsPreferencePanel::onPrevButton(KaButtonActionSlotData) {
    if (currentPage > 1) {
        --currentPage;
        requestAndApplyFreshClientData();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult BookingsPreferencePanel::onNextButton(KaButtonActionSlotData) {
    ++currentPage;
    requestAndApplyFreshClientData();
    return SlotResult::NEXT_SLOT;
}

SlotResult BookingsPreferencePanel::onLoggedIn(RynEventSlotData) {
    currentPage = 1;
    invalidateClientData(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult BookingsPreferencePanel::onLoggedOut(RynEventSlotData) {
    clearClientData();
    return SlotResult::NEXT_SLOT;
}
