#include "AnalysisFixture.h"

#include "analysis/AIDialogFilter.h"
#include "analysis/FilterManagerControllers.h"
#include "analysis/SingleFilter.h"
#include "analysis/TableFilter.h"

#include <algorithm>

using namespace analysistest;

namespace {

/// A side-panel manager as the controllers see it: takes a selection that differs (items or
/// order) and announces it, as the real managers do; counts every `setData`.
template <class Interface, class Data, class Action, Action select>
class FakeManager : public Interface {
public:
    using Item = typename decltype(Data::selection)::value_type::element_type;

    void setData(Data record) override {
        ++setDataCalls;
        if (identities(record.selection) == identities(data.selection))
            return;
        data.selection = record.selection;
        announce();
    }
    Data getData() const override { return data; }

    /// The user selects these items in the manager.
    void userSelects(std::vector<std::shared_ptr<Item>> items) {
        data.selection.assign(items.begin(), items.end());
        announce();
    }
    std::vector<const void*> selection() const { return identities(data.selection); }

    Data data;
    int setDataCalls = 0;

private:
    void announce();
};

using FakeCodeManager = FakeManager<CodeManagerInterface, CodeManagerData, CodeManagerAction,
                                    CodeManagerAction::SELECT_CODE>;
using FakeTextManager = FakeManager<TextManagerInterface, TextManagerData, TextManagerAction,
                                    TextManagerAction::SELECT_TEXT>;
using FakeGroupManager = FakeManager<GroupManagerInterface, GroupManagerData, GroupManagerAction,
                                     GroupManagerAction::SELECT_GROUP>;
using FakeAIDialogManager =
    FakeManager<AIDialogManagerInterface, AIDialogManagerData, AIDialogManagerAction,
                AIDialogManagerAction::SELECT_AIDIALOG>;

template <> void FakeCodeManager::announce() {
    notifyCodeManagerAction(CodeManagerAction::SELECT_CODE);
}
template <> void FakeTextManager::announce() {
    notifyTextManagerAction(TextManagerAction::SELECT_TEXT);
}
template <> void FakeGroupManager::announce() {
    notifyGroupManagerAction(GroupManagerAction::SELECT_GROUP);
}
template <> void FakeAIDialogManager::announce() {
    notifyAIDialogManagerAction(AIDialogManagerAction::SELECT_AIDIALOG);
}

class ControllersTest : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        a = code(u"a");
        b = code(u"b");
        c = code(u"c");
        t1 = text(u"t1");
        t2 = text(u"t2");
        g1 = group(u"g1");
        d1 = dialog(u"d1");
        CodeFilterManagerController::getInstance().setCodeManager(&codes);
        TextFilterManagerController::getInstance().setTextManager(&texts,
                                                                  [this] { ++dialogCancels; });
        GroupFilterManagerController::getInstance().setGroupManager(&groups);
        AIDialogFilterManagerController::getInstance().setAIDialogManager(&dialogs);
    }
    void TearDown() override {
        CodeFilterManagerController::getInstance().setCodeManager(nullptr);
        TextFilterManagerController::getInstance().setTextManager(nullptr);
        GroupFilterManagerController::getInstance().setGroupManager(nullptr);
        AIDialogFilterManagerController::getInstance().setAIDialogManager(nullptr);
        AnalysisFixture::TearDown();
    }

    /// Two table filters, the first one lower in pointer order (as the controller visits them).
    void orderedPair(std::unique_ptr<TableFilter>& first, std::unique_ptr<TableFilter>& second) {
        first = std::make_unique<TableFilter>();
        second = std::make_unique<TableFilter>();
        if (static_cast<CodeFilterDataInterface*>(second.get()) <
            static_cast<CodeFilterDataInterface*>(first.get()))
            std::swap(first, second);
    }
    static std::vector<const void*> codesOf(const TableFilter& filter) {
        return identities(filter.getFilterData().getCodes(false));
    }

    FakeCodeManager codes;
    FakeTextManager texts;
    FakeGroupManager groups;
    FakeAIDialogManager dialogs;
    int dialogCancels = 0;
    std::shared_ptr<Code> a, b, c;
    std::shared_ptr<Text> t1, t2;
    std::shared_ptr<Group> g1;
    std::shared_ptr<AIDialog> d1;
};

} // namespace

