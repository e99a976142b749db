// The memo blocks of a long transcript in the editor model, without a window (fake measurer):
// the fixture's 600,000 units with its 500 comments, each with one memo.
//  - showing every comment's memos, against the yardstick of filling the model with the same
//    text, memos hidden (target: at most 1 x);
//  - one keystroke's follow-up at a comment's end with its memos shown (the memo run re-seated
//    by `refreshComment`), against the same keystroke away from any comment (target: at most
//    1.5 x, and at most 1 ms);
//  - hiding one comment's memos, which lays out every block, against a full `renderAll`;
//  - the comment markers of a view showing 40 comments, against the comments of the visible
//    blocks looked up in the passage registry (target: at most 2 x, and at most 1 ms).
#include "EditorBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/Command.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/Comment.h"
#include "data/DocumentChangeEvent.h"
#include "data/PassageRegistry.h"
#include "data/ProjectRegistry.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int LENGTH = 600000;

TranscriptShape memoShape() {
    TranscriptShape shape;
    shape.length = LENGTH;
    shape.paragraphs = LENGTH / 400;
    shape.persons = 2;
    shape.timestamps = LENGTH / 50;
    shape.codings = LENGTH / 20;
    shape.codes = 100;
    shape.comments = 500;
    shape.commentMemos = true;
    shape.italic = true;
    return shape;
}

/// The window of the benchmarks: 800 x 600 unless told, nothing drawn.
class BenchView : public EditorView {
public:
    FixedAdvanceMeasurer measurer;
    CoreSize size{800, 600};
    void repaint() override {}
    CoreSize getWindowSize() const override { return size; }
    std::optional<CorePoint> getPointerPosition() const override { return std::nullopt; }
    EditorTextMeasurer& getMeasurer() override { return measurer; }
    void notifyEditorAction(EditorAction) override {}
    void closePopup() override {}
    void updateScrollBar(int, int, int) override {}
    void startRenderTimer() override {}
    void setEnabled(bool) override {}
};

/// The fixture's text shown whole, laid out once, memos hidden.
struct MemoTranscript {
    TranscriptFixture fixture{memoShape()};
    BenchView view;
    EditorModel model{view};

    MemoTranscript() {
        model.resetViewRect();
        fill();
    }
    void fill() {
        model.setData({DocRange(fixture.text, Range(0, 0))});
        model.renderAll(false, kastr());
    }
    /// The comment in the middle of the text.
    std::shared_ptr<Comment> middleComment() const {
        const auto comments = PassageRegistry::getComments(fixture.text.get());
        return comments[comments.size() / 2];
    }
};

void BM_MemoFillYardstick(benchmark::State& state) {
    MemoTranscript shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.model.clear();
        state.ResumeTiming();
        shown.fill();
    }
}
BENCHMARK(BM_MemoFillYardstick)->Unit(benchmark::kMillisecond);

void BM_MemoShowAllComments(benchmark::State& state) {
    MemoTranscript shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.model.hideAllComments(false);
        shown.model.renderAll(false, kastr());
        state.ResumeTiming();
        shown.model.showAllComments();
    }
}
BENCHMARK(BM_MemoShowAllComments)->Unit(benchmark::kMillisecond);

/// One keystroke's follow-up at the position, memos shown: from the document's notice to the
/// end of the dirty-only render. The model listens to another project, so the command (paused)
/// does not reach it; the notices are handed over directly.
void keystrokeFollowUp(benchmark::State& state, bool atCommentEnd) {
    MemoTranscript shown;
    shown.model.showAllComments();
    const auto other = ProjectRegistry::create(ProjectType::TEMP);
    shown.model.setCustomProject(other);
    const auto& text = shown.fixture.text;
    const auto comment = shown.middleComment();
    // Away from any comment: halfway to the next comment's start.
    const int caret = atCommentEnd ? comment->getEnd() : comment->getEnd() + 500;
    const auto stack = shown.fixture.stack();
    for (auto _ : state) {
        state.PauseTiming();
        shown.model.setCaretPosition(caret, text.get(), false);
        Command::execute(DocumentCommand::createInsertTextCommand(text, caret, u"x", {}));
        state.ResumeTiming();
        shown.model.afterUpdateDocument(DocumentChangeEvent(
            text.get(), Range(caret, 1), EditMode::INSERT, DocumentProperty::CONTENT));
        state.PauseTiming();
        stack->undo();
        shown.model.afterUpdateDocument(DocumentChangeEvent(
            text.get(), Range(caret, 1), EditMode::DELETE, DocumentProperty::CONTENT));
        state.ResumeTiming();
    }
    shown.model.setCustomProject(nullptr);
    ProjectRegistry::remove(other);
}

