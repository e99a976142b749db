/*
 * Builds the row of nine buttons with four popup menus and keeps them in line with the active
 * project, the undo history and the hotkeys. Most setters write into the shared `state` and call
 * `updateToolBar`, which carries it over to the buttons and menu rows; undo and redo are enabled
 * directly from the command registry. A click on search, memo or pin changes the state first and
 * then raises the tool bar action. Sizes take a separate path: a breakpoint change runs
 * `reLayout`, which derives them from the window and tells the observers.
 */
#include "mainframe/ToolBar.h"

#include "commands/CommandRegistry.h"
#include "controls/KaButton.h"
#include "controls/ToolBarButtonController.h"
#include "data/Project.h"
#include "data/ProjectEvent.h"
#include "data/ProjectRegistry.h"
#include "data/Subscription.h"
#include "dialogs/KaLastFilesMenuPopup.h"
#include "dialogs/KaMenuPopup.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "input/HotkeyManager.h"
#include "mainframe/ToolBarRegistriesController.h"
#include "pgf/PaintedOption.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cmath>

// Serves both for registering and for recognizing preference events. A hotkey newly used in
// `createTooltips` belongs here too, otherwise its tooltip keeps showing the old key.
const char* const ToolBar::TOOLTIP_HOTKEYS[6] = {
    KEYID_LOAD, KEYID_OPEN_SEARCH, KEYID_SAVE, KEYID_REDO, KEYID_UNDO, KEYID_SHOW_HIDE_MEMOS};

namespace {

// The share of the ratio base that the whole row may take, side paddings included.
constexpr double RATIO_OF_SIDE_PANEL = 0.2221110555277639; // 444/1999
// Limits the button edge by the bar's height: 44 pixels allow an edge of 28.
constexpr double HEIGHT_CAP = 0.6363636363636364;          // 7/11
// Width of undo and redo relative to the edge of a square button: 41 for an edge of 32.
constexpr double RECT_FACTOR = 1.28125;
// Gap between neighbouring buttons, relative to the edge; also the smallest gap between groups.
constexpr double GAP_FACTOR = 0.15;
// Largest gap between groups, so that a wide window does not pull the groups far apart.
constexpr double MAX_GROUP_FACTOR = 0.8;
constexpr double IMAGE_FACTOR = 0.8275862068965517; // 24/29

/// The text with the hotkey's display form in brackets; the plain text when the hotkey has no
/// key (no empty brackets).
wxString withShortcut(const wxString& text, const char* hotkeyId) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys || hotkeys->getLabel(hotkeyId).empty())
        return text;
    return hotkeys->addLabelWithBrackets(text, hotkeyId);
}

/// The hotkey's function text with its shortcut; the function text alone without a key.
wxString hotkeyTooltip(const char* hotkeyId) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys)
        return wxString();
    if (hotkeys->getLabel(hotkeyId).empty())
        return hotkeys->getI18n(hotkeyId);
    return hotkeys->getTooltip(hotkeyId);
}

void setTip(KaButton* button, const wxString& text) {
    button->SetToolTip(text);
    // The qualified call goes past any `SetLabel` of the button class and sets the text as the
    // plain window label.
    button->wxWindow::SetLabel(text);
}

} // namespace

ToolBar::ToolBar(wxWindow* parent, int id, bool build)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()) {
    // Registered before the early return, so `updateSizes` has its height even in a bar that is
    // not built. Such a bar has no buttons or menus, which is why many methods test their
    // pointers.
    headlineSize = addScalableSize(HEADLINE_WX_HEIGHT_BASE);
    if (!build)
        return;
    // The order counts: the handlers are bound to existing buttons, and the sizes are applied once
    // everything that registers a scalable size is there.
    initControllers();
    createComponents();
    connectComponents();
    initComponents();
    initialized = true;
    updatePPI();
}

