/*
 * Shows and edits a filter held as one record, `data`: sources (texts, groups and AI dialogs) on
 * the left canvas, codes on the right one. Setters, clicks on close icons, drops and deletions in
 * the project change the record first, then rebuild the affected canvas, then announce the change,
 * so a subscriber that reads the panel back finds the new state. The hint shown in place of an
 * empty list depends on whether the other list is empty too, which is why a change on one side
 * also refreshes the hint of the other. `create` runs the set-up steps in the order they depend on
 * each other, and the destructor cuts off outside callers before the child windows go.
 */
#include "filters/SelectiveFilter.h"

#include "analysis/SearchFilterData.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DataItem.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropTarget.h"
#include "dnd/EntityDropSourceFactory.h"
#include "dnd/InternalDropDataValidator.h"
#include "dnd/ListDropPositionFinders.h"
#include "dropdowns/DropDownCtrl.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "filters/FilterPanelSupport.h"
#include "gui/DropDownOption.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "gui/StyleSets.h"
#include "gui/Themeable.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedBoxSizer.h"
#include "prefs/FeatureController.h"
#include "uitexts/UiTexts.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <any>

namespace {

using OperatorOption = TypedDropDownOption<CodeFilterOperator>;

/// The header text: the label alone, or with the count in brackets.
wxString headerText(const char* key, int count) {
    // The count is appended in every case, so both callers choose the bare label themselves while
    // their list is empty. Three listed codes give the label followed by " (3)".
    return wxString::Format("%s (%d)", uiText(key), count);
}

/// The item carried by a finished internal drop and the item of the row it landed beside, when
/// both are alive; nulls otherwise.
struct DropItems {
    // Strong references, so that neither item can die while a drop handler reorders its list.
    std::shared_ptr<Memoable> dragged;
    std::shared_ptr<Memoable> neighbour;
    RelativePosition relation = RelativePosition::NONE;
};
// Yields both items or neither: each failed step returns a fresh, empty result, also when
// `dragged` has already been found. The handlers can therefore take a set `dragged` as proof of a
// set `neighbour`.
DropItems dropItems(const DropTarget& target) {
    DropItems items;
    const std::any& dragData = target.getInternalData();
    // The pointer form of `any_cast` gives null for a payload of another type instead of throwing.
    // The type must be exactly the one the validator in `makeCanvasPanel` is made for.
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragData);
    // The lock fails when the item was deleted during the drag; the drop then counts as none.
    if (!weak || !(items.dragged = weak->lock()))
        return {};
    const DropPosition& position = target.getDropPosition();
    if (!position.isValid())
        return {};
    // The code canvas also holds the host of the operator control, which is a plain `Painted` and
    // no entity row. The cast turns such a neighbour into an empty result.
    auto* row = dynamic_cast<PaintedEntity*>(position.getNeighbor().getReference().getPainted());
    if (!row || !(items.neighbour = row->getMemoableShPtr()))
        return {};
    items.relation = position.getRelativeToNeighbor();
    return items;
}

} // namespace

// Makes just the bare window and the empty holder of registrations. Most methods use child
// controls without a null check, so panels have to come from `create`, which makes these children.
SelectiveFilter::SelectiveFilter(wxWindow* parent, const wxString& title, int sourcesDropId,
                                 int codesDropId)
    : wxPanel(parent, PANEL_ID, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()), title(title),
      sourcesDropId(sourcesDropId), codesDropId(codesDropId),
      registrations(std::make_unique<FilterPanelRegistrations>()) {}

// Builds a complete panel. The parent window owns it, as wxWidgets does with child windows, so the
// caller holds a plain pointer.
SelectiveFilter* SelectiveFilter::create(wxWindow* parent, const wxString& title, int sourcesDropId,
                                         int codesDropId) {
    auto* panel = new SelectiveFilter(parent, title, sourcesDropId, codesDropId);
    panel->SetBackgroundColour(EDITOR_FILTER_BG);
    panel->initControllers();
    // The order is binding: `connectComponents` uses the canvases and drop targets made here, and
    // `initComponents` fills canvases that must exist by then.
    panel->createComponents();
    panel->connectComponents();
    panel->initComponents();
    panel->initialized = true;
    panel->ready = true;
    return panel;
}

SelectiveFilter::~SelectiveFilter() {
    // Every registration ends here, so that nothing calls a dead panel afterwards.
    registrations->end();
    // Slots on the canvases and drop targets are released while these objects still exist;
    // `DestroyChildren` below takes them away.
    connections.clear();
    // The children's handlers and slots are this panel's members: they go while it still is one.
    operatorCtrl = nullptr;
    DestroyChildren();
}

// --- construction --------------------------------------------------------------------------

