// The text view's automatic-transcription card with a real service client logging in to our
// fake service: posted at once when logged in, else after the login the card asked for.
#include "views/TextViewArea.h"

#include "services/Credentials.h"
#include "services/ryn/RynClient.h"

#include "TextViewTestSupport.h"
#include "common/event_pump.h"
#include "common/test_env.h"
#include "common/wx_log_capture.h"
#include "services/FakeWithUser.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

namespace {

// SetUp() gives the fake service a user with this pair and logIn() sends the same pair, so the two
// must match for a login to succeed.
constexpr const char* kTextViewOnlineServiceEmail = "view@fake-service.test";
constexpr const char* kTextViewOnlineServicePassword = "view-Secret-1!";

/// A top-level window with the given id that counts the button events it gets.
class CountingWindow : public wxFrame {
public:
    explicit CountingWindow(int id) : wxFrame(nullptr, id, "counting") {
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { ids.push_back(event.GetId()); });
    }
    std::vector<int> ids;
};

class TextViewOnlineServiceTest : public katest::TextViewFixture {
protected:
    void SetUp() override {
        katest::TextViewFixture::SetUp();
        // The fake comes first since the client needs its URL. The client gets a pointer to
        // `provider`, a member declared before it and so destroyed after it.
        fake = katest::fakeWithUser(dir.path(), kTextViewOnlineServiceEmail,
                                    kTextViewOnlineServicePassword);
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
    }
    void TearDown() override {
        // The views go before the client they follow.
        if (frame)
            frame->Destroy();
        // Destroy() on a frame deletes it later, when events are processed. With both pointers
        // null the base TearDown() does not destroy the frame a second time.
        frame = nullptr;
        view = nullptr;
        katest::processEvents();
        // The service is static state that outlasts the test, so it is cleared while the client
        // still exists and before the pointer to it would dangle.
        TextViewArea::setOnlineService(nullptr, {});
        client.reset();
        katest::TextViewFixture::TearDown();
    }
    /// A new text view in place of the fixture's, made with the client and the login request.
    void remakeView(TextViewArea::LoginRequest request, bool withClient = true) {
        // The static service is set before create() so that the new view starts with it.
        // Destroying the old view takes it out of the frame's sizer, which then gets the new one
        // in its place.
        TextViewArea::setOnlineService(withClient ? client.get() : nullptr, std::move(request));
        view->Destroy();
        katest::processEvents();
        view = TextViewArea::create(frame);
        frame->GetSizer()->Add(view, 1, wxEXPAND);
        frame->Layout();
    }
    // Pumps events until the client reports the login. A failed ASSERT leaves this helper alone,
    // and the calling test goes on.
    void logIn() {
        client->login(
            Credentials(kTextViewOnlineServiceEmail, SecretValue(kTextViewOnlineServicePassword)));
        ASSERT_TRUE(katest::pumpUntil([&] { return client->isLoggedIn(); }, 10000));
    }
    // The event goes straight to the view and is handled before this returns, so a test can check
    // at once what the click did.
    void click() {
        wxCommandEvent event(wxEVT_BUTTON, TextViewArea::AUTOMATIC_TRANSCRIPTION_ID);
        view->ProcessWindowEvent(event);
    }

    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
};

TEST_F(TextViewOnlineServiceTest, ALoggedInClickIsPostedToTheTranscriptionWindow) {
    int requests = 0;
    remakeView([&](wxTopLevelWindow*) { ++requests; });
    logIn();
    CountingWindow target(TextViewArea::AUTOMATIC_TRANSCRIPTION_ID);
    click();
    EXPECT_TRUE(target.ids.empty()) << "posted, not processed inside the click";
    EXPECT_TRUE(katest::pumpUntil([&] { return !target.ids.empty(); }));
    // A second posted event would arrive in this pass and make the list longer than one.
    katest::processEvents();
    EXPECT_EQ(target.ids, std::vector<int>{TextViewArea::AUTOMATIC_TRANSCRIPTION_ID});
    EXPECT_EQ(requests, 0) << "no login asked for";
    EXPECT_FALSE(view->isLoginPending());
}

TEST_F(TextViewOnlineServiceTest, AClickWhileLoggedOutAsksForALoginAndReplaysAfterIt) {
    CountingWindow mainWindow(TextViewArea::MAIN_WINDOW_ID);
    CountingWindow target(TextViewArea::AUTOMATIC_TRANSCRIPTION_ID);
    std::vector<wxTopLevelWindow*> parents;
    bool pendingDuringRequest = false;
    remakeView([&](wxTopLevelWindow* parent) {
        parents.push_back(parent);
        // `view` is read when the request runs, so this is the view made by remakeView(), although
        // the lambda was built before it.
        pendingDuringRequest = view->isLoginPending();
        // The login is finished when the request returns, so the click is waiting here and has
        // been taken by the end of click().
        logIn();
    });
    click();
    EXPECT_EQ(parents, std::vector<wxTopLevelWindow*>{&mainWindow}) << "over the main window";
    EXPECT_TRUE(pendingDuringRequest);
    EXPECT_FALSE(view->isLoginPending()) << "the login took the waiting click";
    EXPECT_TRUE(katest::pumpUntil([&] { return !target.ids.empty(); }));
    katest::processEvents();
    EXPECT_EQ(target.ids, std::vector<int>{TextViewArea::AUTOMATIC_TRANSCRIPTION_ID})
        << "the click replayed once";
    EXPECT_TRUE(mainWindow.ids.empty());
}

TEST_F(TextViewOnlineServiceTest, ALoginRequestEndingWithoutALoginLeavesNothingWaiting) {
    CountingWindow target(TextViewArea::AUTOMATIC_TRANSCRIPTION_ID);
    std::vector<wxTopLevelWindow*> parents;
    remakeView([&](wxTopLevelWindow* parent) { parents.push_back(parent); });
    click();
    EXPECT_EQ(parents, std::vector<wxTopLevelWindow*>{nullptr}) << "no main window: no parent";
    EXPECT_FALSE(view->isLoginPending());
    // A later login of another origin starts nothing.
    logIn();
    // A condition that stays false pumps events for the whole time limit, which gives a wrongly
    // kept click the chance to reach the target.
    katest::pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(target.ids.empty());
}

TEST_F(TextViewOnlineServiceTest, WithoutATranscriptionWindowNothingIsPosted) {
    remakeView([&](wxTopLevelWindow*) { logIn(); });
    click();
    katest::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(view->isLoginPending());
    // And without a client the card only reports the service unavailable.
    int requests = 0;
    // The client is logged in by now, yet the view gets null instead of it, so the message comes
    // from the missing client and not from a missing login.
    remakeView([&](wxTopLevelWindow*) { ++requests; }, false);
    katest::WxLogCapture logs;
    click();
    EXPECT_EQ(logs.count("Automatic transcription is not available"), 1);
    EXPECT_EQ(requests, 0);
}

} // namespace
