/*
 * Keeps a painted list of the active project's texts, each followed by the rows of its persons, in
 * step with the document and person registries. `data` and `state` hold weak lists of the shown,
 * selected and expanded texts, and rebuilt rows take their look from them. Clicks, menus and drops
 * change the model through commands; the registries' notifications then insert, erase or move
 * rows. While a command context is open, rebuilding is put off until its end. Others learn of
 * selections, openings and person clicks through `notifyTextManagerAction`.
 */
#include "managers/TextManager.h"

#include "analysis/Pinable.h"
#include "commands/Command.h"
#include "commands/CommandBundle.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaButton.h"
#include "data/DataItem.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/KaManagerDialog.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropTarget.h"
#include "dnd/InternalDropDataValidator.h"
#include "dnd/ListDropPositionFinders.h"
#include "editdialogs/PersonEditDlg.h"
#include "editdialogs/TextEditDlg.h"
#include "entityrows/PaintedPerson.h"
#include "entityrows/PaintedText.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "input/HotkeyManager.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/filename.h>
#include <wx/sizer.h>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace {

// Gets the registry's shared pointer for a plain one. The result is null for null or for a text
// the registry does not give, which callers also use to test whether a text is still listed.
std::shared_ptr<Text> sharedText(const Text* text) {
    return text ? std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(text)) : nullptr;
}

/// The listed person of that id; null when it is no listed person.
std::shared_ptr<Person> findPerson(int id) {
    auto* person = dynamic_cast<Person*>(DataItem::findById(id));
    if (!person)
        return nullptr;
    const std::shared_ptr<Document> document = person->getParent().lock();
    if (!document)
        return nullptr;
    // Being found by id is not enough: the person must also be in its document's present list, and
    // that list supplies the shared pointer.
    for (const std::shared_ptr<Person>& listed : PersonRegistry::getPersons(document.get()))
        if (listed.get() == person)
            return listed;
    return nullptr;
}

// The id of a person gives null because the cast fails. `onClickOnEntity` relies on this to tell
// text rows from person rows.
std::shared_ptr<Text> findText(int id) {
    return sharedText(dynamic_cast<Text*>(DataItem::findById(id)));
}

std::shared_ptr<Person> draggedPerson(const std::any& dragged) {
    // The pointer form of `any_cast` yields null unless the content is exactly a
    // `weak_ptr<Memoable>`; even a `weak_ptr<Person>` would not match. Dragged persons must
    // therefore be wrapped as the base type.
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragged);
    return weak ? std::dynamic_pointer_cast<Person>(weak->lock()) : nullptr;
}

std::shared_ptr<Memoable> textManagerDraggedItem(const std::any& dragged) {
    const auto* weak = std::any_cast<std::weak_ptr<Memoable>>(&dragged);
    return weak ? weak->lock() : nullptr;
}

} // namespace

