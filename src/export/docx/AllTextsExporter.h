#pragma once

#include "export/docx/TextExporter.h"

#include <filesystem>
#include <memory>

class Project;

/// Writes all texts of a project as one ZIP archive: one file per text, made by the text
/// exporter and named by its running number, " - ", the title (characters that file names
/// cannot hold replaced by "_") and the exporter's extension.
class AllTextsExporter {
public:
    AllTextsExporter(std::shared_ptr<TextExporter> textExporter, std::shared_ptr<Project> project);

    /// Builds the archive in the program's private temporary folder and moves it over the
    /// target. Any failure raises; the target then stays as it was and no temporary file stays
    /// behind. Reports one step per text to the thread's work progress and stops between texts
    /// when it is asked to.
    void doExport(const std::filesystem::path& target) const;

    /// The archive entry of the n-th text (counting from 1).
    static std::string entryName(int n, const std::string& titleUtf8, const std::string& extension);

private:
    std::shared_ptr<TextExporter> textExporter_;
    std::shared_ptr<Project> project_;
};
