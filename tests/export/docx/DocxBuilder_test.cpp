/*
 * Feeds DocxBuilder small documents and compares the results: the body markup, the style names of
 * the paragraphs, the written package and the package checksum. Expected markup is put together by
 * para() and docxBuilderRun() and compared character by character, so attribute order and empty
 * elements count. Written packages go to katest::docxCheck, whose status and text output are then
 * examined. Tests of the monospaced styles swap the global mainPrefs through MonoPrefs, which has
 * to be alive when DocxOptions::fromPreferences() reads the switches.
 */
#include "export/docx/DocxBuilder.h"

#include "common/test_env.h"
#include "docx_test_tools.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"
#include "utils/TempFolder.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The preserve attribute keeps blanks at the ends of a text, which a word processor may otherwise
// drop.
const std::string PRESERVED_TEXT_START = "<w:t xml:space=\"preserve\">";

// Both arguments go in as they are, so runs must already be finished markup. Without runs the
// result is a paragraph that holds its style and nothing else.
std::string para(const std::string& style, const std::string& runs = "") {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + runs + "</w:p>";
}

// The expected run for text added with no flags: it has no w:rPr element at all. The text must be
// given in its escaped form.
std::string docxBuilderRun(const std::string& text) {
    return "<w:r>" + PRESERVED_TEXT_START + text + "</w:t></w:r>";
}

/// Sets the three monospace switches for the life of the object.
class MonoPrefs {
public:
    // The old pointer is saved before the body replaces it. Objects of this class have to end in
    // the reverse order of their creation, or the wrong manager is put back.
    MonoPrefs(bool fixedWidth, bool textMono, bool commentMono) : previous_(mainPrefs) {
        mainPrefs = new PreferenceManager(wxString::FromUTF8((dir_ / "prefs.pref").string()));
        mainPrefs->Add(PREFID_TEXT_IN_FIXED_WIDTH, fixedWidth, true);
        mainPrefs->Add(PREFID_TEXT_AS_MONO, textMono, true);
        mainPrefs->Add(PREFID_COMMENT_AS_MONO, commentMono, true);
    }
    // Members are destroyed after this body, so the folder of the preference file still exists
    // while the manager is deleted.
    ~MonoPrefs() {
        delete mainPrefs;
        mainPrefs = previous_;
    }

private:
    katest::TempDir dir_;
    PreferenceManager* previous_;
};

} // namespace

