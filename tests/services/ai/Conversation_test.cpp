/*
 * Builds a Conversation from an interview text whose speaker turns are known, and checks the
 * contributions that come out. The fixture lays two person ranges over the text; addText cuts it
 * at the turns, an origin selector classes each piece and a range modifier takes the text apart
 * from its speaker marker. The last test goes through the JSON form and an external jq process
 * instead, so that key order and escaping are judged by another reader.
 */
#include "services/ai/Conversation.h"

#include "commands/SpeakerTestSupport.h"
#include "common/test_env.h"
#include "data/Person.h"

#include <jansson.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Origin = Conversation::OriginType;

// A paragraph break in a contribution is two line feeds and shows up as "~~".
std::string conversationNarrow(const kastr& text) {
    std::string out;
    for (const char16_t unit : text)
        out += unit == u'\n' ? '~' : static_cast<char>(unit);
    return out;
}

/// An interview "#Ann's turn|#Bob's turn" with an unattributed lead-in.
class ConversationTest : public cmdtest::SpeakerFixture {
protected:
    void SetUp() override {
        SpeakerFixture::SetUp();
        // 0-5 "Intro|", 6 marker, "Ann one|Ann two|" to 23, 23 marker, "Bob here" to 32.
        text = makeText("Intro|#Ann one|Ann two|#Bob here");
        ann = addPerson(text, u"Ann");
        bob = addPerson(text, u"Bob");
        // Each range starts on its speaker marker and ends where the next one begins: 6 + 17 = 23
        // and 23 + 9 = 32. The first six characters stay without a person and form the lead-in.
        addRange(text, ann, 6, 17);
        addRange(text, bob, 23, 9);
    }
    // One string per contribution, "ORIGIN:speaker:content", so a failed comparison shows the
    // whole conversation. The lead-in has no speaker, hence its "TEXT::".
    std::vector<std::string> contents(const Conversation& conversation) const {
        std::vector<std::string> out;
        for (const auto& c : conversation.getContributions())
            out.push_back(std::string(Conversation::originTypeToString(c.originType)) + ":" +
                          conversationNarrow(c.speaker) + ":" + conversationNarrow(c.content));
        return out;
    }

    std::shared_ptr<Text> text;
    std::shared_ptr<Person> ann;
    std::shared_ptr<Person> bob;
};

TEST_F(ConversationTest, TurnsBecomeContributionsNumberedAcrossThem) {
    Conversation conversation;
    // Numbering starts at the 1 passed here and counts paragraphs, not turns: Ann's two paragraphs
    // take 2 and 3, so Bob gets 4.
    conversation.addText(text, Conversation::interviewOriginSelector,
                         Conversation::personNameRangeModifier, 1, true);
    EXPECT_EQ(contents(conversation),
              (std::vector<std::string>{"TEXT::[1] Intro", "INTERVIEW:Ann:[2] Ann one~~[3] Ann two",
                                        "INTERVIEW:Bob:[4] Bob here"}));

    // Left out, the lead-in still takes its number.
    Conversation without;
    without.addText(text, Conversation::interviewOriginSelector,
                    Conversation::personNameRangeModifier, 1, false);
    ASSERT_EQ(without.getContributions().size(), 2u);
    EXPECT_EQ(conversationNarrow(without.getContributions()[0].content),
              "[2] Ann one~~[3] Ann two");
}

TEST_F(ConversationTest, ARangeInsideATurnKeepsItsFirstCharacter) {
    Conversation conversation;
    // The range runs from 8 to 29. It begins behind the marker at 6 and the "A" at 7, so "nn one"
    // must come out whole: the modifier may drop a first character only where it is the marker.
    // Bob's turn is cut after the "h" at 28.
    conversation.addText(text, Range(8, 21), Conversation::interviewOriginSelector,
                         Conversation::personNameRangeModifier, std::nullopt, true);
    EXPECT_EQ(contents(conversation),
              (std::vector<std::string>{"INTERVIEW:Ann:nn one~~Ann two", "INTERVIEW:Bob:Bob h"}));
}

TEST_F(ConversationTest, DialogTurnsAreUserOrModelAndNothingForNoText) {
    Conversation conversation;
    // The predicate answers whether a speaker is a model. Bob's turn becomes LLM and Ann's USER,
    // while the lead-in has no speaker and stays TEXT.
    conversation.addText(
        text, Conversation::dialogOriginSelector([](const kastr& name) { return name == u"Bob"; }),
        Conversation::personNameRangeModifier, std::nullopt, true);
    ASSERT_EQ(conversation.getContributions().size(), 3u);
    EXPECT_EQ(conversation.getContributions()[0].originType, Origin::TEXT);
    EXPECT_EQ(conversation.getContributions()[1].originType, Origin::USER);
    EXPECT_EQ(conversation.getContributions()[2].originType, Origin::LLM);

    Conversation empty;
    empty.addText(nullptr, Conversation::interviewOriginSelector, {}, 1, true);
    empty.addText(text, Range(3, 0), Conversation::interviewOriginSelector, {}, 1, true);
    EXPECT_TRUE(empty.getContributions().empty());
    // toJson hands over a reference that the caller must release with json_decref.
    json_t* json = empty.toJson();
    EXPECT_EQ(json_array_size(json), 0u);
    json_decref(json);
    EXPECT_STREQ(Conversation::originTypeToString(static_cast<Origin>(9)), "UNKNOWN");
}

TEST_F(ConversationTest, TheJsonFormKeepsKeysInOrderAsJqReadsThem) {
    Conversation conversation;
    conversation.addContribution({Origin::INTERVIEW, u"Ann", u"Hello"});
    conversation.addContribution({Origin::LLM, u"Model \u00e4", u"Answer \"quoted\""});
    conversation.addContribution({Origin::USER, u"", u"Why?"});
    json_t* json = conversation.toJson();
    // The dump is a separate buffer, so the JSON tree can be released before it is written. The
    // buffer itself has to be given back with free.
    char* dumped = json_dumps(json, JSON_PRESERVE_ORDER);
    json_decref(json);
    katest::TempDir folder;
    const auto file = folder / "conversation.json";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before jq opens it.
    std::ofstream(file) << dumped;
    free(dumped);
    // keys_unsorted lists the keys in file order, where plain keys would sort them and hide a
    // wrong order. With -r the joined line is printed raw, so the quotes in the answer appear
    // without backslashes.
    const std::string command =
        "jq -r '.[] | [(keys_unsorted | join(\",\")), .originType, .speaker, .content] | "
        "join(\"|\")' '" +
        file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    // popen starts a shell and succeeds even when jq is not installed. Such a failure shows only
    // in this exit status.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(output, "originType,speaker,content|INTERVIEW|Ann|Hello\n"
                      "originType,speaker,content|LLM|Model \xC3\xA4|Answer \"quoted\"\n"
                      "originType,speaker,content|USER||Why?\n");
}

} // namespace