// The virtual component steps need the finished object, so they run here and not in the
// constructor. `connectComponents` uses the canvas and the expand-all button, which must exist by
// then.
TextManager* TextManager::create(wxWindow* parent, int id, const wxPoint& position,
                                 const wxSize& size) {
    auto* manager = new TextManager(parent, id, position, size);
    manager->SetBackgroundColour(TEXT_MANAGER_BG_CLR);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

TextManager::TextManager(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : Manager(parent, id, DROP_SOURCE_ID, PREFID_LINES_TEXTS, position, size,
              uiText("TEXT_MANAGER_LABEL")) {}

TextManager::~TextManager() {
    // The registrations first, so nothing reaches a half-destroyed manager.
    connections.clear();
    registrations.clear();
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    HotkeyManager::getInstance()->deregisterObserver(this);
    pendingImportedText.reset();
    // The menus and the person dialog were created for the window that `resolveDialogParent`
    // gives, not for this panel, so they are destroyed explicitly.
    if (textMenu)
        textMenu->Destroy();
    if (menuPopup) {
        // The menu hangs on the head button and is taken off it before it goes.
        menuPopup->removeTrigger();
        menuPopup->Destroy();
    }
    if (personEditDlg)
        personEditDlg->Destroy();
}

// --- Composition ---

void TextManager::createComponents() {
    createManagerComponents();
    canvas->addOneClickScope(COLLAPSE_SCOPE);
    canvasPanel->getVScrollBar()->setAutoScrollMaxDistanceBottom(MANAGER_PADDING_TOP_BOTTOM_BASE);
}

// What is registered here is collected in `connections` and `registrations`, which the destructor
// clears first. An observer added without them would need its own deregistration there.
void TextManager::connectComponents() {
    connections += GlobalSwitch::getInstance()->connectGlobalSwitchAction(
        GlobalSwitchAction::MODE_SWITCHED, &TextManager::onGlobalModeChanged, this);
    registrations +=
        DocumentRegistry::enregisterObserver(static_cast<DocumentRegistryObserver*>(this), true);
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
    if (expandAllButton)
        connections += expandAllButton->connectKaButtonAction(
            KaButtonAction::PRESSED, &TextManager::onExpandAllToggle, this);
    connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                 &TextManager::onClickOnEntity, this);
    const Subscription activeReady(true);
    auto& persons = PersonRegistry::actions();
    // A deleted, created or moved person changes the set or order of the rows and leads to a
    // rebuild. A modified one keeps its row and needs a new layout only.
    connections +=
        persons.connect(PersonAction::DELETED, &TextManager::onPersonUpdate, this, activeReady);
    connections +=
        persons.connect(PersonAction::CREATED, &TextManager::onPersonUpdate, this, activeReady);
    connections +=
        persons.connect(PersonAction::MOVED, &TextManager::onPersonUpdate, this, activeReady);
    connections +=
        persons.connect(PersonAction::MODIFIED, &TextManager::onPersonModified, this, activeReady);
    // These ids come from the row menu. The ids for import, new text, media and the two exports
    // are not bound here.
    for (int id : {ID_EDIT, ID_DELETE, ID_COMMENT, ID_NEW_PERSON, ID_REMOVE_PERSONS})
        Bind(wxEVT_BUTTON, &TextManager::onToolBarEvent, this, id);
}

void TextManager::initComponents() {
    setHeadHotkey(KEYID_NEW_TEXT);
    setHeadHotkeyToolTip(uiText("NEW_TEXT"));
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The labels of the hotkeys `PERSON_1` to `PERSON_10` are painted as tags on the person rows,
    // so a changed key must reach `onPreferenceEvent`.
    for (int n = 1; n <= 10; ++n)
        hotkeys->registerObserver(this, PreferenceManager::createKey("PERSON_", n));
    if (mainPrefs)
        mainPrefs->registerObserver(this, PREFID_PERSON_ON_ENTER);
}

void TextManager::defineStyles() {
    // The base runs first, since the lines below adjust entity and tool bar styles that are not
    // created here.
    Manager::defineStyles();
    entityStyles->setScaledIndent(INDENT_BASE)
        .setBackgroundColor(TEXT_MANAGER_BG_CLR)
        .setBackgroundColorSelected(TEXT_MANAGER_TEXTLABEL_SELECTED_BG_CLR)
        .setBackgroundColorDragging(BUTTON_INNER_CLR_ON_DARK_BG)
        .setForegroundColor(TEXT_MANAGER_TEXTLABEL_TEXT_CLR)
        .setForegroundColorSelected(TEXT_MANAGER_TEXTLABEL_SELECTED_TEXT_CLR)
        .setForegroundColorDisabled(TEXT_MANAGER_TEXTLABEL_DISABLED_TEXT_CLR);
    // Person rows have a style object of their own, so their height and colours can differ from
    // those of the text rows.
    personStyles = addStyles(std::make_unique<Styles>());
    personStyles->setExpand(true);
    personStyles->setScaledStandardHeight(BaseSize<int>(32));
    personStyles->setScaledPaddingLeftRight(MANAGER_ENTITY_PADDING_LEFT_RIGHT);
    personStyles->setFont(FontName::ENTITY);
    personStyles->setScaledIndent(INDENT_BASE)
        .setBackgroundColor(TEXT_MANAGER_BG_CLR)
        .setBackgroundColorSelected(TEXT_MANAGER_PERSONLABEL_SELECTED_BG_CLR)
        .setBackgroundColorDragging(BUTTON_INNER_CLR_ON_DARK_BG)
        .setForegroundColor(TEXT_MANAGER_PERSONLABEL_TEXT_CLR)
        .setForegroundColorSelected(TEXT_MANAGER_PERSONLABEL_SELECTED_TEXT_CLR)
        .setForegroundColorDisabled(TEXT_MANAGER_PERSONLABEL_DISABLED_TEXT_CLR);
    personStyles->setDragHandleType(StylesDragHandleType::DEFAULT_MOVE);
    personStyles->setShared(true);
    toolBarBackgroundStyles->setForegroundColorDisabled(TEXT_MANAGER_TEXTLABEL_DISABLED_TEXT_CLR);
    toolBarButtonStyles->setForegroundColorDisabled(TEXT_MANAGER_TEXTLABEL_DISABLED_TEXT_CLR);
}

void TextManager::useAddHeadButtons(wxBoxSizer* head) {
    expandAllButton =
        addExpandAllHeadButton(head, uiText("COLLAPSE_ALL_TEXTS"), uiText("EXPAND_ALL_TEXTS"));
}

void TextManager::useCreateMenuPopup() {
    wxTopLevelWindow* parent = KaDialogBase::resolveDialogParent(this);
    menuPopup = new KaMenuPopup(parent, this);
    menuPopup->addMenuItem(uiText("IMPORT_TEXTS"), ImageResources::IMPORT_DARK, ID_IMPORT_TEXTS,
                           wxString());
    menuPopup->addMenuItem(uiText("NEW_TEXT"), ImageResources::TEXT_DARK, ID_NEW_TEXT, wxString());
    menuPopup->addMenuItem(uiText("LOAD_MEDIA_FILE"), ImageResources::NOTE_DARK, ID_LOAD_MEDIA,
                           uiText("LOAD_MEDIA_FILE_FOR_MANUAL_TRANSCRIPTION"));
    // This menu opens from the head button by its trigger. `textMenu` below has no trigger:
    // `onClickOnEntity` opens it beside the row whose menu button was clicked.
    menuPopup->setTrigger(headButton, true, wxALIGN_CENTER, wxDOWN);

    textMenu = new KaMenuPopup(parent, this);
    textMenu->addMenuItem(uiText("EDIT"), ImageResources::PENCIL_DARK, ID_EDIT, uiText("EDIT"));
    textMenu->addMenuItem(uiText("PERSON_NEW"), ImageResources::PLUS_DARK, ID_NEW_PERSON,
                          uiText("PERSON_NEW"));
    textMenu->addMenuItem(uiText("COMMENT"), ImageResources::PIN_DARK, ID_COMMENT,
                          uiText("TEXT_COMMENT"));
    textMenu->addMenuItem(uiText("EXPORT_TEXT_DOCX"), ImageResources::EXPORT_DARK, ID_EXPORT_DOCX,
                          uiText("EXPORT_TEXT_DOCX"));
    textMenu->addMenuItem(uiText("EXPORT_TEXT_SRT"), ImageResources::EXPORT_DARK, ID_EXPORT_SRT,
                          uiText("EXPORT_TEXT_SRT"));
    textMenu->addSeparator(ID_SEPARATOR);
    textMenu->addMenuItem(uiText("PERSONS_REMOVE"), ImageResources::ERASER_DARK, ID_REMOVE_PERSONS,
                          uiText("PERSONS_REMOVE"));
    textMenu->addMenuItem(uiText("DELETE"), ImageResources::DELETE_RED, ID_DELETE, uiText("DELETE"))
        ->setTheme(Theme::MENU_OPTION_ALERT);
}

void TextManager::useCreateToolBars() {
    PaintedPanel* overlay = canvas->getOverlayPanel();
    toolBar = new PaintedToolBar(overlay, toolBarBackgroundStyles, toolBarButtonSizerStyles);
    toolBar->addToolBarButton(PIN_SCOPE, ImageResources::PIN_WHITE, uiText("PINBOARD"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(NEW_PERSON_SCOPE, ImageResources::PLUS_WHITE, uiText("PERSON_NEW"),
                              toolBarButtonStyles);
    toolBar->addToolBarButton(MENU_SCOPE, ImageResources::DOTS_WHITE, wxString(),
                              toolBarButtonStyles);
    addToolBarToOverlay(toolBar);

    // Persons get a separate bar with edit and delete only; `useOnPaintedEntered` chooses between
    // the two bars by the type of the row.
    personToolBar = new PaintedToolBar(overlay, toolBarBackgroundStyles, toolBarButtonSizerStyles);
    personToolBar->addToolBarButton(EDIT_SCOPE, ImageResources::PENCIL_WHITE, uiText("EDIT"),
                                    toolBarButtonStyles);
    personToolBar->addToolBarButton(DELETE_SCOPE, ImageResources::DELETE_WHITE, uiText("DELETE"),
                                    toolBarButtonStyles);
    addToolBarToOverlay(personToolBar);

    // Comes up while a person is dragged over another one it can be merged with, see
    // `showFusionAt`.
    fusionToolBar = createFusionToolBar();
    canvas->updateOverlay();
}

void TextManager::useCreateDropTarget() {
    dropTarget = installDropTarget(std::make_unique<TextManagerDropPositionFinder>(canvas),
                                   std::make_unique<TextManagerDropIndicator>(canvas));
    // The three signals follow a drag: accepted data may bring up the fusion bar, a finished drop
    // runs the command, and leaving the target takes the bars away.
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED,
                                                       &TextManager::onDropFinished, this);
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DATA_ACCEPTED,
                                                       &TextManager::onInternalDataAccepted, this);
    connections += dropTarget->connectDropTargetAction(DropTargetAction::LEFT,
                                                       &TextManager::onDropTargetLeft, this);
}

// --- Rows ---

wxString TextManager::getKeyTag(int n) {
    // Numbers outside 1 to 10 have no hotkey and give an empty tag. `retagPersons` counts on this
    // when a text has more than ten persons.
    if (n < 1 || n > 10)
        return wxString();
    return HotkeyManager::getInstance()->getLabel(PreferenceManager::createKey("PERSON_", n));
}

// Expired entries are left out, so the result can be shorter than `data.texts`. Callers that
// insert or move single rows compare the two sizes to notice this.
std::vector<std::shared_ptr<Text>> TextManager::getTexts() const {
    std::vector<std::shared_ptr<Text>> result;
    result.reserve(data.texts.size());
    for (const std::weak_ptr<Text>& entry : data.texts)
        if (auto text = entry.lock())
            result.push_back(std::move(text));
    return result;
}

void TextManager::updateModelAndLayout() {
    FreezeScope frozen(canvasPanel);
    // Rebuilding clears the canvas, so the scroll position is saved before and restored after it.
    const wxPoint scroll = canvasPanel->getScrollPos();
    const std::vector<std::shared_ptr<Text>> texts =
        DocumentRegistry::getAllTexts(Project::getActiveProject());
    data.texts.assign(texts.begin(), texts.end());
    // An estimate of the rows to come, three for each text and 100 more: 50 texts give 250.
    setExpectedItemCount(static_cast<int>(texts.size()) * 3 + 100);
    layoutCanvas();
    canvasPanel->scroll(scroll);
}

// Inserts the text's row at `at`, its persons' rows behind it, and returns the index after the
// last one. With `at` 4 and two persons the rows take the places 4, 5 and 6, and the result is 7.
std::size_t TextManager::addTextRows(const std::shared_ptr<Text>& text,
                                     const std::array<wxString, 10>& tags, std::size_t at) {
    auto* row = new PaintedText(entityStyles, text, false);
    row->setBusinessId(text->getId());
    row->setMaxLines(static_cast<unsigned>(maxLines));
    row->setParentColour(GetBackgroundColour());
    row->setWithCollapsible(true);
    at = sizer->insertPainted(at, row) + 1;
    if (!PersonRegistry::hasPersons(text.get()))
        return at;
    // New rows start collapsed with their persons hidden, whatever `state.expandedTexts` says. The
    // caller must run `updateExpandInLayout` afterwards.
    row->setCollapsible(true);
    row->setCollapsed(true);
    int n = 1;
    for (const std::shared_ptr<Person>& person : PersonRegistry::getPersons(text.get())) {
        auto* personRow = new PaintedPerson(personStyles, person, false);
        personRow->setBusinessId(person->getId());
        personRow->setMaxLines(static_cast<unsigned>(maxLines));
        personRow->setParentColour(GetBackgroundColour());
        personRow->setWithLevelIndent(true);
        personRow->setWithCollapsible(true);
        personRow->setDisplay(false);
        personRow->setTagAlignment(wxALIGN_RIGHT);
        // The tags lie in the array from index 0, so person 1 takes `tags[0]` and person 10
        // `tags[9]`; from the eleventh on the tag is empty.
        personRow->setTag(n <= 10 ? tags[static_cast<std::size_t>(n - 1)] : wxString());
        ++n;
        at = sizer->insertPainted(at, personRow) + 1;
    }
    return at;
}

std::array<wxString, 10> TextManager::personTags() {
    std::array<wxString, 10> tags;
    for (int n = 1; n <= 10; ++n)
        tags[static_cast<std::size_t>(n - 1)] = getKeyTag(n);
    return tags;
}

void TextManager::layoutCanvas() {
    FreezeScope frozen(canvasPanel);
    countRebuild();
    disableToolBars();
    canvas->clear();
    // The ten key labels once per rebuild, not once per person.
    const std::array<wxString, 10> tags = personTags();
    for (const std::shared_ptr<Text>& text : getTexts())
        addTextRows(text, tags, sizer->size());
    // Shown or hidden persons change the space the rows need, so the expansion is settled before
    // the layout.
    updateExpandInLayout();
    updateExpandAllToggle();
    canvas->layout(false, LayoutMode::Force);
    // The rows are new and know nothing of the selection, so it is applied again from
    // `data.selection`.
    updateSelectInLayout();
    canvas->pushMouseMotionEvent();
    refreshPanel();
}

namespace {

bool isTextRow(const LayoutSupport* row) {
    return dynamic_cast<const PaintedText*>(row) != nullptr;
}

} // namespace

// Compares the text object itself and not the business id. `beforeDeleteDocument` uses it as well,
// while the text still exists.
int TextManager::findTextRow(const Text* text) const {
    return findRow([text](const LayoutSupport* row) {
        const auto* textRow = dynamic_cast<const PaintedText*>(row);
        return textRow && textRow->getText().lock().get() == text;
    });
}

void TextManager::insertTextRows(const std::shared_ptr<Text>& text) {
    const std::vector<std::shared_ptr<Text>> shown = getTexts();
    // The shown texts must be the listed ones (no filter between them), else the rows follow
    // anew.
    const auto place =
        shown.size() == data.texts.size()
            ? placeNewItem<Text>(DocumentRegistry::getAllTexts(Project::getActiveProject()), shown,
                                 text, [this](const Text* t) { return findTextRow(t); })
            : std::nullopt;
    // Without a reliable place the whole list is built anew, which takes longer but does not
    // depend on the present rows.
    if (!place) {
        updateModelAndLayout();
        return;
    }
    FreezeScope frozen(canvasPanel);
    disableToolBars();
    // `first` is the place among the texts, `second` the place among the rows, where persons count
    // too. Behind a single text with two persons these are 1 and 3.
    data.texts.insert(data.texts.begin() + static_cast<std::ptrdiff_t>(place->first), text);
    addTextRows(text, personTags(), place->second);
    // The inserted rows are collapsed at first. The walk also covers the other rows, which keep
    // their state because it comes from the same set.
    updateExpandInLayout();
    updateExpandAllToggle();
    relayoutChangedRows();
}

// Numbers the persons by their position below their text; a row that is no person starts the count
// again at 1. Two texts with two persons each get the tags 1, 2 and 1, 2.
void TextManager::retagPersons() {
    int n = 1;
    for (const PaintedSizerItem& item : *sizer) {
        auto* person = dynamic_cast<PaintedPerson*>(item.getElement());
        if (!person) {
            n = 1;
            continue;
        }
        person->setTag(getKeyTag(n++));
        // The layout below takes only dirty rows into account, so a changed tag has to be marked.
        person->markDirty();
    }
    canvas->reLayout(LayoutMode::DirtyOnly);
}

void TextManager::refreshPanel() {
    canvas->refresh();
}

// Also drops the flags and the pending text of a running import or command context, so nothing
// left over acts on the next project. Listeners hear `RESET` last, when the lists are already
// empty.
void TextManager::clear() {
    canvas->clear();
    data.selection.clear();
    data.texts.clear();
    state.expandedTexts.clear();
    importing = false;
    pendingImportedText.reset();
    selectionNoticePending = false;
    forgetCommandContext();
    notifyTextManagerAction(TextManagerAction::RESET);
}

// --- Expansion ---

bool TextManager::isExpanded(const Text* text) const {
    return listContains(state.expandedTexts, text);
}

bool TextManager::doExpand(const std::shared_ptr<Text>& text, bool expanded) {
    // False when the text already had the wanted state in the set; the rows are then left alone.
    if (!expandInList(state.expandedTexts, text, expanded))
        return false;
    return expandInLayout(text->getId(), expanded);
}

void TextManager::expand(const std::shared_ptr<Text>& text, bool expanded) {
    if (doExpand(text, expanded))
        canvas->reLayout(LayoutMode::DirtyOnly);
    // Runs even if no row changed, because the set of expanded texts may have.
    updateExpandAllToggle();
}

bool TextManager::expandInLayout(bool expanded) {
    bool changed = false;
    for (const PaintedSizerItem& item : *sizer) {
        LayoutSupport* element = item.getElement();
        if (auto* text = dynamic_cast<PaintedText*>(element))
            changed |= text->setCollapsed(!expanded);
        else if (auto* person = dynamic_cast<PaintedPerson*>(element))
            changed |= person->setDisplay(expanded);
    }
    return changed;
}

bool TextManager::expandInLayout(int id, bool expanded) {
    const int index = findIndexInLayout(id);
    if (index < 0)
        return false;
    const auto& items = sizer->getSizerItems();
    auto* text = dynamic_cast<PaintedText*>(items[static_cast<std::size_t>(index)].getElement());
    // Nothing is left to do for a text without persons or for one that already shows the wanted
    // state.
    if (!text || !text->isCollapsible() || text->isCollapsed() == !expanded)
        return false;
    bool changed = text->setCollapsed(!expanded);
    // A text's persons stand directly behind it, so the first other row ends the group.
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < items.size(); ++i) {
        auto* person = dynamic_cast<PaintedPerson*>(items[i].getElement());
        if (!person)
            break;
        changed |= person->setDisplay(expanded);
    }
    return changed;
}

