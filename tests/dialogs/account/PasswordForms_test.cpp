// The registration and the password reset dialog: the submit button's state and the submit,
// over the fake's policy answers.
#include "PolicyTestSupport.h"

#include "controls/KaExtendedLabel.h"
#include "dialogs/account/RynPasswordLossDlg.h"
#include "dialogs/account/RynRegisterDlg.h"

#include "common/wx_log_capture.h"

namespace {

using namespace std::chrono_literals;

// Drives the registration and the password reset dialog through their common base PasswordFormDlg.
// Each opening blocks in open() while the scheduled actions type, check the hints and the submit
// button, and then submit or cancel; the close code and the credentials are read afterwards.
// Policy answers arrive asynchronously, so the tests note the applied count before typing and wait
// for an answer after it. The dialogs are opened repeatedly, which makes the reset of fields and
// credentials between openings part of what is tested.
class PasswordFormsTest : public accttest::PolicyFixture {
protected:
    // Blocks until the form closes and returns its close code. The actions may capture locals by
    // reference, because they run inside this call.
    int open(PasswordFormDlg* form, const std::function<void()>& actions) {
        return openAndRun(
            form, [form] { return form->open(); }, actions);
    }
    /// Types the password into both fields and waits for the policy answer to the text.
    void typePasswords(PasswordFormDlg* form, const std::string& password,
                       const std::string& confirmation) {
        // Read before the first keystroke: typeInto waits for the field's text, and an answer may
        // be applied meanwhile, which a count read later would already include.
        const int applied = form->getPolicyCheck().getAppliedCount();
        typeInto(form->getPasswordField(), password);
        typeInto(form->getVerifyPasswordField(), confirmation);
        ASSERT_TRUE(answered(form, applied));
    }
    bool submitEnabled(PasswordFormDlg* form) const { return form->getSubmitButton()->IsEnabled(); }
};

// One dialog serves all rows, so a row also shows that nothing is left from the row before it.
TEST_F(PasswordFormsTest, RegistrationButtonStates) {
    RynRegisterDlg* dialog = RynRegisterDlg::create(main);
    struct Case {
        const char* name;
        // Sets up the service and is also the expected visibility of the policy panel after the
        // opening's check.
        bool reachable;
        const char* email;
        const char* verifyEmail;
        const char* password;
        const char* verifyPassword;
        bool emailHint;
        bool passwordHint;
        bool enabled;
    };
    // The pair "abc" occurs twice: with a reachable service the invalid answer keeps the button
    // disabled, without one the same input can be submitted. A missing confirmation disables the
    // button but shows no hint, unlike a differing one.
    const Case cases[] = {
        {"all matching and valid", true, "new@example.org", "new@example.org", "Abcdefg1!",
         "Abcdefg1!", false, false, true},
        {"e-mails differing in case", true, "new@example.org", "New@example.org", "Abcdefg1!",
         "Abcdefg1!", true, false, false},
        {"equal passwords, invalid policy answer", true, "new@example.org", "new@example.org",
         "abc", "abc", false, false, false},
        {"passwords differ", true, "new@example.org", "new@example.org", "Abcdefg1!", "Abcdefg2!",
         false, true, false},
        {"confirmation missing", true, "new@example.org", "new@example.org", "Abcdefg1!", "", false,
         false, false},
        {"policy unreachable: the fields decide", false, "new@example.org", "new@example.org",
         "abc", "abc", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the opening, which starts a policy check of its own.
        reachService(c.reachable);
        EXPECT_EQ(open(dialog,
                       [&] {
                           EXPECT_FALSE(submitEnabled(dialog));
                           // The check of the opening: all rules, or nothing to show.
                           ASSERT_TRUE(settled(dialog));
                           katest::processEvents();
                           EXPECT_EQ(dialog->getPolicyPanel()->IsShown(), c.reachable);
                           typeInto(dialog->getEmailField(), c.email);
                           typeInto(dialog->getVerifyEmailField(), c.verifyEmail);
                           // For the empty confirmation typeInto sends no keys, so selected old
                           // text would stay and the wait would fail. The row before it left
                           // "Abcdefg2!" there; this row passes only because reopening empties the
                           // field.
                           typePasswords(dialog, c.password, c.verifyPassword);
                           EXPECT_EQ(dialog->getEmailMismatchHint()->IsShown(), c.emailHint);
                           EXPECT_EQ(dialog->getPasswordMismatchHint()->IsShown(), c.passwordHint);
                           EXPECT_EQ(submitEnabled(dialog), c.enabled);
                           if (c.enabled)
                               click(dialog->getSubmitButton());
                           else
                               dialog->cancel();
                       }),
                  c.enabled ? 5100 : 5101);
        if (c.enabled) {
            // A submit hands over exactly what was typed. After a cancel the credentials must be
            // empty, even though the first row has already filled them in this same dialog.
            EXPECT_EQ(dialog->getCredentials().getUser(), c.email);
            EXPECT_EQ(dialog->getCredentials().getPassword().view(), c.password);
        } else {
            EXPECT_TRUE(dialog->getCredentials().isEmpty());
        }
        EXPECT_FALSE(dialog->hasToStoreCredentials());
    }
    dialog->Destroy();
}

TEST_F(PasswordFormsTest, KeystrokeAfterAValidAnswerDisablesUntilTheNext) {
    // The delay keeps the time between a keystroke and its answer long enough to observe. With
    // quick answers the button could be enabled again before the checks that expect it disabled.
    slowAnswers(500ms);
    RynRegisterDlg* registration = RynRegisterDlg::create(main);
    RynPasswordLossDlg* reset = RynPasswordLossDlg::create(main);
    for (PasswordFormDlg* form : std::vector<PasswordFormDlg*>{registration, reset}) {
        SCOPED_TRACE(form->GetTitle().ToStdString());
        // No e-mail is typed in this test, so the prefill alone has to meet the form's e-mail
        // conditions, the repeated address of the registration included.
        if (form == registration)
            registration->setEmail("new@example.org");
        else
            reset->setEmail("new@example.org");
        EXPECT_EQ(open(form,
                       [&] {
                           typePasswords(form, "Abcdefg1!", "Abcdefg1!");
                           ASSERT_TRUE(submitEnabled(form));
                           // "Abcdefg1!" against "Abcdefg1!x": the difference alone disables the
                           // button, although the policy answer for the password still stands.
                           append(form->getVerifyPasswordField(), "x");
                           EXPECT_FALSE(submitEnabled(form));
                           // Taken just before the password changes, so that the wait below is for
                           // the answer to "Abcdefg1!x" and not for the one already applied.
                           const int applied = form->getPolicyCheck().getAppliedCount();
                           append(form->getPasswordField(), "x");
                           // Equal again, but the new text has no answer yet.
                           EXPECT_FALSE(form->getPolicyCheck().isValid());
                           EXPECT_FALSE(submitEnabled(form));
                           ASSERT_TRUE(answered(form, applied));
                           EXPECT_TRUE(submitEnabled(form));
                           // Enter in the confirmation field submits like the button; the
                           // credentials checked after closing hold the extended password.
                           pressEnterIn(form->getVerifyPasswordField());
                       }),
                  5100);
        EXPECT_EQ(form->getCredentials().getPassword().view(), "Abcdefg1!x");
    }
    registration->Destroy();
    reset->Destroy();
}

// The passwords match and satisfy the policy, so the refusal comes from the address
// "user@example".
TEST_F(PasswordFormsTest, RefusedSubmitClearsThePasswordsAndKeepsTheEmails) {
    RynRegisterDlg* registration = RynRegisterDlg::create(main);
    RynPasswordLossDlg* reset = RynPasswordLossDlg::create(main);
    struct Case {
        PasswordFormDlg* form;
        const char* message;
    };
    const Case cases[] = {
        {registration, "Please repeat your e-mail address and password exactly."},
        {reset, "Please enter your e-mail address and repeat your new password exactly."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(
            open(c.form,
                 [&] {
                     typeInto(c.form->getEmailField(), "user@example");
                     if (c.form == registration)
                         typeInto(registration->getVerifyEmailField(), "user@example");
                     typePasswords(c.form, "Abcdefg1!", "Abcdefg1!");
                     // Enter submits also while the button is enabled only by the fields.
                     EXPECT_EQ(
                         messageBoxOf([&] { pressEnterIn(c.form->getVerifyPasswordField()); }),
                         c.message);
                     // A refusal leaves the dialog open for another try: both passwords have to be
                     // typed again, the addresses stay.
                     EXPECT_TRUE(c.form->isOpen());
                     EXPECT_TRUE(c.form->getPasswordField()->GetValue().empty());
                     EXPECT_TRUE(c.form->getVerifyPasswordField()->GetValue().empty());
                     EXPECT_EQ(c.form->getEmailField()->GetValue(), "user@example");
                     if (c.form == registration) {
                         EXPECT_EQ(registration->getVerifyEmailField()->GetValue(), "user@example");
                     }
                     // The emptied password fields disable the button again, without a new
                     // keystroke.
                     EXPECT_FALSE(submitEnabled(c.form));
                     pressEscapeIn(c.form->getEmailField()->textCtrl);
                 }),
            5101);
        // Neither the refused submit nor the Escape after it may leave credentials behind.
        EXPECT_TRUE(c.form->getCredentials().isEmpty());
    }
    registration->Destroy();
    reset->Destroy();
}

TEST_F(PasswordFormsTest, CancelThenReopenStartsEmptyApartFromThePrefilledEmail) {
    RynRegisterDlg* registration = RynRegisterDlg::create(main);
    RynPasswordLossDlg* reset = RynPasswordLossDlg::create(main);
    // Set once before the openings; the choice has to outlast the cancelled ones and is checked
    // after the loop.
    reset->showStoreCredentialsCheckBox(true);
    reset->setHasToStoreCredentials(true);
    for (PasswordFormDlg* form : std::vector<PasswordFormDlg*>{registration, reset}) {
        SCOPED_TRACE(form->GetTitle().ToStdString());
        EXPECT_EQ(open(form,
                       [&] {
                           typeInto(form->getEmailField(), "typed@example.org");
                           // The confirmation lacks the final "!", so the mismatch hint is showing
                           // when the dialog is cancelled and the next opening has something to
                           // hide.
                           typePasswords(form, "Abcdefg1!", "Abcdefg1");
                           EXPECT_TRUE(form->getPasswordMismatchHint()->IsShown());
                           // The close button counts as a cancel and gives the same 5101 as
                           // Escape.
                           click(form->getCloseButton());
                       }),
                  5101);
        EXPECT_TRUE(form->getCredentials().isEmpty());
        // Set while the dialog is closed: the next opening must show this address and not the
        // typed one.
        if (form == registration)
            registration->setEmail("again@example.org");
        else
            reset->setEmail("again@example.org");
        EXPECT_EQ(open(form,
                       [&] {
                           EXPECT_EQ(form->getEmailField()->GetValue(), "again@example.org");
                           EXPECT_TRUE(form->getPasswordField()->GetValue().empty());
                           EXPECT_TRUE(form->getVerifyPasswordField()->GetValue().empty());
                           EXPECT_FALSE(form->getPasswordMismatchHint()->IsShown());
                           EXPECT_FALSE(submitEnabled(form));
                           if (form == reset) {
                               // The reset dialog gives the password field the focus.
                               EXPECT_TRUE(katest::waitFor([form] {
                                   return wxWindow::FindFocus() ==
                                          form->getPasswordField()->textCtrl;
                               }));
                               EXPECT_TRUE(form->getRememberToggle()->IsShown());
                               screenshot(form, "account-password-reset");
                           }
                           pressEscapeIn(form->getPasswordField()->textCtrl);
                       }),
                  5101);
    }
    EXPECT_TRUE(reset->hasToStoreCredentials());
    // Without a prefill the reset dialog starts at the e-mail again.
    EXPECT_EQ(open(reset,
                   [&] {
                       EXPECT_TRUE(reset->getEmailField()->GetValue().empty());
                       EXPECT_TRUE(katest::waitFor([reset] {
                           return wxWindow::FindFocus() == reset->getEmailField()->textCtrl;
                       }));
                       reset->cancel();
                   }),
              5101);
    registration->Destroy();
    reset->Destroy();
}

TEST_F(PasswordFormsTest, LogoutEmptiesTheRegistrationAndNoPasswordIsLogged) {
    // Created before the dialog, so that messages logged from its creation on are captured.
    katest::WxLogCapture log;
    RynRegisterDlg* dialog = RynRegisterDlg::create(main);
    EXPECT_EQ(open(dialog,
                   [&] {
                       typeInto(dialog->getEmailField(), "new@example.org");
                       // Set directly instead of typed, because wxUIActionSimulator can be relied
                       // on only for ASCII characters.
                       dialog->getPasswordField()->setValue(wxString::FromUTF8("Émoji-🔑-1!"));
                       RynClient::getInstance()->notify(RynEvent::LOGGED_OUT);
                       // The effect of the logout may need the event loop, hence the wait. The
                       // password field is then read without another wait, so it has to be empty
                       // by the time the e-mail is.
                       EXPECT_TRUE(katest::waitFor(
                           [&] { return dialog->getEmailField()->GetValue().empty(); }));
                       EXPECT_TRUE(dialog->getPasswordField()->GetValue().empty());
                       EXPECT_TRUE(dialog->isOpen());
                       dialog->cancel();
                   }),
              5101);
    // A policy check may still be running after the dialog has closed; its messages have to be in
    // the log before the log is searched.
    ASSERT_TRUE(settled(dialog));
    // Searching for the first part of the password also catches a message that shows it cut short.
    EXPECT_FALSE(log.contains("Émoji"));
    dialog->Destroy();
}

} // namespace
