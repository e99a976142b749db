/*
 * Checks the markup that DocxParagraph produces, from single runs to the order and merging of its
 * properties, and the DocxProperties class that applies the same rules to run properties. Most
 * tests fill a paragraph and compare toString() with an exact string built by run() and wrapped().
 * Properties pass through addProperty(), which parses a fragment, refuses it with
 * std::invalid_argument or merges it into what is there already. The style comes from setStyle()
 * or from the options given at construction.
 */
#include "export/docx/DocxParagraph.h"
#include "export/docx/DocxProperties.h"

#include "common/test_env.h"
#include "data/Code.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

const std::string T = "<w:t xml:space=\"preserve\">";

// props is either a complete w:rPr element or empty when the run should have none. The text has to
// be escaped already.
std::string run(const std::string& props, const std::string& text) {
    return "<w:r>" + props + T + text + "</w:t></w:r>";
}

// Uses a paragraph built without options, whose style is kaStandard.
std::string paragraph(const std::function<void(DocxParagraph&)>& fill) {
    DocxParagraph p;
    fill(p);
    return p.toString();
}

std::string wrapped(const std::string& runs, const std::string& style = "kaStandard") {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + runs + "</w:p>";
}

} // namespace

// Flag 0x01 is bold, 0x02 italic, 0x04 and 0x08 together strike and underline, 0x10 and 0x20 the
// two shadings, and 0x40 the emphasis style with its colour. With 0x7F both shadings are asked for
// and the one of 0x20, E9F1F5, wins. Flag 0x80 matches none of them but is not zero, so an empty
// w:rPr element is written; with flags 0 the element is left out.
TEST(DocxParagraphTest, RunMarkup) {
    struct Case {
        const char* name;
        std::function<void(DocxParagraph&)> fill;
        // Only what follows the paragraph properties; wrapped() adds the rest.
        std::string runs;
    } cases[] = {
        {"escaping, no run properties", [](DocxParagraph& p) { p.appendText("a<b & 'c'", 0); },
         run("", "a&lt;b &amp; 'c'")},
        {"emphasis: the style first, its colour after the toggles",
         [](DocxParagraph& p) { p.appendText("x", 0x40 | 0x01); },
         run("<w:rPr><w:rStyle w:val=\"kaAIEmphasisChar\"/><w:b/><w:color w:val=\"0080C0\"/>"
             "</w:rPr>",
             "x")},
        {"all flags in the schema's order", [](DocxParagraph& p) { p.appendText("x", 0x7F); },
         run("<w:rPr><w:rStyle w:val=\"kaAIEmphasisChar\"/><w:b/><w:i/><w:strike/>"
             "<w:color w:val=\"0080C0\"/><w:u w:val=\"single\"/>"
             "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"E9F1F5\"/></w:rPr>",
             "x")},
        {"comment shading", [](DocxParagraph& p) { p.appendText("x", 0x10 | 0x08 | 0x04); },
         run("<w:rPr><w:strike/><w:u w:val=\"single\"/>"
             "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F6F6F0\"/></w:rPr>",
             "x")},
        {"AI comment shading", [](DocxParagraph& p) { p.appendText("x", 0x20); },
         run("<w:rPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"E9F1F5\"/></w:rPr>", "x")},
        {"flag 0x80 selects no property", [](DocxParagraph& p) { p.appendText("x", 0x80); },
         run("<w:rPr/>", "x")},
        {"empty text", [](DocxParagraph& p) { p.appendText("", 0); }, run("", "")},
        {"character style", [](DocxParagraph& p) { p.appendTextWithCharStyle("AI", "kaX"); },
         run("<w:rPr><w:rStyle w:val=\"kaX\"/></w:rPr>", "AI")},
        {"empty character style", [](DocxParagraph& p) { p.appendTextWithCharStyle("AI", ""); },
         run("", "AI")},
        {"coloured text with no foreground",
         [](DocxParagraph& p) { p.appendColoredText(" ", CoreColour(), CoreColour(255, 0, 128)); },
         run("<w:rPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FF0080\"/></w:rPr>", " ")},
        {"coloured text with a foreground",
         [](DocxParagraph& p) {
             // The foreground goes into w:color as hex digits, 1, 2, 3 as 010203. The case before
             // has no foreground and gets auto.
             p.appendColoredText("y", CoreColour(1, 2, 3), CoreColour(0, 0, 0));
         },
         run("<w:rPr><w:shd w:val=\"clear\" w:color=\"010203\" w:fill=\"000000\"/></w:rPr>", "y")},
        {"breaks and tab",
         [](DocxParagraph& p) {
             // Each of the three gets a run of its own.
             p.addLineBreak();
             p.addTab();
             p.addPageBreak();
         },
         "<w:r><w:br/></w:r><w:r><w:tab/></w:r><w:r><w:br w:type=\"page\"/></w:r>"},
        {"characters XML forbids are dropped",
         [](DocxParagraph& p) {
             // Dropped are two control characters, U+FFFE (EF BF BE) and the byte FF, which cannot
             // occur in UTF-8; the tab is allowed and stays. The literal is split so that the
             // letters b, c and e are not read as digits of the escapes before them.
             p.appendText("a\x01"
                          "b\x0B"
                          "c\td\xEF\xBF\xBE"
                          "e\xFF",
                          0);
         },
         run("", "abc\tde")},
        {"quotes and entities escaped again", [](DocxParagraph& p) { p.appendText("\"&lt;\"", 0); },
         run("", "\"&amp;lt;\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paragraph(c.fill), wrapped(c.runs)) << c.name;
}

TEST(DocxParagraphTest, EveryParagraphIsWellFormed) {
    DocxParagraph p;
    // Mixes characters that need escaping, a forbidden control character and UTF-8 sequences of
    // two and four bytes, with all the flags that select a property.
    p.appendText("<&>\"'\x02\xC3\xA9\xF0\x9F\x98\x80", 0x7F);
    p.addProperty(
        "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"7\"/></w:numPr><w:jc w:val=\"left\"/>");
    // The outer element declares the prefix w, which the paragraph's own markup uses without
    // declaring it.
    const std::string xml = "<root xmlns:w=\"w\">" + p.toString() + "</root>";
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    const auto* t =
        doc.RootElement()->FirstChildElement("w:p")->FirstChildElement("w:r")->FirstChildElement(
            "w:t");
    ASSERT_NE(t, nullptr);
    // The parser turns the entities back into characters, so the text equals the input except for
    // the dropped \x02.
    EXPECT_STREQ(t->GetText(), "<&>\"'\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(DocxParagraphTest, PropertiesStyleAndEmptiness) {
    DocxParagraph p;
    EXPECT_EQ(p.toString(), "<w:p><w:pPr><w:pStyle w:val=\"kaStandard\"/></w:pPr></w:p>");
    p.setStyle("kaHeading1");
    p.addProperty("<w:jc w:val=\"center\"/>");
    // Only content counts here: a style and properties leave the paragraph empty.
    EXPECT_TRUE(p.isEmpty());
    // One fragment is cut off and the other closes the wrong element. Neither leaves a trace in
    // the markup compared below.
    EXPECT_THROW(p.addProperty("<w:jc"), std::invalid_argument);
    EXPECT_THROW(p.addProperty("<a></b>"), std::invalid_argument);
    p.addLineBreak();
    EXPECT_FALSE(p.isEmpty());
    EXPECT_EQ(p.toString(), "<w:p><w:pPr><w:pStyle w:val=\"kaHeading1\"/><w:jc w:val=\"center\"/>"
                            "</w:pPr><w:r><w:br/></w:r></w:p>");
    // A copy holds the same markup and grows on its own.
    DocxParagraph copy(p);
    copy.addTab();
    // The tab went only into the copy, so the two must differ now.
    EXPECT_NE(copy.toString(), p.toString());
    DocxParagraph assigned;
    assigned = copy;
    EXPECT_EQ(assigned.toString(), copy.toString());
    // The text element alone, escaped but without a run around it.
    EXPECT_EQ(DocxParagraph::getTextElement("a&b"), T + "a&amp;b</w:t>");
}

// Fragments are parsed once per thread and then remembered: a repeated fragment is merged into
// the element there already, and a malformed one is refused every time, also after a
// well-formed one of the same start.
TEST(DocxParagraphTest, RepeatedPropertiesAreMergedAndBadOnesAlwaysRefused) {
    DocxParagraph p;
    // The second round meets fragments that were seen before, both the accepted one and the two
    // refused ones.
    for (int i = 0; i < 2; ++i) {
        p.addProperty("<w:keepNext/>");
        // This and the next fragment begin like the valid one, so a match on the beginning alone
        // would wrongly let them through.
        EXPECT_THROW(p.addProperty("<w:keepNext>"), std::invalid_argument);
        EXPECT_THROW(p.addProperty("<w:keepNext/><"), std::invalid_argument);
    }
    EXPECT_EQ(p.toString(), "<w:p><w:pPr><w:pStyle w:val=\"kaStandard\"/><w:keepNext/>"
                            "</w:pPr></w:p>");
}

// Paragraph properties come out in the schema's sequence whatever order they were added in,
// with one element per property; what is no paragraph property is refused and adds nothing.
TEST(DocxParagraphTest, PropertiesInTheSchemasOrder) {
    // The border fragment for the first case, which adds it between two others.
    const std::string bar = "<w:pBdr><w:left w:val=\"single\" w:sz=\"36\" w:space=\"6\" "
                            "w:color=\"FF0000\"/></w:pBdr>";
    struct Case {
        const char* name;
        // Added one after the other in this order, which decides the values but not the sequence
        // of the output.
        std::vector<std::string> added;
        std::string expected;
    } cases[] = {
        {"indentation after the border",
         {"<w:ind w:left=\"400\" />", bar, "<w:keepNext/>"},
         "<w:keepNext/><w:pBdr><w:left w:val=\"single\" w:sz=\"36\" w:space=\"6\" "
         "w:color=\"FF0000\"/></w:pBdr><w:ind w:left=\"400\"/>"},
        {"border sides top, left, bottom, right",
         {"<w:pBdr>\n  <w:top w:val=\"single\"/>\n  <w:bottom w:val=\"single\"/>\n"
          "  <w:left w:val=\"double\"/>\n  <w:right w:val=\"single\"/>\n</w:pBdr>"},
         "<w:pBdr><w:top w:val=\"single\"/><w:left w:val=\"double\"/><w:bottom w:val=\"single\"/>"
         "<w:right w:val=\"single\"/></w:pBdr>"},
        {"two spacing requests become one element",
         {"<w:spacing w:after=\"60\"/>", "<w:spacing w:before=\"0\" w:after=\"0\"/>",
          "<w:spacing w:after=\"60\"/>"},
         "<w:spacing w:after=\"60\" w:before=\"0\"/>"},
        {"border sides merged into one border",
         {"<w:pBdr><w:left w:val=\"single\"/></w:pBdr>",
          "<w:pBdr><w:top w:val=\"nil\"/><w:left w:color=\"00FF00\"/></w:pBdr>"},
         "<w:pBdr><w:top w:val=\"nil\"/><w:left w:val=\"single\" w:color=\"00FF00\"/></w:pBdr>"},
        {"several elements in one fragment, tab stops kept in their order",
         {"<w:jc w:val=\"center\"/><w:tabs><w:tab w:val=\"right\" w:pos=\"900\"/>"
          "<w:tab w:val=\"left\" w:pos=\"100\"/></w:tabs><w:keepLines/>"},
         "<w:keepLines/><w:tabs><w:tab w:val=\"right\" w:pos=\"900\"/>"
         "<w:tab w:val=\"left\" w:pos=\"100\"/></w:tabs><w:jc w:val=\"center\"/>"},
        {"the paragraph mark's run properties last, in their own order",
         {"<w:rPr><w:u w:val=\"single\"/><w:b/></w:rPr>", "<w:jc w:val=\"both\"/>"},
         "<w:jc w:val=\"both\"/><w:rPr><w:b/><w:u w:val=\"single\"/></w:rPr>"},
        {"values escaped again",
         {"<w:divId w:val=\"&quot;&amp;&lt;\"/>"},
         "<w:divId w:val=\"&quot;&amp;&lt;\"/>"},
    };
    // When an element is added again, its attributes are merged: a later value replaces the
    // earlier one, and the attribute keeps its place. In the spacing case w:after goes from 60 to
    // 0 and back to 60, and w:before="0" from the second fragment remains, behind w:after.
    for (const auto& c : cases) {
        DocxParagraph p;
        p.setStyle("S");
        for (const auto& xml : c.added)
            p.addProperty(xml);
        // The style stands first, before whatever was added.
        EXPECT_EQ(p.toString(),
                  "<w:p><w:pPr><w:pStyle w:val=\"S\"/>" + c.expected + "</w:pPr></w:p>")
            << c.name;
    }
    // One paragraph takes all the refused fragments, so the comparison after the loop shows that
    // none of them left anything behind.
    DocxParagraph refused;
    // In order: a run property, a valid element followed by the style, an element that is no
    // border side, text where none belongs, and an unknown prefix. The second shows that a
    // fragment is taken whole or not at all, since its w:keepNext is missing from the result.
    for (const char* xml : {"<w:color w:val=\"FF0000\"/>", "<w:keepNext/><w:pStyle w:val=\"X\"/>",
                            "<w:pBdr><w:ind/></w:pBdr>", "<w:jc>text</w:jc>", "<x:jc/>"})
        EXPECT_THROW(refused.addProperty(xml), std::invalid_argument) << xml;
    EXPECT_EQ(refused.toString(), "<w:p><w:pPr><w:pStyle w:val=\"kaStandard\"/></w:pPr></w:p>");

    // Run properties go through the same rules.
    DocxProperties run(DocxProperties::Kind::RUN);
    // Set in the order underline, colour, bold, which is not the order of the output.
    run.set("w:u", {{"w:val", "single"}}).set("w:color", {{"w:val", "0080C0"}}).set("w:b");
    // The second w:b adds its attribute to the one already set, so bold appears once, with
    // w:val="1".
    run.addXml("<w:strike/><w:rStyle w:val=\"kaX\"/><w:b w:val=\"1\"/>");
    EXPECT_EQ(run.toString(), "<w:rStyle w:val=\"kaX\"/><w:b w:val=\"1\"/><w:strike/>"
                              "<w:color w:val=\"0080C0\"/><w:u w:val=\"single\"/>");
    // Alignment and keep-with-next belong to paragraphs, so the kind given at construction decides
    // what is accepted.
    EXPECT_THROW(run.set("w:jc"), std::invalid_argument);
    EXPECT_THROW(run.addXml("<w:keepNext/>"), std::invalid_argument);
}

TEST(DocxParagraphTest, CodeLabel) {
    auto code = std::make_shared<Code>(u"Alpha", nullptr);
    code->setColour(CoreColour(255, 204, 0));
    DocxParagraph p;
    p.appendCode(code);
    // A code label is two runs: a blank shaded in the code's colour, 255, 204, 0 as FFCC00, and
    // then the name with a blank on each side on grey.
    EXPECT_EQ(
        p.toString(),
        wrapped(
            run("<w:rPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFCC00\"/></w:rPr>", " ") +
            run("<w:rPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"5E5E5E\"/></w:rPr>",
                " Alpha ")));
}

TEST(DocxParagraphTest, MonospacedPreferenceChoosesTheDefaultStyle) {
    katest::TempDir dir;
    // Kept to be put back at the end. The checks in this test are EXPECTs, which go on after a
    // failure, so the last two lines are still reached.
    PreferenceManager* previous = mainPrefs;
    mainPrefs = new PreferenceManager(wxString::FromUTF8((dir / "prefs.pref").string()));
    mainPrefs->Add(PREFID_TEXT_AS_MONO, false, true);
    mainPrefs->Add(PREFID_TEXT_IN_FIXED_WIDTH, false, true);
    // The switches are read at this moment; the two paragraphs below read them again after each
    // change.
    DocxParagraph standard(DocxOptions::fromPreferences());
    mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, true);
    DocxParagraph mono(DocxOptions::fromPreferences());
    // Switched off again so that the next paragraph owes its style to the fixed-width switch
    // alone.
    mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, false);
    mainPrefs->ChangePref(PREFID_TEXT_IN_FIXED_WIDTH, true);
    DocxParagraph fixed(DocxOptions::fromPreferences());
    EXPECT_EQ(standard.getStyle(), "kaStandard");
    EXPECT_EQ(mono.getStyle(), "kaMono");
    EXPECT_EQ(fixed.getStyle(), "kaMono");
    // A copy keeps the style of its source whatever the preference says now.
    mainPrefs->ChangePref(PREFID_TEXT_IN_FIXED_WIDTH, false);
    // Both switches are off by now, so a style chosen anew would be kaStandard.
    EXPECT_EQ(DocxParagraph(mono).getStyle(), "kaMono");
    // Done while the temporary folder still exists, as dir is destroyed only at the end of the
    // test.
    delete mainPrefs;
    mainPrefs = previous;
}