void SelectiveFilter::createComponents() {
    sourcesHeader = new KaExtendedLabel(this, uiText("SOURCE_MANAGER_LABEL"));
    codesHeader = new KaExtendedLabel(this, uiText("CODE_MANAGER_LABEL"));
    for (KaExtendedLabel* header : {sourcesHeader, codesHeader}) {
        header->SetBackgroundColour(EDITOR_FILTER_BG);
        header->SetDoubleBuffered(true);
    }
    // Holds the two columns alone, so that swapping a hint for its canvas needs a layout of this
    // panel and not of the headers and buttons.
    innerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    innerPanel->SetBackgroundColour(EDITOR_FILTER_BG);

    // The canvas panels below receive the sizer styles as pointers, so the styles must be defined
    // before `makeCanvasPanel` is called.
    defineStyles();

    sourcesHint = new KaExtendedLabel(innerPanel, uiText("FILTER_ALL_TEXTS_LABEL"));
    sourcesHint->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    sourcesCanvasPanel = makeCanvasPanel(innerPanel, 0, sourcesSizerStyles, sourcesDropId, false);
    codesHint = new KaExtendedLabel(innerPanel, uiText("FILTER_ALL_CODES_LABEL"));
    codesCanvasPanel = makeCanvasPanel(innerPanel, 3, codesSizerStyles, codesDropId, true);
    for (KaExtendedLabel* hint : {sourcesHint, codesHint}) {
        hint->setFont(FontName::FILTER_TEXT);
        hint->setMultiline(true);
        hint->setExpandedBySizer(true);
    }

    textsAsGroupButton = KaButton::createLabelButton(this, TEXTS_AS_GROUP_ID,
                                                     uiText("TEXTS_AS_GROUP"), Theme::LIGHT_BUTTON);
    passagesButton = KaButton::createLabelButton(this, PASSAGES_ID, uiText("PASSAGES_AS_CODINGS"),
                                                 Theme::LIGHT_BUTTON);
    subcodeButton = KaButton::createLabelButton(this, SUBCODES_ID, uiText("WITH_SUBCODES"),
                                                Theme::LIGHT_BUTTON);
    // As a toggle the button keeps a selected state of its own. `onButton` copies it into
    // `data.withSubcodes`, and changes from outside are written back with `setSelected`.
    subcodeButton->enableToggleButton(true);
    clearButton =
        KaButton::createLabelButton(this, CLEAR_ID, uiText("RESET_FILTER"), Theme::LIGHT_BUTTON);

    // Comes last because the sizers take up every control made above.
    layoutComponents();
}

