#pragma once

#include "analysis/Pinable.h"
#include "data/ProjectRegistryObserver.h"
#include "data/SearchMode.h"
#include "dialogs/KaDialogShells.h"
#include "gui/scaling/BaseSize.h"
#include "uihooks/PinRequests.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <memory>
#include <optional>
#include <vector>

class DocRange;
class KaButton;
class KaExtendedLabel;
class Pin;
class PinPopup;
class SearchBar;
class SearchBarEditorController;
class wxBoxSizer;
class wxCommandEvent;
class wxPanel;
class wxMoveEvent;
class wxSizeEvent;
struct PinPopupActionSlotData;

/// The floating tool window of pinned items: a row of pins, as many as its width holds at one
/// pin width each, and the popup under a pin's popup button for the items the row has no room
/// for. Shrinking moves the row's last pins to the top of the popup's list, widening takes the
/// top ones back (one per size event), closing and removals refill the row from the top, so the
/// order of all items (the row left to right, then the popup top to bottom) never changes; new
/// items join at the list's end. A search bar below the row searches the editors of
/// all pins of the row.
///
/// Closing the board, in whatever way, removes every unpinned pin and popup entry; clearing it
/// (its clear button, or the project's registries being cleared) removes everything.
///
/// One board per main window: `getInstance` with the window creates it as the window's child.
/// It dies with its parent and then forgets itself; while it lives it is the installed
/// `PinRequests`, through which the program's components pin. GUI thread only.
class PinBoard : public KaFrame, public ProjectRegistryObserver {
public:
    static constexpr int CLOSE_BUTTON_ID = 300;
    static constexpr int CLEAR_BUTTON_ID = 131;
    static constexpr int HIGHLIGHT_TIMER_ID = 301;
    static constexpr int HIGHLIGHT_MILLISECONDS = 250;
    static const BaseSize<int> PIN_WIDTH_BASE;
    static const BaseSize<int> PIN_HEIGHT_BASE;
    static const BaseSize<int> PIN_SPACING_BASE;
    static const BaseSize<int> SEARCH_BAR_MAX_WIDTH_BASE;
    static constexpr int INITIAL_HEIGHT = 550;

    /// The living board; when there is none, a new one with the parent as its parent, or null
    /// for a null parent. A living board ignores the argument.
    static PinBoard* getInstance(wxTopLevelWindow* parent);
    /// The living board or null; never creates one.
    static PinBoard* findInstance();

    ~PinBoard() override;
    /// The board forgets itself and its request at once; the window goes later.
    bool Destroy() override;
    PinBoard(const PinBoard&) = delete;
    PinBoard& operator=(const PinBoard&) = delete;

    /// Pins the item with the view state (the origin to scroll to, the search to mark). An item
    /// on the board or in the popup already is highlighted and takes the view state instead.
    /// Items of another project, items no registry holds and values that name nothing are
    /// ignored.
    void addPinable(const Pinable& item, const DocRange& range, const kastr& searchString,
                    SearchMode mode);
    /// Highlights the item's pin or popup entry (on: for 250 ms, opening the board).
    void highlightPinable(const Pinable& item, bool on);
    void unhighlightPinable();
    bool containsPinable(const Pinable& item) const;
    bool isOnBoard(const Pinable& item) const;
    Pin* findPinOnBoard(const Pinable& item) const;
    /// Removes every pin and popup entry, pinned ones too.
    void clear();
    void setActive(bool active);

    // Read access for the tool bar controller and the tests.
    /// The pins of the row, left to right.
    std::vector<Pin*> getPins() const;
    /// The items of the row, then those of the popup.
    std::vector<Pinable> getAllPinables() const;
    PinPopup* getPopup() const { return popup; }
    SearchBar* getSearchBar() const { return searchBar; }
    SearchBarEditorController* getSearchController() const { return searchController.get(); }
    KaButton* getCloseButton() const { return closeButton; }
    KaButton* getClearButton() const { return clearButton; }
    wxPanel* getMessagePanel() const { return messagePanel; }
    wxPanel* getPinPanel() const { return pinPanel; }
    KaExtendedLabel* getMessageLabel() const { return messageLabel; }
    Pin* getPopupOwner() const;
    wxWindow* getPopupAnchor() const { return popupAnchor.get(); }
    const std::optional<Pinable>& getHighlighted() const { return highlighted; }
    bool isHighlightRunning() const { return highlightTimer.IsRunning(); }
    int getPinWidth() const { return *pinWidth; }
    /// The size of the last size event the board handled.
    wxSize getLastSize() const { return lastSize; }
    int calcMaxPins() const;

