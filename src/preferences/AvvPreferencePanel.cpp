/*
 * Shows the state of the user's agreements with the service, lists the existing ones with their
 * actions, and offers a form to conclude a new one. requestClientData starts loading the address
 * and the agreements; once both are there, applyClientData copies them into members and
 * refreshView redraws everything from those members. While it redraws, suppressEvents keeps text
 * events from counting as typing. Clicks on row links look up their agreement in linkMap and run
 * their action later through CallAfter. Each action waits in a dialog for the service and reports
 * in the banner.
 */
#include "preferences/AvvPreferencePanel.h"

#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/AvvDetailsDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "editdialogs/AutomaticFunctionsInfos.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/HtmlSanitizer.h"
#include "gui/ImageResources.h"
#include "gui/KaHtmlWindow.h"
#include "managers/account/RynAccountCoordinator.h"
#include "pgf/PaintedLabel.h"
#include "pgf/wxPGFComponent.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/DateUtils.h"
#include "utils/HtmlUtils.h"
#include "utils/PrefIds.h"

#include <wx/cursor.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

/// The gaps of the agreement grid, in pixels as they stand.
constexpr int LIST_ROW_GAP = 6;
constexpr int LIST_COLUMN_GAP = 24;
// The hint line below a field has a set height, so the form need not move when a hint appears.
const BaseSize<int> ERROR_LABEL_HEIGHT(20);
const BaseSize<int> FIELD_HINT_SPACE(2);
const BaseSize<wxSize> CHECKBOX_IMAGE_SIZE(wxSize(20, 20));
// Goes straight into SetMinSize, unlike the BaseSize values above.
constexpr int TEMPLATE_MIN_HEIGHT = 350;

/// Breaks the emphasis tags of a label so that it draws them as the characters they are; a
/// word joiner after the bracket is invisible.
wxString withoutLabelMarkup(wxString text) {
    // The literal is split in two because "e" is a hexadecimal digit: written in one piece, the
    // escape before it would swallow the letter. The closing tag needs no split, as a slash ends
    // the escape.
    text.Replace("<em>", wxString::FromUTF8("<\xE2\x81\xA0"
                                            "em>"));
    text.Replace("</em>", wxString::FromUTF8("<\xE2\x81\xA0/em>"));
    return text;
}

// Trims a copy at both ends; blanks between words stay.
wxString avvPreferencePanelTrimCopy(const wxString& text) {
    wxString copy = text;
    copy.Trim(true).Trim(false);
    return copy;
}

// Without main preferences the language is empty text, which is passed on to the date formatting
// as it is.
std::string uiLanguage() {
    if (mainPrefs == nullptr)
        return std::string();
    return mainPrefs->GetPref(PREFID_LANGUAGE).utf8_string();
}

} // namespace

// Builds the controls before connecting them: connectFormEvents uses the fields, the check box,
// the submit button and the address link, which are created in buildUi.
AvvPreferencePanel* AvvPreferencePanel::create(wxWindow* parent,
                                               std::function<void()> navigateToAddress,
                                               RynClient* client) {
    auto* page = new AvvPreferencePanel(parent, std::move(navigateToAddress), client);
    page->buildUi();
    page->connectFormEvents();
    return page;
}

// Inside the initializer's parentheses the name means the parameter, outside them the member. The
// callback may be empty; doNavigateToAddress checks for that.
AvvPreferencePanel::AvvPreferencePanel(wxWindow* parent, std::function<void()> navigateToAddress,
                                       RynClient* client)
    : ServerBackedPreferencePanel(parent, client), navigateToAddress(std::move(navigateToAddress)) {
}

// Connections go first, so that no event reaches a page that is half gone.
AvvPreferencePanel::~AvvPreferencePanel() {
    disconnectFormEvents();
    // The info popups are children of the surrounding dialog, not of this page, so they would
    // outlive it. Each is detached from its button, which does belong to the page, before it is
    // destroyed.
    for (InfoField& field : fields) {
        if (field.infoPopup == nullptr)
            continue;
        field.infoPopup->removeTrigger();
        field.infoPopup->Destroy();
        field.infoPopup = nullptr;
    }
}

// Text from the service or the user passes through here before it gets into a label, so that an
// "<em>" in a name or title appears as typed instead of changing the font style.
wxString AvvPreferencePanel::asLabelText(const std::string& utf8) {
    return withoutLabelMarkup(HtmlSanitizer::decodeUtf8Lossy(utf8));
}

wxString AvvPreferencePanel::formatRowDate(const AvvDto& avv, const std::string& language) {
    return uiText("AVV_DATE_PREFIX") + " " +
           asLabelText(DateUtils::formatDate(avv.dateContract, language));
}

