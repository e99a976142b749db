/*
 * Joins a navigation column, a book of pages and the signals of the service client and the feature
 * controller. The constructor builds the widgets, registers the pages, applies the visibility
 * rules and then connects the signals. A page change comes either from the navigation through
 * `selectionCallback` or from code through `setActivePage`; both bring book and title into step.
 * The book in turn tells page-aware pages that they became current, which makes them load data and
 * keeps `currentServerBackedPage` up to date. Login, logout and feature signals lead back to the
 * visibility rules, which leave a page before they hide its row.
 */
#include "preferences/PreferenceDlg.h"

#include "controllers/FootSwitchPrefPanelController.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "input/HotkeyManager.h"
#include "managers/account/RynAccountCoordinator.h"
#include "preferences/AIPreferencePanel.h"
#include "preferences/AccountPreferencePanel.h"
#include "preferences/AutosavePreferencePanel.h"
#include "preferences/AvvPreferencePanel.h"
#include "preferences/BookingsPreferencePanel.h"
#include "preferences/CancellationPreferencePanel.h"
#include "preferences/ChangePasswordPreferencePanel.h"
#include "preferences/HotkeyPreferencePanel.h"
#include "preferences/ImportExportPreferencePanel.h"
#include "preferences/InfoPreferencePanel.h"
#include "preferences/LanguagePreferencePanel.h"
#include "preferences/QuotaPreferencePanel.h"
#include "preferences/ServerBackedPreferencePanel.h"
#include "preferences/TranscriptionPreferencePanel.h"
#include "preferences/ViewPreferencePanel.h"
#include "uitexts/UiTexts.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace {

// The resize border lets the user drag the dialog smaller, which is why `updateSizes` sets a
// minimum client size.
constexpr long DIALOG_STYLE = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER |
                              wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN;
// Only the widths count: the client height is the navigation's (and a height of -1, "any", is
// no length to scale).
const BaseSize<int> INITIAL_CLIENT_WIDTH_BASE = BaseSize<int>(950);
// Before scaling, the narrowest dialog leaves the book 850 - 300 = 550 beside the left panel; at
// the first opening it gets 950 - 300 = 650.
const BaseSize<int> MIN_CLIENT_WIDTH_BASE = BaseSize<int>(850);
const BaseSize<int> LEFT_PANEL_WIDTH_BASE = BaseSize<int>(300);
const BaseSize<int> SECTION_PADDING_BASE = BaseSize<int>(16);
const BaseSize<int> LOGIN_INDENT_BASE = BaseSize<int>(16);

// The enum's value is the index into `pages` and `entries`, and `isValidPage` accepts 0 to 13. The
// enumerators therefore have to count up from 0 without gaps, and a new page needs `PAGE_COUNT`
// raised with it.
int pageIndex(PreferencePage page) {
    return static_cast<int>(page);
}

} // namespace

PreferenceDlg::PreferenceDlg(wxTopLevelWindow* parent, RynClient* client)
    : wxDialog(parent, WINDOW_ID, uiText("PREFERENCES"), wxDefaultPosition, wxDefaultSize,
               DIALOG_STYLE, "dialog"),
      KaDialogBase(this, DIALOG_BG_CLR),
      client(client != nullptr ? client : RynClient::getInstance()) {
    setMoveable(true);
    setAutoCloseOnClick(true);
    setAutoCloseOnParentMoveOrResize(true);
    setCloseOnW(true);
    setCloseOnEscape(true);
    addIcon();
    // These three are kept as pointers and read again at each `updateSizes`, so that method works
    // with the current scaled value and not with a copy taken here.
    initialClientWidth = addScalableSize(INITIAL_CLIENT_WIDTH_BASE);
    minClientWidth = addScalableSize(MIN_CLIENT_WIDTH_BASE);
    leftPanelWidth = addScalableSize(LEFT_PANEL_WIDTH_BASE);

    // The order matters: `registerPages` puts its rows and pages into the navigation and book made
    // by `createContent`, and the visibility rules use the headings, entries and buttons that both
    // have made.
    createContent();
    registerPages();
    applyAccountVisibility();
    applyAIVisibility();

    Bind(wxEVT_BUTTON, &PreferenceDlg::onLoginButton, this, LOGIN_BUTTON_ID);
    // `this->client` is meant here, not the constructor's parameter of the same name, which may be
    // null.
    connections +=
        this->client->connectRynEvent(RynEvent::LOGGED_IN, &PreferenceDlg::onLoggedIn, this);
    connections +=
        this->client->connectRynEvent(RynEvent::LOGGED_OUT, &PreferenceDlg::onLoggedOut, this);
    FeatureController* features = FeatureController::getInstance();
    for (FeatureAction action : {FeatureAction::FEATURE_ENABLED, FeatureAction::FEATURE_DISABLED,
                                 FeatureAction::FEATURE_AVAILABILITY_CHANGED})
        connections += features->connectFeatureAction(action, &PreferenceDlg::onFeature, this);

    // The choice was made in the navigation itself, so just title and book follow here;
    // `setActivePage` sets the navigation as well.
    navigation->selectionCallback = [this](PreferencePage page) {
        updateTitleForPage(page);
        book->setSelection(page);
    };
    navigation->setActive(PreferencePage::VIEW);
    book->setSelection(PreferencePage::VIEW);
    updateTitleForPage(PreferencePage::VIEW);

    updatePPI();
    Hide();
    ScrollBar::addIgnorable(this);
}

