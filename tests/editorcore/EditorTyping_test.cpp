// The editor model's typing without a window: the write buffer and its commit, toggle styles,
// the input policy with its limit state, deleting characters and words, and the caret's
// movements on a wrapped text. The test calls what the window's tick and keys would.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/StylingCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorInputPolicy.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the model against a fake view, so a test stands in for the window: appendToBuffer plays a
// key, writeBuffer plays the tick that commits the keys. Members go in reverse order of
// declaration, so the model is destroyed before the view it was built over, even if a test leaves
// through a failed assertion.
class EditorTypingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the command stack is looked up by project, so the project has to
        // exist first, and the model is made once the project is active. A lookup that finds
        // nothing leaves stack null.
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
    }
    void TearDown() override {
        // Destroying the model commits what its write buffer still holds, which changes a document
        // and adds an undo step. It therefore goes first, while its project is still active and
        // registered.
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // Puts a new text into the project and makes it the model's content. Tests call it several
    // times in a row: earlier texts stay in the registry and the model turns to the newest one.
    // Because setData commits pending typing into the old content, a loop should write or drop its
    // buffer before the next call.
    std::shared_ptr<Text> show(const kastr& content) {
        auto text = DocumentRegistry::createText(u"T", content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        model->setData({DocRange(text, Range(0, 0))});
        model->renderAll(false, kastr());
        return text;
    }
    // Gives -1 when no document holds the caret, so a lost caret can't be mistaken for position 0.
    int caret() const {
        const DocPos pos = model->getCaretPosition();
        return pos.getDocument() ? pos.getPos() : -1;
    }
    // Counts by undoing until nothing is left, so the call itself takes the text back to its state
    // before the first recorded step. Check typed content before calling it; the checks after it
    // see the undone text.
    int undoSteps() {
        int steps = 0;
        while (stack->canUndo()) {
            stack->undo();
            ++steps;
        }
        return steps;
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    FakeView view;
    std::unique_ptr<EditorModel> model;
};

// --- buffer and commit -------------------------------------------------------------------------

TEST_F(EditorTypingTest, CharactersOfOneTickAreOneInsertAndOneUndoStep) {
    auto text = show(u"hello world");
    model->setCaretPosition(5, text.get(), false);
    for (const kastr c : {u",", u" ", u"x"})
        model->appendToBuffer(c);
    // Appending leaves the document alone; the characters wait in the buffer until writeBuffer
    // inserts them together.
    EXPECT_EQ(text->getContent(), u"hello world") << "nothing before the tick";
    model->writeBuffer();
    EXPECT_EQ(text->getContent(), u"hello, x world");
    EXPECT_TRUE(model->getTypingBuffer().empty());
    // Three characters went in at 5, so the caret is at 5 + 3 = 8. This must be read before
    // undoSteps() takes the insertion back.
    EXPECT_EQ(caret(), 8) << "the caret stands behind the typed text";
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(text->getContent(), u"hello world");
}

TEST_F(EditorTypingTest, ManyCharactersWithinOneTickAreOneCommit) {
    auto text = show(u"ab");
    model->setCaretPosition(1, text.get(), false);
    // 5000 separate appends followed by a single write: the number of undo steps follows the
    // commits and not the keys.
    const kastr typed(5000, u'x');
    for (const kachar c : typed)
        model->appendToBuffer(kastr(1, c));
    model->writeBuffer();
    EXPECT_EQ(text->getContent(), u"a" + typed + u"b");
    EXPECT_EQ(undoSteps(), 1);
}

TEST_F(EditorTypingTest, TheBufferIsCommittedWhenTheModelGoesOrItsContentIsReplaced) {
    // The model destroyed before its tick came.
    auto text = show(u"Hello");
    model->setCaretPosition(5, text.get(), false);
    model->appendToBuffer(u" world");
    // Stands for an editor closed between a key and its tick. The commit happens in the model's
    // destructor, and the undo that follows works on the stack and the document with no model
    // present.
    model.reset();
    EXPECT_EQ(text->getContent(), u"Hello world");
    EXPECT_EQ(undoSteps(), 1) << "the commit is an undo step like any other";
    EXPECT_EQ(text->getContent(), u"Hello");

    // The content replaced by another document's.
    model = std::make_unique<EditorModel>(view);
    model->resetViewRect();
    text = show(u"Hello");
    model->setCaretPosition(5, text.get(), false);
    model->appendToBuffer(u"!");
    auto other = DocumentRegistry::createText(u"U", u"other", Document::computeParaStarts(u"other"),
                                              project);
    DocumentRegistry::insert(other, -1, project, false);
    // The pending "!" belongs to the text it was typed into, so setData has to commit it before it
    // swaps the content. Done the other way round, it would land in the new document or be lost.
    model->setData({DocRange(other, Range(0, 0))});
    EXPECT_EQ(text->getContent(), u"Hello!");
    EXPECT_EQ(other->getContent(), u"other");
}

// Each character committed by its own tick, as at a normal typing pace.
class TypingPaceTest : public EditorTypingTest {
protected:
    // The model reads the time from the fixture's `now`, so pauses are simulated exactly and
    // without sleeping. The clock captures the fixture, and TearDown destroys the model while
    // `now` still exists. A model created inside a test would need the clock set again.
    void SetUp() override {
        EditorTypingTest::SetUp();
        model->setTypingClock([this] { return now; });
    }
    // Each key is committed at the current time and the clock moves on afterwards, so two commits
    // lie exactly perKey apart. After the last key the clock already stands one perKey later,
    // which adds to a pause that follows: 120 + 1200 = 1320 ms by default.
    void typeAtPace(const kastr& typed,
                    std::chrono::milliseconds perKey = std::chrono::milliseconds(120)) {
        for (const kachar c : typed) {
            model->appendToBuffer(kastr(1, c));
            model->writeBuffer();
            now += perKey;
        }
    }
    // Long enough to end the running undo step: what is typed afterwards starts a new one even
    // inside a word.
    void pause() { now += std::chrono::milliseconds(1200); }
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

TEST_F(TypingPaceTest, TypingIsUndoneByWordsAndRedoneByTheSameSteps) {
    auto text = show(u"!");
    model->setCaretPosition(0, text.get(), false);
    // The blank leads each later word here, and the pause falls in front of it. So it belongs to
    // the step of the word after it, and undoing " three" leaves "one two!" with no blank before
    // the mark. In fluent typing a blank goes with the word before it.
    for (const kastr word : {u"one", u" two", u" three"}) {
        typeAtPace(word);
        pause();
    }
    ASSERT_EQ(text->getContent(), u"one two three!");
    const kastr expected[] = {u"one two!", u"one!", u"!"};
    for (const kastr& after : expected) {
        ASSERT_TRUE(stack->canUndo());
        stack->undo();
        EXPECT_EQ(text->getContent(), after);
    }
    EXPECT_FALSE(stack->canUndo());
    stack->redo();
    EXPECT_EQ(text->getContent(), u"one!");
    stack->redo();
    stack->redo();
    EXPECT_EQ(text->getContent(), u"one two three!");
    EXPECT_FALSE(stack->canRedo());
}

TEST_F(TypingPaceTest, APauseAMovedCaretOrACommandSplitsAWord) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Text>&)> between;
        int steps;
    };
    // The pause runs in every case, so two steps, "de" and "fg", are the least to expect. Moving
    // the caret adds no step of its own, while the code command is a step on the same stack and
    // makes it three.
    const Case cases[] = {
        {"a pause inside a word", [](const std::shared_ptr<Text>&) {}, 2},
        {"a click elsewhere",
         [this](const std::shared_ptr<Text>& text) {
             model->setCaretPosition(0, text.get(), false);
         },
         2},
        {"another command in between",
         [this](const std::shared_ptr<Text>&) {
             Command::execute(CodeCommand::createNewCodeCommand(u"c", project->getRootCode()));
         },
         3},
        {"the caret moved away and back",
         [this](const std::shared_ptr<Text>&) {
             // The caret ends where it was, at 5 behind "abcde", so comparing positions alone
             // would not show that it had moved.
             model->moveCaretLeft(false);
             model->moveCaretRight(false);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = show(u"abc");
        model->setCaretPosition(3, text.get(), false);
        typeAtPace(u"de");
        pause();
        c.between(text);
        typeAtPace(u"fg");
        EXPECT_EQ(undoSteps(), c.steps);
        // The second part is typed at a different place after the click to 0, so the cases share
        // no common typed result. What they do share is the text after all undos.
        EXPECT_EQ(text->getContent(), u"abc");
        stack->cleanUp();
    }
}

// Fluent typing, a key every 60 ms: each word with the blank or punctuation after it is one
// undo step, so that Ctrl+Z takes back the last word and not the whole sentence.
TEST_F(TypingPaceTest, FluentTypingIsUndoneWordByWord) {
    const kastr sentence =
        u"We met at the station, and after a while, we walked home together slowly.";
    auto text = show(u"");
    model->setCaretPosition(0, text.get(), false);
    typeAtPace(sentence, std::chrono::milliseconds(60));
    ASSERT_EQ(text->getContent(), sentence);
    // Each undo takes back one word and what follows it, from the end.
    std::vector<kastr> words;
    // Cuts the sentence where the undo steps should end: behind each blank, with punctuation
    // staying on its word. "We " runs from 0 to 3 and "station, " keeps both its comma and its
    // blank; the last piece, "slowly.", has no blank after it and ends at the sentence's size.
    for (std::size_t start = 0; start < sentence.size();) {
        std::size_t end = sentence.find(u' ', start);
        end = end == kastr::npos ? sentence.size() : end + 1;
        words.push_back(sentence.substr(start, end - start));
        start = end;
    }
    ASSERT_EQ(words.size(), 14u);
    kastr left = sentence;
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        SCOPED_TRACE(Converter::kastr2str(*word));
        ASSERT_TRUE(stack->canUndo());
        stack->undo();
        // The expected text is the sentence shortened from its end. It has 73 characters: undoing
        // "slowly." leaves 66, then "together " leaves 57, and so on down to the empty text.
        left.resize(left.size() - word->size());
        EXPECT_EQ(text->getContent(), left);
    }
    EXPECT_FALSE(stack->canUndo());
}

// The commits as the editor's write buffer makes them: the first key that finds the buffer
// empty starts its timer, which commits everything typed until it fires, 50 ms later or later
// still when the event loop holds it back (the ticks' delays cycle through `ticks`). A key every
// 20 ms, or every 60 ms with held-back ticks, makes commits of several characters, a word's end
// with the next word's start among them; each word with what follows it is still one undo step.
class TimerPaceTest : public TypingPaceTest {
protected:
    // Replays keys and timer on the simulated clock. With a key every 20 ms and a 50 ms tick, the
    // keys at 0, 20 and 40 gather in the buffer; before the key at 60 the tick due at 50 commits
    // all three, and the key at 60 starts the next tick, due at 110. `ticks` needs at least one
    // entry, since its size is the divisor that makes the delays cycle.
    void typeAsTheTimerCommits(const kastr& typed, std::chrono::milliseconds perKey,
                               const std::vector<int>& ticks = {50}) {
        std::size_t nextTick = 0;
        auto key = now;
        bool pending = false;
        auto tick = now;
        const auto commit = [&] {
            // The model must see the time at which the timer fired, not that of the next key. The
            // clock doesn't run backwards by this: a tick still pending after a key lies later
            // than that key.
            now = tick;
            model->writeBuffer();
            ++commits;
            pending = false;
        };
        for (const kachar c : typed) {
            // A tick due at the very moment of a key is handled before it, so that key opens a new
            // buffer instead of joining the old one.
            if (pending && tick <= key)
                commit();
            now = key;
            // Must be asked before the append. The key that finds the buffer empty sets the tick,
            // and the keys after it leave the due time as it is, so steady typing can't keep
            // postponing the commit.
            if (model->getTypingBuffer().empty()) {
                tick = key + std::chrono::milliseconds(ticks[nextTick++ % ticks.size()]);
                pending = true;
            }
            model->appendToBuffer(kastr(1, c));
            key += perKey;
        }
        // The last keys have no following key to trigger their commit, so their tick is run here,
        // even when it falls later than the next key would have come.
        if (pending)
            commit();
        // That last tick may lie beyond the time of the next key: for a single key at 0 with a 50
        // ms tick and 20 ms per key, the clock stays at 50 and doesn't go back to 20.
        now = std::max(now, key);
    }
    // Adds up over calls, so a test that compares it with the text's length sets it to 0 first.
    int commits = 0;
};

TEST_F(TimerPaceTest, EachWordIsOneUndoStepAtEveryTypingSpeed) {
    const kastr sentence =
        u"We met at the station, and after a while, we walked home together slowly.";
    std::vector<kastr> words;
    for (std::size_t start = 0; start < sentence.size();) {
        std::size_t end = sentence.find(u' ', start);
        end = end == kastr::npos ? sentence.size() : end + 1;
        words.push_back(sentence.substr(start, end - start));
        start = end;
    }
    ASSERT_EQ(words.size(), 14u);
    // The flag says whether a tick can outlast the gap between keys, and so whether a commit can
    // hold several characters. The expected undo steps are the same in both situations.
    struct Case {
        int perKeyMs;
        std::vector<int> ticks;
        bool severalCharactersPerCommit;
    };
    // Keys per commit, traced through the timer: 20 ms with 50 gives 3; 60 ms with 50, 130, 90,
    // 170 gives 1, 3, 2, 3 in turn; 150 ms with 50 gives 1; 150 ms with 200, 320 gives 2 and 3 in
    // turn. Commits of several characters can straddle a word's end, so the model has to split
    // them itself.
    const std::vector<Case> cases{{20, {50}, true},
                                  {60, {50, 130, 90, 170}, true},
                                  {150, {50}, false},
                                  {150, {200, 320}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.perKeyMs) + " ms a key, ticks after " +
                     std::to_string(c.ticks.back()) + " ms");
        auto text = show(u"");
        model->setCaretPosition(0, text.get(), false);
        commits = 0;
        typeAsTheTimerCommits(sentence, std::chrono::milliseconds(c.perKeyMs), c.ticks);
        ASSERT_EQ(text->getContent(), sentence);
        // Makes sure that the case really exercises what it is meant to: fewer commits than
        // characters when ticks are late, and exactly one for each character otherwise. Without
        // this check a change in the timer replay could leave the undo checks passing on the wrong
        // input.
        if (c.severalCharactersPerCommit)
            EXPECT_LT(commits, static_cast<int>(sentence.size())) << "the fixture's premise";
        else
            EXPECT_EQ(commits, static_cast<int>(sentence.size()));
        kastr left = sentence;
        for (auto word = words.rbegin(); word != words.rend(); ++word) {
            SCOPED_TRACE(Converter::kastr2str(*word));
            ASSERT_TRUE(stack->canUndo());
            stack->undo();
            left.resize(left.size() - word->size());
            EXPECT_EQ(text->getContent(), left);
        }
        EXPECT_FALSE(stack->canUndo());
        for (std::size_t i = 0; i < words.size(); ++i)
            stack->redo();
        EXPECT_EQ(text->getContent(), sentence) << "redone by the same steps";
        EXPECT_FALSE(stack->canRedo());
        // The redo has just put all the words back on the stack as undoable steps. If they stayed,
        // the next case would still find something to undo after its own words and fail its last
        // canUndo check.
        stack->cleanUp();
        pause();
    }
}

