/*
 * Collects the media files and the job options for an upload in a modal dialog: language,
 * timestamp position, pause type and a word list. It starts no upload itself; closing with
 * `UPLOAD_CODE` tells the caller to read the choices through the getters. The array `files` is the
 * source of the file rows, which `relayout` rebuilds from it, and it decides whether the upload
 * button is enabled. The word list is edited as a text in a temporary project that exists from
 * `beforeOpen` to `beforeClose`, where its content is copied to a string that outlives the
 * closing.
 */
#include "dialogs/upload/RynUploadDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dropdowns/DropDownCtrl.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "entityrows/PaintedRynFile.h"
#include "filedialogs/Files.h"
#include "gui/DropDownOption.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedLabel.h"
#include "pgf/wxPGFComponent.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace {

using TsOption = TypedDropDownOption<RynJobOptions::TsPosition>;
using PauseOption = TypedDropDownOption<RynJobOptions::PauseType>;
using LanguageOption = TypedDropDownOption<wxString>;
using TsPosition = RynJobOptions::TsPosition;
using PauseType = RynJobOptions::PauseType;

const BaseSize<wxSize> UPLOAD_DIALOG_SIZE =
    BaseSize<wxSize>(wxSize(560, 420)).xsmall(wxSize(460, 320));
const BaseSize<int> ADD_FILES_LINK_HEIGHT(28);
constexpr int WORD_LIST_EDITOR_STYLE =
    EDITOR_STYLE_NO_PARAGRAPH_NUMBERS | EDITOR_STYLE_NO_BLOCK_SPACING;
// The file list grows with its files up to this height and scrolls beyond it.
constexpr int SHOWN_ROWS = 5;

/// The option carrying the value, or null.
template <typename Option, typename T>
DropDownOption* optionWith(const DropDownCtrl* dropDown, T value) {
    // An option of another type fails the cast and is passed over. The value comparison also
    // covers a number cast to an enum that no option carries: it matches nothing and the result is
    // null.
    for (DropDownOption* option : dropDown->getOptions()) {
        if (auto* typed = dynamic_cast<Option*>(option); typed && typed->getValue() == value)
            return option;
    }
    return nullptr;
}

// Builds a drop-down ready for use: its parts, its connections and its first state are set up in
// separate steps after the constructor, so a control made without this helper needs the same three
// calls.
DropDownCtrl* makeDropDown(wxWindow* parent, DropDownCtrl::Options options,
                           DropDownOption* selected) {
    auto* dropDown =
        new DropDownCtrl(parent, wxID_ANY, std::move(options), selected, ITEM_HEIGHT_BASE);
    dropDown->createComponents();
    dropDown->connectComponents();
    dropDown->initComponents();
    return dropDown;
}

} // namespace

// Without a client the shared instance is used. The connections come last because the handlers
// work on controls that `createComponents` makes.
RynUploadDlg* RynUploadDlg::create(wxWindow* parent, RynClient* client) {
    auto* dialog = new RynUploadDlg(parent, client ? client : RynClient::getInstance());
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    return dialog;
}

RynUploadDlg::RynUploadDlg(wxWindow* parent, RynClient* client)
    : wxDialog(parent, wxID_ANY, uiText("RYN_JOB_OVERVIEW"), wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT, "dialog"),
      KaDialogBase(this), client(client) {
    setModal(true);
    setCentreAlways(true);
    setCloseOnEscape(true);
    setMoveable(true);
}

// The connections go first, so no event reaches a handler while the word list's project is being
// taken down. The cleanup matters for a dialog destroyed without having passed through
// `beforeClose`.
RynUploadDlg::~RynUploadDlg() {
    disconnectComponents();
    cleanupWordListEditor();
}

