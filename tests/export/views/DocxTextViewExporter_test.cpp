// The text view's DOCX export: the text with the memo areas the view opened, in view order,
// then the text's own memos and AI impulses; chains filled by the editor model as the text view
// fills its editor.
#include "export/views/DocxTextViewExporter.h"

#include "ViewExportTestSupport.h"
#include "commands/TimestampCommand.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"

#include <functional>

namespace {

using viewexport::briefs;
using viewexport::readBack;
using DocxTextViewExporterLines = std::vector<std::string>;

// Exports a text together with the chain of the inherited model, where the memo areas opened by a
// test lie between the blocks of the text.
class TextViewExportTest : public viewexport::ViewExportFixture {
protected:
    // Each paragraph starts with a different word, so at() finds one place for it. The three
    // blanks in the fourth show whether blanks are cut only next to a memo area.
    const kastr interview =
        u"One.\u2029Two.\u2029Three here.\u2029Four   there.\u2029Five now.\u2029Six.";
    int at(const kastr& piece) const { return static_cast<int>(interview.find(piece)); }

    // Takes the text and the chain separately: title and comment area come from the text, the body
    // from the chain. The exporter is kept for the warnings check.
    std::vector<viewexport::Paragraph> exported(const std::shared_ptr<Text>& t, Block* start,
                                                const std::string& name) {
        exporter = std::make_unique<DocxTextViewExporter>(t, start);
        exporter->doExport(dir / name);
        viewexport::expectValidPackage(dir / name);
        return readBack(dir / name);
    }
    std::unique_ptr<DocxTextViewExporter> exporter;
};

// Each case returns the lines it expects and leaves the paragraphs in out for the common checks in
// the loop below.
TEST_F(TextViewExportTest, TextViewCases) {
    struct Case {
        const char* name;
        std::function<DocxTextViewExporterLines(std::vector<viewexport::Paragraph>&)>
            run; // exports, gives expected
    };
    const Case cases[] = {
        {"a null start block: the title, then the comment area",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto t = text(u"Interview", interview);
             katest::newMemo(t, u"Text memo");
             katest::newImpulse(t, u"Text impulse");
             // Without a chain there is no body, so none of the interview's six paragraphs
             // appears, but the text's memo and impulse are still listed under their headings.
             out = exported(t, nullptr, "null.docx");
             return DocxTextViewExporterLines{
                 "kaberschrift1|Interview",  "kaberschrift2|Comment",
                 "kaKommentar|Text memo",    "kaberschrift2|Impulse",
                 "kaAIImpulse|Text impulse", "kaAIImpulseSourceMeta|Comment on Text: Interview"};
         }},
        {"a text without memos ends after the text area",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto t = text(u"Short", u"Alpha.\u2029Beta.");
             model->addText(t, 0, 0);
             // With neither memo nor impulse the two headings are left out as well.
             out = exported(t, model->getStartBlock(), "plain.docx");
             return DocxTextViewExporterLines{"kaberschrift1|Short", "kaStandard|Alpha.",
                                              "kaStandard|Beta."};
         }},
        {"two memos of a comment, then the text: the gaps around the area tightened, one spacer, "
         "blanks cut",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto t = text(u"Interview", interview);
             // The comment covers just the word Four, so its memo area splits that paragraph. The
             // three blanks that would open the rest are cut, and it goes on as "there.".
             auto c = comment(t, Range(at(u"Four"), 4), u"First memo");
             katest::newMemo(c, u"Second memo");
             model->addText(t, 0, 0);
             model->showComments({c}, false);
             out = exported(t, model->getStartBlock(), "memos.docx");
             // Paragraph 4 is "Four", the last text before the area. Its gap shrinks to 60, the
             // same as that of the spacer and of the area's last paragraph, so the area stays
             // close to the words it belongs to.
             EXPECT_NE(out.at(4).style.find("after=60"), std::string::npos)
                 << "the paragraph before the memo area: " << out.at(4).style;
             EXPECT_NE(out.at(6).style.find("spacer=60"), std::string::npos) << out.at(6).style;
             EXPECT_NE(out.at(7).style.find("after=60"), std::string::npos)
                 << "the memo area's last paragraph: " << out.at(7).style;
             return DocxTextViewExporterLines{"kaberschrift1|Interview",
                                              "kaStandard|One.",
                                              "kaStandard|Two.",
                                              "kaStandard|Three here.",
                                              "kaStandard|Four",
                                              "kaMemo|First memo",
                                              "kaStandard|",
                                              "kaMemo|Second memo",
                                              "kaStandard|there.",
                                              "kaStandard|Five now.",
                                              "kaStandard|Six."};
         }},
        {"an AI comment's impulse area and an AI comment's memo",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto t = text(u"Interview", interview);
             // The last argument makes this an AI comment, so its first memo is the impulse "AI
             // answer". The memo added next is a person's and gets a style of its own.
             auto ai = comment(t, Range(at(u"Two"), 3), u"AI answer", true);
             katest::newMemo(ai, u"Human note");
             model->addText(t, 0, 0);
             model->showComments({ai}, false);
             out = exported(t, model->getStartBlock(), "ai.docx");
             // The comment ends before the full stop of "Two.", which is left as a paragraph of
             // its own. "Four   there." keeps its three blanks here, since no area touches it.
             return DocxTextViewExporterLines{"kaberschrift1|Interview",
                                              "kaStandard|One.",
                                              "kaStandard|Two",
                                              "kaAIImpulseIndented|AI answer",
                                              "kaStandard|",
                                              "kaAICommentMemo|Human note",
                                              "kaStandard|.",
                                              "kaStandard|Three here.",
                                              "kaStandard|Four   there.",
                                              "kaStandard|Five now.",
                                              "kaStandard|Six."};
         }},
        {"timestamps as displayed: the text's time offset applied",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto t = text(u"Timed", u"Alpha.\u2029Beta.");
             // The command also puts the timestamp's mark into the text, at position 0, which is
             // why the time is written in front of Alpha.
             Command::execute(TimestampCommand::createNewTimestampCommand(t, 0, Timestamp(62003)));
             t->setTimeOffset(60000); // the recording starts a minute into the text's time
             model->addText(t, 0, 0);
             out = exported(t, model->getStartBlock(), "timed.docx");
             // 62003 + 60000 = 122003 ms, which is 2 min 2 s and 3 ms. The milliseconds are not
             // shown.
             return DocxTextViewExporterLines{"kaberschrift1|Timed", "kaStandard|#00:02:02#Alpha.",
                                              "kaStandard|Beta."};
         }},
        {"an AI comment's impulse area with its model: the indented meta label after it",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto t = text(u"Interview", interview);
             auto ai = comment(t, Range(at(u"Two"), 3), u"AI answer", true);
             // The model belongs to the impulse memo and not to the comment, so the range is set
             // on that memo. Its length of 9 covers all of "AI answer".
             const auto impulse = firstMemo(ai);
             const auto info = MetaInfoRegistry::createAndInsertAIMetaInfo(
                 std::make_shared<LLM>(LLM{5, "Reader", "r-1", "1", "0.2"}), project);
             PassageRegistry::insert(
                 PassageRegistry::createMetaInfoRange(impulse, Range(0, 9), info), false);
             model->addText(t, 0, 0);
             model->showComments({ai}, false);
             out = exported(t, model->getStartBlock(), "ai-meta.docx");
             // The label line stands inside the area, between the impulse and the rest of the
             // paragraph. In the case above without a model there is none.
             return DocxTextViewExporterLines{"kaberschrift1|Interview",
                                              "kaStandard|One.",
                                              "kaStandard|Two",
                                              "kaAIImpulseIndented|AI answer",
                                              "kaAIImpulseMetaIndented|" +
                                                  Converter::kastr2str(info->getSourceLabel()),
                                              "kaStandard|.",
                                              "kaStandard|Three here.",
                                              "kaStandard|Four   there.",
                                              "kaStandard|Five now.",
                                              "kaStandard|Six."};
         }},
        {"pieces of one memo whose owner is gone: no spacer, no gap change, plain memo style",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto t = text(u"Interview", interview);
             std::shared_ptr<Memo> orphan;
             {
                 // The owner lives only in this inner block. The memo keeps a weak pointer, which
                 // has expired by the time the model shows the memo.
                 auto gone = DocumentRegistry::createText(u"Gone", u"", {0}, project);
                 orphan =
                     DocumentRegistry::createMemo(std::weak_ptr<Memoable>(gone), u"aaa bbb ccc",
                                                  Document::computeParaStarts(u"aaa bbb ccc"));
             }
             model->addText(orphan, 0, 3);
             // Appended behind the start block, the only block so far. Both pieces belong to one
             // memo, so no spacer may come between them.
             model->addText(orphan, 8, 3, false, model->getStartBlock());
             out = exported(t, model->getStartBlock(), "orphan.docx");
             // With no text around the memo there is no gap to tighten, so the reduced value must
             // not turn up in a single paragraph.
             for (const auto& p : out)
                 EXPECT_EQ(p.style.find("after=60"), std::string::npos) << p.style;
             return DocxTextViewExporterLines{"kaberschrift1|Interview", "kaMemo|aaa",
                                              "kaMemo|ccc"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to start from an empty chain, since addText without a block to append to
        // is meant to give the first one.
        model->clear();
        std::vector<viewexport::Paragraph> out;
        const DocxTextViewExporterLines expected = c.run(out);
        EXPECT_EQ(briefs(out), expected);
        // None of the cases has a memo in need of repair, so a warning here would be a false one.
        EXPECT_FALSE(exporter->withWarnings());
        // The chain is emptied while the documents it shows are still in the project, then the
        // project is exchanged so that no text or memo reaches the next case.
        model->clear();
        ProjectRegistry::remove(project);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
}

// The warnings flag follows a memo of the comment area whose tokenizer repairs it; characters
// XML forbids leave a readable, valid package; an unwritable target raises.
TEST_F(TextViewExportTest, WarningsOddCharactersAndBadTargets) {
    auto t = text(u"Odd", u"bell here\u0007\u2029form\u000C feed");
    auto broken = katest::newMemo(t, u"one");
    // The list names one paragraph start where the content has two paragraphs. Repairing this
    // raises the flag and joins the words to "onetwo".
    broken->setContent(u"one\u2029two\u0001", {0});
    model->addText(t, 0, 0);
    const auto out = exported(t, model->getStartBlock(), "odd.docx");
    EXPECT_TRUE(exporter->withWarnings());
    EXPECT_EQ(briefs(out), (DocxTextViewExporterLines{
                               "kaberschrift1|Odd", "kaStandard|bell here", "kaStandard|form feed",
                               "kaberschrift2|Comment", "kaKommentar|onetwo"}));
    std::filesystem::create_directories(dir / "folder");
    // The null start block is valid in itself, as the first case shows, so the exception comes
    // from the target being a folder.
    EXPECT_ANY_THROW(DocxTextViewExporter(t, nullptr).doExport(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

} // namespace
