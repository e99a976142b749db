/*
 * Lets the user pick what a summary shows (codings, memos, comments) and displays the one object
 * it is drawn from: a text, group, code or AI dialog. A record handed to a setter passes through
 * applyFilterData, which passes the chosen object to setSelectedObject; refresh then derives the
 * visible buttons and the painted row from the object's kind and sends FILTER_CHANGED. Button
 * presses write their flag straight into data. Project callbacks join the same paths: deleting the
 * selected object ends in clear(), other relevant changes in a refresh, a repaint or a bare
 * notification. The selection is held weakly, so it must be locked for each use.
 */
#include "filters/SummaryFilter.h"

#include "analysis/FilterManagerControllers.h"
#include "controls/KaButton.h"
#include "controls/KaLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "filters/FilterPanelSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/StyleSets.h"
#include "gui/Themeable.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>

// The panel must live on the heap because, as a wxWidgets child window, it is deleted by its
// parent.
SummaryFilter* SummaryFilter::create(wxWindow* parent) {
    return new SummaryFilter(parent);
}

SummaryFilter::SummaryFilter(wxWindow* parent)
    : wxPanel(parent, PANEL_ID, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()),
      registrations(std::make_unique<FilterPanelRegistrations>()) {
    // The order matters: connectComponents dereferences the canvas that createComponents makes,
    // and also registrations, which the initialiser list has already filled. Virtual calls made
    // here reach this class's own versions, even when a subclass is being built.
    initControllers();
    createComponents();
    connectComponents();
    initComponents();
    initialized = true;
    updatePPI();
}

SummaryFilter::~SummaryFilter() {
    // The panel may go before the main window (tests, a rebuilt view): nothing may call it then.
    registrations->end();
    // The canvas connection is cut before the canvas itself goes. Children are destroyed here
    // because the wxWindow base would do it only after this class's members are gone.
    connections.clear();
    DestroyChildren();
}

// --- construction --------------------------------------------------------------------------

