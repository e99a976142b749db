// The main window's composition: its panels and slots, the controllers that connect them, and
// its reactions to the working mode, the features, the width and the preferences.

#include "app/MainFrame.h"

#include "analysis/FilterManagerControllers.h"
#include "app/MainMenu.h"
#include "app/ViewSelectorToolBarControllers.h"
#include "commands/AIDialogMediaSyncController.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "controllers/AIDialogManagerEditorController.h"
#include "controllers/AutoPlayPauseController.h"
#include "controllers/CodeManagerEditorController.h"
#include "controllers/FootSwitchEditorController.h"
#include "controllers/FootSwitchPlayerController.h"
#include "controllers/FootSwitchPrefPanelController.h"
#include "controllers/HotkeyPlayerController.h"
#include "controllers/MnemonicManagerEditorController.h"
#include "controllers/TextManagerEditorController.h"
#include "controllers/TextManagerMediaBarController.h"
#include "controllers/TextManagerRynClientController.h"
#include "controls/KaButton.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "data/AIDialogRegistry.h"
#include "data/DataItemType.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/TypedObject.h"
#include "editor/SearchBarToolBarController.h"
#include "editor/ToolBarEditorController.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/KaBook.h"
#include "gui/MainFrameBreakpointController.h"
#include "input/FootSwitch.h"
#include "inputgui/TestHotkeyController.h"
#include "mainframe/KaButtonVisibilityController.h"
#include "mainframe/ModeSwitchBinding.h"
#include "mainframe/StatusController.h"
#include "mainframe/StatusCtrl.h"
#include "mainframe/Switch.h"
#include "mainframe/ToolBar.h"
#include "mainframe/ToolBarSyncController.h"
#include "mainframe/VerticalToolBar.h"
#include "managers/AIDialogManager.h"
#include "managers/AutomaticFunctionsManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupManager.h"
#include "managers/MnemonicManager.h"
#include "managers/RynAccountManager.h"
#include "managers/RynJobManager.h"
#include "managers/TextManager.h"
#include "managers/account/RynAccountCoordinator.h"
#include "pinboard/PinBoard.h"
#include "preferences/PreferenceDlg.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "services/ai/AIQueryClientGUIController.h"
#include "services/ai/AIRequestController.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"
#include "views/AIDialogViewArea.h"
#include "views/ManagerViewSelectorControllers.h"
#include "views/SearchViewArea.h"
#include "views/SelectiveViewArea.h"
#include "views/SummaryViewArea.h"
#include "views/Table.h"
#include "views/TableViewArea.h"
#include "views/TextViewArea.h"
#include "views/ViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"
#include "views/ViewSelectorViewAreaController.h"

#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <cmath>
#include <optional>

namespace {

/// The merge of another project into the open one runs in this undo context.
constexpr int MERGE_CONTEXT = 13;
/// The fixed-width mode's line and tab widths (characters).
constexpr int FIXED_WIDTH_LINE = 62;
constexpr int FIXED_WIDTH_TAB = 4;
/// The width of a side panel as a share of the horizontal ratio base (444/1999).
constexpr double SIDE_PANEL_RATIO = 0.2221110555277639;
const BaseSize<int> STATUS_LINE_HEIGHT_BASE =
    BaseSize<int>(MainFrame::STATUS_LINE_HEIGHT).xsmall(MainFrame::STATUS_LINE_HEIGHT_XSMALL);

// Asks the FeatureController afresh on each call and caches nothing, so a caller that has to
// follow a later change must be run again, as onFeature does.
bool featureOn(FeatureId id) {
    return FeatureController::getInstance()->isFeatureEnabled(id);
}

} // namespace

// Only constructs the controllers; connectComponents links them to windows later. It has to run
// before createComponents, because createRightPanel already dereferences
// codeManagerEditorController, and before connectComponents, which dereferences the others without
// a null test.
void MainFrame::initControllers() {
    hideTextManagerController = std::make_unique<KaButtonVisibilityController>();
    showTextManagerController = std::make_unique<KaButtonVisibilityController>();
    // The hide and the show controller of a side carry the same key id, so one hotkey id covers
    // both directions of the change.
    hideTextManagerController->setKeyId(KEYID_SHOW_HIDE_TEXTMANAGER);
    showTextManagerController->setKeyId(KEYID_SHOW_HIDE_TEXTMANAGER);
    hideCodeManagerController = std::make_unique<KaButtonVisibilityController>();
    showCodeManagerController = std::make_unique<KaButtonVisibilityController>();
    hideCodeManagerController->setKeyId(KEYID_SHOW_HIDE_CODEMANAGER);
    showCodeManagerController->setKeyId(KEYID_SHOW_HIDE_CODEMANAGER);
    viewSelectorViewAreaController = std::make_unique<ViewSelectorViewAreaController>();
    viewSelectorToolBarController = std::make_unique<ViewSelectorToolBarController>();
    viewSelectorToolBarTextManagerController =
        std::make_unique<ViewSelectorToolBarTextManagerController>();
    viewSelectorSearchFilterStatusCtrlController =
        std::make_unique<ViewSelectorSearchFilterStatusCtrlController>();
    textManagerViewSelectorController = std::make_unique<TextManagerViewSelectorController>();
    codeManagerViewSelectorController = std::make_unique<CodeManagerViewSelectorController>();
    groupManagerViewSelectorController = std::make_unique<GroupManagerViewSelectorController>();
    aiDialogManagerViewSelectorController =
        std::make_unique<AIDialogManagerViewSelectorController>();
    toolBarSyncController = std::make_unique<ToolBarSyncController>();
    pinBoardToolBarController = std::make_unique<PinBoardToolBarController>();
    codeManagerEditorController = std::make_unique<CodeManagerEditorController>();
    textManagerMediaBarController = std::make_unique<TextManagerMediaBarController>();
    textManagerRynClientController = std::make_unique<TextManagerRynClientController>();
    // Projects hold AI dialogs with or without the AI features, so their media always follows.
    AIDialogMediaSyncController::getInstance();
    // At this point the AI features may still be off, in which case nothing is made here;
    // onFeature calls the same method again when one of them changes.
    ensureAIControllers();
}

// May be called repeatedly: it only fetches process-wide instances, so a second call with the
// feature still on adds nothing new.
void MainFrame::ensureAIControllers() {
    // Made once an AI creation feature is on; they stay when it is switched off again.
    if (!FeatureController::getInstance()->isAnyAICreateFeatureEnabled())
        return;
    // The returned instances are ignored on purpose; the calls are made so that both controllers
    // exist from now on.
    AIRequestController::getInstance();
    AIQueryClientGUIController::getInstance();
}

// Common base for the plain containers of the window. Passing an invalid colour such as
// wxNullColour, as is done for centerPanel, leaves the panel's default background untouched.
wxPanel* MainFrame::createPlainPanel(wxWindow* parent, int id, const wxColour& background) {
    auto* panel = new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize,
                              wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    if (background.IsOk())
        panel->SetBackgroundColour(background);
    return panel;
}

// The panel takes the requested id and name, so a lookup by either finds it like a real component,
// and the name is also kept in missingComponents.
wxPanel* MainFrame::createMissingComponent(wxWindow* parent, int id, const wxString& name) {
    wxPanel* panel = createPlainPanel(parent, id, MANAGER_BG_CLR);
    panel->SetName(name);
    missingComponents.push_back(name);
    wxLogMessage("Not in this build yet, its slot stays empty: %s", name);
    return panel;
}

