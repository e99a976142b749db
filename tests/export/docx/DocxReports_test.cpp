/*
 * Builds small projects in memory, exports them as Word files and compares a plain-text digest of
 * each file with expected strings written out in full. The tests first fill the project, then take
 * a snapshot or use the live project, then run an exporter into a temporary directory and read the
 * result back through an external script. Other tests skip the file and call single exporter
 * steps, reading the paragraphs from the in-memory builder. The expected strings depend on
 * character positions in the fixture texts, so a changed word there shifts ranges, cut points and
 * paragraph references together. Item order matters too, because prompt ids are numbered in order
 * of first use.
 */
#include "export/docx/DocxAIDocumentationExporter.h"
#include "export/docx/DocxCaseSummariesExporter.h"
#include "export/docx/DocxCodesystemExporter.h"
#include "export/docx/DocxExporterBase.h"
#include "export/docx/DocxGroupCommentsExporter.h"

#include "commands/ProjectMapping.h"
#include "commands/ProjectSnapshotCommand.h"
#include "common/test_env.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "docx_test_tools.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"

#include "ProjectGenerator.h"
#include "common/language_texts.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

/// A snapshot of the project taken as the main window takes it before an export, with the
/// mapping from the live items to their copies; the snapshot project goes with the holder.
struct Snapshot {
    // The command is a local that ends with the constructor. Project and mapping are kept as
    // shared pointers of their own, so both stay usable for as long as the holder lives.
    explicit Snapshot(const std::shared_ptr<Project>& source) {
        const auto command = ProjectSnapshotCommand::takeSnapshot(source);
        project = command->getSnapShotProject();
        mapping = command->getMapping();
    }
    // Takes the copy out of the registry again, also when a failed ASSERT leaves the test early.
    // The live project is removed separately by the fixture's TearDown.
    ~Snapshot() { ProjectRegistry::remove(project); }
    // A copied holder would run the destructor twice and remove the same project from the registry
    // a second time, so copying and assigning are both ruled out.
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    std::shared_ptr<Project> project;
    // Leads from a live item to its copy. A test needs it when an exporter takes a single item,
    // since the live item does not belong to the snapshot project.
    std::shared_ptr<ProjectMapping> mapping;
};

