// The selection view's content: a real selective filter panel fed through its setters, a real
// editor, texts, codes, codings, comments and memos made with commands.
#include "controllers/SelectiveFilterEditorController.h"

#include "filters/FilterPanelTestSupport.h"

#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/PassageCommand.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocRange.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "editdialogs/CodeEditDlg.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filters/SelectiveFilter.h"
#include "uihooks/StatusProgress.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <map>
#include <random>
#include <set>

using namespace filtertest;

namespace {

using Positions = std::map<const Document*, std::set<int>>;

class SelectiveFilterEditorControllerTest : public FilterPanelFixture {
protected:
    void SetUp() override {
        FilterPanelFixture::SetUp();
        panel = SelectiveFilter::create(frame, "A ...", 11, 13);
        sizer->Add(panel, 0, wxEXPAND);
        editor = new Editor(frame, 372);
        editor->SetMinSize(wxSize(900, 300));
        place(editor);
        controller = std::make_unique<SelectiveFilterEditorController>();
        controller->setEditor(editor);
        controller->setFilter(panel);
        panel->setActive(true);
    }
    void TearDown() override {
        controller.reset();
        FilterPanelFixture::TearDown();
    }

    std::shared_ptr<Text> textWith(const kastr& title, const kastr& content) {
        Command::execute(
            DocumentCommand::createNewTextCommand(title, content, {0}, nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    static std::shared_ptr<Coding> code(const std::shared_ptr<Document>& document, int start,
                                        int length, const std::shared_ptr<Code>& code) {
        return PassageCommand::executeNewCoding(document, Range(start, length), code);
    }
    void setSources(const std::vector<std::shared_ptr<Text>>& list) {
        const auto weak = weakList(list);
        panel->setTextFilterData(TextFilterData(weak.begin(), weak.end()));
    }
    void setCodes(const std::vector<std::shared_ptr<Code>>& list, CodeFilterOperator op,
                  bool withSubcodes) {
        const auto weak = weakList(list);
        CodeFilterData data(weak.begin(), weak.end());
        data.codeFilterOperator = op;
        data.withSubcodes = withSubcodes;
        panel->setCodeFilterData(data);
    }
    /// The positions the editor's blocks cover, per document.
    Positions shown() const {
        Positions out;
        for (const DocRange& block : editor->getData())
            for (int p = block.getStart(); p < block.getEnd(); ++p)
                out[block.getDocument().get()].insert(p);
        return out;
    }
    SelectiveFilter* panel = nullptr;
    Editor* editor = nullptr;
    std::unique_ptr<SelectiveFilterEditorController> controller;
};

// Seeded random codings of three codes (one with a subcode) over five texts: for every operator
// and subcode setting, what the editor shows of each text is what plain position sets give,
// joined from left to right.
TEST_F(SelectiveFilterEditorControllerTest, TheOperatorsJoinPositionSetsFromLeftToRight) {
    const kastr content(240, u'x');
    std::vector<std::shared_ptr<Text>> texts;
    for (int t = 0; t < 5; ++t)
        texts.push_back(textWith(u"T" + kastr(1, static_cast<char16_t>(u'0' + t)), content));
    const auto a = newCode(u"A");
    const auto b = newCode(u"B");
    const auto c = newCode(u"C");
    const auto a1 = newCode(u"A1", a);
    const std::vector<std::shared_ptr<Code>> all{a, b, c, a1};
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::map<const Code*, Positions> coded;
        for (const auto& text : texts)
            for (int k = 0; k < 24; ++k) {
                const auto& which = all[std::uniform_int_distribution<int>(0, 3)(rng)];
                const int start = std::uniform_int_distribution<int>(0, 200)(rng);
                const int length = std::uniform_int_distribution<int>(1, 30)(rng);
                if (code(text, start, length, which))
                    for (int p = start; p < start + length; ++p)
                        coded[which.get()][text.get()].insert(p);
            }
        setSources(texts);
        for (const bool withSubcodes : {false, true})
            for (const CodeFilterOperator op :
                 {CodeFilterOperator::OR, CodeFilterOperator::AND, CodeFilterOperator::NAND}) {
                SCOPED_TRACE(toString(op) + (withSubcodes ? " with subcodes" : ""));
                setCodes({a, b, c}, op, withSubcodes);
                Positions expected;
                for (const auto& text : texts) {
                    const auto of = [&](const std::shared_ptr<Code>& x) {
                        std::set<int> s = coded[x.get()][text.get()];
                        if (withSubcodes && x == a)
                            for (int p : coded[a1.get()][text.get()])
                                s.insert(p);
                        return s;
                    };
                    std::set<int> result = of(a);
                    for (const auto& next : {b, c}) {
                        const std::set<int> other = of(next);
                        std::set<int> joined;
                        for (int p = 0; p < static_cast<int>(content.size()); ++p) {
                            const bool left = result.count(p) > 0;
                            const bool right = other.count(p) > 0;
                            if (op == CodeFilterOperator::OR    ? left || right
                                : op == CodeFilterOperator::AND ? left && right
                                                                : left && !right)
                                joined.insert(p);
                        }
                        result = joined;
                    }
                    if (!result.empty())
                        expected[text.get()] = result;
                }
                EXPECT_EQ(shown(), expected);
            }
        // The next seed starts from texts without codings.
        for (const auto& text : texts)
            for (const auto& coding : PassageRegistry::getCodings(text.get()))
                Command::execute(PassageCommand::createDeletePassageCommand(coding));
    }
}

TEST_F(SelectiveFilterEditorControllerTest, WhatTheSelectionShows) {
    const auto one = textWith(u"One", u"alpha beta gamma delta");
    const auto two = textWith(u"Two", u"short");
    const auto a = newCode(u"A");
    const auto b = newCode(u"B");
    code(one, 0, 5, a);  // alpha
    code(one, 11, 5, b); // gamma
    code(two, 0, 5, a);  // the whole text
    code(two, 1, 2, b);  // inside it
    const auto comment = PassageCommand::executeNewComment(one, Range(6, 4));
    ASSERT_TRUE(comment);
    // A new comment comes with its empty memo.
    ASSERT_EQ(comment->getMemos().size(), 1u);
    const auto memo = comment->getMemos().front();
    Command::execute(DocumentCommand::createInsertTextCommand(memo, 0, u"memo text", {}));
    code(memo, 0, 4, b); // "memo"

    // Texts without codes: every coding of the texts and of their comments' memos; the text
    // covered whole by a coding is shown once.
    setSources({one, two});
    EXPECT_EQ(shown(), (Positions{{one.get(), {0, 1, 2, 3, 4, 11, 12, 13, 14, 15}},
                                  {two.get(), {0, 1, 2, 3, 4}},
                                  {memo.get(), {0, 1, 2, 3}}}));
    const EditorData shownBlocks = editor->getData();
    EXPECT_EQ(std::count_if(shownBlocks.begin(), shownBlocks.end(),
                            [&](const DocRange& b) { return b.getDocument() == two; }),
              1)
        << "a text covered whole is shown once";

    // The memo code shows each memo of the text's comments whole.
    setCodes({project->getMemoCode()}, CodeFilterOperator::OR, false);
    EXPECT_EQ(shown(), (Positions{{memo.get(), {0, 1, 2, 3, 4, 5, 6, 7, 8}}}));

    // A AND B: nothing overlaps in "One"; in "Two" the piece of A inside B.
    setCodes({a, b}, CodeFilterOperator::AND, false);
    EXPECT_EQ(shown(), (Positions{{two.get(), {1, 2}}}));

    // After a rebuild the caret is back where it was.
    setCodes({a}, CodeFilterOperator::OR, false);
    editor->setCaretPosition(2, one, false);
    setCodes({a, b}, CodeFilterOperator::OR, false);
    const DocPos caret = editor->getModel().getCaretPosition();
    EXPECT_EQ(caret.getDocument(), one);
    EXPECT_EQ(caret.getStart(), 2);

    // An empty filter clears the editor and leaves the selected codes alone.
    const int builds = controller->getBuildCount();
    panel->clear();
    EXPECT_TRUE(editor->getData().empty());
    EXPECT_EQ(controller->getBuildCount(), builds);
}

// What marks a rebuild, and when it runs: once after the outermost command while the filter is
// active, never for typing or for codings of other codes.
TEST_F(SelectiveFilterEditorControllerTest, ChangesRebuildOnceAfterTheirCommand) {
    const auto text = textWith(u"One", kastr(400, u'w'));
    const auto a = newCode(u"A");
    const auto other = newCode(u"Other");
    for (int k = 0; k < 40; ++k)
        code(text, 20 + k * 9, 4, a);
    for (int k = 0; k < 20; ++k) {
        const auto comment = PassageCommand::executeNewComment(text, Range(22 + k * 18, 3));
        ASSERT_TRUE(comment);
    }
    setSources({text});
    setCodes({a}, CodeFilterOperator::OR, false);
    const int builds = controller->getBuildCount();
    ASSERT_FALSE(editor->getData().empty());

    // Typing at the text's start moves every passage behind it: no rebuild.
    for (int i = 0; i < 30; ++i)
        Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"t", {}));
    EXPECT_EQ(controller->getBuildCount(), builds);
    EXPECT_FALSE(controller->isRebuildPending());

