/*
 * Keeps pinned items as painted entries in a scrollable popup. PinEntityFactory makes each entry,
 * whose user data holds the item and its view state, and the canvas's sizer holds the entries in
 * list order. Additions and removals change that sizer together with a multiset of item hashes,
 * then call requestLayout, which lays out a shown popup at once and a hidden one later. Clicks
 * arrive in onItem, which removes, toggles or selects an entry, and deletions in the registries
 * end in removePin. Sizer and hashes must change together, because contains trusts a missing hash.
 */
#include "pinboard/PinPopup.h"

#include "analysis/TableCell.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Text.h"
#include "entityrows/PaintedEntity.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/LayoutResult.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedScope.h"
#include "pinboard/PinEntityFactory.h"
#include "pinboard/PinableUserData.h"

#include <wx/log.h>
#include <wx/sizer.h>

#include <stdexcept>

namespace {

/// The entries' theme.
constexpr Theme POPUP_THEME = Theme::ENTITY_DARK;

// Null for a null entry as well as for one whose user data is of another type, so callers can pass
// on a failed lookup and test only the result.
PinableUserData* userDataOf(const LayoutSupport* entry) {
    return entry ? dynamic_cast<PinableUserData*>(entry->getUserData()) : nullptr;
}

/// Whether the cell's row item or column code is the object.
bool cellNames(const Pinable& item, const void* object) {
    // The kind is tested before getTableCell is called, so items of other kinds can be passed in
    // freely and simply name nothing.
    if (!item.handlesTableCell())
        return false;
    const TableCell& cell = item.getTableCell();
    if (const auto row = cell.getRowItem())
        if (row->getText().get() == object || row->getCode().get() == object ||
            row->getGroup().get() == object || row->getDialog().get() == object)
            return true;
    const auto column = cell.getColItem();
    return column && column->getCode().get() == object;
}

/// Equal items (`Pinable::operator==`) give equal keys: objects by identity, ranges by document,
/// start and length, cells by row item and column code.
std::size_t keyOf(const Pinable& item) {
    // Folds one value into the running key. The seed takes part at each step, so order counts: a
    // range with start 10 and length 5 is mixed differently from one with start 5 and length 10.
    const auto mix = [](std::size_t seed, std::size_t value) {
        return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    };
    const auto address = [](const void* p) { return std::hash<const void*>()(p); };
    // The first argument, 1 to 7, differs by kind, so a cell without row and column does not start
    // from the same seed as some other item. Equal keys still prove nothing; contains compares the
    // items themselves afterwards.
    if (item.handlesText())
        return mix(1, address(item.getTxt().get()));
    if (item.handlesCode())
        return mix(2, address(item.getCode().get()));
    if (item.handlesGroup())
        return mix(3, address(item.getGrp().get()));
    if (item.handlesAIDialog())
        return mix(4, address(item.getAIDialog().get()));
    if (item.handlesDocRange()) {
        const DocRange& range = item.getDocRange();
        std::size_t key = mix(5, address(range.getDocument().get()));
        key = mix(key, std::hash<int>()(range.getStart()));
        return mix(key, std::hash<int>()(range.getRange().getLength()));
    }
    if (item.handlesTableCell()) {
        const TableCell& cell = item.getTableCell();
        const auto row = cell.getRowItem();
        const auto column = cell.getColItem();
        // A cell may lack its row or its column; a null address then stands in for it, so the key
        // can be computed for incomplete cells too.
        std::size_t key = mix(6, address(row ? row->getItem().get() : nullptr));
        return mix(key, address(column ? column->getCode().get() : nullptr));
    }
    // An item that passes none of the tests above is taken to be AI meta information, so a new
    // kind of item needs its own branch before this line.
    return mix(7, address(item.getAIMetaInfo().get()));
}

} // namespace

