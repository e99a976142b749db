/*
 * Shows the service's terms in an HTML view and lets the user accept them only after ticking a
 * toggle. The factory create runs the steps in a fixed order: controls, layout, signal
 * connections, then the page. The toggle's state is what both the accept button's enabling and the
 * final acceptance go by. The link to the changes exists only in the update wording, so the code
 * that lays it out or connects it tests the pointer first.
 */
#include "dialogs/account/RynAcceptAgbDlg.h"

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
#include "pgf/PaintedLabel.h"
#include "pgf/wxPGFComponent.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

// The base size is 610 by 800, with 510 by 600 as its xsmall variant.
const BaseSize<wxSize> AGB_DIALOG_SIZE =
    BaseSize<wxSize>(wxSize(610, 800)).xsmall(wxSize(510, 600));
const BaseSize<wxSize> TOGGLE_IMAGE_SIZE(wxSize(20, 20));
const BaseSize<int> CHANGES_LINK_HEIGHT(28);

/// Opens the page of the link's text key in the browser; without one the user is told.
void openUriOf(const char* uriKey) {
    // The converted bytes may live inside the text object: it must outlive the buffer.
    const wxString uri = uiText(uriKey);
    // The length is passed along with the bytes, so the string is built without searching for a
    // terminator.
    const wxScopedCharBuffer utf8 = uri.utf8_str();
    if (!KaHtmlContent::openExternalLink(std::string(utf8.data(), utf8.length())))
        MessageDlg::notify(uiText("BROWSER_MISSING"));
}

// Wraps a painted label in a wxPGFComponent, which is a window a sizer can hold and which reports
// the clicks. The height is given as a base size and set on the label's styles as a scaled one.
wxPGFComponent* createPaintedLink(wxWindow* parent, const wxString& text, FontName font,
                                  const wxColour& colour, const wxColour& hovered,
                                  const BaseSize<int>& height) {
    auto* label = new PaintedLabel(text, wxString());
    label->setFont(font);
    label->setForegroundColour(colour);
    label->setTextClrHovered(hovered);
    label->getStyles()->setScaledHeight(height);
    label->getStyles()->setCursor(wxCursor(wxCURSOR_HAND));
    return wxPGFComponent::create(parent, wxID_ANY, label);
}

} // namespace

// The constructor creates no controls, so a dialog is complete only after these calls. Layout and
// connection use the pointers set by createComponents, and setAgbs needs both the HTML view and
// the finished sizer for its relayout.
RynAcceptAgbDlg* RynAcceptAgbDlg::create(wxTopLevelWindow* parent, const std::string& agbHtml,
                                         bool isUpdate) {
    auto* dialog = new RynAcceptAgbDlg(parent, isUpdate);
    dialog->createComponents();
    dialog->layoutComponents();
    dialog->connectComponents();
    dialog->setAgbs(agbHtml);
    return dialog;
}

// isUpdate is set here because createComponents picks the wording by it and decides whether to
// create the changes link.
RynAcceptAgbDlg::RynAcceptAgbDlg(wxTopLevelWindow* parent, bool isUpdate)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               accountdlg::dialogStyle(), "dialog"),
      KaDialogBase(this), isUpdate(isUpdate) {
    accountdlg::applyDialogSettings(*this);
}

RynAcceptAgbDlg::~RynAcceptAgbDlg() {
    // The connections are cut before the dialog's members go, so no signal reaches a
    // half-destroyed dialog.
    disconnectComponents();
}

void RynAcceptAgbDlg::createComponents() {
    wxPanel* content = getContentPanel();
    closeButton = accountdlg::createCloseButton(content);
    introLabel = new KaExtendedLabel(
        content, uiText(isUpdate ? "RYN_ACCEPT_AGB_UPDATE" : "RYN_ACCEPT_AGB_FIRST_TIME"));
    introLabel->setMultiline(true);
    introLabel->setFont(FontName::TEXT);
    introLabel->setTextColor(DIALOG_TEXT_CLR);
    // The intro text joins the area by which the dialog can be dragged.
    addToDragArea(introLabel);
    if (isUpdate)
        changesLink = createPaintedLink(content, uiText("RYN_AGB_CHANGES"), FontName::SMALL,
                                        MANAGER_HEADLINE_TEXT_CLR, *wxWHITE, CHANGES_LINK_HEIGHT);
    htmlView = new KaHtmlWindow(content);
    // The bar on the page's white, not on the panel's grey.
    htmlView->getScrollBar()->SetBackgroundColour(*wxWHITE);
    // When the page's own links cannot be opened the user gets the same message as for the two
    // painted links.
    htmlView->setLinkFailureHandler(
        [](const std::string&) { MessageDlg::notify(uiText("BROWSER_MISSING")); });
    acceptToggle = KaButton::createImageLabelButton(
        content, wxID_ANY, uiText("RYN_I_ACCEPT_AGB"), Theme::ACCOUNT_IMAGE_BUTTON,
        ImageResources::CHECKBOX_WHITE.get(), TOGGLE_IMAGE_SIZE);
    // The toggle keeps its state between presses; the checked image stands for the selected state.
    acceptToggle->enableToggleButton(true);
    acceptToggle->setToggleImg(ImageResources::CHECKBOX_CHECKED_WHITE.get());
    privacyLink = createPaintedLink(content, uiText("RYN_PRIVACY_POLICY"), FontName::BUTTON,
                                    RYN_BG_CLR, RYN_BG_HOVER_CLR, BUTTON_HEIGHT_BASE);
    acceptButton = createButton(wxID_ANY, uiText("RYN_ACCEPT"), Theme::SERVICE_ACTION);
    // Starts disabled to match the toggle, which is not ticked at first; onAcceptCheckBox keeps
    // the two in step from then on.
    acceptButton->Enable(false);
    setFocusWindowAfterShow(acceptToggle);
}

