// The print view from the main window: the page of the selected text written into the private
// folder and handed to a recording launcher instead of the browser.

#include "main_frame_fixture.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "common/recording_launcher.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "mainframe/StatusController.h"
#include "mainframe/ToolBar.h"
#include "managers/TextManager.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"

#include <sys/stat.h>

namespace {

using namespace apptest;
namespace fs = std::filesystem;

/// The print view pages in the private folder.
std::vector<fs::path> pages() {
    std::vector<fs::path> found;
    if (!TempFolder::isCreated())
        return found;
    for (const auto& entry : fs::directory_iterator(TempFolder::get()))
        if (entry.path().filename().string().rfind("print-view-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

class MainFramePrintViewTest : public MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        previous = LinkLauncher::install(&launcher);
        // Pages of earlier tests in this process stay until the folder goes.
        for (const fs::path& page : pages())
            fs::remove(page);
    }
    void TearDown() override {
        LinkLauncher::install(previous);
        MainFrameFixture::TearDown();
    }

    std::vector<std::shared_ptr<Text>> texts() {
        return DocumentRegistry::getAllTexts(Project::getActiveProject());
    }
    void selectOnly(const std::vector<std::shared_ptr<Text>>& chosen) {
        TextManager* manager = frame->getTextManager();
        ASSERT_TRUE(manager);
        for (const auto& selected : manager->getSelections())
            if (const auto text = selected.lock())
                manager->deselect(text);
        if (chosen.size() > 1)
            manager->enableMutliSelection();
        for (const auto& text : chosen)
            manager->select(text);
        ASSERT_EQ(manager->getSelections().size(), chosen.size());
    }
    void printView() { frame->runExportCommand(ToolBar::EXPORT_XHTML_ID); }
    static std::string xmllint(const fs::path& file) {
        const auto result = katest::runCommand(
            "XML_CATALOG_FILES=/usr/share/xml/w3c-sgml-lib/schema/dtd/catalog.xml "
            "xmllint --noout --nonet --valid " +
            katest::shellQuote(file.string()) + " 2>&1");
        return result.status == 0 ? result.output : "FAILED: " + result.output;
    }

    katest::RecordingLauncher launcher;
    LinkLauncher* previous = nullptr;
};

TEST_F(MainFramePrintViewTest, SelectedTextIsWrittenAndHandedOver) {
    openFixture(folder / "study.kaproject");
    ASSERT_TRUE(frame->getTextManager()->newText(false, false, ""));
    const auto all = texts();
    ASSERT_GE(all.size(), 2u);
    selectOnly({all[1], all[0]});
    printView();

    const auto written = pages();
    ASSERT_EQ(written.size(), 1u);
    const fs::path page = written.front();
    EXPECT_EQ(page.extension(), ".html");
    struct stat info {};
    ASSERT_EQ(::stat(page.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(xmllint(page), "");
    // The first of the two selected texts is the one written; the file has CR LF line ends.
    const std::string bytes = katest::readFile(page);
    EXPECT_NE(bytes.find("<div id=\"Text\">\r\n<h2>" + Converter::kastr2str(all[1]->getTitle()) +
                         "</h2>"),
              std::string::npos);
    EXPECT_EQ(bytes.find("<h2>" + Converter::kastr2str(all[0]->getTitle()) + "</h2>"),
              std::string::npos);

    ASSERT_EQ(launcher.files.size(), 1u);
    EXPECT_EQ(launcher.files[0].first, page);
    EXPECT_EQ(launcher.files[0].second, TempFolder::get());
    EXPECT_TRUE(launcher.links.empty());
    EXPECT_NE(status->getText(), "Export failed");

    // A second print view is a new file; the first stays.
    printView();
    EXPECT_EQ(pages().size(), 2u);
    EXPECT_TRUE(fs::exists(page));
}

TEST_F(MainFramePrintViewTest, NothingWithoutASelectedText) {
    openFixture(folder / "study.kaproject");
    selectOnly({});
    printView();
    EXPECT_TRUE(pages().empty());
    EXPECT_TRUE(launcher.files.empty());

    // The selected text deleted.
    const auto text = texts().front();
    selectOnly({text});
    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    ASSERT_TRUE(texts().empty() || texts().front() != text);
    printView();
    EXPECT_TRUE(pages().empty());
    EXPECT_TRUE(launcher.files.empty());
    EXPECT_NE(status->getText(), "Export failed");
}

TEST_F(MainFramePrintViewTest, RefusedOrFailedShowsTheFailure) {
    openFixture(folder / "study.kaproject");
    selectOnly({texts().front()});
    // No browser takes the page: it was written all the same, and the box says where.
    launcher.answer = false;
    {
        BoxAnswerer answerer(MessageDlg::ID_OK);
        printView();
        ASSERT_TRUE(katest::waitFor([&] { return !answerer.fullTexts.empty(); }));
        answerer.Stop();
        ASSERT_EQ(launcher.files.size(), 1u);
        const fs::path page = launcher.files[0].first;
        EXPECT_TRUE(fs::exists(page));
        EXPECT_GT(fs::file_size(page), 0u);
        const std::string box = answerer.fullTexts.front();
        EXPECT_NE(box.find(page.string()), std::string::npos) << box;
        EXPECT_NE(box.find("no browser"), std::string::npos) << box;
        EXPECT_NE(status->getText(), "Export failed");
    }

    // The write fails: a folder stands where the page should go. Nothing is handed over.
    launcher.answer = true;
    launcher.files.clear();
    StatusController::getInstance().setStatusText("Ready");
    ASSERT_EQ(status->getText(), "Ready");
    const fs::path blocked = folder / "blocked.html";
    fs::create_directory(blocked);
    EXPECT_FALSE(frame->exportXhtml(Project::getActiveProject(), blocked));
    frame->openPrintView(blocked, folder.path());
    EXPECT_EQ(status->getText(), "Export failed");
    EXPECT_TRUE(launcher.files.empty());
    EXPECT_TRUE(fs::is_directory(blocked));
}

} // namespace
