/*
 * Shows the text of a single filter in one of several book pages, with a memo pane and a search
 * bar below an invisible splitter. The filter is the shared state: controllers carry its changes
 * to the editor, the memo selector, the media bar and the player, while updateBookPage() picks the
 * page from the filter, the global mode and the preview flag. One editor serves both text pages.
 * Clicks on the information cards bubble up to the view, which forwards them, switches the mode or
 * starts a transcription, after a login if needed. setOnlineService() must run before create() to
 * have an effect on that view.
 */
#include "views/TextViewArea.h"

#include "analysis/SingleFilter.h"
#include "controllers/AutoPlayPauseController.h"
#include "controllers/EditorActionPauseController.h"
#include "controllers/FilterCommentSelectorController.h"
#include "controllers/PlaybackEditorController.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaInvisibleSplitter.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editor/PGFEditorPreviewPanel.h"
#include "editor/PreferenceEditorController.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editor/ToolBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/KaBook.h"
#include "mediagui/MediaBar.h"
#include "mediagui/MediaBarControllers.h"
#include "mediagui/MediaPlayer.h"
#include "pgf/WrapSizer.h"
#include "services/ryn/RynClient.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"
#include "views/SingleFilterEditorController.h"
#include "views/TextViewInfoPanel.h"
#include "views/ViewPanelArea.h"

#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <utility>

namespace {

const BaseSize<int> EDITOR_TOP_SPACER = BaseSize<int>(23).xsmall(10);
const BaseSize<int> EDITOR_SCROLL_BAR_TOP_INSET = BaseSize<int>(11).xsmall(6);
const BaseSize<int> INFO_TITLE_GAP = BaseSize<int>(14).xsmall(10);
const BaseSize<int> INFO_INTRO_GAP = BaseSize<int>(36).xsmall(24);
const BaseSize<wxSize> INFO_CARD_SIZE = BaseSize<wxSize>(wxSize(222, 188)).xsmall(wxSize(190, 178));
constexpr int INFO_CARD_GAP = 16;

// The enum value is the position in the pages array, so the enumerators must stay consecutive from
// zero and match the array's size.
constexpr std::size_t pageIndex(TextViewAreaPages page) {
    return static_cast<std::size_t>(page);
}

// The online client and the login callback that a new view copies in its constructor. The client
// is a plain pointer and is not owned here.
struct OnlineService {
    RynClient* client = nullptr;
    TextViewArea::LoginRequest requestLogin;
};

OnlineService& onlineService() {
    static OnlineService service;
    return service;
}

/// Replays the automatic-transcription card's click to its window; nothing without it.
void postAutomaticTranscription() {
    // wxQueueEvent takes ownership of the new event and returns before it is handled, so the click
    // is processed later from the event loop.
    if (wxWindow* target = wxWindow::FindWindowById(TextViewArea::AUTOMATIC_TRANSCRIPTION_ID))
        wxQueueEvent(target,
                     new wxCommandEvent(wxEVT_BUTTON, TextViewArea::AUTOMATIC_TRANSCRIPTION_ID));
}

/// An information page scrolls up and down when the view is too low for its cards. The row of
/// cards wraps by the width of its last layout, so the height the page needs is known only after
/// a layout at the current width: the scrolled height follows then.
class InfoPage : public wxScrolled<wxPanel> {
public:
    explicit InfoPage(wxWindow* parent)
        : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE | wxVSCROLL, "panel") {
        ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
        // A horizontal rate of 0 switches sideways scrolling off; vertically one scroll step is 10
        // device-independent pixels.
        SetScrollRate(0, FromDIP(10));
    }

