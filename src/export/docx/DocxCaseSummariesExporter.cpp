/*
 * Writes a Word report that walks the project's texts and gives each one a level 2 heading, then
 * the text's own memos, then the memos of its comments. doExport starts a fresh inherited builder,
 * the export methods append to it and the package is written last, so the order of calls is the
 * order of the document.
 */
#include "export/docx/DocxCaseSummariesExporter.h"

#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <utility>

namespace {

std::vector<std::shared_ptr<Memo>> docxCaseSummariesExporterPlainMemos(const Memoable& owner) {
    return owner.getMemos();
}

} // namespace

DocxCaseSummariesExporter::DocxCaseSummariesExporter(std::shared_ptr<Project> project)
    : project_(std::move(project)) {}

void DocxCaseSummariesExporter::doExport(const std::filesystem::path& target) {
    builder = DocxBuilder(docxOptions_);
    builder.insertHeading(Converter::wxstr2str(uiText("EXPORT_CASE_SUMMARIES_TITLE")), 1);
    if (project_)
        for (const auto& text : DocumentRegistry::getAllTexts(project_))
            exportText(text);
    builder.writeDocx(target);
}

void DocxCaseSummariesExporter::exportText(const std::shared_ptr<Text>& text) {
    builder.insertHeading(Converter::kastr2str(text->getName()), 2);
    exportTextComments(text);
    exportPassageMemos(text);
}

void DocxCaseSummariesExporter::exportTextComments(const std::shared_ptr<Text>& text) {
    bool first = true;
    for (const auto& memo : docxCaseSummariesExporterPlainMemos(*text)) {
        if (!first)
            insertMemoDocumentSpace(builder);
        first = false;
        exportComment(memo, false);
    }
}

void DocxCaseSummariesExporter::exportPassageMemos(const std::shared_ptr<Text>& text) {
    std::vector<std::shared_ptr<Memo>> memos;
    for (const auto& comment : PassageRegistry::getComments(
             text.get(), TypeFilter<PassageType>::exact(PassageType::Comment))) {
        const auto own = docxCaseSummariesExporterPlainMemos(*comment);
        memos.insert(memos.end(), own.begin(), own.end());
    }
    // Leaving before the heading keeps a text without comment memos from getting an empty section.
    if (memos.empty())
        return;
    builder.insertHeading(Converter::wxstr2str(uiText("MEMOS")), 3);
    // Tells whether the previous memo ended with a reference line; the spacer goes only after one
    // that did not. If A has no line and B has one, a spacer precedes B but not C.
    bool withSource = true;
    for (std::size_t i = 0; i < memos.size(); ++i) {
        if (i > 0 && !withSource)
            insertMemoDocumentSpace(builder);
        withSource = exportMemoWithSource(memos[i]);
    }
}

bool DocxCaseSummariesExporter::exportMemoWithSource(const std::shared_ptr<Memo>& memo) {
    // The memo must come first, because the reference line sets properties on the paragraph open
    // at that moment.
    exportComment(memo, false);
    return exportMemoSourceMeta(builder, memo, false, Range::NULL_RANGE);
}
