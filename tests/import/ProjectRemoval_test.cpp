// Removing a project releases every object it owned: no registry keeps a code, document, memo,
// passage, person, meta information, dialog or group of a removed project alive.
#include "import/KaProjectLoader.h"

#include "import_test_support.h"

#include "ProjectGenerator.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"

#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <map>
#include <string>
#include <vector>

namespace {

/// Weak references to everything a project holds, by kind.
class Watch {
public:
    // Records an item once, under the kind it is first met with, and follows its memos if it can
    // have some. The address is entered in seen_ before the memos are visited, so the mutual
    // recursion with addDocument ends even if objects refer back to each other.
    void add(const std::string& kind, const std::shared_ptr<DataItem>& item) {
        if (!item || !seen_.emplace(static_cast<const DataItem*>(item.get()), true).second)
            return;
        items_[kind].push_back(item);
        if (auto memoable = std::dynamic_pointer_cast<Memoable>(item))
            for (const auto& memo : memoable->getMemos(Memoable::memosAndImpulses()))
                addDocument("memo", memo);
    }

    // A document brings along its passages and persons. The test of seen_ comes first because add
    // returns nothing: without it a document met twice would have its passages and persons walked
    // again.
    void addDocument(const std::string& kind, const std::shared_ptr<Document>& document) {
        if (!document || seen_.count(static_cast<const DataItem*>(document.get())))
            return;
        add(kind, document);
        for (const auto& passage : PassageRegistry::getPassages(document.get()))
            add("passage", passage);
        for (const auto& person : PersonRegistry::getPersons(document.get()))
            add("person", person);
    }

    // Has to run while the project is still registered, since it asks the registries for what
    // belongs to it. The order of the steps decides the labels: a document that getAllDocuments
    // returns counts as "document", and one reached first through a dialog as "dialog document".
    // The walk over all passages at the end catches those that no document led to.
    void addProject(const std::shared_ptr<Project>& project) {
        project_ = project;
        for (const auto& code : project->getCodes())
            add("code", code);
        for (const auto& code : {project->getRootCode(), project->getMemoCode()})
            add("code", code);
        for (const auto& document : DocumentRegistry::getAllDocuments(project))
            addDocument("document", document);
        for (const auto& dialog : AIDialogRegistry::registeredItems(project)) {
            add("dialog", dialog);
            addDocument("dialog document", dialog->getOriginal());
            addDocument("dialog document", dialog->getDialogText());
            addDocument("dialog document", dialog->getUserPrompt());
        }
        for (const auto& info : MetaInfoRegistry::registeredItems(project)) {
            add("meta information", info);
            if (auto ai = std::dynamic_pointer_cast<AIMetaInfo>(info))
                addDocument("prompt text", ai->getPromptText());
        }
        for (const auto& person : PersonRegistry::getProjectPersons(project))
            add("person", person);
        for (const auto& group : GroupRegistry::getAllGroups(project))
            add("group", group);
        for (const auto& passage : PassageRegistry::getPassages(project))
            add("passage", passage);
    }

    std::size_t count(const std::string& kind) const {
        auto it = items_.find(kind);
        return it == items_.end() ? 0 : it->second.size();
    }

    /// "kind: n of m still held" for every kind with living objects.
    std::vector<std::string> living() const {
        std::vector<std::string> result;
        if (!project_.expired())
            result.push_back("the project");
        for (const auto& [kind, items] : items_) {
            std::size_t alive = 0;
            // An expired reference means that the last owner let go. With two of five memos still
            // held the line reads "memo: 2 of 5".
            for (const auto& item : items)
                alive += item.expired() ? 0 : 1;
            if (alive)
                result.push_back(kind + ": " + std::to_string(alive) + " of " +
                                 std::to_string(items.size()));
        }
        return result;
    }

private:
    // All references are weak, so the watch itself keeps nothing alive. The addresses in seen_
    // serve as keys and are not dereferenced.
    std::weak_ptr<Project> project_;
    std::map<std::string, std::vector<std::weak_ptr<DataItem>>> items_;
    std::map<const DataItem*, bool> seen_;
};

// Writes a generated project in a first block and loads it in a second one. The blocks matter: the
// loader and the local pointers are destroyed at the closing brace, so whatever living() still
// finds afterwards is held by something else.
TEST(ProjectRemoval, LoadedGeneratedProjectReleasesEverythingItOwned) {
    wxLogNull quiet;
    katest::TempDir dir;
    const auto file = dir / "generated.kaproject";
    {
        ProjectGeneratorOptions options;
        options.texts = 4;
        options.words = 300;
        options.codes = 10;
        options.codings = 60;
        auto generated = generateProject(options);
        // Dialogs, AI meta information with a coded prompt, anchors and impulses besides.
        importtest::buildRichProject(generated);
        std::string error;
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(generated, file, &error)) << error;
        ProjectRegistry::remove(generated);
    }
    // Taken between the two blocks, after the generated project was removed, so it is the number
    // the registry must return to.
    const auto projects = ProjectRegistry::getProjects().size();

    Watch watch;
    {
        KaProjectLoader loader;
        ASSERT_TRUE(loader.loadProject(file)) << loader.getLastError();
        auto project = loader.getProject();
        // The contents must be collected before the removal, because afterwards the registries
        // would no longer lead to them.
        watch.addProject(project);
        ProjectRegistry::remove(project);
    }
    // What the watch must have seen, or the check below proves little.
    for (const char* kind : {"code", "document", "memo", "passage", "person", "meta information",
                             "prompt text", "dialog", "dialog document", "group"})
        EXPECT_GT(watch.count(kind), 0u) << kind;
    // Comparing with an empty list instead of testing for emptiness makes a failure print the
    // kinds and numbers that are still held.
    EXPECT_EQ(watch.living(), std::vector<std::string>{});
    EXPECT_EQ(ProjectRegistry::getProjects().size(), projects);
}

} // namespace
