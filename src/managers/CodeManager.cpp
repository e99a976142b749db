/*
 * Shows the active project's code tree as a flat list of rows, with the two special memo codes on
 * small canvases of their own, and turns clicks, menu choices and drops into undoable commands.
 * The model is not changed here directly: commands change it, and the registries' notices come
 * back to the observer methods, which adjust the affected rows or rebuild them. While a command
 * context is open, these reactions merely set pending marks, which delayedUpdateEvaluation works
 * off once at its end. Ordered code list, code set and painted rows must stay in step, because the
 * cheap row updates build on it. GUI state such as selection, expansion and search text lives
 * beside that list and outlasts a rebuild.
 */
#include "managers/CodeManager.h"

#include "analysis/Pinable.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandBundle.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataItem.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dialogs/MessageDlg.h"
#include "dnd/CodeManagerDropPositionFinder.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropTarget.h"
#include "dnd/InternalDropDataValidator.h"
#include "editdialogs/CodeEditDlg.h"
#include "editdialogs/ColourDlg.h"
#include "entityrows/PaintedCode.h"
#include "gui/GuiColours.h"
#include "gui/GuiConverter.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/ImageResources.h"
#include "managers/CodeSearchPattern.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/PaintedImage.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "pgf/wxPGFComponent.h"
#include "prefs/FeatureController.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>

#include <typeinfo>

namespace {

// Finds the code behind a row's business id. Ids are shared with other data items, hence the cast;
// the registry then turns the raw pointer into a shared one. Null for an id that no longer leads
// to a registered code.
std::shared_ptr<Code> registeredCode(int id) {
    auto* code = dynamic_cast<Code*>(DataItem::findById(id));
    return code ? CodeRegistry::getCode(code) : nullptr;
}

// The pointer form of any_cast gives null instead of throwing when something else is dragged. The
// type must match exactly: the drag has to carry a weak pointer to Memoable, and a weak pointer to
// Code would not be recognised.
std::shared_ptr<Code> draggedCode(const std::any& dragged) {
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragged);
    return weak ? std::dynamic_pointer_cast<Code>(weak->lock()) : nullptr;
}

bool isFeatureOneOrTwoEnabled() {
    const FeatureController* features = FeatureController::getInstance();
    return features->isFeatureEnabled(FeatureId::AI_IMPULSE_READ) ||
           features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE);
}

} // namespace

// The steps have a fixed order: connectComponents dereferences the canvases, buttons and the
// search field that createComponents makes. The ready flag is set after all of them.
CodeManager* CodeManager::create(wxWindow* parent) {
    auto* manager = new CodeManager(parent, ID, wxDefaultPosition, wxDefaultSize);
    manager->SetBackgroundColour(CODE_MANAGER_BG_CLR);
    manager->setAlignment(wxALIGN_RIGHT);
    manager->setDlgAlignment(0);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

CodeManager::CodeManager(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : Manager(parent, id, DROP_SOURCE_ID, PREFID_LINES_CODES, position, size,
              uiText("CODE_MANAGER_LABEL")),
      searchTimer(this) {}

// The timer, the signal connections and the registry registrations end first, so nothing calls
// into a half-destroyed panel. The menu was created on the resolved dialog parent, not on this
// panel, and is therefore destroyed explicitly.
CodeManager::~CodeManager() {
    searchTimer.Stop();
    connections.clear();
    registrations.clear();
    if (codeMenu)
        codeMenu->Destroy();
}

// --- Composition ---

void CodeManager::createComponents() {
    // Has to come first: the canvas and the entity and tool bar styles used below come from the
    // base's setup.
    createManagerComponents();
    for (ScopeId id : {COLLAPSE_SCOPE, COLOR_BAR_SCOPE, MENU_SCOPE, NEW_SUBCODE_SCOPE, PIN_SCOPE})
        canvas->addOneClickScope(id);
    const std::shared_ptr<Project> project = Project::getActiveProject();

    // The special rows take the look of the tree rows but stretch over the width. A separate,
    // unshared clone keeps that proportion away from the styles of the tree rows.
    auto* memoStyles = entityStyles->clone();
    memoStyles->setShared(false);
    memoStyles->setProportion(1);
    memoCodeRow = new PaintedCode(memoStyles, project ? project->getMemoCode() : nullptr, false);
    memoCodeRow->setWithCollapsible(true);
    memoCodeRow->setWithCount(true);
    memoCodeCanvas = wxPGFComponent::create(this, wxID_ANY, memoCodeRow);
    memoCodeCanvas->setInnerLayoutWidthWins(false);
    memoCodeCanvas->setMaxClickCount(2);

    auto* aiStyles = entityStyles->clone();
    aiStyles->setShared(false);
    aiStyles->setProportion(1);
    aiMemoCodeRow =
        new PaintedAIMemoCode(aiStyles, project ? project->getAIMemoCode() : nullptr, false);
    // The label in the rows' own colour and its "AI" in the light AI blue: the AI blue of the
    // light views reads badly on the dark row.
    aiMemoCodeRow->getEmphasisStyles()->setForegroundColor(AI_WORD_ON_DARK_CLR);
    aiMemoCodeRow->setWithCollapsible(true);
    aiMemoCodeRow->setWithCount(true);
    aiMemoCodeCanvas = wxPGFComponent::create(this, wxID_ANY, aiMemoCodeRow);
    aiMemoCodeCanvas->setInnerLayoutWidthWins(false);
    aiMemoCodeCanvas->setMaxClickCount(2);
    aiMemoCodeCanvas->Show(isFeatureOneOrTwoEnabled());
    // The business id links a special row to its code for selection and clicks. Without a project
    // the rows are still built and stay empty until rebuildModel hands them their codes.
    if (project) {
        if (project->getMemoCode())
            memoCodeRow->setBusinessId(project->getMemoCode()->getId());
        if (project->getAIMemoCode())
            aiMemoCodeRow->setBusinessId(project->getAIMemoCode()->getId());
    }
    recount(memoCodeRow);
    recount(aiMemoCodeRow);

    memoCodeToolBar = createSpecialCodeToolBar(memoCodeCanvas);
    aiMemoCodeToolBar = createSpecialCodeToolBar(aiMemoCodeCanvas);

    wxSizer* column = GetSizer();
    auto specialRow = [this](KaCanvas* special) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        addScalableSpacer(row, MANAGER_PADDING_LEFT_BASE);
        row->Add(special, 1, wxEXPAND);
        addScalableSpacer(row, SCROLLBAR_DEFAULT_WIDTH);
        return row;
    };
    // Both special rows go in before the column's present last item. With three items, last is 2:
    // the AI row lands at 2, the memo row at 3, and the former last item moves on to 4. The column
    // must hold at least one item, since the unsigned subtraction would wrap around on an empty
    // one.
    const std::size_t last = column->GetItemCount() - 1;
    addScalableBorderItem(column->Insert(last, specialRow(aiMemoCodeCanvas), 0, wxEXPAND | wxTOP),
                          MANAGER_ALL_MEMO_TOP_BASE);
    addScalableBorderItem(column->Insert(last + 1, specialRow(memoCodeCanvas), 0, wxEXPAND | wxTOP),
                          FILTER_ITEM_SPACE_BASE);
    layoutSpecialCanvases();
}

// Gives a special canvas its own hover bar with the pin button. The overlay gets a sizer if it has
// none yet. Enter and leave signals of both canvases end in the same two slots, which tell the
// canvases apart by the sender.
PaintedToolBar* CodeManager::createSpecialCodeToolBar(KaCanvas* specialCanvas) {
    specialCanvas->addOneClickScope(PIN_SCOPE);
    PaintedPanel* overlay = specialCanvas->getOverlayPanel();
    if (!overlay->getSizer()) {
        auto* overlaySizer = PaintedAbsoluteSizer::create(2);
        overlaySizer->setDisposable(false);
        overlay->setSizer(overlaySizer);
    }
    auto* bar = new PaintedToolBar(overlay, toolBarBackgroundStyles, toolBarButtonSizerStyles);
    bar->setDisposable(false);
    bar->addToolBarButton(PIN_SCOPE, ImageResources::PIN_WHITE, uiText("PINBOARD"),
                          toolBarButtonStyles);
    overlay->getSizer()->addPanel(bar);
    specialCanvas->updateOverlay();
    connections += specialCanvas->connectKaCanvasAction(KaCanvasAction::PAINTED_ENTERED,
                                                        &CodeManager::onSpecialCodeEntered, this);
    connections += specialCanvas->connectKaCanvasAction(KaCanvasAction::PAINTED_LEFT,
                                                        &CodeManager::onSpecialCodeLeft, this);
    return bar;
}

// The special canvases sit outside the scrolling list, so laying out the list does not reach them.
// Each one is laid out inside first, then the sizer around it, and the panel last, so that every
// level sees the new size of the one within.
void CodeManager::layoutSpecialCanvases() {
    for (KaCanvas* special : {memoCodeCanvas, aiMemoCodeCanvas}) {
        if (!special)
            continue;
        special->layout(false, LayoutMode::Force);
        if (wxSizer* containing = special->GetContainingSizer())
            containing->Layout();
    }
    Layout();
}

// Scaled sizes change the height of the special rows as well; they follow after the base has
// updated its own parts.
void CodeManager::updateSizes() {
    Manager::updateSizes();
    layoutSpecialCanvases();
}

// Needs the finished components. The casts name the observer base that is meant, since the panel
// is an observer of several registries at once.
void CodeManager::connectComponents() {
    registrations +=
        CodeRegistry::enregisterObserver(static_cast<CodeRegistryObserver*>(this), true);
    registrations +=
        DocumentRegistry::enregisterObserver(static_cast<DocumentRegistryObserver*>(this), true);
    registrations +=
        PassageRegistry::enregisterObserver(static_cast<PassageRegistryObserver*>(this), true);
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                 &CodeManager::onClickOnNormalCode, this);
    connections += memoCodeCanvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                         &CodeManager::onClickOnAllMemoLabel, this);
    connections += aiMemoCodeCanvas->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &CodeManager::onClickOnAIImpulsLabel, this);
    connections += headButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                     &CodeManager::onClickOnNewCode, this);
    connections += searchButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                       &CodeManager::onCodeSearchToggle, this);
    connections += expandAllButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                          &CodeManager::onExpandAllToggle, this);
    // The menu commands arrive as button events with these ids. A new menu entry needs its id in
    // this list and a case in onToolBarEvent, otherwise choosing it has no effect here.
    for (int id : {ID_CLEAR_CODE, ID_DELETE_CODE, ID_EDIT_CODE, ID_NEW_SUBCODE, ID_COMMENT})
        Bind(wxEVT_BUTTON, &CodeManager::onToolBarEvent, this, id);
    Bind(wxEVT_TIMER, &CodeManager::onCodeSearchTimer, this, searchTimer.GetId());
    searchField->Bind(wxEVT_TEXT, &CodeManager::onCodeSearchTextChange, this);
    // Switching a feature on and off leads to the same slot, which asks for the current state
    // instead of relying on the kind of signal.
    FeatureController* features = FeatureController::getInstance();
    connections += features->connectFeatureAction(FeatureAction::FEATURE_ENABLED,
                                                  &CodeManager::onFeature, this);
    connections += features->connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                  &CodeManager::onFeature, this);
}

