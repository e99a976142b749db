/*
 * Checks two helpers over selections: whether an earlier selection already contains the end of the
 * passage that a memo belongs to, and how the references of several selections are put together
 * for the clipboard. The fixture links a text, a comment in it and the comment's memo, and adds a
 * second text, so that the same range can be tried in the right and in the wrong document.
 */
#include "data/SelectionUtils.h"

#include "ModelFixture.h"

#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"

#include <gtest/gtest.h>

namespace {

/// A text with a comment over "beta" (positions 6 to 10) that owns a memo, and a second text.
class SelectionUtilsTest : public ProjectTest {
protected:
    // "beta" covers 6 to 9, so the comment ends at 10, where the paragraph separator stands. The
    // memo is linked in both directions: it is created with the comment as its owner and then
    // added to the comment.
    void SetUp() override {
        ProjectTest::SetUp();
        const kastr content = u"alpha beta\u2029gamma delta";
        text = DocumentRegistry::createText(u"First", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        const kastr second = u"other text";
        other = DocumentRegistry::createText(u"Second", second, Document::computeParaStarts(second),
                                             project);
        DocumentRegistry::insert(other, -1, project, false);
        comment = PassageRegistry::create(text, Range(6, 4));
        PassageRegistry::insert(comment, false);
        memo = DocumentRegistry::createMemo(comment);
        memo->setContent(u"a note", {0});
        comment->addMemo(memo);
    }
    std::shared_ptr<Selection> on(const std::shared_ptr<Document>& document, int start,
                                  int length) {
        return std::make_shared<Selection>(document, Range(start, length));
    }

    std::shared_ptr<Text> text, other;
    std::shared_ptr<Comment> comment;
    std::shared_ptr<Memo> memo;
};

struct EndCase {
    const char* name;
    int start, length; ///< the earlier selection, in the first text (or the second)
    bool inOther;
    bool expected;
};

TEST_F(SelectionUtilsTest, MemoCopiedWithItsCommentsEnd) {
    // What counts is the comment's last character at 9. A selection of 9 alone contains it, one
    // from 6 to 8 does not although it lies inside the comment, and one starting at 10 is already
    // past it.
    const EndCase cases[] = {
        {"covers the whole comment", 0, 12, false, true},
        {"ends on the comment's last character", 9, 1, false, true},
        {"ends just before the last character", 6, 3, false, false},
        {"starts after the comment", 10, 5, false, false},
        {"the same range in another text", 0, 10, true, false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit conversion gives both branches of the conditional the base type that on()
        // takes.
        const auto earlier =
            on(c.inOther ? std::shared_ptr<Document>(other) : text, c.start, c.length);
        EXPECT_EQ(SelectionUtils::containsEndOfMemoPassage(earlier, on(memo, 0, 2)), c.expected);
    }
    // The second selection must lie in a memo of a comment.
    EXPECT_FALSE(SelectionUtils::containsEndOfMemoPassage(on(text, 0, 12), on(other, 0, 2)));
    EXPECT_FALSE(SelectionUtils::containsEndOfMemoPassage(nullptr, on(memo, 0, 2)));
    EXPECT_FALSE(SelectionUtils::containsEndOfMemoPassage(on(text, 0, 12), nullptr));
    // A memo without an owner has no passage whose end could be contained, so the answer is false,
    // as it is for a null selection on either side.
    auto loose = DocumentRegistry::createMemo(std::weak_ptr<Memoable>());
    EXPECT_FALSE(SelectionUtils::containsEndOfMemoPassage(on(text, 0, 12), on(loose, 0, 0)));
}

TEST_F(SelectionUtilsTest, OnlyReferencesInParenthesesJoinedByDosLineEnds) {
    auto loose = DocumentRegistry::createMemo(std::weak_ptr<Memoable>());
    // The null entry and the memo without an owner must leave no trace: no empty parentheses and
    // no extra line end. The other three keep their given order, with both selections of the first
    // text apart.
    const std::vector<std::shared_ptr<Selection>> selections{
        on(text, 0, 3), nullptr, on(loose, 0, 0), on(other, 2, 4), on(text, 8, 6)};
    // Precondition of the test: the memo is skipped because its reference is empty, so the
    // expected string below would be wrong if it had one.
    ASSERT_TRUE(loose->getReferenceString(Range(0, 0)).empty());
    // Built from the documents' own reference strings, so only the parentheses and the joining are
    // tested here. There is a line end between entries but none after the last.
    const kastr expected = u"(" + text->getReferenceString(Range(0, 3)) + u")\r\n(" +
                           other->getReferenceString(Range(2, 4)) + u")\r\n(" +
                           text->getReferenceString(Range(8, 6)) + u")";
    EXPECT_EQ(SelectionUtils::createClipboardData(selections, SelectionCopyType::ONLY_REFERENCE),
              expected);
    EXPECT_TRUE(
        SelectionUtils::createClipboardData(selections, SelectionCopyType::WITH_REFERENCE).empty());
    EXPECT_TRUE(SelectionUtils::createClipboardData({}, SelectionCopyType::ONLY_REFERENCE).empty());
}

} // namespace
