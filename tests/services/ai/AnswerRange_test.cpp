// The range of a streaming answer across the document's edits: the answer's own writes, the
// user's edits before, behind and inside it, removals and a removal of all of it.
#include "services/ai/AnswerRange.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/DocumentTestSupport.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class AnswerRangeTest : public cmdtest::DocumentFixture {};

void insert(const std::shared_ptr<Document>& document, int at, const kastr& text) {
    Command::fireAndForget(DocumentCommand::createInsertPlainTextCommand(document, at, text, {}));
}

void remove(const std::shared_ptr<Document>& document, int at, int length) {
    Command::fireAndForget(
        DocumentCommand::createDeleteContentCommand(document, Range(at, length)));
}

TEST_F(AnswerRangeTest, TheRangeFollowsEditsAndTellsItsOwnWritesFromOthers) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Document>&, AnswerRange&)> edit;
        kastr content;
        // Compared with the three getters in this order. The content start lies between the
        // others, since the label belongs to the range but not to the content: "Q:L:ab" gives 2,
        // 4, 6.
        std::vector<int> marks; // start, content start, end
        bool deleted;
    };
    // "Q:" then the answer "L:" (label) and "ab" (text) at 2..6.
    const std::vector<Case> cases = {
        {"nothing", [](auto&, auto&) {}, u"Q:L:ab", {2, 4, 6}, false},
        {"the answer writes at its end",
         [](const auto& d, auto& r) {
             // The guard makes the insert count as the answer's. Text put in at the end then
             // belongs to the range, and 6 becomes 8. The same insert at 6 without a guard,
             // further down, leaves the end at 6.
             const AnswerRange::OwnWrite own(r);
             insert(d, 6, u"cd");
         },
         u"Q:L:abcd",
         {2, 4, 8},
         false},
        {"the user types before the question",
         [](const auto& d, auto&) { insert(d, 0, u"xy"); },
         u"xyQ:L:ab",
         {4, 6, 8},
         false},
        {"the user types at the answer's start: before it",
         [](const auto& d, auto&) { insert(d, 2, u"x"); },
         u"Q:xL:ab",
         {3, 5, 7},
         false},
        {"the user types at the answer's end: behind it",
         [](const auto& d, auto&) { insert(d, 6, u"x"); },
         u"Q:L:abx",
         {2, 4, 6},
         false},
        {"an edit inside the answer widens it",
         [](const auto& d, auto&) { insert(d, 5, u"x"); },
         u"Q:L:axb",
         {2, 4, 7},
         false},
        {"a removal in the question moves it",
         [](const auto& d, auto&) { remove(d, 0, 1); },
         u":L:ab",
         {1, 3, 5},
         false},
        {"a removal over its start narrows it",
         [](const auto& d, auto&) { remove(d, 1, 2); },
         u"Q:ab",
         {1, 2, 4},
         false},
        {"its own removal inside it (markdown)",
         [](const auto& d, auto& r) {
             // With both text characters gone, content start and end meet at 4. The label at 2..4
             // is still there, so the range is empty of content but not deleted.
             const AnswerRange::OwnWrite own(r);
             remove(d, 4, 2);
         },
         u"Q:L:",
         {2, 4, 4},
         false},
        {"another edit removes all of it",
         [](const auto& d, auto&) { remove(d, 0, 6); },
         u"",
         {0, 0, 0},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = listedText(u"T", u"Q:");
        // Start, content start and end all begin at 2, the end of "Q:". The writes below open the
        // range up.
        AnswerRange range(text, 2);
        {
            // The inner block ends the guard before the case's edit runs. Without it, every edit
            // of the table would count as the answer's own, and text typed at 6 would widen the
            // range.
            const AnswerRange::OwnWrite own(range);
            insert(text, 2, u"L:");
            // Has to stand between the two inserts: it fixes the content start at the end reached
            // so far, 4, behind the label and before the text.
            range.markContentStart();
            insert(text, 4, u"ab");
        }
        ASSERT_EQ(text->getContent(), u"Q:L:ab");
        c.edit(text, range);
        EXPECT_EQ(text->getContent(), c.content);
        EXPECT_EQ((std::vector<int>{range.getStart(), range.getContentStart(), range.getEnd()}),
                  c.marks);
        EXPECT_EQ(range.isDeleted(), c.deleted);
    }
}

TEST_F(AnswerRangeTest, AnEmptyAnswerMovesWithTextTypedAtItsPlace) {
    auto text = listedText(u"T", u"Q:");
    AnswerRange range(text, 2);
    // Position 2 is both start and end of the empty range. The start rule wins: the text goes
    // before the answer and all three marks move to 3, so the next piece would land behind the
    // "x".
    insert(text, 2, u"x");
    EXPECT_EQ((std::vector<int>{range.getStart(), range.getContentStart(), range.getEnd()}),
              (std::vector<int>{3, 3, 3}));
    EXPECT_FALSE(range.isDeleted()) << "nothing of it was removed";
    // Other documents' edits leave it alone.
    auto other = listedText(u"O", u"abc");
    // The removal covers 0..3 of the other text. Applied by position alone, it would pull the
    // marks down from 3 to 0.
    remove(other, 0, 3);
    EXPECT_EQ(range.getEnd(), 3);
}

} // namespace
