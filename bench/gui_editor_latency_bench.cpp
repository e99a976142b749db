// Keystroke to painted frame in the editor window over a long transcript: 600,000 units with
// 30,000 codings in a 1280 x 800 window, the caret at the middle, 500 characters injected one at
// a time as character events.
// - Per keystroke, the GUI thread's time from the character event to the end of the paint that
//   shows the character: the character handler, the write buffer's commit (the tick's work, run
//   at once instead of waiting for the 50 ms tick), the model's follow-up and one paint of the
//   visible part into a memory device context (what the paint event draws).
// - Yardstick in the same run: the same keystroke through the core alone (the insert command
//   with the model's follow-up) plus one paint of the visible part.
// Counters: median, p95, p99 and max of both (ms), the ratio of the p95s, the first fill
// (setData and the full layout, ms) and the median wait of a character for the real tick (ms,
// reported apart: the design's wait, not part of the keystroke's work).
//
// A second series on the same fixture, in transcription with the text's media in the player:
// Return with timestamps at the paragraph's end and start and a speaker change, from the key's
// character event to the end of the paint. Yardstick in the same run: the same commands (blank,
// timestamp, paragraph break, the speaker change in its context, timestamp, blank) executed
// without the editor, plus one paint of the visible part.
//
// A third series, typing while playing: the text view (its editor, player and media bar) over a
// transcript of 160,000 units whose media is the two-hour speech MP3 (null audio output, which
// plays in real time), in the transcription mode. Per keystroke, the character event is queued
// behind whatever the GUI thread has to do (the player's position notices, the bar's and the
// waveform's paints, let in for 20 ms before each key), and the time runs from queueing it to
// the end of the paint that shows it. Yardstick in the same run, in alternating blocks: the
// same keystrokes with the player stopped and the waveform hidden.
//
// The opening of the three-hour transcript: the time to the first visible text (below).
//
// The real path, over the same fixture and over 160,000 units (a three-hour transcript): key
// presses and wheel steps sent to the display through XTest on a connection of their own, as a
// user's reach the program. Each is timed from its event's arrival at the toolkit (the first
// key-down or wheel event of the editor) to the end of the toolkit's dispatch that ran the
// editor's paint event after the change, then a round trip to the display server (the pixels
// are there). Series: a keystroke, Backspace, Return in transcription with timestamps and a
// speaker change, one wheel step down. A typed character waits in the write buffer for the
// 50 ms tick: the tick's work is run as soon as the character is buffered (its wait is the
// first series' tick_wait counter). Counters: median, p95, p99 and max of the whole path and of
// the paint event's own share (from its arrival to the dispatch's end, ms). The inputs come
// 50 ms apart, a fast typist's pace: the toolkit paints at most once a frame. The same real
// path for typing while playing, in the text view over 160,000 units with its media playing,
// beside the same keys with the player stopped. The real path also reports the memory of the
// token images the editor keeps between paints at the end (kept_kb), that of the visible
// blocks' images (visible_images_kb) and the largest ratio of the two seen before an input (after
// the idle time between inputs).
#include "GuiBenchSupport.h"
#include "TestMedia.h"
#include "TranscriptFixture.h"
#include "analysis/SingleFilter.h"
#include "commands/AssignPersonCommand.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/TimestampCommand.h"
#include "commands/UndoContexts.h"
#include "common/focused_window.h"
#include "data/PersonRegistry.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "gui/DrawingSupport.h"
#include "gui/GlobalEventFilter.h"
#include "gui/ScrollBarSupport.h"
#include "input/HotkeyManager.h"
#include "media/MPVPlayer.h"
#include "mediagui/MediaBar.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/TempFolder.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"
#include "views/ViewSelectorViewAreaController.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The display's own input and the toolkit's connection to it (defined at the end of the file,
// away from the X headers' macros).
namespace xinput {
/// A connection of its own to the display, or null.
void* open();
void close(void* display);
/// Moves the pointer to the screen point.
void pointTo(void* display, int x, int y);
/// Presses and releases the key of the keysym name ("a", "BackSpace").
void key(void* display, const char* keysym);
/// Presses and releases the pointer button (5: the wheel one step down).
void button(void* display, int button);
/// A round trip on the toolkit's own connection: the server has drawn what it was sent.
void syncToolkit();
} // namespace xinput