// Runs the checking script on a docx file and returns what it prints: a line "P style properties"
// for a paragraph, followed by a line "R properties|text" for each of its runs. A bold run with
// the text x appears as "R b|x".
std::string reportOf(const std::filesystem::path& file) {
    const auto result =
        katest::runCommand("/usr/bin/python3 " + katest::shellQuote(KA_REPORT_CHECK) + " " +
                           katest::shellQuote(file.string()));
    // EXPECT instead of ASSERT, because a fatal gtest assertion can stand only in a function
    // returning void. After a failure the output is still returned, so the caller's comparison
    // fails as well and shows it.
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

// Base fixture holding a fresh project per test and short helpers that create an item and put it
// in its place in one call. gtest builds a new fixture object for each test, so no items carry
// over from one test's members to the next.
class DocxReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The headings in the reports are UI texts in the active language. Tables and language are
        // therefore set up before an exporter can ask for a text; the expected strings below are
        // the English ones.
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    // Drops the registry's hold on the project. The shared pointers in the fixture's members last
    // until gtest destroys the fixture object, which happens after TearDown.
    void TearDown() override { ProjectRegistry::remove(project); }

    // Creates a text with paragraph starts computed from its content and registers it. The
    // position -1 puts it behind the texts already there: the case report lists "Interview" before
    // "Empty", in the order of creation.
    std::shared_ptr<Text> addText(const kastr& title, const kastr& content) {
        auto text = DocumentRegistry::createText(title, content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    // Creates a code below the given parent, behind its earlier siblings, and sets its colour
    // afterwards. The colour shows up in the report as the bar value, so CoreColour(0x12, 0x34,
    // 0x56) becomes bar=123456.
    std::shared_ptr<Code> addCode(const std::shared_ptr<Code>& parent, const kastr& name,
                                  CoreColour colour) {
        auto code = CodeRegistry::create(parent, name, -1, false);
        code->setColour(colour);
        return code;
    }
    // Works for whatever owner can be held as a Memoable: codes, comments, texts, groups, dialogs
    // and memo codes are used here. The memo gets a weak pointer to its owner, so it does not keep
    // the owner alive; the caller has to see that something else does.
    template <class Owner>
    std::shared_ptr<Memo> memo(const std::shared_ptr<Owner>& owner, const kastr& content) {
        auto m = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(owner), content,
                                              Document::computeParaStarts(content));
        // Creating the memo with an owner is not enough; it must also be inserted into the owner's
        // list. The reports print memos in that list's order, "First memo" before "Second memo".
        owner->insertMemo(m, -1);
        return m;
    }
    // Same steps as memo, but through createImpuls, which takes no content, so the content is set
    // in a second call. The code system and group reports leave such items out, while the AI
    // documentation is built around them.
    template <class Owner>
    std::shared_ptr<Memo> impulse(const std::shared_ptr<Owner>& owner, const kastr& content) {
        auto m = DocumentRegistry::createImpuls(std::weak_ptr<Memoable>(owner));
        m->setContent({content});
        owner->insertMemo(m, -1);
        return m;
    }
    // Marks a range of a document with a code. A Range is a start and a length, not a start and an
    // end: Range(6, 4) in "First memo" covers characters 6 to 9, the word "memo". Texts and memos
    // are both accepted as the document.
    std::shared_ptr<Coding> code(const std::shared_ptr<Document>& doc, const Range& range,
                                 const std::shared_ptr<Code>& c) {
        auto coding = PassageRegistry::create(doc, range, c);
        PassageRegistry::insert(coding, false);
        return coding;
    }
    // The overload without a code creates a comment. The comment has no words of its own; what the
    // reports print comes from the memos attached to it afterwards.
    std::shared_ptr<Comment> comment(const std::shared_ptr<Document>& doc, const Range& range) {
        auto result = PassageRegistry::create(doc, range);
        PassageRegistry::insert(result, false);
        return result;
    }
    // The AIComment is built directly and held as a Comment, so that the callers can hand it to
    // memo, impulse and the token helpers like an ordinary comment.
    std::shared_ptr<Comment> aiComment(const std::shared_ptr<Document>& doc, const Range& range) {
        std::shared_ptr<Comment> result = std::make_shared<AIComment>(doc, range);
        PassageRegistry::insert(result, false);
        return result;
    }

    // The fixture: codes three levels deep, memos and an AI impulse on a code, comments that
    // end inside, at the end of and after a coding (two at one position, one straddling a
    // token), an AI comment, codings in memos of codes and groups and in AI content, a group
    // with a text, a code, an AI dialog and a deleted member.
    void buildFixture() {
        // The codes hang below the project's root code, which itself gets no entry in the report.
        // Feelings, Joy and Bliss are on levels one to three and give indents of 0, 400 and 800.
        const auto root = project->getRootCode();
        feelings = addCode(root, u"Feelings", CoreColour(0xFF, 0, 0));
        joy = addCode(feelings, u"Joy", CoreColour(0, 0xAA, 0));
        addCode(joy, u"Bliss", CoreColour(0, 0, 0xFF));
        work = addCode(root, u"Work", CoreColour(0x12, 0x34, 0x56));
        // The first memo is kept in a variable because it becomes a coded document itself further
        // down. The second one is there to bring out the separator line between two memos of one
        // code.
        auto firstMemo = memo(feelings, u"First memo");
        memo(feelings, u"Second memo");
        auto codeImpulse = impulse(feelings, u"Impulse text");
        code(firstMemo, Range(6, 4), work);
        // A coding inside an AI impulse, covering the word "Impulse". It must not appear under
        // Work in the code system report, in contrast to the coding in the plain memo one line
        // above.
        code(codeImpulse, Range(0, 7), work);

        // H0 ... '.'21, the separator 22, "Second" 23..28.
        text = addText(u"Interview", u"Hello brave new world.\u2029Second paragraph here.");
        // Ends at 22, directly before the paragraph separator, so the quote is the whole first
        // paragraph including its full stop.
        code(text, Range(0, 22), joy);
        code(text, Range(23, 6), work);
        // A coding of length zero. It has nothing to quote, and the expected report has neither a
        // quote nor a reference line for it.
        code(text, Range(5, 0), work);
        memo(comment(text, Range(0, 5)), u"Greeting");
        memo(comment(text, Range(0, 11)), u"Wide");
        // Covers 6 to 14 and so ends at 15, the same end as the next comment, Range(12, 3). Both
        // memos are written at one cut, which produces the spacer paragraph between them.
        memo(comment(text, Range(6, 9)), u"On brave");
        memo(comment(text, Range(12, 3)), u"On new");
        // Runs from 16 to 25, across the separator at 22. It is met by two codings: at the end of
        // the first paragraph's quote, where it is cut off at 22, and inside "Second" after three
        // letters. Its memo therefore appears twice in the code system report.
        memo(comment(text, Range(16, 10)), u"Long one");
        // Starts at 18, inside "world.", so the word falls into the two runs "wo" and "rld.". Its
        // end is 22, the last position of the quote, where "Long one" is written too.
        memo(comment(text, Range(18, 4)), u"At the end");
        // Lies over the first three letters of "Hello", inside the comment Range(0, 5). The quote
        // is split into an unshaded "Hel" and a shaded "lo", since the code system report does not
        // shade AI comments.
        auto ai = aiComment(text, Range(0, 3));
        auto aiMemo = memo(ai, u"AI remark");
        code(aiMemo, Range(0, 2), joy);
        memo(text, u"Text note");
        impulse(text, u"Text impulse");
        // A text without characters and without memos. The case summaries still give it a heading.
        addText(u"Empty", u"");

        auto group = GroupRegistry::create(u"Team", project, -1, false);
        auto groupMemo = memo(group, u"About the team");
        memo(group, u"Second team memo");
        // Covers "About" in the group's memo. Under Joy this quote comes after the one from the
        // text, with the group instead of a paragraph as its reference.
        code(groupMemo, Range(0, 5), joy);
        auto dialog = AIDialogRegistry::create(u"Dialog", *text, Range(0, 5), project, -1, false);
        // The members are added in the order in which the group report lists them: text, code,
        // dialog.
        group->add(text);
        group->add(work);
        group->add(dialog);
        {
            // This text is not inserted into the document registry, and the block ends its one
            // shared pointer here. The group is then left with a member that can no longer be
            // reached, for which the report prints nothing.
            auto gone = std::make_shared<Text>(u"Gone", project);
            group->add(gone);
        }
    }

    // Takes the exported files. Several tests write to the same file names, which is possible
    // because each fixture object has a directory of its own.
    katest::TempDir dir;
    std::shared_ptr<Project> project;
    // Set by buildFixture and null before that. A test that does not call it must not use these
    // members.
    std::shared_ptr<Code> feelings, joy, work;
    std::shared_ptr<Text> text;
};

// Bars carry the colour of the code as hex digits, and indents grow by 400 per level. In the
// second part a nested code repeats the names on its path, with an em dash after each parent: for
// Bliss the lines are "Feelings —", "Joy —" and "Bliss". The shading F6F6F0 marks words under an
// ordinary comment. A paragraph before an inlined memo has after=60; between two memos at one
// position the first has after=0 and a spacer paragraph follows.
const std::string CODE_SYSTEM_REPORT =
    "P kaberschrift1\nR |Code system\n"
    "P kaCodesystem ind=0 bar=FF0000\nR |Feelings\nP kaCodesystemGap\n"
    "P kaCodesystem ind=400 bar=00AA00\nR |Joy\nP kaCodesystemGap\n"
    "P kaCodesystem ind=800 bar=0000FF\nR |Bliss\nP kaCodesystemGap\n"
    "P kaCodesystem ind=0 bar=123456\nR |Work\nP kaCodesystemGap\n"
    "P kaberschrift1\nR |Codes\n"
    "P kaberschrift2\nR |Feelings\n"
    // The two memos with the bold separator; the AI impulse is left out.
    "P kaKommentar\nR |First memo\n"
    "P kaStandard\nR b|====================================\n"
    "P kaKommentar\nR |Second memo\n"
    "P kaberschrift3\nR |Feelings \xE2\x80\x94\n"
    "P kaberschrift3\nR |Joy\n"
    // The quote, cut where comments end: inside (5), straddling a token (11), two at one
    // position (15), at and after the coding's end (22). The AI comment shades nothing and
    // its memo is not inlined; the rest of the quote loses its leading blank.
    "P kaStandard after=60\nR |Hel\nR F6F6F0|lo\n"
    "P kaMemo after=60\nR |Greeting\n"
    "P kaStandard after=60\nR F6F6F0|brave\n"
    "P kaMemo after=60\nR |Wide\n"
    "P kaStandard after=60\nR F6F6F0|new\n"
    "P kaMemo after=0\nR |On brave\n"
    "P kaStandard spacer=60\n"
    "P kaMemo after=60\nR |On new\n"
    "P kaStandard after=60\nR F6F6F0|wo\nR F6F6F0|rld.\n"
    "P kaMemo after=0\nR |Long one\n"
    "P kaStandard spacer=60\n"
    "P kaMemo keep after=60\nR |At the end\n"
    "P kaAIDocumentationReference\nR |Interview, Paragraph 1\n"
    // The coding in the group's memo after those of the texts.
    "P kaStandard keep after=60\nR |About\n"
    "P kaAIDocumentationReference\nR |Comment on Group: Team\n"
    "P kaberschrift3\nR |Feelings \xE2\x80\x94\n"
    "P kaberschrift3\nR |Joy \xE2\x80\x94\n"
    "P kaberschrift3\nR |Bliss\n"
    "P kaberschrift2\nR |Work\n"
    // A comment ending inside "Second"; the coding of an empty range and the one in the AI
    // impulse give nothing; the coding in the memo of another code comes last.
    "P kaStandard after=60\nR F6F6F0|Sec\n"
    "P kaMemo after=60\nR |Long one\n"
    "P kaStandard keep after=60\nR |ond\n"
    "P kaAIDocumentationReference\nR |Interview, Paragraph 2\n"
    "P kaStandard keep after=60\nR |memo\n"
    "P kaAIDocumentationReference\nR |Comment on Code: Feelings\n";

// The members' heading consists of three runs, because the word AI gets a character style of its
// own. The dialog's name is written in that style as well, while the names of the text and the
// code are plain runs.
const std::string GROUP_REPORT =
    "P kaberschrift1\nR |Group comments\n"
    "P kaberschrift2\nR |Team\n"
    "P kaKommentar\nR |About the team\n"
    "P kaStandard\nR b|====================================\n"
    "P kaKommentar\nR |Second team memo\n"
    "P kaberschrift3\nR |Associated texts and \nR cs=kaAIWordChar|AI\nR | dialogues\n"
    // The text's impulse is left out; the code and the dialog have empty comment boxes; the
    // deleted member gives nothing.
    "P kaberschrift3\nR |Interview\nP kaKommentar\nR |Text note\n"
    "P kaberschrift3\nR |Work\nP kaKommentar\n"
    "P kaberschrift3\nR cs=kaAIWordChar|Dialog\nP kaKommentar\n";

// The reference names a range of paragraphs if the comment crosses a separator: "Long one" starts
// at 16 and ends at 26, beyond the separator at 22, and gives "Paragraph 1 - 2". The two comments
// starting at 0 come in the order of their lengths, 5 before 11.
const std::string CASE_REPORT =
    "P kaberschrift1\nR |Case summaries\n"
    "P kaberschrift2\nR |Interview\n"
    "P kaKommentar\nR |Text note\n"
    "P kaberschrift3\nR |Memos\n"
    // By start, then length; each with its reference line, so no spacers; the AI comment's
    // memo is left out.
    "P kaKommentar keep after=60\nR |Greeting\n"
    "P kaMemoMeta\nR cs=kaMemoMetaChar|Memo in: Interview, Paragraph 1\n"
    "P kaKommentar keep after=60\nR |Wide\n"
    "P kaMemoMeta\nR cs=kaMemoMetaChar|Memo in: Interview, Paragraph 1\n"
    "P kaKommentar keep after=60\nR |On brave\n"
    "P kaMemoMeta\nR cs=kaMemoMetaChar|Memo in: Interview, Paragraph 1\n"
    "P kaKommentar keep after=60\nR |On new\n"
    "P kaMemoMeta\nR cs=kaMemoMetaChar|Memo in: Interview, Paragraph 1\n"
    "P kaKommentar keep after=60\nR |Long one\n"
    "P kaMemoMeta\nR cs=kaMemoMetaChar|Memo in: Interview, Paragraph 1 - 2\n"
    "P kaKommentar keep after=60\nR |At the end\n"
    "P kaMemoMeta\nR cs=kaMemoMetaChar|Memo in: Interview, Paragraph 1\n"
    "P kaberschrift2\nR |Empty\n";

} // namespace

// The three reports of a snapshot, as the main window exports them.
TEST_F(DocxReportsTest, ReportsOfAProject) {
    buildFixture();
    // Must come after buildFixture, since the exporters see the copy and not items added to the
    // live project later. It is declared before the exporters, so they are destroyed first.
    const Snapshot snapshot(project);
    ASSERT_TRUE(snapshot.project);
    // This exporter starts from a root code, the other two from a project. The root has to be the
    // snapshot's own, otherwise the report would be drawn from the live project.
    DocxCodesystemExporter codes(snapshot.project->getRootCode());
    codes.doExport(dir / "codes.docx");
    DocxGroupCommentsExporter groups(snapshot.project);
    groups.doExport(dir / "groups.docx");
    DocxCaseSummariesExporter cases(snapshot.project);
    cases.doExport(dir / "cases.docx");
    // The package check comes before the content, so a broken file is reported as such and not
    // just as a digest that differs. EXPECT lets the loop go on to the remaining files.
    for (const char* name : {"codes.docx", "groups.docx", "cases.docx"}) {
        const auto package = katest::docxCheck("package", dir / name);
        EXPECT_EQ(package.status, 0) << name << package.output;
    }
    EXPECT_EQ(reportOf(dir / "codes.docx"), CODE_SYSTEM_REPORT);
    EXPECT_EQ(reportOf(dir / "groups.docx"), GROUP_REPORT);
    EXPECT_EQ(reportOf(dir / "cases.docx"), CASE_REPORT);
    // The fixture's paragraph starts were computed from the contents, so no document needs repair
    // and the warning flag has to stay off in all three exporters.
    EXPECT_FALSE(codes.withWarnings());
    EXPECT_FALSE(groups.withWarnings());
    EXPECT_FALSE(cases.withWarnings());

    // A second export by the same exporter starts a new document.
    codes.doExport(dir / "again.docx");
    // If paragraphs of the first run were still in the builder, the digest would contain the
    // report twice.
    EXPECT_EQ(reportOf(dir / "again.docx"), CODE_SYSTEM_REPORT);
}

