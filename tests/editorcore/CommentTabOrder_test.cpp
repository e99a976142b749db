/*
 * Exercises the order and selection of comment tabs, then the conditions that refuse or allow an
 * AI impulse for a text. The fixture keeps owners and memos under short names; a test turns lists
 * of names into offers, passes them to a fresh CommentTabOrder and reads order and selection back
 * as names. What an offer does depends on the mode and on earlier offers and selections, so the
 * sequence of calls within a test matters. The last test needs no fixture: it builds queries of
 * known word counts and evaluates them against facts it sets itself.
 */
#include "editorcore/CommentTabOrder.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/TextImpulseAvailability.h"

#include "data/Code.h"
#include "data/Document.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using MemoList = CommentTabOrder::MemoList;

/// Owners A, B, C (texts) and a code K with named memos; memos are looked up by name ("a1",
/// "a2", "ai" for A's impulse, ...), so a case reads as lists of names.
class CommentTabOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        for (const char* name : {"A", "B", "C"}) {
            // The pointer pair copies exactly one character of the narrow literal, so owner names
            // here must stay one letter long.
            owners[name] = std::make_shared<Text>(kastr(name, name + 1), project);
        }
        owners["K"] = std::make_shared<Code>(u"K", project);
        addMemo("A", "a1");
        addMemo("A", "a2");
        addMemo("A", "ai", true);
        addMemo("B", "b1");
        addMemo("B", "b2");
        addMemo("B", "bi", true);
        addMemo("C", "c1");
        addMemo("K", "k1");
        addMemo("K", "k2");
    }
    void TearDown() override { ProjectRegistry::remove(project); }

    // The owner must already be in `owners`: an unknown name would insert a null pointer there,
    // which is then dereferenced. The memo ends up held by its owner and by `memos`, so a test
    // that wants it to expire has to release both.
    void addMemo(const std::string& owner, const std::string& name, bool impulse = false) {
        std::shared_ptr<Memo> memo = impulse ? std::make_shared<AIImpuls>(owners[owner], project)
                                             : std::make_shared<Memo>(owners[owner], project);
        owners[owner]->addMemo(memo);
        memos[name] = memo;
    }
    // Uses at(), so a misspelt name throws instead of adding a null memo to the map. The list
    // holds weak references only; the memos live on through the fixture.
    MemoList list(std::initializer_list<const char*> names) {
        MemoList out;
        for (const char* name : names)
            out.push_back(memos.at(name));
        return out;
    }
    // Finds the name by comparing objects. "-" stands for an expired reference and also for an
    // empty one, such as no selection; "?" is a live memo that the map doesn't hold.
    std::string nameOf(const CommentTabOrder::MemoRef& ref) const {
        const std::shared_ptr<Memo> memo = ref.lock();
        for (const auto& [name, candidate] : memos)
            if (memo && candidate == memo)
                return name;
        return ref.expired() ? "-" : "?";
    }
    // Joins the names with single spaces and keeps duplicates and expired entries visible, e.g.
    // "ai a1 -". An order without entries gives an empty string.
    std::string orderOf(const CommentTabOrder& tabs) const {
        std::string out;
        for (const auto& ref : tabs.getOrder())
            out += (out.empty() ? "" : " ") + nameOf(ref);
        return out;
    }

    std::shared_ptr<Project> project;
    std::map<std::string, std::shared_ptr<Memoable>> owners;
    // Strong references: a memo removed from its owner stays alive until its entry here is erased
    // too.
    std::map<std::string, std::shared_ptr<Memo>> memos;
};

