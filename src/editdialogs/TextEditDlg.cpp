/*
 * Edits a text's title, comment, time offset and media file in one dialog. On OK, once both fields
 * have validated, title and offset are changed by commands; the media buttons act at once, without
 * waiting for OK. `setText` fills the fields, and `afterUpdateDocument` later refreshes the field
 * whose property changed. The shared `text` pointer links these paths and is null while nothing is
 * edited. The constructor builds everything and registers as document observer last.
 */
#include "editdialogs/TextEditDlg.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "dialogs/MessageDlg.h"
#include "editdialogs/AutomaticFunctionsInfos.h"
#include "editor/Editor.h"
#include "filedialogs/Files.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "mediagui/MediaAssignment.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/TimeOffset.h"

#include <wx/filefn.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

const BaseSize<int> TEXT_DIALOG_HEIGHT_BASE(365);
const BaseSize<int> ROW_SPACE_BASE(5);
const BaseSize<int> ERROR_LINE_HEIGHT_BASE(20);

/// The part after the last "/" or "\": paths stored by projects made on other systems use the
/// backslash.
wxString fileNameOf(const wxString& path) {
    // For `C:\media\a.wav` the last separator is at index 8, so `Mid(9)` gives `a.wav`. A path
    // without a separator is returned whole, and one ending in a separator gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return slash == wxString::npos ? path : path.Mid(slash + 1);
}

} // namespace

TextEditDlg::TextEditDlg(wxTopLevelWindow* parent)
    : NameEditDlg(parent, DIALOG_ID, NameEditDlg::Behaviour{}) {
    createNameCaption(uiText("TEXT"));
    createNameField(TITLE_FIELD_ID);
    createCommentComponents();
    commentEditor->getScrollBar()->setPickerClr(COMMENT_EDITOR_SCROLLBAR_CLR);
    // Must come before `layoutComponents`, which calls `addExtraRows` and there places these
    // controls. The virtual call reaches this class's version because the constructor of
    // `TextEditDlg` itself is running.
    createExtraComponents();
    createOkButton();
    layoutComponents();
    // Replaces the base height of 300 that `layoutComponents` has just set; 365 makes room for the
    // offset and media rows.
    getStyles()->setScaledHeight(TEXT_DIALOG_HEIGHT_BASE);
    updateMode();
    connectComponents();
    // Both events validate, so the error line follows the typing and not just the OK button.
    Bind(wxEVT_TEXT, &TextEditDlg::onTimeOffsetChange, this, TIME_OFFSET_FIELD_ID);
    Bind(wxEVT_TEXT_ENTER, &TextEditDlg::onTimeOffsetChange, this, TIME_OFFSET_FIELD_ID);
    createTabOrder();
    updatePPI();
    Show(false);
    // Comes last, so that no document callback arrives before the controls it fills exist.
    documentRegistration = DocumentRegistry::enregisterObserver(this, true);
}

TextEditDlg::~TextEditDlg() {
    disconnectComponents();
    documentRegistration.reset();
    // The popup was created with the parent from `resolveDialogParent`, not inside the content
    // panel, so it is destroyed here explicitly. The trigger goes first, while the info button
    // still exists.
    if (infoPopup) {
        infoPopup->removeTrigger();
        infoPopup->Destroy();
    }
    text.reset();
}

