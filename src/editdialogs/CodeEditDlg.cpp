/*
 * Edits one code with two different timings: the typed name becomes a command when the base class
 * asks for the rename, while a colour picked through the swatch becomes a command at once. The
 * swatch's background colour is itself the record of the shown colour. Registry callbacks bring
 * changes made elsewhere back into the fields and cancel the editing when the code goes.
 */
#include "editdialogs/CodeEditDlg.h"

#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "editdialogs/ColourDlg.h"
#include "editor/Editor.h"
#include "gui/GuiConverter.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/Styles.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

CodeEditDlg::CodeEditDlg(const wxColour& colour, wxTopLevelWindow* parent)
    : NameEditDlg(parent, DIALOG_ID, Behaviour{}) {
    createComponents();
    setSelectedClr(colour);
    layoutComponents(swatch);
    updatePPI();
    connectComponents();
    // Observing starts after the widgets exist, because the callbacks write into the name field
    // and the swatch.
    codeRegistration = CodeRegistry::enregisterObserver(this, true);
    createTabOrder();
    Show(false);
}

CodeEditDlg::~CodeEditDlg() {
    // The registrations before the windows, in the order they were made.
    disconnectComponents();
    codeRegistration.reset();
    code.reset();
}

void CodeEditDlg::createComponents() {
    createNameCaption(uiText("CODE"));
    createNameField(NAME_FIELD_ID);
    swatch = KaButton::createColorButton(getContentPanel(), SWATCH_ID, Theme::NO_THEME);
    swatch->getStyles()->setScaledWidth(COLOR_BAR_WIDTH_BASE);
    swatch->InvalidateBestSize();
    createCommentComponents();
    createOkButton();
}

// Gives the order swatch, name, comment, OK. Each window is placed behind the one before it, and
// without this the name field, created first, would come before the swatch.
void CodeEditDlg::createTabOrder() {
    nameField->MoveAfterInTabOrder(swatch);
    commentEditor->MoveAfterInTabOrder(nameField);
    okButton->MoveAfterInTabOrder(commentEditor);
}

void CodeEditDlg::setCode(const std::shared_ptr<Code>& value) {
    // Clearing first means that a null code leaves empty fields and a white swatch.
    clear();
    code = value;
    if (!code)
        return;
    fillFields(code->getName(), code.get());
    setSelectedClr(GuiConverter::toWxColour(code->getColour()));
}

void CodeEditDlg::clear() {
    code.reset();
    clearFields();
    setSelectedClr(*wxWHITE);
}

wxColour CodeEditDlg::getSelectedClr() const {
    return swatch->getStyles()->getBackgroundColor();
}

void CodeEditDlg::setSelectedClr(const wxColour& colour) {
    // Fill and border share one colour in each state, the plain colour normally and the hover
    // shade when focused or hovered, so the border does not stand out.
    const wxColour hover = GuiUtils::getHoverClr(colour);
    swatch->getStyles()
        ->setBackgroundColor(colour)
        .setBorderColor(colour)
        .setBackgroundColorFocused(hover)
        .setBackgroundColorHovered(hover)
        .setBorderColorFocused(hover)
        .setBorderColorHovered(hover);
    swatch->setHasFocus(false);
    swatch->Refresh();
}

void CodeEditDlg::selectClr() {
    if (!code)
        return;
    // This second owner keeps the code alive while the picker is open, even if the member is reset
    // meanwhile, and allows the check below that the same code is still shown.
    const std::shared_ptr<Code> shown = code;
    const wxColour current = GuiConverter::toWxColour(shown->getColour());
    ColourDlg picker(this, wxGetMousePosition(), current);
    swatch->setMouseOver(false);
    if (picker.open(wxDefaultPosition) == wxID_CANCEL)
        return;
    const wxColour chosen = picker.getSelectedClr();
    // An unchanged colour ends here, so no command is run that would change nothing.
    if (!chosen.IsOk() || chosen == current)
        return;
    // The code may have been deleted while the picker was open.
    if (code != shown || !CodeRegistry::isRegistered(shown.get()))
        return;
    Command::execute(CodeCommand::createChangeCodeColorCommand(
        shown, GuiConverter::toCoreColour(chosen), false));
    setSelectedClr(chosen);
    Refresh();
}

kastr CodeEditDlg::getEntityName() const {
    return code->getName();
}

void CodeEditDlg::renameEntity(const kastr& name) const {
    Command::execute(CodeCommand::createRenameCodeCommand(code, name));
}

bool CodeEditDlg::onOtherButton(int id) {
    if (id != SWATCH_ID)
        return false;
    selectClr();
    return true;
}

void CodeEditDlg::afterUpdateCode(Code* changed, Code::Property property) {
    if (!code || changed != code.get())
        return;
    // The new name replaces whatever has been typed in the field so far.
    if (property == Code::NAME)
        nameField->changeValue(Converter::kastr2wxstr(code->getName()));
    else if (property == Code::COLOUR)
        setSelectedClr(GuiConverter::toWxColour(code->getColour()));
}

void CodeEditDlg::beforeDeleteCode(Code* deleted) {
    // Only the shown code or a code whose deletion takes it along ends the editing.
    if (!code || !deleted)
        return;
    // With A above B above the shown code C, deleting A, B or C cancels; deleting a child of C
    // does not.
    if (deleted == code.get() || code->isDescendantOf(deleted))
        cancel();
}
