// Merging another project or a REFI-QDA file into the open one through the main window: the
// questions answered from timers (also inside their modal loops), the real file dialog driven by
// keys once.

#include "main_frame_fixture.h"

#include "commands/FusionProjectCommand.h"
#include "controls/KaCheckBox.h"
#include "controls/KaTextCtrl.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "dialogs/FusionProjectDialogs.h"
#include "dialogs/FusionProjectDifferenceDlg.h"
#include "export/RefiExport.h"

#include <stdexcept>

namespace {

using namespace apptest;
namespace fs = std::filesystem;

/// Answers the merge's questions whenever one shows, and records which were asked.
class MergeAnswers : public wxTimer {
public:
    MergeAnswers() { Start(30); }
    ~MergeAnswers() override { Stop(); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        if (!box || box->IsBeingDeleted() || !box->IsShown())
            return;
        if (box == FusionProjectDialogs::getShownIdentificatorDialog()) {
            asked.push_back("identifier");
            for (wxWindow* child : box->getControlPanel()->GetChildren())
                if (auto* field = dynamic_cast<KaTextCtrl*>(child)) {
                    proposal = field->GetValue();
                    if (identifier)
                        field->changeValue(*identifier);
                }
            box->close(identifierAnswer);
        } else if (dynamic_cast<FusionProjectDifferenceDlg*>(box)) {
            asked.push_back("differences");
            box->close(differencesAnswer);
        } else if (!box->getTextLabels().empty() &&
                   box->getTextLabels().front()->getLabelText() == "Project merge") {
            asked.push_back("explanation");
            if (neverAgain && box->getNeverShowAgainBox())
                box->getNeverShowAgainBox()->setChecked(true);
            box->close(explanationAnswer);
        } else {
            asked.push_back(box->getTextLabels().empty()
                                ? std::string("box")
                                : box->getTextLabels().front()->getLabelText().utf8_string());
            box->close(MessageDlg::ID_OK);
        }
    }
    int explanationAnswer = MessageDlg::ID_OK;
    bool neverAgain = false;
    std::optional<wxString> identifier;
    int identifierAnswer = MessageDlg::ID_OK;
    int differencesAnswer = MessageDlg::ID_OK;
    std::vector<std::string> asked;
    wxString proposal;
};

class MainFrameMergeTest : public MainFrameFixture {
protected:
    void SetUp() override {
        MainFrameFixture::SetUp();
        mainPrefs->ChangePref(PREFID_FUSION_PROJECT_HINT, "0");
        a = writeGenerated(folder / "A.kaproject", 7);
        b = writeGenerated(folder / "B.kaproject", 11);
        if (const std::shared_ptr<Project> active = Project::getActiveProject())
            CommandRegistry::setDirty(active, false);
        ASSERT_TRUE(frame->loadProject(wx(a)));
        projectsBefore = ProjectRegistry::getProjects().size();
        before = printed();
    }
    /// The fixture projects of the merge command's tests.
    static fs::path writeGenerated(const fs::path& file, unsigned seed) {
        ProjectGeneratorOptions options;
        options.texts = 4;
        options.words = 120;
        options.codes = 8;
        options.codings = 30;
        options.aiDialogs = 2;
        options.dialogTurns = 4;
        options.aiComments = 3;
        options.seed = seed;
        const auto generated = generateProject(options);
        giveRecordings(generated);
        const bool written = KaProjectWriter::writeKaProjectFile(generated, file);
        ProjectRegistry::remove(generated);
        EXPECT_TRUE(written) << file;
        return file;
    }
    static std::string printed() {
        return KaProjectWriter::printProject(Project::getActiveProject());
    }
    std::size_t textCount() {
        return DocumentRegistry::getAllTexts(Project::getActiveProject()).size();
    }
    std::vector<fs::path> autosaves() {
        std::vector<fs::path> out;
        if (fs::exists(folder / "autosave"))
            for (const auto& entry : fs::directory_iterator(folder / "autosave"))
                out.push_back(entry.path());
        return out;
    }
    /// The open project as it was before, clean, with no second project left anywhere.
    void expectUnchanged() {
        EXPECT_TRUE(printed() == before);
        EXPECT_FALSE(dirty());
        EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
        EXPECT_FALSE(CommandRegistry::canUndo(Project::getActiveProject()));
    }
    void sendMergeCommand(wxEventType type) {
        wxCommandEvent command(type, MainMenu::ID_FUSION_PROJECT);
        command.SetEventObject(frame);
        frame->ProcessWindowEvent(command);
    }

