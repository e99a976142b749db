#pragma once

#include "controls/KaButtonActionObserveable.h"
#include "preferences/ServerBackedPreferencePanel.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <optional>
#include <string>

class BookingsPageDto;
class BookingsTable;
class KaButton;
class KaExtendedLabel;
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
    /// The table window: the header row and the booking rows, painted.
    wxWindow* getTablePanel() const;
    /// The booking rows shown (the header row not counted).
    int getRowCount() const;
    /// The text of a cell of a booking row: column 0 the date, 1 the text, 2 the creator, 3 the
    /// amount; none when there is no such cell.
    std::optional<wxString> getCellText(int row, int column) const;
    /// Where the table paints that cell (a line of the booking column for 1 and 2), in the
    /// table window's coordinates; an empty rectangle when there is no such cell.
    wxRect getCellRect(int row, int column) const;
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
    int scaled(const BaseSize<int>& base) const;
    void applyBookingsPage(const BookingsPageDto& page);
    void updateTableMetrics();
    /// Fits the scrolling content to the table's new height and lays it out.
    void layOutTable();
    void hideTableAndPagination();
    void updatePagination(int pageNumber, int maxPageNumber, bool hasNext);

    SlotResult onPrevButton(KaButtonActionSlotData data);
    SlotResult onNextButton(KaButtonActionSlotData data);
    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);

    /// One window paints the whole table and only the rows in view: a page of thousands of
    /// bookings makes no window per row or cell (the toolkit makes and unmakes every window at
    /// a cost that grows with the number of its siblings).
    BookingsTable* table = nullptr;
    wxPanel* paginationBar = nullptr;
    KaButton* prevButton = nullptr;
    KaButton* nextButton = nullptr;
    KaExtendedLabel* pageIndicator = nullptr;
    int currentPage = 1;
    ScopedConnections connections;
};
