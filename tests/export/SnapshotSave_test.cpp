// Saving runs on a worker thread over a snapshot of the project while the GUI thread goes on
// editing the live project. Run under ThreadSanitizer (label "threads"): the two threads share
// the process-wide registries.
#include "export/KaProjectWriter.h"

#include "ProjectGenerator.h"
#include "commands/ProjectSnapshotCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/Range.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Where two texts part, with a little of each from there.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" +
           std::to_string(b.size()) + ": '" + a.substr(at, 60) + "' instead of '" +
           b.substr(at, 60) + "'";
}

TEST(SnapshotSaveWhileEditingTest, WorkerWritesTheSnapshotWhileTheLiveProjectChanges) {
    wxLogNull quiet;
    katest::TempDir dir;
    ProjectGeneratorOptions options;
    options.texts = 6;
    options.words = 400;
    options.codes = 12;
    options.codings = 120;
    auto project = generateProject(options);
    auto command = ProjectSnapshotCommand::takeSnapshot(project);
    auto snapshot = command->getSnapShotProject();
    const std::string printed = KaProjectWriter::printProject(snapshot);
    const auto file = dir / "saved.kaproject";
    std::string error;
    ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(snapshot, file, &error)) << error;
    const std::string expected = katest::readFile(file);
    ASSERT_FALSE(expected.empty());

    // The worker writes the snapshot again and again until the editing is over, at least twice
    // (one write overlapping the edits, one after them); every write must give the same file.
    std::atomic<bool> started = false;
    std::atomic<bool> editingDone = false;
    std::vector<std::string> problems;
    int writes = 0;
    std::thread saver([&] {
        started = true;
        for (bool last = false; !last; ++writes) {
            last = editingDone && writes >= 2;
            std::string error;
            if (!KaProjectWriter::writeKaProjectFile(snapshot, file, &error))
                problems.push_back("write failed: " + error);
            else if (const std::string text = katest::readFile(file); text != expected)
                problems.push_back("write " + std::to_string(writes) + " differs " +
                                   firstDifference(text, expected));
        }
    });
    while (!started)
        std::this_thread::yield();

    // A few hundred edits of every kind the registries hold.
    auto texts = DocumentRegistry::getAllTexts(project);
    ASSERT_FALSE(texts.empty());
    auto codes = project->getCodes();
    ASSERT_FALSE(codes.empty());
    std::vector<std::shared_ptr<Coding>> added;
    for (int i = 0; i < 300; ++i) {
        const auto& text = texts[size_t(i) % texts.size()];
        const auto& code = codes[size_t(i) % codes.size()];
        switch (i % 6) {
        case 0:
            text->insertTextWithParStarts(text->getContentLength(), u" more", {});
            break;
        case 1: {
            auto coding = PassageRegistry::create(text, Range(i % 50, 4), code);
            PassageRegistry::insert(coding);
            added.push_back(coding);
            break;
        }
        case 2:
            code->setName(u"renamed " + kastr(1, char16_t(u'a' + i % 26)));
            break;
        case 3:
            CodeRegistry::create(project->getRootCode(), u"new code", -1, true);
            break;
        case 4:
            text->getStyles().addStyle(Range(i % 40, 3), STYLE_BOLD);
            break;
        case 5:
            if (!added.empty()) {
                PassageRegistry::remove(added.back());
                added.pop_back();
            }
            for (const auto& person : PersonRegistry::getPersons(text.get()))
                person->setName(person->getName() + u"!");
            break;
        }
    }
    editingDone = true;
    saver.join();

    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_GE(writes, 2);
    EXPECT_EQ(KaProjectWriter::printProject(snapshot), printed);
    ProjectRegistry::remove(snapshot);
    ProjectRegistry::remove(project);
}

} // namespace
