// The main window's online panels against the in-process fake service: the job panel and the
// account panel in their slots of the left side's pages after the mode and the features, the
// one account panel moving between the pages with its state, the logout when nothing that
// needs the account is left, and the text view's automatic-transcription card opening the job
// panel's upload flow (after a login when nobody was logged in).

#include "app/MainFrame.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/account/RynLoginDlg.h"
#include "dialogs/upload/RynUploadDlg.h"
#include "filekinds/FileDialogResult.h"
#include "gui/KaBook.h"
#include "managers/RynAccountManager.h"
#include "managers/RynJobManager.h"
#include "managers/TextManager.h"
#include "managers/account/RynAccountCoordinator.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"
#include "utils/PrefIds.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/test_env.h"
#include "services/FakeWithUser.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kEmail = "window@fake-service.test";
constexpr const char* kPassword = "window-Secret-1!";

/// A shown composed main window in the transcription mode with the online service on and AI
/// off, the program's service client pointed at a fake of its own.
class MainFrameOnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = katest::fakeWithUser(dir.path(), kEmail, kPassword);
        client().clearServers();
        client().addServer(fake->url(kafake::kHttp));
        client().setJobPath(dir.path() / "jobs");
        mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
        features()->setCommandLineConditions(false, false, false, false);
        features()->setReleaseConditions();
        features()->finishStartup();
        features()->enableFeature(FeatureId::ONLINE_SERVICE);
        previous = Project::getActiveProject();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        MainFrame::updateAIPreferenceCondition();
        MainFrame::updateAIReadFeatureConditions();
        modes()->enableStartupModes(false);
        modes()->setMode(TRANSCRIPTION);
        frame = new MainFrame;
        frame->SetSize(1400, 900);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
        boxes = std::make_unique<katest::MessageBoxAnswerer>();
        frame->getJobManager()->getUploadDlg()->setFileChooser([this](wxWindow*) {
            ++chooserOpened;
            // The chooser's own loop, in which queued clicks arrive; then the user cancels.
            katest::processEvents();
            return FileDialogResult::createCancelled();
        });
    }
    void TearDown() override {
        // The login's workers end here, not after the test.
        EXPECT_TRUE(katest::waitFor([] { return !client().isLoginUnderWay(); }));
        if (client().isLoggedIn())
            client().logout();
        katest::processEvents();
        if (frame)
            frame->Destroy();
        katest::processEvents();
        boxes.reset();
        client().clearServers();
        fake.reset();
        features()->disableFeature(FeatureId::ONLINE_SERVICE);
        mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
        modes()->enabledMode(ANALYSIS);
        modes()->setMode(TRANSCRIPTION);
        Project::setActiveProject(previous);
        ProjectRegistry::remove(project);
        MainFrame::updateAIReadFeatureConditions();
    }

    static RynClient& client() { return *RynClient::getInstance(); }
    static FeatureController* features() { return FeatureController::getInstance(); }
    static GlobalSwitch* modes() { return GlobalSwitch::getInstance(); }
    LeftManagerPages page() const { return frame->getLeftManagerBook()->getCurrentPage(); }
    /// Whether the component stands in its shown slot on the page.
    bool inShownSlotOf(wxWindow* component, LeftManagerPages p) const {
        wxWindow* slot = component->GetParent();
        return slot && slot->IsShown() &&
               slot->GetParent() == frame->getLeftManagerBook()->GetPage(static_cast<int>(p));
    }
    void login() {
        client().login(Credentials(kEmail, SecretValue(std::string(kPassword))));
        ASSERT_TRUE(client().isLoggedIn());
        ASSERT_TRUE(katest::waitFor([this] {
            return frame->getAccountManager()->getEmailLabel()->getLabelText() ==
                   wxString::FromUTF8(kEmail);
        }));
    }
    /// The text view's automatic-transcription card clicked.
    void clickTranscriptionCard() {
        wxCommandEvent click(wxEVT_BUTTON, TextViewArea::AUTOMATIC_TRANSCRIPTION_ID);
        TextViewArea* view = textView();
        ASSERT_NE(view, nullptr);
        view->ProcessWindowEvent(click);
    }
    TextViewArea* textView() const {
        auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
        EXPECT_NE(view, nullptr);
        return view;
    }

    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
    std::shared_ptr<Project> previous;
    std::shared_ptr<Project> project;
    MainFrame* frame = nullptr;
    std::unique_ptr<katest::MessageBoxAnswerer> boxes;
    int chooserOpened = 0;
};

