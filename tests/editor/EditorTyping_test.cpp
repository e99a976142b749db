// Typing in a real editor window: key events sent to the editor (as the toolkit delivers them:
// key down, then the character when the key was passed on, then key up), the real pointer and
// keyboard through the toolkit's simulator and xdotool, the shell's undo right after typing.
#include "EditorFixture.h"
#include "commands/CommandStack.h"
#include "common/focused_window.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "data/Mnemonics.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editor/EditorSyncController.h"
#include "editorcore/EditorModel.h"
#include "gui/Fonts.h"
#include "input/HotkeyManager.h"
#include "managers/presets/MnemonicPresets.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/process.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Counts the editor actions it is connected to.
struct Counter {
    // Points at an int on the test's stack. The counter and its int are declared before the
    // connection in both tests that use it, so the connection is destroyed first and cannot call
    // into a dead counter.
    int* count;
    SlotResult on(EditorActionSlotData) {
        ++*count;
        return SlotResult::NEXT_SLOT;
    }
};

/// Counts the timer events that reach one window (the editor owns its timers).
class TimerEventCounter : public wxEventFilter {
public:
    explicit TimerEventCounter(wxEvtHandler* owner) : owner(owner) {
        // Filters are global to the application: from here on the object sees the events of all
        // windows, which is why FilterEvent has to compare the owner.
        wxEvtHandler::AddFilter(this);
    }
    ~TimerEventCounter() override { wxEvtHandler::RemoveFilter(this); }
    // A copy would not be registered as a filter, yet its destructor would try to remove it, so
    // copying is ruled out.
    TimerEventCounter(const TimerEventCounter&) = delete;
    TimerEventCounter& operator=(const TimerEventCounter&) = delete;
    // Returns Event_Skip on both paths, so counting does not change how an event is handled
    // afterwards.
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_TIMER)
            return Event_Skip;
        // The cast is valid because the event type was checked just above.
        const wxTimer& timer = static_cast<wxTimerEvent&>(event).GetTimer();
        if (timer.GetOwner() == owner) {
            ++count;
            if (timer.GetId() == Editor::CARET_TIMER_ID)
                ++caret;
        }
        return Event_Skip;
    }
    // All timer events of the owner, caret ticks included; caret below is the part of them with
    // the caret timer's id. A test that expects silence looks at this one.
    int count = 0;
    int caret = 0;

private:
    wxEvtHandler* owner;
};

class EditorTypingTest : public katest::EditorFixture {
protected:
    // Runs once for the whole suite, before the first editor exists, because the tests send
    // hotkeys such as Ctrl+A and read their labels from the same manager.
    static void SetUpTestSuite() {
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        EditorFixture::SetUp();
        prefs = std::make_unique<PreferenceManager>(wxString(std::getenv("HOME")) +
                                                    "/typing-prefs.txt");
        // The global preferences are swapped before makeEditor, so what the editor reads through
        // mainPrefs from its creation on comes from this test's own object. Tests can then change
        // preferences without putting them back one by one.
        previousPrefs = mainPrefs;
        mainPrefs = prefs.get();
        editor = makeEditor(0x434);
        ASSERT_TRUE(show());
    }
    void TearDown() override {
        // The global pointer goes back first. The preference object itself is a member and lives
        // until the fixture is destroyed, so it outlasts the base class's TearDown.
        mainPrefs = previousPrefs;
        EditorFixture::TearDown();
    }
    // Puts a new text into the one editor and leaves it focused, active and with the caret at the
    // given position. Tests call it several times in a row to start over; the returned text is
    // what they check, since the editor may still hold typed characters in its buffer.
    std::shared_ptr<Text> showText(const kastr& content, int caret) {
        auto text = makeText(u"T", content);
        fill(editor, text);
        editor->SetFocus();
        editor->activate(true);
        editor->setCaretPosition(caret, text, false);
        return text;
    }
    /// One key press as the toolkit delivers it.
    void press(int code, int modifiers = wxMOD_NONE, wxChar unicode = WXK_NONE) {
        // Builds a fresh event for each of the three phases, so a skip flag or change left by one
        // handler does not leak into the next phase.
        const auto make = [&](wxEventType type) {
            wxKeyEvent event(type);
            event.m_keyCode = code;
            event.m_uniChar = unicode;
            event.SetControlDown(modifiers & wxMOD_CONTROL);
            event.SetShiftDown(modifiers & wxMOD_SHIFT);
            event.SetAltDown(modifiers & wxMOD_ALT);
            event.SetEventObject(editor);
            return event;
        };
        wxKeyEvent down = make(wxEVT_KEY_DOWN);
        // The event starts as not skipped, so GetSkipped afterwards tells what onKeyDown decided:
        // if it skipped the event, a character follows; if it consumed the key, as for a hotkey,
        // none does. This is what lets a test see that a handled key does not also type.
        down.Skip(false);
        editor->onKeyDown(down);
        if (down.GetSkipped()) {
            wxKeyEvent character = make(wxEVT_CHAR);
            editor->onChar(character);
        }
        // The release is that of the key itself, not of its modifiers. A test that needs Shift to
        // be let go, as selecting does, must send that key up separately.
        wxKeyEvent up = make(wxEVT_KEY_UP);
        editor->onKeyUp(up);
    }
    // Characters below 0x80 also serve as the key code; others come with WXK_NONE and just their
    // Unicode value, so the editor has to take them from there. The typed text may still wait in
    // the write buffer, so callers run writeBuffer or wait for the timer before they check the
    // content.
    void type(const std::u32string& text) {
        for (const char32_t c : text)
            press(c < 0x80 ? static_cast<int>(c) : WXK_NONE, wxMOD_NONE, static_cast<wxChar>(c));
    }
    /// Alt held over keypad digits, then released.
    void altKeypad(const std::vector<int>& digits) {
        // The digits are sent as key downs without character events. The code is complete at the
        // release of Alt, so that event ends the sequence and carries no Alt state of its own.
        for (const int digit : digits) {
            wxKeyEvent down(wxEVT_KEY_DOWN);
            down.m_keyCode = WXK_NUMPAD0 + digit;
            down.SetAltDown(true);
            editor->onKeyDown(down);
        }
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = WXK_ALT;
        editor->onKeyUp(up);
    }
    // Gives -1 when the editor has no caret location, a value that no valid position can equal.
    int caret() const {
        const auto location = editor->getCaretLocation();
        return location ? location->position : -1;
    }
    // Looks the stack up at each call and gives null if the project has none. Commands land on the
    // project's stack, not on the editor, so it stays usable after an editor is destroyed.
    std::shared_ptr<CommandStack> stack() const {
        return CommandRegistry::findCommandStack(project).value_or(nullptr);
    }