// Builds one list: scrollable canvas, vertical root sizer, drag source and drop target. `codes`
// selects the drop position finder and which of the two drop target fields is filled; everything
// else is the same for both lists.
KaCanvasPanel* SelectiveFilter::makeCanvasPanel(wxWindow* parent, int rootId, Styles* sizerStyles,
                                                int dropId, bool codes) {
    auto* panel = new KaCanvasPanel(parent, wxID_ANY);
    panel->SetBackgroundColour(EDITOR_FILTER_BG);
    panel->setPickerClr(FILTER_SCROLLBAR_PICKER_CLR);
    ScrollBar* vBar = panel->getVScrollBar();
    // The strip for the bar stays reserved even when nothing scrolls, so rows keep their width as
    // the list grows. `layoutComponents` counts on this strip.
    vBar->setReserveSpace(true);
    vBar->setWidth(FILTER_SCROLLBAR_WIDTH, FILTER_SCROLLBAR_PICKER_WIDTH);
    vBar->Show();
    panel->getHScrollBar()->setReserveSpace(false);
    KaCanvas* canvas = panel->getCanvas();
    canvas->SetBackgroundColour(EDITOR_FILTER_BG);
    canvas->setVirtualToClientWidth(true);
    auto* root = PaintedBoxSizer::create(sizerStyles, 20, wxVERTICAL, true);
    root->setBusinessId(rootId);
    // The root sizer has to outlive `canvas->clear()`: each rebuild clears the canvas and then
    // adds its rows to `getSizer()` without setting a new one.
    root->setDisposable(false);
    canvas->setSizer(root);
    canvas->setDropSourceFactory(std::make_unique<EntityDropSourceFactory>(dropId));
    // The finder for codes gets a function instead of a copy of the list, because the list changes
    // between drags and the positions must fit the current one. The function uses this panel,
    // which the canvas and its drop target do not outlive.
    std::unique_ptr<ListDropPositionFinder> finder;
    if (codes)
        finder = std::make_unique<SelectiveFilterCodeDropPositionFinder>(
            canvas, [this] { return data.getCodes(false); }, false);
    else
        finder = std::make_unique<SearchFilterDropPositionFinder>(canvas);
    auto target = std::make_unique<DropTarget>(canvas, std::move(finder));
    // This is the id the canvas's own drag source was given above. With different ids for the two
    // lists, a source row cannot be dropped among the codes, nor a code among the sources.
    target->addAllowedDropSource(dropId);
    target->addInternalValidator(
        std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
    target->setDropIndicator(std::make_unique<LineDropIndicator>(canvas));
    (codes ? codesDropTarget : sourcesDropTarget) = target.get();
    // `SetDropTarget` hands ownership to the canvas. The field set just before is a plain pointer
    // and is valid as long as the canvas keeps this target.
    canvas->SetDropTarget(target.release());
    return panel;
}

void SelectiveFilter::defineStyles() {
    const FilterRowStyles rows = FilterRowStyles::define(*this, true);
    entityStyles = rows.entity;
    groupStyles = rows.group;
    aiCodeStyles = rows.aiCode;
    // Each list gets a style object of its own, though with equal settings. `addStyles` takes over
    // the object and hands back the plain pointer kept in the field.
    for (Styles** sizer : {&sourcesSizerStyles, &codesSizerStyles}) {
        *sizer = addStyles(std::make_unique<Styles>());
        (*sizer)->setScaledSpace(FILTER_ITEM_SPACE_BASE);
        (*sizer)->setDropMoveAllowed(true);
        (*sizer)->setShared(true);
    }
}

void SelectiveFilter::layoutComponents() {
    sourcesHeader->setFont(FontName::FILTER_LABEL);
    codesHeader->setFont(FontName::FILTER_LABEL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->Add(sourcesHeader, 1);
    addScalableSpacer(headerRow, FILTER_AREA_SPACE_BASE);
    headerRow->Add(codesHeader, 1);
    // The right border equals the width of the scroll bar, so that the headers end where the rows
    // below them end and not above the bar.
    addScalableBorderItem(column->Add(headerRow, 0, wxEXPAND | wxRIGHT, 0), FILTER_SCROLLBAR_WIDTH);
    addScalableSpacer(column, FILTER_LABEL_MARGIN_BOTTOM_BASE);

    auto* innerRow = new wxBoxSizer(wxHORIZONTAL);
    auto* sourcesColumn = new wxBoxSizer(wxVERTICAL);
    // Hint and canvas share one column. The rebuild methods show exactly one of them, and a sizer
    // gives no room to a hidden window.
    sourcesColumn->Add(sourcesHint, 0, wxEXPAND);
    sourcesColumn->Add(sourcesCanvasPanel, 1, wxEXPAND);
    innerRow->Add(sourcesColumn, 1, wxEXPAND);
    // The gap is reduced by the bar the left canvas already reserves, which keeps both rows
    // aligned under their headers. With a width of 300, a gap of 20 and a bar of 10, each header
    // gets (300 - 10 - 20) / 2 = 135 and the second starts at 155. Each column gets (300 - 10) / 2
    // = 145, of which 135 are left for rows, and the second starts at 145 + 10 = 155.
    addScalableSpacer(innerRow, FILTER_AREA_SPACE_BASE - FILTER_SCROLLBAR_WIDTH);
    auto* codesColumn = new wxBoxSizer(wxVERTICAL);
    codesColumn->Add(codesHint, 0, wxEXPAND);
    codesColumn->Add(codesCanvasPanel, 1, wxEXPAND);
    innerRow->Add(codesColumn, 1, wxEXPAND);
    innerPanel->SetSizer(innerRow);
    column->Add(innerPanel, 1, wxEXPAND);
    addScalableSpacer(column, FILTER_AREA_SPACE_BASE);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddStretchSpacer(1);
    for (KaButton* button : {textsAsGroupButton, passagesButton, subcodeButton})
        addScalableBorderItem(buttonRow->Add(button, 0, wxRIGHT, 0), BUTTON_SPACE_BASE);
    buttonRow->Add(clearButton, 0);
    addScalableBorderItem(column->Add(buttonRow, 0, wxEXPAND | wxRIGHT, 0), FILTER_SCROLLBAR_WIDTH);
    SetSizer(column);
    // Runs after all spacers and borders have been registered: they were added with a border of 0
    // and get their pixels from the base sizes here.
    updatePPI();
}

void SelectiveFilter::connectComponents() {
    for (int id : {CLEAR_ID, SUBCODES_ID, PASSAGES_ID, TEXTS_AS_GROUP_ID})
        Bind(wxEVT_BUTTON, &SelectiveFilter::onButton, this, id);
    // The operator control comes and goes with the number of codes. Binding on the panel by id
    // covers each new one, because command events travel up from the control through its parents.
    Bind(wxEVT_TEXT, &SelectiveFilter::onButton, this, OPERATOR_ID);
    registrations->addToFilterManagers(this);
    connections += getSourcesCanvas()->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &SelectiveFilter::onLeftCanvasClick, this);
    connections += getCodesCanvas()->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &SelectiveFilter::onCodeCanvasClick, this);
    if (sourcesDropTarget)
        connections += sourcesDropTarget->connectDropTargetAction(
            DropTargetAction::INTERNAL_DROP_FINISHED, &SelectiveFilter::onLeftDropFinished, this);
    if (codesDropTarget)
        connections += codesDropTarget->connectDropTargetAction(
            DropTargetAction::INTERNAL_DROP_FINISHED, &SelectiveFilter::onCodeDropFinished, this);
    // Made through `registrations`, whose `end` in the destructor undoes them together with the
    // filter managers and the AI dialog deletions.
    registrations->observeRegistries(this, this, this);
    registrations->observeAIDialogDeletions(this, &SelectiveFilter::beforeDeleteAIDialog);
    FeatureController* features = FeatureController::getInstance();
    // Enabling and disabling share one slot, since the slot reads the present state from the
    // controller anyway.
    connections += features->connectFeatureAction(FeatureAction::FEATURE_ENABLED,
                                                  &SelectiveFilter::onFeature, this);
    connections += features->connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                  &SelectiveFilter::onFeature, this);
}

void SelectiveFilter::initComponents() {
    // The toggle starts showing the flag, like after every later change of the flag.
    subcodeButton->setSelected(data.withSubcodes);
    update();
}

// --- content and layout --------------------------------------------------------------------

KaCanvas* SelectiveFilter::getSourcesCanvas() const {
    return sourcesCanvasPanel ? sourcesCanvasPanel->getCanvas() : nullptr;
}

KaCanvas* SelectiveFilter::getCodesCanvas() const {
    return codesCanvasPanel ? codesCanvasPanel->getCanvas() : nullptr;
}

bool SelectiveFilter::isEmpty() const {
    return data.empty();
}

// Does no layout of its own; each caller follows with `reLayout`, without which the button row
// would keep its old arrangement.
void SelectiveFilter::setClearButtonShown(bool shown) {
    if (clearButton->IsShown() != shown)
        clearButton->Show(shown);
}