// Puts the name, institution, street and place on lines of their own, leaving out empty ones, and
// ends with the e-mail. The surname comes first, and a name of one part gets no stray blank.
wxString AvvPreferencePanel::formatAddressBlock(const UserDto& user, const AddressDto& address,
                                                const std::string& email) {
    std::string block;
    std::string name = user.lastName;
    if (!user.lastName.empty() && !user.firstName.empty())
        name += " ";
    name += user.firstName;
    std::string place;
    // A blank is added only between parts that exist: "10115", "Berlin" and an empty country give
    // "10115 Berlin".
    for (const std::string* part : {&address.zipCode, &address.city, &address.country}) {
        if (part->empty())
            continue;
        if (!place.empty())
            place += " ";
        place += *part;
    }
    const std::string* lines[] = {&name, &address.organization, &address.street1, &place};
    for (const std::string* line : lines)
        if (!line->empty())
            block += *line + "\n";
    block += email;
    return asLabelText(block);
}

// A new agreement needs the service's consent and a complete postal address. The institution is
// not asked for. An empty AddressDto, as after a logout, counts as missing too.
bool AvvPreferencePanel::requirementsMissing(const AvvsDto& avvs, const AddressDto& address) {
    return avvs.extendedAdvStatus == GlobalAvvStatusCode::REQUIREMENTS_MISSING ||
           address.street1.empty() || address.zipCode.empty() || address.city.empty() ||
           address.country.empty();
}

// Building ---------------------------------------------------------------------------------------

void AvvPreferencePanel::buildUi() {
    // The order of the calls is the order on the page. updatePPI comes last, when all the controls
    // exist.
    addCategory(wxID_ANY, "AVV_NAV_LABEL", wxNullColour);
    feedbackBanner = addFeedbackBanner();
    buildStatusBlock();
    buildExistingAvvsSection();
    buildNewAvvSection();
    updatePPI();
}

// Both labels start empty and get their text from applyStatusBlock. The heading of the block is
// itself the status title.
void AvvPreferencePanel::buildStatusBlock() {
    statusTitleLabel = addSubCategory(wxID_ANY, wxString());
    wxBoxSizer* column = addPanel(wxID_ANY, true);
    statusDetailLabel = new KaExtendedLabel(column->GetContainingWindow(), wxString());
    statusDetailLabel->setFont(FontName::PREFERENCE_VALUE);
    statusDetailLabel->setMultiline(true);
    statusDetailLabel->setExpandedBySizer(true);
    column->Add(statusDetailLabel, 0, wxEXPAND);
}

// The rows live in a panel of their own, so rebuildExistingAvvList can delete them without
// touching anything else. The section around it is kept in listSection and hidden as a whole when
// there are no agreements.
void AvvPreferencePanel::buildExistingAvvsSection() {
    wxBoxSizer* column = addPanel(wxID_ANY, false);
    listSection = column->GetContainingWindow();
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    listPanel = new wxPanel(listSection, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxBORDER_NONE);
    listPanel->SetBackgroundColour(getPageBackground());
    // Four columns: date, details link, resend link, and a cancel link or a status text. The date
    // column takes the spare width.
    listGrid = new wxFlexGridSizer(4, LIST_ROW_GAP, LIST_COLUMN_GAP);
    listGrid->AddGrowableCol(0, 1);
    listPanel->SetSizer(listGrid);
    column->Add(listPanel, 0, wxEXPAND);
}