// Builds the windows and sizers but connects almost nothing; connectComponents does that
// afterwards. It needs mainPanel and the controllers of initControllers. The side panels come
// first because mainSizer, further down, takes them together with the centre.
void MainFrame::createComponents() {
    createLeftPanel();
    createRightPanel();
    centerPanel = createPlainPanel(mainPanel, wxID_ANY, wxNullColour);
    footswitch = std::make_unique<FootSwitch>();
    // At start-up the feature comes later and tells the pedal; a window made afterwards reads it.
    footswitch->setEnabled(featureOn(FeatureId::FOOT_SWITCH));
    // Made once, hidden; the account coordinator finds it by its id among the window's children.
    preferenceDlg = new PreferenceDlg(this);

    // The narrow counterpart of the left panel's tool bar, shown while that panel is hidden. Both
    // bars are created with the same window id, so an id alone does not tell which of the two is
    // meant.
    verticalToolBar = new VerticalToolBar(mainPanel, ToolBar::WINDOW_ID);
    verticalToolBar->SetBackgroundColour(HEADER_BG_CLR);
    verticalToolBar->Hide();
    viewSelector = new ViewSelector(centerPanel, 277);
    // The text view's automatic-transcription card logs in through the account flow.
    TextViewArea::setOnlineService(RynClient::getInstance(), [](wxTopLevelWindow* parent) {
        RynAccountCoordinator::getInstance()->requestLogin(parent);
    });
    viewPanelArea = ViewPanelArea::create(centerPanel);

    // These two buttons bring a hidden side back. They are children of mainPanel and not of the
    // side panels, because a child disappears together with its hidden parent and could then no
    // longer be clicked.
    showTextManagerButton = KaButton::createImageButton(
        mainPanel, wxID_ANY, ImageResources::ARROW_RIGHT_WHITE, HIDER_ARROW_SIZE_BASE);
    showCodeManagerButton = KaButton::createImageButton(
        mainPanel, wxID_ANY, ImageResources::ARROW_LEFT_WHITE, HIDER_ARROW_SIZE_BASE);
    // Both start hidden, since the window begins with its side panels open and the matching hide
    // buttons inside them.
    for (KaButton* button : {showTextManagerButton, showCodeManagerButton}) {
        button->applyTheme(Theme::MIDDLE_HIDER);
        button->setImageOffset(HEADLINE_HIDER_OFFSET_BASE);
        button->Hide();
    }
    // Takes the place of the right panel while that is hidden, so that the centre does not run
    // right up to the show button.
    codeManagerStrip = createPlainPanel(mainPanel, wxID_ANY, HEADER_BG_CLR);
    codeManagerStrip->SetSize(wxSize(CODE_MANAGER_STRIP_WIDTH, -1));
    // A sizer goes by the minimum size, so this is what keeps the strip's width; the height of -1
    // leaves the height to wxEXPAND.
    codeManagerStrip->SetMinSize(wxSize(CODE_MANAGER_STRIP_WIDTH, -1));
    codeManagerStrip->Hide();

    // Holds both states of each side at once. A wxSizer gives hidden windows no room, so the left
    // shows either the button with the vertical tool bar or leftPanel, and the right either
    // rightPanel or the strip with its button, without the sizer being rebuilt. The order of the
    // calls is the order from left to right.
    mainSizer = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(showTextManagerButton, 0, wxEXPAND);
    mainSizer->Add(verticalToolBar, 0, wxEXPAND);
    mainSizer->Add(leftPanel, 0, wxEXPAND);
    // The centre alone has a proportion, so it receives the width the sides leave over, and the
    // sides keep their minimum widths, which onBreakpointChange sets.
    mainSizer->Add(centerPanel, 1, wxEXPAND);
    mainSizer->Add(rightPanel, 0, wxEXPAND);
    mainSizer->Add(codeManagerStrip, 0, wxEXPAND);
    mainSizer->Add(showCodeManagerButton, 0, wxEXPAND);
    auto* centerSizer = new wxBoxSizer(wxVERTICAL);
    centerSizer->Add(viewSelector, 0, wxEXPAND);
    centerSizer->Add(viewPanelArea, 1, wxEXPAND);
    centerPanel->SetSizer(centerSizer);
    // Fits mainPanel to its contents, so it comes after the sizer has been filled.
    mainPanel->SetSizerAndFit(mainSizer);
    // The status line spans the window's foot: beside the mode switch it had a few letters,
    // and the selector's row is the tabs' as soon as a project has several views. It asks for
    // no width of its own, so it never widens a side.
    statusCtrl = new StatusCtrl(this, wxID_ANY, 0, STATUS_LINE_HEIGHT_BASE);
    statusCtrl->SetBackgroundColour(HEADER_BG_CLR);
    statusCtrl->SetForegroundColour(STATUS_NORMAL_CLR);
    // The frame must already have its own sizer here, as the result of GetSizer is used without a
    // test; the status line is appended below what that sizer holds.
    GetSizer()->Add(statusCtrl, 0, wxEXPAND);
    // The pin board floats beside the window, hidden until something is pinned or a tool bar
    // opens it; from now on the program's pins reach it.
    pinBoard = PinBoard::getInstance(this);
}