// The order matters: layoutComponents uses the canvas and scroll bar that createComponents makes,
// and the handlers are bound to them afterwards. The registries are joined only when these exist,
// because a notification may lead straight to the entries in the canvas.
PinPopup::PinPopup(wxTopLevelWindow* parent)
    : KaPopupWindow(parent, wxID_ANY),
      contentWidth(TABLE_BASE_WITH + DIALOG_PADDING_SMALL_BASE + DIALOG_PADDING_SMALL_BASE) {
    // reLayout reads the width through this pointer at each layout instead of keeping a copy, so
    // it has to be set before the first layout.
    scaledContentWidth = addScalableSize(contentWidth);
    setBackgroundColour(DIALOG_BG_CLR);
    createComponents();
    layoutComponents();
    connectEventHandlersWithComponents();
    updatePPI();
    registrations +=
        DocumentRegistry::enregisterObserver(static_cast<DocumentRegistryObserver*>(this), true);
    registrations +=
        CodeRegistry::enregisterObserver(static_cast<CodeRegistryObserver*>(this), true);
    registrations +=
        GroupRegistry::enregisterObserver(static_cast<GroupRegistryObserver*>(this), true);
    connections += AIDialogRegistry::actions().connect(
        AIDialogAction::BEFORE_DELETE, &PinPopup::onAIDialogAction, this, Subscription(true));
    connections += MetaInfoRegistry::actions().connect(
        MetaInfoAction::BEFORE_DELETE, &PinPopup::onMetaInfoAction, this, Subscription(true));
    setAutoCloseOnClick(true, true);
    disableElementStyleAutoUpdate();
    hideWhenMappedAfterClose();
}

PinPopup::~PinPopup() {
    // Nothing reaches the popup from here on; the last selection goes with the members.
    registrations.clear();
    connections.clear();
    // The handler is unbound with the same event type, method, object and id that Bind was given,
    // as wxWidgets needs all of them to find the binding. It goes before Destroy, while the scroll
    // bar is still there.
    if (scrollBar) {
        scrollBar->Unbind(wxEVT_SCROLLBAR, &PinPopup::onVScrollEvent, this, scrollBar->GetId());
        scrollBar->removeAsScrollElement();
        scrollBar->Destroy();
        scrollBar = nullptr;
    }
    if (canvas)
        canvas->setVScrollBar(nullptr);
}

void PinPopup::createComponents() {
    wxPanel* content = getContentPanel();
    content->SetBackgroundColour(DIALOG_BG_CLR);
    canvas = new KaOptionCanvas(content, wxID_ANY, wxTAB_TRAVERSAL, wxEmptyString, true);
    canvas->SetBackgroundColour(DIALOG_BG_CLR);
    canvas->setAutoLayout(false);
    canvas->setScalableMaxItems(BaseSize<int>(8).xsmall(12));
    PaintedBoxSizer* list = PaintedBoxSizer::create(10, wxVERTICAL);
    list->getStyles()->setExpand(true);
    canvas->setSizer(list);
    scrollBar = new ScrollBar(content, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    scrollBar->setScrollObject(canvas, true);
    scrollBar->addAsScrollElement();
    scrollBar->setReserveSpace(false);
    // A highlight scrolls the list at once, before the repaint that shows it.
    scrollBar->setUseSynchronousScrollEvents(true);
    scrollBar->SetBackgroundColour(DIALOG_BG_CLR);
    canvas->setVScrollBar(scrollBar);
}

void PinPopup::layoutComponents() {
    entries()->getStyles()->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    scrollBar->setWidth(SCROLLBAR_DEFAULT_PICKER_WIDTH + DIALOG_PADDING_SMALL_BASE,
                        SCROLLBAR_DEFAULT_PICKER_WIDTH);
    scrollBar->setAlignment(wxALIGN_RIGHT);
    // The canvas has proportion 1 and takes the width that the scroll bar, with proportion 0, and
    // the two side paddings leave over.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, DIALOG_PADDING_SMALL_BASE);
    row->Add(canvas, 1, wxEXPAND);
    row->Add(scrollBar, 0, wxEXPAND);
    addScalableSpacer(row, DIALOG_PADDING_SMALL_BASE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, DIALOG_PADDING_SMALL_BASE);
    column->Add(row, 1, wxEXPAND);
    addScalableSpacer(column, DIALOG_PADDING_SMALL_BASE);
    getContentPanel()->SetSizer(column);
}

void PinPopup::connectEventHandlersWithComponents() {
    scrollBar->Bind(wxEVT_SCROLLBAR, &PinPopup::onVScrollEvent, this, scrollBar->GetId());
    connections +=
        canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &PinPopup::onItem, this);
    // Skip lets the window's own handling of the size event go on; without it this handler would
    // end the event's processing.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        keepFitted();
    });
    // wxWidgets sends this event for hiding too, hence the test; only a popup that has just been
    // shown is checked for its size.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            keepFitted();
    });
}

