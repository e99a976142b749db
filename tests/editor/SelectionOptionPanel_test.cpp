// The bar beside a selection in a real editor window: where it goes, which of its controls and
// separators show, the AI menu's items and rows over login, maintenance, the word limit and AI
// comments, the keyboard, and the online service's facts changing on other threads.
#include "editor/SelectionOptionPanel.h"

#include "EditorFixture.h"
#include "FakeOnlineFacts.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "dialogs/KaMenuPopup.h"
#include "dropdowns/PersonsDropDownCtrl.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/PassageHandles.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedOption.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using katest::FakeFacts;

// The tests expect a memo button and a play button in the bar, so the style allows memos and
// playback on top of the base bits.
constexpr int SELECTION_OPTION_PANEL_STYLE =
    0x434 | EDITOR_STYLE_ALLOW_MEMOS | EDITOR_STYLE_ALLOW_PLAYBACK;

// Holds one editor with three paragraphs and its bar, in analysis mode with both AI features on. A
// test changes the selection, the mode or the fake facts, lets the editor paint or the event loop
// run, and then reads the state of the bar's controls.
class SelectionOptionPanelTest : public katest::EditorFixture {
protected:
    // The order matters: texts, language, facts, modes and features are all in place before
    // makeEditor creates the bar. ANALYSIS is set for each test here, so a test that leaves early
    // in TRANSCRIPTION does not pass that mode on to the next one of this fixture.
    void SetUp() override {
        EditorFixture::SetUp();
        // The bar takes its texts when it is made.
        registerUiTextTables();
        Inits::setLanguage();
        // The menu tests compare tooltips with this text and take an empty tooltip to mean that no
        // reason is given. If the table were missing, both would be empty and the comparisons
        // would prove nothing.
        ASSERT_FALSE(uiText("AI_MENU_LOGIN_REQUIRED").empty());
        facts = std::make_shared<FakeFacts>();
        OnlineServiceFacts::install(facts);
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(ANALYSIS);
        // The AI button shows only while at least one of these two features has something to
        // offer, so both are on before the editor is made.
        FeatureController::getInstance()->enableFeature(FeatureId::AI_IMPULSE_CREATE);
        FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
        editor = makeEditor(SELECTION_OPTION_PANEL_STYLE);
        frame->SetClientSize(700, 400);
        ASSERT_TRUE(show());
        text = makeText(u"T", katest::paragraphs({u"Short one.",
                                                  u"A paragraph of short words that wraps: a b c "
                                                  u"d e f g h i j k l m n o p q r s t u v w x y "
                                                  u"z a b c d e f g h i j k l m n o p q r s t u "
                                                  u"v w x y z a b c d e f g h i j k l m n o p q "
                                                  u"r s t u v w x y z a b c d e f g h i j k l m "
                                                  u"n o p q r s t u v w x y z.",
                                                  u"The last paragraph."}));
        fill(editor, text);
        panel = editor->getSelectionOptionPanel();
        ASSERT_TRUE(panel);
    }
    // The facts, the features and the modes are process-wide, so what SetUp installed and enabled
    // is taken back before the base fixture goes down.
    void TearDown() override {
        OnlineServiceFacts::install(nullptr);
        FeatureController::getInstance()->disableFeature(FeatureId::AI_IMPULSE_CREATE);
        FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_CREATE);
        EditorFixture::TearDown();
    }
    /// The range becomes the active selection and the editor paints; true when the bar shows.
    bool select(const Range& range) {
        // Old selections are cleared first so that the new range is the only one, and
        // selectCurrentSelection then makes it the active one. The range applies to the member
        // text, so a test that fills the editor with another text must also assign that member.
        EditorModel& model = editor->getModel();
        model.clearSelections();
        model.addSelection(text, range);
        model.selectCurrentSelection();
        return repaint();
    }
    // Update paints at once instead of waiting for the loop, and processEvents then runs whatever
    // the paint queued. Only after both is the visibility of the bar read, so a caller sees the
    // settled state.
    bool repaint() {
        editor->Refresh(false);
        editor->Update();
        katest::processEvents();
        return panel->IsShown();
    }
    /// The last position on the line of the position (its caret rectangle on the same line).
    int lineEndOf(int position) {
        Block* block =
            Block::getBlockOnPos(position, text.get(), editor->getModel().getStartBlock());
        const int y = block->getCaretRectOn(position).y;
        int end = position;
        while (end + 1 < block->getEnd() && block->getCaretRectOn(end + 1).y == y)
            ++end;
        return end;
    }
    // The menu's items and rows are layout elements, not windows. Their own display flag is asked,
    // which lets the tests check them while the menu is closed.
    static bool shown(const LayoutSupport* element) { return element->isDisplayed(); }

    // Shared with OnlineServiceFacts, so a test changes what the service reports by writing to
    // these fields. Once another object is installed, writes here no longer reach the bar.
    std::shared_ptr<FakeFacts> facts;
    Editor* editor = nullptr;
    SelectionOptionPanel* panel = nullptr;
    std::shared_ptr<Text> text;
};