// Fills the left side: tool bar on top, below it the hide button and a book with one page for each
// combination of mode and features. A manager is a single window used by several pages,
// textManager by four and kaAccountManager by two. As a window may belong to only one sizer, the
// pages hold slot panels from the book, and the managers themselves are never added to a sizer
// here.
void MainFrame::createLeftPanel() {
    leftPanel = createPlainPanel(mainPanel, LEFT_PANEL_ID, MANAGER_BG_CLR);
    hideTextManagerButton = KaButton::createImageButton(
        leftPanel, wxID_ANY, ImageResources::ARROW_LEFT_WHITE, HIDER_ARROW_SIZE_BASE);
    hideTextManagerButton->applyTheme(Theme::LEFT_HIDER);
    toolBar = new ToolBar(leftPanel, ToolBar::WINDOW_ID, true);
    textManager = TextManager::create(leftPanel, TEXT_MANAGER_ID);
    groupManager = GroupManager::create(leftPanel, GROUP_MANAGER_ID);
    rynJobManager = RynJobManager::create(leftPanel);
    kaAccountManager = RynAccountManager::create(leftPanel);
    leftManagerBook = new KaBook<LeftManagerPages>(leftPanel, wxID_ANY);
    leftManagerBook->SetBackgroundColour(MANAGER_BG_CLR);

    // Adds the page to the book before its sizer is filled, so that addSlot can ask the book for
    // slots of a page it already knows. The pair returned gives the parent for the divider lines
    // and the sizer for the slots.
    auto makePage = [this](LeftManagerPages page) {
        wxPanel* panel = createPlainPanel(leftManagerBook, wxID_ANY, MANAGER_BG_CLR);
        leftManagerBook->addPage(panel, page);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        panel->SetSizer(sizer);
        return std::make_pair(panel, sizer);
    };
    // Puts the slot and not the component into the page's sizer, and returns the slot because the
    // splitters work on slots. Proportion 1 takes the height left over, 0 keeps the slot at its
    // own height.
    auto addSlot = [this](wxSizer* sizer, LeftManagerPages page, wxWindow* component,
                          int proportion) {
        wxPanel* slot = leftManagerBook->requestSlot(page, component);
        sizer->Add(slot, proportion, wxEXPAND);
        return slot;
    };
    // Adds the drawn divider between two slots. The flags value 0 selects the margins of the left
    // panel in createSplitterRepresentation.
    auto addLine = [this](wxSizer* sizer, wxWindow* parent) {
        wxPanel* line = createSplitterRepresentation(parent, 0);
        sizer->Add(line, 0, wxEXPAND);
        return line;
    };

    // Default height of the job list in base units, scaled later. It equals dialogDefault below
    // plus MEDIA_BAR_HEIGHT plus 5, so a change to the padding or the button height moves both
    // defaults alike.
    const BaseSize<int> jobDefault =
        (COMMENT_AREA_DEFAULT_HEIGHTBASE + MEDIA_BAR_HEIGHT) -
        (MANAGER_PADDING_TOP_BOTTOM_BASE + SWITCH_BASED_BUTTON_HEIGHT) + BaseSize<int>(5);
    const BaseSize<int> dialogDefault = COMMENT_AREA_DEFAULT_HEIGHTBASE -
                                        MANAGER_PADDING_TOP_BOTTOM_BASE -
                                        SWITCH_BASED_BUTTON_HEIGHT;

    // The one page without a splitter: the text manager fills it, so its panel is not needed again
    // after the slot has been added.
    auto [page0, sizer0] = makePage(TRANSCRIPTION_PAGE);
    addSlot(sizer0, TRANSCRIPTION_PAGE, textManager, 1);
    (void)page0;

    auto [page1, sizer1] = makePage(TRANSCRIPTION_SERVICE_PAGE);
    wxPanel* text1 = addSlot(sizer1, TRANSCRIPTION_SERVICE_PAGE, textManager, 1);
    addLine(sizer1, page1);
    wxPanel* jobs1 = addSlot(sizer1, TRANSCRIPTION_SERVICE_PAGE, rynJobManager, 0);
    // The account slot sits at the foot without a divider or splitter. Whether it shows is decided
    // in updateFeatureDependentManagerSlots, separately for this page and for the AI page.
    addSlot(sizer1, TRANSCRIPTION_SERVICE_PAGE, kaAccountManager, 0);

    auto [page2, sizer2] = makePage(ANALYSIS_AI_PAGE);
    // Unlike the managers created above, this one is a child of its page rather than of leftPanel.
    // It has a slot on this page only, so it must be created after the page and before the slot is
    // requested.
    aiDialogManager = AIDialogManager::create(page2, AI_DIALOG_MANAGER_ID);
    wxPanel* text2 = addSlot(sizer2, ANALYSIS_AI_PAGE, textManager, 1);
    addLine(sizer2, page2);
    wxPanel* groups2 = addSlot(sizer2, ANALYSIS_AI_PAGE, groupManager, 0);
    // Kept in a member because the line has to vanish together with the dialog slot; otherwise a
    // divider with nothing below it would remain when the dialog features are off.
    groupDialogRepresentation = addLine(sizer2, page2);
    wxPanel* dialogs2 = addSlot(sizer2, ANALYSIS_AI_PAGE, aiDialogManager, 0);
    addSlot(sizer2, ANALYSIS_AI_PAGE, kaAccountManager, 0);
    // Sets the visibility of the account and dialog slots before the splitters are built. The
    // splitter between groups and dialogs is not there yet, so its part of the method has to wait
    // for the second call.
    updateFeatureDependentManagerSlots();

    auto [page3, sizer3] = makePage(ANALYSIS_PAGE);
    wxPanel* text3 = addSlot(sizer3, ANALYSIS_PAGE, textManager, 1);
    addLine(sizer3, page3);
    wxPanel* groups3 = addSlot(sizer3, ANALYSIS_PAGE, groupManager, 0);

    createPageSplitter(TRANSCRIPTION_SERVICE_PAGE, text1, jobs1, sizer1, jobDefault);
    // On this page groups2 is the lower half of this splitter and the upper half of the next one,
    // so dragging either border changes the height of the group slot.
    createPageSplitter(ANALYSIS_AI_PAGE, text2, groups2, sizer2, COMMENT_AREA_DEFAULT_HEIGHTBASE);
    groupDialogSplitter =
        createPageSplitter(ANALYSIS_AI_PAGE, groups2, dialogs2, sizer2, dialogDefault);
    createPageSplitter(ANALYSIS_PAGE, text3, groups3, sizer3, COMMENT_AREA_DEFAULT_HEIGHTBASE);
    // Repeated now that groupDialogSplitter is set, so that its enabled state also fits the
    // features and the current page.
    updateFeatureDependentManagerSlots();

    // The tool bar spans the full width of the panel, while the hide button stands beside the book
    // only. The width that button takes is allowed for in createSplitterRepresentation.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolBar, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(hideTextManagerButton, 0, wxEXPAND);
    row->Add(leftManagerBook, 1, wxEXPAND);
    sizer->Add(row, 1, wxEXPAND);
    leftPanel->SetSizer(sizer);
}

// Makes the draggable border between two slots of one page. leftSplitters owns the splitter; the
// returned pointer is for use only and stays valid as long as the splitter is kept there.
KaInvisibleSplitter* MainFrame::createPageSplitter(LeftManagerPages page, wxWindow* top,
                                                   wxWindow* bottom, wxSizer* sizer,
                                                   const BaseSize<int>& bottomDefault) {
    // Least height of either half: the manager's vertical padding plus one item row, so that
    // dragging cannot squeeze a manager down to nothing.
    const BaseSize<int> halfMin = MANAGER_PADDING_TOP_BOTTOM_BASE + ITEM_HEIGHT_BASE;
    auto splitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    splitter->addTop(top, true);
    splitter->addBottom(bottom, true);
    splitter->addSizer(sizer);
    splitter->setTopSensitivity(BaseSize<int>(5));
    splitter->setBottomSensitivity(BaseSize<int>(5));
    splitter->setTopMinSize(halfMin, false);
    splitter->setBottomMinSize(halfMin, false);
    splitter->setContainerId(LEFT_PANEL_ID);
    splitter->setBottomDefaultSize(bottomDefault);
    KaInvisibleSplitter* raw = splitter.get();
    // Enables the splitter while its page is current, so that borders of pages out of sight do not
    // react to the mouse. The callback holds a bare pointer: it points to the splitter itself,
    // which stays put when its unique_ptr is moved into the vector, but the registration must not
    // be used after the splitter is gone.
    pageAwareRegistrations.push_back(leftManagerBook->registerPageAware(
        page, raw, [raw](bool current) { raw->setEnabled(current); }));
    leftSplitters.push_back(std::move(splitter));
    return raw;
}

// Builds the right side with two alternatives in one column: mnemonics with the automatic
// functions, and the code manager. Both are created at once, and onGlobalModeSwitched shows one
// and hides the other. codeManagerEditorController must already exist.
void MainFrame::createRightPanel() {
    rightPanel = createPlainPanel(mainPanel, RIGHT_PANEL_ID, WINDOW_BG_CLR);
    wxPanel* switchPanel = createGlobalSwitchPanel();
    mnemonicAutomaticPanel = createPlainPanel(rightPanel, wxID_ANY, MANAGER_BG_CLR);
    mnemonicsManager = MnemonicManager::create(mnemonicAutomaticPanel);
    automaticManager = AutomaticFunctionsManager::create(mnemonicAutomaticPanel);
    auto* mnemonicSizer = new wxBoxSizer(wxVERTICAL);
    mnemonicSizer->Add(mnemonicsManager, 1, wxEXPAND);
    // wxRIGHT selects the right panel's margins for the line, which differ from those in the left
    // panel because the hide button is on the other side here.
    mnemonicSizer->Add(createSplitterRepresentation(mnemonicAutomaticPanel, wxRIGHT), 0, wxEXPAND);
    mnemonicSizer->Add(automaticManager, 0, wxEXPAND);
    mnemonicAutomaticPanel->SetSizer(mnemonicSizer);

    rightSplitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    // Enabled from the start; once a mode is set, onGlobalModeSwitched leaves it enabled in
    // transcription only, where its two managers are visible.
    rightSplitter->setEnabled(true);
    rightSplitter->addTop(mnemonicsManager, true);
    rightSplitter->addBottom(automaticManager, true);
    rightSplitter->addSizer(mnemonicSizer);
    rightSplitter->setTopSensitivity(BaseSize<int>(5));
    rightSplitter->setBottomSensitivity(BaseSize<int>(5));
    rightSplitter->setTopMinSize(BaseSize<int>(100), false);
    rightSplitter->setBottomMinSize(BaseSize<int>(150).xsmall(100), false);
    rightSplitter->setContainerId(RIGHT_PANEL_ID);
    rightSplitter->setBottomDefaultSize(MNEMONICMANAGER_DEFAULT_HEIGHTBASE);
    // The automatic functions are a fixed set of rows: the panel grows to show them whole where
    // their texts take more lines (longer translations) than its default height holds.
    mnemonicAutomaticPanel->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Without Skip, wxWidgets would treat the idle event as handled and not pass it on to
        // other idle handling.
        event.Skip();
        // Idle events come often, so this has to be cheap when there is nothing to do; the method
        // returns before any layout in that case.
        fitAutomaticFunctions();
    });

    codeManager = CodeManager::create(rightPanel);
    codeManagerEditorController->setCodeManager(codeManager);
    hideCodeManagerButton = KaButton::createImageButton(
        rightPanel, wxID_ANY, ImageResources::ARROW_RIGHT_WHITE, HIDER_ARROW_SIZE_BASE);
    hideCodeManagerButton->applyTheme(Theme::LEFT_HIDER);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(switchPanel, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Both entries have proportion 1, but a hidden window takes no room, so whichever of them is
    // shown gets the whole height.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(mnemonicAutomaticPanel, 1, wxEXPAND);
    column->Add(codeManager, 1, wxEXPAND);
    row->Add(column, 1, wxEXPAND);
    row->Add(hideCodeManagerButton, 0, wxEXPAND);
    sizer->Add(row, 1, wxEXPAND);
    rightPanel->SetSizer(sizer);
}

