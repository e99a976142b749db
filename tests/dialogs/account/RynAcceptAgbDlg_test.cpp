// The terms acceptance and news dialogs in real windows: their answers through real clicks and
// keys, their links through a recording launcher, and HTML views that load nothing themselves.
#include "AccountTestSupport.h"

#include "dialogs/account/RynAcceptAgbDlg.h"
#include "dialogs/account/RynMessageDlg.h"
#include "gui/KaHtmlWindow.h"
#include "pgf/wxPGFComponent.h"

#include "common/loopback_listener.h"
#include "common/recording_launcher.h"

namespace {

// Two images, one from disk and one from the network, and three links, of which only the https one
// may reach the launcher. The links test passes the same three targets to the view by hand.
const std::string kTerms =
    "<h2>Contract</h2><p>First clause.</p><img src=\"file:///etc/passwd\">"
    "<img src=\"https://127.0.0.1:9/x.png\"><p><a href=\"https://ka.example/t\">web</a> "
    "<a href=\"file:///etc/hosts\">file</a> <a href=\"javascript:alert(1)\">script</a></p>";

// Replaces the installed link launcher with a recording one for the length of a test, so a clicked
// link ends up in launcher.links and a test can choose the launcher's reply through
// launcher.answer.
class RynAcceptAgbDlgTest : public accttest::AccountDialogFixture {
protected:
    void SetUp() override {
        AccountDialogFixture::SetUp();
        // install() returns the launcher it replaces. It is kept for TearDown(), which must put it
        // back before the launcher member is destroyed, or the installed pointer would dangle.
        previous = LinkLauncher::install(&launcher);
    }
    void TearDown() override {
        LinkLauncher::install(previous);
        AccountDialogFixture::TearDown();
    }
    // Returns the code the dialog closed with: 5100 when the terms were accepted, 5101 after
    // Escape or the close button.
    int openTerms(RynAcceptAgbDlg* dialog, const std::function<void()>& actions) {
        return openAndRun(
            dialog, [dialog] { return dialog->open(); }, actions);
    }

