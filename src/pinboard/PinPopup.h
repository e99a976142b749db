#pragma once

#include "analysis/Pinable.h"
#include "data/CodeRegistryObserver.h"
#include "data/DocumentRegistryObserver.h"
#include "data/GroupRegistryObserver.h"
#include "dialogs/KaDialogShells.h"
#include "gui/scaling/BaseSize.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

class KaOptionCanvas;
class LayoutSupport;
class PaintedSizer;
class PinableUserData;
class ScrollBar;
class wxCommandEvent;
struct AIDialogActionData;
struct KaCanvasActionSlotData;
struct MetaInfoActionData;

// The signals of the pin popup: ON_ITEM_SELECT when the user picked an entry (read it with
// `getLastSelectedPinable`), LAST_REMOVED when the user removed the last entry.
KA_SIGNAL_HUB(PinPopupAction);

/// An item taken off the pin popup with the view state it kept there.
struct PinPopupEntry {
    Pinable pinable;
    PinViewState viewState;
};

/// The popup of the pin board that holds the pinned items its row has no room for: a list of
/// compact entries, one painted pin entity per item (at most one per item), of which at most 8
/// show at once (12 in the extra-small element style), the rest scroll. For the board it is a
/// stack at its end (`pushPin`, `popPin`). The user picks an entry (ON_ITEM_SELECT; the popup
/// stays open), toggles its pinned state or removes it (the last one: LAST_REMOVED, and the
/// popup hides).
///
/// Every entry whose item goes from the project goes with it: texts, codes, groups, AI dialogs
/// and AI meta information, the document ranges in a deleted document and the table cells whose
/// row item or column code is deleted; such removals notify nothing. While the popup is hidden a
/// change lays nothing out: the list is laid out once when the popup opens or is asked for its
/// size (`prepareLayout`). Every entry that leaves goes with its painted rows and its user
/// data to the canvas's garbage. GUI thread only.
class PinPopup : public KaPopupWindow,
                 public PinPopupActionObserveable,
                 public DocumentRegistryObserver,
                 public CodeRegistryObserver,
                 public GroupRegistryObserver {
public:
    using Predicate = std::function<bool(const Pinable&)>;

    /// Hidden; the parent is the board.
    explicit PinPopup(wxTopLevelWindow* parent);
    ~PinPopup() override;

    /// Appends an entry for the item with the view state (its pin-state icon shows the state's
    /// flag); nothing when the item has one.
    void pushPin(const Pinable& item, const PinViewState& state);
    /// Takes the last entry off and returns it; the last selection stays. Throws
    /// `std::logic_error` on an empty popup.
    PinPopupEntry popPin();
    /// Puts an entry for the item at the top of the list; nothing when the item has one.
    void pushPinFront(const Pinable& item, const PinViewState& state);
    /// Takes the first entry off and returns it; the last selection stays. Throws
    /// `std::logic_error` on an empty popup.
    PinPopupEntry popFirstPin();
    /// Removes every entry whose item the predicate accepts, forgetting the last selection when
    /// it is one of them; notifies nothing and leaves the visibility alone. Returns how many.
    std::size_t removePin(const Predicate& predicate);
    /// Puts an entry of the new item with the view state where the item's entry stands (an
    /// entry the new item had elsewhere goes); nothing when the item has none.
    void replacePin(const Pinable& item, const Pinable& newItem, const PinViewState& state);
    /// The index of the item's entry from the top, or `size()`.
    std::size_t findPinable(const Pinable& item) const;
    bool contains(const Pinable& item) const;
    /// Highlights the item's entry on or off; on, it is scrolled into view (centred, unless it
    /// is visible) and the item returned. Nothing, and no item, when it has no entry.
    std::optional<Pinable> highlight(const Pinable& item, bool on);
    std::optional<PinViewState> getViewState(const Pinable& item) const;
    /// Overwrites the entry's view state; the pin-state icon is left as it is.
    void setViewState(const Pinable& item, const PinViewState& state);
    std::optional<Pinable> getLastSelectedPinable() const { return lastSelected; }
    /// Removes the entries that are not pinned; the others keep their order.
    void removeUnpinned();
    void clear();
    bool isEmpty() const { return size() == 0; }
    std::size_t size() const;
    /// The items in list order.
    std::vector<Pinable> getPinables() const;

    /// Lays the list out for the content width and fits the popup to it.
    void reLayout();
    /// Lays out what changed while the popup was hidden; for callers that need its size.
    void prepareLayout();
    bool isLayoutPending() const { return layoutPending; }
    void updateSizes() override;

    KaOptionCanvas* getCanvas() const { return canvas; }
    ScrollBar* getScrollBar() const { return scrollBar; }
    /// The painted entry of the item (its row sizer), or null.
    LayoutSupport* findEntry(const Pinable& item) const;

    SlotResult onItem(KaCanvasActionSlotData data);
    void onVScrollEvent(wxCommandEvent& event);

    void afterUpdateCode(Code* code, Code::Property property) override;
    void beforeDeleteCode(Code* code) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void beforeDeleteDocument(Document* document) override;
    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    void beforeDeleteGroup(Group* group) override;

protected:
    void beforeOpen() override;

private:
    void createComponents();
    void layoutComponents();
    void connectEventHandlersWithComponents();
    PaintedSizer* entries() const;
    /// The entity of the item in the popup's theme with the view state, or null.
    LayoutSupport* makeEntry(const Pinable& item, const PinViewState& state) const;
    /// Takes the entry at the index off and returns its item and view state.
    PinPopupEntry takeEntry(std::size_t index);
    /// Takes the entry at the index off into the canvas's garbage.
    /// Puts the entry before the index-th one (takes it over) and forgets the canvas's scene.
    void insertEntry(std::size_t index, LayoutSupport* entry);
    void eraseEntry(std::size_t index);
    /// Takes every entry whose user data the predicate accepts off, in one pass.
    std::size_t eraseEntries(const std::function<bool(const PinableUserData&)>& accepts);
    /// Lays out now when shown, else at the next opening; a shown popup left empty closes.
    void requestLayout();
    void forgetSelectionOf(const Pinable& item);
    SlotResult onAIDialogAction(AIDialogActionData data);
    SlotResult onMetaInfoAction(MetaInfoActionData data);

    BaseSize<int> contentWidth;
    int* scaledContentWidth = nullptr;
    std::optional<Pinable> lastSelected;
    KaOptionCanvas* canvas = nullptr;
    ScrollBar* scrollBar = nullptr;
    bool layoutPending = false;
    /// The size the last layout fitted the popup to, which it keeps while shown.
    wxSize fittedSize = wxDefaultSize;
    bool refitPending = false;
    int refits = 0;
    /// Fits the popup again, from the event loop, when the toolkit or a window manager showed
    /// it at another size than the one fitted (a manager may map it at a size of its own).
    void keepFitted();
    /// A hash of each entry's item (equal items hash alike): most pushes of a long list learn
    /// that the item has no entry without comparing it with every entry.
    std::unordered_multiset<std::size_t> keys;
    ScopedConnections connections;
    ObserverRegistrations registrations;
};
