/*
 * Runs ContentRemover over listed texts and compares what is left, with the paragraph sign written
 * as '|' to keep the tables readable. Fixed texts and regular expressions are both covered, and
 * both match without regard to case. The two constructor flags decide whether a neighbouring
 * paragraph sign goes too and whether the removals enter the undo history, which is read through
 * the fixture's command stack.
 */
#include "services/ai/ContentRemover.h"

#include "commands/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Units are cut to one byte, so only ASCII text and the paragraph sign survive the conversion.
std::string contentRemoverNarrow(const kastr& text) {
    std::string out;
    for (const char16_t unit : text)
        out += unit == u'\u2029' ? '|' : static_cast<char>(unit);
    return out;
}

kastr contentRemoverWide(const std::string& text) {
    kastr out;
    for (const char c : text)
        out += c == '|' ? u'\u2029' : static_cast<char16_t>(c);
    return out;
}

const std::vector<kastr> kStatusTexts = {u"[Processing response...]", u"[Thinking...]",
                                         u"[Waiting for response...]"};

class ContentRemoverTest : public cmdtest::DocumentFixture {};

TEST_F(ContentRemoverTest, StatusTextsGoWithOneAdjacentParagraphSign) {
    struct Case {
        std::string before;
        std::string after;
    };
    // One sign goes for each status text, so the neighbours stay separated: in "a|[Thinking...]|b"
    // one of the two signs remains. A status text at the very end has no sign behind it and takes
    // the one before it.
    const std::vector<Case> cases = {
        {"Question|[Thinking...]|Answer", "Question|Answer"},
        {"[Waiting for response...]|Next", "Next"},
        {"Ask [Processing response...]", "Ask "},
        {"Ask [THINKING...] more", "Ask  more"},
        {"a|[Thinking...]|b|[thinking...]", "a|b"},
        {"Nothing to remove|here", "Nothing to remove|here"},
    };
    const ContentRemover remover(kStatusTexts, true, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        auto text = listedText(u"T", contentRemoverWide(c.before));
        const size_t steps = stack()->getUndoList().size();
        remover.cleanup(text);
        EXPECT_EQ(contentRemoverNarrow(text->getContent()), c.after);
        EXPECT_EQ(stack()->getUndoList().size(), steps);
    }
}

TEST_F(ContentRemoverTest, WithUndoEachOccurrenceIsAStepAndTheFirstComesBackFirst) {
    auto text = listedText(u"T", contentRemoverWide("x [Thinking...] y [Thinking...] z"));
    ContentRemover remover({u"[Thinking...]"}, false, false);
    remover.cleanup(text);
    EXPECT_EQ(contentRemoverNarrow(text->getContent()), "x  y  z");
    // The last step is undone first and brings back the first occurrence, so cleanup removes from
    // the back to the front. That way a removal does not shift the places still to be handled.
    stack()->undo();
    EXPECT_EQ(contentRemoverNarrow(text->getContent()), "x [Thinking...] y  z");
    stack()->undo();
    EXPECT_EQ(contentRemoverNarrow(text->getContent()), "x [Thinking...] y [Thinking...] z");
}

TEST_F(ContentRemoverTest, PatternsAndTheListsOperations) {
    ContentRemover remover({u"a", u"b", u"a"}, false, true);
    // The list was given "a" twice; one call must leave neither.
    remover.removeContent(u"a");
    EXPECT_EQ(remover.getContents(), (std::vector<kastr>{u"b"}));
    remover.clearContents();
    remover.addContents({u"[x]"});
    remover.addPatterns({u"\\[n\\d+\\]", u"unused"});
    remover.removePattern(u"unused");
    EXPECT_EQ(remover.getPatterns(), (std::vector<kastr>{u"\\[n\\d+\\]"}));
    auto text = listedText(u"T", u"one [N12] two [x] three [n3]");
    remover.cleanup(text);
    EXPECT_EQ(text->getContent(), u"one  two  three ");
}

} // namespace
