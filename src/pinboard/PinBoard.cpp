/*
 * Holds pinned items in a row of pins and puts those that do not fit into a popup list. An added
 * item becomes a pin while the row has room and the popup is empty, otherwise a popup entry;
 * resizing moves items between the row's end and the list's front, so their order stays. A move
 * destroys the pin and builds a new one from its Pinable and PinViewState. The sizer is the only
 * record of the row, and the search controller must be told of each editor that comes or goes. The
 * busy flag keeps size events from moving pins while the row is being changed.
 */
#include "pinboard/PinBoard.h"

#include "analysis/TableCell.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocRange.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/MetaInfo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "pinboard/AIDialogCommentPin.h"
#include "pinboard/AIMetaInfoPin.h"
#include "pinboard/CodeCommentPin.h"
#include "pinboard/DocRangePin.h"
#include "pinboard/GroupCommentPin.h"
#include "pinboard/Pin.h"
#include "pinboard/PinPopup.h"
#include "pinboard/TableSelectionPin.h"
#include "pinboard/TextCommentPin.h"
#include "uitexts/UiTexts.h"

#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>

// Unscaled sizes; the constructor registers them and works with the scaled values. The pin width
// also decides how many pins the row holds.
const BaseSize<int> PinBoard::PIN_WIDTH_BASE(300);
const BaseSize<int> PinBoard::PIN_HEIGHT_BASE(300);
const BaseSize<int> PinBoard::PIN_SPACING_BASE(4);
const BaseSize<int> PinBoard::SEARCH_BAR_MAX_WIDTH_BASE(1000);

// Set by getInstance and cleared by forget, which Destroy calls while the frame itself may still
// exist.
PinBoard* PinBoard::instance = nullptr;

namespace {

bool ofActiveProject(const DataItem* item) {
    const std::shared_ptr<Project> active = Project::getActiveProject();
    return item && active && item->getProject() == active;
}

/// A code the active project holds: one of its registry, or its memo code or AI memo code,
/// which belong to the project without a place in the registry.
bool isLiveCodeOfActiveProject(const Code* code) {
    const std::shared_ptr<Project> active = Project::getActiveProject();
    if (!code || !active)
        return false;
    if (code == active->getMemoCode().get() || code == active->getAIMemoCode().get())
        return true;
    // The registry is asked first, so that the project is read only from a code known to be
    // registered.
    return CodeRegistry::isRegistered(code) && ofActiveProject(code);
}

} // namespace

PinBoard* PinBoard::getInstance(wxTopLevelWindow* parent) {
    // The first call with a parent creates the board; a later parent is ignored, and without a
    // board or a parent the result is null.
    if (!instance && parent)
        instance = new PinBoard(parent);
    return instance;
}

PinBoard* PinBoard::findInstance() {
    return instance;
}

PinBoard::PinBoard(wxTopLevelWindow* parent)
    : KaFrame(parent, wxID_ANY, wxEmptyString), margin(DIALOG_PADDING_BASE),
      highlightTimer(this, HIGHLIGHT_TIMER_ID) {
    SetTitle(uiText("PINBOARD"));
    setCentreOnFirstView(true);
    setMoveable(true);
    setStayInDisplayWhileMoving(false);
    setCloseOnEscape(true);
    addToIgnoreListForCancelAll(this);
    // These scaled values must exist before layoutComponents and updateMinSize, which read them.
    scaledMargin = addScalableSize(margin);
    pinSpacing = addScalableSize(PIN_SPACING_BASE);
    pinWidth = addScalableSize(PIN_WIDTH_BASE);
    pinHeight = addScalableSize(PIN_HEIGHT_BASE);
    searchBarMaxWidth = addScalableSize(SEARCH_BAR_MAX_WIDTH_BASE);
    searchBar = new SearchBar(getContentPanel());

    createComponents();
    layoutComponents();
    updateMinSize();
    // Room for three pins at the start, 900 for a scaled width of 300. The size is set before
    // onSize is bound, so lastSize is filled by hand; the first real size event measures its
    // change against it.
    SetSize(wxSize(3 * *pinWidth, INITIAL_HEIGHT));
    lastSize = GetSize();
    autoShowMsgAndClearAllButton();
    // connectComponents uses the search controller, so it has to exist by then.
    initControllers();
    connectComponents();

    Centre(wxBOTH);
    Hide();
    searchBar->Hide();
    updatePPI();
    ScrollBar::addIgnorable(this);
    // From here on, pin requests made elsewhere in the program reach this board; the previous
    // target is kept for forget to put back.
    previousRequest = PinRequests::install(&request);
}