bool TextManager::updateExpandInLayout() {
    // One walk over the rows: each text row takes its state from the expanded set, its person
    // rows follow it (the same result as collapsing all and expanding each, without a search
    // of the row per expanded text).
    std::unordered_set<int> expandedIds;
    for (const std::weak_ptr<Text>& entry : state.expandedTexts)
        if (auto text = entry.lock())
            expandedIds.insert(text->getId());
    bool changed = false;
    // Carries the state of the last text row to the person rows after it. This works only because
    // persons follow their text without a gap.
    bool showPersons = false;
    for (const PaintedSizerItem& item : *sizer) {
        LayoutSupport* element = item.getElement();
        if (auto* text = dynamic_cast<PaintedText*>(element)) {
            // Both conditions count: a text may still be in the set after its last person has
            // gone, and then it has nothing to show.
            showPersons = text->isCollapsible() && expandedIds.count(text->getBusinessId()) > 0;
            changed |= text->setCollapsed(!showPersons);
        } else if (auto* person = dynamic_cast<PaintedPerson*>(element)) {
            changed |= person->setDisplay(showPersons);
        }
    }
    return changed;
}

// Rewrites the set first and lets the rows follow it. Texts without persons are not entered, as
// they have no rows to open.
void TextManager::setAllTextsExpanded(bool expanded) {
    FreezeScope frozen(canvasPanel);
    state.expandedTexts.clear();
    if (expanded)
        for (const std::shared_ptr<Text>& text : getTexts())
            if (PersonRegistry::hasPersons(text.get()))
                state.expandedTexts.push_back(text);
    followExpandAll(expanded, updateExpandInLayout());
}