    // A plain pointer, since a window is deleted by the toolkit, through Destroy or its parent. A
    // test that destroys the editor must reset it.
    Editor* editor = nullptr;
    std::unique_ptr<PreferenceManager> prefs;
    PreferenceManager* previousPrefs = nullptr;
};

TEST_F(EditorTypingTest, DeletingKeysAtTheEdgesAndByWords) {
    auto text = showText(u"one two three", 0);
    press(WXK_BACK);
    // Position -1 means the end of the text: Delete finds nothing there, and the Ctrl+Backspace
    // further down removes the last word from the same place.
    editor->setCaretPosition(-1, text, false);
    press(WXK_DELETE);
    EXPECT_EQ(text->getContent(), u"one two three");
    // A key that has nothing to delete must not leave an empty step on the undo stack.
    EXPECT_FALSE(stack()->canUndo());

    // From the end, Ctrl+Backspace takes "three" and keeps the blank before it. Ctrl+Delete from 0
    // then takes "one" and keeps the blank after it, which leaves " two ".
    press(WXK_BACK, wxMOD_CONTROL);
    EXPECT_EQ(text->getContent(), u"one two ");
    editor->setCaretPosition(0, text, false);
    press(WXK_DELETE, wxMOD_CONTROL);
    EXPECT_EQ(text->getContent(), u" two ");
    auto other = showText(u"a bc", 1);
    press(WXK_BACK, wxMOD_CONTROL);
    EXPECT_EQ(other->getContent(), u" bc") << "a caret at 1 deletes the word before it";
}

TEST_F(EditorTypingTest, AltWithKeypadDigits) {
    auto text = showText(u"", 0);
    struct Case {
        std::vector<int> digits;
        kastr typed;
    };
    // The digits form a decimal code point: 233 is U+00E9, and 128512 is U+1F600, which takes two
    // UTF-16 units. 62581 is U+F475 in the private use area and must type nothing. The cases share
    // one text, so each compares with the content it started from.
    for (const Case& c : {Case{{2, 3, 3}, u"\u00E9"}, Case{{7}, u""}, Case{{6, 2, 5, 8, 1}, u""},
                          Case{{1, 2, 8, 5, 1, 2}, u"\U0001F600"}}) {
        SCOPED_TRACE(c.digits.size());
        const kastr before = text->getContent();
        altKeypad(c.digits);
        editor->writeBuffer();
        EXPECT_EQ(text->getContent(), before + c.typed);
        // The collected 7 would otherwise become the first digit of the next case. The plain 1
        // empties the collected codes and types itself, and the Backspace at the end restores the
        // text for the case that follows.
        if (c.digits.size() == 1) {
            // A lone digit stays collected until a digit without Alt.
            press(WXK_NUMPAD0 + 1, wxMOD_NONE, u'1');
            editor->writeBuffer();
            EXPECT_TRUE(editor->getAltNumpadCodes().empty());
            EXPECT_EQ(text->getContent(), before + u"1");
            press(WXK_BACK);
        }
    }
}

TEST_F(EditorTypingTest, GlobalZoomKeysStepByTenWithinTheirBounds) {
    showText(u"zoom", 0);
    // Starts from a known value: five steps of ten give 150. Five more would give 200 but stop at
    // 180, and twelve down from there would give 60 but stop at 80.
    mainPrefs->ChangePref(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT, 100);
    for (int i = 0; i < 5; ++i)
        press('+', wxMOD_CONTROL, u'+');
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT), 150);
    for (int i = 0; i < 5; ++i)
        press('+', wxMOD_CONTROL, u'+');
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT), 180);
    for (int i = 0; i < 12; ++i)
        press('-', wxMOD_CONTROL, u'-');
    EXPECT_EQ(mainPrefs->GetPrefInt(PREFID_EDITOR_GLOBAL_ZOOM_PERCENT), 80);
}

TEST_F(EditorTypingTest, ReturnKeys) {
    // A second window that can take the focus, so that Ctrl+Return has somewhere to go. The frame
    // is its parent and deletes it.
    auto* next = new wxButton(frame, wxID_ANY, "next");
    frame->GetSizer()->Add(next);
    frame->Layout();
    auto text = showText(u"ab", 1);
    int enter = 0;
    int typing = 0;
    Counter enterCounter{&enter};
    Counter typingCounter{&typing};
    // Declared after the counters, so the connections are cut before the counters they call go out
    // of scope.
    ScopedConnections connections;
    connections +=
        editor->connectEditorAction(EditorAction::ENTER_PRESSED, &Counter::on, &enterCounter);
    connections +=
        editor->connectEditorAction(EditorAction::EDITOR_TYPING, &Counter::on, &typingCounter);

    press(WXK_RETURN, wxMOD_SHIFT, WXK_RETURN);
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"a\nb") << "Shift+Return breaks the line in the paragraph";

    editor->setSuppressEnter(true);
    // Typing is reset because the Shift+Return before may have counted as typing. The Enter count
    // is not: its value of 1 below also shows that Shift+Return did not send ENTER_PRESSED.
    typing = 0;
    press(WXK_RETURN, wxMOD_NONE, WXK_RETURN);
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"a\nb");
    EXPECT_EQ(enter, 1);
    EXPECT_GE(typing, 1);
    editor->setSuppressEnter(false);
    // No writeBuffer before the check: a paragraph break is in the text as soon as the key has
    // been handled, unlike typed characters.
    press(WXK_RETURN, wxMOD_NONE, WXK_RETURN);
    EXPECT_EQ(text->getContent(), kastr(u"a\n") + PAR_CHAR + u"b");

    // Keyboard navigation moves on from the focused window, so the editor must really have the
    // focus before Ctrl+Return is sent. Focus changes arrive through the event loop, hence the
    // waiting.
    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    press(WXK_RETURN, wxMOD_CONTROL, WXK_RETURN);
    EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == next; }));
    EXPECT_EQ(text->getContent(), kastr(u"a\n") + PAR_CHAR + u"b") << "Ctrl+Return inserts nothing";
}

