// The editor model's styling and coding of its selections without a window: styles toggled per
// selection in one undo step, codings of one code with their undo context, trimming, locks,
// the coding hint and the code used last. Every changing case checks that one undo gives back
// the saved project and redo the state after.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/StylingCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "uihooks/UserMessages.h"
#include "utils/PrefIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<int, int>>; // start, length

/// Counts the hints asked for; once silenced, reports the remembered answer as the message box
/// does after "never show again".
class FakeMessages : public UserMessages {
public:
    // Grows over the whole test and is not cleared between calls, so the sizes checked are running
    // totals.
    std::vector<wxString> asked;
    bool silenced = false;
    int ask(const UserMessage& message) override {
        asked.push_back(message.hintKey);
        return wxID_OK;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return silenced ? std::optional<int>(wxID_OK) : std::nullopt;
    }
};

// Sets up one project with one text and one code, and replaces the message box by a fake. The
// model draws on the fake view, which is declared before it and therefore outlives it.
class EditorStylingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installing returns the handler that was active before, which TearDown needs to put back.
        previousMessages = UserMessages::install(&messages);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        // Words at 0, 5, 10 and 15.
        const kastr content = u"aaaa bbbb cccc dddd";
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        // The coding test undoes the whole stack between its cases and goes on using the text and
        // this code, so neither may depend on a step there.
        code = std::make_shared<Code>(u"C", project);
        CodeRegistry::insert(code);
    }
    void TearDown() override {
        // The last used code is static and would carry over into the next test, where one case
        // expects that no code has been used yet.
        EditorModel::setLastCodingCode(nullptr);
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
        // The installed fake is a member of this fixture, so it must be replaced before the
        // fixture is gone.
        UserMessages::install(previousMessages);
    }
    void show(const EditorData& data) {
        model->setData(data);
        model->renderAll(false, kastr());
    }
    void select(const std::shared_ptr<Document>& document, const Ranges& ranges) {
        // Replaces earlier selections instead of adding to them. The new ones keep the order of
        // the list, on which the expected results of the coding cases rely.
        model->clearSelections();
        for (const auto& [start, length] : ranges)
            model->addSelection(document, Range(start, length));
    }
    /// One character per position: the letter where the style bit is set, '.' elsewhere.
    std::string styleMap(int bit, char letter) const {
        std::string out;
        // Tests the bit alone, so a position that is both bold and underlined shows up in both
        // maps.
        for (int p = 0; p < text->getContentLength(); ++p)
            out += (text->getStyles().getStyle(p) & bit) ? letter : '.';
        return out;
    }
    int codings(const Document* document) const {
        return static_cast<int>(PassageRegistry::getCodings(document).size());
    }

    FakeMessages messages;
    UserMessages* previousMessages = nullptr;
    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    FakeView view;
    std::unique_ptr<EditorModel> model;
    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
};

// --- styling -----------------------------------------------------------------------------------