    // Lays out first, since the wrapped rows settle their height only then, and reads the sizer's
    // minimum height afterwards. With a client height of 400 and 620 needed, the virtual height
    // becomes 620 and the page scrolls. With 300 needed, the comparison uses 400, because wx never
    // reports a virtual size below the client size, and nothing is changed.
    bool Layout() override {
        const bool laidOut = wxScrolled<wxPanel>::Layout();
        if (GetSizer() && !fitting) {
            // Setting the virtual size leads back into Layout(). The flag lets that inner call do
            // the plain layout without fitting again, which would otherwise recurse.
            fitting = true;
            const wxSize client = GetClientSize();
            const int needed = GetSizer()->GetMinSize().y;
            if (GetVirtualSize().y != std::max(needed, client.y))
                SetVirtualSize(client.x, needed); // lays the page out again
            fitting = false;
        }
        return laidOut;
    }

private:
    bool fitting = false;
};

} // namespace

// Runs the steps in the order they depend on each other: the controllers, then the widgets, then
// the connections between the two, then the first visible state. The parent window owns the
// result.
TextViewArea* TextViewArea::create(wxWindow* parent) {
    auto* view = new TextViewArea(parent);
    view->initControllers();
    view->createComponents();
    view->connectComponents();
    view->initComponents();
    view->initialized = true;
    return view;
}

// Replaces the values for views created from now on; a view that exists already keeps the client
// and callback it copied.
void TextViewArea::setOnlineService(RynClient* client, LoginRequest request) {
    onlineService() = OnlineService{client, std::move(request)};
}

TextViewArea::TextViewArea(wxWindow* parent)
    : View(parent, WINDOW_ID), PPISupport(wxWeakRef<wxWindow>(this)),
      rynClient(onlineService().client), requestLogin(onlineService().requestLogin) {}

TextViewArea::~TextViewArea() {
    // Nothing reaches the view from here on: its hubs' slots, the controllers, the preferences
    // of its editor; then its windows, while the filter the controllers read still exists.
    connections.clear();
    // These controllers were given pointers to the editor, the player, the media bar or the
    // filter, so they are destroyed while all of those still exist.
    editorActionPauseController.reset();
    autoPlayPauseController.reset();
    playbackEditorController.reset();
    mediaBarSingleFilterController.reset();
    singleFilterPlayerController.reset();
    singleFilterEditorController.reset();
    filterCommentSelectorController.reset();
    mediaBarPlayerController.reset();
    searchBarEditorController.reset();
    splitter.reset();
    if (editor) {
        // The preference controller is a shared instance that outlives this view and was given the
        // editor in connectComponents(). Without this step it would keep a pointer to a destroyed
        // editor.
        PreferenceEditorController::getInstance().deregisterAll(editor);
        // There may be no tool bar controller any more at this point, hence the null test.
        if (ToolBarEditorController* memos = ToolBarEditorController::existing())
            memos->removeEditor(editor);
    }
    DestroyChildren();
    // The windows have just been destroyed with the children. Clearing the pointers lets methods
    // that test them, such as updateBookPage(), see that nothing is left.
    editor = nullptr;
    pgfPreview = nullptr;
    book = nullptr;
    mediaBar = nullptr;
    mediaPlayer = nullptr;
}

void TextViewArea::initControllers() {
    mediaBarPlayerController = std::make_unique<MediaBarPlayerController>();
    searchBarEditorController = std::make_unique<SearchBarEditorController>();
    filterCommentSelectorController = std::make_unique<FilterCommentSelectorController>();
    playbackEditorController = std::make_unique<PlaybackEditorController>();
    singleFilterEditorController = std::make_unique<SingleFilterEditorController>();
    singleFilterPlayerController = std::make_unique<SingleFilterPlayerController>();
    mediaBarSingleFilterController = std::make_unique<MediaBarSingleFilterController>();
    autoPlayPauseController = std::make_unique<AutoPlayPauseController>();
    editorActionPauseController = std::make_unique<EditorActionPauseController>();
}

