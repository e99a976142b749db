/*
 * Builds and drives the panel in which a user reads a source text, chats with an AI about it and
 * writes prompts. create() makes controllers, windows and connections in a fixed order. After that
 * the view reacts to filter updates, feature and service-fact changes, editor actions and events
 * of the dialog client. The handlers mostly derive the page, buttons, status line and focus target
 * anew from current state instead of trusting the event. A prompt leaves through sendPrompt, which
 * empties the prompt document and hands its text to the client.
 */
#include "views/AIDialogViewArea.h"

#include "analysis/AIDialogFilter.h"
#include "commands/CommandBundle.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "controllers/AIDialogFilterEditorController.h"
#include "controllers/EditorActionPauseController.h"
#include "controllers/FilterCommentSelectorController.h"
#include "controllers/PlaybackEditorController.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaInvisibleSplitter.h"
#include "data/AIDialog.h"
#include "data/DocumentUtils.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editorcore/Block.h"
#include "editorcore/EditorInputPolicy.h"
#include "editorcore/EditorModel.h"
#include "editorcore/OnlineServiceFacts.h"
#include "export/views/AIDialogViewExportData.h"
#include "gui/CursorManager.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiConverter.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/ScrollBar.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/FeatureController.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIEventData.h"
#include "uitexts/UiTexts.h"
#include "utils/ContentTransformer.h"
#include "utils/CoreColour.h"
#include "utils/PrefIds.h"
#include "views/ViewPanelArea.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

/// The source editor's left margin, of which the view's own left padding is part.
const BaseSize<int> INIT_TEXT_MARGIN_BASE(60);
/// The smallest height of the source text and the chat.
const BaseSize<int> DIALOG_PART_MIN_BASE(75);
constexpr int DIALOG_PART_MIN = 75;
/// The source text's first height.
const BaseSize<int> INIT_TEXT_DEFAULT_BASE(150);
/// The prompt area's first and smallest height, beyond the paddings.
const BaseSize<int> PROMPT_AREA_EXTRA_BASE(32);

// The parent window owns the panel, as with any wx child, so the view keeps plain pointers to its
// panels and never deletes them one by one.
wxPanel* newPanel(wxWindow* parent, const wxColour& background) {
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    panel->SetBackgroundColour(background);
    return panel;
}

/// The editor on its own background and its scroll bar white without vertical padding.
void setEditorColours(Editor* editor, const wxColour& background) {
    editor->wxWindow::SetBackgroundColour(background);
    editor->getStyles()->setBackgroundColor(background);
    ScrollBar* bar = editor->getScrollBar();
    bar->SetBackgroundColour(*wxWHITE);
    bar->getStyles()->setBackgroundColor(*wxWHITE);
    bar->setVerticalPadding(0);
}

bool featureEnabled(FeatureId id) {
    return FeatureController::getInstance()->isFeatureEnabled(id);
}

// Asks the facts afresh at every use. `appliedLogin` is the other half: the login state the pages
// were last set up for.
bool loggedIn() {
    return OnlineServiceFacts::get()->isLoggedIn();
}

/// The client the views made from now on send through; null: the process-wide one.
AIDialogClient* nextDialogClient = nullptr;

} // namespace

// Runs in sendPrompt after canSend and the checks on dialog and start block, but before the
// document is fetched and the rights are tested again, so a login or feature change made by the
// hook still stops the send.
std::function<void()> AIDialogViewArea::sendPromptHook;

// Affects views constructed afterwards: the constructor copies the pointer, and an existing view
// keeps the client it started with. The pointer is not owned, so the client has to outlive the
// views made with it. Passing null brings back the process-wide client for later views.
void AIDialogViewArea::setDialogClient(AIDialogClient* dialogClient) {
    nextDialogClient = dialogClient;
}

// The order of the steps is binding. initControllers makes controllers that are not yet attached
// to anything, createComponents makes the filter and the windows, connectComponents dereferences
// the results of both to join them, and initComponents derives the first visible state from the
// joined whole. The new view belongs to `parent` like any wx child.
AIDialogViewArea* AIDialogViewArea::create(wxWindow* parent) {
    auto* view = new AIDialogViewArea(parent);
    view->SetBackgroundColour(WINDOW_BG_CLR);
    view->initControllers();
    view->createComponents();
    view->connectComponents();
    view->initComponents();
    view->initialized = true;
    return view;
}

AIDialogViewArea::AIDialogViewArea(wxWindow* parent)
    : View(parent, WINDOW_ID), PPISupport(wxWeakRef<wxWindow>(this)), client(nextDialogClient) {}

AIDialogViewArea::~AIDialogViewArea() {
    // Nothing reaches the view from here on; then its controllers go while the editors and
    // the filter they hold still exist, then the filter, then the windows.
    destroying = true;
    // `destroying` is set before this call, so a handler that is still reached during the teardown
    // returns before it touches a member that may be gone.
    disconnectComponents();
    pauseController.reset();
    playbackController.reset();
    commentSelectorController.reset();
    filterEditorController.reset();
    searchBarController.reset();
    // The page callbacks hold raw splitter pointers, so the registrations have to go before the
    // splitters do.
    pageAware.clear();
    dialogSplitter.reset();
    dialogReadOnlySplitter.reset();
    promptSplitter.reset();
    commentSplitter.reset();
    dialogFilter.reset();
    // The windows are destroyed here, while the view's own members still exist, and not later by
    // the base class destructor, when those members would be gone. The pointers cleared next would
    // otherwise name destroyed windows.
    DestroyChildren();
    viewBook = nullptr;
    promptBook = nullptr;
    initTextEditor = chatEditor = promptEditor = nullptr;
}

void AIDialogViewArea::initControllers() {
    searchBarController = std::make_unique<SearchBarEditorController>();
    filterEditorController = std::make_unique<AIDialogFilterEditorController>();
    // Passes the raw `client`, which is null when no special client was set, and not the one
    // dialogClient() resolves to.
    filterEditorController->setDialogClient(client);
    commentSelectorController = std::make_unique<FilterCommentSelectorController>();
    pauseController = std::make_unique<EditorActionPauseController>();
    playbackController = std::make_unique<PlaybackEditorController>();
}

