/*
 * Checks the validators on real controls, a panel that the Tab key passes over, and the labelled
 * text row with its error line. The validators are set on windows and then asked directly, without
 * a dialog. The row tests watch the layout, the stored value and the undo history of the field
 * inside the row.
 */
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "controls/Validators.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

namespace {

class ValidatorsTest : public katest::ControlsFixture {};

TEST_F(ValidatorsTest, ValidatorsCheckTheirTextControl) {
    auto* text = new wxTextCtrl(panel, wxID_ANY, "Someone@Example.ORG");
    // wxWidgets stores a clone of the validator, so a temporary may be passed, and the clone has
    // to be fetched with GetValidator() to be asked. It checks the window it is set on; the panel
    // passed to Validate() is just the parent.
    text->SetValidator(EmailValidator());
    ASSERT_NE(text->GetValidator(), nullptr);
    EXPECT_TRUE(text->GetValidator()->Validate(panel));
    // Rejected because no dot follows the "@".
    text->ChangeValue("someone@example");
    EXPECT_FALSE(text->GetValidator()->Validate(panel));
    text->ChangeValue(wxString(wxUniChar('x'), 10000));
    EXPECT_FALSE(text->GetValidator()->Validate(panel));

    auto* required = new wxTextCtrl(panel, wxID_ANY, "");
    required->SetValidator(NonEmptyValidator());
    EXPECT_FALSE(required->GetValidator()->Validate(panel));
    required->ChangeValue("   ");
    EXPECT_TRUE(required->GetValidator()->Validate(panel)) << "blanks count";

    // On a window that is no text control every value is rejected.
    auto* other = new wxPanel(panel, wxID_ANY);
    other->SetValidator(EmailValidator());
    EXPECT_FALSE(other->GetValidator()->Validate(panel));
    // Replaces the validator set before.
    other->SetValidator(NonEmptyValidator());
    EXPECT_FALSE(other->GetValidator()->Validate(panel));
    // This validator was never set on a window, so it has none to read from and must still return
    // false.
    EXPECT_FALSE(EmailValidator().Validate(panel)) << "no window at all";
}

TEST_F(ValidatorsTest, KeylessPanelIsSkippedByKeyboardNavigation) {
    auto* first = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 10));
    auto* noKey = new NoKeyPanel(panel, wxID_ANY, wxPoint(10, 60), wxSize(50, 50));
    auto* last = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 130));
    EXPECT_FALSE(noKey->AcceptsFocusFromKeyboard());
    // The panel can still be given the focus by other means; it is left out of Tab navigation
    // alone.
    EXPECT_TRUE(noKey->AcceptsFocus());
    show();
    first->SetFocus();
    ASSERT_TRUE(katest::waitFor([first] { return wxWindow::FindFocus() == first; }));
    // Tab follows the order in which the children were made, so noKey would be next after first if
    // it were not skipped.
    sim.Char(WXK_TAB);
    ASSERT_TRUE(katest::waitFor([last] { return wxWindow::FindFocus() == last; }));
}

TEST_F(ValidatorsTest, LabelledFieldKeepsItsRowHeightAndShowsErrors) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new KaLabeledTextCtrl(panel, "E-mail address", KaLabeledTextCtrl::LABEL_LEFT);
    // Serves as a probe: it sits right under the row, so its y position moves as soon as the row's
    // height changes.
    auto* below = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(10, 10));
    sizer->Add(row, 0, wxEXPAND);
    sizer->Add(below, 0);
    panel->SetSizer(sizer);
    show();
    panel->Layout();
    katest::processEvents();
    const int belowY = below->GetPosition().y;
    EXPECT_GT(row->getInput()->GetSize().y, 0);
    EXPECT_LT(row->getInput()->GetSize().x, row->GetSize().x) << "the caption takes a half";

    row->setErrorText(wxString(wxUniChar('e'), 10000));
    // The bytes are U+2717, a ballot cross, which the row puts before the text together with a
    // blank.
    EXPECT_EQ(row->getErrorLabel()->getLabelText(),
              wxString::FromUTF8("\xE2\x9C\x97 ") + wxString(wxUniChar('e'), 10000));
    panel->Layout();
    EXPECT_EQ(below->GetPosition().y, belowY) << "an error keeps the row height";
    row->clearErrorText();
    // Clearing leaves a single blank in the label, not an empty text.
    EXPECT_EQ(row->getErrorLabel()->getLabelText(), " ");
    panel->Layout();
    EXPECT_EQ(below->GetPosition().y, belowY) << "a cleared error keeps the row height";

    row->setValue(wxString(wxUniChar('v'), 10000));
    EXPECT_EQ(row->getValue(), wxString(wxUniChar('v'), 10000));
    // A value set through the row counts as neither a change by the user nor an undo step.
    EXPECT_FALSE(row->getInput()->isChanged());
    EXPECT_EQ(row->getInput()->getHistory().GetCommands().GetCount(), 0u);
}

TEST_F(ValidatorsTest, PasswordRowKeepsNoHistory) {
    auto* row = new KaLabeledTextCtrl(panel, "ignored", KaLabeledTextCtrl::NO_LABEL, wxTE_PASSWORD);
    row->SetSize(wxRect(10, 10, 300, 60));
    KaTextCtrl* field = row->getInput();
    ASSERT_TRUE(field->isPassword());
    // The row was given the password style alone, so the Enter flag is added on the way to the
    // inner control.
    EXPECT_TRUE(field->textCtrl->HasFlag(wxTE_PROCESS_ENTER));
    show();
    field->setFocus(false);
    ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field->textCtrl; }));
    for (int key : {'p', 'w', 'd'}) {
        const wxString before = field->GetValue();
        sim.Char(key);
        ASSERT_TRUE(katest::waitFor([&] { return field->GetValue() != before; }));
    }
    EXPECT_EQ(row->getValue(), "pwd");
    EXPECT_EQ(field->getHistory().GetCommands().GetCount(), 0u);
    EXPECT_EQ(field->textCtrl->GetToolTipText(), "");
}

} // namespace
