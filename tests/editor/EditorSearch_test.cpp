// The editor window's styling and search with real keys and painting: Ctrl+B over selections
// and Ctrl+Q with the last code through the keyboard, a key that arrives while a replace-all
// lets the toolkit run, and a screenshot of search hits with the current hit selected and both
// highlight ranges.
#include "editor/Editor.h"

#include "EditorFixture.h"
#include "commands/Command.h"
#include "commands/ContextCommand.h"
#include "commands/UndoContexts.h"
#include "common/window_pixels.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/PassageRegistry.h"
#include "data/SearchMode.h"
#include "data/Selection.h"
#include "editorcore/EditorColours.h"
#include "input/HotkeyManager.h"
#include "uihooks/StatusProgress.h"
#include "utils/OpToken.h"

#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using katest::countNear;

// Each test works on a real editor window that SetUp makes and shows, and showText gives it one
// text with the focus and the caret at 0. Keys and queued events are handled later, when the
// toolkit runs, so results are awaited with waitFor instead of being read at once. The two
// replace-all tests install a StatusHook to run code in the middle of the replacement, which
// otherwise keeps control until it returns. The colour tests turn document positions into window
// rectangles with rectOf and count the pixels near an expected colour there. The status display
// and the last coding code outlive a test, so the tests that set them put them back.
wxColour colourOf(const CoreColour& c) {
    return wxColour(c.red(), c.green(), c.blue());
}

/// Runs a function at every status text (a progress growing).
class StatusHook : public StatusDisplay {
public:
    // May stay empty: a status text can arrive between installing the hook and setting the
    // function, and calling an empty std::function would throw.
    std::function<void()> onText;
    void setStatusText(const wxString&, int, int) override {
        if (onText)
            onText();
    }
};

class EditorSearchWindowTest : public katest::EditorFixture {
protected:
    static void SetUpTestSuite() {
        // Runs once before the first test of the suite, so all its tests share the one initialised
        // manager.
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        // The base class goes first, because the frame and the helpers used below come from it.
        EditorFixture::SetUp();
        editor = makeEditor(0x434);
        frame->SetClientSize(760, 420);
        ASSERT_TRUE(show());
    }
    // Can be called again within a test to show another text, as the line feed test does for each
    // case. The false marks the caret as placed by program, not by the user.
    std::shared_ptr<Text> showText(const kastr& content) {
        auto text = makeText(u"T", content);
        fill(editor, text);
        editor->SetFocus();
        editor->activate(true);
        editor->setCaretPosition(0, text, false);
        return text;
    }
    /// The window rectangle of the characters from the document position on (in one line).
    wxRect rectOf(int pos, int length) const {
        // Blocks cover half-open ranges: a position equal to a block's end belongs to a later
        // block. When no block holds the position the result is an empty rectangle.
        for (Block* b = editor->getModel().getStartBlock(); b; b = b->getNextBlock())
            if (b->getStart() <= pos && pos < b->getEnd()) {
                // The width is the distance between the caret places before the first and after
                // the last character. If the range ran on to another line, the two x values would
                // have nothing to do with each other.
                const CoreRect from = b->getCaretRectOn(pos);
                const CoreRect to = b->getCaretRectOn(pos + length);
                const int x = editor->getModel().getMargins().left;
                // Caret rectangles are relative to their block, so the block's top is added and
                // the scrolled distance taken off to get window coordinates.
                const int y =
                    editor->getModel().getBlockTop(b) - editor->getModel().getScrollPosition();
                return wxRect(x + from.x, y + from.y, to.x - from.x, from.height);
            }
        return wxRect();
    }

    Editor* editor = nullptr;
};