void AIDialogViewArea::createComponents() {
    data.title = uiText("EDITOR_MODE_LABEL_08");
    dialogFilter = std::make_unique<AIDialogFilter>();

    viewBook = new KaBook<AIDialogViewAreaPages>(this, wxID_ANY);
    dialogPage = newPanel(viewBook, EDITOR_BG_CLR);
    dialogReadOnlyPage = newPanel(viewBook, EDITOR_BG_CLR);
    infoPage = newPanel(viewBook, EDITOR_BG_CLR);
    infoLoginRequiredPage = newPanel(viewBook, EDITOR_BG_CLR);
    viewBook->addPage(dialogPage, AIDialogViewAreaPages::DIALOG);
    viewBook->addPage(dialogReadOnlyPage, AIDialogViewAreaPages::DIALOG_RO);
    viewBook->addPage(infoPage, AIDialogViewAreaPages::INFO);
    viewBook->addPage(infoLoginRequiredPage, AIDialogViewAreaPages::INFO_LOGIN_REQUIRED);

    mediaPlayer = MediaPlayer::create(dialogPage, "AIDialogViewAreaPlayer");

    commentPanel = newPanel(this, WINDOW_BG_CLR);
    commentArea = CommentArea::create(commentPanel, wxID_ANY);
    searchBar = new SearchBar(commentPanel);
    // The callback is registered for both info pages and ignores its flag. updateSearchBarForPage
    // asks the book for the current page instead, so the result does not depend on which of the
    // two pages reports first when one info page replaces the other.
    for (AIDialogViewAreaPages page :
         {AIDialogViewAreaPages::INFO, AIDialogViewAreaPages::INFO_LOGIN_REQUIRED})
        pageAware.push_back(viewBook->registerPageAware(
            page, searchBar, [this](bool) { updateSearchBarForPage(); }));

    createDialogPages();
    createInfoPage();
    createInfoLoginRequiredPage();

    auto* commentSizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(commentSizer, VIEW_AREA_SPLITTER_HEIGHT_BASE);
    commentSizer->Add(commentArea, 1, wxEXPAND);
    commentSizer->Add(searchBar, 0, wxEXPAND);
    commentPanel->SetSizer(commentSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(viewBook, 1, wxEXPAND);
    sizer->Add(commentPanel, 0, wxEXPAND);
    SetSizer(sizer);

    commentSplitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    // Starts disabled like the splitters made through setupSplitter; doSetActive switches it on
    // and off together with the view.
    commentSplitter->setEnabled(false);
    commentSplitter->addTop(viewBook, true);
    commentSplitter->addBottom(commentPanel, true);
    commentSplitter->addSizer(sizer);
    commentSplitter->setTopSensitivity(BaseSize<int>(0));
    commentSplitter->setBottomSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    commentSplitter->setBottomMinSize(VIEW_AREA_SPLITTER_HEIGHT_BASE, false);
    commentSplitter->setContainerId(ViewPanelArea::WINDOW_ID);
    commentSplitter->setBottomDefaultSize(PROMPT_AREA_DEFAULT_HEIGHTBASE);
    // Scaling applies the default height to the comment pane until a drag resizes it.
    commentSplitter->updatePPI();

    // Gives the book a first page and the login row its visibility before the controllers are
    // attached. initComponents chooses the info page once more when everything is connected.
    updateInfoAccess();
    updateInfoLoginCreateAccess();
}

// Common set-up of the three splitters on the dialog pages. They are left disabled: doSetActive
// and the page callbacks of createDialogPages switch them on. The sensitive zone reaches further
// into the lower pane, by the splitter height, than into the upper one.
void AIDialogViewArea::setupSplitter(KaInvisibleSplitter& splitter, wxWindow* top, wxWindow* bottom,
                                     wxSizer* sizer) {
    splitter.setEnabled(false);
    splitter.addTop(top, false);
    splitter.addBottom(bottom, true);
    splitter.addSizer(sizer);
    splitter.setTopSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    splitter.setBottomSensitivity(VIEW_AREA_SPLITTER_HEIGHT_BASE + VIEW_AREA_SPLITTER_SENSITIVITY);
}

// Builds the writable and the read-only page around one set of editors. The source and chat panels
// exist once and both pages get slots for them, so changing the page keeps the editors with their
// content, controllers and connections. The order matters: the panels have to exist before slots
// are requested for them, and the slots before the sizers and splitters that arrange them.
void AIDialogViewArea::createDialogPages() {
    // The source text and the chat, made on the writable page and moved by the book into the
    // slots of whichever dialog page is current.
    initTextPanel = newPanel(dialogPage, EDITOR_BG_CLR);
    initTextEditor = new Editor(initTextPanel, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
    setEditorColours(initTextEditor, AI_BG_CLR);
    // The row made by `addInitRow` puts the view's left padding in front of the editor, so it is
    // taken off the margin here. With a padding of p the editor gets 60 - p, and the text still
    // starts 60 base units from the page's edge.
    initTextEditor->getStyles()->setScaledMarginLeft(INIT_TEXT_MARGIN_BASE -
                                                     VIEW_AREA_PADDING_LEFT_BASE);
    auto* initSizer = new wxBoxSizer(wxHORIZONTAL);
    initSizer->Add(initTextEditor, 1, wxEXPAND);
    initTextPanel->SetSizer(initSizer);

    chatPanel = newPanel(dialogPage, EDITOR_BG_CLR);
    chatEditor = new Editor(chatPanel, CHAT_EDITOR_ID, Theme::TRANSCRIPT_EDITOR);
    auto* chatSizer = new wxBoxSizer(wxVERTICAL);
    auto* chatRow = new wxBoxSizer(wxHORIZONTAL);
    chatRow->Add(chatEditor, 1, wxEXPAND);
    // Shortened by the width of the scroll bar, so that bar and spacer together fill the view's
    // right padding. The source row and the prompt row are calculated the same way.
    addScalableSpacer(chatRow,
                      VIEW_AREA_PADDING_RIGHT_BASE - chatEditor->getScrollBar()->getBarWidth());
    chatSizer->Add(chatRow, 1, wxEXPAND);
    chatPanel->SetSizer(chatSizer);

    promptAreaPanel = newPanel(dialogPage, *wxWHITE);
    auto* promptAreaSizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(promptAreaSizer, VIEW_AREA_SPLITTER_HEIGHT_BASE);
    promptBook = new KaBook<AIDialogPromptPages>(promptAreaPanel, wxID_ANY);
    promptAreaSizer->Add(promptBook, 1, wxEXPAND);
    promptAreaPanel->SetSizer(promptAreaSizer);
    promptInputPage = newPanel(promptBook, *wxWHITE);
    promptLoginRequiredPage = newPanel(promptBook, *wxWHITE);
    promptBook->addPage(promptInputPage, AIDialogPromptPages::INPUT);
    promptBook->addPage(promptLoginRequiredPage, AIDialogPromptPages::LOGIN_REQUIRED);

    promptEditor = new Editor(promptInputPage, PROMPT_EDITOR_ID, Theme::AI_PANEL);
    // Enter is the send key in this editor: its ENTER_PRESSED action leads through onPromptEnter
    // to sendPrompt.
    promptEditor->setSuppressEnter(true);
    promptEditor->setEditorStyle(PROMPT_EDITOR_STYLE);
    // The prompt is written on the temporary project until a dialog brings its own.
    promptEditor->setCustomProject(Project::getTempProject());
    promptEditor->setPlaceholder(uiText("AI_DIALOG_PROMPT_PLACEHOLDER"));
    setEditorColours(promptEditor, EDITOR_FILTER_BG);
    updatePromptInputPolicy();
    auto* promptInputSizer = new wxBoxSizer(wxHORIZONTAL);
    promptInputSizer->Add(promptEditor, 1, wxEXPAND);
    promptInputPage->SetSizer(promptInputSizer);

    auto* promptLoginRow = newPanel(promptLoginRequiredPage, EDITOR_FILTER_BG);
    auto* loginRowSizer = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(loginRowSizer, VIEW_AREA_PADDING_LEFT_BASE);
    auto* loginLabel =
        new KaExtendedLabel(promptLoginRow, uiText("AI_DIALOG_PROMPT_LOGIN_REQUIRED"));
    loginRowSizer->Add(loginLabel, 1, wxALIGN_CENTER_VERTICAL);
    promptLoginButton = KaButton::createLabelButton(promptLoginRow, PROMPT_LOGIN_BUTTON_ID,
                                                    uiText("RYN_LOGIN"), Theme::PILL);
    addScalableBorderItem(
        loginRowSizer->Add(promptLoginButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 0),
        VIEW_AREA_PADDING_RIGHT_BASE);
    promptLoginRow->SetSizer(loginRowSizer);
    auto* loginPageSizer = new wxBoxSizer(wxHORIZONTAL);
    loginPageSizer->Add(promptLoginRow, 1, wxEXPAND);
    // The prompt row's right spacer is shortened to make room for the editor's scroll bar. This
    // page has no such bar, so a spacer of the same width keeps its right edge in line with the
    // editor's text area.
    addScalableSpacer(loginPageSizer, promptEditor->getScrollBar()->getBarWidth());
    promptLoginRequiredPage->SetSizer(loginPageSizer);

    // The status bar: a fixed height whatever its text, the label hidden until a rule shows it.
    promptStatusPanel = newPanel(dialogPage, getPromptLimitOkBackgroundColor());
    addScalablePanel(promptStatusPanel,
                     toWxBaseSize(DEFAULT_INT_BASE_SIZE,
                                  BaseSize<int>(2) * BUTTON_SPACE_BASE + BUTTON_HEIGHT_BASE));
    promptStatusLabel =
        new KaExtendedLabel(promptStatusPanel, uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"));
    promptStatusLabel->setFont(FontName::SMALL);
    promptStatusLabel->setMultiline(true);
    promptStatusLabel->setExpandedBySizer(true);
    promptStatusLabel->SetForegroundColour(FEEDBACK_FAILED_BORDER_CLR);
    promptStatusLabel->getStyles()->setForegroundColor(FEEDBACK_FAILED_BORDER_CLR);
    promptStatusLabel->Hide();
    cancelButton = KaButton::createLabelButton(promptStatusPanel, CANCEL_BUTTON_ID,
                                               uiText("CANCEL"), Theme::LIGHT_BUTTON);
    sendButton = KaButton::createLabelButton(promptStatusPanel, SEND_BUTTON_ID,
                                             uiText("AI_IMPULSE_PROMPT_SEND"), Theme::AI_ACTION);
    // Hidden until the first `updateButtons` shows what applies.
    cancelButton->Hide();
    sendButton->Hide();
    auto* statusSizer = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(statusSizer, VIEW_AREA_PADDING_LEFT_BASE);
    auto* statusColumn = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(statusColumn, BUTTON_SPACE_BASE);
    statusColumn->Add(promptStatusLabel, 0, wxEXPAND);
    statusColumn->AddStretchSpacer(1);
    statusSizer->Add(statusColumn, 1, wxEXPAND);
    statusSizer->AddStretchSpacer(1);
    addScalableSpacer(statusSizer, BUTTON_SPACE_BASE);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(cancelButton, 0, 0, 0);
    buttonRow->Add(sendButton, 0, 0, 0);
    statusSizer->Add(buttonRow, 0, wxALIGN_CENTER_VERTICAL);
    addScalableSpacer(statusSizer, VIEW_AREA_PADDING_RIGHT_BASE);
    promptStatusPanel->SetSizer(statusSizer);

    // The page sizers hold the book's slots of the shared panels, never the panels.
    wxPanel* initSlot = viewBook->requestSlot(AIDialogViewAreaPages::DIALOG, initTextPanel);
    wxPanel* initSlotReadOnly =
        viewBook->requestSlot(AIDialogViewAreaPages::DIALOG_RO, initTextPanel);
    wxPanel* chatSlot = viewBook->requestSlot(AIDialogViewAreaPages::DIALOG, chatPanel);
    wxPanel* chatSlotReadOnly = viewBook->requestSlot(AIDialogViewAreaPages::DIALOG_RO, chatPanel);

    const BaseSize<int> initRightBorder =
        VIEW_AREA_PADDING_RIGHT_BASE - initTextEditor->getScrollBar()->getBarWidth();
    // Called once for each dialog page with that page's own slot, so the source text sits at the
    // same place on both. The row is added with proportion 0, which leaves its height to the
    // splitter, while the chat slot with proportion 1 takes the height that remains.
    auto addInitRow = [&](wxBoxSizer* pageSizer, wxPanel* slot) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        addScalableSpacer(row, VIEW_AREA_PADDING_LEFT_BASE);
        row->Add(slot, 1, wxEXPAND);
        addScalableSpacer(row, initRightBorder);
        pageSizer->Add(row, 0, wxEXPAND);
    };

    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(dialogSizer, VIEW_AREA_PADDING_TOP_BASE);
    addInitRow(dialogSizer, initSlot);
    addScalableSpacer(dialogSizer, BUTTON_SPACE_BASE);
    dialogSizer->Add(chatSlot, 1, wxEXPAND);
    addScalableSpacer(dialogSizer, BUTTON_SPACE_BASE);
    auto* promptRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(promptRow, VIEW_AREA_PADDING_LEFT_BASE);
    promptRow->Add(promptAreaPanel, 1, wxEXPAND);
    addScalableSpacer(promptRow,
                      VIEW_AREA_PADDING_RIGHT_BASE - promptEditor->getScrollBar()->getBarWidth());
    dialogSizer->Add(promptRow, 0, wxEXPAND);
    dialogSizer->Add(promptStatusPanel, 0, wxEXPAND);
    dialogPage->SetSizer(dialogSizer);

    auto* readOnlySizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(readOnlySizer, VIEW_AREA_PADDING_TOP_BASE);
    addInitRow(readOnlySizer, initSlotReadOnly);
    addScalableSpacer(readOnlySizer, BUTTON_SPACE_BASE);
    readOnlySizer->Add(chatSlotReadOnly, 1, wxEXPAND);
    dialogReadOnlyPage->SetSizer(readOnlySizer);

    // Serves as both the smallest and the first height of the prompt area, so dragging can enlarge
    // it and bring it back but not push it below its starting size.
    const BaseSize<int> promptAreaBase =
        BaseSize<int>(2) * VIEW_AREA_PADDING_RIGHT_BASE + PROMPT_AREA_EXTRA_BASE;

    dialogSplitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    // The splitters work on the slots, which stay in their page sizer while the book moves the
    // panels between pages. A splitter tied to the panels would lose its place at the first change
    // of page.
    setupSplitter(*dialogSplitter, initSlot, chatSlot, dialogSizer);
    dialogSplitter->setTopMinSize(DIALOG_PART_MIN_BASE, false);
    dialogSplitter->setBottomMinSize(DIALOG_PART_MIN_BASE, false);
    dialogSplitter->setTopDefaultSize(INIT_TEXT_DEFAULT_BASE);

    promptSplitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    // The chat slot is the lower pane of dialogSplitter and the upper pane of this one, and both
    // arrange the same sizer, so the chat gives or takes the height whichever of the two is
    // dragged.
    setupSplitter(*promptSplitter, chatSlot, promptAreaPanel, dialogSizer);
    promptSplitter->setTopMinSize(DIALOG_PART_MIN, false);
    promptSplitter->setBottomMinSize(promptAreaBase, false);
    promptSplitter->setBottomDefaultSize(promptAreaBase);

    dialogReadOnlySplitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    setupSplitter(*dialogReadOnlySplitter, initSlotReadOnly, chatSlotReadOnly, readOnlySizer);
    dialogReadOnlySplitter->setTopMinSize(DIALOG_PART_MIN_BASE, false);
    dialogReadOnlySplitter->setBottomMinSize(DIALOG_PART_MIN_BASE, false);
    dialogReadOnlySplitter->setTopDefaultSize(INIT_TEXT_DEFAULT_BASE);

    // Makes the callback that ties a splitter to the visibility of its page: it works only if the
    // page is shown and the view is active and enabled as well. The callback keeps `this` and the
    // bare splitter pointer, so its registration in `pageAware` must not outlive either.
    auto enableWhenShown = [this](KaInvisibleSplitter* splitter) {
        return [this, splitter](bool shown) {
            splitter->setEnabled(state.active && state.enabled && shown);
        };
    };
    pageAware.push_back(viewBook->registerPageAware(AIDialogViewAreaPages::DIALOG,
                                                    dialogSplitter.get(),
                                                    enableWhenShown(dialogSplitter.get())));
    pageAware.push_back(viewBook->registerPageAware(AIDialogViewAreaPages::DIALOG,
                                                    promptSplitter.get(),
                                                    enableWhenShown(promptSplitter.get())));
    pageAware.push_back(viewBook->registerPageAware(AIDialogViewAreaPages::DIALOG_RO,
                                                    dialogReadOnlySplitter.get(),
                                                    enableWhenShown(dialogReadOnlySplitter.get())));
}

// Adds a centred, multi-line text between the view's side paddings. The row is returned so that a
// caller can later show or hide the label together with its paddings; createInfoLoginRequiredPage
// keeps it for that purpose, createInfoPage has no need of it.
wxBoxSizer* AIDialogViewArea::addInfoLabel(wxWindow* parent, wxBoxSizer* pageSizer,
                                           const wxString& key) {
    auto* label = new KaExtendedLabel(parent, uiText(key));
    label->setMultiline(true);
    label->getStyles()
        ->setScaledStandardHeight(ITEM_HEIGHT_BASE)
        .setContentAlignment(wxALIGN_CENTER_HORIZONTAL);
    label->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, VIEW_AREA_PADDING_LEFT_BASE);
    row->Add(label, 1, 0, 0);
    addScalableSpacer(row, VIEW_AREA_PADDING_RIGHT_BASE);
    pageSizer->Add(row, 0, wxEXPAND);
    return row;
}

void AIDialogViewArea::createInfoPage() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(sizer, MANAGER_PADDING_TOP_BOTTOM_BASE + ITEM_HEIGHT_BASE +
                                 MANAGER_HEAD_MARGIN_BOTTOM_BASE);
    addInfoLabel(infoPage, sizer, "AI_DIALOG_DETAILS");
    addScalableSpacer(sizer, FILTER_MARGIN_BOTTOM_BASE);
    addInfoLabel(infoPage, sizer, "AI_DIALOG_INFO_STEPS");
    infoPage->SetSizer(sizer);
}