// Builds the header strip of the right panel with the mode switch. The selected colours of the two
// sides are the ones onGlobalModeSwitched gives the text view's tab, so a change here should be
// matched there.
wxPanel* MainFrame::createGlobalSwitchPanel() {
    wxPanel* panel = createPlainPanel(rightPanel, wxID_ANY, HEADER_BG_CLR);
    modeSwitch = new Switch(panel, wxID_ANY);
    modeSwitch->SetBackgroundColour(HEADER_BG_CLR);
    modeSwitch->getStyles()
        ->setBackgroundColor(GLOBAL_SWITCH_BG)
        .setScaledHeight(SWITCH_HEIGHT_BASE)
        .setScaledMarginTop(BaseSize<int>(4).xsmall(3))
        .setScaledMarginBottom(BaseSize<int>(4).xsmall(3))
        .setScaledMarginRight(MANAGER_PADDING_RIGHT_BASE)
        .setScaledSpace(SWITCH_SPACE_BASE);
    // Text colour of the side that is not selected, shared by both halves of the switch.
    const wxColour side(71, 71, 71);
    modeSwitch->getLeftStyles()
        ->setBackgroundColorSelected(KA_ORANGE)
        .setForegroundColorSelected(*wxWHITE)
        .setForegroundColor(side);
    modeSwitch->getRightStyles()
        ->setBackgroundColorSelected(KAV_BG_CLR)
        .setForegroundColorSelected(*wxBLACK)
        .setForegroundColor(side);
    modeSwitch->setLeft(uiText("TRANSCRIPTION"), wxString());
    modeSwitch->setRight(uiText("ANALYSIS"), wxString());
    // Laid out once at the end, after styles and labels are set, because the room the switch needs
    // depends on them.
    modeSwitch->layout(false, LayoutMode::Force);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The stretching space takes the free width and so pushes the switch to the right edge.
    sizer->AddStretchSpacer(1);
    sizer->Add(modeSwitch, 0, wxEXPAND);
    panel->SetSizer(sizer);
    return panel;
}

