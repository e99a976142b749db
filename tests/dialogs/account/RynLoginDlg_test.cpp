/*
 * Drives the login dialog in a real window with simulated typing, clicks and keys, and checks both
 * the code that opening returns and what the dialog holds afterwards. The fixture makes a fresh
 * dialog for each test and hands its open call, together with the actions to perform meanwhile, to
 * openAndRun. Within the table test one dialog is opened again and again, so what a row leaves in
 * the fields is the starting state of the next one. The remaining tests cover the toggle for
 * storing credentials, the log, and a prefill that goes through a real keyring.
 */
#include "AccountTestSupport.h"

#include "dialogs/account/RynLoginDlg.h"
#include "pgf/wxPGFComponent.h"
#include "platform/secret_store.h"
#include "services/ryn/RynClient.h"
#include "utils/PrefIds.h"

#include "common/wx_log_capture.h"

#include <cstdlib>
#include <optional>

namespace {

class RynLoginDlgTest : public accttest::AccountDialogFixture {
protected:
    void SetUp() override {
        AccountDialogFixture::SetUp();
        dialog = RynLoginDlg::create(main);
    }
    void TearDown() override {
        // The dialog was created with the base fixture's main window, so it has to go before the
        // base fixture tears down.
        dialog->Destroy();
        AccountDialogFixture::TearDown();
    }
    // Performs the actions while the dialog is open and returns the code it closed with. In these
    // tests a confirmed login gives 5100, while cancel(), Escape and the close button give 5101.
    int open(const std::function<void()>& actions) {
        return openAndRun(
            dialog, [this] { return dialog->open(); }, actions);
    }

