/*
 * Compares the markup XhtmlWriter returns with exact strings, and hands whole pages to outside
 * checkers that read them independently. A test fills a project through an XhtmlFixture with
 * texts, codes, codings, comments and memos, then makes a writer and calls it. That order matters:
 * a writer knows the codes that exist when it is constructed, and writes a later one with number
 * 0. The helpers at the top build the recurring pieces of the expected markup. Language and
 * preferences reach the writer as global state, so scoped objects set them around the calls.
 * PassageComparator is tested here too, for the order of passages that share a start.
 */
#include "export/xhtml/XhtmlWriter.h"

#include "ProjectGenerator.h"
#include "common/language_texts.h"
#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/Paragraph.h"
#include "data/PassageComparator.h"
#include "data/ProjectRegistry.h"
#include "data/StyledPassage.h"
#include "export/KaProjectWriter.h"
#include "files/FileUtils.h"
#include "prefs/PreferenceManager.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"
#include "xhtml_test_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// As hex texts, #FF0000 and #0000FF, blue sorts before red, while the tests mostly add red first.
// That keeps a colour's number (order of the codes) apart from the place of its style rule (order
// of the texts).
const CoreColour RED(0xFF, 0, 0);
const CoreColour BLUE(0, 0, 0xFF);

// Ends with the paragraph opened: the caller appends the content and the closing tag. n counts the
// paragraphs that are written, from 1, so empty ones take no number.
std::string para(int n) {
    return "<div class=\"para-item\"><p>" + std::to_string(n) + "</p></div>\n<p>";
}
// One code link as it stands after a coding. The anchor must match the id of the code's entry in
// the code system, where hyphens cannot stay: coordinate 1-2 gives the target c_1_2 but is still
// shown as 1-2. The title is inserted as it is, so callers pass it already escaped.
std::string link(int colour, const std::string& coordinate, const std::string& title) {
    std::string id = coordinate;
    std::replace(id.begin(), id.end(), '-', '_');
    return "<span class=\"tc" + std::to_string(colour) + "\"><a href=\"#c_" + id + "\" title=\"" +
           title + "\">" + coordinate + "</a></span>";
}
// Codings that end at the same position share one outer span, their links joined by a comma and a
// space. The toggle button hides links by the class of this outer span.
std::string links(const std::vector<std::string>& each) {
    std::string out = "<span class=\"encoded\">";
    for (std::size_t i = 0; i < each.size(); ++i)
        out += (i ? ", " : "") + each[i];
    return out + "</span>";
}
// Opening tag of a coded stretch. line is the level among the codings open at that place, 1 to 6,
// or -1 for one that finds all six taken; colour is the number the writer gave the code's colour.
// The caller closes the span.
std::string span(int line, int colour) {
    return "<span class=\"bul" + std::to_string(line) + " bc" + std::to_string(colour) + "\">";
}
// Start of a document whose title is T, which is why the cases below name their texts T.
const std::string TEXT_INTRO = "<div id=\"Text\">\n<h2>T</h2>\n";

/// The user preferences the style sheet reads, for the test's lifetime.
class ScopedPrefs {
public:
    // previous_ is read from the global before the body replaces it. The manager is created in the
    // body, once dir_ exists to hold its file.
    ScopedPrefs() : previous_(mainPrefs) {
        prefs_ =
            std::make_unique<PreferenceManager>(wxString::FromUTF8((dir_ / "prefs.pref").string()));
        mainPrefs = prefs_.get();
    }
    // Runs before the members are destroyed, so the global never points to a manager that is
    // already gone.
    ~ScopedPrefs() { mainPrefs = previous_; }
    PreferenceManager& operator*() { return *prefs_; }

private:
    // Declared before prefs_ so that it is destroyed after it: the manager's directory outlives
    // the manager.
    katest::TempDir dir_;
    std::unique_ptr<PreferenceManager> prefs_;
    PreferenceManager* previous_;
};

// The members are built in the order of declaration, so texts and preferences are set up before
// the project is made, and they are torn down in reverse.
class XhtmlWriterTest : public ::testing::Test {
protected:
    katest::LanguageTexts english{"en"};
    ScopedPrefs prefs;
    katest::XhtmlFixture f;
};

