/*
 * Loads project files through KaProjectLoader and checks the resulting model, mostly from small
 * XML texts assembled by the import test helpers. The fixture writes the text to a temporary
 * folder, loads it, and registers each loaded project for removal when the test ends. Several
 * tests then save the model with KaProjectWriter and load it again, comparing bytes, dumps or
 * single values, so reader and writer are held to each other. The others feed damaged, dangling or
 * overlapping input and check what is dropped, merged, repaired or refused. Projects live in a
 * global registry, whose size must be the same before and after each test.
 */
#include "import/KaProjectLoader.h"

#include "ProjectDump.h"
#include "import_test_support.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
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
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "utils/Converter.h"
#include "utils/WorkProgress.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace importtest;

namespace {

// The match is exact, so a memo of the type AIImpuls does not count as a plain memo in the
// hasMemos checks below.
const auto kKaProjectLoaderPlainMemo = TypeFilter<DataItemType>::exact(DataItemType::Memo);

bool isImpulse(const std::shared_ptr<Memo>& memo) {
    return memo->TypedObject<DataItemType>::matchesExactType(DataItemType::AIImpuls);
}

// Keeps the order of the memos, so one comparison checks number, order and text together.
std::vector<kastr> contents(const std::vector<std::shared_ptr<Memo>>& memos) {
    std::vector<kastr> result;
    for (const auto& m : memos)
        result.push_back(m->getContent());
    return result;
}

// Owns the temporary folder and the loaded projects of one test. A project that gets into the
// registry by another way than loadFile must be removed by the test itself or appended to
// `loaded`; otherwise the count in TearDown is off.
class ProjectLoaderTest : public ::testing::Test {
protected:
    // Counted rather than assumed to be 0, so projects registered before the test do not disturb
    // the comparison.
    void SetUp() override { baseline = ProjectRegistry::getProjects().size(); }
    void TearDown() override {
        for (const auto& p : loaded)
            ProjectRegistry::remove(p);
        EXPECT_EQ(ProjectRegistry::getProjects().size(), baseline);
    }

    /// Loads the text as a file; the project, or empty after a failed load.
    std::shared_ptr<Project> loadText(const std::string& xml, std::string* error = nullptr,
                                      const std::string& name = "p.kaproject") {
        // A second call with the same name overwrites the file, which lets a test run a table of
        // texts through one path.
        const auto file = dir / name;
        katest::writeFile(file, xml);
        return loadFile(file, error);
    }
    std::shared_ptr<Project> loadFile(const std::filesystem::path& file,
                                      std::string* error = nullptr) {
        // The loader lives only as long as this call. After a failed load it therefore cannot be
        // what keeps the project alive when a test looks at lastProject.
        KaProjectLoader loader;
        // Taken before the load, because a failed load leaves getProject() empty and there would
        // be nothing left to watch. The pointer is weak, so watching does not prolong the
        // project's life.
        lastProject = loader.getProject();
        const bool ok = loader.loadProject(file);
        // Copied on success as well, so a string reused over several loads does not keep the
        // message of an earlier one.
        if (error)
            *error = loader.getLastError();
        if (!ok) {
            EXPECT_EQ(loader.getProject(), nullptr);
            return nullptr;
        }
        // The project is named after the file without its extension: p.kaproject gives "p".
        EXPECT_EQ(loader.getProjectName(), file.stem().u16string());
        loaded.push_back(loader.getProject());
        return loader.getProject();
    }
    void save(const std::shared_ptr<Project>& project, const std::filesystem::path& file) {
        std::string error;
        // A failed assertion here leaves this helper, not the test that called it, so the caller
        // runs on and fails again at the missing or stale file.
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(project, file, &error)) << error;
    }

    katest::TempDir dir;
    std::weak_ptr<Project> lastProject; ///< the project of the last load, watched
    std::size_t baseline = 0;
    std::vector<std::shared_ptr<Project>> loaded;
    // Turns logging off while the fixture lives, so expected load errors do not clutter the test
    // output. A test that needs the messages has to turn logging on again, as LogRecorder does.
    wxLogNull quiet;
};

