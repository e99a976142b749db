#include "preferences/PreferencePanel.h"

#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/Validators.h"
#include "dialogs/KaDialogBase.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/KaScrollPanel.h"
#include "gui/ScrollBar.h"
#include "gui/ScrollPanelWindow.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>

namespace {

const BaseSize<int> CATEGORY_LINE_SPACE_BASE(5);
const BaseSize<int> SUBCATEGORY_SPACE_BASE(20);

BaseSize<int> closingSpace() {
    return PREFERENCE_PANEL_PADDING_BASE - PREFERENCE_PANEL_VERTICAL_SPACE_BASE;
}

} // namespace

PreferencePanel::PreferencePanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      PPISupport(wxWeakRef<wxWindow>(this)), headingTextColour(LABEL_CLR),
      subHeadingTextColour(LABEL_CLR) {
    createFrame();
}

PreferencePanel::~PreferencePanel() = default;

void PreferencePanel::createFrame() {
    scrollPanel = new KaScrollPanel(this);
    scrollBar = scrollPanel->getScrollBar();
    contentPanel = scrollPanel->getContentPanel();
    wxPanel::SetBackgroundColour(pageBackground);
    scrollPanel->SetBackgroundColour(pageBackground);
    scrollBar->setVerticalPadding(5);
    scrollPanel->setKeepRightMargin(false);

    auto* page = new wxBoxSizer(wxVERTICAL);

    headerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE);
    headerPanel->SetBackgroundColour(pageBackground);
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerColumn = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(headerColumn, PREFERENCE_PANEL_PADDING_BASE);
    addScalableSpacer(headerColumn, closingSpace());
    addScalableBorderItem(headerRow->Add(headerColumn, 1, wxEXPAND | wxLEFT | wxRIGHT, 0),
                          PREFERENCE_PANEL_PADDING_BASE);
    headerPanel->SetSizer(headerRow);
    page->Add(headerPanel, 0, wxEXPAND);

    page->Add(scrollPanel, 1, wxEXPAND);

    footerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE);
    footerPanel->SetBackgroundColour(pageBackground);
    auto* footerRow = new wxBoxSizer(wxHORIZONTAL);
    footerColumn = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(footerColumn, PREFERENCE_PANEL_VERTICAL_SPACE_BASE);
    addScalableBorderItem(footerRow->Add(footerColumn, 1, wxEXPAND | wxLEFT | wxRIGHT, 0),
                          PREFERENCE_PANEL_PADDING_BASE);
    footerPanel->SetSizer(footerRow);
    footerPanel->Hide();
    page->Add(footerPanel, 0, wxEXPAND);
    SetSizer(page);

    auto* contentRow = new wxBoxSizer(wxHORIZONTAL);
    contentColumn = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(contentColumn, closingSpace());
    addScalableBorderItem(contentRow->Add(contentColumn, 1, wxEXPAND | wxLEFT | wxRIGHT, 0),
                          PREFERENCE_PANEL_PADDING_BASE);
    contentPanel->SetSizer(contentRow);

    Bind(wxEVT_BUTTON, &PreferencePanel::onButtonEvent, this);
    updatePPI();
}

wxWindow* PreferencePanel::addCategory(int id, const wxString& headingKey, const wxColour& accent) {
    // Some languages write the heading for a toolkit label, with a doubled ampersand for one
    // shown; the painted label shows its text unchanged, so the heading shows it as one.
    wxString heading = uiText(headingKey);
    heading.Replace("&&", "&");
    auto* label = new KaExtendedLabel(headerPanel, heading);
    label->SetId(id);
    label->setFont(FontName::PREFERENCE_CATEGORY);
    label->setTextColor(headingTextColour);
    label->setMultiline(true);
    label->setExpandedBySizer(true);
    label->SetBackgroundColour(pageBackground);
    label->getStyles()->setBackgroundColor(pageBackground);
    if (accent.IsOk())
        label->getEmphasisStyles()->setForegroundColor(accent);
    const std::size_t at = headerColumn->GetItemCount() - 1;
    headerColumn->Insert(at, label, 0, wxEXPAND);
    insertScalableSpacer(headerColumn, at + 1, CATEGORY_LINE_SPACE_BASE);
    auto* line = new wxPanel(headerPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 1));
    line->SetBackgroundColour(PREF_CATEGORY_HEADLINE);
    line->SetMinSize(wxSize(-1, 1));
    headerColumn->Insert(at + 2, line, 0, wxEXPAND);
    return headerPanel;
}