PinBoard::~PinBoard() {
    highlightTimer.Stop();
    forget();
    ScrollBar::removeIgnorable(this);
    registrations.clear();
    connections.clear();
    if (searchController)
        searchController->removeAllEditors();
}

// Runs twice for a board that goes through Destroy, there and in the destructor. The second run
// finds neither the instance nor the installed request to be its own and changes nothing.
void PinBoard::forget() {
    if (instance == this)
        instance = nullptr;
    // Put back what was installed before, unless someone installed another meanwhile.
    if (PinRequests::isInstalled() && &PinRequests::get() == &request)
        PinRequests::install(previousRequest);
}

bool PinBoard::Destroy() {
    // A frame goes at the next idle time; from now on nothing reaches it.
    forget();
    return KaFrame::Destroy();
}

void PinBoard::Request::addPinable(const Pinable& item, const DocRange& origin,
                                   const kastr& searchText, int searchMode) {
    board.addPinable(item, origin, searchText, static_cast<SearchMode>(searchMode));
}

// --- Construction ---

void PinBoard::initControllers() {
    searchController = std::make_unique<SearchBarEditorController>();
}

void PinBoard::createComponents() {
    wxPanel* content = getContentPanel();
    content->SetBackgroundColour(WIDGET_FILTER_ITEM_BG_CLR);
    const auto plainPanel = [content] {
        auto* panel = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxBORDER_NONE);
        panel->SetBackgroundColour(content->GetBackgroundColour());
        return panel;
    };
    buttonPanel = plainPanel();
    messagePanel = plainPanel();
    pinPanel = plainPanel();
    addToDragArea(buttonPanel);
    addToDragArea(messagePanel);

    messageLabel = new KaExtendedLabel(messagePanel, uiText("PINBOARD_EMPTY"));
    messageLabel->setTextColor(*wxWHITE);
    messageLabel->setFont(FontName::DIALOG_TEXT);
    messageLabel->SetBackgroundColour(content->GetBackgroundColour());
    messageLabel->setMultiline(true);
    addToDragArea(messageLabel);

    clearButton = KaButton::createLabelButton(buttonPanel, CLEAR_BUTTON_ID,
                                              uiText("PINBOARD_CLEAR"), DARK_BUTTON_THEME);
    closeButton = KaButton::createLabelButton(buttonPanel, CLOSE_BUTTON_ID, uiText("CLOSE"),
                                              DARK_BUTTON_THEME);
    for (KaButton* button : {clearButton, closeButton})
        button->setBestSizeAsMinSize(true);

    popup = new PinPopup(this);
    // The popup stands under a pin's button and goes with the board when it moves or changes
    // size (a window manager moves a frame a little when it decorates it): the board places
    // it again instead of letting it close.
    popup->setAutoCloseOnParentMoveOrResize(false);
}

