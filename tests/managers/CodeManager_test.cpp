// The code manager on projects made with commands: the tree with its levels and counts, the
// recount at a context's end, clicks under the mode flags (CLICK_CODE for coding), the
// selection record, creating, merging and moving codes (the refused moves among them), and the
// code search with its timer.

#include "ManagerTestSupport.h"

#include "commands/CodeCommand.h"
#include "commands/CommandBundle.h"
#include "commands/CommandChain.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "common/message_box.h"
#include "common/recording_pins.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/PassageRegistry.h"
#include "dialogs/KaMenuPopup.h"
#include "dnd/CodeManagerDropPositionFinder.h"
#include "dnd/DropPosition.h"
#include "entityrows/PaintedCode.h"
#include "managers/CodeManager.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/FeatureController.h"
#include "uihooks/UiHook.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/Range.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace mgrtest;

namespace {

/// S(elect), C(lick), O(pen), N(ew).
struct CodeSignals : ActionLog<CodeManagerActionSlotData> {
    // Connects one listener per action, and each listener adds its letter to the shared log in the
    // order the actions are raised. A test therefore reads "OS" as an open followed by a select,
    // and an empty string as silence.
    explicit CodeSignals(CodeManager* m) {
        const std::pair<CodeManagerAction, const char*> actions[] = {
            {CodeManagerAction::SELECT_CODE, "S"},
            {CodeManagerAction::CLICK_CODE, "C"},
            {CodeManagerAction::OPEN_CODE, "O"},
            {CodeManagerAction::NEW_CODE, "N"}};
        // The init-capture action = action is needed because a structured binding cannot be
        // captured by name in a lambda before C++20.
        for (const auto& [action, letter] : actions)
            add([m, action = action](
                    One* one) { return m->connectCodeManagerAction(action, &One::onAction, one); },
                letter);
    }
};

// Builds codes and codings through undoable commands and compares the manager with the project
// afterwards. Most tests create their codes first and then call initManager(), which fills the
// tree, and those that click or drag also call show() so that the rows have places on the canvas.
// The helpers turn the tree, the counts and the selection into plain strings and numbers, and the
// signal log records what the manager raised since it was last taken.
class CodeManagerTest : public ManagerFixture {
protected:
    // The base comes first, since the preferences, the frame and the project used here are set up
    // by it. The two preferences are fixed before the manager is created, so each test starts from
    // a collapsed tree with new codes going to the bottom. The text has 16 characters, which
    // bounds the ranges the tests may code.
    void SetUp() override {
        ManagerFixture::SetUp();
        mainPrefs->ChangePref(PREFID_CODESYSTEM_AFTER_OPENING,
                              PREFOPT_CODESYSTEM_AFTER_OPENING_COLLAPSED);
        mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 1);
        manager = CodeManager::create(frame);
        manager->getCanvas()->setClickInterval(150);
        signals = std::make_unique<CodeSignals>(manager);
        const kastr content = u"abcdefghijklmnop";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"T", content, Document::computeParaStarts(content), nullptr, project));
        text = DocumentRegistry::getText(project, u"T");
    }
    // The log is released before the base takes the fixture down. Left to the member's destructor
    // it would live until after TearDown(), longer than the objects its connections refer to may
    // do.
    void TearDown() override {
        signals.reset();
        ManagerFixture::TearDown();
    }
    // Creates a code under the given parent, or under the project's root code when none is given.
    // The index -1 puts it behind its siblings, so codes made one after the other appear in that
    // order.
    std::shared_ptr<Code> code(const kastr& name, std::shared_ptr<Code> parent = nullptr) {
        if (!parent)
            parent = project->getRootCode();
        // The command does not hand out its code, so it is taken from the registry as the most
        // recent one. That holds only while nothing else creates a code between the two lines.
        Command::execute(CodeCommand::createNewCodeCommand(name, parent, -1));
        return CodeRegistry::getRecent();
    }
    // Codes a single character. Tests that give one code several codings pass different starts,
    // such as 2 and 4, to keep them apart.
    std::shared_ptr<Coding> coding(const std::shared_ptr<Code>& c, int start = 0) {
        return PassageCommand::executeNewCoding(text, Range(start, 1), c);
    }
    /// "name/level" of the rows in order, the hidden ones in brackets.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const PaintedSizerItem& item : *manager->getSizer()) {
            // Items of the sizer that are not code rows are left out, so the result holds codes
            // only. A hidden row stays in the list, which lets a test see that it exists at the
            // right level although it is not displayed.
            auto* row = dynamic_cast<PaintedCode*>(item.getElement());
            if (!row)
                continue;
            std::string s =
                row->getLabel().ToStdString(wxConvUTF8) + "/" + std::to_string(row->getLevel());
            out.push_back(row->isDisplayed() ? s : "(" + s + ")");
        }
        return out;
    }
    // A code without a row gives 9999, a count the tests do not reach, so a missing row shows up
    // as a failed comparison instead of a null access.
    unsigned countOf(const std::shared_ptr<Code>& c) const {
        PaintedCode* row = manager->rowOf(c->getId());
        return row ? row->getItemCount() : 9999u;
    }
    // Joins the names in the order of the selection record, without a separator: "BA" means that B
    // stands before A. Entries are weak pointers, and one whose code is gone is skipped.
    std::string selected() const {
        std::string out;
        for (const auto& entry : manager->getData().selection)
            if (auto c = entry.lock())
                out += Converter::kastr2str(c->getName());
        return out;
    }
    // Looks the row's scope up at the time of the click, so it follows any layout change since the
    // last one. The ASSERT leaves only this helper. The calling test goes on with a failure
    // recorded.
    void clickCode(const std::shared_ptr<Code>& c, int count = 1) {
        const auto scope = scopeOf(manager->getCanvas(), c->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope) << "no row";
        clickScope(manager->getCanvas(), *scope, count);
    }

    // A plain pointer, because the manager is a child window of the frame and wxWidgets has a
    // parent delete its children. A test that destroys the manager itself must set this to null.
    CodeManager* manager = nullptr;
    std::unique_ptr<CodeSignals> signals;
    std::shared_ptr<Text> text;
};