namespace {

constexpr int LENGTH = 600000;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int KEYSTROKES = 500;
constexpr int TICK_WAITS = 20;
/// The middle of the text, inside a word: the exact middle opens a paragraph, where the caret
/// stands on its speaker label and typing is refused.
constexpr int CARET = LENGTH / 2 + 7;

using namespace guibench;

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = LENGTH / 400;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = 30000;
    s.codes = 100;
    s.comments = 500;
    s.italic = true;
    return s;
}

wxKeyEvent characterEvent(Editor* editor, wxChar c) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = static_cast<int>(c);
    event.m_uniChar = c;
    event.SetEventObject(editor);
    event.SetId(editor->GetId());
    return event;
}

void BM_KeystrokeToFrame(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    TranscriptFixture fixture(shape());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* editor = new Editor(frame, wxID_ANY);
    editor->setEditorStyle(0x434);
    sizer->Add(editor, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    const auto fillStart = Clock::now();
    editor->setData({DocRange(fixture.text, Range(0, 0))});
    editor->renderAll(false, kastr());
    const double firstFill = millis(Clock::now() - fillStart);
    editor->activate(true);

    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    std::vector<double> typed;
    std::vector<double> yardstick;
    std::vector<double> waits;

    for (auto _ : state) {
        editor->setCaretPositionAndScroll(CARET, fixture.text, 2);
        paint(*editor, dc); // the token images of the view, made once as after any scroll
        const int lengthBefore = fixture.text->getContentLength();
        // Interleaved, so that both see the same text and the same length of history.
        for (int i = 0; i < KEYSTROKES; ++i) {
            const wxChar c = i % 6 == 5 ? wxChar(' ') : wxChar('a' + i % 23);
            wxKeyEvent event = characterEvent(editor, c);
            auto start = Clock::now();
            editor->ProcessWindowEvent(event);
            editor->writeBuffer();
            paint(*editor, dc);
            typed.push_back(millis(Clock::now() - start));

            const int position = editor->getCaretLocation()->position;
            start = Clock::now();
            Command::execute(DocumentCommand::createInsertTextCommand(fixture.text, position,
                                                                      kastr(1, kachar(c)), {}));
            paint(*editor, dc);
            yardstick.push_back(millis(Clock::now() - start));
        }
        // Both roads inserted every character.
        state.counters["inserted"] = fixture.text->getContentLength() - lengthBefore;
        editor->setCaretPositionAndScroll(CARET, fixture.text, 2);
        for (int i = 0; i < TICK_WAITS; ++i) {
            wxKeyEvent event = characterEvent(editor, 'x');
            const auto start = Clock::now();
            editor->ProcessWindowEvent(event);
            waitUntil([&] { return editor->getModel().getTypingBuffer().empty(); });
            waits.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "typed", typed, {95, 99});
    report(state, "yardstick", yardstick, {95, 99});

    state.counters["ratio_p95"] = percentile(typed, 0.95) / percentile(yardstick, 0.95);
    state.counters["first_fill_ms"] = firstFill;
    state.counters["tick_wait_median_ms"] = percentile(waits, 0.5);
    frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
}
BENCHMARK(BM_KeystrokeToFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int ENTERS = 200;

wxKeyEvent returnEvent(Editor* editor) {
    wxKeyEvent event = characterEvent(editor, wxChar(WXK_RETURN));
    event.m_keyCode = WXK_RETURN;
    return event;
}

/// What Return adds with both timestamp types and the next speaker, as plain commands.
void enterCommands(const std::shared_ptr<Text>& text, int position, long millis) {
    const auto project = text->getProject();
    Command::execute(DocumentCommand::createWhiteSpaceCommand(text, position));
    Command::execute(
        TimestampCommand::createNewTimestampCommand(text, position + 1, Timestamp(millis)));
    Command::execute(DocumentCommand::createInsertLineBreakCommand(text, position + 2));
    const int start = position + 3;
    Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CHANGE_PERSON, project));
    auto person = PersonRegistry::getNthPerson(text.get(), 1);
    if (PersonRegistry::getActivePersonAtCaret(text.get(), start) == person)
        person = PersonRegistry::getNthPerson(text.get(), 2);
    CommandChain chain(Command::execute(std::make_unique<EmptyCommand>(project)));
    AssignPersonCommand::chainPersonChange(chain, text, DocPos(text, start), person,
                                           MergeIntent{1, 2}, nullptr);
    chain.execute();
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CHANGE_PERSON, project));
    const int behind = text->isPersonCharAt(start) ? start + 1 : start;
    Command::execute(TimestampCommand::createNewTimestampCommand(text, behind, Timestamp(millis)));
    Command::execute(DocumentCommand::createWhiteSpaceCommand(text, behind + 1));
}

