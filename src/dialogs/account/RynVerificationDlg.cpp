#include "dialogs/account/RynVerificationDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/account/AccountDialogSupport.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/Styles.h"
#include "pgf/wxPGFComponent.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

const BaseSize<int> VERIFICATION_DIALOG_WIDTH = BaseSize<int>(560).xsmall(460);

} // namespace

RynVerificationDlg* RynVerificationDlg::create(wxTopLevelWindow* parent) {
    auto* dialog = new RynVerificationDlg(parent);
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    return dialog;
}

RynVerificationDlg::RynVerificationDlg(wxTopLevelWindow* parent)
    : wxDialog(parent, wxID_ANY, uiText("RYN_ACCOUNT"), wxDefaultPosition, wxDefaultSize,
               accountdlg::dialogStyle(), "dialog"),
      KaDialogBase(this) {
    accountdlg::applyDialogSettings(*this);
}

RynVerificationDlg::~RynVerificationDlg() {
    disconnectComponents();
}

void RynVerificationDlg::createComponents() {
    wxPanel* content = getContentPanel();
    closeButton = accountdlg::createCloseButton(content);
    sentCaption = createCaptionLabel(uiText("RYN_EMAIL_SENT"));
    addressLabel = createCaptionLabel(wxString());
    codeCaption = createCaptionLabel(uiText("RYN_REQUEST_CODE"));
    codeField = createTextCtrl(CODE_FIELD_ID);
    codeField->setEnterOnFocusLost(false);
    codeField->textCtrl->SetValidator(NonEmptyValidator());
    confirmButton =
        createButton(CONFIRM_BUTTON_ID, uiText("RYN_DO_CONFIRM"), Theme::SERVICE_ACTION);
    resendLink = accountdlg::createLink(content, wxID_ANY, uiText("RYN_RESEND_CODE"),
                                        MANAGER_HEADLINE_TEXT_CLR, *wxWHITE);
}

void RynVerificationDlg::layoutComponents() {
    titleLabel = accountdlg::createTitleLabel(*this, uiText("RYN_ACCOUNT"));
    getStyles()->setScaledWidth(VERIFICATION_DIALOG_WIDTH);
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(
        column->Add(accountdlg::createHeaderRow(titleLabel, closeButton), 0, wxEXPAND | wxBOTTOM),
        ITEM_HEIGHT_BASE);
    addScalableBorderItem(column->Add(sentCaption, 0, wxEXPAND | wxBOTTOM), DIALOG_ROW_SPACE_BASE);
    addScalableBorderItem(column->Add(addressLabel, 0, wxEXPAND | wxBOTTOM), ITEM_HEIGHT_BASE);
    addScalableBorderItem(column->Add(codeCaption, 0, wxEXPAND | wxBOTTOM), DIALOG_ROW_SPACE_BASE);
    addScalableBorderItem(column->Add(codeField, 0, wxEXPAND | wxBOTTOM), DIALOG_ROW_SPACE_BASE);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(confirmButton, 1, wxEXPAND, 0);
    column->Add(buttonRow, 0, wxEXPAND, 0);
    addScalableSpacer(column, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    auto* resendRow = new wxBoxSizer(wxHORIZONTAL);
    resendRow->AddStretchSpacer(1);
    resendRow->Add(resendLink, 0, 0, 0);
    column->Add(resendRow, 0, wxEXPAND, 0);
    getContentPanel()->SetSizer(column);
    setPadding(ITEM_HEIGHT_BASE);
    resendLink->updatePPI();
    updatePPI();
}

void RynVerificationDlg::connectComponents() {
    if (connected)
        return;
    connected = true;
    Bind(wxEVT_BUTTON, &RynVerificationDlg::onConfirmationButton, this, CONFIRM_BUTTON_ID);
    Bind(wxEVT_TEXT_ENTER, &RynVerificationDlg::onEnterPressed, this);
    codeField->textCtrl->Bind(wxEVT_TEXT, &RynVerificationDlg::onCodeChanged, this);
    connections += RynClient::getInstance()->connectRynEvent(
        RynEvent::LOGGED_OUT, &RynVerificationDlg::onLoggedOut, this);
    connections += resendLink->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                     &RynVerificationDlg::onResend, this);
    connections += closeButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                      &RynVerificationDlg::onCloseButton, this);
}

void RynVerificationDlg::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    Unbind(wxEVT_BUTTON, &RynVerificationDlg::onConfirmationButton, this, CONFIRM_BUTTON_ID);
    Unbind(wxEVT_TEXT_ENTER, &RynVerificationDlg::onEnterPressed, this);
    codeField->textCtrl->Unbind(wxEVT_TEXT, &RynVerificationDlg::onCodeChanged, this);
    connections.clear();
}

int RynVerificationDlg::open(const wxString& address, unsigned codeLength, const wxString& title) {
    setTitle(title);
    codeField->reset();
    // The field cuts a longer text itself: the toolkit's maximum length refuses a paste that
    // would exceed it as a whole.
    this->codeLength = codeLength;
    addressLabel->setLabel(address, true);
    setFocusWindowAfterShow(codeField->textCtrl);
    return KaDialogBase::open();
}

void RynVerificationDlg::setTitle(const wxString& text) {
    titleLabel->setLabel(text, true);
}

wxString RynVerificationDlg::getSecurityCode() const {
    return codeField->GetValue();
}

void RynVerificationDlg::beforeOpen() {
    relayout();
}

void RynVerificationDlg::validateAndConfirm() {
    if (!accountdlg::validateFields(getContentPanel())) {
        accountdlg::refuse(*this, "RYN_REQUEST_CODE_VALIDATION_FAILED");
        return;
    }
    ok();
}

void RynVerificationDlg::onConfirmationButton(wxCommandEvent&) {
    validateAndConfirm();
}

void RynVerificationDlg::onEnterPressed(wxCommandEvent& event) {
    if (event.GetEventObject() != codeField->textCtrl) {
        event.Skip();
        return;
    }
    validateAndConfirm();
}

void RynVerificationDlg::onCodeChanged(wxCommandEvent& event) {
    event.Skip();
    if (codeLength == 0 || codeField->textCtrl->GetValue().length() <= codeLength)
        return;
    codeField->changeValue(codeField->textCtrl->GetValue().Left(codeLength));
    codeField->textCtrl->SetInsertionPointEnd();
}

SlotResult RynVerificationDlg::onLoggedOut(RynEventSlotData) {
    titleLabel->setLabel(uiText("RYN_SPEECH_RECOGNITION"), true);
    codeField->reset();
    addressLabel->setLabel(wxString(), true);
    return SlotResult::NEXT_SLOT;
}

SlotResult RynVerificationDlg::onResend(KaCanvasActionSlotData) {
    close(RESEND_CODE);
    return SlotResult::NEXT_SLOT;
}

SlotResult RynVerificationDlg::onCloseButton(KaButtonActionSlotData) {
    cancel();
    return SlotResult::NEXT_SLOT;
}