void TextViewArea::createComponents() {
    data.title = uiText("EDITOR_MODE_LABEL_01");
    mediaPlayer = MediaPlayer::create(this, "TextViewAreaPlayer");

    book = new KaBook<TextViewAreaPages>(this, wxID_ANY);
    // Page i is stored at index i and registered in the book under enum value i, so
    // pages[pageIndex(p)] and the book's selection of p mean the same window. The two information
    // pages are scrollable, the others plain panels.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto page = static_cast<TextViewAreaPages>(i);
        if (page == TextViewAreaPages::TRANSCRIPTION_INFO ||
            page == TextViewAreaPages::ANALYSIS_INFO)
            pages[i] = new InfoPage(book);
        else
            pages[i] = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
        pages[i]->SetBackgroundColour(EDITOR_BG_CLR);
        book->addPage(pages[i], static_cast<TextViewAreaPages>(i));
    }
    // Must exist before updateBookPage() at the end of this method, which returns without choosing
    // a page when there is no filter.
    singleFilter = std::make_unique<SingleFilter>();

    wxPanel* transcriptionPage = pages[pageIndex(TextViewAreaPages::TRANSCRIPTION_TEXT)];
    editor = new Editor(transcriptionPage, EDITOR_ID, Theme::TRANSCRIPT_EDITOR);
    // AI impulses shown here name their source and offer the memo follow-up.
    editor->setQuotePolicy(EditorModel::createTextViewQuotePolicy(true));
    editor->getScrollBar()->setVerticalPaddingTop(EDITOR_SCROLL_BAR_TOP_INSET);

    // The scroll bar lies inside the right padding: its width is taken off the border so that the
    // text keeps the full padding. A padding of 20 and a bar of 8 would leave a border of 12.
    const BaseSize<int> editorRightBorder =
        VIEW_AREA_PADDING_RIGHT_BASE - editor->getScrollBar()->getBarWidth();
    for (TextViewAreaPages page :
         {TextViewAreaPages::TRANSCRIPTION_TEXT, TextViewAreaPages::ANALYSIS_TEXT}) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        addScalableSpacer(sizer, EDITOR_TOP_SPACER);
        // Each text page gets its own slot panel from the book for the same editor, so switching
        // between transcription and analysis keeps one editor with its content and state.
        wxPanel* slot = book->requestSlot(page, editor);
        // The border of 0 is a starting value; the next line registers the real one, which follows
        // the scale.
        wxSizerItem* item = sizer->Add(slot, 1, wxEXPAND | wxRIGHT, 0);
        addScalableBorderItem(item, editorRightBorder);
        pages[pageIndex(page)]->SetSizer(sizer);
    }

    mediaBarPanel = new wxPanel(transcriptionPage, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    mediaBarPanel->SetBackgroundColour(MEDIABAR_BG_CLR);
    mediaBar = MediaBar::create(mediaBarPanel);
    auto* barSizer = new wxBoxSizer(wxVERTICAL);
    // A hidden media bar keeps its room, so the text above does not change its height when the bar
    // appears or disappears.
    barSizer->Add(mediaBar, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    mediaBarPanel->SetSizer(barSizer);
    // Uses the sizer that the loop above gave to this page. The bar is added to the transcription
    // page alone; the analysis page shows the text without it.
    transcriptionPage->GetSizer()->Add(mediaBarPanel, 0, wxEXPAND);

    // createInfoPage() tells the two pages apart by comparing pointers with the pages array, so
    // the array must be filled before.
    createInfoPage(pages[pageIndex(TextViewAreaPages::TRANSCRIPTION_INFO)],
                   "TEXT_VIEW_TRANSCRIPTION_INFO_INTRO");
    createInfoPage(pages[pageIndex(TextViewAreaPages::ANALYSIS_INFO)],
                   "TEXT_VIEW_ANALYSIS_INFO_INTRO");

    // The memo pane below the splitter, the search bar below the memos.
    commentPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    commentPanel->SetBackgroundColour(WINDOW_BG_CLR);
    commentArea = CommentArea::create(commentPanel, wxID_ANY);
    commentArea->getCommentSelector()->setShowImpulse(true);
    commentArea->getCommentSelector()->setMode(CommentSelectorMode::SINGLE_OWNER);
    searchBar = new SearchBar(commentPanel);
    auto* commentSizer = new wxBoxSizer(wxVERTICAL);
    // Leaves a strip above the memos inside the panel itself, as high as the splitter's smallest
    // bottom size, so the splitter can still be grasped when the pane is dragged shut.
    addScalableSpacer(commentSizer, VIEW_AREA_SPLITTER_HEIGHT_BASE);
    commentSizer->Add(commentArea, 1, wxEXPAND);
    commentSizer->Add(searchBar, 0, wxEXPAND);
    commentPanel->SetSizer(commentSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 1, wxEXPAND);
    sizer->Add(commentPanel, 0, wxEXPAND);
    SetSizer(sizer);

    splitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    splitter->addTop(book, true);
    splitter->addBottom(commentPanel, true);
    splitter->addSizer(sizer);
    splitter->setTopSensitivity(BaseSize<int>(0));
    splitter->setBottomSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    splitter->setBottomMinSize(VIEW_AREA_SPLITTER_HEIGHT_BASE, false);
    splitter->setContainerId(ViewPanelArea::WINDOW_ID);
    splitter->setBottomDefaultSize(COMMENT_AREA_DEFAULT_HEIGHTBASE);
    // Scaling applies the default height to the comment panel until a drag resizes it.
    splitter->updatePPI();
    // Chooses the first page. It comes last because it needs the book, its pages and the filter.
    updateBookPage();
}

void TextViewArea::connectComponents() {
    // Button events travel up the window tree, so binding on the view catches the clicks of the
    // cards on both information pages, told apart by their ids.
    for (int id :
         {OPEN_TEXT_ID, TYPE_MANUALLY_ID, AUTOMATIC_TRANSCRIPTION_ID, SWITCH_TO_TRANSCRIPTION_ID})
        Bind(wxEVT_BUTTON, &TextViewArea::onInfoPanelClicked, this, id);
    searchBarEditorController->addEditor(editor);
    searchBarEditorController->setSearchBar(searchBar);
    searchBarEditorController->addEditor(commentArea->getCommentEditor());

    // These registrations sit in shared controllers and not in this view's members, so they do not
    // end by themselves; the destructor removes them.
    PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
    preferences.registerFor(editor, PREFID_TEXT_AS_MONO);
    preferences.registerFor(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR);
    preferences.registerFor(editor, PREFID_TEXT_IN_FIXED_WIDTH);
    // The tool bars' memo button and its hotkey fold and unfold the memos here too.
    ToolBarEditorController::getInstance().addEditor(editor);

    // The memos first: the memo tabs follow a new text before the editor is filled.
    filterCommentSelectorController->setCommentSelector(commentArea->getCommentSelector());
    filterCommentSelectorController->setFilter(singleFilter.get());
    singleFilterEditorController->setEditor(editor);
    singleFilterEditorController->setFilter(singleFilter.get());
    connections += singleFilter->connectFilterAction(FilterAction::FILTER_CHANGED,
                                                     &TextViewArea::onFilterChanged, this);
    mediaBarSingleFilterController->setFilter(singleFilter.get());
    mediaBarSingleFilterController->setMediaBar(mediaBar);
    singleFilterPlayerController->setFilter(singleFilter.get());
    singleFilterPlayerController->setPlayer(mediaPlayer);

    mediaBarPlayerController->setPlayer(mediaPlayer);
    mediaBarPlayerController->setMediaBar(mediaBar);
    playbackEditorController->setMediaPlayer(mediaPlayer);
    playbackEditorController->setEditor(editor);

    autoPlayPauseController->setEditor(editor);
    autoPlayPauseController->setMediaPlayer(mediaPlayer);
    autoPlayPauseController->setFilter(singleFilter.get());
    editorActionPauseController->addEditor(editor);
    editorActionPauseController->setMediaPlayer(mediaPlayer);

    connections += GlobalSwitch::getInstance()->connectGlobalSwitchAction(
        GlobalSwitchAction::MODE_SWITCHED, &TextViewArea::onGlobalModeSwitched, this);
    // Without a client there is no login to wait for, and a click on the automatic transcription
    // card only writes a log message.
    if (rynClient)
        connections +=
            rynClient->connectRynEvent(RynEvent::LOGGED_IN, &TextViewArea::onRynLoggedIn, this);
}

void TextViewArea::initComponents() {
    // Shown only while the user searches.
    searchBar->Show(false);
    mediaBar->initComponents();
    setDefaultFocusWindow(editor);
    updatePPI();
}

// Gives null for a value outside the array, which callers such as ensurePGFEditorPreview() test.
wxPanel* TextViewArea::getPage(TextViewAreaPages page) const {
    return pageIndex(page) < pages.size() ? pages[pageIndex(page)] : nullptr;
}

// Every page other than TRANSCRIPTION_INFO gets the analysis cards, even one that has no cards of
// its own.
const std::vector<TextViewInfoPanel*>& TextViewArea::getInfoPanels(TextViewAreaPages page) const {
    return page == TextViewAreaPages::TRANSCRIPTION_INFO ? transcriptionCards : analysisCards;
}

// Picks the page from three inputs, in order of weight. A filter without texts shows an
// information page even while the preview flag is set; with texts the preview wins; otherwise the
// global mode decides. So a filter with a text, no preview and a mode other than TRANSCRIPTION
// gives ANALYSIS_TEXT.
void TextViewArea::updateBookPage() {
    if (!book || !singleFilter)
        return;
    const bool transcription = GlobalSwitch::getInstance()->getMode() == TRANSCRIPTION;
    TextViewAreaPages page;
    if (singleFilter->getData().textsEmpty())
        page = transcription ? TextViewAreaPages::TRANSCRIPTION_INFO
                             : TextViewAreaPages::ANALYSIS_INFO;
    else if (previewFlag)
        page = TextViewAreaPages::PGF_TEXT;
    else
        page = transcription ? TextViewAreaPages::TRANSCRIPTION_TEXT
                             : TextViewAreaPages::ANALYSIS_TEXT;
    const auto isInfo = [](TextViewAreaPages shown) {
        return shown == TextViewAreaPages::TRANSCRIPTION_INFO ||
               shown == TextViewAreaPages::ANALYSIS_INFO;
    };
    // The focus and the page shown so far are read before setSelection(), which changes both. The
    // editor takes the keyboard when a text replaces an information page, or when no visible
    // window has the focus. A change between two text pages while the user types in a memo leaves
    // the focus there.
    const wxWindow* focus = wxWindow::FindFocus();
    const bool opens = page != TextViewAreaPages::PGF_TEXT && !isInfo(page) &&
                       (isInfo(book->getCurrentPage()) || !focus || !focus->IsShownOnScreen());
    book->setSelection(page);
    // A text that opens in the shown view has the keyboard, whatever held it before (the
    // start cards' button, or nothing once undo emptied the view).
    if (opens && editor && editor->IsShownOnScreen())
        editor->SetFocus();
}

SlotResult TextViewArea::onFilterChanged(FilterActionSlotData) {
    // Refills the preview before the page is chosen, so the preview page does not come up with the
    // former text. The editor is not handled here; its own controller follows the filter.
    if (previewFlag)
        rebuildPGFEditorPreview();
    updateBookPage();
    return SlotResult::NEXT_SLOT;
}

SlotResult TextViewArea::onGlobalModeSwitched(GlobalSwitchActionSlotData) {
    updateBookPage();
    Layout();
    return SlotResult::NEXT_SLOT;
}

// Sends the main window a button event with the given id and this view as its source. The handling
// is synchronous, so the event can live on the stack. Without a main window the click has no
// effect.
void TextViewArea::forwardToMainWindow(int id) {
    wxWindow* mainWindow = wxWindow::FindWindowById(MAIN_WINDOW_ID);
    if (!mainWindow)
        return;
    wxCommandEvent command(wxEVT_BUTTON, id);
    command.SetEventObject(this);
    mainWindow->ProcessWindowEvent(command);
}

void TextViewArea::onInfoPanelClicked(wxCommandEvent& event) {
    // The handled cases do not skip the event, so it travels no further up on its own; that is why
    // the first two ids are forwarded explicitly.
    switch (event.GetId()) {
    case OPEN_TEXT_ID:
    case TYPE_MANUALLY_ID:
        forwardToMainWindow(event.GetId());
        return;
    case AUTOMATIC_TRANSCRIPTION_ID:
        onAutomaticTranscriptionClicked();
        return;
    case SWITCH_TO_TRANSCRIPTION_ID:
        // Only the mode is set here; the page follows through onGlobalModeSwitched().
        GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
        return;
    default:
        event.Skip();
    }
}

void TextViewArea::onAutomaticTranscriptionClicked() {
    // Three outcomes: without a client only a log message, with a login the click is replayed at
    // once, and otherwise it waits for the login requested below.
    if (!rynClient) {
        wxLogMessage("Automatic transcription is not available in this build");
        return;
    }
    if (rynClient->isLoggedIn()) {
        postAutomaticTranscription();
        return;
    }
    // A second click while the first one's login dialog is open: that login replays the click.
    if (loginPending)
        return;
    // The click waits for the login; a login request that ends without one leaves nothing
    // waiting, so a later login of another origin starts nothing.
    loginPending = true;
    // The pending flag is already set at this point, because a login that completes inside this
    // call reaches onRynLoggedIn(), which replays nothing without it. The parent passed on is null
    // if no top-level main window is found.
    if (requestLogin)
        requestLogin(dynamic_cast<wxTopLevelWindow*>(wxWindow::FindWindowById(MAIN_WINDOW_ID)));
    if (!rynClient->isLoggedIn())
        loginPending = false;
}

SlotResult TextViewArea::onRynLoggedIn(RynEventSlotData) {
    // Logins that no card click asked for are ignored.
    if (!loginPending)
        return SlotResult::NEXT_SLOT;
    // Cleared before the replay is scheduled, so one waiting click starts one transcription and a
    // later login does not repeat it.
    loginPending = false;
    // Never inside the notification: from the event loop, after the notifier returned.
    CallAfter([] { postAutomaticTranscription(); });
    return SlotResult::NEXT_SLOT;
}

// Creates the preview panel on first use and keeps it for later ones; a second call changes
// nothing.
void TextViewArea::ensurePGFEditorPreview() {
    wxPanel* page = getPage(TextViewAreaPages::PGF_TEXT);
    if (pgfPreview || !page)
        return;
    pgfPreview = new PGFEditorPreviewPanel(page, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pgfPreview, 1, wxEXPAND);
    page->SetSizer(sizer);
}

void TextViewArea::rebuildPGFEditorPreview() {
    // With texts the panel is created if needed and filled. Without texts an existing panel is
    // emptied, but none is created just for that.
    if (singleFilter && !singleFilter->getData().textsEmpty()) {
        ensurePGFEditorPreview();
        if (pgfPreview)
            pgfPreview->populateFromFilter(singleFilter->getData());
        return;
    }
    if (pgfPreview)
        pgfPreview->clearPreview();
}

// Sets the flag first, since updateBookPage() reads it, and pauses the editor's controller while
// the editor is out of sight. The page is laid out before the preview is filled, so the panel has
// its size by then. If the filter has no texts, the information page stays up and the preview
// appears with the first text that arrives.
void TextViewArea::showPGFEditorPreview() {
    previewFlag = true;
    singleFilterEditorController->setEnabled(false);
    ensurePGFEditorPreview();
    updateBookPage();
    Layout();
    if (wxPanel* page = getPage(TextViewAreaPages::PGF_TEXT))
        page->Layout();
    rebuildPGFEditorPreview();
}

// The reverse of showPGFEditorPreview(). The editor's controller was off meanwhile, so the editor
// is refilled from the filter explicitly, and before its page is shown again.
void TextViewArea::hidePGFEditorPreview() {
    previewFlag = false;
    if (pgfPreview)
        pgfPreview->clearPreview();
    singleFilterEditorController->setEnabled(true);
    singleFilterEditorController->refreshEditorFromFilter();
    updateBookPage();
    Layout();
}

void TextViewArea::togglePGFEditorPreview() {
    if (previewFlag)
        hidePGFEditorPreview();
    else
        showPGFEditorPreview();
}

// The splitter, media bar, filter and editor follow the flag both ways, while the media player is
// only ever told to activate. The focus comes last, when the editor is already active.
void TextViewArea::doSetActive(bool active) {
    splitter->setEnabled(active);
    mediaBar->setActive(active);
    singleFilter->setActive(active);
    editor->activate(active);
    if (!active)
        return;
    mediaPlayer->setActive(true);
    editor->SetFocus();
}

// Empties the filter first and the parts that show its content after it; the page is chosen at the
// end, when the filter's new state is known. The preview flag is not touched, so a view in preview
// mode stays in it.
void TextViewArea::reset() {
    singleFilter->clear();
    commentArea->clear();
    editor->clear();
    singleFilterEditorController->reset();
    mediaPlayer->clear();
    updateBookPage();
}

// Collects what an export of this view needs. Codes and texts come from one copy of the filter
// data, so they belong to the same state. The editor is passed as a plain pointer, so the record
// must not be used after the view is gone.
std::unique_ptr<RTFExportData> TextViewArea::getRTFExportData() {
    auto record = std::make_unique<RTFExportData>();
    record->viewId = GetId();
    record->editor = editor;
    const FilterData current = singleFilter->getData();
    record->codes = current.getCodes(false);
    record->texts = current.getTexts();
    record->memos = commentArea->getCommentSelector()->getData().memos;
    return record;
}

// --- information pages -------------------------------------------------------------------------

void TextViewArea::createInfoPage(wxPanel* page, const char* introKey) {
    // Stacks a title, an intro text and the row of cards. The space on top adds up the heights of
    // a manager's padding, one item and the head margin.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(sizer, MANAGER_PADDING_TOP_BOTTOM_BASE + ITEM_HEIGHT_BASE +
                                 MANAGER_HEAD_MARGIN_BOTTOM_BASE);
    addInfoLabel(page, sizer, "TEXT_VIEW_INFO_TITLE", FontName::HEADLINE);
    addScalableSpacer(sizer, INFO_TITLE_GAP);
    addInfoLabel(page, sizer, introKey, FontName::DIALOG_TEXT);
    addScalableSpacer(sizer, INFO_INTRO_GAP);
    struct Card {
        int id;
        const char* title;
        const char* body;
        const char* hint;
    };
    static const Card openText{OPEN_TEXT_ID, "TEXT_VIEW_INFO_OPEN_TEXT_TITLE",
                               "TEXT_VIEW_INFO_OPEN_TEXT_BODY", "TEXT_VIEW_INFO_OPEN_TEXT_HINT"};
    // The lists are built once and shared by all views. They hold text keys and not texts;
    // uiText() looks the texts up each time a card is created.
    static const std::vector<Card> transcription{
        openText,
        {TYPE_MANUALLY_ID, "TEXT_VIEW_INFO_MANUAL_TRANSCRIPTION_TITLE",
         "TEXT_VIEW_INFO_MANUAL_TRANSCRIPTION_BODY", "TEXT_VIEW_INFO_MANUAL_TRANSCRIPTION_HINT"},
        {AUTOMATIC_TRANSCRIPTION_ID, "TEXT_VIEW_INFO_AUTO_TRANSCRIPTION_TITLE",
         "TEXT_VIEW_INFO_AUTO_TRANSCRIPTION_BODY", "TEXT_VIEW_INFO_AUTO_TRANSCRIPTION_HINT"}};
    static const std::vector<Card> analysis{
        openText,
        {SWITCH_TO_TRANSCRIPTION_ID, "TEXT_VIEW_INFO_SWITCH_TRANSCRIPTION_TITLE",
         "TEXT_VIEW_INFO_SWITCH_TRANSCRIPTION_BODY", "TEXT_VIEW_INFO_SWITCH_TRANSCRIPTION_HINT"}};
    // The page's identity decides the cards, the colour and the member list that records them. Any
    // page other than the transcription one is treated as the analysis page.
    const bool transcriptionPage = page == pages[pageIndex(TextViewAreaPages::TRANSCRIPTION_INFO)];
    const wxColour& colour = transcriptionPage ? TEXT_VIEW_TRANSCRIPTION_INFO_PANEL_BG
                                               : TEXT_VIEW_ANALYSIS_INFO_PANEL_BG;
    std::vector<TextViewInfoPanel*>* cards =
        transcriptionPage ? &transcriptionCards : &analysisCards;
    // The vectors only record the cards; the page is their parent window and owns them.
    for (const Card& card : transcriptionPage ? transcription : analysis)
        cards->push_back(createInfoPanel(page, card.id, card.title, card.body, card.hint, colour));
    sizer->Add(createInfoPanelRow(*cards), 0, wxEXPAND);
    page->SetSizer(sizer);
}

