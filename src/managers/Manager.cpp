/*
 * Builds and runs a list panel: a head row on top, below it a canvas with one root sizer for the
 * rows and an overlay for the hover tool bars. Composition goes first, since the head, the canvas
 * and the sizer stay null until `createManagerComponents` has made them. Model changes then take
 * one of two paths, a full `updateModelAndLayout`, which waits while a command context is open, or
 * an edit of single rows followed by a layout of the dirty ones. Mouse signals of the canvas
 * travel separately, through the entered and left slots, to the one tool bar that is moved from
 * row to row. Row look-ups by business id share a cached index that is renewed when the sizer's
 * items revision moves on.
 */
#include "managers/Manager.h"

#include "commands/CommandEvent.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/ProjectRegistry.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/DnDController.h"
#include "dnd/DropInterfaces.h"
#include "dnd/DropTarget.h"
#include "dnd/EntityDropSourceFactory.h"
#include "dnd/InternalDropDataValidator.h"
#include "entityrows/PaintedEntity.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "input/HotkeyManager.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>

#include <algorithm>
#include <utility>

// No component is built here, because the composition calls virtual hooks, and those would not
// reach the subclass while the base is still being constructed.
Manager::Manager(wxWindow* parent, int id, DropSourceId dropSourceId, const wxString& linesPrefId,
                 const wxPoint& position, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER),
      PPISupport(wxWeakRef<wxWindow>(this)), dropSourceId(dropSourceId), linesPrefId(linesPrefId) {
    // The window name doubles as the title: `createHead` reads it back with `GetName()`, so a name
    // set after that does not reach the label.
    SetName(name);
    maxLines = determineMaxLines();
}

Manager::~Manager() {
    // Every registration ends here, so a later preference, hotkey or project change calls
    // nothing of this manager.
    connections.clear();
    registrations.clear();
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    // The flag is raised by `setHeadHotkey`, so a manager that never had a head hotkey does not
    // touch the `HotkeyManager` here.
    if (hotkeyObserved)
        HotkeyManager::getInstance()->deregisterObserver(this);
    if (editDlg)
        editDlg->Destroy();
}

// The order of these steps matters. `defineStyles` changes the styles of `sizer`, which
// `createCanvasPanel` makes; the tool bars take `toolBarBackgroundStyles`, which is null before
// `defineStyles`; and `layoutComponents` comes last because it puts the finished head and canvas
// panel into wx sizers. A hook may therefore use what the steps before it made, but nothing later.
void Manager::createManagerComponents() {
    useCreateEditDlg();
    createHead();
    useCreateMenuPopup();
    createCanvasPanel();
    // Kept in `connections`, which the destructor clears, so the slot cannot be called on a dead
    // manager.
    connections += DnDController::getInstance()->connectDnDAction(
        DnDAction::INTERNAL_DRAGGING_STARTED, &Manager::onInternalDraggingStarted, this);
    registrations += ProjectRegistry::enregisterObserver(this, true);
    useCreateDropTarget();
    defineStyles();
    createToolBars();
    layoutComponents();
}

void Manager::initManager() {
    updateModelAndLayout();
    Layout();
}

// --- Composition ---

void Manager::bindHeadHover(wxWindow* window) {
    // wxWidgets does not pass enter and leave events up to the parent, so the panel and each child
    // that should count as head need their own binding.
    window->Bind(wxEVT_ENTER_WINDOW, &Manager::onHeadEnter, this);
    window->Bind(wxEVT_LEAVE_WINDOW, &Manager::onHeadLeave, this);
}

// Creates the parts without placing them; `layoutComponents` later puts them into the head's
// sizer.
void Manager::createHead() {
    headPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER);
    if (GetBackgroundColour().IsOk())
        headPanel->SetBackgroundColour(GetBackgroundColour());
    bindHeadHover(headPanel);
    headLabel = new KaExtendedLabel(headPanel, GetName());
    headLabel->setFont(FontName::HEADLINE);
    headLabel->setTextColor(MANAGER_HEADLINE_TEXT_CLR);
    headLabel->setHeightBase(ITEM_HEIGHT_BASE);
    headLabel->setMultiline(true);
    bindHeadHover(headLabel);
    headButton = KaButton::createImageButton(headPanel, wxID_ANY, ImageResources::PLUS_WHITE,
                                             MANAGER_PLUS_BUTTON_SIZE_BASE);
    headButton->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
}

