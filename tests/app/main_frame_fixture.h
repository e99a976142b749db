#pragma once

// The main window in a real window for the tests of its operations: the fixture and the helpers
// that read files, answer message boxes and watch its signals.

#include "ProjectDump.h"
#include "ProjectGenerator.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/ProjectSnapshotCommand.h"
#include "common/focused_window.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/test_env.h"
#include "common/test_paths.h"
#include "common/word_time_workers_join.h"
#include "controllers/AutoPlayPauseController.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/ProjectRegistryObserver.h"
#include "data/Subscription.h"
#include "dialogs/MessageDlg.h"
#include "export/KaProjectWriter.h"
#include "filedialogs/FileHistory.h"
#include "fixture_recording.h"
#include "fresh_project.h"
#include "gui/GlobalEventFilter.h"
#include "import/KaProjectLoader.h"
#include "lifecycle/CrashGuard.h"
#include "mainframe/StatusController.h"
#include "mainframe/StatusCtrl.h"
#include "media/WaveformGenerator.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/Converter.h"
#include "utils/ObserverRegistration.h"
#include "utils/PrefIds.h"
#include "utils/Version.h"
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include <wx/app.h>

namespace apptest {

namespace fs = std::filesystem;

inline wxString wx(const fs::path& path) {
    return Converter::stdPath2wxstr(path);
}

inline std::string dumpOf(const std::shared_ptr<Project>& project) {
    DumpOptions options;
    options.modificationTimes = false;
    return dumpProject(project, options);
}

/// The dump of a project file, read by the program's loader; "" when it cannot be read.
inline std::string dumpOfFile(const fs::path& file) {
    KaProjectLoader loader;
    if (!loader.loadProject(file))
        return "";
    const std::shared_ptr<Project> project = loader.getProject();
    std::string dump = dumpOf(project);
    ProjectRegistry::remove(project);
    // Without creation times: the snapshot gives a pending AI answer's empty memo the time of
    // the snapshot, so two snapshots of one state differ there.
    static const std::regex created(R"( *"created": [0-9]+,?\n)");
    return std::regex_replace(dump, created, "");
}

/// The dump of a save of the active project's snapshot taken now (the writer's and the
/// snapshot's own round trips are tested with them).
inline std::string savedSnapshotDump() {
    katest::TempDir dir;
    const fs::path reference = dir / "reference.kaproject";
    const std::shared_ptr<Project> snapshot = createProjectSnapshotForExport().first;
    const bool written = KaProjectWriter::writeKaProjectFile(snapshot, reference);
    ProjectRegistry::remove(snapshot);
    return written ? dumpOfFile(reference) : "not written";
}

/// "" when xmllint accepts the file against the built-in schema (or is not installed).
inline std::string xmllintErrors(const fs::path& file) {
    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        return "";
    const katest::CommandResult result =
        katest::runCommand("xmllint --noout --schema " +
                           katest::shellQuote(KA_SCHEMA_DIR + "/kaproject-V3-project.xsd") + " " +
                           katest::shellQuote(file.string()));
    return result.status == 0 ? std::string() : result.output;
}

/// Answers the program's message box whenever one is shown, from a timer (a timer also runs
/// inside the box's own loop), and keeps the first text of each.
class BoxAnswerer : public wxTimer {
public:
    explicit BoxAnswerer(int answer) : answer(answer) { Start(30); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        if (!box || box->IsBeingDeleted())
            return;
        texts.push_back(box->getTextLabels().empty()
                            ? std::string()
                            : box->getTextLabels().front()->GetLabel().utf8_string());
        std::string all;
        for (const KaExtendedLabel* label : box->getTextLabels())
            all += (all.empty() ? "" : "\n") + label->GetLabel().utf8_string();
        fullTexts.push_back(all);
        if (auto* save = dynamic_cast<KaButton*>(box->findButton(MessageDlg::ID_SAVE)))
            saveColours.push_back(save->determineBackgroundColor());
        box->close(answer);
    }
    int answer;
    std::vector<std::string> texts;
    /// Every text label of each box, one a line.
    std::vector<std::string> fullTexts;
    /// The Save button's background of each box that has one.
    std::vector<wxColour> saveColours;
};

/// An exchange archive refused for a cause it shares with a word-processing package, and the
/// text that names it: two entries of one name, more entries than the archive reader takes,
/// more namespaces than the XML reader takes, a part whose checksum differs.
struct RefusedArchive {
    const char* name;
    std::string script; ///< writes the archive named by sys.argv[1]
    std::string expected;
};

inline std::vector<RefusedArchive> refusedExchangeArchives() {
    const std::string qde = "'<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"t\"/>'";
    return {
        {"twice.qdpx",
         "import sys, warnings, zipfile\nwarnings.simplefilter('ignore')\n"
         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "z.writestr('project.qde', " +
             qde + ")\nz.writestr('project.qde', " + qde + ")\nz.close()\n",
         "'twice.qdpx' cannot be imported: its package holds two entries of the same name."},
        {"many.qdpx",
         "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "z.writestr('project.qde', " +
             qde +
             ")\n"
             "[z.writestr('e%d' % i, '') for i in range(100001)]\nz.close()\n",
         "'many.qdpx' cannot be imported: its package lists more than 100000 entries."},
        {"namespaces.qdpx",
         "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "ns = ''.join(' xmlns:n%d=\"urn:n%d\"' % (i, i) for i in range(100000))\n"
         "z.writestr('project.qde', '<?xml version=\"1.0\"?><Project' + ns + "
         "' xmlns=\"urn:QDA-XML:project:1.0\" name=\"t\"/>')\nz.close()\n",
         "'namespaces.qdpx' cannot be imported: it declares more XML namespaces than kat reads."},
        // The project document's checksum changed in both of its records.
        {"checksum.qdpx",
         "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "z.writestr('project.qde', " +
             qde +
             ")\nz.close()\n"
             "b = bytearray(open(sys.argv[1], 'rb').read())\n"
             "b[14] ^= 1\nb[b.find(b'PK\\x01\\x02') + 16] ^= 1\n"
             "open(sys.argv[1], 'wb').write(b)\n",
         "'checksum.qdpx' is damaged: a part of its package differs from its recorded size or "
         "checksum."},
    };
}

/// Writes the archive at the path (its script beside it).
inline bool writeRefusedArchive(const RefusedArchive& archive, const fs::path& path) {
    const fs::path script = path.parent_path() / "make.py";
    katest::writeFile(script, archive.script);
    const katest::CommandResult made =
        katest::runCommand("/usr/bin/python3 " + katest::shellQuote(script.string()) + " " +
                           katest::shellQuote(path.string()));
    EXPECT_EQ(made.status, 0) << made.output;
    return made.status == 0;
}

/// Records what the core asks (hints and errors of loads and merges) and answers with the close
/// answer.
class RecordedMessages : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        // File names are marked as the user's text; the box shows them as typed.
        texts.push_back(plainMessageText(message.text).utf8_string());
        return closeAnswer(message.buttons);
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    std::vector<std::string> texts;
};

class PathChanges {
public:
    explicit PathChanges(MainFrame* frame) {
        connection = frame->connectMainFrameAction(MainFrameAction::PROJECT_PATH_CHANGED,
                                                   &PathChanges::onChanged, this);
    }
    ~PathChanges() { connection.disconnect(); }
    SlotResult onChanged(MainFrameActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    HubConnection connection;
};

/// Records the threads on which projects are deleted, for projects in any state (a snapshot is
/// an inactive project).
class ProjectDeletions : public ProjectRegistryObserver {
public:
    ProjectDeletions()
        : registration(ProjectRegistry::enregisterObserver(
              this, Subscription(false, true, 0, ~uint64_t{0}))) {}
    void beforeDeleteProject(Project*) override { threads.push_back(std::this_thread::get_id()); }
    std::vector<std::thread::id> threads;
    ObserverRegistration registration;
};

class MainFrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FileHistory::getInstance()->clear();
        for (const char* key : FIXTURE_PREFS)
            keptPrefs.emplace_back(key, mainPrefs->keyExists(key)
                                            ? std::optional<wxString>(mainPrefs->GetPref(key))
                                            : std::nullopt);
        keptWorkingFolder = fs::current_path();
        mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, wx(folder / "autosave"));
        mainPrefs->ChangePref(PREFID_AUTOSAVE_TIME, "5");
        mainPrefs->ChangePref(PREFID_LAST_PATH, wx(folder.path()));
        CrashGuard::getInstance().setPath(folder / "locks");
        frame = new MainFrame;
        frame->SetSize(600, 400);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::eventFilter().setHotkeyHandler(
            [this](wxKeyEvent& event) { return frame && frame->handleApplicationHotkey(event); });
        status = new StatusCtrl(frame, wxID_ANY, 400);
        StatusController::getInstance().addStatusCtrl(status);
    }
    void TearDown() override {
        katest::eventFilter().setHotkeyHandler({});
        if (frame)
            frame->Destroy();
        katest::processEvents();
        // The shutdown's next steps after the windows: no word-time or waveform worker outlives
        // the test, each joined as the program's end joins it.
        AutoPlayPauseController::joinWorkers();
        WaveformGenerator::cleanupIfCreated();
        CrashGuard::getInstance().tearDown();
        MainFrame::dragAndDropCleanUp = {};
        startOnNewProject();
        // The preferences are the process's: the next test meets them as this one found them,
        // not pointing at this test's folder (gone with the test).
        for (const auto& [key, value] : keptPrefs)
            if (value)
                mainPrefs->ChangePref(key, *value);
            else
                mainPrefs->Remove(key);
        // A path chosen in the save dialog makes its folder the process's working folder (the
        // program's rule), here a folder of the test: the next test's child processes would
        // start in a folder that is gone.
        fs::current_path(keptWorkingFolder);
    }

