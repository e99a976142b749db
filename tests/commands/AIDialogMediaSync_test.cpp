// The media file kept equal between a source text and the AI dialog originals copied from it,
// and what the user's undo and redo make of it.
#include "commands/AIDialogMediaSyncController.h"

#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/MetaInfoCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class AIDialogMediaSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        source = addText(u"Interview", u"Hello world, this is a text about media");
        source->setMediaFile(u"/media/a.mp3");
        first = addDialog(u"About hello", source, Range(0, 5));
        second = addDialog(u"About world", source, Range(6, 5));
        stack()->cleanUp();
    }
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Text> addText(const kastr& title, const kastr& content) {
        auto text = DocumentRegistry::createText(title, content, {0}, project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    std::shared_ptr<AIDialog> addDialog(const kastr& name, const std::shared_ptr<Text>& text,
                                        const Range& range) {
        AIDialogCommand::executeNewAIDialog(name, project, text, range, -1);
        return AIDialogRegistry::registeredItems(project).back();
    }
    std::shared_ptr<CommandStack> stack() const {
        return CommandRegistry::findCommandStack(project).value_or(nullptr);
    }
    void setMedia(const std::shared_ptr<Document>& document, const kastr& media) {
        auto command = DocumentCommand::createSetMediaCommand(document, media);
        command->setProject(project);
        Command::execute(std::move(command));
    }
    std::vector<kastr> media() const {
        return {source->getMediaFile(), first->getOriginal()->getMediaFile(),
                second->getOriginal()->getMediaFile()};
    }

    AIDialogMediaSyncController sync;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> source;
    std::shared_ptr<AIDialog> first;
    std::shared_ptr<AIDialog> second;
};

using Media = std::vector<kastr>;

TEST_F(AIDialogMediaSyncTest, TheGroupFollowsAChangeOfAnyMemberAsOneUndoStep) {
    ASSERT_EQ(media(), Media({u"/media/a.mp3", u"/media/a.mp3", u"/media/a.mp3"}));
    struct Case {
        const char* changed;
        std::shared_ptr<Text> text;
    };
    for (const Case& c : {Case{"source", source}, Case{"first original", first->getOriginal()},
                          Case{"second original", second->getOriginal()}}) {
        SCOPED_TRACE(c.changed);
        const kastr path = u"/media/" + Converter::str2kastr(c.changed) + u".wav";
        setMedia(c.text, path);
        EXPECT_EQ(media(), Media({path, path, path}));
        // One step: the user's change and its followers go back and come again together.
        CommandRegistry::undo(project);
        EXPECT_EQ(media(), Media({u"/media/a.mp3", u"/media/a.mp3", u"/media/a.mp3"}));
        EXPECT_FALSE(CommandRegistry::canUndo(project));
        CommandRegistry::redo(project);
        EXPECT_EQ(media(), Media({path, path, path}));
        EXPECT_FALSE(CommandRegistry::canRedo(project));
        CommandRegistry::undo(project);
        // The undo left the redo of the step in place (a fresh command would have cut it).
        EXPECT_TRUE(CommandRegistry::canRedo(project));
        stack()->cleanUp();
    }
}

TEST_F(AIDialogMediaSyncTest, TextsOutsideAGroupChangeAlone) {
    const auto unrelated = addText(u"Other", u"Nothing was copied from this text");
    setMedia(unrelated, u"/media/other.mp3");
    EXPECT_EQ(media(), Media({u"/media/a.mp3", u"/media/a.mp3", u"/media/a.mp3"}));
    EXPECT_EQ(unrelated->getMediaFile(), u"/media/other.mp3");

    // The dialog texts never take part, though they sit beside an anchored original.
    setMedia(first->getDialogText(), u"/media/dialog.mp3");
    EXPECT_EQ(media(), Media({u"/media/a.mp3", u"/media/a.mp3", u"/media/a.mp3"}));

    EXPECT_FALSE(sync.resolveLinkedGroup(unrelated));
    EXPECT_FALSE(sync.resolveLinkedGroup(first->getDialogText()));
    const auto group = sync.resolveLinkedGroup(second->getOriginal());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->source, source);
    EXPECT_EQ(group->originals,
              (std::vector<std::shared_ptr<Text>>{first->getOriginal(), second->getOriginal()}));
    EXPECT_EQ(sync.collectTargets(second->getOriginal(), *group),
              (std::vector<std::shared_ptr<Text>>{source, first->getOriginal()}));
}