void Manager::createCanvasPanel() {
    canvasPanel = new KaCanvasPanel(this, wxID_ANY);
    canvasPanel->setPickerClr(DARK_BG_SCROLLBAR_PICKER_CLR);
    canvasPanel->getVScrollBar()->setReserveSpace(true);
    canvasPanel->getVScrollBar()->Show();
    canvasPanel->getHScrollBar()->setReserveSpace(false);
    canvas = canvasPanel->getCanvas();
    canvas->setVirtualToClientWidth(true);
    canvas->setMaxClickCount(2);
    sizer = PaintedBoxSizer::create(100, wxVERTICAL);
    sizer->setDisposable(false);
    canvas->setSizer(sizer);
    // The hover tool bars lie in the overlay, each placed absolutely at its row.
    auto* overlaySizer = PaintedAbsoluteSizer::create(4);
    overlaySizer->setDisposable(false);
    canvas->getOverlayPanel()->setSizer(overlaySizer);
    // Runs after `canvas` is set, since the base hook dereferences it.
    useSetDropSourceFactory();
    connections += canvas->connectKaCanvasAction(KaCanvasAction::PAINTED_ENTERED,
                                                 &Manager::onPaintedEntered, this);
    connections +=
        canvas->connectKaCanvasAction(KaCanvasAction::PAINTED_LEFT, &Manager::onPaintedLeft, this);
    // Registered once the sizer and the canvas exist, because a preference event leads to
    // `updateLines`, which walks the one and lays out the other. The condition mirrors
    // `determineMaxLines`: without an id or preferences the count stays at 1 and there is nothing
    // to observe.
    if (!linesPrefId.empty() && mainPrefs)
        mainPrefs->registerObserver(this, linesPrefId);
    canvas->addOneClickScope(EDIT_SCOPE);
    canvas->addOneClickScope(PIN_SCOPE);
    canvas->addOneClickScope(DELETE_SCOPE);
}

void Manager::useSetDropSourceFactory() {
    // Uses the same id that `installDropTarget` allows, which is what lets rows dragged from this
    // canvas be dropped on it again.
    canvas->setDropSourceFactory(std::make_unique<EntityDropSourceFactory>(dropSourceId));
}

// An override that still needs the shared styles must call this one, otherwise `entityStyles` and
// the three tool bar styles stay null.
void Manager::defineStyles() {
    getStyles()->setScaledPaddingTopBottom(MANAGER_PADDING_TOP_BOTTOM_BASE);
    entityStyles = addStyles(std::make_unique<Styles>());
    entityStyles->setExpand(true);
    entityStyles->setScaledStandardHeight(ITEM_HEIGHT_BASE);
    entityStyles->setScaledPaddingLeftRight(MANAGER_ENTITY_PADDING_LEFT_RIGHT);
    entityStyles->setFont(FontName::ENTITY);
    entityStyles->setDragHandleType(StylesDragHandleType::DEFAULT_MOVE);
    entityStyles->setShared(true);
    toolBarBackgroundStyles = addStyles(std::make_unique<Styles>());
    toolBarBackgroundStyles->setZIndex(1).setExpand(true);
    toolBarBackgroundStyles->setShared(true);
    toolBarButtonStyles = addStyles(std::make_unique<Styles>());
    toolBarButtonStyles->setZIndex(1);
    toolBarButtonStyles->setDefaultImageResourceOpacities();
    toolBarButtonStyles->setScaledSize(BaseSize<wxSize>(wxSize(18, 18)));
    // Must follow the call that sets the default opacities, as it copies the normal one. Selected
    // and unselected buttons then have equal opacity, although `enableToolBar` hands the row's
    // selection on to the bar.
    toolBarButtonStyles->setOpacitySelected(toolBarButtonStyles->getOpacity());
    toolBarButtonStyles->setShared(true);
    toolBarButtonSizerStyles = addStyles(std::make_unique<Styles>());
    toolBarButtonSizerStyles->setScaledMarginRight(BaseSize<int>(12));
    toolBarButtonSizerStyles->setScaledMarginLeft(FILTER_ITEM_SPACE_BASE);
    toolBarButtonSizerStyles->setScaledMarginTopBottom(FILTER_ITEM_SPACE_BASE);
    toolBarButtonSizerStyles->setScaledSpace(ICON_SPACE_BASE);
    toolBarButtonSizerStyles->setShared(true);
    Styles* rows = sizer->getStyles();
    rows->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    rows->setDropMoveAllowed(true);
    sizer->setExposeFullScope(true);
}

