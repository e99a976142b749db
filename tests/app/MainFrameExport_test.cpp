// The main window's exports in real windows with the real save dialog, the files read back by
// other programs' readers (python-docx, openpyxl, ffprobe, unzip, xmllint).

#include "../views/TableTestSupport.h"
#include "fixture_recording.h"
#include "main_frame_fixture.h"

#include "export/ooxml_validate.h"

#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/TimestampCommand.h"
#include "controllers/SearchFilterEditorController.h"
#include "controls/KaTextCtrl.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "export/srt/SrtCue.h"
#include "filters/SearchFilter.h"
#include "filters/SelectiveFilter.h"
#include "gui/KaBook.h"
#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/TempFolder.h"
#include "utils/WorkProgress.h"
#include "views/SearchViewArea.h"
#include "views/SelectiveViewArea.h"
#include "views/Table.h"
#include "views/TableViewArea.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace {

using namespace apptest;
namespace fs = std::filesystem;

// Runs one subcommand of export_check.py on the file and returns what it printed, standard error
// included. A failing run comes back as "FAILED: " and the output, so a check for an expected text
// fails with the reader's own reason in its message.
std::string checker(const std::string& command, const fs::path& file) {
    const katest::CommandResult result = katest::runCommand(
        "/usr/bin/python3 " + katest::shellQuote(KA_TEST_SOURCE_DIR + "/app/export_check.py") +
        " " + command + " " + katest::shellQuote(file.string()) + " 2>&1");
    return result.status == 0 ? result.output : "FAILED: " + result.output;
}

/// What the private folder holds now, as sorted names.
std::vector<std::string> privateFolderEntries() {
    std::vector<std::string> names;
    // Without a private folder the answer is an empty list, and the folder's path is not even
    // asked for.
    if (!TempFolder::isCreated())
        return names;
    for (const auto& entry : fs::directory_iterator(TempFolder::get()))
        names.push_back(entry.path().filename().string());
    // A directory lists its entries in no fixed order; sorted, two lists of the same names compare
    // equal in expectUntouched.
    std::sort(names.begin(), names.end());
    return names;
}

/// A view of a type that has no export, in the selector's place of one that is not built yet.
class StandInView : public View {
public:
    StandInView(wxWindow* parent, int id) : View(parent, id) {}
    // The overrides stay empty: the selector needs no more than a View object under the id.
    void reset() override {}
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}

protected:
    void doSetActive(bool) override {}
};

// Holds the steps the export tests share. exportAs runs one export with its save dialog answered
// and waits for its end; untouched and expectUntouched compare the program's state around it.
class MainFrameExportTest : public MainFrameFixture {
protected:
    void SetUp() override {
        // Set before the base class's SetUp, so that the mode is in place when that runs.
        useAnalysisMode();
        MainFrameFixture::SetUp();
    }
    void TearDown() override {
        // The hook is static and outlives the test, while the functions stored in it refer to the
        // test's local variables. Left in place, it would be called by the next test's export with
        // references that no longer hold.
        MainFrame::exportWorkerHook = {};
        MainFrameFixture::TearDown();
    }

    // The first text in the registry's order, or null for a project without texts.
    std::shared_ptr<Text> firstText() {
        const auto texts = DocumentRegistry::getAllTexts(Project::getActiveProject());
        return texts.empty() ? nullptr : texts.front();
    }
    /// Runs the export with the save dialog answered by typing `name`; false when the dialog
    /// never took the name.
    bool exportAs(const std::string& dialogTitle, const wxString& name,
                  const std::function<void()>& run) {
        // The driver must exist before the export is started, because the save dialog is opened
        // and answered within run().
        katest::DialogDriver driver(dialogTitle, name);
        run();
        driver.Stop();
        // The file is written after the dialog has closed, and callers read it as soon as this
        // function returns. The returned value speaks of the dialog alone: an export that fails
        // later still gives true, so callers check the status line or the message box for the
        // outcome.
        EXPECT_TRUE(waitForExports());
        return driver.typed;
    }
    void command(int id) { frame->runExportCommand(id); }
    /// The text view's editor once it shows a text; null when it does not come.
    Editor* textViewEditor() {
        auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
        // Null also when the view under this id is of another class.
        if (!view)
            return nullptr;
        Editor* editor = view->getEditor();
        // The editor gets its content later than the view is made, so its first block is waited
        // for.
        if (!katest::waitFor([editor] { return editor->getModel().getStartBlock() != nullptr; }))
            return nullptr;
        return editor;
    }

    /// The state an export must leave alone.
    struct Untouched {
        bool dirty;
        std::size_t undoSteps;
        std::size_t projects;
        std::vector<std::string> privateFolder;
    };
    // Takes the dirty mark and the undo count from the active project. Both calls, before and
    // after the export, therefore need the same project to be active; a test that switches
    // projects has to switch back first.
    Untouched untouched() {
        const auto project = Project::getActiveProject();
        // Two cases count as 0 undo steps: no entry for the project, and an entry that holds no
        // stack.
        const auto stack = CommandRegistry::findCommandStack(project);
        return {project->isDirty(), stack && *stack ? (*stack)->getUndoCount() : 0,
                ProjectRegistry::getProjects().size(), privateFolderEntries()};
    }
    void expectUntouched(const Untouched& before) {
        const Untouched now = untouched();
        EXPECT_EQ(now.dirty, before.dirty);
        EXPECT_EQ(now.undoSteps, before.undoSteps);
        EXPECT_EQ(now.projects, before.projects) << "a snapshot project was left behind";
        EXPECT_EQ(now.privateFolder, before.privateFolder) << "the private folder holds more";
    }
};

// The proposal joins the stem of the project's file and the given name with " - ": "Study
// 2.kaproject" and "Text Interview" give "Study 2 - Text Interview".
TEST_F(MainFrameExportTest, ProposalsNameTheProjectAndTheExport) {
    openFixture(folder / "Study 2.kaproject");
    EXPECT_EQ(frame->exportFileNameProposal("Text Interview"), "Study 2 - Text Interview");
    EXPECT_EQ(frame->exportFileNameProposal(""), "Study 2");
    // Characters that name folders or are not allowed, and names too long for a file system.
    EXPECT_EQ(frame->exportFileNameProposal("Text a/b: c"), "Study 2 - Text a_b_ c");
    // The limit counts bytes, not characters. U+00E4 takes two bytes in UTF-8, so 300 of them are
    // 600 bytes. "Study 2 - Text " takes 15 of the 200 bytes, which leaves room for at most 92 of
    // these characters; a cut at 200 characters would be far too long.
    const wxString longName = "Text " + wxString(wxUniChar(0xE4), 300);
    const wxString cut = frame->exportFileNameProposal(longName);
    EXPECT_LE(cut.utf8_str().length(), 200u);
    EXPECT_TRUE(cut.StartsWith("Study 2 - Text "));
    // Without a project file there is no stem, and the given name stands alone.
    frame->setProjectFile("");
    EXPECT_EQ(frame->exportFileNameProposal("Text Interview"), "Text Interview");
    EXPECT_EQ(frame->exportFileNameProposal(""), "");

    // The preference is kept in seconds, the export's option in milliseconds: "7" must arrive as
    // 7000.
    mainPrefs->ChangePref(PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS, "7");
    const SrtExportOptions options = MainFrame::srtExportOptions();
    EXPECT_EQ(options.maxCueDurationMillis, 7000);
    EXPECT_EQ(options.minCueDurationMillis, 300);
}

TEST_F(MainFrameExportTest, OneTextAsDocxAndAsSubtitles) {
    openFixture(folder / "study.kaproject");
    const std::shared_ptr<Text> text = firstText();
    ASSERT_TRUE(text);
    // A timestamp at the start, 62 s into the recording (shown with the text's time offset).
    Command::execute(TimestampCommand::createNewTimestampCommand(text, 0, Timestamp(62003)));
    // Taken after the timestamp was made: that command itself changes the project, and the
    // comparison at the end is to show the exports' effect alone.
    const Untouched before = untouched();

    mainPrefs->ChangePref(PREFID_EXPORT_WITH_TIMESTAMPS, "1");
    ASSERT_TRUE(exportAs("Text export", "with", [&] { frame->exportText(text); }));
    const std::string with = checker("paragraphs", folder / "with.docx");
    EXPECT_NE(with.find("Hello world"), std::string::npos) << with;
    // 62003 ms would be 00:01:02; the file shows that time with the text's offset applied, which
    // gives 00:01:00.
    EXPECT_NE(with.find("#00:01:00#"), std::string::npos) << with;
    EXPECT_EQ(status->getText(), "Export finished");

    // The preference the dialog writes decides this export and the later ones.
    mainPrefs->ChangePref(PREFID_EXPORT_WITH_TIMESTAMPS, "0");
    ASSERT_TRUE(exportAs("Text export", "without", [&] { frame->exportText(text); }));
    const std::string without = checker("paragraphs", folder / "without.docx");
    EXPECT_NE(without.find("Hello world"), std::string::npos) << without;
    // Looks for the beginning of a marker and not for the one above, so a marker with any time
    // below one hour would be found.
    EXPECT_EQ(without.find("#00:"), std::string::npos) << without;

    ASSERT_TRUE(exportAs("SRT subtitles", "cues", [&] { frame->exportTextAsSrt(text); }));
    // ffprobe prints the start time of each subtitle packet on a line of its own. Errors are mixed
    // into the same output, so the status is checked first; only then does output that is not
    // empty stand for cues.
    const katest::CommandResult probe =
        katest::runCommand("ffprobe -v error -show_entries packet=pts_time -of csv=p=0 " +
                           katest::shellQuote((folder / "cues.srt").string()) + " 2>&1");
    EXPECT_EQ(probe.status, 0) << probe.output;
    EXPECT_FALSE(probe.output.empty()) << "the subtitle file holds no cue";
    expectUntouched(before);
}

