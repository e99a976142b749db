/*
 * Checks how a text relates to persons, groups, codings and AI dialogs. One test runs the label
 * patterns built for a person against raw UTF-16 text and compares match position and length. The
 * other builds a small project of a text, a dialog and nested codes, then asks the group, the
 * passage registry and the dialog what they find in it. The passages it inserts are taken out
 * again at the end.
 */
#include "data/Text.h"

#include "ModelFixture.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Group.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"

#include <gtest/gtest.h>

class TextTest : public ProjectTest {};

TEST_F(TextTest, PersonRegexMatchesLabelsAtParagraphStarts) {
    // The name holds regex metacharacters on purpose: read as a pattern, "(A)+" would want an A
    // after the blank, where the text has a parenthesis.
    Person person(u"Dr. (A)+", nullptr, project);
    const auto withBlank = Text::createPersonRegex(person, true);
    const auto without = Text::createPersonRegex(person, false);
    struct Case {
        const char16_t* text;
        bool matches;
        int position; // UTF-16 position of the match
        int length;
    };
    // The name has 8 units, so name, colon and blank make 10. After a paragraph separator the
    // match includes the separator, hence position 1 and length 11. The emoji takes two units,
    // which puts the third match at 2; its length is 1 + 8 + 1, as the blank is optional.
    const Case cases[] = {
        {u"Dr. (A)+: hello", true, 0, 10},
        {u"x\u2029Dr. (A)+: hi", true, 1, 11},
        {u"\U0001F600\u2029Dr. (A)+:x", true, 2, 10},
        {u"say Dr. (A)+: no", false, 0, 0},
        {u"Dr. XA+: metacharacters are literal", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.text).size());
        const std::u16string s = c.text;
        boost::match_results<const char16_t*> m;
        const bool found = boost::u32regex_search(s.data(), s.data() + s.size(), m, withBlank);
        EXPECT_EQ(found, c.matches);
        if (found && c.matches) {
            EXPECT_EQ(m.position(static_cast<size_t>(0)), c.position);
            EXPECT_EQ(m.length(0), c.length);
        }
    }
    const std::u16string s = u"Dr. (A)+: hi";
    boost::match_results<const char16_t*> m;
    ASSERT_TRUE(boost::u32regex_search(s.data(), s.data() + s.size(), m, without));
    // Without the blank the match ends at the colon, 8 + 1, although a blank follows in the text.
    EXPECT_EQ(m.length(0), 9);
}

TEST_F(TextTest, GroupsCodingCountsAndDialogModels) {
    auto text = std::make_shared<Text>(u"T", project);
    text->setContent(u"some words here", {0});
    auto dialog = AIDialogRegistry::create(u"D", *text, Range(0, 4), project, -1, false);
    Group group(u"G", project);
    group.add(text);
    group.add(dialog);
    auto code = std::make_shared<Code>(u"other", project);
    group.add(code);
    // Texts come in the order of adding, and a dialog contributes its original and then its dialog
    // text. The code contributes nothing.
    EXPECT_EQ(group.getTextContent(), (std::vector<std::shared_ptr<Text>>{
                                          text, dialog->getOriginal(), dialog->getDialogText()}));
    EXPECT_EQ(group.getTextByName(u"T"), text);
    EXPECT_EQ(group.getTextByName(u"t"), nullptr);

    auto parent = CodeRegistry::create(project->getRootCode(), u"p", -1, false);
    auto child = CodeRegistry::create(parent, u"c", -1, false);
    auto grandChild = CodeRegistry::create(child, u"g", -1, false);
    for (const auto& c : {parent, child, grandChild, grandChild})
        PassageRegistry::insert(PassageRegistry::create(text, Range(0, 4), c), false);
    EXPECT_EQ(PassageRegistry::getCodingCount(parent.get()), 1);
    // Descendants at every depth count, but not the code itself: 1 for the child plus 2 for the
    // grandchild, whose identical passage was inserted twice.
    EXPECT_EQ(PassageRegistry::getChildCodingCount(parent.get()), 3);
    EXPECT_EQ(PassageRegistry::getChildCodingCount(grandChild.get()), 0);

    auto llm = std::make_shared<LLM>(LLM{3, "Model A", "a-1", "1", "0"});
    auto info = std::make_shared<AIMetaInfo>(llm, project);
    // The model is found through meta info on the dialog text, so the answer is no until such a
    // range is inserted below.
    EXPECT_FALSE(dialog->isLLM(u"Model A"));
    dialog->getDialogText()->setContent(u"answer", {0});
    PassageRegistry::insert(
        PassageRegistry::createMetaInfoRange(dialog->getDialogText(), Range(0, 6), info), false);
    EXPECT_TRUE(dialog->isLLM(u"Model A"));
    EXPECT_FALSE(dialog->isLLM(u"Model B"));
    PassageRegistry::removeAll(dialog->getDialogText().get());
    PassageRegistry::removeAll(text.get());
}