TEST_F(EditorTypingTest, EnterAddsATimestampOfThePlayerTimeAndF8AsksForOne) {
    GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
    const GlobalMode previousMode = globalSwitch->getMode();
    // The mode is enabled first and then made the current one. It belongs to a global object, so
    // the test puts the old one back at its end.
    globalSwitch->enabledMode(TRANSCRIPTION);
    globalSwitch->setMode(TRANSCRIPTION);
    mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER, true);
    mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, PREFOPT_TIMESTAMP_ON_PARA_END);
    mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, true);
    auto text = std::dynamic_pointer_cast<Text>(showText(u"ab", 2));
    ASSERT_TRUE(text);
    // The timestamp gets its time from the model: the text is named as the last media provider and
    // the player time is set to 12345 ms, which is the value the timestamp must carry.
    editor->getModel().setLastPlayerMediaProvider(text);
    editor->getModel().setMediaTime(12345);
    press(WXK_RETURN, wxMOD_NONE, WXK_RETURN);
    // The timestamp goes to the end of the paragraph that was left, after a blank, and the break
    // follows it. The text has no speaker yet, and no speaker marker appears in the new paragraph
    // although the preference for it is on.
    EXPECT_EQ(text->getContent(), kastr(u"ab ") + TS_CHAR + PAR_CHAR);
    ASSERT_EQ(text->getTimestamps().size(), 1u);
    EXPECT_EQ(text->getTimestamps().front().second.getMillis(), 12345);

    int requests = 0;
    Counter counter{&requests};
    const ScopedHubConnection connection =
        editor->connectEditorAction(EditorAction::INSERT_TIMESTAMP, &Counter::on, &counter);
    press(WXK_F8);
    EXPECT_EQ(requests, 1) << "F8 in an editable text";
    // Read-only is a property of the text, not of the editor, so the same editor must stop sending
    // the request. The count staying at 1 shows that.
    text->setUserEditingAllowed(false);
    press(WXK_F8);
    EXPECT_EQ(requests, 1) << "F8 in a read-only text";
    if (previousMode != NO_MODE)
        globalSwitch->setMode(previousMode);
}

/// Transcription mode with the default Enter preferences, put back at the end.
class TranscriptionMode {
public:
    // Writes its preferences to the current mainPrefs, so it must be created in the test body,
    // after SetUp has put the test's own object there. Those preferences vanish with that object;
    // the mode is global and has to be restored by the destructor.
    TranscriptionMode() {
        GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
        previous = globalSwitch->getMode();
        globalSwitch->enabledMode(TRANSCRIPTION);
        globalSwitch->setMode(TRANSCRIPTION);
        mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER, true);
        mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, PREFOPT_TIMESTAMP_ON_PARA_END);
        mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, true);
        mainPrefs->ChangePref(PREFID_PERSON_DETECTION_ON_COLON, true);
    }
    // Runs also when a failed ASSERT leaves the test early, so mode and shortcuts do not carry
    // over to the next test.
    ~TranscriptionMode() {
        // NO_MODE means that no mode was set before, and then there is nothing to go back to.
        if (previous != NO_MODE)
            GlobalSwitch::getInstance()->setMode(previous);
        // The shortcut list is a singleton as well. A list left behind would expand words that
        // other tests type.
        Mnemonics::getInstance().clear();
    }
    TranscriptionMode(const TranscriptionMode&) = delete;
    TranscriptionMode& operator=(const TranscriptionMode&) = delete;

private:
    GlobalMode previous = NO_MODE;
};

TEST_F(EditorTypingTest, TheRealKeyboardTypesSpeakersOnAColonAndBreaksTurnsOnEnter) {
    const TranscriptionMode mode;
    auto text = std::dynamic_pointer_cast<Text>(showText(u"", 0));
    ASSERT_TRUE(text);
    editor->getModel().setLastPlayerMediaProvider(text);
    editor->getModel().setMediaTime(65000);
    // The simulator sends keys to whichever window has the focus, so typing before the editor has
    // it would lose the first characters.
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    wxUIActionSimulator sim;
    // The label shows "Anna: ": the blank typed after the colon is that label's.
    const kastr first = kastr(1, PERSON_CHAR) + u"Hello " + TS_CHAR + PAR_CHAR;
    // "Anna:" turns into a single speaker marker and "Hello" follows it. Return adds the blank,
    // the timestamp and the paragraph break, which makes nine characters in all.
    sim.Text("Anna: Hello");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent() == first; }))
        << std::string(text->getContent().begin(), text->getContent().end());
    // The second turn gets a different player time, so the last timestamp shows that the time is
    // read at each Return.
    editor->getModel().setMediaTime(70000);
    sim.Text("Ben: Hi");
    sim.Char(WXK_RETURN);
    // After the first Return just one speaker was known and none was put into the new paragraph.
    // Now there are two, so the second Return also starts the next turn with a marker, and it is
    // the other speaker's.
    const kastr all = first + PERSON_CHAR + u"Hi " + TS_CHAR + PAR_CHAR + PERSON_CHAR;
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent() == all; }));
    // The dash stands for no person at that position, so a failure prints as a name mismatch
    // instead of crashing on null.
    const auto name = [&](int position) {
        auto person = PersonRegistry::getPerson(text.get(), position);
        return person ? person->getName() : kastr(u"-");
    };
    EXPECT_EQ(name(0), u"Anna");
    // The second label stands right behind the first paragraph, at position 9. The third is the
    // last character of the content, at 15.
    const int second = static_cast<int>(first.size());
    EXPECT_EQ(name(second), u"Ben");
    EXPECT_EQ(name(static_cast<int>(all.size()) - 1), u"Anna") << "the next turn is Anna's";
    // There are three labels but two persons: the label of the third turn refers to the same Anna
    // as the first.
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).size(), 2u);
    ASSERT_EQ(text->getTimestamps().size(), 2u);
    EXPECT_EQ(text->getTimestamps().back().second.getMillis(), 70000);
    katest::saveScreenshot(frame, "editor-speakers-on-colon");
}

