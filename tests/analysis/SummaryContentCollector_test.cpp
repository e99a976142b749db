// What the summary gathers for each kind of item and toggle, over one small project made with
// commands: every passage of the result named, in the order gathered.
#include "AnalysisFixture.h"

#include "analysis/SummaryContentCollector.h"
#include "analysis/SummaryFilterData.h"
#include "commands/AIDialogCommand.h"
#include "commands/CodeCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PassageCommand.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"

#include <algorithm>
#include <map>
#include <string>

using namespace analysistest;

namespace {

class SummaryContentCollectorTest : public AnalysisFixture {
protected:
    std::shared_ptr<Text> textWith(const kastr& title, const kastr& content) {
        Command::execute(
            DocumentCommand::createNewTextCommand(title, content, {0}, nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    std::shared_ptr<Code> newCode(const kastr& name, const std::shared_ptr<Code>& parent = {}) {
        Command::execute(
            CodeCommand::createNewCodeCommand(name, parent ? parent : project->getRootCode(), -1));
        return CodeRegistry::getRecent();
    }
    std::shared_ptr<Group> newGroup(const kastr& name) {
        Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
        return GroupRegistry::getRecent(project);
    }
    std::shared_ptr<Memo> memoOf(const std::shared_ptr<Memoable>& owner, const kastr& content,
                                 const std::string& label) {
        Command::execute(DocumentCommand::createNewMemoCommand(
            owner, content, Document::computeParaStarts(content)));
        auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
        memoNames[memo.get()] = label;
        return memo;
    }
    std::shared_ptr<Memo> impulsOf(const std::shared_ptr<Memoable>& owner, const kastr& content,
                                   const std::string& label) {
        Command::execute(DocumentCommand::createNewImpulsCommand(
            owner, content, Document::computeParaStarts(content)));
        auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
        memoNames[memo.get()] = label;
        return memo;
    }
    std::shared_ptr<Coding> coding(const std::shared_ptr<Document>& document, int start, int length,
                                   const std::shared_ptr<Code>& code, const std::string& label) {
        auto made = PassageCommand::executeNewCoding(document, Range(start, length), code);
        if (made)
            codingNames[made.get()] = label;
        return made;
    }
    /// Turns the four coded characters at the position into blanks by edits (commands refuse a
    /// coding over blanks, an edit can leave one).
    static std::shared_ptr<Coding> blankOut(const std::shared_ptr<Document>& document, int at,
                                            std::shared_ptr<Coding> coded) {
        Command::execute(DocumentCommand::createInsertTextCommand(document, at + 2, u"    ", {}));
        Command::execute(DocumentCommand::createDeleteContentCommand(document, Range(at, 2)));
        Command::execute(DocumentCommand::createDeleteContentCommand(document, Range(at + 4, 2)));
        return coded;
    }
    /// The comment and its fresh memo, named.
    std::shared_ptr<Comment> comment(const std::shared_ptr<Document>& document, int start,
                                     int length, bool ai, const std::string& label) {
        auto made = ai ? PassageCommand::executeNewAIComment(document, Range(start, length))
                       : PassageCommand::executeNewComment(document, Range(start, length));
        if (made)
            memoNames[made->getMemos(Memoable::memosAndImpulses()).front().get()] =
                label + ".fresh";
        return made;
    }

    /// Codings by name, whole memos as "memo:" and the memo's name.
    std::vector<std::string> names(const SummaryContentCollector::Content& content) const {
        std::vector<std::string> out;
        for (const auto& passage : content.passages) {
            if (const auto found = codingNames.find(passage.get()); found != codingNames.end()) {
                out.push_back(found->second);
                continue;
            }
            const auto memo = memoNames.find(passage->getDocument().get());
            const bool whole = dynamic_cast<const DocRange*>(passage.get()) &&
                               passage->getStart() == 0 &&
                               passage->getLength() == passage->getDocument()->getContentLength();
            out.push_back(memo == memoNames.end() ? "?"
                                                  : (whole ? "memo:" : "part:") + memo->second);
        }
        return out;
    }

    std::map<const void*, std::string> codingNames;
    std::map<const void*, std::string> memoNames;
};

struct Toggles {
    bool memos = false;
    bool codings = false;
    bool comments = false;
};

SummaryFilterData recordOf(const Toggles& toggles) {
    SummaryFilterData data;
    data.includeMemos = toggles.memos;
    data.includeCodings = toggles.codings;
    data.includeComments = toggles.comments;
    return data;
}

} // namespace

TEST_F(SummaryContentCollectorTest, WhatEachItemAndToggleGathers) {
    //                              0         1         2
    //                              0123456789012345678901234
    const auto one = textWith(u"One", u"alpha beta gamma delta");
    const auto two = textWith(u"Two", u"first second");
    const auto blank = textWith(u"Blank", u"word    more");
    const auto a = newCode(u"A");
    const auto a1 = newCode(u"A1", a);
    const auto b = newCode(u"B");
    memoOf(a1, u"about a1", "a1.memo");
    impulsOf(a1, u"a1 impulse", "a1.impulse");

    coding(one, 0, 5, a, "one.a");
    coding(one, 11, 5, a, "one.a2");
    coding(one, 6, 4, a1, "one.a1");
    coding(two, 0, 5, a, "two.a");
    coding(two, 6, 6, b, "two.b");
    coding(blank, 0, 4, b, "blank.b");
    const auto invisibleInText = blankOut(blank, 8, coding(blank, 8, 4, b, "blank.spaces"));

    // A comment over both codings of A in One, with a memo and an impulse beside its fresh
    // memo; a coding and an invisible coding inside the memo.
    const auto over = comment(one, 0, 16, false, "over");
    ASSERT_TRUE(over);
    const auto overMemo = memoOf(over, u"noted   here", "over.memo");
    impulsOf(over, u"impulse", "over.impulse");
    coding(overMemo, 0, 5, b, "over.memo.b");
    const auto invisibleInMemo =
        blankOut(overMemo, 8, coding(overMemo, 8, 4, b, "over.memo.spaces"));
    // An AI comment in Two with its fresh impulse and a plain memo.
    const auto ai = comment(two, 6, 6, true, "ai");
    ASSERT_TRUE(ai);
    memoOf(ai, u"ai note", "ai.memo");
    memoOf(one, u"text memo", "one.memo");
    const auto oneMemoCoding = coding(DocumentRegistry::getRecent(), 0, 4, b, "one.memo.b");

    // A dialog on Blank with a memo holding a coding; a group of One and the dialog.
    AIDialogCommand::executeNewAIDialog(u"D", project, blank, Range(0, 4), -1);
    const auto dialog = AIDialogRegistry::getRecent(project);
    ASSERT_TRUE(dialog && dialog->getOriginal() && dialog->getDialogText());
    const auto dialogMemo = memoOf(dialog, u"dialog memo", "d.memo");
    coding(dialogMemo, 0, 6, b, "d.memo.b");
    coding(dialog->getOriginal(), 0, 4, a, "d.orig.a");
    const auto group = newGroup(u"G");
    Command::execute(GroupCommand::createInsertToGroupCommand(group, one));
    Command::execute(GroupCommand::createInsertToGroupCommand(group, dialog));

    // Both fixtures for the invisible cases came out as made (a coding over blanks).
    ASSERT_TRUE(invisibleInText && invisibleInText->isInvisible());
    ASSERT_TRUE(invisibleInMemo && invisibleInMemo->isInvisible());
    ASSERT_TRUE(oneMemoCoding);

    // A fourth text covered whole by one coding: it hides the others of that text.
    const auto whole = textWith(u"Whole", u"all of it");
    coding(whole, 2, 2, a, "whole.a");
    coding(whole, 0, 9, b, "whole.b");
    coding(whole, 4, 2, a1, "whole.a1");

    const auto withText = [](const std::shared_ptr<Text>& text, Toggles toggles) {
        auto data = recordOf(toggles);
        data.setTexts(std::vector{text});
        return data;
    };
    const auto withCode = [](const std::shared_ptr<Code>& code, Toggles toggles) {
        auto data = recordOf(toggles);
        data.setCodes(std::vector{code});
        return data;
    };

    struct Case {
        const char* what;
        SummaryFilterData data;
        std::vector<std::string> expected;
    };
    SummaryFilterData textOverDialog = withText(two, {false, true, false});
    textOverDialog.setAIDialogs(std::vector{dialog});
    textOverDialog.setCodes(std::vector{a});
    SummaryFilterData dialogOverCode = recordOf({false, true, false});
    dialogOverCode.setAIDialogs(std::vector{dialog});
    dialogOverCode.setCodes(std::vector{a});
    SummaryFilterData groupOverCode = recordOf({false, true, false});
    groupOverCode.setGroups(std::vector{group});
    groupOverCode.setCodes(std::vector{a});
    SummaryFilterData groupWithAll = recordOf({true, true, true});
    groupWithAll.setGroups(std::vector{group});
    SummaryFilterData expiredText = withText(one, {true, true, true});
    expiredText.setTexts(
        std::vector<std::weak_ptr<Text>>{expiredOf(std::make_shared<Text>(u"gone", project)), two});
    expiredText.setCodes(std::vector{a});
    SummaryFilterData expiredCode = recordOf({true, true, true});
    expiredCode.setCodes(
        std::vector<std::weak_ptr<Code>>{expiredOf(std::make_shared<Code>(u"gone", project)), a});
    SummaryFilterData firstTextOnly = withText(two, {false, true, false});
    firstTextOnly.setTexts(std::vector{two, one});

    const std::vector<Case> cases{
        {"all toggles off", withText(one, {}), {}},
        {"nothing chosen", recordOf({true, true, true}), {}},
        {"a text's comment memos, exact memos, each whole",
         withText(one, {true, false, false}),
         {"memo:over.fresh", "memo:over.memo"}},
        {"a text's codings: its own, its memos', its comments' memos'; the invisible one goes",
         withText(blank, {false, true, false}),
         {"blank.b"}},
        {"a text's codings with its memo and comment memos",
         withText(one, {false, true, false}),
         {"one.a", "one.a1", "one.a2", "one.memo.b", "over.memo.b", "over.memo.spaces"}},
        {"a code's codings anywhere, not its subcode's",
         withCode(a, {false, true, false}),
         {"one.a", "one.a2", "two.a", "d.orig.a", "whole.a"}},
        {"a code's comments: the comment over two codings once",
         withCode(a, {true, false, false}),
         {"memo:over.fresh", "memo:over.memo"}},
        {"a code with children and comments on: its subcodes' plain memos",
         withCode(a, {false, false, true}),
         {"memo:a1.memo"}},
        {"a code without children and comments on: no memos",
         withCode(a1, {false, true, true}),
         {"one.a1", "whole.a1"}},
        {"the memo code: the plain memos of every comment",
         withCode(project->getMemoCode(), {true, false, false}),
         {"memo:over.fresh", "memo:over.memo", "memo:ai.memo"}},
        {"the AI memo code: every memo of every AI comment",
         withCode(project->getAIMemoCode(), {true, false, false}),
         {"memo:ai.fresh", "memo:ai.memo"}},
        {"a covering passage hides the others of its document",
         withCode(b, {false, true, false}),
         {"two.b", "blank.b", "over.memo.b", "over.memo.spaces", "one.memo.b", "d.memo.b",
          "whole.b"}},
        {"a covering coding hides the other codings of its text",
         withText(whole, {false, true, false}),
         {"whole.b"}},
        {"an AI dialog: original, dialog text, its own memos",
         dialogOverCode,
         {"d.orig.a", "d.memo.b"}},
        // The memos shown whole hide the codings inside them.
        // The memos shown whole hide the codings inside them.
        {"a group: its texts (the dialog's among them), its members' memos",
         groupWithAll,
         {"one.a", "one.a1", "one.a2", "d.orig.a", "memo:over.fresh", "memo:over.memo",
          "memo:one.memo", "memo:d.memo"}},
        {"a text before a dialog and a code", textOverDialog, {"two.a", "two.b"}},
        {"a group before a code",
         groupOverCode,
         {"one.a", "one.a1", "one.a2", "one.memo.b", "over.memo.b", "over.memo.spaces", "d.orig.a",
          "d.memo.b"}},
        {"only the first text counts", firstTextOnly, {"two.a", "two.b"}},
        {"an expired first text gives nothing", expiredText, {}},
        {"an expired first code gives nothing", expiredCode, {}},
    };
    const SummaryContentCollector collector;
    // What is gathered, not in which order: the registries list passages in an order of their
    // own, and the view's controller sorts what it shows.
    const auto sorted = [](std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted(names(collector.collect(c.data))), sorted(c.expected));
    }
}

// Odd input: a group whose member is gone, a memo whose owner is gone, a comment shrunk to
// nothing. None of them is shown and none is fatal.
TEST_F(SummaryContentCollectorTest, GoneMembersOwnersAndEmptyCommentsAreLeftOut) {
    const auto one = textWith(u"One", u"alpha beta");
    const auto kept = comment(one, 0, 5, false, "kept");
    ASSERT_TRUE(kept);
    const auto group = newGroup(u"G");
    Command::execute(GroupCommand::createInsertToGroupCommand(group, one));

    const SummaryContentCollector collector;
    SummaryContentCollector::Content content;
    // A memo without owner, and a null entry.
    auto orphan = std::make_shared<Memo>();
    content.memos.push_back(orphan);
    content.memos.push_back(nullptr);
    collector.addMemosAsDocRanges(content);
    collector.removeInvisiblePassages(content);
    EXPECT_TRUE(content.passages.empty()) << "an empty memo without owner is invisible";

    // A comment with an empty range, as a loaded project may hold one (commands delete a
    // comment whose text goes), offers no memo.
    auto emptied = std::make_shared<Comment>(one, Range(6, 0));
    Command::execute(DocumentCommand::createNewMemoCommand(emptied, u"memo", {0}));
    PassageRegistry::insert(emptied, false);
    ASSERT_EQ(PassageRegistry::getComments(one.get()).size(), 2U);
    std::vector<std::shared_ptr<Memo>> memos;
    collector.addCommentsForText(memos, one);
    ASSERT_EQ(memos.size(), 1U);
    EXPECT_EQ(memos.front(), kept->getMemos().front());

    // The group's text is deleted: the summary of the group still works.
    auto data = recordOf({true, true, true});
    data.setGroups(std::vector{group});
    Command::execute(DocumentCommand::createDeleteDocumentCommand(one));
    EXPECT_TRUE(collector.collect(data).passages.empty());
}