TEST_F(MainFrameOnlineTest, BothPanelsStandInTheirSlotsAfterTheModeAndTheFeatures) {
    RynJobManager* jobs = frame->getJobManager();
    RynAccountManager* account = frame->getAccountManager();
    ASSERT_NE(jobs, nullptr);
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(frame->getMissingComponents().empty());
    EXPECT_EQ(wxWindow::FindWindowById(RynJobManager::ID_UPLOAD, frame), jobs->getHeadButton());

    // The transcription mode with the online service: the texts, the jobs and the account.
    EXPECT_EQ(page(), TRANSCRIPTION_SERVICE_PAGE);
    EXPECT_TRUE(inShownSlotOf(frame->getTextManager(), TRANSCRIPTION_SERVICE_PAGE));
    EXPECT_TRUE(inShownSlotOf(jobs, TRANSCRIPTION_SERVICE_PAGE));
    EXPECT_TRUE(inShownSlotOf(account, TRANSCRIPTION_SERVICE_PAGE));
    EXPECT_TRUE(account->IsShown());
    EXPECT_EQ(account->getCurrentPage(), RynAccountManagerPage::LOGGED_OUT);

    // Logged in, the e-mail shows; the service off hides the account's slot there.
    login();
    EXPECT_EQ(account->getCurrentPage(), RynAccountManagerPage::LOGGED_IN);
    wxWindow* serviceSlot = account->GetParent();
    modes()->setMode(ANALYSIS);
    mainPrefs->ChangePref(PREFID_AI_ENABLED, true);
    katest::processEvents();
    ASSERT_TRUE(features()->isAnyAICreateFeatureEnabled());
    // The analysis mode with an AI creating feature: the same panel on page 2, still logged in.
    EXPECT_EQ(page(), ANALYSIS_AI_PAGE);
    EXPECT_TRUE(inShownSlotOf(account, ANALYSIS_AI_PAGE));
    EXPECT_NE(account->GetParent(), serviceSlot);
    EXPECT_EQ(account->getEmailLabel()->getLabelText(), wxString::FromUTF8(kEmail));
    // Back in the transcription mode it moves back with its state.
    modes()->setMode(TRANSCRIPTION);
    katest::processEvents();
    EXPECT_EQ(page(), TRANSCRIPTION_SERVICE_PAGE);
    EXPECT_EQ(account->GetParent(), serviceSlot);
    EXPECT_TRUE(inShownSlotOf(account, TRANSCRIPTION_SERVICE_PAGE));
    EXPECT_EQ(account->getEmailLabel()->getLabelText(), wxString::FromUTF8(kEmail));

    // The service off (AI creation still needs the account): its slot on page 1 is hidden.
    features()->disableFeature(FeatureId::ONLINE_SERVICE);
    katest::processEvents();
    EXPECT_EQ(page(), TRANSCRIPTION_PAGE);
    EXPECT_FALSE(serviceSlot->IsShown());
    EXPECT_TRUE(client().isLoggedIn()) << "AI creation still needs the account";
    EXPECT_TRUE(account->IsShown());
}

TEST_F(MainFrameOnlineTest, NothingLeftThatNeedsTheAccountLogsOut) {
    mainPrefs->ChangePref(PREFID_AI_ENABLED, true);
    katest::processEvents();
    ASSERT_TRUE(features()->isAnyAICreateFeatureEnabled());
    login();
    RynAccountManager* account = frame->getAccountManager();
    // Each step leaves an account feature: still logged in.
    features()->disableFeature(FeatureId::ONLINE_SERVICE);
    katest::processEvents();
    EXPECT_TRUE(client().isLoggedIn());
    // A feature that needs no account changes nothing.
    features()->disableFeature(FeatureId::FOOT_SWITCH);
    katest::processEvents();
    EXPECT_TRUE(client().isLoggedIn());
    // The AI off takes both creating features: the login ends, the panel hides.
    mainPrefs->ChangePref(PREFID_AI_ENABLED, false);
    katest::processEvents();
    ASSERT_FALSE(features()->isAnyAICreateFeatureEnabled());
    EXPECT_FALSE(client().isLoggedIn());
    EXPECT_TRUE(katest::waitFor([account] { return !account->IsShown(); }));
    EXPECT_TRUE(account->getEmailLabel()->getLabelText().empty());
    // The service on again: the login button, nobody logged in.
    features()->enableFeature(FeatureId::ONLINE_SERVICE);
    katest::processEvents();
    EXPECT_TRUE(account->IsShown());
    EXPECT_EQ(account->getCurrentPage(), RynAccountManagerPage::LOGGED_OUT);
    EXPECT_TRUE(boxes->texts.empty()) << boxes->texts.front();
}

TEST_F(MainFrameOnlineTest, TheTranscriptionCardOpensTheUploadFlowOnce) {
    login();
    // Two quick clicks: one file chooser.
    ASSERT_NO_FATAL_FAILURE(clickTranscriptionCard());
    ASSERT_NO_FATAL_FAILURE(clickTranscriptionCard());
    ASSERT_TRUE(katest::waitFor([this] { return chooserOpened >= 1; }));
    katest::processEvents();
    EXPECT_EQ(chooserOpened, 1);
    EXPECT_FALSE(frame->getJobManager()->isChoosing());
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
}

TEST_F(MainFrameOnlineTest, TheTranscriptionCardLoggedOutLogsInFirst) {
    // The login dialog gets the account typed in; the click is replayed once after the login.
    std::set<const void*> loginDialogs;
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs()) {
            auto* login = dynamic_cast<RynLoginDlg*>(dialog);
            if (!login || !login->IsShown() || login->isLoginBusy() ||
                !loginDialogs.insert(login).second)
                continue;
            // A second click while the login dialog is open opens no second one.
            clickTranscriptionCard();
            login->getEmailField()->setValue(wxString::FromUTF8(kEmail));
            login->getPasswordField()->setValue(wxString::FromUTF8(kPassword));
            wxCommandEvent press(wxEVT_BUTTON, login->getLoginButton()->GetId());
            press.SetEventObject(login->getLoginButton());
            login->getLoginButton()->GetParent()->ProcessWindowEvent(press);
        }
    });
    driver.Start(20);
    katest::DialogWatchdog watchdog;
    ASSERT_NO_FATAL_FAILURE(clickTranscriptionCard());
    ASSERT_TRUE(katest::waitFor([this] { return client().isLoggedIn() && chooserOpened >= 1; }));
    katest::processEvents();
    driver.Stop();
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(chooserOpened, 1);
    EXPECT_EQ(loginDialogs.size(), 1u);
}

} // namespace
