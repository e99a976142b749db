#include "mainframe/FileDropPanel.h"

#include "app/FileDropPanelMainFrameController.h"
#include "app/MainFrame.h"

#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "data/Project.h"
#include "dialogs/MessageDlg.h"
#include "input/HotkeyManager.h"
#include "prefs/Inits.h"
#include "utils/LogManager.h"
#include "xml/XercesLibrary.h"

#include "../app/fixture_recording.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/test_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// What the main window needs of the start-up: preferences and texts, hotkeys, the XML reader.
class MainWindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Inits::initBasicProject();
        HotkeyManager::getInstance()->init(LogManager::configDirectory());
        ASSERT_TRUE(XercesLibrary::initXerces());
    }
    void TearDown() override { XercesLibrary::terminateXerces(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new MainWindowEnvironment);

/// Records the names the panel holds when it raises FILES_DROPPED.
struct DropRecorder {
    SlotResult onDropped(FileDropPanelActionSlotData data) {
        auto* panel = dynamic_cast<FileDropPanel*>(data.sender);
        drops.push_back(panel ? panel->getFileNames() : wxArrayString());
        return SlotResult::NEXT_SLOT;
    }
    std::vector<wxArrayString> drops;
    ScopedConnections connections;
};

std::vector<std::string> names(const wxArrayString& files) {
    std::vector<std::string> out;
    for (const wxString& f : files)
        out.push_back(f.utf8_string());
    return out;
}

/// Drags files from a second X client (a small GTK program placed at the source point) to the
/// target point with the real pointer, in small steps, giving both programs time to speak the
/// drag protocol. Fails naming the step that did not happen.
class RealDrag {
public:
    RealDrag(const std::vector<fs::path>& files, const wxPoint& source) : source_(source) {
        std::string command = "/usr/bin/python3 '" + std::string(KA_DROP_SOURCE) + "' " +
                              std::to_string(source.x) + " " + std::to_string(source.y);
        for (const fs::path& f : files)
            command += " " + katest::shellQuote(f.string());
        pipe_ = popen(command.c_str(), "r");
    }
    ~RealDrag() {
        if (pipe_)
            pclose(pipe_); // the source ends by itself after the drop
    }
    /// True once the source has printed that its drag ended; never blocks.
    bool sourceDragEnded() {
        if (!pipe_ || dragEnded_)
            return dragEnded_;
        const int fd = fileno(pipe_);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            received_.append(buffer, static_cast<std::size_t>(got));
        dragEnded_ = received_.find("drag-end\n") != std::string::npos;
        return dragEnded_;
    }
    /// Waits for the source window, then drags from it onto `target` (screen) and releases.
    void dragTo(const wxPoint& target, const std::function<bool()>& dropped) {
        ASSERT_NE(pipe_, nullptr) << "step: starting the drag source";
        char line[64] = {};
        ASSERT_NE(fgets(line, sizeof line, pipe_), nullptr) << "step: the drag source's window";
        ASSERT_EQ(std::string(line), "ready\n") << "step: the drag source's window";
        wxUIActionSimulator sim;
        const wxPoint start = source_ + wxPoint(40, 30);
        moveTo(sim, start);
        sim.MouseDown();
        katest::processEvents();
        // Past the drag threshold, then across to the target.
        const int steps = 25;
        for (int i = 1; i <= steps; ++i)
            moveTo(sim, start + (target - start) * i / steps);
        for (int i = 0; i < 5; ++i) // let the target answer the last position
            moveTo(sim, target + wxPoint(i % 2, 0));
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor(dropped, std::chrono::milliseconds(10000)))
            << "step: the drop reaching the target";
    }

private:
    static void moveTo(wxUIActionSimulator& sim, const wxPoint& point) {
        sim.MouseMove(point);
        ASSERT_TRUE(katest::waitFor([point] { return wxGetMousePosition() == point; }))
            << "step: moving the pointer";
        // Several rounds of events: the drag protocol goes back and forth between the clients.
        for (int i = 0; i < 3; ++i)
            katest::processEvents();
        wxMilliSleep(15);
    }

    wxPoint source_;
    FILE* pipe_ = nullptr;
    std::string received_;
    bool dragEnded_ = false;
};

/// Answers the unsaved-changes question of a drop once the drag source has reported the end of
/// its drag, and notes that the question was asked. A drop that kept the source waiting for
/// the answer would never see that end: the test then runs into its time limit.
class AnswerAfterDragEnd : public wxTimer {
public:
    AnswerAfterDragEnd(RealDrag& drag, int answer) : drag(drag), answer(answer) { Start(20); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        if (!box || box->IsBeingDeleted())
            return;
        asked = true;
        if (!drag.sourceDragEnded())
            return;
        endedWhileAsking = true;
        Stop();
        box->close(answer);
    }
    RealDrag& drag;
    int answer;
    bool asked = false;
    bool endedWhileAsking = false;
};

class FileDropPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"b interview.mp3", "a Übung.txt", "c.kaproject"}) {
            files.push_back(dir.path() / name);
            std::ofstream(files.back()).put('x');
        }
    }
    katest::TempDir dir;
    std::vector<fs::path> files;
};

TEST_F(FileDropPanelTest, RealDropDeliversAllFilesInOrderAndASecondReplacesThem) {
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "drop", wxPoint(100, 100), wxSize(300, 200), wxBORDER_NONE);
    auto* panel = new FileDropPanel(frame, FileDropPanel::WINDOW_ID);
    frame->SetDropTarget(panel);
    frame->Show();
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::processEvents();
    DropRecorder recorder;
    recorder.connections += panel->connectFileDropPanelAction(FileDropPanelAction::FILES_DROPPED,
                                                              &DropRecorder::onDropped, &recorder);

    {
        RealDrag drag(files, wxPoint(700, 120));
        drag.dragTo(frame->GetScreenRect().GetPosition() + wxPoint(150, 100),
                    [&] { return !recorder.drops.empty(); });
    }
    ASSERT_EQ(recorder.drops.size(), 1u);
    EXPECT_EQ(names(recorder.drops[0]),
              (std::vector<std::string>{files[0].string(), files[1].string(), files[2].string()}));
    // Nobody reset the panel: the names stay until the next drop, which replaces them.
    EXPECT_EQ(panel->getFileNames().size(), 3u);
    {
        RealDrag drag({files[1]}, wxPoint(700, 120));
        drag.dragTo(frame->GetScreenRect().GetPosition() + wxPoint(100, 60),
                    [&] { return recorder.drops.size() == 2; });
    }
    EXPECT_EQ(names(panel->getFileNames()), std::vector<std::string>{files[1].string()});
    recorder.connections.clear();
    frame->Destroy();
    katest::processEvents();
}

/// The controller hands every dropped name to one opening and resets the panel; an empty drop
/// changes nothing.
TEST_F(FileDropPanelTest, TheMainWindowOpensADroppedProject) {
    // The fixture's recording does not exist; the project gets a real one, so that opening it
    // shows no missing-recording box.
    const fs::path project =
        apptest::copyWithRecording("v3-rich.kaproject", dir.path() / "Study.kaproject");
    auto* frame = new MainFrame();
    frame->SetPosition(wxPoint(100, 100));
    frame->SetSize(wxSize(900, 600));
    frame->Show();
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::processEvents();
    FileDropPanel* panel = frame->getFileDropPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getId(), 208);

    const wxString before = frame->GetTitle();
    {
        RealDrag drag({project}, wxPoint(1100, 120));
        drag.dragTo(frame->GetScreenRect().GetPosition() + wxPoint(450, 300),
                    [&] { return frame->GetTitle() != before; });
    }
    EXPECT_NE(frame->GetTitle().Find("Study"), wxNOT_FOUND) << frame->GetTitle();
    EXPECT_TRUE(panel->getFileNames().empty()); // reset after the opening

    const wxString opened = frame->GetTitle();
    EXPECT_TRUE(panel->OnDropFiles(0, 0, wxArrayString()));
    katest::processEvents();
    EXPECT_EQ(frame->GetTitle(), opened);
    frame->Destroy();
    katest::processEvents();
}

/// A drop onto a window with unsaved changes returns to the toolkit before the question: the
/// source's drag has ended while the question is still open, and the answer then opens the
/// dropped project.
TEST_F(FileDropPanelTest, TheDragEndsBeforeTheUnsavedChangesQuestionIsAnswered) {
    const fs::path project =
        apptest::copyWithRecording("v3-rich.kaproject", dir.path() / "Dropped.kaproject");
    auto* frame = new MainFrame();
    frame->SetPosition(wxPoint(100, 100));
    frame->SetSize(wxSize(900, 600));
    frame->Show();
    ASSERT_TRUE(katest::showAndWait(frame));
    katest::processEvents();
    const std::shared_ptr<Project> active = Project::getActiveProject();
    ASSERT_NE(active, nullptr);
    Command::execute(CodeCommand::createNewCodeCommand(u"unsaved", active->getRootCode()));
    ASSERT_TRUE(active->isDirty());

    {
        RealDrag drag({project}, wxPoint(1100, 120));
        AnswerAfterDragEnd answerer(drag, MessageDlg::ID_NO);
        drag.dragTo(frame->GetScreenRect().GetPosition() + wxPoint(450, 300),
                    [&] { return frame->GetTitle().Find("Dropped") != wxNOT_FOUND; });
        EXPECT_TRUE(answerer.asked) << "the unsaved-changes question came";
        EXPECT_TRUE(answerer.endedWhileAsking)
            << "the source's drag ended while the question was open";
    }
    frame->Destroy();
    katest::processEvents();
}

} // namespace
