// The quota page: the three quota texts, the voucher field and its hint, the redeem outcomes
// (success, the service's refusals, the terms retry), the shop link and the log-out.
#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/RynAcceptAgbDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "preferences/QuotaPreferencePanel.h"

#include "PagesTestSupport.h"

namespace {

using namespace pagetest;

// Fixture for the quota page's tests: one account with known quota texts and two vouchers, the
// page shown and that account logged in. Tests drive the page through simulated input or its own
// methods, then compare three views of the outcome: the events counted, the requests the fake
// service recorded, and what the page displays.
class QuotaPageTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        // The account is edited before login(), because the quota load that follows the login is
        // what carries these texts to the client.
        editAccount(kEmail, [](kafake::Account& account) {
            account.quota.balanceTxt = "10h 0m";
            account.quota.pendingTxt = "0h 30m";
            account.quota.absoluteBalanceTxt = "12h 0m";
            account.vouchers["GOOD-CODE"] = kafake::Voucher{90};
            kafake::Voucher used{30};
            // A voucher that exists but is spent makes the service refuse for another reason than
            // an unknown code does, so two different messages can be compared.
            used.used = true;
            account.vouchers["USED-CODE"] = used;
        });
        page = host->add(QuotaPreferencePanel::create(host, client.get()));
        login();
        // Showing the page after the client has its quota lets the next check read the value at
        // once, without waiting. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(katest::waitFor([this] { return client->hasQuotaLoaded(); }));
        host->show(page);
        ASSERT_EQ(available(), "10h 0m");
        // Drops what the login and the first load sent, so a test's request counts start at zero.
        fake->clearRecorder();
    }
    wxString available() const { return page->getAvailableValue()->getLabelText(); }
    KaTextCtrl* field() const { return page->getVoucherField()->getInput(); }
    // Trims a copy of the label's text at both ends, so a label holding nothing but blanks counts
    // as no hint.
    wxString hint() const {
        wxString text = page->getVoucherField()->getErrorLabel()->getLabelText();
        return text.Trim(true).Trim(false);
    }
    wxString bannerText() const { return page->getBanner()->getLabel()->getLabelText(); }
    bool bannerShown() const { return page->getBanner()->IsShown(); }
    std::vector<kafake::RecordedRequest> redeems() const { return requestsOn("voucher"); }
    /// Types the code and presses Redeem; waits for the outcome's event.
    void redeem(const std::string& code, RynEvent outcome) {
        // The counter runs on through the test, so it is read before the press. In a second
        // refused redeem it is already 1 and the wait is for 2; waiting for "at least 1" would end
        // before the new answer came.
        const int before = events->count(outcome);
        typeInto(field(), code);
        ASSERT_TRUE(katest::waitFor([this] { return page->getRedeemButton()->IsEnabled(); }));
        press(page->getRedeemButton());
        ASSERT_TRUE(katest::waitFor(
            [this, outcome, before] { return events->count(outcome) == before + 1; }));
        // Lets handlers still queued behind the counted event finish, so that callers can check
        // banner and field directly.
        katest::processEvents();
    }

    QuotaPreferencePanel* page = nullptr;
};

TEST_F(QuotaPageTest, BlanksOnlyKeepRedeemDisabledAndEnterShowsTheHintWithoutARequest) {
    EXPECT_FALSE(page->getRedeemButton()->IsEnabled());
    EXPECT_TRUE(hint().empty()) << "a fresh page shows no hint";
    typeInto(field(), "   ");
    EXPECT_FALSE(page->getRedeemButton()->IsEnabled());
    // Enter goes to the field itself and so gets past the disabled button; the field's own check
    // has to stop the blanks.
    pressEnterIn(field());
    ASSERT_TRUE(katest::waitFor([this] { return !hint().empty(); }));
    EXPECT_NE(hint().Find("This field is required"), wxNOT_FOUND) << hint();
    // A request started late by the Enter would get its chance to show up before the recorder is
    // read.
    katest::processEvents();
    EXPECT_TRUE(redeems().empty());
}

TEST_F(QuotaPageTest, TypingAndDeletingShowsTheHint) {
    typeInto(field(), "A");
    EXPECT_TRUE(hint().empty());
    EXPECT_TRUE(page->getRedeemButton()->IsEnabled());
    focus(field()->textCtrl);
    // A real key press takes the text from "A" to empty. That change brings up the hint, whereas
    // the untouched empty field of a fresh page shows none.
    sim.Char(WXK_BACK);
    ASSERT_TRUE(katest::waitFor([this] { return field()->GetValue().empty(); }));
    EXPECT_NE(hint().Find("This field is required"), wxNOT_FOUND) << hint();
    EXPECT_FALSE(page->getRedeemButton()->IsEnabled());
}