ToolBar::~ToolBar() {
    endSearchButtonCouplings();
    // Set only after a registration with an existing manager, so nothing is deregistered that was
    // not registered.
    if (hotkeysObserved) {
        if (HotkeyManager* hotkeys = HotkeyManager::getInstance())
            hotkeys->deregisterObserver(this);
    }
    // Ends the command and project notifications before the popups and buttons go.
    registrations.clear();
    // Another tool bar may have taken the place in the meantime; its entry stays.
    if (ToolBarButtonController::getInstance().getToolBar() == this)
        ToolBarButtonController::getInstance().setToolBar(nullptr);
    // The popups are children of the top-level window and post their commands to this tool
    // bar: they go with it.
    for (KaMenuPopup* popup : {mainMenu.get(), static_cast<KaMenuPopup*>(loadMenu.get()),
                               saveMenu.get(), exportMenu.get()}) {
        if (!popup)
            continue;
        popup->removeTrigger();
        popup->Destroy();
    }
}

void ToolBar::createComponents() {
    SetDoubleBuffered(true);
    SetBackgroundColour(HEADER_BG_CLR);
    // Must come first: the menus attach themselves to the buttons, and the layout and the tooltips
    // use them as well.
    createButtons();
    createMainMenu();
    createLoadMenu();
    createSaveMenu();
    createExportMenu();
    layoutComponents();
    createTooltips();
    registerAsPreferenceObserver();
}

void ToolBar::createButtons() {
    // A provisional size, which `reLayout` replaces with the calculated one.
    const BaseSize<wxSize> initial(wxSize(20, 20));
    mainButton = KaButton::createImageButton(this, MAIN_ID, ImageResources::HAMBURGER, initial);
    loadButton = KaButton::createImageButton(this, LOAD_ID, ImageResources::FOLDER, initial);
    saveButton = KaButton::createImageButton(this, SAVE_ID, ImageResources::SAVE, initial);
    exportButton = KaButton::createImageButton(this, EXPORT_ID, ImageResources::EXPORT, initial);
    undoButton = KaButton::createImageButton(this, UNDO_ID, ImageResources::UNDO, initial);
    redoButton = KaButton::createImageButton(this, REDO_ID, ImageResources::REDO, initial);
    memoButton =
        KaButton::createImageButton(this, MEMO_ID, ImageResources::MEMO_YELLOW_OUTLINE, initial);
    searchButton =
        KaButton::createImageButton(this, SEARCH_ID, ImageResources::MAGNIFYING_GLASS, initial);
    pinButton = KaButton::createImageButton(this, PIN_ID, ImageResources::PIN_WHITE, initial);

    setTip(mainButton, uiText("MAIN_BUTTON_TOOLTIP"));
    setTip(exportButton, uiText("EXPORT"));
    // Export, undo and redo start disabled and wait for a project or command event to enable them.
    exportButton->Enable(false);
    undoButton->Enable(false);
    redoButton->Enable(false);

    memoButton->setToggleImg(ImageResources::MEMO_YELLOW);
    memoButton->enableToggleButton(true);
    memoButton->getStyles()->setOpacity(85).setOpacityFocused(95);
    // Taken from the state, so that the next `updateToolBar` finds button and state in agreement.
    memoButton->setSelected(state.memoSelected);
    searchButton->enableToggleButton(true);
    pinButton->enableToggleButton(true);
    pinButton->setImageOffset(BaseSize<wxPoint>(wxPoint(0, 1)));

    // The lengths of these two lists enter the width calculation in `reLayout`, so a new button
    // must be added to one of them as well as to the row.
    squareButtons = {mainButton, loadButton,   saveButton, exportButton,
                     memoButton, searchButton, pinButton};
    rectButtons = {undoButton, redoButton};
}

KaMenuPopup* ToolBar::makePopup() {
    return new KaMenuPopup(KaDialogBase::resolveDialogParent(this), this);
}

void ToolBar::createMainMenu() {
    mainMenu = makePopup();
    mainMenu->addMenuItem(uiText("NEW_PROJECT"), NEW_PROJECT_ID, wxString());
    mainMenu->addMenuItem(uiText("PREFERENCES"), PREFERENCES_ID, wxString());
    mainMenu->addSeparator(SEPARATOR_ID);
    mainMenu->addMenuItem(uiText("EXIT"), EXIT_ID, wxString());
    mainMenu->setTrigger(mainButton, true, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL,
                         wxBOTTOM);
}

