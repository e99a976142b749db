#include "managers/RynAccountManager.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "managers/account/RynAccountCoordinator.h"
#include "prefs/GlobalSwitch.h"
#include "services/Credentials.h"
#include "uitexts/UiTexts.h"

#include <wx/button.h>
#include <wx/sizer.h>

RynAccountManager* RynAccountManager::create(wxWindow* parent, RynClient* client,
                                             FeatureController* features) {
    auto* manager = new RynAccountManager(parent, client ? client : RynClient::getInstance(),
                                          features ? features : FeatureController::getInstance());
    manager->SetBackgroundColour(MANAGER_BG_CLR);
    manager->initControllers();
    manager->createComponents();
    manager->connectComponents();
    manager->initComponents();
    manager->initialized = true;
    manager->updatePPI();
    return manager;
}

RynAccountManager::RynAccountManager(wxWindow* parent, RynClient* client,
                                     FeatureController* features)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "account panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()), client(client),
      features(features) {}

RynAccountManager::~RynAccountManager() {
    disconnectComponents();
}

void RynAccountManager::createComponents() {
    pageBook = new KaBook<RynAccountManagerPage>(this, wxID_ANY);
    pageBook->SetBackgroundColour(MANAGER_BG_CLR);

    auto* loggedOut = new wxPanel(pageBook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxBORDER_NONE);
    loggedOut->SetBackgroundColour(MANAGER_BG_CLR);
    auto* loggedOutSizer = new wxBoxSizer(wxHORIZONTAL);
    loggedOutSizer->AddStretchSpacer(1);
    loginButton =
        KaButton::createLabelButton(loggedOut, ID_LOGIN, uiText("RYN_LOGIN"), Theme::PILL);
    loggedOutSizer->Add(loginButton, 0, wxALIGN_CENTER_VERTICAL);
    addScalableSpacer(loggedOutSizer, MANAGER_PADDING_RIGHT_BASE);
    loggedOut->SetSizer(loggedOutSizer);

    auto* loggedIn = new wxPanel(pageBook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxBORDER_NONE);
    loggedIn->SetBackgroundColour(MANAGER_BG_CLR);
    auto* loggedInSizer = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(loggedInSizer, MANAGER_PADDING_LEFT_BASE - HIDER_WIDTH_BASE);
    emailLabel = new KaExtendedLabel(loggedIn, wxString());
    emailLabel->setTextColor(QUOTA_LABEL_CLR);
    emailLabel->setFont(FontName::SMALL);
    emailLabel->setHeightBase(ITEM_HEIGHT_BASE);
    emailLabel->getStyles()->setContentAlignment(wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    emailLabel->setExpandedBySizer(true);
    // A long address is cut with an ellipsis (its tool tip holds it whole): it never widens
    // the left side.
    emailLabel->SetMinSize(wxSize(1, -1));
    loggedInSizer->Add(emailLabel, 1, wxALIGN_CENTER_VERTICAL);
    accountButton = KaButton::createImageButton(loggedIn, ID_ACCOUNT, ImageResources::DOTS_WHITE,
                                                MANAGER_PLUS_BUTTON_SIZE_BASE);
    addScalableBorderItem(loggedInSizer->Add(accountButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT),
                          BUTTON_SPACE_BASE);
    addScalableSpacer(loggedInSizer, MANAGER_PADDING_RIGHT_BASE);
    loggedIn->SetSizer(loggedInSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pageBook, 1, wxEXPAND);
    addScalableSpacer(sizer, MANAGER_PADDING_TOP_BOTTOM_BASE);
    SetSizer(sizer);

    pageBook->addPage(loggedOut, RynAccountManagerPage::LOGGED_OUT);
    pageBook->addPage(loggedIn, RynAccountManagerPage::LOGGED_IN);
    update();
}

void RynAccountManager::connectComponents() {
    Bind(wxEVT_BUTTON, &RynAccountManager::onCommandEvent, this, ID_LOGIN);
    Bind(wxEVT_BUTTON, &RynAccountManager::onCommandEvent, this, ID_ACCOUNT);
    bound = true;
    using M = RynAccountManager;
    RynEventObserveable& hub = *client;
    connections += hub.connectRynEvent(RynEvent::LOGGED_IN, &M::onLoggedIn, this);
    connections += hub.connectRynEvent(RynEvent::LOGGED_OUT, &M::onLoggedOut, this);
    connections += hub.connectRynEvent(RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL,
                                       &M::onUserCredentialsUpdateSuccessful, this);
    connections +=
        features->connectFeatureAction(FeatureAction::FEATURE_ENABLED, &M::onFeature, this);
    connections +=
        features->connectFeatureAction(FeatureAction::FEATURE_DISABLED, &M::onFeature, this);
}

void RynAccountManager::disconnectComponents() {
    connections.clear();
    if (bound) {
        Unbind(wxEVT_BUTTON, &RynAccountManager::onCommandEvent, this, ID_LOGIN);
        Unbind(wxEVT_BUTTON, &RynAccountManager::onCommandEvent, this, ID_ACCOUNT);
        bound = false;
    }
}

bool RynAccountManager::hasAnyAccountFeature() const {
    return features->isAnyAICreateFeatureEnabled() ||
           features->isFeatureEnabled(FeatureId::ONLINE_SERVICE);
}

RynAccountManagerPage RynAccountManager::getCurrentPage() const {
    return pageBook->getCurrentPage();
}

void RynAccountManager::update() {
    Freeze();
    const bool shown = hasAnyAccountFeature();
    Show(shown);
    if (!shown) {
        clearEmail();
    } else if (client->isLoggedIn()) {
        setEmail();
        pageBook->setSelection(RynAccountManagerPage::LOGGED_IN);
    } else {
        clearEmail();
        pageBook->setSelection(RynAccountManagerPage::LOGGED_OUT);
    }
    Layout();
    Thaw();
}

void RynAccountManager::setEmail() {
    const Credentials credentials = client->getAccountOperations().getUserCredentials();
    const wxString email = wxString::FromUTF8(std::string(credentials.getUser()));
    emailLabel->setLabel(email);
    emailLabel->SetToolTip(email);
    Layout();
}

void RynAccountManager::clearEmail() {
    emailLabel->setLabel(wxString());
    emailLabel->SetToolTip(wxString());
}

void RynAccountManager::onCommandEvent(wxCommandEvent& event) {
    if (event.GetId() == ID_LOGIN) {
        RynAccountCoordinator::getInstance()->requestLogin(nullptr);
    } else if (event.GetId() == ID_ACCOUNT) {
        const bool analysis = GlobalSwitch::getInstance()->getMode() == ANALYSIS;
        RynAccountCoordinator::getInstance()->requestPreferences(analysis ? ADDRESS_PAGE
                                                                          : QUOTA_PAGE);
    } else {
        event.Skip();
    }
}

SlotResult RynAccountManager::onLoggedIn(RynEventSlotData) {
    update();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountManager::onLoggedOut(RynEventSlotData) {
    update();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountManager::onUserCredentialsUpdateSuccessful(RynEventSlotData) {
    setEmail();
    return SlotResult::NEXT_SLOT;
}

SlotResult RynAccountManager::onFeature(FeatureActionSlotData) {
    const FeatureId last = features->getLastUsedFeature();
    if (last == FeatureId::AI_IMPULSE_CREATE || last == FeatureId::AI_DIALOG_CREATE ||
        last == FeatureId::ONLINE_SERVICE)
        update();
    return SlotResult::NEXT_SLOT;
}
