// The editor model's search and replace without a window: counting over the blocks, invalid
// terms, stepping through the hits with and without wrapping, replacing hits and selections
// with their undo, and the main-window lock held while a replacement lets the toolkit run.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "commands/UndoContexts.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/SearchMode.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/TimestampToken.h"
#include "uihooks/MainWindowLock.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Counts the locks held.
class CountingLock : public MainWindowLock {
public:
    // Goes up with each lock and down with each release, so a balanced run ends at 0.
    int held = 0;
    void addLock(const void*) override { ++held; }
    void removeLock(const void*) override { --held; }
};

/// Paragraphs at 0, 14, 23 and 33.
const kastr CONTENT = paragraphs({u"one two three", u"Two ones", u"stone two", u"x"});

// Gives each test its own active project, the project's command stack and a model on a fake view.
// The default text is registered but not yet shown, so a test can put another document into text
// before it calls showText().
class EditorSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        // A project without a stack gives a null pointer here; the failure would only show where a
        // test first uses the stack.
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        text = makeText(CONTENT);
    }
    void TearDown() override {
        // The model goes first, while the project and its documents are still registered.
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Text> makeText(const kastr& content) {
        // The paragraph starts are computed from the same string that becomes the content, so the
        // two agree. Every document gets the same title, and tests tell them apart by pointer.
        auto made = DocumentRegistry::createText(u"T", content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(made, -1, project, false);
        return made;
    }
    void show(const EditorData& data) {
        // The data must be set before rendering, since the search works on the blocks that the
        // model holds for it.
        model->setData(data);
        model->renderAll(false, kastr());
    }
    // The range 0, 0 stands for the whole document: the searches below find hits in all four
    // paragraphs after this call.
    void showText() { show({DocRange(text, Range(0, 0))}); }
    /// The selections as "start+length", joined by blanks.
    std::string selected() const {
        std::string out;
        for (const auto& s : model->getSelections())
            out += (out.empty() ? "" : " ") + std::to_string(s->getStart()) + "+" +
                   std::to_string(s->getLength());
        return out;
    }
    // Gives UTF-8, so expected strings are written as bytes; a lone surrogate arrives as the three
    // bytes EF BF BD.
    std::string content(const std::shared_ptr<Text>& of) const {
        return Converter::kastr2str(of->getContent());
    }
    /// A replace-all bracketed by the replace-all context, as the search bar's controller runs
    /// it over the editors of a view.
    void replaceAllInContext(const kastr& replacement) {
        // The start command is run first because replaceAll() needs it as an argument. The end
        // command is then bundled with it, which makes the whole replacement a single undo step.
        Command* start = Command::execute(
            ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with its
        // own checks.
        ASSERT_NE(start, nullptr);
        model->replaceAll(start, replacement);
        start->executeAndBundleWith(
            ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    // Declared before the model, which is built on it, so that the view is destroyed after the
    // model.
    FakeView view;
    std::unique_ptr<EditorModel> model;
    // Tests may point this at another document from makeText(); the one made in SetUp() stays
    // registered in the project.
    std::shared_ptr<Text> text;
};

// --- counting ----------------------------------------------------------------------------------

TEST_F(EditorSearchTest, CountsTermsModesAndBadTerms) {
    struct Case {
        const char* name;
        kastr term;
        int mode;
        int count;
        bool valid;
    };
    // With case ignored, "two" is found at 4, 14 and 29, and "one" at 0, 18 (in "ones") and 25 (in
    // "stone"), so "one;two" gives 6. Only the hit at 0 is a whole word. The expression t[wh]\w*
    // also takes "three", which makes 4. One bad term voids the entire search, while the same "("
    // is an ordinary character outside regular expression mode.
    const std::vector<Case> cases = {
        {"case ignored", u"two", SEARCH_DEFAULT, 3, true},
        {"case sensitive", u"two", SEARCH_CASE_SENSITIVE, 2, true},
        {"inside words", u"one", SEARCH_DEFAULT, 3, true},
        {"whole word", u"one", SEARCH_WHOLE_WORD, 1, true},
        {"two terms", u"one;two", SEARCH_DEFAULT, 6, true},
        {"regular expression", u"t[wh]\\w*", SEARCH_REGEX, 4, true},
        {"regular expression, whole word, case", u"T\\w+",
         SEARCH_REGEX | SEARCH_WHOLE_WORD | SEARCH_CASE_SENSITIVE, 1, true},
        {"an invalid regular expression", u"(", SEARCH_REGEX, 0, false},
        {"an invalid term among valid ones", u"one;[", SEARCH_REGEX, 0, false},
        {"the same characters literally", u"(", SEARCH_DEFAULT, 0, true},
        {"empty", u"", SEARCH_REGEX, 0, true},
        {"only the separator", u";", SEARCH_DEFAULT, 0, true},
        {"only separators", u";;;", SEARCH_REGEX, 0, true},
        {"a 1 MB term", kastr(1'000'000, u'o'), SEARCH_DEFAULT, 0, true},
    };
    showText();
    // The cases share one model, so each also shows that nothing is left from the one before: "("
    // taken literally must be valid right after two invalid searches.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setSearchString(c.term, c.mode);
        EXPECT_EQ(model->getSearchResults(), c.count);
        EXPECT_EQ(model->isSearchStringValid(), c.valid);
        EXPECT_EQ(model->getSearchError().empty(), c.valid);
        // A term made only of separators is valid and is still handed to the painting, although it
        // has no hits. Just an invalid or an empty term leaves nothing to paint.
        EXPECT_EQ(model->getPaintedSearchString().empty(), !c.valid || c.term.empty());
        // The term is kept as entered even if it is invalid.
        EXPECT_EQ(model->getSearchString(), c.term);
    }
    model->setSearchString(u"one;[", SEARCH_REGEX);
    // Only the offending part is named, not the whole string with its valid "one".
    EXPECT_EQ(model->getInvalidSearchTerm(), u"[");
    EXPECT_FALSE(model->gotoNextSearchResult(true)) << "an invalid term navigates nowhere";
    EXPECT_FALSE(model->gotoPrevSearchResult(true));
    EXPECT_FALSE(model->hasSelections());
}

// The pattern itself compiles. Over 40 x without a y, the nested repeats can divide the run in
// exponentially many ways before the match fails, so the engine stops at its limit. That must
// count as an invalid search and not as a search with no hits.
TEST_F(EditorSearchTest, APatternTheEngineGivesUpOnFindsNothing) {
    text = makeText(kastr(40, u'x'));
    showText();
    model->setSearchString(u"(x+x+)+y", SEARCH_REGEX);
    EXPECT_EQ(model->getSearchResults(), 0);
    EXPECT_FALSE(model->isSearchStringValid()) << "the engine's complaint is kept";
    EXPECT_TRUE(model->getPaintedSearchString().empty());
    EXPECT_FALSE(model->gotoNextSearchResult(true));
}

TEST_F(EditorSearchTest, AHitAcrossABlockBoundaryIsNeitherCountedNorFound) {
    text = makeText(paragraphs({u"ab", u"cd"}));
    showText();
    ASSERT_NE(model->getStartBlock()->getNextBlock(), nullptr) << "one block per paragraph";
    // U+2029 is the paragraph separator, so this pattern needs the end of one block and the start
    // of the next in a single match.
    model->setSearchString(u"b\\x{2029}c", SEARCH_REGEX);
    EXPECT_EQ(text->find(model->getSearchString(), SEARCH_REGEX).size(), 1u)
        << "the document alone has the hit";
    EXPECT_EQ(model->getSearchResults(), 0);
    EXPECT_FALSE(model->gotoNextSearchResult(true));
    // Each block has one of the two terms, which shows that both blocks are searched and that only
    // the crossing hit is lost.
    model->setSearchString(u"ab;cd", SEARCH_DEFAULT);
    EXPECT_EQ(model->getSearchResults(), 2);
}

TEST_F(EditorSearchTest, TheCountIsAnnouncedOnlyWhenItChanges) {
    showText();
    const auto announced = [this](const kastr& term, int mode) {
        // Clearing the recorded actions first limits the count to the notices of this one call.
        view.actions.clear();
        model->setSearchString(term, mode);
        return view.count(EditorAction::SEARCH_RESULTS_CHANGED);
    };
    // The counts run 0, 3, 3, 1, 0, 0 through the five calls, so the second and the last raise no
    // notice.
    EXPECT_EQ(announced(u"two", SEARCH_DEFAULT), 1);
    EXPECT_EQ(announced(u"one", SEARCH_DEFAULT), 0) << "3 hits as before";
    EXPECT_EQ(announced(u"one", SEARCH_WHOLE_WORD), 1);
    EXPECT_EQ(announced(u"(", SEARCH_REGEX), 1) << "down to 0";
    EXPECT_EQ(announced(u"", SEARCH_DEFAULT), 0);
}

// --- navigation --------------------------------------------------------------------------------

TEST_F(EditorSearchTest, NextAndPreviousWithAndWithoutWrapping) {
    showText();
    model->setSearchString(u"two", SEARCH_DEFAULT);
    // The caret's position is the starting point of the first step; from 0, the next hit is the
    // one at 4.
    model->setCaretPosition(0, text.get(), false);
    struct Step {
        bool next;
        bool wrap;
        bool found;
        std::string selection; // afterwards
    };
    // The hits lie at 4, 14 and 29. The fourth step stands on the last hit and fails without
    // wrapping, leaving the selection as it was; the fifth wraps round to 4. The sixth and seventh
    // do the same backwards, from 4 to 29.
    const std::vector<Step> steps = {
        {true, false, true, "4+3"},   {true, false, true, "14+3"},  {true, false, true, "29+3"},
        {true, false, false, "29+3"}, {true, true, true, "4+3"},    {false, false, false, "4+3"},
        {false, true, true, "29+3"},  {false, false, true, "14+3"}, {false, false, true, "4+3"},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        view.actions.clear();
        EXPECT_EQ(s.next ? model->gotoNextSearchResult(s.wrap)
                         : model->gotoPrevSearchResult(s.wrap),
                  s.found);
        EXPECT_EQ(selected(), s.selection);
        // A hit replaces the previous selection, yet this is announced as one creation; a failed
        // step announces nothing.
        EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), s.found ? 1 : 0);
        if (s.found) {
            // The caret goes to the start of the hit, in both directions. Backward steps depend on
            // this, or they could find the same hit again.
            EXPECT_EQ(model->getCaretPosition().getPos(),
                      model->getSelections().back()->getStart());
        }
    }
}

TEST_F(EditorSearchTest, UpdateSearchResultMovesAnExistingSelection) {
    showText();
    model->setCaretPosition(0, text.get(), false);
    model->setSearchString(u"thr", SEARCH_DEFAULT);
    EXPECT_FALSE(model->updateSearchResult()) << "no selection to move";
    EXPECT_FALSE(model->hasSelections());

    // The range is a start and a length: "one" at 0 is selected, and the search then moves the
    // selection to "thr" at 8.
    model->addSelection(text, Range(0, 3));
    view.actions.clear();
    EXPECT_TRUE(model->updateSearchResult());
    EXPECT_EQ(selected(), "8+3");
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), 1);
    // The selection is replaced without a notice that it was cleared in between.
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CLEARED), 0);

    // "stone" starts at 23 in the third paragraph, while the caret is in the first. The failed
    // update keeps the old selection.
    model->setSearchString(u"stone", SEARCH_DEFAULT);
    EXPECT_FALSE(model->updateSearchResult()) << "only the caret's block is searched";
    EXPECT_EQ(selected(), "8+3");
}