TEST_F(MainFrameExportTest, AllTextsGoIntoOneArchiveAndAreReported) {
    openFixture(folder / "study.kaproject");
    const Untouched before = untouched();
    ASSERT_TRUE(
        exportAs("Export all texts", "all", [&] { command(ToolBar::EXPORT_ALL_TEXTS_ID); }));
    // Compared as a whole, so a second entry or another number before the title fails as well.
    EXPECT_EQ(checker("entries", folder / "all.zip"), "1 - Interview.docx\n");
    EXPECT_EQ(status->getText(), "Export finished");
    ASSERT_TRUE(
        exportAs("SRT subtitles", "subtitles", [&] { command(ToolBar::EXPORT_ALL_TEXTS_SRT_ID); }));
    EXPECT_EQ(checker("entries", folder / "subtitles.zip"), "1 - Interview.srt\n");
    expectUntouched(before);

    // A cancelled dialog writes nothing and leaves no snapshot.
    katest::DialogDriver escape("Export all texts", "");
    escape.ticks = 401;
    command(ToolBar::EXPORT_ALL_TEXTS_ID);
    escape.Stop();
    // Proves that the dialog came up; otherwise an unchanged state would say nothing about
    // cancelling.
    EXPECT_TRUE(escape.seen);
    expectUntouched(before);
}

TEST_F(MainFrameExportTest, TheWorkbookAndTheProjectReports) {
    openFixture(folder / "study.kaproject");
    const Untouched before = untouched();
    ASSERT_TRUE(exportAs("Table", "table", [&] { command(ToolBar::EXPORT_TABLE_ID); }));
    const std::string sheets = checker("sheets", folder / "table.xlsx");
    // The checker's output has a line for each sheet, so counting line ends counts the sheets.
    EXPECT_EQ(std::count(sheets.begin(), sheets.end(), '\n'), 2) << sheets;
    EXPECT_EQ(status->getText(), "Export finished");

    // Pairs a menu command with the title of its save dialog, by which the driver finds the
    // window. A further report needs just a row here.
    const struct {
        int id;
        const char* title;
    } reports[] = {
        {ToolBar::EXPORT_THEMATIC_ID, "Thematic summaries"},
        {ToolBar::EXPORT_CASES_ID, "Case summaries"},
        {ToolBar::EXPORT_GROUP_COMMENTS_ID, "Group comments"},
        {ToolBar::EXPORT_AI_DOCUMENTATION_ID, "AI documentation"},
    };
    int n = 0;
    for (const auto& report : reports) {
        SCOPED_TRACE(report.title);
        // Names run from report1 to report4, so that no report's dialog meets a file written by
        // the one before it.
        const std::string name = "report" + std::to_string(++n);
        // Without this, the message of the report before would satisfy the check of the status
        // line.
        status->clear();
        ASSERT_TRUE(exportAs(report.title, name, [&] { command(report.id); }));
        const std::string paragraphs = checker("paragraphs", folder / (name + ".docx"));
        EXPECT_EQ(paragraphs.find("FAILED"), std::string::npos) << paragraphs;
        EXPECT_EQ(status->getText(), "Export finished");
        expectUntouched(before);
    }
    // Cancelling a report's dialog still removes its snapshot.
    katest::DialogDriver escape("Case summaries", "");
    escape.ticks = 401;
    command(ToolBar::EXPORT_CASES_ID);
    escape.Stop();
    EXPECT_TRUE(escape.seen);
    expectUntouched(before);
}

TEST_F(MainFrameExportTest, TheRefiArchivePassesTheReadersAndTheHintIsShownUntilTicked) {
    openFixture(folder / "study.kaproject");
    const Untouched before = untouched();
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, "0");
    // Answers message boxes with OK and keeps their texts. It is set up before the export starts,
    // because the hint would otherwise stay open and hold up the test.
    BoxAnswerer answerer(MessageDlg::ID_OK);
    // The typed extension does not decide: the kind chosen in the dialog (the archive) does.
    ASSERT_TRUE(exportAs("Save project", "Exchange.qdc", [&] {
        // Sends the button's event through the frame instead of calling the command directly, so
        // the way from the event to the export is tested too.
        wxCommandEvent event(wxEVT_BUTTON, ToolBar::EXPORT_REFI_ID);
        frame->ProcessWindowEvent(event);
    }));
    answerer.Stop();
    ASSERT_EQ(answerer.texts.size(), 1u);
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // beginning of the text. The same form is used further down.
    EXPECT_EQ(answerer.texts.front().rfind("The REFI standard", 0), 0u) << answerer.texts.front();
    // The archive's extension is added to what was typed, not put in place of it: "Exchange.qdc"
    // becomes "Exchange.qdc.qdpx".
    const fs::path archive = folder / "Exchange.qdc.qdpx";
    ASSERT_TRUE(fs::exists(archive));
    // With -t, unzip reads the entries and checks them against their checksums without unpacking
    // them.
    EXPECT_EQ(katest::runCommand("unzip -tq " + katest::shellQuote(archive.string())).status, 0);
    std::istringstream entries(checker("entries", archive));
    std::vector<std::string> names;
    for (std::string line; std::getline(entries, line);)
        names.push_back(line);
    // The smallest archive with a source has four entries: project.qde, sources/ and the two
    // copies of one source. The check also guards the two index accesses that follow.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "project.qde");
    EXPECT_EQ(names[1], "sources/");
    // A ".txt" and a ".docx" entry per source (the directory lists them by name).
    std::map<std::string, std::set<std::string>> copies;
    for (std::size_t i = 2; i < names.size(); ++i) {
        // Splits at the last dot: "sources/a.txt" adds ".txt" to the set kept under "sources/a",
        // so the copies of one source meet under one key.
        const std::size_t dot = names[i].rfind('.');
        ASSERT_EQ(names[i].rfind("sources/", 0), 0u) << names[i];
        copies[names[i].substr(0, dot)].insert(names[i].substr(dot));
    }
    // Two entries are not copies, project.qde and sources/. Three sources, for example, need six
    // further entries; a source with one copy breaks the equation.
    EXPECT_EQ(copies.size() * 2, names.size() - 2);
    for (const auto& [uuid, kinds] : copies)
        EXPECT_EQ(kinds, (std::set<std::string>{".docx", ".txt"})) << uuid;
    // xmllint needs the project file on its own, so that one entry is unpacked into a separate
    // folder, outside the one the exports write to.
    const katest::TempDir unpacked;
    ASSERT_EQ(katest::runCommand("unzip -q " + katest::shellQuote(archive.string()) +
                                 " project.qde -d " + katest::shellQuote(unpacked.path().string()))
                  .status,
              0);
    // With --noout the document itself is not printed, so the output shown on failure consists of
    // xmllint's messages. A document that breaks the schema gives a status other than 0.
    const katest::CommandResult schema = katest::runCommand(
        "xmllint --noout --schema " + katest::shellQuote(KA_SCHEMA_DIR + "/refi-qda/Project.xsd") +
        " " + katest::shellQuote((unpacked / "project.qde").string()) + " 2>&1");
    EXPECT_EQ(schema.status, 0) << schema.output;
    // The name in the file is the target's without the added extension: "Exchange.qdc.qdpx" gives
    // "Exchange.qdc".
    EXPECT_NE(katest::readFile(unpacked / "project.qde").find("name=\"Exchange.qdc\""),
              std::string::npos)
        << "the project is named after the target";
    EXPECT_EQ(status->getText(), "Export finished");
    expectUntouched(before);

    // Ticked: the next export shows no hint; the codebook's hint is a preference of its own.
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, "1");
    BoxAnswerer none(MessageDlg::ID_OK);
    ASSERT_TRUE(exportAs("Save project", "Second", [&] {
        wxCommandEvent event(wxEVT_BUTTON, ToolBar::EXPORT_REFI_ID);
        frame->ProcessWindowEvent(event);
    }));
    none.Stop();
    EXPECT_TRUE(none.texts.empty());
    EXPECT_TRUE(fs::exists(folder / "Second.qdpx"));
    EXPECT_FALSE(mainPrefs->GetPrefBool(PREFID_HIDE_QDC_HINT));
}

