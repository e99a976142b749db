// The preference dialog: its navigation column, its rows after the login and the features, the
// title, the account pages' data requests and failures, opening and closing with the player's
// system-wide keys left to other programs while it is open, and what is left once it is
// destroyed.

#include "LocalPagesTestSupport.h"
#include "PreferenceDlgTestSupport.h"

#include "controllers/FootSwitchPrefPanelController.h"
#include "controllers/HotkeyPlayerController.h"
#include "controls/FeedbackBanner.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/RynLoginDlg.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "input/HotkeyManager.h"
#include "inputgui/WindowHotkeyTarget.h"
#include "pgf/wxPGFComponent.h"
#include "preferences/AvvPreferencePanel.h"
#include "preferences/BookingsPreferencePanel.h"
#include "preferences/ChangePasswordPreferencePanel.h"
#include "preferences/HotkeyPreferencePanel.h"
#include "preferences/QuotaPreferencePanel.h"
#include "preferences/ServerBackedPreferencePanel.h"
#include "prefgui/KeyPrefCtrl.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "common/wx_log_capture.h"
#include "platform/x11_test_client.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace pagetest;

namespace {

/// A navigation of its own in a frame: entries for three pages, one indented, and an action
/// row with an image.
class NavigationTest : public PagesFixture {
protected:
    // The rows are built in a frame of their own, apart from the preference dialog. The base
    // SetUp() must run first, since it brings up the fake service, the client and the page host
    // that the base TearDown() later takes apart.
    void SetUp() override {
        PagesFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "navigation", wxPoint(80, 60), wxSize(320, 400));
        navigation = new PreferenceNavigation<PreferencePage>(frame);
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->GetSizer()->Add(navigation, 1, wxEXPAND);
        view = entry(PreferencePage::VIEW, 0);
        hotkeys = entry(PreferencePage::HOTKEYS, 0);
        quota = entry(PreferencePage::QUOTA, 1);
        logoutRow = navigation->createEntryRow(190, "Logout", 0, ImageResources::LOGOUT_WHITE.get(),
                                               NAV_ACTION_IMAGE_SIZE_BASE);
        // An action row is registered in `actions`, not in `pages`, and is not made a toggle
        // button. A press on it therefore runs this callback and reports no page, and the active
        // entry stays as it was.
        navigation->actions[logoutRow] = [this] { ++actionCalls; };
        navigation->selectionCallback = [this](PreferencePage page) { selected.push_back(page); };
        navigation->setActive(PreferencePage::VIEW);
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
    }
    // Destroying a wxWidgets frame only marks it for deletion, so the events are processed here,
    // while the client and the coordinator still exist. The callbacks stored in the navigation
    // capture this fixture and must not outlive it.
    void TearDown() override {
        frame->Destroy();
        katest::processEvents();
        PagesFixture::TearDown();
    }
    // Builds an entry in two steps a caller must not separate: the button becomes a toggle, so
    // that it can show a selection, and its page is registered in `pages`, which links a press on
    // it to the page given to `selectionCallback`.
    KaButton* entry(PreferencePage page, int indent) {
        KaButton* button = navigation->createEntryRow(wxID_ANY, "Page", indent, nullptr,
                                                      NAV_ACTION_IMAGE_SIZE_BASE);
        button->enableToggleButton(true);
        navigation->pages[button] = page;
        return button;
    }
    // The marker is a window beside the button with a state of its own. Its colour is therefore
    // checked apart from isSelected(), as one could change without the other.
    bool markerColoured(KaButton* button) const {
        return navigation->getMarker(button)->GetBackgroundColour() == NAV_SELECTION_MARKER_CLR;
    }

    wxFrame* frame = nullptr;
    PreferenceNavigation<PreferencePage>* navigation = nullptr;
    KaButton* view = nullptr;
    KaButton* hotkeys = nullptr;
    KaButton* quota = nullptr;
    KaButton* logoutRow = nullptr;
    int actionCalls = 0;
    std::vector<PreferencePage> selected;
};

// Drives one navigation through a table of actions and compares four things after each: the pages
// reported, the actions run, the active button, and the look of every entry.
TEST_F(NavigationTest, ClicksAndSelectionFollowTheRowKinds) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<KaButton*()> expectedActive; // null: no entry selected
        std::vector<PreferencePage> expectedCalls;
        int expectedActions;
    };
    const std::vector<Case> cases = {
        {"a click on the selected entry", [this] { press(view); }, [this] { return view; }, {}, 0},
        {"a click on another entry",
         [this] { press(hotkeys); },
         [this] { return hotkeys; },
         {PreferencePage::HOTKEYS},
         0},
        {"a click on the logout row", [this] { press(logoutRow); }, [this] { return view; }, {}, 1},
        {"setActive with a page without an entry",
         [this] { navigation->setActive(PreferencePage::INFO); },
         [] { return static_cast<KaButton*>(nullptr); },
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the view entry. The records are cleared after this call, so that
        // nothing the reset itself may report is counted for the case.
        navigation->setActive(PreferencePage::VIEW);
        selected.clear();
        actionCalls = 0;
        c.act();
        // The press arrives as a queued event; the last case acts at once.
        katest::waitFor(
            [&] {
                // The result of this wait is ignored on purpose of the first case: a press on the
                // selected entry reports nothing, so no part of the condition becomes true and the
                // full 500 ms pass. That gives a wrong call time to arrive before the checks.
                return !selected.empty() || actionCalls > 0 ||
                       (c.expectedActive() == nullptr && navigation->getActiveButton() == nullptr);
            },
            std::chrono::milliseconds(500));
        katest::processEvents();
        EXPECT_EQ(selected, c.expectedCalls);
        EXPECT_EQ(actionCalls, c.expectedActions);
        KaButton* expected = c.expectedActive();
        EXPECT_EQ(navigation->getActiveButton(), expected);
        // With no expected entry `expected` is null and equals none of the three buttons, so the
        // same comparison then demands that all of them are unselected and without a coloured
        // marker.
        for (KaButton* button : {view, hotkeys, quota}) {
            EXPECT_EQ(button->isSelected(), button == expected);
            EXPECT_EQ(markerColoured(button), button == expected);
        }
        EXPECT_FALSE(logoutRow->isSelected());
        // Only the case that moves to another entry checks the focus, which has to end on the
        // entry that was pressed.
        if (expected == hotkeys) {
            EXPECT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == hotkeys; }));
        }
    }
}