void PinPopup::keepFitted() {
    // Nothing to compare while hidden or before the first layout, when fittedSize still has its
    // default. While a check is pending, further size events add no second one, so a burst of them
    // costs one check.
    if (refitPending || !IsShown() || fittedSize == wxDefaultSize)
        return;
    refitPending = true;
    // The check runs after the current event, so a layout is not started from inside a size event.
    // The state is tested again there, because the popup may have been hidden or brought to the
    // right size in the meantime.
    CallAfter([this] {
        refitPending = false;
        // A few tries per opening: a manager that insists on its size is not fought forever.
        if (IsShown() && GetSize() != fittedSize && refits < 3) {
            // The layout may cause another size event and so another check. This ends when the
            // size matches, or after the third try; beforeOpen sets the count back to 0.
            ++refits;
            wxLogMessage("Pin popup: shown at %dx%d instead of %dx%d, fitted again", GetSize().x,
                         GetSize().y, fittedSize.x, fittedSize.y);
            reLayout();
        }
    });
}

PaintedSizer* PinPopup::entries() const {
    return canvas->getSizer();
}

std::size_t PinPopup::size() const {
    return entries()->size();
}

LayoutSupport* PinPopup::makeEntry(const Pinable& item, const PinViewState& state) const {
    PaintedSizer* entry = PinEntityFactory::createPinEntity(item, POPUP_THEME);
    // No entity for the item means no entry: the callers stop here before they touch the list or
    // the hashes.
    if (!entry)
        return nullptr;
    // The factory is given only the item, so the state is stored afterwards and the icon is
    // brought into line with its pinned flag.
    userDataOf(entry)->viewState = state;
    PinEntityFactory::updatePinStateIcon(entry, state.pinned);
    return entry;
}

void PinPopup::insertEntry(std::size_t index, LayoutSupport* entry) {
    entries()->insert(index, entry);
    // The scene's tree places the entries behind it where they were, and has no place for the
    // new one (which stayed blank): it is forgotten until the next layout, as after a removal.
    canvas->clearCanvas();
}

void PinPopup::eraseEntry(std::size_t index) {
    // An index equal to size(), which findPinable returns for an item without an entry, is
    // accepted and does nothing.
    if (index >= size())
        return;
    // The hash has to go first, since it is computed from the entry's user data, which leaves with
    // the entry. Erasing by iterator takes out one occurrence; erasing by value would also drop
    // the hashes of other entries that happen to share it. The last selection is left alone here,
    // unlike in eraseEntries.
    if (const PinableUserData* data = userDataOf(entries()->getSizerItems()[index].getElement()))
        if (auto key = keys.find(keyOf(data->pinable)); key != keys.end())
            keys.erase(key);
    canvas->eraseSceneItem(entries(), index);
}

std::size_t PinPopup::eraseEntries(const std::function<bool(const PinableUserData&)>& accepts) {
    // The bookkeeping is done inside the test, while the entry and its user data are still there.
    // Entries without pin data are refused and stay in the list.
    return canvas->eraseSceneItems(entries(), [&](const PaintedSizerItem& entry) {
        const PinableUserData* data = userDataOf(entry.getElement());
        if (!data || !accepts(*data))
            return false;
        if (auto key = keys.find(keyOf(data->pinable)); key != keys.end())
            keys.erase(key);
        forgetSelectionOf(data->pinable);
        return true;
    });
}