    void onClose(wxCommandEvent& event);
    void onClearAll(wxCommandEvent& event);
    void onPinClose(wxCommandEvent& event);
    void onPopupButton(wxCommandEvent& event);
    void onSize(wxSizeEvent& event);
    void onMove(wxMoveEvent& event);
    void onHighlightTimer(wxTimerEvent& event);
    SlotResult onPopupItem(PinPopupActionSlotData data);
    SlotResult onLastPinRemovedFromPopup(PinPopupActionSlotData data);
    SlotResult onPopupClosed(KaDialogActionSlotData data);

    void beforeClearRegistries(Project* project) override;

protected:
    explicit PinBoard(wxTopLevelWindow* parent);

    void beforeOpen() override;
    void beforeOk() override;
    void beforeCancel() override;
    void updateSizes() override;

private:
    /// The board as the program's pin request.
    class Request final : public PinRequests {
    public:
        explicit Request(PinBoard& board) : board(board) {}
        void addPinable(const Pinable& item, const DocRange& origin, const kastr& searchText,
                        int searchMode) override;

    private:
        PinBoard& board;
    };

    void initControllers();
    void createComponents();
    void layoutComponents();
    void connectComponents();
    /// The pin of the item's kind on the pin panel, or null for an item no kind shows.
    Pin* createPin(const Pinable& item);
    void addPin(Pin* pin);
    void addPinToSizer(Pin* pin);
    void removePin(Pin* pin);
    /// Whether a pin left the row.
    bool moveLastPinToPopup();
    void restoreFirstPopupPin();
    void removeUnpinnedPins();
    void rearrangeFor(const wxSize& size);
    void updateMinSize();
    void autoShowMsgAndClearAllButton();
    void autoShowPinPopupButtons();
    void showPinPopup(wxWindow* anchor, bool toggle);
    void showPopupAfterAdding();
    Pin* replacePinInView(Pin* oldPin, const Pinable& item);
    /// Places a shown popup under its button again, later on the GUI thread.
    void followWithPopup();
    /// No longer the board of `getInstance` nor the installed request.
    void forget();
    /// Whether a pin kind shows the item (table cells have none in this build).
    static bool hasPinKind(const Pinable& item);
    /// Whether the item names something of the active project that its registry holds.
    static bool isPinnable(const Pinable& item);

    static PinBoard* instance;

    BaseSize<int> margin;
    int* scaledMargin = nullptr;
    int* pinSpacing = nullptr;
    bool busy = false;
    wxSize lastSize;
    int* pinWidth = nullptr;
    int* pinHeight = nullptr;
    wxTimer highlightTimer;
    std::optional<Pinable> highlighted;
    PinPopup* popup = nullptr;
    wxWeakRef<wxWindow> popupOwner;
    wxBoxSizer* pinSizer = nullptr;
    wxPanel* messagePanel = nullptr;
    KaExtendedLabel* messageLabel = nullptr;
    wxBoxSizer* messageSizer = nullptr;
    wxPanel* buttonPanel = nullptr;
    KaButton* closeButton = nullptr;
    KaButton* clearButton = nullptr;
    wxWeakRef<wxWindow> popupAnchor;
    wxPanel* pinPanel = nullptr;
    SearchBar* searchBar = nullptr;
    /// The search bar's greatest width (its height is free).
    int* searchBarMaxWidth = nullptr;
    std::unique_ptr<SearchBarEditorController> searchController;
    Request request{*this};
    PinRequests* previousRequest = nullptr;
    ScopedConnections connections;
    ObserverRegistrations registrations;
};