TEST_F(NavigationTest, HeightCountsEveryRowAndPaddingsFollowIndentAndImage) {
    // Four rows here; 14 more (as the dialog adds headings) make 18.
    EXPECT_EQ(navigation->getRowCount(), 4);
    // The height is that of the counted rows plus one more: 4 rows give 5 * 32 = 160, and 18 rows
    // give 19 * 32 = 608.
    EXPECT_EQ(navigation->getHeight(), 5 * 32);
    for (int i = 0; i < 14; ++i)
        navigation->addRowCount();
    // The button's parent is its row. Hiding it must leave the height alone, because the height
    // comes from the row count and not from what is visible.
    view->GetParent()->Hide();
    EXPECT_EQ(navigation->getHeight(), 19 * 32) << "hidden rows count";
    // The factor is absolute, not relative to the last one: 2.0 gives 19 * 64 = 1216, and 1.0
    // afterwards gives 608 again. A factor applied on top of the previous one would have left
    // 1216.
    navigation->scale(2.0, ElementStyle::normal);
    EXPECT_EQ(navigation->getHeight(), 19 * 64);
    navigation->scale(1.0, ElementStyle::normal);
    EXPECT_EQ(navigation->getHeight(), 19 * 32);

    // The quota entry was made with indent 1 and the view entry with indent 0, so one level of
    // indent adds 16 to the left padding. These values hold at scale 1.0, which is why the scale
    // was set back before.
    EXPECT_EQ(quota->getStyles()->getScaledPaddingLeft(), 32);
    EXPECT_EQ(view->getStyles()->getScaledPaddingLeft(), 16);
    EXPECT_EQ(logoutRow->getStyles()->getScaledSpace(), 9);
    EXPECT_EQ(navigation->getMarker(view)->GetMinSize(), wxSize(4, 32));
}

class PreferenceDlgTest : public PreferenceDlgFixture {};

// Fixes the state right after construction, with every switched feature off and nobody logged in.
// Later tests rely on it when they expect the dialog to fall back to the view page.
TEST_F(PreferenceDlgTest, AfterConstructionItIsHiddenAtTheViewPageWithItsRowsInOrder) {
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetId(), 305);
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::VIEW);
    EXPECT_EQ(dialog->GetTitle(), uiText("PREF_NAV_PROGRAM_SETTINGS"));
    // The 18 rows are 14 page entries, 3 headings and the logout row. The book holds only the 14
    // pages, so row numbers and page numbers are not interchangeable.
    EXPECT_EQ(dialog->getNavigation()->getRowCount(), 18);
    EXPECT_EQ(dialog->getBook()->GetPageCount(), 14u);

    // The rows from top to bottom: their labels as the column holds them.
    std::vector<wxString> labels;
    // A sizer keeps hidden windows among its children, so this walk also meets the account rows,
    // which are hidden while nobody is logged in. The order is thus checked for the whole column
    // at once.
    for (wxSizerItem* item : dialog->getNavigation()->getRowColumn()->GetChildren()) {
        wxWindow* window = item->GetWindow();
        // A heading sits in the column directly, while an entry's button is a child of its row
        // window. The heading is therefore tested first, and the children are searched only for
        // the other rows.
        if (auto* heading = dynamic_cast<KaExtendedLabel*>(window)) {
            labels.push_back(heading->getLabelText());
            continue;
        }
        for (wxWindow* child : window->GetChildren())
            if (auto* button = dynamic_cast<KaButton*>(child))
                labels.push_back(button->getLabelText());
    }
    std::vector<wxString> expected;
    for (const char* key :
         {"PREF_NAV_PROGRAM_SETTINGS", "PREF_CAT_VIEW", "PREF_AI_FUNCTIONS", "TRANSCRIPTION",
          "HOTKEYS", "IMPORT_AND_EXPORT", "AUTOSAVE", "LANGUAGE", "PREF_CAT_INFO",
          "PREF_NAV_ACCOUNT", "PREF_ACCOUNT_ADDRESS", "AVV_NAV_LABEL", "RYN_SPEECH_RECOGNITION",
          "PREF_QUOTA_AND_RECHARGE_TITLE", "PREF_BOOKINGS_TITLE", "PREF_CHANGE_PASSWORD_NAV_LABEL",
          "PREF_CANCELLATION_NAV_LABEL", "RYN_LOGOUT"})
        expected.push_back(uiText(key));
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(dialog->getLogoutButton()->GetId(), 190);
    // A page's enum value is also its index in the book. Code that goes from a number to a page
    // depends on this, so a new page has to take the same place in both.
    for (int page = 0; page < 14; ++page)
        EXPECT_EQ(dialog->getBook()->GetPage(page), dialog->getPage(PreferencePage(page)));

    // The client height is the navigation's nineteen rows.
    EXPECT_EQ(dialog->getNavigation()->getHeight(), 19 * 32);
}