// Brings everything shown in line with `data` and announces nothing, so it can be called without
// setting off subscribers.
void SelectiveFilter::update() {
    setClearButtonShown(!isEmpty());
    updateTextCanvas();
    updateCodeCanvases();
    reLayout();
}

void SelectiveFilter::reLayout() {
    Layout();
    Refresh();
}

// The number comes from `allSourcesSize` and not from the rows, so it can change while the rows
// stay the same. `afterUpdateGroup` calls this when the members of a listed group change.
void SelectiveFilter::setSourcesHeader() {
    sourcesHeader->setLabel(data.leftItemsEmpty()
                                ? uiText("SOURCE_MANAGER_LABEL")
                                : headerText("SOURCE_MANAGER_LABEL", data.allSourcesSize()));
}

// Rebuilds the left list from scratch, then whatever depends on it: the header count, two of the
// buttons and the layout. The hint is worded only while it is visible, that is, with an empty
// list.
void SelectiveFilter::updateTextCanvas() {
    ++sourcesRebuilds;
    KaCanvas* canvas = getSourcesCanvas();
    canvas->clear();
    if (data.leftItemsEmpty()) {
        sourcesCanvasPanel->layout();
        sourcesHint->Show();
        sourcesCanvasPanel->Hide();
        updateSourcesHint();
    } else {
        PaintedSizer* root = canvas->getSizer();
        for (const std::weak_ptr<Memoable>& entry : data.getTextAndGroups()) {
            // The record holds weak pointers. The lock keeps the item alive while its row is made.
            const std::shared_ptr<Memoable> item = entry.lock();
            PaintedEntity* row = nullptr;
            if (auto text = std::dynamic_pointer_cast<Text>(item))
                row = new PaintedText(entityStyles, text, true);
            else if (auto group = std::dynamic_pointer_cast<Group>(item))
                row = new PaintedGroup(groupStyles, group, true);
            else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(item))
                row = new PaintedAIDialog(aiCodeStyles, dialog, true);
            // An expired entry gives a null item, all three casts fail and the entry is passed
            // over. A kind of source without a branch above would vanish from the list in the same
            // way.
            if (!row)
                continue;
            // The cast is not checked: it relies on each of the three kinds being a `DataItem`. A
            // new kind added above must be one too.
            row->setBusinessId(std::dynamic_pointer_cast<DataItem>(item)->getId());
            root->addPainted(row);
        }
        sourcesCanvasPanel->layout();
        sourcesHint->Hide();
        sourcesCanvasPanel->Show();
    }
    setSourcesHeader();
    updateTextsAsGroupButton();
    updatePassagesButton();
    // A sizer hands out space anew only on a layout, so the swap of hint and canvas takes effect
    // here.
    innerPanel->Layout();
}

void SelectiveFilter::updateCodeCanvases() {
    ++codesRebuilds;
    // Frozen so that the rows and the operator control appear together.
    Freeze();
    // Runs for an empty list as well, because it clears the old rows and retires the operator
    // control.
    updateCodeCanvas();
    if (data.codesEmpty()) {
        codesHint->Show();
        codesCanvasPanel->Hide();
        updateCodesHint();
        codesHeader->setLabel(uiText("CODE_MANAGER_LABEL"));
    } else {
        codesHint->Hide();
        codesCanvasPanel->Show();
        codesHeader->setLabel(
            headerText("CODE_MANAGER_LABEL", static_cast<int>(data.getCodes(false).size())));
    }
    innerPanel->Layout();
    updateSubcodeButton();
    updatePassagesButton();
    // Each `Freeze` needs its `Thaw`. A return added in between would leave the panel without
    // repainting.
    Thaw();
}

void SelectiveFilter::updateCodeCanvas() {
    KaCanvas* canvas = getCodesCanvas();
    canvas->clear();
    const std::vector<std::weak_ptr<Code>> codes = data.getCodes(false);
    // With fewer than two codes there is nothing to combine, so the control goes. The operator in
    // `data` stays as it is and is preselected when a second code arrives.
    if (codes.size() < 2)
        clearOperatorSelection();
    else
        ensureOperatorSelection();
    PaintedSizer* root = canvas->getSizer();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::shared_ptr<Code> code = codes[i].lock();
        if (!code)
            continue;
        // `PaintedAIMemoCode` is a `PaintedCode` too, so the cast in `onCodeCanvasClick` finds
        // rows of both kinds.
        PaintedCode* row = dynamic_cast<const AllAIMemoCode*>(code.get())
                               ? new PaintedAIMemoCode(aiCodeStyles, code, true)
                               : new PaintedCode(entityStyles, code, true);
        row->setBusinessId(code->getId());
        root->addPainted(row);
        // One control stands for the whole list and sits below the first row. Live codes A, B and
        // C give the rows A, operator, B, C.
        if (i == 0 && operatorCtrl) {
            // The control is a real window; this painted host gives it a place among the painted
            // rows, so the sizer positions it with them.
            auto* host = new Painted(operatorCtrl);
            host->getStyles()->setExpand(true);
            host->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
            root->addPainted(host);
        }
    }
    codesCanvasPanel->layout();
}

