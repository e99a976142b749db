/*
 * Runs document commands on a live project and checks the documents, memos, passages and notices
 * that result, mostly again after undo and redo. Static factories build the commands,
 * Command::execute takes them over, and the raw pointer it returns serves to look at the command
 * afterwards. The helpers put their documents straight into the registries, so the undo stack
 * holds only the steps a test executes itself. Many checks compare addresses, because undo and
 * redo have to bring back the same objects and not equal ones. The first fixture also listens for
 * notices; the second adds coded passages.
 */
#include "DocumentTestSupport.h"

#include "commands/DocumentCommand.h"
#include "common/wx_log_capture.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"

#include <functional>

using namespace cmdtest;

namespace {

// The paragraph separator. A paragraph starts at the character after it, so "a", separator, "b"
// has its paragraph starts at 0 and 2.
constexpr char16_t DOCUMENT_COMMAND_PAR = u'\u2029';

class DocumentCommandTest : public DocumentFixture {
protected:
    // Listens from the construction of the fixture on, thus before SetUp. Tests clear it where
    // earlier commands have already sent notices.
    ModelEvents events;
};

TEST_F(DocumentCommandTest, NewTextGetsAFreeTitleAndRedoBringsBackTheSameObject) {
    auto t = listedText(u"T");
    auto t1 = listedText(u"T_1");

    auto* command = Command::execute(DocumentCommand::createNewTextCommand(u"T", project));
    auto created = std::dynamic_pointer_cast<Text>(command->getDocument());
    ASSERT_TRUE(created);
    // "T" and "T_1" are both taken, so the number goes on to 2.
    EXPECT_EQ(created->getTitle(), u"T_2");
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{t.get(), t1.get(), created.get()}));
    // Once it has run, the command is set to restore. A redo therefore puts the existing text back
    // instead of building another one under a newly chosen title.
    EXPECT_EQ(command->getMode(), EditMode::RESTORE);
    // The two texts listed by the helper are not in here: the helper's inserts send no creation
    // notice.
    EXPECT_EQ(events.created, (std::vector<Document*>{created.get()}));

    CommandRegistry::undo(project);
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{t.get(), t1.get()}));
    EXPECT_EQ(events.deleted.size(), 1u);

    CommandRegistry::redo(project);
    ASSERT_EQ(documents().size(), 3u);
    EXPECT_EQ(documents()[2], std::shared_ptr<Document>(created));
    EXPECT_EQ(created->getTitle(), u"T_2");

    // A second round trip still works from the restored state.
    CommandRegistry::undo(project);
    CommandRegistry::redo(project);
    EXPECT_EQ(documents().back().get(), created.get());
}

// Each factory names the kind of document its command creates or merges; the kind decides what
// the command builds when it runs (a memo merge must not build an AI prompt text, and so on).
TEST_F(DocumentCommandTest, FactoriesNameTheKindOfDocumentTheyMake) {
    using Kind = DocumentCommand::DocumentKind;
    auto c = code(u"C");
    auto first = listedMemo(c, u"first");
    auto second = listedMemo(c, u"second");
    auto text = listedText(u"T");
    // Each row holds a function that makes the command, not the command itself, so a command is
    // built only when its row is reached and its name is on the trace.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DocumentCommand>()> make;
        Kind kind;
    };
    const Case cases[] = {
        {"new text", [&] { return DocumentCommand::createNewTextCommand(u"N", project); },
         Kind::TEXT},
        {"new memo", [&] { return DocumentCommand::createNewMemoCommand(c, -1); }, Kind::MEMO},
        {"new AI prompt text", [&] { return DocumentCommand::createNewImpulsCommand(text); },
         Kind::IMPULS},
        {"merged memos", [&] { return DocumentCommand::createMergeMemoCommand(c, first, second); },
         Kind::MEMO},
        {"merged AI prompt texts",
         [&] { return DocumentCommand::createMergeImpulsCommand(c, first, second); }, Kind::IMPULS},
        {"title", [&] { return DocumentCommand::createSetTitleCommand(text, u"U"); }, Kind::NONE},
        {"delete", [&] { return DocumentCommand::createDeleteDocumentCommand(text); }, Kind::NONE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The command is made but not executed, so the kind has to be known from the factory on,
        // and the project stays as it is for the next row. Title and deletion commands build no
        // document and report NONE.
        auto command = k.make();
        ASSERT_TRUE(command);
        EXPECT_EQ(command->getDocumentKind(), k.kind);
    }
    // What runs follows the kind: a memo, and an AI prompt text.
    auto* memoCommand = Command::execute(DocumentCommand::createNewMemoCommand(c, -1));
    auto* impulsCommand = Command::execute(DocumentCommand::createNewImpulsCommand(text));
    EXPECT_TRUE(std::dynamic_pointer_cast<Memo>(memoCommand->getDocument()));
    // An AI prompt text is a memo by type as well, so the cast to Memo alone would not tell the
    // two apart.
    EXPECT_FALSE(std::dynamic_pointer_cast<AIImpuls>(memoCommand->getDocument()));
    EXPECT_TRUE(std::dynamic_pointer_cast<AIImpuls>(impulsCommand->getDocument()));
}

