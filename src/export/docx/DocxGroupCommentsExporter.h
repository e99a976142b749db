#pragma once

#include "export/docx/DocxExporterBase.h"

#include <filesystem>
#include <memory>
#include <string>

class Group;
class Groupable;
class Memoable;
class Project;

/// The report of all groups: for each group its name and comments, then each member (text,
/// code, AI dialog) under its name with the member's own comments. AI impulses are left out;
/// an owner without comments shows one empty comment box.
class DocxGroupCommentsExporter : public DocxExporterBase {
public:
    explicit DocxGroupCommentsExporter(std::shared_ptr<Project> project);

    /// Builds the document and writes the package; raises when it cannot be written (an
    /// existing target then stays as it was).
    void doExport(const std::filesystem::path& target);

    /// A heading paragraph ("kaberschrift1" to "kaberschrift4", the level clamped) whose one run
    /// has the character style.
    void insertHeadingWithCharStyle(const wxString& text, int level, const std::string& charStyle);

private:
    void exportGroup(const std::shared_ptr<Group>& group);
    void exportMember(const std::shared_ptr<Groupable>& member);
    void exportClassicComments(const std::shared_ptr<Memoable>& owner);

    std::shared_ptr<Project> project_;
};
