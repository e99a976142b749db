// Shared main of the benchmarks of painted rows that run without a display: starts the
// toolkit's base, makes projects without command stacks, loads the English texts and measures
// text with the fixed-width measurer (7 pixels a character, 14 a line), then runs the
// benchmarks.
#include "data/ProjectRegistry.h"
#include "gui/TextMeasurer.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk())
        return 2;
    ProjectRegistry::installWithoutCommandStacks();
    registerUiTextTables();
    Inits::setLanguage();
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
