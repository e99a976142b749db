/*
 * Runs the commands that create, delete, move, rename and insert AI dialogs against a real project
 * and checks the registries after execute, undo and redo. A test first puts dialogs, persons or
 * groups straight into the registries, which leaves nothing to undo, and then runs the command
 * under test. Where canUndo is false after a single undo, the command was therefore exactly one
 * step. Results are read back through the registries and through object pointers held across undo
 * and redo, so a copy in place of the original object would fail the comparison.
 */
#include "CommandTestSupport.h"

#include "commands/AIDialogCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupRegistryUpdater.h"
#include "commands/PassageCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

using namespace cmdtest;

namespace {

class AIDialogCommandTest : public CommandFixture {
protected:
    // The base set-up has to come first, because the text is created in and inserted into project,
    // which this class does not set itself.
    void SetUp() override {
        CommandFixture::SetUp();
        text = DocumentRegistry::createText(u"Interview", u"Hello world, this is a text", {0},
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        text->setMediaFile(u"/media/a.mp3");
    }

    // Returns a new list on each call, so a test must call it again after execute, undo or redo to
    // see the change.
    std::vector<std::shared_ptr<AIDialog>> dialogs() const {
        return AIDialogRegistry::registeredItems(project);
    }
    // Appends a dialog without recording an undo step; tests rely on this when they expect canUndo
    // to be false after undoing their one command.
    std::shared_ptr<AIDialog> addDialog(const kastr& name) {
        return AIDialogRegistry::create(name, project, -1, false);
    }

    std::shared_ptr<Text> text;
};

TEST_F(AIDialogCommandTest, NewDialogForAPassageIsOneUndoStep) {
    addDialog(u"Earlier");
    AIDialogCommand::executeNewAIDialog(u"About hello", project, text, Range(0, 5), -1);
    ASSERT_EQ(dialogs().size(), 2u);
    const auto dialog = dialogs().back();
    EXPECT_EQ(dialog->getName(), u"About hello");
    EXPECT_EQ(dialog->getUserName(), u"Du");
    EXPECT_EQ(dialog->getOriginal()->getContent(), u"Hello");
    EXPECT_EQ(dialog->getOriginal()->getMediaFile(), u"/media/a.mp3");
    // Looks the anchor up afresh on each call, since undo takes it off the text and redo puts it
    // back. It yields null unless the text has exactly one range, so a missing anchor and a
    // duplicate both fail the check.
    const auto anchorOf = [&]() -> std::shared_ptr<AnchorMetaInfo> {
        const auto ranges = PassageRegistry::getMetaInfoRanges(text.get());
        return ranges.size() == 1u
                   ? std::dynamic_pointer_cast<AnchorMetaInfo>(ranges[0]->getMetaInfo())
                   : nullptr;
    };
    const auto anchor = anchorOf();
    ASSERT_TRUE(anchor);
    // The direction matters: the anchor runs from the dialog's copy to the passage in the text.
    // Both ranges are (0, 5) because the copy is \"Hello\" and the passage also starts at 0.
    EXPECT_TRUE(anchor->isFromSrc(dialog->getOriginal().get(), Range(0, 5)));
    EXPECT_TRUE(anchor->isFromDst(text.get(), Range(0, 5)));

    CommandRegistry::undo(project);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    // The dialog is out of the registry here but still held by this test, so its original can show
    // that the media path was taken back as well.
    EXPECT_EQ(dialog->getOriginal()->getMediaFile(), u"");
    EXPECT_TRUE(PassageRegistry::getMetaInfoRanges(text.get()).empty());
    // Both ends of the anchor must be gone, not just the one on the text.
    EXPECT_TRUE(PassageRegistry::getMetaInfoRanges(dialog->getOriginal().get()).empty());

    CommandRegistry::redo(project);
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs().back(), dialog); // the very same object
    EXPECT_EQ(dialog->getOriginal()->getMediaFile(), u"/media/a.mp3");
    EXPECT_TRUE(anchorOf());
}

// A passage with speakers and timestamps becomes a source that holds what the new dialog's
// preview shows: whole speaker turns with the speakers' names and the times, no marker of the
// text; the anchor covers the whole source.
TEST_F(AIDialogCommandTest, ANewDialogsSourceHoldsItsPreviewWithoutMarkers) {
    // Two turns: the first takes positions 0 to 14 including the paragraph separator, the second
    // 15 to 27. The speaker ranges (0, 15) and (15, 13) and the timestamp positions 1 and 16
    // depend on this layout.
    const kastr content = u"\uF476\uF475 Hello there\u2029\uF476\uF475 Yes, hello";
    auto spoken = DocumentRegistry::createText(u"Spoken", content,
                                               Document::computeParaStarts(content), project);
    DocumentRegistry::insert(spoken, -1, project, false);
    spoken->insertTimestamp(1, 1000);
    spoken->insertTimestamp(16, 62000);
    const auto addSpeaker = [&](const kastr& name, const Range& range) {
        auto person = std::make_shared<Person>(name, spoken, project);
        PersonRegistry::insert(person, spoken, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(spoken, range, info), false);
    };
    addSpeaker(u"Anna", Range(0, 15));
    addSpeaker(u"Ben", Range(15, 13));
    struct Case {
        const char* name;
        Range range;
    };
    // Each range touches the first turn, which is why \"Anna: \" is expected every time. Range(4,
    // 5) starts in the middle of \"Hello\" and must still bring in the whole turn with its name.
    for (const Case& c :
         {Case{"inside the first turn", Range(4, 5)}, Case{"over both turns", Range(2, 20)},
          Case{"the whole text", Range(0, int(content.size()))}}) {
        SCOPED_TRACE(c.name);
        AIDialogCommand::executeNewAIDialog(u"D", project, spoken, c.range, -1);
        const auto original = dialogs().back()->getOriginal();
        ASSERT_TRUE(original);
        const kastr preview = AIDialog::buildOriginalPreviewPlainContent(spoken, c.range);
        EXPECT_EQ(original->getContent(), preview);
        // The comparison with the preview alone would pass if both held markers, so their absence
        // is checked separately.
        EXPECT_EQ(original->getContent().find_first_of(u"\uF475\uF476"), kastr::npos);
        EXPECT_NE(original->getContent().find(u"Anna: "), kastr::npos);
        const auto ranges = PassageRegistry::getMetaInfoRanges(original.get());
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0]->getRange(), Range(0, original->getContentLength()));
    }
}