    fs::path a, b;
    std::size_t projectsBefore = 0;
    std::string before;
};

TEST_F(MainFrameMergeTest, TheMergeAsksThenRunsAsOneUndoStepAfterAnAutosave) {
    // The menu entry: the explanation (ticked never to show again), the file dialog with the
    // path typed, the identifier proposed as the file's stem, the differences (the fixtures
    // share text titles with other content).
    const std::size_t texts = textCount();
    MergeAnswers answers;
    answers.neverAgain = true;
    katest::DialogDriver driver("Merge project…", wx(b));
    sendMergeCommand(wxEVT_MENU);
    driver.Stop();
    EXPECT_TRUE(driver.typed) << driver.seen;
    EXPECT_EQ(answers.asked,
              (std::vector<std::string>{"explanation", "identifier", "differences"}));
    EXPECT_EQ(answers.proposal, "B");
    EXPECT_GT(textCount(), texts);
    const std::string merged = printed();
    EXPECT_TRUE(merged != before);
    EXPECT_TRUE(dirty());
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
    // The autosave of the state before the merge; its snapshot goes with its result.
    ASSERT_TRUE(idle());
    EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
    const auto copies = autosaves();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(dumpOfFile(copies[0]), dumpOfFile(a));
    // One undo step in the merge's context.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, 13));
    CommandRegistry::undo(project);
    EXPECT_TRUE(printed() == before) << "undo gives the project's own save back";
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    CommandRegistry::redo(project);
    EXPECT_TRUE(printed() == merged);

    // The explanation is not shown again: its remembered answer comes back at once. The tool
    // bar's button command reaches the same flow; the file dialog is cancelled this time.
    MergeAnswers again;
    katest::DialogDriver cancelled("Merge project…", "");
    cancelled.ticks = 401; // Escape as soon as the dialog is up
    sendMergeCommand(wxEVT_BUTTON);
    cancelled.Stop();
    EXPECT_TRUE(cancelled.seen);
    EXPECT_TRUE(again.asked.empty());
    EXPECT_TRUE(printed() == merged);
}

TEST_F(MainFrameMergeTest, CancelAtAnyQuestionLeavesTheProjectUnchanged) {
    struct Case {
        const char* what;
        int explanation, identifier, differences;
        std::vector<std::string> asked;
    } const cases[] = {
        {"explanation",
         MessageDlg::ID_CANCEL,
         MessageDlg::ID_OK,
         MessageDlg::ID_OK,
         {"explanation"}},
        {"identifier", MessageDlg::ID_OK, MessageDlg::ID_CANCEL, MessageDlg::ID_OK, {"identifier"}},
        {"differences",
         MessageDlg::ID_OK,
         MessageDlg::ID_OK,
         MessageDlg::ID_CANCEL,
         {"identifier", "differences"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeAnswers answers;
        answers.explanationAnswer = c.explanation;
        answers.identifierAnswer = c.identifier;
        answers.differencesAnswer = c.differences;
        if (c.explanation == MessageDlg::ID_CANCEL)
            sendMergeCommand(wxEVT_MENU); // stops before the file dialog
        else
            EXPECT_FALSE(frame->mergeProject(wx(b)));
        EXPECT_EQ(answers.asked, c.asked);
        expectUnchanged();
        EXPECT_TRUE(autosaves().empty());
    }
}

TEST_F(MainFrameMergeTest, ADifferingAIDialogAloneAsksNothingAndTheMergeRuns) {
    // A copy of the open project whose first AI dialog has another dialog id.
    std::string text = katest::readFile(a);
    const std::regex id(R"(dlgID="[^"]*")");
    text =
        std::regex_replace(text, id, R"(dlgID="another")", std::regex_constants::format_first_only);
    const fs::path copy = folder / "copy with another dialog.kaproject";
    katest::writeFile(copy, text);
    const std::size_t dialogs =
        AIDialogRegistry::registeredItems(Project::getActiveProject()).size();
    MergeAnswers answers;
    EXPECT_TRUE(frame->mergeProject(wx(copy)));
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"identifier"}));
    EXPECT_EQ(answers.proposal, "copy with another dialog");
    EXPECT_EQ(textCount(), 4u) << "equal texts are merged, not copied";
    EXPECT_EQ(AIDialogRegistry::registeredItems(Project::getActiveProject()).size(), dialogs + 1);
    EXPECT_TRUE(dirty());
    ASSERT_TRUE(idle()); // the autosave's snapshot goes with its result
    EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
}

TEST_F(MainFrameMergeTest, AnExchangeFileMergesTheSameWayAndADamagedOneChangesNothing) {
    // B as an exchange file written by the program's export.
    KaProjectLoader loader;
    ASSERT_TRUE(loader.loadProject(b));
    const fs::path exchange = folder / "study.qdpx";
    std::string error;
    ASSERT_TRUE(RefiExport::writeQdpxFile(loader.getProject(), exchange, {}, &error)) << error;
    ProjectRegistry::remove(loader.getProject());
    {
        MergeAnswers answers;
        EXPECT_TRUE(frame->mergeProject(wx(exchange)));
        EXPECT_EQ(answers.proposal, "study");
        EXPECT_GT(textCount(), 4u);
        ASSERT_TRUE(idle());
        EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
        CommandRegistry::undo(Project::getActiveProject());
        EXPECT_TRUE(printed() == before);
        CommandRegistry::setDirty(Project::getActiveProject(), false);
    }
    // Damaged files: the error names the file, the status tells, nothing else happens.
    const fs::path badArchive = folder / "bad.qdpx";
    katest::writeFile(badArchive, "no archive");
    const fs::path empty = folder / "empty.qdpx";
    katest::writeFile(empty, "");
    const fs::path badProject = folder / "bad.kaproject";
    katest::writeFile(badProject, "<not a project");
    for (const fs::path& bad : {badArchive, empty, badProject}) {
        SCOPED_TRACE(bad.filename().string());
        MergeAnswers answers;
        RecordedMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        EXPECT_FALSE(frame->mergeProject(wx(bad)));
        EXPECT_TRUE(answers.asked.empty());
        EXPECT_EQ(messages.texts, (std::vector<std::string>{"'" + bad.filename().string() +
                                                            "' is damaged or in a format that kat "
                                                            "does not support."}));
        EXPECT_EQ(status->getText(), "The project could not be loaded");
        EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
        EXPECT_TRUE(printed() == before);
        EXPECT_FALSE(dirty());
    }
}

// A refused exchange file names its cause as its open does, asks nothing more and leaves the
// project as it was.
TEST_F(MainFrameMergeTest, RefusedExchangeFilesNameTheirCause) {
    for (const RefusedArchive& c : refusedExchangeArchives()) {
        SCOPED_TRACE(c.name);
        const fs::path archive = folder / c.name;
        ASSERT_TRUE(writeRefusedArchive(c, archive));
        MergeAnswers answers;
        RecordedMessages messages;
        ScopedUiHook<UserMessages> hook(messages);
        EXPECT_FALSE(frame->mergeProject(wx(archive)));
        EXPECT_TRUE(answers.asked.empty());
        EXPECT_EQ(messages.texts, (std::vector<std::string>{c.expected}));
        EXPECT_EQ(status->getText(), "The project could not be loaded");
        EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
        EXPECT_TRUE(printed() == before);
        EXPECT_FALSE(dirty());
    }
}

TEST_F(MainFrameMergeTest, AMergeThatFailsMidwayLeavesTheProjectAsItWas) {
    FusionProjectCommand::setStepHookForTests([](const char* step) {
        if (std::string(step) == "dialogs")
            throw std::runtime_error("failed on purpose");
    });
    MergeAnswers answers;
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    EXPECT_FALSE(frame->mergeProject(wx(b)));
    FusionProjectCommand::setStepHookForTests(nullptr);
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"identifier", "differences"}));
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{
                  "'B.kaproject' is damaged or in a format that kat does not support."}));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(printed() == before);
    EXPECT_FALSE(dirty());
    EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
    // Nothing to undo that would change the project.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    while (CommandRegistry::canUndo(project))
        CommandRegistry::undo(project);
    EXPECT_TRUE(printed() == before);
}