bool TextManager::anyRowExpanded() const {
    const std::vector<std::shared_ptr<Text>> texts = getTexts();
    return std::any_of(texts.begin(), texts.end(), [this](const std::shared_ptr<Text>& text) {
        // A text that lost its persons can remain in the expanded set; the first test keeps it
        // from counting as open.
        return PersonRegistry::hasPersons(text.get()) && isExpanded(text.get());
    });
}

SlotResult TextManager::onExpandAllToggle(KaButtonActionSlotData) {
    // A selected button stands for expanded texts, so a press asks for the opposite.
    setAllTextsExpanded(!expandAllButton->isSelected());
    return SlotResult::NEXT_SLOT;
}

// --- Selection ---

bool TextManager::isSelected(const Text* text) const {
    return listContains(data.selection, text);
}

bool TextManager::doSelect(const std::shared_ptr<Text>& text, bool selected) {
    return selectInList(data.selection, text, selected);
}

bool TextManager::deselect(const std::shared_ptr<Text>& text) {
    return text && doSelect(text, false);
}

// Sends no notification. Callers that go on to select something else can do so first and notify
// once, so listeners do not see the empty selection in between.
bool TextManager::doDeselectAll() {
    if (data.selection.empty())
        return false;
    data.selection.clear();
    if (Manager::updateSelectInLayout(false))
        refreshPanel();
    return true;
}

// Unmarks the rows first and then marks the selected texts. The result can be true even if the
// picture ends up as before, since each step reports its own changes.
bool TextManager::updateSelectInLayout() {
    bool changed = Manager::updateSelectInLayout(false);
    for (const std::weak_ptr<Text>& entry : data.selection)
        if (auto text = entry.lock())
            changed |= Manager::updateSelectInLayout(text->getId(), true);
    return changed;
}

// All bits of `flags` must be set, not just one: with a mode of 5, asking for 4 gives true and
// asking for 6 gives false.
bool TextManager::isInMode(TextManagerMode flags) const {
    const int f = static_cast<int>(flags);
    return (static_cast<int>(state.mode) & f) == f;
}

void TextManager::enableMode(TextManagerMode flags, bool on) {
    const int f = static_cast<int>(flags);
    const int m = static_cast<int>(state.mode);
    // Sets or clears the given bits and leaves the others alone: switching 4 off in a mode of 5
    // leaves 1.
    state.mode = static_cast<TextManagerMode>(on ? (m | f) : (m & ~f));
}

// The three selection bits exclude one another, so the other two are cleared before one is set.
// The bits for click and double click are not touched.
void TextManager::enableMutliSelection() {
    enableMode(TextManagerMode::NO_SELECTION | TextManagerMode::SINGLE_SELECTION, false);
    enableMode(TextManagerMode::MULTI_SELECTION, true);
}