void BM_EnterToFrame(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    PreferenceManager prefs(wxString::FromUTF8((TempFolder::get() / "enter-bench.pref").string()));
    PreferenceManager* previousPrefs = mainPrefs;
    mainPrefs = &prefs;
    prefs.ChangePref(PREFID_TIMESTAMP_ON_ENTER, true);
    prefs.ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, PREFOPT_TIMESTAMP_ON_PARA_START_AND_END);
    prefs.ChangePref(PREFID_PERSON_ON_ENTER, true);
    GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
    globalSwitch->enabledMode(TRANSCRIPTION);
    globalSwitch->setMode(TRANSCRIPTION);

    TranscriptFixture fixture(shape());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* editor = new Editor(frame, wxID_ANY);
    editor->setEditorStyle(0x434);
    sizer->Add(editor, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    editor->setData({DocRange(fixture.text, Range(0, 0))});
    editor->renderAll(false, kastr());
    editor->activate(true);
    editor->getModel().setLastPlayerMediaProvider(fixture.text);
    editor->getModel().setMediaTime(600000);

    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    std::vector<double> entered;
    std::vector<double> yardstick;
    for (auto _ : state) {
        editor->setCaretPositionAndScroll(CARET, fixture.text, 2);
        paint(*editor, dc);
        const int paragraphsBefore = static_cast<int>(fixture.text->getParaStarts().size());
        const std::size_t stampsBefore = fixture.text->getTimestamps().size();
        for (int i = 0; i < ENTERS; ++i) {
            wxKeyEvent event = returnEvent(editor);
            auto start = Clock::now();
            editor->ProcessWindowEvent(event);
            paint(*editor, dc);
            entered.push_back(millis(Clock::now() - start));

            // A word between the breaks, so that each one closes a paragraph with text.
            editor->typeText(u"word");
            editor->writeBuffer();
            const int position = editor->getCaretLocation()->position;
            start = Clock::now();
            enterCommands(fixture.text, position, 600000);
            paint(*editor, dc);
            yardstick.push_back(millis(Clock::now() - start));
            editor->typeText(u"word");
            editor->writeBuffer();
        }
        // Both roads broke every paragraph and put both timestamps in.
        state.counters["paragraphs_added"] =
            static_cast<int>(fixture.text->getParaStarts().size()) - paragraphsBefore;
        state.counters["timestamps_added"] =
            static_cast<double>(fixture.text->getTimestamps().size() - stampsBefore);
    }
    report(state, "enter", entered, {95, 99});
    report(state, "yardstick", yardstick, {95, 99});
    state.counters["ratio_p95"] = percentile(entered, 0.95) / percentile(yardstick, 0.95);
    frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
    mainPrefs = previousPrefs;
}
BENCHMARK(BM_EnterToFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int PLAYING_LENGTH = 160000;
constexpr int PLAYING_KEYSTROKES = 300;
constexpr int BLOCK = 50;
constexpr auto BETWEEN_KEYS = std::chrono::milliseconds(20);

/// Runs the toolkit's events for the time given (the player and the bar do their work).
void runEventsFor(Clock::duration time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end)
        wxTheApp->Yield(true);
}

