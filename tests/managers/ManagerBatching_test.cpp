// Many changes at once and one change at a time, alike in the code, text, group and AI dialog
// managers: inside a command context the rows are rebuilt once, at its end (also for its undo
// and redo); outside one, one item's rows are inserted or removed without a rebuild. Either way
// the rows (order, marks, counts, expansion, selection and their laid-out places) are those a
// fresh rebuild gives.

#include "ManagerTestSupport.h"
#include "analysis/ManagerData.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/CommandChain.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "entityrows/PaintedEntity.h"
#include "managers/AIDialogManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/Range.h"

#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace mgrtest;

/// One line per row: its kind, id, label, marks, count and, when shown, its laid-out box.
std::vector<std::string> snapshot(const Manager& manager) {
    std::vector<std::string> out;
    for (const PaintedSizerItem& item : *manager.getSizer()) {
        std::ostringstream line;
        const LayoutSupport* element = item.getElement();
        if (!element) {
            out.push_back("(empty)");
            continue;
        }
        line << typeid(*element).name() << " #" << element->getBusinessId();
        if (const auto* entity = dynamic_cast<const PaintedEntity*>(element)) {
            line << " '" << entity->getLabel().ToStdString(wxConvUTF8) << "' level "
                 << entity->getLevel() << (entity->isCollapsible() ? " collapsible" : "")
                 << (entity->isCollapsed() ? " collapsed" : "")
                 << (entity->isSelected() ? " selected" : "") << " count '"
                 << entity->getCountText().ToStdString(wxConvUTF8) << "'";
        }
        if (element->isDisplayed()) {
            const Boundaries& box = item.getLayoutResult().getOuterBoundaries();
            line << " at " << box.x << "," << box.y << " " << box.width << "x" << box.height;
        } else {
            line << " hidden";
        }
        out.push_back(line.str());
    }
    return out;
}

/// What one manager needs for the test: how it is made, a few items with an expanded and a
/// selected one, and how one more item is made by the user's command.
struct BatchCase {
    const char* name;
    std::function<Manager*(wxWindow*)> make;
    std::function<void(Manager*, const std::shared_ptr<Project>&)> prepare;
    /// Makes item `n` by the user's command, in the undo step of `step` when it is not null.
    std::function<void(const std::shared_ptr<Project>&, int, Command* step)> createItem;
    /// Moves the item at `from` of the registry's list before the one at `before` (-1: to the
    /// end) by the user's command; null where the manager rebuilds on a move.
    std::function<void(const std::shared_ptr<Project>&, int from, int before)> moveItem;
};

/// The item at the index, or null for -1.
template <class T> std::shared_ptr<T> at(const std::vector<std::shared_ptr<T>>& list, int index) {
    return index < 0 ? nullptr : list.at(static_cast<std::size_t>(index));
}

std::shared_ptr<Text> newTextOf(const std::shared_ptr<Project>& project, const kastr& title) {
    Command::execute(DocumentCommand::createNewTextCommand(title, project));
    return DocumentRegistry::getText(project, title);
}

/// Joins `made` to the undo step of `step` (when there is one), as the merge joins its commands.
void inStep(Command* step, Command* made) {
    if (step && made)
        step->bundleWith(made);
}

/// Moves `code` (with its sub-codes) in front of `next` under `next`'s parent, or to the end of
/// the top level when `next` is null, by the user's command.
void moveCodeBefore(const std::shared_ptr<Code>& code, const std::shared_ptr<Code>& next,
                    const std::shared_ptr<Project>& project) {
    const std::shared_ptr<Code> parent = next ? next->getParent() : project->getRootCode();
    int index = next ? parent->getIndexOfChild(next.get()) : -1;
    // The move takes the code out first: a later sibling's index drops by one.
    if (index > 0 && code->getParent() == parent && parent->getIndexOfChild(code.get()) < index)
        --index;
    Command::execute(CodeCommand::createMoveCodeCommand(code, parent, index));
}