    katest::RecordingLauncher launcher;
    LinkLauncher* previous = nullptr;
};

TEST_F(RynAcceptAgbDlgTest, TheAnswersOfBothWordings) {
    // One way of leaving the dialog: the wording to create it with, the steps to run while it is
    // open, and the code it must return.
    struct Case {
        const char* name;
        bool isUpdate;
        std::function<void(RynAcceptAgbDlg*)> actions;
        int code;
    };
    const std::vector<Case> cases = {
        {"Escape before ticking", false,
         [this](RynAcceptAgbDlg* dialog) {
             EXPECT_FALSE(dialog->getAcceptButton()->IsEnabled());
             // A click on the disabled button must change nothing. Events are processed before the
             // check, so that a close it had caused would show. Escape then ends the dialog.
             click(dialog->getAcceptButton());
             katest::processEvents();
             EXPECT_TRUE(dialog->isOpen());
             pressEscapeIn(dialog->getAcceptToggle());
         },
         5101},
        {"ticked, unticked, ticked, accepted", true,
         [this](RynAcceptAgbDlg* dialog) {
             // Three clicks take the toggle on, off and on again, showing that the button follows
             // its state in both directions and is not merely released by the first click.
             click(dialog->getAcceptToggle());
             EXPECT_TRUE(dialog->getAcceptButton()->IsEnabled());
             click(dialog->getAcceptToggle());
             EXPECT_FALSE(dialog->getAcceptButton()->IsEnabled());
             click(dialog->getAcceptToggle());
             // An ASSERT, because the click below can accept only if the button is enabled.
             ASSERT_TRUE(dialog->getAcceptButton()->IsEnabled());
             click(dialog->getAcceptButton());
         },
         5100},
        {"closed with the close button", true,
         [this](RynAcceptAgbDlg* dialog) {
             katest::saveScreenshot(dialog, "terms_dialog");
             click(dialog->getCloseButton());
         },
         5101},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RynAcceptAgbDlg* dialog = RynAcceptAgbDlg::create(main, kTerms, row.isUpdate);
        // The link to the changes belongs to the update wording alone; with the other wording the
        // getter returns null.
        EXPECT_EQ(dialog->getChangesLink() != nullptr, row.isUpdate);
        EXPECT_EQ(dialog->getIntroLabel()->getLabelText(),
                  row.isUpdate ? "Due to technical improvements or changes in the legal situation, "
                                 "we have amended our contract."
                               : "Please accept our contract.");
        EXPECT_EQ(openTerms(dialog, [&] { row.actions(dialog); }), row.code);
        // wxWidgets may put off deleting a top-level window until events are handled, so they are
        // processed before the next round creates its dialog.
        dialog->Destroy();
        katest::processEvents();
    }
}

TEST_F(RynAcceptAgbDlgTest, LinksInTheTermsGoToTheLauncherAndNothingIsLoaded) {
    // The dialog is never opened in this test; its view is driven directly.
    RynAcceptAgbDlg* dialog = RynAcceptAgbDlg::create(main, kTerms, true);
    KaHtmlContent* view = dialog->getHtmlView()->getHtmlWindow();
    // The images were taken out of the terms before the view saw them.
    EXPECT_EQ(view->getRefusedLoads(), 0u);
    // And the view itself fetches nothing of a page that still names images, style sheets
    // and frames, neither from a file nor from a listener of ours.
    katest::LoopbackListener listener;
    // The port is known only at run time, so the page is put together here. Every network address
    // in it points to the listener, which would notice a single connection.
    const std::string local = "127.0.0.1:" + std::to_string(listener.port());
    const std::string page = "<img src=\"file:///etc/passwd\"><img src=\"https://" + local +
                             "/x.png\"><img src=\"http://" + local +
                             "/y.png\"><link rel=stylesheet href=\"http://" + local +
                             "/s.css\"><iframe src=\"http://" + local + "/f\"></iframe>";
    // Setting the page on the view goes around the dialog's own clean-up, so the image tags reach
    // the view. Refresh() and Update() then make it paint, in case loading were left until then.
    view->SetPage(wxString::FromUTF8(page));
    view->Refresh();
    view->Update();
    katest::processEvents();
    // The page names three images. A count of two or more shows that the view asked for loads and
    // was refused, not that it merely skipped them.
    EXPECT_GE(view->getRefusedLoads(), 2u);
    EXPECT_FALSE(listener.connected());
    // The dialog's own path sanitises first: nothing reaches the listener either.
    dialog->setAgbs(page);
    katest::processEvents();
    EXPECT_FALSE(listener.connected());
    // A refused link tells the user that no browser opened it.
    katest::MessageBoxAnswerer answerer;
    // The answerer has to exist before this loop, since each refused link opens a message box that
    // would otherwise wait for a user. Of the three targets, one goes to the launcher and two end
    // in a message.
    for (const char* href : {"https://ka.example/t", "file:///etc/hosts", "javascript:alert(1)"})
        view->OnLinkClicked(wxHtmlLinkInfo(href));
    ASSERT_EQ(launcher.links.size(), 1u);
    EXPECT_EQ(launcher.links.front(), "https://ka.example/t");
    ASSERT_EQ(answerer.texts.size(), 2u);
    EXPECT_TRUE(answerer.texts.front().StartsWith("This feature opens your web browser"));
    dialog->Destroy();
}

TEST_F(RynAcceptAgbDlgTest, WithoutABrowserThePrivacyLinkTellsAndTheDialogStays) {
    RynAcceptAgbDlg* dialog = RynAcceptAgbDlg::create(main, kTerms, false);
    // The launcher now reports failure but still records the link, which is why one entry is
    // expected below.
    launcher.answer = false;
    wxString missing;
    EXPECT_EQ(openTerms(dialog,
                        [&, this] {
                            // Clicks the link and keeps the text of the message box that follows.
                            // The message does not end the dialog, so the close button has to,
                            // giving 5101.
                            missing = messageBoxOf([&, this] { click(dialog->getPrivacyLink()); });
                            EXPECT_TRUE(dialog->isOpen());
                            click(dialog->getCloseButton());
                        }),
              5101);
    ASSERT_EQ(launcher.links.size(), 1u);
    EXPECT_EQ(launcher.links.front(), "https://ka.example/en/privacy");
    EXPECT_TRUE(missing.StartsWith("This feature opens your web browser")) << missing;
    dialog->Destroy();
}

TEST_F(RynAcceptAgbDlgTest, NewsPageAndAnswers) {
    // The loop below fills them with numbered values: index 0 becomes "First", "01.05.2024" and
    // "Body 1<br>line".
    std::vector<RynMessage> messages(3);
    const char* titles[] = {"First", "Second <b>", "Third"};
    for (int i = 0; i < 3; ++i) {
        messages[i].setTitle(titles[i]);
        messages[i].setDate("0" + std::to_string(i + 1) + ".05.2024");
        messages[i].setMessage("Body " + std::to_string(i + 1) + "<br>line");
    }
    const std::string page = RynMessageDlg::buildPage(messages);
    // With 0 as the start position, rfind() can match only at the very beginning, so this compares
    // the head of the page. The first message leads, and the line break in its body is kept as
    // markup.
    EXPECT_EQ(page.rfind("<html><body><div><p><strong>01.05.2024</strong></p><h3>First</h3><div>"
                         "Body 1<br>line</div></div>",
                         0),
              0u);
    // A title is plain text: its angle brackets are escaped instead of being taken as a tag.
    EXPECT_NE(page.find("<h3>Second &lt;b&gt;</h3>"), std::string::npos);
    // The messages keep the order of the vector.
    EXPECT_LT(page.find("Body 2"), page.find("Body 3"));
    // The body is the service's HTML: only its harmless markup reaches the page.
    std::vector<RynMessage> hostile(1);
    hostile[0].setTitle("<script>t</script>");
    // A lone 0xFF byte is not valid UTF-8; the page must still be built around it.
    hostile[0].setDate("\xff 2024");
    hostile[0].setMessage("<p onclick=\"x()\">kept <script>gone()</script><img "
                          "src=\"https://127.0.0.1:9/p\"><a href=\"javascript:x\">inert</a></p>");
    const std::string hostilePage = RynMessageDlg::buildPage(hostile);
    // The title's tags are escaped and stay readable, while the body's are filtered: the onclick
    // attribute, the script with its content and the image go, and the link shrinks to its text.
    // "kept " and "inert" are what remains of the paragraph.
    EXPECT_NE(
        hostilePage.find("<h3>&lt;script&gt;t&lt;/script&gt;</h3><div><p>kept inert</p></div>"),
        std::string::npos)
        << hostilePage;
    EXPECT_EQ(hostilePage.find("<img"), std::string::npos);

    // The toggle is ticked in both rounds; only the way out differs, and with it the code.
    for (const bool viaOk : {true, false}) {
        SCOPED_TRACE(viaOk ? "OK with the toggle" : "Escape with the toggle");
        RynMessageDlg* dialog = RynMessageDlg::create(main, messages);
        EXPECT_FALSE(dialog->isMarkAsRead());
        const int code = openAndRun(
            dialog, [dialog] { return dialog->open(); },
            [&, this] {
                // ToText() gives the text as displayed. The escaped title therefore reads "Second
                // <b>" again, whereas a "<br>" from a body must have become a line break and not
                // appear as characters.
                const std::string shown =
                    dialog->getHtmlView()->getHtmlWindow()->ToText().utf8_string();
                EXPECT_NE(shown.find("Second <b>"), std::string::npos) << shown;
                EXPECT_EQ(shown.find("<br>"), std::string::npos) << shown;
                click(dialog->getMarkAsReadToggle());
                EXPECT_TRUE(dialog->isMarkAsRead());
                if (viaOk)
                    katest::saveScreenshot(dialog, "news_dialog");
                if (viaOk)
                    click(dialog->getOkButton());
                else
                    pressEscapeIn(dialog->getOkButton());
            });
        EXPECT_EQ(code, viaOk ? 5100 : 5101);
        dialog->Destroy();
        katest::processEvents();
    }
}

} // namespace