void PinBoard::layoutComponents() {
    wxPanel* content = getContentPanel();
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, margin);

    messageSizer = new wxBoxSizer(wxHORIZONTAL);
    auto* messageColumn = new wxBoxSizer(wxVERTICAL);
    // The free height is split 1 to 2 around the message: of 300 free, 100 lie above it and 200
    // below, so it stands a little above the middle.
    messageColumn->AddStretchSpacer(1);
    messageColumn->Add(messageLabel, 0, wxEXPAND);
    messageColumn->AddStretchSpacer(2);
    messageSizer->AddStretchSpacer(1);
    addScalableBorderItem(messageSizer->Add(messageColumn, 1, wxEXPAND | wxLEFT | wxRIGHT),
                          BaseSize<int>(32).xsmall(24));
    messageSizer->AddStretchSpacer(1);
    messagePanel->SetSizer(messageSizer);
    column->Add(messagePanel, 1, wxEXPAND);

    pinSizer = new wxBoxSizer(wxHORIZONTAL);
    pinPanel->SetSizer(pinSizer);
    // Each pin brings half the spacing on both sides, so the panel's border is shorter by that
    // half. With a spacing of 4, the outer pins stand exactly at the margin, and two neighbours
    // are 2 + 2 = 4 apart.
    addScalableBorderItem(column->Add(pinPanel, 1, wxEXPAND | wxLEFT | wxRIGHT),
                          margin - PIN_SPACING_BASE / 2);

    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->AddStretchSpacer(1);
    // The weight of 1000 against two spacers of 1 gives the search bar nearly the whole row; the
    // spacers are there to centre it when its maximum width caps it.
    searchRow->Add(searchBar, 1000);
    searchRow->AddStretchSpacer(1);
    searchBar->hideLabel();
    searchBar->SetMaxSize(wxSize(*searchBarMaxWidth, -1));
    column->Add(searchRow, 0, wxEXPAND);

    addScalableSpacer(column, BUTTON_SPACE_BASE);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddStretchSpacer(1);
    buttonRow->Add(clearButton, 0);
    addScalableBorderItem(buttonRow->Add(closeButton, 0, wxLEFT), BUTTON_SPACE_BASE);
    addScalableSpacer(buttonRow, margin);
    buttonPanel->SetSizer(buttonRow);
    column->Add(buttonPanel, 0, wxEXPAND);

    addScalableSpacer(column, margin);
    content->SetSizer(column);
}

void PinBoard::connectComponents() {
    connections +=
        popup->connectPinPopupAction(PinPopupAction::ON_ITEM_SELECT, &PinBoard::onPopupItem, this);
    connections += popup->connectPinPopupAction(PinPopupAction::LAST_REMOVED,
                                                &PinBoard::onLastPinRemovedFromPopup, this);
    connections +=
        popup->connectKaDialogAction(KaDialogAction::CLOSE, &PinBoard::onPopupClosed, this);
    // Bound at the board although the pins queue the request to their parent: it climbs from the
    // pin panel up to here.
    Bind(PIN_CLOSE_REQUEST, &PinBoard::onPinClose, this, Pin::CLOSE_REQUEST_ID);
    Bind(wxEVT_BUTTON, &PinBoard::onPopupButton, this, Pin::PIN_POPUP_BUTTON_ID);
    Bind(wxEVT_BUTTON, &PinBoard::onClose, this, CLOSE_BUTTON_ID);
    Bind(wxEVT_BUTTON, &PinBoard::onClearAll, this, CLEAR_BUTTON_ID);
    Bind(wxEVT_SIZE, &PinBoard::onSize, this);
    hideWhenMappedAfterClose();
    Bind(wxEVT_MOVE, &PinBoard::onMove, this);
    Bind(wxEVT_TIMER, &PinBoard::onHighlightTimer, this, HIGHLIGHT_TIMER_ID);
    searchController->setSearchBar(searchBar);
    registrations += ProjectRegistry::enregisterObserver(this, true);
}

// --- Queries ---

std::vector<Pin*> PinBoard::getPins() const {
    std::vector<Pin*> pins;
    if (!pinSizer)
        return pins;
    for (wxSizerItem* item : pinSizer->GetChildren())
        if (auto* pin = dynamic_cast<Pin*>(item->GetWindow()))
            pins.push_back(pin);
    return pins;
}

std::vector<Pinable> PinBoard::getAllPinables() const {
    std::vector<Pinable> items;
    for (Pin* pin : getPins())
        items.push_back(pin->getPinable());
    for (const Pinable& item : popup->getPinables())
        items.push_back(item);
    return items;
}

// The owner is kept as a plain window, the parent of the button the popup stands under; the cast
// yields null when there is none or it is no pin.
Pin* PinBoard::getPopupOwner() const {
    return dynamic_cast<Pin*>(popupOwner.get());
}

bool PinBoard::containsPinable(const Pinable& item) const {
    return isOnBoard(item) || popup->contains(item);
}

bool PinBoard::isOnBoard(const Pinable& item) const {
    return findPinOnBoard(item) != nullptr;
}

