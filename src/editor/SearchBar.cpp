/*
 * Builds a search and replace bar and turns clicks, keys and typing into SearchAction signals; the
 * searching itself is left to the slots. Typed text goes through onSearchFieldTextChange into
 * data, and VALUE_CHANGED announces it; setData brings a term in from outside and raises the same
 * signal. Show and Enable are overridden so that visibility, term, signals and focus change in a
 * fixed order. The constructor creates the children before it connects them and observes the
 * hotkeys last, and the destructor cuts the links to the outside before the children go.
 */
#include "editor/SearchBar.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "editor/SearchBarSyncController.h"
#include "editor/SearchBarToolBarController.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/Themeable.h"
#include "input/HotkeyManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/Utf16.h"

#include <wx/sizer.h>

namespace {

const BaseSize<wxSize> ICON_BUTTON_SIZE_BASE = BaseSize<wxSize>(wxSize(32, 32));
const BaseSize<wxSize> ARROW_IMAGE_SIZE_BASE = BaseSize<wxSize>(wxSize(20, 20));
/// The narrowest the two fields become in a narrow view (their proportions share the rest).
const BaseSize<int> FIELD_MIN_WIDTH_BASE = BaseSize<int>(60);

/// The field text of a term: UTF-16 decoded unit by unit, a lone surrogate (which the
/// toolkit's text cannot hold) shown as U+FFFD instead of failing the whole conversion.
wxString toFieldText(const kastr& term) {
    // A pair such as D83D DE00 becomes the one character U+1F600, and the loop skips its second
    // half. A high unit at the end, or a low one without its partner, falls to the second branch.
    wxString text;
    text.reserve(term.size());
    for (std::size_t i = 0; i < term.size(); ++i) {
        const char16_t unit = term[i];
        if (Utf16::isHighSurrogate(unit) && i + 1 < term.size() &&
            Utf16::isLowSurrogate(term[i + 1])) {
            text += wxUniChar(static_cast<wxUint32>(Utf16::combine(unit, term[i + 1])));
            ++i;
        } else if (Utf16::isSurrogate(unit)) {
            text += wxUniChar(0xFFFD);
        } else {
            text += wxUniChar(static_cast<wxUint32>(unit));
        }
    }
    return text;
}

/// The tooltip of a hotkey's button: its function with the key, or the function alone while
/// the hotkey has no key (no empty brackets).
wxString hotkeyTooltip(const char* hotkeyId) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (hotkeys->getLabel(hotkeyId).empty())
        return hotkeys->getI18n(hotkeyId);
    return hotkeys->getTooltip(hotkeyId);
}

bool searchBarIsHotkey(const wxKeyEvent& event, const char* hotkeyId) {
    return HotkeyManager::getInstance()->isHotkeyEvent(event, hotkeyId);
}

} // namespace

SearchBar::SearchBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()) {
    SetBackgroundColour(WINDOW_BG_CLR);
    initControllers();
    createComponents();
    connectComponents();
    initComponents();
    initialized = true;
    // From here on a hotkey change can reach onPreferenceEvent, which writes tooltips to the
    // buttons, so they have to exist by now.
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    hotkeys->registerObserver(this, KEYID_SEARCH_NEXT);
    hotkeys->registerObserver(this, KEYID_SEARCH_PREV);
    hotkeysObserved = true;
}

SearchBar::~SearchBar() {
    if (hotkeysObserved)
        HotkeyManager::getInstance()->deregisterObserver(this);
    SearchBarToolBarController::getInstance().removeSearchBar(this);
    controllerConnections.clear();
    visibility.clear();
    // The children's handlers are this bar's members: the children go while it still is one.
    DestroyChildren();
}

// --- components ----------------------------------------------------------------------------

