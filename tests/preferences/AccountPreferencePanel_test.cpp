// The account page: what counts as a change, the required and e-mail hints, the saves of name,
// address and e-mail in their order with the first failure ending the save, the e-mail change
// with its code loop, and the kept credentials following a confirmed new address.
#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "platform/secret_store.h"
#include "preferences/AccountPreferencePanel.h"
#include "prefs/PreferenceManager.h"
#include "services/ryn/RynJob.h"
#include "utils/PrefIds.h"

#include "PagesTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace pagetest;
using coordtest::on;
using coordtest::Step;
using Row = AccountPreferencePanel::Row;

// Written in lower case on purpose of the comparison in TheEmailChange, which types the address
// with upper-case letters and expects this spelling back from the fake, the page and the client.
const std::string kNewEmail = "new@fake-service.test";

// Takes a copy because wxString::Trim edits the string in place: the first call cuts the right
// end, Trim(false) the left. A label holding " " thus counts as blank just like an empty one.
bool blank(wxString text) {
    return text.Trim().Trim(false).empty();
}

// The tests keep one order: change the account at the fake, log in, then showLoaded, so that the
// form fills from the prepared account. After that they edit rows with set, press the button
// through save, and compare three places that must agree: the form, the banner and the account the
// fake stores.
class AccountPageTest : public PagesFixture {
protected:
    // The base runs first because the page is built from its host and client.
    void SetUp() override {
        PagesFixture::SetUp();
        page = host->add(AccountPreferencePanel::create(host, client.get()));
    }
    // Edits the account stored at the fake, not the page, so tests call it before login. The
    // organization stays unset, which is why the institution row starts out empty.
    void withAddress(const std::string& street2 = "", const std::string& state = "") {
        editAccount(kEmail, [&](kafake::Account& account) {
            kafake::Address address;
            address.street1 = "Hauptstr. 1";
            address.street2 = street2;
            address.zipCode = "10115";
            address.state = state;
            address.country = "Deutschland";
            address.city = "Berlin";
            account.address = address;
        });
    }
    /// Shows the page and waits until the form is filled and enabled.
    void showLoaded() {
        host->show(page);
        // An enabled form alone is not enough, since the values must have arrived too; the e-mail
        // serves as the sign because the account has one. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(katest::waitFor([this] {
            katest::processEvents();
            return page->getField(Row::EMAIL)->IsEnabled() &&
                   !page->getField(Row::EMAIL)->getValue().empty();
        }));
    }
    wxString value(Row row) const { return page->getField(row)->getValue(); }
    void set(Row row, const std::string& text) {
        // SetValue sends a text event, unlike ChangeValue, so the page checks the form again as it
        // does after typing. The text is taken as UTF-8.
        page->getField(row)->getInput()->textCtrl->SetValue(wxString::FromUTF8(text));
        katest::processEvents();
    }
    wxString errorOf(Row row) const { return page->getField(row)->getErrorLabel()->getLabelText(); }
    bool saveEnabled() const { return page->getSubmitButton()->IsEnabled(); }
    wxString bannerText() const { return page->getBanner()->getLabel()->getLabelText(); }
    // Without steps the script expects no dialog at all. The ASSERT ends only this helper, so the
    // checks after a failed save still run and fail on their own.
    void save(std::vector<Step> steps = {}) {
        ASSERT_TRUE(run(std::move(steps), [this] { press(page->getSubmitButton()); }));
    }
    Step enterCode(const std::string& name, const std::string& email, std::string typed = {}) {
        // Captures copies because the step runs after this function has returned, when references
        // to the parameters would dangle.
        return on<RynVerificationDlg>(name, [=, this](RynVerificationDlg* dialog) {
            // The code is looked up once the dialog is open, since the fake has none to give while
            // the step is being built. An empty typed text means "use the last code", so this
            // helper cannot enter an empty code.
            typeInto(dialog->getCodeField(),
                     typed.empty() ? fake->lastCode(email, "credentialChange") : typed);
            click(dialog->getConfirmButton());
        });
    }

    // Stays null until SetUp has built the page; AccountKeyringTest::TearDown reads null as a
    // skipped set-up.
    AccountPreferencePanel* page = nullptr;
};

