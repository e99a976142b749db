// The search view's search and auto-coding: a real search filter panel fed through its setters,
// a real result editor, texts, codes, codings, comments, memos and AI dialogs made with
// commands; the hits compared with the test's own count of `Document::find` hits.
#include "controllers/SearchFilterEditorController.h"

#include "filters/FilterPanelTestSupport.h"

#include "common/focused_window.h"
#include "common/language_texts.h"
#include "common/test_env.h"
#include "common/window_pixels.h"

#include "analysis/SearchFilterData.h"
#include "commands/CommandRegistry.h"
#include "commands/PassageCommand.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "data/AIDialog.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocRange.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageOrder.h"
#include "data/PassageRegistry.h"
#include "data/SearchMode.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorColours.h"
#include "editorcore/EditorModel.h"
#include "export/KaProjectWriter.h"
#include "filters/SearchFilter.h"
#include "gui/CursorManager.h"
#include "gui/ScrollBar.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"
#include "utils/PrefIds.h"
#include "xml/XercesLibrary.h"

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

using namespace filtertest;

namespace {

using Hits = std::multiset<std::pair<const Document*, std::pair<int, int>>>;

/// Whether the toolkit talks X11 (the live state of other keys than modifiers needs it).
bool x11Backend() {
    if (const char* backend = std::getenv("GDK_BACKEND"))
        return std::string(backend) == "x11";
    return !std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY");
}

/// Records the status line's texts.
class SearchFilterEditorControllerStatusRecorder : public StatusDisplay {
public:
    void setStatusText(const wxString& text, int, int) override {
        texts.push_back(text.utf8_string());
    }
    std::vector<std::string> texts;
};

class SearchFilterEditorControllerTest : public FilterPanelFixture {
protected:
    void SetUp() override {
        FilterPanelFixture::SetUp();
        mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "10");
        mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 0);
        panel = new SearchFilter(frame);
        sizer->Add(panel, 0, wxEXPAND);
        editor = new Editor(frame, 359);
        editor->SetMinSize(wxSize(900, 300));
        place(editor);
        controller = std::make_unique<SearchFilterEditorController>();
        controller->setSearchFilter(panel);
        controller->setEditor(editor);
        panel->setActive(true);
        recorder.each<SearchFilterAction>([this](SearchFilterAction value, HubRecorder::One* one) {
            return panel->connectSearchFilterAction(
                value, &HubRecorder::One::onAction<SearchFilterActionSlotData>, one);
        });
    }
    void TearDown() override {
        SearchFilterEditorController::onFillForTests = nullptr;
        SearchFilterEditorController::onFindForTests = nullptr;
        controller.reset();
        mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "10");
        mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 0);
        FilterPanelFixture::TearDown();
    }

    std::shared_ptr<Text> textWith(const kastr& title, const kastr& content) {
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content, Document::computeParaStarts(content), nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    static void fill(const std::shared_ptr<Document>& document, const kastr& content) {
        Command::execute(DocumentCommand::createInsertTextCommand(document, 0, content, {}));
    }
    std::shared_ptr<Memo> memoOf(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        Command::execute(DocumentCommand::createNewMemoCommand(
            owner, content, Document::computeParaStarts(content)));
        return std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    }
    static std::shared_ptr<Coding> code(const std::shared_ptr<Document>& document, int start,
                                        int length, const std::shared_ptr<Code>& code) {
        return PassageCommand::executeNewCoding(document, Range(start, length), code);
    }
    void setTexts(const std::vector<std::shared_ptr<Text>>& list) {
        const auto weak = weakList(list);
        panel->setTextFilterData(TextFilterData(weak.begin(), weak.end()));
    }
    void setCodes(const std::vector<std::shared_ptr<Code>>& list) {
        const auto weak = weakList(list);
        panel->setCodeFilterData(CodeFilterData(weak.begin(), weak.end()));
    }
    /// The term typed into the field (the panel takes it from the field's text event).
    void setTerm(const wxString& term) { panel->getInputCtrl()->textCtrl->SetValue(term); }
    /// An option button toggled as a click does it.
    void toggle(KaButton* button, int id) {
        button->setSelected(!button->isSelected());
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    void setMode(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    /// The hits of the documents, counted by the test itself.
    static Hits hitsIn(const std::vector<std::shared_ptr<Document>>& documents, const kastr& term,
                       int mode) {
        Hits hits;
        for (const auto& document : documents)
            for (const Range& hit : document->find(term, mode))
                hits.insert({document.get(), {hit.getStart(), hit.getLength()}});
        return hits;
    }
    /// What the editor shows, one entry per block.
    Hits shown() const {
        Hits out;
        for (const DocRange& block : editor->getData())
            out.insert({block.getDocument().get(), {block.getStart(), block.getLength()}});
        return out;
    }
    static kastr manyHits(int count) {
        kastr content;
        for (int i = 0; i < count; ++i)
            content += u"hit ";
        return content;
    }
    /// The search field focused, with the display's keyboard input on the frame.
    void focusField() {
        const wxPoint over = katest::centreOf(panel);
        sim.MouseMove(over);
        ASSERT_TRUE(katest::waitFor([over] { return wxGetMousePosition() == over; }));
        frame->Raise();
        ASSERT_TRUE(katest::waitFor([] { return katest::focusedWindowTitle() == "filters"; }))
            << "the display gave the frame no keyboard input";
        wxWindow* field = panel->getInputCtrl()->textCtrl;
        field->SetFocus();
        ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field; }))
            << "the display gave no keyboard focus";
        katest::processEvents();
        panel->getInputCtrl()->textCtrl->SetInsertionPointEnd();
    }
    std::vector<const Document*> shownOrder() const {
        std::vector<const Document*> out;
        for (const DocRange& block : editor->getData())
            if (out.empty() || out.back() != block.getDocument().get())
                out.push_back(block.getDocument().get());
        return out;
    }

    SearchFilter* panel = nullptr;
    Editor* editor = nullptr;
    std::unique_ptr<SearchFilterEditorController> controller;
    HubRecorder recorder;
};