// Leaves a control that already shows the operator in `data` untouched and otherwise makes a new
// one. If OR is shown and a record with AND comes in, the OR control is retired and one with AND
// preselected takes its place.
void SelectiveFilter::ensureOperatorSelection() {
    if (data.getCodes(false).size() < 2)
        return;
    if (operatorCtrl) {
        const auto* selected =
            dynamic_cast<const OperatorOption*>(operatorCtrl->getSelectedOption());
        // This is also the case after the user's own choice: `onButton` has stored the new value
        // by then, so a rebuild set off by the announcement keeps the control that is still
        // handling its event.
        if (selected && selected->getValue() == data.codeFilterOperator)
            return;
        clearOperatorSelection();
    }
    DropDownCtrl::Options options;
    DropDownOption* preselected = nullptr;
    const std::pair<CodeFilterOperator, const char*> entries[] = {
        {CodeFilterOperator::OR, "FILTER_OP_OR"},
        {CodeFilterOperator::AND, "FILTER_OP_AND"},
        {CodeFilterOperator::NAND, "FILTER_OP_NAND"}};
    for (const auto& [value, key] : entries) {
        options.push_back(std::make_unique<OperatorOption>(uiText(key), wxString(), value));
        // The address stays valid while the vector grows and when it is moved into the control,
        // because each option is an object of its own on the heap.
        if (value == data.codeFilterOperator)
            preselected = options.back().get();
    }
    operatorCtrl = new DropDownCtrl(getCodesCanvas(), OPERATOR_ID, std::move(options), preselected,
                                    ITEM_HEIGHT_BASE);
    operatorCtrl->createComponents();
    operatorCtrl->connectComponents();
    operatorCtrl->initComponents();
    operatorCtrl->setButtonImageSizeBase(FILTER_ITEM_IMAGE_SIZE_BASE);
    operatorCtrl->setBorder(false);
    operatorCtrl->setFont(FontName::ENTITY);
    ++operatorCreations;
}

void SelectiveFilter::clearOperatorSelection() {
    if (!operatorCtrl)
        return;
    DropDownCtrl* ctrl = operatorCtrl;
    // Cleared first, so that from here on the panel counts as having no operator control and
    // `ensureOperatorSelection` can make the next one while this one still waits for its end.
    operatorCtrl = nullptr;
    // The control may be the one whose commit led here (a subscriber of the change set another
    // operator): it goes once its events have returned. Hidden meanwhile; a panel destroyed
    // first takes it along.
    ctrl->Hide();
    // Without an application object there is nobody to delete the control later, so it is
    // destroyed at once.
    if (wxTheApp)
        wxTheApp->ScheduleForDestruction(ctrl);
    else
        ctrl->Destroy();
}

// Codes listed but no sources: the hint uses the text for all texts. Both lists empty: it uses one
// of two other texts, depending on whether AI dialogs can be read. Calling this while the hint is
// hidden does no harm, as it is worded again before it is shown.
void SelectiveFilter::updateSourcesHint() {
    const char* key = "FILTER_ALL_TEXTS_LABEL";
    if (data.codesEmpty())
        key = FeatureController::getInstance()->isFeatureEnabled(FeatureId::AI_DIALOG_READ)
                  ? "FILTER_TEXTS_AND_GROUPS_WITH_AI"
                  : "FILTER_TEXTS_AND_GROUPS";
    sourcesHint->setLabel(uiText(key), true);
    sourcesHint->Refresh();
}

// Mirror image of `updateSourcesHint`: the wording depends on whether the left list is empty.
void SelectiveFilter::updateCodesHint() {
    codesHint->setLabel(uiText(data.leftItemsEmpty() ? "FILTER_CODES" : "FILTER_ALL_CODES_LABEL"),
                        true);
}

// The toggle has a meaning only if a listed code has children. The layout is redone just when the
// visibility changes.
void SelectiveFilter::updateSubcodeButton() {
    const bool wanted = Code::hasChildren(data.getCodes(false));
    if (subcodeButton->IsShown() == wanted)
        return;
    subcodeButton->Show(wanted);
    reLayout();
}

// Both flags must be set, and the filter needs a code plus something to combine it with. One code
// alone hides the button; one code with a text shows it, and so do two codes without any source.
void SelectiveFilter::updatePassagesButton() {
    const std::size_t codes = data.getCodes(false).size();
    const bool wanted = state.passagesAsCodings && state.passagesInFilter && codes > 0 &&
                        (codes >= 2 || !data.leftItemsEmpty());
    if (passagesButton->IsShown() == wanted)
        return;
    passagesButton->Show(wanted);
    Layout();
}

void SelectiveFilter::updateTextsAsGroupButton() {
    const bool wanted = state.textsAsGroup && !data.textsEmpty();
    if (textsAsGroupButton->IsShown() == wanted)
        return;
    textsAsGroupButton->Show(wanted);
    Layout();
}

// Enough when a listed item merely changes its name or colour: the rows and their order stay, so
// none has to be made anew.
void SelectiveFilter::repaint(KaCanvas* canvas) {
    ++repaints;
    canvas->refresh();
}

void SelectiveFilter::notifyChange(bool texts, bool codes) {
    filterpanel::notifyChange(*this, texts, codes);
}

// Setting the present state again announces nothing, so subscribers see ACTIVATE and DEACTIVATE in
// turns.
void SelectiveFilter::setActive(bool active) {
    if (active == state.active)
        return;
    state.active = active;
    notifyFilterAction(active ? FilterAction::ACTIVATE : FilterAction::DEACTIVATE);
}

