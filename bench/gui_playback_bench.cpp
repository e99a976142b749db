// Correction mode and play/pause while typing in a real editor with a headless player, over an
// automatic transcript of 30,000 words and 3,000 timestamps (its word times computed by the
// controller's worker first).
// - One highlight step, as on every position event of the player, at the middle of the text:
//   finding the current word, the spans, and the two highlight calls (which only mark the editor
//   for repainting). The list is read in place: only the GUI thread replaces it. Yardstick in the
//   same run: the worker's whole `Text::getWordTimes` of the text. Targets: at most 1 % of the
//   yardstick and under 1 ms.
// - The typing slots per keystroke (pause the player, restart the resume timer). Yardstick in
//   the same run: a bare slot call followed by a `wxTimer::StartOnce`. Target: at most 2 times
//   the yardstick.
#include "analysis/SingleFilter.h"
#include "commands/CommandRegistry.h"
#include "controllers/AutoPlayPauseController.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "media/MPVPlayer.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr int WORDS = 30000;
constexpr int TIMESTAMPS = 3000;

using Clock = std::chrono::steady_clock;

template <typename F> bool waitUntil(F condition) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!condition() && Clock::now() < end)
        wxTheApp->Yield(true);
    return condition();
}

/// The project, the transcript, the editor and the player, and the controller with the word
/// times computed.
struct PlaybackWindow {
    std::unique_ptr<PreferenceManager> prefs;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    wxFrame* frame = nullptr;
    Editor* editor = nullptr;
    MediaPlayer* player = nullptr;
    SingleFilter filter;
    std::unique_ptr<AutoPlayPauseController> controller;

    PlaybackWindow() {
        CommandRegistry::installProjectHooks();
        // The worker's result comes back through the call-after queue of the application.
        CallAfterDispatcher::start(*wxTheApp);
        MPVPlayer::setHeadlessOutput(true);
        prefs = std::make_unique<PreferenceManager>(
            wxString::FromUTF8((TempFolder::get() / "playback-bench.pref").string()));
        mainPrefs = prefs.get();
        mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, true);
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->setMode(TRANSCRIPTION);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        kastr content;
        Text::TimestampList stamps;
        for (int i = 0; i < WORDS; ++i) {
            if (i % (WORDS / TIMESTAMPS) == 0) {
                stamps.emplace_back(int(content.size()), Timestamp(long(i) * 400));
                content += TS_CHAR;
            }
            content += i % 3 == 0 ? u"spoken " : u"word ";
        }
        text = DocumentRegistry::createText(u"bench", content, {0}, project);
        DocumentRegistry::insert(text, -1, project, false);
        text->getTimestampsRef() = stamps;

        frame = new wxFrame(nullptr, wxID_ANY, "playback", wxPoint(0, 0), wxSize(1280, 800));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        editor = new Editor(frame, 372);
        sizer->Add(editor, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        waitUntil([&] { return frame->IsShownOnScreen(); });
        editor->addText(text);
        editor->renderAll(false, kastr());
        player = MediaPlayer::create(frame, "PlaybackBenchPlayer");
        controller = std::make_unique<AutoPlayPauseController>();
        controller->setEditor(editor);
        controller->setMediaPlayer(player);
        controller->setFilter(&filter);
        FilterData data;
        data.setTexts(std::vector<std::shared_ptr<Text>>{text});
        filter.setData(data);
        if (!waitUntil([&] { return !controller->getWordTimes().empty(); }))
            throw std::runtime_error("the word times did not come back");
    }
};

PlaybackWindow& window() {
    static PlaybackWindow* shared = new PlaybackWindow;
    return *shared;
}

void BM_HighlightStep(benchmark::State& state) {
    PlaybackWindow& w = window();
    // The middle word's time: the walk to the current word covers half of the list.
    const long middle = long(WORDS / 2) * 400;
    for (auto _ : state)
        w.controller->highlightAt(middle, false);
    state.counters["words"] = double(w.controller->getWordTimes().size());
    state.counters["highlight_end"] =
        double(w.editor->getState().highlightRange.getEnd()); // the step really highlighted
}
BENCHMARK(BM_HighlightStep)->Unit(benchmark::kMicrosecond);

void BM_WordTimesYardstick(benchmark::State& state) {
    PlaybackWindow& w = window();
    const kastr content = w.text->getContent();
    const Text::TimestampList stamps = w.text->getTimestamps();
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::getWordTimes(0, 0, content, stamps));
}
BENCHMARK(BM_WordTimesYardstick)->Unit(benchmark::kMicrosecond);

void BM_TypingSlots(benchmark::State& state) {
    PlaybackWindow& w = window();
    EditorActionSlotData data{w.editor};
    for (auto _ : state)
        benchmark::DoNotOptimize(w.controller->onEditorAction(data));
    state.counters["resume_pending"] = w.controller->isResumePending() ? 1 : 0;
}
BENCHMARK(BM_TypingSlots)->Unit(benchmark::kMicrosecond);

/// A slot that does nothing but restart a one-shot timer.
struct BareSlot {
    wxTimer timer;
    SlotResult slot(EditorActionSlotData) {
        timer.StartOnce(2000);
        return SlotResult::NEXT_SLOT;
    }
};

void BM_TypingSlotsYardstick(benchmark::State& state) {
    PlaybackWindow& w = window();
    BareSlot bare;
    EditorActionSlotData data{w.editor};
    SlotResult (BareSlot::*slot)(EditorActionSlotData) = &BareSlot::slot;
    for (auto _ : state)
        benchmark::DoNotOptimize((bare.*slot)(data));
    bare.timer.Stop();
}
BENCHMARK(BM_TypingSlotsYardstick)->Unit(benchmark::kMicrosecond);

} // namespace
