// The job panel of automatic transcription against the in-process fake service: the login
// state, the upload flow through the upload dialog (its file chooser replaced, or the toolkit's
// own answered from the keyboard, its upload button clicked), the head button's tooltip kept
// from the dialog, the rows following the jobs' states, the take-over of one and of all ready
// jobs, the delete bar and button, the service's errors shown once, and a panel that went
// before the client's events.
#include "managers/RynJobManager.h"

#include "commands/CommandRegistry.h"
#include "controls/KaButton.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/upload/RynUploadDlg.h"
#include "editor/Editor.h"
#include "entityrows/PaintedRynFile.h"
#include "filekinds/FileDialogResult.h"
#include "managers/PaintedRynJob.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "services/ryn/RynJob.h"
#include "services/ryn/RynTask.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/MainLoopGate.h"
#include "utils/PrefIds.h"

#include "FakeService.h"
#include "common/canvas_rows.h"
#include "common/dialog_watchdog.h"
#include "common/focused_window.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/other_locale.h"
#include "common/pointer_input.h"
#include "common/program_environment.h"
#include "common/screenshot.h"
#include "common/test_env.h"
#include "media/support/TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRynJobManagerEmail = "panel@fake-service.test";
constexpr const char* kRynJobManagerPassword = "panel-Secret-1!";
/// A model code with letters outside ASCII: it must reach the service as UTF-8.
constexpr const char* kModel = "de_DE-\xc3\x84rzte";
constexpr const char* kWordList = "M\xc3\xbcller, J\xc3\xbcrgen";