// What a search collects and counts, over one project: with nothing selected the texts, the
// memos, the AI dialogs' two documents and the AI prompt texts; a text and a code in it the
// text once; two overlapping codes a shared hit twice; PARAGRAPH one result per hit; terms
// with pattern characters literal; wildcards stopping at markers; alternatives; empty terms.
TEST_F(SearchFilterEditorControllerTest, SearchCollectsAndCountsAsEachScopeSays) {
    const auto one = textWith(u"T1", u"alpha (a) beta alpha\u2029gamma $x^ [y] a|b c\\d");
    const auto two = textWith(u"T2", u"alpha delta.\u2029alpha stop");
    const auto comment = PassageCommand::executeNewComment(one, Range(0, 5));
    ASSERT_TRUE(comment);
    const auto commentMemo = comment->getMemos().front();
    fill(commentMemo, u"alpha in a memo");
    const auto codeMemo = memoOf(newCode(u"Holder"), u"alpha on a code");
    const auto dialog = newDialog(u"D");
    fill(dialog->getOriginal(), u"alpha original");
    fill(dialog->getDialogText(), u"alpha answer");
    LLM llm;
    llm.id = 7;
    const auto meta =
        MetaInfoRegistry::createAndInsertAIMetaInfo(std::make_shared<LLM>(llm), project);
    ASSERT_TRUE(meta && meta->getPromptText());
    fill(meta->getPromptText(), u"alpha prompt");
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    code(two, 0, 12, c1);
    code(two, 6, 12, c2);
    code(one, 0, 20, c1);

    std::vector<std::shared_ptr<Document>> everything = DocumentRegistry::getAllDocuments(project);
    for (const std::shared_ptr<Document>& document : std::vector<std::shared_ptr<Document>>{
             dialog->getOriginal(), dialog->getDialogText(), meta->getPromptText()})
        if (std::find(everything.begin(), everything.end(), document) == everything.end())
            everything.push_back(document);
    const auto whole = SearchFilterEditorController::collectProjectDocumentsToSearch(project);
    for (const auto& document : std::vector<std::shared_ptr<Document>>{
             one, two, commentMemo, codeMemo, dialog->getOriginal(), dialog->getDialogText(),
             meta->getPromptText()})
        EXPECT_NE(std::find(whole.begin(), whole.end(), document), whole.end());
    EXPECT_EQ(std::set<std::shared_ptr<Document>>(whole.begin(), whole.end()).size(), whole.size());

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Text>> texts;
        std::vector<std::shared_ptr<Code>> codes;
        wxString term;
        /// The number of results by hand; -1: only the test's own count.
        int count;
        /// The hits, counted by the test over what the scope names.
        std::function<Hits()> expected;
    };
    const auto rangeHits = [](const std::shared_ptr<Document>& document, int start, int length,
                              const kastr& term) {
        Hits hits;
        for (const Range& hit : document->find(term, Range(start, length), 0))
            hits.insert({document.get(), {hit.getStart(), hit.getLength()}});
        return hits;
    };
    const auto join = [](Hits a, const Hits& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"nothing selected", {}, {}, "alpha", 9, [&] { return hitsIn(everything, u"alpha", 0); }},
        {"a text and a code in it",
         {one},
         {c1},
         "alpha",
         4,
         [&] {
             return join(hitsIn({one, commentMemo}, u"alpha", 0), rangeHits(two, 0, 12, u"alpha"));
         }},
        {"two codes",
         {},
         {c1, c2},
         "alpha",
         4,
         [&] {
             return join(join(rangeHits(two, 0, 12, u"alpha"), rangeHits(one, 0, 20, u"alpha")),
                         rangeHits(two, 6, 12, u"alpha"));
         }},
        {"pattern characters literal",
         {one},
         {},
         "(a);$x^;[y];a|b;c\\d;.",
         5,
         [&] {
             return hitsIn({one, commentMemo}, u"(a);$x^;[y];a|b;c\\d;.", 0);
         }},
        {"one-character wildcard",
         {two},
         {},
         "d?lta",
         1,
         [&] { return hitsIn({two}, u"d?lta", 0); }},
        {"a run stops at a paragraph sign", {two}, {}, "delta*stop", 0, [] { return Hits{}; }},
        {"a run inside a paragraph",
         {two},
         {},
         "alpha*stop",
         1,
         [&] { return hitsIn({two}, u"alpha*stop", 0); }},
        {"alternatives and wildcards",
         {one, two},
         {},
         "al?ha;be*a",
         5 + 1,
         [&] {
             return hitsIn({one, commentMemo, two}, u"al?ha;be*a", 0);
         }},
        {"only separators", {}, {}, ";;", 0, [] { return Hits{}; }},
        {"only wildcards", {}, {}, "***", 0, [] { return Hits{}; }},
    };
    setMode(SearchFilter::WORD_ID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTexts(c.texts);
        setCodes(c.codes);
        setTerm(c.term);
        panel->startSearch();
        const Hits expected = c.expected();
        if (c.count >= 0) {
            EXPECT_EQ(panel->getResultCount(), c.count);
        }
        EXPECT_EQ(panel->getResultCount(), static_cast<int>(expected.size()));
        // Every hit shown as its own block (the hits alone never touch here).
        const Hits blocks = shown();
        EXPECT_EQ(std::set(blocks.begin(), blocks.end()),
                  std::set(expected.begin(), expected.end()));
        if (expected.empty()) {
            EXPECT_TRUE(editor->getData().empty());
            EXPECT_EQ(panel->getPassageCount(), 0);
        }
    }

    // Two hits in one paragraph: two results, the paragraph handed over for each.
    setTexts({one});
    setCodes({});
    setMode(SearchFilter::PARAGRAPH_ID);
    setTerm("beta;gamma;a)");
    panel->startSearch();
    EXPECT_EQ(panel->getResultCount(), 3);
    const Range firstParagraph = one->getRangeByParagraphBounding(Range(0, 1));
    const Range secondParagraph =
        one->getRangeByParagraphBounding(Range(firstParagraph.getEnd(), 1));
    Hits paragraphs;
    for (const DocRange& block : editor->getData())
        paragraphs.insert({block.getDocument().get(), {block.getStart(), block.getLength()}});
    ASSERT_FALSE(paragraphs.empty());
    for (const auto& [document, range] : paragraphs) {
        EXPECT_EQ(document, one.get());
        EXPECT_TRUE(range.first == firstParagraph.getStart() ||
                    range.first == secondParagraph.getStart());
    }
    EXPECT_EQ(panel->getPassageCount(), 1) << "the two paragraphs touch: one passage";
}

// The same hit twice from two overlapping codes: counted twice; the editor shows the range once
// (it merges a block into an equal one).
TEST_F(SearchFilterEditorControllerTest, OverlappingCodesCountAHitTwice) {
    const auto text = textWith(u"T", u"one two three four");
    const auto a = newCode(u"A");
    const auto b = newCode(u"B");
    code(text, 0, 9, a);
    code(text, 4, 10, b);
    setCodes({a, b});
    setMode(SearchFilter::WORD_ID);
    setTerm("two");
    panel->startSearch();
    EXPECT_EQ(panel->getResultCount(), 2);
    ASSERT_EQ(editor->getData().size(), 1u);
    EXPECT_EQ(editor->getData().front().getRange(), Range(4, 3));
}

