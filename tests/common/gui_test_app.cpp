#include "common/gui_test_app.h"

#include "common/test_env.h"
#include "common/test_paths.h"

#include "gui/GlobalEventFilter.h"
#include "utils/SafeCallAfter.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace katest {

namespace {

int assertsSeen = 0;
int expectAsserts = 0;

void onToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    ++assertsSeen;
    if (expectAsserts > 0)
        return;
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assert in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << msg.utf8_string();
}

/// The application object of GUI tests: no main window; the tests create their own frames.
/// Every event passes the program's event filter first, as in the program: global catchers
/// (bars, buttons and splitters see wheel, release and motion events through them), the lock
/// gate, hotkeys and the drag clipboard.
class KaTestApp : public wxApp {
public:
    bool OnInit() override {
        // Log lines go to standard error, never into message boxes that would block a test.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers(); // screenshots are saved as PNG
        return true;
    }
    int FilterEvent(wxEvent& event) override { return filter.filterEvent(event); }
    bool OnExceptionInMainLoop() override {
        return exceptionHandler ? exceptionHandler() : wxApp::OnExceptionInMainLoop();
    }

    GlobalEventFilter filter;
    std::function<bool()> exceptionHandler;
};

} // namespace

int runGuiTests(int argc, char** argv, bool assignedDisplay) {
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new KaTestApp);
    if (!wxEntryStart(argc, argv)) {
        if (assignedDisplay) {
            std::printf("The toolkit could not be started on the assigned display %s.\n",
                        std::getenv("DISPLAY"));
            return 1;
        }
        // Without a display the GUI tests cannot run: they are skipped, not failed (ctest
        // reports a test whose output holds gtest's skip marker as skipped).
        std::printf("[  SKIPPED ] The toolkit could not be started (no display): the GUI tests "
                    "are skipped.\n");
        return 0;
    }
    int result = 2;
    if (wxTheApp->CallOnInit()) {
        wxSetAssertHandler(&onToolkitAssert);
        settleToolkitLog();
        // An active (not running) loop makes Yield, queued events and CallAfter work while the
        // tests drive the toolkit from the outside.
        {
            std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
            wxEventLoopActivator activate(loop.get());
            CallAfterDispatcher::start(*wxTheApp);
            result = RUN_ALL_TESTS();
            CallAfterDispatcher::stop();
            wxTheApp->ProcessPendingEvents();
        }
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}

void processEvents() {
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxTheApp->ProcessIdle();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        processEvents();
        if (condition())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return condition();
        // Block in the toolkit's loop until an event arrives (input, a timer, a paint, work
        // posted from another thread wakes it), at most a short slice: some conditions change
        // without an event reaching this process (the pointer's position on the display).
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            loop->DispatchTimeout(static_cast<unsigned long>(std::clamp<long long>(left, 1, 10)));
        }
    }
}

bool waitForIdle(std::chrono::milliseconds timeout) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) {
        processEvents();
        return true;
    }
    // Longer than a frame of the display (the toolkit draws what was asked at the next frame).
    constexpr unsigned long QUIET_MS = 25;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        processEvents();
        // A slice that ran out with nothing dispatched, and nothing became due meanwhile (a
        // source that became ready as the slice ended waits behind it).
        if (loop->DispatchTimeout(QUIET_MS) == -1 && !loop->Pending() &&
            !wxTheApp->HasPendingEvents()) {
            if (++quiet == 2) {
                processEvents();
                return true;
            }
        } else {
            quiet = 0;
        }
    }
    return false;
}

bool showAndWait(wxWindow* window) {
    window->Show();
    window->Raise();
    return waitFor([window] {
        const wxSize size = window->GetClientSize();
        return window->IsShownOnScreen() && size.x > 1 && size.y > 1;
    });
}

std::filesystem::path artifactDir() {
    std::filesystem::path dir(KA_TEST_ARTIFACT_DIR);
    std::filesystem::create_directories(dir);
    return dir;
}

GlobalEventFilter& eventFilter() {
    return static_cast<KaTestApp*>(wxTheApp)->filter;
}

void setExceptionInMainLoopHandler(std::function<bool()> handler) {
    static_cast<KaTestApp*>(wxTheApp)->exceptionHandler = std::move(handler);
}

int assertCount() {
    return assertsSeen;
}

ExpectToolkitAsserts::ExpectToolkitAsserts() {
    ++expectAsserts;
}
ExpectToolkitAsserts::~ExpectToolkitAsserts() {
    --expectAsserts;
}

LogCapture::LogCapture() {
    previous = wxLog::SetActiveTarget(this);
}

LogCapture::~LogCapture() {
    wxLog::SetActiveTarget(previous);
}

bool LogCapture::contains(const std::string& text, int level) const {
    for (const Entry& e : lines)
        if (e.text.find(text) != std::string::npos &&
            (level < 0 || e.level == static_cast<wxLogLevel>(level)))
            return true;
    return false;
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    lines.push_back({level, msg.utf8_string()});
}

} // namespace katest