void SelectiveFilter::enableTextsAsGroup(bool enable) {
    if (enable == state.textsAsGroup)
        return;
    state.textsAsGroup = enable;
    updateTextsAsGroupButton();
    Layout();
}

void SelectiveFilter::enablePassagesAsCodings(bool enable) {
    if (enable == state.passagesAsCodings)
        return;
    state.passagesAsCodings = enable;
    updatePassagesButton();
    Layout();
}

void SelectiveFilter::setPassagesInFilter(bool inFilter) {
    if (inFilter == state.passagesInFilter)
        return;
    state.passagesInFilter = inFilter;
    updatePassagesButton();
}

BaseSize<int> SelectiveFilter::getMinSizeBase() const {
    // A factor of 0 or less is replaced by 1, which keeps the division below valid.
    const double factor = getScaleFactor() > 0 ? getScaleFactor() : 1.0;
    // Turns pixels back into an unscaled size and drops the fraction: a header of 31 pixels at a
    // factor of 1.5 gives 20. The padding added next is a base value already.
    const int header = static_cast<int>(sourcesHeader->GetBestSize().y / factor);
    return BaseSize<int>(header + 2 * FILTER_PADDING_TOP_BOTTOM_BASE.get(getElementStyle()));
}

// Announces just the sides that held something and then FILTER_CHANGED once. With both lists empty
// it returns without a word.
void SelectiveFilter::clear() {
    if (data.leftItemsEmpty()) {
        if (data.codesEmpty())
            return;
        data.clearCodes();
        updateCodeCanvases();
        notifyCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED);
    } else {
        data.clearTexts();
        data.clearGroups();
        data.clearAIDialogs();
        updateTextCanvas();
        notifyTextFilterAction(TextFilterAction::TEXT_SELECTION_CHANGED);
        notifyGroupFilterAction(GroupFilterAction::GROUP_SELECTION_CHANGED);
        notifyAIDialogFilterAction(AIDialogFilterAction::AIDIALOG_SELECTION_CHANGED);
        // The codes go after the three left kinds have been announced, so a subscriber to one of
        // those still reads the old codes at that moment.
        if (!data.codesEmpty()) {
            data.clearCodes();
            updateCodeCanvases();
            notifyCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED);
        }
    }
    reLayout();
    notifyFilterAction(FilterAction::FILTER_CHANGED);
}

// --- records from outside ------------------------------------------------------------------

void SelectiveFilter::setFilterData(FilterData incoming) {
    // An equal record ends here. Two parties that hand the record back and forth thus come to rest
    // instead of announcing without end.
    if (incoming == data)
        return;
    data = incoming;
    // The toggle shows the rule applied, also when it came from outside.
    subcodeButton->setSelected(data.withSubcodes);
    updateTextCanvas();
    updateCodeCanvases();
    notifyChange(true, true);
}

FilterData SelectiveFilter::getFilterData() const {
    return data;
}

// Common end of the three setters for left items. The announcement comes last, when canvas, hint
// and clear button already show the new list, and it leaves the codes out.
void SelectiveFilter::afterLeftItemsSet() {
    setClearButtonShown(!isEmpty());
    updateTextCanvas();
    updateCodesHint();
    reLayout();
    notifyChange(true, false);
}

void SelectiveFilter::setTextFilterData(TextFilterData incoming) {
    const std::vector<std::weak_ptr<Text>> list(incoming.begin(), incoming.end());
    // An unchanged list causes neither a rebuild nor an announcement, so a controller may write
    // back what it has just read.
    if (searchfilter::sameEntries(data.getTexts(), list))
        return;
    data.setTexts(list);
    afterLeftItemsSet();
}

TextFilterData SelectiveFilter::getTextFilterData() const {
    return filterpanel::textsOf(data);
}

void SelectiveFilter::setGroupFilterData(GroupFilterData incoming) {
    const std::vector<std::weak_ptr<Group>> list(incoming.begin(), incoming.end());
    if (searchfilter::sameEntries(data.getGroups(), list))
        return;
    data.setGroups(list);
    afterLeftItemsSet();
}

GroupFilterData SelectiveFilter::getGroupFilterData() const {
    return filterpanel::groupsOf(data);
}

void SelectiveFilter::setAIDialogFilterData(AIDialogFilterData incoming) {
    const std::vector<std::weak_ptr<AIDialog>> list(incoming.begin(), incoming.end());
    if (searchfilter::sameEntries(data.getAIDialogs(), list))
        return;
    data.setAIDialogs(list);
    afterLeftItemsSet();
}

AIDialogFilterData SelectiveFilter::getAIDialogFilterData() const {
    return filterpanel::dialogsOf(data);
}

void SelectiveFilter::setCodeFilterData(CodeFilterData incoming) {
    // The operator and `withSubcodes` belong to the comparison; a change of either one is
    // announced even if the codes are the same.
    if (filterpanel::sameCodes(data, incoming))
        return;
    data.setCodes(std::vector<std::weak_ptr<Code>>(incoming.begin(), incoming.end()));
    // Must be stored before `updateCodeCanvases`, which compares the operator control with this
    // value to decide whether to keep it.
    data.codeFilterOperator = incoming.codeFilterOperator;
    data.withSubcodes = incoming.withSubcodes;
    // The toggle shows the rule applied, also when it came from outside.
    subcodeButton->setSelected(data.withSubcodes);
    setClearButtonShown(!isEmpty());
    updateCodeCanvases();
    // The last code going or the first one coming changes the wording on the left side, which is
    // not rebuilt here.
    updateSourcesHint();
    reLayout();
    notifyChange(false, true);
}