void RynUploadDlg::createComponents() {
    wxPanel* content = getContentPanel();
    headingLabel = new KaExtendedLabel(content, uiText("RYN_JOB_OVERVIEW"));
    headingLabel->setFont(FontName::HEADLINE);
    headingLabel->setTextColor(DIALOG_TEXT_CLR);
    addToDragArea(headingLabel);
    closeButton = KaButton::createImageButton(content, 5001, ImageResources::CLOSE_WHITE.get(),
                                              DIALOG_CLOSE_BUTTON_IMAGE_SIZE);
    closeButton->SetToolTip(uiText("CANCEL"));

    filesCaption = createCaptionLabel(uiText("RYN_FILES"));
    // One style object serves all file rows, so `relayout` can throw the rows away and build new
    // ones without making styles each time.
    rowStyles = addStyles(std::make_unique<Styles>());
    rowStyles->setShared(true).setScaledStandardHeight(ITEM_HEIGHT_BASE);
    rowStyles->setExpand(true);
    sizerStyles = addStyles(std::make_unique<Styles>());
    sizerStyles->setScaledSpace(FILTER_ITEM_SPACE_BASE);
    filePanel = new KaCanvasPanel(content, wxID_ANY);
    ScrollBar* vBar = filePanel->getVScrollBar();
    vBar->setReserveSpace(true);
    vBar->Show();
    filePanel->getHScrollBar()->setReserveSpace(false);
    fileCanvas = filePanel->getCanvas();
    fileCanvas->setVirtualToClientWidth(true);
    rowSizer = PaintedBoxSizer::create(sizerStyles, 8, wxVERTICAL, true);
    // `relayout` clears the canvas and then fills this same sizer again, so it has to survive the
    // clearing.
    rowSizer->setDisposable(false);
    fileCanvas->setSizer(rowSizer);
    // Hidden while there are no files; `relayout` shows it as soon as there is one.
    filePanel->Hide();

    auto* link = new PaintedLabel(uiText("RYN_ADD_FILES"), wxString());
    link->setFont(FontName::SMALL);
    link->setForegroundColour(RYN_BG_CLR);
    link->setTextClrHovered(RYN_BG_HOVER_CLR);
    link->getStyles()->setScaledHeight(ADD_FILES_LINK_HEIGHT);
    link->getStyles()->setCursor(wxCursor(wxCURSOR_HAND));
    addFilesLink = wxPGFComponent::create(content, wxID_ANY, link);

    languageCaption = createCaptionLabel(uiText("LANGUAGE"));
    languageDropDown = makeDropDown(content, DropDownCtrl::Options(), nullptr);

    timestampCaption = createCaptionLabel(uiText("RYN_TIMESTAMP"));
    DropDownCtrl::Options tsOptions;
    // The order counts: the first entry is the choice when no preference is stored, and it matches
    // the fallback in `getTimestampPosition`.
    for (const auto& [value, key] :
         {std::pair{TsPosition::END_OF_PARAGRAPH, "RYN_TIMESTAMP_POSITION_END_OF_PARAGRAPH"},
          std::pair{TsPosition::BEGIN_OF_PARAGRAPH, "RYN_TIMESTAMP_POSITION_BEGIN_OF_PARAGRAPH"},
          std::pair{TsPosition::BEGIN_AND_END_OF_PARAGRAPH,
                    "RYN_TIMESTAMP_POSITION_BEGIN_AND_END_OF_PARAGRAPH"},
          std::pair{TsPosition::NOWHERE, "RYN_TIMESTAMP_POSITION_NOWHERE"}})
        tsOptions.push_back(std::make_unique<TsOption>(uiText(key), wxString(), value));
    timestampDropDown = makeDropDown(content, std::move(tsOptions), nullptr);

    pausesCaption = createCaptionLabel(uiText("RYN_PAUSES"));
    DropDownCtrl::Options pauseOptions;
    // Here too the first entry is the default and agrees with the fallback in `getPauseType`.
    for (const auto& [value, key] :
         {std::pair{PauseType::FIX, "RYN_PAUSE_TYPE_FIX"},
          std::pair{PauseType::DOTS_PER_SECOND, "RYN_PAUSE_TYPE_DOTS_PER_SECOND"},
          std::pair{PauseType::NUMBER_PER_SECOND, "RYN_PAUSE_TYPE_NUMBER_PER_SECOND"},
          std::pair{PauseType::NONE, "RYN_PAUSE_TYPE_NONE"}})
        pauseOptions.push_back(std::make_unique<PauseOption>(uiText(key), wxString(), value));
    pauseDropDown = makeDropDown(content, std::move(pauseOptions), nullptr);

    // The stored choices of an earlier run; a missing or unknown number keeps the first ones.
    DropDownOption* ts = timestampDropDown->getOptions().front();
    DropDownOption* pause = pauseDropDown->getOptions().front();
    // Without preferences the first options stay selected. The numbers read here are the enum
    // values `onUploadButton` wrote.
    if (mainPrefs != nullptr) {
        if (mainPrefs->keyExists(PREFID_JOBOPT_TS_POS)) {
            if (DropDownOption* stored = optionWith<TsOption>(
                    timestampDropDown,
                    static_cast<TsPosition>(mainPrefs->GetPrefInt(PREFID_JOBOPT_TS_POS))))
                ts = stored;
        }
        if (mainPrefs->keyExists(PREFID_JOBOPT_PAUSE_TYPE)) {
            if (DropDownOption* stored = optionWith<PauseOption>(
                    pauseDropDown,
                    static_cast<PauseType>(mainPrefs->GetPrefInt(PREFID_JOBOPT_PAUSE_TYPE))))
                pause = stored;
        }
    }
    timestampDropDown->setSelection(ts, false);
    pauseDropDown->setSelection(pause, false);

    wordListCaption = createCaptionLabel(uiText("RYN_WORD_LIST"));
    wordListEditor = new Editor(content, wxID_ANY, Theme::DIALOG_PANEL);
    wordListEditor->setEditorStyle(WORD_LIST_EDITOR_STYLE);
    wordListEditor->setAiImpulseCreationEnabled(false);
    wordListEditor->setAiDialogCreationEnabled(false);
    wordListEditor->setPlaceholder(uiText("RYN_WORD_LIST_HINT"));
    wordListEditor->getScrollBar()->setVerticalPadding(0);
    // Keeps the editor at least two standard rows high; the width is left to the sizer.
    wordListEditor->SetMinSize(wxSize(-1, 2 * ScalingSizes<int>::scale(ITEM_HEIGHT_BASE)));

    // The English text claims no encryption beyond the connection's own; it is kept as it is.
    hintLabel = createCaptionLabel(uiText("RYN_UPLOAD_HINT"));
    hintLabel->setMultiline(true);
    hintLabel->setExpandedBySizer(true);

    uploadButton = createButton(UPLOAD_CODE, uiText("RYN_UPLOAD"), Theme::SERVICE_ACTION);
    setFocusWindowAfterShow(uploadButton);
    // No file has been chosen yet, so the button starts disabled.
    updateUploadButton();
}