void AIDialogViewArea::createInfoLoginRequiredPage() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(sizer, MANAGER_PADDING_TOP_BOTTOM_BASE + ITEM_HEIGHT_BASE +
                                 MANAGER_HEAD_MARGIN_BOTTOM_BASE);
    addInfoLabel(infoLoginRequiredPage, sizer, "AI_DIALOG_DETAILS");
    addScalableSpacer(sizer, FILTER_MARGIN_BOTTOM_BASE);
    // This row, the spacer and the button row below are kept as members because
    // updateInfoLoginCreateAccess switches them together. It does nothing while one of them is
    // still missing.
    infoLoginLabelSizer =
        addInfoLabel(infoLoginRequiredPage, sizer, "AI_DIALOG_INFO_LOGIN_REQUIRED");
    infoLoginSpacer = addScalableSpacer(sizer, BUTTON_SPACE_BASE);
    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonSizer->AddStretchSpacer(1);
    infoLoginButton = KaButton::createLabelButton(infoLoginRequiredPage, INFO_LOGIN_BUTTON_ID,
                                                  uiText("RYN_LOGIN"), Theme::PILL);
    buttonSizer->Add(infoLoginButton, 0);
    buttonSizer->AddStretchSpacer(1);
    sizer->Add(buttonSizer, 0, wxEXPAND);
    infoLoginButtonSizer = buttonSizer;
    infoLoginRequiredPage->SetSizer(sizer);
    // Has to follow SetSizer: the call fetches the sizer from the page and returns at once if
    // there is none.
    updateInfoLoginCreateAccess();
}