// Blanks after a pause hold no word: the word after them joins them, inside one commit too;
// a commit with a paragraph separator ends its step after the separator.
TEST_F(TimerPaceTest, ACommitIsSplitOnlyWhereAWordEnds) {
    // The whole string is one commit, and `undone` lists the text after each undo, so its length
    // is the number of steps the commit was split into. For "  ab, cd" that is two: the first undo
    // takes "cd", the second takes "  ab, " with its leading blanks. A hyphen ends a word as well,
    // and letters outside ASCII count as letters.
    struct Case {
        const char16_t* typed;
        std::vector<kastr> undone; // the content after each undo
    };
    const kastr par(1, PAR_CHAR);
    const std::vector<Case> cases{
        {u"  ab, cd", {u"  ab, ", u""}},
        {u"ab-cd", {u"ab-", u""}},
        {u"\u00E4\u00DF x", {u"\u00E4\u00DF ", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Converter::kastr2str(c.typed));
        auto text = show(u"");
        model->setCaretPosition(0, text.get(), false);
        model->appendToBuffer(c.typed);
        model->writeBuffer();
        ASSERT_EQ(text->getContent(), c.typed);
        for (const kastr& after : c.undone) {
            ASSERT_TRUE(stack->canUndo());
            stack->undo();
            EXPECT_EQ(text->getContent(), after);
        }
        EXPECT_FALSE(stack->canUndo());
        stack->cleanUp();
        pause();
    }
}

// The memory the history keeps per typed character when the timer makes several-character
// commits: within the same 300 bytes as one step per word typed key by key.
TEST_F(TimerPaceTest, TheHistoryOfTimerCommitsStaysWithinItsMemoryBudget) {
    const std::vector<int> heldBack{50, 130, 90, 170};
    for (const int perKeyMs : {20, 60, 150}) {
        SCOPED_TRACE(std::to_string(perKeyMs) + " ms a key");
        auto text = show(u"");
        model->setCaretPosition(0, text.get(), false);
        // Ends with a blank, so its step is complete and the first measured letter opens a new
        // one. It also makes the stack's first allocations before the baseline is taken.
        typeAsTheTimerCommits(u"start ", std::chrono::milliseconds(perKeyMs), heldBack);
        constexpr int typed = 6000;
        kastr keys;
        // Builds words of five letters and a blank: every index with remainder 5 modulo 6 is a
        // blank, the others run through 'a' to 'w'. 6000 characters make 1000 words.
        for (int i = 0; i < typed; ++i)
            keys += i % 6 == 5 ? u' ' : kachar(u'a' + i % 23);
        const std::size_t stepsBefore = stack->getExecutedList().size();
        // The sum of the bytes in use in the heap and in separately mapped blocks, as the C
        // library reports them. The values become doubles before they are subtracted, so a drop in
        // memory gives a negative number and not a huge unsigned one.
        const auto held = [] {
            const struct mallinfo2 info = mallinfo2();
            return double(info.uordblks) + double(info.hblkhd);
        };
        view.measurer.recording = false;
        malloc_trim(0);
        const double before = held();
        typeAsTheTimerCommits(keys, std::chrono::milliseconds(perKeyMs), heldBack);
        // Takes off the typed text itself, two bytes for each UTF-16 unit or 12,000 in all. The
        // limit of 300 bytes a character then allows 1,800 bytes for a word of six.
        const double kept = held() - before - typed * 2.0;
        // Ties the memory figure to the intended history of 6000 / 6 = 1000 steps. Fewer, larger
        // steps would use less memory and meet the limit without keeping undo by words.
        EXPECT_EQ(stack->getExecutedList().size() - stepsBefore, std::size_t(typed / 6));
        EXPECT_LE(kept / typed, 300.0) << "bytes per typed character";
        stack->cleanUp();
        pause();
    }
}

// What the undo history keeps for words typed fluently: at most 300 bytes per typed character
// beyond the characters themselves (words of five letters and a blank, a key every 60 ms, so
// that every word is a step of its own).
TEST_F(TypingPaceTest, TheUndoHistoryOfFluentTypingStaysWithinItsMemoryBudget) {
    auto text = show(u"");
    model->setCaretPosition(0, text.get(), false);
    // The first step and the stack's own lists are made before the count starts.
    typeAtPace(u"start ", std::chrono::milliseconds(60));
    constexpr int typed = 6000;
    kastr keys;
    for (int i = 0; i < typed; ++i)
        keys += i % 6 == 5 ? u' ' : kachar(u'a' + i % 23);
    const std::size_t stepsBefore = stack->getExecutedList().size();
    // The bytes held, in the heap and in blocks mapped on their own (where the allocator puts a
    // block above its threshold, which grows with the blocks freed before, in earlier tests of
    // the process too). The test's measurer keeps no record of the texts meanwhile: that record
    // is not the program's.
    const auto held = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks) + double(info.hblkhd);
    };
    view.measurer.recording = false;
    malloc_trim(0);
    const double before = held();
    typeAtPace(keys, std::chrono::milliseconds(60));
    const double kept = held() - before - typed * 2.0;
    // 1000 new steps: the budget is meant to be met with one step for each word, not by merging
    // words.
    EXPECT_EQ(stack->getExecutedList().size() - stepsBefore, std::size_t(typed / 6));
    EXPECT_LE(kept / typed, 300.0) << "bytes per typed character";
}

