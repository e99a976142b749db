/*
 * Shows the quota of the logged-in account and lets the user redeem a voucher or open the page for
 * buying more. Redeeming runs through the client, and its outcome reaches the page as events:
 * `onQuotaAdded` and `onAddQuotaFailed` update field and banner, while `doRedeem` looks at the
 * direct result only to find out whether changed terms must be accepted first. The amounts come
 * from the client's loaded quota and reach the labels through `setValues`. Voucher field, hint and
 * redeem button depend on the same trimmed text and are updated together when it changes.
 */
#include "preferences/QuotaPreferencePanel.h"

#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "managers/account/RynAccountCoordinator.h"
#include "uihooks/LinkLauncher.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

// The way to get a working page. The steps run after the constructor so that virtual calls reach
// the finished object, and `connectEvents` uses controls that `buildUi` creates.
QuotaPreferencePanel* QuotaPreferencePanel::create(wxWindow* parent, RynClient* client) {
    auto* page = new QuotaPreferencePanel(parent, client);
    page->buildUi();
    page->connectEvents();
    return page;
}

QuotaPreferencePanel::QuotaPreferencePanel(wxWindow* parent, RynClient* client)
    : ServerBackedPreferencePanel(parent, client) {}

// The text control is a child window and outlives this part of the object, since wxWidgets
// destroys children in the base destructor. Without the unbinding, a late text event could call a
// handler of an object already taken apart. The field is null if `buildUi` never ran.
QuotaPreferencePanel::~QuotaPreferencePanel() {
    if (voucherField != nullptr) {
        voucherField->getInput()->textCtrl->Unbind(
            wxEVT_TEXT, &QuotaPreferencePanel::onVoucherTextChanged, this);
        voucherField->getInput()->textCtrl->Unbind(
            wxEVT_TEXT_ENTER, &QuotaPreferencePanel::onVoucherEnterPressed, this);
    }
}

void QuotaPreferencePanel::buildUi() {
    addCategory(wxID_ANY, "PREF_QUOTA_AND_RECHARGE_TITLE", wxNullColour);
    // Added after the heading, so it appears below the heading's line and above the scrolling
    // rows.
    banner = addFeedbackBanner();
    addSubCategory(wxID_ANY, "PREF_QUOTA_CURRENT_HEADER");
    availableValue = addQuotaRow("RYN_QUOTA_AVAILABLE_FULL");
    reservedValue = addQuotaRow("RYN_QUOTA_RESERVED_FULL");
    totalValue = addQuotaRow("RYN_QUOTA_TOTAL_FULL");
    addSubCategory(wxID_ANY, "PREF_QUOTA_RECHARGE_HEADER");

    wxBoxSizer* fieldRow = addPanel(wxID_ANY, false);
    voucherField = new KaLabeledTextCtrl(fieldRow->GetContainingWindow(),
                                         uiText("RYN_VOUCHER_CODE"), KaLabeledTextCtrl::LABEL_LEFT);
    fieldRow->Add(voucherField, 0, wxEXPAND);

    redeemButton = addActionButton(REDEEM_BUTTON_ID, "RYN_REDEEM_VOUCHER", wxColour(247, 107, 50),
                                   wxColour(255, 130, 70));
    buyButton = addActionButton(BUY_BUTTON_ID, "RYN_BUY_QUOTA", wxColour(161, 175, 0),
                                wxColour(184, 198, 32));
    // Needs both the field and the button, so it comes after them; with an empty field the button
    // starts disabled.
    updateRedeemButtonState();
    updatePPI();
}

