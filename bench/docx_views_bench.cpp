// The selection view's DOCX export over the table benchmarks' project (200 texts, 500 codes,
// 100,000 codings): the chain the view would show for the codings of 10 leaf codes over all
// 200 texts (about 2,000 passages), of 20 leaf codes (about 4,000), and of 10 codes over 20
// texts (about 200), filled by the editor model, with 200 memo areas opened; timed from
// `doExport` to the written file. Targets: about 200 passages under 1 s, about 2,000 under
// 3 s, and twice the passages at most 2.3 times as long (a walk quadratic in blocks or
// passages shows as about 4).
// Beside it, no target: the same coded passages written through the base's
// `buildPassageTokens` and `processTokenList` into one builder and `writeDocx`.
// The text view's export of a three-hour transcript (160,000 UTF-16 units, 3,000 codings) with
// 100 memo areas opened, and of the same at twice the size with 200: the three-hour one under
// 1.5 s, twice the transcript at most 2.3 times as long. Beside it, no target: the text export
// of the same text.
// The AI dialog view's export of a dialog of 200 answers (about 30,000 words) with its 200 user
// turns, from the two editors the view fills (the chat's with quotes on): under 1 s.
#include "EditorBenchSupport.h"
#include "TableBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/ProjectRegistry.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/EditorView.h"
#include "export/docx/DocxTextExporter.h"
#include "export/views/DocxAIDialogViewExporter.h"
#include "export/views/DocxSelectionViewExporter.h"
#include "export/views/DocxTextViewExporter.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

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

std::filesystem::path outFile(const char* name) {
    static const auto folder = TempFolder::get() / "bench";
    std::filesystem::create_directories(folder);
    return folder / name;
}

/// The codings of the first leaf codes over the first texts, in text and range order.
std::vector<std::shared_ptr<Coding>> selectedCodings(int codes, int texts) {
    auto& bench = TableBenchProject::get();
    const std::set<Code*> chosen = [&] {
        std::set<Code*> set;
        for (int i = 0; i < codes && i < static_cast<int>(bench.leaves.size()); ++i)
            set.insert(bench.leaves[i].get());
        return set;
    }();
    std::vector<std::shared_ptr<Coding>> result;
    const auto all = DocumentRegistry::getAllTexts(bench.project);
    for (int t = 0; t < texts && t < static_cast<int>(all.size()); ++t) {
        std::vector<std::shared_ptr<Coding>> inText;
        for (const auto& coding : PassageRegistry::getCodings(all[t].get()))
            if (chosen.count(coding->getCode().get()))
                inText.push_back(coding);
        std::sort(inText.begin(), inText.end(),
                  [](const auto& a, const auto& b) { return a->getStart() < b->getStart(); });
        result.insert(result.end(), inText.begin(), inText.end());
    }
    return result;
}

/// The view's editor over the codings, with one comment (with its memo) on each of the first
/// 200 codings shown as a memo area. The comments are made once.
struct SelectionChain {
    BenchView view;
    EditorModel model{view};
    std::vector<std::shared_ptr<Coding>> codings;
    int memoAreas = 0;

    SelectionChain(int codes, int texts) : codings(selectedCodings(codes, texts)) {
        static std::map<const Coding*, std::shared_ptr<Comment>> comments;
        Project::setActiveProject(TableBenchProject::get().project);
        model.resetViewRect();
        EditorData data;
        for (const auto& coding : codings)
            data.emplace_back(coding->getDocument(), coding->getRange());
        model.setData(data);
        std::vector<std::shared_ptr<Comment>> shown;
        for (std::size_t i = 0; i < codings.size() && shown.size() < 200; ++i) {
            auto& comment = comments[codings[i].get()];
            if (!comment) {
                const Range range(codings[i]->getStart(), std::min(codings[i]->getLength(), 8));
                comment = PassageCommand::executeNewComment(codings[i]->getDocument(), range);
                if (!comment)
                    continue;
                const kastr note = u"A memo on this passage, with a few words in it.";
                Command::execute(DocumentCommand::createInsertPlainTextCommand(
                    comment->getMemos(Memoable::memosAndImpulses()).front(), 0, note,
                    Document::computeParaStarts(note)));
            }
            shown.push_back(comment);
        }
        model.showComments(shown, false);
        memoAreas = static_cast<int>(shown.size());
    }
};