// An item of the range deleted meanwhile is skipped by every helper; the rest is searched.
TEST_F(SearchFilterEditorControllerTest, DeletedItemsOfTheRangeAreSkipped) {
    const auto kept = textWith(u"Kept", u"word here");
    const auto gone = textWith(u"Gone", u"word there word");
    const auto code = newCode(u"Gone code");
    SearchFilterEditorControllerTest::code(kept, 0, 4, code);
    std::vector<std::weak_ptr<Memoable>> left{kept, gone};
    std::vector<std::weak_ptr<Code>> codes{code};
    deleteText(gone);
    deleteCode(code);
    const auto items = SearchFilterEditorController::createFilterItems(left, codes);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front(), std::static_pointer_cast<Memoable>(kept));
    const auto pairs = SearchFilterEditorController::collectDocumentRangesToSearch(items, project);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs.front().first, kept);
    EXPECT_EQ(pairs.front().second, Range::NULL_RANGE);
    const auto order = SearchFilterEditorController::createSortOrder(left, codes, project);
    for (const auto& item : order)
        EXPECT_NE(item.get(), static_cast<DataItem*>(gone.get()));
}

// The passages of the item selected last come first.
TEST_F(SearchFilterEditorControllerTest, ItemSelectedLastIsShownFirst) {
    const auto a = textWith(u"A", u"hit a");
    const auto b = textWith(u"B", u"hit b");
    const auto c = textWith(u"C", u"hit c");
    setTexts({b, a, c});
    const PassageOrder order(SearchFilterEditorController::createSortOrder(
        panel->getData().getTextAndGroups(), {}, project));
    EXPECT_LT(order.getIndex(c.get()), order.getIndex(a.get()));
    EXPECT_LT(order.getIndex(a.get()), order.getIndex(b.get()));
    setMode(SearchFilter::WORD_ID);
    setTerm("hit");
    panel->startSearch();
    EXPECT_EQ(shownOrder(), (std::vector<const Document*>{c.get(), a.get(), b.get()}));
}

// A change of term during the fill ends the fill first and only then empties the results; an
// exception inside the fill leaves cursor, progress and lock released and reaches the caller.
TEST_F(SearchFilterEditorControllerTest, ChangesAndFailuresDuringTheFill) {
    const int many = 50 * SearchFilterEditorController::FIRST_SLICE;
    textWith(u"Many", manyHits(many));
    setMode(SearchFilter::WORD_ID);
    setTerm("hit");
    ASSERT_NO_FATAL_FAILURE(focusField());
    // A key typed into the field while the fill goes on from the event loop: the loop hands it
    // over between two parts.
    int calls = 0;
    SearchFilterEditorController::onFillForTests = [&] {
        if (++calls == SearchFilterEditorController::FIRST_SLICE + 60)
            sim.Char('x');
    };
    panel->startSearch();
    EXPECT_FALSE(locks.isLocked()) << "the window is free while the fill goes on";
    ASSERT_TRUE(katest::waitFor([&] { return !controller->isFilling(); }));
    EXPECT_GT(calls, SearchFilterEditorController::FIRST_SLICE + 60);
    EXPECT_LT(calls, many) << "the fill stopped at the change";
    EXPECT_NE(panel->getSearchTerm().Find('x'), wxNOT_FOUND) << "the key reached the field";
    EXPECT_TRUE(editor->getData().empty());
    EXPECT_EQ(panel->getResultCount(), -1);
    EXPECT_EQ(panel->getPassageCount(), -1);
    EXPECT_FALSE(controller->isSearching());
    EXPECT_FALSE(locks.isLocked());

    setTerm("hit");
    recorder.take();
    SearchFilterEditorControllerStatusRecorder status;
    StatusDisplay* previous = StatusDisplay::install(&status);
    calls = 0;
    SearchFilterEditorController::onFillForTests = [&] {
        EXPECT_TRUE(CursorManager::getInstance().isCursorSet()) << "busy while filling";
        EXPECT_TRUE(locks.isLocked());
        if (++calls == 10)
            throw std::runtime_error("fill failed");
    };
    EXPECT_THROW(panel->startSearch(), std::runtime_error);
    StatusDisplay::install(previous);
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    EXPECT_FALSE(locks.isLocked());
    EXPECT_FALSE(controller->isSearching());
    ASSERT_GE(status.texts.size(), 2u);
    EXPECT_EQ(status.texts.front(), status.texts.back()) << "the progress ended";
    EXPECT_NE(recorder.take().find("SEARCH_FINISHED"), std::string::npos);
    SearchFilterEditorController::onFillForTests = nullptr;
    panel->startSearch();
    EXPECT_EQ(panel->getResultCount(), many) << "the next search runs";
}

// Escape held during a long fill (the live key state): the fill stops, the panel announces
// ABORT_SEARCH once, later START_SEARCH slots do not run, and lock and cursor are released.
TEST_F(SearchFilterEditorControllerTest, EscapeHeldStopsTheFill) {
    if (!x11Backend())
        GTEST_SKIP() << "the live state of Escape needs the X11 backend";
    textWith(u"Many", manyHits(2000));
    setMode(SearchFilter::WORD_ID);
    setTerm("hit");
    ASSERT_NO_FATAL_FAILURE(focusField());
    int later = 0;
    Reaction afterSearch{[&] { ++later; }};
    ScopedConnections laterSlot;
    laterSlot += panel->connectSearchFilterAction(
        SearchFilterAction::START_SEARCH, &Reaction::on<SearchFilterActionSlotData>, &afterSearch);
    int calls = 0;
    bool pressed = false;
    SearchFilterEditorController::onFillForTests = [&] {
        if (++calls == 100) {
            sim.KeyDown(WXK_ESCAPE);
            pressed = true;
        }
    };
    recorder.take();
    panel->startSearch();
    if (pressed)
        sim.KeyUp(WXK_ESCAPE);
    ASSERT_TRUE(katest::waitFor([] { return !wxGetKeyState(WXK_ESCAPE); }));
    katest::processEvents();
    EXPECT_GE(calls, 100);
    EXPECT_LT(calls, 2000);
    EXPECT_EQ(recorder.count("ABORT_SEARCH"), 1) << recorder.take();
    EXPECT_EQ(later, 0) << "later slots of START_SEARCH did not run";
    EXPECT_TRUE(panel->isAborted());
    EXPECT_EQ(panel->getResultCount(), 2000) << "the total stays";
    EXPECT_LT(panel->getPassageCount(), 2000);
    EXPECT_FALSE(locks.isLocked());
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    EXPECT_FALSE(controller->isSearching());
}