TEST_F(PreferenceDlgTest, TheAIEntryShowsItsWordInTheAIColour) {
    // The fixture switches the AI features off before it makes the dialog, and without one of them
    // the entry is hidden and nothing could be found on screen.
    setFeature(FeatureId::AI_IMPULSE_CREATE, true);
    KaButton* entry = dialog->getEntry(PreferencePage::AI);
    ASSERT_TRUE(shown(PreferencePage::AI));
    EXPECT_EQ(entry->getEmphasisStyles()->getForegroundColor(), AI_WORD_CLR);
    open();
    ASSERT_TRUE(katest::waitUntilDrawn(entry));
    const wxRect area(wxPoint(0, 0), entry->GetClientSize());
    // The screen is read repeatedly until the colour turns up, as drawing may lag behind showing.
    // Text edges are blended with the background, so a count of near pixels is asked for, not an
    // exact picture.
    EXPECT_TRUE(katest::waitForScreen(entry, [&area](const wxImage& image) {
        return katest::countNear(image, area, AI_WORD_CLR, 40) > 10;
    })) << "the word AI in its colour on screen";
}

// Runs through all eight combinations of login, AI and online service. Two derived values decide
// nearly everything: `account` needs the login and either feature, `ryn` needs the login and the
// online service.
TEST_F(PreferenceDlgTest, RowsFollowTheLoginAndTheFeatures) {
    struct Case {
        bool loggedIn;
        bool ai;
        bool ryn;
    };
    const Case cases[] = {
        {false, false, false}, {false, true, false}, {false, false, true}, {false, true, true},
        {true, false, false},  {true, true, false},  {true, false, true},  {true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "logged in " << c.loggedIn << ", AI " << c.ai
                                        << ", online transcription " << c.ryn);
        // The login state carries over from case to case. The first four cases run logged out, so
        // the one login happens at the fifth and serves the remaining ones.
        if (c.loggedIn && !client->isLoggedIn())
            login();
        if (!c.loggedIn && client->isLoggedIn())
            logout();
        setFeature(FeatureId::AI_IMPULSE_CREATE, c.ai);
        setFeature(FeatureId::ONLINE_SERVICE, c.ryn);
        // Start from the quota page each time: whether it may stay shows too.
        dialog->setActivePage(PreferencePage::QUOTA);
        dialog->applyAccountVisibility();

        // For {true, true, false} `account` is true and `ryn` false: the address, agreement,
        // password and cancellation rows show, the quota and bookings rows do not, and the quota
        // page is left for the view page.
        const bool account = c.loggedIn && (c.ai || c.ryn);
        const bool ryn = c.loggedIn && c.ryn;
        EXPECT_EQ(dialog->getAccountHeading()->IsShown(), account);
        EXPECT_EQ(dialog->getRynHeading()->IsShown(), ryn);
        for (PreferencePage page : {PreferencePage::ACCOUNT, PreferencePage::AVV,
                                    PreferencePage::CHANGE_PASSWORD, PreferencePage::CANCELLATION})
            EXPECT_EQ(shown(page), account) << int(page);
        for (PreferencePage page : {PreferencePage::QUOTA, PreferencePage::BOOKINGS})
            EXPECT_EQ(shown(page), ryn) << int(page);
        EXPECT_EQ(dialog->isRowShown(dialog->getLogoutButton()), account);
        // The login button is the counterpart of the account rows. It needs one of the two
        // features but no login, so with {false, false, false} neither the button nor the account
        // rows show.
        EXPECT_EQ(dialog->getLoginButton()->IsShown(), (c.ai || c.ryn) && !c.loggedIn);
        EXPECT_EQ(shown(PreferencePage::AI), c.ai);
        EXPECT_EQ(dialog->getCurrentPage(), ryn ? PreferencePage::QUOTA : PreferencePage::VIEW);
        EXPECT_TRUE(shown(PreferencePage::VIEW));
        EXPECT_EQ(dialog->getNavigation()->getHeight(), 19 * 32) << "hidden rows do not shrink";
        EXPECT_EQ(dialog->GetMinClientSize().y, 19 * 32);
    }
}

// Shows that the dialog reacts only to the features it depends on, using a row hidden by hand as
// the tell-tale: had the visibility been applied again, the row would be back.
TEST_F(PreferenceDlgTest,
       AFeatureEventOfAnotherFeatureChangesNothingAndLosingAIAvailabilityLeavesThePage) {
    // One of the two AI features is enough to show the entry; the other one stays off here.
    // Switching this one off further down therefore removes the last reason for the page to be
    // available.
    setFeature(FeatureId::AI_DIALOG_CREATE, true);
    ASSERT_TRUE(shown(PreferencePage::AI));
    dialog->setActivePage(PreferencePage::AI);
    // Hidden by hand: only a feature event of an account or AI feature would show it again.
    dialog->getNavigation()->getRow(dialog->getEntry(PreferencePage::AI))->Hide();
    setFeature(FeatureId::FOOT_SWITCH, true);
    setFeature(FeatureId::FOOT_SWITCH, false);
    // The row still being hidden proves that the foot switch events did not lead to a new pass
    // over the rows. The page stays current too, as only such a pass would leave it.
    EXPECT_FALSE(shown(PreferencePage::AI));
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::AI);

    setFeature(FeatureId::AI_DIALOG_CREATE, false);
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::VIEW);
    EXPECT_FALSE(shown(PreferencePage::AI));
    EXPECT_EQ(dialog->getNavigation()->getActiveButton(), dialog->getEntry(PreferencePage::VIEW));
}