void CodeManager::initComponents() {
    setHeadHotkey(KEYID_NEW_CODE);
    setHeadHotkeyToolTip(uiText("NEW_CODE"));
}

// The base creates the shared styles; this method then replaces their colours and sets the indent.
// The base call therefore has to stay in front.
void CodeManager::defineStyles() {
    Manager::defineStyles();
    entityStyles->setScaledIndent(INDENT_BASE)
        .setBackgroundColor(CODE_MANAGER_CODELABEL_BG_CLR)
        .setBackgroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_BG_CLR)
        .setBackgroundColorDragging(wxColour(54, 54, 54))
        .setForegroundColor(CODE_MANAGER_CODELABEL_TEXT_CLR)
        .setForegroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_TEXT_CLR)
        .setForegroundColorDisabled(CODE_MANAGER_CODELABEL_DISABLED_TEXT_CLR);
    toolBarBackgroundStyles->setBackgroundColor(CODE_MANAGER_CODELABEL_BG_CLR)
        .setBackgroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_BG_CLR)
        .setForegroundColor(CODE_MANAGER_CODELABEL_TEXT_CLR)
        .setForegroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_TEXT_CLR)
        .setForegroundColorDisabled(CODE_MANAGER_CODELABEL_DISABLED_TEXT_CLR);
    toolBarButtonStyles->setBackgroundColor(CODE_MANAGER_CODELABEL_BG_CLR)
        .setBackgroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_BG_CLR)
        .setForegroundColor(CODE_MANAGER_CODELABEL_TEXT_CLR)
        .setForegroundColorSelected(CODE_MANAGER_CODELABEL_SELECTED_BG_CLR)
        .setForegroundColorDisabled(CODE_MANAGER_CODELABEL_DISABLED_TEXT_CLR);
}

void CodeManager::useAddHeadButtons(wxBoxSizer* head) {
    expandAllButton =
        addExpandAllHeadButton(head, uiText("COLLAPSE_ALL_CODES"), uiText("EXPAND_ALL_CODES"));
    searchButton = KaButton::createImageButton(
        headPanel, wxID_ANY, ImageResources::MAGNIFYING_GLASS, MANAGER_PLUS_BUTTON_SIZE_BASE);
    searchButton->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
    // As a toggle button it keeps its pressed state, which onCodeSearchToggle reads to decide
    // whether the search field is shown.
    searchButton->enableToggleButton(true);
    addScalableBorderItem(head->Add(searchButton, 0, wxRIGHT), FILTER_ITEM_SPACE_BASE);
}

// Builds the search row between the head and the list. The panel takes the field's background so
// that the field and the icon beside it look like one control.
void CodeManager::useAddContentAboveCanvas(wxBoxSizer* column) {
    searchPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER);
    searchField =
        new KaTextCtrl(searchPanel, wxID_ANY, wxString(), wxBORDER_NONE | wxTE_PROCESS_ENTER);
    searchField->setHeightBase(ITEM_HEIGHT_BASE);
    searchField->setEnterOnFocusLost(false);
    searchPanel->SetBackgroundColour(searchField->GetBackgroundColour());
    searchIcon =
        KaButton::createImageButton(searchPanel, wxID_ANY, ImageResources::MAGNIFYING_GLASS_DARK,
                                    MANAGER_PLUS_BUTTON_SIZE_BASE);
    searchIcon->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
    searchIcon->getStyles()->setOpacityDisabled(100);
    // The magnifying glass is decoration and takes no clicks; its look comes from the disabled
    // opacity set just before.
    searchIcon->Enable(false);
    auto* fieldRow = new wxBoxSizer(wxHORIZONTAL);
    fieldRow->Add(searchField, 1, wxEXPAND);
    addScalableBorderItem(fieldRow->Add(searchIcon, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT),
                          BaseSize<int>(8));
    searchPanel->SetSizer(fieldRow);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, ENTITY_COLLAPSIBLE_WITH_BASE);
    row->Add(searchPanel, 1, wxEXPAND);
    addScalableSpacer(row, SCROLLBAR_DEFAULT_WIDTH);
    searchSizerItem = column->Add(row, 0, wxEXPAND | wxBOTTOM);
    addScalableBorderItem(searchSizerItem, FILTER_ITEM_SPACE_BASE);
    // The row starts hidden; setCodeSearchShown shows and hides it through this sizer item.
    searchSizerItem->Show(false);
}

// The entries stay the same for all codes. What depends on the clicked code or on the pin board is
// switched in prepareCodeMenu right before the menu opens.
void CodeManager::useCreateMenuPopup() {
    codeMenu = new KaMenuPopup(KaDialogBase::resolveDialogParent(this), this);
    codeMenu->addMenuItem(uiText("EDIT_CODE"), ImageResources::PENCIL_DARK, ID_EDIT_CODE,
                          uiText("EDIT_CODE"));
    codeMenu->addMenuItem(uiText("NEW_SUBCODE"), ImageResources::PLUS_DARK, ID_NEW_SUBCODE,
                          uiText("NEW_SUBCODE"));
    codeMenu->addMenuItem(uiText("COMMENT"), ImageResources::PIN_DARK, ID_COMMENT,
                          uiText("COMMENT_OF_CODE"));
    codeMenu->addSeparator(ID_SEPARATOR);
    codeMenu->addMenuItem(uiText("CLEAR_CODE"), ImageResources::ERASER_DARK, ID_CLEAR_CODE,
                          uiText("CLEAR_CODE"));
    codeMenu
        ->addMenuItem(uiText("DELETE_CODE"), ImageResources::DELETE_RED, ID_DELETE_CODE,
                      uiText("DELETE_CODE"))
        ->setTheme(Theme::MENU_OPTION_ALERT);
}

// The hover bar offers actions on the row under the mouse, the fusion bar appears during a drag.
// The disabled tool tip of the subcode button is meant for codes at the depth limit, where
// useOnPaintedEntered disables it.
void CodeManager::useCreateToolBars() {
    PaintedPanel* overlay = canvas->getOverlayPanel();
    toolBar = new PaintedToolBar(overlay, toolBarBackgroundStyles, toolBarButtonSizerStyles);
    toolBar->addToolBarButton(PIN_SCOPE, ImageResources::PIN_WHITE, uiText("PINBOARD"),
                              toolBarButtonStyles);
    PaintedImage* subcode = toolBar->addToolBarButton(NEW_SUBCODE_SCOPE, ImageResources::PLUS_WHITE,
                                                      uiText("NEW_SUBCODE"), toolBarButtonStyles);
    subcode->setDisabledToolTip(uiText("NEW_SUBCODE_IMPOSSIBLE"));
    toolBar->addToolBarButton(MENU_SCOPE, ImageResources::DOTS_WHITE, wxString(),
                              toolBarButtonStyles);
    addToolBarToOverlay(toolBar);
    fusionToolBar = createFusionToolBar();
    canvas->updateOverlay();
}

// The first signal comes while an accepted item is dragged over the list and moves the fusion
// offer along; the second one comes with the drop and does the work.
void CodeManager::useCreateDropTarget() {
    dropTarget = installDropTarget(std::make_unique<CodeManagerDropPositionFinder>(canvas),
                                   std::make_unique<CodeManagerDropIndicator>(canvas));
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DATA_ACCEPTED,
                                                       &CodeManager::onInternalDataAccepted, this);
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED,
                                                       &CodeManager::onDropFinished, this);
}

// --- Model and rows ---

bool CodeManager::isSpecialCode(const Code* code) const {
    // Compares with the two special codes of the active project by identity. Without an active
    // project, or for a special code of another project, the answer is false.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return code && project &&
           (code == project->getMemoCode().get() || code == project->getAIMemoCode().get());
}