// Auto-coding: a new code named after the term, first or last by the preference, coloured,
// with the memo recording the search; every shown passage coded; all one undo step; the button
// back on undo, hidden on redo, left alone after a new search; locked ranges left and reported.
TEST_F(SearchFilterEditorControllerTest, AutocodeCodesEveryShownPassageInOneUndoStep) {
    const auto text = textWith(u"T1", u"x one two three four five six seven eight nine ten "
                                      u"eleven twelve thirteen x fourteen");
    const auto other = newCode(u"Other");
    const auto parent = newCode(u"Parent");
    const auto child = newCode(u"Child", parent);
    code(text, 0, 1, child);
    setTexts({text});
    setCodes({child});
    toggle(panel->getWholeWordButton(), SearchFilter::WHOLE_WORD_ID);
    setMode(SearchFilter::WORD_COUNT_ID);
    setTerm("x");
    panel->startSearch();
    const auto shownPassages = Block::getPassagesFrom(editor->getModel().getStartBlock());
    ASSERT_FALSE(shownPassages.empty());
    ASSERT_TRUE(panel->getAutoCodeButton()->IsShown());

    wxCommandEvent click(wxEVT_BUTTON, SearchFilter::AUTOCODE_ID);
    panel->GetEventHandler()->ProcessEvent(click);
    const auto made = CodeRegistry::getRecent();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getName(), u"x");
    EXPECT_EQ(project->getRootCode()->getChildren().front(), made);
    EXPECT_EQ(made->getColour(), CODE_CLRS[13]);
    EXPECT_EQ(CODE_CLRS[13], CoreColour(239, 124, 0));
    ASSERT_EQ(made->getMemos().size(), 1u);
    EXPECT_EQ(made->getMemos().front()->getContent(),
              u"Search term: x(only whole words)\nRange: T1; " + child->getPath() +
                  u"; \nResults as: +/- 10 words");
    std::vector<std::pair<int, int>> coded;
    for (const auto& coding : PassageRegistry::getCodings(made.get()))
        coded.emplace_back(coding->getStart(), coding->getLength());
    std::vector<std::pair<int, int>> expected;
    for (const auto& [document, range] : shownPassages)
        expected.emplace_back(range.getStart(), range.getLength());
    EXPECT_EQ(coded, expected);
    EXPECT_FALSE(panel->getAutoCodeButton()->IsShown());

    // The saved project holds the codings of the new code.
    const XercesLibrary::Scope xml;
    const auto saved = katest::processHome() / "autocoded.kaproject";
    ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(project, saved));
    const auto count = katest::runCommand(
        "xmllint --nonet --xpath \"count(//*[local-name()='coding'][@code=//*[local-name()="
        "'code'][@name='x']/@id])\" " +
        katest::shellQuote(saved.string()));
    EXPECT_EQ(count.status, 0);
    EXPECT_EQ(count.output.substr(0, count.output.find('\n')), std::to_string(expected.size()))
        << count.output;

    // One undo: code, colour, memo and codings gone; the button back. Redo hides it again.
    CommandRegistry::undo();
    EXPECT_FALSE(CodeRegistry::isRegistered(made.get()));
    EXPECT_TRUE(PassageRegistry::getCodings(made.get()).empty());
    EXPECT_TRUE(panel->getAutoCodeButton()->IsShown());
    CommandRegistry::redo();
    EXPECT_TRUE(CodeRegistry::isRegistered(made.get()));
    EXPECT_EQ(PassageRegistry::getCodings(made.get()).size(), expected.size());
    EXPECT_FALSE(panel->getAutoCodeButton()->IsShown());
    // After a new search the older auto-coding is no business of the button.
    panel->startSearch();
    ASSERT_TRUE(panel->getAutoCodeButton()->IsShown());
    CommandRegistry::undo();
    EXPECT_TRUE(panel->getAutoCodeButton()->IsShown());
    CommandRegistry::redo();
    EXPECT_TRUE(panel->getAutoCodeButton()->IsShown());

    // Last by the preference; a range a running answer writes into left and reported.
    mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 1);
    SearchFilterEditorControllerStatusRecorder status;
    StatusDisplay* previous = StatusDisplay::install(&status);
    DataLockRegistry& dataLocks = DataLockRegistry::getInstance();
    const CodingRangeLock held(text->getId(), Range(shownPassages.front().second.getStart(), 1));
    dataLocks.addLocks({&held});
    const auto second = controller->autocode();
    dataLocks.releaseLocksInConflict(held);
    StatusDisplay::install(previous);
    ASSERT_TRUE(second);
    EXPECT_EQ(project->getRootCode()->getChildren().back(), second);
    EXPECT_EQ(controller->getLastSkippedCount(), 1);
    EXPECT_EQ(PassageRegistry::getCodings(second.get()).size(), expected.size() - 1);
    EXPECT_EQ(status.texts, std::vector<std::string>{"1 passages are being written by the AI "
                                                     "assistant and were not coded."});
    (void)other;
}

// The memo's first line with both options and the whole project; the word range that is no
// number counts as 0.
TEST_F(SearchFilterEditorControllerTest, MemoTextAndWordRange) {
    SearchFilterData data;
    data.searchTerm = "a;b";
    data.caseSensitive = true;
    data.wholeWord = true;
    data.resultMode = SearchFilterResultMode::PARAGRAPH;
    EXPECT_EQ(SearchFilterEditorController::createMemoText(data, 10),
              u"Search term: a;b(case-sensitive, only whole words)\nRange: Whole project\n"
              u"Results as: Paragraph");
    data.caseSensitive = false;
    data.wholeWord = false;
    data.resultMode = SearchFilterResultMode::WORD;
    EXPECT_EQ(SearchFilterEditorController::createMemoText(data, 10),
              u"Search term: a;b\nRange: Whole project\nResults as: Word");
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "many");
    EXPECT_EQ(SearchFilterEditorController::wordRangeFromPreferences(), 0);
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "3");
    EXPECT_EQ(SearchFilterEditorController::wordRangeFromPreferences(), 3);
}

// The controller goes first; the panel's announcements and the commands reach nothing of it.
TEST_F(SearchFilterEditorControllerTest, PanelGoesOnAfterTheController) {
    textWith(u"T", u"hit hit");
    controller.reset();
    setTerm("hit");
    panel->startSearch();
    panel->resetSearch();
    newCode(u"After");
    CommandRegistry::undo();
    EXPECT_TRUE(editor->getData().empty());
}

} // namespace