// Goes through the logout from the page with the strictest condition, the quota page, which needs
// both the login and the online service.
TEST_F(PreferenceDlgTest, LoggingOutOnTheQuotaPageGoesBackToTheViewPage) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    login();
    open();
    pressEntry(dialog->getEntry(PreferencePage::QUOTA));
    ASSERT_TRUE(
        katest::waitFor([this] { return dialog->getCurrentPage() == PreferencePage::QUOTA; }));
    // The title names the group a page belongs to, not the page: the account pages share one title
    // and the program pages another. It therefore has to change back when the logout leads to the
    // view page.
    EXPECT_EQ(dialog->GetTitle(), uiText("PREF_NAV_ACCOUNT"));
    EXPECT_TRUE(dialog->getBook()->GetPage(10)->IsShownOnScreen());

    // The logout row logs out.
    pressEntry(dialog->getLogoutButton());
    // The client's state and the dialog's reaction are waited for separately, because the client
    // can already be logged out while the event that moves the dialog is still to be delivered.
    ASSERT_TRUE(katest::waitFor([this] { return !client->isLoggedIn(); }));
    ASSERT_TRUE(
        katest::waitFor([this] { return dialog->getCurrentPage() == PreferencePage::VIEW; }));
    EXPECT_EQ(dialog->GetTitle(), uiText("PREF_NAV_PROGRAM_SETTINGS"));
    EXPECT_FALSE(shown(PreferencePage::QUOTA));
    EXPECT_FALSE(shown(PreferencePage::ACCOUNT));
    EXPECT_FALSE(dialog->getAccountHeading()->IsShown());
    EXPECT_TRUE(dialog->getLoginButton()->IsShown());
    EXPECT_EQ(dialog->getNavigation()->getActiveButton(), dialog->getEntry(PreferencePage::VIEW));
}

// The data request depends on the dialog being visible, not only on the selected page. A hidden
// dialog just notes that the data is out of date and fetches it when it opens.
TEST_F(PreferenceDlgTest, ALoginWhileHiddenRequestsNothingTheNextOpeningRequestsTheShownPage) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    dialog->setActivePage(PreferencePage::ACCOUNT);
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::ACCOUNT)
        << "selected although its entry is hidden";
    EXPECT_FALSE(shown(PreferencePage::ACCOUNT));
    auto* account =
        dynamic_cast<ServerBackedPreferencePanel*>(dialog->getPage(PreferencePage::ACCOUNT));
    ASSERT_NE(account, nullptr);
    fake->clearRecorder();
    login();
    katest::processEvents();
    EXPECT_FALSE(account->hasClientDataLoaded()) << "the dialog is hidden";
    // The dirty mark is what remains of the login while the dialog is hidden. Without it the
    // opening would have no sign that the selected page still needs its data.
    EXPECT_TRUE(account->isClientDataDirty());
    EXPECT_TRUE(shown(PreferencePage::ACCOUNT));
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::ACCOUNT);

    open();
    // Nothing selects the page again here: opening the dialog alone has to start the request for
    // the page that is already current.
    EXPECT_TRUE(katest::waitFor([account] { return account->hasClientDataLoaded(); }));
}

// Selecting a page by code does not check whether its entry is visible, so a page can be current
// without being allowed. The next event that applies the visibility corrects this.
TEST_F(PreferenceDlgTest, TheQuotaPageSelectedWhileLoggedOutIsLeftAtTheNextVisibilityEvent) {
    setFeature(FeatureId::AI_IMPULSE_CREATE, true);
    dialog->setActivePage(PreferencePage::QUOTA);
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::QUOTA);
    EXPECT_FALSE(shown(PreferencePage::QUOTA));
    EXPECT_EQ(dialog->GetTitle(), uiText("PREF_NAV_ACCOUNT"));
    // Logged in with an AI feature alone: the quota page is still not allowed.
    login();
    // With the login and only the AI feature, `account` pages are allowed and the quota page is
    // not. The login event thus shows the address and password rows and at the same time moves the
    // dialog to the view page.
    katest::processEvents();
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::VIEW);
    EXPECT_TRUE(shown(PreferencePage::ACCOUNT));
    EXPECT_TRUE(shown(PreferencePage::CHANGE_PASSWORD));
    EXPECT_FALSE(shown(PreferencePage::QUOTA));
    EXPECT_FALSE(dialog->getRynHeading()->IsShown());
}

// The box runs inside the page's submit(), so everything changed in the step happens while that
// call has not yet returned. The page and the dialog must both still be usable when it does.
TEST_F(PreferenceDlgTest, LoginAndFeatureEventsWhileAPagesBoxIsOpenLeaveNoStalePage) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    login();
    open();
    pressEntry(dialog->getEntry(PreferencePage::AVV));
    ASSERT_TRUE(
        katest::waitFor([this] { return dialog->getCurrentPage() == PreferencePage::AVV; }));
    auto* avv = dynamic_cast<AvvPreferencePanel*>(dialog->getPage(PreferencePage::AVV));
    ASSERT_NE(avv, nullptr);
    // The empty form is refused with the page's own box; while it is open the login goes and
    // comes back and the features change.
    EXPECT_TRUE(run({coordtest::on<MessageDlg>("refused",
                                               [this](MessageDlg* box) {
                                                   // The order matters. The AI feature comes on first,
                                                   // the logout then leaves the agreements page, and
                                                   // only after that does the online service go off.
                                                   // The last login finds the AI feature alone, which
                                                   // brings back the agreements row but not the quota
                                                   // row.
                                                   setFeature(FeatureId::AI_IMPULSE_CREATE, true);
                                                   logout();
                                                   setFeature(FeatureId::ONLINE_SERVICE, false);
                                                   login();
                                                   // The box has to outlast the logout and the login
                                                   // below it. Only then is it answered, which lets
                                                   // submit() continue.
                                                   ASSERT_TRUE(box->IsShown());
                                                   box->ok();
                                               })},
                    [avv] { avv->submit(); }));
    katest::processEvents();
    EXPECT_TRUE(dialog->IsShown());
    // A page once left is not selected again by the later login, even though its row is visible
    // again. The user stays where the logout led.
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::VIEW) << "the logout left the page";
    EXPECT_EQ(dialog->getNavigation()->getActiveButton(), dialog->getEntry(PreferencePage::VIEW));
    EXPECT_EQ(dialog->GetTitle(), uiText("PREF_NAV_PROGRAM_SETTINGS"));
    EXPECT_TRUE(shown(PreferencePage::AI));
    EXPECT_TRUE(shown(PreferencePage::AVV)) << "logged in again with an AI feature";
    EXPECT_FALSE(shown(PreferencePage::QUOTA));
    EXPECT_FALSE(dialog->getLoginButton()->IsShown());
}

