/*
 * Checks how KaDocumentUtils::kadocToDoc turns a KaDocument, a list of UTF-8 text runs with
 * formatting commands, into a Document with char16_t content, paragraph starts and style ranges.
 * Each test builds the runs by hand, converts them and compares the parts that must agree with
 * each other. Starts and ranges count positions in the converted content, after breaks have been
 * collapsed or dropped.
 */
#include "import/rtf/KaDocumentUtils.h"

#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "import/rtf/KaDocument.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using ka::rtf::KaDocument;

namespace {

// Leaves the third argument at its default, which collapses breaks; a test that wants them kept
// calls kadocToDoc itself.
std::shared_ptr<Document> convert(const KaDocument& kadoc) {
    auto doc = std::make_shared<Document>();
    KaDocumentUtils::kadocToDoc(kadoc, doc);
    return doc;
}

std::vector<int> starts(const Document& doc) {
    return doc.getParaStarts();
}

} // namespace

// Two breaks in a row become one paragraph sign, whether line feeds or separate elements. "C" is
// character 6 of the source and moves to 4, and its bold range has to move with it.
TEST(KaDocToDocTest, LoneParagraphSignsAndBreakRunsCollapse) {
    KaDocument kadoc("A\n\nB");
    kadoc.addTextElement("\u2029");
    kadoc.addTextElement("\u2029");
    kadoc.startCommand(COMMAND_BOLD);
    kadoc.addText("C");
    auto doc = convert(kadoc);
    EXPECT_EQ(doc->getContent(), u"A\u2029B\u2029C");
    EXPECT_EQ(starts(*doc), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(doc->getStyles().getStyleRanges(STYLE_BOLD), (std::vector<Range>{Range(4, 1)}));
    EXPECT_TRUE(DocumentUtils::validateParagraphs(*doc));
}

TEST(KaDocToDocTest, KeptBreaksStayOneCharacterEach) {
    KaDocument kadoc("A\n\nB");
    kadoc.addTextElement("\u2029");
    kadoc.addTextElement("\u2029");
    kadoc.startCommand(COMMAND_BOLD);
    kadoc.addText("C");
    auto doc = std::make_shared<Document>();
    KaDocumentUtils::kadocToDoc(kadoc, doc, true);
    EXPECT_EQ(doc->getContent(), u"A\n\nB\u2029\u2029C");
    // Line feeds start no paragraph: the first one runs from 0 through "A\n\nB" and its sign. The
    // second holds just the sign at 5, and "C" starts at 6.
    EXPECT_EQ(starts(*doc), (std::vector<int>{0, 5, 6}));
    EXPECT_EQ(doc->getStyles().getStyleRanges(STYLE_BOLD), (std::vector<Range>{Range(6, 1)}));
    EXPECT_TRUE(DocumentUtils::validateParagraphs(*doc));
}

TEST(KaDocToDocTest, FinalEmptyParagraphDropped) {
    KaDocument kadoc;
    kadoc.startCommand(COMMAND_ITALIC);
    kadoc.addText("x\u2029\n\u2029");
    auto doc = convert(kadoc);
    EXPECT_EQ(doc->getContent(), u"x");
    EXPECT_EQ(doc->getParagraphCount(), 1);
    // The style ends with the content.
    EXPECT_EQ(doc->getStyles().getStyleRanges(STYLE_ITALIC), (std::vector<Range>{Range(0, 1)}));
}

TEST(KaDocToDocTest, StyleMapping) {
    KaDocument kadoc;
    const std::pair<CommandEnum, int> mapping[] = {{COMMAND_BOLD, STYLE_BOLD},
                                                   {COMMAND_ITALIC, STYLE_ITALIC},
                                                   {COMMAND_UNDERLINE, STYLE_UNDERLINE},
                                                   {COMMAND_STRIKETHROUGH, STYLE_STRIKETHROUGH},
                                                   {COMMAND_RESET, 0},
                                                   {COMMAND_NO_UNDERLINE, 0}};
    for (auto [command, style] : mapping) {
        // Clearing the list first gives each run a single command. Six runs of two characters make
        // 12, so run i starts at 2 * i.
        kadoc.resetCommands();
        kadoc.appendCommand(boost::make_shared<ControlCommand>(command));
        kadoc.addText("ab");
    }
    auto doc = convert(kadoc);
    ASSERT_EQ(doc->getContentLength(), 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc->getStyles().getStyle(2 * i), mapping[i].second) << i;
    EXPECT_EQ(doc->getStyles().getStyleRanges(STYLE_EMPHASIS).size(), 0u);
}

TEST(KaDocToDocTest, InvalidUtf8BecomesReplacementCharacter) {
    // The literal is split because "\xE9b" would be read as one hex escape. Both bytes open a
    // longer sequence that never completes, and the second must not swallow the start of the next
    // element.
    KaDocument kadoc("a\xE9"
                     "b\xC3");
    kadoc.addTextElement("\xF0\x9F\x98\x80");
    auto doc = convert(kadoc);
    EXPECT_EQ(doc->getContent(), u"a\uFFFDb\uFFFD\U0001F600");
}

TEST(KaDocToDocTest, NullDocumentChangesNothing) {
    KaDocument kadoc("x");
    EXPECT_NO_THROW(KaDocumentUtils::kadocToDoc(kadoc, nullptr));
}