// Goes through the states in which the bar must stay away: new, without a selection, after the
// selection is cleared, and with a selection that holds no word.
TEST_F(SelectionOptionPanelTest, HiddenUntilASelectionIsLaidOut) {
    EXPECT_FALSE(panel->IsShown()) << "hidden after construction";
    EXPECT_FALSE(repaint()) << "no selection";
    EXPECT_TRUE(select(Range(0, 5)));
    editor->getModel().clearSelections();
    EXPECT_FALSE(repaint()) << "the selection gone";
    // "Short" takes positions 0 to 4, so the range of length 1 at position 5 holds just the blank
    // before "one.". The selection exists here, yet the bar stays hidden.
    EXPECT_FALSE(select(Range(5, 1))) << "a selection of a blank only";
    EXPECT_TRUE(panel->getFocusableControls().empty()) << "a hidden bar offers no control";
}

// Tries the three places in order of preference: right of the selection end, below it when the
// right side is too narrow, and above it when the window has no room below either.
TEST_F(SelectionOptionPanelTest, PlacedBesideTheSelectionEnd) {
    // "Short one." fills positions 0 to 9 and its paragraph character is at 10, so the wrapping
    // paragraph starts at 11.
    const int longStart = 11;
    struct Case {
        const char* name;
        int clientHeight;
        bool atLineEnd; // the selection ends at the right edge of its line
        const char* where;
    };
    const std::vector<Case> cases = {
        {"room on the right", 400, false, "right"},
        {"near the right edge", 400, true, "below"},
        {"near the right edge and the bottom", 60, true, "above"},
    };
    // With the speakers shown the bar is wider than the room the text leaves at its right.
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->SetClientSize(700, c.clientHeight);
        frame->Layout();
        katest::processEvents();
        // Starts each case from the top, so that a scroll position left by the case before does
        // not move the selection end.
        editor->scroll(0);
        // Without the line end the selection is eight characters, positions 11 to 18, and ends
        // near the left edge. With it, the selection reaches the last caret position on the first
        // wrapped line, where the bar no longer fits on the right.
        const int end = c.atLineEnd ? lineEndOf(longStart) : longStart + 8;
        ASSERT_TRUE(select(Range(longStart, end - longStart)));
        // The bar is placed by the caret rectangle at the end of the selection, so the
        // expectations below are measured from it and not from the start.
        const CoreRect caret = editor->getModel().getPassageHandler()->getEndCaretRect();
        const wxRect bar = panel->GetRect();
        const int s = bar.x - caret.x; // the button space when right of the end
        if (std::string(c.where) == "right") {
            EXPECT_GT(s, 0);
            EXPECT_EQ(bar.y, caret.y) << "top-aligned with the end's line";
            EXPECT_LE(bar.GetRight(), editor->GetClientSize().x);
        } else {
            // GetRight gives the last pixel inside the rectangle, hence the added 1: a bar at x
            // 100 with width 50 has GetRight 149 and touches a caret at 150.
            EXPECT_EQ(bar.GetRight() + 1, caret.x) << "its right edge at the selection end";
            if (std::string(c.where) == "below") {
                EXPECT_GT(bar.y, caret.y + caret.height);
            } else {
                EXPECT_LT(bar.GetBottom(), caret.y);
            }
        }
    }
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
}