// Only draws the line between two managers; dragging is done by a KaInvisibleSplitter that works
// on the neighbouring windows. The flags choose the margins: 0 is used in the left panel's pages
// and wxRIGHT in the right panel.
wxPanel* MainFrame::createSplitterRepresentation(wxWindow* parent, long flags) {
    wxPanel* panel = createPlainPanel(parent, wxID_ANY, WINDOW_BG_CLR);
    KaButton* line = KaButton::createColorButton(panel, wxID_ANY, Theme::SPLITTER_LINE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // In the left panel the hide button already takes HIDER_WIDTH_BASE beside the book, so the
    // left margin is reduced by that much and the line still starts at the manager's padding. With
    // wxRIGHT that button is on the far side, and the full padding applies.
    addScalableSpacer(sizer, (flags & wxRIGHT) ? MANAGER_PADDING_LEFT_BASE
                                               : MANAGER_PADDING_LEFT_BASE - HIDER_WIDTH_BASE);
    // Proportion 1 without wxEXPAND stretches the line across the width but leaves it at its own
    // height.
    sizer->Add(line, 1);
    addScalableSpacer(sizer, flags == 0 ? MANAGER_PADDING_RIGHT_BASE : SCROLLBAR_DEFAULT_WIDTH);
    panel->SetSizer(sizer);
    return panel;
}

// Links the controllers to the finished windows, so it runs after initControllers and
// createComponents. Many of the controllers used here are process-wide and live longer than the
// window; releaseComposition is the counterpart that takes managers and callbacks back from
// several of them.
void MainFrame::connectComponents() {
    // One row describes one controller: the button and window it hides, those it shows instead,
    // and whether the view selector's sizer is affected as well.
    struct Wiring {
        KaButtonVisibilityController* controller;
        KaButton* hideButton;
        wxWindow* hide;
        KaButton* showButton;
        wxWindow* show;
        bool viewSelectorSizer;
    };
    // Rows come in mirrored pairs: what the hide controller of a side hides, its show controller
    // shows, and the reverse. A window added to one row therefore has to be added to its partner
    // too, or it would not come back.
    const Wiring wirings[] = {
        {hideTextManagerController.get(), hideTextManagerButton, leftPanel, showTextManagerButton,
         verticalToolBar, false},
        {showTextManagerController.get(), showTextManagerButton, verticalToolBar,
         hideTextManagerButton, leftPanel, false},
        {hideCodeManagerController.get(), hideCodeManagerButton, rightPanel, showCodeManagerButton,
         codeManagerStrip, true},
        {showCodeManagerController.get(), showCodeManagerButton, codeManagerStrip,
         hideCodeManagerButton, rightPanel, true},
    };
    for (const Wiring& w : wirings) {
        w.controller->setButtonToHide(w.hideButton);
        w.controller->addWindowToHide(w.hide);
        w.controller->setButtonToShow(w.showButton);
        w.controller->addWindowToShow(w.show);
        w.controller->addSizer(mainSizer);
        // Only the right side's rows ask for this, and the selector may have no sizer of its own,
        // hence the second test.
        if (w.viewSelectorSizer && viewSelector->GetSizer())
            w.controller->addSizer(viewSelector->GetSizer());
        // All four controllers report to the same handler, which tells them apart by the sender.
        connections += w.controller->connectKaButtonVisibilityControllerAction(
            KaButtonVisibilityControllerAction::VISIBILITY_SWITCHED,
            &MainFrame::onManagerVisibilityChanged, this);
    }

    // The view switch first, so that every later subscriber of VIEW_SELECTED sees the new
    // view already shown.
    viewSelectorViewAreaController->setViewPanelArea(viewPanelArea);
    viewSelectorViewAreaController->setViewSelector(viewSelector);
    // The tool bars learn the shown view and offer "Print view" only in the text view with a
    // selected text.
    for (ToolBar* bar : {toolBar, static_cast<ToolBar*>(verticalToolBar)}) {
        viewSelectorToolBarController->addToolBar(bar);
        viewSelectorToolBarTextManagerController->addToolBar(bar);
        // The search buttons open and close the active search bar and show whether it is open.
        SearchBarToolBarController::getInstance().addToolBar(bar);
    }
    viewSelectorToolBarController->setViewSelector(viewSelector);
    viewSelectorToolBarTextManagerController->setViewSelector(viewSelector);
    // One show-memos switch for both memo buttons and the registered editors.
    ToolBarEditorController::getInstance().addToolBar(toolBar);
    ToolBarEditorController::getInstance().addToolBar(verticalToolBar);
    // "Current view…" follows the shown view and what its filter holds.
    ToolBarExportViewController& exportView = ToolBarExportViewController::getInstance();
    // This controller is shared by the whole process. It gets its sources one after the other
    // below, and evaluate is called once when they are all in place.
    exportView.addToolBar(toolBar);
    exportView.addToolBar(verticalToolBar);
    exportView.setViewSelector(viewSelector);
    exportView.setGroupManager(groupManager);
    // A dynamic_cast of a null pointer yields null, so a view the panel area does not provide
    // simply leaves its source unset. The same pattern guards the other views below.
    if (auto* text = dynamic_cast<TextViewArea*>(viewPanelArea->getView(TEXT_VIEW_ID)))
        exportView.setTextViewFilter(text->getSingleFilter());
    // Either of the selection view's filters holding something enables its export.
    if (auto* selection =
            dynamic_cast<SelectiveViewArea*>(viewPanelArea->getView(SELECTION_VIEW_ID))) {
        exportView.addSelectiveViewFilter(selection->getFilterA());
        exportView.addSelectiveViewFilter(selection->getFilterB());
    }
    if (auto* summary = dynamic_cast<SummaryViewArea*>(viewPanelArea->getView(SUMMARY_VIEW_ID)))
        exportView.setSummaryViewFilter(summary->getFilter());
    // The table view's two tables and its tab selector; its tab controller makes the memo codes
    // unselectable in the code manager while the intersections are shown.
    if (auto* table = dynamic_cast<TableViewArea*>(viewPanelArea->getView(TABLE_VIEW_ID))) {
        // The table view keeps using this pointer, so releaseComposition sets it back to null
        // before the managers go.
        table->setCodeManager(codeManager);
        exportView.setTCTableViewFilter(table->getTable(TableViewArea::FREQUENCIES_TAB));
        exportView.setCCTableViewFilter(table->getTable(TableViewArea::INTERSECTIONS_TAB));
        exportView.setSelector(table->getSelector());
    }
    // The search view: its export entry follows its searches, its count shows in the status
    // line while it is shown.
    if (auto* search = dynamic_cast<SearchViewArea*>(viewPanelArea->getView(SEARCH_VIEW_ID))) {
        exportView.setSearchViewFilter(search->getFilter());
        viewSelectorSearchFilterStatusCtrlController->setStatusCtrl(statusCtrl);
        viewSelectorSearchFilterStatusCtrlController->setSearchFilter(search->getFilter());
        viewSelectorSearchFilterStatusCtrlController->setViewSelector(viewSelector);
    }
    // The AI dialog view's entry is enabled while its filter holds a dialog that still exists.
    if (auto* dialogView =
            dynamic_cast<AIDialogViewArea*>(viewPanelArea->getView(AI_DIALOG_VIEW_ID)))
        exportView.setAIDialogViewFilter(dialogView->getDialogFilter());
    // Comes after the tool bars, the selector, the group manager and the filters, so that the
    // entries get their first state from the complete set and not from a part of it.
    exportView.evaluate();
    viewSelectorToolBarTextManagerController->setTextManager(textManager);
    textManagerViewSelectorController->setTextManager(textManager);
    textManagerViewSelectorController->setViewSelector(viewSelector);
    codeManagerViewSelectorController->setCodeManager(codeManager);
    codeManagerViewSelectorController->setViewSelector(viewSelector);
    groupManagerViewSelectorController->setGroupManager(groupManager);
    groupManagerViewSelectorController->setViewSelector(viewSelector);
    aiDialogManagerViewSelectorController->setDialogManager(aiDialogManager);
    aiDialogManagerViewSelectorController->setViewSelector(viewSelector);
    // The managers and the filters of the shown views keep their selections in step: the text
    // view's single filter shows the text selected in the text manager, and the manager follows
    // the filter's text.
    // Every selection in the text manager first cancels its text edit dialog.
    TextFilterManagerController::getInstance().setTextManager(
        textManager, [manager = wxWeakRef<TextManager>(textManager)] {
            // The callback is stored in a process-wide controller and may still exist after the
            // manager's window is destroyed. A wxWeakRef becomes null at that moment, whereas a
            // captured plain pointer would dangle.
            if (manager)
                manager->cancelTextEditDlg();
        });
    // The text manager's persons and the person hotkeys assign speakers in the text view.
    TextManagerEditorController::getInstance().setTextManager(textManager);
    // Media chosen in the text view's bar while it shows no text makes a new text with it.
    textManagerMediaBarController->setTextManager(textManager);
    // The developer's preview hotkey reaches the text view of whichever main window exists.
    TestHotkeyController::setEditorPreviewToggle([]() -> std::optional<bool> {
        // Looks the frame up by id on every call instead of capturing this, so the stored function
        // does not depend on the life of one window. Without a frame or a text view the result is
        // nullopt, which a caller can tell from a preview that was switched off.
        auto* frame = dynamic_cast<MainFrame*>(wxWindow::FindWindowById(MAIN_FRAME_ID));
        ViewPanelArea* views = frame ? frame->getViewPanelArea() : nullptr;
        auto* text = views ? dynamic_cast<TextViewArea*>(views->getView(TEXT_VIEW_ID)) : nullptr;
        if (!text)
            return std::nullopt;
        text->togglePGFEditorPreview();
        // Read after the toggle, so it reports the new state.
        return text->isPGFEditorPreviewEnabled();
    });
    if (auto* text = dynamic_cast<TextViewArea*>(viewPanelArea->getView(TEXT_VIEW_ID))) {
        textManagerMediaBarController->addMediaBar(text->getMediaBar());
        // Correction mode is offered while the text view shows an automatic transcript.
        if (AutoPlayPauseController* autoPlay = text->getAutoPlayPauseController())
            autoPlay->setAutomaticManager(automaticManager);
    }
    // A text taken over from a transcription job is selected in the text manager.
    textManagerRynClientController->setTextManager(textManager);
    // The editor's selected text is the text of a new shortcut (hotkey and menu).
    MnemonicManagerEditorController::getInstance().setMnemonicManager(mnemonicsManager);
    // The AI dialog manager's button makes a dialog from the editor's selection when it may.
    AIDialogManagerEditorController::getInstance().setDialogManager(aiDialogManager);
    // These three controllers and the text one above keep a plain pointer to a manager, which
    // releaseComposition clears again if it is still this window's.
    CodeFilterManagerController::getInstance().setCodeManager(codeManager);
    GroupFilterManagerController::getInstance().setGroupManager(groupManager);
    AIDialogFilterManagerController::getInstance().setAIDialogManager(aiDialogManager);
    toolBarSyncController->setVerticalToolBar(verticalToolBar);
    toolBarSyncController->setToolBar(toolBar);
    // Both pin-board buttons open and close the board and show whether it is open.
    pinBoardToolBarController->setPinBoard(pinBoard.get());
    pinBoardToolBarController->addToolBar(toolBar);
    pinBoardToolBarController->addToolBar(verticalToolBar);
    StatusController::getInstance().addStatusCtrl(statusCtrl);
    MainFrameBreakpointController::getInstance().setMainFrame(this);
    // The space-saving preference changes the element style; the window lays itself and its
    // tool bar out again after it.
    ElementStyleAwarenessController::getInstance().connectPreferences(mainPrefs);
    ElementStyleAwarenessController::getInstance().setPreferenceLayout([this] {
        // Freezing the whole frame lets the main panel and the tool bar change in one repaint
        // instead of two visible steps. The function captures this, which is why
        // releaseComposition replaces it with an empty one.
        Freeze();
        refreshMainPanel();
        toolBar->reLayout();
        Thaw();
    });
    modeSwitchBinding =
        std::make_unique<ModeSwitchBinding>(*GlobalSwitch::getInstance(), modeSwitch);

    GlobalSwitch* modes = GlobalSwitch::getInstance();
    // The handlers read the mode from GlobalSwitch and ignore the data passed to them. That lets
    // MODE_ENABLED and MODE_DISABLED share one handler, and lets initComponents call the mode
    // handler directly.
    connections += modes->connectGlobalSwitchAction(GlobalSwitchAction::MODE_SWITCHED,
                                                    &MainFrame::onGlobalModeSwitched, this);
    connections += modes->connectGlobalSwitchAction(GlobalSwitchAction::MODE_ENABLED,
                                                    &MainFrame::onGlobalModeEnabled, this);
    connections += modes->connectGlobalSwitchAction(GlobalSwitchAction::MODE_DISABLED,
                                                    &MainFrame::onGlobalModeEnabled, this);
    FeatureController* features = FeatureController::getInstance();
    // Enabling and disabling go to the same handler, which asks for the feature's present state
    // where it needs it.
    connections +=
        features->connectFeatureAction(FeatureAction::FEATURE_ENABLED, &MainFrame::onFeature, this);
    connections += features->connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                  &MainFrame::onFeature, this);
    // From here on onCommandEvent is called for command events; it uses them to notice when a
    // project merge is finished.
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), true);
    // The pedal steers the active player, puts timestamps into the editor active last and is
    // shown on the preference page; the controllers forget a pedal destroyed first.
    FootSwitchPlayerController::getInstance().setFootSwitch(footswitch.get());
    FootSwitchEditorController::getInstance().setFootSwitch(footswitch.get());
    FootSwitchPrefPanelController::getInstance().setFootSwitch(footswitch.get());
}

