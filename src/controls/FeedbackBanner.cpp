#include "controls/FeedbackBanner.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

FeedbackBanner* FeedbackBanner::create(wxWindow* parent) {
    auto* banner = new FeedbackBanner(parent);
    banner->buildUi();
    banner->Show(false);
    banner->updatePPI();
    return banner;
}

FeedbackBanner::FeedbackBanner(wxWindow* parent)
    : wxPanel(parent, wxID_ANY), PPISupport(wxWeakRef<wxWindow>(this)),
      borderColour(FEEDBACK_SUCCESS_BORDER_CLR) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(FEEDBACK_SUCCESS_BG_CLR);
}

FeedbackBanner::~FeedbackBanner() {
    closeConnection.disconnect();
}

void FeedbackBanner::buildUi() {
    label = new KaExtendedLabel(this, wxString());
    label->setFont(FontName::TEXT);
    label->setMultiline(true);
    label->getStyles()->setContentAlignment(0);

    closeButton = KaButton::createImageButton(this, wxID_CLOSE, ImageResources::CLOSE_DARK,
                                              BUTTON_DEFAULT_IMAGE_SIZE);
    closeConnection = closeButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                         &FeedbackBanner::onCloseButton, this);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, BUTTON_SPACE_BASE);
    row->Add(label, 1, wxALIGN_CENTER_VERTICAL);
    addScalableSpacer(row, BUTTON_SPACE_BASE);
    row->Add(closeButton, 0, wxALIGN_CENTER_VERTICAL);
    addScalableSpacer(row, BUTTON_SPACE_BASE);

    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, BUTTON_SPACE_BASE);
    column->Add(row, 0, wxEXPAND);
    addScalableSpacer(column, BUTTON_SPACE_BASE);
    SetSizer(column);

    Bind(wxEVT_PAINT, &FeedbackBanner::onPaint, this);
}

void FeedbackBanner::applySeverity(Severity severity) {
    if (severity == SUCCESS) {
        SetBackgroundColour(FEEDBACK_SUCCESS_BG_CLR);
        borderColour = FEEDBACK_SUCCESS_BORDER_CLR;
    } else if (severity == FAILED) {
        SetBackgroundColour(FEEDBACK_FAILED_BG_CLR);
        borderColour = FEEDBACK_FAILED_BORDER_CLR;
    }
    const wxColour background = GetBackgroundColour();
    if (label) {
        label->SetBackgroundColour(background);
        label->getStyles()->setBackgroundColor(background);
        label->Refresh();
    }
    if (closeButton) {
        closeButton->SetBackgroundColour(background);
        closeButton->getStyles()
            ->setBackgroundColor(background)
            .setBackgroundColorHovered(background);
        closeButton->Refresh();
    }
}

void FeedbackBanner::showFeedback(const wxString& text, Severity severity) {
    applySeverity(severity);
    if (label)
        label->setLabel(text, true);
    Show(true);
    if (GetParent())
        GetParent()->Layout();
    Refresh();
    notifyVisibilityChanged();
}

void FeedbackBanner::hideFeedback() {
    if (!IsShown())
        return;
    Show(false);
    if (GetParent())
        GetParent()->Layout();
    notifyVisibilityChanged();
}

void FeedbackBanner::setOnVisibilityChanged(std::function<void()> callback) {
    onVisibilityChanged = std::move(callback);
}

void FeedbackBanner::notifyVisibilityChanged() {
    if (onVisibilityChanged)
        onVisibilityChanged();
}

SlotResult FeedbackBanner::onCloseButton(KaButtonActionSlotData) {
    hideFeedback();
    return SlotResult::NEXT_SLOT;
}

void FeedbackBanner::paint(wxDC& dc) {
    dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetPen(wxPen(borderColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
}

void FeedbackBanner::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    paint(dc);
}