// Checks the rule first as a plain function over the four visibilities, then in the real bar in
// both modes.
TEST_F(SelectionOptionPanelTest, SeparatorsBetweenTheShownControls) {
    struct Case {
        bool persons, memo, ai, play;
        // One separator follows each of speakers, memo and AI. It shows only when its own control
        // shows and some control after it does too. With memo and play alone, only the second
        // shows; with speakers alone, none does, as nothing follows them.
        std::array<bool, 3> separators;
    };
    const std::vector<Case> cases = {
        {true, true, true, true, {true, true, true}},
        {false, false, true, true, {false, false, true}},
        {true, false, false, true, {true, false, false}},
        {true, false, false, false, {false, false, false}},
        {false, true, false, false, {false, false, false}},
        {false, true, true, false, {false, true, false}},
        {false, true, false, true, {false, true, false}},
        {true, true, false, false, {true, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            SelectionOptionPanel::determineSeparatorVisibility(c.persons, c.memo, c.ai, c.play),
            c.separators)
            << c.persons << c.memo << c.ai << c.play;

    // In the window, analysis mode: no speakers; memo, AI and play with separators 2 and 3.
    ASSERT_TRUE(select(Range(0, 5)));
    EXPECT_FALSE(panel->getPersonsDropDown()->IsShown());
    EXPECT_TRUE(panel->getMemoButton()->IsShown());
    EXPECT_TRUE(panel->getAiButton()->IsShown());
    EXPECT_TRUE(panel->getPlayButton()->IsShown());
    // getSeparator counts from 0, so index 0 stands after the speakers, 1 after the memo button
    // and 2 after the AI button.
    EXPECT_FALSE(panel->getSeparator(0)->IsShown());
    EXPECT_TRUE(panel->getSeparator(1)->IsShown());
    EXPECT_TRUE(panel->getSeparator(2)->IsShown());
    // Transcription mode: speakers, memo and play, never the AI button.
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    // The mode is global and the selection has not changed, so a repaint alone must be enough for
    // the bar to take up the new mode.
    ASSERT_TRUE(repaint());
    EXPECT_TRUE(panel->getPersonsDropDown()->IsShown());
    EXPECT_FALSE(panel->getAiButton()->IsShown());
    EXPECT_TRUE(panel->getSeparator(0)->IsShown());
    EXPECT_TRUE(panel->getSeparator(1)->IsShown());
    EXPECT_FALSE(panel->getSeparator(2)->IsShown());
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
}

// Checks both menu items and all information rows for each mix of login, service state and range.
// A missing login hides every other reason, maintenance comes before an AI comment in the range,
// and an AI comment blocks the impulse item only.
TEST_F(SelectionOptionPanelTest, AIMenuStates) {
    // 601 server words: "[1]" and 600 words.
    kastr many;
    // Gives 600 single letters with a blank between them, 1199 characters in all. The first has no
    // blank before it, so the paragraph starts with a word.
    for (int i = 0; i < 600; ++i)
        many += i ? u" w" : u"w";
    frame->SetClientSize(1400, 1000);
    frame->Layout();
    const kastr head = u"tail words here";
    text = makeText(u"Long", head + PAR_CHAR + many);
    fill(editor, text);
    const int tail = 0;
    // The head has 15 characters and is followed by the paragraph character, so the long paragraph
    // starts at 16. The range covers the whole of it.
    const Range tooLong(static_cast<int>(head.size()) + 1, static_cast<int>(many.size()));
    // The AI comment covers positions 9 to 12. The range "tail words" covers 0 to 9 and so meets
    // it in one character, the smallest overlap there is, while "tail" covers 0 to 3 and stays
    // clear.
    PassageRegistry::insert(
        std::shared_ptr<Comment>(std::make_shared<AIComment>(text, Range(tail + 9, 4))));
    const Range overlapping(tail, 10); // "tail words", its last character in the AI comment
    const Range plain(tail, 4);

    const wxString login = uiText("AI_MENU_LOGIN_REQUIRED");
    const wxString maintenance = uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE");
    const wxString limit = SelectionOptionPanel::formatAiImpulseLimitExceededText(600);
    using S = ServiceAvailability;
    using Row = SelectionOptionPanel::InfoRow;
    // An item can be disabled with an empty tip: that is the AI comment case, where neither a
    // tooltip nor a row gives a reason.
    struct Item {
        bool enabled;
        wxString tip;
    };
    struct Case {
        const char* name;
        bool loggedIn;
        S query, dialog;
        Range range;
        Item impulse, dialogItem;
        // Login has one row for both items, while maintenance and the limit have a row per item.
        // The limit case therefore lists two rows and the case without a login just one.
        std::vector<Row> rows; // the information rows shown
    };
    const std::vector<Case> cases = {
        {"logged in", true, S::AVAILABLE, S::AVAILABLE, plain, {true, ""}, {true, ""}, {}},
        {"not logged in",
         false,
         S::AVAILABLE,
         S::AVAILABLE,
         plain,
         {false, login},
         {false, login},
         {Row::LOGIN_REQUIRED}},
        {"the dialog service in maintenance",
         true,
         S::AVAILABLE,
         S::UNAVAILABLE,
         plain,
         {true, ""},
         {false, maintenance},
         {Row::DIALOG_MAINTENANCE}},
        {"the query service in maintenance",
         true,
         S::UNAVAILABLE,
         S::AVAILABLE,
         plain,
         {false, maintenance},
         {true, ""},
         {Row::IMPULSE_MAINTENANCE}},
        {"maintenance while not logged in tells of the login only",
         false,
         S::UNAVAILABLE,
         S::UNAVAILABLE,
         plain,
         {false, login},
         {false, login},
         {Row::LOGIN_REQUIRED}},
        {"the limit exceeded",
         true,
         S::AVAILABLE,
         S::AVAILABLE,
         tooLong,
         {false, limit},
         {false, limit},
         {Row::IMPULSE_LIMIT, Row::DIALOG_LIMIT}},
        {"an AI comment met",
         true,
         S::AVAILABLE,
         S::AVAILABLE,
         overlapping,
         {false, ""},
         {true, ""},
         {}},
        {"an AI comment met in maintenance",
         true,
         S::UNAVAILABLE,
         S::AVAILABLE,
         overlapping,
         {false, maintenance},
         {true, ""},
         {Row::IMPULSE_MAINTENANCE}},
    };
    const std::vector<Row> allRows = {Row::IMPULSE_MAINTENANCE, Row::IMPULSE_LIMIT,
                                      Row::DIALOG_MAINTENANCE, Row::DIALOG_LIMIT,
                                      Row::LOGIN_REQUIRED};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The facts change here without a call to notifyChanged, so the case relies on the new
        // selection and its paint to make the menu read them again.
        facts->loggedIn = c.loggedIn;
        facts->query = c.query;
        facts->dialog = c.dialog;
        ASSERT_TRUE(select(c.range));
        ASSERT_TRUE(panel->getAiButton()->IsShown());
        EXPECT_TRUE(shown(panel->getImpulseItem()));
        EXPECT_TRUE(shown(panel->getDialogItem()));
        EXPECT_EQ(panel->getImpulseItem()->isEnabled(), c.impulse.enabled);
        EXPECT_EQ(panel->getImpulseItem()->getToolTip(), c.impulse.tip);
        EXPECT_EQ(panel->getDialogItem()->isEnabled(), c.dialogItem.enabled);
        EXPECT_EQ(panel->getDialogItem()->getToolTip(), c.dialogItem.tip);
        // Walks through all five rows and not only the expected ones, so a row left over from the
        // case before fails too.
        for (Row row : allRows) {
            const bool expected = std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
            EXPECT_EQ(shown(panel->getInfoRow(row)), expected) << "row " << static_cast<int>(row);
        }
        if (std::find(c.rows.begin(), c.rows.end(), Row::IMPULSE_LIMIT) != c.rows.end()) {
            // The row shows the same formatted sentence as the tooltip, including the number 600.
            EXPECT_EQ(panel->getInfoRow(Row::IMPULSE_LIMIT)->getOption()->getDetails(), limit);
        }
        EXPECT_FALSE(shown(panel->getLoginButton())) << "no login flow yet";
    }
}

// The login row depends on the login state alone, while the button also needs a login flow that it
// can start.
TEST_F(SelectionOptionPanelTest, LoginButtonOnlyWithALoginFlow) {
    facts->loggedIn = false;
    ASSERT_TRUE(select(Range(0, 5)));
    EXPECT_TRUE(shown(panel->getInfoRow(SelectionOptionPanel::InfoRow::LOGIN_REQUIRED)));
    EXPECT_FALSE(shown(panel->getLoginButton()));
    facts->loginFlow = true;
    // No selection or repaint follows, so the notification by itself must update the menu.
    // processEvents is needed because the update runs from the event loop.
    OnlineServiceFacts::notifyChanged();
    katest::processEvents();
    EXPECT_TRUE(shown(panel->getLoginButton()));
    // The event goes straight to the bar with the button's id, so the handler runs before
    // ProcessEvent returns and the menu need not be open.
    wxCommandEvent press(wxEVT_BUTTON, SelectionOptionPanel::ID_LOGIN);
    panel->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(facts->loginRequests, 1);
    // Logged in: the login entries go.
    facts->loggedIn = true;
    OnlineServiceFacts::notifyChanged();
    katest::processEvents();
    EXPECT_FALSE(shown(panel->getLoginButton()));
    EXPECT_FALSE(shown(panel->getInfoRow(SelectionOptionPanel::InfoRow::LOGIN_REQUIRED)));
}

// The editor's setters must update the bar themselves: between the calls there is neither a paint
// nor a run of the event loop. With both kinds off the AI button goes too, and it returns when
// they are on again.
TEST_F(SelectionOptionPanelTest, SwitchingImpulsesOffHidesTheirItemAtOnce) {
    ASSERT_TRUE(select(Range(0, 5)));
    ASSERT_TRUE(shown(panel->getImpulseItem()));
    editor->setAiImpulseCreationEnabled(false);
    EXPECT_FALSE(shown(panel->getImpulseItem())) << "without a paint";
    EXPECT_TRUE(shown(panel->getDialogItem()));
    editor->setAiDialogCreationEnabled(false);
    EXPECT_FALSE(panel->getAiButton()->IsShown()) << "nothing left to offer";
    editor->setAiImpulseCreationEnabled(true);
    editor->setAiDialogCreationEnabled(true);
    EXPECT_TRUE(panel->getAiButton()->IsShown());
}

TEST_F(SelectionOptionPanelTest, MemoButtonFollowsTheMemoRule) {
    ASSERT_TRUE(select(Range(0, 5)));
    EXPECT_TRUE(panel->getMemoButton()->IsShown());
    // The lock covers positions 3 to 6 and the selection 0 to 4, so they share 3 and 4. A partial
    // overlap is enough to forbid a memo.
    CommentRangeLock lock(text->getId(), Range(3, 4));
    DataLockRegistry::getInstance().addLocks({&lock});
    repaint();
    EXPECT_FALSE(editor->canCreateMemo());
    EXPECT_FALSE(panel->getMemoButton()->IsShown()) << "an AI answer streams into the range";
    // The registry is shared by the whole process, so the lock is released here, which also shows
    // that the button comes back after a repaint.
    DataLockRegistry::getInstance().releaseLocksInConflict(lock);
    repaint();
    EXPECT_TRUE(panel->getMemoButton()->IsShown());
}

// First checks which keys lead from the editor into the bar, then the cycle among the bar's
// controls and the way back.
TEST_F(SelectionOptionPanelTest, KeyboardCyclesAndEscapeReturns) {
    // The plain Tab alone moves into the bar.
    ASSERT_TRUE(select(Range(0, 5)));
    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return editor->hasEditorFocus(); }));
    struct KeyCase {
        int code;
        int modifiers;
        bool takes;
    };
    // The refused keys come first because a key that is taken moves the focus into the bar. Tab
    // with Shift, Control or Alt is refused, and the Tab of the number pad counts as a plain Tab.
    const std::vector<KeyCase> keys = {
        {WXK_TAB, wxMOD_SHIFT, false},   {WXK_TAB, wxMOD_CONTROL, false},
        {WXK_TAB, wxMOD_ALT, false},     {'A', wxMOD_NONE, false},
        {WXK_RETURN, wxMOD_NONE, false}, {WXK_NUMPAD_TAB, wxMOD_NONE, true},
        {WXK_TAB, wxMOD_NONE, true},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.code);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = k.code;
        key.m_shiftDown = (k.modifiers & wxMOD_SHIFT) != 0;
        key.m_controlDown = (k.modifiers & wxMOD_CONTROL) != 0;
        key.m_altDown = (k.modifiers & wxMOD_ALT) != 0;
        EXPECT_EQ(editor->focusSelectionOptionPanelByKey(key), k.takes);
    }
    const std::vector<wxWindow*> controls = panel->getFocusableControls();
    // Analysis mode shows no speakers, so three controls remain and the cycle runs over the
    // indices 0, 1 and 2.
    ASSERT_EQ(controls.size(), 3u) << "memo, AI and play";
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == controls[0]; }));

    // Hands the key directly to the bar's handler with the currently focused window as its source.
    // The focus must have settled before each press, which the wait in the check before it
    // ensures.
    const auto press = [&](int code, bool shift) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.m_shiftDown = shift;
        key.SetEventObject(wxWindow::FindFocus());
        panel->onCharHook(key);
        katest::processEvents();
    };
    // Waits instead of asking once, since a focus change may take effect only after some events
    // have been handled.
    const auto focused = [&](wxWindow* w) {
        return katest::waitFor([&] { return wxWindow::FindFocus() == w; });
    };
    press(WXK_TAB, false);
    EXPECT_TRUE(focused(controls[1]));
    press(WXK_TAB, false);
    EXPECT_TRUE(focused(controls[2]));
    press(WXK_TAB, false);
    EXPECT_TRUE(focused(controls[0])) << "Tab wraps from the last to the first";
    press(WXK_TAB, true);
    EXPECT_TRUE(focused(controls[2])) << "Shift+Tab wraps from the first to the last";
    press(WXK_ESCAPE, false);
    EXPECT_TRUE(katest::waitFor([&] { return editor->hasEditorFocus(); }))
        << "Escape gives the focus back to the editor";
}

