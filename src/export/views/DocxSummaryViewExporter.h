#pragma once

#include "analysis/SummaryFilterData.h"
#include "export/views/DocxViewExporterBase.h"

#include <filesystem>
#include <memory>

class Memoable;

/// The summary view as a document: which toggles are on and which item is summarised, the
/// passages as the view's editor shows them, then every memo and AI impulse of the item.
class DocxSummaryViewExporter : public DocxViewExporterBase {
public:
    DocxSummaryViewExporter(SummaryFilterData filter, Block* startBlock);

    /// Builds the document and writes the package; raises when it cannot be written.
    void doExport(const std::filesystem::path& target);

    /// Chooses the subject (the filter's first text, else group, else code, else AI dialog;
    /// null when that item is gone), then writes the toggles and the subject.
    void exportHeaderArea(DocxBuilder& target, const SummaryFilterData& filter);
    void exportTextArea(DocxBuilder& target, const Block* startBlock);
    /// Every memo and AI impulse of the subject in its list order, whatever the toggles say;
    /// nothing without subject.
    void exportCommentArea(DocxBuilder& target);

    const std::shared_ptr<Memoable>& getSubject() const { return subject; }

private:
    std::shared_ptr<Memoable> subject;
    SummaryFilterData filter_;
    Block* startBlock_;
};