void MainFrame::initHotkeyPlayerController() {
    HotkeyPlayerController::getInstance(this);
}

// Has to run while the child windows still exist, because it calls into viewPanelArea and the
// table view. Each manager is compared with the one its controller holds, and only a match is
// cleared.
void MainFrame::releaseComposition() {
    // The process-wide controllers outlive the window: they let go of its managers, unless a
    // newer main window has given them its own.
    if (textManager && TextFilterManagerController::getInstance().getManager() == textManager)
        TextFilterManagerController::getInstance().setTextManager(nullptr);
    if (codeManager && CodeFilterManagerController::getInstance().getManager() == codeManager)
        CodeFilterManagerController::getInstance().setCodeManager(nullptr);
    if (groupManager && GroupFilterManagerController::getInstance().getManager() == groupManager)
        GroupFilterManagerController::getInstance().setGroupManager(nullptr);
    if (aiDialogManager &&
        AIDialogFilterManagerController::getInstance().getManager() == aiDialogManager)
        AIDialogFilterManagerController::getInstance().setAIDialogManager(nullptr);
    if (aiDialogManager &&
        AIDialogManagerEditorController::getInstance().getDialogManager() == aiDialogManager)
        AIDialogManagerEditorController::getInstance().setDialogManager(nullptr);
    if (mnemonicsManager &&
        MnemonicManagerEditorController::getInstance().getMnemonicManager() == mnemonicsManager)
        MnemonicManagerEditorController::getInstance().setMnemonicManager(nullptr);
    if (auto* table = viewPanelArea
                          ? dynamic_cast<TableViewArea*>(viewPanelArea->getView(TABLE_VIEW_ID))
                          : nullptr)
        table->setCodeManager(nullptr);
    // The stored layout function captures this window, so it must not stay behind in the
    // process-wide controller.
    ElementStyleAwarenessController::getInstance().setPreferenceLayout({});
    ElementStyleAwarenessController::getInstance().connectPreferences(nullptr);
    // The binding works on modeSwitch, a child window, and is therefore dropped before the
    // children are destroyed.
    modeSwitchBinding.reset();
    // The registered callbacks point to splitters owned by leftSplitters. Dropping them here means
    // no later page change can reach a splitter that has already been destroyed.
    pageAwareRegistrations.clear();
}

// Gives the connected window its first state. The views must be in the selector before a mode can
// enable them, and the text view is selected last, when the enabled views are settled.
void MainFrame::initComponents() {
    initViews();
    updatePPI();
    // With analysis not enabled there is nothing to switch to, so the switch stays hidden;
    // onGlobalModeEnabled repeats this test whenever a mode is enabled or disabled.
    modeSwitch->Show(GlobalSwitch::getInstance()->isModeEnabled(ANALYSIS));
    // A window made while a mode is current (a new main window in a running program) shows
    // that mode at once; at start-up the mode is set after the window is made.
    if (GlobalSwitch::getInstance()->getMode() != NO_MODE)
        onGlobalModeSwitched(GlobalSwitchActionSlotData{GlobalSwitch::getInstance()});
    viewSelector->setSelectedView(TEXT_VIEW_ID);
}

// Enlarges the lower part of the transcription panel at the expense of the abbreviations above it.
// It leaves the heights alone once the splitter reports that it is used, and while the automatic
// functions are not visible on screen, when their sizes would say little.
void MainFrame::fitAutomaticFunctions() {
    if (!automaticManager || !mnemonicsManager || !rightSplitter || rightSplitter->isUsed() ||
        !automaticManager->IsShownOnScreen())
        return;
    // No more than the abbreviations above can give without going below their least height.
    const int spare = mnemonicsManager->GetSize().y - *scaledMnemonicsMinHeight;
    // With abbreviations 300 high and a least height of 100, 200 are spare: 40 missing pixels give
    // a growth of 40, but 250 missing ones give only 200. A negative spare makes the growth
    // negative too, and the next test ends the call.
    const int grow = std::min(automaticManager->getMissingHeight(), spare);
    const int height = automaticManager->GetSize().y + grow;
    // Stops when nothing is missing, nothing is spare, or the minimum is already large enough.
    // Since this runs from the idle handler, it would otherwise lay the panel out again and again.
    if (grow <= 0 || automaticManager->GetMinSize().y >= height)
        return;
    // Raises the minimum height only and leaves the width free. With a height of 150 and a growth
    // of 40 the new minimum is 190; this method never lowers it.
    automaticManager->SetMinSize(wxSize(-1, height));
    mnemonicAutomaticPanel->Layout();
}

// Rebuilds the selector's data from scratch, so it can be called again when a feature changes.
// Tabs of views that are no longer offered are dropped because they are not added, not because
// they are removed.
void MainFrame::initViews() {
    ViewSelectorData data;
    const bool dialogs =
        featureOn(FeatureId::AI_DIALOG_READ) || featureOn(FeatureId::AI_DIALOG_CREATE);
    // The order of this list is the order of the tabs.
    for (int id : {TEXT_VIEW_ID, SELECTION_VIEW_ID, AI_DIALOG_VIEW_ID, SUMMARY_VIEW_ID,
                   TABLE_VIEW_ID, SEARCH_VIEW_ID}) {
        View* view = viewPanelArea->getView(id);
        // The AI dialog view is offered if dialogs may be read or created, the same condition that
        // shows the dialog manager's slot in updateFeatureDependentManagerSlots. The two should be
        // changed together, or the tab and the manager would no longer match.
        if (!view || (id == AI_DIALOG_VIEW_ID && !dialogs))
            continue;
        data.views[id] = view;
        // The search view's tab stands at the right end of the row.
        (id == SEARCH_VIEW_ID ? data.trailingTabIds : data.tabIds).push_back(id);
    }
    viewSelector->setData(data);
    // Remembers where the text view wants the focus; without that view the previous value is kept.
    if (View* text = viewPanelArea->getView(TEXT_VIEW_ID))
        firstToFocus = text->getDefaultFocusWindow();
}

// Lays out and repaints the main panel in one step. Callable before mainPanel exists, in which
// case it does nothing.
void MainFrame::refreshMainPanel() {
    if (!mainPanel)
        return;
    mainPanel->Freeze();
    // Freeze and Thaw must balance. If the layout threw without the Thaw in the handler, the panel
    // would stay frozen and never repaint, so it is thawed first and the exception is then passed
    // on.
    try {
        mainPanel->Layout();
        mainPanel->Refresh(true);
    } catch (...) {
        mainPanel->Thaw();
        throw;
    }
    mainPanel->Thaw();
}