// Each case changes one row of the loaded form, checks button and hint, and puts the old value
// back. The button must then go off again, so a change is a difference from the stored account and
// not the mere fact of an edit.
TEST_F(AccountPageTest, WhatCountsAsAChange) {
    withAddress();
    login();
    showLoaded();
    EXPECT_EQ(value(Row::EMAIL), wxString::FromUTF8(kEmail));
    EXPECT_EQ(value(Row::LAST_NAME), "Muster");
    EXPECT_EQ(value(Row::CITY), "Berlin");
    EXPECT_FALSE(saveEnabled());
    // A null hint means the row's error label must be blank. Names and address parts are compared
    // without outer blanks, so "  Muster " equals "Muster", while "   " trims to nothing and is
    // reported as missing. The e-mail is compared without regard to case but is not trimmed, so
    // blanks around it make it invalid.
    struct {
        const char* name;
        Row row;
        std::string text;
        bool enabled;
        const char* hint;
    } cases[] = {
        {"the e-mail in upper case", Row::EMAIL, "USER@Fake-Service.test", false, nullptr},
        {"blanks around the name", Row::LAST_NAME, "  Muster ", false, nullptr},
        {"blanks around the city", Row::CITY, " Berlin  ", false, nullptr},
        {"blanks around the e-mail: invalid", Row::EMAIL, " " + kEmail + " ", false,
         "Please enter a valid e-mail address"},
        {"an invalid e-mail", Row::EMAIL, "user@", false, "Please enter a valid e-mail address"},
        {"the name blanks only", Row::LAST_NAME, "   ", false, "This field is required"},
        {"the street emptied", Row::STREET, "", false, "This field is required"},
        {"the institution filled", Row::INSTITUTION, "Uni", true, nullptr},
        {"a new city", Row::CITY, "M\xC3\xBCnchen", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read from the field before the change, so the row can be restored whatever value it
        // held.
        const wxString before = value(c.row);
        set(c.row, c.text);
        EXPECT_EQ(saveEnabled(), c.enabled);
        if (c.hint != nullptr)
            EXPECT_TRUE(errorOf(c.row).Contains(c.hint)) << errorOf(c.row);
        else
            EXPECT_TRUE(blank(errorOf(c.row))) << errorOf(c.row);
        set(c.row, before.utf8_string());
        // With the old value back the form equals the stored account again, which also gives the
        // next case a clean start.
        EXPECT_FALSE(saveEnabled());
    }
    // An invalid form refuses the save with the message box and sends nothing.
    set(Row::FIRST_NAME, "");
    // Drops the requests of login and loading, so the empty lists below speak for the submit
    // alone.
    fake->clearRecorder();
    std::string shown;
    // Calls submit directly because an invalid form keeps the button disabled and a press would
    // not get that far.
    EXPECT_TRUE(run({box("invalid", &shown)}, [this] { page->submit(); }));
    EXPECT_NE(shown.find("Please check your account details."), std::string::npos) << shown;
    EXPECT_TRUE(requestsOn("myuser").empty());
    EXPECT_TRUE(requestsOn("addresses").empty());
}

TEST_F(AccountPageTest, WithoutAddressTheFirstSaveCreatesAndLaterSavesUpdate) {
    login();
    showLoaded();
    // The account starts with no address, so this save has to create one; the second save below
    // finds it and has to update it.
    EXPECT_TRUE(value(Row::STREET).empty());
    set(Row::STREET, " Ringstr. 5 ");
    set(Row::ZIP_CODE, "80331");
    set(Row::CITY, "M\xC3\xBCnchen");
    set(Row::COUNTRY, "Deutschland");
    ASSERT_TRUE(saveEnabled());
    save();
    EXPECT_EQ(bannerText(), "Your account details have been updated.");
    // The address is an optional, and reading through an empty one in the next lines would be
    // undefined, hence ASSERT.
    ASSERT_TRUE(fake->account(kEmail)->address.has_value());
    // " Ringstr. 5 " was typed, so the outer blanks are cut before sending.
    EXPECT_EQ(fake->account(kEmail)->address->street1, "Ringstr. 5");
    EXPECT_EQ(fake->account(kEmail)->address->city, "M\xC3\xBCnchen");
    // The saved values are the new basis for comparison, so the unchanged form offers nothing to
    // save.
    EXPECT_FALSE(saveEnabled());

    // A thousand characters must pass whole through the field, the request and the reload; a limit
    // at one of them would show as a shorter text below.
    const std::string longStreet(1000, 'x');
    set(Row::STREET, longStreet);
    save();
    EXPECT_EQ(fake->account(kEmail)->address->street1, longStreet);
    EXPECT_EQ(value(Row::STREET), wxString(longStreet));
}

// The form has no rows for these two values. Loading them does not count as a change, but a save
// sends the whole address, so changing only the institution empties both at the service.
TEST_F(AccountPageTest, SecondStreetLineAndStateShowWithoutAndAreLostAtTheNextSave) {
    withAddress("Hinterhaus", "Berlin");
    login();
    showLoaded();
    EXPECT_FALSE(saveEnabled());
    set(Row::INSTITUTION, "Uni");
    save();
    ASSERT_TRUE(fake->account(kEmail)->address.has_value());
    EXPECT_TRUE(fake->account(kEmail)->address->street2.empty());
    EXPECT_TRUE(fake->account(kEmail)->address->state.empty());
    EXPECT_EQ(fake->account(kEmail)->address->organization, "Uni");
}

// Covers two ways to fail: the service accepts the name but stores it differently, and the service
// refuses the address after the name has gone through. In both the form must end up with the
// stored values, not the typed ones.
TEST_F(AccountPageTest, FailuresEndTheSaveAndTheFormShowsWhatIsStored) {
    withAddress();
    login();
    showLoaded();
    // The fake stores the name normalised: reported, and the stored name shown.
    fake->setNormaliseNames(true);
    set(Row::FIRST_NAME, "Anna   Lena");
    save();
    // "Anna   Lena" is stored as "Anna Lena". The stored name differs from the one sent, so the
    // save is reported as failed although the service did write something.
    EXPECT_EQ(bannerText(), "The name could not be updated.");
    EXPECT_EQ(value(Row::FIRST_NAME), "Anna Lena");
    // Switched off again, as otherwise the next part could stop at the name and never reach the
    // address.
    fake->setNormaliseNames(false);

    // Name and address changed, the address refused: the name stays saved.
    kafake::FaultRule rule;
    // The refusal is set for "address" and copied to "addresses", so it hits whichever of the two
    // routes the save takes.
    rule.route = "address";
    rule.fault.status = 400;
    fake->addFault(rule);
    kafake::FaultRule list = rule;
    list.route = "addresses";
    fake->addFault(list);
    set(Row::LAST_NAME, "Neumann");
    set(Row::CITY, "Hamburg");
    save();
    EXPECT_FALSE(bannerText().empty());
    // The wording of the failure is left open; it only has to be there and must not be the success
    // text.
    EXPECT_NE(bannerText(), "Your account details have been updated.");
    EXPECT_EQ(fake->account(kEmail)->lastName, "Neumann");
    EXPECT_EQ(value(Row::LAST_NAME), "Neumann");
    // The name is saved before the address, so "Neumann" stays while the typed "Hamburg" gives way
    // to the stored "Berlin".
    EXPECT_EQ(value(Row::CITY), "Berlin");
    EXPECT_EQ(fake->account(kEmail)->address->city, "Berlin");
}

TEST_F(AccountPageTest, TheEmailChange) {
    withAddress();
    login();
    showLoaded();
    // Cancelled: the old address again.
    set(Row::EMAIL, kNewEmail);
    // Closing the code dialog without a code ends the change, and nothing may have moved by then.
    save({on<RynVerificationDlg>(
        "cancelled", [this](RynVerificationDlg* dialog) { click(dialog->getCloseButton()); })});
    EXPECT_EQ(bannerText(), "E-mail confirmation was cancelled.");
    EXPECT_EQ(value(Row::EMAIL), wxString::FromUTF8(kEmail));
    // The fake finds accounts by e-mail, so a hit under the old address shows that the account did
    // not move.
    EXPECT_TRUE(fake->account(kEmail).has_value());

    // The page reuses its code dialog; the script acts only on a window other than the last
    // one it acted on, so a refused save with its message box comes between.
    set(Row::CITY, "");
    EXPECT_TRUE(run({box("invalid")}, [this] { page->submit(); }));
    set(Row::CITY, "Berlin");

    // Confirmed, given in upper case: the account moves, the page shows the new address.
    set(Row::EMAIL, "NEW@fake-service.test");
    // The code is looked up under the old address, because the account still goes by it until the
    // change is confirmed.
    save({enterCode("code", kEmail)});
    EXPECT_EQ(bannerText(), "Your account details have been updated.");
    // "NEW@fake-service.test" was typed, so finding the account here shows that the address is
    // stored in lower case.
    EXPECT_TRUE(fake->account(kNewEmail).has_value());
    EXPECT_EQ(value(Row::EMAIL), wxString::FromUTF8(kNewEmail));
    // The client's own credentials must carry the new user name as well, without another login.
    EXPECT_EQ(std::string(client->getAccountOperations().getUserCredentials().getUser()),
              kNewEmail);
    EXPECT_FALSE(saveEnabled());
}

// The folder of stored jobs is derived from the account's e-mail, so a confirmed change has to
// carry the job files over or the next login would find none. A second client reading the same
// path proves it.
TEST_F(AccountPageTest, TheJobStoreFollowsTheConfirmedAddress) {
    withAddress();
    login();
    showLoaded();
    auto job = std::make_shared<RynJob>();
    job->setTechnicalId("job-1");
    job->setFilePath(L"/Medien/Interview.wav");
    job->setKeys({"pub-job-1", "priv-job-1"});
    client->getJobList().addJob(job);
    client->getJobStore().saveJob(job);
    const std::filesystem::path jobs = dir.path() / "jobs";
    // Makes sure the file was there at first; otherwise the check at the end that it is gone would
    // pass for nothing.
    ASSERT_TRUE(
        std::filesystem::exists(RynJobStore::accountJobFolder(jobs, kEmail) / "job-1.rynj"));
    set(Row::EMAIL, kNewEmail);
    save({enterCode("code", kEmail)});
    ASSERT_EQ(bannerText(), "Your account details have been updated.");
    // The next login under the new address reads the job with the same password.
    AppCredentialsProvider readerCredentials;
    readerCredentials.setUserCredentials(Credentials(kNewEmail, SecretValue(kPassword)));
    // The client keeps using the provider it is given by pointer. Declared after it, the client is
    // destroyed before it.
    RynClient reader(&readerCredentials);
    reader.setJobPath(jobs);
    reader.importJobs();
    ASSERT_EQ(reader.getJobList().getJobs().size(), 1u);
    EXPECT_EQ(reader.getJobList().getJobs()[0]->getTechnicalId(), "job-1");
    EXPECT_EQ(reader.getJobList().getJobs()[0]->getFilePath(), L"/Medien/Interview.wav");
    // The job must have moved, not been copied: nothing stays behind under the old address.
    EXPECT_FALSE(
        std::filesystem::exists(RynJobStore::accountJobFolder(jobs, kEmail) / "job-1.rynj"));
}

// One save goes through three code entries: a wrong code asks again for the same code, an expired
// one makes the page request a fresh code, and that one completes the change.
TEST_F(AccountPageTest, AWrongCodeAsksAgainAndAnExpiredOneBringsANewCode) {
    withAddress();
    login();
    showLoaded();
    set(Row::EMAIL, kNewEmail);
    fake->clearRecorder();
    std::string wrong;
    std::string expired;
    std::string expiredCode;
    // The two boxes also separate the dialog steps, since the script does not act twice in a row
    // on the same window. The strings they fill are declared before, as the steps write to them by
    // reference.
    save({enterCode("wrong", kEmail, "000000"), box("code wrong", &wrong),
          on<RynVerificationDlg>("expired",
                                 [&, this](RynVerificationDlg* dialog) {
                                     // Kept before it expires, to be compared with the code sent
                                     // afterwards.
                                     expiredCode = fake->lastCode(kEmail, "credentialChange");
                                     fake->expireCodes(kEmail);
                                     typeInto(dialog->getCodeField(), expiredCode);
                                     click(dialog->getConfirmButton());
                                 }),
          box("code expired", &expired), enterCode("new code", kEmail)});
    EXPECT_NE(wrong.find("The code is not the one we sent."), std::string::npos) << wrong;
    EXPECT_FALSE(expired.empty());
    EXPECT_NE(fake->lastCode(kEmail, "credentialChange"), expiredCode);
    int changeRequests = 0;
    // Only POSTs ask for a code. One would mean that the expired code was never replaced, three
    // that the wrong code had caused a request too.
    for (const kafake::RecordedRequest& request : requestsOn("credentials"))
        if (request.method == "POST")
            ++changeRequests;
    EXPECT_EQ(changeRequests, 2) << "the first request and the one after the expired code";
    EXPECT_EQ(bannerText(), "Your account details have been updated.");
    EXPECT_TRUE(fake->account(kNewEmail).has_value());
}

TEST_F(AccountPageTest, LogoutEmptiesAndDisablesTheForm) {
    withAddress();
    login();
    showLoaded();
    // Puts up an old message so that the logout has something to hide.
    page->getBanner()->showFeedback("old", FeedbackBanner::FAILED);
    logout();
    // The three rows stand for the e-mail, the name and the address.
    for (Row row : {Row::EMAIL, Row::LAST_NAME, Row::STREET}) {
        EXPECT_TRUE(value(row).empty());
        EXPECT_FALSE(page->getField(row)->IsEnabled());
    }
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(page->getBanner()->IsShown());
    login();
    // The page is still shown, so it has to refill itself after the login; showLoaded would show
    // it again and hide a failure to do so.
    ASSERT_TRUE(katest::waitFor([this] {
        katest::processEvents();
        return value(Row::EMAIL) == wxString::FromUTF8(kEmail);
    }));
}

// The stored account in every row, the country emptied: its row says it is required and the
// save waits for it.
TEST_F(AccountPageTest, ScreenshotWithFixtureData) {
    withAddress();
    login();
    showLoaded();
    set(Row::COUNTRY, "");
    // Institution and country are both empty, but only the country is required, so only its row
    // may show the hint.
    const struct {
        Row row;
        std::string value;
        bool required;
    } rows[] = {
        {Row::EMAIL, kEmail, false},         {Row::LAST_NAME, "Muster", false},
        {Row::FIRST_NAME, "Erika", false},   {Row::INSTITUTION, "", false},
        {Row::STREET, "Hauptstr. 1", false}, {Row::ZIP_CODE, "10115", false},
        {Row::CITY, "Berlin", false},        {Row::COUNTRY, "", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // IsShownOnScreen also looks at the parents, so a row on a hidden page would fail.
        EXPECT_TRUE(page->getField(r.row)->IsShownOnScreen());
        EXPECT_TRUE(page->getField(r.row)->IsEnabled());
        EXPECT_EQ(value(r.row), wxString::FromUTF8(r.value));
        if (r.required)
            EXPECT_TRUE(errorOf(r.row).Contains("This field is required")) << errorOf(r.row);
        else
            EXPECT_TRUE(blank(errorOf(r.row))) << errorOf(r.row);
    }
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(page->getBanner()->IsShown());
    // Taken last, so the picture shows the state just checked.
    screenshot(host, "preferences-account");
}

// Works on the keyring of the session and on a stored preference, both of which outlive the test.
// It therefore runs only when the environment names a private bus, and it undoes its changes
// afterwards.
class AccountKeyringTest : public AccountPageTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so the base is not set up and page stays null.
        if (std::getenv("KA_TEST_PRIVATE_BUS") == nullptr)
            GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
        AccountPageTest::SetUp();
        // Removes a secret left by an earlier run, which could otherwise pass for the result of
        // this one.
        SecretStore::getInstance().deleteSecret(SECRET_KA);
        storeBefore = mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS);
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skip as well; with no set-up done there is nothing to
        // undo.
        if (page == nullptr)
            return;
        // Undoes this class's changes first and leaves the base for last, the reverse of SetUp.
        SecretStore::getInstance().deleteSecret(SECRET_KA);
        mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, storeBefore);
        AccountPageTest::TearDown();
    }
    bool storeBefore = false;
};

TEST_F(AccountKeyringTest, KeptCredentialsFollowTheConfirmedAddress) {
    SecretStore& store = SecretStore::getInstance();
    ASSERT_TRUE(store.isAvailable());
    // Preference and secret together give the state of a user who chose to keep the login under
    // the old address.
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, true);
    ASSERT_TRUE(store.storeSecret(SECRET_KA, Credentials(kEmail, SecretValue(kPassword))));
    withAddress();
    login();
    showLoaded();
    set(Row::EMAIL, kNewEmail);
    save({enterCode("code", kEmail)});
    const std::optional<Secret> stored = store.loadSecret(SECRET_KA);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::string(stored->getUser()), kNewEmail);
    // Only the user name may change; the password must come through the rewrite of the secret
    // unaltered.
    EXPECT_EQ(std::string(stored->getPassword().view()), kPassword);
    EXPECT_TRUE(mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS));
    // The stored credentials log in.
    logout();
    // Proves the pair is usable and not merely stored: the new address with the old password is
    // accepted.
    login(kNewEmail, kPassword);
}

} // namespace