void TextManager::enableSingleSelection() {
    enableMode(TextManagerMode::NO_SELECTION | TextManagerMode::MULTI_SELECTION, false);
    enableMode(TextManagerMode::SINGLE_SELECTION, true);
}

void TextManager::disableSelection() {
    enableMode(TextManagerMode::SINGLE_SELECTION | TextManagerMode::MULTI_SELECTION, false);
    enableMode(TextManagerMode::NO_SELECTION, true);
}

// Applies a click, or with `opening` a double click, to the selection. With A selected in multi
// mode, a click on B gives A and B, while opening B gives B alone. Clicking a selected text
// deselects it if `deselectAllowed` is set; opening it leaves the selection as it is and only
// sends the notification.
void TextManager::selectTextByMode(const std::weak_ptr<Text>& weakText, bool opening) {
    const std::shared_ptr<Text> text = weakText.lock();
    if (!text)
        return;
    const bool multi = isInMode(TextManagerMode::MULTI_SELECTION);
    const bool single = isInMode(TextManagerMode::SINGLE_SELECTION);
    if (isSelected(text.get())) {
        if ((multi || single) && !opening) {
            // Leaves without a notification, since nothing has changed.
            if (!state.deselectAllowed)
                return;
            doSelect(text, false);
        }
    } else {
        // The old selection gives way unless a plain click adds to it in multi mode. In the mode
        // without selection it is emptied as well, and nothing takes its place.
        if (!multi || opening)
            doDeselectAll();
        if (!isInMode(TextManagerMode::NO_SELECTION) && (single || multi))
            doSelect(text, true);
    }
    notifyTextSelection();
}

// Selects from code rather than by a click, so the mode without selection does not prevent it. In
// multi mode the text joins those already selected. `OPEN_TEXT` is sent before the selection
// changes and `SELECT_TEXT` after it, so listeners must not expect the new selection in the first
// one.
void TextManager::select(const std::shared_ptr<Text>& text) {
    if (!text)
        return;
    notifyOpenText();
    if (isInMode(TextManagerMode::SINGLE_SELECTION))
        doDeselectAll();
    doSelect(text, true);
    notifyTextSelection();
    refreshPanel();
}

void TextManager::selectFirst() {
    const std::vector<std::shared_ptr<Text>> texts = getTexts();
    if (!texts.empty())
        select(texts.front());
}

void TextManager::setData(TextManagerData newData) {
    // Only the selection of `newData` is used, and its order does not count. An equal one returns
    // without a notification, so a listener that hands back what it was just told causes no
    // further round.
    if (sameMultiset(newData.selection, data.selection))
        return;
    data.selection = std::move(newData.selection);
    const bool changed = updateSelectInLayout();
    notifyTextManagerAction(TextManagerAction::SELECT_TEXT);
    if (changed)
        refreshPanel();
}

bool TextManager::notifyTextSelection() {
    // False tells the caller that a listener broke off the handling.
    return notifyTextManagerAction(TextManagerAction::SELECT_TEXT) == SlotResult::NEXT_SLOT;
}

void TextManager::notifyOpenText() {
    notifyTextManagerAction(TextManagerAction::OPEN_TEXT);
}

// --- Model notifications ---

void TextManager::afterCreateDocument(Document* document) {
    if (!document || document->getDocType() != 1)
        return;
    if (importing) {
        const std::shared_ptr<Text> recent =
            std::dynamic_pointer_cast<Text>(DocumentRegistry::getRecent());
        // The most recent document must be the one this call is about; otherwise no text is noted
        // for expansion.
        if (recent && recent.get() == document)
            pendingImportedText = recent;
        deferRebuild();
        return;
    }
    if (isInCommandContext()) {
        // Many texts at once (dropped media files, an undo): the rows follow once, at the end.
        deferRebuild();
        // The rows do not exist yet, so the notification waits for `afterCommandContext`.
        selectionNoticePending = true;
        return;
    }
    // The usual case of a single new text: its rows are inserted without touching the others. If
    // the registry gives no shared pointer for it, the list is built anew.
    if (const auto text = std::dynamic_pointer_cast<Text>(DocumentRegistry::getDocument(document)))
        insertTextRows(text);
    else
        updateModelAndLayout();
    notifyTextSelection();
}

void TextManager::afterUpdateDocument(const DocumentChangeEvent& event) {
    if (importing)
        return;
    const Document* document = event.getDocument();
    // A longer or shorter title may need another number of lines, so the rows are laid out again
    // and not just repainted.
    if (event.getProperty() == DocumentProperty::TITLE && document && document->getDocType() == 1)
        canvas->reLayout(LayoutMode::Force);
}

void TextManager::beforeDeleteDocument(Document* document) {
    if (!document || document->getDocType() != 1)
        return;
    // The type check above is what makes this static cast valid.
    auto* text = static_cast<Text*>(document);
    // Read before the text leaves the selection, because only a change of the selection calls for
    // a notification.
    const bool wasSelected = isSelected(text);
    eraseFromList(data.selection, text);
    if (wasSelected)
        notifyTextSelection();
    eraseFromList(state.expandedTexts, text);
    const bool shown = eraseFromList(data.texts, static_cast<const Text*>(text));
    if (isInCommandContext()) {
        // The rows stay until the context ends; a click on them finds no text.
        deferRebuild();
        return;
    }
    // A text that was not among the shown ones has no row to look for, and -1 says so.
    eraseItemRows(shown ? findTextRow(text) : -1, isTextRow);
    updateExpandAllToggle();
}

void TextManager::afterMoveDocument(Document* document) {
    if (!document || document->getDocType() != 1)
        return;
    if (isInCommandContext()) {
        deferRebuild();
        return;
    }
    // One text moved: its rows (the text's and its persons') move, nothing is rebuilt, unless a
    // filter stands between the listed and the shown texts.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    const std::vector<std::shared_ptr<Text>> all = DocumentRegistry::getAllTexts(project);
    const std::vector<std::shared_ptr<Text>> shown = getTexts();
    const auto moved = std::find_if(
        all.begin(), all.end(), [document](const auto& text) { return text.get() == document; });
    FreezeScope frozen(canvasPanel);
    // The moved text must still be listed and no shown entry may have expired. Only then are
    // single rows moved and the new order taken over; in the other cases the rebuild reads the
    // order itself.
    if (moved != all.end() && shown.size() == data.texts.size() &&
        moveItemRows<Text>(
            all, shown, *moved, [this](const Text* t) { return findTextRow(t); }, isTextRow))
        data.texts.assign(all.begin(), all.end());
    else
        updateModelAndLayout();
}