// Attaches the controllers to the editors, the filter and the player, then subscribes to outside
// events. Event-hub and editor subscriptions gather in `connections`, which disconnectComponents
// clears in one go. The facts connection, the button bindings and the preference registrations are
// separate and are undone there one by one, so a new one here needs its counterpart there.
void AIDialogViewArea::connectComponents() {
    searchBarController->setSearchBar(searchBar);
    for (Editor* editor :
         {initTextEditor, chatEditor, promptEditor, commentArea->getCommentEditor()})
        searchBarController->addEditor(editor);

    filterEditorController->setFilter(dialogFilter.get());
    filterEditorController->setChatEditor(chatEditor);
    filterEditorController->setInitTextEditor(initTextEditor);
    filterEditorController->setPromptEditor(promptEditor);
    filterEditorController->setUpdateCallback([this] {
        // The prompt may be another dialog's now: its count is published before anything is
        // typed, so a first refused insertion is not taken for a change of the count.
        if (promptEditor)
            promptEditor->getModel().refreshInputLimitState();
        updateDialogAccess();
        updateButtons();
    });

    commentSelectorController->setFilter(static_cast<FilterDataInterface*>(dialogFilter.get()));
    commentSelectorController->setCommentSelector(commentArea->getCommentSelector());

    playbackController->setEditor(initTextEditor);
    playbackController->setMediaPlayer(mediaPlayer);

    pauseController->addEditor(chatEditor);
    pauseController->addEditor(promptEditor);
    pauseController->setMediaPlayer(mediaPlayer);

    PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
    // The preference controller is shared and outlives the editor, which is why
    // disconnectComponents deregisters the chat editor before the windows are destroyed.
    preferences.registerFor(chatEditor, PREFID_TEXT_AS_MONO);
    preferences.registerFor(chatEditor, PREFID_VISIBLE_CODINGS_IN_EDITOR);
    preferences.registerFor(chatEditor, PREFID_TEXT_IN_FIXED_WIDTH);

    // Enabling and disabling end in the same handler, because onFeature reads the present feature
    // state instead of relying on the kind of event.
    FeatureController* features = FeatureController::getInstance();
    connections += features->connectFeatureAction(FeatureAction::FEATURE_ENABLED,
                                                  &AIDialogViewArea::onFeature, this);
    connections += features->connectFeatureAction(FeatureAction::FEATURE_DISABLED,
                                                  &AIDialogViewArea::onFeature, this);
    // The facts may change on any thread: the listener holds only a call-after target made
    // here, never the view, and the steps run later on the GUI thread if the view still lives.
    const CallAfterTarget<AIDialogViewArea> target(this);
    factsConnection = OnlineServiceFacts::connectChanged([target] {
        SafeCallAfter(target, [](AIDialogViewArea& view) { view.applyFactsChange(); });
    });
    Bind(wxEVT_BUTTON, &AIDialogViewArea::onPromptLoginButton, this, PROMPT_LOGIN_BUTTON_ID);
    Bind(wxEVT_BUTTON, &AIDialogViewArea::onInfoLoginButton, this, INFO_LOGIN_BUTTON_ID);
    Bind(wxEVT_BUTTON, &AIDialogViewArea::onSendButton, this, SEND_BUTTON_ID);
    Bind(wxEVT_BUTTON, &AIDialogViewArea::onCancelButton, this, CANCEL_BUTTON_ID);

    connections += promptEditor->connectEditorAction(EditorAction::EDITOR_TYPING,
                                                     &AIDialogViewArea::onPromptTyping, this);
    connections += promptEditor->connectEditorAction(EditorAction::ENTER_PRESSED,
                                                     &AIDialogViewArea::onPromptEnter, this);
    connections += promptEditor->connectEditorAction(
        EditorAction::INPUT_LIMIT_CHANGED, &AIDialogViewArea::onPromptInputLimitChanged, this);
    connections += promptEditor->connectEditorAction(EditorAction::INPUT_BLOCKED,
                                                     &AIDialogViewArea::onPromptInputBlocked, this);

    // The subscription is not limited to the selected dialog. The handlers therefore ignore the
    // event data and ask through isSelectedDialogBusy what holds for the dialog on view; a
    // sequence of another dialog leads to a refresh with an unchanged result.
    AIDialogClient::EventHub& hub = dialogClient().getEventHub();
    connections +=
        hub.connect(KaAIDlgClientEvent::SEQUENCE_STARTED, &AIDialogViewArea::onRequestSent, this);
    connections += hub.connect(KaAIDlgClientEvent::SEQUENCE_CANCELLED,
                               &AIDialogViewArea::onRequestCancelled, this);
    connections +=
        hub.connect(KaAIDlgClientEvent::REQUEST_ABORTED, &AIDialogViewArea::onRequestAborted, this);
    connections += hub.connect(KaAIDlgClientEvent::REQUEST_FINISHED,
                               &AIDialogViewArea::onRequestFinished, this);
    updatePromptStatusInfo();
}