// Address and link sit directly in the section, while the form has an inner panel. With an
// incomplete address the form can thus be hidden while the link to the address page stays within
// reach.
void AvvPreferencePanel::buildNewAvvSection() {
    // The label's parent is kept, so hiding it removes the whole heading row and not just its
    // text.
    newHeaderRow = addSubCategory(wxID_ANY, "AVV_NEW_HEADER")->GetParent();
    wxBoxSizer* column = addPanel(wxID_ANY, false);
    newContractPanel = column->GetContainingWindow();

    addressLabel = new KaExtendedLabel(newContractPanel, wxString());
    addressLabel->setFont(FontName::PREFERENCE_VALUE);
    addressLabel->setMultiline(true);
    addressLabel->setExpandedBySizer(true);
    column->Add(addressLabel, 0, wxEXPAND);
    addScalableSpacer(column, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
    auto* linkRow = new wxBoxSizer(wxHORIZONTAL);
    // Pushes the link to the right edge.
    linkRow->AddStretchSpacer(1);
    addressLink = createLink(newContractPanel, uiText("AVV_ADDRESS_CHANGE_LINK"), RYN_BG_CLR,
                             RYN_BG_HOVER_CLR);
    linkRow->Add(addressLink, 0, 0);
    column->Add(linkRow, 0, wxEXPAND);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);

    introLabel = new KaExtendedLabel(newContractPanel, uiText("AVV_NEW_INTRO"));
    introLabel->setFont(FontName::PREFERENCE_VALUE);
    introLabel->setMultiline(true);
    introLabel->setExpandedBySizer(true);
    column->Add(introLabel, 0, wxEXPAND);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);

    formPanel = new wxPanel(newContractPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxBORDER_NONE);
    formPanel->SetBackgroundColour(getPageBackground());
    auto* form = new wxBoxSizer(wxVERTICAL);
    formPanel->SetSizer(form);
    column->Add(formPanel, 0, wxEXPAND);

    buildInfoField(formPanel, form, PERSONS, "AVV_FIELD_PERSONENKATEGORIEN",
                   "AVV_PERSONENKATEGORIEN_INFO_TITLE", "AVV_PERSONENKATEGORIEN_INFO_DETAIL");
    addScalableSpacer(form, DIALOG_ROW_SPACE_BASE);
    buildInfoField(formPanel, form, DATA_TYPES, "AVV_FIELD_DATENARTEN", "AVV_DATENARTEN_INFO_TITLE",
                   "AVV_DATENARTEN_INFO_DETAIL");
    addScalableSpacer(form, DIALOG_ROW_SPACE_BASE);

    templateView = new KaHtmlWindow(formPanel, wxID_ANY, wxBORDER_SIMPLE);
    templateView->SetBackgroundColour(getPageBackground());
    // The width is left free and only the height has a lower limit, as the sizer stretches the
    // view sideways.
    templateView->SetMinSize(wxSize(-1, TEMPLATE_MIN_HEIGHT));
    templateView->setLinkFailureHandler(
        [](const std::string&) { MessageDlg::notify(uiText("BROWSER_MISSING")); });
    form->Add(templateView, 0, wxEXPAND);
    addScalableSpacer(form, DIALOG_ROW_SPACE_BASE);

    // The check box is a toggle button with two images. isSelected is the sole record of the
    // user's consent and is read by both updateSubmitButtonState and submit.
    acceptCheckbox = KaButton::createImageLabelButton(
        formPanel, wxID_ANY, uiText("AVV_ACCEPT_CHECKBOX"), Theme::LIGHT_BUTTON,
        ImageResources::CHECKBOX_DARK, CHECKBOX_IMAGE_SIZE);
    acceptCheckbox->enableToggleButton(true);
    acceptCheckbox->setToggleImg(ImageResources::CHECKBOX_CHECKED_DARK);
    const wxColour& background = getPageBackground();
    // Every background and border state gets the page's colour, so that hovering, focusing or
    // selecting does not draw a button face around the check box.
    acceptCheckbox->getStyles()
        ->setBackgroundColor(background)
        .setBackgroundColorHovered(background)
        .setBackgroundColorSelected(background)
        .setBackgroundColorDisabled(background)
        .setBorderColor(background)
        .setBorderColorHovered(background)
        .setBorderColorFocused(background)
        .setForegroundColorHovered(BUTTON_LABEL_CLR)
        .setForegroundColorSelected(BUTTON_LABEL_CLR);
    form->Add(acceptCheckbox, 0, 0);
    addScalableSpacer(form, DIALOG_ROW_SPACE_BASE);

    submitButtonId = wxWindow::NewControlId();
    submitButton = KaButton::createLabelButton(formPanel, submitButtonId,
                                               uiText("AVV_SUBMIT_BUTTON"), Theme::SERVICE_ACTION);
    submitButton->getStyles()->setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
    // Enabled later by updateSubmitButtonState, once the fields are filled and the check box is
    // set.
    submitButton->Enable(false);
    auto* submitRow = new wxBoxSizer(wxHORIZONTAL);
    submitRow->Add(submitButton, 1, wxEXPAND);
    form->Add(submitRow, 0, wxEXPAND);
}