    // A coding of a code the filter does not hold changes nothing.
    code(text, 0, 3, other);
    EXPECT_EQ(controller->getBuildCount(), builds);
    // One of its code rebuilds once, after the command.
    code(text, 0, 3, a);
    EXPECT_EQ(controller->getBuildCount(), builds + 1);
    EXPECT_FALSE(controller->isRebuildPending());

    // While the filter is not active the rebuild waits for its activation.
    panel->setActive(false);
    code(text, 5, 3, a);
    EXPECT_EQ(controller->getBuildCount(), builds + 1);
    EXPECT_TRUE(controller->isRebuildPending());
    panel->setActive(true);
    EXPECT_EQ(controller->getBuildCount(), builds + 2);
    EXPECT_FALSE(controller->isRebuildPending());
}

// A filter change inside an undo context waits for the context's end; a comment changed only
// repaints; with the memo code, typing at the very end of a comment's memo marks a rebuild and
// typing inside it does not.
TEST_F(SelectiveFilterEditorControllerTest, DeferredAndRepaintOnlyChanges) {
    const auto text = textWith(u"One", u"alpha beta gamma delta");
    const auto a = newCode(u"A");
    code(text, 0, 5, a);
    const auto comment = PassageCommand::executeNewComment(text, Range(1, 3));
    ASSERT_TRUE(comment);
    const auto memo = comment->getMemos().front();
    Command::execute(DocumentCommand::createInsertTextCommand(memo, 0, u"note", {}));
    setSources({text});

    // Inside an undo context the change of the filter waits for the context's end.
    const int before = controller->getBuildCount();
    Command* start = Command::execute(ContextCommand::createStartCommand(6, project));
    ASSERT_TRUE(start);
    setCodes({a}, CodeFilterOperator::OR, false);
    EXPECT_EQ(controller->getBuildCount(), before);
    EXPECT_TRUE(controller->isRebuildPending());
    start->executeAndBundleWith(ContextCommand::createEndCommand(6, project));
    EXPECT_EQ(controller->getBuildCount(), before + 1);
    EXPECT_FALSE(controller->isRebuildPending());

    // A comment's range changed: no rebuild.
    ASSERT_TRUE(PassageCommand::executeModifyComment(comment, Range(1, 4)));
    EXPECT_EQ(controller->getBuildCount(), before + 1);
    EXPECT_FALSE(controller->isRebuildPending());

    // With the memo code: typing inside the memo changes nothing, at its end rebuilds.
    setCodes({project->getMemoCode()}, CodeFilterOperator::OR, false);
    const int shownMemo = controller->getBuildCount();
    Command::execute(DocumentCommand::createInsertTextCommand(memo, 1, u"x", {}));
    EXPECT_EQ(controller->getBuildCount(), shownMemo);
    Command::execute(
        DocumentCommand::createInsertTextCommand(memo, memo->getContentLength(), u"y", {}));
    EXPECT_EQ(controller->getBuildCount(), shownMemo + 1);
    EXPECT_EQ(shown(), (Positions{{memo.get(), {0, 1, 2, 3, 4, 5}}}));
}

/// Records the status line's texts.
class StatusRecorder : public StatusDisplay {
public:
    void setStatusText(const wxString& text, int, int) override {
        texts.push_back(text.utf8_string());
    }
    std::vector<std::string> texts;
};

// "Code passages": one new code with an empty memo, every shown block coded with it, each run
// one undo step; the dialog made once; a block an AI answer is written into left uncoded and
// counted in the status line.
TEST_F(SelectiveFilterEditorControllerTest, CodePassagesCodesEveryBlockInOneUndoStep) {
    const auto text = textWith(u"One", u"alpha beta gamma delta epsilon");
    const auto a = newCode(u"A");
    code(text, 0, 5, a);
    code(text, 11, 5, a);
    code(text, 23, 7, a);
    setSources({text});
    setCodes({a}, CodeFilterOperator::OR, false);
    ASSERT_EQ(editor->getData().size(), 3u);
    const auto codedRanges = [](const std::shared_ptr<Code>& c) {
        std::vector<std::pair<int, int>> out;
        for (const auto& coding : PassageRegistry::getCodings(c.get()))
            out.emplace_back(coding->getStart(), coding->getLength());
        std::sort(out.begin(), out.end());
        return out;
    };
    StatusRecorder status;
    StatusDisplay* previous = StatusDisplay::install(&status);

    mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 0);
    const auto first = controller->codePassages();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getName(), u"New code");
    EXPECT_EQ(project->getRootCode()->getChildren().front(), first);
    ASSERT_EQ(first->getMemos().size(), 1u);
    EXPECT_EQ(first->getMemos().front()->getContentLength(), 0);
    EXPECT_EQ(codedRanges(first), (std::vector<std::pair<int, int>>{{0, 5}, {11, 5}, {23, 7}}));
    CodeEditDlg* dialog = controller->getCodeEditDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(status.texts.empty());

    // Again, with new codes placed last and one block held by a running answer.
    mainPrefs->ChangePref(PREFID_CODEMANAGER_INSERT_BOTTOM, 1);
    DataLockRegistry& locks = DataLockRegistry::getInstance();
    const CodingRangeLock held(text->getId(), Range(12, 2));
    locks.addLocks({&held});
    const auto second = controller->codePassages();
    locks.releaseLocksInConflict(held);
    ASSERT_TRUE(second);
    EXPECT_NE(second->getName(), first->getName());
    EXPECT_EQ(second->getName().rfind(u"New code", 0), 0u);
    EXPECT_EQ(project->getRootCode()->getChildren().back(), second);
    EXPECT_EQ(codedRanges(second), (std::vector<std::pair<int, int>>{{0, 5}, {23, 7}}));
    EXPECT_EQ(controller->getCodeEditDialog(), dialog) << "the dialog is made once";
    EXPECT_EQ(status.texts,
              std::vector<std::string>{
                  "1 passages are being written by the AI assistant and were not coded."});

    // One undo takes the second run back whole, and nothing of the first.
    CommandRegistry::undo();
    EXPECT_FALSE(CodeRegistry::isRegistered(second.get()));
    EXPECT_TRUE(PassageRegistry::getCodings(second.get()).empty());
    EXPECT_EQ(codedRanges(first), (std::vector<std::pair<int, int>>{{0, 5}, {11, 5}, {23, 7}}));
    // And one more the first run.
    CommandRegistry::undo();
    EXPECT_FALSE(CodeRegistry::isRegistered(first.get()));
    EXPECT_TRUE(PassageRegistry::getCodings(first.get()).empty());
    EXPECT_EQ(codedRanges(a).size(), 3u);
    StatusDisplay::install(previous);
}

// The controller goes first; the registries and commands go on without it.
TEST_F(SelectiveFilterEditorControllerTest, RegistriesGoOnAfterTheController) {
    const auto text = textWith(u"One", u"some words here");
    const auto a = newCode(u"A");
    setSources({text});
    setCodes({a}, CodeFilterOperator::OR, false);
    controller.reset();
    code(text, 0, 4, a);
    Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"more ", {}));
    panel->clear();
    EXPECT_EQ(PassageRegistry::getCodings(text.get()).size(), 1u);
}

} // namespace