PreferenceDlg::~PreferenceDlg() {
    // Nothing reaches the dialog or its pages any more once it starts to go: the signals, the
    // book's page callbacks and the pedal's page controller all let go here, before the
    // windows themselves are destroyed.
    Unbind(wxEVT_BUTTON, &PreferenceDlg::onLoginButton, this, LOGIN_BUTTON_ID);
    connections.clear();
    ScrollBar::removeIgnorable(this);
    pageAwareRegistrations.clear();
    if (transcriptionPage)
        transcriptionPage->keepPedalRegistration(ObserverRegistration());
    // Both hold lambdas that capture `this`. The navigation is a child window and goes with the
    // base class, after this body and the dialog's members, so it must not keep them until then.
    navigation->selectionCallback = nullptr;
    navigation->actions.clear();
    currentServerBackedPage = nullptr;
    RynAccountCoordinator::getInstance()->clearForegroundConnectivityParent(this);
    // Destroyed while open (the main window closed over it): what the opening suspended
    // comes back, as a closing would have done.
    if (isOpen()) {
        // A dialog that was closed before has already resumed the hotkeys in `beforeClose`; the
        // check on `isOpen` keeps suspending and resuming in pairs.
        if (HotkeyManager* hotkeys = HotkeyManager::getInstance())
            hotkeys->resumeGlobalHotkeys();
    }
}

// A range test on the enum's order: the account pages must stay together between ACCOUNT and
// CANCELLATION. A page inserted between them counts as an account page, with its title and its
// being left at logout.
bool PreferenceDlg::isAccountPage(PreferencePage page) {
    const int value = pageIndex(page);
    return value >= pageIndex(PreferencePage::ACCOUNT) &&
           value <= pageIndex(PreferencePage::CANCELLATION);
}

bool PreferenceDlg::isRynOnlyAccountPage(PreferencePage page) {
    return page == PreferencePage::QUOTA || page == PreferencePage::BOOKINGS;
}

