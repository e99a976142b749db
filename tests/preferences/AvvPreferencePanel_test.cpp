// The data-processing agreements page: what it shows for the account's agreements, address and
// agreement state, the hints and the submit button of the new-contract form, concluding,
// resending and cancelling agreements against the fake, the details dialog with the full record,
// and texts of the service and of the user that never act as markup.
#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/AvvDetailsDlg.h"
#include "editdialogs/AutomaticFunctionsInfos.h"
#include "gui/DrawingSupport.h"
#include "gui/KaHtmlWindow.h"
#include "pgf/wxPGFComponent.h"
#include "preferences/AvvPreferencePanel.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include "PagesTestSupport.h"

#include <functional>

namespace {

using namespace pagetest;
using coordtest::on;
using Field = AvvPreferencePanel::Field;

// Holds UTF-8 bytes, so it is converted with wxString::FromUTF8 before it is compared with a
// label. A field without a hint shows a single blank instead.
const std::string kHint = "\xE2\x9C\x97 Field is required";

// Holds the parts the new-contract form needs; with the city cleared, the page hides its intro and
// form. Each caller gets its own copy and can change it freely.
kafake::Address fullAddress() {
    kafake::Address address;
    address.street1 = "Hauptstr. 1";
    address.zipCode = "10115";
    address.city = "Berlin";
    address.country = "Deutschland";
    return address;
}

// The status decides what a row offers: "valid" gives a cancel link, "cancelled" a status label in
// its place. The date is in year-month-day form, as the service sends it.
kafake::Agreement agreement(const std::string& id, const std::string& status,
                            const std::string& date = "2024-05-01") {
    kafake::Agreement made;
    made.technicalId = id;
    made.status = status;
    made.dateContract = date;
    made.dataSubjects = "Studierende";
    made.dataNature = "Berufserfahrung";
    return made;
}

/// What a label draws: its text without the label's emphasis, and whether any was found.
std::string drawnText(const KaExtendedLabel* label, bool* emphasised = nullptr) {
    wxString plain;
    std::vector<DrawingSupport::EmphasisRange> ranges;
    // Uses the label's own parser, so the tests compare what is drawn, and text that merely looks
    // like a tag can be told from real emphasis by the ranges found.
    DrawingSupport::parseEmphasis(label->getLabelText(), plain, ranges);
    if (emphasised != nullptr)
        *emphasised = !ranges.empty();
    // The word joiner that keeps a tag from being read is invisible.
    plain.Replace(wxString::FromUTF8("\xE2\x81\xA0"), "");
    // Handed back as UTF-8, to be compared directly with the std::string literals of the tests.
    return plain.utf8_string();
}

// Tests prepare the account at the fake with editAccount, log in and call showLoaded, since the
// page fills from what the client has loaded. They then act through type, toggleAccept and
// clickUntilBanner, and check the result on the page, in the fake's account and in the recorded
// requests.
class AvvPageTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        // The callback stands in for opening the address page; it only counts, so a test can see
        // that the link was followed.
        page = host->add(AvvPreferencePanel::create(
            host, [this] { ++navigations; }, client.get()));
    }
    void TearDown() override {
        // Only a test that changes the UI language fills languageBefore, so an empty value means
        // there is nothing to restore. It runs before the base is torn down.
        if (mainPrefs != nullptr && !languageBefore.empty())
            mainPrefs->ChangePref(PREFID_LANGUAGE, languageBefore);
        PagesFixture::TearDown();
    }
    /// Shows the page and waits until it shows the client's address and agreements.
    void showLoaded() {
        host->show(page);
        // The two client flags say that the data has arrived, the header row that the page has
        // shown it. The flags alone could be set before the page catches up. The header row is a
        // usable sign because it appears with or without agreements and with or without an
        // address.
        ASSERT_TRUE(katest::waitFor([this] {
            katest::processEvents();
            return client->hasAvvsLoaded() && client->hasUserAddressLoaded() &&
                   page->getNewHeaderRow()->IsShown();
        }));
        katest::processEvents();
    }
    /// Loads the list again from the fake and waits for the page to show it.
    void reloadShown() {
        // The flag is cleared first; left set from the first load, it could end the wait below
        // while the old list is still showing.
        client->setAvvsLoaded(false);
        page->reloadData();
        ASSERT_TRUE(katest::waitFor([this] {
            katest::processEvents();
            return client->hasAvvsLoaded() && page->hasClientDataLoaded();
        }));
        katest::processEvents();
    }
    wxString errorOf(Field field) const { return page->getField(field).errorLabel->getLabelText(); }
    /// Sets the field's text with a change event, as typing does.
    void type(Field field, const std::string& text) {
        page->getField(field).input->textCtrl->SetValue(wxString::FromUTF8(text));
        katest::processEvents();
    }
    /// Presses the accept check box with the keyboard and waits for its new state.
    void toggleAccept() {
        // Each call flips the box, so tests have to keep track of its state. The old state is read
        // first and the change waited for, because the press need not take effect at once. A
        // failed wait leaves only this helper.
        KaButton* box = page->getAcceptCheckbox();
        const bool before = box->isSelected();
        press(box);
        ASSERT_TRUE(katest::waitFor([box, before] { return box->isSelected() != before; }));
        katest::processEvents();
    }
    bool submitEnabled() const { return page->getSubmitButton()->IsEnabled(); }
    wxString bannerText() const { return page->getBanner()->getLabel()->getLabelText(); }
    bool bannerShown() const { return page->getBanner()->IsShown(); }
    /// Clicks a link with the pointer and waits for the banner to show the text.
    bool clickUntilBanner(wxWindow* link, const std::string& text) {
        // The empty step list lets no dialog pass. The end condition wants the text as well as a
        // visible banner, because an older message may still be up. If the same text were already
        // showing, the wait would end at once, so two clicks in a row need different texts.
        return run(
            {}, [this, link] { click(link); },
            [this, text] { return bannerShown() && bannerText() == wxString::FromUTF8(text); });
    }
    // The list of agreements is read from the same route that new ones are sent to, so only POSTs
    // tell a submit from a load. Returns copies that stay valid when the recorder is cleared.
    std::vector<kafake::RecordedRequest> posts(const std::string& route) const {
        std::vector<kafake::RecordedRequest> found;
        for (const kafake::RecordedRequest& request : requestsOn(route))
            if (request.method == "POST")
                found.push_back(request);
        return found;
    }

    AvvPreferencePanel* page = nullptr;
    // Raised by the callback given to the page in SetUp.
    int navigations = 0;
    // The language to return to; empty as long as the test has not touched it.
    wxString languageBefore;
};

