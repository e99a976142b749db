/*
 * Runs the panel in which the user enters a search term, sets its options and narrows the scope to
 * chosen texts, groups, AI dialogs and codes. All state lives in `data` and `state`; the canvas
 * rows are a picture of `data` that updateFilterCanvas rebuilds from scratch. Changes come from
 * the user, from the filter managers and from the project registries, and mostly take the same
 * path: change `data`, rebuild or repaint the rows, then announce. The panel does not search by
 * itself: startSearch locks the main window and announces START_SEARCH, and the slots connected to
 * it do the work before that call returns.
 */
#include "filters/SearchFilter.h"

#include "analysis/FilterManagerControllers.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaTextCtrl.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropTarget.h"
#include "dnd/EntityDropSourceFactory.h"
#include "dnd/InternalDropDataValidator.h"
#include "dnd/ListDropPositionFinders.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "filters/FilterPanelSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/MainWindowLocks.h"
#include "gui/ScrollBar.h"
#include "gui/StyleSets.h"
#include "gui/Themeable.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedBoxSizer.h"
#include "prefs/FeatureController.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>

#include <any>

namespace {

/// The main window's lock list when the application installed one.
MainWindowLocks* mainWindowLocks() {
    // The cast gives null when the installed lock is of another type, so callers have to test the
    // result before they add or remove a lock.
    return dynamic_cast<MainWindowLocks*>(&MainWindowLock::get());
}

/// The scope hint follows feature 4 (AI dialogs readable).
wxString scopeHintText() {
    // The feature is asked anew on each call, so a caller gets the text for the present state and
    // has nothing to remember about it.
    return uiText(FeatureController::getInstance()->isFeatureEnabled(FeatureId::AI_DIALOG_READ)
                      ? "FILTER_SELECTION_WITH_AI"
                      : "FILTER_SELECTION");
}

/// A term the search may start with: two characters or more.
bool isSearchableTerm(const wxString& text) {
    // Nothing is trimmed, so blanks count: "a" is refused, while "ab" and two spaces pass.
    return text.length() >= 2;
}

} // namespace

// The order of the steps matters: connectComponents binds to the controls, the canvas and the drop
// target that createComponents makes, and initComponents draws them at the end. The registrations
// object is made in the initializer list because connectComponents already uses it.
SearchFilter::SearchFilter(wxWindow* parent)
    : wxPanel(parent, PANEL_ID, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()),
      registrations(std::make_unique<FilterPanelRegistrations>()) {
    SetBackgroundColour(EDITOR_FILTER_BG);
    initControllers();
    createComponents();
    connectComponents();
    initComponents();
    initialized = true;
    ready = true;
}

// Event catchers, observers and connections go first and the child windows last, while the members
// that their handlers refer to still exist.
SearchFilter::~SearchFilter() {
    // Every registration ends here, so that nothing calls a dead panel afterwards.
    keyCatcher.reset();
    leftDownCatcher.reset();
    leftUpCatcher.reset();
    GlobalEventManager::deregisterCatcher(this);
    // The flag tells whether connectComponents did register; the pointer is tested again because
    // the preferences may be gone by the time the panel is destroyed.
    if (preferenceObserved && mainPrefs)
        mainPrefs->deregisterObserver(this);
    registrations->end();
    connections.clear();
    // The children's handlers and slots are this panel's members: they go while it still is one.
    DestroyChildren();
}

// --- construction --------------------------------------------------------------------------

