/*
 * Feeds Markdown answers to the style processor and checks both the text left once the markup is
 * gone and which characters became bold or italic. Each test passes a plain string to run(), which
 * makes a document of it, processes that in place and reads it back as text plus a string of marks
 * of the same length. The expected pairs come from a hand-written table, from very long runs of
 * markup, and from the cmark command, whose HTML is reduced to the same two strings.
 */
#include "services/ai/MarkdownStyleProcessor.h"

#include "commands/DocumentTestSupport.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// Marks per character: 'b' bold, 'i' italic, 'x' both, '.' plain.
std::string marks(const Document& document) {
    std::string out(static_cast<size_t>(document.getContentLength()), '.');
    // A character that already has a mark turns to 'x', whichever style set it. Two overlapping
    // ranges of one style would therefore show as 'x' too, so "# **Bold** heading" giving only 'b'
    // also checks that the heading and the inner bold do not overlap.
    const auto mark = [&](int style, char own) {
        for (const Range& r : document.getStyles().getStyleRanges(style))
            for (int i = r.getStart(); i < r.getEnd(); ++i)
                out[static_cast<size_t>(i)] = out[static_cast<size_t>(i)] == '.' ? own : 'x';
    };
    mark(STYLE_BOLD, 'b');
    mark(STYLE_ITALIC, 'i');
    return out;
}

// Writes a paragraph separator as '|' and a line feed as '~', one char per UTF-16 unit, so that
// index i in the text and in marks() means the same character.
std::string narrow(const kastr& text) {
    std::string out;
    for (const char16_t unit : text)
        out += unit == u'\u2029' ? '|' : unit == u'\n' ? '~' : static_cast<char>(unit);
    return out;
}

// The inverse of narrow(). Inputs must be ASCII and can't hold a literal '|' or '~', since these
// stand for the breaks.
kastr wide(const std::string& text) {
    kastr out;
    for (const char c : text)
        out += c == '|' ? u'\u2029' : c == '~' ? u'\n' : static_cast<char16_t>(c);
    return out;
}

class MarkdownStyleProcessorTest : public cmdtest::DocumentFixture {
protected:
    /// The content after processing from `start`, and its marks.
    std::pair<std::string, std::string> run(const std::string& input, int start = 0) {
        auto text = listedText(u"T", wide(input));
        // True is expected even when nothing changes, as with "a # b" or a start behind the end.
        EXPECT_TRUE(MarkdownStyleProcessor().process(text, start));
        return {narrow(text->getContent()), marks(*text)};
    }
};