// Two comparisons complement each other. Equal bytes of the first and second save show that a load
// loses nothing the writer puts out; the single checks on the model show that the values are the
// intended ones, which a loss common to both saves would hide.
TEST_F(ProjectLoaderTest, RichProjectSaveLoadSaveIsByteIdenticalWithEqualModels) {
    auto original = ProjectRegistry::create();
    buildRichProject(original);
    const auto first = dir / "first.kaproject";
    save(original, first);
    // Removed before the load, so the loaded project cannot lean on the original's registered
    // objects, and because TearDown removes only what is in `loaded`.
    ProjectRegistry::remove(original);

    auto project = loadFile(first);
    ASSERT_NE(project, nullptr);
    const auto second = dir / "second.kaproject";
    save(project, second);
    EXPECT_EQ(katest::readFile(second), katest::readFile(first)) << "cmp first second";
    auto again = loadFile(second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dumpProject(again), dumpProject(project));

    // What a save-load cycle must keep, checked on the model.
    const auto texts = DocumentRegistry::getAllTexts(project);
    ASSERT_EQ(texts.size(), 3u);
    const auto& t1 = texts[0];
    EXPECT_EQ(t1->getName(), u"Interview \"one\"");
    EXPECT_EQ(t1->getTimeOffset(), -1500);
    EXPECT_EQ(t1->getMediaFile(), u"/media/interview.mp3");
    EXPECT_EQ(t1->getContent().size(), 33u);
    ASSERT_EQ(t1->getTimestamps().size(), 2u);
    EXPECT_EQ(t1->getTimestamps()[1].first, 16);
    // 62003 ms is 00:01:02,003, so the milliseconds survive the text form of the time. Index 16
    // counts UTF-16 code units of the content.
    EXPECT_EQ(t1->getTimestamps()[1].second.getMillis(), 62003);
    EXPECT_EQ(t1->getStyles().getStyleRanges(STYLE_EMPHASIS), std::vector<Range>{Range(9, 5)});
    // Carriage return, line feed and tab come back unchanged, and so does a character outside the
    // basic plane, which takes two code units in the content.
    EXPECT_EQ(texts[1]->getContent(), u"Other\r\ntext \U0001F600 end\ttab");
    // Person memos and the memos of both dialog documents come back (they used to be lost).
    const auto persons = PersonRegistry::getProjectPersons(project);
    ASSERT_EQ(persons.size(), 4u);
    EXPECT_EQ(contents(persons[0]->getMemos(Memoable::memosAndImpulses())),
              std::vector<kastr>{u"Speaks first"});
    const auto dialogs = AIDialogRegistry::registeredItems(project);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0]->getUserName(), u"Me");
    EXPECT_EQ(dialogs[0]->getLLMsToUse(), (std::vector<int>{7, 9}));
    EXPECT_EQ(contents(dialogs[0]->getOriginal()->getMemos(Memoable::memosAndImpulses())),
              std::vector<kastr>{u"Memo of the original"});
    EXPECT_EQ(contents(dialogs[0]->getDialogText()->getMemos(Memoable::memosAndImpulses())),
              std::vector<kastr>{u"Memo of the chat"});
    // The link back from the document to its dialog must be the same object, not an equal copy.
    EXPECT_EQ(dialogs[0]->getOriginal()->getDialog(), dialogs[0]);
    EXPECT_EQ(PersonRegistry::getPersons(dialogs[0]->getDialogText().get()).size(), 1u);
    // Group members that are codes are kept, next to texts and dialogs.
    const auto groups = GroupRegistry::getAllGroups(project);
    ASSERT_EQ(groups.size(), 2u);
    const auto members = groups[0]->getMember();
    ASSERT_EQ(members.size(), 4u);
    // Members are weak references of a common base type, so the kind is found by a cast. The
    // locked pointer lasts to the end of this statement, which is enough for a test against null.
    EXPECT_NE(dynamic_cast<Code*>(members[1].lock().get()), nullptr);
    // The AI prompt with its deferred coding; the anchor with both ranges.
    std::shared_ptr<AIMetaInfo> ai;
    std::shared_ptr<AnchorMetaInfo> anchor;
    // The registry holds meta infos of mixed kinds, so the two wanted ones are picked by their
    // dynamic type. If there were several of a kind, the last would win.
    for (const auto& info : MetaInfoRegistry::registeredItems(project)) {
        if (auto a = std::dynamic_pointer_cast<AIMetaInfo>(info))
            ai = a;
        if (auto a = std::dynamic_pointer_cast<AnchorMetaInfo>(info))
            anchor = a;
    }
    ASSERT_TRUE(ai && ai->getPromptText());
    EXPECT_EQ(ai->getLlmId(), 7);
    EXPECT_EQ(PassageRegistry::getCodings(ai->getPromptText().get()).size(), 1u);
    ASSERT_TRUE(anchor && anchor->getSrcMetaInfoRange() && anchor->getDstMetaInfoRange());
    // The two ends of an anchor may lie in different documents; this destination is in the second
    // text, so the reference has to be resolved across texts.
    EXPECT_EQ(anchor->getDstMetaInfoRange()->getDocument(), texts[1]);
    // Every code, text, dialog and group ends with its object comment.
    for (const auto& code : project->getCodes())
        EXPECT_TRUE(code->hasMemos(kKaProjectLoaderPlainMemo)) << code->toString();
    for (const auto& g : groups)
        EXPECT_TRUE(g->hasMemos(kKaProjectLoaderPlainMemo));
    EXPECT_TRUE(dialogs[1]->hasMemos(kKaProjectLoaderPlainMemo));
    // loadProject leaves the state at LOADING; openProject, tested further down, takes it on to
    // ACTIVE_READY.
    EXPECT_EQ(project->getProjectState(), ProjectState::LOADING) << "the caller activates";
}

// The save and the load each report their progress to the thread's progress: steps that never
// go back, the file's reading in pieces below the texts, the whole reached at the save's end and
// nearly at the load's (what follows the texts is quick).
TEST_F(ProjectLoaderTest, SaveAndLoadReportTheirProgress) {
    auto original = ProjectRegistry::create();
    buildRichProject(original);
    const auto file = dir / "progress.kaproject";
    std::vector<std::size_t> saveSteps;
    {
        // The inner block ends the scope before the load starts, so save and load each report to a
        // progress object of their own and the two step lists stay apart.
        WorkProgress progress;
        progress.onStep = [&](std::size_t done) { saveSteps.push_back(done); };
        const WorkProgress::Scope scope(progress);
        save(original, file);
        EXPECT_EQ(progress.percent(), 100);
    }
    ProjectRegistry::remove(original);
    // One step per text while the document is built, then printing, validating, writing.
    EXPECT_GE(saveSteps.size(), 3u + 3u);
    // Sorted means never falling; equal neighbours are allowed, so a step may be reported twice.
    EXPECT_TRUE(std::is_sorted(saveSteps.begin(), saveSteps.end()));

    std::vector<std::size_t> loadSteps;
    // Declared outside the scope below, because its total is read after the load has returned.
    WorkProgress progress;
    progress.onStep = [&](std::size_t done) { loadSteps.push_back(done); };
    std::shared_ptr<Project> project;
    {
        const WorkProgress::Scope scope(progress);
        project = loadFile(file);
    }
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(progress.total(), KaProjectLoader::LOAD_STEPS);
    ASSERT_FALSE(loadSteps.empty());
    EXPECT_TRUE(std::is_sorted(loadSteps.begin(), loadSteps.end()));
    EXPECT_LE(loadSteps.front(), KaProjectLoader::READ_STEPS_END) << "the reading comes first";
    // The last report is the end of the texts' share. Work after the texts sends no step of its
    // own, so a new report there would break this line.
    EXPECT_EQ(loadSteps.back(), KaProjectLoader::TEXTS_STEPS_END) << "the last text's step";
    // Every text is a step of its own.
    EXPECT_GE(std::count_if(loadSteps.begin(), loadSteps.end(),
                            [](std::size_t step) {
                                // The texts own the steps above CODINGS_STEPS_END up to and
                                // including TEXTS_STEPS_END. Three texts must give at least three
                                // reports in that span, not one jump over it.
                                return step > KaProjectLoader::CODINGS_STEPS_END &&
                                       step <= KaProjectLoader::TEXTS_STEPS_END;
                            }),
              3);
    EXPECT_EQ(DocumentRegistry::getAllTexts(project).size(), 3u);
}