// The step's commits are kept as one insertion: the history does not grow with the characters
// typed on, and undo and redo still give back the passages the typing moved and widened.
TEST_F(TypingPaceTest, CommitsTypedOnAreKeptAsOneInsertion) {
    auto text = show(u"abc def ghi");
    auto code = std::make_shared<Code>(u"X", project);
    CodeRegistry::insert(code);
    // Ranges are start and length. The first passage, (1, 6), encloses the insertion point 4 and
    // has to grow; the second, (8, 3), lies behind it and has to move without growing.
    auto around = PassageRegistry::create(text, Range(1, 6), code);
    PassageRegistry::insert(around, false);
    auto behind = PassageRegistry::create(text, Range(8, 3), code);
    PassageRegistry::insert(behind, false);
    model->setCaretPosition(4, text.get(), false);
    typeAtPace(u"x");
    // Taken after the first character, when the step with its passage changes exists. The eleven
    // commits that follow must extend that step and leave the number of entries no higher.
    const std::size_t entries = stack->getUndoList().size();
    typeAtPace(u"yzandmore!!");
    EXPECT_EQ(text->getContent(), u"abc xyzandmore!!def ghi");
    EXPECT_LE(stack->getUndoList().size(), entries);
    ASSERT_EQ(stack->getExecutedList().size(), 1u);
    const auto* insertion = dynamic_cast<DocumentCommand*>(stack->getExecutedList().front());
    ASSERT_NE(insertion, nullptr);
    // "x" and the eleven characters after it make one insertion of 12 at 4. The enclosing passage
    // grows from 6 to 18, and the one behind moves from 8 to 20.
    EXPECT_EQ(insertion->getRange(), Range(4, 12));
    EXPECT_EQ(around->getRange(), Range(1, 18));
    EXPECT_EQ(behind->getRange(), Range(20, 3));

    stack->undo();
    EXPECT_EQ(text->getContent(), u"abc def ghi");
    EXPECT_EQ(around->getRange(), Range(1, 6));
    EXPECT_EQ(behind->getRange(), Range(8, 3));
    EXPECT_FALSE(stack->canUndo());
    stack->redo();
    EXPECT_EQ(text->getContent(), u"abc xyzandmore!!def ghi");
    EXPECT_EQ(around->getRange(), Range(1, 18));
    EXPECT_EQ(behind->getRange(), Range(20, 3));
    // Undo and redo must bring back the same passage objects and not equal copies, since the test,
    // like other holders, still points to the first ones.
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(around.get()));
}