// The reference line of the analysed passage follows the anchor to the source text; once the
// source passage or the whole text is gone it names the text as recorded, and undo brings the
// first form back.
TEST_F(AIDialogCommandTest, OriginalNamesItsSourcePassageUntilTheSourceIsGone) {
    // The reference lines compared below are UI texts, so tables and language must be set before
    // the first one is requested.
    registerUiTextTables();
    Inits::setLanguage();
    auto notes =
        DocumentRegistry::createText(u"Notes 50%s", u"one\u2029two\u2029three", {0, 4, 8}, project);
    DocumentRegistry::insert(notes, -1, project, false);
    // Range(4, 9) covers positions 4 to 12, \"two\", the separator and \"three\", hence paragraphs
    // 2 to 3. The %s in the title must come out literally in both forms.
    AIDialogCommand::executeNewAIDialog(u"D", project, notes, Range(4, 9), -1);
    const auto original = dialogs().back()->getOriginal();
    ASSERT_EQ(original->getContent(), u"two\u2029three");
    const kastr live = u"Text excerpt from text Notes 50%s, Paragraph 2 - 3";
    const kastr gone = u"Text excerpt from deleted text Notes 50%s";
    const Range whole(0, original->getContentLength());
    EXPECT_EQ(original->getReferenceString(whole), live);
    EXPECT_EQ(original->getReferenceString(Range(0, 3)), live); // the passage, not the part
    EXPECT_EQ(original->getReferenceString(Range::NULL_RANGE), u"");

    const auto ranges = PassageRegistry::getMetaInfoRanges(notes.get());
    ASSERT_EQ(ranges.size(), 1u);
    // The first way to lose the source: the passage goes while the text stays. Deleting the whole
    // text further down must give the same wording.
    PassageCommand::executeDeletePassage(ranges[0]);
    EXPECT_EQ(original->getReferenceString(whole), gone);
    CommandRegistry::undo(project);
    EXPECT_EQ(original->getReferenceString(whole), live);

    Command::execute(DocumentCommand::createDeleteDocumentCommand(notes));
    EXPECT_EQ(original->getReferenceString(whole), gone);
    CommandRegistry::undo(project);
    EXPECT_EQ(original->getReferenceString(whole), live);

    // A dialog started without a passage has no anchor: the paragraphs of its own copy.
    const auto loose = addDialog(u"Loose")->getOriginal();
    // Paragraphs start at 0 and 2, so Range(2, 1) is the \"b\" in the second one.
    loose->setContent(u"a\u2029b", {0, 2});
    EXPECT_EQ(loose->getReferenceString(Range(2, 1)), u"Paragraph 2");
}