TEST_F(DocumentCommandTest, NewMemoAtIndexZeroIsFirstAgainAfterRedo) {
    auto c = code(u"C");
    auto old = listedMemo(c, u"old");

    auto ownedCommand = DocumentCommand::createNewMemoCommand(c, 0);
    auto* command = ownedCommand.get();
    // The project is known before execution, here by way of the code that will own the memo.
    EXPECT_EQ(command->getProject(), project);
    Command::execute(std::move(ownedCommand));
    auto memo = std::dynamic_pointer_cast<Memo>(command->getDocument());
    ASSERT_TRUE(memo);
    EXPECT_EQ(memosOf(*c), (std::vector<Memo*>{memo.get(), old.get()}));
    EXPECT_EQ(memo->getOwner().lock(), std::static_pointer_cast<Memoable>(c));
    // The place in the owner's list and the place in the document list are independent. The new
    // memo is first at its owner, but "old" was listed before it, so it has document index 1. Undo
    // and redo have to keep both.
    EXPECT_EQ(indexOf(memo), 1);

    CommandRegistry::undo(project);
    EXPECT_EQ(memosOf(*c), (std::vector<Memo*>{old.get()}));
    // An index of -1 means not listed. The test's own pointer keeps the memo alive meanwhile.
    EXPECT_EQ(indexOf(memo), -1);

    CommandRegistry::redo(project);
    EXPECT_EQ(memosOf(*c), (std::vector<Memo*>{memo.get(), old.get()}));
    EXPECT_EQ(indexOf(memo), 1);
}

TEST_F(DocumentCommandTest, NewMemoWithContentAndImpulsKinds) {
    auto text = listedText(u"T");
    auto ownedMemoCommand = DocumentCommand::createNewMemoCommand(
        text, kastr(u"a") + DOCUMENT_COMMAND_PAR + u"b", {0, 2});
    auto* memoCommand = ownedMemoCommand.get();
    Command::execute(std::move(ownedMemoCommand));
    auto* impulsCommand = Command::execute(DocumentCommand::createNewImpulsCommand(text));

    const auto& memo = memoCommand->getDocument();
    EXPECT_EQ(memo->getContent(), kastr(u"a") + DOCUMENT_COMMAND_PAR + u"b");
    // The paragraph starts handed to the factory arrive unchanged: "a" is at 0, the separator at 1
    // and "b" at 2.
    EXPECT_EQ(memo->getParaStarts(), (std::vector<int>{0, 2}));
    EXPECT_FALSE(memo->matchesExactType(DataItemType::AIImpuls));
    EXPECT_TRUE(impulsCommand->getDocument()->matchesExactType(DataItemType::AIImpuls));
    // The memo count includes the AI prompt text, so one memo and one prompt text give 2.
    EXPECT_EQ(text->getMemoCount(), 2);
}

