// "Current view…" with the AI dialog view in the main window: the entry follows whether the
// view's filter holds a dialog that still exists, a click writes the dialog's document through
// the real save dialog (read back with python-docx), a cancelled dialog writes nothing, and
// without a dialog nothing is asked.
#include "main_frame_fixture.h"

#include "export/ooxml_validate.h"

#include "analysis/AIDialogFilter.h"
#include "commands/AIDialogCommand.h"
#include "commands/DocumentCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"
#include "prefs/FeatureController.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "views/AIDialogViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"

#include <set>

namespace {

using namespace apptest;
namespace fs = std::filesystem;

/// The document's paragraphs as "P style" and "R props|text" lines (python-docx).
std::string mainFrameAIDialogExportParagraphsOf(const fs::path& file) {
    // The 2>&1 folds standard error into the captured output, so a Python traceback is part of the
    // returned string. A failing run puts "FAILED: " in front, which the test looks for before it
    // searches for the expected texts.
    const katest::CommandResult result =
        katest::runCommand("/usr/bin/python3 " +
                           katest::shellQuote(KA_TEST_SOURCE_DIR + "/export/docx/docx_check.py") +
                           " paragraphs " + katest::shellQuote(file.string()) + " 2>&1");
    return result.status == 0 ? result.output : "FAILED: " + result.output;
}

// Runs the test with the AI_DIALOG_CREATE feature on and puts the flag back afterwards, as the
// controller is shared by the tests of this process.
class MainFrameAIDialogExportTest : public MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        FeatureController* features = FeatureController::getInstance();
        // Read before the feature is enabled: afterwards it would be true in any case, and
        // TearDown would leave on a feature that had been off.
        createWas = features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE);
        features->enableFeature(FeatureId::AI_DIALOG_CREATE);
    }
    void TearDown() override {
        MainFrameFixture::TearDown();
        if (!createWas)
            FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_CREATE);
    }
    bool createWas = false;
};

} // namespace

TEST_F(MainFrameAIDialogExportTest, CurrentViewExportsTheShownDialog) {
    openFixture(folder / "study.kaproject");
    // The cast gives null for a missing view and for one of another class alike.
    auto* view =
        dynamic_cast<AIDialogViewArea*>(frame->getViewPanelArea()->getView(AI_DIALOG_VIEW_ID));
    ASSERT_NE(view, nullptr) << "the view panel makes the AI dialog view";
    ViewSelector* selector = frame->getViewSelector();
    ToolBar* toolBar = frame->getToolBar();
    const auto project = Project::getActiveProject();

    AIDialogCommand::executeNewAIDialog(u"Interview talk", project, -1);
    const std::shared_ptr<AIDialog> dialog = AIDialogRegistry::getRecent(project);
    ASSERT_TRUE(dialog);
    const kastr source = u"The source passage.";
    const kastr chat = u"What does it say?";
    // The source passage goes into the dialog's original and the question into its dialog text.
    // The two strings differ, so the check of the file shows that both documents were written.
    Command::execute(
        DocumentCommand::createInsertPlainTextCommand(dialog->getOriginal(), 0, source, {}));
    Command::execute(
        DocumentCommand::createInsertPlainTextCommand(dialog->getDialogText(), 0, chat, {}));
    // Lets what the commands queued arrive before the view is chosen.
    katest::processEvents();
    selector->setEnabledViews({TEXT_VIEW_ID, AI_DIALOG_VIEW_ID});
    selector->setSelectedView(AI_DIALOG_VIEW_ID);
    ASSERT_EQ(selector->getSelectedView(), view);

    // The entry follows the filter: off while it holds no dialog, on with a live one.
    AIDialogFilter* filter = view->getDialogFilter();
    // Brings the filter to a known state, whatever creating the dialog has put into it.
    filter->clear();
    EXPECT_FALSE(toolBar->getState().exportView) << "no dialog shown";
    {
        katest::DialogDriver none("Export AI Dialogue", "none");
        frame->runExportCommand(ToolBar::EXPORT_VIEW_ID);
        none.Stop();
        EXPECT_FALSE(none.seen) << "a save dialog came without a dialog";
    }
    AIDialogFilterData data;
    data.push_back(dialog);
    filter->setAIDialogFilterData(data);
    // Read without handling events in between, so the state must be right as soon as the setter
    // has returned.
    EXPECT_TRUE(toolBar->getState().exportView) << "a filter change evaluates";
    EXPECT_TRUE(frame->getVerticalToolBar()->getState().exportView);
    // The export is started only once both editors show their documents.
    ASSERT_TRUE(katest::waitFor([&] {
        return view->getChatEditor()->getModel().getStartBlock() != nullptr &&
               view->getInitTextEditor()->getModel().getStartBlock() != nullptr;
    }));

    // Removes older messages, so that "Export finished" below can only come from this export.
    status->clear();
    {
        katest::DialogDriver driver("Export AI Dialogue", "dialog");
        frame->runExportCommand(ToolBar::EXPORT_VIEW_ID);
        driver.Stop();
        ASSERT_TRUE(driver.typed) << "no save dialog came";
    }
    // The save dialog's end is not the export's end: the file is read back only after the export
    // has finished.
    ASSERT_TRUE(waitForExports());
    const std::string paragraphs = mainFrameAIDialogExportParagraphsOf(folder / "dialog.docx");
    EXPECT_EQ(paragraphs.find("FAILED"), std::string::npos) << paragraphs;
    // Title, method text, source passage and chat must be there; their order is not checked.
    for (const std::string& expected :
         {std::string("Interview talk"), uiText("EXPORT_AI_DIALOG_METHOD_TEXT_LINE1").utf8_string(),
          Converter::kastr2str(source), Converter::kastr2str(chat)})
        EXPECT_NE(paragraphs.find(expected), std::string::npos) << expected << "\n" << paragraphs;
    EXPECT_EQ(status->getText(), "Export finished");
    // Without an installed validator this check is skipped and the test still passes.
    if (!katest::ooxmlValidator().empty()) {
        const auto check = katest::ooxmlValidate(folder / "dialog.docx");
        EXPECT_EQ(check.status, 0) << check.output;
    }

    // Cancelled: nothing written, nothing told.
    const std::set<std::string> files = folderEntries();
    status->clear();
    {
        katest::OpenDialogDriver escape("Export AI Dialogue", "");
        frame->runExportCommand(ToolBar::EXPORT_VIEW_ID);
        escape.Stop();
        // Shows that a dialog did come; without this, the unchanged folder below would also fit a
        // command that did nothing.
        EXPECT_TRUE(escape.typed) << "no save dialog came";
    }
    EXPECT_TRUE(waitForExports());
    EXPECT_EQ(folderEntries(), files);
    EXPECT_EQ(status->getText(), "");

    // The dialog deleted: the entry goes off.
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(dialog));
    katest::processEvents();
    // The local pointer still keeps the deleted dialog's object alive, so the entry must follow
    // the deletion and not the object's end.
    EXPECT_FALSE(toolBar->getState().exportView) << "the filter holds no live dialog";
}
