#pragma once

#include "dialogs/KaDialogBase.h"
#include "dialogs/PreferencePageSelection.h"
#include "gui/KaBook.h"
#include "preferences/PreferenceNavigation.h"
#include "prefs/FeatureController.h"
#include "services/ryn/RynClient.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

#include <array>
#include <functional>
#include <vector>

class AvvPreferencePanel;
class CancellationPreferencePanel;
class ChangePasswordPreferencePanel;
class KaButton;
class KaExtendedLabel;
class ServerBackedPreferencePanel;
class TranscriptionPreferencePanel;
class wxCommandEvent;
class wxPanel;
class wxTopLevelWindow;

/// The program's one preference dialog: a navigation column on the left and a book of the
/// fourteen pages on the right (the eight local pages, then the six pages of the online account).
/// It is modeless and has no OK or Cancel: the pages store what the user changes at once.
/// Closing it (the close box, Escape, Ctrl+W, a click outside, a move or resize of its parent)
/// only hides it, with its state kept.
///
/// The account rows show while somebody is logged in and a feature that needs the account is
/// enabled; the quota and bookings rows need the online transcription; the AI row shows while an
/// AI feature is available. While nobody is logged in a login button starts the account's login
/// over the dialog. The title names the group of the current page. While the dialog is open the
/// system-wide hotkeys are suspended and the account coordinator shows its dialogs over it; each
/// opening asks the current server-backed page for fresh data.
///
/// The main window makes it once, hidden, with window id 305, by which the account coordinator
/// finds it. Every connection, page-aware registration and the pedal's hold on the transcription
/// page end in the destructor. GUI thread only.
class PreferenceDlg : public wxDialog, public KaDialogBase, public PreferencePageSelection {
public:
    static constexpr int WINDOW_ID = 305;
    static constexpr int LOGIN_BUTTON_ID = 200;
    static constexpr int LOGOUT_ROW_ID = 190;
    static constexpr int PAGE_COUNT = 14;

    /// Built hidden at the view page; `client` null: the process-wide service client, which
    /// the account pages use too. The client outlives the dialog.
    explicit PreferenceDlg(wxTopLevelWindow* parent, RynClient* client = nullptr);
    ~PreferenceDlg() override;

    /// The account's pages (address to cancellation).
    static bool isAccountPage(PreferencePage page);
    /// The pages that need the online transcription (quota and bookings).
    static bool isRynOnlyAccountPage(PreferencePage page);
    /// Whether the number names a page.
    static bool isValidPage(int page) { return page >= 0 && page < PAGE_COUNT; }

    /// Selects the page in the navigation and the book and titles the dialog after it, whether
    /// or not its row is shown. A value that names no page changes nothing (and is logged).
    void setActivePage(PreferencePage page);
    /// The same for a page number (the account coordinator's way in).
    void setActivePage(int page) override;

    /// Shows or hides the account rows and the login button after the login and the features;
    /// an account page that is no longer allowed is left for the view page.
    void applyAccountVisibility();
    /// Shows the AI row while an AI feature is available; leaves the AI page when it is not.
    void applyAIVisibility();
    void updateTitleForPage(PreferencePage page);
    /// The current server-backed page, if any, requests its data.
    void requestAndApplyClientDataForCurrentPage();

    /// The client height follows the navigation's rows; the size chosen at the first opening
    /// stays afterwards, only the minimum and the left panel's width follow the density.
    void updateSizes() override;

    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onFeature(FeatureActionSlotData data);

    bool hasAnyAccountFeature() const;
    bool hasRynFeature() const;

    PreferencePage getCurrentPage() const { return book->getCurrentPage(); }
    PreferenceNavigation<PreferencePage>* getNavigation() const { return navigation; }
    KaBook<PreferencePage>* getBook() const { return book; }
    /// The page window of the value.
    wxWindow* getPage(PreferencePage page) const;
    /// The navigation entry of the page.
    KaButton* getEntry(PreferencePage page) const;
    KaButton* getLogoutButton() const { return logoutButton; }
    KaButton* getLoginButton() const { return loginButton; }
    wxPanel* getLoginPanel() const { return loginPanel; }
    wxPanel* getLeftPanel() const { return leftPanel; }
    KaExtendedLabel* getProgramHeading() const { return programHeading; }
    KaExtendedLabel* getAccountHeading() const { return accountHeading; }
    KaExtendedLabel* getRynHeading() const { return rynHeading; }
    ServerBackedPreferencePanel* getCurrentServerBackedPage() const {
        return currentServerBackedPage;
    }
    RynClient& getClient() const { return *client; }
    /// Whether a window shown or hidden by the visibility rules is shown (its row for an entry).
    bool isRowShown(KaButton* entry) const;

protected:
    void beforeOpen() override;
    void beforeClose() override;

private:
    void createContent();
    void registerPages();
    KaExtendedLabel* registerSection(const wxString& text, int level);
    KaButton* registerPage(PreferencePage page, const wxString& text, wxPanel* window, int indent);
    KaButton* registerServerBackedPage(PreferencePage page, const wxString& text,
                                       ServerBackedPreferencePanel* window, int indent);
    KaButton* registerPageAware(PreferencePage page, const wxString& text, wxPanel* window,
                                std::function<void()> onActivation, int indent);
    void showRow(KaButton* entry, bool show);
    void onLoginButton(wxCommandEvent& event);
    void logout();

    RynClient* client;
    PreferenceNavigation<PreferencePage>* navigation = nullptr;
    KaBook<PreferencePage>* book = nullptr;
    std::array<wxWindow*, PAGE_COUNT> pages{};
    std::array<KaButton*, PAGE_COUNT> entries{};
    ServerBackedPreferencePanel* currentServerBackedPage = nullptr;
    TranscriptionPreferencePanel* transcriptionPage = nullptr;
    ChangePasswordPreferencePanel* changePasswordPage = nullptr;
    CancellationPreferencePanel* cancellationPage = nullptr;
    wxPanel* leftPanel = nullptr;
    wxPanel* loginPanel = nullptr;
    KaButton* loginButton = nullptr;
    KaExtendedLabel* programHeading = nullptr;
    KaExtendedLabel* accountHeading = nullptr;
    KaExtendedLabel* rynHeading = nullptr;
    KaButton* logoutButton = nullptr;
    int* initialClientWidth = nullptr;
    int* minClientWidth = nullptr;
    int* leftPanelWidth = nullptr;
    ScopedConnections connections;
    std::vector<PageAwareRegistration> pageAwareRegistrations;
};
