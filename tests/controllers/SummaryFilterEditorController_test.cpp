// The summary view's content kept current: a real summary filter fed through its setters and
// toggled by clicks, a real editor, texts, codes, codings, comments and memos made with
// commands; builds counted.
#include "controllers/SummaryFilterEditorController.h"

#include "filters/FilterPanelTestSupport.h"

#include "common/test_env.h"

#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaButton.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filters/SummaryFilter.h"
#include "gui/CursorManager.h"
#include "uihooks/MainWindowLock.h"

#include <functional>
#include <set>
#include <stdexcept>

using namespace filtertest;

namespace {

// Fixture that wires a real filter panel, a real editor and the controller under test together. A
// test changes the project or the panel, then checks three things: how far the controller's build
// count moved from a baseline taken just before, whether a rebuild is pending, and which blocks
// the editor holds. Setup may itself cause builds, so compare differences, not absolute counts.
class SummaryFilterEditorControllerTest : public FilterPanelFixture {
protected:
    void SetUp() override {
        FilterPanelFixture::SetUp();
        panel = SummaryFilter::create(frame);
        sizer->Add(panel, 0, wxEXPAND);
        editor = new Editor(frame, 367);
        editor->SetMinSize(wxSize(900, 300));
        place(editor);
        controller = std::make_unique<SummaryFilterEditorController>();
        controller->setEditor(editor);
        controller->setSummaryFilter(panel);
        // The tests start with an active and empty filter; a test that needs a rebuild to stay
        // pending deactivates it itself.
        panel->setActive(true);
        panel->clear();
    }
    void TearDown() override {
        // The controller goes before the base fixture tears down, so it does not outlive the
        // windows it was given. After a test that has already reset it, this does nothing.
        controller.reset();
        FilterPanelFixture::TearDown();
    }