// Undoes connectComponents. The facts connection goes first because its listener may be called on
// other threads at any moment; a step it has already queued runs only if the view still lives.
void AIDialogViewArea::disconnectComponents() {
    factsConnection.disconnect();
    connections.clear();
    Unbind(wxEVT_BUTTON, &AIDialogViewArea::onPromptLoginButton, this, PROMPT_LOGIN_BUTTON_ID);
    Unbind(wxEVT_BUTTON, &AIDialogViewArea::onInfoLoginButton, this, INFO_LOGIN_BUTTON_ID);
    Unbind(wxEVT_BUTTON, &AIDialogViewArea::onSendButton, this, SEND_BUTTON_ID);
    Unbind(wxEVT_BUTTON, &AIDialogViewArea::onCancelButton, this, CANCEL_BUTTON_ID);
    if (chatEditor)
        PreferenceEditorController::getInstance().deregisterAll(chatEditor);
}

void AIDialogViewArea::initComponents() {
    // Shown only while the user searches.
    searchBar->Show(false);
    // Recorded before the first updates, so that a facts change which leaves the login as it is
    // finds nothing to redo in applyFactsChange.
    appliedLogin = loggedIn();
    updateButtons();
    updatePromptAccess();
    updateInfoAccess();
    updateFocusTargets();
    // Scales the view first and then the three dialog splitters, whose sizes were given in base
    // units; commentSplitter had its own call in createComponents.
    updatePPI();
    dialogSplitter->updatePPI();
    dialogReadOnlySplitter->updatePPI();
    promptSplitter->updatePPI();
}

// The switch has no default branch, so a compiler can warn when a page is added to the enum and
// forgotten here. Null is left for a value that matches no page.
wxPanel* AIDialogViewArea::getPage(AIDialogViewAreaPages page) const {
    switch (page) {
    case AIDialogViewAreaPages::DIALOG:
        return dialogPage;
    case AIDialogViewAreaPages::DIALOG_RO:
        return dialogReadOnlyPage;
    case AIDialogViewAreaPages::INFO:
        return infoPage;
    case AIDialogViewAreaPages::INFO_LOGIN_REQUIRED:
        return infoLoginRequiredPage;
    }
    return nullptr;
}

// Null means that no dialog is selected, or that the destructor has already released the filter
// controller. The page, focus and button code treats both alike, as a view without a dialog.
std::shared_ptr<AIDialog> AIDialogViewArea::getSelectedDialog() const {
    return filterEditorController ? filterEditorController->currentDialog() : nullptr;
}

// --- pages ---------------------------------------------------------------------------------------

void AIDialogViewArea::updatePromptAccess() {
    // Login alone decides between the prompt editor and the login row. Whether that area is on
    // view at all is settled by the outer book, where updateDialogAccess weighs the features.
    if (promptBook)
        promptBook->setSelection(loggedIn() ? AIDialogPromptPages::INPUT
                                            : AIDialogPromptPages::LOGIN_REQUIRED);
    updateFocusTargets();
}

void AIDialogViewArea::updateInfoAccess() {
    // With a dialog selected nothing happens, so logging in or out does not replace an open dialog
    // by an info page.
    if (!viewBook || !dialogFilter || getSelectedDialog())
        return;
    viewBook->setSelection(loggedIn() ? AIDialogViewAreaPages::INFO
                                      : AIDialogViewAreaPages::INFO_LOGIN_REQUIRED);
    updateFocusTargets();
}

void AIDialogViewArea::updateDialogAccess() {
    // Without a dialog the info page takes over, and no focus is restored afterwards.
    if (!viewBook || !dialogFilter || !getSelectedDialog()) {
        updateInfoAccess();
        updateFocusTargets();
        return;
    }
    // Asked before the page changes, since hiding the old page can take the focus away from the
    // window that had it and the answer would then be lost.
    const bool focusWasInside = state.active && isFocusWithinView();
    // The right to create wins over the right to read: with both enabled the writable page is
    // shown. With neither, the book stays on the page it had.
    if (featureEnabled(FeatureId::AI_DIALOG_CREATE))
        viewBook->setSelection(AIDialogViewAreaPages::DIALOG);
    else if (featureEnabled(FeatureId::AI_DIALOG_READ))
        viewBook->setSelection(AIDialogViewAreaPages::DIALOG_RO);
    updateFocusTargets();
    // Put off until the page change and its events are through. The weak reference drops the call
    // if the view is destroyed first, and restoreFocusAfterDialogPageChange tests the state again,
    // because the view may have been deactivated in between. If the focus was elsewhere, it is
    // left there.
    if (focusWasInside)
        SafeCallAfter(wxWeakRef<AIDialogViewArea>(this),
                      [](AIDialogViewArea& view) { view.restoreFocusAfterDialogPageChange(); });
}