// The outer sizer gives the border on the left, top and bottom. The right margin is set row by row
// instead, because rows with a scroll bar need a narrower one than the others.
void RynUploadDlg::layoutComponents() {
    getStyles()->setScaledSize(UPLOAD_DIALOG_SIZE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto addRow = [&](wxWindow* window, int proportion, const BaseSize<int>& right) {
        addScalableBorderItem(column->Add(window, proportion, wxEXPAND | wxRIGHT), right);
    };
    const auto addCaption = [&](KaExtendedLabel* caption) {
        addScalableBorderItem(column->Add(caption, 0, wxEXPAND | wxBOTTOM),
                              DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    };

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(headingLabel, 0, wxALIGN_CENTER_VERTICAL, 0);
    header->AddStretchSpacer(1);
    header->Add(closeButton, 0, wxALIGN_CENTER_VERTICAL, 0);
    // The header's right margin is a spacer inside the row, since its border is already used for
    // the space below it.
    addScalableSpacer(header, ITEM_HEIGHT_BASE);
    addScalableBorderItem(column->Add(header, 0, wxEXPAND | wxBOTTOM), ITEM_HEIGHT_BASE);

    addCaption(filesCaption);
    // The panel reserves room for its vertical scroll bar, so that width is taken off the margin.
    // The file rows then end at the same edge as the controls below. Being the one row with a
    // proportion, the panel would also take spare height, which `relayout` limits.
    addRow(filePanel, 1, ITEM_HEIGHT_BASE - SCROLLBAR_DEFAULT_WIDTH);
    addRow(addFilesLink, 0, ITEM_HEIGHT_BASE);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    addCaption(languageCaption);
    addRow(languageDropDown, 0, ITEM_HEIGHT_BASE);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    addCaption(timestampCaption);
    addRow(timestampDropDown, 0, ITEM_HEIGHT_BASE);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    addCaption(pausesCaption);
    addRow(pauseDropDown, 0, ITEM_HEIGHT_BASE);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    addCaption(wordListCaption);
    // The editor also has a scroll bar at its right, so the margin beside it is reduced by the
    // same width as for the file list.
    auto* editorRow = new wxBoxSizer(wxHORIZONTAL);
    editorRow->Add(wordListEditor, 1, wxEXPAND, 0);
    addScalableSpacer(editorRow, ITEM_HEIGHT_BASE - SCROLLBAR_DEFAULT_WIDTH);
    column->Add(editorRow, 0, wxEXPAND, 0);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);
    addRow(hintLabel, 0, ITEM_HEIGHT_BASE);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);
    addRow(uploadButton, 0, ITEM_HEIGHT_BASE);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(outer->Add(column, 1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM),
                          ITEM_HEIGHT_BASE);
    getContentPanel()->SetSizer(outer);
    addFilesLink->updatePPI();
    updatePPI();
}