TEST_F(CodeManagerTest, RowsFollowTheTreeDepthFirstWithLevelsAndTheOpeningPreference) {
    const auto a = code(u"A");
    const auto a1 = code(u"A1", a);
    code(u"A1x", a1);
    code(u"B");
    manager->initManager();
    EXPECT_EQ(rows(), (std::vector<std::string>{"A/0", "(A1/1)", "(A1x/2)", "B/0"}));
    // The button counts as selected while the whole tree is collapsed. Opening A alone is enough
    // to clear it, even though A1 still hides A1x.
    EXPECT_TRUE(manager->getExpandAllButton()->isSelected());
    // Opens one level only: A1 appears, but A1x stays hidden because A1 itself is still collapsed.
    manager->expand(a, true);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A/0", "A1/1", "(A1x/2)", "B/0"}));
    EXPECT_FALSE(manager->getExpandAllButton()->isSelected());
    manager->setAllCodesExpanded(false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A/0", "(A1/1)", "(A1x/2)", "B/0"}));

    mainPrefs->ChangePref(PREFID_CODESYSTEM_AFTER_OPENING,
                          PREFOPT_CODESYSTEM_AFTER_OPENING_EXPANDED);
    // The preference is applied when the tree is built, so the tree is cleared and built again
    // before the new value can show.
    manager->clear();
    manager->initManager();
    EXPECT_EQ(rows(), (std::vector<std::string>{"A/0", "A1/1", "A1x/2", "B/0"}));
    EXPECT_FALSE(manager->getExpandAllButton()->isSelected());
}

// Collapsed, A shows its own coding plus the two of Child, 1 + 2 = 3. Once expanded it shows 1,
// and Child's own row carries the other 2, so a coding is not shown twice in the visible tree.
TEST_F(CodeManagerTest, CountsAddDescendantsWhileCollapsedAndRecountOnceAtAContextsEnd) {
    const auto a = code(u"A");
    const auto child = code(u"Child", a);
    const auto b = code(u"B");
    coding(a, 0);
    coding(child, 2);
    coding(child, 4);
    manager->initManager();
    EXPECT_EQ(countOf(a), 3u) << "collapsed: with its child's codings";
    manager->expand(a, true);
    EXPECT_EQ(countOf(a), 1u) << "expanded: its own only";
    EXPECT_EQ(countOf(child), 2u);

    // Three codings in one context: each affected row recounted once, at the end.
    const int before = manager->getRecountCount();
    {
        // The three commands are gathered and run together by execute() under one undo context.
        // Two of them touch b and one touches a, so a recount per coding would raise the counter
        // by 3, where one recount per affected row raises it by 2.
        CommandChain chain(project, UNDO_CONTEXT_CODE_MULTI_SELECTION);
        std::shared_ptr<Coding> r1, r2, r3;
        PassageCommand::chainNewCoding(chain, text, Range(6, 1), b, r1);
        PassageCommand::chainNewCoding(chain, text, Range(8, 1), b, r2);
        PassageCommand::chainNewCoding(chain, text, Range(10, 1), a, r3);
        chain.execute();
    }
    EXPECT_EQ(manager->getRecountCount() - before, 2) << "b and a, once each";
    EXPECT_EQ(countOf(b), 2u);
    EXPECT_EQ(countOf(a), 2u);

    // A code change recounts both codes.
    const auto moved = PassageRegistry::getCodings(b.get()).front();
    // Moves one coding from b to Child, so b drops from 2 to 1 and Child rises from 2 to 3. The
    // undo has to bring back both numbers, which shows that the recount follows undone changes as
    // well.
    PassageCommand::executeSetCode(moved, child);
    EXPECT_EQ(countOf(b), 1u);
    EXPECT_EQ(countOf(child), 3u);
    undo();
    EXPECT_EQ(countOf(b), 2u);
    EXPECT_EQ(countOf(child), 2u);
}

// Runs a table of clicks against one manager without resetting it. Each step starts from the
// selection the step before it left, so the steps cannot be reordered or removed without adapting
// those that follow.
TEST_F(CodeManagerTest, ClicksCodeOrSelectByTheModeFlags) {
    const auto a = code(u"A");
    const auto b = code(u"B");
    code(u"A1", a);
    manager->initManager();
    show(manager);
    signals->take();
    using M = CodeManagerMode;
    struct Step {
        const char* label;
        CodeManagerMode mode;
        std::shared_ptr<Code> code;
        int count;
        std::string selection;
        std::string signalLog;
    };
    // With CODE_ON_CLICK set, a click raises only C and leaves the selection empty, even though
    // the select flags are set too, and a double click raises nothing. The multi steps go from "A"
    // to "AB", then "B", then "BA": a code added back goes to the end, so the selection keeps the
    // order of clicks and not that of the tree. The last step double clicks B while "BA" is
    // selected, which raises O and then S and leaves B as the only selected code.
    const std::vector<Step> steps = {
        {"coding click", M::CODE_ON_CLICK | M::SINGLE_SELECTION | M::SELECT_ON_CLICK, a, 1, "",
         "C"},
        {"coding double click", M::CODE_ON_CLICK | M::OPEN_ON_DOUBLE_CLICK, a, 2, "", ""},
        {"single selects", M::SINGLE_SELECTION | M::SELECT_ON_CLICK, a, 1, "A", "S"},
        {"single replaces", M::SINGLE_SELECTION | M::SELECT_ON_CLICK, b, 1, "B", "S"},
        {"single deselects", M::SINGLE_SELECTION | M::SELECT_ON_CLICK, b, 1, "", "S"},
        {"multi adds", M::MULTI_SELECTION | M::SELECT_ON_CLICK, a, 1, "A", "S"},
        {"multi adds another", M::MULTI_SELECTION | M::SELECT_ON_CLICK, b, 1, "AB", "S"},
        {"multi removes", M::MULTI_SELECTION | M::SELECT_ON_CLICK, a, 1, "B", "S"},
        {"multi adds back", M::MULTI_SELECTION | M::SELECT_ON_CLICK, a, 1, "BA", "S"},
        {"open leaves that code alone",
         M::MULTI_SELECTION | M::SELECT_ON_CLICK | M::OPEN_ON_DOUBLE_CLICK, b, 2, "B", "OS"},
    };
    for (const Step& step : steps) {
        manager->setMode(step.mode);
        // Drops whatever the change of mode raised, so that the log compared below holds the
        // signals of the click alone.
        signals->take();
        clickCode(step.code, step.count);
        EXPECT_EQ(selected(), step.selection) << step.label;
        EXPECT_EQ(signals->take(), step.signalLog) << step.label;
    }
    // The coding click names its code.
    manager->setMode(M::CODE_ON_CLICK);
    clickCode(b);
    ASSERT_TRUE(manager->getLastClickedCode());
    EXPECT_EQ(*manager->getLastClickedCode(), b);
    // The collapse button still works under CODE_ON_CLICK.
    const auto collapse = scopeOf(manager->getCanvas(), a->getId(), Manager::COLLAPSE_SCOPE);
    ASSERT_TRUE(collapse);
    clickScope(manager->getCanvas(), *collapse);
    EXPECT_TRUE(manager->isCodeExpanded(a->getId()));
    // This C comes from the click on b above, which had not been taken from the log yet. The
    // collapse button adds nothing of its own, and a second letter here would mean that it coded
    // as well.
    EXPECT_EQ(signals->take(), "C");

    // The all-memos row: unselectable by a single click under the flag, a double click selects.
    manager->setMode(M::SINGLE_SELECTION | M::SELECT_ON_CLICK | M::OPEN_ON_DOUBLE_CLICK |
                     M::SPECIAL_CODES_UNSELECTABLE);
    // Empties what the earlier steps left selected. The signal this may raise is dropped on the
    // next line, so that the checks below see only the clicks on the memo row.
    manager->doDeselectAll();
    signals->take();
    const auto memo = project->getMemoCode();
    // The all-memos row is drawn on a canvas of its own, so its scope has to be looked up and
    // clicked there and not on the canvas of the tree.
    KaCanvas* memoCanvas = manager->getMemoCodeCanvas();
    const auto memoScope = scopeOf(memoCanvas, memo->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(memoScope);
    clickScope(memoCanvas, *memoScope);
    EXPECT_EQ(signals->take(), "");
    EXPECT_FALSE(manager->isSelected(memo));
    clickScope(memoCanvas, *memoScope, 2);
    EXPECT_EQ(signals->take(), "OS");
    EXPECT_TRUE(manager->isSelected(memo));
}

TEST_F(CodeManagerTest, SetDataComparesAsMultisetsAndADeletedSelectedCodeRaisesOnce) {
    const auto a = code(u"A");
    const auto b = code(u"B");
    manager->initManager();
    CodeManagerData record;
    record.selection = {a, b};
    manager->setData(record);
    EXPECT_EQ(signals->take(), "S");
    record.selection = {b, a};
    manager->setData(record);
    EXPECT_EQ(signals->take(), "") << "same codes, other order";
    // The record {a, a} has as many entries as {b, a} and holds no code that is foreign to it.
    // Neither comparing the sizes nor checking membership in one direction would notice the
    // change, while counting each code does.
    record.selection = {a, a};
    manager->setData(record);
    EXPECT_EQ(signals->take(), "S");
    record.selection = {a};
    manager->setData(record);
    signals->take();
    // Deleting the selected code empties the selection and raises S once. Deleting b afterwards
    // raises nothing, because b was not selected.
    manager->deleteCode(a);
    EXPECT_EQ(signals->take(), "S");
    EXPECT_EQ(selected(), "");
    manager->deleteCode(b);
    EXPECT_EQ(signals->take(), "");
    // Takes back only the later deletion, that of b. A stays deleted, so B is the single row left.
    undo();
    EXPECT_EQ(rows(), (std::vector<std::string>{"B/0"}));
}

TEST_F(CodeManagerTest, NewCodesAreNamedPlacedAndUndoneInOneStep) {
    const auto parent = code(u"P");
    code(u"Old", parent);
    manager->initManager();
    // An empty name asks for the default one. The second request under the same parent finds "New
    // code" in use and gets the suffix "_1".
    const auto last = manager->createCode(parent, wxString());
    EXPECT_EQ(Converter::kastr2str(last->getName()), "New code");
    EXPECT_EQ(parent->getChildren().back(), last);
    // The parent was collapsed and is opened by the creation, so the new code is visible at once.
    EXPECT_TRUE(manager->isCodeExpanded(parent->getId()));
    const auto second = manager->createCode(parent, wxString());
    EXPECT_EQ(Converter::kastr2str(second->getName()), "New code_1");
    // With the preference at 0 a new code goes in front of its siblings, where before it went
    // behind them.
    mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 0);
    const auto first = manager->createCode(parent, "Top");
    EXPECT_EQ(parent->getChildren().front(), first);
    EXPECT_EQ(first->getMemos().size(), 1u);
    // One undo takes back the code together with the memo created for it. The parent is left with
    // Old, New code and New code_1, hence the count of 3 below.
    undo();
    EXPECT_FALSE(CodeRegistry::isRegistered(first.get()));
    EXPECT_EQ(parent->getChildCount(), 3);
    mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 1);

    // Clears the signals of the creations above, so that the C checked below can only come from
    // newCode(), whose last argument asks for the new code to be treated as clicked.
    signals->take();
    manager->newCode(project->getRootCode(), "Clicked", true);
    EXPECT_EQ(signals->take(), "C");
    ASSERT_TRUE(manager->getLastClickedCode());
    EXPECT_EQ(Converter::kastr2str((*manager->getLastClickedCode())->getName()), "Clicked");
}