void BM_MemoKeystrokeAwayFromComments(benchmark::State& state) {
    keystrokeFollowUp(state, false);
}
BENCHMARK(BM_MemoKeystrokeAwayFromComments)->Unit(benchmark::kMicrosecond);

void BM_MemoKeystrokeAtCommentEnd(benchmark::State& state) {
    keystrokeFollowUp(state, true);
}
BENCHMARK(BM_MemoKeystrokeAtCommentEnd)->Unit(benchmark::kMicrosecond);

void BM_MemoHideOneComment(benchmark::State& state) {
    MemoTranscript shown;
    const auto comment = shown.middleComment();
    for (auto _ : state) {
        state.PauseTiming();
        shown.model.showMemo(shown.model.getStartBlock(), comment.get());
        state.ResumeTiming();
        shown.model.hideMemo(shown.model.getStartBlock(), comment.get(), false);
    }
}
BENCHMARK(BM_MemoHideOneComment)->Unit(benchmark::kMillisecond);

/// A window tall enough to show 40 of the fixture's comments, scrolled to the middle.
struct ScrolledToComments : MemoTranscript {
    ScrolledToComments() {
        view.size = {800, 28000};
        model.resetViewRect();
        model.renderAll(false, kastr());
        model.scrollTo(model.getContentSize().height / 2, 1);
    }
};

// The comment markers and the memos' delete targets recomputed for one paint.
void BM_MemoCommentMarkers(benchmark::State& state) {
    ScrolledToComments shown;
    shown.model.setCommentsDirty(true);
    shown.model.calcVisibleComments(16);
    shown.model.setMemoTargetsDirty(true);
    state.counters["markers"] = double(shown.model.getVisibleComments().getMarkers().size());
    state.counters["targets"] = double(shown.model.getVisibleMemoDeleteTargets(24, 16).size());
    for (auto _ : state) {
        shown.model.setCommentsDirty(true);
        shown.model.calcVisibleComments(16);
        shown.model.setMemoTargetsDirty(true);
        benchmark::DoNotOptimize(shown.model.getVisibleMemoDeleteTargets(24, 16).size());
    }
}
BENCHMARK(BM_MemoCommentMarkers)->Unit(benchmark::kMicrosecond);

// Yardstick: the comments of the visible blocks' documents and ranges.
void BM_MemoVisibleCommentsYardstick(benchmark::State& state) {
    ScrolledToComments shown;
    const CoreRect view = shown.model.getViewRect();
    for (auto _ : state) {
        std::size_t found = 0;
        int top = 0;
        for (Block* b = shown.model.getBlockAt(view.y, top); b && top <= view.y + view.height;
             b = b->getNextBlock()) {
            top += b->getSize().height;
            if (!b->hasNoDocument())
                found += PassageRegistry::getComments(b->getDocument().get(), b->getRange()).size();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_MemoVisibleCommentsYardstick)->Unit(benchmark::kMicrosecond);

void BM_MemoRenderAllYardstick(benchmark::State& state) {
    MemoTranscript shown;
    for (auto _ : state)
        shown.model.renderAll(false, kastr());
}
BENCHMARK(BM_MemoRenderAllYardstick)->Unit(benchmark::kMillisecond);

} // namespace