// Caption and value each take half of the width beside the gap. The value starts empty and is
// returned so that `setValues` can fill it later.
KaExtendedLabel* QuotaPreferencePanel::addQuotaRow(const wxString& captionKey) {
    wxBoxSizer* column = addPanel(wxID_ANY, true);
    wxWindow* row = column->GetContainingWindow();
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    auto* caption = new KaExtendedLabel(row, uiText(captionKey));
    caption->setFont(FontName::PREFERENCE_LABEL);
    caption->setMultiline(true);
    line->Add(caption, 1, wxALIGN_CENTER_VERTICAL);
    addScalableSpacer(line, PREFERENCE_PANEL_HORIZONTAL_GAP_BASE);
    auto* value = new KaExtendedLabel(row, wxString());
    value->setFont(FontName::PREFERENCE_VALUE);
    value->setExpandedBySizer(true);
    value->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    value->getStyles()->setContentAlignment(wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    line->Add(value, 1, wxEXPAND);
    column->Add(line, 0, wxEXPAND);
    return value;
}

// The row takes no id, leaving `id` to the button. Only the normal and the hovered background are
// replaced; the rest of the look comes from the theme.
KaButton* QuotaPreferencePanel::addActionButton(int id, const wxString& labelKey,
                                                const wxColour& background,
                                                const wxColour& hovered) {
    wxBoxSizer* column = addPanel(wxID_ANY, true);
    wxWindow* row = column->GetContainingWindow();
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->AddStretchSpacer(1);
    addScalableSpacer(line, PREFERENCE_PANEL_HORIZONTAL_GAP_BASE);
    KaButton* button =
        KaButton::createLabelButton(row, id, uiText(labelKey), Theme::SERVICE_ACTION);
    button->getStyles()->setBackgroundColor(background).setBackgroundColorHovered(hovered);
    button->getStyles()->setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
    line->Add(button, 1, wxEXPAND);
    column->Add(line, 0, wxEXPAND);
    return button;
}

// The text handlers sit on the inner wxTextCtrl, and the destructor has to unbind exactly these
// pairs. wxWidgets sends the enter event only if that control was created with
// `wxTE_PROCESS_ENTER`.
void QuotaPreferencePanel::connectEvents() {
    wxTextCtrl* text = voucherField->getInput()->textCtrl;
    text->Bind(wxEVT_TEXT, &QuotaPreferencePanel::onVoucherTextChanged, this);
    text->Bind(wxEVT_TEXT_ENTER, &QuotaPreferencePanel::onVoucherEnterPressed, this);
    connections += redeemButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                       &QuotaPreferencePanel::onRedeemButton, this);
    connections += buyButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                    &QuotaPreferencePanel::onBuyButton, this);
    RynClient& rynClient = client();
    connections +=
        rynClient.connectRynEvent(RynEvent::QUOTA_ADDED, &QuotaPreferencePanel::onQuotaAdded, this);
    connections += rynClient.connectRynEvent(RynEvent::QUOTA_CHANGED,
                                             &QuotaPreferencePanel::onQuotaChanged, this);
    connections += rynClient.connectRynEvent(RynEvent::ADD_QUOTA_FAILED,
                                             &QuotaPreferencePanel::onAddQuotaFailed, this);
    connections +=
        rynClient.connectRynEvent(RynEvent::LOGGED_IN, &QuotaPreferencePanel::onLoggedIn, this);
    connections +=
        rynClient.connectRynEvent(RynEvent::LOGGED_OUT, &QuotaPreferencePanel::onLoggedOut, this);
}

// True means that a request is under way, not that a quota has arrived.
bool QuotaPreferencePanel::requestClientData() {
    if (!client().isLoggedIn())
        return false;
    client().requestQuotaAsync();
    return true;
}

bool QuotaPreferencePanel::applyClientData() {
    if (client().isLoggedIn() && client().hasQuotaLoaded()) {
        showQuota(client().getQuota());
        return true;
    }
    // Empties the labels, so that amounts shown earlier do not stay when there is no login or no
    // loaded quota.
    setValues(wxString(), wxString(), wxString());
    return false;
}

void QuotaPreferencePanel::clearClientView() {
    setValues(wxString(), wxString(), wxString());
}

// The client supplies the amounts as finished texts. The total is a text of its own and is not
// calculated from the other two.
void QuotaPreferencePanel::showQuota(const QuotaDto& quota) {
    setValues(wxString::FromUTF8(quota.balanceTxt), wxString::FromUTF8(quota.pendingTxt),
              wxString::FromUTF8(quota.absoluteBalanceTxt));
}

void QuotaPreferencePanel::setValues(const wxString& available, const wxString& reserved,
                                     const wxString& total) {
    availableValue->setLabel(available);
    reservedValue->setLabel(reserved);
    totalValue->setLabel(total);
    // One layout after all three labels are set, since a new text can change the space a label
    // needs.
    refresh();
}

// Trims the right end, then the left: "  AB 12 " becomes "AB 12", with the inner space kept.
// Validation, button state and redeeming all go through here, so a field of blanks counts as empty
// everywhere.
wxString QuotaPreferencePanel::trimmedVoucherValue() const {
    wxString code = voucherField->getValue();
    code.Trim(true).Trim(false);
    return code;
}

void QuotaPreferencePanel::updateRedeemButtonState() {
    redeemButton->Enable(!trimmedVoucherValue().empty());
}

// Text in the field removes the hint. An empty field gets it only after an edit or when `force` is
// set, so a page just opened does not start with an error.
void QuotaPreferencePanel::refreshVoucherValidation(bool force) {
    if (!trimmedVoucherValue().empty())
        voucherField->clearErrorText();
    else if (force || voucherTouched)
        voucherField->setErrorText(uiText("PREF_ACCOUNT_REQUIRED_HINT"));
}

void QuotaPreferencePanel::resetVoucherInteraction() {
    voucherTouched = false;
    voucherField->clearErrorText();
}