// The dialog's speaker name and the person of the same name in its dialog text change together and
// return together. The other person, \"AI\", keeps its name.
TEST_F(AIDialogCommandTest, RenamingTheSpeakerRenamesTheUsersPersonInOneStep) {
    auto dialog = addDialog(u"D");
    dialog->setSpeakerName(u"Du");
    auto user = std::make_shared<Person>(u"Du", dialog->getDialogText(), project);
    auto assistant = std::make_shared<Person>(u"AI", dialog->getDialogText(), project);
    PersonRegistry::insert(assistant, dialog->getDialogText(), -1, false);
    PersonRegistry::insert(user, dialog->getDialogText(), -1, false);
    ASSERT_FALSE(CommandRegistry::canUndo(project));

    AIDialogCommand::executeRenameSpeaker(dialog, u"Ich");
    EXPECT_EQ(dialog->getUserName(), u"Ich");
    EXPECT_EQ(user->getName(), u"Ich");
    EXPECT_EQ(assistant->getName(), u"AI");

    CommandRegistry::undo(project);
    EXPECT_EQ(dialog->getUserName(), u"Du");
    EXPECT_EQ(user->getName(), u"Du");
    EXPECT_FALSE(CommandRegistry::canUndo(project));

    AIDialogCommand::executeRenameSpeaker(dialog, u"Du"); // unchanged: no step
    EXPECT_FALSE(CommandRegistry::canUndo(project));
}

TEST_F(AIDialogCommandTest, SameMediaFileNeedsNoMediaStep) {
    // With no path on the text, the new original already has the same empty value. A single undo
    // must then remove the dialog, with no media step in between.
    text->setMediaFile(u"");
    AIDialogCommand::executeNewAIDialog(u"D", project, text, Range(0, 5), -1);
    EXPECT_EQ(dialogs().back()->getOriginal()->getMediaFile(), u"");
    CommandRegistry::undo(project);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(AIDialogCommandTest, NewCommandRedoBringsBackTheSameDialogAtTheEnd) {
    Command::execute(AIDialogCommand::createNewAIDialogCommand(project, -1));
    const auto dialog = dialogs().back();
    EXPECT_EQ(dialog->getUserName(), u"Du");
    // Added while the new dialog is listed, so the order is new, Later. After undo and redo it is
    // Later, new: redo appends instead of returning to the old index.
    addDialog(u"Later");
    CommandRegistry::undo(project);
    EXPECT_EQ(dialogs().size(), 1u);
    CommandRegistry::redo(project);
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs().back(), dialog);
}

