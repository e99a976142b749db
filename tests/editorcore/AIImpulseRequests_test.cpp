// What an AI impulse about a passage sends, read from texts with speaker turns: the paragraph
// number it counts from, the query without a prompt, the source conversation of the passage's
// copy and the user's prompt after it.
#include "editorcore/AIImpulseRequests.h"

#include "commands/SpeakerTestSupport.h"
#include "common/english_texts.h"
#include "data/DocRange.h"
#include "data/TextPassageCopy.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using cmdtest::notation;

/// "Intro|#Ann one|Ann two|#Bob here": an unattributed lead-in, then Ann's turn of two
/// paragraphs and Bob's.
class AIImpulseRequestsTest : public cmdtest::SpeakerFixture {
protected:
    void SetUp() override {
        SpeakerFixture::SetUp();
        // 0-4 "Intro", 6 marker, "Ann one|Ann two|" to 23, 23 marker, "Bob here" to 32.
        text = makeText("Intro|#Ann one|Ann two|#Bob here");
        addRange(text, addPerson(text, u"Ann"), 6, 17);
        addRange(text, addPerson(text, u"Bob"), 23, 9);
    }
    /// Each contribution as "ORIGIN:speaker:content", newlines written as '~'.
    static std::vector<std::string> contents(const Conversation& conversation) {
        std::vector<std::string> out;
        for (const auto& c : conversation.getContributions()) {
            std::string content = notation(c.content);
            std::replace(content.begin(), content.end(), '\n', '~');
            out.push_back(std::string(Conversation::originTypeToString(c.originType)) + ":" +
                          Converter::kastr2str(c.speaker) + ":" + content);
        }
        return out;
    }
    DocRange passage(int start, int length) const { return DocRange(text, Range(start, length)); }

    katest::EnglishTexts english;
    std::shared_ptr<Text> text;
};

TEST_F(AIImpulseRequestsTest, ParagraphsCountFromTheNonEmptyParagraphOfThePassageStart) {
    const auto gaps = makeText("One|||Two|Three");
    struct Case {
        DocRange passage;
        int number;
    };
    const Case cases[] = {
        {passage(0, 5), 1},
        {passage(7, 3), 2},               // inside Ann's first paragraph
        {passage(15, 7), 3},              // the third non-empty paragraph
        {DocRange(gaps, Range(6, 3)), 2}, // empty paragraphs do not count
        {DocRange(gaps, Range(10, 5)), 3},
        {DocRange(), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiimpulse::firstParagraphNumber(c.passage), c.number) << c.passage.getStart();
}

TEST_F(AIImpulseRequestsTest, TheQueryWithoutPromptIsThePassageNumberedFromItsParagraph) {
    const std::string query = notation(aiimpulse::passageQuery(passage(15, 17)));
    EXPECT_EQ(query.rfind("[3] Ann two\n", 0), 0u) << query;
    EXPECT_NE(query.find("[4] Bob: Bob here"), std::string::npos) << query;
    EXPECT_EQ(query.find('|'), std::string::npos) << "paragraphs became newlines";
    EXPECT_TRUE(aiimpulse::passageQuery(DocRange()).empty());
}

TEST_F(AIImpulseRequestsTest, TheSourceConversationHasOneContributionPerTurnWithItsMarker) {
    {
        TextPassageCopy copy(text, Range(0, 32));
        EXPECT_EQ(
            contents(aiimpulse::buildImpulseSourceConversation(copy.getText(), passage(0, 32))),
            (std::vector<std::string>{"TEXT::[1] Intro",
                                      "INTERVIEW:Ann:[2] Ann: Ann one~~[3] Ann two",
                                      "INTERVIEW:Bob:[4] Bob: Bob here"}));
    }
    {
        // Starting in the third paragraph, inside Ann's turn: numbered from 3.
        TextPassageCopy copy(text, Range(15, 17));
        EXPECT_EQ(
            contents(aiimpulse::buildImpulseSourceConversation(copy.getText(), passage(15, 17))),
            (std::vector<std::string>{"INTERVIEW:Ann:[3] Ann two",
                                      "INTERVIEW:Bob:[4] Bob: Bob here"}));
    }
    TextPassageCopy copy(text, Range(0, 5));
    EXPECT_TRUE(aiimpulse::buildImpulseSourceConversation(nullptr, passage(0, 5))
                    .getContributions()
                    .empty());
    EXPECT_TRUE(aiimpulse::buildImpulseSourceConversation(copy.getText(), DocRange())
                    .getContributions()
                    .empty());
}

TEST_F(AIImpulseRequestsTest, ThePromptFollowsTheSourceAsTheUsersContribution) {
    TextPassageCopy copy(text, Range(23, 9));
    const Conversation source =
        aiimpulse::buildImpulseSourceConversation(copy.getText(), passage(23, 9));
    ASSERT_EQ(source.getContributions().size(), 1u);
    EXPECT_EQ(contents(aiimpulse::withUserPrompt(source, u"What stands out?")),
              (std::vector<std::string>{"INTERVIEW:Bob:[4] Bob: Bob here",
                                        "USER:You:What stands out?|"}));
    EXPECT_EQ(contents(aiimpulse::withUserPrompt(source, kastr())).back(), "USER:You:|")
        << "an empty prompt leaves the paragraph sign alone";
    EXPECT_EQ(source.getContributions().size(), 1u) << "the source stays as it was";
}

} // namespace
