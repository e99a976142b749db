// Typing into a long transcript: one character inserted at 10 % of a 200,000-unit text that
// carries codings, comments, person ranges and timestamps, timed alone, and its undo timed alone;
// and the memory that the undo history keeps after many typed characters.
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kLength = 200000;
constexpr int kComments = 500;
constexpr int kPersonRanges = 1500;
constexpr int kTimestamps = 4000;
constexpr int kCodes = 100;

struct Fixture {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::vector<std::shared_ptr<Code>> codes;
    std::vector<std::shared_ptr<Person>> persons;

    explicit Fixture(int codings) {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);

        // One paragraph per person range, each opened by a speaker marker; words of five
        // letters; a timestamp marker every 50 units.
        kastr content;
        content.reserve(kLength);
        const int paragraphLength = kLength / kPersonRanges;
        std::vector<int> paraStarts;
        for (int p = 0; p < kPersonRanges; ++p) {
            paraStarts.push_back(static_cast<int>(content.size()));
            content += PERSON_CHAR;
            const int end = p + 1 == kPersonRanges ? kLength : (p + 1) * paragraphLength - 1;
            while (static_cast<int>(content.size()) < end)
                content += content.size() % 6 == 5 ? u' ' : u'a' + kachar(content.size() % 23);
            if (p + 1 < kPersonRanges)
                content += PAR_CHAR;
        }
        std::vector<std::pair<int, Timestamp>> stamps;
        for (int i = 0; i < kTimestamps; ++i) {
            int pos = i * (kLength / kTimestamps) + 25;
            while (content[pos] == PERSON_CHAR || content[pos] == PAR_CHAR)
                ++pos;
            content[pos] = TS_CHAR;
            stamps.emplace_back(pos, Timestamp(long(i) * 1000));
        }
        text = DocumentRegistry::createText(u"bench", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        text->getTimestampsRef() = stamps;
        text->getStyles().addStyle(Range(100, 5000), STYLE_BOLD);

        for (int c = 0; c < kCodes; ++c) {
            auto code = std::make_shared<Code>(u"code", project);
            CodeRegistry::insert(code);
            codes.push_back(code);
        }
        // Codings of one code never overlap or touch (as after any coding chain).
        std::mt19937 random(7);
        std::vector<std::shared_ptr<Coding>> all;
        const double spacing = double(kLength) / codings;
        for (int i = 0; i < codings; ++i) {
            const int start = int(i * spacing);
            const int maxLength = std::max(2, int(spacing * kCodes) - 2);
            const int length = 1 + int(random() % unsigned(std::min(maxLength, 300)));
            all.push_back(PassageRegistry::create(
                text, Range(start, std::min(length, kLength - start)), codes[size_t(i % kCodes)]));
        }
        PassageRegistry::bulkInsert(all);
        for (int i = 0; i < kComments; ++i)
            PassageRegistry::insert(PassageRegistry::create(text, Range(i * 400 + 10, 100)), false);
        for (int p = 0; p < kPersonRanges; ++p) {
            auto person =
                std::make_shared<Person>(u"P" + std::u16string(1, u'A' + p % 4), text, project);
            if (p < 4) {
                PersonRegistry::insert(person, text, -1, false);
                persons.push_back(person);
            }
            const auto& speaker = persons[size_t(p % 4)];
            auto meta = MetaInfoRegistry::createAndInsertPersonMetaInfo(speaker, project);
            const int start = paraStarts[size_t(p)];
            const int end = p + 1 < kPersonRanges ? paraStarts[size_t(p) + 1] : kLength;
            PassageRegistry::insert(
                PassageRegistry::createMetaInfoRange(text, Range(start, end - start), meta), false);
        }
    }
    ~Fixture() {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<CommandStack> stack() const {
        return CommandRegistry::findCommandStack(project).value_or(nullptr);
    }
};

/// Types one character at the caret as the editor does (an anchor grouped with the insert).
void typeAt(const Fixture& fixture, int caret) {
    auto* anchor = Command::execute(std::make_unique<EmptyCommand>(fixture.project));
    anchor->executeAndBundleWith(
        DocumentCommand::createInsertTextCommand(fixture.text, caret, u"x", {}));
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// One keystroke alone (its undo runs outside the timing), at 10 % of the text: the codings,
// comments, person ranges and timestamps behind the caret all move.
void BM_Keystroke(benchmark::State& state) {
    Fixture fixture(int(state.range(0)));
    const int caret = kLength / 10 + 3;
    const auto stack = fixture.stack();
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        typeAt(fixture, caret);
        state.SetIterationTime(seconds(start, Clock::now()));
        entries = stack->getUndoList().size();
        stack->undo();
    }
    state.counters["undo_entries_per_keystroke"] = double(entries);
    state.counters["codings"] = double(state.range(0));
}
BENCHMARK(BM_Keystroke)
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The undo of one keystroke alone (the keystroke runs outside the timing).
void BM_KeystrokeUndo(benchmark::State& state) {
    Fixture fixture(int(state.range(0)));
    const int caret = kLength / 10 + 3;
    const auto stack = fixture.stack();
    for (auto _ : state) {
        typeAt(fixture, caret);
        const auto start = Clock::now();
        stack->undo();
        state.SetIterationTime(seconds(start, Clock::now()));
    }
    state.counters["codings"] = double(state.range(0));
}
BENCHMARK(BM_KeystrokeUndo)
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The memory the undo history keeps after typing characters one by one at the caret (each its
// own undo step, the worst case of the editor's write buffer).
void BM_UndoHistoryMemory(benchmark::State& state) {
    const int typed = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture(3000);
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        int caret = kLength / 10 + 3;
        for (int i = 0; i < typed; ++i)
            typeAt(fixture, caret++);
        state.PauseTiming();
        const std::size_t after = mallinfo2().uordblks;
        const double kept = double(after) - double(before) - double(typed) * 2.0;
        state.counters["undo_bytes"] = kept;
        state.counters["undo_bytes_per_char"] = kept / typed;
        state.counters["undo_entries"] = double(fixture.stack()->getUndoList().size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoHistoryMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
