/*
 * Builds the view that shows two selections, A and B, singly or side by side, and exports both.
 * Each side has one filter, one editor, one comment area and one player; three books with the same
 * three pages move these windows between slots instead of duplicating them. A tab change reaches
 * onSelectorChanged, which switches all books together, and then the tab controller, which
 * activates the side. Controllers are created before the windows and connected after them. The
 * destructor undoes the process-wide registrations first, then drops the controllers and
 * splitters, and deletes the windows last.
 */
#include "views/SelectiveViewArea.h"

#include "analysis/FilterData.h"
#include "controllers/EditorActionPauseController.h"
#include "controllers/FilterCommentSelectorController.h"
#include "controllers/PlaybackEditorController.h"
#include "controllers/SelectiveFilterEditorController.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editor/ToolBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "filters/SelectiveFilter.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/KaBook.h"
#include "gui/ScrollBar.h"
#include "managers/GroupCreatorController.h"
#include "mediagui/MediaPlayer.h"
#include "uitexts/UiTexts.h"
#include "utils/PointerUtils.h"
#include "utils/PrefIds.h"
#include "views/SelectiveViewSelectorController.h"
#include "views/ViewPanelArea.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

/// The space between the tab selector and the filters.
const BaseSize<int> SELECTOR_FILTER_GAP = BaseSize<int>(16);
/// The default height of the filters above the editors.
const BaseSize<int> FILTER_DEFAULT_HEIGHT = BaseSize<int>(288).xsmall(208);
/// The space right of a filter: its padding less the room of its scroll bar.
BaseSize<int> filterRightSpace() {
    return FILTER_PADDING_LEFT_RIGHT_BASE - FILTER_SCROLLBAR_WIDTH;
}

// Registered for the two main editors but not for the comment editors. The destructor removes them
// by editor and not by key, so a key added here needs no change there.
const wxString PREFERENCE_KEYS[] = {PREFID_TEXT_AS_MONO, PREFID_TEXT_IN_FIXED_WIDTH,
                                    PREFID_VISIBLE_CODINGS_IN_EDITOR};

} // namespace

// Each step relies on the ones before: connecting needs the controllers and the windows, and
// initComponents switches pages that createComponents has filled. The flag is set last, when the
// view is complete.
SelectiveViewArea* SelectiveViewArea::create(wxWindow* parent) {
    auto* view = new SelectiveViewArea(parent);
    view->initControllers();
    view->createComponents();
    view->connectComponents();
    view->initComponents();
    view->initialized = true;
    return view;
}

SelectiveViewArea::SelectiveViewArea(wxWindow* parent)
    : View(parent, WINDOW_ID), PPISupport(wxWeakRef<wxWindow>(this)) {}

SelectiveViewArea::~SelectiveViewArea() {
    // Nothing process-wide reaches the view from here on: the group creator lets go of the
    // filters (only while they are still this view's), the tool bars and the preferences of
    // the editors; then the view's own controllers, the splitters, and last its windows.
    GroupCreatorController& groups = GroupCreatorController::getInstance();
    // Another view of this class may have registered its own filters since, and those must stay.
    // Both sides of the comparison have to be the same base type, because a pointer to the filter
    // and one to its interface base can hold different addresses.
    if (filterA && groups.getFilterAData() == static_cast<const FilterDataInterface*>(filterA))
        groups.setFilterA(nullptr);
    if (filterB && groups.getFilterBData() == static_cast<const FilterDataInterface*>(filterB))
        groups.setFilterB(nullptr);
    // An editor is null when createComponents has not run; then nothing was registered for it.
    for (Editor* editor : {editorA, editorB}) {
        if (!editor)
            continue;
        ToolBarEditorController::getInstance().removeEditor(editor);
        PreferenceEditorController::getInstance().deregisterAll(editor);
    }
    // From here on a tab change no longer reaches onSelectorChanged, which would use books and
    // controllers that are about to go.
    connections.clear();
    editorActionPauseControllerB.reset();
    editorActionPauseControllerA.reset();
    filterCommentSelectorControllerB.reset();
    filterCommentSelectorControllerA.reset();
    selectiveViewSelectorController.reset();
    selectiveFilterEditorControllerB.reset();
    selectiveFilterEditorControllerA.reset();
    searchBarEditorController.reset();
    playbackEditorControllerB.reset();
    playbackEditorControllerA.reset();
    filterEditorSplitter.reset();
    upperLowerSplitter.reset();
    // Deletes the child windows now, while the members still exist. The selector therefore goes
    // before the SelectorElement objects, which are listed for it by raw pointer. The pointers
    // below are then cleared because their windows are gone.
    DestroyChildren();
    editorA = editorB = nullptr;
    filterA = filterB = nullptr;
    mediaPlayerA = mediaPlayerB = nullptr;
    selector = nullptr;
}

