// The agreement details dialog in a real window: its heading, status and address lines from
// the record, the document shown only with its harmless markup, and its two answers.
#include "AccountTestSupport.h"

#include "controls/KaExtendedLabel.h"
#include "dialogs/account/AvvDetailsDlg.h"
#include "gui/KaHtmlWindow.h"
#include "utils/PrefIds.h"

#include <vector>

namespace {

// Fills an AvvDto, lets AvvDetailsDlg::create build a dialog from it and compares the label texts
// with exact strings. The two label tests never open the dialog, because the texts are read
// straight after create. The markup test also runs it through openAndRun and ends it once with a
// real click and once with a real key, so that the close code can be checked. Each record starts
// as a fullAvv() copy, which keeps a change made for one case out of the next.
class AvvDetailsDlgTest : public accttest::AccountDialogFixture {};

// Fills the fields that the label tests read, so a case only has to name what it changes. The
// status detail carries markup on purpose: title "Valid" and detail "<p>Signed <b>online</b></p>"
// have to come out as "Valid: Signed online".
AvvDto fullAvv() {
    AvvDto avv;
    avv.dateContract = "2024-03-05T10:00:00";
    avv.extendedStatusTitle = "Valid";
    avv.extendedStatusDetail = "<p>Signed <b>online</b></p>";
    avv.firstName = "Anna";
    avv.lastName = "Berg";
    avv.organization = "Institut";
    avv.street1 = "Hauptstr. 1";
    avv.street2 = "Hinterhaus";
    avv.zipCode = "10115";
    avv.city = "Berlin";
    avv.country = "Germany";
    avv.dataSubjects = "Interviewees";
    avv.dataNature = "Audio";
    avv.html = "<h2>Agreement</h2><p>Text.</p>";
    return avv;
}

TEST_F(AvvDetailsDlgTest, HeadingStatusAndAddressFromTheRecord) {
    struct Case {
        const char* name;
        // Edits this row's own copy of the record before the dialog is built.
        std::function<void(AvvDto&)> change;
        const char* heading;
        const char* status;
        const char* address;
    };
    const std::vector<Case> cases = {
        {"all fields", [](AvvDto&) {}, "Contract from 03/05/2024", "Valid: Signed online",
         "Anna Berg\nInstitut\nHauptstr. 1 Hinterhaus\n10115 Berlin Germany"},
        {"a last name alone has no leading blank", [](AvvDto& a) { a.firstName.clear(); },
         "Contract from 03/05/2024", "Valid: Signed online",
         "Berg\nInstitut\nHauptstr. 1 Hinterhaus\n10115 Berlin Germany"},
        {"street2 alone",
         [](AvvDto& a) {
             // With street1 and the organization gone, the address has three lines instead of
             // four: an empty organization leaves no blank line, and street2 starts its line
             // without a leading space.
             a.street1.clear();
             a.organization.clear();
         },
         "Contract from 03/05/2024", "Valid: Signed online",
         "Anna Berg\nHinterhaus\n10115 Berlin Germany"},
        {"zip code and country without a city", [](AvvDto& a) { a.city.clear(); },
         "Contract from 03/05/2024", "Valid: Signed online",
         "Anna Berg\nInstitut\nHauptstr. 1 Hinterhaus\n10115 Germany"},
        {"no place line ends with the line feed before it",
         [](AvvDto& a) { a.zipCode = a.city = a.country = ""; }, "Contract from 03/05/2024",
         "Valid: Signed online", "Anna Berg\nInstitut\nHauptstr. 1 Hinterhaus\n"},
        {"every field empty", [](AvvDto& a) { a = AvvDto(); }, "Contract from", "", ""},
        {"a detail with markup without a title", [](AvvDto& a) { a.extendedStatusTitle.clear(); },
         "Contract from 03/05/2024", "Signed online",
         "Anna Berg\nInstitut\nHauptstr. 1 Hinterhaus\n10115 Berlin Germany"},
        {"a title without a detail", [](AvvDto& a) { a.extendedStatusDetail = "<br>"; },
         "Contract from 03/05/2024", "Valid",
         "Anna Berg\nInstitut\nHauptstr. 1 Hinterhaus\n10115 Berlin Germany"},
        {"an empty contract date", [](AvvDto& a) { a.dateContract.clear(); }, "Contract from",
         "Valid: Signed online",
         "Anna Berg\nInstitut\nHauptstr. 1 Hinterhaus\n10115 Berlin Germany"},
        {"a date that does not parse is shown as sent", [](AvvDto& a) { a.dateContract = "soon"; },
         "Contract from soon", "Valid: Signed online",
         "Anna Berg\nInstitut\nHauptstr. 1 Hinterhaus\n10115 Berlin Germany"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new record per row; the changes of earlier rows must not add up.
        AvvDto avv = fullAvv();
        row.change(avv);
        AvvDetailsDlg* dialog = AvvDetailsDlg::create(main, avv);
        EXPECT_EQ(dialog->getHeadingLabel()->getLabelText(), wxString::FromUTF8(row.heading));
        EXPECT_EQ(dialog->getStatusLabel()->getLabelText(), wxString::FromUTF8(row.status));
        EXPECT_EQ(dialog->getAddressLabel()->getLabelText(), wxString::FromUTF8(row.address));
        // Compared with the record after the row's change, so for the empty record the label is
        // the bare prefix with its trailing blank.
        EXPECT_EQ(dialog->getPersonsLabel()->getLabelText(),
                  "Categories of persons: " + wxString::FromUTF8(avv.dataSubjects));
        EXPECT_EQ(dialog->getDataTypesLabel()->getLabelText(),
                  "Data types: " + wxString::FromUTF8(avv.dataNature));
        // The view exists exactly when there is a document. The only row that can drop the html is
        // the one that assigns a new AvvDto.
        EXPECT_EQ(dialog->getHtmlView() != nullptr, !avv.html.empty());
        dialog->Destroy();
        // wxWidgets deletes a destroyed top-level window later, from the event loop; running the
        // events here keeps the rows' dialogs from piling up.
        katest::processEvents();
    }
}

TEST_F(AvvDetailsDlgTest, GermanDatesAndNonAsciiAddresses) {
    // Has to be set before create, which builds the heading. Only the date format follows the
    // preference here: 2024-03-05 becomes 05.03.2024, while the words stay English.
    mainPrefs->ChangePref(PREFID_LANGUAGE, "de");
    AvvDto avv = fullAvv();
    avv.city = "M\xc3\xbcnchen";
    // The byte ff never occurs in valid UTF-8, and the address is expected to show U+FFFD in its
    // place rather than lose the line. The literal is split because the hex escape would otherwise
    // take in the "e" of "erg" as another digit.
    avv.lastName = "B\xff"
                   "erg";
    AvvDetailsDlg* dialog = AvvDetailsDlg::create(main, avv);
    EXPECT_EQ(dialog->getHeadingLabel()->getLabelText(), "Contract from 05.03.2024");
    EXPECT_EQ(dialog->getAddressLabel()->getLabelText(),
              wxString::FromUTF8("Anna B\xef\xbf\xbd"
                                 "erg\nInstitut\nHauptstr. 1 Hinterhaus\n"
                                 "10115 M\xc3\xbcnchen Germany"));
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(AvvDetailsDlgTest, TheDocumentShowsOnlyHarmlessMarkupAndTheAnswers) {
    AvvDto avv = fullAvv();
    // Both images stand inside the sentence, so "Clause one." is found only if they vanish and the
    // text on either side of them is kept.
    avv.html = "<h2>Agreement</h2><script>document.write('x')</script><p onclick=\"y()\">Clause "
               "<img src=\"file:///etc/passwd\"><img src=\"https://127.0.0.1:9/p.png\">one.</p>";
    for (const bool viaOk : {true, false}) {
        SCOPED_TRACE(viaOk ? "OK" : "Escape");
        AvvDetailsDlg* dialog = AvvDetailsDlg::create(main, avv);
        ASSERT_NE(dialog->getHtmlView(), nullptr);
        KaHtmlContent* view = dialog->getHtmlView()->getHtmlWindow();
        // The text as the view holds it after parsing, not the html source.
        const std::string shown = view->ToText().utf8_string();
        EXPECT_NE(shown.find("Clause one."), std::string::npos) << shown;
        EXPECT_EQ(shown.find("document.write"), std::string::npos) << shown;
        // The images were taken out before the view saw them.
        EXPECT_EQ(view->getRefusedLoads(), 0u);
        const int code = openAndRun(
            dialog, [dialog] { return dialog->open(); },
            [&, this] {
                if (viaOk) {
                    katest::saveScreenshot(dialog, "avv_details_dialog");
                    click(dialog->getOkButton());
                } else {
                    // Escape needs a focused window inside the dialog, and the OK button serves as
                    // that.
                    pressEscapeIn(dialog->getOkButton());
                }
            });
        // open() returns 5100 for the click on OK and 5101 for Escape. A fatal failure in the
        // actions closes with -98 and so fails here too.
        EXPECT_EQ(code, viaOk ? 5100 : 5101);
        dialog->Destroy();
        katest::processEvents();
    }
}

} // namespace