// A notification on another thread must not touch the controls there; it queues an update for the
// event loop. The three parts check that delay, that the facts are read when the update runs, and
// that a queued update may outlive its bar.
TEST_F(SelectionOptionPanelTest, FactsFromAWorkerReachTheMenuThroughTheEventLoop) {
    ASSERT_TRUE(select(Range(0, 5)));
    ASSERT_TRUE(panel->getDialogItem()->isEnabled());
    std::thread worker([this] {
        facts->dialog = ServiceAvailability::UNAVAILABLE;
        OnlineServiceFacts::notifyChanged();
    });
    // Joining first makes sure the notification has been sent, so the item still being enabled on
    // the next line shows that the update is waiting and not that the worker is late.
    worker.join();
    EXPECT_TRUE(panel->getDialogItem()->isEnabled()) << "nothing changes before the loop runs";
    katest::processEvents();
    EXPECT_FALSE(panel->getDialogItem()->isEnabled());
    EXPECT_TRUE(shown(panel->getInfoRow(SelectionOptionPanel::InfoRow::DIALOG_MAINTENANCE)));

    // The facts replaced on a worker while an update waits: the update reads the new ones.
    auto replacement = std::make_shared<FakeFacts>();
    // Only the replacement says that nobody is logged in. The login tooltip can appear only if the
    // update reads the facts when it runs and not when it was queued.
    replacement->loggedIn = false;
    std::thread installer([&] {
        facts->dialog = ServiceAvailability::AVAILABLE;
        OnlineServiceFacts::notifyChanged();
        OnlineServiceFacts::install(replacement);
    });
    installer.join();
    katest::processEvents();
    EXPECT_EQ(panel->getDialogItem()->getToolTip(), uiText("AI_MENU_LOGIN_REQUIRED"));

    // An update queued for a bar destroyed meanwhile is dropped; a live one still gets its own.
    Editor* second = makeEditor(SELECTION_OPTION_PANEL_STYLE);
    // Runs the events left from making the second editor now, so that the notification below is
    // what the later run has to deliver.
    katest::processEvents();
    fill(second, text);
    replacement->loggedIn = true;
    std::thread late([] { OnlineServiceFacts::notifyChanged(); });
    late.join();
    frame->GetSizer()->Detach(second);
    // The order is the point: the notification is sent while both bars exist, the second editor is
    // deleted, and only then does the loop run. The first bar must still take the update and lose
    // its login tooltip.
    delete second;
    katest::processEvents();
    EXPECT_EQ(panel->getDialogItem()->getToolTip(), wxString());
    EXPECT_TRUE(panel->getDialogItem()->isEnabled());
}