// Fetches the codes anew, in tree order, and rebuilds the rows while keeping the scroll position.
// When a project is being opened it also applies the start preference for expansion and recounts
// the special rows, which layoutCanvas leaves alone.
void CodeManager::rebuildModel(bool openingProject) {
    FreezeScope frozen(canvasPanel);
    const wxPoint scroll = canvasPanel->getScrollPos();
    const std::shared_ptr<Project> project = Project::getActiveProject();
    const std::vector<std::shared_ptr<Code>> codes =
        project ? project->getCodes() : std::vector<std::shared_ptr<Code>>();
    data.codes.assign(codes.begin(), codes.end());
    data.codeSet.clear();
    for (const auto& code : codes)
        data.codeSet.insert(code);
    // The ids of leaves go in too. That does no harm: a row without children is not collapsible,
    // and anyRowExpanded asks for children as well.
    if (openingProject && mainPrefs &&
        mainPrefs->GetPref(PREFID_CODESYSTEM_AFTER_OPENING) ==
            PREFOPT_CODESYSTEM_AFTER_OPENING_EXPANDED)
        for (const auto& code : codes)
            state.expandedCodeIds.insert(code->getId());
    // A missing special code gets the id -1, which updateSelectInLayout excludes, so an empty
    // special row cannot be selected by id.
    const std::shared_ptr<Code> memo = project ? project->getMemoCode() : nullptr;
    const std::shared_ptr<Code> aiMemo = project ? project->getAIMemoCode() : nullptr;
    memoCodeRow->setCode(memo);
    memoCodeRow->setBusinessId(memo ? memo->getId() : -1);
    aiMemoCodeRow->setCode(aiMemo);
    aiMemoCodeRow->setBusinessId(aiMemo ? aiMemo->getId() : -1);
    setExpectedItemCount(static_cast<int>(codes.size()));
    layoutCanvas();
    if (openingProject) {
        recount(memoCodeRow);
        recount(aiMemoCodeRow);
        layoutSpecialCanvases();
    }
    canvasPanel->scroll(scroll);
}

void CodeManager::updateModelAndLayout() {
    rebuildModel(false);
}

void CodeManager::initManager() {
    rebuildModel(true);
    Layout();
}

// Makes a row without putting it into the list, so that addCodeRow can append it and insertCodeRow
// can place it. Collapsed state and visibility are left to updateExpandInLayout, which the
// callers' paths run afterwards.
PaintedCode* CodeManager::makeCodeRow(const std::shared_ptr<Code>& code) {
    auto* row = new PaintedCode(entityStyles, code, false);
    row->updateLevel();
    row->setBusinessId(code->getId());
    row->setMaxLines(static_cast<unsigned>(maxLines));
    row->setParentColour(GetBackgroundColour());
    row->setWithCollapsible(true);
    row->setCollapsible(code->hasChildren());
    row->setWithColorBar(true);
    row->setExposeColorBarScope(true);
    row->setWithLevelIndent(true);
    row->setWithCount(true);
    recount(row);
    return row;
}

void CodeManager::addCodeRow(const std::shared_ptr<Code>& code) {
    Manager::addEntityLabel(makeCodeRow(code));
}

// The precondition of the cheap row updates: each listed code is alive and has its row at the same
// index, and no row is left over. With the codes A, B, C and the rows A, C the comparison fails at
// index 1 and the caller rebuilds.
bool CodeManager::rowsMirrorCodes() const {
    std::size_t index = 0;
    for (const std::weak_ptr<Code>& entry : data.codes) {
        const std::shared_ptr<Code> code = entry.lock();
        if (!code)
            return false;
        if (index >= sizer->size())
            return false;
        const auto* row =
            dynamic_cast<const PaintedCode*>(sizer->getSizerItems()[index].getElement());
        if (!row || row->getCode().lock() != code)
            return false;
        ++index;
    }
    return index == sizer->size();
}

// Adds one row for a newly created code instead of rebuilding the list. A code of another project,
// a special code or one already listed goes the long way through a full update, as does a list
// that no longer matches the tree.
void CodeManager::insertCodeRow(const std::shared_ptr<Code>& code) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project || code->getProject() != project || isSpecialCode(code.get()) ||
        data.codeSet.count(code)) {
        updateModelAndLayout();
        return;
    }
    const std::vector<std::shared_ptr<Code>> codes = project->getCodes();
    const auto at = std::find(codes.begin(), codes.end(), code);
    // The tree without the new code must be the rows as they are, else the rows follow anew.
    if (at == codes.end() || codes.size() != data.codes.size() + 1 || !rowsMirrorCodes() ||
        !std::equal(codes.begin(), at, data.codes.begin(),
                    [](const std::shared_ptr<Code>& a, const std::weak_ptr<Code>& b) {
                        return a == b.lock();
                    })) {
        updateModelAndLayout();
        return;
    }
    // With the list A, B and the tree A, X, B the new code X stands at 1: the tree is one longer,
    // and the part before X equals the start of the list. So X goes to index 1 and B moves to 2.
    const auto index = static_cast<std::size_t>(at - codes.begin());
    FreezeScope frozen(canvasPanel);
    disableToolBars();
    // The list, the set and the sizer change together here; were one of them left out,
    // rowsMirrorCodes would fail and later changes would fall back on rebuilding.
    data.codes.insert(data.codes.begin() + static_cast<std::ptrdiff_t>(index), code);
    data.codeSet.insert(code);
    PaintedCode* row = makeCodeRow(code);
    sizer->insertPainted(index, row);
    // The parent's collapse mark, the new row's visibility and a filter's match.
    updateExpandInLayout();
    updateExpandAllToggle();
    relayoutChangedRows();
}

// Moves the rows of one branch to the place the tree now gives them. It first proves that this
// single move explains the whole difference between the old list and the tree. False asks the
// caller to rebuild; up to that point the code list is unchanged, so the rebuild starts from a
// consistent state.
bool CodeManager::moveCodeRows(const std::shared_ptr<Code>& code) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project || !code || code->getProject() != project || data.codeSet.count(code) == 0 ||
        !rowsMirrorCodes())
        return false;
    const std::vector<std::shared_ptr<Code>> codes = project->getCodes();
    if (codes.size() != data.codes.size())
        return false;
    const auto was =
        std::find_if(data.codes.begin(), data.codes.end(),
                     [&code](const std::weak_ptr<Code>& e) { return e.lock() == code; });
    const auto now = std::find(codes.begin(), codes.end(), code);
    if (was == data.codes.end() || now == codes.end())
        return false;
    // Example used below: the list A, B, B1, C, where B with its child B1 has moved behind C, so
    // the tree is A, C, B, B1. Then first is 1 and newFirst is 2.
    const auto first = static_cast<std::size_t>(was - data.codes.begin());
    const auto newFirst = static_cast<std::size_t>(now - codes.begin());
    // The moved branch: the code and the rows below it that are its descendants (they moved
    // with it, so the tree says who they are).
    std::size_t count = 1;
    // In the flat list a branch is one unbroken run, so counting stops at the first row that is no
    // descendant. In the example B1 is one and C is not: count is 2.
    while (first + count < data.codes.size()) {
        const std::shared_ptr<Code> below = data.codes[first + count].lock();
        if (!below || !below->isDescendantOf(code.get()))
            break;
        ++count;
    }
    if (newFirst + count > codes.size())
        return false;
    // The branch itself must have kept its inner order, else more than one move has happened.
    for (std::size_t k = 0; k < count; ++k)
        if (codes[newFirst + k] != data.codes[first + k].lock())
            return false;
    // Everything else in the same order.
    for (std::size_t i = 0, j = 0;;) {
        // Walks both lists side by side and jumps over the branch in each. In the example A meets
        // A, then i jumps from 1 to 3 and C meets C, then j jumps from 2 to 4 and both ends are
        // reached together. A leftover on one side means that the lists differ elsewhere.
        if (i == first)
            i += count;
        if (j == newFirst)
            j += count;
        if (i >= data.codes.size() || j >= codes.size()) {
            if (i < data.codes.size() || j < codes.size())
                return false;
            break;
        }
        if (data.codes[i++].lock() != codes[j++])
            return false;
    }
    // The ancestors of the branch's old place, read off the rows' levels before they change:
    // a collapsed one counts its descendants' codings.
    std::vector<PaintedCode*> touched;
    const auto& items = sizer->getSizerItems();
    auto* movedRow = dynamic_cast<PaintedCode*>(items[first].getElement());
    if (!movedRow)
        return false;
    // Climbs from the branch to rows of ever smaller level. With the levels 0, 1, 1, 2 and the
    // last row moved, the row at index 2 is its parent, index 1 is skipped as a sibling of that
    // parent, and index 0 is the next ancestor.
    for (std::size_t i = first, level = movedRow->getLevel(); i > 0 && level > 0;) {
        --i;
        auto* row = dynamic_cast<PaintedCode*>(items[i].getElement());
        if (row && row->getLevel() < level) {
            touched.push_back(row);
            level = row->getLevel();
        }
    }
    // The target is the present index of the row that will follow the branch, or the end of the
    // list. In the example nothing follows B1, so it is 4.
    std::size_t to = data.codes.size();
    if (newFirst + count < codes.size()) {
        const int next = findIndexInLayout(codes[newFirst + count]->getId());
        if (next < 0)
            return false;
        to = static_cast<std::size_t>(next);
    }
    FreezeScope frozen(canvasPanel);
    disableToolBars();
    // A target from first up to first + count means that the rows already stand where they belong,
    // for example when a code becomes the child of the row directly above it. Then only levels and
    // counts change.
    if ((to < first || to > first + count) && !movePaintedRows(first, count, to))
        return false;
    // From here on the list follows the tree again; the lookups by id below already find the rows
    // at their new places.
    data.codes.assign(codes.begin(), codes.end());
    for (std::size_t k = 0; k < count; ++k) {
        if (PaintedCode* row = rowOf(codes[newFirst + k]->getId())) {
            row->updateLevel();
            row->markDirty();
        }
    }
    // The new ancestors gain what the old ones lost. A parent without a row, such as the root
    // code, yields null and is passed over. An ancestor common to both places may be recounted
    // twice, with the same result.
    for (std::shared_ptr<Code> up = code->getParent(); up; up = up->getParent())
        if (PaintedCode* row = rowOf(up->getId()))
            touched.push_back(row);
    for (PaintedCode* row : touched) {
        recount(row);
        row->markDirty();
    }
    // The parents' collapse marks and the branch's visibility under its new parent.
    updateExpandInLayout();
    updateExpandAllToggle();
    relayoutChangedRows();
    return true;
}