Pin* PinBoard::findPinOnBoard(const Pinable& item) const {
    for (Pin* pin : getPins())
        if (pin->getPinable() == item)
            return pin;
    return nullptr;
}

int PinBoard::calcMaxPins() const {
    // Whole pins that fit the frame's width, margins not deducted: 1000 / 300 gives 3. A width of
    // zero gives 0 instead of a division by zero.
    return *pinWidth > 0 ? GetSize().GetWidth() / *pinWidth : 0;
}

// Has to agree with the branches of createPin. A kind accepted here but not built there could
// enter the popup as an entry that no pin can be made from.
bool PinBoard::hasPinKind(const Pinable& item) {
    return item.handlesDocRange() || item.handlesText() || item.handlesCode() ||
           item.handlesGroup() || item.handlesAIDialog() || item.handlesTableCell() ||
           item.handlesAIMetaInfo();
}

bool PinBoard::isPinnable(const Pinable& item) {
    if (item.handlesText())
        return DocumentRegistry::getDocument(item.getTxt().get()) &&
               ofActiveProject(item.getTxt().get());
    if (item.handlesCode())
        return isLiveCodeOfActiveProject(item.getCode().get());
    if (item.handlesGroup())
        return GroupRegistry::getGroup(item.getGrp().get()) && ofActiveProject(item.getGrp().get());
    if (item.handlesAIDialog())
        return AIDialogRegistry::getItem(item.getAIDialog().get()) &&
               ofActiveProject(item.getAIDialog().get());
    if (item.handlesDocRange())
        return ofActiveProject(item.getDocRange().getDocument().get());
    if (item.handlesTableCell()) {
        const auto row = item.getTableCell().getRowItem();
        const auto column = item.getTableCell().getColItem();
        // Keeps the row's item alive while rowData points into it. A cell counts as pinnable only
        // when both its row item and its column's code belong to the active project.
        const std::shared_ptr<Memoable> rowItem = row ? row->getItem() : nullptr;
        const auto* rowData = dynamic_cast<const DataItem*>(rowItem.get());
        return rowData && ofActiveProject(rowData) && column &&
               isLiveCodeOfActiveProject(column->getCode().get());
    }
    if (item.handlesAIMetaInfo())
        return ofActiveProject(item.getAIMetaInfo().get());
    return false;
}

// --- Pins ---

Pin* PinBoard::createPin(const Pinable& item) {
    Pin* pin = nullptr;
    if (item.handlesDocRange())
        pin = DocRangePin::create(pinPanel, item.getDocRange());
    else if (item.handlesText())
        pin = TextCommentPin::create(pinPanel, item.getTxt());
    else if (item.handlesCode())
        pin = CodeCommentPin::create(pinPanel, item.getCode());
    else if (item.handlesGroup())
        pin = GroupCommentPin::create(pinPanel, item.getGrp());
    else if (item.handlesAIDialog())
        pin = AIDialogCommentPin::create(pinPanel, item.getAIDialog());
    else if (item.handlesTableCell())
        pin = TableSelectionPin::create(pinPanel, item.getTableCell());
    else if (item.handlesAIMetaInfo())
        pin = AIMetaInfoPin::create(pinPanel, item.getAIMetaInfo());
    // Lets a click on the button reach onPopupButton while the popup is open. If the click closed
    // the popup by itself, the toggle would find it closed and open it again.
    if (pin)
        popup->addToIgnoreListForAutoClose(pin->getPinPopupButton());
    return pin;
}

void PinBoard::addPinToSizer(Pin* pin) {
    wxSizerItem* item = pinSizer->Add(pin, 1, wxEXPAND | wxLEFT | wxRIGHT);
    addScalableBorderItem(item, PIN_SPACING_BASE / 2);
    getContentPanel()->Layout();
    pinPanel->Layout();
}

void PinBoard::addPin(Pin* pin) {
    // Opening and laying out can bring size events; while busy is set, onSize records the size but
    // moves no pin.
    busy = true;
    addPinToSizer(pin);
    searchController->addEditor(pin->getEditor());
    autoShowMsgAndClearAllButton();
    autoShowPinPopupButtons();
    open();
    busy = false;
}

