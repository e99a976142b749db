// The AI dialog view's DOCX export: the dialog's name and the method hint, the source passage
// with its reference lines between two spacers, the chat with the label line of each quote the
// chat shows, the listed comments; chains filled by editor models as the view fills its two
// editors (the chat's with quotes on).
#include "export/views/DocxAIDialogViewExporter.h"

#include "ViewExportTestSupport.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/QuotePolicies.h"
#include "export/docx/DocxAIDocumentationExporter.h"

#include <functional>

namespace {

using viewexport::briefs;
using viewexport::readBack;
using DocxAIDialogViewExporterLines = std::vector<std::string>;

// Looks up the interface text for the key as a std::string, so the expected lines follow the
// wording in use and need no copy of it here.
std::string ui(const char* key) {
    return Converter::wxstr2str(uiText(key));
}

// Two editor models stand for the view's two editors: the inherited model for the source passage
// and chat for the conversation. A test fills their block chains and hands the start blocks to the
// exporter.
class AIDialogViewExportTest : public viewexport::ViewExportFixture {
protected:
    void SetUp() override {
        ViewExportFixture::SetUp();
        chat = std::make_unique<EditorModel>(chatView);
        // The chat's model lines are quotes in the view, so the chat model has quotes on, as the
        // view's editor does.
        chat->setEditorStyle(EDITOR_STYLE_SHOW_QUOTES);
        chat->resetViewRect();
        line1 = ui("EXPORT_AI_DIALOG_METHOD_TEXT_LINE1");
        line2 = ui("EXPORT_AI_DIALOG_METHOD_TEXT_LINE2");
    }
    void TearDown() override {
        // Released before the base fixture's teardown, the reverse of the order in SetUp.
        chat.reset();
        ViewExportFixture::TearDown();
    }