// Builds a caption with an info button, the input and a hint line, and records them in fields
// under the given Field. Both fields must be built before connectFormEvents, which binds to their
// inputs.
void AvvPreferencePanel::buildInfoField(wxWindow* parent, wxBoxSizer* sizer, Field which,
                                        const wxString& captionKey, const wxString& infoTitleKey,
                                        const wxString& infoTextKey) {
    InfoField& field = fields[which];
    field.row = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxBORDER_NONE);
    field.row->SetBackgroundColour(getPageBackground());
    auto* column = new wxBoxSizer(wxVERTICAL);
    field.row->SetSizer(column);
    sizer->Add(field.row, 0, wxEXPAND);

    auto* captionRow = new wxBoxSizer(wxHORIZONTAL);
    field.caption = new KaExtendedLabel(field.row, uiText(captionKey));
    field.caption->setFont(FontName::PREFERENCE_LABEL);
    field.caption->setMultiline(true);
    captionRow->Add(field.caption, 1, wxALIGN_CENTER_VERTICAL);
    field.infoButton = KaButton::createImageButton(field.row, wxID_ANY, ImageResources::INFO_DARK,
                                                   BUTTON_DEFAULT_IMAGE_SIZE);
    captionRow->Add(field.infoButton, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(captionRow, 0, wxEXPAND);
    addScalableSpacer(column, DIALOG_LABEL_MARGIN_BOTTOM_BASE);

    field.input =
        new KaTextCtrl(field.row, wxID_ANY, wxString(), wxBORDER_NONE | wxTE_PROCESS_ENTER);
    field.input->textCtrl->SetValidator(NonEmptyValidator());
    field.input->setBorder(wxALL);
    field.input->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    column->Add(field.input, 0, wxEXPAND);
    addScalableSpacer(column, FIELD_HINT_SPACE);

    // A single blank stands for "no hint"; clearFormFields and refreshValidationDisplay use the
    // same text, and the latter compares against it.
    field.errorLabel = new KaExtendedLabel(field.row, " ");
    field.errorLabel->setFont(FontName::FIELD_LABEL);
    field.errorLabel->setTextColor(DIALOG_VALIDATION_ERROR_CLR);
    field.errorLabel->setExpandedBySizer(true);
    field.errorLabel->setMaxLines(1);
    field.errorLabel->setHeightBase(ERROR_LABEL_HEIGHT);
    column->Add(field.errorLabel, 0, wxEXPAND);

    // The popup's parent is the dialog, which is why the destructor has to remove it.
    field.infoPopup = new AutomaticFunctionsInfos(getDialogParent());
    field.infoPopup->addInfo(uiText(infoTitleKey), uiText(infoTextKey));
    field.infoPopup->setTrigger(field.infoButton, true, wxALIGN_RIGHT, wxBOTTOM);
    field.touched = false;
}

// Makes a painted label behave as a link, with a hand cursor and a hover colour. The caller
// connects the click. The scaling is updated at once, because links in the list are created long
// after buildUi has run its own update.
wxPGFComponent* AvvPreferencePanel::createLink(wxWindow* parent, const wxString& text,
                                               const wxColour& colour, const wxColour& hovered) {
    auto* label = new PaintedLabel(text, wxString());
    label->setFont(FontName::BUTTON);
    label->setForegroundColour(colour);
    label->setTextClrHovered(hovered);
    label->getStyles()->setScaledHeight(BUTTON_HEIGHT_BASE);
    label->getStyles()->setCursor(wxCursor(wxCURSOR_HAND));
    wxPGFComponent* link = wxPGFComponent::create(parent, wxID_ANY, label);
    link->updatePPI();
    return link;
}

// Connects everything that lives as long as the page. The links of the list are not among them;
// they come and go with the rows and are kept in rowConnections. The flag prevents a second set of
// bindings, which would run each handler twice.
void AvvPreferencePanel::connectFormEvents() {
    if (formConnected)
        return;
    formConnected = true;
    for (InfoField& field : fields)
        field.input->textCtrl->Bind(wxEVT_TEXT, &AvvPreferencePanel::onTextChanged, this);
    connections += acceptCheckbox->connectKaButtonAction(
        KaButtonAction::PRESSED, &AvvPreferencePanel::onAcceptCheckbox, this);
    connections += submitButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                       &AvvPreferencePanel::onSubmitButton, this);
    connections += addressLink->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &AvvPreferencePanel::onAddressLinkClicked, this);
    connections +=
        client().connectRynEvent(RynEvent::LOGGED_IN, &AvvPreferencePanel::onLoggedIn, this);
    connections +=
        client().connectRynEvent(RynEvent::LOGGED_OUT, &AvvPreferencePanel::onLoggedOut, this);
    connections +=
        client().connectRynEvent(RynEvent::USER_CHANGED, &AvvPreferencePanel::onUserChanged, this);
    connections += client().connectRynEvent(RynEvent::USER_AVVS_CHANGED,
                                            &AvvPreferencePanel::onAvvsChanged, this);
    connections += client().connectRynEvent(RynEvent::USER_ADDRESS_CHANGED,
                                            &AvvPreferencePanel::onUserAddressChanged, this);
}

// Must mirror connectFormEvents. The row connections are dropped as well, since their handlers are
// members of this page.
void AvvPreferencePanel::disconnectFormEvents() {
    if (!formConnected)
        return;
    formConnected = false;
    for (InfoField& field : fields)
        field.input->textCtrl->Unbind(wxEVT_TEXT, &AvvPreferencePanel::onTextChanged, this);
    rowConnections.clear();
    connections.clear();
}

// Data -------------------------------------------------------------------------------------------

bool AvvPreferencePanel::requestClientData() {
    // A new request starts validation afresh, so empty fields show no hint until they are touched
    // or a submit is tried.
    submitAttempted = false;
    for (InfoField& field : fields)
        field.touched = false;
    if (!client().isLoggedIn()) {
        userDataRequested = false;
        return false;
    }
    user = client().getUser();
    // The string is copied within the same statement, because the temporary credentials are gone
    // at its end.
    email = std::string(client().getAccountOperations().getUserCredentials().getUser());
    userDataRequested = true;
    // Both requests run in the background. The page hears of the results through the address and
    // agreement events and can fill itself only when both are loaded.
    client().requestUserAddressAsync();
    client().requestAvvsAsync();
    return true;
}