// With German active the heading of a group's members marks the word AI inside the German
// text: the tag is never written out.
TEST_F(DocxReportsTest, GermanGroupReportMarksTheWordAI) {
    buildFixture();
    // Stands before the snapshot and the export, because the exporter looks up its headings when
    // it writes. As an object in this scope it lasts until after the digest has been read.
    const katest::LanguageTexts german("de");
    const Snapshot snapshot(project);
    ASSERT_TRUE(snapshot.project);
    DocxGroupCommentsExporter groups(snapshot.project);
    groups.doExport(dir / "gruppen.docx");
    const std::string report = reportOf(dir / "gruppen.docx");
    // The tests in German look for single passages instead of comparing the whole report; the
    // structure is already covered by the English comparison. On a failure the whole digest is
    // printed.
    EXPECT_NE(report.find("P kaberschrift1\nR |Gruppenkommentare\n"), std::string::npos) << report;
    EXPECT_NE(report.find("P kaberschrift3\nR |Zugehörige Texte und \nR cs=kaAIWordChar|AI\n"
                          "R | Dialoge\n"),
              std::string::npos)
        << report;
    // The UI text carries the word AI inside em tags. They have to be turned into a run with the
    // character style, as checked above, and must not survive as literal text.
    EXPECT_EQ(report.find("<em>"), std::string::npos) << report;
}

// Every report validates against the WordprocessingML schemas: properties in the schema's
// order, no duplicate properties.
TEST_F(DocxReportsTest, ReportsAreSchemaValid) {
    KA_SKIP_WITHOUT_OOXML_VALIDATOR();
    buildFixture();
    // The live project is exported here, without a snapshot. The exporters accept either, and the
    // schema check does not depend on the difference.
    DocxCodesystemExporter(project->getRootCode()).doExport(dir / "codes.docx");
    DocxGroupCommentsExporter(project).doExport(dir / "groups.docx");
    DocxCaseSummariesExporter(project).doExport(dir / "cases.docx");
    for (const char* name : {"codes.docx", "groups.docx", "cases.docx"}) {
        const auto check = katest::ooxmlValidate(dir / name);
        EXPECT_EQ(check.status, 0) << name << "\n" << check.output;
    }
}

// LibreOffice opens each report; the first page of each goes among the test artifacts.
TEST_F(DocxReportsTest, LibreOfficeOpensTheReports) {
    ASSERT_EQ(katest::runCommand("command -v soffice pdftotext pdftoppm").status, 0)
        << "LibreOffice and poppler-utils are needed";
    buildFixture();
    DocxCodesystemExporter(project->getRootCode()).doExport(dir / "codes.docx");
    DocxGroupCommentsExporter(project).doExport(dir / "groups.docx");
    DocxCaseSummariesExporter(project).doExport(dir / "cases.docx");
    // Lies below the artifact directory given at compile time and not in the test's temporary
    // directory, as the page images are meant to be looked at after the run.
    const std::filesystem::path artifacts =
        std::filesystem::path(KA_TEST_ARTIFACT_DIR) / "docx-reports";
    std::filesystem::create_directories(artifacts);
    // The words are written without blanks because the comparison removes all white space from the
    // PDF's text first: "Second team memo" becomes "Secondteammemo" and "Memo in:" becomes
    // "Memoin:".
    const struct {
        const char* name;
        const char* words;
    } reports[] = {{"codes", "Bliss"}, {"groups", "Secondteammemo"}, {"cases", "Memoin:"}};
    for (const auto& report : reports) {
        const std::string name = report.name;
        // Each conversion gets a profile directory of its own. LibreOffice locks its user profile,
        // and a call with a shared one could be handed to an instance already running or be
        // refused.
        const auto convert = katest::runCommand(
            "cd " + katest::shellQuote(dir.path().string()) +
            " && soffice -env:UserInstallation=file://" + dir.path().string() + "/profile-" + name +
            " --headless --convert-to pdf --outdir . " + name + ".docx");
        ASSERT_EQ(convert.status, 0) << convert.output;
        const auto pdf = katest::runCommand(
            "pdftotext " + katest::shellQuote((dir / (name + ".pdf")).string()) + " -");
        std::string letters;
        // pdftotext breaks lines where the page does, so a phrase may be torn apart by a line
        // feed. Without white space the search does not depend on the layout. The cast is needed
        // because isspace is undefined for negative values, which bytes of UTF-8 letters can have
        // where char is signed.
        for (const char c : pdf.output)
            if (!std::isspace(static_cast<unsigned char>(c)))
                letters += c;
        EXPECT_NE(letters.find(report.words), std::string::npos) << name << ": " << letters;
        // Renders the first page at 60 dpi. With -singlefile the tool adds no page number to the
        // name, so the image is called exactly codes.png, groups.png or cases.png, as the check
        // after it expects.
        const auto page = katest::runCommand("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " +
                                             katest::shellQuote((dir / (name + ".pdf")).string()) +
                                             " " + katest::shellQuote((artifacts / name).string()));
        EXPECT_EQ(page.status, 0) << page.output;
        EXPECT_TRUE(std::filesystem::exists(artifacts / (name + ".png"))) << name;
    }
}