void BM_KeystrokeWhilePlaying(benchmark::State& state) {
    wxLog::DontCreateOnDemand();
    CommandRegistry::installProjectHooks();
    MPVPlayer::setHeadlessOutput(true);
    const std::filesystem::path folder = TempFolder::get() / "playing-bench";
    std::filesystem::create_directories(folder);
    PreferenceManager* previousPrefs = mainPrefs;
    Inits::setMainPrefs(Converter::stdPath2wxstr(folder) + "/");
    mainPrefs->ChangePref(PREFID_WAVEFORM, true);
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(TRANSCRIPTION);

    TranscriptShape s = shape();
    s.length = PLAYING_LENGTH;
    s.paragraphs = PLAYING_LENGTH / 400;
    s.timestamps = PLAYING_LENGTH / 50;
    s.codings = 3000;
    s.comments = 0;
    TranscriptFixture fixture(s);
    fixture.text->setMediaFile(Converter::str2kastr(katest::longSpeechMp3().string()));

    HotkeyManager hotkeys;
    hotkeys.init(Converter::stdPath2wxstr(folder) + "/");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "playing", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    auto* selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
    auto* area = ViewPanelArea::create(frame, {{TEXT_VIEW_ID, [](wxWindow* parent) -> View* {
                                                    return TextViewArea::create(parent);
                                                }}});
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(selector, 0, wxEXPAND);
    sizer->Add(area, 1, wxEXPAND);
    frame->SetSizer(sizer);
    auto controller = std::make_unique<ViewSelectorViewAreaController>(&hotkeys);
    controller->setViewPanelArea(area);
    controller->setViewSelector(selector);
    ViewSelectorData data;
    data.views = area->getViews();
    data.tabIds = {TEXT_VIEW_ID};
    selector->setData(data);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    auto* view = static_cast<TextViewArea*>(area->getView(TEXT_VIEW_ID));
    selector->setSelectedView(TEXT_VIEW_ID);
    waitUntil([&] { return view->IsShownOnScreen() && view->GetSize().y > HEIGHT / 2; });
    FilterData filter;
    filter.setTexts(std::vector<std::shared_ptr<Text>>{fixture.text});
    view->getSingleFilter()->setData(filter);
    MediaPlayer* player = view->getMediaPlayer();
    Editor* editor = view->getEditor();
    waitUntil([&] { return player->isMediaLoaded(); });
    editor->activate(true);

    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    std::vector<double> playing;
    std::vector<double> yardstick;
    int playingBlocks = 0;
    for (auto _ : state) {
        editor->setCaretPositionAndScroll(PLAYING_LENGTH / 2 + 7, fixture.text, 2);
        paint(*editor, dc);
        const int lengthBefore = fixture.text->getContentLength();
        for (int block = 0; block < 2 * PLAYING_KEYSTROKES / BLOCK; ++block) {
            const bool play = block % 2 == 0;
            mainPrefs->ChangePref(PREFID_WAVEFORM, play);
            if (play) {
                player->play();
                waitUntil([&] { return player->isPlaying(); });
            } else {
                player->stop();
                waitUntil([&] { return !player->isPlaying(); });
            }
            playingBlocks += play && player->isPlaying() ? 1 : 0;
            std::vector<double>& series = play ? playing : yardstick;
            for (int i = 0; i < BLOCK; ++i) {
                runEventsFor(BETWEEN_KEYS);
                const wxChar c = i % 6 == 5 ? wxChar(' ') : wxChar('a' + i % 23);
                wxKeyEvent event = characterEvent(editor, c);
                const auto start = Clock::now();
                editor->GetEventHandler()->QueueEvent(event.Clone());
                waitUntil([&] { return !editor->getModel().getTypingBuffer().empty(); });
                editor->writeBuffer();
                paint(*editor, dc);
                series.push_back(millis(Clock::now() - start));
            }
        }
        state.counters["inserted"] = fixture.text->getContentLength() - lengthBefore;
    }
    player->stop();
    report(state, "playing", playing, {95, 99});
    report(state, "yardstick", yardstick, {95, 99});
    state.counters["ratio_p95"] = percentile(playing, 0.95) / percentile(yardstick, 0.95);
    state.counters["playing_blocks"] = playingBlocks;
    controller.reset();
    frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
    mainPrefs = previousPrefs;
    // The player's error lines (no sound device) must not reach the toolkit's own log target,
    // whose message box at the end would wait for a click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
}
BENCHMARK(BM_KeystrokeWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

namespace {

/// A top-level window whose scroll bars take the wheel, as the program's windows are.
class WheelFrame : public wxFrame, public ScrollBarSupport {
public:
    explicit WheelFrame(const wxString& title)
        : wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), wxSize(WIDTH, HEIGHT)) {}
};

