#include "media/MediaMatcher.h"

#include "commands/CommandRegistry.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "utils/Converter.h"

#include "common/other_locale.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program's list is the file dialogs' business; these tests need a few extensions only.
bool isMedia(const kastr& path) {
    const kastr lower = MediaFolderIndex::toComparableName(path);
    for (const kastr ext : {u".mp3", u".wav", u".mp4"})
        if (lower.size() >= ext.size() &&
            lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0)
            return true;
    return false;
}

void touch(const fs::path& path) {
    std::ofstream(path).put('x');
}

kastr k(const fs::path& path) {
    return Converter::stdPath2kastr(path);
}

class MediaMatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        folder = dir.path() / "media";
        elsewhere = dir.path() / "old";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
    }
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Text> text(const kastr& title, const kastr& media = {}) {
        auto made = DocumentRegistry::createText(title, u"content", {0}, project);
        DocumentRegistry::insert(made, -1, project, false);
        made->setMediaFile(media);
        return made;
    }
    // "title -> file name" for each match, in order.
    static std::vector<std::string> describe(const std::vector<MediaMatch>& matches) {
        std::vector<std::string> out;
        for (const auto& m : matches)
            out.push_back(Converter::kastr2str(m.text->getTitle()) + " -> " +
                          fs::path(Converter::kastr2str(m.mediaPath)).filename().string());
        return out;
    }
    std::vector<std::string> matchesIn(const fs::path& where,
                                       const std::shared_ptr<Text>& skip = nullptr) const {
        return describe(MediaMatcher::findMatches(where, project, skip, isMedia));
    }
    std::string saved() const { return KaProjectWriter::printProject(project); }
    void buildTable();

    katest::TempDir dir;
    fs::path folder;
    fs::path elsewhere;
    std::shared_ptr<Project> project;
};

// The folder and texts of the matching table: every rule of the lookup at once.
void MediaMatcherTest::buildTable() {
    for (const char* name : {"Interview 1.mp3", "interview 2.WAV", "int1.MP3", "a.mp3", "a.wav",
                             "Fallback.mp3", "dup.mp3", "Kept.mp3", "notes.txt"})
        touch(folder / name);
    fs::create_directories(folder / "sub");
    touch(folder / "sub" / "Interview 3.mp3"); // subfolders are not searched
    fs::create_directory(folder / "Folder.mp3");
    fs::create_symlink(folder / "gone.mp3", folder / "Dangling.mp3");
    touch(elsewhere / "Kept.mp3");

    text(u"Interview 1", u"");
    text(u"INTERVIEW 2", u"");
    text(u"Interview 3", u"");
    // A missing file matches by its name, whatever the title, also when written on Windows.
    text(u"Some title", k(elsewhere / "Int1.mp3"));
    text(u"Other title", u"C:\\old\\INT1.mp3");
    // Its media still works: never changed, though a file of its title lies in the folder.
    text(u"Kept", k(elsewhere / "Kept.mp3"));
    // Two files share the name without extension: no match.
    text(u"A", u"");
    // A missing file without a unique match falls back to the title.
    text(u"Fallback", k(elsewhere / "dup.wav"));
    text(u"notes", u"");    // not a media file
    text(u"Folder", u"");   // a folder of that name
    text(u"Dangling", u""); // a dangling link
}

const std::vector<std::string> kTableMatches = {
    "Interview 1 -> Interview 1.mp3", "INTERVIEW 2 -> interview 2.WAV", "Some title -> int1.MP3",
    "Other title -> int1.MP3", "Fallback -> Fallback.mp3"};

TEST_F(MediaMatcherTest, MatchingTable) {
    buildTable();
    EXPECT_EQ(matchesIn(folder), kTableMatches);
}

TEST_F(MediaMatcherTest, TheTextBeingAssignedIsSkipped) {
    touch(folder / "One.mp3");
    touch(folder / "Two.mp3");
    auto one = text(u"One");
    text(u"Two");
    EXPECT_EQ(matchesIn(folder, one), std::vector<std::string>{"Two -> Two.mp3"});
}

// Case mapping does not follow the process locale: under a Turkish locale "INTERVIEW 2" still
// matches "interview 2.WAV" (the locale's lower-casing would give a dotless i). The locale is
// made with localedef into a private folder and used in a child process.
TEST_F(MediaMatcherTest, MatchingTableUnderATurkishLocale) {
    const fs::path locales = dir.path() / "locales";
    ASSERT_TRUE(katest::makeTurkishLocale(locales));
    buildTable();
    const auto received = katest::outputInLocale(locales, "tr_TR.UTF-8", [this] {
        const bool turkish = setlocale(LC_ALL, "") != nullptr && towlower(L'I') != L'i';
        std::string out = turkish ? "" : "locale not switched\n";
        for (const auto& line : matchesIn(folder))
            out += line + "\n";
        return out;
    });
    std::string expected;
    for (const auto& line : kTableMatches)
        expected += line + "\n";
    EXPECT_EQ(received, expected);
}