// Most controllers come in pairs, one for each side. The search bar controller and the tab
// controller are single because they work across both sides. None of them is connected to a window
// yet.
void SelectiveViewArea::initControllers() {
    playbackEditorControllerA = std::make_unique<PlaybackEditorController>();
    playbackEditorControllerB = std::make_unique<PlaybackEditorController>();
    searchBarEditorController = std::make_unique<SearchBarEditorController>();
    selectiveFilterEditorControllerA = std::make_unique<SelectiveFilterEditorController>();
    selectiveFilterEditorControllerB = std::make_unique<SelectiveFilterEditorController>();
    selectiveViewSelectorController = std::make_unique<SelectiveViewSelectorController>();
    filterCommentSelectorControllerA = std::make_unique<FilterCommentSelectorController>();
    filterCommentSelectorControllerB = std::make_unique<FilterCommentSelectorController>();
    editorActionPauseControllerA = std::make_unique<EditorActionPauseController>();
    editorActionPauseControllerB = std::make_unique<EditorActionPauseController>();
}

// The parent window owns the panel and deletes it, so callers keep plain pointers. The panels have
// no border, which would otherwise add to the measured paddings.
wxPanel* SelectiveViewArea::newPanel(wxWindow* parent, int id) {
    return new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize,
                       wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
}

// The two halves must exist before the sizer and the splitters are given them, and upperSizer and
// filterPanel, which the inner splitter needs, are set while the upper half is built.
void SelectiveViewArea::createComponents() {
    data.title = uiText("EDITOR_MODE_LABEL_02");
    SetBackgroundColour(WINDOW_BG_CLR);
    mediaPlayerA = MediaPlayer::create(this, "SelectiveViewAreaAPlayer");
    mediaPlayerB = MediaPlayer::create(this, "SelectiveViewAreaBPlayer");
    createUpperSelectorFilterEditorPanel();
    createLowerCommentSearchPanel();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Only the upper half has a proportion, so it takes what the lower panel and the gap leave: in
    // a view 800 high with a gap of 5 and a lower panel of 200 it gets 595.
    sizer->Add(upperSelectorFilterEditorPanel, 1, wxEXPAND);
    addScalableSpacer(sizer, VIEW_AREA_SPLITTER_HEIGHT_BASE);
    sizer->Add(lowerCommentSearchPanel, 0, wxEXPAND);
    SetSizer(sizer);

    upperLowerSplitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    // Both splitters are disabled until the view is activated.
    upperLowerSplitter->setEnabled(false);
    upperLowerSplitter->addTop(upperSelectorFilterEditorPanel, true);
    upperLowerSplitter->addBottom(lowerCommentSearchPanel, true);
    upperLowerSplitter->addSizer(sizer);
    // Only the lower panel's side starts a drag.
    upperLowerSplitter->setTopSensitivity(BaseSize<int>(0));
    upperLowerSplitter->setBottomSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    // The lower panel can be made as small as the gap above it, but not smaller. No minimum for
    // the upper half is set here.
    upperLowerSplitter->setBottomMinSize(VIEW_AREA_SPLITTER_HEIGHT_BASE, false);
    upperLowerSplitter->setContainerId(ViewPanelArea::WINDOW_ID);
    // The gap is a spacer outside the lower panel, so it is taken off the default height. If that
    // height were 200 and the gap 5, the panel would get 195, and both together 200 again.
    upperLowerSplitter->setBottomDefaultSize(COMMENT_AREA_DEFAULT_HEIGHTBASE -
                                             VIEW_AREA_SPLITTER_HEIGHT_BASE);

    // The inner splitter divides the upper half between filters and editors. It works on
    // upperSizer and has a container id of its own, so it is separate from the outer splitter,
    // whose container is the view panel area.
    filterEditorSplitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    filterEditorSplitter->setEnabled(false);
    filterEditorSplitter->addTop(filterPanel, true);
    filterEditorSplitter->addBottom(editorPanel, true);
    filterEditorSplitter->addSizer(upperSizer);
    // Only the filters' side starts a drag.
    filterEditorSplitter->setTopSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    filterEditorSplitter->setBottomSensitivity(BaseSize<int>(0));
    filterEditorSplitter->setContainerId(FILTER_EDITOR_CONTAINER_ID);
    filterEditorSplitter->setTopDefaultSize(FILTER_DEFAULT_HEIGHT);
    // Scaling applies the filters' default height until a drag resizes them; the lower panel
    // keeps its first height until the scale or the style changes.
    filterEditorSplitter->updatePPI();
}