void SearchFilter::createComponents() {
    SetDoubleBuffered(true);
    termLabel = new KaExtendedLabel(this, uiText("SEARCH_TERM"));
    searchField = new KaTextCtrl(this, wxID_ANY, wxString(), wxTE_PROCESS_ENTER | wxBORDER_NONE);
    // Enter starts a search in onSearchStringText, so merely leaving the field must not be taken
    // for it.
    searchField->setEnterOnFocusLost(false);
    findButton =
        KaButton::createLabelButton(this, FIND_ID, uiText("START_SEARCH"), Theme::LIGHT_BUTTON);
    // The field starts empty, which is no searchable term; onSearchStringText enables the button
    // once two characters are there.
    findButton->Enable(false);

    scopePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    scopePanel->SetBackgroundColour(GetBackgroundColour());
    optionsPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    optionsPanel->SetBackgroundColour(GetBackgroundColour());
    optionsPanel->SetLabel(uiText("OPTIONS"));

    wholeProjectLabel = new KaExtendedLabel(scopePanel, uiText("WHOLE_PROJECT"));
    hintLabel = new KaExtendedLabel(scopePanel, scopeHintText());
    hintLabel->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);

    // Has to run before the canvas is filled, since the root sizer below is created with
    // sizerStyles.
    defineStyles();

    canvasPanel = new KaCanvasPanel(scopePanel, wxID_ANY);
    canvasPanel->SetBackgroundColour(GetBackgroundColour());
    canvasPanel->setPickerClr(FILTER_SCROLLBAR_PICKER_CLR);
    // Room for the vertical bar is kept even while it is hidden; layoutComponents takes this into
    // account for the gap between the two columns.
    canvasPanel->getVScrollBar()->setReserveSpace(true);
    canvasPanel->getVScrollBar()->Show();
    canvasPanel->getHScrollBar()->setReserveSpace(false);
    KaCanvas* canvas = canvasPanel->getCanvas();
    canvas->SetBackgroundColour(GetBackgroundColour());
    canvas->setVirtualToClientWidth(true);
    auto* root = PaintedBoxSizer::create(sizerStyles, 20, wxVERTICAL, true);
    root->setBusinessId(0);
    // updateFilterCanvas clears the canvas and then adds the new rows to this same root sizer, so
    // the root has to outlive the clearing.
    root->setDisposable(false);
    canvas->setSizer(root);
    canvas->setDropSourceFactory(std::make_unique<EntityDropSourceFactory>(DROP_SOURCE_ID));
    auto target = std::make_unique<DropTarget>(
        canvas, std::make_unique<SearchFilterDropPositionFinder>(canvas));
    // The canvas's own drag source carries the same id, so the rows can be dropped back on the
    // canvas they came from, which is how they are reordered.
    target->addAllowedDropSource(DROP_SOURCE_ID);
    // The payload type has to stay the one that onInternalDropFinished casts to; with another type
    // there, the cast gives null and the drop has no effect.
    target->addInternalValidator(
        std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
    target->setDropIndicator(std::make_unique<LineDropIndicator>(canvas));
    // SetDropTarget takes ownership, so this plain pointer is kept for connecting and for reading
    // the drop later. It is valid as long as the canvas holds the target.
    dropTarget = target.get();
    canvas->SetDropTarget(target.release());

    subcodeButton = KaButton::createLabelButton(this, SUBCODES_ID, uiText("WITH_SUBCODES"),
                                                Theme::LIGHT_BUTTON);
    subcodeButton->enableToggleButton(true);
    clearButton =
        KaButton::createLabelButton(this, CLEAR_ID, uiText("RESET_FILTER"), Theme::LIGHT_BUTTON);

    optionsLabel = new KaExtendedLabel(optionsPanel, uiText("OPTIONS"));
    optionsRowLabel = new KaExtendedLabel(optionsPanel, uiText("NOTE"));
    caseButton = KaButton::createLabelButton(optionsPanel, CASE_ID, uiText("CASE_SENSE"),
                                             Theme::LIGHT_BUTTON);
    caseButton->enableToggleButton(true);
    wholeWordButton = KaButton::createLabelButton(optionsPanel, WHOLE_WORD_ID, uiText("WHOLE_WORD"),
                                                  Theme::LIGHT_BUTTON);
    wholeWordButton->enableToggleButton(true);
    resultModeLabel = new KaExtendedLabel(optionsPanel, uiText("SHOW"));
    wordButton = KaGroupedButton::createLabelButton(optionsPanel, WORD_ID, uiText("WORD"),
                                                    Theme::LIGHT_BUTTON);
    wordCountButton = KaGroupedButton::createLabelButton(optionsPanel, WORD_COUNT_ID, wxString(),
                                                         Theme::LIGHT_BUTTON);
    // The button was created with an empty label because its text contains a number from the
    // preferences, which is filled in here.
    updateWordCountButton();
    wordCountButton->setSelected(true);
    paragraphButton = KaGroupedButton::createLabelButton(optionsPanel, PARAGRAPH_ID,
                                                         uiText("PARAGRAPH"), Theme::LIGHT_BUTTON);
    resultModeButtons = {wordButton, wordCountButton, paragraphButton};
    // The whole list is complete before it is handed out, so each of the three buttons knows the
    // full group, itself included, and the modes exclude one another.
    for (KaGroupedButton* button : resultModeButtons)
        button->setButtonGroup(resultModeButtons);

    autoCodeButton = KaButton::createLabelButton(
        this, AUTOCODE_ID, wxString::Format(uiText("AUTOCODE"), 0), Theme::LIGHT_BUTTON);
    // Stays hidden until refreshAutoCodeButton finds a passage count above 0.
    autoCodeButton->Hide();

    // Comes last because the sizers take in all controls made above, and the row of result modes
    // is built from resultModeButtons.
    layoutComponents();
}

// Sets up the styles shared by the rows and the root sizer. The rows are defined with drag
// handles, and the sizer style allows moves by dropping, which together make reordering possible.
void SearchFilter::defineStyles() {
    const FilterRowStyles rows = FilterRowStyles::define(*this, true);
    entityStyles = rows.entity;
    groupStyles = rows.group;
    aiCodeStyles = rows.aiCode;
    sizerStyles = addStyles(std::make_unique<Styles>());
    sizerStyles->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    sizerStyles->setDropMoveAllowed(true);
    sizerStyles->setShared(true);
}

