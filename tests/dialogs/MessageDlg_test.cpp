/*
 * Answers real message boxes and checks what MessageDlg returns, shows and remembers. A test
 * registers a driver, mostly with whenMessageBoxShown, and then makes a blocking call such as
 * open(), askIfYes() or ask(); the driver runs inside that call's loop and acts on the box by key,
 * click or close(). Answers are button ids, with wxID_OK as 5100, wxID_CANCEL as 5101, wxID_YES as
 * 5103 and wxID_NO as 5104. Remembered answers are kept in mainPrefs under the hint key and the
 * same key with "_ACTION", which later calls read instead of opening a box. Tests that install
 * their own UserMessages or LinkLauncher put the previous one back at the end.
 */
#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/MessageRules.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/Styles.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "services/KaError.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"

#include "common/dialog_watchdog.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "common/recording_launcher.h"
#include "common/screenshot.h"
#include "common/test_env.h"
#include "common/window_pixels.h"
#include "common/wx_log_capture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/hyperlink.h> // also declares the generic control

#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

/// English texts and a fresh user preference store per test.
class MessageDlgTest : public ::testing::Test {
public:
    // The members are built before this body runs, so the temporary directory exists when the
    // preferences are set up in it.
    MessageDlgTest() { Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/"); }
    // This body runs before the members are destroyed, so the preferences go while their directory
    // still exists. The global is set to null so that nothing keeps a dangling pointer, and
    // pending events are handled before the next test starts.
    ~MessageDlgTest() override {
        delete mainPrefs;
        mainPrefs = nullptr;
        katest::processEvents();
    }

    /// Clicks the window with the real pointer and waits for the release.
    void click(wxWindow* window) { katest::clickAt(sim, katest::centreOf(window)); }
    // These helpers and sim are public because the answer functions in AskIfYesIsTrueOnlyForYes
    // use them through a MessageDlgTest reference. A derived test class could not reach protected
    // members that way.
    void pressEscape(MessageDlg* box) { katest::pressEscape(sim, box); }

    katest::EnglishTexts texts;
    katest::TempDir config;
    wxUIActionSimulator sim;
};

TEST_F(MessageDlgTest, EachTypeHasItsButtonsCloseActionAndFocus) {
    struct Case {
        MessageDlg::Type type;
        std::vector<int> ids;
        std::vector<std::string> labels;
        int closeAction;
        int focused;
    };
    // A box of type NONE has no buttons but still a close action, Cancel. A focused value of 0
    // stands for no button having the focus. For YES_NO the close action is No although Yes has
    // the focus, so closing and pressing Return give different answers.
    const std::vector<Case> cases = {
        {MessageDlg::NONE, {}, {}, 5101, 0},
        {MessageDlg::OK, {5100}, {"OK"}, 5100, 5100},
        {MessageDlg::OK_CANCEL, {5100, 5101}, {"OK", "Cancel"}, 5101, 5100},
        {MessageDlg::YES_NO, {5103, 5104}, {"Yes", "No"}, 5104, 5103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        MessageDlg box(nullptr, "Text", c.type);
        std::vector<int> ids;
        std::vector<std::string> labels;
        for (KaButton* button : box.getButtons()) {
            ids.push_back(button->GetId());
            labels.push_back(button->getLabelText().utf8_string());
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(box.getCloseAction(), c.closeAction);
        EXPECT_EQ(MessageDlg::defaultCloseAction(c.type), c.closeAction);
        int focused = 0;
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([&focused](MessageDlg* shown) {
            // The focus arrives some time after the box shows, so it is waited for; a box without
            // buttons passes at once.
            ASSERT_TRUE(katest::waitFor(
                [&] { return shown->getButtons().empty() || wxWindow::FindFocus() != nullptr; }));
            if (wxWindow* focus = wxWindow::FindFocus(); focus && !shown->getButtons().empty())
                focused = focus->GetId();
            // The code belongs to none of the buttons, so getting it back from open() shows that
            // close() passes its argument on unchanged.
            shown->close(4711);
        });
        EXPECT_EQ(box.open(), 4711);
        EXPECT_EQ(focused, c.focused);
    }
}

TEST_F(MessageDlgTest, AQuestionFromAnotherThreadIsAnsweredWithItsCloseAnswer) {
    MessageDlgUserMessages messages;
    // A build with assertions also asserts on the worker's question.
    katest::ExpectToolkitAsserts offTheGuiThread;
    const MessageButtons kinds[] = {MessageButtons::NONE, MessageButtons::OK,
                                    MessageButtons::OK_CANCEL, MessageButtons::YES_NO};
    for (MessageButtons buttons : kinds) {
        SCOPED_TRACE(int(buttons));
        // A new capture for each kind, so that every question has to log its own error and text.
        katest::WxLogCapture log;
        UserMessage question;
        question.text = "Asked by a worker";
        question.buttons = buttons;
        int answer = 0;
        std::thread worker([&] { answer = messages.ask(question); });
        // The GUI thread blocks here and runs no event loop. If ask() waited for the GUI thread,
        // the join would not return, so the worker has to get its answer without help from it.
        worker.join();
        EXPECT_EQ(answer, UserMessages::closeAnswer(buttons));
        EXPECT_EQ(katest::shownMessageBox(), nullptr) << "no window was made";
        EXPECT_TRUE(log.contains("asked off the GUI thread", wxLOG_Error));
        EXPECT_TRUE(log.contains("Asked by a worker"));
    }
}

TEST_F(MessageDlgTest, AskIfYesIsTrueOnlyForYes) {
    struct Case {
        const char* name;
        std::function<void(MessageDlgTest&, MessageDlg*)> answer;
        bool expected;
    };
    // The last row closes the box with 5100, which is neither Yes nor No. It must give false, so
    // askIfYes has to test for Yes itself and not for the absence of No.
    const std::vector<Case> cases = {
        {"Yes clicked", [](MessageDlgTest& t, MessageDlg* b) { t.click(b->findButton(5103)); },
         true},
        {"No clicked", [](MessageDlgTest& t, MessageDlg* b) { t.click(b->findButton(5104)); },
         false},
        {"Return on the focused Yes",
         [](MessageDlgTest& t, MessageDlg* b) {
             wxWindow* yes = b->findButton(5103);
             // Return goes to the window that has the focus, so the key must wait until Yes has
             // it.
             ASSERT_TRUE(katest::waitFor([yes] { return wxWindow::FindFocus() == yes; }));
             t.sim.Char(WXK_RETURN);
         },
         true},
        {"Escape", [](MessageDlgTest& t, MessageDlg* b) { t.pressEscape(b); }, false},
        {"Another code", [](MessageDlgTest&, MessageDlg* b) { b->close(5100); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        katest::DialogWatchdog watchdog;
        // Capturing the case by reference is fine because askIfYes blocks until the box has
        // closed, within the same turn of the loop.
        katest::whenMessageBoxShown([this, &c](MessageDlg* box) { c.answer(*this, box); });
        EXPECT_EQ(MessageDlg::askIfYes("Go on?"), c.expected);
        EXPECT_FALSE(watchdog.fired);
        EXPECT_EQ(katest::shownMessageBox(), nullptr);
    }
}

// A window destroyed from a handler that a box's loop runs would be deleted by the idle pass of
// that loop, and take the box (a stack object, its child) with it. It is deleted only once the
// boxes over it have returned; each of them closes with No.
TEST_F(MessageDlgTest, AnOwnerDestroyedWhileBoxesAreOpenGoesOnlyAfterTheyHaveReturned) {
    for (const int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        katest::DialogWatchdog watchdog;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(40, 40), wxSize(300, 200));
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        // The weak reference turns null when the frame is deleted, so it can be asked without
        // touching a dead window.
        wxWeakRef<wxFrame> owner(frame);
        bool deletedInLoop = false;
        std::vector<bool> innerAnswers;
        // The function calls itself to stack boxes, which is why it is a std::function that can be
        // captured by name. For depth 2, ask(1) opens a box whose driver calls ask(2); the driver
        // of that second box destroys the frame. The inner answer is stored first, then the outer
        // box returns.
        std::function<bool(int)> ask = [&](int level) {
            katest::whenMessageBoxShown([&, level](MessageDlg*) {
                if (level < depth) {
                    innerAnswers.push_back(ask(level + 1));
                    // An idle pass of this box's loop once the inner box has returned.
                    katest::processEvents();
                } else {
                    // Destroying a top-level window only puts it on the list of pending deletions;
                    // the deletion itself waits for an idle pass.
                    frame->Destroy();
                    // An idle pass inside the box's loop: the pending deletions run there.
                    katest::processEvents();
                }
                // Looked at while this level's box is still open. The value stays true once set,
                // so a deletion seen at one level is not lost at the next.
                deletedInLoop = deletedInLoop || !owner;
            });
            return MessageDlg::askIfYes(frame, "Go on?");
        };
        EXPECT_FALSE(ask(1));
        // One answer for each box above the first: none for depth 1, a single false for depth 2.
        EXPECT_EQ(innerAnswers, std::vector<bool>(std::size_t(depth - 1), false));
        EXPECT_FALSE(deletedInLoop);
        // The frame has to outlive the outermost box; the wait below then lets the loop delete it.
        EXPECT_TRUE(owner);
        EXPECT_EQ(katest::shownMessageBox(), nullptr);
        EXPECT_TRUE(katest::waitFor([&] { return !owner; }));
        EXPECT_FALSE(watchdog.fired);
    }
}

TEST_F(MessageDlgTest, TickedHintClosedByEscapeIsRememberedAndAnswersWithoutABox) {
    const wxString hint = "TEST_QUESTION_HINT";
    EXPECT_FALSE(MessageDlg::getSuppressedAnswer(hint, MessageDlg::YES_NO).has_value())
        << "a missing hint preference is not silenced";
    katest::DialogWatchdog watchdog;
    bool offered = false;
    katest::whenMessageBoxShown([this, &offered](MessageDlg* box) {
        KaCheckBox* never = box->getNeverShowAgainBox();
        ASSERT_NE(never, nullptr);
        offered = true;
        EXPECT_EQ(never->getTextLabel()->getLabelText(), "Do not show again");
        EXPECT_FALSE(never->isChecked());
        click(never->getBox());
        // Escape must not overtake the tick, or the box would close with nothing to remember.
        ASSERT_TRUE(katest::waitFor([never] { return never->isChecked(); }));
        pressEscape(box);
    });
    EXPECT_FALSE(MessageDlg::askIfYes(nullptr, "Replace?", hint));
    EXPECT_TRUE(offered);
    EXPECT_EQ(mainPrefs->GetPref(hint), "1");
    // The answer kept is the one Escape gave, No, so closing without a button is remembered like a
    // click on it.
    EXPECT_EQ(mainPrefs->GetPref(hint + "_ACTION"), "5104");

    // Remembered: no box is built any more, by any of the operations.
    const int built = KaDialogBase::getCreatedCount();
    // No driver answers this call or the two below; each has to return from the preferences alone.
    // The unchanged count of created dialogs shows that they did not even build a box.
    EXPECT_FALSE(MessageDlg::askIfYes(nullptr, "Replace?", hint));
    MessageDlg::notify("Note", hint);
    MessageDlg::notifyWithLink(nullptr, "Note", "https://example.org/", hint);
    EXPECT_EQ(KaDialogBase::getCreatedCount(), built);
    EXPECT_EQ(MessageDlg::getSuppressedAnswer(hint, MessageDlg::YES_NO), 5104);
    {
        // This box is built on purpose, after the count was compared: open() has to look at the
        // hint itself and return the stored answer without showing the window.
        MessageDlg box(nullptr, "Text", MessageDlg::YES_NO);
        EXPECT_EQ(box.open(hint), 5104) << "a silenced hint opens nothing";
        EXPECT_FALSE(box.IsShown());
    }
}

TEST_F(MessageDlgTest, EscapeGivesTheCloseAnswerOfEachType) {
    // What the core's questions rely on: Escape answers OK on a note, Cancel where there is one,
    // No on a question, and cancels a box without standard buttons.
    const struct {
        MessageDlg::Type type;
        int answer;
    } cases[] = {{MessageDlg::NONE, wxID_CANCEL},
                 {MessageDlg::OK, wxID_OK},
                 {MessageDlg::OK_CANCEL, wxID_CANCEL},
                 {MessageDlg::YES_NO, wxID_NO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([this](MessageDlg* box) { pressEscape(box); });
        MessageDlg box(nullptr, "Text", c.type);
        // These are the close actions of the first test's table under their toolkit names, reached
        // here by a real key instead of being read from the box.
        EXPECT_EQ(box.open(), c.answer);
    }
}

TEST_F(MessageDlgTest, KeysReachAndTickTheHintBoxAndEscapeRemembersIt) {
    const wxString hint = "TEST_KEYS_HINT";
    katest::DialogWatchdog watchdog;
    bool driven = false;
    katest::whenMessageBoxShown([this, &driven](MessageDlg* box) {
        KaCheckBox* never = box->getNeverShowAgainBox();
        ASSERT_NE(never, nullptr);
        ASSERT_EQ(box->getButtons().size(), 2u);
        KaButton* yes = box->getButtons()[0];
        KaButton* no = box->getButtons()[1];
        // The focus sits on a window that the check box names, so that window is compared, not the
        // check box itself.
        wxWindow* tick = never->getFocusObject();
        ASSERT_TRUE(katest::waitFor([yes] { return wxWindow::FindFocus() == yes; }))
            << "Yes has the focus after showing";
        // Real key presses: the focus goes round the box and the two buttons, both ways.
        const auto press = [this](int key, int modifiers, wxWindow* expected) {
            sim.Char(key, modifiers);
            return katest::waitFor([expected] { return wxWindow::FindFocus() == expected; });
        };
        ASSERT_TRUE(press(WXK_TAB, wxMOD_NONE, no)) << "Tab from Yes";
        ASSERT_TRUE(press(WXK_TAB, wxMOD_NONE, tick)) << "Tab from No reaches the check box";
        EXPECT_FALSE(never->isChecked());
        sim.Char(WXK_SPACE);
        ASSERT_TRUE(katest::waitFor([never] { return never->isChecked(); }))
            << "Space ticks the focused check box";
        EXPECT_TRUE(box->IsShown()) << "Space on the check box does not close the box";
        ASSERT_TRUE(press(WXK_TAB, wxMOD_SHIFT, no)) << "Shift+Tab goes back";
        ASSERT_TRUE(press(WXK_TAB, wxMOD_SHIFT, yes)) << "Shift+Tab goes back again";
        // The round has three stops, Yes, No and the check box, so going back from the first
        // reaches the last.
        ASSERT_TRUE(press(WXK_TAB, wxMOD_SHIFT, tick)) << "Shift+Tab from Yes wraps round";
        EXPECT_TRUE(never->isChecked()) << "moving the focus changes nothing";
        // A failed ASSERT inside the driver leaves just the driver, not the test. Set after the
        // last step, this flag lets the test body see that the whole sequence ran.
        driven = true;
        sim.Char(WXK_ESCAPE);
    });
    EXPECT_FALSE(MessageDlg::askIfYes(nullptr, "Replace?", hint));
    EXPECT_TRUE(driven);
    EXPECT_EQ(mainPrefs->GetPref(hint), "1");
    EXPECT_EQ(mainPrefs->GetPref(hint + "_ACTION"), "5104");
    EXPECT_EQ(MessageDlg::getSuppressedAnswer(hint, MessageDlg::YES_NO), 5104);
}

TEST_F(MessageDlgTest, TabRightAfterTheHintBoxShowsPassesOverItsTextsToTheCheckBox) {
    // Keys that arrive as soon as the box shows, before the toolkit has been idle and built the
    // box's Tab order: only the box's own events are handled until then.
    const wxString hint = "TEST_EARLY_KEYS_HINT";
    // Polls up to 1000 times with pauses of 5 ms, so it gives up after about five seconds, and
    // then asks the condition once more for the result. YieldFor is limited to window and input
    // events; other pending events stay in the queue.
    const auto withoutIdle = [](const std::function<bool()>& condition) {
        for (int slice = 0; slice < 1000 && !condition(); ++slice) {
            wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
            wxMilliSleep(5);
        }
        return condition();
    };
    katest::DialogWatchdog watchdog;
    bool driven = false;
    // Queued before the box is built and run by the loop that open() starts, so the box can be
    // found from inside. The lambda uses locals by reference, which live until open() has
    // returned.
    wxTheApp->CallAfter([this, &driven, &withoutIdle] {
        MessageDlg* box = katest::shownMessageBox();
        ASSERT_NE(box, nullptr);
        KaCheckBox* never = box->getNeverShowAgainBox();
        ASSERT_NE(never, nullptr);
        wxWindow* ok = box->getButtons().front();
        ASSERT_TRUE(withoutIdle([ok] { return wxWindow::FindFocus() == ok; }))
            << "OK has the focus once the box shows";
        sim.Char(WXK_TAB);
        // The result is not used, because the check that follows compares the focus itself and
        // reports a timeout as a wrong window.
        withoutIdle([never] { return wxWindow::FindFocus() == never->getFocusObject(); });
        EXPECT_EQ(wxWindow::FindFocus(), never->getFocusObject())
            << "Tab from OK reaches the check box, not a text";
        sim.Char(WXK_SPACE);
        EXPECT_TRUE(katest::waitFor([never] { return never->isChecked(); }));
        driven = true;
        sim.Char(WXK_ESCAPE);
    });
    // Two rows and a bullet label put three texts into the box that Tab has to pass over on its
    // way from OK to the check box.
    MessageDlg box(nullptr, "A hint\nin two rows", MessageDlg::OK);
    box.addLabel("A bullet", ZERO_BASE, true);
    EXPECT_EQ(box.open(hint), 5100);
    EXPECT_TRUE(driven);
    EXPECT_EQ(mainPrefs->GetPref(hint), "1");
}

TEST_F(MessageDlgTest, RememberedYesAnswersYesAndOddPreferencesReadSafely) {
    const wxString hint = "TEST_YES_HINT";
    katest::DialogWatchdog watchdog;
    katest::whenMessageBoxShown([this](MessageDlg* box) {
        click(box->getNeverShowAgainBox()->getBox());
        ASSERT_TRUE(katest::waitFor([box] { return box->getNeverShowAgainBox()->isChecked(); }));
        click(box->findButton(5103));
    });
    EXPECT_TRUE(MessageDlg::askIfYes(nullptr, "Take it?", hint));
    EXPECT_EQ(mainPrefs->GetPref(hint + "_ACTION"), "5103");
    // The second call is answered from the preferences, which shows that a remembered Yes gives
    // true just as a clicked one does.
    EXPECT_TRUE(MessageDlg::askIfYes(nullptr, "Take it?", hint));

    // Silenced without a remembered answer: the type's default; a non-number reads as 0.
    mainPrefs->ChangePref("TEST_BARE_HINT", true);
    // With no "_ACTION" entry stored, the answer is the type's close action: No for YES_NO, OK for
    // OK.
    EXPECT_EQ(MessageDlg::getSuppressedAnswer("TEST_BARE_HINT", MessageDlg::YES_NO), 5104);
    EXPECT_EQ(MessageDlg::getSuppressedAnswer("TEST_BARE_HINT", MessageDlg::OK), 5100);
    mainPrefs->ChangePref("TEST_BARE_HINT_ACTION", "garbage");
    // An entry that exists but is no number does not fall back to the type's default. The result
    // is present and 0, which matches none of the button ids.
    EXPECT_EQ(MessageDlg::getSuppressedAnswer("TEST_BARE_HINT", MessageDlg::YES_NO), 0);
    // Not silenced: "0", "2" and text.
    for (const char* value : {"0", "2", "yes"}) {
        // Each value overwrites the one before under the same key, so every turn tests one value
        // alone.
        mainPrefs->ChangePref("TEST_OTHER_HINT", value);
        EXPECT_FALSE(MessageDlg::hasToAbort("TEST_OTHER_HINT")) << value;
    }
    // An empty key stands for a box without a hint, which is not silenced.
    EXPECT_FALSE(MessageDlg::hasToAbort(""));
}

TEST_F(MessageDlgTest, CoreQuestionsShowTheInstalledBox) {
    MessageDlgUserMessages boxes;
    UserMessages* previous = UserMessages::install(&boxes);
    UserMessage question;
    question.text = "The following format was recognised:";
    question.buttons = MessageButtons::YES_NO;
    // The two kinds end up in different places. A LABEL line joins the box's text labels with its
    // tags removed, while a VALUE line is missing there and has to be looked for among the
    // children of the control panel.
    question.lines = {{MessageLine::Kind::VALUE, "[hh:mm:ss]"},
                      {MessageLine::Kind::LABEL, "Use <b>this</b> format?"}};
    question.hintKey = "TEST_CORE_HINT";
    std::vector<std::string> labels;
    bool valueShown = false;
    katest::DialogWatchdog watchdog;
    katest::whenMessageBoxShown([&](MessageDlg* box) {
        for (KaExtendedLabel* label : box->getTextLabels())
            labels.push_back(label->getLabelText().utf8_string());
        for (wxWindow* child : box->getControlPanel()->GetChildren()) {
            if (auto* label = dynamic_cast<KaExtendedLabel*>(child))
                valueShown = valueShown || label->getLabelText() == "[hh:mm:ss]";
        }
        EXPECT_NE(box->getNeverShowAgainBox(), nullptr);
        click(box->findButton(5103));
    });
    EXPECT_EQ(UserMessages::get().ask(question), wxID_YES);
    EXPECT_EQ(labels, (std::vector<std::string>{"The following format was recognised:",
                                                "Use this format?"}));
    EXPECT_TRUE(valueShown);
    // The box was answered with Yes but its check box was not ticked, so nothing may have been
    // stored.
    EXPECT_FALSE(UserMessages::get().getSuppressedAnswer("TEST_CORE_HINT", MessageButtons::YES_NO));
    mainPrefs->ChangePref("TEST_CORE_HINT", true);
    // Stored as a number here and read back as one by getSuppressedAnswer, in place of a ticked
    // box.
    mainPrefs->ChangePref("TEST_CORE_HINT_ACTION", 5103);
    EXPECT_EQ(UserMessages::get().getSuppressedAnswer("TEST_CORE_HINT", MessageButtons::YES_NO),
              wxID_YES);
    const int built = KaDialogBase::getCreatedCount();
    // The same question as before now returns Yes without a driver and, as the count shows,
    // without a new dialog.
    EXPECT_EQ(UserMessages::get().ask(question), wxID_YES);
    EXPECT_EQ(KaDialogBase::getCreatedCount(), built);
    // The installed object is a local of this test, so the previous one has to be back before it
    // goes out of scope.
    UserMessages::install(previous);
}

TEST_F(MessageDlgTest, LinesBecomeRowsWithSpacersAndSanitisedText) {
    MessageDlg box(nullptr, "first <EM>line</EM>\n\n\nsecond <em>line</em> &amp;lt;",
                   MessageDlg::OK);
    // The text splits into four lines, but the two empty ones between the rows make no labels;
    // they become a single spacer.
    ASSERT_EQ(box.getTextLabels().size(), 2u);
    EXPECT_EQ(box.getTextLabels()[0]->getLabelText(), "first line");
    EXPECT_EQ(box.getTextLabels()[1]->getLabelText(), "second <em>line</em> <");
    // Body: spacer, row, spacer of 10, row, spacer, buttons.
    wxSizer* body = box.getBodySizer();
    ASSERT_EQ(body->GetItemCount(), 6u);
    EXPECT_TRUE(body->GetItem(std::size_t(0))->IsSpacer());
    EXPECT_TRUE(body->GetItem(std::size_t(2))->IsSpacer());
    EXPECT_TRUE(body->GetItem(std::size_t(4))->IsSpacer());
    EXPECT_EQ(body->GetItem(std::size_t(0))->GetMinSize().y, 0);
    EXPECT_EQ(body->GetItem(std::size_t(2))->GetMinSize().y, box.FromDIP(10));
    // Index 4 is the spacer above the buttons. Rows inserted there come after the text and leave
    // that spacer and the buttons last.
    EXPECT_EQ(box.getInsertIndex(), 4);

    // A bullet label stays one label with its line feeds; a control goes below it.
    box.addLabel("a\nb", BaseSize<int>(0), true);
    EXPECT_EQ(box.getTextLabels().back()->getLabelText(), "a\nb");
    EXPECT_EQ(box.getTextLabels().size(), 3u);

    // Neither an empty text nor one of line feeds alone makes a label, so code that takes the
    // first label has to check that there is one.
    MessageDlg empty(nullptr, "", MessageDlg::OK);
    EXPECT_TRUE(empty.getTextLabels().empty());
    MessageDlg blank(nullptr, "\n\n", MessageDlg::OK);
    EXPECT_TRUE(blank.getTextLabels().empty());
}

TEST_F(MessageDlgTest, LongTextWrapsNearTheAspectRatioAndStaysOnScreen) {
    wxString sentence;
    for (int i = 0; i < 40; ++i)
        sentence << "word" << i << " ";
    wxString huge;
    // Each turn adds 40 characters, so the loop stops at exactly 10240 after 256 turns. The
    // sentence above has about 270, which puts the two texts on either side of the limit of 1000
    // used below.
    while (huge.length() < 10240)
        huge << "A very long message without line feeds. ";
    for (const wxString& text : {sentence, huge}) {
        MessageDlg box(nullptr, text, MessageDlg::OK);
        // Read before open() wraps the text, so this is the size of the whole message on one line.
        const wxSize oneLine = box.getTextLabels().front()->GetBestSize();
        katest::DialogWatchdog watchdog;
        wxSize labelSize;
        wxRect boxRect;
        // The sizes are copied while the box is shown, since the layout on the screen is what
        // counts; the checks follow after it has closed.
        katest::whenMessageBoxShown([&](MessageDlg* shown) {
            labelSize = shown->getTextLabels().front()->GetSize();
            boxRect = shown->GetScreenRect();
            pressEscape(shown);
        });
        EXPECT_EQ(box.open(), 5100) << "Escape closes an OK box with OK";
        EXPECT_GT(labelSize.y, oneLine.y) << "the text wraps";
        // Wrapped at the chosen width: the longest line takes most of it.
        EXPECT_LE(labelSize.x, box.getWrapWidth());
        // Words break at different places, so the longest line may fall short of the wrap width,
        // but by less than a fifth of it.
        EXPECT_GT(labelSize.x, box.getWrapWidth() * 4 / 5);
        EXPECT_LT(box.getWrapWidth(), oneLine.x);
        const wxRect area = wxDisplay(0u).GetClientArea();
        EXPECT_LE(boxRect.width, area.width);
        if (text.length() < 1000) {
            // The text block (with the button row) is about 2.5 times as wide as high.
            const double ratio = double(labelSize.x) / double(labelSize.y);
            // The bounds lie well to both sides of 2.5, as fonts and the length of the last line
            // shift the ratio. The huge text is left out of this check.
            EXPECT_GT(ratio, 1.2);
            EXPECT_LT(ratio, 5.0);
        }
    }
}

TEST_F(MessageDlgTest, MinimumWidthAndTypeNoneClosesOnlyByEscape) {
    MessageDlg box(nullptr, "Short", MessageDlg::NONE);
    // The size is given unscaled. "Short" needs far less than 500, so the minimum decides the wrap
    // width, scaled by FromDIP: at 150 percent it would be 750.
    box.setMinSize(BaseSize<wxSize>(wxSize(500, 10)));
    katest::DialogWatchdog watchdog;
    katest::whenMessageBoxShown([this](MessageDlg* shown) {
        EXPECT_TRUE(shown->getButtons().empty());
        pressEscape(shown);
    });
    EXPECT_EQ(box.open(), 5101);
    EXPECT_EQ(box.getWrapWidth(), box.FromDIP(500));
}

TEST_F(MessageDlgTest, HyperlinkUsesItsColoursAndOpensThroughTheLauncher) {
    katest::RecordingLauncher launcher;
    // Installed before the click so that the link ends up in the launcher's list, where the test
    // can read it.
    LinkLauncher* previous = LinkLauncher::install(&launcher);
    MessageDlg box(nullptr, "See the page:", MessageDlg::OK);
    // The colours are read through the generic control, so the cast also checks that the box did
    // not make a native one.
    auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(
        box.addHyperlink("https://example.org/a b", "https://example.org/a b"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetName(), "hyperlink");
    EXPECT_EQ(link->GetNormalColour(), KAV_LOGO_CLR);
    EXPECT_EQ(link->GetHoverColour(), *wxWHITE);
    EXPECT_EQ(link->GetVisitedColour(), *wxWHITE);
    katest::DialogWatchdog watchdog;
    katest::whenMessageBoxShown([&](MessageDlg* shown) {
        click(link);
        ASSERT_TRUE(katest::waitFor([&] { return !launcher.links.empty(); }));
        shown->close(5100);
    });
    EXPECT_EQ(box.open(), 5100);
    // The blank in the address has to arrive as it was given, neither encoded nor cut off.
    EXPECT_EQ(launcher.links, std::vector<std::string>{"https://example.org/a b"});
    // The launcher is a local object, so the previous one must be installed again before the test
    // returns.
    LinkLauncher::install(previous);
}

/// What the display shows of the window.
wxImage grab(const wxWindow* window) {
    // Copies from the screen, not from the window, so the picture holds what was really painted,
    // including anything that covers the window.
    const wxRect area = window->GetScreenRect();
    wxBitmap shot(area.GetSize());
    {
        // The inner block ends the memory DC before the conversion: a bitmap must not be used
        // elsewhere while it is selected into a DC.
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    return shot.ConvertToImage();
}

/// The number of pixels of the colour inside the rectangle of the image.
int countColour(const wxImage& image, const wxRect& rect, const wxColour& colour) {
    int count = 0;
    // The rectangle is cut to the image, so a label reaching over the edge is no error.
    // GetBottom() is the last row inside, hence the + 1: for y = -2 and height 5 it is 2, and rows
    // 0 to 2 are read.
    for (int y = std::max(rect.y, 0); y < std::min(rect.GetBottom() + 1, image.GetHeight()); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.GetRight() + 1, image.GetWidth());
             ++x) {
            // The comparison is exact and adds 0 or 1. Blended pixels at the edges of letters do
            // not count, so the thresholds used with this function are far below the number of
            // pixels a text covers.
            count += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                     image.GetBlue(x, y) == colour.Blue();
        }
    }
    return count;
}

TEST_F(MessageDlgTest, PaintsWhiteTextOnTheDarkBackground) {
    MessageDlg box(nullptr, "Replace the <em>timestamps</em> of this text?\nIt cannot be undone.",
                   MessageDlg::YES_NO);
    box.addLabel("Every paragraph keeps its text.", BaseSize<int>(0), true);
    box.addHyperlink("https://example.org/help", "https://example.org/help");
    wxImage image;
    wxRect labelRect;
    wxRect emphasisRect;
    katest::DialogWatchdog watchdog;
    katest::whenMessageBoxShown([&](MessageDlg* shown) {
        // The picture starts at the box's own corner, so the screen positions of the labels are
        // made relative to it.
        const wxPoint origin = shown->GetScreenPosition();
        const wxWindow* label = shown->getTextLabels().back();
        labelRect = wxRect(label->GetScreenPosition() - origin, label->GetSize());
        const wxWindow* first = shown->getTextLabels().front();
        emphasisRect = wxRect(first->GetScreenPosition() - origin, first->GetSize());
        // Painting follows the showing: wait until the text shows.
        EXPECT_TRUE(katest::waitFor([&] {
            // Every try takes a new picture and the last one is kept, so the checks after open()
            // look at the picture that showed the text.
            image = grab(shown);
            return countColour(image, labelRect, DIALOG_TEXT_CLR) > 20;
        }));
        shown->close(5104);
    });
    // The key is new in this test's preferences, so the box opens, and it brings the check box
    // into the picture.
    EXPECT_EQ(box.open("TEST_PAINT_HINT"), 5104);
    ASSERT_TRUE(image.IsOk());
    // A pixel near the corner, clear of the texts, gives the background colour.
    const wxColour inside(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8));
    EXPECT_EQ(inside, KaDialogBase::DIALOG_BG_CLR);
    EXPECT_GT(countColour(image, labelRect, DIALOG_TEXT_CLR), 20) << "white text";
    EXPECT_GT(countColour(image, emphasisRect, AI_WORD_CLR), 5) << "the emphasised word";
    EXPECT_TRUE(
        image.SaveFile((katest::artifactDir() / "message-box.png").string(), wxBITMAP_TYPE_PNG));
}

TEST_F(MessageDlgTest, ServiceErrorShowsTitleAndMessageInTheirFonts) {
    struct Case {
        const char16_t* title;
        const char16_t* message;
        std::vector<std::string> labels;
        std::vector<FontName> fonts;
    };
    // An empty title or message makes no label. The font belongs to the part and not to the
    // position: a message standing alone keeps TEXT and a title standing alone keeps MESSAGE.
    const std::vector<Case> cases = {
        {u"Typo?",
         u"The e-mail address or password is incorrect.",
         {"Typo?", "The e-mail address or password is incorrect."},
         {FontName::MESSAGE, FontName::TEXT}},
        {u"", u"Only the message", {"Only the message"}, {FontName::TEXT}},
        {u"Only the title", u"", {"Only the title"}, {FontName::MESSAGE}},
    };
    // notifyKaError takes no parent, yet the box has to become a child of this window, so the
    // frame is shown before the first error is raised.
    wxFrame* main = new wxFrame(nullptr, 100, "main", wxPoint(20, 20), wxSize(500, 400));
    ASSERT_TRUE(katest::showAndWait(main));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.front());
        // The status and the error code appear in none of the expected labels: the user sees just
        // the title and the message.
        const KaRestError error(401, c.title, c.message, u"KAE05");
        bool seen = false;
        katest::whenMessageBoxShown([&](MessageDlg* box) {
            seen = true;
            EXPECT_EQ(box->GetParent(), main);
            EXPECT_EQ(box->getType(), MessageDlg::OK);
            // The sizes must agree before the loop below uses one index for the labels, the texts
            // and the fonts.
            ASSERT_EQ(box->getTextLabels().size(), c.labels.size());
            for (std::size_t i = 0; i < c.labels.size(); ++i) {
                EXPECT_EQ(box->getTextLabels()[i]->getLabelText(), wxString::FromUTF8(c.labels[i]));
                EXPECT_EQ(box->getTextLabels()[i]->getStyles()->getFont(), c.fonts[i]);
            }
            EXPECT_EQ(box->getNeverShowAgainBox(), nullptr);
            // The case with both a title and a message is the one saved as a picture, so the file
            // is written once.
            if (c.fonts.size() == 2) {
                katest::waitForIdle();
                EXPECT_TRUE(katest::screenImage(box).SaveFile(
                    (katest::artifactDir() / "message-box-service-error.png").string(),
                    wxBITMAP_TYPE_PNG));
            }
            box->ok();
        });
        katest::DialogWatchdog watchdog;
        MessageDlg::notifyKaError(error);
        EXPECT_TRUE(seen);
    }
    main->Destroy();
    // The frame is deleted by an idle pass, so the loop runs here to have it gone before the next
    // test.
    katest::processEvents();
}

} // namespace

namespace {

// A question whose Yes lets files from outside in opens with No focused: Return answers No,
// and a click on Yes still answers Yes.
TEST_F(MessageDlgTest, AQuestionThatFocusesNoIsAnsweredNoByReturn) {
    MessageDlgUserMessages boxes;
    UserMessages* previous = UserMessages::install(&boxes);
    UserMessage question;
    question.text = "The archive names these files outside itself. Import these files too?";
    question.buttons = MessageButtons::YES_NO;
    question.lines = {{MessageLine::Kind::VALUE, "/home/someone/notes.txt (1.5 KB)"}};
    // A YES_NO box otherwise starts with the focus on Yes, so Return would accept.
    question.focusNo = true;
    {
        // Each question has its own block, so the first watchdog is gone before the second box
        // opens.
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([this](MessageDlg* box) {
            wxWindow* no = box->findButton(MessageDlg::ID_NO);
            ASSERT_TRUE(katest::waitFor([no] { return wxWindow::FindFocus() == no; }));
            sim.Char(WXK_RETURN);
        });
        EXPECT_EQ(UserMessages::get().ask(question), wxID_NO);
        EXPECT_FALSE(watchdog.fired);
    }
    {
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown(
            [this](MessageDlg* box) { click(box->findButton(MessageDlg::ID_YES)); });
        // The first answer was not remembered, as the question has no hint key, so the same
        // question opens a second box.
        EXPECT_EQ(UserMessages::get().ask(question), wxID_YES);
        EXPECT_FALSE(watchdog.fired);
    }
    // Puts the previous object back before the local one goes out of scope.
    UserMessages::install(previous);
    EXPECT_EQ(katest::shownMessageBox(), nullptr);
}

} // namespace