TEST_F(CodeManagerTest, MergeGivesOneCodeAtTheTargetsPlaceAndClearingCodingsIsOneStep) {
    const auto a = code(u"A");
    const auto b = code(u"B");
    coding(a, 0);
    coding(b, 4);
    manager->initManager();
    // The first argument is the target: the merged code takes its place among the siblings, and
    // its name comes first in "A/B". The new code receives the codings of both, 1 + 1 = 2, and a
    // and b are no longer registered until the undo brings them back.
    manager->fusionCodes(a, b);
    const auto merged = CodeRegistry::getRecent();
    EXPECT_EQ(Converter::kastr2str(merged->getName()), "A/B");
    EXPECT_EQ(project->getRootCode()->getChildren().front(), merged);
    EXPECT_EQ(countOf(merged), 2u);
    undo();
    EXPECT_TRUE(CodeRegistry::isRegistered(a.get()));
    EXPECT_TRUE(CodeRegistry::isRegistered(b.get()));

    // Read after the undo, so that this is the height of the stack from which the next steps are
    // counted.
    const std::size_t undoBefore =
        CommandRegistry::findCommandStack(project).value()->getUndoCount();
    // The argument creates a code, which is one undo step by itself. Since the total rises by
    // exactly 1, clearing a code that has no codings puts nothing on the stack.
    manager->deleteCodings(code(u"Empty"));
    EXPECT_EQ(CommandRegistry::findCommandStack(project).value()->getUndoCount(), undoBefore + 1)
        << "only the code's creation";
    // The undone merge gave a its first coding back, and this adds a second. A single undo after
    // the clearing has to restore both, so the count goes from 2 to 0 and back to 2.
    coding(a, 8);
    manager->deleteCodings(a);
    EXPECT_EQ(countOf(a), 0u);
    undo();
    EXPECT_EQ(countOf(a), 2u);
}

