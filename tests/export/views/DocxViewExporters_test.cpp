// The selection, search and summary view exports: the documents as the views' data describe
// them, read back paragraph by paragraph, each package checked by the schema checker.
#include "export/views/DocxSearchViewExporter.h"
#include "export/views/DocxSelectionViewExporter.h"
#include "export/views/DocxSummaryViewExporter.h"

#include "ViewExportTestSupport.h"
#include "commands/AIDialogCommand.h"
#include "common/wx_log_capture.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <cctype>
#include <functional>

namespace {

using viewexport::briefs;
using viewexport::readBack;
using Lines = std::vector<std::string>;

/// The paragraphs from the first one that is the line on.
Lines from(const Lines& lines, const std::string& line) {
    // An absent line leaves at at the end, so the result is an empty list and the caller's
    // comparison fails with the expected paragraphs shown.
    const auto at = std::find(lines.begin(), lines.end(), line);
    return Lines(at, lines.end());
}

// The tests compare each document as a list of "style|text" strings, so an expected list fixes the
// paragraph styles, the texts and their order at once. An empty text after the bar is a paragraph
// that serves as a gap.
class ViewExportersTest : public viewexport::ViewExportFixture {
protected:
    // The command returns nothing that is used here, so the new dialogue is fetched as the last of
    // the project's registered items. An empty registry gives a null pointer, which a caller has
    // to check before use.
    std::shared_ptr<AIDialog> dialog(const kastr& name) {
        AIDialogCommand::executeNewAIDialog(name, project, -1);
        const auto dialogs = AIDialogRegistry::registeredItems(project);
        return dialogs.empty() ? nullptr : dialogs.back();
    }
    // Runs the full export, checks the package, then reduces the paragraphs read back to their
    // short form. The file stays in the test's directory under the given name, so a test can open
    // it again afterwards for details the short form lacks, such as the runs.
    template <class Exporter> Lines written(Exporter& exporter, const std::string& name) {
        const auto file = dir / name;
        exporter.doExport(file);
        viewexport::expectValidPackage(file);
        return briefs(readBack(file));
    }
    /// A side with the filter and no passages.
    static SelectionViewData side(std::vector<std::shared_ptr<Code>> codes, CodeFilterOperator op,
                                  std::vector<std::shared_ptr<Text>> texts = {},
                                  std::vector<std::shared_ptr<Group>> groups = {},
                                  std::vector<std::shared_ptr<AIDialog>> dialogs = {},
                                  bool subcodes = false, Block* start = nullptr,
                                  std::vector<std::shared_ptr<Memo>> comments = {}) {
        // The constructor takes the arguments in another order than this helper: the start block
        // and the comments come before the subcodes flag, which goes last.
        return SelectionViewData(std::move(codes), op, std::move(texts), std::move(groups),
                                 std::move(dialogs), start, std::move(comments), subcodes);
    }
};

// The first two blocks run the whole export, because leaving out a side is decided there. The
// table below calls the header area alone, so its expected lists have no "Selection A" or
// "Selection B" title and no comments heading.
TEST_F(ViewExportersTest, SelectionViewSidesAndHeaders) {
    auto x = code(u"X", CoreColour(0xFF, 0, 0));
    auto y = code(u"Y", CoreColour(0, 0xFF, 0));
    auto z = code(u"Z", CoreColour(0, 0, 0xFF));
    auto t = text(u"Interview", u"Some words here.");
    auto g = group(u"Team");
    model->addText(t, 0, 0);
    // Made without content. This is what lets side A count as empty below, although its comment
    // list has an entry and its filter names a code.
    auto emptyMemo = katest::newMemo(x);

    // Side A without passages and with only an empty comment is left out.
    {
        // Both sides carry the same code filter and differ in what they show: A has a null start
        // block and one memo without text, B has the start of the filled chain. The document must
        // therefore begin with the title of B.
        DocxSelectionViewExporter exporter(SelectionViewExportData(
            side({x}, CodeFilterOperator::OR, {}, {}, {}, false, nullptr, {emptyMemo}),
            side({x}, CodeFilterOperator::OR, {t}, {}, {}, false, model->getStartBlock())));
        const Lines lines = written(exporter, "b-only.docx");
        EXPECT_EQ(
            lines,
            (Lines{"kaberschrift1|Selection B", "kaberschrift4|Codes", "kaCodesystem|X",
                   "kaCodesystemGap|", "kaberschrift4|Texts", "kaLabel|Interview",
                   "kaCodesystemGap|", "kaStandard|", "kaStandard|Some words here.",
                   "kaAIDocumentationReference|Interview, Paragraph 1", "kaberschrift2|Comments"}))
            << "an empty comment list gives the heading alone";
    }

    // Both sides empty: a valid package with an empty body.
    {
        // The braces matter: with parentheses the compiler would read this line as the declaration
        // of a function and not as an exporter built from empty data.
        DocxSelectionViewExporter exporter{SelectionViewExportData()};
        EXPECT_TRUE(written(exporter, "empty.docx").empty());
        const auto file = katest::shellQuote((dir / "empty.docx").string());
        EXPECT_EQ(katest::runCommand("unzip -tq " + file).status, 0);
        // The status of a pipeline is that of its last command, here xmllint, so the archive
        // itself is tested separately before. Redirecting the error stream puts the parser's
        // messages into the output printed on failure.
        const auto xml =
            katest::runCommand("unzip -p " + file + " word/document.xml | xmllint --noout - 2>&1");
        EXPECT_EQ(xml.status, 0) << xml.output;
    }

    // The filter descriptions, each side's header alone.
    struct Case {
        const char* name;
        SelectionViewData side;
        Lines expected;
    };
    // The cases fix these rules: the operator stands once, after the first code, so X, Y, Z with
    // NAND give X, AND NOT, Y, Z; a single code gets no operator; "+subcodes" needs at least one
    // code; "All texts" appears when there is no source of any kind, so a filter with only groups
    // has no Texts heading.
    const Case cases[] = {
        {"three codes with NAND",
         side({x, y, z}, CodeFilterOperator::NAND, {t}),
         {"kaberschrift4|Codes", "kaCodesystem|X", "kaCodesystemGap|", "kaStandard|AND NOT",
          "kaCodesystem|Y", "kaCodesystemGap|", "kaCodesystem|Z", "kaCodesystemGap|",
          "kaberschrift4|Texts", "kaLabel|Interview", "kaCodesystemGap|", "kaStandard|"}},
        {"one code with AND: no operator",
         side({y}, CodeFilterOperator::AND, {t}, {}, {}, true),
         {"kaberschrift4|Codes", "kaCodesystem|Y", "kaCodesystemGap|", "kaStandard|+subcodes",
          "kaberschrift4|Texts", "kaLabel|Interview", "kaCodesystemGap|", "kaStandard|"}},
        {"no sources, subcodes without codes",
         side({}, CodeFilterOperator::OR, {}, {}, {}, true),
         {"kaberschrift4|Codes", "kaStandard|All codes", "kaberschrift4|Texts",
          "kaStandard|All texts", "kaStandard|"}},
        {"only groups",
         side({x}, CodeFilterOperator::OR, {}, {g}),
         {"kaberschrift4|Codes", "kaCodesystem|X", "kaCodesystemGap|", "kaberschrift4|Groups",
          "kaLabel|Team", "kaCodesystemGap|", "kaStandard|"}},
        {"texts, groups and AI dialogues in that order",
         side({x}, CodeFilterOperator::OR, {t}, {g}, {dialog(u"Chat")}),
         {"kaberschrift4|Codes", "kaCodesystem|X", "kaCodesystemGap|", "kaberschrift4|Texts",
          "kaLabel|Interview", "kaCodesystemGap|", "kaberschrift4|Groups", "kaLabel|Team",
          "kaCodesystemGap|", "kaberschrift4|AI Dialogues", "kaLabel|Chat", "kaCodesystemGap|",
          "kaStandard|"}},
    };
    // The trace adds the case's name to every failure in the loop body, including those reported
    // from inside the helpers it calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocxSelectionViewExporter exporter{SelectionViewExportData()};
        // A new exporter for each case starts with an empty builder, so no paragraphs of the case
        // before can remain. The header is written straight into that builder and saved without
        // doExport.
        exporter.exportHeaderArea(exporter.getBuilder(), c.side);
        exporter.getBuilder().writeDocx(dir / "header.docx");
        EXPECT_EQ(briefs(readBack(dir / "header.docx")), c.expected);
        viewexport::expectValidPackage(dir / "header.docx");
    }
}

