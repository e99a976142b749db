/*
 * Shows coded passages as a list of painted rows, lays a floating tool bar over the hovered row
 * and turns mouse input into picks, pins and deletions. Each painted row carries a weak reference
 * to its passage, which links it back to the row model. Canvas signals and leave events end in
 * hoverOn, leaveAt and clickOn; these update the model and raise CHANGED, or close the popup,
 * which raises it too. Canvas, styles and tool bar must be created in that order before the first
 * layout.
 */
#include "editor/CodeAssignmentDlg.h"

#include "data/Code.h"
#include "data/Passage.h"
#include "entityrows/PaintedCode.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Styles.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedToolBar.h"
#include "pgf/PaintedUserData.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>

namespace {

/// The scope that covers a whole element.
constexpr ScopeId FULL_ELEMENT_SCOPE = -10;
/// The popup's bottom band in which leaving it forgets the hovered row.
constexpr int LEAVE_BAND = 20;

/// The passage a row (or the tool bar sitting on it) stands for.
struct CodeAssignmentUserData : PaintedUserData {
    // The reference is weak so that a painted row never keeps a deleted passage alive; lock() then
    // gives null and the row no longer matches anything.
    explicit CodeAssignmentUserData(std::weak_ptr<Passage> passage) : passage(std::move(passage)) {}
    std::weak_ptr<Passage> passage;
};

// Rows, tool bar background and tool bar buttons all take their colours from here, so the bar
// blends into the row it covers, selected or not.
void setRowColours(Styles& styles) {
    styles.setBackgroundColor(CODE_MANAGER_CODELABEL_BG_CLR);
    styles.setBackgroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_BG_CLR);
    styles.setForegroundColor(CODE_MANAGER_CODELABEL_TEXT_CLR);
    styles.setForegroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_TEXT_CLR);
    styles.setForegroundColorDisabled(CODE_MANAGER_CODELABEL_DISABLED_TEXT_CLR);
}

} // namespace

// The order matters: defineStyles() reads the canvas sizer, createToolBars() needs the overlay
// panel and the tool bar styles, and the content sizer needs the option panel. updatePPI() comes
// last, when styles and padding are set.
CodeAssignmentDlg* CodeAssignmentDlg::create(wxTopLevelWindow* parent) {
    auto* dialog = new CodeAssignmentDlg(parent);
    dialog->setBackgroundColour(WINDOW_BG_CLR);
    dialog->setAutoCloseOnSplitter(true);
    dialog->createCanvasPanel();
    dialog->defineStyles();
    dialog->createToolBars();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(dialog->optionPanel, 1, wxEXPAND);
    dialog->getContentPanel()->SetSizer(sizer);
    dialog->getContentPanel()->SetBackgroundColour(WINDOW_BG_CLR);
    dialog->setPadding(DIALOG_PADDING_SMALL_BASE);
    dialog->updatePPI();
    return dialog;
}

CodeAssignmentDlg::CodeAssignmentDlg(wxTopLevelWindow* parent) : KaPopupWindow(parent) {}

CodeAssignmentDlg::~CodeAssignmentDlg() {
    // The slots are bound to this object, so they are cut before any of its members go.
    connections.clear();
}

void CodeAssignmentDlg::createCanvasPanel() {
    optionPanel = new KaOptionPanel(getContentPanel());
    if (ScrollBar* bar = optionPanel->getScrollBar())
        bar->setPickerClr(DARK_BG_SCROLLBAR_PICKER_CLR);
    optionPanel->setScalableMaxItems(BaseSize<int>(10).xsmall(15));
    canvas = optionPanel->getCanvas();
    canvas->setMaxClickCount(2);
    if (!canvas->getSizer()) {
        // layoutCanvas() fetches this sizer again right after canvas->clear(), so it has to
        // outlive the clearing of its rows; hence it is not disposable.
        PaintedBoxSizer* rowSizer = PaintedBoxSizer::create(16, wxVERTICAL);
        rowSizer->setDisposable(false);
        canvas->setSizer(rowSizer);
    }
    if (!canvas->getOverlayPanel()->getSizer()) {
        // An absolute sizer, because placeToolBarOn() sets the tool bar's left and top itself for
        // each hovered row.
        auto* overlaySizer = PaintedAbsoluteSizer::create(2);
        overlaySizer->setDisposable(false);
        canvas->getOverlayPanel()->setSizer(overlaySizer);
    }
    connections += canvas->connectKaCanvasAction(KaCanvasAction::PAINTED_ENTERED,
                                                 &CodeAssignmentDlg::onPaintedEntered, this);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::PAINTED_LEFT,
                                                 &CodeAssignmentDlg::onPaintedLeft, this);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                 &CodeAssignmentDlg::onClickOnEntity, this);
    canvas->addOneClickScope(PIN_SCOPE);
    canvas->addOneClickScope(DELETE_SCOPE);
    // Leave events are bound on both the popup and its canvas, since wxWidgets sends them to the
    // window the pointer leaves and does not pass them up to the parent.
    Bind(wxEVT_LEAVE_WINDOW, &CodeAssignmentDlg::onLeaveDialog, this);
    canvas->Bind(wxEVT_LEAVE_WINDOW, &CodeAssignmentDlg::onLeaveDialog, this);
}