TEST_F(EditorTypingTest, LeftJustAfterTypingLandsLeftOfTheTypedEnd) {
    auto text = show(u"hello world");
    model->setCaretPosition(5, text.get(), false);
    model->appendToBuffer(u"abc");
    // A caret move commits the buffer before it moves: "abc" goes in at 5, the caret stands at 8,
    // and the step left takes it to 7. Moving first would put the typed text in the wrong place.
    model->moveCaretLeft(false);
    EXPECT_EQ(text->getContent(), u"helloabc world");
    EXPECT_EQ(caret(), 7);
}

TEST_F(EditorTypingTest, TextTypedBeforeASpeakerMarkerEndsThePreviousParagraph) {
    const kastr content = kastr(u"one") + PAR_CHAR + PERSON_CHAR + u"two";
    auto text = show(content);
    // Position 3 is the paragraph sign and 4 the speaker marker, so the caret stands at the start
    // of the paragraph, in front of its marker. Text inserted right there would push the marker
    // away from the paragraph's start, so it goes in at 3, before the separator.
    model->setCaretPosition(4, text.get(), false);
    EXPECT_TRUE(model->isCaretOnPersonMarker(model->getBlockWithCaret()));
    model->appendToBuffer(u"x");
    model->writeBuffer();
    EXPECT_EQ(text->getContent(), kastr(u"onex") + PAR_CHAR + PERSON_CHAR + u"two");
    model->setCaretPosition(2, text.get(), false);
    EXPECT_FALSE(model->isCaretOnPersonMarker(model->getBlockWithCaret()));
}

