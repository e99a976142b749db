// The controllers that keep connections per editor: an editor destroyed and a new one made at
// the very same address (placement new into the storage of the first) must be connected like
// any new editor, never taken for the dead one.

#include "common/gui_test_app.h"
#include "common/program_environment.h"

#include "controllers/AIDialogManagerEditorController.h"
#include "controllers/CodeManagerEditorController.h"
#include "controllers/EditorActionPauseController.h"
#include "controllers/FootSwitchEditorController.h"
#include "controllers/MnemonicManagerEditorController.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "editor/Editor.h"
#include "editor/SearchBarEditorController.h"
#include "editor/ToolBarEditorController.h"
#include "utils/EnumNames.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace {

/// The number of connected slots of every editor action.
std::vector<std::size_t> slotCounts(const Editor& editor) {
    const EditorActionObserveable& hub = editor;
    std::vector<std::size_t> counts;
    const std::size_t n = enumNameCount(enumNamesOf(EditorAction{}));
    for (std::size_t value = 0; value < n; ++value)
        counts.push_back(hub.slotCount(static_cast<EditorAction>(value)));
    return counts;
}

class EditorAddressReuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        katest::setUpProgramEnvironment();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new wxFrame(nullptr, wxID_ANY, "editors", wxPoint(30, 30), wxSize(500, 400));
        // The controllers that follow the live editors exist before the editors do.
        AIDialogManagerEditorController::getInstance();
        MnemonicManagerEditorController::getInstance();
        FootSwitchEditorController::getInstance();
        codeManagerController = std::make_unique<CodeManagerEditorController>();
        pauseController = std::make_unique<EditorActionPauseController>();
        searchController = std::make_unique<SearchBarEditorController>();
    }
    void TearDown() override {
        searchController.reset();
        pauseController.reset();
        codeManagerController.reset();
        if (frame)
            frame->Destroy();
        frame = nullptr;
        katest::processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    /// Makes an editor in `storage` and hands it to the controllers that are told of editors.
    Editor* makeEditor(void* storage) {
        auto* editor = new (storage) Editor(frame, wxID_ANY);
        pauseController->addEditor(editor);
        searchController->addEditor(editor);
        ToolBarEditorController::getInstance().addEditor(editor);
        return editor;
    }

    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    std::unique_ptr<CodeManagerEditorController> codeManagerController;
    std::unique_ptr<EditorActionPauseController> pauseController;
    std::unique_ptr<SearchBarEditorController> searchController;
};

TEST_F(EditorAddressReuseTest, AnEditorMadeAtADeadOnesAddressIsConnectedAndFollowed) {
    struct StorageDeleter {
        void operator()(void* p) const { ::operator delete(p, std::align_val_t(alignof(Editor))); }
    };
    const std::unique_ptr<void, StorageDeleter> storage(
        ::operator new(sizeof(Editor), std::align_val_t(alignof(Editor))));

    Editor* first = makeEditor(storage.get());
    const std::vector<std::size_t> connected = slotCounts(*first);
    ASSERT_GT(std::count_if(connected.begin(), connected.end(), [](std::size_t n) { return n; }),
              0);
    // Destroyed as a window is (what delete does, without giving the memory back).
    std::destroy_at(first);
    katest::processEvents();

    Editor* second = makeEditor(storage.get());
    ASSERT_EQ(static_cast<void*>(second), storage.get());
    EXPECT_EQ(slotCounts(*second), connected)
        << "every controller connects the new editor as it connected the first";
    const std::vector<Editor*> listed = searchController->getEditors();
    EXPECT_EQ(listed, std::vector<Editor*>{second}) << "the search bar follows the new one only";
    EXPECT_TRUE(ToolBarEditorController::getInstance().isRegistered(second));

    std::destroy_at(second);
    katest::processEvents();
    EXPECT_TRUE(searchController->getEditors().empty());
    EXPECT_FALSE(ToolBarEditorController::getInstance().isRegistered(second));
}

} // namespace
