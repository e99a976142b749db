// "Current view…" with the summary view in the main window: the entry follows what the summary
// filter holds, a click writes the summary's document through the real save dialog (read back
// with python-docx), a cancelled dialog writes nothing.
#include "main_frame_fixture.h"

#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "filters/SummaryFilter.h"
#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"
#include "utils/Converter.h"
#include "views/SummaryViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"

#include <set>

namespace {

using namespace apptest;
namespace fs = std::filesystem;

/// The document's paragraphs, one a line, as python-docx reads them.
std::string paragraphsOf(const fs::path& file) {
    // Both parts are quoted for the shell. The error output is joined to the normal one, so that a
    // failed script's message reaches the test's output.
    const katest::CommandResult result = katest::runCommand(
        "/usr/bin/python3 " + katest::shellQuote(KA_TEST_SOURCE_DIR + "/app/export_check.py") +
        " paragraphs " + katest::shellQuote(file.string()) + " 2>&1");
    // The prefix marks a script that failed; the test looks for it, so such a failure is not taken
    // for a document with wrong content.
    return result.status == 0 ? result.output : "FAILED: " + result.output;
}

class MainFrameSummaryExportTest : public MainFrameFixture {
protected:
};

} // namespace

// One run through the entry's states, each step building on the one before: empty filter, filled
// filter, export, cancelled export, emptied filter.
TEST_F(MainFrameSummaryExportTest, CurrentViewExportsTheSummary) {
    openFixture(folder / "study.kaproject");
    auto* view =
        dynamic_cast<SummaryViewArea*>(frame->getViewPanelArea()->getView(SUMMARY_VIEW_ID));
    ASSERT_NE(view, nullptr) << "the view panel makes the summary view";
    ViewSelector* selector = frame->getViewSelector();
    ToolBar* toolBar = frame->getToolBar();
    const auto project = Project::getActiveProject();
    const auto texts = DocumentRegistry::getAllTexts(project);
    const auto codes = project->getRootCode()->getDescendants();
    ASSERT_FALSE(texts.empty());
    ASSERT_FALSE(codes.empty());
    const std::shared_ptr<Code> code = codes.front();
    const std::shared_ptr<Text> text = texts.front();
    // The coding below covers the range from 0 to 5, so the text needs at least five characters.
    ASSERT_GE(text->getContentLength(), 5);
    PassageCommand::executeNewCoding(text, Range(0, 5), code);
    const kastr memoText = u"A memo on the summarised code.";
    // The paragraph starts are computed from the same string that is handed over, so that the two
    // agree.
    Command::execute(DocumentCommand::createNewMemoCommand(code, memoText,
                                                           Document::computeParaStarts(memoText)));
    // (A new coding shows its text in the text view, from the event loop.)
    katest::processEvents();
    selector->setEnabledViews({TEXT_VIEW_ID, SUMMARY_VIEW_ID});
    // Comes after the pending events were processed; otherwise the text view brought up by the new
    // coding could replace the summary again.
    selector->setSelectedView(SUMMARY_VIEW_ID);
    ASSERT_EQ(selector->getSelectedView(), view);

    SummaryFilter* filter = view->getFilter();
    filter->clear();
    EXPECT_FALSE(toolBar->getState().exportView) << "an empty summary has nothing to export";
    filter->setCodeFilterData(CodeFilterData{code});
    EXPECT_TRUE(toolBar->getState().exportView) << "a filter change evaluates";
    EXPECT_TRUE(frame->getVerticalToolBar()->getState().exportView);
    // The entry follows the filter at once, but the summary's content arrives later, so it is
    // awaited before the export.
    ASSERT_TRUE(katest::waitFor([&] { return !view->getEditor()->getData().empty(); }));

    ASSERT_EQ(selector->getSelectedView(), view);
    // Emptied first, so that the message checked after the export can only come from this export.
    status->clear();
    {
        katest::DialogDriver driver("Export summary", "summary");
        frame->runExportCommand(ToolBar::EXPORT_VIEW_ID);
        driver.Stop();
        ASSERT_TRUE(driver.typed) << "no save dialog came";
    }
    ASSERT_TRUE(waitForExports());
    // Only "summary" was typed into the dialog; the extension was added on the way.
    const std::string paragraphs = paragraphsOf(folder / "summary.docx");
    EXPECT_EQ(paragraphs.find("FAILED"), std::string::npos) << paragraphs;
    // rfind with position 0 matches only at the very start, so the heading has to be the first
    // paragraph.
    EXPECT_EQ(paragraphs.rfind("Summary\n", 0), 0U) << paragraphs;
    EXPECT_NE(paragraphs.find("\nCoded passages\n"), std::string::npos) << "the toggle shown";
    EXPECT_NE(paragraphs.find(Converter::kastr2str(code->getName())), std::string::npos)
        << paragraphs;
    // These five characters are exactly the range that was coded above.
    EXPECT_NE(paragraphs.find(Converter::kastr2str(text->getContent().substr(0, 5))),
              std::string::npos)
        << "the coded passage: " << paragraphs;
    EXPECT_NE(paragraphs.find(Converter::kastr2str(memoText)), std::string::npos)
        << "the code's memo: " << paragraphs;
    EXPECT_EQ(status->getText(), "Export finished");

    // Cancelled: nothing written, nothing told.
    const std::set<std::string> files = folderEntries();
    status->clear();
    {
        katest::OpenDialogDriver escape("Export summary", "");
        frame->runExportCommand(ToolBar::EXPORT_VIEW_ID);
        escape.Stop();
        EXPECT_TRUE(escape.typed) << "no save dialog came";
    }
    // An export started in spite of the cancelling would have to finish here, before the folder is
    // compared.
    EXPECT_TRUE(waitForExports());
    EXPECT_EQ(folderEntries(), files);
    EXPECT_EQ(status->getText(), "");

    // The summary emptied: the entry goes off, the command asks for nothing.
    filter->clear();
    EXPECT_FALSE(toolBar->getState().exportView);
    // Watches for a dialog that should not come; its seen flag is the evidence that the command
    // opened none.
    katest::DialogDriver none("Export summary", "none");
    frame->runExportCommand(ToolBar::EXPORT_VIEW_ID);
    none.Stop();
    EXPECT_FALSE(none.seen) << "a save dialog came";
}
