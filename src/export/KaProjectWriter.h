#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

class Project;

/// Saving a project file: the document of `KaProjectXmlBuilder`, printed indented (four spaces a
/// level, UTF-8 without byte-order mark), checked against the built-in schema, then written
/// atomically. The main window's save and autosave call this on their worker thread (or the GUI
/// thread for a synchronous save); the XML library must be initialised.
class KaProjectWriter {
public:
    /// Who may read the written file: as the folder's files are made (a save), or the user only
    /// (an autosave, wherever its folder is: the target and its temporary file end up 0600).
    enum class Access { Shared, OwnerOnly };

    /// Writes the project to the path. Only a document that validates replaces the target, and
    /// only completely (through a temporary file beside it): on any failure the previous file
    /// stays as it was, false is returned and `error` (when given) tells why in one line.
    static bool writeKaProjectFile(const std::shared_ptr<Project>& project,
                                   const std::filesystem::path& path, std::string* error = nullptr,
                                   Access access = Access::Shared);

    /// The project's file text, not validated.
    static std::string printProject(const std::shared_ptr<Project>& project);

    /// The document printed in indented form.
    static std::string printDocument(const tinyxml2::XMLDocument& document);

    /// Validates printed project text against the built-in schema and, when it is valid,
    /// writes it atomically to the path. Same contract as `writeKaProjectFile`.
    static bool writeProjectText(std::string_view text, const std::filesystem::path& path,
                                 std::string* error = nullptr, Access access = Access::Shared);

    /// Whether printed project text is valid; `error` tells the first problem.
    static bool validateProjectText(std::string_view text, std::string* error = nullptr);

private:
    /// `writeProjectText` for text held in pieces, read in their order.
    static bool writeProjectPieces(const std::vector<std::string_view>& pieces,
                                   const std::filesystem::path& path, std::string* error,
                                   Access access);
};