void Manager::layoutComponents() {
    // `alignment` is read in this method and nowhere else in the layout, so it has to be set
    // before the composition. The width of the hider is taken off the left padding, or with
    // `wxALIGN_RIGHT` off the right padding of the head.
    const BaseSize<int> left = (alignment & wxALIGN_RIGHT)
                                   ? MANAGER_PADDING_LEFT_BASE
                                   : MANAGER_PADDING_LEFT_BASE - HIDER_WIDTH_BASE;
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, MANAGER_PADDING_TOP_BOTTOM_BASE);

    auto* head = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(head, left);
    head->Add(headLabel, 1, wxALIGN_CENTER_VERTICAL);
    // The label and this spacer both have proportion 1 and share the free width: of 200 spare
    // pixels each gets 100, unless the label's minimum size needs more.
    head->AddStretchSpacer(1);
    // Called before the head button is added, so buttons of the subclass stand to its left.
    useAddHeadButtons(head);
    head->Add(headButton, 0);
    addScalableSpacer(head, (alignment & wxALIGN_RIGHT)
                                ? MANAGER_PADDING_RIGHT_BASE - HIDER_WIDTH_BASE
                                : MANAGER_PADDING_RIGHT_BASE);
    headPanel->SetSizer(head);
    // Has to follow `useAddHeadButtons`, because hiding reaches just the buttons recorded so far.
    // `headButtonsVisible` starts as true, so this first call is not taken for a repetition and
    // skipped.
    initHeadHoverButtons();
    column->Add(headPanel, 0, wxEXPAND);
    addScalableSpacer(column, MANAGER_HEAD_MARGIN_BOTTOM_BASE);

    auto* content = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(content, left);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    useAddContentAboveCanvas(inner);
    inner->Add(canvasPanel, 1, wxEXPAND);
    useAddContentBelowCanvas(inner);
    content->Add(inner, 1, wxEXPAND);
    // The scroll bar's width is taken off the padding, so the bar lies within it. With
    // `wxALIGN_RIGHT` there is no spacer and the canvas panel reaches the edge.
    if (!(alignment & wxALIGN_RIGHT))
        addScalableSpacer(content, MANAGER_PADDING_RIGHT_BASE - SCROLLBAR_DEFAULT_WIDTH);
    column->Add(content, 1, wxEXPAND);
    addScalableSpacer(column, MANAGER_PADDING_TOP_BOTTOM_BASE);
    SetSizer(column);
}

// --- Head ---

void Manager::addHoverHeadButton(KaButton* button) {
    // The opacities are copied at this moment. Set the button's styles before the call and while
    // it is visible: a later change is overwritten the next time the buttons are shown, and zeros
    // recorded from a hidden button would keep it invisible.
    const Styles* s = button->getStyles();
    hoverHeadButtons.push_back({button,
                                {s->getOpacity(), s->getOpacityDisabled(), s->getOpacityFocused(),
                                 s->getOpacityHovered(), s->getOpacitySelected()}});
    bindHeadHover(button);
}

void Manager::setHeadButtonsVisible(bool visible) {
    // Enter events arrive again and again as the mouse crosses the children; without this test
    // each would restyle and repaint the buttons.
    if (visible == headButtonsVisible)
        return;
    for (const HeadButtonOpacity& entry : hoverHeadButtons) {
        // Hiding sets all five opacities to 0 instead of hiding the window, so the button keeps
        // its place and the head does not shift. The order of the five values must match the one
        // in `addHoverHeadButton`.
        const std::array<int, 5> o = visible ? entry.opacities : std::array<int, 5>{};
        entry.button->getStyles()
            ->setOpacity(o[0])
            .setOpacityDisabled(o[1])
            .setOpacityFocused(o[2])
            .setOpacityHovered(o[3])
            .setOpacitySelected(o[4]);
        entry.button->Refresh();
    }
    headButtonsVisible = visible;
}

bool Manager::isMouseOverHeadPanel() const {
    return headPanel && headPanel->IsShownOnScreen() &&
           headPanel->GetScreenRect().Contains(wxGetMousePosition());
}

void Manager::onHeadEnter(wxMouseEvent& event) {
    setHeadButtonsVisible(true);
    event.Skip();
}