// Empty projects, missing owners and members, and targets that cannot be written.
TEST_F(DocxReportsTest, EmptyProjectsAndBadTargets) {
    // Without codes both headings of the code system report are still written, and nothing below
    // them.
    DocxCodesystemExporter(project->getRootCode()).doExport(dir / "codes.docx");
    EXPECT_EQ(reportOf(dir / "codes.docx"), "P kaberschrift1\nR |Code system\n"
                                            "P kaberschrift1\nR |Codes\n");
    DocxGroupCommentsExporter(project).doExport(dir / "groups.docx");
    EXPECT_EQ(reportOf(dir / "groups.docx"), "P kaberschrift1\nR |Group comments\n");
    DocxCaseSummariesExporter(project).doExport(dir / "cases.docx");
    EXPECT_EQ(reportOf(dir / "cases.docx"), "P kaberschrift1\nR |Case summaries\n");

    // A group whose members are all gone, a text whose comments carry no memos.
    auto group = GroupRegistry::create(u"Lonely", project, -1, false);
    {
        // The text is added to the group while it is registered and then removed from the
        // registry. With the end of the block its last pointer in this test is gone, and the group
        // has a member but no living one.
        auto gone = addText(u"Gone", u"x");
        group->add(gone);
        DocumentRegistry::remove(gone);
    }
    // Writes to the file already created above. The new content found in it shows that an export
    // replaces an existing file.
    DocxGroupCommentsExporter(project).doExport(dir / "groups.docx");
    // A group without memos keeps an empty comment box, and the members' heading is written even
    // if no member is left to list below it.
    EXPECT_EQ(reportOf(dir / "groups.docx"),
              "P kaberschrift1\nR |Group comments\n"
              "P kaberschrift2\nR |Lonely\nP kaKommentar\n"
              "P kaberschrift3\nR |Associated texts and \nR cs=kaAIWordChar|AI\nR | dialogues\n");

    const std::string old = "the old content";
    // A neighbouring file that no export here names as its target. Its content is compared at the
    // end, after all the failed exports.
    katest::writeFile(dir / "keep.docx", old);
    std::filesystem::create_directory(dir / "folder");
    // The three exporters are kept in variables because each is used for two failing exports in a
    // row: after the first exception the second call must fail in the same way.
    DocxCodesystemExporter codes(project->getRootCode());
    DocxGroupCommentsExporter groupsExporter(project);
    DocxCaseSummariesExporter casesExporter(project);
    // The parent directory does not exist. The export must report that with an exception and is
    // not expected to create the directory.
    EXPECT_ANY_THROW(codes.doExport(dir / "missing" / "a.docx"));
    EXPECT_ANY_THROW(groupsExporter.doExport(dir / "missing" / "a.docx"));
    EXPECT_ANY_THROW(casesExporter.doExport(dir / "missing" / "a.docx"));
    // Here the target is an existing directory. Replacing it with a file would lose its contents,
    // so the export has to throw and the directory must still be there afterwards.
    EXPECT_ANY_THROW(codes.doExport(dir / "folder"));
    EXPECT_ANY_THROW(groupsExporter.doExport(dir / "folder"));
    EXPECT_ANY_THROW(casesExporter.doExport(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(katest::readFile(dir / "keep.docx"), old);
    // Checks that neither the successful nor the failed exports have left anything behind in the
    // application's temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(TempFolder::get()));
}

// A memo whose paragraph starts disagree with its separators: the tokenizer repairs it, the
// export completes and reports warnings.
TEST_F(DocxReportsTest, RepairedMemoSetsTheWarnings) {
    auto c = addCode(project->getRootCode(), u"C", CoreColour(1, 2, 3));
    auto broken = memo(c, u"one");
    // The content has two paragraphs, the second beginning at 4, but the list of starts names just
    // 0. The list is passed by hand for this reason; computeParaStarts, which the helper uses,
    // would give matching starts.
    broken->setContent(u"one\u2029two", {0});
    DocxCodesystemExporter codes(project->getRootCode());
    codes.doExport(dir / "codes.docx");
    EXPECT_TRUE(codes.withWarnings());
    // The warning must not cost content: the second paragraph is missing from the given starts,
    // yet it has to reach the file.
    EXPECT_NE(reportOf(dir / "codes.docx").find("two"), std::string::npos);
}

namespace {

/// Style and run texts of the builder's paragraphs, "style:text|text" per paragraph.
std::vector<std::string> paragraphsOf(const DocxBuilder& builder) {
    // Cuts the texts out of the paragraph's XML by searching for the text elements, without a
    // parser. Line breaks and other run content do not show, and the texts stay XML-escaped. A
    // paragraph without text gives its style and a colon, such as "kaStandard:"; a heading split
    // into three runs gives "kaberschrift1:one |AI| two".
    std::vector<std::string> result;
    for (const auto& paragraph : builder.getParagraphs()) {
        std::string line = paragraph.getStyle() + ":";
        const std::string xml = paragraph.toString();
        const std::string open = "<w:t xml:space=\"preserve\">";
        bool first = true;
        for (auto at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
            // The text begins behind the opening tag and ends at the next closing tag. The
            // following search starts just one character after the opening tag's position, which
            // is enough not to find the same one again.
            const auto from = at + open.size();
            line += (first ? "" : "|") + xml.substr(from, xml.find("</w:t>", from) - from);
            first = false;
        }
        result.push_back(line);
    }
    return result;
}

/// An exporter whose protected builder the tests read.
class ProbeExporter : public DocxExporterBase {
public:
    // Returns a reference to the exporter's own builder, so a test can open paragraphs before a
    // call, as a caller within an export would, and read the result after it.
    DocxBuilder& target() { return builder; }
};

} // namespace

// Checks how a token's styles and comment become run flags. In the table bold with emphasis gives
// 0x41; an ordinary comment adds 0x10 to it and an AI comment 0x20, unless comments are ignored.
// In the last case 0x10F becomes 0xF, so a higher style bit must not be mistaken for a flag of the
// run.
TEST_F(DocxReportsTest, RunFlagsOfTokens) {
    auto doc = addText(u"T", u"abc");
    auto plain = comment(doc, Range(0, 1));
    auto ai = aiComment(doc, Range(0, 1));
    const int boldEmphasis = STYLE_BOLD | STYLE_EMPHASIS;
    // Builds tokens that differ in nothing but styles and comment, so a difference in the flags
    // can come from these two alone. A null pointer stands for a token without a comment.
    const auto token = [&](const std::shared_ptr<Comment>& c, int styles) {
        return DocumentToken(doc, Range(0, 1), DocumentToken::Kind::TEXT, u"a", false, styles, c);
    };
    ProbeExporter exporter;
    struct Case {
        const char* name;
        DocumentToken token;
        bool withComments;
        unsigned int flags;
    } cases[] = {
        {"bold and emphasis", token(nullptr, boldEmphasis), true, 0x41},
        {"under a comment", token(plain, boldEmphasis), true, 0x51},
        {"under an AI comment", token(ai, boldEmphasis), true, 0x61},
        {"comments ignored", token(ai, boldEmphasis), false, 0x41},
        {"all four plain styles pass, higher bits go", token(nullptr, 0xF | 0x100), false, 0xF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exporter.getStylings(c.token, c.withComments), c.flags) << c.name;
    // The code system's quotes keep the comment shading and drop the AI one.
    DocxCodesystemExporter codes(project->getRootCode());
    // The same AI token that gives 0x61 above gives 0x41 here, the value without any comment,
    // while the token under the ordinary comment keeps its 0x51.
    EXPECT_EQ(codes.stylingsForExport(token(ai, boldEmphasis)), 0x41u);
    EXPECT_EQ(codes.stylingsForExport(token(plain, boldEmphasis)), 0x51u);
}

// The content has three paragraphs, the middle one empty. The same content is used as a text and
// as a memo, as the two differ in what happens to the empty paragraph and in the style of the
// paragraphs that follow: kaStandard for the text, kaKommentar for the memo.
TEST_F(DocxReportsTest, TokenListsAndTrimming) {
    auto doc = addText(u"T", u"A\u2029\u2029B");
    auto note = memo(doc, u"A\u2029\u2029B");
    struct Case {
        const char* name;
        std::shared_ptr<Document> document;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"a text's empty paragraph goes", doc, {"kaKommentar:", "kaKommentar:A", "kaStandard:B"}},
        {"a memo's empty paragraph stays",
         note,
         {"kaKommentar:", "kaKommentar:A", "kaKommentar:", "kaKommentar:B"}},
    };
    for (const auto& c : cases) {
        ProbeExporter exporter;
        // The caller's open paragraphs: the first token continues the last one.
        exporter.target().newCommentParagraph();
        // Two paragraphs are opened to show which one is continued: the first stays empty and "A"
        // goes into the second. With one paragraph the test could not tell the first from the
        // last.
        exporter.target().newCommentParagraph();
        const auto& all = exporter.getTokenizer(c.document).getAllTokens();
        exporter.processTokenList(DocxExporterBase::TokenList(all.begin(), all.end()), false);
        EXPECT_EQ(paragraphsOf(exporter.target()), c.paragraphs) << c.name;
    }
    ProbeExporter empty;
    empty.processTokenList({}, false);
    // An empty list must not open a paragraph either.
    EXPECT_TRUE(empty.target().getParagraphs().empty());

    // Trimming over three tokens: only the white space at the start of the series goes.
    ProbeExporter exporter;
    exporter.target().newStandardParagraph();
    // The flag is passed by reference and carries the state from token to token. The blanks leave
    // it set and write no text, "\tHello" loses its tab and clears it, and " world" then keeps its
    // blank.
    bool trim = true;
    for (const kastr& text : {kastr(u"  "), kastr(u"\tHello"), kastr(u" world")})
        exporter.addTokenText(
            exporter.target(),
            DocumentToken(doc, Range(0, 1), DocumentToken::Kind::TEXT, text, false, 0, nullptr), 0,
            trim);
    EXPECT_FALSE(trim);
    EXPECT_EQ(paragraphsOf(exporter.target()), std::vector<std::string>{"kaStandard:Hello| world"});
}

// Splitting returns the tokens before the position and leaves the rest in the list that was passed
// in. A cut inside a token divides it and moves the start of the second half: at 3, "Hello"
// becomes "Hel" at 0 and "lo" at 3.
TEST_F(DocxReportsTest, SplittingTokens) {
    auto doc = addText(u"T", u"Hello world");
    // Returns a new list per call, because splitTokensAt changes its argument and every case has
    // to start from both tokens.
    const auto tokens = [&] {
        return DocxExporterBase::TokenList{
            DocumentToken(doc, Range(0, 5), DocumentToken::Kind::TEXT, u"Hello", true, 0, nullptr),
            DocumentToken(doc, Range(5, 6), DocumentToken::Kind::TEXT, u" world", false, 0,
                          nullptr)};
    };
    // Writes a list as "[content@start]" so that content and position are compared in one string.
    // "[Hel@0]" is a token "Hel" starting at 0.
    const auto texts = [](const DocxExporterBase::TokenList& list) {
        std::string result;
        for (const auto& token : list)
            result += "[" + Converter::kastr2str(token.getContent()) + "@" +
                      std::to_string(token.getStart()) + "]";
        return result;
    };
    // At 5 the cut falls between the tokens and must not produce an empty one. At 0 the front is
    // empty, and at 11, the end, as well as at 40, beyond it, everything goes to the front and the
    // rest is empty.
    struct Case {
        int position;
        std::string front;
        std::string rest;
    } cases[] = {
        {0, "", "[Hello@0][ world@5]"},  {3, "[Hel@0]", "[lo@3][ world@5]"},
        {5, "[Hello@0]", "[ world@5]"},  {8, "[Hello@0][ wo@5]", "[rld@8]"},
        {11, "[Hello@0][ world@5]", ""}, {40, "[Hello@0][ world@5]", ""},
    };
    for (const auto& c : cases) {
        auto list = tokens();
        EXPECT_EQ(texts(splitTokensAt(list, c.position)), c.front) << c.position;
        EXPECT_EQ(texts(list), c.rest) << c.position;
    }
}

TEST_F(DocxReportsTest, AIImpulseSourceLines) {
    // Three kinds of memo on one text: an impulse with AI ranges, an impulse without any, and an
    // ordinary memo. They separate a missing label from a memo that is no impulse at all.
    auto doc = addText(u"Interview", u"Hello world");
    auto withLabels = impulse(doc, u"An impulse");
    auto bare = impulse(doc, u"A bare impulse");
    auto plain = memo(doc, u"A memo");
    int id = 0;
    // Three models with ids of their own, two of them with the same model name, and in an order
    // that is not alphabetical. The expected label shows both effects: "Model B" appears once, and
    // "Model A" comes before it.
    for (const char* model : {"Model B", "Model A", "Model B"}) {
        auto llm = std::make_shared<LLM>();
        llm->id = ++id;
        llm->name = "Name";
        llm->model = model;
        auto info = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(withLabels, Range(0, 2), info),
                                false);
    }
    ProbeExporter exporter;
    EXPECT_EQ(exporter.buildAIImpulsMetaLabel(withLabels),
              "Model A System prompt, Model B System prompt");
    EXPECT_EQ(exporter.buildAIImpulsMetaLabel(bare), "");
    EXPECT_EQ(exporter.buildAIImpulsMetaLabel(plain), "");
    // The expected reference is taken from the memo itself for its whole length. The calls below
    // pass NULL_RANGE and must arrive at the same string.
    const std::string reference = Converter::kastr2str(
        withLabels->getReferenceString(Range(0, withLabels->getContentLength())));
    ASSERT_FALSE(reference.empty());
    using Parts = DocxExporterBase::AIImpulsMetaParts;
    // The field written is the expected return value: whether a line was added. The leading
    // "kaStandard:" in the lists is the paragraph opened by the test; where nothing is written it
    // stays the only one.
    struct Case {
        const char* name;
        std::shared_ptr<Memo> memo;
        Parts parts;
        bool written;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"source only",
         withLabels,
         Parts::SOURCE_ONLY,
         true,
         {"kaStandard:", "kaAIImpulseSourceMeta:" + reference}},
        {"meta only",
         withLabels,
         Parts::META_ONLY,
         true,
         {"kaStandard:", "kaAIImpulseMeta:Model A System prompt, Model B System prompt"}},
        {"both in the meta styles",
         withLabels,
         Parts::SOURCE_AND_META,
         true,
         {"kaStandard:", "kaAIImpulseMeta:" + reference,
          "kaAIImpulseMeta:Model A System prompt, Model B System prompt"}},
        {"meta only without labels", bare, Parts::META_ONLY, false, {"kaStandard:"}},
        {"not an impulse", plain, Parts::SOURCE_AND_META, false, {"kaStandard:"}},
    };
    for (const auto& c : cases) {
        ProbeExporter probe;
        probe.target().newStandardParagraph();
        EXPECT_EQ(probe.exportAIImpulsSourceMeta(c.memo, false, c.parts, Range::NULL_RANGE),
                  c.written)
            << c.name;
        EXPECT_EQ(paragraphsOf(probe.target()), c.paragraphs) << c.name;
    }
    // The tightened gap stands before the source line only when no label follows.
    ProbeExporter probe;
    probe.target().newStandardParagraph();
    // The second argument asks for the indented form. The style gets the suffix Indented, and the
    // paragraph standing before the source line, here the one the test opened, has its spacing set
    // to 60.
    probe.exportAIImpulsSourceMeta(withLabels, true, Parts::SOURCE_ONLY, Range::NULL_RANGE);
    EXPECT_NE(probe.target().getParagraphs().front().toString().find("w:after=\"60\""),
              std::string::npos);
    EXPECT_EQ(probe.target().getParagraphs().back().getStyle(), "kaAIImpulseSourceMetaIndented");

    EXPECT_TRUE(exporter.hasAIImpulsArea(withLabels));
    EXPECT_FALSE(exporter.hasAIImpulsArea(plain));
    auto aiNote = aiComment(doc, Range(0, 5));
    auto answer = impulse(aiNote, u"answer");
    // The answer hangs on an AI comment over 0 to 4, and the given range must equal that comment's
    // range: a length of 4 instead of 5 is refused. An impulse attached to the text itself has no
    // such comment and gives false even for the same range.
    EXPECT_TRUE(exporter.isAIImpulsSourceRange(answer, doc, Range(0, 5)));
    EXPECT_FALSE(exporter.isAIImpulsSourceRange(answer, doc, Range(0, 4)));
    EXPECT_FALSE(exporter.isAIImpulsSourceRange(withLabels, doc, Range(0, 5)));
}