TEST_F(MainFrameExportTest, TheCodebookHasItsOwnHintAndReportsTheWritersError) {
    openFixture(folder / "study.kaproject");
    const Untouched before = untouched();
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, "1");
    mainPrefs->ChangePref(PREFID_HIDE_QDC_HINT, "0");
    {
        BoxAnswerer answerer(MessageDlg::ID_OK);
        // The target is passed in, so no save dialog comes and exportAs is not needed. The first
        // argument chooses the codebook; the archive is written with false.
        frame->exportQdpxTo(true, folder / "book.qdc");
        ASSERT_TRUE(waitForExports());
        answerer.Stop();
        ASSERT_EQ(answerer.texts.size(), 1u) << "the codebook's hint, the archive's is ticked";
        EXPECT_EQ(answerer.texts.front().rfind("Please note: the REFI-QDA Codebook", 0), 0u);
    }
    const katest::CommandResult schema = katest::runCommand(
        "xmllint --noout --schema " + katest::shellQuote(KA_SCHEMA_DIR + "/refi-qda/Codebook.xsd") +
        " " + katest::shellQuote((folder / "book.qdc").string()) + " 2>&1");
    EXPECT_EQ(schema.status, 0) << schema.output;
    EXPECT_EQ(status->getText(), "Export finished");
    expectUntouched(before);

    // A project without codes has no codebook: the failure names the reason.
    const auto project = Project::getActiveProject();
    // The export works on the active project, so an empty one takes that place for a while.
    const auto empty = ProjectRegistry::create(ProjectType::DEFAULT);
    Project::setActiveProject(empty);
    mainPrefs->ChangePref(PREFID_HIDE_QDC_HINT, "1");
    BoxAnswerer answerer(MessageDlg::ID_OK);
    frame->exportQdpxTo(true, folder / "none.qdc");
    // The failure is reported when the export ends. The answerer must stay at work until then, or
    // the box would remain open.
    ASSERT_TRUE(waitForExports());
    answerer.Stop();
    // The fixture's project is active again before the empty one is removed and before the
    // assertions on the message, which may leave the test early.
    Project::setActiveProject(project);
    ProjectRegistry::remove(empty);
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(answerer.texts.front().rfind("Saving did not work.", 0), 0u);
    // The shorter text is compared by its beginning. The full one must go on after the first
    // line's end; the wording of the reason is left open.
    const std::string& text = answerer.fullTexts.front();
    const std::size_t lineEnd = text.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << text;
    EXPECT_LT(lineEnd + 1, text.size()) << "the writer's reason below the message";
    EXPECT_EQ(status->getText(), "Save failed");
    EXPECT_FALSE(fs::exists(folder / "none.qdc"));
}

/// A file-size limit for the process while it lives; writes beyond it fail with EFBIG instead of
/// raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignored before the limit is set: the signal's default action ends the process, so there
        // must be no moment with the limit in force and the default action still in place.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered. The hard limit keeps its value, because a process
        // without privileges could not raise the soft one above a lowered hard limit again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the limit goes first, so that the default action returns only when
    // writes are no longer cut short by it. Both settings belong to the whole process, not to one
    // thread.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// Subtitles of a text without timestamps: with its recording the cues are spread over the
// recording's length, in order; without one the export says which text lacks the times and
// writes nothing.
TEST_F(MainFrameExportTest, SubtitlesOfATextWithoutTimestamps) {
    openFixture(folder / "study.kaproject");
    const std::shared_ptr<Text> text = firstText();
    ASSERT_TRUE(text);
    // Removes the timestamps the text may have brought along, so that the recording's length is
    // left as the source of the times.
    text->getTimestampsRef().clear();
    text->setMediaFile(Converter::str2kastr(fixtureRecording().string()));
    ASSERT_TRUE(exportAs("SRT subtitles", "spread", [&] { frame->exportTextAsSrt(text); }));
    const katest::CommandResult probe =
        katest::runCommand("ffprobe -v error -show_entries packet=pts_time -of csv=p=0 " +
                           katest::shellQuote((folder / "spread.srt").string()) + " 2>&1");
    ASSERT_EQ(probe.status, 0) << probe.output;
    std::vector<double> starts;
    std::istringstream lines(probe.output);
    // Reads a start time from each line; empty lines are left out because std::stod throws on
    // them.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            starts.push_back(std::stod(line));
    ASSERT_FALSE(starts.empty()) << probe.output;
    // A list of equal times counts as sorted too. The comparison of the first and the last start
    // below is what rules out cues that all begin at 0.
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << probe.output;
    if (starts.size() > 1) {
        EXPECT_LT(starts.front(), starts.back()) << "the cues are spread, not all at 0";
    }

    // Now neither timestamps nor a recording are left to take times from.
    text->setMediaFile(u"");
    status->clear();
    BoxAnswerer answerer(MessageDlg::ID_OK);
    // True although nothing is exported: the dialog took the name, and the refusal comes after it.
    ASSERT_TRUE(exportAs("SRT subtitles", "untimed", [&] { frame->exportTextAsSrt(text); }));
    ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
    answerer.Stop();
    // The refusal gives its reason first and alone: nothing was written, so nothing is said of
    // a write-protected place.
    const std::string box = answerer.fullTexts.front();
    EXPECT_EQ(box.rfind("\"" + Converter::kastr2str(text->getTitle()) + "\" has no timestamps", 0),
              0u)
        << box;
    EXPECT_EQ(box.find("write-protected"), std::string::npos) << box;
    EXPECT_EQ(box.find("Saving did not work"), std::string::npos) << box;
    // The refusal has a message of its own, distinct from the "Save failed" that exports hindered
    // in writing leave behind.
    EXPECT_EQ(status->getText(), "Not exported: subtitles need timestamps")
        << "a refusal is no failed save";
    EXPECT_FALSE(fs::exists(folder / "untimed.srt"));
}