wxBoxSizer* PreferencePanel::insertRow(wxWindow* row) {
    row->SetBackgroundColour(GetBackgroundColour());
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableSpacer(column, PREFERENCE_PANEL_VERTICAL_SPACE_BASE);
    row->SetSizer(column);
    contentColumn->Insert(contentColumn->GetItemCount() - 1, row, 0, wxEXPAND);
    return column;
}

wxBoxSizer* PreferencePanel::addPanel(int id, bool withoutFocus) {
    wxWindow* row = withoutFocus ? static_cast<wxWindow*>(new NoKeyPanel(contentPanel, id))
                                 : new wxPanel(contentPanel, id, wxDefaultPosition, wxDefaultSize,
                                               wxTAB_TRAVERSAL | wxBORDER_NONE);
    return insertRow(row);
}

KaExtendedLabel* PreferencePanel::addSubCategory(int id, const wxString& headingKey) {
    const bool first = getElementIndex() == 0;
    wxBoxSizer* column = addPanel(id, true);
    wxWindow* row = column->GetContainingWindow();
    if (!first)
        addScalableSpacer(column, SUBCATEGORY_SPACE_BASE);
    auto* label = new KaExtendedLabel(row, uiText(headingKey));
    label->setFont(FontName::PREFERENCE_SUBCATEGORY);
    label->setTextColor(subHeadingTextColour);
    label->setMultiline(true);
    label->setExpandedBySizer(true);
    column->Add(label, 0, wxEXPAND);
    return label;
}

FeedbackBanner* PreferencePanel::addFeedbackBanner() {
    feedbackBanner = FeedbackBanner::create(headerPanel);
    headerColumn->Insert(headerColumn->GetItemCount() - 1, feedbackBanner, 0, wxEXPAND);
    feedbackBanner->setOnVisibilityChanged([this] {
        Layout();
        refresh();
        if (GetParent() != nullptr)
            GetParent()->Layout();
    });
    return feedbackBanner;
}

KaButton* PreferencePanel::addButton(int id, const wxString& labelKey) {
    wxBoxSizer* column = addPanel(-1, false);
    wxWindow* row = column->GetContainingWindow();
    auto* inner = new wxPanel(row, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE);
    inner->SetBackgroundColour(pageBackground);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->AddStretchSpacer(1);
    addScalableSpacer(line, PREFERENCE_PANEL_HORIZONTAL_GAP_BASE);
    KaButton* button =
        KaButton::createLabelButton(inner, id, uiText(labelKey), Theme::LIGHT_BUTTON);
    button->getStyles()->setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
    line->Add(button, 1, wxEXPAND);
    inner->SetSizer(line);
    column->Add(inner, 0, wxEXPAND);
    return button;
}

wxWindow* PreferencePanel::getStickyFooterParent() const {
    return footerPanel;
}

void PreferencePanel::showStickyFooter(bool show) {
    footerPanel->Show(show);
    Layout();
    refresh();
}

bool PreferencePanel::isStickyFooterShown() const {
    return footerPanel->IsShown();
}

int PreferencePanel::getElementIndex() const {
    return static_cast<int>(contentColumn->GetItemCount()) - 1;
}

void PreferencePanel::refresh() {
    Layout();
    scrollPanel->refresh();
    Refresh();
}

void PreferencePanel::scrollTo(int position, int flags) {
    scrollPanel->scrollTo(position, flags);
}

void PreferencePanel::scrollToFocus(bool includeHeight) {
    scrollPanel->scrollToFocus(includeHeight);
}

bool PreferencePanel::SetBackgroundColour(const wxColour& colour) {
    const bool changed = wxPanel::SetBackgroundColour(colour);
    if (scrollPanel != nullptr)
        scrollPanel->SetBackgroundColour(colour);
    if (headerPanel != nullptr)
        headerPanel->SetBackgroundColour(colour);
    if (footerPanel != nullptr)
        footerPanel->SetBackgroundColour(colour);
    return changed;
}

void PreferencePanel::onButton(wxCommandEvent&) {}

void PreferencePanel::onButtonEvent(wxCommandEvent& event) {
    onButton(event);
    event.Skip();
}

wxTopLevelWindow* PreferencePanel::getDialogParent() {
    return KaDialogBase::resolveDialogParent(this);
}