TEST_F(EditorSearchWindowTest, CtrlBAndCtrlQActOnTheSelectionsThroughTheKeyboard) {
    auto text = showText(u"bold words and plain words");
    // The simulator's keys go to whichever window has the focus, so none is sent before the editor
    // has it.
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    // Ranges are start and length: 0 to 3 is "bold" and 15 to 19 is "plain". Position 6 below lies
    // in "words", outside both.
    editor->getModel().addSelection(text, Range(0, 4));
    editor->getModel().addSelection(text, Range(15, 5));
    wxUIActionSimulator sim;
    sim.Char('B', wxMOD_CONTROL);
    // Position 16 is inside the second selection, so the wait ends only when the key has reached
    // more than the first one.
    ASSERT_TRUE(katest::waitFor([&] { return (text->getStyles().getStyle(16) & 1) != 0; }));
    EXPECT_NE(text->getStyles().getStyle(0) & 1, 0);
    EXPECT_EQ(text->getStyles().getStyle(6) & 1, 0) << "between the selections";
    EXPECT_EQ(text->getContent(), u"bold words and plain words") << "no character typed";

    auto code = std::make_shared<Code>(u"Q", project);
    CodeRegistry::insert(code);
    EditorModel::setLastCodingCode(code);
    sim.Char('Q', wxMOD_CONTROL);
    // One coding for each selection; this also shows that Ctrl+B left both selections in place.
    ASSERT_TRUE(
        katest::waitFor([&] { return PassageRegistry::getCodings(text.get()).size() == 2; }));
    EXPECT_FALSE(editor->getModel().hasSelections()) << "cleared: no modifier held";
    // The last code is static in the model and would otherwise carry over into later tests.
    EditorModel::setLastCodingCode(nullptr);
}