bool AvvPreferencePanel::applyClientData() {
    // The check comes before suppressEvents is set. An early return after that point would leave
    // the flag on and the page deaf to typing.
    if (!client().isLoggedIn() || !userDataRequested || !client().hasUserAddressLoaded() ||
        !client().hasAvvsLoaded())
        return false;
    // Switched off again by refreshView once the controls are filled.
    suppressEvents = true;
    // Name and e-mail are read again, as they may have changed since the request was started.
    user = client().getUser();
    email = std::string(client().getAccountOperations().getUserCredentials().getUser());
    // A user without an address gets an empty one, which requirementsMissing then reports as
    // incomplete.
    address = client().getUserAddress().value_or(AddressDto());
    avvs = client().getAvvs();
    templateHtml = client().getValidAvvHtml();
    refreshView();
    return true;
}

void AvvPreferencePanel::clearClientView() {
    // Resets the members to empty values and lets refreshView redraw from them. Nothing of the
    // previous account stays in the labels, the list, the template or the form.
    suppressEvents = true;
    userDataRequested = false;
    avvs = AvvsDto();
    address = AddressDto();
    user = UserDto();
    email.clear();
    templateHtml.clear();
    refreshView();
}

// Redraws the page from the members and expects suppressEvents to be set by the caller. It ends by
// releasing that flag and computing the submit button from the new state.
void AvvPreferencePanel::refreshView() {
    // The request to keep the user's entries holds for one redraw and is used up here.
    if (keepFormOnApply)
        keepFormOnApply = false;
    else
        clearFormFields();
    applyStatusBlock();
    rebuildExistingAvvList();
    applyAddressBlock();
    applyHtmlBody();
    applyVisibility();
    suppressEvents = false;
    updateSubmitButtonState();
}

// Consent is taken back together with the texts, so the next agreement has to be accepted anew.
void AvvPreferencePanel::clearFormFields() {
    for (InfoField& field : fields) {
        field.input->changeValue(wxString());
        field.errorLabel->setLabel(" ");
    }
    acceptCheckbox->setSelected(false);
}

void AvvPreferencePanel::applyStatusBlock() {
    // Status texts may carry markup: shown without it, and what is left is text.
    statusTitleLabel->setLabel(withoutLabelMarkup(
        HtmlUtils::stripForLabel(HtmlSanitizer::decodeUtf8Lossy(avvs.extendedAdvStatusTitle))));
    statusDetailLabel->setLabel(withoutLabelMarkup(
        HtmlUtils::stripForLabel(HtmlSanitizer::decodeUtf8Lossy(avvs.extendedAdvStatusDetail))));
}

// Builds the rows from scratch out of avvs. Afterwards linkMap leads from each link to a copy of
// its agreement, and rowConnections holds the click handlers.
void AvvPreferencePanel::rebuildExistingAvvList() {
    // Connections and map entries go before the windows do. They refer to the links by address,
    // and those addresses become invalid when the grid is cleared.
    rowConnections.clear();
    linkMap.clear();
    rows.clear();
    // The argument makes the sizer delete the row windows as well, not just forget them.
    listGrid->Clear(true);
    const std::string language = uiLanguage();
    for (const AvvDto& avv : avvs.advs) {
        AvvRow row;
        row.date = new KaExtendedLabel(listPanel, formatRowDate(avv, language));
        row.date->setFont(FontName::PREFERENCE_TABLE_HEADER);
        listGrid->Add(row.date, 0, wxALIGN_CENTER_VERTICAL);
        row.details = createLink(listPanel, uiText("AVV_DETAILS_LINK"), QUOTE_SRC_CLR,
                                 BUTTON_BORDER_FOCUSED_CLR);
        listGrid->Add(row.details, 0, wxALIGN_CENTER_VERTICAL);
        // The entry is a copy, so a click does not depend on avvs, which may have been replaced by
        // then.
        linkMap[row.details] = avv;
        rowConnections += row.details->connectKaCanvasAction(
            KaCanvasAction::LEFT_CLICK, &AvvPreferencePanel::onDetailsLinkClicked, this);
        row.resend = createLink(listPanel, uiText("AVV_RESEND_LINK"), QUOTE_SRC_CLR,
                                BUTTON_BORDER_FOCUSED_CLR);
        listGrid->Add(row.resend, 0, wxALIGN_CENTER_VERTICAL);
        linkMap[row.resend] = avv;
        rowConnections += row.resend->connectKaCanvasAction(
            KaCanvasAction::LEFT_CLICK, &AvvPreferencePanel::onResendLinkClicked, this);
        // Only a valid agreement can be cancelled; any other shows its status text instead. Each
        // row must fill exactly four cells: with three, the date of the next row would slide into
        // the fourth column and shift everything after it.
        if (avv.extendedStatus == AvvStatusCode::VALID) {
            row.cancel =
                createLink(listPanel, uiText("AVV_CANCEL_LINK"), RYN_BG_CLR, RYN_BG_HOVER_CLR);
            listGrid->Add(row.cancel, 0, wxALIGN_CENTER_VERTICAL);
            linkMap[row.cancel] = avv;
            rowConnections += row.cancel->connectKaCanvasAction(
                KaCanvasAction::LEFT_CLICK, &AvvPreferencePanel::onCancelLinkClicked, this);
        } else {
            // The status title comes from the service and so passes through asLabelText.
            row.status = new KaExtendedLabel(listPanel, asLabelText(avv.extendedStatusTitle));
            row.status->setFont(FontName::PREFERENCE_VALUE);
            listGrid->Add(row.status, 0, wxALIGN_CENTER_VERTICAL);
        }
        rows.push_back(row);
    }
    // Arranges the new rows inside their panel; the surrounding windows follow in applyVisibility.
    listPanel->Layout();
}