// The children stand in the file as 5, 2, 9 and must come out as 2, 5, 9. Gaps between the numbers
// do no harm; only their order counts. The ids c_10 and c_9 sort differently as text and as
// numbers, so the parent link must go by the whole id.
TEST_F(ProjectLoaderTest, ChildrenFollowPosWhateverTheFileOrder) {
    const auto project = loadText(projectXml(
        "", "", "",
        "<ka:code id=\"c_0\" name=\"P\" color=\"#000000\" pos=\"0\"/>"
        "<ka:code id=\"c_1\" name=\"five\" color=\"#000000\" pos=\"5\" parent=\"c_0\"/>"
        "<ka:code id=\"c_2\" name=\"two\" color=\"#000000\" pos=\"2\" parent=\"c_0\"/>"
        "<ka:code id=\"c_3\" name=\"nine\" color=\"#000000\" pos=\"9\" parent=\"c_0\"/>"
        "<ka:code id=\"c_10\" name=\"Second top\" color=\"#000000\" pos=\"7\"/>"
        "<ka:code id=\"c_9\" name=\"under c_9\" color=\"#000000\" pos=\"0\" parent=\"c_10\"/>"));
    ASSERT_NE(project, nullptr);
    const auto top = project->getRootCode()->getChildren();
    ASSERT_EQ(top.size(), 2u);
    std::vector<kastr> names;
    for (const auto& c : top[0]->getChildren())
        names.push_back(c->getName());
    EXPECT_EQ(names, (std::vector<kastr>{u"two", u"five", u"nine"}));
    EXPECT_EQ(top[1]->getName(), u"Second top");
    ASSERT_EQ(top[1]->getChildCount(), 1);
    // Checks the link upwards as well; the order of the children alone would not show a wrong
    // parent.
    EXPECT_EQ(top[0]->getChild(0)->getParent(), top[0]);
}

// c_1 is its own parent, and c_2 and c_3 are each other's, so none of the three can be reached
// from the root. They must still be registered, or the coding on c_2 would lose its code.
TEST_F(ProjectLoaderTest, ParentCycleLoadsSavesAsTopLevelAndReloads) {
    const std::string codes =
        "<ka:code id=\"c_0\" name=\"Top\" color=\"#000000\" pos=\"0\"/>"
        "<ka:code id=\"c_1\" name=\"Self\" color=\"#000000\" pos=\"0\" parent=\"c_1\"/>"
        "<ka:code id=\"c_2\" name=\"X\" color=\"#000000\" pos=\"0\" parent=\"c_3\"/>"
        "<ka:code id=\"c_3\" name=\"Y\" color=\"#000000\" pos=\"0\" parent=\"c_2\"/>";
    const std::string texts =
        textXml("t_0", "T", "one two",
                "<ka:codings><ka:coding start=\"0\" length=\"3\" code=\"c_2\"/></ka:codings>");
    const auto project = loadText(projectXml("", "", texts, codes));
    ASSERT_NE(project, nullptr);
    // getCodes sees the codes that hang below the root, while CodeRegistry knows each code of the
    // project; here that is 1 against 4.
    EXPECT_EQ(project->getCodes().size(), 1u) << "only Top is in the tree";
    EXPECT_EQ(CodeRegistry::getCodes(project).size(), 4u) << "all stay registered";
    const auto text = DocumentRegistry::getAllTexts(project).front();
    ASSERT_EQ(PassageRegistry::getCodings(text.get()).size(), 1u);
    EXPECT_EQ(PassageRegistry::getCodings(text.get())[0]->getCode()->getName(), u"X");

    const auto file = dir / "saved.kaproject";
    save(project, file);
    const auto reloaded = loadFile(file);
    ASSERT_NE(reloaded, nullptr);
    std::vector<kastr> top;
    for (const auto& c : reloaded->getRootCode()->getChildren())
        top.push_back(c->getName());
    // The save writes the three unreachable codes without their circular parents, so after the
    // reload they stand at the top level behind Top, and the coding still finds X.
    EXPECT_EQ(top, (std::vector<kastr>{u"Top", u"Self", u"X", u"Y"}));
    const auto reloadedText = DocumentRegistry::getAllTexts(reloaded).front();
    ASSERT_EQ(PassageRegistry::getCodings(reloadedText.get()).size(), 1u);
    EXPECT_EQ(PassageRegistry::getCodings(reloadedText.get())[0]->getCode()->getName(), u"X");
}

