#include "CommandTestSupport.h"

#include "commands/CommandBundle.h"
#include "commands/CommandChain.h"
#include "commands/CommandUtils.h"
#include "commands/ContextCommand.h"
#include "commands/EditorCommand.h"
#include "commands/UndoContexts.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "uihooks/EditorCaret.h"
#include "uihooks/UiHook.h"

using namespace cmdtest;

namespace {

class CommandChainTest : public CommandFixture {
protected:
    // Keeps the events in the order in which they were sent, so a test can rely on the first being
    // the start and the second the end.
    std::vector<SeenCommandEvent> contextEvents() const {
        std::vector<SeenCommandEvent> out;
        for (const auto& e : commandEvents.events)
            if (e.type == CommandEventType::CONTEXT_START ||
                e.type == CommandEventType::CONTEXT_END)
                out.push_back(e);
        return out;
    }
};

TEST_F(CommandChainTest, BundleWithContextIsOneStepBracketedAlsoDuringUndo) {
    auto bundle = std::make_unique<CommandBundle>(UNDO_CONTEXT_CODE_DELETE, project);
    bundle->addCommand(pushNesting(1, 10));
    bundle->addCommand(pushNesting(2, 20));
    EmptyCommand* head = bundle->executeCommands();
    // The bundle is gone before undo and redo are tried, so both must work from what the stack
    // holds.
    bundle.reset();

    // head, start marker, two commands (each after its nested entry), end marker
    std::vector<int> outermost;
    for (const auto& [depth, inverse] : stack()->getUndoList())
        if (depth == 0)
            outermost.push_back(depth);
    EXPECT_EQ(outermost.size(), 5u);
    // The five outermost entries and one nested entry for each of the two commands: 5 + 2.
    EXPECT_EQ(stack()->getUndoList().size(), 7u);
    const int group = head->getGroupId();
    EXPECT_GT(group, 0);
    for (Command* command : stack()->getExecutedList())
        EXPECT_EQ(command->getGroupId(), group);
    EXPECT_EQ(CommandRegistry::getContext(project), -1);

    auto brackets = contextEvents();
    ASSERT_EQ(brackets.size(), 2u);
    EXPECT_EQ(brackets[0].type, CommandEventType::CONTEXT_START);
    EXPECT_EQ(brackets[0].context, UNDO_CONTEXT_CODE_DELETE);
    EXPECT_EQ(brackets[1].type, CommandEventType::CONTEXT_END);
    EXPECT_EQ(brackets[1].context, UNDO_CONTEXT_CODE_DELETE);
    // Between the markers every event carries the context.
    for (const auto& e : commandEvents.events) {
        // The head runs before the start marker, and the markers themselves are the border, so
        // neither is expected to carry the context.
        if (e.type == CommandEventType::BEFORE_EXECUTE && e.command != head &&
            !dynamic_cast<const ContextCommand*>(e.command)) {
            EXPECT_EQ(e.context, UNDO_CONTEXT_CODE_DELETE);
        }
    }
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_CODE_DELETE));

    // Cleared so that the next check sees only the events of the undo.
    commandEvents.events.clear();
    CommandRegistry::undo(project);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    brackets = contextEvents();
    ASSERT_EQ(brackets.size(), 2u);
    // Undo runs the step backwards and meets the end marker first, yet observers must still get a
    // start before an end.
    EXPECT_EQ(brackets[0].type, CommandEventType::CONTEXT_START);
    EXPECT_EQ(brackets[1].type, CommandEventType::CONTEXT_END);
    EXPECT_EQ(brackets[1].context, UNDO_CONTEXT_CODE_DELETE);
    EXPECT_EQ(CommandRegistry::getContext(project), -1);

    CommandRegistry::redo(project);
    EXPECT_EQ(data, (Data{1, 10, 2, 20}));
}

TEST_F(CommandChainTest, EmptyBundleIsTheHeadOnly) {
    CommandBundle bundle(project);
    EXPECT_TRUE(bundle.empty());
    bundle.executeCommands();
    // Without a context there are no markers either, so a single entry remains.
    EXPECT_EQ(stack()->getUndoList().size(), 1u);
    CommandRegistry::undo(project);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
}

TEST_F(CommandChainTest, DeferredStepsRunInTheirPlace) {
    CommandChain chain(project, -1);
    chain.add([&] { return push(1); });
    chain.addDeferred([&](CommandChain& sub) {
        // Decided only now: sees what the first step did.
        const bool sawFirst = !data.empty() && data.back() == 1;
        // sawFirst is copied into the step because it is local to the deferred callback and may be
        // gone when the step runs. The references to data and push belong to the test and outlive
        // the chain. If the callback ran too early, -1 would appear instead of 21.
        sub.add([&, sawFirst] { return push(sawFirst ? 21 : -1); });
        sub.add([&] { return push(22); });
    });
    chain.add([]() -> std::unique_ptr<Command> { return nullptr; }); // contributes nothing
    // This form receives the head and does the executing itself, so it has to join the group
    // through executeAndBundleWith.
    chain.addToBundle([&](Command* head) { head->executeAndBundleWith(push(3)); });
    Command* head = chain.execute();
    EXPECT_EQ(data, (Data{1, 21, 22, 3}));
    for (Command* command : stack()->getExecutedList())
        EXPECT_EQ(command->getGroupId(), head->getGroupId());
    CommandRegistry::undo(project);
    EXPECT_TRUE(data.empty());
    CommandRegistry::redo(project);
    EXPECT_EQ(data, (Data{1, 21, 22, 3}));
}