// Puts the logout between a request and its answer, and then checks that the late answer does not
// fill the page of a user who is gone.
TEST_F(PreferenceDlgTest, ALogoutWhileTheQuotaIsRequestedLeavesNoStalePage) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    // The service holds the quota back far longer than the test takes to log out.
    kafake::FaultRule rule;
    rule.route = "quota";
    rule.fault.delay = std::chrono::milliseconds(5000);
    // The delay is in place before the login, so that no request for the quota can be answered
    // early, whether the login or the page starts it.
    fake->addFault(rule);
    fake->clearRecorder();
    login();
    open();
    pressEntry(dialog->getEntry(PreferencePage::QUOTA));
    ASSERT_TRUE(
        katest::waitFor([this] { return dialog->getCurrentPage() == PreferencePage::QUOTA; }));
    auto* quota = dynamic_cast<QuotaPreferencePanel*>(dialog->getPage(PreferencePage::QUOTA));
    ASSERT_NE(quota, nullptr);
    // The recorded request proves that the service has received it. Logging out earlier could end
    // the session before the request was sent, and the test would pass without the overlap it is
    // about.
    ASSERT_TRUE(katest::waitFor([this] { return !requestsOn("quota").empty(); }));
    ASSERT_FALSE(client->hasQuotaLoaded()) << "the answer is still held back";
    logout();
    // Whatever the held request brings comes after the logout: its worker has ended, and what
    // it queued has been handled, before the checks.
    client->joinWorkerThreads();
    client->reopenWorkerThreads();
    katest::processEvents();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::VIEW);
    EXPECT_FALSE(shown(PreferencePage::QUOTA));
    // Both the labels and the loaded mark are checked: a page could refuse to count the data as
    // loaded and still show the old numbers.
    EXPECT_TRUE(quota->getAvailableValue()->getLabelText().empty());
    EXPECT_TRUE(quota->getTotalValue()->getLabelText().empty());
    EXPECT_FALSE(quota->hasClientDataLoaded());
}

// Valid pages run from 0 to 13, so 14 is the first number past the end and -1 the last one before
// the start. Both ends and a number far outside are tried.
TEST_F(PreferenceDlgTest, PageNumbersOutsideTheTableChangeNothing) {
    // The start is a page other than the default. If a bad number reset the dialog to the view
    // page, this would show.
    dialog->setActivePage(PreferencePage::HOTKEYS);
    for (int page : {-1, 14, 15, 1000}) {
        SCOPED_TRACE(page);
        // The capture is made anew in each round, before the calls, so a message from an earlier
        // number cannot satisfy the check at the end of the round.
        katest::WxLogCapture log;
        // The page can be set by a plain number through the selection interface and by the enum on
        // the dialog itself. Both ways have to refuse a number without a page, so both are taken.
        static_cast<PreferencePageSelection*>(dialog)->setActivePage(page);
        dialog->setActivePage(static_cast<PreferencePage>(page));
        EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::HOTKEYS);
        EXPECT_EQ(dialog->getNavigation()->getActiveButton(),
                  dialog->getEntry(PreferencePage::HOTKEYS));
        EXPECT_TRUE(dialog->getEntry(PreferencePage::HOTKEYS)->isSelected());
        EXPECT_TRUE(log.contains("no page"));
    }
}

TEST_F(PreferenceDlgTest, TheAgreementsLinkOpensTheAddressPageAndThePasswordFormResetsEachTime) {
    // The account gets its address before the login, so that the data the pages request later
    // already contains it.
    editAccount(kEmail, [](kafake::Account& account) {
        kafake::Address address;
        address.street1 = "Hauptstr. 1";
        address.zipCode = "10115";
        address.city = "Berlin";
        address.country = "Deutschland";
        account.address = address;
    });
    setFeature(FeatureId::ONLINE_SERVICE, true);
    login();
    open();
    pressEntry(dialog->getEntry(PreferencePage::AVV));
    ASSERT_TRUE(
        katest::waitFor([this] { return dialog->getCurrentPage() == PreferencePage::AVV; }));
    EXPECT_EQ(dialog->GetTitle(), uiText("PREF_NAV_ACCOUNT"));
    auto* avv = dynamic_cast<AvvPreferencePanel*>(dialog->getPage(PreferencePage::AVV));
    ASSERT_NE(avv, nullptr);
    // The link becomes visible only some time after the page was selected. A click before that
    // would go to whatever lies at its place.
    ASSERT_TRUE(katest::waitFor([avv] { return avv->getAddressLink()->IsShownOnScreen(); }));
    click(avv->getAddressLink());
    EXPECT_TRUE(
        katest::waitFor([this] { return dialog->getCurrentPage() == PreferencePage::ACCOUNT; }));
    EXPECT_EQ(dialog->GetTitle(), uiText("PREF_NAV_ACCOUNT"));
    EXPECT_EQ(dialog->getNavigation()->getActiveButton(),
              dialog->getEntry(PreferencePage::ACCOUNT));

    auto* password = dynamic_cast<ChangePasswordPreferencePanel*>(
        dialog->getPage(PreferencePage::CHANGE_PASSWORD));
    ASSERT_NE(password, nullptr);
    KaTextCtrl* field = password->getNewPasswordField()->getInput();
    // The form's entry is bypassed here, as what counts is the selection itself: choosing the page
    // that is already current must also empty the form.
    dialog->setActivePage(PreferencePage::CHANGE_PASSWORD);
    // The second round shows that the form resets at every selection, not just at the first, and
    // that the emptied field still accepts typing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        typeInto(field, "typed-Passw0rd");
        dialog->setActivePage(PreferencePage::CHANGE_PASSWORD);
        EXPECT_TRUE(field->GetValue().empty()) << "selected again, the form starts anew";
    }
}

