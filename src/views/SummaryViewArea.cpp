/*
 * Assembles the summary view: a filter above its editor in the upper panel, a comment area and a
 * search bar in the lower one, with an invisible splitter between them. The windows don't know
 * each other; separate controllers join filter to editor, filter to comment selector, player to
 * editor and search bar to both editors. Creation therefore runs in fixed stages, controllers
 * first, then windows, then the wiring, and destruction undoes this in reverse. Activation, reset
 * and export then work directly on the parts made there.
 */
#include "views/SummaryViewArea.h"

#include "controllers/EditorActionPauseController.h"
#include "controllers/FilterCommentSelectorController.h"
#include "controllers/PlaybackEditorController.h"
#include "controllers/SummaryFilterEditorController.h"
#include "controls/KaInvisibleSplitter.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editor/ToolBarEditorController.h"
#include "filters/SummaryFilter.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "mediagui/MediaPlayer.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"
#include "views/SummaryRTFExportData.h"
#include "views/ViewPanelArea.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {} // namespace

SummaryViewArea* SummaryViewArea::create(wxWindow* parent) {
    // The stages run after the constructor, on a complete object, and their order matters:
    // connectComponents uses both the controllers and the windows made by the two stages before
    // it. The raw pointer returned is a child window, which its wxWidgets parent destroys.
    auto* view = new SummaryViewArea(parent);
    view->initControllers();
    view->createComponents();
    view->connectComponents();
    view->initComponents();
    view->initialized = true;
    return view;
}

SummaryViewArea::SummaryViewArea(wxWindow* parent)
    : View(parent, WINDOW_ID), PPISupport(wxWeakRef<wxWindow>(this)) {}

SummaryViewArea::~SummaryViewArea() {
    // Nothing reaches the view from here on: the process-wide controllers forget its editor,
    // its own controllers go while the filter they read still exists; then its windows.
    if (editor) {
        PreferenceEditorController::getInstance().deregisterAll(editor);
        // The tool bar controller is looked up through existing() and checked for null, so tearing
        // down the view also works when there is none.
        if (ToolBarEditorController* toolBar = ToolBarEditorController::existing())
            toolBar->removeEditor(editor);
    }
    editorActionPauseController.reset();
    playbackEditorController.reset();
    filterCommentSelectorController.reset();
    summaryFilterEditorController.reset();
    searchBarEditorController.reset();
    // The splitter was given both panels and their sizer, so it goes before they are destroyed.
    splitter.reset();
    // Done here because the base window's destructor would destroy the children only after this
    // class's members are gone.
    DestroyChildren();
    // These plain pointers now refer to destroyed windows, so they are cleared.
    editor = nullptr;
    filter = nullptr;
    commentArea = nullptr;
    searchBar = nullptr;
    mediaPlayer = nullptr;
    lowerPanel = nullptr;
}

void SummaryViewArea::initControllers() {
    playbackEditorController = std::make_unique<PlaybackEditorController>();
    searchBarEditorController = std::make_unique<SearchBarEditorController>();
    summaryFilterEditorController = std::make_unique<SummaryFilterEditorController>();
    filterCommentSelectorController = std::make_unique<FilterCommentSelectorController>();
    editorActionPauseController = std::make_unique<EditorActionPauseController>();
}