    /// The analysis mode with both modes offered, as a user picks it for the analysis views: the
    /// working mode is the process's, and an earlier test may have left another one.
    static void useAnalysisMode() {
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(ANALYSIS);
    }

    /// Opens a copy of the rich fixture as the project in use, saved at `file`.
    void openFixture(const fs::path& file) {
        copyWithRecording("v3-rich.kaproject", file);
        // Loading asks about unsaved changes first: what an earlier step left is dropped.
        if (const std::shared_ptr<Project> active = Project::getActiveProject())
            CommandRegistry::setDirty(active, false);
        ASSERT_TRUE(frame->loadProject(wx(file)));
    }
    /// The fixture's content with a change, as a project without a file (as a recovered
    /// never-saved project is).
    void openNeverSaved() {
        openFixture(folder / "source" / "fixture.kaproject");
        frame->setProjectFile("");
        renameFirstCode(u"Never saved");
    }
    /// A change on the command stack: the first code gets the name.
    void renameFirstCode(const std::u16string& name) {
        const auto codes = CodeRegistry::getCodes(Project::getActiveProject());
        ASSERT_FALSE(codes.empty());
        Command::execute(CodeCommand::createRenameCodeCommand(codes.front(), name));
    }
    bool idle() {
        return katest::waitFor([this] {
            return !frame->isSaveInProgress() && !frame->getOpToken().isBusy() &&
                   !frame->isAutosaveRunning();
        });
    }
    bool dirty() { return Project::getActiveProject()->isDirty(); }
    /// Waits until no export runs or waits for the operation token and its outcome was told.
    bool waitForExports() {
        return katest::waitFor([&] {
            return !frame->isExportRunning() && !frame->getOpToken().isBusy() &&
                   frame->getOpToken().pendingCount() == 0;
        });
    }
    /// The names of the files directly in the test's folder.
    std::set<std::string> folderEntries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string lock(const char* key) {
        return CrashGuard::read(key, CrashGuard::getInstance().getLockFile());
    }
    int pressSaveKey(bool saveAs) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = 'S';
        event.SetControlDown(true);
        event.SetShiftDown(saveAs);
        event.SetEventObject(frame);
        return katest::eventFilter().filterEvent(event);
    }
    wxString title(const wxString& project) { return project + " - kat " + VERSION; }

    /// The preferences the fixture sets for its test, and their values before.
    static constexpr const char* FIXTURE_PREFS[] = {PREFID_AUTOSAVE_DIR, PREFID_AUTOSAVE_TIME,
                                                    PREFID_LAST_PATH};
    std::vector<std::pair<wxString, std::optional<wxString>>> keptPrefs;
    fs::path keptWorkingFolder;

    katest::TempDir folder;
    MainFrame* frame = nullptr;
    StatusCtrl* status = nullptr;
};

} // namespace apptest
