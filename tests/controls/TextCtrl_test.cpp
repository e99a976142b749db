/*
 * Drives a KaTextCtrl in a shown frame with simulated keys and checks its value, undo history,
 * commit events, tool tip and border. The fixture builds the fields, counts the events that reach
 * the panel and offers helpers that wait for the GUI to catch up. A test that types calls make(),
 * then focus(), because simulated keys go to the window that holds the focus, and then reads the
 * counters. The counters are running totals, so a check compares with an earlier count or with the
 * sum so far. The element style is shared by the whole process, so the tests that change it return
 * it to normal.
 */
#include "controls/KaTextCtrl.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/Fonts.h"
#include "gui/GlobalEventManager.h"
#include "gui/ScalingSizerInfo.h"
#include "input/HotkeyManager.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"

#include "ControlsTestSupport.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

namespace {

/// A text field on the panel with a second field to move the focus to, the default hotkeys
/// loaded, and counters of the text events that reach the panel.
class TextCtrlTest : public katest::ControlsFixture {
protected:
    // The directory is a member and therefore exists before this body runs, so its path can be
    // used here.
    TextCtrlTest() {
        HotkeyManager::getInstance()->init(Converter::stdPath2wxstr(dir.path()) + "/");
        other = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(20, 120), wxSize(200, 30));
    }
    // The panel has no sizer in these tests, so position and size are set by hand, and Layout()
    // then places the inner control within the field. Two fields from make() lie on top of each
    // other; they are told apart by focus, not by position.
    KaTextCtrl* make(long style = 0, const wxString& value = wxString()) {
        auto* field = new KaTextCtrl(panel, wxID_ANY, value, style | wxTE_PROCESS_ENTER);
        field->SetSize(wxRect(wxPoint(20, 20), wxSize(300, 34)));
        field->Layout();
        // Skip() lets the event travel on after counting, so the owner's side still sees it as it
        // would without the test.
        field->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            ++textEvents;
            e.Skip();
        });
        // This handler does not call Skip(), which ends the event here. That matters when a test
        // makes several fields: the panel then carries several copies of the handler, yet an Enter
        // event is still counted once. Events from the second field are ignored.
        panel->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& e) {
            if (e.GetEventObject() != other)
                ++enterEvents;
        });
        return field;
    }
    /// Shows the frame and gives the field's inner control the real focus.
    void focus(KaTextCtrl* field) {
        // A window has to be shown before it can take the real focus. The focus may arrive later
        // than the call, hence the wait. A failed ASSERT leaves this helper alone; the calling
        // test goes on.
        show();
        field->setFocus(false);
        ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field->textCtrl; }));
    }
    void moveFocusAway() {
        // The events are processed once more after the focus has moved, so that a commit queued by
        // the focus loss is delivered before the caller reads the counters.
        other->SetFocus();
        ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == other; }));
        katest::processEvents();
    }
    void type(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        katest::processEvents();
    }
    void typeText(KaTextCtrl* field, const wxString& text) {
        // Waits for a character to show up before sending the next, which keeps the order and
        // gives one history step per key. The wait looks for a changed value, so a key that leaves
        // the value as it was would time out.
        for (wxUniChar c : text) {
            const wxString before = field->GetValue();
            sim.Char(static_cast<int>(c.GetValue()));
            ASSERT_TRUE(katest::waitFor([&] { return field->GetValue() != before; }));
        }
        katest::processEvents();
    }
    void undoKey() { type('Z', wxMOD_CONTROL); }
    void redoKey() { type('Y', wxMOD_CONTROL); }

    katest::TempDir dir;
    wxTextCtrl* other;
    int textEvents = 0;
    int enterEvents = 0;
};