void ToolBar::createLoadMenu() {
    loadMenu = KaLastFilesMenuPopup::create(KaDialogBase::resolveDialogParent(this), this,
                                            LOAD_POPUP_ID, "LAST_PROJECT_0", true);
    loadMenu->setFilesAtFirst(false);
    loadMenu->addMenuItem(uiText("OPEN_PROJECT"), OPEN_PROJECT_ID, wxString());
    loadMenu->addSeparator(SEPARATOR_ID);
    loadMenu->addMenuItem(uiText("FUSION_PROJECT"), MERGE_PROJECT_ID, wxString());
    // Fills in the recent files after the fixed entries have been added.
    loadMenu->updatePaths();
    loadMenu->setTrigger(loadButton, true, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL,
                         wxBOTTOM);
}

void ToolBar::createSaveMenu() {
    saveMenu = makePopup();
    saveMenu->SetId(SAVE_POPUP_ID);
    saveMenu->addMenuItem(uiText("SAVE_PROJECT"), SAVE_PROJECT_ID, wxString());
    saveMenu->addMenuItem(uiText("SAVE_PROJECT_AS"), SAVE_PROJECT_AS_ID, wxString());
    saveMenu->setTrigger(saveButton, true, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL,
                         wxBOTTOM);
}

void ToolBar::createExportMenu() {
    exportMenu = makePopup();
    exportMenu->getStyles()->setScaledWidth(BaseSize<int>(420));
    // One key yields two texts: `EXPORT_TABLE` gives the row's text and `EXPORT_TABLE_DETAILS` its
    // details, so a new entry needs both.
    struct Entry {
        int id;
        const char* key;
    };
    static const Entry entries[] = {
        {EXPORT_VIEW_ID, "EXPORT_CURRENT_VIEW"},
        {EXPORT_THEMATIC_ID, "EXPORT_THEMATIC_SUMMARIES"},
        {EXPORT_CASES_ID, "EXPORT_CASE_SUMMARIES"},
        {EXPORT_GROUP_COMMENTS_ID, "EXPORT_GROUP_COMMENTS"},
        {EXPORT_TABLE_ID, "EXPORT_TABLE"},
        {EXPORT_ALL_TEXTS_ID, "EXPORT_ALL_TEXTS"},
        {EXPORT_ALL_TEXTS_SRT_ID, "EXPORT_ALL_TEXTS_SRT"},
        {EXPORT_AI_DOCUMENTATION_ID, "EXPORT_AI_DOCUMENTATION"},
        {EXPORT_XHTML_ID, "EXPORT_XHTML"},
        {EXPORT_REFI_ID, "EXPORT_REFI"},
    };
    for (const Entry& entry : entries) {
        PaintedOption* row = exportMenu->addMenuItem(uiText(entry.key), entry.id, wxString());
        if (DropDownOption* option = row->getOption())
            option->setDetails(uiText(wxString(entry.key) + "_DETAILS"));
        if (entry.id == EXPORT_GROUP_COMMENTS_ID || entry.id == EXPORT_AI_DOCUMENTATION_ID)
            row->getStyles()->setForegroundColor(AI_WORD_CLR);
    }
    exportMenu->setTrigger(exportButton, true, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL,
                           wxBOTTOM);
    // Both the save and the export menu exist by now, so their fresh rows take on the current
    // state.
    updateToolBar();
}