// The three create calls set the selector, the filter panel and the editor panel, so they must
// come before the rows are built from them. The titles made here serve both the tabs and the
// filters, which keeps their names alike.
void SelectiveViewArea::createUpperSelectorFilterEditorPanel() {
    upperSelectorFilterEditorPanel = newPanel(this, UPPER_PANEL_ID);
    upperSelectorFilterEditorPanel->SetBackgroundColour(EDITOR_BG_CLR);
    const wxString selection = uiText("SELECTION");
    const wxString titleA = selection + " A";
    const wxString titleB = selection + " B";
    createSelector(upperSelectorFilterEditorPanel, titleA, titleB);
    createFilterBook(upperSelectorFilterEditorPanel, titleA, titleB);
    createEditorBook(upperSelectorFilterEditorPanel);

    // Kept as a member because createComponents hands it to the inner splitter later.
    upperSizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(upperSizer, VIEW_AREA_PADDING_TOP_BASE);
    auto* selectorRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(selectorRow, VIEW_AREA_PADDING_LEFT_BASE);
    selectorRow->Add(selector, 0, wxEXPAND);
    addScalableSpacer(selectorRow, VIEW_AREA_PADDING_RIGHT_BASE);
    upperSizer->Add(selectorRow, 0, wxEXPAND);
    addScalableSpacer(upperSizer, SELECTOR_FILTER_GAP);
    auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(filterRow, VIEW_AREA_PADDING_LEFT_BASE);
    filterRow->Add(filterPanel, 1, wxEXPAND);
    addScalableSpacer(filterRow, VIEW_AREA_PADDING_RIGHT_BASE);
    // Proportion 0 gives the filter panel just its own height, which the inner splitter controls;
    // the editor panel takes the rest.
    upperSizer->Add(filterRow, 0, wxEXPAND);
    addScalableSpacer(upperSizer, FILTER_MARGIN_BOTTOM_BASE);
    // This row has no side spacers, unlike the two above. The room on the right is set for each
    // editor slot in createEditorBook, where the scroll bar's width can be taken off.
    upperSizer->Add(editorPanel, 1, wxEXPAND);
    upperSelectorFilterEditorPanel->SetSizer(upperSizer);
}