TEST_F(ControllersTest, FiltersRegisterWithTheirControllers) {
    auto& codeController = CodeFilterManagerController::getInstance();
    auto& textController = TextFilterManagerController::getInstance();
    auto& groupController = GroupFilterManagerController::getInstance();
    auto& dialogController = AIDialogFilterManagerController::getInstance();
    const CodeFilterDataInterface* tableSeen = nullptr;
    const TextFilterDataInterface* singleSeen = nullptr;
    {
        SingleFilter single;
        TableFilter table;
        AIDialogFilter dialog;
        tableSeen = &table;
        singleSeen = &single;
        EXPECT_TRUE(textController.isRegistered(&single));
        EXPECT_TRUE(groupController.isRegistered(&single));
        EXPECT_TRUE(dialogController.isRegistered(&single));
        for (auto* filter : {static_cast<CodeFilterDataInterface*>(&table),
                             static_cast<CodeFilterDataInterface*>(&dialog)})
            EXPECT_TRUE(codeController.isRegistered(filter));
        EXPECT_TRUE(textController.isRegistered(&table));
        EXPECT_TRUE(groupController.isRegistered(&dialog));
        EXPECT_TRUE(dialogController.isRegistered(&table));
        codeController.addFilter(nullptr); // ignored
    }
    // Gone with the filters (the addresses are only compared).
    EXPECT_FALSE(codeController.isRegistered(tableSeen));
    EXPECT_FALSE(textController.isRegistered(singleSeen));
    SingleFilter later;
    EXPECT_TRUE(textController.isRegistered(&later));
}

TEST_F(ControllersTest, ActivationSendsTheUnionOfTheActiveFilters) {
    std::unique_ptr<TableFilter> first, second;
    orderedPair(first, second);
    first->setCodeFilterData({a, b});
    second->setCodeFilterData({b, c});
    codes.userSelects({c});

    // An inactive filter's change leaves the manager alone.
    EXPECT_EQ(codes.setDataCalls, 0);
    EXPECT_EQ(codes.selection(), identities(std::vector{c}));

    first->setActive(true);
    EXPECT_EQ(codes.selection(), identities(std::vector{a, b})); // replaced, not merged
    second->setActive(true);
    EXPECT_EQ(codes.selection(), identities(std::vector{b, c, a}));
    EXPECT_EQ(CodeFilterManagerController::getInstance().getCodesOfActiveFilters().size(), 3u);

    // A DEACTIVATE of a filter that is not active changes nothing; the last one empties it.
    TableFilter idle;
    const int calls = codes.setDataCalls;
    idle.setActive(true);
    idle.setActive(false);
    EXPECT_EQ(codes.selection(), identities(std::vector{b, c, a}));
    EXPECT_EQ(codes.setDataCalls, calls + 2);
    second->setActive(false);
    EXPECT_EQ(codes.selection(), identities(std::vector{a, b}));
    first->setActive(false);
    EXPECT_TRUE(codes.selection().empty());
}

TEST_F(ControllersTest, ActivatingAnEmptyFilterClearsTheManager) {
    codes.userSelects({a, b});
    TableFilter filter;
    filter.setActive(true);
    EXPECT_TRUE(codes.selection().empty());
    EXPECT_EQ(identities(filter.getCodeFilterData()), std::vector<const void*>{});
}

TEST_F(ControllersTest, ManagerChangesAreAppliedAsAdditionsAndRemovals) {
    std::unique_ptr<TableFilter> first, second;
    orderedPair(first, second);
    first->setCodeFilterData({a});
    second->setCodeFilterData({a, b});
    first->setActive(true);
    second->setActive(true);
    ASSERT_EQ(codes.selection(), identities(std::vector{a, b}));
    const int calls = codes.setDataCalls;

    codes.userSelects({b}); // a deselected
    EXPECT_EQ(codesOf(*first), std::vector<const void*>{});
    EXPECT_EQ(codesOf(*second), identities(std::vector{b}));
    codes.userSelects({b, c}); // c selected
    EXPECT_EQ(codesOf(*first), identities(std::vector{c}));
    EXPECT_EQ(codesOf(*second), identities(std::vector{b, c}));
    // With two active filters the flag stops the echoes: the filters' announcements of these
    // changes never reach the manager.
    EXPECT_EQ(codes.setDataCalls, calls);

    // A filter changing by itself sends the union once; the manager's answer is not handled.
    first->setCodeFilterData({a, c});
    EXPECT_EQ(codes.setDataCalls, calls + 1);
    EXPECT_EQ(codes.selection(), identities(std::vector{b, c, a}));
    EXPECT_EQ(codesOf(*second), identities(std::vector{b, c}));
}

TEST_F(ControllersTest, OneActiveFilterGetsTheManagersAnswerBack) {
    TableFilter filter;
    filter.setActive(true);
    const int calls = codes.setDataCalls;
    filter.setCodeFilterData({a, b});
    // The union goes out once; the manager announces it and the filter gets back what it holds.
    EXPECT_EQ(codes.setDataCalls, calls + 1);
    EXPECT_EQ(codes.selection(), identities(std::vector{a, b}));
    EXPECT_EQ(codesOf(filter), identities(std::vector{a, b}));
    EXPECT_EQ(filter.getCodesChange(), 1);
}