// A colon that makes a speaker label shows as the label's ": ": the one blank typed right after
// it is that label's blank and is not typed twice; every other key, and blanks after it, type.
TEST_F(EditorTypingTest, TheBlankTypedAfterADetectedLabelIsTheLabels) {
    const TranscriptionMode mode;
    const struct {
        const char* name;
        std::u32string keys;
        kastr content; ///< behind the speaker marker
    } cases[] = {
        {"a blank after the colon", U"Anna: Hello", u"Hello"},
        {"no blank after the colon", U"Anna:Hello", u"Hello"},
        {"two blanks after the colon", U"Anna:  Hello", u" Hello"},
        {"a blank after the first letter", U"Anna:x y", u"x y"},
    };
    // Each case starts with an empty text in the same editor, so this also covers that nothing
    // remembered from the previous label swallows a blank in the next text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = std::dynamic_pointer_cast<Text>(showText(u"", 0));
        ASSERT_TRUE(text);
        // With two blanks the first is swallowed and the second typed, which leaves " Hello". In
        // "Anna:x y" the x comes first, so the later blank is ordinary text.
        type(c.keys);
        editor->writeBuffer();
        EXPECT_EQ(text->getContent(), kastr(1, PERSON_CHAR) + c.content);
        const auto person = PersonRegistry::getPerson(text.get(), 0);
        ASSERT_TRUE(person);
        EXPECT_EQ(person->getName(), u"Anna");
    }
    // The blank after a label that was there before the colon types: only a detection's own.
    auto text = std::dynamic_pointer_cast<Text>(showText(kastr(1, PERSON_CHAR) + u"abc", 1));
    ASSERT_TRUE(text);
    type(U" x");
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), kastr(1, PERSON_CHAR) + u" xabc");
}

TEST_F(EditorTypingTest, CtrlShiftSpaceExpandsAndAddsANoBreakSpace) {
    const TranscriptionMode mode;
    Mnemonics::getInstance().setMnemonics({Mnemonic(u"mm", u"MM")});
    // The caret stands right behind "mm", the end of a finished word. Ctrl+Shift+Space replaces
    // the word and then adds U+00A0 where plain Space adds a blank.
    auto text = showText(u"a mm", 4);
    press(WXK_SPACE, wxMOD_CONTROL | wxMOD_SHIFT, wxChar(' '));
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"a MM\u00A0");
    type(U"x mm ");
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"a MM\u00A0x MM ") << "Space expands too";

    // In this text the label is at position 3, after "mm" and the break. The key must neither
    // insert its space there nor reach back over the break and expand the "mm" before it.
    auto speaker = showText(kastr(u"mm") + PAR_CHAR + PERSON_CHAR + u"two", 3);
    press(WXK_SPACE, wxMOD_CONTROL | wxMOD_SHIFT, wxChar(' '));
    editor->writeBuffer();
    EXPECT_EQ(speaker->getContent(), kastr(u"mm") + PAR_CHAR + PERSON_CHAR + u"two")
        << "nothing on a speaker label";
}

// The list a first start brings: in English nothing expands, so "a" and "i" stay words; the
// German rules expand "a" on a finished word as they always did.
TEST_F(EditorTypingTest, FirstStartShortcutsLeaveEnglishAsTyped) {
    const TranscriptionMode mode;
    // Loads a language's preset as the whole shortcut list. An empty preset is not passed to the
    // import; the list then stays empty and replaces what was set before, so no shortcut from an
    // earlier call survives.
    const auto firstStart = [](const char* language) {
        std::vector<Mnemonic> list;
        const std::string json(MnemonicPresets::firstStartPreset(language));
        if (!json.empty()) {
            EXPECT_TRUE(Mnemonics::importJsonPresetFromString(json, list));
        }
        Mnemonics::getInstance().setMnemonics(list);
    };
    firstStart("en");
    auto english = showText(u"", 0);
    // The lone "a" and "i" are each finished by a blank, which is the moment a shortcut would
    // expand. The small "i" also shows that nothing corrects its case.
    type(U"We had a great team. I think so, i guess. ");
    editor->writeBuffer();
    EXPECT_EQ(english->getContent(), u"We had a great team. I think so, i guess. ");

    firstStart("de");
    auto german = showText(u"", 0);
    // The same kind of blank after "a" expands it here, so the English result above comes from the
    // list and not from expansion being off.
    type(U"Das war a gut ");
    editor->writeBuffer();
    EXPECT_EQ(german->getContent(), u"Das war \u00e4hm gut ");
    Mnemonics::getInstance().clear();
}

/// Records the messages asked instead of showing them.
class RecordedMessages : public UserMessages {
public:
    // Installing gives back the handler that was active, and the destructor reinstalls it. Such
    // objects must therefore end in the reverse order of their creation.
    RecordedMessages() : previous(UserMessages::install(this)) {}
    ~RecordedMessages() override { UserMessages::install(previous); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;
    // Answers OK at once, so no modal dialog opens that would hold up the test.
    int ask(const UserMessage& message) override {
        asked.push_back(message);
        return wxID_OK;
    }
    // Reports that no answer was stored for a message, so that a hint is asked and recorded.
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    std::vector<UserMessage> asked;

private:
    UserMessages* previous;
};

TEST_F(EditorTypingTest, TheSelectAllKeyHintsAtTheMemoKeyAndSelectsEverything) {
    // The texts and the language are loaded before the key is pressed, because the test looks
    // inside the message for a hotkey label.
    registerUiTextTables();
    Inits::setLanguage();
    const RecordedMessages messages;
    auto text = showText(katest::paragraphs({u"one two", u"three"}), 2);
    press('A', wxMOD_CONTROL);
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].hintKey, PREFID_SELECT_MEMO_HINT) << "the user can turn it off";
    const wxString label = HotkeyManager::getInstance()->getLabel(KEYID_SELECT_MEMO_OR_QUOTE);
    EXPECT_FALSE(label.empty());
    // The message text contains a placeholder for the hotkey. Both checks are needed: the label
    // must be in the text and the raw placeholder must be gone.
    EXPECT_NE(messages.asked[0].text.Find(label), wxNOT_FOUND);
    EXPECT_EQ(messages.asked[0].text.Find("%hotkey%"), wxNOT_FOUND);
    const auto& selections = editor->getModel().getSelections();
    ASSERT_EQ(selections.size(), 1u);
    // One selection covers both paragraphs and the break between them, not just the paragraph with
    // the caret.
    EXPECT_EQ(selections.front()->getRange(), Range(0, text->getContentLength()));

    editor->getModel().clearSelections();
    // "one two" and its break take positions 0 to 7, so 9 lies inside "three". The old selection
    // is cleared first, so the one counted below comes from the second key.
    editor->setCaretPosition(9, text, false);
    press('A', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(messages.asked.size(), 1u) << "no hint for the memo key";
    ASSERT_EQ(editor->getModel().getSelections().size(), 1u)
        << "outside a memo: the caret's block group";
    EXPECT_EQ(editor->getModel().getActiveSelection(), editor->getModel().getSelections().back());
}