// Creates the sizers and the one label left over, inLabel. Distances are given as base sizes
// through the addScalable helpers instead of fixed pixels, so a new gap should be added the same
// way to follow the display scaling.
void SearchFilter::layoutComponents() {
    for (KaExtendedLabel* label : {termLabel, optionsLabel, optionsRowLabel, resultModeLabel})
        label->setFont(FontName::FILTER_LABEL);
    inLabel = new KaExtendedLabel(scopePanel, uiText("IN"));
    inLabel->setFont(FontName::FILTER_LABEL);
    for (KaExtendedLabel* label : {wholeProjectLabel, hintLabel}) {
        label->setFont(FontName::FILTER_TEXT);
        label->setHeightBase(BUTTON_HEIGHT_BASE);
        label->setTextColor(LABEL_CLR);
    }
    // The hint takes the place of the rows while the scope is empty and its text can need several
    // lines, so it may wrap and grow with the space the sizer gives it.
    hintLabel->setMultiline(true);
    hintLabel->setExpandedBySizer(true);
    optionsRowLabel->setHeightBase(BUTTON_HEIGHT_BASE);
    resultModeLabel->setHeightBase(BUTTON_HEIGHT_BASE);

    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(termLabel, 0, wxALIGN_CENTER_VERTICAL);
    addScalableSpacer(searchRow, BUTTON_SPACE_BASE);
    searchRow->Add(searchField, 1, wxEXPAND);
    addScalableSpacer(searchRow, BUTTON_SPACE_BASE);
    searchRow->Add(findButton, 0);

    auto* scopeColumn = new wxBoxSizer(wxVERTICAL);
    scopeColumn->Add(inLabel, 0, wxEXPAND);
    addScalableSpacer(scopeColumn, FILTER_LABEL_MARGIN_BOTTOM_BASE);
    // The border is passed to the sizer as 0 and gets its real width from the base size in the
    // second argument; the other addScalableBorderItem calls work alike.
    addScalableBorderItem(scopeColumn->Add(wholeProjectLabel, 0, wxBOTTOM, 0), BUTTON_SPACE_BASE);
    scopeColumn->Add(hintLabel, 0, wxEXPAND);
    scopeColumn->Add(canvasPanel, 1, wxEXPAND | wxFIXED_MINSIZE);
    scopePanel->SetSizer(scopeColumn);

    // Two columns filled row by row: the first row takes the note label and the two option
    // toggles, the second the mode label and the three mode buttons. The order of the Add calls
    // therefore decides the cell.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    addScalableBorderItem(grid->Add(optionsRowLabel, 0, wxBOTTOM, 0), BUTTON_SPACE_BASE);
    auto* optionRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(optionRow, BUTTON_SPACE_BASE);
    optionRow->Add(caseButton, 0);
    addScalableSpacer(optionRow, BUTTON_SPACE_BASE);
    optionRow->Add(wholeWordButton, 0);
    caseButton->setBestSizeAsMinSize(true);
    wholeWordButton->setBestSizeAsMinSize(true);
    addScalableBorderItem(grid->Add(optionRow, 0, wxBOTTOM, 0), BUTTON_SPACE_BASE);
    grid->Add(resultModeLabel, 0);
    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    for (KaGroupedButton* button : resultModeButtons) {
        addScalableSpacer(modeRow, BUTTON_SPACE_BASE);
        modeRow->Add(button, 0);
    }
    grid->Add(modeRow, 0);

    auto* optionsColumn = new wxBoxSizer(wxVERTICAL);
    optionsColumn->Add(optionsLabel, 0);
    addScalableSpacer(optionsColumn, FILTER_LABEL_MARGIN_BOTTOM_BASE);
    optionsColumn->Add(grid, 0, wxEXPAND);
    optionsPanel->SetSizerAndFit(optionsColumn);

    // Each column holds its own buttons below it, so that the auto-code button takes no height
    // from the scope: while the scope is the whole project its buttons are hidden and the hint
    // keeps the column's whole height.
    auto* scopeButtonRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableBorderItem(scopeButtonRow->Add(subcodeButton, 0, wxRIGHT, 0), BUTTON_SPACE_BASE);
    scopeButtonRow->Add(clearButton, 0);
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(scopePanel, 1, wxEXPAND);
    addScalableBorderItem(leftColumn->Add(scopeButtonRow, 0, wxEXPAND | wxTOP, 0),
                          FILTER_AREA_SPACE_BASE);
    auto* rightColumn = new wxBoxSizer(wxVERTICAL);
    rightColumn->Add(optionsPanel, 1, wxEXPAND);
    addScalableBorderItem(rightColumn->Add(autoCodeButton, 0, wxALIGN_RIGHT | wxTOP, 0),
                          FILTER_AREA_SPACE_BASE);

    auto* middleRow = new wxBoxSizer(wxHORIZONTAL);
    // Both columns have proportion 1, so they share the width left beside the gap.
    middleRow->Add(leftColumn, 1, wxEXPAND);
    // The canvas already keeps room for its scroll bar at the right edge of the left column, so
    // the width of the bar is taken off the 32 units. The visible distance then stays at 32.
    addScalableSpacer(middleRow, BaseSize<int>(32) - SCROLLBAR_DEFAULT_WIDTH);
    middleRow->Add(rightColumn, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, FILTER_PADDING_TOP_BOTTOM_BASE);
    column->Add(searchRow, 0, wxEXPAND);
    addScalableSpacer(column, FILTER_AREA_SPACE_BASE);
    column->Add(middleRow, 1, wxEXPAND);
    addScalableSpacer(column, FILTER_PADDING_TOP_BOTTOM_BASE);

    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(outer, FILTER_PADDING_LEFT_RIGHT_BASE);
    outer->Add(column, 1, wxEXPAND);
    addScalableSpacer(outer, FILTER_PADDING_LEFT_RIGHT_BASE);
    SetSizer(outer);
}

// Must run once and after createComponents. The destructor undoes the connections, the
// registrations and the preference observer made here.
void SearchFilter::connectComponents() {
    // Some of these buttons sit on scopePanel or optionsPanel children of this window, but button
    // events are command events and travel up to the parents, so binding by id on the panel itself
    // is enough.
    for (int id : {CASE_ID, WHOLE_WORD_ID, WORD_ID, WORD_COUNT_ID, PARAGRAPH_ID, FIND_ID,
                   AUTOCODE_ID, SUBCODES_ID})
        Bind(wxEVT_BUTTON, &SearchFilter::onButton, this, id);
    // One handler serves both events and tells them apart by type: typing stores the term, Enter
    // also starts the search.
    searchField->Bind(wxEVT_TEXT_ENTER, &SearchFilter::onSearchStringText, this);
    searchField->Bind(wxEVT_TEXT, &SearchFilter::onSearchStringText, this);
    registrations->addToFilterManagers(this);
    connections += getCanvas()->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                      &SearchFilter::onFilterItemClick, this);
    if (dropTarget)
        connections += dropTarget->connectDropTargetAction(
            DropTargetAction::INTERNAL_DROP_FINISHED, &SearchFilter::onInternalDropFinished, this);
    Bind(wxEVT_BUTTON, &SearchFilter::onButton, this, CLEAR_ID);
    // The panel is passed three times because it is itself the observer of codes, documents and
    // groups.
    registrations->observeRegistries(this, this, this);
    registrations->observeAIDialogs(this, &SearchFilter::beforeDeleteAIDialog,
                                    &SearchFilter::afterAIDialogModified);
    if (mainPrefs) {
        mainPrefs->registerObserver(this, PREFID_SEARCHRESULT_WORDRANGE);
        preferenceObserved = true;
    }
    FeatureController* features = FeatureController::getInstance();
    // Enabling and disabling share one slot, since onFeature looks up the current state instead of
    // relying on which action arrived.
    connections += features->connectFeatureAction(FeatureAction::FEATURE_ENABLED,
                                                  &SearchFilter::onFeature, this);
    connections += features->connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                  &SearchFilter::onFeature, this);
}