TEST_F(EditorTypingTest, ACommitWithoutCaretOrInAReadOnlyDocumentDropsTheText) {
    auto text = show(u"abc");
    model->appendToBuffer(u"x");
    // Takes the caret out of every block, so the commit has no place to insert. The buffer must
    // still be emptied, or the old text would turn up at the next caret position.
    for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
        b->resetCaret();
    model->writeBuffer();
    EXPECT_EQ(text->getContent(), u"abc");
    EXPECT_TRUE(model->getTypingBuffer().empty());

    text->setUserEditingAllowed(false);
    model->setCaretPosition(1, text.get(), false);
    model->appendToBuffer(u"x");
    model->writeBuffer();
    // Each editing path has to respect the read-only flag by itself, the write buffer included.
    // The canUndo check below also rules out steps that change nothing.
    model->deleteCharacter(false, false, false);
    model->deleteCharacter(true, false, false);
    model->deleteWord(false);
    model->insertLineBreak();
    EXPECT_EQ(text->getContent(), u"abc");
    EXPECT_FALSE(stack->canUndo());
}

// --- toggle styles -----------------------------------------------------------------------------

TEST_F(EditorTypingTest, ToggleStylesFollowTheirPosition) {
    auto text = show(u"hello world");
    model->setCaretPosition(5, text.get(), false);
    model->setToggleStyle(text, 5, STYLE_BOLD);
    model->setToggleStyle(text, 5, STYLE_BOLD);
    EXPECT_EQ(model->getToggleStyle(), 0) << "Bold twice cancels";

    model->setToggleStyle(text, 5, STYLE_BOLD);
    model->setCaretPosition(6, text.get(), true);
    // The toggle is bound to the position where it was set. The bold was set for 5, so at 6 the
    // italic starts from nothing and isn't combined with it.
    model->setToggleStyle(text, 6, STYLE_ITALIC);
    EXPECT_EQ(model->getToggleStyle(), STYLE_ITALIC) << "a move forgets the bold";

    model->appendToBuffer(u"ab");
    model->writeBuffer();
    EXPECT_EQ(text->getContent(), u"hello abworld");
    // The two typed characters at 6 and 7 carry the italic; the "w" pushed to 8 keeps its plain
    // style. After the undo the "w" is back at 6, which is why style 0 is expected there.
    EXPECT_EQ(text->getStyles().getStyle(6), STYLE_ITALIC);
    EXPECT_EQ(text->getStyles().getStyle(7), STYLE_ITALIC);
    EXPECT_EQ(text->getStyles().getStyle(8), 0);
    EXPECT_EQ(undoSteps(), 1) << "text and style are one step";
    EXPECT_EQ(text->getStyles().getStyle(6), 0);
}

TEST_F(EditorTypingTest, RedoAndTheCaretLeavingForgetTheToggle) {
    auto text = show(u"hello world, hello again");
    model->setCaretPosition(0, text.get(), false);
    model->appendToBuffer(u"a");
    model->writeBuffer();
    stack->undo();
    model->setToggleStyle(text, 3, STYLE_BOLD);
    stack->redo();
    EXPECT_EQ(model->getToggleStyle(), 0) << "redo";

    // The paint-time rule: another document, before the toggle, more than 10 behind it.
    struct Case {
        int caret;
        bool kept;
    };
    // With the toggle set at 3 it survives from 3 up to 3 + 10 = 13, both included. 2 and 14 are
    // the first positions outside on either side.
    for (const Case c : {Case{3, true}, Case{13, true}, Case{2, false}, Case{14, false}}) {
        SCOPED_TRACE(c.caret);
        model->setToggleStyle(text, 3, STYLE_BOLD);
        model->setCaretPosition(c.caret, text.get(), false);
        model->resetToggleStyleIfCaretLeft();
        EXPECT_EQ(model->getToggleStyle() != 0, c.kept);
        // Needed between the cases: setting bold again at the same position would cancel a toggle
        // that was kept, and the next case would start without one.
        model->resetToggleStyle();
    }
}

TEST_F(EditorTypingTest, TheNoStyleKeyTakesTheStylesBeforeTheCaret) {
    auto text = show(u"hello world");
    Command::execute(StylingCommand::createInsertCommand(text, Range(0, 5), STYLE_BOLD));
    model->setCaretPosition(5, text.get(), false);
    // Copies the style of the character before the caret: at 5 that is the bold "o" at 4. At 0
    // there is no such character, so no toggle is set and its position names no document.
    model->setToggleStyleFromCaret();
    EXPECT_EQ(model->getToggleStyle(), STYLE_BOLD);
    model->setCaretPosition(0, text.get(), false);
    model->setToggleStyleFromCaret();
    EXPECT_EQ(model->getToggleStyle(), 0);
    EXPECT_EQ(model->getToggleStylePosition().getDocument(), nullptr);
}