TEST_F(MarkdownStyleProcessorTest, EmphasisHeadingsAndEscapes) {
    struct Case {
        std::string input;
        std::string text;
        std::string marks;
    };
    // An asterisk without a partner stays as text: in "**a*" the closer takes the inner opener,
    // leaving "*a" with only the 'a' italic. Emphasis doesn't cross a line or paragraph break. At
    // most six hashes form a heading marker, so the seventh is bold text, and a marker with no
    // text behind it is kept.
    const std::vector<Case> cases = {
        {"**word**", "word", "bbbb"},
        {"*word*", "word", "iiii"},
        {"***word***", "word", "xxxx"},
        {"**a*", "*a", ".i"},
        {"a * b * c", "a * b * c", "........."},
        {"*a~b*", "*a~b*", "....."},
        {"*a|b*", "*a|b*", "....."},
        {"1*2*3", "123", ".i."},
        {"\\*word\\*", "*word*", "......"},
        {"\\\\*a", "\\*a", "..."},
        {"# Title", "Title", "bbbbb"},
        {"#Title", "Title", "bbbbb"},
        {"   ## Sub", "   Sub", "...bbb"},
        {"####### Seven", "# Seven", "bbbbbbb"},
        {"###", "###", "..."},
        {"## ", "## ", "..."},
        {"a # b", "a # b", "....."},
        {"_word_", "_word_", "......"},
        {"# **Bold** heading", "Bold heading", "bbbbbbbbbbbb"},
        {"x|# H|*y*", "x|H|y", "..b.i"},
        {"**a *b* c**", "a b c", "bbxbb"},
        {"*a **b** c*", "a b c", "iixii"},
        {"**unclosed", "**unclosed", ".........."},
        {"**a **a ", "**a **a ", "........"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto [text, styles] = run(c.input);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(styles, c.marks);
    }
}

// The start is an index into the input before any markup is removed, while the returned text and
// marks cover the whole document: "a*b*" from 1 becomes "ab" with ".i".
TEST_F(MarkdownStyleProcessorTest, OnlyTheAnswerIsProcessedButItsNeighboursCount) {
    // A label before the answer: the escape count starts at the answer, flanking looks across.
    EXPECT_EQ(run("Label: *it*", 7).first, "Label: it");
    EXPECT_EQ(run("\\*x*", 1).first, "\\x");   // the backslash lies before the start
    EXPECT_EQ(run("a*b*", 1).second, ".i");    // "a" counts for flanking
    EXPECT_EQ(run("# not", 1).first, "# not"); // not at a line start
    EXPECT_EQ(run("x", 5).first, "x");         // nothing behind the end
}

TEST_F(MarkdownStyleProcessorTest, PathologicalInputEndsInLinearTime) {
    // Long runs of markup: each must end (the opener search is not quadratic) with its text.
    // The asterisk counts as unescaped; the backslash before it goes at the end.
    const std::string backslashes(10000, '\\');
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of characters.
    EXPECT_TRUE(run(backslashes + "*").first == backslashes.substr(1) + "*");
    const std::string hashes(100000, '#');
    // Six form the marker, the rest is the heading's text.
    EXPECT_TRUE(run(hashes).first == hashes.substr(6));
    // Asterisks pair off in order, first with second, third with fourth, so every other 'a' is
    // italic.
    std::string alternating;
    for (int i = 0; i < 20000; ++i)
        alternating += "*a";
    const auto [text, styles] = run(alternating);
    EXPECT_TRUE(text == std::string(20000, 'a'));
    std::string everyOther;
    for (int i = 0; i < 10000; ++i)
        everyOther += "i.";
    EXPECT_TRUE(styles == everyOther);
    // Each "**" follows a space or the start of the text, so it can open but not close, and
    // nothing is removed.
    std::string unclosed;
    for (int i = 0; i < 20000; ++i)
        unclosed += "**a ";
    EXPECT_TRUE(run(unclosed).first == unclosed);
}

/// Runs the CommonMark reference tool over the inputs (one paragraph each) and returns per
/// input its text and the marks of its <em> and <strong> characters.
std::vector<std::pair<std::string, std::string>>
cmarkRendering(const std::vector<std::string>& inputs, const std::filesystem::path& folder) {
    const auto inputFile = folder / "in.md";
    const auto outputFile = folder / "out.html";
    {
        // The block closes the stream, so the input is fully written before cmark reads it.
        std::ofstream out(inputFile);
        for (const auto& input : inputs)
            out << input << "\n\n";
    }
    const std::string command =
        "cmark < '" + inputFile.string() + "' > '" + outputFile.string() + "'";
    // An empty result tells the caller that the command failed.
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(outputFile);
    std::stringstream html;
    html << in.rdbuf();
    const std::string all = html.str();
    std::vector<std::pair<std::string, std::string>> result;
    size_t at = 0;
    // Results are matched to inputs by order alone, so each input must render as exactly one
    // paragraph.
    while ((at = all.find("<p>", at)) != std::string::npos) {
        const size_t end = all.find("</p>", at);
        const std::string body = all.substr(at + 3, end - at - 3);
        at = end;
        std::string text;
        std::string mark;
        int em = 0;
        int strong = 0;
        for (size_t i = 0; i < body.size();) {
            // Entities such as "&amp;" are not decoded; inputs must avoid characters that HTML
            // escapes.
            const auto tag = [&](const char* name) {
                return body.compare(i, std::strlen(name), name) == 0;
            };
            if (tag("<em>")) {
                ++em;
                i += 4;
            } else if (tag("</em>")) {
                --em;
                i += 5;
            } else if (tag("<strong>")) {
                ++strong;
                i += 8;
            } else if (tag("</strong>")) {
                --strong;
                i += 9;
            } else {
                text += body[i++];
                // Same letters as marks(): "<em>a <strong>b</strong></em>" gives "a b" and "iix".
                mark += em > 0 && strong > 0 ? 'x' : strong > 0 ? 'b' : em > 0 ? 'i' : '.';
            }
        }
        result.emplace_back(text, mark);
    }
    return result;
}

TEST_F(MarkdownStyleProcessorTest, AgreesWithTheReferenceToolOnSimpleEmphasis) {
    // The fixed seed makes a failing line come back on the next run.
    std::mt19937 random(20240917);
    const std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "eps",
                                            "zeta",  "eta",  "theta", "iota",  "kappa"};
    const auto word = [&] { return words[random() % words.size()]; };
    const auto phrase = [&](int count) {
        std::string out = word();
        for (int i = 1; i < count; ++i)
            out += " " + word();
        return out;
    };
    std::vector<std::string> inputs;
    for (int n = 0; n < 300; ++n) {
        std::string line;
        const int parts = 1 + static_cast<int>(random() % 6);
        for (int p = 0; p < parts; ++p) {
            if (!line.empty())
                line += " ";
            const int count = 1 + static_cast<int>(random() % 3);
            // Only asterisk emphasis is generated. Underscores and "#Title" are left out because
            // the table above expects "_word_" to stay and "#Title" to be a heading, where
            // CommonMark decides otherwise.
            switch (random() % 7) {
            case 0:
                line += phrase(count);
                break;
            case 1:
                line += "*" + phrase(count) + "*";
                break;
            case 2:
                line += "**" + phrase(count) + "**";
                break;
            case 3:
                line += "***" + word() + "***";
                break;
            case 4:
                line += "**" + word() + " *" + phrase(count) + "* " + word() + "**";
                break;
            case 5:
                line += "*" + word() + " **" + phrase(count) + "** " + word() + "*";
                break;
            case 6:
                // Here the closing asterisk is followed by punctuation instead of a space or the
                // line's end.
                line += "*" + phrase(count) + "*.";
                break;
            }
        }
        inputs.push_back(line);
    }
    katest::TempDir folder;
    const auto reference = cmarkRendering(inputs, folder.path());
    // Must stop the test on a mismatch, as the loop indexes both vectors with the same i.
    ASSERT_EQ(reference.size(), inputs.size()) << "cmark (scripts/packages.txt) did not run";
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        const auto [text, styles] = run(inputs[i]);
        EXPECT_EQ(text, reference[i].first);
        EXPECT_EQ(styles, reference[i].second);
    }
}

} // namespace