TEST_F(QuotaPageTest, ASuccessSendsTheTrimmedCodeEmptiesTheFieldAndShowsTheReloadedQuota) {
    redeem("  GOOD-CODE  ", RynEvent::QUOTA_ADDED);
    const auto sent = redeems();
    ASSERT_EQ(sent.size(), 1u);
    // The search includes the JSON quotes, so a body with "  GOOD-CODE  " would not match: the
    // blanks must be gone before sending.
    EXPECT_NE(sent.front().body.find(R"("GOOD-CODE")"), std::string::npos) << sent.front().body;
    EXPECT_TRUE(field()->GetValue().empty());
    // The page empties the field itself here, and unlike a deletion by the user this must not
    // raise the required-field hint.
    EXPECT_TRUE(hint().empty());
    EXPECT_FALSE(page->getRedeemButton()->IsEnabled());
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(bannerText(), "Quota topped up successfully.");
    EXPECT_NE(available(), "10h 0m");
    EXPECT_EQ(available(), wxString::FromUTF8(client->getQuota().balanceTxt));
    // The service counts in minutes: 600 before, plus the voucher's 90, gives 690.
    EXPECT_EQ(fake->account(kEmail)->quota.balance, 690);
}

TEST_F(QuotaPageTest, RefusalsShowTheServicesMessageOfTheLatestAndKeepTheCode) {
    redeem("NO-SUCH-CODE", RynEvent::ADD_QUOTA_FAILED);
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(bannerText(), uiText("RYN_KAE23_MESSAGE"));
    EXPECT_EQ(field()->GetValue(), "NO-SUCH-CODE");
    EXPECT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == field()->textCtrl; }));
    // Kept to prove that the second refusal replaces the first one's message instead of leaving it
    // standing.
    const wxString first = bannerText();
    redeem("USED-CODE", RynEvent::ADD_QUOTA_FAILED);
    EXPECT_NE(bannerText(), first);
    EXPECT_NE(bannerText().Find("already"), wxNOT_FOUND) << bannerText();
    EXPECT_FALSE(bannerText().empty());
    EXPECT_EQ(field()->GetValue(), "USED-CODE");
    EXPECT_EQ(available(), "10h 0m");
}

TEST_F(QuotaPageTest, ACodeOfTenThousandCharactersIsRefusedByTheService) {
    const std::string code(10000, 'X');
    // Set in one go instead of by 10000 key strokes. SetValue still sends the text event, which
    // ChangeValue would not, and the button's state follows from it.
    field()->textCtrl->SetValue(wxString(code));
    ASSERT_TRUE(page->getRedeemButton()->IsEnabled());
    const int before = events->count(RynEvent::ADD_QUOTA_FAILED);
    page->doRedeem();
    ASSERT_TRUE(katest::waitFor(
        [this, before] { return events->count(RynEvent::ADD_QUOTA_FAILED) == before + 1; }));
    katest::processEvents();
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(field()->GetValue().length(), code.size());
}

TEST_F(QuotaPageTest, TermsToAcceptFirstRunTheTermsFlowAndRedeemOnceMore) {
    // The voucher refuses once: the terms must be accepted first.
    kafake::FaultRule rule;
    rule.route = "voucher";
    // The rule hits the first voucher request alone; the repeated one reaches the fake's normal
    // handling.
    rule.nth = 1;
    rule.fault.status = 409;
    // The links point back into the fake, so the requests of the terms flow land in the same
    // recorder and can be checked below.
    rule.fault.body =
        R"({"reason":"KAE15","title":"Terms outdated","detail":"Accept the terms first.",)"
        R"("_links":{"validAgb":{"href":")" +
        fake->href("validAgb") + R"("},"agb":{"href":")" + fake->href("agb") + R"("}}})";
    fake->addFault(rule);
    typeInto(field(), "LATE-CODE");
    EXPECT_TRUE(run(
        {coordtest::on<RynAcceptAgbDlg>("terms accepted",
                                        [this](RynAcceptAgbDlg* dialog) {
                                            // The code becomes good only now, so
                                            // that the retry shows it was sent again.
                                            editAccount(kEmail, [](auto& account) {
                                                account.vouchers["LATE-CODE"] = kafake::Voucher{45};
                                            });
                                            click(dialog->getAcceptToggle());
                                            // The accept button becomes usable through the toggle,
                                            // so a click made too early would do nothing.
                                            ASSERT_TRUE(katest::waitFor([dialog] {
                                                return dialog->getAcceptButton()->IsEnabled();
                                            }));
                                            click(dialog->getAcceptButton());
                                        })},
        [this] { press(page->getRedeemButton()); },
        [this] { return events->count(RynEvent::QUOTA_ADDED) == 1; }));
    // One request was refused with 409 and one sent again after the terms; a third would mean that
    // the retry repeats itself.
    EXPECT_EQ(redeems().size(), 2u);
    EXPECT_FALSE(requestsOn("agb").empty()) << "the terms were confirmed";
    EXPECT_EQ(bannerText(), "Quota topped up successfully.");
    EXPECT_TRUE(field()->GetValue().empty());
}