// Heading levels are held within 1 to 4: 0 gives kaberschrift1, while 5 and 200 give
// kaberschrift4. The other cases fix what happens to the current paragraph, for example that a
// title changes the style of the open paragraph, adds its run there and leaves a new kaStandard
// paragraph open.
TEST(DocxBuilderTest, ParagraphsAndHeadings) {
    struct Case {
        const char* name;
        std::function<void(DocxBuilder&)> fill;
        std::string body;
    } cases[] = {
        {"an empty builder ignores operations on the current paragraph",
         [](DocxBuilder& b) {
             // No paragraph is open here, so each call has to cope with a missing one, and addCode
             // with a null code as well.
             b.addText("x").newLine().addTab().addCode(nullptr).addParagraphProperty("<w:jc/>");
             b.removeLastParagraph();
         },
         ""},
        {"empty text adds no run", [](DocxBuilder& b) { b.newStandardParagraph().addText(""); },
         para("kaStandard")},
        {"heading 0 is level 1", [](DocxBuilder& b) { b.insertHeading("x", 0); },
         para("kaberschrift1", docxBuilderRun("x"))},
        {"heading 4", [](DocxBuilder& b) { b.insertHeading("x", 4); },
         para("kaberschrift4", docxBuilderRun("x"))},
        {"heading 5 is level 4", [](DocxBuilder& b) { b.insertHeading("x", 5); },
         para("kaberschrift4", docxBuilderRun("x"))},
        {"heading 200 is level 4, an empty heading keeps its run",
         [](DocxBuilder& b) { b.insertHeading("", 200); },
         para("kaberschrift4", docxBuilderRun(""))},
        {"title joins the current paragraph and opens a new one",
         [](DocxBuilder& b) { b.newStandardParagraph().addText("B").insertTitle("A"); },
         para("Titel", docxBuilderRun("B") + docxBuilderRun("A")) + para("kaStandard")},
        {"subtitle on an empty builder", [](DocxBuilder& b) { b.insertSubtitle("S"); },
         para("Untertitel", docxBuilderRun("S")) + para("kaStandard")},
        {"escaping and characters XML forbids",
         [](DocxBuilder& b) {
             // The literal is split because a hex escape takes in every hex digit that follows:
             // written in one piece, \x0Bb would be the single character 0xBB.
             b.newStandardParagraph().addText("a<&>\x01\x0B"
                                              "b");
         },
         para("kaStandard", docxBuilderRun("a&lt;&amp;&gt;b"))},
        {"emphasis first, then bold",
         [](DocxBuilder& b) { b.newStandardParagraph().addText("x", 0x41); },
         para("kaStandard", "<w:r><w:rPr><w:rStyle w:val=\"kaAIEmphasisChar\"/><w:b/><w:color "
                            "w:val=\"0080C0\"/></w:rPr>" +
                                PRESERVED_TEXT_START + "x</w:t></w:r>")},
        {"flag 0x80", [](DocxBuilder& b) { b.newStandardParagraph().addText("x", 0x80); },
         para("kaStandard", "<w:r><w:rPr/>" + PRESERVED_TEXT_START + "x</w:t></w:r>")},
        {"selection, style and removal",
         [](DocxBuilder& b) {
             // Three paragraphs are opened and the last is removed again, which leaves kaAuswahl
             // with its run and an empty kaLabel.
             b.newSelectionParagraph().addText("s").newStyleParagraph("kaLabel");
             b.newStandardParagraph();
             b.removeLastParagraph();
         },
         para("kaAuswahl", docxBuilderRun("s")) + para("kaLabel")},
        {"paragraph properties after the style",
         [](DocxBuilder& b) {
             b.newStandardParagraph().addParagraphProperty("<w:jc w:val=\"right\"/>");
         },
         "<w:p><w:pPr><w:pStyle w:val=\"kaStandard\"/><w:jc w:val=\"right\"/></w:pPr></w:p>"},
    };
    // Each case gets a builder of its own, so no paragraph carries over into the next one.
    for (const auto& c : cases) {
        DocxBuilder builder;
        c.fill(builder);
        builder.buildDocumentXml();
        EXPECT_EQ(builder.getDocumentBody(), c.body) << c.name;
    }
}

// isParaEmpty() has three answers: no value without a paragraph, true for one without content,
// false once something was added.
TEST(DocxBuilderTest, EmptinessAndBadProperties) {
    DocxBuilder builder;
    EXPECT_FALSE(builder.isParaEmpty().has_value());
    // Empty text adds no run, so the paragraph still counts as empty.
    builder.newStandardParagraph().addText("");
    EXPECT_EQ(builder.isParaEmpty(), std::optional<bool>(true));
    // A line break alone is content, though it holds no text.
    builder.newLine();
    EXPECT_EQ(builder.isParaEmpty(), std::optional<bool>(false));
    // The unclosed element is refused with an exception, and the document compared below shows
    // that nothing of it was kept.
    EXPECT_THROW(builder.addParagraphProperty("<w:jc>"), std::invalid_argument);
    const std::string document = builder.documentXml();
    EXPECT_EQ(document, DocxBuilder::documentIntro +
                            "<w:p><w:pPr><w:pStyle w:val=\"kaStandard\"/>"
                            "</w:pPr><w:r><w:br/></w:r></w:p>" +
                            DocxBuilder::documentOutro);
    // A copy owns its paragraphs.
    DocxBuilder copy = builder;
    copy.removeLastParagraph();
    // One paragraph is right here: newLine() put a break into the open paragraph and did not start
    // another.
    EXPECT_EQ(builder.getParagraphs().size(), 1u);
    EXPECT_TRUE(copy.getParagraphs().empty());
}