// An error has to reach the user exactly once: in the page's banner when the page can show it,
// otherwise in the coordinator's box. The table holds one case of each kind.
TEST_F(PreferenceDlgTest, AFailureThePageShowsInItsBannerIsToldOnce) {
    editAccount(kEmail, [](kafake::Account& account) {
        kafake::Address address;
        address.street1 = "Hauptstr. 1";
        address.zipCode = "10115";
        address.city = "Berlin";
        address.country = "Deutschland";
        account.address = address;
        kafake::Agreement agreement;
        agreement.technicalId = "avv-1";
        agreement.status = "valid";
        agreement.dateContract = "2024-05-01";
        agreement.dataSubjects = "Studierende";
        agreement.dataNature = "Interviews";
        // The agreement starts out valid, so its row offers a cancel button. The first case
        // depends on that button.
        account.agreements = {agreement};
    });
    setFeature(FeatureId::ONLINE_SERVICE, true);
    login();
    open();
    auto* avv = dynamic_cast<AvvPreferencePanel*>(dialog->getPage(PreferencePage::AVV));
    auto* bookings =
        dynamic_cast<BookingsPreferencePanel*>(dialog->getPage(PreferencePage::BOOKINGS));
    ASSERT_NE(avv, nullptr);
    ASSERT_NE(bookings, nullptr);
    struct Case {
        const char* name;
        PreferencePage page;
        std::function<void()> prepare;
        std::function<void()> act;
        /// The banner text the page shows, or null for an error no page shows.
        const char* banner;
    };
    const Case cases[] = {
        {"refused by the service: the agreements page's banner, no box", PreferencePage::AVV,
         [this] {
             // The change is made at the service only, after the page has loaded. The page still
             // offers to cancel an agreement that the service already counts as cancelled, which
             // is how the refusal comes about.
             editAccount(kEmail, [](kafake::Account& a) { a.agreements[0].status = "cancelled"; });
         },
         [this, avv] { click(avv->getRows()[0].cancel); }, "The agreement is already cancelled."},
        {"failed list of bookings: no page shows it, the coordinator's box",
         PreferencePage::BOOKINGS,
         [this] {
             // The fault is added once the page has its data, so the first load succeeds and only
             // the reload started by the case runs into status 500.
             kafake::FaultRule rule;
             rule.route = "bookings";
             rule.fault.status = 500;
             fake->addFault(rule);
         },
         [bookings] { bookings->reloadData(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressEntry(dialog->getEntry(c.page));
        auto* page = dynamic_cast<ServerBackedPreferencePanel*>(dialog->getPage(c.page));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(katest::waitFor(
            [page] { return page->IsShownOnScreen() && page->hasClientDataLoaded(); }));
        if (c.page == PreferencePage::AVV) {
            // Loaded data is not yet a visible button. The rows are checked for being empty and
            // for a missing button before the visibility, as the condition is also evaluated while
            // they are still being built.
            ASSERT_TRUE(katest::waitFor([avv] {
                return !avv->getRows().empty() && avv->getRows()[0].cancel != nullptr &&
                       avv->getRows()[0].cancel->IsShownOnScreen();
            }));
        }
        c.prepare();
        // The count is taken anew for each case, because the error of the first case is already in
        // it. Comparing with zero would let the second case pass at once.
        const int errorsBefore = events->count(RynEvent::KAREC_ERROR);
        std::vector<coordtest::Step> boxes;
        // With a banner expected the list stays empty, so a box that appears as well makes the run
        // fail. This is the check that the error is not told twice.
        if (c.banner == nullptr)
            boxes.push_back(box("the service failed"));
        // The script fails on a box no step expects.
        EXPECT_TRUE(run(std::move(boxes), c.act, [&, this] {
            // The event alone ends the bookings case, but the agreements case also needs the
            // banner with its exact text, since the event may be counted before the page has shown
            // it.
            return events->count(RynEvent::KAREC_ERROR) > errorsBefore &&
                   (c.banner == nullptr ||
                    (avv->getBanner()->IsShown() &&
                     avv->getBanner()->getLabel()->getLabelText() == wxString::FromUTF8(c.banner)));
        }));
        EXPECT_TRUE(dialog->IsShown());
    }
}

// Closing only hides the dialog, and the same object is opened again for the next case. Each way
// of closing must therefore leave it ready to open, with the page it had.
TEST_F(PreferenceDlgTest, ClosingHidesTheDialogWithItsStateKept) {
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"Escape", [this] { sim.Char(WXK_ESCAPE); }},
        {"Ctrl+W", [this] { sim.Char('W', wxMOD_CONTROL); }},
        {"the close box", [this] { dialog->Close(); }},
        {"a click outside",
         [this] {
             const wxPoint outside = main->ClientToScreen(wxPoint(10, 10));
             sim.MouseMove(outside);
             // The pointer's arrival is waited for before the button goes down, or the press could
             // land at the old position and miss the main window. The waits for press and release
             // keep the two from merging in the same way.
             ASSERT_TRUE(katest::waitFor([outside] { return wxGetMousePosition() == outside; }));
             sim.MouseDown();
             ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
             katest::processEvents();
             sim.MouseUp();
             ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
         }},
        {"a move of the parent", [this] { main->Move(main->GetPosition() + wxPoint(7, 3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Beside the main window, so that a click on it is a click outside.
        dialog->setPosition(main->GetScreenRect().GetTopRight() + wxPoint(40, 0), false);
        open();
        // The autosave page is not the one a new dialog starts with, so a close that reset the
        // page would be noticed below.
        dialog->setActivePage(PreferencePage::AUTOSAVE);
        // Escape and Ctrl+W go to the window with the focus, so the focus has to be inside the
        // dialog before they are typed.
        focus(dialog->getEntry(PreferencePage::AUTOSAVE));
        c.close();
        EXPECT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
        EXPECT_EQ(dialog->getCurrentPage(), PreferencePage::AUTOSAVE);
        EXPECT_NE(coordinator().getConnectivityParent(), dialog);
    }
}

TEST_F(PreferenceDlgTest, WhileOpenTheCoordinatorShowsOverItAndSystemWideHotkeysWait) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The suspension is a state of the shared hotkey manager. If it were already set here, the
    // check after opening would prove nothing.
    ASSERT_FALSE(hotkeys->isGlobalHotkeysSuspended());
    open();
    // The coordinator uses this window as the parent for its own dialogs. While the preference
    // dialog is open they must belong to it, and once it is hidden it may no longer serve as a
    // parent.
    EXPECT_EQ(coordinator().getConnectivityParent(), dialog);
    EXPECT_TRUE(hotkeys->isGlobalHotkeysSuspended());
    dialog->close();
    EXPECT_NE(coordinator().getConnectivityParent(), dialog);
    EXPECT_FALSE(hotkeys->isGlobalHotkeysSuspended());
}

// Looks at the hotkeys from outside: X11 lets only one client hold a grab on a key combination, so
// a second client's success or failure tells whether the player holds the key.
TEST_F(PreferenceDlgTest, WhileOpenAnotherClientCanTakeThePlayersSystemWideKeysAndNotOnceClosed) {
    if (std::getenv("WAYLAND_DISPLAY") != nullptr || !WindowHotkeyTarget::isAvailable())
        GTEST_SKIP() << "system-wide key grabs need an X11 display (not Wayland)";
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The player's system-wide keys that are plain function keys, by their X names.
    std::vector<std::string> keys;
    for (const wxString& id : HotkeyPlayerController::globalHotkeyIds()) {
        long code = 0;
        // A hotkey without modifiers is stored as a bare number, so ToLong() fails for one such as
        // "CTRL+SHIFT+ALT+83" and skips it. For F5 the code lies 4 above WXK_F1, which gives "F"
        // and 4 + 1.
        if (hotkeys->getHotkey(id).ToLong(&code) && code >= WXK_F1 && code <= WXK_F24)
            keys.push_back("F" + std::to_string(code - WXK_F1 + 1));
    }
    // Without this check an empty list would make the loop over the keys run zero times and the
    // test pass without having tried a grab.
    ASSERT_NE(std::find(keys.begin(), keys.end(), "F5"), keys.end());
    // The preference is switched on before the controller is made, and the assertion after it
    // confirms that the player really has its keys before another client tries them.
    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, true);
    HotkeyPlayerController player(main);
    ASSERT_TRUE(player.areGlobalHotkeysDefined());
    katest::OtherXClient other;
    ASSERT_TRUE(other.ok());
    struct Phase {
        const char* name;
        std::function<void()> enter;
        bool othersMayGrab;
    };
    const Phase phases[] = {
        {"the dialog closed, before its first opening", [] {}, false},
        {"the dialog open", [this] { open(); }, true},
        {"the dialog closed again", [this] { dialog->close(); }, false},
        {"opened once more", [this] { open(); }, true},
        {"closed with Escape",
         [this] {
             focus(dialog->getEntry(PreferencePage::VIEW));
             sim.Char(WXK_ESCAPE);
             ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
         },
         false},
    };
    // The phases build on one another and cannot be reordered: each one starts from the open or
    // closed dialog that the previous one left. Opening twice shows that the keys are released and
    // taken back every time.
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        phase.enter();
        EXPECT_EQ(hotkeys->isGlobalHotkeysSuspended(), phase.othersMayGrab);
        for (const std::string& key : keys) {
            SCOPED_TRACE(key);
            const bool grabbed = other.grab(key.c_str(), 0);
            EXPECT_EQ(grabbed, phase.othersMayGrab);
            // A successful grab is given back at once. If the other client kept it, the player
            // could not take the key again when the dialog closes, and the next phase would fail
            // for the wrong reason.
            if (grabbed)
                other.ungrab(key.c_str(), 0);
        }
    }
}

TEST_F(PreferenceDlgTest, TheLoginButtonStartsTheLoginOverTheDialogWithoutClosingIt) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    open();
    ASSERT_TRUE(dialog->getLoginButton()->IsShownOnScreen());
    // The two observations are made while the login dialog is open and kept in flags, because
    // after the flow there is no login dialog left whose parent could be asked.
    bool overTheDialog = false;
    bool dialogShown = false;
    EXPECT_TRUE(run(
        {coordtest::on<RynLoginDlg>("login",
                                    [&, this](RynLoginDlg* login) {
                                        overTheDialog = login->GetParent() == dialog;
                                        dialogShown = dialog->IsShown();
                                        typeInto(login->getEmailField(), kEmail);
                                        typeInto(login->getPasswordField(), kPassword);
                                        click(login->getLoginButton());
                                    })},
        [this] { press(dialog->getLoginButton()); }, [this] { return client->isLoggedIn(); }));
    katest::processEvents();
    EXPECT_TRUE(overTheDialog);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(dialog->IsShown()) << "the dialog stays open";
    // The client counts as logged in before the dialog has necessarily handled the event, so the
    // row is waited for. Once it shows, the login button must be gone.
    EXPECT_TRUE(katest::waitFor([this] { return shown(PreferencePage::QUOTA); }));
    EXPECT_FALSE(dialog->getLoginButton()->IsShown());
}

// A dialog that has been opened keeps the size it has on screen when the scale changes. Only the
// limits derived from the scale move: the minimum size and the width of the left panel.
TEST_F(PreferenceDlgTest, ADensityChangeOnceOpenedKeepsTheSizeAndScalesTheMinimumAndTheLeftPanel) {
    EXPECT_EQ(dialog->GetClientSize(), wxSize(950, 19 * 32));
    EXPECT_EQ(dialog->getLeftPanel()->GetMinSize().x, 300);
    open();
    const wxSize opened = dialog->GetSize();
    dialog->scale(2.0, ElementStyle::normal);
    dialog->updateSizes();
    EXPECT_EQ(dialog->GetSize(), opened);
    EXPECT_EQ(dialog->GetMinClientSize().x, 1700);
    // The minimum height is taken from the navigation, which has scaled as well: 19 * 64 = 1216 at
    // factor 2.0. The left panel goes from 300 to 600.
    EXPECT_EQ(dialog->GetMinClientSize().y, dialog->getNavigation()->getHeight());
    EXPECT_EQ(dialog->getLeftPanel()->GetMinSize().x, 600);
    dialog->scale(1.0, ElementStyle::normal);
    dialog->updateSizes();
}

// The dialog and its pages are registered with objects that live longer: the client, the features,
// the preferences, the hotkey manager and the foot switch controller. Each registration has to end
// with the dialog, or the next event would call into freed memory.
TEST_F(PreferenceDlgTest, OnceDestroyedNoEventReachesItOrItsPages) {
    setFeature(FeatureId::ONLINE_SERVICE, true);
    login();
    open();
    dialog->setActivePage(PreferencePage::QUOTA);
    // Confirms that the controller really points to the page while the dialog lives. Otherwise the
    // null check after the destruction could pass without any registration having been undone.
    ASSERT_EQ(
        FootSwitchPrefPanelController::getInstance().getPage(),
        dynamic_cast<FootSwitchPreferencePage*>(dialog->getPage(PreferencePage::TRANSCRIPTION)));
    // This also sets the fixture's pointer to null, so the second call in TearDown() returns at
    // once and nothing is deleted twice.
    destroyDialog();
    EXPECT_EQ(FootSwitchPrefPanelController::getInstance().getPage(), nullptr);
    EXPECT_NE(coordinator().getConnectivityParent(), nullptr);
    EXPECT_FALSE(HotkeyManager::getInstance()->isGlobalHotkeysSuspended());
    // Each of these reached the dialog or a page while it lived (a fault shows under the
    // address sanitizer of the GUI run).
    logout();
    login();
    setFeature(FeatureId::ONLINE_SERVICE, false);
    setFeature(FeatureId::AI_IMPULSE_CREATE, true);
    setFeature(FeatureId::AI_IMPULSE_CREATE, false);
    FootSwitchPrefPanelController::getInstance().setFootSwitch(nullptr);
    mainPrefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "#HH:MM#");
    mainPrefs->ChangePref(PREFID_AUTOSAVE_TIME, "10");
    HotkeyManager::getInstance()->setHotkey(KEYID_SAVE, "CTRL+SHIFT+ALT+83");
    // Puts the default keys back, so that the combination set just above does not stay in the
    // shared hotkey manager. The reset is at the same time one more change that must not reach the
    // destroyed page.
    HotkeyManager::getInstance()->resetToDefaultKeys();
    katest::processEvents();
}