// A project file in UTF-16 (either byte order, with and without a byte-order mark) or UTF-32 is
// read with every character it holds, and the control characters XML forbids become spaces as
// characters, never as bytes of other characters; saved (as UTF-8) and read again, the same.
TEST_F(ProjectLoaderTest, ProjectFilesInUtf16AndUtf32ReadWithEveryCharacter) {
    // Many of these characters have a byte below 0x20 in UTF-16: U+0101 is 01 01 and U+2013 is 20
    // 13. Replacing control characters byte by byte would spoil them, while the real U+0001 near
    // the end must become a space. The literal is split before the b because "\x01b" would be read
    // as one escape.
    const std::string paragraph = "\u03A9 \u0416\u0438\u0437\u043D\u044C \u0101 "
                                  "\u201EZitat\u201C \u2013 gut \u2014 \u2018x\u2019 "
                                  "\U0001F600 a\x01"
                                  "b";
    const std::string code = "\u039A\u03CE\u03B4\u03B9\u03BA\u03B1\u03C2";
    const std::string xml =
        projectXml("", "", textXml("t_0", "\u0422\u0435\u043A\u0441\u0442", paragraph),
                   "<ka:code id=\"c_0\" name=\"" + code + "\" color=\"#000000\" pos=\"0\"/>");
    // The last two bytes are U+0001 and b, so cutting them and adding " b" gives the text with the
    // control character turned into a space.
    const kastr expectedText =
        Converter::str2kastr(paragraph.substr(0, paragraph.size() - 2) + " b");
    struct Case {
        const char* label;
        const char* encoding;
        int unit;
        bool bigEndian;
        bool mark;
    };
    // A document named plain UTF-16 or UTF-32 carries a mark that tells its byte order; the two
    // without a mark name the order in the encoding itself. The unit is the size of a code unit in
    // bytes.
    const Case cases[] = {
        {"UTF-16LE with a mark", "UTF-16", 2, false, true},
        {"UTF-16BE with a mark", "UTF-16", 2, true, true},
        {"UTF-16LE without a mark", "UTF-16LE", 2, false, false},
        {"UTF-16BE without a mark", "UTF-16BE", 2, true, false},
        {"UTF-32LE", "UTF-32", 4, false, true},
        {"UTF-32BE", "UTF-32", 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = dir / "encoded.kaproject";
        katest::writeFile(file, encodedDocument(xml, c.encoding, c.unit, c.bigEndian, c.mark));
        std::string error;
        const auto project = loadFile(file, &error);
        ASSERT_NE(project, nullptr) << error;
        // Used on the first load and again after the save. The assertions inside leave only this
        // lambda, so a failure in the first check does not stop the second round.
        const auto check = [&](const std::shared_ptr<Project>& p) {
            const auto texts = DocumentRegistry::getAllTexts(p);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->getTitle(), Converter::str2kastr("\u0422\u0435\u043A\u0441\u0442"));
            EXPECT_EQ(texts[0]->getContent(), expectedText);
            ASSERT_EQ(p->getRootCode()->getChildCount(), 1);
            EXPECT_EQ(p->getRootCode()->getChild(0)->getName(), Converter::str2kastr(code));
        };
        check(project);
        const auto saved = dir / "saved.kaproject";
        save(project, saved);
        // rfind with position 0 can match only at the very start, so this tests for a prefix
        // without searching the whole file.
        EXPECT_EQ(katest::readFile(saved).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
        const auto again = loadFile(saved, &error);
        ASSERT_NE(again, nullptr) << error;
        check(again);
    }
}

// The bytes EF 91 B5 are the timestamp marker U+F475, which is one code unit in the content. In
// the first case the markers stand at 0 and 4, so the written positions 7 and 9 give way to these;
// 01:02:03,004 is 3600000 + 120000 + 3000 + 4 = 3723004 ms.
TEST_F(ProjectLoaderTest, TimestampsTakeMarkerPositionsWhenTheCountsMatch) {
    struct Case {
        const char* content;
        const char* timestamps;
        std::vector<std::pair<int, int>> expected; // position, milliseconds
    };
    const Case cases[] = {
        // Two markers, two elements: the markers decide, "pos" is ignored.
        {"\xEF\x91\xB5 a \xEF\x91\xB5 b",
         "<ka:timestamp pos=\"7\" time=\"01:02:03,004\"/><ka:timestamp pos=\"9\" "
         "time=\"00:00:01,000\"/>",
         {{0, 3723004}, {4, 1000}}},
        // Three markers, two elements: "pos" decides.
        {"\xEF\x91\xB5 a \xEF\x91\xB5 b \xEF\x91\xB5",
         "<ka:timestamp pos=\"4\" time=\"00:00:02,000\"/><ka:timestamp pos=\"8\" "
         "time=\"00:00:03,000\"/>",
         {{4, 2000}, {8, 3000}}},
        // A time in a shorter form reads as 0.
        {"\xEF\x91\xB5 x", "<ka:timestamp pos=\"0\" time=\"01:02:03,4\"/>", {{0, 0}}},
    };
    for (const Case& c : cases) {
        const auto project = loadText(
            projectXml("", "",
                       textXml("t_0", "T", c.content,
                               std::string("<ka:timestamps>") + c.timestamps + "</ka:timestamps>"),
                       ""));
        ASSERT_NE(project, nullptr) << c.timestamps;
        std::vector<std::pair<int, int>> got;
        // A time that cannot be read does not remove its timestamp: the last case still expects an
        // entry at position 0, with 0 ms.
        for (const auto& [pos, ts] : DocumentRegistry::getAllTexts(project)[0]->getTimestamps())
            got.emplace_back(pos, ts.getMillis());
        EXPECT_EQ(got, c.expected) << c.timestamps;
    }
}

// The content has 11 units. A comment at 8 with length 4 has its last position at 8 + 4 - 1 = 11,
// the content length, and is read; with length 5 it would end at 12 and is left out. So three of
// the four comments remain.
TEST_F(ProjectLoaderTest, AICommentMemosAndTheAllMemosElement) {
    const std::string comments =
        "<ka:comments>"
        // One plain memo and no impulse: it becomes the impulse.
        "<ka:aicomment start=\"0\" length=\"3\"><ka:memos><ka:memo><ka:content><ka:p>only"
        "</ka:p></ka:content></ka:memo></ka:memos></ka:aicomment>"
        // Two plain memos stay memos.
        "<ka:aicomment start=\"4\" length=\"3\"><ka:memos>"
        "<ka:memo><ka:content><ka:p>m1</ka:p></ka:content></ka:memo>"
        "<ka:memo><ka:content><ka:p>m2</ka:p></ka:content></ka:memo></ka:memos></ka:aicomment>"
        // A comment whose last position is the content length is read; one beyond is not.
        "<ka:comment start=\"8\" length=\"4\"><ka:memos/></ka:comment>"
        "<ka:comment start=\"8\" length=\"5\"><ka:memos/></ka:comment>"
        "</ka:comments>";
    // These memos belong to the project's memo code. The plain memo with the creation time must
    // land in the comment memo that code already has, and the next one must become a memo of its
    // own.
    const std::string allMemos =
        "<ka:allMemos><ka:memos>"
        "<ka:impuls><ka:content><ka:p>impulse first</ka:p></ka:content></ka:impuls>"
        "<ka:memo createdUTC=\"2025-11-19T12:34:56\"><ka:content><ka:p>fills the comment"
        "</ka:p></ka:content></ka:memo>"
        "<ka:memo><ka:content><ka:p>new one</ka:p></ka:content></ka:memo>"
        "</ka:memos></ka:allMemos>";
    const auto project = loadText(
        projectXml("", "", textXml("t_0", "T", "abc def ghi", comments), "", "", allMemos));
    ASSERT_NE(project, nullptr);
    const auto text = DocumentRegistry::getAllTexts(project)[0];
    const auto list = PassageRegistry::getComments(text.get());
    ASSERT_EQ(list.size(), 3u);
    const auto first = list[0]->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(isImpulse(first[0]));
    EXPECT_EQ(first[0]->getContent(), u"only");
    const auto second = list[1]->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(second.size(), 2u);
    // With two plain memos there is no single candidate, so neither is turned into an impulse.
    EXPECT_FALSE(isImpulse(second[0]) || isImpulse(second[1]));
    EXPECT_EQ(list[2]->getRange(), Range(8, 3)) << "read, then trimmed to the content";

    const auto memos = project->getMemoCode()->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(memos.size(), 3u) << "the comment memo is filled, not joined by a new one";
    EXPECT_TRUE(isImpulse(memos[0]));
    EXPECT_EQ(contents(memos),
              (std::vector<kastr>{u"impulse first", u"fills the comment", u"new one"}));
    // 1763555696 is 2025-11-19T12:34:56 in UTC, so the filled memo also takes over the written
    // creation time instead of keeping its own.
    const auto created = memos[1]->getCreationTime();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(created.time_since_epoch()).count(),
              1763555696);
}

