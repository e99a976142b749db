/*
 * Builds the view that shows one of two analysis tables at a time and connects the controllers
 * that keep tab, table and comment area in step. The selected tab's id drives it: the visibility
 * controller handles the windows registered for that id, and the tab controller switches the
 * matching table on. create() runs four steps in a fixed order, because the connecting step hands
 * the widgets of the second step to the controllers of the first. The tables are held weakly and
 * the other windows as plain pointers owned by their wx parents, so the destructor takes the
 * controllers down first.
 */
#include "views/TableViewArea.h"

#include "controllers/FilterCommentSelectorController.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "editor/CommentArea.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "mediagui/MediaPlayer.h"
#include "uitexts/UiTexts.h"
#include "views/SelectorVisibilityController.h"
#include "views/Table.h"
#include "views/TableViewSelectorController.h"
#include "views/ViewPanelArea.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

/// The space between the tab selector and the table.
const BaseSize<int> SELECTOR_TABLE_GAP = BaseSize<int>(16);

/// Room for the comment selector and one line of the comment editor.
BaseSize<int> lowerPanelMinHeightBase() {
    return COMMENTAREA_SELECTOR_HEIGHT_BASE + COMMENTAREA_PADDING_TOP_BASE +
           COMMENTAREA_EDITOR_MARGIN_TOP_BASE + EDITOR_POINT_SIZE_BASE;
}

} // namespace

// The parent window owns the returned view, as wx does for every child window. The flag is set
// last, so during the four steps the view still counts as not initialized.
TableViewArea* TableViewArea::create(wxWindow* parent) {
    auto* view = new TableViewArea(parent);
    view->initControllers();
    view->createComponents();
    view->connectComponents();
    view->initComponents();
    view->initialized = true;
    return view;
}

TableViewArea::TableViewArea(wxWindow* parent)
    : View(parent, WINDOW_ID), PPISupport(wxWeakRef<wxWindow>(this)) {}

TableViewArea::~TableViewArea() {
    // The controllers let go of the selector, the editors and the tables before those go.
    tableViewSelectorController.reset();
    selectorVisibilityController.reset();
    commentSelectorController2.reset();
    commentSelectorController1.reset();
    searchBarEditorController.reset();
    splitter.reset();
    // The children go here and not in the base class destructor, which runs after this class's
    // members are gone. The selector was given raw pointers to the two tab elements, and those are
    // members.
    DestroyChildren();
    mediaPlayer = nullptr;
    selector = nullptr;
}

// Creates the controllers without any widget; connectComponents supplies the widgets later. The
// visibility controller is the one that needs the view itself from the start.
void TableViewArea::initControllers() {
    searchBarEditorController = std::make_unique<SearchBarEditorController>();
    commentSelectorController1 = std::make_unique<FilterCommentSelectorController>();
    commentSelectorController2 = std::make_unique<FilterCommentSelectorController>();
    selectorVisibilityController = std::make_unique<SelectorVisibilityController>(this);
    tableViewSelectorController = std::make_unique<TableViewSelectorController>();
}

void TableViewArea::createComponents() {
    data.title = uiText("EDITOR_MODE_LABEL_07");
    SetBackgroundColour(WINDOW_BG_CLR);
    mediaPlayer = MediaPlayer::create(this, "TableViewAreaPlayer");
    createUpperPanel();
    createLowerPanel();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(upperPanel, 1, wxEXPAND);
    // The upper panel has proportion 1 and the lower one 0, so extra height goes to the tables
    // while the lower panel keeps its minimum height.
    addScalableSpacer(sizer, VIEW_AREA_SPLITTER_HEIGHT_BASE);
    sizer->Add(lowerPanel, 0, wxEXPAND);
    SetSizer(sizer);

    splitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    // Disabled until the view is activated.
    splitter->setEnabled(false);
    splitter->addTop(upperPanel, true);
    splitter->addBottom(lowerPanel, true);
    splitter->addSizer(upperPanel->GetSizer());
    splitter->addSizer(sizer);
    // Only the lower panel's side starts a drag.
    splitter->setTopSensitivity(BaseSize<int>(0));
    splitter->setBottomSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    splitter->setBottomMinSize(VIEW_AREA_SPLITTER_HEIGHT_BASE, false);
    splitter->setContainerId(ViewPanelArea::WINDOW_ID);

    // Keeps a pointer to the scaled value and not a copy, so that updateSizes() reads the height
    // that belongs to the current scale.
    lowerMinHeight = addScalableSize(lowerPanelMinHeightBase());
}