void Manager::onHeadLeave(wxMouseEvent& event) {
    // A leave event also comes when the mouse moves from the panel onto one of its children, so
    // the real pointer position decides. Hiding without this test would make the buttons flicker.
    setHeadButtonsVisible(isMouseOverHeadPanel());
    event.Skip();
}

void Manager::setHeadHotkey(const wxString& hotkeyId) {
    headHotkey = hotkeyId;
    HotkeyManager::getInstance()->registerObserver(this, hotkeyId);
    hotkeyObserved = true;
    updateHeadHotkey();
}

// May be called before `createHead`: the text is stored, but with no button yet nothing shows it
// until the next call of `updateHeadHotkey`.
void Manager::setHeadHotkeyToolTip(const wxString& text) {
    headHotkeyToolTip = text;
    updateHeadHotkey();
}

void Manager::setHeadHotkeyToolTip(wxWindow* window) {
    if (headHotkeyToolTip.empty() || !window)
        return;
    // Without a hotkey the plain text is shown, otherwise the text with the label of the key
    // currently assigned to the id.
    window->SetToolTip(headHotkey.empty() ? headHotkeyToolTip
                                          : HotkeyManager::getInstance()->addLabelWithBrackets(
                                                headHotkeyToolTip, headHotkey));
}

void Manager::updateHeadHotkey() {
    setHeadHotkeyToolTip(headButton);
}

// --- Preferences and project ---

void Manager::onPreferenceEvent(wxString key, PreferenceEventType) {
    if (key == linesPrefId)
        updateLines();
    // Keeps an event with an empty key from matching an unset hotkey id.
    if (headHotkey.empty())
        return;
    if (key == headHotkey)
        updateHeadHotkey();
}

void Manager::beforeClearRegistries(Project*) {
    // Raised before `clear()`, so a `rebuildOrDefer` caused by the clearing or by the removals
    // after it just notes the rebuild.
    clearingRegistries = true;
    if (clearForNewProject)
        clear();
}

void Manager::afterClearRegistries(Project*) {
    // The exchange lowers the flag on every path, and an end without a start does nothing. If a
    // command context is still open, the deferred work is left to its `CONTEXT_END`: at depth 1
    // this returns, and the end event that brings the depth to 0 runs `afterCommandContext`.
    if (!std::exchange(clearingRegistries, false) || contextDepth > 0)
        return;
    afterCommandContext();
}

int Manager::determineMaxLines() const {
    if (linesPrefId.empty() || !mainPrefs)
        return 1;
    return std::max(1, mainPrefs->GetPrefInt(linesPrefId));
}

void Manager::updateLines() {
    const int n = determineMaxLines();
    if (n == maxLines)
        return;
    maxLines = n;
    // Items that are no `PaintedEntity` are passed over. The count is at least 1, so the cast to
    // unsigned cannot wrap.
    for (const PaintedSizerItem& item : *sizer)
        if (auto* row = dynamic_cast<PaintedEntity*>(item.getElement()))
            row->setMaxLines(static_cast<unsigned>(n));
    // A full layout, since a new line count can change the height of every entity row and with it
    // the position of all that follow.
    canvas->reLayout(LayoutMode::Force);
}

// --- Rows ---

void Manager::addEntityLabel(Painted* row) {
    // Appends without any layout, which suits filling the sizer in a loop; the caller lays out the
    // canvas afterwards. For a single row in a laid-out list use `insertEntityRow`.
    sizer->addPainted(row);
}

// --- Many changes at once ---

void Manager::followCommandContext(const CommandEvent* event) {
    if (!event)
        return;
    if (event->getEventType() == CommandEventType::CONTEXT_START) {
        ++contextDepth;
        return;
    }
    // An end without a matching start is dropped, so the depth cannot go below 0. That happens
    // when `forgetCommandContext` ran inside a context whose end event still arrives.
    if (event->getEventType() != CommandEventType::CONTEXT_END || contextDepth == 0)
        return;
    // For start, start, end, end the depth goes 1, 2, 1, 0, and the deferred work runs once, at
    // the last event.
    if (--contextDepth == 0)
        afterCommandContext();
}

void Manager::afterCommandContext() {
    // The flag is not lowered here. It relies on `updateModelAndLayout` reaching `countRebuild`
    // through `layoutCanvas`; a subclass that skips this would rebuild again at the end of each
    // later context.
    if (rebuildPending)
        updateModelAndLayout();
}