TEST_F(PreferenceDlgTest, ScreenshotOfEveryPage) {
    // Both features and the login are needed so that every page is allowed. With one missing, an
    // account event could lead the dialog back to the view page during the loop.
    setFeature(FeatureId::ONLINE_SERVICE, true);
    setFeature(FeatureId::AI_IMPULSE_CREATE, true);
    login();
    dialog->setPosition(wxPoint(10, 10), false);
    open();
    for (int page = 0; page < PreferenceDlg::PAGE_COUNT; ++page) {
        SCOPED_TRACE(page);
        dialog->setActivePage(PreferencePage(page));
        auto* shownPage = dynamic_cast<PreferencePanel*>(dialog->getPage(PreferencePage(page)));
        ASSERT_NE(shownPage, nullptr);
        ASSERT_TRUE(katest::waitFor([shownPage] { return shownPage->IsShownOnScreen(); }));
        if (auto* backed = dynamic_cast<ServerBackedPreferencePanel*>(shownPage)) {
            // A page is visible before its data has arrived. Without this wait the picture could
            // show an empty page, and it would differ from run to run.
            EXPECT_TRUE(katest::waitFor([backed] { return backed->hasClientDataLoaded(); }));
        }
        ASSERT_TRUE(katest::waitUntilDrawn(shownPage->getHeaderPanel()));
        screenshot(dialog, "preference-dialog-" + std::to_string(page));
    }
}