void SummaryViewArea::createComponents() {
    data.title = uiText("EDITOR_MODE_LABEL_05");
    // The player is not added to any of the sizers below, so this layout does not place it.
    mediaPlayer = MediaPlayer::create(this, "SummaryViewAreaPlayer");

    auto* upperPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    lowerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    upperPanel->SetBackgroundColour(EDITOR_BG_CLR);
    lowerPanel->SetBackgroundColour(WINDOW_BG_CLR);

    filter = SummaryFilter::create(upperPanel);
    editor = new Editor(upperPanel, EDITOR_ID, Theme::TRANSCRIPT_EDITOR);
    editor->setEditorStyle(EDITOR_STYLE);
    commentArea = CommentArea::create(lowerPanel, wxID_ANY);
    searchBar = new SearchBar(lowerPanel);

    auto* upperSizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(upperSizer, VIEW_AREA_PADDING_TOP_BASE);
    // The border is 0 here and gets its size as a scalable item on the next line; a pixel value
    // given here would not follow a change of scaling.
    wxSizerItem* filterItem = upperSizer->Add(filter, 0, wxEXPAND | wxLEFT | wxRIGHT, 0);
    addScalableBorderItem(filterItem, VIEW_AREA_PADDING_RIGHT_BASE);
    addScalableSpacer(upperSizer, FILTER_MARGIN_BOTTOM_BASE);
    wxSizerItem* editorItem = upperSizer->Add(editor, 1, wxEXPAND | wxRIGHT, 0);
    // The editor's scroll bar takes up part of the right padding, so the border is reduced by its
    // width. Were the padding 20 and the bar 8, the border would be 12, and the editor without its
    // bar would end level with the filter above.
    addScalableBorderItem(editorItem,
                          VIEW_AREA_PADDING_RIGHT_BASE - editor->getScrollBar()->getBarWidth());
    upperPanel->SetSizer(upperSizer);

    auto* lowerSizer = new wxBoxSizer(wxVERTICAL);
    // Leaves a strip free at the top of the lower panel, as high as the minimum size the splitter
    // is given for that panel below.
    addScalableSpacer(lowerSizer, VIEW_AREA_SPLITTER_HEIGHT_BASE);
    lowerSizer->Add(commentArea, 1, wxEXPAND);
    lowerSizer->Add(searchBar, 0, wxEXPAND);
    lowerPanel->SetSizer(lowerSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 against 0 gives the upper panel all spare height, while the lower panel keeps
    // the height set for it.
    sizer->Add(upperPanel, 1, wxEXPAND);
    sizer->Add(lowerPanel, 0, wxEXPAND);
    SetSizer(sizer);

    splitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    // The splitter stays off throughout the set-up and until doSetActive(true) turns it on, so a
    // view that is not active does not react to dragging.
    splitter->setEnabled(false);
    splitter->addTop(upperPanel, true);
    splitter->addBottom(lowerPanel, true);
    splitter->addSizer(sizer);
    splitter->setTopSensitivity(BaseSize<int>(0));
    splitter->setBottomSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    splitter->setBottomMinSize(VIEW_AREA_SPLITTER_HEIGHT_BASE, false);
    splitter->setEnabled(false);
    splitter->setContainerId(ViewPanelArea::WINDOW_ID);
    splitter->setBottomDefaultSize(COMMENT_AREA_DEFAULT_HEIGHTBASE);
    // Scaling applies the default height to the lower panel until a drag resizes it.
    splitter->updatePPI();
}

void SummaryViewArea::connectComponents() {
    // The summary editor first: it is the search bar's current editor.
    searchBarEditorController->addEditor(editor);
    searchBarEditorController->setSearchBar(searchBar);
    // With the comment editor added as well, the one search bar serves both editors of the view.
    searchBarEditorController->addEditor(commentArea->getCommentEditor());

    summaryFilterEditorController->setEditor(editor);
    summaryFilterEditorController->setSummaryFilter(filter);
    summaryFilterEditorController->setMediaPlayer(mediaPlayer);

    filterCommentSelectorController->setCommentSelector(commentArea->getCommentSelector());
    filterCommentSelectorController->setFilter(filter);

    // This controller and the tool bar controller are shared by the whole process and outlive the
    // view. What is registered with them here is taken back in the destructor, and a further
    // registration needs the same.
    PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
    preferences.registerFor(editor, PREFID_TEXT_AS_MONO);
    preferences.registerFor(editor, PREFID_TEXT_IN_FIXED_WIDTH);
    preferences.registerFor(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR);
    ToolBarEditorController::getInstance().addEditor(editor);
    // The export controller's hold on the filter is made by the main window's composition.

    playbackEditorController->setMediaPlayer(mediaPlayer);
    playbackEditorController->setEditor(editor);
    editorActionPauseController->addEditor(editor);
    editorActionPauseController->setMediaPlayer(mediaPlayer);
}

void SummaryViewArea::initComponents() {
    // Shown only while the user searches.
    searchBar->Show(false);
    setDefaultFocusWindow(editor);
    updatePPI();
}

void SummaryViewArea::doSetActive(bool active) {
    // The parts are used without null checks, so this may run only after createComponents.
    splitter->setEnabled(active);
    filter->setActive(active);
    editor->activate(active);
    // Only activation is passed on to the player; deactivating the view leaves the player as it
    // is.
    if (active)
        mediaPlayer->setActive(true);
}

void SummaryViewArea::reset() {
    // The filter is emptied before the editor, so anything a filter change might still put into
    // the editor is cleared as well.
    filter->clear();
    commentArea->clear();
    editor->clear();
    mediaPlayer->clear();
}

std::unique_ptr<RTFExportData> SummaryViewArea::getRTFExportData() {
    auto record = std::make_unique<SummaryRTFExportData>();
    record->viewId = GetId();
    record->editor = editor;
    // One copy of the filter's data supplies the codes, the texts and the three flags, so they all
    // describe the same moment.
    const SummaryFilterData current = filter->getData();
    record->codes = current.getCodes(false);
    record->texts = current.getTexts();
    // The memos come from the comment selector, not from the filter, so this list and memosShown
    // are independent: the list may hold memos while the flag is false.
    record->memos = commentArea->getCommentSelector()->getData().memos;
    record->codingsShown = current.includeCodings;
    record->memosShown = current.includeMemos;
    record->commentsShown = current.includeComments;
    return record;
}
