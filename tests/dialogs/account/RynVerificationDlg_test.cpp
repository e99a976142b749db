/*
 * Checks the dialog that asks for a verification code: how the code length limits the input, and
 * which return code each way out of it gives. The fixture creates one dialog per test and opens it
 * repeatedly, so the tests also show what is reset between openings. The entered code is read from
 * the closed dialog through getSecurityCode().
 */
#include "AccountTestSupport.h"

#include "controls/KaExtendedLabel.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "pgf/wxPGFComponent.h"

#include "services/ryn/RynClient.h"
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace {

class RynVerificationDlgTest : public accttest::AccountDialogFixture {
protected:
    void SetUp() override {
        AccountDialogFixture::SetUp();
        dialog = RynVerificationDlg::create(main);
    }
    void TearDown() override {
        // Comes before the base fixture's teardown, because the dialog was created with that
        // fixture's main window.
        dialog->Destroy();
        AccountDialogFixture::TearDown();
    }
    // Opens with a fixed address and title, so that a test only varies the length. A length of 0
    // means no limit. A test that needs another title calls openAndRun itself.
    int open(unsigned length, const std::function<void()>& actions) {
        return openAndRun(
            dialog,
            [this, length] { return dialog->open("user@example.org", length, "kat account"); },
            actions);
    }

    RynVerificationDlg* dialog = nullptr;
};

TEST_F(RynVerificationDlgTest, CodeLengthLimitsTypingAndPasting) {
    struct Case {
        unsigned length;
        const char* typed;
        std::string pasted;
        std::string expected;
    };
    const std::string longCode(5000, '7');
    // Each row fills either typed or pasted. With length 6 the ten typed digits end as "123456"
    // and the 5000 pasted sevens as "777777"; with length 0 both arrive whole.
    const Case cases[] = {
        {6, "1234567890", "", "123456"},
        {0, "1234567890", "", "1234567890"},
        {6, "", longCode, "777777"},
        {0, "", longCode, longCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + c.typed + " " +
                     std::to_string(c.pasted.size()));
        EXPECT_EQ(open(c.length,
                       [&] {
                           KaTextCtrl* field = dialog->getCodeField();
                           // The simulated keys go to the focused window, so nothing may be sent
                           // before the field has the focus.
                           EXPECT_TRUE(katest::waitFor(
                               [field] { return wxWindow::FindFocus() == field->textCtrl; }));
                           // An empty typed string selects the clipboard branch.
                           if (*c.typed) {
                               sim.Text(c.typed);
                           } else {
                               ASSERT_TRUE(wxTheClipboard->Open());
                               // The clipboard takes ownership of the data object, so it must not
                               // be deleted here.
                               wxTheClipboard->SetData(
                                   new wxTextDataObject(wxString::FromUTF8(c.pasted)));
                               wxTheClipboard->Close();
                               sim.Char('V', wxMOD_CONTROL);
                           }
                           const wxString expected = wxString::FromUTF8(c.expected);
                           // The simulated input arrives over several turns of the loop, hence the
                           // wait before Enter. A failure prints only the length, since the value
                           // can have 5000 characters.
                           ASSERT_TRUE(katest::waitFor([field, expected] {
                               return field->GetValue() == expected;
                           })) << field->GetValue().length();
                           pressEnterIn(field);
                       }),
                  5100);
        EXPECT_EQ(dialog->getSecurityCode(), wxString::FromUTF8(c.expected));
    }
}

TEST_F(RynVerificationDlgTest, EmptyCodeResendReopenAndLogout) {
    // Enter on the empty field: the message, the dialog stays.
    EXPECT_EQ(open(6,
                   [this] {
                       EXPECT_EQ(dialog->getAddressLabel()->getLabelText(), "user@example.org");
                       EXPECT_EQ(dialog->getTitleLabel()->getLabelText(), "kat account");
                       // An empty code is refused with a message and leaves the dialog usable: the
                       // same opening is then completed with "654321" and the confirm button.
                       EXPECT_EQ(messageBoxOf([this] { pressEnterIn(dialog->getCodeField()); }),
                                 "Please enter a verification code.");
                       EXPECT_TRUE(dialog->isOpen());
                       typeInto(dialog->getCodeField(), "654321");
                       click(dialog->getConfirmButton());
                   }),
              5100);
    EXPECT_EQ(dialog->getSecurityCode(), "654321");

    // Reopened after a wrong code: empty field, the caller's title; the resend link.
    EXPECT_EQ(openAndRun(
                  dialog, [this] { return dialog->open("user@example.org", 6, "Reset password"); },
                  [this] {
                      // The confirmed "654321" must not reappear when the dialog is opened again.
                      EXPECT_TRUE(dialog->getCodeField()->GetValue().empty());
                      EXPECT_EQ(dialog->getTitleLabel()->getLabelText(), "Reset password");
                      typeInto(dialog->getCodeField(), "1");
                      screenshot(dialog, "account-security-code");
                      // The link works with an incomplete code in the field, here "1" of six
                      // digits, and ends the dialog with its own code, 194.
                      click(dialog->getResendLink());
                  }),
              194);

    // A logout while open.
    EXPECT_EQ(open(6,
                   [this] {
                       typeInto(dialog->getCodeField(), "111");
                       RynClient::getInstance()->notify(RynEvent::LOGGED_OUT);
                       // The changed title serves as the sign that the logout has been handled.
                       // The checks after it do not wait, so the code and the address must be
                       // cleared by then. The dialog itself stays open until Escape.
                       EXPECT_TRUE(katest::waitFor([this] {
                           return dialog->getTitleLabel()->getLabelText() ==
                                  "Automatic transcription";
                       }));
                       EXPECT_TRUE(dialog->getCodeField()->GetValue().empty());
                       EXPECT_TRUE(dialog->getAddressLabel()->getLabelText().empty());
                       EXPECT_TRUE(dialog->isOpen());
                       pressEscapeIn(dialog->getCodeField()->textCtrl);
                   }),
              5101);
}

} // namespace
