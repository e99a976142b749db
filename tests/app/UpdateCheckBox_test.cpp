// The update check of start-up with the real message box, against a local HTTPS server whose
// certificate comes from a test authority that SSL_CERT_FILE makes trusted.
#include "common/tls/TlsTestServer.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/MessageDlg.h"
#include "lifecycle/UpdateCheck.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/Version.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/recording_launcher.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives a whole update check from the HTTPS request to the closed message box and looks at three
// results: the value getUpdate() returns, the texts the box showed and the links handed to the
// launcher. Each test sets the server's reply first and then calls check(), whose callback plays
// the user. The two hooks put a real box and a recording launcher in place for the life of the
// fixture, so an accepted update leaves a link in a list instead of opening a browser.
class UpdateCheckBoxTest : public ::testing::Test {
protected:
    void TearDown() override { katest::processEvents(); }

    /// Runs the check; `answer` acts on each box it shows (texts recorded) and closes it.
    int check(const std::function<int(MessageDlg*)>& answer) {
        // The handler holds `answer` by reference and has to be in place before getUpdate() runs,
        // because the box appears inside that call.
        katest::whenMessageBoxShown([this, &answer](MessageDlg* box) {
            std::vector<std::string> texts;
            for (KaExtendedLabel* label : box->getTextLabels())
                texts.push_back(label->getLabelText().utf8_string());
            shownTexts.push_back(texts);
            // `answer` runs while the box is still open, so it can look at the buttons; the id it
            // returns is the one the box closes with.
            box->close(answer(box));
        });
        katest::DialogWatchdog watchdog;
        const int result =
            UpdateCheck("127.0.0.1:" + std::to_string(server.port()), VERSION, "").getUpdate();
        return result;
    }

    // Members are built in this order and destroyed in reverse: the authority needs the folder,
    // the server needs a certificate from the authority, and the override needs the certificate's
    // path. The boxes and the launcher likewise stand before the hooks that refer to them.
    katest::TempDir folder;
    katest::TestAuthority authority{folder.path(), "update-box-authority"};
    katest::TlsTestServer server{authority.issue("update", "IP:127.0.0.1")};
    katest::EnvironmentOverride trusted{"SSL_CERT_FILE", authority.certificateFile().c_str()};
    MessageDlgUserMessages boxes;
    ScopedUiHook<UserMessages> installedBoxes{boxes};
    katest::RecordingLauncher launcher;
    ScopedUiHook<LinkLauncher> installedLauncher{launcher};
    std::vector<std::vector<std::string>> shownTexts;
};

TEST_F(UpdateCheckBoxTest, ServerMessageIsShownInTheBox) {
    // The prefix "MESSAGE: " selects the kind of reply; the box shows only the text behind it.
    server.setReply({200, "MESSAGE: The service is down on Sunday.", 0, false});
    EXPECT_EQ(check([](MessageDlg* box) {
                  EXPECT_EQ(box->getButtons().size(), 1u);
                  return wxID_OK;
              }),
              UpdateCheck::NOTHING_NEW);
    ASSERT_EQ(shownTexts.size(), 1u);
    EXPECT_EQ(shownTexts[0], std::vector<std::string>{"The service is down on Sunday."});
    EXPECT_TRUE(launcher.links.empty());
}

TEST_F(UpdateCheckBoxTest, NewVersionDeclinedOpensNothing) {
    server.setReply({200, "NEW VERSION: tok", 0, false});
    EXPECT_EQ(check([](MessageDlg* box) {
                  EXPECT_NE(box->findButton(wxID_NO), nullptr);
                  return wxID_NO;
              }),
              UpdateCheck::DECLINED);
    ASSERT_EQ(shownTexts.size(), 1u);
    EXPECT_EQ(shownTexts[0], std::vector<std::string>{
                                 "An update is available. Would you like to open the download "
                                 "page?"});
    EXPECT_TRUE(launcher.links.empty());
}

TEST_F(UpdateCheckBoxTest, NewVersionAcceptedOpensItsDownloadPage) {
    server.setReply({200, "NEW VERSION: tok", 0, false});
    EXPECT_EQ(check([](MessageDlg* box) {
                  EXPECT_NE(box->findButton(wxID_YES), nullptr);
                  return wxID_YES;
              }),
              UpdateCheck::PAGE_OPENED);
    ASSERT_EQ(launcher.links.size(), 1u);
    // The "tok" behind "NEW VERSION: " comes back as the `u` parameter of the link, on the same
    // host and port that answered the check.
    EXPECT_EQ(launcher.links[0],
              "https://127.0.0.1:" + std::to_string(server.port()) + "/?os=linux&u=tok");
    EXPECT_EQ(server.requests().size(), 1u) << "nothing is downloaded";
}

} // namespace
