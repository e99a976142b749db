/*
 * Checks the tree of codes in a project: its shape and paths, changes to the children, names,
 * colours, the special codes and the notices sent on removal. Most tests build codes through
 * CodeRegistry, which makes them known to lookups, while a few make a Code directly to see how an
 * unregistered one behaves. Parents hold their children in order, and positions, paths and
 * coordinates follow from that order.
 */
#include "data/Code.h"

#include "ModelFixture.h"
#include "data/CodeRegistry.h"
#include "data/CodeRegistryObserver.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "utils/Converter.h"

#include "common/language_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

class CodeTest : public ProjectTest {
protected:
    // An index of -1 appends the new code after its siblings, so the order of the calls is the
    // order in the tree.
    std::shared_ptr<Code> add(const std::shared_ptr<Code>& parent, const kastr& name) {
        return CodeRegistry::create(parent, name, -1, false);
    }
};

TEST_F(CodeTest, TreeShapeAndPaths) {
    // The tree is A with A1 and A2, A21 below A2, and B next to A.
    auto root = project->getRootCode();
    auto a = add(root, u"A");
    auto b = add(root, u"B");
    auto a1 = add(a, u"A1");
    auto a2 = add(a, u"A2");
    auto a21 = add(a2, u"A21");

    EXPECT_EQ(root->getDepth(), 0);
    EXPECT_EQ(a->getDepth(), 1);
    EXPECT_EQ(a21->getDepth(), 3);
    EXPECT_EQ(root->getHeight(), 3);
    EXPECT_EQ(a1->getHeight(), 0);
    EXPECT_EQ(a21->getParent(), a2);
    // The argument is the number of generations to skip: 0 is the direct parent, 1 the one above
    // it. Going past the root gives null.
    EXPECT_EQ(a21->getParent(1), a);
    EXPECT_EQ(a21->getParent(2), root);
    EXPECT_EQ(a21->getParent(3), nullptr);
    EXPECT_EQ(root->getParent(), nullptr);

    // The path starts below the root, whose name is left out.
    EXPECT_EQ(a21->getPath(), u"A \u2014 A2 \u2014 A21");
    EXPECT_EQ(b->getPath(), u"B");
    // The limit includes the ellipsis: five characters of the path and the ellipsis make 6. A path
    // that fits is returned whole.
    EXPECT_EQ(a21->getSnippedPath(6), u"A \u2014 A\u2026");
    EXPECT_EQ(a21->getSnippedPath(100), a21->getPath());
    // Positions count from 1 at each level below the root: A is first, A2 second in A, A21 first
    // in A2.
    EXPECT_EQ(a21->getCoordinate(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(b->getCoordinate(), (std::vector<int>{2}));
    EXPECT_EQ(a21->getReverseIdPath(), (std::vector<int>{a21->getId(), a2->getId(), a->getId()}));

    EXPECT_TRUE(a21->isDescendantOf(a.get()));
    EXPECT_TRUE(a21->isDescendantOf(root.get()));
    EXPECT_FALSE(a->isDescendantOf(a21.get()));
    EXPECT_FALSE(b->isDescendantOf(a.get()));

    // The list runs depth first, a parent before its children, and leaves out the root.
    const auto codes = project->getCodes();
    ASSERT_EQ(codes.size(), 5u);
    EXPECT_EQ(codes[0], a);
    EXPECT_EQ(codes[1], a1);
    EXPECT_EQ(codes[2], a2);
    EXPECT_EQ(codes[3], a21);
    EXPECT_EQ(codes[4], b);
    // The value is not the depth of the present tree, whose deepest code is at 3.
    EXPECT_EQ(project->getMaxCodeDepth(), 8);
}

TEST_F(CodeTest, ChildOperations) {
    auto root = project->getRootCode();
    auto a = add(root, u"A");
    auto c = add(root, u"C");
    // Index 1 puts B between A and C although it is made last.
    auto b = CodeRegistry::create(root, u"B", 1, false);
    EXPECT_EQ(root->getChildren(), (std::vector<std::shared_ptr<Code>>{a, b, c}));
    EXPECT_EQ(root->getIndexOfChild(c.get()), 2);
    // An index outside the list on either side gives the null code, so a caller tests with
    // isNullCode().
    EXPECT_TRUE(isNullCode(root->getChild(3)));
    EXPECT_TRUE(isNullCode(root->getChild(-1)));
    // Returns the place the child had, or -1 if it is not among the children.
    EXPECT_EQ(root->eraseChild(b.get()), 1);
    EXPECT_EQ(root->eraseChild(b.get()), -1);
    EXPECT_EQ(root->getIndexOfChild(b.get()), -1);
    // An index equal to the number of children is valid and appends.
    root->addChild(b, root->getChildCount());
    EXPECT_EQ(root->getChild(2), b);
    // One code with children in the list is enough: the root has some, A has none.
    EXPECT_TRUE(Code::hasChildren({root, a}));
    EXPECT_FALSE(Code::hasChildren({a, b}));
}

// A child's index is its first place among the children after every kind of change, also for
// a child listed twice (adding does not test for a second entry).
TEST_F(CodeTest, ChildIndexesFollowEveryChange) {
    // Made without the registry, so the test works on the child list alone.
    const auto parent = std::make_shared<Code>(u"P", project);
    std::vector<std::shared_ptr<Code>> kids;
    for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E"})
        kids.push_back(std::make_shared<Code>(name, project));
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* expected;
    };
    const auto& k = kids;
    // The steps build on one another, each starting from the list the former one left, so their
    // order matters.
    const Step steps[] = {
        {"appended",
         [&] {
             for (int i = 0; i < 4; ++i)
                 parent->addChild(k[i]);
         },
         "ABCD"},
        {"inserted at the front", [&] { parent->addChild(k[4], 0); }, "EABCD"},
        {"inserted in the middle", [&] { parent->addChild(k[3], 2); }, "EADBCD"},
        {"a second entry appended", [&] { parent->addChild(k[0]); }, "EADBCDA"},
        {"the first entry of a twice listed child taken out",
         [&] { parent->eraseChild(k[3].get()); }, "EABCDA"},
        {"taken out from the front", [&] { parent->eraseChild(k[4].get()); }, "ABCDA"},
        {"taken out once more: its later entry stays", [&] { parent->eraseChild(k[0].get()); },
         "BCDA"},
        {"inserted before its own later entry", [&] { parent->addChild(k[0], 1); }, "BACDA"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        kastr shown;
        for (const auto& child : parent->getChildren())
            shown += child->getName();
        // Stops at the first wrong order, since the steps after it would start from a wrong list.
        ASSERT_EQ(Converter::kastr2str(shown), step.expected);
        const auto children = parent->getChildren();
        for (const auto& kid : kids) {
            // Works out the expected index by a plain search, independent of the code under test.
            // In "EADBCD" the code D is at 2, not at 5, and a child taken out altogether gives -1.
            const auto first = std::find(children.begin(), children.end(), kid);
            EXPECT_EQ(parent->getIndexOfChild(kid.get()),
                      first == children.end() ? -1 : static_cast<int>(first - children.begin()))
                << Converter::kastr2str(kid->getName());
        }
    }
}

TEST_F(CodeTest, TestTitle) {
    auto root = project->getRootCode();
    EXPECT_EQ(CodeRegistry::testTitle(u"X", root.get()), u"X");
    add(root, u"X");
    EXPECT_EQ(CodeRegistry::testTitle(u"X", root.get()), u"X_1");
    add(root, u"X_1");
    // X and X_1 are both taken, so the number goes up to the first free name.
    EXPECT_EQ(CodeRegistry::testTitle(u"X", root.get()), u"X_2");
    // Names under another parent do not count.
    auto other = add(root, u"Other");
    EXPECT_EQ(CodeRegistry::testTitle(u"X", other.get()), u"X");
}

TEST_F(CodeTest, ColoursAndNullCode) {
    auto a = add(project->getRootCode(), u"A");
    EXPECT_EQ(a->getColourString(), "#044B9B");
    EXPECT_TRUE(a->setColour("#a0b1c2"));
    // The text form is upper-case hex whatever form was set; rgb(1, 2, 255) below becomes 01, 02
    // and FF.
    EXPECT_EQ(a->getColourString(), "#A0B1C2");
    EXPECT_TRUE(a->setColour("rgb(1, 2, 255)"));
    EXPECT_EQ(a->getColourString(), "#0102FF");
    // 256 is above the range of a channel. A refused colour returns false and leaves the former
    // one, as the check after the next call shows.
    EXPECT_FALSE(a->setColour("rgb(1, 2, 256)"));
    EXPECT_FALSE(a->setColour("blue"));
    EXPECT_EQ(a->getColourString(), "#0102FF");
    auto a1 = add(a, u"A1");
    // A1 starts with a colour that differs from the one A was given above, and one differing code
    // below is enough for false.
    EXPECT_FALSE(a->sameColorTree());
    a1->setColour(a->getColour());
    EXPECT_TRUE(a->sameColorTree());

    auto nullCode = CodeRegistry::getNullCode();
    EXPECT_TRUE(nullCode->isNullCode());
    EXPECT_FALSE(nullCode->matchesType(typeBits(DataItemType::Code)));
    EXPECT_TRUE(a->matchesType(typeBits(DataItemType::Code)));
    // The null code ignores the memo, so it stays empty for whoever gets it next.
    nullCode->insertMemo(std::make_shared<Memo>(), -1);
    EXPECT_FALSE(nullCode->hasMemos());
    // Two results for "no code": a null pointer gives the null code, while a real object the
    // registry does not know gives nullptr. Callers have to handle both.
    EXPECT_EQ(CodeRegistry::getCode(nullptr), nullCode);
    EXPECT_EQ(CodeRegistry::getCode(a.get()), a);
    Code loose(u"loose", project);
    EXPECT_EQ(CodeRegistry::getCode(&loose), nullptr);
}

TEST_F(CodeTest, SpecialCodesHaveCommentMemos) {
    ASSERT_TRUE(project->getRootCode());
    EXPECT_EQ(project->getRootCode()->getName(), u"Codes");
    ASSERT_TRUE(project->getMemoCode());
    ASSERT_TRUE(project->getAIMemoCode());
    EXPECT_TRUE(project->getMemoCode()->matchesExactType(DataItemType::AllMemoCode));
    EXPECT_TRUE(project->getAIMemoCode()->matchesExactType(DataItemType::AllAIMemoCode));
    EXPECT_EQ(project->getMemoCode()->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    EXPECT_EQ(project->getAIMemoCode()->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    // The comments exist already, so a repeated call must not add a second one.
    ProjectRegistry::ensureSpecialCodeComments(project);
    EXPECT_EQ(project->getMemoCode()->getMemos(Memoable::memosAndImpulses()).size(), 1u);
}

TEST_F(CodeTest, TheAllMemosCodeIsNamedInTheLanguageShownNow) {
    // Made under one language, shown under another: the name follows the language chosen now.
    const std::pair<const char*, const char*> languages[] = {{"en", "Memos"},
                                                             {"de", "Memos"},
                                                             {"tr", "Notlar"},
                                                             {"pt", "Anota\xC3\xA7\xC3\xB5"
                                                                    "es"}};
    std::shared_ptr<Project> made;
    {
        // The Turkish texts are in force just within this block, so the project is made under them
        // and its name is read later under others.
        katest::LanguageTexts turkish("tr");
        made = ProjectRegistry::create();
    }
    for (const auto& [language, name] : languages) {
        katest::LanguageTexts texts(language);
        EXPECT_EQ(Converter::kastr2str(made->getMemoCode()->getName()), name) << language;
        EXPECT_EQ(made->getMemoCode()->getTitle(), made->getMemoCode()->getName());
    }
    ProjectRegistry::remove(made);
    // A name given to the code is kept as given.
    project->getMemoCode()->setName(u"Kept");
    // The language is switched after the name was set, which shows that a given name is no longer
    // translated.
    katest::LanguageTexts german("de");
    EXPECT_EQ(project->getMemoCode()->getName(), u"Kept");
}

namespace {
// Writes the notices as text in the order they arrive, so that a test can compare the whole
// sequence at once.
struct CodeEvents : CodeRegistryObserver {
    std::vector<std::string> log;
    void afterCreateCode(Code* c) override { log.push_back("create " + name(c)); }
    void afterUpdateCode(Code* c, Code::Property p) override {
        log.push_back("update " + name(c) + " " + std::to_string(p));
    }
    void beforeDeleteCode(Code* c) override {
        // Also notes whether the code can still be looked up at this moment, which is part of what
        // observers may rely on.
        log.push_back("before " + name(c) + (CodeRegistry::isRegistered(c) ? " listed" : " gone"));
    }
    // Gets an address without a type, so there is no name to log.
    void afterDeleteCode(const void*) override { log.push_back("after"); }
    static std::string name(Code* c) {
        const kastr n = c->getName();
        // Copies unit by unit, which fits the ASCII names used in this test.
        return std::string(n.begin(), n.end());
    }
};
} // namespace

TEST_F(CodeTest, RemoveOrderAndNotices) {
    auto root = project->getRootCode();
    auto a = add(root, u"A");
    auto a1 = add(a, u"A1");
    auto a2 = add(a, u"A2");
    CodeEvents events;
    // Registered after A, A1 and A2 were made, so their creation is not in the log. The observer
    // is declared first and therefore outlives its registration.
    const ObserverRegistration eventsRegistration = CodeRegistry::enregisterObserver(&events, true);
    auto n = CodeRegistry::create(root, u"N", -1, true);
    CodeRegistry::remove(a);
    CodeRegistry::remove(a); // no longer listed: nothing
    CodeRegistry::deregisterObserver(&events);
    // A1 and A2 get no delete notices of their own; A reports updates instead, before its own
    // removal. A is still registered at the "before" notice, and the second remove() adds nothing.
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"create N", "update Codes 4", "update Codes 4",
                                        "update A 4", "update A 4", "before A listed", "after"}));
    EXPECT_EQ(a->getParent(), root); // keeps its former parent
    EXPECT_FALSE(a->hasChildren());
    // Removing A leaves N, the code made last, as the recent one.
    EXPECT_EQ(CodeRegistry::getRecent(), n);
    // Re-inserted as the same object with the same id.
    const int id = a->getId();
    // The shared pointer kept the object alive after its removal, so the same one goes back in and
    // pointers and ids held elsewhere match again.
    CodeRegistry::insert(a);
    EXPECT_EQ(CodeRegistry::getCode(a.get()), a);
    EXPECT_EQ(a->getId(), id);
    (void)a1;
    (void)a2;
}