// Chooses the left page from mode and features. In analysis one of the two AI read features is
// enough for the AI page: with only AI_DIALOG_READ on, ANALYSIS_AI_PAGE is shown. In any mode
// other than analysis and transcription the current page stays.
void MainFrame::updateLeftManagerBook() {
    if (!leftManagerBook)
        return;
    const GlobalMode mode = GlobalSwitch::getInstance()->getMode();
    if (mode == ANALYSIS)
        leftManagerBook->setSelection(featureOn(FeatureId::AI_IMPULSE_READ) ||
                                              featureOn(FeatureId::AI_DIALOG_READ)
                                          ? ANALYSIS_AI_PAGE
                                          : ANALYSIS_PAGE);
    else if (mode == TRANSCRIPTION)
        leftManagerBook->setSelection(
            featureOn(FeatureId::ONLINE_SERVICE) ? TRANSCRIPTION_SERVICE_PAGE : TRANSCRIPTION_PAGE);
    // Has to follow setSelection. The callbacks from createPageSplitter enable a page's splitters
    // by the page alone, including the one between groups and dialogs; this call then disables
    // that one again if no dialog feature is on.
    updateFeatureDependentManagerSlots();
}

// Applies the features to the parts of the pages that come and go. It is already called while
// createLeftPanel is still building, so the book, the managers, the line and the splitter are each
// tested before use.
void MainFrame::updateFeatureDependentManagerSlots() {
    if (!leftManagerBook)
        return;
    FeatureController* features = FeatureController::getInstance();
    if (kaAccountManager) {
        // The two account slots follow different features: the service page needs the online
        // service, the AI page any of the AI creation features. The account can thus be visible on
        // one page and hidden on the other.
        leftManagerBook->setSlotVisible(TRANSCRIPTION_SERVICE_PAGE, kaAccountManager,
                                        featureOn(FeatureId::ONLINE_SERVICE));
        leftManagerBook->setSlotVisible(ANALYSIS_AI_PAGE, kaAccountManager,
                                        features->isAnyAICreateFeatureEnabled());
    }
    if (aiDialogManager) {
        const bool dialogs =
            featureOn(FeatureId::AI_DIALOG_CREATE) || featureOn(FeatureId::AI_DIALOG_READ);
        // The slot, the line above it and the splitter change together. The splitter also needs
        // its page to be current, since it must not react to the mouse while another page is
        // shown.
        leftManagerBook->setSlotVisible(ANALYSIS_AI_PAGE, aiDialogManager, dialogs);
        if (groupDialogRepresentation)
            groupDialogRepresentation->Show(dialogs);
        if (groupDialogSplitter)
            groupDialogSplitter->setEnabled(dialogs &&
                                            leftManagerBook->getCurrentPage() == ANALYSIS_AI_PAGE);
    }
    refreshMainPanel();
}

// Brings tab colours, offered views, left page and right column in line with the mode. The
// argument is unused, because the mode is read from GlobalSwitch.
SlotResult MainFrame::onGlobalModeSwitched(GlobalSwitchActionSlotData) {
    const GlobalMode mode = GlobalSwitch::getInstance()->getMode();
    KaGroupedButton* textTab = viewSelector ? viewSelector->getTab(TEXT_VIEW_ID) : nullptr;
    if (mode == TRANSCRIPTION) {
        if (textTab)
            textTab->getStyles()->setBackgroundColorSelected(KA_ORANGE).setForegroundColorSelected(
                *wxWHITE);
        // Transcription works in the text view alone, so the other tabs are not enabled.
        viewSelector->setEnabledViews({TEXT_VIEW_ID});
    } else if (mode == ANALYSIS) {
        if (textTab)
            textTab->getStyles()
                ->setBackgroundColorSelected(KAV_BG_CLR)
                .setForegroundColorSelected(*wxBLACK);
        // Names the AI dialog view whether or not initViews has given it a tab; that choice
        // depends on features and is made there.
        viewSelector->setEnabledViews({TEXT_VIEW_ID, SELECTION_VIEW_ID, AI_DIALOG_VIEW_ID,
                                       SUMMARY_VIEW_ID, TABLE_VIEW_ID, SEARCH_VIEW_ID});
    } else {
        // With no mode set, or one not handled above, the window keeps its present arrangement.
        return SlotResult::NEXT_SLOT;
    }
    updateLeftManagerBook();
    // The splitter's two managers are visible in transcription only; left enabled in analysis, it
    // would still react to the mouse over the code manager.
    if (rightSplitter)
        rightSplitter->setEnabled(mode == TRANSCRIPTION);
    // The two share one column of the right panel, so exactly one is shown in each mode; showing
    // both would split the height between them.
    codeManager->Show(mode == ANALYSIS);
    mnemonicAutomaticPanel->Show(mode == TRANSCRIPTION);
    refreshMainPanel();
    return SlotResult::NEXT_SLOT;
}

SlotResult MainFrame::onGlobalModeEnabled(GlobalSwitchActionSlotData) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modeSwitch->Show(modes->isModeEnabled(ANALYSIS));
    // During start-up the layout is left to finishStartup, which does it once at the end instead
    // of after each mode that is enabled.
    if (!modes->isDuringStartup())
        refreshMainPanel();
    return SlotResult::NEXT_SLOT;
}

// Creating AI content and the online service need the account, while merely reading AI content
// already in a project does not count here.
bool MainFrame::hasAnyAccountFeature() const {
    return FeatureController::getInstance()->isAnyAICreateFeatureEnabled() ||
           featureOn(FeatureId::ONLINE_SERVICE);
}

// Runs for every feature that is enabled or disabled. The feature is copied into last at the
// start, so the whole method deals with one feature. Account matters come first, then the pedal,
// and then the views and managers that depend on the feature.
SlotResult MainFrame::onFeature(FeatureActionSlotData) {
    const FeatureId last = FeatureController::getInstance()->getLastUsedFeature();
    if (last == FeatureId::ONLINE_SERVICE || last == FeatureId::AI_IMPULSE_CREATE ||
        last == FeatureId::AI_DIALOG_CREATE) {
        ensureAIControllers();
        updateFeatureDependentManagerSlots();
        // Nothing left that needs the account: its login ends.
        RynClient* ryn = RynClient::getInstance();
        // The login ends only when the last feature using it is gone: if ONLINE_SERVICE is
        // switched off while AI_DIALOG_CREATE is still on, the user stays logged in.
        if (!hasAnyAccountFeature() && ryn->isLoggedIn())
            ryn->logout();
    }
    if (last == FeatureId::FOOT_SWITCH) {
        // The pedal changes nothing in the layout, so the method ends here and skips the refresh
        // below.
        if (footswitch)
            footswitch->setEnabled(featureOn(FeatureId::FOOT_SWITCH));
        return SlotResult::NEXT_SLOT;
    }
    const auto value = static_cast<int>(last);
    // The test goes by the numeric values of FeatureId. Reordering the enum or inserting a value
    // changes which features take this full rebuild, so the range has to be checked with it.
    // ONLINE_SERVICE is handled in the branch below, without rebuilding the views.
    if (value >= 1 && value <= 5) {
        if (last == FeatureId::AI_IMPULSE_CREATE || last == FeatureId::AI_DIALOG_CREATE)
            updateAIReadFeatureConditions();
        // The read conditions are updated before this, because initViews and the left book both
        // ask whether the read features are on.
        initViews();
        updateLeftManagerBook();
        updateFeatureDependentManagerSlots();
        refreshMainPanel();
    } else if (last == FeatureId::ONLINE_SERVICE) {
        updateLeftManagerBook();
        refreshMainPanel();
    }
    return SlotResult::NEXT_SLOT;
}