kastr numbered(const char* stem, int n) {
    return Converter::str2kastr(stem + std::to_string(n));
}

const BatchCase batchCases[] = {
    {"CodeManager", [](wxWindow* parent) -> Manager* { return CodeManager::create(parent); },
     [](Manager* m, const std::shared_ptr<Project>& project) {
         auto* manager = static_cast<CodeManager*>(m);
         Command::execute(CodeCommand::createNewCodeCommand(u"Parent", project->getRootCode(), -1));
         const std::shared_ptr<Code> parent = CodeRegistry::getRecent();
         Command::execute(CodeCommand::createNewCodeCommand(u"Child", parent, -1));
         Command::execute(CodeCommand::createNewCodeCommand(u"Other", project->getRootCode(), -1));
         const std::shared_ptr<Code> other = CodeRegistry::getRecent();
         manager->expand(parent, true);
         manager->doSelect(other, true);
     },
     [](const std::shared_ptr<Project>& project, int n, Command* step) {
         inStep(step, Command::execute(CodeCommand::createNewCodeCommand(
                          numbered("Code ", n), project->getRootCode(), -1)));
     },
     [](const std::shared_ptr<Project>& project, int from, int before) {
         const auto codes = project->getCodes();
         moveCodeBefore(at(codes, from), at(codes, before), project);
     }},
    {"TextManager",
     [](wxWindow* parent) -> Manager* { return TextManager::create(parent, wxID_ANY); },
     [](Manager* m, const std::shared_ptr<Project>& project) {
         auto* manager = static_cast<TextManager*>(m);
         const std::shared_ptr<Text> spoken = newTextOf(project, u"Spoken");
         Command::execute(PersonCommand::createNewPersonCommand(u"Ann", spoken));
         Command::execute(PersonCommand::createNewPersonCommand(u"Bob", spoken));
         const std::shared_ptr<Text> plain = newTextOf(project, u"Plain");
         manager->expand(spoken, true);
         manager->select(plain);
     },
     [](const std::shared_ptr<Project>& project, int n, Command* step) {
         inStep(step, Command::execute(
                          DocumentCommand::createNewTextCommand(numbered("Text ", n), project)));
     },
     [](const std::shared_ptr<Project>& project, int from, int before) {
         const auto texts = DocumentRegistry::getAllTexts(project);
         Command::execute(DocumentCommand::createMoveCommand(at(texts, from), at(texts, before)));
     }},
    {"GroupManager",
     [](wxWindow* parent) -> Manager* { return GroupManager::create(parent, wxID_ANY); },
     [](Manager* m, const std::shared_ptr<Project>& project) {
         auto* manager = static_cast<GroupManager*>(m);
         const std::shared_ptr<Text> member = newTextOf(project, u"Member");
         Command::execute(GroupCommand::createNewGroupCommand(u"With member", project, -1));
         const std::shared_ptr<Group> full = GroupRegistry::getRecent(project);
         Command::execute(GroupCommand::createInsertToGroupCommand(full, member));
         Command::execute(GroupCommand::createNewGroupCommand(u"Empty", project, -1));
         const std::shared_ptr<Group> empty = GroupRegistry::getRecent(project);
         manager->expand(full, true);
         GroupManagerData selected;
         selected.selection.push_back(empty);
         manager->setData(selected);
     },
     [](const std::shared_ptr<Project>& project, int n, Command* step) {
         inStep(step, Command::execute(
                          GroupCommand::createNewGroupCommand(numbered("Group ", n), project, -1)));
     },
     [](const std::shared_ptr<Project>& project, int from, int before) {
         const auto groups = GroupRegistry::getAllGroups(project);
         Command::execute(
             GroupCommand::createMoveGroupCommand(at(groups, from), at(groups, before)));
     }},
    {"AIDialogManager",
     [](wxWindow* parent) -> Manager* { return AIDialogManager::create(parent, wxID_ANY); },
     [](Manager* m, const std::shared_ptr<Project>& project) {
         auto* manager = static_cast<AIDialogManager*>(m);
         AIDialogCommand::executeNewAIDialog(u"First", project, -1);
         AIDialogCommand::executeNewAIDialog(u"Second", project, -1);
         const auto dialogs = AIDialogRegistry::registeredItems(project);
         ASSERT_FALSE(dialogs.empty());
         manager->enableSingleSelection();
         manager->selectDialogByMode(dialogs.back(), false);
     },
     [](const std::shared_ptr<Project>& project, int n, Command* step) {
         if (!step) {
             AIDialogCommand::executeNewAIDialog(numbered("Dialog ", n), project, -1);
             return;
         }
         CommandChain chain(step);
         std::shared_ptr<AIDialog> made;
         AIDialogCommand::chainNewAIDialog(chain, numbered("Dialog ", n), project, -1, made);
         chain.execute();
     },
     [](const std::shared_ptr<Project>& project, int from, int before) {
         const auto dialogs = AIDialogRegistry::registeredItems(project);
         Command::execute(
             AIDialogCommand::createMoveAIDialogCommand(at(dialogs, from), at(dialogs, before)));
     }},
};

