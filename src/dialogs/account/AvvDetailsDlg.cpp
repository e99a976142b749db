#include "dialogs/account/AvvDetailsDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/AccountDialogSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/HtmlSanitizer.h"
#include "gui/ImageResources.h"
#include "gui/KaHtmlWindow.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/DateUtils.h"
#include "utils/HtmlUtils.h"
#include "utils/PrefIds.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

const BaseSize<wxSize> AVV_DIALOG_SIZE =
    BaseSize<wxSize>(wxSize(610, 700)).xsmall(wxSize(510, 560));
const BaseSize<int> DOCUMENT_MIN_HEIGHT(200);
const BaseSize<int> CONTENT_BORDER(1);

/// A text of the service as the toolkit's string; invalid UTF-8 shows replacement characters
/// instead of emptying the whole text.
wxString fromService(const std::string& text) {
    return HtmlSanitizer::decodeUtf8Lossy(text);
}

std::string uiLanguage() {
    if (mainPrefs == nullptr)
        return std::string();
    return mainPrefs->GetPref(PREFID_LANGUAGE).utf8_string();
}

} // namespace

AvvDetailsDlg* AvvDetailsDlg::create(wxWindow* parent, const AvvDto& avv) {
    auto* dialog = new AvvDetailsDlg(parent, avv);
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    return dialog;
}

AvvDetailsDlg::AvvDetailsDlg(wxWindow* parent, const AvvDto& avv)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               accountdlg::dialogStyle(), "dialog"),
      KaDialogBase(this), avv(avv) {
    accountdlg::applyDialogSettings(*this);
    setBackgroundColour(*wxWHITE);
    setBorder(true);
}

AvvDetailsDlg::~AvvDetailsDlg() {
    disconnectComponents();
}

wxString AvvDetailsDlg::formatHeading(const AvvDto& avv, const std::string& language) {
    wxString heading = uiText("AVV_DATE_PREFIX");
    if (!avv.dateContract.empty())
        heading += " " + fromService(DateUtils::formatDate(avv.dateContract, language));
    return heading;
}

wxString AvvDetailsDlg::formatStatus(const AvvDto& avv) {
    const wxString title = HtmlUtils::stripForLabel(fromService(avv.extendedStatusTitle));
    const wxString detail = HtmlUtils::stripForLabel(fromService(avv.extendedStatusDetail));
    if (title.empty())
        return detail;
    if (detail.empty())
        return title;
    return title + ": " + detail;
}

wxString AvvDetailsDlg::formatAddressBlock(const AvvDto& avv) {
    const auto joined = [](const std::string& first, const std::string& second) {
        if (first.empty())
            return second;
        if (second.empty())
            return first;
        return first + " " + second;
    };
    std::string block;
    for (const std::string& line : {joined(avv.firstName, avv.lastName), avv.organization,
                                    joined(avv.street1, avv.street2)}) {
        if (!line.empty())
            block += line + "\n";
    }
    block += joined(joined(avv.zipCode, avv.city), avv.country);
    return fromService(block);
}

void AvvDetailsDlg::createComponents() {
    wxPanel* content = getContentPanel();
    closeButton = KaButton::createImageButton(content, accountdlg::CLOSE_BUTTON_ID,
                                              ImageResources::CLOSE_DARK.get(),
                                              DIALOG_CLOSE_BUTTON_IMAGE_SIZE);
    closeButton->SetToolTip(uiText("CANCEL"));
    headingLabel = new KaExtendedLabel(content, formatHeading(avv, uiLanguage()));
    headingLabel->setFont(FontName::HEADLINE);
    headingLabel->setTextColor(LABEL_CLR);
    headingLabel->setMultiline(true);
    addToDragArea(headingLabel);
    if (!avv.html.empty()) {
        htmlView = new KaHtmlWindow(content, wxID_ANY, wxBORDER_SIMPLE);
        // The bar on the page's white, not on the panel's grey.
        htmlView->getScrollBar()->SetBackgroundColour(*wxWHITE);
        htmlView->setLinkFailureHandler(
            [](const std::string&) { MessageDlg::notify(uiText("BROWSER_MISSING")); });
    }
    okButton = createButton(wxID_ANY, uiText("OK"), Theme::SERVICE_ACTION);
    setFocusWindowAfterShow(okButton);
}