// The memos are handed over in mixed order and must come out sorted by the kind of their owner:
// groups, texts, AI dialogues, codes. Of the eight entries six are written; the null pointer and
// the memo without owner are passed over.
TEST_F(ViewExportersTest, SelectionViewCommentArea) {
    auto c1 = code(u"Colour", CoreColour(0xFF, 0, 0));
    auto t = text(u"Interview", u"Some words here.");
    auto g = group(u"Team");
    auto chat = dialog(u"Chat");
    ASSERT_TRUE(chat);
    const auto codeMemo = katest::newMemo(c1, u"On the code");
    const auto textMemo = katest::newMemo(t, u"On the text");
    const auto textImpulse = katest::newImpulse(t, u"Impulse on the text");
    const auto groupMemo = katest::newMemo(g, u"On the group");
    const auto dialogMemo = katest::newMemo(chat, u"On the chat");
    // This memo belongs to the project's own memo code and not to a code made by the user. In the
    // expected list it is the one comment followed by a source line.
    const auto allMemo = katest::newMemo(project->getMemoCode(), u"Free memo");
    // Declared outside the block so that the memo outlives its owner. The text is released at the
    // closing brace, and the weak pointer given to the memo does not keep it alive.
    std::shared_ptr<Memo> orphan;
    {
        auto gone = DocumentRegistry::createText(u"Gone", u"", {0}, project);
        orphan = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(gone), u"Lost",
                                              Document::computeParaStarts(u"Lost"));
    }
    model->addText(t, 0, 0);

    // Both captures have to start before the exporter is built, so that messages from its
    // constructor are seen as well as those from the export.
    katest::WxLogCapture log;
    testing::internal::CaptureStdout();
    DocxSelectionViewExporter exporter(SelectionViewExportData(
        side({}, CodeFilterOperator::OR, {t}, {}, {}, false, model->getStartBlock(),
             {codeMemo, orphan, textMemo, nullptr, dialogMemo, groupMemo, allMemo, textImpulse}),
        SelectionViewData()));
    const Lines lines = written(exporter, "comments.docx");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "") << "nothing on standard output";
    // A count of one shows that the orphaned memo is reported once and that the null entry does
    // not cause this message.
    EXPECT_EQ(log.count("memo without owner"), 1);

    // The expected source line is asked from the memo itself, over its full range, so the test
    // does not depend on the wording or format of such a line.
    const std::string allSource =
        Converter::kastr2str(allMemo->getReferenceString(Range(0, allMemo->getContentLength())));
    EXPECT_EQ(from(lines, "kaberschrift2|Comments"),
              (Lines{"kaberschrift2|Comments", "kaberschrift3|Group comments",
                     "kaberschrift4|Comment to Team", "kaKommentar|On the group",
                     "kaberschrift3|Text comments", "kaberschrift4|Comment to Interview",
                     "kaKommentar|On the text", "kaberschrift4|Impulse to Interview",
                     "kaAIImpulse|Impulse on the text",
                     "kaAIImpulseSourceMeta|Comment on Text: Interview",
                     "kaberschrift3|AI Dialogue Comments", "kaberschrift4|Comment to Chat",
                     "kaKommentar|On the chat", "kaberschrift3|Code comments",
                     "kaberschrift4|Comment to Colour", "kaKommentar|On the code",
                     "kaberschrift4|Comment to Memos", "kaKommentar|Free memo",
                     "kaMemoMeta|" + allSource}));
    // The dialogue heading's "AI" is the emphasised word.
    const auto paragraphs = readBack(dir / "comments.docx");
    // The short form holds the style and text of a paragraph but not its runs, so the document is
    // read a second time to look at the character style.
    const auto heading = std::find_if(paragraphs.begin(), paragraphs.end(), [](const auto& p) {
        return p.text == "AI Dialogue Comments";
    });
    // An ASSERT and not an EXPECT, since going on would dereference the end iterator.
    ASSERT_NE(heading, paragraphs.end());
    EXPECT_EQ(heading->runs.front(), "cs=kaAIWordChar|AI");
}

