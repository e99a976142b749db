// The AI impulse prompt in a real window: the word-limit counter and its blocked state under
// real typing, the server limit through a fake of the online facts, Send and Enter, the close
// codes of the keys and the close box through blocking openings driven by scripts scheduled
// before them, the read-only source copy with its speakers, and the temporary projects leaving
// the registry.
#include "editor/AIImpulsePromptDlg.h"

#include "EditorFixture.h"
#include "common/dialog_watchdog.h"
#include "common/focused_window.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaInvisibleSplitter.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "editorcore/EditorInputPolicy.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/QuotePolicies.h"
#include "gui/GuiColours.h"
#include "gui/GuiConverter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"

#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// The prompt limit a test sets; everything else neutral.
struct PromptLimitFacts : OnlineServiceFacts {
    // 600 matches the "0 of 600 words" the first test expects. The fixture keeps a pointer to the
    // installed object, so a test changes this field directly; the tests here do so before they
    // create the dialog.
    int limit = 600;
    int getImpulseMaxUserPromptWords() const override { return limit; }
};

/// Runs the script once the dialog is on screen with the focus in its prompt editor and the
/// display's keyboard input in the dialog; used for the blocking openings, scheduled before
/// `open`. Without a window manager the display may keep sending the keys elsewhere (to the
/// window under the pointer, or one that took the input focus later than the dialog asked for
/// it), while the toolkit already counts the dialog as focused: then the dialog is given the
/// keyboard.
class WhenShown : public wxTimer {
public:
    // The repeating 10 ms timer starts on construction, so the object must exist before the
    // blocking `open` and live until it returns: its ticks are then delivered by the dialog's own
    // event loop. Scripts capture locals by reference, which holds because they run while the test
    // body is still waiting in `open`.
    WhenShown(AIImpulsePromptDlg* dialog, std::function<void()> script)
        : dialog(dialog), script(std::move(script)) {
        Start(10);
    }
    void Notify() override {
        if (!dialog->IsShownOnScreen() || wxWindow::FindFocus() != dialog->getPromptEditor())
            return;
        // The dialog is recognised by its title, compared as UTF-8. A mismatch only asks for the
        // keyboard and returns; a later tick checks again, so the script starts only after the
        // input focus was really seen in the dialog.
        const std::string title = dialog->GetTitle().utf8_string();
        if (!std::getenv("KA_WINDOW_MANAGER") && katest::focusedWindowTitle() != title) {
            katest::giveKeyboardTo(title);
            return;
        }
        // The timer stops before the script runs because scripts process events themselves through
        // `waitFor` and `processEvents`. A timer still running would re-enter here and start the
        // script a second time.
        Stop();
        ran = true;
        script();
    }
    AIImpulsePromptDlg* dialog;
    std::function<void()> script;
    // Checked after `open` returns: a close code alone does not show that the script caused the
    // closing.
    bool ran = false;
};

// The ranges in the tests are start and length into this string. The first paragraph with its
// marker and separator is 0 to 9, so Range(0, 10). The second starts with its marker at 10, has
// its last letter at 18 and its separator at 19: Range(10, 9) is the passage without the
// separator, Range(10, 10) with it. The whole has 24 characters.
const kastr AI_IMPULSE_PROMPT_DLG_CONTENT =
    u"\uF476Hi there\u2029\uF476Yes \uF475and\u2029\u2029end";