TEST_F(XhtmlWriterTest, FrameAndStyles) {
    // Made while the project has no codes, so it keeps an empty colour table even after codes are
    // added below. The later checks of the style sheet and of the style spans use it for that
    // reason.
    XhtmlWriter none(f.project);
    EXPECT_EQ(none.buildColorStyles(), "/* color definitions for border colors*/\n"
                                       "/* color definitions for text colors*/\n"
                                       "/* color definitions for background colors*/\n");
    const std::string page = none.write(f.addText(u"T", u"x"));
    // rfind with position 0 can match at the very start only, so the result 0 means that the page
    // begins with this text and that nothing precedes the XML declaration.
    EXPECT_EQ(page.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE html PUBLIC "
                         "\"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                         "<title>ka Text-Export</title>\n",
                         0),
              0u);
    EXPECT_NE(page.find("<meta name=\"description\" content=\"Export of the selected text\"/>\n"
                        "<script type=\"text/javascript\">\n<!--\n"),
              std::string::npos);
    EXPECT_NE(page.find(".memo.ai-memo {\n   background-color: rgb(203, 222, 243);\n}\n\n"),
              std::string::npos);
    EXPECT_NE(page.find(".memorized.ai-comment {\n   background-color: rgb(233, 241, 245);\n}\n"),
              std::string::npos);
    // 16 is the length of the expected ending: two tags of 7 characters, each with a line feed.
    EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
    EXPECT_EQ(page.find('\r'), std::string::npos);

    // Red, blue, red: numbers 1, 2, 1; the rules in the order of the colour texts.
    auto a = f.addCode(u"A", RED);
    auto b = f.addCode(u"B", BLUE);
    auto c = f.addCode(u"C", RED);
    XhtmlWriter three(f.project);
    // A colour gets its number when it first appears in code order, and codes of equal colour
    // share it. The code id counts the codes instead: C is the third code, hence c_3, but has the
    // colour number 1.
    EXPECT_EQ(three.styleOf(a).getBorderStyle(), "bc1");
    EXPECT_EQ(three.styleOf(b).getBorderStyle(), "bc2");
    EXPECT_EQ(three.styleOf(c).getTextStyle(), "tc1");
    EXPECT_EQ(three.styleOf(c).getCodeId(), "c_3");
    EXPECT_EQ(three.buildColorStyles(),
              "/* color definitions for border colors*/\n"
              ".bc2 {\n   border-color: #0000FF;\n}\n\n.bc1 {\n   border-color: #FF0000;\n}\n\n"
              "/* color definitions for text colors*/\n"
              ".tc2 {\n   color: #0000FF;\n}\n\n.tc1 {\n   color: #FF0000;\n}\n\n"
              "/* color definitions for background colors*/\n"
              ".bgc2 {\n   background-color: #0000FF;\n}\n\n"
              ".bgc1 {\n   background-color: #FF0000;\n}\n\n");

    // Ten or more colours: two-digit classes.
    for (int i = 0; i < 9; ++i)
        f.addCode(u"More", CoreColour(10, static_cast<std::uint8_t>(i), 10));
    // The nine colours added above differ in their green part, 0 to 8, and with red and blue make
    // eleven, so 11 is the highest number. A new writer is needed because the earlier one does not
    // know these codes.
    XhtmlWriter many(f.project);
    const std::string colours = many.buildColorStyles();
    for (const char* rule : {".bc10 {", ".tc11 {", ".bgc11 {"})
        EXPECT_NE(colours.find(rule), std::string::npos) << rule;

    // The typewriter preference.
    const struct {
        const char* value;
        const char* font;
    } fonts[] = {
        {"1", "font-family: \"Courier New\", DejaVu Sans Mono;"},
        {"0", "font-family: \"Helvetica\", \"Arial\", sans-serif;"},
        {"", "font-family: \"Helvetica\", \"Arial\", sans-serif;"},
        {"x", "font-family: \"Helvetica\", \"Arial\", sans-serif;"},
    };
    // The same writer is asked again after each change, so the preference has to be read at the
    // time of the call and not kept from construction. Anything but 1, also an empty or
    // non-numeric value, gives the proportional font.
    for (const auto& c : fonts) {
        (*prefs).ChangePref(PREFID_TEXT_AS_MONO, c.value);
        EXPECT_NE(none.buildStylePart().find("body {\n   " + std::string(c.font) +
                                             "\n   min-width: 700px;"),
                  std::string::npos)
            << "TEXT_AS_MONO=" << c.value;
    }

    // Escaping.
    const struct {
        // NUL and the lone surrogates are added as counted single characters: a string literal
        // read as a C string would end at the NUL, and the language does not allow a surrogate as
        // a universal character name.
        kastr in;
        std::string out;
    } escapes[] = {
        {u"A&B <x>\u2029", "A&amp;B &lt;x&gt;"},
        {u"&amp;", "&amp;amp;"},
        {u"\"quoted\" 'x'", "\"quoted\" 'x'"},
        {u"\u00e4\u2029\u20ac", "\xC3\xA4\xE2\x82\xAC"},
        // What XML forbids goes; tab, line feed and carriage return stay.
        {kastr(u"a") + kastr(1, u'\0') + u"b\u0001\u0008\u000B\u000C\u001F\uFFFE\uFFFFc", "abc"},
        {u"t\tl\nr\r", "t\tl\nr\r"},
        {kastr(u"x") + kastr(1, char16_t(0xD800)) + u"y" + kastr(1, char16_t(0xDC00)), "xy"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    // The function serves element content. It escapes an ampersand even where the input already
    // looks like an entity, drops the paragraph sign, and leaves quotes alone; in a title
    // attribute the writer has to escape double quotes as well, which BodyMarkup checks.
    for (const auto& e : escapes)
        EXPECT_EQ(XhtmlWriter::asXhtmlString(e.in), e.out);
    EXPECT_EQ(XhtmlWriter::getPrefAsXhtml("CODESYSTEM"), "Code system");
    // An unknown key gives an empty string, not the key itself.
    EXPECT_EQ(XhtmlWriter::getPrefAsXhtml("NO_SUCH_KEY_ANYWHERE"), "");

    auto text = f.addText(u"S", u"abc");
    // The style number is a set of bits and the class names follow the bits upwards. 31 has all
    // five set; 5 is 4 + 1, underline and bold, written with bold first.
    EXPECT_EQ(none.buildStyleIntro(std::make_shared<StyledPassage>(text, Range(0, 1), 31)),
              "<span class=\"bold italic underline strikethrough emphase\">");
    EXPECT_EQ(none.buildStyleIntro(std::make_shared<StyledPassage>(text, Range(0, 1), 5)),
              "<span class=\"bold underline\">");
    EXPECT_EQ(asCssRgb(CoreColour(0, 0, 0)), "rgb(0, 0, 0)");
    EXPECT_EQ(asCssRgb(CoreColour(203, 222, 243)), "rgb(203, 222, 243)");
}

TEST_F(XhtmlWriterTest, LabelsInTheUsersLanguage) {
    // The script call takes the label for showing and then the one for hiding. The button starts
    // with the hiding label, as a fresh page shows everything. A label therefore occurs in two
    // contexts: inside a quoted script string, where an apostrophe needs a backslash, and as plain
    // link text, where a backslash would be visible.
    const struct {
        const char* language;
        std::vector<std::string> expected;
    } cases[] = {
        {"de",
         {"<meta name=\"description\" content=\"Export des ausgew\xC3\xA4hlten Textes\"/>\n",
          "<a id=\"tgl_code_refs\" href=\"#\" onclick=\"toggle_class_visibility('encoded', "
          "'inline', 'tgl_code_refs', 'Code-Links anzeigen', 'Code-Links ausblenden');\">"
          "Code-Links ausblenden</a>\n",
          "<a id=\"tgl_memos\" href=\"#\" onclick=\"toggle_class_visibility('memo', 'block', "
          "'tgl_memos', 'Memos / AI Impulse anzeigen', 'Memos / AI Impulse ausblenden');\">"
          "Memos / AI Impulse ausblenden</a>\n"}},
        {"en",
         {"toggle_class_visibility('encoded', 'inline', 'tgl_code_refs', 'Show code links', "
          "'Hide code links');\">Hide code links</a>"}},
        // The apostrophe is escaped for the script's string.
        {"fr",
         {"toggle_class_visibility('memo', 'block', 'tgl_memos', 'Afficher les m\xC3\xA9mos / "
          "impulsions d\\'IA', 'Masquer les m\xC3\xA9mos / impulsions d\\'IA');\">Masquer les "
          "m\xC3\xA9mos / impulsions d'IA</a>"}},
    };
    auto text = f.addText(u"T", u"x");
    for (const auto& c : cases) {
        katest::LanguageTexts language(c.language);
        // Made anew while the language object is alive, so whatever the writer takes from the
        // label texts, at construction or later, is in this language.
        const std::string page = XhtmlWriter(f.project).write(text);
        for (const std::string& piece : c.expected)
            EXPECT_NE(page.find(piece), std::string::npos) << c.language << ": " << piece;
    }
}

// build gets a project of its own and returns the text to write; expected is the complete result
// of buildDocument, so stray whitespace fails a case too.
struct BodyCase {
    const char* name;
    std::function<std::shared_ptr<Text>(katest::XhtmlFixture&)> build;
    std::string expected;
};

// Ranges are a start and a length in UTF-16 units, and a paragraph sign counts as one. Spans may
// not cross a paragraph's tags, nor each other, so the writer has to close and reopen them; most
// of the cases are about where that happens and where links and memos are then placed. In the
// builders, f is the parameter, not the member of the test class.
TEST_F(XhtmlWriterTest, BodyMarkup) {
    const std::vector<BodyCase> cases = {
        {"coding across a paragraph end",
         [](katest::XhtmlFixture& f) {
             // The coding covers b, the paragraph sign and c. Its span is closed with the first
             // paragraph and reopened in the second with the same line; the link appears once,
             // where the coding really ends.
             auto t = f.addText(u"T", u"ab\u2029cd");
             f.code(t, Range(1, 3), f.addCode(u"X", RED));
             return t;
         },
         TEXT_INTRO + para(1) + "a" + span(1, 1) + "b</span></p>\n" + para(2) + span(1, 1) +
             "c</span>" + links({link(1, "1", "X")}) + "d</p>\n</div>"},
        {"overlapping codings",
         [](katest::XhtmlFixture& f) {
             auto t = f.addText(u"T", u"0123456789abcdefghij");
             f.code(t, Range(0, 10), f.addCode(u"A", RED));
             f.code(t, Range(5, 10), f.addCode(u"B", BLUE));
             return t;
         },
         TEXT_INTRO + para(1) + span(1, 1) + "01234" + span(2, 2) + "56789</span></span>" +
             span(2, 2) + links({link(1, "1", "A")}) + "abcde</span>" + links({link(2, "2", "B")}) +
             "fghij</p>\n</div>"},
        {"two codings ending together",
         [](katest::XhtmlFixture& f) {
             // The links follow the nesting from outside in. In the first word B starts earlier
             // and is the outer one, so 2 comes before 1. In the second word both ranges are equal
             // and the order of the codes decides: A is outside although its coding was added
             // last.
             auto t = f.addText(u"T", u"hello world");
             auto a = f.addCode(u"A", RED);
             auto b = f.addCode(u"B", BLUE);
             f.code(t, Range(2, 3), a);
             f.code(t, Range(0, 5), b);
             f.code(t, Range(6, 5), b);
             f.code(t, Range(6, 5), a);
             return t;
         },
         TEXT_INTRO + para(1) + span(1, 2) + "he" + span(2, 1) + "llo</span></span>" +
             links({link(2, "2", "B"), link(1, "1", "A")}) + " " + span(1, 1) + span(2, 2) +
             "world</span></span>" + links({link(1, "1", "A"), link(2, "2", "B")}) +
             "</p>\n</div>"},
        {"comment inside a paragraph",
         [](katest::XhtmlFixture& f) {
             // The memo follows directly after the commented stretch, still inside the longer
             // coding, which goes on to position 8.
             auto t = f.addText(u"T", u"hello world");
             f.code(t, Range(0, 8), f.addCode(u"K", RED));
             f.memo(f.comment(t, Range(0, 5)), u"note");
             return t;
         },
         TEXT_INTRO + para(1) + span(1, 1) +
             "<span class=\"memorized\">hello</span><span class=\"memo\">note</span> wo</span>" +
             links({link(1, "1", "K")}) + "rld</p>\n</div>"},
        {"comment at a paragraph end",
         [](katest::XhtmlFixture& f) {
             // The comment's range includes the paragraph sign, yet its memo has to be written
             // before the paragraph is closed. The paragraph sign inside the memo becomes a line
             // break, since a span cannot hold paragraphs.
             auto t = f.addText(u"T", u"ab\u2029cd");
             f.code(t, Range(0, 5), f.addCode(u"K", RED));
             f.memo(f.comment(t, Range(0, 3)), u"note\u2029second");
             return t;
         },
         TEXT_INTRO + para(1) + span(1, 1) +
             "<span class=\"memorized\">ab</span><span class=\"memo\">note<br/>second</span>"
             "</span></p>\n" +
             para(2) + span(1, 1) + "cd</span>" + links({link(1, "1", "K")}) + "</p>\n</div>"},
        {"two comments ending together",
         [](katest::XhtmlFixture& f) {
             // The memos come from the inside out, two before one, unlike the links of codings
             // that end together.
             auto t = f.addText(u"T", u"hello world");
             f.memo(f.comment(t, Range(0, 5)), u"one");
             f.memo(f.comment(t, Range(2, 3)), u"two");
             return t;
         },
         TEXT_INTRO + para(1) +
             "<span class=\"memorized\">he<span class=\"memorized\">llo</span></span>"
             "<span class=\"memo\">two</span><span class=\"memo\">one</span> world</p>\n</div>"},
        {"empty paragraphs",
         [](katest::XhtmlFixture& f) { return f.addText(u"T", u"a\u2029\u2029b\u2029\u2029"); },
         TEXT_INTRO + para(1) + "a</p>\n" + para(2) + "b</p>\n</div>"},
        {"timestamps and speakers",
         [](katest::XhtmlFixture& f) {
             // The speaker marker is at 0, the time markers at 1 and 8, which are the keys of the
             // timestamps. The offset of 2000 ms is added: 65000 becomes 67000, shown as 00:01:07,
             // and 3599000 becomes 3601000, which carries into the hour as 01:00:01. The speaker's
             // range ends with the first paragraph, so the second has no name.
             auto t = f.addText(u"T", u"\uF476\uF475Hello\u2029\uF475x");
             t->getTimestampsRef() = {{1, Timestamp(65000)}, {8, Timestamp(3599000)}};
             t->setTimeOffset(2000);
             f.speaker(t, u"Interviewer", {Range(0, 8)});
             return t;
         },
         TEXT_INTRO + para(1) + "Interviewer: #00:01:07#Hello</p>\n" + para(2) +
             "#01:00:01#x</p>\n</div>"},
        {"code name with ampersand and quotes",
         [](katest::XhtmlFixture& f) {
             // The expected title escapes the double quotes too, since they would otherwise end
             // the attribute.
             auto t = f.addText(u"T", u"ab");
             f.code(t, Range(0, 1), f.addCode(u"Q&A \"x\"", RED));
             return t;
         },
         TEXT_INTRO + para(1) + span(1, 1) + "a</span>" +
             links({link(1, "1", "Q&amp;A &quot;x&quot;")}) + "b</p>\n</div>"},
        {"last paragraph without paragraph sign",
         [](katest::XhtmlFixture& f) { return f.addText(u"T", u"ab\u2029c"); },
         TEXT_INTRO + para(1) + "ab</p>\n" + para(2) + "c</p>\n</div>"},
        {"seven codings over the same characters",
         [](katest::XhtmlFixture& f) {
             auto t = f.addText(u"T", u"abcdef");
             std::vector<std::shared_ptr<Code>> codes;
             for (int i = 0; i < 8; ++i)
                 codes.push_back(f.addCode(u"C", RED));
             for (int i = 0; i < 7; ++i)
                 f.code(t, Range(0, 3), codes[static_cast<std::size_t>(i)]);
             f.code(t, Range(4, 2), codes[7]);
             return t;
         },
         [] {
             std::string out = TEXT_INTRO + para(1);
             std::vector<std::string> each;
             for (int line = 1; line <= 6; ++line)
                 out += span(line, 1);
             out += span(-1, 1) + "abc";
             for (int i = 1; i <= 7; ++i) {
                 out += "</span>";
                 each.push_back(link(1, std::to_string(i), "C"));
             }
             return out + links(each) + "d" + span(1, 1) + "ef</span>" +
                    links({link(1, "8", "C")}) + "</p>\n</div>";
         }()},
        {"coding whose borders cut surrogate pairs keeps both characters whole",
         [](katest::XhtmlFixture& f) {
             // The units are a at 0, a pair at 1 and 2, b at 3, a pair at 4 and 5, c at 6. The
             // range 2 to 5 starts and ends within a pair; half a pair has no valid UTF-8 form, so
             // the start moves back to 1 and the end forward to 6.
             auto t = f.addText(u"T", u"a\U0001F600b\U0001F601c");
             f.code(t, Range(2, 3), f.addCode(u"X", RED)); // from inside one pair into the next
             return t;
         },
         TEXT_INTRO + para(1) + "a" + span(1, 1) + "\xF0\x9F\x98\x80" + "b" +
             "\xF0\x9F\x98\x81</span>" + links({link(1, "1", "X")}) + "c</p>\n</div>"},
        {"comment ending inside a surrogate pair",
         [](katest::XhtmlFixture& f) {
             // The range ends at 2, between the halves of the pair at 1 and 2. The end moves to 3,
             // and the memo follows the whole character.
             auto t = f.addText(u"T", u"x\U0001F600y");
             f.memo(f.comment(t, Range(0, 2)), u"note");
             return t;
         },
         TEXT_INTRO + para(1) + "<span class=\"memorized\">x\xF0\x9F\x98\x80</span>" +
             "<span class=\"memo\">note</span>y</p>\n</div>"},
        {"style runs and an empty coding",
         [](katest::XhtmlFixture& f) {
             // The italic run starts at 5 with length 4 and so covers it, the paragraph sign and
             // x; like a coding it is closed and reopened at the paragraph end. The coding of
             // length 0 leaves neither a span nor a link.
             auto t = f.addText(u"T", u"bold it\u2029x");
             t->getStyles().addStyle(Range(0, 4), 1);
             t->getStyles().addStyle(Range(5, 4), 2);
             f.code(t, Range(1, 0), f.addCode(u"E", RED));
             return t;
         },
         TEXT_INTRO + para(1) +
             "<span class=\"bold\">bold</span> <span class=\"italic\">it</span>" + "</p>\n" +
             para(2) + "<span class=\"italic\">x</span></p>\n</div>"},
    };
    for (const auto& c : cases) {
        // A fresh project for each case makes the codes and colours count from 1 again, as the
        // expected texts assume. The writer follows the builder because it has to know the codes
        // made there.
        katest::XhtmlFixture fixture;
        auto text = c.build(fixture);
        XhtmlWriter writer(fixture.project);
        EXPECT_EQ(writer.buildDocument(text), c.expected) << c.name;
    }
}

// The label joins name and model, with the model in brackets if both are known. With one of them
// it is that one alone, and with neither the whole span is left out instead of being written
// empty.
TEST_F(XhtmlWriterTest, AIImpulsesWithTheirSource) {
    const struct {
        std::string name, model, label;
    } sources[] = {
        {"Assistant", "model-7", "<span class=\"memo-source\">Assistant (model-7)</span>"},
        {"Assistant", "", "<span class=\"memo-source\">Assistant</span>"},
        {"", "model-7", "<span class=\"memo-source\">model-7</span>"},
        {"", "", ""},
    };
    for (const auto& s : sources) {
        katest::XhtmlFixture fixture;
        auto text = fixture.addText(u"T", u"hello");
        auto ai = fixture.aiComment(text, Range(0, 5));
        fixture.aiSource(fixture.impulse(ai, u"idea"), s.name, s.model);
        EXPECT_EQ(XhtmlWriter(fixture.project).buildDocument(text),
                  TEXT_INTRO + para(1) +
                      "<span class=\"memorized ai-comment\">hello</span>"
                      "<span class=\"memo ai-memo\">idea" +
                      s.label + "</span></p>\n</div>")
            << s.name << "/" << s.model;
    }
}

TEST_F(XhtmlWriterTest, MemosOfTheTextAndTheCodeSystem) {
    // The memos of the text itself follow the document as blocks in the order they were made, an
    // impulse among them under the same heading. Ids must be unique in a page, so the blocks after
    // the first get a number, and the shared class carries the style. An empty paragraph is kept
    // here, unlike in the body of the text.
    auto text = f.addText(u"T", u"x");
    f.memo(text, u"first\u2029\u2029last");
    f.impulse(text, u"an impulse");
    f.memo(text, u"third");
    auto parent = f.addCode(u"Top & <more>", RED);
    f.addCode(parent, u"Sub \"q\"", BLUE);
    XhtmlWriter writer(f.project);
    const std::string body = writer.buildHtmlBody(text);
    const std::string memos =
        "<div id=\"Comment\" class=\"text-comment\">\n<h2>Text comment</h2>\n"
        "<p>first</p>\n<p></p>\n<p>last</p>\n</div>"
        "<div id=\"Comment-2\" class=\"text-comment\">\n<h2>Text comment</h2>\n"
        "<p>an impulse</p>\n</div>"
        "<div id=\"Comment-3\" class=\"text-comment\">\n<h2>Text comment</h2>\n"
        "<p>third</p>\n</div>";
    // A code has its coordinate in two forms, 1.1 to read and c_1_1 as the target of the links.
    // The indent class gives its depth, from 0. Quotes in a name stay as they are, since this is
    // element content.
    const std::string codes = "<div id=\"Codesystem\">\n<h2>Code system</h2>\n"
                              "<div id=\"c_1\" class=\"code-item indent-level0\"><p>\n"
                              "<span class=\"code-id\">1</span>\n"
                              "<span class=\"color-box bgc1\"></span>\n"
                              "<span class=\"code-name\">Top &amp; &lt;more&gt;</span>\n"
                              "</p>\n</div>\n"
                              "<div id=\"c_1_1\" class=\"code-item indent-level1\"><p>\n"
                              "<span class=\"code-id\">1.1</span>\n"
                              "<span class=\"color-box bgc2\"></span>\n"
                              "<span class=\"code-name\">Sub \"q\"</span>\n"
                              "</p>\n</div>\n</div>\n";
    EXPECT_NE(body.find(TEXT_INTRO + para(1) + "x</p>\n</div>" + memos + codes + "</body>\n"),
              std::string::npos)
        << body;
    // The style sheet gives every memo block the look of the first.
    EXPECT_NE(writer.buildStylePart().find("#Comment, .text-comment {\n   display: block;"),
              std::string::npos);
    // A second page starts counting again.
    EXPECT_NE(writer.buildHtmlBody(text).find("<div id=\"Comment\" class"), std::string::npos);
}

TEST_F(XhtmlWriterTest, BadInput) {
    // No paragraphs, codings or memos: the frame only.
    auto empty = f.addText(u"T", u"");
    // Made before the code Late exists, so that the second part of the test can meet a code
    // missing from the writer's tables.
    XhtmlWriter writer(f.project);
    EXPECT_EQ(writer.buildDocument(empty), TEXT_INTRO + "</div>");

    // A code the writer did not know, codings of length 0.
    auto text = f.addText(u"T", u"abc");
    auto late = f.addCode(u"Late", RED);
    f.code(text, Range(0, 1), late);
    f.code(text, Range(2, 0), late);
    // An unknown code falls back to colour number 0, the target c_0 and an empty coordinate; its
    // name still comes from the code itself. The coding at 2 has length 0 and writes nothing.
    EXPECT_EQ(writer.buildDocument(text), TEXT_INTRO + para(1) +
                                              "<span class=\"bul1 bc0\">a</span>"
                                              "<span class=\"encoded\"><span class=\"tc0\">"
                                              "<a href=\"#c_0\" title=\"Late\"></a></span></span>"
                                              "bc</p>\n</div>");

    // A memo whose owner is gone writes its text without intro or paragraph markup.
    std::shared_ptr<Memo> orphan;
    {
        // The block holds the sole lasting reference to the owner; the memo refers to it weakly,
        // so the owner is gone when the block ends.
        auto owner = std::make_shared<Text>(u"Gone", f.project);
        const kastr content = u"left\u2029behind";
        orphan = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(owner), content,
                                              Document::computeParaStarts(content));
    }
    // If anything else kept the owner alive, the next check would cover an ordinary memo and not
    // the orphan.
    ASSERT_TRUE(orphan->getOwner().expired());
    EXPECT_EQ(writer.buildDocument(orphan), "leftbehind");

    // A long title, NUL and lone surrogates in the title, a code name and a memo.
    const kastr bad = kastr(u"a") + kastr(1, u'\0') + kastr(1, char16_t(0xDBFF)) + u"b";
    kastr longTitle(5000, u'T');
    for (const char16_t c : bad)
        longTitle.push_back(c);
    auto odd = f.addText(longTitle, u"z");
    auto badCode = f.addCode(bad, RED);
    f.code(odd, Range(0, 1), badCode);
    f.memo(f.comment(odd, Range(0, 1)), bad);
    // The earlier writer does not know the code with the bad name, and the code system on the page
    // is expected to list it.
    XhtmlWriter again(f.project);
    const std::string page = again.write(odd);
    EXPECT_NE(page.find("<h2>" + std::string(5000, 'T') + "ab</h2>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"code-name\">ab</span>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"memo\">ab</span>"), std::string::npos);
    EXPECT_EQ(page.find('\0'), std::string::npos);
}