void SearchBar::createComponents() {
    label = new KaExtendedLabel(this, uiText("SEARCH_IN_VIEW"));
    label->setFont(FontName::HEADLINE);
    label->setTextColor(*wxWHITE);
    label->SetBackgroundColour(WINDOW_BG_CLR);
    label->getStyles()->setBackgroundColor(WINDOW_BG_CLR);

    prevButton = KaButton::createImageButton(this, PREV_ID, ImageResources::ARROW_LEFT_THIN,
                                             ARROW_IMAGE_SIZE_BASE);
    nextButton = KaButton::createImageButton(this, NEXT_ID, ImageResources::ARROW_RIGHT_THIN,
                                             ARROW_IMAGE_SIZE_BASE);

    fieldPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    // Field and magnifier share a panel painted in the field's own colour, so the two look like a
    // single input box.
    searchField =
        new KaTextCtrl(fieldPanel, SEARCH_FIELD_ID, wxString(), wxTE_PROCESS_ENTER | wxBORDER_NONE);
    searchField->setEnterOnFocusLost(false);
    fieldPanel->SetBackgroundColour(searchField->GetBackgroundColour());
    magnifier = KaButton::createImageButton(
        fieldPanel, wxID_ANY, ImageResources::MAGNIFYING_GLASS_DARK, MANAGER_PLUS_BUTTON_SIZE_BASE);
    magnifier->getStyles()->setOpacityDisabled(100);
    magnifier->Enable(false);

    replacementField =
        new KaTextCtrl(this, wxID_ANY, wxString(), wxTE_PROCESS_ENTER | wxBORDER_NONE);
    replacementField->setEnterOnFocusLost(false);
    replaceButton = KaButton::createLabelButton(this, REPLACE_ID, uiText("REPLACE_WITH"),
                                                Theme::DARK_DIALOG_BUTTON);
    // The replace buttons start disabled and wait for setReplaceEnabled and setReplaceAllEnabled.
    replaceButton->Enable(false);
    replaceAllButton = KaButton::createLabelButton(this, REPLACE_ALL_ID, uiText("REPLACE_ALL"),
                                                   Theme::DARK_DIALOG_BUTTON);
    replaceAllButton->Enable(false);
    closeButton = KaButton::createImageButton(this, CLOSE_ID, ImageResources::CLOSE_WHITE_BIG,
                                              ARROW_IMAGE_SIZE_BASE);

    createTooltips();
    layoutComponents();
}

void SearchBar::createTooltips() {
    nextButton->SetToolTip(hotkeyTooltip(KEYID_SEARCH_NEXT));
    prevButton->SetToolTip(hotkeyTooltip(KEYID_SEARCH_PREV));
    closeButton->SetToolTip(uiText("CLOSE"));
}

void SearchBar::layoutComponents() {
    // updateSizes dereferences these values, so they are set before updatePPI is called at the
    // end.
    iconButtonSize = addScalableSize(ICON_BUTTON_SIZE_BASE);
    fieldPanelSize = addScalableSize(HEADLINE_WX_HEIGHT_BASE);
    rowItemHeight = addScalableSize(HEADLINE_WX_HEIGHT_BASE);
    fieldMinWidth = addScalableSize(FIELD_MIN_WIDTH_BASE);

    auto* fieldSizer = new wxBoxSizer(wxHORIZONTAL);
    fieldSizer->Add(searchField, 1, wxALIGN_CENTER_VERTICAL);
    addScalableBorderItem(fieldSizer->Add(magnifier, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 0),
                          BaseSize<int>(8));
    fieldPanel->SetSizer(fieldSizer);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Each item starts with border 0; a gap above 0 is registered as a scalable border, so that it
    // follows the PPI of the display.
    const auto add = [&](wxWindow* window, int proportion, int leftBorder) {
        wxSizerItem* item = row->Add(window, proportion, wxALIGN_CENTER_VERTICAL | wxLEFT, 0);
        if (leftBorder > 0)
            addScalableBorderItem(item, BaseSize<int>(leftBorder));
    };
    add(label, 0, 0);
    add(prevButton, 0, 16);
    add(nextButton, 0, 4);
    // This field and the replacement field share the free width 3 to 2: 500 pixels for both become
    // 300 and 200, unless a minimum width intervenes.
    add(fieldPanel, 3, 16);
    add(replaceButton, 0, 16);
    add(replacementField, 2, 4);
    add(replaceAllButton, 0, 4);
    add(closeButton, 0, 16);
    for (KaButton* button : {prevButton, nextButton, closeButton})
        button->enableIconWidthSync();

    auto* outer = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(outer->Add(row, 1, wxEXPAND | wxTOP | wxBOTTOM, 0),
                          VIEW_AREA_SPLITTER_HEIGHT_BASE);
    SetSizer(outer);
    updatePPI();
}

void SearchBar::updateSizes() {
    if (!fieldPanel)
        return;
    fieldPanel->SetSize(*fieldPanelSize);
    fieldPanel->SetMinSize(*fieldPanelSize);
    for (KaButton* button : {prevButton, nextButton, closeButton, magnifier}) {
        button->SetSize(*iconButtonSize);
        button->SetMinSize(*iconButtonSize);
    }
    searchField->SetMinSize(wxSize(*fieldMinWidth, -1));
    replacementField->SetMinSize(wxSize(*fieldMinWidth, rowItemHeight->y));
    // The width is the best size of the present label, so a new label needs another call, as in
    // setSearchResults.
    for (KaButton* button : {replaceButton, replaceAllButton})
        button->SetMinSize(wxSize(button->GetBestSize().x, rowItemHeight->y));
}

