/*
 * Tests the table that pairs source objects, such as codes, documents and groups, with their
 * targets. Each test starts with an empty ProjectMapping; most add pairs with addMapping() and
 * read them back with getMapping(), singly or as lists, or as a whole map. The objects are created
 * directly, without setting up a project.
 */
#include "commands/ProjectMapping.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(ProjectMapping, FreshMappingKnowsNothing) {
    ProjectMapping mapping;
    auto code = std::make_shared<Code>(u"c", nullptr);
    auto text = std::make_shared<Text>(u"t", nullptr);
    EXPECT_FALSE(mapping.getMapping(code));
    EXPECT_FALSE(mapping.getMapping(text));
    EXPECT_FALSE(mapping.getMapping(std::shared_ptr<Document>(text)));
    EXPECT_FALSE(mapping.getMapping(std::make_shared<Group>(u"g", nullptr)));
    EXPECT_FALSE(mapping.getMapping(std::make_shared<AIDialog>(u"d", nullptr)));
    // The typed empty pointer selects the form for meta information; a null source must give a
    // null target.
    EXPECT_FALSE(mapping.getMapping(std::shared_ptr<MetaInfo>()));
    // Asked after the lookups, so these checks also cover that a failed lookup leaves no entry
    // behind.
    EXPECT_FALSE(mapping.hasCodes());
    EXPECT_FALSE(mapping.hasMetaInfos());
    EXPECT_FALSE(mapping.hasDocuments());
    EXPECT_TRUE(mapping.getTextMapping().empty());
}

TEST(ProjectMapping, SecondPairForASourceReplacesTheTarget) {
    ProjectMapping mapping;
    auto source = std::make_shared<Code>(u"s", nullptr);
    auto first = std::make_shared<Code>(u"1", nullptr);
    auto second = std::make_shared<Code>(u"2", nullptr);
    mapping.addMapping(source, first);
    mapping.addMapping(source, second);
    EXPECT_EQ(mapping.getMapping(source), second);
    // The size shows that the second pair took the place of the first instead of standing beside
    // it.
    EXPECT_EQ(mapping.getCodeMapping().size(), 1u);
    EXPECT_TRUE(mapping.hasCodes());
}

TEST(ProjectMapping, DocumentsAreFoundThroughPointersOfTheirOwnType) {
    ProjectMapping mapping;
    auto text = std::make_shared<Text>(u"t", nullptr);
    auto textCopy = std::make_shared<Text>(u"t", nullptr);
    auto memo = std::make_shared<Memo>();
    auto memoCopy = std::make_shared<Memo>();
    auto textOntoMemo = std::make_shared<Text>(u"x", nullptr);
    auto original = std::make_shared<AIDialogOriginal>(nullptr);
    auto originalCopy = std::make_shared<AIDialogOriginal>(nullptr);
    mapping.addMapping(std::shared_ptr<Document>(text), std::shared_ptr<Document>(textCopy));
    mapping.addMapping(std::shared_ptr<Document>(memo), std::shared_ptr<Document>(memoCopy));
    // Two sources may share one target: memoCopy already belongs to memo.
    mapping.addMapping(std::shared_ptr<Document>(textOntoMemo),
                       std::shared_ptr<Document>(memoCopy));
    mapping.addMapping(std::shared_ptr<Document>(original),
                       std::shared_ptr<Document>(originalCopy));
    EXPECT_TRUE(mapping.hasDocuments());

    EXPECT_EQ(mapping.getMapping(text), textCopy);
    EXPECT_FALSE(mapping.getMapping(textOntoMemo)); // its target is no text
    // The null and the repeated memo keep their places, so result and argument can be read index
    // by index.
    const auto memos = mapping.getMapping(std::vector<std::shared_ptr<Memo>>{memo, nullptr, memo});
    ASSERT_EQ(memos.size(), 3u);
    EXPECT_EQ(memos[0], memoCopy);
    EXPECT_FALSE(memos[1]);
    EXPECT_EQ(memos[2], memoCopy);

    // Only exact texts with a text target: no memo, no dialog document.
    const auto texts = mapping.getTextMapping();
    // Four pairs were added and one remains: memo is no text, textOntoMemo has a memo as target,
    // and original is of a derived type, not exactly Text.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.begin()->first, text);
    EXPECT_EQ(texts.begin()->second, textCopy);
}

TEST(ProjectMapping, ListFormsKeepOrderAndEmptyEntries) {
    ProjectMapping mapping;
    auto a = std::make_shared<Code>(u"a", nullptr);
    auto b = std::make_shared<Code>(u"b", nullptr);
    auto aCopy = std::make_shared<Code>(u"a", nullptr);
    mapping.addMapping(a, aCopy);
    // Only a has a target, so b, a, b gives null, aCopy, null; unmapped entries are not dropped.
    const auto codes = mapping.getMapping(std::vector<std::shared_ptr<Code>>{b, a, b});
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_FALSE(codes[0]);
    EXPECT_EQ(codes[1], aCopy);
    EXPECT_FALSE(codes[2]);

    auto g = std::make_shared<Group>(u"g", nullptr);
    auto gCopy = std::make_shared<Group>(u"g", nullptr);
    mapping.addMapping(g, gCopy);
    EXPECT_EQ(mapping.getMapping(std::vector<std::shared_ptr<Group>>{g}).front(), gCopy);
    auto t = std::make_shared<Text>(u"t", nullptr);
    // Even a list without a single mapped text keeps its length, and duplicates are not merged.
    EXPECT_EQ(mapping.getMapping(std::vector<std::shared_ptr<Text>>{t, t}).size(), 2u);
}

} // namespace
