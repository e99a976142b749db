#pragma once

#include "export/views/DocxViewExporterBase.h"
#include "export/views/SelectionViewData.h"

#include <filesystem>
#include <memory>
#include <vector>

/// The selection view as a document: side A, then side B, each with its title, the description
/// of its filter, its passages as its editor shows them and its comment area. A side with
/// neither passages nor a comment with content is left out.
class DocxSelectionViewExporter : public DocxViewExporterBase {
public:
    explicit DocxSelectionViewExporter(SelectionViewExportData data);

    /// Builds the document and writes the package; raises when it cannot be written.
    void doExport(const std::filesystem::path& target);

    /// The side's filter: its codes (the operator between the first and the second), the
    /// subcode switch and its sources.
    void exportHeaderArea(DocxBuilder& target, const SelectionViewData& side);
    /// The passage text area of the side's editor.
    void exportTextArea(DocxBuilder& target, const Block* startBlock);
    /// The memos by the class of their owner (groups, texts, AI dialogs, codes), each under a
    /// heading naming its owner. Memos whose owner is gone, or is of none of these classes, are
    /// left out (the first kind with a warning in the log).
    void exportCommentArea(DocxBuilder& target, const std::vector<std::shared_ptr<Memo>>& comments);

private:
    SelectionViewExportData data_;
};