// Sets up a two-speaker interview in a visible frame and a replaceable word limit. The dialog is
// not created here, so that each test can first choose the limit, the range, and whether to show
// it without blocking or through `open`.
class AIImpulsePromptDlgTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        facts = std::make_shared<PromptLimitFacts>();
        OnlineServiceFacts::install(facts);
        text = makeText(u"Interview", AI_IMPULSE_PROMPT_DLG_CONTENT);
        addPerson(u"Anna", Range(0, 10));
        addPerson(u"Ben", Range(10, 10));
        frame->SetClientSize(700, 400);
        ASSERT_TRUE(show());
    }
    void TearDown() override {
        // Tests that create several dialogs destroy them themselves and reset the pointer, so this
        // handles only one that is still open. `Destroy` on a top-level window delays the
        // deletion; the event processing below completes it while the facts and the rest of the
        // fixture still exist.
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
        katest::processEvents();
        OnlineServiceFacts::install(nullptr);
        EditorFixture::TearDown();
    }
    // The steps build on each other: the meta info is made from the person, and the passage entry
    // ties that info to the range. The source copy finds its speakers through these entries, so
    // they must be in place before a dialog is created.
    void addPerson(const kastr& name, const Range& range) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    }
    /// The dialog for the range, shown without blocking, the focus in its prompt editor.
    void showDialog(const Range& range = Range(10, 9)) {
        dialog = AIImpulsePromptDlg::create(frame, text, range);
        dialog->Show();
        ASSERT_TRUE(katest::showAndWait(dialog));
        focusPrompt();
    }
    void focusPrompt() {
        Editor* prompt = dialog->getPromptEditor();
        prompt->SetFocus();
        // Asking for the focus may not be enough, so after one second without it a real click into
        // the middle of the prompt follows. Simulated keys go to whatever has the focus, hence the
        // final assertion before a test types.
        if (!katest::waitFor([prompt] { return wxWindow::FindFocus() == prompt; },
                             std::chrono::seconds(1)))
            katest::clickAt(sim, katest::centreOf(prompt));
        ASSERT_TRUE(katest::waitFor([prompt] { return wxWindow::FindFocus() == prompt; }));
    }
    wxString status() const { return dialog->getStatusLabel()->getLabelText(); }
    // Builds the expected text from the same table entry as the user interface, so most tests do
    // not depend on its wording. Only the first test pins the literal English sentence.
    wxString counter(int words, int limit) const {
        return wxString::Format(uiText("AI_DIALOG_PROMPT_WORD_LIMIT_COUNTER"), words, limit);
    }
    bool waitForStatus(const wxString& expected) {
        // A mismatch is recorded but does not end the test. Callers that cannot go on without the
        // status wrap the returned value in ASSERT_TRUE.
        const bool seen = katest::waitFor([&] { return status() == expected; });
        EXPECT_TRUE(seen) << "status " << status() << " expected " << expected;
        return seen;
    }
    /// The prompt as written once the typing buffer is committed.
    wxString written() {
        // Not a plain read: it commits pending typing first, so a comparison right after simulated
        // keys does not see an older text. Used inside a `waitFor` condition it commits on every
        // poll.
        dialog->getPromptEditor()->writeBuffer();
        return dialog->getPrompt();
    }
    // A button without a tooltip and one with an empty tooltip both give an empty string, so the
    // tests need not tell them apart.
    wxString sendTip() const {
        wxToolTip* tip = dialog->getSendButton()->GetToolTip();
        return tip ? tip->GetTip() : wxString();
    }

    std::shared_ptr<PromptLimitFacts> facts;
    std::shared_ptr<Text> text;
    // Not an owning pointer: the window lives until `Destroy`. It must be reset after each
    // `Destroy`, or `TearDown` would call into a deleted window.
    AIImpulsePromptDlg* dialog = nullptr;
    wxUIActionSimulator sim;
};

// `send` is also called directly, past the disabled button, to show that it refuses an empty
// prompt by itself and leaves the dialog open.
TEST_F(AIImpulsePromptDlgTest, TheCounterStartsAtZeroOfTheLimitAndFollowsTheTyping) {
    showDialog();
    EXPECT_EQ(status(), "0 of 600 words");
    EXPECT_EQ(dialog->getStatusLabel()->determineTextColor(),
              GuiConverter::toWxColour(NULL_CODE_CLR));
    EXPECT_FALSE(dialog->getSendButton()->IsEnabled()) << "an empty prompt cannot be sent";
    EXPECT_FALSE(dialog->send());
    EXPECT_TRUE(dialog->IsShown());
    sim.Text("two words");
    waitForStatus(counter(2, 600));
    EXPECT_TRUE(katest::waitFor([this] { return dialog->getSendButton()->IsEnabled(); }));
    EXPECT_EQ(written(), "two words");
    EXPECT_EQ(sendTip(), "");
}