CodeFilterData SelectiveFilter::getCodeFilterData() const {
    return filterpanel::codesOf(data);
}

// --- user input ----------------------------------------------------------------------------

void SelectiveFilter::onButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case CLEAR_ID:
        clear();
        // `clear` empties the left side while codes may still be listed, so the sources hint was
        // worded for that case, and the clear button is still visible. This second pass sees both
        // lists empty and corrects both.
        update();
        break;
    case OPERATOR_ID: {
        const auto* option =
            operatorCtrl ? dynamic_cast<const OperatorOption*>(operatorCtrl->getSelectedOption())
                         : nullptr;
        // An event from a control already retired finds `operatorCtrl` null and changes nothing.
        if (!option)
            break;
        // The value is copied before the announcement, because a subscriber may set another
        // operator and so retire the control that owns `option`. No rebuild is needed: the control
        // shows the choice already.
        data.codeFilterOperator = option->getValue();
        notifyChange(false, true);
        break;
    }
    case PASSAGES_ID:
        notifySelectiveFilterAction(SelectiveFilterAction::PASSAGES_AS_CODING);
        break;
    case SUBCODES_ID:
        // The button has switched itself by now, so its state is taken over and not inverted.
        data.withSubcodes = subcodeButton->isSelected();
        notifyChange(false, true);
        break;
    case TEXTS_AS_GROUP_ID:
        // What grouping the texts would do is not settled: the button changes nothing.
        break;
    default:
        event.Skip();
        break;
    }
}

// Removes the source whose close icon was clicked. Clicks elsewhere on a row are left to the other
// slots.
SlotResult SelectiveFilter::onLeftCanvasClick(KaCanvasActionSlotData) {
    const PaintedScope& scope = getSourcesCanvas()->getLeftClickScope();
    if (scope.isEmpty() || scope.getId() != PaintedEntity::CLOSE_SCOPE)
        return SlotResult::NEXT_SLOT;
    Painted* painted = scope.getReference().getPainted();
    // Stays false for a row whose item has died meanwhile and for an unknown kind of row. Nothing
    // is removed or announced then.
    bool alive = false;
    if (auto* text = dynamic_cast<PaintedText*>(painted)) {
        if ((alive = !text->getText().expired()))
            data.removeText(text->getText());
    } else if (auto* group = dynamic_cast<PaintedGroup*>(painted)) {
        if ((alive = !group->getGroup().expired()))
            data.removeGroup(group->getGroup());
    } else if (auto* dialog = dynamic_cast<PaintedAIDialog*>(painted)) {
        if ((alive = !dialog->getDialog().expired()))
            data.removeAIDialog(dialog->getDialog());
    }
    if (alive) {
        // The rebuild clears the canvas and with it the clicked row, so `scope` and `painted` are
        // not to be used from here on.
        updateTextCanvas();
        updateCodesHint();
        notifyChange(true, false);
    }
    setClearButtonShown(!isEmpty());
    reLayout();
    return SlotResult::NEXT_SLOT;
}

SlotResult SelectiveFilter::onCodeCanvasClick(KaCanvasActionSlotData) {
    const PaintedScope& scope = getCodesCanvas()->getLeftClickScope();
    if (scope.isEmpty() || scope.getId() != PaintedEntity::CLOSE_SCOPE)
        return SlotResult::NEXT_SLOT;
    auto* row = dynamic_cast<PaintedCode*>(scope.getReference().getPainted());
    // Taken as a strong pointer, so the code outlasts the removal and the rebuild that discards
    // the clicked row.
    const std::shared_ptr<Code> code = row ? row->getCode().lock() : nullptr;
    if (!code)
        return SlotResult::NEXT_SLOT;
    data.removeCode(std::weak_ptr<Code>(code));
    updateCodeCanvases();
    updateSourcesHint();
    notifyChange(false, true);
    setClearButtonShown(!isEmpty());
    reLayout();
    return SlotResult::NEXT_SLOT;
}

SlotResult SelectiveFilter::onLeftDropFinished(DropTargetActionSlotData) {
    const DropItems items = dropItems(*sourcesDropTarget);
    if (!items.dragged || !SearchFilterDropPositionFinder::isLeftItemType(items.dragged) ||
        !SearchFilterDropPositionFinder::isLeftItemType(items.neighbour))
        return SlotResult::NEXT_SLOT;
    // Works on the joint list of texts, groups and AI dialogs, so a text can be moved between two
    // groups. Expired entries drop out on the way.
    std::vector<std::shared_ptr<Memoable>> order =
        searchfilter::liveEntries(data.getTextAndGroups());
    // A false result means that there is no new order, so neither a rebuild nor an announcement
    // follows. With A, B, C, dropping C before A leads to C, A, B.
    if (!searchfilter::moveBeside<Memoable>(order, items.dragged.get(), items.neighbour.get(),
                                            items.relation))
        return SlotResult::NEXT_SLOT;
    data.setLeftItemsOrder(order);
    updateTextCanvas();
    notifyChange(true, true);
    return SlotResult::NEXT_SLOT;
}