void SelectiveViewArea::createSelector(wxPanel* parent, const wxString& titleA,
                                       const wxString& titleB) {
    selector = new TabSelector(parent, wxID_ANY, wxDefaultPosition);
    selector->SetBackgroundColour(EDITOR_BG_CLR);
    // The ids are what onSelectorChanged switches on and what setActiveTab expects, so each tab
    // needs a matching case there. The view owns the elements; the tab data holds only raw
    // pointers to them.
    tabA = std::make_unique<SelectorElement>(SIDE_A_TAB, titleA);
    tabB = std::make_unique<SelectorElement>(SIDE_B_TAB, titleB);
    tabAB = std::make_unique<SelectorElement>(COMPARISON_TAB, uiText("COMPARISON") + " A/B");
    tabs.elements = {tabA.get(), tabB.get(), tabAB.get()};
    selector->setData(tabs);
    // Works on the buttons of the data just set, so it has to follow setData; setting other data
    // later would call for the same steps again.
    for (KaGroupedButton* button : selector->getButtons()) {
        button->applyTheme(Theme::AREA_SELECTOR);
        // The theme's font is another one: the label's room follows it.
        button->InvalidateBestSize();
        button->updateSizes();
    }
    // The buttons may now need more or less room, so the selector is measured afresh before it
    // lays them out.
    selector->InvalidateBestSize();
    selector->Layout();
}

// Each filter exists once but has a slot on two pages: its own and the comparison page. The
// filters are created under filterPanel and not under a page, because the book moves them to the
// slot of the page that is shown. Filter A, for instance, keeps its contents when the user goes
// from tab A to the comparison.
void SelectiveViewArea::createFilterBook(wxPanel* parent, const wxString& titleA,
                                         const wxString& titleB) {
    filterPanel = newPanel(parent);
    filterPanel->SetBackgroundColour(EDITOR_FILTER_BG);
    filterBook = new KaBook<SelectiveViewPages>(filterPanel, wxID_ANY);
    filterBook->SetBackgroundColour(EDITOR_FILTER_BG);
    filterA = SelectiveFilter::create(filterPanel, titleA + " ...", FILTER_A_SOURCES_DROP_ID,
                                      FILTER_A_CODES_DROP_ID);
    filterB = SelectiveFilter::create(filterPanel, titleB + " ...", FILTER_B_SOURCES_DROP_ID,
                                      FILTER_B_CODES_DROP_ID);

    for (SelectiveViewPages page :
         {SelectiveViewPages::SELECTION_A, SelectiveViewPages::SELECTION_B,
          SelectiveViewPages::COMPARISON_AB}) {
        wxPanel* panel = newPanel(filterBook);
        panel->SetBackgroundColour(EDITOR_FILTER_BG);
        filterBook->addPage(panel, page);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // On the comparison page the slots get a minimum width of 0, so that their equal
        // proportions decide the widths. With 800 to share, each slot gets 400 even if one filter
        // would ask for 500. A filter alone on its page needs no such step.
        auto addSlot = [&](SelectiveFilter* filter, bool shared) {
            addScalableSpacer(sizer, FILTER_PADDING_LEFT_RIGHT_BASE);
            wxPanel* slot = filterBook->requestSlot(page, filter);
            if (shared)
                slot->SetMinSize(wxSize(0, -1));
            sizer->Add(slot, 1, wxEXPAND);
            // The filter's scroll bar uses part of the padding on this side: with a padding of 16
            // and a bar of 6, a spacer of 10 remains.
            addScalableSpacer(sizer, filterRightSpace());
        };
        if (page == SelectiveViewPages::SELECTION_A) {
            addSlot(filterA, false);
        } else if (page == SelectiveViewPages::SELECTION_B) {
            addSlot(filterB, false);
        } else {
            addSlot(filterA, true);
            // The line exists only on the comparison page and has no width of its own here;
            // updateSizes gives it one.
            filterSplitterLine = newPanel(panel);
            filterSplitterLine->SetBackgroundColour(SELECTIVE_VIEW_AREA_FILTER_SPLITTER_CLR);
            sizer->Add(filterSplitterLine, 0, wxEXPAND);
            addSlot(filterB, true);
        }
        panel->SetSizer(sizer);
    }

    // The vertical padding lies around the book and so holds for all pages, while the horizontal
    // padding is added slot by slot.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(sizer, FILTER_PADDING_TOP_BOTTOM_BASE);
    sizer->Add(filterBook, 1, wxEXPAND);
    addScalableSpacer(sizer, FILTER_PADDING_TOP_BOTTOM_BASE);
    filterPanel->SetSizer(sizer);
}