TEST_F(XhtmlWriterTest, PassageComparatorTable) {
    // The passages are compared by start, then longer before shorter, then by kind (ranges such as
    // styles and paragraphs, comments, codings), and codings at last by the place of their codes
    // in the tree: P, its child C, then S. Most of them share the range 2, 3 so that the later
    // criteria decide.
    auto text = f.addText(u"T", u"0123456789");
    auto parent = f.addCode(u"P", RED);
    auto child = f.addCode(parent, u"C", RED);
    auto sibling = f.addCode(u"S", RED);
    const std::shared_ptr<Passage> styled = std::make_shared<StyledPassage>(text, Range(2, 3), 1);
    const std::shared_ptr<Passage> comment = std::make_shared<Comment>(text, Range(2, 3));
    const std::shared_ptr<Passage> aiComment = std::make_shared<AIComment>(text, Range(2, 3));
    const std::shared_ptr<Passage> codingP = std::make_shared<Coding>(text, Range(2, 3), parent);
    const std::shared_ptr<Passage> codingC = std::make_shared<Coding>(text, Range(2, 3), child);
    const std::shared_ptr<Passage> codingS = std::make_shared<Coding>(text, Range(2, 3), sibling);
    const std::shared_ptr<Passage> codingNone =
        std::make_shared<Coding>(text, Range(2, 3), nullptr);
    const std::shared_ptr<Passage> early = std::make_shared<Coding>(text, Range(1, 1), sibling);
    const std::shared_ptr<Passage> longer = std::make_shared<Coding>(text, Range(2, 5), sibling);
    const std::shared_ptr<Passage> paragraph = std::make_shared<Paragraph>(text, Range(2, 3));
    const std::shared_ptr<Passage> null;
    const struct {
        const char* name;
        std::shared_ptr<Passage> a, b;
        bool less;
    } cases[] = {
        {"smaller start first", early, codingP, true},
        {"larger start after", codingP, early, false},
        {"longer first", longer, codingP, true},
        {"shorter after", codingP, longer, false},
        {"document range kinds before comments", styled, comment, true},
        {"a paragraph is a document range", paragraph, comment, true},
        {"comment before coding", comment, codingP, true},
        {"AI comment before coding", aiComment, codingS, true},
        {"coding after comment", codingP, comment, false},
        {"comment kinds equivalent", comment, aiComment, false},
        {"comment kinds equivalent back", aiComment, comment, false},
        {"ancestor first", codingP, codingC, true},
        {"descendant after", codingC, codingP, false},
        {"smaller index first", codingC, codingS, true},
        {"larger index after", codingS, codingP, false},
        {"coding without code equivalent", codingNone, codingP, false},
        {"coding without code equivalent back", codingP, codingNone, false},
        {"null first argument", null, codingP, false},
        {"null second argument", codingP, null, true},
        {"both null", null, null, false},
        {"identical", codingP, codingP, false},
    };
    PassageComparator less;
    // Equivalent means that neither is less than the other, hence the pairs tested both ways with
    // false. A null sorts after a passage, and two nulls are equivalent; an ordering must also
    // never place an element before itself.
    for (const auto& c : cases)
        EXPECT_EQ(less(c.a, c.b), c.less) << c.name;

    // A stable sort keeps equivalent passages in their order.
    const std::shared_ptr<Passage> second = std::make_shared<Comment>(text, Range(2, 3));
    std::vector<std::shared_ptr<Passage>> list = {codingS, second,    longer, comment,
                                                  codingP, aiComment, early,  codingC};
    // The comments are equivalent to one another, so a stable sort has to keep them as listed:
    // second, comment, aiComment. Comparing the lists compares pointers and would notice two of
    // them swapped.
    std::stable_sort(list.begin(), list.end(), PassageComparator());
    const std::vector<std::shared_ptr<Passage>> sorted = {early,     longer,  second,  comment,
                                                          aiComment, codingP, codingC, codingS};
    EXPECT_TRUE(list == sorted);
}