void RynUploadDlg::connectComponents() {
    // Without this guard a second call would connect the handlers twice and each click or event
    // would be handled twice.
    if (connected)
        return;
    connected = true;
    using D = RynUploadDlg;
    // The dialog also works without a client: files and options can be chosen, but no languages
    // are filled in and no login events arrive.
    if (client) {
        connections += client->connectRynEvent(RynEvent::LOGGED_IN, &D::onLoggedIn, this);
        connections += client->connectRynEvent(RynEvent::LOGGED_OUT, &D::onLoggedOut, this);
        connections +=
            client->connectRynEvent(RynEvent::LANGUAGE_MODELS_CHANGED, &D::onModelsChanged, this);
    }
    connections +=
        addFilesLink->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &D::onAddFiles, this);
    connections +=
        fileCanvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &D::onRemoveFile, this);
    connections +=
        closeButton->connectKaButtonAction(KaButtonAction::PRESSED, &D::onCloseButton, this);
    connections +=
        uploadButton->connectKaButtonAction(KaButtonAction::PRESSED, &D::onUploadButton, this);
}

void RynUploadDlg::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    connections.clear();
}

// Drops the files and word list of an earlier use, then asks for files before the dialog appears.
// If the choice is cancelled or brings no path, the dialog is not opened and the result is the
// same `CANCEL_CODE` as for a cancelled dialog; the earlier content is gone in that case too.
int RynUploadDlg::chooseFilesAndOpen() {
    clear();
    if (!chooseFiles())
        return CANCEL_CODE;
    return open();
}

// A `fileChooser` that has been set takes the place of the file dialog. The result is true as soon
// as one usable path came back, even if that file was already in the list.
bool RynUploadDlg::chooseFiles() {
    const FileDialogResult result =
        fileChooser ? fileChooser(this)
                    : Files::choseMediaFiles(this, uiText("RYN_SELECT_MEDIA_FILES"));
    if (result.getStatus() != FileDialogResult::OK || !result.hasPaths())
        return false;
    return addFiles(result.getWxPaths());
}

// Adds the paths that are not yet in the list and returns whether a non-empty path was given, not
// whether the list grew. For an empty list, "a.mp3", "" and "a.mp3" again add one entry and return
// true; repeating the call adds nothing and still returns true.
bool RynUploadDlg::addFiles(const wxArrayString& paths) {
    bool any = false;
    for (const wxString& path : paths) {
        if (path.empty())
            continue;
        any = true;
        // The comparison is case-sensitive, so "A.mp3" and "a.mp3" count as two files.
        if (files.Index(path, true) == wxNOT_FOUND)
            files.Add(path);
    }
    // A hidden dialog needs no layout now, as `beforeOpen` does it before showing.
    if (IsShown())
        relayout();
    updateUploadButton();
    return any;
}

void RynUploadDlg::removeFile(const wxString& path) {
    // The match is case-sensitive as in `addFiles`. Since that method stores a path once, removing
    // the found entry removes the file completely.
    const int index = files.Index(path, true);
    if (index == wxNOT_FOUND)
        return;
    files.RemoveAt(index);
    relayout();
    updateUploadButton();
}

// Returns the locale carried by the selected option, not the language name the list shows. The
// result is empty while nothing is selected, for example before any models have been filled in.
std::wstring RynUploadDlg::getLanguage() const {
    auto* option = dynamic_cast<LanguageOption*>(languageDropDown->getSelectedOption());
    return option ? option->getValue().ToStdWstring() : std::wstring();
}

RynJobOptions::TsPosition RynUploadDlg::getTimestampPosition() const {
    auto* option = dynamic_cast<TsOption*>(timestampDropDown->getSelectedOption());
    return option ? option->getValue() : TsPosition::END_OF_PARAGRAPH;
}

RynJobOptions::PauseType RynUploadDlg::getPauseType() const {
    auto* option = dynamic_cast<PauseOption*>(pauseDropDown->getSelectedOption());
    return option ? option->getValue() : PauseType::FIX;
}

// Has two sources: the document while the dialog is open, and the string saved by `beforeClose`
// afterwards. A caller can therefore read the list after `open` has returned, when the temporary
// project no longer exists.
std::string RynUploadDlg::getWordList() const {
    if (wordListText) {
        // Typed characters reach the document once the editor writes its buffer.
        wordListEditor->writeBuffer();
        return Converter::kastr2str(wordListText->getContent());
    }
    return wordList;
}