TEST_F(AIDialogCommandTest, DeletedDialogComesBackInPlaceWithItsMemos) {
    auto a = addDialog(u"A"), b = addDialog(u"B"), c = addDialog(u"C");
    auto memo = DocumentRegistry::createMemo(b, u"note", {0});
    DocumentRegistry::insert(memo, -1, project, false);
    // The memo is tied in twice, registered as a document and attached to the dialog. Deletion
    // must release both ties and undo must restore both.
    b->insertMemo(memo, -1);

    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(b));
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{a, c}));
    EXPECT_FALSE(b->hasMemos());
    // An index of -1 means the memo is no longer registered.
    EXPECT_EQ(DocumentRegistry::getIndex(memo.get()), -1);

    CommandRegistry::undo(project);
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{a, b, c}));
    // The size is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(b->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    EXPECT_EQ(b->getMemos(Memoable::memosAndImpulses()).front(), memo);
    EXPECT_GE(DocumentRegistry::getIndex(memo.get()), 0);

    CommandRegistry::redo(project);
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{a, c}));
}

TEST_F(AIDialogCommandTest, DeletionLeavesEveryGroupAndUndoRestoresTheMemberIndex) {
    // The result is dropped; the call makes sure the updater exists before the groups and the
    // deletion.
    GroupRegistryUpdater::getInstance();
    auto a = addDialog(u"A"), b = addDialog(u"B");
    auto g1 = GroupRegistry::create(u"G1", project, -1, false);
    auto g2 = GroupRegistry::create(u"G2", project, -1, false);
    // b sits in the middle of g1 (a, b, text) and at the end of g2 (text, b). Putting it back at
    // the end would satisfy g2 but turn g1 into a, text, b.
    g1->add(a);
    g1->add(b);
    g1->add(text);
    g2->add(text);
    g2->add(b);
    // Locks the group's weak references into plain pointers, so that two snapshots can be compared
    // for both members and order.
    const auto members = [](const std::shared_ptr<Group>& g) {
        std::vector<std::shared_ptr<Groupable>> out;
        for (const auto& m : g->getMember())
            out.push_back(m.lock());
        return out;
    };
    const auto before1 = members(g1), before2 = members(g2);

    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(b));
    EXPECT_FALSE(g1->contains(b.get()));
    EXPECT_FALSE(g2->contains(b.get()));

    CommandRegistry::undo(project); // one step
    EXPECT_EQ(members(g1), before1);
    EXPECT_EQ(members(g2), before2);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
}

TEST_F(AIDialogCommandTest, MoveRenameAndSpeakerNameAreUndone) {
    auto a = addDialog(u"A"), b = addDialog(u"B"), c = addDialog(u"C");
    // The second argument is the dialog to move in front of: c before a gives c, a, b. With
    // nullptr, as below, the dialog goes to the end.
    Command::execute(AIDialogCommand::createMoveAIDialogCommand(c, a));
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{c, a, b}));
    CommandRegistry::undo(project);
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{a, b, c}));

    Command::execute(AIDialogCommand::createMoveAIDialogCommand(a, nullptr));
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{b, c, a}));
    CommandRegistry::undo(project);
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{a, b, c}));

    Command::execute(AIDialogCommand::createRenameAIDialogCommand(b, u"Renamed"));
    Command::execute(AIDialogCommand::createChangeSpeakerNameAIDialogCommand(b, u"Ich"));
    EXPECT_EQ(b->getName(), u"Renamed");
    EXPECT_EQ(b->getUserName(), u"Ich");
    // Rename and speaker name were two commands, so they come back one at a time, last first. The
    // speaker name returns to empty because addDialog sets none.
    CommandRegistry::undo(project);
    EXPECT_EQ(b->getUserName(), u"");
    CommandRegistry::undo(project);
    EXPECT_EQ(b->getName(), u"B");
}

TEST_F(AIDialogCommandTest, InsertOfAListedDialogChangesNothing) {
    auto a = addDialog(u"A"), b = addDialog(u"B");
    // Index 5 lies beyond the two entries, and a is already listed. The order must stay a, b, with
    // no second entry and no move to the end.
    Command::execute(AIDialogCommand::createInsertAIDialogCommand(a, 5));
    EXPECT_EQ(dialogs(), (std::vector<std::shared_ptr<AIDialog>>{a, b}));
}

} // namespace