// Rebuilds all tree rows from the code list. Fresh rows know neither expansion nor selection, so
// both are applied from the stored state: expansion before the layout, since it decides which rows
// are shown, and selection afterwards. The mouse event at the end lets hover effects find the row
// that now lies under the pointer.
void CodeManager::layoutCanvas() {
    FreezeScope frozen(canvasPanel);
    countRebuild();
    disableToolBars();
    canvas->clear();
    for (const std::weak_ptr<Code>& entry : data.codes)
        if (auto code = entry.lock())
            addCodeRow(code);
    updateExpandInLayout();
    updateExpandAllToggle();
    canvas->layout(false, LayoutMode::Force);
    updateSelectInLayout();
    canvas->pushMouseMotionEvent();
    refreshPanel();
}

void CodeManager::refreshCanvas() {
    refreshPanel();
}

// Selection and colour changes can touch the tree and the special rows alike, so the three
// canvases are repainted together.
void CodeManager::refreshPanel() {
    canvas->refresh();
    memoCodeCanvas->refresh();
    aiMemoCodeCanvas->refresh();
}

// Searches the tree rows; the special codes have their rows on other canvases and are not found
// here.
PaintedCode* CodeManager::rowOf(int id) const {
    const int index = findIndexInLayout(id);
    if (index < 0)
        return nullptr;
    return dynamic_cast<PaintedCode*>(
        sizer->getSizerItems()[static_cast<std::size_t>(index)].getElement());
}

// The single gate for count updates, which also keeps a tally of them. A null row is accepted, so
// callers can pass the result of rowOf unchecked.
void CodeManager::recount(PaintedCode* row) {
    if (!row)
        return;
    ++recountCount;
    row->updateItemCount();
}

// Sends the recount to the row that shows the code: one of the special rows, or a row of the tree.
// A code without a row ends as a recount of null, which does nothing.
void CodeManager::updateItemCount(const std::shared_ptr<Code>& code) {
    if (!code)
        return;
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (project && code == project->getMemoCode())
        recount(memoCodeRow);
    else if (project && code == project->getAIMemoCode())
        recount(aiMemoCodeRow);
    else
        recount(rowOf(code->getId()));
}

// --- Expansion and visibility ---

bool CodeManager::isVisible(const std::shared_ptr<Code>& code) const {
    // Goes up the ancestors to the first one that is not expanded. Such an ancestor hides the
    // code, unless it is not in the list: then there would be no row on which the user could open
    // it. The root code is left out of the walk. With A expanded and its child B collapsed, B is
    // visible and a child of B is not.
    if (!code)
        return false;
    const std::shared_ptr<Project> project = code->getProject();
    const Code* root = project ? project->getRootCode().get() : nullptr;
    for (std::shared_ptr<Code> up = code->getParent(); up && up.get() != root;
         up = up->getParent()) {
        if (isCodeExpanded(up->getId()))
            continue;
        return data.codeSet.count(up) == 0;
    }
    return true;
}

bool CodeManager::updateExpandInLayout() {
    // A filter counts as active from two characters on; the same limit is used wherever the search
    // text is tested.
    const bool filtering = searchText.size() > 1;
    bool changed = false;
    for (const PaintedSizerItem& item : *sizer) {
        auto* row = dynamic_cast<PaintedCode*>(item.getElement());
        const std::shared_ptr<Code> code = row ? row->getCode().lock() : nullptr;
        if (!code)
            continue;
        // The variable first holds whether the row can be collapsed and, further down, whether it
        // is. During a search neither applies, so matches stand as plain rows. The stored
        // expansion stays untouched and shows again when the search ends.
        bool collapsed = !filtering && code->hasChildren();
        if (collapsed != row->isCollapsible()) {
            row->setCollapsible(collapsed);
            changed = true;
        }
        if (collapsed)
            collapsed = !isCodeExpanded(code->getId());
        // A collapsed row also counts the codings of its descendants, so the count changes
        // together with the mark.
        if (row->setCollapsed(collapsed)) {
            recount(row);
            changed = true;
        }
    }
    // Visibility follows in a second pass: by the name match during a search, otherwise by the
    // ancestors' expansion. The result tells callers whether a layout is needed.
    for (const PaintedSizerItem& item : *sizer) {
        auto* row = dynamic_cast<PaintedCode*>(item.getElement());
        const std::shared_ptr<Code> code = row ? row->getCode().lock() : nullptr;
        if (!code)
            continue;
        const bool visible = filtering ? matchesCodeFilter(code) : isVisible(code);
        changed |= row->setDisplay(visible);
    }
    return changed;
}

// The result says whether the rows changed, not whether the stored state did: for a leaf the id is
// stored and the result is still false.
bool CodeManager::doExpand(const std::shared_ptr<Code>& code, bool expanded) {
    if (!code || expanded == isCodeExpanded(code->getId()))
        return false;
    if (expanded)
        state.expandedCodeIds.insert(code->getId());
    else
        state.expandedCodeIds.erase(code->getId());
    return expandInLayout(code->getId(), expanded);
}

// Touches just the opened or closed branch. During a search expansion does not decide visibility,
// so the general update takes over.
bool CodeManager::expandInLayout(int id, bool expanded) {
    if (searchText.size() > 1)
        return updateExpandInLayout();
    const int index = findIndexInLayout(id);
    if (index < 0)
        return false;
    const auto& items = sizer->getSizerItems();
    auto* row = dynamic_cast<PaintedCode*>(items[static_cast<std::size_t>(index)].getElement());
    const std::shared_ptr<Code> code = row ? row->getCode().lock() : nullptr;
    if (!code || !row->isCollapsible())
        return false;
    bool changed = false;
    if (row->setCollapsed(!expanded)) {
        recount(row);
        changed = true;
    }
    // Descendants directly follow their ancestor, so the first row outside the branch ends the
    // loop. Asking isVisible for each row keeps deeper collapsed branches closed: opening A shows
    // its collapsed child B, but not the children of B.
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < items.size(); ++i) {
        auto* below = dynamic_cast<PaintedCode*>(items[i].getElement());
        const std::shared_ptr<Code> child = below ? below->getCode().lock() : nullptr;
        if (!child)
            continue;
        if (!child->isDescendantOf(code.get()))
            break;
        changed |= below->setDisplay(isVisible(child));
    }
    return changed;
}

void CodeManager::expand(const std::shared_ptr<Code>& code, bool expanded) {
    if (doExpand(code, expanded))
        canvas->reLayout(LayoutMode::DirtyOnly);
    updateExpandAllToggle();
}

// Replaces the stored expansion as a whole. Unlike the start preference, this stores the ids of
// codes with children alone.
void CodeManager::setAllCodesExpanded(bool expanded) {
    FreezeScope frozen(canvasPanel);
    state.expandedCodeIds.clear();
    if (expanded)
        for (const std::weak_ptr<Code>& entry : data.codes)
            if (auto code = entry.lock(); code && code->hasChildren())
                state.expandedCodeIds.insert(code->getId());
    followExpandAll(expanded, updateExpandInLayout());
}

bool CodeManager::anyRowExpanded() const {
    for (const std::weak_ptr<Code>& entry : data.codes)
        if (auto code = entry.lock(); code && code->hasChildren() && isCodeExpanded(code->getId()))
            return true;
    return false;
}

SlotResult CodeManager::onExpandAllToggle(KaButtonActionSlotData) {
    // The button's selected state is read as "expanded", so a press asks for the opposite.
    setAllCodesExpanded(!expandAllButton->isSelected());
    return SlotResult::NEXT_SLOT;
}

// --- Selection ---

bool CodeManager::isInMode(CodeManagerMode flags) const {
    // True when all the given flags are set, not just one of them: with the bits 6 in the state, a
    // query for 2 succeeds and one for 3 fails, because 6 & 3 gives 2. A query without flags is
    // true.
    const int f = static_cast<int>(flags);
    return (static_cast<int>(state.mode) & f) == f;
}

// For the special codes the answer comes from their row, for the others from the selection list,
// compared by id. Entries whose code is gone do not count.
bool CodeManager::isSelected(const std::shared_ptr<Code>& code) const {
    if (!code)
        return false;
    if (memoCodeRow->getBusinessId() == code->getId() && isSpecialCode(code.get()))
        return memoCodeRow->isSelected();
    if (aiMemoCodeRow->getBusinessId() == code->getId() && isSpecialCode(code.get()))
        return aiMemoCodeRow->isSelected();
    for (const std::weak_ptr<Code>& entry : data.selection)
        if (auto selected = entry.lock(); selected && selected->getId() == code->getId())
            return true;
    return false;
}

// Changes the selection without telling subscribers; that is left to the caller, who may combine
// several changes into one signal. The rows are updated even when the list already had the wanted
// state. The result reports a change of the list alone.
bool CodeManager::doSelect(const std::shared_ptr<Code>& code, bool selected) {
    if (!code)
        return false;
    bool result = false;
    const auto at = std::find_if(data.selection.begin(), data.selection.end(),
                                 [&code](const std::weak_ptr<Code>& entry) {
                                     const auto alive = entry.lock();
                                     return alive && alive->getId() == code->getId();
                                 });
    if (selected && at == data.selection.end()) {
        data.selection.push_back(code);
        result = true;
    } else if (!selected && at != data.selection.end()) {
        data.selection.erase(at);
        result = true;
    }
    if (updateSelectInLayout(code->getId(), selected))
        refreshPanel();
    return result;
}