TEST_F(CodeManagerTest, MovesIntoTheOwnBranchOrPastTheDepthLimitAreRefused) {
    const auto a = code(u"A");
    const auto a1 = code(u"A1", a);
    const auto b = code(u"B");
    // A chain as deep as the limit allows under B.
    std::shared_ptr<Code> deepest = b;
    // B stands at depth 1, so the loop starts at 2 and leaves the last code exactly at the limit.
    // The limit is read from the project, so the test follows it if it changes.
    for (int depth = 2; depth <= project->getMaxCodeDepth(); ++depth)
        deepest = code(Converter::str2kastr("D" + std::to_string(depth)), deepest);
    manager->initManager();
    struct Case {
        const char* label;
        std::shared_ptr<Code> parent;
        std::shared_ptr<Code> moved;
        bool allowed;
    };
    // The refused moves come first and must leave the tree as it was. The allowed one stands last
    // because it takes a1 away from a, which would change what "under its descendant" means. A1
    // has no children, so under the parent of the deepest code it lands exactly on the limit and
    // not beyond it.
    const std::vector<Case> cases = {
        {"under itself", a, a, false},
        {"under its descendant", a1, a, false},
        {"past the depth limit", deepest, a, false},
        {"a leaf at the deepest place", deepest->getParent(), a1, true},
    };
    for (const Case& c : cases) {
        const std::size_t before =
            CommandRegistry::findCommandStack(project).value()->getUndoCount();
        const auto parentBefore = c.moved->getParent();
        EXPECT_EQ(manager->moveCode(c.parent, c.moved, 0), c.allowed) << c.label;
        if (c.allowed) {
            EXPECT_EQ(c.moved->getParent(), c.parent) << c.label;
        } else {
            EXPECT_EQ(c.moved->getParent(), parentBefore) << c.label;
            // A refused move must not leave a step on the undo stack either, or the user's next
            // undo would appear to do nothing.
            EXPECT_EQ(CommandRegistry::findCommandStack(project).value()->getUndoCount(), before)
                << c.label;
        }
    }
    EXPECT_EQ(a1->getParent(), deepest->getParent());
    // A drop onto its own row through the finder's data changes nothing either.
    DropPosition own;
    own.targetData = CodeDropTargetData{a, 0, 1};
    // The payload is spelled out as a weak_ptr<Memoable> because std::any matches the exact type
    // only. A weak_ptr<Code> would be another payload, although Code converts to Memoable.
    EXPECT_FALSE(manager->handleDrop(std::any(std::weak_ptr<Memoable>(a)), own));
    // Any other content, here a string, is refused by the result and not by an exception.
    EXPECT_FALSE(manager->handleDrop(std::any(std::string("foreign")), own));
}

TEST_F(CodeManagerTest, FusionIsOfferedOverOtherCodesOnly) {
    const auto a = code(u"A");
    const auto a1 = code(u"A1", a);
    const auto b = code(u"B");
    manager->initManager();
    // Collapsed rows are not displayed, so a1 could be neither hovered nor looked up by its scope
    // without this.
    manager->setAllCodesExpanded(true);
    show(manager);
    // Answers whether the fusion bar is offered for this very row. Both halves are needed: the
    // calls share one bar, and a bar that is still enabled over the row of an earlier call must
    // not count as an offer here. The lambda uses EXPECT, as ASSERT returns without a value and
    // cannot stand in a function that returns bool.
    auto shownOver = [this](const std::shared_ptr<Code>& dragged,
                            const std::shared_ptr<Code>& over) {
        const auto row = scopeOf(manager->getCanvas(), over->getId(), Manager::FULL_ELEMENT_SCOPE);
        EXPECT_TRUE(row);
        manager->showFusionAt(std::any(std::weak_ptr<Memoable>(dragged)),
                              row->getRect().GetPosition() + wxPoint(5, 5));
        return manager->getFusionToolBar()->isEnabled() &&
               manager->getFusionToolBar()->getBusinessId() == over->getId();
    };
    EXPECT_TRUE(shownOver(a, b));
    EXPECT_TRUE(shownOver(a1, a)) << "a child over its parent";
    EXPECT_FALSE(shownOver(a, a)) << "itself";
    EXPECT_FALSE(shownOver(a, a1)) << "its descendant";
}

TEST_F(CodeManagerTest, TheSearchFiltersAfterItsPauseAndRestoresTheTree) {
    const auto a = code(u"Alpha");
    const auto child = code(u"Beta child", a);
    code(u"Gamma");
    manager->initManager();
    show(manager);
    manager->setCodeSearchShown(true);
    KaTextCtrl* field = manager->getSearchField();
    // "b" would match Beta, so an unfiltered tree at this point shows that the length of the text
    // is what holds the search back.
    field->setValue("b");
    EXPECT_TRUE(manager->getSearchText().empty()) << "one character does not filter";
    ASSERT_TRUE(katest::waitFor([this] { return !manager->isSearchTimerRunning(); }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha/0", "(Beta child/1)", "Gamma/0"}));
    // Two characters start the timer, and the filter takes effect when it runs out. "be" finds
    // "Beta child", so letter case does not matter, while Alpha and Gamma do not contain it and
    // are hidden but kept in the list.
    field->setValue("be");
    EXPECT_TRUE(manager->isSearchTimerRunning());
    ASSERT_TRUE(katest::waitFor([this] { return !manager->isSearchTimerRunning(); }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"(Alpha/0)", "Beta child/1", "(Gamma/0)"}))
        << "the matching child at its level, without its parent";
    // Closing the search empties its text and brings back the collapsed tree, so the child that
    // was found is hidden again under Alpha.
    manager->setCodeSearchShown(false);
    EXPECT_TRUE(manager->getSearchText().empty());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Alpha/0", "(Beta child/1)", "Gamma/0"}));
    (void)child;
}

} // namespace

namespace {

TEST_F(CodeManagerTest, TheAIImpulsesRowFollowsFeaturesOneAndTwo) {
    manager->initManager();
    show(manager);
    FeatureController* features = FeatureController::getInstance();
    // The row shows while at least one of the two features is on. The starting state is read and
    // not assumed. Toggling one feature changes the result only while the other is off, which the
    // EXPECT_NE further down confirms.
    const bool before = features->isFeatureEnabled(FeatureId::AI_IMPULSE_READ) ||
                        features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_EQ(manager->getAIMemoCodeCanvas()->IsShown(), before);
    EXPECT_TRUE(manager->getMemoCodeCanvas()->IsShown());
    features->toggleTestOverride(FeatureId::AI_IMPULSE_READ);
    const bool after = features->isFeatureEnabled(FeatureId::AI_IMPULSE_READ) ||
                       features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_NE(after, before);
    EXPECT_EQ(manager->getAIMemoCodeCanvas()->IsShown(), after);
    // The controller is a single shared instance, so the override is toggled back. Otherwise it
    // would still apply to whatever runs next in the same process.
    features->toggleTestOverride(FeatureId::AI_IMPULSE_READ);
    EXPECT_EQ(manager->getAIMemoCodeCanvas()->IsShown(), before);
    EXPECT_TRUE(manager->getMemoCodeCanvas()->IsShown());
}

TEST_F(CodeManagerTest, ARangeChangeRecountsNothing) {
    const auto a = code(u"A");
    const auto c = coding(a, 0);
    manager->initManager();
    // The count is 1 with or without a recount, so the count alone would prove nothing. The
    // manager's own counter is what shows that no row was recounted.
    const int before = manager->getRecountCount();
    PassageCommand::executeModifyCoding(c, Range(0, 3));
    EXPECT_EQ(manager->getRecountCount(), before);
    EXPECT_EQ(countOf(a), 1u);
    // Nor inside a context at its end (the codings an edit moves keep their counts).
    Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
    PassageCommand::executeModifyCoding(c, Range(1, 3));
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CODE_MULTI_SELECTION, project));
    EXPECT_EQ(manager->getRecountCount(), before);
    EXPECT_EQ(countOf(a), 1u);
}