TEST_F(EditorSearchWindowTest, AKeyArrivingDuringAReplaceAllWaitsUntilItEnds) {
    kastr content;
    // 400 hits in 1200 characters make the replacement long enough to report progress while it
    // runs.
    for (int i = 0; i < 400; ++i)
        content += u"ab ";
    auto text = showText(content);
    editor->getModel().setSearchString(u"ab", SEARCH_DEFAULT);
    ASSERT_EQ(editor->getModel().getSearchResults(), 400);

    StatusHook status;
    // The hook is a local object, so the previous display must be back before the test returns. No
    // ASSERT may stand in between, as a failing one returns at once.
    StatusDisplay* previous = StatusDisplay::install(&status);
    bool posted = false;
    bool typedWhileReplacing = false;
    status.onText = [&] {
        // Status texts from outside the replacement are ignored, so the key is certain to be
        // queued while it runs.
        if (!editor->getModel().isReplacing())
            return;
        // Typed characters gather in this buffer before they reach the text. Looking at every
        // later status text catches a key that was handled too early, even if the content does not
        // show it yet.
        if (!editor->getModel().getTypingBuffer().empty())
            typedWhileReplacing = true;
        // Only one key is queued, which the final length check relies on.
        if (!posted) {
            posted = true;
            // QueueEvent takes ownership of the event, so it is made with new and not deleted
            // here.
            auto* key = new wxKeyEvent(wxEVT_CHAR);
            key->m_keyCode = 'X';
            key->m_uniChar = 'X';
            key->SetEventObject(editor);
            editor->GetEventHandler()->QueueEvent(key);
        }
    };
    // The replacement is enclosed by a start and an end command of the same undo context; the
    // executed start command is handed to replaceAll and then bundles the end command.
    Command* start = Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    editor->getModel().replaceAll(start, u"c");
    start->executeAndBundleWith(
        ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    StatusDisplay::install(previous);

    // Without this the next check would also pass if no status text had come during the
    // replacement.
    ASSERT_TRUE(posted);
    EXPECT_FALSE(typedWhileReplacing);
    kastr replaced;
    for (int i = 0; i < 400; ++i)
        replaced += u"c ";
    EXPECT_EQ(text->getContent(), replaced) << "every hit replaced, nothing typed in between";
    EXPECT_EQ(editor->getModel().getSearchResults(), 0);
    // The key is not lost: once the replacement is over it types at the caret.
    ASSERT_TRUE(katest::waitFor([&] {
        // Writes the buffer out at each try, so that the wait does not depend on when the editor
        // would do it.
        editor->writeBuffer();
        return text->getContent().find(u'X') != kastr::npos;
    }));
    // 400 times "c " is 800 characters, and the one key makes 801.
    EXPECT_EQ(text->getContent().size(), replaced.size() + 1);
}

// A document operation that becomes due while a replace-all runs and lets the toolkit run (a
// load waiting for a save whose result arrives then) starts only once the replacement is over.
TEST_F(EditorSearchWindowTest, AnOperationDueDuringAReplaceAllStartsAfterIt) {
    kastr content;
    for (int i = 0; i < 400; ++i)
        content += u"ab ";
    auto text = showText(content);
    editor->getModel().setSearchString(u"ab", SEARCH_DEFAULT);

    StatusHook status;
    StatusDisplay* previous = StatusDisplay::install(&status);
    OpToken token;
    // Declared after the token, so a lease still held at the end is released while the token
    // exists.
    std::optional<OpToken::Lease> save;
    // Keeping the lease beyond the callback holds the token taken, as a save still under way
    // would.
    token.startOrDeferWithLease([&](OpToken::Lease lease) { save.emplace(std::move(lease)); });
    int yields = 0;
    bool loadRan = false;
    bool loadRanWhileReplacing = false;
    // Deferred, because the save holds the lease. Its own lease is a parameter by value and ends
    // with the callback.
    token.startOrDeferWithLease([&](OpToken::Lease) {
        loadRan = true;
        loadRanWhileReplacing = editor->getModel().isReplacing();
    });
    status.onText = [&] {
        if (!editor->getModel().isReplacing())
            return;
        // The save's result arrives at the first progress step.
        if (++yields == 1)
            save.reset();
    };
    Command* start = Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    editor->getModel().replaceAll(start, u"c");
    start->executeAndBundleWith(
        ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    StatusDisplay::install(previous);

    // The save ends at the first step, so at least two more must follow in which the load could
    // have started wrongly.
    ASSERT_GT(yields, 2);
    EXPECT_FALSE(save.has_value()) << "the save ended during the replacement";
    EXPECT_FALSE(loadRan) << "nothing started inside the replacement or its end";
    ASSERT_TRUE(katest::waitFor([&] { return loadRan; }));
    EXPECT_FALSE(loadRanWhileReplacing);
}

TEST_F(EditorSearchWindowTest, ScreenshotOfHitsTheCurrentHitAndBothHighlights) {
    const kastr content = katest::paragraphs({u"The first line holds the word twice: the end.",
                                              u"A second paragraph without it, then the last one.",
                                              u"Highlighted while playing: these words here."});
    auto text = showText(content);
    EditorModel& model = editor->getModel();
    // Four hits: "The" at 0, two more in the first line and one in the second. "then" and "these"
    // are not whole words, and the capital does not matter.
    model.setSearchString(u"the", SEARCH_WHOLE_WORD);
    ASSERT_EQ(model.getSearchResults(), 4);
    ASSERT_TRUE(model.gotoNextSearchResult(false)) << "the first hit, at 0";
    // The second step moves the selection on to the hit at 21, so that the one at 0 is left to
    // show the plain hit colour.
    ASSERT_TRUE(model.gotoNextSearchResult(false));
    const int current = model.getSelections().back()->getStart();
    const int highlight = static_cast<int>(content.find(u"Highlighted"));
    const int core = static_cast<int>(content.find(u"these words"));
    model.highlightTextRange(DocRange(text, Range(highlight, 11)));
    model.coreHighlightTextRange(DocRange(text, Range(core, 11)));

    editor->Refresh();
    const wxImage image = katest::drawToImage(editor, wxDefaultSize, *wxWHITE);
    image.SaveFile((katest::artifactDir() / "editor-search-hits.png").string(), wxBITMAP_TYPE_PNG);

    const wxRect first = rectOf(0, 3);
    const wxRect selected = rectOf(current, 3);
    const wxRect highlighted = rectOf(highlight, 11);
    const wxRect cored = rectOf(core, 11);
    // A whole percentage of the rectangle's area. The letters cover part of the background, so the
    // checks ask for more than 30 and not for nearly all. The lower bound of 1 avoids a division
    // by zero for an empty rectangle.
    const auto share = [&](const wxRect& r, const CoreColour& c) {
        return countNear(image, r, colourOf(c), 10) * 100 / std::max(1, r.width * r.height);
    };
    EXPECT_GT(share(first, corecolours::SEARCH_HIT_CLR), 30) << "a hit has the hit colour";
    EXPECT_GT(share(selected, corecolours::EDITOR_SEL_CLR), 30) << "the current hit is selected";
    // The selection colour replaces the hit colour. The division rounds down, so a few stray
    // pixels still pass: 5 of 600 give 0.
    EXPECT_EQ(share(selected, corecolours::SEARCH_HIT_CLR), 0);
    EXPECT_GT(share(highlighted, corecolours::HIGHLIGHT_RANGE_CLR), 30);
    EXPECT_GT(share(cored, corecolours::CORE_HIGHLIGHT_RANGE_CLR), 30);

    // An invalid pattern paints no hit.
    model.setSearchString(u"the;(", SEARCH_REGEX);
    editor->Refresh();
    const wxImage invalid = katest::drawToImage(editor, wxDefaultSize, *wxWHITE);
    // The text has not changed, so the rectangle of the former first hit still fits. The raw count
    // is compared here, so not even one pixel may be near the hit colour.
    EXPECT_EQ(countNear(invalid, first, colourOf(corecolours::SEARCH_HIT_CLR), 10), 0);
}

// A wildcard hit that runs over a line feed inside its paragraph shows the hit colour on the
// screen on both lines it covers.
TEST_F(EditorSearchWindowTest, AHitOverALineFeedShowsOnBothLines) {
    // In the first case the hit runs from 3 to 13: "Familie" is 3 to 9, the line feed 10 and "Arb"
    // 11 to 13. The line feed belongs to neither part, since each rectangle must stay in one line.
    const struct {
        kastr content;
        kastr term;
        Range before, after; // the hit's parts on the two lines
    } cases[] = {{u"xx Familie\nArbeit yy", u"Fam*Arb", Range(3, 7), Range(11, 3)},
                 {u"xx a\nb yy", u"a*b", Range(3, 1), Range(5, 1)}};
    for (const auto& c : cases) {
        // Narrowed character by character for the failure messages, which is enough for these
        // plain ASCII terms.
        const std::string term(c.term.begin(), c.term.end());
        const auto text = showText(c.content);
        // The search of the document (what the search view counts) finds the one hit.
        ASSERT_EQ(text->find(c.term, 0).size(), 1u) << term;
        // The same mode, 0, as in the document search above, so both look for the same hit.
        editor->getModel().setSearchString(c.term, 0);
        const wxRect before = rectOf(c.before.getStart(), c.before.getLength());
        const wxRect after = rectOf(c.after.getStart(), c.after.getLength());
        ASSERT_FALSE(before.IsEmpty()) << term;
        ASSERT_FALSE(after.IsEmpty()) << term;
        ASSERT_GT(after.y, before.y) << term << ": the parts stand on two lines";
        const auto share = [](const wxImage& image, const wxRect& r) {
            return countNear(image, r, colourOf(corecolours::SEARCH_HIT_CLR), 10) * 100 /
                   std::max(1, r.width * r.height);
        };
        // Kept outside the callback so that a failure can report the shares of the last screen
        // looked at.
        wxImage shown;
        EXPECT_TRUE(katest::waitForScreen(editor,
                                          [&](const wxImage& image) {
                                              shown = image;
                                              return share(image, before) > 30 &&
                                                     share(image, after) > 30;
                                          }))
            << term << ": before the break " << share(shown, before) << " %, after it "
            << share(shown, after) << " %";
    }
}

} // namespace