TEST_F(TextCtrlTest, UndoAndRedoStepThroughTypedCharacters) {
    KaTextCtrl* field = make();
    focus(field);
    typeText(field, "abc");
    EXPECT_EQ(field->GetValue(), "abc");
    EXPECT_EQ(field->getHistory().GetCommands().GetCount(), 3u);
    // Later compared with the count after undo and redo, which therefore must not add to it.
    const int eventsAfterTyping = textEvents;
    // Commit what was typed so that a change mark left by undo would show.
    type(WXK_RETURN);
    // The mark has to be clear at this point, or the check after the redo steps would prove
    // nothing about undo and redo.
    ASSERT_FALSE(field->isChanged());

    struct Expected {
        const char* value;
        long caret;
    };
    // One step back takes away one character and leaves the caret behind the rest: "abc" becomes
    // "ab" with the caret at 2, then "a" at 1, then empty at 0.
    for (const Expected& e : {Expected{"ab", 2}, Expected{"a", 1}, Expected{"", 0}}) {
        undoKey();
        EXPECT_EQ(field->GetValue(), e.value);
        EXPECT_EQ(field->textCtrl->GetInsertionPoint(), e.caret);
    }
    undoKey();
    EXPECT_EQ(field->GetValue(), "") << "a fourth undo changes nothing";

    // Two of the three undone steps are redone, so the step for "c" is still waiting when the next
    // part begins.
    redoKey();
    EXPECT_EQ(field->GetValue(), "a");
    EXPECT_EQ(field->textCtrl->GetInsertionPoint(), 1);
    redoKey();
    EXPECT_EQ(field->GetValue(), "ab");
    EXPECT_EQ(textEvents, eventsAfterTyping) << "undo and redo emit no text event";
    EXPECT_FALSE(field->isChanged()) << "undo and redo mark nothing changed";
    // Leaving the field would commit a pending change, so an unchanged count of 1 confirms from
    // outside that none was pending.
    moveFocusAway();
    katest::processEvents();
    EXPECT_EQ(enterEvents, 1) << "only the Enter key, no commit on focus loss";

    // Typing after an undo drops the redo steps.
    focus(field);
    field->textCtrl->SetInsertionPointEnd();
    undoKey();
    EXPECT_EQ(field->GetValue(), "a");
    // At this point "a" is applied while "b" and "c" could be redone. Typing "x" discards those
    // two and adds its own step, which leaves the 2 commands counted below and gives the redo key
    // nothing to do.
    typeText(field, "x");
    EXPECT_EQ(field->GetValue(), "ax");
    redoKey();
    EXPECT_EQ(field->GetValue(), "ax");
    EXPECT_EQ(field->getHistory().GetCommands().GetCount(), 2u);
    undoKey();
    EXPECT_EQ(field->GetValue(), "a");
}

TEST_F(TextCtrlTest, CatchesKeysOnlyWhileItsControlHasTheFocus) {
    KaTextCtrl* field = make();
    KaTextCtrl* second = make();
    // The baseline is taken with both fields made but neither focused, so catchers registered
    // elsewhere do not affect the comparison.
    const int idle = GlobalEventManager::size();
    focus(field);
    EXPECT_EQ(GlobalEventManager::size(), idle + 1) << "the focused field catches key-downs";
    focus(second);
    // Had the first field kept its catcher on losing the focus, the count would be idle + 2 here.
    EXPECT_EQ(GlobalEventManager::size(), idle + 1) << "the focus passed on, and the catcher";
    moveFocusAway();
    EXPECT_EQ(GlobalEventManager::size(), idle) << "no field has the focus, none catches keys";

    // The catcher comes back with the focus, and the undo key works again.
    focus(field);
    typeText(field, "ab");
    undoKey();
    EXPECT_EQ(field->GetValue(), "a");
}

TEST_F(TextCtrlTest, PasswordFieldKeepsNoStepsAndSwallowsTheUndoKey) {
    KaTextCtrl* field = make(wxTE_PASSWORD);
    ASSERT_TRUE(field->isPassword());
    focus(field);
    typeText(field, "secret");
    EXPECT_EQ(field->getHistory().GetCommands().GetCount(), 0u);
    int keysReachingControl = 0;
    // wxWidgets runs the handler bound last first, so this one sees a key before the control's own
    // handlers. A count of 0 means the key was consumed before it was sent to the inner control at
    // all.
    field->textCtrl->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        if (e.GetKeyCode() == 'Z')
            ++keysReachingControl;
        e.Skip();
    });
    undoKey();
    EXPECT_EQ(field->GetValue(), "secret");
    EXPECT_EQ(keysReachingControl, 0) << "the undo key is finished before the native control";
    field->reset();
    EXPECT_EQ(field->GetValue(), "");
}

TEST_F(TextCtrlTest, CommitOnFocusLoss) {
    KaTextCtrl* field = make();
    focus(field);
    // setValue() marks the field as changed although nobody typed, so the focus loss that follows
    // commits it.
    field->setValue("set by the program");
    moveFocusAway();
    ASSERT_TRUE(katest::waitFor([this] { return enterEvents == 1; }));

    focus(field);
    field->changeValue("changed quietly");
    moveFocusAway();
    // That an event does not come cannot be waited for, so the queue is emptied and the count
    // compared afterwards.
    katest::processEvents();
    EXPECT_EQ(enterEvents, 1) << "changeValue marks nothing";

    focus(field);
    typeText(field, "q");
    type(WXK_RETURN);
    ASSERT_TRUE(katest::waitFor([this] { return enterEvents == 2; }));
    moveFocusAway();
    katest::processEvents();
    EXPECT_EQ(enterEvents, 2) << "Enter committed, the blur posts nothing";

    focus(field);
    typeText(field, "r");
    // Disabling a field with a pending change commits it at once, without waiting for the focus to
    // leave; this makes the third event.
    field->Enable(false);
    ASSERT_TRUE(katest::waitFor([this] { return enterEvents == 3; }));
    EXPECT_FALSE(field->textCtrl->IsEditable());
    EXPECT_FALSE(field->IsEnabled());
    const int texts = textEvents;
    // wxTextCtrl::SetValue() emits a text event, unlike ChangeValue(), so the unchanged count
    // shows that the field holds the event back while disabled.
    field->textCtrl->SetValue("while disabled");
    EXPECT_EQ(textEvents, texts) << "a disabled field tells its owner nothing";
    moveFocusAway();
    katest::processEvents();
    EXPECT_EQ(enterEvents, 3);
}

