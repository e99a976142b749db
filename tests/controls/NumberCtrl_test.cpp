/*
 * Tests a number field that holds its text within a range and shows it in a number format. The
 * fixture builds the field and a second text control, which exists to take the focus away. Typed
 * digits go through the input simulator, while other tests set the text by code. The limits act at
 * different times: a passed maximum is corrected at once, a positive minimum when the focus
 * leaves. The last test calls the text reading alone, without any window.
 */
#include "controls/KaNumberCtrl.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class NumberCtrlTest : public katest::ControlsFixture {
protected:
    KaNumberCtrl* make(int number, int minimum, int maximum) {
        auto* field = new KaNumberCtrl(panel, wxID_ANY, number);
        field->setNumberRange(minimum, maximum);
        field->SetSize(wxRect(wxPoint(20, 20), wxSize(120, 34)));
        field->Layout();
        other = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(20, 120), wxSize(200, 30));
        return field;
    }
    void focusAll(KaNumberCtrl* field) {
        show();
        // The digits typed afterwards replace the old number: "3" typed over "10" gives "3". The
        // wait looks at the inner text control, which is the one that takes the focus.
        field->setFocus(true);
        ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field->textCtrl; }));
    }
    void typeDigits(KaNumberCtrl* field, const wxString& digits) {
        // Events are processed after each key, so the field corrects its text before the next
        // digit comes, as with a person typing.
        for (wxUniChar c : digits) {
            sim.Char(static_cast<int>(c.GetValue()));
            katest::processEvents();
        }
        (void)field;
    }
    void blur() {
        other->SetFocus();
        ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == other; }));
        katest::processEvents();
    }
    wxTextCtrl* other = nullptr;
};

TEST_F(NumberCtrlTest, MinimumIsEnforcedWhenTheFocusLeaves) {
    KaNumberCtrl* field = make(10, 5, 60);
    EXPECT_EQ(field->GetValue(), "10");
    focusAll(field);
    typeDigits(field, "3");
    ASSERT_TRUE(katest::waitFor([field] { return field->GetValue() == "3"; }));
    // Correcting here would make a number such as 30 impossible to type, as its first digit is
    // below the minimum of 5.
    EXPECT_EQ(field->getNumber(), 3) << "below a positive minimum is left alone while typing";
    blur();
    // Leaving the field lifts 3 to 5, shown with two digits by the format in use.
    EXPECT_EQ(field->GetValue(), "05");
}

TEST_F(NumberCtrlTest, MaximumIsEnforcedAsSoonAsItIsPassed) {
    KaNumberCtrl* field = make(0, 0, 100);
    EXPECT_EQ(field->GetValue(), "00");
    focusAll(field);
    typeDigits(field, "15");
    ASSERT_TRUE(katest::waitFor([field] { return field->GetValue() == "15"; }));
    // The text would now be 150, which is over 100, so it is corrected while the field still has
    // the focus.
    typeDigits(field, "0");
    ASSERT_TRUE(katest::waitFor([field] { return field->GetValue() == "100"; }));

    field->setValue("99999999999999999999");
    EXPECT_EQ(field->GetValue(), "100") << "20 digits clamp to the maximum";
    // Changing the range does not touch the text. The 100 stays until the next text, 10000 nines,
    // is clamped to the new maximum of 50.
    field->setNumberRange(0, 50);
    EXPECT_EQ(field->GetValue(), "100") << "a new range waits for the next input";
    field->setValue(wxString(wxUniChar('9'), 10000));
    EXPECT_EQ(field->GetValue(), "50");
}

TEST_F(NumberCtrlTest, NegativeLowerBoundHoldsWhileTyping) {
    KaNumberCtrl* field = make(0, -10, 10);
    // Unlike a positive minimum, a negative one is applied at once, without a change of focus.
    field->setValue("-25");
    EXPECT_EQ(field->GetValue(), "-10");
    field->setFormat("%d");
    EXPECT_EQ(field->GetValue(), "-10");
}

TEST(NumberCtrlReading, ReadsLikeTheCRuntimeAndClamps) {
    // Reading skips leading spaces, takes a sign and stops at the first character that is no
    // digit, so "3.9" gives 3 and "1e5" gives 1. A text without a number gives 0. 2147483648 is
    // one more than an int holds and is clamped, not wrapped round.
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"  42", 42},
        {"-12x", -12},
        {"+7", 7},
        {"3.9", 3},
        {"1e5", 1},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"99999999999999999999999999999999", INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KaNumberCtrl::parseNumber(c.text), c.number) << '"' << c.text << '"';
}

} // namespace