TEST_F(EditorTypingTest, TabInTheMonospaceFontFillsToTheNextStopOfFour) {
    editor->setFont(*Fonts::getFont(FontName::EDITOR_MONO));
    // The stops apply to the monospace font, so the test ends here if the editor did not recognise
    // it.
    ASSERT_TRUE(editor->isMonoEnabled());
    auto text = showText(u"abcdefgh", 5);
    // From column 5 the next multiple of four is 8, so three blanks go in and "fgh" starts there.
    press(WXK_TAB, wxMOD_NONE, WXK_TAB);
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"abcde   fgh");
}

TEST_F(EditorTypingTest, TypedTextIsCleanedAndTextTypedOnASpeakerLabelGoesAfterIt) {
    auto text = showText(u"ab", 1);
    // Between "x" and "y" stand three characters that must not reach the text as they are: a
    // marker that would pass for a speaker label, a noncharacter and half of a surrogate pair. All
    // three together come out as a single U+FFFD.
    kastr incoming = u"x";
    incoming += PERSON_CHAR;
    incoming += u'\uFFFE';
    incoming += static_cast<kachar>(0xD83D); // a lone high surrogate
    incoming += u"y";
    EXPECT_TRUE(editor->typeText(incoming));
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"ax\uFFFDyb");

    // The label takes no text: the characters go in right after it, Return breaks nothing.
    auto speaker = showText(kastr(u"one") + PAR_CHAR + PERSON_CHAR + u"two", 4);
    // The caret is at 4, on the label itself, after "one" and the break. Return leaves the text
    // alone, and "zz" goes in at 5 and 6, which puts the caret at 7.
    press(WXK_RETURN, wxMOD_NONE, WXK_RETURN);
    type(U"zz");
    editor->writeBuffer();
    EXPECT_EQ(speaker->getContent(), kastr(u"one") + PAR_CHAR + PERSON_CHAR + u"zztwo");
    EXPECT_EQ(caret(), 7);
    // Back on the label, typeText called directly must follow the same rule as typed keys, so the
    // new letter lands before the "zz".
    editor->setCaretPosition(4, speaker, false);
    EXPECT_TRUE(editor->typeText(u"y"));
    editor->writeBuffer();
    EXPECT_EQ(speaker->getContent(), kastr(u"one") + PAR_CHAR + PERSON_CHAR + u"yzztwo");
}

TEST_F(EditorTypingTest, KeysWithoutCaretOrInAReadOnlyPlaceChangeNothing) {
    auto text = showText(u"abc", 1);
    // Takes the caret from all blocks, so the editor is left with a text but no place to type. The
    // keys after this must cope with the missing location.
    for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock())
        b->resetCaret();
    for (const int code :
         {int(WXK_BACK), int(WXK_DELETE), int(WXK_LEFT), int(WXK_END), int(WXK_PAGEDOWN), int('x')})
        press(code, wxMOD_NONE, code == 'x' ? wxChar('x') : wxChar(WXK_NONE));
    press(WXK_BACK, wxMOD_CONTROL);
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"abc");
    // A Ctrl or Alt combination that is no hotkey types nothing, whatever character it comes
    // with (Alt+1 is a speaker key where a speaker can be chosen); Ctrl and Alt together may be a
    // keyboard's third level, which types.
    editor->setCaretPosition(1, text, false);
    // The key code and the character are given separately, as the toolkit may deliver them: Ctrl+K
    // comes with control character 11. Of all these only the "@" under Ctrl and Alt may enter the
    // text.
    const struct {
        int code;
        int modifiers;
        wxChar character;
    } combinations[] = {
        {'.', wxMOD_CONTROL, '.'},
        {'7', wxMOD_CONTROL, '7'},
        {'K', wxMOD_CONTROL, 11},
        {'1', wxMOD_ALT, '1'},
        {'x', wxMOD_ALT, 'x'},
        {'.', wxMOD_ALT, '.'},
        {'2', wxMOD_ALT | wxMOD_SHIFT, '"'},
        {'q', wxMOD_CONTROL | wxMOD_ALT, '@'},
    };
    for (const auto& c : combinations)
        press(c.code, c.modifiers, c.character);
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"a@bc");
}

TEST_F(EditorTypingTest, TheCaretBlinksOnlyWithTheFocus) {
    auto* other = new wxButton(frame, wxID_ANY, "other");
    frame->GetSizer()->Add(other);
    frame->Layout();
    showText(u"blink", 2);
    // Sends a caret timer event straight to the editor, so a blink needs no waiting. The timer is
    // never started; it supplies the owner and the id, and must live until the event has been
    // processed.
    const auto tick = [&] {
        wxTimer timer(editor, Editor::CARET_TIMER_ID);
        wxTimerEvent event(timer);
        editor->ProcessWindowEvent(event);
    };
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    ASSERT_TRUE(editor->isCaretVisible());
    // The test does not run the event loop between these ticks, so the editor's real timer has no
    // chance to toggle the caret in between.
    tick();
    EXPECT_FALSE(editor->isCaretVisible()) << "blinks with the focus";
    tick();
    EXPECT_TRUE(editor->isCaretVisible());
    press(WXK_LEFT);
    EXPECT_TRUE(editor->isCaretVisible()) << "solid while keys are pressed";

    other->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == other; }));
    // The editor is made active again after the focus has moved, so it shows a caret without
    // having the focus. That is the state in which it must stay solid.
    editor->activate(true);
    ASSERT_TRUE(editor->isCaretVisible());
    // Checked after each tick: a caret that still toggled would be hidden after the first one.
    for (int i = 0; i < 3; ++i) {
        tick();
        EXPECT_TRUE(editor->isCaretVisible()) << "no blink without the focus";
    }
}