// The text switch moves only the standard paragraph to its monospaced style, and the comment
// switch moves the comment, memo, AI memo and AI impulse paragraphs. The fixed-width switch does
// both, and the selection paragraph stays kaAuswahl throughout.
TEST(DocxBuilderTest, FixedWidthSwitchesChooseTheStyles) {
    struct Case {
        bool fixedWidth, textMono, commentMono;
        const char *standard, *comment, *memo, *aiMemo, *impulse;
    } cases[] = {
        {false, false, false, "kaStandard", "kaKommentar", "kaMemo", "kaAICommentMemo",
         "kaAIImpulse"},
        {false, true, false, "kaMono", "kaKommentar", "kaMemo", "kaAICommentMemo", "kaAIImpulse"},
        {false, false, true, "kaStandard", "kaMonoKommentar", "kaMonoMemo", "kaMonoAICommentMemo",
         "kaMonoAIImpulse"},
        {true, false, false, "kaMono", "kaMonoKommentar", "kaMonoMemo", "kaMonoAICommentMemo",
         "kaMonoAIImpulse"},
    };
    for (const auto& c : cases) {
        // Must come before the builder, whose options are read from the mainPrefs installed here.
        MonoPrefs prefs(c.fixedWidth, c.textMono, c.commentMono);
        DocxBuilder builder(DocxOptions::fromPreferences());
        builder.newStandardParagraph().newCommentParagraph().newMemoParagraph();
        builder.newAICommentMemoParagraph().newAIImpulseParagraph().newSelectionParagraph();
        std::vector<std::string> styles;
        for (const auto& paragraph : builder.getParagraphs())
            styles.push_back(paragraph.getStyle());
        // The parentheses around the vector are needed: the preprocessor would take the commas
        // inside the braces as separators of macro arguments.
        EXPECT_EQ(styles, (std::vector<std::string>{c.standard, c.comment, c.memo, c.aiMemo,
                                                    c.impulse, "kaAuswahl"}))
            << c.fixedWidth << c.textMono << c.commentMono;
    }
}

// The options are taken once: preferences changed on another thread while a document is built
// change none of its paragraphs.
TEST(DocxBuilderTest, APreferenceChangedDuringAnExportChangesNoParagraph) {
    // Both switches start on, so every paragraph below is expected in its monospaced style.
    MonoPrefs prefs(false, true, true);
    const DocxOptions options = DocxOptions::fromPreferences();
    ASSERT_TRUE(options.textsMono);
    ASSERT_TRUE(options.commentsMono);
    DocxBuilder builder(options);
    for (int i = 0; i < 6; ++i) {
        builder.newStandardParagraph().addText("text");
        builder.newCommentParagraph().addText("comment");
        builder.newMemoParagraph().addText("memo");
        // The switches are set on in rounds 0, 2 and 4 and off in rounds 1, 3 and 5, so they end
        // up off. Joining at once means each change is complete before the next paragraph is
        // added, and the outcome does not depend on timing.
        std::thread([on = i % 2 == 0] {
            mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, on);
            mainPrefs->ChangePref(PREFID_COMMENT_AS_MONO, on);
        }).join();
    }
    ASSERT_FALSE(DocxOptions::fromPreferences() == options); // the preferences did change
    std::vector<std::string> styles;
    for (const auto& paragraph : builder.getParagraphs())
        styles.push_back(paragraph.getStyle());
    // Each round adds three paragraphs in the same order, so i % 3 gives the kind: index 4 is the
    // comment of the second round, kaMonoKommentar.
    for (std::size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ(styles[i], (std::array{"kaMono", "kaMonoKommentar", "kaMonoMemo"}[i % 3])) << i;
}