TEST_F(DocumentCommandTest, RegisterAndInsertPutTheDocumentInPlaceOnce) {
    auto a = listedText(u"A");
    auto b = listedText(u"B");
    // Creating a text does not list it; it has no place among the documents until the insert
    // command runs.
    auto loose = DocumentRegistry::createText(u"L", project);

    // The command wants the index in the whole registry. The fixture's indexOf would be too small
    // here, as it leaves out the documents every new project starts with.
    Command::execute(DocumentCommand::createInsertDocumentCommand(
        loose, DocumentRegistry::getIndex(b.get()), project));
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{a.get(), loose.get(), b.get()}));
    EXPECT_EQ(events.created.size(), 1u);

    // Already listed: stays where it is, no second notice, still a deletion as inverse.
    events.clear();
    Command::execute(DocumentCommand::createRegisterDocumentCommand(loose, project));
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{a.get(), loose.get(), b.get()}));
    EXPECT_TRUE(events.created.empty());
    // Each undo entry is a pair whose second part is the inverse command, and the newest entry is
    // at the back.
    auto* inverse = dynamic_cast<DocumentCommand*>(stack()->getUndoList().back().second);
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->getMode(), EditMode::DELETE);

    // A memo registered on its own goes back to its owner at its recorded place.
    auto c = code(u"C");
    auto m1 = listedMemo(c, u"1");
    auto m2 = listedMemo(c, u"2");
    // The memo index is worked out when the command is made, without executing it: m2 comes second
    // at its owner, which gives 1.
    auto registration = DocumentCommand::createRegisterDocumentCommand(m2, project);
    EXPECT_EQ(registration->getMemoIndex(), 1);
}

TEST_F(DocumentCommandTest, DeletingASecondMemoPutsItBackSecond) {
    auto text = listedText(u"T");
    auto m1 = listedMemo(text, u"1");
    auto m2 = listedMemo(text, u"2");
    auto m3 = listedMemo(text, u"3");
    // Taken before the deletion, because the same call gives -1 as long as the memo is out of the
    // registry.
    const int index = DocumentRegistry::getIndex(m2.get());

    Command::execute(DocumentCommand::createDeleteDocumentCommand(m2));
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m3.get()}));
    EXPECT_EQ(DocumentRegistry::getIndex(m2.get()), -1);
    // The text still exists, so an expired owner here means that the deletion has cut the link
    // itself.
    EXPECT_TRUE(m2->getOwner().expired());

    CommandRegistry::undo(project);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m2.get(), m3.get()}));
    EXPECT_EQ(DocumentRegistry::getIndex(m2.get()), index);
    EXPECT_EQ(m2->getOwner().lock(), std::static_pointer_cast<Memoable>(text));

    CommandRegistry::redo(project);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m3.get()}));
}

TEST_F(DocumentCommandTest, DeletingATextTakesItsMemosAlongInOneStep) {
    auto before = listedText(u"before");
    auto text = listedText(u"T", u"some text");
    auto after = listedText(u"after");
    auto m1 = listedMemo(text, u"first");
    auto m2 = listedMemo(text, u"second");
    // Memos are documents of the project too, so this list has five entries and also fixes the
    // places of the two memos.
    const auto all = raw(documents());

    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{before.get(), after.get()}));
    EXPECT_TRUE(text->getMemos(Memoable::memosAndImpulses()).empty());

    CommandRegistry::undo(project);
    // A single undo empties the stack, so the removal of the text and of both memos was one step.
    // The check depends on the helpers leaving no steps of their own.
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_EQ(raw(documents()), all);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m2.get()}));
    EXPECT_EQ(m1->getOwner().lock(), std::static_pointer_cast<Memoable>(text));

    CommandRegistry::redo(project);
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{before.get(), after.get()}));
}

TEST_F(DocumentCommandTest, MovingTheLastBeforeTheFirstAndBack) {
    auto a = listedText(u"A");
    auto b = listedText(u"B");
    auto c = listedText(u"C");
    // The first document is moved in front of the second. A null second document, as further down,
    // means the end of the list.
    Command::execute(DocumentCommand::createMoveCommand(c, a));
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{c.get(), a.get(), b.get()}));
    EXPECT_EQ(events.moved.size(), 1u);
    CommandRegistry::undo(project);
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{a.get(), b.get(), c.get()}));
    Command::execute(DocumentCommand::createMoveCommand(a, nullptr));
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{b.get(), c.get(), a.get()}));
    CommandRegistry::undo(project);
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{a.get(), b.get(), c.get()}));
    // Dropped on itself: stays in place.
    events.clear();
    Command::execute(DocumentCommand::createMoveCommand(a, a));
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{a.get(), b.get(), c.get()}));
    EXPECT_TRUE(events.moved.empty());
}

