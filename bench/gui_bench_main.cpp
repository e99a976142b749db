// Shared main of the GUI benchmarks that need a running toolkit but no application of their
// own: starts the toolkit (a display is needed: run them under xvfb-run), then the benchmarks.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    // The toolkit's messages go to standard error: a message box at the end would wait for a
    // click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