namespace {

// The memo of a search code and the skipped-ranges line in every language: the memo's three
// lines read the language's texts of the labels and the result modes, the status line its text
// of the skipped ranges; none of them is the English one.
TEST_F(SearchFilterEditorControllerTest, TheMemoAndTheSkippedLineInEveryLanguage) {
    const auto text = textWith(u"T1", u"x one two x");
    const auto code = newCode(u"C");
    const katest::EnglishTexts english;
    std::map<std::string, wxString> englishTexts;
    const std::vector<const char*> keys = {
        "SEARCH_TERM", "CASE_SENSE", "WHOLE_WORD", "SEARCH_RANGE", "WHOLE_PROJECT",
        "VIEW_AS",     "WORD",       "WORD_COUNT", "PARAGRAPH",    "AUTOCODE_SKIPPED_LOCKED"};
    for (const char* key : keys)
        englishTexts[key] = uiText(key);
    for (const char* language : {"de", "fr", "es", "tr", "pt"}) {
        SCOPED_TRACE(language);
        const katest::LanguageTexts texts(language);
        std::map<std::string, wxString> own;
        for (const char* key : keys) {
            own[key] = uiText(key);
            EXPECT_NE(own[key], englishTexts[key]) << key << " is not translated";
        }
        SearchFilterData data;
        data.searchTerm = "x";
        data.caseSensitive = true;
        data.wholeWord = true;
        data.setTexts(std::vector<std::shared_ptr<Text>>{text});
        data.setCodes(std::vector<std::shared_ptr<Code>>{code});
        for (const auto& [mode, view] : std::vector<std::pair<SearchFilterResultMode, wxString>>{
                 {SearchFilterResultMode::WORD, own["WORD"]},
                 {SearchFilterResultMode::WORD_COUNT, wxString::Format(own["WORD_COUNT"], 4)},
                 {SearchFilterResultMode::PARAGRAPH, own["PARAGRAPH"]}}) {
            data.resultMode = mode;
            const wxString expected = own["SEARCH_TERM"] + ": x(" + own["CASE_SENSE"] + ", " +
                                      own["WHOLE_WORD"] + ")\n" + own["SEARCH_RANGE"] + ": T1; " +
                                      Converter::kastr2wxstr(code->getPath()) + "; \n" +
                                      own["VIEW_AS"] + ": " + view;
            EXPECT_EQ(Converter::kastr2wxstr(SearchFilterEditorController::createMemoText(data, 4)),
                      expected);
        }
        SearchFilterData whole;
        whole.searchTerm = "x";
        EXPECT_NE(Converter::kastr2wxstr(SearchFilterEditorController::createMemoText(whole, 4))
                      .Find(own["SEARCH_RANGE"] + ": " + own["WHOLE_PROJECT"] + "\n"),
                  wxNOT_FOUND);

        // The skipped ranges in the status line.
        setTexts({text});
        setMode(SearchFilter::WORD_ID);
        setTerm("x");
        panel->startSearch();
        ASSERT_EQ(panel->getPassageCount(), 2);
        SearchFilterEditorControllerStatusRecorder status;
        StatusDisplay* previous = StatusDisplay::install(&status);
        const CodingRangeLock held(text->getId(), Range(0, 1));
        DataLockRegistry::getInstance().addLocks({&held});
        ASSERT_TRUE(controller->autocode());
        DataLockRegistry::getInstance().releaseLocksInConflict(held);
        StatusDisplay::install(previous);
        EXPECT_EQ(status.texts,
                  std::vector<std::string>{
                      wxString::Format(own["AUTOCODE_SKIPPED_LOCKED"], 1).utf8_string()});
    }
}

} // namespace

// A change of the result display alone reuses the hits of the search before: the documents are
// not read again, and the editor shows the same hits in the new display. Any change of what was
// searched (a text's content, a memo's, an option, the term, the range, a deleted text) finds
// anew. After each step the result count and what the editor shows are those of the documents
// as they are then.
TEST_F(SearchFilterEditorControllerTest, ADisplayChangeReusesTheHitsAndAnyOtherChangeFindsAgain) {
    const auto one = textWith(u"T1", u"hit and more.\u2029Another hit here");
    const auto two = textWith(u"T2", u"no hit? Hit!");
    const auto three = textWith(u"T3", u"nothing");
    const auto memo = memoOf(one, u"a memo with a hit");
    int reads = 0;
    SearchFilterEditorController::onFindForTests = [&] { ++reads; };
    const auto searchable = [&] {
        std::vector<std::shared_ptr<Document>> documents;
        for (const auto& document : DocumentRegistry::getAllDocuments(project))
            documents.push_back(document);
        return documents;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool readsAgain;
        /// The documents searched (a text's own memos with it) and the mode the test counts
        /// their hits with.
        std::function<std::vector<std::shared_ptr<Document>>()> range;
        int mode;
    };
    const auto texts = [&](std::vector<std::shared_ptr<Document>> list) {
        return [list] { return list; };
    };
    const std::vector<Step> steps = {
        {"the first search", [] {}, true, searchable, 0},
        {"paragraphs", [&] { setMode(SearchFilter::PARAGRAPH_ID); }, false, searchable, 0},
        {"words around", [&] { setMode(SearchFilter::WORD_COUNT_ID); }, false, searchable, 0},
        {"the word alone", [&] { setMode(SearchFilter::WORD_ID); }, false, searchable, 0},
        {"a text edited", [&] { fill(three, u"a hit "); }, true, searchable, 0},
        {"a memo edited", [&] { fill(memo, u"hit "); }, true, searchable, 0},
        {"paragraphs again", [&] { setMode(SearchFilter::PARAGRAPH_ID); }, false, searchable, 0},
        {"case-sensitive",
         [&] {
             setMode(SearchFilter::WORD_ID);
             toggle(panel->getCaseButton(), SearchFilter::CASE_ID);
         },
         true, searchable, SEARCH_CASE_SENSITIVE},
        {"another term", [&] { setTerm("Hit"); }, true, searchable, SEARCH_CASE_SENSITIVE},
        {"case-insensitive again", [&] { toggle(panel->getCaseButton(), SearchFilter::CASE_ID); },
         true, searchable, 0},
        {"two texts",
         [&] {
             setTexts({one, two});
         },
         true, texts({one, memo, two}), 0},
        {"two texts in paragraphs", [&] { setMode(SearchFilter::PARAGRAPH_ID); }, false,
         texts({one, memo, two}), 0},
        {"a text deleted",
         [&] {
             setMode(SearchFilter::WORD_ID);
             setTexts({});
             deleteText(two);
         },
         true, searchable, 0},
        {"the word alone again", [] {}, false, searchable, 0},
    };
    setTerm("hit");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        reads = 0;
        panel->startSearch();
        EXPECT_EQ(reads > 0, step.readsAgain) << reads << " documents read";
        const kastr term = Converter::wxstr2kastr(panel->getData().searchTerm);
        const Hits hits = hitsIn(step.range(), term, step.mode);
        EXPECT_EQ(panel->getResultCount(), static_cast<int>(hits.size()));
        if (panel->getData().resultMode == SearchFilterResultMode::WORD) {
            EXPECT_EQ(shown(), hits);
        } else {
            EXPECT_FALSE(shown().empty());
        }
    }
    SearchFilterEditorController::onFindForTests = nullptr;
}