void PreferenceDlg::createContent() {
    wxPanel* content = getContentPanel();
    leftPanel = new wxPanel(content, wxID_ANY);
    leftPanel->SetBackgroundColour(NAV_BG_CLR);
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftPanel->SetSizer(leftColumn);
    navigation = new PreferenceNavigation<PreferencePage>(leftPanel);
    leftColumn->Add(navigation, 0, wxEXPAND);

    // The login button sits in a panel of its own below the navigation, so that hiding the panel
    // also takes away the space around the button.
    loginPanel = new wxPanel(leftPanel, wxID_ANY);
    loginPanel->SetBackgroundColour(NAV_BG_CLR);
    auto* loginColumn = new wxBoxSizer(wxVERTICAL);
    loginPanel->SetSizer(loginColumn);
    auto* loginRow = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(loginRow, LOGIN_INDENT_BASE);
    loginButton =
        KaButton::createLabelButton(loginPanel, LOGIN_BUTTON_ID, uiText("RYN_LOGIN"), Theme::PILL);
    addScalableBorderItem(loginRow->Add(loginButton, 0, wxTOP), BUTTON_SPACE_BASE);
    loginColumn->Add(loginRow, 0, wxEXPAND);
    leftColumn->Add(loginPanel, 0, wxEXPAND);

    book = new KaBook<PreferencePage>(content, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(leftPanel, 0, wxEXPAND);
    // The book takes the spare width (proportion 1), while the left panel keeps the width that
    // `updateSizes` gives it as its minimum.
    row->Add(book, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(1);
    column->Add(row, 1, wxEXPAND);
    content->SetSizer(column);
}

// The order of the calls is the order of the rows on screen, so each heading is registered just
// before its entries.
void PreferenceDlg::registerPages() {
    programHeading = registerSection(uiText("PREF_NAV_PROGRAM_SETTINGS"), 0);
    registerPage(PreferencePage::VIEW, uiText("PREF_CAT_VIEW"), ViewPreferencePanel::create(book),
                 0);
    KaButton* aiEntry = registerPage(PreferencePage::AI, uiText("PREF_AI_FUNCTIONS"),
                                     AIPreferencePanel::create(book), 0);
    aiEntry->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    transcriptionPage = TranscriptionPreferencePanel::create(book);
    registerPage(PreferencePage::TRANSCRIPTION, uiText("TRANSCRIPTION"), transcriptionPage, 0);
    // The page holds the registration that the pedal's controller returns; the destructor ends it
    // by handing the page an empty one.
    transcriptionPage->keepPedalRegistration(
        FootSwitchPrefPanelController::getInstance().setFootswitchPrefPanel(transcriptionPage));
    registerPage(PreferencePage::HOTKEYS, uiText("HOTKEYS"), HotkeyPreferencePanel::create(book),
                 0);
    registerPage(PreferencePage::IMPORT_EXPORT, uiText("IMPORT_AND_EXPORT"),
                 ImportExportPreferencePanel::create(book), 0);
    registerPage(PreferencePage::AUTOSAVE, uiText("AUTOSAVE"),
                 AutosavePreferencePanel::create(book), 0);
    registerPage(PreferencePage::LANGUAGE, uiText("LANGUAGE"),
                 LanguagePreferencePanel::create(book), 0);
    registerPage(PreferencePage::INFO, uiText("PREF_CAT_INFO"), InfoPreferencePanel::create(book),
                 0);

    accountHeading = registerSection(uiText("PREF_NAV_ACCOUNT"), 0);
    registerServerBackedPage(PreferencePage::ACCOUNT, uiText("PREF_ACCOUNT_ADDRESS"),
                             AccountPreferencePanel::create(book, client), 0);
    // The page gets a callback for the jump to the address page. It goes through `setActivePage`,
    // so navigation, book and title change together.
    registerServerBackedPage(PreferencePage::AVV, uiText("AVV_NAV_LABEL"),
                             AvvPreferencePanel::create(
                                 book, [this] { setActivePage(PreferencePage::ACCOUNT); }, client),
                             0);
    rynHeading = registerSection(uiText("RYN_SPEECH_RECOGNITION"), 1);
    registerServerBackedPage(PreferencePage::QUOTA, uiText("PREF_QUOTA_AND_RECHARGE_TITLE"),
                             QuotaPreferencePanel::create(book, client), 1);
    registerServerBackedPage(PreferencePage::BOOKINGS, uiText("PREF_BOOKINGS_TITLE"),
                             BookingsPreferencePanel::create(book, client), 1);
    // This page and the cancellation page are page-aware but not server-backed in the dialog's
    // sense: they reload when they become current, and `currentServerBackedPage` does not point to
    // them. Opening the dialog again on one of them, or a login, therefore requests nothing
    // through that pointer.
    changePasswordPage = ChangePasswordPreferencePanel::create(book, client);
    registerPageAware(
        PreferencePage::CHANGE_PASSWORD, uiText("PREF_CHANGE_PASSWORD_NAV_LABEL"),
        changePasswordPage, [this] { changePasswordPage->reloadData(); }, 0);
    cancellationPage = CancellationPreferencePanel::create(book, client);
    registerPageAware(
        PreferencePage::CANCELLATION, uiText("PREF_CANCELLATION_NAV_LABEL"), cancellationPage,
        [this] { cancellationPage->reloadData(); }, 0);

    // Logout is an action and not a page: its entry goes into `actions` instead of `pages` and is
    // not made a toggle button, so it does not stay selected after a click.
    logoutButton =
        navigation->createEntryRow(LOGOUT_ROW_ID, uiText("RYN_LOGOUT"), 0,
                                   ImageResources::LOGOUT_WHITE.get(), NAV_ACTION_IMAGE_SIZE_BASE);
    navigation->actions[logoutButton] = [this] { logout(); };
}

// Level 0 gives the colours of a main section, any other level those of a subsection.
KaExtendedLabel* PreferenceDlg::registerSection(const wxString& text, int level) {
    auto* heading = new KaExtendedLabel(navigation, text);
    heading->setFont(FontName::PREFERENCE_SECTION);
    heading->setExpandedBySizer(true);
    heading->setHeightBase(PREFERENCE_PANEL_HEIGHT_BASE);
    heading->getStyles()->setScaledPaddingLeft(SECTION_PADDING_BASE);
    heading->getStyles()->setScaledPaddingRight(SECTION_PADDING_BASE);
    heading->getStyles()->setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
    const bool section = level == 0;
    heading->getStyles()->setBackgroundColor(section ? NAV_SECTION_BG_CLR : NAV_SUBSECTION_BG_CLR);
    heading->SetBackgroundColour(section ? NAV_SECTION_BG_CLR : NAV_SUBSECTION_BG_CLR);
    heading->setTextColor(section ? NAV_SECTION_TEXT_CLR : NAV_SUBSECTION_TEXT_CLR);
    heading->updatePPI();
    navigation->getRowColumn()->Add(heading, 0, wxEXPAND);
    // The heading goes straight into the navigation's sizer, without `createEntryRow`, so it has
    // to be counted as a row by hand.
    navigation->addRowCount();
    return heading;
}

// Records the page in the book, in the navigation's map and in both arrays. The arrays are indexed
// without a check, so the value must be a valid page; registering a value twice would replace its
// window and entry there.
KaButton* PreferenceDlg::registerPage(PreferencePage page, const wxString& text, wxPanel* window,
                                      int indent) {
    book->addPage(window, page);
    KaButton* entry =
        navigation->createEntryRow(wxID_ANY, text, indent, nullptr, NAV_ACTION_IMAGE_SIZE_BASE);
    entry->enableToggleButton(true);
    navigation->pages[entry] = page;
    pages[pageIndex(page)] = window;
    entries[pageIndex(page)] = entry;
    return entry;
}

KaButton* PreferenceDlg::registerServerBackedPage(PreferencePage page, const wxString& text,
                                                  ServerBackedPreferencePanel* window, int indent) {
    KaButton* entry = registerPage(page, text, window, indent);
    pageAwareRegistrations.push_back(
        book->registerPageAware(page, window, [this, window](bool current) {
            // The pointer is set before the request, so it is already right while the request
            // runs. On leaving, a page clears the pointer just when it is still its own. In a
            // change from ACCOUNT to QUOTA the result is thus the same whichever of the two is
            // told first: a late "not current" for ACCOUNT finds QUOTA's window and leaves it
            // alone.
            if (current) {
                currentServerBackedPage = window;
                window->requestAndApplyClientData();
            } else if (currentServerBackedPage == window) {
                currentServerBackedPage = nullptr;
            }
        }));
    return entry;
}

// Unlike a server-backed page, this one is told just of becoming current; leaving it runs nothing.
// An empty `onActivation` is allowed.
KaButton* PreferenceDlg::registerPageAware(PreferencePage page, const wxString& text,
                                           wxPanel* window, std::function<void()> onActivation,
                                           int indent) {
    KaButton* entry = registerPage(page, text, window, indent);
    pageAwareRegistrations.push_back(book->registerPageAware(
        page, window, [onActivation = std::move(onActivation)](bool current) {
            if (current && onActivation)
                onActivation();
        }));
    return entry;
}

void PreferenceDlg::setActivePage(PreferencePage page) {
    if (!isValidPage(pageIndex(page))) {
        wxLogMessage("Preference dialog: no page %d, the current page stays", pageIndex(page));
        return;
    }
    navigation->setActive(page);
    book->setSelection(page);
    updateTitleForPage(page);
}

void PreferenceDlg::setActivePage(int page) {
    // Checked before the cast, so that a number without a page does not become an enum value.
    if (!isValidPage(page)) {
        wxLogMessage("Preference dialog: no page %d, the current page stays", page);
        return;
    }
    setActivePage(static_cast<PreferencePage>(page));
}

// The online service satisfies this test as well as `hasRynFeature`, so the quota and bookings
// rows cannot show without the other account rows. The reverse is possible: with just an AI
// feature enabled, a logged-in user sees the address row but not the quota row.
bool PreferenceDlg::hasAnyAccountFeature() const {
    FeatureController* features = FeatureController::getInstance();
    return features->isAnyAICreateFeatureEnabled() ||
           features->isFeatureEnabled(FeatureId::ONLINE_SERVICE);
}

bool PreferenceDlg::hasRynFeature() const {
    return FeatureController::getInstance()->isFeatureEnabled(FeatureId::ONLINE_SERVICE);
}

void PreferenceDlg::showRow(KaButton* entry, bool show) {
    if (entry == nullptr)
        return;
    // An entry sits in a row panel, and hiding the entry alone would leave the empty row standing.
    // An entry without a row is shown or hidden itself.
    if (wxPanel* row = navigation->getRow(entry))
        row->Show(show);
    else
        entry->Show(show);
    navigation->Layout();
}

bool PreferenceDlg::isRowShown(KaButton* entry) const {
    if (entry == nullptr)
        return false;
    // `IsShown` tells the row's own state, so the answer also holds while the dialog is hidden.
    if (wxPanel* row = navigation->getRow(entry))
        return row->IsShown();
    return entry->IsShown();
}

void PreferenceDlg::applyAccountVisibility() {
    // Holds back repainting of the left panel until the method returns, so that the many single
    // changes appear as one.
    wxWindowUpdateLocker freeze(leftPanel);
    const bool loggedIn = client->isLoggedIn();
    const bool account = hasAnyAccountFeature();
    const bool ryn = hasRynFeature();
    const bool showAccount = loggedIn && account;
    const bool showRyn = loggedIn && ryn;
    // Login button and account rows exclude each other, and without an account feature neither
    // shows.
    const bool showLogin = account && !loggedIn;

    // The page is left before its row goes, so the selection does not rest on a hidden entry. With
    // `showAccount` true and `showRyn` false, QUOTA is left for VIEW while AVV stays.
    const PreferencePage current = book->getCurrentPage();
    if (isAccountPage(current) && (!showAccount || (isRynOnlyAccountPage(current) && !showRyn)))
        setActivePage(PreferencePage::VIEW);

    accountHeading->Show(showAccount);
    rynHeading->Show(showRyn);
    for (PreferencePage page : {PreferencePage::ACCOUNT, PreferencePage::AVV})
        showRow(getEntry(page), showAccount);
    for (PreferencePage page : {PreferencePage::QUOTA, PreferencePage::BOOKINGS})
        showRow(getEntry(page), showRyn);
    for (PreferencePage page : {PreferencePage::CHANGE_PASSWORD, PreferencePage::CANCELLATION})
        showRow(getEntry(page), showAccount);
    showRow(logoutButton, showAccount);

    loginButton->Show(showLogin);
    loginPanel->Show(showLogin);
    loginPanel->Layout();
    leftPanel->Layout();
    GuiUtils::ReLayoutParent(navigation, 2);
}

void PreferenceDlg::applyAIVisibility() {
    // This asks for availability, where `hasAnyAccountFeature` asks whether a feature is enabled,
    // and it does not ask for a login. The AI row can thus show while the account rows are hidden.
    const bool available = FeatureController::getInstance()->isAnyAICreateFeatureAvailable();
    if (!available && book->getCurrentPage() == PreferencePage::AI)
        setActivePage(PreferencePage::VIEW);
    showRow(getEntry(PreferencePage::AI), available);
    leftPanel->Layout();
    GuiUtils::ReLayoutParent(navigation, 2);
}

void PreferenceDlg::updateTitleForPage(PreferencePage page) {
    SetTitle(uiText(isAccountPage(page) ? "PREF_NAV_ACCOUNT" : "PREF_NAV_PROGRAM_SETTINGS"));
}

void PreferenceDlg::requestAndApplyClientDataForCurrentPage() {
    if (currentServerBackedPage)
        currentServerBackedPage->requestAndApplyClientData();
}

void PreferenceDlg::updateSizes() {
    // Covers a call that comes before `createContent` has made the navigation.
    if (navigation == nullptr)
        return;
    const int height = navigation->getHeight();
    // Until the first opening each call sets the size anew; later calls leave the size the user
    // may have dragged.
    if (!isOpenedAtLeastOnce())
        SetClientSize(*initialClientWidth, height);
    SetMinClientSize(wxSize(*minClientWidth, height));
    // The height stays as it is; the floor of 0 keeps out -1, which wxWidgets reads as a default
    // and not as a length.
    leftPanel->SetSize(*leftPanelWidth, std::max(leftPanel->GetSize().y, 0));
    leftPanel->SetMinSize(wxSize(*leftPanelWidth, -1));
}

void PreferenceDlg::beforeOpen() {
    if (HotkeyManager* hotkeys = HotkeyManager::getInstance())
        hotkeys->suspendGlobalHotkeys();
    // Set before the request below, so that a dialog the coordinator shows because of it already
    // finds this one as its parent.
    RynAccountCoordinator::getInstance()->setForegroundConnectivityParent(this);
    requestAndApplyClientDataForCurrentPage();
}

// Takes back what `beforeOpen` did, in reverse order. Whatever is added there needs its
// counterpart here and in the destructor, which covers a dialog destroyed while open.
void PreferenceDlg::beforeClose() {
    RynAccountCoordinator::getInstance()->clearForegroundConnectivityParent(this);
    if (HotkeyManager* hotkeys = HotkeyManager::getInstance())
        hotkeys->resumeGlobalHotkeys();
}

SlotResult PreferenceDlg::onLoggedIn(RynEventSlotData) {
    applyAccountVisibility();
    // A hidden dialog requests nothing now, as `beforeOpen` does so at the next opening.
    if (IsShownOnScreen())
        requestAndApplyClientDataForCurrentPage();
    return SlotResult::NEXT_SLOT;
}

SlotResult PreferenceDlg::onLoggedOut(RynEventSlotData) {
    // The event alone is reason enough to leave the page; `applyAccountVisibility` goes by what
    // `isLoggedIn` answers at that moment.
    if (isAccountPage(book->getCurrentPage()))
        setActivePage(PreferencePage::VIEW);
    applyAccountVisibility();
    return SlotResult::NEXT_SLOT;
}

SlotResult PreferenceDlg::onFeature(FeatureActionSlotData) {
    // The slot's data is not used; the controller tells which feature the signal was about. The
    // ids below must cover the features that the two visibility rules depend on, or a change of
    // one would not reach the rows.
    const FeatureId feature = FeatureController::getInstance()->getLastUsedFeature();
    if (feature == FeatureId::AI_IMPULSE_CREATE || feature == FeatureId::AI_DIALOG_CREATE ||
        feature == FeatureId::ONLINE_SERVICE) {
        applyAccountVisibility();
        applyAIVisibility();
    }
    return SlotResult::NEXT_SLOT;
}

void PreferenceDlg::onLoginButton(wxCommandEvent& event) {
    // Another window's button with the same id is not ours.
    if (event.GetEventObject() != loginButton) {
        event.Skip();
        return;
    }
    {
        // A click in the login's window lies outside this dialog and could close it, since the
        // constructor switched that on. The lock prevents this for the length of the inner block
        // and is gone before the dialog is raised again.
        LockAutoCloseOnClick lock(GetId());
        RynAccountCoordinator::getInstance()->requestLogin(this);
    }
    Raise();
}

// Nothing is hidden here: the rows and the current page change when the client's LOGGED_OUT event
// reaches `onLoggedOut`.
void PreferenceDlg::logout() {
    client->logout();
}

wxWindow* PreferenceDlg::getPage(PreferencePage page) const {
    return isValidPage(pageIndex(page)) ? pages[pageIndex(page)] : nullptr;
}

// Null for a value that names no page, which `showRow` and `isRowShown` accept.
KaButton* PreferenceDlg::getEntry(PreferencePage page) const {
    return isValidPage(pageIndex(page)) ? entries[pageIndex(page)] : nullptr;
}