void CodeAssignmentDlg::defineStyles() {
    rowStyles = addStyles(std::make_unique<Styles>());
    rowStyles->setExpand(true);
    rowStyles->setScaledStandardHeight(ITEM_HEIGHT_BASE);
    rowStyles->setScaledPaddingLeftRight(MANAGER_ENTITY_PADDING_LEFT_RIGHT);
    rowStyles->setFont(FontName::ENTITY);
    rowStyles->setScaledWidth(BaseSize<int>(ROW_WIDTH_BASE));
    setRowColours(*rowStyles);
    rowStyles->setShared(true);
    // Copied only after rowStyles is filled in, so AI rows get the same height, padding, font and
    // width and differ just in text colour. A row setting added below this line would not reach
    // them.
    aiRowStyles = addStyles(std::make_unique<Styles>(*rowStyles));
    aiRowStyles->setForegroundColor(AI_WORD_CLR);
    aiRowStyles->setShared(true);
    toolBarBackgroundStyles = addStyles(std::make_unique<Styles>());
    toolBarBackgroundStyles->setZIndex(1).setExpand(true);
    setRowColours(*toolBarBackgroundStyles);
    toolBarBackgroundStyles->setShared(true);
    toolBarButtonStyles = addStyles(std::make_unique<Styles>());
    toolBarButtonStyles->setZIndex(1);
    toolBarButtonStyles->setDefaultImageResourceOpacities();
    toolBarButtonStyles->setScaledSize(BaseSize<wxSize>(wxSize(18, 18)));
    // Reads the opacity that the default image opacities have just set, so it must follow them; a
    // selected button then looks as opaque as an unselected one.
    toolBarButtonStyles->setOpacitySelected(toolBarButtonStyles->getOpacity());
    setRowColours(*toolBarButtonStyles);
    // Has to come after setRowColours(), which sets the same selected foreground and would
    // overwrite it.
    toolBarButtonStyles->setForegroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_BG_CLR);
    toolBarButtonStyles->setShared(true);
    toolBarButtonSizerStyles = addStyles(std::make_unique<Styles>());
    toolBarButtonSizerStyles->setScaledMarginRight(BaseSize<int>(12));
    toolBarButtonSizerStyles->setScaledMarginLeft(FILTER_ITEM_SPACE_BASE);
    toolBarButtonSizerStyles->setScaledMarginTopBottom(FILTER_ITEM_SPACE_BASE);
    toolBarButtonSizerStyles->setScaledSpace(BaseSize<int>(8));
    toolBarButtonSizerStyles->setShared(true);
    PaintedSizer* rowSizer = canvas->getSizer();
    rowSizer->getStyles()->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    rowSizer->setExposeFullScope(true);
}