// Runs through accounts that differ in agreements, address and names, and logs in and out for
// each, so that every case makes the page load afresh and starts with an empty one.
TEST_F(AvvPageTest, WhatThePageShowsForTheAccount) {
    // One of the cases captures this by reference, so it has to be declared before the table.
    const std::string longStreet(1000, 'x');
    // Here, cancellable has one entry for each expected row, form tells whether intro and form are
    // shown, and address is the exact block of text with its line breaks.
    struct {
        const char* name;
        std::function<void(kafake::Account&)> setup;
        std::size_t rows;
        std::vector<bool> cancellable;
        bool form;
        std::string address;
    } cases[] = {
        {"no agreement, full address",
         [](kafake::Account& a) { a.address = fullAddress(); },
         0,
         {},
         true,
         "Muster Erika\nHauptstr. 1\n10115 Berlin Deutschland\n" + kEmail},
        {"a valid and a cancelled agreement",
         [](kafake::Account& a) {
             a.address = fullAddress();
             a.agreements = {agreement("avv-1", "valid"), agreement("avv-2", "cancelled")};
         },
         2,
         {true, false},
         true,
         "Muster Erika\nHauptstr. 1\n10115 Berlin Deutschland\n" + kEmail},
        {"the city missing: no intro and no form",
         [](kafake::Account& a) {
             a.address = fullAddress();
             // An empty part leaves no gap: the line becomes "10115 Deutschland", with a single
             // blank. The missing city also takes away the form.
             a.address->city.clear();
         },
         0,
         {},
         false,
         "Muster Erika\nHauptstr. 1\n10115 Deutschland\n" + kEmail},
        {"no address on file: the name and the e-mail",
         [](kafake::Account& a) { a.address.reset(); },
         0,
         {},
         false,
         "Muster Erika\n" + kEmail},
        {"only a last name",
         [](kafake::Account& a) {
             a.address.reset();
             // With the first name gone the line is just "Muster", without a blank at its end.
             a.firstName.clear();
         },
         0,
         {},
         false,
         "Muster\n" + kEmail},
        {"only a first name",
         [](kafake::Account& a) {
             a.address.reset();
             a.lastName.clear();
         },
         0,
         {},
         false,
         "Erika\n" + kEmail},
        {"an institution, a long street and non-ASCII letters",
         [&](kafake::Account& a) {
             a.address = fullAddress();
             // The institution gets a line of its own between the name and the street.
             a.address->organization = "Universit\xC3\xA4t K\xC3\xB6ln";
             a.address->street1 = longStreet;
             // The second street line and the state are stored here but missing from the expected
             // text, because the page does not show them.
             a.address->street2 = "Hinterhaus";
             a.address->state = "NRW";
             a.address->city = "K\xC3\xB6ln";
             a.lastName = "\xC3\x96zt\xC3\xBCrk";
         },
         0,
         {},
         true,
         "\xC3\x96zt\xC3\xBCrk Erika\nUniversit\xC3\xA4t K\xC3\xB6ln\n" + longStreet +
             "\n10115 K\xC3\xB6ln Deutschland\n" + kEmail},
        {"names with the label's markup are text",
         [](kafake::Account& a) {
             a.address = fullAddress();
             // The label treats em tags as emphasis. A name containing them must come out letter
             // by letter and produce no emphasis, which the check on drawnText below confirms.
             a.lastName = "<em>Fett</em>";
         },
         0,
         {},
         true,
         "<em>Fett</em> Erika\nHauptstr. 1\n10115 Berlin Deutschland\n" + kEmail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names and agreements go back to a common start before the case's own changes. The
        // address is not reset here, so each setup has to set or clear it itself, as all of them
        // do.
        editAccount(kEmail, [&](kafake::Account& a) {
            a.firstName = "Erika";
            a.lastName = "Muster";
            a.agreements.clear();
            c.setup(a);
        });
        login();
        showLoaded();
        EXPECT_EQ(page->getListSection()->IsShown(), c.rows > 0);
        // An ASSERT, because the loop below indexes the rows by the expected count.
        ASSERT_EQ(page->getRows().size(), c.rows);
        for (std::size_t i = 0; i < c.rows; ++i) {
            const AvvPreferencePanel::AvvRow& row = page->getRows()[i];
            // A row has either a cancel link or a status label: exactly one of the two pointers is
            // set.
            EXPECT_EQ(row.cancel != nullptr, c.cancellable[i]) << i;
            EXPECT_EQ(row.status != nullptr, !c.cancellable[i]) << i;
        }
        EXPECT_TRUE(page->getNewHeaderRow()->IsShown());
        EXPECT_TRUE(page->getNewContractPanel()->IsShown());
        EXPECT_TRUE(page->getAddressLink()->IsShown());
        EXPECT_EQ(page->getIntroLabel()->IsShown(), c.form);
        EXPECT_EQ(page->getFormPanel()->IsShown(), c.form);
        // Starts as true, so the later EXPECT_FALSE can pass only if drawnText has really written
        // the result.
        bool emphasised = true;
        EXPECT_EQ(drawnText(page->getAddressLabel(), &emphasised), c.address);
        EXPECT_FALSE(emphasised);
        // The empty form must not be sendable, whether it is shown or not.
        EXPECT_FALSE(submitEnabled());
        // Ends the case logged out, so the next login loads the account as changed by then.
        logout();
    }
}

// Feeds the page an answer written by hand, with states, types and markup that the fake itself
// would not produce, and checks that each entry still gives a row and no text turns into emphasis.
TEST_F(AvvPageTest, StatesAndTextsOfTheServiceAsTheyCome) {
    editAccount(kEmail, [](kafake::Account& a) { a.address = fullAddress(); });
    // An overall state that says requirements are missing (with markup in its texts), rows in
    // states the fake does not send, one of them unparsable and one with wrong-typed members.
    kafake::FaultRule rule;
    rule.route = "advs";
    rule.fault.body = R"({"advStatus": "requirements_missing",
        "extendedAdvStatus": "requirements_missing",
        "extendedAdvStatusTitle": "<p>Adresse <b>fehlt</b></p>",
        "extendedAdvStatusDetail": "Bitte <em>jetzt</em> erg\u00e4nzen <script>x</script>",
        "_embedded": {"advs": [
            {"extendedStatus": "outdated", "extendedStatusTitle": "Veraltet <em>!</em>",
             "dateContract": "2023-01-31"},
            {"extendedStatus": "gibt es nicht", "extendedStatusTitle": "",
             "dateContract": "2023-02-01"},
            {"extendedStatus": 3, "extendedStatusTitle": ["x"], "dateContract": 12},
            {"extendedStatus": "valid", "dateContract": "kein Datum"}]}})";
    // Set before the login, so the very first load already gets this answer.
    fake->addFault(rule);
    fake->clearRecorder();
    login();
    showLoaded();
    bool emphasised = true;
    // The tags are dropped and their contents kept: the bold "fehlt" becomes plain text.
    EXPECT_EQ(drawnText(page->getStatusTitleLabel(), &emphasised), "Adresse fehlt");
    EXPECT_FALSE(emphasised);
    // Even em, which the label could draw, is removed from a service text here. Of the script
    // element only its content "x" is left, as ordinary text.
    EXPECT_EQ(drawnText(page->getStatusDetailLabel(), &emphasised),
              "Bitte jetzt erg\xC3\xA4nzen x");
    EXPECT_FALSE(emphasised);
    // Requirements missing by the state alone: the form goes, heading, address and link stay.
    EXPECT_FALSE(page->getFormPanel()->IsShown());
    EXPECT_FALSE(page->getIntroLabel()->IsShown());
    EXPECT_TRUE(page->getNewHeaderRow()->IsShown());
    EXPECT_TRUE(page->getAddressLink()->IsShown());
    // The entry with wrong-typed members is kept as a row like the others, so four entries give
    // four rows.
    ASSERT_EQ(page->getRows().size(), 4u);
    const std::vector<AvvPreferencePanel::AvvRow>& rows = page->getRows();
    // The title in the first row keeps its tags as visible text, unlike the overall state above.
    // An unknown status with an empty title, and a number with a list as title, both give an empty
    // label. Only the entry with the status "valid" can be cancelled.
    struct {
        const char* status;
        bool cancellable;
    } expected[] = {{"Veraltet <em>!</em>", false}, {"", false}, {"", false}, {"", true}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].cancel != nullptr, expected[i].cancellable);
        // The cancellable row has no status label, so there is no text to compare.
        if (rows[i].status != nullptr) {
            EXPECT_EQ(drawnText(rows[i].status, &emphasised), expected[i].status);
            EXPECT_FALSE(emphasised);
        }
    }
    // A date that does not parse is shown as it came.
    EXPECT_EQ(drawnText(rows[3].date), "Contract from kein Datum");
    EXPECT_FALSE(submitEnabled());
}