void Manager::rebuildOrDefer() {
    if (isInCommandContext()) {
        // However many calls come within one context, they set the same flag and cost one rebuild.
        rebuildPending = true;
        return;
    }
    updateModelAndLayout();
}

void Manager::countRebuild() {
    ++rebuildCount;
    // Any full rebuild shows the current model, so it also settles a deferred one: a direct
    // `layoutCanvas` inside a context leaves nothing to do at its end.
    rebuildPending = false;
}

void Manager::forgetCommandContext() {
    // `clearingRegistries` is left alone, so `isInCommandContext` can stay true until
    // `afterClearRegistries`.
    contextDepth = 0;
    rebuildPending = false;
}

// --- One row at a time ---

void Manager::insertEntityRow(std::size_t index, Painted* row) {
    // With 4 rows an index of 9 becomes 4, which appends.
    sizer->insertPainted(std::min(index, sizer->size()), row);
    relayoutChangedRows();
}

void Manager::eraseEntityRows(std::size_t first, std::size_t count) {
    // Comes before the erasing, because a visible bar may stand over one of these rows and carry
    // its business id.
    disableToolBars();
    // Erases at the same index each time, as the rows behind move up. With `first` 2 and `count`
    // 3, a list of 6 loses its old rows 2, 3 and 4; a list of 4 loses rows 2 and 3, and the loop
    // stops at size 2.
    for (std::size_t n = 0; n < count && first < sizer->size(); ++n)
        sizer->erase(first);
    if (sizer->isEmpty()) {
        // The last rows gone: a layout of the changed rows finds none and would leave the
        // canvas drawing and clicking what was erased. The whole canvas is laid out anew.
        const wxPoint scroll = canvasPanel->getScrollPos();
        layoutCanvas();
        canvasPanel->scroll(scroll);
        return;
    }
    relayoutChangedRows();
}

bool Manager::movePaintedRows(std::size_t first, std::size_t count, std::size_t dest) {
    // `dest` counts the rows as they stand before the move, and `rowCount()` means the end.
    // `moveRange` is tried just when the move in place is refused. The layout is left to the
    // caller, as in `moveItemRows`.
    return sizer->moveRangeInPlace(first, count, dest) || sizer->moveRange(first, count, dest);
}

int Manager::findRow(const RowTest& test) const {
    int index = 0;
    for (const PaintedSizerItem& item : *sizer) {
        // The element may be null, as the check in `findIndexInLayout` allows for, so a test must
        // cope with that.
        if (test(item.getElement()))
            return index;
        ++index;
    }
    return -1;
}

std::size_t Manager::rowCount() const {
    return sizer->size();
}

std::size_t Manager::itemRowSpan(std::size_t index, const RowTest& isItemRow) const {
    const auto& items = sizer->getSizerItems();
    // The row at `index` is not tested itself, so the result is at least 1. With item rows at 0
    // and 3 in a list of 5, index 0 gives 3 and index 3 gives 2.
    std::size_t end = index + 1;
    while (end < items.size() && !isItemRow(items[end].getElement()))
        ++end;
    return end - index;
}

void Manager::eraseItemRows(int index, const RowTest& isItemRow) {
    // Has to be handled before the cast below, which would turn -1 into a huge index.
    if (index < 0) {
        const wxPoint scroll = canvasPanel->getScrollPos();
        layoutCanvas();
        canvasPanel->scroll(scroll);
        return;
    }
    // Lives to the end of the method, so the canvas panel is not repainted between the single
    // erasures and the new layout.
    FreezeScope frozen(canvasPanel);
    const auto first = static_cast<std::size_t>(index);
    eraseEntityRows(first, itemRowSpan(first, isItemRow));
}

void Manager::relayoutChangedRows() {
    // Read before the layout, which may move the scroll position, and put back after it.
    const wxPoint scroll = canvasPanel->getScrollPos();
    canvas->reLayout(LayoutMode::DirtyOnly);
    // Rows may have moved under a resting mouse, which sends no motion event of its own.
    canvas->pushMouseMotionEvent();
    canvasPanel->scroll(scroll);
    refreshCanvas();
}

void Manager::setExpectedItemCount(int count) {
    // The expected count can grow but not shrink: 20 after 50 leaves it at 50.
    if (count > sizer->getExpectedItemCount())
        sizer->setExpectedItemCount(count, false);
}

