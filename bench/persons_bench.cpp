// Speed of deleting a speaker: the person's ranges, its meta information and the speaker markers
// that no longer begin a range go in one undo step. Measured on a 200,000-unit text in which the
// person speaks every other paragraph, for a growing number of ranges; bare, and busy with 3,000
// codings, 500 comments and 4,000 timestamps (every marker deletion adjusts them all).
// Assigning one person to a selection over the whole text of the same kind removes as many
// markers; it is measured with its undo against the deletion as the yardstick.
#include "commands/AssignPersonCommand.h"
#include "commands/CommandRegistry.h"
#include "commands/PersonCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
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
#include "utils/Markers.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int textLength = 200'000;

/// A text of 2 × ranges paragraphs of equal length, each beginning with a speaker marker;
/// the deleted person speaks the even ones, another person the odd ones.
struct Fixture {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Person> deleted;
    std::shared_ptr<Person> other;

    Fixture(int ranges, bool busy) {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        const int paragraphs = 2 * ranges;
        const int length = textLength / paragraphs;
        kastr content;
        content.reserve(textLength);
        std::vector<int> starts;
        for (int p = 0; p < paragraphs; ++p) {
            starts.push_back(static_cast<int>(content.size()));
            content += PERSON_CHAR;
            content.append(static_cast<size_t>(length - 2), u'x');
            if (p + 1 < paragraphs)
                content += PAR_CHAR;
            else
                content += u'x';
        }
        Text::TimestampList stamps;
        if (busy) {
            for (int i = 0; i < 4000; ++i) {
                int pos = i * (textLength / 4000) + 25;
                while (content[static_cast<size_t>(pos)] == PERSON_CHAR ||
                       content[static_cast<size_t>(pos)] == PAR_CHAR)
                    ++pos;
                content[static_cast<size_t>(pos)] = TS_CHAR;
                stamps.emplace_back(pos, Timestamp(long(i) * 1000));
            }
        }
        text = DocumentRegistry::createText(u"T", content, starts, project);
        DocumentRegistry::insert(text, -1, project, false);
        text->getTimestampsRef() = stamps;
        if (busy)
            addPassages(static_cast<int>(content.size()));
        deleted = std::make_shared<Person>(u"Anna", text, project);
        other = std::make_shared<Person>(u"Ben", text, project);
        PersonRegistry::insert(deleted, text, -1, false);
        PersonRegistry::insert(other, text, -1, false);
        auto annaInfo = MetaInfoRegistry::createAndInsertPersonMetaInfo(deleted, project);
        auto benInfo = MetaInfoRegistry::createAndInsertPersonMetaInfo(other, project);
        for (int p = 0; p < paragraphs; ++p) {
            const int end = p + 1 < paragraphs ? starts[static_cast<size_t>(p) + 1]
                                               : static_cast<int>(content.size());
            auto range = PassageRegistry::createMetaInfoRange(
                text, Range(starts[static_cast<size_t>(p)], end - starts[static_cast<size_t>(p)]),
                p % 2 == 0 ? annaInfo : benInfo);
            PassageRegistry::insert(range, false);
        }
    }
    void addPassages(int length) {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> start(0, length - 200);
        std::uniform_int_distribution<int> span(1, 150);
        std::vector<std::shared_ptr<Code>> codes;
        for (int c = 0; c < 50; ++c) {
            codes.push_back(std::make_shared<Code>(u"code", project));
            CodeRegistry::insert(codes.back());
        }
        std::vector<std::shared_ptr<Coding>> codings;
        for (int i = 0; i < 3000; ++i)
            codings.push_back(PassageRegistry::create(
                text, Range(start(rng), span(rng)), codes[static_cast<size_t>(i) % codes.size()]));
        PassageRegistry::bulkInsert(codings);
        for (int i = 0; i < 500; ++i)
            PassageRegistry::insert(PassageRegistry::create(text, Range(start(rng), span(rng))),
                                    false);
    }
    ~Fixture() {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

void deletePerson(benchmark::State& state, bool busy) {
    const int ranges = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>(ranges, busy);
        state.ResumeTiming();
        PersonCommand::executeDeletePerson(fixture->deleted, fixture->text);
        state.PauseTiming();
        if (PersonRegistry::hasPerson(fixture->text.get(), fixture->deleted.get()))
            state.SkipWithError("the person was not deleted");
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(ranges);
}

void BM_DeletePersonWithRanges(benchmark::State& state) {
    deletePerson(state, false);
}
BENCHMARK(BM_DeletePersonWithRanges)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_DeletePersonInBusyText(benchmark::State& state) {
    deletePerson(state, true);
}
BENCHMARK(BM_DeletePersonInBusyText)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

/// The same deletion undone: everything comes back in one step.
void BM_UndoDeletePerson(benchmark::State& state) {
    const int ranges = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>(ranges, false);
        PersonCommand::executeDeletePerson(fixture->deleted, fixture->text);
        state.ResumeTiming();
        CommandRegistry::undo(fixture->project);
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(ranges);
}
BENCHMARK(BM_UndoDeletePerson)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

// The text of `turns` paragraphs of two alternating speakers given to one of them: every marker
// but the first goes (turns − 1 joins), then the step is undone.
void BM_AssignPersonToWholeText(benchmark::State& state) {
    const int turns = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>(turns / 2, false);
        const std::vector<std::shared_ptr<Selection>> selections{std::make_shared<Selection>(
            fixture->text, Range(0, fixture->text->getContentLength()))};
        state.ResumeTiming();
        AssignPersonCommand::executeAssignPerson(fixture->text, selections, DocPos(),
                                                 fixture->other);
        state.PauseTiming();
        if (fixture->text->getPersonCharPositions().size() != 1)
            state.SkipWithError("the markers were not removed");
        state.ResumeTiming();
        CommandRegistry::undo(fixture->project);
        state.PauseTiming();
        if (static_cast<int>(fixture->text->getPersonCharPositions().size()) != turns)
            state.SkipWithError("undo did not give the markers back");
        fixture.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(turns);
}
BENCHMARK(BM_AssignPersonToWholeText)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