// The template mixes ordinary text with a script, an image from the network and a script link, and
// must come out as text alone.
TEST_F(AvvPageTest, TheTemplateShowsOnlyItsHarmlessMarkup) {
    editAccount(kEmail, [](kafake::Account& a) {
        a.address = fullAddress();
        a.agreementTemplate = "<h1>Vertrag</h1><p>Text</p><script>alert('x')</script>"
                              "<img src=\"http://127.0.0.1:1/track.png\">"
                              "<a href=\"javascript:alert(1)\">Link</a>";
    });
    login();
    showLoaded();
    const wxString shown = page->getTemplateView()->getHtmlWindow()->ToText();
    EXPECT_NE(shown.Find("Vertrag"), wxNOT_FOUND) << shown;
    // Covers both the script's body and the link's target, as each contains the word.
    EXPECT_EQ(shown.Find("alert"), wxNOT_FOUND) << shown;
    // The window counts loads it turns down. Zero therefore means that the image was removed
    // before the window got the document, not that the window stopped it.
    EXPECT_EQ(page->getTemplateView()->getHtmlWindow()->getRefusedLoads(), 0u)
        << "the image never got asked for";
}

// Walks one form through a chain of edits and compares both hints and the button after each, then
// tries the submits that have to be refused.
TEST_F(AvvPageTest, HintsAndTheSubmitButton) {
    editAccount(kEmail, [](kafake::Account& a) { a.address = fullAddress(); });
    login();
    showLoaded();
    // An error label without a hint holds one blank, not an empty text.
    const wxString none = " ";
    const wxString hint = wxString::FromUTF8(kHint);
    // The steps build on each other and cannot be reordered. When the box is first selected, for
    // example, the persons field holds " Studierende " and the data types are still untouched, so
    // only the latter get the hint.
    struct {
        const char* name;
        std::function<void()> act;
        wxString persons;
        wxString dataTypes;
        bool enabled;
    } steps[] = {
        {"untouched", [] {}, none, none, false},
        {"blanks only count as empty", [this] { type(Field::PERSONS, "   "); }, hint, none, false},
        {"a filled field loses its hint", [this] { type(Field::PERSONS, " Studierende "); }, none,
         none, false},
        {"the check box shows the hints of all empty fields", [this] { toggleAccept(); }, none,
         hint, false},
        {"both fields and the check box", [this] { type(Field::DATA_TYPES, "Interviews"); }, none,
         none, true},
        {"the check box deselected", [this] { toggleAccept(); }, none, none, false},
        {"selected again", [this] { toggleAccept(); }, none, none, true},
        {"a field emptied again", [this] { type(Field::DATA_TYPES, ""); }, none, hint, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Lets the page handle the edit before its labels and button are read.
        katest::processEvents();
        EXPECT_EQ(errorOf(Field::PERSONS), step.persons);
        EXPECT_EQ(errorOf(Field::DATA_TYPES), step.dataTypes);
        EXPECT_EQ(submitEnabled(), step.enabled);
    }
    // A submit with an empty field asks nothing of the service.
    fake->clearRecorder();
    std::string texts;
    // submit is called directly, since the disabled button would not pass a press on. The last
    // step left the box selected and the data types empty.
    EXPECT_TRUE(run({box("refused", &texts)}, [this] { page->submit(); }));
    EXPECT_NE(texts.find("Please complete the required fields and accept the contract."),
              std::string::npos)
        << texts;
    // Both fields filled but the contract not accepted: refused the same way.
    type(Field::DATA_TYPES, "Interviews");
    // The box was still selected, so this clears it and leaves the missing consent as the only
    // reason for a refusal.
    toggleAccept();
    EXPECT_FALSE(submitEnabled());
    EXPECT_TRUE(run({box("not accepted")}, [this] { page->submit(); }));
    // The recorder was cleared before the first refused submit, so this covers both of them.
    EXPECT_TRUE(posts("advs").empty());
    // Selects the box again, which completes the form for the logout check.
    toggleAccept();
    // Logged out: nothing to submit.
    type(Field::DATA_TYPES, "Interviews");
    // The button has to be on before the logout; otherwise its being off afterwards would say
    // nothing.
    EXPECT_TRUE(submitEnabled());
    logout();
    EXPECT_FALSE(submitEnabled());
}

TEST_F(AvvPageTest, EachInfoButtonOpensAndClosesItsExplanation) {
    editAccount(kEmail, [](kafake::Account& a) { a.address = fullAddress(); });
    login();
    showLoaded();
    for (Field which : {Field::PERSONS, Field::DATA_TYPES}) {
        SCOPED_TRACE(which);
        const AvvPreferencePanel::InfoField& field = page->getField(which);
        // The other field is watched too, to show that a button opens only its own explanation.
        const AvvPreferencePanel::InfoField& other =
            page->getField(which == Field::PERSONS ? Field::DATA_TYPES : Field::PERSONS);
        // The popup exists before it is first opened and is the same object after closing, so one
        // pointer serves for the whole round.
        AutomaticFunctionsInfos* popup = field.infoPopup;
        // The popup is no modal dialog: the flow's step only sees it open.
        ASSERT_TRUE(run(
            {on<AutomaticFunctionsInfos>("info", [](AutomaticFunctionsInfos*) {})},
            [this, &field] { press(field.infoButton); }, [popup] { return popup->IsShown(); }));
        EXPECT_FALSE(other.infoPopup->IsShown());
        EXPECT_EQ(popup->getTrigger(), field.infoButton);
        // A second press of the same button closes the popup. The closing is waited for, as it
        // need not be finished when the press returns.
        press(field.infoButton);
        ASSERT_TRUE(katest::waitFor([popup] { return !popup->IsShown(); }));
    }
}

// Takes one agreement through its whole life, each part starting from the state the part before it
// left behind.
TEST_F(AvvPageTest, ConcludeResendAndCancel) {
    editAccount(kEmail, [](kafake::Account& a) { a.address = fullAddress(); });
    login();
    showLoaded();
    EXPECT_FALSE(page->getListSection()->IsShown());
    // Blanks and tabs around the entries are cut before sending: "\tBerufserfahrung  " is stored
    // as "Berufserfahrung".
    type(Field::PERSONS, "  Studierende einer Hochschule ");
    type(Field::DATA_TYPES, "\tBerufserfahrung  ");
    toggleAccept();
    ASSERT_TRUE(submitEnabled());
    // From here on the recorder holds only what the submit causes.
    fake->clearRecorder();
    ASSERT_TRUE(run(
        {}, [this] { press(page->getSubmitButton()); }, [this] { return bannerShown(); }));
    EXPECT_EQ(bannerText(), "The new contract has been successfully concluded.");
    ASSERT_EQ(fake->account(kEmail)->agreements.size(), 1u);
    EXPECT_EQ(fake->account(kEmail)->agreements[0].dataSubjects, "Studierende einer Hochschule");
    EXPECT_EQ(fake->account(kEmail)->agreements[0].dataNature, "Berufserfahrung");
    // Exactly one POST: a single press must not conclude two agreements.
    EXPECT_EQ(posts("advs").size(), 1u);
    // The page loads the list again by itself after the success; the test does not ask for it.
    ASSERT_EQ(page->getRows().size(), 1u);
    EXPECT_TRUE(page->getListSection()->IsShown());
    // A concluded contract clears both fields and the box, so it cannot be sent a second time by
    // another press.
    EXPECT_TRUE(page->getField(Field::PERSONS).input->GetValue().empty());
    EXPECT_TRUE(page->getField(Field::DATA_TYPES).input->GetValue().empty());
    EXPECT_FALSE(page->getAcceptCheckbox()->isSelected());
    EXPECT_FALSE(submitEnabled());

    // Resend: the form and the list stay as they are.
    type(Field::PERSONS, "angefangen");
    // The rows are read from the page again for each action, because a reload may have replaced
    // the links of the earlier ones.
    ASSERT_TRUE(clickUntilBanner(page->getRows()[0].resend, "The contract has been sent again."));
    EXPECT_EQ(fake->account(kEmail)->agreements[0].resent, 1u);
    // The entry begun before the resend survives it, unlike after a successful submit.
    EXPECT_EQ(page->getField(Field::PERSONS).input->GetValue(), "angefangen");
    ASSERT_EQ(page->getRows().size(), 1u);
    EXPECT_NE(page->getRows()[0].cancel, nullptr);

    // Cancel asks nothing (the script fails on any dialog); the row then shows its state.
    ASSERT_NE(page->getRows()[0].cancel, nullptr);
    ASSERT_TRUE(clickUntilBanner(page->getRows()[0].cancel,
                                 "The contract has been successfully cancelled."));
    // The agreement is kept with a new status instead of being removed, so the row stays and swaps
    // its cancel link for a status label.
    EXPECT_EQ(fake->account(kEmail)->agreements[0].status, "cancelled");
    ASSERT_EQ(page->getRows().size(), 1u);
    EXPECT_EQ(page->getRows()[0].cancel, nullptr);
    EXPECT_NE(page->getRows()[0].status, nullptr);
}

// Each failure is caused by changing the account at the fake after the page has loaded, so the
// page still offers an action that the service no longer allows.
TEST_F(AvvPageTest, FailuresShowTheServicesMessageOrThePagesOwn) {
    editAccount(kEmail, [](kafake::Account& a) {
        a.address = fullAddress();
        // Two agreements, one for each use: the second disappears for the details failure, the
        // first is left for the refused cancel.
        a.agreements = {agreement("avv-1", "valid"), agreement("avv-2", "valid")};
    });
    login();
    showLoaded();
    ASSERT_EQ(page->getRows().size(), 2u);
    // The agreement gone at the service: its details cannot be loaded (the service's 404 is
    // recorded nowhere, so the page's own text).
    editAccount(kEmail, [](kafake::Account& a) { a.agreements.pop_back(); });
    ASSERT_TRUE(
        clickUntilBanner(page->getRows()[1].details, "The contract details could not be loaded."));
    // The service's refusals: its message in the banner and no box besides (the script fails
    // on any dialog), also once the client's error event has reached the coordinator.
    struct Refusal {
        // Here, prepare changes the fake and fills the form where needed, act is the one click or
        // press, and banner is the exact message the service gives.
        const char* name;
        std::function<void()> prepare;
        std::function<void()> act;
        const char* banner;
    };
    const Refusal refusals[] = {
        {"already cancelled at the service",
         [this] {
             // Only the fake knows of the cancellation; the shown row still has its cancel link to
             // click.
             editAccount(kEmail, [](kafake::Account& a) { a.agreements[0].status = "cancelled"; });
         },
         [this] { click(page->getRows()[0].cancel); }, "The agreement is already cancelled."},
        {"no template in force",
         [this] {
             // The form is filled in completely, so the missing template at the service is the
             // only reason left for the refusal.
             editAccount(kEmail, [](kafake::Account& a) { a.agreementTemplate.clear(); });
             type(Field::PERSONS, "Studierende");
             type(Field::DATA_TYPES, "Interviews");
             toggleAccept();
         },
         [this] { press(page->getSubmitButton()); }, "No agreement template is in force."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        refusal.prepare();
        // Counted anew for each case, since the earlier failures have already raised events of
        // this kind.
        const int errorsBefore = events->count(RynEvent::KAREC_ERROR);
        // Waits for the banner and for exactly one more error event. Ending at the banner alone
        // could miss a message box that the event brings up a little later.
        EXPECT_TRUE(run({}, refusal.act, [&, this] {
            return events->count(RynEvent::KAREC_ERROR) == errorsBefore + 1 && bannerShown() &&
                   bannerText() == refusal.banner;
        }));
        EXPECT_EQ(bannerText(), refusal.banner);
    }
    // The form keeps the entries of the refused submit.
    EXPECT_EQ(fake->account(kEmail)->agreements.size(), 1u);
    EXPECT_EQ(page->getField(Field::PERSONS).input->GetValue(), "Studierende");
    // A refusal by the service must not be taken for a lost login.
    EXPECT_TRUE(client->isLoggedIn());
}

// The list carries only short entries, so opening the details has to fetch the full record first;
// the document's text arriving in the dialog shows that it did.
TEST_F(AvvPageTest, DetailsOpenTheDialogWithTheFullRecord) {
    editAccount(kEmail, [](kafake::Account& a) {
        a.address = fullAddress();
        a.agreements = {agreement("avv-1", "valid")};
        // The fake's template is expected back as the document of the agreement.
        a.agreementTemplate = "<p>Der Vertragstext.</p>";
    });
    login();
    showLoaded();
    ASSERT_EQ(page->getRows().size(), 1u);
    EXPECT_TRUE(client->getAvvs().advs[0].html.empty()) << "the list brings no document";
    std::string document;
    std::string persons;
    ASSERT_TRUE(run(
        {on<AvvDetailsDlg>("details",
                           [&, this](AvvDetailsDlg* dialog) {
                               // The values are copied out while the dialog is open, because the
                               // checks run after it has closed.
                               document = dialog->getAvv().html;
                               persons = dialog->getPersonsLabel()->getLabelText().utf8_string();
                               click(dialog->getOkButton());
                           })},
        [this] { click(page->getRows()[0].details); }));
    EXPECT_EQ(document, "<p>Der Vertragstext.</p>");
    EXPECT_NE(persons.find("Studierende"), std::string::npos) << persons;
    // The banner is for failures and results; a dialog that opens normally leaves it hidden.
    EXPECT_FALSE(bannerShown());
}

TEST_F(AvvPageTest, TheRowDateFollowsTheUiLanguage) {
    ASSERT_NE(mainPrefs, nullptr);
    // Remembered before the first change, so that TearDown can put it back even if the test stops
    // halfway.
    languageBefore = mainPrefs->GetPref(PREFID_LANGUAGE);
    editAccount(kEmail, [](kafake::Account& a) {
        a.address = fullAddress();
        // The ninth of May, a day that could also be a month, so exchanged numbers show:
        // 09.05.2024 in German, 05/09/2024 in English.
        a.agreements = {agreement("avv-1", "valid", "2024-05-09")};
    });
    login();
    showLoaded();
    struct {
        const char* language;
        const char* date;
    } cases[] = {{"de", "Contract from 09.05.2024"}, {"en", "Contract from 05/09/2024"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        mainPrefs->ChangePref(PREFID_LANGUAGE, wxString(c.language));
        // The list is loaded again after the change of language, and the date is checked on the
        // rows this builds.
        reloadShown();
        ASSERT_EQ(page->getRows().size(), 1u);
        EXPECT_EQ(drawnText(page->getRows()[0].date), c.date);
    }
}

// First follows the link, then fills the page with a message, a row and a begun entry, and checks
// that the logout clears all of them.
TEST_F(AvvPageTest, LogoutEmptiesThePageAndTheLinkOpensTheAddressPage) {
    editAccount(kEmail, [](kafake::Account& a) {
        a.address = fullAddress();
        a.agreements = {agreement("avv-1", "valid")};
    });
    login();
    showLoaded();
    click(page->getAddressLink());
    EXPECT_TRUE(katest::waitFor([this] { return navigations == 1; }));
    // An old message and a typed entry are put in place so that the logout has something to
    // remove.
    page->getBanner()->showFeedback("old", FeedbackBanner::SUCCESS);
    type(Field::PERSONS, "Studierende");
    logout();
    EXPECT_FALSE(bannerShown());
    EXPECT_TRUE(page->getRows().empty());
    EXPECT_FALSE(page->getListSection()->IsShown());
    EXPECT_FALSE(page->getNewHeaderRow()->IsShown());
    EXPECT_FALSE(page->getNewContractPanel()->IsShown());
    EXPECT_TRUE(page->getAddressLabel()->getLabelText().empty());
    EXPECT_TRUE(page->getField(Field::PERSONS).input->GetValue().empty());
    EXPECT_FALSE(submitEnabled());
    // Logged in again while shown: the page fills itself.
    login();
    // Waits without calling showLoaded, which would show the page again; here the page has to fill
    // itself from the login alone.
    EXPECT_TRUE(katest::waitFor([this] {
        katest::processEvents();
        return page->getRows().size() == 1u && page->getNewHeaderRow()->IsShown();
    }));
}

// Checks the complete page, list and half-filled form together, before the pictures are taken, so
// that they show a known state.
TEST_F(AvvPageTest, ScreenshotWithFixtureData) {
    editAccount(kEmail, [](kafake::Account& a) {
        a.address = fullAddress();
        a.address->organization = "Universit\xC3\xA4t Musterstadt";
        a.agreements = {agreement("avv-1", "valid", "2024-05-09"),
                        agreement("avv-2", "cancelled", "2023-11-20")};
    });
    login();
    showLoaded();
    // Only the first field is filled, so that the picture has one field without a hint and one
    // with it.
    type(Field::PERSONS, "Studierende");
    // Selecting the box is what brings up the hint of the field that was never touched.
    toggleAccept();
    // The two agreements in the service's order, the valid one cancellable, the cancelled one
    // with its state; the address block with the institution; the form half filled, accepted,
    // its empty field marked and the submit waiting for it.
    ASSERT_EQ(page->getRows().size(), 2u);
    EXPECT_TRUE(page->getListSection()->IsShown());
    // The month comes first here, so this test counts on the English date form: 2024-05-09 reads
    // 05/09/2024.
    EXPECT_EQ(drawnText(page->getRows()[0].date), "Contract from 05/09/2024");
    EXPECT_NE(page->getRows()[0].cancel, nullptr);
    EXPECT_EQ(drawnText(page->getRows()[1].date), "Contract from 11/20/2023");
    EXPECT_EQ(page->getRows()[1].cancel, nullptr);
    EXPECT_NE(page->getRows()[1].status, nullptr);
    EXPECT_EQ(drawnText(page->getAddressLabel()),
              "Muster Erika\nUniversit\xC3\xA4t Musterstadt\nHauptstr. 1\n10115 Berlin "
              "Deutschland\n" +
                  kEmail);
    EXPECT_TRUE(page->getFormPanel()->IsShown());
    EXPECT_EQ(page->getField(Field::PERSONS).input->GetValue(), "Studierende");
    EXPECT_EQ(errorOf(Field::PERSONS), " ");
    EXPECT_TRUE(page->getField(Field::DATA_TYPES).input->GetValue().empty());
    EXPECT_EQ(errorOf(Field::DATA_TYPES), wxString::FromUTF8(kHint));
    EXPECT_TRUE(page->getAcceptCheckbox()->isSelected());
    // The box is selected but one field is empty, and that alone keeps the button off.
    EXPECT_FALSE(submitEnabled());
    screenshot(host, "preferences-avv-form");
    // The first picture shows the page where it stood after the entries, the second one after this
    // scroll.
    page->scrollTo(0, 1);
    screenshot(host, "preferences-avv");
}

} // namespace
