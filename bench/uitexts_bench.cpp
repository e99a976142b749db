// The language step of a start and the numbers shown to users.
//
// BM_LanguageStep/<language>: the whole step as a start runs it (the English table built and
// laid in, the chosen table over it, the toolkit locale made where the system has the language,
// the C library's categories put back) against BM_EnglishTableAlone, the English table built and
// laid in alone. Target: at most 2.5 times the yardstick.
// BM_FormatDecimal against BM_ToolkitNumberFormatter: 100,000 values with two decimals in the
// language's notation against the toolkit's formatter with the same precision and style.
// Target: at most 1 times.
#include "prefs/Inits.h"
#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/DisplayFormats.h"
#include "utils/PrefIds.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/numformatter.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const char* const kLanguages[] = {"en", "de", "fr", "tr", "pt", "es"};

struct Toolkit {
    Toolkit() {
        wxInitialize();
        wxLog::EnableLogging(false);
        registerUiTextTables();
        mainPrefs = new PreferenceManager("bench");
    }
};

void toolkit() {
    static Toolkit once;
}

void BM_LanguageStep(benchmark::State& state) {
    toolkit();
    preferenceMap choice;
    choice[PREFID_LANGUAGE] = kLanguages[state.range(0)];
    mainPrefs->SetPreferences(choice);
    state.SetLabel(kLanguages[state.range(0)]);
    for (auto _ : state) {
        auto table = std::make_unique<PreferenceManager>("lang");
        languagePrefs = table.get();
        Inits::setLanguage();
        benchmark::DoNotOptimize(languagePrefs->GetPref("NEW_PROJECT"));
        languagePrefs = nullptr;
    }
}
BENCHMARK(BM_LanguageStep)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_EnglishTableAlone(benchmark::State& state) {
    toolkit();
    for (auto _ : state) {
        auto table = std::make_unique<PreferenceManager>("lang");
        table->SetPreferences(LanguageTables::buildOverlay("en"));
        benchmark::DoNotOptimize(table->GetPref("NEW_PROJECT"));
    }
}
BENCHMARK(BM_EnglishTableAlone)->Unit(benchmark::kMillisecond);

std::vector<double> values() {
    std::vector<double> out;
    out.reserve(100'000);
    for (int i = 0; i < 100'000; ++i)
        out.push_back(i * 0.37 + (i % 7) / 3.0);
    return out;
}

void BM_FormatDecimal(benchmark::State& state) {
    toolkit();
    const std::vector<double> numbers = values();
    for (auto _ : state)
        for (double v : numbers)
            benchmark::DoNotOptimize(DisplayFormats::formatDecimal(v, 2, "de"));
}
BENCHMARK(BM_FormatDecimal)->Unit(benchmark::kMillisecond);

void BM_ToolkitNumberFormatter(benchmark::State& state) {
    toolkit();
    const std::vector<double> numbers = values();
    for (auto _ : state)
        for (double v : numbers)
            benchmark::DoNotOptimize(
                wxNumberFormatter::ToString(v, 2, wxNumberFormatter::Style_NoTrailingZeroes));
}
BENCHMARK(BM_ToolkitNumberFormatter)->Unit(benchmark::kMillisecond);

} // namespace