// --- input policy ------------------------------------------------------------------------------

TEST_F(EditorTypingTest, InputPolicyCases) {
    using A = EditorAction;
    struct Step {
        const char16_t* typed;
        bool allowed;
        std::vector<A> raised;
    };
    struct Case {
        const char* name;
        const char16_t* content;
        int limit;
        std::vector<Step> steps;
    };
    // On "one two three", "s" only lengthens the last word and a blank starts none, so both pass
    // at limit 3; "f" would begin a fourth word and is refused. The steps build on each other
    // without a write in between, so the policy has to count the text still in the buffer.
    const std::vector<Case> cases{
        {"limit 3 on three words",
         u"one two three",
         3,
         {{u"s", true, {}}, {u" ", true, {}}, {u"f", false, {A::INPUT_BLOCKED}}}},
        {"limit 0 never refuses", u"one two three", 0, {{u" four five", true, {}}}},
        {"reaching then leaving",
         u"one two",
         3,
         {{u" three", true, {A::INPUT_LIMIT_CHANGED, A::INPUT_LIMIT_REACHED}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = show(c.content);
        model->setCaretPosition(-1, text.get(), false);
        view.actions.clear();
        model->setInputPolicy(std::make_shared<MaxServerWordsInputPolicy>(c.limit));
        // Events mark changes in the limit's state, so a limit that is already reached when the
        // policy is installed isn't announced.
        EXPECT_TRUE(view.actions.empty()) << "installing raises nothing";
        for (const Step& step : c.steps) {
            view.actions.clear();
            const EditorInputConstraint answer = model->constrainUserBufferInsertion(step.typed);
            EXPECT_EQ(answer.allowed, step.allowed) << Converter::kastr2str(step.typed);
            // A refused text must not enter the buffer, or the following steps would count it. The
            // raised actions are compared with their order: the change of the remaining count
            // comes before reaching the limit.
            if (answer.allowed) {
                model->appendToBuffer(step.typed);
                model->refreshInputLimitState();
            }
            EXPECT_EQ(view.actions, step.raised) << Converter::kastr2str(step.typed);
        }
        model->writeBuffer();
        if (c.limit == 0) {
            const EditorInputLimitState state = model->getInputLimitState();
            EXPECT_FALSE(state.hasLimit || state.reached || state.exceeded);
            EXPECT_EQ(state.remaining, 0);
        }
        // Takes the policy away before the next case shows its text, so that case starts without
        // the old limit.
        model->setInputPolicy(nullptr);
    }
    // Going back below the limit.
    auto text = show(u"one two three");
    model->setInputPolicy(std::make_shared<MaxServerWordsInputPolicy>(3));
    model->setCaretPosition(-1, text.get(), false);
    view.actions.clear();
    // Removes " three", the six characters from 7 on. Two of three words remain, so the remaining
    // count goes from 0 to 1 and the limit is left.
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(7, 6)));
    model->refreshInputLimitState();
    EXPECT_EQ(view.actions, (std::vector<A>{A::INPUT_LIMIT_CHANGED, A::INPUT_LIMIT_LEFT}));
    EXPECT_EQ(model->getInputLimitState().remaining, 1);
}

TEST_F(EditorTypingTest, ServerWordsCountMarkersAsLetters) {
    struct Case {
        kastr text;
        int words;
    };
    // Runs of blanks and "\r\n" separate once, and a paragraph sign separates too. The speaker and
    // timestamp markers don't: "a", both markers and "b" form one word, and with "c" and "d" that
    // makes 3.
    for (const Case& c : {Case{u"", 0}, Case{u"  a  b ", 2}, Case{kastr(u"a") + PAR_CHAR + u"b", 2},
                          Case{kastr(u"a") + PERSON_CHAR + TS_CHAR + u"b\tc\r\nd", 3}})
        EXPECT_EQ(MaxServerWordsInputPolicy::countServerWords(c.text), c.words)
            << Converter::kastr2str(c.text);
    const EditorInputLimitState state = MaxServerWordsInputPolicy::buildState(4, 3);
    EXPECT_TRUE(state.exceeded && state.reached && state.hasLimit);
    // Four words against a limit of 3 give 0 remaining and not -1; the excess shows in `exceeded`,
    // which is set together with `reached`.
    EXPECT_EQ(state.remaining, 0);
}

// --- deleting ----------------------------------------------------------------------------------

TEST_F(EditorTypingTest, DeletingCharactersAtTheEdgesAndOverSurrogatePairs) {
    const kastr emoji = u"\U0001F600";
    auto text = show(u"a" + emoji + u"b");
    model->setCaretPosition(0, text.get(), false);
    model->deleteCharacter(false, false, false);
    model->setCaretPosition(-1, text.get(), false);
    model->deleteCharacter(true, false, false);
    EXPECT_EQ(text->getContent(), u"a" + emoji + u"b") << "Backspace at 0, Delete at the end";
    EXPECT_FALSE(stack->canUndo());

    // The emoji takes two UTF-16 units, at 1 and 2, so position 3 is behind it and the caret lands
    // at 1. Removing a single unit would leave half a pair, which is no valid character.
    model->setCaretPosition(3, text.get(), false);
    model->deleteCharacter(false, false, false);
    EXPECT_EQ(text->getContent(), u"ab") << "the pair goes whole";
    EXPECT_EQ(caret(), 1);
    stack->undo();
    model->setCaretPosition(1, text.get(), false);
    model->deleteCharacter(true, false, false);
    EXPECT_EQ(text->getContent(), u"ab");
    model->setCaretPosition(1, text.get(), false);
    model->moveCaretRight(false);
    EXPECT_EQ(caret(), 2);
}

TEST_F(EditorTypingTest, BackspaceRepeatedOverTenThousandCharacters) {
    auto text = show(kastr(10000, u'x'));
    model->setCaretPosition(-1, text.get(), false);
    // One more repeat than there are characters. The last one meets an empty text and must add no
    // step: had it done so, the single undo would give back nothing instead of "x".
    for (int i = 0; i < 10001; ++i)
        model->deleteCharacter(false, false, false);
    EXPECT_TRUE(text->getContent().empty());
    stack->undo();
    EXPECT_EQ(text->getContent(), u"x") << "one step per repeat";
}

TEST_F(EditorTypingTest, WordDeletionBothWays) {
    struct Case {
        const char16_t* content;
        int caret;
        bool forward;
        const char16_t* after;
    };
    // Backwards from a word's start, the blank and the word before it go together: at 6 "hello "
    // is removed. Forwards from inside a word only its rest goes, "lo" at 3, and the blank stays.
    // At either end of the text nothing is left to delete in that direction.
    for (const Case& c :
         {Case{u"hello world", 11, false, u"hello "}, Case{u"hello world", 6, false, u"world"},
          Case{u"a bc", 1, false, u" bc"}, // a caret at 1 acts too
          Case{u"a bc", 0, false, u"a bc"}, Case{u"hello world", 3, true, u"hel world"},
          Case{u"hello world", 11, true, u"hello world"}}) {
        SCOPED_TRACE(Converter::kastr2str(c.content) + " at " + std::to_string(c.caret));
        auto text = show(c.content);
        model->setCaretPosition(c.caret, text.get(), false);
        model->appendToBuffer(u"");
        model->deleteWord(c.forward);
        EXPECT_EQ(text->getContent(), c.after);
        if (text->getContent() != c.content) {
            EXPECT_EQ(undoSteps(), 1);
            EXPECT_EQ(text->getContent(), c.content);
        }
    }
}

TEST_F(EditorTypingTest, ALineBreakFollowsTheTypedText) {
    auto text = show(u"ab");
    model->setCaretPosition(1, text.get(), false);
    model->appendToBuffer(u"x");
    // The buffer is committed first, so "x" goes in at 1 and the break behind it at 2. The second
    // paragraph then starts at 3, where the caret stands.
    model->insertLineBreak();
    EXPECT_EQ(text->getContent(), kastr(u"ax") + PAR_CHAR + u"b");
    EXPECT_EQ(text->getParaStarts(), (std::vector<int>{0, 3}));
    EXPECT_EQ(caret(), 3);
    EXPECT_EQ(undoSteps(), 2) << "the typed text, then the break";
}

// --- passages and codes ------------------------------------------------------------------------

TEST_F(EditorTypingTest, PassageAndCodeChangesRepaintAndSpeakerRangesReRender) {
    auto text = show(paragraphs({u"one two", u"three four"}));
    ASSERT_NE(model->getStartBlock()->getNextBlock(), nullptr);
    auto code = std::make_shared<Code>(u"C", project);
    CodeRegistry::insert(code);

    int repaints = view.repaints;
    auto coding = std::make_shared<Coding>(text, Range(0, 3), code);
    PassageRegistry::insert(coding);
    EXPECT_GT(view.repaints, repaints) << "a new coding";
    repaints = view.repaints;
    CodeRegistry::updateNotification(code.get(), Code::COLOUR);
    EXPECT_GT(view.repaints, repaints) << "a code's new colour";
    repaints = view.repaints;
    CodeRegistry::updateNotification(code.get(), Code::NAME);
    EXPECT_EQ(view.repaints, repaints) << "a name is not drawn";
    PassageRegistry::remove(coding);
    EXPECT_GT(view.repaints, repaints) << "a removed coding";

    // An edit in front of many codings moves them together: a few repaints, not one each.
    for (int i = 0; i < 200; ++i)
        PassageRegistry::insert(std::make_shared<Coding>(text, Range(4, 3), code), false);
    repaints = view.repaints;
    // Inserting at 0 shifts all 200 codings by one. The limit of 10 repaints fails if each moved
    // passage asks for its own.
    Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"x", {}));
    EXPECT_LT(view.repaints - repaints, 10);

    // A speaker range over the second paragraph lays the block it touches out again.
    const int renders = model->getRenderCount();
    auto person = std::make_shared<Person>(u"Ann", text, project);
    PersonRegistry::insert(person, text, -1, false);
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(8, 5), info));
    EXPECT_EQ(model->getRenderCount(), renders + 1);
    // The block was laid out at once by the notification, so nothing is left waiting for a later
    // rendering.
    EXPECT_FALSE(model->isDirty());
}

