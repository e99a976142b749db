// Coding from the code manager: a real editor beside a real code manager on a project made
// with commands; the editor's selections put the manager into its coding mode, a real click on
// a code's row codes them in one undo step and the underline shows in the editor.

#include "managers/ManagerTestSupport.h"

#include "commands/CodeCommand.h"
#include "common/window_pixels.h"
#include "controllers/CodeManagerEditorController.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editorcore/EditorModel.h"
#include "entityrows/PaintedCode.h"
#include "managers/CodeManager.h"
#include "utils/Range.h"

#include <wx/sizer.h>

#include <string>

using namespace mgrtest;

namespace {

constexpr int CODING_EDITOR_STYLE = 0x434;

class CodeManagerEditorControllerTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        frame->SetSize(wxSize(900, 600));
        const kastr content = u"alpha beta gamma delta";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"T", content, Document::computeParaStarts(content), nullptr, project));
        text = DocumentRegistry::getText(project, u"T");
        Command::execute(CodeCommand::createNewCodeCommand(u"C", project->getRootCode(), -1));
        code = CodeRegistry::getRecent();
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        editor = new Editor(frame, wxID_ANY);
        editor->setEditorStyle(CODING_EDITOR_STYLE);
        manager = CodeManager::create(frame);
        manager->getCanvas()->setClickInterval(150);
        row->Add(editor, 1, wxEXPAND);
        row->Add(manager, 0, wxEXPAND);
        manager->SetMinSize(wxSize(300, -1));
        frame->SetSizer(row);
        controller = std::make_unique<CodeManagerEditorController>();
        controller->setCodeManager(manager);
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        manager->initManager();
        editor->setData({DocRange(text, Range(0, 0))});
        editor->renderAll(false, kastr());
        editor->activate(true);
        katest::processEvents();
    }
    void TearDown() override {
        controller.reset();
        ManagerFixture::TearDown();
    }
    void selectTwoWords() {
        // As a selecting gesture does: the earlier selections end first.
        EditorModel& model = editor->getModel();
        model.clearSelections();
        model.addSelection(text, 0, 5);
        model.addSelection(text, 6, 10);
        model.selectCurrentSelection();
    }
    void clickRow(const std::shared_ptr<Code>& c) {
        const std::optional<PaintedScope> scope =
            scopeOf(manager->getCanvas(), c->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope);
        clickScope(manager->getCanvas(), *scope);
    }
    unsigned countOf(const std::shared_ptr<Code>& c) const {
        PaintedCode* row = manager->rowOf(c->getId());
        return row ? row->getItemCount() : 9999u;
    }
    std::vector<std::string> codedRanges() const {
        std::vector<std::string> out;
        for (const auto& c : PassageRegistry::getCodings(text.get()))
            out.push_back(std::to_string(c->getRange().getStart()) + "+" +
                          std::to_string(c->getRange().getLength()));
        return out;
    }

    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
    Editor* editor = nullptr;
    CodeManager* manager = nullptr;
    std::unique_ptr<CodeManagerEditorController> controller;
};

TEST_F(CodeManagerEditorControllerTest, SelectionsSetTheCodingModeAndClearingEndsIt) {
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    selectTwoWords();
    EXPECT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    ASSERT_TRUE(controller->getWaitingEditor());
    EXPECT_EQ(*controller->getWaitingEditor(), editor);
    editor->getModel().clearSelections();
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    EXPECT_FALSE(controller->getWaitingEditor());

    selectTwoWords();
    editor->activate(false);
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK)) << "INACTIVE releases it";

    editor->activate(true);
    editor->setEditorStyle(CODING_EDITOR_STYLE & ~EDITOR_STYLE_ALLOW_CODING);
    selectTwoWords();
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK))
        << "an editor without the coding flag waits for no code";
}

