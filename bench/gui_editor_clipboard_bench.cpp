// The editor's clipboard over a long transcript: 600,000 units in 1,500 paragraphs in a 1280 x 800
// window, the system clipboard of the display (run under xvfb-run).
// - Pasting 1,000,000 units of plain text in 20,000 lines into the middle of the transcript:
//   from the Ctrl+V key event (the system clipboard read, the cleaning, the insertion with its
//   paragraphs, the timestamp recognition's look, the model's follow-up) to the end of one paint
//   of the visible part. Undone after each measurement. Yardstick in the same run: the core
//   insert command of the same text into the same place with no editor showing it, plus the
//   editor's first fill (data, layout, one paint) of a text holding only that text.
// - Copying the whole transcript with references, selected in the editor, to the system
//   clipboard. Yardstick in the same run: `KaClipboard::copy` of the same selection on the
//   memory backend.
// Counters: median and max of each (ms) and the ratio of the medians; for the paste also the
// system clipboard's read alone, which the paste includes and the yardstick does not, and the
// median of each paste's ratio to the yardstick measured right after it (on a shared machine
// less moved by a load that changes during the run than the ratio of the medians).
#include "GuiBenchSupport.h"
#include "TranscriptFixture.h"
#include "clipboard/ClipboardBackend.h"
#include "clipboard/KaClipboard.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentUtils.h"
#include "data/Selection.h"
#include "data/SelectionUtils.h"
#include "editor/Editor.h"
#include "editor/WxClipboardBackend.h"
#include "editorcore/EditorModel.h"
#include "gui/DrawingSupport.h"
#include "input/HotkeyManager.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"
#include "utils/Timestamp.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int LENGTH = 600000;
constexpr int PARAGRAPHS = 1500;
constexpr int PASTED_LENGTH = 1000000;
constexpr int PASTED_LINES = 20000;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int PASTES = 5;
constexpr int COPIES = 10;

using guibench::Clock;
using guibench::median;
using guibench::millis;
using guibench::paint;
using guibench::report;
using guibench::waitUntil;

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = PARAGRAPHS;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = 3000;
    s.codes = 100;
    s.comments = 500;
    return s;
}

/// Another program's text: lines of words (CR LF between them) adding up to the length.
std::string pastedText() {
    const int line = PASTED_LENGTH / PASTED_LINES;
    std::string out;
    out.reserve(PASTED_LENGTH);
    for (int l = 0; l < PASTED_LINES; ++l) {
        const std::size_t end = out.size() + std::size_t(line - 1);
        while (out.size() < end)
            out += out.size() % 7 == 6 ? ' ' : char('a' + out.size() % 19);
        out += "\r\n";
    }
    return out;
}

struct Window {
    wxFrame* frame = nullptr;
    Editor* editor = nullptr;

    Window() {
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        editor = new Editor(frame, wxID_ANY);
        editor->setEditorStyle(0x434);
        sizer->Add(editor, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(WIDTH, HEIGHT);
        frame->Show();
        waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    }
    ~Window() {
        frame->Destroy();
        waitUntil([] { return !wxTheApp->Pending(); });
    }
    void show(const std::shared_ptr<Document>& document) {
        editor->setData({DocRange(document, Range(0, 0))});
        editor->renderAll(false, kastr());
        editor->activate(true);
        editor->SetFocus();
    }
};

wxKeyEvent ctrlKey(Editor* editor, int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetControlDown(true);
    event.SetEventObject(editor);
    event.SetId(editor->GetId());
    return event;
}

void initHotkeys() {
    static bool done = false;
    if (!done)
        HotkeyManager::getInstance()->init(wxString::FromUTF8(TempFolder::get().string()) + "/");
    done = true;
}

void BM_PasteOfAMillionUnitsToFrame(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    initHotkeys();
    TranscriptFixture fixture(shape());
    Window window;
    Editor* editor = window.editor;
    window.show(fixture.text);
    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);