// Each case replays its offers on a new tab order and checks only the result of the last one.
TEST_F(CommentTabOrderTest, OffersInBothModes) {
    struct Case {
        const char* name;
        CommentSelectorMode mode;
        std::vector<std::vector<const char*>> offers; ///< all but the last prepare
        const char* selectBefore;                     ///< selected before the last offer, or null
        // Concerns the selection alone: in the single-owner case offering "a2 a1" after "a1 a2"
        // the order changes, yet false is expected because a2 stays selected.
        bool changed;                                 ///< the last offer changed the selection
        const char* selected;
        const char* order;
    };
    const auto S = CommentSelectorMode::SINGLE_OWNER;
    const auto M = CommentSelectorMode::MULTI_OWNER;
    // Example for a removed owner: the order is "a1 b1 b2 c1" with b1 selected, and the last offer
    // lacks both memos of B. The run b1 b2 falls out and c1, which followed it, is selected. Where
    // the run stood at the end, nothing follows it, so the last remaining memo is taken.
    const Case cases[] = {
        {"single: first offer selects the first plain memo",
         S,
         {{"a1", "a2", "ai"}},
         nullptr,
         true,
         "a1",
         "a1 a2 ai"},
        {"single: impulse selected and deleted gives the first memo",
         S,
         {{"a1", "a2", "ai"}, {"a1", "a2"}},
         "ai",
         true,
         "a1",
         "a1 a2"},
        {"single: a new memo of the shown text is selected",
         S,
         {{"a1", "ai"}, {"a1", "ai", "a2"}},
         nullptr,
         true,
         "a2",
         "a1 ai a2"},
        {"single: another text while an impulse was selected selects its impulse",
         S,
         {{"a1", "ai"}, {"b1", "b2", "bi"}},
         "ai",
         true,
         "bi",
         "b1 b2 bi"},
        {"single: another text without impulse selects its first memo",
         S,
         {{"a1", "ai"}, {"c1"}},
         "ai",
         true,
         "c1",
         "c1"},
        {"single: the same memos in another order select nothing new",
         S,
         {{"a1", "a2"}, {"a2", "a1"}},
         "a2",
         false,
         "a2",
         "a2 a1"},
        {"multi: a new code's memos go first, its first memo selected",
         M,
         {{"a1", "b1"}, {"a1", "b1", "k1", "k2"}},
         "b1",
         true,
         "k1",
         "k1 k2 a1 b1"},
        {"multi: the selected owner removed gives the memo after the removed run",
         M,
         {{"a1", "b1", "b2", "c1"}, {"a1", "c1"}},
         "b1",
         true,
         "c1",
         "a1 c1"},
        {"multi: the selected owner removed at the end gives the last remaining memo",
         M,
         {{"a1", "c1", "b1", "b2"}, {"a1", "c1"}},
         "b2",
         true,
         "c1",
         "a1 c1"},
        {"multi: a new memo of an owner with tabs gets none, the first tab is selected",
         M,
         {{"a1", "b1"}, {"a1", "a2", "b1"}},
         "b1",
         true,
         "a1",
         "a1 b1"},
        // Owners A and B shown, a memo created for A (no tab), then B removed: the lengths
        // agree, yet B's memo must lose its tab.
        {"multi: a removed owner loses its tabs when the lengths agree",
         M,
         {{"a1", "b1"}, {"a1", "a2", "b1"}, {"a1", "a2"}},
         "b1",
         true,
         "a1",
         "a1"},
        {"multi: the same memos in another order keep the order",
         M,
         {{"a1", "b1", "c1"}, {"c1", "b1", "a1"}},
         "a1",
         false,
         "a1",
         "a1 b1 c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentTabOrder tabs;
        tabs.setMode(c.mode);
        // Written as i + 1 < size so that the last offer is left out; a case with a single offer
        // skips the loop and starts from an empty order.
        for (std::size_t i = 0; i + 1 < c.offers.size(); ++i) {
            MemoList offer;
            for (const char* name : c.offers[i])
                offer.push_back(memos.at(name));
            tabs.update(offer);
        }
        // Selects without moving to the front, so the expected order results from the offers
        // alone.
        if (c.selectBefore)
            tabs.select(memos.at(c.selectBefore), false);
        MemoList last;
        for (const char* name : c.offers.back())
            last.push_back(memos.at(name));
        // The update has to run before the two checks below, which read the state it leaves.
        EXPECT_EQ(tabs.update(last), c.changed);
        EXPECT_EQ(nameOf(tabs.getSelection()), c.selected);
        EXPECT_EQ(orderOf(tabs), c.order);
    }
}

// One tab order is carried through the whole test, so each expectation builds on the selections
// made before it.
TEST_F(CommentTabOrderTest, SelectingChecksTheMemoAndMovesEveryEntryToTheFront) {
    CommentTabOrder tabs;
    EXPECT_FALSE(tabs.select(memos["a1"], false)) << "an empty tab order";
    tabs.setMode(CommentSelectorMode::SINGLE_OWNER);
    // An offer holding a memo twice keeps both entries (single owner takes the list as is).
    tabs.update(list({"a1", "a2", "a1", "ai"}));
    EXPECT_EQ(nameOf(tabs.getSelection()), "a1");
    EXPECT_FALSE(tabs.select(memos["a1"], true)) << "already selected";
    EXPECT_FALSE(tabs.select(memos["b1"], false)) << "not in the order";
    // Also moves the selection away from a1; otherwise the later call for a1 would be refused as
    // already selected.
    EXPECT_TRUE(tabs.select(memos["ai"], false));
    EXPECT_EQ(orderOf(tabs), "a1 a2 a1 ai") << "without moving";
    // From "a1 a2 a1 ai" both entries of a1 are taken out, leaving "a2 ai", and a single a1 is put
    // in front.
    EXPECT_TRUE(tabs.select(memos["a1"], true));
    EXPECT_EQ(orderOf(tabs), "a1 a2 ai") << "every entry removed, one at the front";
    EXPECT_TRUE(tabs.select(memos["ai"], true));
    EXPECT_EQ(orderOf(tabs), "ai a1 a2");

    std::weak_ptr<Memo> gone = memos["a2"];
    // The removal has to come before the erase, because it looks the memo up in the map; after
    // both, no strong reference may be left, which the assertion below confirms.
    owners["A"]->removeMemo(memos["a2"]);
    memos.erase("a2");
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(tabs.select(gone, false)) << "an expired memo";
    EXPECT_EQ(orderOf(tabs), "ai a1 -") << "expired entries keep their place";
    // The expired entry still in the order doesn't keep a live memo from being selected.
    EXPECT_TRUE(tabs.select(memos["a1"], false));
}

TEST_F(CommentTabOrderTest, AModeChangeStartsAfreshAndTheSameModeChangesNothing) {
    CommentTabOrder tabs;
    EXPECT_EQ(tabs.getMode(), CommentSelectorMode::MULTI_OWNER);
    // Multi-owner is the mode of a new tab order, so this asks for the mode already set and gets
    // false.
    EXPECT_FALSE(tabs.setMode(CommentSelectorMode::MULTI_OWNER));
    tabs.update(list({"a1", "ai"}));
    // Moves the selection off the first memo, so that a reset by the repeated setMode below would
    // show.
    tabs.select(memos["ai"], false);
    EXPECT_FALSE(tabs.setMode(CommentSelectorMode::MULTI_OWNER));
    EXPECT_EQ(orderOf(tabs), "a1 ai");
    EXPECT_EQ(nameOf(tabs.getSelection()), "ai");

    tabs.setMode(CommentSelectorMode::SINGLE_OWNER);
    tabs.update(list({"a1", "ai"}));
    tabs.select(memos["ai"], false);
    // The preferred kind is read after a further offer has followed the selection of the impulse.
    tabs.update(list({"a1", "ai"}));
    EXPECT_EQ(tabs.getPreferredKind(), DataItemType::AIImpuls);
    // A real change of mode empties the order, drops the selection and returns the preferred kind
    // to a plain memo.
    EXPECT_TRUE(tabs.setMode(CommentSelectorMode::MULTI_OWNER));
    EXPECT_EQ(orderOf(tabs), "");
    EXPECT_TRUE(tabs.getSelection().expired());
    EXPECT_EQ(tabs.getPreferredKind(), DataItemType::Memo);
}

TEST_F(CommentTabOrderTest, SameMemosComparesObjectsNotOrder) {
    struct Case {
        std::vector<const char*> current;
        std::vector<const char*> offered;
        bool same;
    };
    // The expected rule is an equal count plus each current memo being found in the offer, which
    // makes it one-sided for duplicates: a1 a1 against a1 b1 counts as the same, while a1 b1
    // against a1 a1 doesn't, since b1 isn't found.
    const Case cases[] = {
        {{}, {}, true},
        {{"a1", "b1", "c1"}, {"c1", "a1", "b1"}, true},
        {{"a1", "b1"}, {"a1", "b1", "c1"}, false},
        {{"a1", "b1"}, {"a1", "c1"}, false},
        {{"a1", "a1"}, {"a1", "b1"}, true}, // as many entries, every current one offered
        {{"a1", "b1"}, {"a1", "a1"}, false},
    };
    for (const Case& c : cases) {
        MemoList current, offered;
        for (const char* name : c.current)
            current.push_back(memos.at(name));
        for (const char* name : c.offered)
            offered.push_back(memos.at(name));
        EXPECT_EQ(CommentTabOrder::sameMemos(current, offered), c.same)
            << c.current.size() << " " << c.offered.size();
    }
    // Expired references are compared as the objects they were.
    std::weak_ptr<Memo> gone = memos["c1"];
    owners["C"]->removeMemo(memos["c1"]);
    memos.erase("c1");
    EXPECT_TRUE(CommentTabOrder::sameMemos({gone, memos["a1"]}, {memos["a1"], gone}));
    // Locking would give null on both sides here, yet an expired reference and an empty one must
    // count as different.
    EXPECT_FALSE(CommentTabOrder::sameMemos({gone}, {std::weak_ptr<Memo>()}));
}

TEST_F(CommentTabOrderTest, MemosWithoutOwnerOrExpiredAreToleratedInBothModes) {
    std::weak_ptr<Memo> expired = memos["c1"];
    owners["C"]->removeMemo(memos["c1"]);
    memos.erase("c1");
    // Its owner reference is empty from the start, unlike the expired memo, whose object is gone.
    // It is put into the map so that nameOf can name it.
    auto orphan = std::make_shared<Memo>(std::weak_ptr<Memoable>(), project);
    memos["o"] = orphan;
    for (CommentSelectorMode mode :
         {CommentSelectorMode::SINGLE_OWNER, CommentSelectorMode::MULTI_OWNER}) {
        CommentTabOrder tabs;
        tabs.setMode(mode);
        // The expired entry takes index 0, so the selection has to skip it to reach the orphan at
        // index 1.
        EXPECT_TRUE(tabs.update({expired, memos["o"], memos["a1"]}));
        EXPECT_EQ(nameOf(tabs.getSelection()), "o") << "the first live memo";
        EXPECT_EQ(tabs.getOrder().size(), 3u) << "the expired entry keeps its index";
        // An offer of a1 alone must clear out both the orphan and the expired entry, in either
        // mode.
        tabs.update({memos["a1"]});
        EXPECT_EQ(orderOf(tabs), "a1");
        EXPECT_EQ(nameOf(tabs.getSelection()), "a1");
    }
}

// The memos and owners made here are kept in local variables because MemoList holds them weakly;
// they have to outlive the table.
TEST_F(CommentTabOrderTest, TheImpulseFlagNeedsOneTextWithoutImpulse) {
    auto group = std::make_shared<Group>(u"G", project);
    auto groupMemo = std::make_shared<Memo>(group, project);
    group->addMemo(groupMemo);
    auto dialogText = std::make_shared<AIDialogText>(project);
    auto dialogMemo = std::make_shared<Memo>(dialogText, project);
    dialogText->addMemo(dialogMemo);
    auto lone = std::make_shared<Text>(u"L", project);
    auto loneMemo = std::make_shared<Memo>(lone, project);
    lone->addMemo(loneMemo);
    // Exactly a text, but one whose impulses the user may not create.
    struct LockedText : Text {
        using Text::Text;
        bool allowsUserAIImpulseCreation() const override { return false; }
    };
    auto locked = std::make_shared<LockedText>(u"X", project);
    auto lockedMemo = std::make_shared<Memo>(locked, project);
    locked->addMemo(lockedMemo);
    struct Case {
        const char* name;
        MemoList data;
        bool flag;
    };
    // The flag depends on the owner, not just on the listed memos: a1 and a2 are plain memos, but
    // their text also holds the impulse ai, so the answer is false. In the case of two owners
    // neither text has an impulse, so the number of owners alone decides.
    const Case cases[] = {
        {"one text without impulse", {loneMemo}, true},
        {"a text with an impulse", list({"a1", "a2"}), false},
        {"two owners", {loneMemo, memos["c1"]}, false},
        {"a group", {groupMemo}, false},
        {"an AI dialog text", {dialogMemo}, false},
        {"a text that allows no user impulse", {lockedMemo}, false},
        {"a code", list({"k1"}), false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommentTabOrder::offersTextImpulse(c.data), c.flag) << c.name;
}

/// Facts set by the test.
class SetFacts : public OnlineServiceFacts {
public:
    // The defaults describe a state in which a text of up to 600 words is allowed.
    bool loggedIn = true;
    ServiceAvailability query = ServiceAvailability::AVAILABLE;
    // Zero means no limit: the 601-word query passes with it.
    int limit = 600;
    bool isLoggedIn() const override { return loggedIn; }
    ServiceAvailability getAIQueryStatus() const override { return query; }
    int getImpulseMaxSourceWords() const override { return limit; }
};

TEST(TextImpulseAvailabilityTest, TheFirstFailingConditionNamesTheRefusal) {
    auto project = ProjectRegistry::create();
    auto text = std::make_shared<Text>(u"T", project);
    // 300 paragraphs of one word: with the numbers "[n]" the query has 600 server words; one
    // more word makes 601.
    std::vector<kastr> paragraphs(300, u"word");
    text->setContent(paragraphs);
    // Kept as its own string, so it is unaffected when the text's content is replaced below.
    const kastr at600 = textImpulseQuery(*text);
    ASSERT_EQ(at600.substr(0, 9), u"[1] word\n");
    // 300 paragraph numbers, 299 single words and these two make 601.
    paragraphs.back() = u"two words";
    text->setContent(paragraphs);
    const kastr at601 = textImpulseQuery(*text);

    using R = TextImpulseRefusal;
    struct Case {
        bool loggedIn;
        ServiceAvailability query;
        int limit;
        // Points to one of the two queries above, which outlive the table.
        const kastr* text;
        R refusal;
        const char* key;
    };
    const auto A = ServiceAvailability::AVAILABLE;
    const auto U = ServiceAvailability::UNAVAILABLE;
    // Login is tested before the service and the service before the word limit. With all three
    // failing, the refusal is the missing login; with a login but no service, it is the service,
    // although 601 words also exceed 600. An undetermined service status doesn't refuse.
    const Case cases[] = {
        {true, A, 600, &at600, R::NONE, nullptr},
        {true, ServiceAvailability::UNDETERMINED, 600, &at600, R::NONE, nullptr},
        {true, A, 600, &at601, R::WORD_LIMIT, "AI_TEXT_IMPULS_WORD_LIMIT_EXCEEDED"},
        {true, A, 0, &at601, R::NONE, nullptr},
        {true, U, 600, &at601, R::SERVICE_UNAVAILABLE, "AI_SERVICE_TEMPORARILY_UNAVAILABLE"},
        {false, U, 600, &at601, R::NOT_LOGGED_IN, "AI_MENU_LOGIN_REQUIRED"},
        {false, A, 600, &at600, R::NOT_LOGGED_IN, "AI_MENU_LOGIN_REQUIRED"},
    };
    for (const Case& c : cases) {
        SetFacts facts;
        facts.loggedIn = c.loggedIn;
        facts.query = c.query;
        facts.limit = c.limit;
        const TextImpulseAvailability result = evaluateTextImpulse(*c.text, facts);
        SCOPED_TRACE(result.words);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.isAllowed(), c.refusal == R::NONE);
        EXPECT_EQ(result.limit, c.limit);
        // An allowed result has no tooltip key, so null is compared as a pointer and a real key by
        // its characters.
        if (c.key)
            EXPECT_STREQ(result.tooltipKey(), c.key);
        else
            EXPECT_EQ(result.tooltipKey(), nullptr);
    }
    EXPECT_EQ(evaluateTextImpulse(at600, SetFacts()).words, 600);
    EXPECT_EQ(evaluateTextImpulse(at601, SetFacts()).words, 601);
    ProjectRegistry::remove(project);
}

} // namespace