void PinBoard::addPinable(const Pinable& item, const DocRange& range, const kastr& searchString,
                          SearchMode mode) {
    if (!hasPinKind(item) || !isPinnable(item))
        return;
    PinViewState state;
    state.origin = range;
    state.searchString = searchString;
    state.searchMode = mode;
    state.pinned = false;
    // An item already present is not added twice; it is only highlighted and given the new origin
    // and search below.
    if (!containsPinable(item)) {
        // The popup must be empty as well, or a new item would overtake those already waiting.
        // With a window 1000 wide and pins of 300, the fourth item goes to the popup, and so does
        // each later one while entries remain.
        if (popup->isEmpty() && static_cast<int>(getPins().size()) < calcMaxPins()) {
            Pin* pin = createPin(item);
            if (!pin)
                return;
            addPin(pin);
        } else {
            popup->pushPin(item, state);
            autoShowPinPopupButtons();
            open();
            showPopupAfterAdding();
        }
    }
    // Ends a highlight still running on another item. highlightPinable forgets the recorded item,
    // so the old one could not be switched off afterwards.
    unhighlightPinable();
    highlightPinable(item, true);
    if (Pin* pin = findPinOnBoard(item)) {
        // The state was prepared as unpinned for a new item; without this line, adding an item
        // again would unpin it.
        state.pinned = pin->isPinned();
        pin->applyViewState(state);
    } else if (std::optional<PinViewState> kept = popup->getViewState(item)) {
        // An entry in the popup keeps its origin and search unless the request brings others; its
        // pinned flag stays as it was.
        if (!isNullDocument(range.getDocument().get()))
            kept->origin = range;
        if (!searchString.empty()) {
            kept->searchString = searchString;
            kept->searchMode = mode;
        }
        popup->setViewState(item, *kept);
    }
}

void PinBoard::highlightPinable(const Pinable& item, bool on) {
    if (on)
        open();
    // Recorded again only when a highlight starts and its item is found, so after switching off
    // nothing counts as highlighted. The popup is asked only if the row has no pin for the item.
    highlighted.reset();
    bool matched = false;
    for (Pin* pin : getPins()) {
        if (pin->getPinable() == item) {
            if (on)
                highlighted = item;
            pin->setHighlighted(on);
            matched = true;
            break;
        }
    }
    if (!matched) {
        highlighted = popup->highlight(item, on);
        // Only a highlight that starts shows the popup: the end of a flash, or the highlight
        // taken away by a closing or clearing board, leaves the popup as it is.
        if (on)
            showPopupAfterAdding();
        else
            highlighted.reset();
    }
    // Starting again restarts the timer, so the latest highlight gets its full time.
    if (on)
        highlightTimer.StartOnce(HIGHLIGHT_MILLISECONDS);
}

void PinBoard::unhighlightPinable() {
    highlightTimer.Stop();
    if (highlighted) {
        // A copy, because highlightPinable resets the member while it still needs the item to
        // compare with.
        const Pinable item = *highlighted;
        highlightPinable(item, false);
        if (popup->IsShown())
            popup->Refresh();
    }
}

void PinBoard::removePin(Pin* pin) {
    busy = true;
    // The highlight has to end while the pin is still in the sizer, since highlightPinable looks
    // for it there.
    if (highlighted && *highlighted == pin->getPinable())
        unhighlightPinable();
    if (wxSizerItem* item = pinSizer->GetItem(pin)) {
        removeScalableBorderItem(item);
        // The sizer, the search controller and the popup's ignore list let go of the pin before
        // Destroy; the later steps need its editor and its button alive.
        pinSizer->Detach(pin);
        searchController->removeEditor(pin->getEditor());
        popup->removeFromIgnoreListForAutoClose(pin->getPinPopupButton());
        if (popupOwner.get() == pin)
            popupOwner = nullptr;
        pin->Destroy();
        autoShowMsgAndClearAllButton();
        pinPanel->Layout();
    }
    busy = false;
}