TEST_F(DocxReportsTest, HeadingsLabelsAndReferences) {
    ProbeExporter exporter;
    // Levels outside 1 to 4 are brought to the nearest end: -3 and 0 give the style of level 1,
    // and 9 that of level 4.
    struct Case {
        int level;
        const char* style;
    } cases[] = {
        {-3, "kaberschrift1"}, {0, "kaberschrift1"}, {2, "kaberschrift2"}, {9, "kaberschrift4"}};
    for (const auto& c : cases) {
        ProbeExporter probe;
        // The tagged word becomes a run of its own, and the blanks around it stay with the
        // neighbouring runs, so the heading reads the same as before.
        probe.insertHeadingWithAIEmphasis("one <em>AI</em> two", c.level);
        EXPECT_EQ(paragraphsOf(probe.target()),
                  std::vector<std::string>{std::string(c.style) + ":one |AI| two"})
            << c.level;
        // The variant with a character style is called on a real exporter and must limit the level
        // in the same way.
        DocxGroupCommentsExporter groups(project);
        groups.insertHeadingWithCharStyle("x", c.level, "kaAIWordChar");
        EXPECT_EQ(groups.getBuilder().getParagraphs().back().getStyle(), c.style);
    }
    EXPECT_TRUE(exporter.codeLabel(nullptr).empty());
    // A missing code and an empty reference are accepted and write nothing. The builder being
    // empty here also makes sure that the comparison at the end of the test sees the output of the
    // last call alone.
    exporter.exportCodeItem(exporter.target(), nullptr);
    exporter.exportDocumentReference(exporter.target(), "");
    EXPECT_TRUE(exporter.target().getParagraphs().empty());
    // The label of this code is the UI text and not the name "All AI" it was created with. The
    // tags are part of the label and disappear when the item is exported as runs.
    auto aiCodes = std::make_shared<AllAIMemoCode>(u"All AI", project);
    EXPECT_EQ(exporter.codeLabel(aiCodes), "<em>AI</em> Impulses");
    exporter.exportCodeItem(exporter.target(), aiCodes);
    EXPECT_EQ(paragraphsOf(exporter.target()),
              (std::vector<std::string>{"kaCodesystem:AI| Impulses", "kaCodesystemGap:"}));
}

namespace {

// Adds helpers for AI models, prompts and the ranges a model has written. Project, language and
// directory come from the base fixture, whose SetUp and TearDown run unchanged.
class DocxAIDocumentationTest : public DocxReportsTest {
protected:
    // Registers a meta information for one model together with its prompt. The model id serves as
    // the label in the reports; if it is empty the name takes its place, as with "Other" in the
    // fixture below.
    std::shared_ptr<AIMetaInfo> model(int id, const char* name, const char* modelId,
                                      const kastr& prompt) {
        auto llm = std::make_shared<LLM>();
        llm->id = id;
        llm->name = name;
        llm->model = modelId;
        auto info = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
        // The prompt document already exists after the creation, so it is filled and not replaced.
        // One test below sets it to null to cover the missing case.
        info->getPromptText()->setContent(prompt, Document::computeParaStarts(prompt));
        return info;
    }
    // Marks a range of a document as written by the given model. The documentation collects its
    // lists of models and prompts from these ranges; a document without one gets no such lines.
    void written(const std::shared_ptr<Document>& document, const Range& range,
                 const std::shared_ptr<AIMetaInfo>& info) {
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(document, range, info), false);
    }

    // The anchor from the whole copy of a dialog's source passage to the passage in its text.
    void anchor(const std::shared_ptr<Document>& copy, const std::shared_ptr<Document>& source,
                const Range& range) {
        auto link =
            MetaInfoRegistry::createAnchor(copy.get(), Range(0, copy->getContentLength()), project);
        // The anchor is registered before the two ranges that refer to it. Afterwards it is told
        // about both, so the connection can be followed from the copy to the source and back.
        MetaInfoRegistry::insert(link);
        auto from =
            PassageRegistry::createMetaInfoRange(copy, Range(0, copy->getContentLength()), link);
        auto to = PassageRegistry::createMetaInfoRange(source, range, link);
        PassageRegistry::insert(from, false);
        PassageRegistry::insert(to, false);
        link->setSrcMetaInfoRange(from);
        link->setDstMetaInfoRange(to);
    }

