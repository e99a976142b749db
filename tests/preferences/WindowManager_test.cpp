// The account pages with a window manager: a code dialog that the window manager closes (as its
// close box does) cancels the confirmation like the dialog's own close button. These tests run
// when KA_WINDOW_MANAGER is set (run-with-window-manager.sh starts a display of its own with
// openbox and sets it) and are skipped otherwise.
#include "controls/FeedbackBanner.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "preferences/AccountPreferencePanel.h"
#include "preferences/ChangePasswordPreferencePanel.h"
#include "services/ryn/PasswordPolicyService.h"
#include "uitexts/UiTexts.h"

#include "PagesTestSupport.h"
#include "common/focused_window.h"

#include <cstdlib>

namespace {

using namespace pagetest;
using coordtest::on;
using coordtest::Step;

const std::string kWindowManagerNewEmail = "new@fake-service.test";
const std::string kWindowManagerNewPassword = "Neu-Passw0rt!9";

class PagesWindowManagerTest : public PagesFixture {
protected:
    void SetUp() override {
        if (std::getenv("KA_WINDOW_MANAGER") == nullptr)
            GTEST_SKIP() << "needs a window manager (the test preferences.window_manager runs it)";
        PagesFixture::SetUp();
        set = true;
        // Without the policy service the match of both fields alone decides.
        PasswordPolicyService& service = PasswordPolicyService::getInstance();
        service.getServerConfig().clearServers();
        service.setClientCredentials(Credentials());
        editAccount(kEmail, [](kafake::Account& account) {
            kafake::Address address;
            address.street1 = "Hauptstr. 1";
            address.zipCode = "10115";
            address.country = "Deutschland";
            address.city = "Berlin";
            account.address = address;
        });
        login();
    }
    void TearDown() override {
        if (!set)
            return;
        PasswordPolicyCheck::joinWorkers();
        PagesFixture::TearDown();
    }
    /// The window manager asks the code dialog to close, as its close box does. The dialog is
    /// shown on the toolkit's side; the window manager finds it once it has handled its mapping.
    Step closedByTheWindowManager() {
        return on<RynVerificationDlg>("closed by the window manager", [](RynVerificationDlg*) {
            ASSERT_TRUE(katest::windowManagerRoundTrip());
            const std::string command = "wmctrl -c '" + uiText("RYN_ACCOUNT").utf8_string() + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
        });
    }
    static wxString bannerText(FeedbackBanner* banner) {
        return banner->IsShown() ? banner->getLabel()->getLabelText() : wxString();
    }

    bool set = false;
};

TEST_F(PagesWindowManagerTest, ACodeDialogClosedByTheWindowManagerCancelsTheChange) {
    {
        SCOPED_TRACE("the e-mail change");
        auto* page = host->add(AccountPreferencePanel::create(host, client.get()));
        host->show(page);
        KaLabeledTextCtrl* email = page->getField(AccountPreferencePanel::EMAIL);
        ASSERT_TRUE(katest::waitFor([email] {
            katest::processEvents();
            return email->IsEnabled() && !email->getValue().empty();
        }));
        email->getInput()->textCtrl->SetValue(wxString::FromUTF8(kWindowManagerNewEmail));
        katest::processEvents();
        ASSERT_TRUE(run(
            {closedByTheWindowManager()}, [this, page] { press(page->getSubmitButton()); },
            [page] { return page->getBanner()->IsShown(); }));
        EXPECT_EQ(bannerText(page->getBanner()), "E-mail confirmation was cancelled.");
        EXPECT_EQ(email->getValue(), wxString::FromUTF8(kEmail));
        EXPECT_TRUE(fake->account(kEmail).has_value());
        EXPECT_EQ(std::string(client->getAccountOperations().getUserCredentials().getUser()),
                  kEmail);
    }
    {
        SCOPED_TRACE("the password change");
        auto* page = host->add(ChangePasswordPreferencePanel::create(host, client.get()));
        host->show(page);
        page->reloadData();
        KaTextCtrl* first = page->getNewPasswordField()->getInput();
        KaTextCtrl* second = page->getVerifyPasswordField()->getInput();
        first->textCtrl->SetValue(wxString::FromUTF8(kWindowManagerNewPassword));
        second->textCtrl->SetValue(wxString::FromUTF8(kWindowManagerNewPassword));
        ASSERT_TRUE(katest::waitFor([page] {
            katest::processEvents();
            return page->getSubmitButton()->IsEnabled();
        }));
        ASSERT_TRUE(run(
            {closedByTheWindowManager()}, [this, page] { press(page->getSubmitButton()); },
            [page] { return page->getBanner()->IsShown(); }));
        EXPECT_EQ(bannerText(page->getBanner()), "Password change was cancelled.");
        EXPECT_EQ(first->GetValue(), wxString::FromUTF8(kWindowManagerNewPassword));
        EXPECT_EQ(second->GetValue(), wxString::FromUTF8(kWindowManagerNewPassword));
        EXPECT_EQ(fake->account(kEmail)->password, kPassword);
    }
}

} // namespace