class ManagerBatchingTest : public ManagerFixture, public ::testing::WithParamInterface<BatchCase> {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        mainPrefs->ChangePref(PREFID_CODESYSTEM_AFTER_OPENING,
                              PREFOPT_CODESYSTEM_AFTER_OPENING_COLLAPSED);
        manager = GetParam().make(frame);
        show(manager);
        manager->initManager();
        GetParam().prepare(manager, project);
        katest::processEvents();
    }

    /// The rows as they are, and after a fresh rebuild from the model (which must not differ).
    void expectSameAsFreshRebuild(const std::string& when) {
        const std::vector<std::string> now = snapshot(*manager);
        manager->updateModelAndLayout();
        EXPECT_EQ(now, snapshot(*manager)) << when;
    }

    /// `count` items made in one context, bundled into one undo step as the merge bundles.
    void createInOneContext(int count) {
        Command* start = Command::execute(
            ContextCommand::createStartCommand(UNDO_CONTEXT_PROJECT_MERGE, project));
        ASSERT_TRUE(start);
        for (int n = 0; n < count; ++n)
            GetParam().createItem(project, n, start);
        inContext = manager->isInCommandContext();
        rebuildsInContext = manager->getRebuildCount();
        start->bundleWith(Command::execute(
            ContextCommand::createEndCommand(UNDO_CONTEXT_PROJECT_MERGE, project)));
    }

    bool anySelected() const {
        for (const std::string& row : snapshot(*manager))
            if (row.find(" selected") != std::string::npos)
                return true;
        return false;
    }

    Manager* manager = nullptr;
    bool inContext = false;
    int rebuildsInContext = -1;
};

TEST_P(ManagerBatchingTest, ManyItemsInOneContextAreOneRebuildAlsoForUndoAndRedo) {
    constexpr int many = 2000;
    const std::size_t rowsBefore = manager->getSizer()->size();
    ASSERT_TRUE(anySelected());

    int rebuilds = manager->getRebuildCount();
    createInOneContext(many);
    EXPECT_TRUE(inContext);
    EXPECT_EQ(rebuildsInContext, rebuilds) << "nothing is rebuilt inside the context";
    EXPECT_EQ(manager->getRebuildCount(), rebuilds + 1);
    EXPECT_FALSE(manager->isInCommandContext());
    EXPECT_EQ(manager->getSizer()->size(), rowsBefore + many);
    EXPECT_TRUE(anySelected()) << "the selection survives the rebuild";
    expectSameAsFreshRebuild("after the context");

    rebuilds = manager->getRebuildCount();
    undo();
    EXPECT_EQ(manager->getRebuildCount(), rebuilds + 1) << "the undo rebuilds once";
    EXPECT_EQ(manager->getSizer()->size(), rowsBefore);
    EXPECT_FALSE(manager->isInCommandContext());
    EXPECT_TRUE(anySelected());
    expectSameAsFreshRebuild("after the undo");

    rebuilds = manager->getRebuildCount();
    redo();
    EXPECT_EQ(manager->getRebuildCount(), rebuilds + 1) << "the redo rebuilds once";
    EXPECT_EQ(manager->getSizer()->size(), rowsBefore + many);
    expectSameAsFreshRebuild("after the redo");
}