    std::shared_ptr<Text> textWith(const kastr& title, const kastr& content) {
        // The new text is fetched back by its title, so titles within one test must differ.
        Command::execute(
            DocumentCommand::createNewTextCommand(title, content, {0}, nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    // Takes a start and a length, not an end: 6 and 6 in "first second" covers "second".
    static std::shared_ptr<Coding> code(const std::shared_ptr<Document>& document, int start,
                                        int length, const std::shared_ptr<Code>& code) {
        return PassageCommand::executeNewCoding(document, Range(start, length), code);
    }
    void selectText(const std::shared_ptr<Text>& text) {
        panel->setTextFilterData(TextFilterData{text});
    }
    void selectCode(const std::shared_ptr<Code>& code) {
        panel->setCodeFilterData(CodeFilterData{code});
    }
    /// Clicks the toggles that differ.
    void setToggles(bool memos, bool codings) {
        // A click flips a toggle, so clicking one that is already right would turn it wrong. Each
        // click also changes the filter's data and can cause a build, so take a baseline after
        // this call unless that build is what is being counted.
        if (panel->getData().includeMemos != memos)
            click(panel->getMemosButton());
        if (panel->getData().includeCodings != codings)
            click(panel->getCodingsButton());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(panel->getData().includeMemos, memos);
        ASSERT_EQ(panel->getData().includeCodings, codings);
    }
    /// The editor's blocks as document and range.
    std::vector<std::pair<const Document*, Range>> shown() const {
        std::vector<std::pair<const Document*, Range>> out;
        for (const DocRange& block : editor->getData())
            out.emplace_back(block.getDocument().get(), block.getRange());
        return out;
    }

    // The two windows are raw pointers because they are children of the frame, which deletes them;
    // only the controller is owned here.
    SummaryFilter* panel = nullptr;
    Editor* editor = nullptr;
    std::unique_ptr<SummaryFilterEditorController> controller;
};

} // namespace

// A change of the selection builds once (the filter announces it twice) and unbuffered, also
// inside an undo context; deleting the shown code builds once more; an empty filter gives an
// empty editor.
TEST_F(SummaryFilterEditorControllerTest, FilterChangesBuildAtOnceAndOnce) {
    const auto one = textWith(u"One", u"alpha beta gamma");
    const auto two = textWith(u"Two", u"first second");
    const auto a = newCode(u"A");
    const auto b = newCode(u"B");
    // The coding in Two is made before those in One, so the expected order below, One first,
    // cannot come from the order of creation.
    code(two, 6, 6, a);
    code(one, 0, 5, a);
    code(one, 6, 4, b);

    int builds = controller->getBuildCount();
    selectCode(a);
    EXPECT_EQ(controller->getBuildCount(), builds + 1) << "the second FILTER_CHANGED is skipped";
    // In display order: the documents' order, then position.
    EXPECT_EQ(shown(), (std::vector<std::pair<const Document*, Range>>{{one.get(), Range(0, 5)},
                                                                       {two.get(), Range(6, 6)}}));

    builds = controller->getBuildCount();
    Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CODE_CREATE, project));
    // The coding of B counts among the two expected blocks, so choosing a text must drop the
    // earlier restriction to code A.
    selectText(one);
    EXPECT_EQ(controller->getBuildCount(), builds + 1) << "at once inside a context";
    EXPECT_EQ(shown().size(), 2U) << "both codings of One";
    // Ending a context is when a pending rebuild would run, so an unchanged count here shows that
    // the immediate build left none behind.
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CODE_CREATE, project));
    EXPECT_EQ(controller->getBuildCount(), builds + 1) << "nothing was pending";

    // A toggle changes the data: one build.
    builds = controller->getBuildCount();
    setToggles(true, true);
    EXPECT_EQ(controller->getBuildCount(), builds + 1);
    EXPECT_EQ(shown().size(), 2U) << "One has no comments";
    setToggles(false, true);

    selectCode(b);
    // B has to be the only code selected, so that deleting it leaves the filter empty. The
    // baseline comes after the selection, which builds too.
    ASSERT_EQ(panel->getData().getCodes(false).size(), 1U);
    builds = controller->getBuildCount();
    deleteCode(b);
    EXPECT_EQ(controller->getBuildCount(), builds + 1) << "one build for the deletion";
    EXPECT_TRUE(panel->getData().empty());
    EXPECT_TRUE(shown().empty()) << "an empty filter, an empty editor";
}