    // Two dialogs (the second without a source passage) sharing one prompt, two prompts of one
    // model, an AI text impulse, the comment on all AI impulses and an AI comment whose impulse
    // begins with a version line.
    void buildAIFixture() {
        text = addText(u"Interview", u"Hello brave new world.\u2029Second paragraph here.");
        // The same prompt is used in a dialog and in short impulses. Under "Dialog1" it is printed
        // whole, under "Impuls-short1" without what stands before the two blanks, as "Analyse the
        // passage."
        a1 = model(1, "GPT", "model-a", u"Prompt Version 2  Analyse the passage.");
        a2 = model(2, "GPT", "model-a", u"Summarise.");
        // Has no model id and a prompt made of the version words alone. With nothing after them
        // there is nothing to strip, so "Impuls-short2" shows "Prompt Version 1" in full.
        b = model(3, "Other", "", u"Prompt Version 1");

        // The range ends before the separator at 22, so the analysed passage is the first
        // paragraph. The anchor in the next line has to use the same range.
        first = AIDialogRegistry::create(u"First dialog", *text, Range(0, 22), project, -1, false);
        anchor(first->getOriginal(), text, Range(0, 22));
        memo(comment(first->getOriginal(), Range(6, 5)), u"Note on brave");
        // Positions for the ranges below: the question takes 0 to 11, the first answer 13 to 25
        // and the second 27 to 39, with separators at 12 and 26. Changing a word here means
        // changing the ranges too.
        const kastr chat = u"Question one\u2029Answer from a\u2029Answer from b";
        first->getDialogText()->setContent(chat, Document::computeParaStarts(chat));
        written(first->getDialogText(), Range(13, 13), a1);
        written(first->getDialogText(), Range(27, 13), b);
        memo(comment(first->getDialogText(), Range(0, 8)), u"About the question");
        // The dialog's comment brings in a second prompt of model-a, numbered Dialog3 because a1
        // and b have been met in the dialog before it.
        written(memo(first, u"Dialog comment"), Range(0, 6), a2);
        // An impulse on a dialog keeps its version words in the documentation. Its prompt is
        // counted with the short impulses.
        written(impulse(first, u"Prompt Version 3  Impulse on dialog"), Range(0, 5), a1);

        // Created without a source text, so the documentation has no "Analyzed passage" section
        // for it. It uses a1 again and gets the id Dialog1 that the first dialog was given.
        second = AIDialogRegistry::create(u"Second dialog", project, -1, false);
        second->getDialogText()->setContent(u"Follow up", {0});
        written(second->getDialogText(), Range(0, 9), a1);

        // An impulse on a text is counted in a category of its own: a2 is Dialog3 in the dialog's
        // comment and Impuls1 here.
        written(impulse(text, u"Text impulse content"), Range(0, 4), a2);
        memo(project->getAIMemoCode(), u"About all impulses");
        auto ai = aiComment(text, Range(23, 6));
        auto answer = DocumentRegistry::createImpuls(std::weak_ptr<Memoable>(ai));
        // The version line takes 0 to 15 and the line feed 16, so the model's range at 17 lies on
        // "The", in the part that is left after stripping.
        answer->setContent(u"Prompt Version 4\nThe real impulse",
                           Document::computeParaStarts(u"Prompt Version 4\nThe real impulse"));
        ai->insertMemo(answer, -1);
        written(answer, Range(17, 3), a1);
        // A memo on the AI comment that is no impulse follows the impulse in the report, with its
        // own model line.
        written(memo(ai, u"My reply"), Range(0, 2), b);
    }

    // Set by buildAIFixture. Tests that leave it out create their meta informations with model
    // instead.
    std::shared_ptr<AIMetaInfo> a1, a2, b;
    std::shared_ptr<AIDialog> first, second;
};

} // namespace

// The sections in order; the method hint once; ids per category matching the headings of "Used
// prompts" (the prompt shared by both dialogs once); the version line stripped only from the
// impulse of the AI comment and from the Impuls-short prompts; inline comment memos after the
// token that closes the comment, the text going on in a new paragraph without its leading blank;
// the italic reference line of the analysed passage.
const std::string AI_DOCUMENTATION =
    "P kaberschrift1\n"
    "R cs=kaAIWordChar|AI\n"
    "R | Dialogues\n"
    "P kaStandard\n"
    "R cs=kaAIWordChar|AI dialogue in the style of \xE2\x80\x98Hybrid interpretation with 3 "
    "LLMs\xE2\x80\x99\n"
    "R |\\n\n"
    "R cs=kaAIWordChar|(A method of interpreting a passage in dialogue with three large language "
    "models, whose answers are compared and discussed.)\n"
    "P kaberschrift2\n"
    "R |First dialog\n"
    "P kaberschrift3\n"
    "R |Analyzed passage\n"
    "P kaStandard\n"
    "R i|Hello \n"
    "R i,F6F6F0|brave\n"
    "P kaMemo\n"
    "R |Note on brave\n"
    "P kaStandard keep\n"
    "R i|new world.\n"
    "P kaAIDocumentationReference\n"
    "R i|(Text excerpt from text Interview, Paragraph 1)\n"
    "P kaberschrift3\n"
    "R |LLMs and prompts\n"
    "P kaStandard\n"
    "R |LLMs: Other, model-a\n"
    "P kaStandard\n"
    "R |Prompt: Dialog1, Dialog2 (see below)\n"
    "P kaberschrift3\n"
    "R |Dialog\n"
    "P kaStandard\n"
    "R F6F6F0|Question\n"
    "P kaMemo\n"
    "R |About the question\n"
    "P kaStandard\n"
    "R |one\n"
    "P kaStandard\n"
    "R |Answer from a\n"
    "P kaStandard\n"
    "R |Answer from b\n"
    "P kaberschrift3\n"
    "R |Comment\n"
    "P kaKommentar keep\n"
    "R |Dialog comment\n"
    "P kaAIDocumentationReference\n"
    "R |model-a, Dialog3\n"
    "P kaAIDocumentationReference\n"
    "P kaberschrift3\n"
    "R |AI Impulse\n"
    "P kaAIImpulse keep\n"
    "R |Prompt Version 3  Impulse on dialog\n"
    "P kaAIDocumentationReference keep\n"
    "R |(Comment on AI Dialogue: First dialog)\n"
    "P kaAIDocumentationReference\n"
    "R |model-a, Prompt Impuls-short1\n"
    "P kaAIDocumentationReference\n"
    "P kaberschrift2\n"
    "R |Second dialog\n"
    "P kaberschrift3\n"
    "R |LLMs and prompts\n"
    "P kaStandard\n"
    "R |LLMs: model-a\n"
    "P kaStandard\n"
    "R |Prompt: Dialog1 (see below)\n"
    "P kaberschrift3\n"
    "R |Dialog\n"
    "P kaStandard\n"
    "R |Follow up\n"
    "P kaberschrift1\n"
    "R cs=kaAIWordChar|AI\n"
    "R | Text Impulse\n"
    "P kaberschrift2\n"
    "R |Impulse for text: Interview\n"
    "P kaAIImpulse keep\n"
    "R |Text impulse content\n"
    "P kaAIDocumentationReference keep\n"
    "R |(Comment on Text: Interview)\n"
    "P kaAIDocumentationReference\n"
    "R |model-a, Impuls1\n"
    "P kaAIDocumentationReference\n"
    "P kaberschrift1\n"
    "R cs=kaAIWordChar|AI\n"
    "R | Impulses\n"
    "P kaKommentar keep after=60\n"
    "R |About all impulses\n"
    "P kaMemoMeta\n"
    "R cs=kaMemoMetaChar|Comment on all AI impulses\n"
    "P kaStandard\n"
    "R E9F1F5|Second\n"
    "P kaAIImpulseIndented keep\n"
    "R |The real impulse\n"
    "P kaAIImpulseMetaIndented keep\n"
    "R cs=kaAIImpulseMetaChar|(AI Impulse in: Interview, Paragraph 2)\n"
    "P kaAIImpulseMetaIndented\n"
    "R cs=kaAIImpulseMetaChar|model-a, Prompt Impuls-short1\n"
    "P kaMemo keep\n"
    "R |My reply\n"
    "P kaAIDocumentationReference\n"
    "R |Other, Prompt Impuls-short2\n"
    "P kaAIDocumentationReference\n"
    "P kaberschrift1\n"
    "R |Used prompts\n"
    "P kaberschrift2\n"
    "R |Dialog1\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Prompt Version 2  Analyse the passage.\n"
    "P kaberschrift2\n"
    "R |Dialog2\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Prompt Version 1\n"
    "P kaberschrift2\n"
    "R |Dialog3\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Summarise.\n"
    "P kaberschrift2\n"
    "R |Impuls-short1\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Analyse the passage.\n"
    "P kaberschrift2\n"
    "R |Impuls1\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Summarise.\n"
    "P kaberschrift2\n"
    "R |Impuls-short2\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Prompt Version 1\n";

