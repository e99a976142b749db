/*
 * Builds a preference page in two stages: the constructor sets up header, scroll area and footer,
 * and the builder methods then add content from top to bottom. Content rows all pass through
 * `addPanel` and `insertRow`, which give them their colour, their leading space and their place
 * before a closing spacer that stays the last item of the content column. The header column works
 * the same way with a closing spacer of its own, so the order of the builder calls is the order on
 * screen. Controls bound to a preference get their store from `getPrefs`. Signals of the
 * working-mode switch show or hide the registered windows, and button events from the children end
 * up in the virtual `onButton`.
 */
#include "preferences/PreferencePanel.h"

#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/Validators.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "dropdowns/DropDownCtrl.h"
#include "dropdowns/DropDownPopup.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/KaScrollPanel.h"
#include "gui/ScrollBar.h"
#include "gui/ScrollPanelWindow.h"
#include "input/HotkeyManager.h"
#include "prefgui/CheckBoxPrefCtrl.h"
#include "prefgui/KeyPrefCtrl.h"
#include "prefgui/PathPrefCtrl.h"
#include "prefgui/SliderPrefCtrl.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include <wx/sizer.h>

namespace {

const BaseSize<int> CATEGORY_LINE_SPACE_BASE(5);
const BaseSize<int> SUBCATEGORY_SPACE_BASE(20);

// The page padding less one row space. What follows the spacer starts with a row space of its own,
// so the two add up to the full padding: with a padding of 20 and a row space of 8 this gives 12,
// and 12 + 8 is 20 again. It closes the header above the first row and the content above the
// footer.
BaseSize<int> closingSpace() {
    return PREFERENCE_PANEL_PADDING_BASE - PREFERENCE_PANEL_VERTICAL_SPACE_BASE;
}

} // namespace

PreferencePanel::PreferencePanel(wxWindow* parent, PreferenceManager* store, GlobalSwitch* switch_)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      PPISupport(wxWeakRef<wxWindow>(this)), headingTextColour(LABEL_CLR),
      subHeadingTextColour(LABEL_CLR), prefs(store != nullptr ? store : mainPrefs),
      modes(switch_ != nullptr ? switch_ : GlobalSwitch::getInstance()) {
    // `addInfo` and `updateSizes` read the height through this pointer, so it must be registered
    // before the first information row is added.
    infoLabelHeight = addScalableSize(PREFERENCE_PANEL_HEIGHT_BASE);
    createFrame();
    // Both signals lead to the same handler, which asks the switch for its state instead of
    // deducing it from the signal.
    modeConnections += modes->connectGlobalSwitchAction(
        GlobalSwitchAction::MODE_ENABLED, &PreferencePanel::onGlobalModeEnabled, this);
    modeConnections += modes->connectGlobalSwitchAction(
        GlobalSwitchAction::MODE_DISABLED, &PreferencePanel::onGlobalModeEnabled, this);
}

// `modeConnections` is the last member declared and therefore the first destroyed, ahead of the
// window list that its handler walks.
PreferencePanel::~PreferencePanel() = default;