// --- caret -------------------------------------------------------------------------------------

class EditorCaretTest : public EditorTypingTest {
protected:
    void SetUp() override {
        EditorTypingTest::SetUp();
        // Two paragraphs of 80 words each; at 740 px and 14 px per character both wrap.
        kastr first;
        kastr second;
        for (int i = 0; i < 80; ++i) {
            first += (i ? u" " : u"") + kastr(i % 3 == 0 ? u"alpha" : u"be");
            second += (i ? u" " : u"") + kastr(u"gamma");
        }
        text = show(first + PAR_CHAR + second);
        block = model->getStartBlock();
        // The vertical test goes down three lines from the first, so the first paragraph needs at
        // least four. A failure here is fatal, and the test body isn't run.
        ASSERT_GE(block->getLineStarts().size(), 4u) << "the fixture must wrap";
    }
    int line(int position) const {
        int index = 0;
        int count = 0;
        for (const auto& [start, rect] : block->getLineStarts()) {
            if (start <= position - block->getStart())
                index = count;
            ++count;
        }
        return index;
    }
    std::shared_ptr<Text> text;
    // Points to a block owned by the model, for the text shown in SetUp. A test that shows another
    // text must not go on using it.
    Block* block = nullptr;
};

TEST_F(EditorCaretTest, VerticalMovesKeepTheColumnUntilASideMove) {
    model->setCaretPosition(0, text.get(), false);
    model->moveCaretUp();
    EXPECT_EQ(caret(), 0) << "Up on the first line stays";
    model->setCaretPosition(-1, text.get(), false);
    const int end = caret();
    model->moveCaretDown();
    EXPECT_EQ(caret(), end) << "Down on the last line stays";

    model->setCaretPosition(7, text.get(), false);
    const int column = model->getBlockWithCaret()->getCaretRect().x;
    std::vector<int> lines{line(caret())};
    for (int i = 0; i < 3; ++i) {
        model->moveCaretDown();
        lines.push_back(line(caret()));
        // One character is 14 px wide, so the caret may be off the starting column by that much.
        // It is compared with the original column each time, so small shifts can't add up from
        // line to line.
        EXPECT_NEAR(model->getBlockWithCaret()->getCaretRect().x, column, 14);
    }
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 2, 3}));
    model->moveCaretLeft(false);
    EXPECT_EQ(model->getCaretColumnRect(), NULL_RECT) << "Left forgets the column";
    model->moveCaretUp();
    EXPECT_EQ(line(caret()), 2);
}