void SearchFilter::initComponents() {
    updatePPI();
    update();
}

// --- the scope -----------------------------------------------------------------------------

KaCanvas* SearchFilter::getCanvas() const {
    // Null until createComponents has made the canvas panel.
    return canvasPanel ? canvasPanel->getCanvas() : nullptr;
}

bool SearchFilter::isEmpty() const {
    return data.leftItemsEmpty() && data.codesEmpty();
}

void SearchFilter::setClearButtonShown(bool shown) {
    if (clearButton->IsShown() != shown)
        clearButton->Show(shown);
}

// Brings the whole view in line with `data` and announces nothing, so it can be called after a
// change that has already been announced.
void SearchFilter::update() {
    setClearButtonShown(!isEmpty());
    updateFilterCanvas();
    reLayout();
}

void SearchFilter::reLayout() {
    Layout();
    Refresh();
}

// Rebuilds the rows from `data`: texts, groups and AI dialogs in the user's order, then the codes.
// It sends no filter announcement; callers do that afterwards, when view and data agree. All
// earlier row pointers should be treated as invalid once this has run.
void SearchFilter::updateFilterCanvas() {
    ++rebuildCount;
    KaCanvas* canvas = getCanvas();
    ScrollBar* vBar = canvasPanel->getVScrollBar();
    // Remembered because the layout further down may show or hide the bar according to the new
    // number of rows.
    const bool barShown = vBar->IsShown();
    canvas->clear();
    PaintedSizer* root = canvas->getSizer();
    for (const std::weak_ptr<Memoable>& entry : data.getTextAndGroups()) {
        const std::shared_ptr<Memoable> item = entry.lock();
        PaintedEntity* row = nullptr;
        // An expired entry locks to null, fails all three casts and so gets no row; it is skipped
        // without being taken out of `data`.
        if (auto text = std::dynamic_pointer_cast<Text>(item))
            row = new PaintedText(entityStyles, text, true);
        else if (auto group = std::dynamic_pointer_cast<Group>(item))
            row = new PaintedGroup(groupStyles, group, true);
        else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(item))
            row = new PaintedAIDialog(entityStyles, dialog, true);
        if (!row)
            continue;
        // The row carries the id of its object, while the root sizer has the id 0.
        row->setBusinessId(std::dynamic_pointer_cast<DataItem>(item)->getId());
        root->addPainted(row);
    }
    // Passing false asks for the listed codes without their descendants, so a code gets a row
    // because it was chosen and not because its parent was.
    for (const std::shared_ptr<Code>& code : searchfilter::liveEntries(data.getCodes(false))) {
        // The AI code is recognised by its class and gets its own row type and style; the
        // remaining codes share the style of texts and AI dialogs.
        PaintedCode* row = dynamic_cast<const AllAIMemoCode*>(code.get())
                               ? new PaintedAIMemoCode(aiCodeStyles, code, true)
                               : new PaintedCode(entityStyles, code, true);
        row->setBusinessId(code->getId());
        root->addPainted(row);
    }
    canvasPanel->layout();
    // If the bar came or went, the canvas has a different arrangement from the one the rows were
    // just laid out for, so a second pass is needed.
    if (vBar->IsShown() != barShown) {
        canvasPanel->Layout();
        canvasPanel->reLayout();
    }
    updateSubcodeButton();
    updateEmptyLabels();
}

// The subcode toggle is offered only if a listed code has children, as it would make no difference
// otherwise. Without a change of visibility the costly layout is left out.
void SearchFilter::updateSubcodeButton() {
    const bool wanted = Code::hasChildren(data.getCodes(false));
    if (subcodeButton->IsShown() == wanted)
        return;
    subcodeButton->Show(wanted);
    reLayout();
}

// Switches between two views of the scope column: an empty scope means the whole project and shows
// the label and the hint, otherwise the canvas is shown. The labels and the canvas are never shown
// together.
void SearchFilter::updateEmptyLabels() {
    const bool empty = data.empty();
    updateHint();
    wholeProjectLabel->Show(empty);
    hintLabel->Show(empty);
    canvasPanel->Show(!empty);
    setClearButtonShown(!empty);
    scopePanel->Layout();
}

void SearchFilter::updateHint() {
    hintLabel->setLabel(scopeHintText());
}

// For changes of a title, name or colour: the set of rows stays the same, so drawing them again is
// enough and the rebuild is spared.
void SearchFilter::repaintCanvas() {
    ++repaintCount;
    getCanvas()->refresh();
}

void SearchFilter::notifyChange(bool leftItems, bool codes) {
    filterpanel::notifyChange(*this, leftItems, codes);
}