KaExtendedLabel* AvvDetailsDlg::addPlainLabel(wxBoxSizer* column, const wxString& text) {
    auto* label = new KaExtendedLabel(getContentPanel(), text);
    label->setFont(FontName::TEXT);
    label->setTextColor(LABEL_CLR);
    label->setMultiline(true);
    label->setExpandedBySizer(true);
    column->Add(label, 0, wxEXPAND, 0);
    return label;
}

void AvvDetailsDlg::addSpacing(wxBoxSizer* column) {
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
}

void AvvDetailsDlg::layoutComponents() {
    getStyles()->setScaledSize(AVV_DIALOG_SIZE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(header, ITEM_HEIGHT_BASE);
    header->Add(headingLabel, 0, wxALIGN_CENTER_VERTICAL, 0);
    header->AddStretchSpacer(1);
    header->Add(closeButton, 0, wxALIGN_CENTER_VERTICAL, 0);
    addScalableSpacer(header, ITEM_HEIGHT_BASE);
    addScalableBorderItem(column->Add(header, 0, wxEXPAND | wxBOTTOM), ITEM_HEIGHT_BASE);

    auto* detailRow = new wxBoxSizer(wxHORIZONTAL);
    auto* details = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(detailRow, ITEM_HEIGHT_BASE);
    detailRow->Add(details, 1, 0, 0);
    addScalableSpacer(detailRow, ITEM_HEIGHT_BASE);
    statusLabel = addPlainLabel(details, formatStatus(avv));
    addSpacing(details);
    addressLabel = addPlainLabel(details, formatAddressBlock(avv));
    addSpacing(details);
    personsLabel = addPlainLabel(details, uiText("AVV_DETAILS_DATA_SUBJECTS_LABEL") + " " +
                                              fromService(avv.dataSubjects));
    addSpacing(details);
    dataTypesLabel = addPlainLabel(details, uiText("AVV_DETAILS_DATA_NATURE_LABEL") + " " +
                                                fromService(avv.dataNature));
    column->Add(detailRow, 0, wxEXPAND, 0);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);

    if (htmlView) {
        auto* documentRow = new wxBoxSizer(wxHORIZONTAL);
        addScalableSpacer(documentRow, ITEM_HEIGHT_BASE);
        documentRow->Add(htmlView, 1, wxEXPAND, 0);
        addScalableSpacer(documentRow, ITEM_HEIGHT_BASE - SCROLLBAR_DEFAULT_WIDTH);
        htmlView->SetMinSize(wxSize(-1, ScalingSizes<int>::scale(DOCUMENT_MIN_HEIGHT)));
        column->Add(documentRow, 1, wxEXPAND, 0);
        addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    }

    auto* okRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(okRow, ITEM_HEIGHT_BASE);
    okRow->Add(okButton, 1, 0, 0);
    addScalableSpacer(okRow, ITEM_HEIGHT_BASE);
    column->Add(okRow, 0, wxEXPAND, 0);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);
    getContentPanel()->SetSizer(column);
    setPadding(CONTENT_BORDER);
    updatePPI();
    // The document is the service's HTML: only its harmless markup is shown.
    if (htmlView)
        htmlView->SetPage(HtmlSanitizer::sanitizeMarkup(fromService(avv.html)));
}

void AvvDetailsDlg::connectComponents() {
    if (connected)
        return;
    connected = true;
    connections += closeButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                      &AvvDetailsDlg::onCloseButton, this);
    connections +=
        okButton->connectKaButtonAction(KaButtonAction::PRESSED, &AvvDetailsDlg::onOkButton, this);
}

void AvvDetailsDlg::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    connections.clear();
}

SlotResult AvvDetailsDlg::onCloseButton(KaButtonActionSlotData) {
    cancel();
    return SlotResult::NEXT_SLOT;
}

SlotResult AvvDetailsDlg::onOkButton(KaButtonActionSlotData) {
    ok();
    return SlotResult::NEXT_SLOT;
}