TEST_F(TextCtrlTest, AutomaticToolTipOnlyWhenTheValueIsWider) {
    const wxString value = "A value that is measured exactly";
    for (long style : {0L, long(wxTE_PASSWORD)}) {
        KaTextCtrl* field = make(style);
        show();
        field->changeValue(value);
        // The limit is tested to the pixel: a control exactly as wide as the text needs no tool
        // tip, one pixel less and it gets one. A password field stays without in both cases, since
        // the tool tip would show its value in plain text.
        const int width = field->textCtrl->GetTextExtent(value).x;
        field->textCtrl->SetSize(wxSize(width, field->textCtrl->GetSize().y));
        field->updateAutoToolTip();
        EXPECT_EQ(field->textCtrl->GetToolTipText(), "");
        field->textCtrl->SetSize(wxSize(width - 1, field->textCtrl->GetSize().y));
        field->updateAutoToolTip();
        EXPECT_EQ(field->textCtrl->GetToolTipText(), style == 0 ? value : wxString())
            << "style " << style;
        // Removes this round's field before the next is made in the same place.
        field->Destroy();
    }
}

TEST_F(TextCtrlTest, TenKilobyteValueGetsItsToolTipAndWipes) {
    KaTextCtrl* field = make();
    show();
    const wxString big(wxUniChar('w'), 10000);
    // No call of updateAutoToolTip() follows: changeValue() has to refresh the tool tip itself.
    field->changeValue(big);
    EXPECT_EQ(field->textCtrl->GetToolTipText(), big);
    field->wipe();
    EXPECT_EQ(field->GetValue(), "");
}

TEST_F(TextCtrlTest, CtrlASelectsAllAndCtrlShiftADoesNot) {
    KaTextCtrl* field = make(0, "hello world");
    focus(field);
    // Drops any selection first, so that a selection found after the next key could come from that
    // key alone.
    field->textCtrl->SetSelection(0, 0);
    type('A', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_FALSE(field->textCtrl->HasSelection());
    type('A', wxMOD_CONTROL);
    long from = 0, to = 0;
    field->textCtrl->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 11);
    EXPECT_EQ(field->GetValue(), "hello world");
}

/// Holds Alt, types keypad digits, releases Alt (key events delivered to the inner control as
/// the toolkit makes them for the keypad with Num Lock on).
void altKeypad(KaTextCtrl* field, const std::vector<int>& digits) {
    // Builds the key event by hand and hands it to the inner control's handlers directly.
    // ProcessEvent() is synchronous, so the handlers have run when it returns.
    auto send = [field](wxEventType type, int code, int modifiers) {
        wxKeyEvent key(type);
        key.m_keyCode = code;
        key.m_altDown = (modifiers & wxMOD_ALT) != 0;
        key.SetEventObject(field->textCtrl);
        field->textCtrl->GetEventHandler()->ProcessEvent(key);
    };
    send(wxEVT_KEY_DOWN, WXK_ALT, wxMOD_ALT);
    for (int d : digits) {
        // The key codes of the keypad digits follow one another, so adding a digit from 0 to 9
        // gives its key.
        send(wxEVT_KEY_DOWN, WXK_NUMPAD0 + d, wxMOD_ALT);
        send(wxEVT_KEY_UP, WXK_NUMPAD0 + d, wxMOD_ALT);
    }
    // Releasing Alt ends the run of digits, and its event no longer carries the Alt flag.
    send(wxEVT_KEY_UP, WXK_ALT, wxMOD_NONE);
    katest::processEvents();
}