// No start block is given in these cases, so no passages follow and the Search results heading
// must be the last paragraph.
TEST_F(ViewExportersTest, SearchViewHeaderCases) {
    auto a = code(u"Alpha", CoreColour(0xFF, 0, 0));
    auto b = code(u"Beta", CoreColour(0, 0xFF, 0));
    auto t = text(u"Interview", u"Some words here.");
    // Filled in the block below from objects whose last owners end with it. The pointers are then
    // expired, as after an item in the filter has been deleted.
    std::weak_ptr<Code> deletedCode;
    std::weak_ptr<Text> deletedText;
    {
        auto gone = std::make_shared<Code>(u"Gone", project);
        deletedCode = gone;
        auto goneText = DocumentRegistry::createText(u"Gone", u"", {0}, project);
        deletedText = goneText;
    }
    ASSERT_TRUE(deletedCode.expired());
    // Gives every case the same basis, the term "words" and the single word mode, so that a case
    // states only what it changes.
    const auto filter = [&](std::function<void(SearchFilterData&)> set) {
        SearchFilterData data;
        data.searchTerm = "words";
        data.resultMode = SearchFilterResultMode::WORD;
        set(data);
        return data;
    };
    const Lines start{"kaberschrift1|Search in editor", "kaberschrift4|Search term",
                      "kaStandard|words", "kaberschrift4|Range"};
    // Builds the expected document around the two parts that vary: the lines of the range come
    // right after its heading, those of the settings after theirs, and the results heading closes
    // the list.
    const auto with = [&](Lines middle, Lines settings) {
        Lines all = start;
        all.insert(all.end(), middle.begin(), middle.end());
        all.push_back("kaberschrift4|General search settings");
        all.insert(all.end(), settings.begin(), settings.end());
        all.push_back("kaberschrift2|Search results");
        return all;
    };
    struct Case {
        const char* name;
        SearchFilterData data;
        // Shows up in the document only in the word count mode: the paragraph case also passes 3
        // and its expected setting has no number.
        int wordRange;
        Lines expected;
    };
    // "Whole project" stands for a filter with neither codes nor texts. The fifth entry, the word
    // count with 3, is used again by its index after the loop, so new cases belong at the end of
    // the table.
    const Case cases[] = {
        {"an empty filter", filter([](SearchFilterData&) {}), 5,
         with({"kaStandard|Whole project"}, {"kaAuswahl|Show Word"})},
        {"two codes with subcodes and a text", filter([&](SearchFilterData& d) {
             // The element type is spelled out because the setter is called with vectors of shared
             // pointers as well as of weak ones, and a bare list in braces would not say which is
             // meant.
             d.setCodes(std::vector<std::shared_ptr<Code>>{a, b});
             d.withSubcodes = true;
             d.setTexts(std::vector<std::shared_ptr<Text>>{t});
             d.caseSensitive = true;
             d.wholeWord = true;
         }),
         5,
         with({"kaCodesystem|Alpha", "kaCodesystemGap|", "kaCodesystem|Beta", "kaCodesystemGap|",
               "kaStandard|+subcodes", "kaCodesystemGap|", "kaLabel|Interview", "kaCodesystemGap|"},
              {"kaAuswahl|case-sensitive", "kaAuswahl|only whole words", "kaAuswahl|Show Word"})},
        {"subcodes without codes", filter([&](SearchFilterData& d) {
             // Without codes the flag has nothing to extend, so the expected range has no
             // "+subcodes" line and begins with the text.
             d.withSubcodes = true;
             d.setTexts(std::vector<std::shared_ptr<Text>>{t});
         }),
         5, with({"kaLabel|Interview", "kaCodesystemGap|"}, {"kaAuswahl|Show Word"})},
        {"deleted items skipped", filter([&](SearchFilterData& d) {
             // A live code converts to a weak pointer, so an expired and a live entry can stand in
             // one list. The expired one must leave neither a name nor an empty gap paragraph.
             d.setCodes(std::vector<std::weak_ptr<Code>>{deletedCode, a});
             d.setTexts(std::vector<std::weak_ptr<Text>>{deletedText, t});
         }),
         5,
         with({"kaCodesystem|Alpha", "kaCodesystemGap|", "kaLabel|Interview", "kaCodesystemGap|"},
              {"kaAuswahl|Show Word"})},
        {"word count with 3",
         filter([](SearchFilterData& d) { d.resultMode = SearchFilterResultMode::WORD_COUNT; }), 3,
         with({"kaStandard|Whole project"}, {"kaAuswahl|Show +/- 3 words"})},
        {"paragraph",
         filter([](SearchFilterData& d) { d.resultMode = SearchFilterResultMode::PARAGRAPH; }), 3,
         with({"kaStandard|Whole project"}, {"kaAuswahl|Show Paragraph"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocxSearchViewExporter exporter(c.data, nullptr, c.wordRange);
        EXPECT_EQ(written(exporter, "search.docx"), c.expected) << "ends with Search results";
        EXPECT_FALSE(exporter.withWarnings());
    }
    // "Show" and its space are bold, the mode is not.
    DocxSearchViewExporter exporter(cases[4].data, nullptr, 3);
    exporter.doExport(dir / "bold.docx");
    const auto paragraphs = readBack(dir / "bold.docx");
    const auto show = std::find_if(paragraphs.begin(), paragraphs.end(),
                                   [](const auto& p) { return p.text == "Show +/- 3 words"; });
    ASSERT_NE(show, paragraphs.end());
    // A run is given as its formatting, a bar and its text. Nothing before the bar, as in the
    // second run, means that it has no formatting of its own.
    EXPECT_EQ(show->runs, (Lines{"b|Show ", "|+/- 3 words"}));
}

// The word range is read once, on the caller's side; the export reads no preference.
TEST_F(ViewExportersTest, SearchViewWordRangeFromPreferences) {
    // The preferences are a global pointer, so the old one is kept and put back at the end. The
    // checks in between are EXPECTs, which do not leave the test when they fail, so a failed check
    // still reaches the restoring lines.
    PreferenceManager* previous = mainPrefs;
    mainPrefs = new PreferenceManager(wxString::FromUTF8((dir / "prefs.pref").string()));
    mainPrefs->Add(PREFID_SEARCHRESULT_WORDRANGE, wxString("3"), true);
    SearchFilterData data;
    data.resultMode = SearchFilterResultMode::WORD_COUNT;
    const int range = DocxSearchViewExporter::wordRangeFromPreferences();
    EXPECT_EQ(range, 3);
    DocxSearchViewExporter exporter(data, nullptr, range);
    // Changed after the exporter was built with 3 and before it writes. The document must still
    // say 3; a 7 would mean that the export looks at the preferences itself.
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, wxString("7"));
    const Lines lines = written(exporter, "range.docx");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "kaAuswahl|Show +/- 3 words"), lines.end());
    // A value that is not a number is read as 0, and 0 is then exported like any other range, as
    // "+/- 0 words".
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, wxString("abc"));
    EXPECT_EQ(DocxSearchViewExporter::wordRangeFromPreferences(), 0);
    DocxSearchViewExporter zero(data, nullptr, DocxSearchViewExporter::wordRangeFromPreferences());
    const Lines zeroLines = written(zero, "zero.docx");
    EXPECT_NE(std::find(zeroLines.begin(), zeroLines.end(), "kaAuswahl|Show +/- 0 words"),
              zeroLines.end());
    // The object made by this test is deleted while the global still points to it; only then is
    // the earlier pointer restored.
    delete mainPrefs;
    mainPrefs = previous;
}