int Manager::findIndexInLayout(int businessId) const {
    if (!sizer)
        return -1;
    // Both the sizer and its revision must match, since another sizer could happen to have the
    // same revision number.
    if (rowIndexSizer != sizer || rowIndexRevision != sizer->getItemsRevision()) {
        rowIndexById.clear();
        int index = 0;
        for (const PaintedSizerItem& item : *sizer) {
            // `emplace` keeps the first entry of an id: rows with the ids 7, 9, 7 give 7 at index
            // 0 and 9 at index 1.
            if (const LayoutSupport* element = item.getElement())
                rowIndexById.emplace(element->getBusinessId(), index);
            // Counted for items without an element too, so the stored index stays the position in
            // the sizer.
            ++index;
        }
        rowIndexSizer = sizer;
        rowIndexRevision = sizer->getItemsRevision();
    }
    const auto found = rowIndexById.find(businessId);
    return found == rowIndexById.end() ? -1 : found->second;
}

bool Manager::isEntity(Painted* element) const {
    // A null element gives false, which `enableToolBar` and `onPaintedLeft` rely on instead of
    // testing for it. An override has to keep that.
    return dynamic_cast<PaintedEntity*>(element) != nullptr;
}

// --- Hover tool bar ---

void Manager::addToolBarToOverlay(PaintedToolBar* bar) {
    // `enableToolBar` refuses a bar without a containing sizer, so a bar must pass through here
    // before it can be shown.
    bar->setDisposable(false);
    canvas->getOverlayPanel()->getSizer()->addPanel(bar);
}

PaintedToolBar* Manager::createFusionToolBar() {
    return createDropToolBar(FUSION_SCOPE, uiText("FUSION"));
}

// Call it from `useCreateToolBars` or later, when the background styles exist. The bar is not
// stored in `toolBar`; the caller keeps the pointer and sees to hiding it (see
// `useDisableToolBars`).
PaintedToolBar* Manager::createDropToolBar(ScopeId scopeId, const wxString& text) {
    auto* bar = new PaintedToolBar(canvas->getOverlayPanel(), toolBarBackgroundStyles,
                                   addStyles(std::make_unique<Styles>()));
    PaintedButton* button = bar->addToolBarButton(scopeId, text, text, Theme::ENTITY_DARK);
    button->getStyles()->setDropMoveAllowed(true);
    bar->setPropagateEnabled(true);
    addToolBarToOverlay(bar);
    return bar;
}

void Manager::updateExpandAllToggle() {
    if (expandAllButton)
        expandAllButton->setSelected(!anyRowExpanded());
}

void Manager::followExpandAll(bool expanded, bool rowsChanged) {
    if (rowsChanged)
        canvas->reLayout(LayoutMode::DirtyOnly);
    // Done after the layout, when the collapsed list has its new, shorter height.
    if (!expanded)
        canvasPanel->scroll(wxPoint(0, 0));
    updateExpandAllToggle();
    refreshCanvas();
}

// Meant for `useAddHeadButtons`, which supplies `head`; the button is then recorded in time for
// `layoutComponents` to hide it. One toggle per manager: a second call would make
// `updateExpandAllToggle` follow the newer button.
KaButton* Manager::addExpandAllHeadButton(wxBoxSizer* head, const wxString& collapseText,
                                          const wxString& expandText) {
    KaButton* button = KaButton::createImageButton(
        headPanel, wxID_ANY, ImageResources::COLLAPSE_ALL_WHITE, MANAGER_PLUS_BUTTON_SIZE_BASE);
    button->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
    button->enableToggleButton(true);
    button->setToggleImg(ImageResources::EXPAND_ALL_WHITE);
    button->setToggleToolTips(collapseText, expandText);
    button->setToggleAccessibilityTexts(collapseText, expandText);
    addScalableBorderItem(head->Add(button, 0, wxRIGHT), FILTER_ITEM_SPACE_BASE);
    addHoverHeadButton(button);
    expandAllButton = button;
    return button;
}