void TextManager::onCommandEvent(CommandEvent* event) {
    if (!event)
        return;
    const CommandEventType type = event->getEventType();
    // Marks the take-over of a transcript. Until the context ends, `afterCreateDocument` notes the
    // new text and `afterUpdateDocument` ignores changes of the title.
    if (type == CommandEventType::CONTEXT_START &&
        CommandRegistry::getContext(Project::getActiveProject()) == UNDO_CONTEXT_TAKE_OVER_TEXT)
        importing = true;
    if (type == CommandEventType::CONTEXT_END && importing) {
        importing = false;
        if (pendingImportedText) {
            // Decided at the end of the context, when the text's persons have been created too.
            // The rebuild asked for below then shows the text expanded.
            if (PersonRegistry::hasPersons(pendingImportedText.get()) &&
                !isExpanded(pendingImportedText.get()))
                state.expandedTexts.push_back(pendingImportedText);
            pendingImportedText.reset();
            deferRebuild();
        }
    }
    // Comes last, so that a rebuild put off in the block above is already noted when the end of
    // the context is handled.
    followCommandContext(event);
}

void TextManager::afterCommandContext() {
    // The base goes first, so the deferred rows are dealt with before listeners react to the
    // selection.
    Manager::afterCommandContext();
    // `exchange` clears the flag before the notification, so a listener that sets off another
    // context does not bring a second one for the same change.
    if (std::exchange(selectionNoticePending, false))
        notifyTextSelection();
}

SlotResult TextManager::onPersonUpdate(PersonActionData) {
    rebuildOrDefer();
    return SlotResult::NEXT_SLOT;
}

SlotResult TextManager::onPersonModified(PersonActionData) {
    canvas->reLayout(LayoutMode::Force);
    return SlotResult::NEXT_SLOT;
}

SlotResult TextManager::onGlobalModeChanged(GlobalSwitchActionSlotData) {
    canvas->refresh();
    return SlotResult::NEXT_SLOT;
}

void TextManager::onPreferenceEvent(wxString key, PreferenceEventType type) {
    Manager::onPreferenceEvent(key, type);
    if (key == PREFID_PERSON_ON_ENTER) {
        // Persons are filled up only if the preference is now on, the program is in transcription
        // mode and exactly one text is selected.
        if (!mainPrefs || !mainPrefs->GetPrefBool(PREFID_PERSON_ON_ENTER) ||
            GlobalSwitch::getInstance()->getMode() != TRANSCRIPTION || data.selection.size() != 1)
            return;
        const std::shared_ptr<Text> text = data.selection.front().lock();
        if (!text || !sharedText(text.get()))
            return;
        const int persons = static_cast<int>(PersonRegistry::getPersons(text.get()).size());
        // Fills up to two: no person gives two new ones, one person gives one, and from two on
        // nothing happens.
        if (persons < 2)
            addPersons(text, 2 - persons);
        return;
    }
    // A person hotkey has changed. The tags are renewed in place, without a rebuild.
    if (key.StartsWith("PERSON_"))
        retagPersons();
}

// --- Operations ---

std::shared_ptr<Text> TextManager::newText(bool selectIt, bool openEditDlg,
                                           const wxString& mediaPath) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    kastr title;
    if (!mediaPath.empty())
        title = Converter::wxstr2kastr(wxFileName(mediaPath).GetName());
    else
        title =
            DocumentRegistry::testTitle(Converter::wxstr2kastr(uiText("UNNAMED_TEXT")), project);
    DocumentCommand* textCommand =
        Command::execute(DocumentCommand::createNewTextCommand(title, project));
    // The command does not return the text it makes, so it is fetched as the registry's most
    // recent document. This has to happen before another document is created.
    const std::shared_ptr<Text> text =
        std::dynamic_pointer_cast<Text>(DocumentRegistry::getRecent());
    if (!text)
        return nullptr;
    if (textCommand) {
        // A media file names its text as it is, even when another text bears the name.
        if (!mediaPath.empty() && text->getName() != title)
            textCommand->executeAndBundleWith(DocumentCommand::createSetTitleCommand(text, title));
        // Memo, media path and title are bundled with the command that made the text, so they
        // belong to the same undo step.
        textCommand->executeAndBundleWith(DocumentCommand::createNewMemoCommand(text, -1));
        if (!mediaPath.empty())
            textCommand->executeAndBundleWith(
                DocumentCommand::createSetMediaCommand(text, Converter::wxstr2kastr(mediaPath)));
    }
    // Selected before the persons are added, so listeners already know the text when
    // `PERSONS_FILLED_UP` arrives.
    if (selectIt)
        select(text);
    if (GlobalSwitch::getInstance()->getMode() == TRANSCRIPTION && mainPrefs &&
        mainPrefs->GetPrefBool(PREFID_PERSON_ON_ENTER))
        addPersons(textCommand, text, 2);
    if (openEditDlg)
        showTextEditDlg(text, wxDefaultPosition);
    return text;
}

void TextManager::addPersons(Command* anchor, const std::shared_ptr<Text>& text, int count) {
    if (count < 1 || !text)
        return;
    const kastr format = Converter::wxstr2kastr(uiText("PERSON_NEW_NUMBERED"));
    for (int i = 0; i < count; ++i) {
        // The free name is asked for inside the loop, because each new person takes one and
        // changes the answer for the next.
        const kastr name = PersonRegistry::getNewPersonName(text.get(), format);
        auto command = PersonCommand::createNewPersonCommand(name, text);
        // With an anchor the new persons join its undo step; without one each becomes a command of
        // its own.
        if (anchor)
            anchor->executeAndBundleWith(std::move(command));
        else
            Command::execute(std::move(command));
    }
    notifyTextManagerAction(TextManagerAction::PERSONS_FILLED_UP);
    expand(text, true);
}

void TextManager::addPersons(const std::shared_ptr<Text>& text, int count) {
    // Checked here as well as in the other overload, because `text->getProject()` is called before
    // that one runs.
    if (count < 1 || !text)
        return;
    // A head that is never run: it only carries the undo group of the new persons.
    EmptyCommand anchor(text->getProject());
    addPersons(&anchor, text, count);
}

void TextManager::newPerson(const std::shared_ptr<Text>& text) {
    if (!personEditDlg || !text)
        return;
    const kastr name = PersonRegistry::getNewPersonName(
        text.get(), Converter::wxstr2kastr(uiText("PERSON_NEW_NUMBERED")));
    Command::execute(PersonCommand::createNewPersonCommand(name, text));
    const std::shared_ptr<Person> person = PersonRegistry::getRecent(text->getProject());
    // Set just for the length of the notification: listeners read the new person from the state
    // while it lasts, and afterwards the field is empty again.
    state.addedPerson = person;
    notifyTextManagerAction(TextManagerAction::PERSON_ADDED);
    state.addedPerson.reset();
    // Entered before the rebuild, so the new person's row comes up visible even if the text was
    // collapsed.
    if (!isExpanded(text.get()))
        state.expandedTexts.push_back(text);
    updateModelAndLayout();
    // The dialog opens beside the spot last clicked on a text row, which is where the button or
    // menu for the new person was pressed.
    if (person)
        showPersonEditDlg(person,
                          editDialogPositionBeside(lastClickScope.getRect(), personEditDlg));
    refreshPanel();
}