// The speakers show only in transcription mode. Anna has positions 0 to 10 and Ben everything from
// 11 on, so the range starting at 12 must give Ben and the one starting at 2 Anna.
TEST_F(SelectionOptionPanelTest, SpeakersSelectThePersonAtTheRangeStart) {
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    auto anna = std::make_shared<Person>(u"Anna", text, project);
    PersonRegistry::insert(anna, text, -1, false);
    auto ben = std::make_shared<Person>(u"Ben", text, project);
    PersonRegistry::insert(ben, text, -1, false);
    PassageRegistry::insert(
        PassageRegistry::createMetaInfoRange(
            text, Range(0, 11), MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project)),
        false);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                text, Range(11, text->getContentLength() - 11),
                                MetaInfoRegistry::createAndInsertPersonMetaInfo(ben, project)),
                            false);
    PersonsDropDownCtrl* persons = panel->getPersonsDropDown();
    ASSERT_TRUE(select(Range(12, 5)));
    ASSERT_TRUE(persons->IsShown());
    ASSERT_TRUE(persons->getSelectedOption());
    EXPECT_EQ(persons->getSelectedOption()->getTitle(), "Ben");
    ASSERT_TRUE(select(Range(2, 3)));
    ASSERT_TRUE(persons->getSelectedOption());
    EXPECT_EQ(persons->getSelectedOption()->getTitle(), "Anna");
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
}