TEST_P(ManagerBatchingTest, OneItemOutsideAContextIsOneRowInAndOutWithoutARebuild) {
    // A long list first, so that the new row lands among rows that are laid out already.
    createInOneContext(50);
    const std::size_t rowsBefore = manager->getSizer()->size();
    const std::vector<std::string> before = snapshot(*manager);

    const int rebuilds = manager->getRebuildCount();
    GetParam().createItem(project, 1000, nullptr);
    EXPECT_EQ(manager->getRebuildCount(), rebuilds) << "one item, no rebuild";
    EXPECT_EQ(manager->getSizer()->size(), rowsBefore + 1) << "one row inserted";
    EXPECT_TRUE(anySelected());
    expectSameAsFreshRebuild("after one item was made");

    const int rebuildsBeforeUndo = manager->getRebuildCount();
    undo();
    EXPECT_EQ(manager->getRebuildCount(), rebuildsBeforeUndo) << "one item gone, no rebuild";
    EXPECT_EQ(snapshot(*manager), before) << "the rows of before, in their places";
    expectSameAsFreshRebuild("after its undo");
}

TEST_P(ManagerBatchingTest, OneItemMovedOutsideAContextMovesItsRowsWithoutARebuild) {
    createInOneContext(30);
    const std::vector<std::string> before = snapshot(*manager);
    // The first item (with its expanded or selected rows) to the end, into the middle and
    // back before its old neighbour: each a move of its rows alone.
    const struct {
        const char* move;
        int from;
        int before;
    } moves[] = {{"the first to the end", 0, -1},
                 {"the last into the middle", 31, 10},
                 {"the second before the first", 1, 0},
                 {"one onto its own place", 5, 6}};
    for (const auto& m : moves) {
        const int rebuilds = manager->getRebuildCount();
        GetParam().moveItem(project, m.from, m.before);
        EXPECT_EQ(manager->getRebuildCount(), rebuilds) << m.move << ": no rebuild";
        EXPECT_FALSE(manager->isInCommandContext());
        EXPECT_TRUE(anySelected()) << m.move;
        expectSameAsFreshRebuild(m.move);
    }
    for (std::size_t n = 0; n < std::size(moves); ++n)
        undo();
    EXPECT_EQ(snapshot(*manager), before) << "the undos give the rows of before";
    expectSameAsFreshRebuild("after the undos");
}

// The clearing of the registries (a close of the project or the program) removes every item with
// its own notice, a text's persons one by one among them: the rows follow once, at its end, as
// at the end of a context.
TEST_P(ManagerBatchingTest, ClearingTheRegistriesIsOneRebuildAtMost) {
    createInOneContext(30);
    ASSERT_TRUE(anySelected());
    const int rebuilds = manager->getRebuildCount();
    ProjectRegistry::clearRegistries(project);
    EXPECT_LE(manager->getRebuildCount(), rebuilds + 1);
    EXPECT_FALSE(manager->isInCommandContext());
    EXPECT_FALSE(anySelected());
    expectSameAsFreshRebuild("after the clearing");
    // Afterwards one item is one row again, without a rebuild.
    const std::size_t rows = manager->getSizer()->size();
    const int rebuildsAfter = manager->getRebuildCount();
    GetParam().createItem(project, 2000, nullptr);
    EXPECT_EQ(manager->getRebuildCount(), rebuildsAfter);
    EXPECT_EQ(manager->getSizer()->size(), rows + 1);
}