// One dialog: its name is the level-1 heading and its parts are level 2.
const std::string ONE_DIALOG =
    "P kaberschrift1\n"
    "R |First dialog\n"
    "P kaStandard\n"
    "R cs=kaAIWordChar|AI dialogue in the style of \xE2\x80\x98Hybrid interpretation with 3 "
    "LLMs\xE2\x80\x99\n"
    "R |\\n\n"
    "R cs=kaAIWordChar|(A method of interpreting a passage in dialogue with three large language "
    "models, whose answers are compared and discussed.)\n"
    "P kaberschrift2\n"
    "R |Analyzed passage\n"
    "P kaStandard\n"
    "R i|Hello \n"
    "R i,F6F6F0|brave\n"
    "P kaMemo\n"
    "R |Note on brave\n"
    "P kaStandard keep\n"
    "R i|new world.\n"
    "P kaAIDocumentationReference\n"
    "R i|(Text excerpt from text Interview, Paragraph 1)\n"
    "P kaberschrift2\n"
    "R |LLMs and prompts\n"
    "P kaStandard\n"
    "R |LLMs: Other, model-a\n"
    "P kaStandard\n"
    "R |Prompt: Dialog1, Dialog2 (see below)\n"
    "P kaberschrift2\n"
    "R |Dialog\n"
    "P kaStandard\n"
    "R F6F6F0|Question\n"
    "P kaMemo\n"
    "R |About the question\n"
    "P kaStandard\n"
    "R |one\n"
    "P kaStandard\n"
    "R |Answer from a\n"
    "P kaStandard\n"
    "R |Answer from b\n"
    "P kaberschrift2\n"
    "R |Comment\n"
    "P kaKommentar keep\n"
    "R |Dialog comment\n"
    "P kaAIDocumentationReference\n"
    "R |model-a, Dialog3\n"
    "P kaAIDocumentationReference\n"
    "P kaberschrift2\n"
    "R |AI Impulse\n"
    "P kaAIImpulse keep\n"
    "R |Prompt Version 3  Impulse on dialog\n"
    "P kaAIDocumentationReference keep\n"
    "R |(Comment on AI Dialogue: First dialog)\n"
    "P kaAIDocumentationReference\n"
    "R |model-a, Prompt Impuls-short1\n"
    "P kaAIDocumentationReference\n"
    "P kaberschrift1\n"
    "R |Used prompts\n"
    "P kaberschrift2\n"
    "R |Dialog1\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Prompt Version 2  Analyse the passage.\n"
    "P kaberschrift2\n"
    "R |Dialog2\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Prompt Version 1\n"
    "P kaberschrift2\n"
    "R |Dialog3\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Summarise.\n"
    "P kaberschrift2\n"
    "R |Impuls-short1\n"
    "P kaStandard\n"
    "P kaStandard\n"
    "R |Analyse the passage.\n";

// The documentation of a snapshot, as the main window exports it.
TEST_F(DocxAIDocumentationTest, WholeProject) {
    buildAIFixture();
    const Snapshot snapshot(project);
    ASSERT_TRUE(snapshot.project);
    DocxAIDocumentationExporter exporter(snapshot.project);
    exporter.doExport(dir / "ai.docx");
    EXPECT_EQ(katest::docxCheck("package", dir / "ai.docx").status, 0);
    // The section "Used prompts" lists the ids in order of first use, so Impuls1 stands between
    // Impuls-short1 and Impuls-short2. The model names in the line of the first dialog are sorted
    // instead: "Other" comes before "model-a", although model-a wrote the earlier answer.
    EXPECT_EQ(reportOf(dir / "ai.docx"), AI_DOCUMENTATION);
    EXPECT_FALSE(exporter.withWarnings());
}

TEST_F(DocxAIDocumentationTest, OneDialog) {
    buildAIFixture();
    const Snapshot snapshot(project);
    // The exporter works on the snapshot, so the dialog passed to it has to be the copy. The two
    // assertions make sure that there is one and that it is not the live dialog itself.
    const auto copy = snapshot.mapping->getMapping(first);
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, first);
    // With a dialog as second argument the sections for texts and AI impulses are left out, and
    // the prompt list ends with those the dialog used: Impuls1 and Impuls-short2 are missing.
    DocxAIDocumentationExporter exporter(snapshot.project, copy);
    exporter.doExport(dir / "dialog.docx");
    EXPECT_EQ(reportOf(dir / "dialog.docx"), ONE_DIALOG);
}

