// Reading the four older project formats: each fixture loads with the repairs (speakers from
// designators, superfluous markers, overlapping passages merged), gets its format hint, and is
// saved in the current format without loss.
#include "import/KaProjectLoader.h"

#include "ProjectDump.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "filekinds/ProjectFormatHint.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const auto kOlderFormatsPlainMemo = TypeFilter<DataItemType>::exact(DataItemType::Memo);

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(KA_TEST_DATA_DIR) / "xml" / name;
}

using Turns = std::vector<std::pair<kastr, Range>>;
using Codings = std::vector<std::pair<kastr, Range>>;

Turns turns(const std::shared_ptr<Text>& text) {
    Turns result;
    for (const auto& [person, range] : PersonRegistry::getPersonTextRanges(text.get()))
        result.emplace_back(person ? person->getName() : u"?", range);
    return result;
}

Codings codings(const std::shared_ptr<Document>& document) {
    Codings result;
    for (const auto& c : PassageRegistry::getCodings(document.get()))
        result.emplace_back(c->getCode()->getName(), c->getRange());
    return result;
}

std::vector<kastr> memoContents(const Memoable& owner,
                                const TypeFilter<DataItemType>& filter = {}) {
    std::vector<kastr> result;
    for (const auto& m : owner.getMemos(filter))
        result.push_back(m->getContent());
    return result;
}

std::vector<kastr> names(const std::vector<std::shared_ptr<Person>>& persons) {
    std::vector<kastr> result;
    for (const auto& p : persons)
        result.push_back(p->getName());
    return result;
}

/// The dump with its list of meta information sorted: the file lists them by kind, while the
/// repairs of a load may leave them in another order in the registry.
std::string withSortedMetaInfos(std::string dump) {
    const std::string head = "\n  \"metaInfos\": [\n";
    const auto begin = dump.find(head);
    if (begin == std::string::npos)
        return dump;
    const auto from = begin + head.size();
    const auto to = dump.find("\n  ]", from);
    std::vector<std::string> lines;
    for (size_t at = from; at < to;) {
        const auto end = std::min(dump.find('\n', at), to);
        std::string line = dump.substr(at, end - at);
        if (!line.empty() && line.back() == ',')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const auto& line : lines)
        sorted += line + "\n";
    return dump.replace(from, to - from, sorted);
}

class OlderFormatsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& p : loaded)
            ProjectRegistry::remove(p);
    }

    /// Loads the file; the project, or empty after a failed load. Remembers the file version.
    std::shared_ptr<Project> load(const std::filesystem::path& file) {
        KaProjectLoader loader;
        if (!loader.loadProject(file)) {
            ADD_FAILURE() << file << ": " << loader.getLastError();
            return nullptr;
        }
        fileVersion = loader.getFileVersion();
        loaded.push_back(loader.getProject());
        return loader.getProject();
    }

    std::shared_ptr<Text> text(const std::shared_ptr<Project>& project, size_t index) {
        const auto texts = DocumentRegistry::getAllTexts(project);
        return index < texts.size() ? texts[index] : nullptr;
    }

    /// Saves the project in the current format, loads that again and checks that nothing was
    /// lost: the dumps are equal and a second save is byte-identical.
    void checkSavedInCurrentFormat(const std::shared_ptr<Project>& project) {
        const auto first = dir / "first.kaproject";
        std::string error;
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(project, first, &error)) << error;
        auto again = load(first);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(fileVersion, std::optional<int>(3));
        // The saved file carries the current format version; all else is as read.
        project->setVersion(3);
        EXPECT_EQ(withSortedMetaInfos(dumpProject(again)),
                  withSortedMetaInfos(dumpProject(project)));
        const auto second = dir / "second.kaproject";
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(again, second, &error)) << error;
        EXPECT_EQ(katest::readFile(second), katest::readFile(first));
    }

    katest::TempDir dir;
    std::vector<std::shared_ptr<Project>> loaded;
    std::optional<int> fileVersion;
    wxLogNull quiet;
};