// What a change in the project does to the summary while the filter is inactive: whether it
// marks a rebuild; activating the filter then builds once when one was marked.
TEST_F(SummaryFilterEditorControllerTest, WhichChangesMarkARebuild) {
    const auto one = textWith(u"One", u"alpha beta gamma delta");
    const auto two = textWith(u"Two", u"first second third");
    const auto a = newCode(u"A");
    // Selecting A alone does not take in this subcode: the table expects a new coding of A1 to
    // mark nothing.
    const auto a1 = newCode(u"A1", a);
    const auto shownCoding = code(one, 6, 4, a);
    const auto comment = PassageCommand::executeNewComment(one, Range(0, 5));
    const auto elsewhere = PassageCommand::executeNewComment(two, Range(0, 5));
    ASSERT_TRUE(comment && elsewhere);
    // Taken from the comment in Two, so that a later case can move it into the comment in One;
    // front() relies on the new comment having a memo.
    const auto moving = elsewhere->getMemos().front();

    // One row: select and the two toggles are applied while the filter is active, change runs
    // while it is inactive, and marks says whether a rebuild must then be pending.
    struct Case {
        const char* what;
        std::function<void()> select;
        bool memos, codings;
        std::function<void()> change;
        bool marks;
    };
    const auto onCode = [&] { selectCode(a); };
    const auto onText = [&] { selectText(one); };
    // The start stays at 6 and only the length changes. The coding begins as 6 to 10; drag(8)
    // extends it to 14 and drag(3) then cuts it back to 9.
    const auto drag = [&](int length) {
        Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_DRAG_TEXT, project));
        PassageCommand::executeModifyCoding(shownCoding, Range(6, length));
        Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_DRAG_TEXT, project));
    };
    // The cases share one project and run in order, each keeping what earlier ones made. The
    // shrinking drag needs the growing one before it, the memo can be moved over only once, and
    // each new comment takes a word not yet commented. Check the later rows when moving or adding
    // one.
    const Case cases[] = {
        {"a new coding of the code elsewhere", onCode, false, true, [&] { code(two, 0, 5, a); },
         true},
        {"a new coding of its subcode", onCode, false, true, [&] { code(two, 6, 6, a1); }, false},
        {"codings off: a new coding of the code", onCode, true, false, [&] { code(two, 13, 5, a); },
         false},
        {"codings off, memos on: a new comment in the text", onText, true, false,
         [&] { PassageCommand::executeNewComment(one, Range(11, 5)); }, true},
        {"codings off, memos off: a new comment in the text", onText, false, false,
         [&] { PassageCommand::executeNewComment(one, Range(17, 5)); }, false},
        {"memos on: a memo added to a comment in scope", onText, true, false,
         [&] { Command::execute(DocumentCommand::createNewMemoCommand(comment, -1)); }, true},
        {"codings on: a memo added to a comment in scope", onText, false, true,
         [&] { Command::execute(DocumentCommand::createNewMemoCommand(comment, -1)); }, true},
        {"memos on: a memo moved to a comment in scope", onText, true, false,
         [&] { Command::execute(MemoOwnershipCommand::createMoveMemoCommand(moving, comment, 0)); },
         true},
        {"a coding of the text grown by a handle drag", onText, false, true, [&] { drag(8); },
         true},
        {"a coding of the text shrunk by a handle drag", onText, false, true, [&] { drag(3); },
         false},
        {"a coding in another text", onText, false, true, [&] { code(two, 0, 5, a1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selecting while active lets the selection's own build run at once, so it is not mistaken
        // for a rebuild marked by the change.
        panel->setActive(true);
        c.select();
        setToggles(c.memos, c.codings);
        panel->setActive(false);
        ASSERT_FALSE(controller->isRebuildPending());
        const int builds = controller->getBuildCount();
        c.change();
        EXPECT_EQ(controller->isRebuildPending(), c.marks);
        EXPECT_EQ(controller->getBuildCount(), builds) << "no build while inactive";
        panel->setActive(true);
        // With a baseline of 5, a marked case gives 6 on activation and an unmarked one stays at
        // 5.
        EXPECT_EQ(controller->getBuildCount(), builds + (c.marks ? 1 : 0));
        EXPECT_FALSE(controller->isRebuildPending());
    }
}

// While active, a marked rebuild runs once after the outermost command, or once at the end of
// an undo context however many changes it held; the new coding is then shown.
TEST_F(SummaryFilterEditorControllerTest, APendingRebuildRunsOnceAfterTheCommandOrContext) {
    const auto one = textWith(u"One", u"alpha beta gamma delta");
    const auto a = newCode(u"A");
    selectCode(a);
    int builds = controller->getBuildCount();
    // No context is open here, so the rebuild has already run when the call returns.
    code(one, 0, 5, a);
    EXPECT_EQ(controller->getBuildCount(), builds + 1);
    EXPECT_EQ(shown().size(), 1U);

    builds = controller->getBuildCount();
    Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CODE_CREATE, project));
    code(one, 6, 4, a);
    code(one, 11, 5, a);
    EXPECT_EQ(controller->getBuildCount(), builds) << "not inside the context";
    // Two codings were added inside the context, yet the count rises by one; with the earlier
    // coding that makes three blocks.
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CODE_CREATE, project));
    EXPECT_EQ(controller->getBuildCount(), builds + 1);
    EXPECT_EQ(shown().size(), 3U);
}