// Offers the login on the info page only while the create feature is enabled; otherwise just the
// general description stays. Text, gap and button are switched through their sizer items, so
// hidden ones take no room. The layout runs from the page outwards to the book to apply the
// change.
void AIDialogViewArea::updateInfoLoginCreateAccess() {
    if (!infoLoginRequiredPage || !infoLoginLabelSizer || !infoLoginButtonSizer || !infoLoginSpacer)
        return;
    wxSizer* pageSizer = infoLoginRequiredPage->GetSizer();
    if (!pageSizer)
        return;
    const bool shown = featureEnabled(FeatureId::AI_DIALOG_CREATE);
    pageSizer->Show(infoLoginLabelSizer, shown, true);
    infoLoginSpacer->Show(shown);
    pageSizer->Show(infoLoginButtonSizer, shown, true);
    infoLoginRequiredPage->Layout();
    if (viewBook)
        viewBook->Layout();
}

void AIDialogViewArea::updateSearchBarForPage() {
    if (!viewBook || !searchBar)
        return;
    const AIDialogViewAreaPages page = viewBook->getCurrentPage();
    const bool infoShown =
        page == AIDialogViewAreaPages::INFO || page == AIDialogViewAreaPages::INFO_LOGIN_REQUIRED;
    // The view's own state comes first: in an inactive or disabled view the bar is off even on an
    // info page.
    searchBar->setActive(state.active && state.enabled && infoShown);
}

// --- focus ---------------------------------------------------------------------------------------

bool AIDialogViewArea::isPromptFocusAllowed() const {
    if (!promptEditor || !viewBook || !promptBook || !dialogFilter)
        return false;
    if (!loggedIn() || !featureEnabled(FeatureId::AI_DIALOG_CREATE) || !getSelectedDialog())
        return false;
    // The rights do not prove that the prompt is on view. It lies on the INPUT page of the inner
    // book, which in turn lies on the DIALOG page of the outer one, so both books have to be
    // turned to it.
    return viewBook->getCurrentPage() == AIDialogViewAreaPages::DIALOG &&
           promptBook->getCurrentPage() == AIDialogPromptPages::INPUT;
}

// Names the window that takes the focus when the prompt may not have it, and never returns null.
// The read-only page gives the chat, the login page its button, anything else the view itself. The
// button is tested for visibility because updateInfoLoginCreateAccess may have hidden it. The
// casts are needed because the method is const while callers set the focus on the result.
wxWindow* AIDialogViewArea::getFallbackFocusTarget() const {
    if (!viewBook)
        return const_cast<AIDialogViewArea*>(this);
    switch (viewBook->getCurrentPage()) {
    case AIDialogViewAreaPages::DIALOG_RO:
        if (chatEditor)
            return chatEditor;
        break;
    case AIDialogViewAreaPages::INFO_LOGIN_REQUIRED:
        if (infoLoginButton && infoLoginButton->IsShown())
            return infoLoginButton;
        break;
    default:
        break;
    }
    return const_cast<AIDialogViewArea*>(this);
}

// Has to run after a change of login, feature, page or dialog, as the targets are stored and not
// worked out on demand. If the prompt is allowed it becomes both the default and the forced
// target; otherwise the fallback is the default and nothing is forced.
void AIDialogViewArea::updateFocusTargets() {
    if (isPromptFocusAllowed()) {
        setDefaultFocusWindow(promptEditor);
        setForcedFocusWindow(promptEditor);
        return;
    }
    wxWindow* fallback = getFallbackFocusTarget();
    setDefaultFocusWindow(fallback);
    setForcedFocusWindow(nullptr);
    // If the prompt editor still has the focus although it is no longer allowed, the focus is
    // moved on, so that keystrokes do not go into a prompt that is not on view. A focus anywhere
    // else is not touched.
    if (state.active && promptEditor && wxWindow::FindFocus() == promptEditor && fallback)
        fallback->SetFocus();
}

// Leaves the focus where it is if the prompt may not take it, unlike
// restoreFocusAfterDialogPageChange, which then turns to the fallback.
void AIDialogViewArea::focusPromptIfAllowed() {
    if (state.enabled && state.active && isPromptFocusAllowed())
        promptEditor->SetFocus();
}

void AIDialogViewArea::restoreFocusAfterDialogPageChange() {
    if (!state.enabled || !state.active)
        return;
    if (isPromptFocusAllowed())
        promptEditor->SetFocus();
    else if (wxWindow* fallback = getFallbackFocusTarget())
        fallback->SetFocus();
}

bool AIDialogViewArea::isFocusWithinView() const {
    // Climbs from the focused window through its parents, so an editor deep inside the view counts
    // as well as the view itself. If no window of the program has the focus, the loop does not run
    // and the answer is false.
    for (const wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent())
        if (window == this)
            return true;
    return false;
}

// --- activation and reset ------------------------------------------------------------------------

void AIDialogViewArea::doSetActive(bool active) {
    for (KaInvisibleSplitter* splitter : {dialogSplitter.get(), dialogReadOnlySplitter.get(),
                                          promptSplitter.get(), commentSplitter.get()})
        if (splitter)
            splitter->setEnabled(active);
    for (Editor* editor : {initTextEditor, chatEditor, promptEditor})
        if (editor)
            editor->activate(active);
    if (dialogFilter)
        dialogFilter->setActive(active);
    // Deactivation ends here: the player is left as it is and no focus is moved.
    if (!active)
        return;
    if (mediaPlayer)
        mediaPlayer->setActive(true);
    updateFocusTargets();
    if (state.enabled && isPromptFocusAllowed())
        promptEditor->SetFocus();
}

// Works only on a completely created view, since filter, controller and player are used without a
// null test. The windows and the connections stay; what goes is the content.
void AIDialogViewArea::reset() {
    dialogFilter->clear();
    filterEditorController->reset();
    mediaPlayer->clear();
}

// --- handlers ------------------------------------------------------------------------------------

SlotResult AIDialogViewArea::onFeature(FeatureActionSlotData) {
    if (destroying)
        return SlotResult::NEXT_SLOT;
    // The event does not say which feature it concerns, so the controller is asked. Only the two
    // dialog features can change a page, whereas the buttons are refreshed for any feature. The
    // slot answers NEXT_SLOT on both ways out, which lets other listeners have the event too.
    const FeatureId changed = FeatureController::getInstance()->getLastUsedFeature();
    if (changed == FeatureId::AI_DIALOG_CREATE || changed == FeatureId::AI_DIALOG_READ) {
        updateDialogAccess();
        updateInfoLoginCreateAccess();
        updateFocusTargets();
    }
    updateButtons();
    return SlotResult::NEXT_SLOT;
}

void AIDialogViewArea::applyFactsChange() {
    if (destroying)
        return;
    // The facts report changes of several kinds. Comparing with the login applied last keeps an
    // unrelated change, such as a new word limit or maintenance, from setting the pages and the
    // focus targets again. The buttons are refreshed in any case, because they depend on those
    // other facts too.
    const bool now = loggedIn();
    if (appliedLogin != now) {
        appliedLogin = now;
        updatePromptAccess();
        updateInfoAccess();
        updateFocusTargets();
    }
    // The same limit keeps its policy: a new one would end the refused insertion's text
    // before the word count changed.
    if (appliedPromptLimit != OnlineServiceFacts::get()->getDialogMaxUserPromptWords())
        updatePromptInputPolicy();
    updateButtons();
}