// Escape has two meanings here, ending a capture and closing the dialog. The test types it twice
// on the same button, once with a capture running and once without, so that only the capture makes
// the difference.
TEST_F(PreferenceDlgTest, EscapeDuringACaptureOnTheHotkeyPageEndsOnlyTheCapture) {
    open();
    dialog->setActivePage(PreferencePage::HOTKEYS);
    KeyPrefCtrl* row = nullptr;
    for (KeyPrefCtrl* ctrl : all<KeyPrefCtrl>(dialog->getPage(PreferencePage::HOTKEYS)))
        if (ctrl->getKey() == KEYID_SAVE)
            row = ctrl;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(katest::waitFor([row] { return row->getButton()->IsShownOnScreen(); }));
    focus(row->getButton());
    row->activate();
    // If the capture had not started, the first Escape would close the dialog and the failure
    // would point to the wrong cause.
    ASSERT_TRUE(row->isCapturing());
    sim.Char(WXK_ESCAPE);
    // The end of the capture is waited for first and the remaining events are handled after it, so
    // that a close triggered by the same key press would have taken place before the dialog is
    // checked.
    ASSERT_TRUE(katest::waitFor([row] { return !row->isCapturing(); }));
    katest::processEvents();
    EXPECT_TRUE(dialog->IsShown()) << "the capture kept the Escape";
    // Without a capture Escape closes the dialog.
    focus(row->getButton());
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
}

} // namespace