bool PinBoard::moveLastPinToPopup() {
    if (pinSizer->IsEmpty())
        return false;
    // The result tells rearrangeFor whether the row became shorter. The pin's view state is read
    // before removePin destroys it.
    auto* pin = dynamic_cast<Pin*>(pinSizer->GetItem(pinSizer->GetItemCount() - 1)->GetWindow());
    if (!pin)
        return false;
    // The row's last item goes to the top of the list: the order of all items stays.
    popup->pushPinFront(pin->getPinable(), pin->getViewState());
    removePin(pin);
    autoShowPinPopupButtons();
    return true;
}

void PinBoard::restoreFirstPopupPin() {
    if (popup->isEmpty())
        return;
    // The entry leaves the popup before its pin is built; its stored view state is applied once
    // the pin stands in the row.
    const PinPopupEntry entry = popup->popFirstPin();
    Pin* pin = createPin(entry.pinable);
    if (!pin)
        return;
    // The earlier value is put back at the end, so a caller that has set busy itself keeps it.
    const bool wasBusy = busy;
    busy = true;
    addPinToSizer(pin);
    searchController->addEditor(pin->getEditor());
    pin->applyViewState(entry.viewState);
    autoShowPinPopupButtons();
    autoShowMsgAndClearAllButton();
    busy = wasBusy;
}

void PinBoard::removeUnpinnedPins() {
    unhighlightPinable();
    popup->removeUnpinned();
    // Collected before the first removal. Then pinned items that waited fill the freed places:
    // with room for three, one pinned pin left and two entries waiting, both move into the row and
    // the empty popup closes.
    std::vector<Pin*> unpinned;
    for (Pin* pin : getPins())
        if (!pin->isPinned())
            unpinned.push_back(pin);
    popupOwner = nullptr;
    for (Pin* pin : unpinned)
        removePin(pin);
    while (!popup->isEmpty() && static_cast<int>(getPins().size()) < calcMaxPins())
        restoreFirstPopupPin();
    if (popup->isEmpty() && popup->IsShown())
        popup->ok();
    autoShowPinPopupButtons();
    autoShowMsgAndClearAllButton();
}

void PinBoard::clear() {
    const bool wasBusy = busy;
    busy = true;
    // Everything that refers to the pins is undone while they exist: search, highlight, borders,
    // ignore list, owner and anchor. Only then does Clear(true) destroy the windows along with
    // their sizer items.
    searchController->removeAllEditors();
    unhighlightPinable();
    for (Pin* pin : getPins()) {
        if (wxSizerItem* item = pinSizer->GetItem(pin))
            removeScalableBorderItem(item);
        popup->removeFromIgnoreListForAutoClose(pin->getPinPopupButton());
    }
    popupOwner = nullptr;
    popupAnchor = nullptr;
    pinSizer->Clear(true);
    if (popup->IsShown())
        popup->ok();
    popup->clear();
    autoShowMsgAndClearAllButton();
    busy = wasBusy;
}

void PinBoard::setActive(bool active) {
    for (Pin* pin : getPins())
        pin->setActive(active);
}

Pin* PinBoard::replacePinInView(Pin* oldPin, const Pinable& item) {
    // Read before popup->replacePin gives the item's entry to the old pin. If there is no entry, a
    // default state is used.
    const PinViewState state = popup->getViewState(item).value_or(PinViewState{});
    Pin* pin = createPin(item);
    // Returning the old pin lets onPopupItem keep it as the popup's owner.
    if (!pin)
        return oldPin;
    const bool wasBusy = busy;
    busy = true;
    pin->showPinPopupButton(true);
    if (highlighted && *highlighted == item)
        unhighlightPinable();
    // Replace puts the new pin in the old one's place in the row but does not destroy the old
    // window, whose item, state, editor and button are still needed below.
    pinSizer->Replace(oldPin, pin);
    popup->replacePin(item, oldPin->getPinable(), oldPin->getViewState());
    // The popup may stay open under this place, so its anchor moves to the new button; the old one
    // is about to go.
    if (popupAnchor.get() == oldPin->getPinPopupButton())
        popupAnchor = pin->getPinPopupButton();
    searchController->replaceEditor(oldPin->getEditor(), pin->getEditor());
    pin->applyViewState(state);
    // beforeOpen activates only the pins present at that time, so a pin that joins a visible board
    // here is activated separately.
    if (IsShown())
        pin->setActive(true);
    popup->removeFromIgnoreListForAutoClose(oldPin->getPinPopupButton());
    oldPin->Destroy();
    getContentPanel()->Layout();
    pinPanel->Layout();
    busy = wasBusy;
    return pin;
}