void AvvPreferencePanel::applyAddressBlock() {
    addressLabel->setLabel(formatAddressBlock(user, address, email));
}

// The bytes are decoded before the markup is sanitized, so the sanitizer examines the same text
// that is displayed. Without a template the view is emptied.
void AvvPreferencePanel::applyHtmlBody() {
    // The template is the service's HTML: only its harmless markup is shown.
    templateView->SetPage(templateHtml.empty() ? wxString()
                                               : HtmlSanitizer::sanitizeMarkup(
                                                     HtmlSanitizer::decodeUtf8Lossy(templateHtml)));
}

// Logged out, the list, the heading and the new-agreement section disappear. Logged in with
// missing requirements, only the introduction and the form are hidden, and the address with its
// link remains. An empty list hides its section.
void AvvPreferencePanel::applyVisibility() {
    const bool loggedIn = userDataRequested && client().isLoggedIn();
    const bool missing = requirementsMissing(avvs, address);
    listSection->Show(loggedIn && !avvs.advs.empty());
    newHeaderRow->Show(loggedIn);
    newContractPanel->Show(loggedIn);
    introLabel->Show(loggedIn && !missing);
    formPanel->Show(loggedIn && !missing);
    // Showing or hiding a window does not move its neighbours by itself. The inner sections are
    // laid out first and then the window that contains them.
    newContractPanel->Layout();
    listSection->Layout();
    newContractPanel->GetParent()->Layout();
    refresh();
}

// Validation -------------------------------------------------------------------------------------

wxString AvvPreferencePanel::trimmedValue(Field field) const {
    return avvPreferencePanelTrimCopy(fields[field].input->GetValue());
}

// Covers the two text fields alone. Consent is checked separately by the callers.
bool AvvPreferencePanel::isFormValid() const {
    return !trimmedValue(PERSONS).empty() && !trimmedValue(DATA_TYPES).empty();
}

// A filled field loses its hint. An empty one gets it when forced, after a submit attempt or once
// touched, and is otherwise left as it is.
void AvvPreferencePanel::refreshValidationDisplay(bool force) {
    for (Field which : {PERSONS, DATA_TYPES}) {
        InfoField& field = fields[which];
        wxString text;
        if (!trimmedValue(which).empty())
            text = " ";
        else if (force || submitAttempted || field.touched)
            text = wxString::FromUTF8("\xE2\x9C\x97 ") + uiText("AVV_FIELD_REQUIRED_HINT");
        else
            continue;
        // An unchanged hint is not set again, which spares a redraw on each keystroke.
        if (field.errorLabel->getLabelText() == text)
            continue;
        field.errorLabel->setLabel(text);
        field.errorLabel->Refresh();
    }
}

// Combines all conditions for concluding an agreement: loaded data, login, complete requirements,
// both fields filled and consent given. Needs a call whenever one of them changes.
void AvvPreferencePanel::updateSubmitButtonState() {
    submitButton->Enable(userDataRequested && client().isLoggedIn() &&
                         !requirementsMissing(avvs, address) && isFormValid() &&
                         acceptCheckbox->isSelected());
}

// Matches the native text control that sent the event. The pointer leads into the fields array and
// is null for an unknown sender.
AvvPreferencePanel::InfoField* AvvPreferencePanel::findFieldByInput(wxObject* native) {
    for (InfoField& field : fields)
        if (field.input->textCtrl == native)
            return &field;
    return nullptr;
}

// Returns a copy, which stays valid when the list is rebuilt and linkMap is cleared. A sender
// without an entry gives nothing, and the click is then ignored.
std::optional<AvvDto>
AvvPreferencePanel::findAvvForObservable(const KaCanvasActionObserveable* source) const {
    const auto found = linkMap.find(source);
    if (found == linkMap.end())
        return std::nullopt;
    return found->second;
}