// A broken reference costs the passage, member or link that uses it, not the load. Each bad entry
// has a good one of the same sort beside it, so the counts show that dropping one leaves its
// neighbour in place.
TEST_F(ProjectLoaderTest, DanglingReferencesAreDropped) {
    // References the schema lets through (inside memos, group members, ranges) that name
    // nothing of the right kind, and ranges outside their document.
    const std::string memoWithBadRefs =
        "<ka:memos><ka:memo><ka:content><ka:p>memo text</ka:p></ka:content>"
        "<ka:metaInfoRanges><ka:metaInfoRange id=\"mir_9\" start=\"0\" length=\"2\" "
        "metaInfo=\"t_0\"/></ka:metaInfoRanges>"
        "<ka:codings><ka:coding start=\"0\" length=\"4\" code=\"t_0\"/>"
        "<ka:coding start=\"0\" length=\"4\" code=\"c_0\"/></ka:codings>"
        "</ka:memo></ka:memos>";
    // The content has 6 units. The range at 5 with length 9 reaches past it and is dropped whole,
    // unlike the far-reaching coding, which is cut. The length -2147483648 is the lowest 32-bit
    // value, and its positive counterpart does not fit in 32 bits, so turning it around needs a
    // wider type.
    const std::string text =
        textXml("t_0", "T", "abcdef",
                "<ka:metaInfoRanges>"
                "<ka:metaInfoRange id=\"mir_0\" start=\"0\" length=\"2\" metaInfo=\"mi_1\"/>"
                "<ka:metaInfoRange id=\"mir_1\" start=\"5\" length=\"9\" metaInfo=\"mi_1\"/>"
                "</ka:metaInfoRanges><ka:codings>"
                "<ka:coding start=\"6\" length=\"1\" code=\"c_0\"/>"
                "<ka:coding start=\"5\" length=\"1\" code=\"c_0\"/>"
                // Turned around by its negative length and clipped at 0, it reaches far beyond
                // the content: cut at the content's end.
                "<ka:coding start=\"2147483647\" length=\"-2147483648\" code=\"c_0\"/>"
                "</ka:codings>" +
                    memoWithBadRefs);
    const std::string persons = "<ka:person id=\"per_0\" name=\"Nobody's\" document=\"t_0\"/>";
    // The anchor names mir_0 as its source and mir_1 as its destination. Only mir_0 becomes a
    // range, so the anchor survives with one end empty, and code that follows an anchor has to
    // expect that.
    const std::string metaInfos =
        "<ka:PersonMetaInfo id=\"mi_0\" person=\"per_0\"/>"
        "<ka:AnchorMetaInfo id=\"mi_1\" initialRefString=\"r\" sourceMetaInfoRange=\"mir_0\" "
        "destMetaInfoRange=\"mir_1\"/>";
    const std::string groups =
        "<ka:group name=\"G\"><ka:member ref=\"per_0\"/><ka:member ref=\"mi_0\"/>"
        "<ka:member ref=\"t_0\"/><ka:member ref=\"c_0\"/></ka:group>";
    const auto project = loadText(
        projectXml(persons, metaInfos, text,
                   "<ka:code id=\"c_0\" name=\"C\" color=\"#000000\" pos=\"0\"/>", groups));
    ASSERT_NE(project, nullptr);
    const auto t = DocumentRegistry::getAllTexts(project)[0];
    const auto ranges = PassageRegistry::getMetaInfoRanges(t.get());
    ASSERT_EQ(ranges.size(), 1u) << "the range beyond the content is dropped";
    const auto codings = PassageRegistry::getCodings(t.get());
    // The far-reaching one, cut to (0, 6), takes in (5, 1) when the load tidies up; the one
    // starting at the content length is not read (else the merged range would reach 7).
    ASSERT_EQ(codings.size(), 1u);
    EXPECT_EQ(codings[0]->getRange(), Range(0, 6));
    const auto memo = t->getMemos(kKaProjectLoaderPlainMemo).front();
    EXPECT_TRUE(PassageRegistry::getMetaInfoRanges(memo.get()).empty());
    // Of the two codings in the memo, the one that names c_0 stays.
    ASSERT_EQ(PassageRegistry::getCodings(memo.get()).size(), 1u);
    const auto group = GroupRegistry::getAllGroups(project)[0];
    EXPECT_EQ(group->getMember().size(), 2u) << "the text and the code; not person or meta info";
    std::shared_ptr<AnchorMetaInfo> anchor;
    for (const auto& info : MetaInfoRegistry::registeredItems(project))
        if (auto a = std::dynamic_pointer_cast<AnchorMetaInfo>(info))
            anchor = a;
    ASSERT_NE(anchor, nullptr);
    EXPECT_NE(anchor->getSrcMetaInfoRange(), nullptr);
    EXPECT_EQ(anchor->getDstMetaInfoRange(), nullptr) << "its range was not created";
    // The person stays registered for its document although no range in the text refers to it.
    ASSERT_EQ(PersonRegistry::getPersons(t.get()).size(), 1u);
}

