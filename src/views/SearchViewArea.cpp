/*
 * Builds the search view, joins its filter, editor and player through controllers, and takes it
 * all apart again. The create method runs the steps in order: controllers, windows, connections,
 * then focus and scaling. After that the controllers carry the work between the windows, and the
 * view itself only passes on activation, reset and export. Registrations with process-wide
 * controllers are made while connecting and have to be undone in the destructor while the editor
 * still exists.
 */
#include "views/SearchViewArea.h"

#include "analysis/SearchFilterData.h"
#include "controllers/EditorActionPauseController.h"
#include "controllers/PlaybackEditorController.h"
#include "controllers/SearchFilterEditorController.h"
#include "controls/KaInvisibleSplitter.h"
#include "controls/KaTextCtrl.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "editor/ToolBarEditorController.h"
#include "filters/SearchFilter.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "mediagui/MediaPlayer.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"
#include "views/ViewPanelArea.h"

#include <wx/sizer.h>

// The order is fixed: connectComponents dereferences both the controllers and the windows made by
// the two steps before it, and the flag is set only once all four steps have run.
SearchViewArea* SearchViewArea::create(wxWindow* parent) {
    auto* view = new SearchViewArea(parent);
    view->initControllers();
    view->createComponents();
    view->connectComponents();
    view->initComponents();
    view->initialized = true;
    return view;
}

SearchViewArea::SearchViewArea(wxWindow* parent)
    : View(parent, WINDOW_ID), PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()) {}

// The unique_ptr members would otherwise be destroyed after this body, when DestroyChildren has
// already deleted the windows they were given. That is why each one is reset by hand first.
SearchViewArea::~SearchViewArea() {
    // Nothing reaches the view from here on: the controllers, the process-wide registrations of
    // its editor; then its windows.
    editorActionPauseController.reset();
    playbackEditorController.reset();
    searchFilterEditorController.reset();
    splitter.reset();
    if (editor) {
        PreferenceEditorController::getInstance().deregisterAll(editor);
        if (ToolBarEditorController* memos = ToolBarEditorController::existing())
            memos->removeEditor(editor);
    }
    DestroyChildren();
    editor = nullptr;
    filter = nullptr;
    mediaPlayer = nullptr;
}

// Four button heights go with three button spaces, since n stacked items have n - 1 gaps between
// them. The sum is unscaled; the splitter scales it.
BaseSize<int> SearchViewArea::topDefaultSize() {
    return BaseSize<int>(2) * FILTER_PADDING_TOP_BOTTOM_BASE +
           BaseSize<int>(2) * FILTER_AREA_SPACE_BASE + FILTER_LABEL_MARGIN_BOTTOM_BASE +
           BaseSize<int>(3) * BUTTON_SPACE_BASE + BaseSize<int>(4) * BUTTON_HEIGHT_BASE;
}

void SearchViewArea::initControllers() {
    playbackEditorController = std::make_unique<PlaybackEditorController>();
    searchFilterEditorController = std::make_unique<SearchFilterEditorController>();
    editorActionPauseController = std::make_unique<EditorActionPauseController>();
}

void SearchViewArea::createComponents() {
    SetBackgroundColour(EDITOR_BG_CLR);
    data.title = uiText("EDITOR_MODE_LABEL_03");
    mediaPlayer = MediaPlayer::create(this, "SearchViewAreaPlayer");
    filter = new SearchFilter(this);
    editor = new Editor(this, EDITOR_ID, Theme::TRANSCRIPT_EDITOR);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(sizer, VIEW_AREA_PADDING_TOP_BASE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, VIEW_AREA_PADDING_LEFT_BASE);
    row->Add(filter, 1, wxEXPAND);
    filter->SetSize(wxSize(filter->GetSize().x, filter->GetBestSize().y));
    addScalableSpacer(row, VIEW_AREA_PADDING_RIGHT_BASE);
    sizer->Add(row, 0, wxEXPAND);
    addScalableSpacer(sizer, FILTER_MARGIN_BOTTOM_BASE);
    wxSizerItem* item = sizer->Add(editor, 1, wxEXPAND | wxFIXED_MINSIZE | wxRIGHT, 0);
    // The scroll bar takes its width out of the right padding and the border is the rest: a
    // padding of 20 with a bar of 8 would give a border of 12.
    addScalableBorderItem(item,
                          VIEW_AREA_PADDING_RIGHT_BASE - editor->getScrollBar()->getBarWidth());
    SetSizer(sizer);

    splitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    splitter->setEnabled(false);
    splitter->addTop(filter, true);
    splitter->addBottom(editor, true);
    // With no sensitivity at the bottom, a drag starts from the filter's side and not inside the
    // editor.
    splitter->setTopSensitivity(VIEW_AREA_SPLITTER_SENSITIVITY);
    splitter->setBottomSensitivity(BaseSize<int>(0));
    splitter->addSizer(sizer);
    splitter->setContainerId(ViewPanelArea::WINDOW_ID);
    splitter->setTopDefaultSize(topDefaultSize());
    // Scaling applies the default height to the filter until a drag resizes it.
    splitter->updatePPI();
}

// The preference keys are dropped together by deregisterAll, so a further key needs no counterpart
// in the destructor. A registration with another process-wide controller does need one.
void SearchViewArea::connectComponents() {
    PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
    preferences.registerFor(editor, PREFID_TEXT_AS_MONO);
    preferences.registerFor(editor, PREFID_TEXT_IN_FIXED_WIDTH);
    preferences.registerFor(editor, PREFID_VISIBLE_CODINGS_IN_EDITOR);
    searchFilterEditorController->setSearchFilter(filter);
    searchFilterEditorController->setEditor(editor);
    ToolBarEditorController::getInstance().addEditor(editor);
    // The export entry's hold on the filter is made by the main window's composition.
    playbackEditorController->setMediaPlayer(mediaPlayer);
    playbackEditorController->setEditor(editor);
    editorActionPauseController->addEditor(editor);
    editorActionPauseController->setMediaPlayer(mediaPlayer);
}

void SearchViewArea::initComponents() {
    setForcedFocusWindow(filter->getInputCtrl());
    updatePPI();
}

// Does nothing until both the splitter and the filter exist, so an early call is harmless.
void SearchViewArea::updateSizes() {
    if (splitter && filter)
        splitter->setTopMinSize(filter->getMinSizeBase(), false);
}

// Uses the windows and the splitter without a test, so it may run only after createComponents.
void SearchViewArea::doSetActive(bool active) {
    filter->setActive(active);
    editor->activate(active);
    splitter->setEnabled(active);
    if (active)
        mediaPlayer->setActive(true);
}

void SearchViewArea::reset() {
    editor->clear();
    filter->clear();
}

std::unique_ptr<RTFExportData> SearchViewArea::getRTFExportData() {
    auto record = std::make_unique<RTFExportData>();
    record->viewId = GetId();
    record->editor = editor;
    // One copy of the filter's data supplies both lists, so codes and texts belong to the same
    // state.
    const SearchFilterData current = filter->getData();
    record->codes = current.getCodes(false);
    record->texts = current.getTexts();
    record->string = filter->getSearchTerm();
    return record;
}