void SummaryFilter::createComponents() {
    SetBackgroundColour(EDITOR_FILTER_BG);
    // The three buttons share one look and are toggles, so their selected state, not the click
    // alone, carries the user's choice.
    const auto makeButton = [this](int id, const char* key) {
        KaButton* button = KaButton::createLabelButton(this, id, uiText(key), Theme::LIGHT_BUTTON);
        button->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
        button->getStyles()->setFont(FontName::ENTITY);
        button->enableToggleButton(true);
        button->setBestSizeAsMinSize(true);
        return button;
    };
    codingsButton = makeButton(CODINGS_ID, "SUMMARY_CODINGS_BUT");
    memosButton = makeButton(MEMOS_ID, "SUMMARY_MEMOS_BUT");
    commentsButton = makeButton(COMMENTS_ID, "SUMMARY_COMMENTS_BUT");
    defineStyles();

    selectedObjectCanvas = new KaCanvas(this, wxID_ANY, wxTAB_TRAVERSAL, wxString(), true);
    selectedObjectCanvas->SetBackgroundColour(GetBackgroundColour());
    selectedObjectCanvas->setVirtualToClientSize(true);
    selectedObjectCanvas->setInnerLayoutHeightWins(true);
    selectedObjectCanvas->setInnerLayoutWidthWins(false);
    // This root is made once. updateSelectedObjectCanvas clears the canvas and right afterwards
    // adds a row to getSizer(), so the root has to survive each clear.
    auto* root = PaintedBoxSizer::create(1, wxHORIZONTAL);
    root->setBusinessId(1);
    root->setDisposable(false);
    selectedObjectCanvas->setSizer(root);

    showLabel = new KaLabel(this, uiText("SHOW"));
    showLabel->setFont(FontName::FILTER_LABEL);
    fromLabel = new KaLabel(this, uiText("FROM"));
    fromLabel->setFont(FontName::FILTER_LABEL);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(codingsButton, 0);
    addScalableSpacer(buttonRow, BUTTON_SPACE_BASE);
    buttonRow->Add(memosButton, 0);
    addScalableSpacer(buttonRow, BUTTON_SPACE_BASE);
    buttonRow->Add(commentsButton, 0);

    auto* left = new wxBoxSizer(wxVERTICAL);
    // The item is added with border 0 and its unscaled size goes to addScalableBorderItem, which
    // keeps the margin tied to the display scale instead of fixed pixels.
    addScalableBorderItem(left->Add(showLabel, 0, wxEXPAND | wxBOTTOM, 0),
                          FILTER_LABEL_MARGIN_BOTTOM_BASE);
    left->Add(buttonRow, 0, wxBOTTOM, wxSizerFlags::GetDefaultBorder());
    auto* right = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(right->Add(fromLabel, 0, wxEXPAND | wxBOTTOM, 0),
                          FILTER_LABEL_MARGIN_BOTTOM_BASE);
    right->Add(selectedObjectCanvas, 0, wxEXPAND | wxBOTTOM, wxSizerFlags::GetDefaultBorder());

    // Both columns have proportion 1 and share what the three side paddings leave, as long as
    // their minimum sizes fit. With paddings of 10, a panel 330 wide leaves 300, so 150 for each
    // column.
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(outer, FILTER_PADDING_LEFT_RIGHT_BASE);
    addScalableBorderItem(outer->Add(left, 1, wxEXPAND | wxTOP | wxBOTTOM, 0),
                          FILTER_PADDING_TOP_BOTTOM_BASE);
    addScalableSpacer(outer, FILTER_PADDING_LEFT_RIGHT_BASE);
    addScalableBorderItem(outer->Add(right, 1, wxEXPAND | wxTOP | wxBOTTOM, 0),
                          FILTER_PADDING_TOP_BOTTOM_BASE);
    addScalableSpacer(outer, FILTER_PADDING_LEFT_RIGHT_BASE);
    SetSizer(outer);
    // Nothing is selected yet. A hidden window takes no room in its sizer; refresh shows the
    // canvas once there is an object to paint.
    selectedObjectCanvas->Hide();
}

// Has to run before the first row is painted, since updateSelectedObjectCanvas passes these
// pointers to the rows it creates.
void SummaryFilter::defineStyles() {
    const FilterRowStyles rows = FilterRowStyles::define(*this, false);
    entityStyles = rows.entity;
    groupStyles = rows.group;
    aiCodeStyles = rows.aiCode;
}

void SummaryFilter::connectComponents() {
    // Button events are command events and travel up to the parent, so binding on the panel by id
    // catches all three with one handler.
    for (int id : {MEMOS_ID, CODINGS_ID, COMMENTS_ID})
        Bind(wxEVT_BUTTON, &SummaryFilter::onButton, this, id);
    connections += selectedObjectCanvas->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &SummaryFilter::onSelectedObjectClick, this);
    registrations->observeRegistries(this, this, this);
    registrations->observeAIDialogs(this, &SummaryFilter::beforeDeleteAIDialog,
                                    &SummaryFilter::afterModifyAIDialog);
    // Comes last because a filter manager may call the setters from here on, and these use the
    // buttons and the canvas.
    registrations->addToFilterManagers(this);
}

// --- the selection -------------------------------------------------------------------------

bool SummaryFilter::applyFilterData(const FilterData& incoming) {
    const SummarySelectionChange change = applySummarySelection(data, incoming, userIncludeMemos);
    if (change.changed)
        setSelectedObject(change.selected);
    return change.changed;
}

void SummaryFilter::setButtonsFromFlags() {
    commentsButton->setSelected(data.includeComments);
    codingsButton->setSelected(data.includeCodings);
    memosButton->setSelected(data.includeMemos);
}