TEST_F(EditorStylingTest, StylingTheSelections) {
    struct Case {
        const char* name;
        Ranges bold;       // bold before
        Ranges underline;  // underlined before
        Ranges selections; // in list order
        int style;
        std::optional<std::pair<int, int>> locked; // a range an AI answer streams into
        bool readOnly;
        std::string bolded;     // bold afterwards
        std::string underlined; // underlined afterwards
    };
    // In the first case, 1 to 2 lies wholly in bold and turns plain, while 5 to 8 turns bold: each
    // selection decides for itself. In the second, 1 to 5 is bold only at its ends, so all of it
    // becomes bold. Removing from 0 to 11 leaves the underline at 12. The lock from 12 on meets
    // the selection 10 to 13, which is skipped entirely, not just in the shared part.
    const std::vector<Case> cases = {
        {"one selection inside bold turns plain, the plain one bold",
         {{0, 4}},
         {},
         {{1, 2}, {5, 4}},
         1,
         std::nullopt,
         false,
         "B..B.BBBB..........",
         "..................."},
        {"a selection over two bold ranges becomes wholly bold",
         {{0, 2}, {5, 2}},
         {},
         {{1, 5}},
         1,
         std::nullopt,
         false,
         "BBBBBBB............",
         "..................."},
        {"style 0 removes bold and underline",
         {{2, 6}},
         {{3, 10}},
         {{0, 12}},
         0,
         std::nullopt,
         false,
         "...................",
         "............U......"},
        {"a selection meeting a streaming lock is skipped, the others styled",
         {},
         {},
         {{0, 4}, {10, 4}},
         4,
         std::pair{12, 5},
         false,
         "...................",
         "UUUU..............."},
        {"no selection qualifies: one empty step",
         {},
         {},
         {{0, 4}},
         1,
         std::pair{0, 19},
         false,
         "...................",
         "..................."},
        {"a read-only document is skipped",
         {},
         {},
         {{0, 4}},
         1,
         std::nullopt,
         true,
         "...................",
         "..................."},
    };
    show({DocRange(text, Range(0, 0))});
    DataLockRegistry& locks = DataLockRegistry::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is shared by all cases, so each begins with editing allowed and both styles
        // removed over the full length; otherwise the previous case's result would show up in its
        // maps.
        text->setUserEditingAllowed(true);
        Command::execute(StylingCommand::createDeleteCommand(
            text, Range(0, text->getContentLength()), STYLE_BOLD));
        Command::execute(StylingCommand::createDeleteCommand(
            text, Range(0, text->getContentLength()), STYLE_UNDERLINE));
        for (const auto& [start, length] : c.bold)
            Command::execute(
                StylingCommand::createAddCommand(text, Range(start, length), STYLE_BOLD));
        for (const auto& [start, length] : c.underline)
            Command::execute(
                StylingCommand::createAddCommand(text, Range(start, length), STYLE_UNDERLINE));
        // Applied after the starting styles are in place, so that it affects the styling under
        // test and not the preparation.
        text->setUserEditingAllowed(!c.readOnly);
        // Declared outside the if so that the lock exists until the end of the case; the registry
        // is handed its address.
        std::optional<StyleRangeLock> lock;
        if (c.locked) {
            lock.emplace(text->getId(), Range(c.locked->first, c.locked->second));
            locks.addLocks({&*lock});
        }
        select(text, c.selections);
        // Holds for the skipping cases as well: with nothing to style there is still one step, an
        // empty one.
        expectOneUndoStep(*stack, project, [&] { model->styleSelections(c.style); });
        EXPECT_EQ(styleMap(STYLE_BOLD, 'B'), c.bolded);
        EXPECT_EQ(styleMap(STYLE_UNDERLINE, 'U'), c.underlined);
        if (lock)
            locks.releaseLocksInConflict(*lock);
    }
    // The last case leaves the text read-only.
    text->setUserEditingAllowed(true);
}

// --- coding ------------------------------------------------------------------------------------

TEST_F(EditorStylingTest, CodingTheSelections) {
    struct Case {
        const char* name;
        Ranges selections;
        std::optional<std::pair<int, int>> locked; // a range locked for coding
        int made;                                  // codings made
        bool context;                              // within the multi-selection context
        std::string after; // the selections afterwards ("start+length", "empty"), modifier held
    };
    // The range 4 to 5 is a blank and a 'b' and is trimmed to 5+1, while 14 is a blank and ends up
    // empty. The context follows the number of selections and not of codings: with two selections
    // it is set even if one is blank or locked and a single coding results.
    const std::vector<Case> cases = {
        {"two selections: one step within the context", {{0, 4}, {10, 4}}, {}, 2, true, "0+4 10+4"},
        {"one selection: one step without context", {{5, 4}}, {}, 1, false, "5+4"},
        {"blanks are trimmed away in place", {{4, 2}, {14, 1}}, {}, 1, true, "5+1 empty"},
        {"a selection of blanks only is not coded", {{4, 1}}, {}, 0, false, "empty"},
        {"a selection meeting a coding lock is skipped",
         {{0, 4}, {10, 4}},
         std::pair{11, 1},
         1,
         true,
         "0+4 10+4"},
    };
    show({DocRange(text, Range(0, 0))});
    DataLockRegistry& locks = DataLockRegistry::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes back the codings of the previous case, whose step is on the stack again after the
        // undo and redo check. Leftovers would falsify the count below.
        while (stack->canUndo())
            stack->undo();
        ASSERT_EQ(codings(text.get()), 0);
        std::optional<CodingRangeLock> lock;
        if (c.locked) {
            lock.emplace(text->getId(), Range(c.locked->first, c.locked->second));
            locks.addLocks({&*lock});
        }
        select(text, c.selections);
        // With a modifier down the selections survive the coding, which makes their trimmed ranges
        // visible to the loop below.
        view.modifierDown = true;
        expectOneUndoStep(*stack, project, [&] { model->codeSelections(code); });
        EXPECT_EQ(codings(text.get()), c.made);
        EXPECT_EQ(stack->undoHasContext(UNDO_CONTEXT_CODE_MULTI_SELECTION), c.context);
        std::string after;
        for (const auto& s : model->getSelections())
            after += (after.empty() ? "" : " ") +
                     (s->getLength() > 0
                          ? std::to_string(s->getStart()) + "+" + std::to_string(s->getLength())
                          : std::string("empty"));
        EXPECT_EQ(after, c.after) << "kept while a modifier is held, trimmed in place";
        if (lock)
            locks.releaseLocksInConflict(*lock);
    }
    view.modifierDown = false;
    select(text, {{15, 4}});
    model->codeSelections(code);
    EXPECT_FALSE(model->hasSelections()) << "cleared without Ctrl or Shift";
}

