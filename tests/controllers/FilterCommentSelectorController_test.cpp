/*
 * Checks which memos a controller offers to a comment selector, and when it offers them. The
 * fixture puts the controller between a filter and a receiver that counts offers. A test changes
 * the filter's record or creates and undoes memos, then compares the count and the last offered
 * list. Changes reach the controller by two routes: the filter's own action, and memo events of
 * the active project. The last test swaps the receiver for a real selector in a frame to see which
 * tab ends up selected.
 */
#include "controllers/FilterCommentSelectorController.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/memo_commands.h"

#include "analysis/FilterBase.h"
#include "analysis/FilterData.h"
#include "analysis/FilterHubs.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PersonCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/CommentSelector.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using MemoPtr = std::shared_ptr<Memo>;

/// A filter with a settable record; every new record raises FILTER_CHANGED.
class TestFilter : public FilterBase<FilterData, FilterState>, public FilterDataInterface {
public:
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}
    void setData(FilterData value) override {
        data = std::move(value);
        // Raised after the record is stored, so a listener that calls getFilterData() from its
        // slot reads the new record, not the previous one.
        notifyFilterAction(FilterAction::FILTER_CHANGED);
    }
    // Goes through setData(), so a record set through the interface raises the action too.
    void setFilterData(FilterData value) override { setData(std::move(value)); }
    FilterData getFilterData() const override { return data; }
};

/// A filter interface that raises no filter actions.
class SilentFilter : public FilterDataInterface {
public:
    void setFilterData(FilterData value) override { data = std::move(value); }
    FilterData getFilterData() const override { return data; }
    FilterData data;
};

/// Counts the offers and keeps the last.
class RecordingReceiver : public DataReceiver<CommentSelectorData, CommentSelectorState> {
public:
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}
    void setData(CommentSelectorData value) override {
        ++offers;
        last = std::move(value);
    }
    // Returns raw pointers for comparison by identity, in offered order. The references are weak:
    // a memo that has died shows up as a null entry, which makes a comparison with live memos fail
    // instead of being skipped.
    std::vector<Memo*> lastMemos() const {
        std::vector<Memo*> out;
        for (const auto& ref : last.memos)
            out.push_back(ref.lock().get());
        return out;
    }
    // Runs on for the whole test; tests that look at a single step compare it with a value taken
    // before that step.
    int offers = 0;
    CommentSelectorData last;
};

class FilterCommentSelectorControllerTest : public ::testing::Test {
protected:
    // The project is made active before the controller exists, since memo events count only for
    // the active project.
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        controller = std::make_unique<FilterCommentSelectorController>();
    }
    void TearDown() override {
        // Must go first: filter and receiver are declared after the controller, so member
        // destruction alone would end them while it still points to them. For a test that has
        // already reset the controller this does nothing.
        controller.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Text> text(const kastr& title) { return katest::newText(project, title); }
    std::shared_ptr<Code> code(const kastr& name, std::shared_ptr<Code> parent = nullptr) {
        return katest::newCode(project, name, parent);
    }
    MemoPtr memo(const std::shared_ptr<Memoable>& owner) { return katest::newMemo(owner); }
    MemoPtr impulse(const std::shared_ptr<Memoable>& owner) { return katest::newImpulse(owner); }
    // Connects while the filter's record is still empty. The tests call it before their first
    // setData(), so the offer they count comes from that change.
    void connect() {
        controller->setCommentSelector(&receiver);
        controller->setFilter(&filter);
    }

    katest::EnglishTexts english;
    std::shared_ptr<Project> project;
    std::unique_ptr<FilterCommentSelectorController> controller;
    TestFilter filter;
    RecordingReceiver receiver;
};

TEST_F(FilterCommentSelectorControllerTest, OffersTextsAndGroupsInFilterOrderThenCodes) {
    const auto t1 = text(u"T1");
    const auto t2 = text(u"T2");
    Command::execute(GroupCommand::createNewGroupCommand(u"G", project, -1));
    const auto g = GroupRegistry::getRecent(project);
    AIDialogCommand::executeNewAIDialog(u"D", project, -1);
    const auto d = AIDialogRegistry::getRecent(project);
    const auto k = code(u"K");
    const auto sub = code(u"Sub", k);
    Command::execute(PersonCommand::createNewPersonCommand(u"P", t1));
    const auto person = PersonRegistry::getPersons(t1.get()).front();
    // All memos are made before connect(), so none of these creations adds to the single offer
    // expected below.
    const MemoPtr t1m = memo(t1), t1i = impulse(t1), t2m = memo(t2), gm = memo(g);
    const MemoPtr dm = memo(d), km = memo(k), subm = memo(sub), pm = memo(person);
    connect();
    FilterData data;
    // t2 is listed before t1 although t1 was created first, so the expected list can only follow
    // the filter's order: t2m, then t1m and t1i, then gm, then km.
    data.setTexts(std::vector<std::shared_ptr<Text>>{t2, t1});
    data.setGroups(std::vector<std::shared_ptr<Group>>{g});
    data.setAIDialogs(std::vector<std::shared_ptr<AIDialog>>{d});
    data.setCodes(std::vector<std::shared_ptr<Code>>{k});
    // Set so that the absence of subm is a real result: even with subcodes included in the filter,
    // only the memo of k itself is offered.
    data.withSubcodes = true;
    filter.setData(data);
    EXPECT_EQ(receiver.offers, 1) << "the filter change offers at once";
    EXPECT_EQ(receiver.lastMemos(),
              (std::vector<Memo*>{t2m.get(), t1m.get(), t1i.get(), gm.get(), km.get()}))
        << "AI dialogs, persons and subcodes own no offered memos";
}

