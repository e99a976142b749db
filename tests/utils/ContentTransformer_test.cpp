/*
 * Feeds short texts to the transformer and compares the exact result of the combined pipelines, of
 * paragraph numbering and of the single clean-up steps. Steps return something that result() can
 * be called on, and the number counter is read afterwards from the same object.
 */
#include "utils/ContentTransformer.h"

#include <gtest/gtest.h>

#include <optional>

TEST(ContentTransformerTest, AiQueryAndContribution) {
    const kastr text = u"A\u2029\u2029B\n\n\n\nC  \n";
    ContentTransformer query(text);
    EXPECT_EQ(query.toAIQuery(1).result(), u"[1] A\n\n[2] B\n\n[3] C");
    // The paragraphs got 1, 2 and 3, so this is the next free number, not the last one written.
    // Without numbering it stays nullopt, as below.
    EXPECT_EQ(query.getLastParagraphNumber(), 4);

    ContentTransformer contribution(text);
    EXPECT_EQ(contribution.toAIContribution().result(), u"A\n\nB\n\nC");
    EXPECT_EQ(contribution.getLastParagraphNumber(), std::nullopt);
    EXPECT_EQ(ContentTransformer(text).prepareForTransmission().result(), u"A\n\nB\n\nC");
}

TEST(ContentTransformerTest, ParagraphNumbers) {
    struct Case {
        kastr text;
        int start;
        kastr result;
        int last;
    };
    // A separator at the end opens no new paragraph, and a single newline does not split. In the
    // row starting at -1 the first two newlines separate and the third stays with b, after its
    // number: [-1], [0], and 1 is next.
    const Case cases[] = {
        {u"", 7, u"", 7},
        {u"one line", 7, u"[7] one line", 8},
        {u"a\n\n", 1, u"[1] a\n\n", 2},
        {u"a\nb", 1, u"[1] a\nb", 2},
        {u"a\u2029b", 1, u"[1] a\u2029[2] b", 3},
        {u"a\u2029", 1, u"[1] a\u2029", 2},
        {u"a\n\n\nb", -1, u"[-1] a\n\n[0] \nb", 1},
        {u"\u2029", 5, u"[5] \u2029", 6},
    };
    for (const Case& c : cases) {
        ContentTransformer t(c.text);
        EXPECT_EQ(t.addParagraphNumbers(c.start).result(), c.result);
        EXPECT_EQ(t.getLastParagraphNumber(), c.last);
    }
}

TEST(ContentTransformerTest, SingleSteps) {
    EXPECT_EQ(ContentTransformer(u"a \t\r\nb  \n\n  c  ").trimWhitespaceBeforeNewlines().result(),
              u"a\nb\n\n  c  ");
    EXPECT_EQ(ContentTransformer(u"  \nx").trimWhitespaceBeforeNewlines().result(), u"\nx");
    // A CR LF pair becomes one newline and a lone CR becomes one too, so CR CR LF gives two.
    EXPECT_EQ(ContentTransformer(u"a\r\r\nb\rc").normalizeLineEndings().result(), u"a\n\nb\nc");
    EXPECT_EQ(ContentTransformer(u" \t\n a b \u3000\n").trim().result(), u"a b");
    EXPECT_EQ(ContentTransformer(u"  a  ").trimLeadingWhitespace().result(), u"a  ");
    EXPECT_EQ(ContentTransformer(u"  a  ").trimTrailingWhitespace().result(), u"  a");
    // A no-break space is not white space here.
    EXPECT_EQ(ContentTransformer(u"a\u00A0").trim().result(), u"a\u00A0");
    EXPECT_EQ(ContentTransformer(u"\u2029\u2029a\u2029\u2029\u2029")
                  .collapseConsecutiveParagraphs()
                  .result(),
              u"\u2029a\u2029");
    EXPECT_EQ(ContentTransformer(u"a\u2029b").convertParagraphsToNewlines().result(), u"a\n\nb");
    EXPECT_EQ(ContentTransformer(u"a\n\n\nb\n\nc\n\n\n\n\n").collapseMultipleNewlines().result(),
              u"a\n\nb\n\nc\n\n");
    EXPECT_EQ(ContentTransformer(u"x").getLastParagraphNumber(), std::nullopt);
}