/// Counts the canvas's layouts, full and partial.
struct LayoutCounter {
    explicit LayoutCounter(KaCanvas* canvas) {
        connections += canvas->connectKaCanvasAction(KaCanvasAction::CANVAS_LAYOUTED,
                                                     &LayoutCounter::on, this);
        connections += canvas->connectKaCanvasAction(KaCanvasAction::CANVAS_RELAYOUTED,
                                                     &LayoutCounter::on, this);
    }
    SlotResult on(KaCanvasActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    ScopedConnections connections;
};

/// Counts the deliveries of one client event.
struct RynJobManagerEventCounter {
    RynJobManagerEventCounter(RynClient& client, RynEvent event) {
        connections += client.connectRynEvent(event, &RynJobManagerEventCounter::on, this);
    }
    SlotResult on(RynEventSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    ScopedConnections connections;
};

class RynJobManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        katest::setUpProgramEnvironment();
        mainPrefs->ChangePref(PREFID_LANGUAGE, wxString("en"));
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(ANALYSIS);
        modes->enabledMode(TRANSCRIPTION);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        CommandRegistry::createCommandStack(project);
        kafake::Options options;
        options.workFolder = dir.path();
        fake = std::make_unique<kafake::FakeService>(options);
        kafake::Account account;
        account.email = kRynJobManagerEmail;
        account.password = kRynJobManagerPassword;
        account.models = {{kModel, "Deutsch (\xc3\x84rzte)", "PRIMARY", true}};
        fake->addAccount(account);
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
        client->setJobPath(dir.path() / "jobs");
        frame = new wxFrame(nullptr, wxID_ANY, "jobs", wxPoint(40, 40), wxSize(420, 640));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        manager = RynJobManager::create(frame, client.get());
        sizer->Add(manager, 1, wxEXPAND);
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        katest::processEvents();
        boxes = std::make_unique<katest::MessageBoxAnswerer>();
        manager->getUploadDlg()->setFileChooser([this](wxWindow*) {
            if (chosen.IsEmpty())
                return FileDialogResult::createCancelled();
            return FileDialogResult::createOk(chosen);
        });
    }
    void TearDown() override {
        for (const wxString& text : boxes ? boxes->texts : std::vector<wxString>())
            std::cerr << "message box: " << text.utf8_string() << "\n";
        if (frame)
            frame->Destroy();
        frame = nullptr;
        manager = nullptr;
        katest::processEvents();
        // Every worker ends with the client, before the fake goes.
        client.reset();
        MainLoopGate::dropWaiting();
        boxes.reset();
        fake.reset();
        CommandRegistry::removeCommandStack(project);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    void login() {
        client->login(Credentials(kRynJobManagerEmail, SecretValue(kRynJobManagerPassword)));
        ASSERT_TRUE(client->isLoggedIn());
        ASSERT_TRUE(katest::waitFor([this] { return manager->getHeadButton()->IsEnabled(); }));
    }
    /// A mono WAV of `seconds` made by sox.
    std::filesystem::path media(const std::string& name, int seconds) {
        const std::filesystem::path path = dir.path() / name;
        katest::runTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", path.string(), "synth",
                         std::to_string(seconds), "sine", "440"});
        return path;
    }
    /// Presses the head button; `inDialog` runs once the upload dialog shows (null: the chooser
    /// gives nothing and no dialog opens).
    void pressUpload(const std::function<void(RynUploadDlg*)>& inDialog) {
        RynUploadDlg* dialog = manager->getUploadDlg();
        if (inDialog)
            wxTheApp->CallAfter([dialog, inDialog] {
                ASSERT_TRUE(katest::showAndWait(dialog->getDialogWindow()));
                inDialog(dialog);
                if (::testing::Test::HasFatalFailure() && dialog->isOpen())
                    dialog->close(-98);
            });
        katest::DialogWatchdog watchdog;
        wxCommandEvent press(wxEVT_BUTTON, RynJobManager::ID_UPLOAD);
        press.SetEventObject(manager->getHeadButton());
        manager->getHeadButton()->ProcessWindowEvent(press);
        EXPECT_FALSE(watchdog.fired);
    }
    /// The word list typed into the dialog's editor, character by character as the keyboard
    /// delivers them.
    static void typeWordList(RynUploadDlg* dialog) {
        Editor* editor = dialog->getWordListEditor();
        for (wxUniChar c : wxString::FromUTF8(kWordList)) {
            wxKeyEvent key(wxEVT_CHAR);
            key.m_uniChar = static_cast<wxChar>(c.GetValue());
            key.m_keyCode = c.GetValue() < 128 ? static_cast<int>(c.GetValue()) : WXK_NONE;
            key.SetEventObject(editor);
            editor->ProcessWindowEvent(key);
        }
        katest::processEvents();
    }
    void clickUploadButton(RynUploadDlg* dialog) {
        typeWordList(dialog);
        KaButton* button = dialog->getUploadButton();
        ASSERT_TRUE(katest::waitFor([button] { return button->IsEnabled(); }));
        ASSERT_TRUE(katest::waitUntilDrawn(button));
        katest::clickAt(sim, katest::centreOf(button));
    }
    /// Uploads the files through the dialog and waits for their rows.
    void upload(const std::vector<std::filesystem::path>& files) {
        chosen.Clear();
        for (const auto& file : files)
            chosen.Add(wxString::FromUTF8(file.string()));
        const std::size_t before = manager->getRows().size();
        pressUpload([this](RynUploadDlg* dialog) { clickUploadButton(dialog); });
        ASSERT_TRUE(katest::waitFor(
            [this, before, n = files.size()] {
                return manager->getRows().size() == before + n && !manager->isBusy();
            },
            std::chrono::seconds(30)));
    }
    /// A job made at the fake the way the client does it, listed and saved, moved to `status`.
    std::shared_ptr<RynJob> jobAtFake(const std::string& name, const std::string& status) {
        chosen.Clear();
        const auto file = media(name, 2);
        std::vector<std::wstring> paths{file.wstring()};
        const std::size_t before = client->getJobList().getJobs().size();
        client->getUploads().createNewJobs(paths, kModel, RynJobOptions(), std::string());
        const auto jobs = client->getJobList().getJobs();
        EXPECT_EQ(jobs.size(), before + 1);
        if (jobs.size() != before + 1)
            return std::make_shared<RynJob>();
        const auto job = jobs.back();
        // The upload runs on its worker; the fake takes a status once it has every byte.
        const std::string id = job->getTechnicalId();
        EXPECT_TRUE(katest::waitFor(
            [this, id] {
                for (const auto& at : fake->jobs())
                    if (at.technicalId == id)
                        return at.status != "JOB_IN_UPLOAD";
                return false;
            },
            std::chrono::seconds(30)));
        fake->setJobStatus(job->getTechnicalId(), status);
        client->getPolling().updateJobs(std::vector<std::shared_ptr<RynJob>>{job});
        return job;
    }
    void pollAll() { client->getPolling().updateJobs(client->getJobList().getJobs()); }
    /// Waits until the panel's rows show the jobs' states.
    bool rowsShow(const std::vector<int>& states) {
        return katest::waitFor([this, states] {
            const auto& rows = manager->getRows();
            if (rows.size() != states.size())
                return false;
            std::size_t i = 0;
            for (const auto& [index, row] : rows) {
                const auto job = row->getJob().lock();
                if (!job || static_cast<int>(job->getState()) != states[i++])
                    return false;
            }
            return true;
        });
    }
    /// The scene rectangle of a part (scope id) of a row, or of the hover bar, as the canvas
    /// shows it now: the rows and the bar are panels of their own, whose scopes lie in their
    /// own coordinates.
    static std::optional<wxRect> partIn(PaintedPanel* panel, int businessId, ScopeId id) {
        if (!panel)
            return std::nullopt;
        for (const PaintedScope& scope : panel->getTreeScopes()) {
            const Painted* painted = scope.getReference().getPainted();
            if (painted && painted->getBusinessId() == businessId && scope.getId() == id)
                return panel->relToParent(scope.getRect());
        }
        return std::nullopt;
    }
    std::optional<wxRect> part(int index, ScopeId id) { return partIn(row(index), index, id); }
    /// The part once the canvas shows it.
    std::optional<wxRect> partShown(int index, ScopeId id) {
        std::optional<wxRect> found;
        katest::waitFor([&] {
            found = part(index, id);
            return found.has_value();
        });
        return found;
    }
    bool partMissing(int index, ScopeId id) {
        katest::processEvents();
        return !part(index, id).has_value();
    }
    /// Clicks the middle of the scene rectangle with the real pointer and waits for the
    /// canvas's report of the click.
    void clickAtRect(const wxRect& rect) {
        katest::ClickCounter counter(manager->getCanvas());
        katest::clickAt(sim, katest::screenCentre(manager->getCanvas(), rect));
        ASSERT_TRUE(katest::waitFor([&counter] { return counter.clicks > 0; }));
        katest::processEvents();
    }
    /// Clicks the delete button of the hover bar.
    void clickBarDelete() {
        PaintedToolBar* bar = manager->getToolBar();
        const auto button = partIn(bar, bar->getBusinessId(), PaintedRynJob::DELETE_SCOPE);
        ASSERT_TRUE(button);
        clickAtRect(*button);
    }
    PaintedRynJob* row(int index) const {
        const auto at = manager->getRows().find(index);
        return at == manager->getRows().end() ? nullptr : at->second;
    }
    /// Moves the real pointer over the row's file entry and waits for the canvas to report it.
    bool hover(int index) {
        const auto entity = partShown(index, Manager::FULL_ELEMENT_SCOPE);
        if (!entity)
            return false;
        sim.MouseMove(katest::screenCentre(manager->getCanvas(), *entity));
        // The canvas has seen the pointer over the row: what the entry brings is there.
        return katest::waitFor([this, index] {
            for (const PaintedScope& hovered : manager->getCanvas()->getHoveredScopes()) {
                const Painted* painted = hovered.getReference().getPainted();
                if (painted && painted->getBusinessId() == index)
                    return true;
            }
            return false;
        });
    }
    bool barShownAt(int index) const {
        PaintedToolBar* bar = manager->getToolBar();
        return bar->isEnabled() && bar->getBusinessId() == index;
    }
    std::size_t texts() const { return DocumentRegistry::getAllTexts(project).size(); }
    std::vector<kafake::RecordedRequest> requestsOf(const std::string& method,
                                                    const std::string& route) const {
        std::vector<kafake::RecordedRequest> out;
        for (const auto& request : fake->requests())
            if (request.method == method && (route.empty() || request.route == route))
                out.push_back(request);
        return out;
    }

    katest::TempDir dir;
    std::shared_ptr<Project> project;
    std::unique_ptr<kafake::FakeService> fake;
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    wxFrame* frame = nullptr;
    RynJobManager* manager = nullptr;
    wxArrayString chosen;
    wxUIActionSimulator sim;
    /// Answers every message box at once and keeps its first line.
    std::unique_ptr<katest::MessageBoxAnswerer> boxes;
};