/// Notes when the editor's input and, once armed, its paint event arrive; then decides on every
/// event as the program's application object does (the wheel reaches the scroll bars there).
class PathProbe : public wxEventFilter {
public:
    explicit PathProbe(wxWindow* target) : target(target) { wxEvtHandler::AddFilter(this); }
    ~PathProbe() override { wxEvtHandler::RemoveFilter(this); }
    PathProbe(const PathProbe&) = delete;
    PathProbe& operator=(const PathProbe&) = delete;

    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (event.GetEventObject() != target)
            return global.filterEvent(event);
        if ((type == wxEVT_KEY_DOWN || type == wxEVT_MOUSEWHEEL) && !arrived)
            arrived = Clock::now();
        else if (type == wxEVT_PAINT && armed && !paintStart)
            paintStart = Clock::now();
        return global.filterEvent(event);
    }
    void reset() {
        arrived.reset();
        paintStart.reset();
        armed = false;
    }

    wxWindow* target;
    GlobalEventFilter global;
    std::optional<Clock::time_point> arrived;
    std::optional<Clock::time_point> paintStart;
    bool armed = false;
};

/// One turn of the toolkit's loop without blocking (the benchmark's own loop is active: the
/// application runs none): an event, else the queued ones and the idle time, as the main loop
/// runs them once nothing waits.
void dispatchOnce() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->Pending()) {
        loop->Dispatch();
        return;
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

enum class RealInput { KEYSTROKE, BACKSPACE, RETURN, WHEEL };

constexpr int REAL_STEPS = 300;
/// Between two inputs: 20 keys a second, a fast typist's bursts.
constexpr auto REAL_PACE = std::chrono::milliseconds(50);

struct RealSeries {
    std::vector<double> total;
    std::vector<double> paint;
    /// From the input's arrival to the change in the model (the handlers' own work).
    std::vector<double> change;
    std::vector<double> wait;
    std::vector<double> sync;
    int lost = 0;
};

/// Sends the input, runs the toolkit until the change is made (`changed`, after `onInput` had
/// its turn once the input arrived) and its paint event ran, then syncs with the display.
void measureStep(PathProbe& probe, const std::function<void()>& send,
                 const std::function<void()>& onInput, const std::function<bool()>& changed,
                 RealSeries& series, const std::function<void()>& beforeSend = {}) {
    // A typist's pace: the toolkit paints at most once a frame (its frame clock), so input
    // sent the moment the last paint ended would wait for the next frame.
    const auto paced = Clock::now() + REAL_PACE;
    while (Clock::now() < paced)
        dispatchOnce();
    if (beforeSend)
        beforeSend();
    probe.reset();
    send();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!probe.arrived && Clock::now() < deadline)
        dispatchOnce();
    bool made = false;
    while (!made && Clock::now() < deadline) {
        dispatchOnce();
        onInput();
        made = changed();
    }
    const auto madeAt = Clock::now();
    probe.armed = true;
    while (made && !probe.paintStart && Clock::now() < deadline)
        dispatchOnce();
    const auto painted = Clock::now();
    xinput::syncToolkit();
    const auto synced = Clock::now();
    if (!probe.arrived || !probe.paintStart) {
        ++series.lost;
        return;
    }
    series.total.push_back(millis(synced - *probe.arrived));
    series.paint.push_back(millis(painted - *probe.paintStart));
    series.change.push_back(millis(madeAt - *probe.arrived));
    series.wait.push_back(millis(*probe.paintStart - madeAt));
    series.sync.push_back(millis(synced - painted));
}