void AvvPreferencePanel::onTextChanged(wxCommandEvent& event) {
    // Lets the text control and other handlers process the event too.
    event.Skip();
    // Changes made by refreshView are not typing and must not mark a field as touched.
    if (suppressEvents)
        return;
    if (InfoField* field = findFieldByInput(event.GetEventObject()))
        field->touched = true;
    refreshValidationDisplay(false);
    updateSubmitButtonState();
}

// Actions ----------------------------------------------------------------------------------------

void AvvPreferencePanel::submit() {
    // From here on empty fields show their hint even without being touched, until the next data
    // request resets this.
    submitAttempted = true;
    refreshValidationDisplay(true);
    // The contract is concluded only when accepted, whatever called this.
    if (!isFormValid() || !acceptCheckbox->isSelected()) {
        // Shown for an empty field as well as for missing consent.
        MessageDlg::notify(getDialogParent(), uiText("AVV_VALIDATION_FAILED"));
        return;
    }
    // The state may have changed since the button was enabled, for instance by a logout, so it is
    // checked again before anything is sent.
    if (!userDataRequested || !client().isLoggedIn() || requirementsMissing(avvs, address))
        return;
    doSubmit();
}

// Sends the two trimmed texts and shows the result. The entries are collected before the wait
// starts, so what is sent is what was validated.
void AvvPreferencePanel::doSubmit() {
    const auto scope =
        RynAccountCoordinator::getInstance()->scopedConnectivityParent(getDialogParent());
    IncomingAvvDto entries;
    entries.dataSubjects = trimmedValue(PERSONS).utf8_string();
    entries.dataNature = trimmedValue(DATA_TYPES).utf8_string();
    // showFailureFeedback takes its message from this error list. An error left over from an
    // earlier action would otherwise be shown for this one.
    client().clearErrors(RynEvent::KAREC_ERROR);
    const auto created = RynWaitDlg::perform<std::optional<AvvDto>>(
        getDialogParent(), client(), [entries](RynClient& service) {
            return service.getAccountOperations().createAvv(entries);
        });
    // An empty outer optional means that the wait brought no answer, and no message is shown here.
    // The inner one, tested below, tells whether an agreement was created.
    if (!created)
        return;
    if (*created) {
        showFeedback("AVV_FEEDBACK_CREATED");
        applyAvailableClientData();
    } else {
        showFailureFeedback("AVV_CREATE_FAILED");
    }
}

// Asks the service to send the agreement again. The list is not reloaded here; only the banner
// reports the outcome.
void AvvPreferencePanel::doResend(const AvvDto& avv) {
    const auto scope =
        RynAccountCoordinator::getInstance()->scopedConnectivityParent(getDialogParent());
    client().clearErrors(RynEvent::KAREC_ERROR);
    const std::optional<bool> resent =
        RynWaitDlg::perform<bool>(getDialogParent(), client(), [avv](RynClient& service) {
            return service.getAccountOperations().resendAvv(avv);
        });
    if (!resent)
        return;
    // The optional holds a bool, so it has to be dereferenced: testing the optional itself would
    // treat an answered "no" as success.
    if (*resent)
        showFeedback("AVV_FEEDBACK_RESENT");
    else
        showFailureFeedback("AVV_RESEND_FAILED");
}

// On success the new state is applied, which rebuilds the list and destroys the link that was
// clicked. It therefore has to run outside that link's own event handling.
void AvvPreferencePanel::doCancel(const AvvDto& avv) {
    const auto scope =
        RynAccountCoordinator::getInstance()->scopedConnectivityParent(getDialogParent());
    client().clearErrors(RynEvent::KAREC_ERROR);
    const auto cancelled = RynWaitDlg::perform<std::optional<AvvDto>>(
        getDialogParent(), client(),
        [avv](RynClient& service) { return service.getAccountOperations().cancelAvv(avv); });
    if (!cancelled)
        return;
    if (*cancelled) {
        showFeedback("AVV_FEEDBACK_CANCELLED");
        applyAvailableClientData();
    } else {
        showFailureFeedback("AVV_CANCEL_FAILED");
    }
}

// Fetches the agreement anew and shows that version, not the copy from the list.
void AvvPreferencePanel::doShowDetails(const AvvDto& avv) {
    wxTopLevelWindow* parent = getDialogParent();
    std::optional<AvvDto> fetched;
    {
        // The extra block ends this scope before the details dialog opens, so it covers the
        // request alone.
        const auto scope = RynAccountCoordinator::getInstance()->scopedConnectivityParent(parent);
        client().clearErrors(RynEvent::KAREC_ERROR);
        const auto answered =
            RynWaitDlg::perform<std::optional<AvvDto>>(parent, client(), [avv](RynClient& service) {
                return service.getAccountOperations().fetchAvv(avv);
            });
        if (!answered)
            return;
        fetched = *answered;
    }
    // Answered, but without an agreement: reported in the banner instead of opening a dialog with
    // nothing to show.
    if (!fetched) {
        showFailureFeedback("AVV_DETAILS_LOAD_FAILED");
        return;
    }
    AvvDetailsDlg* dialog = AvvDetailsDlg::create(parent, *fetched);
    dialog->open();
    // The dialog is made anew for each call and destroyed once open returns.
    dialog->Destroy();
}