void SearchFilter::setFilterData(FilterData) {
    updateFilterCanvas();
    notifyChange(true, true);
}

// Returns a copy of the base part alone; what the search data adds to FilterData is cut off, so
// receivers see the scope and not the rest.
FilterData SearchFilter::getFilterData() const {
    return static_cast<const FilterData&>(data);
}

// Takes a new text list from outside. A list equal to the present one ends here without rebuild or
// announcement, so a listener that sends back what it was just told does not start an endless
// round. The group, AI dialog and code setters keep the same rule.
void SearchFilter::setTextFilterData(TextFilterData incoming) {
    const std::vector<std::weak_ptr<Text>> list(incoming.begin(), incoming.end());
    if (searchfilter::sameEntries(data.getTexts(), list))
        return;
    data.setTexts(list);
    setClearButtonShown(!isEmpty());
    updateFilterCanvas();
    reLayout();
    // Texts, groups and AI dialogs are announced together, since they form one ordered list; the
    // codes are untouched.
    notifyChange(true, false);
}

TextFilterData SearchFilter::getTextFilterData() const {
    return filterpanel::textsOf(data);
}

// Works like setTextFilterData: compare first, then store, redraw and announce, in this order, so
// that listeners who ask for the data get the new groups.
void SearchFilter::setGroupFilterData(GroupFilterData incoming) {
    const std::vector<std::weak_ptr<Group>> list(incoming.begin(), incoming.end());
    if (searchfilter::sameEntries(data.getGroups(), list))
        return;
    data.setGroups(list);
    setClearButtonShown(!isEmpty());
    updateFilterCanvas();
    reLayout();
    notifyChange(true, false);
}

GroupFilterData SearchFilter::getGroupFilterData() const {
    return filterpanel::groupsOf(data);
}

// Follows the same steps as the text and group setters; the announcement again covers all three
// kinds of left items.
void SearchFilter::setAIDialogFilterData(AIDialogFilterData incoming) {
    const std::vector<std::weak_ptr<AIDialog>> list(incoming.begin(), incoming.end());
    if (searchfilter::sameEntries(data.getAIDialogs(), list))
        return;
    data.setAIDialogs(list);
    setClearButtonShown(!isEmpty());
    updateFilterCanvas();
    reLayout();
    notifyChange(true, false);
}

AIDialogFilterData SearchFilter::getAIDialogFilterData() const {
    return filterpanel::dialogsOf(data);
}

// Operator and subcode rule count as part of the content: the same codes with `withSubcodes`
// switched from false to true are a change and get announced.
void SearchFilter::setCodeFilterData(CodeFilterData incoming) {
    if (filterpanel::sameCodes(data, incoming))
        return;
    data.setCodes(std::vector<std::weak_ptr<Code>>(incoming.begin(), incoming.end()));
    data.codeFilterOperator = incoming.codeFilterOperator;
    data.withSubcodes = incoming.withSubcodes;
    // The toggle shows the rule applied, also when it came from outside.
    subcodeButton->setSelected(data.withSubcodes);
    setClearButtonShown(!isEmpty());
    updateFilterCanvas();
    reLayout();
    // The left items cannot change here, so listeners to texts, groups and AI dialogs are not
    // disturbed.
    notifyChange(false, true);
}

CodeFilterData SearchFilter::getCodeFilterData() const {
    return filterpanel::codesOf(data);
}

// Resets term, options and scope. The canvas is hidden through updateEmptyLabels, but its rows are
// not rebuilt here; onButton calls update() afterwards for that.
void SearchFilter::clear() {
    data.searchTerm.clear();
    data.caseSensitive = false;
    data.wholeWord = false;
    // Keeps data and buttons in step: the word-count mode is also the one selected when the panel
    // is created.
    data.resultMode = SearchFilterResultMode::WORD_COUNT;
    searchField->reset();
    wordCountButton->setSelected(true);
    for (KaButton* button :
         std::initializer_list<KaButton*>{caseButton, wholeWordButton, wordButton, paragraphButton})
        button->setSelected(false);
    // The qualified name picks the clearing of the base class, which empties the scope; the fields
    // belonging to the search were reset one by one above.
    data.FilterData::clear();
    notifyChange(true, true);
    updateEmptyLabels();
    notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
}

void SearchFilter::showContent(bool show) {
    if (show == state.contentShown)
        return;
    state.contentShown = show;
    update();
}

// Announces real changes only, so activating an active panel sends nothing.
void SearchFilter::setActive(bool active) {
    if (active == state.active)
        return;
    state.active = active;
    notifyFilterAction(active ? FilterAction::ACTIVATE : FilterAction::DEACTIVATE);
}

// --- user input ----------------------------------------------------------------------------

wxString SearchFilter::getSearchTerm() const {
    return searchField->GetValue();
}

// With "a" in the field the term is stored and announced but the find button is disabled; with
// "ab" it becomes enabled. Listeners thus also hear of terms that are too short to search for.
void SearchFilter::onSearchStringText(wxCommandEvent& event) {
    const wxString text = searchField->GetValue();
    if (event.GetEventType() == wxEVT_TEXT_ENTER) {
        // Enter does not go through the find button, so its disabled state gives no protection
        // here and the length has to be tested again.
        if (!isSearchableTerm(text))
            return;
        data.searchTerm = text;
        notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
        startSearch();
        return;
    }
    data.searchTerm = text;
    notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
    findButton->Enable(isSearchableTerm(text));
}

