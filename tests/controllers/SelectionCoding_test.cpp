// Coding the editor's selections with one code: every usable range in one undo step, the
// ranges without text to code passed over, a range locked for coding refusing the whole click,
// and the code manager's row recounted once the step has run.

#include "managers/ManagerTestSupport.h"

#include "commands/CodeCommand.h"
#include "commands/CommandStack.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "controllers/SelectionCoding.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "entityrows/PaintedCode.h"
#include "managers/CodeManager.h"
#include "utils/Range.h"

#include <functional>
#include <string>

using namespace mgrtest;

namespace {

// Fixture with one text and one code in the project. The tests hand ranges of that text to
// codeSelections and read the result back through the registry and the undo stack.
class SelectionCodingTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // The offsets used below come from this string: alpha is 0+5, beta 6+4, three spaces 10+3,
        // gamma 13+5, delta 19+5, and the length is 24.
        const kastr content = u"alpha beta   gamma delta";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"T", content, Document::computeParaStarts(content), nullptr, project));
        text = DocumentRegistry::getText(project, u"T");
        Command::execute(CodeCommand::createNewCodeCommand(u"C", project->getRootCode(), -1));
        // getRecent must directly follow the creation, since another new code in between would be
        // returned instead.
        code = CodeRegistry::getRecent();
    }
    // The second argument is a length, not an end: selection(6, 4) covers positions 6 to 9.
    std::shared_ptr<Passage> selection(int start, int length) {
        return std::make_shared<Selection>(text, Range(start, length));
    }
    std::size_t undoCount() const {
        return (*CommandRegistry::findCommandStack(project))->getUndoCount();
    }
    // Gives the codings as "start+length" in the registry's order, without sorting, so a
    // comparison checks that order too.
    std::vector<std::string> codedRanges() const {
        std::vector<std::string> out;
        for (const auto& c : PassageRegistry::getCodings(text.get()))
            out.push_back(std::to_string(c->getRange().getStart()) + "+" +
                          std::to_string(c->getRange().getLength()));
        return out;
    }
    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
};

TEST_F(SelectionCodingTest, UsableRangesAreCodedInOneStepAndOthersPassedOver) {
    // The ranges use the form codedRanges returns. The selections come from a function, so they
    // are built when their case runs.
    struct Case {
        const char* name;
        std::function<std::vector<std::shared_ptr<Passage>>()> selections;
        int coded;
        std::vector<std::string> ranges;
    };
    const Case cases[] = {
        {"two words",
         [&] {
             return std::vector{selection(0, 5), selection(6, 4)};
         },
         2,
         {"0+5", "6+4"}},
        {"white space only", [&] { return std::vector{selection(10, 3)}; }, 0, {}},
        {"white space beside a word",
         [&] {
             return std::vector{selection(10, 3), selection(19, 5)};
         },
         1,
         {"19+5"}},
        {"empty and outside the text",
         [&] {
             // 3+0 has no length, and 20+30 would end at 50, past the text's 24 characters,
             // although it starts inside delta.
             return std::vector{selection(3, 0), selection(20, 30)};
         },
         0,
         {}},
        {"none", [] { return std::vector<std::shared_ptr<Passage>>{}; }, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = undoCount();
        EXPECT_EQ(SelectionCoding::codeSelections(c.selections(), code), c.coded);
        EXPECT_EQ(codedRanges(), c.ranges);
        // A click that codes nothing must add no undo step. The loop goes on here because undo()
        // would take back an earlier command, such as the creation of the code that later cases
        // need.
        if (c.coded == 0) {
            EXPECT_EQ(undoCount(), before);
            continue;
        }
        // Has to be asked before undo() takes the step off the stack.
        EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_CODE_MULTI_SELECTION));
        undo();
        EXPECT_TRUE(codedRanges().empty()) << "one undo removes every coding of the click";
        EXPECT_EQ(undoCount(), before) << "and nothing before it";
    }
}

TEST_F(SelectionCodingTest, NothingIsCodedWithoutCodeOrForADeletedText) {
    // Built while the text still exists; the same selections are used again after its deletion.
    const std::vector<std::shared_ptr<Passage>> selections{selection(0, 5)};
    EXPECT_EQ(SelectionCoding::codeSelections(selections, nullptr), 0);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    EXPECT_EQ(SelectionCoding::codeSelections(selections, code), 0);
    // Looked up by code, because the text has been deleted.
    EXPECT_TRUE(PassageRegistry::getCodings(code.get()).empty());
}

TEST_F(SelectionCodingTest, ARangeLockedForCodingRefusesTheWholeClick) {
    DataLockRegistry& locks = DataLockRegistry::getInstance();
    // Covers 8 to 11 and so meets beta (6 to 9) in 8 and 9, while alpha (0 to 4) stays free. A
    // partial overlap is enough to refuse.
    const CodingRangeLock lock(text->getId(), Range(8, 4));
    locks.addLocks({&lock});
    const std::size_t before = undoCount();
    EXPECT_TRUE(SelectionCoding::isCodingLocked(*selection(6, 4)));
    EXPECT_FALSE(SelectionCoding::isCodingLocked(*selection(0, 5)));
    // Alpha alone could be coded, yet the result is 0 and not 1.
    EXPECT_EQ(SelectionCoding::codeSelections({selection(0, 5), selection(6, 4)}, code), 0);
    EXPECT_TRUE(codedRanges().empty());
    EXPECT_EQ(undoCount(), before);
    // A style lock over the same range does not stop coding.
    locks.releaseLocksInConflict(lock);
    // Covers exactly beta, so the result of 1 shows that the kind of lock decides, not its range.
    const StyleRangeLock style(text->getId(), Range(6, 4));
    locks.addLocks({&style});
    EXPECT_EQ(SelectionCoding::codeSelections({selection(6, 4)}, code), 1);
    locks.releaseLocksInConflict(style);
}

TEST_F(SelectionCodingTest, TheCodeManagersRowCountsTheNewCodings) {
    CodeManager* manager = CodeManager::create(frame);
    show(manager);
    manager->initManager();
    PaintedCode* row = manager->rowOf(code->getId());
    ASSERT_NE(row, nullptr);
    // Read before coding, so the checks measure the change rather than a fixed total.
    const unsigned before = row->getItemCount();
    ASSERT_EQ(SelectionCoding::codeSelections({selection(0, 5), selection(6, 4)}, code), 2);
    katest::processEvents();
    // The row is fetched again after the events have run, so the check does not rely on the
    // earlier pointer surviving a refresh.
    EXPECT_EQ(manager->rowOf(code->getId())->getItemCount(), before + 2);
    undo();
    katest::processEvents();
    EXPECT_EQ(manager->rowOf(code->getId())->getItemCount(), before);
}

} // namespace
