// Speed of deleting a speaker: the person's ranges, its meta information and the speaker markers
// that no longer begin a range go in one undo step. Measured on a 200,000-unit text in which the
// person speaks every other paragraph, for a growing number of ranges.
#include "commands/CommandRegistry.h"
#include "commands/PersonCommand.h"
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

namespace {

constexpr int textLength = 200'000;

/// A text of 2 × ranges paragraphs of equal length, each beginning with a speaker marker;
/// the deleted person speaks the even ones, another person the odd ones.
struct Fixture {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Person> deleted;
    std::shared_ptr<Person> other;

    explicit Fixture(int ranges) {
        CommandRegistry::installProjectHooks();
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
        text = DocumentRegistry::createText(u"T", content, starts, project);
        DocumentRegistry::insert(text, -1, project, false);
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
    ~Fixture() {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

void BM_DeletePersonWithRanges(benchmark::State& state) {
    const int ranges = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>(ranges);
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
BENCHMARK(BM_DeletePersonWithRanges)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

/// The same deletion undone: everything comes back in one step.
void BM_UndoDeletePerson(benchmark::State& state) {
    const int ranges = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>(ranges);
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