void SummaryFilter::setFilterData(FilterData incoming) {
    // An unchanged record ends here without any signal. This also stops a listener that hands the
    // same record back from starting an endless round.
    if (!applyFilterData(incoming))
        return;
    setButtonsFromFlags();
    notifyTextFilterAction(TextFilterAction::TEXT_SELECTION_CHANGED);
    notifyGroupFilterAction(GroupFilterAction::GROUP_SELECTION_CHANGED);
    notifyCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED);
    notifyAIDialogFilterAction(AIDialogFilterAction::AIDIALOG_SELECTION_CHANGED);
    notifyFilterAction(FilterAction::FILTER_CHANGED);
}

// Unlike setFilterData, this announces even if the record changed nothing, so callers can count on
// a FILTER_CHANGED.
void SummaryFilter::setData(SummaryFilterData incoming) {
    applyFilterData(incoming);
    setButtonsFromFlags();
    notifyTextFilterAction(TextFilterAction::TEXT_SELECTION_CHANGED);
    notifyGroupFilterAction(GroupFilterAction::GROUP_SELECTION_CHANGED);
    notifyCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED);
    notifyFilterAction(FilterAction::FILTER_CHANGED);
}

// Returns a copy of the base part of data; editing it has no effect until it is passed to
// setFilterData.
FilterData SummaryFilter::getFilterData() const {
    return static_cast<const FilterData&>(data);
}

void SummaryFilter::clear() {
    setData(SummaryFilterData());
}

// The per-kind setters replace one list in a copy of the current record and send the whole through
// setFilterData, so they share its change check and signals. Which object ends up selected is
// decided by applySummarySelection, not here.
void SummaryFilter::setTextFilterData(TextFilterData texts) {
    FilterData record = getFilterData();
    record.setTexts(std::vector<std::weak_ptr<Text>>(texts.begin(), texts.end()));
    setFilterData(record);
}

TextFilterData SummaryFilter::getTextFilterData() const {
    const auto texts = data.getTexts();
    return TextFilterData(texts.begin(), texts.end());
}

void SummaryFilter::setCodeFilterData(CodeFilterData codes) {
    FilterData record = getFilterData();
    record.setCodes(std::vector<std::weak_ptr<Code>>(codes.begin(), codes.end()));
    setFilterData(record);
}

CodeFilterData SummaryFilter::getCodeFilterData() const {
    const auto codes = data.getCodes(false);
    CodeFilterData result(codes.begin(), codes.end());
    result.withSubcodes = data.withSubcodes;
    return result;
}

void SummaryFilter::setGroupFilterData(GroupFilterData groups) {
    FilterData record = getFilterData();
    record.setGroups(std::vector<std::weak_ptr<Group>>(groups.begin(), groups.end()));
    setFilterData(record);
}

GroupFilterData SummaryFilter::getGroupFilterData() const {
    const auto groups = data.getGroups();
    return GroupFilterData(groups.begin(), groups.end());
}

void SummaryFilter::setAIDialogFilterData(AIDialogFilterData dialogs) {
    FilterData record = getFilterData();
    record.setAIDialogs(std::vector<std::weak_ptr<AIDialog>>(dialogs.begin(), dialogs.end()));
    setFilterData(record);
}

AIDialogFilterData SummaryFilter::getAIDialogFilterData() const {
    const auto dialogs = data.getAIDialogs();
    return AIDialogFilterData(dialogs.begin(), dialogs.end());
}

void SummaryFilter::setSelectedObject(std::weak_ptr<Memoable> object) {
    selectedObject = std::move(object);
    refresh();
}