void SearchBar::connectComponents() {
    // Button events are command events and travel up to the parent, so the bar can catch them by
    // id. Key events do not, which is why they are bound at the inner text controls.
    for (int id : {NEXT_ID, PREV_ID, CLOSE_ID, REPLACE_ID, REPLACE_ALL_ID})
        Bind(wxEVT_BUTTON, &SearchBar::onButtonClick, this, id);
    searchField->textCtrl->Bind(wxEVT_KEY_DOWN, &SearchBar::onKey, this);
    searchField->Bind(wxEVT_TEXT, &SearchBar::onSearchFieldTextChange, this);
    replacementField->textCtrl->Bind(wxEVT_KEY_DOWN, &SearchBar::onReplaceField, this);

    SearchBarSyncController& sync = SearchBarSyncController::getInstance();
    // Slots run in connection order, so those of the sync controller come before the ones
    // connected to this bar afterwards.
    controllerConnections += connectSearchAction(
        SearchAction::VALUE_CHANGED, &SearchBarSyncController::onSearchBarValueChange, &sync);
    controllerConnections +=
        connectSearchAction(SearchAction::SHOWN, &SearchBarSyncController::onSearchBarShown, &sync);
    SearchBarToolBarController::getInstance().addSearchSearchBar(this);
}

// --- user input ----------------------------------------------------------------------------

void SearchBar::onButtonClick(wxCommandEvent& event) {
    switch (event.GetId()) {
    case NEXT_ID:
        notifySearchAction(SearchAction::NEXT);
        // The focus returns to the field without selecting its text, so the next key edits the
        // term instead of replacing it.
        focusField(searchField, false);
        break;
    case PREV_ID:
        notifySearchAction(SearchAction::PREV);
        focusField(searchField, false);
        break;
    case REPLACE_ID:
        notifySearchAction(SearchAction::REPLACE);
        // A slot may have disabled or hidden the button during the notification, so its state is
        // checked only now.
        if (replaceButton->IsShownOnScreen() && replaceButton->IsEnabled())
            replaceButton->SetFocus();
        break;
    case REPLACE_ALL_ID:
        notifySearchAction(SearchAction::REPLACE_ALL);
        break;
    case CLOSE_ID:
        closeByUser();
        break;
    default:
        event.Skip();
        break;
    }
}

void SearchBar::onKey(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // Keys handled here are not skipped, so the text control does not act on them: Up, Down and
    // the page keys step through the matches instead of moving the caret.
    if (searchBarIsHotkey(event, KEYID_SEARCH_NEXT) || code == WXK_PAGEDOWN || code == WXK_DOWN) {
        notifySearchAction(SearchAction::NEXT);
        return;
    }
    if (searchBarIsHotkey(event, KEYID_SEARCH_PREV) || code == WXK_PAGEUP || code == WXK_UP) {
        notifySearchAction(SearchAction::PREV);
        return;
    }
    if (code == WXK_ESCAPE || searchBarIsHotkey(event, KEYID_OPEN_SEARCH)) {
        closeByUser();
        return;
    }
    event.Skip();
}

void SearchBar::onReplaceField(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code == WXK_ESCAPE || searchBarIsHotkey(event, KEYID_OPEN_SEARCH)) {
        closeByUser();
        return;
    }
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        notifySearchAction(SearchAction::REPLACE);
        return;
    }
    event.Skip();
}

void SearchBar::closeByUser() {
    // HIDDEN is raised first, while data still holds the term. If the bar is shown, Show(false)
    // then clears the term and raises VALUE_CHANGED and HIDDEN itself, so a HIDDEN slot has to
    // bear two calls for one close.
    notifySearchAction(SearchAction::HIDDEN);
    Show(false);
    if (wxWindow* parent = GetParent())
        parent->Refresh();
}

void SearchBar::onSearchFieldTextChange(wxCommandEvent& event) {
    event.Skip();
    const wxString text = searchField->GetValue();
    // A single character counts as no term: "a" gives an empty term, while "ab" gives "ab".
    data.searchTerm = text.length() < 2 ? kastr() : Converter::wxstr2kastr(text);
    data.searchMode = 0;
    notifySearchAction(SearchAction::VALUE_CHANGED);
}

void SearchBar::onPreferenceEvent(wxString key, PreferenceEventType) {
    if (key != KEYID_SEARCH_NEXT && key != KEYID_SEARCH_PREV)
        return;
    // The tooltips name the keys, so they are made anew when one of these two hotkeys changes.
    createTooltips();
    Layout();
}

// --- data ----------------------------------------------------------------------------------

void SearchBar::setData(SearchBarData newData) {
    // Equal data, or a field that already shows the term, ends the call without a signal.
    // VALUE_CHANGED slots can therefore pass data from bar to bar: once it comes back to a bar
    // that has it, the round stops here.
    if (newData == data)
        return;
    data = std::move(newData);
    if (Converter::wxstr2kastr(searchField->GetValue()) == data.searchTerm)
        return;
    setFieldText(data.searchTerm);
    notifySearchAction(SearchAction::VALUE_CHANGED);
}