TEST_F(CodeManagerTest, TheColourQuestionComesOnlyForSubcodesOfMixedColours) {
    const auto same = code(u"Same");
    const auto sameChild = code(u"SameChild", same);
    const auto mixed = code(u"Mixed");
    const auto mixedChild = code(u"MixedChild", mixed);
    // Gives the child a colour different from its parent's, which makes Mixed a branch of two
    // colours. The branch of Same is left as it was created, with one.
    Command::execute(
        CodeCommand::createChangeCodeColorCommand(mixedChild, CoreColour(1, 2, 3), false));
    manager->initManager();
    // Has to exist before setCodeColor() is called, since a real question would wait for a user.
    // It also keeps the texts it was asked, so an empty list means that no question came up.
    katest::MessageBoxAnswerer answers;
    manager->setCodeColor(same, wxColour(200, 10, 10));
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_EQ(sameChild->getColour(), CoreColour(200, 10, 10))
        << "one colour tree: children follow";
    manager->setCodeColor(mixed, wxColour(10, 200, 10));
    // The list has been collecting since before the first recolouring, so a size of 1 covers both
    // calls: none for Same and one for Mixed.
    EXPECT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(mixed->getColour(), CoreColour(10, 200, 10));
}

TEST_F(CodeManagerTest, MenuItemsFollowDepthAndCodings) {
    std::shared_ptr<Code> deepest = code(u"L1");
    // L1 stands at depth 1 and the loop adds one level per round, so the last code sits exactly at
    // the limit and may have no subcode.
    for (int depth = 2; depth <= project->getMaxCodeDepth(); ++depth)
        deepest = code(Converter::str2kastr("L" + std::to_string(depth)), deepest);
    const auto coded = code(u"Coded");
    coding(coded, 0);
    manager->initManager();
    manager->setAllCodesExpanded(true);
    show(manager);
    // Searches the entries of the menu by id. An entry that is not there gives false, the same as
    // a disabled one, so only the expected true values also prove that the entry exists.
    auto itemEnabled = [this](int id) {
        for (LayoutSupport* entry : manager->getCodeMenu()->getEntries())
            if (entry->getBusinessId() == id)
                return entry->isEnabled();
        return false;
    };
    struct Case {
        std::shared_ptr<Code> code;
        bool subcode;
        bool clear;
    };
    // The deepest code has no codings, so both entries are off for it. Coded stands at the top
    // level with one coding, so both are on.
    for (const Case& c : {Case{deepest, false, false}, Case{coded, true, true}}) {
        // Sets the entries for the code it is given, so it has to run before they are read. One
        // menu serves all codes and would otherwise still show the state of the previous one.
        manager->prepareCodeMenu(c.code);
        EXPECT_EQ(itemEnabled(CodeManager::ID_NEW_SUBCODE), c.subcode);
        EXPECT_EQ(itemEnabled(CodeManager::ID_CLEAR_CODE), c.clear);
    }
    // newSubcode checks the depth again.
    const int children = deepest->getChildCount();
    // Calls the action directly, past the disabled menu entry. The number of children has to stay
    // the same.
    manager->newSubcode(deepest);
    EXPECT_EQ(deepest->getChildCount(), children);
}

TEST_F(CodeManagerTest, OddNamesLayOutWithinTheirLinesAndAreFound) {
    // The names cover a tab, a line feed, the Unicode paragraph separator, a control character, an
    // emoji that takes two UTF-16 units, letters of a right-to-left script and a word of 10000
    // characters without a place to break.
    const kastr odd[] = {u"tab\there",      u"line\nfeed",       u"para\u2029graph",
                         u"bell\u0007",     u"emoji \U0001F600", u"\u05e9\u05dc\u05d5\u05dd",
                         kastr(10000, u'q')};
    for (const kastr& name : odd)
        code(name);
    manager->initManager();
    show(manager);
    for (const PaintedSizerItem& item : *manager->getSizer()) {
        auto* row = dynamic_cast<PaintedCode*>(item.getElement());
        // Here each item of the sizer must be a code row, unlike in rows(), which passes over
        // others.
        ASSERT_TRUE(row);
        // Breaks inside a name and the very long word must not push a row beyond its permitted
        // number of lines, nor beyond the width of the canvas checked below.
        EXPECT_LE(row->getLines(), static_cast<int>(row->getMaxLines()));
        EXPECT_LE(item.getLayoutResult().getOuterBoundaries().width,
                  manager->getCanvas()->GetClientSize().x);
    }
    // The first three units are enough to search by, and in none of these names do they cut the
    // emoji's pair in half.
    for (const kastr& name : odd)
        EXPECT_TRUE(CodeManager::matchesSearchString(name, name.substr(0, 3)))
            << Converter::kastr2str(name.substr(0, 3));
}

TEST_F(CodeManagerTest, ClosingTheSearchRestoresTheScrollPosition) {
    std::shared_ptr<Code> last;
    // Forty rows are meant to make the tree taller than its canvas. The ASSERT on the position
    // below ends the test if it could not be scrolled after all.
    for (int i = 0; i < 40; ++i)
        last = code(Converter::str2kastr("Code " + std::to_string(i)));
    manager->initManager();
    show(manager);
    manager->getCanvasPanel()->scroll(wxPoint(0, 300));
    // Read back and not taken as 300, because the panel may stop earlier at the end of its
    // content.
    const wxPoint before = manager->getCanvasPanel()->getScrollPos();
    ASSERT_GT(before.y, 0);
    manager->setCodeSearchShown(true);
    // Leaves "Code 3" and "Code 30" to "Code 39", 11 of 40 rows, and the filtered list starts at
    // its top.
    manager->getSearchField()->setValue("Code 3");
    ASSERT_TRUE(katest::waitFor([this] { return !manager->isSearchTimerRunning(); }));
    EXPECT_EQ(manager->getCanvasPanel()->getScrollPos().y, 0);
    manager->setCodeSearchShown(false);
    EXPECT_EQ(manager->getCanvasPanel()->getScrollPos(), before);
    (void)last;
}