SlotResult SelectiveFilter::onCodeDropFinished(DropTargetActionSlotData) {
    const DropItems items = dropItems(*codesDropTarget);
    const auto dragged = std::dynamic_pointer_cast<Code>(items.dragged);
    const auto neighbour = std::dynamic_pointer_cast<Code>(items.neighbour);
    // Covers an unusable drop as well, since casting a null pointer gives null again.
    if (!dragged || !neighbour)
        return SlotResult::NEXT_SLOT;
    std::vector<std::shared_ptr<Code>> codes = searchfilter::liveEntries(data.getCodes(false));
    if (!searchfilter::moveBeside<Code>(codes, dragged.get(), neighbour.get(), items.relation))
        return SlotResult::NEXT_SLOT;
    data.setCodes(codes);
    updateCodeCanvases();
    notifyChange(false, true);
    return SlotResult::NEXT_SLOT;
}

// --- the project ---------------------------------------------------------------------------

void SelectiveFilter::beforeDeleteDocument(Document* document) {
    // The document still exists at this point, so the registry can turn the raw pointer into a
    // shared one. A document that is no `Text` gives null and is ignored.
    const auto text = std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(document));
    // `removeText` reports whether the text was listed; deleting any other text leaves the filter
    // quiet.
    if (!text || !data.removeText(text))
        return;
    updateTextCanvas();
    updateCodesHint();
    reLayout();
    notifyChange(true, false);
}

void SelectiveFilter::beforeDeleteGroup(Group* group) {
    const std::shared_ptr<Group> shared = GroupRegistry::getGroup(group);
    if (!shared || !data.removeGroup(shared))
        return;
    updateTextCanvas();
    updateCodesHint();
    reLayout();
    notifyChange(true, false);
}

SlotResult SelectiveFilter::beforeDeleteAIDialog(AIDialogActionData action) {
    const std::shared_ptr<AIDialog> dialog = action.item;
    // Deletions in a project other than the active one do not concern this filter.
    if (!dialog || !action.getProject() || action.getProject() != Project::getActiveProject())
        return SlotResult::NEXT_SLOT;
    if (!data.removeAIDialog(dialog))
        return SlotResult::NEXT_SLOT;
    updateTextCanvas();
    updateCodesHint();
    reLayout();
    notifyChange(true, false);
    return SlotResult::NEXT_SLOT;
}

void SelectiveFilter::beforeDeleteCode(Code* code) {
    // Works on the raw pointer without asking the registry. A code that is not listed ends the
    // call here; its effect on the subcode toggle is handled in `afterDeleteCode`.
    if (!code || !data.removeCode(code))
        return;
    updateCodeCanvases();
    updateSourcesHint();
    notifyChange(false, true);
}

void SelectiveFilter::afterDeleteCode(const void*) {
    // The deleted code may have been the last child of a listed one without being listed itself.
    // That can be told only once it is gone, hence not in `beforeDeleteCode`.
    updateSubcodeButton();
}

void SelectiveFilter::afterCreateCode(Code* code) {
    // A new code widens the filter only if subcodes count and one of its ancestors is listed;
    // elsewhere in the tree it changes nothing here.
    if (code && data.withSubcodes) {
        // The loop runs over a copy with strong pointers, so a subscriber that changes the filter
        // during the announcement cannot upset the iteration.
        for (const std::shared_ptr<Code>& listed :
             searchfilter::liveEntries(data.getCodes(false))) {
            if (!code->isDescendantOf(listed.get()))
                continue;
            updateCodeCanvases();
            notifyChange(false, true);
        }
    }
    // Needed with `withSubcodes` off as well: the new code may be the first child of a listed one,
    // and the toggle then has to appear.
    updateSubcodeButton();
}

void SelectiveFilter::afterUpdateCode(Code* code, Code::Property property) {
    // Here the changed code need not be listed itself, as a move deeper in the tree can alter the
    // descendants of a listed code. With `withSubcodes` off those descendants do not count.
    if (property == Code::CHILDREN) {
        if (data.withSubcodes) {
            updateCodeCanvases();
            notifyChange(false, true);
        }
        return;
    }
    if (property != Code::COLOUR && property != Code::NAME)
        return;
    const std::shared_ptr<Code> shared = CodeRegistry::getCode(code);
    // Only a listed code has a row to repaint. The filter covers the same codes as before, so
    // nothing is announced.
    if (shared && !dynamic_cast<const NullCode*>(shared.get()) &&
        filterpanel::isLiveEntry(data.getCodes(false), shared.get()))
        repaint(getCodesCanvas());
}

void SelectiveFilter::afterUpdateGroup(const std::weak_ptr<Group>& group,
                                       Group::Property property) {
    const std::shared_ptr<Group> shared = group.lock();
    if (!shared || !filterpanel::isLiveEntry(data.getGroups(), shared.get()))
        return;
    // The rows stay, since the group is still one entry, but the header count and what the filter
    // covers may differ. A new name, in contrast, needs just a repaint and no announcement.
    if (property == Group::MEMBERS) {
        setSourcesHeader();
        updatePassagesButton();
        notifyChange(true, false);
    } else if (property == Group::NAME) {
        repaint(getSourcesCanvas());
    }
}

SlotResult SelectiveFilter::onFeature(FeatureActionSlotData) {
    // The AI dialog feature decides the wording of the sources hint, which the rebuild picks anew
    // if the list is empty. Other features do not affect this panel.
    if (FeatureController::getInstance()->getLastUsedFeature() == FeatureId::AI_DIALOG_READ)
        updateTextCanvas();
    return SlotResult::NEXT_SLOT;
}
