// The selection view's content: a real selective filter panel fed through its setters, a real
// editor, texts, codes, codings, comments and memos made with commands.
#include "controllers/SelectiveFilterEditorController.h"

#include "filters/FilterPanelTestSupport.h"

#include "common/test_env.h"

#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/PassageCommand.h"
#include "data/AIDialog.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocRange.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "editdialogs/CodeEditDlg.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "export/KaProjectWriter.h"
#include "filters/SelectiveFilter.h"
#include "gui/CursorManager.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "xml/XercesLibrary.h"

#include <map>
#include <random>
#include <set>
#include <stdexcept>

using namespace filtertest;

namespace {

using Positions = std::map<const Document*, std::set<int>>;

/// An editor that counts the requests to repaint it whole (partial repaints name a rectangle).
class CountingEditor : public Editor {
public:
    using Editor::Editor;
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override {
        if (!rect)
            ++wholeRepaints;
        Editor::Refresh(eraseBackground, rect);
    }
    int wholeRepaints = 0;
};

class SelectiveFilterEditorControllerTest : public FilterPanelFixture {
protected:
    void SetUp() override {
        FilterPanelFixture::SetUp();
        panel = SelectiveFilter::create(frame, "A ...", 11, 13);
        sizer->Add(panel, 0, wxEXPAND);
        editor = new CountingEditor(frame, 372);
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
    void setEntities(const std::vector<std::shared_ptr<Group>>& groups,
                     const std::vector<std::shared_ptr<AIDialog>>& dialogs) {
        const auto weakGroups = weakList(groups);
        panel->setGroupFilterData(GroupFilterData(weakGroups.begin(), weakGroups.end()));
        const auto weakDialogs = weakList(dialogs);
        panel->setAIDialogFilterData(AIDialogFilterData(weakDialogs.begin(), weakDialogs.end()));
    }
    std::shared_ptr<Memo> memoOf(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        Command::execute(DocumentCommand::createNewMemoCommand(
            owner, content, Document::computeParaStarts(content)));
        return std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    }
    SelectiveFilter* panel = nullptr;
    CountingEditor* editor = nullptr;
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
    // The saved project holds the three codings of the new code.
    const XercesLibrary::Scope xml;
    const auto saved = katest::processHome() / "coded-passages.kaproject";
    ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(project, saved));
    const auto count = katest::runCommand(
        "xmllint --nonet --xpath \"count(//*[local-name()='coding'][@code=//*[local-name()="
        "'code'][@name='New code']/@id])\" " +
        katest::shellQuote(saved.string()));
    EXPECT_EQ(count.status, 0);
    EXPECT_EQ(count.output.substr(0, count.output.find('\n')), "3") << count.output;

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

// Typing before thousands of codings and hundreds of comments moves them all: no rebuild, and the
// controller asks for at most one whole repaint per keystroke (not one per moved comment): the
// editor's own requests are counted again once the controller is gone.
TEST_F(SelectiveFilterEditorControllerTest, TypingBeforeManyPassagesRepaintsOncePerKey) {
    const auto text = textWith(u"Long", kastr(20000, u'w'));
    const auto a = newCode(u"A");
    for (int k = 0; k < 2000; ++k)
        ASSERT_TRUE(code(text, 100 + k * 9, 4, a));
    for (int k = 0; k < 200; ++k)
        ASSERT_TRUE(PassageCommand::executeNewComment(text, Range(105 + k * 90, 2)));
    setSources({text});
    setCodes({a}, CodeFilterOperator::OR, false);
    ASSERT_EQ(editor->getData().size(), 2000u);
    const int builds = controller->getBuildCount();
    const auto type = [&] {
        editor->wholeRepaints = 0;
        for (int i = 0; i < 100; ++i)
            Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"t", {}));
        return editor->wholeRepaints;
    };
    const int withController = type();
    EXPECT_EQ(controller->getBuildCount(), builds);
    EXPECT_FALSE(controller->isRebuildPending());
    EXPECT_EQ(editor->getData().front().getStart(), 200) << "the blocks moved with the text";
    controller.reset();
    const int editorAlone = type();
    EXPECT_LE(withController - editorAlone, 100);
}