TEST_F(MediaMatcherTest, BadFoldersAndInputs) {
    text(u"Interview 1");
    touch(folder / "Interview 1.mp3");
    touch(dir.path() / "plain.mp3");
    EXPECT_TRUE(matchesIn(dir.path() / "missing").empty());
    EXPECT_TRUE(matchesIn(dir.path() / "plain.mp3").empty()); // a file, no folder
    EXPECT_TRUE(MediaMatcher::findMatches(folder, nullptr, nullptr, isMedia).empty());

    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    touch(locked / "Interview 1.mp3");
    fs::permissions(locked, fs::perms::none);
    if (::access(locked.c_str(), R_OK) != 0) { // root reads it all the same
        EXPECT_TRUE(matchesIn(locked).empty());
    }
    fs::permissions(locked, fs::perms::owner_all);

    // A name that is not UTF-8 cannot be stored in a project: skipped.
    touch(folder / "\xff\xfe.mp3");
    // Names that differ only in their normalisation are not the same name.
    touch(folder / "Caf\xc3\xa9.mp3"); // precomposed e-acute
    text(u"Cafe\u0301");               // e and a combining accent
    // A title of 10,000 characters finds nothing and breaks nothing.
    text(kastr(10000, u'x'));
    EXPECT_EQ(matchesIn(folder), std::vector<std::string>{"Interview 1 -> Interview 1.mp3"});

    // A project without texts.
    auto empty = ProjectRegistry::create();
    EXPECT_TRUE(MediaMatcher::findMatches(folder, empty, nullptr, isMedia).empty());
    ProjectRegistry::remove(empty);
}

struct MediaEvents : DocumentRegistryObserver {
    void afterUpdateDocument(const DocumentChangeEvent& event) override {
        if (event.getProperty() == DocumentProperty::MEDIA)
            changed.push_back(event.getDocument());
    }
    std::vector<Document*> changed;
};

TEST_F(MediaMatcherTest, AssignmentIsOneUndoStepWithTheChosenFileFirst) {
    touch(folder / "Chosen.mp3");
    touch(folder / "Interview 1.mp3");
    touch(folder / "Interview 2.mp3");
    auto chosen = text(u"Chosen");
    auto first = text(u"Interview 1");
    auto second = text(u"Interview 2");
    const std::string before = saved();
    MediaEvents events;
    const auto registration = DocumentRegistry::enregisterObserver(&events, false);

    int asked = 0;
    const auto assigned = MediaMatcher::assignMedia(chosen, k(folder / "Chosen.mp3"), isMedia, {},
                                                    [&] { return ++asked, true; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(describe(assigned), (std::vector<std::string>{"Interview 1 -> Interview 1.mp3",
                                                            "Interview 2 -> Interview 2.mp3"}));
    EXPECT_EQ(events.changed, (std::vector<Document*>{chosen.get(), first.get(), second.get()}));
    EXPECT_EQ(first->getMediaFile(), k(folder / "Interview 1.mp3"));
    const std::string after = saved();

    CommandRegistry::undo(project); // one step takes all three back
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(chosen->getMediaFile().empty());
    CommandRegistry::redo(project);
    EXPECT_EQ(saved(), after);
    EXPECT_FALSE(CommandRegistry::canRedo(project));
    CommandRegistry::undo(project);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
}

TEST_F(MediaMatcherTest, AnswersAndRememberedAnswers) {
    touch(folder / "Chosen.mp3");
    touch(folder / "Other.mp3");
    auto chosen = text(u"Chosen");
    auto other = text(u"Other");
    const kastr path = k(folder / "Chosen.mp3");
    int asked = 0;
    const auto ask = [&](bool answer) { return [&asked, answer] { return ++asked, answer; }; };
    const auto reset = [&] {
        CommandRegistry::undo(project);
        ASSERT_TRUE(other->getMediaFile().empty());
    };

    // "Skip" assigns only the chosen file.
    EXPECT_TRUE(MediaMatcher::assignMedia(chosen, path, isMedia, {}, ask(false)).empty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chosen->getMediaFile(), path);
    EXPECT_TRUE(other->getMediaFile().empty());
    reset();

    // A remembered "Skip" never reads the folder.
    const std::size_t scans = MediaFolderIndex::buildCount();
    EXPECT_TRUE(MediaMatcher::assignMedia(chosen, path, isMedia, wxID_NO, ask(true)).empty());
    EXPECT_EQ(MediaFolderIndex::buildCount(), scans);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chosen->getMediaFile(), path);
    reset();

    // A remembered "Assign" assigns without asking.
    EXPECT_EQ(
        MediaMatcher::assignMedia(chosen, path, isMedia, MediaMatcher::ASSIGN_ANSWER, ask(false))
            .size(),
        1u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(other->getMediaFile(), k(folder / "Other.mp3"));
    reset();

    // No matches: nothing is asked.
    fs::remove(folder / "Other.mp3");
    EXPECT_TRUE(MediaMatcher::assignMedia(chosen, path, isMedia, {}, ask(true)).empty());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chosen->getMediaFile(), path);

    // A chosen file in a folder that cannot be read is still assigned; a null text does nothing.
    const kastr lost = k(dir.path() / "missing" / "x.mp3");
    MediaMatcher::assignMedia(chosen, lost, isMedia, {}, ask(true));
    EXPECT_EQ(chosen->getMediaFile(), lost);
    EXPECT_TRUE(MediaMatcher::assignMedia(nullptr, path, isMedia, {}, ask(true)).empty());
    EXPECT_EQ(asked, 1);
}

} // namespace