// Toggles and mode buttons have already switched when their event arrives, so the cases read or
// record the new state and announce it. Changing an option does not start a search.
void SearchFilter::onButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case FIND_ID:
        startSearch();
        break;
    case CASE_ID:
        data.caseSensitive = caseButton->isSelected();
        notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
        break;
    case WHOLE_WORD_ID:
        data.wholeWord = wholeWordButton->isSelected();
        notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
        break;
    case WORD_ID:
        data.resultMode = SearchFilterResultMode::WORD;
        notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
        break;
    case WORD_COUNT_ID:
        data.resultMode = SearchFilterResultMode::WORD_COUNT;
        notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
        break;
    case PARAGRAPH_ID:
        data.resultMode = SearchFilterResultMode::PARAGRAPH;
        notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
        break;
    case SUBCODES_ID:
        data.withSubcodes = subcodeButton->isSelected();
        notifySearchFilterAction(SearchFilterAction::DATA_CHANGED);
        break;
    case CLEAR_ID:
        // Clearing hides the clear button, so the focus is moved to the search field first instead
        // of staying on a hidden control.
        if (wxWindow::FindFocus() == clearButton)
            searchField->setFocus(false);
        clear();
        update();
        break;
    case AUTOCODE_ID:
        // Hidden before the announcement, so the button cannot be pressed a second time for the
        // same result while the slots are working.
        hideAutoCodeButton();
        notifySearchFilterAction(SearchFilterAction::AUTOCODE);
        break;
    default:
        // An id not handled above is passed on to other handlers.
        event.Skip();
        break;
    }
}

// Puts the word range into the label; without preferences the number 10 is used.
void SearchFilter::updateWordCountButton() {
    const int range = mainPrefs ? mainPrefs->GetPrefInt(PREFID_SEARCHRESULT_WORDRANGE) : 10;
    wordCountButton->setLabel(wxString::Format(uiText("WORD_COUNT"), range), FontName::BUTTON,
                              wxNullColour);
}

void SearchFilter::onPreferenceEvent(wxString key, PreferenceEventType) {
    if (key != PREFID_SEARCHRESULT_WORDRANGE)
        return;
    updateWordCountButton();
    // A range with more digits changes the width of the label, so the row has to be laid out again
    // before the button is painted.
    optionsPanel->Layout();
    wordCountButton->Refresh();
}

// The hint text depends on AI_DIALOG_READ alone, so a switch of another feature is ignored.
SlotResult SearchFilter::onFeature(FeatureActionSlotData) {
    if (FeatureController::getInstance()->getLastUsedFeature() == FeatureId::AI_DIALOG_READ)
        updateEmptyLabels();
    return SlotResult::NEXT_SLOT;
}

// The key catcher exists only while the panel is shown, so a hidden panel does not receive Escape
// or other keys through it.
bool SearchFilter::Show(bool show) {
    if (show) {
        searchField->setFocus(false);
        keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
    } else {
        keyCatcher.reset();
    }
    return wxPanel::Show(show);
}

// Gets the keys caught while the panel is shown and the mouse events caught during a search.
// Escape during a running search is the one event answered with false, after setting the abort
// flag; the rest return true.
bool SearchFilter::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN || !searching)
        return true;
    if (static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_ESCAPE)
        return true;
    setAborted(true);
    return false;
}

// --- the search ----------------------------------------------------------------------------

void SearchFilter::startSearch() {
    // Blocks a second start while one is running, for example by Enter in the search field or by a
    // slot that calls back into the panel.
    if (searching)
        return;
    searching = true;
    // Declared before `release` and therefore destroyed after it, so the lock is still alive when
    // its address is passed to removeLock.
    MainLocker locker(this);
    // Released last on every way out: the main-window lock and the guard.
    struct Release {
        SearchFilter* panel;
        MainLocker* locker;
        ~Release() {
            // Looked up again instead of kept from the start, and tested for null in the same way
            // as when the lock was added.
            if (MainWindowLocks* locks = mainWindowLocks())
                locks->removeLock(locker);
            panel->searching = false;
        }
    } release{this, &locker};
    searchField->setFocus(false);
    if (MainWindowLocks* locks = mainWindowLocks())
        locks->addLock(&locker);
    // Mouse presses and releases are caught only for the length of the search; endSearch drops
    // both catchers again.
    leftDownCatcher = GlobalEventManager::catchEvents(this, wxEVT_LEFT_DOWN);
    leftUpCatcher = GlobalEventManager::catchEvents(this, wxEVT_LEFT_UP);
    try {
        // The slots have filled in the counts when this returns, which is why the auto-code button
        // can be refreshed straight after it.
        notifySearchFilterAction(SearchFilterAction::START_SEARCH);
    } catch (...) {
        // Not handled here: the catchers go and SEARCH_FINISHED is announced, then the
        // exception travels on to the boundary that started the search.
        endSearch();
        // Rethrowing unwinds `release` as well, so the window lock and the `searching` flag are
        // cleared on this way out too.
        throw;
    }
    refreshAutoCodeButton();
    Layout();
    endSearch();
}

// Shared by the normal and the failing end of a search. `searching` is still true during the
// announcement, so a slot that calls startSearch from here gets no new search.
void SearchFilter::endSearch() {
    leftDownCatcher.reset();
    leftUpCatcher.reset();
    notifySearchFilterAction(SearchFilterAction::SEARCH_FINISHED);
}

// Forgets the last result. The counts go to -1, which differs from a search that found 0, and the
// abort flag is cleared before the button is refreshed and RESET_SEARCH is announced.
void SearchFilter::resetSearch() {
    state.resultCount = -1;
    state.passageCount = -1;
    setAborted(false);
    refreshAutoCodeButton();
    notifySearchFilterAction(SearchFilterAction::RESET_SEARCH);
}