void TextManager::editText(const std::shared_ptr<Text>& text) {
    if (!editDlg || !text)
        return;
    showTextEditDlg(text, editDialogPositionBeside(lastClickScope.getRect(), editDlg));
}

void TextManager::showTextEditDlg(const std::shared_ptr<Text>& text, const wxPoint& point) {
    if (!editDlg)
        return;
    // Hidden without a close, so no hook runs; `setText` drops what was typed before.
    editDlg->Hide();
    if (auto* dialog = dynamic_cast<TextEditDlg*>(editDlg))
        dialog->setText(text);
    showEditDlg(point);
}

void TextManager::cancelTextEditDlg() {
    if (editDlg && editDlg->IsShown())
        editDlg->cancel();
}

void TextManager::useCreateEditDlg() {
    editDlg = new TextEditDlg(KaDialogBase::resolveDialogParent(this));
    personEditDlg = new PersonEditDlg(KaDialogBase::resolveDialogParent(this));
}

void TextManager::showPersonEditDlg(const std::shared_ptr<Person>& person, const wxPoint& point) {
    auto* dialog = dynamic_cast<PersonEditDlg*>(personEditDlg);
    if (!dialog)
        return;
    // Hidden without a close, so no hook runs; `setPerson` drops what was typed before.
    dialog->Hide();
    dialog->setPerson(person);
    showEditDlg(dialog, point);
}

// Touches no row itself: `beforeDeleteDocument` takes the text out of the lists and sees to its
// rows.
void TextManager::deleteText(const std::shared_ptr<Text>& text) const {
    if (!text)
        return;
    CommandBundle bundle(UNDO_CONTEXT_TEXT_DELETE, text->getProject());
    bundle.addCommand(DocumentCommand::createDeleteDocumentCommand(text));
    bundle.executeCommands();
}

void TextManager::removeAllPersons(const std::shared_ptr<Text>& text) {
    if (!text || !PersonRegistry::hasPersons(text.get()))
        return;
    // One undo step in the person-deletion context: the rows are rebuilt once, at its end.
    CommandChain chain(text->getProject(), UNDO_CONTEXT_PERSON_DELETE);
    // The deletions are collected first and run together by `execute`, so the persons are still
    // there while the loop walks over them.
    for (const std::shared_ptr<Person>& person : PersonRegistry::getPersons(text.get()))
        PersonCommand::chainDeletePerson(chain, person, text);
    chain.execute();
}

std::optional<std::shared_ptr<Text>> TextManager::getLastClickedText() const {
    // Looked up by id on each call and not kept as a pointer, so a text deleted since the click
    // gives no result.
    std::shared_ptr<Text> text = findText(lastClickedId);
    if (!text)
        return std::nullopt;
    return text;
}

// --- Clicks and commands ---

SlotResult TextManager::onClickOnEntity(KaCanvasActionSlotData data) {
    const auto [scope, element] = clickedElement(data, canvas);
    if (!element)
        return SlotResult::NEXT_SLOT;
    const int id = element->getBusinessId();
    const int count = canvas->getLastClickCount();
    // Texts are tried first. A person's id finds no text and goes on to the second block.
    if (const std::shared_ptr<Text> text = findText(id)) {
        // Remembered for what comes later: an event from the row menu does not name its text, and
        // the edit dialogs are placed beside this scope.
        lastClickedId = id;
        lastClickScope = scope;
        switch (scope.getId()) {
        case ROW_SCOPE:
            if (!dynamic_cast<PaintedText*>(element))
                break;
            if (count == 1 && isInMode(TextManagerMode::SELECT_ON_CLICK))
                selectTextByMode(text, false);
            else if (count == 2 && isInMode(TextManagerMode::OPEN_ON_DOUBLE_CLICK)) {
                // Opening is announced before the selection, the same order as in `select`.
                notifyOpenText();
                selectTextByMode(text, true);
            }
            break;
        case COLLAPSE_SCOPE:
            // The row's present state is the wanted new one: a collapsed row passes true and
            // opens, an open row passes false and closes.
            if (auto* row = dynamic_cast<PaintedText*>(element))
                expand(text, row->isCollapsed());
            break;
        case DELETE_SCOPE:
            deleteText(text);
            break;
        case EDIT_SCOPE:
            editText(text);
            break;
        case NEW_PERSON_SCOPE:
            newPerson(text);
            break;
        case PIN_SCOPE:
            addAsPin(text);
            break;
        case MENU_SCOPE:
            // Set at each opening, since the one menu serves all text rows and persons may have
            // come or gone.
            textMenu->enableItem(ID_REMOVE_PERSONS, PersonRegistry::hasPersons(text.get()));
            // The pin board may come or go while the program runs: asked each time the menu
            // opens.
            textMenu->showItem(ID_COMMENT, PinRequests::isInstalled());
            openMenuAt(textMenu, scope);
            break;
        default:
            break;
        }
        return SlotResult::NEXT_SLOT;
    }
    // Clicks on persons leave `lastClickedId` and `lastClickScope` as they are, so the menu
    // commands still refer to a text.
    if (const std::shared_ptr<Person> person = findPerson(id)) {
        switch (scope.getId()) {
        case ROW_SCOPE:
            // Listeners read the person from the state during the notification. Unlike
            // `addedPerson` it is not reset afterwards.
            state.clickedPerson = person;
            notifyTextManagerAction(TextManagerAction::PERSON_CLICKED);
            break;
        case DELETE_SCOPE:
            PersonCommand::executeDeletePerson(person, PersonRegistry::getDocument(person.get()));
            break;
        case EDIT_SCOPE:
            if (personEditDlg)
                showPersonEditDlg(person, editDialogPositionBeside(scope.getRect(), personEditDlg));
            break;
        default:
            break;
        }
    }
    return SlotResult::NEXT_SLOT;
}

void TextManager::onToolBarEvent(wxCommandEvent& event) {
    const std::optional<std::shared_ptr<Text>> text = getLastClickedText();
    // Without a text to act on, the event is skipped and other handlers can have it.
    if (!text) {
        event.Skip();
        return;
    }
    switch (event.GetId()) {
    case ID_REMOVE_PERSONS:
        removeAllPersons(*text);
        break;
    case ID_NEW_PERSON:
        newPerson(*text);
        break;
    case ID_DELETE:
        deleteText(*text);
        break;
    case ID_EDIT:
        editText(*text);
        break;
    case ID_COMMENT:
        addAsPin(*text);
        break;
    default:
        event.Skip();
        break;
    }
}