// Runs once, from the constructor. The builders use the panels and columns created here without
// null checks, so none of them may run earlier.
void PreferencePanel::createFrame() {
    scrollPanel = new KaScrollPanel(this);
    scrollBar = scrollPanel->getScrollBar();
    contentPanel = scrollPanel->getContentPanel();
    // The qualified call colours the page window alone and bypasses the override, which passes the
    // colour on to parts that do not all exist yet.
    wxPanel::SetBackgroundColour(pageBackground);
    scrollPanel->SetBackgroundColour(pageBackground);
    scrollBar->setVerticalPadding(5);
    scrollPanel->setKeepRightMargin(false);

    auto* page = new wxBoxSizer(wxVERTICAL);

    // A child of the page and not of the scroll panel, which is why the heading stays in place
    // while the rows scroll.
    headerPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE);
    headerPanel->SetBackgroundColour(pageBackground);
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerColumn = new wxBoxSizer(wxVERTICAL);
    // Top padding and closing spacer. Headings and the banner are inserted between the two, so
    // this pair has to be in the column before either is added.
    addScalableSpacer(headerColumn, PREFERENCE_PANEL_PADDING_BASE);
    addScalableSpacer(headerColumn, closingSpace());
    addScalableBorderItem(headerRow->Add(headerColumn, 1, wxEXPAND | wxLEFT | wxRIGHT, 0),
                          PREFERENCE_PANEL_PADDING_BASE);
    headerPanel->SetSizer(headerRow);
    page->Add(headerPanel, 0, wxEXPAND);

    // The only item with a proportion: it takes the height that header and footer leave over.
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
    // A sizer gives a hidden window no space, so the scroll area reaches the bottom edge until the
    // footer is shown.
    footerPanel->Hide();
    page->Add(footerPanel, 0, wxEXPAND);
    SetSizer(page);

    auto* contentRow = new wxBoxSizer(wxHORIZONTAL);
    contentColumn = new wxBoxSizer(wxVERTICAL);
    // The closing spacer. `insertRow` and `getElementIndex` count on it being the last item, so
    // rows must be inserted before it and never appended.
    addScalableSpacer(contentColumn, closingSpace());
    addScalableBorderItem(contentRow->Add(contentColumn, 1, wxEXPAND | wxLEFT | wxRIGHT, 0),
                          PREFERENCE_PANEL_PADDING_BASE);
    contentPanel->SetSizer(contentRow);

    // Button events are command events and travel up through the parents, so this one binding
    // receives those of header, rows and footer unless a handler further down consumes them.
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
    // The index of the closing spacer. On a new page the column holds 2 items, so `at` is 1: the
    // label goes to 1, the space to 2, the line to 3, and the closing spacer moves to 4. A banner
    // added afterwards lands at 4, below the line.
    const std::size_t at = headerColumn->GetItemCount() - 1;
    headerColumn->Insert(at, label, 0, wxEXPAND);
    insertScalableSpacer(headerColumn, at + 1, CATEGORY_LINE_SPACE_BASE);
    // The height is a plain pixel size that is not registered for scaling, so the line stays one
    // pixel thick at every scale.
    auto* line = new wxPanel(headerPanel, wxID_ANY, wxDefaultPosition, wxSize(-1, 1));
    line->SetBackgroundColour(PREF_CATEGORY_HEADLINE);
    line->SetMinSize(wxSize(-1, 1));
    headerColumn->Insert(at + 2, line, 0, wxEXPAND);
    return headerPanel;
}

// Takes the page's current window colour, not `pageBackground`, so rows added after a colour
// change get the new colour. `SetSizer` makes the row the containing window of the returned
// column, and callers use that to get from the sizer back to the row.
wxBoxSizer* PreferencePanel::insertRow(wxWindow* row) {
    row->SetBackgroundColour(GetBackgroundColour());
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The space is inside the row panel, so hiding a row removes the gap above it too.
    addScalableSpacer(column, PREFERENCE_PANEL_VERTICAL_SPACE_BASE);
    row->SetSizer(column);
    // With two rows and the spacer the count is 3, so a third row goes in at index 2, behind the
    // second row and before the spacer.
    contentColumn->Insert(contentColumn->GetItemCount() - 1, row, 0, wxEXPAND);
    return column;
}

// Hands back both halves of one row: the column to add a control to, and the window that has to be
// the parent of that control.
wxWindow* PreferencePanel::newRow(int id, wxBoxSizer*& column) {
    column = addPanel(id, false);
    return column->GetContainingWindow();
}

// The bounds are narrowed to int and have to fit in one. Row and control share the id; a search by
// id from the page meets the row first, as wxWidgets tests a window before its children.
SliderPrefCtrl* PreferencePanel::addSlider(int id, const wxString& labelKey,
                                           const wxString& prefKey, long minimum, long maximum) {
    wxBoxSizer* column = nullptr;
    wxWindow* row = newRow(id, column);
    auto* slider = new SliderPrefCtrl(row, id, uiText(labelKey), getPrefs(), prefKey,
                                      static_cast<int>(minimum), static_cast<int>(maximum));
    slider->setValueLabelFont(FontName::PREFERENCE_VALUE);
    column->Add(slider, 0, wxEXPAND);
    return slider;
}

