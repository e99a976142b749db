#include "dialogs/account/RynMessageDlg.h"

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
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

const BaseSize<wxSize> MESSAGE_DIALOG_SIZE =
    BaseSize<wxSize>(wxSize(600, 600)).xsmall(wxSize(500, 500));
const BaseSize<wxSize> RYN_MESSAGE_DLG_TOGGLE_IMAGE_SIZE(wxSize(20, 20));

} // namespace

RynMessageDlg* RynMessageDlg::create(wxTopLevelWindow* parent,
                                     const std::vector<RynMessage>& messages) {
    auto* dialog = new RynMessageDlg(parent);
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    dialog->setMessages(messages);
    return dialog;
}

RynMessageDlg::RynMessageDlg(wxTopLevelWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               accountdlg::dialogStyle(), "dialog"),
      KaDialogBase(this) {
    accountdlg::applyDialogSettings(*this);
}

RynMessageDlg::~RynMessageDlg() {
    disconnectComponents();
}

void RynMessageDlg::createComponents() {
    wxPanel* content = getContentPanel();
    closeButton = accountdlg::createCloseButton(content);
    newsLabel = new KaExtendedLabel(content, uiText("RYN_NEWS"));
    newsLabel->setFont(FontName::TEXT);
    newsLabel->setTextColor(DIALOG_TEXT_CLR);
    addToDragArea(newsLabel);
    htmlView = new KaHtmlWindow(content);
    // The bar on the page's white, not on the panel's grey.
    htmlView->getScrollBar()->SetBackgroundColour(*wxWHITE);
    htmlView->setLinkFailureHandler(
        [](const std::string&) { MessageDlg::notify(uiText("BROWSER_MISSING")); });
    markAsReadToggle = KaButton::createImageLabelButton(
        content, wxID_ANY, uiText("RYN_MARK_MESSAGES_AS_READ"), Theme::ACCOUNT_IMAGE_BUTTON,
        ImageResources::CHECKBOX_WHITE.get(), RYN_MESSAGE_DLG_TOGGLE_IMAGE_SIZE);
    markAsReadToggle->enableToggleButton(true);
    markAsReadToggle->setToggleImg(ImageResources::CHECKBOX_CHECKED_WHITE.get());
    okButton = createButton(wxID_ANY, uiText("OK"), Theme::SERVICE_ACTION);
    setFocusWindowAfterShow(okButton);
}

void RynMessageDlg::layoutComponents() {
    getStyles()->setScaledSize(MESSAGE_DIALOG_SIZE);
    titleLabel = accountdlg::createTitleLabel(*this, uiText("RYN_ACCOUNT"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(
        column->Add(accountdlg::createHeaderRow(titleLabel, closeButton), 0, wxEXPAND | wxBOTTOM),
        ITEM_HEIGHT_BASE);
    column->Add(newsLabel, 0, wxEXPAND, 0);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    column->Add(htmlView, 1, wxEXPAND, 0);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    column->Add(markAsReadToggle, 0, 0, 0);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);
    column->Add(okButton, 0, wxEXPAND, 0);
    getContentPanel()->SetSizer(column);
    setPadding(ITEM_HEIGHT_BASE);
    updatePPI();
}

void RynMessageDlg::connectComponents() {
    if (connected)
        return;
    connected = true;
    connections += closeButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                      &RynMessageDlg::onCloseButton, this);
    connections +=
        okButton->connectKaButtonAction(KaButtonAction::PRESSED, &RynMessageDlg::onOkButton, this);
}

void RynMessageDlg::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    connections.clear();
}

std::string RynMessageDlg::buildPage(const std::vector<RynMessage>& messages) {
    std::string page = "<html><body>";
    for (const RynMessage& message : messages) {
        page += "<div><p><strong>" + HtmlSanitizer::escapeText(message.getDate()) +
                "</strong></p><h3>" + HtmlSanitizer::escapeText(message.getTitle()) + "</h3><div>" +
                HtmlSanitizer::sanitize(message.getMessage()) + "</div></div>";
    }
    page += "</body></html>";
    return page;
}

void RynMessageDlg::setMessages(const std::vector<RynMessage>& messages) {
    const std::string page = buildPage(messages);
    htmlView->SetPage(HtmlSanitizer::decodeUtf8Lossy(page));
    relayout();
}

bool RynMessageDlg::isMarkAsRead() const {
    return markAsReadToggle->isSelected();
}

SlotResult RynMessageDlg::onCloseButton(KaButtonActionSlotData) {
    cancel();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynMessageDlg::onOkButton(KaButtonActionSlotData) {
    ok();
    return SlotResult::NEXT_SLOT;
}