// A code moved into another branch takes its sub-codes along, and the levels, collapse marks,
// visibility and the collapsed parents' counts (which include their descendants' codings) follow
// at the old place and the new one, without a rebuild; so does a move made the way a drag makes
// it, in a context of its own.
using CodeTreeMoveTest = ManagerBatchingTest;

TEST_P(CodeTreeMoveTest, ABranchMovedIntoAnotherKeepsTheTreeAsAFreshRebuildShowsIt) {
    auto* codes = static_cast<CodeManager*>(manager);
    createInOneContext(6);
    const auto named = [this](const kastr& name) {
        for (const auto& code : project->getCodes())
            if (code->getName() == name)
                return code;
        ADD_FAILURE() << "no code " << Converter::kastr2str(name);
        return std::shared_ptr<Code>();
    };
    // "Code 0" gets a sub-code and stays collapsed; "Parent" is expanded (see the case).
    Command::execute(CodeCommand::createNewCodeCommand(u"Sub", named(u"Code 0"), -1));
    Command::execute(DocumentCommand::createNewTextCommand(u"Coded", u"alpha beta gamma delta", {0},
                                                           nullptr, project));
    const std::shared_ptr<Text> text = DocumentRegistry::getText(project, u"Coded");
    ASSERT_TRUE(text);
    PassageCommand::executeNewCoding(text, Range(0, 5), named(u"Code 2"));
    PassageCommand::executeNewCoding(text, Range(6, 4), named(u"Code 2"));
    PassageCommand::executeNewCoding(text, Range(11, 5), named(u"Sub"));
    PassageCommand::executeNewCoding(text, Range(17, 5), named(u"Code 3"));
    katest::processEvents();
    const std::vector<std::string> before = snapshot(*manager);

    const struct {
        const char* move;
        const char16_t* code;
        const char16_t* before; // null: to the end of the top level
        bool inAContext;
    } moves[] = {
        {"a coded code into the expanded parent, before its child", u"Code 2", u"Child", false},
        {"a coded code into the collapsed code, hidden there", u"Code 3", u"Sub", false},
        {"the child out to the top level's end", u"Child", nullptr, false},
        {"the collapsed branch into the expanded parent, as a drag moves it", u"Code 0", u"Code 2",
         true},
        {"the parent's whole branch further down, as a drag moves it", u"Parent", u"Code 5", true},
        {"a hidden sub-code out to the top level", u"Sub", u"Other", false},
    };
    for (const auto& m : moves) {
        const int rebuilds = manager->getRebuildCount();
        const std::shared_ptr<Code> code = named(m.code);
        const std::shared_ptr<Code> next = m.before ? named(m.before) : nullptr;
        if (m.inAContext) {
            const std::shared_ptr<Code> parent = next->getParent();
            int index = parent->getIndexOfChild(next.get());
            if (code->getParent() == parent && parent->getIndexOfChild(code.get()) < index)
                --index;
            ASSERT_TRUE(codes->moveCode(parent, code, index)) << m.move;
        } else {
            moveCodeBefore(code, next, project);
        }
        ASSERT_EQ(code->getParent(), next ? next->getParent() : project->getRootCode()) << m.move;
        EXPECT_EQ(manager->getRebuildCount(), rebuilds) << m.move << ": no rebuild";
        EXPECT_FALSE(manager->isInCommandContext());
        expectSameAsFreshRebuild(m.move);
    }
    for (std::size_t n = 0; n < std::size(moves); ++n)
        undo();
    EXPECT_EQ(snapshot(*manager), before) << "the undos give the rows of before";
    expectSameAsFreshRebuild("after the undos");
}

INSTANTIATE_TEST_SUITE_P(CodeManager, CodeTreeMoveTest, ::testing::Values(batchCases[0]),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Managers, ManagerBatchingTest, ::testing::ValuesIn(batchCases),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