namespace {

/// One entry per block: the document and the range it shows, in the editor's order.
using Chain = std::vector<std::tuple<const Document*, int, int>>;

Chain chainOf(const Editor& shown) {
    Chain chain;
    for (const DocRange& block : shown.getData())
        chain.emplace_back(block.getDocument().get(), block.getStart(), block.getLength());
    return chain;
}

/// A text of `count` hits over paragraphs and line feeds: "hit" in three spellings between
/// other words, so that words around and paragraphs overlap and join.
kastr textOfHits(int count, int seed) {
    kastr content;
    for (int i = 0; i < count; ++i) {
        content += (i + seed) % 3 == 0 ? u"Hit " : u"a hit ";
        if ((i + seed) % 7 == 0)
            content += u"and some words in between ";
        if (i % 11 == 10)
            content += u"\u2029";
        else if (i % 13 == 12)
            content += u"\n";
    }
    return content;
}

} // namespace

class SearchFillInSlicesTest : public SearchFilterEditorControllerTest {
protected:
    void SetUp() override {
        SearchFilterEditorControllerTest::SetUp();
        reference = new Editor(frame, 360);
        reference->setEditorStyle(SearchFilterEditorController::RESULT_EDITOR_STYLE);
        reference->Hide();
    }
    /// The project of the fill tests: four texts of 400 hits (more than the search hands over
    /// before it returns), memos of a text and of a code, a comment with a memo, all with hits.
    void makeProject() {
        for (int i = 0; i < 4; ++i)
            texts.push_back(textWith(u"T" + Converter::wxstr2kastr(wxString::Format("%d", i + 1)),
                                     textOfHits(400, i)));
        memoOf(texts[1], u"a memo with a hit and a Hit");
        memoOf(newCode(u"Holder"), u"hit on a code");
        const auto comment = PassageCommand::executeNewComment(texts[2], Range(10, 30));
        ASSERT_TRUE(comment);
        fill(comment->getMemos().front(), u"hit in the memo of a comment");
    }
    /// What a search with the panel's data shows when every hit, found anew, is handed to the
    /// editor at once.
    Chain atOnce() {
        const SearchFilterData data = panel->getData();
        const kastr term = Converter::wxstr2kastr(data.searchTerm);
        const int mode = (data.caseSensitive ? SEARCH_CASE_SENSITIVE : 0) |
                         (data.wholeWord ? SEARCH_WHOLE_WORD : 0);
        const auto codes = data.getCodes(data.withSubcodes);
        const auto left = data.getTextAndGroups();
        const auto items = SearchFilterEditorController::createFilterItems(left, codes);
        std::vector<SearchFilterEditorController::SearchItem> searched;
        if (items.empty()) {
            for (const auto& document :
                 SearchFilterEditorController::collectProjectDocumentsToSearch(project))
                searched.emplace_back(document, Range::NULL_RANGE);
        } else {
            searched = SearchFilterEditorController::collectDocumentRangesToSearch(items, project);
        }
        std::vector<std::shared_ptr<DocRange>> passages;
        for (const auto& [document, range] : searched)
            for (const Range& hit : range == Range::NULL_RANGE ? document->find(term, mode)
                                                               : document->find(term, range, mode))
                passages.push_back(std::make_shared<DocRange>(document, hit));
        reference->clear();
        reference->setEditorStyle(SearchFilterEditorController::RESULT_EDITOR_STYLE);
        SearchFilterEditorController::setContentToEditor(
            reference, passages,
            SearchFilterEditorController::createSortOrder(left, codes, project), data.resultMode,
            10, nullptr);
        reference->getModel().updateShowMemosVisibleFirst();
        return chainOf(*reference);
    }
    bool waitForTheFill() {
        return katest::waitFor([this] { return !controller->isFilling(); },
                               std::chrono::seconds(60));
    }
    /// The large result of the drags to the bar's end: 30 texts of 1,000 one-hit paragraphs, a
    /// passage each, filled while the idle layout has only begun.
    void fillLargeResult();
    /// The last passage's rows in the window, by the model; empty while it is not in the window.
    wxRect lastPassageRows() const;
    /// What the display shows: the last passage's hit drawn in its rows, the picker at the
    /// bottom.
    bool endShown(const wxImage& shown) const;
    /// The picker's middle on the screen.
    wxPoint pickerOnScreen() const;
    /// Waits until the display shows the end, then reads every frame until the idle layout has
    /// ended: not one of them may lose the end, and the position is the content's end after.
    void expectTheEndShownWhileTheRestLands();

    Editor* reference = nullptr;
    std::vector<std::shared_ptr<Text>> texts;
};

// A fill in parts: the first document on the screen comes with the search's return, the fill
// goes on from the event loop, and at its end the editor holds block for block what a fill of
// every hit at once holds; a search after a change of the result display reuses the hits and
// still shows what a fresh one shows, and after any other change searches again.
TEST_F(SearchFillInSlicesTest, AFillInSlicesAndAReusedSearchShowWhatAFreshFillAtOnceShows) {
    ASSERT_NO_FATAL_FAILURE(makeProject());
    int reads = 0;
    SearchFilterEditorController::onFindForTests = [&] { ++reads; };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool readsAgain;
    };
    const std::vector<Step> steps = {
        {"the first search", [] {}, true},
        {"the same term again", [] {}, false},
        {"the word alone", [&] { setMode(SearchFilter::WORD_ID); }, false},
        {"paragraphs", [&] { setMode(SearchFilter::PARAGRAPH_ID); }, false},
        {"a text edited", [&] { fill(texts[0], u"hit hit "); }, true},
        {"words around after the edit", [&] { setMode(SearchFilter::WORD_COUNT_ID); }, false},
        {"case-sensitive", [&] { toggle(panel->getCaseButton(), SearchFilter::CASE_ID); }, true},
        {"whole words", [&] { toggle(panel->getWholeWordButton(), SearchFilter::WHOLE_WORD_ID); },
         true},
        {"another term", [&] { setTerm("a hit"); }, true},
        {"two texts, the last chosen first",
         [&] {
             setTexts({texts[3], texts[1]});
         },
         true},
        {"two texts in paragraphs", [&] { setMode(SearchFilter::PARAGRAPH_ID); }, false},
        {"a text deleted", [&] { deleteText(texts[3]); }, true},
    };
    setMode(SearchFilter::WORD_COUNT_ID);
    setTerm("hit");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        reads = 0;
        panel->startSearch();
        EXPECT_EQ(reads > 0, step.readsAgain) << reads << " documents read";
        const Chain expected = atOnce();
        ASSERT_FALSE(expected.empty());
        if (panel->getResultCount() > SearchFilterEditorController::FIRST_SLICE) {
            EXPECT_TRUE(controller->isFilling()) << "more hits than the first part";
            const Chain early = chainOf(*editor);
            ASSERT_FALSE(early.empty());
            EXPECT_EQ(std::get<0>(early.front()), std::get<0>(expected.front()))
                << "the first document on the screen comes first";
            EXPECT_LT(early.size(), expected.size());
            EXPECT_EQ(panel->getPassageCount(), -1) << "counted once the fill has ended";
        }
        ASSERT_TRUE(waitForTheFill());
        EXPECT_TRUE(chainOf(*editor) == expected)
            << chainOf(*editor).size() << " blocks against " << expected.size();
        EXPECT_EQ(
            panel->getPassageCount(),
            static_cast<int>(Block::getPassagesFrom(editor->getModel().getStartBlock()).size()));
        EXPECT_FALSE(panel->isAborted());
    }
}