bool PinPopup::contains(const Pinable& item) const {
    // A hash that is absent settles the question without a walk through the list. One that is
    // present may belong to a different item with the same hash, so findPinable has to confirm it.
    return keys.count(keyOf(item)) != 0 && findPinable(item) != size();
}

void PinPopup::requestLayout() {
    if (!IsShown()) {
        layoutPending = true;
        return;
    }
    reLayout();
    // Whatever took the last entry (the board's row that has room again, a pin's close that
    // refills the row, a deletion) closes a shown popup: it never stands on the screen empty,
    // fitted to nothing. A deletion still notifies nothing.
    if (isEmpty())
        ok();
}

void PinPopup::forgetSelectionOf(const Pinable& item) {
    if (lastSelected && *lastSelected == item)
        lastSelected.reset();
}

void PinPopup::pushPin(const Pinable& item, const PinViewState& state) {
    // The entry that is already there keeps its place and its own view state; the state passed in
    // is dropped.
    if (contains(item))
        return;
    LayoutSupport* entry = makeEntry(item, state);
    if (!entry)
        return;
    entries()->add(entry);
    keys.insert(keyOf(item));
    requestLayout();
}

void PinPopup::pushPinFront(const Pinable& item, const PinViewState& state) {
    if (contains(item))
        return;
    LayoutSupport* entry = makeEntry(item, state);
    if (!entry)
        return;
    insertEntry(0, entry);
    keys.insert(keyOf(item));
    requestLayout();
}

PinPopupEntry PinPopup::popPin() {
    if (isEmpty())
        throw std::logic_error("PinPopup::popPin on an empty popup");
    return takeEntry(size() - 1);
}

PinPopupEntry PinPopup::popFirstPin() {
    if (isEmpty())
        throw std::logic_error("PinPopup::popFirstPin on an empty popup");
    return takeEntry(0);
}

PinPopupEntry PinPopup::takeEntry(std::size_t index) {
    // Item and state are copied out before the erasure, which takes the user data that the pointer
    // refers to. The index must be valid: popPin and popFirstPin check for an empty list first.
    const PinableUserData* data = userDataOf(entries()->getSizerItems()[index].getElement());
    PinPopupEntry entry{data->pinable, data->viewState};
    eraseEntry(index);
    requestLayout();
    return entry;
}

std::size_t PinPopup::removePin(const Predicate& predicate) {
    const std::size_t removed =
        eraseEntries([&](const PinableUserData& data) { return predicate(data.pinable); });
    if (removed)
        requestLayout();
    return removed;
}

void PinPopup::replacePin(const Pinable& item, const Pinable& newItem, const PinViewState& state) {
    const std::size_t index = findPinable(item);
    if (index == size())
        return;
    // The new entry is made before the old one is erased, so that an item for which no entity can
    // be made leaves the list as it was.
    LayoutSupport* entry = makeEntry(newItem, state);
    if (!entry)
        return;
    // With entries A, B, C and A replaced by C, the list becomes B, C, then C, B, C with the hash
    // of C held twice. The loop skips index 0, finds the other C at index 2 and erases it with one
    // hash, which leaves C, B.
    eraseEntry(index);
    insertEntry(index, entry);
    keys.insert(keyOf(newItem));
    // One entry per item: a new item that waited further on keeps only this place.
    for (std::size_t i = 0; i < size(); ++i)
        if (const PinableUserData* data = userDataOf(entries()->getSizerItems()[i].getElement());
            i != index && data && data->pinable == newItem) {
            eraseEntry(i);
            break;
        }
    requestLayout();
}

std::size_t PinPopup::findPinable(const Pinable& item) const {
    const auto& items = entries()->getSizerItems();
    // Entries without user data never match but still count, so the result is a valid index into
    // the sizer's items.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (const PinableUserData* data = userDataOf(items[i].getElement());
            data && data->pinable == item)
            return i;
    return items.size();
}