TEST_F(EditorTypingTest, KeysInAReadOnlyTextChangeNothing) {
    auto text = showText(u"one two", 3);
    text->setUserEditingAllowed(false);
    // The input paths are tried one after the other before the single check: characters, both
    // deleting keys, deleting by word, both kinds of Return and the keypad code.
    type(U"xy");
    for (const int code : {int(WXK_BACK), int(WXK_DELETE)})
        press(code);
    press(WXK_BACK, wxMOD_CONTROL);
    press(WXK_RETURN, wxMOD_NONE, WXK_RETURN);
    press(WXK_RETURN, wxMOD_SHIFT, WXK_RETURN);
    altKeypad({2, 3, 3});
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"one two");
    press(WXK_RIGHT);
    EXPECT_EQ(caret(), 4) << "the caret still moves";
}

TEST_F(EditorTypingTest, TheRealKeyboardClickTypeEnterAndWordMoves) {
    auto text = showText(u"Start", 0);
    wxUIActionSimulator sim;
    // A click right of the text's end puts the caret at the end.
    editor->Refresh();
    // The caret's rectangle is known only after a paint. It gives the height of the line to click;
    // half the editor's width lies to the right of the short text.
    ASSERT_TRUE(katest::waitFor([&] { return !editor->getPaintedCaretRect().IsEmpty(); }));
    const wxRect caretRect = editor->getPaintedCaretRect();
    katest::clickAt(sim, editor->ClientToScreen(wxPoint(editor->GetClientSize().x / 2,
                                                        caretRect.y + caretRect.height / 2)));
    ASSERT_TRUE(katest::waitFor([&] { return caret() == 5; })) << caret();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    // The simulator's keys arrive through the event loop. The condition writes the buffer each
    // time it is tried, so the wait does not depend on the editor's timer.
    sim.Text(" Hello world");
    ASSERT_TRUE(katest::waitFor([&] {
        editor->writeBuffer();
        return text->getContent() == u"Start Hello world";
    }));
    // Both modifiers stay down over the two moves, which makes them one gesture. The text has 17
    // characters: the first move reaches 12, before "world", and the second 6, before "Hello".
    sim.KeyDown(WXK_CONTROL);
    sim.KeyDown(WXK_SHIFT);
    sim.Char(WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(katest::waitFor([&] { return caret() == 12; }));
    sim.Char(WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT);
    sim.KeyUp(WXK_SHIFT);
    sim.KeyUp(WXK_CONTROL);
    EXPECT_TRUE(katest::waitFor([&] { return caret() == 6; }));
    // The two typed words are selected, and the Shift release made the selection active.
    ASSERT_TRUE(
        katest::waitFor([&] { return editor->getModel().getActiveSelection() != nullptr; }));
    ASSERT_EQ(editor->getModel().getSelections().size(), 1u);
    // A range is given as start and length: 11 characters from position 6 reach the end at 17.
    EXPECT_EQ(editor->getModel().getSelections().front()->getRange(), Range(6, 11));
    // End moves away from the selection before Return, which would otherwise act on selected text.
    // The break goes in at 17 and leaves the caret at 18.
    sim.Char(WXK_END);
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(katest::waitFor(
        [&] { return text->getContent() == kastr(u"Start Hello world") + PAR_CHAR; }));
    EXPECT_EQ(caret(), 18);
}

TEST_F(EditorTypingTest, ShiftWithTheMovementKeysSelectsAndEscapeClears) {
    auto text = showText(katest::paragraphs({u"one two", u"three four"}), 0);
    // Gives the null range unless there is exactly one selection, so a gesture that split into two
    // selections fails the comparisons.
    const auto range = [&] {
        const auto& selections = editor->getModel().getSelections();
        return selections.size() == 1 ? selections.front()->getRange() : Range::NULL_RANGE;
    };
    // The key ups sent by press belong to the movement keys. Letting go of Shift is a separate
    // event, and it is the one that makes the selection active.
    const auto releaseShift = [&] {
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = WXK_SHIFT;
        editor->onKeyUp(up);
    };
    // The first move goes to 1, the second by word to 4, and both extend one selection from the
    // anchor at 0.
    press(WXK_RIGHT, wxMOD_SHIFT);
    press(WXK_RIGHT, wxMOD_SHIFT | wxMOD_CONTROL);
    EXPECT_EQ(range(), Range(0, 4));
    EXPECT_FALSE(editor->getModel().getActiveSelection()) << "active only at the Shift release";
    releaseShift();
    EXPECT_EQ(editor->getModel().getActiveSelection(), editor->getModel().getSelections().back());
    // Shift was released and pressed again, yet the selection is extended from the old anchor
    // instead of starting anew. The second paragraph begins at 8, so a larger caret position shows
    // that the break was crossed.
    press(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(range(), Range(0, caret())) << "the same gesture goes on over the paragraph";
    EXPECT_GT(caret(), 8);
    // The caret returns to the anchor, which leaves a selection of no length. It must be removed,
    // not kept as an empty one.
    press(WXK_HOME, wxMOD_SHIFT | wxMOD_CONTROL);
    EXPECT_FALSE(editor->getModel().hasSelections()) << "back at the anchor";
    press(WXK_END, wxMOD_SHIFT | wxMOD_CONTROL);
    EXPECT_EQ(range(), Range(0, text->getContentLength()));
    releaseShift();
    press(WXK_ESCAPE);
    EXPECT_FALSE(editor->getModel().hasSelections());
    press(WXK_LEFT, wxMOD_SHIFT);
    releaseShift();
    press(WXK_LEFT);
    EXPECT_FALSE(editor->getModel().hasSelections()) << "a move without Shift clears";
    EXPECT_EQ(text->getContent(), katest::paragraphs({u"one two", u"three four"}));
}

TEST_F(EditorTypingTest, TypingAndBackspaceReplaceTheSelectedText) {
    auto text = showText(u"one two three", 13);
    // Two moves by word from 13 go to 8 and then to 4, so "two three" is selected and replaced by
    // the single letter at 4.
    press(WXK_LEFT, wxMOD_SHIFT | wxMOD_CONTROL);
    press(WXK_LEFT, wxMOD_SHIFT | wxMOD_CONTROL);
    type(U"x");
    editor->writeBuffer();
    EXPECT_EQ(text->getContent(), u"one x");
    EXPECT_FALSE(editor->getModel().hasSelections());
    EXPECT_EQ(caret(), 5);
    // Deleting the selection and typing the letter must form one command; a single undo brings
    // back both words.
    stack()->undo();
    EXPECT_EQ(text->getContent(), u"one two three") << "one undo step";

    editor->setCaretPosition(0, text, false);
    press(WXK_RIGHT, wxMOD_SHIFT | wxMOD_CONTROL);
    press(WXK_BACK);
    EXPECT_EQ(text->getContent(), u"two three");
    EXPECT_EQ(caret(), 0);
    stack()->undo();
    EXPECT_EQ(text->getContent(), u"one two three");
    // The selection was made from 0 to 4, so the caret stood at its right end when Backspace was
    // pressed.
    EXPECT_EQ(caret(), 4) << "undo puts the caret back where it stood";
}

TEST_F(EditorTypingTest, TextTypedJustBeforeTheEditorGoesReachesTheDocument) {
    auto text = showText(u"Hello", 5);
    type(U" world");
    // If the text were already committed, the rest would show nothing about closing the editor, so
    // the test stops here in that case.
    ASSERT_EQ(text->getContent(), u"Hello") << "the characters wait for the tick";
    // Destroying a child window deletes it at once. The buffered characters must be committed on
    // the way, since no later tick can do it.
    editor->Destroy();
    editor = nullptr;
    EXPECT_EQ(text->getContent(), u"Hello world");
    ASSERT_TRUE(stack()->canUndo());
    // The command works on the text and the project's stack, so it can be undone after the editor
    // that made it is gone.
    stack()->undo();
    EXPECT_EQ(text->getContent(), u"Hello");

    // Another editor taking over commits what the first one still holds.
    editor = makeEditor(0x434);
    Editor* second = makeEditor(0x434);
    ASSERT_TRUE(show());
    auto other = makeText(u"U", u"other");
    fill(second, other);
    text = showText(u"Hello", 5);
    type(U"!");
    // No event loop runs between typing and this call, so the first editor's timer cannot have
    // committed the character; activating the second one did.
    second->activate(true);
    EXPECT_EQ(text->getContent(), u"Hello!");
}

// The write buffer's own tick at a normal typing pace: characters 120 ms apart, a pause of
// 1.2 s after each word. The pace is the typing clock's, so that a loaded machine, which may
// hold a tick back for any time, types at the same pace.
TEST_F(EditorTypingTest, AtANormalPaceEachUndoTakesBackOneWord) {
    auto text = showText(u"!", 0);
    // Any starting point will do: only the differences between the commits count.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    // The clock reads the local variable by reference. It must be reset before the test returns,
    // or the model would be left with a reference to a dead variable.
    editor->getModel().setTypingClock([&now] { return now; });
    for (const std::u32string word : {U"one", U" two", U" three"}) {
        for (const char32_t c : word) {
            type(std::u32string(1, c));
            // Waiting after each character makes each one a commit of its own, thirteen in all.
            // That three undo steps suffice below shows that commits are joined into words.
            ASSERT_TRUE(katest::waitFor([this] {
                return editor->getModel().getTypingBuffer().empty();
            })) << "the tick commits";
            now += std::chrono::milliseconds(120);
        }
        // Together with the 120 ms after the last letter, the next word starts 1320 ms later on
        // the typing clock. The blank is typed after that pause and so belongs to the word it
        // precedes.
        now += std::chrono::milliseconds(1200);
    }
    editor->getModel().setTypingClock(nullptr);
    ASSERT_EQ(text->getContent(), u"one two three!");
    // Each undo takes the word together with the blank before it. The "!" was there before typing
    // and must remain at the end.
    for (const kastr after : {u"one two!", u"one!", u"!"}) {
        ASSERT_TRUE(stack()->canUndo());
        stack()->undo();
        EXPECT_EQ(text->getContent(), after);
    }
    EXPECT_FALSE(stack()->canUndo());
    for (int i = 0; i < 3; ++i)
        stack()->redo();
    EXPECT_EQ(text->getContent(), u"one two three!");
}

// Typed faster than the buffer's tick, or with the tick held back by a busy event loop: the
// keys a tick finds are committed together, a word's end with the next word's start among
// them. The keys go to the editor as the toolkit delivers them and the editor's own timer
// commits them; the typing clock gives the pace (20, 60 and 150 ms a key), and the keys that
// come before the tick at that pace are typed before the test waits for the tick. Each word with
// the blank after it is undone in one step.
TEST_F(EditorTypingTest, AtEveryTypingSpeedTheTimersCommitsAreUndoneWordByWord) {
    // Commas and a full stop stick to their words here, so an undo step is expected to end at a
    // blank and not at punctuation.
    const std::u32string sentence = U"We met at the station, and after a while, we walked home.";
    struct Case {
        int perKeyMs;
        int tickMs; // when the tick comes after the key that started it
    };
    for (const Case c : {Case{20, 50}, Case{60, 130}, Case{150, 50}, Case{150, 320}}) {
        SCOPED_TRACE(std::to_string(c.perKeyMs) + " ms a key, the tick after " +
                     std::to_string(c.tickMs) + " ms");
        auto text = showText(u"", 0);
        std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
        editor->getModel().setTypingClock([&now] { return now; });
        int commits = 0;
        for (std::size_t i = 0; i < sentence.size();) {
            // The keys up to the tick that the first of them starts.
            const auto tick = now + std::chrono::milliseconds(c.tickMs);
            std::size_t end = i;
            // Counts how many keys fall before the tick: 20 ms a key and a tick after 50 ms give
            // keys at 0, 20 and 40, so three are committed together. At 150 and 50 it is one key,
            // at 150 and 320 again three.
            for (auto key = now; end < sentence.size() && key < tick;
                 ++end, key += std::chrono::milliseconds(c.perKeyMs))
                type(std::u32string(1, sentence[end]));
            ASSERT_TRUE(katest::waitFor([this] {
                return editor->getModel().getTypingBuffer().empty();
            })) << "the tick commits";
            ++commits;
            // The clock advances after the commit by the time these keys took, three keys of 20 ms
            // making 60 ms, so the next group starts where this one ended.
            now += std::chrono::milliseconds(c.perKeyMs) * static_cast<int>(end - i);
            i = end;
        }
        editor->getModel().setTypingClock(nullptr);
        const kastr typed(sentence.begin(), sentence.end());
        ASSERT_EQ(text->getContent(), typed);
        // With a tick shorter than the gap between keys, each key has its own commit, so there is
        // nothing to check for that case.
        if (c.perKeyMs < c.tickMs) {
            EXPECT_LT(commits, static_cast<int>(sentence.size())) << "several keys a commit";
        }
        kastr left = typed;
        while (!left.empty()) {
            // Works out what the next undo must leave. The search skips the last character, so a
            // trailing blank is not found again: "we walked home." becomes "we walked " and then
            // "we ". From "We " no blank is found, and the text must become empty.
            const std::size_t blank = left.find_last_of(u' ', left.size() - 2);
            left.resize(blank == kastr::npos ? 0 : blank + 1);
            ASSERT_TRUE(stack()->canUndo());
            stack()->undo();
            EXPECT_EQ(text->getContent(), left);
        }
        EXPECT_FALSE(stack()->canUndo());
    }
}

TEST_F(EditorTypingTest, XdotoolTypesUnicodeAsItsUtf16) {
    auto text = showText(u"", 0);
    wxUIActionSimulator sim;
    katest::clickAt(sim, katest::centreOf(editor));
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    // The letters outside the keyboard map on keys of their own, so that xdotool finds them
    // there instead of mapping a key for a moment per letter.
    katest::SpareKeys spare({0xFC, 0xDF, 0xA9, 0x101F600}); // ü ß © 😀
    ASSERT_TRUE(spare.complete());
    // The fixture's stack may already hold steps, so the count is remembered and compared after
    // the undoing.
    const int before = static_cast<int>(stack()->getUndoCount());
    struct Done : wxProcess {
        bool* ended;
        int* status;
        // The pointers lead to locals of the test, which waits for the end of the process before
        // it checks them.
        Done(bool* e, int* s) : ended(e), status(s) {}
        void OnTerminate(int, int code) override {
            *status = code;
            *ended = true;
            // A process object that overrides OnTerminate has to delete itself, as the toolkit
            // leaves that to it.
            delete this;
        }
    };
    bool ended = false;
    int status = -1;
    // An asynchronous start gives the process id, or 0 if it failed. It must not block, since the
    // editor needs the event loop to receive the keys while they are being typed.
    ASSERT_GT(wxExecute(wxString::FromUTF8("xdotool type --delay 40 \"Grüße, 😀 ©\""), wxEXEC_ASYNC,
                        new Done(&ended, &status)),
              0);
    ASSERT_TRUE(katest::waitFor([&] { return ended; }, std::chrono::seconds(30)));
    EXPECT_EQ(status, 0);
    const kastr expected = u"Grüße, \U0001F600 ©";
    // The last keys may still be on their way when the process ends, so the length is awaited and
    // then the empty buffer. The length counts UTF-16 units: the emoji takes two, which makes
    // eleven.
    EXPECT_TRUE(katest::waitFor([&] { return text->getContent().size() >= expected.size(); }));
    katest::waitFor([&] { return editor->getModel().getTypingBuffer().empty(); });
    EXPECT_EQ(text->getContent(), expected);
    // A key held keeps the caret solid for the picture.
    wxKeyEvent shift(wxEVT_KEY_DOWN);
    shift.m_keyCode = WXK_SHIFT;
    editor->onKeyDown(shift);
    ASSERT_TRUE(editor->isCaretVisible());
    editor->Refresh();
    // Forces the pending paint now, before the picture is taken, without returning to the event
    // loop.
    editor->Update();
    const wxImage image = katest::drawToImage(editor, wxDefaultSize, *wxWHITE);
    image.SaveFile((katest::artifactDir() / "editor-typed-unicode.png").string(),
                   wxBITMAP_TYPE_PNG);
    // The tick commits while xdotool waits between characters: the typed text is undone in as
    // many steps as commits ran, and nothing before it.
    int steps = 0;
    // The number of steps depends on how the ticks fell, so it is not fixed. The limit of 20 keeps
    // an undo that changes nothing from looping forever.
    while (!text->getContent().empty() && stack()->canUndo() && steps < 20) {
        stack()->undo();
        ++steps;
    }
    EXPECT_GE(steps, 1);
    EXPECT_EQ(static_cast<int>(stack()->getUndoCount()), before);
    EXPECT_TRUE(text->getContent().empty());
}

TEST_F(EditorTypingTest, AnIdleEditorWithoutFocusWakesNoTimerAndTypingStillCommits) {
    auto* other = new wxButton(frame, wxID_ANY, "other");
    frame->GetSizer()->Add(other, 0);
    frame->Layout();
    // Set up by hand and not through showText, which would give the editor the focus and activate
    // it.
    auto text = makeText(u"T", u"ab");
    fill(editor, text);
    editor->setCaretPosition(1, text, false);
    other->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == other; }));
    // Lets events still queued from the set-up pass before counting begins, so they are not taken
    // for wake-ups.
    katest::processEvents();

    TimerEventCounter timers(editor);
    // Two seconds idle: neither the caret nor the write buffer may wake the process.
    EXPECT_FALSE(
        katest::waitFor([&] { return timers.count > 0; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(timers.count, 0);

    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    press('x', wxMOD_NONE, 'x');
    // Checked before the event loop runs again, so the timer cannot have fired yet.
    EXPECT_EQ(text->getContent(), u"ab") << "the character waits in the buffer";
    EXPECT_TRUE(katest::waitFor([&] { return text->getContent() == u"axb"; }))
        << "the buffer's timer commits it";
    // The caret blinks while the editor has the focus.
    const int blinks = timers.caret;
    EXPECT_TRUE(katest::waitFor([&] { return timers.caret > blinks; }));

    other->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == other; }));
    katest::processEvents();
    // Taken after the focus has left and the queue is empty, so a tick already under way is not
    // counted against the idle time that follows.
    const int unfocused = timers.count;
    EXPECT_FALSE(
        katest::waitFor([&] { return timers.count > unfocused; }, std::chrono::milliseconds(1200)))
        << "the caret timer stops with the focus";
}

} // namespace
