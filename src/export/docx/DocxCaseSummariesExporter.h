#pragma once

#include "export/docx/DocxExporterBase.h"

#include <filesystem>
#include <memory>

class Memo;
class Project;
class Text;

/// The case summaries: text by text, the text's comments (its own memos) and, under a "Memos"
/// heading, the memos of the comments in the text, each with the line telling where it is
/// attached. AI impulses and AI comments are left out.
class DocxCaseSummariesExporter : public DocxExporterBase {
public:
    explicit DocxCaseSummariesExporter(std::shared_ptr<Project> project);

    /// Builds the document and writes the package; raises when it cannot be written (an
    /// existing target then stays as it was).
    void doExport(const std::filesystem::path& target);

private:
    void exportText(const std::shared_ptr<Text>& text);
    void exportTextComments(const std::shared_ptr<Text>& text);
    void exportPassageMemos(const std::shared_ptr<Text>& text);
    /// The memo and its reference line; true when the line was written.
    bool exportMemoWithSource(const std::shared_ptr<Memo>& memo);

    std::shared_ptr<Project> project_;
};