// Typing into a text whose comments lie behind the caret moves them; the moves never mark a
// rebuild while a code with many codings is summarised.
TEST_F(SummaryFilterEditorControllerTest, TypingBeforeManyCommentsMarksNothing) {
    // 200 words of five characters each, the space included, so word i starts at i * 5 and its
    // four letters are the range commented below.
    kastr content;
    for (int i = 0; i < 200; ++i)
        content += u"word ";
    const auto typed = textWith(u"Typed", content);
    const auto other = textWith(u"Other", kastr(4000, u'x'));
    const auto a = newCode(u"A");
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(PassageCommand::executeNewComment(typed, Range(i * 5, 4)));
    // One-character codings at every second position, 0 to 3998, fill the 4000 characters without
    // touching each other.
    for (int i = 0; i < 2000; ++i)
        code(other, i * 2, 1, a);
    // The first 20 commented words are coded too, so the typing also moves codings that the
    // summary covers; 2000 + 20 gives the count asserted below.
    for (int i = 0; i < 20; ++i)
        code(typed, i * 5, 4, a);
    setToggles(true, true);
    selectCode(a);
    ASSERT_EQ(PassageRegistry::getCodingCount(a.get()), 2020);
    const int builds = controller->getBuildCount();
    // While inactive, a marked rebuild would stay pending and be seen below instead of being used
    // up by a build.
    panel->setActive(false);
    for (int i = 0; i < 100; ++i)
        Command::execute(DocumentCommand::createInsertTextCommand(typed, 0, u"k", {}));
    EXPECT_FALSE(controller->isRebuildPending());
    EXPECT_EQ(controller->getBuildCount(), builds);
    // Shows that the comments really moved: 100 single characters inserted at 0 push the first one
    // from 0 to 100.
    EXPECT_EQ(PassageRegistry::getComments(typed.get()).front()->getStart(), 100);
}

// A build that fails still ends the busy cursor and the main-window lock; the next one works.
TEST_F(SummaryFilterEditorControllerTest, AFailedBuildReleasesCursorAndLock) {
    const auto one = textWith(u"One", u"alpha beta");
    const auto a = newCode(u"A");
    code(one, 0, 5, a);
    selectCode(a);
    // Keeps the keys of the locks currently held, so an empty set means each key added was also
    // removed.
    struct LockRecorder : MainWindowLock {
        void addLock(const void* key) override { held.insert(key); }
        void removeLock(const void* key) override { held.erase(key); }
        std::set<const void*> held;
    } recorder;
    // The recorder is a local object, so the previous lock must be installed again before the test
    // returns.
    MainWindowLock* previous = MainWindowLock::install(&recorder);
    // The hook is static and captures the recorder by reference, so it has to be cleared before
    // the next build and before this test ends.
    SummaryFilterEditorController::onBuildForTests = [&] {
        EXPECT_FALSE(recorder.held.empty()) << "the build runs locked";
        EXPECT_TRUE(CursorManager::getInstance().isCursorSet()) << "and busy";
        throw std::runtime_error("build failed");
    };
    EXPECT_THROW(controller->buildEditorContent(false), std::runtime_error);
    SummaryFilterEditorController::onBuildForTests = nullptr;
    EXPECT_TRUE(recorder.held.empty());
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    MainWindowLock::install(previous);
    controller->buildEditorContent(true);
    EXPECT_EQ(shown(), (std::vector<std::pair<const Document*, Range>>{{one.get(), Range(0, 5)}}));
}

// The filter destroyed before the controller: changes afterwards reach nothing of it.
TEST_F(SummaryFilterEditorControllerTest, AFilterDestroyedFirstIsLeftAlone) {
    const auto one = textWith(u"One", u"alpha beta");
    const auto a = newCode(u"A");
    selectCode(a);
    // From here on panel dangles; the helpers that go through it, such as selectCode and
    // setToggles, must not be called again.
    panel->Destroy();
    katest::processEvents();
    code(one, 0, 5, a);
    EXPECT_FALSE(controller->isRebuildPending()) << "an empty record marks nothing";
    controller.reset();
    // With the controller gone as well, one more change checks that nothing still notifies it.
    code(one, 6, 4, a);
}