// What reads the result during a fill (an export) first has the fill completed: every hit is
// known once the search has returned, so the editor then holds block for block what a fill of
// every hit at once holds, counted as a fill that ran to its end, and nothing is added later.
TEST_F(SearchFillInSlicesTest, ACompletedFillHoldsTheWholeResultAtOnce) {
    ASSERT_NO_FATAL_FAILURE(makeProject());
    for (const int mode : {SearchFilter::WORD_COUNT_ID, SearchFilter::PARAGRAPH_ID}) {
        SCOPED_TRACE(mode);
        setMode(mode);
        setTerm("hit");
        panel->startSearch();
        ASSERT_TRUE(controller->isFilling());
        const Chain expected = atOnce();
        ASSERT_LT(chainOf(*editor).size(), expected.size()) << "a part is shown so far";
        controller->completeFill();
        EXPECT_FALSE(controller->isFilling());
        EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
        EXPECT_TRUE(chainOf(*editor) == expected)
            << chainOf(*editor).size() << " blocks against " << expected.size();
        EXPECT_EQ(
            panel->getPassageCount(),
            static_cast<int>(Block::getPassagesFrom(editor->getModel().getStartBlock()).size()));
        EXPECT_FALSE(panel->isAborted());
        ASSERT_TRUE(katest::waitForIdle());
        EXPECT_TRUE(chainOf(*editor) == expected) << "nothing is added after the completion";
        // Without a fill nothing changes.
        controller->completeFill();
        EXPECT_TRUE(chainOf(*editor) == expected);
    }
}

// A fill in progress ends cleanly: by a new search (which shows its own result alone), by a
// change of the term (the results emptied), by an edit (the fill stops with what it shows, as
// a stopped search), and by the end of the project (nothing more is added, nothing of it
// touched).
TEST_F(SearchFillInSlicesTest, AFillInProgressEndsCleanlyWhateverEndsIt) {
    ASSERT_NO_FATAL_FAILURE(makeProject());
    setMode(SearchFilter::WORD_ID);
    struct Case {
        const char* name;
        std::function<void()> end;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"a new search",
         [&] {
             setTerm("Hit");
             panel->startSearch();
         },
         [&] {
             ASSERT_TRUE(waitForTheFill());
             EXPECT_TRUE(chainOf(*editor) == atOnce());
         }},
        {"a new term typed", [&] { setTerm("hix"); },
         [&] {
             EXPECT_FALSE(controller->isFilling());
             EXPECT_TRUE(editor->getData().empty());
             EXPECT_EQ(panel->getResultCount(), -1);
         }},
        {"an edit", [&] { fill(texts[0], u"hit "); },
         [&] {
             EXPECT_FALSE(controller->isFilling());
             EXPECT_TRUE(panel->isAborted());
             ASSERT_TRUE(katest::waitFor([&] { return panel->getPassageCount() > 0; }));
             const Chain shownNow = chainOf(*editor);
             EXPECT_FALSE(shownNow.empty());
             EXPECT_LT(shownNow.size(), atOnce().size());
         }},
        {"the end of the project",
         [&] {
             ProjectRegistry::clearRegistries(project);
             Project::setActiveProject(nullptr);
         },
         [&] {
             EXPECT_TRUE(katest::waitForIdle());
             EXPECT_FALSE(controller->isFilling());
             for (const DocRange& block : editor->getData())
                 EXPECT_FALSE(block.getDocument() &&
                              DocumentRegistry::getIndex(block.getDocument().get()) < 0 &&
                              block.getLength() > 0)
                     << "a block of a removed document was added";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTerm("hit");
        panel->startSearch();
        ASSERT_TRUE(controller->isFilling());
        ASSERT_TRUE(katest::waitFor([&] { return editor->getData().size() > 0; }));
        c.end();
        c.check();
    }
}

namespace {

/// Paragraphs of one hit each, of different lengths, so that each paragraph is a passage of its
/// own and the blocks wrap into different numbers of lines; of wide letters, so that a height
/// guessed from a block's length falls short of its layout. Counted from the end, so that the
/// last paragraph of the first text is a short one that fits in a small window whole.
kastr paragraphsOfOneHit(int count, int seed) {
    kastr content;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            content += u"\u2029";
        content += u"hit";
        const int words = 40 + ((count - 1 - i) * 31 + seed * 17) % 150;
        for (int w = 0; w < words; ++w)
            content += w % 4 == 3 ? u" MWMWMW" : u" WMW";
    }
    return content;
}

/// Whether the column through the middle of the scroll bar's picture shows the picker at the
/// bottom of the track: the pixels that differ from the bar's background there reach down to
/// the track's end and none lies in the track's upper half.
bool pickerAtTheBottom(const wxImage& bar, int padding) {
    if (!bar.IsOk() || bar.GetHeight() < 4 * padding)
        return false;
    const int x = bar.GetWidth() / 2;
    const wxColour background = katest::pixelOf(bar, x, 1);
    int lowest = -1;
    for (int y = 0; y < bar.GetHeight(); ++y) {
        if (katest::pixelOf(bar, x, y) == background)
            continue;
        if (y < bar.GetHeight() / 2)
            return false;
        lowest = y;
    }
    return lowest >= bar.GetHeight() - padding - 3;
}

} // namespace

void SearchFillInSlicesTest::fillLargeResult() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A block costs a sanitizer's build many times as much: a third of the result still keeps
    // its layout running well past the drag.
    constexpr int TEXTS = 10;
#else
    constexpr int TEXTS = 30;
#endif
    for (int i = 0; i < TEXTS; ++i)
        texts.push_back(textWith(u"T" + Converter::wxstr2kastr(wxString::Format("%d", i + 1)),
                                 paragraphsOfOneHit(1000, i)));
    setMode(SearchFilter::PARAGRAPH_ID);
    setTerm("hit");
    panel->startSearch();
    ASSERT_TRUE(waitForTheFill());
    ASSERT_TRUE(editor->getModel().hasEstimatedBlocks()) << "the idle layout has begun";
    ScrollBar* bar = editor->getScrollBar();
    ASSERT_TRUE(bar->IsShown());
    const wxRect picker = bar->getPickerRect();
    ASSERT_FALSE(picker.IsEmpty());
    ASSERT_LT(picker.GetBottom(), bar->GetClientSize().y / 2) << "the picker starts at the top";
}