TEST_F(DocumentCommandTest, MovingAnUnregisteredDocumentLogsAndChangesNothing) {
    auto a = listedText(u"A");
    auto b = listedText(u"B");
    auto loose = DocumentRegistry::createText(u"L", project);
    // Has to exist before the first command, so that the messages of both the execution and the
    // undo are counted.
    katest::WxLogCapture log;

    Command::execute(DocumentCommand::createMoveCommand(loose, a));
    EXPECT_EQ(log.count("DocumentRegistry::moveBefore: document not in registry"), 1);
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{a.get(), b.get()}));
    EXPECT_TRUE(events.moved.empty());

    CommandRegistry::undo(project);
    // The failed move is still a step on the stack. Undoing it runs into the same unlisted
    // document and logs once more, which takes the count from 1 to 2.
    EXPECT_EQ(log.count("DocumentRegistry::moveBefore: document not in registry"), 2);
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{a.get(), b.get()}));
    EXPECT_TRUE(events.moved.empty());
}

TEST_F(DocumentCommandTest, PropertyChangesSendOneEventEachAndUndoRestores) {
    auto text = listedText(u"T");
    // Set on the text directly, so these values make no undo step. They are not blank or zero, so
    // an undo that merely cleared the property would be noticed.
    text->setMediaFile(u"/m/old.mp3");
    text->setTimeOffset(500);
    // One row per property: how to make the command, which property its event has to name, and two
    // checks that read the text after execution and after undo.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DocumentCommand>()> make;
        DocumentProperty property;
        std::function<bool()> isNew;
        std::function<bool()> isOld;
    };
    const Case cases[] = {
        {"title", [&] { return DocumentCommand::createSetTitleCommand(text, u"New"); },
         DocumentProperty::TITLE, [&] { return text->getTitle() == u"New"; },
         [&] { return text->getTitle() == u"T"; }},
        {"media", [&] { return DocumentCommand::createSetMediaCommand(text, u"/m/new.wav"); },
         DocumentProperty::MEDIA, [&] { return text->getMediaFile() == u"/m/new.wav"; },
         [&] { return text->getMediaFile() == u"/m/old.mp3"; }},
        {"offset", [&] { return DocumentCommand::createSetTimeOffsetCommand(text, -250); },
         DocumentProperty::TIME_OFFSET, [&] { return text->getTimeOffset() == -250; },
         [&] { return text->getTimeOffset() == 500; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        Command::execute(c.make());
        EXPECT_TRUE(c.isNew());
        // Asserted and not just expected, because the next lines read the first element.
        ASSERT_EQ(events.updates.size(), 1u);
        EXPECT_EQ(events.updates[0].document, text.get());
        EXPECT_EQ(events.updates[0].mode, EditMode::CHANGE);
        EXPECT_EQ(events.updates[0].property, c.property);
        CommandRegistry::undo(project);
        EXPECT_TRUE(c.isOld());
        // The list is not cleared in between, so the second entry is the undo's own event and the
        // undo has sent exactly one.
        ASSERT_EQ(events.updates.size(), 2u);
        EXPECT_EQ(events.updates[1].property, c.property);
        CommandRegistry::redo(project);
        EXPECT_TRUE(c.isNew());
        // Leaves the old value in place, so each row starts from the state set up above.
        CommandRegistry::undo(project);
    }

    // Not a text: nothing changes, nothing is sent.
    auto memo = listedMemo(text, u"m");
    events.clear();
    Command::execute(DocumentCommand::createSetTitleCommand(memo, u"X"));
    EXPECT_TRUE(events.updates.empty());
    // The refused change still ends up on the undo list, with an empty command as its inverse.
    EXPECT_NE(dynamic_cast<EmptyCommand*>(stack()->getUndoList().back().second), nullptr);
}

TEST_F(DocumentCommandTest, MergingMemosGivesTheSeparatedLayoutAndOneUndoRemovesIt) {
    auto c = code(u"C");
    const kastr aText = kastr(u"a1") + DOCUMENT_COMMAND_PAR + u"a2";
    const kastr bText = kastr(u"b1") + DOCUMENT_COMMAND_PAR + u"b2";
    auto a = listedMemo(c, aText);
    auto b = listedMemo(c, bText);
    auto empty = listedMemo(c, u"");
    const auto docsBefore = raw(documents());

    struct Case {
        const char* name;
        std::shared_ptr<Memo> first, second;
        kastr expected;
    };
    // With both contents present, a line of four equal signs stands between them as a paragraph of
    // its own. An empty or null first memo leaves one separator in front of the second content.
    // The second memo treats the two differently: an empty one leaves a trailing separator, a null
    // one adds nothing.
    const Case cases[] = {
        {"both", a, b, aText + DOCUMENT_COMMAND_PAR + u"====" + DOCUMENT_COMMAND_PAR + bText},
        {"empty first", empty, b, kastr(1, DOCUMENT_COMMAND_PAR) + bText},
        {"no first", nullptr, b, kastr(1, DOCUMENT_COMMAND_PAR) + bText},
        {"empty second", a, empty, aText + DOCUMENT_COMMAND_PAR},
        {"no second", a, nullptr, aText},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Command::execute(DocumentCommand::createMergeMemoCommand(c, k.first, k.second));
        // The three memos stay and the merged one comes last, which makes four. Merging adds a
        // memo and does not replace its sources.
        ASSERT_EQ(c->getMemoCount(), 4);
        auto merged = c->getMemos(Memoable::memosAndImpulses()).back();
        EXPECT_EQ(merged->getContent(), k.expected);
        // For the row "both" the starts are 0, 3, 6, 11 and 14: two paragraphs of the first memo,
        // the line of equal signs, and two of the second.
        EXPECT_EQ(merged->getParaStarts(), Document::computeParaStarts(k.expected));
        EXPECT_EQ(a->getContent(), aText);
        EXPECT_EQ(b->getContent(), bText);
        CommandRegistry::undo(project);
        EXPECT_EQ(c->getMemoCount(), 3);
        EXPECT_EQ(raw(documents()), docsBefore);
    }

    // Two null memos create nothing.
    Command::execute(DocumentCommand::createMergeMemoCommand(c, nullptr, nullptr));
    EXPECT_EQ(c->getMemoCount(), 3);
    EXPECT_EQ(raw(documents()), docsBefore);
}

} // namespace