void AvvPreferencePanel::doNavigateToAddress() {
    // Calling an empty std::function would throw, so a page created without the callback ignores
    // the click.
    if (navigateToAddress)
        navigateToAddress();
}

// Takes the key of a text, not the text itself. The banner sits below the page's heading, hence
// the scroll after a click further down.
void AvvPreferencePanel::showFeedback(const wxString& textKey) {
    if (feedbackBanner == nullptr)
        return;
    feedbackBanner->showFeedback(uiText(textKey), FeedbackBanner::SUCCESS);
    refresh();
    scrollTo(0, 1);
}

// Prefers the service's message; the text for the given key is used when no error was recorded.
void AvvPreferencePanel::showFailureFeedback(const wxString& fallbackKey) {
    if (feedbackBanner == nullptr)
        return;
    const std::optional<KaRestError> error = takeShownError(RynEvent::KAREC_ERROR);
    const wxString text = error ? Converter::kastr2wxstr(error->getMessage()) : uiText(fallbackKey);
    feedbackBanner->showFeedback(text, FeedbackBanner::FAILED);
    refresh();
    scrollTo(0, 1);
}

// Slots ------------------------------------------------------------------------------------------

SlotResult AvvPreferencePanel::onAcceptCheckbox(KaButtonActionSlotData) {
    // Forced, so ticking the box points out empty fields even if the user has not been in them.
    refreshValidationDisplay(true);
    updateSubmitButtonState();
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvPreferencePanel::onSubmitButton(KaButtonActionSlotData) {
    // No checks are needed here, as submit validates the form and the login itself.
    submit();
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvPreferencePanel::onAddressLinkClicked(KaCanvasActionSlotData) {
    doNavigateToAddress();
    return SlotResult::NEXT_SLOT;
}

// A row's action runs after the click was handled: a cancellation rebuilds the list and so
// destroys the clicked link, and the details dialog's loop must not run inside the link's own
// mouse handling.
SlotResult AvvPreferencePanel::onDetailsLinkClicked(KaCanvasActionSlotData data) {
    // The agreement is copied into the queued call. By the time it runs, the row and its linkMap
    // entry may no longer exist.
    if (const std::optional<AvvDto> avv = findAvvForObservable(data.sender))
        CallAfter([this, found = *avv] { doShowDetails(found); });
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvPreferencePanel::onResendLinkClicked(KaCanvasActionSlotData data) {
    if (const std::optional<AvvDto> avv = findAvvForObservable(data.sender))
        CallAfter([this, found = *avv] { doResend(found); });
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvPreferencePanel::onCancelLinkClicked(KaCanvasActionSlotData data) {
    // The deferred call is essential here, because doCancel leads to the list being rebuilt while
    // the clicked link would otherwise still be handling its click.
    if (const std::optional<AvvDto> avv = findAvvForObservable(data.sender))
        CallAfter([this, found = *avv] { doCancel(found); });
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvPreferencePanel::onLoggedIn(RynEventSlotData) {
    invalidateClientData(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvPreferencePanel::onLoggedOut(RynEventSlotData) {
    clearClientData();
    // A message about the previous account must not remain after the logout.
    feedbackBanner->hideFeedback();
    return SlotResult::NEXT_SLOT;
}

// Changed user data causes the agreements to be requested again. A visible page applies what is
// loaded and keeps the user's entries; a hidden one is merely invalidated.
SlotResult AvvPreferencePanel::onUserChanged(RynEventSlotData) {
    client().refreshAvvsAsync();
    if (isPageShown())
        applyChangedClientData();
    else
        invalidateClientData(false);
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvPreferencePanel::onAvvsChanged(RynEventSlotData) {
    // A hidden page is not redrawn by this event.
    if (isPageShown())
        applyChangedClientData();
    return SlotResult::NEXT_SLOT;
}

void AvvPreferencePanel::applyChangedClientData() {
    // What the user is typing survives a reload the service's side caused (a resend, an address
    // saved on the account page, a background refresh).
    keepFormOnApply = true;
    applyAvailableClientData();
    // Normally refreshView has already used up the flag. When applyClientData returns early
    // because data is still missing, refreshView does not run, and a flag left on would keep old
    // entries at some later, unrelated redraw.
    keepFormOnApply = false;
}

SlotResult AvvPreferencePanel::onUserAddressChanged(RynEventSlotData data) {
    // An address change is treated like a change of the user, since the address decides whether an
    // agreement can be concluded.
    return onUserChanged(data);
}