TEST_F(DocxAIDocumentationTest, PromptIds) {
    buildAIFixture();
    using Category = DocxAIDocumentationExporter::PromptCategory;
    // One exporter serves all the cases, because the ids depend on what was asked before. The
    // order of the table is part of the test.
    DocxAIDocumentationExporter exporter(project);
    struct Case {
        const char* name;
        std::shared_ptr<AIMetaInfo> info;
        Category category;
        std::string id;
    } cases[] = {
        {"first dialog prompt", a1, Category::DIALOG, "Dialog1"},
        {"the same again", a1, Category::DIALOG, "Dialog1"},
        {"the same under another category", a1, Category::IMPULS_SHORT, "Impuls-short1"},
        {"an impulse prompt in between", a2, Category::IMPULS, "Impuls1"},
        {"counted per category", a2, Category::DIALOG, "Dialog2"},
        {"third dialog prompt", b, Category::DIALOG, "Dialog3"},
        {"no meta information", nullptr, Category::DIALOG, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exporter.getOrCreatePromptId(c.info, c.category), c.id) << c.name;
    // Five pairs of prompt and category were handed out: Dialog1 to Dialog3, Impuls-short1 and
    // Impuls1. Asking again and asking with a null pointer have added nothing.
    EXPECT_EQ(exporter.getUsedPrompts().size(), 5u);

    // Two meta informations of one model: the label once, two ids.
    auto doc = addText(u"Two", u"one two");
    written(doc, Range(0, 3), a1);
    written(doc, Range(4, 3), a2);
    // A second range of a1. The collection must name a1 once, and in the place of its first
    // occurrence before a2.
    written(doc, Range(0, 1), a1);
    EXPECT_EQ(exporter.collectAIMetaInfos(doc), (std::vector<std::shared_ptr<AIMetaInfo>>{a1, a2}));
    EXPECT_EQ(exporter.buildCompactAIMetaInfoText(doc, Category::DIALOG),
              "model-a, Dialog1, Dialog2");
    // Ids of the short impulses are preceded by the word Prompt, ids of dialogs are not. a1 keeps
    // the number 1 from the table above, and a2 gets 2 because it is new in this category.
    EXPECT_EQ(exporter.buildCompactAIMetaInfoText(doc, Category::IMPULS_SHORT),
              "model-a, Prompt Impuls-short1, Prompt Impuls-short2");
    // Nothing without AI ranges.
    auto plain = addText(u"Plain", u"words");
    EXPECT_EQ(exporter.buildCompactAIMetaInfoText(plain, Category::DIALOG), "");
    EXPECT_FALSE(exporter.exportAIMetaInfos(plain, Category::DIALOG, 2));
    EXPECT_FALSE(exporter.exportAIMetaInfosCompact(plain, Category::DIALOG));
    // A null document is accepted and counts as one without AI ranges.
    EXPECT_FALSE(exporter.exportAIMetaInfosCompact(nullptr, Category::DIALOG));
    // Until here nothing has been written: handing out ids and building the label text leave the
    // document alone, and the exports without a result open no paragraph.
    EXPECT_TRUE(exporter.getBuilder().getParagraphs().empty());
}

// The Prompt line ends with the parenthesised "see below" text, and without one has no
// parenthesis.
TEST_F(DocxAIDocumentationTest, PromptLineWithAndWithoutSeeBelow) {
    buildAIFixture();
    // Two prompts of one model, so the line has a list of ids while the models' line names model-a
    // once.
    auto doc = addText(u"Two", u"one two");
    written(doc, Range(0, 3), a1);
    written(doc, Range(4, 3), a2);
    const wxString key = "EXPORT_AI_DOCUMENTATION_SEE_BELOW";
    // Puts the UI text back in its destructor. The texts are shared by all tests of the program,
    // and without this the empty value from the last case would reach tests that run later. The
    // old value is read at the initialisation, before the loop changes it.
    struct Restore {
        wxString key, value;
        ~Restore() { languagePrefs->Add(key, value, false); }
    } restore{key, languagePrefs->GetPref(key)};
    struct Case {
        const char* seeBelow;
        std::string promptLine;
    } cases[] = {
        {"see below", "kaStandard:Prompt: Dialog1, Dialog2 (see below)"},
        {"", "kaStandard:Prompt: Dialog1, Dialog2"},
    };
    for (const auto& c : cases) {
        languagePrefs->Add(key, c.seeBelow, false);
        // A new exporter per case, so that the ids start at Dialog1 again and the paragraphs of
        // the case before are not in the builder.
        DocxAIDocumentationExporter exporter(project);
        EXPECT_TRUE(exporter.exportAIMetaInfos(
            doc, DocxAIDocumentationExporter::PromptCategory::DIALOG, 2));
        EXPECT_EQ(paragraphsOf(exporter.getBuilder()),
                  (std::vector<std::string>{"kaberschrift2:LLMs and prompts",
                                            "kaStandard:LLMs: model-a", c.promptLine}))
            << c.seeBelow;
    }
}

// The "Prompt Version" line of short impulse prompts: after a line feed, after two blanks, or
// nothing to strip; empty and missing prompt texts.
TEST_F(DocxAIDocumentationTest, VersionLinesOfPrompts) {
    using Category = DocxAIDocumentationExporter::PromptCategory;
    // The same prompt is expected in two forms: as printed for a dialog, where it stays whole, and
    // as printed for a short impulse. In the table it is shortened in one case, when the version
    // words stand at the start and text follows after two blanks. With a line feed it stays whole
    // and shows as two texts in one paragraph.
    struct Case {
        const char* name;
        kastr prompt;
        std::string dialog;
        std::string shortened;
    } cases[] = {
        {"two blanks", u"Prompt Version 2  Do it", "Prompt Version 2  Do it", "Do it"},
        {"a line break", u"Prompt Version 2\nDo it", "Prompt Version 2|Do it",
         "Prompt Version 2|Do it"},
        {"nothing after it", u"Prompt Version", "Prompt Version", "Prompt Version"},
        {"two blanks at the end", u"Prompt Version 2  ", "Prompt Version 2  ",
         "Prompt Version 2  "},
        {"not at the start", u"See Prompt Version 2  x", "See Prompt Version 2  x",
         "See Prompt Version 2  x"},
        {"empty", u"", "", ""},
    };
    int id = 10;
    for (const auto& c : cases) {
        auto info = model(++id, "M", "m", c.prompt);
        DocxAIDocumentationExporter exporter(project);
        // Both categories are requested from one exporter, the dialog first. The list of prompts
        // follows that order, so the result is the dialog form followed by the short form.
        exporter.getOrCreatePromptId(info, Category::DIALOG);
        exporter.getOrCreatePromptId(info, Category::IMPULS_SHORT);
        exporter.exportUsedPrompts();
        std::vector<std::string> prompts;
        // Keeps the prompt texts and drops the headings and the empty paragraph written before
        // each prompt. The number 11 is the length of "kaStandard:".
        for (const auto& paragraph : paragraphsOf(exporter.getBuilder()))
            if (paragraph.rfind("kaStandard:", 0) == 0 && paragraph != "kaStandard:")
                prompts.push_back(paragraph.substr(11));
        std::vector<std::string> expected;
        // For an empty prompt no text paragraph is written, so nothing is expected for it.
        for (const auto& text : {c.dialog, c.shortened})
            if (!text.empty())
                expected.push_back(text);
        EXPECT_EQ(prompts, expected) << c.name;
    }
    // A meta information without a prompt document.
    auto info = model(99, "M", "m", u"x");
    // The id and its heading are still there without a prompt document; after the heading comes
    // the empty paragraph and no text.
    info->setPromptText(nullptr);
    DocxAIDocumentationExporter exporter(project);
    exporter.getOrCreatePromptId(info, Category::DIALOG);
    exporter.exportUsedPrompts();
    EXPECT_EQ(paragraphsOf(exporter.getBuilder()),
              (std::vector<std::string>{"kaberschrift1:Used prompts", "kaberschrift2:Dialog1",
                                        "kaStandard:"}));
}

// No AI content: one empty paragraph. Dialogs without passage or text, an impulse of only a
// version line and memos whose owner is gone give no crash and the documented result.
TEST_F(DocxAIDocumentationTest, EmptyAndBrokenContent) {
    addText(u"Plain", u"words");
    DocxAIDocumentationExporter(project).doExport(dir / "none.docx");
    EXPECT_EQ(reportOf(dir / "none.docx"), "P kaStandard\n");

    // A dialog without passage, dialogue text or model. Its heading and the impulse below it are
    // all that the report shows for it.
    auto dialog = AIDialogRegistry::create(u"Bare", project, -1, false);
    impulse(dialog, u"Prompt Version 5");
    // This local hides the fixture's member of the same name, which is not set in this test.
    auto text = addText(u"T", u"abc");
    auto ai = aiComment(text, Range(0, 3));
    auto onlyVersion = DocumentRegistry::createImpuls(std::weak_ptr<Memoable>(ai));
    // Nothing follows the version line, unlike in buildAIFixture. The same kind of text is kept
    // whole when the impulse belongs to a dialog, as in the one above.
    onlyVersion->setContent(u"Prompt Version 6", {0});
    ai->insertMemo(onlyVersion, -1);
    {
        // A memo whose owner is gone.
        auto gone = std::make_shared<Comment>(text, Range(0, 1));
        auto orphan = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(gone), u"orphan",
                                                   Document::computeParaStarts(u"orphan"));
        ai->insertMemo(orphan, -1);
    }
    DocxAIDocumentationExporter exporter(project);
    exporter.doExport(dir / "bare.docx");
    // The two sentences about the method are fetched from the UI texts, so a change of their
    // wording does not touch this test. There is no "Used prompts" section, as no model is
    // recorded.
    EXPECT_EQ(reportOf(dir / "bare.docx"),
              "P kaberschrift1\nR cs=kaAIWordChar|AI\nR | Dialogues\n"
              "P kaStandard\nR cs=kaAIWordChar|" +
                  Converter::wxstr2str(uiText("EXPORT_AI_DIALOG_METHOD_TEXT_LINE1")) +
                  "\nR |\\n\nR cs=kaAIWordChar|" +
                  Converter::wxstr2str(uiText("EXPORT_AI_DIALOG_METHOD_TEXT_LINE2")) +
                  "\nP kaberschrift2\nR |Bare\n"
                  // The impulse on the dialog is written whole.
                  "P kaberschrift3\nR |AI Impulse\n"
                  "P kaAIImpulse keep\nR |Prompt Version 5\n"
                  "P kaAIDocumentationReference\nR |(Comment on AI Dialogue: Bare)\n"
                  "P kaAIDocumentationReference\n"
                  "P kaberschrift1\nR cs=kaAIWordChar|AI\nR | Impulses\n"
                  "P kaStandard keep\nR E9F1F5|abc\n"
                  // An impulse of only a version line: with nothing after the line, all of it
                  // is dropped; its source line stays.
                  "P kaAIImpulseMetaIndented\n"
                  "R cs=kaAIImpulseMetaChar|(AI Impulse in: T, Paragraph 1)\n"
                  "P kaMemo\nR |orphan\n");
    // The exporter that has just succeeded must still throw for a target whose directory does not
    // exist.
    EXPECT_ANY_THROW(exporter.doExport(dir / "missing" / "a.docx"));
}

TEST_F(DocxAIDocumentationTest, DocumentationIsSchemaValid) {
    KA_SKIP_WITHOUT_OOXML_VALIDATOR();
    buildAIFixture();
    DocxAIDocumentationExporter(project).doExport(dir / "ai.docx");
    const auto check = katest::ooxmlValidate(dir / "ai.docx");
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(DocxAIDocumentationTest, LibreOfficeOpensTheDocumentation) {
    ASSERT_EQ(katest::runCommand("command -v soffice pdftotext").status, 0);
    buildAIFixture();
    DocxAIDocumentationExporter(project).doExport(dir / "ai.docx");
    const auto convert =
        katest::runCommand("cd " + katest::shellQuote(dir.path().string()) +
                           " && soffice -env:UserInstallation=file://" + dir.path().string() +
                           "/profile --headless --convert-to pdf --outdir . ai.docx");
    ASSERT_EQ(convert.status, 0) << convert.output;
    const auto pdf =
        katest::runCommand("pdftotext " + katest::shellQuote((dir / "ai.pdf").string()) + " -");
    // The searched id is the last heading of the document. Finding it in the PDF's text shows that
    // LibreOffice has read the file through to its last section.
    EXPECT_NE(pdf.output.find("Impuls-short2"), std::string::npos) << pdf.output;
}

// The generator's AI content, documented: every dialog and AI comment appears, and the prompts
// of the three AI meta informations are listed under their ids.
TEST(DocxAIDocumentationGeneratedTest, GeneratedProject) {
    // A plain TEST has no fixture, so the UI texts and the language are set up here, and the
    // project is removed at the end of the test by hand.
    registerUiTextTables();
    Inits::setLanguage();
    ProjectGeneratorOptions options;
    options.texts = 3;
    options.words = 120;
    options.codes = 4;
    options.codings = 10;
    options.aiDialogs = 2;
    options.dialogTurns = 4;
    options.aiComments = 5;
    auto project = generateProject(options);
    const auto dialogs = AIDialogRegistry::registeredItems(project);
    // A fatal check, because the next line accesses the first dialog by index.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0]->getDialogText()->getParagraphCount(), 4);
    // The exact filter counts AI comments without the ordinary comments that share the base type.
    // It confirms that the generator kept to the options before the report is judged.
    EXPECT_EQ(PassageRegistry::getComments(project,
                                           TypeFilter<PassageType>::exact(PassageType::AIComment))
                  .size(),
              5u);
    katest::TempDir dir;
    DocxAIDocumentationExporter exporter(project);
    exporter.doExport(dir / "ai.docx");
    const std::string report = reportOf(dir / "ai.docx");
    // Passages from different sections are looked up one by one. The ids Dialog3 and Impuls-short3
    // appear just when all three meta informations were used in those categories, as each new
    // prompt raises the count by one.
    for (const char* part :
         {"R |Dialog 1\n", "R |Dialog 2\n", "R |Impulse for text: ", "R |Reply 5\n",
          "R |Used prompts\n", "R |Dialog1\n", "R |Dialog3\n", "R |Impuls1\n", "R |Impuls-short3\n",
          "R |The speaker hesitates here.\n"})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    // The version line of the AI comments' impulses is stripped.
    EXPECT_EQ(report.find("P kaAIImpulseIndented keep\nR |Prompt Version"), std::string::npos);
    ProjectRegistry::remove(project);
}