void QuotaPreferencePanel::doRedeem() {
    const wxString code = trimmedVoucherValue();
    // The enter key leads here even while the button is disabled, so an empty code has to be
    // caught again.
    if (code.empty()) {
        refreshVoucherValidation(true);
        updateRedeemButtonState();
        return;
    }
    RynAccountCoordinator& coordinator = *RynAccountCoordinator::getInstance();
    // Held in a local so that it lasts through both attempts and the question about the terms.
    const auto scope = coordinator.scopedConnectivityParent(getDialogParent());
    const std::string utf8 = code.utf8_string();
    // Errors of an earlier attempt would otherwise still be in the list that `handleAddQuotaError`
    // reads.
    client().clearErrors(RynEvent::ADD_QUOTA_FAILED);
    using Redeemed = KaClientResult<NoValue, QuotaRedeemOutcome>;
    // Captures the code by value, so the same call can be repeated unchanged once the terms are
    // accepted.
    const auto redeem = [utf8](RynClient& service) {
        return service.getAccountOperations().tryRedeemVoucher(utf8);
    };
    // A cancelled wait redeems nothing more.
    const std::optional<Redeemed> result =
        RynWaitDlg::perform<Redeemed>(getDialogParent(), client(), redeem);
    // Ends here after a cancelled wait and for every outcome except a demand for the terms that
    // carries its error. Success and other failures are not reported at this point; that is left
    // to the event handlers.
    if (!result || result->outcome != QuotaRedeemOutcome::AGB_RECONFIRMATION_REQUIRED ||
        !result->error)
        return;
    // The terms in their changed form; the login stays as it is whatever the user decides.
    if (coordinator.confirmAGBFromError(*result->error, getDialogParent(), true, false) !=
        RynAccountCoordinator::TERMS_ACCEPTED)
        return;
    // Drops the refusal over the terms, so that only errors of the second attempt remain. Its
    // result is not examined, so there is no third attempt.
    client().clearErrors(RynEvent::ADD_QUOTA_FAILED);
    RynWaitDlg::perform<Redeemed>(getDialogParent(), client(), redeem);
}

void QuotaPreferencePanel::doBuy() {
    if (!LinkLauncher::get().openLink(uiText("RYN_BUY_QUOTA_URI").utf8_string()))
        MessageDlg::notify(getDialogParent(), uiText("BROWSER_MISSING"));
}

// Shows just the last error of the list; the check for an empty list has to come first because
// `back()` needs an element. The page then scrolls to the top and the focus returns to the field,
// ready for a corrected code.
void QuotaPreferencePanel::handleAddQuotaError() {
    const std::vector<KaRestError> errors = client().getErrors(RynEvent::ADD_QUOTA_FAILED);
    if (errors.empty())
        return;
    banner->showFeedback(Converter::kastr2wxstr(errors.back().getMessage()),
                         FeedbackBanner::FAILED);
    refresh();
    scrollTo(0, 1);
    voucherField->getInput()->textCtrl->SetFocus();
}

void QuotaPreferencePanel::onVoucherTextChanged(wxCommandEvent& event) {
    // Set before the validation, which otherwise stays silent on an empty field: typing "A" and
    // deleting it again brings up the hint.
    voucherTouched = true;
    refreshVoucherValidation(false);
    updateRedeemButtonState();
    event.Skip();
}

void QuotaPreferencePanel::onVoucherEnterPressed(wxCommandEvent&) {
    doRedeem();
}

SlotResult QuotaPreferencePanel::onRedeemButton(KaButtonActionSlotData) {
    doRedeem();
    return SlotResult::NEXT_SLOT;
}

SlotResult QuotaPreferencePanel::onBuyButton(KaButtonActionSlotData) {
    doBuy();
    return SlotResult::NEXT_SLOT;
}

SlotResult QuotaPreferencePanel::onQuotaAdded(RynEventSlotData) {
    // A text event raised by this clearing would mark the field as touched and show the hint. The
    // reset therefore has to follow it.
    voucherField->setValue(wxString());
    resetVoucherInteraction();
    updateRedeemButtonState();
    // If no quota is loaded at this moment, the labels keep what they show.
    if (client().hasQuotaLoaded())
        showQuota(client().getQuota());
    banner->showFeedback(uiText("PREF_QUOTA_REDEEM_SUCCESS"), FeedbackBanner::SUCCESS);
    refresh();
    scrollTo(0, 1);
    return SlotResult::NEXT_SLOT;
}

SlotResult QuotaPreferencePanel::onQuotaChanged(RynEventSlotData) {
    // A hidden page leaves its labels alone here.
    if (isPageShown())
        applyAvailableClientData();
    return SlotResult::NEXT_SLOT;
}

SlotResult QuotaPreferencePanel::onAddQuotaFailed(RynEventSlotData) {
    handleAddQuotaError();
    return SlotResult::NEXT_SLOT;
}

SlotResult QuotaPreferencePanel::onLoggedIn(RynEventSlotData) {
    invalidateClientData(true);
    return SlotResult::NEXT_SLOT;
}

// Removes what belonged to the login: the amounts, the typed code with its hint, and the banner.
// As after a successful redemption, the field is cleared before its state is reset.
SlotResult QuotaPreferencePanel::onLoggedOut(RynEventSlotData) {
    clearClientData();
    voucherField->setValue(wxString());
    resetVoucherInteraction();
    updateRedeemButtonState();
    banner->hideFeedback();
    return SlotResult::NEXT_SLOT;
}