TEST_F(ProjectLoaderTest, MediaPathsLifeCyclesAndVersion) {
    // Written into the folder of the project file, so the relative uri of the first resource can
    // be found there. The second names a file that does not exist.
    katest::writeFile(dir / "beside.mp3", "x");
    const std::string resources =
        "<ka:resources>"
        "<ka:resource id=\"r_1\" mimetype=\"\" title=\"beside\" uri=\"beside.mp3\"/>"
        "<ka:resource id=\"r_2\" mimetype=\"\" title=\"gone\" uri=\"sub/gone.mp3\"/>"
        "</ka:resources>";
    const std::string texts =
        "<ka:text id=\"t_0\" title=\"A\" res=\"r_1\" timeOffset=\"-1500\" "
        "createdUTC=\"1999-12-31T23:59:59\" modifiedUTC=\"2025-11-19T12:34:56\">"
        "<ka:content><ka:p>a</ka:p></ka:content></ka:text>"
        "<ka:text id=\"t_1\" title=\"A\" res=\"r_2\"><ka:content><ka:p>b</ka:p></ka:content>"
        "</ka:text>";
    std::string xml = projectXml(resources + "<ka:persons/><ka:metaInfos/><ka:texts>" + texts +
                                 "</ka:texts><ka:dialogs/><ka:codes/><ka:groups/>");
    // The searched text is 20 characters long, so the replacement changes just the digit. Version
    // 4 must be kept as read, not set back to 3.
    xml.replace(xml.find("<ka:projectVersion>3"), 20, "<ka:projectVersion>4");
    // The five seconds are slack between this clock reading and the time the text gets during the
    // load.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(5);
    const auto project = loadText(xml);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->getVersion(), 4);
    const auto list = DocumentRegistry::getAllTexts(project);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->getName(), list[1]->getName()) << "titles are not made unique";
    // Paths compare part by part without being normalized, so the "." in the expected path is
    // needed. An existing file gives a path joined to the project's folder; the missing one stays
    // as written in the uri.
    EXPECT_EQ(std::filesystem::path(list[0]->getMediaFile()),
              std::filesystem::path(dir.path() / "." / "beside.mp3"));
    EXPECT_EQ(list[1]->getMediaFile(), u"sub/gone.mp3");
    EXPECT_EQ(list[0]->getTimeOffset(), -1500);
    // The written creation time is in 1999 and is not used, so the text keeps a time from the load
    // itself, while the modification time of the same element is taken over.
    EXPECT_GT(list[0]->getCreationTime(), before) << "a year before 2000 is ignored";
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                  list[0]->getModificationTime().time_since_epoch())
                  .count(),
              1763555696);
}