void ToolBar::layoutComponents() {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const KaButton* order[] = {mainButton, loadButton, saveButton,   exportButton, undoButton,
                               redoButton, memoButton, searchButton, pinButton};
    // A spacer precedes each button, and its list decides how `reLayout` sizes it. The result is
    // one outer spacer, three group gaps (before load, undo and memo) and five button gaps.
    for (const KaButton* button : order) {
        wxSizerItem* spacer = addScalableSpacer(row, ZERO_BASE);
        if (button == mainButton)
            outerSpacers.push_back(spacer);
        else if (button == loadButton || button == undoButton || button == memoButton)
            groupGapSpacers.push_back(spacer);
        else
            buttonGapSpacers.push_back(spacer);
        // The buttons differ in width but are centred on one line.
        row->Add(const_cast<KaButton*>(button), 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    SetSizer(column);
    row->Layout();
}

// Runs at creation and again after a hotkey change, so it may only set values and must not add
// anything.
void ToolBar::createTooltips() {
    setTip(loadButton, withShortcut(uiText("LOAD_BUTTON_TOOLTIP"), KEYID_LOAD));
    setTip(saveButton, withShortcut(uiText("SAVE_BUTTON_TOOLTIP"), KEYID_SAVE));
    setTip(searchButton, withShortcut(uiText("SEARCH_IN_VIEW"), KEYID_OPEN_SEARCH));
    setTip(redoButton, hotkeyTooltip(KEYID_REDO));
    setTip(undoButton, hotkeyTooltip(KEYID_UNDO));
    const wxString show = withShortcut(uiText("SHOW_MEMOS_LABEL"), KEYID_SHOW_HIDE_MEMOS);
    const wxString hide = withShortcut(uiText("HIDE_MEMOS_LABEL"), KEYID_SHOW_HIDE_MEMOS);
    memoButton->setToggleToolTips(show, hide);
    memoButton->setToggleAccessibilityTexts(show, hide);
    setTip(pinButton, uiText("PINBOARD"));
    Layout();
}

void ToolBar::registerAsPreferenceObserver() {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys)
        return;
    for (const char* id : TOOLTIP_HOTKEYS)
        hotkeys->registerObserver(this, id);
    hotkeysObserved = true;
}

void ToolBar::onPreferenceEvent(wxString key, PreferenceEventType) {
    // A change of one listed hotkey renews all the tooltips; other preferences are ignored.
    for (const char* id : TOOLTIP_HOTKEYS) {
        if (key == id) {
            createTooltips();
            return;
        }
    }
}

void ToolBar::connectComponents() {
    // The main, save and export buttons are absent here because they serve as triggers of their
    // popups.
    for (int id : {SEARCH_ID, LOAD_ID, MEMO_ID, UNDO_ID, REDO_ID, PIN_ID})
        Bind(wxEVT_BUTTON, &ToolBar::onButton, this, id);
    for (int id : {MEMO_MENU_ID, SEARCH_MENU_ID})
        Bind(wxEVT_BUTTON, &ToolBar::onMenuItem, this, id);
    // A double click on undo or redo counts as one more click.
    undoButton->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { onUndoRedoDoubleClick(UNDO_ID); });
    redoButton->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { onUndoRedoDoubleClick(REDO_ID); });
    // Both subscriptions are held in `registrations`, so clearing it in the destructor ends them
    // together.
    registrations += CommandRegistry::enregisterObserver(static_cast<CommandStackObserver&>(*this),
                                                         Subscription(true, false, 0b111, 0));
    registrations += ProjectRegistry::enregisterObserver(this, true);
    // The bar is handed to the controllers last, when its buttons and handlers are in place.
    ToolBarButtonController::getInstance().setToolBar(this);
    ToolBarRegistriesController::getInstance().addToolBar(this);
}

void ToolBar::onUndoRedoDoubleClick(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(this);
    // Called directly instead of posted, so the second step is finished before the mouse handler
    // returns.
    onButton(event);
}

void ToolBar::onButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case SEARCH_ID:
        // The state and the button change before the notification, so an observer that asks for
        // the selection gets the new value. The memo and pin cases follow the same order.
        setSearchButSelected(!state.searchSelected);
        notifyToolBarAction(ToolBarAction::ON_SEARCH_BUT);
        break;
    case MEMO_ID:
        setMemoButSelected(!state.memoSelected);
        notifyToolBarAction(ToolBarAction::ON_MEMO_BUT);
        // The memo button raises this signal in addition to the action; the menu command does the
        // same.
        memoToggled()();
        break;
    case PIN_ID:
        setPinButSelected(!state.pinSelected);
        notifyToolBarAction(ToolBarAction::ON_PINBOARD_BUT);
        break;
    case UNDO_ID:
        // Asked again here because the double click calls this handler without passing through the
        // button's enabled state.
        if (CommandRegistry::canUndo())
            CommandRegistry::undo();
        break;
    case REDO_ID:
        if (CommandRegistry::canRedo())
            CommandRegistry::redo();
        break;
    case LOAD_ID:
        // The main window opens files from the load button's own command too.
        event.Skip();
        break;
    default:
        break;
    }
}