TEST_F(CodeManagerEditorControllerTest, AClickOnACodeRowCodesBothWordsInOneUndoStep) {
    const wxImage plain = katest::drawToImage(editor);
    const unsigned before = countOf(code);
    selectTwoWords();
    clickRow(code);
    ASSERT_TRUE(katest::waitFor([&] { return codedRanges().size() == 2; }));
    EXPECT_EQ(codedRanges(), (std::vector<std::string>{"0+5", "6+4"}));
    EXPECT_EQ(countOf(code), before + 2);
    EXPECT_FALSE(editor->getModel().hasSelections()) << "the click clears the selections";
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    EXPECT_TRUE(katest::waitFor([&] { return editor->HasFocus(); })) << "the focus goes back";
    EXPECT_TRUE(manager->getData().selection.empty()) << "the click selected no code";
    EXPECT_EQ(EditorModel::getLastCodingCode(), code) << "the coding hotkey codes with it now";
    EditorModel::setLastCodingCode(nullptr);

    const auto pixels = [](const wxImage& image) {
        return std::string(reinterpret_cast<const char*>(image.GetData()),
                           static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3);
    };
    EXPECT_TRUE(katest::waitFor([&] {
        return pixels(katest::drawToImage(editor)) != pixels(plain);
    })) << "the underline shows";

    undo();
    katest::processEvents();
    EXPECT_TRUE(codedRanges().empty()) << "one undo removes both codings";
    EXPECT_EQ(countOf(code), before);
    EXPECT_TRUE(katest::waitFor([&] {
        return pixels(katest::drawToImage(editor)) == pixels(plain);
    })) << "and the underline goes";
}

TEST_F(CodeManagerEditorControllerTest, CtrlOrShiftKeepTheSelectionsAndALockedRangeRefuses) {
    for (const int key : {WXK_CONTROL, WXK_SHIFT}) {
        SCOPED_TRACE(key);
        selectTwoWords();
        wxUIActionSimulator sim;
        sim.KeyDown(key);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetKeyState(static_cast<wxKeyCode>(key)); }));
        // The held key is read from the display, as the controller reads it.
        EXPECT_FALSE(manager->notifyCodeClick(code)) << "the click is handled";
        sim.KeyUp(key);
        ASSERT_TRUE(katest::waitFor([&] { return !wxGetKeyState(static_cast<wxKeyCode>(key)); }));
        ASSERT_TRUE(katest::waitFor([&] { return codedRanges().size() == 2; }));
        EXPECT_EQ(editor->getModel().getSelections().size(), 2u);
        EXPECT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
        undo();
        ASSERT_TRUE(codedRanges().empty());
    }

    const CodingRangeLock lock(text->getId(), Range(7, 2));
    DataLockRegistry::getInstance().addLocks({&lock});
    selectTwoWords();
    ASSERT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    EXPECT_FALSE(manager->notifyCodeClick(code)) << "the click is handled";
    EXPECT_TRUE(codedRanges().empty()) << "a locked range refuses the whole click";
    EXPECT_EQ(editor->getModel().getSelections().size(), 2u);
    DataLockRegistry::getInstance().releaseLocksInConflict(lock);
}

TEST_F(CodeManagerEditorControllerTest, NoCodingWithoutActiveCodingEditorOrForTheMemoCode) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::shared_ptr<Code>()> clicked;
    };
    const Case cases[] = {
        {"no active editor", [&] { editor->activate(false); }, [&] { return code; }},
        {"editor without the coding flag",
         [&] { editor->setEditorStyle(CODING_EDITOR_STYLE & ~EDITOR_STYLE_ALLOW_CODING); },
         [&] { return code; }},
        {"the memo code", [] {}, [&] { return project->getMemoCode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setEditorStyle(CODING_EDITOR_STYLE);
        editor->activate(true);
        selectTwoWords();
        c.arrange();
        manager->setMode(static_cast<CodeManagerMode>(
            manager->getMode() | static_cast<int>(CodeManagerMode::CODE_ON_CLICK)));
        const std::shared_ptr<Code> clicked = c.clicked();
        ASSERT_TRUE(manager->notifyCodeClick(clicked)) << "NEXT_SLOT";
        EXPECT_TRUE(codedRanges().empty());
        editor->getModel().clearSelections();
    }
}

TEST_F(CodeManagerEditorControllerTest, ADestroyedEditorReleasesItsWaitingSelection) {
    selectTwoWords();
    ASSERT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    editor->Destroy();
    katest::processEvents();
    EXPECT_FALSE(controller->getWaitingEditor());
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
}

} // namespace