TEST_F(CodeManagerTest, ScreenshotShowsLevelsColoursASelectedRowAndTheSearchRow) {
    const auto a = code(u"Interview themes");
    const auto child = code(u"Family", a);
    code(u"Siblings", child);
    const auto b = code(u"Work");
    Command::execute(CodeCommand::createChangeCodeColorCommand(b, CoreColour(200, 40, 40), false));
    coding(child, 0);
    manager->initManager();
    manager->setAllCodesExpanded(true);
    show(manager);
    manager->setCodeSearchShown(true);
    CodeManagerData record;
    record.selection = {child};
    manager->setData(record);
    // Painting and layout are finished in the event loop, so several rounds run before anything is
    // captured. Without them the images could show a state from before the selection and the
    // search row.
    manager->Update();
    for (int i = 0; i < 5; ++i)
        katest::processEvents();
    ASSERT_TRUE(katest::waitFor([this] { return manager->getSearchField()->IsShownOnScreen(); }));
    frame->Refresh();
    frame->Update();
    katest::processEvents();
    const wxImage canvasImage = katest::drawToImage(manager->getCanvas());
    // The whole panel as the display shows it (head, search row, tree, special rows).
    const wxRect screen = manager->GetScreenRect();
    wxBitmap shot(screen.width, screen.height, 24);
    {
        // The inner block ends the life of the memory DC before the bitmap is converted. A bitmap
        // that is still selected into a DC must not be used elsewhere.
        wxScreenDC from;
        wxMemoryDC to(shot);
        to.Blit(0, 0, screen.width, screen.height, &from, screen.x, screen.y);
    }
    const wxImage whole = shot.ConvertToImage();
    whole.SaveFile((katest::artifactDir() / "code_manager.png").string(), wxBITMAP_TYPE_PNG);
    const auto bar = scopeOf(manager->getCanvas(), b->getId(), PaintedEntity::COLOR_BAR_SCOPE);
    ASSERT_TRUE(bar);
    // Scopes are placed in the coordinates of the scrolled content, while the image holds only
    // what the canvas shows, so the scroll position is subtracted. A bar at y 40 in a canvas
    // scrolled by 30 is found at y 10 of the image.
    const wxPoint scroll = manager->getCanvas()->getScrollPos();
    const wxRect r = bar->getRect();
    // The bar is drawn at the left edge of its (wider, clickable) scope.
    const wxColour shown =
        katest::pixelOf(canvasImage, r.x + 3 - scroll.x, r.y + r.height / 2 - scroll.y);
    EXPECT_EQ(shown, wxColour(200, 40, 40)) << shown.GetAsString().ToStdString() << " at " << r.x
                                            << "," << r.y << " " << r.width << "x" << r.height;
    EXPECT_TRUE(manager->getSearchField()->IsShownOnScreen());
}

// Destroys the manager while its search timer is still running and then changes everything it
// listened to. A connection or a timer that outlived it would reach freed memory in one of the
// calls below.
TEST_F(CodeManagerTest, NothingIsCalledAfterTheManagerIsGone) {
    const auto a = code(u"A");
    manager->initManager();
    manager->setCodeSearchShown(true);
    manager->getSearchField()->setValue("ab");
    EXPECT_TRUE(manager->isSearchTimerRunning());
    // The log holds connections made through the manager, so it goes first. The pointer is set to
    // null after Destroy(), as it no longer refers to a window.
    signals.reset();
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    // Every registry the manager heard, the preferences and the features change once more.
    coding(a, 0);
    Command::execute(CodeCommand::createRenameCodeCommand(a, u"B"));
    code(u"C");
    undo();
    mainPrefs->ChangePref(PREFID_LINES_CODES, 3);
    // Toggled twice, so that listeners hear two changes and the shared controller ends as it
    // began.
    FeatureController::getInstance()->toggleTestOverride(FeatureId::AI_IMPULSE_READ);
    FeatureController::getInstance()->toggleTestOverride(FeatureId::AI_IMPULSE_READ);
    CommandBundle bundle(UNDO_CONTEXT_CODE_DELETE, project);
    bundle.addCommand(CodeCommand::createDeleteCodeCommand(a));
    bundle.executeCommands();
    // The condition is constant false, so the call waits for its full 400 milliseconds, during
    // which a timer left behind would still get its chance to fire.
    katest::waitFor([] { return false; }, std::chrono::milliseconds(400)); // past the timer
    SUCCEED() << "no use after the manager's death (AddressSanitizer watches)";
}

TEST_F(CodeManagerTest, AWholeDragMovesASubtreeUnderAnotherCode) {
    const auto a = code(u"A");
    const auto b = code(u"B");
    const auto child = code(u"B child", b);
    coding(child, 0);
    // The tree is collapsed, so only the row of B is dragged. Its hidden child has to follow
    // through the tree and not through the display.
    manager->initManager();
    show(manager);
    const auto from = scopeOf(manager->getCanvas(), b->getId(), Manager::ROW_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), a->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    // Well right of A's label (left of the FUSION button) in its lower half: B becomes its
    // first child.
    const wxRect r = onto->getRect();
    // The point lies 110 pixels from the row's left edge and three quarters down: in a row 20 high
    // that is 15 below its top. The vertical place decides between before, into and after, so
    // changing either number can turn this into another kind of drop.
    EXPECT_TRUE(dragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                          wxPoint(r.x + 110, r.y + r.height * 3 / 4)));
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(child->getParent(), b);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A/0", "(B/1)", "(B child/2)"}));
    EXPECT_EQ(countOf(a), 1u) << "collapsed A counts the moved subtree's coding";
    // The whole move is one step, so a single undo returns B to the root.
    undo();
    EXPECT_EQ(b->getParent(), project->getRootCode());
}

TEST_F(CodeManagerTest, ADragThroughTheToolkitsLoopMovesASubtree) {
    const auto a = code(u"A");
    const auto b = code(u"B");
    const auto child = code(u"B child", b);
    manager->initManager();
    show(manager);
    const auto from = scopeOf(manager->getCanvas(), b->getId(), Manager::ROW_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), a->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    const wxRect r = onto->getRect();
    const RealDrag drag = realDragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                                        wxPoint(r.x + 110, r.y + r.height * 3 / 4));
    // Ends the test as skipped where the surroundings did not carry the drag through, so the
    // checks below judge only a drag that really took place.
    MGR_SKIP_UNLESS_CARRIED(drag);
    EXPECT_EQ(drag.dropped, 1);
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(child->getParent(), b);
}

TEST_F(CodeManagerTest, ADragThroughTheToolkitsLoopOntoTheFusionButtonMerges) {
    const auto a = code(u"A");
    const auto b = code(u"B");
    manager->initManager();
    show(manager);
    const auto from = scopeOf(manager->getCanvas(), b->getId(), Manager::ROW_SCOPE);
    const auto onto = scopeOf(manager->getCanvas(), a->getId(), Manager::FULL_ELEMENT_SCOPE);
    ASSERT_TRUE(from && onto);
    // The FUSION button stands at the right end of the row under the dragged code.
    const wxRect r = onto->getRect();
    // Thirty pixels in from the right end and at half height lies on the button and not on the
    // part of the row that moves a code. The row under the pointer is the target, so dragging B
    // onto A gives "A/B" and not "B/A".
    const RealDrag drag = realDragRowTo(manager->getCanvas(), manager->getDropTarget(), *from,
                                        wxPoint(r.x + r.width - 30, r.y + r.height / 2));
    MGR_SKIP_UNLESS_CARRIED(drag);
    EXPECT_FALSE(CodeRegistry::isRegistered(a.get()));
    EXPECT_FALSE(CodeRegistry::isRegistered(b.get()));
    EXPECT_EQ(Converter::kastr2str(CodeRegistry::getRecent()->getName()), "A/B");
    undo();
    EXPECT_TRUE(CodeRegistry::isRegistered(a.get()));
    EXPECT_TRUE(CodeRegistry::isRegistered(b.get()));
}