TEST_F(MainFrameExportTest, FailedExportsAreReportedAndKeepAnExistingTarget) {
    openFixture(folder / "study.kaproject");
    const Untouched before = untouched();
    // One way to start an export: a label for the trace, the title by which the driver finds the
    // save dialog, the extension of the finished file, and the call itself.
    struct Export {
        const char* what;
        const char* dialogTitle;
        const char* extension;
        std::function<void()> run;
    };
    // One of the rows below exports what the text view shows, so its editor must hold a text
    // before the loop begins.
    ASSERT_NE(textViewEditor(), nullptr);
    const Export exports[] = {
        {"one text", "Text export", ".docx", [&] { frame->exportText(firstText()); }},
        {"the text view", "Export text", ".docx", [&] { command(ToolBar::EXPORT_VIEW_ID); }},
        {"all texts", "Export all texts", ".zip", [&] { command(ToolBar::EXPORT_ALL_TEXTS_ID); }},
        {"workbook", "Table", ".xlsx", [&] { command(ToolBar::EXPORT_TABLE_ID); }},
        {"report", "Case summaries", ".docx", [&] { command(ToolBar::EXPORT_CASES_ID); }},
        {"REFI-QDA", "Save project", ".qdpx",
         [&] {
             wxCommandEvent event(wxEVT_BUTTON, ToolBar::EXPORT_REFI_ID);
             frame->ProcessWindowEvent(event);
         }},
    };
    // Two of these leave no usable place for the file, the other two fail over an existing file
    // that must survive.
    enum Failure { FOLDER_REMOVED, DIRECTORY_AT_TARGET, FULL_DISK, EXPORTER_THROWS };
    const std::pair<Failure, const char*> failures[] = {
        {FOLDER_REMOVED, "folder removed after the dialog"},
        {DIRECTORY_AT_TARGET, "a directory at the target"},
        {FULL_DISK, "a full disk"},
        {EXPORTER_THROWS, "the exporter throws"},
    };
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, "1");
    const std::string existing = "an existing file";
    int n = 0;
    for (const Export& e : exports) {
        for (const auto& [failure, name] : failures) {
            SCOPED_TRACE(std::string(e.what) + ", " + name);
            // Six exports with four failures each give 24 cases, in the folders case1 to case24.
            // Nothing a failure leaves behind can reach the next case.
            const fs::path target_folder = folder / ("case" + std::to_string(++n));
            fs::create_directories(target_folder);
            // The save dialog starts in the open project's folder: each case its own.
            frame->setProjectFile(wx(target_folder / "study.kaproject"));
            const fs::path target = target_folder / (std::string("out") + e.extension);
            // Declared outside the hook, so that a limit set there stays in force until the export
            // has ended.
            std::optional<FileSizeLimit> limit;
            // Runs after the save dialog has closed and before the exporter writes, which is when
            // the failure has to arise: earlier, the dialog itself would meet the missing folder
            // or the existing file. The failure is captured by a variable of its own, because
            // C++17 lets no lambda capture a structured binding.
            MainFrame::exportWorkerHook = [&, failure = failure](const fs::path& path) {
                EXPECT_EQ(path, target);
                switch (failure) {
                case FOLDER_REMOVED:
                    fs::remove_all(target_folder);
                    break;
                case DIRECTORY_AT_TARGET:
                    // A directory cannot be replaced by a file of the same name. The file inside
                    // it shows afterwards whether its content was left alone.
                    fs::create_directory(target);
                    katest::writeFile(target / "inside.txt", "kept");
                    break;
                case FULL_DISK:
                    katest::writeFile(target, existing);
                    // The existing file has 16 bytes and is written first, so the limit is 80
                    // bytes. It is large enough for the old file and too small for the exports
                    // tried here, whose writing then fails part of the way.
                    limit.emplace(existing.size() + 64);
                    break;
                case EXPORTER_THROWS:
                    katest::writeFile(target, existing);
                    // Stands for an exception out of an exporter. It must end in the same report
                    // as a failed write and must not end the program.
                    throw std::runtime_error("exporter failed");
                }
            };
            status->clear();
            BoxAnswerer answerer(MessageDlg::ID_OK);
            // The dialog itself is answered normally in these cases; the failure arises after it.
            ASSERT_TRUE(exportAs(e.dialogTitle, "out", e.run));
            // Lifted before the test goes on, since the limit holds for any file this process
            // writes.
            limit.reset();
            ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
            answerer.Stop();
            EXPECT_EQ(answerer.texts.front().rfind("Saving did not work.", 0), 0u)
                << answerer.texts.front();
            EXPECT_EQ(status->getText(), "Save failed");
            // The folder must not come back after its removal, and the directory must keep its
            // file.
            switch (failure) {
            case FOLDER_REMOVED:
                EXPECT_FALSE(fs::exists(target_folder));
                break;
            case DIRECTORY_AT_TARGET:
                EXPECT_EQ(katest::readFile(target / "inside.txt"), "kept");
                break;
            default:
                // Covers the full disk and the thrown exception. An export that opened its target
                // for writing at once would have emptied it by the time it failed, so the old
                // content shows that the target is replaced only by a complete file.
                EXPECT_EQ(katest::readFile(target), existing);
                break;
            }
            expectUntouched(before);
        }
    }
    // The hook refers to variables of the loop that has just ended, so it must be gone before the
    // next export starts.
    MainFrame::exportWorkerHook = {};
    // The program goes on: the next export works.
    frame->setProjectFile(wx(folder / "study.kaproject"));
    ASSERT_TRUE(exportAs("Text export", "fine", [&] { frame->exportText(firstText()); }));
    EXPECT_TRUE(fs::exists(folder / "fine.docx"));
}

// "Current view…" with the text view: the text as the editor shows it, typing not yet
// committed included, with the memo areas the view has open and without those it has closed.
TEST_F(MainFrameExportTest, TheTextViewAsShown) {
    openFixture(folder / "study.kaproject");
    Editor* editor = textViewEditor();
    ASSERT_NE(editor, nullptr);
    // Taken from the editor's first block and not from the registry, because the test is about the
    // text that is really on show.
    const auto shown =
        std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
    ASSERT_TRUE(shown);
    // A range is a start and a length: Range(0, 4) covers the characters 0 to 3, Range(10, 3) the
    // characters 10 to 12. The two comments lie apart, so each has a memo area of its own.
    const auto open = PassageCommand::executeNewComment(shown, Range(0, 4));
    const auto closed = PassageCommand::executeNewComment(shown, Range(10, 3));
    ASSERT_TRUE(open && closed);
    // Fills the first memo of a comment. The paragraph starts are computed from the same string,
    // since the command takes content and paragraphs separately and the two must agree.
    const auto write = [](const std::shared_ptr<Comment>& c, const kastr& content) {
        Command::execute(DocumentCommand::createInsertPlainTextCommand(
            c->getMemos(Memoable::memosAndImpulses()).front(), 0, content,
            Document::computeParaStarts(content)));
    };
    write(open, u"Opened memo area");
    write(closed, u"Closed memo area");
    // Opens the area of one comment and not of the other, then waits until the editor has blocks
    // again.
    editor->getModel().showComments({open}, false);
    ASSERT_TRUE(katest::waitFor([&] { return editor->getModel().getStartBlock() != nullptr; }));

    // The editor is focused and active and has its caret at the text's start before the keys are
    // sent, so that the typing lands in this text.
    editor->SetFocus();
    editor->activate(true);
    editor->setCaretPosition(0, shown, false);
    // Hands the key events straight to the editor. The test does not wait for the letters to reach
    // the document, so the export has to take in typing that is still pending.
    for (const char c : std::string("xyz")) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = c;
        event.m_uniChar = static_cast<wxChar>(c);
        event.SetEventObject(editor);
        editor->GetEventHandler()->ProcessEvent(event);
    }
    status->clear();
    ASSERT_TRUE(exportAs("Export text", "view", [&] { command(ToolBar::EXPORT_VIEW_ID); }));
    const std::string paragraphs = checker("paragraphs", folder / "view.docx");
    EXPECT_EQ(paragraphs.rfind(Converter::kastr2str(shown->getTitle()) + "\n", 0), 0u)
        << "the title first: " << paragraphs;
    EXPECT_NE(paragraphs.find("xyz"), std::string::npos) << "the typing: " << paragraphs;
    // The line ends on both sides demand a paragraph that holds the memo's text and nothing else.
    EXPECT_NE(paragraphs.find("\nOpened memo area\n"), std::string::npos) << paragraphs;
    EXPECT_EQ(paragraphs.find("Closed memo area"), std::string::npos) << paragraphs;
    EXPECT_EQ(status->getText(), "Export finished");
    if (!katest::ooxmlValidator().empty()) {
        const auto check = katest::ooxmlValidate(folder / "view.docx");
        EXPECT_EQ(check.status, 0) << check.output;
    }

    // The text deleted: the command asks for no target and writes nothing.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(shown));
    status->clear();
    katest::DialogDriver driver("Export text", "gone");
    // The test handles no events between the deletion and this command, so the command itself must
    // notice that the text is gone. The pointer held here keeps the object alive meanwhile.
    command(ToolBar::EXPORT_VIEW_ID);
    driver.Stop();
    EXPECT_FALSE(driver.typed) << "a save dialog came";
    EXPECT_FALSE(fs::exists(folder / "gone.docx"));
    EXPECT_EQ(status->getText(), "");
}