DropTarget* Manager::installDropTarget(std::unique_ptr<DropPositionFinder> finder,
                                       std::unique_ptr<DropIndicator> indicator) {
    auto target = std::make_unique<DropTarget>(canvas, std::move(finder));
    target->addAllowedDropSource(dropSourceId);
    target->addInternalValidator(
        std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
    target->setDropIndicator(std::move(indicator));
    // Taken before `release()` empties the smart pointer. The canvas deletes the target when it
    // gets another one or is destroyed, so the returned pointer must not outlive that.
    DropTarget* installed = target.get();
    canvas->SetDropTarget(target.release());
    return installed;
}

void Manager::showToolBarOverRowsAt(const wxPoint& point, PaintedToolBar* bar,
                                    const std::function<bool(Painted*)>& accepts) {
    std::vector<PaintedScope> scopes;
    canvas->getPaintedPanel()->findAtPos(point, scopes);
    // Points into `scopes`, which must stay unchanged while `row` is in use.
    const PaintedScope* row = nullptr;
    for (const PaintedScope& scope : scopes)
        if (scope.getId() == FULL_ELEMENT_SCOPE && accepts(scope.getReference().getPainted())) {
            row = &scope;
            break;
        }
    // A drag moves in small steps: while the bar already stands over the row, nothing changes.
    if (row && bar->isEnabled() &&
        bar->getBusinessId() == row->getReference().getPainted()->getBusinessId())
        return;
    // Also runs when no row accepts, so a bar disappears once the drag leaves the fitting rows.
    disableToolBars();
    if (row)
        enableToolBar(*row, bar, canvas);
}

void Manager::openMenuAt(KaMenuPopup* menu, const PaintedScope& button) {
    const wxRect r = button.getRect();
    const wxRect screen(canvas->virtualToScreenPos(r.GetTopLeft()), r.GetSize());
    // The size must be settled before `alignTo`, which needs the menu's width to bring the right
    // edges together.
    menu->Fit();
    menu->Layout();
    menu->open(wxDefaultPosition);
    menu->alignTo(screen, wxALIGN_RIGHT | wxALIGN_BOTTOM, wxDOWN);
}

SlotResult Manager::onPaintedEntered(KaCanvasActionSlotData data) {
    // Every path returns `NEXT_SLOT`, so other slots on the same signal still get it.
    if (data.sender != canvas)
        return SlotResult::NEXT_SLOT;
    for (const PaintedScope& scope : canvas->getEnteredScopes())
        if (scope.getId() == FULL_ELEMENT_SCOPE && scope.getReference().getPainted())
            useOnPaintedEntered(scope);
    return SlotResult::NEXT_SLOT;
}

Manager::ClickedElement Manager::clickedElement(const KaCanvasActionSlotData& data, KaCanvas* on) {
    if (!on || data.sender != on)
        return {};
    ClickedElement clicked{on->getLeftClickScope(), nullptr};
    // An empty scope has no element to ask for; the result then converts to false.
    if (!clicked.scope.isEmpty())
        clicked.element = clicked.scope.getReference().getPainted();
    return clicked;
}

SlotResult Manager::onPaintedLeft(KaCanvasActionSlotData data) {
    if (data.sender != canvas)
        return SlotResult::NEXT_SLOT;
    for (const PaintedScope& scope : canvas->getLeftScopes())
        if (scope.getId() == FULL_ELEMENT_SCOPE && isEntity(scope.getReference().getPainted()))
            useDisableToolBars();
    return SlotResult::NEXT_SLOT;
}

SlotResult Manager::onInternalDraggingStarted(DnDActionSlotData) {
    // During the drag `showToolBarOverRowsAt` can bring up a drop bar in place of the hover bar.
    disableToolBars();
    return SlotResult::NEXT_SLOT;
}

void Manager::useOnPaintedEntered(const PaintedScope& scope) {
    if (toolBar)
        enableToolBar(scope, toolBar, canvas);
}

bool Manager::useDisableToolBars() {
    // Knows just `toolBar`. A subclass with further bars has to override this and disable them
    // all, because `enableToolBar` and `showToolBarOverRowsAt` depend on it to take the previous
    // bar away.
    return toolBar && toolBar->setEnabled(false);
}

bool Manager::disableToolBars() {
    const bool changed = useDisableToolBars();
    if (changed)
        canvas->clearOverlayCanvas();
    return changed;
}

bool Manager::enableToolBar(const PaintedScope& scope, PaintedToolBar* bar, KaCanvas* onCanvas) {
    Painted* row = scope.getReference().getPainted();
    // This test and the one for the sizer come before anything is hidden, so a refused call leaves
    // the present bar as it is.
    if (!isEntity(row) || !bar)
        return false;
    KaCanvas* target = onCanvas ? onCanvas : canvas;
    PaintedSizer* barSizer = bar->getContainingSizer();
    if (!barSizer || barSizer->isEmpty())
        return false;
    disableToolBars();
    bar->setBusinessId(row->getBusinessId());
    bar->setEnabled(true);
    bar->setSelected(row->isSelected());
    // The first update lays the bar out, so that its real size can be read below; the second one,
    // after the position is set, moves it there.
    target->updateOverlay();
    const std::optional<PaintedSizerItem> item = barSizer->findSizerItem(bar);
    if (!item)
        return false;
    const wxRect& r = scope.getRect();
    const Boundaries& outer = item->getLayoutResult().getOuterBoundaries();
    // For a row at x 0, y 40, 200 wide and 30 high and a bar of 50 by 18, left is 150 and top is
    // 46. A bar wider than its row would give a negative left and is held at 0.
    const int left = std::max(0, r.x + r.width - outer.width);
    const int top = std::max(0, r.y + (r.height - outer.height) / 2);
    bar->getStyles()->setAbsoluteLeftTop(wxPoint(left, top));
    target->updateOverlay();
    return true;
}

// --- Edit dialog ---

int Manager::getEditDialogX(const KaManagerDialog* dialog) const {
    // With the manager at screen x 1000 and 250 wide, right alignment gives 1239. Otherwise a
    // dialog 400 wide opens at 610 and ends at 1010, overlapping the left edge by 10. A null
    // dialog counts as width 0.
    const wxRect screen = GetScreenRect();
    if (dlgAlignment & wxALIGN_RIGHT)
        return screen.x + screen.width - 11;
    const int width = dialog ? dialog->GetSize().x : 0;
    return screen.x - width + 10;
}

// Unlike `getEditDialogX`, this needs a dialog that is not null, and the head button must exist.
wxPoint Manager::defaultEditDialogPosition(const KaManagerDialog* dialog) const {
    return KaManagerDialog::defaultPosition(headButton->GetScreenRect(), getEditDialogX(dialog),
                                            dialog->getDefaultPositionOffset());
}

wxPoint Manager::editDialogPositionBeside(const wxRect& row, const KaManagerDialog* dialog) const {
    // Only the y of the converted point is used, so x can be 0. The conversion takes the row from
    // scene to screen coordinates.
    const wxPoint centre = canvas->virtualToScreenPos(wxPoint(0, row.y + row.height / 2));
    return wxPoint(getEditDialogX(dialog),
                   centre.y - (dialog ? dialog->getDefaultPositionOffset() : 0));
}

void Manager::showEditDlg(KaManagerDialog* dialog, wxPoint point) {
    // Beside a manager that is not on the screen there is no place to open it.
    if (!dialog || !IsShownOnScreen())
        return;
    if (getScaleFactor() != dialog->getScaleFactor())
        dialog->Centre(wxBOTH);
    // One coordinate of -1 is enough to replace the whole point, not just that half.
    if (point.x == -1 || point.y == -1)
        point = defaultEditDialogPosition(dialog);
    dialog->setPosition(point, true);
    dialog->open(wxDefaultPosition);
}

void Manager::showEditDlg(wxPoint point) {
    // `editDlg` stays null in a manager without an edit dialog, and the call then does nothing.
    showEditDlg(editDlg, point);
}

// --- Selection helpers ---

void Manager::refreshCanvas() {
    canvas->refresh();
}

bool Manager::updateSelectInLayout(bool selected) {
    bool changed = false;
    for (const PaintedSizerItem& item : *sizer) {
        if (auto* row = dynamic_cast<PaintedEntity*>(item.getElement())) {
            // `|=` evaluates its right side each time, so every row gets its mark; `||` would stop
            // marking after the first change. The canvas is not repainted here, the caller does
            // that when the result is true.
            changed |= row->setSelected(selected);
            if (toolBar)
                changed |= toolBar->setSelected(selected);
        }
    }
    return changed;
}

bool Manager::updateSelectInLayout(int businessId, bool selected) {
    const int index = findIndexInLayout(businessId);
    if (index < 0 || static_cast<std::size_t>(index) >= sizer->size())
        return false;
    auto* row = dynamic_cast<PaintedEntity*>(sizer->getSizerItems()[index].getElement());
    if (!row)
        return false;
    bool changed = row->setSelected(selected);
    // Without a hover tool bar any entity row found counts as changed, even if its mark was
    // already right, so `selectInList` repaints in that case.
    if (toolBar)
        changed |= toolBar->setSelected(selected);
    else
        changed = true;
    return changed;
}