// Follows the scheme of the filter book: two editors, three pages, and a slot for each editor on
// its own page and on the comparison page.
void SelectiveViewArea::createEditorBook(wxPanel* parent) {
    editorPanel = newPanel(parent);
    editorPanel->SetBackgroundColour(*wxWHITE);
    editorBook = new KaBook<SelectiveViewPages>(editorPanel, wxID_ANY);
    editorBook->SetBackgroundColour(*wxWHITE);
    editorA = new Editor(editorPanel, EDITOR_A_ID, Theme::TRANSCRIPT_EDITOR);
    editorB = new Editor(editorPanel, EDITOR_B_ID, Theme::TRANSCRIPT_EDITOR);
    for (Editor* editor : {editorA, editorB})
        editor->getScrollBar()->setVerticalPadding(BaseSize<int>(0));
    // Editor A's bar width serves for both editors, which are created with the same theme. The
    // border is the padding less the bar, so that the bar lies within the padding.
    const BaseSize<int> editorRightBorder =
        VIEW_AREA_PADDING_RIGHT_BASE - editorA->getScrollBar()->getBarWidth();

    for (SelectiveViewPages page :
         {SelectiveViewPages::SELECTION_A, SelectiveViewPages::SELECTION_B,
          SelectiveViewPages::COMPARISON_AB}) {
        wxPanel* panel = newPanel(editorBook);
        panel->SetBackgroundColour(*wxWHITE);
        editorBook->addPage(panel, page);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // The border starts at 0 and gets its real value from addScalableBorderItem; the wxRIGHT
        // flag has to be there for the sizer to apply it.
        auto addSlot = [&](Editor* editor) {
            wxPanel* slot = editorBook->requestSlot(page, editor);
            addScalableBorderItem(sizer->Add(slot, 1, wxEXPAND | wxRIGHT, 0), editorRightBorder);
        };
        if (page == SelectiveViewPages::SELECTION_A) {
            addSlot(editorA);
        } else if (page == SelectiveViewPages::SELECTION_B) {
            addSlot(editorB);
        } else {
            addSlot(editorA);
            // The counterpart of the line between the filters. Both lines get the same width in
            // updateSizes.
            editorSplitterLine = newPanel(panel);
            editorSplitterLine->SetBackgroundColour(SELECTIVE_VIEW_AREA_FILTER_SPLITTER_CLR);
            sizer->Add(editorSplitterLine, 0, wxEXPAND);
            addSlot(editorB);
        }
        panel->SetSizer(sizer);
    }

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(editorBook, 1, wxEXPAND);
    editorPanel->SetSizer(sizer);
}