// "Current view…" with the selection view: enabled while either filter holds something, a DOCX
// of both sides also while only side A shows, a cancelled dialog writing nothing.
TEST_F(MainFrameExportTest, TheSelectionViewAsShown) {
    openFixture(folder / "study.kaproject");
    auto* view =
        dynamic_cast<SelectiveViewArea*>(frame->getViewPanelArea()->getView(SELECTION_VIEW_ID));
    ASSERT_NE(view, nullptr);
    ViewSelector* selector = frame->getViewSelector();
    ToolBar* toolBar = frame->getToolBar();
    const auto project = Project::getActiveProject();
    std::vector<std::shared_ptr<Code>> codes;
    // Collected into a vector because the sides are told apart by index below: codes[0] is used
    // for side A and codes[1] for side B.
    for (const auto& code : project->getRootCode()->getDescendants())
        codes.push_back(code);
    const auto texts = DocumentRegistry::getAllTexts(project);
    ASSERT_GE(codes.size(), 2u);
    ASSERT_FALSE(texts.empty());
    // The passages are the characters 0 to 4 and 6 to 10. They do not overlap, so each side has a
    // passage that belongs to its code alone.
    PassageCommand::executeNewCoding(texts.front(), Range(0, 5), codes[0]);
    PassageCommand::executeNewCoding(texts.front(), Range(6, 5), codes[1]);
    // The codings also queue the text view's selection (a new coding shows its text), which
    // arrives with the next events: the selection view is selected again until it stays.
    ASSERT_TRUE(katest::waitFor([&] {
        selector->setSelectedView(SELECTION_VIEW_ID);
        katest::processEvents();
        return selector->getSelectedView() == view;
    }));

    SelectiveFilter* filterA = view->getFilterA();
    SelectiveFilter* filterB = view->getFilterB();
    // Builds filter data from codes and the operator that joins them. The filter data takes weak
    // pointers, hence the copy of the list.
    auto codesOf = [](const std::vector<std::shared_ptr<Code>>& list, CodeFilterOperator op) {
        const std::vector<std::weak_ptr<Code>> items(list.begin(), list.end());
        CodeFilterData data(items.begin(), items.end());
        data.codeFilterOperator = op;
        return data;
    };
    EXPECT_FALSE(toolBar->getState().exportView) << "both filters empty";
    // Each side's change evaluates on its own.
    filterB->setCodeFilterData(codesOf({codes[1]}, CodeFilterOperator::OR));
    EXPECT_TRUE(toolBar->getState().exportView) << "filter B holds a code";
    EXPECT_TRUE(frame->getVerticalToolBar()->getState().exportView);
    // Emptied again so that the entry goes off; otherwise the check of filter A would pass on what
    // filter B had left.
    filterB->clear();
    EXPECT_FALSE(toolBar->getState().exportView);
    filterA->setCodeFilterData(codesOf({codes[0], codes[1]}, CodeFilterOperator::AND));
    EXPECT_TRUE(toolBar->getState().exportView) << "filter A holds codes";
    // From here on each side holds one code of its own and the same text, so a code name in the
    // file tells which side it was written for.
    filterA->setCodeFilterData(codesOf({codes[0]}, CodeFilterOperator::OR));
    const std::vector<std::weak_ptr<Text>> shownTexts{texts.front()};
    filterA->setTextFilterData(TextFilterData(shownTexts.begin(), shownTexts.end()));
    filterB->setCodeFilterData(codesOf({codes[1]}, CodeFilterOperator::OR));
    filterB->setTextFilterData(TextFilterData(shownTexts.begin(), shownTexts.end()));
    ASSERT_TRUE(toolBar->getState().exportView);
    // Waits for side A alone. Side B is not on show, and the export must write it all the same.
    ASSERT_TRUE(
        katest::waitFor([&] { return view->getEditorA()->getModel().getStartBlock() != nullptr; }));
    // Makes sure that page A is in front, without which finding side B in the file would prove
    // less.
    ASSERT_EQ(view->getFilterBook()->getCurrentPage(), SelectiveViewPages::SELECTION_A);

    // Taken after the codings, which are commands and change the project themselves.
    const Untouched before = untouched();
    status->clear();
    const auto exportShown = [&] {
        selector->setSelectedView(SELECTION_VIEW_ID);
        command(ToolBar::EXPORT_VIEW_ID);
    };
    ASSERT_TRUE(exportAs("Export selection", "selection", exportShown));
    EXPECT_EQ(status->getText(), "Export finished");
    const std::string paragraphs = checker("paragraphs", folder / "selection.docx");
    const std::size_t a = paragraphs.find("Selection A");
    const std::size_t b = paragraphs.find("Selection B");
    ASSERT_NE(a, std::string::npos) << paragraphs;
    ASSERT_NE(b, std::string::npos) << "side B while page A shows: " << paragraphs;
    EXPECT_LT(a, b);
    const std::string nameA = Converter::kastr2str(codes[0]->getName());
    const std::string nameB = Converter::kastr2str(codes[1]->getName());
    // Searched from the heading of side A on. A missing name gives npos, the largest value, so the
    // single comparison with b fails both for a name under side B and for none at all.
    const std::size_t codeA = paragraphs.find(nameA, a);
    EXPECT_LT(codeA, b) << "side A's code under side A: " << paragraphs;
    EXPECT_NE(paragraphs.find(nameB, b), std::string::npos) << paragraphs;
    const std::wstring content = Converter::kastr2wxstr(texts.front()->getContent()).ToStdWstring();
    // The first five characters are the ones coded with codes[0] by Range(0, 5).
    const std::string passageA = wxString(content.substr(0, 5)).ToStdString(wxConvUTF8);
    EXPECT_NE(paragraphs.find(passageA, a), std::string::npos)
        << "side A's passage: " << paragraphs;
    expectUntouched(before);

    // Cancelled: nothing written, nothing told.
    status->clear();
    {
        katest::OpenDialogDriver escape("Export selection", "");
        exportShown();
        escape.Stop();
        EXPECT_TRUE(escape.typed) << "no save dialog came";
    }
    EXPECT_TRUE(waitForExports());
    EXPECT_FALSE(fs::exists(folder / ".docx"));
    EXPECT_EQ(status->getText(), "");
}

// "Current view…" with the text view: the name proposed ("Text" and the title, after the
// project's stem once saved), a cancelled dialog, the views whose export does not exist yet,
// and a memo whose paragraphs had to be repaired.
TEST_F(MainFrameExportTest, TheTextViewsProposalCancelOtherViewsAndWarnings) {
    openFixture(folder / "study.kaproject");
    Editor* editor = textViewEditor();
    ASSERT_NE(editor, nullptr);
    const auto shown =
        std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
    ASSERT_TRUE(shown);
    const std::string title = Converter::kastr2str(shown->getTitle());
    const Untouched before = untouched();

    // The proposal, accepted as it is.
    status->clear();
    ASSERT_TRUE(exportAs("Export text", "", [&] { command(ToolBar::EXPORT_VIEW_ID); }));
    // The stem "study", the word "Text" and the text's title make the proposed name, with the
    // extension added.
    const fs::path proposed = folder / ("study - Text " + title + ".docx");
    ASSERT_TRUE(fs::exists(proposed)) << proposed;
    EXPECT_EQ(checker("paragraphs", proposed).rfind(title + "\n", 0), 0u);
    EXPECT_EQ(status->getText(), "Export finished");
    frame->setProjectFile("");
    ASSERT_TRUE(exportAs("Export text", "", [&] { command(ToolBar::EXPORT_VIEW_ID); }));
    EXPECT_TRUE(fs::exists(folder / ("Text " + title + ".docx")));
    frame->setProjectFile(wx(folder / "study.kaproject"));

    // Cancelled: nothing written, nothing told.
    const std::set<std::string> files = folderEntries();
    status->clear();
    {
        // Records message boxes during the cancelled export, and answers an unexpected one so that
        // it cannot hold up the test.
        BoxAnswerer answerer(MessageDlg::ID_OK);
        katest::OpenDialogDriver escape("Export text", "");
        command(ToolBar::EXPORT_VIEW_ID);
        escape.Stop();
        answerer.Stop();
        EXPECT_TRUE(escape.typed) << "no save dialog came";
        EXPECT_TRUE(answerer.texts.empty());
    }
    EXPECT_TRUE(waitForExports());
    EXPECT_EQ(folderEntries(), files);
    EXPECT_EQ(status->getText(), "");
    expectUntouched(before);

    // A view of a type without an export: no dialog, no file. A stand-in takes each view's
    // place in the selector (the table view's too: a view of another class has no branch).
    ViewSelector* selector = frame->getViewSelector();
    ASSERT_NE(selector, nullptr);
    // Kept as the starting point of each round and put back at its end.
    const ViewSelectorData programViews = selector->getData();
    for (const int id :
         {SELECTION_VIEW_ID, AI_DIALOG_VIEW_ID, SUMMARY_VIEW_ID, TABLE_VIEW_ID, SEARCH_VIEW_ID}) {
        SCOPED_TRACE(id);
        auto* other = new StandInView(frame->getViewPanelArea(), id);
        ViewSelectorData withOther = programViews;
        withOther.views[id] = other;
        withOther.tabIds.push_back(id);
        selector->setData(withOther);
        selector->setEnabledViews({TEXT_VIEW_ID, id});
        selector->setSelectedView(id);
        ASSERT_EQ(selector->getSelectedView(), other);
        katest::DialogDriver driver("Export text", "other");
        command(ToolBar::EXPORT_VIEW_ID);
        driver.Stop();
        // Asks for seen and not for typed: a dialog that opened without taking the name would
        // count as a failure too.
        EXPECT_FALSE(driver.seen) << "a save dialog came";
        EXPECT_EQ(folderEntries(), files);
        EXPECT_EQ(status->getText(), "");
        selector->setData(programViews);
        selector->setEnabledViews({TEXT_VIEW_ID});
        selector->setSelectedView(TEXT_VIEW_ID);
        other->Destroy();
    }
    ASSERT_EQ(selector->getSelectedViewId(), TEXT_VIEW_ID);

    // A memo of the text whose paragraphs the export had to repair: finished, with the warning.
    Command::execute(
        DocumentCommand::createNewMemoCommand(shown, u"one", Document::computeParaStarts(u"one")));
    // The command hands nothing back here, so the memo is fetched as the registry's most recent
    // document. The cast gives null if that is a document of another kind.
    const auto broken = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    ASSERT_TRUE(broken);
    // Set directly, past the commands, to get a state they would not produce here. The separator
    // at index 3 begins a second paragraph at index 4, but only the start 0 is given, and U+0001
    // is not allowed in XML 1.0. The file must hold "onetwo", without both characters.
    broken->setContent(u"one\u2029two\u0001", {0});
    BoxAnswerer answerer(MessageDlg::ID_OK);
    ASSERT_TRUE(exportAs("Export text", "warned", [&] { command(ToolBar::EXPORT_VIEW_ID); }));
    ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
    answerer.Stop();
    EXPECT_EQ(answerer.texts.front(),
              "Technical errors occurred during export. Please check export results.");
    EXPECT_EQ(status->getText(), "Export finished");
    EXPECT_NE(checker("paragraphs", folder / "warned.docx").find("onetwo"), std::string::npos);
    for (const fs::path& file : {proposed, folder / "warned.docx"}) {
        // Without a validator there is nothing to do for either file.
        if (katest::ooxmlValidator().empty())
            break;
        const auto check = katest::ooxmlValidate(file);
        EXPECT_EQ(check.status, 0) << file << ": " << check.output;
    }
}