void CodeAssignmentDlg::createToolBars() {
    toolBar = new PaintedToolBar(canvas->getOverlayPanel(), toolBarBackgroundStyles,
                                 toolBarButtonSizerStyles);
    // The one tool bar is kept for the life of the popup and reused by every layout, so clearing
    // painted content must not dispose of it. It starts disabled and is enabled when a row is
    // hovered.
    toolBar->setDisposable(false);
    toolBar->setEnabled(false);
    toolBar->setImageSize(MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE);
    // A pin button that pins nothing would mislead: it is there only while a pin board takes
    // requests (the tool bar is rebuilt at every open for that).
    toolBar->addToolBarButton(PIN_SCOPE, ImageResources::PIN_WHITE, uiText("PINBOARD"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(DELETE_SCOPE, ImageResources::DELETE_RED, uiText("DELETE"),
                              toolBarButtonStyles);
    canvas->getOverlayPanel()->getSizer()->addPanel(toolBar);
}

void CodeAssignmentDlg::setPassages(const std::vector<std::shared_ptr<Passage>>& passages) {
    rows.setPassages(passages);
    // Makes the next beforeOpen() build the rows, unless prepareLayout() has done so by then.
    laidOut = false;
}

void CodeAssignmentDlg::prepareLayout() {
    // The PPI is brought up to date first because layoutCanvas() reads the scaled row width.
    updatePPI();
    layoutCanvas();
    laidOut = true;
}

void CodeAssignmentDlg::beforeOpen() {
    // After setPassages() and prepareLayout() the flag is true, so this opening keeps that layout.
    // The flag is then reset, and a second opening without a new prepareLayout() builds the rows
    // again.
    if (!laidOut)
        prepareLayout();
    // The next opening builds its rows again (the pin board may have come or gone).
    laidOut = false;
}

void CodeAssignmentDlg::beforeClose() {
    // The selection is cleared before the signal, so a listener that reads it on closing does not
    // find the old pick.
    rows.clearSelection();
    notifyCodeAssignmentDlgAction(CodeAssignmentDlgAction::CHANGED);
}

void CodeAssignmentDlg::layoutCanvas() {
    // The tool bar is taken off first, as the row it sits on is about to be cleared away.
    disableToolBar();
    toolBar->enableToolBarButton(PIN_SCOPE, CodeAssignmentRows::canPin());
    canvas->clear();
    PaintedSizer* rowSizer = canvas->getSizer();
    for (const CodeAssignmentRows::Row& row : rows.getRows()) {
        PaintedCode* painted = row.aiComment ? new PaintedAIMemoCode(aiRowStyles, row.code, false)
                                             : new PaintedCode(rowStyles, row.code, false);
        painted->setUserData(std::make_unique<CodeAssignmentUserData>(row.passage));
        painted->setMaxLines(1);
        painted->setWithLevelIndent(true);
        painted->setParentColour(WINDOW_BG_CLR);
        painted->setLevel(1);
        rowSizer->addPainted(painted);
    }
    canvas->setInnerLayoutWidthWins(false);
    // Falls back to the unscaled base width of 250 when the scaled width is not positive, so the
    // rows are never laid out at width zero.
    canvas->reLayout(rowStyles->getScaledWidth() > 0 ? rowStyles->getScaledWidth()
                                                     : ROW_WIDTH_BASE);
    // Fit() must follow the canvas layout, as the popup takes its size from it.
    Fit();
    Layout();
    // The painted rows are new and know nothing of the pick, so the model's selection is applied
    // to them again.
    updateSelectInLayout();
}

// Gives null for a null element, for one without passage data and for a passage that is gone. The
// raw pointer does not keep the passage alive, so use it at once and do not store it.
const Passage* CodeAssignmentDlg::passageOf(const Painted* painted) const {
    if (!painted)
        return nullptr;
    const auto* data = dynamic_cast<const CodeAssignmentUserData*>(painted->getUserData());
    return data ? data->passage.lock().get() : nullptr;
}

Painted* CodeAssignmentDlg::findRow(const Passage* passage) const {
    // Without this test a null passage would match the first row whose passage is gone, because
    // passageOf() gives null for that row too.
    if (!passage)
        return nullptr;
    for (const PaintedSizerItem& item : *canvas->getSizer())
        if (auto* painted = dynamic_cast<Painted*>(item.getElement()))
            if (passageOf(painted) == passage)
                return painted;
    return nullptr;
}

void CodeAssignmentDlg::updateSelectInLayout() {
    // Every row is deselected before one is selected, so at most one stays marked. If the picked
    // passage has no row, neither a row nor the tool bar is marked.
    for (const PaintedSizerItem& item : *canvas->getSizer())
        if (auto* painted = dynamic_cast<Painted*>(item.getElement()))
            painted->setSelected(false);
    toolBar->setSelected(false);
    if (Painted* row = findRow(rows.getSelection().get())) {
        row->setSelected(true);
        toolBar->setSelected(true);
    }
    canvas->Refresh(false);
}

void CodeAssignmentDlg::disableToolBar() {
    // The overlay is cleared only when setEnabled() returns true, which spares a needless clearing
    // if the bar was already off.
    if (toolBar && toolBar->setEnabled(false))
        canvas->clearOverlayCanvas();
}

void CodeAssignmentDlg::placeToolBarOn(Painted* row) {
    PaintedSizer* barSizer = toolBar->getContainingSizer();
    // Returns before the bar is touched, so without a row it stays as it was.
    if (!row || !barSizer || barSizer->isEmpty())
        return;
    disableToolBar();
    toolBar->setEnabled(true);
    toolBar->setSelected(row->isSelected());
    // This first update lays the bar out, so that its size can be read below; the second one, at
    // the end, shows it at its final place.
    canvas->updateOverlay();
    const std::optional<PaintedSizerItem> item = barSizer->findSizerItem(toolBar);
    const std::optional<PaintedSizerItem> rowItem = canvas->getSizer()->findSizerItem(row);
    if (!item || !rowItem)
        return;
    const Boundaries& outer = item->getLayoutResult().getOuterBoundaries();
    // The row's place on the canvas: its laid-out position (its boundaries lie at the origin).
    const LayoutResult& rowLayout = rowItem->getLayoutResult();
    const wxRect r(rowLayout.getPosition(), wxSize(rowLayout.getOuterBoundaries().width,
                                                   rowLayout.getOuterBoundaries().height));
    // Right-aligned with one pixel to spare and centred vertically. For a row at (0, 52) of 250 x
    // 24 and a bar of 60 x 20, left is 0 + 250 - 60 - 1 = 189 and top is 52 + (24 - 20) / 2 = 54.
    // A bar wider than the row would give a negative left, which becomes 0.
    const int left = std::max(0, r.x + r.width - outer.width - 1);
    const int top = std::max(0, r.y + (r.height - outer.height) / 2);
    toolBar->getStyles()->setAbsoluteLeftTop(wxPoint(left, top));
    canvas->updateOverlay();
}

void CodeAssignmentDlg::hoverOn(const Passage* passage) {
    Painted* row = findRow(passage);
    placeToolBarOn(row);
    // The static_cast holds because findRow() returns only rows whose user data passed the
    // dynamic_cast in passageOf(). The passage is remembered here because a later click on a tool
    // bar button does not name the row.
    if (row)
        toolBarPassage = static_cast<const CodeAssignmentUserData*>(row->getUserData())->passage;
    rows.setMouseOver(passage);
    if (rows.getMouseOverSelection())
        notifyCodeAssignmentDlgAction(CodeAssignmentDlgAction::CHANGED);
}

void CodeAssignmentDlg::leaveAt(const wxPoint& screen) {
    // The tested area is LEAVE_BAND shorter than the popup. With its top at y = 100 and a height
    // of 300, it covers y 100 to 379, so leaving at y = 385 still forgets the row although that
    // point is inside the popup.
    const wxRect area(GetScreenPosition(), wxSize(GetSize().x, GetSize().y - LEAVE_BAND));
    // Leaving the canvas for another window inside the popup also sends a leave event, which the
    // area test filters out. Once the hovered row is forgotten, further leave events raise no
    // second CHANGED.
    if (!area.Contains(screen) && rows.getMouseOverSelection()) {
        rows.setMouseOver(nullptr);
        notifyCodeAssignmentDlgAction(CodeAssignmentDlgAction::CHANGED);
    }
}

void CodeAssignmentDlg::clickOn(const Passage* passage, int scopeId) {
    switch (scopeId) {
    case ROW_SCOPE:
        if (rows.click(passage)) {
            updateSelectInLayout();
            notifyCodeAssignmentDlgAction(CodeAssignmentDlgAction::CHANGED);
        }
        return;
    case PIN_SCOPE:
        // The popup closes only if the pin succeeded. CHANGED is not raised here, as beforeClose()
        // does that; the same goes for a deletion.
        if (rows.pin(passage))
            close();
        return;
    case DELETE_SCOPE:
        if (rows.remove(passage))
            close();
        return;
    default:
        return;
    }
}

SlotResult CodeAssignmentDlg::onPaintedEntered(KaCanvasActionSlotData data) {
    if (data.sender != canvas)
        return SlotResult::NEXT_SLOT;
    for (const PaintedScope& scope : canvas->getEnteredScopes())
        if (scope.getId() == FULL_ELEMENT_SCOPE)
            if (Painted* painted = scope.getReference().getPainted(); passageOf(painted))
                hoverOn(passageOf(painted));
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeAssignmentDlg::onPaintedLeft(KaCanvasActionSlotData data) {
    if (data.sender != canvas)
        return SlotResult::NEXT_SLOT;
    // Only the tool bar is switched off. The mouse-over row stays until another row is entered or
    // leaveAt() drops it.
    for (const PaintedScope& scope : canvas->getLeftScopes())
        if (scope.getId() == FULL_ELEMENT_SCOPE && passageOf(scope.getReference().getPainted()))
            toolBar->setEnabled(false);
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeAssignmentDlg::onClickOnEntity(KaCanvasActionSlotData data) {
    if (data.sender != canvas)
        return SlotResult::NEXT_SLOT;
    const PaintedScope& scope = canvas->getLeftClickScope();
    Painted* painted = scope.getReference().getPainted();
    // The tool bar's buttons act on the row the tool bar sits on.
    const bool toolBarButton = scope.getId() == PIN_SCOPE || scope.getId() == DELETE_SCOPE;
    // The locked pointer is held until the method ends, so the passage stays alive while clickOn()
    // works on it. If it is already gone, the pointer is null and the click does nothing.
    const auto onToolBar = toolBarPassage.lock();
    const Passage* passage = toolBarButton ? onToolBar.get() : passageOf(painted);
    if (passage)
        clickOn(passage, scope.getId());
    return SlotResult::NEXT_SLOT;
}

void CodeAssignmentDlg::onLeaveDialog(wxMouseEvent& event) {
    // Skip() lets other handlers see the event as well. The position comes from
    // wxGetMousePosition() because leaveAt() compares screen coordinates, while those in the event
    // are relative to its window.
    event.Skip();
    leaveAt(wxGetMousePosition());
}