void SearchBar::setFieldText(const kastr& text) {
    searchField->changeValue(toFieldText(text));
}

void SearchBar::reset() {
    searchField->changeValue(wxString());
    data.searchTerm.clear();
}

kastr SearchBar::getReplacement() const {
    return Converter::wxstr2kastr(replacementField->GetValue());
}

void SearchBar::setReplaceEnabled(bool value) {
    replaceButton->Enable(value);
}

void SearchBar::setReplaceAllEnabled(bool value) {
    replaceAllButton->Enable(value);
}

void SearchBar::setSearchResults(unsigned count) {
    // With no results the label is the plain text; with 12, the "%i" of the other text becomes
    // "12". An unchanged label returns early, which spares the layout and the repaint.
    wxString text = uiText("REPLACE_ALL");
    if (count > 0) {
        // The count replaces the placeholder as text: a translation cannot make it a format.
        text = uiText("REPLACE_ALL_X");
        text.Replace("%i", wxString::Format("%u", count));
    }
    if (text == replaceAllButton->getLabelText())
        return;
    // The old width has to be measured before setLabel changes it, or the comparison below would
    // find no difference.
    const int width = replaceAllButton->GetBestSize().x;
    replaceAllButton->setLabel(text, replaceAllButton->getStyles()->getFont(), wxNullColour);
    // Another width takes a new layout of the row; the same width only a repaint.
    if (replaceAllButton->GetBestSize().x != width) {
        updateSizes();
        Layout();
    }
    replaceAllButton->Refresh();
}

void SearchBar::setActive(bool value) {
    if (state.active == value)
        return;
    // The state is stored before the signal, so a slot that sets the same value again returns at
    // the check above and causes no second signal.
    state.active = value;
    notifySearchAction(value ? SearchAction::ACTIVATE : SearchAction::DEACTIVATE);
}

void SearchBar::setReplaceFocus() {
    focusField(replacementField, false);
}

void SearchBar::hideLabel() {
    label->Hide();
    Layout();
}

void SearchBar::focusField(KaTextCtrl* field, bool selectAll) {
    // A hidden or disabled bar leaves the focus where it is, so a call to it cannot pull the focus
    // out of another window.
    if (!IsShownOnScreen() || !IsEnabled())
        return;
    field->textCtrl->SetFocus();
    if (selectAll)
        field->selectAll();
}

// --- visibility ----------------------------------------------------------------------------

void SearchBar::addToVisibility(wxSizerItem* item) {
    // The items belong to their sizers, not to the bar. Show uses the stored pointers, so an item
    // has to live until the bar's last change of visibility.
    if (item)
        visibility.push_back(item);
}

bool SearchBar::Show(bool show) {
    if (!show) {
        if (!IsShown())
            return false;
        wxPanel::Show(false);
        for (wxSizerItem* item : visibility)
            item->Show(false);
        // Only the stored term is emptied. The field keeps its text, so the slots hear of an empty
        // term now and the next Show(true) takes the text up again.
        data.searchTerm.clear();
        data.searchMode = 0;
        notifySearchAction(SearchAction::VALUE_CHANGED);
        notifySearchAction(SearchAction::HIDDEN);
        if (wxWindow* parent = GetParent()) {
            parent->Layout();
            parent->Refresh();
        }
        return true;
    }
    // A bar that is both disabled and hidden stays hidden; Enable shows it again if it was visible
    // when it was disabled.
    if (!IsThisEnabled() && !IsShown())
        return false;
    // For a bar that is already visible this gives false, but the rest still runs: the signals,
    // the focus and the selection of the text.
    const bool changed = wxPanel::Show(true);
    for (wxSizerItem* item : visibility)
        item->Show(true);
    // The parent lays the bar out before the focus goes in: a field of size zero takes none.
    if (wxWindow* parent = GetParent())
        parent->Layout();
    notifySearchAction(SearchAction::SHOWN);
    // The field is read only after SHOWN, since a slot of that signal may have put another term
    // into it through setData.
    data.searchTerm = Converter::wxstr2kastr(searchField->GetValue());
    data.searchMode = 0;
    notifySearchAction(SearchAction::VALUE_CHANGED);
    focusField(searchField, true);
    if (wxWindow* parent = GetParent()) {
        parent->Layout();
        parent->Refresh();
    }
    return changed;
}

bool SearchBar::Enable(bool enable) {
    if (enable == IsThisEnabled())
        return false;
    if (enable) {
        // Enabling comes first, because Show refuses a bar that is hidden and disabled.
        wxPanel::Enable(true);
        if (shownWhenDisabled)
            Show(true);
    } else {
        // The visibility is noted before Show(false) changes it, as the next Enable(true) decides
        // by it.
        shownWhenDisabled = IsShown();
        if (shownWhenDisabled)
            Show(false);
        wxPanel::Enable(false);
    }
    return true;
}
