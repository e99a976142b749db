/*
 * Feeds HTML strings to HtmlSanitizer::sanitize and compares the result with what should survive.
 * Small inputs sit in a table with their exact output, one row per rule. Large inputs are built in
 * loops and checked by properties instead: a prefix, a marker that must be gone, a count, or the
 * text left once wrapper divs are taken out. Those divs matter throughout: long input comes back
 * as several blocks in <div>, so a test that wants the plain content has to strip them first. A
 * last test covers escapeText, which escapes a string rather than filtering it.
 */
#include "gui/HtmlSanitizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SanitizeCase {
    // Streamed into the failure message, since the loop over the table shares one EXPECT_EQ and
    // its line number would not tell which row failed.
    const char* what;
    std::string html;
    std::string expected;
};

TEST(HtmlSanitizerTest, KeepsOnlyHarmlessMarkupAndAllText) {
    // Rows compare exact strings, so they also pin the normal form of the output: <br/> becomes
    // <br>, tag names become lower case, and attribute values get double quotes, as in colspan=2
    // to colspan="2". An omitted </li> is not added. The plain text rows have no <div> around
    // them, unlike the long inputs further down.
    const std::vector<SanitizeCase> cases = {
        {"plain text", "Hello", "Hello"},
        {"paragraphs and line breaks", "<p>one</p><p>two<br>three<br/>four</p>",
         "<p>one</p><p>two<br>three<br>four</p>"},
        {"emphasis and headings", "<h3>T</h3><b>b</b><i>i</i><em>e</em><strong>s</strong><u>u</u>",
         "<h3>T</h3><b>b</b><i>i</i><em>e</em><strong>s</strong><u>u</u>"},
        {"lists", "<ul><li>a</li><li>b</ul><ol><li>c</ol>",
         "<ul><li>a</li><li>b</ul><ol><li>c</ol>"},
        {"tables keep spans only",
         "<table border=9 onclick=x><tr><td colspan=2 style=x>a</td>"
         "<th rowspan=\"3\" width=1>b</th></tr></table>",
         "<table><tr><td colspan=\"2\">a</td><th rowspan=\"3\">b</th></tr></table>"},
        {"script removed with its content", "a<script>alert('x<y')</script>b", "ab"},
        {"style removed with its content", "<style>p{color:red}</style><p>x</p>", "<p>x</p>"},
        {"head and title removed", "<html><head><title>T</title></head><body>x</body></html>", "x"},
        {"frames and objects removed", "<iframe src=\"https://x\">f</iframe><object>o</object>y",
         "y"},
        {"event and style attributes dropped", "<p onclick=\"steal()\" style=\"x\">t</p>",
         "<p>t</p>"},
        {"https link kept", "<a href=\"https://example.org/a?b=1&amp;c=2\">k</a>",
         "<a href=\"https://example.org/a?b=1&amp;c=2\">k</a>"},
        {"mailto link kept", "<a href='mailto:x@example.org' target=_blank>m</a>",
         "<a href=\"mailto:x@example.org\">m</a>"},
        {"javascript link made inert", "<a href=\"javascript:alert(1)\">k</a>", "k"},
        {"entity-hidden javascript link made inert", "<a href=\"&#106;avascript:alert(1)\">k</a>",
         "k"},
        {"file and plain http links made inert",
         "<a href=\"file:///etc/passwd\">f</a><a href=\"http://x\">h</a><a href=\"#top\">t</a>",
         "fht"},
        {"a link address with a blank inside made inert", "<a href=\"https://x y\">k</a>", "k"},
        {"images and other tags dropped, text kept",
         "<img src=\"file:///etc/x\"><span class=c><font color=red>t</font></span><hr>", "t"},
        {"entities and non-ASCII text kept", "&lt;b&gt; &amp; &quot;Grüße&quot; &nbsp;€ 日本",
         "&lt;b&gt; &amp; &quot;Grüße&quot; \u00a0€ 日本"},
        {"escaped markup stays text", "&lt;script&gt;x&lt;/script&gt;",
         "&lt;script&gt;x&lt;/script&gt;"},
        {"nested tags", "<p><b><i><a href=\"https://x\">deep</a></i></b></p>",
         "<p><b><i><a href=\"https://x\">deep</a></i></b></p>"},
        {"unclosed emphasis does not run on", "<b>bold<p>next", "bold<p>next"},
        {"unclosed paragraphs stay", "<p>one<p>two", "<p>one<p>two"},
        {"stray end tags dropped", "</b>x</p>", "x"},
        {"comments dropped", "a<!-- <script>x</script> -->b", "ab"},
        {"capital tag names", "<P>x</P><SCRIPT>y</SCRIPT>", "<p>x</p>"},
        {"invalid UTF-8 becomes a replacement character",
         "a\xff"
         "b\xc3",
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"},
    };
    for (const SanitizeCase& c : cases)
        EXPECT_EQ(HtmlSanitizer::sanitize(c.html), c.expected) << c.what;
}

TEST(HtmlSanitizerTest, MarkupTooDeepForTheParserBecomesPlainText) {
    // Nests 100000 <b> elements. The test does not fix the exact fallback text, only that no '<'
    // is left and that the x from the middle is still there.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    // The script sits at the deepest point, so a fallback that kept tags from the innermost part
    // would show up as a '<' in the output.
    deep += "x<script>y</script>";
    for (int i = 0; i < 100000; ++i)
        deep += "</b>";
    const std::string out = HtmlSanitizer::sanitize(deep);
    EXPECT_EQ(out.find('<'), std::string::npos);
    EXPECT_NE(out.find('x'), std::string::npos);

    // Many flat or unclosed tags are no nesting.
    std::string flat;
    // Each round leaves one <i> open, 50000 in the end. They must not count as depth, or this
    // input would take the plain text path and lose its <br> and <b> as well.
    for (int i = 0; i < 50000; ++i)
        flat += "<br><b>w</b><i>";
    const std::string flatOut = HtmlSanitizer::sanitize(flat);
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the whole string. The prefix shows two rounds joined directly, with the unclosed <i>
    // between them dropped.
    EXPECT_EQ(flatOut.rfind("<div><br><b>w</b><br><b>w</b>", 0), 0u) << flatOut.substr(0, 40);
    EXPECT_EQ(flatOut.find("<i>"), std::string::npos);

    // A long page is parsed in pieces, each in a block of its own; nothing is lost.
    std::string page;
    // The paragraphs are numbered, so a lost, doubled or reordered one changes the final
    // comparison with the input.
    for (int i = 0; i < 3000; ++i)
        page += "<p>p" + std::to_string(i) + "</p>";
    const std::string pageOut = HtmlSanitizer::sanitize(page);
    EXPECT_EQ(pageOut.rfind("<div><p>p0</p>", 0), 0u);
    // A closing div directly followed by an opening one proves that there are at least two pieces
    // and that the cut fell between paragraphs, not inside one.
    EXPECT_NE(pageOut.find("</div><div><p>"), std::string::npos);
    EXPECT_NE(pageOut.find("<p>p2999</p></div>"), std::string::npos);
    std::string unwrapped = pageOut;
    // The input has no div of its own, so removing the wrappers must give back the input
    // unchanged. The loop variable is a std::string because erase needs the tag's length.
    for (const std::string tag : {"<div>", "</div>"}) {
        for (auto at = unwrapped.find(tag); at != std::string::npos; at = unwrapped.find(tag))
            unwrapped.erase(at, tag.size());
    }
    EXPECT_EQ(unwrapped, page);
}

TEST(HtmlSanitizerTest, LargeBodiesAreSanitisedWhole) {
    // Bodies of 1 and 10 MB, parsed in pieces: every piece is cleaned and none is lost. (How
    // long they take is the benchmarks' concern; a parse that never ends fails by the test's
    // time limit.)
    const std::string paragraph =
        "<p onclick=x>Paragraph with <b>bold</b>, <a href=\"https://ex.org\">a link</a> "
        "&amp; <span style=x>Ümlaute</span>.<script>bad()</script></p>";
    std::string body;
    std::size_t paragraphs = 0;
    // The size is tested before each append, so the body ends at the first length of at least
    // 1000000 bytes and paragraphs holds the exact number appended.
    for (; body.size() < 1000000; ++paragraphs)
        body += paragraph;
    const std::string out = HtmlSanitizer::sanitize(body);
    EXPECT_EQ(out.find("script"), std::string::npos);
    EXPECT_EQ(out.find("onclick"), std::string::npos);
    EXPECT_EQ(out.find("span"), std::string::npos);
    std::size_t kept = 0;
    // Each paragraph contains this word once, inside a span that is dropped, so the count shows
    // both that no paragraph is lost and that text outlives its removed tag.
    for (auto at = out.find("Ümlaute"); at != std::string::npos; at = out.find("Ümlaute", at + 1))
        ++kept;
    EXPECT_EQ(kept, paragraphs);

    const std::string block = "<div><p>text <i>x</i></p></div>";
    std::string huge;
    std::size_t blocks = 0;
    for (; huge.size() < 10000000; ++blocks)
        huge += block;
    const std::string hugeOut = HtmlSanitizer::sanitize(huge);
    // Divs are no markup that is kept: those left are the pieces' own blocks.
    std::string unwrapped;
    // Copies in one pass instead of erasing in place as above: every erase moves the rest of the
    // string, which would be slow on megabytes.
    unwrapped.reserve(hugeOut.size());
    for (std::size_t at = 0; at < hugeOut.size();) {
        // compare shortens the range at the end of the string, so looking 5 or 6 characters ahead
        // is fine even on the last character.
        if (hugeOut.compare(at, 5, "<div>") == 0)
            at += 5;
        else if (hugeOut.compare(at, 6, "</div>") == 0)
            at += 6;
        else
            unwrapped += hugeOut[at++];
    }
    std::string expected;
    // 20 is the length of "<p>text <i>x</i></p>", so the string is allocated once.
    expected.reserve(blocks * 20);
    for (std::size_t i = 0; i < blocks; ++i)
        expected += "<p>text <i>x</i></p>";
    // Compares inside EXPECT_TRUE because EXPECT_EQ would print both strings, megabytes each, on a
    // failure.
    EXPECT_TRUE(unwrapped == expected) << unwrapped.substr(0, 80);
}

TEST(HtmlSanitizerTest, EscapeTextEscapesMarkupCharacters) {
    EXPECT_EQ(HtmlSanitizer::escapeText("<b>\"Tom & Jerry\"</b> ü"),
              "&lt;b&gt;&quot;Tom &amp; Jerry&quot;&lt;/b&gt; ü");
}

} // namespace