TEST_F(MainFrameExportTest, AProjectWithoutTextsGivesEmptyArchives) {
    openFixture(folder / "study.kaproject");
    const auto project = Project::getActiveProject();
    const auto empty = ProjectRegistry::create(ProjectType::DEFAULT);
    Project::setActiveProject(empty);
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, "1");
    ASSERT_TRUE(
        exportAs("Export all texts", "none", [&] { command(ToolBar::EXPORT_ALL_TEXTS_ID); }));
    // An empty list instead of "FAILED: " means that the reader could open the file: it is a
    // proper archive without entries.
    EXPECT_EQ(checker("entries", folder / "none.zip"), "");
    // The hint is switched off above, so a box recorded here would be a warning or an error of the
    // export.
    BoxAnswerer answerer(MessageDlg::ID_OK);
    ASSERT_TRUE(exportAs("Save project", "empty", [&] {
        wxCommandEvent event(wxEVT_BUTTON, ToolBar::EXPORT_REFI_ID);
        frame->ProcessWindowEvent(event);
    }));
    answerer.Stop();
    // The text after << is evaluated only when the check fails, so front() is called only on a
    // list that has an element.
    EXPECT_TRUE(answerer.texts.empty()) << answerer.texts.front();
    EXPECT_EQ(checker("entries", folder / "empty.qdpx"), "project.qde\nsources/\n");
    // The former project becomes active again before the empty one is taken out of the registry,
    // so the active project is never a removed one.
    Project::setActiveProject(project);
    ProjectRegistry::remove(empty);
}

/// A gate the export's worker waits at, at a chosen step of its work, until the test opens it.
class WorkerGate {
public:
    /// Installs the hook: the worker holds at its `step`-th step (0: before the work starts).
    explicit WorkerGate(std::size_t step) {
        // This function runs in the export's worker, which is why the progress is looked up in
        // here and not in the constructor.
        MainFrame::exportWorkerHook = [this, step](const fs::path&) {
            WorkProgress* progress = WorkProgress::current();
            // A failed assertion leaves only this function. The worker then goes on without
            // stopping, and the test fails where it waits for isHeld().
            ASSERT_NE(progress, nullptr);
            // Reports the stop and waits for the gate to open. The wait gives the mutex free, so
            // isHeld() and release() can take it meanwhile. If the gate is already open, the
            // condition holds at once and the worker passes through.
            const auto hold = [this] {
                std::unique_lock lock(mutex);
                held = true;
                changed.notify_all();
                changed.wait(lock, [this] { return open; });
            };
            if (step == 0)
                hold();
            else
                progress->onStep = [hold, step](std::size_t done) {
                    // Compares for equality, so steps before and after the chosen one pass without
                    // a stop.
                    if (done == step)
                        hold();
                };
        };
    }
    // Opens the gate first: if an assertion leaves the test early, the worker would otherwise wait
    // forever.
    ~WorkerGate() {
        release();
        MainFrame::exportWorkerHook = {};
    }
    // Asked by the test's thread while the worker writes the flag, hence the lock.
    bool isHeld() {
        std::lock_guard lock(mutex);
        return held;
    }
    // The gate stays open from now on; a further call changes nothing.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }

private:
    // Guards held and open, which the worker and the test's thread share. The worker waits on the
    // condition variable, while the test asks repeatedly through isHeld().
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool open = false;
};

// A generated project of 200 texts, exported as the archive of all texts and as the REFI-QDA
// archive: while the export runs, the window types into the text view's editor and a load waits
// for it; the status line shows the progress; Escape stops it with no target and no temporary
// file left, and the status line says so.
TEST_F(MainFrameExportTest, ExportsRunBesideTheWindowAndStopWithoutATrace) {
    const fs::path file = folder / "large.kaproject";
    {
        // The number of texts goes with the gate at step 100 further down, which is to stop the
        // worker in the middle of its work.
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 300;
        auto generated = generateProject(options);
        // Recordings that play: a missing one would stop the test at the player's error box.
        giveRecordings(generated);
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(generated, file));
        // The project is to come from the file. The generated one leaves the registry first, so
        // that it does not stay beside the loaded one.
        ProjectRegistry::remove(generated);
    }
    ASSERT_TRUE(frame->loadProject(wx(file)));
    auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
    ASSERT_NE(view, nullptr);
    Editor* editor = view->getEditor();
    ASSERT_TRUE(
        katest::waitFor([editor] { return editor->getModel().getStartBlock() != nullptr; }));
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, "1");

    // Both calls take their target directly, so no save dialog stands between the start and the
    // worker.
    const struct {
        const char* what;
        const char* name;
        std::function<void(const fs::path&)> start;
    } exports[] = {
        {"all texts", "all.zip", [&](const fs::path& t) { frame->exportAllTextsTo(false, t); }},
        {"REFI-QDA", "exchange.qdpx", [&](const fs::path& t) { frame->exportQdpxTo(false, t); }},
    };
    // A second project file for the load that has to wait for the export.
    const fs::path other = folder / "other.kaproject";
    copyWithRecording("v3-rich.kaproject", other);
    for (const auto& e : exports) {
        SCOPED_TRACE(e.what);
        // Fetched anew in each round: the large project is loaded again during a round, and its
        // texts are then other objects.
        const auto shown =
            std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
        ASSERT_TRUE(shown);
        const fs::path target = folder / e.name;
        // The typing below is never saved, and the project is read from its file again afterwards.
        // This state therefore serves as the measure for the two cancelled exports too.
        const Untouched before = untouched();

        // Held before its work: the window goes on meanwhile.
        {
            WorkerGate gate(0);
            e.start(target);
            // True as soon as the start has returned, while the worker has not done any work.
            ASSERT_TRUE(frame->isExportRunning());
            ASSERT_TRUE(katest::waitFor([&] { return gate.isHeld(); }));
            // Typed within the first paragraph's words, away from its speaker's label.
            const std::u16string content = shown->getContent();
            // The first space from index 20 on, which lies between two words.
            const std::size_t at = content.find(u' ', 20);
            ASSERT_NE(at, std::u16string::npos);
            editor->SetFocus();
            editor->activate(true);
            editor->setCaretPosition(static_cast<int32_t>(at), shown, false);
            wxKeyEvent key(wxEVT_CHAR);
            key.m_keyCode = 'x';
            key.m_uniChar = 'x';
            key.SetEventObject(editor);
            editor->GetEventHandler()->ProcessEvent(key);
            const std::u16string typed = content.substr(0, at) + u"x" + content.substr(at);
            EXPECT_TRUE(katest::waitFor([&] { return shown->getContent() == typed; }))
                << "the typed character reaches the text while the export runs";
            EXPECT_TRUE(frame->isExportRunning());
            // A load asked for now waits for the export.
            CommandRegistry::setDirty(Project::getActiveProject(), false);
            const std::shared_ptr<Project> current = Project::getActiveProject();
            // False does not mean a failed load here: the request has been put in the queue, which
            // the pending count of 1 and the unchanged active project show.
            EXPECT_FALSE(frame->loadProject(wx(other)));
            EXPECT_EQ(frame->getOpToken().pendingCount(), 1u);
            EXPECT_EQ(Project::getActiveProject(), current);
            gate.release();
            ASSERT_TRUE(waitForExports());
            EXPECT_TRUE(fs::exists(target));
            // The load followed the export; the large project comes back for the next case.
            EXPECT_EQ(frame->getProjectFile(), wx(other));
            CommandRegistry::setDirty(Project::getActiveProject(), false);
            ASSERT_TRUE(frame->loadProject(wx(file)));
            // The next round begins by reading the document of the editor's first block, which
            // must exist by then.
            ASSERT_TRUE(katest::waitFor(
                [editor] { return editor->getModel().getStartBlock() != nullptr; }));
        }
        // Removed so that the cancelled exports below can show that they leave no target.
        fs::remove(target);

        // Held halfway: the status line shows the progress, Escape stops it.
        {
            WorkerGate gate(100);
            e.start(target);
            ASSERT_TRUE(katest::waitFor([&] { return gate.isHeld(); }));
            // The worker stands still at step 100 while the status line catches up through events.
            // A range from 40 to 99 is accepted instead of one exact percentage.
            EXPECT_TRUE(katest::waitFor([&] { return status->getProgress() >= 40; }))
                << status->getProgress();
            EXPECT_LT(status->getProgress(), 100);
            EXPECT_EQ(status->getText(),
                      wxString::FromUTF8("Exporting… click here or press Esc to cancel"));
            EXPECT_TRUE(status->hasCancelAction());
            // wxWidgets sends this event to the top-level window before the focused control gets
            // the key, so it goes to the frame, although the editor may have the focus.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(frame);
            frame->GetEventHandler()->ProcessEvent(escape);
            // Opened only after the cancel was asked for, so that the worker meets the request
            // when it goes on. In the other order the export might finish first.
            gate.release();
            ASSERT_TRUE(waitForExports());
        }
        EXPECT_EQ(status->getText(), "Export cancelled");
        EXPECT_FALSE(status->hasCancelAction());
        EXPECT_FALSE(fs::exists(target));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        // Counts names that begin with the target's, so a leftover such as "all.zip.tmp" is found
        // as well as the target.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& n) { return n.rfind(e.name, 0) == 0; }),
                  0)
            << "no temporary file beside the target";
        expectUntouched(before);

        // The status line's own cancel: a click on it.
        {
            WorkerGate gate(0);
            e.start(target);
            ASSERT_TRUE(katest::waitFor([&] { return gate.isHeld(); }));
            // The second way to cancel, this time before the worker has begun its work.
            wxMouseEvent click(wxEVT_LEFT_DOWN);
            click.SetEventObject(status);
            status->GetEventHandler()->ProcessEvent(click);
            gate.release();
            ASSERT_TRUE(waitForExports());
        }
        EXPECT_EQ(status->getText(), "Export cancelled");
        EXPECT_FALSE(fs::exists(target));
        expectUntouched(before);
    }
}

} // namespace