void BM_RealPath(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const auto input = static_cast<RealInput>(state.range(1));
    void* display = xinput::open();
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    CommandRegistry::installProjectHooks();
    PreferenceManager prefs(
        wxString::FromUTF8((TempFolder::get() / "real-path-bench.pref").string()));
    PreferenceManager* previousPrefs = mainPrefs;
    mainPrefs = &prefs;
    GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
    if (input == RealInput::RETURN) {
        prefs.ChangePref(PREFID_TIMESTAMP_ON_ENTER, true);
        prefs.ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, PREFOPT_TIMESTAMP_ON_PARA_START_AND_END);
        prefs.ChangePref(PREFID_PERSON_ON_ENTER, true);
        globalSwitch->enabledMode(TRANSCRIPTION);
        globalSwitch->setMode(TRANSCRIPTION);
    }
    TranscriptShape s = shape();
    s.length = length;
    s.paragraphs = length / 400;
    s.timestamps = length / 50;
    s.codings = length / 20;
    s.comments = length / 1200;
    TranscriptFixture fixture(s);
    auto* frame = new WheelFrame("real path");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* editor = new Editor(frame, wxID_ANY);
    editor->setEditorStyle(0x434);
    sizer->Add(editor, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    editor->setData({DocRange(fixture.text, Range(0, 0))});
    editor->renderAll(false, kastr());
    editor->getModel().setLastPlayerMediaProvider(fixture.text);
    editor->getModel().setMediaTime(600000);
    // The wheel goes to the window under the pointer, the keys to the frame given the focus.
    const wxPoint centre = editor->GetScreenRect().GetPosition() + wxPoint(WIDTH / 2, HEIGHT / 2);
    xinput::pointTo(display, centre.x, centre.y);
    katest::giveKeyboardTo("real path");
    waitUntil([&] { return frame->IsActive(); });
    editor->SetFocus();
    editor->activate(true);
    waitUntil([&] { return editor->hasEditorFocus(); });
    editor->setCaretPositionAndScroll(length / 2 + 7, fixture.text, 2);
    waitUntil([&] { return !wxTheApp->Pending(); });

    PathProbe probe(editor);
    RealSeries series;
    wxGUIEventLoop loop;
    wxEventLoopActivator activator(&loop);
    const auto contentLength = [&] { return fixture.text->getContentLength(); };
    const auto paragraphs = [&] { return fixture.text->getParaStarts().size(); };
    // The memory of the lines the editor keeps between paints, against that of the visible
    // part's images, before each input (the idle time since the last one has passed).
    double keptRatioMax = 0;
    const auto noteKept = [&] {
        const std::size_t visible = editor->getVisibleImageBytes();
        if (visible > 0)
            keptRatioMax = std::max(keptRatioMax, double(editor->getKeptImageBytes()) / visible);
    };
    for (auto _ : state) {
        for (int i = 0; i < REAL_STEPS; ++i) {
            switch (input) {
            case RealInput::KEYSTROKE: {
                static const char* const KEYS[] = {"a", "e", "n", "r", "t", "space"};
                const int before = contentLength();
                measureStep(
                    probe, [&] { xinput::key(display, KEYS[i % 6]); },
                    [&] {
                        if (!editor->getModel().getTypingBuffer().empty())
                            editor->writeBuffer();
                    },
                    [&] { return contentLength() > before; }, series, noteKept);
                break;
            }
            case RealInput::BACKSPACE: {
                // A word typed first gives every press something to delete in the same line.
                if (i % 5 == 0) {
                    editor->typeText(u"words");
                    editor->writeBuffer();
                }
                const int before = contentLength();
                measureStep(
                    probe, [&] { xinput::key(display, "BackSpace"); }, [] {},
                    [&] { return contentLength() < before; }, series, noteKept);
                break;
            }
            case RealInput::RETURN: {
                editor->typeText(u"word");
                editor->writeBuffer();
                const std::size_t before = paragraphs();
                measureStep(
                    probe, [&] { xinput::key(display, "Return"); }, [] {},
                    [&] { return paragraphs() > before; }, series, noteKept);
                break;
            }
            case RealInput::WHEEL: {
                const int before = editor->getModel().getScrollPosition();
                measureStep(
                    probe, [&] { xinput::button(display, 5); }, [] {},
                    [&] { return editor->getModel().getScrollPosition() != before; }, series,
                    noteKept);
                break;
            }
            }
        }
    }
    report(state, "path", series.total, {95, 99});
    report(state, "paint", series.paint, {95, 99});
    report(state, "change", series.change, {95});
    report(state, "wait", series.wait, {95});
    report(state, "sync", series.sync, {95});
    state.counters["lost"] = series.lost;
    noteKept();
    state.counters["kept_kb"] = double(editor->getKeptImageBytes()) / 1024;
    state.counters["visible_images_kb"] = double(editor->getVisibleImageBytes()) / 1024;
    state.counters["kept_ratio_max"] = keptRatioMax;
    frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
    mainPrefs = previousPrefs;
    xinput::close(display);
}
BENCHMARK(BM_RealPath)
    ->ArgNames({"units", "input"})
    ->Args({LENGTH, static_cast<int>(RealInput::KEYSTROKE)})
    ->Args({PLAYING_LENGTH, static_cast<int>(RealInput::KEYSTROKE)})
    ->Args({LENGTH, static_cast<int>(RealInput::BACKSPACE)})
    ->Args({PLAYING_LENGTH, static_cast<int>(RealInput::BACKSPACE)})
    ->Args({LENGTH, static_cast<int>(RealInput::RETURN)})
    ->Args({LENGTH, static_cast<int>(RealInput::WHEEL)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

/// Typing while playing on the real path: the text view (its editor, player and media bar) over
/// the three-hour transcript of 160,000 units whose media is the two-hour speech MP3 (null audio
/// output, which plays in real time), in transcription with the waveform shown. Keys go to the
/// display as in `BM_RealPath`; between two, the toolkit runs the player's position notices and
/// the bar's and the waveform's paints. In alternating blocks the same keys with the player
/// stopped and the waveform hidden give the stopped series (the yardstick).
void BM_RealPathWhilePlaying(benchmark::State& state) {
    void* display = xinput::open();
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    wxLog::DontCreateOnDemand();
    CommandRegistry::installProjectHooks();
    MPVPlayer::setHeadlessOutput(true);
    const std::filesystem::path folder = TempFolder::get() / "real-playing-bench";
    std::filesystem::create_directories(folder);
    PreferenceManager* previousPrefs = mainPrefs;
    Inits::setMainPrefs(Converter::stdPath2wxstr(folder) + "/");
    mainPrefs->ChangePref(PREFID_WAVEFORM, true);
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(TRANSCRIPTION);

    TranscriptShape s = shape();
    s.length = PLAYING_LENGTH;
    s.paragraphs = PLAYING_LENGTH / 400;
    s.timestamps = PLAYING_LENGTH / 50;
    s.codings = PLAYING_LENGTH / 20;
    s.comments = PLAYING_LENGTH / 1200;
    TranscriptFixture fixture(s);
    fixture.text->setMediaFile(Converter::str2kastr(katest::longSpeechMp3().string()));

    HotkeyManager hotkeys;
    hotkeys.init(Converter::stdPath2wxstr(folder) + "/");
    auto* frame = new WheelFrame("real playing");
    auto* selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
    auto* area = ViewPanelArea::create(frame, {{TEXT_VIEW_ID, [](wxWindow* parent) -> View* {
                                                    return TextViewArea::create(parent);
                                                }}});
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(selector, 0, wxEXPAND);
    sizer->Add(area, 1, wxEXPAND);
    frame->SetSizer(sizer);
    auto controller = std::make_unique<ViewSelectorViewAreaController>(&hotkeys);
    controller->setViewPanelArea(area);
    controller->setViewSelector(selector);
    ViewSelectorData data;
    data.views = area->getViews();
    data.tabIds = {TEXT_VIEW_ID};
    selector->setData(data);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    auto* view = static_cast<TextViewArea*>(area->getView(TEXT_VIEW_ID));
    selector->setSelectedView(TEXT_VIEW_ID);
    waitUntil([&] { return view->IsShownOnScreen() && view->GetSize().y > HEIGHT / 2; });
    FilterData filter;
    filter.setTexts(std::vector<std::shared_ptr<Text>>{fixture.text});
    view->getSingleFilter()->setData(filter);
    MediaPlayer* player = view->getMediaPlayer();
    Editor* editor = view->getEditor();
    waitUntil([&] { return player->isMediaLoaded(); });
    katest::giveKeyboardTo("real playing");
    waitUntil([&] { return frame->IsActive(); });
    editor->SetFocus();
    editor->activate(true);
    waitUntil([&] { return editor->hasEditorFocus(); });
    editor->setCaretPositionAndScroll(PLAYING_LENGTH / 2 + 7, fixture.text, 2);
    waitUntil([&] { return !wxTheApp->Pending(); });

    PathProbe probe(editor);
    RealSeries playing;
    RealSeries stopped;
    int playingBlocks = 0;
    wxGUIEventLoop loop;
    wxEventLoopActivator activator(&loop);
    const auto contentLength = [&] { return fixture.text->getContentLength(); };
    static const char* const KEYS[] = {"a", "e", "n", "r", "t", "space"};
    for (auto _ : state) {
        for (int block = 0; block < 2 * REAL_STEPS / BLOCK; ++block) {
            const bool play = block % 2 == 0;
            mainPrefs->ChangePref(PREFID_WAVEFORM, play);
            if (play)
                player->play();
            else
                player->stop();
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (player->isPlaying() != play && Clock::now() < deadline)
                dispatchOnce();
            playingBlocks += play && player->isPlaying() ? 1 : 0;
            RealSeries& series = play ? playing : stopped;
            for (int i = 0; i < BLOCK; ++i) {
                const int before = contentLength();
                measureStep(
                    probe, [&] { xinput::key(display, KEYS[i % 6]); },
                    [&] {
                        if (!editor->getModel().getTypingBuffer().empty())
                            editor->writeBuffer();
                    },
                    [&] { return contentLength() > before; }, series);
            }
        }
    }
    player->stop();
    report(state, "playing", playing.total, {95, 99});
    report(state, "playing_paint", playing.paint, {95});
    report(state, "playing_change", playing.change, {95});
    report(state, "stopped", stopped.total, {95, 99});
    state.counters["playing_blocks"] = playingBlocks;
    state.counters["lost"] = playing.lost + stopped.lost;
    controller.reset();
    frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
    mainPrefs = previousPrefs;
    xinput::close(display);
    // The player's error lines (no sound device) must not reach the toolkit's own log target,
    // whose message box at the end would wait for a click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
}
BENCHMARK(BM_RealPathWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(1);

// Opening the three-hour transcript (160,000 units with its codings and comments) in a
// 1280 x 800 editor: from the fill's start (the editor cleared, the text's blocks made and laid
// out) to the end of the window's paint event that shows the first text, then a round trip to
// the display. Two ways in alternating rounds: the whole layout before the paint (the way
// before the visible-first layout; "whole"), and the window's blocks first with the rest on
// idle ("visible_first"), whose end of the idle layout is reported as "settled" (from the
// fill's start; the toolkit's events run meanwhile).
void BM_FirstVisibleText(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    TranscriptShape s = shape();
    s.length = PLAYING_LENGTH;
    s.paragraphs = PLAYING_LENGTH / 400;
    s.timestamps = PLAYING_LENGTH / 50;
    s.codings = PLAYING_LENGTH / 20;
    s.comments = PLAYING_LENGTH / 1200;
    TranscriptFixture fixture(s);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "opening", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* editor = new Editor(frame, wxID_ANY);
    editor->setEditorStyle(0x700);
    sizer->Add(editor, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    constexpr int ROUNDS = 9;
    std::vector<double> whole;
    std::vector<double> visibleFirst;
    std::vector<double> settled;
    const auto open = [&](bool first) {
        EditorModel& model = editor->getModel();
        const auto start = Clock::now();
        editor->clear();
        editor->addText(fixture.text);
        // As the text view fills: the memo switch before the whole layout, after the
        // visible-first one (which it then does not undo).
        if (first) {
            model.renderVisibleFirst();
            model.updateShowMemos();
        } else {
            model.updateShowMemos();
            model.renderAll(true, kastr());
        }
        model.scrollTo(0, 1);
        editor->Refresh(false);
        editor->Update();
        xinput::syncToolkit();
        const double shown = millis(Clock::now() - start);
        (first ? visibleFirst : whole).push_back(shown);
        if (first) {
            const auto end = Clock::now() + std::chrono::seconds(30);
            while (model.hasEstimatedBlocks() && Clock::now() < end)
                wxTheApp->Yield(true);
            settled.push_back(millis(Clock::now() - start));
        }
    };
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            open(round % 2 == 0);
            open(round % 2 != 0);
        }
    }
    report(state, "whole", whole, {95});
    report(state, "visible_first", visibleFirst, {95});
    report(state, "settled", settled, {95});
    frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
}
BENCHMARK(BM_FirstVisibleText)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xinput {

void* open() {
    return XOpenDisplay(nullptr);
}

void close(void* display) {
    if (display)
        XCloseDisplay(static_cast<Display*>(display));
}

void pointTo(void* display, int x, int y) {
    auto* d = static_cast<Display*>(display);
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}

void key(void* display, const char* keysym) {
    auto* d = static_cast<Display*>(display);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

void button(void* display, int button) {
    auto* d = static_cast<Display*>(display);
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
    XFlush(d);
}

void syncToolkit() {
    if (auto* d = static_cast<Display*>(wxGetDisplayInfo().dpy))
        XSync(d, False);
}

} // namespace xinput