void TextManager::useOnPaintedEntered(const PaintedScope& scope) {
    Painted* element = scope.getReference().getPainted();
    // Persons get their own bar and leave here; the remaining rows go through the base.
    if (dynamic_cast<PaintedPerson*>(element)) {
        enableToolBar(scope, personToolBar, canvas);
        return;
    }
    Manager::useOnPaintedEntered(scope);
    // The pin board may come or go: asked on every hover, the button disabled without one.
    if (toolBar && dynamic_cast<PaintedText*>(element)) {
        toolBar->enableToolBarButton(PIN_SCOPE, PinRequests::isInstalled());
        canvas->refresh();
    }
}

void TextManager::addAsPin(const std::shared_ptr<Text>& text) {
    // The manager pins without a view state: no origin, no search text.
    if (!text || !PinRequests::isInstalled())
        return;
    PinRequests::get().addPinable(Pinable(text), DocRange(), kastr(), 0);
}

bool TextManager::useDisableToolBars() {
    bool changed = false;
    if (personToolBar)
        changed |= personToolBar->setEnabled(false);
    if (fusionToolBar)
        changed |= fusionToolBar->setEnabled(false);
    // The base call stands first in the expression, so it runs even if one of the bars above has
    // changed already.
    return Manager::useDisableToolBars() || changed;
}

// --- Drag and drop ---

SlotResult TextManager::onInternalDataAccepted(DropTargetActionSlotData data) {
    // The sender arrives as a general type; if it is no drop target, nothing is shown.
    if (auto* target = dynamic_cast<DropTarget*>(data.sender))
        showToolBars(target);
    return SlotResult::NEXT_SLOT;
}

SlotResult TextManager::onDropFinished(DropTargetActionSlotData data) {
    if (auto* target = dynamic_cast<DropTarget*>(data.sender))
        handleDropData(target);
    return SlotResult::NEXT_SLOT;
}

SlotResult TextManager::onDropTargetLeft(DropTargetActionSlotData) {
    disableToolBars();
    return SlotResult::NEXT_SLOT;
}

void TextManager::showToolBars(const DropTarget* target) {
    if (!target)
        return;
    // The mouse position is given in screen coordinates and must be converted to those of the
    // canvas before it can be matched with rows.
    showFusionAt(target->getInternalData(), canvas->screenToVirtualPos(wxGetMousePosition()));
}

// Offers the merging of two persons while one is dragged. Content that is no person, or a person
// whose document is gone, takes the bars away instead.
void TextManager::showFusionAt(const std::any& dragged, const wxPoint& point) {
    const std::shared_ptr<Person> person = draggedPerson(dragged);
    if (!person) {
        disableToolBars();
        return;
    }
    const std::shared_ptr<Document> document = person->getParent().lock();
    if (!document) {
        disableToolBars();
        return;
    }
    showToolBarOverRowsAt(point, fusionToolBar, [&person, &document](Painted* element) {
        auto* row = dynamic_cast<PaintedPerson*>(element);
        const std::shared_ptr<Person> other = row ? row->getPerson().lock() : nullptr;
        // A merge is offered only with a different person of the same document whose name differs
        // as well. `handleDrop` checks the same conditions again when the person is dropped.
        return other && other->getParent().lock() == document && other.get() != person.get() &&
               other->getName() != person->getName();
    });
}

bool TextManager::handleDropData(const DropTarget* target) {
    if (!target)
        return false;
    const DropPosition position = target->getDropPosition();
    return handleDrop(target->getInternalData(), position);
}

// Handles three kinds of drop: a person onto the fusion bar merges, a text beside a text moves it,
// and a person beside a person moves that one. It returns true if the drop led to a change and
// false if it was turned down.
bool TextManager::handleDrop(const std::any& dragged, const DropPosition& position) {
    const std::shared_ptr<Memoable> item = textManagerDraggedItem(dragged);
    if (!item || !position.isValid())
        return false;
    const std::shared_ptr<Person> person = std::dynamic_pointer_cast<Person>(item);
    const PaintedScope& area = position.getDropArea();
    // The fusion bar is checked before the neighbour, because a drop on it means a merge and not a
    // place between two rows.
    if (area.getId() == FUSION_SCOPE && area.getReference().getPainted() && person) {
        disableToolBars();
        // Fetched through the registry by the id of the row, so a person deleted since the row was
        // painted is not used.
        const std::shared_ptr<Person> target =
            findPerson(area.getReference().getPainted()->getBusinessId());
        if (!target || target == person)
            return false;
        const std::shared_ptr<Document> document = person->getParent().lock();
        if (!document || target->getParent().lock() != document ||
            target->getName() == person->getName())
            return false;
        const std::shared_ptr<Person> merged = PersonCommand::executeMergePersons(person, target);
        // Opens the edit dialog for the merged person at the place of the drop, where its name can
        // be adjusted.
        if (merged && personEditDlg) {
            const wxRect& r = area.getRect();
            showPersonEditDlg(merged, editDialogPositionBeside(r, personEditDlg));
        }
        return merged != nullptr;
    }
    Painted* neighborRow = position.getNeighbor().getReference().getPainted();
    auto* neighborEntity = dynamic_cast<PaintedEntity*>(neighborRow);
    if (!neighborEntity)
        return false;
    const std::shared_ptr<Memoable> neighbor = neighborEntity->getMemoableShPtr();
    const RelativePosition relation = position.getRelativeToNeighbor();
    const std::shared_ptr<Text> text = std::dynamic_pointer_cast<Text>(item);
    const std::shared_ptr<Text> neighborText = std::dynamic_pointer_cast<Text>(neighbor);
    if (text && neighborText) {
        // A text dropped beside itself, or one the registry no longer lists, is not moved.
        if (text == neighborText || !sharedText(text.get()))
            return false;
        // The move command takes the text to stand in front of, so a place after the neighbour
        // becomes the text following it. In A, B, C, dropping A after B gives C as anchor;
        // dropping it after C gives null, which stands for the end.
        std::shared_ptr<Text> anchor = neighborText;
        if (relation == RelativePosition::AFTER) {
            anchor = nullptr;
            const std::vector<std::shared_ptr<Text>> texts = getTexts();
            const auto at = std::find(texts.begin(), texts.end(), neighborText);
            if (at != texts.end() && std::next(at) != texts.end())
                anchor = *std::next(at);
        }
        // Dropping B directly after A in A, B, C makes B its own anchor: it already stands there,
        // and no undo step is made.
        if (anchor == text)
            return false;
        Command::execute(DocumentCommand::createMoveCommand(text, anchor));
        return true;
    }
    const std::shared_ptr<Person> neighborPerson = std::dynamic_pointer_cast<Person>(neighbor);
    if (person && neighborPerson) {
        const std::shared_ptr<Document> document = person->getParent().lock();
        // Persons can be moved only within their own document; a drop among those of another text
        // is turned down.
        if (person == neighborPerson || !document || neighborPerson->getParent().lock() != document)
            return false;
        // Here the command takes the neighbour together with the relation, so no following row has
        // to be looked up as it is for texts.
        Command::execute(PersonCommand::createMoveCommand(person, neighborPerson, relation));
        return true;
    }
    return false;
}