    // The original holds the source passage and the dialog text the conversation. Both get their
    // paragraph starts together with the content, since the two must match.
    std::shared_ptr<AIDialog> dialog(const kastr& name, const kastr& source, const kastr& talk) {
        auto made = AIDialogRegistry::create(name, project);
        made->getOriginal()->setContent(source, Document::computeParaStarts(source));
        made->getDialogText()->setContent(talk, Document::computeParaStarts(talk));
        return made;
    }
    // Only id, name and model differ between callers. The label built from them reads "Reader
    // (r-1)" with a name and just "s-2" without one.
    std::shared_ptr<AIMetaInfo> llmInfo(int id, const std::string& name, const std::string& llm) {
        return MetaInfoRegistry::createAndInsertAIMetaInfo(
            std::make_shared<LLM>(LLM{id, name, llm, "1", "0.2"}), project);
    }
    void range(const std::shared_ptr<Document>& document, const Range& r,
               const std::shared_ptr<MetaInfo>& info) {
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(document, r, info), false);
    }
    /// A memo whose owner no longer exists.
    std::shared_ptr<Memo> orphan(const kastr& content) {
        // The text is created but not inserted, and the memo gets only a weak pointer to it. When
        // this function returns the last owner is gone and the pointer has expired.
        auto gone = DocumentRegistry::createText(u"Gone", u"", {0}, project);
        return DocumentRegistry::createMemo(std::weak_ptr<Memoable>(gone), content,
                                            Document::computeParaStarts(content));
    }
    // The exporter stays in the member after the call, so a test can ask for its warnings or copy
    // it. A second call replaces it.
    std::vector<viewexport::Paragraph> exported(const AIDialogViewExportData& data,
                                                const std::string& name) {
        exporter = std::make_unique<DocxAIDialogViewExporter>(data);
        exporter->doExport(dir / name);
        viewexport::expectValidPackage(dir / name);
        return readBack(dir / name);
    }
    // The two paragraphs that open each document, in the short form of style, bar and text. The
    // doubled backslash stands for a line break inside the paragraph.
    DocxAIDialogViewExporterLines head(const std::string& title) const {
        return {"kaberschrift1|" + title, "kaStandard|" + line1 + "\\n" + line2};
    }
    static DocxAIDialogViewExporterLines join(DocxAIDialogViewExporterLines a,
                                              const DocxAIDialogViewExporterLines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Declared before chat, and so destroyed after it: the model is built on this view.
    FakeView chatView;
    std::unique_ptr<EditorModel> chat;
    std::unique_ptr<DocxAIDialogViewExporter> exporter;
    std::string line1;
    std::string line2;
};

// Each case builds its own data, exports it, puts the paragraphs read back into out and returns
// the lines expected. The loop below makes the checks that hold for all cases.
TEST_F(AIDialogViewExportTest, AIDialogViewCases) {
    struct Case {
        const char* name;
        std::function<DocxAIDialogViewExporterLines(std::vector<viewexport::Paragraph>&)>
            run; // exports, gives expected
    };
    const Case cases[] = {
        {"no blocks and no comments: the title and the method hint only",
         [&](std::vector<viewexport::Paragraph>& out) {
             // The fields are the name, the reference of the whole passage, the start blocks of
             // source and chat, and the comments. A null start block leaves that part out together
             // with its spacers.
             out = exported({u"Dialog", u"", nullptr, nullptr, {}}, "empty.docx");
             // The brief form hides the runs, so they are compared here: the character style lies
             // on the two lines of words but not on the break between them.
             EXPECT_EQ(out.at(1).runs,
                       (DocxAIDialogViewExporterLines{"cs=kaAIWordChar|" + line1, "|\\n",
                                                      "cs=kaAIWordChar|" + line2}));
             // The hint as the AI documentation of one dialog writes it.
             DocxAIDocumentationExporter documentation(project, dialog(u"Dialog", u"", u""));
             documentation.doExport(dir / "documentation.docx");
             const auto written = readBack(dir / "documentation.docx");
             // Paragraph 1 is the hint in both documents, and the two exporters must agree on its
             // style and on its runs.
             EXPECT_EQ(written.at(1).style, out.at(1).style);
             EXPECT_EQ(written.at(1).runs, out.at(1).runs);
             return head("Dialog");
         }},
        {"an empty name: the dialogue's word as title",
         [&](std::vector<viewexport::Paragraph>& out) {
             out = exported({u"", u"", nullptr, nullptr, {}}, "unnamed.docx");
             return head("AI Dialogue");
         }},
        {"a group reference written: the whole passage's reference unused",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto d = dialog(u"Talk", u"Source one.\u2029Source two.", u"");
             // Start 0 with length 0 takes in the whole document, as both expected paragraphs
             // show.
             model->addText(d->getOriginal(), 0, 0);
             out = exported({u"Talk", u"Unused reference", model->getStartBlock(), nullptr, {}},
                            "source.docx");
             // Paragraph 2 is the spacer above the source. It carries a gap of 480, while the one
             // closing the passage has none.
             EXPECT_NE(out.at(2).style.find("after=480"), std::string::npos) << out.at(2).style;
             EXPECT_NE(out.back().style.find("after=0"), std::string::npos) << out.back().style;
             return join(head("Talk"), {"kaStandard|", "kaAIDialogSource|Source one.",
                                        "kaAIDialogSource|Source two.",
                                        "kaAIDialogSourceMeta|Paragraph 1 - 2", "kaStandard|"});
         }},
        {"no group reference: the whole passage's reference in the chat-meta style",
         [&](std::vector<viewexport::Paragraph>& out) {
             // A memo without an owner is no part of a dialog's source, so no group reference
             // arises and the passage's own reference is written in its place.
             auto lost = orphan(u"Kept words");
             model->addText(lost, 0, 0);
             out = exported({u"Talk", u"Whole passage", model->getStartBlock(), nullptr, {}},
                            "fallback.docx");
             return join(head("Talk"), {"kaStandard|", "kaMemo|Kept words",
                                        "kaAIDialogChatSourceMeta|Whole passage", "kaStandard|"});
         }},
        {"two memo documents in a row: one spacer; a reference line between them or pieces of "
         "one memo: none",
         [&](std::vector<viewexport::Paragraph>& out) {
             // Index 7 is "one" and index 19 is "two.", the end of the text. The first comment
             // therefore leaves a "." to go on after its memos, and the second leaves nothing, so
             // the reference line follows End memo directly.
             auto d = dialog(u"Talk", u"Source one.\u2029Source two.", u"");
             auto c = comment(d->getOriginal(), Range(7, 3), u"First memo");
             // A second memo on the same comment puts two memo documents next to each other, the
             // one place here that calls for a spacer.
             katest::newMemo(c, u"Second memo");
             auto e = comment(d->getOriginal(), Range(19, 4), u"End memo");
             model->addText(d->getOriginal(), 0, 0);
             model->showComments({c, e}, false);
             auto lost = orphan(u"aaa bbb ccc");
             // chain().back() is asked for anew before each call, so every piece goes behind the
             // one before. The pieces are aaa and ccc of one memo, with bbb left out.
             model->addText(lost, 0, 3, false, chain().back());
             model->addText(lost, 8, 3, false, chain().back());
             out = exported({u"Talk", u"", model->getStartBlock(), nullptr, {}}, "memos.docx");
             // Counting title, hint, first spacer, "Source one" and First memo as 0 to 4, the
             // spacer between the two memos is paragraph 5.
             EXPECT_NE(out.at(5).style.find("spacer="), std::string::npos) << out.at(5).style;
             return join(head("Talk"), {"kaStandard|", "kaAIDialogSource|Source one",
                                        "kaMemo|First memo", "kaStandard|", "kaMemo|Second memo",
                                        "kaAIDialogSource|.", "kaAIDialogSource|Source two.",
                                        "kaMemo|End memo", "kaAIDialogSourceMeta|Paragraph 1 - 2",
                                        "kaMemo|aaa", "kaMemo|ccc", "kaStandard|"});
         }},
        {"emptied source and chat paragraphs removed, empty memo paragraphs kept",
         [&](std::vector<viewexport::Paragraph>& out) {
             // Both texts have an empty second paragraph. It disappears from the output, and the
             // reference counts to 2 and not to 3.
             auto d = dialog(u"Talk", u"One.\u2029\u2029Three.", u"Ask.\u2029\u2029Again.");
             auto lost = orphan(u"m1\u2029\u2029m3");
             model->addText(d->getOriginal(), 0, 0);
             model->addText(lost, 0, 0, false, chain().back());
             chat->addText(d->getDialogText(), 0, 0);
             out = exported({u"Talk", u"", model->getStartBlock(), chat->getStartBlock(), {}},
                            "emptied.docx");
             return join(head("Talk"),
                         {"kaStandard|", "kaAIDialogSource|One.", "kaAIDialogSource|Three.",
                          "kaAIDialogSourceMeta|Paragraph 1 - 2", "kaMemo|m1", "kaMemo|",
                          "kaMemo|m3", "kaStandard|", "kaStandard|Ask.", "kaStandard|Again."});
         }},
        {"comments: null and empty ones passed over; all of them so: no heading",
         [&](std::vector<viewexport::Paragraph>& out) {
             auto d = dialog(u"Talk", u"Source.", u"");
             auto empty = katest::newMemo(d);
             out = exported({u"Talk", u"", nullptr, nullptr, {nullptr, empty}}, "none.docx");
             // Checked on the spot, because the loop compares only the last export of a case.
             EXPECT_EQ(briefs(out), head("Talk"));
             auto note = katest::newMemo(d, u"A note\u2029on two lines");
             out = exported({u"Talk", u"", nullptr, nullptr, {nullptr, empty, note}},
                            "comments.docx");
             return join(head("Talk"), {"kaberschrift2|Comment", "kaKommentar|A note",
                                        "kaKommentar|on two lines"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->clear();
        chat->clear();
        std::vector<viewexport::Paragraph> out;
        const DocxAIDialogViewExporterLines expected = c.run(out);
        EXPECT_EQ(briefs(out), expected);
        // This asks the exporter of the case's last export, which the member still holds.
        EXPECT_FALSE(exporter->withWarnings());
        // Every reference line keeps the paragraph before it on its page.
        for (std::size_t i = 1; i < out.size(); ++i) {
            // The style string has attributes behind the style's name, so only its beginning is
            // compared.
            if (out[i].style.rfind("kaAIDialogSourceMeta", 0) == 0 ||
                out[i].style.rfind("kaAIDialogChatSourceMeta", 0) == 0) {
                EXPECT_NE(out[i - 1].style.find(" keep"), std::string::npos)
                    << i << ": " << out[i - 1].style;
            }
        }
        // The blocks show documents of this project, so both chains are emptied before it is
        // removed. The new project keeps documents and ids of one case out of the next, and the
        // last one is left for the teardown.
        model->clear();
        chat->clear();
        ProjectRegistry::remove(project);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
}

// The chat: each block for which the chat's quote policy shows a quote is followed by the
// policy's label, an answer's model line; a user turn at a speaker change and the chat's last
// block get their quote, which a user turn leaves without a line.
TEST_F(AIDialogViewExportTest, ChatLabelsAreTheQuotesOfTheView) {
    const kastr talk = u"Question one?\u2029Answer one.\u2029Answer more.\u2029Follow-up?"
                       u"\u2029Second answer.";
    const auto at = [&](const kastr& piece) { return static_cast<int>(talk.find(piece)); };
    auto d = dialog(u"Talk", u"", talk);
    const auto text = d->getDialogText();
    auto me = std::make_shared<Person>(u"Me", text, project);
    PersonRegistry::insert(me, text, -1, false);
    range(text, Range(0, 13), MetaInfoRegistry::createAndInsertPersonMetaInfo(me, project));
    range(text, Range(at(u"Follow"), 10),
          MetaInfoRegistry::createAndInsertPersonMetaInfo(me, project));
    // The length runs to just before the separator in front of Follow-up: 39 - 1 - 14 = 24
    // characters from index 14. It spans both answer paragraphs, so the model line is due once,
    // after the second.
    range(text, Range(at(u"Answer one"), at(u"Follow") - 1 - at(u"Answer one")),
          llmInfo(1, "Reader", "r-1"));
    // This model has no name, which makes its label the bare s-2.
    range(text, Range(at(u"Second"), 14), llmInfo(2, "", "s-2"));
    chat->addText(text, 0, 0);
    const auto out = exported({u"Talk", u"", nullptr, chat->getStartBlock(), {}}, "chat.docx");
    EXPECT_EQ(briefs(out),
              join(head("Talk"),
                   {"kaStandard|Question one?", "kaStandard|Answer one.", "kaStandard|Answer more.",
                    "kaAIDialogChatSourceMeta|Reader (r-1)", "kaStandard|Follow-up?",
                    "kaStandard|Second answer.", "kaAIDialogChatSourceMeta|s-2"}));
    // The same labels as the policy gives the view's chain, block by block.
    AIDialogChatQuotePolicy policy;
    DocxAIDialogViewExporterLines labels;
    // User turns have a quote to show but an empty label. They are skipped here, as the document
    // has no line for them.
    for (Block* b = chat->getStartBlock(); b; b = b->getNextBlock())
        if (policy.shouldShowQuote(*b) && !policy.generateLabel(*b).empty())
            labels.push_back(Converter::kastr2str(policy.generateLabel(*b)));
    DocxAIDialogViewExporterLines written;
    for (const auto& p : out)
        if (p.style.rfind("kaAIDialogChatSourceMeta", 0) == 0)
            written.push_back(p.text);
    EXPECT_EQ(written, labels);
    // Without this count two empty lists would also pass as equal.
    EXPECT_EQ(labels.size(), 2u);
    // The raw document: each label's paragraph follows one kept with it.
    const auto xml = katest::runCommand(
        "unzip -p " + katest::shellQuote((dir / "chat.docx").string()) + " word/document.xml");
    ASSERT_EQ(xml.status, 0);
    std::size_t keeps = 0;
    // Inside the loop the position hides the lambda of the same name.
    for (auto at = xml.output.find("<w:keepNext/>"); at != std::string::npos;
         at = xml.output.find("<w:keepNext/>", at + 1))
        ++keeps;
    // A lower bound, since paragraphs other than those before a label may be kept with the next as
    // well.
    EXPECT_GE(keeps, 2u) << xml.output;

    // The exporter's copy writes the same document.
    DocxAIDialogViewExporter copy(*exporter);
    copy.doExport(dir / "copy.docx");
    EXPECT_EQ(briefs(readBack(dir / "copy.docx")), briefs(out));
}

// The warnings flag follows a listed memo whose tokenizer repairs it; characters XML forbids
// leave a readable, valid package; an unwritable target raises out of doExport.
TEST_F(AIDialogViewExportTest, WarningsOddCharactersAndBadTargets) {
    auto d = dialog(u"Odd\u0001 name", u"bell here\u0007\u2029form\u000C feed", u"");
    auto broken = katest::newMemo(d, u"one");
    // Two paragraphs but only one paragraph start: the mismatch is what the tokenizer repairs and
    // what sets the flag. Separator and control character both drop out, so "one" and "two" end up
    // as "onetwo" in one paragraph.
    broken->setContent(u"one\u2029two\u0001", {0});
    model->addText(d->getOriginal(), 0, 0);
    const AIDialogViewExportData data{
        u"Odd\u0001 name", u"", model->getStartBlock(), nullptr, {broken}};
    const auto out = exported(data, "odd.docx");
    EXPECT_TRUE(exporter->withWarnings());
    EXPECT_EQ(briefs(out),
              join(head("Odd name"),
                   {"kaStandard|", "kaAIDialogSource|bell here", "kaAIDialogSource|form feed",
                    "kaAIDialogSourceMeta|Paragraph 1 - 2", "kaStandard|", "kaberschrift2|Comment",
                    "kaKommentar|onetwo"}));
    std::filesystem::create_directories(dir / "folder");
    // An existing folder cannot be replaced by a file. The error has to reach the caller, and the
    // folder must remain.
    EXPECT_ANY_THROW(DocxAIDialogViewExporter(data).doExport(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

} // namespace