void RynAcceptAgbDlg::layoutComponents() {
    getStyles()->setScaledSize(AGB_DIALOG_SIZE);
    // The title is created here and not in createComponents, just before the header row that takes
    // it.
    titleLabel = accountdlg::createTitleLabel(*this, uiText("RYN_ACCOUNT"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(
        column->Add(accountdlg::createHeaderRow(titleLabel, closeButton), 0, wxEXPAND | wxBOTTOM),
        ITEM_HEIGHT_BASE);
    column->Add(introLabel, 0, wxEXPAND, 0);
    // Together with the link its spacer is left out, so the first-time wording shows no double
    // gap.
    if (changesLink) {
        addScalableSpacer(column, DIALOG_LABEL_MARGIN_BOTTOM_BASE);
        column->Add(changesLink, 0, 0, 0);
    }
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    // The only item with a proportion of 1: the terms take all the height the other rows leave,
    // and long terms scroll inside the view instead of enlarging the dialog.
    column->Add(htmlView, 1, wxEXPAND, 0);
    addScalableSpacer(column, DIALOG_ROW_SPACE_BASE);
    auto* acceptRow = new wxBoxSizer(wxHORIZONTAL);
    acceptRow->Add(acceptToggle, 0, wxALIGN_CENTER_VERTICAL, 0);
    acceptRow->Add(privacyLink, 0, wxALIGN_CENTER_VERTICAL, 0);
    column->Add(acceptRow, 0, 0, 0);
    addScalableSpacer(column, ITEM_HEIGHT_BASE);
    column->Add(acceptButton, 0, wxEXPAND, 0);
    getContentPanel()->SetSizer(column);
    setPadding(ITEM_HEIGHT_BASE);
    if (changesLink)
        changesLink->updatePPI();
    privacyLink->updatePPI();
    updatePPI();
}

void RynAcceptAgbDlg::connectComponents() {
    // A second call would connect each slot twice and run it twice per press.
    if (connected)
        return;
    connected = true;
    connections += closeButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                      &RynAcceptAgbDlg::onCloseButton, this);
    connections += acceptToggle->connectKaButtonAction(KaButtonAction::PRESSED,
                                                       &RynAcceptAgbDlg::onAcceptCheckBox, this);
    connections += acceptButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                       &RynAcceptAgbDlg::onAcceptButton, this);
    if (changesLink)
        connections += changesLink->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                          &RynAcceptAgbDlg::onChanges, this);
    connections += privacyLink->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                      &RynAcceptAgbDlg::onPrivacyPolicy, this);
}

// Can be called repeatedly: the flag makes further calls do nothing, and a later connectComponents
// could connect again.
void RynAcceptAgbDlg::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    connections.clear();
}

// Can also be called later to replace the page. The bytes are decoded first, since the sanitizer
// works on text, and the lossy decoding lets terms with broken UTF-8 still be shown.
void RynAcceptAgbDlg::setAgbs(const std::string& agbHtml) {
    // The terms are the service's HTML: only the harmless markup of it is shown.
    htmlView->SetPage(HtmlSanitizer::sanitizeMarkup(HtmlSanitizer::decodeUtf8Lossy(agbHtml)));
    relayout();
}

SlotResult RynAcceptAgbDlg::onCloseButton(KaButtonActionSlotData) {
    cancel();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAcceptAgbDlg::onAcceptCheckBox(KaButtonActionSlotData) {
    // Copies the state both ways: ticking enables the button and unticking disables it again.
    acceptButton->Enable(acceptToggle->isSelected());
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAcceptAgbDlg::onAcceptButton(KaButtonActionSlotData) {
    // A disabled button takes no press; the check keeps a scripted press from accepting
    // terms the user did not tick.
    if (acceptToggle->isSelected())
        ok();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAcceptAgbDlg::onChanges(KaCanvasActionSlotData) {
    // The address comes from the text table, so it can differ by language; the dialog stays open
    // behind the browser.
    openUriOf("RYN_AGB_CHANGES_URI");
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAcceptAgbDlg::onPrivacyPolicy(KaCanvasActionSlotData) {
    openUriOf("RYN_PRIVACY_POLICY_URI");
    return SlotResult::NEXT_SLOT;
}