TEST_F(MainFrameMergeTest, OddSourcesMergeAsRead) {
    // The open project's own file: everything is the same, nothing is added.
    {
        MergeAnswers answers;
        EXPECT_TRUE(frame->mergeProject(wx(a)));
        EXPECT_EQ(answers.asked, (std::vector<std::string>{"identifier"}));
        EXPECT_EQ(textCount(), 4u);
    }
    // A project without texts, codes or AI dialogs.
    const fs::path nothing = folder / "nothing.kaproject";
    {
        const auto empty = ProjectRegistry::create();
        ASSERT_TRUE(KaProjectWriter::writeKaProjectFile(empty, nothing));
        ProjectRegistry::remove(empty);
    }
    // A file of a newer version: merged as read, without a hint.
    std::string text = katest::readFile(b);
    const std::regex version(R"(<ka:projectVersion>[0-9]+<)");
    ASSERT_TRUE(std::regex_search(text, version));
    text = std::regex_replace(text, version, R"(<ka:projectVersion>4<)");
    const fs::path newer = folder / "newer.kaproject";
    katest::writeFile(newer, text);
    for (const fs::path& source : {nothing, newer}) {
        SCOPED_TRACE(source.filename().string());
        MergeAnswers answers;
        // A long identifier with line breaks: the one-line field drops them.
        answers.identifier = wxString('x', 5000) + "\n" + wxString('y', 5000);
        EXPECT_TRUE(frame->mergeProject(wx(source)));
        EXPECT_EQ(answers.asked.front(), "identifier");
        ASSERT_TRUE(idle());
        EXPECT_EQ(ProjectRegistry::getProjects().size(), projectsBefore);
    }
    EXPECT_GT(textCount(), 4u);
}

TEST_F(MainFrameMergeTest, AMergeWhileASaveWritesLeavesTheSavedStateAlone) {
    // A save of the open project runs on its worker; the merge comes meanwhile.
    renameFirstCode(u"Saved name");
    const std::string saved = dumpOf(Project::getActiveProject());
    ASSERT_TRUE(dirty());
    pressSaveKey(false);
    MergeAnswers answers;
    EXPECT_TRUE(frame->mergeProject(wx(b)));
    ASSERT_TRUE(idle());
    KaProjectLoader loader;
    ASSERT_TRUE(loader.loadProject(a));
    EXPECT_EQ(dumpOf(loader.getProject()), saved) << "the save wrote the state before the merge";
    ProjectRegistry::remove(loader.getProject());
    EXPECT_TRUE(dirty()) << "the merge came after the save's snapshot";
}

} // namespace
