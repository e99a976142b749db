/*
 * Edits one shortcut's abbreviation and replacement, addressed by id rather than by a held object.
 * `setMnemonicId` copies both texts into the fields; the button and the Return key both lead to
 * `ok`, and the shell's `beforeOk` hook then compares the fields with the list and runs at most
 * one change command. The constructor does the whole building, so `create` just allocates.
 */
#include "editdialogs/MnemonicEditDlg.h"

#include "commands/Command.h"
#include "commands/MnemonicCommand.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "data/Mnemonics.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/Styles.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

const BaseSize<int> MNEMONIC_DIALOG_WIDTH_BASE(320);

} // namespace

// The order is fixed: the layout places the controls made in the first step, and the key handler
// is connected last so that the child windows already exist.
MnemonicEditDlg::MnemonicEditDlg(wxTopLevelWindow* parent) : KaManagerDialog(parent, DIALOG_ID) {
    createComponents();
    layoutComponents();
    connectComponents();
    Show(false);
}

MnemonicEditDlg* MnemonicEditDlg::create(wxTopLevelWindow* parent) {
    return new MnemonicEditDlg(parent);
}

void MnemonicEditDlg::createComponents() {
    abbreviationCaption = createCaptionLabel(uiText("MNEMONIC"));
    abbreviationField = createTextCtrl(ABBREVIATION_ID);
    replacementCaption = createCaptionLabel(uiText("MNEMONIC_REPLACEMENT"));
    replacementField = createTextCtrl(REPLACEMENT_ID);
    okButton = static_cast<KaButton*>(createCloseButton());
}

void MnemonicEditDlg::layoutComponents() {
    getStyles()->setScaledWidth(MNEMONIC_DIALOG_WIDTH_BASE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(column->Add(abbreviationCaption, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    addScalableBorderItem(column->Add(abbreviationField, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_ROW_SPACE_BASE);
    addScalableBorderItem(column->Add(replacementCaption, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    addScalableBorderItem(column->Add(replacementField, 0, wxEXPAND | wxBOTTOM),
                          DIALOG_ROW_SPACE_BASE);
    finishLayout(column, okButton);
    updatePPI();
}

void MnemonicEditDlg::connectComponents() {
    Bind(wxEVT_BUTTON, &MnemonicEditDlg::onButton, this, CLOSE_BUTTON_ID);
    GuiUtils::connectRecursive(this, this, wxID_ANY, wxEVT_KEY_DOWN, &MnemonicEditDlg::onKey);
}

void MnemonicEditDlg::setMnemonicId(int id) {
    // Emptying first also sets the id to -1, so the new id has to be stored after it.
    clear();
    mnemonicId = id;
    const Mnemonics& mnemonics = Mnemonics::getInstance();
    abbreviationField->changeValue(Converter::kastr2wxstr(mnemonics.getMnemonic(id)));
    replacementField->changeValue(Converter::kastr2wxstr(mnemonics.getText(id)));
    abbreviationField->setFocus(false);
}

void MnemonicEditDlg::clear() {
    mnemonicId = -1;
    abbreviationField->reset();
    replacementField->reset();
}

int MnemonicEditDlg::getDefaultPositionOffset() const {
    // Adds up nested positions: with the content panel at y 10, the field at y 40 inside it and 24
    // high, the result is 10 + 40 + 12 = 62.
    return getContentPanel()->GetPosition().y + abbreviationField->GetPosition().y +
           abbreviationField->GetSize().y / 2;
}

void MnemonicEditDlg::beforeOk() {
    updateMnemonic();
}

void MnemonicEditDlg::updateMnemonic() const {
    // A shortcut removed meanwhile is not brought back.
    const std::optional<Mnemonic> shown = Mnemonics::getInstance().findMnemonic(mnemonicId);
    if (!shown)
        return;
    const kastr abbreviation = Converter::wxstr2kastr(abbreviationField->GetValue());
    const kastr text = Converter::wxstr2kastr(replacementField->GetValue());
    // Either text may differ alone; the command then carries both, the unchanged one as it stands
    // in its field.
    if (abbreviation == shown->getAbbreviation() && text == shown->getText())
        return;
    Command::execute(MnemonicCommand::createChangeMnemonicCommand(mnemonicId, abbreviation, text));
}

void MnemonicEditDlg::onButton(wxCommandEvent&) {
    ok();
}

void MnemonicEditDlg::onKey(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool enter = code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
    wxWindow* focus = wxWindow::FindFocus();
    // The focus is compared with the inner `textCtrl`, the window that really holds it, not with
    // the wrapper. Return on the OK button, or together with Ctrl, Alt or Shift, falls through to
    // `Skip` and keeps its usual handling.
    if (enter && !event.HasAnyModifiers() && !event.ShiftDown() && !event.MetaDown() &&
        (focus == abbreviationField->textCtrl || focus == replacementField->textCtrl)) {
        ok();
        return;
    }
    event.Skip();
}