void SummaryFilter::refresh() {
    // The temporary from lock() lives to the end of this statement, which keeps the object alive
    // during the call. Only the kind is kept afterwards.
    const SummaryObjectKind kind = summaryObjectKind(selectedObject.lock().get());
    selectedObjectCanvas->Show(kind != SummaryObjectKind::NONE);
    // A null key hides the comments button, any other key shows it with that label. Texts and AI
    // dialogs keep null and so offer codings and memos; memo codes also lose codings, leaving
    // memos alone.
    const char* commentsKey = nullptr;
    bool codings = true;
    switch (kind) {
    case SummaryObjectKind::NONE:
        commentsKey = "SUMMARY_COMMENTS_BUT";
        break;
    case SummaryObjectKind::GROUP:
        commentsKey = "SUMMARY_GROUP_COMMENTS_BUT";
        break;
    case SummaryObjectKind::CODE:
        // A code without subcodes leaves the key null, so its comments button is hidden. Once it
        // has one child, the button appears with the subcode label.
        if (const auto code = selectedAs<Code>(); code && code->hasChildren())
            commentsKey = "SUMMARY_SUBCODE_COMMENTS_BUT";
        break;
    case SummaryObjectKind::MEMO_CODE:
    case SummaryObjectKind::AI_MEMO_CODE:
        codings = false;
        break;
    case SummaryObjectKind::TEXT:
    case SummaryObjectKind::AIDIALOG:
        break;
    }
    commentsButton->Show(commentsKey != nullptr);
    if (commentsKey)
        commentsButton->setLabel(uiText(commentsKey), FontName::BUTTON, wxNullColour);
    codingsButton->Show(codings);
    memosButton->Show();
    // The row is rebuilt before sizes and layout are computed, because it determines the room the
    // canvas needs. The signal comes last, so listeners find a finished panel.
    updateSelectedObjectCanvas();
    PPISupport::updateSizes();
    Layout();
    notifyFilterAction(FilterAction::FILTER_CHANGED);
}

void SummaryFilter::updateSelectedObjectCanvas() {
    ++canvasUpdates;
    selectedObjectCanvas->clear();
    // This shared pointer keeps the object alive while its kind is read and its row is built.
    const std::shared_ptr<Memoable> object = selectedObject.lock();
    PaintedEntity* row = nullptr;
    switch (summaryObjectKind(object.get())) {
    case SummaryObjectKind::TEXT:
        row = new PaintedText(entityStyles, std::dynamic_pointer_cast<Text>(object), true);
        break;
    case SummaryObjectKind::GROUP:
        row = new PaintedGroup(groupStyles, std::dynamic_pointer_cast<Group>(object), true);
        break;
    case SummaryObjectKind::AIDIALOG:
        row = new PaintedAIDialog(entityStyles, std::dynamic_pointer_cast<AIDialog>(object), true);
        break;
    case SummaryObjectKind::AI_MEMO_CODE:
        row = new PaintedAIMemoCode(aiCodeStyles, std::dynamic_pointer_cast<Code>(object), true);
        break;
    case SummaryObjectKind::CODE:
    case SummaryObjectKind::MEMO_CODE:
        row = new PaintedCode(entityStyles, std::dynamic_pointer_cast<Code>(object), true);
        break;
    case SummaryObjectKind::NONE:
        break;
    }
    if (row) {
        // A Memoable need not be a DataItem; without one the row simply gets no business id.
        if (auto item = std::dynamic_pointer_cast<DataItem>(object))
            row->setBusinessId(item->getId());
        selectedObjectCanvas->getSizer()->addPainted(row);
    }
    // Also runs when no row was added, so that an emptied canvas does not keep its former layout.
    selectedObjectCanvas->reLayout(LayoutMode::Force);
}

// --- user input ----------------------------------------------------------------------------

void SummaryFilter::onButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case CODINGS_ID:
        data.includeCodings = codingsButton->isSelected();
        break;
    case MEMOS_ID:
        data.includeMemos = memosButton->isSelected();
        // Remembered apart from data because applySummarySelection receives it with each later
        // record, while data.includeMemos may differ from what the user last pressed.
        userIncludeMemos = data.includeMemos;
        break;
    case COMMENTS_ID:
        data.includeComments = commentsButton->isSelected();
        break;
    default:
        event.Skip();
        return;
    }
    // With no content the flag is still stored, but there is nothing to filter and so nothing to
    // announce.
    if (!getData().empty())
        notifyFilterAction(FilterAction::FILTER_CHANGED);
}