TEST_F(OlderFormatsTest, Format2013) {
    auto project = load(fixture("legacy-2013.ka"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(fileVersion, std::nullopt);
    EXPECT_EQ(project->getVersion(), 3); // not set by the file: as before the load
    ASSERT_EQ(DocumentRegistry::getAllTexts(project).size(), 2u);
    auto interview = text(project, 0);
    EXPECT_EQ(interview->getName(), u"Interview");
    EXPECT_EQ(interview->getContent(), u"Hello world\u2029\uF475Second line");
    EXPECT_EQ(interview->getMediaFile(), u"/media/talk.mp3");
    EXPECT_EQ(interview->getStyles().getStyleRanges(STYLE_BOLD), std::vector{Range(0, 5)});
    EXPECT_EQ(interview->getStyles().getStyleRanges(STYLE_ITALIC), std::vector{Range(6, 5)});
    EXPECT_EQ(interview->getStyles().getStyleRanges(STYLE_UNDERLINE), std::vector{Range(13, 6)});
    ASSERT_EQ(interview->getTimestamps().size(), 1u);
    EXPECT_EQ(interview->getTimestamps()[0].first, 12);
    EXPECT_EQ(interview->getTimestamps()[0].second.getMillis(), 7250);
    // The overlapping codings of "Top" are one now.
    EXPECT_EQ(codings(interview), (Codings{{u"Top", Range(0, 8)}, {u"Sub", Range(13, 6)}}));
    // The comment held its text itself: it becomes the comment's one memo.
    const auto comments = PassageRegistry::getComments(interview.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0]->getRange(), Range(6, 5));
    const auto commentMemos = comments[0]->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(commentMemos.size(), 1u);
    EXPECT_EQ(commentMemos[0]->getContent(), u"About the world");
    EXPECT_EQ(codings(commentMemos[0]), (Codings{{u"Sub", Range(0, 5)}}));
    EXPECT_EQ(memoContents(*interview, kOlderFormatsPlainMemo), std::vector<kastr>{u"Text memo"});
    EXPECT_EQ(text(project, 1)->getName(), u"Notes");

    const auto codes = project->getCodes();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(memoContents(*codes[0], kOlderFormatsPlainMemo), std::vector<kastr>{u"About Top"});
    EXPECT_EQ(codes[1]->getParent(), codes[0]);
    EXPECT_EQ(memoContents(*project->getMemoCode(), kOlderFormatsPlainMemo),
              std::vector<kastr>{u"All memos"});
    EXPECT_TRUE(GroupRegistry::getAllGroups(project).empty());
    checkSavedInCurrentFormat(project);
}

TEST_F(OlderFormatsTest, Format2020) {
    auto project = load(fixture("legacy-2020.kav3"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(fileVersion, std::nullopt);
    auto interview = text(project, 0);
    auto notes = text(project, 1);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(interview->getStyles().getStyleRanges(STYLE_STRIKETHROUGH), std::vector{Range(6, 5)});
    EXPECT_EQ(codings(interview), (Codings{{u"Top", Range(0, 8)}, {u"Sub", Range(12, 6)}}));
    const auto comments = PassageRegistry::getComments(interview.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(memoContents(*comments[0]), std::vector<kastr>{u"About the world"});
    // Group members are resolved by text id, in the file's order.
    const auto groups = GroupRegistry::getAllGroups(project);
    ASSERT_EQ(groups.size(), 1u);
    const auto members = groups[0]->getMember();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].lock(), std::static_pointer_cast<Groupable>(notes));
    EXPECT_EQ(members[1].lock(), std::static_pointer_cast<Groupable>(interview));
    EXPECT_EQ(memoContents(*groups[0], kOlderFormatsPlainMemo), std::vector<kastr>{u"Group memo"});
    EXPECT_EQ(memoContents(*project->getMemoCode(), kOlderFormatsPlainMemo),
              std::vector<kastr>{u"All memos"});
    checkSavedInCurrentFormat(project);
}

TEST_F(OlderFormatsTest, Version1SpeakersFromDesignators) {
    auto project = load(fixture("legacy-v1.kaproject"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(fileVersion, std::optional<int>(1));
    EXPECT_EQ(project->getVersion(), 1);
    auto interview = text(project, 0);
    auto marked = text(project, 1);
    ASSERT_NE(marked, nullptr);

    // "Anna: Hello", "Ben: Hi", "Anna:Again": one marker per turn; the blank after a
    // designator goes with it, a missing one changes nothing after it.
    EXPECT_EQ(interview->getContent(), u"\uF476Hello\u2029\uF476Hi\u2029\uF476Again");
    EXPECT_EQ(interview->getParaStarts(), (std::vector<int>{0, 7, 11}));
    EXPECT_EQ(names(PersonRegistry::getPersons(interview.get())),
              (std::vector<kastr>{u"Anna", u"Ben"}));
    EXPECT_EQ(turns(interview),
              (Turns{{u"Anna", Range(0, 7)}, {u"Ben", Range(7, 4)}, {u"Anna", Range(11, 6)}}));
    // Passages and styles moved with the edits; the overlapping codings merged afterwards.
    EXPECT_EQ(codings(interview), (Codings{{u"Top", Range(1, 5)}, {u"Sub", Range(12, 5)}}));
    const auto comments = PassageRegistry::getComments(interview.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0]->getRange(), Range(8, 2));
    EXPECT_EQ(memoContents(*comments[0]), std::vector<kastr>{u"A short answer"});
    EXPECT_EQ(interview->getStyles().getStyleRanges(STYLE_STRIKETHROUGH), std::vector{Range(1, 5)});

    // A text that holds a marker keeps its designators; its turns are found all the same.
    EXPECT_EQ(marked->getContent(), u"Anna: Hi\u2029Ben: Yo \uF476there");
    EXPECT_EQ(turns(marked), (Turns{{u"Anna", Range(0, 9)}, {u"Ben", Range(9, 14)}}));

    const auto groups = GroupRegistry::getAllGroups(project);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->getMember().size(), 2u);
    EXPECT_EQ(memoContents(*groups[0], kOlderFormatsPlainMemo), std::vector<kastr>{u"Group memo"});
    EXPECT_EQ(memoContents(*interview, kOlderFormatsPlainMemo), std::vector<kastr>{u"Text memo"});
    checkSavedInCurrentFormat(project);
}

// A designator at the start of a line (after a line feed) begins a turn as one at the start of
// a paragraph does; the marker that replaces it must keep the turn for its own person.
TEST_F(OlderFormatsTest, Version1DesignatorsAfterLineFeeds) {
    auto project = load(fixture("legacy-v1-lines.kaproject"));
    ASSERT_NE(project, nullptr);
    auto lines = text(project, 0);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->getContent(), u"\uF476Hello\u2029\uF476Hi there\u2029\uF476Bye");
    EXPECT_EQ(lines->getParaStarts(), (std::vector<int>{0, 7, 17}));
    EXPECT_EQ(turns(lines),
              (Turns{{u"Anna", Range(0, 7)}, {u"Ben", Range(7, 10)}, {u"Anna", Range(17, 4)}}));
    EXPECT_EQ(codings(lines), (Codings{{u"Top", Range(11, 5)}}));
    checkSavedInCurrentFormat(project);
}

TEST_F(OlderFormatsTest, Version2MarkersCommentsAndDialogs) {
    auto project = load(fixture("legacy-v2.kaproject"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(fileVersion, std::optional<int>(2));
    EXPECT_EQ(project->getVersion(), 2);
    auto interview = text(project, 0);
    auto second = text(project, 1);
    ASSERT_NE(second, nullptr);

    // Anna's turn started with a marker and held two more: they went, nothing else changed.
    EXPECT_EQ(interview->getContent(), u"\uF476Hello big world\u2029\uF476Hi\uF475");
    EXPECT_EQ(turns(interview), (Turns{{u"Anna", Range(0, 17)}, {u"Ben", Range(17, 4)}}));
    EXPECT_EQ(codings(interview), (Codings{{u"Sub", Range(1, 5)}, {u"Top", Range(11, 5)}}));
    ASSERT_EQ(interview->getTimestamps().size(), 1u);
    EXPECT_EQ(interview->getTimestamps()[0].first, 20);
    EXPECT_EQ(interview->getStyles().getStyleRanges(STYLE_EMPHASIS), std::vector{Range(1, 5)});
    EXPECT_EQ(interview->getStyles().getStyleRanges(STYLE_STRIKETHROUGH), std::vector{Range(6, 4)});

    // Comments held their text: a comment with one memo, an AI comment with one impulse.
    const auto comments = PassageRegistry::getComments(interview.get());
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_TRUE(comments[0]->TypedObject<PassageType>::matchesExactType(PassageType::Comment));
    EXPECT_EQ(memoContents(*comments[0], kOlderFormatsPlainMemo),
              std::vector<kastr>{u"A greeting"});
    EXPECT_TRUE(comments[1]->TypedObject<PassageType>::matchesExactType(PassageType::AIComment));
    EXPECT_EQ(comments[1]->getRange(), Range(11, 5));
    const auto impulses =
        comments[1]->getMemos(TypeFilter<DataItemType>::exact(DataItemType::AIImpuls));
    ASSERT_EQ(impulses.size(), 1u);
    EXPECT_EQ(impulses[0]->getContent(), u"The assistant's impulse");
    EXPECT_EQ(memoContents(*interview), (std::vector<kastr>{u"Text memo", u"Text impulse"}));

    // A turn that began with its designator and no marker got one.
    EXPECT_EQ(second->getContent(), u"\uF476Yes");
    EXPECT_EQ(turns(second), (Turns{{u"Cleo", Range(0, 4)}}));
    EXPECT_EQ(codings(second), (Codings{{u"Top", Range(1, 3)}}));
    EXPECT_EQ(names(PersonRegistry::getProjectPersons(project)),
              (std::vector<kastr>{u"Anna", u"Ben", u"Cleo"}));
    EXPECT_EQ(memoContents(*PersonRegistry::getPersons(interview.get())[0], kOlderFormatsPlainMemo),
              std::vector<kastr>{u"Speaks first."});

    // The dialog with its documents, and the anchor between the text and its original.
    const auto dialogs = AIDialogRegistry::registeredItems(project);
    ASSERT_EQ(dialogs.size(), 1u);
    const auto& dialog = dialogs[0];
    EXPECT_EQ(dialog->getUserName(), u"Me");
    EXPECT_EQ(dialog->getLLMsToUse(), std::vector<int>{7});
    EXPECT_EQ(dialog->getOriginal()->getContent(), u"Hello");
    EXPECT_EQ(dialog->getDialogText()->getContent(), u"Answer");
    EXPECT_TRUE(dialog->isLLM(u"Model"));
    std::shared_ptr<AnchorMetaInfo> anchor;
    for (const auto& r : PassageRegistry::getMetaInfoRanges(interview.get()))
        if (auto a = std::dynamic_pointer_cast<AnchorMetaInfo>(r->getMetaInfo()))
            anchor = a;
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->isFromSrc(interview.get(), Range(1, 5)));
    EXPECT_TRUE(anchor->isFromDst(dialog->getOriginal().get(), Range(0, 5)));

    const auto groups = GroupRegistry::getAllGroups(project);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->getMember().size(), 3u); // a text, a code and a dialog
    EXPECT_EQ(memoContents(*project->getMemoCode(), kOlderFormatsPlainMemo),
              std::vector<kastr>{u"All memos"});
    checkSavedInCurrentFormat(project);
}

TEST_F(OlderFormatsTest, HintAfterOpening) {
    // A newer file: the current format with a higher format version.
    std::string newer = katest::readFile(fixture("v3-rich.kaproject").string());
    const auto at = newer.find("<ka:projectVersion>3<");
    ASSERT_NE(at, std::string::npos);
    newer.replace(at, 21, "<ka:projectVersion>4<");
    katest::writeFile(dir / "newer.kaproject", newer);
    // A current file renamed ".ka" counts as older all the same.
    katest::writeFile(dir / "current.ka", katest::readFile(fixture("v3-rich.kaproject").string()));

    struct Case {
        std::filesystem::path file;
        ProjectFormatHint expected;
    };
    const std::vector<Case> cases = {
        {fixture("legacy-2013.ka"), ProjectFormatHint::OLDER},
        {fixture("legacy-2020.kav3"), ProjectFormatHint::OLDER},
        {fixture("legacy-v1.kaproject"), ProjectFormatHint::OLDER},
        {fixture("legacy-v2.kaproject"), ProjectFormatHint::OLDER},
        {fixture("v3-rich.kaproject"), ProjectFormatHint::NONE},
        {dir / "newer.kaproject", ProjectFormatHint::NEWER},
        {dir / "current.ka", ProjectFormatHint::OLDER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        ASSERT_NE(load(c.file), nullptr);
        EXPECT_EQ(projectFormatHint(c.file, fileVersion), c.expected);
    }
}

} // namespace