    const std::string bytes = pastedText();
    if (!wxTheClipboard->Open()) {
        state.SkipWithError("no system clipboard");
        return;
    }
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(bytes)));
    wxTheClipboard->Close();
    // The same text as the paste puts it in: its line breaks as paragraph signs.
    kastr inserted = Converter::str2kastr(bytes);
    const std::vector<int> starts = DocumentUtils::convertNewlineToParaStart(inserted);
    // The middle of the transcript, at the start of a word.
    int middle = LENGTH / 2;
    while (fixture.text->getContent()[std::size_t(middle) - 1] != u' ')
        ++middle;
    const int lengthBefore = fixture.text->getContentLength();

    std::vector<double> reads;
    std::vector<double> pastes;
    std::vector<double> inserts;
    std::vector<double> fills;
    for (auto _ : state) {
        for (int i = 0; i < PASTES; ++i) {
            // What the paste spends on the system clipboard alone: its text read through the
            // display and converted (counted in the paste, not in the yardstick).
            auto start = Clock::now();
            if (!WxClipboardBackend().read())
                state.SkipWithError("the system clipboard holds no text");
            reads.push_back(millis(Clock::now() - start));

            // The editor's paste, key to painted frame.
            window.show(fixture.text);
            editor->setCaretPositionAndScroll(middle, fixture.text, 2);
            paint(*editor, dc);
            wxKeyEvent key = ctrlKey(editor, 'V');
            start = Clock::now();
            editor->ProcessWindowEvent(key);
            paint(*editor, dc);
            pastes.push_back(millis(Clock::now() - start));
            if (fixture.text->getContentLength() != lengthBefore + int(inserted.size()))
                state.SkipWithError("the paste did not insert the whole text");
            CommandRegistry::undo(fixture.project);

            // The yardstick: the core insert with no editor showing the text, then the first
            // fill of a text holding only the pasted text.
            editor->setData({});
            start = Clock::now();
            Command::execute(
                DocumentCommand::createInsertTextCommand(fixture.text, middle, inserted, starts));
            inserts.push_back(millis(Clock::now() - start));
            CommandRegistry::undo(fixture.project);
            auto alone = DocumentRegistry::createText(u"pasted", inserted, starts, fixture.project);
            DocumentRegistry::insert(alone, -1, fixture.project, false);
            start = Clock::now();
            window.show(alone);
            paint(*editor, dc);
            fills.push_back(millis(Clock::now() - start));
            editor->setData({});
            DocumentRegistry::remove(alone);
        }
    }
    std::vector<double> yardstick;
    std::vector<double> paired;
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        yardstick.push_back(inserts[i] + fills[i]);
        paired.push_back(pastes[i] / yardstick.back());
    }
    report(state, "paste", pastes);
    report(state, "clipboard_read", reads);
    report(state, "insert", inserts);
    report(state, "fill", fills);
    report(state, "yardstick", yardstick);
    state.counters["ratio_median"] = median(pastes) / median(yardstick);
    state.counters["ratio_paired_median"] = median(paired);
    state.counters["pasted_units"] = double(inserted.size());
}
BENCHMARK(BM_PasteOfAMillionUnitsToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CopyOfTheWholeTranscriptWithReferences(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    initHotkeys();
    TranscriptFixture fixture(shape());
    Window window;
    Editor* editor = window.editor;
    window.show(fixture.text);
    editor->getModel().selectAll();
    const std::vector<std::shared_ptr<Selection>> whole{
        std::make_shared<Selection>(fixture.text, Range(0, fixture.text->getContentLength()))};
    auto memory = std::make_unique<MemoryClipboardBackend>();
    MemoryClipboardBackend* backend = memory.get();
    KaClipboard inMemory(std::move(memory));

    std::vector<double> copies;
    std::vector<double> yardstick;
    for (auto _ : state) {
        for (int i = 0; i < COPIES; ++i) {
            auto start = Clock::now();
            editor->copyWithReference();
            copies.push_back(millis(Clock::now() - start));
            start = Clock::now();
            if (!inMemory.copy(whole, Timestamp::getConfiguredFormat(),
                               SelectionCopyType::WITH_REFERENCE, u"\r\n"))
                state.SkipWithError("copy refused");
            yardstick.push_back(millis(Clock::now() - start));
        }
    }
    const std::optional<ClipboardBackendData> onDisplay = WxClipboardBackend().read();
    if (!onDisplay || onDisplay->plainText != backend->read()->plainText)
        state.SkipWithError("the system clipboard holds another text than the memory copy");
    report(state, "copy", copies);
    report(state, "yardstick", yardstick);
    state.counters["ratio_median"] = median(copies) / median(yardstick);
    state.counters["plain_units"] = double(backend->read()->plainText.size());
}
BENCHMARK(BM_CopyOfTheWholeTranscriptWithReferences)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