wxRect SearchFillInSlicesTest::lastPassageRows() const {
    EditorModel& model = editor->getModel();
    const int lastHit = static_cast<int>(texts[0]->getContent().rfind(u"hit"));
    Block* last = Block::getLastBlock(model.getStartBlock());
    if (!last || last->getDocument().get() != texts[0].get() || last->getStart() > lastHit ||
        last->getStart() + last->getLength() <= lastHit)
        return wxRect();
    const int top = model.getBlockTop(last) - model.getScrollPosition();
    const wxSize size = editor->GetClientSize();
    const wxRect rows(0, top, size.x - editor->getScrollBar()->GetSize().x, last->getSize().height);
    return rows.Intersect(wxRect(wxPoint(0, 0), size)) == rows ? rows : wxRect();
}

bool SearchFillInSlicesTest::endShown(const wxImage& shown) const {
    const wxRect rows = lastPassageRows();
    if (rows.IsEmpty() || shown.GetSize() != editor->GetClientSize())
        return false;
    const CoreColour hit = corecolours::SEARCH_HIT_CLR;
    return katest::countNear(shown, rows, wxColour(hit.red(), hit.green(), hit.blue()), 0) > 0 &&
           pickerAtTheBottom(katest::screenImage(editor->getScrollBar()), 5);
}

wxPoint SearchFillInSlicesTest::pickerOnScreen() const {
    ScrollBar* bar = editor->getScrollBar();
    const wxRect picker = bar->getPickerRect();
    return bar->ClientToScreen(picker.GetPosition() + wxPoint(picker.width / 2, picker.height / 2));
}

void SearchFillInSlicesTest::expectTheEndShownWhileTheRestLands() {
    EditorModel& model = editor->getModel();
    ASSERT_TRUE(katest::waitForScreen(editor, [this](const wxImage& shown) {
        return endShown(shown);
    })) << "the last passage and the picker at the bottom were never shown";
    EXPECT_TRUE(model.hasEstimatedBlocks()) << "shown before the layout had ended";
    // From now on every picture shows the end, while the blocks above land and after. The
    // layout, with a picture taken between its slices, takes some seconds, and longer under a
    // sanitizer on a busy machine: the wait allows for that.
    int pictures = 0;
    int lost = 0;
    ASSERT_TRUE(katest::waitFor(
        [&] {
            ++pictures;
            lost += endShown(katest::screenImage(editor)) ? 0 : 1;
            return !model.hasEstimatedBlocks();
        },
        std::chrono::minutes(3)))
        << "the idle layout never ended";
    EXPECT_EQ(lost, 0) << "of " << pictures << " pictures while the rest was laid out";
    ASSERT_TRUE(katest::waitForIdle());
    EXPECT_TRUE(endShown(katest::screenImage(editor)));
    EXPECT_EQ(model.getScrollPosition(), model.getContentSize().height - editor->GetClientSize().y);
}

// A drag of the scroll bar's picker to the bottom, with the real pointer, right after a large
// result has come in and while most of its blocks still stand with estimated heights: the
// display shows the last passage (the first text's last hit, the texts coming last first) with
// the picker at the bottom at once, and it keeps showing them as the blocks above land, until
// and after the idle layout has ended.
TEST_F(SearchFillInSlicesTest, ADragOfTheBarToItsEndShowsTheLastPassageWhileTheRestIsLaidOut) {
    ASSERT_NO_FATAL_FAILURE(fillLargeResult());
    ScrollBar* bar = editor->getScrollBar();
    wxUIActionSimulator sim;
    const wxPoint start = pickerOnScreen();
    const int below = bar->GetScreenRect().GetBottom() + 40;
    sim.MouseMove(start);
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == start; }));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
    // Down in two quick steps, as a hand drags: each asks the editor for a place on the way.
    constexpr int STEPS = 2;
    int reached = bar->getScrollPosition();
    for (int step = 1; step <= STEPS; ++step) {
        const wxPoint to(start.x, start.y + (below - start.y) * step / STEPS);
        sim.MouseMove(to);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == to; }));
        ASSERT_TRUE(katest::waitFor([&] { return bar->getScrollPosition() > reached; }))
            << "the bar followed the pointer";
        reached = bar->getScrollPosition();
    }
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    expectTheEndShownWhileTheRestLands();
}

// A press on the picker whose release comes below the program's window with no motion before
// it (the window system can drop the last motion of a fast drag that leaves the window while
// a step is being shown): the drag ends where the button was released, at the result's end.
TEST_F(SearchFillInSlicesTest, AReleaseWithoutItsMotionEndsTheDragWhereTheButtonWentUp) {
    ASSERT_NO_FATAL_FAILURE(fillLargeResult());
    ScrollBar* bar = editor->getScrollBar();
    wxUIActionSimulator sim;
    const wxPoint start = pickerOnScreen();
    sim.MouseMove(start);
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == start; }));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
    ASSERT_TRUE(katest::waitFor([&] { return bar->HasCapture(); })) << "the bar took the press";
    const int pressed = bar->getScrollPosition();
    // The release below the window, as the toolkit hands it to the bar holding the pointer.
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(bar->ScreenToClient(wxPoint(start.x, frame->GetScreenRect().GetBottom() + 40)));
    up.SetEventObject(bar);
    up.SetTimestamp(wxGetLocalTimeMillis().GetLo());
    if (wxTheApp->FilterEvent(up) == wxEventFilter::Event_Skip)
        bar->GetEventHandler()->ProcessEvent(up);
    EXPECT_GT(bar->getScrollPosition(), pressed);
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    expectTheEndShownWhileTheRestLands();
}

// The same drag as fast as the pointer goes and ending below the program's window, released
// there at once: the bar's last place is where the pointer was released, also when that
// motion came in while the step before was being shown, and outside every window.
TEST_F(SearchFillInSlicesTest, AFastDragEndingBelowTheWindowShowsTheLastPassage) {
    ASSERT_NO_FATAL_FAILURE(fillLargeResult());
    wxUIActionSimulator sim;
    const wxPoint start = pickerOnScreen();
    const wxRect window = frame->GetScreenRect();
    const wxPoint half(start.x, (start.y + window.GetBottom()) / 2);
    const wxPoint below(start.x, window.GetBottom() + 12);
    ASSERT_LT(below.y, wxGetDisplaySize().y) << "room below the window";
    sim.MouseMove(start);
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == start; }));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
    // No event handled between the steps: they queue up behind the first one.
    sim.MouseMove(half);
    sim.MouseMove(below);
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    expectTheEndShownWhileTheRestLands();
}