// ABORT_SEARCH is sent on the step from not aborted to aborted. Pressing Escape twice therefore
// announces it once, and clearing the flag is silent.
void SearchFilter::setAborted(bool aborted) {
    if (aborted && !state.aborted) {
        state.aborted = true;
        notifySearchFilterAction(SearchFilterAction::ABORT_SEARCH);
        return;
    }
    state.aborted = aborted;
}

void SearchFilter::refreshAutoCodeButton() {
    autoCodeButton->setLabel(wxString::Format(uiText("AUTOCODE"), state.passageCount),
                             FontName::BUTTON, wxNullColour);
    // A count of 12 shows the button with 12 in its label; 0 and the reset value -1 both hide it.
    const bool shown = state.passageCount > 0;
    if (autoCodeButton->IsShown() != shown) {
        autoCodeButton->Show(shown);
        Layout();
    }
}

void SearchFilter::hideAutoCodeButton() {
    if (!autoCodeButton->IsShown())
        return;
    autoCodeButton->Hide();
    Layout();
}

// Converts the field's pixel height back to base units and adds the padding above and below. At a
// factor of 1.5 a field of 31 pixels gives 20, as the fraction is cut off. A factor of 0 or less
// is replaced by 1.0, which avoids dividing by zero.
BaseSize<int> SearchFilter::getMinSizeBase() const {
    const double factor = getScaleFactor() > 0 ? getScaleFactor() : 1.0;
    const int field = static_cast<int>(searchField->GetSize().y / factor);
    return BaseSize<int>(field + 2 * FILTER_PADDING_TOP_BOTTOM_BASE.get(getElementStyle()));
}

// --- rows: close icons and reordering ------------------------------------------------------

SlotResult SearchFilter::onFilterItemClick(KaCanvasActionSlotData) {
    // Only a click on the close icon of a row goes further; clicks elsewhere on the canvas end
    // here and leave the scope as it is.
    const PaintedScope& scope = getCanvas()->getLeftClickScope();
    if (scope.isEmpty() || scope.getId() != PaintedEntity::CLOSE_SCOPE)
        return SlotResult::NEXT_SLOT;
    Painted* painted = scope.getReference().getPainted();
    if (auto* row = dynamic_cast<PaintedCode*>(painted)) {
        // The row holds its code weakly; if the code is already gone there is nothing to remove or
        // announce.
        if (const std::shared_ptr<Code> code = row->getCode().lock()) {
            data.removeCode(code.get());
            // The rebuild clears the canvas, so neither `row` nor `painted` may be used from here
            // on.
            updateFilterCanvas();
            notifyChange(false, true);
        }
        return SlotResult::NEXT_SLOT;
    }
    std::shared_ptr<Memoable> item;
    if (auto* text = dynamic_cast<PaintedText*>(painted)) {
        // Locking first does two things: it keeps the object alive through the removal, and a
        // non-null `item` later tells that a rebuild and an announcement are due.
        if ((item = text->getText().lock()))
            data.removeText(text->getText());
    } else if (auto* group = dynamic_cast<PaintedGroup*>(painted)) {
        if ((item = group->getGroup().lock()))
            data.removeGroup(group->getGroup());
    } else if (auto* dialog = dynamic_cast<PaintedAIDialog*>(painted)) {
        if ((item = dialog->getDialog().lock()))
            data.removeAIDialog(dialog->getDialog());
    }
    if (item) {
        updateFilterCanvas();
        notifyChange(true, false);
    }
    return SlotResult::NEXT_SLOT;
}

// Moves a dragged row beside the row it was dropped at. Until a move has succeeded, each failed
// test leaves order and search result as they were.
SlotResult SearchFilter::onInternalDropFinished(DropTargetActionSlotData) {
    const std::any& dragData = dropTarget->getInternalData();
    // The pointer form of any_cast returns null for a different payload type instead of throwing,
    // and the object itself may have died during the drag; both cases end at the test below.
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragData);
    const std::shared_ptr<Memoable> dragged = weak ? weak->lock() : nullptr;
    if (!dragged)
        return SlotResult::NEXT_SLOT;
    const DropPosition& position = dropTarget->getDropPosition();
    if (!position.isValid())
        return SlotResult::NEXT_SLOT;
    auto* neighbourRow =
        dynamic_cast<PaintedEntity*>(position.getNeighbor().getReference().getPainted());
    const std::shared_ptr<Memoable> neighbour =
        neighbourRow ? neighbourRow->getMemoableShPtr() : nullptr;
    if (!neighbour)
        return SlotResult::NEXT_SLOT;
    const RelativePosition relation = position.getRelativeToNeighbor();
    bool found = false;
    const auto draggedCode = std::dynamic_pointer_cast<Code>(dragged);
    const auto neighbourCode = std::dynamic_pointer_cast<Code>(neighbour);
    // Codes and left items are kept in separate lists, so a code can move beside a code and a left
    // item beside a left item. A mixed pair matches neither branch and `found` stays false.
    if (draggedCode && neighbourCode) {
        // The move is done on a copy without expired entries, which is written back only on
        // success; dead entries leave the stored list at the same time.
        std::vector<std::shared_ptr<Code>> codes = searchfilter::liveEntries(data.getCodes(false));
        found =
            searchfilter::moveBeside<Code>(codes, draggedCode.get(), neighbourCode.get(), relation);
        if (found)
            data.setCodes(codes);
    } else if (SearchFilterDropPositionFinder::isLeftItemType(dragged) &&
               SearchFilterDropPositionFinder::isLeftItemType(neighbour)) {
        // Texts, groups and AI dialogs share one order, so a text may be placed between two
        // groups.
        std::vector<std::shared_ptr<Memoable>> order =
            searchfilter::liveEntries(data.getTextAndGroups());
        found = searchfilter::moveBeside<Memoable>(order, dragged.get(), neighbour.get(), relation);
        if (found)
            data.setLeftItemsOrder(order);
    }
    if (!found)
        return SlotResult::NEXT_SLOT;
    updateFilterCanvas();
    notifyChange(true, true);
    // The last result belongs to the old order, so its counts are dropped and the auto-code button
    // disappears with them.
    resetSearch();
    return SlotResult::NEXT_SLOT;
}