// Callers get the row rather than the control, so hiding the result hides the check box together
// with its spacing.
wxWindow* PreferencePanel::addCheckBox(int id, const wxString& labelKey, const wxString& prefKey,
                                       const wxString& question, bool inverted) {
    wxBoxSizer* column = nullptr;
    wxWindow* row = newRow(id, column);
    column->Add(
        new CheckBoxPrefCtrl(row, id, uiText(labelKey), getPrefs(), prefKey, question, inverted), 0,
        wxEXPAND);
    return row;
}

KaExtendedLabel* PreferencePanel::addInfo(int id, const wxString& labelKey, const wxString& value) {
    wxBoxSizer* column = addPanel(id, true);
    wxWindow* row = column->GetContainingWindow();
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    auto* label = new KaExtendedLabel(row, uiText(labelKey));
    label->setFont(FontName::PREFERENCE_LABEL);
    label->setMultiline(true);
    label->setExpandedBySizer(true);
    // A minimum size set this way does not follow a change of scale by itself. The label is
    // therefore recorded in `infoLabels`, where `updateSizes` finds it. The list holds plain
    // pointers, so the label has to live as long as the page.
    label->SetMinSize(wxSize(-1, *infoLabelHeight));
    infoLabels.push_back(label);
    line->Add(label, 1, wxEXPAND);
    addScalableSpacer(line, PREFERENCE_PANEL_HORIZONTAL_GAP_BASE);
    auto* valueLabel = new KaExtendedLabel(row, value);
    valueLabel->SetId(id);
    valueLabel->setFont(FontName::PREFERENCE_LABEL);
    valueLabel->setMultiline(true);
    valueLabel->setExpandedBySizer(true);
    line->Add(valueLabel, 1, wxEXPAND);
    column->Add(line, 0, wxEXPAND);
    return valueLabel;
}

// The returned item belongs to the row's own column. Hiding the control through it leaves the row
// panel and its leading space in the content.
wxSizerItem* PreferencePanel::addFile(int id, const wxString& labelKey, const wxString& prefKey) {
    wxBoxSizer* column = nullptr;
    wxWindow* row = newRow(id, column);
    return column->Add(new PathPrefCtrl(row, id, uiText(labelKey), getPrefs(), prefKey), 0,
                       wxEXPAND);
}

// Only the row carries the id. The control is tied to the hotkey by `hotkeyId` and, unlike the
// other bound rows, is not handed the page's store.
wxWindow* PreferencePanel::addHotkey(int id, const wxString& hotkeyId,
                                     const std::vector<int>& keyCodes) {
    wxBoxSizer* column = nullptr;
    wxWindow* row = newRow(id, column);
    auto* control =
        new KeyPrefCtrl(row, uiText(HotkeyManager::getInstance()->getI18nId(hotkeyId)), hotkeyId);
    // The page's own colour, which a later change of the page's window colour leaves as it was.
    control->SetBackgroundColour(pageBackground);
    for (int keyCode : keyCodes)
        control->addAllowedKeyCode(keyCode);
    column->Add(control, 0, wxEXPAND);
    return row;
}

DropDownPrefCtrl* PreferencePanel::addCombo(int id, const wxString& labelKey,
                                            const wxString& prefKey,
                                            const DropDownPrefCtrl::Choices& options) {
    wxBoxSizer* column = nullptr;
    wxWindow* row = newRow(id, column);
    auto* combo = new DropDownPrefCtrl(row, id, uiText(labelKey), getPrefs(), prefKey, options);
    if (DropDownPopup* popup = combo->getComboBox()->getPopup())
        popup->addAutoCloseOnScrollBar(scrollBar);
    column->Add(combo, 0, wxEXPAND);
    return combo;
}

// Kept as a weak reference, so the window may be destroyed before the page; its entry then turns
// null and is skipped.
void PreferencePanel::addToAnalysisOnly(wxWindow* window) {
    analysisOnly.push_back(window);
}