TEST_F(AIDialogMediaSyncTest, FollowersThatHaveThePathAlreadyGetNoCommand) {
    first->getOriginal()->setMediaFile(u"/media/b.mp3");
    second->getOriginal()->setMediaFile(u"/media/b.mp3");
    const std::size_t before = stack()->getUndoCount();
    setMedia(source, u"/media/b.mp3");
    EXPECT_EQ(stack()->getUndoCount(), before + 1);
    CommandRegistry::undo(project);
    // Only the source's own change was recorded, so only it goes back.
    EXPECT_EQ(media(), Media({u"/media/a.mp3", u"/media/b.mp3", u"/media/b.mp3"}));
}

// A deleted dialog stays in the history with its anchors, so its original keeps following and
// comes back with the source's media when the deletion is undone and redone around it.
TEST_F(AIDialogMediaSyncTest, ADeletedDialogComesBackWithTheSourcesMedia) {
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(first));
    ASSERT_EQ(AIDialogRegistry::registeredItems(project).size(), 1u);
    setMedia(source, u"/media/c.mp3");
    EXPECT_EQ(media(), Media({u"/media/c.mp3", u"/media/c.mp3", u"/media/c.mp3"}));
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    ASSERT_EQ(AIDialogRegistry::registeredItems(project).size(), 2u);
    EXPECT_EQ(media(), Media({u"/media/a.mp3", u"/media/a.mp3", u"/media/a.mp3"}));
    CommandRegistry::redo(project);
    CommandRegistry::redo(project);
    EXPECT_EQ(media(), Media({u"/media/c.mp3", u"/media/c.mp3", u"/media/c.mp3"}));
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    EXPECT_EQ(media(), Media({u"/media/a.mp3", u"/media/a.mp3", u"/media/a.mp3"}));
}

// Originals copied from something else than a plain text: a memo, another dialog's text. They
// have no group, so neither they nor what they were copied from follow each other.
TEST_F(AIDialogMediaSyncTest, OriginalsAnchoredOutsidePlainTextsHaveNoGroup) {
    Command::execute(DocumentCommand::createNewMemoCommand(source, -1));
    const auto memo = source->getMemos().back();
    memo->setContent(u"A memo about the interview", {0});
    AIDialogCommand::executeNewAIDialog(u"About the memo", project, -1);
    const auto fromMemo = AIDialogRegistry::registeredItems(project).back();
    fromMemo->getOriginal()->setContent(u"A memo", {0});
    ASSERT_TRUE(
        MetaInfoCommand::executeNewAnchor(fromMemo->getOriginal(), Range(0, 6), memo, Range(0, 6)));
    first->getDialogText()->setContent(u"Question and answer", {0});
    const auto fromDialog = addDialog(u"About a dialog", first->getDialogText(), Range(0, 8));

    for (const auto& dialog : {fromMemo, fromDialog}) {
        SCOPED_TRACE(Converter::kastr2str(dialog->getName()));
        ASSERT_FALSE(PassageRegistry::getMetaInfoRanges(dialog->getOriginal().get()).empty());
        EXPECT_FALSE(sync.resolveLinkedGroup(dialog->getOriginal()));
        const std::size_t before = stack()->getUndoCount();
        setMedia(dialog->getOriginal(), u"/media/elsewhere.mp3");
        EXPECT_EQ(stack()->getUndoCount(), before + 1);
        EXPECT_EQ(media(), Media({u"/media/a.mp3", u"/media/a.mp3", u"/media/a.mp3"}));
        EXPECT_EQ(first->getDialogText()->getMediaFile(), u"");
    }
    // The memo's anchor does not make the source's group bigger either.
    const auto group = sync.resolveLinkedGroup(source);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->originals.size(), 2u);
}

// Paths are compared and handed on as they are: blanks, quotes and letters beyond ASCII.
TEST_F(AIDialogMediaSyncTest, APathIsHandedOnAsItIs) {
    const kastr path = u"/home/Zoë/Aufnahmen \"Gruppe 2\"/Gespräch '3'.m4a";
    setMedia(second->getOriginal(), path);
    EXPECT_EQ(media(), Media({path, path, path}));
    setMedia(source, u"");
    EXPECT_EQ(media(), Media({u"", u"", u""}));
}

// Only the projects in use are followed: a project that is loading, or one not active, may
// change media freely (its file says what the texts hold).
TEST_F(AIDialogMediaSyncTest, ProjectsNotInUseAreLeftAlone) {
    const auto other = ProjectRegistry::create();
    Project::setActiveProject(other);
    setMedia(source, u"/media/inactive.mp3");
    EXPECT_EQ(media(), Media({u"/media/inactive.mp3", u"/media/a.mp3", u"/media/a.mp3"}));
    Project::setActiveProject(project);
    ProjectRegistry::remove(other);
}

} // namespace