void ToolBar::onMenuItem(wxCommandEvent& event) {
    if (event.GetId() == SEARCH_MENU_ID) {
        // The menu commands do what the button clicks do, with a new layout before the observers
        // hear of it.
        setSearchButSelected(!state.searchSelected);
        Layout();
        notifyToolBarAction(ToolBarAction::ON_SEARCH_BUT);
    } else if (event.GetId() == MEMO_MENU_ID) {
        setMemoButSelected(!state.memoSelected);
        Layout();
        notifyToolBarAction(ToolBarAction::ON_MEMO_BUT);
        memoToggled()();
    }
}

void ToolBar::onCommandStackEvent(CommandStackEvent*) {
    if (!undoButton || !redoButton)
        return;
    // The event's content is not used: the registry is asked afresh, so any stack event brings
    // both buttons up to date.
    undoButton->Enable(CommandRegistry::canUndo());
    redoButton->Enable(CommandRegistry::canRedo());
    undoButton->Refresh();
    redoButton->Refresh();
}

void ToolBar::afterUpdateProject(const std::shared_ptr<ProjectEvent>& event) {
    // Events of a project that is not the active one must not change the buttons.
    if (!event || event->getProject() != Project::getActiveProject())
        return;
    const std::shared_ptr<Project>& project = event->getProject();
    if (event->getProperty() == ProjectEvent::DIRTY) {
        state.projectDirty = project->isDirty();
        updateToolBar();
    } else if (event->getProperty() == ProjectEvent::EMPTY) {
        // When an empty project gets its first content, `filled` becomes true and export is
        // enabled. The save row still needs a dirty project as well. The flags for the view, XHTML
        // and table exports are not set here.
        const bool filled = !project->isEmpty();
        state.saveEnabled = filled;
        updateToolBar();
        setExportEnabled(filled);
        // "Table…" needs a code and a text: that rule is the registries controller's alone,
        // so that the first text of an empty project does not enable it without a code.
        for (bool* flag :
             {&state.exportCodesAndQuotes, &state.exportTextCommentsAndMemos,
              &state.exportGroupComments, &state.exportAllTexts, &state.exportAIDocumentation}) {
            *flag = filled;
            updateToolBar();
        }
        // Runs after the flags are set, so the controller judges the bar in its new state.
        ToolBarRegistriesController::getInstance().evaluate(project);
    }
}

void ToolBar::setSaveProject(bool value) {
    state.projectDirty = value;
    updateToolBar();
}
void ToolBar::setSaveEnabled(bool value) {
    state.saveEnabled = value;
    updateToolBar();
}
void ToolBar::setExportDistribution(bool value) {
    state.exportDistribution = value;
    updateToolBar();
}
void ToolBar::setExportView(bool value) {
    state.exportView = value;
    updateToolBar();
}
void ToolBar::setExportXHTML(bool value) {
    state.exportXHTML = value;
    updateToolBar();
}
void ToolBar::setExportCodesAndQuotes(bool value) {
    state.exportCodesAndQuotes = value;
    updateToolBar();
}
void ToolBar::setExportTextCommentsAndMemos(bool value) {
    state.exportTextCommentsAndMemos = value;
    updateToolBar();
}
void ToolBar::setExportGroupComments(bool value) {
    state.exportGroupComments = value;
    updateToolBar();
}
void ToolBar::setExportAllTexts(bool value) {
    state.exportAllTexts = value;
    updateToolBar();
}
void ToolBar::setExportAIDocumentation(bool value) {
    state.exportAIDocumentation = value;
    updateToolBar();
}