void RynUploadDlg::clear() {
    files.Clear();
    // Takes the rows away at once; the panel's height and visibility follow with the next
    // `relayout`.
    fileCanvas->clear();
    wordList.clear();
    // Outside an opening there is no project and `cleanupWordListEditor` has already emptied the
    // editor.
    if (wordListProject)
        wordListEditor->clear();
    updateUploadButton();
}

void RynUploadDlg::reset() {
    clear();
    // The languages came from the client's models, so after a logout none stay on offer until
    // `fillModels` runs again.
    languageDropDown->setOptions(DropDownCtrl::Options());
    if (IsShown())
        cancel();
}

// Rebuilds the language list from the client's models and preselects one that fits the language
// preference. If the client has no models yet, the present options stay as they are.
void RynUploadDlg::fillModels() {
    if (!client)
        return;
    const std::vector<RynModel> models = client->getLanguageModels();
    if (models.empty())
        return;
    DropDownCtrl::Options options;
    // The outer loop puts primary models before secondary ones, each group in the client's order.
    // A model of any other category does not get into the list.
    for (const ModelCategory category : {ModelCategory::PRIMARY, ModelCategory::SECONDARY}) {
        for (const RynModel& model : models) {
            if (model.getModelCategory() == category)
                options.push_back(std::make_unique<LanguageOption>(
                    Converter::kastr2wxstr(model.getLanguage()), wxString(),
                    Converter::kastr2wxstr(model.getLocale())));
        }
    }
    DropDownOption* selected = nullptr;
    // The underscore makes the whole language code match: "de" gives "de_", which fits "de_DE" but
    // not a locale that merely begins with the same two letters. With no preference the prefix is
    // just "_", which fits no usual locale, and the first option is taken.
    const wxString prefix =
        (mainPrefs != nullptr ? mainPrefs->GetPref(PREFID_LANGUAGE) : wxString()) + "_";
    for (const auto& option : options) {
        // The static cast is valid because the loop above put nothing but `LanguageOption` objects
        // into this list.
        if (static_cast<LanguageOption*>(option.get())->getValue().StartsWith(prefix)) {
            selected = option.get();
            break;
        }
    }
    if (!selected && !options.empty())
        selected = options.front().get();
    // Moving the container hands over the owning pointers, not the objects, so `selected` still
    // points to a live option in the next line.
    languageDropDown->setOptions(std::move(options));
    languageDropDown->setSelection(selected, false);
}

// Has to follow each change of `files`, since nothing else keeps the button in step with the list.
void RynUploadDlg::updateUploadButton() {
    uploadButton->Enable(!files.IsEmpty());
}

// Rebuilds the file rows from `files` and fits the dialog to the new height. The rows are made
// anew each time, so a pointer to a painted row is invalid after this call.
void RynUploadDlg::relayout() {
    // Holds back painting until the method returns, so the cleared list and the intermediate sizes
    // are not seen.
    wxWindowUpdateLocker freeze(getContentPanel());
    // The width is fixed by the styles, so `Fit` below is left to adapt the height.
    getContentPanel()->SetMinSize(wxSize(getStyles()->getWidth(), -1));
    addFilesLink->updatePPI();
    filePanel->Show(!files.IsEmpty());
    // Read before the rows are cleared, because the position has to be put back once the list is
    // rebuilt.
    const wxPoint scrolled = filePanel->getScrollPos();
    fileCanvas->clear();
    if (!files.IsEmpty()) {
        for (const wxString& path : files)
            rowSizer->addPainted(new PaintedRynFile(rowStyles, true, path));
        filePanel->layout();
        const int rowHeight = ScalingSizes<int>::scale(ITEM_HEIGHT_BASE + FILTER_ITEM_SPACE_BASE);
        // Two files give a height of two rows, eight files give five rows and a list that scrolls.
        const int rows = std::min<int>(SHOWN_ROWS, static_cast<int>(files.GetCount()));
        // Equal minimum and maximum heights pin the list to exactly these rows; otherwise the
        // panel could be squeezed or stretched by the sizer.
        fileCanvas->SetMinSize(wxSize(-1, rows * rowHeight));
        fileCanvas->SetMaxSize(wxSize(-1, rows * rowHeight));
        filePanel->SetMinSize(wxSize(-1, rows * rowHeight));
        filePanel->SetMaxSize(wxSize(-1, rows * rowHeight));
    }
    KaDialogBase::relayout();
    Fit();
    // Scrolling back waits until the panel has its final size, so that removing a file far down
    // the list does not jump to the top.
    if (!files.IsEmpty())
        filePanel->scroll(scrolled);
    Refresh();
}