// --- the project ---------------------------------------------------------------------------

void SearchFilter::afterCreateDocument(Document* document) {
    // Without listed texts a new text can alter what the filter covers, although no row changes,
    // so it is announced without a rebuild. Once texts are listed, the new one is not among them
    // and nothing needs to be said.
    if (dynamic_cast<Text*>(document) && data.textsEmpty())
        notifyChange(true, false);
}

// The title is the one property acted on here, and a new title needs no announcement because the
// scope still holds the same texts.
void SearchFilter::afterUpdateDocument(const DocumentChangeEvent& event) {
    if (event.getProperty() != DocumentProperty::TITLE)
        return;
    const auto* text = dynamic_cast<const Text*>(event.getDocument());
    if (text && filterpanel::isLiveEntry(data.getTexts(), text))
        repaintCanvas();
}

// Runs before the deletion, while the registry can still supply the shared pointer needed for the
// removal. A text that was not listed makes removeText return false, and the panel stays quiet.
void SearchFilter::beforeDeleteDocument(Document* document) {
    const auto text = std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(document));
    if (!text || !data.removeText(text))
        return;
    updateFilterCanvas();
    reLayout();
    notifyChange(true, false);
}

// As with documents, the group is taken out before it disappears, and only a group that was listed
// leads to a rebuild and an announcement.
void SearchFilter::beforeDeleteGroup(Group* group) {
    const std::shared_ptr<Group> shared = GroupRegistry::getGroup(group);
    if (!shared || !data.removeGroup(shared))
        return;
    updateFilterCanvas();
    notifyChange(true, false);
}

// The action names its project, and it has to be the active one; a deletion in another project
// must not touch this scope.
SlotResult SearchFilter::beforeDeleteAIDialog(AIDialogActionData action) {
    const std::shared_ptr<AIDialog> dialog = action.item;
    if (!dialog || !action.getProject() || action.getProject() != Project::getActiveProject())
        return SlotResult::NEXT_SLOT;
    if (!data.removeAIDialog(dialog))
        return SlotResult::NEXT_SLOT;
    updateFilterCanvas();
    reLayout();
    notifyChange(true, false);
    return SlotResult::NEXT_SLOT;
}

SlotResult SearchFilter::afterAIDialogModified(AIDialogActionData action) {
    const std::shared_ptr<AIDialog> dialog = action.item;
    if (!dialog || !action.getProject() || action.getProject() != Project::getActiveProject())
        return SlotResult::NEXT_SLOT;
    // A modified dialog keeps its place in the scope, so its row is merely drawn again, and only
    // if it is listed.
    if (!data.aidialogsEmpty() && filterpanel::isLiveEntry(data.getAIDialogs(), dialog.get()))
        repaintCanvas();
    return SlotResult::NEXT_SLOT;
}

// A listed code is removed before it dies; for one that is not listed, removeCode returns false
// and no one is notified.
void SearchFilter::beforeDeleteCode(Code* code) {
    if (!code || !data.removeCode(code))
        return;
    updateFilterCanvas();
    notifyChange(false, true);
}

// With the subcode rule on, a new code below a listed one widens what the filter matches although
// the list stays the same. Without the rule a new code cannot matter here.
void SearchFilter::afterCreateCode(Code* code) {
    if (!code || !data.withSubcodes)
        return;
    for (const std::shared_ptr<Code>& listed : searchfilter::liveEntries(data.getCodes(false))) {
        if (!code->isDescendantOf(listed.get()))
            continue;
        // The listed code may just have received its first child, in which case the rebuild makes
        // the subcode toggle appear.
        updateFilterCanvas();
        notifyChange(false, true);
    }
}

void SearchFilter::afterUpdateCode(Code* code, Code::Property property) {
    // Gained or lost children change the codes matched when subcodes are included, so listeners
    // are told; colour and name below affect the look alone.
    if (property == Code::CHILDREN) {
        if (data.withSubcodes) {
            updateFilterCanvas();
            notifyChange(false, true);
        }
        return;
    }
    if (property != Code::COLOUR && property != Code::NAME)
        return;
    // The registry supplies the shared object for the plain pointer; an unknown code and the
    // NullCode placeholder are both ruled out before the list is searched.
    const std::shared_ptr<Code> shared = CodeRegistry::getCode(code);
    if (shared && !dynamic_cast<const NullCode*>(shared.get()) &&
        filterpanel::isLiveEntry(data.getCodes(false), shared.get()))
        repaintCanvas();
}

// New members change which texts the group brings into the scope, so they are announced; a new
// name is only painted. A group that has expired or is not listed is ignored.
void SearchFilter::afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) {
    const std::shared_ptr<Group> shared = group.lock();
    if (!shared || !filterpanel::isLiveEntry(data.getGroups(), shared.get()))
        return;
    if (property == Group::MEMBERS) {
        updateFilterCanvas();
        notifyChange(true, false);
    } else if (property == Group::NAME) {
        repaintCanvas();
    }
}