void ToolBar::setExportEnabled(bool value) {
    // Unlike the setters above, this one and the three selection setters return early when the
    // state already has the value, which spares a pass over the menus.
    if (state.exportEnabled == value)
        return;
    state.exportEnabled = value;
    updateToolBar();
}
void ToolBar::setSearchButSelected(bool value) {
    if (state.searchSelected == value)
        return;
    state.searchSelected = value;
    updateToolBar();
}
void ToolBar::setMemoButSelected(bool value) {
    if (state.memoSelected == value)
        return;
    state.memoSelected = value;
    updateToolBar();
}
void ToolBar::setPinButSelected(bool value) {
    if (state.pinSelected == value)
        return;
    state.pinSelected = value;
    updateToolBar();
}

void ToolBar::setSearchButEnabled(bool value) {
    if (searchButton)
        searchButton->Enable(value);
}
void ToolBar::setMemoButEnabled(bool value) {
    if (memoButton)
        memoButton->Enable(value);
}

bool ToolBar::isSearchButSelected() const {
    // Answers from the button, not from the state, and gives false for a bar without buttons. The
    // memo and pin queries work alike.
    return searchButton && searchButton->isSelected();
}
bool ToolBar::isMemoButSelected() const {
    return memoButton && memoButton->isSelected();
}
bool ToolBar::isPinButSelected() const {
    return pinButton && pinButton->isSelected();
}

// May be called at any time and any number of times: parts that do not exist yet are skipped, and
// toggles are touched only where they differ from the state.
void ToolBar::updateToolBar() {
    // Saving needs content and unsaved changes together; "Save as" is not governed by this.
    if (saveMenu)
        saveMenu->enableItem(SAVE_PROJECT_ID, state.saveEnabled && state.projectDirty);
    if (exportButton)
        exportButton->Enable(state.exportEnabled);
    if (exportMenu) {
        const std::pair<int, bool> rows[] = {
            {EXPORT_THEMATIC_ID, state.exportCodesAndQuotes},
            {EXPORT_CASES_ID, state.exportTextCommentsAndMemos},
            {EXPORT_GROUP_COMMENTS_ID, state.exportGroupComments},
            {EXPORT_TABLE_ID, state.exportDistribution},
            {EXPORT_VIEW_ID, state.exportView},
            {EXPORT_ALL_TEXTS_ID, state.exportAllTexts},
            {EXPORT_ALL_TEXTS_SRT_ID, state.exportAllTexts},
            {EXPORT_AI_DOCUMENTATION_ID, state.exportAIDocumentation},
            {EXPORT_XHTML_ID, state.exportXHTML},
        };
        // `exportEnabled` is the main switch over the row's own flag: while it is false, the
        // listed rows are disabled whatever their flags say, and the flags keep their values for
        // later.
        for (const auto& [id, flag] : rows)
            exportMenu->enableItem(id, state.exportEnabled && flag);
    }
    // The state wins: a selection changed on the button alone is put back by the next update. The
    // same goes for memo and pin.
    if (searchButton && searchButton->isSelected() != state.searchSelected)
        searchButton->setSelected(state.searchSelected);
    if (memoButton && memoButton->isSelected() != state.memoSelected) {
        memoButton->setSelected(state.memoSelected);
        // Paints the new look at once, before the observers of the memo action start their work.
        memoButton->Update();
    }
    if (pinButton && pinButton->isSelected() != state.pinSelected)
        pinButton->setSelected(state.pinSelected);
}

void ToolBar::onBreakpointChange(const BreakpointEvent&) {
    reLayout();
}