namespace {

class DocumentDeletionTest : public DocumentFixture {
protected:
    std::shared_ptr<Coding> coding(const std::shared_ptr<Document>& document, const Range& range,
                                   const std::shared_ptr<Code>& code) {
        // Creating a passage does not list it; the insert does. Both go straight to the registry
        // and leave no undo step.
        auto c = PassageRegistry::create(document, range, code);
        PassageRegistry::insert(c, false);
        return c;
    }
    // Pairs address and id, so a comparison fails when a passage is replaced by an equal one, when
    // the same object returns under another id, and when the order changes.
    static std::vector<std::pair<Passage*, int>> passagesOf(const Document& document) {
        std::vector<std::pair<Passage*, int>> out;
        for (const auto& p : PassageRegistry::getPassages(&document))
            out.emplace_back(p.get(), p->getId());
        return out;
    }
};

TEST_F(DocumentDeletionTest, TextWithMemosCodingsAndACommentGoesAndComesBackInOneStep) {
    auto before = listedText(u"before");
    auto text = listedText(u"T", u"alpha beta gamma delta epsilon");
    auto after = listedText(u"after");
    auto m1 = listedMemo(text, u"first memo");
    auto m2 = listedMemo(text, u"second memo");
    auto x = code(u"X");
    auto y = code(u"Y");
    // A range is a start and a length: (0, 5) is "alpha", (6, 4) "beta", (11, 5) "gamma" and, for
    // the comment below, (17, 5) "delta". The code X is used twice, so its two codings have to
    // return as separate passages.
    coding(text, Range(0, 5), x);
    coding(text, Range(6, 4), y);
    coding(text, Range(11, 5), x);
    auto comment = PassageRegistry::create(text, Range(17, 5));
    PassageRegistry::insert(comment, false);
    // This memo belongs to the comment and not to the text. The deletion reaches it only through
    // the passage, one level further down than m1 and m2.
    auto commentMemo = listedMemo(comment, u"on the comment");

    const auto docsBefore = raw(documents());
    const auto passagesBefore = passagesOf(*text);
    ASSERT_EQ(passagesBefore.size(), 4u);
    const int textId = text->getId();
    const int m1Id = m1->getId();

    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{before.get(), after.get()}));
    EXPECT_TRUE(PassageRegistry::getPassages(text.get()).empty());
    EXPECT_TRUE(text->getMemos(Memoable::memosAndImpulses()).empty());
    EXPECT_EQ(DocumentRegistry::getIndex(commentMemo.get()), -1);

    CommandRegistry::undo(project);
    EXPECT_FALSE(CommandRegistry::canUndo(project)); // it was one step
    EXPECT_EQ(raw(documents()), docsBefore);
    EXPECT_EQ(text->getId(), textId);
    EXPECT_EQ(m1->getId(), m1Id);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{m1.get(), m2.get()}));
    EXPECT_EQ(passagesOf(*text), passagesBefore);
    EXPECT_EQ(memosOf(*comment), (std::vector<Memo*>{commentMemo.get()}));
    EXPECT_EQ(commentMemo->getOwner().lock(), std::static_pointer_cast<Memoable>(comment));

    CommandRegistry::redo(project);
    EXPECT_EQ(raw(documents()), (std::vector<Document*>{before.get(), after.get()}));
    EXPECT_TRUE(PassageRegistry::getPassages(text.get()).empty());
    // A second undo after the redo shows that the restored state can be deleted and restored
    // again.
    CommandRegistry::undo(project);
    EXPECT_EQ(raw(documents()), docsBefore);
    EXPECT_EQ(passagesOf(*text), passagesBefore);
}

