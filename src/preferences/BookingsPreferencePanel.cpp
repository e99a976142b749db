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

// The header row's panel comes first in the table.
constexpr std::size_t HEADER_ROWS = 1;
const BaseSize<int> ROW_GAP(4);
constexpr std::size_t ROWS_PER_GROUP = 40;
const BaseSize<int> COLUMN_GAP(16);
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

int BookingsPreferencePanel::scaled(const BaseSize<int>& base) const {
    return static_cast<int>(std::lround(base.get(getElementStyle()) * getScaleFactor()));
}

int BookingsPreferencePanel::fixedColumnWidth() const {
    return scaled(FIXED_COLUMN_WIDTH);
}

wxPanel* BookingsPreferencePanel::addTableRow() {
    // The header row stands in the table itself; the booking rows go into groups of at most
    // ROWS_PER_GROUP, so that no window holds thousands of children (the toolkit walks every
    // sibling when one of them moves). The gaps are the rows' and groups' top borders, so that
    // a hidden row takes its gap with it; they are plain, never registered for rescaling (a
    // registration would outlive the rows).
    wxWindow* parent = tablePanel;
    wxSizer* column = table;
    int border = 0;
    if (table->GetItemCount() > 0) {
        if (groups.empty() || rows.size() >= groups.size() * ROWS_PER_GROUP) {
            auto* group =
                new wxPanel(tablePanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
            group->SetBackgroundColour(getPageBackground());
            group->SetSizer(new wxBoxSizer(wxVERTICAL));
            table->Add(group, 0, wxEXPAND | wxTOP, scaled(ROW_GAP));
            groups.push_back(group);
        }
        parent = groups.back();
        column = groups.back()->GetSizer();
        border = column->GetItemCount() > 0 ? scaled(ROW_GAP) : 0;
    }
    auto* row = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    row->SetBackgroundColour(getPageBackground());
    row->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    column->Add(row, 0, wxEXPAND | wxTOP, border);
    return row;
}

void BookingsPreferencePanel::addCell(wxPanel* row, wxWindow* cell, bool grows) {
    wxSizer* line = row->GetSizer();
    if (line->GetItemCount() > 0)
        line->AddSpacer(scaled(COLUMN_GAP));
    line->Add(cell, grows ? 1 : 0, wxEXPAND);
}

KaExtendedLabel* BookingsPreferencePanel::addHeaderCell(wxPanel* row, const wxString& key,
                                                        bool fixedWidth, int alignment) {
    auto* cell = new KaExtendedLabel(row, uiText(key));
    cell->setFont(FontName::PREFERENCE_TABLE_HEADER);
    cell->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    cell->getStyles()->setContentAlignment(alignment);
    if (fixedWidth) {
        cell->setExpandedBySizer(true);
        cell->SetMinSize(wxSize(fixedColumnWidth(), -1));
    }
    addCell(row, cell, !fixedWidth);
    return cell;
}

void BookingsPreferencePanel::buildUi() {
    addCategory(wxID_ANY, "PREF_BOOKINGS_TITLE", wxNullColour);

    wxBoxSizer* column = addPanel(wxID_ANY, true);
    wxWindow* row = column->GetContainingWindow();
    tablePanel = new NoKeyPanel(row, wxID_ANY);
    tablePanel->SetBackgroundColour(getPageBackground());
    table = new wxBoxSizer(wxVERTICAL);
    tablePanel->SetSizer(table);
    wxPanel* header = addTableRow();
    addHeaderCell(header, "PREF_BOOKINGS_HEADER_DATE", true, wxALIGN_CENTER_VERTICAL);
    addHeaderCell(header, "PREF_BOOKINGS_HEADER_BOOKING", false, wxALIGN_CENTER_VERTICAL);
    addHeaderCell(header, "PREF_BOOKINGS_HEADER_QUOTA", true,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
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
        shownRows = 0;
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
        hideUnusedRows();
        tablePanel->Layout();
    }
    refresh();
}

BookingsPreferencePanel::BookingRow BookingsPreferencePanel::createRow() {
    const int fixedWidth = fixedColumnWidth();
    BookingRow created;
    created.row = addTableRow();
    created.date = new KaExtendedLabel(created.row, wxString());
    created.date->setFont(FontName::PREFERENCE_VALUE);
    created.date->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    created.date->getStyles()->setContentAlignment(wxALIGN_CENTER_VERTICAL);
    created.date->SetMinSize(wxSize(fixedWidth, -1));
    addCell(created.row, created.date, false);

    auto* cell =
        new wxPanel(created.row, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    cell->SetBackgroundColour(getPageBackground());
    auto* lines = new wxBoxSizer(wxVERTICAL);
    const auto addLine = [cell, lines]() {
        auto* label = new KaExtendedLabel(cell, wxString());
        label->setFont(FontName::PREFERENCE_VALUE);
        label->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
        label->setMultiline(false);
        label->setMaxLines(1);
        label->setExpandedBySizer(true);
        lines->Add(label, 0, wxEXPAND);
        return label;
    };
    created.text = addLine();
    lines->AddSpacer(scaled(CREATOR_SPACE));
    created.creator = addLine();
    cell->SetSizer(lines);
    addCell(created.row, cell, true);

    created.amount = new KaExtendedLabel(created.row, wxString());
    created.amount->setFont(FontName::PREFERENCE_VALUE);
    created.amount->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    created.amount->setExpandedBySizer(true);
    created.amount->getStyles()->setContentAlignment(wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    created.amount->SetMinSize(wxSize(fixedWidth, -1));
    addCell(created.row, created.amount, false);
    rows.push_back(created);
    return created;
}

void BookingsPreferencePanel::appendRow(const BookingDto& booking) {
    // A page turn fills the rows of the page before; only a longer page makes new ones.
    const BookingRow row = shownRows < rows.size() ? rows[shownRows] : createRow();
    ++shownRows;
    row.date->setLabel(wxString::FromUTF8(formatBookingDate(booking.bookingDate)));
    const wxString text = wxString::FromUTF8(booking.text);
    row.text->setLabel(text);
    row.text->SetToolTip(text);
    const wxString creator = wxString::FromUTF8(booking.createdBy);
    row.creator->setLabel(creator);
    row.creator->SetToolTip(creator);
    row.amount->setLabel(wxString::FromUTF8(formatAmount(booking.amount)));
    row.row->Show();
}

void BookingsPreferencePanel::hideUnusedRows() {
    for (std::size_t i = shownRows; i < rows.size(); ++i)
        rows[i].row->Hide();
    for (std::size_t g = 0; g < groups.size(); ++g)
        groups[g]->Show(g * ROWS_PER_GROUP < shownRows);
}

std::vector<wxWindow*> BookingsPreferencePanel::dataRows() const {
    std::vector<wxWindow*> shown;
    for (std::size_t i = 0; i < shownRows; ++i)
        shown.push_back(rows[i].row);
    return shown;
}

int BookingsPreferencePanel::getRowCount() const {
    return static_cast<int>(dataRows().size());
}

KaExtendedLabel* BookingsPreferencePanel::getCell(int row, int column) const {
    const std::vector<wxWindow*> rows = dataRows();
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column > 3)
        return nullptr;
    // A row holds the date, the booking panel with its two lines and the amount.
    std::vector<wxWindow*> cells;
    for (wxSizerItem* item : rows[row]->GetSizer()->GetChildren())
        if (item->GetWindow() != nullptr)
            cells.push_back(item->GetWindow());
    if (cells.size() != 3)
        return nullptr;
    if (column == 0 || column == 3)
        return dynamic_cast<KaExtendedLabel*>(cells[column == 0 ? 0 : 2]);
    const wxWindowList& lines = cells[1]->GetChildren();
    if (static_cast<int>(lines.size()) <= column - 1)
        return nullptr;
    auto it = lines.begin();
    std::advance(it, column - 1);
    return dynamic_cast<KaExtendedLabel*>(*it);
}

void BookingsPreferencePanel::clearDataRows() {
    // Every booking row goes, with the texts of the account it showed: the groups after the
    // header row, from the last, so that each leaves the end of the table's child list.
    while (table->GetItemCount() > HEADER_ROWS)
        table->Remove(static_cast<int>(table->GetItemCount() - 1));
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        (*it)->Destroy();
    groups.clear();
    rows.clear();
    shownRows = 0;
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