// Works in pixels first and converts at the end. Example with scale 1, a ratio base of 1999, a
// padding of 10 and a bar 44 high: about 424 pixels are available, the height caps the edge at 28,
// undo and redo become 35.875 wide, the button gap is 4.2 and the group gap reaches its limit of
// 22.4.
void ToolBar::reLayout() {
    const double nSq = static_cast<double>(squareButtons.size());
    const double nRect = static_cast<double>(rectButtons.size());
    const double nGap = static_cast<double>(buttonGapSpacers.size());
    const double nGroup = static_cast<double>(groupGapSpacers.size());
    const double s = determineScale();
    const double ratioBase = getNewHorizontalRatioBase();
    const double padding = ::scale(MANAGER_PADDING_LEFT_BASE.get(getElementStyle()), s);
    const double avail = ratioBase * RATIO_OF_SIDE_PANEL - 2 * padding;
    const double heightCap = GetSize().y * HEIGHT_CAP;
    // The row's least width counted in button edges. With seven square and two wide buttons, five
    // button gaps and three group gaps it is 7 + 2.5625 + 0.75 + 0.45 = 10.7625.
    const double divisor = nSq + RECT_FACTOR * nRect + GAP_FACTOR * nGap + GAP_FACTOR * nGroup;
    // A window without room (0 pixels high, or before the first breakpoint) still gets
    // buttons of one pixel and no negative gap.
    double sq = std::max(1.0, std::min(heightCap, avail / divisor));
    double rect = RECT_FACTOR * sq;
    double gap = GAP_FACTOR * sq;
    const double used = nSq * sq + nRect * rect + (nGap + nGroup) * gap;
    // `used` already holds one normal gap per group, so the remaining width is shared out on top
    // of that. With a ratio base of 1000 and a padding of 10 the width limits the edge to about
    // 18.8; nothing remains, and the group gap equals the button gap.
    double group = std::max(gap, std::min(MAX_GROUP_FACTOR * sq, (avail - used) / nGroup + gap));
    // Back to unscaled sizes, because the buttons and spacers scale them again. At scale 2 an edge
    // of 56 pixels becomes 28; without the division it would be doubled twice.
    sq /= s;
    rect /= s;
    gap /= s;
    group /= s;
    updateButtons(sq, rect);
    for (wxSizerItem* item : outerSpacers)
        updateScalableSpacer(item, MANAGER_PADDING_LEFT_BASE);
    // The fraction is cut off, so the row gets slightly narrower than calculated, not wider: 4.2
    // becomes 4.
    for (wxSizerItem* item : buttonGapSpacers)
        updateScalableSpacer(item, BaseSize<int>(static_cast<int>(gap)));
    for (wxSizerItem* item : groupGapSpacers)
        updateScalableSpacer(item, BaseSize<int>(static_cast<int>(group)));
    // Comes after the spacers have their new base sizes, so that these are the ones applied.
    updatePPI();
    // Stored before the notification, since observers of the width change read the new values.
    // They are unscaled.
    state.squareIconWidth = sq;
    state.rectIconWidth = rect;
    notifyToolBarAction(ToolBarAction::ICON_WIDTH_CHANGED);
}

int ToolBar::imageHeightFor(double square) {
    // Cut to whole pixels: an edge of 20 gives an image height of 16. The lower limit keeps tiny
    // buttons from asking for an empty image.
    return std::max(1, static_cast<int>(IMAGE_FACTOR * square));
}

void ToolBar::applyButtonSize(KaButton* button, int width, int height, int imageHeight) {
    const double s = determineScale();
    // Width and height arrive unscaled and are scaled here, while the image height stays a base
    // size.
    const wxSize size(std::max(1, ::scale(width, s)), std::max(1, ::scale(height, s)));
    // The sizer goes by the minimum size; `SetSize` alone would be lost at the next layout.
    button->SetMinSize(size);
    button->SetSize(size);
    button->setImageSize(BaseSize<wxSize>(wxSize(-1, std::max(1, imageHeight))));
    button->updatePPI();
}

void ToolBar::updateButtons(const double& square, const double& rect) {
    const int edge = std::max(1, static_cast<int>(square));
    for (KaButton* button : squareButtons)
        applyButtonSize(button, edge, edge, imageHeightFor(square));
    // Undo and redo differ in width alone; they share height and image height with the square
    // buttons, so the row looks even.
    for (KaButton* button : rectButtons)
        applyButtonSize(button, std::max(1, static_cast<int>(rect)), edge, imageHeightFor(square));
}

void ToolBar::updateSizes() {
    // The size is still missing when this is called before the constructor has registered it.
    if (!headlineSize)
        return;
    SetMinSize(*headlineSize);
    // Position and width belong to the parent's layout and are kept; just the height follows the
    // headline.
    const wxRect r = GetRect();
    SetSize(r.x, r.y, r.width, headlineSize->y);
}