// The toggles decide what the Show list names. The subject's own memos do not depend on them: the
// case of the all-memos code has every toggle off and still expects comments.
TEST_F(ViewExportersTest, SummaryViewCases) {
    auto parent = code(u"Parent", CoreColour(0xFF, 0, 0));
    auto child = code(u"Child", CoreColour(0, 0xFF, 0), parent);
    auto t = text(u"Interview", u"Some words here.");
    auto bare = text(u"Bare", u"Nothing attached.");
    auto g = group(u"Team");
    katest::newMemo(parent, u"Parent memo");
    katest::newMemo(t, u"Text memo");
    katest::newImpulse(t, u"Text impulse");
    const auto allMemo = katest::newMemo(project->getMemoCode(), u"Free memo");
    const std::string allSource =
        Converter::kastr2str(allMemo->getReferenceString(Range(0, allMemo->getContentLength())));
    // The three toggles are switched off by hand, so a case does not depend on the defaults of the
    // filter data and lists the ones it turns on.
    const auto summary = [](std::function<void(SummaryFilterData&)> set) {
        SummaryFilterData data;
        data.includeCodings = false;
        data.includeMemos = false;
        data.includeComments = false;
        set(data);
        return data;
    };
    struct Case {
        const char* name;
        SummaryFilterData data;
        Lines expected;
    };
    const Case cases[] = {
        {"a code with subcodes, all toggles",
         summary([&](SummaryFilterData& d) {
             d.setCodes(std::vector<std::shared_ptr<Code>>{parent});
             // The name of the comments toggle follows the subject: "Comments of the subcodes" for
             // a code, "Comments of the group" for a group and plain "Comments" for a text.
             d.includeCodings = d.includeMemos = d.includeComments = true;
         }),
         {"kaberschrift1|Summary", "kaberschrift4|Show", "kaAuswahl|Coded passages",
          "kaAuswahl|Memos", "kaAuswahl|Comments of the subcodes", "kaberschrift4|From",
          "kaCodesystem|Parent", "kaCodesystemGap|", "kaberschrift2|Comment",
          "kaKommentar|Parent memo"}},
        {"a group with the comments toggle",
         summary([&](SummaryFilterData& d) {
             d.setGroups(std::vector<std::shared_ptr<Group>>{g});
             d.includeComments = true;
         }),
         {"kaberschrift1|Summary", "kaberschrift4|Show", "kaAuswahl|Comments of the group",
          "kaberschrift4|From", "kaLabel|Team", "kaCodesystemGap|"}},
        {"a text and a group: the text, with its memo and its impulse",
         summary([&](SummaryFilterData& d) {
             // With both set, the text is the subject: the From list names Interview and leaves
             // out Team, and the toggle gets the wording for texts.
             d.setGroups(std::vector<std::shared_ptr<Group>>{g});
             d.setTexts(std::vector<std::shared_ptr<Text>>{t});
             d.includeComments = true;
         }),
         {"kaberschrift1|Summary", "kaberschrift4|Show", "kaAuswahl|Comments", "kaberschrift4|From",
          "kaLabel|Interview", "kaCodesystemGap|", "kaberschrift2|Comment", "kaKommentar|Text memo",
          "kaberschrift2|Impulse", "kaAIImpulse|Text impulse",
          "kaAIImpulseSourceMeta|Comment on Text: Interview"}},
        {"all toggles off, a subject without memos",
         summary(
             [&](SummaryFilterData& d) { d.setTexts(std::vector<std::shared_ptr<Text>>{bare}); }),
         {"kaberschrift1|Summary", "kaberschrift4|Show", "kaberschrift4|From", "kaLabel|Bare",
          "kaCodesystemGap|"}},
        {"the all-memos code: its memos (the empty one every project gives it first) with their "
         "source lines",
         summary([&](SummaryFilterData& d) {
             // The project's first memo has no content, so its heading is followed directly by the
             // source line, without a comment paragraph. Both memos are expected to have the same
             // source line.
             d.setCodes(std::vector<std::shared_ptr<Code>>{project->getMemoCode()});
         }),
         {"kaberschrift1|Summary", "kaberschrift4|Show", "kaberschrift4|From", "kaCodesystem|Memos",
          "kaCodesystemGap|", "kaberschrift2|Comment", "kaMemoMeta|" + allSource,
          "kaberschrift2|Comment", "kaKommentar|Free memo", "kaMemoMeta|" + allSource}},
        {"an empty filter",
         summary([](SummaryFilterData&) {}),
         {"kaberschrift1|Summary", "kaberschrift4|Show", "kaberschrift4|From"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocxSummaryViewExporter exporter(c.data, nullptr);
        EXPECT_EQ(written(exporter, "summary.docx"), c.expected);
    }

    // The text area stands between the header and the comments.
    model->addText(t, 0, 0);
    // The same text as in the case above, now with a start block: its passage and the reference
    // line must come between the name in the header and the first Comment heading.
    DocxSummaryViewExporter withText(
        summary([&](SummaryFilterData& d) { d.setTexts(std::vector<std::shared_ptr<Text>>{t}); }),
        model->getStartBlock());
    const Lines lines = written(withText, "with-text.docx");
    EXPECT_EQ(from(lines, "kaLabel|Interview"),
              (Lines{"kaLabel|Interview", "kaCodesystemGap|", "kaStandard|Some words here.",
                     "kaAIDocumentationReference|Interview, Paragraph 1", "kaberschrift2|Comment",
                     "kaKommentar|Text memo", "kaberschrift2|Impulse", "kaAIImpulse|Text impulse",
                     "kaAIImpulseSourceMeta|Comment on Text: Interview"}));
}

// A memo whose paragraph starts disagree with its separators, written in a comment area, sets
// the warnings flag; the same memo in the text area does not.
TEST_F(ViewExportersTest, RepairedMemoInACommentAreaSetsTheWarnings) {
    auto t = text(u"Interview", u"Some words here.");
    auto broken = katest::newMemo(t, u"one");
    // The separator is at position 3, so the second paragraph begins at 4 and matching starts
    // would be 0 and 4. Giving 0 alone makes the mismatch that the export has to repair.
    broken->setContent(u"one\u2029two", {0});
    SummaryFilterData data;
    data.setTexts(std::vector<std::shared_ptr<Text>>{t});
    DocxSummaryViewExporter summary(data, nullptr);
    // The returned paragraphs are not needed here, but the helper still checks that the repaired
    // memo gives a valid package.
    written(summary, "summary.docx");
    EXPECT_TRUE(summary.withWarnings());

    DocxSelectionViewExporter selection(SelectionViewExportData(
        side({}, CodeFilterOperator::OR, {}, {}, {}, false, nullptr, {broken}),
        SelectionViewData()));
    written(selection, "selection.docx");
    EXPECT_TRUE(selection.withWarnings());

    // Now the memo is itself a passage of the chain and no longer an entry in a comment list,
    // which takes it through the text area.
    model->addText(broken, 0, 0);
    DocxSearchViewExporter search(SearchFilterData(), model->getStartBlock(), 1);
    written(search, "search.docx");
    EXPECT_FALSE(search.withWarnings());
}

// A target that cannot be written: the package writer's exception passes out of each export.
TEST_F(ViewExportersTest, UnwritableTargetsRaise) {
    // A directory at the target path cannot be opened as a file, whatever rights the user running
    // the tests has; a write-protected file would not stop an administrator.
    std::filesystem::create_directories(dir / "folder");
    DocxSelectionViewExporter selection{SelectionViewExportData()};
    DocxSearchViewExporter search(SearchFilterData(), nullptr, 1);
    DocxSummaryViewExporter summary(SummaryFilterData(), nullptr);
    EXPECT_ANY_THROW(selection.doExport(dir / "folder"));
    EXPECT_ANY_THROW(search.doExport(dir / "folder"));
    EXPECT_ANY_THROW(summary.doExport(dir / "folder"));
    // The failed exports must not have removed the directory or put a file in its place.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

// LibreOffice opens one document of each exporter; the first page of each goes among the test
// artifacts.
TEST_F(ViewExportersTest, LibreOfficeOpensTheViewExports) {
    ASSERT_EQ(katest::runCommand("command -v soffice pdftotext pdftoppm").status, 0)
        << "LibreOffice and poppler-utils are needed";
    auto red = code(u"Red", CoreColour(0xFF, 0, 0));
    auto t = text(u"Interview", u"One.\u2029Two words here.\u2029Three.");
    // "One." takes positions 0 to 3 and the separator 4, so the range of three characters from 5
    // is the word "Two". Its memo is shown right behind that word and splits the paragraph in the
    // exported documents.
    auto c = comment(t, Range(5, 3), u"A memo on two");
    katest::newMemo(red, u"Code memo");
    model->addText(t, 0, 0);
    model->showComments({c}, false);
    SummaryFilterData summaryData;
    summaryData.setCodes(std::vector<std::shared_ptr<Code>>{red});
    SearchFilterData searchData;
    searchData.searchTerm = "words";
    DocxSelectionViewExporter selection(
        SelectionViewExportData(side({red}, CodeFilterOperator::OR, {t}, {}, {}, false,
                                     model->getStartBlock(), {firstMemo(c)}),
                                SelectionViewData()));
    DocxSearchViewExporter search(searchData, model->getStartBlock(), 4);
    DocxSummaryViewExporter summary(summaryData, model->getStartBlock());
    selection.doExport(dir / "selection.docx");
    search.doExport(dir / "search.docx");
    summary.doExport(dir / "summary.docx");
    const std::filesystem::path artifacts =
        std::filesystem::path(KA_TEST_ARTIFACT_DIR) / "docx-views";
    std::filesystem::create_directories(artifacts);
    // Each word list entry is text that the one document has and is written without spaces, as the
    // text taken from the PDF is compared. The titles are in capitals because they appear that way
    // in the converted pages.
    const struct {
        const char* name;
        const char* words;
    } documents[] = {
        {"selection", "SELECTIONA"}, {"search", "SEARCHINEDITOR"}, {"summary", "Codememo"}};
    for (const auto& document : documents) {
        const std::string name = document.name;
        SCOPED_TRACE(name);
        // Each conversion gets its own LibreOffice profile inside the test's directory, so it
        // neither touches the user's profile nor depends on a running instance that uses it.
        const auto convert = katest::runCommand(
            "cd " + katest::shellQuote(dir.path().string()) +
            " && soffice -env:UserInstallation=file://" + dir.path().string() + "/profile-" + name +
            " --headless --convert-to pdf --outdir . " + name + ".docx");
        // The steps below need the PDF, so a failed conversion ends the test here with the
        // converter's output.
        ASSERT_EQ(convert.status, 0) << convert.output;
        const auto pdf = katest::runCommand(
            "pdftotext " + katest::shellQuote((dir / (name + ".pdf")).string()) + " -");
        std::string letters;
        // Line breaks and spacing in the extracted text depend on the page layout, so all white
        // space is dropped before comparing. The cast is needed because isspace is undefined for
        // negative values, which bytes of UTF-8 characters can have where char is signed.
        for (const char ch : pdf.output)
            if (!std::isspace(static_cast<unsigned char>(ch)))
                letters += ch;
        EXPECT_NE(letters.find(document.words), std::string::npos) << letters;
        // The passage with its memo in place: "One.", then "Two", the memo "A memo on two", the
        // rest "words here." and "Three.", all run together.
        EXPECT_NE(letters.find("One.TwoAmemoontwowordshere.Three."), std::string::npos) << letters;
        // Renders page one at a low resolution. With singlefile the tool adds no page number, so
        // the picture is called exactly the document's name with .png, which the last check relies
        // on.
        const auto page = katest::runCommand("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " +
                                             katest::shellQuote((dir / (name + ".pdf")).string()) +
                                             " " + katest::shellQuote((artifacts / name).string()));
        EXPECT_EQ(page.status, 0) << page.output;
        EXPECT_TRUE(std::filesystem::exists(artifacts / (name + ".png")));
    }
}

} // namespace