TEST_F(TextCtrlTest, AltKeypadTypesTheCharacterOrNothing) {
    KaTextCtrl* field = make();
    focus(field);
    // The digits are read as one decimal code point: 6, 5 gives 65, which is "A", and 0, 2, 2, 8
    // below gives 228, which is U+00E4.
    altKeypad(field, {6, 5});
    EXPECT_EQ(field->GetValue(), "A");
    EXPECT_EQ(field->getHistory().GetCommands().GetCount(), 1u) << "one undo step";
    altKeypad(field, {0, 2, 2, 8});
    EXPECT_EQ(field->GetValue(), wxString::FromUTF8("A\xC3\xA4"));
    // Zero, a surrogate, beyond the last code point, an overflowing run, a lone digit.
    for (const std::vector<int>& digits : {std::vector<int>{0, 0},
                                           {5, 5, 2, 9, 6},
                                           {1, 1, 1, 4, 1, 1, 2},
                                           {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
                                           {7}}) {
        // 55296 is 0xD800, the first surrogate; 1114112 is 0x110000, one past the last code point;
        // twelve nines do not fit into 32 bits. The value must stay as it is after each run.
        altKeypad(field, digits);
        EXPECT_EQ(field->GetValue(), wxString::FromUTF8("A\xC3\xA4"));
    }
    altKeypad(field, {1, 2, 8, 5, 1, 2}); // U+1F600, outside the basic plane
    EXPECT_EQ(field->GetValue(), wxString::FromUTF8("A\xC3\xA4\xF0\x9F\x98\x80"));
}

TEST_F(TextCtrlTest, ElementStyleChangeReachesTheFontAndTheToolTip) {
    auto& controller = ElementStyleAwarenessController::getInstance();
    ASSERT_EQ(controller.getElementStyle(), ElementStyle::normal);
    // Its destructor also runs when an ASSERT leaves the test early, so the style does not stay
    // small for later tests.
    struct RestoreStyle {
        ~RestoreStyle() {
            ElementStyleAwarenessController::getInstance().changeElementStyle(
                ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
        }
    } restore;

    const wxString value = "A value measured in the normal and in the small font";
    KaTextCtrl* field = make(0, value);
    show();
    EXPECT_EQ(field->textCtrl->GetFont().GetPointSize(), 11);
    wxFont small = field->textCtrl->GetFont();
    small.SetPointSize(10);
    const int normalWidth = field->textCtrl->GetTextExtent(value).x;
    int smallWidth = 0;
    // Passing a font measures the text in it without setting it on the control.
    field->textCtrl->GetTextExtent(value, &smallWidth, nullptr, nullptr, nullptr, &small);
    ASSERT_LT(smallWidth, normalWidth);
    // The inner control exactly as wide as the value in the small font.
    const int padding = field->GetSize().x - field->textCtrl->GetSize().x;
    field->SetSize(wxSize(smallWidth + padding, field->GetSize().y));
    field->Layout();
    ASSERT_EQ(field->textCtrl->GetSize().x, smallWidth);
    field->updateAutoToolTip();
    EXPECT_EQ(field->textCtrl->GetToolTipText(), value);

    // The width stays the same while the font shrinks from 11 to 10 points, so the value now just
    // fits and the tool tip must go without a call from the test.
    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    EXPECT_EQ(field->textCtrl->GetFont().GetPointSize(), 10);
    EXPECT_EQ(field->textCtrl->GetToolTipText(), "") << "the field redid its tool tip";

    controller.changeElementStyle(ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    EXPECT_EQ(field->textCtrl->GetFont().GetPointSize(), 11);
    EXPECT_EQ(field->textCtrl->GetToolTipText(), value);

    EXPECT_TRUE(field->isAutoUpdateEnabled());
}

TEST_F(TextCtrlTest, VerticalBorderBaseUpdatesItsOneScalingRecord) {
    KaTextCtrl* field = make();
    wxSizerItem* item = field->GetSizer()->GetItem(field->textCtrl);
    ASSERT_NE(item, nullptr);
    // Counted before the first change; a call that added a record instead of updating the existing
    // one would raise it.
    const std::size_t records = field->countScalableBorderItems();
    for (int base : {7, 2}) {
        field->setVerticalBorderBase(BaseSize<int>(base));
        EXPECT_EQ(field->countScalableBorderItems(), records) << "base " << base;
        auto* info = dynamic_cast<ScalingSizerInfo*>(item->GetUserData());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getSize().get(ElementStyle::normal), base);
        EXPECT_EQ(item->GetBorder(), scale(base, field->determineScale()));
    }
    // The one record follows a style change with the newest base.
    field->setVerticalBorderBase(BaseSize<int>(6).xsmall(3));
    EXPECT_EQ(field->countScalableBorderItems(), records);
    auto& controller = ElementStyleAwarenessController::getInstance();
    controller.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    // The scale is asked for again after the style change, since it may differ from the one
    // before. The base is now 3, the value given for xsmall, and goes back to 6 with the normal
    // style.
    EXPECT_EQ(item->GetBorder(), scale(3, field->determineScale()));
    controller.changeElementStyle(ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
    EXPECT_EQ(item->GetBorder(), scale(6, field->determineScale()));
}

} // namespace