// --- Layout ---

void PinBoard::updateMinSize() {
    SetMinSize(wxSize(*pinWidth, *pinHeight));
}

// Compares with lastSize, so an unchanged width moves nothing. Shrinking from 900 to 800 with
// three pins of 300 moves one to the popup, since 900 is too wide and 600 fits.
void PinBoard::rearrangeFor(const wxSize& size) {
    const int delta = size.GetWidth() - lastSize.GetWidth();
    if (delta < 0) {
        // One pin at a time; a step that moves nothing ends the loop.
        while (*pinWidth * static_cast<int>(getPins().size()) > size.GetWidth())
            if (!moveLastPinToPopup())
                break;
    } else if (delta > 0) {
        // At most one pin comes back per size event. With two pins of 300 in the row, that takes a
        // frame at least 900 wide, where calcMaxPins reaches 3.
        const int count = static_cast<int>(getPins().size());
        if (calcMaxPins() > count && *pinWidth * count + *pinWidth / 2 < size.GetWidth())
            restoreFirstPopupPin();
    }
}

void PinBoard::autoShowMsgAndClearAllButton() {
    // The message and the pin panel exclude each other: the message shows only when row and popup
    // are both empty. The clear button depends on the row alone.
    const bool rowEmpty = pinSizer->IsEmpty();
    const bool empty = rowEmpty && popup->isEmpty();
    messagePanel->Show(empty);
    pinPanel->Show(!empty);
    clearButton->Show(!rowEmpty);
    buttonPanel->Layout();
    getContentPanel()->Layout();
}

void PinBoard::autoShowPinPopupButtons() {
    const bool show = !popup->isEmpty();
    for (Pin* pin : getPins())
        pin->showPinPopupButton(show);
}

void PinBoard::showPinPopup(wxWindow* anchor, bool toggle) {
    if (!anchor)
        return;
    // An empty popup never opens: a deletion may have taken its last entry behind the board's
    // back, and the buttons that still show go.
    if (popup->isEmpty()) {
        if (popup->IsShown())
            popup->ok();
        autoShowPinPopupButtons();
        return;
    }
    // The size read below depends on this layout.
    popup->prepareLayout();
    const wxRect rect = anchor->GetScreenRect();
    const wxSize size = popup->GetSize();
    // Lines the popup up with the button's right end, overlapping its last pixel row. A button at
    // x 500, y 100 and 20 by 20 in size has right 519 and bottom 119; a popup 200 wide is put at x
    // 319, y 119.
    wxPoint position(rect.GetRight() + 1 - size.GetWidth() - 1, rect.GetBottom() + 1 - 1);
    int display = wxDisplay::GetFromPoint(rect.GetTopLeft());
    if (display == wxNOT_FOUND)
        display = 0;
    if (display < static_cast<int>(wxDisplay::GetCount())) {
        const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
        // A popup that would reach below the display's usable area goes above the button instead.
        if (position.y + size.GetHeight() > area.GetBottom() + 1)
            position.y = rect.GetTop() - size.GetHeight();
    }
    // A second click on the button the popup stands under closes it. Where the popup stands
    // is not compared: a window manager may place it a little off the asked position.
    if (toggle && popup->IsShown() && (!popupAnchor || popupAnchor.get() == anchor)) {
        popup->ok();
        return;
    }
    // The button is a child of its pin, so its parent is the pin that a selection in the popup
    // will replace.
    popupOwner = anchor->GetParent();
    popupAnchor = anchor;
    if (popup->IsShown())
        popup->move(position, false);
    else
        popup->open(position);
}

void PinBoard::showPopupAfterAdding() {
    const std::vector<Pin*> pins = getPins();
    if (pins.empty())
        return;
    // Stays under the button last used, or goes under the last pin's button if there is none.
    // Without pins there is no button to stand under.
    wxWindow* anchor = popupAnchor.get();
    if (!anchor)
        anchor = pins.back()->getPinPopupButton();
    showPinPopup(anchor, false);
}