// Each bad file is the good one with a single change, apart from the cut-off text and the coding
// case, so a refusal can be put down to that change. The cases fail at different depths, the
// coding one after texts were read, where more objects exist that could keep the project alive.
TEST_F(ProjectLoaderTest, FailedLoadsLeaveNoProjectBehind) {
    const std::string good =
        projectXml("", "", textXml("t_0", "T", "abc"),
                   "<ka:code id=\"c_0\" name=\"C\" color=\"#000000\" pos=\"0\"/>");
    struct Case {
        const char* what;
        std::string xml;
        const char* errorPart;
    };
    std::string noHint = good;
    // Cuts from the attribute up to the next ">", which stays. Attributes that followed it in the
    // tag would go as well.
    noHint.erase(noHint.find(" xsi:schemaLocation"),
                 noHint.find('>', noHint.find("xsi:schemaLocation")) -
                     noHint.find(" xsi:schemaLocation"));
    std::string overflow = good;
    // 99999999999 needs more than 32 bits. If the searched text were not found, replace would
    // throw for a position past the end, so a changed template cannot quietly turn this into a
    // test of the good file.
    overflow.replace(overflow.find("pos=\"0\""), 7, "pos=\"99999999999\"");
    std::string badOffset = good;
    badOffset.replace(badOffset.find("title=\"T\""), 9, "title=\"T\" timeOffset=\"99999999999\"");
    std::string missingAttribute = good;
    missingAttribute.replace(missingAttribute.find(" name=\"C\""), 9, "");
    std::string codingOverflow = projectXml(
        "", "",
        textXml("t_0", "T", "abc",
                "<ka:codings><ka:coding start=\"1\" length=\"-99999999999\" code=\"c_0\"/>"
                "</ka:codings>"),
        "<ka:code id=\"c_0\" name=\"C\" color=\"#000000\" pos=\"0\"/>");
    // An empty errorPart is found in any string, so the first three rows ask for some message
    // without fixing its words.
    const Case cases[] = {
        {"not XML", "<ka:project", ""},
        {"no schema hint", noHint, ""},
        {"missing required attribute", missingAttribute, ""},
        {"integer overflow in a code", overflow, "pos"},
        {"integer overflow in a coding, after texts were read", codingOverflow, "length"},
        {"time offset beyond 32 bits", badOffset, "time offset"},
    };
    // An active project is there from the start, to show that a failed load neither replaces nor
    // clears it. It also accounts for the + 1 in the count below.
    auto active = ProjectRegistry::create();
    Project::setActiveProject(active);
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(loadText(c.xml, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(ProjectRegistry::getProjects().size(), baseline + 1) << c.what;
        // Expiry is a stronger check than the registry count: an object that still held a shared
        // pointer would keep the project alive even after it was unregistered.
        EXPECT_TRUE(lastProject.expired()) << c.what << ": something read is still held";
        EXPECT_EQ(Project::getActiveProject(), active) << c.what;
    }
    // Opening: only a successful load makes the new project active.
    katest::writeFile(dir / "bad.kaproject", overflow);
    std::string error;
    // openProject does not go through loadFile, so lastProject says nothing about this call; the
    // active project is what is checked.
    EXPECT_EQ(KaProjectLoader::openProject(dir / "bad.kaproject", &error), nullptr);
    EXPECT_EQ(Project::getActiveProject(), active);
    katest::writeFile(dir / "good.kaproject", good);
    const auto opened = KaProjectLoader::openProject(dir / "good.kaproject", &error);
    ASSERT_NE(opened, nullptr) << error;
    EXPECT_EQ(Project::getActiveProject(), opened);
    EXPECT_EQ(opened->getProjectState(), ProjectState::ACTIVE_READY);
    // Filling the model during the load must not leave it marked as changed.
    EXPECT_FALSE(opened->isDirty());
    // Handed to the fixture for removal, as loadFile would have done; the project made active at
    // the start is removed here by hand.
    loaded.push_back(opened);
    ProjectRegistry::remove(active);
}

// Merging goes by kind and, for codings, by code. The two of A, (0, 3) and (2, 5), join to (0, 7)
// because the second ends at 2 + 5 = 7, while B at (2, 2) stays apart although it lies inside
// them.
TEST_F(ProjectLoaderTest, OverlappingPassagesOfOneKindAreMergedAtTheEnd) {
    const std::string codes = "<ka:code id=\"c_0\" name=\"A\" color=\"#000000\" pos=\"0\"/>"
                              "<ka:code id=\"c_1\" name=\"B\" color=\"#000000\" pos=\"1\"/>";
    const std::string inner =
        "<ka:codings><ka:coding start=\"0\" length=\"3\" code=\"c_0\"/>"
        "<ka:coding start=\"2\" length=\"5\" code=\"c_0\"/>"
        "<ka:coding start=\"2\" length=\"2\" code=\"c_1\"/></ka:codings>"
        "<ka:comments><ka:comment start=\"0\" length=\"4\"><ka:memos><ka:memo><ka:content>"
        "<ka:p>first</ka:p></ka:content></ka:memo></ka:memos></ka:comment>"
        "<ka:comment start=\"2\" length=\"5\"><ka:memos><ka:memo><ka:content><ka:p>second"
        "</ka:p></ka:content></ka:memo></ka:memos></ka:comment></ka:comments>";
    const auto project =
        loadText(projectXml("", "", textXml("t_0", "T", "abcdefghij", inner), codes));
    ASSERT_NE(project, nullptr);
    const auto text = DocumentRegistry::getAllTexts(project)[0];
    std::vector<std::pair<kastr, Range>> codings;
    for (const auto& c : PassageRegistry::getCodings(text.get()))
        codings.emplace_back(c->getCode()->getName(), c->getRange());
    EXPECT_EQ(codings,
              (std::vector<std::pair<kastr, Range>>{{u"A", Range(0, 7)}, {u"B", Range(2, 2)}}));
    const auto comments = PassageRegistry::getComments(text.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0]->getRange(), Range(0, 7));
    // Merged comments keep the memos of both, in file order, so no text is lost.
    EXPECT_EQ(contents(comments[0]->getMemos(Memoable::memosAndImpulses())),
              (std::vector<kastr>{u"first", u"second"}));
}

} // namespace

namespace {

/// Collects what is logged while it lives, also under a `wxLogNull`.
class LogRecorder : public wxLog {
public:
    // Making this object the target is not enough while a wxLogNull is alive, since that switches
    // logging off; so it is switched on here and the old setting remembered. The public list is
    // declared before the two private members and so is already built when messages can arrive.
    LogRecorder() : previous_(wxLog::SetActiveTarget(this)), wasEnabled_(wxLog::EnableLogging()) {}
    // Puts back the flag and the target found at construction. Recorders and wxLogNull objects
    // must therefore end in the reverse order of their start, as local variables do.
    ~LogRecorder() override {
        wxLog::EnableLogging(wasEnabled_);
        wxLog::SetActiveTarget(previous_);
    }
    /// The messages that hold the text.
    std::vector<std::string> containing(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                out.push_back(m);
        return out;
    }
    std::vector<std::string> messages;

protected:
    // Takes the record before it is formatted for output, so the list holds the bare message,
    // whatever its level.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
        messages.push_back(msg.utf8_string());
    }

private:
    wxLog* previous_;
    bool wasEnabled_;
};

} // namespace

