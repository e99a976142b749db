#pragma once

#include "controls/KaButtonActionObserveable.h"
#include "preferences/ServerBackedPreferencePanel.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <string>
#include <vector>

class BookingDto;
class BookingsPageDto;
class KaButton;
class KaExtendedLabel;
class wxBoxSizer;
class wxPanel;

/// The page that lists the online account's bookings (date, text with its creator, signed
/// amount in minutes), newest first, one page at a time, with previous and next buttons in the
/// sticky footer. Every showing while dirty and every navigation fetches the current page
/// synchronously; while the service cannot be asked the table is hidden. GUI thread only.
class BookingsPreferencePanel : public ServerBackedPreferencePanel {
public:
    /// Builds the page and connects it to the client (null: the process-wide one).
    static BookingsPreferencePanel* create(wxWindow* parent, RynClient* client = nullptr);
    ~BookingsPreferencePanel() override;

    /// "dd.mm.yyyy hh:mm" of a service date ("%Y-%m-%dT%H:%M:%S", no time-zone conversion); an
    /// empty text stays empty and one that does not parse is returned as it came.
    static std::string formatBookingDate(const std::string& date);
    /// "+ 1h 30m" for 90, "- 0h 45m" for -45, "+ 0h 0m" for 0.
    static std::string formatAmount(std::int64_t minutes);
    /// The preference read as a whole number; not a number or below 1 gives 5.
    static int effectivePageSize();

    int getCurrentPage() const { return currentPage; }
    wxPanel* getTablePanel() const { return tablePanel; }
    wxBoxSizer* getTable() const { return table; }
    /// The booking rows shown (the header row not counted).
    int getRowCount() const;
    /// The label of a cell of a booking row: column 0 the date, 1 the text, 2 the creator, 3 the
    /// amount; null when there is no such row.
    KaExtendedLabel* getCell(int row, int column) const;
    wxPanel* getPaginationBar() const { return paginationBar; }
    KaButton* getPrevButton() const { return prevButton; }
    KaButton* getNextButton() const { return nextButton; }
    KaExtendedLabel* getPageIndicator() const { return pageIndicator; }

protected:
    bool requestClientData() override;
    bool applyClientData() override { return true; }
    void clearClientView() override;

private:
    BookingsPreferencePanel(wxWindow* parent, RynClient* client);
    void buildUi();
    void connectEvents();
    /// A new row panel at the end of the table, below a gap when it is not the first.
    wxPanel* addTableRow();
    void addCell(wxPanel* row, wxWindow* cell, bool grows);
    KaExtendedLabel* addHeaderCell(wxPanel* row, const wxString& key, bool fixedWidth,
                                   int alignment);
    /// The booking rows' panels, in order.
    std::vector<wxWindow*> dataRows() const;
    int scaled(const BaseSize<int>& base) const;
    int fixedColumnWidth() const;
    void applyBookingsPage(const BookingsPageDto& page);
    /// The windows of one booking row.
    struct BookingRow {
        wxPanel* row = nullptr;
        KaExtendedLabel* date = nullptr;
        KaExtendedLabel* text = nullptr;
        KaExtendedLabel* creator = nullptr;
        KaExtendedLabel* amount = nullptr;
    };
    BookingRow createRow();
    void appendRow(const BookingDto& booking);
    void hideUnusedRows();
    void clearDataRows();
    void hideTableAndPagination();
    void updatePagination(int pageNumber, int maxPageNumber, bool hasNext);

    SlotResult onPrevButton(KaButtonActionSlotData data);
    SlotResult onNextButton(KaButtonActionSlotData data);
    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);

    wxPanel* tablePanel = nullptr;
    /// The header row's panel, then one panel per booking; every row lays out its date, booking
    /// and amount cells itself (fixed-width outer columns line them up), so that the table's
    /// panel holds one child per row rather than one per cell.
    wxBoxSizer* table = nullptr;
    /// The groups of booking rows and the rows made so far; the first `shownRows` show the page.
    std::vector<wxPanel*> groups;
    std::vector<BookingRow> rows;
    std::size_t shownRows = 0;
    wxPanel* paginationBar = nullptr;
    KaButton* prevButton = nullptr;
    KaButton* nextButton = nullptr;
    KaExtendedLabel* pageIndicator = nullptr;
    int currentPage = 1;
    ScopedConnections connections;
};