void TextEditDlg::createExtraComponents() {
    wxWindow* content = getContentPanel();
    mediaRow = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    timeOffsetRow = new wxPanel(content, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    timeOffsetCaption = createCaptionLabel(uiText("TIME_OFFSET"));
    timeOffsetField = new KaTextCtrl(timeOffsetRow, TIME_OFFSET_FIELD_ID, wxString(),
                                     wxTE_PROCESS_ENTER | wxBORDER_NONE);
    timeOffsetField->setHeightBase(BUTTON_HEIGHT_BASE);
    timeOffsetField->setBorder(240);
    timeOffsetField->setEnterOnFocusLost(true);
    timeOffsetField->textCtrl->SetHint(ZERO_OFFSET);
    timeOffsetField->changeValue(ZERO_OFFSET);
    infoButton = KaButton::createImageButton(timeOffsetRow, wxID_ANY, ImageResources::INFO_DARK,
                                             BUTTON_DEFAULT_IMAGE_SIZE);
    infoPopup = new AutomaticFunctionsInfos(KaDialogBase::resolveDialogParent(this));
    infoPopup->addInfo(uiText("TIME_OFFSET_INFO_TITLE"), uiText("TIME_OFFSET_INFO_DETAIL"));
    infoPopup->setTrigger(infoButton, true, wxALIGN_RIGHT, wxTOP);
    errorLine = new KaExtendedLabel(content, " ");
    errorLine->setFont(FontName::FILTER_LABEL);
    errorLine->setTextColor(DIALOG_VALIDATION_ERROR_CLR);
    errorLine->setMaxLines(1);
    errorLine->setExpandedBySizer(true);
    mediaCaption = createCaptionLabel(uiText("MEDIA_PATH"));
    mediaLabel = new KaExtendedLabel(mediaRow, wxString());
    mediaLabel->setFont(FontName::BUTTON);
    changeMediaButton = KaButton::createImageButton(
        mediaRow, CHANGE_MEDIA_ID, ImageResources::PENCIL_DARK, BUTTON_DEFAULT_IMAGE_SIZE);
    removeMediaButton = KaButton::createImageButton(
        mediaRow, REMOVE_MEDIA_ID, ImageResources::DELETE_RED, BUTTON_DEFAULT_IMAGE_SIZE);
    removeMediaButton->Hide();
}

void TextEditDlg::addExtraRows(wxBoxSizer* column) {
    auto* offsetRow = new wxBoxSizer(wxHORIZONTAL);
    offsetRow->Add(timeOffsetField, 1, wxEXPAND);
    addScalableBorderItem(
        offsetRow->Add(infoButton, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN | wxLEFT),
        ROW_SPACE_BASE);
    timeOffsetRow->SetSizer(offsetRow);
    auto* mediaSizer = new wxBoxSizer(wxHORIZONTAL);
    addScalableBorderItem(mediaSizer->Add(mediaLabel, 1, wxALIGN_CENTER_VERTICAL | wxLEFT),
                          ROW_SPACE_BASE);
    // The space stays reserved while the remove button is hidden, so the label keeps its width and
    // the pencil its place when a file is assigned or removed.
    addScalableBorderItem(
        mediaSizer->Add(removeMediaButton, 0,
                        wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN | wxLEFT | wxRIGHT),
        ROW_SPACE_BASE);
    addScalableBorderItem(
        mediaSizer->Add(changeMediaButton, 0, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN | wxRIGHT),
        ROW_SPACE_BASE);
    mediaRow->SetSizer(mediaSizer);

    addScalableBorderItem(column->Add(timeOffsetCaption, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    column->Add(timeOffsetRow, 0, wxEXPAND);
    addScalableBorderItem(column->Add(errorLine, 0, wxEXPAND | wxBOTTOM), DIALOG_ROW_SPACE_BASE);
    addScalableBorderItem(column->Add(mediaCaption, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    addScalableBorderItem(column->Add(mediaRow, 0, wxEXPAND | wxBOTTOM), DIALOG_ROW_SPACE_BASE);
}

void TextEditDlg::updateMode() {
    mediaRow->SetBackgroundColour(TEXTCTRL_BG_CLR);
    mediaLabel->SetBackgroundColour(TEXTCTRL_BG_CLR);
    mediaLabel->setTextColor(TEXTCTRL_TEXT_CLR);
    for (KaButton* button : {changeMediaButton, removeMediaButton})
        button->getStyles()->setBackgroundColor(TEXTCTRL_BG_CLR);
    // The offset row and info button take the content panel's colour, so the button appears to
    // stand beside its field, while the two media buttons blend into theirs.
    timeOffsetRow->SetBackgroundColour(getContentPanel()->GetBackgroundColour());
    infoButton->getStyles()->setBackgroundColor(getContentPanel()->GetBackgroundColour());
}

void TextEditDlg::createTabOrder() {
    // Each window is put behind the one placed just before, so the calls must keep this order:
    // name, comment, offset row, media row, OK.
    commentEditor->MoveAfterInTabOrder(nameField);
    timeOffsetRow->MoveAfterInTabOrder(commentEditor);
    mediaRow->MoveAfterInTabOrder(timeOffsetRow);
    okButton->MoveAfterInTabOrder(mediaRow);
}

void TextEditDlg::setText(const std::shared_ptr<Text>& value) {
    clear();
    text = value;
    if (!text)
        return;
    fillFields(text->getName(), text.get());
    timeOffsetField->changeValue(TimeOffset::toString(text->getTimeOffset()));
    setTimeOffsetErrorText(wxString());
    setMediaString(Converter::kastr2wxstr(text->getMediaFile()));
    // A focus request for the field that holds the focus would only run the toolkit's focus
    // handling again (a tenth of the whole call for a long comment): it goes out only while the
    // focus is elsewhere; the caret goes to the start either way.
    if (wxWindow::FindFocus() == nameField->textCtrl)
        nameField->textCtrl->SetSelection(0, 0);
    else
        nameField->setFocus(false);
}

void TextEditDlg::clear() {
    text.reset();
    setMediaString(wxString());
    clearFields();
    timeOffsetField->changeValue(ZERO_OFFSET);
    setTimeOffsetErrorText(wxString());
}

void TextEditDlg::setMediaString(const wxString& path) {
    // The label shows just the file name; the full path stays in the tooltip and in `mediaString`,
    // which later serves the file chooser and the relabelling in `updateSizes`.
    mediaLabel->setLabel(fileNameOf(path), false);
    mediaLabel->SetToolTip(path);
    removeMediaButton->Show(!path.empty());
    mediaString = path;
    // The row keeps its height whatever it shows: laying out the row is enough, and the comment
    // editor beside it is not measured again.
    mediaRow->Layout();
}

void TextEditDlg::updateSizes() {
    NameEditDlg::updateSizes();
    if (!mediaRow || !changeMediaButton || !mediaLabel)
        return;
    // The button's best size sets the row height, so the row scales with the button. Width -1
    // leaves the minimum width open, and `SetSize` keeps the current width.
    const int height = changeMediaButton->GetBestSize().y;
    mediaRow->SetMinSize(wxSize(-1, height));
    mediaRow->SetSize(wxSize(mediaRow->GetSize().x, height));
    if (!mediaString.empty())
        mediaLabel->setLabel(fileNameOf(mediaString), true);
    Layout();
    Refresh();
}

void TextEditDlg::setTimeOffsetErrorText(const wxString& message) {
    // A blank stands for no message, the same text the label was created with, so the line is
    // never quite empty.
    errorLine->setLabel(message.empty() ? wxString(" ") : wxString(L"\u2717 ") + message);
    errorLine->Refresh();
}

bool TextEditDlg::validateTimeOffset() {
    const bool valid = TimeOffset::parse(timeOffsetField->GetValue()).has_value();
    setTimeOffsetErrorText(valid ? wxString() : uiText("TIME_OFFSET_INVALID"));
    return valid;
}

void TextEditDlg::validateAndOk() {
    const bool titleValid = nameField->textCtrl->Validate();
    // Both checks run before the decision, so a bad offset gets its error line even when the name
    // is empty too. With both wrong, the box reports the name and the focus goes there; the box
    // reports the offset once the name is right.
    const bool offsetValid = validateTimeOffset();
    if (titleValid && offsetValid) {
        ok();
        return;
    }
    MessageDlg::notify(
        this, titleValid ? uiText("TIME_OFFSET_INVALID") : uiText("NAME_VALIDATION_FAILED"),
        wxString());
    refocus(titleValid ? timeOffsetField : nameField);
}

bool TextEditDlg::isEnterField(const wxWindow* focus) const {
    // Adds the offset field; in the comment editor Return stays a normal key because that window
    // is not listed here.
    return NameEditDlg::isEnterField(focus) || (focus && focus == timeOffsetField->textCtrl);
}

kastr TextEditDlg::getEntityName() const {
    return text->getName();
}

void TextEditDlg::renameEntity(const kastr& name) const {
    Command::execute(DocumentCommand::createSetTitleCommand(text, name));
}

void TextEditDlg::beforeOk() {
    // The rename comes first and the offset second, as separate commands, so changing both gives
    // two commands. A title change event refreshes just the name field, so the typed offset is
    // still there to be read.
    NameEditDlg::beforeOk();
    updateTimeOffset();
}

void TextEditDlg::updateTimeOffset() const {
    const std::optional<int32_t> offset = TimeOffset::parse(timeOffsetField->GetValue());
    // Compares parsed values, not texts, so another spelling of the same offset runs no command.
    // The null and empty checks stand first because the last test dereferences both.
    if (!text || !offset || *offset == text->getTimeOffset())
        return;
    Command::execute(DocumentCommand::createSetTimeOffsetCommand(text, *offset));
}

bool TextEditDlg::onOtherButton(int id) {
    if (id == CHANGE_MEDIA_ID) {
        openFileDialog();
        return true;
    }
    if (id == REMOVE_MEDIA_ID) {
        removeMedia();
        return true;
    }
    return false;
}

void TextEditDlg::openFileDialog() {
    if (!text)
        return;
    // A second owner keeps this text alive while the chooser is open, and lets the check below
    // notice that `text` was cleared or replaced meanwhile.
    const std::shared_ptr<Text> edited = text;
    const wxString path = Files::choseMediaFile(this, mediaString);
    // Nothing when the chooser was cancelled or the text went while it was open.
    if (path.empty() || text != edited)
        return;
    // A folder is no media file; it is refused with a word instead of being assigned.
    if (wxDirExists(path)) {
        MessageDlg::notify(this, wxString::Format(uiText("MEDIA_PATH_IS_FOLDER"),
                                                  messageUserText(fileNameOf(path))));
        return;
    }
    setMediaString(path);
    MediaAssignment::assignMedia(this, edited, Converter::wxstr2kastr(path));
}

void TextEditDlg::removeMedia() {
    if (!text)
        return;
    setMediaString(wxString());
    Command::execute(DocumentCommand::createSetMediaCommand(text, kastr()));
    Refresh();
}

void TextEditDlg::onTimeOffsetChange(wxCommandEvent& event) {
    validateTimeOffset();
    event.Skip();
}

void TextEditDlg::afterUpdateDocument(const DocumentChangeEvent& event) {
    // Only the edited text's own changes refresh the fields; another document's change leaves
    // what the user typed.
    if (!text || event.getDocument() != text.get())
        return;
    // Each property updates its own field alone: after a title change from elsewhere, an offset
    // typed but not yet confirmed stays.
    switch (event.getProperty()) {
    case DocumentProperty::TITLE:
        nameField->changeValue(Converter::kastr2wxstr(text->getName()));
        break;
    case DocumentProperty::TIME_OFFSET:
        timeOffsetField->changeValue(TimeOffset::toString(text->getTimeOffset()));
        // `changeValue` sends no text event, so `onTimeOffsetChange` does not run and an old error
        // message has to be removed here.
        setTimeOffsetErrorText(wxString());
        break;
    case DocumentProperty::MEDIA:
        setMediaString(Converter::kastr2wxstr(text->getMediaFile()));
        break;
    default:
        break;
    }
}

void TextEditDlg::beforeDeleteDocument(Document* document) {
    // Only the edited text's deletion ends the editing; a memo or another text may go.
    if (text && document == text.get())
        cancel();
}
