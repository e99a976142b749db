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
    // The toolkit's messages go to standard error, as the program's do until its log file
    // exists: a message box at the end would wait for a click that never comes. The toolkit's
    // clean-up deletes that target first; a message logged after it must not make the toolkit
    // create its window target then, whose message box would run the idle handlers of an
    // application already torn down.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::DontCreateOnDemand();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
