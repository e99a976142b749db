/*
 * Tests how a transcript's media file is checked and, when it is missing, replaced. The fixture
 * sets up an active project with one text, a stub that answers the questions and a chooser that
 * stands in for the file dialog. Each test sets the state of the media file and the answers, calls
 * checkAndAskForMedia and then looks at the questions asked, the folder the chooser started in and
 * the path the text ends up with.
 */
#include "filedialogs/Files.h"

#include "commands/CommandRegistry.h"
#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ScriptedMessages : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        // The file's name is marked as the user's text; the box shows it as typed.
        asked.push_back(plainMessageText(message.text));
        return answer;
    }
    // Offers no suppressed answer, so the scripted one decides.
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    int answer = wxID_NO;
    std::vector<wxString> asked;
};

/// A text of an active project, the scripted answers installed, and a chooser that records
/// the folder it was started in and returns `chosen`.
class MediaCheckTest : public ::testing::Test {
protected:
    // The earlier message handler is kept so that TearDown can put it back. The project must exist
    // before the text, which is created for it and inserted into it.
    void SetUp() override {
        previous = UserMessages::install(&messages);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = DocumentRegistry::createText(u"Interview", project);
        DocumentRegistry::insert(text, -1, project, false);
    }
    // The stub is a member and dies with the fixture, so the earlier handler has to be back in
    // place before that.
    void TearDown() override {
        UserMessages::install(previous);
        ProjectRegistry::remove(project);
    }
    // The lambda reads chosen when it is called, not when it is made, and holds a pointer to the
    // fixture, so it must not outlive the test.
    Files::MediaChooser chooser() {
        return [this](wxWindow*, const wxString& folder) {
            startFolders.push_back(folder);
            return chosen;
        };
    }
    kastr path(const std::string& name) const {
        return Converter::str2kastr((dir / name).string());
    }

    katest::TempDir dir;
    ScriptedMessages messages;
    UserMessages* previous = nullptr;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    // Left empty it means that the user cancelled the chooser.
    wxString chosen;
    std::vector<wxString> startFolders;
};

TEST_F(MediaCheckTest, ReadableMediaAsksNothing) {
    katest::writeFile(dir / "talk.mp3", "data");
    text->setMediaFile(path("talk.mp3"));
    EXPECT_TRUE(Files::checkAndAskForMedia(nullptr, text, chooser()));
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(startFolders.empty());
}

// The file is never written, so its path leads nowhere. The question shows gone.mp3 without the
// folder, and after No the chooser is not opened and the old path stays.
TEST_F(MediaCheckTest, DeletedMediaIsNamedWithoutItsFolderAndNoKeepsIt) {
    text->setMediaFile(path("gone.mp3"));
    messages.answer = wxID_NO;
    EXPECT_FALSE(Files::checkAndAskForMedia(nullptr, text, chooser()));
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0], "The media file gone.mp3 is no longer at its location; it may "
                                 "have been moved. Would you like to assign a different media "
                                 "file?");
    EXPECT_TRUE(startFolders.empty());
    EXPECT_EQ(text->getMediaFile(), path("gone.mp3"));
}

TEST_F(MediaCheckTest, ChosenFileIsAssignedByAnUndoableCommand) {
    text->setMediaFile(path("gone.mp3"));
    katest::writeFile(dir / "new.wav", "data");
    messages.answer = wxID_YES;
    chosen = Converter::kastr2wxstr(path("new.wav"));

    EXPECT_TRUE(Files::checkAndAskForMedia(nullptr, text, chooser()));
    EXPECT_EQ(text->getMediaFile(), path("new.wav"));
    // The chooser opens once, in the folder where the missing file used to be, as a moved file is
    // often near it.
    ASSERT_EQ(startFolders.size(), 1u);
    EXPECT_EQ(startFolders[0], Converter::stdPath2wxstr(dir.path()));

    // One undo brings back the old path, although it still leads to no file.
    CommandRegistry::undo(project);
    EXPECT_EQ(text->getMediaFile(), path("gone.mp3"));
}

// Yes to the question is not enough: chosen is empty here, so nothing is assigned, the result is
// false and no undo step is left behind.
TEST_F(MediaCheckTest, NoMediaYetAsksToAssignAndCancelKeepsNone) {
    messages.answer = wxID_YES;
    EXPECT_FALSE(Files::checkAndAskForMedia(nullptr, text, chooser()));
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0],
              "This transcript doesn't have a media file yet. Would you like to assign one now?");
    ASSERT_EQ(startFolders.size(), 1u);
    EXPECT_TRUE(startFolders[0].empty()); // the chooser falls back to the last folder
    EXPECT_TRUE(text->getMediaFile().empty());
    EXPECT_FALSE(CommandRegistry::canUndo(project));
}

// The answer is Yes and a path is ready, so neither a refusal nor a cancelled chooser can explain
// the false result; it is the type of the provider that counts. A null provider also gives false.
TEST_F(MediaCheckTest, AProviderThatIsNotATextGetsNothing) {
    class Player : public MediaProvider {};
    auto player = std::make_shared<Player>();
    messages.answer = wxID_YES;
    chosen = Converter::kastr2wxstr(path("x.mp3"));
    EXPECT_FALSE(Files::checkAndAskForMedia(nullptr, player, chooser()));
    EXPECT_TRUE(player->getMedia().isEmpty());
    EXPECT_FALSE(Files::checkAndAskForMedia(nullptr, nullptr, chooser()));
}

} // namespace