// A special row and its hover bar change together, because the bar lies over the row and would
// otherwise keep the wrong background. The test for ids from 0 up keeps an empty special row,
// which has -1, out of it.
bool CodeManager::updateSelectInLayout(int businessId, bool selected) {
    if (businessId >= 0 && businessId == memoCodeRow->getBusinessId()) {
        bool changed = memoCodeRow->setSelected(selected);
        if (memoCodeToolBar)
            changed |= memoCodeToolBar->setSelected(selected);
        return changed;
    }
    if (businessId >= 0 && businessId == aiMemoCodeRow->getBusinessId()) {
        bool changed = aiMemoCodeRow->setSelected(selected);
        if (aiMemoCodeToolBar)
            changed |= aiMemoCodeToolBar->setSelected(selected);
        return changed;
    }
    return Manager::updateSelectInLayout(businessId, selected);
}

bool CodeManager::updateSelectInLayout(bool selected) {
    bool changed = Manager::updateSelectInLayout(selected);
    changed |= updateSelectInLayout(memoCodeRow->getBusinessId(), selected);
    changed |= updateSelectInLayout(aiMemoCodeRow->getBusinessId(), selected);
    return changed;
}

// Clears the marks of all rows first and then sets those of the selected codes, so no mark
// survives from an earlier selection.
bool CodeManager::updateSelectInLayout() {
    bool changed = updateSelectInLayout(false);
    for (const std::weak_ptr<Code>& entry : data.selection)
        if (auto code = entry.lock())
            changed |= updateSelectInLayout(code->getId(), true);
    return changed;
}

// Returns false when nothing was selected. As with doSelect, no signal is raised here.
bool CodeManager::doDeselectAll() {
    if (data.selection.empty())
        return false;
    data.selection.clear();
    if (updateSelectInLayout(false))
        refreshPanel();
    return true;
}

// An equal selection, in whatever order, ends here without a signal. That keeps components that
// pass their selections to each other from answering back and forth. Subscribers are told even
// when no row changed its look.
void CodeManager::setData(CodeManagerData newData) {
    if (sameMultiset(newData.selection, data.selection))
        return;
    data.selection = std::move(newData.selection);
    const bool changed = updateSelectInLayout();
    notifyCodeManagerAction(CodeManagerAction::SELECT_CODE);
    if (changed)
        refreshPanel();
}

// Decides what a click or an opening does to the selection, then signals it once. In multi
// selection a plain click adds or removes the one code; in single selection it replaces the
// selection or clears the clicked code. Opening aims at a selection of just this code.
void CodeManager::selectCodeByMode(const std::weak_ptr<Code>& weakCode, bool opening) {
    const std::shared_ptr<Code> code = weakCode.lock();
    if (!code)
        return;
    const bool multi = isInMode(CodeManagerMode::MULTI_SELECTION);
    const bool single = isInMode(CodeManagerMode::SINGLE_SELECTION);
    // Steps 2.2 and 2.3: the special-code refusal, then the selection itself; false when the
    // click ends without a signal.
    const auto selectAlone = [&] {
        if (!opening && isInMode(CodeManagerMode::SPECIAL_CODES_UNSELECTABLE) &&
            isSpecialCode(code.get()))
            return false;
        // With CODE_ON_CLICK, or without a selecting mode, the code is not added, though the
        // earlier selection may have been dropped by then.
        if (!isInMode(CodeManagerMode::CODE_ON_CLICK) && (single || multi))
            doSelect(code, true);
        return true;
    };
    if (!isSelected(code)) {
        // A plain click in multi selection is the one case in which the other selected codes stay.
        if (!(multi && !opening))
            doDeselectAll();
        if (!selectAlone())
            return;
    } else if ((multi || single) && !opening) {
        doSelect(code, false);
    } else if (data.selection.size() > 1) {
        // Reached for a selected code that is opened, or clicked without a selecting mode. With A
        // and B selected, opening A clears both and selects A again; when A is already alone,
        // nothing has to change.
        doDeselectAll();
        if (!selectAlone())
            return;
    }
    notifyCodeSelection();
}

// --- Notifications and clicks ---

bool CodeManager::notifyCodeSelection() {
    return notifyCodeManagerAction(CodeManagerAction::SELECT_CODE) == SlotResult::NEXT_SLOT;
}

void CodeManager::notifyOpenCode() {
    notifyCodeManagerAction(CodeManagerAction::OPEN_CODE);
}

// The id is stored before the signal, so a subscriber can already ask getLastClickedCode for it. A
// code that is gone counts as passed on, since nobody stopped the signal.
bool CodeManager::notifyCodeClick(const std::weak_ptr<Code>& weakCode) {
    const std::shared_ptr<Code> code = weakCode.lock();
    if (!code)
        return true;
    lastClickedId = code->getId();
    return notifyCodeManagerAction(CodeManagerAction::CLICK_CODE) == SlotResult::NEXT_SLOT;
}

// The id is looked up at each call, so a code deleted after the click gives an empty optional
// instead of an outdated pointer.
std::optional<std::shared_ptr<Code>> CodeManager::getLastClickedCode() const {
    std::shared_ptr<Code> code = registeredCode(lastClickedId);
    if (!code)
        return std::nullopt;
    return code;
}

// CODE_ON_CLICK takes precedence: the click is then reported and the selection stays as it is, and
// the second click of a double click is ignored. Otherwise a double click announces the opening
// first and selects afterwards.
void CodeManager::handleClickOnEntity(const std::shared_ptr<Code>& code, int clickCount) {
    if (isInMode(CodeManagerMode::CODE_ON_CLICK)) {
        if (clickCount == 1)
            notifyCodeClick(code);
        return;
    }
    if (clickCount == 1) {
        if (isInMode(CodeManagerMode::SELECT_ON_CLICK))
            selectCodeByMode(code, false);
    } else if (clickCount == 2 && isInMode(CodeManagerMode::OPEN_ON_DOUBLE_CLICK)) {
        notifyOpenCode();
        selectCodeByMode(code, true);
    }
}

SlotResult CodeManager::onClickOnNormalCode(KaCanvasActionSlotData data) {
    const auto [scope, element] = clickedElement(data, canvas);
    if (!element)
        return SlotResult::NEXT_SLOT;
    // During a command context a row can outlast its code; the registry lookup then gives null and
    // the click goes nowhere.
    const std::shared_ptr<Code> code = registeredCode(element->getBusinessId());
    if (!code)
        return SlotResult::NEXT_SLOT;
    // The menu command arrives later and carries just its own id, and the edit dialog needs a
    // place to open beside. Both rely on what is remembered here.
    lastClickedId = code->getId();
    lastClickScope = scope;
    switch (scope.getId()) {
    case ROW_SCOPE:
        if (dynamic_cast<PaintedEntity*>(element))
            handleClickOnEntity(code, canvas->getLastClickCount());
        break;
    case COLLAPSE_SCOPE:
        if (auto* row = dynamic_cast<PaintedCode*>(element))
            expand(code, row->isCollapsed());
        break;
    case COLOR_BAR_SCOPE:
        chooseAndSetColor(code);
        break;
    case NEW_SUBCODE_SCOPE:
        newSubcode(code);
        break;
    case MENU_SCOPE:
        prepareCodeMenu(code);
        openMenuAt(codeMenu, scope);
        break;
    case PIN_SCOPE:
        addAsPin(code);
        break;
    default:
        break;
    }
    return SlotResult::NEXT_SLOT;
}

// New subcodes are refused at the depth limit, by the same test that newSubcode makes. Clearing is
// offered when the row shows a count above 0, and not at all for a code without a row.
void CodeManager::prepareCodeMenu(const std::shared_ptr<Code>& code) {
    const std::shared_ptr<Project> project = code->getProject();
    codeMenu->enableItem(ID_NEW_SUBCODE, project && code->getDepth() < project->getMaxCodeDepth());
    const PaintedCode* row = rowOf(code->getId());
    codeMenu->enableItem(ID_CLEAR_CODE, row && row->getItemCount() > 0);
    // The pin board may come or go while the program runs: asked each time the menu opens.
    codeMenu->showItem(ID_COMMENT, PinRequests::isInstalled());
}