TEST_F(RynJobManagerTest, TheLoginStateDecidesTheHeadButtonAndTheList) {
    ASSERT_NO_FATAL_FAILURE(login());
    jobAtFake("a.wav", "JOB_QUEUED");
    jobAtFake("b.wav", "TRANSCRIPT_PROVIDED");
    jobAtFake("c.wav", "TRANSCRIPT_PROVIDED");
    client->logout();
    struct Case {
        const char* name;
        std::function<void()> act;
        bool loggedIn;
        std::size_t rows;
        bool takeOverAll;
    };
    const Case cases[] = {
        {"logged out", [] {}, false, 0, false},
        {"logged in", [this] { login(); }, true, 3, true},
        {"a new project",
         [this] {
             const auto next = ProjectRegistry::create();
             Project::setActiveProject(next);
             manager->clear();
             Project::setActiveProject(project);
             ProjectRegistry::remove(next);
         },
         true, 3, true},
        {"logged out again", [this] { client->logout(); }, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_TRUE(katest::waitFor([&] {
            return manager->getHeadButton()->IsEnabled() == c.loggedIn &&
                   manager->getRows().size() == c.rows &&
                   manager->getTakeOverAllButton()->IsShown() == c.takeOverAll;
        })) << manager->getRows().size();
    }
}

TEST_F(RynJobManagerTest, AnUploadNotConfirmedCreatesNoJob) {
    ASSERT_NO_FATAL_FAILURE(login());
    const auto file = media("kept.wav", 2);
    boxes->texts.clear();
    struct Case {
        const char* name;
        bool chooseFile;
        std::function<void(RynUploadDlg*)> inDialog;
    };
    const Case cases[] = {
        {"the chooser cancelled", false, nullptr},
        {"the dialog closed", true, [](RynUploadDlg* dialog) { dialog->close(); }},
        {"the dialog's close button", true,
         [this](RynUploadDlg* dialog) {
             ASSERT_TRUE(katest::waitUntilDrawn(dialog->getCloseButton()));
             katest::clickAt(sim, katest::centreOf(dialog->getCloseButton()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.Clear();
        if (c.chooseFile)
            chosen.Add(wxString::FromUTF8(file.string()));
        pressUpload(c.inDialog);
        katest::processEvents();
        EXPECT_FALSE(manager->isBusy());
        EXPECT_TRUE(fake->jobs().empty());
        EXPECT_TRUE(requestsOf("POST", "jobs").empty());
        EXPECT_TRUE(manager->getRows().empty());
    }
    EXPECT_TRUE(boxes->texts.empty());
}

// The pointer rests on the head button until its tooltip shows, and a real click opens the
// toolkit's file chooser, answered from the keyboard with the pointer left on the button: the
// chooser's end brings the pointer back into the button while the upload dialog opens (under a
// window manager, as the user meets it), and no tooltip may show over the dialog (watched for a
// while: the toolkit's delay is well below it). Once the dialog has closed and the pointer enters
// the button again, its tooltip comes back.
TEST_F(RynJobManagerTest, TheHeadButtonsTooltipStaysAwayWhileTheUploadDialogIsOpen) {
    // Without a window manager the button hears of the chooser's end before the upload dialog
    // opens, never while it is open.
    if (!std::getenv("KA_WINDOW_MANAGER"))
        GTEST_SKIP() << "runs under a window manager (managers_ryn.window_manager)";
    ASSERT_NO_FATAL_FAILURE(login());
    const auto file = media("tip.wav", 1);
    manager->getUploadDlg()->setFileChooser({});
    // Lower on the screen, the head button lies beside the place of the centred upload dialog
    // and under that of the chooser, whose end the button sees as the pointer entering it.
    const wxPoint lower(40, 300);
    frame->Move(lower);
    ASSERT_TRUE(katest::waitFor([&] { return frame->GetPosition() == lower; }));
    KaButton* head = manager->getHeadButton();
    ASSERT_TRUE(katest::waitUntilDrawn(head));
    katest::letKeyboardFollowPointer();
    const wxPoint away = katest::centreOf(frame) + wxPoint(0, 200);
    sim.MouseMove(away);
    ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
    ASSERT_TRUE(katest::waitFor([] { return katest::mappedTooltipWindows().empty(); }));
    const wxPoint on = katest::centreOf(head);
    sim.MouseMove(on);
    ASSERT_TRUE(katest::waitFor([on] { return wxGetMousePosition() == on; }));
    ASSERT_TRUE(katest::waitFor([] { return !katest::mappedTooltipWindows().empty(); }))
        << "the head button's tooltip did not come up";

    /// Watches the display while the upload dialog is open, then closes it.
    struct InDialog : wxTimer {
        explicit InDialog(RynUploadDlg* dialog) : dialog(dialog) { Start(20); }
        void Notify() override {
            if (done || !dialog->isOpen() || !dialog->getDialogWindow()->IsShown())
                return;
            done = true;
            Stop();
            files = dialog->getFiles().size();
            katest::waitFor([this] { return !(shown = katest::mappedTooltipWindows()).empty(); },
                            std::chrono::seconds(3));
            dialog->cancel();
        }
        RynUploadDlg* dialog;
        bool done = false;
        std::size_t files = 0;
        std::vector<wxRect> shown;
    };
    katest::DialogWatchdog watchdog;
    InDialog inDialog(manager->getUploadDlg());
    {
        katest::OpenDialogDriver driver(uiText("RYN_SELECT_MEDIA_FILES").utf8_string(),
                                        wxString::FromUTF8(file.string()));
        driver.pointerStays = true;
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([&] { return inDialog.done && !manager->isChoosing(); }))
            << "the upload dialog did not open";
        EXPECT_TRUE(driver.typed) << "the chooser was not answered";
    }
    EXPECT_EQ(inDialog.files, 1u);
    EXPECT_TRUE(inDialog.shown.empty()) << "a tooltip shows over the upload dialog";
    EXPECT_EQ(wxGetMousePosition(), on);
    EXPECT_FALSE(watchdog.fired);

    sim.MouseMove(away);
    ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
    EXPECT_TRUE(katest::waitFor([] { return katest::mappedTooltipWindows().empty(); }));
    sim.MouseMove(on);
    ASSERT_TRUE(katest::waitFor([on] { return wxGetMousePosition() == on; }));
    EXPECT_TRUE(katest::waitFor([] { return !katest::mappedTooltipWindows().empty(); }))
        << "the head button's tooltip is gone for good";
    EXPECT_TRUE(fake->jobs().empty());
}

TEST_F(RynJobManagerTest, UploadedMediaFollowTheirStatesInTheirRows) {
    ASSERT_NO_FATAL_FAILURE(login());
    // Small chunks, each answered after a pause: the uploads go on after their rows came.
    kafake::JobHooks hooks;
    hooks.chunkSize = 4 * 1024;
    fake->setJobHooks(hooks);
    kafake::FaultRule slow;
    slow.route = "jobChunk";
    slow.fault.delay = std::chrono::milliseconds(50);
    fake->addFault(slow);
    const auto first = media("eins.wav", 3);
    const auto second = media("zwei.wav", 3);
    RynJobManagerEventCounter created(*client, RynEvent::BULK_CREATED);
    ASSERT_NO_FATAL_FAILURE(upload({first, second}));
    EXPECT_EQ(created.count, 1);
    ASSERT_EQ(fake->jobs().size(), 2u);
    for (const auto& job : fake->jobs()) {
        EXPECT_EQ(job.locale, kModel);
        ASSERT_TRUE(job.wordList.has_value());
        EXPECT_EQ(*job.wordList, kWordList);
    }
    EXPECT_EQ(row(0)->getJobEntity()->getLabel(), "eins.wav");
    EXPECT_EQ(row(1)->getJobEntity()->getLabel(), "zwei.wav");

    // The uploads end on their workers: progress only repaints.
    LayoutCounter layouts(manager->getCanvas());
    RynJobManagerEventCounter changed(*client, RynEvent::JOB_STATE_CHANGED);
    ASSERT_TRUE(katest::waitFor(
        [this] {
            const auto atFake = fake->jobs();
            for (const auto& job : atFake)
                if (job.status == "JOB_IN_UPLOAD")
                    return false;
            return atFake.size() == 2;
        },
        std::chrono::seconds(30)));
    // The uploads' workers end after the service took the last byte.
    ASSERT_TRUE(katest::waitFor([this] {
        for (const auto& job : client->getJobList().getJobs())
            if (job->getProgressPercent() < 100)
                return false;
        return true;
    }));
    katest::processEvents();
    EXPECT_GT(changed.count, 0);
    EXPECT_EQ(layouts.count, 0) << "progress is refreshed in place";
    fake->clearFaults();
    const auto jobs = client->getJobList().getJobs();
    struct Step {
        const char* status;
        int state;
        bool laysOut;
    };
    const Step steps[] = {
        {"JOB_QUEUED", 4, false},
        {"JOB_IN_PROGRESS", 5, false},
        {"TRANSCRIPT_PROVIDED", 6, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.status);
        layouts.count = 0;
        fake->setJobStatus(jobs[0]->getTechnicalId(), step.status);
        client->getPolling().updateJobs(std::vector<std::shared_ptr<RynJob>>{jobs[0]});
        ASSERT_TRUE(katest::waitFor(
            [&] { return static_cast<int>(row(0)->getJob().lock()->getState()) == step.state; }));
        katest::processEvents();
        EXPECT_EQ(layouts.count > 0, step.laysOut) << layouts.count;
        EXPECT_EQ(row(0)->getTakeOverButton()->isDisplayed() &&
                      row(0)->getButtonSizer()->isDisplayed(),
                  step.state == 6);
        if (step.state == 6)
            EXPECT_TRUE(partShown(0, PaintedRynJob::TAKE_OVER_SCOPE));
        else
            EXPECT_TRUE(partMissing(0, PaintedRynJob::TAKE_OVER_SCOPE));
    }
    EXPECT_FALSE(manager->getTakeOverAllButton()->IsShown()) << "one ready job: its own button";
}

TEST_F(RynJobManagerTest, TheModelCodeAndWordListReachTheServiceAsUtf8InAnyLocale) {
    ASSERT_NO_FATAL_FAILURE(login());
    const std::filesystem::path locales = dir.path() / "locales";
    const bool turkish = katest::makeTurkishLocale(locales);
    struct Case {
        const char* name;
        const char* locale;
        bool available;
    };
    const Case cases[] = {
        {"the C locale", "C", true},
        {"the Turkish locale", "tr_TR.UTF-8", turkish},
    };
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (turkish)
        setenv("LOCPATH", locales.c_str(), 1);
    int uploaded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.available || !std::setlocale(LC_ALL, c.locale)) {
            ADD_FAILURE() << "the locale could not be made";
            continue;
        }
        const auto file = media(std::string("locale-") + std::to_string(uploaded) + ".wav", 2);
        upload({file});
        std::setlocale(LC_ALL, before.c_str());
        ++uploaded;
        ASSERT_EQ(fake->jobs().size(), static_cast<std::size_t>(uploaded));
        const auto job = fake->jobs().back();
        EXPECT_EQ(job.locale, kModel);
        ASSERT_TRUE(job.wordList.has_value());
        EXPECT_EQ(*job.wordList, kWordList);
    }
    std::setlocale(LC_ALL, before.c_str());
    unsetenv("LOCPATH");
}

TEST_F(RynJobManagerTest, TakingOverOneOrAllReadyJobs) {
    ASSERT_NO_FATAL_FAILURE(login());
    const auto one = jobAtFake("one.wav", "TRANSCRIPT_PROVIDED");
    ASSERT_TRUE(rowsShow({6}));
    EXPECT_FALSE(manager->getTakeOverAllButton()->IsShown());
    const auto two = jobAtFake("two.wav", "TRANSCRIPT_PROVIDED");
    ASSERT_TRUE(rowsShow({6, 6}));
    ASSERT_TRUE(katest::waitFor([this] { return manager->getTakeOverAllButton()->IsShown(); }));
    EXPECT_EQ(manager->getTakeOverAllButton()->getLabelText(),
              wxString::Format(uiText("RYN_TAKE_OVER_ALL"), 2));

    ASSERT_TRUE(katest::waitUntilDrawn(manager->getTakeOverAllButton()));
    katest::clickAt(sim, katest::centreOf(manager->getTakeOverAllButton()));
    ASSERT_TRUE(katest::waitFor([this] { return texts() == 2 && !manager->isBusy(); },
                                std::chrono::seconds(30)));
    const auto all = DocumentRegistry::getAllTexts(project);
    EXPECT_EQ(all[0]->getName(), u"one");
    EXPECT_EQ(all[1]->getName(), u"two");
    EXPECT_TRUE(rowsShow({7, 7}));
    EXPECT_TRUE(katest::waitFor([this] { return !manager->getTakeOverAllButton()->IsShown(); }));
    // Each take-over is one undo step.
    CommandRegistry::undo(project);
    EXPECT_EQ(texts(), 1u);
    CommandRegistry::undo(project);
    EXPECT_EQ(texts(), 0u);

    // One job again, through its row's button "take over again": each click makes another
    // text, named anew when the title is taken.
    const auto button = partShown(0, PaintedRynJob::TAKE_OVER_SCOPE);
    ASSERT_TRUE(button);
    ASSERT_NO_FATAL_FAILURE(clickAtRect(*button));
    ASSERT_TRUE(katest::waitFor([this] { return texts() == 1 && !manager->isBusy(); },
                                std::chrono::seconds(30)));
    EXPECT_EQ(DocumentRegistry::getAllTexts(project)[0]->getName(), u"one");
    ASSERT_NO_FATAL_FAILURE(clickAtRect(*button));
    ASSERT_TRUE(katest::waitFor([this] { return texts() == 2 && !manager->isBusy(); },
                                std::chrono::seconds(30)));
    const kastr second = DocumentRegistry::getAllTexts(project)[1]->getName();
    EXPECT_NE(second, u"one");
    EXPECT_EQ(one->getDeliveredTo(), Converter::kastr2str(second));

    // A double click is one click meant: its second click comes while the take-over runs (the
    // service holds the result) and is refused.
    kafake::FaultRule held;
    held.route = "jobResult";
    held.nth = 1;
    held.fault.delay = std::chrono::milliseconds(5000);
    fake->addFault(held);
    {
        katest::ClickCounter counter(manager->getCanvas());
        katest::clickAt(sim, katest::screenCentre(manager->getCanvas(), *button));
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        ASSERT_TRUE(katest::waitFor([&counter] { return counter.clicks > 0; }));
        katest::processEvents();
    }
    ASSERT_TRUE(katest::waitFor([this] { return !manager->isBusy(); }, std::chrono::seconds(30)));
    EXPECT_EQ(texts(), 3u);
}

TEST_F(RynJobManagerTest, TakeOverAllStopsAtTheFirstFailure) {
    ASSERT_NO_FATAL_FAILURE(login());
    const auto a = jobAtFake("a.wav", "TRANSCRIPT_PROVIDED");
    const auto b = jobAtFake("b.wav", "TRANSCRIPT_PROVIDED");
    const auto c = jobAtFake("c.wav", "TRANSCRIPT_PROVIDED");
    fake->setJobResult(b->getTechnicalId(), "this is no transcript");
    ASSERT_TRUE(rowsShow({6, 6, 6}));
    ASSERT_TRUE(katest::waitFor([this] {
        return manager->getTakeOverAllButton()->getLabelText() ==
               wxString::Format(uiText("RYN_TAKE_OVER_ALL"), 3);
    }));
    manager->transferReadyForDownloadJobs();
    ASSERT_TRUE(katest::waitFor([this] { return !manager->isBusy(); }, std::chrono::seconds(30)));
    katest::processEvents();
    EXPECT_EQ(texts(), 1u);
    EXPECT_EQ(a->getState(), RynJob::State::TRANSCRIPT_DELIVERED);
    EXPECT_EQ(b->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
    EXPECT_EQ(c->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
    EXPECT_TRUE(katest::waitFor([this] {
        return manager->getTakeOverAllButton()->IsShown() &&
               manager->getTakeOverAllButton()->getLabelText() ==
                   wxString::Format(uiText("RYN_TAKE_OVER_ALL"), 2);
    }));
}

TEST_F(RynJobManagerTest, TheDeleteBarAndButtonByState) {
    ASSERT_NO_FATAL_FAILURE(login());
    const char* statuses[] = {"JOB_QUEUED",           "JOB_IN_PROGRESS", "TRANSCRIPT_PROVIDED",
                              "TRANSCRIPT_DELIVERED", "JOB_CANCELED",    "JOB_ERROR"};
    int n = 0;
    for (const char* status : statuses)
        jobAtFake("job" + std::to_string(n++) + ".wav", status);
    ASSERT_TRUE(rowsShow({4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(katest::waitFor([this] { return manager->IsShownOnScreen(); }));
    struct Case {
        int index;
        bool bar;
        bool button;
    };
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, false},
                          {3, false, true},  {4, false, false}, {5, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(hover(c.index));
        katest::processEvents();
        EXPECT_EQ(barShownAt(c.index), c.bar);
        if (c.button)
            EXPECT_TRUE(partShown(c.index, PaintedRynJob::DELETE_SCOPE));
        else
            EXPECT_TRUE(partMissing(c.index, PaintedRynJob::DELETE_SCOPE));
    }

    // The delivered job's own delete button: the list is rebuilt and the later rows move up.
    const auto third = row(4)->getJob().lock();
    const auto button = partShown(3, PaintedRynJob::DELETE_SCOPE);
    ASSERT_TRUE(button);
    ASSERT_NO_FATAL_FAILURE(clickAtRect(*button));
    ASSERT_TRUE(rowsShow({4, 5, 6, 8, 9}));
    EXPECT_EQ(row(3)->getJob().lock(), third);
    EXPECT_EQ(row(3)->getJobEntity()->getBusinessId(), 3);

    // The failed job's delete bar.
    ASSERT_TRUE(hover(4));
    ASSERT_TRUE(katest::waitFor([&] { return barShownAt(4); }));
    ASSERT_NO_FATAL_FAILURE(clickBarDelete());
    EXPECT_TRUE(rowsShow({4, 5, 6, 8}));
}

// The service's answer to a deletion is awaited on a worker: the window goes on meanwhile, the
// job stays listed until the service has answered, and a second press sends nothing more.
TEST_F(RynJobManagerTest, ADeletionTheServiceHoldsLeavesTheWindowResponsive) {
    ASSERT_NO_FATAL_FAILURE(login());
    const auto job = jobAtFake("held.wav", "TRANSCRIPT_DELIVERED");
    ASSERT_TRUE(rowsShow({7}));
    ASSERT_TRUE(katest::waitFor([this] { return manager->IsShownOnScreen(); }));
    kafake::FaultRule held;
    held.route = "job";
    held.fault.delay = std::chrono::milliseconds(5000);
    fake->addFault(held);
    const auto deletions = [this] {
        int n = 0;
        for (const auto& request : fake->requests())
            n += request.method == "DELETE";
        return n;
    };
    ASSERT_TRUE(hover(0));
    katest::processEvents();
    const auto button = partShown(0, PaintedRynJob::DELETE_SCOPE);
    ASSERT_TRUE(button);
    ASSERT_NO_FATAL_FAILURE(clickAtRect(*button));
    EXPECT_TRUE(manager->isDeleting(job));
    bool loopRan = false;
    bool listedWhenItRan = false;
    wxTheApp->CallAfter([&] {
        loopRan = true;
        const auto listed = client->getJobList().getJobs();
        listedWhenItRan = std::find(listed.begin(), listed.end(), job) != listed.end();
    });
    ASSERT_TRUE(katest::waitFor([&] { return loopRan; }));
    EXPECT_TRUE(listedWhenItRan);
    manager->deleteJob(job);
    ASSERT_TRUE(rowsShow({}));
    EXPECT_FALSE(manager->isDeleting(job));
    EXPECT_EQ(deletions(), 1);
    const auto listed = client->getJobList().getJobs();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), job), listed.end());
}

// A creation the user cancelled while the service's answer was on its way, which the service
// made all the same: the next poll gives it a row in the upload state without progress, with the
// delete bar, whose deletion reaches the service; nothing of it is ever uploaded.
TEST_F(RynJobManagerTest, ACancelledCreationTheServiceMadeHasARowToDelete) {
    ASSERT_NO_FATAL_FAILURE(login());
    const auto path = media("cancelled.wav", 3);
    kafake::FaultRule held;
    held.route = "jobs";
    held.nth = 1;
    held.fault.delay = std::chrono::milliseconds(30000);
    fake->addFault(held);
    RynClient* owner = client.get();
    const std::shared_ptr<RynTask> task = client->startTask(
        "job creation",
        [owner, path](RynTask&) {
            owner->getUploads().createNewJobs({path.wstring()}, kModel, RynJobOptions(),
                                              std::string());
        },
        {}, false);
    ASSERT_TRUE(task);
    ASSERT_TRUE(katest::waitFor([this] { return fake->jobs().size() == 1; }));
    const std::string id = fake->jobs()[0].technicalId;
    task->cancel();
    ASSERT_TRUE(katest::waitFor([&] { return task->hasEnded(); }));
    fake->clearFaults();
    EXPECT_TRUE(rowsShow({}));

    // The timer's poll.
    client->getPolling().startBackgroundPoll();
    ASSERT_TRUE(rowsShow({3}));
    ASSERT_TRUE(katest::waitFor([this] { return manager->IsShownOnScreen(); }));
    const wxString tag = row(0)->getJobEntity()->getTag();
    EXPECT_EQ(tag.Find('%'), wxNOT_FOUND) << tag.utf8_string();
    ASSERT_TRUE(hover(0));
    ASSERT_TRUE(katest::waitFor([&] { return barShownAt(0); }));
    ASSERT_NO_FATAL_FAILURE(clickBarDelete());
    ASSERT_TRUE(rowsShow({}));
    ASSERT_TRUE(katest::waitFor([&] {
        const auto atFake = fake->job(id);
        return atFake && atFake->deleted;
    }));
    for (const char* route : {"jobUpload", "jobNextChunk", "jobChunk", "jobFinish"})
        EXPECT_TRUE(requestsOf("GET", route).empty() && requestsOf("POST", route).empty()) << route;
}

TEST_F(RynJobManagerTest, DeletingAnUploadingJobStopsItsUpload) {
    ASSERT_NO_FATAL_FAILURE(login());
    kafake::JobHooks hooks;
    hooks.chunkSize = 8 * 1024;
    fake->setJobHooks(hooks);
    kafake::FaultRule slow;
    slow.route = "jobChunk";
    slow.fault.delay = std::chrono::milliseconds(200);
    fake->addFault(slow);
    const auto file = media("long.wav", 20);
    ASSERT_NO_FATAL_FAILURE(upload({file}));
    ASSERT_TRUE(katest::waitFor([this] {
        const auto job = row(0) ? row(0)->getJob().lock() : nullptr;
        return job && job->getState() == RynJob::State::IN_UPLOAD && job->getProgressPercent() > 0;
    }));
    const auto job = row(0)->getJob().lock();
    const std::filesystem::path record = client->getJobStore().getJobFilePath(*job);
    ASSERT_TRUE(hover(0));
    ASSERT_TRUE(katest::waitFor([&] { return barShownAt(0); }));
    ASSERT_NO_FATAL_FAILURE(clickBarDelete());
    ASSERT_TRUE(katest::waitFor([this] { return manager->getRows().empty(); }));
    EXPECT_TRUE(client->getJobList().getJobs().empty());
    const auto deletes = requestsOf("DELETE", "");
    ASSERT_EQ(deletes.size(), 1u);
    // Time for a chunk that would still go out.
    katest::processEvents();
    for (const auto& chunk : requestsOf("POST", "jobChunk"))
        EXPECT_LT(chunk.sequence, deletes.front().sequence);
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(RynJobManagerTest, ARefusedChunkIsToldOnceAndTheNextLoginResumesTheUpload) {
    ASSERT_NO_FATAL_FAILURE(login());
    kafake::JobHooks hooks;
    hooks.chunkSize = 8 * 1024;
    fake->setJobHooks(hooks);
    kafake::FaultRule refused;
    refused.route = "jobChunk";
    refused.fault.status = 500;
    fake->addFault(refused);
    const auto file = media("refused.wav", 3);
    ASSERT_NO_FATAL_FAILURE(upload({file}));
    ASSERT_TRUE(
        katest::waitFor([this] { return !boxes->texts.empty(); }, std::chrono::seconds(60)));
    katest::processEvents();
    EXPECT_EQ(boxes->texts.size(), 1u);
    const auto job = row(0)->getJob().lock();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->getState(), RynJob::State::IN_UPLOAD);
    ASSERT_TRUE(hover(0));
    EXPECT_TRUE(katest::waitFor([this] { return barShownAt(0); }));

    // The service takes chunks again; the next login goes on with the upload.
    fake->clearFaults();
    client->logout();
    ASSERT_NO_FATAL_FAILURE(login());
    const std::string id = job->getTechnicalId();
    EXPECT_TRUE(katest::waitFor(
        [this, id] {
            for (const auto& at : fake->jobs())
                if (at.technicalId == id)
                    return at.status != "JOB_IN_UPLOAD";
            return false;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(boxes->texts.size(), 1u);
}

TEST_F(RynJobManagerTest, TheServiceErrorsAreShownOnce) {
    ASSERT_NO_FATAL_FAILURE(login());
    boxes->texts.clear();
    struct Case {
        const char* name;
        RynEvent event;
        std::vector<const char*> recorded;
        const char* shown;
        bool laterSlotsRun;
    };
    const Case cases[] = {
        {"creation failed", RynEvent::CREATE_JOB_FAILED, {"first", "second"}, "first", true},
        {"media vanished", RynEvent::MEDIA_VANISHED, {"first", "second"}, "second", false},
        {"upload failed", RynEvent::UPLOAD_JOB_FAILED, {"refused"}, "refused", true},
        {"nothing recorded", RynEvent::CREATE_JOB_FAILED, {}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->texts.clear();
        RynJobManagerEventCounter later(*client, c.event);
        for (const char* title : c.recorded)
            client->addError(c.event,
                             KaRestError(-1, Converter::str2kastr(title), u"the message", kastr()));
        if (c.recorded.empty())
            client->notify(c.event);
        ASSERT_TRUE(katest::waitFor([&] { return later.count > 0 || !c.laterSlotsRun; }));
        if (c.shown) {
            ASSERT_TRUE(katest::waitFor([&] { return !boxes->texts.empty(); }));
            katest::processEvents();
            EXPECT_EQ(boxes->texts.size(), 1u);
            EXPECT_EQ(boxes->texts.front(), wxString::FromUTF8(c.shown));
        } else {
            katest::processEvents();
            EXPECT_TRUE(boxes->texts.empty());
        }
        EXPECT_EQ(later.count > 0, c.laterSlotsRun);
    }
}

TEST_F(RynJobManagerTest, AJobDeletedAtTheServiceBeforeTheClickChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(login());
    const auto first = jobAtFake("a.wav", "TRANSCRIPT_PROVIDED");
    const auto second = jobAtFake("b.wav", "TRANSCRIPT_PROVIDED");
    ASSERT_TRUE(rowsShow({6, 6}));
    // The service forgets the first job; the client's list still has it.
    client->getUploads().deleteJobFromKaRec(first,
                                            client->doLogin(true, RequestContextType::USER_ACTION));
    const auto button = partShown(0, PaintedRynJob::TAKE_OVER_SCOPE);
    ASSERT_TRUE(button);
    ASSERT_NO_FATAL_FAILURE(clickAtRect(*button));
    ASSERT_TRUE(katest::waitFor([this] { return !manager->isBusy(); }));
    katest::processEvents();
    EXPECT_EQ(texts(), 0u);
    EXPECT_EQ(first->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
    EXPECT_EQ(second->getState(), RynJob::State::TRANSCRIPT_PROVIDED);
    EXPECT_TRUE(rowsShow({6, 6}));
}

TEST_F(RynJobManagerTest, APanelDestroyedHearsNoMoreEvents) {
    ASSERT_NO_FATAL_FAILURE(login());
    jobAtFake("a.wav", "TRANSCRIPT_PROVIDED");
    ASSERT_TRUE(rowsShow({6}));
    manager->Destroy();
    manager = nullptr;
    katest::processEvents();
    boxes->texts.clear();
    const RynEvent events[] = {
        RynEvent::LOGGED_IN,         RynEvent::LOGGED_OUT,        RynEvent::MEDIA_VANISHED,
        RynEvent::CREATE_JOB_FAILED, RynEvent::UPLOAD_JOB_FAILED, RynEvent::BULK_CREATED,
        RynEvent::JOB_DELETED,       RynEvent::JOB_VANISHED,      RynEvent::JOB_STATE_CHANGED};
    RynJobManagerEventCounter last(*client, RynEvent::JOB_STATE_CHANGED);
    for (RynEvent event : events) {
        client->addError(event, KaRestError(-1, u"title", u"message", kastr()));
        client->notify(event);
    }
    ASSERT_TRUE(katest::waitFor([&] { return last.count > 0; }));
    katest::processEvents();
    EXPECT_TRUE(boxes->texts.empty());
}

TEST_F(RynJobManagerTest, ABurstOfEventsAndBadJobRecords) {
    ASSERT_NO_FATAL_FAILURE(login());
    jobAtFake("a.wav", "TRANSCRIPT_PROVIDED");
    // Records the service never sent: an unknown state, no path, a very long path and one with
    // letters outside ASCII, an end that does not parse.
    struct Case {
        std::wstring path;
        int state;
        std::string end;
    };
    const Case cases[] = {
        {L"", 3, ""},
        {L"/media/" + std::wstring(4000, L'x') + L".wav", 5, "not a time"},
        {L"/media/\u00c4rztin \u011f\u0131.wav", 42, ""},
    };
    for (const Case& c : cases) {
        auto job = std::make_shared<RynJob>();
        job->setFilePath(c.path);
        job->setState(static_cast<RynJob::State>(c.state));
        job->setIsoFinishedAroundDateTime(c.end);
        client->getJobList().addJob(job);
    }
    RynJobManagerEventCounter changed(*client, RynEvent::JOB_STATE_CHANGED);
    client->notify(RynEvent::BULK_CREATED);
    for (int i = 0; i < 1000; ++i)
        client->notify(RynEvent::JOB_STATE_CHANGED);
    ASSERT_TRUE(katest::waitFor([&] { return changed.count >= 1000; }));
    ASSERT_TRUE(rowsShow({6, 3, 5, 42}));
    EXPECT_TRUE(row(2)->getJobEntity()->getFileToolTip().empty());
    EXPECT_EQ(row(3)->getJobEntity()->getLabel(), wxString(L"\u00c4rztin \u011f\u0131.wav"));
}

// While the service holds the request of the upload that a login resumes (longer than the
// request's attempt), the panel builds the rows of the listed jobs, shows "Take over all" for
// the two ready ones and shows the hover bar under the real pointer: none of its reads of the
// job list waits for the held request, and neither does the logout.
TEST_F(RynJobManagerTest, AHeldResumedUploadNeverHoldsThePanel) {
    ASSERT_NO_FATAL_FAILURE(login());
    jobAtFake("a.wav", "TRANSCRIPT_PROVIDED");
    jobAtFake("b.wav", "TRANSCRIPT_PROVIDED");
    // An upload that the logout stops half way: the next login resumes it.
    kafake::JobHooks hooks;
    hooks.chunkSize = 8 * 1024;
    fake->setJobHooks(hooks);
    kafake::FaultRule slow;
    slow.route = "jobChunk";
    slow.fault.delay = std::chrono::milliseconds(150);
    fake->addFault(slow);
    ASSERT_NO_FATAL_FAILURE(upload({media("long.wav", 20)}));
    ASSERT_TRUE(katest::waitFor([this] { return requestsOf("POST", "jobChunk").size() >= 2; },
                                std::chrono::seconds(30)));
    client->logout();
    fake->clearFaults();
    ASSERT_TRUE(rowsShow({}));

    // The resumed upload's login asks for the user after the login's job list; the fake holds
    // every such request 30 s, longer than the client's attempt (20 s). Each check below is made
    // while the first held request's attempt still runs: nothing has waited for its end.
    kafake::FaultRule held;
    held.route = "myuser";
    held.fault.delay = std::chrono::milliseconds(30000);
    fake->addFaultAfter("jobs", held);
    const std::size_t recorded = fake->requests().size();
    const auto firstHeld = [&]() -> std::optional<kafake::Clock::time_point> {
        const auto requests = fake->requests();
        const auto first =
            std::find_if(requests.begin() + static_cast<std::ptrdiff_t>(recorded), requests.end(),
                         [](const auto& r) { return r.faulted && r.route == "myuser"; });
        if (first == requests.end())
            return std::nullopt;
        return first->time;
    };
    const auto withinTheHeldAttempt = [&] {
        return kafake::Clock::now() < *firstHeld() + std::chrono::seconds(20);
    };
    ASSERT_TRUE(
        client->startLogin(Credentials(kRynJobManagerEmail, SecretValue(kRynJobManagerPassword))));
    ASSERT_TRUE(katest::waitFor([&] { return firstHeld().has_value(); }));

    // The rows of the three listed jobs (two ready, one in upload).
    ASSERT_TRUE(katest::waitFor([this] {
        int ready = 0;
        int uploading = 0;
        for (const auto& [index, painted] : manager->getRows()) {
            const auto job = painted->getJob().lock();
            ready += job && job->getState() == RynJob::State::TRANSCRIPT_PROVIDED;
            uploading += job && job->getState() == RynJob::State::IN_UPLOAD;
        }
        return manager->getRows().size() == 3 && ready == 2 && uploading == 1;
    }));
    EXPECT_TRUE(katest::waitFor([this] {
        return manager->getTakeOverAllButton()->IsShownOnScreen() &&
               manager->getTakeOverAllButton()->getLabelText() ==
                   RynJobManager::getTakeOverAllButtonLabel(2);
    }));
    // The panel as the display shows it, then with the delete bar of the uploading job's row
    // under the pointer.
    int uploading = -1;
    for (const auto& [index, painted] : manager->getRows())
        if (const auto job = painted->getJob().lock();
            job && job->getState() == RynJob::State::IN_UPLOAD)
            uploading = index;
    KaCanvas* canvas = manager->getCanvas();
    sim.MouseMove(canvas->GetScreenRect().GetBottomRight() + wxPoint(20, 20));
    ASSERT_TRUE(katest::waitFor([&] { return !barShownAt(uploading); }));
    katest::processEvents();
    const wxImage plain = katest::screenImage(canvas);
    ASSERT_TRUE(hover(uploading));
    EXPECT_TRUE(katest::waitFor([&] {
        return barShownAt(uploading) &&
               katest::differingPixelCount(katest::screenImage(canvas), plain) > 0;
    })) << "the delete bar does not show on the display";
    EXPECT_TRUE(withinTheHeldAttempt()) << "the panel waited for the held request";

    client->logout();
    EXPECT_TRUE(withinTheHeldAttempt()) << "the logout waited for the held request";
    EXPECT_TRUE(rowsShow({}));
    fake->clearFaults();
}

TEST_F(RynJobManagerTest, AScreenshotOfThePanel) {
    ASSERT_NO_FATAL_FAILURE(login());
    struct Fixture {
        std::wstring path;
        RynJob::State state;
        std::uint32_t percent;
        std::string end;
    };
    const Fixture jobs[] = {
        {L"/media/Interview 1.wav", RynJob::State::IN_UPLOAD, 42, ""},
        {L"/media/Interview 2.wav", RynJob::State::IN_PROGRESS, 0, "2024-05-01T15:00:00"},
        {L"/media/Interview 3.wav", RynJob::State::TRANSCRIPT_PROVIDED, 0, ""},
        {L"/media/Interview 4.wav", RynJob::State::TRANSCRIPT_DELIVERED, 0, ""},
        {L"/media/Interview 5.wav", RynJob::State::ERROR, 0, ""},
    };
    const wchar_t* texts[] = {L"In upload", L"In progress", L"Provided", L"Delivered", L"Error"};
    int i = 0;
    for (const Fixture& f : jobs) {
        auto job = std::make_shared<RynJob>();
        job->setFilePath(f.path);
        job->setState(f.state);
        job->setStateText(texts[i++]);
        job->setProgressPercent(f.percent);
        job->setIsoFinishedAroundDateTime(f.end);
        client->getJobList().addJob(job);
    }
    client->notify(RynEvent::BULK_CREATED);
    ASSERT_TRUE(rowsShow({3, 5, 6, 7, 9}));
    katest::processEvents();
    katest::saveScreenshot(frame, "job_panel_states");
    EXPECT_TRUE(std::filesystem::exists(katest::artifactDir() / "job_panel_states.png"));
}

} // namespace