SlotResult PreferencePanel::onGlobalModeEnabled(GlobalSwitchActionSlotData) {
    const bool analysis = modes->isModeEnabled(ANALYSIS);
    for (const wxWeakRef<wxWindow>& window : analysisOnly)
        if (window)
            window->Show(analysis);
    // Showing or hiding a window does not move its neighbours; the layout closes or opens the gap.
    // During startup this step is left out.
    if (!modes->isDuringStartup())
        Layout();
    return SlotResult::NEXT_SLOT;
}

// The key is not looked at: a change of any key the page observes brings up the notice. A page
// that observes a key for another purpose has to override this.
void PreferencePanel::onPreferenceEvent(wxString, PreferenceEventType type) {
    if (type != PREFERENCE_CHANGED)
        return;
    // From the main loop once the change has ended: a choice in a list changes the preference
    // while the list's popup still shows, and the notice's loop would keep it drawn behind the
    // notice. A page destroyed meanwhile takes its call with it.
    CallAfter([this] { MessageDlg::notify(getDialogParent(), uiText("RESTART_AFTER_CHANGE")); });
}

PreferenceManager* PreferencePanel::getPrefs() const {
    return prefs;
}

// Applies the rescaled row height to the information labels. An override in a page has to call
// this version, or the labels keep the height of the old scale.
void PreferencePanel::updateSizes() {
    for (KaExtendedLabel* label : infoLabels)
        label->SetMinSize(wxSize(-1, *infoLabelHeight));
}

wxBoxSizer* PreferencePanel::addPanel(int id, bool withoutFocus) {
    // The cast gives both branches the common type `wxWindow*`.
    wxWindow* row = withoutFocus ? static_cast<wxWindow*>(new NoKeyPanel(contentPanel, id))
                                 : new wxPanel(contentPanel, id, wxDefaultPosition, wxDefaultSize,
                                               wxTAB_TRAVERSAL | wxBORDER_NONE);
    return insertRow(row);
}

KaExtendedLabel* PreferencePanel::addSubCategory(int id, const wxString& headingKey) {
    // Has to be read before `addPanel`, which raises the index to at least 1. Any earlier row
    // counts, not just an earlier sub-heading.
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
    // The banner changes the height of the header and with it the room left for the scroll area,
    // so the page is laid out before the parent.
    feedbackBanner->setOnVisibilityChanged([this] {
        Layout();
        refresh();
        if (GetParent() != nullptr)
            GetParent()->Layout();
    });
    return feedbackBanner;
}

KaButton* PreferencePanel::addButton(int id, const wxString& labelKey) {
    // The row gets no id of its own, so the caller's id belongs to the button alone.
    wxBoxSizer* column = addPanel(-1, false);
    wxWindow* row = column->GetContainingWindow();
    auto* inner = new wxPanel(row, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE);
    inner->SetBackgroundColour(pageBackground);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    // Spacer and button have the same proportion and share what the gap leaves: in a row 410 wide
    // with a gap of 10, each gets 200.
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

// The visibility is set first, because the layout that follows gives the footer its height or
// returns it to the scroll area.
void PreferencePanel::showStickyFooter(bool show) {
    footerPanel->Show(show);
    Layout();
    refresh();
}

bool PreferencePanel::isStickyFooterShown() const {
    return footerPanel->IsShown();
}

// The closing spacer is not counted: a page without rows gives 0, one with three rows gives 3.
int PreferencePanel::getElementIndex() const {
    return static_cast<int>(contentColumn->GetItemCount()) - 1;
}

// The layout comes first, so that the scroll panel already has its new size when it is refreshed.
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

// The null checks allow a call while the frame is only partly built. `pageBackground` stays as it
// was, so headings and button rows added later still use it. The result speaks for the page window
// alone.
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
    // Skipping after the handler lets the event travel on to the parents, whatever an override of
    // `onButton` did with it.
    event.Skip();
}

wxTopLevelWindow* PreferencePanel::getDialogParent() {
    return KaDialogBase::resolveDialogParent(this);
}