// The special row has no collapse mark, colour or menu action here: whatever is hit besides the
// pin button counts as a click on the row. The code is taken from the row itself, not looked up by
// the element's id.
SlotResult CodeManager::onClickOnAllMemoLabel(KaCanvasActionSlotData data) {
    const auto [scope, element] = clickedElement(data, memoCodeCanvas);
    const std::shared_ptr<Code> code = element ? memoCodeRow->getCode().lock() : nullptr;
    if (!code)
        return SlotResult::NEXT_SLOT;
    lastClickedId = code->getId();
    if (scope.getId() == PIN_SCOPE)
        addAsPin(code);
    else
        handleClickOnEntity(code, memoCodeCanvas->getLastClickCount());
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManager::onClickOnAIImpulsLabel(KaCanvasActionSlotData data) {
    const auto [scope, element] = clickedElement(data, aiMemoCodeCanvas);
    const std::shared_ptr<Code> code = element ? aiMemoCodeRow->getCode().lock() : nullptr;
    if (!code)
        return SlotResult::NEXT_SLOT;
    lastClickedId = code->getId();
    if (scope.getId() == PIN_SCOPE)
        addAsPin(code);
    else
        handleClickOnEntity(code, aiMemoCodeCanvas->getLastClickCount());
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManager::onClickOnNewCode(KaButtonActionSlotData) {
    notifyCodeManagerAction(CodeManagerAction::NEW_CODE);
    return SlotResult::NEXT_SLOT;
}

// The event names the command but not the code, so the last clicked one is used. If it has been
// deleted in the meantime, the command is dropped.
void CodeManager::onToolBarEvent(wxCommandEvent& event) {
    const std::optional<std::shared_ptr<Code>> code = getLastClickedCode();
    if (!code)
        return;
    switch (event.GetId()) {
    case ID_CLEAR_CODE:
        deleteCodings(*code);
        break;
    case ID_DELETE_CODE:
        deleteCode(*code);
        break;
    case ID_EDIT_CODE:
        editCode(*code);
        break;
    case ID_NEW_SUBCODE:
        newSubcode(*code);
        break;
    case ID_COMMENT:
        addAsPin(*code);
        break;
    default:
        break;
    }
}

// --- Hover tool bars ---

void CodeManager::useOnPaintedEntered(const PaintedScope& scope) {
    // Stops unless the bar was turned on for this element. The buttons are then set for the code
    // under the mouse, since one bar serves all rows and still carries the state of the row
    // before.
    if (!toolBar || !enableToolBar(scope, toolBar, canvas))
        return;
    auto* row = dynamic_cast<PaintedCode*>(scope.getReference().getPainted());
    const std::shared_ptr<Code> code = row ? row->getCode().lock() : nullptr;
    if (!code)
        return;
    const std::shared_ptr<Project> project = code->getProject();
    toolBar->enableToolBarButton(NEW_SUBCODE_SCOPE,
                                 project && code->getDepth() < project->getMaxCodeDepth());
    toolBar->enableToolBarButton(PIN_SCOPE, PinRequests::isInstalled());
    canvas->refresh();
}

SlotResult CodeManager::onSpecialCodeEntered(KaCanvasActionSlotData data) {
    const bool memo = data.sender == memoCodeCanvas;
    KaCanvas* special = memo ? memoCodeCanvas : aiMemoCodeCanvas;
    PaintedToolBar* bar = memo ? memoCodeToolBar : aiMemoCodeToolBar;
    // Pinning is the tool bar's one button: without a pin board there is nothing to offer.
    if (!PinRequests::isInstalled())
        return SlotResult::NEXT_SLOT;
    // Entering a part of the row also raises scopes; the bar reacts to the one that stands for the
    // whole element.
    for (const PaintedScope& scope : special->getEnteredScopes())
        if (scope.getId() == FULL_ELEMENT_SCOPE && isEntity(scope.getReference().getPainted()))
            enableToolBar(scope, bar, special);
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManager::onSpecialCodeLeft(KaCanvasActionSlotData data) {
    KaCanvas* special = data.sender == memoCodeCanvas ? memoCodeCanvas : aiMemoCodeCanvas;
    for (const PaintedScope& scope : special->getLeftScopes())
        if (scope.getId() == FULL_ELEMENT_SCOPE && isEntity(scope.getReference().getPainted()))
            disableToolBars();
    return SlotResult::NEXT_SLOT;
}

bool CodeManager::useDisableToolBars() {
    // The fusion bar's change joins the result, while the special bars clear their own overlays at
    // once. The base call stands left of the or, so that it runs even when something has already
    // changed.
    bool changed = fusionToolBar && fusionToolBar->setEnabled(false);
    if (memoCodeToolBar && memoCodeToolBar->setEnabled(false))
        memoCodeCanvas->clearOverlayCanvas();
    if (aiMemoCodeToolBar && aiMemoCodeToolBar->setEnabled(false))
        aiMemoCodeCanvas->clearOverlayCanvas();
    return Manager::useDisableToolBars() || changed;
}

// --- Operations ---

std::shared_ptr<Code> CodeManager::createCode(const std::shared_ptr<Code>& parent,
                                              const wxString& name) {
    if (!parent)
        return nullptr;
    const kastr title = CodeRegistry::testTitle(
        Converter::wxstr2kastr(name.empty() ? uiText("UNNAMED_CODE") : name), parent.get());
    // With three children already there, the new code gets index 3 when the preference asks for
    // the bottom and 0 otherwise.
    const bool atBottom = mainPrefs && mainPrefs->GetPrefInt(PREFID_CODEMANAGER_INSERT_BOTTOM) != 0;
    CommandBundle bundle(UNDO_CONTEXT_CODE_CREATE, parent->getProject());
    bundle.addCommand(
        atBottom ? CodeCommand::createNewCodeCommand(title, parent, parent->getChildCount())
                 : CodeCommand::createNewCodeCommand(title, parent, 0));
    EmptyCommand* head = bundle.executeCommands();
    // The command returns no code, so the most recently registered one is taken. This has to
    // happen right after the execution, before anything else registers a code.
    const std::shared_ptr<Code> code = CodeRegistry::getRecent();
    if (!code)
        return nullptr;
    // The new code gets an empty-handed start without this step: its memo is a document of its
    // own. Bundled with the creation it belongs to the same undo step; without a head command it
    // runs by itself.
    if (head)
        head->executeAndBundleWith(DocumentCommand::createNewMemoCommand(code, -1));
    else
        Command::execute(DocumentCommand::createNewMemoCommand(code, -1));
    // Opens the parent so that the new row can be seen. The root code has no row and nothing to
    // open.
    const std::shared_ptr<Project> project = parent->getProject();
    if (project && parent != project->getRootCode())
        expand(parent, true);
    return code;
}

// A point with -1 in a coordinate is passed on as it is. Otherwise the dialog is centred on it
// horizontally: x 500 and a width of 300 give 350. The click is announced before the dialog opens.
void CodeManager::newCode(const std::shared_ptr<Code>& parent, const wxString& name, wxPoint point,
                          bool click) {
    const std::shared_ptr<Code> code = createCode(parent, name);
    if (!code)
        return;
    if (point.x != -1 && point.y != -1 && editDlg)
        point.x -= editDlg->GetSize().x / 2;
    if (click)
        notifyCodeClick(code);
    showCodeEditDlg(code, point);
}

void CodeManager::newCode(const std::shared_ptr<Code>& parent, const wxString& name, bool click) {
    newCode(parent, name, wxPoint(-1, -1), click);
}

// Checks the depth again, whatever state the button or menu entry had. The name comes from the
// installed source if there is one; an empty name leads to the default title in createCode.
void CodeManager::newSubcode(const std::shared_ptr<Code>& code) {
    const std::shared_ptr<Project> project = code ? code->getProject() : nullptr;
    if (!project || code->getDepth() >= project->getMaxCodeDepth())
        return;
    newCode(code, invivoNameSource ? invivoNameSource() : wxString(), true);
}

void CodeManager::useCreateEditDlg() {
    editDlg = new CodeEditDlg(GuiConverter::toWxColour(CODE_DEFAULT_CLR),
                              KaDialogBase::resolveDialogParent(this));
}

CodeEditDlg* CodeManager::getCodeEditDlg() const {
    return dynamic_cast<CodeEditDlg*>(editDlg);
}

// The code must be set while the dialog is hidden, and the dialog is shown last, at the new
// position. If editDlg is not a CodeEditDlg, nothing happens.
void CodeManager::showCodeEditDlg(const std::shared_ptr<Code>& code, const wxPoint& point) {
    CodeEditDlg* dialog = getCodeEditDlg();
    if (!dialog)
        return;
    // Hidden without a close, so no hook runs; `setCode` drops what was typed for another code.
    dialog->Hide();
    dialog->setCode(code);
    showEditDlg(point);
}

// Opens beside the part of the row that was clicked last. Null is accepted, which fusionCodes
// relies on when there is no recent code.
void CodeManager::editCode(const std::shared_ptr<Code>& code) {
    if (!editDlg || !code)
        return;
    showCodeEditDlg(code, editDialogPositionBeside(lastClickScope.getRect(), editDlg));
}

void CodeManager::chooseAndSetColor(const std::shared_ptr<Code>& code) {
    if (!code)
        return;
    ColourDlg picker(KaDialogBase::resolveDialogParent(this), wxGetMousePosition(),
                     GuiConverter::toWxColour(code->getColour()));
    // Scrolling the list closes the picker while it is open. The picker lives on the stack, so the
    // link to the scroll bar is taken off again before it goes.
    if (canvasPanel && canvasPanel->getVScrollBar())
        picker.addAutoCloseOnScrollBar(canvasPanel->getVScrollBar());
    const int result = picker.open(wxDefaultPosition);
    if (canvasPanel && canvasPanel->getVScrollBar())
        picker.removeAutoCloseOnScrollBar(canvasPanel->getVScrollBar());
    if (result == wxID_CANCEL)
        return;
    const wxColour chosen = picker.getSelectedClr();
    // The code may have been deleted while the picker was open.
    if (chosen.IsOk() && CodeRegistry::isRegistered(code.get()))
        setCodeColor(code, chosen);
}

void CodeManager::setCodeColor(const std::shared_ptr<Code>& code, const wxColour& colour) {
    if (!code || !colour.IsOk())
        return;
    const CoreColour target = GuiConverter::toCoreColour(colour);
    // Three steps decide whether the children take the colour too. A branch of one colour stays of
    // one colour; children that already have the target colour need no question; otherwise the
    // user decides. For a red code with green and yellow children turning blue, the question is
    // asked, and a no colours the code alone.
    bool toChildren = code->sameColorTree();
    if (!toChildren)
        toChildren = code->allChildsHaveColour(target);
    if (!toChildren)
        toChildren = MessageDlg::askIfYes(KaDialogBase::resolveDialogParent(this),
                                          uiText("SET_COLOUR_TO_CHILDS"));
    // The code may have been deleted (or its project closed) while the question was open.
    if (!CodeRegistry::isRegistered(code.get()))
        return;
    Command::execute(CodeCommand::createChangeCodeColorCommand(code, target, toChildren));
}

// Deletes without asking. The row is not touched here; it goes when beforeDeleteCode hears of the
// deletion.
void CodeManager::deleteCode(const std::shared_ptr<Code>& code) {
    if (!code)
        return;
    CommandBundle bundle(UNDO_CONTEXT_CODE_DELETE, code->getProject());
    bundle.addCommand(CodeCommand::createDeleteCodeCommand(code));
    bundle.executeCommands();
}

// One undo step for all codings of the code itself. The commands are collected first and run
// afterwards, so the list is not changed while it is walked. Without codings there is no empty
// undo step.
void CodeManager::deleteCodings(const std::shared_ptr<Code>& code) {
    if (!code)
        return;
    const auto codings = PassageRegistry::getCodings(code.get());
    if (codings.empty())
        return;
    CommandBundle bundle(UNDO_CONTEXT_DELETE_CODINGS_OF_CODE, code->getProject());
    for (const auto& coding : codings)
        bundle.addCommand(PassageCommand::createDeletePassageCommand(coding));
    bundle.executeCommands();
}

void CodeManager::addAsPin(const std::shared_ptr<Code>& code) {
    // The manager pins without a view state: no origin, no search text.
    if (!code || !PinRequests::isInstalled())
        return;
    PinRequests::get().addPinable(Pinable(code), DocRange(), kastr(), 0);
}

bool CodeManager::moveCode(const std::shared_ptr<Code>& parent, const std::shared_ptr<Code>& code,
                           int index) {
    if (!parent || !code)
        return false;
    // Never under itself or a descendant (a cycle would break the tree), never deeper than the
    // project allows.
    if (parent == code || parent->isDescendantOf(code.get()))
        return false;
    const std::shared_ptr<Project> project = code->getProject();
    // The depth of the deepest moved code: under a parent at depth 2, a code with a height of 1
    // reaches 2 + 1 + 1 = 4, so a project limit of 3 refuses the move.
    const int newDepth = parent->getDepth() + 1 + code->getHeight();
    if (project && newDepth > project->getMaxCodeDepth())
        return false;
    CommandBundle bundle(UNDO_CONTEXT_CODE_MOVE, project);
    bundle.addCommand(CodeCommand::createMoveCodeCommand(code, parent, index));
    bundle.executeCommands();
    return true;
}

// Merges the dragged code into one with the target, as one undo step, and opens the edit dialog on
// the result. The joined name is put together before the merge: "Joy" and "Fear" give "Joy/Fear".
void CodeManager::fusionCodes(const std::shared_ptr<Code>& target,
                              const std::shared_ptr<Code>& dragged) {
    if (!target || !dragged || target == dragged)
        return;
    const kastr name = target->getName() + u"/" + dragged->getName();
    CommandBundle bundle(UNDO_CONTEXT_CODE_MERGE, target->getProject());
    bundle.addCommand(CodeCommand::createMergeCodesCommand(name, target, dragged));
    bundle.executeCommands();
    editCode(CodeRegistry::getRecent());
}

// --- Counts and registry reactions ---

void CodeManager::cacheUpdateInformation(const Passage* passage) {
    // Notes which codes' counts a passage affects, without recounting yet. A coding names its own
    // code and needs no active project; comments belong to the special codes.
    if (!passage)
        return;
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (const auto* coding = dynamic_cast<const Coding*>(passage)) {
        if (coding->getCode())
            pendingCountCodes.insert(coding->getCode());
        return;
    }
    if (!project)
        return;
    // The comparison is by exact type, so a class derived from Comment does not pass as one. An AI
    // comment counts for both special codes, a plain one for the memo code alone.
    if (typeid(*passage) == typeid(Comment)) {
        pendingCountCodes.insert(project->getMemoCode());
    } else if (typeid(*passage) == typeid(AIComment)) {
        pendingCountCodes.insert(project->getMemoCode());
        pendingCountCodes.insert(project->getAIMemoCode());
    }
}

void CodeManager::cacheUpdateInformation(const Document* document) {
    const auto* memo = dynamic_cast<const Memo*>(document);
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!memo || !project)
        return;
    // What counts is the pair of memo and owner. A plain memo on a comment affects the memo code,
    // an AIImpuls on an AI comment the AI memo code; other pairs change no count. A memo whose
    // owner is gone is skipped.
    const std::shared_ptr<Memoable> owner = memo->getOwner().lock();
    if (!owner)
        return;
    if (typeid(*memo) == typeid(Memo) && dynamic_cast<const Comment*>(owner.get()))
        pendingCountCodes.insert(project->getMemoCode());
    else if (typeid(*memo) == typeid(AIImpuls) && typeid(*owner) == typeid(AIComment))
        pendingCountCodes.insert(project->getAIMemoCode());
}

// Works off the pending marks, from the most to the least costly. Inside a command context it
// leaves them in place; afterCommandContext calls it again at the end, so a bundle of changes
// costs one update.
void CodeManager::delayedUpdateEvaluation() {
    if (isInCommandContext())
        return;
    // A single move with no rebuild waiting is tried as a move of rows. With several moves the
    // rows cannot be explained by one shifted branch, so they are rebuilt, as they are when the
    // attempt fails.
    if (!pendingMovedCodes.empty()) {
        const std::shared_ptr<Code> moved = pendingMovedCodes.front().lock();
        if (pendingModelUpdate || pendingMovedCodes.size() > 1 || !moveCodeRows(moved))
            pendingModelUpdate = true;
        pendingMovedCodes.clear();
    }
    // A rebuild includes the layout, so a waiting relayout needs no extra pass. During a search a
    // changed name may begin or cease to match, hence the visibility update before the relayout.
    if (pendingModelUpdate) {
        updateModelAndLayout();
    } else if (pendingRelayout) {
        if (searchText.size() > 1)
            updateExpandInLayout();
        canvas->reLayout(LayoutMode::Force);
    }
    // Remembered now because the set is emptied before the value is used.
    const bool recounted = !pendingCountCodes.empty();
    // Only the rows of the codes whose counts changed: the rows are found through the base's
    // index by id, which walks the rows only after they changed.
    // A collapsed row counts its descendants' codings too: the ancestors' rows follow.
    std::set<std::shared_ptr<Code>> counted;
    // The climb stops at an ancestor that has been counted already, since everything above it was
    // counted then. With X and Y under P, X brings P and the codes above, and Y adds just itself.
    // A null entry, from a project without the special code, ends at once.
    for (const std::shared_ptr<Code>& code : pendingCountCodes)
        for (std::shared_ptr<Code> up = code; up && counted.insert(up).second; up = up->getParent())
            updateItemCount(up);
    pendingCountCodes.clear();
    pendingModelUpdate = false;
    pendingRelayout = false;
    // A count is drawn into the room its row already has: only a row that a recount marked for
    // layout (none today) makes the canvas lay out again, and then only that row.
    if (recounted && sizer->isDirty())
        canvas->reLayout(LayoutMode::DirtyOnly);
    refreshPanel();
}

// Sets the mark first and evaluates then: outside a context the work happens immediately, inside
// one the mark waits.
void CodeManager::delayedCanvasRelayout() {
    pendingRelayout = true;
    delayedUpdateEvaluation();
}

void CodeManager::delayedUpdateModelAndLayout() {
    pendingModelUpdate = true;
    delayedUpdateEvaluation();
}

void CodeManager::afterCreateCode(Code* raw) {
    if (isInCommandContext()) {
        // Many codes at once (a merge, an import, an undo): the rows follow once, at the end.
        pendingModelUpdate = true;
        return;
    }
    // Outside a context the one new row is inserted. A pointer unknown to the registry leaves
    // nothing to insert, so the list is rebuilt.
    if (const std::shared_ptr<Code> code = CodeRegistry::getCode(raw))
        insertCodeRow(code);
    else
        updateModelAndLayout();
}

// The costs differ by property: a new name can need more lines and forces a layout, a new position
// moves rows, and a new colour needs a repaint alone.
void CodeManager::afterUpdateCode(Code* raw, Code::Property property) {
    if (property == Code::NAME) {
        delayedCanvasRelayout();
    } else if (property == Code::POSITION) {
        const std::shared_ptr<Code> code = CodeRegistry::getCode(raw);
        if (isInCommandContext()) {
            // A drag's move runs in its own context: at its end one move still moves rows.
            pendingMovedCodes.push_back(code);
            return;
        }
        // If the rows cannot simply be moved, the full update puts them right.
        if (!moveCodeRows(code))
            delayedUpdateModelAndLayout();
    } else if (property == Code::COLOUR)
        refreshPanel();
}

void CodeManager::beforeDeleteCode(Code* raw) {
    const std::shared_ptr<Code> code = CodeRegistry::getCode(raw);
    if (!code)
        return;
    // Subscribers hear of the changed selection while the code still exists.
    if (deselect(code))
        notifyCodeSelection();
    if (data.codeSet.count(code) == 0)
        return;
    // Index and mirror test have to be taken before the list below changes; afterwards the list is
    // one short and the comparison would fail. In a context both are skipped, as the rows are
    // rebuilt at its end.
    const bool inContext = isInCommandContext();
    const int index = inContext ? -1 : findIndexInLayout(code->getId());
    const bool mirrored = !inContext && rowsMirrorCodes();
    state.expandedCodeIds.erase(code->getId());
    data.codeSet.erase(code);
    // Entries whose codes are gone are swept out in the same pass.
    data.codes.erase(std::remove_if(data.codes.begin(), data.codes.end(),
                                    [&code](const std::weak_ptr<Code>& entry) {
                                        const auto alive = entry.lock();
                                        return !alive || alive == code;
                                    }),
                     data.codes.end());
    if (inContext) {
        // The row stays until the context ends; a click on it finds no code.
        pendingModelUpdate = true;
        return;
    }
    // Taking out a single row is possible just for a leaf in a matching list. Otherwise the rows
    // are laid out anew from the shortened list, at the old scroll position.
    if (!mirrored || index < 0 || code->hasChildren()) {
        const wxPoint scroll = canvasPanel->getScrollPos();
        layoutCanvas();
        canvasPanel->scroll(scroll);
        return;
    }
    FreezeScope frozen(canvasPanel);
    eraseEntityRows(static_cast<std::size_t>(index), 1);
    // The parent still has this code as a child, so its collapse mark cannot be judged yet;
    // afterDeleteCode does it.
    parentMarkPending = true;
}

// The code is gone by now and the pointer is of no use, so the mark left by beforeDeleteCode tells
// whether there is something to do.
void CodeManager::afterDeleteCode(const void*) {
    if (!parentMarkPending)
        return;
    parentMarkPending = false;
    // The parent may have lost its last child: its collapse mark and count follow.
    if (updateExpandInLayout())
        relayoutChangedRows();
    updateExpandAllToggle();
}

void CodeManager::afterInsertPassage(Passage* passage) {
    cacheUpdateInformation(passage);
    delayedUpdateEvaluation();
}

void CodeManager::beforeUpdatePassage(const PassageEvent& event) {
    // A range change counts nothing: an edit that moves the thousands of codings behind it
    // (a speaker change in a long text) leaves every count as it was.
    if (event.getProperty() == PassageEvent::RANGE)
        return;
    // Notes the code as it is before the change. If a coding is given another code, this catches
    // the old one and afterUpdatePassage the new one, so both counts follow.
    cacheUpdateInformation(event.getPassage().get());
}

void CodeManager::afterUpdatePassage(const PassageEvent& event) {
    if (event.getProperty() == PassageEvent::RANGE)
        return;
    cacheUpdateInformation(event.getPassage().get());
    delayedUpdateEvaluation();
}

// What the passage counted for can be read here for the last time; the recount waits for
// afterDeletePassage, when the passage no longer counts.
void CodeManager::beforeDeletePassage(Passage* passage) {
    cacheUpdateInformation(passage);
}

void CodeManager::afterDeletePassage(const void*) {
    delayedUpdateEvaluation();
}

void CodeManager::afterCreateDocument(Document* document) {
    cacheUpdateInformation(document);
    delayedUpdateEvaluation();
}

// Same split as for passages: owner and type are noted while the memo exists, and the recount
// follows after the deletion.
void CodeManager::beforeDeleteDocument(Document* document) {
    cacheUpdateInformation(document);
}

void CodeManager::afterDeleteDocument(const void*) {
    delayedUpdateEvaluation();
}

// The context -1 marks an event outside any command context; it opens or closes nothing.
void CodeManager::onCommandEvent(CommandEvent* event) {
    if (event && event->getContext() != -1)
        followCommandContext(event);
}

void CodeManager::afterCommandContext() {
    // The deferred rebuild, relayout and recounts, once.
    delayedUpdateEvaluation();
}

void CodeManager::beforeClearRegistries(Project* project) {
    Manager::beforeClearRegistries(project); // clears the rows
}

void CodeManager::afterClearRegistries(Project* project) {
    // The counts waiting for the clearing's end belong to codes that are gone.
    pendingCountCodes.clear();
    Manager::afterClearRegistries(project);
    // The special rows are not on the cleared canvas and stay, so their counts have to be renewed
    // once the registries are empty.
    recount(memoCodeRow);
    recount(aiMemoCodeRow);
    refreshPanel();
}

// Returns the panel to the state without a project. Rows, lists, expansion, search and pending
// marks go together: a search text left behind would hide rows of the next project, and a pending
// mark would refer to codes of the former one.
void CodeManager::clear() {
    canvas->clear();
    data.selection.clear();
    data.codes.clear();
    data.codeSet.clear();
    state.expandedCodeIds.clear();
    searchText.clear();
    searchPattern.reset();
    filterWasActive = false;
    scrollPosBeforeFilter = wxPoint();
    if (searchField)
        searchField->changeValue(wxString());
    pendingModelUpdate = false;
    pendingRelayout = false;
    pendingMovedCodes.clear();
    pendingCountCodes.clear();
    parentMarkPending = false;
    forgetCommandContext();
    recount(memoCodeRow);
    recount(aiMemoCodeRow);
}

// Reacts to the two features that the AI row depends on. The row stays as long as one of them is
// on, so switching off just one does not hide it.
SlotResult CodeManager::onFeature(FeatureActionSlotData) {
    const FeatureId last = FeatureController::getInstance()->getLastUsedFeature();
    if (last != FeatureId::AI_IMPULSE_CREATE && last != FeatureId::AI_IMPULSE_READ)
        return SlotResult::NEXT_SLOT;
    aiMemoCodeCanvas->Show(isFeatureOneOrTwoEnabled());
    layoutSpecialCanvases();
    return SlotResult::NEXT_SLOT;
}

// --- Search ---

bool CodeManager::matchesSearchString(const kastr& name, const kastr& pattern) {
    return CodeSearchPattern::matchesSearchString(name, pattern);
}

bool CodeManager::matchesCodeFilter(const std::shared_ptr<Code>& code) const {
    if (!code)
        return false;
    // Typing stores the text at once but compiles the pattern when the timer fires. If the rows
    // are updated in between and there is no pattern yet, the text is compared directly.
    if (!searchPattern)
        return CodeSearchPattern::matchesSearchString(code->getName(), searchText);
    return searchPattern->matches(code->getName());
}

SlotResult CodeManager::onCodeSearchToggle(KaButtonActionSlotData) {
    setCodeSearchShown(searchButton && searchButton->isSelected());
    return SlotResult::NEXT_SLOT;
}

// Also works when the call does not come from the button, which is then brought in line. Hiding
// the field drops the filter too, as rows would otherwise stay hidden with no visible reason.
void CodeManager::setCodeSearchShown(bool shown) {
    if (searchButton && searchButton->isSelected() != shown)
        searchButton->setSelected(shown);
    if (shown) {
        searchSizerItem->Show(true);
        searchField->setFocus(true);
    } else {
        clearCodeSearchFilter();
        searchSizerItem->Show(false);
    }
    Layout();
    GuiUtils::ReLayoutParent(this, 3);
    Refresh();
}

void CodeManager::onCodeSearchTextChange(wxCommandEvent& event) {
    const kastr value = Converter::wxstr2kastr(searchField->GetValue());
    // A single character is treated like an empty field, so deleting from "an" to "a" lifts the
    // filter.
    searchText = value.size() < 2 ? kastr() : value;
    // Starting the timer again restarts the wait, so the filter runs after a pause in typing and
    // not at each key.
    searchTimer.StartOnce(SEARCH_DELAY_MS);
    event.Skip();
}

void CodeManager::onCodeSearchTimer(wxTimerEvent&) {
    applyCodeFilter();
}

void CodeManager::clearCodeSearchFilter() {
    // A tick still waiting would run the filter a second time; here it is applied at once.
    searchTimer.Stop();
    searchText.clear();
    if (searchField)
        searchField->changeValue(wxString());
    applyCodeFilter();
}

void CodeManager::applyCodeFilter() {
    FreezeScope frozen(canvasPanel);
    const bool active = searchText.size() > 1;
    // The pattern is compiled once for all codes of this application.
    searchPattern = active ? std::make_unique<CodeSearchPattern>(searchText) : nullptr;
    // The position is saved on the change from no filter to filter. Going on from "an" to "ang"
    // leaves it alone, else the top of the filtered list would replace the place to return to.
    if (active && !filterWasActive)
        scrollPosBeforeFilter = canvasPanel->getScrollPos();
    disableToolBars();
    updateExpandInLayout();
    canvas->reLayout(LayoutMode::DirtyOnly);
    if (active)
        canvasPanel->scroll(wxPoint(0, 0));
    else if (filterWasActive)
        canvasPanel->scroll(scrollPosBeforeFilter);
    // Set after the scrolling, which still needs the former value to tell the end of a search from
    // a call without one.
    filterWasActive = active;
    canvas->pushMouseMotionEvent();
    refreshPanel();
}

// --- Drag and drop ---

SlotResult CodeManager::onInternalDataAccepted(DropTargetActionSlotData data) {
    // The mouse position is in screen coordinates and is converted to the canvas's scrolled ones
    // before a row is looked up.
    if (auto* target = dynamic_cast<DropTarget*>(data.sender))
        showFusionAt(target->getInternalData(), canvas->screenToVirtualPos(wxGetMousePosition()));
    return SlotResult::NEXT_SLOT;
}

void CodeManager::showFusionAt(const std::any& dragged, const wxPoint& point) {
    const std::shared_ptr<Code> code = draggedCode(dragged);
    if (!code) {
        disableToolBars();
        return;
    }
    // The offer appears over rows that can take the merge: not over the dragged code itself and
    // not over its descendants.
    showToolBarOverRowsAt(point, fusionToolBar, [&code](Painted* element) {
        auto* row = dynamic_cast<PaintedCode*>(element);
        const std::shared_ptr<Code> other = row ? row->getCode().lock() : nullptr;
        return other && other != code && !other->isDescendantOf(code.get());
    });
}

SlotResult CodeManager::onDropFinished(DropTargetActionSlotData data) {
    if (auto* target = dynamic_cast<DropTarget*>(data.sender))
        handleDrop(target->getInternalData(), target->getDropPosition());
    return SlotResult::NEXT_SLOT;
}

// Two kinds of drop: beside a row moves the code, on the fusion button merges it. The result is
// false when the item is no code or the place allows neither.
bool CodeManager::handleDrop(const std::any& dragged, const DropPosition& position) {
    const std::shared_ptr<Code> code = draggedCode(dragged);
    if (!code)
        return false;
    if (position.hasTargetData() && position.getRelativeToNeighbor() != RelativePosition::NONE) {
        // The position carries parent and index as found during the drag. Data of another type
        // gives null and no move; moveCode makes its own checks for cycles and depth.
        const auto* target = std::any_cast<CodeDropTargetData>(&position.targetData);
        return target && moveCode(target->parent, code, target->index);
    }
    const PaintedScope& area = position.getDropArea();
    if (area.getId() != FUSION_SCOPE || !area.getReference().getPainted())
        return false;
    disableToolBars();
    const std::shared_ptr<Code> target =
        registeredCode(area.getReference().getPainted()->getBusinessId());
    // Repeats the test of the fusion offer on the code found at the drop, since the tree may have
    // changed after the bar was shown.
    if (!target || target == code || target->isDescendantOf(code.get()))
        return false;
    fusionCodes(target, code);
    return true;
}