// --- replacing ---------------------------------------------------------------------------------

TEST_F(EditorSearchTest, ReplacingHitsAndSelections) {
    struct Case {
        const char* name;
        kastr content;
        kastr term; // empty: the selection below is replaced instead
        // Used only if the term is empty.
        Range selection;
        kastr replacement;
        std::string expected;
    };
    // Text mixed with a timestamp, a paragraph sign and a person marker; only X, Y and Z may reach
    // the document.
    const kastr marked = kastr(u"X") + TS_CHAR + u"Y" + PAR_CHAR + PERSON_CHAR + u"Z";
    // In "abc", the hits of ab;bc overlap at 1, so only the first is replaced and c remains. The
    // NUL case gives its length of 3 explicitly, because a string read up to its terminator would
    // end after the 1. The NUL is dropped, and the surrogate shows up as EF BF BD. The expected
    // literal is split before the b, which would otherwise be read as part of the hexadecimal
    // escape.
    const std::vector<Case> cases = {
        {"several hits of one paragraph", u"ab ab ab", u"ab", {}, u"xyz", "xyz xyz xyz"},
        {"overlapping terms keep the earlier hit", u"abc", u"ab;bc", {}, u"X", "Xc"},
        {"markers and paragraph signs are left out", u"one two", u"two", {}, marked, "one XYZ"},
        {"only markers delete",
         u"one two one",
         u"one",
         {},
         kastr(1, TS_CHAR) + PAR_CHAR + PERSON_CHAR,
         " two "},
        {"NUL and a lone surrogate",
         u"a-b",
         u"-",
         {},
         kastr(u"1\0002", 3) + kastr(1, char16_t(0xD800)),
         "a12\xEF\xBF\xBD"
         "b"},
        {"a selection with markers in the replacement", u"one two", u"", Range(0, 3), marked,
         "XYZ two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto replaced = makeText(c.content);
        show({DocRange(replaced, Range(0, 0))});
        if (c.term.empty()) {
            // The model is shared by all cases, so selections from an earlier one must not be
            // replaced along with this one.
            model->clearSelections();
            model->addSelection(replaced, c.selection);
            expectOneUndoStep(*stack, project, [&] { model->replaceSelections(c.replacement); });
            EXPECT_TRUE(stack->undoHasContext(UNDO_CONTEXT_REPLACE_SELECTIONS));
        } else {
            model->setSearchString(c.term, SEARCH_DEFAULT);
            expectOneUndoStep(*stack, project, [&] { replaceAllInContext(c.replacement); });
            EXPECT_TRUE(stack->undoHasContext(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS));
        }
        EXPECT_EQ(content(replaced), c.expected);
    }
}

TEST_F(EditorSearchTest, ReplaceAllRecountsAtTheContextEnd) {
    showText();
    model->setSearchString(u"two", SEARCH_DEFAULT);
    ASSERT_EQ(model->getSearchResults(), 3);
    replaceAllInContext(u"2");
    // The count follows the text without another setSearchString() call, here and after the undo.
    EXPECT_EQ(model->getSearchResults(), 0);
    EXPECT_EQ(content(text).substr(0, 7), "one 2 t");
    stack->undo();
    EXPECT_EQ(model->getSearchResults(), 3) << "undo ends the context too";
}

TEST_F(EditorSearchTest, ReadOnlyDocumentsAndEmptyTermsAreLeftAlone) {
    showText();
    model->setSearchString(u"", SEARCH_DEFAULT);
    // Both attempts run under the same start command: first with an empty term, then with a valid
    // term on a read-only text.
    Command* start = Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    model->replaceAll(start, u"x");
    model->setSearchString(u"two", SEARCH_DEFAULT);
    text->setUserEditingAllowed(false);
    model->replaceAll(start, u"x");
    start->executeAndBundleWith(
        ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
    EXPECT_EQ(text->getContent(), CONTENT);
    // A single undo must empty the stack; had either attempt changed the text in a step of its
    // own, another would remain.
    stack->undo();
    EXPECT_FALSE(stack->canUndo()) << "only the context's own step";
    text->setUserEditingAllowed(true);
}

TEST_F(EditorSearchTest, TheLockIsHeldWhileTheReplacementYields) {
    // Enough hits for the progress to grow often.
    kastr many;
    for (int i = 0; i < 300; ++i)
        many += u"ab ";
    text = makeText(many);
    showText();
    model->setSearchString(u"ab", SEARCH_DEFAULT);
    CountingLock lock;
    // The test's lock takes the place of the installed one, which is put back before the local
    // lock goes out of scope.
    MainWindowLock* previous = MainWindowLock::install(&lock);
    int yieldsLocked = 0;
    // Counts only those yields during which the lock is held and the model reports a running
    // replacement.
    view.onYield = [&] {
        if (lock.held > 0 && model->isReplacing())
            ++yieldsLocked;
    };
    replaceAllInContext(u"c");
    MainWindowLock::install(previous);
    EXPECT_GT(view.yields, 10);
    EXPECT_EQ(yieldsLocked, view.yields) << "locked from the first to the last range";
    // Every lock taken was released again.
    EXPECT_EQ(lock.held, 0);
    EXPECT_FALSE(model->isReplacing());
    EXPECT_EQ(text->getContent().find(u"ab"), kastr::npos);
}

TEST_F(EditorSearchTest, TimestampsBehindTheHitsShowTheirTimesAfterReplaceUndoAndRedo) {
    const kastr ts(1, TS_CHAR);
    // Stamps at the starts of the last three paragraphs.
    const kastr marked =
        paragraphs({u"ab ab", (ts + u"x").c_str(), (ts + u"y").c_str(), (ts + u"z").c_str()});
    text = makeText(marked);
    // The stamps stand at 6, 9 and 12 and get 9000, 13000 and 17000. Replacing both "ab" makes the
    // first paragraph 8 characters longer, so each stamp moves by 8 and must keep its own time.
    long millis = 5000;
    for (int p = 0; p < static_cast<int>(marked.size()); ++p)
        if (marked[std::size_t(p)] == TS_CHAR)
            text->insertTimestamp(p, millis += 4000);
    showText();
    // Walks the blocks anew on each call and collects the timestamp texts in document order, so it
    // sees what is displayed after the latest change.
    const auto shown = [this] {
        std::vector<kastr> out;
        for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
            for (const auto& token : b->getStyledText().getTokens())
                if (token->hasTimeStamp())
                    out.push_back(static_cast<TimestampToken&>(*token).getDisplayString());
        return out;
    };
    const std::vector<kastr> before = shown();
    ASSERT_EQ(before.size(), 3u);
    // If the displayed times were equal, a stamp showing its neighbour's time would go unnoticed.
    ASSERT_NE(before[0], before[1]);
    model->setSearchString(u"ab", SEARCH_DEFAULT);
    replaceAllInContext(u"abcdef");
    ASSERT_EQ(content(text).substr(0, 13), "abcdef abcdef");
    EXPECT_EQ(shown(), before) << "after the replace";
    stack->undo();
    EXPECT_EQ(shown(), before) << "after undo";
    stack->redo();
    EXPECT_EQ(shown(), before) << "after redo";
}

// --- highlight ranges --------------------------------------------------------------------------

TEST_F(EditorSearchTest, HighlightRangesAreStoredAndRepaint) {
    showText();
    // Showing the text may already have repainted, so only the difference from here on counts.
    const int repaints = view.repaints;
    // The two highlights are stored separately: setting the second leaves the first in place, and
    // each causes one repaint.
    model->highlightTextRange(DocRange(text, Range(0, 3)));
    model->coreHighlightTextRange(DocRange(text, Range(4, 3)));
    EXPECT_EQ(model->getState().highlightRange, DocRange(text, Range(0, 3)));
    EXPECT_EQ(model->getState().coreHighlightRange, DocRange(text, Range(4, 3)));
    EXPECT_EQ(view.repaints, repaints + 2);
    model->highlightTextRange(DocRange());
    EXPECT_EQ(model->getState().highlightRange, DocRange()) << "none";
}

} // namespace