SlotResult SummaryFilter::onSelectedObjectClick(KaCanvasActionSlotData) {
    // This refers to the canvas's own scope, and clear() can empty that canvas, so the scope must
    // not be read after the call.
    const PaintedScope& scope = selectedObjectCanvas->getLeftClickScope();
    if (!scope.isEmpty() && scope.getId() == PaintedEntity::CLOSE_SCOPE)
        clear();
    return SlotResult::NEXT_SLOT;
}

// --- the project ---------------------------------------------------------------------------

void SummaryFilter::afterCreateCode(Code* code) {
    const auto selected = selectedAs<Code>();
    if (selected && code && code->isDescendantOf(selected.get()))
        refresh();
}

// Both arguments are ignored: while a code is selected, an update to any code refreshes the panel.
void SummaryFilter::afterUpdateCode(Code*, Code::Property) {
    if (selectedAs<Code>())
        refresh();
}

void SummaryFilter::beforeDeleteCode(Code* code) {
    const auto selected = selectedAs<Code>();
    if (!selected || !code)
        return;
    // The selection is dropped while the code still exists, so listeners reacting to clear() do
    // not meet a deleted object.
    if (code == selected.get()) {
        clear();
    } else if (code->isDescendantOf(selected.get())) {
        // The selected code stays, but its content is about to shrink. refresh announces this
        // before the deletion; the flag makes afterDeleteCode announce again once the subcode is
        // gone.
        subcodeDeletePending = true;
        refresh();
    }
}

// By now the code is just an address and its place in the tree can't be asked, hence the flag set
// beforehand. It is reset before notifying, so a deletion started by a listener begins with a
// clean state.
void SummaryFilter::afterDeleteCode(const void*) {
    if (!subcodeDeletePending)
        return;
    subcodeDeletePending = false;
    notifyFilterAction(FilterAction::FILTER_CHANGED);
}

void SummaryFilter::afterUpdateDocument(const DocumentChangeEvent& event) {
    const auto text = selectedAs<Text>();
    // The cast makes both sides Document pointers, so the comparison is by identity. A new title
    // changes the painted row but not what is filtered, so no FILTER_CHANGED follows.
    if (event.getProperty() == DocumentProperty::TITLE && text &&
        event.getDocument() == static_cast<Document*>(text.get())) {
        updateSelectedObjectCanvas();
        Layout();
    }
}

void SummaryFilter::beforeDeleteDocument(Document* document) {
    const auto text = selectedAs<Text>();
    if (text && document == static_cast<Document*>(text.get()))
        clear();
}

void SummaryFilter::beforeDeleteGroup(Group* group) {
    const auto selected = selectedAs<Group>();
    if (selected && group == selected.get())
        clear();
}

void SummaryFilter::afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) {
    const auto selected = selectedAs<Group>();
    if (!selected)
        return;
    // New members change what the filter covers but not the row, so they are only announced. A new
    // name is the reverse: the row is repainted and nothing is announced.
    if (property == Group::MEMBERS) {
        notifyFilterAction(FilterAction::FILTER_CHANGED);
    } else if (property == Group::NAME && group.lock() == selected) {
        updateSelectedObjectCanvas();
        Layout();
    }
}

// The null check on the project comes first, because otherwise an action without a project would
// match when no project is active.
bool SummaryFilter::isSelectedDialog(const AIDialogActionData& action) const {
    const auto selected = selectedAs<AIDialog>();
    return action.item && action.getProject() &&
           action.getProject() == Project::getActiveProject() && selected &&
           action.item == selected;
}

// Repaints the row without a FILTER_CHANGED, and passes the action on to the next slot whether or
// not it concerned the selection.
SlotResult SummaryFilter::afterModifyAIDialog(AIDialogActionData action) {
    if (isSelectedDialog(action))
        updateSelectedObjectCanvas();
    return SlotResult::NEXT_SLOT;
}

SlotResult SummaryFilter::beforeDeleteAIDialog(AIDialogActionData action) {
    if (isSelectedDialog(action))
        clear();
    return SlotResult::NEXT_SLOT;
}