LayoutSupport* PinPopup::findEntry(const Pinable& item) const {
    const std::size_t index = findPinable(item);
    return index == size() ? nullptr : entries()->getSizerItems()[index].getElement();
}

std::vector<Pinable> PinPopup::getPinables() const {
    std::vector<Pinable> result;
    for (const PaintedSizerItem& item : *entries())
        if (const PinableUserData* data = userDataOf(item.getElement()))
            result.push_back(data->pinable);
    return result;
}

std::optional<Pinable> PinPopup::highlight(const Pinable& item, bool on) {
    const std::size_t index = findPinable(item);
    if (index == size()) {
        // The repaint is asked for even when the item has no entry here.
        canvas->Refresh();
        return std::nullopt;
    }
    const PaintedSizerItem& entry = entries()->getSizerItems()[index];
    auto* sizer = dynamic_cast<PaintedSizer*>(entry.getElement());
    if (sizer)
        for (const PaintedSizerItem& part : *sizer)
            if (Painted* painted = part.getReference().getPainted()) {
                // The stored theme is applied at the first layout: first, so that it keeps
                // the highlight.
                painted->applyThemeOnce();
                painted->setHighlighted(on);
            }
    std::optional<Pinable> result;
    if (on) {
        // Changes made while hidden may not have been laid out yet, and the scroll position below
        // is taken from the layout result, so any pending layout is done first.
        prepareLayout();
        const LayoutResult& layout = entries()->getSizerItems()[index].getLayoutResult();
        if (layout.isValid())
            scrollBar->setScrollPosition(layout.getClientBoundaries().GetBottom(),
                                         ScrollBar::SCROLL_CENTRE |
                                             ScrollBar::SCROLL_IF_NOT_VISIBLE);
        result = item;
    }
    canvas->Refresh();
    return result;
}

std::optional<PinViewState> PinPopup::getViewState(const Pinable& item) const {
    // A missing entry comes back as null and passes through userDataOf, so an item that is not in
    // the list gives no state.
    if (const PinableUserData* data = userDataOf(findEntry(item)))
        return data->viewState;
    return std::nullopt;
}

void PinPopup::setViewState(const Pinable& item, const PinViewState& state) {
    if (PinableUserData* data = userDataOf(findEntry(item)))
        data->viewState = state;
}

void PinPopup::removeUnpinned() {
    // Goes by the flag in the user data, the one a click on the pin-state icon toggles in onItem.
    // The layout is skipped when nothing was removed.
    if (eraseEntries([](const PinableUserData& data) { return !data.viewState.pinned; }))
        requestLayout();
}

void PinPopup::clear() {
    canvas->clear();
    // The canvas empties the list in one go without passing through eraseEntry, so the hashes and
    // the selection have to be reset here by hand.
    keys.clear();
    lastSelected.reset();
    requestLayout();
}

void PinPopup::reLayout() {
    layoutPending = false;
    // From the inside out: the list for the given width, then the panel around it, then the popup
    // itself. The size is recorded last, as keepFitted compares the real size with it.
    canvas->reLayout(*scaledContentWidth);
    getContentPanel()->Layout();
    Fit();
    Layout();
    fittedSize = GetSize();
}

void PinPopup::prepareLayout() {
    if (layoutPending)
        reLayout();
}

void PinPopup::updateSizes() {
    reLayout();
}

void PinPopup::beforeOpen() {
    // Fitted to its entries before it shows, whatever its size became while hidden.
    refits = 0;
    reLayout();
}