TEST_F(XhtmlWriterTest, PageOfTheRichTextIsValidXhtml) {
    auto text = katest::buildRichText(f);
    katest::TempDir dir;
    for (const char* language : {"en", "de", "fr"}) {
        katest::LanguageTexts texts(language);
        const auto file = dir / (std::string(language) + ".html");
        katest::writeFile(file, XhtmlWriter(f.project).write(text));
        const auto result = katest::xhtmlValidate(file);
        EXPECT_EQ(result.status, 0) << language << ":\n" << result.output;
        // Empty output is demanded as well, so that a message printed along with a successful
        // status still fails the test.
        EXPECT_EQ(result.output, "") << language;
    }
    // The check does see faults: a second block with the same id is refused.
    std::string page = XhtmlWriter(f.project).write(text);
    const auto at = page.find("id=\"Comment-2\"");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of the attribute with its quotes, so the replacement leaves the rest of the
    // tag intact and the repeated id is the single fault.
    page.replace(at, 14, "id=\"Comment\"");
    katest::writeFile(dir / "duplicate.html", page);
    const auto refused = katest::xhtmlValidate(dir / "duplicate.html");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("Comment"), std::string::npos) << refused.output;
}

} // namespace

namespace {

// The pages of a generated project checked by an independent reader: the markup's nesting
// against the project's own listing ("projtool dump").
TEST_F(XhtmlWriterTest, GeneratedProjectNestsAsItsListing) {
    // The fixed seed is meant to give the same project in each run. 600 codings on 20 texts are
    // about 30 per text, enough for many overlaps.
    ProjectGeneratorOptions options;
    options.texts = 20;
    options.words = 400;
    options.codes = 30;
    options.codings = 600;
    options.seed = 11;
    const std::shared_ptr<Project> project = generateProject(options);
    Project::setActiveProject(project);
    // Without timestamps and speakers the page shows every character where the listing has it:
    // the markers become letters of the same length.
    const auto texts = DocumentRegistry::getAllTexts(project);
    ASSERT_EQ(texts.size(), 20u);
    for (const auto& text : texts) {
        // This has to happen before the project file is written, as the listing comes from that
        // file and the pages from memory. Replacing one unit by one keeps the ranges of the
        // codings valid.
        kastr content = text->getContent();
        std::replace(content.begin(), content.end(), TS_CHAR, u't');
        std::replace(content.begin(), content.end(), PERSON_CHAR, u'p');
        text->setContent(content, Document::computeParaStarts(content));
        text->getTimestampsRef().clear();
    }
    katest::TempDir dir;
    std::string error;
    ASSERT_TRUE(
        KaProjectWriter::writeKaProjectFile(project, (dir / "g.kaproject").string(), &error))
        << error;
    const auto dump = katest::runCommand(katest::shellQuote(KA_PROJTOOL) + " dump " +
                                         katest::shellQuote((dir / "g.kaproject").string()) +
                                         " > " + katest::shellQuote((dir / "dump.json").string()));
    ASSERT_EQ(dump.status, 0) << dump.output;
    std::filesystem::create_directories(dir / "pages");
    XhtmlWriter writer(project);
    // The pages are named by the index of the text in the registry's list, so the reader gets them
    // in a known order.
    for (std::size_t i = 0; i < texts.size(); ++i)
        katest::writeFile(dir / "pages" / (std::to_string(i) + ".html"), writer.write(texts[i]));
    auto check = [&] {
        return katest::runCommand("/usr/bin/python3 " + katest::shellQuote(KA_XHTML_CHECK) + " " +
                                  katest::shellQuote((dir / "pages").string()) + " " +
                                  katest::shellQuote((dir / "dump.json").string()) + " 2>&1");
    };
    const auto result = check();
    EXPECT_EQ(result.status, 0) << result.output;
    // The number of pages is part of the expected answer; a check that found no pages could not
    // pass as a success.
    EXPECT_EQ(result.output, "ok 20\n");

    // The check sees a coding the page leaves out.
    const std::string page = katest::readFile(dir / "pages" / "0.html");
    const auto at = page.find("<span class=\"bul1 ");
    ASSERT_NE(at, std::string::npos);
    std::string broken = page;
    // The first 17 characters end with the line class, which is replaced by another name. The tag
    // stays well formed, so the reader has to notice the missing coding by comparing with the
    // listing, and names the page and the position.
    broken.replace(at, 17, "<span class=\"x ");
    katest::writeFile(dir / "pages" / "0.html", broken);
    const auto refused = check();
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("0.html: position"), std::string::npos) << refused.output;
    ProjectRegistry::remove(project);
}

} // namespace