// --- Hooks ---

void PinBoard::beforeOpen() {
    setActive(true);
}

void PinBoard::beforeOk() {
    setActive(false);
    // Unpinned items go each time the board closes, while pinned ones are kept for the next
    // opening.
    removeUnpinnedPins();
    // The pinned items that still wait stay in the popup, which goes with the board.
    popupOwner = nullptr;
    popupAnchor = nullptr;
    if (popup->IsShown())
        popup->ok();
}

void PinBoard::beforeCancel() {
    // Every way of closing ends as a closing with OK.
    ok();
}

void PinBoard::updateSizes() {
    KaFrame::updateSizes();
    if (searchBar)
        searchBar->SetMaxSize(wxSize(*searchBarMaxWidth, -1));
    updateMinSize();
    if (pinSizer)
        rearrangeFor(GetSize());
}

void PinBoard::beforeClearRegistries(Project*) {
    // Pins and popup entries go before the registries are emptied, whichever project is being
    // cleared.
    clear();
}

// --- Handlers ---

void PinBoard::onClose(wxCommandEvent&) {
    ok();
}

void PinBoard::onClearAll(wxCommandEvent& event) {
    clear();
    event.Skip();
}

void PinBoard::onPinClose(wxCommandEvent& event) {
    // The event object is compared, never used, until it is known to be a pin of the row: the
    // request may come from a pin destroyed meanwhile.
    const wxObject* source = event.GetEventObject();
    for (Pin* pin : getPins()) {
        if (pin == source) {
            removePin(pin);
            // The freed place goes to the first waiting item; with an empty popup this does
            // nothing.
            restoreFirstPopupPin();
            break;
        }
    }
}

void PinBoard::onPopupButton(wxCommandEvent& event) {
    popupOwner = nullptr;
    const wxObject* source = event.GetEventObject();
    for (Pin* pin : getPins()) {
        if (pin->getPinPopupButton() == source && pin->IsShown()) {
            showPinPopup(pin->getPinPopupButton(), true);
            return;
        }
    }
}

void PinBoard::onSize(wxSizeEvent& event) {
    if (!busy)
        rearrangeFor(event.GetSize());
    // Set after rearrangeFor, which needs the former size, and while busy too, so that the next
    // change is measured from the real width.
    lastSize = event.GetSize();
    event.Skip();
    followWithPopup();
}

void PinBoard::onMove(wxMoveEvent& event) {
    event.Skip();
    followWithPopup();
}

void PinBoard::followWithPopup() {
    if (!popup || !popup->IsShown())
        return;
    // Once the sizers have placed the pins anew.
    CallAfter([board = wxWeakRef<PinBoard>(this)] {
        if (!board || !board->popup->IsShown())
            return;
        if (wxWindow* anchor = board->popupAnchor.get(); anchor && anchor->IsShownOnScreen())
            board->showPinPopup(anchor, false);
        else
            board->showPopupAfterAdding();
    });
}

void PinBoard::onHighlightTimer(wxTimerEvent&) {
    highlightTimer.Stop();
    unhighlightPinable();
}

SlotResult PinBoard::onPopupItem(PinPopupActionSlotData) {
    const std::optional<Pinable> item = popup->getLastSelectedPinable();
    Pin* owner = getPopupOwner();
    // The item must still be in the popup when the selection arrives. The new pin becomes the
    // owner, so the next selection replaces that one and not the destroyed pin.
    if (item && owner && popup->contains(*item))
        popupOwner = replacePinInView(owner, *item);
    return SlotResult::NEXT_SLOT;
}

SlotResult PinBoard::onLastPinRemovedFromPopup(PinPopupActionSlotData) {
    autoShowPinPopupButtons();
    return SlotResult::NEXT_SLOT;
}

SlotResult PinBoard::onPopupClosed(KaDialogActionSlotData) {
    // A popup that closed empty (a deletion took its last entry) leaves no popup button behind.
    autoShowPinPopupButtons();
    return SlotResult::NEXT_SLOT;
}