TEST_F(EditorStylingTest, MemosAreCodedLikeTexts) {
    auto comment = std::make_shared<Comment>(text, Range(0, 4));
    // The second word starts at 5 and is 5 long, which is the range selected and expected below.
    const kastr content = u"memo words";
    auto memo =
        DocumentRegistry::createMemo(comment, content, Document::computeParaStarts(content));
    comment->addMemo(memo);
    // Memo and text are shown in the same model, so one call can code selections in two documents
    // and still has to make one step.
    show({DocRange(text, Range(0, 0)), DocRange(memo, Range(0, 0))});
    select(memo, {{5, 5}});
    model->addSelection(text, Range(0, 4));
    expectOneUndoStep(*stack, project, [&] { model->codeSelections(code); });
    ASSERT_EQ(codings(memo.get()), 1);
    EXPECT_EQ(PassageRegistry::getCodings(memo.get()).front()->getRange(), Range(5, 5));
    EXPECT_EQ(codings(text.get()), 1);
}

TEST_F(EditorStylingTest, TheHintComesOnceWhileUnderlinesAreHidden) {
    show({DocRange(text, Range(0, 0))});
    select(text, {{0, 4}, {5, 4}});
    model->codeSelections(code);
    EXPECT_TRUE(messages.asked.empty()) << "shown underlines draw one coding";

    model->setShowUnderlines(false);
    // Three selections are coded without visible underlines, yet one hint is expected, so the
    // question is not repeated per coding.
    select(text, {{0, 4}, {5, 4}, {10, 4}});
    model->codeSelections(code);
    ASSERT_EQ(messages.asked.size(), 1u) << "once per call";
    EXPECT_EQ(messages.asked.front(), PREFID_CODING_NOT_VISIBLE_HINT);

    messages.silenced = true;
    select(text, {{15, 4}});
    model->codeSelections(code);
    EXPECT_EQ(messages.asked.size(), 1u) << "never after \"never show again\"";
    // Six selections were coded in the three calls, but 0+4 and 5+4 came twice with the same code.
    // The repeats add nothing, which leaves the codings at 0, 5, 10 and 15.
    EXPECT_EQ(codings(text.get()), 4);
}

TEST_F(EditorStylingTest, TheLastCodeCodesOnlyWithCodingAllowedAndUntilDeleted) {
    show({DocRange(text, Range(0, 0))});
    // Serves all three attempts: the two refused ones leave it in place, and the third codes it.
    select(text, {{0, 4}});
    EXPECT_FALSE(model->codeSelectionsWithLastCode()) << "no code used yet";
    // Giving the model a code changes one condition at a time; the editor style is still without
    // coding, so the next call is refused for that reason.
    EditorModel::setLastCodingCode(code);
    EXPECT_FALSE(model->codeSelectionsWithLastCode()) << "the style does not allow coding";
    EXPECT_EQ(codings(text.get()), 0);

    model->setEditorStyle(EDITOR_STYLE_ALLOW_CODING);
    EXPECT_TRUE(model->codeSelectionsWithLastCode());
    EXPECT_EQ(codings(text.get()), 1);

    Command::execute(CodeCommand::createDeleteCodeCommand(code));
    EXPECT_EQ(EditorModel::getLastCodingCode(), nullptr) << "forgotten before the deletion";
    // A fresh selection is needed here because the successful coding cleared the last one. With
    // coding allowed and something selected, the missing code is what remains as the reason for
    // the refusal.
    select(text, {{5, 4}});
    // Counted after the deletion, which is a step of its own.
    const std::size_t steps = stack->getUndoCount();
    EXPECT_FALSE(model->codeSelectionsWithLastCode());
    EXPECT_EQ(stack->getUndoCount(), steps);
    // A refusal keeps the selections, unlike a coding without a modifier held, which clears them.
    EXPECT_TRUE(model->hasSelections());
}

} // namespace