void BM_SelectionViewExport(benchmark::State& state) {
    SelectionChain chain(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const SelectionViewData side({}, CodeFilterOperator::OR, {}, {}, {},
                                 chain.model.getStartBlock(), {}, false);
    const auto file = outFile("selection-view.docx");
    for (auto _ : state) {
        DocxSelectionViewExporter exporter(SelectionViewExportData(side, SelectionViewData()));
        exporter.doExport(file);
    }
    state.counters["passages"] = static_cast<double>(chain.codings.size());
    state.counters["memo_areas"] = chain.memoAreas;
    state.counters["blocks"] = [&] {
        int n = 0;
        for (Block* b = chain.model.getStartBlock(); b; b = b->getNextBlock())
            ++n;
        return n;
    }();
}
BENCHMARK(BM_SelectionViewExport)
    ->Args({10, 20})
    ->Args({10, 200})
    ->Args({20, 200})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PassagesThroughTheBase(benchmark::State& state) {
    const auto codings =
        selectedCodings(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto file = outFile("passages.docx");
    for (auto _ : state) {
        DocxExporterBase exporter;
        for (const auto& coding : codings) {
            exporter.getBuilder().newStandardParagraph();
            exporter.processTokenList(exporter.buildPassageTokens(coding), true);
        }
        exporter.getBuilder().writeDocx(file);
    }
    state.counters["passages"] = static_cast<double>(codings.size());
}
BENCHMARK(BM_PassagesThroughTheBase)
    ->Args({10, 20})
    ->Args({10, 200})
    ->Args({20, 200})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

/// The transcript, its comments' memos opened in the text view's editor. Made once per size.
struct TextViewTranscript {
    TranscriptFixture fixture;
    BenchView view;
    EditorModel model{view};

    explicit TextViewTranscript(int scale) : fixture(shapeOf(scale)) {
        model.resetViewRect();
        model.setData({DocRange(fixture.text, Range(0, 0))});
        model.showAllComments();
    }
    static TranscriptShape shapeOf(int scale) {
        TranscriptShape shape = threeHourTranscriptShape();
        shape.length *= scale;
        shape.paragraphs *= scale;
        shape.timestamps *= scale;
        shape.codings *= scale;
        shape.comments = 100 * scale;
        shape.commentMemos = true;
        return shape;
    }
    static TextViewTranscript& get(int scale) {
        static std::map<int, std::unique_ptr<TextViewTranscript>> made;
        auto& entry = made[scale];
        if (!entry)
            entry = std::make_unique<TextViewTranscript>(scale);
        Project::setActiveProject(entry->fixture.project);
        return *entry;
    }
};

void BM_TextViewExport(benchmark::State& state) {
    auto& shown = TextViewTranscript::get(static_cast<int>(state.range(0)));
    const auto file = outFile("text-view.docx");
    for (auto _ : state) {
        DocxTextViewExporter exporter(shown.fixture.text, shown.model.getStartBlock());
        exporter.doExport(file);
    }
    state.counters["units"] = shown.fixture.text->getContentLength();
    state.counters["memo_areas"] = static_cast<double>(shown.model.getShownComments().size());
}
BENCHMARK(BM_TextViewExport)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_TextExportOfTheSameText(benchmark::State& state) {
    auto& shown = TextViewTranscript::get(static_cast<int>(state.range(0)));
    const auto file = outFile("text.docx");
    for (auto _ : state) {
        DocxTextExporter exporter;
        exporter.doExport(shown.fixture.text, file);
    }
}
BENCHMARK(BM_TextExportOfTheSameText)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

/// A dialog of 200 rounds: a question of the user's, then an answer of one of three models in
/// three paragraphs of 50 words each; the source passage of ten paragraphs and ten comments'
/// memos listed. Made once, shown in the view's two editors.
struct AIDialogShown {
    std::shared_ptr<Project> project = ProjectRegistry::create();
    std::shared_ptr<AIDialog> dialog;
    BenchView sourceView;
    BenchView chatView;
    EditorModel source{sourceView};
    EditorModel chat{chatView};
    std::vector<std::shared_ptr<Memo>> comments;
    int words = 0;

    AIDialogShown() {
        Project::setActiveProject(project);
        dialog = AIDialogRegistry::create(u"Hybrid interpretation", project);
        static const char16_t* vocabulary[] = {
            u"the", u"passage", u"shows", u"a",       u"speaker", u"who", u"doubts",  u"her",
            u"own", u"memory",  u"and",   u"returns", u"to",      u"it",  u"several", u"times"};
        const auto sentence = [&](int count, int seed) {
            kastr out;
            for (int i = 0; i < count; ++i) {
                out += (i ? u" " : u"") + kastr(vocabulary[(seed + i * 7) % 16]);
                ++words;
            }
            return out + u".";
        };
        kastr original;
        for (int p = 0; p < 10; ++p)
            original += (p ? u"\u2029" : u"") + sentence(40, p);
        dialog->getOriginal()->setContent(original, Document::computeParaStarts(original));

        struct Piece {
            int start;
            int length;
            int model; // -1: the user
        };
        std::vector<Piece> pieces;
        kastr talk;
        for (int round = 0; round < 200; ++round) {
            if (!talk.empty())
                talk += u"\u2029";
            const int question = static_cast<int>(talk.size());
            talk += sentence(12, round);
            pieces.push_back({question, static_cast<int>(talk.size()) - question, -1});
            talk += u"\u2029";
            const int answer = static_cast<int>(talk.size());
            for (int p = 0; p < 3; ++p)
                talk += (p ? u"\u2029" : u"") + sentence(50, round + p);
            pieces.push_back({answer, static_cast<int>(talk.size()) - answer, round % 3});
        }
        const auto text = dialog->getDialogText();
        text->setContent(talk, Document::computeParaStarts(talk));
        auto me = std::make_shared<Person>(u"Me", text, project);
        PersonRegistry::insert(me, text, -1, false);
        const auto speaker = MetaInfoRegistry::createAndInsertPersonMetaInfo(me, project);
        std::vector<std::shared_ptr<AIMetaInfo>> models;
        for (int m = 0; m < 3; ++m)
            models.push_back(MetaInfoRegistry::createAndInsertAIMetaInfo(
                std::make_shared<LLM>(LLM{m + 1, "Model " + std::to_string(m + 1),
                                          "m-" + std::to_string(m), "1", "0.2"}),
                project));
        for (const Piece& piece : pieces) {
            const std::shared_ptr<MetaInfo> info =
                piece.model < 0 ? std::shared_ptr<MetaInfo>(speaker) : models[piece.model];
            PassageRegistry::insert(
                PassageRegistry::createMetaInfoRange(text, Range(piece.start, piece.length), info),
                false);
        }
        for (int c = 0; c < 10; ++c) {
            auto comment =
                PassageCommand::executeNewComment(dialog->getOriginal(), Range(c * 10, 8));
            if (!comment)
                continue;
            const kastr note = u"A memo on the dialogue, with a few words in it.";
            Command::execute(DocumentCommand::createInsertPlainTextCommand(
                comment->getMemos(Memoable::memosAndImpulses()).front(), 0, note,
                Document::computeParaStarts(note)));
            comments.push_back(comment->getMemos(Memoable::memosAndImpulses()).front());
        }
        source.resetViewRect();
        source.addText(dialog->getOriginal(), 0, 0);
        chat.setEditorStyle(EDITOR_STYLE_SHOW_QUOTES);
        chat.resetViewRect();
        chat.addText(text, 0, 0);
    }
    static AIDialogShown& get() {
        static AIDialogShown made;
        Project::setActiveProject(made.project);
        return made;
    }
};

void BM_AIDialogViewExport(benchmark::State& state) {
    auto& shown = AIDialogShown::get();
    const auto file = outFile("ai-dialog-view.docx");
    const AIDialogViewExportData data{shown.dialog->getName(),
                                      shown.dialog->getOriginal()->getReferenceString(Range(
                                          0, shown.dialog->getOriginal()->getContentLength())),
                                      shown.source.getStartBlock(), shown.chat.getStartBlock(),
                                      shown.comments};
    std::size_t paragraphs = 0;
    for (auto _ : state) {
        DocxAIDialogViewExporter exporter(data);
        exporter.doExport(file);
        paragraphs = exporter.getBuilder().getParagraphs().size();
    }
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    state.counters["words"] = shown.words;
    state.counters["chat_units"] = shown.dialog->getDialogText()->getContentLength();
}
BENCHMARK(BM_AIDialogViewExport)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