TEST_F(CommandChainTest, ChainOnAnExistingHeadJoinsItsStep) {
    auto* anchor = Command::execute(std::make_unique<EmptyCommand>(project));
    anchor->executeAndBundleWith(push(1)); // the typing
    CommandChain chain(anchor);
    chain.add([&] { return push(2); });
    // The chain makes no head of its own here but returns the one it was given, and the single
    // undo below takes back 1 and 2 together.
    EXPECT_EQ(chain.execute(), anchor);
    EXPECT_EQ(data, (Data{1, 2}));
    CommandRegistry::undo(project);
    EXPECT_TRUE(data.empty());

    // A chain without steps still returns its head, so callers need not treat it specially.
    CommandChain idle(anchor);
    EXPECT_EQ(idle.execute(), anchor);
}

TEST_F(CommandChainTest, FiredChainRecordsNothingAndMarksDirty) {
    // The flag is cleared first, so that a dirty project afterwards can only be the work of fire.
    // With nothing to undo, the flag is the trace that the project was changed.
    CommandRegistry::setDirty(project, false);
    CommandChain chain(project, UNDO_CONTEXT_PROJECT_MERGE);
    chain.add([&] { return pushNesting(1, 10); });
    Command* head = chain.fire();
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->isExecuted()); // still readable
    EXPECT_EQ(data, (Data{1, 10}));
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    // Firing must leave the stack in its normal mode, or later commands would go unrecorded as
    // well.
    EXPECT_EQ(stack()->getMode(), ExecMode::NORMAL);
    EXPECT_TRUE(project->isDirty());
    const auto brackets = contextEvents();
    ASSERT_EQ(brackets.size(), 2u);
    EXPECT_EQ(brackets[0].context, UNDO_CONTEXT_PROJECT_MERGE);
    EXPECT_EQ(CommandRegistry::getContext(project), -1);
}

TEST_F(CommandChainTest, UndoHasContextOnlyRightAfterTheBracketedStep) {
    CommandChain chain(project, UNDO_CONTEXT_AI_PROMPT_SENT);
    chain.add([&] { return push(1); });
    chain.execute();
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_AI_PROMPT_SENT));
    EXPECT_FALSE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_CODE_CREATE));
    // The query looks at the step that would be undone next. After this push that is a step
    // without a context, although the bracketed one still lies below it.
    Command::execute(push(2));
    EXPECT_FALSE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_AI_PROMPT_SENT));
}

// Stands in for the real editor and remembers the last position and scroll value. The setters do
// not look at active, so a command that moved the caret without an active editor would be caught.
class FakeEditor : public EditorCaret {
public:
    bool hasActiveEditor() const override { return active; }
    std::optional<CaretLocation> getCaret() const override {
        if (!active || !document)
            return std::nullopt;
        return CaretLocation{document, position};
    }
    void setCaretPosition(int p, const std::shared_ptr<Document>& d, bool) override {
        position = p;
        document = d;
        lastScroll = 0;
    }
    void setCaretPositionAndScroll(int p, const std::shared_ptr<Document>& d, int s) override {
        position = p;
        document = d;
        lastScroll = s;
    }
    bool active = true;
    std::shared_ptr<Document> document;
    int position = 0;
    // Starts at -1, a value that the plain setter never stores, so it shows whether any setter has
    // been called.
    int lastScroll = -1;
};

TEST_F(CommandChainTest, SetCaretIsUndoneToThePreviousCaret) {
    auto text = DocumentRegistry::createText(u"Interview", project);
    FakeEditor editor;
    // Declared after the editor and therefore destroyed before it, so the hook does not outlast
    // the object it refers to.
    ScopedUiHook<EditorCaret> install(editor);
    editor.document = text;
    editor.position = 4;

    Command::execute(EditorCommand::createSetCaretCommand(text, 12, 0, 9));
    EXPECT_EQ(editor.position, 12);
    EXPECT_EQ(editor.lastScroll, 0);
    CommandRegistry::undo(project);
    EXPECT_EQ(editor.position, 4);
    // Undo restores position 4 but has no former scroll value to return to, so it asks for the
    // caret to be scrolled into view.
    EXPECT_EQ(editor.lastScroll, EditorCaret::SCROLL_INTO_VIEW);
    CommandRegistry::redo(project);
    EXPECT_EQ(editor.position, 12);

    // Without an active editor nothing moves and the inverse changes nothing.
    editor.active = false;
    Command::execute(EditorCommand::createSetCaretCommand(text, 1, 9, 9));
    EXPECT_EQ(editor.position, 12);
    // The editor is active again before the undo, so an inverse that had stored a caret would now
    // move it away from 12.
    editor.active = true;
    CommandRegistry::undo(project);
    EXPECT_EQ(editor.position, 12);
}

TEST(CommandUtilsTest, FindIgnoresCase) {
    struct Case {
        kastr text, part;
        int position;
    };
    // The rows include letters beyond ASCII, which a comparison by ASCII case alone would miss. An
    // empty part is found at 0, while an empty text does not contain "a".
    const Case cases[] = {
        {u"xabcx", u"ABC", 1}, {u"xabcx", u"d", -1}, {u"ÄRGER", u"ärg", 0},
        {u"", u"a", -1},       {u"abc", u"", 0},     {u"ΣΟΦΙΑ", u"οφ", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandUtils::find(c.text, c.part), c.position);
        EXPECT_EQ(CommandUtils::contains(c.text, c.part), c.position != -1);
    }
}

} // namespace