namespace {

/// The numbers of a workbook's first sheet, read back with openpyxl, sorted.
std::vector<double> sheetNumbers(const fs::path& file) {
    std::istringstream lines(checker("numbers", file));
    std::vector<double> numbers;
    int row = 0, column = 0;
    double value = 0;
    // Each line holds a row, a column and a value; the first two are read only to get past them.
    // The "FAILED: " of a broken file cannot be read as a number, so the list stays empty and the
    // comparison with the painted numbers fails.
    while (lines >> row >> column >> value)
        numbers.push_back(value);
    // The sheet's order and that of the painted labels need not agree. Sorted lists compare the
    // values and how often each occurs, not their places.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

/// The numbers the table paints (cells and totals), sorted.
std::vector<double> paintedNumbers(Table* table) {
    std::vector<double> numbers;
    for (const auto& [key, label] : tabletest::labelsByTitles(table)) {
        char* end = nullptr;
        const double value = std::strtod(label.c_str(), &end);
        // Takes a label only if it is a number to its last character: "12" counts, "12 x" does
        // not. The empty label needs its own check, since strtod leaves end at the closing zero
        // there too and would let it count as 0.
        if (!label.empty() && end && *end == '\0')
            numbers.push_back(value);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

// "Current view…" with the table view: enabled by the active table's cells, re-evaluated on a
// tab switch and a filter change, writing the shown table; the menu's table entry stays the
// whole project.
TEST_F(MainFrameExportTest, TheTableViewAsShown) {
    openFixture(folder / "study.kaproject");
    auto* view = dynamic_cast<TableViewArea*>(frame->getViewPanelArea()->getView(TABLE_VIEW_ID));
    ASSERT_NE(view, nullptr);
    ViewSelector* selector = frame->getViewSelector();
    ToolBar* toolBar = frame->getToolBar();
    Table* frequencies = view->getTable(TableViewArea::FREQUENCIES_TAB);
    Table* intersections = view->getTable(TableViewArea::INTERSECTIONS_TAB);
    const auto project = Project::getActiveProject();
    std::vector<std::shared_ptr<Code>> codes;
    for (const auto& code : project->getRootCode()->getDescendants())
        codes.push_back(code);
    const auto texts = DocumentRegistry::getAllTexts(project);
    ASSERT_GE(codes.size(), 2u);
    ASSERT_FALSE(texts.empty());
    // Two overlapping codings: the intersections hold a cell.
    PassageCommand::executeNewCoding(texts.front(), Range(0, 5), codes[0]);
    // The first coding covers the characters 0 to 4 and this one 2 to 6, so they share the
    // characters 2 to 4.
    PassageCommand::executeNewCoding(texts.front(), Range(2, 5), codes[1]);
    // (A new coding shows its text in the text view.)
    selector->setSelectedView(TABLE_VIEW_ID);
    ASSERT_EQ(selector->getSelectedView(), view);

    // Both tables start empty, whatever opening the project or the codings have put into them.
    frequencies->clear();
    intersections->clear();
    EXPECT_FALSE(toolBar->getState().exportView) << "an empty table has nothing to export";
    TableFilterData all;
    all.setTexts(texts);
    all.setCodes(codes);
    frequencies->setData(all);
    EXPECT_TRUE(toolBar->getState().exportView) << "a filter change evaluates";
    EXPECT_TRUE(frame->getVerticalToolBar()->getState().exportView);
    // The frequencies still hold data, so the entry goes off only if it follows the table in front
    // and not just any table.
    view->getSelector()->setSelection(TableViewArea::INTERSECTIONS_TAB);
    EXPECT_FALSE(toolBar->getState().exportView) << "the intersections hold nothing yet";
    // The intersections get codes alone, where the frequencies were given texts as well.
    TableFilterData allCodes;
    allCodes.setCodes(codes);
    intersections->setData(allCodes);
    ASSERT_TRUE(toolBar->getState().exportView);
    // Switched off by hand: the entry is on for both tables now, so without this the check would
    // pass even if the tab switch evaluated nothing.
    toolBar->setExportView(false);
    view->getSelector()->setSelection(TableViewArea::FREQUENCIES_TAB);
    EXPECT_TRUE(toolBar->getState().exportView) << "a tab switch evaluates";
    view->getSelector()->setSelection(TableViewArea::INTERSECTIONS_TAB);

    // The shown table, the intersections, as a workbook.
    ASSERT_EQ(selector->getSelectedView(), view);
    const Untouched before = untouched();
    status->clear();
    // The codings made above also queue the text view's selection (a new coding shows its
    // text), which arrives with the next events: the table view is selected again first.
    const auto exportShown = [&] {
        selector->setSelectedView(TABLE_VIEW_ID);
        command(ToolBar::EXPORT_VIEW_ID);
    };
    ASSERT_TRUE(exportAs("Table", "shown", exportShown));
    EXPECT_EQ(status->getText(), "Export finished");
    const std::vector<double> painted = paintedNumbers(intersections);
    ASSERT_FALSE(painted.empty());
    // Compares the file with what is painted on the screen, not with numbers fixed in the test.
    EXPECT_EQ(sheetNumbers(folder / "shown.xlsx"), painted);
    expectUntouched(before);
    // The frequencies when that tab is shown.
    view->getSelector()->setSelection(TableViewArea::FREQUENCIES_TAB);
    ASSERT_TRUE(exportAs("Table", "frequencies", exportShown));
    EXPECT_EQ(sheetNumbers(folder / "frequencies.xlsx"), paintedNumbers(frequencies));
    // The menu's entry still writes the whole project: two sheets of all codes in all texts.
    ASSERT_TRUE(exportAs("Table", "project", [&] { command(ToolBar::EXPORT_TABLE_ID); }));
    const std::string sheets = checker("sheets", folder / "project.xlsx");
    EXPECT_EQ(std::count(sheets.begin(), sheets.end(), '\n'), 2) << sheets;
    // The workbook of the whole project must differ from that of the view, or the two commands
    // would write the same thing.
    EXPECT_NE(sheets, checker("sheets", folder / "frequencies.xlsx")) << sheets;

    // An empty active table: the exporter's report, no file.
    frequencies->clear();
    EXPECT_FALSE(toolBar->getState().exportView);
    {
        BoxAnswerer answerer(MessageDlg::ID_OK);
        // The command is run directly, past the toolbar entry that is off. It still asks for a
        // target, so the exporter has to report the empty table itself.
        ASSERT_TRUE(exportAs("Table", "empty", exportShown));
        ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
        answerer.Stop();
    }
    EXPECT_FALSE(fs::exists(folder / "empty.xlsx"));

    // The text view keeps its own branch.
    selector->setSelectedView(TEXT_VIEW_ID);
    ASSERT_NE(textViewEditor(), nullptr);
    EXPECT_TRUE(toolBar->getState().exportView);
    ASSERT_TRUE(exportAs("Export text", "text", [&] { command(ToolBar::EXPORT_VIEW_ID); }));
    EXPECT_EQ(checker("paragraphs", folder / "text.docx").find("FAILED"), std::string::npos);
    EXPECT_EQ(katest::assertCount(), 0);
}

namespace {

// "Current view…" with the search view: enabled; a WORD_COUNT search written as its editor
// shows it, with the heading, the term, the range, the options and the word range stored when
// the command ran; a cancelled dialog writes nothing.
TEST_F(MainFrameExportTest, TheSearchViewAsShown) {
    openFixture(folder / "study.kaproject");
    auto* view = dynamic_cast<SearchViewArea*>(frame->getViewPanelArea()->getView(SEARCH_VIEW_ID));
    ASSERT_NE(view, nullptr);
    ViewSelector* selector = frame->getViewSelector();
    selector->setSelectedView(SEARCH_VIEW_ID);
    ASSERT_EQ(selector->getSelectedView(), view);
    // On before anything has been searched, unlike the table and selection views, whose entry
    // depends on what they hold.
    EXPECT_TRUE(frame->getToolBar()->getState().exportView);

    // A word of the project's first text, searched with three words around each hit.
    const auto texts = DocumentRegistry::getAllTexts(Project::getActiveProject());
    ASSERT_FALSE(texts.empty());
    const kastr content = texts.front()->getContent();
    // The search term comes from the fixture's own text, so at least one hit is certain.
    // NULL_RANGE would mean that no word follows.
    const Range word = texts.front()->getWordAfter(0);
    ASSERT_NE(word, Range::NULL_RANGE);
    const wxString term = Converter::kastr2wxstr(content.substr(word.getStart(), word.getLength()));
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "3");
    view->getFilter()->getInputCtrl()->textCtrl->SetValue(term);
    view->getFilter()->startSearch();
    ASSERT_GT(view->getFilter()->getResultCount(), 0);
    // Kept before the export, as the list of blocks the file is compared with.
    const EditorData shown = view->getEditor()->getData();
    ASSERT_FALSE(shown.empty());

    status->clear();
    ASSERT_TRUE(exportAs("Export search", "search", [&] {
        selector->setSelectedView(SEARCH_VIEW_ID);
        command(ToolBar::EXPORT_VIEW_ID);
    }));
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "10");
    EXPECT_EQ(status->getText(), "Export finished");
    const std::string paragraphs = checker("paragraphs", folder / "search.docx");
    EXPECT_EQ(paragraphs.rfind("Search in editor\n", 0), 0u) << paragraphs;
    // Searched with their line ends, so each must be a paragraph of its own, and the term must
    // follow directly on its heading. The 3 is the word range set above.
    for (const std::string& line :
         {std::string("\nSearch term\n") + term.utf8_string() + "\n", std::string("\nRange\n"),
          std::string("\nWhole project\n"), std::string("\nShow +/- 3 words\n"),
          std::string("\nSearch results\n")})
        EXPECT_NE(paragraphs.find(line), std::string::npos) << line << " in " << paragraphs;
    // The hits as the editor shows them: each block's first line.
    for (const DocRange& block : shown) {
        // Reduces a block to at most 20 characters of its first paragraph. The cut at the
        // separator is needed because paragraphs stand on separate lines in the output; without a
        // separator, find gives npos and the whole text is kept.
        kastr text = block.getDocument()->getContent().substr(block.getStart(), block.getLength());
        text = text.substr(0, text.find(u'\u2029'));
        const std::string expected = Converter::kastr2str(text.substr(0, 20));
        EXPECT_NE(paragraphs.find(expected), std::string::npos) << expected << " in " << paragraphs;
    }
    if (!katest::ooxmlValidator().empty()) {
        const auto check = katest::ooxmlValidate(folder / "search.docx");
        EXPECT_EQ(check.status, 0) << check.output;
    }

    // Cancelled: nothing written, nothing told.
    status->clear();
    {
        BoxAnswerer answerer(MessageDlg::ID_OK);
        katest::OpenDialogDriver escape("Export search", "");
        selector->setSelectedView(SEARCH_VIEW_ID);
        command(ToolBar::EXPORT_VIEW_ID);
        escape.Stop();
        answerer.Stop();
        EXPECT_TRUE(escape.typed) << "no save dialog came";
        EXPECT_TRUE(answerer.texts.empty());
    }
    EXPECT_FALSE(fs::exists(folder / "search (2).docx"));
    EXPECT_EQ(status->getText(), "");
    EXPECT_EQ(katest::assertCount(), 0);
}

// "Current view…" while the search view's result is still being filled in: every hit is known
// once the search has returned, and the file holds all of them, not the part shown so far.
TEST_F(MainFrameExportTest, TheSearchViewDuringItsFillWritesTheWholeResult) {
    openFixture(folder / "study.kaproject");
    auto* view = dynamic_cast<SearchViewArea*>(frame->getViewPanelArea()->getView(SEARCH_VIEW_ID));
    ASSERT_NE(view, nullptr);
    ViewSelector* selector = frame->getViewSelector();
    selector->setSelectedView(SEARCH_VIEW_ID);
    ASSERT_EQ(selector->getSelectedView(), view);
    // A paragraph a hit, more of them than a search hands to its editor before it returns.
    const auto project = Project::getActiveProject();
    // Derived from the controller's own constant, so the number of hits stays above the first
    // slice even if that constant changes.
    const int hits = SearchFilterEditorController::FIRST_SLICE + 700;
    kastr content;
    // Gives "p0 qqfound", "p1 qqfound" and so on, with a separator before each paragraph but the
    // first. The number makes each hit recognisable in the file.
    for (int i = 0; i < hits; ++i)
        content += (i ? u"\u2029" : u"") + Converter::wxstr2kastr(wxString::Format("p%d", i)) +
                   u" qqfound";
    auto text = DocumentRegistry::createText(u"Many", content, Document::computeParaStarts(content),
                                             project);
    DocumentRegistry::insert(text, -1, project, false);
    SearchFilter* filter = view->getFilter();
    // Switches the search to whole paragraphs, so that a hit is shown together with its number.
    wxCommandEvent paragraphs(wxEVT_BUTTON, SearchFilter::PARAGRAPH_ID);
    filter->GetEventHandler()->ProcessEvent(paragraphs);
    filter->getInputCtrl()->textCtrl->SetValue("qqfound");
    filter->startSearch();
    // The count is complete when the search returns, while the two checks below show that the
    // editor is still behind it.
    ASSERT_EQ(filter->getResultCount(), hits);
    ASSERT_TRUE(view->getSearchFilterEditorController()->isFilling());
    ASSERT_LT(view->getEditor()->getData().size(), std::size_t(hits)) << "a part is shown so far";

    ASSERT_TRUE(exportAs("Export search", "filling", [&] {
        selector->setSelectedView(SEARCH_VIEW_ID);
        command(ToolBar::EXPORT_VIEW_ID);
    }));
    EXPECT_EQ(status->getText(), "Export finished");
    // By the export's end the fill has finished too, and the editor holds a block for each hit.
    EXPECT_FALSE(view->getSearchFilterEditorController()->isFilling());
    EXPECT_EQ(view->getEditor()->getData().size(), std::size_t(hits));
    const std::string written = checker("paragraphs", folder / "filling.docx");
    std::set<std::string> found;
    // The space before the word keeps the search term's own paragraph out of the count, where
    // "qqfound" begins the line.
    for (std::size_t at = written.find(" qqfound"); at != std::string::npos;
         at = written.find(" qqfound", at + 1)) {
        // Goes back from the space to the nearest "p": for "p12 qqfound" this gives "p12". The set
        // takes each name once, so a hit written twice cannot make up for a missing one.
        const std::size_t start = written.rfind('p', at);
        found.insert(written.substr(start, at - start));
    }
    EXPECT_EQ(found.size(), std::size_t(hits)) << "every hit's paragraph written";
    EXPECT_TRUE(found.count("p0") && found.count(wxString::Format("p%d", hits - 1).utf8_string()));
    EXPECT_EQ(katest::assertCount(), 0);
}

} // namespace