// Files of earlier versions and of the project generator start a turn's range at the timestamp
// that opens its paragraph, one unit before the speaker marker (or two, with a blank between):
// the reader starts each such range at its marker, says so once for the file, and leaves the
// content and the ranges that already start at their markers alone. Saved again, the file
// holds the repaired ranges and loads without a repair.
TEST_F(ProjectLoaderTest, RangesStartingBeforeTheirMarkersStartAtThem) {
    // The bytes of the timestamp marker U+F475 and the speaker marker U+F476, each one code unit
    // in the content, though three bytes here.
    const std::string ts = "\xEF\x91\xB5", marker = "\xEF\x91\xB6";
    const auto range = [](const char* id, int start, int length, const char* info) {
        return "<ka:metaInfoRange id=\"" + std::string(id) + "\" start=\"" + std::to_string(start) +
               "\" length=\"" + std::to_string(length) + "\" metaInfo=\"" + info + "\"/>";
    };
    // The "|" becomes a paragraph separator of one unit. The timestamps stand at 0, 7 and 14, the
    // speaker markers at 1, 8 and 16. A repair moves the start and keeps the end: (0, 6) becomes
    // (1, 5), both ending at 6, and (14, 9) becomes (16, 7), both ending at 23.
    const std::string stampFirst = textXml(
        "t_0", "Generated",
        ts + marker + " one|" + ts + marker + " two|" + ts + " " + marker + " three",
        "<ka:metaInfoRanges>" + range("mir_0", 0, 6, "mi_0") + range("mir_1", 7, 6, "mi_1") +
            range("mir_2", 14, 9, "mi_0") +
            "</ka:metaInfoRanges><ka:timestamps><ka:timestamp pos=\"0\" time=\"00:00:01,000\"/>"
            "<ka:timestamp pos=\"7\" time=\"00:00:02,000\"/>"
            "<ka:timestamp pos=\"14\" time=\"00:00:03,000\"/></ka:timestamps>");
    // This text has no timestamps, so its ranges must come back as written, and it must not be
    // counted among the repaired texts.
    const std::string markerFirst =
        textXml("t_1", "Typed", marker + "one|" + marker + "two",
                "<ka:metaInfoRanges>" + range("mir_3", 0, 4, "mi_2") +
                    range("mir_4", 4, 4, "mi_3") + "</ka:metaInfoRanges>");
    const std::string persons = "<ka:person id=\"per_0\" name=\"A\" document=\"t_0\"/>"
                                "<ka:person id=\"per_1\" name=\"B\" document=\"t_0\"/>"
                                "<ka:person id=\"per_2\" name=\"C\" document=\"t_1\"/>"
                                "<ka:person id=\"per_3\" name=\"D\" document=\"t_1\"/>";
    const std::string metaInfos = "<ka:PersonMetaInfo id=\"mi_0\" person=\"per_0\"/>"
                                  "<ka:PersonMetaInfo id=\"mi_1\" person=\"per_1\"/>"
                                  "<ka:PersonMetaInfo id=\"mi_2\" person=\"per_2\"/>"
                                  "<ka:PersonMetaInfo id=\"mi_3\" person=\"per_3\"/>";
    // Leaves out ranges of other kinds, so the lists compared below hold the speakers' turns
    // alone.
    const auto speakerRanges = [](const std::shared_ptr<Text>& text) {
        std::vector<Range> out;
        for (const auto& r :
             PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange))
            out.push_back(r->getRange());
        return out;
    };

    std::shared_ptr<Project> project;
    {
        // Lives just for this load, so the message of the repair cannot be mixed up with what the
        // later load of the saved file logs.
        LogRecorder log;
        project = loadText(projectXml(persons, metaInfos, stampFirst + markerFirst, "", ""));
        ASSERT_NE(project, nullptr);
        const auto repairs = log.containing("speaker ranges");
        ASSERT_EQ(repairs.size(), 1u) << "one line for the file";
        // Counts repaired ranges and the texts they lie in, not the texts of the file: there are
        // two texts, and one needed a repair.
        EXPECT_NE(repairs[0].find("3 speaker ranges in 1 texts"), std::string::npos) << repairs[0];
    }
    const auto texts = DocumentRegistry::getAllTexts(project);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->getContent(), kastr(u"\uF475\uF476 one\u2029\uF475\uF476 two\u2029"
                                            u"\uF475 \uF476 three"));
    EXPECT_EQ(speakerRanges(texts[0]), (std::vector<Range>{{1, 5}, {8, 5}, {16, 7}}));
    // The repair moves ranges alone; the timestamps before the markers keep their entries.
    EXPECT_EQ(texts[0]->getTimestamps().size(), 3u);
    EXPECT_EQ(speakerRanges(texts[1]), (std::vector<Range>{{0, 4}, {4, 4}}));

    const auto first = dir / "repaired.kaproject";
    save(project, first);
    // A fresh recorder from here to the end, so an empty result means that the saved file itself
    // needed no repair.
    LogRecorder log;
    auto again = loadFile(first);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(log.containing("speaker ranges").empty());
    const auto second = dir / "again.kaproject";
    save(again, second);
    // The repaired form is stable: loading and saving it once more changes no byte.
    EXPECT_EQ(katest::readFile(second), katest::readFile(first));
}