void SelectiveViewArea::createLowerCommentSearchPanel() {
    lowerCommentSearchPanel = newPanel(this);
    lowerCommentSearchPanel->SetOwnBackgroundColour(WINDOW_BG_CLR);
    // The sizer keeps the height as the panel's minimum, which the splitter's drags change.
    const int height = ::scale(LOWER_PANEL_HEIGHT, determineScale());
    // The size takes effect at once and the minimum holds it through later layouts, since the
    // panel has proportion 0 in the view's sizer.
    lowerCommentSearchPanel->SetSize(wxSize(lowerCommentSearchPanel->GetSize().x, height));
    lowerCommentSearchPanel->SetMinSize(wxSize(-1, height));
    searchBar = new SearchBar(lowerCommentSearchPanel);
    createCommentBook(lowerCommentSearchPanel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The comment book fills whatever the search bar leaves. A hidden window takes no room in a
    // sizer, so in a panel 200 high the book has all 200, and 170 once a bar of 30 is shown.
    sizer->Add(commentBook, 1, wxEXPAND);
    sizer->Add(searchBar, 0, wxEXPAND);
    lowerCommentSearchPanel->SetSizer(sizer);
}

void SelectiveViewArea::createCommentBook(wxPanel* parent) {
    commentBook = new KaBook<SelectiveViewPages>(parent, wxID_ANY);
    commentAreaA = CommentArea::create(parent, wxID_ANY);
    commentAreaB = CommentArea::create(parent, wxID_ANY);
    for (SelectiveViewPages page :
         {SelectiveViewPages::SELECTION_A, SelectiveViewPages::SELECTION_B,
          SelectiveViewPages::COMPARISON_AB}) {
        wxPanel* panel = newPanel(commentBook);
        commentBook->addPage(panel, page);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // The tests are written as exclusions so that the comparison page passes all of them and
        // gets area A, a gap and area B in this order. The page of A gets only area A, and the
        // page of B only area B. The gap is as wide as the line between the filters and the
        // editors above.
        if (page != SelectiveViewPages::SELECTION_B)
            sizer->Add(commentBook->requestSlot(page, commentAreaA), 1, wxEXPAND);
        if (page == SelectiveViewPages::COMPARISON_AB)
            addScalableSpacer(sizer, FILTER_SPLITTER_WIDTH);
        if (page != SelectiveViewPages::SELECTION_A)
            sizer->Add(commentBook->requestSlot(page, commentAreaB), 1, wxEXPAND);
        panel->SetSizer(sizer);
    }
}

// Needs everything the earlier steps made and tests none of it for null. What is registered with a
// process-wide controller here has to be undone in the destructor; the view's own controllers end
// their work when they are reset.
void SelectiveViewArea::connectComponents() {
    searchBarEditorController->setSearchBar(searchBar);
    // One search bar serves both sides, so it is given the main editor and the comment editor of
    // each.
    for (Editor* editor :
         {editorA, commentAreaA->getCommentEditor(), editorB, commentAreaB->getCommentEditor()})
        searchBarEditorController->addEditor(editor);

    // Editor, filter and player of a controller must come from the same side, or the filter of one
    // side would work on the editor of the other. The same pairing holds for the comment, playback
    // and pause controllers below.
    selectiveFilterEditorControllerA->setEditor(editorA);
    selectiveFilterEditorControllerA->setFilter(filterA);
    selectiveFilterEditorControllerA->setMediaPlayer(mediaPlayerA);
    selectiveFilterEditorControllerB->setEditor(editorB);
    selectiveFilterEditorControllerB->setFilter(filterB);
    selectiveFilterEditorControllerB->setMediaPlayer(mediaPlayerB);

    filterCommentSelectorControllerA->setCommentSelector(commentAreaA->getCommentSelector());
    // The comment controller gets the filter through its data interface, the same base type that
    // the destructor compares.
    filterCommentSelectorControllerA->setFilter(static_cast<FilterDataInterface*>(filterA));
    filterCommentSelectorControllerB->setCommentSelector(commentAreaB->getCommentSelector());
    filterCommentSelectorControllerB->setFilter(static_cast<FilterDataInterface*>(filterB));

    // Two editors with three keys make six registrations, which the destructor ends with one call
    // for each editor.
    PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
    for (Editor* editor : {editorA, editorB})
        for (const wxString& key : PREFERENCE_KEYS)
            preferences.registerFor(editor, key);

    playbackEditorControllerA->setEditor(editorA);
    playbackEditorControllerA->setMediaPlayer(mediaPlayerA);
    playbackEditorControllerB->setEditor(editorB);
    playbackEditorControllerB->setMediaPlayer(mediaPlayerB);

    ToolBarEditorController::getInstance().addEditor(editorA);
    ToolBarEditorController::getInstance().addEditor(editorB);

    // The page switch first, the activation of the side after it.
    connections += selector->connectSelectorAction(SelectorAction::SELECTED,
                                                   &SelectiveViewArea::onSelectorChanged, this);
    // This controller is given the parts of both sides, because one tab change can concern both:
    // going from tab A to tab B leaves one side and enters the other.
    SelectiveViewSelectorController& tabsController = *selectiveViewSelectorController;
    tabsController.setSelector(selector);
    tabsController.setEditorA(editorA);
    tabsController.setEditorB(editorB);
    tabsController.setCommentEditorA(commentAreaA->getCommentEditor());
    tabsController.setCommentEditorB(commentAreaB->getCommentEditor());
    tabsController.setFilterA(filterA);
    tabsController.setFilterB(filterB);
    tabsController.setMediaPlayerA(mediaPlayerA);
    tabsController.setMediaPlayerB(mediaPlayerB);

    // The group creator is shared by the whole process and holds one filter for each side, so a
    // view created later takes the place of an earlier one. The destructor therefore checks whose
    // filters are registered.
    GroupCreatorController::getInstance().setFilterA(filterA);
    GroupCreatorController::getInstance().setFilterB(filterB);
    // The export controller's registrations of the two filters are the main window's (it lies
    // above this target).

    editorActionPauseControllerA->addEditor(editorA);
    editorActionPauseControllerA->setMediaPlayer(mediaPlayerA);
    editorActionPauseControllerB->addEditor(editorB);
    editorActionPauseControllerB->setMediaPlayer(mediaPlayerB);
}

void SelectiveViewArea::initComponents() {
    // Shown only while the user searches.
    searchBar->Show(false);
    setDefaultFocusWindow(editorA);
    // Sets the first page directly, so that the books agree from the start without waiting for a
    // signal from the selector.
    switchPage(SelectiveViewPages::SELECTION_A);
    updatePPI();
}

// Changes only the selector; the books follow in onSelectorChanged when the selector reports the
// selection. Calling switchPage alone instead would leave the marked tab and the shown page
// different. The id is one of the three tab ids.
void SelectiveViewArea::setActiveTab(int id) {
    if (selector)
        selector->setSelection(id);
}

// The only place that sets a book's page, which keeps all three on the same side: filter A is
// never shown above editor B. The layout comes last, when every window is in its new slot.
void SelectiveViewArea::switchPage(SelectiveViewPages page) {
    filterBook->setSelection(page);
    editorBook->setSelection(page);
    commentBook->setSelection(page);
    Layout();
}

// Runs before the tab controller's own slot and returns NEXT_SLOT on each path, so that controller
// is reached even when no page was switched.
SlotResult SelectiveViewArea::onSelectorChanged(SelectorActionSlotData data) {
    // The tab is read from the selector and not from the slot data. Without a selection the pages
    // stay as they are.
    const SelectorElement* element = selector ? selector->getSelection() : nullptr;
    if (!element)
        return SlotResult::NEXT_SLOT;
    // Moving the windows into other slots may move the focus at once (GTK does): the tab
    // controller notes where it was before anything moves.
    if (selectiveViewSelectorController &&
        data.sender == static_cast<const SelectorActionObserveable*>(selector))
        selectiveViewSelectorController->noteFocus();
    switch (element->getId()) {
    case SIDE_A_TAB:
        switchPage(SelectiveViewPages::SELECTION_A);
        break;
    case SIDE_B_TAB:
        switchPage(SelectiveViewPages::SELECTION_B);
        break;
    case COMPARISON_TAB:
        switchPage(SelectiveViewPages::COMPARISON_AB);
        break;
    // An id that belongs to none of the tabs leaves the current pages in place.
    default:
        break;
    }
    return SlotResult::NEXT_SLOT;
}

// The editors, filters and players are not touched here: the tab controller gets the flag and
// knows which side is shown. The splitters react to the mouse only while the view is active.
void SelectiveViewArea::doSetActive(bool active) {
    upperLowerSplitter->setEnabled(active);
    filterEditorSplitter->setEnabled(active);
    selectiveViewSelectorController->setActive(active);
}

// Clears both sides whichever tab is shown. The tab itself, the shown page and the splitter
// positions stay as they are.
void SelectiveViewArea::reset() {
    commentAreaA->clear();
    commentAreaB->clear();
    editorA->clear();
    editorB->clear();
    filterA->clear();
    filterB->clear();
    mediaPlayerA->clear();
    mediaPlayerB->clear();
}

// Returns early while the windows are not all built, and the lines of both books are then set
// together so that they stay equally wide.
void SelectiveViewArea::updateSizes() {
    if (!filterSplitterLine || !editorSplitterLine || !filterEditorSplitter || !filterA)
        return;
    // The style picks the base width and the scale is applied to it: a base of 10 at a scale of
    // 1.5 gives 15.
    const int width = ::scale(FILTER_SPLITTER_WIDTH.get(getElementStyle()), determineScale());
    // The lines have proportion 0, so the sizer goes by the minimum width; the height is left to
    // the sizer, which expands it.
    for (wxPanel* line : {filterSplitterLine, editorSplitterLine}) {
        line->SetSize(wxSize(width, line->GetSize().y));
        line->SetMinSize(wxSize(width, -1));
    }
    // Filter A stands for both filters, which are created alike. It limits how far the inner
    // splitter can shrink the filter panel.
    filterEditorSplitter->setTopMinSize(filterA->getMinSizeBase(), false);
}

// Both sides are exported whichever tab is shown. Side A fills the fields that other views use
// too, and side B the additional ones of the derived record, so a receiver has to cast the result
// to reach B. The editors are plain pointers and are valid only while this view lives.
std::unique_ptr<RTFExportData> SelectiveViewArea::getRTFExportData() {
    auto record = std::make_unique<SelectiveRTFExportData>();
    record->viewId = GetId();
    record->editor = editorA;
    // A copy taken once, so that codes, texts and operator describe the same state of the filter.
    // The memos come from the comment area instead.
    const FilterData dataA = filterA->getFilterData();
    record->codes = dataA.getCodes(false);
    record->texts = dataA.getTexts();
    record->codeFilterOperatorA = dataA.codeFilterOperator;
    record->memos = commentAreaA->getCommentSelector()->getData().memos;
    record->editorB = editorB;
    const FilterData dataB = filterB->getFilterData();
    record->codesB = dataB.getCodes(false);
    record->textsB = dataB.getTexts();
    record->codeFilterOperatorB = dataB.codeFilterOperator;
    record->commentsB = commentAreaB->getCommentSelector()->getData().memos;
    return record;
}

// Takes a snapshot of one side. Each part may be null: no filter gives default filter data, no
// editor a null start block, no comment area an empty memo list.
SelectionViewData SelectiveViewArea::buildSelectionViewData(const SelectiveFilter* filter,
                                                            const Editor* editor,
                                                            const CommentArea* commentArea) {
    const FilterData copy = filter ? filter->getFilterData() : FilterData();
    // A plain pointer into the editor's model. Unlike the locked memos, the snapshot does not keep
    // this block alive, so it should be used before the editor's content changes.
    Block* startBlock = editor ? editor->getModel().getStartBlock() : nullptr;
    std::vector<std::shared_ptr<Memo>> comments;
    if (commentArea && commentArea->getCommentSelector())
        comments = PointerUtils::lockList(commentArea->getCommentSelector()->getData().memos);
    // The codes are requested with false, as in the RTF export, and withSubcodes travels beside
    // them, so the receiver learns the filter's setting separately from the list.
    return SelectionViewData(PointerUtils::lockList(copy.getCodes(false)), copy.codeFilterOperator,
                             PointerUtils::lockList(copy.getTexts()),
                             PointerUtils::lockList(copy.getGroups()),
                             PointerUtils::lockList(copy.getAIDialogs()), startBlock,
                             std::move(comments), copy.withSubcodes);
}

// Side A comes first and side B second, and the receiver can tell them apart only by this order.
// The result does not depend on the shown tab.
SelectionViewExportData SelectiveViewArea::getExportData() const {
    return SelectionViewExportData(buildSelectionViewData(filterA, editorA, commentAreaA),
                                   buildSelectionViewData(filterB, editorB, commentAreaB));
}