TEST_F(DocumentDeletionTest, UndoAndRedoOfAnImpulsCreationBringBackItsStatusRanges) {
    auto text = listedText(u"T");
    auto* command =
        Command::execute(DocumentCommand::createNewImpulsCommand(text, u"the answer so far", {0}));
    // A pointer of the test's own, which keeps the prompt text alive and comparable while it is
    // undone.
    const auto impuls = command->getDocument();

    // The assistant marks the answer outside undo while it streams.
    auto status = MetaInfoRegistry::createAndInsertAIStatusMetaInfo(AIStatus::THINKING, project);
    auto ai = MetaInfoRegistry::createAndInsertAIMetaInfo(std::make_shared<LLM>(), project);
    auto anchor = MetaInfoRegistry::createAnchor(u"ref", project);
    // The ranges cover "the", "answer" and "so" with its following blank. They do not overlap, so
    // each is kept or dropped on its own account.
    auto statusRange = PassageRegistry::createMetaInfoRange(impuls, Range(0, 3), status);
    auto aiRange = PassageRegistry::createMetaInfoRange(impuls, Range(4, 6), ai);
    auto anchorRange = PassageRegistry::createMetaInfoRange(impuls, Range(11, 3), anchor);
    // Inserted directly into the registry, so the creation is still the only undo step and the
    // undo below takes back the whole text, ranges included.
    for (const auto& r : {statusRange, aiRange, anchorRange})
        PassageRegistry::insert(r, true);

    CommandRegistry::undo(project);
    EXPECT_EQ(indexOf(impuls), -1);
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(statusRange.get()));
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(aiRange.get()));

    CommandRegistry::redo(project);
    EXPECT_GE(indexOf(impuls), 0);
    EXPECT_EQ(memosOf(*text), (std::vector<Memo*>{static_cast<Memo*>(impuls.get())}));
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(statusRange.get()));
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(aiRange.get()));
    // Only the assistant's own ranges are kept for the redo.
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(anchorRange.get()));

    // A plain memo keeps nothing that way.
    auto* memoCommand = Command::execute(DocumentCommand::createNewMemoCommand(text, u"memo", {0}));
    // Uses the same status entry as the prompt text above, so the different outcome comes from the
    // kind of document and not from the mark.
    auto memoRange =
        PassageRegistry::createMetaInfoRange(memoCommand->getDocument(), Range(0, 2), status);
    PassageRegistry::insert(memoRange, true);
    CommandRegistry::undo(project);
    CommandRegistry::redo(project);
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(memoRange.get()));
}

} // namespace