// Passes the user's AI preference to the two creation features. Without preferences it counts as
// not allowed. The read features are not touched, so existing AI content does not depend on this
// condition directly.
void MainFrame::updateAIPreferenceCondition() {
    const bool allowed = mainPrefs && mainPrefs->GetPrefBool(PREFID_AI_ENABLED);
    FeatureController* features = FeatureController::getInstance();
    features->setFeatureCondition(FeatureId::AI_IMPULSE_CREATE, FeatureCondition::AI_PREFERENCE,
                                  allowed);
    features->setFeatureCondition(FeatureId::AI_DIALOG_CREATE, FeatureCondition::AI_PREFERENCE,
                                  allowed);
}

// Reading is possible if content can be created or is already there. With AI_DIALOG_CREATE off and
// one dialog in the active project, AI_DIALOG_READ still has its condition; without any dialog it
// loses it. To be called again whenever either side may have changed.
void MainFrame::updateAIReadFeatureConditions() {
    FeatureController* features = FeatureController::getInstance();
    features->setFeatureCondition(FeatureId::AI_IMPULSE_READ, FeatureCondition::AI_CONTENT,
                                  featureOn(FeatureId::AI_IMPULSE_CREATE) || hasShortImpulses());
    features->setFeatureCondition(FeatureId::AI_DIALOG_READ, FeatureCondition::AI_CONTENT,
                                  featureOn(FeatureId::AI_DIALOG_CREATE) || hasAIDlgs());
}

// False without an active project. The exact type filter counts passages of the type AIComment and
// no others.
bool MainFrame::hasShortImpulses() {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return project && !PassageRegistry::getPassages(
                           project, TypeFilter<PassageType>::exact(PassageType::AIComment))
                           .empty();
}

bool MainFrame::hasAIDlgs() {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    return project && !AIDialogRegistry::registeredItems(project).empty();
}

// Watches for the merge of another project. The start event is recognised by its context number
// and remembered in mergeContextOpen; the end event then looks only at that flag. Events without
// an active project are ignored.
void MainFrame::onCommandEvent(CommandEvent* event) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!event || !project)
        return;
    if (event->getEventType() == CommandEventType::CONTEXT_START &&
        CommandRegistry::getContext(project) == MERGE_CONTEXT) {
        mergeContextOpen = true;
    } else if (event->getEventType() == CommandEventType::CONTEXT_END && mergeContextOpen) {
        // The merge may have brought short impulses or AI dialogs.
        mergeContextOpen = false;
        // Waits for the end of the context, because before that the merged content may not be
        // complete.
        updateAIReadFeatureConditions();
    }
}

SlotResult MainFrame::onManagerVisibilityChanged(KaButtonVisibilityControllerActionSlotData data) {
    // A hide controller is active while its panel is open, so these flags record which sides are
    // open at the moment.
    textManagerShown = hideTextManagerController->isActive();
    codeManagerShown = hideCodeManagerController->isActive();
    if (GetSize().x >= getScaledCollapseThreshold() || !textManagerShown || !codeManagerShown)
        return SlotResult::NEXT_SLOT;
    // Both sides open on a narrow window: the side the user opened stays, the other closes.
    auto* sender = dynamic_cast<KaButtonVisibilityController*>(data.sender);
    // Only a show controller as sender leads to closing the opposite side. If the user opened the
    // text manager, the code manager closes, and the reverse; a hide controller matches neither
    // branch.
    if (sender == showTextManagerController.get())
        hideCodeManagerController->hideAndShow();
    else if (sender == showCodeManagerController.get())
        hideTextManagerController->hideAndShow();
    return SlotResult::NEXT_SLOT;
}

void MainFrame::collapseManagersIfNeeded(int width) {
    // The controllers do not exist before initControllers, and a width may be reported earlier
    // than that.
    if (!hideTextManagerController)
        return;
    // On a narrow window with both sides open the left one gives way, so the code manager's side
    // remains. If one side is already closed, nothing more is collapsed.
    if (width < getScaledCollapseThreshold()) {
        if (textManagerShown && codeManagerShown && hideTextManagerController->isActive() &&
            hideCodeManagerController->isActive())
            hideTextManagerController->hideAndShow();
    } else if (textManagerShown && !hideTextManagerController->isActive()) {
        showTextManagerController->hideAndShow();
    }
}

void MainFrame::updateSizes() {
    SetMinSize(wxSize(getScaledMinWidth(), MIN_HEIGHT));
    // May run before the managers are created or the scaled size is known, hence both tests.
    if (groupManager && scaledGroupManagerMinSize)
        groupManager->SetMinSize(*scaledGroupManagerMinSize);
    // A hidden tool bar needs no repaint here, since it is painted anyway when it is shown.
    if (verticalToolBar && verticalToolBar->IsShown())
        verticalToolBar->Refresh();
}

// The inherited handling comes first, so that listeners of PPI_CHANGED run after the window has
// dealt with the change.
void MainFrame::onPPIChanged(wxDPIChangedEvent& event) {
    PPISupport::onPPIChanged(event);
    notifyMainFrameAction(MainFrameAction::PPI_CHANGED);
}

// Sets the widths of the side panels from the new horizontal ratio base: 1999 gives 444, and 1920
// gives 426.45, rounded to 426. Vertical changes do not matter here, and nothing is done before
// the panels exist.
void MainFrame::onBreakpointChange(const BreakpointEvent& event) {
    if (!event.isHorizontalBreakpointChanged() || !leftPanel)
        return;
    const int width =
        static_cast<int>(std::lround(event.getNewHorizontalRatioBase() * SIDE_PANEL_RATIO));
    // Both sides get the same width, and mainSizer uses it as their minimum. The change becomes
    // visible with the next layout, which is not started here.
    leftPanel->SetMinSize(wxSize(width, -1));
    rightPanel->SetMinSize(wxSize(width, -1));
}

// Does its work once; later calls return at the flag.
void MainFrame::finishStartup() {
    if (!duringStartup)
        return;
    // The breakpoint comes before the layout, because it determines the side panels' widths that
    // the layout then uses.
    MainFrameBreakpointController::getInstance().forceEvaluateAndNotify();
    refreshMainPanel();
    duringStartup = false;
}

// Does nothing without preferences. The keys registered here are those onPreferenceEvent reacts to
// by name, so a new reaction there needs its key in this list as well.
void MainFrame::registerAsPreferenceObserver() {
    if (!mainPrefs)
        return;
    for (const char* key : {PREFID_AUTOSAVE_TIME, PREFID_TEXT_IN_FIXED_WIDTH, PREFID_AI_ENABLED})
        mainPrefs->registerObserver(this, key);
    // The AI condition is applied only to a composed window, because the feature changes it may
    // cause lead to handlers that work on the panels.
    if (composed)
        updateAIPreferenceCondition();
}

// Reacts to a changed value according to its key. Any other event type, and any other key, leads
// only to the layout at the end.
void MainFrame::onPreferenceEvent(wxString key, PreferenceEventType type) {
    if (type == PREFERENCE_CHANGED) {
        // Switching the fixed width on converts the tabs of existing texts; switching it off
        // matches no action, so texts already converted keep their spaces.
        if (key == PREFID_AI_ENABLED && composed)
            updateAIPreferenceCondition();
        else if (key == PREFID_AUTOSAVE_TIME)
            startAutosaveTimer();
        else if (key == PREFID_TEXT_IN_FIXED_WIDTH && mainPrefs &&
                 mainPrefs->GetPrefBool(PREFID_TEXT_IN_FIXED_WIDTH))
            convertTabsOfAllDocuments();
    }
    Layout();
}

// Goes through the documents of the active project only and does nothing without one. Every
// document gets the same line and tab widths, so their columns agree in the fixed-width display.
void MainFrame::convertTabsOfAllDocuments() {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        return;
    for (const std::shared_ptr<Document>& document : DocumentRegistry::getAllDocuments(project))
        DocumentCommand::convertTabsInSpaces(document, FIXED_WIDTH_LINE, FIXED_WIDTH_TAB);
}