void AIDialogViewArea::onPromptLoginButton(wxCommandEvent& event) {
    // The coordinator behind the facts asks over the main window.
    OnlineServiceFacts::get()->requestLogin();
    event.Skip();
}

void AIDialogViewArea::onInfoLoginButton(wxCommandEvent& event) {
    OnlineServiceFacts::get()->requestLogin();
    event.Skip();
}

// --- prompt and sending --------------------------------------------------------------------------

AIDialogClient& AIDialogViewArea::dialogClient() const {
    return client ? *client : AIDialogClient::getInstance();
}

// Gives the prompt editor a policy for the present word limit and remembers that limit for the
// comparison in applyFactsChange. On the first call `appliedPromptLimit` is empty, so there is no
// refusal to clear. If the limit goes from 500 to 800, an earlier refusal is forgotten and the
// next updatePromptStatusInfo shows the counter again.
void AIDialogViewArea::updatePromptInputPolicy() {
    if (!promptEditor)
        return;
    const int limit = OnlineServiceFacts::get()->getDialogMaxUserPromptWords();
    if (appliedPromptLimit && *appliedPromptLimit != limit)
        // The refusal was measured against the old limit; the count now speaks for itself.
        promptInputBlocked = false;
    appliedPromptLimit = limit;
    promptEditor->setInputPolicy(std::make_shared<MaxServerWordsInputPolicy>(limit));
}

// The translated text itself is the format string, so in any language it needs two placeholders
// that fit these arguments: first the words written, then the limit.
wxString AIDialogViewArea::formatPromptWordLimit(const EditorInputLimitState& limitState) const {
    return wxString::Format(uiText("AI_DIALOG_PROMPT_WORD_LIMIT_COUNTER"), limitState.words,
                            limitState.limit);
}

wxColour AIDialogViewArea::getPromptLimitOkBackgroundColor() const {
    return *wxWHITE;
}

// Despite the name, updatePromptStatusInfo uses this as the text colour of the counter while the
// prompt keeps within the limit.
wxColour AIDialogViewArea::getPromptLimitOkBorderColor() const {
    return GuiConverter::toWxColour(NULL_CODE_CLR);
}

// Without an editor a default state is returned, so callers need no null test of their own. The
// send button and the status line both take the count from here and so judge the same numbers.
EditorInputLimitState AIDialogViewArea::promptLimitState() const {
    return promptEditor ? promptEditor->getModel().getInputLimitState() : EditorInputLimitState{};
}

bool AIDialogViewArea::limitExceeded() const {
    if (!promptEditor)
        return false;
    const EditorInputLimitState limitState = promptLimitState();
    // The limit is tested as well, so that a state without one does not count as exceeded whatever
    // its other fields hold.
    return limitState.hasLimit && limitState.exceeded;
}

bool AIDialogViewArea::isAIDialogMaintenance() const {
    return OnlineServiceFacts::isAIDialogMaintenance();
}

// Chooses at most one message, in order of weight. Without login or the create feature there is
// none; during maintenance the notice hides the word count; then a refused insertion comes before
// the plain counter. With a limit of 500, a count of 480 appears in the quiet colour and one of
// 510 in the failure colour.
void AIDialogViewArea::updatePromptStatusInfo() {
    if (!promptStatusPanel || !promptStatusLabel)
        return;
    std::optional<wxString> text;
    wxColour colour = FEEDBACK_FAILED_BORDER_CLR;
    if (!loggedIn() || !featureEnabled(FeatureId::AI_DIALOG_CREATE)) {
        // Hidden.
    } else if (isAIDialogMaintenance()) {
        text = uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE");
    } else if (promptEditor) {
        const EditorInputLimitState limitState = promptLimitState();
        if (limitState.hasLimit) {
            // A refused insertion leaves the count as it was, so the counter alone could not tell
            // the user why the text did not arrive. The flag holds the message until the count or
            // the limit changes.
            if (promptInputBlocked) {
                text = uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED");
            } else {
                text = formatPromptWordLimit(limitState);
                if (!limitState.exceeded)
                    colour = getPromptLimitOkBorderColor();
            }
        }
    }
    if (text) {
        promptStatusLabel->setLabel(*text, true);
        promptStatusLabel->SetForegroundColour(colour);
        promptStatusLabel->getStyles()->setForegroundColor(colour);
        promptStatusPanel->SetBackgroundColour(getPromptLimitOkBackgroundColor());
    }
    // With no message the label is hidden but keeps its last text and colour, which are set anew
    // before it is shown again. The panel around it has a fixed height, so the page does not jump.
    promptStatusLabel->Show(text.has_value());
    promptStatusPanel->Layout();
    promptStatusPanel->Refresh(true);
}

// No selected dialog counts as not busy, so canSend alone does not prove that there is a dialog to
// send to.
bool AIDialogViewArea::isSelectedDialogBusy() const {
    const std::shared_ptr<AIDialog> dialog = getSelectedDialog();
    return dialog && dialogClient().isDialogBusy(dialog);
}