// The package as other programs read it: part order, folder entries, compression, well-formed
// parts, fonts that open after de-obfuscation with the keys of the font table.
TEST(DocxBuilderTest, PackageReadByOtherPrograms) {
    katest::TempDir dir;
    DocxBuilder builder;
    // Split after \xBC because b and e are hex digits and would be read as part of the escape.
    builder.newStandardParagraph().addText("Hallo \xC3\xBC"
                                           "ber",
                                           0x01);
    // The same builder writes both packages, so a difference between their keys comes from the
    // writing and not from the content.
    builder.writeDocx(dir / "a.docx");
    builder.writeDocx(dir / "b.docx");
    std::set<std::string> keys;
    for (const char* name : {"a.docx", "b.docx"}) {
        const auto result = katest::docxCheck("package", dir / name);
        ASSERT_EQ(result.status, 0) << result.output;
        // rfind with position 0 can only match at the very start, which makes this a test for the
        // prefix.
        ASSERT_EQ(result.output.rfind("KEYS ", 0), 0u) << result.output;
        // Skips the five characters of the prefix; the keys follow, separated by white space.
        std::istringstream words(result.output.substr(5));
        for (std::string key; words >> key;)
            keys.insert(key);
    }
    // Two packages with three keys each make six, and any key used twice would make the set
    // smaller.
    EXPECT_EQ(keys.size(), 6u) << "three different keys per package, new ones for each";
    // The fixed parts, compressed once and copied into every package, unpack to their sources;
    // the fonts, prepared once and obfuscated per package, give back their font files.
    for (const char* name : {"a.docx", "b.docx"}) {
        const auto result = katest::docxCheck("fixed", dir / name);
        EXPECT_EQ(result.status, 0) << name << result.output;
        EXPECT_EQ(result.output, "FIXED 9\n") << name;
    }
    const auto paragraphs = katest::docxCheck("paragraphs", dir / "a.docx");
    ASSERT_EQ(paragraphs.status, 0) << paragraphs.output;
    // The b in the run's line comes from flag 0x01, given to addText above.
    EXPECT_EQ(paragraphs.output, "P kaStandard\nR b|Hallo \xC3\xBC"
                                 "ber\n");
    // Nothing stays in the private temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder::get()));
}

// The checksum of a package, which leaves the fonts' unchanged bytes out, is the plain CRC-32 of
// its bytes: for packages as written, with a font byte changed after the obfuscated ones, with
// an entry's header damaged, cut short, and for bytes that are no package at all.
TEST(DocxBuilderTest, PackageChecksumIsTheChecksumOfTheBytes) {
    DocxBuilder builder;
    builder.newStandardParagraph().addText("Checksum", 0);
    std::ostringstream out(std::ios::binary | std::ios::out);
    builder.writePackage(out);
    const std::string package = out.str();
    // The search gives the start of the entry's name. The name is 30 characters long, so font + 30
    // is the first byte behind it.
    const std::size_t font = package.find("word/fonts/MavenPro-Bold.odttf");
    ASSERT_NE(font, std::string::npos);
    // Works on a copy, and XOR with a value other than zero is certain to change the byte,
    // whatever it was.
    auto changed = [&](std::size_t at) {
        std::string bytes = package;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"as written", package},
        {"a font byte after the obfuscated ones", changed(font + 30 + 500)},
        {"an obfuscated font byte", changed(font + 30 + 3)},
        {"an entry's size", changed(18)},
        {"the first header's signature", changed(0)},
        {"cut inside a font", package.substr(0, font + 30 + 1000)},
        {"cut inside a header", package.substr(0, 20)},
        {"no package", "plain text"},
        {"nothing", ""},
    };
    // The expected value runs over every byte with no shortcut, so any wrong assumption packageCrc
    // makes about damaged input shows up as a different checksum.
    for (const auto& c : cases) {
        boost::crc_32_type expected;
        expected.process_bytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(DocxBuilder::packageCrc(c.bytes), expected.checksum()) << c.name;
    }
}

TEST(DocxBuilderTest, EmptyBuilderWritesOnlyTheSectionProperties) {
    katest::TempDir dir;
    DocxBuilder builder;
    builder.writeDocx(dir / "empty.docx");
    const auto result = katest::docxCheck("package", dir / "empty.docx");
    ASSERT_EQ(result.status, 0) << result.output;
    const auto paragraphs = katest::docxCheck("paragraphs", dir / "empty.docx");
    ASSERT_EQ(paragraphs.status, 0) << paragraphs.output;
    // No output means that the reader found no paragraph, while the package check above still
    // accepts the file.
    EXPECT_EQ(paragraphs.output, "");
}