// Sources of every kind: a group brings its member texts and its own memos, a dialog its
// original, its dialog text and its memos, a group holding a dialog that dialog's texts and
// memos too;
// without sources every text, dialog and the memos of codes, groups and dialogs are searched.
// The memo code adds nothing in the memos of groups and dialogs.
TEST_F(SelectiveFilterEditorControllerTest, WhatEachKindOfSourceBrings) {
    const auto member = textWith(u"Member", u"member text with words");
    const auto loose = textWith(u"Loose", u"loose text with words");
    const auto a = newCode(u"A");
    code(member, 0, 6, a);
    code(loose, 0, 5, a);
    const auto group = newGroup(u"G", {member});
    const auto groupMemo = memoOf(group, u"group memo");
    code(groupMemo, 0, 5, a);
    AIDialogCommand::executeNewAIDialog(u"D", project, loose, Range(6, 4), -1);
    const auto dialog = AIDialogRegistry::getRecent(project);
    code(dialog->getOriginal(), 0, 4, a);
    const auto dialogMemo = memoOf(dialog, u"dialog memo");
    code(dialogMemo, 0, 6, a);
    const auto holder = newGroup(u"Holder");
    Command::execute(GroupCommand::createInsertToGroupCommand(holder, dialog));
    const auto codeMemo = memoOf(a, u"code memo");
    code(codeMemo, 5, 4, a);
    const auto comment = PassageCommand::executeNewComment(member, Range(7, 4));
    ASSERT_TRUE(comment);
    const auto commentMemo = comment->getMemos().front();
    Command::execute(DocumentCommand::createInsertTextCommand(commentMemo, 0, u"noted", {}));

    const auto range = [](int from, int to) {
        std::set<int> out;
        for (int p = from; p < to; ++p)
            out.insert(p);
        return out;
    };
    const Document* original = dialog->getOriginal().get();
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Text>> texts;
        std::vector<std::shared_ptr<Group>> groups;
        std::vector<std::shared_ptr<AIDialog>> dialogs;
        std::vector<std::shared_ptr<Code>> codes;
        Positions expected;
    };
    const std::vector<Case> cases{
        {"a group",
         {},
         {group},
         {},
         {a},
         {{member.get(), range(0, 6)}, {groupMemo.get(), range(0, 5)}}},
        {"a dialog",
         {},
         {},
         {dialog},
         {a},
         {{original, range(0, 4)}, {dialogMemo.get(), range(0, 6)}}},
        {"a group holding a dialog",
         {},
         {holder},
         {},
         {a},
         {{original, range(0, 4)}, {dialogMemo.get(), range(0, 6)}}},
        {"no sources",
         {},
         {},
         {},
         {a},
         {{member.get(), range(0, 6)},
          {loose.get(), range(0, 5)},
          {original, range(0, 4)},
          {groupMemo.get(), range(0, 5)},
          {dialogMemo.get(), range(0, 6)},
          {codeMemo.get(), range(5, 9)}}},
        {"the memo code in a group",
         {},
         {group},
         {},
         {project->getMemoCode()},
         {{commentMemo.get(), range(0, 5)}}},
        {"the memo code AND a code in a group and a dialog",
         {},
         {group},
         {dialog},
         {project->getMemoCode(), a},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->clear();
        setSources(c.texts);
        setEntities(c.groups, c.dialogs);
        setCodes(c.codes, CodeFilterOperator::AND, false);
        if (c.codes.size() == 1)
            setCodes(c.codes, CodeFilterOperator::OR, false);
        EXPECT_EQ(shown(), c.expected);
    }
}

