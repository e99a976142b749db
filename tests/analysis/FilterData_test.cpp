/*
 * Pins down how a filter's lists, its combined left-item order, its expansion of groups and
 * subcodes, its equality and its change notices behave. The fixture builds a small project, and
 * the tests fill filters from it and compare results by object address, so two objects with equal
 * titles are never mistaken for each other. Expired weak pointers show up as null in such
 * comparisons. Table-driven tests label their rows with a trace so a failure names its case; in
 * the ordering test the rows share one filter and must run in sequence.
 */
#include "AnalysisFixture.h"

#include "analysis/FilterData.h"
#include "analysis/SingleFilter.h"
#include "data/Memoable.h"

#include <functional>

using namespace analysistest;

namespace {

// The cast to Memoable comes before the conversion to a plain address. The combined order holds
// Memoable pointers, and a base subobject may lie at another address than the whole object, so
// comparing with the address of the Text itself could fail for the same object.
const void* m(const std::shared_ptr<Text>& t) {
    return static_cast<const Memoable*>(t.get());
}
const void* m(const std::shared_ptr<Group>& g) {
    return static_cast<const Memoable*>(g.get());
}
const void* m(const std::shared_ptr<AIDialog>& d) {
    return static_cast<const Memoable*>(d.get());
}

// The codes form one chain, parent over child over grandchild, with other outside it, so a test
// can tell a descendant from an unrelated code. The groups start without members; a test that
// needs some adds them itself.
class FilterDataTest : public AnalysisFixture {
protected:
    void SetUp() override {
        // Must run first: the helpers below create their objects in the project that the base
        // class sets up.
        AnalysisFixture::SetUp();
        t1 = text(u"t1");
        t2 = text(u"t2");
        g1 = group(u"g1");
        g2 = group(u"g2");
        d1 = dialog(u"d1");
        parent = code(u"parent");
        child = code(u"child", parent);
        grandchild = code(u"grandchild", child);
        other = code(u"other");
    }
    std::shared_ptr<Text> t1, t2;
    std::shared_ptr<Group> g1, g2;
    std::shared_ptr<AIDialog> d1;
    std::shared_ptr<Code> parent, child, grandchild, other;
};

} // namespace