void TableViewArea::createUpperPanel() {
    upperPanel = new wxPanel(this, UPPER_PANEL_ID, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    upperPanel->SetBackgroundColour(EDITOR_BG_CLR);

    selector = new TabSelector(upperPanel, wxID_ANY, wxDefaultPosition);
    selector->SetBackgroundColour(EDITOR_BG_CLR);
    frequenciesTab =
        std::make_unique<SelectorElement>(FREQUENCIES_TAB, uiText("TABLEVIEW_TEXTS/CODES"));
    intersectionsTab =
        std::make_unique<SelectorElement>(INTERSECTIONS_TAB, uiText("TABLEVIEW_CODES/CODES"));
    // The selector's data holds raw pointers; frequenciesTab and intersectionsTab own the elements
    // and must live as long as the selector uses them.
    tabs.elements = {frequenciesTab.get(), intersectionsTab.get()};
    selector->setData(tabs);
    for (KaGroupedButton* button : selector->getButtons()) {
        button->applyTheme(Theme::AREA_SELECTOR);
        // The theme's font is another one: the label's room follows it.
        button->InvalidateBestSize();
        button->updateSizes();
    }
    // wx caches best sizes, so after the buttons have changed theirs the selector must drop its
    // own before it is laid out, or it would keep the room of the old font.
    selector->InvalidateBestSize();
    selector->Layout();

    // Must exist before the two createTable() calls, which use it as the parent of the tables.
    tablePanel = new wxPanel(upperPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxBORDER_NONE);
    tablePanel->SetBackgroundColour(EDITOR_BG_CLR);
    table1 = createTable(static_cast<int>(TableType::TEXTS_CODES), "TABLEVIEW_TEXTS/CODES");
    table2 = createTable(static_cast<int>(TableType::CODES_CODES), "TABLEVIEW_CODES/CODES");
    auto* tableRow = new wxBoxSizer(wxHORIZONTAL);
    // Both tables share one row with equal proportion. A box sizer gives a hidden window no room,
    // so the shown table fills the whole row.
    tableRow->Add(table1.get(), 1, wxEXPAND);
    tableRow->Add(table2.get(), 1, wxEXPAND);
    auto* tableSizer = new wxBoxSizer(wxVERTICAL);
    tableSizer->Add(tableRow, 1, wxEXPAND);
    tablePanel->SetSizer(tableSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(sizer, VIEW_AREA_PADDING_TOP_BASE);
    auto* selectorRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(selectorRow, VIEW_AREA_PADDING_LEFT_BASE);
    selectorRow->Add(selector, 0, wxEXPAND);
    addScalableSpacer(selectorRow, VIEW_AREA_PADDING_RIGHT_BASE);
    sizer->Add(selectorRow, 0, wxEXPAND);
    addScalableSpacer(sizer, SELECTOR_TABLE_GAP);
    auto* tableLine = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(tableLine, VIEW_AREA_PADDING_LEFT_BASE);
    tableLine->Add(tablePanel, 1, wxEXPAND);
    sizer->Add(tableLine, 1, wxEXPAND);
    upperPanel->SetSizer(sizer);
}

// Makes a table under tablePanel and runs its set-up steps in order. The type must be the number
// of a TableType value, since it is cast back unchecked. The parent panel owns the table; the
// caller keeps it as a weak reference.
Table* TableViewArea::createTable(int type, const char* nameKey) {
    auto* table = new Table(tablePanel, static_cast<TableType>(type));
    table->SetName(uiText(nameKey));
    table->createComponents();
    table->layoutComponents();
    table->connectComponents();
    table->initComponents();
    return table;
}

void TableViewArea::createLowerPanel() {
    lowerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    lowerPanel->SetOwnBackgroundColour(WINDOW_BG_CLR);
    searchBar = new SearchBar(lowerPanel);
    commentArea1 = CommentArea::create(lowerPanel, wxID_ANY);
    commentArea2 = CommentArea::create(lowerPanel, wxID_ANY);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(commentArea1, 1, wxEXPAND | wxFIXED_MINSIZE);
    row->Add(commentArea2, 1, wxEXPAND | wxFIXED_MINSIZE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 1, wxEXPAND);
    // Proportion 0 below the comment row: the bar takes its own height when it is shown and none
    // while it is hidden.
    sizer->Add(searchBar, 0, wxEXPAND);
    lowerPanel->SetSizer(sizer);
}

// Needs the results of both earlier steps: each controller gets its widgets by pointer here.
// Comment selector 1 filters by table1 and comment selector 2 by table2; crossing them would show
// one table's memos beside the other.
void TableViewArea::connectComponents() {
    searchBarEditorController->setSearchBar(searchBar);
    searchBarEditorController->addEditor(commentArea1->getCommentEditor());
    searchBarEditorController->addEditor(commentArea2->getCommentEditor());

    commentSelectorController1->setCommentSelector(commentArea1->getCommentSelector());
    commentSelectorController1->setFilter(table1.get());
    commentSelectorController2->setCommentSelector(commentArea2->getCommentSelector());
    commentSelectorController2->setFilter(table2.get());

    // Each tab id gets a pair of windows, its table and its comment area, so that both change
    // together when the tab changes.
    selectorVisibilityController->setSelector(selector);
    selectorVisibilityController->addWindow(FREQUENCIES_TAB, table1.get());
    selectorVisibilityController->addWindow(FREQUENCIES_TAB, commentArea1);
    selectorVisibilityController->addWindow(INTERSECTIONS_TAB, table2.get());
    selectorVisibilityController->addWindow(INTERSECTIONS_TAB, commentArea2);
    // Hiding the chosen tab's windows may move the focus at once (GTK does): the tab controller
    // notes where it was before anything is hidden.
    selectorVisibilityController->setBeforeChange(
        [controller = tableViewSelectorController.get()] { controller->noteFocus(); });

    tableViewSelectorController->setSelector(selector);
    tableViewSelectorController->addEditor(FREQUENCIES_TAB, commentArea1->getCommentEditor());
    tableViewSelectorController->addEditor(INTERSECTIONS_TAB, commentArea2->getCommentEditor());
    tableViewSelectorController->addTable(FREQUENCIES_TAB, table1.get());
    tableViewSelectorController->addTable(INTERSECTIONS_TAB, table2.get());
    // The export controller's registrations are the main window's (it lies above this target).
}

void TableViewArea::initComponents() {
    // Shown only while the user searches.
    searchBar->Show(false);
    setDefaultFocusWindow(table1.get());
    // Starts with one tab's windows visible; until here both tables and both comment areas have
    // been created in the same rows.
    selectorVisibilityController->showOnly(FREQUENCIES_TAB);
    updatePPI();
}

// On activation the tab controller looks up the selected tab and activates its table; on
// deactivation it switches off the tables it recorded. The splitter accepts drags only while the
// view is active.
void TableViewArea::doSetActive(bool active) {
    splitter->setEnabled(active);
    tableViewSelectorController->setActive(active);
    if (active)
        mediaPlayer->setActive(true);
}

// The tables are weak references and may have become null, so they are tested. The comment areas
// are plain pointers, so createComponents() must have run before.
void TableViewArea::reset() {
    for (Table* table : {table1.get(), table2.get()})
        if (table)
            table->clear();
    commentArea1->clear();
    commentArea2->clear();
}

void TableViewArea::updateSizes() {
    // Until the splitter, the panel and the height exist there is nothing to size. Once the user
    // has dragged the splitter, the chosen height must not be overwritten.
    if (!splitter || !lowerPanel || !lowerMinHeight || splitter->isUsed())
        return;
    // The width stays free.
    const wxSize size(-1, *lowerMinHeight);
    // Sets the height at once and then as the minimum for the sizer. With a scaled height of 90
    // and a panel 800 wide, the size becomes 800 by 90 and the minimum -1 by 90, where -1 leaves
    // the width open.
    lowerPanel->SetSize(wxSize(lowerPanel->GetSize().x, *lowerMinHeight));
    lowerPanel->SetMinSize(size);
}

// Tab 370 gives table1 and tab 369 table2. Without a selector or a selection the id stays -1,
// matches neither, and the tab controller's last active table is the answer.
Table* TableViewArea::getActiveTable() const {
    const SelectorElement* element = selector ? selector->getSelection() : nullptr;
    const int tab = element ? element->getId() : -1;
    if (tab == FREQUENCIES_TAB)
        return table1.get();
    if (tab == INTERSECTIONS_TAB)
        return table2.get();
    return tableViewSelectorController ? tableViewSelectorController->getLastActiveTable()
                                       : nullptr;
}

void TableViewArea::setCodeManager(CodeManager* manager) {
    if (tableViewSelectorController)
        tableViewSelectorController->setCodeManager(manager);
}

// A plain lookup by tab id, without the fallback of getActiveTable(). It can also give null for a
// valid tab once that table has been destroyed.
Table* TableViewArea::getTable(int tab) const {
    if (tab == FREQUENCIES_TAB)
        return table1.get();
    if (tab == INTERSECTIONS_TAB)
        return table2.get();
    return nullptr;
}

CommentArea* TableViewArea::getCommentArea(int tab) const {
    if (tab == FREQUENCIES_TAB)
        return commentArea1;
    if (tab == INTERSECTIONS_TAB)
        return commentArea2;
    return nullptr;
}