SlotResult PinPopup::onItem(KaCanvasActionSlotData data) {
    if (data.sender != canvas)
        return SlotResult::NEXT_SLOT;
    const PaintedScope& scope = canvas->getLeftClickScope();
    Painted* painted = scope.getReference().getPainted();
    if (!painted)
        return SlotResult::NEXT_SLOT;
    // The entry is the item of the list whose sizer holds the element (a table selection's
    // rows sit one level deeper).
    const PaintedSizer* list = entries();
    // An element directly in an entry is found without a step; one in a row of a table selection
    // takes one step up. The climb ends at null when the element is not in the list at all, and
    // the click is then ignored.
    LayoutSupport* entry = painted->getContainingSizer();
    while (entry && entry->getContainingSizer() != list)
        entry = entry->getContainingSizer();
    PinableUserData* entryData = userDataOf(entry);
    if (!entryData)
        return SlotResult::NEXT_SLOT;
    // A copy, because the close branch still needs the item while its entry and the user data are
    // being taken away.
    const Pinable item = entryData->pinable;
    if (scope.getId() == PaintedEntity::CLOSE_SCOPE) {
        forgetSelectionOf(item);
        eraseEntry(findPinable(item));
        requestLayout();
        // LAST_REMOVED is sent from this branch alone, for a removal by the user. When other calls
        // empty the popup, requestLayout closes it without this signal.
        if (isEmpty()) {
            notifyPinPopupAction(PinPopupAction::LAST_REMOVED);
            Hide();
        }
    } else if (scope.getId() == PinEntityFactory::PIN_STATE_SCOPE) {
        // The new flag lives in the user data, and only the icon is redrawn. No signal is sent;
        // whoever needs the flag reads it through getViewState or gets it when the entry is
        // popped.
        entryData->viewState.pinned = !entryData->viewState.pinned;
        PinEntityFactory::updatePinStateIcon(dynamic_cast<PaintedSizer*>(entry),
                                             entryData->viewState.pinned);
        canvas->Refresh();
    } else {
        // Stored before the signal goes out, because listeners fetch the item with
        // getLastSelectedPinable.
        lastSelected = item;
        notifyPinPopupAction(PinPopupAction::ON_ITEM_SELECT);
    }
    return SlotResult::NEXT_SLOT;
}

void PinPopup::onVScrollEvent(wxCommandEvent& event) {
    canvas->scroll(event.GetInt());
}

void PinPopup::afterUpdateCode(Code*, Code::Property) {
    requestLayout();
}

void PinPopup::beforeDeleteCode(Code* code) {
    // A code can be an entry of its own or the row or column of a cell entry, and both kinds must
    // go before the code does.
    removePin([code](const Pinable& item) {
        return (item.handlesCode() && item.getCode().get() == code) || cellNames(item, code);
    });
}

void PinPopup::afterUpdateDocument(const DocumentChangeEvent&) {
    requestLayout();
}

void PinPopup::beforeDeleteDocument(Document* document) {
    // Besides the text's own entry, ranges inside the document and cells with it as their row go
    // too.
    removePin([document](const Pinable& item) {
        return (item.handlesText() && item.getTxt().get() == document) ||
               (item.handlesDocRange() && item.getDocRange().getDocument().get() == document) ||
               cellNames(item, document);
    });
}

void PinPopup::afterUpdateGroup(const std::weak_ptr<Group>&, Group::Property) {
    requestLayout();
}

void PinPopup::beforeDeleteGroup(Group* group) {
    removePin([group](const Pinable& item) {
        return (item.handlesGroup() && item.getGrp().get() == group) || cellNames(item, group);
    });
}

SlotResult PinPopup::onAIDialogAction(AIDialogActionData data) {
    // The pointer serves only for comparison by identity; an action without a dialog removes
    // nothing.
    const AIDialog* dialog = data.item.get();
    if (dialog)
        removePin([dialog](const Pinable& item) {
            return (item.handlesAIDialog() && item.getAIDialog().get() == dialog) ||
                   cellNames(item, dialog);
        });
    return SlotResult::NEXT_SLOT;
}

SlotResult PinPopup::onMetaInfoAction(MetaInfoActionData data) {
    const MetaInfo* info = data.item.get();
    if (info)
        removePin([info](const Pinable& item) {
            return item.handlesAIMetaInfo() && item.getAIMetaInfo().get() == info;
        });
    return SlotResult::NEXT_SLOT;
}