TEST_F(FilterCommentSelectorControllerTest, CreatedAndDeletedMemosOfOwnersInTheFilterOfferAgain) {
    const auto t = text(u"T");
    const auto outside = text(u"Outside");
    const auto k = code(u"K");
    const auto sub = code(u"Sub", k);
    connect();
    FilterData data;
    data.setTexts(std::vector<std::shared_ptr<Text>>{t});
    data.setCodes(std::vector<std::shared_ptr<Code>>{k});
    data.withSubcodes = true;
    filter.setData(data);
    // Holds the text's memo beyond its undo, so its address stays valid and unique for the
    // hasMemo() check at the end.
    MemoPtr created;
    // Run the creations, then undo them in reverse: the outside and subcode memos offer
    // nothing, the code's and the text's memo offer once each.
    struct Step {
        const char* name;
        std::function<void()> change;
        // The expected increase caused by this step alone, not a running total.
        int offers;
    };
    // The order of rows matters, as each undo takes back the latest creation still standing: the
    // fifth row reverts the fourth, the eighth reverts the first. Two creations and two undos
    // offer, four offers in all.
    const Step steps[] = {
        {"memo of the text", [&] { created = memo(t); }, 1},
        {"memo of the code", [&] { memo(k); }, 1},
        {"memo of a subcode only", [&] { memo(sub); }, 0},
        {"memo of a text outside", [&] { memo(outside); }, 0},
        {"undo outside", [&] { CommandRegistry::undo(project); }, 0},
        {"undo subcode", [&] { CommandRegistry::undo(project); }, 0},
        {"undo code", [&] { CommandRegistry::undo(project); }, 1},
        {"undo text", [&] { CommandRegistry::undo(project); }, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = receiver.offers;
        s.change();
        EXPECT_EQ(receiver.offers - before, s.offers);
    }
    EXPECT_TRUE(receiver.last.memos.empty()) << "both memos left their owners' lists";
    // Without this guard a null pointer would let the next check pass without testing anything.
    ASSERT_TRUE(created);
    EXPECT_FALSE(t->hasMemo(created.get()));

    // Events of a project that is not active do nothing.
    auto other = ProjectRegistry::create();
    // The memo below still belongs to t, an owner in the filter that offered before; only the
    // active project differs, so the unchanged count is due to that.
    Project::setActiveProject(other);
    const int before = receiver.offers;
    memo(t);
    EXPECT_EQ(receiver.offers, before);
    // Switched back before the other project is removed, so that a removed project is never the
    // active one.
    Project::setActiveProject(project);
    ProjectRegistry::remove(other);
}

TEST_F(FilterCommentSelectorControllerTest, WithoutFilterOrSelectorNothingIsOffered) {
    const auto t = text(u"T");
    FilterData data;
    data.setTexts(std::vector<std::shared_ptr<Text>>{t});
    // No selector yet.
    controller->setFilter(&filter);
    filter.setData(data);
    memo(t);
    // A selector, but the filter is refused: null, and a filter without filter actions.
    auto refusing = std::make_unique<FilterCommentSelectorController>();
    refusing->setCommentSelector(&receiver);
    refusing->setFilter(nullptr);
    EXPECT_EQ(refusing->getFilter(), nullptr);
    // Has the data interface but not the FilterBase part, so the controller has no action to
    // connect to and getFilter() stays null, just as after a null filter.
    SilentFilter silent;
    silent.setFilterData(data);
    refusing->setFilter(&silent);
    EXPECT_EQ(refusing->getFilter(), nullptr);
    memo(t);
    // One zero covers both controllers: the one with a filter but no selector, and the one with a
    // selector but no filter.
    EXPECT_EQ(receiver.offers, 0);
    refusing.reset();
    // A destroyed controller hears nothing (clean under AddressSanitizer).
    controller->setCommentSelector(&receiver);
    controller.reset();
    filter.setData(data);
    memo(t);
    // Also shows that setting the selector while the filter already held t did not offer by
    // itself.
    EXPECT_EQ(receiver.offers, 0);
}

TEST_F(FilterCommentSelectorControllerTest, ANewMemoBecomesTheSelectedTabInSingleOwnerMode) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "comments", wxPoint(30, 30), wxSize(700, 100));
    CommentSelector* selector = CommentSelector::create(frame, 150);
    selector->setMode(CommentSelectorMode::SINGLE_OWNER);
    const auto t = text(u"T");
    const MemoPtr first = memo(t);
    controller->setCommentSelector(selector);
    controller->setFilter(&filter);
    FilterData data;
    data.setTexts(std::vector<std::shared_ptr<Text>>{t});
    filter.setData(data);
    EXPECT_EQ(selector->getSelection().lock(), first);
    // No setData() follows, so the second tab and the changed selection come from the creation
    // event alone.
    const MemoPtr second = memo(t);
    EXPECT_EQ(selector->getTabOrder().size(), 2u);
    EXPECT_EQ(selector->getSelection().lock(), second);
    // Released before the frame, because the selector it points to is a child window that goes
    // with the frame. Destroy() may delay the deletion, and processing events lets it happen
    // within the test.
    controller.reset();
    frame->Destroy();
    katest::processEvents();
}

} // namespace