// The button id is what onInfoPanelClicked() later switches on, so a new card needs its id in the
// Bind list and in that switch as well.
TextViewInfoPanel* TextViewArea::createInfoPanel(wxWindow* parent, int buttonId,
                                                 const char* titleKey, const char* bodyKey,
                                                 const char* hintKey, const wxColour& colour) {
    auto* card = new TextViewInfoPanel(parent, buttonId, uiText(titleKey), uiText(bodyKey),
                                       uiText(hintKey), colour);
    addScalablePanel(card, INFO_CARD_SIZE);
    return card;
}

// Puts the cards into a centred wrapping sizer between the view's side paddings, so that they move
// to further lines when the view gets narrow. The panels must already be children of the page that
// receives the row.
wxSizer* TextViewArea::createInfoPanelRow(const std::vector<TextViewInfoPanel*>& panels) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, VIEW_AREA_PADDING_LEFT_BASE);
    auto* wrap = new WrapSizer(wxALIGN_CENTER_HORIZONTAL);
    const int gap = ::scale(INFO_CARD_GAP, determineScale());
    wrap->setGaps(gap, gap);
    for (TextViewInfoPanel* panel : panels)
        wrap->Add(panel, 0, 0);
    // Proportion 1 gives the wrapping sizer all the width between the two spacers, and that width
    // decides how many cards fit on a line.
    row->Add(wrap, 1);
    addScalableSpacer(row, VIEW_AREA_PADDING_RIGHT_BASE);
    return row;
}

// Adds a centred label that can run over several lines, between the side paddings. The returned
// row already belongs to the given sizer, so a caller must neither add it again nor delete it.
wxSizer* TextViewArea::addInfoLabel(wxWindow* parent, wxSizer* sizer, const char* key,
                                    FontName font) {
    auto* label = new KaExtendedLabel(parent, uiText(key));
    label->setMultiline(true);
    label->setFont(font);
    label->getStyles()
        ->setScaledStandardHeight(ITEM_HEIGHT_BASE)
        .setContentAlignment(wxALIGN_CENTER_HORIZONTAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, VIEW_AREA_PADDING_LEFT_BASE);
    row->Add(label, 1);
    addScalableSpacer(row, VIEW_AREA_PADDING_RIGHT_BASE);
    sizer->Add(row, 0, wxEXPAND);
    return row;
}