namespace {

// A full disk while the page is written (a file-size limit in a child process): the write
// reports failure and an earlier page stays as it was.
TEST_F(XhtmlWriterTest, FullDiskFailsTheWrite) {
    // The 200 memos of 65 characters bring 13000 bytes of text, and the markup around each adds
    // about 80 more, so the page is well above the limit of 16384 bytes.
    auto text = katest::buildRichText(f);
    for (int i = 0; i < 200; ++i)
        f.memo(text, u"A memo long enough to make the page larger than the limit allows.");
    katest::TempDir dir;
    const auto target = dir / "page.html";
    katest::writeFile(target, "old");
    // The limit holds for a whole process and could not be raised again by an ordinary user, so it
    // is set in a child and leaves the test program alone.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error, as on a full disk, and the writing code gets to handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        XhtmlWriter writer(f.project);
        const bool written =
            FileUtils::streamOperationPrivate(target, [&](FileUtils::OutStream& out) {
                const std::string page = writer.write(text);
                out.write(page.data(), static_cast<std::streamsize>(page.size()));
                return static_cast<bool>(out);
            });
        // Leaves at once, without the destructors and exit handlers copied from the parent and
        // without going on to the remaining tests. The exit status is the way to report back,
        // since a failed expectation in the child would not reach the parent's results.
        _exit(written ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit; a child ended by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2 = reported as written";
    EXPECT_EQ(katest::readFile(target), "old");
}

} // namespace