    RynLoginDlg* dialog = nullptr;
};

TEST_F(RynLoginDlgTest, EdgeCasesOfTheInput) {
    // For each row, before runs while the dialog is still closed, actions while it is open, and
    // after once the open call has returned, when the result is read from the closed dialog.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> actions;
        int code;
        std::function<void()> after;
    };
    const wxString validationText = "Please enter an e-mail address and a password.";
    // The order of the rows matters because they share one dialog. For example, "reopened without
    // prefill" expects the address that the cancelled row before it typed.
    const std::vector<Case> cases = {
        {"prefilled",
         [this] {
             dialog->showStoreCredentialsCheckBox(true);
             dialog->setHasToStoreCredentials(true);
             dialog->setCredentials(
                 Credentials("stored@example.org", SecretValue(std::string("stored-Pw1"))));
         },
         [this] {
             EXPECT_EQ(dialog->getEmailField()->GetValue(), "stored@example.org");
             EXPECT_EQ(dialog->getPasswordField()->GetValue(), "stored-Pw1");
             EXPECT_TRUE(dialog->getRememberToggle()->IsShown());
             EXPECT_TRUE(dialog->hasToStoreCredentials());
             // With both fields prefilled the focus lands on the login button, so a single Return
             // logs in. The wait is needed because the simulated key goes to whatever window has
             // the focus at that moment.
             EXPECT_TRUE(katest::waitFor(
                 [this] { return wxWindow::FindFocus() == dialog->getLoginButton(); }));
             sim.Char(WXK_RETURN);
         },
         5100,
         [this] {
             // The credentials must still be readable after the dialog has closed, since the
             // caller only gets a code from the open call.
             const Credentials read = dialog->getCredentials();
             EXPECT_EQ(read.getUser(), "stored@example.org");
             EXPECT_EQ(read.getPassword().view(), "stored-Pw1");
         }},
        {"typed, cancelled with Escape", [] {},
         [this] {
             // Without a prefill the focus starts in the e-mail field. The comparison uses the
             // inner textCtrl, because that is the window which takes the focus, not the field
             // around it.
             EXPECT_TRUE(katest::waitFor(
                 [this] { return wxWindow::FindFocus() == dialog->getEmailField()->textCtrl; }));
             typeInto(dialog->getEmailField(), "user@example.org");
             typeInto(dialog->getPasswordField(), "secret");
             pressEscapeIn(dialog->getPasswordField()->textCtrl);
         },
         5101, [this] { EXPECT_FALSE(dialog->getCredentials().getPassword().isSet()); }},
        {"reopened without prefill", [] {},
         [this] {
             // The address survives a cancel but the password does not. The command history has to
             // be empty too, otherwise an undo in the reopened dialog could bring "secret" back.
             EXPECT_EQ(dialog->getEmailField()->GetValue(), "user@example.org");
             EXPECT_TRUE(dialog->getPasswordField()->GetValue().empty());
             EXPECT_TRUE(dialog->getPasswordField()->getHistory().GetCommands().empty());
             click(dialog->getCloseButton());
         },
         5101, [] {}},
        {"domain without a dot", [] {},
         [this, validationText] {
             typeInto(dialog->getEmailField(), "user@example");
             typeInto(dialog->getPasswordField(), "secret");
             // The address "user@example" has no dot after the @, so the login is refused with a
             // message. The dialog stays and keeps both values, so that the user can correct them.
             EXPECT_EQ(messageBoxOf([this] { click(dialog->getLoginButton()); }), validationText);
             EXPECT_TRUE(dialog->IsShown());
             EXPECT_EQ(dialog->getEmailField()->GetValue(), "user@example");
             EXPECT_EQ(dialog->getPasswordField()->GetValue(), "secret");
             dialog->cancel();
         },
         5101, [] {}},
        {"upper case in the last part, Enter in the password", [] {},
         [this] {
             typeInto(dialog->getEmailField(), "User@Example.ORG");
             // Characters no key of the simulated keyboard types.
             dialog->getPasswordField()->setValue(wxString::FromUTF8("Pässwört 🔑"));
             pressEnterIn(dialog->getPasswordField());
         },
         5100,
         [this] {
             // The address passes the check in spite of its capitals and is handed on exactly as
             // typed, not lowered.
             EXPECT_EQ(dialog->getCredentials().getUser(), "User@Example.ORG");
             EXPECT_EQ(dialog->getCredentials().getPassword().view(), "Pässwört 🔑");
             // The field is emptied on login while the credentials read just before still carry
             // the password: the two are separate copies.
             EXPECT_TRUE(dialog->getPasswordField()->GetValue().empty());
         }},
        {"empty password", [] {},
         [this, validationText] {
             typeInto(dialog->getEmailField(), "user@example.org");
             // No password is typed here: the row relies on the field being empty when the dialog
             // opens. The message is the same one as for a malformed address.
             EXPECT_EQ(messageBoxOf([this] { click(dialog->getLoginButton()); }), validationText);
             EXPECT_TRUE(dialog->IsShown());
             click(dialog->getCloseButton());
         },
         5101, [this] { EXPECT_TRUE(dialog->getCredentials().isEmpty()); }},
        {"Enter in the e-mail field does nothing", [] {},
         [this] {
             typeInto(dialog->getEmailField(), "user@example.org");
             // Only Enter in the password field submits. The events are processed before the check
             // so that a wrongly triggered close would have had its chance to happen.
             pressEnterIn(dialog->getEmailField());
             katest::processEvents();
             EXPECT_TRUE(dialog->isOpen());
             dialog->cancel();
         },
         5101, [] {}},
        {"forgot password", [] {},
         [this] {
             typeInto(dialog->getEmailField(), "lost@example.org");
             // Each link closes the dialog with a code of its own, which tells the caller what to
             // open next. The typed address stays available through getEmail().
             click(dialog->getPasswordLostLink());
         },
         202, [this] { EXPECT_EQ(dialog->getEmail(), "lost@example.org"); }},
        {"register", [] {}, [this] { click(dialog->getRegisterLink()); }, 203, [] {}},
        {"logged out while open", [] {},
         [this] {
             typeInto(dialog->getEmailField(), "user@example.org");
             typeInto(dialog->getPasswordField(), "secret");
             // A logout clears the password only: the address stays and the dialog remains open.
             // The test waits for the empty field instead of checking it at once, as the event may
             // be handled on a later turn of the loop.
             RynClient::getInstance()->notify(RynEvent::LOGGED_OUT);
             EXPECT_TRUE(katest::waitFor(
                 [this] { return dialog->getPasswordField()->GetValue().empty(); }));
             EXPECT_EQ(dialog->getEmailField()->GetValue(), "user@example.org");
             EXPECT_TRUE(dialog->isOpen());
             dialog->cancel();
         },
         5101, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        EXPECT_EQ(open(c.actions), c.code);
        c.after();
    }
}

TEST_F(RynLoginDlgTest, ToggleHiddenWithoutCredentialStore) {
    // This process has no session bus: the store is not available.
    ASSERT_FALSE(SecretStore::getInstance().isAvailable());
    dialog->showStoreCredentialsCheckBox(SecretStore::getInstance().isAvailable());
    EXPECT_EQ(open([this] {
                  EXPECT_FALSE(dialog->getRememberToggle()->IsShown());
                  screenshot(dialog, "account-login");
                  dialog->cancel();
              }),
              5101);
}

TEST_F(RynLoginDlgTest, LongAddressAndPasswordStayOutOfTheLog) {
    katest::WxLogCapture log;
    // 990 letters and the 12 characters of "@example.org" make an address of 1002 characters. It
    // is set before opening, which works because opening does not clear the e-mail field.
    std::string address(990, 'a');
    address.append("@example.org");
    dialog->getEmailField()->setValue(wxString::FromUTF8(address));
    EXPECT_EQ(open([this] {
                  typeInto(dialog->getPasswordField(), "Geheim-7!");
                  pressEnterIn(dialog->getPasswordField());
              }),
              5100);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole address twice, as
    // EXPECT_EQ would.
    EXPECT_TRUE(dialog->getCredentials().getUser() == address);
    EXPECT_FALSE(log.contains("Geheim-7!"));
}

/// The coordinator's prefill from the system keyring (this program runs on a private session
/// bus with a keyring of its own: the test "dialogs_account.keyring"; elsewhere it is skipped).
class RynLoginDlgKeyringTest : public RynLoginDlgTest {};

TEST_F(RynLoginDlgKeyringTest, PrefilledFromTheStoredSecret) {
    if (std::getenv("KA_TEST_PRIVATE_BUS") == nullptr)
        GTEST_SKIP() << "needs the private keyring (run-with-keyring.sh)";
    SecretStore& store = SecretStore::getInstance();
    ASSERT_TRUE(store.isAvailable());
    ASSERT_TRUE(store.storeSecret(
        SECRET_KA, Secret("stored@example.org", SecretValue(std::string("Stored-Pw 1!")))));
    mainPrefs->Add(PREFID_STORE_CREDENTIALS, "1", false);

    // What the coordinator does before it opens the dialog.
    dialog->showStoreCredentialsCheckBox(store.isAvailable());
    // The preference was stored as "1", so the toggle starts ticked.
    dialog->setHasToStoreCredentials(mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS));
    const std::optional<Secret> stored = store.loadSecret(SECRET_KA);
    // The next line dereferences the optional, so an empty one has to end the test here.
    ASSERT_TRUE(stored.has_value());
    dialog->setCredentials(Credentials(*stored));

    EXPECT_EQ(open([this] {
                  EXPECT_TRUE(dialog->getRememberToggle()->IsShown());
                  EXPECT_TRUE(dialog->hasToStoreCredentials());
                  EXPECT_EQ(dialog->getEmailField()->GetValue(), "stored@example.org");
                  EXPECT_EQ(dialog->getPasswordField()->GetValue(), "Stored-Pw 1!");
                  EXPECT_TRUE(katest::waitFor(
                      [this] { return wxWindow::FindFocus() == dialog->getLoginButton(); }));
                  sim.Char(WXK_RETURN);
              }),
              5100);
    EXPECT_EQ(dialog->getCredentials().getPassword().view(), "Stored-Pw 1!");
    EXPECT_TRUE(dialog->hasToStoreCredentials());
    // Takes the entry out again, so that the keyring does not keep it beyond this test.
    store.deleteSecret(SECRET_KA);
}

} // namespace