// Sending depends on content, not on the word count: three blanks count as 0 words and still
// enable Send. The line break becomes the fourth character, which is what the wait for size 4
// looks for.
TEST_F(AIImpulsePromptDlgTest, BlanksAndLineBreaksAreContentWithoutWords) {
    showDialog();
    sim.Text("   ");
    ASSERT_TRUE(katest::waitFor([this] { return dialog->getSendButton()->IsEnabled(); }));
    EXPECT_EQ(status(), counter(0, 600));
    sim.KeyDown(WXK_SHIFT);
    sim.Char(WXK_RETURN, wxMOD_SHIFT);
    sim.KeyUp(WXK_SHIFT);
    ASSERT_TRUE(katest::waitFor([this] { return written().size() == 4; })) << written();
    EXPECT_EQ(written(), wxString("   \n")) << "Shift+Enter adds a line break";
    EXPECT_TRUE(dialog->hasPromptContent());
    EXPECT_TRUE(dialog->canSend());
    EXPECT_EQ(status(), counter(0, 600));
}

TEST_F(AIImpulsePromptDlgTest, AWordAboveTheLimitIsRefusedAndTheNextCountBringsTheCounterBack) {
    facts->limit = 3;
    showDialog();
    sim.Text("one two three");
    waitForStatus(counter(3, 3));
    EXPECT_EQ(sendTip(), "");
    // The blank still leaves three words; the "f" would begin a fourth and is refused. Whether the
    // blank itself is kept is left open, so the checks below use the beginning of the text and its
    // word count, not an exact string.
    sim.Text(" four");
    ASSERT_TRUE(waitForStatus(uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED")));
    EXPECT_TRUE(dialog->isPromptInputBlocked());
    EXPECT_EQ(dialog->getStatusLabel()->determineTextColor(), FEEDBACK_FAILED_BORDER_CLR);
    EXPECT_EQ(sendTip(), uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED"));
    EXPECT_TRUE(dialog->getSendButton()->IsEnabled()) << "at the limit, not above it";
    EXPECT_TRUE(dialog->canSend());
    const wxString kept = written();
    EXPECT_TRUE(kept.StartsWith("one two three")) << kept;
    EXPECT_EQ(MaxServerWordsInputPolicy::countServerWords(Converter::wxstr2kastr(kept)), 3);
    // Removing the last word changes the count: the counter is back, in its grey.
    for (std::size_t i = kept.size(); i > std::string("one two ").size(); --i)
        sim.Char(WXK_BACK);
    // "one two " has 8 characters, so the loop sends one backspace for each character beyond them:
    // 5 for "one two three", 6 if a trailing blank was kept. The count falls from 3 to 2 only when
    // the last letter of "three" goes, and that change lifts the block.
    waitForStatus(counter(2, 3));
    EXPECT_FALSE(dialog->isPromptInputBlocked());
    EXPECT_EQ(dialog->getStatusLabel()->determineTextColor(),
              GuiConverter::toWxColour(NULL_CODE_CLR));
    EXPECT_EQ(sendTip(), "");
}

TEST_F(AIImpulsePromptDlgTest, AHugePasteIsRefusedByTheLimit) {
    showDialog();
    kastr huge;
    while (huge.size() < 100000)
        huge += u"word ";
    // 100000 characters at 5 per "word " make 20000 words against a limit of 600. The input is
    // refused as a whole: the prompt stays empty instead of keeping the first 600 words, and so
    // Send stays disabled.
    EXPECT_FALSE(dialog->getPromptEditor()->typeText(huge));
    ASSERT_TRUE(waitForStatus(uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED")));
    EXPECT_EQ(written(), "");
    EXPECT_FALSE(dialog->getSendButton()->IsEnabled());
}

TEST_F(AIImpulsePromptDlgTest, ALimitOfZeroOrBelowShowsNoCounterAndBlocksNothing) {
    for (int limit : {0, -5}) {
        SCOPED_TRACE(limit);
        facts->limit = limit;
        showDialog();
        EXPECT_EQ(status(), "");
        kastr many;
        for (int i = 0; i < 700; ++i)
            many += u"w ";
        // 700 words, more than the usual 600, so a fallback to that limit would show. All 1400
        // characters must arrive.
        EXPECT_TRUE(dialog->getPromptEditor()->typeText(many));
        EXPECT_EQ(written().size(), many.size());
        EXPECT_EQ(status(), "");
        EXPECT_FALSE(dialog->isPromptInputBlocked());
        EXPECT_TRUE(dialog->canSend());
        EXPECT_EQ(sendTip(), "");
        // The next round's `showDialog` overwrites the pointer, so this dialog has to go first.
        dialog->Destroy();
        dialog = nullptr;
        katest::processEvents();
    }
}

TEST_F(AIImpulsePromptDlgTest, EnterSendsOnlyAPromptWithContentAndTheKeysCloseWithTheirCodes) {
    katest::DialogWatchdog watchdog;
    {
        // Enter on the empty prompt does nothing; with content it closes with 5100.
        dialog = AIImpulsePromptDlg::create(frame, text, Range(10, 9));
        bool stayedOpen = false;
        WhenShown script(dialog, [&] {
            sim.Char(WXK_RETURN);
            katest::processEvents();
            // Stored here and checked after `open`, because the state in question exists only
            // while the dialog is still open.
            stayedOpen = dialog->IsShown() && dialog->getPrompt().empty();
            sim.Text("my view");
            // Enter does nothing on a prompt without content, so the typed text must have reached
            // the dialog before the second Enter; the enabled button shows that it has.
            katest::waitFor([&] { return dialog->getSendButton()->IsEnabled(); });
            sim.Char(WXK_RETURN);
        });
        EXPECT_EQ(dialog->open(wxDefaultPosition), 5100);
        EXPECT_TRUE(script.ran);
        EXPECT_TRUE(stayedOpen);
        // The end of the blocking call only closes the dialog. The object remains, so its prompt
        // and splitter can still be read until the explicit `Destroy`.
        EXPECT_EQ(dialog->getPrompt(), "my view");
        EXPECT_FALSE(dialog->getSplitter()->isEnabled()) << "closing disables the splitter";
        dialog->Destroy();
        dialog = nullptr;
        katest::processEvents();
    }
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    // The functions capture `this` and read `dialog` when they are called, so each acts on the
    // dialog created in its own round although the table is built before any of them.
    const Case cases[] = {
        {"Escape", [this] { sim.Char(WXK_ESCAPE); }},
        {"Ctrl+W",
         [this] {
             sim.KeyDown(WXK_CONTROL);
             sim.Char('W', wxMOD_CONTROL);
             sim.KeyUp(WXK_CONTROL);
         }},
        {"close box", [this] { dialog->Close(); }},
        {"Cancel", [this] { katest::clickAt(sim, katest::centreOf(dialog->getCancelButton())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog = AIImpulsePromptDlg::create(frame, text, Range(10, 9));
        WhenShown script(dialog, [&] {
            // Text is typed first so that 5101 is shown to come back even when the prompt has
            // content that could be sent.
            sim.Text("typed");
            katest::waitFor([&] { return dialog->getSendButton()->IsEnabled(); });
            c.close();
        });
        EXPECT_EQ(dialog->open(wxDefaultPosition), 5101);
        EXPECT_TRUE(script.ran);
        dialog->Destroy();
        dialog = nullptr;
        katest::processEvents();
    }
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(AIImpulsePromptDlgTest, TheSourceShowsTheRangeWithItsSpeakersAndRefusesEdits) {
    // The range starts at 11, one behind Ben's marker. The copy must begin at 10 so that its first
    // paragraph keeps its speaker: 8 characters asked for, 9 shown.
    showDialog(Range(11, 8));
    const std::shared_ptr<Text> source = dialog->getSourceText();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->getContent(), u"\uF476Yes \uF475and") << "widened over Ben's marker";
    ASSERT_TRUE(PersonRegistry::getPerson(source.get(), 0));
    EXPECT_EQ(PersonRegistry::getPerson(source.get(), 0)->getName(), u"Ben");
    Editor* sourceEditor = dialog->getSourceEditor();
    ASSERT_TRUE(sourceEditor->getModel().getStartBlock());
    EXPECT_EQ(sourceEditor->getModel().getStartBlock()->getDocument(), source);
    // Typing into the source changes nothing.
    sourceEditor->SetFocus();
    katest::clickAt(sim, katest::centreOf(sourceEditor));
    ASSERT_TRUE(katest::waitFor([sourceEditor] { return wxWindow::FindFocus() == sourceEditor; }));
    sim.Text("xyz");
    katest::processEvents();
    // Commits whatever the editor may have buffered. Without this the unchanged content could
    // merely mean that the typing had not been written yet.
    sourceEditor->writeBuffer();
    EXPECT_EQ(source->getContent(), u"\uF476Yes \uF475and");
    EXPECT_EQ(text->getContent(), AI_IMPULSE_PROMPT_DLG_CONTENT)
        << "the source document is untouched";
    // Its quote names the source passage and is not clickable.
    auto* quotes =
        dynamic_cast<StaticSourceQuotePolicy*>(sourceEditor->getModel().getQuotePolicy().get());
    ASSERT_TRUE(quotes);
    const Block& first = *sourceEditor->getModel().getStartBlock();
    // The label refers to the widened range in the original document, not to the 11 and 8 passed
    // in. The check for a non-empty label below rules out that both sides match only by being
    // empty.
    EXPECT_EQ(quotes->generateLabel(first), text->getReferenceString(Range(10, 9)));
    EXPECT_FALSE(quotes->generateLabel(first).empty());
    EXPECT_FALSE(quotes->isQuoteClickable(first));
    for (Editor* editor : {dialog->getSourceEditor(), dialog->getPromptEditor()}) {
        EXPECT_FALSE(editor->isAiImpulseCreationEnabled());
        EXPECT_FALSE(editor->isAiDialogCreationEnabled());
    }
    EXPECT_TRUE(dialog->getPromptEditor()->usesCustomProject());
    EXPECT_EQ(dialog->getPromptEditor()->getUsedProject(), dialog->getTemporaryProject());
    EXPECT_EQ(dialog->getTemporaryProject()->getProjectType(), ProjectType::TEMP);
}

TEST_F(AIImpulsePromptDlgTest, BadRangesShowAnEmptySourceAndTheProjectsLeaveWithTheDialog) {
    // The count is taken before the first dialog, since the fixture may already have projects
    // registered. Each round must raise it on creation and return to it once the dialog is really
    // deleted.
    const std::size_t before = ProjectRegistry::getProjects().size();
    auto deleted = makeText(u"gone", u"some words");
    // Removal takes the document out of the registry while the local pointer keeps the object
    // alive, so the dialog is given a valid object that is no longer registered.
    DocumentRegistry::remove(deleted);
    struct Case {
        const char* what;
        std::shared_ptr<Document> document;
        Range range;
        bool hasSource;
    };
    const Case cases[] = {
        {"a passage", text, Range(10, 9), true},
        {"beyond the end", text, Range(500, 20), false},
        {"an empty range", text, Range(3, 0), false},
        {"no document", nullptr, Range(0, 5), false},
        {"a deleted document", deleted, Range(0, 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog = AIImpulsePromptDlg::create(frame, c.document, c.range);
        EXPECT_GT(ProjectRegistry::getProjects().size(), before);
        if (c.hasSource) {
            // For a range without text both outcomes are accepted: no source document at all, or
            // one with empty content.
            EXPECT_TRUE(dialog->getSourceText());
        } else if (dialog->getSourceText()) {
            EXPECT_TRUE(dialog->getSourceText()->getContent().empty()) << "nothing beyond the end";
        }
        dialog->Show();
        katest::processEvents();
        EXPECT_EQ(dialog->getPrompt(), "");
        dialog->Destroy();
        dialog = nullptr;
        katest::processEvents();
        EXPECT_EQ(ProjectRegistry::getProjects().size(), before);
    }
    EXPECT_EQ(text->getContent(), AI_IMPULSE_PROMPT_DLG_CONTENT);
}

TEST_F(AIImpulsePromptDlgTest, LayoutAndScreenshotWithTheCounter) {
    showDialog();
    sim.Text("The speaker hesitates before saying yes");
    waitForStatus(counter(6, 600));
    // The status may be right before the editor is ready for a picture, so the wait also covers
    // the committed text and the disappearance of the placeholder.
    ASSERT_TRUE(katest::waitFor([this] {
        return dialog->getPrompt() == "The speaker hesitates before saying yes" &&
               !dialog->getPromptEditor()->shouldShowPlaceholder();
    }));
    // The source on the AI background, the prompt on its own light grey.
    const wxImage shot = katest::screenImage(dialog->getSourceEditor());
    EXPECT_EQ(katest::pixelOf(shot, 5, 5), AI_BG_CLR);
    const wxImage promptShot = katest::screenImage(dialog->getPromptEditor());
    // Sampled 5 pixels in from the left and bottom edges, to hit the background and not the typed
    // line.
    EXPECT_EQ(katest::pixelOf(promptShot, 5, promptShot.GetHeight() - 5), EDITOR_FILTER_BG)
        << katest::pixelOf(promptShot, 5, promptShot.GetHeight() - 5).GetAsString().ToStdString();
    // The window and its panels on the filter items' dark grey, not the dialogs' default.
    wxPanel* content = dialog->getContentPanel();
    // The element type is spelled out because the list mixes dialog, panel and window pointers,
    // from which a plain braced list could not deduce a common type.
    for (const wxWindow* window :
         std::vector<const wxWindow*>{dialog, content, content->GetParent()})
        EXPECT_EQ(window->GetBackgroundColour(), WIDGET_FILTER_ITEM_BG_CLR) << window->GetName();
    const wxImage contentShot = katest::screenImage(content);
    EXPECT_EQ(katest::pixelOf(contentShot, 1, 1), WIDGET_FILTER_ITEM_BG_CLR)
        << katest::pixelOf(contentShot, 1, 1).GetAsString().ToStdString();
    // The size is given in device-independent pixels: at a scale of 200 % the expected client area
    // is 1800 by 1100.
    EXPECT_EQ(dialog->GetClientSize(), dialog->FromDIP(wxSize(900, 550)));
    EXPECT_EQ(dialog->GetTitle(), uiText("AI_IMPULSE_PROMPT_DIALOG_TITLE"));
    EXPECT_EQ(dialog->getDescriptionLabel()->getLabelText(),
              uiText("AI_IMPULSE_PROMPT_DIALOG_DESCRIPTION"));
    // The source above the prompt, the buttons below both; Cancel left of Submit.
    const wxRect source = dialog->getSourceEditor()->GetScreenRect();
    const wxRect prompt = dialog->getPromptEditor()->GetScreenRect();
    const wxRect cancel = dialog->getCancelButton()->GetScreenRect();
    const wxRect send = dialog->getSendButton()->GetScreenRect();
    EXPECT_LE(source.GetBottom(), prompt.y);
    EXPECT_LE(prompt.GetBottom(), send.y);
    EXPECT_LT(cancel.GetRight(), send.x);
    // The button ids are the same numbers that `open` returns for sending and cancelling.
    EXPECT_EQ(dialog->getSendButton()->GetId(), 5100);
    EXPECT_EQ(dialog->getCancelButton()->GetId(), 5101);
    katest::saveScreenshot(dialog, "ai_impulse_prompt_dialog");
}

/// Under a window manager (the test editor.window_manager starts openbox; skipped otherwise):
/// the modal prompt is activated and takes the keys wherever the pointer rests, centred on its
/// parent; the window manager's close box returns 5101 and plain Enter 5100.
class AIImpulsePromptDlgWindowManagerTest : public AIImpulsePromptDlgTest {
protected:
    void SetUp() override {
        // The skip returns before the base class has set anything up. GoogleTest still calls
        // `TearDown` after a skipped `SetUp`, which is why that method looks at `facts` before it
        // touches the fixture.
        if (!std::getenv("KA_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager (the test editor.window_manager runs it)";
        AIImpulsePromptDlgTest::SetUp();
        // Room around the parent, so that the prompt centred on it stays inside the display.
        frame->Move(350, 300);
        sim.MouseMove(desktop);
        // The pointer must really be there before the test relies on it, which takes a display
        // larger than 1500 by 1100. At normal scale the frame ends near (1050, 700) and the
        // centred prompt near (1150, 775), so the point lies outside both.
        ASSERT_TRUE(katest::waitFor([this] { return wxGetMousePosition() == desktop; }));
        frame->Raise();
        // The frame has to be active first, so that the prompt becoming active later is a real
        // change made for the new window.
        ASSERT_TRUE(katest::waitFor([this] { return frame->IsActive(); }));
    }
    void TearDown() override {
        if (facts) // set up, not skipped
            AIImpulsePromptDlgTest::TearDown();
    }
    const wxPoint desktop{1500, 1100};
};

TEST_F(AIImpulsePromptDlgWindowManagerTest, ActivatedCentredAndClosedByTheWindowManager) {
    katest::DialogWatchdog watchdog;
    struct Case {
        const char* what;
        std::function<void()> close;
        int code;
    };
    // Used by the close function through a reference, so it has to outlive the table of cases.
    const std::string title = uiText("AI_IMPULSE_PROMPT_DIALOG_TITLE").utf8_string();
    const Case cases[] = {
        {"plain Enter", [this] { sim.Char(WXK_RETURN); }, 5100},
        {"the window manager's close box",
         [&title] {
             // The window manager asks the window to close, as its close box does.
             const std::string command = "wmctrl -c '" + title + "'";
             EXPECT_EQ(std::system(command.c_str()), 0);
         },
         5101},
        {"Escape", [this] { sim.Char(WXK_ESCAPE); }, 5101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog = AIImpulsePromptDlg::create(frame, text, Range(10, 9));
        bool active = false;
        wxPoint offCentre;
        WhenShown script(dialog, [&] {
            // Activation and position are measured inside the script because they are only
            // meaningful while the prompt is open; the checks follow after `open` has returned.
            active = katest::waitFor([this] { return dialog->IsActive(); });
            const wxRect own = dialog->GetScreenRect();
            const wxRect parent = frame->GetScreenRect();
            // The difference between the two centres. A prompt of 900 by 550 at (250, 225) and a
            // parent of 700 by 400 at (350, 300) both have their centre at (700, 500), which gives
            // (0, 0).
            offCentre = (own.GetPosition() + own.GetSize() / 2) -
                        (parent.GetPosition() + parent.GetSize() / 2);
            // The pointer rests on the desktop: the keys reach the prompt by the activation.
            sim.Text("typed");
            katest::waitFor([&] { return dialog->getSendButton()->IsEnabled(); });
            c.close();
        });
        EXPECT_EQ(dialog->open(wxDefaultPosition), c.code);
        EXPECT_TRUE(script.ran);
        EXPECT_TRUE(active) << "the window manager activated the prompt";
        EXPECT_LE(std::abs(offCentre.x), 2) << "centred on its parent";
        EXPECT_LE(std::abs(offCentre.y), 20) << "centred on its parent (the title bars differ)";
        // With the pointer away from the window, this text shows that the keys reached the prompt,
        // whichever way it was closed.
        EXPECT_EQ(written(), "typed");
        dialog->Destroy();
        dialog = nullptr;
        katest::processEvents();
    }
    EXPECT_FALSE(watchdog.fired);
}

} // namespace