TEST_F(CodeManagerTest, TheSpecialRowsCountCommentMemosAndAIImpulses) {
    manager->initManager();
    // Both special rows start at zero. A comment raises the count of the memo row and an AI
    // comment that of the AI row, and the undos below take them back in reverse order, the AI
    // comment first.
    EXPECT_EQ(manager->getMemoCodeRow()->getItemCount(), 0u);
    ASSERT_TRUE(PassageCommand::executeNewComment(text, Range(0, 2)));
    EXPECT_EQ(manager->getMemoCodeRow()->getItemCount(), 1u);
    EXPECT_EQ(manager->getAIMemoCodeRow()->getItemCount(), 0u);
    ASSERT_TRUE(PassageCommand::executeNewAIComment(text, Range(4, 2)));
    EXPECT_EQ(manager->getAIMemoCodeRow()->getItemCount(), 1u);
    undo();
    EXPECT_EQ(manager->getAIMemoCodeRow()->getItemCount(), 0u);
    undo();
    EXPECT_EQ(manager->getMemoCodeRow()->getItemCount(), 0u);
}

// The labels of the rows (a code of the tree and the two rows below it), their emphasised words
// and their counts read at 4.5:1 against the row in each state the row can be drawn in; so does
// the panel's heading on the panel.
TEST_F(CodeManagerTest, TheRowsLabelsAndCountsReadAgainstTheirRowInEveryState) {
    // Checks the contrast helper on known values before relying on it. Black on white is (1 +
    // 0.05) / (0 + 0.05) = 21, and the grey lies just under the limit of 4.5 used below.
    EXPECT_NEAR(contrast(*wxBLACK, *wxWHITE), 21.0, 0.01);
    EXPECT_NEAR(contrast(wxColour(119, 119, 119), *wxWHITE), 4.48, 0.01);
    const auto a = code(u"A");
    coding(a);
    manager->initManager();
    PaintedCode* treeRow = manager->rowOf(a->getId());
    ASSERT_NE(treeRow, nullptr);
    ASSERT_TRUE(treeRow->isWithCount());
    EXPECT_EQ(treeRow->getCountText(), "1");
    struct State {
        const char* name;
        bool hovered;
        bool selected;
    };
    const State states[] = {{"plain", false, false},
                            {"hovered", true, false},
                            {"selected", false, true},
                            {"hovered and selected", true, true}};
    // The cast gives the three entries one pointer type, which a braced list in a range-based for
    // needs in order to be deduced.
    for (PaintedCode* row : {treeRow, manager->getMemoCodeRow(),
                             static_cast<PaintedCode*>(manager->getAIMemoCodeRow())}) {
        const std::string name = row->getLabel().utf8_string();
        for (const State& state : states) {
            // The rows keep their state from one round to the next, so both properties are set
            // each time. "selected" follows "hovered" in the table, and without the unset in the
            // other branch it would be measured as hovered too.
            row->setSelected(state.selected);
            if (state.hovered) {
                row->setHovered(PaintedEntity::BODY_SCOPE);
                row->addHover(FULL_SCOPE_ID);
            } else {
                row->unsetHoveredScope();
            }
            // As the row draws them: its body's background, the label in the whole row's
            // colour, the emphasis in its own (or the label's when it has none), the count in
            // its own.
            const wxColour back = row->determineBackgroundColor(PaintedEntity::BODY_SCOPE);
            const wxColour label = row->determineForegroundColor(FULL_SCOPE_ID);
            wxColour emphasis = row->determineForegroundColor(
                row->getEmphasisStyles(), FULL_SCOPE_ID, true, true, true, true);
            // An emphasis without a colour of its own gives an invalid wxColour, which would make
            // the contrast meaningless, so the label's colour takes its place.
            if (!emphasis.IsOk())
                emphasis = label;
            const wxColour count = row->determineCountColor();
            ASSERT_TRUE(back.IsOk() && label.IsOk() && count.IsOk()) << name << ", " << state.name;
            const std::string on = " on " + back.GetAsString().utf8_string();
            EXPECT_GE(contrast(label, back), 4.5)
                << name << ", " << state.name << ": " << label.GetAsString().utf8_string() << on;
            EXPECT_GE(contrast(emphasis, back), 4.5)
                << name << " (emphasis), " << state.name << ": "
                << emphasis.GetAsString().utf8_string() << on;
            EXPECT_GE(contrast(count, back), 4.5) << name << " (count), " << state.name << ": "
                                                  << count.GetAsString().utf8_string() << on;
            // The count stays the quieter text beside the label.
            EXPECT_LE(contrast(count, back), contrast(label, back) + 0.01)
                << name << " (count), " << state.name;
        }
        // Puts the row back to plain. The tree row is drawn and measured once more at the end of
        // the test, and its count colour depends on this state.
        row->setSelected(false);
        row->unsetHoveredScope();
    }
    KaExtendedLabel* heading = manager->getHeadLabel();
    EXPECT_GE(contrast(heading->determineTextColor(), heading->determineBackgroundColor()), 4.5);

    // The tree row draws its count in that colour, at the row's right end.
    show(manager);
    const wxImage image = katest::drawToImage(manager->getCanvas());
    const auto body = scopeOf(manager->getCanvas(), a->getId(), PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(body);
    const wxPoint scroll = manager->getCanvas()->getScrollPos();
    const wxRect r = body->getRect();
    // Covers the last 40 pixels of the row's body, shifted by the scroll position into the image.
    // More than 5 pixels close to the count's colour are taken as the drawn number, with room for
    // the blended edges of its digits.
    const wxRect countArea(r.GetRight() - 40 - scroll.x, r.y - scroll.y, 40, r.height);
    EXPECT_GT(katest::countNear(image, countArea, treeRow->determineCountColor(), 24), 5);
}

TEST_F(CodeManagerTest, ARecountPaintsNoOtherWindowOfTheFrameAtOnce) {
    // The tree beside a window that waits for its repaint, as a just coded editor does.
    const auto a = code(u"A");
    frame->SetSize(wxSize(800, 500));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* neighbour = new wxWindow(frame, wxID_ANY);
    row->Add(neighbour, 1, wxEXPAND);
    row->Add(manager, 1, wxEXPAND);
    frame->SetSizer(row);
    ASSERT_TRUE(katest::showAndWait(frame));
    frame->Layout();
    manager->initManager();
    int paints = 0;
    // A paint handler has to create a wxPaintDC even if it draws nothing, otherwise the region can
    // stay marked as unpainted and the event may come again and again.
    neighbour->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(neighbour);
        ++paints;
    });
    neighbour->Refresh();
    ASSERT_TRUE(katest::waitFor([&] { return paints > 0; })) << "the neighbour is painted at all";
    // Uses up the paints that showing and laying out the frame brought, so that they are not
    // mistaken for one caused by the recount.
    katest::processEvents();

    neighbour->Refresh();
    // Refresh() only marks the window for painting, and the event loop does the painting later.
    // The number must therefore be unchanged right after the command, although the tree already
    // shows its new count, and rise only once events are processed.
    const int before = paints;
    coding(a, 0);
    EXPECT_EQ(countOf(a), 1u);
    EXPECT_EQ(paints, before) << "the recount painted the neighbour within the command";
    EXPECT_TRUE(katest::waitFor([&] { return paints > before; })) << "the event loop paints it";
}