TEST_F(QuotaPageTest, ARedeemTheServiceHoldsWaitsBusyAndItsCancelShowsNoFailure) {
    // The voucher keeps silent far longer than the flow may take: it ends by the Cancel.
    kafake::FaultRule silent;
    silent.route = "voucher";
    silent.fault.delay = std::chrono::milliseconds(25000);
    fake->addFault(silent);
    typeInto(field(), "GOOD-CODE");
    bool posted = false;
    EXPECT_TRUE(run(
        {coordtest::on<RynWaitDlg>("wait, then cancelled",
                                   [&, this](RynWaitDlg* wait) {
                                       // Cancelling waits until the voucher request has reached
                                       // the fake, so that the Cancel meets a request under way
                                       // and not one still to be sent.
                                       ASSERT_TRUE(
                                           katest::waitFor([this] { return !redeems().empty(); }));
                                       // The window handles events while the service is silent.
                                       wxTheApp->CallAfter([&posted] { posted = true; });
                                       // The queued callback runs when the event loop turns, so
                                       // the flag proves that the window is not blocked during the
                                       // request.
                                       EXPECT_TRUE(katest::waitFor([&] { return posted; }));
                                       click(wait->getCancelButton());
                                   })},
        [this] { press(page->getRedeemButton()); },
        [] { return RynWaitDlg::getOpenWait() == nullptr; }));
    katest::processEvents();
    EXPECT_TRUE(posted);
    // A cancelled redeem counts as neither outcome: no event, no banner, and the code stays in the
    // field, ready for another try.
    EXPECT_EQ(events->count(RynEvent::ADD_QUOTA_FAILED), 0);
    EXPECT_EQ(events->count(RynEvent::QUOTA_ADDED), 0);
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(field()->GetValue(), "GOOD-CODE");
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_TRUE(page->getRedeemButton()->IsEnabled());
}

TEST_F(QuotaPageTest, AfterLogOutEverythingIsEmpty) {
    // A refusal leaves both a banner and a code on the page, so the log-out has something to
    // clear.
    redeem("NO-SUCH-CODE", RynEvent::ADD_QUOTA_FAILED);
    ASSERT_TRUE(bannerShown());
    logout();
    EXPECT_TRUE(available().empty());
    EXPECT_TRUE(page->getReservedValue()->getLabelText().empty());
    EXPECT_TRUE(page->getTotalValue()->getLabelText().empty());
    EXPECT_TRUE(field()->GetValue().empty());
    EXPECT_TRUE(hint().empty());
    EXPECT_FALSE(bannerShown());
    EXPECT_FALSE(page->getRedeemButton()->IsEnabled());
}

TEST_F(QuotaPageTest, TheShopLinkReachesTheLauncherOrTellsThatNoBrowserIsThere) {
    press(page->getBuyButton());
    ASSERT_TRUE(katest::waitFor([this] { return !launcher.links.empty(); }));
    EXPECT_EQ(wxString::FromUTF8(launcher.links.front()), uiText("RYN_BUY_QUOTA_URI"));
    EXPECT_FALSE(launcher.links.front().empty());

    // The launcher now reports failure. It still records the link, hence two links at the end, and
    // the page must answer with a message box whose text lands in shown.
    launcher.answer = false;
    std::string shown;
    EXPECT_TRUE(run({box("no browser", &shown)}, [this] { press(page->getBuyButton()); }));
    EXPECT_NE(shown.find("could not find one"), std::string::npos) << shown;
    EXPECT_EQ(launcher.links.size(), 2u);
}

// The page after a voucher of 90 minutes on 10 hours, the next code typed: the reloaded
// balance and total in the service's own form, the reserved time as it was, the success banner
// and a code ready to redeem.
TEST_F(QuotaPageTest, ScreenshotWithFixtureData) {
    redeem("GOOD-CODE", RynEvent::QUOTA_ADDED);
    typeInto(field(), "NEXT-CODE");
    // 600 + 90 = 690 minutes, which is 11:30. The changed form, against the seeded "10h 0m", shows
    // that the text came from the service after the redeem.
    EXPECT_EQ(available(), "11:30 h");
    EXPECT_EQ(page->getReservedValue()->getLabelText(), "0h 30m");
    EXPECT_EQ(page->getTotalValue()->getLabelText(), "11:30 h");
    for (KaExtendedLabel* value :
         {page->getAvailableValue(), page->getReservedValue(), page->getTotalValue()})
        EXPECT_TRUE(value->IsShownOnScreen());
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(bannerText(), "Quota topped up successfully.");
    EXPECT_EQ(field()->GetValue(), "NEXT-CODE");
    EXPECT_TRUE(hint().empty()) << hint();
    EXPECT_TRUE(page->getRedeemButton()->IsEnabled());
    EXPECT_TRUE(page->getBuyButton()->IsShownOnScreen());
    screenshot(host, "preferences-quota");
}

} // namespace
