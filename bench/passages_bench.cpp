// Passages following a keystroke: one character typed (or removed) at 10 % of a long
// transcript carrying many codings, comments and person ranges, then undone. Measures the work
// of the passage commands alone (content edit included, styles and timestamps not).

#include "commands/CommandRegistry.h"
#include "commands/PassageCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/Person.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Gives 2,000 paragraphs of 100 units. The comment positions in Fixture (500 steps of 400) are
// laid out for exactly this length.
constexpr int kLength = 200000;

/// Content edit with the nested passage commands, as a content command makes it.
class Edit : public Command {
public:
    Edit(std::shared_ptr<Document> document, int pos, bool insert)
        : document_(std::move(document)), pos_(pos), insert_(insert) {
        setProject(document_->getProject());
    }
    // Changes the text first and then runs the passage command for the same range. For an
    // insertion the range is where the new character now stands, for a deletion where the old one
    // stood.
    std::unique_ptr<Command> doStuff() override {
        const Range r(pos_, 1);
        if (insert_) {
            document_->insertTextWithParStarts(pos_, u"x", {});
            Command::execute(PassageCommand::createExpandCommand(document_, r));
        } else {
            // The character has to be read before it is removed, since Restore needs it to put the
            // text back.
            removed_ = document_->getSubcontent(r);
            document_->removeContent(r);
            Command::execute(PassageCommand::createNarrowCommand(document_, r));
        }
        return std::make_unique<Restore>(document_, pos_, insert_, removed_);
    }

private:
    class Restore : public Command {
    public:
        Restore(std::shared_ptr<Document> d, int pos, bool wasInsert, kastr text)
            : d_(std::move(d)), pos_(pos), wasInsert_(wasInsert), text_(std::move(text)) {
            setProject(d_->getProject());
        }
        // Reverts the text alone and touches no passage; those are left to the undo of the nested
        // passage command. text_ is used only after a deletion. No paragraph starts are passed
        // because the edited character is never a separator.
        std::unique_ptr<Command> doStuff() override {
            if (wasInsert_)
                d_->removeContent(Range(pos_, 1));
            else
                d_->insertTextWithParStarts(pos_, text_, {});
            // runEdit never redoes, so the counterpart of the undo is an empty command.
            return std::make_unique<EmptyCommand>(getProject());
        }

    private:
        std::shared_ptr<Document> d_;
        int pos_;
        bool wasInsert_;
        kastr text_;
    };

    std::shared_ptr<Document> document_;
    int pos_;
    bool insert_;
    kastr removed_;
};

struct Fixture {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;

    explicit Fixture(int codings) {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        kastr content(kLength, u'a');
        // Separators stand at 99, 199, ... 199999, so each paragraph includes its own and the text
        // ends with one.
        for (int i = 99; i < kLength; i += 100)
            content[static_cast<std::size_t>(i)] = u'\u2029';
        text = DocumentRegistry::createText(u"Long", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        std::vector<std::shared_ptr<Code>> codes;
        for (int i = 0; i < 20; ++i)
            codes.push_back(CodeRegistry::create(project->getRootCode(), u"C", -1, false));
        // Codings of 20 codes spread evenly, never touching one of the same code.
        const int step = kLength / codings;
        // Each coding fills half its step, so neighbours never touch. 3,000 codings give step 66
        // and length 33; 30,000 give step 6 and length 3. A code recurs after 20 steps, 1,320 or
        // 120 units on. The count must lie between 1 and kLength: zero would divide by zero, and
        // more would make the step 0 and stack all codings at the start.
        for (int i = 0; i < codings; ++i) {
            const int start = i * step;
            PassageRegistry::insert(
                PassageRegistry::create(text, Range(start, std::max(1, step / 2)),
                                        codes[static_cast<std::size_t>(i % 20)]),
                false);
        }
        for (int i = 0; i < 500; ++i)
            PassageRegistry::insert(PassageRegistry::create(text, Range(i * 400 + 10, 20)), false);
        // 1,500 person ranges, one per paragraph for the first 1,500 paragraphs... spread over
        // the text by taking every paragraph whose index is not a multiple of 4.
        std::vector<std::shared_ptr<MetaInfo>> speakers;
        for (int i = 0; i < 2; ++i)
            speakers.push_back(std::make_shared<PersonMetaInfo>(
                std::make_shared<Person>(u"P", text, project), project));
        int made = 0;
        // Skips paragraphs 3, 7, 11 and so on, which leaves exactly 1,500 of the 2,000. Speakers
        // alternate by made, not by para, so adjacent ranges always belong to different persons:
        // paragraphs 0, 1, 2 get speakers 0, 1, 0 and paragraphs 4, 5, 6 get 1, 0, 1.
        for (int para = 0; para < kLength / 100 && made < 1500; ++para) {
            if (para % 4 == 3)
                continue;
            PassageRegistry::insert(
                PassageRegistry::createMetaInfoRange(text, Range(para * 100, 100),
                                                     speakers[static_cast<std::size_t>(made % 2)]),
                false);
            ++made;
        }
    }
    // The passages go while text and project are still alive, and the project stops being the
    // active one before it is removed.
    ~Fixture() {
        PassageRegistry::removeAll(text.get());
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

void runEdit(benchmark::State& state, bool insert) {
    Fixture fixture(static_cast<int>(state.range(0)));
    // Position 20003 is the fourth unit of paragraph 200, inside a person range. With 3,000
    // codings it falls within the one at 19998 to 20030; with 30,000 it falls in the gap between
    // 20001 and 20004.
    const int pos = kLength / 10 + 3;
    for (auto _ : state) {
        Command::execute(std::make_unique<Edit>(fixture.text, pos, insert));
        // Undoing within the iteration brings the text back to its starting length, so one
        // fixture, built outside the timing, serves every round.
        CommandRegistry::undo(fixture.project);
    }
    state.counters["passages"] =
        static_cast<double>(PassageRegistry::getPassages(fixture.text.get()).size());
}

void BM_TypeAndUndo(benchmark::State& state) {
    runEdit(state, true);
}
void BM_DeleteAndUndo(benchmark::State& state) {
    runEdit(state, false);
}

} // namespace

// Ten times the codings is not ten times the passages: 500 comments and 1,500 person ranges come
// on top, so 5,000 are inserted against 32,000.
BENCHMARK(BM_TypeAndUndo)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteAndUndo)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