// Opens the real menu with a click in both login states, checks that it is painted and stays open,
// and saves the pictures as test artifacts.
TEST_F(SelectionOptionPanelTest, Screenshots) {
    ASSERT_TRUE(select(Range(11, 20)));
    katest::saveScreenshot(frame, "selection-option-panel");
    KaMenuPopup* menu = panel->getAiMenu();
    for (const bool loggedIn : {true, false}) {
        facts->loggedIn = loggedIn;
        // The new login state is not announced by notifyChanged; this repaint makes the bar read
        // it before the menu opens.
        ASSERT_TRUE(repaint());
        // The AI button is the menu's trigger.
        wxUIActionSimulator sim;
        katest::clickAt(sim, katest::centreOf(panel->getAiButton()));
        ASSERT_TRUE(katest::waitFor([&] { return menu->IsShown(); }));
        katest::processEvents();
        // The menu shows its login row's text in the light grey of details when not logged
        // in; in both states the impulse item's "AI" in the AI colour.
        EXPECT_TRUE(katest::waitForScreen(menu, [](const wxImage& image) {
            return katest::countNear(image, wxRect(0, 0, image.GetWidth(), image.GetHeight()),
                                     AI_WORD_CLR, 30) > 10;
        })) << "the open menu is painted";
        // The editor repaints (the caret blinks) while the menu is open: the menu stays.
        editor->Refresh(false);
        editor->Update();
        katest::processEvents();
        EXPECT_TRUE(menu->IsShown()) << "a repaint of the editor keeps the menu open";
        // What the display shows now (a repaint forced by the screenshot helper would close
        // the popup as a hierarchy change).
        katest::screenImage(menu->GetScreenRect())
            .SaveFile(
                (katest::artifactDir() / (loggedIn ? "selection-option-ai-menu-logged-in.png"
                                                   : "selection-option-ai-menu-not-logged-in.png"))
                    .string(),
                wxBITMAP_TYPE_PNG);
        EXPECT_EQ(shown(panel->getInfoRow(SelectionOptionPanel::InfoRow::LOGIN_REQUIRED)),
                  !loggedIn);
        menu->close();
        // The next pass also waits for the menu to show. Were the old popup still up, that wait
        // would end at once and not prove that the click opened it.
        ASSERT_TRUE(katest::waitFor([&] { return !menu->IsShown(); }));
    }
}

} // namespace