TEST_F(FilterDataTest, LeftItemsOrderFollowsTheSetters) {
    // One change to the filter and the order expected after it. The expectation is a callable,
    // evaluated after the change has been applied.
    struct Step {
        const char* what;
        std::function<void(FilterData&)> apply;
        std::function<std::vector<const void*>()> order;
    };
    // Shared by the steps, so each expectation builds on the state the steps before it left.
    // Moving or dropping a step changes what the later ones must expect.
    FilterData data;
    const Step steps[] = {
        {"groups g1, g2",
         [&](FilterData& d) {
             d.setGroups(std::vector{g1, g2});
         },
         [&] {
             return std::vector{m(g1), m(g2)};
         }},
        {"texts t1", [&](FilterData& d) { d.setTexts(std::vector{t1}); },
         [&] {
             return std::vector{m(g1), m(g2), m(t1)};
         }},
        {"groups g2 alone", [&](FilterData& d) { d.setGroups(std::vector{g2}); },
         [&] {
             // Setting a list drops what is no longer in it and leaves the rest in place: from g1,
             // g2, t1 the order becomes g2, t1, with g2 still ahead of the text.
             return std::vector{m(g2), m(t1)};
         }},
        {"dialog d1", [&](FilterData& d) { d.setAIDialogs(std::vector{d1}); },
         [&] {
             return std::vector{m(g2), m(t1), m(d1)};
         }},
        {"texts t2, t1: t1 keeps its place, t2 goes last",
         [&](FilterData& d) {
             d.setTexts(std::vector{t2, t1});
         },
         [&] {
             return std::vector{m(g2), m(t1), m(d1), m(t2)};
         }},
        {"clear groups then set them again: behind the others",
         [&](FilterData& d) {
             // Clearing first makes g2 lose its place: g2, t1, d1, t2 shrinks to t1, d1, t2, and
             // the setter then appends g2. Without the clear, g2 would have stayed in front.
             d.clearGroups();
             d.setGroups(std::vector{g2});
         },
         [&] {
             return std::vector{m(t1), m(d1), m(t2), m(g2)};
         }},
        {"codes never enter the order", [&](FilterData& d) { d.setCodes(std::vector{parent}); },
         [&] {
             return std::vector{m(t1), m(d1), m(t2), m(g2)};
         }},
        {"clearLeftItems keeps the codes", [&](FilterData& d) { d.clearLeftItems(); },
         [&] { return std::vector<const void*>{}; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(data);
        EXPECT_EQ(identities(data.getTextAndGroups()), step.order());
    }
    // The parent code set two steps earlier is still there, although the left items are gone.
    EXPECT_EQ(identities(data.getCodes(false)), identities(std::vector{parent}));
    // texts keep the order and repeats of the last setter; the order holds each entry once
    data.setTexts(std::vector{t2, t1, t2});
    EXPECT_EQ(identities(data.getTexts()), identities(std::vector{t2, t1, t2}));
    EXPECT_EQ(identities(data.getTextAndGroups()), (std::vector{m(t2), m(t1), m(t2)}));
}

TEST_F(FilterDataTest, AnExpiredEntryEntersTheOrderAsAnExpiredPointer) {
    FilterData data;
    // The text is built directly and handed over as a temporary, so no other owner keeps it alive
    // and the weak pointer is expired on return.
    std::weak_ptr<Text> gone = expiredOf(std::make_shared<Text>(u"gone", project));
    data.setTexts(std::vector<std::weak_ptr<Text>>{gone, t1});
    EXPECT_EQ(identities(data.getTextAndGroups()), (std::vector<const void*>{nullptr, m(t1)}));
    // The plain list counts the expired entry, while the size of the expanded texts counts live
    // ones: two against one.
    EXPECT_EQ(data.getTexts().size(), 2u);
    EXPECT_EQ(data.allTextsSize(), 1);
}

TEST_F(FilterDataTest, EmptyLooksAtTheFourListsOnly) {
    FilterData data;
    EXPECT_TRUE(data.empty());
    // Fills the order alone and leaves the lists untouched. That is why the filter still counts as
    // empty below while its left items do not.
    data.setLeftItemsOrder(std::vector<std::shared_ptr<Memoable>>{t1, g1});
    data.withSubcodes = true;
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(data.leftItemsEmpty());
    data.addCode(other);
    EXPECT_FALSE(data.empty());
    data.clear();
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(data.withSubcodes); // settings survive clear
}

TEST_F(FilterDataTest, GetCodesWithAndWithoutSubcodes) {
    FilterData data;
    std::weak_ptr<Code> gone = expiredOf(std::make_shared<Code>(u"gone", project));
    data.setCodes(std::vector<std::weak_ptr<Code>>{parent, gone, child});
    // Without subcodes the list comes back as it was set, the expired entry included as null. With
    // subcodes the expired entry is left out.
    EXPECT_EQ(identities(data.getCodes(false)),
              (std::vector<const void*>{parent.get(), nullptr, child.get()}));
    // The child is listed once as a descendant of parent and once for itself.
    EXPECT_EQ(identities(data.getCodes(true)),
              identities(std::vector{parent, child, grandchild, child, grandchild}));

    // Differs from FilterData in the plain listing: the expired code is dropped here even without
    // subcodes, so three entries give two.
    CodeFilterData codes{parent, gone, other};
    EXPECT_EQ(identities(codes.getCodes(false)), identities(std::vector{parent, other}));
    EXPECT_EQ(identities(codes.getCodes(true)),
              identities(std::vector{parent, child, grandchild, other}));
}

TEST_F(FilterDataTest, AllTextsExpandGroupsOnceAndSkipOtherMembers) {
    const auto t3 = text(u"t3");
    g1->add(t2);
    g1->add(other); // a code member is no text
    g1->add(t3);
    g1->add(d1);
    g2->add(t3);
    g2->add(t1);
    FilterData data;
    // The repeat is deliberate: texts set directly keep their duplicates, while texts from groups
    // are added only if not yet listed. So t1, t1 is followed by t2 and t3 from g1, and g2 adds
    // nothing because t3 and t1 are already there, which makes four.
    data.setTexts(std::vector{t1, t1});
    data.setGroups(std::vector{g1, g2});
    EXPECT_EQ(identities(data.getAllTexts()), identities(std::vector{t1, t1, t2, t3}));
    EXPECT_EQ(data.allTextsSize(), 4);
    EXPECT_FALSE(data.allTextsEmpty());

    const auto d2 = dialog(u"d2");
    data.setAIDialogs(std::vector{d2});
    // The dialog set directly comes before d1, which is found through g1. Four texts and two
    // dialogs give the six sources checked next.
    EXPECT_EQ(identities(data.getAllAIDialogs()), identities(std::vector{d2, d1}));
    EXPECT_EQ(data.allSourcesSize(), 6);
}

TEST_F(FilterDataTest, EqualityComparesMultisetsBothWays) {
    const auto make = [&](std::vector<std::shared_ptr<Text>> texts,
                          std::vector<std::shared_ptr<Code>> codes,
                          std::vector<std::shared_ptr<Group>> groups) {
        FilterData data;
        data.setTexts(texts);
        data.setCodes(codes);
        data.setGroups(groups);
        return data;
    };
    struct Case {
        const char* name;
        FilterData a;
        FilterData b;
        bool equal;
    };
    FilterData reordered = make({t1, t2}, {}, {g1});
    // Same lists as before but another left-item order, to show that equality ignores that order.
    reordered.setLeftItemsOrder(std::vector<std::shared_ptr<Memoable>>{g1, t2, t1});
    FilterData withOperator = make({t1}, {}, {});
    withOperator.codeFilterOperator = CodeFilterOperator::AND;
    FilterData withSubcodes = make({}, {parent}, {});
    withSubcodes.withSubcodes = true;
    const Case cases[] = {
        {"same items", make({t1, t2}, {parent}, {g1}), make({t1, t2}, {parent}, {g1}), true},
        {"other order of the lists", make({t1, t2}, {parent, other}, {g1, g2}),
         make({t2, t1}, {other, parent}, {g2, g1}), true},
        {"other left-item order", make({t1, t2}, {}, {g1}), reordered, true},
        {"[a, a] against [a, b]", make({t1, t1}, {}, {}), make({t1, t2}, {}, {}), false},
        {"[a, b] against [a, a]", make({t1, t2}, {}, {}), make({t1, t1}, {}, {}), false},
        {"codes [a, a] against [a, b]", make({}, {parent, parent}, {}),
         make({}, {parent, other}, {}), false},
        {"groups differ", make({}, {}, {g1}), make({}, {}, {g2}), false},
        {"lengths differ", make({t1}, {}, {}), make({t1, t1}, {}, {}), false},
        {"operator differs", make({t1}, {}, {}), withOperator, false},
        {"subcodes differ", make({}, {parent}, {}), withSubcodes, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Compared in both directions because a one-sided check can pass wrongly: each entry of
        // [a, a] occurs in [a, b], and only the reverse look finds that b has no partner. The
        // lengths are equal, so they would not reveal it.
        EXPECT_EQ(test.a == test.b, test.equal);
        EXPECT_EQ(test.b == test.a, test.equal);
    }

    // Expired entries match expired ones.
    FilterData x, y;
    // Two different texts, both gone. Nothing is left to tell them apart, so the filters are
    // equal, whereas an expired entry does not match the live t1 below.
    x.setTexts(std::vector<std::weak_ptr<Text>>{expiredOf(std::make_shared<Text>(u"a", project))});
    y.setTexts(std::vector<std::weak_ptr<Text>>{expiredOf(std::make_shared<Text>(u"b", project))});
    EXPECT_TRUE(x == y);
    y.setTexts(std::vector{t1});
    EXPECT_FALSE(x == y);
}

TEST_F(FilterDataTest, MemoExceptionOfTheSubcodeSetting) {
    // The filters of a case differ in their subcode setting, which normally makes them unequal. It
    // is ignored only for the memo code with both sides considering memos; the AI memo code gets
    // no such exception.
    const auto make = [&](const std::shared_ptr<Code>& code, bool subcodes, bool consider) {
        FilterData data;
        data.setCodes(std::vector{code});
        data.withSubcodes = subcodes;
        data.setConsiderMemosForComparison(consider);
        return data;
    };
    const auto memo = project->getMemoCode();
    // Stops the test at once if the project has no memo code, since the cases below are built on
    // it.
    ASSERT_TRUE(memo);
    struct Case {
        const char* name;
        FilterData a;
        FilterData b;
        bool equal;
    };
    const Case cases[] = {
        {"memo code, both consider memos", make(memo, false, true), make(memo, true, true), true},
        {"memo code, one does not consider memos", make(memo, false, true), make(memo, true, false),
         false},
        {"another code", make(other, false, true), make(other, true, true), false},
        {"AI-impulse code", make(project->getAIMemoCode(), false, true),
         make(project->getAIMemoCode(), true, true), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.a == test.b, test.equal);
    }
    EXPECT_TRUE(make(memo, false, false).containsMemoCode());
    EXPECT_FALSE(make(memo, false, false).containsAIMemoCode());
    EXPECT_TRUE(make(project->getAIMemoCode(), false, false).containsAIMemoCode());
    EXPECT_FALSE(make(other, false, false).containsMemoCode());
}

TEST_F(FilterDataTest, RemoveOperations) {
    FilterData data;
    data.setTexts(std::vector{t1, t2, t1});
    data.setGroups(std::vector{g1});
    data.setCodes(std::vector{parent, other, parent});

    EXPECT_FALSE(data.removeText(expiredOf(std::make_shared<Text>(u"gone", project))));
    EXPECT_EQ(data.getTexts().size(), 3u);

    // Removes each occurrence, not just the first: t1, t2, t1 becomes t2, and the combined order
    // loses t1 too. A second removal finds nothing and returns false.
    EXPECT_TRUE(data.removeText(t1));
    EXPECT_EQ(identities(data.getTexts()), identities(std::vector{t2}));
    EXPECT_EQ(identities(data.getTextAndGroups()), (std::vector{m(t2), m(g1)}));
    EXPECT_FALSE(data.removeText(t1));

    EXPECT_TRUE(data.removeGroup(g1));
    EXPECT_EQ(identities(data.getTextAndGroups()), (std::vector{m(t2)}));

    EXPECT_TRUE(data.removeCode(std::weak_ptr<Code>(parent)));
    EXPECT_EQ(identities(data.getCodes(false)), identities(std::vector{other}));

    // The raw-pointer form: with subcodes a code below a filter code counts as well.
    data.setCodes(std::vector{parent, other});
    EXPECT_FALSE(data.removeCode(grandchild.get()));
    data.withSubcodes = true;
    // True here means that the code is covered by the filter, not that an entry went away:
    // grandchild lies below parent but is not listed itself, so the list stays parent, other.
    EXPECT_TRUE(data.removeCode(grandchild.get()));
    EXPECT_EQ(identities(data.getCodes(false)), identities(std::vector{parent, other}));
    EXPECT_TRUE(data.removeCode(other.get()));
    EXPECT_EQ(identities(data.getCodes(false)), identities(std::vector{parent}));
    // The cast gives the null the type that selects the raw-pointer form. Null is refused even
    // with subcodes switched on.
    EXPECT_FALSE(data.removeCode(static_cast<const Code*>(nullptr)));
}

TEST_F(FilterDataTest, SetActiveNotifiesOnlyAChange) {
    SingleFilter filter;
    std::vector<FilterAction> seen;
    // Each recorder is tied to one action and both write to the same list, so the list shows the
    // sequence across the two actions.
    struct Recorder {
        std::vector<FilterAction>* seen;
        FilterAction action;
        SlotResult on(FilterActionSlotData) {
            seen->push_back(action);
            return SlotResult::NEXT_SLOT;
        }
    };
    Recorder activate{&seen, FilterAction::ACTIVATE};
    Recorder deactivate{&seen, FilterAction::DEACTIVATE};
    // Declared after the filter and the recorders, hence destroyed before them, while the objects
    // the slots point to still exist.
    ScopedConnections connections;
    connections += filter.connectFilterAction(FilterAction::ACTIVATE, &Recorder::on, &activate);
    connections += filter.connectFilterAction(FilterAction::DEACTIVATE, &Recorder::on, &deactivate);
    // A new filter is inactive, so the first call is a change and is recorded; the repeat is not.
    // Four calls therefore leave two entries.
    filter.setActive(true);
    filter.setActive(true);
    EXPECT_TRUE(filter.isActive());
    filter.setActive(false);
    filter.setActive(false);
    EXPECT_EQ(seen, (std::vector{FilterAction::ACTIVATE, FilterAction::DEACTIVATE}));
}

TEST(CodeFilterOperatorTest, NamesTheOperatorsAndNothingOutsideThem) {
    // The values 3 and -1 lie just outside the named operators on either side and must give an
    // empty name.
    const struct {
        int value;
        const char* name;
    } cases[] = {{0, "OR"}, {1, "AND"}, {2, "NAND"}, {3, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(toString(static_cast<CodeFilterOperator>(c.value)), c.name) << c.value;
}
