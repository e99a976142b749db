// Speed of the program clipboard on a whole transcript: a copy (capture, plain text, RTF and the
// token written to a memory clipboard) and a combined paste of it into an empty text
// (materialization, insertion, styles, timestamps and speakers as one undo step, through the
// editor core's paste operation). The yardstick in the same run is the program's RTF reader
// parsing the RTF the copy produced.
// Sizes: 1,000,000 UTF-16 units with 2,000 speaker turns, 4,000 timestamps and 4,000 style
// ranges, and twice all of it. The undo of the paste is measured on its own.
#include "clipboard/KaClipboard.h"
#include "commands/CommandRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/EditorPaste.h"
#include "import/rtf/KaDocument.h"
#include "import/rtf/RtfGrammar.h"
#include "utils/Markers.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <map>
#include <random>
#include <stdexcept>

namespace {

constexpr int baseLength = 1'000'000;
constexpr int baseTurns = 2'000;

/// A transcript of scale × 1,000,000 units: scale × 2,000 paragraphs, each a turn of one of
/// two speakers (marker first), two timestamps and two style ranges in each paragraph, words
/// with umlauts and an occasional brace (escaped in the RTF).
struct Fixture {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::string rtf;

    explicit Fixture(int scale) {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        const int length = baseLength * scale;
        const int turns = baseTurns * scale;
        const int paragraph = length / turns;
        std::mt19937 random(5);
        const kastr words[] = {u"und ",         u"die ",   u"Gr\u00f6\u00dfe ",
                               u"sp\u00e4ter ", u"sagte ", u"dass ",
                               u"{so} ",        u"Haus ",  u"war "};
        kastr content;
        content.reserve(static_cast<std::size_t>(length));
        std::vector<int> starts;
        Text::TimestampList stamps;
        StyleList styles;
        for (int t = 0; t < turns; ++t) {
            const int start = static_cast<int>(content.size());
            starts.push_back(start);
            content += PERSON_CHAR;
            const int end = t + 1 < turns ? start + paragraph - 1 : length;
            while (static_cast<int>(content.size()) < end)
                content += words[random() % std::size(words)];
            content.resize(static_cast<std::size_t>(end));
            for (int k = 1; k <= 2; ++k) {
                const int pos = start + k * paragraph / 3;
                content[static_cast<std::size_t>(pos)] = TS_CHAR;
                stamps.emplace_back(pos, Timestamp(long(t) * 30000 + k * 10000));
                styles.addStyle(Range(pos + 5, 40),
                                StyleList::styleTypes[(t * 2 + k) % StyleList::styleTypes.size()]);
            }
            if (t + 1 < turns)
                content += PAR_CHAR;
        }
        text = DocumentRegistry::createText(u"Transcript", content, starts, project);
        DocumentRegistry::insert(text, -1, project, false);
        text->getTimestampsRef() = stamps;
        text->getStyles() = styles;
        std::shared_ptr<Person> persons[] = {std::make_shared<Person>(u"Anna", text, project),
                                             std::make_shared<Person>(u"Ben", text, project)};
        std::shared_ptr<MetaInfo> infos[2];
        for (int p = 0; p < 2; ++p) {
            PersonRegistry::insert(persons[p], text, -1, false);
            infos[p] = MetaInfoRegistry::createAndInsertPersonMetaInfo(persons[p], project);
        }
        for (int t = 0; t < turns; ++t) {
            const int end = t + 1 < turns ? starts[static_cast<std::size_t>(t) + 1] : length;
            PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                        text, Range(starts[t], end - starts[t]), infos[t % 2]),
                                    false);
        }
    }
    ~Fixture() {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::vector<std::shared_ptr<Selection>> wholeText() const {
        return {std::make_shared<Selection>(text, Range(0, text->getContentLength()))};
    }
};

/// Minor page faults of the process so far (pages the kernel had to map on first touch).
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/// One fixture per scale, made on first use.
Fixture& fixture(int scale) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    auto& slot = made[scale];
    if (!slot)
        slot = std::make_unique<Fixture>(scale);
    Project::setActiveProject(slot->project);
    return *slot;
}

KaClipboard copied(Fixture& f) {
    KaClipboard clipboard(std::make_unique<MemoryClipboardBackend>());
    if (!clipboard.copy(f.wholeText(), "#HH:MM:SS#", SelectionCopyType::WITHOUT_REFERENCE, u"\r\n"))
        throw std::runtime_error("copy refused");
    return clipboard;
}

/// The editor's paste of the clipboard's combined content at a position of a text.
void paste(const KaClipboard& clipboard, const std::shared_ptr<Text>& target, int position) {
    Command* head = nullptr;
    applyMaterializedClipboard(clipboard.materializeCombinedFor(target), target, position, head);
}

void BM_ClipboardCopy(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    auto owned = std::make_unique<MemoryClipboardBackend>();
    MemoryClipboardBackend* backend = owned.get();
    KaClipboard clipboard(std::move(owned));
    const long faults = minorFaults();
    for (auto _ : state) {
        if (!clipboard.copy(f.wholeText(), "#HH:MM:SS#", SelectionCopyType::WITHOUT_REFERENCE,
                            u"\r\n"))
            state.SkipWithError("copy refused");
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(minorFaults() - faults),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["rtf_bytes"] = static_cast<double>(backend->read()->rtf.size());
}
BENCHMARK(BM_ClipboardCopy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The yardstick: the RTF reader parsing what the copy wrote.
void BM_ParseCopiedRtf(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    auto owned = std::make_unique<MemoryClipboardBackend>();
    MemoryClipboardBackend* backend = owned.get();
    KaClipboard clipboard(std::move(owned));
    clipboard.copy(f.wholeText(), "#HH:MM:SS#", SelectionCopyType::WITHOUT_REFERENCE, u"\r\n");
    const std::string rtf = backend->read()->rtf;
    for (auto _ : state) {
        ka::rtf::KaDocument document;
        if (!ka::rtf::parser::parseRtf(rtf, document))
            state.SkipWithError("the copied RTF does not parse");
        benchmark::DoNotOptimize(document.getElementCount());
    }
    state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_ParseCopiedRtf)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// A combined paste of the whole copy into an empty text, undone after each measurement.
void BM_ClipboardPaste(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    const KaClipboard clipboard = copied(f);
    auto target = DocumentRegistry::createText(u"Target", u"", {0}, f.project);
    DocumentRegistry::insert(target, -1, f.project, false);
    long faults = 0;
    for (auto _ : state) {
        const long before = minorFaults();
        paste(clipboard, target, 0);
        faults += minorFaults() - before;
        state.PauseTiming();
        if (target->getContentLength() < f.text->getContentLength())
            state.SkipWithError("the paste is incomplete");
        CommandRegistry::undo(f.project);
        state.ResumeTiming();
    }
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    DocumentRegistry::remove(target);
}
BENCHMARK(BM_ClipboardPaste)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The undo of that paste (one step: the inserted text with its styles, timestamps and every
/// pasted speaker turn), the paste redone outside the measurement.
void BM_ClipboardPasteUndo(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    const KaClipboard clipboard = copied(f);
    auto target = DocumentRegistry::createText(u"Target", u"", {0}, f.project);
    DocumentRegistry::insert(target, -1, f.project, false);
    for (auto _ : state) {
        state.PauseTiming();
        paste(clipboard, target, 0);
        state.ResumeTiming();
        CommandRegistry::undo(f.project);
        if (target->getContentLength() != 0)
            state.SkipWithError("the undo left text behind");
    }
    DocumentRegistry::remove(target);
}
BENCHMARK(BM_ClipboardPasteUndo)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