// Emptying both axes at once (the table's reset) empties every manager, although the code
// manager's answer to the first announcement comes back into the filter before the others go
// out; a click on a former row then selects it again.
TEST_F(ControllersTest, EmptyingCodesAndRowsTogetherEmptiesEveryManager) {
    TableFilter filter;
    filter.setActive(true);
    filter.setCodeFilterData({a, b});
    filter.setTextFilterData(TextFilterData{t1});
    filter.setGroupFilterData(GroupFilterData{g1});
    filter.setAIDialogFilterData(AIDialogFilterData{d1});
    ASSERT_EQ(codes.selection(), identities(std::vector{a, b}));
    ASSERT_EQ(texts.selection(), identities(std::vector{t1}));
    ASSERT_EQ(groups.selection(), identities(std::vector{g1}));
    ASSERT_EQ(dialogs.selection(), identities(std::vector{d1}));

    filter.clear();
    EXPECT_TRUE(filter.getData().empty());
    EXPECT_TRUE(codes.selection().empty());
    EXPECT_TRUE(texts.selection().empty());
    EXPECT_TRUE(groups.selection().empty());
    EXPECT_TRUE(dialogs.selection().empty());

    texts.userSelects({t1});
    EXPECT_EQ(identities(filter.getTextFilterData()), identities(std::vector{t1}));
    EXPECT_EQ(texts.selection(), identities(std::vector{t1}));
}

TEST_F(ControllersTest, ManagerChangesWhileNothingIsActiveChangeNoFilter) {
    TableFilter filter;
    filter.setCodeFilterData({a});
    codes.userSelects({a, b});
    EXPECT_EQ(codesOf(filter), identities(std::vector{a}));
    codes.userSelects({b, c});
    EXPECT_EQ(codesOf(filter), identities(std::vector{a}));
    // The last selection became the previous one: activating sends the filter's codes, and
    // the next user change counts from there.
    filter.setActive(true);
    EXPECT_EQ(codes.selection(), identities(std::vector{a}));
    codes.userSelects({a, c});
    EXPECT_EQ(codesOf(filter), identities(std::vector{a, c}));
}

TEST_F(ControllersTest, TheOtherKindsFollowTheSameRules) {
    TableFilter table;
    SingleFilter single;
    AIDialogFilter dialog;
    table.setActive(true);
    single.setActive(true);
    dialog.setActive(true);

    texts.userSelects({t1, t2});
    EXPECT_EQ(identities(single.getTextFilterData()), identities(std::vector{t1}));
    EXPECT_EQ(identities(table.getTextFilterData()), identities(std::vector{t1, t2}));

    groups.userSelects({g1});
    EXPECT_EQ(identities(table.getGroupFilterData()), identities(std::vector{g1}));
    EXPECT_TRUE(single.getFilterData().textsEmpty()); // a group selection empties it

    dialogs.userSelects({d1});
    EXPECT_EQ(identities(dialog.getAIDialogFilterData()), identities(std::vector{d1}));
    EXPECT_EQ(identities(table.getAIDialogFilterData()), identities(std::vector{d1}));

    // The codes keep the flag and operator of the filter's code data.
    table.setActive(false);
    dialog.setActive(false);
    TableFilter second;
    second.setActive(true);
    codes.userSelects({a});
    EXPECT_EQ(identities(second.getCodeFilterData()), identities(std::vector{a}));
}

TEST_F(ControllersTest, EveryTextSelectionCancelsTheTextEditDialog) {
    std::unique_ptr<TableFilter> first, second;
    orderedPair(first, second);
    texts.userSelects({t1});
    EXPECT_EQ(dialogCancels, 1);
    first->setActive(true);
    second->setActive(true);
    // The manager's announcement while the controller updates: still cancelled.
    first->setTextFilterData(TextFilterData{t2});
    EXPECT_EQ(dialogCancels, 3);
    TextFilterManagerController::getInstance().setTextManager(&texts);
    texts.userSelects({t1});
    EXPECT_EQ(dialogCancels, 3); // no hook, nothing happens
}

TEST_F(ControllersTest, AFilterDestroyedWhileActiveLeavesTheControllers) {
    auto filter = std::make_unique<TableFilter>();
    TableFilter survivor;
    survivor.setCodeFilterData({b});
    filter->setCodeFilterData({a});
    filter->setActive(true);
    survivor.setActive(true);
    ASSERT_EQ(codes.selection().size(), 2u);
    filter.reset();
    EXPECT_EQ(codes.selection(), identities(std::vector{b}));
    EXPECT_EQ(CodeFilterManagerController::getInstance().activeFilterCount(), 1u);
    // Later events reach the survivor only (a stale pointer would show under AddressSanitizer).
    codes.userSelects({b, c});
    EXPECT_EQ(codesOf(survivor), identities(std::vector{b, c}));
    texts.userSelects({t1});
    EXPECT_EQ(identities(survivor.getTextFilterData()), identities(std::vector{t1}));
}

TEST_F(ControllersTest, ListHelpersOfTheControllers) {
    using Codes = std::vector<std::weak_ptr<Code>>;
    EXPECT_EQ(identities(CollectionUtils::unionOfAandB(Codes{a, a, b}, Codes{b, c})),
              identities(std::vector{a, b, c}));
    EXPECT_FALSE(
        CollectionUtils::contains(expiredOf(std::make_shared<Code>(u"x", project)), Codes{a}));
}