TEST_F(CodeManagerTest, PinEntriesPinTheirCodeOnlyWhileAPinBoardIsThere) {
    const auto a = code(u"A");
    const auto b = code(u"B");
    manager->initManager();
    show(manager);
    const auto menuItemShown = [this] {
        for (LayoutSupport* entry : manager->getCodeMenu()->getEntries())
            if (entry->getBusinessId() == CodeManager::ID_COMMENT)
                return entry->isDisplayed();
        return false;
    };
    // The pin button of the tool bar the pointer brings up over the code's row.
    const auto hoverPin = [](KaCanvas* canvas, const std::shared_ptr<Code>& c,
                             PaintedToolBar* bar) -> std::optional<PaintedScope> {
        const auto row = scopeOf(canvas, c->getId(), Manager::FULL_ELEMENT_SCOPE);
        if (!row)
            return std::nullopt;
        wxUIActionSimulator sim;
        // Moves the real pointer, so the canvas has to be visible on the screen. The bar counts as
        // arrived only when it is enabled and carries the id of this code, since it moves from row
        // to row.
        sim.MouseMove(screenCentre(canvas, row->getRect()));
        if (!katest::waitFor(
                [bar, c] { return bar->isEnabled() && bar->getBusinessId() == c->getId(); }))
            return std::nullopt;
        katest::processEvents(); // the bar laid out where it shows
        // The pin button, found as a click finds it: along the row's middle line.
        const wxRect r = row->getRect();
        std::vector<PaintedScope> found;
        // Walks from the right edge to the left in steps of 2 pixels and asks the canvas at each
        // point, so the button is found without knowing its place or width. If no point answers
        // with the pin scope, the result is empty.
        for (int x = r.GetRight(); x > r.x; x -= 2) {
            found.clear();
            canvas->findScopesByClickOrder(wxPoint(x, r.y + r.height / 2), found);
            for (const PaintedScope& scope : found)
                if (scope.getId() == CodeManager::PIN_SCOPE)
                    return scope;
        }
        return std::nullopt;
    };
    // Reads the first button of the bar directly. A scope that is not found cannot tell a disabled
    // button from a bar that did not come up.
    const auto pinEnabled = [this] {
        auto* pin =
            dynamic_cast<Painted*>(manager->getToolBar()->getButtonSizer()->begin()->getElement());
        return pin && pin->isEnabled();
    };
    // Hands the menu event straight to the handler instead of opening a popup, which would wait
    // for a user.
    const auto runMenu = [this](const std::shared_ptr<Code>& c) {
        clickCode(c); // the menu acts on the last clicked code
        wxCommandEvent item(wxEVT_MENU, CodeManager::ID_COMMENT);
        manager->onToolBarEvent(item);
    };

    // Without a pin board nothing is offered and nothing happens.
    ASSERT_FALSE(PinRequests::isInstalled());
    manager->prepareCodeMenu(a);
    EXPECT_FALSE(menuItemShown());
    EXPECT_FALSE(hoverPin(manager->getCanvas(), a, manager->getToolBar()))
        << "no pin button to click";
    // The empty result above would also come from a bar that did not appear. This line rules that
    // out, so the missing button is due to the absent pin board.
    EXPECT_TRUE(manager->getToolBar()->isEnabled()) << "the tool bar itself shows";
    EXPECT_FALSE(pinEnabled()) << "its pin button disabled";
    // Both calls must pass quietly without a board. They run before one is installed, and the list
    // of recorded pins below starts empty.
    manager->addAsPin(a);
    runMenu(a);

    katest::RecordingPins pins;
    // The hook is declared after the recorder it refers to. Destruction runs in reverse order, so
    // the board is taken out before the recorder goes.
    ScopedUiHook<PinRequests> installed(pins);
    manager->prepareCodeMenu(a);
    EXPECT_TRUE(menuItemShown()) << "decided when the menu opens, not at construction";
    struct Case {
        const char* label;
        std::function<void()> pin;
        std::shared_ptr<Code> pinned;
    };
    const std::vector<Case> cases = {
        {"hover tool bar",
         [&] {
             const auto pin = hoverPin(manager->getCanvas(), b, manager->getToolBar());
             ASSERT_TRUE(pin);
             EXPECT_TRUE(pinEnabled());
             // Empties the log just before the click, so that moving the pointer to the row cannot
             // be mistaken for an effect of the button.
             signals->take();
             clickScope(manager->getCanvas(), *pin);
             EXPECT_EQ(signals->take(), "") << "the pin button selects and codes nothing";
         },
         b},
        {"menu item 146", [&] { runMenu(a); }, a},
        {"all-memos row",
         [&] {
             KaCanvas* memoCanvas = manager->getMemoCodeCanvas();
             const auto pin =
                 hoverPin(memoCanvas, project->getMemoCode(), manager->getMemoCodeToolBar());
             ASSERT_TRUE(pin);
             clickScope(memoCanvas, *pin);
         },
         project->getMemoCode()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one recorder. Cleared each time, it must hold exactly one code
        // afterwards, which also catches a pin that was made twice.
        pins.pins.clear();
        c.pin();
        ASSERT_EQ(pins.codes(), (std::vector<std::shared_ptr<Code>>{c.pinned}));
        EXPECT_TRUE(pins.pins.front().item.handlesCode());
        // A pin made from the code manager belongs to no document. A null pointer and the null
        // document both express that, and either is accepted.
        const Document* origin = pins.pins.front().origin.getDocument().get();
        EXPECT_TRUE(!origin || isNullDocument(origin)) << "no origin";
        EXPECT_TRUE(pins.pins.front().search.empty());
        EXPECT_EQ(pins.pins.front().mode, 0);
    }
}

} // namespace