TEST_F(EditorCaretTest, PlacementAndTheEnds) {
    const int length = text->getContentLength();
    struct Case {
        int position;
        int expected;
    };
    for (const Case c : {Case{length + 50, length}, Case{-1, length}, Case{4, 4}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(model->setCaretPosition(c.position, text.get(), false), c.expected);
        EXPECT_EQ(caret(), c.expected);
    }
    model->setCaretPosition(0, text.get(), false);
    model->moveCaretLeft(true);
    EXPECT_EQ(caret(), 0) << "Ctrl+Left at 0";
    model->moveCaretPageDown();
    EXPECT_GT(caret(), 0);
    EXPECT_LT(caret(), length) << "a page, not the end";
    model->setCaretPosition(0, text.get(), false);
    // Scrolls to the bottom while the caret stays at 0. Page Down then depends on what is in view:
    // with the end visible it goes to the end of the text, not one page on from the caret.
    model->scrollTo(model->getContentSize().height, 1);
    model->moveCaretPageDown();
    EXPECT_EQ(caret(), length) << "Page Down with the end in view";
    model->moveCaretToBeginOfEditor();
    EXPECT_EQ(caret(), 0);
    model->moveCaretToEndOfEditor();
    EXPECT_EQ(caret(), length);
    EXPECT_GT(view.count(EditorAction::CARET_MOVED_BY_USR), 0);
    EXPECT_TRUE(model->isCaretMovedByUser());
}

TEST_F(EditorCaretTest, HomeAndEndOnAWrappedLine) {
    const auto second = std::next(block->getLineStarts().begin());
    const auto third = std::next(second);
    const int lineStart = block->getStart() + second->first;
    model->setCaretPosition(lineStart + 3, text.get(), false);
    model->moveCaretToBeginOfLine();
    EXPECT_EQ(caret(), lineStart);
    model->moveCaretToEndOfLine();
    // Allows two positions, the start of the next line or one before it, because the blank at the
    // wrap may lie on either side of the caret.
    EXPECT_GE(caret(), block->getStart() + third->first - 1);
    EXPECT_LE(caret(), block->getStart() + third->first);
    // line() assigns a wrap position to the line that starts there, so the character before the
    // caret is asked for instead.
    EXPECT_EQ(line(caret() - 1), 1) << "the end of the same visual line";
}

TEST_F(EditorCaretTest, WordMovesAndShiftCtrlLeftFromTheEnd) {
    auto words = show(u"say hello world");
    model->setCaretPosition(-1, words.get(), false);
    // Words start at 0, 4 and 10 in this text of 15 characters. Moves in both directions stop at
    // word starts, so going right from 4 skips the blank at 9 and reaches 10.
    model->moveCaretLeft(true);
    EXPECT_EQ(caret(), 10);
    model->moveCaretLeft(true);
    EXPECT_EQ(caret(), 4);
    model->moveCaretRight(true);
    EXPECT_EQ(caret(), 10);
}

TEST_F(EditorCaretTest, TheRelativeCaretSurvivesAnInsertionInAnEarlierParagraph) {
    const int secondStart = text->getParaStartPosition(1);
    model->setCaretPosition(secondStart + 6, text.get(), false);
    const std::optional<RelativeCaretPos> kept = model->getRelativeCaretPos();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->paragraph, 1);
    EXPECT_EQ(kept->offset, 6);
    Command::execute(DocumentCommand::createInsertTextCommand(text, 2, u"xyz", {}));
    // Moves the caret away, so the position found afterwards can come only from the restore.
    // Paragraph and offset stay valid although the paragraph itself moved by the three inserted
    // characters; a default-constructed position is refused.
    model->setCaretPosition(0, text.get(), false);
    EXPECT_TRUE(model->setRelativeCaretPos(*kept));
    EXPECT_EQ(caret(), secondStart + 3 + 6);
    EXPECT_FALSE(model->setRelativeCaretPos(RelativeCaretPos()));
}

TEST_F(EditorCaretTest, ASpeakerRenameKeepsTheCaretOfTheActiveEditorInItsParagraph) {
    const int secondStart = text->getParaStartPosition(1);
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active);
        model->setActive(active);
        // Has to come before the context starts, since this is the position an active editor
        // returns to when the context ends. Both passes need the same starting point.
        model->setCaretPosition(secondStart + 4, text.get(), false);
        Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_PERSON_RENAME, project));
        // An edit inside the context moves the caret to the edit, as any insertion does.
        Command::execute(DocumentCommand::createInsertTextCommand(text, 1, u"ab", {}));
        // The insertion of two characters at 1 leaves the caret at 3, in the first paragraph. This
        // shows that the end of the context has something to restore.
        ASSERT_EQ(caret(), 3);
        Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_PERSON_RENAME, project));
        // The active editor gets its place in the second paragraph back, moved by the two inserted
        // characters. The inactive one keeps the caret at the edit.
        EXPECT_EQ(caret(), active ? secondStart + 2 + 4 : 3);
        // Takes "ab" out again, because secondStart was read once before the loop and must hold
        // for the second pass.
        Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(1, 2)));
    }
}

} // namespace