// Gives the editor a fresh temporary project with one empty text. The project of an earlier
// opening is removed first, so at most one exists per dialog. The saved `wordList` is not loaded
// into it: each opening starts with an empty word list.
void RynUploadDlg::prepareWordListEditor() {
    cleanupWordListEditor();
    wordListProject = ProjectRegistry::create(ProjectType::TEMP);
    wordListText = DocumentRegistry::createText(kastr(), wordListProject);
    DocumentRegistry::insert(wordListText, 1, wordListProject, false);
    wordListEditor->clear();
    wordListEditor->setCustomProject(wordListProject);
    wordListEditor->addText(wordListText);
    wordListEditor->getModel().initCaretPosition();
    wordListEditor->renderAll(true, kastr());
}

// Takes the temporary project down and leaves both references null. Opening, closing and
// destroying all call it, so a call without a project does nothing.
void RynUploadDlg::cleanupWordListEditor() {
    if (!wordListProject)
        return;
    // The editor lets go of the text and the project before they are removed; otherwise it would
    // still refer to a project the registry no longer has.
    if (wordListEditor) {
        wordListEditor->clear();
        wordListEditor->setCustomProject(nullptr);
    }
    wordListText.reset();
    ProjectRegistry::remove(wordListProject);
    wordListProject.reset();
}

// The editor's text and the languages are prepared before `relayout`, so the dialog is measured
// with the content it will show. Filling the models here also covers those that arrived before
// this opening.
void RynUploadDlg::beforeOpen() {
    wordListEditor->resetZoomToKaTextCtrl();
    prepareWordListEditor();
    fillModels();
    setFocusWindowAfterShow(uploadButton);
    relayout();
    updateUploadButton();
}

void RynUploadDlg::beforeClose() {
    // Characters still in the editor's buffer have to reach the document before its content is
    // copied, and the copy has to be made before the cleanup drops the document.
    if (wordListText)
        wordListEditor->writeBuffer();
    if (wordListText)
        wordList = Converter::kastr2str(wordListText->getContent());
    cleanupWordListEditor();
}

SlotResult RynUploadDlg::onLoggedIn(RynEventSlotData) {
    fillModels();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynUploadDlg::onLoggedOut(RynEventSlotData) {
    reset();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynUploadDlg::onModelsChanged(RynEventSlotData) {
    // The list is rebuilt after the delivery of this event has returned, not in the middle of it.
    SafeCallAfter(CallAfterTarget<RynUploadDlg>(this),
                  [](RynUploadDlg& dialog) { dialog.fillModels(); });
    return SlotResult::NEXT_SLOT;
}

SlotResult RynUploadDlg::onAddFiles(KaCanvasActionSlotData) {
    if (chooseFiles())
        relayout();
    updateUploadButton();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynUploadDlg::onRemoveFile(KaCanvasActionSlotData) {
    // The handler receives clicks from the whole canvas, so it first checks that the click hit a
    // row's remove area; other clicks pass without effect.
    const PaintedScope& scope = fileCanvas->getLeftClickScope();
    if (scope.isEmpty() || scope.getId() != REMOVE_SCOPE)
        return SlotResult::NEXT_SLOT;
    auto* row = dynamic_cast<PaintedRynFile*>(scope.getReference().getPainted());
    if (row) {
        // The row goes with the re-layout: its path is copied first.
        const wxString path = row->getFile();
        removeFile(path);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult RynUploadDlg::onCloseButton(KaButtonActionSlotData) {
    cancel();
    return SlotResult::NEXT_SLOT;
}

// The timestamp and pause choices are stored here and not on cancelling, so a cancelled dialog
// leaves the remembered ones untouched. They are saved as the numbers of their enum values, so
// renumbering those enums would change what an already stored preference means.
SlotResult RynUploadDlg::onUploadButton(KaButtonActionSlotData) {
    if (mainPrefs != nullptr) {
        mainPrefs->ChangePref(PREFID_JOBOPT_TS_POS, static_cast<int>(getTimestampPosition()));
        mainPrefs->ChangePref(PREFID_JOBOPT_PAUSE_TYPE, static_cast<int>(getPauseType()));
    }
    close(UPLOAD_CODE);
    return SlotResult::NEXT_SLOT;
}