// The one place that sets the two buttons; handlers call it after a change instead of touching a
// button themselves. `allowed` is needed for both and `busy` tells them apart, so at most one is
// visible: an idle dialog offers Send, a busy one Cancel, and without login or feature neither
// appears. The status line is refreshed along with them.
void AIDialogViewArea::updateButtons() {
    if (!sendButton || !cancelButton)
        return;
    ++buttonUpdates;
    lastButtonUpdateThread = std::this_thread::get_id();
    const bool busy = isSelectedDialogBusy();
    const bool allowed = loggedIn() && featureEnabled(FeatureId::AI_DIALOG_CREATE);
    const bool exceeded = limitExceeded();
    const bool maintenance = isAIDialogMaintenance();

    const bool sendShown = allowed && !busy;
    const bool sendChanged = sendButton->IsShown() != sendShown;
    sendButton->Show(sendShown);
    // Visible and usable are separate matters: with an empty prompt, during maintenance or over
    // the limit the button stays in place but is disabled. The tooltip explains the last two
    // cases, with maintenance first if both apply.
    sendButton->Enable(sendShown && hasPromptContent() && !maintenance && !exceeded);
    if (maintenance)
        sendButton->SetToolTip(uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"));
    else if (exceeded)
        sendButton->SetToolTip(uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED"));
    else
        sendButton->UnsetToolTip();

    const bool cancelShown = allowed && busy;
    const bool cancelChanged = cancelButton->IsShown() != cancelShown;
    cancelButton->Show(cancelShown);
    cancelButton->Enable(cancelShown);

    updatePromptStatusInfo();
    // This method runs at every typing action, so the parent is laid out again only if a button
    // appeared or vanished, not when one was merely enabled or disabled.
    if (sendChanged || cancelChanged) {
        ++buttonLayouts;
        GuiUtils::ReLayoutParent(sendButton, 1);
    }
}

bool AIDialogViewArea::hasPromptContent() const {
    if (filterEditorController && filterEditorController->hasPromptContent())
        return true;
    // Typed text reaches the document a moment later; it counts already.
    return promptEditor && !promptEditor->getModel().getTypingBuffer().empty();
}

// Tests the conditions of an enabled send button except the create feature and the existence of a
// dialog, which sendPrompt checks itself.
bool AIDialogViewArea::canSend() const {
    if (!loggedIn() || !hasPromptContent() || isAIDialogMaintenance() || limitExceeded())
        return false;
    return !isSelectedDialogBusy();
}

// Both the send button and the Enter key lead here, and Enter does not care whether the button is
// enabled, so all conditions are tested here. The order is: write the typed text to the document,
// check, make the prompt text, empty the document by command, start the sequence. A return before
// the command leaves the prompt in the editor.
void AIDialogViewArea::sendPrompt() {
    // What was typed last is part of the prompt.
    if (promptEditor)
        promptEditor->writeBuffer();
    if (!canSend())
        return;
    const std::shared_ptr<AIDialog> dialog = getSelectedDialog();
    // canSend lets a missing dialog pass, because none selected counts as not busy, so the dialog
    // needs a test of its own.
    if (!dialog || !promptEditor)
        return;
    Block* first = promptEditor->getModel().getStartBlock();
    if (!first || first->hasNoDocument())
        return;
    const ScopedCursor cursor(this, nullptr);
    if (sendPromptHook)
        sendPromptHook();
    // Fetched after the hook has run. The shared pointer keeps the document alive through the
    // commands that follow, even if the block lets go of it.
    const std::shared_ptr<Document> document = first->getDocument();
    if (!document)
        return;
    // The right to write is checked by the send itself, whatever page, button or key led
    // here: from this check to the start nothing else runs.
    if (!loggedIn() || !featureEnabled(FeatureId::AI_DIALOG_CREATE))
        return;
    // The text is made before anything changes: a prompt of blanks sends nothing and stays.
    const kastr prompt =
        DocumentUtils::transform(document->getPlainContent()).toAIContribution().result();
    if (prompt.empty())
        return;
    // One step the client takes back when no model answered, so the prompt comes back.
    CommandBundle bundle(UNDO_CONTEXT_AI_PROMPT_SENT, document->getProject());
    // The range covers the whole content, not just what the transformation kept, so nothing of the
    // prompt remains in the editor after sending.
    bundle.addCommand(DocumentCommand::createDeleteContentCommand(
        document, Range(0, document->getContentLength())));
    bundle.executeCommands();
    // `prompt` is a string of its own made before the deletion, so emptying the document does not
    // affect what is sent.
    dialogClient().startSequence(dialog, prompt);
}

// Collects what an export of this view needs. Name and source reference depend on a selected
// dialog and stay at their defaults without one. The start blocks are those of the editors'
// models, not copies, so the result describes the editors as they stand and should be used before
// their content changes.
AIDialogViewExportData AIDialogViewArea::getExportData() const {
    AIDialogViewExportData out;
    if (const std::shared_ptr<AIDialog> dialog = getSelectedDialog()) {
        out.dialogName = dialog->getName();
        const std::shared_ptr<AIDialogOriginal>& original = dialog->getOriginal();
        // An original without content gets no reference, since the range from 0 to 0 would point
        // at nothing.
        if (original && original->getContentLength() > 0)
            out.sourceReference =
                original->getReferenceString(Range(0, original->getContentLength()));
    }
    out.sourceStartBlock = initTextEditor ? initTextEditor->getModel().getStartBlock() : nullptr;
    out.chatStartBlock = chatEditor ? chatEditor->getModel().getStartBlock() : nullptr;
    // The selector holds its memos weakly. One deleted in the meantime gives no lock and is left
    // out, while the rest keep the selector's order and stay alive as long as the export data
    // does.
    if (commentArea)
        if (CommentSelector* selector = commentArea->getCommentSelector())
            for (const std::weak_ptr<Memo>& memo : selector->getData().memos)
                if (std::shared_ptr<Memo> live = memo.lock())
                    out.comments.push_back(std::move(live));
    return out;
}

// --- prompt and client handlers ------------------------------------------------------------------

void AIDialogViewArea::onSendButton(wxCommandEvent& event) {
    std::unique_lock<std::mutex> guard(sendMutex, std::try_to_lock);
    // A second click delivered while a send runs is dropped.
    if (!guard.owns_lock())
        return;
    event.Skip();
    sendPrompt();
}

void AIDialogViewArea::onCancelButton(wxCommandEvent& event) {
    event.Skip();
    std::shared_ptr<AIDialog> dialog;
    if (dialogFilter)
        dialog = getSelectedDialog();
    // Only asks the client to stop. Buttons and focus change later, when the client's event for
    // the end of the sequence arrives in onSequenceEnded.
    if (dialog)
        dialogClient().cancelSequence(dialog);
}

SlotResult AIDialogViewArea::onPromptTyping(EditorActionSlotData) {
    // Runs while the text may still be in the typing buffer. hasPromptContent looks there too, so
    // the first character typed can already enable Send.
    if (!destroying)
        updateButtons();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogViewArea::onPromptEnter(EditorActionSlotData) {
    if (!destroying)
        sendPrompt();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogViewArea::onPromptInputLimitChanged(EditorActionSlotData) {
    if (destroying)
        return SlotResult::NEXT_SLOT;
    // A changed count ends the refusal, and the status line returns to the counter. The buttons
    // are refreshed as well, because crossing the limit in either direction changes whether Send
    // is usable.
    promptInputBlocked = false;
    updateButtons();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogViewArea::onPromptInputBlocked(EditorActionSlotData) {
    if (destroying)
        return SlotResult::NEXT_SLOT;
    // Refreshing the status line is enough here: a refused insertion changes neither the text nor
    // the count, so the buttons stay as they are.
    promptInputBlocked = true;
    updatePromptStatusInfo();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogViewArea::onRequestSent(AIEventData) {
    if (destroying)
        return SlotResult::NEXT_SLOT;
    // Comes before the focus is set, because it is this call that shows Cancel when the selected
    // dialog is busy. If another dialog's sequence started and the selected one is idle, Cancel
    // stays hidden and the focus is not moved.
    updateButtons();
    if (cancelButton && cancelButton->IsShown())
        cancelButton->SetFocus();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogViewArea::onRequestCancelled(AIEventData) {
    return onSequenceEnded();
}

SlotResult AIDialogViewArea::onRequestAborted(AIEventData) {
    return onSequenceEnded();
}

SlotResult AIDialogViewArea::onRequestFinished(AIEventData) {
    return onSequenceEnded();
}

// Cancelled, aborted and finished sequences need the same clean-up. Send returns first, then the
// focus goes back to the prompt, since onRequestSent may have put it on the Cancel button that has
// just been hidden. In an inactive view or without a usable prompt the focus stays put.
SlotResult AIDialogViewArea::onSequenceEnded() {
    if (destroying)
        return SlotResult::NEXT_SLOT;
    updateButtons();
    focusPromptIfAllowed();
    return SlotResult::NEXT_SLOT;
}