// What changes of passages mark: a handle drag (context 6) that grows a shown coding rebuilds,
// one that shrinks it does not; a new comment that meets a shown block rebuilds; one filter
// item builds unbuffered, more buffered.
TEST_F(SelectiveFilterEditorControllerTest, HandleDragsAndNewCommentsMarkRebuilds) {
    const auto text = textWith(u"One", u"alpha beta gamma delta epsilon");
    const auto a = newCode(u"A");
    const auto shownCoding = code(text, 6, 4, a); // beta
    setSources({text});
    setCodes({a}, CodeFilterOperator::OR, false);
    ASSERT_EQ(shown(), (Positions{{text.get(), {6, 7, 8, 9}}}));

    const auto drag = [&](const Range& to) {
        const int before = controller->getBuildCount();
        Command* start = Command::execute(ContextCommand::createStartCommand(6, project));
        PassageCommand::executeModifyCoding(shownCoding, to);
        start->executeAndBundleWith(ContextCommand::createEndCommand(6, project));
        return controller->getBuildCount() - before;
    };
    EXPECT_EQ(drag(Range(6, 10)), 1) << "grown by the handle";
    EXPECT_EQ(shown(), (Positions{{text.get(), {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}}));
    EXPECT_EQ(drag(Range(6, 5)), 0) << "shrunk by the handle";

    int builds = controller->getBuildCount();
    ASSERT_TRUE(PassageCommand::executeNewComment(text, Range(20, 3)));
    EXPECT_EQ(controller->getBuildCount(), builds) << "beside every shown block";
    ASSERT_TRUE(PassageCommand::executeNewComment(text, Range(7, 2)));
    EXPECT_EQ(controller->getBuildCount(), builds + 1) << "meeting the shown block";
}

/// Records the main window's locks.
class LockRecorder : public MainWindowLock {
public:
    void addLock(const void* key) override { held.insert(key); }
    void removeLock(const void* key) override { held.erase(key); }
    std::set<const void*> held;
};

// Bad input: deleted sources and codes in the filter's data, codes without codings, "Code
// passages" on an empty editor, and a build that fails halfway: no crash, and the main window
// and cursor are free again.
TEST_F(SelectiveFilterEditorControllerTest, BadInputLeavesNothingLocked) {
    const auto text = textWith(u"One", u"alpha beta gamma");
    const auto gone = textWith(u"Gone", u"to be deleted");
    const auto a = newCode(u"A");
    const auto unused = newCode(u"Unused");
    const auto deleted = newCode(u"Deleted");
    code(text, 0, 5, a);
    code(gone, 0, 2, a);
    code(text, 6, 4, deleted);
    setSources({text, gone});
    setCodes({a, deleted, unused}, CodeFilterOperator::OR, false);
    deleteText(gone);
    deleteCode(deleted);
    EXPECT_EQ(shown(), (Positions{{text.get(), {0, 1, 2, 3, 4}}}));
    setCodes({unused}, CodeFilterOperator::OR, false);
    EXPECT_TRUE(shown().empty());

    // "Code passages" with nothing shown: a code and its memo, nothing coded, one undo step.
    const std::size_t codes = project->getRootCode()->getChildren().size();
    const auto made = controller->codePassages();
    ASSERT_TRUE(made);
    EXPECT_TRUE(PassageRegistry::getCodings(made.get()).empty());
    EXPECT_EQ(made->getMemos().size(), 1u);
    CommandRegistry::undo();
    EXPECT_EQ(project->getRootCode()->getChildren().size(), codes);

    setCodes({a}, CodeFilterOperator::OR, false);
    LockRecorder locks;
    MainWindowLock* previous = MainWindowLock::install(&locks);
    SelectiveFilterEditorController::onBuildForTests = [&] {
        EXPECT_FALSE(locks.held.empty()) << "the build runs locked";
        EXPECT_TRUE(CursorManager::getInstance().isCursorSet()) << "and busy";
        throw std::runtime_error("build failed");
    };
    EXPECT_THROW(controller->buildEditorContent(false), std::runtime_error);
    SelectiveFilterEditorController::onBuildForTests = nullptr;
    EXPECT_TRUE(locks.held.empty());
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    MainWindowLock::install(previous);
    controller->buildEditorContent(true);
    EXPECT_EQ(shown(), (Positions{{text.get(), {0, 1, 2, 3, 4}}}));
}

} // namespace
